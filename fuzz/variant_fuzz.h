#pragma once

// What the Variant text fuzz targets share: the engine set-up (fuzz_engine.h, plus the value
// tables), their check, and a run on a thread with a small stack (256 KiB, a worker thread
// with a modest budget; four times that under sanitizers), so that recursion only the main
// thread's large stack survives is caught.

#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_variant_types.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

inline void variant_fuzz_check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

/// The value tables, made once on the first input.
inline void variant_fuzz_register() {
	fuzz_register_variant_types();
}

/// Runs the function on a thread with a small stack and waits for it. One such thread serves
/// every input: starting a thread per input (and mapping its stack) would cost more than
/// most parses.
template <typename F>
void run_on_small_stack(F &p_function) {
#if defined(NEMRA_SANITIZE_ADDRESS) || defined(NEMRA_SANITIZE_THREAD)
	// The sanitizers' redzones and bookkeeping make every frame several times larger.
	static constexpr size_t STACK_SIZE = 4 * 256 * 1024;
#else
	static constexpr size_t STACK_SIZE = 256 * 1024;
#endif
	struct Worker {
		std::mutex mutex;
		std::condition_variable changed;
		void (*job)(void *) = nullptr;
		void *job_data = nullptr;
		bool done = false;

		static void *loop(void *p_worker) {
			Worker &worker = *static_cast<Worker *>(p_worker);
			std::unique_lock<std::mutex> lock(worker.mutex);
			while (true) {
				worker.changed.wait(lock, [&worker] { return worker.job != nullptr; });
				worker.job(worker.job_data);
				worker.job = nullptr;
				worker.done = true;
				worker.changed.notify_all();
			}
			return nullptr;
		}
	};
	// Lives, and its thread waits, until the process ends.
	static Worker *worker = []() {
		Worker *made = new Worker;
		pthread_attr_t attributes;
		pthread_attr_init(&attributes);
		pthread_attr_setstacksize(&attributes, STACK_SIZE);
		pthread_t thread;
		if (pthread_create(&thread, &attributes, Worker::loop, made) != 0) {
			abort();
		}
		pthread_attr_destroy(&attributes);
		pthread_detach(thread);
		return made;
	}();
	std::unique_lock<std::mutex> lock(worker->mutex);
	worker->job = [](void *p_data) { (*static_cast<F *>(p_data))(); };
	worker->job_data = &p_function;
	worker->done = false;
	worker->changed.notify_all();
	worker->changed.wait(lock, [] { return worker->done; });
}
