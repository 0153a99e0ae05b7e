// A faces folder of any content, loaded as the viewer loads it at Start: the input is split
// into files at each "\n--face--\n". Every picture loaded can be measured and is within the
// side limit; the count is the number of files; release leaves nothing behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "games/face_pictures.h"
#include "platform/drawing/gdi_bitmap_loading.h"
#include "platform/runtime/text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "\n--face--\n";
constexpr int kMaxFiles = 8;

fs::path g_folder;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A run that must repeat itself exactly names its folder (SALTIRO_FACE_FUZZ_FOLDER): a
    // random name would lead the fuzzer another way on every run.
    if (const char* folder = std::getenv("SALTIRO_FACE_FUZZ_FOLDER"); folder != nullptr) {
        g_folder = folder;
        fs::create_directories(g_folder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "face-fuzz-XXXXXX").string();
        g_folder = mkdtemp(pattern.data());
        std::atexit([] {
            std::error_code error;
            fs::remove_all(g_folder, error);
        });
    }
    fs::create_directory(g_folder / "faces");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path faces = g_folder / "faces";
    for (const auto& entry : fs::directory_iterator(faces)) {
        fs::remove(entry.path());
    }
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    int files = 0;
    while (files < kMaxFiles) {
        const size_t end = rest.find(kSeparator);
        std::ofstream(faces / (std::to_string(files) + ".bmp"), std::ios::binary)
            << rest.substr(0, end);
        ++files;
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + kSeparator.size());
    }
    FacePictures pictures = LoadFacePicturesFrom(platform::WideFromUtf8(g_folder.string()));
    Check(pictures.m_nFaceCount == files && pictures.m_phFaces != nullptr);
    for (int i = 0; i < pictures.m_nFaceCount; ++i) {
        if (pictures.m_phFaces[i] == nullptr) {
            continue;
        }
        BITMAP info{};
        Check(GetObjectW(pictures.m_phFaces[i], sizeof info, &info) == sizeof info);
        Check(info.bmWidth >= 1 && info.bmWidth <= kMaxBitmapSide && info.bmHeight >= 1 &&
              info.bmHeight <= kMaxBitmapSide);
    }
    ReleaseFacePictures(pictures);
    Check(pictures.m_phFaces == nullptr && pictures.m_nFaceCount == 0);
    return 0;
}
