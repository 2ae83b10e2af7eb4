#pragma once

// What the process keeps of the memory its long answers used. A whole list
// leaves its rows' memory free but still held by the process, scattered
// through the allocator's arenas (one per thread that answers); without
// these the program stays as large as its largest answer made it.
namespace quorbel::memory {

// Hands the memory left free back to the system; call it after a long
// answer, once its rows are gone.
void give_back();

// Each thread allocates from an arena of its own. The free memory at the top
// of an arena goes back to the system only past a trim threshold, which the
// allocator raises after each large block it frees, and give_back leaves it
// alone: every list answered on another thread kept tens of MiB more. A fixed
// threshold bounds what each arena keeps.
void bound_kept_free();

} // namespace quorbel::memory
