// The character streams of the Variant text and its tokenizer.

#include "core/variant/variant_parser.h"

#include "core/io/file_access.h"
#include "core/math/color.h"
#include "core/templates/local_vector.h"

// Turns the characters of a file or a String into the typed tokens that a parser asks for one at a
// time through get_token. Characters pass from _read_buffer into a read-ahead buffer, and get_char
// hands them out singly. Identifiers and numbers end only at a character that is not theirs, so
// that character is parked in `saved`, which the next get_token must take before it reads on.
// Strings, colours and numbers have their own readers, which gather text in a TokenTextBuffer. The
// name table is indexed by token type, so its order must follow the TokenType enum.
const char *VariantParser::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"string_name",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR",
};

// ---- Streams ------------------------------------------------------------------------------

char32_t VariantParser::Stream::_refill() {
	readahead_filled = _read_buffer(readahead_buffer, readahead_enabled ? READAHEAD_SIZE : 1);
	// Slot 0 is returned directly below, so the next get_char continues at slot 1. After an empty
	// fill the pointer stays past the fill count, so a further get_char asks the source again
	// instead of serving stale characters.
	readahead_pointer = 1;
	if (readahead_filled > 0) {
		return readahead_buffer[0];
	}
	// A short fill does not set this; only an empty one does. Readers can therefore test is_eof
	// right after get_char without losing the last real character.
	eof = true;
	return 0;
}

bool VariantParser::Stream::is_eof() const {
	return readahead_enabled ? eof : _is_eof();
}

VariantParser::StreamFile::StreamFile() {}
VariantParser::StreamFile::~StreamFile() {}

uint32_t VariantParser::StreamFile::_read_buffer(char32_t *p_buffer, uint32_t p_num_chars) {
	FAIL_IF_V(!p_num_chars, 0);
	// The byte buffer below has a fixed size, so a larger request would overrun it.
	FAIL_IF_V(p_num_chars > READAHEAD_SIZE, 0);
	FAIL_IF_NULL_V(file.ptr(), 0);
	uint8_t bytes[READAHEAD_SIZE];
	const uint64_t num_read = file->get_buffer(bytes, p_num_chars);
	// The largest 64-bit value is no usable count: the loop below would run far past both buffers.
	// It is answered as 0 characters, which ends the stream.
	FAIL_IF_V(num_read == 18446744073709551615ULL, 0);
	for (uint64_t i = 0; i < num_read; i++) {
		// Each byte is widened by itself, so a multi-byte UTF-8 character stays split here until
		// token_read_string decodes its run.
		p_buffer[i] = bytes[i];
	}
	return uint32_t(num_read);
}

bool VariantParser::StreamFile::_is_eof() const {
	return file.is_null() || file->eof_reached();
}

uint32_t VariantParser::StreamString::_read_buffer(char32_t *p_buffer, uint32_t p_num_chars) {
	FAIL_IF_V(!p_num_chars, 0);
	FAIL_IF_NULL_V(p_buffer, 0);
	// `pos` is a public field and may lie beyond the text, which then counts as nothing available
	// rather than a negative length.
	const int64_t available = pos < s.length() ? s.length() - pos : 0;
	if (available < int64_t(p_num_chars)) {
		// With read-ahead on, this can be set while characters are still waiting in the buffer,
		// for example when 10 remain and 2048 are asked for. That does no harm, because is_eof
		// looks at `eof` in that mode.
		read_past_end = true;
		if (available > 0) {
			memcpy(p_buffer, s.ptr() + pos, size_t(available) * sizeof(char32_t));
		}
		pos += available;
		// In bounds because `available` is smaller than `p_num_chars` in this branch.
		p_buffer[available] = 0;
		return uint32_t(available);
	}
	memcpy(p_buffer, s.ptr() + pos, size_t(p_num_chars) * sizeof(char32_t));
	pos += p_num_chars;
	return p_num_chars;
}

// ---- Tokenizer ----------------------------------------------------------------------------

namespace {

// The text of one identifier, number, colour or string: 64 characters on the stack, the rest
// on the heap, so that short tokens allocate nothing.
class TokenTextBuffer {
public:
	_FORCE_INLINE_ void append(char32_t p_char) {
		// Once the heap holds anything, every later character must go there too, since ptr() then
		// reads only from the heap.
		if (likely(heap.is_empty() && count < INLINE_SIZE)) {
			inline_chars[count++] = p_char;
			return;
		}
		_append_to_heap(p_char);
	}
	_FORCE_INLINE_ uint32_t size() const { return count; }
	_FORCE_INLINE_ bool is_empty() const { return count == 0; }
	_FORCE_INLINE_ const char32_t *ptr() const { return heap.is_empty() ? inline_chars : heap.ptr(); }
	_FORCE_INLINE_ void clear() {
		count = 0;
		heap.clear();
	}

