// String formatting: sprintf (the engine's printf over an Array of Variants), format
// (named and numbered placeholders) and humanize_size.

#include "core/string/ustring.h"

#include "core/string/ustring_private.h"

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/string/translation_server.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cmath>

/*************************************************************************/
/*  sprintf                                                              */
/*************************************************************************/

namespace {

// The padding and sign texts shared by every call (one-time initialisation, then read-only).
struct FormatTexts {
	const String zero = "0";
	const String space = " ";
	const String minus = "-";
	const String plus = "+";
};

const FormatTexts &format_texts() {
	static const FormatTexts texts;
	return texts;
}

// The text being formatted: written into a local buffer (most results are short; a longer one
// moves to the heap, doubling) and made into a String once at the end, so that formatting makes
// one allocation however many pieces it writes. Pieces are stored as String's appenders store
// them: a piece holding values a String does not store goes through `append_utf32`, which mends
// and reports them.
class FormatOutput {
public:
	FormatOutput() {}
	FormatOutput(const FormatOutput &) = delete;
	FormatOutput &operator=(const FormatOutput &) = delete;
	~FormatOutput() {
		if (chars != local) {
			Memory::free_static(chars);
		}
	}

	void append(const char32_t *p_chars, int64_t p_count) {
		if (p_count <= 0 || !_reserve(p_count)) {
			return;
		}
		if (unlikely(!_copy_storable(chars + used, p_chars, uint64_t(p_count)))) {
			String mended;
			mended.append_utf32(Span<char32_t>(p_chars, uint64_t(p_count)));
			// Mending keeps the length: one replacement per value.
			memcpy(chars + used, mended.ptr(), size_t(p_count) * sizeof(char32_t));
		}
		used += p_count;
	}
	void append(const String &p_text) { append(p_text.ptr(), p_text.length()); }
	void append(char32_t p_char) { append(&p_char, 1); }

	String take() {
		String result;
		if (used > 0 && result.resize_uninitialized(used + 1) == OK) {
			char32_t *dst = result.ptrw();
			memcpy(dst, chars, size_t(used) * sizeof(char32_t));
			dst[used] = 0;
		}
		return result;
	}

private:
	static constexpr int64_t LOCAL_CHARS = 256;

	// Room for p_count more characters; false (with a report) when a String could not hold them.
	bool _reserve(int64_t p_count) {
		if (likely(room - used >= p_count)) {
			return true;
		}
		FAIL_IF_V_MSG(p_count > int64_t(String::MAX_LENGTH) - used, false, "Formatted text too long for a String.");
		int64_t new_room = room * 2;
		while (new_room - used < p_count) {
			new_room *= 2;
		}
		char32_t *grown = static_cast<char32_t *>(Memory::alloc_static(size_t(new_room) * sizeof(char32_t)));
		FAIL_IF_NULL_V(grown, false);
		memcpy(grown, chars, size_t(used) * sizeof(char32_t));
		if (chars != local) {
			Memory::free_static(chars);
		}
		chars = grown;
		room = new_room;
		return true;
	}

