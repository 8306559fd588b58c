/*
 * Pins the wording that Variant produces for a failed call. make_error fills a CE record, which
 * goes either straight to get_call_error_text with a method name, or to get_callable_error_text,
 * which takes object, method and arguments from a Callable. The second route also has to rebuild
 * the argument list the target saw, by dropping unbound arguments and appending bound ones. Two
 * small classes feed these paths: Greeter supplies a class name of its own, and LayeredCustom
 * reports whatever bound and unbound values a test sets. The last test checks the Callable
 * accessors themselves.
 */
#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// An Object subclass that differs in its reported class name, so a text can show whether the name
// came from the instance or from the base class.
class Greeter : public Object {
protected:
	const StringName *class_name_of_instance() const override {
		// Static because the function hands out its address, which must stay valid after the
		// return. The name is filled in on the first call and reused afterwards.
		static StringName class_name_static;
		if (unlikely(class_name_static.is_empty())) {
			assign_class_name_static("Greeter", class_name_static);
		}
		return &class_name_static;
	}
};

// A custom callable standing in for the bound and unbound layers: it reports fixed bound
// values and a fixed unbound count.
class LayeredCustom : public CallableCustom {
public:
	Vector<Variant> bound;
	int unbound = 0;
	// Kept as an id rather than a pointer, so that a lookup after the object is freed can fail
	// cleanly instead of touching dead memory.
	ObjectID target;

	// Identity comparison: two instances with the same bound values still count as different.
	static bool same(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	// A constant satisfies the rule that equal callables hash alike.
	uint32_t hash() const override { return 0; }
	String get_as_text() const override { return "layered"; }
	CompareEqualFunc get_compare_equal_func() const override { return same; }
	CompareLessFunc get_compare_less_func() const override { return same; }
	StringName get_method() const override { return StringName("layered"); }
	// Does nothing, because these tests ask for texts and accessors and do not invoke the
	// callable.
	void call(const Variant **, int, Variant &, Callable::CallError &) const override {}
	ObjectID get_object() const override { return target; }
	// Assignment replaces whatever the caller's vector held; it does not append.
	void get_bound_arguments(Vector<Variant> &r_arguments) const override { r_arguments = bound; }
	int get_unbound_arguments_count() const override { return unbound; }
};

// The meaning of p_expected depends on the kind: a Variant type number for an invalid argument, an
// argument count for too few or too many. p_argument is a zero-based index.
CE make_error(CE::Error p_kind, int32_t p_argument = 0, int32_t p_expected = 0) {
	CE e;
	e.error = p_kind;
	e.argument = p_argument;
	e.expected = p_expected;
	return e;
}

// The failure's text alone, without the quoted class and method part.
std::string kind_part(const String &p_text) {
	const std::string text = utf8_of(p_text);
	const size_t at = text.find("': ");
	// Skips the three characters of the separator, so "'run': Instance is null" becomes "Instance
	// is null". A text without it, such as "Call OK", comes back whole.
	return at == std::string::npos ? text : text.substr(at + 3);
}

} // namespace

TEST(CallError, RecordLayoutAndKindNumbers) {
	const CE e;
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(e.argument, 0);
	EXPECT_EQ(e.expected, 0);
	// Three fields of four bytes each, without gaps. Reordering or widening one of them would
	// break code that relies on this binary layout.
	EXPECT_EQ(offsetof(CE, error), 0u);
	EXPECT_EQ(offsetof(CE, argument), 4u);
	EXPECT_EQ(offsetof(CE, expected), 8u);
	// Listed in numeric order, so each entry must equal its own position. Inserting a new kind in
	// the middle of the enum would shift the later numbers and fail here.
	const int numbers[] = { CE::CALL_OK, CE::CALL_METHOD_NOT_FOUND, CE::CALL_INVALID_ARGUMENT, CE::CALL_TOO_MANY_ARGUMENTS,
		CE::CALL_TOO_FEW_ARGUMENTS, CE::CALL_INSTANCE_IS_NULL, CE::CALL_METHOD_NOT_CONST };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(numbers[i], i);
	}
}

