#include "sensor/config_choice.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

ConfigChoice g_choice;
bool g_bChosen = false;

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string ShippedSensorConfig(const std::string& programFolder, const std::string& sensorName) {
    const char* file = nullptr;
    if (sensorName == "scene") {
        file = "SamplesConfig.xml";
    } else if (sensorName == "camera") {
        file = "SamplesConfig.sensor.xml";
    } else if (sensorName == "tracker-on-scene") {
        file = "SamplesConfig.tracker.xml";
    } else {
        return std::string();
    }
    return programFolder + "/" + file;
}

std::string UserConfigPath(const std::string& xdgConfigHome, const std::string& home) {
    // The base directory specification ignores a relative $XDG_CONFIG_HOME.
    std::string base;
    if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/') {
        base = xdgConfigHome;
    } else if (!home.empty()) {
        base = home + "/.config";
    } else {
        return std::string();
    }
    return base + "/saltiro/SamplesConfig.xml";
}

std::string SystemConfigPath(const std::string& systemRoot) {
    return systemRoot + "/etc/saltiro/SamplesConfig.xml";
}

ConfigChoice ChooseConfiguration(const ConfigChoiceInputs& inputs) {
    ConfigChoice choice;
    if (!inputs.configFile.empty()) {
        choice.source = ConfigSource::CommandLineFile;
        choice.path = inputs.configFile;
    } else if (!inputs.sensorName.empty()) {
        choice.source = ConfigSource::ShippedSensor;
        choice.path = ShippedSensorConfig(inputs.programFolder, inputs.sensorName);
    } else if (!inputs.recordingFile.empty()) {
        choice.source = ConfigSource::Recording;
        choice.recordingFile = inputs.recordingFile;
    } else if (const std::string user = UserConfigPath(inputs.xdgConfigHome, inputs.home);
               IsFile(user)) {
        choice.source = ConfigSource::User;
        choice.path = user;
    } else if (const std::string system = SystemConfigPath(inputs.systemRoot); IsFile(system)) {
        choice.source = ConfigSource::System;
        choice.path = system;
    } else {
        choice.source = ConfigSource::BesideProgram;
        choice.path = inputs.programFolder + "/SamplesConfig.xml";
    }
    return choice;
}

ConfigChoiceInputs ConfigChoiceInputsFromEnvironment(const std::string& programFolder) {
    ConfigChoiceInputs inputs;
    inputs.xdgConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    inputs.home = EnvironmentValue("HOME");
    inputs.systemRoot = EnvironmentValue("SALTIRO_SYSTEM_ROOT");
    inputs.programFolder = programFolder;
    return inputs;
}

void SetConfigurationChoice(const ConfigChoice& choice) {
    g_choice = choice;
    g_bChosen = true;
}

bool HasConfigurationChoice() {
    return g_bChosen;
}

const ConfigChoice& ConfigurationChoice() {
    return g_choice;
}

const char* DescribeConfigSource(ConfigSource source) {
    switch (source) {
        case ConfigSource::CommandLineFile:
            return "given with --config";
        case ConfigSource::ShippedSensor:
            return "chosen with --sensor";
        case ConfigSource::Recording:
            return "made for the recording given with --recording";
        case ConfigSource::User:
            return "the user's own";
        case ConfigSource::System:
            return "the system's";
        case ConfigSource::BesideProgram:
            return "the one beside the program";
    }
    return "";
}
