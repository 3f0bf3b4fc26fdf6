#pragma once

#include <cstddef>

// The XXH3 streaming update compiled a second time, in a file of its own built for AVX2,
// so that one program runs the wide code where the processor has it and the SSE2 code
// that every x86-64 processor has elsewhere. Both give the same bytes: the state is the
// same structure and the wide code only computes the same sums faster.
//
// Only this plain declaration crosses between the files: anything inline that the AVX2
// file shared with the rest (a template, a standard library header) could be kept by the
// linker in its AVX2 form and run on a processor without it.
namespace zarn::xxh3 {

// XXH3_128bits_update on the XXH3_state_t at state (as whole_file_hash.cpp declares it).
// Call only where the processor has AVX2.
void updateWide(void* state, const void* bytes, std::size_t size);

}  // namespace zarn::xxh3
