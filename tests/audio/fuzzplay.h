// Shared by the music fuzz targets: a parsed segment is also played for a
// moment on one performance, so the sequencer meets every timing a file can
// hold (zero-length pieces, tiny loops, extreme tempos).
#pragma once
#include <cstdint>
#include <span>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/music.h"

inline int fuzzmusic(const uint8_t* data, size_t size) {
    static plat::performance* perf = plat::performance::create();
    plat::musicsegment* s = nullptr;
    if (plat::parsemusicsegment(std::span<const uint8_t>(data, size), &s) != plat::musicresult::ok) {
        if (s) __builtin_trap();
        return 0;
    }
    perf->playsegment(s);
    plat::advanceclock(50);
    perf->isplaying(s);
    plat::releasemusicsegment(s);  // the performance keeps its own hold
    plat::advanceclock(50);
    plat::pullaudio();
    perf->stop();
    return 0;
}
