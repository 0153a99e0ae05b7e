#pragma once
// Worker threads and sleeping.

#include "platform/runtime/win_types.h"

using AFX_THREADPROC = UINT (*)(LPVOID);
inline constexpr int THREAD_PRIORITY_NORMAL = 0;

// A running or finished worker thread. The layer owns the object: it stays valid until it is
// joined (AfxJoinThread); one never joined is joined when the user interface ends (AfxWinMain),
// or at the latest when the process exits.
class CWinThread;

// Starts `pfnThreadProc(pParam)` at once on a new thread. Priority, stack size, creation flags
// and security are accepted as given and not used (every thread runs at normal priority with
// the default stack, at once). Null when no thread could be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPVOID lpSecurityAttrs = nullptr);

// Waits until the thread has ended, releases the object and returns the thread's exit code.
// Must not be called on the thread itself. A null thread gives 0 at once.
UINT AfxJoinThread(CWinThread* pThread);

// Blocks the calling thread for at least the given milliseconds. On the user-interface thread
// no message is handled meanwhile (posted ones stay queued).
void Sleep(DWORD dwMilliseconds);
