#pragma once
// What the code above the sensor reads of it, and nothing more: the maps of the current frame,
// the users and their skeleton states, joint positions in real-world millimetres with their
// confidences, and the conversion from real-world to depth-map (projective) coordinates.
//
// Implemented over OpenNI by OpenNiSensorSource (sensor/openni_sensor_source.h) and over plain
// fixtures in tests, so that the viewer and the games include no OpenNI header. The reads mirror
// the OpenNI calls they stand for, one call each, in the order the caller makes them; nothing
// is cached. Every call is made on the user-interface thread while it holds g_sensorLock
// (sensor/sensor_state.h), so no wait refreshes the data in the middle of a frame.

#include <cstdint>

using UserId = uint32_t;

// OpenNI's XnSkeletonJoint numbers (the OpenNI implementation checks all 24 at compile time).
enum SkeletonJoint : int {
    JOINT_HEAD = 1,
    JOINT_NECK = 2,
    JOINT_TORSO = 3,
    JOINT_WAIST = 4,
    JOINT_LEFT_COLLAR = 5,
    JOINT_LEFT_SHOULDER = 6,
    JOINT_LEFT_ELBOW = 7,
    JOINT_LEFT_WRIST = 8,
    JOINT_LEFT_HAND = 9,
    JOINT_LEFT_FINGERTIP = 10,
    JOINT_RIGHT_COLLAR = 11,
    JOINT_RIGHT_SHOULDER = 12,
    JOINT_RIGHT_ELBOW = 13,
    JOINT_RIGHT_WRIST = 14,
    JOINT_RIGHT_HAND = 15,
    JOINT_RIGHT_FINGERTIP = 16,
    JOINT_LEFT_HIP = 17,
    JOINT_LEFT_KNEE = 18,
    JOINT_LEFT_ANKLE = 19,
    JOINT_LEFT_FOOT = 20,
    JOINT_RIGHT_HIP = 21,
    JOINT_RIGHT_KNEE = 22,
    JOINT_RIGHT_ANKLE = 23,
    JOINT_RIGHT_FOOT = 24,
};

// A point in real-world millimetres, or in projective coordinates (x and y in depth-map pixels,
// z the depth in millimetres). Laid out as OpenNI's XnPoint3D.
struct Point3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

// A joint as OpenNI's XnSkeletonJointPosition gives it.
struct SkeletonJointPosition {
    Point3D position;          // real-world millimetres
    float fConfidence = 0.0f;  // 0 to 1; a joint counts from 0.5
};

// One frame as the sensor gives it. All maps start with the top row and stay valid until the
// next wait for an update.
struct FrameMaps {
    int width = 0;  // of the depth and label maps; the frame buffer takes this size
    int height = 0;
    const uint16_t* depth_mm = nullptr;  // width x height
    const uint16_t* labels = nullptr;    // width x height user labels; null: every label is 0
    int imageWidth = 0;
    int imageHeight = 0;
    const uint8_t* rgb = nullptr;  // imageWidth x imageHeight, red, green, blue per pixel
};

// The skeleton reads: what the overlay and the games use.
class JointSource {
public:
    virtual ~JointSource() = default;

    // The joint of a user (xnGetSkeletonJointPosition). A query that fails gives confidence 0.
    virtual SkeletonJointPosition GetSkeletonJointPosition(UserId nUserId,
                                                           SkeletonJoint eJoint) = 0;

    // Converts nCount real-world points to projective ones in one call
    // (xnConvertRealWorldToProjective on the depth node).
    virtual void ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                              Point3D* aProjective) = 0;

    // The resolution of the depth map as the frame last read it (g_depthMeta); 0 before the
    // first frame.
    virtual unsigned DepthXRes() = 0;
    virtual unsigned DepthYRes() = 0;
};

// Everything a frame reads of the sensor.
class SensorSource : public JointSource {
public:
    // Reads the current depth, image and label maps. False when the depth map is missing: the
    // frame is then skipped. A sensor without a camera image gives a black one of the depth
    // map's size. Labels that are missing, or not of the depth map's
    // size, come back null (label 0 everywhere).
    virtual bool ReadFrameMaps(FrameMaps& maps) = 0;

    // The users the sensor knows now, in its order, at most nCapacity of them (xnGetUsers).
    // 0 when there is no user node or the query fails.
    virtual int GetUsers(UserId* aUsers, int nCapacity) = 0;

    virtual bool IsSkeletonTracking(UserId nUserId) = 0;
    virtual bool IsSkeletonCalibrating(UserId nUserId) = 0;
};
