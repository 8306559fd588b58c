#pragma once

// String: the engine's text type, a value holding Unicode code points (one 32-bit char32_t
// each) over a shared copy-on-write buffer that also stores a terminating 0. CharStringT
// (CharString, Char16String) holds the terminated 8- and 16-bit forms the encoders produce.
// Copies share one buffer until written; strings sharing a buffer may be used from different
// threads, but one String object must not be written by one thread while another uses it.
//
// The class is large and grows by sections; each section's bodies live in their own .cpp:
//   storage, construction, comparison, hashing, cutting  -> ustring.cpp
//   encodings, hex and digests, String error reports     -> ustring_encoding.cpp
//   numbers as text                                       -> ustring_numbers.cpp
//   formatting (sprintf, format, sizes)                   -> ustring_format.cpp
//   number parsing                                        -> ustring_parse.cpp
//   escaping and quoting                                  -> ustring_escape.cpp
//   comparison orders                                     -> ustring_compare.cpp
//   paths, URLs, names and identifiers                    -> ustring_path.cpp
// New sections (case, escaping, numbers, formatting, search, paths, ...) add their declarations
// in a commented block below and their bodies in a new core/string/ustring_<topic>.cpp.

#include "core/errors/error_list.h"
#include "core/templates/cowdata.h"
#include "core/templates/span.h"
#include "core/typedefs.h"

#include <cstring>
#include <type_traits>

template <typename T>
class Vector;
class Array;
class Variant;

/*************************************************************************/
/*  CharStringT: terminated 8-bit and 16-bit strings                     */
/*************************************************************************/

// One buffer of units whose element count includes the terminating 0 unit; length is the
// element count minus one. An empty one holds no buffer and reads as `_null`.
template <typename T>
class CharStringT {
	friend class String;

	CowData<T> _cowdata;
	static constexpr T _null = 0;

public:
	/// Writable units (unshares the buffer first); null when empty.
	_FORCE_INLINE_ T *ptrw() { return _cowdata.ptrw(); }
	/// Read-only units; null when empty.
	_FORCE_INLINE_ const T *ptr() const { return _cowdata.ptr(); }
	/// Read-only units, never null: an empty string reads as a lone terminator.
	_FORCE_INLINE_ const T *get_data() const { return _cowdata.ptr() ? _cowdata.ptr() : &_null; }
	/// Element count of the buffer, terminator included (0 when empty).
	_FORCE_INLINE_ int64_t size() const { return _cowdata.size(); }
	/// Number of units before the terminator.
	_FORCE_INLINE_ int length() const { return _cowdata.ptr() ? int(_cowdata.size() - 1) : 0; }
	_FORCE_INLINE_ bool is_empty() const { return length() == 0; }
	/// The units without the terminator.
	_FORCE_INLINE_ Span<T> span() const { return Span<T>(get_data(), uint64_t(length())); }
	_FORCE_INLINE_ operator Span<T>() const { return span(); }

	/// Resizes the buffer (terminator included) leaving new units unset; the caller writes them.
	_FORCE_INLINE_ Error resize_uninitialized(int64_t p_size) { return _cowdata.template resize<false>(p_size); }
	_FORCE_INLINE_ T get(int64_t p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int64_t p_index, const T &p_elem) { _cowdata.set(p_index, p_elem); }
	/// Unit at an index; the index equal to `size()` reads the terminator of an empty string.
	_FORCE_INLINE_ const T &operator[](int64_t p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}

	_FORCE_INLINE_ CharStringT() {}
	_FORCE_INLINE_ CharStringT(const CharStringT &p_str) = default;
	_FORCE_INLINE_ CharStringT(CharStringT &&p_str) = default;
	_FORCE_INLINE_ CharStringT &operator=(const CharStringT &p_str) = default;
	_FORCE_INLINE_ CharStringT &operator=(CharStringT &&p_str) = default;
	/// Copies a 0-terminated run of units (a null pointer gives an empty string).
	CharStringT(const T *p_cstr) { copy_from(p_cstr); }
	CharStringT &operator=(const T *p_cstr) {
		copy_from(p_cstr);
		return *this;
	}

	bool operator==(const CharStringT &p_other) const {
		const int len = length();
		return len == p_other.length() && memcmp(get_data(), p_other.get_data(), size_t(len) * sizeof(T)) == 0;
	}
	bool operator!=(const CharStringT &p_other) const { return !(*this == p_other); }
	/// Lexicographic order of the units as unsigned values; a proper prefix orders first.
	bool operator<(const CharStringT &p_other) const {
		const T *a = get_data();
		const T *b = p_other.get_data();
		const int la = length();
		const int lb = p_other.length();
		for (int i = 0; i < la && i < lb; i++) {
			if (a[i] != b[i]) {
				return std::make_unsigned_t<T>(a[i]) < std::make_unsigned_t<T>(b[i]);
			}
		}
		return la < lb;
	}

