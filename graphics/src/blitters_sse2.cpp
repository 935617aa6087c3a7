// The 128-bit variant of the MMX blitter table: eight pixels per step.
// x86-64 always has SSE2, so this is the floor of the MMX table.
#define JZ3_BLIT_LANES 8
#define JZ3_BLIT_NAMESPACE blitsse2
#define JZ3_BLIT_TABLE jz3blit_sse2_table
#include "blitters_vector.inc"
