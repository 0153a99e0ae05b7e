/*
 * Creates and removes scratch folders, and sets and restores environment variables, tying each to
 * an object's lifetime.
 */
#include "tests/support/test_environment.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace saltiro_test {

TempFolder::TempFolder() {
    std::random_device random;
    for (;;) {
        m_path =
            std::filesystem::temp_directory_path() / ("saltiro-test-" + std::to_string(random()));
        // Returns false when the folder already exists, so another number is tried and no two
        // objects share a folder; other errors throw.
        if (std::filesystem::create_directory(m_path)) {
            break;
        }
    }
}

TempFolder::~TempFolder() {
    // Passing an error code keeps remove_all from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

void TempFolder::Write(const std::string& name, const std::string& content) const {
    std::ofstream(m_path / name, std::ios::binary) << content;
}

EnvironmentScope::EnvironmentScope(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name); old != nullptr) {
        // Tells a variable that was set but empty from one that was not set.
        m_bHadValue = true;
        m_oldValue = old;
    }
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

EnvironmentScope::~EnvironmentScope() {
    if (m_bHadValue) {
        setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

}  // namespace saltiro_test
