// String storage, construction, the two primitive appenders, concatenation, comparison,
// hashing and the operations that cut and rearrange a string.

#include "core/string/ustring.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/string/print_string.h"
#include "core/string/ustring_private.h"
#include "core/variant/variant.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide strings are taken as UTF-32");

/*************************************************************************/
/*  Storage                                                              */
/*************************************************************************/

Error String::resize_uninitialized(int64_t p_size) {
	FAIL_IF_V_MSG(p_size > int64_t(MAX_LENGTH) + 1, ERR_OUT_OF_MEMORY, "String length limit exceeded.");
	return _cowdata.template resize<false>(p_size);
}

Error String::_grow_by_resize(uint64_t p_count) {
	const uint64_t prev_length = uint64_t(length());
	// 64-bit arithmetic that cannot wrap: prev_length <= MAX_LENGTH.
	if (unlikely(p_count > uint64_t(MAX_LENGTH) - prev_length)) {
		// A total beyond a signed 32-bit count is a size the buffer cannot take: its own size
		// check refuses it and reports, as for any negative size, and the string is unchanged.
		return _cowdata.template resize<false>(-1);
	}
	return _cowdata.template resize<false>(int64_t(prev_length + p_count + 1));
}

void String::_append_unchecked(const char32_t *p_chars, int p_count) {
	if (p_count <= 0) {
		return;
	}
	const int prev_length = length();
	if (_grow_by(uint64_t(p_count)) != OK) {
		return;
	}
	char32_t *dst = _ptrw_after_resize() + prev_length;
	memcpy(dst, p_chars, size_t(p_count) * sizeof(char32_t));
	dst[p_count] = 0;
}

/*************************************************************************/
/*  Construction                                                         */
/*************************************************************************/

String::String(const char *p_cstr) {
	append_latin1(p_cstr);
}

String::String(const char *p_cstr, int p_clip_to_len) {
	if (!p_cstr || p_clip_to_len <= 0) {
		return;
	}
	append_latin1(Span<char>(p_cstr, strnlen(p_cstr, size_t(p_clip_to_len))));
}

String::String(const char32_t *p_cstr) {
	if (!p_cstr) {
		return;
	}
	uint64_t len = 0;
	while (p_cstr[len]) {
		len++;
	}
	append_utf32(Span<char32_t>(p_cstr, len));
}

String::String(const char32_t *p_cstr, int p_clip_to_len) {
	if (!p_cstr || p_clip_to_len <= 0) {
		return;
	}
	uint64_t len = 0;
	while (len < uint64_t(p_clip_to_len) && p_cstr[len]) {
		len++;
	}
	append_utf32(Span<char32_t>(p_cstr, len));
}

String::String(const wchar_t *p_cstr) {
	if (!p_cstr) {
		return;
	}
	append_utf32(Span<char32_t>(reinterpret_cast<const char32_t *>(p_cstr), wcslen(p_cstr)));
}

String &String::operator=(const char *p_cstr) {
	clear();
	append_latin1(p_cstr);
	return *this;
}

String &String::operator=(const char32_t *p_cstr) {
	*this = String(p_cstr);
	return *this;
}

String &String::operator=(const wchar_t *p_cstr) {
	*this = String(p_cstr);
	return *this;
}

String String::chr(char32_t p_char) {
	String s;
	s._append_unchecked(&p_char, 1);
	return s;
}

String String::utf8(const char *p_utf8, int p_len) {
	String s;
	s.append_utf8(p_utf8, p_len);
	return s;
}

String String::utf8(const Span<char> &p_range) {
	String s;
	s.append_utf8(p_range);
	return s;
}

String String::utf16(const char16_t *p_utf16, int p_len, bool p_default_little_endian) {
	String s;
	s.append_utf16(p_utf16, p_len, p_default_little_endian);
	return s;
}

String String::utf32(const Span<char32_t> &p_range) {
	String s;
	s.append_utf32(p_range);
	return s;
}

/*************************************************************************/
/*  Appenders                                                            */
/*************************************************************************/

void String::append_latin1(const Span<char> &p_cstr) {
	if (p_cstr.is_empty()) {
		return;
	}
	const int prev_length = length();
	if (_grow_by(p_cstr.size()) != OK) {
		return;
	}
	char32_t *dst = _ptrw_after_resize() + prev_length;
	const uint8_t *src = reinterpret_cast<const uint8_t *>(p_cstr.ptr());
	const uint64_t count = p_cstr.size();
	// Widen everything first (a loop the compiler vectorises), then mend the rare 0 bytes.
	bool has_nul = false;
	for (uint64_t i = 0; i < count; i++) {
		dst[i] = char32_t(src[i]);
		has_nul |= src[i] == 0;
	}
	if (unlikely(has_nul)) {
		for (uint64_t i = 0; i < count; i++) {
			if (dst[i] == 0) {
				print_unicode_error("Unexpected NUL character", true);
				dst[i] = _replacement_char;
			}
		}
	}
	dst[count] = 0;
}

