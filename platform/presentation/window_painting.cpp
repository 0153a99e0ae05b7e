#include "platform/presentation/window_painting.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/presentation/display_memory.h"
#include "platform/presentation/surface_shape.h"

namespace platform {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

#if defined(__x86_64__) && defined(__GNUC__)
#define SALTIRO_PAINT_AVX2 1
// Eight pixels at a time with stores that bypass the cache: the painted pixels (the backing
// store's, or the window's own shared memory) are read next by the display server, not by this
// thread, and a store that first fetches each line (from memory, or from the server's core)
// costs more than the copy.
__attribute__((target("avx2"))) void StreamRow(const uint32_t* source, uint32_t* target, int count,
                                               uint32_t alpha) {
    int x = 0;
    for (; x < count && reinterpret_cast<uintptr_t>(target + x) % 32 != 0; ++x) {
        target[x] = source[x] | alpha;
    }
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(alpha));
    for (; x + 8 <= count; x += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(target + x), _mm256_or_si256(eight, alphas));
    }
    for (; x < count; ++x) {
        target[x] = source[x] | alpha;
    }
}
#endif

// One row of the picture into the painted pixels, with `alpha` set in every pixel.
void CopyRow(const uint32_t* source, uint32_t* target, int count, uint32_t alpha) {
#ifdef SALTIRO_PAINT_AVX2
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2) {
        StreamRow(source, target, count, alpha);
        return;
    }
#endif
    if (alpha == 0) {
        std::memcpy(target, source, static_cast<size_t>(count) * sizeof(uint32_t));
        return;
    }
    for (int x = 0; x < count; ++x) {
        target[x] = source[x] | alpha;
    }
}

// Copies `box` of `picture` into `target` at `offset` from it, with `alpha` set in every pixel,
// and records the whole rows copied in `shape` (when given) if it does not know them yet, while
// they are in the cache. `box` lies inside both.
void CopyRows(const QImage& picture, const QRect& box, QImage& target, QPoint offset,
              uint32_t alpha, SurfaceShape* shape) {
    uchar* targetBits = target.bits();
    const uchar* sourceBits = picture.constBits();
    const bool wholeRows = box.left() == 0 && box.width() == picture.width();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        CopyRow(
            reinterpret_cast<const uint32_t*>(sourceBits + y * picture.bytesPerLine()) + box.left(),
            reinterpret_cast<uint32_t*>(targetBits + (y + offset.y()) * target.bytesPerLine()) +
                box.left() + offset.x(),
            box.width(), alpha);
        if (shape != nullptr && wholeRows) {
            shape->RecordRowIfUnknown(picture, y);
        }
    }
#ifdef SALTIRO_PAINT_AVX2
    _mm_sfence();
#endif
}

}  // namespace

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
