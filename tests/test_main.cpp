// Entry point of the engine's test binary.

#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Death tests fork and re-run the binary, which is safe with the engine's threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	return RUN_ALL_TESTS();
}
