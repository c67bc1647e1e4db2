// A function that a hot loop calls on its rare paths, marked to keep every register of the caller's but one
// (Clang's preserve_most on x86-64): the loop then keeps its values in the processor's registers across the call
// instead of in memory, and the call pays for what it uses. Elsewhere a plain call.
#pragma once

#if defined(__clang__) && defined(__x86_64__)
#define ORV_COLD_CALL [[gnu::noinline]] __attribute__((preserve_most))
#else
#define ORV_COLD_CALL [[gnu::noinline]]
#endif
