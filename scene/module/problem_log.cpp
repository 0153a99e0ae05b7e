/*
 * Prints a prefixed message to stderr and flushes it before returning.
 */
#include "scene/module/problem_log.h"

#include <cstdio>

namespace scene_module {

void LogSceneProblem(const std::string& message) {
    std::fprintf(stderr, "SaltiroScene: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace scene_module
