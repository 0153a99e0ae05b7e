/*
 * Creates temporary files and folders under names the system makes unique, so tests running at the
 * same time do not collide, and removes them in the destructors.
 */
#include "scene_test_files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace scene_test {
namespace {

// mkstemps and mkdtemp replace the six X's, so they must stay the last characters before any
// suffix.
std::string UniquePattern(std::string_view stem) {
    return (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
}

}  // namespace

TempFile::TempFile(std::string_view text, std::string_view suffix) {
    std::string pattern = UniquePattern("saltiro-scene") + std::string(suffix);
    // The suffix length, 5 for ".json", tells mkstemps where the X's end. It writes the final name
    // into pattern.
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file");
    }
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << text;
}

TempFile::~TempFile() {
    // Passing an error code keeps remove from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

TempFolder::TempFolder() {
    std::string pattern = UniquePattern("saltiro-scene-folder");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, std::string_view text) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

}  // namespace scene_test
