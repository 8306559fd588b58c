// String splitting, joining, stripping, trimming, replacing and removing. Every operation
// builds a new value; a result equal to the input shares its buffer. Results that would pass
// the String length limit are refused with a report and come back empty.

#include "core/string/ustring.h"

#include "core/errors/error_macros.h"
#include "core/string/ustring_private.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"

#include <cstring>

namespace {

// Blanks for stripping and splitting at spaces: every code point up to U+0020.
_FORCE_INLINE_ bool is_blank(char32_t p_char) {
	// The range includes 0, so the terminator counts as a blank; `split_spaces` depends on that to
	// close its last word.
	return uint32_t(p_char) <= 32;
}

// Length of an 8-bit argument; a null pointer counts as empty.
int c_length(const char *p_str) {
	if (!p_str) {
		return 0;
	}
	const size_t len = strlen(p_str);
	// The clamped value fits an int and is still longer than any text it is compared with.
	return len > size_t(String::MAX_LENGTH) ? String::MAX_LENGTH + 1 : int(len);
}

// These two overloads give the templates below one way to measure a key, whether it is a String or
// an 8-bit text.
_FORCE_INLINE_ int key_len_of(const String &p_key) {
	return p_key.length();
}

_FORCE_INLINE_ int key_len_of(const char *p_key) {
	return c_length(p_key);
}

// A replacement text as a String: 8-bit texts are Latin-1 (a null one is empty).
_FORCE_INLINE_ const String &as_string(const String &p_text) {
	return p_text;
}

_FORCE_INLINE_ String as_string(const char *p_text) {
	return String(p_text);
}

template <typename K>
bool set_contains(const K *p_set, int p_set_len, char32_t p_char) {
	for (int i = 0; i < p_set_len; i++) {
		// A key byte above 0x7F is widened to a value that no character has, so in an 8-bit set it
		// matches nothing.
		if (widen(p_set[i]) == p_char) {
			return true;
		}
	}
	return false;
}

_FORCE_INLINE_ char32_t *copy_chars(char32_t *p_dst, const char32_t *p_src, int p_count) {
	memcpy(p_dst, p_src, size_t(p_count) * sizeof(char32_t));
	// Returning the end of the copied run lets callers chain copies without tracking an index. The
	// caller must have reserved the room.
	return p_dst + p_count;
}

// Pieces are gathered in an unshared array and moved into the result once, which spares the
// shared vector a copy-on-write check and two reference-count updates per piece.
// With `p_reversed` the last piece gathered comes first.
Vector<String> to_vector(LocalVector<String> &p_pieces, bool p_reversed = false) {
	Vector<String> ret;
	const uint32_t count = p_pieces.size();
	// A failed allocation returns the vector without any pieces moved into it.
	if (count == 0 || ret.resize(count) != OK) {
		return ret;
	}
	String *dst = ret.ptrw();
	String *src = p_pieces.ptr();
	for (uint32_t i = 0; i < count; i++) {
		// The strings are moved out, so p_pieces must not be read afterwards. With three pieces
		// and p_reversed set, index 0 takes piece 2.
		dst[i] = std::move(src[p_reversed ? count - 1 - i : i]);
	}
	return ret;
}

} // namespace

/*************************************************************************/
/*  Splitting and joining                                                */
/*************************************************************************/

template <typename K>
static Vector<String> _split(const String &p_this, const K &p_splitter, bool p_allow_empty, int p_maxsplit) {
	// Walks from left to right, cutting at each match. "a,,b" at "," gives "a", "" and "b", or
	// just "a" and "b" when empty pieces are not allowed.
	LocalVector<String> pieces;
	const int len = p_this.length();
	// An empty text must be handled before the loop: with an empty splitter, end would start at 1,
	// never equal a length of 0, and the loop would not stop.
	if (len == 0) {
		if (p_allow_empty) {
			pieces.push_back(String());
		}
		return to_vector(pieces);
	}
	const int splitter_len = key_len_of(p_splitter);
	int from = 0;
	while (true) {
		int end;
		if (splitter_len == 0) {
			// An empty splitter cuts after each character. As the step is 1, end reaches len
			// exactly.
			end = from + 1;
		} else {
			end = p_this.find(p_splitter, from);
			if (end < 0) {
				// The last piece runs to the end of the text. When the text ends in a splitter,
				// from already equals len here and the piece is empty: "a," gives "a" and "".
				end = len;
			}
		}
		if (p_allow_empty || end > from) {
			// The limit counts pieces already stored, so dropped empty ones do not use it up, and
			// up to p_maxsplit + 1 pieces can result. "a,b,c" with a limit of 1 gives "a" and
			// "b,c". Zero or less means no limit.
			if (p_maxsplit > 0 && pieces.size() >= uint32_t(p_maxsplit)) {
				pieces.push_back(p_this.substr(from, len));
				break;
			}
			pieces.push_back(p_this.substr(from, end - from));
		}
		if (end == len) {
			break;
		}
		from = end + splitter_len;
	}
	return to_vector(pieces);
}

