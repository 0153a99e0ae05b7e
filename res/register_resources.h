#pragma once
// Hands the platform layer what the program's resources hold.

namespace res {

// Registers the dialog templates and string tables with the layer. The program's entry calls
// it once, before the user interface starts; test programs that open the program's dialogs or
// read its strings do the same. The pictures need no call: they are embedded Qt resources
// under :/res/images/, linked in with this library.
void RegisterResources();

}  // namespace res
