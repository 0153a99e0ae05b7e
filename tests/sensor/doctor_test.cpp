// saltiro --doctor on fixture trees: a fake sysfs, /proc and /dev, and registries with and
// without the modules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sensor/doctor.h"
#include "sensor/setup_diagnosis.h"
#include "tests/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const std::string& text,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    fs::permissions(file, perms);
}

// A camera on bus 1 as device 1-2, with its device node.
void PlugCamera(const fs::path& root, const std::string& vendor, const std::string& product,
                const std::string& speed, fs::perms nodePerms) {
    const fs::path device = root / "sys/bus/usb/devices/1-2";
    WriteFile(device / "idVendor", vendor + "\n");
    WriteFile(device / "idProduct", product + "\n");
    WriteFile(device / "speed", speed + "\n");
    WriteFile(device / "busnum", "1\n");
    WriteFile(device / "devnum", "7\n");
    WriteFile(root / "dev/bus/usb/001/007", "", nodePerms);
}

struct Report {
    int nExit;
    std::string text;
};

Report Doctor(const std::string& config, const fs::path& root, const std::string& program) {
    ConfigChoice choice;
    choice.source = ConfigSource::User;
    choice.path = config;
    std::ostringstream out;
    const int nExit = WriteDoctorReport(choice, root.string(), program, out);
    return {nExit, out.str()};
}

bool Has(const Report& report, const std::string& text) {
    return report.text.find(text) != std::string::npos;
}

class DoctorTest : public ::testing::Test {
public:
    void SetUp() override {
        m_sceneConfig = (m_folder.Path() / "scene.xml").string();
        std::ifstream product(SALTIRO_PRODUCT_CONFIG);
        std::stringstream text;
        text << product.rdbuf();
        m_folder.Write("scene.xml", text.str());
        m_folder.Write("camera.xml",
                       "<OpenNI><ProductionNodes>\n"
                       "<Node type=\"Depth\" name=\"Depth1\"><Query><Vendor>PrimeSense</Vendor>"
                       "</Query></Node>\n</ProductionNodes></OpenNI>\n");
        m_cameraConfig = (m_folder.Path() / "camera.xml").string();
        fs::create_directories(m_root / "proc");
        fs::create_directories(m_root / "sys/bus/usb/devices");
    }

    // Public: the table's set-ups arrange the fixture tree.
    saltiro_test::TempFolder m_folder;
    fs::path m_root = m_folder.Path() / "root";
    std::string m_sceneConfig;
    std::string m_cameraConfig;
    saltiro_test::EnvironmentScope m_registry{"OPEN_NI_INSTALL_PATH", SALTIRO_TEST_OPENNI_ROOT};
};

TEST_F(DoctorTest, TheSceneSensorWithItsModulesIsWell) {
    const Report report = Doctor(m_sceneConfig, m_root, "/nowhere");
    EXPECT_EQ(report.nExit, 0) << report.text;
    EXPECT_TRUE(Has(report, "Configuration: " + m_sceneConfig + " (the user's own)"))
        << report.text;
    EXPECT_TRUE(
        Has(report, "OpenNI module registry: " SALTIRO_TEST_OPENNI_ROOT "/var/lib/ni/modules.xml"));
    EXPECT_TRUE(Has(report, "(query Saltiro/SceneSensor): finds Saltiro/SceneSensor/"))
        << report.text;
    EXPECT_TRUE(Has(
        report, "USB depth cameras (" + (m_root / "sys/bus/usb/devices").string() + "):\n  none\n"))
        << report.text;
    EXPECT_TRUE(Has(report, "\nAll is well.\n"));
}