	/// Appends one unit.
	CharStringT &operator+=(T p_char) {
		const int len = length();
		if (resize_uninitialized(int64_t(len) + 2) != OK) {
			return *this;
		}
		T *dst = ptrw();
		dst[len] = p_char;
		dst[len + 1] = 0;
		return *this;
	}

protected:
	void copy_from(const T *p_cstr) {
		if (!p_cstr) {
			resize_uninitialized(0);
			return;
		}
		size_t len = 0;
		while (p_cstr[len]) {
			len++;
		}
		if (len == 0) {
			resize_uninitialized(0);
			return;
		}
		if (resize_uninitialized(int64_t(len) + 1) != OK) {
			return;
		}
		memcpy(ptrw(), p_cstr, (len + 1) * sizeof(T));
	}
};

using CharString = CharStringT<char>;
using Char16String = CharStringT<char16_t>;

/*************************************************************************/
/*  String                                                               */
/*************************************************************************/

class String {
	CowData<char32_t> _cowdata;
	static constexpr char32_t _null = 0;

	// Appends `p_count` characters without checking them.
	void _append_unchecked(const char32_t *p_chars, int p_count);
	// `append_utf32` of characters that are not in this string's buffer.
	void _append_utf32_checked(const char32_t *p_chars, uint64_t p_count);
	// Resizes to length + `p_count` + 1 elements, refusing lengths beyond MAX_LENGTH. Inline
	// while an unshared buffer has room (appending to a string being built).
	// Lengthens by p_count characters without a resize when the buffer is this string's own
	// and has room; false (nothing changed) otherwise.
	_FORCE_INLINE_ bool _grow_in_place(uint64_t p_count) {
		return likely(p_count <= uint64_t(MAX_LENGTH) - uint64_t(length())) && _cowdata._grow_in_place(p_count);
	}
	_FORCE_INLINE_ Error _grow_by(uint64_t p_count) {
		if (_grow_in_place(p_count)) {
			return OK;
		}
		return _grow_by_resize(p_count);
	}
	Error _grow_by_resize(uint64_t p_count);
	// Writable characters right after a resize that changed the size: the buffer is then
	// this string's own, so the copy-on-write check of `ptrw` can be skipped.
	_FORCE_INLINE_ char32_t *_ptrw_after_resize() { return const_cast<char32_t *>(_cowdata.ptr()); }

public:
	/// Longest string: its buffer (characters and terminator) must fit a signed 32-bit count.
	static constexpr int MAX_LENGTH = INT32_MAX - 1;

	// ---- Storage and element access (ustring.cpp) ------------------------

	/// Writable characters (unshares the buffer first); null when empty.
	_FORCE_INLINE_ char32_t *ptrw() { return _cowdata.ptrw(); }
	/// Read-only characters; null when empty.
	_FORCE_INLINE_ const char32_t *ptr() const { return _cowdata.ptr(); }
	/// Read-only characters, never null: an empty string reads as `_null`, a lone 0.
	_FORCE_INLINE_ const char32_t *get_data() const { return _cowdata.ptr() ? _cowdata.ptr() : &_null; }
	/// Element count of the buffer, terminator included (0 when empty).
	_FORCE_INLINE_ int64_t size() const { return _cowdata.size(); }
	/// Number of characters.
	_FORCE_INLINE_ int length() const { return _cowdata.ptr() ? int(_cowdata.size() - 1) : 0; }
	_FORCE_INLINE_ bool is_empty() const { return length() == 0; }
	/// The characters without the terminator.
	_FORCE_INLINE_ Span<char32_t> span() const { return Span<char32_t>(get_data(), uint64_t(length())); }
	_FORCE_INLINE_ operator Span<char32_t>() const { return span(); }
	_FORCE_INLINE_ const char32_t *begin() const { return get_data(); }
	_FORCE_INLINE_ const char32_t *end() const { return get_data() + length(); }

