/*
 * Turns Variants into a binary format made of 4-byte aligned fields and back, and converts floats
 * to and from half precision. A value is a header word with type code and flags, followed by its
 * payload; containers and full object records nest further values, and a depth count ends runaway
 * nesting. encode_variant measures when given a null buffer and writes when given a real one, so a
 * caller can size the buffer first. decode_variant reads the header and passes a cursor (position,
 * bytes left, bytes used) to one of four payload readers. Field order and flags must agree between
 * writer and reader, so both sides have to change together.
 */
#include "core/io/marshalls.h"

#include "core/errors/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/container_type_validate.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cmath>
#include <type_traits>

// A check whose report text is fixed although this code tests it differently: the nesting
// limit of this format, and the class and script-path look-ups made through helpers.
#define MARSHALLS_FAIL_IF_V_TEXT(m_cond, m_text, m_retval)                                                                  \
	if (unlikely(m_cond)) {                                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" m_text "\" is true. Returning: " _STR(m_retval)); \
		return m_retval;                                                                                                    \
	}                                                                                                                       \
	_ERR_STATEMENT_END
// The same check with an added explanation. The tested and the printed condition may differ: the
// depth checks compare with MARSHALLS_MAX_DEPTH but report Variant::MAX_RECURSION_DEPTH.
#define MARSHALLS_FAIL_IF_V_TEXT_MSG(m_cond, m_text, m_retval, m_msg)                                                              \
	if (unlikely(m_cond)) {                                                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" m_text "\" is true. Returning: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                           \
	}                                                                                                                              \
	_ERR_STATEMENT_END

// The format's helpers. A named namespace keeps them apart from other sources of the unity batch
// while the reports name them plainly (`_decode_string`).
namespace marshalls_format {

// The header word: the type code in bits 0-7, then flags whose meaning depends on the type.
constexpr uint32_t HEADER_TYPE_MASK = 0xFF;
// The writer sets it for INT and FLOAT values that do not survive 32 bits. For vectors, matrices
// and similar types it always writes 32-bit reals, while the reader takes both widths.
constexpr uint32_t HEADER_WIDE_BIT = 1 << 16; // INT, FLOAT, real types: 64-bit numbers.
// Shares its bit with HEADER_WIDE_BIT, so the flag means nothing until the type code is known.
constexpr uint32_t HEADER_OBJECT_ID_BIT = 1 << 16; // OBJECT: the payload is an identifier.
// Two bits per typing. A dictionary with built-in typed keys (1) and class typed values (2) has
// the flags 1 << 16 | 2 << 18 = 0x90000 on top of its type code.
constexpr uint32_t HEADER_ELEMENT_TYPING_SHIFT = 16; // ARRAY element, DICTIONARY key typing.
constexpr uint32_t HEADER_VALUE_TYPING_SHIFT = 18; // DICTIONARY value typing.
constexpr uint32_t HEADER_TYPING_MASK = 3;

// These values are stored in the header, so their order is part of the format. They also decide
// what follows it: nothing, a type code word, a class name string, or a script path string.
enum MarshallsTyping : uint32_t {
	TYPING_NONE,
	TYPING_BUILTIN,
	TYPING_CLASS,
	TYPING_SCRIPT,
};

// Whether full object records of the class can be made: EncodedObjectAsID always, any other
// class when ClassDB can create it by name (an unknown name is refused without asking it).
bool marshalls_can_instantiate(const StringName &p_class) {
	// Handled apart from ClassDB here and in marshalls_instantiate; the two functions must keep
	// accepting the same classes.
	if (p_class == EncodedObjectAsID::get_class_static()) {
		return true;
	}
	return ClassDB::class_exists(p_class) && ClassDB::can_instantiate(p_class);
}

// Returns a bare pointer that the caller owns and has to check for null.
Object *marshalls_instantiate(const StringName &p_class) {
	if (p_class == EncodedObjectAsID::get_class_static()) {
		return memnew(EncodedObjectAsID);
	}
	return ClassDB::instantiate(p_class);
}

// Whether the path names a script the resource loader can give: under "res://" and known to it.
bool marshalls_script_path_valid(const String &p_path) {
	return !p_path.is_empty() && p_path.begins_with("res://") && ResourceLoader::exists(p_path, "Script");
}

Ref<Script> marshalls_load_script(const String &p_path) {
	// The reuse mode takes a script that is already cached, so objects decoded from the same path
	// share one script.
	return ResourceLoader::load(p_path, "Script", ResourceFormatLoader::CACHE_MODE_REUSE);
}

// Moves past p_step bytes of the input. A packed byte array counts padding that the input may
// lack at its very end, so the step can exceed what is left; the position stops at the end.
_FORCE_INLINE_ void marshalls_advance(const uint8_t *&r_buf, int &r_len, int &r_used, int p_step) {
	// With 3 bytes left and a step of 4, the position moves by 3 and r_len becomes 0, but r_used
	// still grows by 4. The used count therefore follows the padded layout and not the bytes
	// actually present.
	const int take = p_step < r_len ? p_step : r_len;
	r_buf += take;
	r_len -= take;
	r_used += p_step;
}

// ---- Reading ----

Error _decode_string(const uint8_t *&r_buf, int &r_len, int &r_used, String &r_string) {
	// Works on copies of the cursor, so on any failure the caller's position and r_string stay as
	// they were.
	const uint8_t *buf = r_buf;
	int len = r_len;
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	// Read as signed: a count of 2^31 or more turns negative and is refused below.
	const int32_t strlen = int32_t(decode_uint32(buf));
	int32_t pad = 0;
	// Padding up to the next multiple of 4: a count of 5 gives 5 % 4 = 1 and so 3 bytes, while a
	// count of 8 needs none.
	if (strlen % 4) {
		pad = 4 - strlen % 4;
	}
	buf += 4;
	len -= 4;
	// Must come before the next check, whose sum strlen + pad could otherwise overflow.
	FAIL_IF_V(((int32_t)(pad)) < 0 || ((int32_t)(strlen)) < 0 || ((int32_t)(strlen)) > 2147483647 - ((int32_t)(pad)), ERR_FILE_EOF);
	// Here the padding has to be present, unlike that of a packed byte array at the end of the
	// input.
	FAIL_IF_V(strlen < 0 || strlen + pad > len, ERR_FILE_EOF);

	String str;
	FAIL_IF_V(str.append_utf8((const char *)buf, strlen) != OK, ERR_INVALID_DATA);
	r_string = str;
	// For 5 bytes of text the step is 4 + 5 + 3 = 12.
	marshalls_advance(r_buf, r_len, r_used, 4 + strlen + pad);
	return OK;
}

// Reads what the typing bits announce and fills r_type; TYPING_NONE consumes nothing and leaves
// r_type as the caller made it. Without p_allow_objects every object typing becomes
// EncodedObjectAsID, because that is the class the elements themselves decode to.
Error _decode_container_type(const uint8_t *&r_buf, int &r_len, int &r_used, bool p_allow_objects, uint32_t p_typing, ContainerType &r_type) {
	switch (p_typing) {
		case TYPING_NONE:
			return OK;
		case TYPING_BUILTIN: {
			FAIL_IF_V(r_len < 4, ERR_INVALID_DATA);
			const uint32_t bt = decode_uint32(r_buf);
			marshalls_advance(r_buf, r_len, r_used, 4);
			// The code comes from the data, so its range is checked before it is cast to
			// Variant::Type.
			FAIL_UNSIGNED_INDEX_V(bt, Variant::VARIANT_MAX, ERR_INVALID_DATA);
			r_type.builtin_type = Variant::Type(bt);
			if (!p_allow_objects && bt == Variant::OBJECT) {
				r_type.class_name = EncodedObjectAsID::get_class_static();
			}
			return OK;
		}
		case TYPING_CLASS: {
			String str;
			const Error err = _decode_string(r_buf, r_len, r_used, str);
			if (err != OK) {
				return err;
			}
			r_type.builtin_type = Variant::OBJECT;
			// The name is consumed in both cases, even when it is replaced, so that the cursor
			// lands on the next field.
			r_type.class_name = p_allow_objects ? StringName(str) : EncodedObjectAsID::get_class_static();
			return OK;
		}
		// p_typing was masked to two bits by the callers, so what arrives here is TYPING_SCRIPT.
		default: {
			String path;
			const Error err = _decode_string(r_buf, r_len, r_used, path);
			if (err != OK) {
				return err;
			}
			r_type.builtin_type = Variant::OBJECT;
			// Returns before the path is checked or loaded: without object decoding no script is
			// touched.
			if (!p_allow_objects) {
				r_type.class_name = EncodedObjectAsID::get_class_static();
				return OK;
			}
			MARSHALLS_FAIL_IF_V_TEXT_MSG(!marshalls_script_path_valid(path), "path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")", ERR_INVALID_DATA, vformat("Invalid script path \"%s\".", path));
			r_type.script = marshalls_load_script(path);
			FAIL_IF_V_MSG(r_type.script.is_null(), ERR_INVALID_DATA, vformat("Can't load script at path \"%s\".", path));
			// A script typed container also needs the native class below the script; when the
			// script names none, Object is used.
			r_type.class_name = r_type.script->get_instance_base_type();
			if (r_type.class_name.is_empty()) {
				r_type.class_name = StringName("Object");
			}
			return OK;
		}
	}
}

