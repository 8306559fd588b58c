// The writer of the Variant text. One walk over the value serves two outputs: the pieces a
// caller's sink receives (`write`), and one growing buffer of characters (`write_to_string`),
// which makes the text without a String per piece.

#include "core/variant/variant_parser.h"

#include "core/crypto/crypto_core.h"
#include "core/io/resource.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/string/text_buffer.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/sort_array.h"
#include "core/variant/container_repeat_guard.h"
#include "core/variant/dictionary_entry_stack.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"

#include <cmath>

// Turns a Variant into text by a recursive dispatch on its type. Both entry points at the end
// build a context of output, resource encoder, compat flag and one shared stack of dictionary
// entries, then call writer_dispatch; containers and objects come back to it through writer_value
// with a depth one higher. The output is a template parameter, so the same walk either ends pieces
// for a sink or just grows a buffer. Objects, arrays and dictionaries check the depth and a repeat
// guard before writing their contents, and give null or an empty container when cut. Before an
// encoder or an object's properties are reached, the entry stack is told to copy what it holds.
String VariantWriter::real_to_text(float p_value, bool p_compat) {
	// Negative zero compares equal to zero, so it also becomes "0" and loses its sign.
	if (p_value == 0.0f) {
		return "0";
	}
	// Without compat, negative infinity goes to num_scientific, as positive infinity and NaN do in
	// both modes.
	if (p_compat && std::isinf(p_value) && p_value < 0) {
		return "inf_neg";
	}
	return String::num_scientific(p_value);
}

// The same rules at double width. A float should go to the other overload: widened, 0.1f is
// 0.10000000149011612 and would be written with the digits of that double.
String VariantWriter::real_to_text(double p_value, bool p_compat) {
	if (p_value == 0.0) {
		return "0";
	}
	if (p_compat && std::isinf(p_value) && p_value < 0) {
		return "inf_neg";
	}
	return String::num_scientific(p_value);
}

// Gives Resource("uid", "path") when the path has a uid and Resource("path") otherwise. The path
// is kept beside the uid, and its quotes and backslashes are escaped so that it cannot end the
// quoted text early.
String VariantWriter::resource_reference_text(const String &p_path) {
	const VariantParser::TextServices &services = VariantParser::get_text_services();
	// The service pointer may be unset; an empty uid then selects the form with the path alone.
	const String uid = services.path_to_uid ? services.path_to_uid(p_path) : String();
	if (uid.is_empty()) {
		return "Resource(\"" + p_path.c_escape_multiline() + "\")";
	}
	return "Resource(\"" + uid + "\", \"" + p_path.c_escape_multiline() + "\")";
}

namespace {

// The nesting limit is a failure of the write as a whole, reported under its name.
void writer_report_max_recursion() {
	_err_print_error("write", __FILE__, __LINE__, "Max recursion reached");
}

// A value cut for repeating its containers too often is reported once per call.
void writer_report_repeat_cut(const ContainerRepeatGuard &p_guard) {
	if (p_guard.is_first_repeat_cut()) {
		// Repeat cuts share the message of the depth limit, so the log does not tell the two
		// apart.
		writer_report_max_recursion();
	}
}

// Pieces for a caller's sink: each piece is gathered and handed over when it ends.
class WriterSinkOutput {
public:
	WriterSinkOutput(VariantWriter::WriteSink p_sink, void *p_ud) :
			sink(p_sink), ud(p_ud) {}

