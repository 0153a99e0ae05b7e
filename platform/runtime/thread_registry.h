#pragma once
// Threads begun with AfxBeginThread that nobody has joined yet.

namespace platform {

// Waits for and releases every thread not joined yet.
void JoinAllThreads();

}  // namespace platform
