#include "sensor/setup_diagnosis.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/printable_text.h"
#include "sensor/openni_registry.h"

namespace {

std::string Describe(const XnProductionNodeDescription& description) {
    const XnVersion& v = description.Version;
    return std::string(description.strVendor) + "/" + description.strName + "/" +
           std::to_string(v.nMajor) + "." + std::to_string(v.nMinor) + "." +
           std::to_string(v.nMaintenance) + "." + std::to_string(v.nBuild);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool IsCameraNotFound(XnStatus status) {
    return status == XN_STATUS_DEVICE_NOT_CONNECTED || status == XN_STATUS_USB_DEVICE_NOT_FOUND;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += (out.empty() ? "" : "; ") + line;
    }
    return out;
}

}  // namespace

std::vector<std::string> EnumerationErrorLines(const XnEnumerationErrors* pErrors) {
    std::vector<std::string> lines;
    if (pErrors == nullptr) {
        return lines;
    }
    for (XnEnumerationErrorsIterator it = xnEnumerationErrorsGetFirst(pErrors);
         xnEnumerationErrorsIteratorIsValid(it); it = xnEnumerationErrorsGetNext(it)) {
        const XnProductionNodeDescription* pDescription =
            xnEnumerationErrorsGetCurrentDescription(it);
        const XnStatus status = xnEnumerationErrorsGetCurrentError(it);
        std::string line = pDescription != nullptr
                               ? std::string(xnProductionNodeTypeToString(pDescription->Type)) +
                                     ": " + Describe(*pDescription)
                               : std::string("(a node)");
        // Module names and OpenNI's texts come from outside: each stays one printable line.
        lines.push_back(base::PrintableText(line + ": " + xnGetStatusString(status)));
    }
    return lines;
}

NodeQueryResult QueryNode(XnContext* pContext, const ConfigNode& node) {
    NodeQueryResult result;
    XnProductionNodeType type{};
    if (pContext == nullptr ||
        xnProductionNodeTypeFromString(node.type.c_str(), &type) != XN_STATUS_OK) {
        return result;
    }
    result.bKnownType = true;
    XnNodeQuery* pQuery = nullptr;
    xnNodeQueryAllocate(&pQuery);
    if (pQuery != nullptr && !node.queryVendor.empty()) {
        xnNodeQuerySetVendor(pQuery, node.queryVendor.c_str());
    }
    if (pQuery != nullptr && !node.queryName.empty()) {
        xnNodeQuerySetName(pQuery, node.queryName.c_str());
    }
    XnEnumerationErrors* pErrors = nullptr;
    xnEnumerationErrorsAllocate(&pErrors);
    XnNodeInfoList* pList = nullptr;
    if (xnEnumerateProductionTrees(pContext, type, pQuery, &pList, pErrors) == XN_STATUS_OK &&
        pList != nullptr) {
        for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(pList);
             xnNodeInfoListIteratorIsValid(it); it = xnNodeInfoListGetNext(it)) {
            if (const XnProductionNodeDescription* pDescription =
                    xnNodeInfoGetDescription(xnNodeInfoListGetCurrent(it))) {
                result.found.push_back(Describe(*pDescription));
            }
        }
    }
    if (pList != nullptr) {
        xnNodeInfoListFree(pList);
    }
    result.errors = EnumerationErrorLines(pErrors);
    if (pErrors != nullptr) {
        for (XnEnumerationErrorsIterator it = xnEnumerationErrorsGetFirst(pErrors);
             xnEnumerationErrorsIteratorIsValid(it); it = xnEnumerationErrorsGetNext(it)) {
            result.statuses.push_back(xnEnumerationErrorsGetCurrentError(it));
        }
    }
    xnEnumerationErrorsFree(pErrors);
    if (pQuery != nullptr) {
        xnNodeQueryFree(pQuery);
    }
    return result;
}

