#include "core/io/json.h"

#include "core/string/char_utils.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"

#include <utility>

// The reader walks the String's own code points, which always end in a 0: every scan stops at
// that 0 as at the end of the text, so nothing is read past the buffer.

const char *JSON::tk_name[TOKEN_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

namespace {

// Reads the four hexadecimal digits of a "\u" escape starting at p_from.
Error _json_read_hex4(const char32_t *p_str, int p_from, char32_t &r_value, String &r_err_str) {
	char32_t value = 0;
	for (int j = 0; j < 4; j++) {
		const char32_t c = p_str[p_from + j];
		if (c == 0) {
			r_err_str = "Unterminated string";
			return ERR_PARSE_ERROR;
		}
		const int digit = hex_digit_value(c);
		if (digit < 0) {
			r_err_str = "Malformed hex constant in string";
			return ERR_PARSE_ERROR;
		}
		value = (value << 4) | char32_t(digit);
	}
	r_value = value;
	return OK;
}

// A String holding the code points as they are (a "\u0000" escape included).
String _json_string_of(const char32_t *p_chars, uint32_t p_count) {
	String result;
	if (p_count == 0 || result.resize_uninitialized(int64_t(p_count) + 1) != OK) {
		return result;
	}
	char32_t *dst = result.ptrw();
	memcpy(dst, p_chars, sizeof(char32_t) * p_count);
	dst[p_count] = 0;
	return result;
}

// The string token whose opening quote was just passed; the index ends past the closing quote.
Error _json_read_string(const char32_t *p_str, int &r_index, int &r_line, Variant &r_value, String &r_err_str) {
	// Text without escapes is taken from the source in one piece.
	const int start = r_index;
	int i = start;
	while (true) {
		const char32_t c = p_str[i];
		if (c == '"' || c == '\\' || c == 0) {
			break;
		}
		if (c == '\n') {
			r_line++;
		}
		i++;
	}
	if (p_str[i] == '"') {
		r_value = _json_string_of(p_str + start, uint32_t(i - start));
		r_index = i + 1;
		return OK;
	}

	LocalVector<char32_t> collected;
	collected.resize(uint32_t(i - start));
	if (i > start) {
		memcpy(collected.ptr(), p_str + start, sizeof(char32_t) * uint32_t(i - start));
	}
	while (true) {
		const char32_t c = p_str[i];
		if (c == 0) {
			r_err_str = "Unterminated string";
			return ERR_PARSE_ERROR;
		}
		if (c == '"') {
			break;
		}
		if (c == '\n') {
			r_line++;
		}
		if (c != '\\') {
			collected.push_back(c);
			i++;
			continue;
		}
		i++;
		char32_t out = 0;
		switch (p_str[i]) {
			case 0:
				r_err_str = "Unterminated string";
				return ERR_PARSE_ERROR;
			case '"':
			case '\\':
			case '/':
				out = p_str[i];
				break;
			case 'b':
				out = 0x08;
				break;
			case 'f':
				out = 0x0C;
				break;
			case 'n':
				out = 0x0A;
				break;
			case 'r':
				out = 0x0D;
				break;
			case 't':
				out = 0x09;
				break;
			case 'u': {
				char32_t lead = 0;
				Error err = _json_read_hex4(p_str, i + 1, lead, r_err_str);
				if (err != OK) {
					return err;
				}
				i += 4;
				if (lead >= 0xDC00 && lead <= 0xDFFF) {
					r_err_str = "Invalid UTF-16 sequence in string, unpaired trail surrogate";
					return ERR_PARSE_ERROR;
				}
				if (lead >= 0xD800 && lead <= 0xDBFF) {
					if (p_str[i + 1] != '\\' || p_str[i + 2] != 'u') {
						r_err_str = "Invalid UTF-16 sequence in string, unpaired lead surrogate";
						return ERR_PARSE_ERROR;
					}
					char32_t trail = 0;
					err = _json_read_hex4(p_str, i + 3, trail, r_err_str);
					if (err != OK) {
						return err;
					}
					if (trail < 0xDC00 || trail > 0xDFFF) {
						r_err_str = "Invalid UTF-16 sequence in string, unpaired lead surrogate";
						return ERR_PARSE_ERROR;
					}
					i += 6;
					out = 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
				} else {
					out = lead;
				}
			} break;
			default:
				r_err_str = "Invalid escape sequence";
				return ERR_PARSE_ERROR;
		}
		collected.push_back(out);
		i++;
	}
	r_value = _json_string_of(collected.ptr(), collected.size());
	r_index = i + 1;
	return OK;
}

JSON::TokenKind _json_punctuation_kind(char32_t p_c) {
	switch (p_c) {
		case '{':
			return JSON::TOKEN_OBJECT_BEGIN;
		case '}':
			return JSON::TOKEN_OBJECT_END;
		case '[':
			return JSON::TOKEN_ARRAY_BEGIN;
		case ']':
			return JSON::TOKEN_ARRAY_END;
		case ':':
			return JSON::TOKEN_COLON;
		default:
			return JSON::TOKEN_COMMA;
	}
}

} // namespace

Error JSON::_get_token(const char32_t *p_str, int &r_index, int p_len, Token &r_token, int &r_line, String &r_err_str) {
	if (p_len <= 0) {
		r_err_str = "Unknown error getting token";
		return ERR_PARSE_ERROR;
	}
	while (true) {
		const char32_t c = p_str[r_index];
		switch (c) {
			case 0:
				r_token.type = TOKEN_END;
				r_token.value = Variant();
				return OK;
			case '\n':
				r_line++;
				r_index++;
				continue;
			case '{':
			case '}':
			case '[':
			case ']':
			case ':':
			case ',':
				r_token.type = _json_punctuation_kind(c);
				r_token.value = Variant();
				r_index++;
				return OK;
			case '"':
				r_index++;
				r_token.type = TOKEN_STRING;
				return _json_read_string(p_str, r_index, r_line, r_token.value, r_err_str);
			default:
				break;
		}
		if (c <= 32) {
			r_index++;
			continue;
		}
		if (c == '-' || (c >= '0' && c <= '9')) {
			const char32_t *end = nullptr;
			const double number = String::to_float(p_str + r_index, &end);
			r_index += int(end - (p_str + r_index));
			r_token.type = TOKEN_NUMBER;
			r_token.value = number;
			return OK;
		}
		if (is_ascii_alphabet_char(c)) {
			const int start = r_index;
			while (is_ascii_alphabet_char(p_str[r_index])) {
				r_index++;
			}
			r_token.type = TOKEN_IDENTIFIER;
			r_token.value = _json_string_of(p_str + start, uint32_t(r_index - start));
			return OK;
		}
		r_err_str = "Unexpected character";
		return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_value(Variant &r_value, Token &r_token, const char32_t *p_str, int &r_index, int p_len, int &r_line, int p_depth, String &r_err_str) {
	if (p_depth > MAX_DEPTH) {
		r_err_str = "JSON structure is too deep";
		return ERR_OUT_OF_MEMORY;
	}
	switch (r_token.type) {
		case TOKEN_OBJECT_BEGIN: {
			Dictionary object;
			const Error err = _parse_object(object, p_str, r_index, p_len, r_line, p_depth + 1, r_err_str);
			if (err != OK) {
				return err;
			}
			r_value = object;
			return OK;
		}
		case TOKEN_ARRAY_BEGIN: {
			Array array;
			const Error err = _parse_array(array, p_str, r_index, p_len, r_line, p_depth + 1, r_err_str);
			if (err != OK) {
				return err;
			}
			r_value = array;
			return OK;
		}
		case TOKEN_IDENTIFIER: {
			const String id = r_token.value;
			if (id == "true") {
				r_value = true;
			} else if (id == "false") {
				r_value = false;
			} else if (id == "null") {
				r_value = Variant();
			} else {
				r_err_str = vformat("Expected 'true', 'false', or 'null', got '%s'", id);
				return ERR_PARSE_ERROR;
			}
			return OK;
		}
		case TOKEN_STRING:
		case TOKEN_NUMBER:
			// The token is read afresh before its next use.
			r_value = std::move(r_token.value);
			return OK;
		default:
			r_err_str = vformat("Expected value, got '%s'", String(tk_name[r_token.type]));
			return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_array(Array &r_array, const char32_t *p_str, int &r_index, int p_len, int &r_line, int p_depth, String &r_err_str) {
	Token token;
	bool need_comma = false;
	while (r_index < p_len) {
		Error err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.type == TOKEN_ARRAY_END) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TOKEN_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		Variant value;
		err = _parse_value(value, token, p_str, r_index, p_len, r_line, p_depth, r_err_str);
		if (err != OK) {
			return err;
		}
		r_array.push_back(value);
		need_comma = true;
	}
	r_err_str = "Expected ']'";
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_object(Dictionary &r_object, const char32_t *p_str, int &r_index, int p_len, int &r_line, int p_depth, String &r_err_str) {
	bool at_key = true;
	bool need_comma = false;
	String key;
	Token token;
	while (r_index < p_len) {
		Error err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (at_key) {
			if (token.type == TOKEN_OBJECT_END) {
				return OK;
			}
			if (need_comma) {
				if (token.type != TOKEN_COMMA) {
					r_err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				}
				need_comma = false;
				continue;
			}
			if (token.type != TOKEN_STRING) {
				r_err_str = "Expected key";
				return ERR_PARSE_ERROR;
			}
			key = token.value.operator String();
			err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.type != TOKEN_COLON) {
				r_err_str = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
			continue;
		}
		Variant value;
		err = _parse_value(value, token, p_str, r_index, p_len, r_line, p_depth, r_err_str);
		if (err != OK) {
			return err;
		}
		r_object[key] = std::move(value);
		need_comma = true;
		at_key = true;
	}
	r_err_str = "Expected '}'";
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_string(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	const char32_t *str = p_json.get_data();
	const int len = p_json.length();
	int index = 0;
	int line = 0;
	r_err_line = 0;

	Token token;
	Error err = _get_token(str, index, len, token, line, r_err_str);
	if (err == OK) {
		err = _parse_value(r_ret, token, str, index, len, line, 0, r_err_str);
	}
	if (err == OK && index < len) {
		err = _get_token(str, index, len, token, line, r_err_str);
		if (err != OK || token.type != TOKEN_END) {
			r_err_str = "Expected 'EOF'";
			r_ret = Variant();
			err = ERR_PARSE_ERROR;
		}
	}
	r_err_line = line;
	return err;
}

Error JSON::parse(const String &p_json_string, bool p_keep_source) {
	int line = 0;
	const Error err = _parse_string(p_json_string, data, err_str, line);
	err_line = err == OK ? 0 : int32_t(line);
	if (p_keep_source) {
		text = p_json_string;
	}
	return err;
}

void JSON::set_data(const Variant &p_data) {
	data = p_data;
	text = String();
}
