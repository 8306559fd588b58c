#include "core/io/json.h"

#include "core/string/char_utils.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_payload.h"

#include <cstring>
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

// Makes the Variant hold the text without copying the String: a copy would count a reference
// up and at once down again, two atomic writes per string of the document.
void _json_store_text(Variant &r_value, String &&p_text) {
	VariantPayload::retype<String>(&r_value);
	*VariantPayload::get<String>(&r_value) = std::move(p_text);
}

} // namespace

// The keys read so far in one parse, so that a key met again shares the String made the first
// time: the objects of a document mostly repeat their keys, and each String is a block of
// memory to make and to free. Open addressing over a power-of-two table, which stops growing at
// MAX_SLOTS (further new keys are made each time). Not file-local: the parser state, declared in
// the header, holds one.
class JSONKeyCache {
public:
	// The key of those characters, whose String hash is p_hash.
	String get(const char32_t *p_chars, uint32_t p_count, uint32_t p_hash) {
		if (p_count == 0) {
			return String();
		}
		if (slots.is_empty()) {
			slots.resize(MIN_SLOTS);
		}
		uint32_t pos = _find(p_hash, p_chars, p_count);
		if (slots[pos].length != 0) {
			return slots[pos].text;
		}
		String text = _json_string_of(p_chars, p_count);
		if ((used + 1) * 4 > slots.size() * 3) {
			if (slots.size() >= MAX_SLOTS) {
				return text;
			}
			_grow();
			pos = _find(p_hash, p_chars, p_count);
		}
		slots[pos].hash = p_hash;
		slots[pos].length = p_count;
		slots[pos].text = text;
		used++;
		return text;
	}

private:
	static constexpr uint32_t MIN_SLOTS = 64;
	// Documents repeat a few hundred keys at most; a table of unique keys would only cost.
	static constexpr uint32_t MAX_SLOTS = 1 << 12;
	static_assert(MAX_SLOTS <= 1 << 16);

	// The hash and the length are compared before the text is looked at. Keys are never
	// empty: a length of 0 marks a free slot.
	struct Slot {
		uint32_t hash = 0;
		uint32_t length = 0;
		String text;
	};

	// The slot holding the key, or the free slot where it goes.
	uint32_t _find(uint32_t p_hash, const char32_t *p_chars, uint32_t p_count) const {
		const uint32_t mask = slots.size() - 1;
		// The String hash mixes its low bits poorly: its high bits pick the first slot.
		uint32_t pos = ((p_hash * 0x9E3779B1u) >> 16) & mask;
		while (true) {
			const Slot &slot = slots[pos];
			if (slot.length == 0) {
				return pos;
			}
			if (slot.hash == p_hash && slot.length == p_count && memcmp(slot.text.ptr(), p_chars, sizeof(char32_t) * p_count) == 0) {
				return pos;
			}
			pos = (pos + 1) & mask;
		}
	}

	void _grow() {
		LocalVector<Slot> old;
		old.resize(slots.size() * 2);
		SWAP(old, slots);
		for (Slot &slot : old) {
			if (slot.length == 0) {
				continue;
			}
			const uint32_t pos = _find(slot.hash, slot.text.ptr(), slot.length);
			slots[pos].hash = slot.hash;
			slots[pos].length = slot.length;
			slots[pos].text = std::move(slot.text);
		}
	}

	LocalVector<Slot> slots;
	uint32_t used = 0;
};

