#pragma once
// A window picture, all black, registered as a window's for as long as it lives, so
// that GetDC on `hwnd` draws into `surface` without a real window.

#include <QImage>

#include "platform/gdi.h"
#include "platform/presentation/window_pictures.h"

struct RegisteredWindow {
    RegisteredWindow(int width, int height) : surface(width, height, QImage::Format_RGB32) {
        surface.fill(0xFF000000u);
        platform::RegisterWindowSurface(hwnd, &surface, [] {});
    }
    ~RegisteredWindow() { platform::UnregisterWindowSurface(hwnd); }
    RegisteredWindow(const RegisteredWindow&) = delete;
    RegisteredWindow& operator=(const RegisteredWindow&) = delete;

    QImage surface;
    int key = 0;
    const HWND hwnd = reinterpret_cast<HWND>(&key);
};
