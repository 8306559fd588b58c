// Entry point of the engine's test binary.

#include "core/string/string_name.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Death tests fork and re-run the binary, which is safe with the engine's threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Names are interned in a table that exists between setup and cleanup, as in the engine.
	StringName::setup();
	Variant::register_types();
	const int result = RUN_ALL_TESTS();
	Variant::unregister_types();
	StringName::cleanup();
	return result;
}
