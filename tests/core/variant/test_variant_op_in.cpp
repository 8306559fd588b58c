#include "core/variant/variant_op.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {


// "in" answers the same in its checked, validated and raw forms, with validity true.
void expect_in(const Variant &p_value, const Variant &p_container, bool p_expected, const std::string &p_case) {
	SCOPED_TRACE(p_case + " (" + Variant::get_type_name(p_value.get_type()).utf8().get_data() + " in " + Variant::get_type_name(p_container.get_type()).utf8().get_data() + ")");
	EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_IN, p_value.get_type(), p_container.get_type()), Variant::BOOL);

	bool valid = false;
	Variant result = "left over";
	Variant::evaluate(Variant::OP_IN, p_value, p_container, result, valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(result.get_type(), Variant::BOOL);
	EXPECT_EQ(result.booleanize(), p_expected);

	const Variant::ValidatedOperatorEvaluator validated = Variant::get_validated_operator_evaluator(Variant::OP_IN, p_value.get_type(), p_container.get_type());
	ASSERT_NE(validated, nullptr);
	Variant validated_result = !p_expected;
	validated(&p_value, &p_container, &validated_result);
	ASSERT_EQ(validated_result.get_type(), Variant::BOOL);
	EXPECT_EQ(validated_result.booleanize(), p_expected);

	const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(Variant::OP_IN, p_value.get_type(), p_container.get_type());
	ASSERT_NE(raw, nullptr);
	if (p_value.get_type() == Variant::OBJECT) {
		return; // The raw form takes an object pointer: see the object tests.
	}
	bool raw_result = !p_expected;
	raw(payload(p_value), payload(p_container), &raw_result);
	EXPECT_EQ(raw_result, p_expected);
}

struct InCase {
	Variant value;
	Variant container;
	bool expected;
	const char *what;
};

template <typename T, typename E>
Vector<T> packed_of(std::initializer_list<E> p_elements) {
	Vector<T> packed;
	for (const E &element : p_elements) {
		packed.push_back(T(element));
	}
	return packed;
}

// An object whose class answers for the property "speed" (and counts the reads).
class Runner : public Object {
public:
	mutable int reads = 0;

protected:
	bool get_chain(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("speed")) {
			reads++;
			r_ret = 3;
			return true;
		}
		return Object::get_chain(p_name, r_ret);
	}
};

} // namespace

TEST(VariantOperatorIn, Substrings) {
	const InCase cases[] = {
		{ "b", "abc", true, "inner letter" },
		{ "abc", "abc", true, "whole text" },
		{ "B", "abc", false, "case-sensitive" },
		{ "abc", "ab", false, "longer than the text" },
		{ "", "abc", false, "empty text in a text" },
		{ "", "", false, "empty text in the empty text" },
		{ "a", "", false, "text in the empty text" },
		{ StringName("bc"), "abc", true, "name in a text" },
		{ "bc", StringName("abc"), true, "text in a name" },
		{ StringName("bc"), StringName("abc"), true, "name in a name" },
		{ StringName(), StringName("abc"), false, "empty name" },
		{ StringName("x"), StringName(), false, "name in the empty name" },
		{ String::utf8("é"), String::utf8("café"), true, "code point beyond ASCII" },
	};
	for (const InCase &c : cases) {
		expect_in(c.value, c.container, c.expected, c.what);
	}
}

