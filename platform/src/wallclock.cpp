// The wall clock in seconds.
#include "platform/wallclock.h"

#include <atomic>
#include <time.h>

#include "platform/init.h"

namespace plat {
namespace {
std::atomic<int64_t> manual{0};
}

int64_t walltime() {
    if (current() != backend::sdl) return manual.load();
    return int64_t(::time(nullptr));
}

void setwalltime(int64_t seconds) { manual.store(seconds); }

}  // namespace plat
