#include "viewer/frame_composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/display_mode.h"
#include "viewer/frame_buffer.h"

float g_afDepthHistogram[DEPTH_HISTOGRAM_SIZE];

const float g_aUserColors[USER_COLOR_COUNT][3] = {
    {0.0f, 1.0f, 1.0f},  // yellow
    {0.0f, 0.0f, 1.0f},  // red
    {0.0f, 1.0f, 0.0f},  // green
    {1.0f, 1.0f, 0.0f},  // cyan
    {1.0f, 0.0f, 0.0f},  // blue
    {1.0f, 0.5f, 0.0f},  // azure
    {0.5f, 1.0f, 0.0f},  // spring green
    {0.0f, 0.5f, 1.0f},  // orange
    {0.5f, 0.0f, 1.0f},  // rose
    {1.0f, 1.0f, 0.5f},  // light cyan
};

namespace {

constexpr int SKELETON_CALIBRATING = 1;

// A depth with a histogram entry, 1 to DEPTH_HISTOGRAM_SIZE - 1 (0 wraps around to the top).
inline bool HasHistogramEntry(unsigned nDepth) {
    return nDepth - 1u < static_cast<unsigned>(DEPTH_HISTOGRAM_SIZE - 1);
}

// The walk shared by both passes: row y of the maps (top first) meets stored row H - 1 - y of
// the bottom-up frame.
struct FrameRows {
    const FrameMaps& maps;
    uint8_t* pBottomRow;
    int nStride;

