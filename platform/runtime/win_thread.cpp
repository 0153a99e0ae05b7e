/*
 * Starts worker threads and keeps each one in a mutex-guarded list until it is joined.
 * AfxJoinThread takes one entry out and JoinAllThreads takes all of them; both wait only after
 * releasing the mutex. Whatever is left when the process exits is joined by the list's destructor.
 */
#include "platform/runtime/win_thread.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/thread_registry.h"

class CWinThread {
public:
    std::thread thread;
    UINT exitCode = 0;  // written by the thread, read after it is joined
};

namespace {

struct ThreadRegistry {
    std::mutex mutex;
    std::vector<std::unique_ptr<CWinThread>> threads;

    ~ThreadRegistry() {
        // The process ends: threads nobody joined are joined now.
        for (auto& thread : threads) {
            if (thread->thread.joinable()) {
                thread->thread.join();
            }
        }
    }
};

ThreadRegistry& Registry() {
    static ThreadRegistry registry;
    return registry;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT, DWORD, LPVOID) {
    if (pfnThreadProc == nullptr) {
        return nullptr;
    }
    auto object = std::make_unique<CWinThread>();
    CWinThread* raw = object.get();
    ThreadRegistry& registry = Registry();
    // Held from before the thread starts until it is listed, so JoinAllThreads cannot run in
    // between and miss it.
    std::lock_guard lock(registry.mutex);
    try {
        raw->thread =
            std::thread([raw, pfnThreadProc, pParam] { raw->exitCode = pfnThreadProc(pParam); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    registry.threads.push_back(std::move(object));
    return raw;
}

UINT AfxJoinThread(CWinThread* pThread) {
    if (pThread == nullptr) {
        return 0;
    }
    std::unique_ptr<CWinThread> owned;
    {
        ThreadRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        auto found =
            std::find_if(registry.threads.begin(), registry.threads.end(),
                         [pThread](const auto& thread) { return thread.get() == pThread; });
        // An object already joined is gone from the list; the search compares addresses and does
        // not dereference pThread.
        if (found == registry.threads.end()) {
            return 0;
        }
        owned = std::move(*found);
        registry.threads.erase(found);
    }
    if (owned->thread.joinable()) {
        // Waiting outside the lock lets other threads begin or join threads meanwhile. The join
        // also makes the worker's write to exitCode visible here.
        owned->thread.join();
    }
    return owned->exitCode;
}

void Sleep(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

namespace platform {

void JoinAllThreads() {
    std::vector<std::unique_ptr<CWinThread>> remaining;
    {
        ThreadRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        // A thread begun during the joins below goes into the emptied list and is not waited for
        // here.
        remaining.swap(registry.threads);
    }
    for (auto& thread : remaining) {
        if (thread->thread.joinable()) {
            thread->thread.join();
        }
    }
}

}  // namespace platform
