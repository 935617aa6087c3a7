// Movie files: any bytes either open as a movie of a bounded size whose
// frames decode by the clock into a buffer of that size, or are refused;
// never a read outside the input.
#include <cstdlib>
#include "platform/clock.h"
#include "platform/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::setclock(1000);
    plat::movie* m = plat::openmoviememory(std::span<const uint8_t>(data, size), 23);
    if (!m) return 0;
    int w = plat::moviewidth(m), h = plat::movieheight(m);
    if (w <= 0 || h <= 0 || w > plat::maxmoviesize || h > plat::maxmoviesize) std::abort();
    // A few frame periods, then long after the end.
    for (uint32_t t : {1000u, 1034u, 1100u, 1500u, 60000u}) {
        plat::setclock(t);
        plat::updatemovie(m);
        const uint16_t* f = plat::movieframe(m);
        if (!f) std::abort();
        volatile uint16_t last = f[size_t(w) * size_t(h) - 1];
        (void)last;
    }
    plat::closemovie(m);
    return 0;
}
