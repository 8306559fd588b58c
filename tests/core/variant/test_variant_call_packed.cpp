// The methods the ten packed arrays share: the method lists, get and set with the full 64-bit
// index and their reports per type, the narrowing of element arguments, the searches, slicing
// and sorting rules, to_byte_array, the limits of resize, insert and remove_at, and the three
// call forms agreeing.

#include "core/object/property_info.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_call_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The element type is given explicitly at each call, so a list such as { 1, 2, 3 } becomes float,
// int32_t or int64_t elements. It also selects which packed array type the resulting Vector stands
// for once it is put in a Variant.
template <typename T>
Vector<T> packed_call_vector(std::initializer_list<T> p_values) {
	Vector<T> vector;
	for (const T &value : p_values) {
		vector.push_back(value);
	}
	return vector;
}

// The braces accept only constants that fit a byte, since list initialization refuses narrowing.
// Values such as 300 therefore have to reach an array through a method call, where the conversion
// under test takes place.
PackedByteArray packed_call_bytes(std::initializer_list<uint8_t> p_bytes) {
	return packed_call_vector<uint8_t>(p_bytes);
}

// The order counts, because the whole list is compared with the registered one. Position 15,
// counted from zero, is to_byte_array, and the byte array check below removes it by that position,
// so a name added or moved before it changes that check too.
const std::vector<std::string> packed_call_shared_names = { "get", "set", "size", "is_empty", "push_back", "append",
	"append_array", "remove_at", "insert", "fill", "resize", "clear", "has", "reverse", "slice", "to_byte_array", "sort",
	"bsearch", "duplicate", "find", "rfind", "count", "erase" };

} // namespace

TEST(VariantCallPacked, MethodListsAndFlags) {
	// Empty arrays are enough here, as only the type is used to look up names and flags.
	const Variant nine[] = { PackedInt32Array(), PackedInt64Array(), PackedFloat32Array(), PackedFloat64Array(),
		PackedStringArray(), PackedVector2Array(), PackedVector3Array(), PackedColorArray(), PackedVector4Array() };
	for (const Variant &value : nine) {
		EXPECT_EQ(method_names_of(value), packed_call_shared_names) << variant_type_name(value.get_type());
		for (const std::string &name : packed_call_shared_names) {
			const MethodInfo info = Variant::get_builtin_method_info(value.get_type(), StringName(name.c_str()));
			// bsearch and duplicate are left out on purpose: they return a value but do not carry
			// the const flag. ConstCallsAndSharedBuffers checks the same split through call_const.
			const bool is_const = name == "get" || name == "size" || name == "is_empty" || name == "has" || name == "slice" ||
					name == "to_byte_array" || name == "find" || name == "rfind" || name == "count";
			EXPECT_EQ((info.flags & METHOD_FLAG_CONST) != 0, is_const) << name;
		}
	}
	// PackedByteArray: the shared list without to_byte_array, then its own 47.
	const std::vector<std::string> bytes = method_names_of(PackedByteArray());
	// This has to stop the test on failure, because the lines below index up to 29 and build a
	// range of 22. The total is the 23 shared names less one, plus 47.
	ASSERT_EQ(bytes.size(), 69u);
	std::vector<std::string> shared = packed_call_shared_names;
	shared.erase(shared.begin() + 15);
	EXPECT_EQ(std::vector<std::string>(bytes.begin(), bytes.begin() + 22), shared);
	// With 22 shared names at 0 to 21, index 22 is the first of the array's own methods and index
	// 29 the eighth.
	EXPECT_EQ(bytes[22], "get_string_from_ascii");
	EXPECT_EQ(bytes[29], "compress");
	EXPECT_EQ(bytes.back(), "encode_var");

	// The defaults belong to the last arguments. For find, { 0 } fills the start position, while
	// the value searched for has no default and must be passed. The first argument follows the
	// element type, so it is a Color for one array and a String for another.
	const struct {
		Variant::Type type;
		const char *method;
		std::vector<Variant::Type> arguments;
		std::vector<Variant> defaults;
	} signatures[] = {
		{ Variant::PACKED_COLOR_ARRAY, "find", { Variant::COLOR, Variant::INT }, { 0 } },
		{ Variant::PACKED_FLOAT32_ARRAY, "rfind", { Variant::FLOAT, Variant::INT }, { -1 } },
		{ Variant::PACKED_STRING_ARRAY, "bsearch", { Variant::STRING, Variant::BOOL }, { true } },
		{ Variant::PACKED_VECTOR4_ARRAY, "slice", { Variant::INT, Variant::INT }, { 2147483647 } },
		{ Variant::PACKED_BYTE_ARRAY, "set", { Variant::INT, Variant::INT }, {} },
	};
	for (const auto &c : signatures) {
		EXPECT_EQ(declared_argument_types(c.type, c.method), c.arguments) << c.method;
		EXPECT_EQ(defaults_mismatch(c.type, c.method, c.defaults), "") << c.method;
	}
}