	// Takes a length, so the text needs no closing zero; writer_int passes the tail of a local
	// array this way.
	void append_ascii(const char *p_text, int p_length) { piece.append_latin1(Span<char>(p_text, uint64_t(p_length))); }
	void append_chars(const char32_t *p_chars, int p_length) { piece += String(p_chars, p_length); }
	void append(const String &p_text) { piece += p_text; }
	// The piece is emptied after the call, or the next one would carry this text again. Text that
	// no end_piece follows does not reach the sink.
	void end_piece() {
		sink(ud, piece);
		piece = String();
	}

private:
	VariantWriter::WriteSink sink;
	void *ud;
	String piece;
};

// The whole text in one growing buffer; pieces need no ending.
class WriterBufferOutput : public TextBuffer {
public:
	// Lets the shared walk mark the end of a piece at no cost here; the text stays in the buffer
	// until write_to_string takes it.
	_FORCE_INLINE_ void end_piece() {}
};

// What the walk needs at each level besides the value and its depth. It owns nothing: `out` and
// `dictionaries` refer to locals of the entry point, which have to outlive the walk.
template <typename O>
struct WriteContext {
	O &out;
	// May be null. Resources are then written by their file path, and one without a usable path is
	// spelled out property by property.
	VariantWriter::ResourceEncoder encoder;
	void *encoder_ud;
	// Selects "inf_neg" for negative infinity and a list of numbers instead of base64 for byte
	// arrays.
	bool compat;
	// One stack for the whole walk. A nested object can thus have the entries copied for the outer
	// dictionaries that are still being written.
	DictionaryEntryStack *dictionaries;
};

// ---- Pieces of text ----

template <typename O, size_t N>
_FORCE_INLINE_ void writer_literal(O &r_out, const char (&p_text)[N]) {
	// N counts the literal's closing zero, so "Object(" has N = 8 and 7 characters are appended.
	r_out.append_ascii(p_text, int(N - 1));
}

// For text that arrives as a pointer, where the length is no longer part of the type and has to be
// measured.
template <typename O>
_FORCE_INLINE_ void writer_text(O &r_out, const char *p_text) {
	r_out.append_ascii(p_text, int(strlen(p_text)));
}

// The digits of n stand at 2n and 2n + 1: 42 finds '4' at index 84 and '2' at 85. The size is 200
// digits and the closing zero.
constexpr char WRITER_DIGIT_PAIRS[201] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
										 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
										 "8081828384858687888990919293949596979899";

// Fills the buffer from its end, so the digits need no reversing. 12345 stores 45, then 23, then
// the single 1, which leaves position at 19 and a length of 5. The longest case, the lowest
// int64_t, takes 19 digits and a sign, which fits in 24.
template <typename O>
void writer_int(O &r_out, int64_t p_value) {
	char buffer[24];
	int position = 24;
	// Negated as unsigned because the lowest int64_t has no positive counterpart in its own type;
	// modulo 2^64 the subtraction gives 9223372036854775808.
	uint64_t magnitude = p_value < 0 ? 0 - uint64_t(p_value) : uint64_t(p_value);
	// Two digits a step.
	while (magnitude >= 100) {
		const uint64_t pair = magnitude % 100;
		magnitude /= 100;
		position -= 2;
		buffer[position] = WRITER_DIGIT_PAIRS[pair * 2];
		buffer[position + 1] = WRITER_DIGIT_PAIRS[pair * 2 + 1];
	}
	// What remains is 0 to 99. A value of zero skips the loop and must still give one digit, which
	// the else branch writes.
	if (magnitude >= 10) {
		position -= 2;
		buffer[position] = WRITER_DIGIT_PAIRS[magnitude * 2];
		buffer[position + 1] = WRITER_DIGIT_PAIRS[magnitude * 2 + 1];
	} else {
		buffer[--position] = char('0' + magnitude);
	}
	if (p_value < 0) {
		buffer[--position] = '-';
	}
	r_out.append_ascii(buffer + position, 24 - position);
}

// The number text of a real at its own width; with `p_point` an integral value gets ".0".
template <typename O, typename T>
void writer_real(O &r_out, T p_value, bool p_compat, bool p_point = false) {
	// Has to hold the longest number text plus the two characters of ".0". `length` marks the end,
	// not a closing zero.
	char buffer[40];
	int length;
	// Negative zero takes this branch too. With p_point the result grows to "0.0" below.
	if (p_value == T(0)) {
		buffer[0] = '0';
		length = 1;
	} else if (p_compat && std::isinf(p_value) && p_value < 0) {
		memcpy(buffer, "inf_neg", 7);
		length = 7;
	} else {
		length = String::num_scientific_ascii(p_value, buffer);
	}
	// Keeps a FLOAT apart from an INT in the text: 3.0 yields "3" and then "3.0", while a text
	// that already has a point or an exponent is left alone. Infinity and NaN are excluded because
	// ".0" after their names would not form a number.
	if (p_point && std::isfinite(p_value)) {
		bool has_point = false;
		for (int i = 0; i < length; i++) {
			if (buffer[i] == '.' || buffer[i] == 'e' || buffer[i] == 'E') {
				has_point = true;
				break;
			}
		}
		if (!has_point) {
			buffer[length++] = '.';
			buffer[length++] = '0';
		}
	}
	r_out.append_ascii(buffer, length);
}

// A quoted text. Multiline escaping only protects backslashes and quotes; the other form also
// writes the control characters that have a letter as escapes, and apostrophes.
template <typename O>
void writer_quoted(O &r_out, const String &p_text, bool p_multiline) {
	// The callback returns the replacement for one character, or null to keep it. STRING values
	// use the multiline form, so a line break in them stays a real line break; names, node paths
	// and packed strings use the other form and write it as an escape.
	append_quoted_text(r_out, p_text, [p_multiline](char32_t p_char) -> const char * {
		// Past the apostrophe only the backslash is ever escaped.
		if (likely(p_char > '\'' && p_char != '\\')) {
			return nullptr;
		}
		switch (p_char) {
			case '\\':
				return "\\\\";
			case '"':
				return "\\\"";
			case '\'':
				return p_multiline ? nullptr : "\\'";
			case 7:
				return p_multiline ? nullptr : "\\a";
			case 8:
				return p_multiline ? nullptr : "\\b";
			case 9:
				return p_multiline ? nullptr : "\\t";
			case 10:
				return p_multiline ? nullptr : "\\n";
			case 11:
				return p_multiline ? nullptr : "\\v";
			case 12:
				return p_multiline ? nullptr : "\\f";
			case 13:
				return p_multiline ? nullptr : "\\r";
			// The rest, such as a space or '#', has no escape in either form.
			default:
				return nullptr;
		}
	});
}

// "Prefix(" + the components joined by ", " + ")", as one piece.
template <typename O>
void writer_reals(O &r_out, const char *p_prefix, const real_t *p_components, int p_count, bool p_compat) {
	// The prefix brings its own opening parenthesis; only the closing one is added here.
	writer_text(r_out, p_prefix);
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			r_out.append_ascii(", ", 2);
		}
		// p_point stays off for components, so (1, 2.5) under "Vector2(" becomes "Vector2(1, 2.5)"
		// and not "Vector2(1.0, 2.5)".
		writer_real(r_out, p_components[i], p_compat);
	}
	r_out.append_ascii(")", 1);
	r_out.end_piece();
}

