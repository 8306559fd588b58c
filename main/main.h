#pragma once

// Start-up, the frame loop and shut-down of the engine. Everything here runs on the main
// thread. The process entry of the platform layer calls setup, then runs the loop.

class Main {
public:
	// The version text of "--version" and of the start-up header: numbers, status and build
	// joined by points, then a point and the first 9 characters of the source revision.
	// Writes at most p_size bytes including the terminator.
	static void build_version_text(char *r_buffer, unsigned long p_size);

	// Reads the command line. Returns 0 to go on running, 46 when the run ended after
	// printing help or the version, anything else on failure.
	static int setup(int p_argc, char *p_argv[]);
};
