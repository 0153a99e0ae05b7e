#pragma once
// The module's diagnostics: one line each on the standard error.

#include <string>

namespace scene_module {

// Writes one diagnostic line to the standard error, prefixed with the module's name.
void LogSceneProblem(const std::string& message);

}  // namespace scene_module
