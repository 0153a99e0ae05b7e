/*
 * Serves the depth frames of a shared scene as an OpenNI depth generator. OnModeChanged sizes
 * depth_ for the current mode, ReadFrame copies a rendered frame into it, mirrored if so set, and
 * GetDepthMap hands out its address. bufferMutex_ guards the buffer within these calls, while
 * mode, mirroring and field of view are read from the SharedScene.
 */
#include "scene/module/scene_depth_node.h"

#include <cstring>

#include "scene/camera_projection.h"
#include "scene/module/buffer_sizing.h"
#include "scene/module/map_copy.h"
#include "scene/module/scene_node_identity.h"

namespace scene_module {

SceneDepthNode::SceneDepthNode(std::shared_ptr<SharedScene> world)
    : SceneMapNode(std::move(world), MapKind::Depth) {
    // Sized before Attach, because ReadFrame drops a frame whose pixel count differs from that of
    // depth_.
    OnModeChanged();
    Attach({&modeChanged_, &fovChanged_});
}

SceneDepthNode::~SceneDepthNode() {
    // Has to run here, while the buffer and the handler lists given to Attach still exist; they
    // are gone by the time the base class destructor runs.
    Detach();
}

XnBool SceneDepthNode::IsCapabilitySupported(const XnChar* name) {
    return SceneMapNode::IsCapabilitySupported(name) ||
           std::strcmp(name, XN_CAPABILITY_ALTERNATIVE_VIEW_POINT) == 0;
}

XnStatus SceneDepthNode::GetGeneralProperty(const XnChar* name, XnUInt32 size, void* buffer) const {
    if (std::strcmp(name, kWorldProperty) != 0) {
        return XN_STATUS_NO_SUCH_PROPERTY;
    }
    if (size != sizeof(SharedScene*)) {
        return XN_STATUS_INVALID_BUFFER_SIZE;
    }
    // Copies the bare pointer, so the receiver gets no share in the scene's ownership.
    SharedScene* world = world_.get();
    std::memcpy(buffer, &world, sizeof world);
    return XN_STATUS_OK;
}

void SceneDepthNode::OnModeChanged() {
    const XnMapOutputMode mode = world_->Mode(MapKind::Depth);
    const std::vector<XnMapOutputMode> supported = world_->SupportedModes();
    std::lock_guard lock(bufferMutex_);
    // One value per pixel, so 640 x 480 gives 307200 entries. All are reset to 0, which reads as
    // no depth until the next frame is copied in.
    SizeMapBuffer(depth_, mode, supported, 1);
}

void SceneDepthNode::ReadFrame(const scene::ScenePlayback& session) {
    const scene::SceneFrame& frame = session.depthFrame();
    std::lock_guard lock(bufferMutex_);
    // CopyMap checks no sizes, so this test is what keeps the copy within depth_.
    if (frame.depth_mm.size() != depth_.size()) {
        return;  // rendered before a change of mode; the next frame has the new size
    }
    CopyMap(frame.depth_mm.data(), depth_.data(), frame.width, frame.height, 1,
            world_->Mirrored(MapKind::Depth));
}

XnUInt32 SceneDepthNode::GetDataSize() {
    std::lock_guard lock(bufferMutex_);
    return static_cast<XnUInt32>(depth_.size() * sizeof(XnDepthPixel));
}

// The address survives a mode change as long as the new mode fits the capacity SizeMapBuffer has
// reserved.
XnDepthPixel* SceneDepthNode::GetDepthMap() {
    std::lock_guard lock(bufferMutex_);
    return depth_.data();
}

XnDepthPixel SceneDepthNode::GetDeviceMaxDepth() {
    return world_->WithPlayback([](const scene::ScenePlayback& session) {
        return static_cast<XnDepthPixel>(session.scene().sensor.max_depth_mm);
    });
}

// The scene keeps degrees and OpenNI expects radians: 90 becomes about 1.571.
void SceneDepthNode::GetFieldOfView(XnFieldOfView& fov) {
    world_->WithPlayback([&](const scene::ScenePlayback& session) {
        fov.fHFOV = scene::DegreesToRadians(session.scene().sensor.fov_h_deg);
        fov.fVFOV = scene::DegreesToRadians(session.scene().sensor.fov_v_deg);
    });
}

XnStatus SceneDepthNode::RegisterToFieldOfViewChange(XnModuleStateChangedHandler handler,
                                                     void* cookie, XnCallbackHandle& handle) {
    return fovChanged_.Add(handler, cookie, handle);
}

void SceneDepthNode::UnregisterFromFieldOfViewChange(XnCallbackHandle handle) {
    fovChanged_.Remove(handle);
}

XnBool SceneDepthNode::IsViewPointSupported(xn::ProductionNode& other) {
    return IsSceneSensorNode(other.GetHandle(), XN_NODE_TYPE_IMAGE);
}

XnStatus SceneDepthNode::SetViewPoint(xn::ProductionNode& other) {
    // Depth and image of one scene are drawn from one point already.
    return IsViewPointSupported(other) ? XnStatus{XN_STATUS_OK} : XnStatus{XN_STATUS_BAD_PARAM};
}

// True without a prior SetViewPoint, since that call changes nothing.
XnBool SceneDepthNode::IsViewPointAs(xn::ProductionNode& other) {
    return IsViewPointSupported(other);
}

XnStatus SceneDepthNode::ResetViewPoint() {
    return XN_STATUS_OK;
}

// Handlers are kept so that they can be removed again, but neither SetViewPoint nor ResetViewPoint
// raises them.
XnStatus SceneDepthNode::RegisterToViewPointChange(XnModuleStateChangedHandler handler,
                                                   void* cookie, XnCallbackHandle& handle) {
    return viewPointChanged_.Add(handler, cookie, handle);
}

void SceneDepthNode::UnregisterFromViewPointChange(XnCallbackHandle handle) {
    viewPointChanged_.Remove(handle);
}

}  // namespace scene_module