namespace {

// The string token whose opening quote was just passed; the index ends past the closing quote.
// A key (p_keys given) without escapes comes from the cache of keys, and r_key_hash gets the
// hash of every key.
Error _json_read_string(const char32_t *p_str, int &r_index, int &r_line, Variant &r_value, String &r_err_str, JSONKeyCache *p_keys, uint32_t &r_key_hash) {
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
		if (p_keys) {
			r_key_hash = String::hash(p_str + start, i - start);
			_json_store_text(r_value, p_keys->get(p_str + start, uint32_t(i - start), r_key_hash));
		} else {
			_json_store_text(r_value, _json_string_of(p_str + start, uint32_t(i - start)));
		}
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
	String text = _json_string_of(collected.ptr(), collected.size());
	if (p_keys) {
		r_key_hash = text.hash();
	}
	_json_store_text(r_value, std::move(text));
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

// Powers of ten that a double holds exactly.
constexpr double JSON_EXACT_POWERS_OF_TEN[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
// Digits a mantissa may have and still be exact in a double.
constexpr int JSON_EXACT_DIGITS = 15;

// The common number: a sign, at most 15 digits with an optional point and no exponent. Its
// digits and its power of ten are both exact doubles, so one division rounds it exactly as the
// full decimal reader does. False (nothing read) for any other text, which the full reader
// takes.
bool _json_read_plain_number(const char32_t *p_str, int &r_index, double &r_value) {
	const char32_t *p = p_str + r_index;
	const bool negative = *p == '-';
	if (negative) {
		p++;
	}
	uint64_t mantissa = 0;
	int digits = 0;
	while (is_digit(*p)) {
		mantissa = mantissa * 10 + uint64_t(*p - '0');
		digits++;
		p++;
	}
	if (digits == 0) {
		return false;
	}
	int fraction_digits = 0;
	if (*p == '.') {
		p++;
		while (is_digit(*p)) {
			mantissa = mantissa * 10 + uint64_t(*p - '0');
			fraction_digits++;
			p++;
		}
	}
	if (digits + fraction_digits > JSON_EXACT_DIGITS || *p == 'e' || *p == 'E') {
		return false;
	}
	const double magnitude = double(mantissa) / JSON_EXACT_POWERS_OF_TEN[fraction_digits];
	r_value = negative ? -magnitude : magnitude;
	r_index = int(p - p_str);
	return true;
}

bool _json_word_is(const char32_t *p_word, int p_length, const char *p_ascii) {
	for (int i = 0; i < p_length; i++) {
		if (p_ascii[i] == 0 || p_word[i] != char32_t(p_ascii[i])) {
			return false;
		}
	}
	return p_ascii[p_length] == 0;
}

} // namespace

struct JSON::ParseState {
	const char32_t *str = nullptr;
	int index = 0;
	int len = 0;
	int line = 0;
	String *err_str = nullptr;
	// A string read now is an object's key, and comes from `keys`; its String hash goes to
	// `key_hash`.
	bool reading_key = false;
	uint32_t key_hash = 0;
	JSONKeyCache keys;
	// The elements of the arrays and the keys and values of the objects being read, innermost
	// last. A container takes its own off the top when it closes, so every Array is made once
	// at its final size and every Dictionary knows its size before its first entry.
	LocalVector<Variant> elements;
	// The hashes of the keys of the objects being read, one per key on `elements`: the
	// Dictionary reuses them instead of hashing each key again.
	LocalVector<uint32_t> key_hashes;
};

Error JSON::_get_token(ParseState &r_state, Token &r_token) {
	if (r_state.len <= 0) {
		*r_state.err_str = "Unknown error getting token";
		return ERR_PARSE_ERROR;
	}
	const char32_t *str = r_state.str;
	int index = r_state.index;
	// Blanks and control characters are skipped, line feeds counted; 0 is the end.
	char32_t c = str[index];
	while (c <= 32) {
		if (c == 0) {
			break;
		}
		if (c == '\n') {
			r_state.line++;
		}
		c = str[++index];
	}
	r_state.index = index;
	switch (c) {
		case 0:
		case '{':
		case '}':
		case '[':
		case ']':
		case ':':
		case ',':
			if (c == 0) {
				r_token.type = TOKEN_END;
			} else {
				r_token.type = _json_punctuation_kind(c);
				r_state.index++;
			}
			if (r_token.value.get_type() != Variant::NIL) {
				r_token.value = Variant();
			}
			return OK;
		case '"':
			r_state.index++;
			r_token.type = TOKEN_STRING;
			return _json_read_string(str, r_state.index, r_state.line, r_token.value, *r_state.err_str, r_state.reading_key ? &r_state.keys : nullptr, r_state.key_hash);
		default:
			break;
	}
	if (c == '-' || is_digit(c)) {
		double number = 0.0;
		if (!_json_read_plain_number(str, r_state.index, number)) {
			const char32_t *end = nullptr;
			number = String::to_float(str + index, &end);
			r_state.index += int(end - (str + index));
		}
		r_token.type = TOKEN_NUMBER;
		r_token.value = number;
		return OK;
	}
	if (is_ascii_alphabet_char(c)) {
		while (is_ascii_alphabet_char(str[r_state.index])) {
			r_state.index++;
		}
		const char32_t *word = str + index;
		const int length = r_state.index - index;
		r_token.type = TOKEN_IDENTIFIER;
		if (_json_word_is(word, length, "true")) {
			r_token.value = true;
		} else if (_json_word_is(word, length, "false")) {
			r_token.value = false;
		} else if (_json_word_is(word, length, "null")) {
			r_token.value = Variant();
		} else {
			r_token.value = _json_string_of(word, uint32_t(length));
		}
		return OK;
	}
	*r_state.err_str = "Unexpected character";
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_value(ParseState &r_state, Variant &r_value, Token &r_token, int p_depth) {
	if (p_depth > MAX_DEPTH) {
		*r_state.err_str = "JSON structure is too deep";
		return ERR_OUT_OF_MEMORY;
	}
	switch (r_token.type) {
		case TOKEN_OBJECT_BEGIN:
			return _parse_object(r_state, r_value, p_depth + 1);
		// An Array is built in the value itself: a handle copied in would count a reference
		// up and down again.
		case TOKEN_ARRAY_BEGIN:
			VariantPayload::retype<Array>(&r_value);
			return _parse_array(r_state, *VariantPayload::get<Array>(&r_value), p_depth + 1);
		case TOKEN_IDENTIFIER:
			// A keyword came as its value; any other word as its text.
			if (r_token.value.get_type() == Variant::STRING) {
				*r_state.err_str = vformat("Expected 'true', 'false', or 'null', got '%s'", r_token.value);
				return ERR_PARSE_ERROR;
			}
			r_value = std::move(r_token.value);
			return OK;
		case TOKEN_STRING:
		case TOKEN_NUMBER:
			// The token is read afresh before its next use.
			r_value = std::move(r_token.value);
			return OK;
		default:
			*r_state.err_str = vformat("Expected value, got '%s'", String(tk_name[r_token.type]));
			return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_array(ParseState &r_state, Array &r_array, int p_depth) {
	const uint32_t first = r_state.elements.size();
	Token token;
	bool need_comma = false;
	while (r_state.index < r_state.len) {
		Error err = _get_token(r_state, token);
		if (err != OK) {
			return err;
		}
		if (token.type == TOKEN_ARRAY_END) {
			const uint32_t count = r_state.elements.size() - first;
			if (count > 0) {
				FAIL_IF_V(r_array.resize(int(count)) != OK, ERR_OUT_OF_MEMORY);
				Variant *write = &*r_array.begin();
				for (uint32_t i = 0; i < count; i++) {
					write[i] = std::move(r_state.elements[first + i]);
				}
				r_state.elements.resize(first);
			}
			return OK;
		}
		if (need_comma) {
			if (token.type != TOKEN_COMMA) {
				*r_state.err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		// Read into a local: a nested array may move the element stack.
		Variant value;
		err = _parse_value(r_state, value, token, p_depth);
		if (err != OK) {
			return err;
		}
		r_state.elements.push_back(std::move(value));
		need_comma = true;
	}
	*r_state.err_str = "Expected ']'";
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_object(ParseState &r_state, Variant &r_object, int p_depth) {
	// Keys and values alternate on the element stack from here, and their hashes on theirs.
	const uint32_t first = r_state.elements.size();
	const uint32_t first_hash = r_state.key_hashes.size();
	bool at_key = true;
	bool need_comma = false;
	Token token;
	while (r_state.index < r_state.len) {
		r_state.reading_key = at_key;
		Error err = _get_token(r_state, token);
		r_state.reading_key = false;
		if (err != OK) {
			return err;
		}
		if (at_key) {
			if (token.type == TOKEN_OBJECT_END) {
				_take_members(r_state, first, first_hash, r_object);
				return OK;
			}
			if (need_comma) {
				if (token.type != TOKEN_COMMA) {
					*r_state.err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				}
				need_comma = false;
				continue;
			}
			if (token.type != TOKEN_STRING) {
				*r_state.err_str = "Expected key";
				return ERR_PARSE_ERROR;
			}
			r_state.elements.push_back(std::move(token.value));
			r_state.key_hashes.push_back(r_state.key_hash);
			err = _get_token(r_state, token);
			if (err != OK) {
				return err;
			}
			if (token.type != TOKEN_COLON) {
				*r_state.err_str = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
			continue;
		}
		// Read into a local: a nested container may move the element stack.
		Variant value;
		err = _parse_value(r_state, value, token, p_depth);
		if (err != OK) {
			return err;
		}
		r_state.elements.push_back(std::move(value));
		need_comma = true;
		at_key = true;
	}
	*r_state.err_str = "Expected '}'";
	return ERR_PARSE_ERROR;
}

void JSON::_take_members(ParseState &r_state, uint32_t p_first, uint32_t p_first_hash, Variant &r_object) {
	const uint32_t end = r_state.elements.size();
	const uint32_t count = (end - p_first) / 2;
	// Added in document order: a repeated key keeps its first place and takes the later value.
	r_object = Dictionary::take_pairs(count > 0 ? &r_state.elements[p_first] : nullptr, count, count > 0 ? &r_state.key_hashes[p_first_hash] : nullptr);
	r_state.elements.resize(p_first);
	r_state.key_hashes.resize(p_first_hash);
}

Error JSON::_parse_string(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	ParseState state;
	state.str = p_json.get_data();
	state.len = p_json.length();
	state.err_str = &r_err_str;
	r_err_line = 0;

	// Read into a local: a value that fails part way leaves r_ret as it was.
	Variant value;
	Token token;
	Error err = _get_token(state, token);
	if (err == OK) {
		err = _parse_value(state, value, token, 0);
	}
	if (err == OK) {
		r_ret = std::move(value);
	}
	if (err == OK && state.index < state.len) {
		err = _get_token(state, token);
		if (err != OK || token.type != TOKEN_END) {
			r_err_str = "Expected 'EOF'";
			r_ret = Variant();
			err = ERR_PARSE_ERROR;
		}
	}
	r_err_line = state.line;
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
