#pragma once

namespace zarn {

// Whether the processor running the program has AVX2, for the routines built a second
// time for it (the whole-file hash, the recovery volumes' field arithmetic). False on a
// processor or compiler that cannot tell.
[[nodiscard]] bool processorHasAvx2();

// Whether it has AVX-512F and AVX-512VL (and the system keeps their registers), for the
// recovery volumes' MD5. False where it cannot tell.
[[nodiscard]] bool processorHasAvx512();

// Whether it has the carry-less multiply (PCLMULQDQ) and SSE4.1, for the recovery
// volumes' CRC-32. False where it cannot tell.
[[nodiscard]] bool processorHasCarrylessMultiply();

}  // namespace zarn
