#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "gdi_test_support.h"
#include "platform/testing/gdi_accounting.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::Pixel;
using gdi_test::WindowDC;

// Top-down rows of colours (0xRRGGBB) or of palette indices.
using Grid = std::vector<std::vector<uint32_t>>;

// Appends the low bytes of value, lowest first, as BMP stores its numbers. A colour 0x0A141E put
// as 3 bytes becomes 1E 14 0A.
void Put(QByteArray& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A BMP file: BITMAPINFOHEADER (or the old 12-byte header), optional palette, rows bottom-up
// padded to 4 bytes.
QByteArray BmpFile(int bitsPerPixel, const Grid& rows, const std::vector<uint32_t>& palette,
                   bool oldHeader = false) {
    // The rows must not be empty and must all be as wide as the first, whose size stands for the
    // whole picture.
    const int width = static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    // Rounds the bits of a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12
    // bytes; 5 pixels of 4 bits are 20 bits, so 4 bytes.
    const int rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row;
        if (bitsPerPixel == 24) {
            for (const uint32_t rgb : rows[y]) {
                Put(row, rgb, 3);  // blue, green, red
            }
        } else {
            // Any depth but 24 is packed as 4 bits, the left pixel in the high half, so indices
            // must stay below 16. An odd width leaves the last low half zero: 0 1 2 3 4 becomes 01
            // 23 40.
            for (int x = 0; x < width; x += 2) {
                const uint32_t high = rows[y][x];
                const uint32_t low = x + 1 < width ? rows[y][x + 1] : 0;
                row.append(static_cast<char>((high << 4) | low));
            }
        }
        row.append(QByteArray(rowBytes - row.size(), '\0'));
        pixels += row;
    }
    QByteArray header;
    // The old header holds width and height in 16 bits and has no field for a palette size. Its
    // one caller passes an empty palette.
    if (oldHeader) {
        Put(header, 12, 4);
        Put(header, width, 2);
        Put(header, height, 2);
        Put(header, 1, 2);
        Put(header, bitsPerPixel, 2);
    } else {
        Put(header, 40, 4);
        Put(header, width, 4);
        // A positive height is what tells a reader that the rows run bottom-up.
        Put(header, height, 4);
        Put(header, 1, 2);
        Put(header, bitsPerPixel, 2);
        Put(header, 0, 4);
        Put(header, pixels.size(), 4);
        Put(header, 2835, 4);
        Put(header, 2835, 4);
        Put(header, static_cast<uint32_t>(palette.size()), 4);
        Put(header, 0, 4);
    }
    for (const uint32_t rgb : palette) {
        Put(header, rgb, 4);
    }
    QByteArray file("BM");
    // The file header takes 14 bytes: "BM", the file size, a reserved field and this offset, 4
    // bytes each after the 2 letters. The pixels start at 14 + 40 = 54 without a palette, and at
    // 54 + 16 x 4 = 118 with 16 entries.
    const int offset = 14 + header.size();
    Put(file, offset + pixels.size(), 4);
    Put(file, 0, 4);
    Put(file, offset, 4);
    return file + header + pixels;
}

// The count is taken before the test body and must be the same after it, which catches leaked
// handles in the tests and in the loading functions, including loads that fail.
class BitmapLoading : public ::testing::Test {
protected:
    void SetUp() override { m_objects = platform::LiveGdiObjectCount(); }
    void TearDown() override { EXPECT_EQ(platform::LiveGdiObjectCount(), m_objects); }

