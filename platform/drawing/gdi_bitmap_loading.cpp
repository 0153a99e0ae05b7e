#include "platform/drawing/gdi_bitmap_loading.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>

#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_types.h"

namespace {

uint32_t ReadLittleEndian(const QByteArray& data, qsizetype offset, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(data[offset + i]);
    }
    return value;
}

// The bits per pixel a BMP file declares, or 0 when `data` is no BMP file.
int DeclaredBitsPerPixel(const QByteArray& data) {
    constexpr qsizetype kFileHeaderSize = 14;
    constexpr uint32_t kCoreHeaderSize = 12;  // the oldest header, with 16-bit sizes
    if (data.size() < kFileHeaderSize + 16 || data[0] != 'B' || data[1] != 'M') {
        return 0;
    }
    const uint32_t headerSize = ReadLittleEndian(data, kFileHeaderSize, 4);
    const qsizetype bitCountOffset = kFileHeaderSize + (headerSize == kCoreHeaderSize ? 10 : 14);
    return static_cast<int>(ReadLittleEndian(data, bitCountOffset, 2));
}

HBITMAP BitmapFromBmpData(const QByteArray& data) {
    const int bitsPerPixel = DeclaredBitsPerPixel(data);
    if (bitsPerPixel == 0) {
        return nullptr;
    }
    QImage image = QImage::fromData(data, "BMP");
    if (image.isNull()) {
        return nullptr;
    }
    // Colours are taken as they stand; an alpha channel in the file is ignored, not blended.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        return nullptr;
    }
    return platform::gdi::Adopt(
        std::make_unique<platform::gdi::BitmapObject>(std::move(image), bitsPerPixel));
}

HBITMAP BitmapFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return BitmapFromBmpData(file.readAll());
}

}  // namespace

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName) {
    if (lpBitmapName == nullptr || !IS_INTRESOURCE(lpBitmapName)) {
        return nullptr;
    }
    const auto resourceId = static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpBitmapName));
    return BitmapFromFile(QStringLiteral(":/res/images/bitmap_%1.bmp").arg(resourceId));
}

HBITMAP LoadImageW(HINSTANCE hInstance, LPCWSTR path, UINT type, int cx, int cy, UINT flags) {
    if (hInstance != nullptr || path == nullptr || type != IMAGE_BITMAP || cx != 0 || cy != 0 ||
        (flags & LR_LOADFROMFILE) == 0) {
        return nullptr;
    }
    const QString filePath = QString::fromUtf16(path);
    // Only real files: the program's embedded pictures are not reachable through a path.
    if (filePath.isEmpty() || filePath.startsWith(QLatin1Char(':'))) {
        return nullptr;
    }
    return BitmapFromFile(filePath);
}
