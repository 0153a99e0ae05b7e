#pragma once
// The sensor read interface over OpenNI: the nodes and metadata of sensor_globals.h.

#include <cstdint>
#include <vector>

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

private:
    // A black camera image for a sensor without one, and the maps turned left to right when
    // the program mirrors them itself (g_bMirrorMaps); valid until the next ReadFrameMaps.
    std::vector<uint8_t> m_blackImage;
    std::vector<uint16_t> m_mirroredDepth;
    std::vector<uint16_t> m_mirroredLabels;
    std::vector<uint8_t> m_mirroredImage;
};

// The program's one sensor.
SensorSource& TheOpenNiSensor();
