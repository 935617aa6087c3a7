// The wall clock in whole seconds since 1970, the C library's time(): games
// seed their random generators with it.  With SDL it follows the system
// clock; headless it stands still at a value a test sets, so a seeded game
// replays exactly.
#pragma once
#include <cstdint>
#include "platform/api.h"

namespace plat {

PLAT_API int64_t walltime();

// Headless only (ignored with SDL): the seconds walltime reports from now
// on.  The headless wall clock starts at 0.
PLAT_API void setwalltime(int64_t seconds);

}  // namespace plat
