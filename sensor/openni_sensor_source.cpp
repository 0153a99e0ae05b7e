#include "sensor/openni_sensor_source.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "sensor/sensor_globals.h"

// Our joint numbers are OpenNI's, every one of them.
constexpr bool SameJoint(SkeletonJoint eOurs, XnSkeletonJoint eOpenNi) {
    return static_cast<int>(eOurs) == static_cast<int>(eOpenNi);
}
static_assert(SameJoint(JOINT_HEAD, XN_SKEL_HEAD) && SameJoint(JOINT_NECK, XN_SKEL_NECK) &&
              SameJoint(JOINT_TORSO, XN_SKEL_TORSO) && SameJoint(JOINT_WAIST, XN_SKEL_WAIST) &&
              SameJoint(JOINT_LEFT_COLLAR, XN_SKEL_LEFT_COLLAR) &&
              SameJoint(JOINT_LEFT_SHOULDER, XN_SKEL_LEFT_SHOULDER) &&
              SameJoint(JOINT_LEFT_ELBOW, XN_SKEL_LEFT_ELBOW) &&
              SameJoint(JOINT_LEFT_WRIST, XN_SKEL_LEFT_WRIST) &&
              SameJoint(JOINT_LEFT_HAND, XN_SKEL_LEFT_HAND) &&
              SameJoint(JOINT_LEFT_FINGERTIP, XN_SKEL_LEFT_FINGERTIP) &&
              SameJoint(JOINT_RIGHT_COLLAR, XN_SKEL_RIGHT_COLLAR) &&
              SameJoint(JOINT_RIGHT_SHOULDER, XN_SKEL_RIGHT_SHOULDER) &&
              SameJoint(JOINT_RIGHT_ELBOW, XN_SKEL_RIGHT_ELBOW) &&
              SameJoint(JOINT_RIGHT_WRIST, XN_SKEL_RIGHT_WRIST) &&
              SameJoint(JOINT_RIGHT_HAND, XN_SKEL_RIGHT_HAND) &&
              SameJoint(JOINT_RIGHT_FINGERTIP, XN_SKEL_RIGHT_FINGERTIP) &&
              SameJoint(JOINT_LEFT_HIP, XN_SKEL_LEFT_HIP) &&
              SameJoint(JOINT_LEFT_KNEE, XN_SKEL_LEFT_KNEE) &&
              SameJoint(JOINT_LEFT_ANKLE, XN_SKEL_LEFT_ANKLE) &&
              SameJoint(JOINT_LEFT_FOOT, XN_SKEL_LEFT_FOOT) &&
              SameJoint(JOINT_RIGHT_HIP, XN_SKEL_RIGHT_HIP) &&
              SameJoint(JOINT_RIGHT_KNEE, XN_SKEL_RIGHT_KNEE) &&
              SameJoint(JOINT_RIGHT_ANKLE, XN_SKEL_RIGHT_ANKLE) &&
              SameJoint(JOINT_RIGHT_FOOT, XN_SKEL_RIGHT_FOOT));
static_assert(sizeof(Point3D) == sizeof(XnPoint3D) &&
              offsetof(Point3D, Z) == offsetof(XnPoint3D, Z));
static_assert(std::is_same_v<UserId, XnUserID>);

SkeletonJointPosition OpenNiSensorSource::GetSkeletonJointPosition(UserId nUserId,
                                                                   SkeletonJoint eJoint) {
    XnSkeletonJointPosition joint{};
    if (g_userNode == nullptr ||
        xnGetSkeletonJointPosition(g_userNode, nUserId, static_cast<XnSkeletonJoint>(eJoint),
                                   &joint) != XN_STATUS_OK) {
        // A missing user node and a failed query both give a default-constructed result, so the
        // caller gets no separate error.
        return {};
    }
    return {{joint.position.X, joint.position.Y, joint.position.Z}, joint.fConfidence};
}

void OpenNiSensorSource::ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                                      Point3D* aProjective) {
    // In chunks through OpenNI's own point type; the layouts agree (checked above).
    constexpr int kChunk = 16;
    XnPoint3D aIn[kChunk];
    XnPoint3D aOut[kChunk];
    for (int nDone = 0; nDone < nCount; nDone += kChunk) {
        const int n = std::min(kChunk, nCount - nDone);
        std::memcpy(aIn, aRealWorld + nDone, sizeof(XnPoint3D) * static_cast<size_t>(n));
        std::memcpy(aOut, aIn, sizeof(aOut[0]) * static_cast<size_t>(n));
        if (g_depthNode != nullptr) {
            xnConvertRealWorldToProjective(g_depthNode, static_cast<XnUInt32>(n), aIn, aOut);
        }
        if (g_bMirrorMaps) {
            // The maps are turned about their middle; so are the points on them.
            const float fLastColumn = static_cast<float>(g_depthMeta.XRes()) - 1.0f;
            for (int i = 0; i < n; ++i) {
                aOut[i].X = fLastColumn - aOut[i].X;
            }
        }
        std::memcpy(aProjective + nDone, aOut, sizeof(XnPoint3D) * static_cast<size_t>(n));
    }
}

