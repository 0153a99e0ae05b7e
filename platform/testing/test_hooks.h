#pragma once
// What tests need to watch and drive the program without a person: the event loop, the windows
// that exist, what was applied to them, and input as a user would give it. Input functions go
// through the same Qt events real input produces, so notifications follow the platform's rules
// (a user click raises BN_CLICKED, code does not). User-interface thread only, except
// RunOnUiThread.

#include <functional>
#include <optional>
#include <vector>

#include "platform/dialogs/menu.h"
#include "platform/runtime/framework_types.h"
#include "platform/windows/layered_window.h"

class QWidget;

namespace platform {

// Handles events and posted messages until `done` returns true or `timeout_ms` passes; returns
// the last result of `done`.
bool PumpMessagesUntil(const std::function<bool()>& done, int timeout_ms);
// Handles events for the given time.
void PumpMessagesFor(int milliseconds);

// Runs `task` on the user-interface thread from its event loop, also inside modal loops. Any
// thread; dropped when no user interface runs.
void RunOnUiThread(std::function<void()> task);

// The innermost dialog in its modal loop; null when none runs.
HWND ActiveModalDialog();

// Existing top-level windows (dialogs and created windows, shown or not), oldest first.
std::vector<HWND> TopLevelWindows();
CString ClassNameOf(HWND hWnd);  // the registered class, "#32770" for dialogs
HWND OwnerOf(HWND hWnd);

// The layered attributes last applied to a window, and how often they were applied.
std::optional<LayeredAttributes> LayeredAttributesOf(HWND hWnd);

// Whether the window's shape holds the client point: false where the colour key hides the
// picture (input there goes to what lies below).
bool WindowShowsPixel(HWND hWnd, POINT client);

// The Qt widget behind a window; null for none.
QWidget* WidgetOf(HWND hWnd);

// Paints the window (and its controls) at once.
void RepaintWindow(HWND hWnd);

// --- Input as a user gives it ---

// Mouse input at a client point of a top-level window: `message` is WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP or WM_MOUSEMOVE, `keyFlags` the MK_* state during
// the event. False (nothing delivered) where the window's shape does not hold the point.
bool SendMouse(HWND hWnd, UINT message, UINT keyFlags, POINT client);

// A click with the left button in the middle of a control (push button, check box).
void ClickControl(HWND hControl);

inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT kKeyShift = 1;
inline constexpr UINT kKeyControl = 2;
inline constexpr UINT kKeyAlt = 4;
// A key press and release delivered to the window that has the keyboard focus inside the
// top-level window of `hWnd` (`hWnd` itself when it is a control and takes the focus).
void PressKey(HWND hWnd, UINT virtualKey, UINT modifiers = 0);

// Replaces an edit's text as typing would (EN_CHANGE follows).
void TypeText(HWND hEdit, const CString& text);
// One click on the up (true) or down arrow of an up-down control.
void ClickSpinArrow(HWND hSpin, bool up);
// Chooses an item of a drop-down list as the user would (CBN_SELCHANGE follows).
void ChooseComboItem(HWND hCombo, int index);
// Drags a trackbar's thumb to `pos` (the control repaints, NM_CUSTOMDRAW follows).
void DragTrackbarTo(HWND hTrackbar, int pos);

// --- System menu ---

// The items of the window's system menu, top to bottom; empty without one.
std::vector<MenuItem> SystemMenuItems(HWND hWnd);
// Whether the system menu is open (after a right click or Alt+Space).
bool IsSystemMenuOpen(HWND hWnd);
// Chooses an item of the system menu as the user would; false when there is no such item.
bool ChooseSystemMenuItem(HWND hWnd, UINT_PTR id);

}  // namespace platform
