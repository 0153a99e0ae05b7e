#pragma once
// Draws one frame of a scene: the still background (floor, back wall, boxes) and the bodies in
// front of it, with one z-buffer, into a depth map, a camera image and a label map. Every
// pixel is a ray through its centre with the sensor's projection, so what the maps show is
// where real-world points project.
//
// Results depend only on the scene and the bodies given: the same input gives the same maps.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "scene/body_pose.h"
#include "scene/body_shape.h"
#include "scene/camera_artefacts.h"
#include "scene/camera_projection.h"
#include "scene/scene_description.h"
#include "scene/scene_frame.h"

namespace scene {

struct PlacedBody {
    uint16_t label = 0;
    const UserScript* user = nullptr;  // height and colours
    BodyPose pose{};
    float yaw_deg = 0;  // the facing `pose` was turned to (its face and feet turn with it)
};

class FrameRenderer {
public:
    // `scene` must outlive the renderer.
    explicit FrameRenderer(const SceneDescription& scene);

    // Fills width, height, depth_mm, rgb and labels of `out` (users and the field of view are
    // left alone). When `out` is the frame this renderer drew last, only what its bodies
    // covered is redrawn: leave such a frame as it was, or hand in another. With `withParts`
    // `out.parts` gets every pixel's body-part label (BodyPartLabel), else it is emptied.
    void Render(const std::vector<PlacedBody>& bodies, int width, int height, SceneFrame& out,
                bool withParts = false);

    CameraProjection ProjectionFor(int width, int height) const;

    // The pixels of hair (heads' hair, not faces) that the last Render drew, when the scene's
    // sensor loses hair (`hair_holes`); empty otherwise.
    const std::vector<uint32_t>& hairPixels() const { return hairPixels_; }

private:
    // The background seen at one resolution, kept because it never changes.
    struct Backdrop {
        int width = 0, height = 0;
        std::vector<double> rayX, rayY;   // per column and row: X/Z and Y/Z of the pixel's centre
        std::vector<float> rayXf, rayYf;  // the same in single precision
        std::vector<float> distance;      // Z of the nearest surface; infinity where none
        std::vector<uint16_t> depth_mm;
        std::vector<uint8_t> rgb;
    };

    // A shape of this frame with the body it belongs to, and what shading it needs.
    struct PlacedShape {
        BodyShape shape;
        const PlacedBody* body = nullptr;
        Rgb color;  // all parts but the head have one colour
        float axisX = 0, axisY = 0, axisZ = 0, inverseAxisSquared = 0;  // 0 for spheres
        float inverseRadius = 0;
        // A turned head: its normals are turned back by this to find the face.
        bool turned = false;
        float turnCos = 1, turnSin = 0;
    };

    // Columns [first, last] of one row; empty when first > last.
    struct RowSpan {
        int first = std::numeric_limits<int>::max();
        int last = -1;
    };

    // Pixels [left, right] x [top, bottom] that shapes may cover.
    struct Area {
        int left = 0, top = 0, right = -1, bottom = -1;
    };

    const Backdrop& BackdropFor(int width, int height);
    void BuildBackdrop(Backdrop& backdrop) const;
    // Depth test only: nearer surfaces take the pixel (zbuffer_, owner_).
    void RasterizeShape(const BodyShape& shape, int index, const Backdrop& backdrop);
    // The pixels whose centre rays can meet the shape; empty when none.
    Area ShapeArea(const BodyShape& shape, int width, int height) const;
    // The maps a frame is shaded into, their addresses read once: stores of bytes could
    // otherwise change a vector's own address, as far as the compiler knows.
    struct Target {
        uint8_t* rgb;
        uint16_t* depth;
        uint16_t* labels;
    };
    // Colour, depth and label of a pixel that `placed` took, seen at distance `z`; true where
    // it shows hair.
    bool ShadePixel(size_t pixel, float rx, float ry, float z, const PlacedShape& placed,
                    const Target& out) const;
    // Puts the backdrop into `out`: where the last frame's bodies were when `out` is the frame
    // this renderer drew last, wholly otherwise.
    void PrepareTarget(const Backdrop& backdrop, SceneFrame& out);

    const SceneDescription& scene_;
    float minDepth_, maxDepth_;
    SensorTilt tilt_;  // bodies and rays are turned into the tilted sensor's space
    bool collectHair_ = false;
    std::vector<uint32_t> hairPixels_;
    std::array<Backdrop, 2> backdrops_;  // depth and image may differ in size
    int nextBackdrop_ = 0;
    std::vector<BodyShape> bodyShapes_;
    std::vector<PlacedShape> shapes_;
    std::vector<float> zbuffer_;
    std::vector<int32_t> owner_;  // per pixel: the shape that is nearest, or -1
    std::vector<float> rowDistances_;
    std::vector<RowSpan> spans_;  // per body and row: what its shapes can reach

    // Shading and part labels of the pixels of one dirty span of a row.
    void ShadeSpan(const RowSpan& span, size_t row, float ry, const Backdrop& backdrop,
                   const Target& target, bool withParts, SceneFrame& out);

    // The frame drawn last and the spans its bodies took, to put back before the next one:
    // row j's are dirty_[dirtyRows_[j]] to dirty_[dirtyRows_[j + 1]], disjoint, left to right.
    const SceneFrame* lastTarget_ = nullptr;
    const void* lastDepth_ = nullptr;
    const void* lastRgb_ = nullptr;
    const void* lastLabels_ = nullptr;
    std::vector<RowSpan> dirty_;
    std::vector<uint32_t> dirtyRows_;
};

}  // namespace scene