// A refused index gives the zero element and one report naming the type's function and line.
TEST(VariantCallPacked, GetAndSetRefuseEveryIndexOutside) {
	// The zero column is what a refused get returns, which for colours is opaque black, not four
	// zeros. The line column is the exact line reported from core/variant/variant_call, so lines
	// added above those functions require new numbers here. The first element of each array
	// differs from its zero element, so a read that lands on index 0 by mistake shows up.
	const struct {
		Variant value;
		const char *type_name;
		int line;
		Variant zero;
		Variant stored;
	} types[] = {
		{ packed_call_bytes({ 1, 2, 3 }), "PackedByteArray", 671, 0, 9 },
		{ packed_call_vector<Color>({ Color(1, 1, 1), Color(), Color() }), "PackedColorArray", 672, Color(0, 0, 0, 1), Color(0.5, 0.5, 0.5) },
		{ packed_call_vector<float>({ 1, 2, 3 }), "PackedFloat32Array", 673, 0.0, 0.5 },
		{ packed_call_vector<double>({ 1, 2, 3 }), "PackedFloat64Array", 674, 0.0, 0.5 },
		{ packed_call_vector<int32_t>({ 1, 2, 3 }), "PackedInt32Array", 675, 0, 9 },
		{ packed_call_vector<int64_t>({ 1, 2, 3 }), "PackedInt64Array", 676, 0, 9 },
		{ packed_call_vector<String>({ "a", "b", "c" }), "PackedStringArray", 677, String(), "z" },
		{ packed_call_vector<Vector2>({ Vector2(1, 1), Vector2(), Vector2() }), "PackedVector2Array", 678, Vector2(), Vector2(5, 5) },
		{ packed_call_vector<Vector3>({ Vector3(1, 1, 1), Vector3(), Vector3() }), "PackedVector3Array", 679, Vector3(), Vector3(5, 5, 5) },
		{ packed_call_vector<Vector4>({ Vector4(1, 1, 1, 1), Vector4(), Vector4() }), "PackedVector4Array", 680, Vector4(), Vector4(5, 5, 5, 5) },
	};
	// 3 is the first index past the end. 1 << 32 and INT64_MIN have 32 zero low bits, so an index
	// cut to 32 bits would become 0 and return the first element instead of being refused.
	const int64_t bad_indices[] = { 3, -1, int64_t(1) << 32, INT64_MAX, INT64_MIN };
	for (const auto &t : types) {
		for (const int64_t index : bad_indices) {
			// A new capture for each index starts the count at zero, which the exact counts of 1
			// and 3 below depend on.
			ErrorCapture ec;
			EXPECT_EQ(value_mismatch(method_call(t.value, "get", { index }), t.zero), "") << t.type_name << " " << index;
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().function, std::string("func_") + t.type_name + "_get");
			EXPECT_EQ(ec.last().file, "core/variant/variant_call");
			EXPECT_EQ(ec.last().line, t.line);
			EXPECT_EQ(ec.last().error, "Index p_index = " + std::to_string(index) + " is out of bounds (p_instance->size() = 3).");
			// The same check in the validated and pointer forms.
			EXPECT_EQ(value_mismatch(validated_method_call(t.value, "get", { index }), t.zero), "") << t.type_name;
			EXPECT_EQ(value_mismatch(ptr_method_call(t.value, "get", { index }), t.zero), "") << t.type_name;
			// One report from each of the three forms: by name, validated and pointer.
			EXPECT_EQ(ec.count(), 3u);

			// A refused set leaves a shared buffer shared and unchanged.
			Variant base = t.value;
			// Drops the three reports from get, so that the count of 1 below belongs to set alone.
			ec.clear();
			method_call(base, "set", { index, t.stored });
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().function, std::string("func_") + t.type_name + "_set");
			EXPECT_EQ(value_mismatch(base, t.value), "");
		}
		// The accepted path uses 2, the last valid index. The stored values differ from the third
		// element, and 0.5 is exact in single precision, so the float32 array gives back the same
		// number.
		Variant base = t.value;
		method_call(base, "set", { 2, t.stored });
		EXPECT_EQ(value_mismatch(method_call(base, "get", { 2 }), t.stored), "") << t.type_name;
		expect_call_forms_agree(t.value, "get", { 1 });
	}
	// An empty array has no element at 0.
	ErrorCapture ec;
	EXPECT_EQ(method_call(PackedColorArray(), "get", { 0 }), Variant(Color(0, 0, 0, 1)));
	EXPECT_EQ(ec.last().error, "Index p_index = 0 is out of bounds (p_instance->size() = 0).");
}