TEST(VariantOperatorIn, KeysAndElementsMatchByTypeAndValue) {
	Dictionary keys;
	keys[1] = "int key";
	keys["text"] = 0;
	keys[Variant()] = 0;
	keys[NaN] = 0;
	Dictionary float_keys;
	float_keys[1.0] = 0;

	const InCase cases[] = {
		{ 1, keys, true, "int key" },
		{ 1.0, keys, false, "float is not the int key" },
		{ 1, float_keys, false, "int is not the float key" },
		{ "text", keys, true, "text key" },
		{ StringName("text"), keys, true, "name finds the text key" },
		{ "int key", keys, false, "values are not keys" },
		{ Variant(), keys, true, "nil key" },
		{ Variant(), Dictionary(), false, "nil in the empty dictionary" },
		{ NaN, keys, true, "NaN key matches NaN" },
		{ Vector2(1, 2), Dictionary(), false, "anything in the empty dictionary" },

		{ 1, array_of({ 1.0 }), false, "int against float element" },
		{ 1.0, array_of({ 1 }), false, "float against int element" },
		{ 1, array_of({ 2, 1 }), true, "int element found after another" },
		{ StringName("a"), array_of({ "a" }), true, "name finds the text element" },
		{ "a", array_of({ StringName("a") }), true, "text finds the name element" },
		{ NaN, array_of({ NaN }), true, "NaN element matches NaN" },
		{ Variant(), array_of({ Variant() }), true, "nil element" },
		{ Variant(), Array(), false, "nil in the empty array" },
		{ 0, Array(), false, "anything in the empty array" },
		{ array_of({ 1 }), array_of({ array_of({ 1 }) }), true, "array as one element" },
		{ array_of({ 1 }), array_of({ 1, 2 }), false, "array is not a run of elements" },
		{ NodePath("a/b"), array_of({ NodePath("a/b") }), true, "node path element" },
		{ Transform2D(), array_of({ Transform2D() }), true, "large math value element" },
		{ PackedInt32Array(), array_of({ PackedInt32Array() }), true, "packed array element" },
		{ keys, array_of({ keys }), true, "dictionary element" },
	};
	for (const InCase &c : cases) {
		expect_in(c.value, c.container, c.expected, c.what);
	}
}

TEST(VariantOperatorIn, PackedArraysSeekTheConvertedValue) {
	const double big_float = 9007199254740992.0;
	const InCase cases[] = {
		{ 256, packed_of<uint8_t>({ 0 }), true, "int modulo 256" },
		{ -1, packed_of<uint8_t>({ 255 }), true, "negative int wraps to a byte" },
		{ 1.9, packed_of<uint8_t>({ 1 }), true, "float truncated to a byte" },
		{ 300.0, packed_of<uint8_t>({ 44 }), true, "float truncated then wrapped to a byte" },
		{ 2, packed_of<uint8_t>({ 1, 3 }), false, "byte missing" },
		{ -0.5, packed_of<int32_t>({ 0 }), true, "float truncated toward zero" },
		{ 4294967297, packed_of<int32_t>({ 1 }), true, "int takes its low 32 bits" },
		{ -2147483648.5, packed_of<int32_t>({ -2147483647 - 1 }), true, "float truncated to the lowest int32" },
		{ 4294967297.0, packed_of<int32_t>({ 1 }), false, "float beyond int32 finds nothing" },
		{ NaN, packed_of<int32_t>({ 0 }), false, "NaN finds no integer" },
		{ NaN, packed_of<uint8_t>({ 0 }), false, "NaN finds no byte" },
		{ int64_t(INT64_MIN), packed_of<int64_t>({ INT64_MIN }), true, "lowest int64" },
		{ -9223372036854775808.0, packed_of<int64_t>({ INT64_MIN }), true, "float at the lowest int64" },
		{ 9223372036854775808.0, packed_of<int64_t>({ INT64_MAX }), false, "float beyond int64 finds nothing" },
		{ -2.75, packed_of<int64_t>({ -2 }), true, "float truncated to int64" },
		{ 0.1, packed_of<float>({ 0.1 }), true, "both rounded to the same float" },
		{ 1e300, packed_of<float>({ std::numeric_limits<float>::infinity() }), true, "beyond the float range is an infinity" },
		{ -1e300, packed_of<float>({ -std::numeric_limits<float>::infinity() }), true, "below the float range is minus infinity" },
		{ double(std::numeric_limits<float>::max()), packed_of<float>({ std::numeric_limits<float>::max() }), true, "largest float" },
		{ 16777217, packed_of<float>({ 16777216.0f }), true, "int rounded to the nearest float" },
		{ NaN, packed_of<float>({ NaN }), false, "NaN matches no float NaN" },
		{ 9007199254740993, packed_of<double>({ big_float }), true, "int rounded to the nearest double" },
		{ NaN, packed_of<double>({ NaN }), false, "NaN matches no double NaN" },
		{ -0.0, packed_of<double>({ 0.0 }), true, "-0.0 matches 0.0" },
		{ 1, packed_of<double>({ 1.0 }), true, "int finds the equal double" },
		{ 1.5, packed_of<double>({ 1.0, 2.0 }), false, "double missing" },
		{ 0, PackedFloat64Array(), false, "empty packed array" },
		{ "b", packed_of<String>({ "a", "b" }), true, "text element" },
		{ "a", packed_of<String>({ "ab" }), false, "no substring in a packed text array" },
		{ StringName("b"), packed_of<String>({ "b" }), true, "name finds the text element" },
		{ "", packed_of<String>({ "" }), true, "empty text element" },
		{ Vector2(1, 2), packed_of<Vector2>({ Vector2(2, 1), Vector2(1, 2) }), true, "vector2 element" },
		{ Vector2(-0.0f, 2), packed_of<Vector2>({ Vector2(0, 2) }), true, "vector2 -0.0 component" },
		{ Vector3(1, 2, 3), packed_of<Vector3>({ Vector3(1, 2, 4) }), false, "vector3 component differs" },
		{ Color(1, 0, 0, 1), packed_of<Color>({ Color(1, 0, 0, 1) }), true, "colour element" },
		{ Color(1, 0, 0, 1), packed_of<Color>({ Color(1, 0, 0, 0.5) }), false, "colour alpha differs" },
		{ Vector4(1, 2, 3, 4), packed_of<Vector4>({ Vector4(1, 2, 3, 4) }), true, "vector4 element" },
		{ Vector4(NaN, 0, 0, 0), packed_of<Vector4>({ Vector4(NaN, 0, 0, 0) }), false, "vector4 NaN component" },
	};
	for (const InCase &c : cases) {
		expect_in(c.value, c.container, c.expected, c.what);
	}
}

