// BMP files of any content, loaded through the layer as the program loads a picture from
// disk: each gives a bitmap that can be measured and drawn, or null.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/gdi.h"

namespace {

// The file the inputs are written to: a memory file, reached through its descriptor's path.
int g_fd = -1;
std::u16string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_fd = memfd_create("bmp-input", MFD_CLOEXEC);
    const std::string path = "/proc/self/fd/" + std::to_string(g_fd);
    g_path.assign(path.begin(), path.end());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    HBITMAP hBitmap = static_cast<HBITMAP>(LoadImageW(
        nullptr, reinterpret_cast<LPCWSTR>(g_path.c_str()), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (hBitmap == nullptr) {
        return 0;
    }
    BITMAP info{};
    if (GetObjectW(hBitmap, sizeof info, &info) != sizeof info || info.bmWidth <= 0 ||
        info.bmHeight <= 0) {
        __builtin_trap();
    }
    // Drawn into a small picture of its own, as the viewer draws a face.
    HDC hScreen = GetDC(nullptr);
    HDC hSource = CreateCompatibleDC(hScreen);
    HDC hTarget = CreateCompatibleDC(hScreen);
    HBITMAP hCanvas = CreateCompatibleBitmap(hScreen, 64, 48);
    HGDIOBJ hOldSource = SelectObject(hSource, hBitmap);
    HGDIOBJ hOldTarget = SelectObject(hTarget, hCanvas);
    BitBlt(hTarget, 0, 0, 64, 48, hSource, info.bmWidth / 2 - 32, info.bmHeight / 2 - 24, SRCCOPY);
    SelectObject(hTarget, hOldTarget);
    SelectObject(hSource, hOldSource);
    DeleteObject(hCanvas);
    DeleteDC(hTarget);
    DeleteDC(hSource);
    ReleaseDC(nullptr, hScreen);
    DeleteObject(hBitmap);
    return 0;
}
