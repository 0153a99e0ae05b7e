#include "sensor/openni_registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/printable_text.h"

namespace {

constexpr const char* kSceneSensorLibrary = "libSaltiroScene.so";

// The whole file; `readable` says whether it could be opened.
std::string ReadWholeFile(const std::string& path, bool& readable) {
    // An unopened file yields an empty string, the same as an empty file, which is why `readable`
    // is reported separately.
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
        // Vendor and name must match inside one query; searching the whole text would accept a
        // vendor from one query and a name from another. A query without a closing tag extends to
        // the end of the text.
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
    // The whitespace required after Module keeps the enclosing <Modules> element from matching.
    // The raw string needs its own delimiter because the pattern contains a parenthesis followed
    // by a quote.
    static const std::regex module(R"re(<Module\s[^>]*path\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(registry.begin(), registry.end(), module);
         it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1].str();
        const size_t slash = path.rfind('/');
        // Only the part after the last slash is compared, so the library may lie in any folder; a
        // path without a slash is compared whole.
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
    // A variable that is already set wins, even when its value is empty.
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

std::string OpenNiRegistryFile() {
    const char* root = std::getenv("OPEN_NI_INSTALL_PATH");
    return std::string(root != nullptr ? root : "") + "/var/lib/ni/modules.xml";
}

std::string UnregisteredSceneSensorMessage(const std::string& configFile,
                                           const std::string& registryFile) {
    bool configRead = false;
    if (!AsksForSceneSensor(ReadWholeFile(configFile, configRead)) || !configRead) {
        return std::string();
    }
    bool registryRead = false;
    const std::string registry = ReadWholeFile(registryFile, registryRead);
    if (registryRead && ListsSceneSensor(registry)) {
        return std::string();
    }
    const std::string shownRegistry = base::PrintableText(registryFile);
    return base::PrintableText(configFile) +
           " asks for the scene sensor (vendor Saltiro, name SceneSensor), but " +
           (registryRead ? "the OpenNI module registry " + shownRegistry + " does not list "
                         : "the OpenNI module registry " + shownRegistry +
                               " cannot be read, so it does not list ") +
           kSceneSensorLibrary + "; register it with OpenNI's niReg -r";
}

void ReportUnregisteredSceneSensor(const std::string& configFile) {
    const std::string message = UnregisteredSceneSensorMessage(configFile, OpenNiRegistryFile());
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
    }
}
