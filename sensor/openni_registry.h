#pragma once
// Finding the sensor framework's module registry of a build tree.

#include <string>

#include "sensor/setup_cause.h"

// OpenNI reads its module registry from $OPEN_NI_INSTALL_PATH/var/lib/ni/modules.xml (the
// system's /var/lib/ni/modules.xml when the variable is unset). When the variable is unset and
// `executableFolder`/../openni holds such a registry (the build tree's private one), the
// variable is set to that folder. Returns the folder now in use, empty when it is the system's.
// Call before any other OpenNI call and before threads start.
std::string UsePrivateOpenNiRegistry(const std::string& executableFolder);

// The module registry file OpenNI reads: $OPEN_NI_INSTALL_PATH/var/lib/ni/modules.xml, or
// /var/lib/ni/modules.xml while the variable is unset (or "/"), without doubled slashes.
std::string OpenNiRegistryFile();

// The line to tell the user when the configuration file `configFile` asks for the scene sensor
// (vendor "Saltiro", name "SceneSensor") and the registry file `registryFile` lists no module
// library named libSaltiroScene.so (or cannot be read); empty otherwise. OpenNI itself then
// only reports that no device provides the nodes. The line says to run `registerCommand`, or,
// for a camera owner, to choose the camera.
SetupCause UnregisteredSceneSensorCause(
    const std::string& configFile, const std::string& registryFile,
    const std::string& registerCommand = "niReg -r PATH/libSaltiroScene.so");
std::string UnregisteredSceneSensorMessage(
    const std::string& configFile, const std::string& registryFile,
    const std::string& registerCommand = "niReg -r PATH/libSaltiroScene.so");
