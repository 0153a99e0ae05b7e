#pragma once
// Which OpenNI configuration the set-up reads. The user's choice outranks the system's, which
// outranks the file shipped beside the program; a build or a reinstall replaces only the last.

#include <string>

enum class ConfigSource {
    CommandLineFile,  // --config FILE
    ShippedSensor,    // --sensor NAME: one of the configurations beside the program
    Recording,        // --recording FILE.oni: a configuration made for the recording
    User,             // $XDG_CONFIG_HOME/saltiro/SamplesConfig.xml (~/.config by default)
    System,           // /etc/saltiro/SamplesConfig.xml
    BesideProgram,    // SamplesConfig.xml in the program's folder
};

// What the choice starts from: the options (empty when not given) and the places to look.
struct ConfigChoiceInputs {
    std::string configFile;     // --config
    std::string sensorName;     // --sensor: "scene", "camera" or "tracker-on-scene"
    std::string recordingFile;  // --recording
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; empty or relative: unset
    std::string home;           // $HOME
    std::string systemRoot;     // prefix of /etc (empty on a real system)
    std::string programFolder;  // the program's folder
};

struct ConfigChoice {
    ConfigSource source = ConfigSource::BesideProgram;
    std::string path;           // the configuration file; empty for a recording
    std::string recordingFile;  // the recording to play (Recording only)
};

// The shipped configuration that --sensor names, beside the program; empty for an unknown
// name.
std::string ShippedSensorConfig(const std::string& programFolder, const std::string& sensorName);

// The per-user configuration's path (it need not exist); empty when neither
// $XDG_CONFIG_HOME nor $HOME gives a folder.
std::string UserConfigPath(const std::string& xdgConfigHome, const std::string& home);

// The system-wide configuration's path under `systemRoot`.
std::string SystemConfigPath(const std::string& systemRoot);

// The configuration in force: --config, else --sensor, else --recording, else the per-user
// file when it exists, else the system's when it exists, else the one beside the program.
// An option's file is taken as given, existing or not, so that its absence is reported.
ConfigChoice ChooseConfiguration(const ConfigChoiceInputs& inputs);

// Inputs from the process's environment ($XDG_CONFIG_HOME, $HOME, $SALTIRO_SYSTEM_ROOT).
ConfigChoiceInputs ConfigChoiceInputsFromEnvironment(const std::string& programFolder);

// What the set-up and the report read; set once at start-up from the options. Until then the
// choice is made from the environment alone.
void SetConfigurationChoice(const ConfigChoice& choice);
bool HasConfigurationChoice();
const ConfigChoice& ConfigurationChoice();

// A word for where the configuration came from, for messages.
const char* DescribeConfigSource(ConfigSource source);
