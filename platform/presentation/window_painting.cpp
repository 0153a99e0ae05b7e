#include "platform/presentation/window_painting.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cpu/features.h"
#include "platform/presentation/display_memory.h"
#include "platform/presentation/surface_shape.h"
#include "platform/presentation/window_painting_kernels.h"

namespace platform {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The rows of a call go through the body that bypasses the cache wherever it runs, all by the
// same body: its stores are fenced once, after the last row.
class RowCopy {
public:
    RowCopy() = default;
    ~RowCopy() {
#if SALTIRO_CPU_X86_BODIES
        if (m_bStream) {
            painting_kernels::StreamedRowsDone();
        }
#endif
    }
    RowCopy(const RowCopy&) = delete;
    RowCopy& operator=(const RowCopy&) = delete;

    // One row of the picture into the painted pixels, with `alpha` set in every pixel.
    void operator()(const uint32_t* source, uint32_t* target, int count, uint32_t alpha) const {
#if SALTIRO_CPU_X86_BODIES
        if (m_bStream) {
            painting_kernels::StreamRowAvx2(source, target, count, alpha);
            return;
        }
#endif
        painting_kernels::CopyRowPortable(source, target, count, alpha);
    }

private:
#if SALTIRO_CPU_X86_BODIES
    const bool m_bStream = cpu::Uses(cpu::Tier::Avx2);
#endif
};

// Copies `box` of `picture` into `target` at `offset` from it, with `alpha` set in every pixel,
// and records the whole rows copied in `shape` (when given) if it does not know them yet, while
// they are in the cache. `box` lies inside both.
void CopyRows(const QImage& picture, const QRect& box, QImage& target, QPoint offset,
              uint32_t alpha, SurfaceShape* shape) {
    uchar* targetBits = target.bits();
    const uchar* sourceBits = picture.constBits();
    const bool wholeRows = box.left() == 0 && box.width() == picture.width();
    const RowCopy copyRow;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        copyRow(
            reinterpret_cast<const uint32_t*>(sourceBits + y * picture.bytesPerLine()) + box.left(),
            reinterpret_cast<uint32_t*>(targetBits + (y + offset.y()) * target.bytesPerLine()) +
                box.left() + offset.x(),
            box.width(), alpha);
        if (shape != nullptr && wholeRows) {
            shape->RecordRowIfUnknown(picture, y);
        }
    }
}

}  // namespace

namespace painting_kernels {

void CopyRowPortable(const uint32_t* source, uint32_t* target, int count, uint32_t alpha) {
    if (alpha == 0) {
        std::memcpy(target, source, static_cast<size_t>(count) * sizeof(uint32_t));
        return;
    }
    for (int x = 0; x < count; ++x) {
        target[x] = source[x] | alpha;
    }
}

}  // namespace painting_kernels

bool CopyIntoPaintedPixels(QPainter& painter, const QImage& picture, const QRegion& region,
                           SurfaceShape* shape) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster ||
        picture.format() != QImage::Format_RGB32) {
        return false;
    }
    auto* pixels = dynamic_cast<QImage*>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    const bool premultiplied =
        pixels != nullptr && pixels->format() == QImage::Format_ARGB32_Premultiplied;
    if (pixels == nullptr || (pixels->format() != picture.format() && !premultiplied) ||
        pixels->devicePixelRatio() != 1.0 || picture.devicePixelRatio() != 1.0 ||
        transform.type() > QTransform::TxTranslate ||
        transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy())) {
        return false;
    }
    const QPoint offset(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    // The bounding box of what is to be painted: the pixels in it outside the region are the
    // ones the colour key leaves out, and get the picture's pixels as well.
    const QRect box = region.boundingRect() & picture.rect() & pixels->rect().translated(-offset);
    if (box.isEmpty()) {
        return true;
    }
    // Every pixel of the 32-bit picture is opaque, whatever its fourth byte holds.
    CopyRows(picture, box, *pixels, offset, premultiplied ? kOpaque : 0, shape);
    return true;
}

bool PresentOnScreen(WId window, const QRect& box, const QImage* picture, QImage& staging,
                     SurfaceShape* shape, const std::function<void()>& beforePut) {
    const QRect shown = picture != nullptr ? box & picture->rect() : QRect();
    const QImage* source = picture;
    if (!shown.isEmpty() && !IsDisplayPicture(*picture)) {
        if (staging.size() != picture->size() || !IsDisplayPicture(staging)) {
            staging = NewDisplayPicture(picture->size());
            if (!IsDisplayPicture(staging)) {
                staging = QImage();
                return false;
            }
        }
        AwaitDisplayReads(staging);
        CopyRows(*picture, shown, staging, QPoint(0, 0), 0, shape);
        source = &staging;
    }
    beforePut();
    if (!shown.isEmpty()) {
        PutDisplayPicture(window, *source, shown);
    }
    if (shown != box) {
        for (const QRect& uncovered : QRegion(box) - shown) {
            FillDisplayWindow(window, uncovered);
        }
    }
    return true;
}

}  // namespace platform
