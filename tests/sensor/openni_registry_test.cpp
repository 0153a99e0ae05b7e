/*
 * Checks which OpenNI install folder UsePrivateOpenNiRegistry settles on, given the program's
 * folder and OPEN_NI_INSTALL_PATH. Each test builds a scratch tree, fixes the variable with an
 * EnvironmentScope, then compares both the returned path and the variable as the process sees it
 * afterwards. The scope has to exist before the call, because it saves the old value that its
 * destructor puts back.
 */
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

}  // namespace
