/*
 * Checks what ContainerTypeValidator accepts, what it converts in place and what it reports when
 * it refuses a value. The tests build validators through typed_validator, hand them Variants by
 * reference and then look at the answer, the Variant and the reports collected by ErrorCapture, so
 * conversion and refusal are judged together. The fixture registers the test classes before each
 * test, and the object tests name those classes in their requirements. can_reference and the
 * comparison operators set one validator against another, with no value involved.
 */
#include "core/variant/container_type_validate.h"

#include "tests/core/variant/typed_element_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

using namespace typed_doubles;

namespace {

constexpr const char *VALIDATE_FILE = "core/variant/container_type_validate";
constexpr const char *REFUSED = "Method/function failed. Returning: false";

// Sets the fields directly, so a class name or script can be paired with whichever type the test
// wants. `where` is fixed because the refusal messages quote it: they speak of "a TypedArray".
ContainerTypeValidator typed_validator(Variant::Type p_type, const StringName &p_class = StringName(), const Ref<Script> &p_script = Ref<Script>()) {
	ContainerTypeValidator validator;
	validator.type = p_type;
	validator.class_name = p_class;
	validator.script = p_script;
	validator.where = "TypedArray";
	return validator;
}

// Reports must name the function and the source file without extension.
void expect_refusal(const ErrorCapture &p_ec, const char *p_function, const std::string &p_message) {
	// A failed ASSERT returns from this helper but not from the calling test. It keeps last() from
	// being asked when nothing was captured.
	ASSERT_EQ(p_ec.count(), 1u);
	EXPECT_EQ(p_ec.last().function, p_function);
	// Searched as a substring, so a directory before the path and any extension after it are
	// accepted.
	EXPECT_NE(p_ec.last().file.find(VALIDATE_FILE), std::string::npos) << p_ec.last().file;
	EXPECT_EQ(p_ec.last().error, REFUSED);
	EXPECT_EQ(p_ec.last().message, p_message);
}

} // namespace

class ContainerTypeValidatorTest : public ::testing::Test {
protected:
	void SetUp() override { register_classes(); }
};

TEST_F(ContainerTypeValidatorTest, UntypedAcceptsEverythingUnchanged) {
	const ContainerTypeValidator untyped;
	EXPECT_STREQ(untyped.where, "container");
	ErrorCapture ec;
	const Variant values[] = { Variant(), 1, 2.5, "text", StringName("name"), NodePath("a/b"), Vector2(1, 2), Array() };
	for (const Variant &value : values) {
		// validate may convert its argument in place, so it gets a copy and `value` stays as the
		// reference to compare with.
		Variant copy = value;
		EXPECT_TRUE(untyped.validate(copy, "push_back"));
		EXPECT_EQ(copy.get_type(), value.get_type());
		EXPECT_TRUE(copy.hash_compare(value));
	}
	EXPECT_TRUE(ec.empty());
}

