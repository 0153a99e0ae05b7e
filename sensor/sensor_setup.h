#pragma once
// Opening the sensor context for a new viewer, and closing it again.

#include <functional>
#include <string>

#include "platform/runtime/framework_types.h"
#include "sensor/sensor_source.h"
#include "sensor/setup_cause.h"

// What the set-up calls above the sensor. The sensor sits below the viewer and the games, so it
// is handed these rather than including them.
struct SensorClient {
    // Makes the viewer's overlay window for a depth map of this size: 1 on success (the
    // viewer's CreateOverlayWindow).
    std::function<int(int nWidth, int nHeight)> createOverlayWindow;
    // Resets the game record of a user the sensor finds or loses (the games' ResetPlayer).
    // Called on the capture thread, inside its wait, with g_sensorLock held.
    void (*pfnResetPlayer)(UserId nUserId) = nullptr;
};

// Opens the context from the configuration chosen at start-up (sensor/config_choice.h;
// SamplesConfig.xml in the executable's folder when none was), takes its depth, image
// and user nodes, checks them, registers the user callbacks, starts generation and has the
// client create the overlay window sized to the depth map. User-interface thread, before the
// capture thread exists.
//
// Returns 1 on success, 0 on failure. A failure leaves no context open and no pose buffer
// allocated; the lines the program has always printed go to the standard output, OpenNI's
// enumeration errors there too, each whole, and one plain line with the cause and its fix
// (LastSensorSetupCause) to the standard error, after "Saltiro: ".
//
// A configuration that plays a recording is handed to OpenNI with the recording's path taken
// from the configuration's folder and without its mirror elements, which the player refuses;
// the mirror it asks for is then given by the node where it can, else by g_bMirrorMaps. A
// depth map without an image runs, the camera's pixels black.
int SetupSensor(const SensorClient& client);

// The sensor's share of the viewer's teardown: frees the pose buffer and shuts the context down
// (which ends generation and drops the nodes and callbacks). Nothing for what is already closed.
void ShutdownSensorContext();

// Where the last SetupSensor stopped, for tests and diagnostics.
enum class SensorSetupOutcome {
    NotRun,
    BadConfigPath,         // the path has no multibyte form
    NoNodePresent,         // the configuration names a node no module provides
    ContextNotOpened,      // any other failure to open the context
    NoUserNode,            // no user node declared and none can be created
    NoDepthOrImageNode,    // the configuration yields no depth or no image node
    ResolutionMismatch,    // depth and image full resolutions differ
    NotRgb24,              // the image is not 24-bit RGB
    NoSkeleton,            // the user node lacks the skeleton capability
    NoPoseDetection,       // a pose is needed and the user node cannot detect poses
    GenerationNotStarted,  // the nodes would not start generating
    NoOverlayWindow,       // the viewer could not make its overlay window
    Succeeded,
};
SensorSetupOutcome LastSensorSetupOutcome();

// The cause line of the last failed set-up (empty after a success): what is wrong and what to
// do, in one line, the same text as on the standard error.
const std::string& LastSensorSetupCause();
// The same cause as its kind and fields, for the line in the user interface's language.
const SetupCause& LastSensorSetupCauseFields();
