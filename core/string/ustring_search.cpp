// String search and matching: forward and backward substring and character searches, their
// case-insensitive forms, counting, prefix and suffix tests, subsequences, wildcard matching
// and bigram similarity. Everything here only reads the string it is called on.

#include "core/string/ustring.h"

#include "core/errors/error_macros.h"
#include "core/string/ucaps.h"
#include "core/string/ustring_private.h"
#include "core/templates/vector.h"

#include <cstring>

namespace {

// How a key character is compared with a text character.
struct ExactChar {
	static _FORCE_INLINE_ char32_t fold(char32_t p_char) { return p_char; }
};

struct LowerChar {
	static _FORCE_INLINE_ char32_t fold(char32_t p_char) { return _find_lower(p_char); }
};

// True when the key matches the text at `p_text`; the caller guarantees room for the key.
template <typename FOLD, typename K>
_FORCE_INLINE_ bool matches_at(const char32_t *p_text, const K *p_key, int p_key_len) {
	for (int j = 0; j < p_key_len; j++) {
		if (FOLD::fold(p_text[j]) != FOLD::fold(widen(p_key[j]))) {
			return false;
		}
	}
	return true;
}

// First start in [p_from, p_text_len - p_key_len] where the key matches, or -1.
template <typename FOLD, typename K>
int find_forward(const char32_t *p_text, int p_text_len, const K *p_key, int p_key_len, int p_from) {
	if (p_from < 0 || p_key_len == 0 || p_text_len == 0) {
		return -1;
	}
	const int last = p_text_len - p_key_len;
	if constexpr (std::is_same_v<FOLD, ExactChar>) {
		const char32_t first = widen(p_key[0]);
		for (int i = p_from; i <= last; i++) {
			if (p_text[i] == first && matches_at<ExactChar>(p_text + i + 1, p_key + 1, p_key_len - 1)) {
				return i;
			}
		}
	} else {
		for (int i = p_from; i <= last; i++) {
			if (matches_at<FOLD>(p_text + i, p_key, p_key_len)) {
				return i;
			}
		}
	}
	return -1;
}

// Last start at or before the start position (see `String::rfind`) where the key matches.
template <typename FOLD, typename K>
int find_backward(const char32_t *p_text, int p_text_len, const K *p_key, int p_key_len, int p_from) {
	const int limit = p_text_len - p_key_len;
	if (limit < 0 || p_key_len == 0 || p_text_len == 0) {
		return -1;
	}
	const int start = (p_from >= 0 && p_from < limit) ? p_from : limit;
	for (int i = start; i >= 0; i--) {
		if (matches_at<FOLD>(p_text + i, p_key, p_key_len)) {
			return i;
		}
	}
	return -1;
}

// The start of a character search: a negative start counts from the end. -1 when the start
// falls outside the text.
_FORCE_INLINE_ int char_search_start(int p_from, int p_len) {
	if (p_from < 0) {
		p_from += p_len;
	}
	return (p_from < 0 || p_from >= p_len) ? -1 : p_from;
}

int key_length(const char *p_key) {
	const size_t len = strlen(p_key);
	// Longer keys than any String can hold are never found; clamping keeps the count signed.
	return len > size_t(String::MAX_LENGTH) ? String::MAX_LENGTH + 1 : int(len);
}

} // namespace

/*************************************************************************/
/*  Searching forwards                                                   */
/*************************************************************************/

int String::find(const String &p_str, int p_from) const {
	const int key_len = p_str.length();
	if (key_len == 1) {
		// A single character: a plain scan (a negative start is not counted from the end here).
		return p_from < 0 ? -1 : find_char(p_str[0], p_from);
	}
	return find_forward<ExactChar>(get_data(), length(), p_str.get_data(), key_len, p_from);
}

int String::find(const char *p_str, int p_from) const {
	if (!p_str) {
		return -1;
	}
	return find_forward<ExactChar>(get_data(), length(), p_str, key_length(p_str), p_from);
}

int String::find_char(char32_t p_char, int p_from) const {
	const int len = length();
	const int start = char_search_start(p_from, len);
	if (start < 0) {
		return -1;
	}
	const char32_t *src = ptr();
	for (int i = start; i < len; i++) {
		if (src[i] == p_char) {
			return i;
		}
	}
	return -1;
}

