#pragma once

// ContainerWalk: the dictionaries that hashing, comparison and deep duplication are walking
// on the calling thread, so a walk can stop at a dictionary reached again inside itself instead
// of following every path down to the depth limit (a dictionary holding itself twice would take
// time exponential in the limit). Hashing and comparison also keep the result of each
// dictionary (or pair) at each depth until the outermost walk ends, so a dictionary shared
// along many paths is walked once per depth. Internal to core/variant; one record per thread,
// no lock.

#include "core/typedefs.h"

class ContainerWalk {
public:
	enum Kind : uint8_t {
		HASH,
		EQUAL,
		DUPLICATE,
	};

	/// Enters the walk of a body (for EQUAL, of the pair of bodies) at a depth. `is_revisit`
	/// tells whether it is already being walked further up on this thread; the guard then
	/// records nothing.
	ContainerWalk(Kind p_kind, const void *p_body, const void *p_other = nullptr, int p_depth = 0);
	~ContainerWalk();

	ContainerWalk(const ContainerWalk &) = delete;
	ContainerWalk &operator=(const ContainerWalk &) = delete;

	_FORCE_INLINE_ bool is_revisit() const { return revisit; }

	/// The result the same body (pair) gave at the same depth earlier in this outermost walk.
	bool get_known_result(uint32_t &r_result) const;
	/// Records the body's result for the rest of the outermost walk.
	void set_result(uint32_t p_result) const;

private:
	const void *body = nullptr;
	const void *other = nullptr;
	int depth = 0;
	Kind kind = HASH;
	bool revisit = false;
	bool pushed = false;
};
