#pragma once
// Why a set-up failed, in one plain line with the fix, and what OpenNI can find for each node
// a configuration asks for.

#include <string>
#include <vector>

#include "sensor/config_text.h"
#include "sensor/openni.h"
#include "sensor/setup_cause.h"

// Every entry of an enumeration-error list, one line each ("Device: PrimeSense/SensorV2/5.1.6.6:
// The device is not connected!"); empty for an empty list.
std::vector<std::string> EnumerationErrorLines(const XnEnumerationErrors* pErrors);

// What OpenNI's modules offer for one node of a configuration.
struct NodeQueryResult {
    bool bKnownType = false;
    std::vector<std::string> found;   // "Vendor/Name/version" of each candidate
    std::vector<std::string> errors;  // EnumerationErrorLines of the enumeration
    std::vector<XnStatus> statuses;   // the errors' statuses, in the same order
};
NodeQueryResult QueryNode(XnContext* pContext, const ConfigNode& node);

// The module registry and its modules as the registry file lists them.
struct RegisteredModule {
    std::string path;
    bool bExists = false;
};
std::vector<RegisteredModule> RegisteredModules(const std::string& registryFile, bool& bReadable);

// The tracker's library for the program in `programFolder`: beside it (installed) or in the
// build tree's lib/; the first of them when neither exists.
std::string TrackerLibraryPath(const std::string& programFolder);
std::string SceneLibraryPath(const std::string& programFolder);

// How to run niReg for the registry OpenNI reads now: "sudo niReg" for the system's.
std::string NiRegCommand();
// The command that registers the tracker of the program in `programFolder`.
std::string TrackerRegisterCommand(const std::string& programFolder);

// The cause for a configuration that OpenNI could not build (XN_STATUS_NO_NODE_PRESENT), from
// the nodes it asks for, each enumerated again: the first that finds nothing. `configFile`
// names the configuration in the line (and is read for the scene sensor's query).
SetupCause DiagnoseMissingNodes(const std::string& configFile, const std::string& configText,
                                const std::string& programFolder);

// The cause for a configuration none of whose modules offer users and skeletons.
SetupCause NoUserModuleCause(const std::string& programFolder);
// The cause for a camera node that finds nothing: the camera absent, unopenable, or no module.
SetupCause ClassifyCameraErrors(const NodeQueryResult& result);
