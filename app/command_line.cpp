#include "app/command_line.h"

#include <cstdio>

#include "platform/runtime/module.h"
#include "platform/runtime/text.h"
#include "sensor/config_choice.h"
#include "sensor/doctor.h"

#ifndef SALTIRO_VERSION
#define SALTIRO_VERSION "unknown"
#endif

namespace {

bool IsSensorName(const std::string& name) {
    return name == "scene" || name == "camera" || name == "tracker-on-scene";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        std::string option = args[i];
        std::string value;
        bool bHasValue = false;
        if (const size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            bHasValue = true;
        }
        const auto takeValue = [&](std::string& into) {
            if (!bHasValue) {
                if (i + 1 >= args.size()) {
                    line.error = "option " + option + " needs a value";
                    return;
                }
                value = args[++i];
            }
            if (value.empty()) {
                line.error = "option " + option + " needs a value";
                return;
            }
            if (!into.empty()) {
                line.error = "option " + option + " given twice";
                return;
            }
            into = value;
        };
        const bool bFlag =
            option == "--help" || option == "-h" || option == "--version" || option == "--doctor";
        if (bFlag && bHasValue) {
            line.error = "option " + option + " takes no value";
        } else if (option == "--help" || option == "-h") {
            line.bHelp = true;
        } else if (option == "--version") {
            line.bVersion = true;
        } else if (option == "--doctor") {
            line.bDoctor = true;
        } else if (option == "--config") {
            takeValue(line.configFile);
        } else if (option == "--sensor") {
            takeValue(line.sensorName);
            if (line.error.empty() && !IsSensorName(line.sensorName)) {
                line.error =
                    "unknown sensor '" + line.sensorName + "' (scene, camera or tracker-on-scene)";
            }
        } else if (option == "--recording") {
            takeValue(line.recordingFile);
        } else if (!option.empty() && option[0] == '-') {
            line.error = "unknown option '" + option + "'";
        } else {
            line.error = "unexpected argument '" + option + "'";
        }
    }
    if (line.error.empty()) {
        const int nChoices = (line.configFile.empty() ? 0 : 1) + (line.sensorName.empty() ? 0 : 1) +
                             (line.recordingFile.empty() ? 0 : 1);
        if (nChoices > 1) {
            line.error = "--config, --sensor and --recording each choose the sensor: give one";
        }
    }
    return line;
}

std::string UsageText(const std::string& programName) {
    return "Usage: " + programName +
           " [OPTION]\n"
           "A depth-camera desktop toy: a control panel and a live picture over the desktop.\n"
           "\n"
           "  --config FILE       read this OpenNI configuration\n"
           "  --sensor NAME       use a configuration shipped with the program:\n"
           "                        scene             the scene sensor (the default)\n"
           "                        camera            a depth camera with the user tracker\n"
           "                        tracker-on-scene  the scene's depth with the user tracker\n"
           "  --recording FILE    play an OpenNI recording (.oni) with the user tracker\n"
           "  --doctor            check the sensor set-up, print a report and exit\n"
           "                      (0 when all is well)\n"
           "  -h, --help          show this help and exit\n"
           "  --version           show the version and exit\n"
           "\n"
           "Without an option the configuration is $XDG_CONFIG_HOME/saltiro/SamplesConfig.xml\n"
           "(~/.config/saltiro/SamplesConfig.xml) when it exists, else\n"
           "/etc/saltiro/SamplesConfig.xml when it exists, else SamplesConfig.xml beside the\n"
           "program.\n";
}

std::string VersionText() {
    return std::string("saltiro ") + SALTIRO_VERSION + "\n";
}

int RunCommandLine(int argc, char* argv[]) {
    const std::string programName = argc > 0 && argv[0] != nullptr ? argv[0] : "saltiro";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    const CommandLine line = ParseCommandLine(args);
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", programName.c_str(), line.error.c_str(),
                     UsageText(programName).c_str());
        return 2;
    }
    if (line.bHelp) {
        std::fputs(UsageText(programName).c_str(), stdout);
        return 0;
    }
    if (line.bVersion) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    ConfigChoiceInputs inputs =
        ConfigChoiceInputsFromEnvironment(platform::Utf8FromWide(platform::ExecutableFolder()));
    inputs.configFile = line.configFile;
    inputs.sensorName = line.sensorName;
    inputs.recordingFile = line.recordingFile;
    SetConfigurationChoice(ChooseConfiguration(inputs));
    if (line.bDoctor) {
        return RunDoctor(ConfigurationChoice(), DoctorRootFromEnvironment());
    }
    return -1;
}
