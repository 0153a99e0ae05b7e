// PostMessageW from another thread: messages arrive in order on the user-interface thread, and
// a message to a window that no longer exists is refused or dropped.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/framework.h"
#include "platform/testing/test_hooks.h"

namespace {

// Checks which posted messages reach a window, in what order and on which thread. A test creates a
// CountingWindow, passes its handle to PostFromWorker in a PostArgs, and pumps messages on its own
// thread, because the handler runs only while that thread handles its queue. The last two tests
// cover joining a thread and handing a callable to the user-interface thread.
constexpr UINT kFrameReady = WM_USER + 3;

// The fields need no lock: the handler runs on the thread that also reads them, which the first
// test confirms through handlerThread.
class CountingWindow : public CWnd {
public:
    std::vector<WPARAM> received;
    std::thread::id handlerThread;

    LRESULT OnFrameReady(WPARAM wParam, LPARAM) {
        received.push_back(wParam);
        handlerThread = std::this_thread::get_id();
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingWindow, CWnd)
ON_MESSAGE(kFrameReady, &CountingWindow::OnFrameReady)
END_MESSAGE_MAP()

void CreateWindowOfClass(CWnd& window) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = AfxGetInstanceHandle();
    windowClass.lpszClassName = u"Saltiro";
    // An earlier test may have registered the class already, and AfxRegisterClass accepts that.
    ASSERT_TRUE(AfxRegisterClass(&windowClass));
    ASSERT_TRUE(window.CreateEx(0, u"Saltiro", nullptr, WS_POPUP, 0, 0, 8, 8, nullptr, nullptr));
}

// Lives on the test's stack, so the worker has to be joined before the test returns.
struct PostArgs {
    HWND hwnd;
    int count;
    std::atomic<int> accepted{0};
};

UINT PostFromWorker(LPVOID param) {
    auto* args = static_cast<PostArgs*>(param);
    for (int i = 0; i < args->count; ++i) {
        // The loop index travels as wParam, so the receiver can check the order. Only posts that
        // were accepted are counted.
        if (PostMessageW(args->hwnd, kFrameReady, static_cast<WPARAM>(i), 0)) {
            args->accepted.fetch_add(1);
        }
        Sleep(1);
    }
    return 7;
}

TEST(PostMessageThreadTest, MessagesFromAWorkerArriveInOrderOnTheUiThread) {
    CountingWindow window;
    CreateWindowOfClass(window);
    PostArgs args{window.GetSafeHwnd(), 20};
    CWinThread* worker = AfxBeginThread(&PostFromWorker, &args);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(platform::PumpMessagesUntil([&] { return window.received.size() == 20; }, 5000));
    // The join has to come before accepted is read, since the last message can be handled before
    // the worker has counted it. The 7 is the worker's return value.
    EXPECT_EQ(AfxJoinThread(worker), 7u);
    EXPECT_EQ(args.accepted.load(), 20);
    for (size_t i = 0; i < window.received.size(); ++i) {
        EXPECT_EQ(window.received[i], i);
    }
    EXPECT_EQ(window.handlerThread, std::this_thread::get_id());
}

TEST(PostMessageThreadTest, MessagesToADestroyedWindowAreDropped) {
    CountingWindow window;
    CreateWindowOfClass(window);
    const HWND hwnd = window.GetSafeHwnd();
    // Queued while the window exists, then the window goes before the queue is handled.
    EXPECT_TRUE(PostMessageW(hwnd, kFrameReady, 1, 0));
    window.DestroyWindow();
    platform::PumpMessagesFor(50);
    EXPECT_TRUE(window.received.empty());

    // Posted after the window went, from another thread: refused.
    PostArgs args{hwnd, 5};
    CWinThread* worker = AfxBeginThread(&PostFromWorker, &args);
    AfxJoinThread(worker);
    EXPECT_EQ(args.accepted.load(), 0);

    // A newer window never receives what was meant for the old handle.
    CountingWindow newer;
    CreateWindowOfClass(newer);
    // The old handle value is not given to the new window; if it were, the post below would reach
    // it.
    EXPECT_NE(newer.GetSafeHwnd(), hwnd);
    EXPECT_FALSE(PostMessageW(hwnd, kFrameReady, 2, 0));
    platform::PumpMessagesFor(20);
    EXPECT_TRUE(newer.received.empty());
}

UINT SleepThenReturn(LPVOID param) {
    Sleep(30);
    // Set only after the sleep, so a join that returned too early would find it still false.
    static_cast<std::atomic<bool>*>(param)->store(true);
    return 3;
}

TEST(ThreadTest, JoinWaitsForTheEnd) {
    std::atomic<bool> finished{false};
    CWinThread* thread = AfxBeginThread(&SleepThenReturn, &finished);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(AfxJoinThread(thread), 3u);
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(AfxJoinThread(nullptr), 0u);
}

TEST(ThreadTest, RunOnUiThreadFromAWorker) {
    std::atomic<bool> ran{false};
    std::thread::id where;
    std::thread worker([&] {
        platform::RunOnUiThread([&] {
            where = std::this_thread::get_id();
            ran = true;
        });
    });
    // The worker ends before any message is pumped, so RunOnUiThread has to return without waiting
    // for the callable.
    worker.join();
    EXPECT_TRUE(platform::PumpMessagesUntil([&] { return ran.load(); }, 2000));
    EXPECT_EQ(where, std::this_thread::get_id());
}

}  // namespace