TEST(VariantCallPacked, ElementArgumentsAreStoredAsTheElementType) {
	const float nearest_tenth = 0.1f;
	// `expected` is what the call returns and `after` is what the array holds afterwards. Integers
	// keep their low bits: 300 is 256 + 44 and becomes 44, 2147483648 is 2^31 and becomes
	// INT32_MIN, and 4294967295 is 2^32 - 1 and becomes -1. Searches convert their argument the
	// same way, so 256 is found as byte 0.
	const struct {
		const char *label;
		Variant base;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
		Variant after;
	} cases[] = {
		{ "byte keeps its low 8 bits", PackedByteArray(), "push_back", { 300 }, false, packed_call_bytes({ 44 }) },
		{ "byte 256 is 0", packed_call_bytes({ 0 }), "has", { 256 }, true, packed_call_bytes({ 0 }) },
		{ "int32 wraps", PackedInt32Array(), "append", { int64_t(2147483648) }, false, packed_call_vector<int32_t>({ INT32_MIN }) },
		{ "int32 4294967295 is -1", PackedInt32Array(), "push_back", { int64_t(4294967295) }, false, packed_call_vector<int32_t>({ -1 }) },
		{ "float32 rounds to the nearest single", PackedFloat32Array(), "push_back", { 0.1 }, false, packed_call_vector<float>({ nearest_tenth }) },
		{ "float32 finds the rounded value", packed_call_vector<float>({ nearest_tenth }), "has", { 0.1 }, true, packed_call_vector<float>({ nearest_tenth }) },
		{ "colour from an int", PackedColorArray(), "push_back", { int64_t(0xFF0000FF) }, false, packed_call_vector<Color>({ Color(1, 0, 0, 1) }) },
		{ "resize fills strings", PackedStringArray(), "resize", { 2 }, int64_t(OK), packed_call_vector<String>({ String(), String() }) },
		{ "resize fills colours", PackedColorArray(), "resize", { 1 }, int64_t(OK), packed_call_vector<Color>({ Color(0, 0, 0, 1) }) },
		{ "colour from a Vector2", PackedColorArray(), "push_back", { Vector2(1, 1) }, false, packed_call_vector<Color>({ Color(0, 0, 0, 1) }) },
		{ "position from a String", packed_call_vector<Vector4>({ Vector4(), Vector4() }), "insert", { "1", Vector4(1, 1, 1, 1) }, int64_t(OK),
				packed_call_vector<Vector4>({ Vector4(), Vector4(1, 1, 1, 1), Vector4() }) },
	};
	for (const auto &c : cases) {
		Variant base = c.base;
		EXPECT_EQ(value_mismatch(method_call(base, c.method, c.args), c.expected), "") << c.label;
		EXPECT_EQ(value_mismatch(base, c.after), "") << c.label;
	}
	// The stored single is widened back to double on reading, so the result is 0.10000000149011612
	// and not the 0.1 that was pushed.
	EXPECT_EQ(method_call(packed_call_vector<float>({ nearest_tenth }), "get", { 0 }), Variant(0.10000000149011612));
	// A method without result leaves the by-name result Nil, whatever it held.
	Variant base = packed_call_vector<int64_t>({ 1, 2 });
	// Starts as a String so that a Nil afterwards can only come from the call having overwritten
	// it.
	Variant ret = "previous";
	CE e;
	base.callp(StringName("reverse"), nullptr, 0, ret, e);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(PackedInt64Array(base), packed_call_vector<int64_t>({ 2, 1 }));
}