	/// Resizes the buffer (terminator included) leaving new elements unset; the caller writes
	/// the characters and the terminator. Sizes above MAX_LENGTH + 1 are refused.
	Error resize_uninitialized(int64_t p_size);
	/// Releases the buffer.
	_FORCE_INLINE_ void clear() { _cowdata.template resize<false>(0); }
	/// Character at an index; an index outside the buffer is fatal.
	_FORCE_INLINE_ char32_t get(int p_index) const { return _cowdata.get(p_index); }
	/// Stores a character as it is (no check); an index outside the buffer is reported.
	_FORCE_INLINE_ void set(int p_index, const char32_t &p_elem) { _cowdata.set(p_index, p_elem); }
	/// Removes the element at an index (the buffer's own check reports a bad index).
	_FORCE_INLINE_ void remove_at(int p_index) { _cowdata.remove_at(p_index); }
	/// Character at an index; the index equal to the buffer size (0 for an empty string) reads 0.
	_FORCE_INLINE_ const char32_t &operator[](int p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}

	// ---- Construction and appenders (ustring.cpp) ------------------------

	String() {}
	String(const String &p_str) = default;
	String(String &&p_str) = default;
	String &operator=(const String &p_str) = default;
	String &operator=(String &&p_str) = default;
	/// A Latin-1 C string; null gives the empty string.
	String(const char *p_cstr);
	/// At most `p_clip_to_len` bytes of a Latin-1 C string (fewer when a 0 comes first).
	String(const char *p_cstr, int p_clip_to_len);
	/// A 0-terminated run of code points, checked like `append_utf32`.
	String(const char32_t *p_cstr);
	/// At most `p_clip_to_len` code points (fewer when a 0 comes first).
	String(const char32_t *p_cstr, int p_clip_to_len);
	/// A wide C string (32-bit wchar_t: code points).
	String(const wchar_t *p_cstr);
	String &operator=(const char *p_cstr);
	String &operator=(const char32_t *p_cstr);
	String &operator=(const wchar_t *p_cstr);

	/// A one-character string; the character is stored as it is.
	static String chr(char32_t p_char);
	/// Decodes UTF-8 (`append_utf8`); a negative length reads up to the first 0 byte.
	static String utf8(const char *p_utf8, int p_len = -1);
	static String utf8(const Span<char> &p_range);
	/// Decodes UTF-16 (`append_utf16`).
	static String utf16(const char16_t *p_utf16, int p_len = -1, bool p_default_little_endian = true);
	/// Code points, checked like `append_utf32`.
	static String utf32(const Span<char32_t> &p_range);

	/// Appends bytes as Latin-1 (each byte zero-extended); a 0 byte becomes U+FFFD (reported).
	void append_latin1(const Span<char> &p_cstr);
	void append_latin1(const char *p_cstr) { append_latin1(Span<char>(p_cstr, p_cstr ? strlen(p_cstr) : 0)); }
	/// Appends code points; 0, surrogates and values above U+10FFFF become U+FFFD (reported).
	void append_utf32(const Span<char32_t> &p_cstr);

	/// Reports undecodable input through `print_error`; critical reports say U+FFFD replaced it.
	void print_unicode_error(const String &p_message, bool p_critical = false) const;

	// ---- Concatenation (ustring.cpp) --------------------------------------

	/// An empty string takes a share of the other's buffer; otherwise `append_utf32`.
	_FORCE_INLINE_ String &operator+=(const String &p_str) {
		if (is_empty()) {
			*this = p_str;
		} else if (p_str._cowdata.ptr() != _cowdata.ptr()) {
			_append_utf32_checked(p_str.ptr(), uint64_t(p_str.length())); // Another buffer.
		} else {
			append_utf32(p_str.span());
		}
		return *this;
	}
	String &operator+=(const char *p_str);
	String &operator+=(const wchar_t *p_str);
	String &operator+=(const char32_t *p_str);
	String &operator+=(char32_t p_char);
	String operator+(const String &p_str) const;
	String operator+(const char *p_str) const;
	String operator+(char32_t p_char) const;

	// ---- Equality, code-point order and hashing (ustring.cpp) -------------

	bool operator==(const String &p_str) const;
	bool operator!=(const String &p_str) const { return !(*this == p_str); }
	/// Byte i of the C string, widened as a signed value, must equal character i.
	bool operator==(const char *p_str) const;
	bool operator!=(const char *p_str) const { return !(*this == p_str); }
	bool operator==(const char32_t *p_str) const;
	bool operator!=(const char32_t *p_str) const { return !(*this == p_str); }
	/// Lexicographic order of the characters as unsigned 32-bit values.
	bool operator<(const String &p_str) const;
	bool operator<=(const String &p_str) const { return !(p_str < *this); }
	bool operator>(const String &p_str) const { return p_str < *this; }
	bool operator>=(const String &p_str) const { return !(*this < p_str); }

