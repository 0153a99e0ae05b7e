#pragma once
// The diagnostic line of a sensor set-up that failed, on the standard error (the standard
// output keeps only the lines the program has always printed).

#include <string>

#include "sensor/openni.h"
#include "sensor/sensor_setup.h"

// Writes "Saltiro: <config file>: <what failed>: <reason>", where the reason is OpenNI's text
// for `status` or, when OpenNI gave none (XN_STATUS_OK), `detail`.
void LogSensorSetupFailure(const std::string& configPath, SensorSetupOutcome outcome,
                           XnStatus status, const std::string& detail = "");
