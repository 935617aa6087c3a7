// The 256-bit variant of the MMX blitter table: sixteen pixels per step.
// Only used when the processor reports AVX2 (see jz3blitmmx).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define JZ3_BLIT_LANES 16
#define JZ3_BLIT_NAMESPACE blitavx2
#define JZ3_BLIT_TABLE jz3blit_avx2_table
#include "blitters_vector.inc"

#if defined(__clang__)
#pragma clang attribute pop
#endif