TEST_F(DoctorTest, EachFaultIsReportedWithItsFix) {
    struct Case {
        const char* name;
        std::function<void(DoctorTest&)> arrange;
        bool bCamera;  // the camera configuration, else the scene's
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a broken configuration",
         [](DoctorTest& t) { t.m_folder.Write("scene.xml", "<OpenNI>\n<Node>\n</OpenNI>\n"); },
         false,
         {"FAULT: the configuration is broken at line 3 (</OpenNI> where </Node> (opened at line "
          "2) belongs)"}},
        {"no camera on the bus",
         [](DoctorTest&) {},
         true,
         {"FAULT: the configuration asks for a camera and none is on the USB bus",
          "fix: plug the depth camera in"}},
        {"a camera at full speed",
         [](DoctorTest& t) { PlugCamera(t.m_root, "045e", "02ae", "12", fs::perms::owner_all); },
         true,
         {"1-2: 045e:02ae Kinect for Xbox 360 camera, 12 Mbit/s",
          "FAULT: the camera runs at 12 Mbit/s; it needs USB 2.0 (480 Mbit/s)"}},
        {"a device node without access",
         [](DoctorTest& t) { PlugCamera(t.m_root, "1d27", "0601", "480", fs::perms::none); },
         true,
         {"1-2: 1d27:0601 PrimeSense depth camera (Xtion PRO LIVE), 480 Mbit/s",
          "cannot be opened for reading and writing (no udev rule gives access)",
          "ATTR{idVendor}==\"1d27\", ATTR{idProduct}==\"0601\""}},
        {"the kernel's driver holds the camera",
         [](DoctorTest& t) {
             PlugCamera(t.m_root, "045e", "02ae", "480", fs::perms::owner_all);
             fs::create_directories(t.m_root / "sys/module/gspca_kinect");
             fs::create_directories(t.m_root / "sys/bus/usb/devices/1-2:1.0");
             fs::create_symlink("../../../../bus/usb/drivers/gspca_kinect",
                                t.m_root / "sys/bus/usb/devices/1-2:1.0/driver");
         },
         true,
         {"FAULT: the kernel driver gspca_kinect holds the camera (interface 1-2:1.0)",
          "sudo modprobe -r gspca_kinect", "Kernel driver gspca_kinect: loaded"}},
        {"a stale sensor server",
         [](DoctorTest& t) {
             WriteFile(t.m_root / "proc/4242/comm", "XnSensorServer\n");
             WriteFile(t.m_root / "proc/4243/comm", "bash\n");
         },
         false,
         {"FAULT: a sensor server XnSensorServer (process 4242) runs", "fix: kill 4242"}},
        {"a registered module that is gone",
         [](DoctorTest& t) {
             const fs::path registry = t.m_folder.Path() / "ni/var/lib/ni/modules.xml";
             WriteFile(registry, "<Modules><Module path=\"/gone/libGone.so\"/></Modules>\n");
         },
         false,
         {"FAULT: the registry lists /gone/libGone.so, which is not there",
          "niReg -u /gone/libGone.so", "FAULT: no scene sensor for this node"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::remove_all(m_root);
        fs::create_directories(m_root / "proc");
        c.arrange(*this);
        const bool bOwnRegistry = fs::exists(m_folder.Path() / "ni");
        saltiro_test::EnvironmentScope registry(
            "OPEN_NI_INSTALL_PATH",
            bOwnRegistry ? (m_folder.Path() / "ni").c_str() : SALTIRO_TEST_OPENNI_ROOT);
        const Report report = Doctor(c.bCamera ? m_cameraConfig : m_sceneConfig, m_root, "/p");
        EXPECT_EQ(report.nExit, 1) << report.text;
        for (const std::string& line : c.expected) {
            EXPECT_TRUE(Has(report, line)) << line << "\n" << report.text;
        }
        fs::remove_all(m_folder.Path() / "ni");
    }
}

}  // namespace

namespace {

// What a camera node's enumeration errors say: absent, held elsewhere, or no module at all.
TEST(CameraErrors, TellAnAbsentCameraFromABusyOneAndFromNoModule) {
    struct Case {
        std::vector<XnStatus> statuses;
        SetupCauseKind kind;
    };
    const Case cases[] = {
        {{XN_STATUS_DEVICE_NOT_CONNECTED}, SetupCauseKind::NoCamera},
        {{XN_STATUS_USB_DEVICE_NOT_FOUND}, SetupCauseKind::NoCamera},
        {{XN_STATUS_USB_DEVICE_OPEN_FAILED}, SetupCauseKind::CameraNotOpened},
        {{XN_STATUS_DEVICE_NOT_CONNECTED, XN_STATUS_USB_DEVICE_OPEN_FAILED},
         SetupCauseKind::CameraNotOpened},
        {{}, SetupCauseKind::NoCameraModule},
    };
    for (const Case& c : cases) {
        NodeQueryResult result;
        result.bKnownType = true;
        result.statuses = c.statuses;
        for (XnStatus status : c.statuses) {
            result.errors.push_back(std::string("Device: PrimeSense/SensorV2/5.1.0.41: ") +
                                    xnGetStatusString(status));
        }
        const SetupCause cause = ClassifyCameraErrors(result);
        EXPECT_EQ(cause.kind, c.kind) << result.errors.size();
        if (!c.statuses.empty()) {
            // The errors themselves are in the line, whole.
            EXPECT_NE(EnglishCauseLine(cause).find(result.errors.back()), std::string::npos);
        }
    }
}

}  // namespace
