// The millisecond clock: 32-bit, wrapping every 2^32 ms like timeGetTime.
// With SDL it follows the monotonic system clock; headless it stands still
// and moves only when a test sets or advances it.
#pragma once
#include <cstdint>
#include "platform/api.h"

namespace plat {

PLAT_API uint32_t timegettime();

// Headless only (ignored with SDL): set the clock to ms, or move it on by ms
// (wrapping past 0xFFFFFFFF).  The headless clock starts at 0.
PLAT_API void setclock(uint32_t ms);
PLAT_API void advanceclock(uint32_t ms);

}  // namespace plat
