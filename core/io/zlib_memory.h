#pragma once

// The allocation hooks that send zlib's blocks to the engine's heap, like every other block.
// Every zlib stream the engine makes (compression, the gzip stream peer, ZIP archives) sets them
// as its `zalloc` and `zfree`. The opaque pointer is not used. Safe on any thread.

/// items × size bytes from the engine's heap (the product taken in 64 bits).
void *zlib_engine_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size);
/// Returns a block from `zlib_engine_alloc`.
void zlib_engine_free(void *p_opaque, void *p_address);
