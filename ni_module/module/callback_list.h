#pragma once
// Handlers registered by OpenNI (or an application through it), called with the arguments of
// one event. Safe to use from several threads; a handler may register or unregister handlers
// of the same list while it is being called, and one unregistered during a call is not called
// after its removal.

#include <XnModuleInterface.h>
#include <XnTypes.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ni_module {

template <typename Handler>
class CallbackList {
public:
    XnCallbackHandle Add(Handler handler, void* cookie) {
        std::lock_guard lock(mutex_);
        auto entry = std::make_shared<Entry>(Entry{handler, cookie, ++lastId_, true});
        entries_.push_back(entry);
        return reinterpret_cast<XnCallbackHandle>(static_cast<uintptr_t>(entry->id));
    }

    // As above, in the shape of a module's RegisterTo... call: the handle goes to `handle`.
    XnStatus Add(Handler handler, void* cookie, XnCallbackHandle& handle) {
        handle = Add(handler, cookie);
        return XN_STATUS_OK;
    }

    void Remove(XnCallbackHandle handle) {
        std::lock_guard lock(mutex_);
        const auto id = reinterpret_cast<uintptr_t>(handle);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->active = false;
                entries_.erase(it);
                return;
            }
        }
    }

    // Calls every handler as call(handler, cookie).
    template <typename Call>
    void Raise(Call&& call) {
        std::lock_guard lock(mutex_);
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (const auto& entry : snapshot) {
            if (entry->active) {
                call(entry->handler, entry->cookie);
            }
        }
    }

private:
    struct Entry {
        Handler handler;
        void* cookie;
        uintptr_t id;
        bool active;
    };

    // Recursive: handlers run under the lock, so that a removal returns only once no call of
    // the removed handler is under way, and they may change the list themselves.
    std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    uintptr_t lastId_ = 0;
};

// The handlers of a state-changed event (XnModuleStateChangedHandler): generation, new data, a
// capability's configuration.
using StateHandlers = CallbackList<XnModuleStateChangedHandler>;

// Tells every handler of the list that the state it watches has changed.
inline void RaiseStateChanged(StateHandlers& handlers) {
    handlers.Raise([](XnModuleStateChangedHandler handler, void* cookie) { handler(cookie); });
}

}  // namespace ni_module
