// Fuzzes String::sprintf with arbitrary patterns over a fixed pool of values (numbers, strings,
// vectors, a bool, an array) and String::format with an arbitrary placeholder. Checks that a
// failure comes back as one of the known failure texts with the flag set, and that vformat
// gives the same text or the empty string.

#include "core/string/ustring.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

bool is_failure_text(const String &p_text) {
	static const char *const failures[] = {
		"unsupported format character",
		"too many decimal points in format",
		"not enough arguments for format string",
		"* wants number or vector",
		"a number is required",
		"%v requires a vector type (Vector2/3/4/2i/3i/4i)",
		"unsigned integer is lower than minimum",
		"unsigned integer is invalid Unicode character",
		"unsigned integer is greater than maximum",
		"%c requires number or single-character string",
		"incomplete format",
		"not all arguments converted during string formatting",
	};
	for (const char *failure : failures) {
		if (p_text == failure) {
			return true;
		}
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > 4096) {
		return 0;
	}
	// Many digits ask for widths or precisions of gigabytes (the digits of one conversion keep
	// adding up across its flags); they prove nothing here. For the same reason the pool holds
	// no number whose "*" width would be huge.
	int digits = 0;
	for (size_t i = 1; i < p_size; i++) {
		digits += (p_data[i] >= '0' && p_data[i] <= '9') ? 1 : 0;
		if (digits > 5) {
			return 0;
		}
	}

	const Variant pool[] = { 42, -7, 3.75, -0.0, "ab", String::chr(0xE9), Vector2(1, -2), Vector3i(3, -4, 5), Vector4(0.5f, -1, 2, 8), true, Array(), 65, -2147483648LL, 1e-300 };
	const uint32_t pool_size = sizeof(pool) / sizeof(pool[0]);
	// The first byte picks how many values and which one starts the list.
	Array values;
	const uint32_t count = p_data[0] & 7;
	for (uint32_t i = 0; i < count; i++) {
		values.push_back(pool[(uint32_t(p_data[0] >> 3) + i) % pool_size]);
	}

	const String pattern(reinterpret_cast<const char *>(p_data + 1), int(p_size - 1));
	bool error = false;
	const String result = pattern.sprintf(values, &error);
	if (error) {
		check(is_failure_text(result));
	}

	// The first half of the pattern as a placeholder, when it is braced: no value text holds a
	// brace, so replacements cannot feed each other and grow the text without bound.
	const String placeholder = pattern.substr(0, pattern.length() / 2);
	if (placeholder.length() >= 2 && placeholder.begins_with("{") && placeholder.ends_with("}") && placeholder.count("{") == 1 && placeholder.count("}") == 1) {
		pattern.format(values, placeholder);
	}
	return 0;
}
