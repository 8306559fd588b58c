// PackedByteArray's own methods: text from bytes, fixed-width reads and writes at any offset
// (none reads or writes outside the array, offsets near the 64-bit limits included), the
// half-precision rules as stored (truncating, no subnormals), byte swaps, the conversions to the
// other packed arrays with their reports, and compression round trips and refusals.

#include "core/io/compression.h"
#include "core/object/property_info.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_call_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds the array byte by byte in the order written, so the literals in the tables below show the
// memory layout directly, lowest address first.
PackedByteArray byte_call_bytes(std::initializer_list<uint8_t> p_bytes) {
	PackedByteArray bytes;
	for (const uint8_t byte : p_bytes) {
		bytes.push_back(byte);
	}
	return bytes;
}

// The offsets every fixed-width method must refuse on an array of `p_size` bytes for `p_width`.
std::vector<int64_t> byte_call_bad_offsets(int64_t p_size, int64_t p_width) {
	// The second entry is the first offset whose last byte falls outside: for 12 bytes and width 4
	// it is 9, which would touch bytes 9 to 12. For width 1 it equals the size. Near INT64_MAX,
	// adding the width to the offset would overflow, and 1 << 32 cut to 32 bits would turn into
	// the valid offset 0.
	return { -1, p_size - p_width + 1, p_size, p_size + 1, INT64_MAX, INT64_MAX - 1, INT64_MIN, INT64_MIN + 1, int64_t(1) << 32 };
}

} // namespace

TEST(VariantCallPackedByte, TextFromBytes) {
	// The same four bytes give "Hi" as ASCII and all eight digits as hex, since only the text form
	// stops at the zero. Five bytes hold two whole UTF-16 units or one UTF-32 unit, and the byte
	// left over is dropped. The UTF-8 row keeps both the carriage return and the line feed.
	const struct {
		const char *label;
		PackedByteArray bytes;
		const char *method;
		String expected;
	} cases[] = {
		{ "ascii stops at zero", byte_call_bytes({ 0x48, 0x69, 0x00, 0x21 }), "get_string_from_ascii", "Hi" },
		{ "hex", byte_call_bytes({ 0x48, 0x69, 0x00, 0x21 }), "hex_encode", "48690021" },
		{ "utf8", byte_call_bytes({ 0xC3, 0xA9, 0x0D, 0x0A }), "get_string_from_utf8", String::utf8("é\r\n") },
		{ "utf16 ignores an odd byte", byte_call_bytes({ 0x41, 0, 0x42, 0, 0x43 }), "get_string_from_utf16", "AB" },
		{ "utf32 ignores trailing bytes", byte_call_bytes({ 0x41, 0, 0, 0, 0x42 }), "get_string_from_utf32", "A" },
		{ "wchar is utf32", byte_call_bytes({ 0x41, 0, 0, 0, 0x42 }), "get_string_from_wchar", "A" },
		{ "empty ascii", PackedByteArray(), "get_string_from_ascii", "" },
		{ "empty utf16", PackedByteArray(), "get_string_from_utf16", "" },
		{ "empty hex", PackedByteArray(), "hex_encode", "" },
		{ "empty multibyte", PackedByteArray(), "get_string_from_multibyte_char", "" },
	};
	for (const auto &c : cases) {
		ErrorCapture ec;
		EXPECT_EQ(value_mismatch(method_call(c.bytes, c.method), c.expected), "") << c.label;
		// Leftover bytes and empty input are normal cases, so neither may raise a report.
		EXPECT_TRUE(ec.empty()) << c.label;
	}
}

