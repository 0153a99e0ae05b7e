// Loading the face pictures: what a faces folder beside the program turns into, broken and
// foreign files included, and the release at the end.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "games/face_pictures.h"
#include "platform/runtime/text.h"
#include "tests/games/bmp_files.h"
#include "tests/games/game_test_support.h"

namespace games_test {
namespace {

namespace fs = std::filesystem;

// A program folder of its own, removed at the end.
class ProgramFolder {
public:
    // mkdtemp writes the folder's final name over the X's in place, so the pattern has to be a
    // writable string of its own rather than a literal.
    ProgramFolder() {
        std::string pattern = (fs::temp_directory_path() / "saltiro-faces-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    // The overload with an error code keeps a failed removal from throwing out of a destructor.
    ~ProgramFolder() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    // A copy would remove the folder while the first object still uses it.
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    fs::path Faces() const { return m_path / "faces"; }
    CString Wide() const { return platform::WideFromUtf8(m_path.string()); }

private:
    fs::path m_path;
};

// Holds one loading of the pictures and releases it on every way out of a test, a failed ASSERT
// included. Copying is barred because two holders would release the same handles.
struct Loaded {
    explicit Loaded(const CString& strFolder) : faces(LoadFacePicturesFrom(strFolder)) {}
    ~Loaded() { ReleaseFacePictures(faces); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    FacePictures faces;
};

BITMAP Describe(HBITMAP hBitmap) {
    BITMAP bm;
    EXPECT_EQ(GetObjectW(hBitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    return bm;
}

// The colour of the picture's pixel (1, 1), read back through a blit.
uint32_t ColourOf(HBITMAP hBitmap) {
    // The blit brings every bit depth into the picture's own format, so a 1-bit and a 32-bit file
    // can be compared with the same Pixel value.
    Picture picture(4, 4);
    HDC hDC = CreateCompatibleDC(picture.Hdc());
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    BitBlt(picture.Hdc(), 0, 0, 4, 4, hDC, 0, 0, SRCCOPY);
    // The bitmap is taken out of the context before the context goes, since the caller goes on
    // using it and deletes it later.
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    return picture.At(1, 1);
}

TEST(FacePictures, AMissingOrEmptyFolderGivesNoPictures) {
    ProgramFolder folder;
    {
        Loaded loaded(folder.Wide());
        EXPECT_EQ(loaded.faces.m_nFaceCount, 0);
        EXPECT_EQ(loaded.faces.m_phFaces, nullptr);
    }
    fs::create_directory(folder.Faces());
    WriteFile(folder.Faces() / "notes.txt", std::string("not a face"));
    // The content is a valid bitmap, so only the name can keep this file out.
    WriteFile(folder.Faces() / "face.png", SolidBmp(8, 8, 24, 1, 2, 3));
    Loaded loaded(folder.Wide());
    EXPECT_EQ(loaded.faces.m_nFaceCount, 0);
    EXPECT_EQ(loaded.faces.m_phFaces, nullptr);
    Loaded nowhere(CString{});
    EXPECT_EQ(nowhere.faces.m_nFaceCount, 0);
}

TEST(FacePictures, EveryRegularFileIsCountedAndWhatCannotLoadStaysEmpty) {
    ProgramFolder folder;
    fs::create_directory(folder.Faces());
    const fs::path faces = folder.Faces();
    WriteFile(faces / "a_one_bit.bmp", SolidBmp(320, 320, 1, 250, 10, 10));
    WriteFile(faces / "b_empty.bmp", std::string());
    WriteFile(faces / "c_four_bits.BMP", SolidBmp(320, 320, 4, 10, 250, 10));
    WriteFile(faces / "d_huge.bmp", SolidBmp(20000, 20000, 24, 1, 1, 1, true));
    WriteFile(faces / "e_eight_bits.Bmp", SolidBmp(100, 60, 8, 10, 10, 250));
    WriteFile(faces / "f_text.bmp", std::string("BM but only text, nothing else\n"));
    // Not counted: a folder, a FIFO (once opened and read whole: Start hung for good) and a
    // link to a device without end (read whole: memory ran out).
    fs::create_directory(faces / "g_folder.bmp");
    ASSERT_EQ(mkfifo((faces / "g_pipe.bmp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", faces / "g_zeros.bmp");
    WriteFile(faces / "h_thirty_two_bits.bmp", SolidBmp(320, 320, 32, 200, 100, 50));
    WriteFile(faces / "i_true_colour.bmp", SolidBmp(640, 480, 24, 50, 100, 200));
    WriteFile(faces / "j_not_matched.bmpx", SolidBmp(8, 8, 24, 1, 2, 3));
    // Headers that announce more than the file holds, within the side limit and past it (a
    // sparse gigabyte and more: refused before a pixel is read).
    WriteFile(faces / "k_longer_than_the_file.bmp", SolidBmp(4000, 4000, 24, 1, 1, 1, true));
    {
        const std::vector<uint8_t> header = SolidBmp(20000, 16000, 32, 1, 1, 1, true);
        WriteFile(faces / "l_sparse_gigabyte.bmp", header);
        fs::resize_file(faces / "l_sparse_gigabyte.bmp", header.size() + 20000ull * 16000 * 4);
    }
    WriteFile(faces / "m_side_past_the_limit.bmp", SolidBmp(8193, 1, 24, 1, 1, 1));
    WriteFile(faces / "n_side_at_the_limit.bmp", SolidBmp(8192, 2, 24, 10, 20, 30));

    struct Expected {
        bool bLoaded;
        int nWidth;
        int nHeight;
        int nBits;
        uint32_t colour;
    };
    const Expected expected[] = {
        {true, 320, 320, 1, Pixel(250, 10, 10)},
        {false, 0, 0, 0, 0},
        {true, 320, 320, 4, Pixel(10, 250, 10)},
        {false, 0, 0, 0, 0},
        {true, 100, 60, 8, Pixel(10, 10, 250)},
        {false, 0, 0, 0, 0},
        {true, 320, 320, 32, Pixel(200, 100, 50)},
        {true, 640, 480, 24, Pixel(50, 100, 200)},
        {false, 0, 0, 0, 0},
        {false, 0, 0, 0, 0},
        {false, 0, 0, 0, 0},
        {true, 8192, 2, 24, Pixel(10, 20, 30)},
    };
    Loaded loaded(folder.Wide());
    ASSERT_EQ(loaded.faces.m_nFaceCount, static_cast<int>(std::size(expected)));
    ASSERT_NE(loaded.faces.m_phFaces, nullptr);
    for (int i = 0; i < loaded.faces.m_nFaceCount; ++i) {
        HBITMAP hFace = loaded.faces.m_phFaces[i];
        ASSERT_EQ(hFace != nullptr, expected[i].bLoaded) << i;
        if (hFace == nullptr) {
            continue;
        }
        const BITMAP bm = Describe(hFace);
        EXPECT_EQ(bm.bmWidth, expected[i].nWidth) << i;
        EXPECT_EQ(bm.bmHeight, expected[i].nHeight) << i;
        EXPECT_EQ(bm.bmBitsPixel, expected[i].nBits) << i;
        EXPECT_EQ(ColourOf(hFace), expected[i].colour) << i;
    }
}

TEST(FacePictures, ADeepFolderLoadsLikeAnyOther) {
    ProgramFolder folder;
    fs::path deep = folder.Path();
    // Six names of 60 characters with their separators add 366 characters, well past the classic
    // Windows path limit of 260, while each single name stays short enough for the file system.
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(60, static_cast<char>('k' + i));
    }
    ASSERT_GT(deep.string().size(), 300u);
    fs::create_directories(deep / "faces");
    WriteFile(deep / "faces" / "deep.bmp", SolidBmp(16, 16, 24, 9, 8, 7));
    Loaded loaded(platform::WideFromUtf8(deep.string()));
    ASSERT_EQ(loaded.faces.m_nFaceCount, 1);
    ASSERT_NE(loaded.faces.m_phFaces[0], nullptr);
    EXPECT_EQ(ColourOf(loaded.faces.m_phFaces[0]), Pixel(9, 8, 7));
}

TEST(FacePictures, TheReleaseDeletesThePictures) {
    ProgramFolder folder;
    fs::create_directory(folder.Faces());
    WriteFile(folder.Faces() / "one.bmp", SolidBmp(16, 16, 24, 9, 8, 7));
    // This leaves a null entry in the array, so the release has to cope with one as well.
    WriteFile(folder.Faces() / "two.bmp", std::string());
    FacePictures faces = LoadFacePicturesFrom(folder.Wide());
    ASSERT_EQ(faces.m_nFaceCount, 2);
    // The handle is copied out first because the release clears the array pointer, and the last
    // check needs the handle to ask whether the object still exists.
    HBITMAP hOne = faces.m_phFaces[0];
    ASSERT_NE(hOne, nullptr);
    ReleaseFacePictures(faces);
    EXPECT_EQ(faces.m_phFaces, nullptr);
    EXPECT_EQ(faces.m_nFaceCount, 0);
    BITMAP bm;
    EXPECT_EQ(GetObjectW(hOne, sizeof bm, &bm), 0) << "the picture is gone";
}

TEST(FacePictures, TheSampleFacesLieBesideTheProgram) {
    Loaded loaded(platform::ExecutableFolder());
    // This test reads the real folder beside the test program, so the sample pictures have to be
    // there before it runs. Unlike in the tests above, no null entry is accepted.
    ASSERT_GE(loaded.faces.m_nFaceCount, 5);
    for (int i = 0; i < loaded.faces.m_nFaceCount; ++i) {
        ASSERT_NE(loaded.faces.m_phFaces[i], nullptr) << i;
        const BITMAP bm = Describe(loaded.faces.m_phFaces[i]);
        EXPECT_EQ(bm.bmWidth, 320) << i;
        EXPECT_EQ(bm.bmHeight, 320) << i;
    }
}

}  // namespace
}  // namespace games_test
