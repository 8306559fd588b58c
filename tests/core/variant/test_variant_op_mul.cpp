/*
 * Checks what the multiplication operator of Variant gives for numbers, vectors, colors,
 * quaternions, matrices, rectangles, boxes, planes and packed arrays. A test with a table lists
 * operand pairs beside the wanted product and hands them to expect_products, which passes each row
 * to expect_product. That helper runs the checked, validated and raw pointer evaluators in this
 * order: the checked result is compared with the table by value, then serves as the byte-exact
 * reference for the other two. The bare function supplies the pointers for the raw form and the
 * bytes for the comparisons. Pairs without a product go through expect_no_product instead.
 */
#include "core/variant/variant_op.h"

#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {


// The bare value of a Variant of a type "*" works with, and its size in bytes (0 for the packed
// arrays, whose elements are compared apart).
void *bare(Variant &p_value, size_t &r_size) {
	// The pointer leads into p_value itself, so it is usable only while that Variant lives and
	// keeps its type. Writing through it changes the value and leaves the type tag alone, which
	// garbage_like relies on.
	switch (p_value.get_type()) {
// One expansion ties a type tag to its C++ type, so the reported size and the pointer cannot
// disagree: INT gives the 8 bytes of an int64_t.
#define BARE_CASE(m_type, m_value) \
	case Variant::m_type:          \
		r_size = sizeof(m_value);  \
		return VariantPayload::get<m_value>(&p_value);
		BARE_CASE(INT, int64_t)
		BARE_CASE(FLOAT, double)
		BARE_CASE(VECTOR2, Vector2)
		BARE_CASE(VECTOR2I, Vector2i)
		BARE_CASE(RECT2, Rect2)
		BARE_CASE(VECTOR3, Vector3)
		BARE_CASE(VECTOR3I, Vector3i)
		BARE_CASE(TRANSFORM2D, Transform2D)
		BARE_CASE(VECTOR4, Vector4)
		BARE_CASE(VECTOR4I, Vector4i)
		BARE_CASE(PLANE, Plane)
		BARE_CASE(QUATERNION, Quaternion)
		BARE_CASE(AABB, ::AABB)
		BARE_CASE(BASIS, Basis)
		BARE_CASE(TRANSFORM3D, Transform3D)
		BARE_CASE(PROJECTION, Projection)
		BARE_CASE(COLOR, Color)
#undef BARE_CASE
		case Variant::PACKED_VECTOR2_ARRAY:
			// Zero tells callers that the pointer leads to an array object rather than to its
			// elements, so its bytes must be neither compared nor filled directly.
			r_size = 0;
			return VariantPayload::get<PackedVector2Array>(&p_value);
		case Variant::PACKED_VECTOR3_ARRAY:
			r_size = 0;
			return VariantPayload::get<PackedVector3Array>(&p_value);
		default:
			// A type without a case fails the running test but still returns. payload_bytes turns
			// the null into an empty string, and garbage_like leaves its copy unchanged.
			ADD_FAILURE() << "no bare value for type " << int(p_value.get_type());
			r_size = 0;
			return nullptr;
	}
}

// The bytes of a value, the elements for a packed array.
std::string payload_bytes(const Variant &p_value) {
	// The copy is needed because bare takes a Variant it may hand out for writing. The returned
	// string owns its bytes, so it outlives the copy.
	Variant copy = p_value;
	size_t size = 0;
	const void *value = bare(copy, size);
	if (p_value.get_type() == Variant::PACKED_VECTOR2_ARRAY) {
		const PackedVector2Array &array = *static_cast<const PackedVector2Array *>(value);
		// The elements are read as one contiguous run, so the string length also carries the
		// element count, and an empty array gives an empty string.
		return std::string(reinterpret_cast<const char *>(array.ptr()), size_t(array.size()) * sizeof(Vector2));
	}
	if (p_value.get_type() == Variant::PACKED_VECTOR3_ARRAY) {
		const PackedVector3Array &array = *static_cast<const PackedVector3Array *>(value);
		return std::string(reinterpret_cast<const char *>(array.ptr()), size_t(array.size()) * sizeof(Vector3));
	}
	return value ? std::string(static_cast<const char *>(value), size) : std::string();
}

