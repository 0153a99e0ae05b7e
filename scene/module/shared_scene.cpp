#include "scene/module/shared_scene.h"

#include <XnOS.h>

#include <algorithm>

#include "base/printable_text.h"
#include "scene/module/problem_log.h"
#include "scene/module/scene_file_location.h"
#include "scene/scene_parser.h"

namespace scene_module {
namespace {

// Has no default case, so a compiler can warn when a failure kind is added. The return after the
// switch covers values outside the enumeration.
XnStatus StatusOfLoadFailure(scene::SceneLoadFailure failure) {
    switch (failure) {
        case scene::SceneLoadFailure::None:
            return XN_STATUS_OK;
        case scene::SceneLoadFailure::NotFound:
            return XN_STATUS_OS_FILE_NOT_FOUND;
        case scene::SceneLoadFailure::Unreadable:
            return XN_STATUS_OS_FILE_READ_FAILED;
        case scene::SceneLoadFailure::Invalid:
            return XN_STATUS_CORRUPT_FILE;
    }
    return XN_STATUS_ERROR;
}

// Writes status on both paths, XN_STATUS_OK included, so callers need not set it first. A null
// result means that the problem has already been logged.
std::unique_ptr<scene::ScenePlayback> LoadPlayback(const std::string& path, XnStatus& status) {
    scene::SceneDescription description;
    const scene::SceneLoadResult result = scene::LoadSceneFile(path, description);
    status = StatusOfLoadFailure(result.failure);
    if (!result.ok()) {
        LogSceneProblem(result.message);
        return nullptr;
    }
    return std::make_unique<scene::ScenePlayback>(std::move(description));
}

// Ignores the rate on purpose: offered sizes are compared here, and SetMode checks the rate
// separately.
bool SameSize(const XnMapOutputMode& a, const XnMapOutputMode& b) {
    return a.nXRes == b.nXRes && a.nYRes == b.nYRes;
}

}  // namespace

// A scene named by the environment wins over the default path. Whether it did is remembered,
// because ChooseScene must later leave such a scene in place.
std::shared_ptr<SharedScene> SharedScene::Open(XnStatus& status) {
    const std::optional<std::string> chosen = SceneFromEnvironment();
    const std::string path = chosen ? *chosen : DefaultScenePath();
    std::unique_ptr<scene::ScenePlayback> session = LoadPlayback(path, status);
    if (!session) {
        return nullptr;
    }
    return std::shared_ptr<SharedScene>(
        new SharedScene(std::move(session), path, chosen.has_value()));
}

// The pacer is built from playback_ and not from session, which is empty after the move. This
// needs playback_ to be declared before pacer_, since members are initialised in declaration
// order.
SharedScene::SharedScene(std::unique_ptr<scene::ScenePlayback> session, std::string path,
                         bool fromEnvironment)
    : playback_(std::move(session)),
      path_(std::move(path)),
      pathFromEnvironment_(fromEnvironment),
      pacer_(playback_->scene().sensor.fps) {
    ApplyModes();
    // Started last, because the loop uses the modes and the pacer at once.
    pacerThread_ = std::thread([this] { PacerLoop(); });
}

SharedScene::~SharedScene() {
    {
        // The flag is set under the lock so that the pacer cannot test it, miss the notification
        // and then sleep for good. The join has to come after the lock is released, as the loop
        // needs the mutex to finish.
        std::lock_guard lock(mutex_);
        stopPacer_ = true;
    }
    pacerWake_.notify_all();
    pacerThread_.join();
}

XnStatus SharedScene::ChooseScene(const std::string& value) {
    const std::string path = ResolveScenePath(value);
    {
        std::lock_guard lock(mutex_);
        if (pathFromEnvironment_) {
            // The environment is how tests and users swap the scene of a fixed configuration.
            if (path != path_) {
                LogSceneProblem("scene " + base::PrintableText(path) +
                                " from the configuration is overridden by " +
                                kSceneEnvironmentVariable + "=" + base::PrintableText(path_));
            }
            return XN_STATUS_OK;
        }
        if (generating_ > 0) {
            LogSceneProblem("cannot switch to scene " + base::PrintableText(path) +
                            " while generating");
            return XN_STATUS_INVALID_OPERATION;
        }
    }
    XnStatus status = XN_STATUS_OK;
    std::unique_ptr<scene::ScenePlayback> session = LoadPlayback(path, status);
    if (!session) {
        return status;
    }
    {
        std::lock_guard lock(mutex_);
        if (generating_ > 0) {
            return XN_STATUS_INVALID_OPERATION;
        }
        playback_ = std::move(session);
        path_ = path;
        due_ = false;
        userEvents_.clear();
        ApplyModes();
    }
    RaiseConfigurationChanged();
    return XN_STATUS_OK;
}

std::string SharedScene::ScenePath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::vector<XnMapOutputMode> SharedScene::SupportedModes() const {
    std::lock_guard lock(mutex_);
    const scene::SensorSettings& sensor = playback_->scene().sensor;
    const XnUInt32 fps = static_cast<XnUInt32>(sensor.fps);
    std::vector<XnMapOutputMode> modes = {
        {static_cast<XnUInt32>(sensor.width), static_cast<XnUInt32>(sensor.height), fps},
        {640, 480, fps},
        {320, 240, fps},
    };
    // Drops later entries whose size already occurs earlier, so the sensor's own mode stays first.
    // A 320x240 sensor gives 320x240, 640x480, 320x240; the third is erased and two remain. The
    // index moves on only when nothing was erased, because erasing shifts the next entry into its
    // place.
    for (size_t i = 1; i < modes.size();) {
        const bool repeated =
            std::any_of(modes.begin(), modes.begin() + i,
                        [&](const XnMapOutputMode& m) { return SameSize(m, modes[i]); });
        if (repeated) {
            modes.erase(modes.begin() + i);
        } else {
            ++i;
        }
    }
    return modes;
}

XnMapOutputMode SharedScene::Mode(MapKind kind) const {
    std::lock_guard lock(mutex_);
    return kind == MapKind::Depth ? depthMode_.mode : imageMode_.mode;
}

XnStatus SharedScene::SetMode(MapKind kind, const XnMapOutputMode& mode) {
    // Fetched before the lock below, since SupportedModes takes mutex_ itself.
    const std::vector<XnMapOutputMode> supported = SupportedModes();
    const bool known = std::any_of(supported.begin(), supported.end(),
                                   [&](const XnMapOutputMode& m) { return SameSize(m, mode); });
    // The rate only paces the frames (the scene moves one frame per delivered frame), so any
    // sensible rate is taken.
    if (!known || mode.nFPS < 1 || mode.nFPS > 120) {
        LogSceneProblem("map output mode " + std::to_string(mode.nXRes) + "x" +
                        std::to_string(mode.nYRes) + " at " + std::to_string(mode.nFPS) +
                        " fps is not offered");
        return XN_STATUS_BAD_PARAM;
    }
    {
        std::lock_guard lock(mutex_);
        MapMode& target = kind == MapKind::Depth ? depthMode_ : imageMode_;
        target.mode = mode;
        // From now on the mode survives a change of scene, whereas a map with no chosen mode
        // follows the sensor of whatever scene is loaded.
        target.chosen = true;
        ApplyModes();
    }
    return XN_STATUS_OK;
}

// Brings playback and pacer in line with the modes. Callers hold mutex_, except the constructor,
// where no other thread exists yet.
void SharedScene::ApplyModes() {
    const scene::SensorSettings& sensor = playback_->scene().sensor;
    const XnMapOutputMode own{static_cast<XnUInt32>(sensor.width),
                              static_cast<XnUInt32>(sensor.height),
                              static_cast<XnUInt32>(sensor.fps)};
    if (!depthMode_.chosen) {
        depthMode_.mode = own;
    }
    if (!imageMode_.chosen) {
        imageMode_.mode = own;
    }
    playback_->SetMapSizes(
        static_cast<int>(depthMode_.mode.nXRes), static_cast<int>(depthMode_.mode.nYRes),
        static_cast<int>(imageMode_.mode.nXRes), static_cast<int>(imageMode_.mode.nYRes));
    // Only the depth rate paces the world: with depth at 30 and image at 60, frames come at 30 per
    // second. A new pacer has no start time, so it is started here if nodes are already
    // generating.
    pacer_ = scene::FramePacer(static_cast<int>(depthMode_.mode.nFPS));
    if (generating_ > 0) {
        pacer_.Start(scene::FramePacer::Clock::now());
    }
    // The pacer may be asleep until a time computed from the old rate; this flag makes it wake and
    // plan again.
    pacerReplanned_ = true;
    pacerWake_.notify_all();
}

// Reads the flags without mutex_, so it does not wait for an update in progress.
bool SharedScene::Mirrored(MapKind kind) const {
    return kind == MapKind::Depth ? depthMirrored_.load() : imageMirrored_.load();
}

void SharedScene::SetMirrored(MapKind kind, bool mirrored) {
    (kind == MapKind::Depth ? depthMirrored_ : imageMirrored_) = mirrored;
}

void SharedScene::StartGenerating() {
    std::lock_guard lock(mutex_);
    // Counts the generating nodes. Only the first one restarts the clock, so a second node joining
    // does not shift the frames of those already running.
    if (generating_++ == 0) {
        pacer_.Start(scene::FramePacer::Clock::now());
        due_ = false;
        pacerReplanned_ = true;
    }
    pacerWake_.notify_all();
}

void SharedScene::StopGenerating() {
    std::lock_guard lock(mutex_);
    if (generating_ > 0) {
        --generating_;
    }
    pacerWake_.notify_all();
}

bool SharedScene::HasNewData(int64_t nodeDelivery) const {
    std::lock_guard lock(mutex_);
    // True when a frame can still be fetched or when another node has fetched one that this node
    // has not read.
    return due_ || deliveries_ > nodeDelivery;
}

UpdateOutcome SharedScene::Update(int64_t& nodeDelivery,
                                  const std::function<void(const scene::ScenePlayback&)>& read) {
    std::lock_guard lock(mutex_);
    UpdateOutcome outcome;
    // Only a node that has read everything moves the world on: one that lags behind in this
    // round of updates (the pacer may have marked the next frame due meanwhile) catches up.
    if (due_ && nodeDelivery >= deliveries_) {
        due_ = false;
        const auto now = scene::FramePacer::Clock::now();
        // A real-time scene jumps to the present: with three frames due, two are advanced
        // unrendered and the third is rendered. Otherwise the scene moves one frame per update,
        // however late the consumer is.
        const int frames = playback_->scene().sensor.real_time ? pacer_.FramesDueBy(now) : 1;
        pacer_.FrameTaken(now, frames);
        pacerWake_.notify_all();
        // Frames that came and went while the consumer was busy: their users move and their
        // events are raised, but nobody reads their maps.
        for (int skipped = 1; skipped < frames; ++skipped) {
            playback_->Advance(/*render=*/false);
        }
        const scene::TickResult result = playback_->Advance();
        if (result.delivered) {
            ++deliveries_;
            // Taken even when no user node exists, so that events do not pile up in the playback;
            // they are then discarded.
            std::vector<scene::UserEvent> events = playback_->TakeEvents();
            if (userNodes_ > 0) {
                userEvents_.insert(userEvents_.end(), events.begin(), events.end());
            }
        } else {
            // A failed tick leaves deliveries_ unchanged, so no node reads anything. As due_ is
            // already cleared, the pacer schedules the next attempt.
            outcome.status = result.failure == scene::WaitFailure::Disconnected
                                 ? XnStatus{XN_STATUS_DEVICE_NOT_CONNECTED}
                                 : XnStatus{XN_STATUS_WAIT_DATA_TIMEOUT};
        }
    }
    if (deliveries_ > nodeDelivery) {
        // Runs under mutex_, so the playback cannot advance or be replaced while a node copies
        // from it.
        read(*playback_);
        nodeDelivery = deliveries_;
        outcome.newFrame = true;
    }
    return outcome;
}

std::vector<scene::UserEvent> SharedScene::TakeUserEvents() {
    std::lock_guard lock(mutex_);
    // Empties the queue in the same locked step, so each event is handed out once.
    return std::exchange(userEvents_, {});
}

void SharedScene::AddUserNode() {
    std::lock_guard lock(mutex_);
    ++userNodes_;
}

void SharedScene::RemoveUserNode() {
    std::lock_guard lock(mutex_);
    if (--userNodes_ == 0) {
        // Without this, a user node added later would receive events from before it existed.
        userEvents_.clear();
    }
}

// The pointers are borrowed, and newData also serves as the node's identity for DetachNode. A node
// has to detach before its handler lists are destroyed.
void SharedScene::AttachNode(StateHandlers* newData, std::vector<StateHandlers*> configuration) {
    std::lock_guard lock(handlersMutex_);
    nodeHandlers_.emplace_back(newData, std::move(configuration));
}

void SharedScene::DetachNode(StateHandlers* newData) {
    std::lock_guard lock(handlersMutex_);
    // Handlers are raised under the same mutex, so once this returns no other thread is still
    // using the node's lists.
    std::erase_if(nodeHandlers_, [&](const auto& node) { return node.first == newData; });
}

int64_t SharedScene::TimestampOfTick(int64_t tick) const {
    std::lock_guard lock(mutex_);
    const int64_t fps = std::max<int64_t>(1, depthMode_.mode.nFPS);
    // Gives microseconds, multiplying before dividing so that rounding does not add up: tick 3 at
    // 30 fps is 100000, where three steps of 33333 would give 99999. The rate is kept at 1 or more
    // to avoid dividing by zero.
    return tick < 0 ? 0 : tick * 1'000'000 / fps;
}

void SharedScene::RaiseConfigurationChanged() {
    std::lock_guard lock(handlersMutex_);
    for (const auto& node : nodeHandlers_) {
        for (StateHandlers* handlers : node.second) {
            RaiseStateChanged(*handlers);
        }
    }
}

void SharedScene::PacerLoop() {
    std::unique_lock lock(mutex_);
    while (!stopPacer_) {
        // While a frame is waiting to be fetched no further one is announced, so a slow consumer
        // gets one notification and not a backlog.
        if (generating_ == 0 || due_) {
            pacerWake_.wait(lock);
            continue;
        }
        // Cleared before the due time is read, all under the lock, so a change of rate during the
        // wait sets it again and is not lost.
        pacerReplanned_ = false;
        const auto due = pacer_.NextDue();
        // True means that the condition held and the plan must be looked at afresh; false means
        // that the due time passed undisturbed.
        const bool interrupted = pacerWake_.wait_until(
            lock, due, [&] { return stopPacer_ || generating_ == 0 || due_ || pacerReplanned_; });
        if (interrupted) {
            continue;
        }
        due_ = true;
        // Released before the handlers run, so that they can call HasNewData or Update, which need
        // this mutex.
        lock.unlock();
        {
            std::lock_guard handlersLock(handlersMutex_);
            for (const auto& node : nodeHandlers_) {
                RaiseStateChanged(*node.first);
            }
        }
        lock.lock();
    }
}

}  // namespace scene_module
