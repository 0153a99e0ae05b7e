#pragma once
// Finding the sensor framework's module registry of a build tree.

#include <string>

// OpenNI reads its module registry from $OPEN_NI_INSTALL_PATH/var/lib/ni/modules.xml (the
// system's /var/lib/ni/modules.xml when the variable is unset). When the variable is unset and
// `executableFolder`/../openni holds such a registry (the build tree's private one), the
// variable is set to that folder. Returns the folder now in use, empty when it is the system's.
// Call before any other OpenNI call and before threads start.
std::string UsePrivateOpenNiRegistry(const std::string& executableFolder);