TEST(CallError, TextsWithoutObject) {
	const Variant an_int = 7;
	const Variant a_string = "seven";
	const Variant *one_int[] = { &an_int };
	const Variant *int_and_string[] = { &an_int, &a_string };
	// A list that exists but whose single entry is null, unlike the cases that pass no list at
	// all.
	const Variant *null_slot[] = { nullptr };

	struct Case {
		const char *what;
		CE error;
		const Variant **args;
		int count;
		const char *text;
	};
	// The record counts arguments from 0 and the text from 1, so index 1 reads "argument 2".
	// INT32_MAX therefore prints as 2147483648, which requires adding the 1 in a type wider than
	// 32 bits. A type number outside the table leaves the name after "to" empty, and a kind
	// outside 0 to 6 leaves just the method prefix. For the count errors the first number comes
	// from the record and the second from the count passed in.
	const Case cases[] = {
		{ "ok", make_error(CE::CALL_OK), one_int, 1, "Call OK" },
		{ "ok ignores stale fields", make_error(CE::CALL_OK, 5, 9), nullptr, 0, "Call OK" },
		{ "not found", make_error(CE::CALL_METHOD_NOT_FOUND), nullptr, 0, "'run': Method not found" },
		{ "invalid argument", make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::STRING), one_int, 1, "'run': Cannot convert argument 1 from int to String" },
		{ "invalid second argument", make_error(CE::CALL_INVALID_ARGUMENT, 1, Variant::INT), int_and_string, 2, "'run': Cannot convert argument 2 from String to int" },
		{ "no argument list", make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::STRING), nullptr, 1, "'run': Cannot convert argument 1 from [missing argptr, type unknown] to String" },
		// Indexes outside a given list are never read.
		{ "index past the list", make_error(CE::CALL_INVALID_ARGUMENT, 1, Variant::STRING), one_int, 1, "'run': Cannot convert argument 2 from [missing argptr, type unknown] to String" },
		{ "negative index", make_error(CE::CALL_INVALID_ARGUMENT, -1, Variant::STRING), one_int, 1, "'run': Cannot convert argument 0 from [missing argptr, type unknown] to String" },
		{ "largest index", make_error(CE::CALL_INVALID_ARGUMENT, INT32_MAX, Variant::STRING), one_int, 1, "'run': Cannot convert argument 2147483648 from [missing argptr, type unknown] to String" },
		{ "index with a negative count", make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::STRING), one_int, -1, "'run': Cannot convert argument 1 from [missing argptr, type unknown] to String" },
		{ "empty slot", make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::STRING), null_slot, 1, "'run': Cannot convert argument 1 from [missing argptr, type unknown] to String" },
		{ "expected type out of the table", make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::VARIANT_MAX), one_int, 1, "'run': Cannot convert argument 1 from int to " },
		{ "negative expected type", make_error(CE::CALL_INVALID_ARGUMENT, 0, -1), one_int, 1, "'run': Cannot convert argument 1 from int to " },
		{ "too few", make_error(CE::CALL_TOO_FEW_ARGUMENTS, 0, 2), one_int, 1, "'run': Method expected 2 argument(s), but called with 1" },
		{ "too many", make_error(CE::CALL_TOO_MANY_ARGUMENTS, 0, 2), one_int, 1, "'run': Method expected 2 argument(s), but called with 1" },
		{ "too many, negative numbers", make_error(CE::CALL_TOO_MANY_ARGUMENTS, 0, -3), nullptr, -1, "'run': Method expected -3 argument(s), but called with -1" },
		{ "instance null", make_error(CE::CALL_INSTANCE_IS_NULL), nullptr, 0, "'run': Instance is null" },
		{ "not const", make_error(CE::CALL_METHOD_NOT_CONST), nullptr, 0, "'run': Method not const in const instance" },
		{ "unknown kind", make_error(CE::Error(7)), nullptr, 0, "'run': " },
		{ "negative kind", make_error(CE::Error(-1)), nullptr, 0, "'run': " },
	};

	const StringName method("run");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture ec;
		EXPECT_EQ(utf8_of(Variant::get_call_error_text(method, c.args, c.count, c.error)), c.text);
		// The form without an object is the form with a null object.
		EXPECT_EQ(utf8_of(Variant::get_call_error_text(nullptr, method, c.args, c.count, c.error)), c.text);
		// Even the out-of-range indexes and types must yield their text without raising an error
		// of their own.
		EXPECT_TRUE(ec.empty());
	}
}

