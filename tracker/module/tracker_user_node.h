#pragma once
// The user generator over a depth node: it reads the depth node's map at each update that
// brings a new depth frame, runs the tracker on it and raises the frame's events (new and
// lost users, calibration start and end) from inside the update, on the thread that waits.
// It offers the skeleton capability (the fifteen joints; calibration needs no pose) and no
// pose detection. Queries may come from any thread.

#include <XnModuleCppInterface.h>

#include <mutex>
#include <vector>

#include "ni_module/module/callback_list.h"
#include "ni_module/module/skeleton_capability.h"
#include "ni_module/module/user_node_parts.h"
#include "tracker/depth_tracker.h"

namespace tracker_module {

class TrackerUserNode : public ni_module::UserEvents, public ni_module::SkeletonCapability {
public:
    // `depth` is the node OpenNI built this one on; it outlives this node.
    explicit TrackerUserNode(XnNodeHandle depth);
    // Ends the registration made by Init, so the depth node has to be alive still.
    ~TrackerUserNode() override;
    // Registers with the depth node; call once before handing the node to OpenNI.
    XnStatus Init();

    XnBool IsCapabilitySupported(const XnChar* name) override;

    // Generator.
    XnStatus StartGenerating() override;
    XnBool IsGenerating() override { return generating_; }
    void StopGenerating() override;
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                               XnCallbackHandle& handle) override;
    void UnregisterFromGenerationRunningChange(XnCallbackHandle handle) override;
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                        XnCallbackHandle& handle) override;
    void UnregisterFromNewDataAvailable(XnCallbackHandle handle) override;
    // Sets `timestamp` whether or not there is new data.
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
    // Runs the user and calibration handlers before it returns, so a slow handler delays the whole
    // update.
    XnStatus UpdateData() override;
    // No data is offered through the generic generator interface; labels are fetched with
    // GetUserPixels.
    XnUInt32 GetDataSize() override { return 0; }
    XnUInt64 GetTimestamp() override;
    XnUInt32 GetFrameID() override;

    // User generator.
    XnUInt16 GetNumberOfUsers() override;
    XnStatus GetUsers(XnUserID* users, XnUInt16& count) override;
    XnStatus GetCoM(XnUserID user, XnPoint3D& com) override;
    XnStatus GetUserPixels(XnUserID user, XnSceneMetaData* scene) override;
    xn::ModuleSkeletonInterface* GetSkeletonInterface() override { return this; }

    // Skeleton.
    XnStatus GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                      XnSkeletonJointPosition& position) override;
    XnBool NeedPoseForCalibration() override { return FALSE; }
    XnStatus GetCalibrationPose(XnChar* pose) override;

private:
    bool KnowsUser(XnUserID user) override;
    bool UserIs(XnUserID user, ni_module::UserState state) override;
    XnStatus Change(XnUserID user, ni_module::UserChange change, bool force) override;
    static void XN_CALLBACK_TYPE OnDepthNewData(XnNodeHandle, void* self);
    void RaiseEvent(const tracker::TrackerEvent& event);

    XnNodeHandle depth_;
    // Null until Init registers; the destructor goes by this to know whether there is something to
    // undo.
    XnCallbackHandle depthNewData_ = nullptr;
    bool generating_ = false;

    mutable std::mutex mutex_;  // the tracker and the delivered frame
    tracker::DepthTracker tracker_;
    ni_module::UserLabelMap labels_;
    XnMapOutputMode mode_{};
    XnUInt32 frameId_ = 0;  // the depth frame the data shows; 0 before the first
    XnUInt64 timestamp_ = 0;
    bool newFrame_ = false;

    ni_module::StateHandlers newData_, generationChanged_;
};

}  // namespace tracker_module
