#pragma once
// The sensor read interface over OpenNI: the nodes and metadata of sensor_globals.h.

#include "sensor/sensor_source.h"

class OpenNiSensorSource final : public SensorSource {
public:
    SkeletonJointPosition GetSkeletonJointPosition(UserId nUserId, SkeletonJoint eJoint) override;
    void ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                      Point3D* aProjective) override;
    unsigned DepthXRes() override;
    unsigned DepthYRes() override;

    bool ReadFrameMaps(FrameMaps& maps) override;
    int GetUsers(UserId* aUsers, int nCapacity) override;
    bool IsSkeletonTracking(UserId nUserId) override;
    bool IsSkeletonCalibrating(UserId nUserId) override;
};

// The program's one sensor.
SensorSource& TheOpenNiSensor();
