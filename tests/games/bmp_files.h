/*
 * Builds small BMP images in memory and writes bytes or text to disk, so that tests can hand a
 * loader both well-formed and broken files. SolidBmp appends the headers, palette and pixel rows
 * in file order through PutLittleEndian, and its result can go straight to WriteFile or be altered
 * first.
 */
#pragma once
// BMP files written byte by byte for the loader's tests: one colour at any depth, and files
// that only look like bitmaps.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace games_test {

// Appends the lowest byte first, so 0x0B13 in four bytes becomes 13 0B 00 00. nBytes must not
// exceed 4, as a larger shift of a 32-bit value is undefined.
inline void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int nBytes) {
    for (int i = 0; i < nBytes; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A BMP file of nWidth x nHeight pixels all of colour (r, g, b), with nBitsPerPixel 1, 4, 8
// (a palette whose entry 1 is the colour), 24 or 32. With bHeaderOnly the pixels are left out.
inline std::vector<uint8_t> SolidBmp(int nWidth, int nHeight, int nBitsPerPixel, uint8_t r,
                                     uint8_t g, uint8_t b, bool bHeaderOnly = false) {
    const int nPaletteEntries = nBitsPerPixel <= 8 ? 1 << nBitsPerPixel : 0;
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes.
    const uint32_t nStride = ((static_cast<uint32_t>(nWidth) * nBitsPerPixel + 31) / 32) * 4;
    const uint32_t nOffset = 14 + 40 + 4 * nPaletteEntries;
    const uint64_t nPixelBytes = static_cast<uint64_t>(nStride) * nHeight;
    std::vector<uint8_t> bytes = {'B', 'M'};
    PutLittleEndian(bytes, static_cast<uint32_t>(nOffset + nPixelBytes), 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, nOffset, 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, static_cast<uint32_t>(nWidth), 4);
    // A positive height means rows are stored bottom-up, which makes no difference here because
    // all rows are equal.
    PutLittleEndian(bytes, static_cast<uint32_t>(nHeight), 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, static_cast<uint32_t>(nBitsPerPixel), 2);
    PutLittleEndian(bytes, 0, 4);  // BI_RGB
    PutLittleEndian(bytes, static_cast<uint32_t>(nPixelBytes), 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    for (int i = 0; i < nPaletteEntries; ++i) {
        const bool bColour = i == 1;
        // Palette entries are stored blue, green, red, then a zero byte.
        bytes.push_back(bColour ? b : 0);
        bytes.push_back(bColour ? g : 0);
        bytes.push_back(bColour ? r : 0);
        bytes.push_back(0);
    }
    // The headers still declare the full pixel size, and returning here avoids allocating it, so
    // huge dimensions cost nothing.
    if (bHeaderOnly) {
        return bytes;
    }
    std::vector<uint8_t> row(nStride, 0);
    for (int x = 0; x < nWidth; ++x) {
        switch (nBitsPerPixel) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? 0x10 : 0x01);
                break;
            case 8:
                row[x] = 1;
                break;
            default: {
                const int nBytes = nBitsPerPixel / 8;
                row[x * nBytes] = b;
                row[x * nBytes + 1] = g;
                row[x * nBytes + 2] = r;
                break;
            }
        }
    }
    for (int y = 0; y < nHeight; ++y) {
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps newline bytes from being translated on platforms that do so.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace games_test