Vector<String> String::split(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	return _split(*this, p_splitter, p_allow_empty, p_maxsplit);
}

Vector<String> String::split(const char *p_splitter, bool p_allow_empty, int p_maxsplit) const {
	// Must be checked here: `c_length` counts a null pointer as empty, so `_split` would cut the
	// text into single characters.
	FAIL_IF_NULL_V(p_splitter, Vector<String>());
	return _split(*this, p_splitter, p_allow_empty, p_maxsplit);
}

template <typename K>
static Vector<String> _rsplit(const String &p_this, const K &p_splitter, bool p_allow_empty, int p_maxsplit) {
	// Works from the right end and shortens remaining_len with each cut, so a limit keeps the
	// rightmost pieces apart: "a,b,c" with a limit of 1 gives "a,b" and "c".
	LocalVector<String> pieces;
	const int splitter_len = key_len_of(p_splitter);
	int remaining_len = p_this.length();
	while (true) {
		// The length test also guards the search below. With less text left than a splitter, the
		// start passed to `rfind` would be negative, which means "from the end", and a splitter
		// already used would be found again.
		if (remaining_len < splitter_len || (p_maxsplit > 0 && pieces.size() >= uint32_t(p_maxsplit))) {
			if (p_allow_empty || remaining_len > 0) {
				pieces.push_back(p_this.substr(0, remaining_len));
			}
			break;
		}
		int left_edge;
		if (splitter_len == 0) {
			// An empty splitter takes off the last character each time. With at most one character
			// left there is nothing to cut, and -1 sends the rest to the final push.
			left_edge = remaining_len <= 1 ? -1 : remaining_len - 1;
		} else {
			// Starting at this position keeps the match entirely inside the part not yet consumed.
			left_edge = p_this.rfind(p_splitter, remaining_len - splitter_len);
		}
		if (left_edge < 0) {
			pieces.push_back(p_this.substr(0, remaining_len));
			break;
		}
		const int substr_start = left_edge + splitter_len;
		if (p_allow_empty || substr_start < remaining_len) {
			pieces.push_back(p_this.substr(substr_start, remaining_len - substr_start));
		}
		// The splitter itself is dropped as well: the next round sees only the text before it.
		remaining_len = left_edge;
	}
	// Gathered from the right: reversing puts them in text order.
	return to_vector(pieces, true);
}

Vector<String> String::rsplit(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	return _rsplit(*this, p_splitter, p_allow_empty, p_maxsplit);
}

Vector<String> String::rsplit(const char *p_splitter, bool p_allow_empty, int p_maxsplit) const {
	FAIL_IF_NULL_V(p_splitter, Vector<String>());
	return _rsplit(*this, p_splitter, p_allow_empty, p_maxsplit);
}

// Collects runs of non-blanks, so blanks at the ends or in a row produce no empty pieces: " a  b "
// gives "a" and "b".
Vector<String> String::split_spaces(int p_maxsplit) const {
	LocalVector<String> pieces;
	const int len = length();
	const char32_t *src = get_data(); // src[len] is the terminator, a blank.
	int from = 0;
	bool inside = false;
	// Goes one step past the last character so that the terminator ends a word reaching to the end
	// of the text.
	for (int i = 0; i <= len; i++) {
		const bool blank = is_blank(src[i]);
		if (!blank && !inside) {
			inside = true;
			from = i;
		} else if (blank && inside) {
			inside = false;
			// Checked when a word ends, so the rest starts at that word and keeps its blanks: " a
			// b c " with a limit of 1 gives "a" and "b c ", the trailing blank included.
			if (p_maxsplit > 0 && pieces.size() >= uint32_t(p_maxsplit)) {
				pieces.push_back(substr(from));
				break;
			}
			pieces.push_back(substr(from, i - from));
		}
	}
	return to_vector(pieces);
}

