#include "sensor/testing/sensor_config_folder_scope.h"

#include "platform/runtime/text.h"
#include "sensor/sensor_config_folder.h"

SensorConfigFolderScope::SensorConfigFolderScope(const CString& folder) {
    SetSensorConfigFolderForTests(folder);
}

SensorConfigFolderScope::SensorConfigFolderScope(const std::filesystem::path& folder)
    : SensorConfigFolderScope(platform::WideFromUtf8(folder.string())) {}

SensorConfigFolderScope::~SensorConfigFolderScope() {
    SetSensorConfigFolderForTests(CString());
}