	/// The characters as a String, each checked as `String::operator+=` checks it.
	String as_string() const {
		String text;
		if (count > 0) {
			text.append_utf32(Span<char32_t>(ptr(), count));
		}
		return text;
	}
	/// The characters followed by a 0, for the number readers (which stop at it).
	const char32_t *terminated() {
		// The 0 is written but not counted, so size() still gives the text length and a later
		// append overwrites it. With exactly 64 characters the 0 moves the whole text to the heap,
		// so the pointer must be taken after the append.
		append(0);
		count--;
		return ptr();
	}
	/// The characters taken as the bytes of UTF-8 text, decoded and appended to `r_text`.
	void append_utf8_to(String &r_text) const {
		if (count == 0) {
			return;
		}
		LocalVector<char> bytes;
		bytes.resize(count);
		const char32_t *chars = ptr();
		for (uint32_t i = 0; i < count; i++) {
			// Keeps only the low 8 bits, so this suits only buffers filled from a byte stream;
			// larger code points would be cut.
			bytes[i] = char(uint8_t(chars[i]));
		}
		r_text.append_utf8(bytes.ptr(), int(count));
	}

private:
	static constexpr uint32_t INLINE_SIZE = 64;

	void _append_to_heap(char32_t p_char) {
		if (heap.is_empty()) {
			heap.reserve(INLINE_SIZE * 2);
			// The inline characters are copied first so that the heap holds the whole text in one
			// contiguous piece.
			for (uint32_t i = 0; i < count; i++) {
				heap.push_back(inline_chars[i]);
			}
		}
		// True after terminated(), which leaves its uncounted 0 at this index; pushing instead
		// would keep that 0 in the middle of the text.
		if (heap.size() > count) {
			heap[count] = p_char;
		} else {
			heap.push_back(p_char);
		}
		count++;
	}