// The integer counterpart of writer_reals, which needs no compat flag: 3 and -4 under "Vector2i("
// give "Vector2i(3, -4)".
template <typename O>
void writer_ints(O &r_out, const char *p_prefix, const int32_t *p_components, int p_count) {
	writer_text(r_out, p_prefix);
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			r_out.append_ascii(", ", 2);
		}
		writer_int(r_out, p_components[i]);
	}
	r_out.append_ascii(")", 1);
	r_out.end_piece();
}

// One element of a packed array, as its own piece.
template <typename O>
void writer_element(O &r_out, uint8_t p_value, bool) { writer_int(r_out, p_value); }
// writer_packed picks among these overloads by the element type of its Vector, so a new packed
// type needs an overload of its own. The unnamed flag keeps the signature the same for all of
// them.
template <typename O>
void writer_element(O &r_out, int32_t p_value, bool) { writer_int(r_out, p_value); }
template <typename O>
void writer_element(O &r_out, int64_t p_value, bool) { writer_int(r_out, p_value); }
// Stays at 32-bit width; a detour through double would write the digits of the widened value.
template <typename O>
void writer_element(O &r_out, float p_value, bool p_compat) { writer_real(r_out, p_value, p_compat); }
template <typename O>
void writer_element(O &r_out, double p_value, bool p_compat) { writer_real(r_out, p_value, p_compat); }
// Control characters are escaped here, unlike in a plain STRING value, which uses the multiline
// form.
template <typename O>
void writer_element(O &r_out, const String &p_value, bool) { writer_quoted(r_out, p_value, false); }

// Components without parentheses, because packed vectors form one flat list: (1, 2) and (3, 4)
// become "PackedVector2Array(1, 2, 3, 4)". Ending the piece is left to writer_packed, so a whole
// vector makes one piece.
template <typename O>
void writer_real_list(O &r_out, const real_t *p_components, int p_count, bool p_compat) {
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			r_out.append_ascii(", ", 2);
		}
		writer_real(r_out, p_components[i], p_compat);
	}
}

// Reads on from the address of x, so this and the next two overloads depend on the components
// lying side by side as real_t in the order x, y, z, w.
template <typename O>
void writer_element(O &r_out, const Vector2 &p_value, bool p_compat) { writer_real_list(r_out, &p_value.x, 2, p_compat); }
template <typename O>
void writer_element(O &r_out, const Vector3 &p_value, bool p_compat) { writer_real_list(r_out, &p_value.x, 3, p_compat); }
template <typename O>
void writer_element(O &r_out, const Vector4 &p_value, bool p_compat) { writer_real_list(r_out, &p_value.x, 4, p_compat); }
template <typename O>
void writer_element(O &r_out, const Color &p_value, bool p_compat) {
	// The channels are converted one by one rather than read through a pointer, so their own type
	// need not be real_t.
	const real_t components[4] = { p_value.r, p_value.g, p_value.b, p_value.a };
	writer_real_list(r_out, components, 4, p_compat);
}

// Packed arrays are streamed: the prefix, then one piece per element and per separator.
template <typename O, typename T>
void writer_packed(const WriteContext<O> &p_context, const char *p_prefix, const Vector<T> &p_elements) {
	O &out = p_context.out;
	writer_text(out, p_prefix);
	out.end_piece();
	// Not read when the array is empty: the loop is skipped, and just the prefix and the closing
	// parenthesis are written.
	const T *elements = p_elements.ptr();
	for (int64_t i = 0; i < p_elements.size(); i++) {
		if (i > 0) {
			out.append_ascii(", ", 2);
			out.end_piece();
		}
		writer_element(out, elements[i], p_context.compat);
		out.end_piece();
	}
	out.append_ascii(")", 1);
	out.end_piece();
}

// With compat the bytes are listed as numbers; otherwise they become one quoted base64 text, so
// the bytes 1, 2, 3 give PackedByteArray("AQID").
template <typename O>
void writer_byte_array(const WriteContext<O> &p_context, const PackedByteArray &p_bytes) {
	if (p_context.compat) {
		writer_packed(p_context, "PackedByteArray(", p_bytes);
		return;
	}
	O &out = p_context.out;
	writer_literal(out, "PackedByteArray(");
	out.end_piece();
	// An empty array gets no quotes, so both forms write it as "PackedByteArray()".
	if (!p_bytes.is_empty()) {
		out.append_ascii("\"", 1);
		out.end_piece();
		out.append(CryptoCore::b64_encode_str(p_bytes.ptr(), size_t(p_bytes.size())));
		out.end_piece();
		out.append_ascii("\"", 1);
		out.end_piece();
	}
	out.append_ascii(")", 1);
	out.end_piece();
}

