#include "sensor/sensor_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/printable_text.h"
#include "platform/framework.h"
#include "sensor/config_file_check.h"
#include "sensor/openni.h"
#include "sensor/openni_registry.h"
#include "sensor/sensor_config_folder.h"
#include "sensor/sensor_globals.h"
#include "sensor/setup_failure_log.h"
#include "sensor/user_callbacks.h"

// The calls below are the framework's older names, which it keeps and marks deprecated.
#pragma GCC diagnostic ignored "-Wattribute-warning"

namespace {

constexpr int kPathBufferSize = 260;
constexpr int kErrorTextSize = 1024;

SensorSetupOutcome g_lastOutcome = SensorSetupOutcome::NotRun;
std::string g_configPath;  // of the set-up running, for its failure line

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

void PrintLine(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The configuration's path: the executable's folder (or the tests' replacement) and
// "/SamplesConfig.xml", in a buffer of kPathBufferSize wide characters.
void BuildConfigPath(WCHAR (&szPath)[kPathBufferSize]) {
    szPath[0] = u'\0';
    if (const CString& folder = SensorConfigFolderForTests(); !folder.empty()) {
        StrCatBuffW(szPath, folder.c_str(), kPathBufferSize);
    } else {
        GetModuleFileNameW(nullptr, szPath, kPathBufferSize);
        PathRemoveFileSpecW(szPath);
    }
    StrCatBuffW(szPath, u"/SamplesConfig.xml", kPathBufferSize);
}

// A set-up that fails after the context opened closes it again, so that the next Start begins
// from nothing and no context or pose buffer is left behind until the program ends.
int FailWithOpenContext(SensorSetupOutcome outcome, XnStatus status = XN_STATUS_OK) {
    ShutdownSensorContext();
    LogSensorSetupFailure(g_configPath, outcome, status);
    g_lastOutcome = outcome;
    return 0;
}

}  // namespace

int SetupSensor(const SensorClient& client) {
    g_pfnResetPlayer = client.pfnResetPlayer;
    EnumerationErrorsGuard errors;

    WCHAR szPath[kPathBufferSize];
    BuildConfigPath(szPath);

    // A path without a multibyte form cannot name the file; it counts as a context that did
    // not open.
    const size_t nBytes = crt::wcstombs(nullptr, szPath, 0);
    if (nBytes == static_cast<size_t>(-1)) {
        LogSensorSetupFailure("SamplesConfig.xml", SensorSetupOutcome::BadConfigPath, XN_STATUS_OK);
        g_lastOutcome = SensorSetupOutcome::BadConfigPath;
        return 0;
    }
    char* pszPath = static_cast<char*>(std::calloc(nBytes + 1, 1));
    if (pszPath == nullptr) {
        g_lastOutcome = SensorSetupOutcome::BadConfigPath;
        return 0;
    }
    crt::wcstombs(pszPath, szPath, nBytes);
    g_configPath = pszPath;

    // Node handles of an earlier context must not survive a lookup that finds nothing.
    g_depthNode = nullptr;
    g_imageNode = nullptr;
    g_userNode = nullptr;

    if (std::string problem; !IsReadableConfigFile(pszPath, problem)) {
        std::free(pszPath);
        LogSensorSetupFailure(g_configPath, SensorSetupOutcome::ContextNotOpened, XN_STATUS_OK,
                              problem);
        g_lastOutcome = SensorSetupOutcome::ContextNotOpened;
        return 0;
    }
    const XnStatus status = xnInitFromXmlFile(pszPath, &g_sensorContext, errors.Get());
    if (status != XN_STATUS_OK) {
        // OpenNI only says that no device provides the nodes: name the cause when it is ours.
        ReportUnregisteredSceneSensor(pszPath);
    }
    std::free(pszPath);
    if (status != XN_STATUS_OK) {
        LogSensorSetupFailure(g_configPath,
                              status == XN_STATUS_NO_NODE_PRESENT
                                  ? SensorSetupOutcome::NoNodePresent
                                  : SensorSetupOutcome::ContextNotOpened,
                              status);
    }
    if (status == XN_STATUS_NO_NODE_PRESENT) {
        char szErrors[kErrorTextSize] = "";
        if (errors.Get() != nullptr) {
            xnEnumerationErrorsToString(errors.Get(), szErrors, sizeof(szErrors));
        }
        PrintLine(base::PrintableLines(szErrors).c_str());
        g_lastOutcome = SensorSetupOutcome::NoNodePresent;
        return 0;
    }
    if (status != XN_STATUS_OK) {
        g_lastOutcome = SensorSetupOutcome::ContextNotOpened;
        return 0;
    }

    // A failed lookup is no error by itself; the maps are checked below.
    xnFindExistingNodeByType(g_sensorContext, XN_NODE_TYPE_DEPTH, &g_depthNode);
    xnFindExistingNodeByType(g_sensorContext, XN_NODE_TYPE_IMAGE, &g_imageNode);
    if (xnFindExistingNodeByType(g_sensorContext, XN_NODE_TYPE_USER, &g_userNode) != XN_STATUS_OK) {
        if (const XnStatus userStatus =
                xnCreateUserGenerator(g_sensorContext, &g_userNode, nullptr, nullptr);
            userStatus != XN_STATUS_OK) {
            return FailWithOpenContext(SensorSetupOutcome::NoUserNode, userStatus);
        }
    }

    // Without both maps there is nothing to compare or to show.
    if (g_depthNode == nullptr || g_imageNode == nullptr) {
        return FailWithOpenContext(SensorSetupOutcome::NoDepthOrImageNode);
    }
    xnGetDepthMetaData(g_depthNode, g_depthMeta.GetUnderlying());
    xnGetImageMetaData(g_imageNode, g_imageMeta.GetUnderlying());
    if (g_imageMeta.FullXRes() != g_depthMeta.FullXRes() ||
        g_imageMeta.FullYRes() != g_depthMeta.FullYRes()) {
        std::printf("The device depth and image resolution must be equal!\n");
        std::fflush(stdout);
        return FailWithOpenContext(SensorSetupOutcome::ResolutionMismatch);
    }
    if (g_imageMeta.PixelFormat() != XN_PIXEL_FORMAT_RGB24) {
        std::printf("The device image format must be RGB24\n");
        std::fflush(stdout);
        return FailWithOpenContext(SensorSetupOutcome::NotRgb24);
    }
    if (!xnIsCapabilitySupported(g_userNode, XN_CAPABILITY_SKELETON)) {
        return FailWithOpenContext(SensorSetupOutcome::NoSkeleton);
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
            return FailWithOpenContext(SensorSetupOutcome::NoPoseDetection);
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

    // Without generation no frame would ever come: that is no success.
    if (const XnStatus startStatus = xnStartGeneratingAll(g_sensorContext);
        startStatus != XN_STATUS_OK) {
        return FailWithOpenContext(SensorSetupOutcome::GenerationNotStarted, startStatus);
    }
    // Without its window the viewer can show nothing.
    if (!client.createOverlayWindow ||
        client.createOverlayWindow(static_cast<int>(g_depthMeta.FullXRes()),
                                   static_cast<int>(g_depthMeta.FullYRes())) != 1) {
        return FailWithOpenContext(SensorSetupOutcome::NoOverlayWindow);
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
