#include "viewer/frame_composition.h"

#include <algorithm>
#include <cstring>

#include "common/display_mode.h"
#include "common/frame_buffer.h"
#include "common/skeleton_state.h"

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

// A depth with a histogram entry, 1 to DEPTH_HISTOGRAM_SIZE - 1 (0 wraps around to the top).
inline bool HasHistogramEntry(unsigned nDepth) {
    return nDepth - 1u < static_cast<unsigned>(DEPTH_HISTOGRAM_SIZE - 1);
}

void BuildDepthHistogram(const FrameMaps& maps, float* pHistogram) {
    // Whole-number counts in four tables, one per pixel of each group of four, so that runs of
    // one depth (a wall, a floor row) do not wait on each other's increment; every depth beyond
    // the entries shares the last slot. The counts are what adding 1.0 per pixel to a float
    // entry gives, up to 2^24 per depth.
    constexpr int LANES = 4;
    constexpr unsigned BEYOND = DEPTH_HISTOGRAM_SIZE;
    uint32_t anCounts[LANES][DEPTH_HISTOGRAM_SIZE + 1] = {};
    const auto Slot = [](unsigned nDepth) { return std::min(nDepth, unsigned{BEYOND}); };
    const uint16_t* pDepth = maps.depth_mm;
    const size_t nPixels = static_cast<size_t>(maps.width) * maps.height;
    size_t i = 0;
    for (; i + LANES <= nPixels; i += LANES) {
        ++anCounts[0][Slot(pDepth[i])];
        ++anCounts[1][Slot(pDepth[i + 1])];
        ++anCounts[2][Slot(pDepth[i + 2])];
        ++anCounts[3][Slot(pDepth[i + 3])];
    }
    for (; i < nPixels; ++i) {
        ++anCounts[0][Slot(pDepth[i])];
    }
    const auto Count = [&anCounts](unsigned nSlot) {
        return anCounts[0][nSlot] + anCounts[1][nSlot] + anCounts[2][nSlot] + anCounts[3][nSlot];
    };
    const size_t nCounted = nPixels - Count(0) - Count(BEYOND);

    pHistogram[0] = 0.0f;
    if (nCounted == 0) {
        std::fill_n(pHistogram + 1, DEPTH_HISTOGRAM_SIZE - 1, 0.0f);
        return;
    }
    // The running sum is kept in single precision, the nearness computed in double: whole
    // numbers from 0 to 256, 256 meaning nearer than every pixel. A depth that does not occur
    // leaves the sum, and so the nearness, as it was.
    const double dCounted = static_cast<double>(nCounted);
    float fSum = 0.0f;
    float fNearness = 256.0f;
    for (int d = 1; d < DEPTH_HISTOGRAM_SIZE; ++d) {
        const uint32_t nCount = Count(d);
        if (nCount != 0) {
            fSum += static_cast<float>(nCount);
            // In 0 to 256, where the conversion to int truncates toward zero.
            fNearness = static_cast<float>(static_cast<int>(256.0 * (1.0 - fSum / dCounted)));
        }
        pHistogram[d] = fNearness;
    }
}

// Which camera pixels the image pass copies, decided once per frame.
enum class ImagePass {
    Skipped,
    NearOrWithoutDepth,  // depth 0, or nearness at least the image threshold
    UsersOnly,           // Labeling in DISPLAY_IMAGE: label not 0
};

ImagePass ChooseImagePass(const FrameMaps& maps, const CompositionSettings& settings) {
    const int nMode = settings.nDisplayMode;
    if (nMode != DISPLAY_IMAGE_DEPTH && nMode != DISPLAY_IMAGE) {
        return ImagePass::Skipped;
    }
    if (settings.bLabeling && nMode == DISPLAY_IMAGE) {
        // Without label data there is no user to show.
        return maps.labels != nullptr ? ImagePass::UsersOnly : ImagePass::Skipped;
    }
    return ImagePass::NearOrWithoutDepth;
}

// What the depth pass paints on the pixels with a histogram entry: the first rule that
// applies, decided once per frame since it hangs on the settings and the user state alone.
enum class DepthPass {
    Skipped,
    CalibrationRed,  // a user is being calibrated: red, in every mode
    Grey,            // the effect modes
    UserColours,     // Labeling: users in their colour, other pixels unchanged
    InvertedDepth,   // near is dark, down to the depth threshold
};

