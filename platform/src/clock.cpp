// The millisecond clock.
#include "platform/clock.h"

#include <atomic>
#include <time.h>

#include "platform/init.h"

namespace plat {
namespace {
std::atomic<uint32_t> manual{0};
}

uint32_t timegettime() {
    if (current() != backend::sdl) return manual.load();
    // <chrono> cannot be used here: its literals do not survive the CP932
    // execution character set.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncated to 32 bits on purpose: callers handle the wrap as with timeGetTime.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void setclock(uint32_t ms) { manual.store(ms); }

void advanceclock(uint32_t ms) { manual.fetch_add(ms); }

}  // namespace plat