template <typename K>
static String _get_slice(const String &p_this, const K &p_splitter, int p_slice) {
	// Steps from match to match and copies only the slice asked for, without building the other
	// pieces. Slice 1 of "a/b/c" is "b".
	const int splitter_len = key_len_of(p_splitter);
	if (p_this.is_empty() || splitter_len == 0 || p_slice < 0) {
		return String();
	}
	int pos = p_this.find(p_splitter, 0);
	// A text without the splitter is returned whole for any slice number from 0 up, not just for
	// slice 0. `get_slicec` differs: there a number past the last slice gives an empty text.
	if (pos == -1) {
		return p_this;
	}
	int from = 0;
	for (int i = 0;; i++) {
		if (pos == -1) {
			// Treats the end of the text as a last splitter, so the final slice is cut like the
			// others. The test further down then recognizes this position and stops.
			pos = p_this.length();
		}
		if (i == p_slice) {
			return p_this.substr(from, pos - from);
		}
		if (pos == p_this.length()) {
			return String();
		}
		from = pos + splitter_len;
		pos = p_this.find(p_splitter, from);
	}
}

String String::get_slice(const String &p_splitter, int p_slice) const {
	return _get_slice(*this, p_splitter, p_slice);
}

String String::get_slice(const char *p_splitter, int p_slice) const {
	if (!p_splitter) {
		return String();
	}
	return _get_slice(*this, p_splitter, p_slice);
}

String String::get_slicec(char32_t p_splitter, int p_slice) const {
	if (is_empty() || p_slice < 0) {
		return String();
	}
	const char32_t *src = get_data();
	const int len = length();
	int count = 0;
	int prev = 0;
	for (int i = 0; i <= len; i++) {
		// The end of the text closes the last slice, so no separate step is needed after the loop.
		// A text that starts with the splitter has an empty slice 0, which `path_to` uses to tell
		// a rooted path from one with a drive.
		if (i == len || src[i] == p_splitter) {
			if (count == p_slice) {
				return substr(prev, i - prev);
			}
			count++;
			prev = i + 1;
		}
	}
	return String();
}

template <typename K>
static int _get_slice_count(const String &p_this, const K &p_splitter) {
	const int splitter_len = key_len_of(p_splitter);
	if (p_this.is_empty() || splitter_len == 0) {
		return 0;
	}
	int pos = 0;
	int slices = 1;
	while ((pos = p_this.find(p_splitter, pos)) >= 0) {
		slices++;
		// Skips the whole splitter, so matches do not overlap: "aaa" with the splitter "aa" has
		// one match and therefore two slices.
		pos += splitter_len;
	}
	return slices;
}

int String::get_slice_count(const String &p_splitter) const {
	return _get_slice_count(*this, p_splitter);
}

int String::get_slice_count(const char *p_splitter) const {
	if (!p_splitter) {
		return 0;
	}
	return _get_slice_count(*this, p_splitter);
}

// This string is the separator. The total length is measured first, so the result is allocated
// once and filled from left to right.
String String::join(const Vector<String> &p_parts) const {
	const int64_t part_count = p_parts.size();
	if (part_count == 0) {
		return String();
	}
	// A single part needs no separator and is returned as it is.
	if (part_count == 1) {
		return p_parts[0];
	}
	const String *parts = p_parts.ptr();
	const int separator_len = length();
	// Each step adds less than 2^32 and the sum stops growing past the limit: no wrap-around.
	int64_t new_length = parts[0].length();
	for (int64_t i = 1; i < part_count && new_length <= MAX_LENGTH; i++) {
		new_length += int64_t(separator_len) + parts[i].length();
	}
	FAIL_IF_V_MSG(new_length > MAX_LENGTH, String(), "String length limit exceeded.");
	String ret;
	// The extra element is for the terminator, written after the last part.
	if (ret.resize_uninitialized(new_length + 1) != OK) {
		return String();
	}
	char32_t *dst = ret.ptrw();
	for (int64_t i = 0; i < part_count; i++) {
		// The separator goes before each part except the first, so none is left over at the end.
		if (i > 0 && separator_len > 0) {
			dst = copy_chars(dst, ptr(), separator_len);
		}
		dst = copy_chars(dst, parts[i].get_data(), parts[i].length());
	}
	*dst = 0;
	return ret;
}