TEST(VariantOperatorIn, TypedContainersCheckTheValueFirst) {
	Array floats;
	floats.set_typed(Variant::FLOAT, StringName(), Variant());
	floats.push_back(1.0);
	expect_in(1, floats, true, "int converted for a float array");

	Array ints;
	ints.set_typed(Variant::INT, StringName(), Variant());
	ints.push_back(1);
	ErrorCapture ec;
	bool valid = false;
	Variant result;
	Variant::evaluate(Variant::OP_IN, Variant("1"), ints, result, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(result.get_type(), Variant::BOOL);
	EXPECT_FALSE(result.booleanize());
	EXPECT_FALSE(ec.empty());
}

TEST(VariantOperatorIn, ObjectsAsSoughtValues) {
	Object *object = memnew(Object);
	const Variant held = object;
	Array array = array_of({ held });
	Dictionary dictionary;
	dictionary[held] = 1;

	expect_in(held, array, true, "object element");
	expect_in(held, dictionary, true, "object key");
	expect_in(Variant((Object *)nullptr), array, false, "null object element");

	// The raw forms rebuild the Variant from the object pointer.
	const Object *pointer = object;
	bool answer = false;
	Variant::get_ptr_operator_evaluator(Variant::OP_IN, Variant::OBJECT, Variant::ARRAY)(&pointer, &array, &answer);
	EXPECT_TRUE(answer);
	answer = false;
	Variant::get_ptr_operator_evaluator(Variant::OP_IN, Variant::OBJECT, Variant::DICTIONARY)(&pointer, &dictionary, &answer);
	EXPECT_TRUE(answer);
	Array with_null = array_of({ Variant((Object *)nullptr) });
	answer = false;
	Variant::get_ptr_operator_evaluator(Variant::OP_IN, Variant::OBJECT, Variant::ARRAY)(nullptr, &with_null, &answer);
	EXPECT_TRUE(answer);
	memdelete(object);
}

TEST(VariantOperatorIn, ObjectPropertiesAreAskedByReading) {
	Runner *runner = memnew(Runner);
	const Variant target = runner;
	const InCase cases[] = {
		{ "speed", target, true, "class property by text" },
		{ StringName("speed"), target, true, "class property by name" },
		{ "script", target, true, "every object answers for its script" },
		{ "height", target, false, "unknown property" },
		{ StringName(), target, false, "empty name" },
	};
	ErrorCapture ec;
	for (const InCase &c : cases) {
		SCOPED_TRACE(c.what);
		bool valid = false;
		Variant result;
		Variant::evaluate(Variant::OP_IN, c.value, c.container, result, valid);
		EXPECT_TRUE(valid);
		ASSERT_EQ(result.get_type(), Variant::BOOL);
		EXPECT_EQ(result.booleanize(), c.expected);

		Variant validated = !c.expected;
		Variant::get_validated_operator_evaluator(Variant::OP_IN, c.value.get_type(), Variant::OBJECT)(&c.value, &c.container, &validated);
		EXPECT_EQ(validated.booleanize(), c.expected);

		const Object *pointer = runner;
		bool raw = !c.expected;
		Variant::get_ptr_operator_evaluator(Variant::OP_IN, c.value.get_type(), Variant::OBJECT)(payload(c.value), &pointer, &raw);
		EXPECT_EQ(raw, c.expected);
	}
	EXPECT_TRUE(ec.empty());
	// The getter ran for each of the six reads of "speed".
	EXPECT_EQ(runner->reads, 6);

	// The result may be the object operand itself.
	Variant self = target;
	bool valid = false;
	Variant::evaluate(Variant::OP_IN, Variant("speed"), self, self, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(self.booleanize());

	// A raw form handed no object answers false.
	const Object *none = nullptr;
	bool raw = true;
	Variant::get_ptr_operator_evaluator(Variant::OP_IN, Variant::STRING, Variant::OBJECT)(payload(Variant("speed")), &none, &raw);
	EXPECT_FALSE(raw);
	memdelete(runner);
}

TEST(VariantOperatorIn, PropertyOfNoObjectIsReported) {
	Object *object = memnew(Object);
	const Variant freed = object;
	memdelete(object);
	const Variant null_object = (Object *)nullptr;

	for (const Variant &target : { freed, null_object }) {
		for (const Variant &name : { Variant("script"), Variant(StringName("script")) }) {
			SCOPED_TRACE(Variant::get_type_name(name.get_type()).utf8().get_data());
			ErrorCapture ec;
			bool valid = true;
			Variant result = true;
			Variant::evaluate(Variant::OP_IN, name, target, result, valid);
			EXPECT_FALSE(valid);
			ASSERT_EQ(result.get_type(), Variant::STRING);
			EXPECT_EQ(String(result), "Invalid base object for 'in'");
			EXPECT_TRUE(ec.empty());

			Variant validated = true;
			Variant::get_validated_operator_evaluator(Variant::OP_IN, name.get_type(), Variant::OBJECT)(&name, &target, &validated);
			EXPECT_EQ(validated.get_type(), Variant::BOOL);
			EXPECT_FALSE(validated.booleanize());
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().function, "validated_evaluate");
			EXPECT_EQ(ec.last().error, "Method/function failed.");
			EXPECT_EQ(ec.last().message, "Invalid base object for 'in'.");
			EXPECT_FALSE(ec.last().editor_notify);
			EXPECT_EQ(ec.last().type, ERR_HANDLER_ERROR);
		}
	}
}

TEST(VariantOperatorIn, PairsOutsideTheListAreInvalid) {
	Object *object = memnew(Object);
	const struct {
		Variant value, container;
	} pairs[] = {
		{ true, PackedByteArray() },
		{ Variant(), PackedInt32Array() },
		{ object, PackedInt64Array() },
		{ Vector2i(), PackedVector2Array() },
		{ Vector3i(), PackedVector3Array() },
		{ Vector4i(), PackedVector4Array() },
		{ Color(), PackedVector4Array() },
		{ Vector4(), PackedColorArray() },
		{ 1, PackedStringArray() },
		{ "1", PackedInt32Array() },
		{ NodePath("a"), "a" },
		{ NodePath("a"), PackedStringArray() },
		{ 1, "1" },
		{ 1, object },
		{ NodePath("a"), object },
		{ 1, Variant() },
		{ 1, true },
		{ 1, 1 },
		{ 1, 1.0 },
		{ "a", NodePath("a") },
		{ 1, Vector2() },
		{ 1, ::RID() },
		{ 1, Callable() },
		{ 1, Signal() },
	};
	for (const auto &pair : pairs) {
		SCOPED_TRACE(std::string(Variant::get_type_name(pair.value.get_type()).utf8().get_data()) + " in " + Variant::get_type_name(pair.container.get_type()).utf8().get_data());
		ErrorCapture ec;
		bool valid = true;
		Variant result = "left over";
		Variant::evaluate(Variant::OP_IN, pair.value, pair.container, result, valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(result.get_type(), Variant::NIL);
		EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_IN, pair.value.get_type(), pair.container.get_type()), Variant::NIL);
		EXPECT_TRUE(ec.empty());
	}
	memdelete(object);
}