int String::findn(const String &p_str, int p_from) const {
	return find_forward<LowerChar>(get_data(), length(), p_str.get_data(), p_str.length(), p_from);
}

int String::findn(const char *p_str, int p_from) const {
	FAIL_IF_NULL_V(p_str, -1);
	return find_forward<LowerChar>(get_data(), length(), p_str, key_length(p_str), p_from);
}

int String::findmk(const Vector<String> &p_keys, int p_from, int *r_key) const {
	const int len = length();
	if (p_from < 0 || p_keys.is_empty() || len == 0 || p_from >= len) {
		return -1;
	}
	const char32_t *src = ptr();
	const String *keys = p_keys.ptr();
	const int key_count = int(MIN<int64_t>(p_keys.size(), INT32_MAX));
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < key_count; k++) {
			if (r_key) {
				*r_key = k;
			}
			const int key_len = keys[k].length();
			if (key_len <= len - i && matches_at<ExactChar>(src + i, keys[k].get_data(), key_len)) {
				return i;
			}
		}
	}
	return -1;
}

/*************************************************************************/
/*  Searching backwards                                                  */
/*************************************************************************/

int String::rfind(const String &p_str, int p_from) const {
	return find_backward<ExactChar>(get_data(), length(), p_str.get_data(), p_str.length(), p_from);
}

int String::rfind(const char *p_str, int p_from) const {
	FAIL_IF_NULL_V(p_str, -1);
	return find_backward<ExactChar>(get_data(), length(), p_str, key_length(p_str), p_from);
}

int String::rfind_char(char32_t p_char, int p_from) const {
	const int len = length();
	const int start = char_search_start(p_from, len);
	if (start < 0) {
		return -1;
	}
	const char32_t *src = ptr();
	for (int i = start; i >= 0; i--) {
		if (src[i] == p_char) {
			return i;
		}
	}
	return -1;
}

int String::rfindn(const String &p_str, int p_from) const {
	return find_backward<LowerChar>(get_data(), length(), p_str.get_data(), p_str.length(), p_from);
}

/*************************************************************************/
/*  Counting and testing                                                 */
/*************************************************************************/

int String::_count(const String &p_string, int p_from, int p_to, bool p_case_insensitive) const {
	const int key_len = p_string.length();
	const int len = length();
	if (key_len == 0 || len < key_len || p_from < 0 || p_to < 0) {
		return 0;
	}
	if (p_to == 0) {
		p_to = len;
	} else if (p_from >= p_to) {
		return 0;
	}
	if (p_from >= len) {
		return 0;
	}
	// Searching the range in place gives the same matches as searching a copy of it.
	const char32_t *text = ptr() + p_from;
	const int text_len = MIN(p_to, len) - p_from;
	const char32_t *key = p_string.ptr();
	int found = 0;
	int pos = 0;
	while (true) {
		pos = p_case_insensitive ? find_forward<LowerChar>(text, text_len, key, key_len, pos)
								 : find_forward<ExactChar>(text, text_len, key, key_len, pos);
		if (pos == -1) {
			break;
		}
		found++;
		pos += key_len;
	}
	return found;
}

int String::count(const String &p_string, int p_from, int p_to) const {
	return _count(p_string, p_from, p_to, false);
}

int String::countn(const String &p_string, int p_from, int p_to) const {
	return _count(p_string, p_from, p_to, true);
}

bool String::begins_with(const String &p_string) const {
	const int prefix_len = p_string.length();
	if (prefix_len > length()) {
		return false;
	}
	if (prefix_len == 0) {
		return true;
	}
	return memcmp(ptr(), p_string.ptr(), size_t(prefix_len) * sizeof(char32_t)) == 0;
}

bool String::begins_with(const char *p_string) const {
	if (!p_string) {
		return false;
	}
	const int len = length();
	const char32_t *src = get_data();
	int i = 0;
	for (; p_string[i]; i++) {
		if (i >= len || src[i] != widen(p_string[i])) {
			return false;
		}
	}
	return true;
}

bool String::ends_with(const String &p_string) const {
	const int suffix_len = p_string.length();
	const int len = length();
	if (suffix_len > len) {
		return false;
	}
	if (suffix_len == 0) {
		return true;
	}
	return memcmp(ptr() + len - suffix_len, p_string.ptr(), size_t(suffix_len) * sizeof(char32_t)) == 0;
}

