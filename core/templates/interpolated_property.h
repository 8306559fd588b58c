#pragma once

// InterpolatedPropertyFuncs: the interpolation of interpolated properties (a value and its
// previous value blended by the physics interpolation fraction). Stateless; any thread.

#include "core/typedefs.h"

struct InterpolatedPropertyFuncs {
	// a + (b - a) * t, per component for vector types.
	static _FORCE_INLINE_ float lerp(float p_a, float p_b, float p_weight) { return p_a + (p_b - p_a) * p_weight; }

	template <typename T>
	static _FORCE_INLINE_ T lerp(const T &p_a, const T &p_b, float p_weight) { return p_a + (p_b - p_a) * p_weight; }
};