DepthPass ChooseDepthPass(const FrameMaps& maps, const CompositionSettings& settings,
                          int nSkeletonState) {
    const int nMode = settings.nDisplayMode;
    const bool bRuns = settings.bLabeling || nMode == DISPLAY_IMAGE_DEPTH ||
                       nMode == DISPLAY_DEPTH || nMode == DISPLAY_DIFF ||
                       nMode == DISPLAY_LAPLACIAN || nSkeletonState == SKELETON_STATE_CALIBRATING;
    if (!bRuns) {
        return DepthPass::Skipped;
    }
    if (nSkeletonState == SKELETON_STATE_CALIBRATING) {
        return DepthPass::CalibrationRed;
    }
    if (nMode == DISPLAY_DIFF || nMode == DISPLAY_LAPLACIAN) {
        return DepthPass::Grey;
    }
    if (settings.bLabeling && nMode != DISPLAY_IMAGE) {
        // Every label 0 leaves every pixel unchanged.
        return maps.labels != nullptr ? DepthPass::UserColours : DepthPass::Skipped;
    }
    if (nMode == DISPLAY_IMAGE_DEPTH || nMode == DISPLAY_DEPTH) {
        return DepthPass::InvertedDepth;
    }
    return DepthPass::Skipped;
}

struct Bgr {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
};

inline void Put(uint8_t* pPixel, Bgr pixel) {
    pPixel[0] = pixel.b;
    pPixel[1] = pixel.g;
    pPixel[2] = pixel.r;
}

// What the walk needs besides the maps.
struct WalkContext {
    const FrameMaps& maps;
    const float* pHistogram;
    uint8_t* pBottomRow;
    int nStride;
    int nImageColumns;  // the part of the image that lies inside the depth map
    int nImageRows;
    float fImageThreshold;
    int nDepthThreshold;
};

// Depths of 8000 and beyond have no histogram entry; the image pass takes them as a nearness
// of 0, the value of the farthest depth, so their camera pixel shows only with an image
// threshold of 0 or less.
template <ImagePass kImage>
inline bool ImagePassCopies(unsigned nDepth, unsigned nLabel, const WalkContext& c) {
    if constexpr (kImage == ImagePass::UsersOnly) {
        return nLabel != 0;
    } else {
        const float fNearness = HasHistogramEntry(nDepth) ? c.pHistogram[nDepth] : 0.0f;
        return nDepth == 0 || fNearness >= c.fImageThreshold;
    }
}

// Paints a pixel with a histogram entry and nearness v, 1 to 255; false when the pixel is
// left as it is.
template <DepthPass kDepth>
inline bool DepthPassPaints(int v, unsigned nLabel, const WalkContext& c, Bgr& pixel) {
    const auto nByte = static_cast<uint8_t>(v);
    if constexpr (kDepth == DepthPass::CalibrationRed) {
        pixel = {0, 0, nByte};
        return true;
    } else if constexpr (kDepth == DepthPass::Grey) {
        pixel = {nByte, nByte, nByte};
        return true;
    } else if constexpr (kDepth == DepthPass::UserColours) {
        if (nLabel == 0) {
            return false;  // no user
        }
        const float* pFactors = g_aUserColors[nLabel % USER_COLOR_COUNT];
        const float fNearness = static_cast<float>(v);
        pixel = {static_cast<uint8_t>(fNearness * pFactors[0]),
                 static_cast<uint8_t>(fNearness * pFactors[1]),
                 static_cast<uint8_t>(fNearness * pFactors[2])};
        return true;
    } else if constexpr (kDepth == DepthPass::InvertedDepth) {
        if (v < c.nDepthThreshold) {
            return false;
        }
        // The very nearest (v = 255) comes out black and so transparent.
        const auto nInverted = static_cast<uint8_t>(255 - v);
        pixel = {nInverted, nInverted, nInverted};
        return true;
    } else {
        return false;
    }
}

