#pragma once

// Marshalls: the engine's byte encoding of a Variant (every value type, containers and objects
// included) and the little-endian field helpers it is built from. The encoding is the storage
// and wire form of single values outside the resource formats: files' store_var/get_var, network
// peers, debugger messages, PackedByteArray's encode_var/decode_var.
//
//   int len;
//   encode_variant(value, nullptr, len);     // measure first
//   Vector<uint8_t> bytes;
//   bytes.resize(len);
//   encode_variant(value, bytes.ptrw(), len); // then write
//
// Decoding treats its input as hostile: every count, length and nesting level is checked against
// the bytes left before anything is allocated, and a bad buffer gives an error, never a crash.
// Objects arrive as EncodedObjectAsID stand-ins unless the caller allows full objects, which
// creates objects by class name. The functions keep no state and may run on any thread at once;
// the values being encoded must not change during the call.

#include "core/object/ref_counted.h"
#include "core/typedefs.h"

#include <cstring>

class Object;
class Script;
class String;
class StringName;
class Variant;
struct Vector3;
template <typename T>
class Vector;

// ---- Little-endian fields: each writes or reads exactly its width at the pointer ----

_FORCE_INLINE_ void encode_uint16(uint16_t p_value, uint8_t *p_arr) {
	p_arr[0] = uint8_t(p_value);
	p_arr[1] = uint8_t(p_value >> 8);
}

_FORCE_INLINE_ void encode_uint32(uint32_t p_value, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		p_arr[i] = uint8_t(p_value >> (i * 8));
	}
}

_FORCE_INLINE_ void encode_uint64(uint64_t p_value, uint8_t *p_arr) {
	for (int i = 0; i < 8; i++) {
		p_arr[i] = uint8_t(p_value >> (i * 8));
	}
}

_FORCE_INLINE_ uint16_t decode_uint16(const uint8_t *p_arr) {
	return uint16_t(p_arr[0] | (uint16_t(p_arr[1]) << 8));
}

_FORCE_INLINE_ uint32_t decode_uint32(const uint8_t *p_arr) {
	uint32_t value = 0;
	for (int i = 3; i >= 0; i--) {
		value = (value << 8) | p_arr[i];
	}
	return value;
}

_FORCE_INLINE_ uint64_t decode_uint64(const uint8_t *p_arr) {
	uint64_t value = 0;
	for (int i = 7; i >= 0; i--) {
		value = (value << 8) | p_arr[i];
	}
	return value;
}

/// IEEE-754 single and double precision, stored bit for bit.
_FORCE_INLINE_ void encode_float(float p_value, uint8_t *p_arr) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	encode_uint32(bits, p_arr);
}

_FORCE_INLINE_ void encode_double(double p_value, uint8_t *p_arr) {
	uint64_t bits;
	memcpy(&bits, &p_value, 8);
	encode_uint64(bits, p_arr);
}

_FORCE_INLINE_ float decode_float(const uint8_t *p_arr) {
	const uint32_t bits = decode_uint32(p_arr);
	float value;
	memcpy(&value, &bits, 4);
	return value;
}

_FORCE_INLINE_ double decode_double(const uint8_t *p_arr) {
	const uint64_t bits = decode_uint64(p_arr);
	double value;
	memcpy(&value, &bits, 8);
	return value;
}

/// The binary16 form of a single: magnitudes of 65536 and up (and infinities) become infinity,
/// every NaN becomes the NaN with all mantissa bits set (sign kept), magnitudes below 2^-14
/// become +0 (no subnormal is produced), and the 13 low mantissa bits are dropped, not rounded.
uint16_t make_half_float(float p_value);
/// The single that a binary16 value stands for; exact for every value, subnormals included.
float half_to_float(uint16_t p_half);

_FORCE_INLINE_ void encode_half(float p_value, uint8_t *p_arr) {
	encode_uint16(make_half_float(p_value), p_arr);
}

_FORCE_INLINE_ float decode_half(const uint8_t *p_arr) {
	return half_to_float(decode_uint16(p_arr));
}

// ---- Variants ----

/// Nesting limit of the encoding: the outermost value is at depth 0, and values nested up to
/// this many levels below it are accepted.
inline constexpr int MARSHALLS_MAX_DEPTH = 1024;

/// Writes the encoding of p_variant at r_buffer, or only measures it when r_buffer is null; the
/// caller guarantees room for the length a measuring call reported. r_len is set to 0 on entry
/// and to the encoded size on success. `p_full_objects` writes objects as class name and stored
/// properties instead of their identifier.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects = false, int p_depth = 0);

/// Reads one value from the first p_len bytes. On success replaces r_variant and, when r_len is
/// given, stores the bytes the value occupies (padding included). On failure r_variant keeps its
/// value. `p_allow_objects` accepts full object records (objects created by class name, scripts
/// loaded by path); identifiers are always accepted and arrive as EncodedObjectAsID.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len = nullptr, bool p_allow_objects = false, int p_depth = 0);

/// x, y, z of each vector in order.
Vector<float> vector3_to_float32_array(const Vector3 *p_array, size_t p_size);

// EncodedObjectAsID: what the decoder gives for an object sent by identifier, and the class
// name that stands in for object classes and scripts in typed containers sent without full
// objects. Registered with the class registry; its one property is "object_id".
class EncodedObjectAsID : public RefCounted {
	NMCLASS(EncodedObjectAsID, RefCounted);

public:
	void set_object_id(ObjectID p_id) { id = p_id; }
	ObjectID get_object_id() const { return id; }

protected:
	/// Binds "set_object_id" and "get_object_id" and the property "object_id".
	static void _bind_methods();

private:
	ObjectID id;
};