// N real components (f32, or f64 narrowed with the wide bit) into a math value laid out as N
// consecutive reals.
template <typename T>
T marshalls_read_reals(const uint8_t *&r_buf, int &r_len, int &r_used, bool p_wide) {
	// T is filled with memcpy, which is defined just for trivially copyable types and needs a size
	// that is a whole number of reals.
	static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(real_t) == 0);
	constexpr int count = int(sizeof(T) / sizeof(real_t));
	real_t components[count];
	for (int i = 0; i < count; i++) {
		// No length check here: the caller must have made sure that count * 8 or count * 4 bytes
		// are left. A Vector3 has count 3, so it takes 24 bytes wide and 12 bytes narrow.
		components[i] = p_wide ? real_t(decode_double(r_buf + i * 8)) : real_t(decode_float(r_buf + i * 4));
	}
	T value;
	memcpy(static_cast<void *>(&value), components, sizeof(T));
	marshalls_advance(r_buf, r_len, r_used, count * (p_wide ? 8 : 4));
	return value;
}

// The counterpart for integer vectors, which have no wide form. The caller checks the length
// first: a Rect2i, for example, reads 16 bytes as four signed numbers.
template <typename T>
T marshalls_read_ints(const uint8_t *&r_buf, int &r_len, int &r_used) {
	static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
	constexpr int count = int(sizeof(T) / 4);
	int32_t components[count];
	for (int i = 0; i < count; i++) {
		components[i] = int32_t(decode_uint32(r_buf + i * 4));
	}
	T value;
	memcpy(static_cast<void *>(&value), components, sizeof(T));
	marshalls_advance(r_buf, r_len, r_used, count * 4);
	return value;
}

// The elements of a packed array whose count and byte size were checked: each element of T is
// made of `Number`s, each read from `p_width` bytes (4: i32 or f32, 8: i64 or f64).
template <typename T, typename Number>
Vector<T> marshalls_read_packed(const uint8_t *&r_buf, int &r_len, int &r_used, int32_t p_count, int p_width) {
	static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(Number) == 0);
	constexpr int64_t components = int64_t(sizeof(T) / sizeof(Number));
	// Computed in 64 bits. Ten Vector3 in wide form take 10 * 3 * 8 = 240 bytes.
	const int64_t bytes = int64_t(p_count) * components * p_width;
	Vector<T> data;
	if (p_count > 0 && data.resize(p_count) == OK) {
		uint8_t *w = reinterpret_cast<uint8_t *>(data.ptrw());
		const uint8_t *src = r_buf;
		// Source and destination advance by different steps: p_width bytes are read for each
		// number, and sizeof(Number) bytes are stored.
		for (int64_t i = 0; i < int64_t(p_count) * components; i++, src += p_width, w += sizeof(Number)) {
			Number number;
			if constexpr (std::is_integral_v<Number>) {
				// The cast through int32_t extends the sign, so a stored 0xFFFFFFFF becomes -1.
				number = Number(p_width == 8 ? int64_t(decode_uint64(src)) : int64_t(int32_t(decode_uint32(src))));
			} else {
				number = Number(p_width == 8 ? decode_double(src) : double(decode_float(src)));
			}
			memcpy(w, &number, sizeof(Number));
		}
	}
	// The cast to int loses nothing, because the callers compared this byte size with the int
	// length that is left.
	marshalls_advance(r_buf, r_len, r_used, int(bytes));
	return data;
}

// Frees an object made for a full object record unless the decoding succeeded; a counted one
// goes with its last reference.
struct MarshallsDecodedObject {
	Object *object = nullptr;
	Ref<RefCounted> counted;
	// Set once the resulting Variant holds the object; every early return before that leaves it
	// false and the object is freed.
	bool keep = false;

	explicit MarshallsDecodedObject(Object *p_object) :
		object(p_object) {
		if (p_object && p_object->is_ref_counted()) {
			// Holding a reference from the start keeps a counted object alive while properties are
			// set on it, when other references may come and go.
			counted = Ref<RefCounted>(static_cast<RefCounted *>(p_object));
		}
	}
	~MarshallsDecodedObject() {
		// A counted object is not deleted by hand; the counted member drops its reference after
		// this body.
		if (!keep && object && counted.is_null()) {
			memdelete(object);
		}
	}
};

// ---- Writing ----

// The string field: byte count, UTF-8 bytes, zero padding to a multiple of 4.
void marshalls_encode_string(const String &p_string, uint8_t *&r_buf, int64_t &r_len) {
	// The length counts UTF-8 bytes and not characters, so it has to be taken after the
	// conversion.
	const CharString utf8 = p_string.utf8();
	const int64_t size = utf8.length();
	// The outer remainder turns a pad of 4 into 0: size 5 gives (4 - 1) % 4 = 3, and size 8 gives
	// (4 - 0) % 4 = 0.
	const int64_t pad = (4 - size % 4) % 4;
	// A null r_buf means that the caller is measuring. Every writer here adds to r_len in both
	// passes, so the measured size equals the written one.
	if (r_buf) {
		encode_uint32(uint32_t(size), r_buf);
		memcpy(r_buf + 4, utf8.get_data(), size_t(size));
		memset(r_buf + 4 + size, 0, size_t(pad));
		r_buf += 4 + size + pad;
	}
	r_len += 4 + size + pad;
}

// r_buf is a reference and moves with each word, so consecutive calls write fields one after
// another without offsets.
_FORCE_INLINE_ void marshalls_put_u32(uint32_t p_value, uint8_t *&r_buf, int64_t &r_len) {
	if (r_buf) {
		encode_uint32(p_value, r_buf);
		r_buf += 4;
	}
	r_len += 4;
}

