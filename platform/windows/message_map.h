#pragma once
// Message maps: a class binds messages, and control ids with their notification codes, to its
// member handlers, one line per binding, between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP. A
// message is looked up in the most derived class's map first, then in its bases' maps; a
// message that no map binds gets the window's default processing.
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(IDOK, &CMyDlg::OnBnClickedStart)
//       ON_MESSAGE(WM_USER + 3, &CMyDlg::OnSomething)
//   END_MESSAGE_MAP()
//
// The class declares DECLARE_MESSAGE_MAP() in its body. Handlers of the ON_WM_* entries have
// fixed names and signatures (those of CWnd, which also give the default processing).

#include "platform/runtime/framework_types.h"
#include "platform/windows/win_messages.h"

class CCmdTarget;

namespace platform {

// Calls the bound handler; false when the handler declines the message.
using MessageThunk = bool (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageMapEntry {
    UINT message = 0;
    UINT code = 0;                 // notification code, for WM_COMMAND and WM_NOTIFY entries
    UINT id = 0;                   // control or command id, for WM_COMMAND and WM_NOTIFY entries
    MessageThunk thunk = nullptr;  // null ends a map
};

struct MessageMap {
    const MessageMap* (*base)() = nullptr;  // null for the root of the hierarchy
    const MessageMapEntry* entries = nullptr;
};

// The first entry along `map` and its bases that binds the message; null when none does.
const MessageMapEntry* FindMessageMapEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                           LPARAM lParam);

}  // namespace platform

// The root of everything that can receive messages and commands.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    virtual const platform::MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

protected:
    static const platform::MessageMap* GetThisMessageMap();
};

#define DECLARE_MESSAGE_MAP()                               \
protected:                                                  \
    static const platform::MessageMap* GetThisMessageMap(); \
                                                            \
public:                                                     \
    const platform::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                    \
    const platform::MessageMap* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                               \
    }                                                             \
    const platform::MessageMap* theClass::GetThisMessageMap() {   \
        using ThisClass [[maybe_unused]] = theClass;              \
        using TheBaseClass = baseClass;                           \
        static const platform::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                             \
    { 0, 0, 0, nullptr }                                                              \
    }                                                                                 \
    ;                                                                                 \
    static const platform::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                      \
    }

#define PLATFORM_MSG_THUNK(body)                                                   \
    [](CCmdTarget* target [[maybe_unused]], WPARAM wParam [[maybe_unused]],        \
       LPARAM lParam [[maybe_unused]], LRESULT* result [[maybe_unused]]) -> bool { \
        auto* self [[maybe_unused]] = static_cast<ThisClass*>(target);             \
        body;                                                                      \
        return true;                                                               \
    }

// A message with a handler LRESULT (ThisClass::*)(WPARAM, LPARAM); its result is the message's.
#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, \
     PLATFORM_MSG_THUNK(*result = (self->*(memberFxn))(wParam, lParam))},

// A command (WM_COMMAND with code 0) or a control notification: handler void (ThisClass::*)().
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), PLATFORM_MSG_THUNK((self->*(memberFxn))())},
#define ON_CONTROL(code, id, memberFxn)                          \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), \
     PLATFORM_MSG_THUNK((self->*(memberFxn))())},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

// WM_NOTIFY from control `id` with `code`: handler void (ThisClass::*)(NMHDR*, LRESULT*); the
// handler's *pResult is the message's result.
#define ON_NOTIFY(code, id, memberFxn)                          \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), \
     PLATFORM_MSG_THUNK((self->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), result))},

#define ON_WM_CREATE() \
    {WM_CREATE, 0, 0,  \
     PLATFORM_MSG_THUNK(*result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, PLATFORM_MSG_THUNK(self->OnDestroy())},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, PLATFORM_MSG_THUNK(self->OnPaint())},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0,  \
     PLATFORM_MSG_THUNK(self->OnSysCommand(static_cast<UINT>(wParam), lParam))},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0,  \
     PLATFORM_MSG_THUNK(*result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))},

#define PLATFORM_ON_MOUSE(message, handler)                      \
    {message, 0, 0,                                              \
     PLATFORM_MSG_THUNK(self->handler(static_cast<UINT>(wParam), \
                                      CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))))},
#define ON_WM_LBUTTONDOWN() PLATFORM_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() PLATFORM_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_RBUTTONDOWN() PLATFORM_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() PLATFORM_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() PLATFORM_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