TEST(VariantCallPackedByte, Decoders) {
	// With all bits set, signed reads of each width give -1, and an unsigned 32-bit read must give
	// 4294967295, which tells the two apart.
	const PackedByteArray ones = byte_call_bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
	// The bytes all differ, so a result shows which ones were read and in what order: offset 3
	// reads 4 and 5 and gives 0x0504, and offset 1 reads 2 to 5 and gives 0x05040302.
	const PackedByteArray five = byte_call_bytes({ 1, 2, 3, 4, 5 });
	// Several rows use the last offset that still fits: 7 for one byte of 8, 6 for two and 4 for
	// four. Unsigned 64-bit values come back in a signed integer, so all ones read as -1. A half
	// of 0x0001 is 2^-24 and 0x03FF is 1023 times that, so decoding does honour subnormals, though
	// encode_half never writes them.
	const struct {
		const char *label;
		PackedByteArray bytes;
		const char *method;
		int64_t offset;
		Variant expected;
	} cases[] = {
		{ "u8", byte_call_bytes({ 7 }), "decode_u8", 0, 7 },
		{ "s8", ones, "decode_s8", 7, -1 },
		{ "u16 at the last pair", five, "decode_u16", 3, 0x0504 },
		{ "s16", ones, "decode_s16", 6, -1 },
		{ "u32", ones, "decode_u32", 0, int64_t(4294967295) },
		{ "s32", ones, "decode_s32", 4, -1 },
		{ "u64 comes back signed", ones, "decode_u64", 0, -1 },
		{ "s64", ones, "decode_s64", 0, -1 },
		{ "odd offset", five, "decode_u32", 1, 0x05040302 },
		{ "float", byte_call_bytes({ 0xCD, 0xCC, 0xCC, 0x3D }), "decode_float", 0, 0.10000000149011612 },
		{ "double", byte_call_bytes({ 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }), "decode_double", 0, 1.0 },
		{ "half one", byte_call_bytes({ 0x00, 0x3C }), "decode_half", 0, 1.0 },
		{ "half smallest subnormal", byte_call_bytes({ 0x01, 0x00 }), "decode_half", 0, 5.960464477539063e-08 },
		{ "half largest subnormal", byte_call_bytes({ 0xFF, 0x03 }), "decode_half", 0, 6.097555160522461e-05 },
		{ "half minus zero", byte_call_bytes({ 0x00, 0x80 }), "decode_half", 0, -0.0 },
		{ "half infinity", byte_call_bytes({ 0x00, 0x7C }), "decode_half", 0, double(INFINITY) },
		{ "half minus infinity", byte_call_bytes({ 0x00, 0xFC }), "decode_half", 0, -double(INFINITY) },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(method_call(c.bytes, c.method, { c.offset }), c.expected), "") << c.label;
		expect_call_forms_agree(c.bytes, c.method, { c.offset });
	}
	// NaN is not equal to itself, so it is tested apart from the table. 0x7C01 has the exponent of
	// infinity with a nonzero fraction, which makes it NaN.
	EXPECT_TRUE(std::isnan(double(method_call(byte_call_bytes({ 0x01, 0x7C }), "decode_half", { 0 }))));
	// -0.0 and 0.0 compare equal, so only the sign bit proves that the minus sign survived.
	EXPECT_TRUE(std::signbit(double(method_call(byte_call_bytes({ 0x00, 0x80 }), "decode_half", { 0 }))));
}

