#include "platform/shell/background_call.h"

#include <memory>

#include "platform/runtime/win_thread.h"
#include "platform/windows/window_handle_functions.h"

namespace platform {
namespace {

struct BackgroundCall {
    HWND hWnd = nullptr;
    UINT message = 0;
    std::function<INT_PTR()> work;
};

UINT RunBackgroundCall(LPVOID pParam) {
    const std::unique_ptr<BackgroundCall> call(static_cast<BackgroundCall*>(pParam));
    const INT_PTR result = call->work();
    ::PostMessageW(call->hWnd, call->message, static_cast<WPARAM>(result), 0);
    return 0;
}

}  // namespace

CWinThread* PostResultWhenDone(HWND hWnd, UINT message, std::function<INT_PTR()> work) {
    auto call = std::make_unique<BackgroundCall>(BackgroundCall{hWnd, message, std::move(work)});
    CWinThread* thread = AfxBeginThread(RunBackgroundCall, call.get());
    if (thread != nullptr) {
        call.release();  // the thread's now
    }
    return thread;
}

}  // namespace platform
