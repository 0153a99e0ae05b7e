#include "sensor/setup_cause.h"

const char* EnglishCauseTemplate(SetupCauseKind kind) {
    switch (kind) {
        case SetupCauseKind::None:
        case SetupCauseKind::Count:
            break;
        case SetupCauseKind::ConfigPathUnusable:
            return "The configuration's path cannot be used: it has characters that this "
                   "system's character set cannot hold";
        case SetupCauseKind::ConfigMissing:
            return "The configuration file %1 is missing or cannot be used (%2): put one there, "
                   "or choose one with --config FILE or --sensor scene|camera|tracker-on-scene";
        case SetupCauseKind::ConfigBroken:
            return "The configuration file %1 is broken at line %2 (%3): correct it, or choose "
                   "another with --config FILE or --sensor";
        case SetupCauseKind::ConfigRefused:
            return "OpenNI refused the configuration %1 (%2): correct it, or choose another with "
                   "--config FILE or --sensor";
        case SetupCauseKind::RecordingMissing:
            return "The recording %1 is not there (or cannot be read)";
        case SetupCauseKind::RecordingOfConfigMissing:
            return "The recording %1 that %2 names is not there (or cannot be read)";
        case SetupCauseKind::NoTemporaryFile:
            return "No temporary file for the recording's configuration: %1";
        case SetupCauseKind::SceneNotRegistered:
            return "%1 asks for the scene sensor (vendor Saltiro, name SceneSensor), but the "
                   "OpenNI module registry %2 does not list libSaltiroScene.so: register it with "
                   "%3, or, with a depth camera, choose the camera (saltiro --sensor camera)";
        case SetupCauseKind::SceneRegistryUnreadable:
            return "%1 asks for the scene sensor (vendor Saltiro, name SceneSensor), but the "
                   "OpenNI module registry %2 cannot be read, so it does not list "
                   "libSaltiroScene.so: register it with %3, or, with a depth camera, choose the "
                   "camera (saltiro --sensor camera)";
        case SetupCauseKind::SceneOffersNoNode:
            return "The scene sensor (vendor Saltiro, name SceneSensor) offers no %1 node (%2)";
        case SetupCauseKind::NoCamera:
            return "No camera found (%1): plug the depth camera in (USB and its power supply); "
                   "saltiro --doctor checks the USB bus";
        case SetupCauseKind::CameraNotOpened:
            return "The camera cannot be opened (%1): it is in use by another program (close "
                   "it, or end a left-over XnSensorServer), or its device is not accessible; "
                   "saltiro --doctor says which";
        case SetupCauseKind::NoCameraModule:
            return "No OpenNI module for a depth camera is registered in %1: install one (for a "
                   "Kinect: sudo apt-get install libopenni-sensor-pointclouds0)";
        case SetupCauseKind::NoUserModule:
            return "No module offers users and skeletons (OpenNI registry %1): register the "
                   "tracker with %2";
        case SetupCauseKind::NothingProvides:
            return "No module provides a node %1 asks for";
        case SetupCauseKind::OpenNiNotStarting:
            return "OpenNI cannot start (registry %1)";
        case SetupCauseKind::NoDepthMap:
            return "The sensor of %1 gives no depth map: choose a configuration with a depth "
                   "node";
        case SetupCauseKind::ResolutionsDiffer:
            return "The depth and image resolutions of %1 differ: give both nodes the same "
                   "MapOutputMode";
        case SetupCauseKind::NotRgb24:
            return "The image of %1 is not 24-bit RGB: ask for the RGB24 pixel format";
        case SetupCauseKind::NoSkeletons:
            return "The user node of %1 offers no skeletons: use the tracker (vendor Saltiro, "
                   "name DepthTracker), registered with %2";
        case SetupCauseKind::NoPoseDetection:
            return "The user node of %1 needs a calibration pose and cannot detect poses: use "
                   "the tracker (vendor Saltiro, name DepthTracker), registered with %2";
        case SetupCauseKind::NotGenerating:
            return "The nodes of %1 did not start generating (%2)";
        case SetupCauseKind::NoOverlayWindow:
            return "The overlay window could not be made";
    }
    return "";
}

std::string EnglishCauseLine(const SetupCause& cause) {
    return FillCauseTemplate<std::string>(EnglishCauseTemplate(cause.kind), cause.fields);
}
