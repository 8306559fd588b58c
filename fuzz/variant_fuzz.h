#pragma once

// What the Variant text fuzz targets share: the engine set-up they need, their check, and a
// run on a fresh thread with a small stack (256 KiB, a worker thread with a modest budget; four
// times that under sanitizers), so that recursion only the main thread's large stack survives
// is caught.

#include "core/os/os.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

#include <pthread.h>

#include <cstdlib>

inline void variant_fuzz_check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

/// Names and the value tables, with an OS object whose missing loggers swallow the reports of
/// malformed input.
inline void variant_fuzz_setup() {
	static OS os;
	StringName::setup();
	Variant::register_types();
}

/// Runs the function on a new thread with a small stack and waits for it.

template <typename F>
void run_on_small_stack(F &p_function) {
#if defined(NEMRA_SANITIZE_ADDRESS) || defined(NEMRA_SANITIZE_THREAD)
	// The sanitizers' redzones and bookkeeping make every frame several times larger.
	static constexpr size_t STACK_SIZE = 4 * 256 * 1024;
#else
	static constexpr size_t STACK_SIZE = 256 * 1024;
#endif
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setstacksize(&attributes, STACK_SIZE);
	pthread_t thread;
	const auto entry = [](void *p_function_ptr) -> void * {
		(*static_cast<F *>(p_function_ptr))();
		return nullptr;
	};
	if (pthread_create(&thread, &attributes, entry, &p_function) != 0) {
		abort();
	}
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attributes);
}
