#pragma once

// Helpers for the tests that start threads (test_*_threads.cpp, which ThreadSanitizer runs).
//
// run_on_thread_with_stack runs a function on a new thread with a stack of the given size and
// waits for it: for code that must not grow the stack with its input, as on worker threads,
// whose stacks are far smaller than the main thread's. Test failures on the thread are reported
// as usual.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <pthread.h>

inline void *run_thread_function(void *p_function) {
	(*static_cast<const std::function<void()> *>(p_function))();
	return nullptr;
}

inline void run_on_thread_with_stack(size_t p_stack_bytes, const std::function<void()> &p_function) {
	pthread_attr_t attributes;
	ASSERT_EQ(pthread_attr_init(&attributes), 0);
	ASSERT_EQ(pthread_attr_setstacksize(&attributes, p_stack_bytes), 0);
	pthread_t thread;
	const int created = pthread_create(&thread, &attributes, run_thread_function, const_cast<std::function<void()> *>(&p_function));
	pthread_attr_destroy(&attributes);
	ASSERT_EQ(created, 0);
	ASSERT_EQ(pthread_join(thread, nullptr), 0);
}