// Equal values, a NaN matching a NaN (and nothing else) in the same place.
bool same_values(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	const std::string a = payload_bytes(p_a);
	const std::string b = payload_bytes(p_b);
	// Two values of one type can differ in size only when they are packed arrays of different
	// lengths. Leaving here also keeps the loop below from reading past the end of b.
	if (a.size() != b.size()) {
		return false;
	}
	switch (p_a.get_type()) {
		case Variant::INT:
		case Variant::VECTOR2I:
		case Variant::VECTOR3I:
		case Variant::VECTOR4I:
			// An integer value has a single bit pattern, so comparing bytes is comparing values.
			return a == b;
		case Variant::FLOAT: {
			double x, y;
			memcpy(&x, a.data(), sizeof(double));
			memcpy(&y, b.data(), sizeof(double));
			return x == y || (std::isnan(x) && std::isnan(y));
		}
		default:
			// The remaining types, packed elements included, are read as a run of single-precision
			// floats. Each is copied out with memcpy because a character buffer promises no
			// alignment for a float. Two empty arrays skip the loop and count as equal.
			for (size_t i = 0; i < a.size(); i += sizeof(float)) {
				float x, y;
				memcpy(&x, a.data() + i, sizeof(float));
				memcpy(&y, b.data() + i, sizeof(float));
				if (!(x == y || (std::isnan(x) && std::isnan(y)))) {
					return false;
				}
			}
			return true;
	}
}

// A result Variant of the type, holding garbage the evaluator must overwrite.
Variant garbage_like(const Variant &p_value) {
	// Copying the expected value gives the result the right type before the evaluator runs; only
	// the payload is spoiled afterwards.
	Variant result = p_value;
	size_t size = 0;
	void *value = bare(result, size);
	if (p_value.get_type() == Variant::PACKED_VECTOR2_ARRAY) {
		PackedVector2Array junk;
		// Filling the array object itself with junk bytes would wreck its internals, so a
		// one-element array takes its place. An evaluator that forgets to write an empty product
		// is caught too, because the junk element remains.
		junk.push_back(Vector2(NaNf, 7));
		*static_cast<PackedVector2Array *>(value) = junk;
	} else if (p_value.get_type() == Variant::PACKED_VECTOR3_ARRAY) {
		PackedVector3Array junk;
		junk.push_back(Vector3(NaNf, 7, 7));
		*static_cast<PackedVector3Array *>(value) = junk;
	} else if (value) {
		// A component the evaluator skips keeps its A5 bytes and shows up as a mismatch with the
		// checked result.
		memset(value, 0xA5, size);
	}
	return result;
}

// Builds the trace text with both type names and both values, so a failing row can be recognised
// without counting through the table.
std::string describe_product(const Variant &p_a, const Variant &p_b) {
	return std::string(Variant::get_type_name(p_a.get_type()).utf8().get_data()) + " * " + Variant::get_type_name(p_b.get_type()).utf8().get_data() + ": " + p_a.stringify().utf8().get_data() + " * " + p_b.stringify().utf8().get_data();
}