TEST(VariantCallPacked, SearchSliceAndSort) {
	// Each element equals its own index, so an expected value can be read directly as a position.
	const PackedInt32Array five = packed_call_vector<int32_t>({ 0, 1, 2, 3, 4 });
	const PackedInt32Array sorted = packed_call_vector<int32_t>({ 1, 2, 2, 3 });
	const float nan = NAN;
	const PackedFloat32Array with_nan = packed_call_vector<float>({ 1, nan });
	// Negative starts count from the end: with five elements, -2 means 3, so find sees 3 and
	// misses 1. A start still negative after that is not clamped: -9 gives -4 and the answer is -1
	// even though 0 is at index 0. slice does clamp, so -100 to 100 is the whole array. In { 1, 2,
	// 2, 3 } bsearch for 2 gives 1 before the equal run and 3 after it.
	const MethodCallCase cases[] = {
		{ "find from a negative start", five, "find", { 3, -2 }, 3 },
		{ "find before the start", five, "find", { 1, -2 }, -1 },
		{ "find from far before", five, "find", { 0, -9 }, -1 },
		{ "find past the end", five, "find", { 0, 7 }, -1 },
		{ "rfind from the last", five, "rfind", { 4 }, 4 },
		{ "rfind from the size", five, "rfind", { 4, 5 }, -1 },
		{ "rfind from far before", five, "rfind", { 0, -6 }, -1 },
		{ "bsearch before", sorted, "bsearch", { 2 }, 1 },
		{ "bsearch after", sorted, "bsearch", { 2, false }, 3 },
		{ "bsearch below all", sorted, "bsearch", { 0 }, 0 },
		{ "bsearch above all", sorted, "bsearch", { 9 }, 4 },
		{ "bsearch empty", PackedInt32Array(), "bsearch", { 9 }, 0 },
		{ "slice to the end", five, "slice", { 1 }, packed_call_vector<int32_t>({ 1, 2, 3, 4 }) },
		{ "slice from the end", five, "slice", { -2 }, packed_call_vector<int32_t>({ 3, 4 }) },
		{ "slice both from the end", five, "slice", { 1, -1 }, packed_call_vector<int32_t>({ 1, 2, 3 }) },
		{ "slice clamped", five, "slice", { -100, 100 }, five },
		{ "slice empty", five, "slice", { 2, 2 }, PackedInt32Array() },
		{ "count", sorted, "count", { 2 }, 2 },
		{ "NaN never found", with_nan, "has", { NAN }, false },
		{ "NaN never counted", with_nan, "count", { NAN }, 0 },
		{ "NaN never erased", with_nan, "erase", { NAN }, false },
		{ "erase the first only", sorted, "erase", { 2 }, true },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(method_call(c.base, c.method, c.args), c.expected), "") << c.label;
	}
	{
		ErrorCapture ec;
		// A begin after the end gives an empty array and also one report, since the bounds 4 and 2
		// are both valid on their own and only their order is wrong.
		EXPECT_EQ(method_call(five, "slice", { 4, 2 }), Variant(PackedInt32Array()));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"begin > end\" is true. Returning: result");
	}
	// Colours and vectors sort component by component.
	Variant colours = packed_call_vector<Color>({ Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(0, 1, 0, 0.5) });
	method_call(colours, "sort");
	EXPECT_EQ(PackedColorArray(colours), packed_call_vector<Color>({ Color(0, 0, 1), Color(0, 1, 0, 0.5), Color(0, 1, 0), Color(1, 0, 0) }));
	// A string that is a prefix of another sorts before it, so "a" comes ahead of "ab".
	Variant strings = packed_call_vector<String>({ "b", "ab", "a" });
	method_call(strings, "sort");
	EXPECT_EQ(PackedStringArray(strings), packed_call_vector<String>({ "a", "ab", "b" }));
}

