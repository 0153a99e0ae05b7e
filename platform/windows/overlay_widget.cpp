#include "platform/windows/overlay_widget.h"

#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/presentation/display_memory.h"
#include "platform/presentation/surface_shape.h"
#include "platform/presentation/window_pictures.h"
#include "platform/windows/window_records.h"

namespace platform {

UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) {
        flags |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        flags |= MK_RBUTTON;
    }
    if (buttons & Qt::MiddleButton) {
        flags |= MK_MBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// The pixels of the picture that are not the colour key, as runs of whole rows, top to bottom
// and left to right in each row.
std::vector<QRect> ShownRuns(const QImage& picture, QRgb key) {
    std::vector<QRect> runs;
    std::vector<uint64_t> keyBits((static_cast<size_t>(picture.width()) + 63) / 64);
    for (int y = 0; y < picture.height(); ++y) {
        KeyBits(reinterpret_cast<const uint32_t*>(picture.constScanLine(y)), picture.width(),
                key & 0x00FFFFFFu, keyBits.data());
        ForEachShownRun(keyBits.data(), picture.width(), [&runs, y](int first, int end) {
            runs.emplace_back(first, y, end - first, 1);
        });
    }
    return runs;
}

OverlayWidget::OverlayWidget(HWND hwnd, QWidget* owner, bool frameless)
    : QWidget(owner, (owner != nullptr ? Qt::Tool : Qt::Window) |
                         (frameless ? Qt::FramelessWindowHint : Qt::WindowFlags())),
      m_hwnd(hwnd) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void OverlayWidget::ScheduleShapeRefresh() {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record == nullptr || record->shapePending) {
        return;
    }
    record->shapePending = true;
    if (isVisible() && updatesEnabled()) {
        // The next paint finds the shape as it copies the picture, from the rows it has just
        // read, before the painted pixels go to the display server.
        update();
        return;
    }
    // Coalesced: a frame draws many times into the picture, the shape follows once.
    QMetaObject::invokeMethod(
        this, [this] { RefreshShapeNow(); }, Qt::QueuedConnection);
}

void OverlayWidget::RefreshShapeNow() {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record == nullptr) {
        return;
    }
    UpdateShape(*record);
    update();
}

