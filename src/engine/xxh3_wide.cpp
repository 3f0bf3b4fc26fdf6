// Built with AVX2 enabled (see CMakeLists.txt): nothing but xxhash.h may be included
// here, for the reason xxh3_wide.h gives.
#include "engine/xxh3_wide.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zarn::xxh3 {

void updateWide(void* state, const void* bytes, std::size_t size) {
    (void)XXH3_128bits_update(static_cast<XXH3_state_t*>(state), bytes, size);
}

}  // namespace zarn::xxh3
