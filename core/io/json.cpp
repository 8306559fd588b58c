/*
 * Writes Variants as JSON text, converts engine values to and from a JSON-compatible form that
 * keeps their types, and loads and saves JSON resources. The text writer is one recursive function
 * whose calls share a state object with the output buffer, the open containers and the dictionary
 * members in progress. The conversion is a pair of recursive functions that must mirror each
 * other: whatever prefix, tag or component order _from_native writes, _to_native reads back.
 * Objects and script or class element types pass in either direction when the caller's flag allows
 * them. The loader and saver at the end join these steps to files.
 */
#include "core/io/json.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/object/method_bind_common.h"
#include "core/string/core_string_names.h"
#include "core/string/node_path.h"
#include "core/variant/callable.h"
#include "core/variant/container_type_validate.h"

#include "core/string/number_text.h"
#include "core/string/string_name.h"
#include "core/string/text_buffer.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/sort_array.h"
#include "core/variant/dictionary.h"
#include "core/variant/dictionary_entry_stack.h"
#include "core/variant/variant.h"

#include <cmath>

// Containers re-entered in one call beyond this count are written as "...": a tower of arrays
// each holding the next one twice would otherwise be written with 2^depth leaves.
static constexpr uint32_t REPEATED_CONTAINER_LIMIT = 1 << 18;

// One state serves a whole stringify call and is passed by reference through the recursion. The
// two sets differ in lifetime: a container leaves `visited` when its closing bracket is written,
// but stays in `entered` until the call ends. So an array held twice side by side is a repeat,
// while an array inside itself is a cycle.
struct JSON::StringifyState {
	TextBuffer out;
	String indent;
	bool sort_keys = true;
	bool full_precision = false;
	// The members of the dictionaries being written, copied out only before code may run.
	DictionaryEntryStack dictionaries;
	// The containers on the path from the top value to the one being written.
	HashSet<const void *> visited;
	// Every container entered so far in this call, and how often one was entered again.
	HashSet<const void *> entered;
	// Counts re-entries over the whole call, not per container.
	uint32_t repeats = 0;
	bool repeats_reported = false;
};

// Parses into a temporary JSON object that holds the value, message and line until the result is
// returned. A failure is reported with its line and gives Nil.
Variant JSON::parse_string(const String &p_json_string) {
	Ref<JSON> json;
	json.instantiate();
	int line = 0;
	const Error error = _parse_string(p_json_string, json->data, json->err_str, line);
	json->err_line = line;
	FAIL_IF_V_MSG(error != Error::OK, Variant(), vformat("Parse JSON failed. Error at line %d: %s", json->err_line, json->err_str));
	return json->data;
}

// Problems met while writing do not surface as a return value: _stringify reports them, puts a
// placeholder in the text and goes on, so the caller still gets the text written around it.
String JSON::stringify(const Variant &p_var, const String &p_indent, bool p_sort_keys, bool p_full_precision) {
	StringifyState state;
	state.indent = p_indent;
	state.sort_keys = p_sort_keys;
	state.full_precision = p_full_precision;
	_stringify(state, p_var, 0);
	return state.out.take();
}

namespace {

// Floats get 15 significant digits (18 with full precision) in fixed-point text, at least one
// decimal; zero of either sign is "0.0".
void _json_append_float(TextBuffer &r_out, double p_value, bool p_full_precision) {
	// Zero must leave here, because log10 below would give minus infinity. The comparison also
	// holds for negative zero, which therefore loses its sign.
	if (p_value == 0.0) {
		r_out.append_ascii("0.0", 3);
		return;
	}
	int decimals = 0;
	if (std::isfinite(p_value)) { // Otherwise "nan", "inf" or "-inf".
		// The power of ten of the first digit decides how many decimals are left. 1234.5 has
		// magnitude 3, so 14 - 3 = 11 decimals, which with the 4 digits before the point makes 15.
		// 0.05 has magnitude -2 and gets 16. The bounds act at the extremes: 2e20 would give -6
		// and gets 1, 2e-30 would give 44 and gets 32.
		const int magnitude = int(std::floor(std::log10(std::fabs(p_value))));
		decimals = MIN(MAX(1, (p_full_precision ? 17 : 14) - magnitude), 32);
	}
	char text[NUMBER_TEXT_FIXED_SIZE];
	r_out.append_ascii(text, number_text_fixed(p_value, decimals, text));
}

// The text between quotation marks, with backslashes, quotation marks and the control
// characters that have a letter escaped. A vertical tab is written "\u000b": its letter form
// is no JSON escape (the reader refuses it), so that written text always reads back.
void _json_append_quoted(TextBuffer &r_out, const String &p_text) {
	append_quoted_text(r_out, p_text, [](char32_t p_char) -> const char * {
		// Every character escaped below has a code no higher than the backslash, so this one
		// comparison settles lowercase letters and everything above them. Digits and uppercase
		// letters have lower codes and reach the default case, with the same result.
		if (likely(p_char > U'\\')) {
			return nullptr; // Letters, digits and everything beyond ASCII: as they are.
		}
		switch (p_char) {
			case U'\\':
				return "\\\\";
			case U'"':
				return "\\\"";
			case U'\b':
				return "\\b";
			case U'\f':
				return "\\f";
			case U'\n':
				return "\\n";
			case U'\r':
				return "\\r";
			case U'\t':
				return "\\t";
			case U'\v':
				return "\\u000b";
			default:
				return nullptr;
		}
	});
}

// The types whose text may run code (an object's own text, a custom callable's).
bool _json_text_may_run_code(Variant::Type p_type) {
	return p_type == Variant::OBJECT || p_type == Variant::CALLABLE || p_type == Variant::SIGNAL;
}

void _json_append_indent(TextBuffer &r_out, const String &p_indent, int p_level) {
	// An empty indent adds nothing at any level, so callers need no check for the single-line
	// form.
	for (int i = 0; i < p_level; i++) {
		r_out.append(p_indent);
	}
}

// The elements of a packed array of numbers or strings, written as a JSON array.
template <typename T>
Array _packed_to_array(const Vector<T> &p_packed) {
	Array array;
	array.resize(int(p_packed.size()));
	for (int64_t i = 0; i < p_packed.size(); i++) {
		array[int(i)] = p_packed[i];
	}
	return array;
}

// Orders members by key alone; the values play no part. The sorter moves these references, so the
// dictionary itself keeps its order.
struct JSONMemberOrder {
	_FORCE_INLINE_ bool operator()(const DictionaryEntryRef &p_lhs, const DictionaryEntryRef &p_rhs) const {
		return StringLikeVariantOrder::compare(*p_lhs.key, *p_rhs.key);
	}
};

} // namespace

