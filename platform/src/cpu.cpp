// Processor feature detection for choosing blitter implementations.
#include "platform/cpu.h"

#include <atomic>

namespace plat {
namespace {

// Probes the processor on the first cpufeatures call and keeps the answer, while an override mask
// can hide detected features but not add any.
unsigned detect() {
    unsigned f = 0;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("mmx")) f |= cpu_mmx;
    if (__builtin_cpu_supports("sse2")) f |= cpu_sse2;
    if (__builtin_cpu_supports("avx2")) f |= cpu_avx2;
#endif
    return f;
}

std::atomic<int> override{-1};

}  // namespace

unsigned cpufeatures() {
    static const unsigned real = detect();
    int o = override.load();
    // A mask of 0 hides everything; only -1 means no override.
    return o < 0 ? real : real & unsigned(o);
}

void setcpuoverride(unsigned mask) { override.store(int(mask & 0x7FFFFFFF)); }

void clearcpuoverride() { override.store(-1); }

}  // namespace plat
