#include "scene/body_shape.h"

namespace scene {
namespace {

void Capsule(std::vector<BodyShape>& shapes, Vec3 a, Vec3 b, float radius, BodyPart part,
             BodyPartLabel label) {
    BodyShape shape;
    shape.capsule = true;
    shape.a = a;
    shape.b = b;
    shape.radius = radius;
    shape.part = part;
    shape.label = label;
    shapes.push_back(shape);
}

void Sphere(std::vector<BodyShape>& shapes, Vec3 centre, float radius, BodyPart part,
            BodyPartLabel label) {
    BodyShape shape;
    shape.a = centre;
    shape.b = centre;
    shape.radius = radius;
    shape.part = part;
    shape.label = label;
    shapes.push_back(shape);
}

Vec3 Normalized(Vec3 v, Vec3 fallback) {
    const float length = Length(v);
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

}  // namespace

void AppendBodyShapes(const BodyPose& pose, float height, float yawDeg, const BodyBuild& build,
                      const Clothing& clothing, std::vector<BodyShape>& shapes) {
    using L = BodyPartLabel;
    const float h = height;
    // The trunk thickens with the girth, the limbs half as much.
    const float g = build.girth;
    const float limb = 1.0f + 0.5f * (g - 1.0f);
    auto at = [&](Joint joint) { return JointOf(pose, joint); };
    const Vec3 head = at(Joint::Head);
    const Vec3 neck = at(Joint::Neck);
    const Vec3 torso = at(Joint::Torso);
    const Vec3 hipCentre = Lerp(at(Joint::LeftHip), at(Joint::RightHip), 0.5f);
    const Vec3 chestTop = Lerp(neck, torso, 0.25f);
    // From the foot to the toes of a body facing the sensor, turned as the body is.
    float toesX = 0.0f, toesZ = -0.08f * h;
    if (yawDeg != 0.0f) {
        TurnInFloorPlane(toesX, toesZ, yawDeg);
    }

    const float headRadius = 0.062f * h * build.head;
    Sphere(shapes, head, headRadius, BodyPart::Head, L::Head);
    Capsule(shapes, head, neck, 0.03f * h, BodyPart::Skin, L::Neck);
    Capsule(shapes, chestTop, torso, 0.085f * h * g, BodyPart::Shirt, L::Trunk);
    {
        // Above the shoulders' line the chest's rounded top shows between them as the neck.
        BodyShape& chest = shapes.back();
        const Vec3 shoulders = Lerp(at(Joint::LeftShoulder), at(Joint::RightShoulder), 0.5f);
        const Vec3 up = Normalized(neck - hipCentre, Vec3{0, 1, 0});
        chest.label_above = L::Neck;
        chest.split_point = shoulders + up * (0.02f * h);
        chest.split_normal = up;
    }
    Capsule(shapes, at(Joint::LeftShoulder), at(Joint::RightShoulder), 0.045f * h * limb,
            BodyPart::Shirt, L::Trunk);
    // A coat hides whatever lies wholly inside it, which then need not be drawn: the upper arms
    // inside the sleeves, and the belly and pelvis inside its trunk and skirt while the spine
    // is straight (as every posture keeps it; joints set by hand may bend it).
    const bool coat = clothing.coat;
    const Vec3 spine = hipCentre - neck;
    const float spineSquared = Dot(spine, spine);
    const Vec3 offSpine =
        (torso - neck) -
        spine * (spineSquared > 0.0f ? Dot(torso - neck, spine) / spineSquared : 0.0f);
    const bool coatHidesPelvis = coat && Dot(offSpine, offSpine) < 1.0f;
    if (!coatHidesPelvis) {
        Capsule(shapes, torso, Lerp(torso, hipCentre, 0.6f), 0.078f * h * g, BodyPart::Shirt,
                L::Trunk);
        // The pelvis: trousers from the waist down.
        Capsule(shapes, at(Joint::LeftHip), at(Joint::RightHip), 0.066f * h * g, BodyPart::Trousers,
                L::Trunk);
        Sphere(shapes, Lerp(torso, hipCentre, 0.85f), 0.072f * h * g, BodyPart::Trousers, L::Trunk);
    }

    const struct {
        Joint shoulder, elbow, hand, hip, knee, foot;
        BodyPartLabel upperArm, forearm, palm, thigh, shin, sole;
    } sides[] = {
        {Joint::LeftShoulder, Joint::LeftElbow, Joint::LeftHand, Joint::LeftHip, Joint::LeftKnee,
         Joint::LeftFoot, L::LeftUpperArm, L::LeftForearm, L::LeftHand, L::LeftThigh, L::LeftShin,
         L::LeftFoot},
        {Joint::RightShoulder, Joint::RightElbow, Joint::RightHand, Joint::RightHip,
         Joint::RightKnee, Joint::RightFoot, L::RightUpperArm, L::RightForearm, L::RightHand,
         L::RightThigh, L::RightShin, L::RightFoot},
    };
    for (const auto& side : sides) {
        if (!coat) {
            Capsule(shapes, at(side.shoulder), at(side.elbow), 0.032f * h * limb, BodyPart::Shirt,
                    side.upperArm);
        }
        Capsule(shapes, at(side.elbow), at(side.hand), 0.026f * h * limb, BodyPart::Skin,
                side.forearm);
        Sphere(shapes, at(side.hand), 0.034f * h * limb, BodyPart::Skin, side.palm);
        Capsule(shapes, at(side.hip), at(side.knee), 0.05f * h * limb, BodyPart::Trousers,
                side.thigh);
        Capsule(shapes, at(side.knee), at(side.foot), 0.038f * h * limb, BodyPart::Trousers,
                side.shin);
        const Vec3 foot = at(side.foot);
        const Vec3 toes{yawDeg != 0.0f ? foot.x + toesX : foot.x, foot.y - 0.01f * h,
                        foot.z + toesZ};
        Capsule(shapes, foot, toes, 0.028f * h, BodyPart::Shoes, side.sole);
    }

    if (!clothing.coat && !clothing.skirt && clothing.hair_mm <= 0.0f && !clothing.long_hair) {
        return;
    }
    // Clothes and hair lie around the body's own frame, whichever way it faces or bends.
    const BodyFrame frame = FrameAtShoulder(pose, true);
    // Cloth hanging from the hips round both thighs to `reach` of the way to the knees: a tube
    // round each thigh and one down the middle that fills the valley between them; the middle
    // one's pixels count as the thigh on their side of the body's centre plane.
    const auto hangFromHips = [&](float reach, float radius, BodyPart part) {
        for (const auto& side : sides) {
            Capsule(shapes, at(side.hip), Lerp(at(side.hip), at(side.knee), reach), radius, part,
                    side.thigh);
        }
        const Vec3 knees = Lerp(at(Joint::LeftKnee), at(Joint::RightKnee), 0.5f);
        Capsule(shapes, hipCentre, Lerp(hipCentre, knees, reach), radius, part, L::RightThigh);
        BodyShape& middle = shapes.back();
        middle.label_above = L::LeftThigh;
        middle.split_point = hipCentre;
        middle.split_normal = frame.left;
    };
    if (clothing.coat) {
        const float cloth = 0.018f * h;
        Capsule(shapes, Lerp(neck, torso, 0.45f), hipCentre, 0.085f * h * g + cloth, BodyPart::Coat,
                L::Trunk);
        Capsule(shapes, at(Joint::LeftShoulder), at(Joint::RightShoulder),
                0.045f * h * limb + cloth, BodyPart::Coat, L::Trunk);
        for (const auto& side : sides) {
            Capsule(shapes, at(side.shoulder), at(side.elbow), 0.032f * h * limb + 0.7f * cloth,
                    BodyPart::Coat, side.upperArm);
        }
        hangFromHips(0.55f, 0.066f * h * g + 0.012f * h, BodyPart::Coat);
    }
    if (clothing.skirt) {
        hangFromHips(0.8f, 0.066f * h * g + 0.008f * h, BodyPart::Skirt);
    }
    if (clothing.hair_mm > 0.0f) {
        // A larger sphere set back from the head: over the top, the back and the sides, while
        // its front stays behind the face.
        const float v = clothing.hair_mm;
        const Vec3 up = Normalized(head - neck, frame.up);
        const Vec3 back = Normalized(frame.back - up * Dot(frame.back, up), frame.back);
        Sphere(shapes, head + back * (1.15f * v) + up * (0.25f * v), headRadius + v, BodyPart::Hair,
               L::Head);
    }
    if (clothing.long_hair) {
        Capsule(shapes, head + frame.back * (0.5f * headRadius),
                neck + frame.back * (0.055f * h) - frame.up * (0.09f * h), 0.045f * h,
                BodyPart::Hair, L::Head);
    }
}

}  // namespace scene
