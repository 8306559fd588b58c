// String case mapping and word conversion: the single-character mappings every case-insensitive
// comparison uses, whole-string upper and lower case, the identifier styles (display words,
// camel, Pascal, snake and kebab case) and block indentation.

#include "core/string/ustring.h"

#include "core/string/char_utils.h"
#include "core/string/ucaps.h"

/*************************************************************************/
/*  Character and string case                                            */
/*************************************************************************/

char32_t String::char_uppercase(char32_t p_char) {
	return _find_upper(p_char);
}

char32_t String::char_lowercase(char32_t p_char) {
	return _find_lower(p_char);
}

// Passing the mapping as a template argument builds one loop per function. It yields one character
// per character, so the length never changes. If the allocation fails, the input comes back
// unmapped.
template <char32_t (*MAP)(char32_t)>
static String _map_chars(const String &p_string) {
	const int len = p_string.length();
	if (len == 0) {
		return p_string;
	}
	String result;
	// The extra place is for the terminator, which the mapping loop does not write.
	if (result.resize_uninitialized(int64_t(len) + 1) != OK) {
		return p_string;
	}
	const char32_t *src = p_string.ptr();
	char32_t *dst = result.ptrw();
	for (int i = 0; i < len; i++) {
		dst[i] = MAP(src[i]);
	}
	dst[len] = 0;
	return result;
}

String String::to_upper() const {
	return _map_chars<_find_upper>(*this);
}

String String::to_lower() const {
	return _map_chars<_find_lower>(*this);
}

/*************************************************************************/
/*  Word conversion                                                      */
/*************************************************************************/

// Characters that separate words besides the letter/digit boundaries.
static bool _is_word_separator(char32_t p_char) {
	return is_whitespace(p_char) || p_char == '_' || p_char == '-' || p_char == 0x2010 || p_char == 0x2011;
}

// Puts a space at each boundary, turns separators into spaces, then lower-cases. "HTTPServer2Go"
// splits before S, 2 and G and gives "http server 2 go".
String String::_separate_compound_words() const {
	const int len = length();
	if (len == 0) {
		return *this;
	}
	const char32_t *src = ptr();

	String spaced;
	int word_start = 0;
	bool prev_is_upper = is_unicode_upper_case(src[0]);
	bool prev_is_lower = is_unicode_lower_case(src[0]);
	bool prev_is_digit = is_digit(src[0]);
	for (int i = 1; i < len; i++) {
		const bool is_upper = is_unicode_upper_case(src[i]);
		const bool is_lower = is_unicode_lower_case(src[i]);
		const bool is_number = is_digit(src[i]);
		// False at the last character, which keeps a digit and a final single letter together:
		// "Node2D" becomes "node 2d", not "node 2 d".
		const bool next_is_lower = i + 1 < len && is_unicode_lower_case(src[i + 1]);

		const bool boundary = (prev_is_lower && is_upper) || // aA
				((prev_is_upper || prev_is_digit) && is_upper && next_is_lower) || // AAa, 2Aa
				(prev_is_digit && is_lower && next_is_lower) || // 2aa
				((prev_is_upper || prev_is_lower) && is_number); // A2, a2
		if (boundary) {
			// A character right after '_' is no boundary, since '_' sets none of the prev flags.
			// "my_Var" therefore gets a single space.
			spaced += substr(word_start, i - word_start) + " ";
			word_start = i;
		}
		prev_is_upper = is_upper;
		prev_is_lower = is_lower;
		prev_is_digit = is_number;
	}
	// The last word has no boundary after it, so it is added here.
	spaced += substr(word_start, len - word_start);

	char32_t *dst = spaced.ptrw();
	const int spaced_len = spaced.length();
	// Separators are replaced one for one, so "a__b" keeps two spaces. Lower-casing must come last
	// because the boundary tests need the original case.
	for (int i = 0; i < spaced_len; i++) {
		if (_is_word_separator(dst[i])) {
			dst[i] = ' ';
		}
	}
	return spaced.to_lower();
}

namespace {

enum class FirstLetter {
	UPPER, // Every word starts upper-case.
	LOWER_THEN_UPPER, // The first word starts lower-case, later ones upper-case.
};

} // namespace