// Every method of every width refuses every offset that does not leave it room, with its own
// message, in all three forms: no offset near either 64-bit limit wraps into the array.
TEST(VariantCallPackedByte, OffsetsOutsideAreRefused) {
	// The condition texts are compared character by character. The decoders wider than one byte
	// have brackets around the subtraction and the encoders do not, and the encoder reports end
	// without a "Returning" part because those methods give no result. `width` sets which offsets
	// are tried, so it has to match the number in the condition.
	const struct {
		const char *method;
		int width;
		bool is_write;
		const char *condition;
	} methods[] = {
		{ "decode_u8", 1, false, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 1\" is true. Returning: 0" },
		{ "decode_s8", 1, false, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 1\" is true. Returning: 0" },
		{ "decode_u16", 2, false, "Condition \"p_offset < 0 || p_offset > (int64_t(size) - 2)\" is true. Returning: 0" },
		{ "decode_half", 2, false, "Condition \"p_offset < 0 || p_offset > (int64_t(size) - 2)\" is true. Returning: 0" },
		{ "decode_s32", 4, false, "Condition \"p_offset < 0 || p_offset > (int64_t(size) - 4)\" is true. Returning: 0" },
		{ "decode_float", 4, false, "Condition \"p_offset < 0 || p_offset > (int64_t(size) - 4)\" is true. Returning: 0" },
		{ "decode_u64", 8, false, "Condition \"p_offset < 0 || p_offset > (int64_t(size) - 8)\" is true. Returning: 0" },
		{ "decode_double", 8, false, "Condition \"p_offset < 0 || p_offset > (int64_t(size) - 8)\" is true. Returning: 0" },
		{ "encode_u8", 1, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 1\" is true." },
		{ "encode_s16", 2, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 2\" is true." },
		{ "encode_half", 2, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 2\" is true." },
		{ "encode_u32", 4, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 4\" is true." },
		{ "encode_float", 4, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 4\" is true." },
		{ "encode_s64", 8, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 8\" is true." },
		{ "encode_double", 8, true, "Condition \"p_offset < 0 || p_offset > int64_t(size) - 8\" is true." },
	};
	const PackedByteArray twelve = byte_call_bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
	for (const auto &m : methods) {
		// Twelve bytes have room for the widest value, so there only the offset can be at fault.
		// On the empty array the limit is negative, 0 - 8 = -8 for eight bytes, and so even offset
		// 0 must be refused.
		for (const PackedByteArray &bytes : { twelve, PackedByteArray() }) {
			for (const int64_t offset : byte_call_bad_offsets(bytes.size(), m.width)) {
				std::vector<Variant> args = { offset };
				if (m.is_write) {
					// Encoders need a value after the offset. It is chosen from the method name: a
					// float for the half, float and double methods and an integer for the others,
					// so each one receives the kind of argument it stores.
					args.push_back(std::string(m.method).find("_half") != std::string::npos || std::string(m.method).find("_float") != std::string::npos ||
											std::string(m.method).find("_double") != std::string::npos
									? Variant(1.0)
									: Variant(1));
				}
				PackedByteArray kept = bytes;
				Variant base = kept;
				ErrorCapture ec;
				const Variant ret = method_call(base, m.method, args);
				if (!m.is_write) {
					// Converting to double lets one comparison serve both the integer and the
					// floating-point decoders.
					EXPECT_EQ(double(ret), 0.0) << m.method << " " << offset;
					validated_method_call(bytes, m.method, args);
					ptr_method_call(bytes, m.method, args);
					// One report from each form. The encoders go only through the call by name, so
					// this count is kept to the decoders.
					EXPECT_EQ(ec.count(), 3u) << m.method << " " << offset;
				}
				ASSERT_FALSE(ec.empty()) << m.method << " " << offset;
				// The first report is the one from the call by name, which runs before the other
				// two forms.
				EXPECT_EQ(ec[0].error, m.condition) << m.method;
				EXPECT_EQ(ec[0].function, std::string("func_PackedByteArray_") + m.method);
				EXPECT_EQ(ec[0].file, "core/variant/variant_call");
				// Checked for reads as well as writes: a refused call must leave the contents and
				// the size as they were.
				EXPECT_EQ(PackedByteArray(base), bytes) << m.method << " " << offset;
			}
		}
	}
}