_FORCE_INLINE_ void marshalls_put_u64(uint64_t p_value, uint8_t *&r_buf, int64_t &r_len) {
	if (r_buf) {
		encode_uint64(p_value, r_buf);
		r_buf += 8;
	}
	r_len += 8;
}

// A value laid out as consecutive 4-byte numbers (reals, floats or 32-bit ints), written as is:
// the engine's reals are single precision.
template <typename T>
void marshalls_put_words(const T *p_values, int64_t p_count, uint8_t *&r_buf, int64_t &r_len) {
	// Turning on double precision reals would stop the build here, since values are copied as
	// 4-byte words and the header does not mark them as wide.
	static_assert(sizeof(T) % 4 == 0 && sizeof(real_t) == 4);
	const int64_t words = int64_t(sizeof(T) / 4) * p_count;
	// An empty array may have no storage at all, so its pointer is not touched.
	if (r_buf && words > 0) {
		const uint8_t *src = reinterpret_cast<const uint8_t *>(p_values);
		// Goes word by word through encode_uint32, so the byte order is the one that decode_uint32
		// expects. Two Vector3 make 3 * 2 = 6 words, or 24 bytes.
		for (int64_t i = 0; i < words; i++) {
			uint32_t word;
			memcpy(&word, src + i * 4, 4);
			encode_uint32(word, r_buf + i * 4);
		}
		r_buf += words * 4;
	}
	r_len += words * 4;
}

// Picks the two typing bits for the header. The script is tested before the class name, since a
// script typed container can carry both. Without full objects a script typing is written as a
// class typing, because the reader then gets a class name and no path.
uint32_t marshalls_typing_of(const ContainerType &p_type, bool p_full_objects) {
	if (p_type.builtin_type == Variant::NIL) {
		return TYPING_NONE;
	}
	if (p_type.script.is_valid()) {
		return p_full_objects ? TYPING_SCRIPT : TYPING_CLASS;
	}
	if (p_type.class_name != StringName()) {
		return TYPING_CLASS;
	}
	return TYPING_BUILTIN;
}

// Writes the field that the typing bits from marshalls_typing_of announce. Both functions test in
// the same order and must keep doing so; otherwise the reader would take a type code for a string
// length, or the reverse.
Error _encode_container_type(const ContainerType &p_type, uint8_t *&r_buf, int64_t &r_len, bool p_full_objects) {
	if (p_type.builtin_type == Variant::NIL) {
		return OK;
	}
	if (p_type.script.is_valid()) {
		if (!p_full_objects) {
			marshalls_encode_string(String(EncodedObjectAsID::get_class_static()), r_buf, r_len);
			return OK;
		}
		const String path = p_type.script->get_path();
		FAIL_IF_V_MSG(path.is_empty() || !path.begins_with("res://"), ERR_UNAVAILABLE, "Failed to encode a path to a custom script for a container type.");
		marshalls_encode_string(path, r_buf, r_len);
		return OK;
	}
	if (p_type.class_name != StringName()) {
		marshalls_encode_string(String(p_full_objects ? p_type.class_name : EncodedObjectAsID::get_class_static()), r_buf, r_len);
		return OK;
	}
	marshalls_put_u32(uint32_t(p_type.builtin_type), r_buf, r_len);
	return OK;
}

// Declared ahead because nested values call back into it.
Error marshalls_encode(const Variant &p_variant, uint8_t *r_buf, int64_t &r_len, bool p_full_objects, int p_depth);

// A nested value (element, key, value, property value) written right after what precedes it.
_FORCE_INLINE_ Error marshalls_encode_nested(const Variant &p_variant, uint8_t *&r_buf, int64_t &r_len, bool p_full_objects, int p_depth) {
	// marshalls_encode resets its length output to zero, so it gets a counter of its own, which is
	// added to the running total afterwards.
	int64_t len = 0;
	const Error err = marshalls_encode(p_variant, r_buf, len, p_full_objects, p_depth);
	FAIL_IF_V(err, err);
	// Each value must end on a 4-byte boundary, or the next header would be read from the wrong
	// place.
	FAIL_IF_V(len % 4, ERR_BUG);
	if (r_buf) {
		r_buf += len;
	}
	r_len += len;
	return OK;
}

