// The process entry: reads the command line and runs the engine until it asks to quit.

#include "main/main.h"

int main(int argc, char *argv[]) {
	const int err = Main::setup(argc, argv);
	if (err == 46) { // Help or version printed.
		return 0;
	}
	return err == 0 ? 0 : 1;
}