std::vector<RegisteredModule> RegisteredModules(const std::string& registryFile, bool& bReadable) {
    std::ifstream file(registryFile, std::ios::binary);
    bReadable = static_cast<bool>(file);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string registry = text.str();
    std::vector<RegisteredModule> modules;
    static const std::regex module(R"re(<Module\s[^>]*path\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(registry.begin(), registry.end(), module);
         it != std::sregex_iterator(); ++it) {
        RegisteredModule entry;
        entry.path = (*it)[1].str();
        entry.bExists = Exists(entry.path);
        modules.push_back(entry);
    }
    return modules;
}

namespace {

std::string ModuleLibraryPath(const std::string& programFolder, const char* file) {
    const std::string beside = programFolder + "/" + file;
    const std::string buildTree = programFolder + "/../lib/" + file;
    if (Exists(beside) || !Exists(buildTree)) {
        return beside;
    }
    // The build tree's lib/ beside bin/, without the "..".
    const size_t slash = programFolder.rfind('/');
    return (slash == std::string::npos ? std::string(".") : programFolder.substr(0, slash)) +
           "/lib/" + file;
}

}  // namespace

std::string TrackerLibraryPath(const std::string& programFolder) {
    return ModuleLibraryPath(programFolder, "libSaltiroTracker.so");
}

std::string SceneLibraryPath(const std::string& programFolder) {
    return ModuleLibraryPath(programFolder, "libSaltiroScene.so");
}

std::string NiRegCommand() {
    const char* root = std::getenv("OPEN_NI_INSTALL_PATH");
    const bool bSystem =
        root == nullptr || std::string(root).find_first_not_of('/') == std::string::npos;
    return bSystem ? "sudo niReg" : "OPEN_NI_INSTALL_PATH=" + std::string(root) + " niReg";
}

std::string TrackerRegisterCommand(const std::string& programFolder) {
    return NiRegCommand() + " -r " + TrackerLibraryPath(programFolder);
}

SetupCause NoUserModuleCause(const std::string& programFolder) {
    return {SetupCauseKind::NoUserModule,
            {OpenNiRegistryFile(), TrackerRegisterCommand(programFolder)}};
}

SetupCause ClassifyCameraErrors(const NodeQueryResult& result) {
    bool bNotFound = false;
    bool bOther = false;
    for (XnStatus status : result.statuses) {
        (IsCameraNotFound(status) ? bNotFound : bOther) = true;
    }
    if (bOther) {
        return {SetupCauseKind::CameraNotOpened, {Joined(result.errors)}};
    }
    if (bNotFound) {
        return {SetupCauseKind::NoCamera, {Joined(result.errors)}};
    }
    return {SetupCauseKind::NoCameraModule, {OpenNiRegistryFile()}};
}

SetupCause DiagnoseMissingNodes(const std::string& configFile, const std::string& configText,
                                const std::string& programFolder) {
    XnContext* pContext = nullptr;
    if (xnInit(&pContext) != XN_STATUS_OK) {
        return {SetupCauseKind::OpenNiNotStarting, {OpenNiRegistryFile()}};
    }
    SetupCause cause;
    for (const ConfigNode& node : ConfigNodes(configText)) {
        const NodeQueryResult result = QueryNode(pContext, node);
        if (!result.bKnownType || !result.found.empty()) {
            continue;
        }
        if (AsksForSceneSensor(node)) {
            cause = UnregisteredSceneSensorCause(
                configFile, OpenNiRegistryFile(),
                NiRegCommand() + " -r " + SceneLibraryPath(programFolder));
            if (cause.kind == SetupCauseKind::None) {
                cause = {SetupCauseKind::SceneOffersNoNode, {node.type, Joined(result.errors)}};
            }
        } else if (node.type == "User") {
            cause = NoUserModuleCause(programFolder);
        } else {
            cause = ClassifyCameraErrors(result);
        }
        break;
    }
    xnContextRelease(pContext);
    if (cause.kind == SetupCauseKind::None) {
        cause = {SetupCauseKind::NothingProvides, {configFile}};
    }
    return cause;
}