void JSON::_stringify(StringifyState &r_state, const Variant &p_var, int p_cur_indent) {
	TextBuffer &out = r_state.out;
	// The check comes before the type switch, so it cuts plain values as well as containers: a
	// value at level MAX_DEPTH is still written, one a level deeper becomes "...".
	if (p_cur_indent > MAX_DEPTH) {
		out.append_ascii("...", 3);
		FAIL_ALWAYS_MSG("JSON structure is too deep. Bailing.");
	}

	switch (p_var.get_type()) {
		case Variant::NIL:
			out.append_ascii("null", 4);
			return;
		case Variant::BOOL:
			if (bool(p_var)) {
				out.append_ascii("true", 4);
			} else {
				out.append_ascii("false", 5);
			}
			return;
		case Variant::INT: {
			char32_t digits[NUMBER_TEXT_INT_SIZE];
			out.append_chars(digits, number_text_int(int64_t(p_var), digits));
			return;
		}
		case Variant::FLOAT:
			_json_append_float(out, double(p_var), r_state.full_precision);
			return;
		case Variant::STRING:
			_json_append_quoted(out, p_var.operator String());
			return;
		case Variant::PACKED_INT32_ARRAY:
			// The temporary array takes the place of the packed one, so it is written at the same
			// level. Its elements then go through the ordinary number and string cases, which
			// gives them the same format as in a plain array.
			_stringify(r_state, _packed_to_array(PackedInt32Array(p_var)), p_cur_indent);
			return;
		case Variant::PACKED_INT64_ARRAY:
			_stringify(r_state, _packed_to_array(PackedInt64Array(p_var)), p_cur_indent);
			return;
		case Variant::PACKED_FLOAT32_ARRAY:
			_stringify(r_state, _packed_to_array(PackedFloat32Array(p_var)), p_cur_indent);
			return;
		case Variant::PACKED_FLOAT64_ARRAY:
			_stringify(r_state, _packed_to_array(PackedFloat64Array(p_var)), p_cur_indent);
			return;
		case Variant::PACKED_STRING_ARRAY:
			_stringify(r_state, _packed_to_array(PackedStringArray(p_var)), p_cur_indent);
			return;
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			break;
		case Variant::OBJECT:
		case Variant::CALLABLE:
		case Variant::SIGNAL: {
			// The text of an object (or of a custom callable) may run code, which may change
			// the containers being written: they are copied first, and so is the value.
			r_state.dictionaries.copy_entries();
			const Variant object = p_var;
			_json_append_quoted(out, String(object));
			return;
		}
		// Types without a JSON counterpart, such as vectors, string names and packed byte arrays,
		// become their text in quotation marks. The type is lost that way; from_native keeps it.
		default:
			_json_append_quoted(out, String(p_var));
			return;
	}

	// Containers are held by a handle of their own from here on: p_var may point into a
	// container that code run below changes.
	const bool is_array = p_var.get_type() == Variant::ARRAY;
	const Array array = is_array ? p_var.operator Array() : Array();
	const Dictionary dictionary = is_array ? Dictionary() : p_var.operator Dictionary();
	// The identity stands for the shared contents, not for the handle. Two Variants holding the
	// same array match here, while two separate arrays with equal elements do not.
	const void *identity = reinterpret_cast<const void *>(is_array ? array.id() : dictionary.id());
	// This test must come before the one on `entered`, which also contains the open containers: a
	// cycle would otherwise count as a mere repeat and be entered again. An array that holds only
	// itself is written as ["[...]"].
	if (r_state.visited.has(identity)) {
		if (is_array) {
			out.append_ascii("\"[...]\"", 7);
		} else {
			out.append_ascii("\"{...}\"", 7);
		}
		FAIL_ALWAYS_MSG("Converting circular structure to JSON.");
	}
	// A container that was closed and turns up again is written in full, but counted. The limit is
	// 1 << 18 = 262144, so the 262145th re-entry is the first to be cut. Later ones are cut too,
	// without a second report.
	if (r_state.entered.has(identity)) {
		if (++r_state.repeats > REPEATED_CONTAINER_LIMIT) {
			out.append_ascii("...", 3);
			if (!r_state.repeats_reported) {
				r_state.repeats_reported = true;
				FAIL_ALWAYS_MSG("JSON structure repeats too many containers. Bailing.");
			}
			return;
		}
	} else {
		r_state.entered.insert(identity);
	}

	const bool multiline = !r_state.indent.is_empty();
	if (is_array) {
		// Leaves before the identity enters `visited`, so there is nothing to take out again.
		if (array.is_empty()) {
			out.append_ascii("[]", 2);
			return;
		}
		// The length chooses how much of the literal is used: 2 writes the bracket and the line
		// break, 1 the bracket alone. The separators below work the same way.
		out.append_ascii("[\n", multiline ? 2 : 1);
		r_state.visited.insert(identity);
		for (int i = 0; i < array.size(); i++) {
			if (i > 0) {
				out.append_ascii(",\n", multiline ? 2 : 1);
			}
			_json_append_indent(out, r_state.indent, p_cur_indent + 1);
			// In place: an element that may run code is copied before it does, and the size is
			// read anew for each element.
			_stringify(r_state, array[i], p_cur_indent + 1);
		}
		if (multiline) {
			out.append_ascii("\n", 1);
		}
		_json_append_indent(out, r_state.indent, p_cur_indent);
		out.append_ascii("]", 1);
		// Once closed, the array may appear again beside this place without being taken for a
		// cycle.
		r_state.visited.erase(identity);
		return;
	}

	// All open dictionaries share one list, and the frame records where this one's members begin
	// and how many there are. Nested dictionaries push above it and pop before they return, so the
	// begin index stays right even when the list grows. The push and the pop at the end must stay
	// paired; an early return between them would shift the frames of the outer dictionaries.
	DictionaryEntryStack &members = r_state.dictionaries;
	DictionaryEntryFrame frame;
	members.push(dictionary, frame);
	if (r_state.sort_keys) {
		IntroSorter<DictionaryEntryRef, JSONMemberOrder> sorter;
		// Sorts this frame's range alone. The members below it belong to outer dictionaries that
		// are halfway through being written and must keep their places.
		sorter.sort(members.entries.ptr() + frame.begin, int64_t(frame.count));
	}

	// Unlike arrays, dictionaries have no short form when empty. Without an indent the result is
	// still "{}", but with one the line break here and the one after the loop are both written,
	// which leaves an empty line between the braces.
	out.append_ascii("{\n", multiline ? 2 : 1);
	r_state.visited.insert(identity);
	for (uint32_t i = 0; i < frame.count; i++) {
		if (i > 0) {
			out.append_ascii(",\n", multiline ? 2 : 1);
		}
		_json_append_indent(out, r_state.indent, p_cur_indent + 1);
		// Members are looked up anew for each part: nested dictionaries may have grown the
		// shared list, and code may have had the members copied.
		// A key is written as a text value one level down, and is cut like one.
		const Variant *key = members.entries[frame.begin + i].key;
		if (unlikely(p_cur_indent + 1 > MAX_DEPTH || _json_text_may_run_code(key->get_type()))) {
			members.copy_entries();
			const Variant key_copy = *members.entries[frame.begin + i].key;
			// Going through _stringify applies the depth check to the key: beyond the limit it
			// becomes "...", otherwise the string case quotes it.
			_stringify(r_state, String(key_copy), p_cur_indent + 1);
		} else if (key->get_type() == Variant::STRING) {
			_json_append_quoted(out, key->operator String());
		} else {
			_json_append_quoted(out, String(*key));
		}
		if (multiline) {
			out.append_ascii(": ", 2);
		} else {
			out.append_ascii(":", 1);
		}
		_stringify(r_state, *members.entries[frame.begin + i].value, p_cur_indent + 1);
	}
	if (multiline) {
		out.append_ascii("\n", 1);
	}
	_json_append_indent(out, r_state.indent, p_cur_indent);
	out.append_ascii("}", 1);
	r_state.visited.erase(identity);
	members.pop(frame);
}