// Joins the space-separated words of the separated, stripped text with `p_separator` (may be
// empty), re-casing each word's first character. Runs of spaces give empty words, which add
// nothing (not even a separator).
static String _join_words(const String &p_words, FirstLetter p_first, const char *p_separator) {
	String result;
	const int len = p_words.length();
	const char32_t *src = p_words.get_data();
	int word_index = 0;
	int word_start = 0;
	// The extra pass at i == len closes the last word; the bounds test comes first so that
	// src[len] is not examined.
	for (int i = 0; i <= len; i++) {
		if (i < len && src[i] != ' ') {
			continue;
		}
		if (i > word_start) {
			String word = p_words.substr(word_start, i - word_start);
			const bool lower = p_first == FirstLetter::LOWER_THEN_UPPER && word_index == 0;
			word.ptrw()[0] = lower ? String::char_lowercase(word[0]) : String::char_uppercase(word[0]);
			if (word_index > 0) {
				result += p_separator;
			}
			result += word;
		}
		// Empty words are counted too, so the first real word has index 0 only if the text has no
		// leading space; callers strip it for that reason.
		word_index++;
		word_start = i + 1;
	}
	return result;
}

String String::capitalize() const {
	return _join_words(_separate_compound_words().strip_edges(), FirstLetter::UPPER, " ");
}

// "HTTPServer" becomes "http server", then "httpServer".
String String::to_camel_case() const {
	return _join_words(_separate_compound_words().strip_edges(), FirstLetter::LOWER_THEN_UPPER, "");
}

String String::to_pascal_case() const {
	return _join_words(_separate_compound_words().strip_edges(), FirstLetter::UPPER, "");
}

// Nothing is stripped here, so a leading separator survives: "_myVar" becomes "_my_var".
String String::to_snake_case() const {
	return _separate_compound_words().replace_char(' ', '_');
}

String String::to_kebab_case() const {
	return _separate_compound_words().replace_char(' ', '-');
}

/*************************************************************************/
/*  Indentation                                                          */
/*************************************************************************/

String String::indent(const String &p_prefix) const {
	String result;
	const int len = length();
	const char32_t *src = get_data();
	int line_start = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] != '\n') {
			continue;
		}
		// Only a truly empty line goes without the prefix; one holding just spaces still gets it.
		if (i == line_start) {
			result += U'\n';
		} else {
			result += p_prefix + substr(line_start, i - line_start + 1);
		}
		line_start = i + 1;
	}
	// Text ending in a newline leaves line_start equal to len, so no stray prefix follows it.
	if (line_start < len) {
		result += p_prefix + substr(line_start);
	}
	return result;
}

// The indentation of the first line with text is the reference, and later lines lose only the
// leading part that matches it. With two tabs as reference, a line with three keeps one and a line
// with one keeps none.
String String::dedent() const {
	String result;
	String reference;
	bool has_reference = false;
	bool has_text = false;
	int line_start = 0;
	int kept_start = -1;

	const int len = length();
	const char32_t *src = get_data();
	for (int i = 0; i < len; i++) {
		const char32_t c = src[i];
		if (c == '\n') {
			// A line without text is reduced to its bare newline.
			if (has_text) {
				result += substr(kept_start, i - kept_start);
			}
			result += U'\n';
			has_text = false;
			line_start = i + 1;
			kept_start = -1;
			continue;
		}
		if (has_text) {
			continue;
		}
		// Anything up to code 32, control characters included, counts as indentation.
		if (c > 32) {
			has_text = true;
			if (!has_reference) {
				has_reference = true;
				reference = substr(line_start, i - line_start);
				kept_start = i;
			}
		}
		// The reference holds only characters up to 32, so a line's first text character always
		// mismatches or lies past its end. That guarantees kept_start is set whenever has_text is
		// true.
		if (has_reference && kept_start == -1) {
			const int j = i - line_start;
			if (j >= reference.length() || c != reference[j]) {
				kept_start = i;
			}
		}
	}
	// Handles a last line without a newline; if it is only whitespace, it is dropped.
	if (has_text) {
		result += substr(kept_start, len - kept_start);
	}
	return result;
}
