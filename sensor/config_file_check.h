#pragma once
// What the configuration file must be before OpenNI's XML reader sees it. That reader takes
// the size of whatever the path names and asks for that much memory: a folder (whose size it
// reads as 2^63) aborts the program, a FIFO blocks it, a huge file exhausts memory.

#include <cstddef>
#include <string>

// Far beyond any configuration (a few kilobytes), far below trouble.
inline constexpr size_t kMaxConfigFileBytes = 1024 * 1024;

// True when `pszPath` names a regular file that can be opened for reading and holds at most
// kMaxConfigFileBytes. Otherwise false, with `problem` saying what is wrong.
bool IsReadableConfigFile(const char* pszPath, std::string& problem);