	/// 32-bit djb2 of the characters (5381 for the empty string).
	uint32_t hash() const;
	/// 64-bit djb2 of the characters.
	uint64_t hash64() const;
	/// The same 32-bit hash over the bytes of a C string taken as unsigned (Latin-1).
	static uint32_t hash(const char *p_cstr);
	static uint32_t hash(const char *p_cstr, int p_len);
	/// The hash of a terminated C string (not null) and, in `r_len`, its length in bytes, both
	/// in one pass over the text.
	static uint32_t hash_measured(const char *p_cstr, size_t &r_len);
	static uint32_t hash(const char32_t *p_cstr);
	static uint32_t hash(const char32_t *p_cstr, int p_len);

	// ---- Cutting and rearranging (ustring.cpp) ----------------------------

	/// `p_chars` characters from `p_from`; -1 means to the end.
	String substr(int p_from, int p_chars = -1) const;
	/// The first `p_len` characters; a negative count is taken from the length.
	String left(int p_len) const;
	/// The last `p_len` characters; a negative count is taken from the length.
	String right(int p_len) const;
	String insert(int p_at_pos, const String &p_string) const;
	String erase(int p_pos, int p_chars = 1) const;
	String repeat(int p_count) const;
	/// Code points in reverse order.
	String reverse() const;
	/// Character at an index, 0 (reported) when outside the string.
	char32_t unicode_at(int p_idx) const;

	// ---- Encodings (ustring_encoding.cpp) ---------------------------------

	/// Appends ASCII; bytes above 127 become U+FFFD and give ERR_INVALID_DATA.
	Error append_ascii(const Span<char> &p_range);
	/// Appends UTF-8; a negative length reads up to the first 0 byte. Bad sequences become
	/// U+FFFD (reported) and give ERR_INVALID_DATA. `p_skip_cr` drops carriage returns.
	Error append_utf8(const char *p_utf8, int p_len = -1, bool p_skip_cr = false);
	/// As above for a counted run; a run longer than MAX_LENGTH is refused.
	Error append_utf8(const Span<char> &p_range, bool p_skip_cr = false);
	/// Appends UTF-16 (a byte-order mark decides the byte order, else the flag); unpaired
	/// surrogates are kept as their own values (reported) and give ERR_PARSE_ERROR.
	Error append_utf16(const char16_t *p_utf16, int p_len = -1, bool p_default_little_endian = true);

	/// One byte per character; characters that do not fit become a space (reported).
	CharString ascii(bool p_allow_extended = false) const;
	/// UTF-8; `r_ch_length_map` (optional) receives each character's byte count.
	CharString utf8(Vector<uint8_t> *r_ch_length_map = nullptr) const;
	Char16String utf16() const;

	Vector<uint8_t> to_ascii_buffer() const;
	Vector<uint8_t> to_utf8_buffer() const;
	Vector<uint8_t> to_utf16_buffer() const;
	Vector<uint8_t> to_utf32_buffer() const;
	Vector<uint8_t> to_wchar_buffer() const;
	/// The text in an operating-system code page (empty name: the locale's); empty without an OS.
	Vector<uint8_t> to_multibyte_char_buffer(const String &p_encoding = String()) const;

	// ---- Hexadecimal and digests (ustring_encoding.cpp) -------------------

	/// Two lower-case hexadecimal digits per byte, high nibble first.
	static String hex_encode_buffer(const uint8_t *p_buffer, int p_len);
	/// The 32 hexadecimal digits of a 16-byte MD5 digest.
	static String md5(const uint8_t *p_md5);
	Vector<uint8_t> hex_decode() const;
	/// Digests of the UTF-8 bytes (no terminator), as lower-case hexadecimal text or as bytes.
	String md5_text() const;
	String sha1_text() const;
	String sha256_text() const;
	Vector<uint8_t> md5_buffer() const;
	Vector<uint8_t> sha1_buffer() const;
	Vector<uint8_t> sha256_buffer() const;

	// ---- Case conversion (ustring_case.cpp) -------------------------------

