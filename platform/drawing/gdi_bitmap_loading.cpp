#include "platform/drawing/gdi_bitmap_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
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

// Closes the descriptor it holds.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Reads up to `size` bytes at `offset`; false on a read error or a file that ended before.
bool ReadAt(int fd, uint64_t offset, char* bytes, uint64_t size) {
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<uint64_t>(got);
    }
    return true;
}

uint32_t Field(const char* bytes, int offset, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    }
    return value;
}

// How much of a BMP file of `fileSize` bytes, whose first bytes are `header`, is needed to
// load it; 0 when its header announces a picture past kMaxBitmapSide on a side, or pixels
// that the file does not hold. Refused here, a file's pixels are never read.
uint64_t BytesToRead(const char* header, uint64_t headerBytes, uint64_t fileSize) {
    constexpr uint64_t kFileHeaderSize = 14;
    constexpr uint32_t kCoreHeaderSize = 12;
    if (headerBytes < kFileHeaderSize + 16 || header[0] != 'B' || header[1] != 'M') {
        return 0;
    }
    const uint64_t pixelsAt = Field(header, 10, 4);
    const uint32_t headerSize = Field(header, 14, 4);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    if (headerSize == kCoreHeaderSize) {
        width = Field(header, 18, 2);
        height = Field(header, 20, 2);
        bitsPerPixel = Field(header, 24, 2);
    } else {
        width = static_cast<int32_t>(Field(header, 18, 4));
        height = static_cast<int32_t>(Field(header, 22, 4));  // negative: rows top down
        bitsPerPixel = Field(header, 28, 2);
        compression = headerBytes >= 34 && headerSize >= 20 ? Field(header, 30, 4) : 0;
    }
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        bitsPerPixel < 1 || bitsPerPixel > 32 || pixelsAt > fileSize) {
        return 0;
    }
    constexpr uint32_t kRunLength8 = 1;
    constexpr uint32_t kRunLength4 = 2;
    if (compression == kRunLength8 || compression == kRunLength4) {
        // Runs take at most two bytes a pixel, with an end of line for every row.
        return std::min(fileSize, pixelsAt + 2 * static_cast<uint64_t>(width + 2) * height + 2);
    }
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const uint64_t needed = pixelsAt + rowBytes * height;
    return needed <= fileSize ? needed : 0;
}

HBITMAP BitmapFromFile(const QString& path) {
    // Never blocks, on a FIFO or a device named like a picture: opened without waiting, and
    // read only when it is a regular file.
    FileDescriptor file{
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    const auto fileSize = static_cast<uint64_t>(info.st_size);
    // The largest header there is (BITMAPV5HEADER) after the file header.
    char header[14 + 124] = {};
    const uint64_t headerBytes = std::min<uint64_t>(sizeof header, fileSize);
    if (!ReadAt(file.fd, 0, header, headerBytes)) {
        return nullptr;
    }
    const uint64_t size = BytesToRead(header, headerBytes, fileSize);
    if (size == 0) {
        return nullptr;
    }
    QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!ReadAt(file.fd, 0, data.data(), size)) {
        return nullptr;
    }
    return BitmapFromBmpData(data);
}

}  // namespace

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName) {
    if (lpBitmapName == nullptr || !IS_INTRESOURCE(lpBitmapName)) {
        return nullptr;
    }
    const auto resourceId = static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpBitmapName));
    // The program's own pictures, embedded in it: read through Qt's resource system.
    QFile resource(QStringLiteral(":/res/images/bitmap_%1.bmp").arg(resourceId));
    if (!resource.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return BitmapFromBmpData(resource.readAll());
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