    // The file is closed when this returns, so its bytes are on disk before the path is used for
    // loading.
    std::u16string Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdU16String();
    }
    std::u16string PathOf(const QString& name) { return m_folder.filePath(name).toStdU16String(); }

    // The caller owns the returned bitmap and must delete it.
    static HBITMAP LoadFile(const std::u16string& path) {
        return LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    }

    static BITMAP Describe(HBITMAP bitmap) {
        BITMAP record;
        // On success GetObjectW returns the number of bytes it filled in; otherwise the record
        // would hold no usable values.
        EXPECT_EQ(GetObjectW(bitmap, sizeof record, &record), static_cast<int>(sizeof record));
        return record;
    }

    // The bitmap's pixels as 0xRRGGBB, top-down.
    static Grid PixelsOf(HBITMAP bitmap) {
        const BITMAP record = Describe(bitmap);
        HDC hdc = CreateCompatibleDC(nullptr);
        // A bitmap can be blitted only while it is selected into a memory context. The previous
        // object is put back before the context is deleted, so that the caller can delete the
        // bitmap afterwards.
        HGDIOBJ previous = SelectObject(hdc, bitmap);
        FakeWindow window(record.bmWidth, record.bmHeight);
        {
            WindowDC dc(window);
            BitBlt(dc.Get(), 0, 0, record.bmWidth, record.bmHeight, hdc, 0, 0, SRCCOPY);
        }
        SelectObject(hdc, previous);
        DeleteDC(hdc);
        Grid rows(record.bmHeight);
        for (int y = 0; y < record.bmHeight; ++y) {
            for (int x = 0; x < record.bmWidth; ++x) {
                // The mask drops the top byte, which is not part of the colour.
                rows[y].push_back(window.At(x, y) & 0x00FFFFFFu);
            }
        }
        return rows;
    }

    QTemporaryDir m_folder;

private:
    int m_objects = 0;
};

// The values one step from black and white show any rounding of colours, and 0x0A141E, with three
// different bytes, shows swapped channels.
const Grid kColours = {{0xFF0000, 0x000000, 0x0A141E}, {0xFEFEFE, 0x010101, 0x0080FF}};
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x010101,
                                        0x3C3C3C, 0x464646, 0x505050, 0x5A5A5A, 0x646464, 0x6E6E6E,
                                        0x787878, 0x828282, 0x8C8C8C, 0x969696};
// Five columns make the width odd, so the last byte with pixels in each row is half used. Index 5
// is the near-black entry, which must not merge with index 0.
const Grid kIndices = {{0, 1, 2, 3, 4}, {5, 0, 0, 0, 1}, {4, 3, 2, 1, 0}};

// Gives the colours an indexed picture must show once drawn.
Grid Resolve(const Grid& indices, const std::vector<uint32_t>& palette) {
    Grid rows;
    for (const auto& row : indices) {
        rows.emplace_back();
        for (const uint32_t index : row) {
            rows.back().push_back(palette[index]);
        }
    }
    return rows;
}

TEST_F(BitmapLoading, TrueColourFileKeepsItsColoursAndDepth) {
    HBITMAP bitmap = LoadFile(Write("colours.bmp", BmpFile(24, kColours, {})));
    ASSERT_NE(bitmap, nullptr);

    const BITMAP record = Describe(bitmap);
    EXPECT_EQ(record.bmWidth, 3);
    EXPECT_EQ(record.bmHeight, 2);
    EXPECT_EQ(record.bmBitsPixel, 24);
    // Rows in the record are rounded up to 2 bytes, not to 4 as in the file: 9 bytes become 10.
    EXPECT_EQ(record.bmWidthBytes, 10);
    EXPECT_EQ(record.bmPlanes, 1);
    EXPECT_EQ(PixelsOf(bitmap), kColours);
    DeleteObject(bitmap);
}

TEST_F(BitmapLoading, SixteenColourFileReportsFourBitsAndDrawsItsPalette) {
    HBITMAP bitmap = LoadFile(Write("indexed.BMP", BmpFile(4, kIndices, kPalette)));
    ASSERT_NE(bitmap, nullptr);

    const BITMAP record = Describe(bitmap);
    EXPECT_EQ(record.bmWidth, 5);
    EXPECT_EQ(record.bmHeight, 3);
    EXPECT_EQ(record.bmBitsPixel, 4);
    // 5 pixels of 4 bits need 3 bytes, rounded up to 4.
    EXPECT_EQ(record.bmWidthBytes, 4);
    EXPECT_EQ(PixelsOf(bitmap), Resolve(kIndices, kPalette));
    DeleteObject(bitmap);
}

