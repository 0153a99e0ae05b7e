/*
 * Keeps one process-wide folder string, which SetupSensor reads back each time it builds the
 * configuration path.
 */
#include "sensor/sensor_config_folder.h"

namespace {

CString g_configFolderForTests;

}  // namespace

void SetSensorConfigFolderForTests(const CString& folder) {
    g_configFolderForTests = folder;
}

const CString& SensorConfigFolderForTests() {
    return g_configFolderForTests;
}
