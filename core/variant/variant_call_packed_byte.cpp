// The built-in methods of PackedByteArray: the shared packed-array list, then its own: text
// from bytes, compression, fixed-width numbers read and written at a byte offset, marshalled
// Variants, byte swaps and the reinterpretation of the bytes as another packed array.
//
// Every offset and count is checked in signed 64-bit arithmetic that cannot overflow (an offset
// is compared against `size - width`, never added to anything) before a byte is touched, so no
// offset, however large or negative, reads or writes outside the array. Numbers are
// little-endian; the host is too.

#include "core/variant/variant_call_bind.h"

#include "core/io/compression.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"

#include <cfloat>
#include <cmath>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte array numbers are read in host order");

namespace {

constexpr const char *BYTE_CALL_SOURCE = "core/variant/variant_call";

// Whether `p_width` bytes from `p_offset` lie in the array; reports `p_condition` under the
// method's function name when they do not (an empty array never fits).
bool byte_span_fits(const PackedByteArray *p_self, int64_t p_offset, int64_t p_width, const char *p_function, const char *p_condition) {
	if (likely(p_offset >= 0 && p_offset <= p_self->size() - p_width)) {
		return true;
	}
	_err_print_error(p_function, BYTE_CALL_SOURCE, __LINE__, p_condition);
	return false;
}

template <typename T>
T read_bytes_at(const PackedByteArray *p_self, int64_t p_offset) {
	T value;
	memcpy(&value, p_self->ptr() + p_offset, sizeof(T));
	return value;
}

// Writes after making the storage the array's own; nothing when that fails for lack of memory
// (the array is then empty).
template <typename T>
void write_bytes_at(PackedByteArray *p_self, int64_t p_offset, T p_value) {
	uint8_t *bytes = p_self->ptrw();
	if (bytes == nullptr || p_offset > p_self->size() - int64_t(sizeof(T))) {
		return;
	}
	memcpy(bytes + p_offset, &p_value, sizeof(T));
}

// The double rounded to the nearest single, ties to even; magnitudes past the single range
// become infinities. Written out so that no out-of-range conversion is ever made.
float double_to_nearest_float(double p_value) {
	if (std::isfinite(p_value) && std::fabs(p_value) > double(FLT_MAX)) {
		// Halfway between FLT_MAX and 2^128 rounds up (FLT_MAX's last mantissa bit is odd).
		const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
		const float limit = std::fabs(p_value) >= halfway ? INFINITY : FLT_MAX;
		return p_value < 0 ? -limit : limit;
	}
	return float(p_value);
}

// ---- Text from bytes ----

String byte_array_get_string_from_ascii(const PackedByteArray *p_self) {
	String text;
	const int64_t size = p_self->size();
	if (size == 0) {
		return text;
	}
	const uint8_t *bytes = p_self->ptr();
	const uint8_t *zero = static_cast<const uint8_t *>(memchr(bytes, 0, size_t(size)));
	const int64_t length = zero != nullptr ? zero - bytes : size;
	text.append_latin1(Span<char>(reinterpret_cast<const char *>(bytes), uint64_t(length)));
	return text;
}

String byte_array_get_string_from_utf8(const PackedByteArray *p_self) {
	String text;
	if (!p_self->is_empty()) {
		text.append_utf8(Span<char>(reinterpret_cast<const char *>(p_self->ptr()), uint64_t(p_self->size())));
	}
	return text;
}

String byte_array_get_string_from_utf16(const PackedByteArray *p_self) {
	String text;
	const int64_t units = p_self->size() / 2;
	if (units > 0) {
		const int length = int(MIN(units, int64_t(INT32_MAX)));
		text.append_utf16(reinterpret_cast<const char16_t *>(p_self->ptr()), length, true);
	}
	return text;
}

String byte_array_get_string_from_utf32(const PackedByteArray *p_self) {
	String text;
	const int64_t units = p_self->size() / 4;
	if (units > 0) {
		text.append_utf32(Span<char32_t>(reinterpret_cast<const char32_t *>(p_self->ptr()), uint64_t(units)));
	}
	return text;
}

String byte_array_get_string_from_multibyte_char(const PackedByteArray *p_self, const String &p_encoding) {
	if (p_self->is_empty()) {
		return String();
	}
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V_MSG(os, String(), "Code-page conversion needs the operating-system layer.");
	return os->multibyte_to_string(p_encoding, *p_self);
}

String byte_array_hex_encode(const PackedByteArray *p_self) {
	const int64_t size = p_self->size();
	if (size == 0) {
		return String();
	}
	// Two digits a byte: the text's length must fit a String.
	FAIL_IF_V_MSG(size > INT32_MAX / 2, String(), "PackedByteArray is too large to hex-encode.");
	return String::hex_encode_buffer(p_self->ptr(), int(size));
}

// ---- Compression ----

// The bytes compressed in the mode; empty for an empty array or a mode that cannot compress
// (the compression layer reports that).
PackedByteArray byte_array_compress(const PackedByteArray *p_self, int64_t p_mode) {
	PackedByteArray compressed;
	const int64_t size = p_self->size();
	if (size == 0) {
		return compressed;
	}
	const Compression::Mode mode = Compression::Mode(int32_t(uint32_t(uint64_t(p_mode))));
	const int64_t bound = Compression::get_max_compressed_buffer_size(size, mode);
	if (bound > 0) {
		compressed.resize(bound);
	}
	if (compressed.is_empty()) {
		return compressed;
	}
	const int64_t written = Compression::compress(compressed.ptrw(), p_self->ptr(), size, mode);
	compressed.resize(MAX(written, int64_t(0)));
	return compressed;
}

// The failure report of the decompressing methods; their result is then empty.
void report_decompression_failure(const char *p_function, int p_line, const char *p_explanation) {
	_err_print_error(p_function, BYTE_CALL_SOURCE, p_line, "Method/function failed. Returning: decompressed", p_explanation);
}

// Decompresses into a buffer of exactly the given size, the most the output may take, then cuts
// it to what was produced. Corrupt input is reported and gives an empty array.
PackedByteArray byte_array_decompress(const PackedByteArray *p_self, int64_t p_buffer_size, int64_t p_mode) {
	PackedByteArray decompressed;
	if (p_buffer_size <= 0) {
		report_decompression_failure("func_PackedByteArray_decompress", 818, "Decompression buffer size must be greater than zero.");
		return decompressed;
	}
	if (p_self->is_empty()) {
		report_decompression_failure("func_PackedByteArray_decompress", 821, "Compressed buffer size must be greater than zero.");
		return decompressed;
	}
	if (decompressed.resize(p_buffer_size) != OK) {
		return PackedByteArray();
	}
	const Compression::Mode mode = Compression::Mode(int32_t(uint32_t(uint64_t(p_mode))));
	const int64_t produced = Compression::decompress(decompressed.ptrw(), p_buffer_size, p_self->ptr(), p_self->size(), mode);
	if (produced < 0) {
		report_decompression_failure("func_PackedByteArray_decompress", 830, "Decompression failed.");
		return PackedByteArray();
	}
	decompressed.resize(produced);
	return decompressed;
}

// Decompresses a stream of unknown output size into a buffer that grows up to the limit.
PackedByteArray byte_array_decompress_dynamic(const PackedByteArray *p_self, int64_t p_max_output_size, int64_t p_mode) {
	PackedByteArray decompressed;
	const Compression::Mode mode = Compression::Mode(int32_t(uint32_t(uint64_t(p_mode))));
	const int result = Compression::decompress_dynamic(&decompressed, p_max_output_size, p_self->ptr(), p_self->size(), mode);
	if (result != OK) {
		report_decompression_failure("func_PackedByteArray_decompress_dynamic", 844, "Decompression failed.");
		return PackedByteArray();
	}
	return decompressed;
}

// ---- Fixed-width numbers at an offset ----

#define BYTE_DECODER(m_name, m_stored, m_result, m_width, m_condition)                                                                      \
	m_result byte_array_##m_name(const PackedByteArray *p_self, int64_t p_offset) {                                                       \
		if (!byte_span_fits(p_self, p_offset, m_width, "func_PackedByteArray_" #m_name, "Condition \"" m_condition "\" is true. Returning: 0")) { \
			return m_result(0);                                                                                                               \
		}                                                                                                                                     \
		return m_result(read_bytes_at<m_stored>(p_self, p_offset));                                                                           \
	}

#define BYTE_CONDITION_1 "p_offset < 0 || p_offset > int64_t(size) - 1"
#define BYTE_READ_CONDITION(m_width) "p_offset < 0 || p_offset > (int64_t(size) - " #m_width ")"

BYTE_DECODER(decode_u8, uint8_t, int64_t, 1, BYTE_CONDITION_1)
BYTE_DECODER(decode_s8, int8_t, int64_t, 1, BYTE_CONDITION_1)
BYTE_DECODER(decode_u16, uint16_t, int64_t, 2, BYTE_READ_CONDITION(2))
BYTE_DECODER(decode_s16, int16_t, int64_t, 2, BYTE_READ_CONDITION(2))
BYTE_DECODER(decode_u32, uint32_t, int64_t, 4, BYTE_READ_CONDITION(4))
BYTE_DECODER(decode_s32, int32_t, int64_t, 4, BYTE_READ_CONDITION(4))
BYTE_DECODER(decode_u64, uint64_t, int64_t, 8, BYTE_READ_CONDITION(8))
BYTE_DECODER(decode_s64, int64_t, int64_t, 8, BYTE_READ_CONDITION(8))
BYTE_DECODER(decode_float, float, double, 4, BYTE_READ_CONDITION(4))
BYTE_DECODER(decode_double, double, double, 8, BYTE_READ_CONDITION(8))

double byte_array_decode_half(const PackedByteArray *p_self, int64_t p_offset) {
	if (!byte_span_fits(p_self, p_offset, 2, "func_PackedByteArray_decode_half", "Condition \"" BYTE_READ_CONDITION(2) "\" is true. Returning: 0")) {
		return 0.0;
	}
	return double(half_to_float(read_bytes_at<uint16_t>(p_self, p_offset)));
}

#undef BYTE_DECODER
#undef BYTE_READ_CONDITION

#define BYTE_WRITE_CONDITION(m_width) "Condition \"p_offset < 0 || p_offset > int64_t(size) - " #m_width "\" is true."

// The low bits of the value, whatever its range: both methods of one width store the same bytes.
#define BYTE_INT_ENCODER(m_name, m_stored, m_width)                                                                        \
	void byte_array_##m_name(PackedByteArray *p_self, int64_t p_offset, int64_t p_value) {                                 \
		if (byte_span_fits(p_self, p_offset, m_width, "func_PackedByteArray_" #m_name, BYTE_WRITE_CONDITION(m_width))) { \
			write_bytes_at<m_stored>(p_self, p_offset, m_stored(uint64_t(p_value)));                                      \
		}                                                                                                                  \
	}

BYTE_INT_ENCODER(encode_u8, uint8_t, 1)
BYTE_INT_ENCODER(encode_s8, uint8_t, 1)
BYTE_INT_ENCODER(encode_u16, uint16_t, 2)
BYTE_INT_ENCODER(encode_s16, uint16_t, 2)
BYTE_INT_ENCODER(encode_u32, uint32_t, 4)
BYTE_INT_ENCODER(encode_s32, uint32_t, 4)
BYTE_INT_ENCODER(encode_u64, uint64_t, 8)
BYTE_INT_ENCODER(encode_s64, uint64_t, 8)

#undef BYTE_INT_ENCODER

void byte_array_encode_half(PackedByteArray *p_self, int64_t p_offset, double p_value) {
	if (byte_span_fits(p_self, p_offset, 2, "func_PackedByteArray_encode_half", BYTE_WRITE_CONDITION(2))) {
		write_bytes_at<uint16_t>(p_self, p_offset, make_half_float(double_to_nearest_float(p_value)));
	}
}

void byte_array_encode_float(PackedByteArray *p_self, int64_t p_offset, double p_value) {
	if (byte_span_fits(p_self, p_offset, 4, "func_PackedByteArray_encode_float", BYTE_WRITE_CONDITION(4))) {
		write_bytes_at<float>(p_self, p_offset, double_to_nearest_float(p_value));
	}
}

void byte_array_encode_double(PackedByteArray *p_self, int64_t p_offset, double p_value) {
	if (byte_span_fits(p_self, p_offset, 8, "func_PackedByteArray_encode_double", BYTE_WRITE_CONDITION(8))) {
		write_bytes_at<double>(p_self, p_offset, p_value);
	}
}

#undef BYTE_WRITE_CONDITION
#undef BYTE_CONDITION_1

// ---- Marshalled Variants ----

// Decodes the Variant at the offset from the bytes between it and the end (none at or past the
// end, which the decoder refuses as too short). A length past 32 bits is cut to the most the
// decoder takes: a value never extends that far.
Error byte_array_decode_at(const PackedByteArray *p_self, int64_t p_offset, bool p_allow_objects, Variant &r_value, int *r_length) {
	const int64_t size = p_self->size();
	const int64_t left = p_offset < size ? size - p_offset : 0;
	const uint8_t *bytes = left > 0 ? p_self->ptr() + p_offset : nullptr;
	return decode_variant(r_value, bytes, int(MIN(left, int64_t(INT32_MAX))), r_length, p_allow_objects);
}

bool byte_array_has_encoded_var(const PackedByteArray *p_self, int64_t p_offset, bool p_allow_objects) {
	if (p_offset < 0) {
		_err_print_error("func_PackedByteArray_has_encoded_var", BYTE_CALL_SOURCE, __LINE__, "Condition \"p_offset < 0\" is true. Returning: false");
		return false;
	}
	Variant value;
	return byte_array_decode_at(p_self, p_offset, p_allow_objects, value, nullptr) == OK;
}

Variant byte_array_decode_var(const PackedByteArray *p_self, int64_t p_offset, bool p_allow_objects) {
	if (p_offset < 0) {
		_err_print_error("func_PackedByteArray_decode_var", BYTE_CALL_SOURCE, __LINE__, "Condition \"p_offset < 0\" is true. Returning: Variant()");
		return Variant();
	}
	Variant value;
	if (byte_array_decode_at(p_self, p_offset, p_allow_objects, value, nullptr) != OK) {
		return Variant();
	}
	return value;
}

int64_t byte_array_decode_var_size(const PackedByteArray *p_self, int64_t p_offset, bool p_allow_objects) {
	if (p_offset < 0) {
		_err_print_error("func_PackedByteArray_decode_var_size", BYTE_CALL_SOURCE, __LINE__, "Condition \"p_offset < 0\" is true. Returning: 0");
		return 0;
	}
	Variant value;
	int length = 0;
	if (byte_array_decode_at(p_self, p_offset, p_allow_objects, value, &length) != OK) {
		return 0;
	}
	return length;
}

// Writes the encoding at the offset when the array already has room for it (it never grows);
// the bytes written, or -1. A refused call leaves the array, and a buffer it shares, as it was.
int64_t byte_array_encode_var(PackedByteArray *p_self, int64_t p_offset, const Variant &p_value, bool p_allow_objects) {
	if (p_offset < 0) {
		_err_print_error("func_PackedByteArray_encode_var", BYTE_CALL_SOURCE, __LINE__, "Condition \"p_offset < 0\" is true. Returning: -1");
		return -1;
	}
	int length = 0;
	if (encode_variant(p_value, nullptr, length, p_allow_objects) != OK) {
		return -1;
	}
	if (p_offset > p_self->size() - int64_t(length)) {
		return -1;
	}
	uint8_t *bytes = p_self->ptrw();
	if (bytes == nullptr) {
		return -1;
	}
	if (encode_variant(p_value, bytes + p_offset, length, p_allow_objects) != OK) {
		return -1;
	}
	return length;
}

// ---- Byte swaps ----

// Reverses the bytes of `p_count` units of `U` bytes from the offset; a negative count is every
// whole unit to the end.
template <int U>
void byte_array_swap_units(PackedByteArray *p_self, int64_t p_offset, int64_t p_count, const char *p_function, const char *p_offset_condition, const char *p_count_condition) {
	const int64_t size = p_self->size();
	if (size == 0 || p_count == 0) {
		return;
	}
	if (p_offset < 0 || p_offset > size - U) {
		_err_print_error(p_function, BYTE_CALL_SOURCE, __LINE__, p_offset_condition);
		return;
	}
	const int64_t available = (size - p_offset) / U;
	const int64_t count = p_count < 0 ? available : p_count;
	if (count > available) {
		_err_print_error(p_function, BYTE_CALL_SOURCE, __LINE__, p_count_condition);
		return;
	}
	uint8_t *bytes = p_self->ptrw();
	if (bytes == nullptr) {
		return;
	}
	uint8_t *unit = bytes + p_offset;
	for (int64_t i = 0; i < count; i++, unit += U) {
		for (int j = 0; j < U / 2; j++) {
			const uint8_t kept = unit[j];
			unit[j] = unit[U - 1 - j];
			unit[U - 1 - j] = kept;
		}
	}
}

void byte_array_bswap16(PackedByteArray *p_self, int64_t p_offset, int64_t p_count) {
	byte_array_swap_units<2>(p_self, p_offset, p_count, "func_PackedByteArray_bswap16", "Condition \"p_offset < 0 || p_offset > int64_t(sz) - 2\" is true.", "Condition \"p_count > floor((sz - p_offset) / 2)\" is true.");
}

void byte_array_bswap32(PackedByteArray *p_self, int64_t p_offset, int64_t p_count) {
	byte_array_swap_units<4>(p_self, p_offset, p_count, "func_PackedByteArray_bswap32", "Condition \"p_offset < 0 || p_offset > int64_t(sz) - 4\" is true.", "Condition \"p_count > floor((sz - p_offset) / 4)\" is true.");
}

void byte_array_bswap64(PackedByteArray *p_self, int64_t p_offset, int64_t p_count) {
	byte_array_swap_units<8>(p_self, p_offset, p_count, "func_PackedByteArray_bswap64", "Condition \"p_offset < 0 || p_offset > int64_t(sz) - 8\" is true.", "Condition \"p_count > floor((sz - p_offset) / 8)\" is true.");
}

// ---- The bytes as another packed array ----

// The bytes copied unchanged into elements of `T`; a size that is not a whole number of
// elements is reported (`p_condition`, `p_explanation`) and gives an empty array.
template <typename T>
Vector<T> byte_array_reinterpret(const PackedByteArray *p_self, const char *p_function, const char *p_condition, const String &p_explanation) {
	Vector<T> dest;
	const int64_t size = p_self->size();
	if (size == 0) {
		return dest;
	}
	if (size % int64_t(sizeof(T)) != 0) {
		_err_print_error(p_function, BYTE_CALL_SOURCE, __LINE__, p_condition, p_explanation);
		return dest;
	}
	dest.resize(size / int64_t(sizeof(T)));
	if (dest.is_empty()) {
		_err_print_error(p_function, BYTE_CALL_SOURCE, __LINE__, "Condition \"dest.is_empty()\" is true. Returning: dest");
		return dest;
	}
	memcpy(dest.ptrw(), p_self->ptr(), size_t(size));
	return dest;
}

PackedInt32Array byte_array_to_int32_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<int32_t>(p_self, "func_PackedByteArray_decode_s32_array", "Condition \"size % sizeof(int32_t)\" is true. Returning: dest", "PackedByteArray size must be a multiple of 4 (size of 32-bit integer) to convert to PackedInt32Array.");
}

