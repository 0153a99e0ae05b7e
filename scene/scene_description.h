#pragma once
// A scene as the parser leaves it: every default filled in, every value checked. Frames are
// scene frame numbers counted from 0; intervals are half-open, [from, to).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/skeleton_joint.h"
#include "scene/vec3.h"

namespace scene {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

enum class ImageFormat { Rgb24, Grayscale8 };

// What a real depth camera adds to the depth it measures besides the noise (scene/README.md,
// "Through a real camera"; scene/camera_artefacts.h). All off by default.
struct EdgeHoles {
    bool on = false;
    float width_px = 12.0f;  // at 640 columns; scaled with the map's width
    float share = 0.4f;      // of the farther surface's pixels next to the edge that read 0
    bool flicker = true;     // each frame draws its own holes; else frame 0's stay put
};

// Bands at the borders that never carry depth, widths in pixels at 640 x 480 at the band's two
// ends (top then bottom for the side bands, left then right for the top and bottom ones).
struct BorderBands {
    float left[2] = {0, 0}, right[2] = {0, 0}, top[2] = {0, 0}, bottom[2] = {0, 0};
    bool any() const {
        return left[0] > 0 || left[1] > 0 || right[0] > 0 || right[1] > 0 || top[0] > 0 ||
               top[1] > 0 || bottom[0] > 0 || bottom[1] > 0;
    }
};

struct CameraArtefacts {
    EdgeHoles edge_holes;
    float hair_holes = 0.0f;  // share of hair pixels that read 0, drawn anew each frame
    float shadow = 1.0f;      // share of the noise's projector shadow strips that reads 0
    BorderBands border;
    float tilt_pitch_deg = 0.0f;  // positive looks down
    float tilt_roll_deg = 0.0f;   // positive turns the picture's top to the sensor's right
    bool tilted() const { return tilt_pitch_deg != 0.0f || tilt_roll_deg != 0.0f; }
    // Anything that acts on the depth map after rendering.
    bool onMap() const { return edge_holes.on || hair_holes > 0.0f || border.any(); }
};

struct SensorSettings {
    int width = 640;
    int height = 480;
    int fps = 30;
    float fov_h_deg = 57.0f;
    float fov_v_deg = 43.0f;
    int min_depth_mm = 400;    // nearer surfaces read as 0, as a real sensor's blind zone does
    int max_depth_mm = 10000;  // farther surfaces read as 0
    bool pose_required = false;
    bool pose_detection = false;  // the user node offers pose detection
    std::string pose_name = "Psi";
    ImageFormat image_format = ImageFormat::Rgb24;
    // Frames follow the wall clock, as a real sensor's do: a consumer that waits less often than
    // the frame rate skips frames (their events are still raised, in order). Off, the scene moves
    // on one frame per wait, whatever the time, which keeps a slow test's frames exact.
    bool real_time = false;
    // The depth map carries a structured-light camera's noise (scene/sensor_noise.h).
    bool noise = false;
    // The module offers its user node; without it the sensor is a depth (and image) camera
    // alone, for a user tracker of another module to build on.
    bool user_node = true;
    // The real-camera preset asked for ("" for none) and what it and the keys beside it set.
    std::string camera;
    CameraArtefacts artefacts;
};

struct Box {
    Vec3 min, max;
    Rgb color;
    bool returns = true;  // false: seen in the image, but reads 0 in the depth map
};

struct Background {
    float floor_y = -900.0f;  // the sensor stands this far above the floor
    Rgb floor_color{150, 128, 104};
    bool has_wall = true;
    float wall_z = 4000.0f;
    Rgb wall_color{206, 202, 190};
    bool wall_returns = true;  // as Box::returns
    std::vector<Box> boxes;
};

enum class Hand { Right, Left, Both };

// What a timeline entry does. Stand to HandBeforeFace are held poses of the arms (Stand also
// stands the body up); Crouch to Lean are held postures of the body, which keep the arms;
// Thrust and Wave move a hand and come back to the pose before them; Jump leaves the floor and
// comes back to it; Walk moves the body and ends standing; Joints sets joints to given
// positions; Turn turns the whole body about the vertical through its torso.
enum class Move {
    Stand,
    CalibrationPose,
    CoverFace,
    OpenArms,
    HandForward,
    Thrust,
    Wave,
    Walk,
    Joints,
    Turn,
    ArmsCrossed,
    HandsOnHips,
    HandAtEar,
    ArmsBehindBack,
    HandBeforeFace,
    Crouch,
    Squat,
    Sit,
    Lean,
    Jump,
};

// Whether `move` is a held pose of the arms alone (which may be laid on top of other moves).
inline bool IsArmPose(Move move) {
    switch (move) {
        case Move::CalibrationPose:
        case Move::CoverFace:
        case Move::OpenArms:
        case Move::HandForward:
        case Move::ArmsCrossed:
        case Move::HandsOnHips:
        case Move::HandAtEar:
        case Move::ArmsBehindBack:
        case Move::HandBeforeFace:
            return true;
        default:
            return false;
    }
}

// Whether `move` is a held posture of the body (the arms are kept).
inline bool IsPosture(Move move) {
    return move == Move::Crouch || move == Move::Squat || move == Move::Sit || move == Move::Lean;
}

struct TimelineEntry {
    int at = 0;       // the body starts to change here
    int frames = 10;  // ... and has arrived (or finished the movement) this many frames later
    Move move = Move::Stand;
    Hand hand = Hand::Right;
    int cycles = 1;
    float to_x = 0, to_z = 0;                    // Walk
    float to_deg = 0;                            // Turn: the facing it ends with
    std::vector<std::pair<Joint, Vec3>> joints;  // Joints: absolute positions
    // Turn: to_deg is the facing (false) or by how much the facing changes (true).
    bool turn_by = false;
    // Postures: the trunk's bend at the hips, forwards (where the body faces) and to its left.
    float forward_deg = 0, side_deg = 0;
    float seat_mm = 0;    // Sit: the seat's height above the floor
    float height_mm = 0;  // Jump: how far the feet leave the floor
    // Laid on top of the other entries: moves only the arms of `hand`, in the body's own frame,
    // over whatever the body does meanwhile.
    bool on_top = false;
};

struct ConfidenceDrop {
    int from = 0, to = 0;
    std::vector<Joint> joints;
    float confidence = 0.0f;
};

struct BodyColors {
    Rgb skin{222, 170, 138};
    Rgb hair{62, 42, 28};
    Rgb shirt{44, 92, 168};
    Rgb trousers{52, 54, 66};
    Rgb shoes{34, 30, 28};
    Rgb coat{58, 60, 68};
    Rgb skirt{128, 36, 54};
};

// A body's proportions against an adult's of the same height, each 1 for an adult.
struct BodyBuild {
    float head = 1.0f;   // the head's size
    float legs = 1.0f;   // the legs' share of the height
    float girth = 1.0f;  // the trunk's width and depth; limbs thicken half as much
    // The arms of a standing body hang against the trunk, touching it, as real people stand;
    // else a hand's breadth of air is left between them (the scene format's first version).
    bool arms_against_trunk = false;
};

// What widens the silhouette beyond the body itself.
struct Clothing {
    bool coat = false;
    bool skirt = false;
    float hair_mm = 0.0f;  // hair volume off the head
    bool long_hair = false;
};

struct UserScript {
    int id = 0;
    int enter = 0;
    int exit = 0;  // the user is present in [enter, exit)
    float height_mm = 1750.0f;
    BodyColors colors;
    BodyBuild build;
    Clothing clothing;
    float start_x = 0.0f, start_z = 2500.0f;  // where the feet stand at first
    // Facing at first, degrees about the vertical: 0 faces the sensor, positive turns the body
    // towards its own left (its left shoulder goes back).
    float start_yaw_deg = 0.0f;
    Move start_pose = Move::Stand;
    Hand start_hand = Hand::Right;
    std::vector<TimelineEntry> timeline;
    int calibration_frames = 30;
    int calibration_failures = 0;  // attempts that fail before one succeeds
    std::vector<ConfidenceDrop> confidence_drops;
};

enum class WaitFailure { Timeout, Disconnected };

struct WaitFault {
    int from = 0, to = 0;
    WaitFailure kind = WaitFailure::Timeout;
};

struct SceneDescription {
    std::string source;  // the file it came from, for messages
    int length = 0;      // frames
    bool loop = true;
    int version = 1;  // 2: standing arms against the trunk (BodyBuild::arms_against_trunk)
    SensorSettings sensor;
    Background background;
    std::vector<UserScript> users;
    std::vector<WaitFault> wait_faults;
};

// The scene frame shown at the `tick`-th delivered frame (0 for the first): looping scenes
// start again after their last frame, others hold their last frame.
int SceneFrameOfTick(const SceneDescription& scene, int64_t tick);

}  // namespace scene
