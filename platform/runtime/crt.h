#pragma once
// C run-time behaviour the program depends on, where this platform's own differs.

#include <cstddef>
#include <ctime>

namespace crt {

// Clock ticks per second of crt::clock.
inline constexpr std::clock_t kClocksPerSecond = 1000;

// Milliseconds elapsed since the process started (wall time on a steady clock, not processor
// time as the C library's clock() gives). Any thread.
std::clock_t clock();

// Converts the UTF-16 text `src` to the multibyte form of paths on this system (UTF-8). With a
// null `dest` it returns the bytes the whole text needs, without the terminator. Otherwise it
// writes at most `n` bytes, never a partial character, adds a terminator if there is room, and
// returns the bytes written without the terminator. (size_t)-1 when the text holds a character
// that cannot be converted (a lone surrogate).
size_t wcstombs(char* dest, const char16_t* src, size_t n);

}  // namespace crt