/*************************************************************************/
/*  Stripping and trimming                                               */
/*************************************************************************/

String String::strip_edges(bool p_left, bool p_right) const {
	const int len = length();
	const char32_t *src = get_data();
	int begin = 0;
	int end = len;
	if (p_left) {
		while (begin < len && is_blank(src[begin])) {
			begin++;
		}
	}
	if (p_right) {
		// Stopping at begin keeps the two ends from crossing. Three blanks stripped on both sides
		// leave begin and end at 3 and give an empty result.
		while (end > begin && is_blank(src[end - 1])) {
			end--;
		}
	}
	if (begin == 0 && end == len) {
		return *this;
	}
	return substr(begin, end - begin);
}

String String::lstrip(const String &p_chars) const {
	const int len = length();
	const char32_t *src = get_data();
	int begin = 0;
	// p_chars is a set and its order does not matter: "aabc" stripped of "ba" leaves "c".
	// `trim_prefix`, by contrast, removes one exact prefix at most once.
	while (begin < len && p_chars.find_char(src[begin]) != -1) {
		begin++;
	}
	if (begin == 0) {
		return *this;
	}
	return substr(begin, len - begin);
}

String String::rstrip(const String &p_chars) const {
	const int len = length();
	const char32_t *src = get_data();
	// Here end is the index of the last character kept, not the one after it. It becomes -1 when
	// everything is stripped, and the final end + 1 turns that into a length of 0.
	int end = len - 1;
	while (end >= 0 && p_chars.find_char(src[end]) != -1) {
		end--;
	}
	if (end == len - 1) {
		return *this;
	}
	return substr(0, end + 1);
}

String String::trim_prefix(const String &p_prefix) const {
	if (begins_with(p_prefix)) {
		// A length of -1 takes everything from the given position to the end.
		return substr(p_prefix.length(), -1);
	}
	return *this;
}

String String::trim_prefix(const char *p_prefix) const {
	// A null prefix never reaches `substr`, because `begins_with` answers false for it.
	// `trim_suffix` has the same protection through `ends_with`.
	if (begins_with(p_prefix)) {
		return substr(c_length(p_prefix), -1);
	}
	return *this;
}

String String::trim_suffix(const String &p_suffix) const {
	if (ends_with(p_suffix)) {
		return substr(0, length() - p_suffix.length());
	}
	return *this;
}

String String::trim_suffix(const char *p_suffix) const {
	if (ends_with(p_suffix)) {
		return substr(0, length() - c_length(p_suffix));
	}
	return *this;
}

/*************************************************************************/
/*  Replacing and removing                                               */
/*************************************************************************/

// The length of p_this with `p_match_count` matches of a `p_key_length` key replaced by a
// `p_with_length` text. Cannot wrap: each factor is below 2^32.
static int64_t _replaced_length(const String &p_this, int64_t p_match_count, int p_key_length, int p_with_length) {
	// The difference is negative when the new text is shorter than the key. Replacing both "," in
	// "a,b,c" with " - " gives 5 + 2 * (3 - 1) = 9.
	return int64_t(p_this.length()) + p_match_count * (int64_t(p_with_length) - p_key_length);
}

// Builds p_this with every listed match of a `p_key_length` key replaced by `p_with`, in a
// result of `p_new_length` characters (checked by the caller).
static String _fill_replaced(const String &p_this, const LocalVector<int32_t> &p_matches, int p_key_length, const String &p_with, int64_t p_new_length) {
	// The matches must be in ascending order and must not overlap, because the text between two of
	// them is copied as one run. p_new_length must come from `_replaced_length` for the same
	// matches, as nothing here checks the buffer while writing.
	const int old_length = p_this.length();
	const int with_length = p_with.length();
	if (p_new_length == 0) {
		return String();
	}
	String ret;
	if (ret.resize_uninitialized(p_new_length + 1) != OK) {
		return String();
	}
	const char32_t *src = p_this.ptr();
	const char32_t *with = p_with.get_data();
	char32_t *dst = ret.ptrw();
	int last_end = 0;
	for (uint32_t i = 0; i < p_matches.size(); i++) {
		const int pos = p_matches.ptr()[i];
		// Copies the unchanged text since the previous match, then the replacement. last_end then
		// moves past the key in the source.
		dst = copy_chars(dst, src + last_end, pos - last_end);
		dst = copy_chars(dst, with, with_length);
		last_end = pos + p_key_length;
	}
	// The text behind the last match, possibly nothing.
	dst = copy_chars(dst, src + last_end, old_length - last_end);
	*dst = 0;
	return ret;
}

