#pragma once
// A test's own configuration folder for the sensor set-up, for the scope's lifetime: the set-up
// reads `folder`/SamplesConfig.xml in place of every configuration the program would read,
// and reads those again once the scope ends, also when a test stops early at a failure.
// Scopes do not nest: the end of one restores the program's configurations.

#include <filesystem>

#include "platform/runtime/framework_types.h"

class SensorConfigFolderScope {
public:
    explicit SensorConfigFolderScope(const CString& folder);
    explicit SensorConfigFolderScope(const std::filesystem::path& folder);
    ~SensorConfigFolderScope();
    SensorConfigFolderScope(const SensorConfigFolderScope&) = delete;
    SensorConfigFolderScope& operator=(const SensorConfigFolderScope&) = delete;
};
