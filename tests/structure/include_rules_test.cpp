// The include graph of the product's folders follows the layers of cmake/SaltiroLayers.cmake:
// a folder includes headers of its own and of folders below it only, the folders above the
// sensor reach no OpenNI header, directly or through headers of ours, and neither do the modules'
// cores and kit outside their module/ subfolders; only the libraries that tests alone link (a
// folder's testing/) include the seams those libraries set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = SALTIRO_SOURCE_DIR;

// Folder -> lowest layer of its libraries, read from the layer table.
std::map<std::string, int> FolderLayers() {
    // A table that cannot be opened gives an empty map, not an error.
    std::ifstream table(kSourceDir / "cmake/SaltiroLayers.cmake");
    // A row is a quoted triple of a name, a layer and a folder: "abc 2 sensor" puts the folder
    // sensor on layer 2. Lines of another shape are passed over.
    const std::regex row(R"re(^\s*"(\w+)\s+(\d+)\s+(\w+)"\s*$)re");
    std::map<std::string, int> layers;
    std::string line;
    std::smatch match;
    while (std::getline(table, line)) {
        if (std::regex_match(line, match, row)) {
            const int layer = std::stoi(match[2]);
            auto [it, inserted] = layers.emplace(match[3], layer);
            // Several rows may share a folder. Rows with layers 3 and then 2 leave it at 2,
            // whichever comes first.
            if (!inserted && layer < it->second) {
                it->second = layer;
            }
        }
    }
    return layers;
}

struct SourceFile {
    std::string folder;
    std::vector<std::string> quoted;  // #include "..."
    bool bIncludesOpenNi = false;     // #include <Xn...> directly
};

// Every source and header of the product folders, keyed by its path from the source folder.
std::map<std::string, SourceFile> ReadProduct(const std::map<std::string, int>& layers) {
    // Anchored only at the start and used with regex_search, so a comment after the include does
    // not hide it.
    const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
    const std::regex openni(R"re(^\s*#\s*include\s+<(Xn\w*\.h|ni/[^>]+)>)re");
    std::map<std::string, SourceFile> files;
    for (const auto& [folder, layer] : layers) {
        // The table may name a folder that is not on disk, and the iterator below would throw on
        // it.
        if (!fs::is_directory(kSourceDir / folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
                continue;
            }
            SourceFile file{folder, {}, false};
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (std::regex_search(line, match, quoted)) {
                    file.quoted.push_back(match[1]);
                } else if (std::regex_search(line, openni)) {
                    file.bIncludesOpenNi = true;
                }
            }
            // The key has forward slashes on every platform and starts at the source folder, the
            // same form as the text of a quoted include. Reaches depends on this when it looks up
            // an include as a key.
            files.emplace(fs::relative(entry.path(), kSourceDir).generic_string(), file);
        }
    }
    return files;
}

// "sensor/a.h" gives "sensor". Without a slash, find returns npos and the whole name comes back.
std::string FolderOf(const std::string& include) {
    return include.substr(0, include.find('/'));
}

TEST(IncludeRules, NoFolderIncludesAHeaderOfAFolderAboveOrBesideIt) {
    const auto layers = FolderLayers();
    // Without this an empty table would yield no files, hence no violations, and the test would
    // pass having checked nothing.
    ASSERT_GE(layers.size(), 8u) << "the layer table was not read";
    std::ostringstream violations;
    for (const auto& [path, file] : ReadProduct(layers)) {
        for (const std::string& include : file.quoted) {
            const std::string target = FolderOf(include);
            const auto it = layers.find(target);
            // Includes within the folder are free, and a first path part that the table does not
            // list has no layer to compare.
            if (target == file.folder || it == layers.end()) {
                continue;
            }
            // Equal layers count as a violation too: from layer 2 a header on layer 1 is allowed,
            // one in another folder on layer 2 is not.
            if (it->second >= layers.at(file.folder)) {
                violations << "  " << path << " includes " << include << "\n";
            }
        }
    }
    EXPECT_EQ(violations.str(), "") << "includes against the layers:\n" << violations.str();
}

// Whether a file reaches OpenNI, directly or through the headers of ours it includes.
class OpenNiReach {
public:
    explicit OpenNiReach(const std::map<std::string, SourceFile>& files) : files_(files) {}

    bool operator()(const std::string& path) {
        if (auto it = reaches_.find(path); it != reaches_.end()) {
            return it->second;
        }
        const auto file = files_.find(path);
        if (file == files_.end() || !visiting_.insert(path).second) {
            return false;
        }
        bool bReaches = file->second.bIncludesOpenNi;
        for (const std::string& include : file->second.quoted) {
            bReaches = (*this)(include) || bReaches;
        }
        visiting_.erase(path);
        reaches_[path] = bReaches;
        return bReaches;
    }

private:
    const std::map<std::string, SourceFile>& files_;
    std::map<std::string, bool> reaches_;
    std::set<std::string> visiting_;
};

TEST(IncludeRules, FoldersAboveTheSensorReachNoOpenNiHeader) {
    const auto files = ReadProduct(FolderLayers());
    OpenNiReach Reaches(files);
    std::ostringstream violations;
    for (const auto& [path, file] : files) {
        if ((file.folder == "viewer" || file.folder == "games" || file.folder == "app") &&
            Reaches(path)) {
            violations << "  " << path << "\n";
        }
    }
    EXPECT_EQ(violations.str(), "") << "files that reach an OpenNI header:\n" << violations.str();
}

// A header of a library that only tests link (testing/ inside a product folder) or a seam that
// the product keeps for such a library, and the files that may include it.
struct TestOnlyHeader {
    std::regex header;
    std::regex includer;
};

TEST(IncludeRules, TheProductIncludesNoHeaderThatOnlyTestsUse) {
    const TestOnlyHeader rules[] = {
        {std::regex(R"re(^\w+/testing/.*)re"), std::regex(R"re(^\w+/testing/.*)re")},
        {std::regex(R"re(^sensor/sensor_config_folder\.h$)re"),
         std::regex(R"re(^sensor/(sensor_setup\.cpp|testing/.*)$)re")},
    };
    std::ostringstream violations;
    for (const auto& [path, file] : ReadProduct(FolderLayers())) {
        for (const std::string& include : file.quoted) {
            for (const TestOnlyHeader& rule : rules) {
                if (std::regex_match(include, rule.header) &&
                    !std::regex_match(path, rule.includer)) {
                    violations << "  " << path << " includes " << include << "\n";
                }
            }
        }
    }
    EXPECT_EQ(violations.str(), "") << "product files that include what only tests use:\n"
                                    << violations.str();
}

// The modules' folders keep OpenNI in their module/ subfolder: the rest (the modules' kit at the
// bottom, the scene sensor's and the tracker's cores) is what tests, tools and the sensor layer
// use without OpenNI.
TEST(IncludeRules, TheModulesCoresReachNoOpenNiHeader) {
    const auto files = ReadProduct(FolderLayers());
    OpenNiReach Reaches(files);
    std::ostringstream violations;
    size_t coreFiles = 0;
    for (const auto& [path, file] : files) {
        const bool moduleFolder =
            file.folder == "ni_module" || file.folder == "scene" || file.folder == "tracker";
        if (!moduleFolder || path.starts_with(file.folder + "/module/")) {
            continue;
        }
        ++coreFiles;
        if (Reaches(path)) {
            violations << "  " << path << "\n";
        }
    }
    EXPECT_GT(coreFiles, 0u) << "no core file was read";
    EXPECT_EQ(violations.str(), "") << "core files that reach an OpenNI header:\n"
                                    << violations.str();
}

}  // namespace
