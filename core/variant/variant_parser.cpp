// The value grammar of the Variant text: literals, containers, typed containers, the
// constructor forms of the built-in types, the object and resource forms, and headings with
// key = value lines.

#include "core/variant/variant_parser.h"

#include "core/crypto/crypto_core.h"
#include "core/io/resource.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"

#include <bit>
#include <cmath>

// Reads one value, heading or key = value line from a character stream by recursive descent. An
// entry point reads the first token, binds the caller's line counter and error text into a
// `Context`, and hands both to `_parse_value`, which dispatches on the token kind and is called
// again for nested values. Readers take over after their opening token has been consumed, and the
// shared token holds the last one read, so a value must be copied out of it before the next read.
// A failure writes its message into the context and returns an error code that the callers pass
// up. Objects and resources come through the installed text services or the callbacks of the
// resource parser, and only when the object policy allows them.
struct VariantParser::Context {
	Stream *stream;
	// A reference to the caller's own counter, so the line stays right across tokens and is
	// already in place when an error is returned.
	int &line;
	String &err;
	ResourceParser *res_parser;
	ObjectPolicy objects;
	// Nesting levels currently open. It is raised and lowered only through `ParserDepthGuard` and
	// compared with `MAX_PARSE_DEPTH` in `_parse_value`.
	int depth;

	_FORCE_INLINE_ Error next(Token &r_token) { return get_token(stream, r_token, line, err); }
	// Stores the message and hands back the code, so a reader can fail with a single return
	// statement. A later message replaces an earlier one, including any text the tokenizer left.
	_FORCE_INLINE_ Error fail(const char *p_message, Error p_error = ERR_PARSE_ERROR) {
		err = p_message;
		return p_error;
	}
	_FORCE_INLINE_ Error fail(const String &p_message, Error p_error = ERR_PARSE_ERROR) {
		err = p_message;
		return p_error;
	}
	// A message with one argument, built out of line: the recursive readers that report it keep
	// small frames.
	_NO_INLINE_ Error fail_formatted(const char *p_format, const Variant &p_argument, Error p_error = ERR_PARSE_ERROR) {
		return fail(vformat(p_format, p_argument), p_error);
	}
	// Reads a token and fails with the message unless it is of the kind. The tokenizer's own
	// result is not looked at: a token that fails to read is one more unexpected token.
	_FORCE_INLINE_ Error expect(Token &r_token, TokenType p_type, const char *p_message) {
		// On a mismatch the unexpected token stays in `r_token`. `_parse_element_type` depends on
		// this to see which token followed a bare `Resource`.
		next(r_token);
		return r_token.type == p_type ? OK : fail(p_message);
	}
};