/*************************************************************************/
/*  Engine values as JSON-compatible values                              */
/*************************************************************************/

// The depth check of the value conversions. Their limit is JSON's own (1024), deeper than the
// one Variant uses for hashing and comparing; the report names the check as scripts know it.
#define JSON_FAIL_IF_TOO_DEEP_V(m_retval)                                                                                                                                              \
	if (unlikely(p_depth > JSON::MAX_DEPTH)) {                                                                                                                                         \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returning: " _STR(m_retval), "Variant is too deep. Bailing."); \
		return m_retval;                                                                                                                                                               \
	}                                                                                                                                                                                  \
	_ERR_STATEMENT_END

// Both checks read the local `args` and return Nil from the function they stand in, so they work
// only where that array is already declared.
#define JSON_FAIL_IF_ARGS_NOT(m_count) FAIL_IF_V(args.size() != (m_count), Variant())
// An empty list passes, as 0 is a multiple of any count; it yields an empty container.
#define JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF(m_count) FAIL_IF_V(args.size() % (m_count) != 0, Variant())

namespace {

// The tagged form {"type": name, "args": [...]}.
Dictionary _json_tagged(const char *p_type, const Array &p_args) {
	Dictionary tagged;
	tagged["type"] = p_type;
	tagged["args"] = p_args;
	return tagged;
}

// Components are stored as plain numbers without the "f:" prefix, because the type name already
// says how to read them. Vector2(1, 2.5) becomes {"type": "Vector2", "args": [1.0, 2.5]}.
Dictionary _json_tagged_reals(const char *p_type, std::initializer_list<real_t> p_components) {
	Array args;
	for (const real_t component : p_components) {
		args.push_back(double(component));
	}
	return _json_tagged(p_type, args);
}

// As above for integer types. The components stay integers here, so Vector2i(3, 4) gives the args
// [3, 4].
Dictionary _json_tagged_ints(const char *p_type, std::initializer_list<int64_t> p_components) {
	Array args;
	for (const int64_t component : p_components) {
		args.push_back(component);
	}
	return _json_tagged(p_type, args);
}

// The elements of a packed array as "args", each written by p_write.
template <typename T, typename F>
Dictionary _json_tagged_packed(const char *p_type, const Vector<T> &p_packed, F p_write) {
	// The writer may append several numbers per element, and they all go into one flat list. A
	// PackedVector2Array of (1, 2) and (3, 4) gives [1, 2, 3, 4]; the reader has to split it with
	// the same stride.
	Array args;
	for (int64_t i = 0; i < p_packed.size(); i++) {
		p_write(args, p_packed[i]);
	}
	return _json_tagged(p_type, args);
}

_FORCE_INLINE_ real_t _json_real(const Array &p_args, int p_index) {
	return real_t(double(p_args[p_index]));
}

_FORCE_INLINE_ int32_t _json_int32(const Array &p_args, int p_index) {
	// Keeps the low 32 bits without a range check: 4294967297 becomes 1.
	return int32_t(int64_t(p_args[p_index]));
}

// Nine components from p_from on, column by column.
Basis _json_basis_from(const Array &p_args, int p_from) {
	Basis b;
	for (int column = 0; column < 3; column++) {
		for (int row = 0; row < 3; row++) {
			// The entry at p_from + 1 is column 0, row 1, and so goes to rows[1][0]. The writer
			// lists rows[0].x, rows[1].x, rows[2].x first for the same reason; changing one side
			// alone would transpose the basis.
			b.rows[row][column] = _json_real(p_args, p_from + column * 3 + row);
		}
	}
	return b;
}

// Reads "args" into a packed array, p_read taking the components of element i.
template <typename T, typename F>
Vector<T> _json_packed_from(const Array &p_args, int p_stride, F p_read) {
	Vector<T> packed;
	// The division drops an incomplete last element, so callers with a stride above 1 check the
	// count first. Twelve numbers with stride 3 give four elements, read from positions 0, 3, 6
	// and 9.
	packed.resize(p_args.size() / p_stride);
	T *write = packed.ptrw();
	for (int i = 0; i < packed.size(); i++) {
		write[i] = p_read(p_args, i * p_stride);
	}
	return packed;
}

} // namespace

// JSON has one kind of number and no vectors, names or typed containers, so the result carries the
// type along: 5 becomes "i:5", and to_native turns that back into the integer 5. With
// p_full_objects false, an object becomes Nil and is reported.
Variant JSON::from_native(const Variant &p_variant, bool p_full_objects) {
	return _from_native(p_variant, p_full_objects, 0);
}

// Reads what from_native writes. Untagged JSON is mostly refused: a bare number or a string
// without a known prefix reports and gives Nil, while null, booleans and arrays pass.
Variant JSON::to_native(const Variant &p_json, bool p_allow_objects) {
	return _to_native(p_json, p_allow_objects, 0);
}

// Adds the element type of a typed container under p_key. An untyped side writes no key at all and
// still counts as success. False means that the type cannot be written, and the callers then give
// up the whole container rather than return it without its type.
bool JSON::_encode_container_type(Dictionary &r_dict, const String &p_key, const ContainerType &p_type, bool p_full_objects) {
	if (p_type.builtin_type == Variant::NIL) {
		return true;
	}
	// The most specific description goes first: a script type is written as its path alone, since
	// the reader can get the class from the script.
	if (p_type.script.is_valid()) {
		FAIL_IF_V(!p_full_objects, false);
		const String path = p_type.script->get_path();
		// The prefix is also how _decode_container_type tells a script from a class name.
		FAIL_IF_V_MSG(path.is_empty() || !path.begins_with("res://"), false, "Failed to encode a path to a custom script for a container type.");
		r_dict[p_key] = path;
	} else if (p_type.class_name != StringName()) {
		FAIL_IF_V(!p_full_objects, false);
		r_dict[p_key] = String(p_type.class_name);
	} else {
		r_dict[p_key] = Variant::get_type_name(p_type.builtin_type);
	}
	return true;
}


// Returns the encoded form of one value and calls itself for nested ones. A nested value that
// cannot be encoded comes back as Nil and takes its slot in the parent as null; the parent itself
// is still returned.
Variant JSON::_from_native(const Variant &p_variant, bool p_full_objects, int p_depth) {
	switch (p_variant.get_type()) {
		case Variant::NIL:
		case Variant::BOOL:
			return p_variant;
		case Variant::INT:
			return "i:" + itos(int64_t(p_variant));
		case Variant::FLOAT:
			return "f:" + String(p_variant);
		case Variant::STRING:
			// Strings need a prefix too, or user text could be taken for another type. The string
			// "i:5" is written as "s:i:5", and the reader removes just the first two characters.
			return "s:" + String(p_variant);
		case Variant::STRING_NAME:
			return "sn:" + String(p_variant);
		case Variant::NODE_PATH:
			return "np:" + String(p_variant);

		case Variant::VECTOR2: {
			const Vector2 v = p_variant;
			return _json_tagged_reals("Vector2", { v.x, v.y });
		}
		case Variant::VECTOR2I: {
			const Vector2i v = p_variant;
			return _json_tagged_ints("Vector2i", { v.x, v.y });
		}
		case Variant::RECT2: {
			const Rect2 r = p_variant;
			return _json_tagged_reals("Rect2", { r.position.x, r.position.y, r.size.x, r.size.y });
		}
		case Variant::RECT2I: {
			const Rect2i r = p_variant;
			return _json_tagged_ints("Rect2i", { r.position.x, r.position.y, r.size.x, r.size.y });
		}
		case Variant::VECTOR3: {
			const Vector3 v = p_variant;
			return _json_tagged_reals("Vector3", { v.x, v.y, v.z });
		}
		case Variant::VECTOR3I: {
			const Vector3i v = p_variant;
			return _json_tagged_ints("Vector3i", { v.x, v.y, v.z });
		}
		case Variant::TRANSFORM2D: {
			const Transform2D t = p_variant;
			return _json_tagged_reals("Transform2D", { t.columns[0].x, t.columns[0].y, t.columns[1].x, t.columns[1].y, t.columns[2].x, t.columns[2].y });
		}
		case Variant::VECTOR4: {
			const Vector4 v = p_variant;
			return _json_tagged_reals("Vector4", { v.x, v.y, v.z, v.w });
		}
		case Variant::VECTOR4I: {
			const Vector4i v = p_variant;
			return _json_tagged_ints("Vector4i", { v.x, v.y, v.z, v.w });
		}
		case Variant::PLANE: {
			const Plane p = p_variant;
			return _json_tagged_reals("Plane", { p.normal.x, p.normal.y, p.normal.z, p.d });
		}
		case Variant::QUATERNION: {
			const Quaternion q = p_variant;
			return _json_tagged_reals("Quaternion", { q.x, q.y, q.z, q.w });
		}
		case Variant::AABB: {
			const ::AABB b = p_variant;
			return _json_tagged_reals("AABB", { b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z });
		}
		case Variant::BASIS: {
			const Basis b = p_variant;
			// Column by column, in the order _json_basis_from expects. Transform3D uses the same
			// nine and adds the origin after them.
			return _json_tagged_reals("Basis", { b.rows[0].x, b.rows[1].x, b.rows[2].x, b.rows[0].y, b.rows[1].y, b.rows[2].y, b.rows[0].z, b.rows[1].z, b.rows[2].z });
		}
		case Variant::TRANSFORM3D: {
			const Transform3D t = p_variant;
			const Basis &b = t.basis;
			return _json_tagged_reals("Transform3D", { b.rows[0].x, b.rows[1].x, b.rows[2].x, b.rows[0].y, b.rows[1].y, b.rows[2].y, b.rows[0].z, b.rows[1].z, b.rows[2].z, t.origin.x, t.origin.y, t.origin.z });
		}
		case Variant::PROJECTION: {
			const Projection p = p_variant;
			return _json_tagged_reals("Projection", { p.columns[0].x, p.columns[0].y, p.columns[0].z, p.columns[0].w, p.columns[1].x, p.columns[1].y, p.columns[1].z, p.columns[1].w, p.columns[2].x, p.columns[2].y, p.columns[2].z, p.columns[2].w, p.columns[3].x, p.columns[3].y, p.columns[3].z, p.columns[3].w });
		}
		case Variant::COLOR: {
			const Color c = p_variant;
			return _json_tagged_reals("Color", { c.r, c.g, c.b, c.a });
		}

		// These refer to things that exist only in the running program, so just the type name is
		// kept. Reading it back gives an empty RID, Callable or Signal.
		case Variant::RID:
		case Variant::CALLABLE:
		case Variant::SIGNAL: {
			Dictionary tagged;
			tagged["type"] = Variant::get_type_name(p_variant.get_type());
			return tagged;
		}

		case Variant::OBJECT: {
			FAIL_IF_V(!p_full_objects, Variant());
			JSON_FAIL_IF_TOO_DEEP_V(Variant());
			// A reference to an object that no longer exists gives Nil without a report, like a
			// null object.
			const Object *obj = p_variant.get_validated_object();
			if (obj == nullptr) {
				return Variant();
			}
			// Only what can be created again by name is written.
			FAIL_IF_V(!ClassDB::can_instantiate(obj->get_class()), Variant());
			List<PropertyInfo, DefaultAllocator> property_list;
			obj->get_property_list(&property_list);
			const StringName &script_name = CoreStringNames::get_singleton().script;
			Array props;
			for (const PropertyInfo &pi : property_list) {
				// Properties without the storage flag are left out, so they are not restored
				// either.
				if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				Variant value;
				// The script is replaced by its path, because encoding it as a value would write
				// the script object itself. Without a script the value stays Nil and is written as
				// null.
				if (pi.name == script_name) {
					const Ref<Script> script = Script::from_variant(obj->get_script());
					if (script.is_valid()) {
						const String path = script->get_path();
						// Here the whole object is given up: without its script it would come back
						// as something else.
						FAIL_IF_V_MSG(path.is_empty() || !path.begins_with("res://"), Variant(), "Failed to encode a path to a custom script.");
						value = path;
					}
				} else {
					value = obj->get(pi.name);
				}
				// Names and values alternate in one flat list, in property order. The name is a
				// plain string, the value is encoded, so a string property "title" holding "Box"
				// adds "title" and "s:Box".
				props.push_back(String(pi.name));
				props.push_back(_from_native(value, p_full_objects, p_depth + 1));
			}
			Dictionary tagged;
			tagged["type"] = String(obj->get_class());
			tagged["props"] = props;
			return tagged;
		}

		case Variant::DICTIONARY: {
			const Dictionary dict = p_variant;
			Dictionary ret;
			ret["type"] = "Dictionary";
			if (!_encode_container_type(ret, "key_type", dict.get_key_type(), p_full_objects) ||
					!_encode_container_type(ret, "value_type", dict.get_value_type(), p_full_objects)) {
				return Variant();
			}
			Array args;
			// The array is stored while still empty and filled afterwards through the shared
			// handle. That lets the depth check return a well-formed dictionary with its types and
			// no entries.
			ret["args"] = args;
			JSON_FAIL_IF_TOO_DEEP_V(ret);
			// The entries are copied out first: encoding a key or a value may run user code.
			const Array keys = dict.keys();
			for (int i = 0; i < keys.size(); i++) {
				args.push_back(_from_native(keys[i], p_full_objects, p_depth + 1));
				// Only the keys were copied; each value is looked up when its turn comes. A key
				// removed in the meantime gives Nil instead of an error. The dictionary {1: "a"}
				// ends up with the args ["i:1", "s:a"].
				args.push_back(_from_native(dict.get(keys[i], Variant()), p_full_objects, p_depth + 1));
			}
			return ret;
		}
		case Variant::ARRAY: {
			const Array array = p_variant;
			Array args;
			// An untyped array needs no tag, since a JSON array can stand for it: [1, true]
			// becomes ["i:1", true]. `ret` shares its contents with `args`, so the elements
			// appended below appear in the result in both the plain and the tagged form.
			Variant ret = args;
			if (array.is_typed()) {
				Dictionary tagged;
				tagged["type"] = "Array";
				if (!_encode_container_type(tagged, "elem_type", array.get_element_type(), p_full_objects)) {
					return Variant();
				}
				tagged["args"] = args;
				ret = tagged;
			}
			JSON_FAIL_IF_TOO_DEEP_V(ret);
			for (int i = 0; i < array.size(); i++) {
				args.push_back(_from_native(array[i], p_full_objects, p_depth + 1));
			}
			return ret;
		}

		case Variant::PACKED_BYTE_ARRAY:
			return _json_tagged_packed("PackedByteArray", PackedByteArray(p_variant), [](Array &r_args, uint8_t p_v) { r_args.push_back(int64_t(p_v)); });
		case Variant::PACKED_INT32_ARRAY:
			return _json_tagged_packed("PackedInt32Array", PackedInt32Array(p_variant), [](Array &r_args, int32_t p_v) { r_args.push_back(int64_t(p_v)); });
		case Variant::PACKED_INT64_ARRAY:
			return _json_tagged_packed("PackedInt64Array", PackedInt64Array(p_variant), [](Array &r_args, int64_t p_v) { r_args.push_back(p_v); });
		case Variant::PACKED_FLOAT32_ARRAY:
			return _json_tagged_packed("PackedFloat32Array", PackedFloat32Array(p_variant), [](Array &r_args, float p_v) { r_args.push_back(double(p_v)); });
		case Variant::PACKED_FLOAT64_ARRAY:
			return _json_tagged_packed("PackedFloat64Array", PackedFloat64Array(p_variant), [](Array &r_args, double p_v) { r_args.push_back(p_v); });
		case Variant::PACKED_STRING_ARRAY:
			// Elements carry no "s:" prefix; the array type already fixes them as strings, and the
			// reader takes them unchanged.
			return _json_tagged_packed("PackedStringArray", PackedStringArray(p_variant), [](Array &r_args, const String &p_v) { r_args.push_back(p_v); });
		case Variant::PACKED_VECTOR2_ARRAY:
			return _json_tagged_packed("PackedVector2Array", PackedVector2Array(p_variant), [](Array &r_args, const Vector2 &p_v) {
				r_args.push_back(double(p_v.x));
				r_args.push_back(double(p_v.y));
			});
		case Variant::PACKED_VECTOR3_ARRAY:
			return _json_tagged_packed("PackedVector3Array", PackedVector3Array(p_variant), [](Array &r_args, const Vector3 &p_v) {
				r_args.push_back(double(p_v.x));
				r_args.push_back(double(p_v.y));
				r_args.push_back(double(p_v.z));
			});
		case Variant::PACKED_COLOR_ARRAY:
			return _json_tagged_packed("PackedColorArray", PackedColorArray(p_variant), [](Array &r_args, const Color &p_v) {
				r_args.push_back(double(p_v.r));
				r_args.push_back(double(p_v.g));
				r_args.push_back(double(p_v.b));
				r_args.push_back(double(p_v.a));
			});
		case Variant::PACKED_VECTOR4_ARRAY:
			return _json_tagged_packed("PackedVector4Array", PackedVector4Array(p_variant), [](Array &r_args, const Vector4 &p_v) {
				r_args.push_back(double(p_v.x));
				r_args.push_back(double(p_v.y));
				r_args.push_back(double(p_v.z));
				r_args.push_back(double(p_v.w));
			});
		// Listed by name instead of a default case, so that a compiler can warn when a new Variant
		// type has no case here.
		case Variant::VARIANT_MAX:
			break;
	}
	return Variant();
}

// Fills r_type from the name under p_key. A missing key means untyped: r_type stays as the caller
// made it and the result is true. The name is tried as a built-in type, then as a class, then as a
// script path; false makes the caller return Nil.
bool JSON::_decode_container_type(const Dictionary &p_dict, const String &p_key, ContainerType &r_type, bool p_allow_objects) {
	if (!p_dict.has(p_key)) {
		return true;
	}
	const String type_name = p_dict[p_key];
	const Variant::Type builtin = Variant::get_type_by_name(type_name);
	// "Object" names both a Variant type and a class. It is kept out of this branch so that it
	// reaches the class branch, where p_allow_objects is checked.
	if (builtin < Variant::VARIANT_MAX && builtin != Variant::OBJECT) {
		r_type.builtin_type = builtin;
		return true;
	}
	if (ClassDB::class_exists(type_name)) {
		FAIL_IF_V(!p_allow_objects, false);
		r_type.builtin_type = Variant::OBJECT;
		r_type.class_name = type_name;
		return true;
	}
	if (type_name.begins_with("res://")) {
		// Asked before the path is looked up, so a refused script is not loaded.
		FAIL_IF_V(!p_allow_objects, false);
		FAIL_IF_V_MSG(!ResourceLoader::exists(type_name, "Script"), false, vformat("Invalid script path \"%s\".", type_name));
		const Ref<Script> script = ResourceLoader::load(type_name, "Script");
		FAIL_IF_V_MSG(script.is_null(), false, vformat("Can't load script at path \"%s\".", type_name));
		r_type.builtin_type = Variant::OBJECT;
		// The file stores just the path, so the native class comes from the loaded script.
		r_type.class_name = script->get_instance_base_type();
		r_type.script = script;
		return true;
	}
	FAIL_ALWAYS_V_MSG(false, vformat("Invalid type \"%s\".", type_name));
}


// Handles plain values and arrays first; whatever is left is a tagged dictionary. Its "type" is
// looked up as a built-in type, and a name that is none gives VARIANT_MAX and is tried as a class.
// Types that take no "args" are settled before that entry is required.
Variant JSON::_to_native(const Variant &p_json, bool p_allow_objects, int p_depth) {
	switch (p_json.get_type()) {
		case Variant::NIL:
		case Variant::BOOL:
			return p_json;
		case Variant::STRING: {
			const String s = p_json;
			if (s.begins_with("i:")) {
				return s.substr(2).to_int();
			}
			if (s.begins_with("f:")) {
				return s.substr(2).to_float();
			}
			if (s.begins_with("s:")) {
				return s.substr(2);
			}
			// "sn:" does not begin with "s:", as its second character is n, so the order of these
			// tests is free.
			if (s.begins_with("sn:")) {
				return StringName(s.substr(3));
			}
			if (s.begins_with("np:")) {
				return NodePath(s.substr(3));
			}
			FAIL_ALWAYS_V_MSG(Variant(), "Invalid string, the type prefix is not recognized.");
		}
		case Variant::ARRAY: {
			JSON_FAIL_IF_TOO_DEEP_V(Array());
			const Array json_array = p_json;
			Array ret;
			ret.resize(json_array.size());
			for (int i = 0; i < json_array.size(); i++) {
				// An element that fails leaves Nil in its slot; the others are still converted and
				// the size stays the same.
				ret[i] = _to_native(json_array[i], p_allow_objects, p_depth + 1);
			}
			return ret;
		}
		case Variant::DICTIONARY:
			break;
		// Bare numbers end up here, as an integer is expected in the form "i:5". Inside "args" of
		// vectors and packed arrays they are read directly and do not pass through this function.
		default:
			FAIL_ALWAYS_V_MSG(Variant(), vformat("Variant type \"%s\" is not JSON-compliant.", Variant::get_type_name(p_json.get_type())));
	}

	const Dictionary dict = p_json;
	FAIL_IF_V(!dict.has("type"), Variant());
	const String type_name = dict["type"];
	const Variant::Type type = Variant::get_type_by_name(type_name);

	switch (type) {
		// These names are refused because the value itself should have been written: null, true or
		// false here, a prefixed string in the next group.
		case Variant::NIL:
		case Variant::BOOL:
			FAIL_ALWAYS_V_MSG(Variant(), vformat("Unexpected \"%s\": Variant type \"%s\" is JSON-compliant.", "type", type_name));
		case Variant::INT:
		case Variant::FLOAT:
		case Variant::STRING:
		case Variant::STRING_NAME:
		case Variant::NODE_PATH:
			FAIL_ALWAYS_V_MSG(Variant(), vformat("Unexpected \"%s\": Variant type \"%s\" must be represented as a string.", "type", type_name));
		case Variant::RID:
			return ::RID();
		case Variant::CALLABLE:
			return Callable();
		case Variant::SIGNAL:
			return Signal();
		case Variant::OBJECT:
		case Variant::VARIANT_MAX:
			break;
		default:
			break;
	}

	if (type == Variant::OBJECT || type == Variant::VARIANT_MAX) {
		if (!ClassDB::class_exists(String(dict["type"]))) {
			FAIL_ALWAYS_V_MSG(Variant(), vformat("Invalid type \"%s\".", String(dict["type"])));
		}
		FAIL_IF_V(!p_allow_objects, Variant());
		JSON_FAIL_IF_TOO_DEEP_V(Variant());
		FAIL_IF_V(!dict.has("props"), Variant());
		const Array props = dict["props"];
		// The list must hold name and value pairs, so an odd size is refused before the object is
		// created.
		FAIL_IF_V(props.size() % 2 != 0, Variant());
		const StringName class_name = String(dict["type"]);
		FAIL_IF_V(!ClassDB::can_instantiate(dict["type"]), Variant());
		Object *obj = ClassDB::instantiate(class_name);
		FAIL_IF_NULL_V(obj, Variant());
		// Held before any property is set, so that a failure below releases a counted object.
		const bool counted = obj->is_ref_counted();
		const Variant ret = obj;
		const StringName &script_name = CoreStringNames::get_singleton().script;
		for (int i = 0; i < props.size() / 2; i++) {
			const StringName name = props[i * 2];
			const Variant value = _to_native(props[i * 2 + 1], p_allow_objects, p_depth + 1);
			// The script is attached when its entry comes up, so later properties are set on the
			// scripted object; the order of the pairs matters. A Nil script skips this branch and
			// is set like any other property.
			if (name == script_name && value.get_type() != Variant::NIL) {
				const String path = value;
				Ref<Script> script;
				if (path.is_empty() || !path.begins_with("res://") || !ResourceLoader::exists(path, "Script")) {
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")\" is true. Returning: Variant()", vformat("Invalid script path \"%s\".", path));
				} else {
					script = ResourceLoader::load(path, "Script");
					if (script.is_null()) {
						_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"script.is_null()\" is true. Returning: Variant()", vformat("Can't load script at path \"%s\".", path));
					}
				}
				// Both failures above arrive here, a path that was refused and a script that did
				// not load.
				if (script.is_null()) {
					if (!counted) {
						memdelete(obj); // Nobody else holds it: the caller gets Nil.
					}
					return Variant();
				}
				obj->set_script(Variant(script.ptr()));
				continue;
			}
			obj->set(name, value);
		}
		return ret;
	}

	FAIL_IF_V(!dict.has("args"), Variant());
	const Array args = dict["args"];

	switch (type) {
		case Variant::VECTOR2:
			JSON_FAIL_IF_ARGS_NOT(2);
			return Vector2(_json_real(args, 0), _json_real(args, 1));
		case Variant::VECTOR2I:
			JSON_FAIL_IF_ARGS_NOT(2);
			return Vector2i(_json_int32(args, 0), _json_int32(args, 1));
		case Variant::RECT2:
			JSON_FAIL_IF_ARGS_NOT(4);
			return Rect2(_json_real(args, 0), _json_real(args, 1), _json_real(args, 2), _json_real(args, 3));
		case Variant::RECT2I:
			JSON_FAIL_IF_ARGS_NOT(4);
			return Rect2i(_json_int32(args, 0), _json_int32(args, 1), _json_int32(args, 2), _json_int32(args, 3));
		case Variant::VECTOR3:
			JSON_FAIL_IF_ARGS_NOT(3);
			return Vector3(_json_real(args, 0), _json_real(args, 1), _json_real(args, 2));
		case Variant::VECTOR3I:
			JSON_FAIL_IF_ARGS_NOT(3);
			return Vector3i(_json_int32(args, 0), _json_int32(args, 1), _json_int32(args, 2));
		case Variant::TRANSFORM2D: {
			JSON_FAIL_IF_ARGS_NOT(6);
			Transform2D t;
			for (int i = 0; i < 3; i++) {
				// Entries 0 and 1 form the first column, 2 and 3 the second, 4 and 5 the third,
				// which is the origin.
				t.columns[i] = Vector2(_json_real(args, i * 2), _json_real(args, i * 2 + 1));
			}
			return t;
		}
		case Variant::VECTOR4:
			JSON_FAIL_IF_ARGS_NOT(4);
			return Vector4(_json_real(args, 0), _json_real(args, 1), _json_real(args, 2), _json_real(args, 3));
		case Variant::VECTOR4I:
			JSON_FAIL_IF_ARGS_NOT(4);
			return Vector4i(_json_int32(args, 0), _json_int32(args, 1), _json_int32(args, 2), _json_int32(args, 3));
		case Variant::PLANE:
			JSON_FAIL_IF_ARGS_NOT(4);
			return Plane(_json_real(args, 0), _json_real(args, 1), _json_real(args, 2), _json_real(args, 3));
		case Variant::QUATERNION:
			JSON_FAIL_IF_ARGS_NOT(4);
			return Quaternion(_json_real(args, 0), _json_real(args, 1), _json_real(args, 2), _json_real(args, 3));
		case Variant::AABB:
			JSON_FAIL_IF_ARGS_NOT(6);
			return ::AABB(Vector3(_json_real(args, 0), _json_real(args, 1), _json_real(args, 2)), Vector3(_json_real(args, 3), _json_real(args, 4), _json_real(args, 5)));
		case Variant::BASIS: {
			JSON_FAIL_IF_ARGS_NOT(9);
			return _json_basis_from(args, 0);
		}
		case Variant::TRANSFORM3D: {
			JSON_FAIL_IF_ARGS_NOT(12);
			// The first nine entries are the basis, entries 9 to 11 the origin.
			return Transform3D(_json_basis_from(args, 0), Vector3(_json_real(args, 9), _json_real(args, 10), _json_real(args, 11)));
		}
		case Variant::PROJECTION: {
			JSON_FAIL_IF_ARGS_NOT(16);
			Projection p;
			for (int i = 0; i < 4; i++) {
				p.columns[i] = Vector4(_json_real(args, i * 4), _json_real(args, i * 4 + 1), _json_real(args, i * 4 + 2), _json_real(args, i * 4 + 3));
			}
			return p;
		}
		case Variant::COLOR:
			JSON_FAIL_IF_ARGS_NOT(4);
			// Colour components are read as float, not as real_t like the vector types.
			return Color(float(double(args[0])), float(double(args[1])), float(double(args[2])), float(double(args[3])));

		case Variant::DICTIONARY: {
			JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF(2);
			ContainerType key_type;
			ContainerType value_type;
			if (!_decode_container_type(dict, "key_type", key_type, p_allow_objects) ||
					!_decode_container_type(dict, "value_type", value_type, p_allow_objects)) {
				return Variant();
			}
			Dictionary ret;
			if (key_type.builtin_type != Variant::NIL || value_type.builtin_type != Variant::NIL) {
				// Typed while still empty, so the entries below go into a dictionary that already
				// has its types.
				ret.set_typed(key_type, value_type);
			}
			JSON_FAIL_IF_TOO_DEEP_V(ret);
			for (int i = 0; i < args.size() / 2; i++) {
				const Variant value = _to_native(args[i * 2 + 1], p_allow_objects, p_depth + 1);
				const Variant key = _to_native(args[i * 2], p_allow_objects, p_depth + 1);
				// Should a key occur twice, the later pair wins: ["i:1", "s:a", "i:1", "s:b"]
				// gives {1: "b"}.
				ret[key] = value;
			}
			return ret;
		}
		case Variant::ARRAY: {
			ContainerType elem_type;
			if (!_decode_container_type(dict, "elem_type", elem_type, p_allow_objects)) {
				return Variant();
			}
			Array ret;
			if (elem_type.builtin_type != Variant::NIL) {
				ret.set_typed(elem_type);
			}
			// Beyond the limit the result is an empty array that still has its element type.
			JSON_FAIL_IF_TOO_DEEP_V(ret);
			ret.resize(args.size());
			for (int i = 0; i < args.size(); i++) {
				ret[i] = _to_native(args[i], p_allow_objects, p_depth + 1);
			}
			return ret;
		}

		case Variant::PACKED_BYTE_ARRAY:
			// Only the low byte is kept, so 256 is read as 0.
			return _json_packed_from<uint8_t>(args, 1, [](const Array &p_args, int p_i) { return uint8_t(int64_t(p_args[p_i])); });
		case Variant::PACKED_INT32_ARRAY:
			return _json_packed_from<int32_t>(args, 1, [](const Array &p_args, int p_i) { return _json_int32(p_args, p_i); });
		case Variant::PACKED_INT64_ARRAY:
			return _json_packed_from<int64_t>(args, 1, [](const Array &p_args, int p_i) { return int64_t(p_args[p_i]); });
		case Variant::PACKED_FLOAT32_ARRAY:
			return _json_packed_from<float>(args, 1, [](const Array &p_args, int p_i) { return float(double(p_args[p_i])); });
		case Variant::PACKED_FLOAT64_ARRAY:
			return _json_packed_from<double>(args, 1, [](const Array &p_args, int p_i) { return double(p_args[p_i]); });
		case Variant::PACKED_STRING_ARRAY:
			return _json_packed_from<String>(args, 1, [](const Array &p_args, int p_i) { return String(p_args[p_i]); });
		case Variant::PACKED_VECTOR2_ARRAY:
			JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF(2);
			return _json_packed_from<Vector2>(args, 2, [](const Array &p_args, int p_i) { return Vector2(_json_real(p_args, p_i), _json_real(p_args, p_i + 1)); });
		case Variant::PACKED_VECTOR3_ARRAY:
			JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF(3);
			return _json_packed_from<Vector3>(args, 3, [](const Array &p_args, int p_i) { return Vector3(_json_real(p_args, p_i), _json_real(p_args, p_i + 1), _json_real(p_args, p_i + 2)); });
		case Variant::PACKED_COLOR_ARRAY:
			JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF(4);
			return _json_packed_from<Color>(args, 4, [](const Array &p_args, int p_i) { return Color(float(double(p_args[p_i])), float(double(p_args[p_i + 1])), float(double(p_args[p_i + 2])), float(double(p_args[p_i + 3]))); });
		case Variant::PACKED_VECTOR4_ARRAY:
			JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF(4);
			return _json_packed_from<Vector4>(args, 4, [](const Array &p_args, int p_i) { return Vector4(_json_real(p_args, p_i), _json_real(p_args, p_i + 1), _json_real(p_args, p_i + 2), _json_real(p_args, p_i + 3)); });
		default:
			break;
	}
	return Variant();
}


