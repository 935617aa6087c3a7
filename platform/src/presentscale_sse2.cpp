// The 128-bit row kernels of the smoothed present: two pixels per step.
// x86-64 always has SSE2, so these are the floor.
#define PLAT_SMOOTH_LANES 8
#define PLAT_SMOOTH_NAMESPACE smoothsse2
#define PLAT_SMOOTH_KERNEL smoothkernel_sse2
#include "presentscale_vector.inc"
