/*
 * Turns a posed skeleton into a flat list of solids for drawing. Sizes are fractions of the body's
 * height, so a taller body also gets thicker limbs. Joint positions are taken just as the pose
 * holds them, and the yaw is used for the toes alone, which have no joint of their own to carry
 * the turn. The new shapes go after whatever the list already holds.
 */
#include "scene/body_shape.h"

namespace scene {
namespace {

void Capsule(std::vector<BodyShape>& shapes, Vec3 a, Vec3 b, float radius, BodyPart part) {
    shapes.push_back(BodyShape{true, a, b, radius, part});
}

// Both ends are set to the centre, so code that reads `b` finds an axis of zero length rather than
// a stray point.
void Sphere(std::vector<BodyShape>& shapes, Vec3 centre, float radius, BodyPart part) {
    shapes.push_back(BodyShape{false, centre, centre, radius, part});
}

}  // namespace

void AppendBodyShapes(const BodyPose& pose, float height, float yawDeg,
                      std::vector<BodyShape>& shapes) {
    const float h = height;
    auto at = [&](Joint joint) { return JointOf(pose, joint); };
    const Vec3 head = at(Joint::Head);
    const Vec3 neck = at(Joint::Neck);
    const Vec3 torso = at(Joint::Torso);
    const Vec3 hipCentre = Lerp(at(Joint::LeftHip), at(Joint::RightHip), 0.5f);
    const Vec3 chestTop = Lerp(neck, torso, 0.25f);
    // From the foot to the toes of a body facing the sensor, turned as the body is.
    float toesX = 0.0f, toesZ = -0.08f * h;
    // At a height of 1750 the toes lie 140 mm in front of the foot, at offset (0, -140); a yaw of
    // 90 degrees moves that offset to (140, 0), the body's own left.
    if (yawDeg != 0.0f) {
        TurnInFloorPlane(toesX, toesZ, yawDeg);
    }

    Sphere(shapes, head, 0.062f * h, BodyPart::Head);
    Capsule(shapes, head, neck, 0.03f * h, BodyPart::Skin);
    Capsule(shapes, chestTop, torso, 0.085f * h, BodyPart::Shirt);
    Capsule(shapes, at(Joint::LeftShoulder), at(Joint::RightShoulder), 0.045f * h, BodyPart::Shirt);
    Capsule(shapes, torso, Lerp(torso, hipCentre, 0.6f), 0.078f * h, BodyPart::Shirt);
    // The pelvis: trousers from the waist down.
    Capsule(shapes, at(Joint::LeftHip), at(Joint::RightHip), 0.066f * h, BodyPart::Trousers);
    Sphere(shapes, Lerp(torso, hipCentre, 0.85f), 0.072f * h, BodyPart::Trousers);

    const struct {
        Joint shoulder, elbow, hand, hip, knee, foot;
    } sides[] = {
        {Joint::LeftShoulder, Joint::LeftElbow, Joint::LeftHand, Joint::LeftHip, Joint::LeftKnee,
         Joint::LeftFoot},
        {Joint::RightShoulder, Joint::RightElbow, Joint::RightHand, Joint::RightHip,
         Joint::RightKnee, Joint::RightFoot},
    };
    for (const auto& side : sides) {
        Capsule(shapes, at(side.shoulder), at(side.elbow), 0.032f * h, BodyPart::Shirt);
        Capsule(shapes, at(side.elbow), at(side.hand), 0.026f * h, BodyPart::Skin);
        Sphere(shapes, at(side.hand), 0.034f * h, BodyPart::Skin);
        Capsule(shapes, at(side.hip), at(side.knee), 0.05f * h, BodyPart::Trousers);
        Capsule(shapes, at(side.knee), at(side.foot), 0.038f * h, BodyPart::Trousers);
        const Vec3 foot = at(side.foot);
        const Vec3 toes{yawDeg != 0.0f ? foot.x + toesX : foot.x, foot.y - 0.01f * h,
                        foot.z + toesZ};
        Capsule(shapes, foot, toes, 0.028f * h, BodyPart::Shoes);
    }
}

}  // namespace scene
