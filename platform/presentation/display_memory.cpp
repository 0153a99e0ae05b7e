#include "platform/presentation/display_memory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#if defined(SALTIRO_HAVE_XCB_SHM)
#include <QtGui/qguiapplication_platform.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#endif

namespace platform {

#if defined(SALTIRO_HAVE_XCB_SHM)

namespace {

constexpr uint8_t kDepth = 24;
constexpr int kBytesPerPixel = 4;
// The largest picture a put can show: its sizes and coordinates are 16-bit.
constexpr int kLargestSide = 32767;

// One picture's shared memory, attached to the server for as long as its QImage lives.
struct Segment {
    xcb_connection_t* connection = nullptr;  // null once the connection is closed
    xcb_shm_seg_t id = 0;                    // the server's name for it
    uchar* address = nullptr;
    QSize size;
    // The reply to a request sent right after the last put from the segment: once it is here,
    // the server has handled the put.
    bool bFencePending = false;
    xcb_get_input_focus_cookie_t fence{};
};

struct Display {
    // The application object whose connection was looked at (and may be closed since).
    const QCoreApplication* checkedFor = nullptr;
    xcb_connection_t* connection = nullptr;      // null: no shared pictures
    bool bAttachFailed = false;                  // the server cannot reach this process's memory
    std::unordered_set<xcb_visualid_t> visuals;  // 24 bits deep, true colour, 0xRRGGBB
    xcb_gcontext_t gc = 0;                       // for depth-24 windows, made with the first put
    std::unordered_map<const uchar*, Segment*> segments;
};

// Never destroyed: pictures may go while static objects are torn down.
Display& TheDisplay() {
    static auto* display = new Display;
    return *display;
}

bool LayoutMatches(xcb_connection_t* connection, std::unordered_set<xcb_visualid_t>& visuals) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup == nullptr || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        return false;
    }
    bool bFormat = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == kDepth) {
            bFormat = formats.data->bits_per_pixel == 8 * kBytesPerPixel &&
                      (8 * kBytesPerPixel) % formats.data->scanline_pad == 0;
        }
    }
    if (!bFormat) {
        return false;
    }
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem != 0;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem != 0;
             xcb_depth_next(&depths)) {
            if (depths.data->depth != kDepth) {
                continue;
            }
            for (auto visual = xcb_depth_visuals_iterator(depths.data); visual.rem != 0;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                    visual.data->red_mask == 0xFF0000u && visual.data->green_mask == 0x00FF00u &&
                    visual.data->blue_mask == 0x0000FFu) {
                    visuals.insert(visual.data->visual_id);
                }
            }
        }
    }
    return !visuals.empty();
}

// Called as the application object goes, while its X connection is still open: the server lets
// go of every segment, and the pictures left keep their memory until they go themselves.
void CloseDisplay() {
    Display& display = TheDisplay();
    xcb_connection_t* connection = display.connection;
    if (connection == nullptr) {
        return;
    }
    for (auto& [address, segment] : display.segments) {
        if (segment->connection != connection) {
            continue;
        }
        if (segment->bFencePending) {
            xcb_discard_reply(connection, segment->fence.sequence);
            segment->bFencePending = false;
        }
        xcb_shm_detach(connection, segment->id);
        segment->connection = nullptr;
    }
    if (display.gc != 0) {
        xcb_free_gc(connection, display.gc);
    }
    xcb_flush(connection);
    // The pictures left are plain ones from now on; a later application object looks again.
    display.connection = nullptr;
    display.bAttachFailed = false;
    display.visuals.clear();
    display.gc = 0;
}

// The connection that takes shared pictures, or null.
xcb_connection_t* Connection() {
    Display& display = TheDisplay();
    if (display.checkedFor == QCoreApplication::instance()) {
        return display.connection;
    }
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return nullptr;  // looked at again once there is one
    }
    display.checkedFor = application;
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        return nullptr;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || xcb_connection_has_error(connection) != 0 ||
        !LayoutMatches(connection, display.visuals)) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (extension == nullptr || extension->present == 0) {
        return nullptr;
    }
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    if (version == nullptr) {
        return nullptr;
    }
    std::free(version);
    display.connection = connection;
    qAddPostRoutine(&CloseDisplay);
    return connection;
}

void ReleaseSegment(void* info) {
    auto* segment = static_cast<Segment*>(info);
    Display& display = TheDisplay();
    display.segments.erase(segment->address);
    if (xcb_connection_t* connection = segment->connection) {
        if (segment->bFencePending) {
            xcb_discard_reply(connection, segment->fence.sequence);
        }
        // The server's own mapping stays until it has handled this, after any put from it.
        xcb_shm_detach(connection, segment->id);
        xcb_flush(connection);
    }
    shmdt(segment->address);
    delete segment;
}

// A picture in a new segment, or null when none can be had.
QImage NewSharedPicture(xcb_connection_t* connection, const QSize& size) {
    if (size.width() > kLargestSide || size.height() > kLargestSide) {
        return QImage();
    }
    const size_t bytes =
        static_cast<size_t>(size.width()) * kBytesPerPixel * static_cast<size_t>(size.height());
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) {
        return QImage();
    }
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        return QImage();
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, id, shmId, 1));
    // Gone from the system as soon as both sides have let go of it, even after a crash.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error != nullptr || xcb_connection_has_error(connection) != 0) {
        // A server that cannot reach this memory (on another machine): not asked again.
        std::free(error);
        TheDisplay().bAttachFailed = true;
        shmdt(address);
        return QImage();
    }
    auto* segment = new Segment;
    segment->connection = connection;
    segment->id = id;
    segment->address = static_cast<uchar*>(address);
    segment->size = size;
    QImage picture(segment->address, size.width(), size.height(), size.width() * kBytesPerPixel,
                   QImage::Format_RGB32, &ReleaseSegment, segment);
    if (picture.isNull()) {
        xcb_shm_detach(connection, id);
        shmdt(address);
        delete segment;
        return QImage();
    }
    TheDisplay().segments.emplace(segment->address, segment);
    return picture;
}