// For a literal that is a complete piece. Use writer_literal instead when more text has to join
// the same piece.
template <typename O, size_t N>
_FORCE_INLINE_ void writer_one_piece(O &r_out, const char (&p_text)[N]) {
	r_out.append_ascii(p_text, int(N - 1));
	r_out.end_piece();
}

// For text chosen at run time: "true" and "false" differ in length, so a conditional between them
// yields a pointer and not an array that writer_one_piece could take.
template <typename O>
void writer_text_piece(O &r_out, const char *p_text) {
	writer_text(r_out, p_text);
	r_out.end_piece();
}

// ---- Values that hold other values ----

template <typename O>
void writer_value(const WriteContext<O> &p_context, const Variant &p_value, int p_recursion_count);

// The text the encoder, or else the resource's own file path, gives for a resource; "" when
// neither covers it.
template <typename O>
String writer_resource_text(const WriteContext<O> &p_context, Resource *p_resource) {
	String text;
	// The encoder has the first say. An empty answer from it is not an error; it falls through to
	// the file path.
	if (p_context.encoder) {
		text = p_context.encoder(p_context.encoder_ud, Ref<Resource>(p_resource));
	}
	// If this fails too, the empty text leaves the choice to the caller: writer_object lists the
	// properties, writer_element_type reports an error and writes the class name.
	if (text.is_empty() && p_resource->get_path().is_resource_file()) {
		text = VariantWriter::resource_reference_text(p_resource->get_path());
	}
	return text;
}

// Writes a resource as a reference where it can, and other objects as
// Object(Class,"name":value,...) followed by a line break. Each early exit still writes a complete
// value, so the text around it keeps its form.
template <typename O>
void writer_object(const WriteContext<O> &p_context, const Variant &p_value, int p_recursion_count) {
	O &out = p_context.out;
	// A value at exactly the maximum depth is still written; the next level down becomes null.
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		writer_report_max_recursion();
		writer_one_piece(out, "null");
		return;
	}
	// Null for an empty object value and for one whose object has since been freed.
	Object *object = p_value.get_validated_object();
	if (object == nullptr) {
		writer_one_piece(out, "null");
		return;
	}
	// A named local, so it stays alive while the properties below are written and an object that
	// leads back to itself meets the guard again.
	const ContainerRepeatGuard guard(ContainerRepeatGuard::VARIANT_WRITER, object);
	if (unlikely(guard.is_cut())) {
		writer_report_repeat_cut(guard);
		writer_one_piece(out, "null");
		return;
	}
	// The encoder, the property list and the getters below may change a dictionary that is half
	// written further up. The stack refers to keys and values through pointers, so the entries are
	// copied before such code can run.
	p_context.dictionaries->copy_entries();
	if (Resource *resource = cast_to<Resource>(object)) {
		const String reference = writer_resource_text(p_context, resource);
		if (!reference.is_empty()) {
			out.append(reference);
			out.end_piece();
			return;
		}
	}

	writer_literal(out, "Object(");
	out.append(String(object->get_class_name()));
	out.append_ascii(",", 1);
	out.end_piece();
	List<PropertyInfo, DefaultAllocator> properties;
	object->get_property_list(&properties);
	bool first = true;
	for (const PropertyInfo &property : properties) {
		// Either flag is enough for a property to be written.
		if (!(property.usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE))) {
			continue;
		}
		// Tracks properties written, not properties listed, so a skipped one at the start leaves
		// no stray comma.
		if (!first) {
			writer_one_piece(out, ",");
		}
		first = false;
		out.append_ascii("\"", 1);
		out.append(property.name);
		out.append_ascii("\":", 2);
		out.end_piece();
		// The result of get lives until this call returns, so the value stays valid even if
		// writing it changes the object.
		writer_value(p_context, object->get(StringName(property.name)), p_recursion_count + 1);
	}
	// The line break belongs to the value and appears inside arrays and dictionaries as well.
	writer_one_piece(out, ")\n");
}

// The element type of one side of a typed container: its script's reference, else its class
// name, else its built-in type's name ("Variant" for the untyped side of a dictionary typed
// on the other side).
template <typename O>
void writer_element_type(const WriteContext<O> &p_context, Variant::Type p_builtin, const StringName &p_class_name, const Variant &p_script, const char *p_unencodable_message, bool p_untyped_is_variant) {
	O &out = p_context.out;
	// A side without a script holds an empty object value: nothing to look up.
	if (!p_script.is_null()) {
		// Must come before the lookup and the encoder call below, since the encoder is the
		// caller's code and outer dictionaries may be half written.
		p_context.dictionaries->copy_entries();
	}
	const Ref<Script> script = p_script.is_null() ? Ref<Script>() : Script::from_variant(p_script);
	if (script.is_valid()) {
		const String reference = writer_resource_text(p_context, script.ptr());
		if (!reference.is_empty()) {
			out.append(reference);
			out.end_piece();
			return;
		}
		// The walk goes on after this error: the class name fills the place, so the brackets
		// around the type are still completed.
		_err_print_error("write", __FILE__, __LINE__, p_unencodable_message);
		out.append(String(p_class_name));
		out.end_piece();
		return;
	}
	if (!p_class_name.is_empty()) {
		out.append(String(p_class_name));
	} else if (p_builtin == Variant::NIL && p_untyped_is_variant) {
		// Reached for a dictionary with one typed side, such as Dictionary[int, Variant]. Arrays
		// pass false for the flag and are written by type name.
		writer_literal(out, "Variant");
	} else {
		out.append(Variant::get_type_name(p_builtin));
	}
	out.end_piece();
}

