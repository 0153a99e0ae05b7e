#include <unordered_map>
#include <utility>

#include "platform/drawing/framework_dc.h"
#include "platform/drawing/gdi_internal.h"

using platform::gdi::BitmapObject;
using platform::gdi::PenObject;

PlatformDeviceContext::PlatformDeviceContext(Kind dcKind, HWND window, BitmapObject* firstBitmap,
                                             PenObject* firstPen)
    : kind(dcKind), hwnd(window), bitmap(firstBitmap), pen(firstPen) {
    // The stock bitmap may sit in many device contexts at once, which one back pointer could not
    // describe, so it is left unmarked. The stock pen needs no such exception because pens are
    // counted.
    if (bitmap != nullptr && !bitmap->stock) {
        bitmap->selectedInto = this;
    }
    ++pen->selections;
}

// Releases whatever is selected at the end, which need not be the first bitmap and pen. Both are
// written through here, so they must outlive the device context.
PlatformDeviceContext::~PlatformDeviceContext() {
    if (bitmap != nullptr && !bitmap->stock) {
        bitmap->selectedInto = nullptr;
    }
    --pen->selections;
}

namespace platform::gdi {

PenObject::~PenObject() {
    if (wrapper) {
        wrapper->Detach();
    }
}

namespace {

QImage BlackPixel() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(OpaquePixel(0, 0, 0));
    return image;
}

// The maps own what was adopted. The stock objects are plain members outside them, so Destroy
// cannot free them and CountObjects leaves them out.
struct Registry {
    std::unordered_map<const PlatformGdiObject*, std::unique_ptr<PlatformGdiObject>> objects;
    std::unordered_map<const PlatformDeviceContext*, std::unique_ptr<PlatformDeviceContext>>
        deviceContexts;
    BitmapObject stockBitmap{BlackPixel(), 1, true};
    PenObject stockPen{1, RGB(0, 0, 0), true};
};

// Never destroyed: a handle may still be given back while static objects are torn down.
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace

BitmapObject* Adopt(std::unique_ptr<BitmapObject> bitmap) {
    // The address is read before the move, which leaves the unique_ptr empty.
    BitmapObject* handle = bitmap.get();
    TheRegistry().objects.emplace(handle, std::move(bitmap));
    return handle;
}

PenObject* Adopt(std::unique_ptr<PenObject> pen) {
    PenObject* handle = pen.get();
    TheRegistry().objects.emplace(handle, std::move(pen));
    return handle;
}

PlatformDeviceContext* Adopt(std::unique_ptr<PlatformDeviceContext> dc) {
    PlatformDeviceContext* handle = dc.get();
    TheRegistry().deviceContexts.emplace(handle, std::move(dc));
    return handle;
}

// The handle is only compared and used as a key, not dereferenced, so a null or already deleted
// one gives null instead of a read through a bad pointer.
PlatformGdiObject* FindObject(HGDIOBJ handle) {
    Registry& registry = TheRegistry();
    if (handle == &registry.stockBitmap) {
        return &registry.stockBitmap;
    }
    if (handle == &registry.stockPen) {
        return &registry.stockPen;
    }
    auto found = registry.objects.find(handle);
    return found == registry.objects.end() ? nullptr : found->second.get();
}

// BitmapObject and PenObject are the layer's only bitmaps and pens (gdi_internal.h).
BitmapObject* FindBitmap(HGDIOBJ handle) {
    PlatformGdiObject* object = FindObject(handle);
    return object != nullptr && object->ObjectKind() == PlatformGdiObject::Kind::Bitmap
               ? static_cast<BitmapObject*>(object)
               : nullptr;
}

PenObject* FindPen(HGDIOBJ handle) {
    PlatformGdiObject* object = FindObject(handle);
    return object != nullptr && object->ObjectKind() == PlatformGdiObject::Kind::Pen
               ? static_cast<PenObject*>(object)
               : nullptr;
}

PlatformDeviceContext* FindDeviceContext(HDC handle) {
    Registry& registry = TheRegistry();
    auto found = registry.deviceContexts.find(handle);
    return found == registry.deviceContexts.end() ? nullptr : found->second.get();
}

// Erasing the entry runs the object's destructor. An address that is not in the map, such as a
// stock object's, changes nothing.
void Destroy(PlatformGdiObject* object) {
    TheRegistry().objects.erase(object);
}

void Destroy(PlatformDeviceContext* dc) {
    TheRegistry().deviceContexts.erase(dc);
}

BitmapObject* StockBitmap() {
    return &TheRegistry().stockBitmap;
}

PenObject* StockPen() {
    return &TheRegistry().stockPen;
}

int CountObjects() {
    return static_cast<int>(TheRegistry().objects.size());
}

int CountDeviceContexts() {
    return static_cast<int>(TheRegistry().deviceContexts.size());
}

}  // namespace platform::gdi
