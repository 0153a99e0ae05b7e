#include "sensor/sensor_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/printable_text.h"
#include "platform/framework.h"
#include "platform/runtime/module.h"
#include "platform/runtime/text.h"
#include "sensor/config_choice.h"
#include "sensor/config_file_check.h"
#include "sensor/config_text.h"
#include "sensor/openni.h"
#include "sensor/openni_registry.h"
#include "sensor/sensor_config_folder.h"
#include "sensor/sensor_globals.h"
#include "sensor/setup_diagnosis.h"
#include "sensor/user_callbacks.h"

// The calls below are the framework's older names, which it keeps and marks deprecated.
#pragma GCC diagnostic ignored "-Wattribute-warning"

namespace {

constexpr int kPathBufferSize = 260;

SensorSetupOutcome g_lastOutcome = SensorSetupOutcome::NotRun;
std::string g_configPath;        // of the set-up running, for its failure line
std::string g_causeLine;         // g_cause in English
SetupCause g_cause;              // of the last failed set-up
CString g_configFolderForTests;  // SetSensorConfigFolderForTests

// Frees the enumeration-error list on every way out of the set-up.
class EnumerationErrorsGuard {
public:
    EnumerationErrorsGuard() { xnEnumerationErrorsAllocate(&m_pErrors); }
    ~EnumerationErrorsGuard() { xnEnumerationErrorsFree(m_pErrors); }
    EnumerationErrorsGuard(const EnumerationErrorsGuard&) = delete;
    EnumerationErrorsGuard& operator=(const EnumerationErrorsGuard&) = delete;
    XnEnumerationErrors* Get() const { return m_pErrors; }

private:
    XnEnumerationErrors* m_pErrors = nullptr;
};

// A configuration rewritten for OpenNI, in a private temporary file removed with the object.
class TemporaryConfig {
public:
    TemporaryConfig() = default;
    ~TemporaryConfig() {
        if (!m_path.empty()) {
            unlink(m_path.c_str());
        }
    }
    TemporaryConfig(const TemporaryConfig&) = delete;
    TemporaryConfig& operator=(const TemporaryConfig&) = delete;