	char32_t local[LOCAL_CHARS];
	char32_t *chars = local;
	int64_t used = 0;
	int64_t room = LOCAL_CHARS;
};

// The digits of a magnitude in base 8, 10 or 16 (letters capitalised if asked), written
// backwards so that they end just before p_end; returns where they start.
char32_t *magnitude_digits(uint64_t p_magnitude, int p_base, bool p_capitalize, char32_t *p_end) {
	const char32_t letter_a = p_capitalize ? U'A' : U'a';
	switch (p_base) {
		case 10:
			do {
				*--p_end = char32_t(U'0' + p_magnitude % 10);
				p_magnitude /= 10;
			} while (p_magnitude != 0);
			break;
		case 16:
			do {
				const uint32_t digit = uint32_t(p_magnitude & 15);
				*--p_end = digit < 10 ? char32_t(U'0' + digit) : char32_t(letter_a + (digit - 10));
				p_magnitude >>= 4;
			} while (p_magnitude != 0);
			break;
		default:
			do {
				*--p_end = char32_t(U'0' + (p_magnitude & 7));
				p_magnitude >>= 3;
			} while (p_magnitude != 0);
			break;
	}
	return p_end;
}

// Settings of the conversion being read; reset by each "%".
struct ConversionSettings {
	int min_chars = 0; // Width.
	int min_decimals = 6; // Precision.
	bool in_decimals = false; // Digits now go to the precision.
	bool pad_with_zeros = false;
	bool left_justified = false;
	bool show_sign = false;
	bool as_unsigned = false;
};

// width * 10 + digit, saturating instead of overflowing (a "*" may have set a negative width).
int append_digit(int p_value, int p_digit) {
	const int64_t value = int64_t(p_value) * 10 + p_digit;
	return int(CLAMP<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::FLOAT;
}

// The number of components of a vector type; 0 for every other type.
int vector_components(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
		case Variant::VECTOR2I:
			return 2;
		case Variant::VECTOR3:
		case Variant::VECTOR3I:
			return 3;
		case Variant::VECTOR4:
		case Variant::VECTOR4I:
			return 4;
		default:
			return 0;
	}
}

// Pads a number's digits to the width and puts the sign in: left-justified numbers are padded
// with spaces after the sign; others with the pad text, the sign going first when that is
// "0" and else just before the digits.
String pad_number(const String &p_digits, bool p_negative, const ConversionSettings &p_settings, bool p_zero_pad_allowed) {
	const FormatTexts &texts = format_texts();
	const bool has_sign = p_negative || p_settings.show_sign;
	// A "*" may have given the most negative width; one less must not wrap around.
	const int pad_count = has_sign ? int(MAX<int64_t>(int64_t(p_settings.min_chars) - 1, INT32_MIN)) : p_settings.min_chars;
	String text;
	if (p_settings.left_justified) {
		text = p_digits.rpad(pad_count, texts.space);
	} else {
		const bool zeros = p_settings.pad_with_zeros && p_zero_pad_allowed;
		text = p_digits.lpad(pad_count, zeros ? texts.zero : texts.space);
	}
	if (has_sign) {
		const String &sign = p_negative ? texts.minus : texts.plus;
		if (p_settings.left_justified || p_settings.pad_with_zeros) {
			text = text.insert(0, sign);
		} else {
			text = text.insert(text.length() - p_digits.length(), sign);
		}
	}
	return text;
}

// Appends a number's text padded and signed as `pad_number` makes it; text already as wide
// as the width goes in directly.
void append_number(FormatOutput &r_text, const char32_t *p_digits, int p_digit_count, bool p_negative, const ConversionSettings &p_settings, bool p_zero_pad_allowed) {
	const bool has_sign = p_negative || p_settings.show_sign;
	if (int64_t(p_settings.min_chars) <= int64_t(p_digit_count) + (has_sign ? 1 : 0)) {
		if (has_sign) {
			r_text.append(p_negative ? U'-' : U'+');
		}
		r_text.append(p_digits, p_digit_count);
		return;
	}
	String digits;
	digits.append_utf32(Span<char32_t>(p_digits, uint64_t(p_digit_count)));
	r_text.append(pad_number(digits, p_negative, p_settings, p_zero_pad_allowed));
}

// The decimal text of a magnitude with exactly `p_decimals` decimals (finite values only get
// the decimals padded or cut; "inf" and "nan" stay as they are).
String fixed_decimals(double p_magnitude, int p_decimals) {
	String text = String::num(p_magnitude, p_decimals);
	if (std::isfinite(p_magnitude)) {
		text = text.pad_decimals(p_decimals);
	}
	return text;
}

// The values are read through `p_values[i]`, i below `p_value_count`: an Array or a plain run.
template <typename Values>
String format_values(const String &p_format, const Values &p_values, int p_value_count, bool *r_error) {
	const FormatTexts &texts = format_texts();
	if (r_error) {
		*r_error = true;
	}

	FormatOutput formatted;
	const char32_t *self = p_format.get_data();
	const int len = p_format.length();
	const int value_count = p_value_count;
	int value_index = 0;
	bool in_format = false;
	ConversionSettings settings;

	for (int pos = 0; pos < len; pos++) {
		const char32_t c = self[pos];
		if (!in_format) {
			if (c == '%') {
				in_format = true;
				settings = ConversionSettings();
			} else {
				// The run of plain characters up to the next "%" in one append.
				int run_end = pos + 1;
				while (run_end < len && self[run_end] != '%') {
					run_end++;
				}
				formatted.append(self + pos, run_end - pos);
				pos = run_end - 1;
			}
			continue;
		}

		switch (c) {
			case '%': {
				formatted.append(c);
				in_format = false;
			} break;

			case 'd':
			case 'o':
			case 'x':
			case 'X': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!is_number(value)) {
					return "a number is required";
				}
				const int64_t number = value;
				const int base = c == 'd' ? 10 : (c == 'o' ? 8 : 16);
				const bool capitalize = c == 'X';

				bool negative = false;
				uint64_t magnitude;
				if (settings.as_unsigned) {
					magnitude = uint64_t(number);
					if (base == 16 && number < 0 && number >= INT32_MIN) {
						magnitude = uint32_t(magnitude); // So -1 prints as ffffffff.
					}
				} else {
					negative = number < 0;
					magnitude = negative ? 0 - uint64_t(number) : uint64_t(number);
				}
				char32_t digits[64];
				const char32_t *first = magnitude_digits(magnitude, base, capitalize, digits + 64);
				append_number(formatted, first, int(digits + 64 - first), negative, settings, true);
				value_index++;
				in_format = false;
			} break;

			case 'f': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!is_number(value)) {
					return "a number is required";
				}
				const double number = value;
				const String digits = fixed_decimals(std::fabs(number), settings.min_decimals);
				append_number(formatted, digits.ptr(), digits.length(), std::signbit(number), settings, std::isfinite(number));
				value_index++;
				in_format = false;
			} break;

			case 'v': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				const int count = vector_components(value.get_type());
				if (count == 0) {
					return "%v requires a vector type (Vector2/3/4/2i/3i/4i)";
				}
				const Vector4 vector = value;
				// The sign flag has no effect on vectors; only negative components get one.
				ConversionSettings component_settings = settings;
				component_settings.show_sign = false;
				String text = "(";
				for (int i = 0; i < count; i++) {
					const double component = vector[i];
					if (i > 0) {
						text += ", ";
					}
					text += pad_number(fixed_decimals(std::fabs(component), settings.min_decimals), component < 0, component_settings, std::isfinite(component));
				}
				formatted.append(text);
				formatted.append(U')');
				value_index++;
				in_format = false;
			} break;

			case 's': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const String text = p_values[value_index];
				if (text.length() >= settings.min_chars) {
					formatted.append(text); // Nothing to pad.
				} else {
					formatted.append(settings.left_justified ? text.rpad(settings.min_chars, texts.space) : text.lpad(settings.min_chars, texts.space));
				}
				value_index++;
				in_format = false;
			} break;

			case 'c': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				String text;
				if (is_number(value)) {
					const int code = value;
					if (code < 0) {
						return "unsigned integer is lower than minimum";
					}
					if (code >= 0xD800 && code <= 0xDFFF) {
						return "unsigned integer is invalid Unicode character";
					}
					if (code > 0x10FFFF) {
						return "unsigned integer is greater than maximum";
					}
					text = String::chr(char32_t(code));
				} else if (value.get_type() == Variant::STRING && String(value).length() == 1) {
					text = value;
				} else {
					return "%c requires number or single-character string";
				}
				formatted.append(settings.left_justified ? text.rpad(settings.min_chars, texts.space) : text.lpad(settings.min_chars, texts.space));
				value_index++;
				in_format = false;
			} break;

			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9': {
				const int digit = int(c - '0');
				if (settings.in_decimals) {
					settings.min_decimals = append_digit(settings.min_decimals, digit);
				} else if (c == '0' && settings.min_chars == 0) {
					if (settings.left_justified) {
						// Reported as the method the caller called.
						_err_print_error("sprintf", __FILE__, __LINE__, "'0' flag ignored with '-' flag in string format", false, ERR_HANDLER_WARNING);
					} else {
						settings.pad_with_zeros = true;
					}
				} else {
					settings.min_chars = append_digit(settings.min_chars, digit);
				}
			} break;

			case '.': {
				if (settings.in_decimals) {
					return "too many decimal points in format";
				}
				settings.in_decimals = true;
				settings.min_decimals = 0;
			} break;

			case '-': {
				settings.left_justified = true;
			} break;

			case '+': {
				settings.show_sign = true;
			} break;

			case 'u': {
				settings.as_unsigned = true;
			} break;

			case '*': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!is_number(value) && vector_components(value.get_type()) == 0) {
					return "* wants number or vector";
				}
				const int size = value;
				if (settings.in_decimals) {
					settings.min_decimals = size;
				} else {
					settings.min_chars = size;
				}
				value_index++;
			} break;

			default: {
				return "unsupported format character";
			}
		}
	}

	if (in_format) {
		return "incomplete format";
	}
	if (value_index != value_count) {
		return "not all arguments converted during string formatting";
	}
	if (r_error) {
		*r_error = false;
	}
	return formatted.take();
}

} // namespace

