/*
 * Checks the binary form of Variants down to single bytes: what encode_variant writes, what
 * decode_variant accepts or refuses and which errors are reported, along with the fixed-width and
 * half-precision helpers. Expected bytes are hex strings; a value opens with a four-byte
 * little-endian header, with the type in its low byte and flags from bit 16 up. Most round trips
 * run through encode and marshalls_decode, while failure tests hold an ErrorCapture around the
 * call. Objects travel either as an identifier or as a full record of class and properties, and
 * full records are decoded only when the caller allows it.
 */
#include "core/io/marshalls.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "tests/core/object/script_stub.h"
#include "tests/core/io/marshalls_test_helpers.h"
#include "tests/core/io/script_loader_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace marshalls_test;

namespace {

std::string marshalls_text(const Variant &p_value) {
	return utf8_of(p_value.operator String());
}

// Decodes the bytes; the decoded value (nil on failure), the error and the consumed count.
struct MarshallsDecoded {
	Error err = OK;
	Variant value;
	// Starts at -1, a count no decode produces, so a consumed count that was never set cannot pass
	// for a real one.
	int used = -1;
};

// A negative p_len means the whole buffer. A smaller one makes the decoder believe that the input
// ends early while the pointer stays the same, which is how cut records are tested.
MarshallsDecoded marshalls_decode(const Bytes &p_bytes, bool p_allow_objects = false, int p_len = -1) {
	MarshallsDecoded out;
	out.err = decode_variant(out.value, p_bytes.data(), p_len < 0 ? int(p_bytes.size()) : p_len, &out.used, p_allow_objects);
	return out;
}

Ref<Script> marshalls_test_script() {
	// Created on the first call and shared from then on, so tests can compare the script loaded
	// from the path with this one by pointer.
	static const Ref<Script> script = make_path_test_script("res://thing.gd");
	return script;
}

// The script loader knows one script, "res://thing.gd".
class MarshallsHooksScope : public ScriptLoaderScope {
public:
	MarshallsHooksScope() { add(marshalls_test_script()); }
};

// A class the registry creates by name, with one stored property bound through it.
class MarshallsTestThing : public RefCounted {
	NMCLASS(MarshallsTestThing, RefCounted);

	int64_t level = 0;

protected:
	static void _bind_methods() {
		// Both methods are bound before the property that refers to them by name. Decoding a full
		// record then restores level through set_level.
		ClassDB::bind_method("set_level", &MarshallsTestThing::set_level);
		ClassDB::bind_method("get_level", &MarshallsTestThing::get_level);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	}

public:
	void set_level(int64_t p_level) { level = p_level; }
	int64_t get_level() const { return level; }
};

// The same, registered without a way to create it.
class MarshallsTestAbstract : public RefCounted {
	NMCLASS(MarshallsTestAbstract, RefCounted);
};

// A class never registered, so nobody can create it by name (whatever other tests register).
class MarshallsTestUnregistered : public RefCounted {
	NMCLASS(MarshallsTestUnregistered, RefCounted);
};

// A chain of p_levels arrays, each holding the next; the innermost is empty.
Array marshalls_nested_arrays(int p_levels) {
	Array outer;
	Array current = outer;
	// Counting starts at 1 because outer is already the first level: 3 gives [[[]]], and 1 gives a
	// single empty array.
	for (int i = 1; i < p_levels; i++) {
		Array inner;
		// An Array is a shared handle, so what is later added through current also appears inside
		// outer.
		current.push_back(inner);
		current = inner;
	}
	return outer;
}

// How many arrays nest in the chain (comparison of such deep values stops early, so walk it).
int marshalls_nesting_of(const Variant &p_value) {
	int levels = 0;
	Variant current = p_value;
	while (current.get_type() == Variant::ARRAY) {
		levels++;
		const Array array = current;
		// The empty array has been counted before the loop stops, so [[]] gives 2, matching the
		// way marshalls_nested_arrays counts.
		if (array.is_empty()) {
			break;
		}
		current = array[0];
	}
	return levels;
}

} // namespace

TEST(Marshalls, EveryTypeRoundTrips) {
	const auto samples = sample_values();
	// Records which types the samples cover, so a type added to Variant without a sample fails the
	// last loop instead of going untested.
	std::vector<bool> seen(Variant::VARIANT_MAX, false);
	for (const auto &[name, value] : samples) {
		SCOPED_TRACE(name);
		seen[value.get_type()] = true;
		const Bytes bytes = encode(value);
		ASSERT_FALSE(bytes.empty());
		// Strings and byte arrays are padded with zeros, so every encoding fills whole four-byte
		// words.
		EXPECT_EQ(bytes.size() % 4, 0u);
		if (value.get_type() == Variant::OBJECT) {
			// A null object is written as a NIL header; live objects have tests of their own.
			EXPECT_EQ(hex(bytes), "00 00 00 00");
			continue;
		}
		EXPECT_EQ(bytes[0], uint8_t(value.get_type()));
		const MarshallsDecoded decoded = marshalls_decode(bytes);
		ASSERT_EQ(decoded.err, OK);
		// The consumed count includes padding; a container relies on it to find where its next
		// element begins.
		EXPECT_EQ(decoded.used, int(bytes.size()));
		ASSERT_EQ(decoded.value.get_type(), value.get_type());
		EXPECT_TRUE(decoded.value == value) << marshalls_text(decoded.value) << " != " << marshalls_text(value);
		// The decoded value encodes to the same bytes (typing included).
		EXPECT_EQ(hex(encode(decoded.value)), hex(bytes));
	}
	for (int type = 0; type < Variant::VARIANT_MAX; type++) {
		EXPECT_TRUE(seen[type]) << Variant::get_type_name(Variant::Type(type)).utf8().get_data();
	}
}