TEST_F(ContainerTypeValidatorTest, BuiltinTypesConvertOnlyTheThreeNarrowPairs) {
	struct Case {
		Variant::Type type;
		Variant value;
		Variant expected; // NIL type with `refused` set: the value must stay as it was.
		bool refused;
		const char *message;
	};
	// Three conversions are accepted: int to float, String to StringName and StringName to String.
	// The other mismatches in the table are refused: 3.5 is not cut to 3 for int, and a NodePath
	// does not become a String. Nil passes for OBJECT but not for INT.
	const Case cases[] = {
		{ Variant::INT, 7, 7, false, "" },
		{ Variant::FLOAT, 3, 3.0, false, "" },
		// Through single precision: 2^24 + 1 has no 32-bit float.
		{ Variant::FLOAT, 16777217, 16777216.0, false, "" },
		{ Variant::STRING_NAME, "text", StringName("text"), false, "" },
		{ Variant::STRING, StringName("name"), "name", false, "" },
		{ Variant::OBJECT, Variant(), Variant(), false, "" },
		{ Variant::INT, Variant(), Variant(), true, "Attempted to push_back a variable of type 'Nil' into a TypedArray of type 'int'." },
		{ Variant::INT, 3.5, 3.5, true, "Attempted to push_back a variable of type 'float' into a TypedArray of type 'int'." },
		{ Variant::STRING, NodePath("a/b"), NodePath("a/b"), true, "Attempted to push_back a variable of type 'NodePath' into a TypedArray of type 'String'." },
		{ Variant::OBJECT, 1, 1, true, "Attempted to push_back a variable of type 'int' into a TypedArray of type 'Object'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(Variant::get_type_name(c.type).utf8().get_data()) + " <- " + String(c.value).utf8().get_data());
		ErrorCapture ec;
		Variant value = c.value;
		EXPECT_EQ(typed_validator(c.type).validate(value, "push_back"), !c.refused);
		// Refused rows repeat the value as `expected`, so these two checks also prove that a
		// refusal leaves the Variant alone.
		EXPECT_EQ(value.get_type(), c.expected.get_type());
		EXPECT_TRUE(value.hash_compare(c.expected));
		if (c.refused) {
			expect_refusal(ec, "_internal_validate", c.message);
		} else {
			EXPECT_TRUE(ec.empty());
		}
	}
}

TEST_F(ContainerTypeValidatorTest, ObjectsMustInheritTheRequiredClass) {
	// The Variants made from these pointers do not own the objects, so the test deletes them
	// itself at the end.
	Node *node = memnew(Node);
	Node2D *node_2d = memnew(Node2D);
	Object *plain = memnew(Object);
	const Ref<TestScript> script = make_script();

	struct Case {
		ContainerTypeValidator validator;
		Object *object;
		const char *message; // Empty: accepted.
	};
	const Case cases[] = {
		{ typed_validator(Variant::OBJECT), plain, "" },
		{ typed_validator(Variant::OBJECT, "Node"), node, "" },
		{ typed_validator(Variant::OBJECT, "Node"), node_2d, "" },
		{ typed_validator(Variant::OBJECT, "Node2D"), node, "Attempted to set an object of type 'Node' into a TypedArray, which does not inherit from 'Node2D'." },
		{ typed_validator(Variant::OBJECT, "Node"), plain, "Attempted to set an object of type 'Object' into a TypedArray, which does not inherit from 'Node'." },
		// A null object fits every object container, whatever it requires.
		{ typed_validator(Variant::OBJECT, "Node2D", script), nullptr, "" },
		// With a script requirement, an object without a script is refused; the message names
		// the script object's own class.
		{ typed_validator(Variant::OBJECT, "Node", script), node, "Attempted to set an object into a TypedArray, that does not inherit from 'TestScript'." },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		Variant value(c.object);
		const bool expected = c.message[0] == '\0';
		EXPECT_EQ(c.validator.validate(value, "set"), expected) << c.message;
		EXPECT_EQ(c.validator.validate_object(value, "set"), expected) << c.message;
		EXPECT_EQ(static_cast<Object *>(value), c.object);
		if (expected) {
			EXPECT_TRUE(ec.empty());
		} else {
			// One report from each of the two calls. The first belongs to validate and names
			// _internal_validate_object, which shows that validate passes objects on to the object
			// check.
			ASSERT_EQ(ec.count(), 2u);
			EXPECT_EQ(ec[0].function, "_internal_validate_object");
			EXPECT_EQ(ec[0].error, REFUSED);
			EXPECT_EQ(ec[0].message, c.message);
		}
	}
	memdelete(node);
	memdelete(node_2d);
	memdelete(plain);
}

TEST_F(ContainerTypeValidatorTest, ObjectScriptsMustExtendTheRequiredScript) {
	// `derived` extends `base`, while `other` extends neither, so it tells a real inheritance test
	// from one that merely asks for some script.
	const Ref<TestScript> base = make_script();
	const Ref<TestScript> derived = make_script(base);
	const Ref<TestScript> other = make_script();
	Node2D *with_derived = memnew(Node2D);
	attach_script(with_derived, derived);
	Node *with_base = memnew(Node);
	attach_script(with_base, base);
	Node *with_other = memnew(Node);
	attach_script(with_other, other);

	struct Case {
		ContainerTypeValidator validator;
		Object *object;
		bool accepted;
	};
	// Extending works in one direction: an object with `derived` satisfies a requirement for
	// `base`, but one with `base` does not satisfy `derived`.
	const Case cases[] = {
		{ typed_validator(Variant::OBJECT, "Node", base), with_derived, true },
		{ typed_validator(Variant::OBJECT, "Node", base), with_base, true },
		{ typed_validator(Variant::OBJECT, "Node", derived), with_base, false },
		{ typed_validator(Variant::OBJECT, "Node", base), with_other, false },
		// The class still comes first.
		{ typed_validator(Variant::OBJECT, "Node2D", base), with_base, false },
		// No script requirement: the script is not looked at.
		{ typed_validator(Variant::OBJECT, "Node"), with_other, true },
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case &c = cases[i];
		ErrorCapture ec;
		Variant value(c.object);
		EXPECT_EQ(c.validator.validate(value, "insert"), c.accepted) << "case " << i;
		EXPECT_EQ(ec.empty(), c.accepted) << "case " << i;
	}

	// The message names the required script object's own class.
	ErrorCapture ec;
	Variant value(with_other);
	typed_validator(Variant::OBJECT, "Node", base).validate(value, "insert");
	expect_refusal(ec, "_internal_validate_object", "Attempted to insert an object into a TypedArray, that does not inherit from 'TestScript'.");

	memdelete(with_derived);
	memdelete(with_base);
	memdelete(with_other);
}

TEST_F(ContainerTypeValidatorTest, FreedObjectIsRefusedWithoutBeingTouched) {
	Node *node = memnew(Node);
	// Made while the node is alive; after the delete the Variant still refers to the freed object.
	Variant value(node);
	memdelete(node);

	// No class requirement: the pointer is never followed.
	EXPECT_TRUE(typed_validator(Variant::OBJECT).validate(value, "push_back"));
	ErrorCapture ec;
	// Testing the class needs the object itself, so here the freed one is noticed and gets its own
	// message instead of one about inheritance.
	EXPECT_FALSE(typed_validator(Variant::OBJECT, "Node").validate(value, "push_back"));
	expect_refusal(ec, "_internal_validate_object", "Attempted to push_back a previously freed object into a TypedArray.");
}

TEST_F(ContainerTypeValidatorTest, CanReferenceWhenEverySourceValueFits) {
	const Ref<TestScript> base = make_script();
	const Ref<TestScript> derived = make_script(base);
	struct Case {
		ContainerTypeValidator destination;
		ContainerTypeValidator source;
		bool expected;
	};
	// The question is whether the values fit as they are. validate would turn an int into a float,
	// yet FLOAT cannot reference INT, because the source's values would have to change. A stricter
	// source fits a looser destination, as Node2D fits Node, and the reverse fails, as does a
	// source without a script where the destination requires one.
	const Case cases[] = {
		{ ContainerTypeValidator(), typed_validator(Variant::INT), true },
		{ ContainerTypeValidator(), typed_validator(Variant::OBJECT, "Node", base), true },
		{ typed_validator(Variant::INT), typed_validator(Variant::INT), true },
		{ typed_validator(Variant::INT), ContainerTypeValidator(), false },
		{ typed_validator(Variant::FLOAT), typed_validator(Variant::INT), false },
		{ typed_validator(Variant::OBJECT, "Node"), typed_validator(Variant::OBJECT, "Node2D"), true },
		{ typed_validator(Variant::OBJECT, "Node2D"), typed_validator(Variant::OBJECT, "Node"), false },
		{ typed_validator(Variant::OBJECT), typed_validator(Variant::OBJECT, "Node"), true },
		{ typed_validator(Variant::OBJECT, "Node"), typed_validator(Variant::OBJECT), false },
		{ typed_validator(Variant::OBJECT, "Node"), typed_validator(Variant::OBJECT, "Texture"), false },
		{ typed_validator(Variant::OBJECT, "Node", base), typed_validator(Variant::OBJECT, "Node", base), true },
		{ typed_validator(Variant::OBJECT, "Node", base), typed_validator(Variant::OBJECT, "Node2D", derived), true },
		{ typed_validator(Variant::OBJECT, "Node", derived), typed_validator(Variant::OBJECT, "Node", base), false },
		{ typed_validator(Variant::OBJECT, "Node", base), typed_validator(Variant::OBJECT, "Node"), false },
		{ typed_validator(Variant::OBJECT, "Node"), typed_validator(Variant::OBJECT, "Node", base), true },
	};
	ErrorCapture ec;
	for (size_t i = 0; i < std::size(cases); i++) {
		EXPECT_EQ(cases[i].destination.can_reference(cases[i].source), cases[i].expected) << "case " << i;
	}
	// A negative answer is a result, not an error, so none of the cases may report.
	EXPECT_TRUE(ec.empty());
}

TEST_F(ContainerTypeValidatorTest, SameTypingIgnoresWhere) {
	const Ref<TestScript> script = make_script();
	ContainerTypeValidator a = typed_validator(Variant::OBJECT, "Node", script);
	ContainerTypeValidator b = a;
	b.where = "TypedDictionary.Key";
	EXPECT_TRUE(a == b);
	// The three holders are `script`, `a.script` and `b.script`.
	EXPECT_EQ(script->get_reference_count(), 3); // Copies share the script.
	// Another script object made the same way is a different requirement.
	b.script = make_script();
	EXPECT_TRUE(a != b);
	EXPECT_TRUE(typed_validator(Variant::INT) != typed_validator(Variant::FLOAT));
	EXPECT_TRUE(typed_validator(Variant::OBJECT, "Node") != typed_validator(Variant::OBJECT, "Node2D"));
}