    uint8_t* Pixels(int y) const {
        return pBottomRow + static_cast<size_t>(maps.height - 1 - y) * nStride;
    }
    const uint16_t* Depths(int y) const {
        return maps.depth_mm + static_cast<size_t>(y) * maps.width;
    }
    const uint16_t* Labels(int y) const {
        return maps.labels + static_cast<size_t>(y) * maps.width;
    }
};

void BuildDepthHistogram(const FrameMaps& maps, float* pHistogram) {
    std::fill_n(pHistogram, DEPTH_HISTOGRAM_SIZE, 0.0f);
    const uint16_t* pDepth = maps.depth_mm;
    const uint16_t* pEnd = pDepth + static_cast<size_t>(maps.width) * maps.height;
    int nCounted = 0;
    for (; pDepth != pEnd; ++pDepth) {
        if (HasHistogramEntry(*pDepth)) {
            pHistogram[*pDepth] += 1.0f;
            ++nCounted;
        }
    }
    if (nCounted == 0) {
        return;
    }
    // The running sum is kept in single precision, the nearness computed in double: the
    // values are whole numbers from 0 to 256, 256 meaning nearer than every pixel.
    const double dCounted = nCounted;
    float fSum = 0.0f;
    for (int d = 1; d < DEPTH_HISTOGRAM_SIZE; ++d) {
        fSum += pHistogram[d];
        pHistogram[d] = static_cast<float>(std::trunc(256.0 * (1.0 - fSum / dCounted)));
    }
}

// Camera pixels of near objects and of pixels without depth; with Labeling in DISPLAY_IMAGE,
// camera pixels of the users instead.
//
// Depths of 8000 and beyond have no histogram entry; they count as a histogram value of 0,
// the value of the farthest depth, so their camera pixel shows only with an image threshold
// of 0 or less.
void RunImagePass(const FrameRows& rows, const CompositionSettings& settings,
                  const float* pHistogram) {
    const FrameMaps& maps = rows.maps;
    const bool bUsersOnly = settings.bLabeling && settings.nDisplayMode == DISPLAY_IMAGE;
    if (bUsersOnly && maps.labels == nullptr) {
        return;  // no user anywhere
    }
    const int nColumns = std::min(maps.width, maps.imageWidth);
    const int nRows = std::min(maps.height, maps.imageHeight);
    const float fThreshold = static_cast<float>(settings.nImageThreshold);
    for (int y = 0; y < nRows; ++y) {
        const uint8_t* pRgb = maps.rgb + static_cast<size_t>(y) * maps.imageWidth * 3;
        const uint16_t* pDepth = rows.Depths(y);
        const uint16_t* pLabel = bUsersOnly ? rows.Labels(y) : nullptr;
        uint8_t* pPixel = rows.Pixels(y);
        for (int x = 0; x < nColumns; ++x, pRgb += 3, pPixel += 3) {
            bool bCopy;
            if (bUsersOnly) {
                bCopy = pLabel[x] != 0;
            } else {
                const unsigned nDepth = pDepth[x];
                const float fNearness = HasHistogramEntry(nDepth) ? pHistogram[nDepth] : 0.0f;
                bCopy = nDepth == 0 || fNearness >= fThreshold;
            }
            if (bCopy) {
                pPixel[0] = pRgb[2];
                pPixel[1] = pRgb[1];
                pPixel[2] = pRgb[0];
            }
        }
    }
}

// What the depth pass paints: the first rule that applies, decided once per frame since it
// hangs on the settings and the user state alone.
enum class DepthPaint { Nothing, CalibrationRed, Grey, UserColours, InvertedDepth };

DepthPaint ChooseDepthPaint(const CompositionSettings& settings, int nSkeletonState) {
    const int nMode = settings.nDisplayMode;
    const bool bPassRuns = settings.bLabeling || nMode == DISPLAY_IMAGE_DEPTH ||
                           nMode == DISPLAY_DEPTH || nMode == DISPLAY_DIFF ||
                           nMode == DISPLAY_LAPLACIAN || nSkeletonState == SKELETON_CALIBRATING;
    if (!bPassRuns) {
        return DepthPaint::Nothing;
    }
    if (nSkeletonState == SKELETON_CALIBRATING) {
        return DepthPaint::CalibrationRed;
    }
    if (nMode == DISPLAY_DIFF || nMode == DISPLAY_LAPLACIAN) {
        return DepthPaint::Grey;
    }
    if (settings.bLabeling && nMode != DISPLAY_IMAGE) {
        return DepthPaint::UserColours;
    }
    if (nMode == DISPLAY_IMAGE_DEPTH || nMode == DISPLAY_DEPTH) {
        return DepthPaint::InvertedDepth;
    }
    return DepthPaint::Nothing;
}

// Calls paint(pPixel, v, nIndex) for every pixel with a histogram entry, v being its nearness
// 1 to 255 and nIndex its place in the maps: a nearness of 0 is raised to 1, so that the
// farthest pixels drawn never take the transparent black.
template <typename Paint>
void ForEachPixelWithDepth(const FrameRows& rows, const float* pHistogram, Paint paint) {
    const int nWidth = rows.maps.width;
    for (int y = 0; y < rows.maps.height; ++y) {
        const size_t nRowStart = static_cast<size_t>(y) * nWidth;
        const uint16_t* pDepth = rows.maps.depth_mm + nRowStart;
        uint8_t* pPixel = rows.Pixels(y);
        for (int x = 0; x < nWidth; ++x, pPixel += 3) {
            const unsigned nDepth = pDepth[x];
            if (!HasHistogramEntry(nDepth)) {
                continue;
            }
            const int v = std::max(static_cast<int>(pHistogram[nDepth]), 1);
            paint(pPixel, v, nRowStart + x);
        }
    }
}

void RunDepthPass(const FrameRows& rows, const CompositionSettings& settings, int nSkeletonState,
                  const float* pHistogram) {
    switch (ChooseDepthPaint(settings, nSkeletonState)) {
        case DepthPaint::Nothing:
            return;
        case DepthPaint::CalibrationRed:
            ForEachPixelWithDepth(rows, pHistogram, [](uint8_t* p, int v, size_t) {
                p[0] = 0;
                p[1] = 0;
                p[2] = static_cast<uint8_t>(v);
            });
            return;
        case DepthPaint::Grey:
            ForEachPixelWithDepth(rows, pHistogram, [](uint8_t* p, int v, size_t) {
                p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
            });
            return;
        case DepthPaint::UserColours: {
            if (rows.maps.labels == nullptr) {
                return;  // every label 0: nothing to colour
            }
            const uint16_t* pLabels = rows.maps.labels;
            ForEachPixelWithDepth(rows, pHistogram, [pLabels](uint8_t* p, int v, size_t nIndex) {
                const unsigned nLabel = pLabels[nIndex];
                if (nLabel == 0) {
                    return;
                }
                const float* pFactors = g_aUserColors[nLabel % USER_COLOR_COUNT];
                const float fNearness = static_cast<float>(v);
                p[0] = static_cast<uint8_t>(fNearness * pFactors[0]);
                p[1] = static_cast<uint8_t>(fNearness * pFactors[1]);
                p[2] = static_cast<uint8_t>(fNearness * pFactors[2]);
            });
            return;
        }
        case DepthPaint::InvertedDepth: {
            // Near is dark: the very nearest (v = 255) comes out black and so transparent.
            const int nThreshold = settings.nDepthThreshold;
            ForEachPixelWithDepth(rows, pHistogram, [nThreshold](uint8_t* p, int v, size_t) {
                if (v >= nThreshold) {
                    p[0] = p[1] = p[2] = static_cast<uint8_t>(255 - v);
                }
            });
            return;
        }
    }
}

}  // namespace

bool ComposeFramePixels(const FrameMaps& maps, const CompositionSettings& settings,
                        int nSkeletonState, std::span<float, DEPTH_HISTOGRAM_SIZE> afDepthHistogram,
                        BITMAPINFOHEADER* pFrame) {
    if (maps.depth_mm == nullptr || maps.rgb == nullptr || maps.width <= 0 || maps.height <= 0) {
        return false;
    }
    // The effects of the previous frame may have halved the header.
    SetFrameHeader(pFrame, maps.width, maps.height);
    std::memset(FramePixels(pFrame), 0, pFrame->biSizeImage);

    float* pHistogram = afDepthHistogram.data();
    BuildDepthHistogram(maps, pHistogram);

    const FrameRows rows{maps, FramePixels(pFrame), FrameStride(pFrame)};
    const int nMode = settings.nDisplayMode;
    if (nMode == DISPLAY_IMAGE_DEPTH || nMode == DISPLAY_IMAGE) {
        RunImagePass(rows, settings, pHistogram);
    }
    RunDepthPass(rows, settings, nSkeletonState, pHistogram);
    return true;
}