	/// Simple upper-case mapping (Unicode 16.0); the character itself when it has none.
	static char32_t char_uppercase(char32_t p_char);
	/// Simple lower-case mapping (Unicode 16.0); the character itself when it has none.
	static char32_t char_lowercase(char32_t p_char);
	/// Every character mapped with `char_uppercase` / `char_lowercase`.
	String to_upper() const;
	String to_lower() const;
	/// Display form: 'node_path' and 'NodePath' give 'Node Path'.
	String capitalize() const;
	/// 'node_path' gives 'nodePath'.
	String to_camel_case() const;
	/// 'node_path' gives 'NodePath'.
	String to_pascal_case() const;
	/// 'NodePath' gives 'node_path'.
	String to_snake_case() const;
	/// 'NodePath' gives 'node-path'.
	String to_kebab_case() const;
	/// Puts `p_prefix` in front of every non-empty line.
	String indent(const String &p_prefix) const;
	/// Removes from every line the indentation of the first line that holds text.
	String dedent() const;

private:
	// Lower-case words separated by spaces (one space per word boundary or separator).
	String _separate_compound_words() const;

public:
	// ---- Escaping and quoting (ustring_escape.cpp) ------------------------
	// Each escape is a fixed sequence of whole-string replacements; the reverse of one is not
	// always exact ('\\n' unescapes to a backslash and a line feed).

	/// Backslash, BEL, BS, FF, LF, CR, TAB, VT, ' and " as C escapes ("\\", "\\a", ...).
	String c_escape() const;
	/// Only backslash and " escaped; line breaks and other controls stay.
	String c_escape_multiline() const;
	/// The escapes `c_escape` writes, read back; any other escape stays as it is.
	String c_unescape() const;
	/// Backslash, BS, FF, LF, CR, TAB, VT and " escaped; everything else stays.
	String json_escape() const;
	/// &, < and > as entities; with `p_escape_quotes` also ' and ".
	String xml_escape(bool p_escape_quotes = false) const;
	/// Decodes &lt; &gt; &amp; &quot; &apos; and character references (&#65; &#x41;); any
	/// other '&' stays as it is.
	String xml_unescape() const;
	/// `p_quote` + this string + `p_quote`; nothing is escaped.
	String quote(const String &p_quote = "\"") const;
	/// Begins and ends with the same quote, " or ' (a lone quote counts).
	bool is_quoted() const;
	/// Without the outer quotes when `is_quoted`, else this string.
	String unquote() const;
	/// Without the characters below U+0020.
	String strip_escapes() const;

	// ---- Numbers as text (ustring_numbers.cpp) -----------------------------
	// ASCII digits and "." whatever the process locale.