void String::append_utf32(const Span<char32_t> &p_cstr) {
	if (p_cstr.is_empty()) {
		return;
	}
	const uintptr_t src_addr = uintptr_t(p_cstr.ptr());
	const uintptr_t own_addr = uintptr_t(_cowdata.ptr());
	if (unlikely(own_addr && src_addr >= own_addr && src_addr < own_addr + uint64_t(_cowdata.size()) * sizeof(char32_t))) {
		// Characters that live in this string's own buffer must survive the resize: holding a
		// second reference makes the resize copy into a new block.
		const CowData<char32_t> source_keeper = _cowdata;
		_append_utf32_checked(p_cstr.ptr(), p_cstr.size());
		return;
	}
	_append_utf32_checked(p_cstr.ptr(), p_cstr.size());
}

void String::_append_utf32_checked(const char32_t *p_chars, uint64_t p_count) {
	// Mends, in order, the values an appender does not store, reporting each. Out of line like
	// the appends that resize, so that the common append (an unshared buffer with room, clean
	// characters) runs without a stack frame.
	static constexpr auto mend = [](const String *p_self, char32_t *p_dst, uint64_t p_n) __attribute__((noinline, cold)) {
		for (uint64_t i = 0; i < p_n; i++) {
			const char32_t c = p_dst[i];
			if (_is_storable(c)) {
				continue;
			}
			if (c == 0) {
				p_self->print_unicode_error("Unexpected NUL character", true);
			} else if (c >= 0xd800 && c <= 0xdfff) {
				p_self->print_unicode_error(vformat("Unpaired surrogate (%x)", uint32_t(c)), true);
			} else {
				p_self->print_unicode_error(vformat("Invalid unicode codepoint (%x)", uint32_t(c)), true);
			}
			p_dst[i] = _replacement_char;
		}
	};
	// Copies the characters to p_dst, ends the text after them and mends what needs it.
	static constexpr auto store = [](const String *p_self, char32_t *p_dst, const char32_t *p_src, uint64_t p_n) __attribute__((always_inline)) {
		const bool clean = _copy_storable(p_dst, p_src, p_n);
		p_dst[p_n] = 0;
		if (unlikely(!clean)) {
			mend(p_self, p_dst, p_n);
		}
	};
	static constexpr auto append_resizing = [](const char32_t *p_src, uint64_t p_n, String *p_self) __attribute__((noinline)) {
		const int prev_length = p_self->length();
		if (p_self->_grow_by_resize(p_n) == OK) {
			store(p_self, p_self->_ptrw_after_resize() + prev_length, p_src, p_n);
		}
	};

	if (p_count == 0) {
		return;
	}
	const int prev_length = length();
	if (unlikely(!_grow_in_place(p_count))) {
		append_resizing(p_chars, p_count, this);
		return;
	}
	store(this, _ptrw_after_resize() + prev_length, p_chars, p_count);
}

void String::print_unicode_error(const String &p_message, bool p_critical) const {
	if (!CoreGlobals::print_error_enabled) {
		return; // print_error would drop the line; skip building it.
	}
	if (p_critical) {
		print_error(String::utf8("Unicode parsing error, some characters were replaced with \xef\xbf\xbd (U+FFFD): ") + p_message);
	} else {
		print_error(String("Unicode parsing error: ") + p_message);
	}
}

/*************************************************************************/
/*  Concatenation                                                        */
/*************************************************************************/

String &String::operator+=(const char *p_str) {
	append_latin1(p_str);
	return *this;
}

String &String::operator+=(const wchar_t *p_str) {
	*this += String(p_str);
	return *this;
}

String &String::operator+=(const char32_t *p_str) {
	uint64_t len = 0;
	while (p_str[len]) {
		len++;
	}
	append_utf32(Span<char32_t>(p_str, len));
	return *this;
}

String &String::operator+=(char32_t p_char) {
	append_utf32(Span<char32_t>(&p_char, 1));
	return *this;
}

String String::operator+(const String &p_str) const {
	String res = *this;
	res += p_str;
	return res;
}

String String::operator+(const char *p_str) const {
	String res = *this;
	res.append_latin1(p_str);
	return res;
}

String String::operator+(char32_t p_char) const {
	String res = *this;
	res += p_char;
	return res;
}

String operator+(const char *p_chr, const String &p_str) {
	String res(p_chr);
	res += p_str;
	return res;
}

String operator+(const char32_t *p_chr, const String &p_str) {
	String res(p_chr);
	res += p_str;
	return res;
}

String operator+(char32_t p_chr, const String &p_str) {
	String res = String::chr(p_chr);
	res += p_str;
	return res;
}