// "*" of the two values gives the expected value in all three forms, which agree bit for bit,
// reporting nothing.
void expect_product(const Variant &p_a, const Variant &p_b, const Variant &p_expected) {
	// A failed ASSERT below leaves only this function, so expect_products still goes on to the
	// next row.
	SCOPED_TRACE(describe_product(p_a, p_b));
	ErrorCapture ec;
	const Variant::Type type_a = p_a.get_type();
	const Variant::Type type_b = p_b.get_type();
	// Checked before anything else because the prepared results further down take their type from
	// the expected value, which must be the type announced for this pair.
	ASSERT_EQ(Variant::get_operator_return_type(Variant::OP_MULTIPLY, type_a, type_b), p_expected.get_type());

	bool valid = false;
	// Both outputs start out wrong: evaluate has to replace a String by a value of another type
	// and has to turn valid from false to true.
	Variant checked = "left over";
	Variant::evaluate(Variant::OP_MULTIPLY, p_a, p_b, checked, valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(checked.get_type(), p_expected.get_type());
	EXPECT_TRUE(same_values(checked, p_expected)) << "got " << checked.stringify().utf8().get_data() << ", expected " << p_expected.stringify().utf8().get_data();

	const Variant::ValidatedOperatorEvaluator validated = Variant::get_validated_operator_evaluator(Variant::OP_MULTIPLY, type_a, type_b);
	ASSERT_NE(validated, nullptr);
	Variant validated_result = garbage_like(p_expected);
	validated(&p_a, &p_b, &validated_result);
	ASSERT_EQ(validated_result.get_type(), p_expected.get_type());
	// Bytes are compared here instead of calling same_values, so the forms must agree even in the
	// sign of a zero and the bits of a NaN.
	EXPECT_EQ(payload_bytes(validated_result), payload_bytes(checked)) << "validated form";

	const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(Variant::OP_MULTIPLY, type_a, type_b);
	ASSERT_NE(raw, nullptr);
	// The raw form gets plain pointers without type tags. The operands are copied because bare
	// needs Variants it can open for writing; size is only a required output here and its value is
	// not used.
	Variant left = p_a;
	Variant right = p_b;
	Variant raw_result = garbage_like(p_expected);
	size_t size = 0;
	raw(bare(left, size), bare(right, size), bare(raw_result, size));
	EXPECT_EQ(payload_bytes(raw_result), payload_bytes(checked)) << "raw form";

	EXPECT_TRUE(ec.empty());
}

void expect_no_product(const Variant &p_a, const Variant &p_b) {
	SCOPED_TRACE(describe_product(p_a, p_b));
	ErrorCapture ec;
	// As in expect_product the outputs start with the opposite of the wanted outcome, so evaluate
	// must clear valid and replace the String by null.
	bool valid = true;
	Variant result = "left over";
	Variant::evaluate(Variant::OP_MULTIPLY, p_a, p_b, result, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(result.get_type(), Variant::NIL);
	EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_MULTIPLY, p_a.get_type(), p_b.get_type()), Variant::NIL);
	EXPECT_TRUE(ec.empty());
}

struct ProductCase {
	Variant a, b, expected;
};

void expect_products(const ProductCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		SCOPED_TRACE("case " + std::to_string(i));
		expect_product(p_cases[i].a, p_cases[i].b, p_cases[i].expected);
	}
}

// The argument must be the array itself and not a pointer to it, since the row count is computed
// from its sizeof.
#define EXPECT_PRODUCTS(m_cases) expect_products(m_cases, sizeof(m_cases) / sizeof(m_cases[0]))


// Scale 2 with origin (1, 2, 3).
const Transform3D scaled_3d(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 2, 3));
// A quarter turn: x axis (0, 1), y axis (-1, 0).
const Transform2D quarter_turn(Vector2(0, 1), Vector2(-1, 0), Vector2());

} // namespace

TEST(VariantMultiply, Numbers) {
	// Integer products keep the low 64 bits: 4611686018427387904 is 2^62, and times 4 it is 2^64,
	// which leaves 0; the highest value times 2 is 2^64 - 2, which reads as -2. An int meeting a
	// float becomes a double first, so 9007199254740993, which is 2^53 + 1, rounds to
	// 9007199254740992.
	const ProductCase cases[] = {
		{ 6, 7, 42 },
		{ int64_t(4611686018427387904), 4, 0 },
		{ INT64_LOWEST, -1, INT64_LOWEST },
		{ INT64_HIGHEST, 2, -2 },
		{ INT64_HIGHEST, INT64_HIGHEST, 1 },
		{ 3, 0.5, 1.5 },
		{ 0.5, 3, 1.5 },
		{ int64_t(9007199254740993), 1.0, 9007199254740992.0 },
		{ 1.0, int64_t(9007199254740993), 9007199254740992.0 },
		{ 0.1, 3.0, 0.1 * 3.0 },
		{ 1e308, 10.0, std::numeric_limits<double>::infinity() },
		{ -1e308, 10, -std::numeric_limits<double>::infinity() },
		{ 0.0, std::numeric_limits<double>::infinity(), NaN },
		{ NaN, 2, NaN },
	};
	EXPECT_PRODUCTS(cases);

	// -0.0 stays negative.
	bool valid = false;
	Variant result;
	Variant::evaluate(Variant::OP_MULTIPLY, -1.0, 0, result, valid);
	ASSERT_EQ(result.get_type(), Variant::FLOAT);
	// The sign bit is read directly because same_values compares with ==, where -0.0 equals 0.0,
	// so a table row could not tell the two apart.
	EXPECT_TRUE(std::signbit(double(result)));
}

