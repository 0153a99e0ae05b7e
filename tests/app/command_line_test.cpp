// The program's options, and the configuration they and the user's and system's files choose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "sensor/config_choice.h"
#include "tests/support/test_environment.h"

namespace {

TEST(CommandLine, ParsesTheUsualForms) {
    struct Case {
        std::vector<std::string> args;
        CommandLine expected;
    };
    const auto with = [](auto set) {
        CommandLine line;
        set(line);
        return line;
    };
    const Case cases[] = {
        {{}, {}},
        {{"--help"}, with([](CommandLine& l) { l.bHelp = true; })},
        {{"-h"}, with([](CommandLine& l) { l.bHelp = true; })},
        {{"--version"}, with([](CommandLine& l) { l.bVersion = true; })},
        {{"--doctor", "--sensor", "camera"}, with([](CommandLine& l) {
             l.bDoctor = true;
             l.sensorName = "camera";
         })},
        {{"--config", "a b.xml"}, with([](CommandLine& l) { l.configFile = "a b.xml"; })},
        {{"--config=x=y.xml"}, with([](CommandLine& l) { l.configFile = "x=y.xml"; })},
        {{"--recording", "take.oni"}, with([](CommandLine& l) { l.recordingFile = "take.oni"; })},
        {{"--sensor=tracker-on-scene"},
         with([](CommandLine& l) { l.sensorName = "tracker-on-scene"; })},
        {{"--bogus"}, with([](CommandLine& l) { l.error = "unknown option '--bogus'"; })},
        {{"-platform"}, with([](CommandLine& l) { l.error = "unknown option '-platform'"; })},
        {{"file.xml"}, with([](CommandLine& l) { l.error = "unexpected argument 'file.xml'"; })},
        {{"--config"}, with([](CommandLine& l) { l.error = "option --config needs a value"; })},
        {{"--config="}, with([](CommandLine& l) { l.error = "option --config needs a value"; })},
        {{"--help=1"}, with([](CommandLine& l) { l.error = "option --help takes no value"; })},
        {{"--sensor", "kinect"}, with([](CommandLine& l) {
             l.sensorName = "kinect";
             l.error = "unknown sensor 'kinect' (scene, camera or tracker-on-scene)";
         })},
        {{"--config", "a", "--config", "b"}, with([](CommandLine& l) {
             l.configFile = "a";
             l.error = "option --config given twice";
         })},
        {{"--config", "a", "--recording", "b"}, with([](CommandLine& l) {
             l.configFile = "a";
             l.recordingFile = "b";
             l.error = "--config, --sensor and --recording each choose the sensor: give one";
         })},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.error, c.expected.error);
        EXPECT_EQ(line.bHelp, c.expected.bHelp);
        EXPECT_EQ(line.bVersion, c.expected.bVersion);
        EXPECT_EQ(line.bDoctor, c.expected.bDoctor);
        EXPECT_EQ(line.configFile, c.expected.configFile);
        EXPECT_EQ(line.sensorName, c.expected.sensorName);
        EXPECT_EQ(line.recordingFile, c.expected.recordingFile);
    }
}

TEST(CommandLine, HelpAndVersionExitZeroAndAnUnknownOptionTwoWithTheUsage) {
    struct Case {
        std::vector<const char*> argv;
        int nExit;
        std::string out;  // what the standard output begins with
        std::string err;
    };
    const Case cases[] = {
        {{"saltiro", "--help"}, 0, "Usage: saltiro [OPTION]\n", ""},
        {{"saltiro", "--version"}, 0, "saltiro " SALTIRO_VERSION "\n", ""},
        {{"saltiro", "--bogus"}, 2, "", "saltiro: unknown option '--bogus'\nUsage: saltiro"},
        {{"saltiro", "--sensor"}, 2, "", "saltiro: option --sensor needs a value\nUsage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        std::vector<char*> argv;
        for (const char* arg : c.argv) {
            argv.push_back(const_cast<char*>(arg));
        }
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int nExit = RunCommandLine(static_cast<int>(argv.size()), argv.data());
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(nExit, c.nExit);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(out.empty(), c.out.empty());
        EXPECT_EQ(err.empty(), c.err.empty());
    }
}

TEST(ConfigurationChoice, OptionsThenUserThenSystemThenBesideTheProgram) {
    saltiro_test::TempFolder root;
    const std::filesystem::path home = root.Path() / "home";
    const std::filesystem::path xdg = root.Path() / "xdg";
    const std::filesystem::path system = root.Path() / "system";
    const std::string program = (root.Path() / "program").string();
    const auto place = [](const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<OpenNI/>";
    };
    const std::string homeFile = (home / ".config/saltiro/SamplesConfig.xml").string();
    const std::string xdgFile = (xdg / "saltiro/SamplesConfig.xml").string();
    const std::string systemFile = (system / "etc/saltiro/SamplesConfig.xml").string();

    struct Case {
        const char* name;
        ConfigChoiceInputs inputs;
        bool bHomeFile, bXdgFile, bSystemFile;
        ConfigSource source;
        std::string path;
    };
    const auto inputs = [&](const char* config, const char* sensor, const char* recording,
                            const char* xdgHome) {
        ConfigChoiceInputs in;
        in.configFile = config;
        in.sensorName = sensor;
        in.recordingFile = recording;
        in.xdgConfigHome = xdgHome;
        in.home = home.string();
        in.systemRoot = system.string();
        in.programFolder = program;
        return in;
    };
    const std::string xdgHome = xdg.string();
    const Case cases[] = {
        {"nothing anywhere", inputs("", "", "", ""), false, false, false,
         ConfigSource::BesideProgram, program + "/SamplesConfig.xml"},
        {"system file", inputs("", "", "", ""), false, false, true, ConfigSource::System,
         systemFile},
        {"user file over system file", inputs("", "", "", ""), true, false, true,
         ConfigSource::User, homeFile},
        {"XDG_CONFIG_HOME over ~/.config", inputs("", "", "", xdgHome.c_str()), true, true, true,
         ConfigSource::User, xdgFile},
        {"XDG_CONFIG_HOME without the file: no fallback to ~/.config",
         inputs("", "", "", xdgHome.c_str()), true, false, false, ConfigSource::BesideProgram,
         program + "/SamplesConfig.xml"},
        {"relative XDG_CONFIG_HOME is ignored", inputs("", "", "", "relative"), true, false, false,
         ConfigSource::User, homeFile},
        {"--config over everything", inputs("/x/my.xml", "", "", ""), true, true, true,
         ConfigSource::CommandLineFile, "/x/my.xml"},
        {"--sensor camera", inputs("", "camera", "", ""), true, false, true,
         ConfigSource::ShippedSensor, program + "/SamplesConfig.sensor.xml"},
        {"--sensor scene", inputs("", "scene", "", ""), true, false, false,
         ConfigSource::ShippedSensor, program + "/SamplesConfig.xml"},
        {"--sensor tracker-on-scene", inputs("", "tracker-on-scene", "", ""), false, false, false,
         ConfigSource::ShippedSensor, program + "/SamplesConfig.tracker.xml"},
        {"--recording", inputs("", "", "take.oni", ""), true, false, true, ConfigSource::Recording,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(xdg);
        std::filesystem::remove_all(system);
        if (c.bHomeFile)
            place(homeFile);
        if (c.bXdgFile)
            place(xdgFile);
        if (c.bSystemFile)
            place(systemFile);
        const ConfigChoice choice = ChooseConfiguration(c.inputs);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.recordingFile, c.source == ConfigSource::Recording ? "take.oni" : "");
    }
}

}  // namespace
