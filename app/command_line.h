#pragma once
// The program's options, in the usual form: --help, --version, --doctor, --config FILE,
// --sensor NAME, --recording FILE (also --option=VALUE).

#include <string>
#include <vector>

struct CommandLine {
    bool bHelp = false;
    bool bVersion = false;
    bool bDoctor = false;
    std::string configFile;
    std::string sensorName;
    std::string recordingFile;
    std::string error;  // why the options cannot be used; empty when they can
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);  // without the program name

// The usage text, ending in a newline.
std::string UsageText(const std::string& programName);
std::string VersionText();

// Runs the options: prints help, version or the doctor's report and returns the exit code
// (2 for unusable options, after the message and the usage on the standard error), or returns
// -1 when the program is to start, its configuration chosen.
int RunCommandLine(int argc, char* argv[]);
