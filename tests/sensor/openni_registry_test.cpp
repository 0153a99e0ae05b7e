#include "sensor/openni_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_environment.h"

namespace {

using saltiro_test::EnvironmentScope;
using saltiro_test::TempFolder;

const char* InstallPath() {
    return std::getenv("OPEN_NI_INSTALL_PATH");
}

// A build tree's layout: bin/ for the program, openni/var/lib/ni/ for the registry.
struct BuildTree {
    // Must stay declared before bin, whose initializer reads root.Path(); members are initialized
    // in order of declaration.
    TempFolder root;
    std::filesystem::path bin = root.Path() / "bin";
    BuildTree() { std::filesystem::create_directories(bin); }
    void AddRegistry() const {
        std::filesystem::create_directories(root.Path() / "openni/var/lib/ni");
        root.Write("openni/var/lib/ni/modules.xml", "<Modules/>\n");
    }
};

TEST(OpenNiRegistry, TheBuildTreesRegistryIsUsedWhenNoneIsChosen) {
    BuildTree tree;
    tree.AddRegistry();
    EnvironmentScope unset("OPEN_NI_INSTALL_PATH", nullptr);
    const std::string root = UsePrivateOpenNiRegistry(tree.bin.string());
    ASSERT_NE(InstallPath(), nullptr);
    EXPECT_EQ(root, InstallPath());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "var/lib/ni/modules.xml"));
    // Both sides are resolved first, so a path spelled through ".." or a symbolic link still
    // compares equal.
    EXPECT_EQ(std::filesystem::canonical(root),
              std::filesystem::canonical(tree.root.Path() / "openni"));
}

TEST(OpenNiRegistry, AChosenRegistryStays) {
    BuildTree tree;
    tree.AddRegistry();
    EnvironmentScope chosen("OPEN_NI_INSTALL_PATH", "/opt/elsewhere");
    EXPECT_EQ(UsePrivateOpenNiRegistry(tree.bin.string()), "/opt/elsewhere");
    EXPECT_STREQ(InstallPath(), "/opt/elsewhere");
}

TEST(OpenNiRegistry, WithoutABuildTreeRegistryTheSystemsIsUsed) {
    BuildTree tree;
    EnvironmentScope unset("OPEN_NI_INSTALL_PATH", nullptr);
    EXPECT_EQ(UsePrivateOpenNiRegistry(tree.bin.string()), "");
    EXPECT_EQ(InstallPath(), nullptr);
    EXPECT_EQ(UsePrivateOpenNiRegistry(""), "");
    EXPECT_EQ(InstallPath(), nullptr);
}

const char* const kSceneQuery =
    "<OpenNI><ProductionNodes><Node type=\"Depth\"><Query>\n"
    "  <Vendor>Saltiro</Vendor>\n  <Name>SceneSensor</Name>\n</Query></Node>"
    "</ProductionNodes></OpenNI>\n";

TEST(OpenNiRegistry, AnUnregisteredSceneSensorIsNamedWithTheRegistryRead) {
    TempFolder folder;
    folder.Write("scene.xml", kSceneQuery);
    folder.Write("kinect.xml",
                 "<OpenNI><Query><Vendor>PrimeSense</Vendor><Name>SensorKinect</Name></Query>"
                 "<Query><Name>SceneSensor</Name></Query></OpenNI>");
    folder.Write("listed.xml",
                 "<Modules>\n <Module path=\"/usr/lib/libnimCodecs.so.0\" />\n"
                 " <Module path=\"/opt/x/lib/libSaltiroScene.so\" configDir=\"/opt/x\" />\n"
                 "</Modules>\n");
    folder.Write("others.xml",
                 "<Modules><Module path=\"/usr/lib/libnimCodecs.so.0\" />"
                 "<Module path=\"/usr/lib/libSaltiroScene.so.old\" /></Modules>");
    const auto file = [&](const char* name) { return (folder.Path() / name).string(); };
    struct Case {
        const char* config;
        const char* registry;
        bool reported;
    };
    const Case cases[] = {
        {"scene.xml", "listed.xml", false},
        {"scene.xml", "others.xml", true},
        {"scene.xml", "missing.xml", true},
        {"kinect.xml", "others.xml", false},  // the scene sensor's name without its vendor
        {"missing.xml", "others.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " with " + c.registry);
        const std::string message =
            UnregisteredSceneSensorMessage(file(c.config), file(c.registry));
        EXPECT_EQ(!message.empty(), c.reported) << message;
        if (c.reported) {
            EXPECT_NE(message.find(file(c.registry)), std::string::npos) << message;
            EXPECT_NE(message.find("libSaltiroScene.so"), std::string::npos) << message;
        }
    }
}

TEST(OpenNiRegistry, TheRegistryFileFollowsTheInstallPath) {
    for (const auto& [root, file] :
         {std::pair{"/opt/ni", "/opt/ni/var/lib/ni/modules.xml"},
          std::pair{"/opt/ni/", "/opt/ni/var/lib/ni/modules.xml"},
          std::pair{"/", "/var/lib/ni/modules.xml"}}) {  // the system's, not //var/...
        EnvironmentScope chosen("OPEN_NI_INSTALL_PATH", root);
        EXPECT_EQ(OpenNiRegistryFile(), file) << root;
    }
    EnvironmentScope unset("OPEN_NI_INSTALL_PATH", nullptr);
    EXPECT_EQ(OpenNiRegistryFile(), "/var/lib/ni/modules.xml");
}

}  // namespace
