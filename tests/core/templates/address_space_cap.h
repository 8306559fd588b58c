#pragma once

// AddressSpaceCap: while alive, caps the process's address space a little above what it uses
// now, so that a large allocation fails the way it does when memory runs out; the previous
// limit comes back at the end of the scope. Not under AddressSanitizer, whose shadow memory
// needs the whole address space: there `is_active()` is false and the test should skip.

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

class AddressSpaceCap {
public:
	// Room left for small allocations (reports, test bookkeeping); far below the blocks the
	// tests make fail.
	static constexpr rlim_t MARGIN = rlim_t(16) << 20;

	AddressSpaceCap() {
#if !defined(NEMRA_SANITIZE_ADDRESS)
		unsigned long pages = 0;
		FILE *statm = fopen("/proc/self/statm", "r");
		if (!statm) {
			return;
		}
		const bool read = fscanf(statm, "%lu", &pages) == 1;
		fclose(statm);
		if (!read || getrlimit(RLIMIT_AS, &previous) != 0) {
			return;
		}
		struct rlimit capped = previous;
		capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + MARGIN;
		active = setrlimit(RLIMIT_AS, &capped) == 0;
#endif
	}
	~AddressSpaceCap() {
		if (active) {
			setrlimit(RLIMIT_AS, &previous);
		}
	}
	AddressSpaceCap(const AddressSpaceCap &) = delete;
	AddressSpaceCap &operator=(const AddressSpaceCap &) = delete;

	bool is_active() const { return active; }

private:
	struct rlimit previous = {};
	bool active = false;
};
