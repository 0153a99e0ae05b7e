/*
 * Forwards colour key and alpha through a program-wide function pointer; nAlpha is cut to its low
 * byte, so 256 acts as 0.
 */
#include "viewer/layered_attributes.h"

PFN_SET_LAYERED_WINDOW_ATTRIBUTES g_pfnSetLayeredWindowAttributes = nullptr;

BOOL ApplyLayeredAttributes(HWND hWnd, COLORREF crColorKey, int nAlpha) {
    if (g_pfnSetLayeredWindowAttributes == nullptr) {
        return FALSE;
    }
    return g_pfnSetLayeredWindowAttributes(hWnd, crColorKey, static_cast<BYTE>(nAlpha),
                                           LWA_COLORKEY | LWA_ALPHA);
}
