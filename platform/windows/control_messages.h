#pragma once
// The messages of controls that draw and track the pointer themselves (a subclassed static
// text): cursor, background, colours, fonts and timers, their message-map entries, and the
// reflection of a control's notifications back to the control's own object.
//
// Reflection: a WM_COMMAND notification or a WM_CTLCOLORSTATIC that a dialog receives from a
// control is first offered to the object bound to that control, through its ON_CONTROL_REFLECT
// and ON_WM_CTLCOLOR_REFLECT entries; only when the control takes none does the dialog's own
// map see it.

#include "platform/windows/message_map.h"

class CDC;
class CWnd;

inline constexpr UINT WM_ERASEBKGND = 0x0014;  // WPARAM: HDC; nonzero result: background done
inline constexpr UINT WM_SETCURSOR =
    0x0020;  // WPARAM: window under the pointer; LPARAM: hit, message
inline constexpr UINT WM_SETFONT = 0x0030;         // WPARAM: HFONT; LPARAM: redraw
inline constexpr UINT WM_GETFONT = 0x0031;         // result: HFONT
inline constexpr UINT WM_TIMER = 0x0113;           // WPARAM: timer id
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;  // WPARAM: HDC; LPARAM: control; result: HBRUSH
// A reflected message arrives at the control as this base plus the original message.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT HTCLIENT = 1;
inline constexpr UINT CTLCOLOR_STATIC = 6;

// A message as the message loop sees it before it is delivered.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;  // pointer position in screen coordinates when the message was queued
};
using LPMSG = MSG*;

namespace platform {

// Offers a dialog's WM_COMMAND or WM_CTLCOLORSTATIC to the object of the control it came from.
// True, with *result set, when the control's map took it.
bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace platform

// Handler BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message).
#define ON_WM_SETCURSOR()                                                                       \
    {WM_SETCURSOR, 0, 0,                                                                        \
     PLATFORM_MSG_THUNK(*result =                                                               \
                            self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                              LOWORD(static_cast<uintptr_t>(lParam)),           \
                                              HIWORD(static_cast<uintptr_t>(lParam))))},
// Handler void OnTimer(UINT_PTR nIDEvent).
#define ON_WM_TIMER() \
    {WM_TIMER, 0, 0, PLATFORM_MSG_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)))},
// Handler BOOL OnEraseBkgnd(CDC* pDC).
#define ON_WM_ERASEBKGND()        \
    {WM_ERASEBKGND, 0, 0,         \
     PLATFORM_MSG_THUNK(*result = \
                            self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))},
// Handler HBRUSH CtlColor(CDC* pDC, UINT nCtlColor), for the control's own colours.
#define ON_WM_CTLCOLOR_REFLECT()                                            \
    {WM_REFLECT_BASE + WM_CTLCOLORSTATIC, 0, 0,                             \
     PLATFORM_MSG_THUNK(*result = reinterpret_cast<LRESULT>(self->CtlColor( \
                            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CTLCOLOR_STATIC)))},
// Handler void (ThisClass::*)() for the control's own notification `code`.
#define ON_CONTROL_REFLECT(code, memberFxn)                    \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, \
     PLATFORM_MSG_THUNK((self->*(memberFxn))())},
