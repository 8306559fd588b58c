/*
 * Turns a Variant into its encoded bytes, and bytes into hex text and back, so that an encoding
 * can be compared with a readable literal or built from one. The functions share no state, and
 * each returns a fresh value. The named rows of sample_values() can go through encode() one after
 * another, with the name telling which row a result belongs to.
 */
#pragma once

// Helpers for the Variant encoding tests, the fuzz targets and the benchmark: bytes of an
// encoding, hex text of bytes, and one sample value of every Variant type.

#include "core/io/marshalls.h"
#include "core/math/color.h"
#include "core/string/ustring.h"
#include "core/templates/rid.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace marshalls_test {

using Bytes = std::vector<uint8_t>;

// The encoding of a value, measured first and then written, as callers do; empty on failure.
inline Bytes encode(const Variant &p_value, bool p_full_objects = false) {
	int len = 0;
	// With a null buffer the call serves only to fill in `len`, which must be known before the
	// vector is sized, because the second call writes through a raw pointer.
	if (encode_variant(p_value, nullptr, len, p_full_objects) != OK) {
		return Bytes();
	}
	// The non-zero filler makes a byte that the encoder leaves unwritten stand out from zero
	// padding.
	Bytes out(size_t(len), 0xCD);
	int written = 0;
	// Both passes must agree on the length; a mismatch gives the same empty result as an error.
	if (encode_variant(p_value, out.data(), written, p_full_objects) != OK || written != len) {
		return Bytes();
	}
	return out;
}

// "02 00 00 00" form.
inline std::string hex(const Bytes &p_bytes) {
	std::string out;
	char digits[4];
	for (size_t i = 0; i < p_bytes.size(); i++) {
		// The space goes before each byte but the first, so { 2, 0 } becomes "02 00" with none at
		// the end. The longest piece, a space and two digits, fills the four chars with its
		// terminator.
		snprintf(digits, sizeof(digits), i ? " %02X" : "%02X", p_bytes[i]);
		out += digits;
	}
	return out;
}

// Spaces between pairs are optional: "02 00" and "0200" both give { 2, 0 }. A single digit left at
// the end is dropped, and std::stoi throws on a pair that does not start with a hex digit.
inline Bytes from_hex(const std::string &p_text) {
	Bytes out;
	for (size_t i = 0; i + 1 < p_text.size(); i++) {
		if (p_text[i] == ' ') {
			continue;
		}
		out.push_back(uint8_t(std::stoi(p_text.substr(i, 2), nullptr, 16)));
		i++;
	}
	return out;
}

// Naming T at the call makes plain literals take the element type: packed<uint8_t>({ 1, 2, 3 })
// holds bytes, where deduction would choose int.
template <typename T>
Vector<T> packed(std::initializer_list<T> p_values) {
	Vector<T> out;
	for (const T &value : p_values) {
		out.push_back(value);
	}
	return out;
}

// One value of each of the 39 types (objects excepted: the object row holds a null object),
// with containers that nest other types.
inline std::vector<std::pair<std::string, Variant>> sample_values() {
	Array typed_ints;
	// The element type is set while the array is still empty. The second element lies below the
	// 32-bit range, so it needs a 64-bit encoding.
	typed_ints.set_typed(Variant::INT, StringName(), Variant());
	typed_ints.push_back(7);
	typed_ints.push_back(-70000000000LL);
	Array mixed = { Variant(), true, 3, "three", Vector2(1, 2), typed_ints, packed<uint8_t>({ 1, 2, 3 }) };
	Dictionary dictionary;
	dictionary["name"] = "value";
	// This nests three levels: the dictionary holds `mixed`, which holds `typed_ints`.
	dictionary[5] = mixed;
	dictionary[Vector3i(1, 2, 3)] = Dictionary();
	Dictionary typed_dictionary;
	typed_dictionary.set_typed(Variant::STRING, StringName(), Variant(), Variant::FLOAT, StringName(), Variant());
	typed_dictionary["a"] = 0.25;

	Projection projection;
	for (int i = 0; i < 4; i++) {
		// The columns all differ, column 2 being (2, 2.5, -2, 0.002), so swapped columns or
		// components change the value.
		projection.columns[i] = Vector4(real_t(i), real_t(i) + 0.5f, -real_t(i), 1e-3f * real_t(i));
	}
	// The typed containers have rows of their own beside the untyped ones. Some values expose a
	// wrong size: the "string" text has 11 characters but 13 UTF-8 bytes, and 0.1 changes if
	// narrowed to 32 bits.
	return {
		{ "nil", Variant() },
		{ "bool", true },
		{ "int", int64_t(-123456789012LL) },
		{ "float", 0.1 },
		{ "string", String::utf8("h\xC3\xA9llo w\xC3\xB6rld") },
		{ "vector2", Vector2(1.5f, -2.25f) },
		{ "vector2i", Vector2i(-7, 9) },
		{ "rect2", Rect2(1, 2, 3, 4) },
		{ "rect2i", Rect2i(-1, -2, 30, 40) },
		{ "vector3", Vector3(0.1f, 0.2f, 0.3f) },
		{ "vector3i", Vector3i(1, 2, 3) },
		{ "transform2d", Transform2D(1, 2, 3, 4, 5, 6) },
		{ "vector4", Vector4(1, 2, 3, 4) },
		{ "vector4i", Vector4i(5, 6, 7, 8) },
		{ "plane", Plane(Vector3(0, 1, 0), 5) },
		{ "quaternion", Quaternion(0.5f, 0.5f, 0.5f, 0.5f) },
		{ "aabb", ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "basis", Basis(1, 2, 3, 4, 5, 6, 7, 8, 9) },
		{ "transform3d", Transform3D(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)) },
		{ "projection", projection },
		{ "color", Color(0.1f, 0.2f, 0.3f, 0.4f) },
		{ "string_name", StringName("a_name") },
		{ "node_path", NodePath("/root/Node:position:x") },
		{ "rid", ::RID::from_uint64(0x123456789ABCULL) },
		{ "object", static_cast<Object *>(nullptr) },
		{ "callable", Callable() },
		{ "signal", Signal(ObjectID(uint64_t(987654321)), StringName("pressed")) },
		{ "dictionary", dictionary },
		{ "typed_dictionary", typed_dictionary },
		{ "array", mixed },
		{ "typed_array", typed_ints },
		{ "packed_byte_array", packed<uint8_t>({ 1, 2, 3, 4, 5 }) },
		{ "packed_int32_array", packed<int32_t>({ 1, -2, 2147483647 }) },
		{ "packed_int64_array", packed<int64_t>({ 1, -2, 9000000000LL }) },
		{ "packed_float32_array", packed<float>({ 0.5f, -1.25f }) },
		{ "packed_float64_array", packed<double>({ 0.1, -1e300 }) },
		{ "packed_string_array", packed<String>({ "a", "", "abcd" }) },
		{ "packed_vector2_array", packed<Vector2>({ Vector2(1, 2), Vector2(3, 4) }) },
		{ "packed_vector3_array", packed<Vector3>({ Vector3(1, 2, 3) }) },
		{ "packed_color_array", packed<Color>({ Color(1, 0, 0, 1), Color(0, 0, 1, 0.5f) }) },
		{ "packed_vector4_array", packed<Vector4>({ Vector4(1, 2, 3, 4) }) },
	};
}

} // namespace marshalls_test
