// String escaping and quoting: C-like, JSON and XML escapes and their reverses, quoting, and
// the removal of control characters. The escapes are fixed sequences of whole-string
// replacements whose order decides the result; `xml_unescape` decodes entities in two passes
// (count, then write into one allocation).

#include "core/string/ustring.h"

#include "core/string/char_utils.h"

/*************************************************************************/
/*  C-like and JSON escapes                                              */
/*************************************************************************/

namespace {

// One whole-string replacement of an escape sequence.
struct Replacement {
	const char *from;
	const char *to;
};

// The replacements in order: each one sees the result of those before it.
template <int N>
String replace_in_order(const String &p_text, const Replacement (&p_replacements)[N]) {
	String result = p_text;
	for (const Replacement &r : p_replacements) {
		result = result.replace(r.from, r.to);
	}
	return result;
}

// The backslash is escaped first, so that the backslashes added later stay single.
constexpr Replacement C_ESCAPES[] = {
	{ "\\", "\\\\" },
	{ "\a", "\\a" },
	{ "\b", "\\b" },
	{ "\f", "\\f" },
	{ "\n", "\\n" },
	{ "\r", "\\r" },
	{ "\t", "\\t" },
	{ "\v", "\\v" },
	{ "'", "\\'" },
	{ "\"", "\\\"" },
};

constexpr Replacement C_MULTILINE_ESCAPES[] = {
	{ "\\", "\\\\" },
	{ "\"", "\\\"" },
};

// The escaped backslash is undone last, so that its result starts no other escape.
constexpr Replacement C_UNESCAPES[] = {
	{ "\\a", "\a" },
	{ "\\b", "\b" },
	{ "\\f", "\f" },
	{ "\\n", "\n" },
	{ "\\r", "\r" },
	{ "\\t", "\t" },
	{ "\\v", "\v" },
	{ "\\'", "\'" },
	{ "\\\"", "\"" },
	{ "\\\\", "\\" },
};

constexpr Replacement JSON_ESCAPES[] = {
	{ "\\", "\\\\" },
	{ "\b", "\\b" },
	{ "\f", "\\f" },
	{ "\n", "\\n" },
	{ "\r", "\\r" },
	{ "\t", "\\t" },
	{ "\v", "\\v" },
	{ "\"", "\\\"" },
};

} // namespace

String String::c_escape() const {
	return replace_in_order(*this, C_ESCAPES);
}

String String::c_escape_multiline() const {
	return replace_in_order(*this, C_MULTILINE_ESCAPES);
}

String String::c_unescape() const {
	return replace_in_order(*this, C_UNESCAPES);
}

String String::json_escape() const {
	return replace_in_order(*this, JSON_ESCAPES);
}

/*************************************************************************/
/*  XML                                                                  */
/*************************************************************************/

namespace {

// '&' comes first, so that the entities added later are not escaped again.
constexpr Replacement XML_ESCAPES[] = {
	{ "&", "&amp;" },
	{ "<", "&lt;" },
	{ ">", "&gt;" },
};

constexpr Replacement XML_QUOTE_ESCAPES[] = {
	{ "'", "&apos;" },
	{ "\"", "&quot;" },
};

} // namespace

String String::xml_escape(bool p_escape_quotes) const {
	const String escaped = replace_in_order(*this, XML_ESCAPES);
	return p_escape_quotes ? replace_in_order(escaped, XML_QUOTE_ESCAPES) : escaped;
}