// Writing a value runs code of its own only through an object's properties, which an object
// value or a container holding one reaches. Values of the other types are written in place.
_FORCE_INLINE_ bool writer_may_run_code(const Variant &p_value) {
	const Variant::Type type = p_value.get_type();
	// Looks at the outer type alone, so an array of plain integers counts as well.
	return type == Variant::OBJECT || type == Variant::ARRAY || type == Variant::DICTIONARY;
}

// The key order used for sorting. Its shortcuts have to agree with the full comparisons, or the
// sorter would work with a contradictory order.
struct WriterEntryOrder {
	_FORCE_INLINE_ bool operator()(const DictionaryEntryRef &p_lhs, const DictionaryEntryRef &p_rhs) const {
		// Two String keys, the common case, compare their texts in place.
		if (p_lhs.key->get_type() == Variant::STRING && p_rhs.key->get_type() == Variant::STRING) {
			const String &lhs = *VariantPayload::get<String>(p_lhs.key);
			const String &rhs = *VariantPayload::get<String>(p_rhs.key);
			// Most keys differ in their first character.
			if (lhs.length() > 0 && rhs.length() > 0 && lhs.ptr()[0] != rhs.ptr()[0]) {
				// Character codes are compared as unsigned numbers: "apple" and "bob" are settled
				// here by 'a' before 'b', while "apple" and "axe" need the full comparison.
				return uint32_t(lhs.ptr()[0]) < uint32_t(rhs.ptr()[0]);
			}
			// Also handles empty keys, which the length checks above keep away from the read of a
			// first character.
			return lhs < rhs;
		}
		// Covers pairs in which at least one key is not a String.
		return StringLikeVariantOrder::compare(*p_lhs.key, *p_rhs.key);
	}
};

// One key or value of a dictionary entry. One that may run code is written from a copy: the
// code may remove the entry.
template <typename O>
_FORCE_INLINE_ void writer_entry_part(const WriteContext<O> &p_context, const Variant &p_part, int p_recursion_count) {
	if (writer_may_run_code(p_part)) {
		// Held on this frame, so the reference passed down outlives the entry. Copying an object
		// or container value shares its contents and does not duplicate them.
		const Variant copy = p_part;
		writer_value(p_context, copy, p_recursion_count);
	} else {
		writer_value(p_context, p_part, p_recursion_count);
	}
}

// Writes the part in braces. Depth, repeats and emptiness are checked before the push, so the
// early returns leave the stack as it was; after the push, control has to reach the pop at the
// end.
template <typename O>
void writer_dictionary_entries(const WriteContext<O> &p_context, const Dictionary &p_dictionary, int p_recursion_count) {
	O &out = p_context.out;
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		writer_report_max_recursion();
		writer_one_piece(out, "{}");
		return;
	}
	// The id stands for the shared contents, so two Dictionary values over the same data count as
	// one container.
	const ContainerRepeatGuard guard(ContainerRepeatGuard::VARIANT_WRITER, reinterpret_cast<const void *>(p_dictionary.id()));
	if (unlikely(guard.is_cut())) {
		writer_report_repeat_cut(guard);
		writer_one_piece(out, "{}");
		return;
	}
	if (p_dictionary.is_empty()) {
		writer_one_piece(out, "{}");
		return;
	}
	// Entries are sorted by key, so the text does not depend on insertion order.
	DictionaryEntryStack &stack = *p_context.dictionaries;
	DictionaryEntryFrame frame;
	// The frame marks this dictionary's slice of the shared list by its start and count; entries
	// of outer dictionaries lie outside it.
	stack.push(p_dictionary, frame);
	IntroSorter<DictionaryEntryRef, WriterEntryOrder> sorter;
	// Sorts references within this slice, which leaves the dictionary's own order unchanged.
	sorter.sort(stack.entries.ptr() + frame.begin, int64_t(frame.count));

	// Entries "b": 1 and "a": 2 come out with "a" first, each on its own line between the braces
	// and with no comma after the last.
	writer_one_piece(out, "{\n");
	// Runs over the entries taken at the push, not over the live dictionary, which property code
	// may change meanwhile.
	for (uint32_t i = 0; i < frame.count; i++) {
		// Entries are looked up anew after each part: nested dictionaries may have grown the
		// shared list, and writing the key may have copied them.
		writer_entry_part(p_context, *stack.entries[frame.begin + i].key, p_recursion_count + 1);
		writer_one_piece(out, ": ");
		writer_entry_part(p_context, *stack.entries[frame.begin + i].value, p_recursion_count + 1);
		if (i + 1 < frame.count) {
			writer_one_piece(out, ",\n");
		} else {
			writer_one_piece(out, "\n");
		}
	}
	writer_one_piece(out, "}");
	// Nested dictionaries have popped their frames by now, so this one is on top again.
	stack.pop(frame);
}