TEST(VariantCallPackedByte, Encoders) {
	// Integers keep their low bits, so 300, or 0x12C, is stored as 0x2C. 1e300 does not fit a
	// single and becomes infinity, while 3.4028235e38 is only slightly above the largest single
	// and rounds back to it. Halves are cut, not rounded: 65520 stays at 65504 (0x7BFF) and only
	// 65536 becomes infinity. The step above 1.0 is about 0.00098, so 1.0009 drops to 1.0. Values
	// below the smallest normal half, 2^-14, become +0, and so does -0.
	const struct {
		const char *label;
		const char *method;
		int64_t offset;
		Variant value;
		PackedByteArray expected;
	} cases[] = {
		{ "u16 little-endian", "encode_u16", 0, 0x1234, byte_call_bytes({ 0x34, 0x12, 0, 0 }) },
		{ "u8 keeps the low bits", "encode_u8", 3, 300, byte_call_bytes({ 0, 0, 0, 0x2C }) },
		{ "s8 -1", "encode_s8", 0, -1, byte_call_bytes({ 0xFF, 0, 0, 0 }) },
		{ "u8 255", "encode_u8", 0, 255, byte_call_bytes({ 0xFF, 0, 0, 0 }) },
		{ "s32 at 0", "encode_s32", 0, -2, byte_call_bytes({ 0xFE, 0xFF, 0xFF, 0xFF }) },
		{ "float of 0.1", "encode_float", 0, 0.1, byte_call_bytes({ 0xCD, 0xCC, 0xCC, 0x3D }) },
		{ "float past the single range", "encode_float", 0, 1e300, byte_call_bytes({ 0, 0, 0x80, 0x7F }) },
		{ "float just past FLT_MAX rounds down", "encode_float", 0, 3.4028235e38, byte_call_bytes({ 0xFF, 0xFF, 0x7F, 0x7F }) },
		{ "half 1.0", "encode_half", 2, 1.0, byte_call_bytes({ 0, 0, 0x00, 0x3C }) },
		{ "half -2.0", "encode_half", 0, -2.0, byte_call_bytes({ 0x00, 0xC0, 0, 0 }) },
		{ "half largest", "encode_half", 0, 65504.0, byte_call_bytes({ 0xFF, 0x7B, 0, 0 }) },
		{ "half truncates 65520", "encode_half", 0, 65520.0, byte_call_bytes({ 0xFF, 0x7B, 0, 0 }) },
		{ "half 65536 is infinity", "encode_half", 0, 65536.0, byte_call_bytes({ 0x00, 0x7C, 0, 0 }) },
		{ "half infinity", "encode_half", 0, double(INFINITY), byte_call_bytes({ 0x00, 0x7C, 0, 0 }) },
		{ "half minus infinity", "encode_half", 0, -double(INFINITY), byte_call_bytes({ 0x00, 0xFC, 0, 0 }) },
		{ "half NaN", "encode_half", 0, double(NAN), byte_call_bytes({ 0xFF, 0x7F, 0, 0 }) },
		{ "half no subnormals", "encode_half", 0, 0.00001, byte_call_bytes({ 0, 0, 0, 0 }) },
		{ "half tiny negative is +0", "encode_half", 0, -0.00001, byte_call_bytes({ 0, 0, 0, 0 }) },
		{ "half -0 is +0", "encode_half", 0, -0.0, byte_call_bytes({ 0, 0, 0, 0 }) },
		{ "half truncates 1.0009", "encode_half", 0, 1.0009, byte_call_bytes({ 0x00, 0x3C, 0, 0 }) },
	};
	for (const auto &c : cases) {
		const PackedByteArray zeros = byte_call_bytes({ 0, 0, 0, 0 });
		PackedByteArray shared = zeros;
		Variant base = shared;
		method_call(base, c.method, { c.offset, c.value });
		EXPECT_EQ(PackedByteArray(base), c.expected) << c.label;
		EXPECT_EQ(shared, zeros) << c.label << ": a buffer shared before the write keeps its bytes";
	}
	// encode_u64 and decode_u64 round trip the whole 64 bits.
	Variant base = byte_call_bytes({ 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	method_call(base, "encode_u64", { 1, INT64_MIN });
	// INT64_MIN has only its top bit set, so the value depends on the very last byte of the array
	// being written and read. The signed decoder gets back the same 64 bits that the unsigned
	// encoder wrote.
	EXPECT_EQ(method_call(base, "decode_s64", { 1 }), Variant(INT64_MIN));
}

TEST(VariantCallPackedByte, ByteSwaps) {
	const PackedByteArray five = byte_call_bytes({ 1, 2, 3, 4, 5 });
	// The arguments are the offset and the number of units. By default all whole units are
	// swapped, so five bytes give two swapped pairs and an untouched fifth byte. Three pairs are
	// refused because floor(5 / 2) is 2, and then nothing is swapped, not even the pairs that
	// would fit. The limit divides the space left instead of multiplying the count, so INT64_MAX
	// units cannot overflow it. A count of 0 returns before the offset is examined, which is why
	// -7 goes unreported.
	const struct {
		const char *label;
		const char *method;
		std::vector<Variant> args;
		PackedByteArray expected;
		const char *error;
	} cases[] = {
		{ "bswap16 defaults", "bswap16", {}, byte_call_bytes({ 2, 1, 4, 3, 5 }), nullptr },
		{ "bswap32 one unit at 1", "bswap32", { 1, 1 }, byte_call_bytes({ 1, 5, 4, 3, 2 }), nullptr },
		{ "bswap16 too many units", "bswap16", { 0, 3 }, five, "Condition \"p_count > floor((sz - p_offset) / 2)\" is true." },
		{ "bswap16 offset at the end", "bswap16", { 4 }, five, "Condition \"p_offset < 0 || p_offset > int64_t(sz) - 2\" is true." },
		{ "bswap64 on five bytes", "bswap64", {}, five, "Condition \"p_offset < 0 || p_offset > int64_t(sz) - 8\" is true." },
		{ "bswap32 count 0 is silent", "bswap32", { -7, 0 }, five, nullptr },
		{ "bswap32 far offset", "bswap32", { INT64_MAX, 1 }, five, "Condition \"p_offset < 0 || p_offset > int64_t(sz) - 4\" is true." },
		{ "bswap16 huge count", "bswap16", { 0, INT64_MAX }, five, "Condition \"p_count > floor((sz - p_offset) / 2)\" is true." },
	};
	for (const auto &c : cases) {
		PackedByteArray shared = five;
		Variant base = shared;
		ErrorCapture ec;
		method_call(base, c.method, c.args);
		EXPECT_EQ(PackedByteArray(base), c.expected) << c.label;
		EXPECT_EQ(shared, five) << c.label;
		// A row without an error text must stay silent, and the others must report exactly once.
		if (c.error == nullptr) {
			EXPECT_TRUE(ec.empty()) << c.label;
		} else {
			ASSERT_EQ(ec.count(), 1u) << c.label;
			EXPECT_EQ(ec.last().error, c.error) << c.label;
		}
	}
	ErrorCapture ec;
	Variant empty = PackedByteArray();
	// Offset 5 would be out of range, yet there is no report: an empty array is left alone before
	// the offset is checked.
	method_call(empty, "bswap32", { 5 });
	EXPECT_TRUE(ec.empty());
}

TEST(VariantCallPackedByte, Conversions) {
	// A conversion needs a whole number of elements. 6 bytes leave 2 over for int32, 4 bytes are
	// half an int64 and 8 bytes are half a colour, and each gives an empty array of the target
	// type instead of the elements that would fit. Zero bytes leave no remainder, so the empty
	// array converts without a report.
	const struct {
		const char *label;
		PackedByteArray bytes;
		const char *method;
		Variant expected;
		const char *error;
		const char *explanation;
	} cases[] = {
		{ "int32", byte_call_bytes({ 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }), "to_int32_array", PackedInt32Array({ 1, -1 }), nullptr, nullptr },
		{ "empty", PackedByteArray(), "to_int32_array", PackedInt32Array(), nullptr, nullptr },
		{ "int32 of 6 bytes", byte_call_bytes({ 1, 2, 3, 4, 5, 6 }), "to_int32_array", PackedInt32Array(), "Condition \"size % sizeof(int32_t)\" is true. Returning: dest",
				"PackedByteArray size must be a multiple of 4 (size of 32-bit integer) to convert to PackedInt32Array." },
		{ "int64 of 4 bytes", byte_call_bytes({ 1, 2, 3, 4 }), "to_int64_array", PackedInt64Array(), "Condition \"size % sizeof(int64_t)\" is true. Returning: dest",
				"PackedByteArray size must be a multiple of 8 (size of 64-bit integer) to convert to PackedInt64Array." },
		{ "float32", byte_call_bytes({ 0, 0, 0x80, 0x3F }), "to_float32_array", PackedFloat32Array({ 1.0f }), nullptr, nullptr },
		{ "vector2", byte_call_bytes({ 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40 }), "to_vector2_array", PackedVector2Array({ Vector2(1, 2) }), nullptr, nullptr },
		{ "vector3 of 20 bytes", PackedByteArray(), "to_vector3_array", PackedVector3Array(), "Condition \"size % sizeof(Vector3)\" is true. Returning: dest",
				"PackedByteArray size must be a multiple of 12 (size of Vector3) to convert to PackedVector3Array." },
		{ "color of 8 bytes", byte_call_bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }), "to_color_array", PackedColorArray(), "Condition \"size % sizeof(Color)\" is true. Returning: dest",
				"PackedByteArray size must be a multiple of 16 (size of Color variant) to convert to PackedColorArray." },
	};
	for (const auto &c : cases) {
		PackedByteArray bytes = c.bytes;
		// The row is recognised by its label and gets its 20 bytes here, 8 more than one Vector3.
		// If the label is changed in only one place, the array stays empty, converts quietly and
		// the expected report is missing.
		if (std::string(c.label) == "vector3 of 20 bytes") {
			bytes.resize_initialized(20);
		}
		ErrorCapture ec;
		EXPECT_EQ(value_mismatch(method_call(bytes, c.method), c.expected), "") << c.label;
		if (c.error == nullptr) {
			EXPECT_TRUE(ec.empty()) << c.label;
		} else {
			// The failed condition and the explanation written for the user are separate fields of
			// one report, so both are compared.
			ASSERT_EQ(ec.count(), 1u) << c.label;
			EXPECT_EQ(ec.last().error, c.error) << c.label;
			EXPECT_EQ(ec.last().message, c.explanation) << c.label;
		}
	}
	PackedByteArray twenty_four;
	twenty_four.resize_initialized(24);
	// 24 bytes are two vectors of 12, the reverse of the size check in the ToByteArray test for
	// the packed arrays.
	EXPECT_EQ(PackedVector3Array(method_call(twenty_four, "to_vector3_array")).size(), 2);
}

