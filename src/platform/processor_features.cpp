/*
 * Asks the compiler's run-time processor check for instruction sets, on x86 builds by compilers
 * that define __GNUC__; elsewhere each answer is false.
 */
#include "platform/processor_features.h"

namespace zarn {

bool processorHasAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool processorHasAvx512() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Both sets must be there, since a processor can have AVX-512F without AVX-512VL.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

bool processorHasCarrylessMultiply() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

}  // namespace zarn
