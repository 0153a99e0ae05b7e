/*
 * Keeps a table of window classes for the whole process, keyed by instance handle and name.
 * RegisterClassW stores its own copy of the caller's structure, and GetClassInfoW copies it back
 * out. AfxRegisterClass combines the two, and FindClassForCreation is the more lenient lookup used
 * when a window is made.
 */
#include "platform/windows/window_classes.h"

#include <map>
#include <memory>
#include <string>

#include "platform/runtime/win_app.h"

namespace {

struct RegisteredClass {
    WNDCLASSW windowClass;
    std::u16string name;  // what windowClass.lpszClassName points to
    ATOM atom = 0;
};

using ClassKey = std::pair<HINSTANCE, std::u16string>;

// Allocated once and not freed, so lookups still work while static objects are torn down.
std::map<ClassKey, std::unique_ptr<RegisteredClass>>& Classes() {
    static auto* classes = new std::map<ClassKey, std::unique_ptr<RegisteredClass>>;
    return *classes;
}

ATOM g_nextAtom = 0xC000;

}  // namespace

BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass) {
    if (lpClassName == nullptr || IS_INTRESOURCE(lpClassName) || lpWndClass == nullptr) {
        return FALSE;
    }
    auto found = Classes().find(ClassKey{hInstance, lpClassName});
    if (found == Classes().end()) {
        return FALSE;
    }
    *lpWndClass = found->second->windowClass;
    return TRUE;
}

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == u'\0') {
        return 0;
    }
    ClassKey key{lpWndClass->hInstance, lpWndClass->lpszClassName};
    if (Classes().contains(key)) {
        return 0;
    }
    auto registered = std::make_unique<RegisteredClass>();
    registered->name = key.second;
    registered->windowClass = *lpWndClass;
    // The caller's name buffer may not outlive this call. The record is on the heap, so moving its
    // unique_ptr into the map leaves this pointer valid, even for a short name stored inside the
    // string object.
    registered->windowClass.lpszClassName = registered->name.c_str();
    registered->windowClass.lpszMenuName = nullptr;
    registered->atom = g_nextAtom++;
    const ATOM atom = registered->atom;
    Classes().emplace(std::move(key), std::move(registered));
    return atom;
}

// An existing class counts as success and stays as first registered; the new fields are ignored.
BOOL AfxRegisterClass(WNDCLASSW* lpWndClass) {
    if (lpWndClass == nullptr) {
        return FALSE;
    }
    WNDCLASSW existing;
    if (GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) {
        return TRUE;
    }
    return RegisterClassW(lpWndClass) != 0 ? TRUE : FALSE;
}

namespace platform {

bool FindClassForCreation(LPCWSTR className, WNDCLASSW* windowClass) {
    if (className == nullptr || IS_INTRESOURCE(className)) {
        return false;
    }
    if (GetClassInfoW(AfxGetInstanceHandle(), className, windowClass)) {
        return true;
    }
    // If several instances registered the name, the map's key order picks one, not the order of
    // registration.
    for (const auto& [key, registered] : Classes()) {
        if (key.second == className) {
            *windowClass = registered->windowClass;
            return true;
        }
    }
    return false;
}

}  // namespace platform