// The image pass and then the depth pass over the cleared frame, in one walk: each pixel
// takes the image pass's result and then the depth pass's, as two passes in a row would
// leave it, and is stored at most once. Map row y (top first) is stored row H - 1 - y of the
// bottom-up frame.
template <ImagePass kImage, DepthPass kDepth>
void ComposeRows(const WalkContext& c) {
    constexpr bool bReadsLabels =
        kImage == ImagePass::UsersOnly || kDepth == DepthPass::UserColours;
    // Locals, so that the stores into the frame do not make the compiler read them again.
    const int nWidth = c.maps.width;
    const int nHeight = c.maps.height;
    const uint16_t* const pDepthMap = c.maps.depth_mm;
    const uint16_t* const pLabelMap = c.maps.labels;
    const uint8_t* const pImage = c.maps.rgb;
    const size_t nImageRowBytes = static_cast<size_t>(c.maps.imageWidth) * 3;
    for (int y = 0; y < nHeight; ++y) {
        const size_t nRowStart = static_cast<size_t>(y) * nWidth;
        const uint16_t* pDepth = pDepthMap + nRowStart;
        const uint16_t* pLabel = bReadsLabels ? pLabelMap + nRowStart : nullptr;
        const bool bImageRow = y < c.nImageRows;
        const uint8_t* pRgb = pImage + (bImageRow ? y * nImageRowBytes : 0);
        const int nCameraColumns = bImageRow ? c.nImageColumns : 0;
        uint8_t* pPixel = c.pBottomRow + static_cast<size_t>(nHeight - 1 - y) * c.nStride;
        for (int x = 0; x < nWidth; ++x, pPixel += 3) {
            const unsigned nDepth = pDepth[x];
            const unsigned nLabel = bReadsLabels ? pLabel[x] : 0;
            Bgr pixel;
            bool bChanged = false;
            if constexpr (kImage != ImagePass::Skipped) {
                if (x < nCameraColumns && ImagePassCopies<kImage>(nDepth, nLabel, c)) {
                    const uint8_t* pCamera = pRgb + 3 * static_cast<size_t>(x);
                    pixel = {pCamera[2], pCamera[1], pCamera[0]};
                    bChanged = true;
                }
            }
            if constexpr (kDepth != DepthPass::Skipped) {
                // Users' colours leave pixels without a user as they are: skip them early.
                const bool bMayPaint = kDepth != DepthPass::UserColours || nLabel != 0;
                if (bMayPaint && HasHistogramEntry(nDepth)) {
                    // A nearness of 0 is raised to 1: the farthest pixels drawn stay visible.
                    const int v = std::max(static_cast<int>(c.pHistogram[nDepth]), 1);
                    bChanged |= DepthPassPaints<kDepth>(v, nLabel, c, pixel);
                }
            }
            if (bChanged) {
                Put(pPixel, pixel);
            }
        }
    }
}

template <ImagePass kImage>
void ComposeRowsFor(DepthPass depth, const WalkContext& c) {
    switch (depth) {
        case DepthPass::Skipped:
            return ComposeRows<kImage, DepthPass::Skipped>(c);
        case DepthPass::CalibrationRed:
            return ComposeRows<kImage, DepthPass::CalibrationRed>(c);
        case DepthPass::Grey:
            return ComposeRows<kImage, DepthPass::Grey>(c);
        case DepthPass::UserColours:
            return ComposeRows<kImage, DepthPass::UserColours>(c);
        case DepthPass::InvertedDepth:
            return ComposeRows<kImage, DepthPass::InvertedDepth>(c);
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
    BuildDepthHistogram(maps, afDepthHistogram.data());

    const ImagePass image = ChooseImagePass(maps, settings);
    const DepthPass depth = ChooseDepthPass(maps, settings, nSkeletonState);
    std::memset(FramePixels(pFrame), 0, pFrame->biSizeImage);
    if (image == ImagePass::Skipped && depth == DepthPass::Skipped) {
        return true;
    }
    const WalkContext context{maps,
                              afDepthHistogram.data(),
                              FramePixels(pFrame),
                              FrameStride(pFrame),
                              std::min(maps.width, std::max(maps.imageWidth, 0)),
                              std::min(maps.height, std::max(maps.imageHeight, 0)),
                              static_cast<float>(settings.nImageThreshold),
                              settings.nDepthThreshold};
    switch (image) {
        case ImagePass::Skipped:
            ComposeRowsFor<ImagePass::Skipped>(depth, context);
            break;
        case ImagePass::NearOrWithoutDepth:
            ComposeRowsFor<ImagePass::NearOrWithoutDepth>(depth, context);
            break;
        case ImagePass::UsersOnly:
            ComposeRowsFor<ImagePass::UsersOnly>(depth, context);
            break;
    }
    return true;
}
