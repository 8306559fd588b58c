#include "core/core_globals.h"

#include <mutex>

static std::recursive_mutex &_global_mutex() {
	// Built on first use so that reports raised by static initialisers find it ready.
	static std::recursive_mutex *mutex = new std::recursive_mutex;
	return *mutex;
}

void _global_lock() {
	_global_mutex().lock();
}

void _global_unlock() {
	_global_mutex().unlock();
}

bool is_print_verbose_enabled() {
	return CoreGlobals::print_verbose_enabled;
}