PackedInt64Array byte_array_to_int64_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<int64_t>(p_self, "func_PackedByteArray_decode_s64_array", "Condition \"size % sizeof(int64_t)\" is true. Returning: dest", "PackedByteArray size must be a multiple of 8 (size of 64-bit integer) to convert to PackedInt64Array.");
}

PackedFloat32Array byte_array_to_float32_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<float>(p_self, "func_PackedByteArray_decode_float_array", "Condition \"size % sizeof(float)\" is true. Returning: dest", "PackedByteArray size must be a multiple of 4 (size of 32-bit float) to convert to PackedFloat32Array.");
}

PackedFloat64Array byte_array_to_float64_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<double>(p_self, "func_PackedByteArray_decode_double_array", "Condition \"size % sizeof(double)\" is true. Returning: dest", "PackedByteArray size must be a multiple of 8 (size of 64-bit double) to convert to PackedFloat64Array.");
}

// The explanation of a math-type conversion names the element size as a number.
String byte_array_size_explanation(size_t p_size, const char *p_what) {
	return "PackedByteArray size must be a multiple of " + itos(int64_t(p_size)) + " (size of " + p_what;
}

PackedVector2Array byte_array_to_vector2_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<Vector2>(p_self, "func_PackedByteArray_decode_vector2_array", "Condition \"size % sizeof(Vector2)\" is true. Returning: dest", byte_array_size_explanation(sizeof(Vector2), "Vector2) to convert to PackedVector2Array."));
}