// The record is the class name, the number of stored properties, then a name and an encoded value
// for each. It is reached when full objects were asked for.
Error marshalls_encode_object(Object *p_object, uint8_t *&r_buf, int64_t &r_len, int p_depth) {
	// Refuses a class that the reader could not create, so the failure shows up while writing.
	MARSHALLS_FAIL_IF_V_TEXT(!marshalls_can_instantiate(p_object->get_class_name()), "!ClassDB::can_instantiate(obj->get_class())", ERR_INVALID_PARAMETER);
	marshalls_encode_string(p_object->get_class(), r_buf, r_len);

	List<PropertyInfo> properties;
	p_object->get_property_list(&properties);
	uint32_t stored = 0;
	// The count goes before the properties, so they are counted first. This loop and the one below
	// must use the same filter, or the reader would stop too early or run past the record.
	for (const PropertyInfo &property : properties) {
		if (property.usage & PROPERTY_USAGE_STORAGE) {
			stored++;
		}
	}
	marshalls_put_u32(stored, r_buf, r_len);

	for (const PropertyInfo &property : properties) {
		if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		marshalls_encode_string(property.name, r_buf, r_len);
		Variant value;
		// A script is stored as its path and not as a nested object. An object without a script
		// writes NIL, which _decode_object sets like any ordinary value.
		if (property.name == "script") {
			const Ref<Script> script = Script::from_variant(p_object->get_script());
			if (script.is_valid()) {
				const String path = script->get_path();
				FAIL_IF_V_MSG(path.is_empty() || !path.begins_with("res://"), ERR_UNAVAILABLE, "Failed to encode a path to a custom script.");
				value = path;
			}
		} else {
			value = p_object->get(property.name);
		}
		// The growing depth is what ends objects that refer to each other: such a cycle fails at
		// the limit in marshalls_encode.
		const Error err = marshalls_encode_nested(value, r_buf, r_len, true, p_depth + 1);
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

Error marshalls_encode(const Variant &p_variant, uint8_t *r_buf, int64_t &r_len, bool p_full_objects, int p_depth) {
	MARSHALLS_FAIL_IF_V_TEXT_MSG(p_depth > MARSHALLS_MAX_DEPTH, "p_depth > Variant::MAX_RECURSION_DEPTH", ERR_OUT_OF_MEMORY, "Potential infinite recursion detected. Bailing.");
	// Starts the count for this value alone; buf is a local cursor, so callers move their own
	// position by r_len.
	r_len = 0;
	uint8_t *buf = r_buf;
	const Variant::Type type = p_variant.get_type();
	uint32_t flags = 0;
	Object *object = nullptr;
	switch (type) {
		case Variant::INT: {
			const int64_t value = p_variant;
			// True when the value does not survive a trip through 32 bits: 2147483647 stays
			// narrow, 2147483648 comes back negative and is written wide.
			if (value != int64_t(int32_t(value))) {
				flags |= HEADER_WIDE_BIT;
			}
		} break;
		case Variant::FLOAT: {
			const double value = p_variant;
			// Narrow just when the float gives back the same double: 0.5 takes 4 bytes, 0.1 takes
			// 8. NaN is written wide, with all its bits.
			if (double(float(value)) != value || std::isnan(value)) {
				flags |= HEADER_WIDE_BIT;
			}
		} break;
		case Variant::OBJECT: {
			// Looks the object up in a way that yields null for one already freed, so a dangling
			// pointer is not followed.
			object = p_variant.get_validated_object();
			if (!object) {
				// A null or freed object travels as a NIL header.
				marshalls_put_u32(0, buf, r_len);
				return OK;
			}
			if (!p_full_objects) {
				flags |= HEADER_OBJECT_ID_BIT;
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary dictionary = p_variant;
			// The typing bits are taken here, and the matching type fields are written in the
			// second switch; both get the same p_full_objects.
			flags |= marshalls_typing_of(dictionary.get_key_type(), p_full_objects) << HEADER_ELEMENT_TYPING_SHIFT;
			flags |= marshalls_typing_of(dictionary.get_value_type(), p_full_objects) << HEADER_VALUE_TYPING_SHIFT;
		} break;
		case Variant::ARRAY: {
			const Array array = p_variant;
			flags |= marshalls_typing_of(array.get_element_type(), p_full_objects) << HEADER_ELEMENT_TYPING_SHIFT;
		} break;
		default:
			break;
	}
	// The flags sit above bit 15 and the type code in the low byte, so the two combine without
	// overlapping.
	marshalls_put_u32(uint32_t(type) | flags, buf, r_len);

	switch (type) {
		case Variant::NIL:
		// Has no payload: a callable keeps its type but not its target, and is read back as an
		// empty Callable.
		case Variant::CALLABLE:
			break;
		case Variant::BOOL:
			marshalls_put_u32(p_variant.operator bool() ? 1 : 0, buf, r_len);
			break;
		case Variant::INT: {
			const int64_t value = p_variant;
			if (flags & HEADER_WIDE_BIT) {
				marshalls_put_u64(uint64_t(value), buf, r_len);
			} else {
				marshalls_put_u32(uint32_t(value), buf, r_len);
			}
		} break;
		case Variant::FLOAT: {
			const double value = p_variant;
			if (flags & HEADER_WIDE_BIT) {
				// Copies the bit pattern, so the double, NaN included, is stored exactly.
				uint64_t bits;
				memcpy(&bits, &value, 8);
				marshalls_put_u64(bits, buf, r_len);
			} else {
				const float narrow = float(value);
				marshalls_put_words(&narrow, 1, buf, r_len);
			}
		} break;
		case Variant::STRING:
			marshalls_encode_string(p_variant.operator String(), buf, r_len);
			break;
		case Variant::STRING_NAME:
			marshalls_encode_string(String(p_variant.operator StringName()), buf, r_len);
			break;
// Covers the values of fixed size, whose memory is a run of 4-byte numbers. A Transform3D, for
// example, is 12 reals and so 48 bytes after the header.
#define MARSHALLS_PUT_VALUE(m_type, m_cpp)              \
	case Variant::m_type: {                             \
		const m_cpp value = p_variant.operator m_cpp(); \
		marshalls_put_words(&value, 1, buf, r_len);     \
	} break;
			MARSHALLS_PUT_VALUE(VECTOR2, Vector2)
			MARSHALLS_PUT_VALUE(VECTOR2I, Vector2i)
			MARSHALLS_PUT_VALUE(RECT2, Rect2)
			MARSHALLS_PUT_VALUE(RECT2I, Rect2i)
			MARSHALLS_PUT_VALUE(VECTOR3, Vector3)
			MARSHALLS_PUT_VALUE(VECTOR3I, Vector3i)
			MARSHALLS_PUT_VALUE(TRANSFORM2D, Transform2D)
			MARSHALLS_PUT_VALUE(VECTOR4, Vector4)
			MARSHALLS_PUT_VALUE(VECTOR4I, Vector4i)
			MARSHALLS_PUT_VALUE(PLANE, Plane)
			MARSHALLS_PUT_VALUE(QUATERNION, Quaternion)
			MARSHALLS_PUT_VALUE(AABB, ::AABB)
			MARSHALLS_PUT_VALUE(BASIS, Basis)
			MARSHALLS_PUT_VALUE(TRANSFORM3D, Transform3D)
			MARSHALLS_PUT_VALUE(PROJECTION, Projection)
			MARSHALLS_PUT_VALUE(COLOR, Color)
#undef MARSHALLS_PUT_VALUE
		case Variant::NODE_PATH: {
			const NodePath path = p_variant;
			const int names = path.get_name_count();
			const int subnames = path.get_subname_count();
			// Bit 31 marks this layout, and the reader refuses data without it. The absolute path
			// "/root/A:pos" is written as 0x80000002, 1, 1 and then the strings "root", "A" and
			// "pos".
			marshalls_put_u32(uint32_t(names) | 0x80000000, buf, r_len);
			marshalls_put_u32(uint32_t(subnames), buf, r_len);
			marshalls_put_u32(path.is_absolute() ? 1 : 0, buf, r_len);
			for (int i = 0; i < names; i++) {
				marshalls_encode_string(String(path.get_name(i)), buf, r_len);
			}
			for (int i = 0; i < subnames; i++) {
				marshalls_encode_string(String(path.get_subname(i)), buf, r_len);
			}
		} break;
		case Variant::RID:
			marshalls_put_u64(p_variant.operator ::RID().get_id(), buf, r_len);
			break;
		case Variant::OBJECT: {
			if (flags & HEADER_OBJECT_ID_BIT) {
				// Only the number is stored, so the object's contents are not written and the
				// reader gets an EncodedObjectAsID that carries it.
				marshalls_put_u64(uint64_t(object->get_instance_id()), buf, r_len);
				break;
			}
			const Error err = marshalls_encode_object(object, buf, r_len, p_depth);
			if (err != OK) {
				return err;
			}
		} break;
		case Variant::SIGNAL: {
			const Signal signal = p_variant;
			// The name comes before the object id; _decode_plain reads them in this order.
			marshalls_encode_string(String(signal.get_name()), buf, r_len);
			marshalls_put_u64(uint64_t(signal.get_object_id()), buf, r_len);
		} break;
		case Variant::DICTIONARY: {
			const Dictionary dictionary = p_variant;
			// Key type first, then value type, then the count. When the dictionary is untyped,
			// neither call writes anything.
			Error err = _encode_container_type(dictionary.get_key_type(), buf, r_len, p_full_objects);
			if (err == OK) {
				err = _encode_container_type(dictionary.get_value_type(), buf, r_len, p_full_objects);
			}
			if (err != OK) {
				return err;
			}
			marshalls_put_u32(uint32_t(dictionary.size()), buf, r_len);
			for (const auto &entry : dictionary) {
				err = marshalls_encode_nested(entry.key, buf, r_len, p_full_objects, p_depth + 1);
				if (err == OK) {
					err = marshalls_encode_nested(entry.value, buf, r_len, p_full_objects, p_depth + 1);
				}
				if (err != OK) {
					return err;
				}
			}
		} break;
		case Variant::ARRAY: {
			const Array array = p_variant;
			Error err = _encode_container_type(array.get_element_type(), buf, r_len, p_full_objects);
			if (err != OK) {
				return err;
			}
			const int size = array.size();
			marshalls_put_u32(uint32_t(size), buf, r_len);
			for (int i = 0; i < size; i++) {
				err = marshalls_encode_nested(array[i], buf, r_len, p_full_objects, p_depth + 1);
				if (err != OK) {
					return err;
				}
			}
		} break;
		case Variant::PACKED_BYTE_ARRAY: {
			const PackedByteArray data = p_variant;
			const int64_t size = data.size();
			// Bytes are the one packed number type that can end off a 4-byte boundary: 6 bytes get
			// 2 zeros after them. The count word holds 6, without the padding.
			const int64_t pad = (4 - size % 4) % 4;
			marshalls_put_u32(uint32_t(size), buf, r_len);
			if (buf) {
				if (size > 0) {
					memcpy(buf, data.ptr(), size_t(size));
				}
				memset(buf + size, 0, size_t(pad));
				buf += size + pad;
			}
			r_len += size + pad;
		} break;
		case Variant::PACKED_INT64_ARRAY: {
			const PackedInt64Array data = p_variant;
			marshalls_put_u32(uint32_t(data.size()), buf, r_len);
			for (int64_t value : data) {
				// Written one by one as 8-byte numbers; the header needs no wide bit, as the array
				// type already fixes the width.
				marshalls_put_u64(uint64_t(value), buf, r_len);
			}
		} break;
		case Variant::PACKED_FLOAT64_ARRAY: {
			const PackedFloat64Array data = p_variant;
			marshalls_put_u32(uint32_t(data.size()), buf, r_len);
			for (double value : data) {
				uint64_t bits;
				memcpy(&bits, &value, 8);
				marshalls_put_u64(bits, buf, r_len);
			}
		} break;
// Covers packed arrays whose elements are made of 4-byte numbers: the element count, then the raw
// words. Three colors take 4 + 3 * 16 = 52 bytes after the header. The count is in elements and
// not in words.
#define MARSHALLS_PUT_PACKED(m_type, m_cpp)                       \
	case Variant::m_type: {                                       \
		const m_cpp data = p_variant.operator m_cpp();            \
		marshalls_put_u32(uint32_t(data.size()), buf, r_len);     \
		marshalls_put_words(data.ptr(), data.size(), buf, r_len); \
	} break;
			MARSHALLS_PUT_PACKED(PACKED_INT32_ARRAY, PackedInt32Array)
			MARSHALLS_PUT_PACKED(PACKED_FLOAT32_ARRAY, PackedFloat32Array)
			MARSHALLS_PUT_PACKED(PACKED_VECTOR2_ARRAY, PackedVector2Array)
			MARSHALLS_PUT_PACKED(PACKED_VECTOR3_ARRAY, PackedVector3Array)
			MARSHALLS_PUT_PACKED(PACKED_COLOR_ARRAY, PackedColorArray)
			MARSHALLS_PUT_PACKED(PACKED_VECTOR4_ARRAY, PackedVector4Array)
#undef MARSHALLS_PUT_PACKED
		case Variant::PACKED_STRING_ARRAY: {
			const PackedStringArray data = p_variant;
			marshalls_put_u32(uint32_t(data.size()), buf, r_len);
			for (const String &string : data) {
				const CharString utf8 = string.utf8();
				// Here the count includes a closing zero byte, unlike in marshalls_encode_string.
				// "abc" has size 4, pad 0 and takes 8 bytes with its count; "abcd" has size 5, pad
				// 3 and takes 12.
				const int64_t size = utf8.length() + 1;
				const int64_t pad = (4 - size % 4) % 4;
				if (buf) {
					encode_uint32(uint32_t(size), buf);
					memcpy(buf + 4, utf8.get_data(), size_t(size - 1));
					// Writes the closing zero and the padding together, starting right after the
					// text.
					memset(buf + 4 + size - 1, 0, size_t(1 + pad));
					buf += 4 + size + pad;
				}
				r_len += 4 + size + pad;
			}
		} break;
		default:
			// A type without a case above is a programming error, reported after its header has
			// already been written.
			FAIL_ALWAYS_V(ERR_BUG);
	}
	return OK;
}

} // namespace marshalls_format

// ---- Half precision ----

uint16_t make_half_float(float p_value) {
	// The bits are copied with memcpy, since reading a float through an integer pointer is
	// undefined in C++.
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	const uint32_t sign = (bits >> 31) & 1;
	const uint32_t exponent = (bits >> 23) & 0xFF;
	const uint32_t mantissa = bits & 0x7FFFFF;
	// Exponent 143 means 2^(143 - 127) = 65536, beyond the largest half, so such values become
	// infinity with their sign. A NaN stays a NaN, with all mantissa bits set.
	if (exponent >= 143) {
		const bool nan = exponent == 255 && mantissa != 0;
		return uint16_t(sign << 15 | 31 << 10 | (nan ? 0x3FF : 0));
	}
	// Exponent 112 means values below 2^-14, the smallest normal half. They become positive zero,
	// so no subnormal halves are produced.
	if (exponent <= 112) {
		return 0;
	}
	// Moves the exponent bias from 127 to 15 and drops the low 13 mantissa bits without rounding.
	// For 1.5 the exponent is 127 - 112 = 15 and the mantissa 0x200, which gives 0x3E00.
	return uint16_t(sign << 15 | (exponent - 112) << 10 | mantissa >> 13);
}

float half_to_float(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half >> 15) & 1;
	const uint32_t exponent = uint32_t(p_half >> 10) & 0x1F;
	uint32_t mantissa = p_half & 0x3FF;
	uint32_t bits;
	if (exponent == 31) {
		// The largest exponent marks infinity or NaN in both formats, so 31 becomes 255, and the
		// mantissa decides between the two as before.
		bits = sign << 31 | 255u << 23 | mantissa << 13;
	} else if (exponent != 0) {
		// 112 is the difference of the biases, 127 - 15. For 0x3C00 the exponent is 15 + 112 =
		// 127, which gives 1.0.
		bits = sign << 31 | (exponent + 112) << 23 | mantissa << 13;
	} else if (mantissa == 0) {
		bits = sign << 31;
	} else {
		// A subnormal half has no implied leading one, but as a float it is a normal number. The
		// mantissa is shifted until bit 0x400 is set, and each shift lowers the exponent by one.
		// For 0x0001 that takes 10 shifts, so the exponent is 113 - 10 = 103 and the value 2^-24.
		// The loop ends because the mantissa is not zero here.
		uint32_t shifts = 0;
		while (!(mantissa & 0x400)) {
			mantissa <<= 1;
			shifts++;
		}
		bits = sign << 31 | (113 - shifts) << 23 | (mantissa & 0x3FF) << 13;
	}
	float value;
	memcpy(&value, &bits, 4);
	return value;
}

// ---- Variants ----

Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects, int p_depth) {
	// Cleared first, so a failed call reports a length of 0. The buffer's size is not passed in: a
	// non-null r_buffer must be at least as large as the length that a call with null returned for
	// the same value and options.
	r_len = 0;
	int64_t len = 0;
	const Error err = marshalls_format::marshalls_encode(p_variant, r_buffer, len, p_full_objects, p_depth);
	if (err != OK) {
		return err;
	}
	// Lengths are ints throughout the format's users: refuse what they could not hold.
	FAIL_IF_V_MSG(len > 2147483647, ERR_OUT_OF_MEMORY, "Encoded Variant is larger than 2 GiB.");
	r_len = int(len);
	return OK;
}

