#pragma once
// Scene files written for one test and removed after it.

#include <filesystem>
#include <string>
#include <string_view>

namespace scene_test {

class TempFile {
public:
    // Writes `text` to a new file in the system's temporary folder; `suffix` ends its name.
    explicit TempFile(std::string_view text, std::string_view suffix = ".json");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A folder of its own in the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `text` to `name` inside the folder and returns its full path.
    std::string Write(const std::string& name, std::string_view text) const;

private:
    std::filesystem::path path_;
};

}  // namespace scene_test
