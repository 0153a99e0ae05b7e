#pragma once
// Window timers and the pointer position of the message being handled. User-interface thread
// only.

#include "platform/runtime/win_types.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Starts (or restarts, for an id the window already uses) a timer that posts WM_TIMER with the
// id to the window every `uElapse` milliseconds until KillTimer or the window's end. Only
// window timers exist: `lpTimerFunc` must be null. Returns the id; 0 when `hWnd` is not a
// window or a callback was given.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// FALSE when the window has no such timer.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// The pointer's screen position when the current message was queued: two signed 16-bit
// coordinates, x in the low half (read them with GET_X_LPARAM / GET_Y_LPARAM). Outside a
// queued message, the pointer's position now.
DWORD GetMessagePos();

namespace platform {

// Delivers a queued (input or timer) message to the window as the message loop does: its
// object's PreTranslateMessage first, then the window, with GetMessagePos answering
// `screenPos` meanwhile. Returns the window's result (0 when PreTranslateMessage took it).
LRESULT DispatchQueuedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              POINT screenPos);

}  // namespace platform
