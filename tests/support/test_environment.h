#pragma once
// Scratch folders and environment variables for the length of a test.

#include <filesystem>
#include <string>

namespace saltiro_test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    void Write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the object's lifetime (unset when `value` is null).
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const char* value);
    ~EnvironmentScope();

private:
    std::string m_name;
    bool m_bHadValue = false;
    std::string m_oldValue;
};

}  // namespace saltiro_test
