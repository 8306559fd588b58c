// String three-way comparisons: plain code-point order, natural order (digit runs compared by
// value, leading dots first) and file-name order (leading underscores after dots, before the
// rest), each case-sensitive or on `char_uppercase` values. None allocates; each walks both
// strings once from the start up to their terminators.

#include "core/string/ustring.h"

#include "core/string/char_utils.h"

namespace {

struct SameCase {
	static _FORCE_INLINE_ char32_t map(char32_t p_char) { return p_char; }
};

struct UpperCase {
	static _FORCE_INLINE_ char32_t map(char32_t p_char) { return String::char_uppercase(p_char); }
};

// The order of two characters after mapping both.
template <typename C>
_FORCE_INLINE_ int8_t compare_chars(char32_t p_a, char32_t p_b) {
	const char32_t a = C::map(p_a);
	const char32_t b = C::map(p_b);
	return a < b ? -1 : (a > b ? 1 : 0);
}

template <typename C>
int8_t plain_compare(const char32_t *p_a, const char32_t *p_b) {
	for (; *p_a; p_a++, p_b++) {
		if (!*p_b) {
			return 1;
		}
		const int8_t order = compare_chars<C>(*p_a, *p_b);
		if (order != 0) {
			return order;
		}
	}
	return *p_b ? -1 : 0;
}

// Compares the digit runs starting at a and b (both at a digit) by value, ignoring leading
// zeros. Equal runs leave a and b at the ends of their runs.
int8_t compare_digit_runs(const char32_t *&r_a, const char32_t *&r_b) {
	const char32_t *a_end = r_a;
	while (is_digit(*a_end)) {
		a_end++;
	}
	const char32_t *b_end = r_b;
	while (is_digit(*b_end)) {
		b_end++;
	}
	while (r_a < a_end && *r_a == '0') {
		r_a++;
	}
	while (r_b < b_end && *r_b == '0') {
		r_b++;
	}
	const ptrdiff_t a_digits = a_end - r_a;
	const ptrdiff_t b_digits = b_end - r_b;
	if (a_digits != b_digits) {
		return a_digits < b_digits ? -1 : 1;
	}
	for (; r_a < a_end; r_a++, r_b++) {
		if (*r_a != *r_b) {
			return *r_a < *r_b ? -1 : 1;
		}
	}
	r_b = b_end;
	return 0;
}

template <typename C>
int8_t natural_compare(const char32_t *p_a, const char32_t *p_b) {
	// A name with more leading dots orders first.
	while (*p_a == '.' || *p_b == '.') {
		if (*p_a != '.') {
			return 1;
		}
		if (*p_b != '.') {
			return -1;
		}
		p_a++;
		p_b++;
		if (!*p_a && !*p_b) {
			return 0;
		}
		if (!*p_b) {
			return 1;
		}
		if (!*p_a) {
			return -1;
		}
	}

	while (*p_a) {
		if (!*p_b) {
			return 1;
		}
		if (is_digit(*p_a)) {
			if (!is_digit(*p_b)) {
				return -1;
			}
			const int8_t runs = compare_digit_runs(p_a, p_b);
			if (runs != 0) {
				return runs;
			}
		} else if (is_digit(*p_b)) {
			return 1;
		} else {
			const int8_t order = compare_chars<C>(*p_a, *p_b);
			if (order != 0) {
				return order;
			}
			p_a++;
			p_b++;
		}
	}
	return *p_b ? -1 : 0;
}

template <typename C>
int8_t file_compare(const char32_t *p_a, const char32_t *p_b) {
	// At the start of a name '_' orders after '.' and before everything else.
	while ((*p_a == '_' && *p_b) || (*p_a && *p_b == '_')) {
		if (*p_a != '_') {
			return *p_a == '.' ? -1 : 1;
		}
		if (*p_b != '_') {
			return *p_b == '.' ? 1 : -1;
		}
		p_a++;
		p_b++;
	}
	return natural_compare<C>(p_a, p_b);
}

} // namespace

int8_t String::casecmp_to(const String &p_str) const {
	return plain_compare<SameCase>(get_data(), p_str.get_data());
}

int8_t String::nocasecmp_to(const String &p_str) const {
	return plain_compare<UpperCase>(get_data(), p_str.get_data());
}

int8_t String::naturalcasecmp_to(const String &p_str) const {
	return natural_compare<SameCase>(get_data(), p_str.get_data());
}

int8_t String::naturalnocasecmp_to(const String &p_str) const {
	return natural_compare<UpperCase>(get_data(), p_str.get_data());
}

int8_t String::filecasecmp_to(const String &p_str) const {
	return file_compare<SameCase>(get_data(), p_str.get_data());
}

int8_t String::filenocasecmp_to(const String &p_str) const {
	return file_compare<UpperCase>(get_data(), p_str.get_data());
}
