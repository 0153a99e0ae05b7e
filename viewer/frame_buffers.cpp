#include "viewer/frame_buffers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/frame_buffer.h"

namespace {

// Whether a 24-bit width x height picture can be described by a bitmap header: its stride
// fits an int and its size biSizeImage, with the header in front of it.
bool FitsBitmapHeader(int width, int height) {
    const uint64_t nStride = (static_cast<uint64_t>(width) * 24 + 31) / 32 * 4;
    const uint64_t nBytes = nStride * static_cast<uint64_t>(height);
    return nStride <= static_cast<uint64_t>(std::numeric_limits<int>::max()) &&
           nBytes + sizeof(BITMAPINFOHEADER) <= std::numeric_limits<DWORD>::max();
}

void Release(BITMAPINFOHEADER*& pBuffer) {
    std::free(pBuffer);
    pBuffer = nullptr;
}

}  // namespace

bool PrepareFrameBuffers(BITMAPINFOHEADER*& pFrame, BITMAPINFOHEADER*& pPrevFrame, int width,
                         int height) {
    if (width <= 0 || height <= 0 || !FitsBitmapHeader(width, height)) {
        return false;
    }
    const size_t nBytes = FramePixelBytes(width, height);
    const bool bFits = pFrame != nullptr && pPrevFrame != nullptr &&
                       nBytes <= FramePixelBytes(pPrevFrame->biWidth, pPrevFrame->biHeight);
    if (!bFits) {
        Release(pFrame);
        Release(pPrevFrame);
        BITMAPINFOHEADER* pNewFrame = AllocateFrame(width, height);
        BITMAPINFOHEADER* pNewPrevFrame = AllocateFrame(width, height);
        if (pNewFrame == nullptr || pNewPrevFrame == nullptr) {
            std::free(pNewFrame);
            std::free(pNewPrevFrame);
            return false;
        }
        // The first difference frame compares with this: every pixel brighter than the
        // effect's tolerance shows as changed.
        std::memset(FramePixels(pNewPrevFrame), 0, nBytes);
        pFrame = pNewFrame;
        pPrevFrame = pNewPrevFrame;
    }
    SetFrameHeader(pFrame, width, height);
    SetFrameHeader(pPrevFrame, width, height);
    return true;
}
