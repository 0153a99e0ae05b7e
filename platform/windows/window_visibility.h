#pragma once
// Showing and hiding top-level windows. What is asked is kept and applied once per turn of the
// event loop, in the state asked for last: a window shown and hidden again in one turn never
// reaches the display server, and one hidden and shown again is shown once.
//
// The reason is the window manager. A map, an unmap and a map again in quick succession can be
// handled out of step by it: openbox manages and maps the window for the first map, the second
// map finds it mapped and asks nothing, and the withdrawal for the unmap arrives after that and
// unmaps it, so the window stays unmapped while the program holds it shown.
//
// Controls are shown and hidden at once; they are no window manager's business.

#include "platform/windows/window_records.h"

namespace platform {

// Asks for the window to be shown or hidden.
void AskVisibility(WindowRecord& record, bool visible);

// Applies what was asked at once (before a call that shows in its own way, such as
// minimising); nothing when nothing is pending.
void ApplyAskedVisibility(WindowRecord& record);

// Whether the window is visible as far as the program is concerned: what was asked last,
// applied or not.
bool IsShownAsAsked(const WindowRecord& record);

}  // namespace platform
