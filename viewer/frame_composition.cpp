#include "viewer/frame_composition.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "common/display_mode.h"
#include "common/frame_buffer.h"
#include "common/skeleton_state.h"
#include "cpu/features.h"
#include "viewer/frame_composition_histogram.h"
#include "viewer/frame_composition_kernels.h"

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

namespace composition {

const UserColourMasks* VectorUserColourMasks() {
    static const UserColourMasks* pMasks = []() -> const UserColourMasks* {
        static UserColourMasks masks;
        for (int nRow = 0; nRow < USER_COLOR_COUNT; ++nRow) {
            for (int nByte = 0; nByte < 3; ++nByte) {
                const float fFactor = g_aUserColors[nRow][nByte];
                const uint32_t nBits = 0xFFu << (8 * nByte);
                if (fFactor == 1.0f) {
                    masks.anWhole[nRow] |= nBits;
                } else if (fFactor == 0.5f) {
                    masks.anHalf[nRow] |= nBits;
                } else if (fFactor != 0.0f) {
                    return nullptr;
                }
            }
        }
        return &masks;
    }();
    return pMasks;
}

// The image pass's rule as a limit: since the nearness never grows with the depth, it copies
// the camera pixel just where the depth is at most the limit (depth 0 always; 0xFFFF, every
// depth, when the threshold is met by the nearness 0 of the depths beyond).
unsigned CopyLimit(const WalkContext& c) {
    if (0.0f >= c.fImageThreshold) {
        return 0xFFFF;
    }
    // The last depth of 1 to 7999 whose nearness meets the threshold, or 0.
    int nLow = 0;                      // meets it (depth 0 stands for "none")
    int nHigh = DEPTH_HISTOGRAM_SIZE;  // fails it (7999 + 1 stands for "all meet it")
    while (nHigh - nLow > 1) {
        const int nMiddle = (nLow + nHigh) / 2;
        if (c.pHistogram[nMiddle] >= c.fImageThreshold) {
            nLow = nMiddle;
        } else {
            nHigh = nMiddle;
        }
    }
    return static_cast<unsigned>(nLow);
}

namespace {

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

// The colour of user `nLabel` at nearness v: each factor times v, truncated.
inline Bgr UserColour(int v, unsigned nLabel) {
    const float* pFactors = g_aUserColors[nLabel % USER_COLOR_COUNT];
    const float fNearness = static_cast<float>(v);
    return {static_cast<uint8_t>(fNearness * pFactors[0]),
            static_cast<uint8_t>(fNearness * pFactors[1]),
            static_cast<uint8_t>(fNearness * pFactors[2])};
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
        pixel = UserColour(v, nLabel);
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
// The walk through the slot table needs the camera image to cover the depth map wherever the
// image pass runs.
bool WalksFromTable(ImagePass image, const WalkContext& c) {
    return image == ImagePass::Skipped ||
           (c.nImageColumns == c.maps.width && c.nImageRows == c.maps.height);
}

template <ImagePass kImage, DepthPass kDepth>
void ComposeRowsFromTable(const WalkContext& c);

template <ImagePass kImage, DepthPass kDepth>
void ComposeRows(const WalkContext& c) {
    if (WalksFromTable(kImage, c)) {
        ComposeRowsFromTable<kImage, kDepth>(c);
        return;
    }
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

// The fast walk through the slot table (frame_composition_kernels.h says its words).
inline uint32_t PackBgr(Bgr pixel) {
    return pixel.b | (uint32_t{pixel.g} << 8) | (uint32_t{pixel.r} << 16);
}

// Whether the walk takes the vector steps: the processor has them and the cap allows them.
bool UsesAvx2() {
    return SALTIRO_CPU_X86_BODIES && cpu::Uses(cpu::Tier::Avx2);
}

// Only the slots of depths that occur are looked up: 0, the range of the frame, and the
// one of every depth beyond. The others are left as they are.
template <ImagePass kImage, DepthPass kDepth>
void BuildSlotTable(const WalkContext& c, uint32_t* pSlots) {
    const auto Fill = [&](unsigned nSlot) {
        uint32_t nWord = 0;
        if constexpr (kImage == ImagePass::NearOrWithoutDepth) {
            if (ImagePassCopies<kImage>(nSlot, 0, c)) {
                nWord |= kCopiesCamera;
            }
        }
        if constexpr (kDepth != DepthPass::Skipped) {
            if (HasHistogramEntry(nSlot)) {
                const int v = std::max(static_cast<int>(c.pHistogram[nSlot]), 1);
                Bgr pixel;
                if constexpr (kDepth == DepthPass::UserColours) {
                    nWord |= kPaints | static_cast<uint32_t>(v);
                } else if (DepthPassPaints<kDepth>(v, 0, c, pixel)) {
                    nWord |= kPaints | PackBgr(pixel);
                }
            }
        }
        pSlots[nSlot] = nWord;
    };
    Fill(0);
    Fill(DEPTH_SLOTS - 1);
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (UsesAvx2()) {
            FillSlotRangeAvx2<kImage, kDepth>(c, pSlots);
            return;
        }
    }
    for (int d = c.depths.nFirst; d <= c.depths.nLast; ++d) {
        Fill(static_cast<unsigned>(d));
    }
}

// The users' colours of every nearness 0 to 255, row by row of g_aUserColors, as the depth
// pass computes them.
const uint32_t* UserColourTable() {
    static const auto* pTable = [] {
        auto* pColours = new uint32_t[USER_COLOR_COUNT * 256];
        for (int nRow = 0; nRow < USER_COLOR_COUNT; ++nRow) {
            for (int v = 0; v < 256; ++v) {
                pColours[nRow * 256 + v] = PackBgr(UserColour(v, static_cast<unsigned>(nRow)));
            }
        }
        return pColours;
    }();
    return pTable;
}

// The camera pixel at `pRgb` (red, green, blue) as a packed blue, green, red word; reads a
// fourth byte, so not for the last pixel of the image.
inline uint32_t CameraWord(const uint8_t* pRgb) {
    uint32_t nWord;
    std::memcpy(&nWord, pRgb, 4);
    return __builtin_bswap32(nWord) >> 8;
}

inline uint32_t LastCameraWord(const uint8_t* pRgb) {
    return PackBgr({pRgb[2], pRgb[1], pRgb[0]});
}

template <ImagePass kImage, DepthPass kDepth>
inline uint32_t SlotPixel(uint32_t nWord, unsigned nLabel, uint32_t nCamera,
                          const uint32_t* pUserColours) {
    uint32_t nPixel = 0;
    if constexpr (kImage == ImagePass::NearOrWithoutDepth) {
        nPixel = nCamera & (0u - (nWord >> 31));
    } else if constexpr (kImage == ImagePass::UsersOnly) {
        nPixel = nLabel != 0 ? nCamera : 0;
    }
    if constexpr (kDepth == DepthPass::UserColours) {
        if (nLabel != 0 && (nWord & kPaints) != 0) {
            nPixel = pUserColours[(nLabel % USER_COLOR_COUNT) * 256 + (nWord & 0xFF)];
        }
    } else if constexpr (kDepth != DepthPass::Skipped) {
        if ((nWord & kPaints) != 0) {
            nPixel = nWord & kColourBits;
        }
    }
    return nPixel;
}

template <ImagePass kImage, DepthPass kDepth>
void ComposeRowsFromTable(const WalkContext& c) {
    constexpr bool bReadsLabels =
        kImage == ImagePass::UsersOnly || kDepth == DepthPass::UserColours;
    constexpr bool bReadsCamera = kImage != ImagePass::Skipped;
    alignas(64) uint32_t anSlots[DEPTH_SLOTS];
    BuildSlotTable<kImage, kDepth>(c, anSlots);
    const uint32_t* const pUserColours = bReadsLabels ? UserColourTable() : nullptr;

    const int nWidth = c.maps.width;
    const int nHeight = c.maps.height;
    const size_t nImageRowBytes = static_cast<size_t>(c.maps.imageWidth) * 3;
    const size_t nRowBytes = 3 * static_cast<size_t>(nWidth);
    // The vector steps, where they run, and for the users' colours only where their factors
    // can be had as masks.
    const UserColourMasks* const pUserMasks = VectorUserColourMasks();
    const bool bVectors = UsesAvx2() && (kDepth != DepthPass::UserColours || pUserMasks != nullptr);
    bool bRuns = true;  // whether the row before was mostly blocks of one depth
    const unsigned nCopyLimit = bVectors ? CopyLimit(c) : 0;
    const size_t nPadding = c.nStride - nRowBytes;
    for (int y = 0; y < nHeight; ++y) {
        const size_t nRowStart = static_cast<size_t>(y) * nWidth;
        const uint16_t* const pDepth = c.maps.depth_mm + nRowStart;
        const uint16_t* const pLabel = bReadsLabels ? c.maps.labels + nRowStart : nullptr;
        const uint8_t* const pRgb = c.maps.rgb + y * nImageRowBytes;
        uint8_t* const pRow = c.pBottomRow + static_cast<size_t>(nHeight - 1 - y) * c.nStride;
        const auto PixelAt = [&](int x, uint32_t nCamera) {
            const uint32_t nWord = anSlots[std::min<unsigned>(pDepth[x], DEPTH_SLOTS - 1)];
            const unsigned nLabel = bReadsLabels ? pLabel[x] : 0;
            return SlotPixel<kImage, kDepth>(nWord, nLabel, nCamera, pUserColours);
        };
        // Four bytes per pixel, the fourth overwritten by the next pixel; the last pixel of
        // the row is written and read with three, so that nothing outside the row is touched.
        const int nLast = nWidth - 1;
        int x = 0;
        if constexpr (SALTIRO_CPU_X86_BODIES) {
            if (bVectors) {
                x = c.depths.bBeyond
                        ? ComposeRowAvx2<kImage, kDepth, true>(pDepth, pLabel, pRgb, pRow, nWidth,
                                                               anSlots, pUserMasks, nCopyLimit,
                                                               bRuns)
                        : ComposeRowAvx2<kImage, kDepth, false>(pDepth, pLabel, pRgb, pRow, nWidth,
                                                                anSlots, pUserMasks, nCopyLimit,
                                                                bRuns);
            }
        }
        if (x < nWidth) {
            for (; x < nLast; ++x) {
                const uint32_t nCamera = bReadsCamera ? CameraWord(pRgb + 3 * x) : 0;
                const uint32_t nPixel = PixelAt(x, nCamera);
                std::memcpy(pRow + 3 * x, &nPixel, 4);
            }
            const uint32_t nCamera = bReadsCamera ? LastCameraWord(pRgb + 3 * nLast) : 0;
            const uint32_t nPixel = PixelAt(nLast, nCamera);
            Put(pRow + 3 * nLast, {static_cast<uint8_t>(nPixel), static_cast<uint8_t>(nPixel >> 8),
                                   static_cast<uint8_t>(nPixel >> 16)});
        }
        if (nPadding != 0) {
            std::memset(pRow + nRowBytes, 0, nPadding);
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
}  // namespace composition

bool ComposeFramePixels(const FrameMaps& maps, const CompositionSettings& settings,
                        int nSkeletonState, std::span<float, DEPTH_HISTOGRAM_SIZE> afDepthHistogram,
                        BITMAPINFOHEADER* pFrame) {
    using namespace composition;
    if (maps.depth_mm == nullptr || maps.rgb == nullptr || maps.width <= 0 || maps.height <= 0) {
        return false;
    }
    // The effects of the previous frame may have halved the header.
    SetFrameHeader(pFrame, maps.width, maps.height);
    const DepthRange depths = BuildDepthHistogram(
        maps.depth_mm, static_cast<size_t>(maps.width) * maps.height, afDepthHistogram.data());

    const ImagePass image = ChooseImagePass(maps, settings);
    const DepthPass depth = ChooseDepthPass(maps, settings, nSkeletonState);
    const WalkContext context{maps,
                              afDepthHistogram.data(),
                              depths,
                              FramePixels(pFrame),
                              FrameStride(pFrame),
                              std::min(maps.width, std::max(maps.imageWidth, 0)),
                              std::min(maps.height, std::max(maps.imageHeight, 0)),
                              static_cast<float>(settings.nImageThreshold),
                              settings.nDepthThreshold};
    const bool bPainted = image != ImagePass::Skipped || depth != DepthPass::Skipped;
    if (!bPainted || !WalksFromTable(image, context)) {
        std::memset(FramePixels(pFrame), 0, pFrame->biSizeImage);
    }
    if (!bPainted) {
        return true;
    }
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
