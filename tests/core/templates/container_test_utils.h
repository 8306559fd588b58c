#pragma once

// Helpers for the container tests: echoing reports inside death tests, marking memory that a
// test leaks on purpose (an allocator destroyed with objects in use keeps its pages), a pooled
// element that counts its live instances, and the reference order that sorted containers are
// compared with.

#include "core/errors/error_macros.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#if defined(NEMRA_SANITIZE_ADDRESS)
#include <sanitizer/lsan_interface.h>
#endif

// Inside a death test: writes each report as "[function] error | message" to standard error,
// where the death test's pattern can see the exact texts.
class ReportEcho {
public:
	ReportEcho() {
		node.handler = [](void *, const char *p_function, const char *, int, const char *p_error, const char *p_message, bool, ErrorHandlerType) {
			fprintf(stderr, "[%s] %s | %s\n", p_function ? p_function : "", p_error, p_message);
		};
		add_error_handler(&node);
	}
	~ReportEcho() { remove_error_handler(&node); }
	ReportEcho(const ReportEcho &) = delete;
	ReportEcho &operator=(const ReportEcho &) = delete;

private:
	ErrorHandlerList node;
};

// While alive, heap blocks allocated on this thread are not reported as leaks.
class IntentionalLeakScope {
public:
#if defined(NEMRA_SANITIZE_ADDRESS)
	IntentionalLeakScope() { __lsan_disable(); }
	~IntentionalLeakScope() { __lsan_enable(); }
#else
	IntentionalLeakScope() {}
	~IntentionalLeakScope() {}
#endif
	IntentionalLeakScope(const IntentionalLeakScope &) = delete;
	IntentionalLeakScope &operator=(const IntentionalLeakScope &) = delete;
};

// An element for the allocator tests: counts its live instances from any thread.
struct PooledRecord {
	static inline std::atomic<int> live = 0;
	int a = 0;
	std::string name;

	PooledRecord() { live++; }
	PooledRecord(int p_a, const std::string &p_name) :
			a(p_a), name(p_name) { live++; }
	~PooledRecord() { live--; }
};

// The values in ascending order, as std::sort leaves them.
inline std::vector<int> sorted_copy(const std::vector<int> &p_values) {
	std::vector<int> sorted = p_values;
	std::sort(sorted.begin(), sorted.end());
	return sorted;
}
