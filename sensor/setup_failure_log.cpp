#include "sensor/setup_failure_log.h"

#include <cstdio>

#include "base/printable_text.h"

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an outcome is added.
const char* WhatFailed(SensorSetupOutcome outcome) {
    switch (outcome) {
        case SensorSetupOutcome::BadConfigPath:
            return "the configuration path cannot be used";
        case SensorSetupOutcome::NoNodePresent:
            return "no module provides a node the configuration asks for";
        case SensorSetupOutcome::ContextNotOpened:
            return "the sensor context did not open";
        case SensorSetupOutcome::NoUserNode:
            return "no user node";
        case SensorSetupOutcome::NoDepthOrImageNode:
            return "no depth node or no image node";
        case SensorSetupOutcome::ResolutionMismatch:
            return "depth and image resolutions differ";
        case SensorSetupOutcome::NotRgb24:
            return "the image is not RGB24";
        case SensorSetupOutcome::NoSkeleton:
            return "the user node has no skeleton";
        case SensorSetupOutcome::NoPoseDetection:
            return "a calibration pose is required and the user node cannot detect poses";
        case SensorSetupOutcome::GenerationNotStarted:
            return "the nodes did not start generating";
        case SensorSetupOutcome::NoOverlayWindow:
            return "the overlay window could not be made";
        // Neither value is a failure; both fall through to the general text below, which also
        // serves a value outside the enumeration.
        case SensorSetupOutcome::NotRun:
        case SensorSetupOutcome::Succeeded:
            break;
    }
    return "the set-up failed";
}

}  // namespace

void LogSensorSetupFailure(const std::string& configPath, SensorSetupOutcome outcome,
                           XnStatus status, const std::string& detail) {
    // The path, OpenNI's text and the detail all come from outside.
    const std::string reason =
        base::PrintableText(status != XN_STATUS_OK ? xnGetStatusString(status) : detail);
    std::fprintf(stderr, "Saltiro: %s: %s%s%s\n", base::PrintableText(configPath).c_str(),
                 WhatFailed(outcome), reason.empty() ? "" : ": ", reason.c_str());
    std::fflush(stderr);
}