/*************************************************************************/
/*  Equality and order                                                   */
/*************************************************************************/

bool String::operator==(const String &p_str) const {
	const int len = length();
	if (len != p_str.length()) {
		return false;
	}
	return memcmp(get_data(), p_str.get_data(), size_t(len) * sizeof(char32_t)) == 0;
}

bool String::operator==(const char *p_str) const {
	const size_t len = p_str ? strlen(p_str) : 0;
	if (len != size_t(length())) {
		return false;
	}
	const char32_t *chars = get_data();
	for (size_t i = 0; i < len; i++) {
		// Bytes widen as signed values: 0x80..0xff never equal a character.
		if (char32_t(int32_t(int8_t(p_str[i]))) != chars[i]) {
			return false;
		}
	}
	return true;
}

bool String::operator==(const char32_t *p_str) const {
	const char32_t *chars = get_data();
	const int len = length();
	if (!p_str) {
		return len == 0;
	}
	int i = 0;
	for (; i < len; i++) {
		if (p_str[i] != chars[i]) {
			return false;
		}
	}
	return p_str[i] == 0;
}

bool operator==(const char *p_chr, const String &p_str) {
	return p_str == p_chr;
}

bool operator!=(const char *p_chr, const String &p_str) {
	return !(p_str == p_chr);
}

bool operator==(const char32_t *p_chr, const String &p_str) {
	return p_str == p_chr;
}

bool operator!=(const char32_t *p_chr, const String &p_str) {
	return !(p_str == p_chr);
}

bool String::operator<(const String &p_str) const {
	const char32_t *a = get_data();
	const char32_t *b = p_str.get_data();
	const int la = length();
	const int lb = p_str.length();
	const int common = MIN(la, lb);
	for (int i = 0; i < common; i++) {
		if (a[i] != b[i]) {
			return uint32_t(a[i]) < uint32_t(b[i]);
		}
	}
	return la < lb;
}

/*************************************************************************/
/*  Hashing (djb2)                                                       */
/*************************************************************************/

// djb2 over a run of units, each read as an unsigned value (bytes as 0 to 255). Four units
// at a time as h * 33^4 + u0 * 33^3 + u1 * 33^2 + u2 * 33 + u3 (the same value modulo the
// hash width), so the products do not wait on each other.
template <typename H, typename T>
static _FORCE_INLINE_ H _djb2(const T *p_units, int64_t p_count) {
	H h = 5381;
	int64_t i = 0;
	for (; i + 4 <= p_count; i += 4) {
		const H u0 = H(std::make_unsigned_t<T>(p_units[i]));
		const H u1 = H(std::make_unsigned_t<T>(p_units[i + 1]));
		const H u2 = H(std::make_unsigned_t<T>(p_units[i + 2]));
		const H u3 = H(std::make_unsigned_t<T>(p_units[i + 3]));
		h = h * H(1185921) + u0 * H(35937) + u1 * H(1089) + u2 * H(33) + u3;
	}
	for (; i < p_count; i++) {
		h = (h << 5) + h + H(std::make_unsigned_t<T>(p_units[i]));
	}
	return h;
}

// djb2 up to the terminator; a null pointer hashes as the empty text.
template <typename T>
static _FORCE_INLINE_ uint32_t _djb2_terminated(const T *p_units) {
	uint32_t h = 5381;
	if (p_units) {
		for (const T *c = p_units; *c; c++) {
			h = (h << 5) + h + uint32_t(std::make_unsigned_t<T>(*c));
		}
	}
	return h;
}

uint32_t String::hash() const {
	return _djb2<uint32_t>(get_data(), length());
}

uint64_t String::hash64() const {
	return _djb2<uint64_t>(get_data(), length());
}

uint32_t String::hash(const char *p_cstr) {
	size_t length = 0;
	return p_cstr ? hash_measured(p_cstr, length) : _djb2<uint32_t>(p_cstr, 0);
}

uint32_t String::hash(const char *p_cstr, int p_len) {
	return _djb2<uint32_t>(p_cstr, p_len);
}

uint32_t String::hash_measured(const char *p_cstr, size_t &r_len) {
	// The four-unit step of _djb2, reading each byte only once the one before it was not the
	// terminator (nothing past the text is read).
	const uint8_t *c = reinterpret_cast<const uint8_t *>(p_cstr);
	uint32_t h = 5381;
	while (true) {
		const uint32_t u0 = c[0];
		if (u0 == 0) {
			break;
		}
		const uint32_t u1 = c[1];
		if (u1 == 0) {
			h = h * 33 + u0;
			c += 1;
			break;
		}
		const uint32_t u2 = c[2];
		if (u2 == 0) {
			h = h * 1089 + u0 * 33 + u1;
			c += 2;
			break;
		}
		const uint32_t u3 = c[3];
		if (u3 == 0) {
			h = h * 35937 + u0 * 1089 + u1 * 33 + u2;
			c += 3;
			break;
		}
		h = h * 1185921 + u0 * 35937 + u1 * 1089 + u2 * 33 + u3;
		c += 4;
	}
	r_len = size_t(c - reinterpret_cast<const uint8_t *>(p_cstr));
	return h;
}