namespace {

// Process-wide hooks for creating objects, setting properties, mapping uids and loading. A hook
// may be unset, so the object and resource forms test the ones they need before calling them.
VariantParser::TextServices parser_text_services;

// What an identifier names: one literal or one form.
enum ParserFormKind : uint8_t {
	PARSER_FORM_LITERAL,
	PARSER_FORM_MATH,
	PARSER_FORM_PACKED,
	PARSER_FORM_NODE_PATH,
	PARSER_FORM_RID,
	PARSER_FORM_SIGNAL,
	PARSER_FORM_CALLABLE,
	PARSER_FORM_OBJECT,
	PARSER_FORM_REFERENCE,
	PARSER_FORM_TYPED_DICTIONARY,
	PARSER_FORM_TYPED_ARRAY,
};

// One table entry, tagged by `kind`. The `literal` field has a meaning only for
// `PARSER_FORM_LITERAL`, and `type` is read only for the math and packed kinds; the other kinds
// are told apart by `kind` or by the keyword itself.
struct ParserForm {
	ParserFormKind kind = PARSER_FORM_LITERAL;
	// The value type of a math or packed-array form; for a literal the value itself.
	Variant::Type type = Variant::NIL;
	Variant literal;
};

// The identifiers of the value grammar, older type names included. Built once, on first use,
// by a thread-safe static initialisation; read-only afterwards.
const HashMap<String, ParserForm> &parser_forms() {
	static const HashMap<String, ParserForm> forms = [] {
		HashMap<String, ParserForm> table;
		const auto literal = [&table](const char *p_name, const Variant &p_value) {
			ParserForm form;
			form.literal = p_value;
			table[p_name] = form;
		};
		const auto form = [&table](const char *p_name, ParserFormKind p_kind, Variant::Type p_type = Variant::NIL) {
			ParserForm entry;
			entry.kind = p_kind;
			entry.type = p_type;
			table[p_name] = entry;
		};
		literal("true", true);
		literal("false", false);
		literal("null", Variant());
		literal("nil", Variant());
		literal("inf", INFINITY);
		literal("-inf", -INFINITY);
		literal("inf_neg", -INFINITY);
		// A fixed bit pattern, the quiet NaN with a clear sign bit, rather than a computed one.
		// `parser_read_number` uses the same bits, so `nan` gives the same value alone and inside
		// a number list.
		literal("nan", std::bit_cast<double>(uint64_t(0x7FF8000000000000ULL)));

		form("Vector2", PARSER_FORM_MATH, Variant::VECTOR2);
		form("Vector2i", PARSER_FORM_MATH, Variant::VECTOR2I);
		form("Rect2", PARSER_FORM_MATH, Variant::RECT2);
		form("Rect2i", PARSER_FORM_MATH, Variant::RECT2I);
		form("Vector3", PARSER_FORM_MATH, Variant::VECTOR3);
		form("Vector3i", PARSER_FORM_MATH, Variant::VECTOR3I);
		form("Transform2D", PARSER_FORM_MATH, Variant::TRANSFORM2D);
		// An alias is simply a second key with the same type, so `Matrix32(...)` and
		// `Transform2D(...)` run through identical code. The keyword is not kept once the type has
		// been found.
		form("Matrix32", PARSER_FORM_MATH, Variant::TRANSFORM2D);
		form("Vector4", PARSER_FORM_MATH, Variant::VECTOR4);
		form("Vector4i", PARSER_FORM_MATH, Variant::VECTOR4I);
		form("Plane", PARSER_FORM_MATH, Variant::PLANE);
		form("Quaternion", PARSER_FORM_MATH, Variant::QUATERNION);
		form("Quat", PARSER_FORM_MATH, Variant::QUATERNION);
		form("AABB", PARSER_FORM_MATH, Variant::AABB);
		form("Rect3", PARSER_FORM_MATH, Variant::AABB);
		form("Basis", PARSER_FORM_MATH, Variant::BASIS);
		form("Matrix3", PARSER_FORM_MATH, Variant::BASIS);
		form("Transform3D", PARSER_FORM_MATH, Variant::TRANSFORM3D);
		form("Transform", PARSER_FORM_MATH, Variant::TRANSFORM3D);
		form("Projection", PARSER_FORM_MATH, Variant::PROJECTION);
		form("Color", PARSER_FORM_MATH, Variant::COLOR);

		form("NodePath", PARSER_FORM_NODE_PATH);
		form("RID", PARSER_FORM_RID);
		form("Signal", PARSER_FORM_SIGNAL);
		form("Callable", PARSER_FORM_CALLABLE);
		form("Object", PARSER_FORM_OBJECT);
		// The three reference keywords share one kind; `_parse_reference_form` picks the callback
		// by the keyword text. `parser_is_reference_keyword` lists the same three names and has to
		// stay in step with these entries.
		form("Resource", PARSER_FORM_REFERENCE);
		form("SubResource", PARSER_FORM_REFERENCE);
		form("ExtResource", PARSER_FORM_REFERENCE);
		form("Dictionary", PARSER_FORM_TYPED_DICTIONARY);
		form("Array", PARSER_FORM_TYPED_ARRAY);

		const struct {
			const char *name;
			Variant::Type type;
		} packed[] = {
			{ "PackedByteArray", Variant::PACKED_BYTE_ARRAY },
			{ "PoolByteArray", Variant::PACKED_BYTE_ARRAY },
			{ "ByteArray", Variant::PACKED_BYTE_ARRAY },
			{ "PackedInt32Array", Variant::PACKED_INT32_ARRAY },
			{ "PackedIntArray", Variant::PACKED_INT32_ARRAY },
			{ "PoolIntArray", Variant::PACKED_INT32_ARRAY },
			{ "IntArray", Variant::PACKED_INT32_ARRAY },
			{ "PackedInt64Array", Variant::PACKED_INT64_ARRAY },
			{ "PackedFloat32Array", Variant::PACKED_FLOAT32_ARRAY },
			{ "PackedRealArray", Variant::PACKED_FLOAT32_ARRAY },
			{ "PoolRealArray", Variant::PACKED_FLOAT32_ARRAY },
			{ "FloatArray", Variant::PACKED_FLOAT32_ARRAY },
			{ "PackedFloat64Array", Variant::PACKED_FLOAT64_ARRAY },
			{ "PackedStringArray", Variant::PACKED_STRING_ARRAY },
			{ "PoolStringArray", Variant::PACKED_STRING_ARRAY },
			{ "StringArray", Variant::PACKED_STRING_ARRAY },
			{ "PackedVector2Array", Variant::PACKED_VECTOR2_ARRAY },
			{ "PoolVector2Array", Variant::PACKED_VECTOR2_ARRAY },
			{ "Vector2Array", Variant::PACKED_VECTOR2_ARRAY },
			{ "PackedVector3Array", Variant::PACKED_VECTOR3_ARRAY },
			{ "PoolVector3Array", Variant::PACKED_VECTOR3_ARRAY },
			{ "Vector3Array", Variant::PACKED_VECTOR3_ARRAY },
			{ "PackedVector4Array", Variant::PACKED_VECTOR4_ARRAY },
			{ "PoolVector4Array", Variant::PACKED_VECTOR4_ARRAY },
			{ "Vector4Array", Variant::PACKED_VECTOR4_ARRAY },
			{ "PackedColorArray", Variant::PACKED_COLOR_ARRAY },
			{ "PoolColorArray", Variant::PACKED_COLOR_ARRAY },
			{ "ColorArray", Variant::PACKED_COLOR_ARRAY },
		};
		for (const auto &entry : packed) {
			form(entry.name, PARSER_FORM_PACKED, entry.type);
		}
		return table;
	}();
	return forms;
}

// The display name of every type but Nil, for the element types of typed containers. Filled
// inside its one-time initialisation, so no thread ever sees it half filled.
const HashMap<String, Variant::Type> &parser_type_names() {
	static const HashMap<String, Variant::Type> names = [] {
		HashMap<String, Variant::Type> table;
		// Starts at 1 to leave out Nil, because `_parse_element_type` uses `Variant::NIL` to mean
		// that a side of a container has no type.
		for (int i = 1; i < Variant::VARIANT_MAX; i++) {
			table[Variant::get_type_name(Variant::Type(i))] = Variant::Type(i);
		}
		return table;
	}();
	return names;
}

// One number of a number list, as the token read it: an integer or a 64-bit float.
struct ParserNumber {
	bool is_int = false;
	int64_t i = 0;
	double f = 0.0;
};

// Accepts number tokens and the identifiers for infinity and NaN, which arrive from the tokenizer
// as words. It returns false for anything else and sets no message, since each caller words its
// own.
bool parser_read_number(const VariantParser::Token &p_token, ParserNumber &r_number) {
	if (p_token.type == VariantParser::TK_NUMBER) {
		r_number.is_int = p_token.value.get_type() == Variant::INT;
		if (r_number.is_int) {
			r_number.i = p_token.value;
		} else {
			r_number.f = p_token.value;
		}
		return true;
	}
	if (p_token.type == VariantParser::TK_IDENTIFIER) {
		const String id = p_token.value;
		r_number.is_int = false;
		if (id == "inf") {
			r_number.f = INFINITY;
		} else if (id == "-inf" || id == "inf_neg") {
			r_number.f = -INFINITY;
		} else if (id == "nan") {
			r_number.f = std::bit_cast<double>(uint64_t(0x7FF8000000000000ULL));
		} else {
			return false;
		}
		return true;
	}
	return false;
}

// The conversions of a number to each element type of the number lists.
template <typename T>
T parser_convert_number(const ParserNumber &p_number);

// The general template has no body, so a new element type for the number lists needs its own
// specialisation. Both `float` and `double` are present because `real_t` can be either, depending
// on the build.
template <>
float parser_convert_number<float>(const ParserNumber &p_number) {
	return p_number.is_int ? float(p_number.i) : float(p_number.f);
}
template <>
double parser_convert_number<double>(const ParserNumber &p_number) {
	return p_number.is_int ? double(p_number.i) : p_number.f;
}
template <>
int32_t parser_convert_number<int32_t>(const ParserNumber &p_number) {
	// An integer wraps to its low 32 bits: 4294967295 becomes -1 and 2147483648 becomes
	// -2147483648. A float goes through the `Math` helper because a plain C++ cast of an
	// out-of-range double is undefined.
	return p_number.is_int ? int32_t(uint32_t(uint64_t(p_number.i))) : Math::truncate_to_int32_or_min(p_number.f);
}
template <>
int64_t parser_convert_number<int64_t>(const ParserNumber &p_number) {
	// The integer passes through untouched, so the full 64-bit range survives. Only values written
	// as floats are truncated.
	return p_number.is_int ? p_number.i : Math::truncate_to_int64_or_min(p_number.f);
}
template <>
uint8_t parser_convert_number<uint8_t>(const ParserNumber &p_number) {
	// Goes through the 32-bit conversion and then keeps the low 8 bits, so 256 becomes 0, 300
	// becomes 44 and -1 becomes 255. Values are wrapped, not clamped.
	return uint8_t(uint32_t(parser_convert_number<int32_t>(p_number)));
}

// Counts one more level of nesting while it lives.
class ParserDepthGuard {
public:
	explicit ParserDepthGuard(int &p_depth) :
			depth(p_depth) { depth++; }
	// Runs on every way out of the scope, so an early error return in `_parse_value` cannot leave
	// the count too high for the values that follow.
	~ParserDepthGuard() { depth--; }
	// A copy would lower the count a second time when destroyed, without having raised it.
	ParserDepthGuard(const ParserDepthGuard &) = delete;
	ParserDepthGuard &operator=(const ParserDepthGuard &) = delete;

private:
	// Refers to the counter in the context, which has to outlive the guard.
	int &depth;
};

// The packed array of `p_count` elements of `p_per_element` numbers each, built from a flat list.
template <typename E, typename T>
Vector<E> parser_group_elements(const LocalVector<T> &p_numbers, int p_per_element) {
	Vector<E> elements;
	// Integer division drops numbers that do not fill a whole element: five numbers for
	// `PackedVector2Array` give 5 / 2 = 2 vectors and the fifth number is not used. An empty list
	// gives a count of 0, so the loop never indexes it.
	const int64_t count = int64_t(p_numbers.size()) / p_per_element;
	elements.resize(count);
	E *write = elements.ptrw();
	for (int64_t i = 0; i < count; i++) {
		// The start of the group in the flat list. With three numbers per element, element 2
		// begins at index 6 and reads indices 6, 7 and 8.
		const T *n = &p_numbers[uint32_t(i * p_per_element)];
		if constexpr (std::is_same_v<E, Vector2>) {
			write[i] = Vector2(n[0], n[1]);
		} else if constexpr (std::is_same_v<E, Vector3>) {
			write[i] = Vector3(n[0], n[1], n[2]);
		} else if constexpr (std::is_same_v<E, Vector4>) {
			write[i] = Vector4(n[0], n[1], n[2], n[3]);
		} else if constexpr (std::is_same_v<E, Color>) {
			write[i] = Color(n[0], n[1], n[2], n[3]);
		} else {
			// The scalar arrays land here, where `p_per_element` is 1 and each number is its own
			// element.
			write[i] = n[0];
		}
	}
	return elements;
}

bool parser_is_reference_keyword(const String &p_text) {
	return p_text == "Resource" || p_text == "SubResource" || p_text == "ExtResource";
}

} // namespace

