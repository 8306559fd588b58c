#pragma once

// The Variant tables a benchmark of Variant calls needs, registered once at start-up by any
// benchmark source that includes this header (before the benchmarks run), and released at exit.

#include "core/string/string_name.h"
#include "core/variant/variant.h"

#include <cstdlib>

inline const bool variant_bench_tables_ready = []() {
	StringName::setup();
	Variant::register_types();
	// The method names are interned: release them before the name table goes.
	std::atexit([]() {
		Variant::unregister_types();
		StringName::cleanup();
	});
	return true;
}();