unsigned OpenNiSensorSource::DepthXRes() {
    return g_depthMeta.XRes();
}

unsigned OpenNiSensorSource::DepthYRes() {
    return g_depthMeta.YRes();
}

namespace {

// Each row of a width x height map of `nChannels` values per pixel, turned left to right.
template <typename T>
const T* Mirrored(const T* pSource, int nWidth, int nHeight, int nChannels, std::vector<T>& out) {
    const size_t nRow = static_cast<size_t>(nWidth) * static_cast<size_t>(nChannels);
    out.resize(nRow * static_cast<size_t>(nHeight));
    for (int y = 0; y < nHeight; ++y) {
        const T* pIn = pSource + nRow * static_cast<size_t>(y);
        T* pOut = out.data() + nRow * static_cast<size_t>(y);
        for (int x = 0; x < nWidth; ++x) {
            std::memcpy(pOut + static_cast<size_t>(nWidth - 1 - x) * nChannels,
                        pIn + static_cast<size_t>(x) * nChannels, sizeof(T) * nChannels);
        }
    }
    return out.data();
}

}  // namespace

bool OpenNiSensorSource::ReadFrameMaps(FrameMaps& maps) {
    if (g_sensorContext == nullptr || g_depthNode == nullptr) {
        return false;
    }
    xnGetDepthMetaData(g_depthNode, g_depthMeta.GetUnderlying());
    const bool bLabels =
        g_userNode != nullptr &&
        xnGetUserPixels(g_userNode, 0, g_sceneMeta.GetUnderlying()) == XN_STATUS_OK &&
        g_sceneMeta.Data() != nullptr && g_sceneMeta.XRes() == g_depthMeta.XRes() &&
        g_sceneMeta.YRes() == g_depthMeta.YRes();

    maps.width = static_cast<int>(g_depthMeta.XRes());
    maps.height = static_cast<int>(g_depthMeta.YRes());
    maps.depth_mm = g_depthMeta.Data();
    maps.labels = bLabels ? g_sceneMeta.Data() : nullptr;
    if (g_imageNode != nullptr) {
        xnGetImageMetaData(g_imageNode, g_imageMeta.GetUnderlying());
        maps.imageWidth = static_cast<int>(g_imageMeta.XRes());
        maps.imageHeight = static_cast<int>(g_imageMeta.YRes());
        maps.rgb = g_imageMeta.Data();
    } else {
        // A depth-only sensor: the camera's pixels are black.
        maps.imageWidth = maps.width;
        maps.imageHeight = maps.height;
        const size_t nBytes = static_cast<size_t>(std::max(maps.width, 0)) *
                              static_cast<size_t>(std::max(maps.height, 0)) * 3;
        if (m_blackImage.size() != nBytes) {
            m_blackImage.assign(nBytes, 0);
        }
        maps.rgb = m_blackImage.data();
    }
    if (maps.depth_mm == nullptr || maps.rgb == nullptr || maps.width <= 0 || maps.height <= 0) {
        return false;
    }
    if (g_bMirrorMaps) {
        maps.depth_mm = Mirrored(maps.depth_mm, maps.width, maps.height, 1, m_mirroredDepth);
        if (maps.labels != nullptr) {
            maps.labels = Mirrored(maps.labels, maps.width, maps.height, 1, m_mirroredLabels);
        }
        if (maps.rgb != m_blackImage.data()) {
            maps.rgb = Mirrored(maps.rgb, maps.imageWidth, maps.imageHeight, 3, m_mirroredImage);
        }
    }
    return true;
}

int OpenNiSensorSource::GetUsers(UserId* aUsers, int nCapacity) {
    if (g_userNode == nullptr || nCapacity <= 0) {
        return 0;
    }
    // nUsers carries the capacity in and the number of users out. It has 16 bits, so the capacity
    // is clamped first: 70000 becomes 65535, where a bare cast would leave 4464.
    XnUInt16 nUsers = static_cast<XnUInt16>(std::min(nCapacity, 0xFFFF));
    if (xnGetUsers(g_userNode, aUsers, &nUsers) != XN_STATUS_OK) {
        return 0;
    }
    return std::min<int>(nUsers, nCapacity);
}

bool OpenNiSensorSource::IsSkeletonTracking(UserId nUserId) {
    return g_userNode != nullptr && xnIsSkeletonTracking(g_userNode, nUserId);
}

bool OpenNiSensorSource::IsSkeletonCalibrating(UserId nUserId) {
    return g_userNode != nullptr && xnIsSkeletonCalibrating(g_userNode, nUserId);
}

SensorSource& TheOpenNiSensor() {
    // Constructed on the first call and shared by later ones; the object has no fields of its own,
    // as its state lives in the sensor globals.
    static OpenNiSensorSource sensor;
    return sensor;
}