String String::sprintf(const Array &p_values, bool *r_error) const {
	return format_values(*this, p_values, p_values.size(), r_error);
}

String _vformat_values(const String &p_format, const Variant *p_values, int p_count) {
	bool error = false;
	String text = format_values(p_format, p_values, p_count, &error);
	if (unlikely(error)) {
		_vformat_report_error(p_format, text);
		return String();
	}
	return text;
}

/*************************************************************************/
/*  format                                                               */
/*************************************************************************/

String String::format(const Variant &p_values, const String &p_placeholder) const {
	String new_string = *this;

	switch (p_values.get_type()) {
		case Variant::OBJECT: {
			Object *obj = p_values.get_validated_object();
			FAIL_IF_NULL_V(obj, new_string);
			List<PropertyInfo> properties;
			obj->get_property_list(&properties);
			for (const PropertyInfo &property : properties) {
				const String key = p_placeholder.replace("_", property.name);
				new_string = new_string.replace(key, String(obj->get(property.name)));
			}
		} break;

		case Variant::DICTIONARY: {
			const Dictionary dictionary = p_values;
			for (const Dictionary::VariantMap::Element &entry : dictionary) {
				const String key = p_placeholder.replace("_", String(entry.key));
				new_string = new_string.replace(key, String(entry.value));
			}
		} break;

		case Variant::ARRAY: {
			const Array values = p_values;
			const bool numbered = p_placeholder.contains("_");
			for (int i = 0; i < values.size(); i++) {
				const Variant &value = values[i];
				if (value.get_type() == Variant::ARRAY) {
					const Array pair = value;
					if (pair.size() != 2) {
						PRINT_ERROR(vformat("Invalid format: the inner Array at index %d needs to contain only 2 elements, as a key-value pair.", i));
						continue;
					}
					const String key = p_placeholder.replace("_", String(pair[0]));
					new_string = new_string.replace(key, String(pair[1]));
				} else if (numbered) {
					new_string = new_string.replace(p_placeholder.replace("_", itos(i)), String(value));
				} else {
					new_string = new_string.replace_first(p_placeholder, String(value));
				}
			}
		} break;

		default: {
			PRINT_ERROR("Invalid type: use Array, Dictionary or Object.");
		} break;
	}

	return new_string;
}