// The signed count word of a packed array; the position moves past it.
#define MARSHALLS_READ_PACKED_COUNT(m_count)             \
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);                \
	const int32_t m_count = int32_t(decode_uint32(buf)); \
	buf += 4;                                            \
	len -= 4;                                            \
	used += 4

namespace marshalls_format {

// The payload readers of decode_variant, one per kind of value. They stay out of line so that
// the frames of the recursion through nested values stay small: 1024 levels of nesting must fit
// on a worker thread's stack.
// Every value that holds no other encoded value.
_NO_INLINE_ Error _decode_plain(Variant::Type type, uint32_t header, const uint8_t *&buf, int &len, int &used, Variant &value) {
	// Worked out for every type, but it has a meaning just for INT, FLOAT and the types made of
	// reals.
	const bool wide = header & HEADER_WIDE_BIT;
	switch (type) {
		case Variant::NIL:
			break;
		case Variant::BOOL: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			// Any nonzero word counts as true, although the writer stores 1.
			value = decode_uint32(buf) != 0;
			marshalls_advance(buf, len, used, 4);
		} break;
		case Variant::INT: {
			if (wide) {
				FAIL_IF_V(len < 8, ERR_INVALID_DATA);
				value = int64_t(decode_uint64(buf));
				marshalls_advance(buf, len, used, 8);
			} else {
				FAIL_IF_V(len < 4, ERR_INVALID_DATA);
				// The step through int32_t restores the sign, so 0xFFFFFFFF is read as -1 and not
				// as 4294967295.
				value = int64_t(int32_t(decode_uint32(buf)));
				marshalls_advance(buf, len, used, 4);
			}
		} break;
		case Variant::FLOAT: {
			if (wide) {
				FAIL_IF_V((size_t)len < sizeof(double), ERR_INVALID_DATA);
				value = decode_double(buf);
				marshalls_advance(buf, len, used, 8);
			} else {
				FAIL_IF_V((size_t)len < sizeof(float), ERR_INVALID_DATA);
				value = double(decode_float(buf));
				marshalls_advance(buf, len, used, 4);
			}
		} break;
		case Variant::STRING:
		case Variant::STRING_NAME: {
			String str;
			const Error err = _decode_string(buf, len, used, str);
			if (err != OK) {
				return err;
			}
			value = type == Variant::STRING ? Variant(str) : Variant(StringName(str));
		} break;
// Checks that all components are there before any is read, as marshalls_read_reals does no check
// of its own. The static_assert ties m_count to the real layout of the type, so the checked and
// the read size cannot drift apart.
#define MARSHALLS_GET_REALS(m_type, m_cpp, m_count)                              \
	case Variant::m_type: {                                                      \
		if (wide) {                                                              \
			FAIL_IF_V((size_t)len < sizeof(double) * m_count, ERR_INVALID_DATA); \
		} else {                                                                 \
			FAIL_IF_V((size_t)len < sizeof(float) * m_count, ERR_INVALID_DATA);  \
		}                                                                        \
		static_assert(sizeof(m_cpp) == sizeof(real_t) * m_count);                \
		value = marshalls_read_reals<m_cpp>(buf, len, used, wide);               \
	} break;
			// The last argument is the number of reals: a Transform2D has 6, so it needs 24 bytes,
			// or 48 with the wide bit.
			MARSHALLS_GET_REALS(VECTOR2, Vector2, 2)
			MARSHALLS_GET_REALS(RECT2, Rect2, 4)
			MARSHALLS_GET_REALS(VECTOR3, Vector3, 3)
			MARSHALLS_GET_REALS(TRANSFORM2D, Transform2D, 6)
			MARSHALLS_GET_REALS(VECTOR4, Vector4, 4)
			MARSHALLS_GET_REALS(PLANE, Plane, 4)
			MARSHALLS_GET_REALS(QUATERNION, Quaternion, 4)
			MARSHALLS_GET_REALS(AABB, ::AABB, 6)
			MARSHALLS_GET_REALS(BASIS, Basis, 9)
			MARSHALLS_GET_REALS(TRANSFORM3D, Transform3D, 12)
			MARSHALLS_GET_REALS(PROJECTION, Projection, 16)
#undef MARSHALLS_GET_REALS
		case Variant::VECTOR2I: {
			// Integer vectors have one width, so the wide bit is not looked at here.
			FAIL_IF_V(len < 4 * 2, ERR_INVALID_DATA);
			value = marshalls_read_ints<Vector2i>(buf, len, used);
		} break;
		case Variant::VECTOR3I: {
			FAIL_IF_V(len < 4 * 3, ERR_INVALID_DATA);
			value = marshalls_read_ints<Vector3i>(buf, len, used);
		} break;
		case Variant::RECT2I: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			value = marshalls_read_ints<Rect2i>(buf, len, used);
		} break;
		case Variant::VECTOR4I: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			value = marshalls_read_ints<Vector4i>(buf, len, used);
		} break;
		case Variant::COLOR: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			// Color components are 32-bit floats whatever the wide bit says.
			value = Color(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8), decode_float(buf + 12));
			marshalls_advance(buf, len, used, 16);
		} break;
		case Variant::NODE_PATH: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			const uint32_t first = decode_uint32(buf);
			if (!(first & 0x80000000)) {
				// The older layout without the marker bit is not read.
				FAIL_ALWAYS_V(ERR_INVALID_DATA);
			}
			FAIL_IF_V(len < 12, ERR_INVALID_DATA);
			const uint32_t name_count = first & 0x7FFFFFFF;
			// Held in 64 bits, so that the increment below and the sum in the loop condition
			// cannot wrap around.
			uint64_t subname_count = decode_uint32(buf + 4);
			const uint32_t path_flags = decode_uint32(buf + 8);
			marshalls_advance(buf, len, used, 12);
			// Flag bit 1 announces one more string, which ends up as the last subname. The writer
			// here does not set it.
			if (path_flags & 2) {
				subname_count++;
			}
			// Each name needs at least its 4-byte length word, so a huge count ends at the data.
			Vector<StringName> names;
			Vector<StringName> subnames;
			for (uint64_t i = 0; i < name_count + subname_count; i++) {
				String str;
				const Error err = _decode_string(buf, len, used, str);
				if (err != OK) {
					return err;
				}
				(i < name_count ? names : subnames).push_back(StringName(str));
			}
			// Bit 0 of the flags restores whether the path was absolute.
			value = NodePath(names, subnames, path_flags & 1);
		} break;
		case Variant::RID: {
			FAIL_IF_V(len < 8, ERR_INVALID_DATA);
			value = ::RID::from_uint64(decode_uint64(buf));
			marshalls_advance(buf, len, used, 8);
		} break;
		case Variant::CALLABLE:
			value = Callable();
			break;
		case Variant::SIGNAL: {
			String name;
			const Error err = _decode_string(buf, len, used, name);
			if (err != OK) {
				return err;
			}
			FAIL_IF_V(len < 8, ERR_INVALID_DATA);
			const ObjectID id = ObjectID(decode_uint64(buf));
			marshalls_advance(buf, len, used, 8);
			value = Signal(id, StringName(name));
		} break;
		case Variant::PACKED_BYTE_ARRAY: {
			MARSHALLS_READ_PACKED_COUNT(count);
			// Compares the bare count without padding, so that an input ending right after the
			// last byte is accepted.
			FAIL_IF_V(count < 0 || count > len, ERR_INVALID_DATA);
			PackedByteArray data;
			if (count > 0) {
				FAIL_IF_V(data.resize(count) != OK, ERR_OUT_OF_MEMORY);
				memcpy(data.ptrw(), buf, size_t(count));
			}
			// The padding is counted but need not be there at the very end of the input.
			marshalls_advance(buf, len, used, count + (4 - count % 4) % 4);
			value = data;
		} break;
		case Variant::PACKED_INT32_ARRAY:
		case Variant::PACKED_FLOAT32_ARRAY: {
			MARSHALLS_READ_PACKED_COUNT(count);
			// Refuses counts whose byte size would not fit an int. The largest accepted count is
			// 2147483647 / 4 = 536870911, so count * 4 on the next line cannot overflow.
			FAIL_IF_V(((int32_t)(count)) < 0 || ((int32_t)(4)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(4)), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 > len, ERR_INVALID_DATA);
			if (type == Variant::PACKED_INT32_ARRAY) {
				value = marshalls_read_packed<int32_t, int32_t>(buf, len, used, count, 4);
			} else {
				value = marshalls_read_packed<float, float>(buf, len, used, count, 4);
			}
		} break;
		case Variant::PACKED_INT64_ARRAY:
		case Variant::PACKED_FLOAT64_ARRAY: {
			MARSHALLS_READ_PACKED_COUNT(count);
			// The same guard for 8-byte elements, where the largest count is 268435455.
			FAIL_IF_V(((int32_t)(count)) < 0 || ((int32_t)(8)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(8)), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 8 > len, ERR_INVALID_DATA);
			if (type == Variant::PACKED_INT64_ARRAY) {
				value = marshalls_read_packed<int64_t, int64_t>(buf, len, used, count, 8);
			} else {
				value = marshalls_read_packed<double, double>(buf, len, used, count, 8);
			}
		} break;
		case Variant::PACKED_COLOR_ARRAY: {
			MARSHALLS_READ_PACKED_COUNT(count);
			FAIL_IF_V(((int32_t)(count)) < 0 || ((int32_t)(4 * 4)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(4 * 4)), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 * 4 > len, ERR_INVALID_DATA);
			// The width is fixed at 4, since colors are stored as 32-bit floats even when the wide
			// bit is set.
			value = marshalls_read_packed<Color, float>(buf, len, used, count, 4);
		} break;