// Every non-overlapping match of the key, from the left, replaced by `p_with`.
template <typename K, typename W>
static String _replace_common(const String &p_this, const K &p_key, const W &p_with, bool p_case_insensitive) {
	const int key_length = key_len_of(p_key);
	// An empty key matches nowhere, so the text is returned unchanged.
	if (key_length == 0 || p_this.is_empty()) {
		return p_this;
	}
	LocalVector<int32_t> matches;
	int search_from = 0;
	int64_t result;
	// The search goes on behind each match in the original text, so replacements are not searched
	// again: "aa" replaced by "a" turns "aaa" into "aa", not "a". Callers that need a stable
	// result repeat the call, as `simplify_path` does.
	while ((result = (p_case_insensitive ? p_this.findn(p_key, search_from) : p_this.find(p_key, search_from))) >= 0) {
		// Guards the conversion below: the position after the match has to fit an int, as it is
		// the next start of the search.
		FAIL_IF_V_MSG((result + key_length) > 2147483647, p_this, "Key length too long");
		matches.push_back(int(result));
		search_from = int(result) + key_length;
	}
	if (matches.is_empty()) {
		return p_this;
	}
	// Converted only once a match is known, so an 8-bit replacement costs no allocation when
	// nothing is replaced.
	const String with = as_string(p_with);
	const int64_t new_length = _replaced_length(p_this, matches.size(), key_length, with.length());
	// A result over the limit comes back empty, whereas the key check above returns the original
	// text.
	FAIL_IF_V_MSG(new_length > String::MAX_LENGTH, String(), "String length limit exceeded.");
	return _fill_replaced(p_this, matches, key_length, with, new_length);
}

String String::replace(const String &p_key, const String &p_with) const {
	return _replace_common(*this, p_key, p_with, false);
}

String String::replace(const char *p_key, const char *p_with) const {
	// A null key leaves the text unchanged. A null p_with is allowed and counts as empty, so the
	// matches are removed.
	FAIL_IF_NULL_V(p_key, *this);
	return _replace_common(*this, p_key, p_with, false);
}

String String::replacen(const String &p_key, const String &p_with) const {
	return _replace_common(*this, p_key, p_with, true);
}

template <typename K, typename W>
static String _replace_first(const String &p_this, const K &p_key, const W &p_with) {
	// An empty key needs no check of its own, since `find` returns -1 for it and the text comes
	// back unchanged.
	const int pos = p_this.find(p_key, 0);
	if (pos == -1) {
		return p_this;
	}
	// A list of one match lets this share the length calculation and the fill with the replacement
	// of all matches.
	const LocalVector<int32_t> matches = { pos };
	const int key_length = key_len_of(p_key);
	const String with = as_string(p_with);
	const int64_t new_length = _replaced_length(p_this, 1, key_length, with.length());
	FAIL_IF_V_MSG(new_length > String::MAX_LENGTH, String(), "String length limit exceeded.");
	return _fill_replaced(p_this, matches, key_length, with, new_length);
}

String String::replace_first(const String &p_key, const String &p_with) const {
	return _replace_first(*this, p_key, p_with);
}

String String::replace_first(const char *p_key, const char *p_with) const {
	if (!p_key) {
		return *this;
	}
	return _replace_first(*this, p_key, p_with);
}

String String::replace_char(char32_t p_key, char32_t p_with) const {
	// 0 is the terminator, so writing it into the text would end the string early for code that
	// reads up to it.
	FAIL_IF_V_MSG(p_with == 0, *this, "`with` must not be the NUL character.");
	if (p_key == 0) {
		return *this;
	}
	// Looking for the first match before allocating means that a text without the key is returned
	// as it is. If the allocation below fails, the original is returned too.
	const int first = find_char(p_key);
	if (first == -1) {
		return *this;
	}
	const int len = length();
	String ret;
	if (ret.resize_uninitialized(int64_t(len) + 1) != OK) {
		return *this;
	}
	const char32_t *src = ptr();
	char32_t *dst = ret.ptrw();
	// The part before the first match is copied in one go; the comparison per character starts
	// only at the match.
	copy_chars(dst, src, first);
	for (int i = first; i < len; i++) {
		const char32_t c = src[i];
		dst[i] = c == p_key ? p_with : c;
	}
	dst[len] = 0;
	return ret;
}

