#include "core/variant/variant.h"

#include "core/variant/callable.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/variant_test_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Variant construct(Variant::Type p_type, std::initializer_list<Variant> p_args, Callable::CallError &r_error) {
	const Variant *pointers[4] = {};
	int count = 0;
	for (const Variant &argument : p_args) {
		pointers[count++] = &argument;
	}
	Variant result;
	Variant::construct(p_type, result, pointers, count, r_error);
	return result;
}

} // namespace

TEST(VariantConstruct, NoArgumentGivesTheDefaultValue) {
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Variant::Type type = Variant::Type(t);
		SCOPED_TRACE(variant_type_name(type));
		Callable::CallError error;
		Variant result = Variant("left over");
		Variant::construct(type, result, nullptr, 0, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
		EXPECT_EQ(result.get_type(), type);
		// The default of every type but the three identities and the colour is a zero value.
		if (type != Variant::TRANSFORM2D && type != Variant::BASIS && type != Variant::TRANSFORM3D && type != Variant::PROJECTION && type != Variant::QUATERNION && type != Variant::COLOR) {
			EXPECT_TRUE(result.is_zero()) << variant_text(result);
		}
	}

	struct Case {
		Variant::Type type;
		Variant expected;
	};
	const Case cases[] = {
		{ Variant::STRING, String() },
		{ Variant::TRANSFORM2D, Transform2D() },
		{ Variant::BASIS, Basis() },
		{ Variant::TRANSFORM3D, Transform3D() },
		{ Variant::PROJECTION, Projection(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)) },
		{ Variant::QUATERNION, Quaternion(0, 0, 0, 1) },
		{ Variant::COLOR, Color(0, 0, 0, 1) },
		{ Variant::AABB, ::AABB() },
		{ Variant::RID, ::RID() },
		{ Variant::OBJECT, static_cast<Object *>(nullptr) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_type_name(c.type));
		Callable::CallError error;
		const Variant result = construct(c.type, {}, error);
		EXPECT_TRUE(result.hash_compare(c.expected)) << variant_text(result);
	}
}

TEST(VariantConstruct, DefaultContainersAreNewEachTime) {
	Callable::CallError error;
	Array first = construct(Variant::ARRAY, {}, error);
	const Array second = construct(Variant::ARRAY, {}, error);
	first.push_back(1);
	EXPECT_TRUE(second.is_empty());

	Dictionary map = construct(Variant::DICTIONARY, {}, error);
	const Dictionary other = construct(Variant::DICTIONARY, {}, error);
	map[1] = 2;
	EXPECT_TRUE(other.is_empty());
}

TEST(VariantConstruct, OneArgumentCopiesOrConverts) {
	const int64_t wide = (int64_t(1) << 60) + (int64_t(1) << 36) + 1;
	struct Case {
		const char *what;
		Variant::Type type;
		Variant argument;
		Variant expected;
	};
	const Case cases[] = {
		{ "a value of the type is copied", Variant::VECTOR3, Vector3(1, 2, 3), Vector3(1, 2, 3) },
		{ "a float truncates to an int", Variant::INT, -2.7, -2 },
		{ "an int becomes a double, never a float", Variant::FLOAT, wide, double(wide) },
		{ "a bool from an int", Variant::BOOL, 5, true },
		{ "a name to text", Variant::STRING, StringName("name"), "name" },
		{ "a path to text", Variant::STRING, NodePath("a/b"), "a/b" },
		{ "text to a name", Variant::STRING_NAME, "n", StringName("n") },
		{ "text to a path", Variant::NODE_PATH, "a/b", NodePath("a/b") },
		{ "an integer vector to floats", Variant::VECTOR2, Vector2i(3, -4), Vector2(3, -4) },
		{ "a projection to a transform", Variant::TRANSFORM3D, Projection(), Transform3D() },
		{ "text to a colour", Variant::COLOR, "#ff0000", Color(1, 0, 0, 1) },
		{ "an int to a colour", Variant::COLOR, int64_t(0x00FF00FF), Color(0, 1, 0, 1) },
		{ "a packed array to an Array", Variant::ARRAY, PackedByteArray({ 7 }), Array(Variant(PackedByteArray({ 7 }))) },
		{ "an Array to a packed array", Variant::PACKED_FLOAT32_ARRAY, Array(Variant(PackedInt32Array({ 1, 2 }))), PackedFloat32Array({ 1, 2 }) },
		{ "nil to a null object", Variant::OBJECT, Variant(), static_cast<Object *>(nullptr) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Callable::CallError error;
		const Variant result = construct(c.type, { c.argument }, error);
		ASSERT_EQ(error.error, Callable::CallError::CALL_OK);
		EXPECT_EQ(result.get_type(), c.type);
		EXPECT_TRUE(result.hash_compare(c.expected)) << variant_text(result) << " against " << variant_text(c.expected);
	}

	// An Array argument of the type is shared, like the Array copy constructor.
	Array shared;
	Callable::CallError error;
	Array copy = construct(Variant::ARRAY, { shared }, error);
	copy.push_back(1);
	EXPECT_EQ(shared.size(), 1);
}

TEST(VariantConstruct, RefusedArgumentsSetTheFailureKind) {
	struct Case {
		const char *what;
		Variant::Type type;
		Variant argument;
	};
	// What the strict policy keeps apart: numbers and text, and types with no conversion.
	const Case cases[] = {
		{ "text to an int", Variant::INT, "12" },
		{ "an int to text", Variant::STRING, 12 },
		{ "text to a bool", Variant::BOOL, "true" },
		{ "a Vector3 to a Vector2", Variant::VECTOR2, Vector3(1, 2, 3) },
		{ "between two packed types", Variant::PACKED_INT64_ARRAY, PackedInt32Array({ 1 }) },
		{ "nil to an int", Variant::INT, Variant() },
		{ "a value to nil", Variant::NIL, 5 },
		{ "an int to an object", Variant::OBJECT, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Callable::CallError error;
		construct(c.type, { c.argument }, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_INVALID_ARGUMENT);
		EXPECT_EQ(error.argument, 0);
		EXPECT_EQ(error.expected, c.type);
	}

	Callable::CallError error;
	construct(Variant::VECTOR2, { 1, 2 }, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(error.expected, 1);

	Callable::CallError no_type;
	Variant result;
	Variant::construct(Variant::VARIANT_MAX, result, nullptr, 0, no_type);
	EXPECT_EQ(no_type.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
	Variant::construct(Variant::Type(-1), result, nullptr, 0, no_type);
	EXPECT_EQ(no_type.error, Callable::CallError::CALL_METHOD_NOT_FOUND);

	// Arguments promised but not given are refused, never read.
	Callable::CallError missing;
	Variant::construct(Variant::INT, result, nullptr, 1, missing);
	EXPECT_EQ(missing.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	Variant::construct(Variant::INT, result, nullptr, -1, missing);
	EXPECT_EQ(missing.error, Callable::CallError::CALL_INVALID_ARGUMENT);
}
