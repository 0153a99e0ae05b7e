#include "platform/drawing/ellipse_outline_cache.h"

#include <QPen>
#include <QRectF>
#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "platform/drawing/wide_line_raster.h"

namespace platform::gdi {
namespace {

// Pixels [from, to) of row `row`, relative to the box's top left pixel (within a few hundred
// pixels of it).
struct Span {
    int16_t row;
    int16_t from;
    int16_t to;
};

// Whether the eight pixels from `pixels` on are all `blank`.
inline bool EightBlank(const uint32_t* pixels, uint32_t blank) {
    uint32_t differ = 0;
    for (int i = 0; i < 8; ++i) {
        differ |= pixels[i] ^ blank;
    }
    return differ == 0;
}

// The spans of the kCachedOutlineSizes most recently drawn outlines, by box size and pen width.
class EllipseOutlineCache {
public:
    // The spans of the outline, found by Qt when this size is not kept; null when Qt's stroke
    // reached the edge of the picture it was drawn in (not seen for any accepted size) or there
    // was no memory for that picture, which is left to Qt where it is wanted.
    const std::vector<Span>* Find(int width, int height, int penWidth) {
        ++m_clock;
        const uint32_t key = Key(width, height, penWidth);
        if (const auto found = m_index.find(key); found != m_index.end()) {
            Entry& entry = m_entries[found->second];
            entry.lastUse = m_clock;
            return &entry.spans;
        }
        size_t slot = m_entries.size();
        const bool fresh = slot < static_cast<size_t>(kCachedOutlineSizes);
        if (fresh) {
            m_entries.emplace_back();
        } else {
            slot = 0;
            for (size_t i = 1; i < m_entries.size(); ++i) {
                if (m_entries[i].lastUse < m_entries[slot].lastUse) {
                    slot = i;
                }
            }
            m_index.erase(m_entries[slot].key);
        }
        Entry& entry = m_entries[slot];
        entry.lastUse = 0;  // the first to go
        entry.key = 0;      // no size's
        if (!Capture(width, height, penWidth, entry.spans)) {
            if (fresh) {
                m_entries.pop_back();
            }
            return nullptr;
        }
        entry.key = key;
        entry.lastUse = m_clock;
        m_index.emplace(key, slot);
        return &entry.spans;
    }

private:
    struct Entry {
        uint32_t key = 0;
        uint64_t lastUse = 0;
        std::vector<Span> spans;
    };

    // Never 0: widths and heights are at least 1.
    static uint32_t Key(int width, int height, int penWidth) {
        return static_cast<uint32_t>(width) << 20 | static_cast<uint32_t>(height) << 8 |
               static_cast<uint32_t>(penWidth);
    }

    // Draws the outline with Qt into a black picture, the box `margin` pixels in from its edges,
    // reads back its rows as spans and blackens them again. False when a pixel on the picture's
    // edge was drawn (the stroke might have gone further).
    bool Capture(int width, int height, int penWidth, std::vector<Span>& spans) {
        const int margin = penWidth + 2;
        const int pictureWidth = width + 2 * margin;
        const int pictureHeight = height + 2 * margin;
        if (m_scratch.width() < pictureWidth || m_scratch.height() < pictureHeight) {
            m_scratch = QImage(std::max(m_scratch.width(), pictureWidth),
                               std::max(m_scratch.height(), pictureHeight), QImage::Format_RGB32);
            if (m_scratch.isNull()) {
                return false;  // no memory for it: left to Qt
            }
            m_scratch.fill(kBlank);
        }
        {
            QPainter painter(&m_scratch);
            SetUpOutlinePainter(painter, penWidth, Qt::white);
            painter.drawEllipse(QRectF(margin, margin, width - 1, height - 1));
        }

        spans.clear();
        bool reachedEdge = false;
        for (int y = 0; y < pictureHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(m_scratch.scanLine(y));
            const bool edgeRow = y == 0 || y == pictureHeight - 1;
            for (int x = 0; x < pictureWidth;) {
                if (x + 8 <= pictureWidth && EightBlank(row + x, kBlank)) {
                    x += 8;
                    continue;
                }
                if (row[x] == kBlank) {
                    ++x;
                    continue;
                }
                const int from = x;
                while (x < pictureWidth && row[x] != kBlank) {
                    row[x] = kBlank;
                    ++x;
                }
                reachedEdge |= edgeRow || from == 0 || x == pictureWidth;
                spans.push_back(Span{static_cast<int16_t>(y - margin),
                                     static_cast<int16_t>(from - margin),
                                     static_cast<int16_t>(x - margin)});
            }
        }
        if (reachedEdge) {
            m_scratch.fill(kBlank);  // it may have drawn past the part read back
            spans.clear();
            return false;
        }
        return true;
    }

    static constexpr uint32_t kBlank = 0xFF000000u;

    std::vector<Entry> m_entries;
    std::unordered_map<uint32_t, size_t> m_index;  // key to entry
    uint64_t m_clock = 0;
    QImage m_scratch;  // black between captures
};

static_assert(kMaxCachedOutlineBox < 4096 && kMaxCachedOutlineBox + 3 * 255 < INT16_MAX,
              "keys and spans have room for every box and pen");
static_assert(std::size(kCachedOutlinePens) > 0 && kCachedOutlinePens[0] >= 2);

// Whether a box from `first` of `size` pixels along one axis, stroked with a pen of `penWidth`,
// keeps clear of the limit by a little more than the pen's width, as tried.
bool WithinLimit(int64_t first, int64_t size, int penWidth) {
    const int reach = penWidth + 2;
    return first - reach > -kCachedOutlineCoordinateLimit &&
           first + size + reach < kCachedOutlineCoordinateLimit;
}

}  // namespace

void SetUpOutlinePainter(QPainter& painter, int width, const QColor& color) {
    QPen pen(color);
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    // A flat end leaves out a 1-pixel line's last point; wider lines end round.
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

bool EllipseOutlineCacheable(int64_t left, int64_t top, int64_t width, int64_t height,
                             int penWidth) {
    return std::find(std::begin(kCachedOutlinePens), std::end(kCachedOutlinePens), penWidth) !=
               std::end(kCachedOutlinePens) &&
           width >= 1 && height >= 1 && width <= kMaxCachedOutlineBox &&
           height <= kMaxCachedOutlineBox && WithinLimit(left, width, penWidth) &&
           WithinLimit(top, height, penWidth);
}

bool DrawEllipseOutline(QImage& image, int left, int top, int width, int height, int penWidth,
                        uint32_t pixel) {
    if (!EllipseOutlineCacheable(left, top, width, height, penWidth) ||
        image.format() != QImage::Format_RGB32) {
        return false;
    }
    // Used by the user-interface thread only; the spans and the scratch picture stay allocated.
    thread_local EllipseOutlineCache cache;
    const std::vector<Span>* spans = cache.Find(width, height, penWidth);
    if (spans == nullptr) {
        return false;
    }
    const int pictureWidth = image.width();
    const int pictureHeight = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const Span& span : *spans) {
        const int y = top + span.row;
        if (y < 0 || y >= pictureHeight) {
            continue;
        }
        const int from = std::max(0, left + span.from);
        const int to = std::min(pictureWidth, left + span.to);
        if (from < to) {
            FillSpan(reinterpret_cast<uint32_t*>(bits + stride * y), from, to, pixel);
        }
    }
    return true;
}

}  // namespace platform::gdi
