// Processor features that select the blitter implementations.
#pragma once
#include "platform/api.h"

namespace plat {

enum cpufeature : unsigned {
    cpu_mmx = 1u << 0,
    cpu_sse2 = 1u << 1,
    cpu_avx2 = 1u << 2,
};

// The features of this processor, or the override when one is set.
PLAT_API unsigned cpufeatures();
inline bool hascpufeature(cpufeature f) { return (cpufeatures() & f) != 0; }
// Tests: report only these features (a mask of cpufeature bits) until
// clearcpuoverride.  Only features the processor has are kept.
PLAT_API void setcpuoverride(unsigned mask);
PLAT_API void clearcpuoverride();

}  // namespace plat
