#pragma once
// The image node: a camera picture of the same scene, RGB24 (or 8-bit grey where the scene
// says so), registered to the depth map of the node it is built on.

#include <XnModuleCppInterface.h>

#include <mutex>
#include <vector>

#include "scene/module/scene_map_node.h"

namespace scene_module {

class SceneImageNode : public SceneMapNode<xn::ModuleImageGenerator> {
public:
    explicit SceneImageNode(std::shared_ptr<SharedScene> world);
    ~SceneImageNode() override;

    XnUInt32 GetDataSize() override;
    XnUInt8* GetImageMap() override;
    XnBool IsPixelFormatSupported(XnPixelFormat format) override;
    XnStatus SetPixelFormat(XnPixelFormat format) override;
    XnPixelFormat GetPixelFormat() override;
    XnStatus RegisterToPixelFormatChange(XnModuleStateChangedHandler handler, void* cookie,
                                         XnCallbackHandle& handle) override;
    void UnregisterFromPixelFormatChange(XnCallbackHandle handle) override;

private:
    void ReadFrame(const scene::ScenePlayback& session) override;
    void OnModeChanged() override;

    std::mutex bufferMutex_;
    std::vector<XnUInt8> image_;
    std::vector<XnUInt8> scratch_;  // a grey picture before mirroring
    StateHandlers formatChanged_;
};

}  // namespace scene_module