// Adds the type wrapper, as in Dictionary[String, int]({...}). The wrapper comes before the depth
// and repeat checks, so a typed dictionary that is cut still names its types around "{}".
template <typename O>
void writer_dictionary(const WriteContext<O> &p_context, const Dictionary &p_dictionary, int p_recursion_count) {
	O &out = p_context.out;
	const bool typed = p_dictionary.is_typed();
	if (typed) {
		writer_one_piece(out, "Dictionary[");
		writer_element_type(p_context, Variant::Type(p_dictionary.get_typed_key_builtin()), p_dictionary.get_typed_key_class_name(), p_dictionary.get_typed_key_script(), "Failed to encode a path to a custom script for a dictionary key type.", true);
		writer_one_piece(out, ", ");
		writer_element_type(p_context, Variant::Type(p_dictionary.get_typed_value_builtin()), p_dictionary.get_typed_value_class_name(), p_dictionary.get_typed_value_script(), "Failed to encode a path to a custom script for a dictionary value type.", true);
		writer_one_piece(out, "](");
	}
	// The wrapper is not a level of nesting, so the depth is passed on unchanged.
	writer_dictionary_entries(p_context, p_dictionary, p_recursion_count);
	if (typed) {
		writer_one_piece(out, ")");
	}
}

// Writes the part in square brackets under the same depth and repeat rules as dictionaries, but
// walks the live array instead of a list of entries.
template <typename O>
void writer_array_elements(const WriteContext<O> &p_context, const Array &p_array, int p_recursion_count) {
	O &out = p_context.out;
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		writer_report_max_recursion();
		writer_one_piece(out, "[]");
		return;
	}
	const ContainerRepeatGuard guard(ContainerRepeatGuard::VARIANT_WRITER, reinterpret_cast<const void *>(p_array.id()));
	if (unlikely(guard.is_cut())) {
		writer_report_repeat_cut(guard);
		writer_one_piece(out, "[]");
		return;
	}
	writer_one_piece(out, "[");
	int size = p_array.size();
	for (int i = 0; i < size; i++) {
		// The separator goes before an element and not after it, so an array that shrinks during
		// the walk leaves no trailing comma.
		if (i > 0) {
			writer_one_piece(out, ", ");
		}
		const Variant &element = p_array[i];
		if (writer_may_run_code(element)) {
			// A copy: writing an object's properties may change the array.
			const Variant copy = element;
			writer_value(p_context, copy, p_recursion_count + 1);
			// Read again because property code may have resized the array: if it shrinks from 5 to
			// 2 while element 1 is written, the loop stops there. Plain elements run no such code
			// and keep the known size.
			size = p_array.size();
		} else {
			writer_value(p_context, element, p_recursion_count + 1);
		}
	}
	writer_one_piece(out, "]");
}

// The array counterpart of writer_dictionary, giving for example Array[int]([1, 2]). A typed array
// has a definite element type, hence the false for the untyped case.
template <typename O>
void writer_array(const WriteContext<O> &p_context, const Array &p_array, int p_recursion_count) {
	O &out = p_context.out;
	const bool typed = p_array.is_typed();
	if (typed) {
		writer_one_piece(out, "Array[");
		writer_element_type(p_context, Variant::Type(p_array.get_typed_builtin()), p_array.get_typed_class_name(), p_array.get_typed_script(), "Failed to encode a path to a custom script for an array type.", false);
		writer_one_piece(out, "](");
	}
	writer_array_elements(p_context, p_array, p_recursion_count);
	if (typed) {
		writer_one_piece(out, ")");
	}
}