void VariantParser::set_text_services(const TextServices &p_services) {
	// Replaces all hooks together. The forms look them up when they run, so a change applies to
	// the next `Object()` or resource reference that is read.
	parser_text_services = p_services;
}

const VariantParser::TextServices &VariantParser::get_text_services() {
	return parser_text_services;
}

// ---- Entries ------------------------------------------------------------------------------

Error VariantParser::parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser, ObjectPolicy p_objects) {
	// `r_err_line` doubles as the running line counter and is not reset here, so the caller
	// chooses the starting value. One value is read, and text after it stays in the stream.
	Token token;
	const Error err = get_token(p_stream, token, r_err_line, r_err_str);
	if (err != OK) {
		return err;
	}
	// An end of text before any value has its own code, which lets a caller tell empty input from
	// malformed input.
	if (token.type == TK_EOF) {
		return ERR_FILE_EOF;
	}
	Context context{ p_stream, r_err_line, r_err_str, p_res_parser, p_objects, 0 };
	return _parse_value(token, r_ret, context);
}

Error VariantParser::parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser, ObjectPolicy p_objects) {
	// For callers that have already read the value's first token. The context starts at depth 0,
	// so the nesting limit counts from this value.
	Context context{ p_stream, r_line, r_err_str, p_res_parser, p_objects, 0 };
	return _parse_value(r_token, r_value, context);
}

// ---- Values -------------------------------------------------------------------------------

Error VariantParser::_parse_value(Token &r_token, Variant &r_value, Context &p_context) {
	// Tested before the level is counted, so a value at depth `MAX_PARSE_DEPTH - 1` is still read
	// and the next one inside it fails. The limit bounds the recursion, which would otherwise let
	// deeply nested text exhaust the stack.
	if (unlikely(p_context.depth >= MAX_PARSE_DEPTH)) {
		return p_context.fail_formatted("Values nested deeper than %d levels", MAX_PARSE_DEPTH);
	}
	const ParserDepthGuard depth_guard(p_context.depth);

	// Strings, numbers and colors are complete within one token. Brackets and identifiers go on
	// reading from the stream and return just after their closing token.
	switch (r_token.type) {
		case TK_CURLY_BRACKET_OPEN: {
			Dictionary dictionary;
			const Error err = _parse_dictionary(dictionary, p_context);
			if (err != OK) {
				return err;
			}
			// `r_value` is set only after the whole container has been read, so a failure part-way
			// leaves the caller's value as it was.
			r_value = dictionary;
			return OK;
		}
		case TK_BRACKET_OPEN: {
			Array array;
			const Error err = _parse_array(array, p_context);
			if (err != OK) {
				return err;
			}
			r_value = array;
			return OK;
		}
		case TK_STRING:
		case TK_STRING_NAME:
		case TK_NUMBER:
		case TK_COLOR:
			r_value = r_token.value;
			return OK;
		case TK_IDENTIFIER:
			return _parse_identifier(r_token, r_value, p_context);
		default:
			// Closing brackets, commas and the end of the stream also arrive here, for instance
			// from `[,]` or from a key with nothing after its `=`. `tk_name` is indexed by token
			// type, so each token type needs an entry in it.
			return p_context.fail_formatted("Expected value, got '%s'", tk_name[r_token.type]);
	}
}

// Kept out of `_parse_value`, so that the frame each level of nesting costs stays small.
_NO_INLINE_ Error VariantParser::_parse_identifier(Token &r_token, Variant &r_value, Context &p_context) {
	// A copy, because the form readers overwrite `r_token` while the keyword is still needed to
	// choose a branch or build a message.
	const String id = r_token.value;
	// A lookup that does not insert, so an unknown word gives a null pointer and leaves the shared
	// table unchanged.
	const ParserForm *form = parser_forms().getptr(id);
	if (form == nullptr) {
		return p_context.fail_formatted("Unexpected identifier '%s'", id);
	}

	switch (form->kind) {
		case PARSER_FORM_LITERAL:
			r_value = form->literal;
			return OK;
		case PARSER_FORM_MATH:
		case PARSER_FORM_PACKED:
			return _parse_construct(form->type, r_value, p_context);
		case PARSER_FORM_NODE_PATH:
		case PARSER_FORM_RID:
		case PARSER_FORM_SIGNAL:
		case PARSER_FORM_CALLABLE:
			return _parse_simple_form(id, r_token, r_value, p_context);
		case PARSER_FORM_OBJECT:
			return _parse_object_form(r_token, r_value, p_context);
		case PARSER_FORM_REFERENCE:
			return _parse_reference_form(id, r_token, r_value, p_context);
		case PARSER_FORM_TYPED_DICTIONARY:
			return _parse_typed_dictionary(r_token, r_value, p_context);
		case PARSER_FORM_TYPED_ARRAY:
			return _parse_typed_array(r_token, r_value, p_context);
	}
	// Reached only for a kind the switch does not handle. The switch has no default case, which
	// lets a compiler point out a newly added kind.
	return p_context.fail_formatted("Unexpected identifier '%s'", id);
}

// Reads up to and including the closing bracket; the opening one is already consumed. `need_comma`
// alternates between element and separator. `[1, 2,]` is accepted because the bracket is tested
// first on each round, while `[1,,2]` fails as the second comma is taken for a value.
Error VariantParser::_parse_array(Array &r_array, Context &p_context) {
	Token token;
	bool need_comma = false;
	while (true) {
		// Tested before each read, so unterminated text ends with a file error instead of looping.
		// The code differs from the parse errors used for misplaced tokens.
		if (p_context.stream->is_eof()) {
			return p_context.fail("Unexpected EOF while parsing array", ERR_FILE_CORRUPT);
		}
		const Error err = p_context.next(token);
		if (err != OK) {
			return err;
		}
		if (token.type == TK_BRACKET_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return p_context.fail("Expected ','");
			}
			need_comma = false;
			continue;
		}
		Variant element;
		const Error element_err = _parse_value(token, element, p_context);
		if (element_err != OK) {
			return element_err;
		}
		r_array.push_back(element);
		need_comma = true;
	}
}