Segment* SegmentOf(const QImage& picture) {
    Display& display = TheDisplay();
    if (display.segments.empty() || picture.isNull()) {
        return nullptr;
    }
    auto found = display.segments.find(picture.constBits());
    if (found == display.segments.end() || picture.format() != QImage::Format_RGB32 ||
        picture.size() != found->second->size) {
        return nullptr;
    }
    return found->second;
}

}  // namespace

QImage NewDisplayPicture(const QSize& size) {
    if (!size.isEmpty()) {
        xcb_connection_t* connection = Connection();
        if (connection != nullptr && !TheDisplay().bAttachFailed) {
            QImage picture = NewSharedPicture(connection, size);
            if (!picture.isNull()) {
                return picture;
            }
        }
    }
    return QImage(size, QImage::Format_RGB32);
}

bool IsDisplayPicture(const QImage& picture) {
    const Segment* segment = SegmentOf(picture);
    return segment != nullptr && segment->connection != nullptr;
}

void AwaitDisplayReads(const QImage& picture) {
    Segment* segment = SegmentOf(picture);
    if (segment == nullptr || !segment->bFencePending) {
        return;
    }
    segment->bFencePending = false;
    // Null at once on a broken connection: the server reads nothing any more.
    std::free(xcb_get_input_focus_reply(segment->connection, segment->fence, nullptr));
}

bool WindowShowsDisplayPictures(WId window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == 0) {
        return false;
    }
    const auto drawable = static_cast<xcb_window_t>(window);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, drawable);
    const xcb_get_window_attributes_cookie_t attributesCookie =
        xcb_get_window_attributes(connection, drawable);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    const bool bShows = geometry != nullptr && attributes != nullptr && geometry->depth == kDepth &&
                        TheDisplay().visuals.count(attributes->visual) != 0;
    std::free(geometry);
    std::free(attributes);
    return bShows;
}

namespace {

xcb_gcontext_t GraphicsContext(xcb_connection_t* connection, xcb_window_t window) {
    Display& display = TheDisplay();
    if (display.gc == 0) {
        display.gc = xcb_generate_id(connection);
        // Black to fill with; a put makes no exposure events for Qt to handle.
        const uint32_t values[] = {0, 0};
        xcb_create_gc(connection, display.gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    }
    return display.gc;
}

}  // namespace

bool PutDisplayPicture(WId window, const QImage& picture, const QRect& box) {
    Segment* segment = SegmentOf(picture);
    if (segment == nullptr || segment->connection == nullptr || window == 0) {
        return false;
    }
    const QRect shown = box & picture.rect();
    if (shown.isEmpty()) {
        return true;
    }
    xcb_connection_t* connection = segment->connection;
    const auto drawable = static_cast<xcb_window_t>(window);
    xcb_shm_put_image(connection, drawable, GraphicsContext(connection, drawable),
                      static_cast<uint16_t>(picture.width()),
                      static_cast<uint16_t>(picture.height()), static_cast<uint16_t>(shown.x()),
                      static_cast<uint16_t>(shown.y()), static_cast<uint16_t>(shown.width()),
                      static_cast<uint16_t>(shown.height()), static_cast<int16_t>(shown.x()),
                      static_cast<int16_t>(shown.y()), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      segment->id, 0);
    if (segment->bFencePending) {
        xcb_discard_reply(connection, segment->fence.sequence);
    }
    segment->fence = xcb_get_input_focus(connection);
    segment->bFencePending = true;
    xcb_flush(connection);
    return true;
}

void FillDisplayWindow(WId window, const QRect& box) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == 0 || box.isEmpty()) {
        return;
    }
    const auto drawable = static_cast<xcb_window_t>(window);
    const xcb_rectangle_t rectangle{static_cast<int16_t>(box.x()), static_cast<int16_t>(box.y()),
                                    static_cast<uint16_t>(box.width()),
                                    static_cast<uint16_t>(box.height())};
    xcb_poly_fill_rectangle(connection, drawable, GraphicsContext(connection, drawable), 1,
                            &rectangle);
    xcb_flush(connection);
}

int LiveDisplayPictures() {
    return static_cast<int>(TheDisplay().segments.size());
}

bool DisplayReadsPending(const QImage& picture) {
    const Segment* segment = SegmentOf(picture);
    return segment != nullptr && segment->bFencePending;
}

#else  // no libxcb-shm: every picture is a plain one

QImage NewDisplayPicture(const QSize& size) {
    return QImage(size, QImage::Format_RGB32);
}

bool IsDisplayPicture(const QImage&) {
    return false;
}

void AwaitDisplayReads(const QImage&) {}

bool WindowShowsDisplayPictures(WId) {
    return false;
}

bool PutDisplayPicture(WId, const QImage&, const QRect&) {
    return false;
}

void FillDisplayWindow(WId, const QRect&) {}

int LiveDisplayPictures() {
    return 0;
}

bool DisplayReadsPending(const QImage&) {
    return false;
}

#endif

}  // namespace platform