void OverlayWidget::UpdateShape(WindowRecord& record) {
    record.shapePending = false;
    const bool layered = record.layered && (record.exStyle & WS_EX_LAYERED);
    // A pixel of alpha 0 is not there for the mouse either: at alpha 0 the shape holds nothing.
    const bool invisible =
        layered && (record.layered->dwFlags & LWA_ALPHA) && record.layered->bAlpha == 0;
    const bool keyed = layered && (record.layered->dwFlags & LWA_COLORKEY) && record.surface;
    if (!keyed && !invisible) {
        if (record.shaped) {
            record.shaped = false;
            record.shape = QRegion();
            record.shapeRuns.clear();
        }
        ApplyShape(record);
        return;
    }
    const COLORREF key = record.layered->crKey;
    std::vector<QRect> runs;
    SurfaceShape* tracked = key == RGB(0, 0, 0) ? WindowSurfaceShape(m_hwnd) : nullptr;
    if (invisible) {
        // Nothing of the window is there; the black rows are looked at again once it shows.
        if (record.shaped && record.shapeHidden) {
            ApplyShape(record);
            return;
        }
    } else if (tracked != nullptr) {
        // Black, the key of the overlay: only the rows that changed are looked at.
        if (!tracked->Update(*record.surface, runs)) {
            if (record.shaped && record.shapeKey == key && !record.shapeHidden) {
                ApplyShape(record);
                return;
            }
            runs = tracked->Runs();
        }
    } else {
        runs = ShownRuns(*record.surface, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
        if (record.shaped && record.shapeKey == key && !record.shapeHidden &&
            runs == record.shapeRuns) {
            ApplyShape(record);
            return;
        }
    }
    record.shapeKey = key;
    record.shapeHidden = invisible;
    record.shape = QRegion();
    if (!runs.empty()) {
        // One band per row, runs left to right: the order setRects expects.
        record.shape.setRects(runs.data(), static_cast<int>(runs.size()));
    }
    record.shapeRuns = std::move(runs);
    record.shaped = true;
    ApplyShape(record);
}

void OverlayWidget::ApplyShape(const WindowRecord& record) {
    QWindow* window = windowHandle();
    if (window == nullptr) {
        return;  // not made yet: showEvent applies it
    }
    // An empty mask would mean "no mask": a shape that holds no pixel of the window is kept as
    // one pixel outside it.
    const QRegion wanted = !record.shaped           ? QRegion()
                           : record.shape.isEmpty() ? QRegion(-1, -1, 1, 1)
                                                    : record.shape;
    // Compared by their shared rectangles first: the same shape frame after frame costs nothing.
    if (window->mask() != wanted) {
        window->setMask(wanted);
    }
}

void OverlayWidget::ChoosePresentation() {
    const WId window = internalWinId();
    if (window == m_chosenFor) {
        return;
    }
    m_chosenFor = window;
    const bool bOnScreen = window != 0 && WindowShowsDisplayPictures(window);
    if (bOnScreen != testAttribute(Qt::WA_PaintOnScreen)) {
        setAttribute(Qt::WA_PaintOnScreen, bOnScreen);
    }
    if (!bOnScreen) {
        m_staging = QImage();
    }
}

QPaintEngine* OverlayWidget::paintEngine() const {
    // On screen the picture goes to the display server as it is, with no painter.
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void OverlayWidget::showEvent(QShowEvent* event) {
    // Sent after the window is made and before it is mapped: it appears with its shape.
    ChoosePresentation();
    if (WindowRecord* record = FindWindowRecord(m_hwnd)) {
        if (record->shapePending) {
            UpdateShape(*record);
        } else {
            ApplyShape(*record);
        }
    }
    QWidget::showEvent(event);
}

bool OverlayWidget::event(QEvent* event) {
    const bool bHandled = QWidget::event(event);
    if (event->type() == QEvent::WinIdChange) {
        ChoosePresentation();
        // A window made again has no shape of its own yet.
        if (const WindowRecord* record = FindWindowRecord(m_hwnd)) {
            ApplyShape(*record);
        }
    }
    return bHandled;
}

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

// Copies the rows of `picture` under `region` (widget coordinates) straight into the pixels
// `painter` paints into, when those are a 32-bit picture (plain or premultiplied) reached by a
// plain offset: Qt's drawImage hands a copy of this size to its thread pool, and waking the pool
// costs the painting thread more than the copy. The whole rows copied are recorded in `shape`
// (when given) if it does not know them yet, while they are in the cache. Returns false, having
// copied nothing, when the painter's pixels are not such a picture.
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

}  // namespace

bool OverlayWidget::PresentOnScreen(WindowRecord* record, const QRegion& region) {
    const WId window = internalWinId();
    const QRect box = region.boundingRect() & rect();
    const QImage* picture =
        record != nullptr && record->surface && record->surface->format() == QImage::Format_RGB32
            ? record->surface.get()
            : nullptr;
    const QRect shown = picture != nullptr ? box & picture->rect() : QRect();
    const QImage* source = picture;
    if (!shown.isEmpty() && !IsDisplayPicture(*picture)) {
        if (m_staging.size() != picture->size() || !IsDisplayPicture(m_staging)) {
            m_staging = NewDisplayPicture(picture->size());
            if (!IsDisplayPicture(m_staging)) {
                m_staging = QImage();
                return false;
            }
        }
        AwaitDisplayReads(m_staging);
        CopyRows(*picture, shown, m_staging, QPoint(0, 0), 0,
                 record->shapePending ? WindowSurfaceShape(m_hwnd) : nullptr);
        source = &m_staging;
    }
    if (record != nullptr && record->shapePending) {
        // The rows not known yet are read here; the shape goes to the display server ahead of
        // the pixels.
        UpdateShape(*record);
    }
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

void OverlayWidget::paintEvent(QPaintEvent* event) {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    // render() and grab() hand the paint to a painter of their own.
    if (testAttribute(Qt::WA_PaintOnScreen) && redirected(nullptr) == nullptr &&
        sharedPainter() == nullptr) {
        if (!PresentOnScreen(record, event->region())) {
            // No shared memory to be had: Qt's backing store from now on.
            setAttribute(Qt::WA_PaintOnScreen, false);
            update();
            return;
        }
        DeliverMessage(m_hwnd, WM_PAINT, 0, 0);
        return;
    }
    QPainter painter(this);
    if (record != nullptr && record->surface) {
        SurfaceShape* shape = record->shapePending ? WindowSurfaceShape(m_hwnd) : nullptr;
        if (!CopyIntoPaintedPixels(painter, *record->surface, event->region(), shape)) {
            painter.drawImage(0, 0, *record->surface);
        }
    } else {
        painter.fillRect(rect(), Qt::black);
    }
    painter.end();
    if (record != nullptr && record->shapePending) {
        // The rows the copy left unknown are read here; the shape goes to the display server
        // ahead of the painted pixels, which the backing store sends once this returns.
        UpdateShape(*record);
    }
    DeliverMessage(m_hwnd, WM_PAINT, 0, 0);
}

void OverlayWidget::DeliverMouse(UINT message, QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const UINT flags = KeyFlagsOf(event->buttons(), event->modifiers());
    DeliverMessage(m_hwnd, message, flags,
                   MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y())));
}

void OverlayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        DeliverMouse(WM_LBUTTONDOWN, event);
    } else if (event->button() == Qt::RightButton) {
        DeliverMouse(WM_RBUTTONDOWN, event);
    }
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        DeliverMouse(WM_LBUTTONUP, event);
    } else if (event->button() == Qt::RightButton) {
        DeliverMouse(WM_RBUTTONUP, event);
    }
}

void OverlayWidget::mouseMoveEvent(QMouseEvent* event) {
    DeliverMouse(WM_MOUSEMOVE, event);
}

void OverlayWidget::closeEvent(QCloseEvent* event) {
    // The window goes only through its own message handling.
    event->ignore();
    DeliverMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace platform
