#pragma once
// Which joints OpenNI's skeleton profiles hold, in OpenNI's joint numbers. Shared by every user
// node of ours: the scene sensor's and the depth tracker's.

#include <XnTypes.h>

namespace ni_module {

inline bool IsSkeletonProfile(XnSkeletonProfile profile) {
    return profile >= XN_SKEL_PROFILE_NONE && profile <= XN_SKEL_PROFILE_HEAD_HANDS;
}

inline bool JointInProfile(XnSkeletonProfile profile, XnSkeletonJoint joint) {
    switch (profile) {
        case XN_SKEL_PROFILE_NONE:
            return false;
        case XN_SKEL_PROFILE_ALL:
            return true;
        case XN_SKEL_PROFILE_UPPER:
            return joint == XN_SKEL_HEAD || joint == XN_SKEL_NECK || joint == XN_SKEL_TORSO ||
                   joint == XN_SKEL_LEFT_SHOULDER || joint == XN_SKEL_LEFT_ELBOW ||
                   joint == XN_SKEL_LEFT_HAND || joint == XN_SKEL_RIGHT_SHOULDER ||
                   joint == XN_SKEL_RIGHT_ELBOW || joint == XN_SKEL_RIGHT_HAND;
        case XN_SKEL_PROFILE_LOWER:
            return joint == XN_SKEL_TORSO || joint == XN_SKEL_LEFT_HIP ||
                   joint == XN_SKEL_LEFT_KNEE || joint == XN_SKEL_LEFT_FOOT ||
                   joint == XN_SKEL_RIGHT_HIP || joint == XN_SKEL_RIGHT_KNEE ||
                   joint == XN_SKEL_RIGHT_FOOT;
        case XN_SKEL_PROFILE_HEAD_HANDS:
            return joint == XN_SKEL_HEAD || joint == XN_SKEL_LEFT_HAND ||
                   joint == XN_SKEL_RIGHT_HAND;
    }
    return false;
}

}  // namespace ni_module