TEST(VariantMultiply, ScalingByANumberRoundsItToSinglePrecisionOnce) {
	const float tenth = 0.1f;
	// The number becomes a float before it meets the components: 16777217 is 2^24 + 1 and rounds
	// to 16777216, and 1e300 becomes infinity. Colors scale their alpha as well, and transforms
	// scale their origin along with the axes, so origin (1, 2, 3) times 2 gives (2, 4, 6).
	const ProductCase cases[] = {
		{ 16777217, Vector3(1, 1, 1), Vector3(16777216, 16777216, 16777216) },
		{ Vector3(1, 1, 1), 16777217, Vector3(16777216, 16777216, 16777216) },
		{ 0.1, Vector2(1, 1), Vector2(tenth, tenth) },
		{ Vector2(1, 1), 0.1, Vector2(tenth, tenth) },
		{ 2, Vector2(1.5, -3), Vector2(3, -6) },
		{ Vector4(1, 2, 3, 4), 2.0, Vector4(2, 4, 6, 8) },
		{ 2.0, Vector4(1, 2, 3, 4), Vector4(2, 4, 6, 8) },
		{ Quaternion(1, 2, 3, 4), 2, Quaternion(2, 4, 6, 8) },
		{ 0.5, Quaternion(1, 2, 3, 4), Quaternion(0.5, 1, 1.5, 2) },
		{ Color(1, 1, 1, 1), 0.5, Color(0.5, 0.5, 0.5, 0.5) },
		{ 3, Color(0.5, 0.5, 0.5, 1), Color(1.5, 1.5, 1.5, 3) },
		{ Vector2(1, 1), 1e300, Vector2(INFINITY, INFINITY) },
		{ Vector3(0, 1, 2), NaN, Vector3(NaNf, NaNf, NaNf) },
		{ Transform2D(1, 2, 3, 4, 5, 6), 2, Transform2D(2, 4, 6, 8, 10, 12) },
		{ Transform2D(1, 2, 3, 4, 5, 6), 0.5, Transform2D(0.5, 1, 1.5, 2, 2.5, 3) },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), 2, Basis(2, 4, 6, 8, 10, 12, 14, 16, 18) },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), -1.0, Basis(-1, -2, -3, -4, -5, -6, -7, -8, -9) },
		{ scaled_3d, 2, Transform3D(Basis(4, 0, 0, 0, 4, 0, 0, 0, 4), Vector3(2, 4, 6)) },
		{ scaled_3d, 0.5, Transform3D(Basis(1, 0, 0, 0, 1, 0, 0, 0, 1), Vector3(0.5, 1, 1.5)) },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, IntegerVectorsWrapAndMeetFloatsAsFloatVectors) {
	// Integer components wrap at 32 bits: 65536 * 65536 is 2^32 and leaves 0, and INT32_MIN times
	// -1 stays INT32_MIN. An int operand is cut down likewise, so 4294967299, which is 2^32 + 3,
	// acts as 3. A float operand makes the result a float vector instead.
	const ProductCase cases[] = {
		{ Vector2i(1, 2), 0.5, Vector2(0.5, 1) },
		{ 0.5, Vector2i(1, 2), Vector2(0.5, 1) },
		{ Vector3i(1, 2, 3), 1.5, Vector3(1.5, 3, 4.5) },
		{ 2.0, Vector4i(1, 2, 3, 4), Vector4(2, 4, 6, 8) },
		// Each component rounded to single precision before the product.
		{ Vector2i(16777217, 1), 1.0, Vector2(16777216, 1) },
		{ Vector2i(1, 2), 3, Vector2i(3, 6) },
		{ 3, Vector2i(1, 2), Vector2i(3, 6) },
		// Only the low 32 bits of the int take part.
		{ Vector2i(1, 1), int64_t(4294967299), Vector2i(3, 3) },
		{ int64_t(4294967299), Vector3i(1, 1, -1), Vector3i(3, 3, -3) },
		{ Vector4i(1, 2, 3, 4), int64_t(0x100000000), Vector4i(0, 0, 0, 0) },
		{ Vector2i(65536, 1), Vector2i(65536, 1), Vector2i(0, 1) },
		{ Vector3i(INT32_MIN, INT32_MAX, 3), Vector3i(-1, 2, 3), Vector3i(INT32_MIN, -2, 9) },
		{ Vector4i(INT32_MAX, 2, 3, 4), -1, Vector4i(-INT32_MAX, -2, -3, -4) },
		{ Vector4i(INT32_MIN, 1, 1, 1), Vector4i(-1, 1, 1, 1), Vector4i(INT32_MIN, 1, 1, 1) },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, ComponentWiseProducts) {
	// Color alpha is multiplied like the other channels and nothing is clamped, so alpha 2 times 2
	// gives 4.
	const ProductCase cases[] = {
		{ Vector2(2, 3), Vector2(4, -5), Vector2(8, -15) },
		{ Vector3(1, 2, 3), Vector3(0.5, NaNf, INFINITY), Vector3(0.5, NaNf, INFINITY) },
		{ Vector4(1, 2, 3, 4), Vector4(4, 3, 2, 1), Vector4(4, 6, 6, 4) },
		{ Color(1, 0.5, 0.25, 2), Color(2, 2, 2, 2), Color(2, 1, 0.5, 4) },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, Compositions) {
	const Basis counting(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const Projection identity;
	Projection translated;
	// Column 3 holds the translation, so applying it twice adds (1, 2, 3) to itself and gives (2,
	// 4, 6), with the last component still 1.
	translated.columns[3] = Vector4(1, 2, 3, 1);
	Projection twice_translated;
	twice_translated.columns[3] = Vector4(2, 4, 6, 1);
	// Swapped operands show the order. The scaled transform times a shift by (1, 1, 1) has origin
	// 2 * (1, 1, 1) + (1, 2, 3) = (3, 4, 5), while the reverse only adds the shift and gives (2,
	// 3, 4). Basis arguments are read row by row: the first entry of counting squared is 1*1 + 2*4
	// + 3*7 = 30.
	const ProductCase cases[] = {
		{ Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0) },
		{ Quaternion(0, 1, 0, 0), Quaternion(1, 0, 0, 0), Quaternion(0, 0, -1, 0) },
		// Not normalised.
		{ Quaternion(0, 0, 0, 2), Quaternion(1, 2, 3, 4), Quaternion(2, 4, 6, 8) },
		// R first, then L.
		{ Transform2D(Vector2(2, 0), Vector2(0, 2), Vector2(1, 1)), Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(3, 4)), Transform2D(Vector2(2, 0), Vector2(0, 2), Vector2(7, 9)) },
		{ quarter_turn, Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(1, 0)), Transform2D(Vector2(0, 1), Vector2(-1, 0), Vector2(0, 1)) },
		{ scaled_3d, Transform3D(Basis(), Vector3(1, 1, 1)), Transform3D(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(3, 4, 5)) },
		{ Transform3D(Basis(), Vector3(1, 1, 1)), scaled_3d, Transform3D(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(2, 3, 4)) },
		{ counting, counting, Basis(30, 36, 42, 66, 81, 96, 102, 126, 150) },
		{ counting, Basis(0, 1, 0, 1, 0, 0, 0, 0, 1), Basis(2, 1, 3, 5, 4, 6, 8, 7, 9) },
		{ translated, translated, twice_translated },
		{ identity, translated, translated },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, TransformsAppliedToValues) {
	const Basis counting(1, 2, 3, 4, 5, 6, 7, 8, 9);
	Projection translated;
	translated.columns[3] = Vector4(1, 2, 3, 1);
	// With the transform on the right, the origin is subtracted and the rest is dotted with each
	// axis: (9, 12) - (5, 6) = (4, 6), then (1, 0) gives 4 and (0, 2) gives 12. A normalised
	// Quaternion(0, 0, 1, 1) would turn (1, 0, 0) into (0, 1, 0), so the longer expected vector
	// shows that it is used as given.
	const ProductCase cases[] = {
		{ Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)), Vector2(1, 1), Vector2(9, 12) },
		{ Vector2(9, 12), Transform2D(Vector2(1, 0), Vector2(0, 2), Vector2(5, 6)), Vector2(4, 12) },
		{ counting, Vector3(1, 0, 0), Vector3(1, 4, 7) },
		{ Vector3(1, 0, 0), counting, Vector3(1, 2, 3) },
		{ scaled_3d, Vector3(1, 1, 1), Vector3(3, 4, 5) },
		// The transposed map, not the true inverse (0, -0.5, -1).
		{ Vector3(1, 1, 1), scaled_3d, Vector3(0, -2, -4) },
		// Neither side normalises the quaternion.
		{ Quaternion(0, 0, 1, 1), Vector3(1, 0, 0), Vector3(-1, 2, 0) },
		{ Vector3(1, 0, 0), Quaternion(0, 0, 1, 1), Vector3(-1, -2, 0) },
		{ Quaternion(0, 0, 0, 1), Vector3(1, 2, 3), Vector3(1, 2, 3) },
		{ translated, Vector4(1, 1, 1, 1), Vector4(2, 3, 4, 1) },
		{ Vector4(1, 1, 1, 1), translated, Vector4(1, 1, 1, 7) },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, RectanglesAndBoxesBoundTheirTransformedCorners) {
	// The quarter turn maps (x, y) to (-y, x), so the corners (0, 0) and (2, 1) land on (0, 0) and
	// (-1, 2), bounded by position (-1, 0) and size (1, 2). With the transform on the right the
	// box corners are shifted, then scaled by 2 and not by one half: z runs from (-1 - 3) * 2 = -8
	// to (0 - 3) * 2 = -6.
	const ProductCase cases[] = {
		{ quarter_turn, Rect2(0, 0, 2, 1), Rect2(-1, 0, 1, 2) },
		{ Rect2(0, 0, 2, 1), quarter_turn, Rect2(0, -2, 1, 2) },
		// A negative size still gives a bounding rectangle of non-negative size.
		{ Transform2D(), Rect2(1, 1, -2, -1), Rect2(-1, 0, 2, 1) },
		{ Rect2(1, 1, -2, -1), Transform2D(), Rect2(-1, 0, 2, 1) },
		{ scaled_3d, ::AABB(Vector3(0, 0, 0), Vector3(1, 1, -1)), ::AABB(Vector3(1, 2, 1), Vector3(2, 2, 2)) },
		{ ::AABB(Vector3(0, 0, 0), Vector3(1, 1, -1)), scaled_3d, ::AABB(Vector3(-2, -4, -8), Vector3(2, 2, 2)) },
		{ Transform3D(Basis(0, -1, 0, 1, 0, 0, 0, 0, 1)), ::AABB(Vector3(1, 2, 3), Vector3(1, 1, 1)), ::AABB(Vector3(-3, 1, 3), Vector3(1, 1, 1)) },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, Planes) {
	const Transform3D singular(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0), Vector3(1, 2, 3));
	// The plane z = 1 under scale 2 and origin z 3 moves to 2 * 1 + 3 = 5, and back through the
	// inverse to (1 - 3) / 2 = -1. The normal comes out with unit length, so the stretch by 4 in
	// the last row shows only in the distance, 2 * 4 = 8.
	const ProductCase cases[] = {
		{ scaled_3d, Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, 1), 5) },
		// The true inverse.
		{ Plane(Vector3(0, 0, 1), 1), scaled_3d, Plane(Vector3(0, 0, 1), -1) },
		// A zero normal stays zero instead of being divided by zero.
		{ scaled_3d, Plane(Vector3(0, 0, 0), 1), Plane(Vector3(0, 0, 0), 0) },
		{ Plane(Vector3(0, 0, 0), 1), scaled_3d, Plane(Vector3(0, 0, 0), 0) },
		// Nothing is tested for invertibility.
		{ singular, Plane(Vector3(0, 0, 1), 1), Plane(NaNf, NaNf, NaNf, NaNf) },
		{ Plane(Vector3(0, 0, 1), 1), singular, Plane(Vector3(0, 0, 0), NaNf) },
		{ Transform3D(Basis(1, 0, 0, 0, 1, 0, 0, 0, 4)), Plane(Vector3(0, 0, 1), 2), Plane(Vector3(0, 0, 1), 8) },
	};
	EXPECT_PRODUCTS(cases);
}

