#include "core/string/string_name.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// After start-up the method tables are only read: calls by name and through the kept forms run
// from several threads at once, on values that share one text and one interned name.
TEST(VariantCall, MethodsFromManyThreads) {
	const Variant shared_text = "shared text to search";
	const Variant shared_name = StringName("shared text to search");
	const Variant::ValidatedBuiltinMethodFn find = Variant::get_validated_builtin_method(Variant::STRING_NAME, StringName("find"));
	std::atomic<int> wrong = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&] {
			const StringName method("to_upper");
			const Variant what = "to";
			const Variant from = 0;
			const Variant *args[] = { &what, &from };
			for (int i = 0; i < 500; i++) {
				Variant text = shared_text;
				Variant ret;
				Callable::CallError error;
				text.callp(method, nullptr, 0, ret, error);
				if (error.error != Callable::CallError::CALL_OK || String(ret) != String("SHARED TEXT TO SEARCH")) {
					wrong++;
				}
				Variant name = shared_name;
				Variant found = 0;
				find(&name, args, 2, &found);
				if (int64_t(found) != 12) {
					wrong++;
				}
				if (Variant::get_builtin_method_hash(Variant::STRING, StringName("casecmp_to")) != 2920860731u) {
					wrong++;
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(wrong.load(), 0);
}
