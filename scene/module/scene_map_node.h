/*
 * Adds output modes and mirroring to SceneGenerator for nodes that deliver a map. Both settings
 * live in the shared world under the node's MapKind, not in the node, so other nodes on the same
 * scene can read them. A change goes to the world first and then to the registered handlers; for a
 * mode change the first handler is the node's own and leads to the derived OnModeChanged.
 */
#pragma once
// What the depth and image nodes share as map generators: output modes and mirroring.

#include <XnModuleCppInterface.h>

#include "scene/module/scene_generator.h"

namespace scene_module {

// A derived class has to size its buffers once in its own constructor: the handler added here runs
// only on later changes, and OnModeChanged is still pure while this base is being built.
template <typename Interface>
class SceneMapNode : public SceneGenerator<Interface>, public virtual xn::ModuleMirrorInterface {
public:
    SceneMapNode(std::shared_ptr<SharedScene> world, MapKind kind)
        : SceneGenerator<Interface>(std::move(world)), kind_(kind) {
        // First on the list, so the node has resized its buffers before anyone hears of it.
        modeChanged_.Add(&SceneMapNode::ModeChangedThunk, this);
    }

    XnBool IsCapabilitySupported(const XnChar* name) override {
        return std::strcmp(name, XN_CAPABILITY_MIRROR) == 0;
    }

    // Output modes.
    XnUInt32 GetSupportedMapOutputModesCount() override {
        return static_cast<XnUInt32>(this->world_->SupportedModes().size());
    }
    // On entry count is the room in modes, on success the number written. With three supported
    // modes, room for five comes back as three, while room for two fails and leaves both arguments
    // untouched.
    XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override {
        const std::vector<XnMapOutputMode> supported = this->world_->SupportedModes();
        if (count < supported.size()) {
            return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
        }
        for (size_t i = 0; i < supported.size(); ++i) {
            modes[i] = supported[i];
        }
        count = static_cast<XnUInt32>(supported.size());
        return XN_STATUS_OK;
    }
    XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override {
        const XnStatus status = this->world_->SetMode(kind_, mode);
        // A mode the world refuses reaches no handler, so the buffers keep the size that fits the
        // mode still in force.
        if (status == XN_STATUS_OK) {
            RaiseStateChanged(modeChanged_);
        }
        return status;
    }
    XnStatus GetMapOutputMode(XnMapOutputMode& mode) override {
        mode = this->world_->Mode(kind_);
        return XN_STATUS_OK;
    }
    XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler handler, void* cookie,
                                           XnCallbackHandle& handle) override {
        return modeChanged_.Add(handler, cookie, handle);
    }
    void UnregisterFromMapOutputModeChange(XnCallbackHandle handle) override {
        modeChanged_.Remove(handle);
    }

    // Mirroring: applies from the next frame on.
    xn::ModuleMirrorInterface* GetMirrorInterface() override { return this; }
    XnStatus SetMirror(XnBool mirror) override {
        // XnBool is an integer type, so any nonzero value counts as true. Handlers are told of
        // each call, even one that sets the value already in force.
        this->world_->SetMirrored(kind_, mirror != FALSE);
        RaiseStateChanged(mirrorChanged_);
        return XN_STATUS_OK;
    }
    XnBool IsMirrored() override { return this->world_->Mirrored(kind_); }
    XnStatus RegisterToMirrorChange(XnModuleStateChangedHandler handler, void* cookie,
                                    XnCallbackHandle& handle) override {
        return mirrorChanged_.Add(handler, cookie, handle);
    }
    void UnregisterFromMirrorChange(XnCallbackHandle handle) override {
        mirrorChanged_.Remove(handle);
    }

protected:
    // The mode may have changed (by the configuration or another scene): size the buffers.
    virtual void OnModeChanged() = 0;

    // Static, so that it fits a plain function pointer. The cookie must be the SceneMapNode
    // pointer given in the constructor: with several bases, a pointer to another one could hold a
    // different address, and the cast from void* would not correct it.
    static void XN_CALLBACK_TYPE ModeChangedThunk(void* node) {
        static_cast<SceneMapNode*>(node)->OnModeChanged();
    }

    // Selects which of the world's modes and mirror settings this node reads and changes.
    MapKind kind_;
    StateHandlers modeChanged_;
    StateHandlers mirrorChanged_;
};

}  // namespace scene_module