#undef JSON_FAIL_IF_TOO_DEEP_V
#undef JSON_FAIL_IF_ARGS_NOT
#undef JSON_FAIL_IF_ARGS_NOT_MULTIPLE_OF

void JSON::_bind_methods() {
	// The defaults belong to the last parameters, here the indent, key sorting and full precision;
	// the value itself has to be given. Static methods name their class explicitly.
	ClassDB::bind_static_method(get_class_static(), "stringify", &JSON::stringify, DEFVAL(String()), DEFVAL(true), DEFVAL(false));
	ClassDB::bind_static_method(get_class_static(), "parse_string", &JSON::parse_string);
	ClassDB::bind_method("parse", &JSON::parse, DEFVAL(false));
	ClassDB::bind_method("get_data", &JSON::get_data);
	ClassDB::bind_method("set_data", &JSON::set_data);
	ClassDB::bind_method("get_parsed_text", &JSON::get_parsed_text);
	ClassDB::bind_method("get_error_line", &JSON::get_error_line);
	ClassDB::bind_method("get_error_message", &JSON::get_error_message);
	ClassDB::bind_static_method(get_class_static(), "from_native", &JSON::from_native, DEFVAL(false));
	ClassDB::bind_static_method(get_class_static(), "to_native", &JSON::to_native, DEFVAL(false));
	// NIL together with the NIL_IS_VARIANT flag declares a property of any type, not one that is
	// always null. The accessors named here are bound above.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::NIL, "data", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT), "set_data", "get_data");
}