// The math types, one piece each. Kept out of the recursive dispatch, whose frame every level
// of nesting pays.
template <typename O>
_NO_INLINE_ void writer_math(O &out, const Variant &p_variant, bool compat) {
	// Each case flattens its value into a local list; the order of that list is the order in the
	// text, so changing it changes the format.
	switch (p_variant.get_type()) {
		case Variant::VECTOR2: {
			const Vector2 v = p_variant;
			const real_t c[] = { v.x, v.y };
			writer_reals(out, "Vector2(", c, 2, compat);
		} break;
		case Variant::VECTOR2I: {
			const Vector2i v = p_variant;
			const int32_t c[] = { v.x, v.y };
			writer_ints(out, "Vector2i(", c, 2);
		} break;
		case Variant::RECT2: {
			const Rect2 r = p_variant;
			const real_t c[] = { r.position.x, r.position.y, r.size.x, r.size.y };
			writer_reals(out, "Rect2(", c, 4, compat);
		} break;
		case Variant::RECT2I: {
			const Rect2i r = p_variant;
			const int32_t c[] = { r.position.x, r.position.y, r.size.x, r.size.y };
			writer_ints(out, "Rect2i(", c, 4);
		} break;
		case Variant::VECTOR3: {
			const Vector3 v = p_variant;
			const real_t c[] = { v.x, v.y, v.z };
			writer_reals(out, "Vector3(", c, 3, compat);
		} break;
		case Variant::VECTOR3I: {
			const Vector3i v = p_variant;
			const int32_t c[] = { v.x, v.y, v.z };
			writer_ints(out, "Vector3i(", c, 3);
		} break;
		case Variant::TRANSFORM2D: {
			const Transform2D t = p_variant;
			// Column by column, x before y, so the origin is the last pair.
			const real_t c[] = { t.columns[0].x, t.columns[0].y, t.columns[1].x, t.columns[1].y, t.columns[2].x, t.columns[2].y };
			writer_reals(out, "Transform2D(", c, 6, compat);
		} break;
		case Variant::VECTOR4: {
			const Vector4 v = p_variant;
			const real_t c[] = { v.x, v.y, v.z, v.w };
			writer_reals(out, "Vector4(", c, 4, compat);
		} break;
		case Variant::VECTOR4I: {
			const Vector4i v = p_variant;
			const int32_t c[] = { v.x, v.y, v.z, v.w };
			writer_ints(out, "Vector4i(", c, 4);
		} break;
		case Variant::PLANE: {
			const Plane p = p_variant;
			const real_t c[] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			writer_reals(out, "Plane(", c, 4, compat);
		} break;
		case Variant::QUATERNION: {
			const Quaternion q = p_variant;
			const real_t c[] = { q.x, q.y, q.z, q.w };
			writer_reals(out, "Quaternion(", c, 4, compat);
		} break;
		case Variant::AABB: {
			const ::AABB b = p_variant;
			const real_t c[] = { b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z };
			writer_reals(out, "AABB(", c, 6, compat);
		} break;
		case Variant::BASIS: {
			const Basis b = p_variant;
			real_t c[9];
			for (int i = 0; i < 9; i++) {
				// Row by row: i = 5 reads rows[1][2].
				c[i] = b.rows[i / 3][i % 3];
			}
			writer_reals(out, "Basis(", c, 9, compat);
		} break;
		case Variant::TRANSFORM3D: {
			const Transform3D t = p_variant;
			real_t c[12];
			for (int i = 0; i < 9; i++) {
				// The nine basis values come first, in the same row order as BASIS, and the origin
				// fills places 9 to 11.
				c[i] = t.basis.rows[i / 3][i % 3];
			}
			c[9] = t.origin.x;
			c[10] = t.origin.y;
			c[11] = t.origin.z;
			writer_reals(out, "Transform3D(", c, 12, compat);
		} break;
		case Variant::PROJECTION: {
			const Projection p = p_variant;
			real_t c[16];
			for (int i = 0; i < 16; i++) {
				// Column by column, unlike the rows of a Basis: i = 6 reads columns[1][2].
				c[i] = p.columns[i / 4][i % 4];
			}
			writer_reals(out, "Projection(", c, 16, compat);
		} break;
		case Variant::COLOR: {
			const Color color = p_variant;
			const real_t c[] = { color.r, color.g, color.b, color.a };
			writer_reals(out, "Color(", c, 4, compat);
		} break;
		// writer_dispatch sends just the types listed above. A new math type has to be added to
		// both switches, or it would pass here without writing anything.
		default:
			break;
	}
}

