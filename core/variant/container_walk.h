#pragma once

// ContainerWalk: the containers that hashing, comparison, deep duplication and the text form
// are walking on the calling thread, so a walk can stop at a container reached again inside
// itself instead of following every path down to the depth limit (a container holding itself
// twice would take time exponential in the limit). Internal to core/variant; one record per thread, no lock.

#include "core/typedefs.h"

class ContainerWalk {
public:
	enum Kind : uint8_t {
		HASH,
		EQUAL,
		STRINGIFY,
		DUPLICATE,
	};

	/// Enters the walk of a body (for EQUAL, of the pair of bodies). `is_revisit` tells whether
	/// it is already being walked further up on this thread; the guard then records nothing.
	ContainerWalk(Kind p_kind, const void *p_body, const void *p_other = nullptr);
	~ContainerWalk();

	ContainerWalk(const ContainerWalk &) = delete;
	ContainerWalk &operator=(const ContainerWalk &) = delete;

	_FORCE_INLINE_ bool is_revisit() const { return revisit; }

private:
	bool revisit = false;
	bool pushed = false;
};
