#pragma once

// Process-wide switches (set at start-up from the command line and project settings) and the
// process-wide recursive lock that guards the error-handler and print-handler lists.
// The switches are plain flags: written during start-up, read from any thread.

class CoreGlobals {
public:
	static inline bool print_line_enabled = true;
	static inline bool print_error_enabled = true;
	static inline bool leak_reporting_enabled = true;
	// Verbose output of the OS object; false while there is none. Kept by the OS layer.
	static inline bool print_verbose_enabled = false;
};

// Whether verbose messages print: the OS object exists and its verbose output is on.
bool is_print_verbose_enabled();

// Lock / unlock the single process-wide recursive mutex (the owning thread may lock again).
void _global_lock();
void _global_unlock();
