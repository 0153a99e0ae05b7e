#include "sensor/openni_registry.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string UsePrivateOpenNiRegistry(const std::string& executableFolder) {
    if (const char* current = std::getenv("OPEN_NI_INSTALL_PATH"); current != nullptr) {
        return current;
    }
    if (executableFolder.empty()) {
        return std::string();
    }
    const std::string root = executableFolder + "/../openni";
    if (!IsRegularFile(root + "/var/lib/ni/modules.xml")) {
        return std::string();
    }
    setenv("OPEN_NI_INSTALL_PATH", root.c_str(), 0);
    return root;
}