TEST(VariantMultiply, PackedArraysAreCarriedElementByElement) {
	PackedVector3Array points;
	points.push_back(Vector3(1, 1, 1));
	points.push_back(Vector3(2, 2, 2));
	// Each point p becomes (p - origin) * 2, so (2, 2, 2) - (1, 2, 3) = (1, 0, -1) gives (2, 0,
	// -2).
	PackedVector3Array through_transpose;
	through_transpose.push_back(Vector3(0, -2, -4));
	through_transpose.push_back(Vector3(2, 0, -2));
	PackedVector3Array transformed;
	transformed.push_back(Vector3(3, 4, 5));
	transformed.push_back(Vector3(5, 6, 7));

	PackedVector2Array flat;
	flat.push_back(Vector2(1, 0));
	flat.push_back(Vector2(0, 2));
	flat.push_back(Vector2(3, 4));
	PackedVector2Array turned;
	turned.push_back(Vector2(0, 1));
	turned.push_back(Vector2(-2, 0));
	turned.push_back(Vector2(-4, 3));
	PackedVector2Array turned_back;
	turned_back.push_back(Vector2(0, -1));
	turned_back.push_back(Vector2(2, 0));
	turned_back.push_back(Vector2(4, -3));

	const ProductCase cases[] = {
		{ points, scaled_3d, through_transpose },
		{ scaled_3d, points, transformed },
		{ quarter_turn, flat, turned },
		{ flat, quarter_turn, turned_back },
		{ PackedVector2Array(), quarter_turn, PackedVector2Array() },
		{ quarter_turn, PackedVector2Array(), PackedVector2Array() },
		{ PackedVector3Array(), scaled_3d, PackedVector3Array() },
		{ scaled_3d, PackedVector3Array(), PackedVector3Array() },
	};
	EXPECT_PRODUCTS(cases);

	// The operand is left as it was, and the result shares nothing with it.
	const PackedVector3Array before = points;
	bool valid = false;
	Variant result;
	Variant::evaluate(Variant::OP_MULTIPLY, scaled_3d, points, result, valid);
	ASSERT_TRUE(valid);
	EXPECT_EQ(points, before);
	PackedVector3Array product = result;
	// Different element pointers show that the product has a buffer of its own.
	EXPECT_NE(product.ptr(), points.ptr());
}