	/// A value in base 2 to 36, "-" first when negative; letters for digits above 9 (upper-case
	/// with the flag). Another base is reported and gives the empty string.
	static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	/// As `num_int64`, never signed.
	static String num_uint64(uint64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	/// Characters of the decimal text of a value, sign included.
	static int num_characters(int64_t p_val);
	/// Fixed-point text rounded exactly (ties to even) to at most 32 decimals, then trailing
	/// decimal zeros trimmed down to one; a negative count picks 14 decimals, fewer above 10.
	/// NaN and infinities give "nan", "inf", "-inf".
	static String num(double p_num, int p_decimals = -1);
	/// Default-precision text; integral values as integers, with ".0" when `p_trailing`.
	static String num_real(double p_num, bool p_trailing);
	/// As above with single-precision digits (6 decimals, fewer above 10).
	static String num_real(float p_num, bool p_trailing);
	/// Shortest text that reads back to the same value; exponent form outside 1e-4 .. 1e15.
	static String num_scientific(double p_num);
	static String num_scientific(float p_num);
	/// `num_scientific` as ASCII into a buffer of at least 32 bytes, without a terminator;
	/// returns the number of bytes written.
	static int num_scientific_ascii(double p_num, char *r_buffer);
	static int num_scientific_ascii(float p_num, char *r_buffer);
	/// Exactly `p_digits` decimals: cut (never rounded) or filled with "0"; none at <= 0.
	String pad_decimals(int p_digits) const;
	/// "0"s inserted before the first digit until the integer part has `p_digits` digits.
	String pad_zeros(int p_digits) const;
	/// The pad text repeated in front (lpad) or behind (rpad) while shorter than the minimum.
	String lpad(int p_min_length, const String &p_character = " ") const;
	String rpad(int p_min_length, const String &p_character = " ") const;

	// ---- Formatting (ustring_format.cpp) -----------------------------------

	/// The engine's printf: %d %o %x %X (with "u" unsigned), %f, %v (vectors), %s, %c, %%,
	/// flags "-", "+", "0", width and ".precision" as digits or "*" (taken from the values).
	/// A bad pattern or argument gives a short failure text instead; `r_error` is set true at
	/// entry and false only on success. Never reports except the "0"-with-"-" warning.
	String sprintf(const Array &p_values, bool *r_error = nullptr) const;
	/// Substitutes placeholders from an Array (by index, or "{_}"-less in order, or inner
	/// [key, value] pairs), a Dictionary (by key) or an Object (by property name); "_" in the
	/// placeholder stands for the key.
	String format(const Variant &p_values, const String &p_placeholder = "{_}") const;
	/// A byte count with a binary unit: "1023 B", "1.50 KiB", "500.0 KiB", "1024 KiB".
	static String humanize_size(uint64_t p_size);

	// ---- Search and matching (ustring_search.cpp) -------------------------
	// Positions are code-point indices; -1 means not found. The 8-bit key forms compare each
	// byte widened as a signed value, so a byte above 0x7F matches no character.

	/// First occurrence of the key at or after `p_from` (a negative start gives -1).
	int find(const String &p_str, int p_from = 0) const;
	/// A null key is never found.
	int find(const char *p_str, int p_from = 0) const;
	/// First occurrence of a character; a negative start counts from the end.
	int find_char(char32_t p_char, int p_from = 0) const;
	/// As `find`, comparing `char_lowercase` of both sides.
	int findn(const String &p_str, int p_from = 0) const;
	int findn(const char *p_str, int p_from = 0) const;
	/// Last occurrence starting at or before `p_from`; a negative or too large start searches
	/// from the last possible position.
	int rfind(const String &p_str, int p_from = -1) const;
	int rfind(const char *p_str, int p_from = -1) const;
	/// Last occurrence of a character at or before `p_from`; a negative start counts from the end.
	int rfind_char(char32_t p_char, int p_from = -1) const;
	/// As `rfind`, comparing `char_lowercase` of both sides.
	int rfindn(const String &p_str, int p_from = -1) const;
	/// First position where any of the keys starts; `r_key` receives the index of that key.
	int findmk(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;
	/// Non-overlapping occurrences within [p_from, p_to); a `p_to` of 0 means the end.
	int count(const String &p_string, int p_from = 0, int p_to = 0) const;
	int countn(const String &p_string, int p_from = 0, int p_to = 0) const;
	_FORCE_INLINE_ bool contains(const String &p_str) const { return find(p_str) != -1; }
	_FORCE_INLINE_ bool contains(const char *p_str) const { return find(p_str) != -1; }
	_FORCE_INLINE_ bool contains_char(char32_t p_char) const { return find_char(p_char) != -1; }
	_FORCE_INLINE_ bool containsn(const String &p_str) const { return findn(p_str) != -1; }

	bool begins_with(const String &p_string) const;
	/// A null prefix gives false.
	bool begins_with(const char *p_string) const;
	bool ends_with(const String &p_string) const;
	/// A null suffix gives false.
	bool ends_with(const char *p_string) const;

	/// True when this string's characters occur in `p_string` in order.
	bool is_subsequence_of(const String &p_string) const;
	/// As `is_subsequence_of`, comparing `char_lowercase` of both sides.
	bool is_subsequence_ofn(const String &p_string) const;
	/// Wildcard match of the whole string: '*' matches any run, '?' one character except '.'.
	/// An empty string or pattern never matches. Runs in O(length x pattern length).
	bool match(const String &p_wildcard) const;
	/// As `match`, comparing `char_uppercase` of both sides.
	bool matchn(const String &p_wildcard) const;
	/// Every two-character substring, in order.
	Vector<String> bigrams() const;
	/// Bigram similarity: 1 for equal strings, else 2 x shared bigrams / total bigrams.
	float similarity(const String &p_string) const;

private:
	int _count(const String &p_string, int p_from, int p_to, bool p_case_insensitive) const;
	bool _base_is_subsequence_of(const String &p_string, bool p_case_insensitive) const;

public:
	// ---- Paths, URLs and validation (ustring_path.cpp) --------------------
	// Paths are handled purely as text. Separators are '/' and, in the part and root tests,
	// also '\'. Roots: a scheme ("res://", "user://"), a drive ("C:/"), a network share ("//")
	// or '/'. None of these reports an error.

	/// Splits "scheme://user@host:port/path#fragment"; the scheme keeps its "://" and is
	/// lower-cased like the host, the query stays in the path, user information is dropped.
	/// ERR_INVALID_PARAMETER for an empty or unclosed host, a stray ':' or a port outside
	/// 1..65535; the outputs then hold what was read before the fault.
	Error parse_url(String &r_scheme, String &r_host, int &r_port, String &r_path, String &r_fragment) const;
	/// Every byte of the UTF-8 form but letters, digits and "-._~" as %XX (upper-case hex).
	String uri_encode() const;
	/// %XX escapes (upper-case hex digits only) decoded and '+' read as a space; malformed
	/// escapes stay. The bytes are read back as UTF-8.
	String uri_decode() const;
	/// As `uri_decode`, but '+' stays.
	String uri_file_decode() const;

	/// '.' and '..' resolved, '\' turned into '/', repeated and trailing '/' dropped; leading
	/// '..' that cannot be resolved stay. The root keeps its form.
	String simplify_path() const;
	/// The directory part: 'res://a/b.png' gives 'res://a', 'res://b.png' gives 'res://',
	/// a bare file name gives ''.
	String get_base_dir() const;
	/// The last component (this string when there is no separator).
	String get_file() const;
	/// The text after the last '.' of the last component, or ''.
	String get_extension() const;
	/// The path without its last extension and its '.'.
	String get_basename() const;
	/// This path and `p_file` joined with one '/' (none added when either side has it).
	String path_join(const String &p_file) const;
	/// The relative path from this directory to the directory `p_path`, ending in '/' ("./"
	/// for the same one); `p_path` unchanged when the roots differ.
	String path_to(const String &p_path) const;
	/// The relative path from this directory to the file `p_path`.
	String path_to_file(const String &p_path) const;
	/// Begins with '/' or '\', or holds ":/" or ":\" (so every scheme path is absolute).
	bool is_absolute_path() const;
	bool is_relative_path() const;
	/// Begins with "//" or with two '\'.
	bool is_network_share_path() const;
	/// Begins with "res://" and holds no "::".
	bool is_resource_file() const;

	/// Not empty, no leading or trailing blank, none of : / \ ? * " | % < >.
	bool is_valid_filename() const;
	/// Blanks stripped from the edges and each invalid file-name character replaced by '_'.
	String validate_filename() const;
	/// IPv4 (four parts of 0..255) or IPv6 text (hexadecimal groups of 0..ffff, any number of
	/// them, '::' anywhere and an IPv4 tail allowed). Checks the text only.
	bool is_valid_ip_address() const;
	/// An HTML colour code: optional '#' and 3, 4, 6 or 8 hexadecimal digits.
	bool is_valid_html_color() const;

	/// Each of . : @ / " % replaced by '_'.
	String validate_node_name() const;
	/// This string, or quoted with `c_escape_multiline` when it holds " ; = [ ], a blank, a
	/// control character or anything beyond ASCII.
	String property_name_encode() const;
	/// Letters, digits and '_', not starting with a digit.
	bool is_valid_ascii_identifier() const;
	/// A Unicode identifier: '_' or XID_Start first, XID_Continue after.
	bool is_valid_unicode_identifier() const;
	/// '_' put in front when the first character cannot start an identifier, and every other
	/// character that cannot continue one replaced by '_' ('' gives '_').
	String validate_unicode_identifier() const;

	// ---- Comparison orders (ustring_compare.cpp) --------------------------
	// Three-way comparisons: -1 when this string orders first, 1 when `p_str` does, else 0.
	// The "nocase" forms compare `char_uppercase` values. None allocates.

	/// Code-point order; the empty string orders first.
	int8_t casecmp_to(const String &p_str) const;
	int8_t nocasecmp_to(const String &p_str) const;
	/// Natural order: runs of ASCII digits compare by value ('file2' before 'file10', '01'
	/// equal to '1') and a name with more leading dots orders first.
	int8_t naturalcasecmp_to(const String &p_str) const;
	int8_t naturalnocasecmp_to(const String &p_str) const;
	/// File-name order: natural order, with leading '_' after '.' and before anything else.
	int8_t filecasecmp_to(const String &p_str) const;
	int8_t filenocasecmp_to(const String &p_str) const;

	// ---- Number parsing (ustring_parse.cpp) --------------------------------
	// Lenient: unknown characters are skipped or end the number. Only a value beyond the
	// signed 64-bit range (answered with the nearer limit) and a bad hexadecimal digit are
	// reported.

	/// The digits before the first "."; other characters skipped; a "-" before any nonzero
	/// digit flips the sign.
	int64_t to_int() const;
	/// Skips to the first digit, "-" or "+", then reads digits. A negative length reads to the
	/// terminator. With `p_clamp` an overflow gives the limit without a report.
	static int64_t to_int(const char32_t *p_str, int p_len = -1, bool p_clamp = false);
	/// The decimal number at the start of the text (the engine's own converter); 0 when none.
	double to_float() const;
	/// As above over a terminated run; `r_end` receives the end of the number (`p_str` itself
	/// when there is no digit).
	static double to_float(const char32_t *p_str, const char32_t **r_end = nullptr);
	/// Optional "-", optional "0x"/"0X", hexadecimal digits; a bad character gives 0 (reported).
	int64_t hex_to_int() const;
	/// Optional "-", optional "0b"/"0B", binary digits; a bad character gives 0 silently.
	int64_t bin_to_int() const;
	bool is_valid_int() const;
	bool is_valid_float() const;
	bool is_valid_hex_number(bool p_with_prefix = false) const;
	/// Optional "-", then digits with at most one ".".
	bool is_numeric() const;
	/// Each piece between separators read as a number (0 when it has none); empty pieces are
	/// kept only with `p_allow_empty`. An empty separator is never found.
	Vector<double> split_floats(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<float> split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const;
	/// Pieces read with the static `to_int`, kept as their low 32 bits.
	Vector<int> split_ints(const String &p_splitter, bool p_allow_empty) const;

	// ---- Splitting, stripping and replacing (ustring_split.cpp) -----------
	// Results equal to this string share its buffer. 8-bit keys, separators and sets compare
	// like the 8-bit searches; 8-bit replacement texts are Latin-1.

	/// The pieces between separators; an empty separator makes each character a piece.
	/// With `p_maxsplit` > 0 at most `p_maxsplit` + 1 pieces, the last holding the rest.
	Vector<String> split(const String &p_splitter = String(), bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> split(const char *p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	/// As `split`, searching from the right: the first piece holds the unsplit rest.
	Vector<String> rsplit(const String &p_splitter = String(), bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> rsplit(const char *p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	/// The words between blanks (code points up to U+0020).
	Vector<String> split_spaces(int p_maxsplit = 0) const;
	/// Piece `p_slice` of the text cut at every separator; the whole text when it has none.
	String get_slice(const String &p_splitter, int p_slice) const;
	String get_slice(const char *p_splitter, int p_slice) const;
	String get_slicec(char32_t p_splitter, int p_slice) const;
	/// 1 + the number of separators; 0 for an empty text or separator.
	int get_slice_count(const String &p_splitter) const;
	int get_slice_count(const char *p_splitter) const;
	/// The parts with this string between each two.
	String join(const Vector<String> &p_parts) const;

	/// Without leading and/or trailing blanks (code points up to U+0020).
	String strip_edges(bool p_left = true, bool p_right = true) const;
	/// Without the leading / trailing characters that occur in `p_chars`.
	String lstrip(const String &p_chars) const;
	String rstrip(const String &p_chars) const;
	String trim_prefix(const String &p_prefix) const;
	String trim_prefix(const char *p_prefix) const;
	String trim_suffix(const String &p_suffix) const;
	String trim_suffix(const char *p_suffix) const;

	/// Every non-overlapping occurrence of the key, from the left, replaced.
	String replace(const String &p_key, const String &p_with) const;
	String replace(const char *p_key, const char *p_with) const;
	/// As `replace`, finding the key with `findn`.
	String replacen(const String &p_key, const String &p_with) const;
	String replace_first(const String &p_key, const String &p_with) const;
	String replace_first(const char *p_key, const char *p_with) const;
	String replace_char(char32_t p_key, char32_t p_with) const;
	/// Every character of the set `p_keys` replaced by `p_with`.
	String replace_chars(const String &p_keys, char32_t p_with) const;
	String replace_chars(const char *p_keys, char32_t p_with) const;
	String remove_char(char32_t p_what) const;
	String remove_chars(const String &p_chars) const;
	String remove_chars(const char *p_chars) const;
};

/*************************************************************************/
/*  Free operators                                                       */
/*************************************************************************/

bool operator==(const char *p_chr, const String &p_str);
bool operator!=(const char *p_chr, const String &p_str);
bool operator==(const char32_t *p_chr, const String &p_str);
bool operator!=(const char32_t *p_chr, const String &p_str);
String operator+(const char *p_chr, const String &p_str);
String operator+(const char32_t *p_chr, const String &p_str);
String operator+(char32_t p_chr, const String &p_str);

/*************************************************************************/
/*  Number text (ustring_numbers.cpp)                                    */
/*************************************************************************/

/// Decimal text of a signed value.
String itos(int64_t p_val);
/// Decimal text of an unsigned value.
String uitos(uint64_t p_val);
/// `String::num` with the default precision.
String rtos(double p_val);

/*************************************************************************/
/*  Translation (ustring_format.cpp)                                     */
/*************************************************************************/

/// A user-interface text in the current language: the tool translation when it has one, else
/// the ordinary translation; the text itself while no translation server exists.
String RTR(const String &p_text, const String &p_context = "");
