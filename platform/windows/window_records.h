#pragma once
// The layer's record of every window: its handle, the Qt widget behind it, the object bound to
// it and what the platform keeps per window. Handles are tokens that are never reused, so a
// message posted to a destroyed window cannot reach a newer one.
//
// User-interface thread only, except IsLiveWindow.

#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/menu.h"
#include "platform/windows/layered_window.h"
#include "platform/windows/window_handle_functions.h"

class CWnd;
class QImage;

struct PlatformMenu {
    HWND owner = nullptr;
    std::vector<platform::MenuItem> items;
    QPointer<QMenu> popup;  // while the menu is open
};

namespace platform {

enum class WindowKind { TopLevel, Dialog, Control };

struct WindowRecord {
    HWND hwnd = nullptr;
    WindowKind kind = WindowKind::TopLevel;
    QPointer<QWidget> widget;
    CWnd* object = nullptr;  // the bound object, if any
    CString className;
    WNDPROC wndProc = nullptr;  // the class's window procedure (null: DefWindowProcW)
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;  // top-level windows: the owner; controls: their dialog
    int controlId = 0;     // controls only
    platform::ControlClass controlClass = platform::ControlClass::Static;  // controls only
    HWND buddy = nullptr;                                                  // up-down controls only
    std::unique_ptr<CWnd> ownedObject;  // controls: the layer's view object
    std::vector<HWND> children;         // dialogs: their controls, template order

    std::unique_ptr<QImage> surface;  // windows made by CreateEx: the picture they show
    std::optional<LayeredAttributes> layered;
    QRegion shape;                 // valid when `shaped`
    std::vector<QRect> shapeRuns;  // `shape` as runs of shown pixels, row by row
    bool shaped = false;           // the colour key cuts the window's shape
    COLORREF shapeKey = 0;         // the colour key `shape` was cut with
    bool shapeHidden = false;      // `shape` holds nothing because the alpha is 0
    bool shapePending = false;
    // Top-level windows: shown (true) or hidden, as asked since the event loop last applied it.
    std::optional<bool> visibilityAsked;

    std::unique_ptr<PlatformMenu> systemMenu;  // windows with WS_SYSMENU
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool destroying = false;
};

// Adds a record and returns its new handle. User-interface thread.
HWND AddWindow(std::unique_ptr<WindowRecord> record);
WindowRecord* FindWindowRecord(HWND hwnd);
bool IsLiveWindow(HWND hwnd);    // any thread
std::vector<HWND> AllWindows();  // oldest first

// Lets the user-interface thread's event loop take the messages that PostMessageW queues; done
// when the first window is added, since a message can only be posted to an existing window.
void ConnectPostedMessages();

// Hands a message to the window: its bound object's WindowProc, else its class's procedure.
// 0 for no window.
LRESULT DeliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Whether a message is being handled right now (widgets are then deleted later, not at once).
bool IsDeliveringMessage();

// Destroys a window as DestroyWindow does: WM_DESTROY, the windows it owns and its controls
// first, then the window; unbinds the objects. FALSE when there is no such window.
BOOL DestroyWindowHandle(HWND hwnd);

// Destroys every window that is left (the end of the user interface).
void DestroyAllWindows();

// Sends a control's notification to its dialog (WM_COMMAND with the control's id and `code`).
void NotifyParent(HWND control, UINT code);

}  // namespace platform