TEST(Marshalls, ExactLayouts) {
	Array holding_true = { true };
	Array typed_int_empty;
	// The expected bytes are the header with its typing flag, the element type 2 for int, and a
	// count of zero.
	typed_int_empty.set_typed(Variant::INT, StringName(), Variant());
	Dictionary typed_dictionary;
	// Keys are typed as strings and values stay untyped, so the header flags the key alone and a
	// single type word, 4, comes before the count.
	typed_dictionary.set_typed(Variant::STRING, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	// Lengths and counts are little-endian words. "abc" as a string has length 3 and one zero of
	// padding, while in a packed string array the length is 4 because the terminator counts; an
	// empty element there has length 1. 2^31 does not fit a signed 32-bit integer, so bit 16 of
	// the header is set and eight bytes follow, whereas -2^31 still fits in four.
	struct Case {
		const char *name;
		Variant value;
		const char *bytes;
	} cases[] = {
		{ "int 5", 5, "02 00 00 00 05 00 00 00" },
		{ "int 2^31", int64_t(2147483648LL), "02 00 01 00 00 00 00 80 00 00 00 00" },
		{ "int -1", -1, "02 00 00 00 FF FF FF FF" },
		{ "int max 32", 2147483647, "02 00 00 00 FF FF FF 7F" },
		{ "int min 32", int64_t(-2147483648LL), "02 00 00 00 00 00 00 80" },
		{ "float 0.5", 0.5, "03 00 00 00 00 00 00 3F" },
		{ "float 0.1", 0.1, "03 00 01 00 9A 99 99 99 99 99 B9 3F" },
		{ "bool", true, "01 00 00 00 01 00 00 00" },
		{ "string abc", "abc", "04 00 00 00 03 00 00 00 61 62 63 00" },
		{ "empty string", "", "04 00 00 00 00 00 00 00" },
		{ "packed strings abc", packed<String>({ "abc" }), "22 00 00 00 01 00 00 00 04 00 00 00 61 62 63 00" },
		{ "packed strings empty element", packed<String>({ "" }), "22 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00" },
		{ "node path /root", NodePath("/root"), "16 00 00 00 01 00 00 80 00 00 00 00 01 00 00 00 04 00 00 00 72 6F 6F 74" },
		{ "array of true", holding_true, "1C 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00" },
		{ "typed int array", typed_int_empty, "1C 00 01 00 02 00 00 00 00 00 00 00" },
		{ "key-typed dictionary", typed_dictionary, "1B 00 01 00 04 00 00 00 00 00 00 00" },
		{ "null object", static_cast<Object *>(nullptr), "00 00 00 00" },
		{ "callable", Callable(), "19 00 00 00" },
		{ "packed bytes", packed<uint8_t>({ 1, 2, 3, 4, 5 }), "1D 00 00 00 05 00 00 00 01 02 03 04 05 00 00 00" },
		{ "vector2", Vector2(1, 2), "05 00 00 00 00 00 80 3F 00 00 00 40" },
		{ "rid", ::RID::from_uint64(0x0102030405060708ULL), "17 00 00 00 08 07 06 05 04 03 02 01" },
		{ "signal", Signal(ObjectID(uint64_t(5)), StringName("s")), "1A 00 00 00 01 00 00 00 73 00 00 00 05 00 00 00 00 00 00 00" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The same text serves as expected output and as input below, so encoder and decoder are
		// each held to the written layout and cannot agree on a shared mistake.
		EXPECT_EQ(hex(encode(c.value)), c.bytes);
		const MarshallsDecoded decoded = marshalls_decode(from_hex(c.bytes));
		ASSERT_EQ(decoded.err, OK);
		EXPECT_EQ(decoded.used, int(from_hex(c.bytes).size()));
		if (c.value.get_type() == Variant::OBJECT) {
			EXPECT_EQ(decoded.value.get_type(), Variant::NIL); // Written as a NIL header.
		} else {
			EXPECT_TRUE(decoded.value == c.value) << marshalls_text(decoded.value);
		}
	}
}

TEST(Marshalls, FloatWidthFollowsExactness) {
	// Sizes are the four-byte header plus a float or a double. 1e10 survives conversion to float
	// and takes 8 bytes; 16777217 is 2^24 + 1, the first whole number a float cannot hold, and
	// takes 12. NaN is unequal even to itself, so it counts as inexact and stays wide.
	struct Case {
		double value;
		size_t size;
	} cases[] = {
		{ 0.5, 8 },
		{ 3.0, 8 },
		{ 1e10, 8 },
		{ 0.1, 12 },
		{ 16777217.0, 12 },
		{ std::numeric_limits<double>::quiet_NaN(), 12 },
		{ std::numeric_limits<double>::infinity(), 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		const Bytes bytes = encode(c.value);
		EXPECT_EQ(bytes.size(), c.size);
		const MarshallsDecoded decoded = marshalls_decode(bytes);
		ASSERT_EQ(decoded.err, OK);
		const double back = decoded.value;
		if (std::isnan(c.value)) {
			EXPECT_TRUE(std::isnan(back));
		} else {
			EXPECT_EQ(back, c.value);
		}
	}
}

TEST(Marshalls, WideRealsFromOtherWritersNarrow) {
	// A VECTOR2 of doubles: 0.1 and 2.0.
	const MarshallsDecoded decoded = marshalls_decode(from_hex("05 00 01 00 9A 99 99 99 99 99 B9 3F 00 00 00 00 00 00 00 40"));
	ASSERT_EQ(decoded.err, OK);
	// Four header bytes and two doubles of eight bytes each: the count follows the width in the
	// input, not the narrower width kept in the Vector2.
	EXPECT_EQ(decoded.used, 20);
	EXPECT_EQ(decoded.value.operator Vector2(), Vector2(0.1f, 2.0f));

	// In a packed array the width flag stands once in the header and applies to all elements; the
	// count of 1 and the two doubles follow.
	const MarshallsDecoded array = marshalls_decode(from_hex("23 00 01 00 01 00 00 00 9A 99 99 99 99 99 B9 3F 00 00 00 00 00 00 00 40"));
	ASSERT_EQ(array.err, OK);
	const PackedVector2Array vectors = array.value;
	ASSERT_EQ(vectors.size(), 1);
	EXPECT_EQ(vectors[0], Vector2(0.1f, 2.0f));
}

TEST(Marshalls, HeaderBitsOutsideTypeAndFlagsAreIgnored) {
	// The second and fourth header bytes are filled with ones, yet the type is still 2 and the
	// width flag still clear, so a four-byte 5 is read.
	EXPECT_EQ(marshalls_decode(from_hex("02 FF 00 FF 05 00 00 00")).value.operator int64_t(), 5);
	EXPECT_EQ(marshalls_decode(from_hex("02 00 F0 00 05 00 00 00")).value.operator int64_t(), 5);
}

TEST(Marshalls, DecodeFailuresAndTheirReports) {
	// The count rows sit on both sides of the overflow check. 0x20000000 elements of 4 bytes make
	// 2^31, one more than a signed 32-bit integer holds, and fail there; 0x1FFFFFFF make
	// 2147483644, pass it and fail against the input length. Likewise 0x08000000 colours of 16
	// bytes make 2^31. Type 39 is the first number past the valid types.
	struct Case {
		const char *name;
		const char *bytes;
		Error err;
		const char *error;
		const char *message;
	} cases[] = {
		{ "three bytes", "02 00 00", ERR_INVALID_DATA, "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "type 39", "27 00 00 00", ERR_INVALID_DATA, "Condition \"(header & 0xFF) >= Variant::VARIANT_MAX\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short wide int", "02 00 01 00 05 00 00 00", ERR_INVALID_DATA, "Condition \"len < 8\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short float", "03 00 00 00 00", ERR_INVALID_DATA, "Condition \"(size_t)len < sizeof(float)\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short double", "03 00 01 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"(size_t)len < sizeof(double)\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short vector2i", "06 00 00 00 01 00 00 00", ERR_INVALID_DATA, "Condition \"len < 4 * 2\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short color", "14 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"len < 4 * 4\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short basis", "11 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"(size_t)len < sizeof(float) * 9\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "short wide projection", "13 00 01 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"(size_t)len < sizeof(double) * 16\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "old node path", "16 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Method/function failed. Returning: ERR_INVALID_DATA", "" },
		{ "short node path", "16 00 00 00 01 00 00 80 00 00 00 00", ERR_INVALID_DATA, "Condition \"len < 12\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "full object refused", "18 00 00 00 00 00 00 00", ERR_UNAUTHORIZED, "Condition \"!p_allow_objects\" is true. Returning: ERR_UNAUTHORIZED", "" },
		{ "negative string", "04 00 00 00 FF FF FF FF", ERR_FILE_EOF, "Condition \"((int32_t)(pad)) < 0 || ((int32_t)(strlen)) < 0 || ((int32_t)(strlen)) > 2147483647 - ((int32_t)(pad))\" is true. Returning: ERR_FILE_EOF", "" },
		{ "string past end", "04 00 00 00 05 00 00 00 61 62 63 64", ERR_FILE_EOF, "Condition \"strlen < 0 || strlen + pad > len\" is true. Returning: ERR_FILE_EOF", "" },
		{ "string without padding", "04 00 00 00 03 00 00 00 61 62 63", ERR_FILE_EOF, "Condition \"strlen < 0 || strlen + pad > len\" is true. Returning: ERR_FILE_EOF", "" },
		{ "invalid utf-8", "04 00 00 00 02 00 00 00 C3 28 00 00", ERR_INVALID_DATA, "Condition \"str.append_utf8((const char *)buf, strlen) != OK\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "packed bytes past end", "1D 00 00 00 05 00 00 00 01 02 03 04", ERR_INVALID_DATA, "Condition \"count < 0 || count > len\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "packed bytes negative", "1D 00 00 00 FF FF FF FF", ERR_INVALID_DATA, "Condition \"count < 0 || count > len\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "int32 count overflow", "1E 00 00 00 00 00 00 20", ERR_INVALID_DATA, "Condition \"((int32_t)(count)) < 0 || ((int32_t)(4)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(4))\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "int32 count past end", "1E 00 00 00 FF FF FF 1F", ERR_INVALID_DATA, "Condition \"count < 0 || count * 4 > len\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "int64 count past end", "1F 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"count < 0 || count * 8 > len\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "color count overflow", "25 00 00 00 00 00 00 08", ERR_INVALID_DATA, "Condition \"((int32_t)(count)) < 0 || ((int32_t)(4 * 4)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(4 * 4))\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "vector3 count past end", "24 00 00 00 01 00 00 00", ERR_INVALID_DATA, "Condition \"count < 0 || count * sizeof(float) * 3 > (size_t)len\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "wide vector2 count overflow", "23 00 01 00 FF FF FF 7F", ERR_INVALID_DATA, "Condition \"((int32_t)(count)) < 0 || ((int32_t)(sizeof(double) * 2)) <= 0 || ((int32_t)(count)) > 2147483647 / ((int32_t)(sizeof(double) * 2))\" is true. Returning: ERR_INVALID_DATA", "" },
		{ "array element missing", "1C 00 00 00 02 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"err != OK\" is true. Returning: err", "Error when trying to decode Variant." },
		{ "huge array count", "1C 00 00 00 FF FF FF 7F 00 00 00 00", ERR_INVALID_DATA, "Condition \"err != OK\" is true. Returning: err", "Error when trying to decode Variant." },
		{ "dictionary value missing", "1B 00 00 00 01 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Condition \"err != OK\" is true. Returning: err", "Error when trying to decode Variant." },
		{ "typing of type 40", "1C 00 01 00 28 00 00 00 00 00 00 00", ERR_INVALID_DATA, "Index bt = 40 is out of bounds (Variant::VARIANT_MAX = 39).", "" },
		{ "huge string array", "22 00 00 00 FF FF FF 7F", ERR_INVALID_DATA, "Condition \"len < 4\" is true. Returning: ERR_INVALID_DATA", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Holds a known text so that the last check can show that a failed decode leaves the
		// output untouched.
		Variant out = "kept";
		int used = 0;
		const Bytes bytes = from_hex(c.bytes);
		ErrorCapture ec;
		// Objects are not allowed here because the argument is left at its default, which the row
		// with the full object depends on.
		EXPECT_EQ(decode_variant(out, bytes.data(), int(bytes.size()), &used), c.err);
		ASSERT_FALSE(ec.empty());
		// A failing element reports first and its container afterwards, so the last report is the
		// outermost one. For the array with a missing element, that is the container's message and
		// not the "len < 4" from inside.
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(out.operator String(), String("kept"));
	}
}

TEST(Marshalls, EveryCutOfEveryEncodingFails) {
	for (const auto &[name, value] : sample_values()) {
		SCOPED_TRACE(name);
		const Bytes bytes = encode(value);
		// Runs from no bytes at all up to one byte short of the full encoding.
		for (size_t cut = 0; cut < bytes.size(); cut++) {
			Variant out = "kept";
			int used = 0;
			ErrorCapture ec;
			const Error err = decode_variant(out, bytes.data(), int(cut), &used);
			if (err == OK) {
				// Only the padding after a packed byte array's last bytes may be missing.
				EXPECT_GE(cut + 3, bytes.size()) << "cut at " << cut;
				// Five packed bytes take 4 + 4 + 5 bytes and three of padding, 16 in all, so cuts
				// at 13, 14 and 15 still hold all the data and decode to the same value.
				EXPECT_TRUE(out == value);
				// The missing padding is counted as if it were there, so the consumed count can
				// exceed the given length by up to three.
				EXPECT_EQ(used, int(bytes.size()));
			} else {
				EXPECT_FALSE(ec.empty()) << "cut at " << cut;
				EXPECT_EQ(out.operator String(), String("kept"));
			}
		}
	}
}

TEST(Marshalls, CorruptBytesNeverCrash) {
	// Every byte of every sample encoding, set to values that break counts, lengths and types.
	const uint8_t replacements[] = { 0x00, 0x01, 0x7F, 0x80, 0xFF };
	for (const auto &[name, value] : sample_values()) {
		const Bytes bytes = encode(value);
		for (size_t i = 0; i < bytes.size(); i++) {
			for (uint8_t replacement : replacements) {
				// Starts from the intact bytes each time, so exactly one position is changed per
				// attempt.
				Bytes corrupt = bytes;
				corrupt[i] = replacement;
				Variant out;
				int used = 0;
				ErrorCapture ec;
				// Objects are allowed here so that damaged headers and names also reach the code
				// that creates objects and sets their properties.
				if (decode_variant(out, corrupt.data(), int(corrupt.size()), &used, true) == OK) {
					// Success is acceptable, since many changed bytes still form a valid value.
					// The extra three allow for a packed byte array whose padding lies beyond the
					// end.
					EXPECT_LE(used, int(corrupt.size()) + 3) << name << " byte " << i;
				}
			}
		}
	}
}

TEST(Marshalls, NestingLimit) {
	// Runs once with objects as identifiers and once with full objects, as the same limit must
	// hold in both modes.
	for (bool full : { false, true }) {
		// 1025 arrays: the innermost is 1024 levels below the outermost.
		const Array deepest = marshalls_nested_arrays(MARSHALLS_MAX_DEPTH + 1);
		const Bytes bytes = encode(deepest, full);
		// Every level costs eight bytes, a header and a count, and the innermost differs just in
		// its count of zero; 1025 levels give 8200 bytes.
		ASSERT_EQ(bytes.size(), size_t(MARSHALLS_MAX_DEPTH + 1) * 8);
		const MarshallsDecoded decoded = marshalls_decode(bytes, full);
		ASSERT_EQ(decoded.err, OK);
		EXPECT_EQ(marshalls_nesting_of(decoded.value), MARSHALLS_MAX_DEPTH + 1);
	}

	// One level more puts the innermost array 1025 levels below the outermost, the first depth
	// that is refused.
	const Array too_deep = marshalls_nested_arrays(MARSHALLS_MAX_DEPTH + 2);
	{
		ErrorCapture ec;
		int len = 0;
		// Without a buffer the encoder only works out the length, and the depth check has to stop
		// that pass too.
		EXPECT_EQ(encode_variant(too_deep, nullptr, len), ERR_OUT_OF_MEMORY);
		// The first report comes from the level that hit the limit; outer levels may add their own
		// while the error travels back up.
		EXPECT_EQ(ec[0].error, "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returning: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(ec[0].message, "Potential infinite recursion detected. Bailing.");
	}
	Bytes bytes;
	// The encoder refuses to produce such a value, so the bytes are put together by hand: 1025
	// arrays holding one element each, then an empty one inside them.
	for (int i = 0; i < MARSHALLS_MAX_DEPTH + 1; i++) {
		const Bytes level = from_hex("1C 00 00 00 01 00 00 00");
		bytes.insert(bytes.end(), level.begin(), level.end());
	}
	const Bytes innermost = from_hex("1C 00 00 00 00 00 00 00");
	bytes.insert(bytes.end(), innermost.begin(), innermost.end());
	ErrorCapture ec;
	EXPECT_EQ(marshalls_decode(bytes).err, ERR_OUT_OF_MEMORY);
	EXPECT_EQ(ec[0].error, "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returning: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(ec[0].message, "Variant is too deep. Bailing.");
}

TEST(Marshalls, ObjectsTravelAsIdentifiers) {
	Object *object = memnew(Object);
	const Variant live = object;
	const uint64_t id = uint64_t(object->get_instance_id());
	const Bytes bytes = encode(live);
	// Four bytes of header and eight of instance identifier; neither class name nor properties are
	// written.
	ASSERT_EQ(bytes.size(), 12u);
	EXPECT_EQ(hex(Bytes(bytes.begin(), bytes.begin() + 4)), "18 00 01 00");
	for (bool allow : { false, true }) {
		const MarshallsDecoded decoded = marshalls_decode(bytes, allow);
		ASSERT_EQ(decoded.err, OK);
		EncodedObjectAsID *stand_in = cast_to<EncodedObjectAsID>(decoded.value.get_validated_object());
		ASSERT_NE(stand_in, nullptr);
		EXPECT_EQ(uint64_t(stand_in->get_object_id()), id);
		EXPECT_EQ(int64_t(stand_in->get("object_id")), int64_t(id));
	}
	// A plain Object is not reference counted, so the test has to free it. The Variant live
	// remains and now refers to an object that is gone.
	memdelete(object);
	// Freed: a NIL header, which decodes as nil.
	EXPECT_EQ(hex(encode(live)), "00 00 00 00");

	const MarshallsDecoded null_id = marshalls_decode(from_hex("18 00 01 00 00 00 00 00 00 00 00 00"));
	ASSERT_EQ(null_id.err, OK);
	// An identifier of zero keeps the object type with a null inside, unlike the NIL header of a
	// freed object, which loses the type.
	EXPECT_EQ(null_id.value.get_type(), Variant::OBJECT);
	EXPECT_EQ(null_id.value.get_validated_object(), nullptr);
}

TEST(Marshalls, FullObjects) {
	// An empty class name is a null object in 8 bytes.
	const MarshallsDecoded null_object = marshalls_decode(from_hex("18 00 00 00 00 00 00 00"), true);
	ASSERT_EQ(null_object.err, OK);
	// The header and a name length of zero; no property count follows an empty class name.
	EXPECT_EQ(null_object.used, 8);
	EXPECT_EQ(null_object.value.get_type(), Variant::OBJECT);

	// EncodedObjectAsID can always be created by name: its object_id and script travel.
	Ref<EncodedObjectAsID> original;
	original.instantiate();
	original->set_object_id(ObjectID(uint64_t(4242)));
	const Bytes bytes = encode(Variant(original.ptr()), true);
	ASSERT_FALSE(bytes.empty());
	// The header, the length 0x11 for the 17 letters of the class name, the name and three zeros
	// of padding make 28 bytes. The property count and the properties come after these.
	EXPECT_EQ(hex(Bytes(bytes.begin(), bytes.begin() + 28)), "18 00 00 00 11 00 00 00 45 6E 63 6F 64 65 64 4F 62 6A 65 63 74 41 73 49 44 00 00 00");
	const MarshallsDecoded decoded = marshalls_decode(bytes, true);
	ASSERT_EQ(decoded.err, OK);
	EXPECT_EQ(decoded.used, int(bytes.size()));
	// The object belongs to the Variant inside decoded, so copy may be used only while decoded is
	// alive.
	EncodedObjectAsID *copy = cast_to<EncodedObjectAsID>(decoded.value.get_validated_object());
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, original.ptr());
	EXPECT_EQ(uint64_t(copy->get_object_id()), 4242u);

	{
		// The same valid bytes are refused without permission, whatever class they name.
		ErrorCapture ec;
		EXPECT_EQ(marshalls_decode(bytes, false).err, ERR_UNAUTHORIZED);
	}
	{
		// A class nobody can create by name.
		Ref<MarshallsTestUnregistered> plain;
		plain.instantiate();
		ErrorCapture ec;
		int len = 0;
		// The class is checked in the length pass already, so a caller learns of the refusal
		// before it allocates a buffer.
		EXPECT_EQ(encode_variant(Variant(plain.ptr()), nullptr, len, true), ERR_INVALID_PARAMETER);
		EXPECT_EQ(ec.last().error, "Condition \"!ClassDB::can_instantiate(obj->get_class())\" is true. Returning: ERR_INVALID_PARAMETER");
	}
	{
		ErrorCapture ec;
		// The record names a class "Nope" with no properties; it is complete, so the unknown class
		// is the one reason for the failure.
		EXPECT_EQ(marshalls_decode(from_hex("18 00 00 00 04 00 00 00 4E 6F 70 65 00 00 00 00"), true).err, ERR_INVALID_DATA);
		EXPECT_EQ(ec.last().error, "Condition \"!ClassDB::can_instantiate(str)\" is true. Returning: ERR_INVALID_DATA");
	}
	// Every cut of the record fails, and the half-made object goes (the leak check sees it).
	for (size_t cut = 4; cut < bytes.size(); cut++) {
		ErrorCapture ec;
		// Cuts begin at 4, leaving the header whole, so the failure has to come from reading the
		// name, the count or a property.
		EXPECT_NE(marshalls_decode(bytes, true, int(cut)).err, OK) << "cut at " << cut;
	}
}

TEST(Marshalls, FullObjectsOfRegisteredClasses) {
	// Registration lasts for the whole process and not just for this test, so nothing run later
	// may count on these classes being unknown.
	ClassDB::register_class<MarshallsTestThing>();
	ClassDB::register_abstract_class<MarshallsTestAbstract>();
	Ref<MarshallsTestThing> original;
	original.instantiate();
	// Differs from the default of 0, so finding 31 in the copy proves that the property was
	// written and set again.
	original->set_level(31);
	const Bytes bytes = encode(Variant(original.ptr()), true);
	ASSERT_FALSE(bytes.empty());
	const MarshallsDecoded decoded = marshalls_decode(bytes, true);
	ASSERT_EQ(decoded.err, OK);
	EXPECT_EQ(decoded.used, int(bytes.size()));
	MarshallsTestThing *copy = cast_to<MarshallsTestThing>(decoded.value.get_validated_object());
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, original.ptr());
	EXPECT_EQ(copy->get_level(), 31);

	// Registered but not creatable: refused both ways.
	Ref<MarshallsTestAbstract> abstract = memnew(MarshallsTestAbstract);
	ErrorCapture ec;
	int len = 0;
	EXPECT_EQ(encode_variant(Variant(abstract.ptr()), nullptr, len, true), ERR_INVALID_PARAMETER);
	// "MarshallsTestAbstract" (21 bytes), no properties.
	const std::string record = "18 00 00 00 15 00 00 00 4D 61 72 73 68 61 6C 6C 73 54 65 73 74 41 62 73 74 72 61 63 74 00 00 00 00 00 00 00";
	// The encoder refuses this class, so the record is written by hand to test the decoder's own
	// check.
	EXPECT_EQ(marshalls_decode(from_hex(record), true).err, ERR_INVALID_DATA);
	EXPECT_EQ(ec.last().error, "Condition \"!ClassDB::can_instantiate(str)\" is true. Returning: ERR_INVALID_DATA");
}

TEST(Marshalls, FullObjectScripts) {
	MarshallsHooksScope hooks;
	// class "Object", one property: "script" = "res://thing.gd" or another value.
	const std::string head = "18 00 00 00 06 00 00 00 4F 62 6A 65 63 74 00 00 01 00 00 00 06 00 00 00 73 63 72 69 70 74 00 00 ";
	struct Case {
		const char *name;
		std::string value;
		Error err;
		const char *error;
		const char *message;
	} cases[] = {
		{ "not a string", "02 00 00 00 01 00 00 00", ERR_INVALID_DATA, "Condition \"value.get_type() != Variant::STRING\" is true. Returning: ERR_INVALID_DATA", "Invalid value for \"script\" property, expected script path as String." },
		{ "outside res://", "04 00 00 00 04 00 00 00 2F 74 6D 70", ERR_INVALID_DATA, "Condition \"path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")\" is true. Returning: ERR_INVALID_DATA", "Invalid script path \"/tmp\"." },
		{ "no such script", "04 00 00 00 08 00 00 00 72 65 73 3A 2F 2F 78 79", ERR_INVALID_DATA, "Condition \"path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")\" is true. Returning: ERR_INVALID_DATA", "Invalid script path \"res://xy\"." },
		{ "not a script", "04 00 00 00 15 00 00 00 72 65 73 3A 2F 2F 6E 6F 74 5F 61 5F 73 63 72 69 70 74 2E 67 64 00 00 00", ERR_INVALID_DATA, "Condition \"script.is_null()\" is true. Returning: ERR_INVALID_DATA", "Can't load script at path \"res://not_a_script.gd\"." },
		{ "no script", "00 00 00 00", OK, "", "" },
		{ "the script", "04 00 00 00 0E 00 00 00 72 65 73 3A 2F 2F 74 68 69 6E 67 2E 67 64 00 00", OK, "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		const MarshallsDecoded decoded = marshalls_decode(from_hex(head + c.value), true);
		EXPECT_EQ(decoded.err, c.err);
		if (c.err == OK) {
			EXPECT_TRUE(ec.empty());
			Object *object = decoded.value.get_validated_object();
			ASSERT_NE(object, nullptr);
			// The record creates a plain Object, which no reference count would free, so the test
			// deletes it.
			memdelete(object);
		} else {
			EXPECT_EQ(ec.last().error, c.error);
			EXPECT_EQ(ec.last().message, c.message);
		}
	}
}

TEST(Marshalls, ScriptTypedContainers) {
	MarshallsHooksScope hooks;
	Array typed;
	// The element type is described by three parts, the built-in type, the native class and the
	// script; the encoder has to choose which of them to write.
	typed.set_typed(Variant::OBJECT, StringName("RefCounted"), Variant(marshalls_test_script().ptr()));

	// Without full objects the script's place is taken by the stand-in class.
	const Bytes by_id = encode(typed);
	// The typing flag 2 announces a class name. The 17 bytes of "EncodedObjectAsID" with three of
	// padding follow, then a count of zero.
	EXPECT_EQ(hex(by_id), "1C 00 02 00 11 00 00 00 45 6E 63 6F 64 65 64 4F 62 6A 65 63 74 41 73 49 44 00 00 00 00 00 00 00");
	const MarshallsDecoded stand_in = marshalls_decode(by_id);
	ASSERT_EQ(stand_in.err, OK);
	const Array stand_in_array = stand_in.value;
	EXPECT_EQ(stand_in_array.get_typed_builtin(), uint32_t(Variant::OBJECT));
	EXPECT_EQ(stand_in_array.get_typed_class_name(), StringName("EncodedObjectAsID"));

	// With full objects the script path travels and loads again.
	const Bytes full = encode(typed, true);
	// Flag 3 in place of 2 tells the decoder that the text after it is a script path, not a class
	// name.
	EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 4)), "1C 00 03 00");
	const MarshallsDecoded loaded = marshalls_decode(full, true);
	ASSERT_EQ(loaded.err, OK);
	const Array loaded_array = loaded.value;
	// Compared by pointer: the path must lead back to the very script the array was typed with.
	// The native class is not in the bytes and is taken from that script.
	EXPECT_EQ(loaded_array.get_typed_script().get_validated_object(), marshalls_test_script().ptr());
	EXPECT_EQ(loaded_array.get_typed_class_name(), StringName("RefCounted"));
	// Without objects allowed, the path is not used.
	const MarshallsDecoded refused = marshalls_decode(full, false);
	ASSERT_EQ(refused.err, OK);
	EXPECT_EQ(refused.value.operator Array().get_typed_class_name(), StringName("EncodedObjectAsID"));

	// A script without a path under res:// cannot travel.
	Ref<Script> loose = make_path_test_script(String());
	Array loose_typed;
	loose_typed.set_typed(Variant::OBJECT, StringName("RefCounted"), Variant(loose.ptr()));
	ErrorCapture ec;
	int len = 0;
	// A script is identified by its path alone, so without one there is nothing to write and the
	// whole array is refused.
	EXPECT_EQ(encode_variant(loose_typed, nullptr, len, true), ERR_UNAVAILABLE);
	EXPECT_EQ(ec.last().message, "Failed to encode a path to a custom script for a container type.");
}

TEST(Marshalls, ContainerDetails) {
	// A count word with bit 31 set reads as if it were clear; a repeated key keeps the last value.
	const MarshallsDecoded dictionary = marshalls_decode(from_hex("1B 00 00 00 02 00 00 80 02 00 00 00 01 00 00 00 04 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 07 00 00 00"));
	ASSERT_EQ(dictionary.err, OK);
	const Dictionary d = dictionary.value;
	// Two pairs are read, both with the integer key 1. The first value is an empty string and the
	// second is 7, so one entry remains.
	ASSERT_EQ(d.size(), 1);
	EXPECT_EQ(int64_t(d[1]), 7);

	// Neither alphabetical nor by type, so decoded keys in this order show that insertion order
	// survived.
	Dictionary ordered;
	ordered["z"] = 1;
	ordered["a"] = 2;
	ordered[0] = 3;
	const Dictionary back = marshalls_decode(encode(ordered)).value;
	EXPECT_EQ(marshalls_text(back.keys()), "[\"z\", \"a\", 0]");

	// Node path flags bit 1: one more string is a sub-name.
	const MarshallsDecoded path = marshalls_decode(from_hex("16 00 00 00 01 00 00 80 00 00 00 00 02 00 00 00 01 00 00 00 61 00 00 00 01 00 00 00 62 00 00 00"));
	ASSERT_EQ(path.err, OK);
	// The header gives one name, no sub-names and flags of 2. That flag raises the sub-name count
	// to one, so two strings are read, "a" as the name and "b" as the sub-name.
	EXPECT_EQ(path.value.operator NodePath(), NodePath("a:b"));

	// A packed byte array ending the input without its padding.
	const MarshallsDecoded bytes = marshalls_decode(from_hex("1D 00 00 00 05 00 00 00 01 02 03 04 05"));
	ASSERT_EQ(bytes.err, OK);
	// Thirteen bytes were given, but the three of padding are still counted.
	EXPECT_EQ(bytes.used, 16);

	// A byte-order mark opens a string field and is dropped.
	const MarshallsDecoded bom = marshalls_decode(from_hex("04 00 00 00 04 00 00 00 EF BB BF 61"));
	ASSERT_EQ(bom.err, OK);
	// The length of 4 covers the three bytes of the mark as well as the letter, yet one character
	// comes out.
	EXPECT_EQ(bom.value.operator String(), String("a"));

	// A signal keeps its name and object.
	const Signal signal = marshalls_decode(encode(Signal(ObjectID(uint64_t(99)), StringName("moved")))).value;
	// No object with the identifier 99 has to exist, since decoding a signal copies the number
	// without looking it up.
	EXPECT_EQ(signal.get_name(), StringName("moved"));
	EXPECT_EQ(uint64_t(signal.get_object_id()), 99u);

	// A callable never travels.
	Object *object = memnew(Object);
	// Even with a live target and a method name, nothing but the type header is written, and it
	// decodes to a null callable.
	EXPECT_EQ(hex(encode(Callable(object, "free"))), "19 00 00 00");
	memdelete(object);
	EXPECT_TRUE(marshalls_decode(from_hex("19 00 00 00")).value.operator Callable().is_null());
}

TEST(Marshalls, HalfPrecision) {
	// Extra mantissa bits are cut off, not rounded. Halves just above 1 lie 2^-10 apart, so 1.0009
	// falls back to 0x3C00, and 1.00146484375, one and a half steps up, gives 0x3C01. For the same
	// reason 65520 stays at the largest finite half and infinity begins at 65536. Values below the
	// normal range become zero and lose their sign, as does -0.0, while NaN keeps its sign.
	struct Case {
		float value;
		uint16_t half;
	} cases[] = {
		{ 1.0f, 0x3C00 },
		{ -2.0f, 0xC000 },
		{ 0.1f, 0x2E66 },
		{ 1.00146484375f, 0x3C01 },
		{ 1.0009f, 0x3C00 },
		{ 65504.0f, 0x7BFF },
		{ 65519.0f, 0x7BFF },
		{ 65520.0f, 0x7BFF },
		{ 65536.0f, 0x7C00 },
		{ 70000.0f, 0x7C00 },
		{ std::numeric_limits<float>::infinity(), 0x7C00 },
		{ -std::numeric_limits<float>::infinity(), 0xFC00 },
		{ std::numeric_limits<float>::quiet_NaN(), 0x7FFF },
		{ -std::numeric_limits<float>::quiet_NaN(), 0xFFFF },
		{ -0.0f, 0x0000 },
		{ 1e-5f, 0x0000 },
		{ -1e-5f, 0x0000 },
		{ 1e-6f, 0x0000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(make_half_float(c.value), c.half);
		uint8_t bytes[2];
		encode_half(c.value, bytes);
		// The low byte comes first, so 0x2E66 is stored as 66 2E.
		EXPECT_EQ(bytes[0], uint8_t(c.half));
		EXPECT_EQ(bytes[1], uint8_t(c.half >> 8));
	}
	// The smallest subnormal, one unit of 2^-24. Widening handles these values although narrowing
	// never produces them.
	EXPECT_EQ(half_to_float(0x0001), std::ldexp(1.0f, -24));
	EXPECT_EQ(half_to_float(0xFC00), -std::numeric_limits<float>::infinity());
	EXPECT_EQ(half_to_float(0x3C00), 1.0f);
	// Every normal half survives the trip; subnormals widen exactly but come back as zero.
	for (uint32_t h = 0; h < 0x10000; h++) {
		// The loop counter has 32 bits because a 16-bit one would wrap from 0xFFFF to 0 and never
		// reach the end.
		const uint16_t half = uint16_t(h);
		// Five exponent bits: 0 marks zero and the subnormals, 31 marks infinity and NaN. Both
		// groups are skipped, as narrowing does not give all of them back.
		const uint32_t exponent = (h >> 10) & 0x1F;
		if (exponent == 0 || exponent == 31) {
			continue;
		}
		// Asserting stops at the first mismatch instead of printing one failure for each of
		// thousands of halves.
		ASSERT_EQ(make_half_float(half_to_float(half)), half) << h;
	}
	EXPECT_EQ(make_half_float(half_to_float(0x0200)), 0);
	// The mantissa 0x200 is 512 units of 2^-24, which makes 2^-15.
	EXPECT_EQ(half_to_float(0x0200), std::ldexp(1.0f, -15));
}

TEST(Marshalls, FixedWidthFields) {
	uint8_t bytes[8];
	// Fields are written low byte first. The buffer is used again for wider fields, so each check
	// looks only at the bytes just written.
	encode_uint16(0xABCD, bytes);
	EXPECT_EQ(hex(Bytes(bytes, bytes + 2)), "CD AB");
	EXPECT_EQ(decode_uint16(bytes), 0xABCD);
	encode_uint32(0x01020304, bytes);
	EXPECT_EQ(hex(Bytes(bytes, bytes + 4)), "04 03 02 01");
	EXPECT_EQ(decode_uint32(bytes), 0x01020304u);
	encode_uint64(0x0102030405060708ULL, bytes);
	EXPECT_EQ(hex(Bytes(bytes, bytes + 8)), "08 07 06 05 04 03 02 01");
	EXPECT_EQ(decode_uint64(bytes), 0x0102030405060708ULL);
	encode_float(1.0f, bytes);
	// 1.0f has the bit pattern 0x3F800000, so reversing its bytes puts the zeros first.
	EXPECT_EQ(hex(Bytes(bytes, bytes + 4)), "00 00 80 3F");
	EXPECT_EQ(decode_float(bytes), 1.0f);
	encode_double(-2.0, bytes);
	EXPECT_EQ(hex(Bytes(bytes, bytes + 8)), "00 00 00 00 00 00 00 C0");
	EXPECT_EQ(decode_double(bytes), -2.0);
}

TEST(Marshalls, Vector3ToFloat32Array) {
	const Vector3 vectors[] = { Vector3(1, 2, 3), Vector3(4, 5, 6) };
	// The second argument counts vectors, not floats: 2 gives six values, in the order x, y, z.
	EXPECT_EQ(to_std_vector(vector3_to_float32_array(vectors, 2)), (std::vector<float>{ 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(vector3_to_float32_array(vectors, 0).size(), 0);
}

TEST(Marshalls, EncodedObjectAsIDIsAClass) {
	Ref<EncodedObjectAsID> stand_in;
	stand_in.instantiate();
	EXPECT_EQ(stand_in->get_class(), String("EncodedObjectAsID"));
	EXPECT_TRUE(ClassDB::is_parent_class("EncodedObjectAsID", "RefCounted"));
	EXPECT_EQ(uint64_t(stand_in->get_object_id()), 0u);

	// Setting the property by name has to reach the same stored identifier that get_object_id
	// returns.
	stand_in->set("object_id", 77);
	EXPECT_EQ(uint64_t(stand_in->get_object_id()), 77u);
	Callable::CallError ce;
	const Variant arg = 88;
	const Variant *args[] = { &arg };
	// Arguments are passed as an array of pointers to Variants together with their count. The
	// outcome comes back in ce, so it has to be checked after each call.
	stand_in->callp("set_object_id", args, 1, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(int64_t(stand_in->callp("get_object_id", nullptr, 0, ce)), 88);
	EXPECT_TRUE(stand_in->has_method("get_object_id"));
	// The getter takes no argument, so handing it one must be reported through ce and not quietly
	// ignored.
	stand_in->callp("get_object_id", args, 1, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(String(ClassDB::get_property_setter("EncodedObjectAsID", "object_id")), "set_object_id");
	EXPECT_EQ(String(ClassDB::get_property_getter("EncodedObjectAsID", "object_id")), "get_object_id");

	List<PropertyInfo> properties;
	stand_in->get_property_list(&properties);
	bool listed = false;
	for (const PropertyInfo &property : properties) {
		// Default usage includes storage, and that is what lets the identifier travel when the
		// object is written as a full record.
		listed = listed || (property.name == "object_id" && property.type == Variant::INT && property.usage == PROPERTY_USAGE_DEFAULT);
	}
	EXPECT_TRUE(listed);
}
