#pragma once

// On a function whose loop goes over many samples: a copy built for AVX2 beside the plain one, the one taken chosen
// where the processor is known at start. Only for exact (integer or order-kept) arithmetic, so that either copy gives
// the same result.
#define ORV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
