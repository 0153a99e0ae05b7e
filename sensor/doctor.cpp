#include "sensor/doctor.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "base/printable_text.h"
#include "platform/runtime/module.h"
#include "platform/runtime/text.h"
#include "sensor/config_file_check.h"
#include "sensor/config_text.h"
#include "sensor/openni_registry.h"
#include "sensor/setup_diagnosis.h"

namespace {

struct KnownCamera {
    const char* vendor;
    const char* product;
    const char* name;
};
// The depth cameras OpenNI 1.5's sensor modules drive.
constexpr KnownCamera kCameras[] = {
    {"045e", "02ae", "Kinect for Xbox 360 camera"},
    {"045e", "02bf", "Kinect for Windows camera"},
    {"1d27", "0600", "PrimeSense depth camera (Xtion)"},
    {"1d27", "0601", "PrimeSense depth camera (Xtion PRO LIVE)"},
};

std::string ReadTrimmed(const std::string& path) {
    std::ifstream file(path);
    std::string value;
    std::getline(file, value);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.pop_back();
    }
    return value;
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* pDir = opendir(folder.c_str()); pDir != nullptr) {
        while (const dirent* pEntry = readdir(pDir)) {
            const std::string name = pEntry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(pDir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string LinkName(const std::string& link) {
    char szTarget[4096];
    const ssize_t n = readlink(link.c_str(), szTarget, sizeof(szTarget) - 1);
    if (n <= 0) {
        return std::string();
    }
    const std::string target(szTarget, static_cast<size_t>(n));
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// Whether the permission bits give this user reading and writing: the owner's, the group's (the
// user's groups) or everyone's. The bits, not access(), so that root is judged as a user would
// be on the same node, and the report says what the udev rule gives.
bool BitsAllowReadWrite(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    constexpr mode_t kOwner = S_IRUSR | S_IWUSR;
    constexpr mode_t kGroup = S_IRGRP | S_IWGRP;
    constexpr mode_t kOther = S_IROTH | S_IWOTH;
    if ((info.st_mode & kOther) == kOther) {
        return true;
    }
    if (info.st_uid == geteuid() && (info.st_mode & kOwner) == kOwner) {
        return true;
    }
    if ((info.st_mode & kGroup) == kGroup) {
        if (info.st_gid == getegid()) {
            return true;
        }
        gid_t groups[256];
        const int nGroups = getgroups(256, groups);
        for (int i = 0; i < nGroups; ++i) {
            if (groups[i] == info.st_gid) {
                return true;
            }
        }
    }
    return false;
}

std::string Pad3(const std::string& number) {
    std::string padded = number;
    while (padded.size() < 3) {
        padded = "0" + padded;
    }
    return padded;
}

class Report {
public:
    explicit Report(std::ostream& out) : m_out(out) {}
    // Paths, module names and OpenNI's texts come from outside: each line stays one line.
    void Line(const std::string& text) { m_out << base::PrintableText(text) << "\n"; }
    void Fault(const std::string& what, const std::string& fix) {
        m_out << "  FAULT: " << base::PrintableText(what)
              << "\n    fix: " << base::PrintableText(fix) << "\n";
        m_faults.push_back(what);
    }
    int Finish() {
        m_out << "\n";
        if (m_faults.empty()) {
            m_out << "All is well.\n";
            return 0;
        }
        m_out << m_faults.size() << (m_faults.size() == 1 ? " fault" : " faults")
              << " found (each with its fix above).\n";
        return 1;
    }

private:
    std::ostream& m_out;
    std::vector<std::string> m_faults;
};

bool CheckConfiguration(const ConfigChoice& choice, Report& report, std::string& text,
                        std::string& recording) {
    if (choice.source == ConfigSource::Recording) {
        report.Line("Configuration: made for the recording " + choice.recordingFile +
                    " (--recording), with the user tracker");
        text = RecordingConfig(choice.recordingFile);
        recording = choice.recordingFile;
    } else {
        report.Line("Configuration: " + choice.path + " (" + DescribeConfigSource(choice.source) +
                    ")");
        if (std::string problem; !IsReadableConfigFile(choice.path.c_str(), problem)) {
            report.Fault("the configuration cannot be read (" + problem + ")",
                         "put one there, or choose one with --config FILE or --sensor "
                         "scene|camera|tracker-on-scene");
            return false;
        }
        text = ReadAll(choice.path);
        if (const XmlProblem problem = FindXmlProblem(text); problem.nLine != 0) {
            report.Fault("the configuration is broken at line " + std::to_string(problem.nLine) +
                             " (" + problem.what + ")",
                         "correct it, or choose another with --config FILE or --sensor");
            return false;
        }
        if (const std::optional<std::string> named = RecordingFile(text)) {
            recording = !named->empty() && (*named)[0] == '/'
                            ? *named
                            : choice.path.substr(0, choice.path.rfind('/') + 1) + *named;
        }
    }
    if (!recording.empty()) {
        if (Exists(recording)) {
            report.Line("  plays the recording " + recording);
        } else {
            report.Fault("the recording " + recording + " is not there",
                         "record one (NiViewer, Sample-NiBackRecorder) or correct the path");
            return false;
        }
    }
    return true;
}

void CheckRegistry(Report& report) {
    const std::string registry = OpenNiRegistryFile();
    bool bReadable = false;
    const std::vector<RegisteredModule> modules = RegisteredModules(registry, bReadable);
    report.Line("OpenNI module registry: " + registry);
    if (!bReadable) {
        report.Fault("the registry cannot be read",
                     "install OpenNI (sudo apt-get install libopenni0), or set "
                     "OPEN_NI_INSTALL_PATH to the folder that holds var/lib/ni/modules.xml");
        return;
    }
    if (modules.empty()) {
        report.Line("  no modules registered");
    }
    for (const RegisteredModule& module : modules) {
        if (module.bExists) {
            report.Line("  module " + module.path);
        } else {
            report.Fault("the registry lists " + module.path + ", which is not there",
                         NiRegCommand() + " -u " + module.path +
                             " (or reinstall the package that brought it)");
        }
    }
}

// True when the configuration wants a real camera: a depth node that is not the scene's and
// no recording.
bool CheckNodes(const std::string& configPath, const std::string& text, bool bRecording,
                const std::string& programFolder, Report& report) {
    bool bWantsCamera = false;
    XnContext* pContext = nullptr;
    if (xnInit(&pContext) != XN_STATUS_OK) {
        report.Fault("OpenNI does not start with this registry",
                     "check the registry's modules above");
        return false;
    }
    for (const ConfigNode& node : ConfigNodes(text)) {
        const std::string query =
            node.queryVendor.empty() && node.queryName.empty()
                ? std::string("any")
                : (node.queryVendor.empty() ? "any vendor" : node.queryVendor) + "/" +
                      (node.queryName.empty() ? "any name" : node.queryName);
        const NodeQueryResult result = QueryNode(pContext, node);
        if (!result.bKnownType) {
            report.Line("Node " + node.name + ": type '" + node.type + "' is not OpenNI's");
            continue;
        }
        if (!bRecording && !AsksForSceneSensor(node) &&
            (node.type == "Depth" || node.type == "Image")) {
            bWantsCamera = true;
        }
        std::string found;
        for (const std::string& candidate : result.found) {
            found += (found.empty() ? "" : ", ") + candidate;
        }
        report.Line("Node " + node.type + " " + node.name + " (query " + query +
                    "): " + (found.empty() ? std::string("finds nothing") : "finds " + found));
        for (const std::string& error : result.errors) {
            report.Line("  enumeration error: " + error);
        }
        if (!found.empty() || (bRecording && node.type != "User")) {
            continue;
        }
        if (AsksForSceneSensor(node)) {
            const std::string line = UnregisteredSceneSensorMessage(
                configPath, OpenNiRegistryFile(),
                NiRegCommand() + " -r " + SceneLibraryPath(programFolder));
            report.Fault("no scene sensor for this node",
                         line.empty() ? "reinstall the program's scene sensor" : line);
        } else if (node.type == "User") {
            report.Fault("no module offers users and skeletons",
                         "register the tracker with " + TrackerRegisterCommand(programFolder));
        } else {
            report.Fault("nothing offers this node",
                         EnglishCauseLine(ClassifyCameraErrors(result)));
        }
    }
    xnContextRelease(pContext);
    return bWantsCamera;
}

bool HasUdevRule(const std::string& root, const std::string& vendor) {
    for (const char* folder : {"/etc/udev/rules.d", "/lib/udev/rules.d", "/usr/lib/udev/rules.d"}) {
        for (const std::string& name : Entries(root + folder)) {
            if (ReadAll(root + folder + "/" + name).find(vendor) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

void CheckUsb(const std::string& root, bool bWantsCamera, Report& report) {
    const std::string devices = root + "/sys/bus/usb/devices";
    int nCameras = 0;
    report.Line("USB depth cameras (" + devices + "):");
    const std::vector<std::string> entries = Entries(devices);
    for (const std::string& device : entries) {
        const std::string folder = devices + "/" + device;
        const std::string vendor = ReadTrimmed(folder + "/idVendor");
        const std::string product = ReadTrimmed(folder + "/idProduct");
        const auto known = std::find_if(
            std::begin(kCameras), std::end(kCameras),
            [&](const KnownCamera& c) { return vendor == c.vendor && product == c.product; });
        if (known == std::end(kCameras)) {
            continue;
        }
        ++nCameras;
        const std::string speed = ReadTrimmed(folder + "/speed");
        const std::string node = root + "/dev/bus/usb/" + Pad3(ReadTrimmed(folder + "/busnum")) +
                                 "/" + Pad3(ReadTrimmed(folder + "/devnum"));
        report.Line("  " + device + ": " + vendor + ":" + product + " " + known->name + ", " +
                    (speed.empty() ? "unknown speed" : speed + " Mbit/s") + ", device " + node);
        if (!speed.empty() && std::atof(speed.c_str()) < 480.0) {
            report.Fault("the camera runs at " + speed + " Mbit/s; it needs USB 2.0 (480 Mbit/s)",
                         "plug it into a USB 2.0 or faster port, without a USB 1.1 hub between");
        }
        if (!Exists(node)) {
            report.Fault("its device node " + node + " is not there", "replug the camera");
        } else if (!BitsAllowReadWrite(node)) {
            report.Fault(
                std::string("its device node ") + node +
                    " cannot be opened for reading and writing" +
                    (HasUdevRule(root, vendor)
                         ? " (a udev rule names the vendor, but does not give this user access)"
                         : " (no udev rule gives access)"),
                "echo 'SUBSYSTEM==\"usb\", ATTR{idVendor}==\"" + vendor +
                    "\", ATTR{idProduct}==\"" + product +
                    "\", MODE=\"0660\", TAG+=\"uaccess\"' | sudo tee "
                    "/etc/udev/rules.d/60-saltiro-depth-camera.rules; sudo udevadm control "
                    "--reload; then replug the camera");
        } else {
            report.Line("    device node accessible");
        }
        // The kernel's video driver claims the camera's interface and keeps OpenNI out.
        for (const std::string& entry : entries) {
            if (entry.rfind(device + ":", 0) != 0) {
                continue;
            }
            if (const std::string driver = LinkName(devices + "/" + entry + "/driver");
                !driver.empty()) {
                if (driver == "gspca_kinect") {
                    report.Fault(
                        "the kernel driver gspca_kinect holds the camera (interface " + entry + ")",
                        "sudo modprobe -r gspca_kinect; to keep it away: echo "
                        "'blacklist gspca_kinect' | sudo tee "
                        "/etc/modprobe.d/saltiro-no-gspca-kinect.conf");
                } else {
                    report.Line("    interface " + entry + " held by the kernel driver " + driver);
                }
            }
        }
    }
    if (nCameras == 0) {
        report.Line("  none");
        if (bWantsCamera) {
            report.Fault("the configuration asks for a camera and none is on the USB bus",
                         "plug the depth camera in (USB and its power supply), or choose the "
                         "scene sensor (saltiro --sensor scene)");
        }
    }
    report.Line(std::string("Kernel driver gspca_kinect: ") +
                (Exists(root + "/sys/module/gspca_kinect") ? "loaded" : "not loaded"));
}

void CheckSensorServer(const std::string& root, Report& report) {
    std::vector<std::string> servers;
    for (const std::string& entry : Entries(root + "/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (ReadTrimmed(root + "/proc/" + entry + "/comm") == "XnSensorServer") {
            servers.push_back(entry);
        }
    }
    if (servers.empty()) {
        report.Line("Sensor server (XnSensorServer): none running");
        return;
    }
    for (const std::string& pid : servers) {
        report.Fault("a sensor server XnSensorServer (process " + pid +
                         ") runs, and may hold the camera from an earlier program",
                     "kill " + pid + " when no program uses the camera");
    }
}

}  // namespace

std::string DoctorRootFromEnvironment() {
    const char* root = std::getenv("SALTIRO_SYSTEM_ROOT");
    return root != nullptr ? root : "";
}

int WriteDoctorReport(const ConfigChoice& choice, const std::string& systemRoot,
                      const std::string& programFolder, std::ostream& out) {
    Report report(out);
    std::string text;
    std::string recording;
    const bool bConfigUsable = CheckConfiguration(choice, report, text, recording);
    CheckRegistry(report);
    const bool bWantsCamera =
        bConfigUsable && CheckNodes(choice.path, text, !recording.empty(), programFolder, report);
    CheckUsb(systemRoot, bWantsCamera, report);
    CheckSensorServer(systemRoot, report);
    return report.Finish();
}

int RunDoctor(const ConfigChoice& choice, const std::string& systemRoot) {
    const int nExit = WriteDoctorReport(
        choice, systemRoot, platform::Utf8FromWide(platform::ExecutableFolder()), std::cout);
    std::cout.flush();
    return nExit;
}