	char32_t inline_chars[INLINE_SIZE];
	LocalVector<char32_t> heap;
	uint32_t count = 0;
};

_FORCE_INLINE_ bool token_is_digit(char32_t p_char) {
	return p_char >= '0' && p_char <= '9';
}

_FORCE_INLINE_ bool token_is_letter(char32_t p_char) {
	return (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z') || p_char == '_';
}

_FORCE_INLINE_ bool token_is_hex_digit(char32_t p_char) {
	return token_is_digit(p_char) || (p_char >= 'a' && p_char <= 'f') || (p_char >= 'A' && p_char <= 'F');
}

_FORCE_INLINE_ uint32_t token_hex_value(char32_t p_char) {
	if (token_is_digit(p_char)) {
		return p_char - '0';
	}
	// Setting bit 0x20 turns an upper-case letter into lower case: 'F' (0x46) becomes 'f' (0x66),
	// giving 5 + 10 = 15. The caller must have checked the character with token_is_hex_digit.
	return (p_char | 0x20) - 'a' + 10;
}

Error token_fail(VariantParser::Token &r_token, String &r_err_str, const char *p_message) {
	r_token.type = VariantParser::TK_ERROR;
	r_err_str = p_message;
	return ERR_PARSE_ERROR;
}

// A quoted text whose opening quote has been read. Text from a UTF-8 stream arrives as bytes,
// decoded run by run; the characters that \u and \U name are code points already.
Error token_read_string(VariantParser::Stream *p_stream, VariantParser::Token &r_token, int &r_line, String &r_err_str, bool p_string_name) {
	const bool utf8 = p_stream->is_utf8();
	TokenTextBuffer run;
	String text;
	// A lead surrogate waiting for its trail, 0 when none. The very next item must be an escape
	// that supplies the trail; a plain character, another lead or the closing quote is an error.
	char32_t pending_lead = 0;

	while (true) {
		char32_t c = p_stream->get_char();
		// A 0 character inside the text is indistinguishable from the end here, so it also fails
		// the string.
		if (c == 0) {
			return token_fail(r_token, r_err_str, "Unterminated string");
		}
		if (c == '"') {
			if (pending_lead != 0) {
				return token_fail(r_token, r_err_str, "Invalid UTF-16 sequence in string, unpaired lead surrogate");
			}
			break;
		}
		if (c != '\\') {
			if (pending_lead != 0) {
				return token_fail(r_token, r_err_str, "Invalid UTF-16 sequence in string, unpaired lead surrogate");
			}
			// A string may span several lines: the newline is counted and also kept in the text.
			if (c == '\n') {
				r_line++;
			}
			run.append(c);
			continue;
		}

		const char32_t escaped = p_stream->get_char();
		if (escaped == 0) {
			return token_fail(r_token, r_err_str, "Unterminated string");
		}
		char32_t r = escaped;
		bool code_point = false;
		switch (escaped) {
			case 'a':
				r = 7;
				break;
			case 'b':
				r = 8;
				break;
			case 't':
				r = 9;
				break;
			case 'n':
				r = 10;
				break;
			case 'v':
				r = 11;
				break;
			case 'f':
				r = 12;
				break;
			case 'r':
				r = 13;
				break;
			case 'u':
			case 'U': {
				const int digits = escaped == 'u' ? 4 : 6;
				r = 0;
				for (int i = 0; i < digits; i++) {
					const char32_t digit = p_stream->get_char();
					if (digit == 0) {
						return token_fail(r_token, r_err_str, "Unterminated string");
					}
					if (!token_is_hex_digit(digit)) {
						return token_fail(r_token, r_err_str, "Malformed hex constant in string");
					}
					r = (r << 4) | token_hex_value(digit);
				}
				code_point = true;
			} break;
			// An escaped character without a special meaning stands for itself, which covers \"
			// and \\.
			default:
				break;
		}

		// Letter escapes such as \n are replaced by control codes and skip the surrogate handling,
		// but the check after it still rejects them when a lead is pending.
		const bool pairs = code_point || r == escaped;
		if (pairs) {
			if (r >= 0xD800 && r <= 0xDBFF) {
				if (pending_lead != 0) {
					return token_fail(r_token, r_err_str, "Invalid UTF-16 sequence in string, unpaired lead surrogate");
				}
				pending_lead = r;
				continue;
			}
			if (r >= 0xDC00 && r <= 0xDFFF) {
				if (pending_lead == 0) {
					return token_fail(r_token, r_err_str, "Invalid UTF-16 sequence in string, unpaired trail surrogate");
				}
				r = 0x10000 + ((pending_lead - 0xD800) << 10) + (r - 0xDC00);
				pending_lead = 0;
			}
		}
		if (pending_lead != 0) {
			return token_fail(r_token, r_err_str, "Invalid UTF-16 sequence in string, unpaired lead surrogate");
		}
		if (utf8 && code_point) {
			// The bytes before the escape are decoded first to keep the order of the text. The
			// code point then goes straight into `text`, because in the run it would be treated as
			// a single byte.
			run.append_utf8_to(text);
			run.clear();
			text += r;
		} else {
			run.append(r);
		}
	}

	if (utf8) {
		run.append_utf8_to(text);
	} else if (text.is_empty()) {
		text = run.as_string();
	} else {
		text.append_utf32(Span<char32_t>(run.ptr(), run.size()));
	}

	if (p_string_name) {
		r_token.type = VariantParser::TK_STRING_NAME;
		r_token.value = StringName(text);
	} else {
		r_token.type = VariantParser::TK_STRING;
		r_token.value = std::move(text);
	}
	return OK;
}

// A colour whose "#" has been read. The end of the text ends it like any other character.
void token_read_color(VariantParser::Stream *p_stream, VariantParser::Token &r_token) {
	TokenTextBuffer text;
	text.append('#');
	while (true) {
		const char32_t c = p_stream->get_char();
		if (p_stream->is_eof()) {
			break;
		}
		if (!token_is_hex_digit(c)) {
			// The character belongs to the next token, for example the "," in "#ff0000, 1".
			p_stream->saved = c;
			break;
		}
		text.append(c);
	}
	r_token.type = VariantParser::TK_COLOR;
	r_token.value = Color::html(text.as_string());
}

// A number whose first digit is `p_char` (a "-" already in the text). The character that
// ends it is given back to the stream.
void token_read_number(VariantParser::Stream *p_stream, VariantParser::Token &r_token, TokenTextBuffer &r_text, char32_t p_char) {
	enum NumberState {
		READING_INT,
		READING_DEC,
		READING_EXP,
	};
	NumberState state = READING_INT;
	bool is_float = false;
	// A sign is accepted only once and only before the first exponent digit, so "1e5-3" stops at
	// the "-".
	bool exp_sign = false;
	bool exp_digit = false;
	char32_t c = p_char;
	// Traced on "1.5e-3,": "1" is read as an integer, "." switches to decimals, "e" to the
	// exponent, "-3" is taken there, and "," ends the number. A second "." also ends it, so
	// "1.2.3" yields 1.2 first.
	while (true) {
		bool take = false;
		switch (state) {
			case READING_INT:
				if (token_is_digit(c)) {
					take = true;
				} else if (c == '.') {
					take = true;
					is_float = true;
					state = READING_DEC;
				} else if (c == 'e' || c == 'E') {
					take = true;
					is_float = true;
					state = READING_EXP;
				}
				break;
			case READING_DEC:
				if (token_is_digit(c)) {
					take = true;
				} else if (c == 'e' || c == 'E') {
					take = true;
					state = READING_EXP;
				}
				break;
			case READING_EXP:
				if (token_is_digit(c)) {
					take = true;
					exp_digit = true;
				} else if ((c == '+' || c == '-') && !exp_sign && !exp_digit) {
					take = true;
					exp_sign = true;
				}
				break;
		}
		if (!take) {
			break;
		}
		r_text.append(c);
		c = p_stream->get_char();
	}
	// At the end of the text this stores 0, which means nothing was given back; the next get_token
	// then meets the end by itself.
	p_stream->saved = c;

	r_token.type = VariantParser::TK_NUMBER;
	const char32_t *digits = r_text.terminated();
	if (is_float) {
		r_token.value = String::to_float(digits);
	} else {
		r_token.value = String::to_int(digits, int(r_text.size()));
	}
}

} // namespace

bool VariantParser::_skip_comment(Stream *p_stream, int &r_line) {
	while (true) {
		const char32_t c = p_stream->get_char();
		// The end is tested through is_eof and not by a 0 character, so a 0 inside a comment is
		// skipped like the rest.
		if (p_stream->is_eof()) {
			return false;
		}
		if (c == '\n') {
			r_line++;
			return true;
		}
	}
}

Error VariantParser::get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str) {
	while (true) {
		char32_t c;
		// Taken before any new read to keep the characters in order. It is cleared at once, so the
		// readers called below can use get_char directly.
		if (p_stream->saved) {
			c = p_stream->saved;
			p_stream->saved = 0;
		} else {
			c = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.type = TK_EOF;
				return OK;
			}
		}

		switch (c) {
			case 0:
				r_token.type = TK_EOF;
				return OK;
			case '\n':
				r_line++;
				continue;
			case ';':
				if (!_skip_comment(p_stream, r_line)) {
					r_token.type = TK_EOF;
					return OK;
				}
				continue;
			case '{':
				r_token.type = TK_CURLY_BRACKET_OPEN;
				return OK;
			case '}':
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				return OK;
			case '[':
				r_token.type = TK_BRACKET_OPEN;
				return OK;
			case ']':
				r_token.type = TK_BRACKET_CLOSE;
				return OK;
			case '(':
				r_token.type = TK_PARENTHESIS_OPEN;
				return OK;
			case ')':
				r_token.type = TK_PARENTHESIS_CLOSE;
				return OK;
			case ':':
				r_token.type = TK_COLON;
				return OK;
			case ',':
				r_token.type = TK_COMMA;
				return OK;
			case '.':
				r_token.type = TK_PERIOD;
				return OK;
			case '=':
				r_token.type = TK_EQUAL;
				return OK;
			case '"':
				return token_read_string(p_stream, r_token, r_line, r_err_str, false);
			case '&':
			case '@': {
				// The quote must follow immediately; even a blank between the prefix and the quote
				// is an error.
				const char32_t next = p_stream->get_char();
				if (next != '"') {
					return token_fail(r_token, r_err_str, "Expected '\"' after '&'");
				}
				return token_read_string(p_stream, r_token, r_line, r_err_str, true);
			}
			case '#':
				token_read_color(p_stream, r_token);
				return OK;
			default:
				break;
		}

		// Newlines were handled in the switch above, so skipping here loses no line count.
		if (c <= 32) {
			continue; // Blanks and other control characters.
		}

		TokenTextBuffer text;
		// The "-" stays in the text for numbers and identifiers alike, so "-5" is a number and
		// "-inf" an identifier. A blank after it ends in the error below.
		if (c == '-') {
			text.append('-');
			c = p_stream->get_char();
		}
		if (token_is_digit(c)) {
			token_read_number(p_stream, r_token, text, c);
			return OK;
		}
		if (token_is_letter(c)) {
			while (token_is_letter(c) || token_is_digit(c)) {
				text.append(c);
				c = p_stream->get_char();
			}
			// In "Vector2(" the digit belongs to the name and the "(" is given back for the next
			// call.
			p_stream->saved = c;
			r_token.type = TK_IDENTIFIER;
			r_token.value = text.as_string();
			return OK;
		}
		return token_fail(r_token, r_err_str, "Unexpected character");
	}
}
