#pragma once
// The one scene behind a depth node and the image and user nodes built on it: one clock, so
// all three show the same instant. It paces frames with a real clock on a thread of its own,
// which only announces that a frame is due; the scene moves on inside the nodes' UpdateData,
// on the thread that waits, one frame per update.
//
// Thread-safe. Lock order: the world's state lock is never held while a handler list is
// raised, so handlers may call back into the nodes.

#include <XnModuleInterface.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ni_module/module/callback_list.h"
#include "scene/frame_pacer.h"
#include "scene/scene_playback.h"

namespace scene_module {

using ni_module::CallbackList;
using ni_module::RaiseStateChanged;
using ni_module::StateHandlers;

enum class MapKind { Depth, Image };

// How a map node's output mode came about: set by its configuration, or following the scene.
struct MapMode {
    XnMapOutputMode mode{};
    bool chosen = false;
};

// What a node learns from one update.
struct UpdateOutcome {
    XnStatus status = XN_STATUS_OK;
    bool newFrame = false;  // a frame was delivered since the node's last update
};

class SharedScene : public std::enable_shared_from_this<SharedScene> {
public:
    // Loads the scene named by the environment or the default beside the module. On failure
    // returns null with `status` and a log line already written.
    static std::shared_ptr<SharedScene> Open(XnStatus& status);
    ~SharedScene();

    // Switches to the scene file `value` (relative paths name files beside the module) unless
    // the environment chose the scene. Only while nothing generates.
    XnStatus ChooseScene(const std::string& value);
    std::string ScenePath() const;

    // Map sizes offered: the scene's own resolution, 640 x 480 and 320 x 240, at its rate.
    std::vector<XnMapOutputMode> SupportedModes() const;
    XnMapOutputMode Mode(MapKind kind) const;
    XnStatus SetMode(MapKind kind, const XnMapOutputMode& mode);

    // Lock-free: nodes ask while they copy a frame.
    bool Mirrored(MapKind kind) const;
    void SetMirrored(MapKind kind, bool mirrored);

    // Generation: the clock runs while any node generates.
    void StartGenerating();
    void StopGenerating();

    // A node that has seen up to `nodeTick` has something new to take.
    bool HasNewData(int64_t nodeTick) const;
    // Brings the node to the world's latest tick, moving the world on by one frame when the
    // node is already there and a frame is due. `read` runs under the lock with the session
    // when there is a new frame for the node.
    UpdateOutcome Update(int64_t& nodeTick,
                         const std::function<void(const scene::ScenePlayback&)>& read);

    // Runs `use` with the session under the lock (tracking requests, queries).
    template <typename Use>
    auto WithPlayback(Use&& use) {
        std::lock_guard lock(mutex_);
        return use(*playback_);
    }
    template <typename Use>
    auto WithPlayback(Use&& use) const {
        std::lock_guard lock(mutex_);
        return use(static_cast<const scene::ScenePlayback&>(*playback_));
    }

    // User events of the delivered frames, for a user node to raise; kept only while a user
    // node is there to take them. With two user nodes on one scene, the first to update
    // takes them.
    std::vector<scene::UserEvent> TakeUserEvents();
    void AddUserNode();
    void RemoveUserNode();

    // Nodes hand in their handler lists here: `newData` is raised when a frame is due,
    // `configuration` (map output mode, field of view, ...) when another scene is chosen.
    // Never call these with the state lock held.
    void AttachNode(StateHandlers* newData, std::vector<StateHandlers*> configuration);
    void DetachNode(StateHandlers* newData);

    int64_t TimestampOfTick(int64_t tick) const;

private:
    explicit SharedScene(std::unique_ptr<scene::ScenePlayback> session, std::string path,
                         bool fromEnvironment);
    void ApplyModes();  // under the lock
    void PacerLoop();
    void RaiseConfigurationChanged();

    mutable std::mutex mutex_;
    std::condition_variable pacerWake_;
    std::unique_ptr<scene::ScenePlayback> playback_;
    std::string path_;
    bool pathFromEnvironment_ = false;
    MapMode depthMode_, imageMode_;
    // Read by nodes while they copy a frame under the lock, so kept apart from it.
    std::atomic<bool> depthMirrored_ = false, imageMirrored_ = false;
    scene::FramePacer pacer_;
    int generating_ = 0;
    bool due_ = false;
    bool pacerReplanned_ = false;
    bool stopPacer_ = false;
    int64_t deliveries_ = 0;  // frames delivered so far, in all scenes played
    int userNodes_ = 0;
    std::vector<scene::UserEvent> userEvents_;
    std::thread pacerThread_;

    std::mutex handlersMutex_;  // guards the two lists below and their raising
    std::vector<std::pair<StateHandlers*, std::vector<StateHandlers*>>> nodeHandlers_;
};

}  // namespace scene_module