// Reads entries up to and including the closing brace; the opening one is already consumed. Each
// round handles an optional separator, then a key, a colon and a value, so `token` has to hold the
// first token of the key when line control reaches `_parse_value`.
Error VariantParser::_parse_dictionary(Dictionary &r_dictionary, Context &p_context) {
	Token token;
	bool need_comma = false;
	while (true) {
		if (p_context.stream->is_eof()) {
			return p_context.fail("Unexpected EOF while parsing dictionary", ERR_FILE_CORRUPT);
		}
		Error err = p_context.next(token);
		if (err != OK) {
			return err;
		}
		if (token.type == TK_CURLY_BRACKET_CLOSE) {
			return OK;
		}
		// After an entry the current token has to be the comma, and the key's first token is read
		// here as well. For `{"a": 1, }` that extra read finds the brace and ends the dictionary.
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return p_context.fail("Expected '}' or ','");
			}
			if (p_context.stream->is_eof()) {
				return p_context.fail("Unexpected EOF while parsing dictionary", ERR_FILE_CORRUPT);
			}
			err = p_context.next(token);
			if (err != OK) {
				return err;
			}
			if (token.type == TK_CURLY_BRACKET_CLOSE) {
				return OK; // A comma may follow the last entry.
			}
		}

		Variant key;
		err = _parse_value(token, key, p_context);
		if (err != OK) {
			return err;
		}
		err = p_context.next(token);
		if (err != OK) {
			return err;
		}
		if (token.type != TK_COLON) {
			return p_context.fail("Expected ':'");
		}
		if (p_context.stream->is_eof()) {
			return p_context.fail("Unexpected EOF while parsing dictionary", ERR_FILE_CORRUPT);
		}
		err = p_context.next(token);
		if (err != OK) {
			return err;
		}
		Variant value;
		err = _parse_value(token, value, p_context);
		// Only this one code is let through, and only for a value. The same code from reading a
		// key ends the dictionary, as there would be nothing to store the entry under.
		if (err != OK && err != ERR_FILE_MISSING_DEPENDENCIES) {
			return err;
		}
		// A value whose resource is missing is kept as null; the dictionary goes on.
		r_dictionary[key] = value;
		// Storing by key means a repeated key keeps the later value: `{"a": 1, "a": 2}` ends with
		// 2.
		need_comma = true;
	}
}

// The forms of a node path, a resource id, a signal and a callable.
_NO_INLINE_ Error VariantParser::_parse_simple_form(const String &p_keyword, Token &r_token, Variant &r_value, Context &p_context) {
	// `p_keyword` has to be a key of the form table, as the result is used without a null test.
	// `_parse_identifier` has just found its entry in the same table.
	const ParserForm *form = parser_forms().getptr(p_keyword);
	switch (form->kind) {
		case PARSER_FORM_NODE_PATH: {
			if (p_context.next(r_token) != OK || r_token.type != TK_PARENTHESIS_OPEN) {
				return p_context.fail("Expected '('");
			}
			if (p_context.expect(r_token, TK_STRING, "Expected string as argument for NodePath()") != OK) {
				return ERR_PARSE_ERROR;
			}
			// Taken out before the closing parenthesis is read, since that read overwrites the
			// token holding the string.
			const NodePath path = String(r_token.value);
			if (p_context.expect(r_token, TK_PARENTHESIS_CLOSE, "Expected ')'") != OK) {
				return ERR_PARSE_ERROR;
			}
			r_value = path;
			return OK;
		}
		case PARSER_FORM_RID: {
			if (p_context.expect(r_token, TK_PARENTHESIS_OPEN, "Expected '('") != OK) {
				return ERR_PARSE_ERROR;
			}
			p_context.next(r_token);
			// `RID()` without an argument is the empty id.
			if (r_token.type == TK_PARENTHESIS_CLOSE) {
				r_value = RID();
				return OK;
			}
			if (r_token.type != TK_NUMBER) {
				return p_context.fail("Expected number as argument or ')'");
			}
			// A negative integer keeps its bits, so -1 becomes 18446744073709551615. An id written
			// as a float is truncated by the `Math` helper instead.
			const uint64_t id_value = r_token.value.get_type() == Variant::INT ? uint64_t(int64_t(r_token.value)) : Math::truncate_to_uint64(double(r_token.value));
			if (p_context.expect(r_token, TK_PARENTHESIS_CLOSE, "Expected ')'") != OK) {
				return ERR_PARSE_ERROR;
			}
			r_value = RID::from_uint64(id_value);
			return OK;
		}
		case PARSER_FORM_SIGNAL:
		case PARSER_FORM_CALLABLE: {
			if (p_context.expect(r_token, TK_PARENTHESIS_OPEN, "Expected '('") != OK) {
				return ERR_PARSE_ERROR;
			}
			if (p_context.expect(r_token, TK_PARENTHESIS_CLOSE, "Expected ')'") != OK) {
				return ERR_PARSE_ERROR;
			}
			if (p_keyword == "Signal") {
				r_value = Signal();
			} else {
				r_value = Callable();
			}
			return OK;
		}
		default:
			return p_context.fail_formatted("Unexpected identifier '%s'", p_keyword);
	}
}

// ---- Typed containers ----------------------------------------------------------------------

_NO_INLINE_ Error VariantParser::_parse_element_type(Token &r_token, TokenType p_closing, Variant::Type &r_builtin, StringName &r_class_name, Variant &r_script, Context &p_context) {
	// Resolves the name already in `r_token`, trying built-in types, then script references, then
	// engine classes. A name that matches none of them still returns OK with `r_builtin` left at
	// Nil, which the callers treat as an untyped side.
	const String name = r_token.value;
	r_builtin = Variant::NIL;
	r_class_name = StringName();
	r_script = Variant();

	if (const Variant::Type *builtin = parser_type_names().getptr(name)) {
		r_builtin = *builtin;
		return OK;
	}
	if (parser_is_reference_keyword(name)) {
		Variant resource;
		// The current token is the keyword itself, so the ordinary value path reads the whole
		// reference, such as `ExtResource("1")`, including its parentheses and the object policy
		// check.
		const Error err = _parse_value(r_token, resource, p_context);
		if (err == OK) {
			const Ref<Script> script = Script::from_variant(resource);
			// A reference that is no usable script leaves the side untyped and is not an error.
			if (script.is_valid() && script->is_valid()) {
				r_builtin = Variant::OBJECT;
				// The class name is the native base of the script, because a typed container is
				// described by a class together with its script.
				r_class_name = script->get_instance_base_type();
				r_script = resource;
			}
			return OK;
		}
		// The keyword alone, closed by the side's own token, is the engine class "Resource".
		if (err == ERR_PARSE_ERROR && name == "Resource" && p_context.err == "Expected '('" && r_token.type == p_closing) {
			// The failed attempt at a reference left its message behind, so it is cleared. This
			// case is recognised by the exact text "Expected '('", so rewording that message in
			// `_parse_reference_form` would break `Array[Resource]`.
			p_context.err = String();
			r_builtin = Variant::OBJECT;
			r_class_name = "Resource";
			// Here `ERR_SKIP` is a signal and not a failure: the closing token has already been
			// read while looking for a parenthesis, so the caller must not expect it again.
			return ERR_SKIP;
		}
		return err;
	}
	if (ClassDB::class_exists(name)) {
		r_builtin = Variant::OBJECT;
		r_class_name = name;
	}
	return OK;
}

// The part of a typed container after its header: "(", the untyped container, ")".
Error VariantParser::_parse_container_body(Token &r_token, TokenType p_open, Variant &r_body, Context &p_context) {
	// The wrapped container is read by the same functions as an untyped one. They expect their
	// opening bracket to be consumed, which is why it is checked here first.
	Error err = p_context.expect(r_token, TK_PARENTHESIS_OPEN, "Expected '('");
	if (err != OK) {
		return err;
	}
	if (p_open == TK_BRACKET_OPEN) {
		if ((err = p_context.expect(r_token, TK_BRACKET_OPEN, "Expected '['")) != OK) {
			return err;
		}
		Array elements;
		err = _parse_array(elements, p_context);
		r_body = elements;
	} else {
		if ((err = p_context.expect(r_token, TK_CURLY_BRACKET_OPEN, "Expected '{'")) != OK) {
			return err;
		}
		Dictionary entries;
		err = _parse_dictionary(entries, p_context);
		r_body = entries;
	}
	if (err != OK) {
		return err;
	}
	return p_context.expect(r_token, TK_PARENTHESIS_CLOSE, "Expected ')'");
}