TEST(VariantCallPackedByte, Compression) {
	PackedByteArray text;
	for (int i = 0; i < 2000; i++) {
		// The phrase is 18 characters long, and taking the index modulo 18 keeps the terminating
		// zero of the literal out. Such repetitive text lets each mode below produce less than the
		// 2000 bytes it was given.
		text.push_back(uint8_t("compressible text "[i % 18]));
	}
	for (const int mode : { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP }) {
		const PackedByteArray packed = method_call(text, "compress", { mode });
		ASSERT_FALSE(packed.is_empty()) << mode;
		EXPECT_LT(packed.size(), text.size()) << mode;
		// decompress takes the size of the output first, and the caller has to know it. Here it is
		// the length of the original text.
		EXPECT_EQ(PackedByteArray(method_call(packed, "decompress", { text.size(), mode })), text) << mode;
		// A smaller buffer bounds the output.
		ErrorCapture ec;
		// With room for 100 of 2000 bytes, only the upper bound is required. An empty result
		// passes as well, and the capture is not read, so the test leaves open whether a mode
		// reports the shortage.
		EXPECT_LE(PackedByteArray(method_call(packed, "decompress", { 100, mode })).size(), 100) << mode;
	}
	const PackedByteArray deflated = method_call(text, "compress", { Compression::MODE_DEFLATE });
	// For decompress_dynamic the first argument is a limit on the output, not its size. A limit
	// equal to the real length is enough, whereas the 100 used in the table below fails.
	EXPECT_EQ(PackedByteArray(method_call(deflated, "decompress_dynamic", { text.size(), Compression::MODE_DEFLATE })), text);
	// Nothing in gives nothing out, here with the mode left to its default.
	EXPECT_EQ(PackedByteArray(method_call(PackedByteArray(), "compress")), PackedByteArray());
	{
		// Brotli only decodes.
		ErrorCapture ec;
		EXPECT_EQ(PackedByteArray(method_call(text, "compress", { Compression::MODE_BROTLI })), PackedByteArray());
	}

	// Each row is meant to stop at a different check. "nothing to decompress" passes a room of 10
	// so that the size is acceptable and only the empty input is at fault, while the corrupt rows
	// have both input and room and fail in the decoder itself. As with the get reports, the
	// numbers are exact lines in the source and move with it.
	const struct {
		const char *label;
		PackedByteArray bytes;
		const char *method;
		std::vector<Variant> args;
		const char *function;
		int line;
		const char *explanation;
	} failures[] = {
		{ "no room", deflated, "decompress", { 0, Compression::MODE_DEFLATE }, "func_PackedByteArray_decompress", 818, "Decompression buffer size must be greater than zero." },
		{ "negative room", deflated, "decompress", { INT64_MIN, Compression::MODE_DEFLATE }, "func_PackedByteArray_decompress", 818, "Decompression buffer size must be greater than zero." },
		{ "nothing to decompress", PackedByteArray(), "decompress", { 10 }, "func_PackedByteArray_decompress", 821, "Compressed buffer size must be greater than zero." },
		{ "corrupt input", byte_call_bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }), "decompress", { 64, Compression::MODE_DEFLATE }, "func_PackedByteArray_decompress", 830, "Decompression failed." },
		{ "over the limit", deflated, "decompress_dynamic", { 100, Compression::MODE_DEFLATE }, "func_PackedByteArray_decompress_dynamic", 844, "Decompression failed." },
		{ "corrupt stream", byte_call_bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }), "decompress_dynamic", { 1000, Compression::MODE_GZIP }, "func_PackedByteArray_decompress_dynamic", 844, "Decompression failed." },
	};
	for (const auto &f : failures) {
		ErrorCapture ec;
		// A failed call gives an empty array, never the part that was decoded before the failure.
		EXPECT_EQ(PackedByteArray(method_call(f.bytes, f.method, f.args)), PackedByteArray()) << f.label;
		ASSERT_FALSE(ec.empty()) << f.label;
		// The last report is the method's own. Others raised earlier during the same call are
		// allowed.
		EXPECT_EQ(ec.last().function, f.function) << f.label;
		EXPECT_EQ(ec.last().line, f.line) << f.label;
		// This text is the same for all the rows, so it is the line and the explanation that tell
		// the failures apart.
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: decompressed") << f.label;
		EXPECT_EQ(ec.last().message, f.explanation) << f.label;
	}
}