    bool Write(const std::string& text) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/saltiro-config-XXXXXX";
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        m_path = pattern;
        size_t nDone = 0;
        while (nDone < text.size()) {
            const ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
            if (n <= 0) {
                close(fd);
                return false;
            }
            nDone += static_cast<size_t>(n);
        }
        return close(fd) == 0;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string ProgramFolder() {
    return platform::Utf8FromWide(platform::ExecutableFolder());
}

// The configuration's path: the tests' folder, else the configuration chosen at start-up, else
// SamplesConfig.xml in the executable's folder; in a buffer of kPathBufferSize wide characters.
// For a recording given alone there is no file: the path stays empty.
void BuildConfigPath(WCHAR (&szPath)[kPathBufferSize]) {
    szPath[0] = u'\0';
    if (const CString& folder = g_configFolderForTests; !folder.empty()) {
        StrCatBuffW(szPath, folder.c_str(), kPathBufferSize);
    } else if (HasConfigurationChoice()) {
        StrCatBuffW(szPath, platform::WideFromUtf8(ConfigurationChoice().path).c_str(),
                    kPathBufferSize);
        return;
    } else {
        GetModuleFileNameW(nullptr, szPath, kPathBufferSize);
        PathRemoveFileSpecW(szPath);
    }
    StrCatBuffW(szPath, u"/SamplesConfig.xml", kPathBufferSize);
}

bool PlaysRecordingAlone() {
    return g_configFolderForTests.empty() && HasConfigurationChoice() &&
           ConfigurationChoice().source == ConfigSource::Recording;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Absolute(const std::string& path, const std::string& folder) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    std::string base = folder;
    if (base.empty() || base[0] != '/') {
        char szCwd[4096];
        if (getcwd(szCwd, sizeof(szCwd)) != nullptr) {
            base = std::string(szCwd) + (base.empty() || base == "." ? "" : "/" + base);
        }
    }
    return base + "/" + path;
}

bool IsReadableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

int Fail(SensorSetupOutcome outcome, const SetupCause& cause) {
    g_cause = cause;
    g_causeLine = EnglishCauseLine(cause);
    std::fprintf(stderr, "Saltiro: %s\n", base::PrintableText(g_causeLine).c_str());
    std::fflush(stderr);
    g_lastOutcome = outcome;
    return 0;
}

std::string StatusText(XnStatus status) {
    return xnGetStatusString(status);
}

// A set-up that fails after the context opened closes it again, so that the next Start begins
// from nothing and no context or pose buffer is left behind until the program ends.
int FailWithOpenContext(SensorSetupOutcome outcome, const SetupCause& cause) {
    ShutdownSensorContext();
    return Fail(outcome, cause);
}

// What OpenNI is handed: the file itself, or a rewritten copy where it plays a recording (the
// recording's path made absolute from the configuration's folder, the mirror taken out).
struct PreparedConfig {
    std::string openPath;
    std::string text;
    std::optional<bool> mirrorWish;
    bool bPlays = false;
};

// Returns no cause (kind None) when the configuration can go to OpenNI; otherwise the cause.
SetupCause PrepareConfig(const std::string& configPath, TemporaryConfig& temporary,
                         PreparedConfig& prepared) {
    std::string recording;
    if (PlaysRecordingAlone()) {
        recording = Absolute(ConfigurationChoice().recordingFile, ".");
        if (!IsReadableFile(recording)) {
            return {SetupCauseKind::RecordingMissing, {recording}};
        }
        prepared.text = RecordingConfig(recording);
    } else {
        if (std::string problem; !IsReadableConfigFile(configPath.c_str(), problem)) {
            return {SetupCauseKind::ConfigMissing, {configPath, problem}};
        }
        std::ifstream file(configPath, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        prepared.text = text.str();
        if (const XmlProblem problem = FindXmlProblem(prepared.text); problem.nLine != 0) {
            return {SetupCauseKind::ConfigBroken,
                    {configPath, std::to_string(problem.nLine), problem.what}};
        }
        const std::optional<std::string> named = RecordingFile(prepared.text);
        if (!named) {
            prepared.openPath = configPath;
            return {};
        }
        recording = Absolute(*named, FolderOf(configPath));
        if (named->empty() || !IsReadableFile(recording)) {
            return {SetupCauseKind::RecordingOfConfigMissing, {recording, configPath}};
        }
    }
    prepared.bPlays = true;
    prepared.mirrorWish = MirrorWish(prepared.text);
    if (!temporary.Write(ForPlayback(prepared.text, recording))) {
        return {SetupCauseKind::NoTemporaryFile, {std::strerror(errno)}};
    }
    prepared.openPath = temporary.Path();
    return {};
}

// Gives the maps the mirror the configuration asked for: the node's own where it has one that
// can be set, else the program turns the maps itself.
void ApplyMirrorWish(const PreparedConfig& prepared) {
    g_bMirrorMaps = false;
    if (!prepared.bPlays || !prepared.mirrorWish || g_depthNode == nullptr) {
        return;
    }
    const bool bWish = *prepared.mirrorWish;
    const bool bHasMirror = xnIsCapabilitySupported(g_depthNode, XN_CAPABILITY_MIRROR);
    const bool bRecorded = bHasMirror && xnIsMirrored(g_depthNode);
    if (bRecorded == bWish) {
        return;
    }
    if (bHasMirror && xnSetMirror(g_depthNode, bWish) == XN_STATUS_OK &&
        xnIsMirrored(g_depthNode) == bWish) {
        if (g_imageNode != nullptr && xnIsCapabilitySupported(g_imageNode, XN_CAPABILITY_MIRROR)) {
            xnSetMirror(g_imageNode, bWish);
        }
        return;
    }
    g_bMirrorMaps = true;
}

}  // namespace

void SetSensorConfigFolderForTests(const CString& folder) {
    g_configFolderForTests = folder;
}

int SetupSensor(const SensorClient& client) {
    g_pfnResetPlayer = client.pfnResetPlayer;
    g_cause = {};
    g_causeLine.clear();
    g_bMirrorMaps = false;
    EnumerationErrorsGuard errors;

    WCHAR szPath[kPathBufferSize];
    BuildConfigPath(szPath);

    // A path without a multibyte form cannot name the file; it counts as a context that did
    // not open.
    const size_t nBytes = crt::wcstombs(nullptr, szPath, 0);
    if (nBytes == static_cast<size_t>(-1)) {
        return Fail(SensorSetupOutcome::BadConfigPath, {SetupCauseKind::ConfigPathUnusable, {}});
    }
    char* pszPath = static_cast<char*>(std::calloc(nBytes + 1, 1));
    if (pszPath == nullptr) {
        g_lastOutcome = SensorSetupOutcome::BadConfigPath;
        return 0;
    }
    crt::wcstombs(pszPath, szPath, nBytes);
    g_configPath = pszPath;
    std::free(pszPath);

    // Node handles of an earlier context must not survive a lookup that finds nothing.
    g_depthNode = nullptr;
    g_imageNode = nullptr;
    g_userNode = nullptr;

    TemporaryConfig temporary;
    PreparedConfig prepared;
    if (const SetupCause cause = PrepareConfig(g_configPath, temporary, prepared);
        cause.kind != SetupCauseKind::None) {
        return Fail(SensorSetupOutcome::ContextNotOpened, cause);
    }
    const std::string named =
        PlaysRecordingAlone() ? "the recording's configuration" : g_configPath;
    const XnStatus status =
        xnInitFromXmlFile(prepared.openPath.c_str(), &g_sensorContext, errors.Get());
    if (status == XN_STATUS_NO_NODE_PRESENT) {
        // Every entry, however long the list; the heading alone would say nothing.
        if (const std::vector<std::string> lines = EnumerationErrorLines(errors.Get());
            !lines.empty()) {
            std::printf("One or more of the following nodes could not be enumerated:\n\n");
            for (const std::string& line : lines) {
                std::printf("%s\n", line.c_str());
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        return FailWithOpenContext(SensorSetupOutcome::NoNodePresent,
                                   DiagnoseMissingNodes(named, prepared.text, ProgramFolder()));
    }
    if (status != XN_STATUS_OK) {
        return FailWithOpenContext(SensorSetupOutcome::ContextNotOpened,
                                   {SetupCauseKind::ConfigRefused, {named, StatusText(status)}});
    }

    // A failed lookup is no error by itself; the maps are checked below.
    xnFindExistingNodeByType(g_sensorContext, XN_NODE_TYPE_DEPTH, &g_depthNode);
    xnFindExistingNodeByType(g_sensorContext, XN_NODE_TYPE_IMAGE, &g_imageNode);
    if (xnFindExistingNodeByType(g_sensorContext, XN_NODE_TYPE_USER, &g_userNode) != XN_STATUS_OK) {
        if (const XnStatus userStatus =
                xnCreateUserGenerator(g_sensorContext, &g_userNode, nullptr, nullptr);
            userStatus != XN_STATUS_OK) {
            return FailWithOpenContext(SensorSetupOutcome::NoUserNode,
                                       NoUserModuleCause(ProgramFolder()));
        }
    }

    // Without a depth map there is nothing to show. Without an image the camera's pixels are
    // black (the sensor source supplies them), and the depth modes and the games work.
    if (g_depthNode == nullptr) {
        return FailWithOpenContext(SensorSetupOutcome::NoDepthOrImageNode,
                                   {SetupCauseKind::NoDepthMap, {named}});
    }
    xnGetDepthMetaData(g_depthNode, g_depthMeta.GetUnderlying());
    if (g_imageNode != nullptr) {
        xnGetImageMetaData(g_imageNode, g_imageMeta.GetUnderlying());
        if (g_imageMeta.FullXRes() != g_depthMeta.FullXRes() ||
            g_imageMeta.FullYRes() != g_depthMeta.FullYRes()) {
            std::printf("The device depth and image resolution must be equal!\n");
            std::fflush(stdout);
            return FailWithOpenContext(SensorSetupOutcome::ResolutionMismatch,
                                       {SetupCauseKind::ResolutionsDiffer, {named}});
        }
        if (g_imageMeta.PixelFormat() != XN_PIXEL_FORMAT_RGB24) {
            std::printf("The device image format must be RGB24\n");
            std::fflush(stdout);
            return FailWithOpenContext(SensorSetupOutcome::NotRgb24,
                                       {SetupCauseKind::NotRgb24, {named}});
        }
    }
    if (!xnIsCapabilitySupported(g_userNode, XN_CAPABILITY_SKELETON)) {
        return FailWithOpenContext(
            SensorSetupOutcome::NoSkeleton,
            {SetupCauseKind::NoSkeletons, {named, TrackerRegisterCommand(ProgramFolder())}});
    }

    // Without the callbacks users are never calibrated, but the picture still runs; their
    // results are not tested.
    xnRegisterUserCallbacks(g_userNode, OnNewUser, OnLostUser, nullptr, &g_hUserCallbacks);
    xnRegisterCalibrationCallbacks(g_userNode, OnCalibrationStart, OnCalibrationEnd, nullptr,
                                   &g_hCalibrationCallbacks);

    if (xnNeedPoseForSkeletonCalibration(g_userNode)) {
        g_bPoseRequired = TRUE;
        if (g_szCalibrationPose == nullptr) {
            g_szCalibrationPose = static_cast<char*>(std::calloc(CALIBRATION_POSE_BUFFER_SIZE, 1));
        }
        if (!xnIsCapabilitySupported(g_userNode, XN_CAPABILITY_POSE_DETECTION)) {
            std::printf("Pose required, but not supported\n");
            std::fflush(stdout);
            return FailWithOpenContext(SensorSetupOutcome::NoPoseDetection,
                                       {SetupCauseKind::NoPoseDetection,
                                        {named, TrackerRegisterCommand(ProgramFolder())}});
        }
        xnRegisterToPoseCallbacks(g_userNode, OnPoseDetected, OnPoseEnd, nullptr,
                                  &g_hPoseCallbacks);
        // The framework writes the name without a length; a module may give up to a full
        // node name, so it lands in a buffer of that size and is cut to fit the pose buffer.
        char szPose[XN_MAX_NAME_LENGTH + 1] = {};
        xnGetSkeletonCalibrationPose(g_userNode, szPose);
        if (g_szCalibrationPose != nullptr) {
            const size_t nLength = strnlen(szPose, CALIBRATION_POSE_BUFFER_SIZE - 1);
            std::memcpy(g_szCalibrationPose, szPose, nLength);
            g_szCalibrationPose[nLength] = '\0';
        }
    }
    xnSetSkeletonProfile(g_userNode, XN_SKEL_PROFILE_ALL);
    ApplyMirrorWish(prepared);

    // Without generation no frame would ever come: that is no success.
    if (const XnStatus startStatus = xnStartGeneratingAll(g_sensorContext);
        startStatus != XN_STATUS_OK) {
        return FailWithOpenContext(
            SensorSetupOutcome::GenerationNotStarted,
            {SetupCauseKind::NotGenerating, {named, StatusText(startStatus)}});
    }
    // Without its window the viewer can show nothing.
    if (!client.createOverlayWindow ||
        client.createOverlayWindow(static_cast<int>(g_depthMeta.FullXRes()),
                                   static_cast<int>(g_depthMeta.FullYRes())) != 1) {
        return FailWithOpenContext(SensorSetupOutcome::NoOverlayWindow,
                                   {SetupCauseKind::NoOverlayWindow, {}});
    }
    g_lastOutcome = SensorSetupOutcome::Succeeded;
    return 1;
}

void ShutdownSensorContext() {
    if (g_szCalibrationPose != nullptr) {
        std::free(g_szCalibrationPose);
        g_szCalibrationPose = nullptr;
    }
    if (g_sensorContext != nullptr) {
        // The shutdown drops the registered callbacks but keeps what the framework allocated
        // for each registration: they are given back first.
        if (g_userNode != nullptr) {
            if (g_hUserCallbacks != nullptr) {
                xnUnregisterUserCallbacks(g_userNode, g_hUserCallbacks);
            }
            if (g_hCalibrationCallbacks != nullptr) {
                xnUnregisterCalibrationCallbacks(g_userNode, g_hCalibrationCallbacks);
            }
            if (g_hPoseCallbacks != nullptr) {
                xnUnregisterFromPoseCallbacks(g_userNode, g_hPoseCallbacks);
            }
        }
        xnShutdown(g_sensorContext);
        g_sensorContext = nullptr;
    }
    g_hUserCallbacks = nullptr;
    g_hCalibrationCallbacks = nullptr;
    g_hPoseCallbacks = nullptr;
}

SensorSetupOutcome LastSensorSetupOutcome() {
    return g_lastOutcome;
}

const std::string& LastSensorSetupCause() {
    return g_causeLine;
}

const SetupCause& LastSensorSetupCauseFields() {
    return g_cause;
}