// For `Array[int]([1, 2])` the word `Array` is already consumed. The steps read `[`, resolve
// `int`, read `]`, read the body as an untyped array and assign it to the typed one. The bracket
// is required, so `Array([1])` fails with "Expected '['".
Error VariantParser::_parse_typed_array(Token &r_token, Variant &r_value, Context &p_context) {
	if (p_context.expect(r_token, TK_BRACKET_OPEN, "Expected '['") != OK) {
		return ERR_PARSE_ERROR;
	}
	if (p_context.expect(r_token, TK_IDENTIFIER, "Expected type identifier") != OK) {
		return ERR_PARSE_ERROR;
	}

	Array typed;
	Variant::Type builtin;
	StringName class_name;
	Variant script;
	Error err = _parse_element_type(r_token, TK_BRACKET_CLOSE, builtin, class_name, script, p_context);
	const bool closed = err == ERR_SKIP;
	if (err != OK && !closed) {
		return err;
	}
	if (builtin != Variant::NIL) {
		// Set while the array is still empty, before the elements are assigned to it.
		typed.set_typed(builtin, class_name, script);
	}
	// For `Array[Resource]` the bracket was consumed by the type reader, and expecting it again
	// would reject the parenthesis that follows.
	if (!closed && (err = p_context.expect(r_token, TK_BRACKET_CLOSE, "Expected ']'")) != OK) {
		return err;
	}
	Variant elements;
	err = _parse_container_body(r_token, TK_BRACKET_OPEN, elements, p_context);
	if (err != OK) {
		return err;
	}
	// Assigning into the array that already carries its type, instead of returning the one just
	// read, is what makes the result typed.
	typed.assign(Array(elements));
	r_value = typed;
	return OK;
}

// Follows the same course as a typed array with two types in the header, as in `Dictionary[String,
// int]({"a": 1})`. Each side has its own closing token: a comma ends the key type and a bracket
// ends the value type.
Error VariantParser::_parse_typed_dictionary(Token &r_token, Variant &r_value, Context &p_context) {
	if (p_context.expect(r_token, TK_BRACKET_OPEN, "Expected '['") != OK) {
		return ERR_PARSE_ERROR;
	}
	if (p_context.expect(r_token, TK_IDENTIFIER, "Expected type identifier for key") != OK) {
		return ERR_PARSE_ERROR;
	}

	Dictionary typed;
	Variant::Type key_builtin;
	StringName key_class_name;
	Variant key_script;
	Error err = _parse_element_type(r_token, TK_COMMA, key_builtin, key_class_name, key_script, p_context);
	const bool key_closed = err == ERR_SKIP;
	if (err != OK && !key_closed) {
		return err;
	}
	// For `Dictionary[Resource, int]` the comma was already read while the key type was being
	// resolved.
	if (!key_closed) {
		if (p_context.expect(r_token, TK_COMMA, "Expected ',' after key type") != OK) {
			return ERR_PARSE_ERROR;
		}
	}
	if (p_context.expect(r_token, TK_IDENTIFIER, "Expected type identifier for value") != OK) {
		return ERR_PARSE_ERROR;
	}
	Variant::Type value_builtin;
	StringName value_class_name;
	Variant value_script;
	err = _parse_element_type(r_token, TK_BRACKET_CLOSE, value_builtin, value_class_name, value_script, p_context);
	const bool value_closed = err == ERR_SKIP;
	if (err != OK && !value_closed) {
		return err;
	}
	// One typed side is enough. The other is then passed as Nil with an empty class name and
	// script, and remains untyped.
	if (key_builtin != Variant::NIL || value_builtin != Variant::NIL) {
		typed.set_typed(key_builtin, key_class_name, key_script, value_builtin, value_class_name, value_script);
	}
	if (!value_closed && (err = p_context.expect(r_token, TK_BRACKET_CLOSE, "Expected ']'")) != OK) {
		return err;
	}
	Variant entries;
	err = _parse_container_body(r_token, TK_CURLY_BRACKET_OPEN, entries, p_context);
	if (err != OK) {
		return err;
	}
	typed.assign(Dictionary(entries));
	r_value = typed;
	return OK;
}

// ---- Constructor forms ------------------------------------------------------------------------

template <typename T>
Error VariantParser::_parse_number_list(LocalVector<T, uint32_t, false> &r_list, Context &p_context) {
	Token token;
	// Tokenizer results are not looked at in this reader, since a token that failed to read does
	// not match the kinds tested next.
	p_context.next(token);
	if (token.type != TK_PARENTHESIS_OPEN) {
		return p_context.fail("Expected '(' in constructor");
	}
	p_context.next(token);
	// An empty list succeeds here. That gives an empty packed array, while the math types reject
	// it later through their count check.
	if (token.type == TK_PARENTHESIS_CLOSE) {
		return OK;
	}
	while (true) {
		ParserNumber number;
		if (!parser_read_number(token, number)) {
			return p_context.fail("Expected float in constructor");
		}
		r_list.push_back(parser_convert_number<T>(number));
		p_context.next(token);
		if (token.type == TK_PARENTHESIS_CLOSE) {
			return OK;
		}
		if (token.type != TK_COMMA) {
			return p_context.fail("Expected ',' or ')' in constructor");
		}
		// After a comma another number has to follow, so `(1, 2,)` fails on the parenthesis,
		// unlike the array and dictionary readers, which accept a trailing comma.
		p_context.next(token);
	}
}

// Accepts three forms: nothing, one base64 string, or a list of numbers wrapped to bytes. The
// first token after the parenthesis decides which.
Error VariantParser::_parse_byte_array(Vector<uint8_t> &r_bytes, Context &p_context) {
	Token token;
	p_context.next(token);
	if (token.type != TK_PARENTHESIS_OPEN) {
		return p_context.fail("Expected '(' in constructor");
	}
	p_context.next(token);
	if (token.type == TK_PARENTHESIS_CLOSE) {
		return OK;
	}
	if (token.type == TK_STRING) {
		const String text = token.value;
		const CharString ascii = text.ascii();
		const int64_t length = text.length();
		// Four base64 characters hold at most three bytes, so "AQID" with length 4 gets a buffer
		// of 4 / 4 * 3 + 1 = 4 bytes, of which 3 are filled. An empty string still gets a buffer
		// of one byte.
		r_bytes.resize((length / 4) * 3 + 1);
		size_t decoded = 0;
		if (CryptoCore::b64_decode(r_bytes.ptrw(), size_t(r_bytes.size()), &decoded, reinterpret_cast<const uint8_t *>(ascii.get_data()), size_t(length)) != OK) {
			return p_context.fail("Invalid base64-encoded string");
		}
		// Shrinks the buffer to the number of bytes actually decoded, removing the spare byte and
		// the room reserved for padding.
		r_bytes.resize(int64_t(decoded));
		p_context.next(token);
		if (token.type != TK_PARENTHESIS_CLOSE) {
			return p_context.fail("Expected ')' in constructor");
		}
		return OK;
	}
	if (token.type != TK_NUMBER && token.type != TK_IDENTIFIER) {
		return p_context.fail("Expected base64 string, or list of numbers in constructor");
	}
	LocalVector<uint8_t> bytes;
	while (true) {
		ParserNumber number;
		if (!parser_read_number(token, number)) {
			return p_context.fail("Expected number in constructor");
		}
		bytes.push_back(parser_convert_number<uint8_t>(number));
		p_context.next(token);
		if (token.type == TK_PARENTHESIS_CLOSE) {
			break;
		}
		if (token.type != TK_COMMA) {
			return p_context.fail("Expected ',' or ')' in constructor");
		}
		p_context.next(token);
		if (token.type != TK_NUMBER && token.type != TK_IDENTIFIER) {
			return p_context.fail("Expected number in constructor");
		}
	}
	r_bytes.resize(bytes.size());
	if (bytes.size() > 0) {
		memcpy(r_bytes.ptrw(), bytes.ptr(), bytes.size());
	}
	return OK;
}

