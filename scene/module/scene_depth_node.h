#pragma once
// The depth node: 16-bit depths in millimetres, 0 where the sensor sees nothing, with the
// scene's field of view (which OpenNI uses to convert between real-world and projective
// coordinates). Mirror and alternative view point capabilities: the image of the same
// scene is already registered to it.

#include <XnModuleCppInterface.h>

#include <mutex>
#include <vector>

#include "scene/module/scene_map_node.h"

namespace scene_module {

// The general property through which the image and user nodes built on a depth node find
// its scene: a SharedScene* (valid while the depth node lives).
inline constexpr const char* kWorldProperty = "Saltiro.World";

class SceneDepthNode : public SceneMapNode<xn::ModuleDepthGenerator>,
                       public virtual xn::ModuleAlternativeViewPointInterface {
public:
    explicit SceneDepthNode(std::shared_ptr<SharedScene> world);
    ~SceneDepthNode() override;

    XnBool IsCapabilitySupported(const XnChar* name) override;
    XnStatus GetGeneralProperty(const XnChar* name, XnUInt32 size, void* buffer) const override;

    XnUInt32 GetDataSize() override;
    XnDepthPixel* GetDepthMap() override;
    XnDepthPixel GetDeviceMaxDepth() override;
    void GetFieldOfView(XnFieldOfView& fov) override;
    XnStatus RegisterToFieldOfViewChange(XnModuleStateChangedHandler handler, void* cookie,
                                         XnCallbackHandle& handle) override;
    void UnregisterFromFieldOfViewChange(XnCallbackHandle handle) override;

    xn::ModuleAlternativeViewPointInterface* GetAlternativeViewPointInterface() override {
        return this;
    }
    XnBool IsViewPointSupported(xn::ProductionNode& other) override;
    XnStatus SetViewPoint(xn::ProductionNode& other) override;
    XnBool IsViewPointAs(xn::ProductionNode& other) override;
    XnStatus ResetViewPoint() override;
    XnStatus RegisterToViewPointChange(XnModuleStateChangedHandler handler, void* cookie,
                                       XnCallbackHandle& handle) override;
    void UnregisterFromViewPointChange(XnCallbackHandle handle) override;

    const std::shared_ptr<SharedScene>& world() const { return world_; }

private:
    void ReadFrame(const scene::ScenePlayback& session) override;
    void OnModeChanged() override;

    std::mutex bufferMutex_;
    std::vector<XnDepthPixel> depth_;
    StateHandlers fovChanged_;
    StateHandlers viewPointChanged_;
};

}  // namespace scene_module
