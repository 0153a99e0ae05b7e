#pragma once
// Where the set-up reads SamplesConfig.xml: the folder of the executable. Tests point it at a
// folder of their own, so that each can give the program the configuration it needs.

#include "platform/runtime/framework_types.h"

// Replaces the executable's folder for the set-up; an empty folder restores it.
void SetSensorConfigFolderForTests(const CString& folder);

// The replacement set by a test; empty when the executable's folder is in force.
const CString& SensorConfigFolderForTests();
