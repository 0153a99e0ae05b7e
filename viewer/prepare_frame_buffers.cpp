#include "viewer/prepare_frame_buffers.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "common/frame_buffer.h"

namespace {

// Whether a 24-bit width x height picture can be described by a bitmap header: its stride
// fits an int and its size biSizeImage, with the header in front of it.
bool FitsBitmapHeader(int width, int height) {
    const uint64_t nStride = DibStride<uint64_t>(static_cast<uint64_t>(width), 24);
    const uint64_t nBytes = nStride * static_cast<uint64_t>(height);
    return nStride <= static_cast<uint64_t>(std::numeric_limits<int>::max()) &&
           nBytes + sizeof(BITMAPINFOHEADER) <= std::numeric_limits<DWORD>::max();
}

}  // namespace

bool PrepareFrameBuffers(FrameBuffer& pFrame, FrameBuffer& pPrevFrame, int width, int height) {
    if (width <= 0 || height <= 0 || !FitsBitmapHeader(width, height)) {
        return false;
    }
    const size_t nBytes = FramePixelBytes(width, height);
    const bool bFits = pFrame != nullptr && pPrevFrame != nullptr &&
                       nBytes <= FramePixelBytes(pPrevFrame->biWidth, pPrevFrame->biHeight);
    if (!bFits) {
        pFrame.reset();
        pPrevFrame.reset();
        FrameBuffer pNewFrame = AllocateFrame(width, height);
        FrameBuffer pNewPrevFrame = AllocateFrame(width, height);
        if (pNewFrame == nullptr || pNewPrevFrame == nullptr) {
            return false;
        }
        // The first difference frame compares with this: every pixel brighter than the
        // effect's tolerance shows as changed.
        std::memset(FramePixels(pNewPrevFrame.get()), 0, nBytes);
        pFrame = std::move(pNewFrame);
        pPrevFrame = std::move(pNewPrevFrame);
    }
    SetFrameHeader(pFrame.get(), width, height);
    SetFrameHeader(pPrevFrame.get(), width, height);
    return true;
}
