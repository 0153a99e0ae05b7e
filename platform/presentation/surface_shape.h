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

// The shown (not black) pixels of row y as runs, from its black bits.
void AppendShownRuns(const uint64_t* blackBits, int width, int y, std::vector<QRect>& runs);

}  // namespace platform