uint32_t String::hash(const char32_t *p_cstr) {
	return _djb2_terminated(p_cstr);
}

uint32_t String::hash(const char32_t *p_cstr, int p_len) {
	return _djb2<uint32_t>(p_cstr, p_len);
}

/*************************************************************************/
/*  Cutting and rearranging                                              */
/*************************************************************************/

String String::substr(int p_from, int p_chars) const {
	const int len = length();
	if (len == 0 || p_from < 0 || p_from >= len) {
		return String();
	}
	if (p_chars == -1) {
		p_chars = len - p_from;
	}
	if (p_chars <= 0) {
		return String();
	}
	if (p_chars > len - p_from) {
		p_chars = len - p_from;
	}
	if (p_from == 0 && p_chars == len) {
		return *this;
	}
	String s;
	s._append_unchecked(ptr() + p_from, p_chars);
	return s;
}

// How many characters `left` and `right` keep of p_total: a negative count keeps all but that
// many, and the count is clamped to the text.
static _FORCE_INLINE_ int _edge_length(int p_len, int p_total) {
	return CLAMP(p_len < 0 ? p_total + p_len : p_len, 0, p_total);
}

String String::left(int p_len) const {
	return substr(0, _edge_length(p_len, length()));
}

String String::right(int p_len) const {
	const int len = length();
	const int kept = _edge_length(p_len, len);
	return substr(len - kept, kept);
}

String String::insert(int p_at_pos, const String &p_string) const {
	if (p_string.is_empty() || p_at_pos < 0) {
		return *this;
	}
	const int len = length();
	if (p_at_pos > len) {
		p_at_pos = len;
	}
	const int insert_len = p_string.length();
	String s;
	// The result is built in a new buffer, so inserting a string into itself is safe.
	if (s._grow_by(uint64_t(len) + uint64_t(insert_len)) != OK) {
		return String();
	}
	char32_t *dst = s._ptrw_after_resize();
	const char32_t *src = get_data();
	memcpy(dst, src, size_t(p_at_pos) * sizeof(char32_t));
	memcpy(dst + p_at_pos, p_string.get_data(), size_t(insert_len) * sizeof(char32_t));
	memcpy(dst + p_at_pos + insert_len, src + p_at_pos, size_t(len - p_at_pos) * sizeof(char32_t));
	dst[len + insert_len] = 0;
	return s;
}

String String::erase(int p_pos, int p_chars) const {
	FAIL_IF_V_MSG(p_pos < 0, "", vformat("Invalid starting position for `String.erase()`: %d. Starting position must be positive or zero.", p_pos));
	FAIL_IF_V_MSG(p_chars < 0, "", vformat("Invalid character count for `String.erase()`: %d. Character count must be positive or zero.", p_chars));
	const int64_t tail_start = int64_t(p_pos) + p_chars;
	if (tail_start >= length()) {
		return left(p_pos);
	}
	return left(p_pos) + substr(int(tail_start));
}

String String::repeat(int p_count) const {
	FAIL_IF_V_MSG(p_count < 0, "", "Parameter count should be a positive number.");
	if (p_count == 0 || is_empty()) {
		return String();
	}
	if (p_count == 1) {
		return *this;
	}
	const int64_t len = length();
	const int64_t total = len * p_count;

	// The shared copy grows to the whole result (the buffer's size check refuses a total that
	// does not fit) and keeps this string's characters at its start.
	String new_string = *this;
	if (new_string._grow_by(uint64_t(total - len)) != OK) {
		return String();
	}
	char32_t *dst = new_string._ptrw_after_resize();
	int64_t offset = 1;
	int64_t stride = 1;
	while (offset < p_count) {
		memcpy(dst + offset * len, dst, size_t(stride * len) * sizeof(char32_t));
		offset += stride;
		stride = MIN(stride * 2, int64_t(p_count) - offset);
	}
	dst[total] = 0;
	return new_string;
}

String String::reverse() const {
	const int len = length();
	if (len <= 1) {
		return *this;
	}
	String new_string;
	if (new_string.resize_uninitialized(int64_t(len) + 1) != OK) {
		return String();
	}
	const char32_t *src = ptr();
	char32_t *dst = new_string.ptrw();
	for (int i = 0; i < len; i++) {
		dst[i] = src[len - i - 1];
	}
	dst[len] = 0;
	return new_string;
}

char32_t String::unicode_at(int p_idx) const {
	FAIL_INDEX_V(p_idx, length(), 0);
	return get_data()[p_idx];
}
