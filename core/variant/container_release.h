#pragma once

// ContainerRelease: frees the bodies of arrays and dictionaries whose last handle went, with a
// stack bounded whatever their nesting. Freeing a body releases its elements, which may free
// further bodies: up to DEPTH_LIMIT bodies are freed nested on the calling thread, in the order
// their handles go; a body deeper than that is queued, and the outermost release on the thread
// frees the queue, in order, before it returns. So every body is gone when the release that
// started it returns, and only nesting beyond the limit changes when an element is destroyed
// (after the rest of the body that held it). Internal to core/variant; per thread, no lock.

#include "core/typedefs.h"

#include <cstdint>

class ContainerRelease {
public:
	typedef void (*FreeBody)(void *p_body);

	/// Bodies freed nested, one inside another's release, before deeper ones are queued.
	static constexpr uint32_t DEPTH_LIMIT = 64;

	/// Frees a body whose count has reached 0 with `p_free`, now or, when the calling thread is
	/// already DEPTH_LIMIT bodies deep, before its outermost release returns.
	static void free_body(void *p_body, FreeBody p_free);
};
