#pragma once
// A sensor that knows only joints: each test places the joints of its users, and the
// conversion to projective coordinates is a fixed linear one, so that what a piece of code
// draws tells whether it converted its joints (a real-world position is never a pixel).

#include <map>
#include <utility>

#include "sensor/sensor_source.h"

namespace games_test {

class FixtureJointSource : public JointSource {
public:
    // The projection: pixel x = kCentreX + X / 2, pixel y = kCentreY - Y / 2 (y grows upwards in
    // the real world, downwards in the picture), depth unchanged.
    static constexpr float kCentreX = 320.0f;
    static constexpr float kCentreY = 240.0f;

    SkeletonJointPosition GetSkeletonJointPosition(UserId nUserId, SkeletonJoint eJoint) override {
        const auto found = m_joints.find({nUserId, eJoint});
        return found != m_joints.end() ? found->second : SkeletonJointPosition{};
    }

    void ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                      Point3D* aProjective) override {
        for (int i = 0; i < nCount; ++i) {
            aProjective[i] = Point3D{kCentreX + aRealWorld[i].X / 2.0f,
                                     kCentreY - aRealWorld[i].Y / 2.0f, aRealWorld[i].Z};
        }
    }

    unsigned DepthXRes() override { return m_nXRes; }
    unsigned DepthYRes() override { return m_nYRes; }

    void SetResolution(unsigned nXRes, unsigned nYRes) {
        m_nXRes = nXRes;
        m_nYRes = nYRes;
    }

    // Places a joint at depth-map pixel (x, y), fZ millimetres away.
    void Place(UserId nUserId, SkeletonJoint eJoint, float x, float y, float fZ,
               float fConfidence = 1.0f) {
        m_joints[{nUserId, eJoint}] = SkeletonJointPosition{
            Point3D{(x - kCentreX) * 2.0f, (kCentreY - y) * 2.0f, fZ}, fConfidence};
    }

    void SetConfidence(UserId nUserId, SkeletonJoint eJoint, float fConfidence) {
        m_joints[{nUserId, eJoint}].fConfidence = fConfidence;
    }

    void Forget(UserId nUserId, SkeletonJoint eJoint) { m_joints.erase({nUserId, eJoint}); }

private:
    std::map<std::pair<UserId, SkeletonJoint>, SkeletonJointPosition> m_joints;
    unsigned m_nXRes = 640;
    unsigned m_nYRes = 480;
};

}  // namespace games_test
