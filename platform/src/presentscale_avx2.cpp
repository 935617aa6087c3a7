// The 256-bit row kernels of the smoothed present: four pixels per step.
// Only used when the processor reports AVX2.
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define PLAT_SMOOTH_LANES 16
#define PLAT_SMOOTH_NAMESPACE smoothavx2
#define PLAT_SMOOTH_KERNEL smoothkernel_avx2
#include "presentscale_vector.inc"

#if defined(__clang__)
#pragma clang attribute pop
#endif