PackedVector3Array byte_array_to_vector3_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<Vector3>(p_self, "func_PackedByteArray_decode_vector3_array", "Condition \"size % sizeof(Vector3)\" is true. Returning: dest", byte_array_size_explanation(sizeof(Vector3), "Vector3) to convert to PackedVector3Array."));
}

PackedVector4Array byte_array_to_vector4_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<Vector4>(p_self, "func_PackedByteArray_decode_vector4_array", "Condition \"size % sizeof(Vector4)\" is true. Returning: dest", byte_array_size_explanation(sizeof(Vector4), "Vector4) to convert to PackedVector4Array."));
}

PackedColorArray byte_array_to_color_array(const PackedByteArray *p_self) {
	return byte_array_reinterpret<Color>(p_self, "func_PackedByteArray_decode_color_array", "Condition \"size % sizeof(Color)\" is true. Returning: dest", byte_array_size_explanation(sizeof(Color), "Color variant) to convert to PackedColorArray."));
}

} // namespace

void register_packed_byte_array_methods() {
	register_packed_byte_array_common_methods();

	bind_method<PackedByteArray, &byte_array_get_string_from_ascii>("get_string_from_ascii");
	bind_method<PackedByteArray, &byte_array_get_string_from_utf8>("get_string_from_utf8");
	bind_method<PackedByteArray, &byte_array_get_string_from_utf16>("get_string_from_utf16");
	bind_method<PackedByteArray, &byte_array_get_string_from_utf32>("get_string_from_utf32");
	// The wide character is 32 bits here.
	bind_method<PackedByteArray, &byte_array_get_string_from_utf32>("get_string_from_wchar");
	bind_method<PackedByteArray, &byte_array_get_string_from_multibyte_char>("get_string_from_multibyte_char", String());
	bind_method<PackedByteArray, &byte_array_hex_encode>("hex_encode");
	bind_method<PackedByteArray, &byte_array_compress>("compress", 0);
	bind_method<PackedByteArray, &byte_array_decompress>("decompress", 0);
	bind_method<PackedByteArray, &byte_array_decompress_dynamic>("decompress_dynamic", 0);

	bind_method<PackedByteArray, &byte_array_decode_u8>("decode_u8");
	bind_method<PackedByteArray, &byte_array_decode_s8>("decode_s8");
	bind_method<PackedByteArray, &byte_array_decode_u16>("decode_u16");
	bind_method<PackedByteArray, &byte_array_decode_s16>("decode_s16");
	bind_method<PackedByteArray, &byte_array_decode_u32>("decode_u32");
	bind_method<PackedByteArray, &byte_array_decode_s32>("decode_s32");
	bind_method<PackedByteArray, &byte_array_decode_u64>("decode_u64");
	bind_method<PackedByteArray, &byte_array_decode_s64>("decode_s64");
	bind_method<PackedByteArray, &byte_array_decode_half>("decode_half");
	bind_method<PackedByteArray, &byte_array_decode_float>("decode_float");
	bind_method<PackedByteArray, &byte_array_decode_double>("decode_double");
	bind_method<PackedByteArray, &byte_array_has_encoded_var>("has_encoded_var", false);
	bind_method<PackedByteArray, &byte_array_decode_var>("decode_var", false);
	bind_method<PackedByteArray, &byte_array_decode_var_size>("decode_var_size", false);

	bind_method<PackedByteArray, &byte_array_to_int32_array>("to_int32_array");
	bind_method<PackedByteArray, &byte_array_to_int64_array>("to_int64_array");
	bind_method<PackedByteArray, &byte_array_to_float32_array>("to_float32_array");
	bind_method<PackedByteArray, &byte_array_to_float64_array>("to_float64_array");
	bind_method<PackedByteArray, &byte_array_to_vector2_array>("to_vector2_array");
	bind_method<PackedByteArray, &byte_array_to_vector3_array>("to_vector3_array");
	bind_method<PackedByteArray, &byte_array_to_vector4_array>("to_vector4_array");
	bind_method<PackedByteArray, &byte_array_to_color_array>("to_color_array");

	bind_method<PackedByteArray, &byte_array_bswap16>("bswap16", 0, -1);
	bind_method<PackedByteArray, &byte_array_bswap32>("bswap32", 0, -1);
	bind_method<PackedByteArray, &byte_array_bswap64>("bswap64", 0, -1);
	bind_method<PackedByteArray, &byte_array_encode_u8>("encode_u8");
	bind_method<PackedByteArray, &byte_array_encode_s8>("encode_s8");
	bind_method<PackedByteArray, &byte_array_encode_u16>("encode_u16");
	bind_method<PackedByteArray, &byte_array_encode_s16>("encode_s16");
	bind_method<PackedByteArray, &byte_array_encode_u32>("encode_u32");
	bind_method<PackedByteArray, &byte_array_encode_s32>("encode_s32");
	bind_method<PackedByteArray, &byte_array_encode_u64>("encode_u64");
	bind_method<PackedByteArray, &byte_array_encode_s64>("encode_s64");
	bind_method<PackedByteArray, &byte_array_encode_half>("encode_half");
	bind_method<PackedByteArray, &byte_array_encode_float>("encode_float");
	bind_method<PackedByteArray, &byte_array_encode_double>("encode_double");
	bind_method<PackedByteArray, &byte_array_encode_var>("encode_var", false);
}