// Writes one value; false for a type number outside the 39 types (nothing written).
template <typename O>
bool writer_dispatch(const WriteContext<O> &p_context, const Variant &p_variant, int p_recursion_count) {
	O &out = p_context.out;
	const bool compat = p_context.compat;
	// Each kind of value has to end its last piece, or a sink would receive that text joined to
	// the next piece, or not at all.
	switch (p_variant.get_type()) {
		case Variant::NIL:
			writer_one_piece(out, "null");
			break;
		case Variant::BOOL:
			writer_text_piece(out, bool(p_variant) ? "true" : "false");
			break;
		case Variant::INT:
			writer_int(out, int64_t(p_variant));
			out.end_piece();
			break;
		case Variant::FLOAT: {
			// A value a 32-bit float holds exactly is written with the shorter 32-bit digits.
			const double value = double(p_variant);
			const float narrowed = float(value);
			// 0.5 survives the trip through float and takes the 32-bit path; the double 0.1 comes
			// back as 0.10000000149011612 and keeps its 64-bit digits. 1e300 narrows to infinity
			// and NaN is unequal to itself, so both stay on the double path.
			if (double(narrowed) == value) {
				writer_real(out, narrowed, compat, true);
			} else {
				writer_real(out, value, compat, true);
			}
			out.end_piece();
		} break;
		case Variant::STRING:
			// The payload is read in place without copying the String, which is valid because the
			// case has already fixed the type.
			writer_quoted(out, *VariantPayload::get<String>(&p_variant), true);
			out.end_piece();
			break;
		case Variant::VECTOR2:
		case Variant::VECTOR2I:
		case Variant::RECT2:
		case Variant::RECT2I:
		case Variant::VECTOR3:
		case Variant::VECTOR3I:
		case Variant::TRANSFORM2D:
		case Variant::VECTOR4:
		case Variant::VECTOR4I:
		case Variant::PLANE:
		case Variant::QUATERNION:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM3D:
		case Variant::PROJECTION:
		case Variant::COLOR:
			writer_math(out, p_variant, compat);
			break;
		case Variant::STRING_NAME:
			// The mark sets a name apart from a plain string: &"idle" against "idle".
			out.append_ascii("&", 1);
			writer_quoted(out, String(p_variant), false);
			out.end_piece();
			break;
		case Variant::NODE_PATH:
			writer_literal(out, "NodePath(");
			writer_quoted(out, String(p_variant), false);
			out.append_ascii(")", 1);
			out.end_piece();
			break;
		case Variant::RID: {
			const uint64_t id = ::RID(p_variant).get_id();
			// A zero id means the RID refers to nothing, so no number is written.
			if (id == 0) {
				writer_one_piece(out, "RID()");
			} else {
				writer_literal(out, "RID(");
				writer_int(out, int64_t(id));
				out.append_ascii(")", 1);
				out.end_piece();
			}
		} break;
		case Variant::OBJECT:
			writer_object(p_context, p_variant, p_recursion_count);
			break;
		case Variant::CALLABLE:
			// Target and method are left out of the text, so a callable or signal cannot be
			// restored from it.
			writer_one_piece(out, "Callable()");
			break;
		case Variant::SIGNAL:
			writer_one_piece(out, "Signal()");
			break;
		case Variant::DICTIONARY:
			writer_dictionary(p_context, *VariantPayload::get<Dictionary>(&p_variant), p_recursion_count);
			break;
		case Variant::ARRAY:
			writer_array(p_context, *VariantPayload::get<Array>(&p_variant), p_recursion_count);
			break;
		case Variant::PACKED_BYTE_ARRAY:
			writer_byte_array(p_context, *VariantPayload::get<PackedByteArray>(&p_variant));
			break;
		case Variant::PACKED_INT32_ARRAY:
			writer_packed(p_context, "PackedInt32Array(", *VariantPayload::get<PackedInt32Array>(&p_variant));
			break;
		case Variant::PACKED_INT64_ARRAY:
			writer_packed(p_context, "PackedInt64Array(", *VariantPayload::get<PackedInt64Array>(&p_variant));
			break;
		case Variant::PACKED_FLOAT32_ARRAY:
			writer_packed(p_context, "PackedFloat32Array(", *VariantPayload::get<PackedFloat32Array>(&p_variant));
			break;
		case Variant::PACKED_FLOAT64_ARRAY:
			writer_packed(p_context, "PackedFloat64Array(", *VariantPayload::get<PackedFloat64Array>(&p_variant));
			break;
		case Variant::PACKED_STRING_ARRAY:
			writer_packed(p_context, "PackedStringArray(", *VariantPayload::get<PackedStringArray>(&p_variant));
			break;
		case Variant::PACKED_VECTOR2_ARRAY:
			writer_packed(p_context, "PackedVector2Array(", *VariantPayload::get<PackedVector2Array>(&p_variant));
			break;
		case Variant::PACKED_VECTOR3_ARRAY:
			writer_packed(p_context, "PackedVector3Array(", *VariantPayload::get<PackedVector3Array>(&p_variant));
			break;
		case Variant::PACKED_COLOR_ARRAY:
			writer_packed(p_context, "PackedColorArray(", *VariantPayload::get<PackedColorArray>(&p_variant));
			break;
		case Variant::PACKED_VECTOR4_ARRAY:
			writer_packed(p_context, "PackedVector4Array(", *VariantPayload::get<PackedVector4Array>(&p_variant));
			break;
		default:
			// Returned before anything is written, so a caller can still report the type and leave
			// its output empty.
			return false;
	}
	return true;
}

// Nested values: the outermost call alone reports an unknown type (a nested one cannot occur).
template <typename O>
void writer_value(const WriteContext<O> &p_context, const Variant &p_value, int p_recursion_count) {
	writer_dispatch(p_context, p_value, p_recursion_count);
}

// A sink that drops its pieces; write_to_string passes it to write just to get that function's
// error report.
Error writer_discard_piece(void *, const String &) {
	return OK;
}

} // namespace

// p_recursion_count is the starting depth: a caller that is itself inside a nested write passes
// its own level, so the limit covers the whole depth.
Error VariantWriter::write(const Variant &p_variant, WriteSink p_store_string_func, void *p_store_string_ud, ResourceEncoder p_encode_res_func, void *p_encode_res_ud, int p_recursion_count, bool p_compat) {
	WriterSinkOutput out(p_store_string_func, p_store_string_ud);
	DictionaryEntryStack dictionaries;
	// Filled by position, so the order here has to follow the fields of WriteContext.
	const WriteContext<WriterSinkOutput> context = { out, p_encode_res_func, p_encode_res_ud, p_compat, &dictionaries };
	if (unlikely(!writer_dispatch(context, p_variant, p_recursion_count))) {
		FAIL_ALWAYS_V_MSG(ERR_BUG, "Unknown variant type");
	}
	return OK;
}

// Builds the whole text before handing it over. The result is cleared first, so it is empty when
// an unknown type makes the call fail.
Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, ResourceEncoder p_encode_res_func, void *p_encode_res_ud, bool p_compat) {
	r_string = String();
	WriterBufferOutput out;
	DictionaryEntryStack dictionaries;
	const WriteContext<WriterBufferOutput> context = { out, p_encode_res_func, p_encode_res_ud, p_compat, &dictionaries };
	if (unlikely(!writer_dispatch(context, p_variant, 0))) {
		// Reported as the sink form reports it; nothing is written.
		return write(p_variant, writer_discard_piece, nullptr, nullptr, nullptr, 0, p_compat);
	}
	r_string = out.take();
	return OK;
}
