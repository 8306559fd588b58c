#pragma once

// The engine set-up every fuzz target shares: included once per target, it defines libFuzzer's
// start-up hook. Malformed input makes the engine report on almost every run, and without an OS
// object each report goes straight to standard error: megabytes a minute that slow the fuzzer
// and fill logs. An OS object without loggers, with error printing switched off, drops them.
// The interned-name table exists from the start, as in the engine.

#include "core/core_globals.h"
#include "core/os/os.h"
#include "core/string/string_name.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	static OS os;
	os.set_stderr_enabled(false);
	// Lets the text decoders skip building the messages no one reads.
	CoreGlobals::print_error_enabled = false;
	StringName::setup();
	return 0;
}
