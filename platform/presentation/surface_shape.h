#pragma once
// Which pixels of a window's picture are black (the colour key of the overlay window), kept row
// by row as the drawing code writes them, so that the window's shape follows from the rows that
// changed instead of from a scan of the whole picture every frame.
//
// A row is known (its black pixels recorded) or unknown (to be read from the picture at the
// next Update). A copy that writes a whole row records it on the spot, from the pixels it has
// just written, and a copy that reads a whole row (the window's painting) records it if unknown;
// anything else that writes marks its rows unknown. User-interface thread only.

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

class SurfaceShape {
public:
    // Copies `source`, a whole row of `picture`'s width, into row y of `picture` (Format_RGB32,
    // 0 <= y < height) and records its black pixels on the way.
    void CopyRow(const uint32_t* source, QImage& picture, int y);
    // Records row y of `picture` (Format_RGB32, 0 <= y < height) when it is unknown: for a copy
    // that has just read the whole row, and finds it in the cache.
    void RecordRowIfUnknown(const QImage& picture, int y);
    // Rows top to bottom - 1 were written some other way.
    void ForgetRows(int top, int bottom);
    void ForgetAll();

    // Reads the unknown rows from `picture` and, when any row's black pixels differ from the
    // last Update, gives the shown pixels of the whole picture as runs of whole rows (top to
    // bottom, left to right: the order QRegion::setRects expects) and returns true. Returns
    // false, leaving `runs` alone, when no row changed.
    bool Update(const QImage& picture, std::vector<QRect>& runs);
    // The shown pixels as of the last Update.
    std::vector<QRect> Runs() const;

private:
    void Fit(const QImage& picture);
    void RecordRow(int y, const uint32_t* pixels);
    void KeepRowBits(int y);  // from m_scratch

    int m_nWidth = -1;
    int m_nHeight = -1;
    int m_nWords = 0;                    // 64-bit words of black bits per row
    std::vector<uint64_t> m_blackBits;   // bit x of row y: pixel (x, y) is black
    std::vector<uint8_t> m_bRowKnown;    // per row
    std::vector<uint8_t> m_bRowChanged;  // per row, since the last Update
    std::vector<std::vector<QRect>> m_rowRuns;
    std::vector<uint64_t> m_scratch;  // one row of bits
};

// The one way the layer finds the pixels a colour key leaves in (the window's shape, and the
// copies that leave the key out): a row's keyed pixels as bits, then its runs of the others.

// Bit x of `bits` for each pixel x of the row whose colour, without the alpha byte, is `key`
// (0x00RRGGBB); `bits` holds (width + 63) / 64 words, the bits past the width 0.
void KeyBits(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits);

// The first x from `from` on whose bit in `bits` (or in their complement) is set, or `width`
// when there is none.
inline int FirstSetBit(const uint64_t* bits, bool complement, int from, int width) {
    for (int word = from / 64; word * 64 < width; ++word) {
        uint64_t value = complement ? ~bits[word] : bits[word];
        if (word == from / 64) {
            value &= ~uint64_t{0} << (from % 64);
        }
        if (value != 0) {
            return std::min(word * 64 + __builtin_ctzll(value), width);
        }
    }
    return width;
}

// Calls shown(first, end) for each run [first, end) of pixels whose bit in `keyBits` (KeyBits)
// is clear, left to right, each run as long as it goes.
template <typename Shown>
void ForEachShownRun(const uint64_t* keyBits, int width, Shown&& shown) {
    int x = 0;
    while (x < width) {
        const int first = FirstSetBit(keyBits, true, x, width);
        if (first >= width) {
            break;
        }
        x = FirstSetBit(keyBits, false, first, width);
        shown(first, x);
    }
}

// The runs of row y, from its key bits, as one-pixel-high rectangles appended to `runs`.
void AppendShownRuns(const uint64_t* keyBits, int width, int y, std::vector<QRect>& runs);

}  // namespace platform
