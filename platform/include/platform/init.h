// Start-up of the platform layer: the program runs on SDL, tests headless.
#pragma once
#include "platform/api.h"

namespace plat {

enum class backend { headless, sdl };

// Selects the backend for every service group; call once before any other
// layer function.  Returns 1 on success, 0 when the backend cannot start.
PLAT_API int init(backend b);
PLAT_API void shutdown();
PLAT_API backend current();
inline bool isheadless() { return current() == backend::headless; }

}  // namespace plat