TEST(CallError, ObjectClassNameBeforeMethod) {
	Greeter *greeter = memnew(Greeter);
	Object *plain = memnew(Object);
	const StringName method("greet");
	const Variant an_int = 1;
	const Variant *args[] = { &an_int };

	// The instance's own class name is used: the same method and error give "Greeter" here and
	// "Object" for the plain one below.
	EXPECT_EQ(utf8_of(Variant::get_call_error_text(greeter, method, nullptr, 0, make_error(CE::CALL_METHOD_NOT_FOUND))), "'Greeter::greet': Method not found");
	EXPECT_EQ(utf8_of(Variant::get_call_error_text(plain, method, nullptr, 0, make_error(CE::CALL_METHOD_NOT_FOUND))), "'Object::greet': Method not found");
	EXPECT_EQ(utf8_of(Variant::get_call_error_text(greeter, method, args, 1, make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::ARRAY))), "'Greeter::greet': Cannot convert argument 1 from int to Array");
	// Success drops the class and method prefix even when an object is given.
	EXPECT_EQ(utf8_of(Variant::get_call_error_text(greeter, method, args, 1, make_error(CE::CALL_OK))), "Call OK");
	// Plain Objects are not reference counted, so the test has to free both itself.
	memdelete(plain);
	memdelete(greeter);
}

TEST(CallError, MethodCallableShowsLiveObjectOnly) {
	Greeter *greeter = memnew(Greeter);
	// The callable does not keep its target alive, which is what makes the freed case below
	// possible.
	const Callable callable(greeter, StringName("greet"));
	const Variant a_float = 1.5;
	const Variant *args[] = { &a_float };
	const CE error = make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::INT);

	EXPECT_EQ(utf8_of(Variant::get_callable_error_text(callable, args, 1, error)), "'Greeter::greet': Cannot convert argument 1 from float to int");
	EXPECT_EQ(utf8_of(Variant::get_callable_error_text(callable, args, 1, make_error(CE::CALL_OK))), "Call OK");
	// The order matters: the checks above need a live object, while the next one uses the same
	// callable after its target is gone.
	memdelete(greeter);
	// Freed: no class part.
	EXPECT_EQ(utf8_of(Variant::get_callable_error_text(callable, args, 1, make_error(CE::CALL_INSTANCE_IS_NULL))), "'greet': Instance is null");
	// The null callable has neither part.
	EXPECT_EQ(utf8_of(Variant::get_callable_error_text(Callable(), nullptr, 0, make_error(CE::CALL_INSTANCE_IS_NULL))), "'': Instance is null");
}