TEST(VariantMultiply, ResultMayBeAnOperand) {
	Variant value = Vector2(1, 2);
	bool valid = false;
	Variant::evaluate(Variant::OP_MULTIPLY, value, value, value, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(value, Variant(Vector2(1, 4)));

	Variant transform = scaled_3d;
	Variant::evaluate(Variant::OP_MULTIPLY, transform, transform, transform, valid);
	EXPECT_TRUE(valid);
	// The origin is 2 * (1, 2, 3) + (1, 2, 3) = (3, 6, 9). Storing the new basis before reading
	// the old one would scale by 4 and give (5, 10, 15) instead.
	EXPECT_EQ(transform, Variant(Transform3D(Basis(4, 0, 0, 0, 4, 0, 0, 0, 4), Vector3(3, 6, 9))));
}

TEST(VariantMultiply, PairsThatLookNaturalButHaveNoProduct) {
	// Order and exact type both matter. Transform2D times 2 has a product while 2 times
	// Transform2D has none, a float vector does not mix with its integer counterpart, a bool does
	// not count as a number, and a Basis takes a single Vector3 but no packed array of them.
	const struct {
		Variant a, b;
	} pairs[] = {
		{ 2, Transform2D() },
		{ 2.0, Basis() },
		{ 2, Transform3D() },
		{ Projection(), 2 },
		{ 2.0, Projection() },
		{ Rect2(), 2 },
		{ 2.0, Rect2i() },
		{ ::AABB(), 2.0 },
		{ Plane(), 2 },
		{ Vector2(), Vector2i() },
		{ Vector3i(), Vector3() },
		{ Vector4(), Vector4i() },
		{ Projection(), Vector3() },
		{ Projection(), Transform3D() },
		{ Basis(), Projection() },
		{ Basis(), PackedVector3Array() },
		{ Quaternion(), PackedVector3Array() },
		{ Transform2D(), Vector2i() },
		{ Transform2D(), Rect2i() },
		{ Quaternion(), Basis() },
		{ Color(), Vector4() },
		{ true, 2 },
		{ "ab", 2 },
		{ Array(), 2 },
		{ PackedVector2Array(), Transform3D() },
		{ Transform2D(), PackedVector3Array() },
	};
	for (const auto &pair : pairs) {
		expect_no_product(pair.a, pair.b);
	}
}

#undef EXPECT_PRODUCTS