TEST_F(BitmapLoading, OldStyleHeaderReportsItsDepth) {
    HBITMAP bitmap = LoadFile(Write("old.bmp", BmpFile(24, kColours, {}, true)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Describe(bitmap).bmBitsPixel, 24);
    EXPECT_EQ(PixelsOf(bitmap), kColours);
    DeleteObject(bitmap);
}

TEST_F(BitmapLoading, WhatIsNoBitmapGivesNull) {
    // A PNG under a .bmp name: the content decides, not the extension.
    QImage png(2, 2, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(m_folder.filePath("picture.bmp"), "PNG"));
    const QByteArray whole = BmpFile(24, kColours, {});
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("folder.bmp"));

    // The first 40 bytes end inside the headers, which take 54, so the truncated file has no
    // pixels at all.
    for (const std::u16string& path :
         {PathOf("picture.bmp"), Write("text.bmp", "not a picture at all, just words"),
          Write("truncated.bmp", whole.left(40)), Write("empty.bmp", QByteArray()),
          PathOf("folder.bmp"), PathOf("missing.bmp")}) {
        EXPECT_EQ(LoadFile(path), nullptr) << QString::fromStdU16String(path).toStdString();
    }
}

TEST_F(BitmapLoading, LoadImageTakesOnlyFilesAtTheirNaturalSize) {
    const std::u16string path = Write("colours.bmp", BmpFile(24, kColours, {}));
    int module = 0;
    // The address of a local serves as a module handle that is merely not null.
    const HINSTANCE someModule = reinterpret_cast<HINSTANCE>(&module);
    constexpr UINT kIcon = 1;

    // Each call changes one argument of a load that would otherwise work: the type, the file flag,
    // the size (6 x 4 for a 3 x 2 picture), the module or the name. The last name is a Qt resource
    // path, refused here although that picture loads by its id.
    EXPECT_EQ(LoadImageW(nullptr, path.c_str(), kIcon, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 6, 4, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageW(someModule, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageW(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(
        LoadImageW(nullptr, u":/res/images/bitmap_9002.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
        nullptr);
}

TEST_F(BitmapLoading, ResourcesLoadByIdWithTheirOwnDepth) {
    HBITMAP indexed = LoadBitmapW(nullptr, MAKEINTRESOURCEW(9001));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(Describe(indexed).bmBitsPixel, 4);
    EXPECT_EQ(PixelsOf(indexed), Resolve(kIndices, kPalette));

    int module = 0;
    // A module handle makes no difference for resources: null and this one both work.
    HBITMAP colours = LoadBitmapW(reinterpret_cast<HINSTANCE>(&module), MAKEINTRESOURCEW(9002));
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(Describe(colours).bmBitsPixel, 24);
    EXPECT_EQ(PixelsOf(colours), kColours);

    DeleteObject(colours);
    DeleteObject(indexed);
}

TEST_F(BitmapLoading, UnknownResourcesGiveNull) {
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(9003)), nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(0)), nullptr);
    // Resources are found by number, not by a string name.
    EXPECT_EQ(LoadBitmapW(nullptr, u"BITMAP_9001"), nullptr);
}

// The program's hand-sign pictures, embedded by the resource library this test links: 48 x 48,
// the left-hand scissors 16 colours, the others true colour.
TEST_F(BitmapLoading, HandSignPicturesHaveTheirSizesAndDepths) {
    // Tells a resource library that was not linked in apart from a loader that fails.
    ASSERT_TRUE(QFile::exists(":/res/images/bitmap_129.bmp"));
    for (int id = 129; id <= 134; ++id) {
        HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
        ASSERT_NE(bitmap, nullptr) << id;
        const BITMAP record = Describe(bitmap);
        EXPECT_EQ(record.bmWidth, 48) << id;
        EXPECT_EQ(record.bmHeight, 48) << id;
        EXPECT_EQ(record.bmBitsPixel, id == 132 ? 4 : 24) << id;
        DeleteObject(bitmap);
    }
}

}  // namespace
