#pragma once
// Work that waits on something outside (another program's answer) done on a thread of its own,
// its result handed back to a window as a posted message, so that the user-interface thread
// goes on drawing and answering meanwhile.

#include <functional>

#include "platform/runtime/win_types.h"

class CWinThread;

namespace platform {

// Starts `work` on a thread of its own (AfxBeginThread); once it has returned, posts `message`
// to `hWnd` with its result as wParam and 0 as lParam. A window destroyed by then gets nothing.
// The work must not touch the window or its object: they may be gone when it ends. Returns the
// thread, which ends right after its post: join it (AfxJoinThread) when the message has come;
// one never joined is joined at the program's end. Null when no thread could be started, and
// then nothing is posted.
CWinThread* PostResultWhenDone(HWND hWnd, UINT message, std::function<INT_PTR()> work);

}  // namespace platform
