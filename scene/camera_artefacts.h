#pragma once
// What a real structured-light camera does to its depth map beyond the noise of
// scene/sensor_noise.h, for scenes whose `sensor` block asks for it:
//  - holes on both sides of a silhouette: the depth camera, the projector and (in a map
//    registered to the colour camera) the colour camera see an edge from three places, so the
//    farther surface next to an edge goes missing on either side, differently every frame;
//  - hair that returns too little light to be measured;
//  - bands at the borders that never carry depth (a raw map's last columns; a registered
//    map's skewed bands where the two cameras' views do not overlap);
//  - a sensor standing tilted, so that the world is seen turned.
// Like the noise, the result depends only on the maps and the frame number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/body_pose.h"
#include "scene/camera_projection.h"
#include "scene/scene_description.h"
#include "scene/scene_frame.h"
#include "scene/sensor_noise.h"
#include "scene/vec3.h"

namespace scene {

// Switches on what the named camera has: "kinect-raw" or "kinect-registered" (noise,
// edge_holes, hair_holes and border, with the values measured on real frames; a tilt is left
// as it is, since it belongs to where the sensor stands). Returns false and leaves `sensor`
// alone for any other name. A tool plays a scene "through a real camera" by calling it on the
// parsed scene's sensor before the scene is played or rendered.
bool ApplyCameraPreset(std::string_view name, SensorSettings& sensor);

// The preset names, for messages: "\"kinect-raw\" or \"kinect-registered\"".
std::string CameraPresetNames();

// The turn between the world (the floor level, y up) and a tilted sensor's own space.
class SensorTilt {
public:
    explicit SensorTilt(const CameraArtefacts& artefacts);

    bool tilted() const { return tilted_; }
    // A point of the world in the sensor's space.
    Vec3 ToSensor(Vec3 world) const;
    // A direction of the sensor's space in the world (double precision, for rays).
    void ToWorld(double x, double y, double z, double out[3]) const;

private:
    bool tilted_ = false;
    // Rows: the sensor's right, up and forward axes in world coordinates.
    double axes_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Moves every joint of `pose` into the tilted sensor's space.
void TiltPose(const SensorTilt& tilt, BodyPose& pose);

// The sensor's pass over a rendered depth map: the noise (where `sensor.noise` asks for it),
// then the artefacts `sensor.artefacts` switches on. `hairPixels` lists the pixels of hair
// (FrameRenderer::hairPixels()). Labels lose the pixels that lose their depth. Keeps its
// tables and scratch between calls, so one object per stream is cheapest.
class SensorEffects {
public:
    explicit SensorEffects(const SensorSettings& sensor) : sensor_(sensor) {}

    bool active() const { return sensor_.noise || sensor_.artefacts.onMap(); }

    // `depth_mm` and `labels` are projection.width() x projection.height(), row 0 at the top.
    void Apply(const CameraProjection& projection, int frame,
               const std::vector<uint32_t>& hairPixels, std::vector<uint16_t>& depth_mm,
               std::vector<uint16_t>& labels);

private:
    void CollectEdgeHoles(int width, int height, int frame, const std::vector<uint16_t>& depth_mm);
    void ApplyBorder(int width, int height, std::vector<uint16_t>& depth_mm,
                     std::vector<uint16_t>& labels) const;
    // Fills kept_: per row, the columns outside every border band (none where a band takes
    // the whole row).
    void KeptColumns(int width, int height);

    SensorSettings sensor_;
    std::vector<uint32_t> holes_;    // pixels the edges lose this frame
    std::vector<ColumnRange> kept_;  // what the noise measures when bands are on
};

}  // namespace scene