Ref<Resource> ResourceFormatLoaderJSON::load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) {
	(void)p_original_path;
	(void)p_use_sub_threads;
	(void)r_progress;
	(void)p_cache_mode;
	// Starts from a failure code, which the later steps replace with a more exact one or with OK.
	// Callers may pass null when they do not need the code.
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	if (!FileAccess::exists(p_path)) {
		if (r_error) {
			*r_error = ERR_FILE_NOT_FOUND;
		}
		return Ref<Resource>();
	}
	Ref<JSON> json;
	json.instantiate();
	const Error err = json->parse(FileAccess::get_file_as_string(p_path));
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		// The error goes out both ways: the message with path and line to the log, the code to the
		// caller, who gets a null reference.
		PRINT_ERROR("Error parsing JSON file at '" + p_path + "', on line " + itos(json->get_error_line()) + ": " + json->get_error_message());
		return Ref<Resource>();
	}
	if (r_error) {
		*r_error = OK;
	}
	return json;
}

void ResourceFormatLoaderJSON::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("json");
}

bool ResourceFormatLoaderJSON::handles_type(const String &p_type) const {
	return p_type == "JSON";
}

String ResourceFormatLoaderJSON::get_resource_type(const String &p_path) const {
	// Decided by the extension alone, in any letter case, without opening the file: "data.JSON"
	// counts as JSON.
	return p_path.get_extension().to_lower() == "json" ? String("JSON") : String();
}