/*************************************************************************/
/*  humanize_size                                                        */
/*************************************************************************/

String String::humanize_size(uint64_t p_size) {
	static const char *const units[7] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };

	// The smallest magnitude m with size <= 1024^(m + 1); EiB above 2^60.
	int magnitude = 0;
	while (magnitude < 6 && p_size > (uint64_t(1) << (10 * (magnitude + 1)))) {
		magnitude++;
	}
	if (magnitude == 0) {
		return uitos(p_size) + " " + RTR(units[0]);
	}

	const uint64_t divisor = uint64_t(1) << (10 * magnitude);
	const uint64_t whole = p_size / divisor;
	const int decimals = whole < 100 ? 2 : (whole < 1024 ? 1 : 0);
	return String::num(double(p_size) / double(divisor)).pad_decimals(decimals) + " " + RTR(units[magnitude]);
}

/*************************************************************************/
/*  Translation                                                          */
/*************************************************************************/

String RTR(const String &p_text, const String &p_context) {
	const TranslationServer *server = TranslationServer::get_singleton();
	if (server == nullptr) {
		return p_text;
	}
	const String tool_text = server->tool_translate(p_text, p_context);
	if (!tool_text.is_empty() && tool_text != p_text) {
		return tool_text;
	}
	return server->translate(p_text, p_context);
}