// Strings are gathered in a growing local list and moved into the result once the count is known.
// The closing parenthesis is accepted wherever a string could start, so both `()` and `("a",)` are
// valid.
Error VariantParser::_parse_string_array(Vector<String> &r_strings, Context &p_context) {
	Token token;
	p_context.next(token);
	if (token.type != TK_PARENTHESIS_OPEN) {
		return p_context.fail("Expected '('");
	}
	LocalVector<String> strings;
	while (true) {
		p_context.next(token);
		if (token.type != TK_STRING) {
			if (token.type == TK_PARENTHESIS_CLOSE) {
				break;
			}
			return p_context.fail("Expected string");
		}
		strings.push_back(token.value);
		p_context.next(token);
		if (token.type == TK_PARENTHESIS_CLOSE) {
			break;
		}
		if (token.type != TK_COMMA) {
			return p_context.fail("Expected ',' or ')'");
		}
	}
	r_strings.resize(strings.size());
	String *write = r_strings.ptrw();
	for (uint32_t i = 0; i < strings.size(); i++) {
		write[i] = std::move(strings[i]);
	}
	return OK;
}

// The whole list is read before its length is checked, so too few and too many numbers give the
// same message naming the expected count. On failure `r_value` is not assigned.
Error VariantParser::_parse_construct(Variant::Type p_type, Variant &r_value, Context &p_context) {
	// The number count each math type takes, and its message when the count differs.
	const auto counted = [&p_context](const auto &p_list, uint32_t p_count) -> Error {
		// The constructors below index the list without further tests, so this check has to come
		// first.
		if (p_list.size() != p_count) {
			return p_context.fail_formatted("Expected %d arguments for constructor", p_count);
		}
		return OK;
	};

	switch (p_type) {
		case Variant::VECTOR2I:
		case Variant::RECT2I:
		case Variant::VECTOR3I:
		case Variant::VECTOR4I: {
			LocalVector<int32_t> n;
			Error err = _parse_number_list(n, p_context);
			// `Rect2i` and `Vector4i` both take the final 4.
			const uint32_t count = p_type == Variant::VECTOR2I ? 2 : (p_type == Variant::VECTOR3I ? 3 : 4);
			if (err == OK) {
				err = counted(n, count);
			}
			if (err != OK) {
				return err;
			}
			if (p_type == Variant::VECTOR2I) {
				r_value = Vector2i(n[0], n[1]);
			} else if (p_type == Variant::RECT2I) {
				r_value = Rect2i(n[0], n[1], n[2], n[3]);
			} else if (p_type == Variant::VECTOR3I) {
				r_value = Vector3i(n[0], n[1], n[2]);
			} else {
				r_value = Vector4i(n[0], n[1], n[2], n[3]);
			}
			return OK;
		}
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::VECTOR4:
		case Variant::PLANE:
		case Variant::QUATERNION:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM3D:
		case Variant::PROJECTION:
		case Variant::COLOR: {
			LocalVector<real_t> n;
			Error err = _parse_number_list(n, p_context);
			// The types not named in the switch below take four numbers: `Rect2`, `Vector4`,
			// `Plane`, `Quaternion` and `Color`. `Color` therefore needs its alpha written out.
			uint32_t count = 4;
			switch (p_type) {
				case Variant::VECTOR2:
					count = 2;
					break;
				case Variant::VECTOR3:
					count = 3;
					break;
				case Variant::TRANSFORM2D:
				case Variant::AABB:
					count = 6;
					break;
				case Variant::BASIS:
					count = 9;
					break;
				case Variant::TRANSFORM3D:
					count = 12;
					break;
				case Variant::PROJECTION:
					count = 16;
					break;
				default:
					break;
			}
			if (err == OK) {
				err = counted(n, count);
			}
			if (err != OK) {
				return err;
			}
			switch (p_type) {
				case Variant::VECTOR2:
					r_value = Vector2(n[0], n[1]);
					break;
				case Variant::RECT2:
					r_value = Rect2(n[0], n[1], n[2], n[3]);
					break;
				case Variant::VECTOR3:
					r_value = Vector3(n[0], n[1], n[2]);
					break;
				// The numbers come column by column, with the origin as the last pair: `(1, 0, 0,
				// 1, 5, 6)` is an unrotated transform moved to (5, 6).
				case Variant::TRANSFORM2D: {
					Transform2D t;
					t.columns[0] = Vector2(n[0], n[1]);
					t.columns[1] = Vector2(n[2], n[3]);
					t.columns[2] = Vector2(n[4], n[5]);
					r_value = t;
				} break;
				case Variant::VECTOR4:
					r_value = Vector4(n[0], n[1], n[2], n[3]);
					break;
				case Variant::PLANE:
					r_value = Plane(n[0], n[1], n[2], n[3]);
					break;
				case Variant::QUATERNION: {
					Quaternion q;
					q.x = n[0];
					q.y = n[1];
					q.z = n[2];
					q.w = n[3];
					r_value = q;
				} break;
				case Variant::AABB:
					r_value = ::AABB(Vector3(n[0], n[1], n[2]), Vector3(n[3], n[4], n[5]));
					break;
				// The numbers come row by row: index 5 goes to row 5 / 3 = 1, position 5 % 3 = 2.
				case Variant::BASIS: {
					Basis b;
					for (int i = 0; i < 9; i++) {
						b.rows[i / 3][i % 3] = n[uint32_t(i)];
					}
					r_value = b;
				} break;
				// The first nine numbers fill the basis by rows as in `Basis`, and the last three
				// are the origin.
				case Variant::TRANSFORM3D: {
					Transform3D t;
					for (int i = 0; i < 9; i++) {
						t.basis.rows[i / 3][i % 3] = n[uint32_t(i)];
					}
					t.origin = Vector3(n[9], n[10], n[11]);
					r_value = t;
				} break;
				// This one is stored by columns, unlike the basis: index 6 goes to column 6 / 4 =
				// 1, position 6 % 4 = 2.
				case Variant::PROJECTION: {
					Projection p;
					for (int i = 0; i < 16; i++) {
						p.columns[i / 4][i % 4] = n[uint32_t(i)];
					}
					r_value = p;
				} break;
				default:
					r_value = Color(n[0], n[1], n[2], n[3]);
					break;
			}
			return OK;
		}
		case Variant::PACKED_BYTE_ARRAY: {
			Vector<uint8_t> bytes;
			const Error err = _parse_byte_array(bytes, p_context);
			if (err != OK) {
				return err;
			}
			r_value = bytes;
			return OK;
		}
		case Variant::PACKED_STRING_ARRAY: {
			Vector<String> strings;
			const Error err = _parse_string_array(strings, p_context);
			if (err != OK) {
				return err;
			}
			r_value = strings;
			return OK;
		}
		// Each of these has a list of its own element type. Going through `real_t` would lose
		// digits where that is a 32-bit float: 16777217 would come back as 16777216.
		case Variant::PACKED_INT32_ARRAY:
		case Variant::PACKED_INT64_ARRAY:
		case Variant::PACKED_FLOAT64_ARRAY: {
			Error err;
			if (p_type == Variant::PACKED_INT32_ARRAY) {
				LocalVector<int32_t> n;
				err = _parse_number_list(n, p_context);
				if (err == OK) {
					r_value = parser_group_elements<int32_t>(n, 1);
				}
			} else if (p_type == Variant::PACKED_INT64_ARRAY) {
				LocalVector<int64_t> n;
				err = _parse_number_list(n, p_context);
				if (err == OK) {
					r_value = parser_group_elements<int64_t>(n, 1);
				}
			} else {
				LocalVector<double> n;
				err = _parse_number_list(n, p_context);
				if (err == OK) {
					r_value = parser_group_elements<double>(n, 1);
				}
			}
			return err;
		}
		// What remains are the packed arrays of 32-bit floats, vectors and colors, which share one
		// flat list of `real_t` and differ only in how many numbers make an element.
		default: {
			LocalVector<real_t> n;
			const Error err = _parse_number_list(n, p_context);
			if (err != OK) {
				return err;
			}
			switch (p_type) {
				case Variant::PACKED_FLOAT32_ARRAY:
					r_value = parser_group_elements<float>(n, 1);
					break;
				case Variant::PACKED_VECTOR2_ARRAY:
					r_value = parser_group_elements<Vector2>(n, 2);
					break;
				case Variant::PACKED_VECTOR3_ARRAY:
					r_value = parser_group_elements<Vector3>(n, 3);
					break;
				case Variant::PACKED_VECTOR4_ARRAY:
					r_value = parser_group_elements<Vector4>(n, 4);
					break;
				default:
					r_value = parser_group_elements<Color>(n, 4);
					break;
			}
			return OK;
		}
	}
}

