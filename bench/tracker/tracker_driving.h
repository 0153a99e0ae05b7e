#pragma once
// Driving the depth tracker on the scene sensor's frames as the program does, for the tools
// and benchmarks that measure it.

#include <cstdint>
#include <vector>

#include "scene/camera_projection.h"
#include "scene/scene_description.h"
#include "scene/scene_frame.h"
#include "tracker/depth_tracker.h"

namespace saltiro_bench {

// The tracker's view of a scene frame's depth (unmirrored), with the scene's field of view.
// It points into `frame`, which must outlive it.
inline tracker::DepthFrame DepthFrameOf(const scene::SceneFrame& frame,
                                        const scene::SceneDescription& scene) {
    tracker::DepthFrame depth;
    depth.width = frame.width;
    depth.height = frame.height;
    depth.depth_mm = frame.depth_mm.data();
    depth.fov_h_rad = scene::DegreesToRadians(scene.sensor.fov_h_deg);
    depth.fov_v_rad = scene::DegreesToRadians(scene.sensor.fov_v_deg);
    return depth;
}

// Answers the tracker's events as the program's callbacks do (a new user is asked to
// calibrate, a failed calibration is asked again, a successful one starts tracking); returns
// the users whose calibration succeeded in this frame.
inline std::vector<uint16_t> AnswerEvents(tracker::DepthTracker& tracker,
                                          const std::vector<tracker::TrackerEvent>& events) {
    using Kind = tracker::TrackerEvent::Kind;
    std::vector<uint16_t> calibratedNow;
    for (const tracker::TrackerEvent& event : events) {
        if (event.kind == Kind::NewUser) {
            tracker.RequestCalibration(event.user);
        } else if (event.kind == Kind::CalibrationEnd) {
            if (event.success) {
                tracker.StartTracking(event.user);
                calibratedNow.push_back(event.user);
            } else {
                tracker.RequestCalibration(event.user);
            }
        }
    }
    return calibratedNow;
}

}  // namespace saltiro_bench