namespace {

_FORCE_INLINE_ bool starts_with_ascii(const char32_t *p_src, int p_left, const char *p_text, int p_text_len) {
	if (p_left < p_text_len) {
		return false;
	}
	for (int i = 0; i < p_text_len; i++) {
		if (p_src[i] != char32_t(p_text[i])) {
			return false;
		}
	}
	return true;
}

// Reads the character reference at p_src[0] == '&', p_src[1] == '#'. Returns the number of
// characters consumed (up to and including the ';') and its value in r_char, or 0 when the
// reference is invalid.
int read_char_reference(const char32_t *p_src, int p_left, char32_t &r_char) {
	uint64_t value = 0;
	bool overflow = false;
	int pos;
	if (p_src[2] == 'x') {
		for (pos = 3; pos < p_left && p_src[pos] != ';' && is_hex_digit(p_src[pos]); pos++) {
			if (value > 0x0FFFFFFF) {
				overflow = true;
				break;
			}
			value = value * 16 + uint32_t(hex_digit_value(p_src[pos]));
		}
	} else {
		// Decimal digits up to the ';'. A value beyond 32 bits is invalid however long the digit
		// run is, so accumulation saturates instead of wrapping.
		for (pos = 2; pos < p_left && is_digit(p_src[pos]); pos++) {
			if (value <= 0xFFFFFFFF) {
				value = value * 10 + (p_src[pos] - '0');
			}
		}
		overflow = value > 0xFFFFFFFF;
	}
	if (overflow || value == 0 || pos >= p_left || p_src[pos] != ';') {
		return 0;
	}
	r_char = char32_t(value);
	return pos + 1;
}

// The named entities `xml_unescape` decodes (case-sensitive).
struct NamedEntity {
	const char *text;
	int length;
	char32_t value;
};

constexpr NamedEntity XML_ENTITIES[] = {
	{ "&gt;", 4, '>' },
	{ "&lt;", 4, '<' },
	{ "&amp;", 5, '&' },
	{ "&quot;", 6, '"' },
	{ "&apos;", 6, '\'' },
};

// Decodes the entity or character at p_src (p_left characters remain). Returns the number of
// characters consumed and the character produced.
int decode_xml_char(const char32_t *p_src, int p_left, char32_t &r_char) {
	if (*p_src != '&' || p_left < 4) {
		r_char = *p_src;
		return 1;
	}
	if (p_src[1] == '#') {
		const int consumed = read_char_reference(p_src, p_left, r_char);
		if (consumed > 0) {
			return consumed;
		}
	} else {
		for (const NamedEntity &entity : XML_ENTITIES) {
			if (starts_with_ascii(p_src, p_left, entity.text, entity.length)) {
				r_char = entity.value;
				return entity.length;
			}
		}
	}
	r_char = '&';
	return 1;
}

// Decodes the whole text; writes into p_dst only when it is not null. Returns the length.
int decode_xml(const char32_t *p_src, int p_len, char32_t *p_dst) {
	int out = 0;
	int pos = 0;
	while (pos < p_len) {
		char32_t c;
		pos += decode_xml_char(p_src + pos, p_len - pos, c);
		if (p_dst) {
			p_dst[out] = c;
		}
		out++;
	}
	return out;
}

} // namespace

String String::xml_unescape() const {
	const int len = length();
	const int new_len = decode_xml(get_data(), len, nullptr);
	if (new_len == 0) {
		return String();
	}
	String result;
	if (result.resize_uninitialized(int64_t(new_len) + 1) != OK) {
		return String();
	}
	char32_t *dst = result.ptrw();
	decode_xml(get_data(), len, dst);
	dst[new_len] = 0;
	return result;
}

/*************************************************************************/
/*  Quoting and control characters                                       */
/*************************************************************************/

String String::quote(const String &p_quote) const {
	return p_quote + *this + p_quote;
}

bool String::is_quoted() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const char32_t first = get_data()[0];
	const char32_t last = get_data()[len - 1];
	return (first == '"' && last == '"') || (first == '\'' && last == '\'');
}

String String::unquote() const {
	if (!is_quoted()) {
		return *this;
	}
	if (length() <= 2) {
		return String();
	}
	return substr(1, length() - 2);
}

String String::strip_escapes() const {
	const int len = length();
	const char32_t *src = get_data();
	int kept = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] >= 0x20) {
			kept++;
		}
	}
	if (kept == len) {
		return *this;
	}
	if (kept == 0) {
		return String();
	}
	String result;
	if (result.resize_uninitialized(int64_t(kept) + 1) != OK) {
		return String();
	}
	char32_t *dst = result.ptrw();
	for (int i = 0; i < len; i++) {
		if (src[i] >= 0x20) {
			*dst++ = src[i];
		}
	}
	*dst = 0;
	return result;
}