// ---- Objects and resources ------------------------------------------------------------------

Error VariantParser::_parse_object_form(Token &r_token, Variant &r_value, Context &p_context) {
	if (p_context.expect(r_token, TK_PARENTHESIS_OPEN, "Expected '('") != OK) {
		return ERR_PARSE_ERROR;
	}
	// The policy is tested before the type name is even read, so refused text never reaches the
	// instantiate hook.
	if (p_context.objects != OBJECTS_ALLOWED) {
		return p_context.fail("Object() is refused: this text may not create objects");
	}
	if (p_context.expect(r_token, TK_IDENTIFIER, "Expected identifier with type of object") != OK) {
		return ERR_PARSE_ERROR;
	}
	const String type = r_token.value;
	const TextServices &services = parser_text_services;
	// Both hooks have to be set: an object whose properties cannot be assigned is not created at
	// all. An unset hook and a refused type end in the same message.
	Object *instance = services.instantiate && services.set_property ? services.instantiate(StringName(type)) : nullptr;
	if (instance == nullptr) {
		return p_context.fail_formatted("Can't instantiate Object() of type '%s'", type);
	}

	// The instance belongs to this form until it succeeds: a failure frees it (a counted one
	// through its reference, any other directly).
	Ref<RefCounted> counted;
	// The reference is taken before anything else can fail, so a counted instance is released
	// automatically when the function returns early.
	if (RefCounted *ref_counted = cast_to<RefCounted>(instance)) {
		counted = Ref<RefCounted>(ref_counted);
	}
	// The argument is evaluated first, so the message is already stored when the instance is
	// freed, and the error code passes through unchanged.
	const auto fail = [&](Error p_error) {
		if (counted.is_null()) {
			memdelete(instance);
		}
		return p_error;
	};

	p_context.next(r_token);
	// The comma is required even without properties: `Object(Node,)` is read, `Object(Node)` is
	// not.
	if (r_token.type != TK_COMMA) {
		return fail(p_context.fail("Expected ',' after object type"));
	}

	// The loop alternates between two states. With `at_key` set, a round reads the separator, the
	// quoted name and the colon; with it cleared, the token read at the top of the next round
	// starts the value. In `"x": 1` the first round ends after the colon and the second reads 1.
	bool at_key = true;
	bool need_comma = false;
	StringName key;
	while (true) {
		if (p_context.stream->is_eof()) {
			return fail(p_context.fail("Unexpected EOF while parsing Object()", ERR_FILE_CORRUPT));
		}
		Error err = p_context.next(r_token);
		if (err != OK) {
			return fail(err);
		}
		if (at_key) {
			if (r_token.type == TK_PARENTHESIS_CLOSE) {
				break;
			}
			if (need_comma) {
				if (r_token.type != TK_COMMA) {
					return fail(p_context.fail("Expected ',' or ')'"));
				}
				if (p_context.stream->is_eof()) {
					return fail(p_context.fail("Unexpected EOF while parsing Object()", ERR_FILE_CORRUPT));
				}
				err = p_context.next(r_token);
				if (err != OK) {
					return fail(err);
				}
				if (r_token.type == TK_PARENTHESIS_CLOSE) {
					break; // A comma may follow the last property.
				}
			}
			if (r_token.type != TK_STRING) {
				return fail(p_context.fail("Expected property name as string"));
			}
			key = String(r_token.value);
			err = p_context.next(r_token);
			if (err != OK) {
				return fail(err);
			}
			if (r_token.type != TK_COLON) {
				return fail(p_context.fail("Expected ':'"));
			}
			at_key = false;
			need_comma = false;
			continue;
		}
		Variant value;
		err = _parse_value(r_token, value, p_context);
		// No error is tolerated here, not even the missing dependency a dictionary accepts: the
		// half-filled object is given up as a whole.
		if (err != OK) {
			return fail(err);
		}
		// Properties are applied as they are read, in text order, so a repeated name is set twice
		// and a later setter can rely on earlier ones.
		services.set_property(instance, key, value);
		at_key = true;
		need_comma = true;
	}

	// The new `Variant` takes its own reference to a counted object before `counted` goes out of
	// scope, which keeps it alive. An object that is not counted is passed on as a plain pointer,
	// and its lifetime becomes the business of whoever receives the value.
	if (counted.is_valid()) {
		r_value = Variant(counted.ptr());
	} else {
		r_value = Variant(instance);
	}
	return OK;
}

Error VariantParser::_parse_reference_form(const String &p_keyword, Token &r_token, Variant &r_value, Context &p_context) {
	// The parenthesis has to be tested before the policy. A bare `Resource` used as an element
	// type then fails here with the message `_parse_element_type` looks for, so `Array[Resource]`
	// can be read even where loading is refused.
	if (p_context.expect(r_token, TK_PARENTHESIS_OPEN, "Expected '('") != OK) {
		return ERR_PARSE_ERROR;
	}
	if (p_context.objects != OBJECTS_ALLOWED) {
		return p_context.fail(p_keyword + "() is refused: this text may not load resources");
	}

	ResourceCallback callback = nullptr;
	if (ResourceParser *parser = p_context.res_parser) {
		if (p_keyword == "Resource") {
			callback = parser->resource_callback;
		} else if (p_keyword == "ExtResource") {
			callback = parser->ext_resource_callback;
		} else {
			callback = parser->sub_resource_callback;
		}
	}
	// Covers both a missing resource parser and one that leaves this particular callback unset.
	// The text is then expected to name the resource by path or uid.
	if (callback == nullptr) {
		return _parse_direct_reference(r_token, r_value, p_context);
	}

	Ref<Resource> resource;
	// The callback starts right after the opening parenthesis and works on the same stream, line
	// counter and error text. Nothing here reads the closing parenthesis afterwards, so the
	// callback has to consume it.
	const Error err = callback(p_context.res_parser->callback_data, p_context.stream, resource, p_context.line, p_context.err);
	// A missing external file still yields the value the loader chose for it.
	const bool tolerated = p_keyword == "ExtResource" && (err == ERR_FILE_NOT_FOUND || err == ERR_FILE_CANT_OPEN || err == ERR_CANT_OPEN);
	// Other errors go up as they are, which is how a missing dependency reaches the dictionary
	// that can store null in its place.
	if (err != OK && !tolerated) {
		return err;
	}
	r_value = Variant(resource.ptr());
	return OK;
}

