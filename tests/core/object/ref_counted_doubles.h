#pragma once

// A RefCounted for the Ref tests: it holds a value and counts its live instances, so that a
// test sees when the last handle frees it.

#include "core/object/ref_counted.h"

class LiveCountedRef : public RefCounted {
	NMCLASS(LiveCountedRef, RefCounted);

public:
	static inline int alive = 0;
	int value = 0;
	explicit LiveCountedRef(int p_value = 0) :
		value(p_value) { alive++; }
	~LiveCountedRef() override { alive--; }
};