TEST(VariantCallPackedByte, MarshalledVariants) {
	// decode_var answers any value.
	const MethodInfo decode_info = Variant::get_builtin_method_info(Variant::PACKED_BYTE_ARRAY, StringName("decode_var"));
	// A Nil return type alone would mean that the method gives nothing back. The usage flag
	// checked next is what turns it into "any Variant".
	EXPECT_EQ(decode_info.return_value.type, Variant::NIL);
	EXPECT_TRUE(decode_info.return_value.usage & PROPERTY_USAGE_NIL_IS_VARIANT);
	// The extra parentheses keep the commas inside the braces from being taken as macro arguments.
	// Nil in the middle again stands for a value of any type.
	EXPECT_EQ(declared_argument_types(Variant::PACKED_BYTE_ARRAY, "encode_var"), (std::vector<Variant::Type>{ Variant::INT, Variant::NIL, Variant::BOOL }));

	// Mixes containers inside a container with values of differing layout. 1 << 40 does not fit 32
	// bits, so it comes back whole only if integers are encoded at full width.
	Dictionary mixed;
	mixed["name"] = "ship";
	Array parts;
	parts.push_back(Vector3(1, 2, 3));
	parts.push_back(int64_t(1) << 40);
	parts.push_back(PackedByteArray(byte_call_bytes({ 1, 2, 3 })));
	mixed["parts"] = parts;

	// Too little room: -1, no report, nothing changed.
	{
		const PackedByteArray two = byte_call_bytes({ 7, 7 });
		Variant base = two;
		ErrorCapture ec;
		// Having too little room is an ordinary answer of -1, so a caller can try again with a
		// larger array. A negative offset also gives -1, but with a report, as the table below
		// shows.
		EXPECT_EQ(method_call(base, "encode_var", { 0, 42 }), Variant(-1));
		EXPECT_TRUE(ec.empty());
		EXPECT_EQ(PackedByteArray(base), two);
	}
	for (const Variant &value : { Variant(42), Variant("text"), Variant(mixed) }) {
		PackedByteArray room;
		// The array must be enlarged beforehand, because encode_var writes into existing bytes and
		// does not grow it. 256 bytes are enough for each of the three values from offset 3.
		room.resize_initialized(256);
		const PackedByteArray shared = room;
		Variant base = room;
		const int64_t written = method_call(base, "encode_var", { 3, value });
		// Stops here on -1, since the reads below would then decode bytes that were never written.
		ASSERT_GT(written, 0);
		EXPECT_EQ(shared, room) << "the encoding is written to the array's own bytes";
		// The size found by reading must equal the count returned by writing, so offset + size is
		// the first byte after the value whichever way it is obtained.
		EXPECT_EQ(method_call(base, "decode_var_size", { 3 }), Variant(written));
		EXPECT_EQ(method_call(base, "has_encoded_var", { 3 }), Variant(true));
		EXPECT_EQ(value_mismatch(method_call(base, "decode_var", { 3 }), value), "");
	}

	// Offsets at, past and far past the end reach the decoder with no bytes; negative ones are
	// refused first.
	const PackedByteArray four = byte_call_bytes({ 2, 0, 0, 0 });
	// At least four bytes must remain after the offset. Offset 1 of four leaves three and fails in
	// the same way as offset 4, which leaves none, and offsets beyond the end are treated as
	// having none. Each method fails with its own value: Nil, 0, false or -1.
	const struct {
		const char *method;
		int64_t offset;
		Variant expected;
		const char *error;
	} cases[] = {
		{ "decode_var", 4, Variant(), "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA" },
		{ "decode_var_size", 14, 0, "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA" },
		{ "has_encoded_var", 4, false, "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA" },
		{ "decode_var", INT64_MAX, Variant(), "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA" },
		{ "decode_var_size", INT64_MAX - 2, 0, "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA" },
		{ "decode_var", 1, Variant(), "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA" },
		{ "decode_var", -1, Variant(), "Condition \"p_offset < 0\" is true. Returning: Variant()" },
		{ "decode_var_size", INT64_MIN, 0, "Condition \"p_offset < 0\" is true. Returning: 0" },
		{ "has_encoded_var", -1, false, "Condition \"p_offset < 0\" is true. Returning: false" },
		{ "encode_var", -1, -1, "Condition \"p_offset < 0\" is true. Returning: -1" },
	};
	for (const auto &c : cases) {
		Variant base = four;
		std::vector<Variant> args = { c.offset };
		// Only encode_var needs a second argument. The readers are called with the offset alone
		// and use their defaults for the rest.
		if (std::string(c.method) == "encode_var") {
			args.push_back(1);
		}
		ErrorCapture ec;
		EXPECT_EQ(value_mismatch(method_call(base, c.method, args), c.expected), "") << c.method << " " << c.offset;
		ASSERT_FALSE(ec.empty()) << c.method << " " << c.offset;
		// The first report is compared, because the decoder reports before the method that called
		// it has a chance to add its own.
		EXPECT_EQ(ec[0].error, c.error) << c.method << " " << c.offset;
		EXPECT_EQ(PackedByteArray(base), four);
	}
	// encode_var at the far end never grows the array nor wraps its room check.
	Variant base = four;
	ErrorCapture ec;
	// Adding the encoded length to INT64_MAX would overflow to a negative number and seem to fit
	// in four bytes. The expected answer is the silent -1 for lack of room, as with the two-byte
	// array above.
	EXPECT_EQ(method_call(base, "encode_var", { INT64_MAX, 1 }), Variant(-1));
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(PackedByteArray(base), four);
}