// The conditions below are report texts, spaced as they print.
// clang-format off
#define MARSHALLS_GET_PACKED_REALS(m_type, m_cpp, m_count)                                                                                                                                \
	case Variant::m_type: {                                                                                                                                                               \
		MARSHALLS_READ_PACKED_COUNT(count);                                                                                                                                               \
		if (wide) {                                                                                                                                                                       \
			FAIL_IF_V(((int32_t)(count)) < 0 || ((int32_t)(sizeof(double) * m_count)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(sizeof(double) * m_count)), ERR_INVALID_DATA); \
			FAIL_IF_V(count < 0 || count * sizeof(double) * m_count > (size_t)len, ERR_INVALID_DATA);                                                                                        \
		} else {                                                                                                                                                                          \
			FAIL_IF_V(((int32_t)(count)) < 0 || ((int32_t)(sizeof(float) * m_count)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(sizeof(float) * m_count)), ERR_INVALID_DATA);   \
			FAIL_IF_V(count < 0 || count * sizeof(float) * m_count > (size_t)len, ERR_INVALID_DATA);                                                                                         \
		}                                                                                                                                                                                 \
		value = marshalls_read_packed<m_cpp, real_t>(buf, len, used, count, wide ? 8 : 4);                                                                                                \
	} break;
			// The wide bit decides both the size check and the width that is read: 100 Vector2
			// take 800 bytes narrow and 1600 bytes wide. The macro's count must match the number
			// of reals in the element type.
			MARSHALLS_GET_PACKED_REALS(PACKED_VECTOR2_ARRAY, Vector2, 2)
			MARSHALLS_GET_PACKED_REALS(PACKED_VECTOR3_ARRAY, Vector3, 3)
			MARSHALLS_GET_PACKED_REALS(PACKED_VECTOR4_ARRAY, Vector4, 4)