TEST(VariantCallPacked, ToByteArray) {
	// Each string is written as UTF-8 plus its own zero byte, so an empty string still takes one
	// byte: "ab" gives 3, "" gives 1 and the accented letter gives 3, seven in all. The singles 1
	// and 2 are 0x3F800000 and 0x40000000, written lowest byte first.
	const struct {
		const char *label;
		Variant base;
		PackedByteArray expected;
	} cases[] = {
		{ "strings end in zero", packed_call_vector<String>({ "ab", "", String::utf8("é") }), packed_call_bytes({ 0x61, 0x62, 0, 0, 0xC3, 0xA9, 0 }) },
		{ "int32 little-endian", packed_call_vector<int32_t>({ 1, -1 }), packed_call_bytes({ 1, 0, 0, 0, 255, 255, 255, 255 }) },
		{ "int64", packed_call_vector<int64_t>({ 1 }), packed_call_bytes({ 1, 0, 0, 0, 0, 0, 0, 0 }) },
		{ "vector2 as singles", packed_call_vector<Vector2>({ Vector2(1, 2) }), packed_call_bytes({ 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40 }) },
		{ "empty", PackedVector3Array(), PackedByteArray() },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(method_call(c.base, "to_byte_array"), c.expected), "") << c.label;
	}
	// Two vectors of three 4-byte components make 24 bytes, and one colour of four makes 16.
	// Components stored as doubles would double both numbers.
	EXPECT_EQ(PackedByteArray(method_call(packed_call_vector<Vector3>({ Vector3(), Vector3() }), "to_byte_array")).size(), 24);
	EXPECT_EQ(PackedByteArray(method_call(packed_call_vector<Color>({ Color() }), "to_byte_array")).size(), 16);
}

