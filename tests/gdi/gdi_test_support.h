#pragma once
// Small pictures for the drawing tests: fake windows that tests read back, memory surfaces,
// bottom-up 24-bit pictures, and labelled pictures whose every pixel names its own position so
// that a copied result reads as a grid of letters.

#include <QImage>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drawing/bitmap_info.h"
#include "platform/gdi.h"
#include "platform/presentation/window_pictures.h"

namespace gdi_test {

constexpr uint32_t Pixel(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}
// What the tests fill untouched destinations with; no label or test colour uses it.
inline constexpr uint32_t kUntouched = Pixel(7, 77, 177);

// A window picture registered under its own address. Counts the change notifications.
class FakeWindow {
public:
    FakeWindow(int width, int height, uint32_t fill = kUntouched)
        : m_surface(width, height, QImage::Format_RGB32) {
        m_surface.fill(fill);
        platform::RegisterWindowSurface(Handle(), &m_surface, [this] { ++m_changes; });
    }
    ~FakeWindow() { platform::UnregisterWindowSurface(Handle()); }
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    HWND Handle() const { return reinterpret_cast<HWND>(const_cast<FakeWindow*>(this)); }
    QImage& Surface() { return m_surface; }
    uint32_t At(int x, int y) const { return m_surface.pixel(x, y); }
    int Changes() const { return m_changes; }

private:
    QImage m_surface;
    int m_changes = 0;
};

// A window device context, released at the end.
class WindowDC {
public:
    explicit WindowDC(FakeWindow& window) : m_hwnd(window.Handle()), m_hdc(GetDC(m_hwnd)) {}
    ~WindowDC() { ReleaseDC(m_hwnd, m_hdc); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HWND m_hwnd;
    HDC m_hdc;
};

// A memory device context with a width x height bitmap selected; both go at the end.
class MemorySurface {
public:
    MemorySurface(int width, int height)
        : m_hdc(CreateCompatibleDC(nullptr)),
          m_hBitmap(CreateCompatibleBitmap(m_hdc, width, height)),
          m_hPrevious(SelectObject(m_hdc, m_hBitmap)) {}
    ~MemorySurface() {
        SelectObject(m_hdc, m_hPrevious);
        DeleteDC(m_hdc);
        DeleteObject(m_hBitmap);
    }
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;
    HDC Get() const { return m_hdc; }
    HBITMAP Bitmap() const { return m_hBitmap; }

private:
    HDC m_hdc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hPrevious;
};

// A 24-bit bottom-up picture with its header in front, rows DibStride(width, 24) apart. The
// padding bytes at the end of each row hold garbage, as nobody promises them to be zero.
class Dib {
public:
    Dib(int width, int height)
        : m_bytes(sizeof(BITMAPINFOHEADER) +
                      static_cast<size_t>(DibStride(width, 24)) * static_cast<size_t>(height),
                  0xEE) {
        BITMAPINFOHEADER header;
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(m_bytes.size() - sizeof(BITMAPINFOHEADER));
        std::memcpy(m_bytes.data(), &header, sizeof header);
    }
    int Width() const { return Header().biWidth; }
    int Height() const { return Header().biHeight; }
    // (x, y) counted from the top of the picture, as it is seen.
    void Set(int x, int y, uint32_t pixel) {
        uint8_t* bgr = Pixels() + static_cast<size_t>(Height() - 1 - y) * DibStride(Width(), 24) +
                       3 * static_cast<size_t>(x);
        bgr[0] = static_cast<uint8_t>(pixel);
        bgr[1] = static_cast<uint8_t>(pixel >> 8);
        bgr[2] = static_cast<uint8_t>(pixel >> 16);
    }
    BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(m_bytes.data()); }
    const BITMAPINFOHEADER& Header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(m_bytes.data());
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_bytes.data()); }
    uint8_t* Pixels() { return m_bytes.data() + sizeof(BITMAPINFOHEADER); }
    const uint8_t* Pixels() const { return m_bytes.data() + sizeof(BITMAPINFOHEADER); }

private:
    std::vector<uint8_t> m_bytes;
};

// Pixel (x, y) of a labelled picture of the given width is labelled 'a' + y * width + x.
inline uint32_t LabelPixel(int x, int y, int width) {
    return Pixel(100 + y * width + x, 50 + y, 200 - x);
}

inline Dib LabelledDib(int width, int height) {
    Dib dib(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            dib.Set(x, y, LabelPixel(x, y, width));
        }
    }
    return dib;
}

// Reads a picture back as rows of labels of a labelled source `sourceWidth` wide: '.' for
// kUntouched, '#' for black, '?' for anything else.
inline std::vector<std::string> Labels(const QImage& image, int sourceWidth) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t pixel = image.pixel(x, y);
            char label = '?';
            if (pixel == kUntouched) {
                label = '.';
            } else if (pixel == Pixel(0, 0, 0)) {
                label = '#';
            } else {
                for (int index = 0; index < 26 && label == '?'; ++index) {
                    if (pixel ==
                        LabelPixel(index % sourceWidth, index / sourceWidth, sourceWidth)) {
                        label = static_cast<char>('a' + index);
                    }
                }
            }
            row += label;
        }
        rows.push_back(row);
    }
    return rows;
}

// Fills the bitmap of a memory device context with a labelled picture of its own size.
inline void FillLabelled(HDC hdc, int width, int height) {
    const Dib dib = LabelledDib(width, height);
    StretchDIBits(hdc, 0, 0, width, height, 0, 0, width, height, dib.Pixels(), dib.Info(),
                  DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace gdi_test
