#include "scene/scene_parser.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/printable_text.h"
#include "scene/camera_artefacts.h"
#include "scene/json_object_reader.h"
#include "scene/motion_timeline.h"
#include "scene/scene_limits.h"

namespace scene {
namespace {

// Bounds the scene's length as well as single durations, so a start plus a duration stays below 20
// million and fits an int.
constexpr int kMaxFrames = 10'000'000;
constexpr double kMaxCoordinate = 100'000.0;  // 100 m: anything farther is a typing error
constexpr double kMaxYawDeg = 180.0;          // a facing, either way round from the sensor

// Begins with the verb because the caller puts the name of the source in front. Shared by the
// check on the file's size and the one on the text's.
std::string TooLarge(uintmax_t bytes) {
    return "is " + std::to_string(bytes) + " bytes, more than the " +
           std::to_string(kMaxSceneFileBytes) + " a scene file may have";
}

// A missing key keeps the fallback, but a colour that is given needs all three channels. They are
// checked against 0 to 255 before the cast, which would otherwise wrap 256 to 0.
Rgb ParseColor(ObjectReader& reader, const std::string& key, Rgb fallback) {
    if (!reader.Has(key)) {
        return fallback;
    }
    const Json& value = reader.At(key);
    const std::string where = reader.Where(key);
    if (!value.is_array() || value.size() != 3) {
        throw SceneError(where, "must be [red, green, blue], found " + Describe(value));
    }
    return Rgb{static_cast<uint8_t>(ObjectReader::CheckedInteger(value[0], where + "[0]", 0, 255)),
               static_cast<uint8_t>(ObjectReader::CheckedInteger(value[1], where + "[1]", 0, 255)),
               static_cast<uint8_t>(ObjectReader::CheckedInteger(value[2], where + "[2]", 0, 255))};
}

// A missing hand means the right one. The key is read for users and for every timeline entry,
// whether or not the movement uses a hand.
Hand ParseHand(ObjectReader& reader) {
    const std::string name = reader.Text("hand", "right");
    if (name == "right") {
        return Hand::Right;
    }
    if (name == "left") {
        return Hand::Left;
    }
    if (name == "both") {
        return Hand::Both;
    }
    throw SceneError(reader.Where("hand"),
                     "must be \"right\", \"left\" or \"both\", found " + Describe(Json(name)));
}

struct MoveName {
    const char* name;
    Move move;
    bool held;  // may also start a user ("pose")
};
constexpr MoveName kMoveNames[] = {
    {"stand", Move::Stand, true},
    {"calibration_pose", Move::CalibrationPose, true},
    {"cover_face", Move::CoverFace, true},
    {"open_arms", Move::OpenArms, true},
    {"hand_forward", Move::HandForward, true},
    {"thrust", Move::Thrust, false},
    {"wave", Move::Wave, false},
    {"walk", Move::Walk, false},
    {"turn", Move::Turn, false},
    {"arms_crossed", Move::ArmsCrossed, true},
    {"hands_on_hips", Move::HandsOnHips, true},
    {"hand_at_ear", Move::HandAtEar, true},
    {"arms_behind_back", Move::ArmsBehindBack, true},
    {"hand_before_face", Move::HandBeforeFace, true},
    {"crouch", Move::Crouch, false},
    {"squat", Move::Squat, false},
    {"sit", Move::Sit, false},
    {"lean", Move::Lean, false},
    {"jump", Move::Jump, false},
};

// A turn by an angle may go round ten times; more is a typing error.
constexpr double kMaxTurnByDeg = 3600.0;

struct BuildName {
    const char* name;
    BodyBuild build;
};
constexpr BuildName kBuildNames[] = {
    {"adult", {1.0f, 1.0f, 1.0f, false}},
    {"child", {1.35f, 0.88f, 0.92f, false}},
    {"slim", {1.0f, 1.0f, 0.82f, false}},
    {"heavy", {1.0f, 1.0f, 1.35f, false}},
};

BodyBuild ParseBuild(ObjectReader& reader) {
    const std::string name = reader.Text("build", "adult");
    for (const BuildName& entry : kBuildNames) {
        if (name == entry.name) {
            return entry.build;
        }
    }
    throw SceneError(
        reader.Where("build"),
        "must be \"adult\", \"child\", \"slim\" or \"heavy\", found " + Describe(Json(name)));
}

// Joins the names in table order for an error message, leaving out the moving ones where only a
// held pose is allowed.
std::string MoveList(bool heldOnly) {
    std::string list;
    for (const MoveName& entry : kMoveNames) {
        if (heldOnly && !entry.held) {
            continue;
        }
        // Nothing goes before the first name, a comma before each later one.
        list += list.empty() ? "" : ", ";
        list += entry.name;
    }
    return list;
}

// With heldOnly, a name such as "wave" fails just like a misspelt one, and the message offers only
// the held poses.
Move ParseMove(const std::string& name, const std::string& where, bool heldOnly) {
    for (const MoveName& entry : kMoveNames) {
        if (name == entry.name && (entry.held || !heldOnly)) {
            return entry.move;
        }
    }
    throw SceneError(
        where, "unknown movement " + Describe(Json(name)) + " (known: " + MoveList(heldOnly) + ")");
}

// The range check comes before the narrowing to float, so the cast cannot overflow.
Vec3 ParsePoint(ObjectReader& reader, const std::string& key) {
    const std::vector<double> xyz = reader.Numbers(key, 3, -kMaxCoordinate, kMaxCoordinate);
    return Vec3{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
}

// A value that is not a string falls through to the same error as an unknown name.
Joint ParseJointName(const Json& value, const std::string& where) {
    if (value.is_string()) {
        if (auto joint = JointFromName(value.get<std::string>())) {
            return *joint;
        }
    }
    throw SceneError(where, "unknown joint " + Describe(value));
}

constexpr double kMaxTiltDeg = 30.0;  // a sensor set down crooked, not one on its side
constexpr double kMaxBandPx = 200.0;  // at 640 x 480

void ParseEdgeHoles(ObjectReader& reader, EdgeHoles& holes) {
    if (!reader.Has("edge_holes")) {
        reader.HasNull("edge_holes");
        return;
    }
    const Json& value = reader.At("edge_holes");
    const std::string where = reader.Where("edge_holes");
    if (value.is_boolean()) {
        holes.on = value.get<bool>();
        return;
    }
    if (!value.is_object()) {
        throw SceneError(where, "must be false or {\"width\", \"share\", \"flicker\"}, found " +
                                    Describe(value));
    }
    ObjectReader holesReader(value, where);
    holes.on = true;
    holes.width_px = static_cast<float>(holesReader.Number("width", holes.width_px, 1.0, 100.0));
    holes.share = static_cast<float>(holesReader.Number("share", holes.share, 0.0, 1.0));
    holes.flicker = holesReader.Boolean("flicker", holes.flicker);
    holesReader.Finish();
}

void ParseBorder(ObjectReader& reader, BorderBands& border) {
    if (!reader.Has("border")) {
        reader.HasNull("border");
        return;
    }
    const Json& value = reader.At("border");
    const std::string where = reader.Where("border");
    if (value.is_boolean() && !value.get<bool>()) {
        border = BorderBands{};
        return;
    }
    if (!value.is_object()) {
        throw SceneError(where,
                         "must be false or {\"left\", \"right\", \"top\", \"bottom\"}, "
                         "found " +
                             Describe(value));
    }
    ObjectReader bands(value, where);
    border = BorderBands{};
    const struct {
        const char* key;
        float* band;
    } sides[] = {{"left", border.left},
                 {"right", border.right},
                 {"top", border.top},
                 {"bottom", border.bottom}};
    for (const auto& side : sides) {
        if (bands.Has(side.key)) {
            const std::vector<double> ends = bands.Numbers(side.key, 2, 0.0, kMaxBandPx);
            side.band[0] = static_cast<float>(ends[0]);
            side.band[1] = static_cast<float>(ends[1]);
        }
    }
    bands.Finish();
}

void ParseSensor(const Json& json, SensorSettings& sensor) {
    ObjectReader reader(json, "sensor");
    // The preset first: every other key of the block wins over what it sets.
    if (reader.Has("camera")) {
        const std::string camera = reader.Text("camera", "");
        if (!ApplyCameraPreset(camera, sensor)) {
            throw SceneError(reader.Where("camera"), "must be " + CameraPresetNames() + ", found " +
                                                         Describe(Json(camera)));
        }
    }
    sensor.width = reader.Integer("width", sensor.width, 16, 4096);
    sensor.height = reader.Integer("height", sensor.height, 16, 4096);
    sensor.fps = reader.Integer("fps", sensor.fps, 1, 120);
    if (reader.Has("fov_deg")) {
        const std::vector<double> fov = reader.Numbers("fov_deg", 2, 1.0, 170.0);
        sensor.fov_h_deg = static_cast<float>(fov[0]);
        sensor.fov_v_deg = static_cast<float>(fov[1]);
    }
    sensor.min_depth_mm = reader.Integer("min_depth_mm", sensor.min_depth_mm, 0, 65534);
    sensor.max_depth_mm = reader.Integer("max_depth_mm", sensor.max_depth_mm, 1, 65535);
    if (sensor.min_depth_mm >= sensor.max_depth_mm) {
        throw SceneError("sensor", "min_depth_mm must be less than max_depth_mm");
    }
    sensor.pose_required = reader.Boolean("pose_required", sensor.pose_required);
    sensor.pose_detection = reader.Boolean("pose_detection", sensor.pose_required);
    sensor.pose_name = reader.Text("pose_name", sensor.pose_name);
    // Callers commonly keep the pose name in a 20-byte buffer; a longer name would overflow it.
    if (sensor.pose_name.empty() || sensor.pose_name.size() > 19) {
        throw SceneError(reader.Where("pose_name"), "must have 1 to 19 characters");
    }
    for (char c : sensor.pose_name) {
        if (c < 0x21 || c > 0x7e) {
            throw SceneError(reader.Where("pose_name"),
                             "must consist of printable ASCII characters without spaces");
        }
    }
    sensor.real_time = reader.Boolean("real_time", sensor.real_time);
    sensor.noise = reader.Boolean("noise", sensor.noise);
    sensor.user_node = reader.Boolean("user_node", sensor.user_node);
    CameraArtefacts& artefacts = sensor.artefacts;
    ParseEdgeHoles(reader, artefacts.edge_holes);
    artefacts.hair_holes =
        static_cast<float>(reader.Number("hair_holes", artefacts.hair_holes, 0.0, 1.0));
    artefacts.shadow = static_cast<float>(reader.Number("shadow", artefacts.shadow, 0.0, 1.0));
    ParseBorder(reader, artefacts.border);
    if (reader.Has("tilt_deg")) {
        const std::vector<double> tilt = reader.Numbers("tilt_deg", 2, -kMaxTiltDeg, kMaxTiltDeg);
        artefacts.tilt_pitch_deg = static_cast<float>(tilt[0]);
        artefacts.tilt_roll_deg = static_cast<float>(tilt[1]);
    }
    const std::string format = reader.Text("image_format", "rgb24");
    if (format == "rgb24") {
        sensor.image_format = ImageFormat::Rgb24;
    } else if (format == "grayscale8") {
        sensor.image_format = ImageFormat::Grayscale8;
    } else {
        throw SceneError(reader.Where("image_format"),
                         "must be \"rgb24\" or \"grayscale8\", found " + Describe(Json(format)));
    }
    reader.Finish();
}

void ParseBackground(const Json& json, Background& background) {
    ObjectReader reader(json, "background");
    if (reader.Has("floor")) {
        ObjectReader floor(reader.At("floor"), "background.floor");
        background.floor_y =
            static_cast<float>(floor.Number("y", background.floor_y, -kMaxCoordinate, -1.0));
        background.floor_color = ParseColor(floor, "color", background.floor_color);
        floor.Finish();
    }
    if (reader.HasNull("back_wall")) {
        background.has_wall = false;
    } else if (reader.Has("back_wall")) {
        ObjectReader wall(reader.At("back_wall"), "background.back_wall");
        background.wall_z =
            static_cast<float>(wall.Number("z", background.wall_z, 1.0, kMaxCoordinate));
        background.wall_color = ParseColor(wall, "color", background.wall_color);
        background.wall_returns = wall.Boolean("returns", background.wall_returns);
        wall.Finish();
    }
    if (reader.Has("boxes")) {
        const Json& boxes = reader.Array("boxes", kMaxBoxes);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::string where = "background.boxes[" + std::to_string(i) + "]";
            ObjectReader boxReader(boxes[i], where);
            Box box;
            box.min = ParsePoint(boxReader, "min");
            box.max = ParsePoint(boxReader, "max");
            box.color = ParseColor(boxReader, "color", Rgb{120, 84, 60});
            box.returns = boxReader.Boolean("returns", box.returns);
            boxReader.Finish();
            if (!(box.min.x < box.max.x && box.min.y < box.max.y && box.min.z < box.max.z)) {
                throw SceneError(where, "min must be less than max on every axis");
            }
            if (box.min.z <= 0) {
                throw SceneError(where, "must lie in front of the sensor (min z > 0)");
            }
            background.boxes.push_back(box);
        }
    }
    reader.Finish();
}

TimelineEntry ParseTimelineEntry(const Json& json, const std::string& where, int length) {
    ObjectReader reader(json, where);
    TimelineEntry entry;
    entry.at = reader.RequiredInteger("at", 0, length - 1);
    entry.frames = reader.Integer("frames", entry.frames, 0, kMaxFrames);
    const bool hasJoints = reader.Has("joints");
    const std::string moveName = reader.Text("move", hasJoints ? "joints" : "");
    if (moveName.empty()) {
        throw SceneError(where, "needs \"move\" or \"joints\"");
    }
    if (hasJoints) {
        if (moveName != "joints") {
            throw SceneError(where,
                             "\"joints\" cannot be combined with move " + Describe(Json(moveName)));
        }
        entry.move = Move::Joints;
        const Json& joints = reader.At("joints");
        ObjectReader jointReader(joints, where + ".joints");
        for (const auto& item : joints.items()) {
            const std::string jointWhere = jointReader.Where(item.key());
            const auto joint = JointFromName(item.key());
            if (!joint) {
                throw SceneError(jointWhere, "unknown joint");
            }
            entry.joints.emplace_back(*joint, ParsePoint(jointReader, item.key()));
        }
        jointReader.Finish();
        if (entry.joints.empty()) {
            throw SceneError(where + ".joints", "names no joint");
        }
    } else {
        entry.move = ParseMove(moveName, reader.Where("move"), false);
    }
    entry.hand = ParseHand(reader);
    entry.cycles = reader.Integer("cycles", 1, 1, kMaxCycles);
    if ((entry.move == Move::Thrust || entry.move == Move::Wave) &&
        entry.frames < 2 * entry.cycles) {
        throw SceneError(reader.Where("frames"), "must be at least twice the number of cycles");
    }
    if (entry.move == Move::Walk) {
        if (!reader.Has("to")) {
            throw SceneError(reader.Where("to"), "is missing: a walk needs its goal [x, z]");
        }
        const std::vector<double> to = reader.Numbers("to", 2, -kMaxCoordinate, kMaxCoordinate);
        entry.to_x = static_cast<float>(to[0]);
        entry.to_z = static_cast<float>(to[1]);
        if (entry.to_z <= 0) {
            throw SceneError(reader.Where("to"), "must lie in front of the sensor (z > 0)");
        }
        if (entry.frames < 1) {
            throw SceneError(reader.Where("frames"), "a walk needs at least 1 frame");
        }
    }
    if (entry.move == Move::Turn) {
        const bool to = reader.Has("to_deg"), by = reader.Has("by_deg");
        if (to == by) {
            throw SceneError(reader.Where(to ? "by_deg" : "to_deg"),
                             to ? "cannot be given with to_deg: a turn goes to a facing or by an "
                                  "angle"
                                : "is missing: a turn needs its facing (to_deg) or an angle "
                                  "(by_deg)");
        }
        if (to) {
            entry.to_deg =
                static_cast<float>(reader.Number("to_deg", 0.0, -kMaxYawDeg, kMaxYawDeg));
        } else {
            entry.turn_by = true;
            entry.to_deg =
                static_cast<float>(reader.Number("by_deg", 0.0, -kMaxTurnByDeg, kMaxTurnByDeg));
        }
    }
    if (IsPosture(entry.move)) {
        const double forward = entry.move == Move::Crouch  ? 30.0
                               : entry.move == Move::Squat ? 25.0
                                                           : 0.0;
        if (entry.move == Move::Lean && !reader.Has("forward_deg") && !reader.Has("side_deg")) {
            throw SceneError(where, "a lean needs forward_deg or side_deg");
        }
        entry.forward_deg = static_cast<float>(reader.Number("forward_deg", forward, -60.0, 90.0));
        entry.side_deg = static_cast<float>(reader.Number("side_deg", 0.0, -60.0, 60.0));
    }
    if (entry.move == Move::Sit) {
        // 0: a quarter of the body's height, which the parser does not know here.
        entry.seat_mm = static_cast<float>(reader.Number("seat_mm", 0.0, 100.0, 2000.0));
    }
    if (entry.move == Move::Jump) {
        entry.height_mm = static_cast<float>(reader.Number("height_mm", 250.0, 1.0, 2000.0));
    }
    reader.Finish();
    return entry;
}

UserScript ParseUser(const Json& json, size_t index, int length, int version) {
    const std::string where = "users[" + std::to_string(index) + "]";
    ObjectReader reader(json, where);
    UserScript user;
    user.id = reader.Integer("id", static_cast<int>(index) + 1, 1, 65535);
    user.enter = reader.Integer("enter", 0, 0, length - 1);
    user.exit = reader.Integer("exit", length, 1, length);
    if (user.exit <= user.enter) {
        throw SceneError(where, "exit (" + std::to_string(user.exit) + ") must come after enter (" +
                                    std::to_string(user.enter) + ")");
    }
    user.height_mm = static_cast<float>(reader.Number("height", user.height_mm, 500.0, 2500.0));
    if (reader.Has("colors")) {
        ObjectReader colors(reader.At("colors"), where + ".colors");
        user.colors.skin = ParseColor(colors, "skin", user.colors.skin);
        user.colors.hair = ParseColor(colors, "hair", user.colors.hair);
        user.colors.shirt = ParseColor(colors, "shirt", user.colors.shirt);
        user.colors.trousers = ParseColor(colors, "trousers", user.colors.trousers);
        user.colors.shoes = ParseColor(colors, "shoes", user.colors.shoes);
        user.colors.coat = ParseColor(colors, "coat", user.colors.coat);
        user.colors.skirt = ParseColor(colors, "skirt", user.colors.skirt);
        colors.Finish();
    }
    user.build = ParseBuild(reader);
    if (reader.Has("proportions")) {
        ObjectReader proportions(reader.At("proportions"), where + ".proportions");
        user.build.head = static_cast<float>(proportions.Number("head", user.build.head, 0.7, 2.0));
        user.build.legs = static_cast<float>(proportions.Number("legs", user.build.legs, 0.7, 1.3));
        user.build.girth =
            static_cast<float>(proportions.Number("girth", user.build.girth, 0.6, 2.0));
        proportions.Finish();
    }
    user.build.arms_against_trunk = version >= 2;
    if (reader.Has("clothes")) {
        ObjectReader clothes(reader.At("clothes"), where + ".clothes");
        user.clothing.coat = clothes.Boolean("coat", false);
        user.clothing.skirt = clothes.Boolean("skirt", false);
        user.clothing.hair_mm = static_cast<float>(clothes.Number("hair_mm", 0.0, 0.0, 150.0));
        user.clothing.long_hair = clothes.Boolean("long_hair", false);
        clothes.Finish();
    }
    if (reader.Has("position")) {
        const std::vector<double> position =
            reader.Numbers("position", 2, -kMaxCoordinate, kMaxCoordinate);
        user.start_x = static_cast<float>(position[0]);
        user.start_z = static_cast<float>(position[1]);
        if (user.start_z <= 0) {
            throw SceneError(reader.Where("position"), "must lie in front of the sensor (z > 0)");
        }
    }
    user.start_yaw_deg =
        static_cast<float>(reader.Number("yaw_deg", user.start_yaw_deg, -kMaxYawDeg, kMaxYawDeg));
    if (reader.Has("pose")) {
        user.start_pose = ParseMove(reader.Text("pose", ""), reader.Where("pose"), true);
    }
    user.start_hand = ParseHand(reader);
    if (reader.Has("timeline")) {
        const Json& timeline = reader.Array("timeline", kMaxListEntries);
        // Where the body's own entries and those laid on top of them end so far.
        int64_t bodyEnd = 0, onTopEnd = 0;
        for (size_t i = 0; i < timeline.size(); ++i) {
            const std::string entryWhere = where + ".timeline[" + std::to_string(i) + "]";
            TimelineEntry entry = ParseTimelineEntry(timeline[i], entryWhere, length);
            const int64_t entryEnd = int64_t{entry.at} + entry.frames;
            if (!user.timeline.empty() && entry.at < user.timeline.back().at) {
                throw SceneError(entryWhere + ".at", "starts at frame " + std::to_string(entry.at) +
                                                         ", before the entry before it (frame " +
                                                         std::to_string(user.timeline.back().at) +
                                                         ")");
            }
            if (entry.at < bodyEnd) {
                const bool armMove =
                    entry.move == Move::Wave || entry.move == Move::Thrust || IsArmPose(entry.move);
                if (!armMove) {
                    throw SceneError(entryWhere + ".at",
                                     "starts at frame " + std::to_string(entry.at) +
                                         ", before the entry before it ends (frame " +
                                         std::to_string(bodyEnd) +
                                         "); only arm movements may be laid on top");
                }
                if (entry.at < onTopEnd) {
                    throw SceneError(entryWhere + ".at",
                                     "starts at frame " + std::to_string(entry.at) +
                                         ", before the movement laid on top before it ends "
                                         "(frame " +
                                         std::to_string(onTopEnd) + ")");
                }
                if (entry.frames < 1) {
                    throw SceneError(entryWhere + ".frames",
                                     "a movement laid on top needs at least 1 frame");
                }
                entry.on_top = true;
                onTopEnd = entryEnd;
            } else {
                bodyEnd = entryEnd;
            }
            user.timeline.push_back(std::move(entry));
        }
    }
    if (reader.Has("calibration")) {
        ObjectReader calibration(reader.At("calibration"), where + ".calibration");
        user.calibration_frames =
            calibration.Integer("frames", user.calibration_frames, 0, kMaxFrames);
        user.calibration_failures = calibration.Integer("failures", 0, 0, kMaxFrames);
        calibration.Finish();
    }
    if (reader.Has("low_confidence")) {
        const Json& drops = reader.Array("low_confidence", kMaxListEntries);
        for (size_t i = 0; i < drops.size(); ++i) {
            const std::string dropWhere = where + ".low_confidence[" + std::to_string(i) + "]";
            ObjectReader dropReader(drops[i], dropWhere);
            ConfidenceDrop drop;
            drop.from = dropReader.RequiredInteger("from", 0, length - 1);
            drop.to = dropReader.RequiredInteger("to", 1, length);
            if (drop.to <= drop.from) {
                throw SceneError(dropWhere, "to must come after from");
            }
            drop.confidence = static_cast<float>(dropReader.Number("confidence", 0.0, 0.0, 1.0));
            if (!dropReader.Has("joints")) {
                throw SceneError(dropReader.Where("joints"), "is missing");
            }
            const Json& joints = dropReader.At("joints");
            if (joints.is_string() && joints.get<std::string>() == "all") {
                drop.joints.assign(kAllJoints.begin(), kAllJoints.end());
            } else if (joints.is_array() && !joints.empty()) {
                for (size_t j = 0; j < joints.size(); ++j) {
                    drop.joints.push_back(ParseJointName(
                        joints[j], dropWhere + ".joints[" + std::to_string(j) + "]"));
                }
            } else {
                throw SceneError(dropReader.Where("joints"),
                                 "must be \"all\" or a list of joint names");
            }
            dropReader.Finish();
            user.confidence_drops.push_back(std::move(drop));
        }
    }
    reader.Finish();
    return user;
}

// A missing type reads as empty text and fails like a wrong one, so a fault has to name its type.
// The interval is half-open like the others, and its end may equal the scene's length.
WaitFault ParseFault(const Json& json, size_t index, int length) {
    const std::string where = "faults[" + std::to_string(index) + "]";
    ObjectReader reader(json, where);
    const std::string type = reader.Text("type", "");
    if (type != "wait_fails") {
        throw SceneError(reader.Where("type"),
                         "must be \"wait_fails\", found " + Describe(Json(type)));
    }
    WaitFault fault;
    fault.from = reader.RequiredInteger("from", 0, length - 1);
    fault.to = reader.RequiredInteger("to", 1, length);
    if (fault.to <= fault.from) {
        throw SceneError(where, "to must come after from");
    }
    // A fault that names no status counts as a timeout.
    const std::string status = reader.Text("status", "timeout");
    if (status == "timeout") {
        fault.kind = WaitFailure::Timeout;
    } else if (status == "disconnected") {
        fault.kind = WaitFailure::Disconnected;
    } else {
        throw SceneError(reader.Where("status"), "must be \"timeout\" or \"disconnected\", found " +
                                                     Describe(Json(status)));
    }
    reader.Finish();
    return fault;
}

SceneDescription ParseDocument(const Json& document) {
    ObjectReader reader(document, "");
    SceneDescription scene;
    reader.Text("description", "");  // free text for the author
    scene.length = reader.RequiredInteger("length", 1, kMaxFrames);
    scene.loop = reader.Boolean("loop", true);
    scene.version = reader.Integer("version", 1, 1, 2);
    if (reader.Has("sensor")) {
        ParseSensor(reader.At("sensor"), scene.sensor);
    }
    if (reader.Has("background")) {
        ParseBackground(reader.At("background"), scene.background);
    }
    if (reader.Has("users")) {
        const Json& users = reader.Array("users", kMaxUsers);
        int64_t poseKeys = 0;
        for (size_t i = 0; i < users.size(); ++i) {
            UserScript user = ParseUser(users[i], i, scene.length, scene.version);
            poseKeys += CountPoseKeys(user);
            if (poseKeys > kMaxPoseKeys) {
                throw SceneError("users[" + std::to_string(i) + "].timeline",
                                 "the timelines expand to more than " +
                                     std::to_string(kMaxPoseKeys) +
                                     " pose keyframes (the limit for a scene)");
            }
            // An id may come back (a player who left and returns), never twice at once.
            for (const UserScript& earlier : scene.users) {
                if (earlier.id == user.id && user.enter < earlier.exit &&
                    earlier.enter < user.exit) {
                    throw SceneError(
                        "users[" + std::to_string(i) + "].id",
                        "user id " + std::to_string(user.id) + " is used twice at the same time");
                }
            }
            scene.users.push_back(std::move(user));
        }
    }
    if (reader.Has("faults")) {
        const Json& faults = reader.Array("faults", kMaxListEntries);
        for (size_t i = 0; i < faults.size(); ++i) {
            scene.wait_faults.push_back(ParseFault(faults[i], i, scene.length));
        }
    }
    reader.Finish();
    return scene;
}

}  // namespace

// In a scene of 300 frames, tick 300 shows frame 0 when looping and frame 299 otherwise. Negative
// ticks and an empty scene give frame 0, which also keeps a length of zero out of the modulo.
int SceneFrameOfTick(const SceneDescription& scene, int64_t tick) {
    if (tick < 0 || scene.length <= 0) {
        return 0;
    }
    if (scene.loop) {
        return static_cast<int>(tick % scene.length);
    }
    return static_cast<int>(std::min<int64_t>(tick, scene.length - 1));
}

SceneLoadResult ParseSceneText(std::string_view text, const std::string& source,
                               SceneDescription& scene) {
    SceneLoadResult result;
    try {
        if (text.size() > kMaxSceneFileBytes) {
            throw SceneError("", TooLarge(text.size()));
        }
        const Json document = ParseJson(text, kMaxNesting);
        SceneDescription parsed = ParseDocument(document);
        parsed.source = source;
        scene = std::move(parsed);
    } catch (const Json::parse_error& error) {
        result.failure = SceneLoadFailure::Invalid;
        // The library's text starts with "[json.exception.parse_error.101] parse error at ...".
        std::string what = error.what();
        const size_t bracket = what.find("] ");
        if (bracket != std::string::npos) {
            what.erase(0, bracket + 2);
        }
        // ... and may quote the whole token it failed in, which can be as long as the file.
        constexpr std::string_view kLastRead = "; last read: '";
        constexpr size_t kTokenShown = 40;
        if (const size_t token = what.find(kLastRead);
            token != std::string::npos && what.size() > token + kLastRead.size() + kTokenShown) {
            what = what.substr(0, token + kLastRead.size() + kTokenShown) + "...'";
        }
        // The token quoted may hold any byte of the file.
        result.message =
            base::PrintableText(source) + ": not valid JSON: " + base::PrintableText(what);
    } catch (const std::exception& error) {
        result.failure = SceneLoadFailure::Invalid;
        // The scene's own keys and values are already quoted printably in the error.
        result.message = base::PrintableText(source) + ": " + error.what();
    }
    return result;
}

SceneLoadResult LoadSceneFile(const std::string& path, SceneDescription& scene) {
    SceneLoadResult result;
    const std::string shown = base::PrintableText(path);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        result.failure =
            errno == ENOENT ? SceneLoadFailure::NotFound : SceneLoadFailure::Unreadable;
        result.message = shown + ": cannot open the scene file: " + std::strerror(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.failure = SceneLoadFailure::Unreadable;
        result.message = shown + ": cannot read the scene file: not a regular file";
        return result;
    }
    if (static_cast<uintmax_t>(info.st_size) > kMaxSceneFileBytes) {
        result.failure = SceneLoadFailure::Invalid;
        result.message = shown + ": " + TooLarge(static_cast<uintmax_t>(info.st_size));
        return result;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.failure = SceneLoadFailure::Unreadable;
        result.message = shown + ": cannot open the scene file: " + std::strerror(errno);
        return result;
    }
    // One byte more than allowed is enough to tell a file that grew since it was measured.
    std::string text(kMaxSceneFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (file.bad()) {
        result.failure = SceneLoadFailure::Unreadable;
        result.message = shown + ": cannot read the scene file";
        return result;
    }
    return ParseSceneText(text, path, scene);
}

}  // namespace scene