Error ResourceFormatSaverJSON::save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags) {
	(void)p_flags;
	const Ref<JSON> json = p_resource;
	// The reference is null both for a null resource and for one that is not a JSON.
	FAIL_IF_V(json.is_null(), ERR_INVALID_PARAMETER);

	// Source text kept from parsing is written as it is, which preserves its layout. Otherwise the
	// data is written with tabs, keys in dictionary order rather than sorted, and full precision,
	// so that floats lose as little as possible.
	const String source = json->get_parsed_text().is_empty() ? JSON::stringify(json->get_data(), "\t", false, true) : json->get_parsed_text();

	Error err = OK;
	const Ref<FileAccess> file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	FAIL_IF_V_MSG(err, err, vformat("Cannot save json '%s'.", p_path));

	file->store_string(source);
	const Error write_err = file->get_error();
	// An end-of-file state is not counted as a failed write; other errors become ERR_CANT_CREATE.
	if (write_err != OK && write_err != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

bool ResourceFormatSaverJSON::recognize(const Ref<Resource> &p_resource) const {
	// Compares the exact class name, so a class derived from JSON is not recognized here, although
	// the cast in the next method would accept it.
	return p_resource.is_valid() && p_resource->get_class_name() == StringName("JSON");
}

void ResourceFormatSaverJSON::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<JSON>(*p_resource)) {
		p_extensions->push_back("json");
	}
}
