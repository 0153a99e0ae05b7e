#include "sensor/openni_registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

constexpr const char* kSceneSensorLibrary = "libSaltiroScene.so";

// The whole file; `readable` says whether it could be opened.
std::string ReadWholeFile(const std::string& path, bool& readable) {
    std::ifstream file(path, std::ios::binary);
    readable = static_cast<bool>(file);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// One <Query> of the configuration names the scene sensor's vendor and name.
bool AsksForSceneSensor(const std::string& config) {
    static const std::regex vendor(R"(<Vendor>\s*Saltiro\s*</Vendor>)");
    static const std::regex name(R"(<Name>\s*SceneSensor\s*</Name>)");
    const std::string open = "<Query>";
    const std::string close = "</Query>";
    for (size_t start = config.find(open); start != std::string::npos;
         start = config.find(open, start + open.size())) {
        const size_t end = config.find(close, start);
        const std::string query =
            config.substr(start, end == std::string::npos ? end : end - start);
        if (std::regex_search(query, vendor) && std::regex_search(query, name)) {
            return true;
        }
    }
    return false;
}

// A <Module path="..."> of the registry whose file name is the scene sensor's library.
bool ListsSceneSensor(const std::string& registry) {
    static const std::regex module(R"re(<Module\s[^>]*path\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(registry.begin(), registry.end(), module);
         it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1].str();
        const size_t slash = path.rfind('/');
        if (path.substr(slash == std::string::npos ? 0 : slash + 1) == kSceneSensorLibrary) {
            return true;
        }
    }
    return false;
}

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
    // Without the "bin/.." that messages would show.
    std::string shown = root;
    if (char* pszReal = realpath(root.c_str(), nullptr); pszReal != nullptr) {
        shown = pszReal;
        std::free(pszReal);
    }
    setenv("OPEN_NI_INSTALL_PATH", shown.c_str(), 0);
    return shown;
}

std::string OpenNiRegistryFile() {
    const char* root = std::getenv("OPEN_NI_INSTALL_PATH");
    // OpenNI joins the two as they are; "/" (the system's) would read "//var/...".
    std::string folder = root != nullptr ? root : "";
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + "/var/lib/ni/modules.xml";
}

SetupCause UnregisteredSceneSensorCause(const std::string& configFile,
                                        const std::string& registryFile,
                                        const std::string& registerCommand) {
    bool configRead = false;
    if (!AsksForSceneSensor(ReadWholeFile(configFile, configRead)) || !configRead) {
        return {};
    }
    bool registryRead = false;
    const std::string registry = ReadWholeFile(registryFile, registryRead);
    if (registryRead && ListsSceneSensor(registry)) {
        return {};
    }
    return {
        registryRead ? SetupCauseKind::SceneNotRegistered : SetupCauseKind::SceneRegistryUnreadable,
        {configFile, registryFile, registerCommand}};
}

std::string UnregisteredSceneSensorMessage(const std::string& configFile,
                                           const std::string& registryFile,
                                           const std::string& registerCommand) {
    return EnglishCauseLine(
        UnregisteredSceneSensorCause(configFile, registryFile, registerCommand));
}
