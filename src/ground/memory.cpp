/*
 * Has glibc's malloc return free memory to the system, on request or past 4 MiB.
 */
#include "ground/memory.hpp"

#include <malloc.h>

namespace quorbel::memory {

void give_back() { malloc_trim(0); }

void bound_kept_free()
{
    constexpr int kKeptFreePerArena = 4 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, kKeptFreePerArena);
}

} // namespace quorbel::memory
