// Fuzzes the number parsers on arbitrary UTF-8 text: to_int (both grammars), to_float,
// hex_to_int, bin_to_int, the validity tests and the list splitters. Checks that the validity
// tests agree with the parsers where the standard library can judge, that no parse yields
// NaN, and that every finite parsed value writes back (shortest and fixed-point text) exactly.

#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "fuzz/fuzz_engine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

// The digits and sign of a text that is_valid_int accepted, as the standard library reads it.
bool std_int(const std::string &p_text, int p_base, int64_t &r_value) {
	const char *begin = p_text.data();
	const char *end = begin + p_text.size();
	if (begin != end && *begin == '+') {
		begin++;
	}
	const auto result = std::from_chars(begin, end, r_value, p_base);
	return result.ec == std::errc() && result.ptr == end;
}

void check_writes_back(double p_value, int p_decimals) {
	if (!std::isfinite(p_value)) {
		return;
	}
	const CharString shortest = String::num_scientific(p_value).utf8();
	double parsed = 0;
	const auto result = std::from_chars(shortest.get_data(), shortest.get_data() + shortest.length(), parsed);
	check(result.ec == std::errc() && memcmp(&parsed, &p_value, sizeof(double)) == 0);

	char expected[512];
	int len = snprintf(expected, sizeof(expected), "%.*f", p_decimals, p_value);
	if (memchr(expected, '.', size_t(len))) {
		while (expected[len - 1] == '0') {
			len--;
		}
		if (expected[len - 1] == '.') {
			expected[len++] = '0';
		}
	}
	expected[len] = 0;
	check(String::num(p_value, p_decimals) == String(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 4096) {
		return 0;
	}
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	const CharString utf8 = text.utf8();
	const std::string ascii(utf8.get_data(), size_t(utf8.length()));
	const int len = text.length();

	const int64_t integer = text.to_int();
	if (text.is_valid_int() && len <= 18) {
		int64_t expected;
		check(std_int(ascii, 10, expected) && expected == integer);
	}
	if (text.is_valid_hex_number(false) && len <= 15) {
		int64_t expected;
		check(std_int(ascii, 16, expected));
		// hex_to_int takes no "+": it reports the character and gives 0.
		check(text.hex_to_int() == (ascii[0] == '+' ? 0 : expected));
	} else {
		(void)text.hex_to_int();
	}
	(void)text.bin_to_int();
	(void)text.is_numeric();
	(void)text.is_valid_hex_number(true);

	// Static to_int over every prefix length, with and without clamping.
	const int64_t whole = String::to_int(text.get_data(), -1, true);
	check(String::to_int(text.get_data(), len, true) == whole);
	for (int i = 0; i <= len && i < 64; i++) {
		(void)String::to_int(text.get_data(), i, (i & 1) != 0);
	}

	const char32_t *end = nullptr;
	const double value = String::to_float(text.get_data(), &end);
	check(!std::isnan(value));
	check(end >= text.get_data() && end <= text.get_data() + len);
	if (len > 0) {
		check(text.to_float() == value || (std::isnan(value) && std::isnan(text.to_float())));
	}
	if (text.is_valid_float()) {
		check(end > text.get_data());
	}
	check_writes_back(value, p_size > 0 ? int(p_data[0] % 33) : 14);

	const Vector<double> floats = text.split_floats(",");
	int64_t separators = 0;
	for (int i = 0; i < len; i++) {
		separators += text[i] == U',' ? 1 : 0;
	}
	check(floats.size() == separators + 1);
	for (const double f : floats) {
		check(!std::isnan(f));
	}
	check(text.split_ints(",", true).size() == separators + 1);
	check(text.split_ints(",", false).size() <= separators + 1);
	Vector<String> keys;
	keys.push_back(",");
	keys.push_back(" ");
	keys.push_back("");
	const Vector<float> mk = text.split_floats_mk(keys, false);
	check(mk.size() <= int64_t(len) + 1);
	return 0;
}
