#pragma once
// Where the set-up reads SamplesConfig.xml when a test gives it a folder of its own, so that
// each test can give the program the configuration it needs. The program never sets it; tests
// set it through SensorConfigFolderScope (sensor/testing), which puts it back.

#include "platform/runtime/framework_types.h"

// Replaces every configuration the set-up would read (the choice made at start-up, the
// executable's folder) with `folder`/SamplesConfig.xml; an empty folder restores them.
void SetSensorConfigFolderForTests(const CString& folder);