Error VariantParser::_parse_direct_reference(Token &r_token, Variant &r_value, Context &p_context) {
	if (p_context.expect(r_token, TK_STRING, "Expected string as argument for Resource()") != OK) {
		return ERR_PARSE_ERROR;
	}
	String path = r_token.value;
	String uid;
	if (path.begins_with("uid://")) {
		uid = path;
		path = String();
	}
	p_context.next(r_token);
	if (r_token.type == TK_COMMA) {
		if (p_context.expect(r_token, TK_STRING, "Expected string in Resource reference") != OK) {
			return ERR_PARSE_ERROR;
		}
		const String second = r_token.value;
		if (second.begins_with("uid://")) {
			if (!uid.is_empty()) {
				return p_context.fail("Two uid:// paths in one Resource reference");
			}
			uid = second;
		} else {
			if (!path.is_empty()) {
				return p_context.fail("Two non-uid paths in one Resource reference");
			}
			path = second;
		}
		p_context.next(r_token);
	}

	const TextServices &services = parser_text_services;
	Ref<Resource> resource;
	// The uid is tried first and the path is the fallback, used when the uid is unknown, the hooks
	// are unset or the load returns nothing.
	if (!uid.is_empty() && services.uid_to_path && services.load) {
		const String uid_path = services.uid_to_path(uid);
		if (!uid_path.is_empty()) {
			resource = services.load(uid_path);
		}
	}
	if (resource.is_null() && !path.is_empty() && services.load) {
		resource = services.load(path);
	}
	if (resource.is_null()) {
		return p_context.fail("Can't load resource at path: " + path + " with uid: " + uid);
	}
	// The token tested here was read before loading: the one after the first string, or after the
	// second if there was one. A resource that cannot be loaded is therefore reported ahead of a
	// missing parenthesis.
	if (r_token.type != TK_PARENTHESIS_CLOSE) {
		return p_context.fail("Expected ')'");
	}
	r_value = Variant(resource.ptr());
	return OK;
}

// ---- Headings and key = value lines ---------------------------------------------------------

Error VariantParser::_parse_tag(Token &r_token, Tag &r_tag, bool p_simple_tag, Context &p_context) {
	// Cleared at the start so that a `Tag` reused by the caller carries no fields over from the
	// previous heading.
	r_tag.fields.clear();
	if (r_token.type != TK_BRACKET_OPEN) {
		return p_context.fail("Expected '['");
	}

	Stream *stream = p_context.stream;
	// A simple heading is taken as raw characters up to the closing bracket instead of tokens, so
	// its name may contain spaces and punctuation. It has no fields.
	if (p_simple_tag) {
		r_tag.name = String();
		LocalVector<char32_t> collected;
		bool escaping = false;
		while (true) {
			const char32_t c = stream->get_char();
			if (stream->is_eof()) {
				return p_context.fail("Unexpected EOF while parsing simple tag");
			}
			// The backslash stays in the name: `a\]b]` gives the name `a\]b`, the escape only
			// keeping the first bracket from ending it.
			if (c == '\\') {
				escaping = true;
			} else if (c == ']' && !escaping) {
				break;
			} else {
				escaping = false;
			}
			collected.push_back(c);
		}
		String name;
		// For a UTF-8 stream the collected characters are treated as single bytes, so a letter
		// such as é sits in the list as two entries, 0xC3 and 0xA9. They can be decoded only once
		// the whole name is together.
		if (stream->is_utf8()) {
			LocalVector<char> bytes;
			bytes.resize(collected.size());
			for (uint32_t i = 0; i < collected.size(); i++) {
				bytes[i] = char(uint8_t(collected[i]));
			}
			name.append_utf8(bytes.ptr(), int(bytes.size()));
		} else if (collected.size() > 0) {
			name.append_utf32(Span<char32_t>(collected.ptr(), collected.size()));
		}
		r_tag.name = name.strip_edges();
		return OK;
	}

	if (p_context.expect(r_token, TK_IDENTIFIER, "Expected identifier (tag name)") != OK) {
		return ERR_PARSE_ERROR;
	}
	r_tag.name = r_token.value;
	// Stays true while the name may still grow. In `[a.b x=1]` the period and `b` extend the name
	// to `a.b`; then `x` arrives without a separator, clears the flag and becomes the first field.
	bool extending_name = true;
	while (true) {
		if (stream->is_eof()) {
			return p_context.fail_formatted("Unexpected EOF while parsing tag '%s'", r_tag.name, ERR_FILE_CORRUPT);
		}
		p_context.next(r_token);
		if (r_token.type == TK_BRACKET_CLOSE) {
			return OK;
		}
		if (extending_name && (r_token.type == TK_PERIOD || r_token.type == TK_COLON)) {
			r_tag.name += r_token.type == TK_PERIOD ? "." : ":";
			p_context.next(r_token);
		} else {
			extending_name = false;
		}
		// Also catches the tokens that failed to read, as the results of the reads above are not
		// looked at.
		if (r_token.type != TK_IDENTIFIER) {
			return p_context.fail("Expected identifier");
		}
		const String id = r_token.value;
		if (extending_name) {
			r_tag.name += id;
			continue;
		}
		if (p_context.expect(r_token, TK_EQUAL, "Expected '=' after identifier") != OK) {
			return ERR_PARSE_ERROR;
		}
		p_context.next(r_token);
		Variant value;
		const Error err = _parse_value(r_token, value, p_context);
		if (err != OK) {
			return err;
		}
		// A repeated field name keeps the last value.
		r_tag.fields[id] = value;
	}
}

// Reads one heading. The end of the text is reported separately from an error, so a caller can
// step through headings until it sees `ERR_FILE_EOF`.
Error VariantParser::parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag, ObjectPolicy p_objects) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.type == TK_EOF) {
		return ERR_FILE_EOF;
	}
	Context context{ p_stream, r_line, r_err_str, p_res_parser, p_objects, 0 };
	if (token.type != TK_BRACKET_OPEN) {
		return context.fail("Expected '['");
	}
	return _parse_tag(token, r_tag, p_simple_tag, context);
}

// Reads the next item, either a heading into `r_tag` or a line into `r_assign` and `r_value`.
// `r_assign` is emptied first and stays empty for a heading, which is how a caller tells the two
// apart. The key is collected character by character, since key text need not form valid tokens.
Error VariantParser::parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag, ObjectPolicy p_objects) {
	r_assign = String();
	String key;

	while (true) {
		char32_t c;
		// One character of lookahead may be waiting from an earlier read. It has to be taken
		// before the stream and then cleared, or it would be lost or read twice.
		if (p_stream->saved) {
			c = p_stream->saved;
			p_stream->saved = 0;
		} else {
			c = p_stream->get_char();
		}
		if (p_stream->is_eof()) {
			return ERR_FILE_EOF;
		}

		// A bracket starts a heading only where no key has begun, so in `a[0] = 1` it belongs to
		// the key. It is put back because `parse_tag` reads it again as its first token.
		if (c == '[' && key.is_empty()) {
			p_stream->saved = '[';
			return parse_tag(p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag, p_objects);
		}
		if (c == ';') {
			if (!_skip_comment(p_stream, r_line)) {
				return ERR_FILE_EOF;
			}
			continue;
		}
		// Spaces and control characters are dropped wherever they stand, even inside a key, so `my
		// key = 1` is stored under `mykey`. A newline only advances the counter and does not end
		// the key.
		if (c < 33) {
			if (c == '\n') {
				r_line++;
			}
			continue;
		}
		if (c == '=') {
			// Set before the value is read, so the caller knows which key was being read if the
			// value fails.
			r_assign = key;
			Token token;
			get_token(p_stream, token, r_line, r_err_str);
			Context context{ p_stream, r_line, r_err_str, p_res_parser, p_objects, 0 };
			return _parse_value(token, r_value, context);
		}
		if (c == '"') {
			// The quote goes back so that the tokenizer reads the whole string with its escapes.
			// Quoting lets a key contain spaces, `=` or `;`, which this loop would otherwise act
			// on.
			p_stream->saved = '"';
			Token token;
			const Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.type != TK_STRING) {
				r_err_str = "Error reading quoted string";
				return ERR_INVALID_DATA;
			}
			// The quoted text replaces whatever key text came before it.
			key = token.value;
			continue;
		}
		key += c;
	}
}
