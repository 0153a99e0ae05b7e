#pragma once
// What the depth, image and user nodes share as generators of one scene: generation, new-data
// notification, updates that move the scene's clock, timestamps and the module's properties.
//
// Properties (on every node):
//   "Saltiro.SceneFile"  string, set: switch to that scene file (before generation starts;
//                        ignored while the SALTIRO_SCENE environment variable is set);
//                        get: the scene file playing.
//   "Saltiro.FrameIndex" integer, get: the scene frame the node's data shows.

#include <XnModuleCppInterface.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "scene/module/shared_scene.h"

namespace scene_module {

inline constexpr const char* kScenePathProperty = "Saltiro.SceneFile";
inline constexpr const char* kFrameIndexProperty = "Saltiro.FrameIndex";

template <typename Interface>
class SceneGenerator : public virtual Interface {
public:
    explicit SceneGenerator(std::shared_ptr<SharedScene> world) : world_(std::move(world)) {}
    ~SceneGenerator() override {
        if (generating_) {
            world_->StopGenerating();
        }
    }

    // Properties.
    XnStatus SetStringProperty(const XnChar* name, const XnChar* value) override {
        if (std::strcmp(name, kScenePathProperty) != 0) {
            return XN_STATUS_NO_SUCH_PROPERTY;
        }
        return world_->ChooseScene(value);
    }
    XnStatus GetStringProperty(const XnChar* name, XnChar* value, XnUInt32 size) const override {
        if (std::strcmp(name, kScenePathProperty) != 0) {
            return XN_STATUS_NO_SUCH_PROPERTY;
        }
        const std::string path = world_->ScenePath();
        if (size == 0 || path.size() + 1 > size) {
            return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
        }
        std::memcpy(value, path.c_str(), path.size() + 1);
        return XN_STATUS_OK;
    }
    XnStatus GetIntProperty(const XnChar* name, XnUInt64& value) const override {
        if (std::strcmp(name, kFrameIndexProperty) != 0) {
            return XN_STATUS_NO_SUCH_PROPERTY;
        }
        if (frame_ < 0) {
            return XN_STATUS_PROPERTY_NOT_SET;  // no frame delivered yet
        }
        value = static_cast<XnUInt64>(frame_);
        return XN_STATUS_OK;
    }

    // Generation.
    XnStatus StartGenerating() override {
        if (!generating_) {
            generating_ = true;
            world_->StartGenerating();
            RaiseStateChanged(generationChanged_);
        }
        return XN_STATUS_OK;
    }
    XnBool IsGenerating() override { return generating_; }
    void StopGenerating() override {
        if (generating_) {
            generating_ = false;
            world_->StopGenerating();
            RaiseStateChanged(generationChanged_);
        }
    }
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                               XnCallbackHandle& handle) override {
        return generationChanged_.Add(handler, cookie, handle);
    }
    void UnregisterFromGenerationRunningChange(XnCallbackHandle handle) override {
        generationChanged_.Remove(handle);
    }
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                        XnCallbackHandle& handle) override {
        return newData_.Add(handler, cookie, handle);
    }
    void UnregisterFromNewDataAvailable(XnCallbackHandle handle) override {
        newData_.Remove(handle);
    }
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override {
        timestamp = static_cast<XnUInt64>(world_->TimestampOfTick(frameTick_ + 1));
        return world_->HasNewData(delivery_);
    }
    XnStatus UpdateData() override {
        int frame = frame_;
        int64_t frameTick = frameTick_;
        // The world's clock moves in here: on the thread that waits, as a device's would.
        const UpdateOutcome outcome =
            world_->Update(delivery_, [&](const scene::ScenePlayback& session) {
                frame = session.deliveredFrame();
                frameTick = session.deliveredTick();
                ReadFrame(session);
            });
        frame_ = frame;
        frameTick_ = frameTick;
        newFrame_ = outcome.newFrame;
        if (outcome.newFrame) {
            AfterNewFrame();
        }
        return outcome.status;
    }
    XnUInt64 GetTimestamp() override {
        return static_cast<XnUInt64>(world_->TimestampOfTick(frameTick_));
    }
    XnUInt32 GetFrameID() override { return static_cast<XnUInt32>(frameTick_ + 1); }

protected:
    // Copies what the node shows from the session; runs under the world's lock.
    virtual void ReadFrame(const scene::ScenePlayback& session) = 0;
    // After a new frame was read, outside the world's lock.
    virtual void AfterNewFrame() {}

    // Hands the node's lists to the world; call once the node is fully built.
    void Attach(std::vector<StateHandlers*> configuration) {
        world_->AttachNode(&newData_, std::move(configuration));
    }
    // Call first thing in the most derived destructor, before any list dies.
    void Detach() { world_->DetachNode(&newData_); }

    std::shared_ptr<SharedScene> world_;
    // Written by updates, read from any thread.
    std::atomic<bool> newFrame_ = false;   // the last update brought a new frame
    std::atomic<int64_t> frameTick_ = -1;  // the tick whose frame the node holds

private:
    StateHandlers newData_;
    StateHandlers generationChanged_;
    std::atomic<bool> generating_ = false;
    int64_t delivery_ = 0;         // the world's deliveries this node has read; updates only
    std::atomic<int> frame_ = -1;  // the scene frame its data shows
};

}  // namespace scene_module
