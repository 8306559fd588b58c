#pragma once

// Process-wide switches (set at start-up from the command line and project settings) and the
// process-wide recursive lock that guards the error-handler and print-handler lists.
// The switches are plain flags: written during start-up, read from any thread.

class CoreGlobals {
public:
	static inline bool print_line_enabled = true;
	static inline bool print_error_enabled = true;
	static inline bool leak_reporting_enabled = true;
};

// Lock / unlock the single process-wide recursive mutex (the owning thread may lock again).
void _global_lock();
void _global_unlock();
