#include "platform/runtime/crt.h"

#include <chrono>

#include "platform/runtime/utf.h"

namespace {

// Taken while static objects are constructed, before main: the process's start as near as the
// program can see it.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

}  // namespace

namespace crt {

std::clock_t clock() {
    const auto elapsed = std::chrono::steady_clock::now() - g_processStart;
    return static_cast<std::clock_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

size_t wcstombs(char* dest, const char16_t* src, size_t n) {
    if (src == nullptr) {
        return static_cast<size_t>(-1);
    }
    size_t written = 0;
    for (const char16_t* p = src; *p != u'\0';) {
        char bytes[4];
        const int count = platform::EncodeUtf8(p, bytes);
        if (count < 0) {
            return static_cast<size_t>(-1);
        }
        if (dest != nullptr) {
            if (written + static_cast<size_t>(count) > n) {
                return written;  // no room for the whole character: stop before it
            }
            for (int i = 0; i < count; ++i) {
                dest[written + static_cast<size_t>(i)] = bytes[i];
            }
        }
        written += static_cast<size_t>(count);
    }
    if (dest != nullptr && written < n) {
        dest[written] = '\0';
    }
    return written;
}

}  // namespace crt
