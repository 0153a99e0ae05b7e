#pragma once
// A body as the renderer draws it: spheres and capsules around the joints, each with the part
// of the body (and so the colour) it stands for and the body-part label it gives its pixels.
// Every joint lies inside a shape, so a joint projects onto its own user's pixels unless
// something nearer hides it.

#include <vector>

#include "scene/body_pose.h"
#include "scene/scene_description.h"
#include "scene/scene_frame.h"
#include "scene/vec3.h"

namespace scene {

// What a shape is made of, for its colour.
enum class BodyPart { Head, Skin, Shirt, Trousers, Shoes, Hair, Coat, Skirt };

struct BodyShape {
    bool capsule = false;  // else a sphere around `a`
    Vec3 a, b;             // b: the capsule's other end
    float radius = 0;
    BodyPart part = BodyPart::Skin;
    BodyPartLabel label = BodyPartLabel::None;
    // Where the shape's surface lies beyond the plane through `split_point` with normal
    // `split_normal`, its pixels show `label_above` instead (the top of the chest between the
    // shoulders is the neck's base). Only the labels split: shape and colour are one.
    BodyPartLabel label_above = BodyPartLabel::None;
    Vec3 split_point, split_normal;
};

// Appends the shapes of one body of height `height` in pose `pose` to `shapes`: its build's
// thickness and the clothes that widen it. The toes point where a body turned by `yawDeg`
// faces (body_pose.h).
void AppendBodyShapes(const BodyPose& pose, float height, float yawDeg, const BodyBuild& build,
                      const Clothing& clothing, std::vector<BodyShape>& shapes);

}  // namespace scene