// Every character of the set replaced by `p_with`.
template <typename K>
static String _replace_chars_common(const String &p_this, const K *p_keys, int p_keys_len, char32_t p_with) {
	FAIL_IF_V_MSG(p_with == 0, p_this, "`with` must not be the NUL character.");
	if (p_keys_len == 0) {
		return p_this;
	}
	// A single key takes the simpler route through `replace_char`, which compares one value
	// instead of searching a set for each character.
	if (p_keys_len == 1) {
		return p_this.replace_char(widen(p_keys[0]), p_with);
	}
	const int len = p_this.length();
	const char32_t *src = p_this.get_data();
	int first = 0;
	while (first < len && !set_contains(p_keys, p_keys_len, src[first])) {
		first++;
	}
	if (first == len) {
		return p_this;
	}
	String ret;
	if (ret.resize_uninitialized(int64_t(len) + 1) != OK) {
		return p_this;
	}
	char32_t *dst = ret.ptrw();
	copy_chars(dst, src, first);
	for (int i = first; i < len; i++) {
		const char32_t c = src[i];
		dst[i] = set_contains(p_keys, p_keys_len, c) ? p_with : c;
	}
	dst[len] = 0;
	return ret;
}

String String::replace_chars(const String &p_keys, char32_t p_with) const {
	return _replace_chars_common(*this, p_keys.get_data(), p_keys.length(), p_with);
}

String String::replace_chars(const char *p_keys, char32_t p_with) const {
	// Null keys have length 0, so the text is returned unchanged. The "" only gives the template a
	// valid pointer.
	return _replace_chars_common(*this, p_keys ? p_keys : "", c_length(p_keys), p_with);
}

// This string without the characters `p_remove` picks; allocates once and shrinks once.
template <typename PRED>
static String _remove_where(const String &p_this, const PRED &p_remove) {
	const int len = p_this.length();
	const char32_t *src = p_this.get_data();
	int first = 0;
	// Nothing is allocated until a character to remove has been found; a text without one is
	// returned as it is.
	while (first < len && !p_remove(src[first])) {
		first++;
	}
	if (first == len) {
		return p_this;
	}
	String ret;
	// Room for every character but the one found, plus the terminator.
	if (ret.resize_uninitialized(len) != OK) {
		return p_this;
	}
	char32_t *dst = copy_chars(ret.ptrw(), src, first);
	// Starts one further on because the character at first is already known to go. That is also
	// why len elements are enough: at most len - 1 characters and the terminator.
	for (int i = first + 1; i < len; i++) {
		const char32_t c = src[i];
		if (!p_remove(c)) {
			*dst++ = c;
		}
	}
	*dst = 0;
	// The distance dst has moved is the number of characters kept. For "a-b-c" without '-' the
	// buffer holds 5 elements, 3 characters are kept and the shrink below leaves 4, the terminator
	// included.
	const int64_t new_length = dst - ret.ptr();
	if (new_length == 0) {
		return String();
	}
	ret.resize_uninitialized(new_length + 1);
	return ret;
}

String String::remove_char(char32_t p_what) const {
	// 0 stands only for the terminator, so there is nothing to remove.
	if (p_what == 0) {
		return *this;
	}
	return _remove_where(*this, [p_what](char32_t c) { return c == p_what; });
}

template <typename K>
static String _remove_chars_common(const String &p_this, const K *p_chars, int p_chars_len) {
	if (p_chars_len == 0) {
		return p_this;
	}
	if (p_chars_len == 1) {
		return p_this.remove_char(widen(p_chars[0]));
	}
	// The lambda holds only the pointer to the set. That is enough because `_remove_where` uses it
	// during the call and does not keep it.
	return _remove_where(p_this, [p_chars, p_chars_len](char32_t c) { return set_contains(p_chars, p_chars_len, c); });
}

String String::remove_chars(const String &p_chars) const {
	return _remove_chars_common(*this, p_chars.get_data(), p_chars.length());
}

String String::remove_chars(const char *p_chars) const {
	// A null set is treated like an empty one, as in `replace_chars`: its length is 0 and the text
	// comes back unchanged.
	return _remove_chars_common(*this, p_chars ? p_chars : "", c_length(p_chars));
}