TEST(CallError, CallableTextUndoesBoundAndUnboundLayers) {
	const Variant an_int = 3;
	const Variant a_float = 2.5;
	// Neighbouring slots differ in type, so the type name in a text tells which slot was read.
	const Variant *caller_args[] = { &an_int, &a_float, &an_int };

	{
		// Unbinding more than the caller passed: the text says so, with no class or method part.
		LayeredCustom *custom = memnew(LayeredCustom);
		custom->unbound = 2;
		const Callable callable(custom);
		// One argument cannot cover two unbound ones, so no list can be rebuilt. This message then
		// replaces the text of the reported kind, as the next check shows with a different kind.
		EXPECT_EQ(utf8_of(Variant::get_callable_error_text(callable, caller_args, 1, make_error(CE::CALL_TOO_FEW_ARGUMENTS, 0, 2))), "Callable unbinds 2 arguments, but called with 1");
		EXPECT_EQ(utf8_of(Variant::get_callable_error_text(callable, nullptr, 0, make_error(CE::CALL_METHOD_NOT_FOUND))), "Callable unbinds 2 arguments, but called with 0");
	}
	{
		// Bound values follow the caller's arguments: index 1 is the bound string.
		LayeredCustom *custom = memnew(LayeredCustom);
		custom->bound.push_back(Variant("bound"));
		const Callable callable(custom);
		// The rebuilt list is the int 3 followed by "bound", so index 1 names a String although
		// the caller passed one argument.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 1, make_error(CE::CALL_INVALID_ARGUMENT, 1, Variant::INT))), "Cannot convert argument 2 from String to int");
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 1, make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::STRING))), "Cannot convert argument 1 from int to String");
		// The count is that of the rebuilt list.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 1, make_error(CE::CALL_TOO_MANY_ARGUMENTS, 0, 1))), "Method expected 1 argument(s), but called with 2");
		// Without the caller's list the caller's slots are unknown, the bound ones are not.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, nullptr, 1, make_error(CE::CALL_INVALID_ARGUMENT, 0, Variant::INT))), "Cannot convert argument 1 from [missing argptr, type unknown] to int");
		// The caller's count of 1 still places the bound value at index 1, so its type is known
		// without the list.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, nullptr, 1, make_error(CE::CALL_INVALID_ARGUMENT, 1, Variant::INT))), "Cannot convert argument 2 from String to int");
		// Past the rebuilt list.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 1, make_error(CE::CALL_INVALID_ARGUMENT, 2, Variant::INT))), "Cannot convert argument 3 from [missing argptr, type unknown] to int");
	}
	{
		// Both: the caller's trailing argument is dropped, then the bound value appended.
		LayeredCustom *custom = memnew(LayeredCustom);
		custom->unbound = 1;
		custom->bound.push_back(Variant(Vector2(1, 2)));
		const Callable callable(custom);
		// Of 3, 2.5, 3 the last is dropped and the vector appended, giving 3, 2.5, Vector2. Index
		// 1 is therefore the float.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 3, make_error(CE::CALL_INVALID_ARGUMENT, 1, Variant::INT))), "Cannot convert argument 2 from float to int");
		// Would read "from int" if the caller's third argument had not been removed before the
		// bound value was added.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 3, make_error(CE::CALL_INVALID_ARGUMENT, 2, Variant::INT))), "Cannot convert argument 3 from Vector2 to int");
		// The count is 3 - 1 + 1 = 3, taken after both layers are undone.
		EXPECT_EQ(kind_part(Variant::get_callable_error_text(callable, caller_args, 3, make_error(CE::CALL_TOO_FEW_ARGUMENTS, 0, 4))), "Method expected 4 argument(s), but called with 3");
	}
}

TEST(CallError, CallableAccessorsOfPlainForms) {
	Object *object = memnew(Object);
	const Callable method(object, StringName("run"));
	Vector<Variant> bound;
	// Put in beforehand so that the check below proves the accessor clears old contents when a
	// callable has no bound values.
	bound.push_back(Variant(1));
	method.get_bound_arguments_ref(bound);
	EXPECT_TRUE(bound.is_empty());
	EXPECT_EQ(method.get_unbound_arguments_count(), 0);
	EXPECT_EQ(method.get_object(), object);
	EXPECT_EQ(Callable().get_object(), nullptr);
	LayeredCustom *custom = memnew(LayeredCustom);
	// The id has to be taken while the object is alive; the custom callable then resolves to the
	// same object as the plain one.
	custom->target = object->get_instance_id();
	const Callable wrapped(custom);
	EXPECT_EQ(wrapped.get_object(), object);
	// Both callables outlive their target. Each must then answer with null rather than the stale
	// pointer, so get_object has to look the object up again on each request.
	memdelete(object);
	EXPECT_EQ(method.get_object(), nullptr);
	EXPECT_EQ(wrapped.get_object(), nullptr);
}