#undef MARSHALLS_GET_PACKED_REALS
			// clang-format on
		case Variant::PACKED_STRING_ARRAY: {
			MARSHALLS_READ_PACKED_COUNT(count);
			PackedStringArray strings;
			// The list grows with the strings actually read. Each needs a 4-byte length word, so a
			// count larger than the data ends in an error from _decode_string and not in a huge
			// allocation.
			for (int32_t i = 0; i < count; i++) {
				String str;
				const Error err = _decode_string(buf, len, used, str);
				if (err != OK) {
					return err;
				}
				strings.push_back(str);
			}
			value = strings;
		} break;
		default:
			FAIL_ALWAYS_V(ERR_BUG);
	}
	return OK;
}

// An object, as identifier or as full record.
_NO_INLINE_ Error _decode_object(Variant::Type type, uint32_t header, const uint8_t *&buf, int &len, int &used, bool p_allow_objects, int p_depth, Variant &value) {
	switch (type) {
		case Variant::OBJECT: {
			if (header & HEADER_OBJECT_ID_BIT) {
				FAIL_IF_V(len < 8, ERR_INVALID_DATA);
				const uint64_t id = decode_uint64(buf);
				marshalls_advance(buf, len, used, 8);
				// An identifier of zero stands for no object and gives a null object value.
				if (id == 0) {
					value = static_cast<Object *>(nullptr);
				} else {
					Ref<EncodedObjectAsID> stand_in;
					stand_in.instantiate();
					stand_in->set_object_id(ObjectID(id));
					value = stand_in.ptr();
				}
				break;
			}
			// A full record creates objects and may load scripts, so it is refused before anything
			// is read from it unless the caller allows that.
			FAIL_IF_V(!p_allow_objects, ERR_UNAUTHORIZED);
			String str;
			Error err = _decode_string(buf, len, used, str);
			if (err != OK) {
				return err;
			}
			// An empty class name is read as a null object with no property count after it. The
			// writer here stores a null as a NIL header instead.
			if (str.is_empty()) {
				value = static_cast<Object *>(nullptr);
				break;
			}
			MARSHALLS_FAIL_IF_V_TEXT(!marshalls_can_instantiate(str), "!ClassDB::can_instantiate(str)", ERR_INVALID_DATA);
			Object *obj = marshalls_instantiate(str);
			FAIL_IF_NULL_V(obj, ERR_UNAVAILABLE);
			// From here on every early return frees the new object through this holder.
			MarshallsDecodedObject held(obj);

			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			const int32_t count = int32_t(decode_uint32(buf));
			marshalls_advance(buf, len, used, 4);
			// Properties are set in the order in which they were stored. A count of zero or less
			// sets none.
			for (int32_t i = 0; i < count; i++) {
				String name;
				err = _decode_string(buf, len, used, name);
				if (err != OK) {
					return err;
				}
				Variant property_value;
				int property_len = 0;
				// The nested call gets the position by value and reports its size in property_len,
				// so the cursor is moved here afterwards. Objects are passed as allowed, since
				// this point is not reached otherwise.
				err = decode_variant(property_value, buf, len, &property_len, true, p_depth + 1);
				if (err != OK) {
					return err;
				}
				marshalls_advance(buf, len, used, property_len);
				// The reverse of the writer's special case: the path string is turned back into a
				// script. A NIL takes the other branch and is set as it is.
				if (name == "script" && property_value.get_type() != Variant::NIL) {
					MARSHALLS_FAIL_IF_V_TEXT_MSG(property_value.get_type() != Variant::STRING, "value.get_type() != Variant::STRING", ERR_INVALID_DATA, "Invalid value for \"script\" property, expected script path as String.");
					const String path = property_value;
					MARSHALLS_FAIL_IF_V_TEXT_MSG(!marshalls_script_path_valid(path), "path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")", ERR_INVALID_DATA, vformat("Invalid script path \"%s\".", path));
					const Ref<Script> script = marshalls_load_script(path);
					FAIL_IF_V_MSG(script.is_null(), ERR_INVALID_DATA, vformat("Can't load script at path \"%s\".", path));
					obj->set(name, Variant(script.ptr()));
				} else {
					obj->set(name, property_value);
				}
			}
			// The Variant must hold the object before the holder lets go. For a counted object
			// this adds the reference that survives when the holder drops its own.
			value = obj;
			held.keep = true;
		} break;
		default:
			FAIL_ALWAYS_V(ERR_BUG);
	}
	return OK;
}

