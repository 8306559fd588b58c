#include "main/main.h"

#include "core/crypto/script_encryption_key.h"
#include "core/version.h"

#include <cstdio>
#include <cstring>

static constexpr int EXIT_HELP = 46;

void Main::build_version_text(char *r_buffer, unsigned long p_size) {
	if (VERSION_HASH[0] != '\0') {
		snprintf(r_buffer, p_size, "%s.%.9s", VERSION_NUMBER_STATUS_BUILD, VERSION_HASH);
	} else {
		snprintf(r_buffer, p_size, "%s", VERSION_NUMBER_STATUS_BUILD);
	}
}

int Main::setup(int p_argc, char *p_argv[]) {
	// The pack key is needed before any pack opens, long before the project settings exist:
	// the environment first, then the command line, which wins.
	if (ScriptEncryptionKey::setup_from_environment() != OK || ScriptEncryptionKey::setup_from_command_line(p_argc, p_argv) != OK) {
		return 1;
	}
	for (int i = 1; i < p_argc; i++) {
		if (strcmp(p_argv[i], "--version") == 0) {
			char text[128];
			build_version_text(text, sizeof(text));
			printf("%s\n", text);
			fflush(stdout);
			return EXIT_HELP;
		}
	}
	fprintf(stderr, "ERROR: Nothing to run yet: only \"--version\" is available in this build.\n");
	return 1;
}