bool String::ends_with(const char *p_string) const {
	if (!p_string) {
		return false;
	}
	const size_t suffix_len = strlen(p_string);
	const size_t len = size_t(length());
	if (suffix_len > len) {
		return false;
	}
	return matches_at<ExactChar>(get_data() + (len - suffix_len), p_string, int(suffix_len));
}

bool String::_base_is_subsequence_of(const String &p_string, bool p_case_insensitive) const {
	const int len = length();
	if (len == 0) {
		return true;
	}
	const int text_len = p_string.length();
	if (len > text_len) {
		return false;
	}
	const char32_t *src = ptr();
	const char32_t *text = p_string.ptr();
	int cursor = 0;
	for (int i = 0; i < text_len; i++) {
		const bool same = p_case_insensitive ? _find_lower(src[cursor]) == _find_lower(text[i]) : src[cursor] == text[i];
		if (same) {
			cursor++;
			if (cursor == len) {
				return true;
			}
		}
	}
	return false;
}

bool String::is_subsequence_of(const String &p_string) const {
	return _base_is_subsequence_of(p_string, false);
}

bool String::is_subsequence_ofn(const String &p_string) const {
	return _base_is_subsequence_of(p_string, true);
}

/*************************************************************************/
/*  Wildcard matching                                                    */
/*************************************************************************/

namespace {

struct UpperChar {
	static _FORCE_INLINE_ char32_t fold(char32_t p_char) { return _find_upper(p_char); }
};

// Whole-text wildcard match without recursion: on a mismatch the most recent '*' takes one
// more character and matching resumes after it. Since '*' accepts any run, an earlier '*'
// never needs to be revisited, so the work is at most text length x pattern length.
template <typename FOLD>
bool wildcard_match(const char32_t *p_text, int p_text_len, const char32_t *p_pattern, int p_pattern_len) {
	int s = 0;
	int p = 0;
	int star_p = -1; // Pattern position just after the latest '*'.
	int star_s = 0; // Text position that '*' will take next on a retry.
	while (s < p_text_len) {
		if (p < p_pattern_len) {
			const char32_t pc = p_pattern[p];
			if (pc == '*') {
				star_p = ++p;
				star_s = s;
				continue;
			}
			if (pc == '?' ? p_text[s] != '.' : FOLD::fold(pc) == FOLD::fold(p_text[s])) {
				p++;
				s++;
				continue;
			}
		}
		if (star_p < 0) {
			return false;
		}
		p = star_p;
		s = ++star_s;
	}
	while (p < p_pattern_len && p_pattern[p] == '*') {
		p++;
	}
	return p == p_pattern_len;
}

} // namespace

bool String::match(const String &p_wildcard) const {
	if (p_wildcard.is_empty() || is_empty()) {
		return false;
	}
	return wildcard_match<ExactChar>(ptr(), length(), p_wildcard.ptr(), p_wildcard.length());
}

bool String::matchn(const String &p_wildcard) const {
	if (p_wildcard.is_empty() || is_empty()) {
		return false;
	}
	return wildcard_match<UpperChar>(ptr(), length(), p_wildcard.ptr(), p_wildcard.length());
}

/*************************************************************************/
/*  Bigrams and similarity                                               */
/*************************************************************************/

Vector<String> String::bigrams() const {
	const int n_pairs = length() - 1;
	Vector<String> b;
	if (n_pairs <= 0) {
		return b;
	}
	if (b.resize(n_pairs) != OK) {
		return Vector<String>();
	}
	String *w = b.ptrw();
	for (int i = 0; i < n_pairs; i++) {
		w[i] = substr(i, 2);
	}
	return b;
}

float String::similarity(const String &p_string) const {
	if (*this == p_string) {
		return 1.0f;
	}
	const int src_size = length() - 1;
	const int tgt_size = p_string.length() - 1;
	if (src_size < 1 || tgt_size < 1) {
		return 0.0f;
	}
	const char32_t *src = ptr();
	const char32_t *tgt = p_string.ptr();
	int inter = 0;
	for (int i = 0; i < src_size; i++) {
		for (int j = 0; j < tgt_size; j++) {
			if (src[i] == tgt[j] && src[i + 1] == tgt[j + 1]) {
				inter++;
				break;
			}
		}
	}
	return (2.0f * float(inter)) / float(src_size + tgt_size);
}