// A dictionary and its entries.
_NO_INLINE_ Error _decode_dictionary(uint32_t header, const uint8_t *&buf, int &len, int &used, bool p_allow_objects, int p_depth, Variant &value) {
	ContainerType key_type;
	ContainerType value_type;
	// The type fields are read in the order in which they were written, keys before values, each
	// with its own two bits of the header.
	Error err = _decode_container_type(buf, len, used, p_allow_objects, (header >> HEADER_ELEMENT_TYPING_SHIFT) & HEADER_TYPING_MASK, key_type);
	if (err != OK) {
		return err;
	}
	err = _decode_container_type(buf, len, used, p_allow_objects, (header >> HEADER_VALUE_TYPING_SHIFT) & HEADER_TYPING_MASK, value_type);
	if (err != OK) {
		return err;
	}
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	// Bit 31 is not part of the count: a word of 0x80000002 is read as 2 entries.
	const uint32_t count = decode_uint32(buf) & 0x7FFFFFFF;
	marshalls_advance(buf, len, used, 4);
	Dictionary dictionary;
	// Typing is set while the dictionary is still empty. If one side alone is typed, the other is
	// passed with its default NIL type, which means untyped.
	if (key_type.builtin_type != Variant::NIL || value_type.builtin_type != Variant::NIL) {
		dictionary.set_typed(key_type, value_type);
	}
	// No room is reserved from the count: each entry needs at least 8 bytes, so a
	// false count runs out of data.
	for (uint32_t i = 0; i < count; i++) {
		Variant key;
		int key_len = 0;
		err = decode_variant(key, buf, len, &key_len, p_allow_objects, p_depth + 1);
		// The error passes up unchanged, but each level of nesting adds its own report line.
		FAIL_IF_V_MSG(err != OK, err, "Error when trying to decode Variant.");
		marshalls_advance(buf, len, used, key_len);
		Variant entry;
		int entry_len = 0;
		err = decode_variant(entry, buf, len, &entry_len, p_allow_objects, p_depth + 1);
		FAIL_IF_V_MSG(err != OK, err, "Error when trying to decode Variant.");
		marshalls_advance(buf, len, used, entry_len);
		dictionary.set(key, entry);
	}
	value = dictionary;
	return OK;
}

// An array and its elements.
_NO_INLINE_ Error _decode_array(uint32_t header, const uint8_t *&buf, int &len, int &used, bool p_allow_objects, int p_depth, Variant &value) {
	ContainerType element_type;
	Error err = _decode_container_type(buf, len, used, p_allow_objects, (header >> HEADER_ELEMENT_TYPING_SHIFT) & HEADER_TYPING_MASK, element_type);
	if (err != OK) {
		return err;
	}
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	const uint32_t count = decode_uint32(buf) & 0x7FFFFFFF;
	marshalls_advance(buf, len, used, 4);
	Array array;
	// Done before the elements are added, so they go into an array that already has its type.
	if (element_type.builtin_type != Variant::NIL) {
		array.set_typed(element_type);
	}
	// No room is reserved here either: an element needs at least its 4-byte header, so a false
	// count fails once the data runs out.
	for (uint32_t i = 0; i < count; i++) {
		Variant element;
		int element_len = 0;
		err = decode_variant(element, buf, len, &element_len, p_allow_objects, p_depth + 1);
		FAIL_IF_V_MSG(err != OK, err, "Error when trying to decode Variant.");
		// The nested size may go past what is left when a final packed byte array lacks its
		// padding; marshalls_advance stops at the end in that case.
		marshalls_advance(buf, len, used, element_len);
		array.push_back(element);
	}
	value = array;
	return OK;
}

} // namespace marshalls_format

// Reads one value from the start of p_buffer; data after it is ignored. r_variant and r_len are
// written on success alone, so after an error they keep what the caller had put there.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth) {
	using namespace marshalls_format;
	MARSHALLS_FAIL_IF_V_TEXT_MSG(p_depth > MARSHALLS_MAX_DEPTH, "p_depth > Variant::MAX_RECURSION_DEPTH", ERR_OUT_OF_MEMORY, "Variant is too deep. Bailing.");
	const uint8_t *buf = p_buffer;
	int len = p_len;
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	const uint32_t header = decode_uint32(buf);
	// Must come before the cast below, as the type code is taken from the input.
	FAIL_IF_V((header & 0xFF) >= Variant::VARIANT_MAX, ERR_INVALID_DATA);
	const Variant::Type type = Variant::Type(header & HEADER_TYPE_MASK);
	int used = 0;
	marshalls_advance(buf, len, used, 4);

	Variant value;
	Error err = OK;
	// Containers and objects get the depth and the permission because they call back into this
	// function; plain values need neither.
	switch (type) {
		case Variant::OBJECT:
			err = _decode_object(type, header, buf, len, used, p_allow_objects, p_depth, value);
			break;
		case Variant::DICTIONARY:
			err = _decode_dictionary(header, buf, len, used, p_allow_objects, p_depth, value);
			break;
		case Variant::ARRAY:
			err = _decode_array(header, buf, len, used, p_allow_objects, p_depth, value);
			break;
		default:
			err = _decode_plain(type, header, buf, len, used, value);
			break;
	}
	if (err != OK) {
		return err;
	}
	r_variant = value;
	// r_len may be null. The reported size can exceed p_len by up to 3: a packed byte array with
	// one byte and no padding is 9 bytes long, but 4 + 4 + 1 + 3 = 12 are reported.
	if (r_len) {
		*r_len = used;
	}
	return OK;
}

// Lays the vectors out as x, y, z one after another, so the y of the second vector is at index 4.
// An empty input, an oversized one or a failed allocation gives an empty array.
Vector<float> vector3_to_float32_array(const Vector3 *p_array, size_t p_size) {
	Vector<float> floats;
	if (p_size == 0) {
		return floats;
	}
	// Keeps p_size * 3 within a signed 64-bit size before it is multiplied.
	FAIL_IF_V(p_size > size_t(INT64_MAX) / 3, floats);
	FAIL_IF_V(floats.resize(int64_t(p_size * 3)) != OK, floats);
	float *w = floats.ptrw();
	for (size_t i = 0; i < p_size; i++) {
		w[i * 3 + 0] = float(p_array[i].x);
		w[i * 3 + 1] = float(p_array[i].y);
		w[i * 3 + 2] = float(p_array[i].z);
	}
	return floats;
}

// ---- EncodedObjectAsID ----

void EncodedObjectAsID::_bind_methods() {
	// The two methods are bound first because the property below refers to them by name.
	ClassDB::bind_method("set_object_id", &EncodedObjectAsID::set_object_id);
	ClassDB::bind_method("get_object_id", &EncodedObjectAsID::get_object_id);
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "object_id"), "set_object_id", "get_object_id");
}