TEST(VariantCallPacked, ResizeInsertAndRemoveLimits) {
	const PackedInt64Array three = packed_call_vector<int64_t>({ 1, 2, 3 });
	// `error` has three meanings: nullptr requires that nothing is reported, an empty text
	// requires a report but leaves its wording open, and other text must equal the first report.
	// insert is checked against the size it would produce, so with three elements position 3
	// appends and 4 is refused, while remove_at is checked against the current size.
	const struct {
		const char *label;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
		const char *error;
		PackedInt64Array after;
	} cases[] = {
		{ "resize negative", "resize", { -1 }, int64_t(ERR_INVALID_PARAMETER), "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER", three },
		{ "resize to the size", "resize", { 3 }, int64_t(OK), nullptr, three },
		{ "resize past memory", "resize", { INT64_MAX }, int64_t(ERR_OUT_OF_MEMORY), "", three },
		{ "insert at the size appends", "insert", { 3, 4 }, int64_t(OK), nullptr, packed_call_vector<int64_t>({ 1, 2, 3, 4 }) },
		{ "insert past the size", "insert", { 4, 4 }, int64_t(ERR_INVALID_PARAMETER), "Index p_pos = 4 is out of bounds (new_size = 4).", three },
		{ "insert at -1", "insert", { -1, 4 }, int64_t(ERR_INVALID_PARAMETER), "Index p_pos = -1 is out of bounds (new_size = 4).", three },
		{ "insert far away", "insert", { INT64_MAX, 4 }, int64_t(ERR_INVALID_PARAMETER), "", three },
		{ "remove_at the size", "remove_at", { 3 }, Variant(), "Index p_index = 3 is out of bounds (size() = 3).", three },
		{ "remove_at -1", "remove_at", { -1 }, Variant(), "Index p_index = -1 is out of bounds (size() = 3).", three },
		{ "remove_at 2^32", "remove_at", { int64_t(1) << 32 }, Variant(), "", three },
	};
	for (const auto &c : cases) {
		// Each row works on its own copy, so a row that changes the array does not alter the input
		// of the next one.
		Variant base = three;
		ErrorCapture ec;
		EXPECT_EQ(value_mismatch(method_call(base, c.method, c.args), c.expected), "") << c.label;
		EXPECT_EQ(value_mismatch(base, c.after), "") << c.label;
		// The null test has to come before the first character of the text is read below.
		if (c.error == nullptr) {
			EXPECT_TRUE(ec.empty()) << c.label;
		} else {
			ASSERT_FALSE(ec.empty()) << c.label;
			if (c.error[0] != '\0') {
				EXPECT_EQ(ec[0].error, c.error) << c.label;
			}
		}
	}
	// A huge vector element count whose byte size overflows is refused, never wrapped.
	Variant colours = PackedColorArray();
	ErrorCapture ec;
	// A colour takes 16 bytes, so 2^60 of them need 2^64 bytes, which is exactly 0 in 64-bit
	// arithmetic. A wrapped product would look like a tiny request and the resize would appear to
	// succeed.
	EXPECT_EQ(method_call(colours, "resize", { int64_t(1) << 60 }), Variant(int64_t(ERR_OUT_OF_MEMORY)));
	EXPECT_EQ(PackedColorArray(colours).size(), 0);
}

TEST(VariantCallPacked, ConstCallsAndSharedBuffers) {
	const struct {
		const char *method;
		std::vector<Variant> args;
		bool allowed;
	} cases[] = {
		{ "bsearch", { 1 }, false },
		{ "duplicate", {}, false },
		{ "find", { 1 }, true },
		{ "has", { 1 }, true },
		{ "slice", { 0 }, true },
		{ "to_byte_array", {}, true },
	};
	for (const auto &c : cases) {
		Variant base = packed_call_vector<int32_t>({ 1 });
		// The pointers are kept in a local that lives past the call, and the arguments they stand
		// for stay in the table row.
		std::vector<const Variant *> pointers = argument_pointers(c.args);
		Variant ret;
		CE e;
		base.call_const(StringName(c.method), pointers.data(), int(pointers.size()), ret, e);
		// The refusal follows the declared flag and not the effect of the method, so bsearch and
		// duplicate are turned away here just as they lack the flag in MethodListsAndFlags.
		EXPECT_EQ(e.error, c.allowed ? CE::CALL_OK : CE::CALL_METHOD_NOT_CONST) << c.method;
	}
	// duplicate shares until one side changes; append_array of itself doubles it.
	Variant original = packed_call_vector<int32_t>({ 1, 2 });
	Variant copy = method_call(original, "duplicate");
	method_call(copy, "set", { 0, 9 });
	EXPECT_EQ(PackedInt32Array(original), packed_call_vector<int32_t>({ 1, 2 }));
	// The argument is made from the very array being extended, so the number of elements to append
	// has to be the 2 it held at the start, giving 1, 2, 1, 2.
	method_call(original, "append_array", { original });
	EXPECT_EQ(PackedInt32Array(original), packed_call_vector<int32_t>({ 1, 2, 1, 2 }));
	// Called with too few arguments, nothing runs.
	CE e;
	Variant base = packed_call_vector<Color>({ Color() });
	// The start position of find has a default but the value does not, so one argument is the
	// least it takes. This form of the helper hands the call error back in `e`.
	method_call(base, "find", {}, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
}
