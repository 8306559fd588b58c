#pragma once

// The Variant tables of the fuzz targets that call or build Variants: registered once, released
// at exit before the static objects go, so that the Variant pools, which check at exit that no
// value is left in them, find the tables' pooled constants returned.

#include "core/variant/variant.h"

#include <cstdlib>

inline void fuzz_register_variant_types() {
	static const bool registered = []() {
		Variant::register_types();
		std::atexit([]() { Variant::unregister_types(); });
		return true;
	}();
	(void)registered;
}
