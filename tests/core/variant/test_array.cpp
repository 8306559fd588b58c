/*
 * Exercises Array from the outside: shared bodies, bounds and read-only refusals, typing,
 * validation, assignment, comparison, hashing and duplication, ending with duplication through
 * Variant. Many tests run calls while an ErrorCapture is alive and then check both its reports and
 * the array's text, which shows that a refused call changed nothing. The captures count on until
 * cleared, so the expected counts within a test build on each other. Helpers between the tests
 * build typed arrays and arrays that hold themselves; the latter keep their own body alive, so
 * release has to empty them before the test ends.
 */
#include "core/variant/array.h"

#include "core/io/resource.h"
#include "core/templates/hashfuncs.h"
#include "core/variant/container_type_validate.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/container_fixtures.h"
#include "tests/core/variant/typed_element_doubles.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

} // namespace

// Copying an Array copies the handle and not the elements, so what is pushed through b is seen
// through a. An Array built separately has a body, and so an id, of its own.
TEST(Array, CopiesShareOneBody) {
	Array a;
	Array b = a;
	b.push_back(1);
	b.push_back("two");
	EXPECT_EQ(a.size(), 2);
	EXPECT_TRUE(a.is_same_instance(b));
	EXPECT_EQ(a.id(), b.id());
	EXPECT_NE(a.id(), Array().id());

	Array c;
	// Assignment shares the body just as copy construction does, so a, b and c are now three
	// handles to one body.
	c = a;
	c[0] = 10; // Writable access writes the shared element.
	EXPECT_EQ(int(a[0]), 10);
	EXPECT_EQ(variant_text(a), "[10, \"two\"]");
}

// Growing adds Nil elements and shrinking drops elements from the end: resize(3), set(1, 5) and
// resize(2) leave [<null>, 5]. A negative size is reported once and leaves the size at 2.
TEST(Array, ResizeFillsWithNilAndRefusesNegativeSizes) {
	Array a;
	EXPECT_EQ(a.resize(3), OK);
	EXPECT_EQ(a.size(), 3);
	for (const Variant &element : a) {
		EXPECT_EQ(element.get_type(), Variant::NIL);
	}
	a.set(1, 5);
	EXPECT_EQ(a.resize(2), OK);
	EXPECT_EQ(variant_text(a), "[<null>, 5]");

	ErrorCapture ec;
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(a.size(), 2);
	EXPECT_FALSE(a.is_empty());
	a.clear();
	EXPECT_TRUE(a.is_empty());
}

TEST(Array, IterationVisitsElementsInOrder) {
	Array a = array_of({ 1, 2, 3 });
	int64_t sum = 0;
	// The loop writes through references, turning 1, 2, 3 into 10, 20, 30, which the const loop
	// below adds up to 60. A sum of 6 would mean that only copies had been changed.
	for (Variant &element : a) {
		element = int64_t(element) * 10;
	}
	const Array &constant = a;
	for (const Variant &element : constant) {
		sum += int64_t(element);
	}
	EXPECT_EQ(sum, 60);
}

// Element access does not count negative indices from the end, unlike insert, remove_at and
// pop_at. The first three bad accesses, get(1), the write to [-1] and set(5), give one report
// each.
TEST(Array, OutOfRangeAccessIsReportedAndTouchesNothing) {
	Array a = array_of({ 1 });
	ErrorCapture ec;
	EXPECT_EQ(a.get(1).get_type(), Variant::NIL);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_index = 1 is out of bounds (_p->array.size() = 1).");
	a[-1] = 99; // Lands in a scratch slot.
	a.set(5, 99);
	EXPECT_EQ(ec.count(), 3u);
	EXPECT_EQ(variant_text(a), "[1]");
	EXPECT_EQ(a.get(1).get_type(), Variant::NIL); // The scratch slot does not leak the write.
}

// The read-only state belongs to the shared body, so locking it through b locks a as well. The
// four reports come from push_back, resize, set and clear.
TEST(Array, ReadOnlyRefusesChangesForEveryHandle) {
	Array a = array_of({ 1, 2 });
	Array b = a;
	b.make_read_only();
	EXPECT_TRUE(a.is_read_only());

	ErrorCapture ec;
	a.push_back(3);
	EXPECT_EQ(ec.last().message, "Array is in read-only state.");
	EXPECT_EQ(a.resize(5), ERR_LOCKED);
	a.set(0, 7);
	a.clear();
	EXPECT_EQ(ec.count(), 4u);
	EXPECT_EQ(variant_text(a), "[1, 2]");

	// Writes through element access land in the scratch slot.
	a[0] = 100;
	for (Variant &element : a) {
		element = -1;
	}
	EXPECT_EQ(variant_text(a), "[1, 2]");
}

TEST(Array, EqualityComparesElementsStrictly) {
	EXPECT_TRUE(Array() == Array());
	EXPECT_TRUE(array_of({ 1, "a" }) == array_of({ 1, "a" }));
	EXPECT_FALSE(array_of({ 1 }) == array_of({ 1, 2 }));
	EXPECT_FALSE(array_of({ 1 }) == array_of({ 1.0 })); // No conversion between types.
	EXPECT_TRUE(array_of({ 1 }) != array_of({ 1.0 }));

	// Elements compare without the semantic NaN rule; the same body is always equal.
	const Array nan = array_of({ NAN });
	// The NaN element makes two separate bodies unequal, so the next check can succeed only
	// because both sides are the same body.
	EXPECT_FALSE(nan == array_of({ NAN }));
	EXPECT_TRUE(nan == nan);

	// Nested arrays compare by contents.
	EXPECT_TRUE(array_of({ array_of({ 1, 2 }) }) == array_of({ array_of({ 1, 2 }) }));
}

// The hash of an empty array is pinned to an exact value, so a change in how it is computed fails
// here. For the others only relations are checked: equal contents hash alike, order matters, and
// 0.0 and -0.0 share one hash because they compare equal.
TEST(Array, HashFollowsElements) {
	EXPECT_EQ(Array().hash(), 0xF4627479u);
	EXPECT_EQ(array_of({ 1, 2 }).hash(), array_of({ 1, 2 }).hash());
	EXPECT_NE(array_of({ 1, 2 }).hash(), array_of({ 2, 1 }).hash());
	EXPECT_EQ(array_of({ 0.0 }).hash(), array_of({ -0.0 }).hash());
}

TEST(Array, NestingDepthLimitOfComparisonAndHashing) {
	// Comparison stops at nesting level 51, hashing at level 102.
	auto nest = [](int p_levels) {
		// The innermost array is already the first level, so the loop starts at 1: nest(1) is [1]
		// and nest(3) is [[[1]]].
		Array inner;
		inner.push_back(1);
		for (int i = 1; i < p_levels; i++) {
			Array outer;
			outer.push_back(inner);
			inner = outer;
		}
		return inner;
	};
	ErrorCapture ec;
	// Each side is built afresh, so the two share no body and the comparison has to walk down the
	// levels. It does so silently for 50 arrays; with 52 it reaches the limit, reports once and
	// still answers equal.
	EXPECT_TRUE(nest(50) == nest(50));
	EXPECT_EQ(ec.count(), 0u);
	EXPECT_TRUE(nest(52) == nest(52));
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "recursive_equal");

	ec.clear();
	// The 101 arrays lie at depths 0 to 100. One more puts the innermost at depth 101, where
	// hashing stops with a report.
	nest(101).hash();
	EXPECT_EQ(ec.count(), 0u);
	nest(102).hash();
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Max recursion reached");
}

namespace {

constexpr const char *READ_ONLY = "Array is in read-only state.";

// The type is set on a new, empty body with a single user, as set_typed demands. A combination
// that set_typed refuses leaves the result untyped.
Array typed_array(Variant::Type p_type, const StringName &p_class = StringName(), const Variant &p_script = Variant()) {
	Array array;
	array.set_typed(p_type, p_class, p_script);
	return array;
}

// The address of the first element: equal for Arrays whose bodies share one element buffer.
const Variant *buffer_of(const Array &p_array) {
	// The first element is dereferenced without a size check, so the array must not be empty.
	return &*p_array.begin();
}

} // namespace

TEST(Array, ConstructionFromListAndCreateReadOnly) {
	const Array a = { 1, "two", 3.0 };
	EXPECT_EQ(variant_text(a), "[1, \"two\", 3.0]");
	EXPECT_FALSE(a.is_typed());
	EXPECT_FALSE(a.is_read_only());

	const Array read_only = Array::create_read_only();
	EXPECT_TRUE(read_only.is_read_only());
	EXPECT_TRUE(read_only.is_empty());
	EXPECT_FALSE(read_only.is_typed());
}

// The lock is set through a and the changes are tried through other, so each row also shows that
// the state is shared. The three condition texts differ by what the method returns: nothing, an
// Error or a Variant.
TEST(Array, ReadOnlyFamiliesReportTheirOwnResults) {
	Array a = { 1, 2, 3 };
	Array other = a;
	a.make_read_only();
	a.make_read_only(); // Already read-only: nothing changes.
	ASSERT_TRUE(other.is_read_only());

	struct Case {
		const char *name;
		std::function<void()> call;
		const char *error;
	};
	const char *plain = "Condition \"_p->read_only\" is true.";
	const char *locked = "Condition \"_p->read_only\" is true. Returning: ERR_LOCKED";
	const char *nil = "Condition \"_p->read_only\" is true. Returning: Variant()";
	const Case cases[] = {
		{ "clear", [&] { other.clear(); }, plain },
		{ "push_back", [&] { other.push_back(4); }, plain },
		{ "push_front", [&] { other.push_front(4); }, plain },
		{ "append_array", [&] { other.append_array(Array{ 4 }); }, plain },
		{ "set", [&] { other.set(0, 4); }, plain },
		{ "fill", [&] { other.fill(4); }, plain },
		{ "erase", [&] { other.erase(1); }, plain },
		{ "remove_at", [&] { other.remove_at(0); }, plain },
		{ "set_typed", [&] { other.set_typed(Variant::INT, StringName(), Variant()); }, plain },
		{ "resize", [&] { EXPECT_EQ(other.resize(5), ERR_LOCKED); }, locked },
		{ "insert", [&] { EXPECT_EQ(other.insert(0, 4), ERR_LOCKED); }, locked },
		{ "pop_back", [&] { EXPECT_EQ(other.pop_back().get_type(), Variant::NIL); }, nil },
		{ "pop_front", [&] { EXPECT_EQ(other.pop_front().get_type(), Variant::NIL); }, nil },
		{ "pop_at", [&] { EXPECT_EQ(other.pop_at(0).get_type(), Variant::NIL); }, nil },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		c.call();
		ASSERT_EQ(ec.count(), 1u) << c.name;
		// The name column is more than a label: it has to match the function named in the report.
		// The capture is new for each row, so exactly one report is expected each time.
		EXPECT_EQ(ec.last().function, c.name);
		EXPECT_NE(ec.last().file.find("core/variant/array"), std::string::npos);
		EXPECT_EQ(ec.last().error, c.error) << c.name;
		EXPECT_EQ(ec.last().message, READ_ONLY) << c.name;
		EXPECT_EQ(variant_text(a), "[1, 2, 3]") << c.name;
	}

	// Reads, and assign, still work.
	ErrorCapture ec;
	EXPECT_EQ(int(a.front()), 1);
	EXPECT_EQ(int(a.back()), 3);
	// assign replaces the contents even though the array is locked, and the lock stays on. The new
	// text is read through other, so the change went into the shared body and not into a new one.
	a.assign(Array{ "x" });
	EXPECT_EQ(variant_text(other), "[\"x\"]");
	EXPECT_TRUE(a.is_read_only());
	EXPECT_TRUE(ec.empty());
}

// A negative position has the size added once, and the result is then checked. With three
// elements, -1 becomes 2, so the 9 goes in before the 3, while -4 becomes -1 and is refused.
TEST(Array, PositionsCountFromTheEndOnce) {
	struct InsertCase {
		int position;
		Error result;
		const char *after;
		const char *message; // Empty: no report.
	};
	const InsertCase inserts[] = {
		{ -1, OK, "[1, 2, 9, 3]", "" },
		{ 0, OK, "[9, 1, 2, 3]", "" },
		{ 3, OK, "[1, 2, 3, 9]", "" },
		{ -3, OK, "[9, 1, 2, 3]", "" },
		{ 4, ERR_INVALID_PARAMETER, "[1, 2, 3]", "The calculated index 4 is out of bounds (the array has 3 elements). Leaving the array untouched." },
		{ -4, ERR_INVALID_PARAMETER, "[1, 2, 3]", "The calculated index -1 is out of bounds (the array has 3 elements). Leaving the array untouched." },
	};
	for (const InsertCase &c : inserts) {
		Array a = { 1, 2, 3 };
		ErrorCapture ec;
		EXPECT_EQ(a.insert(c.position, 9), c.result) << c.position;
		EXPECT_EQ(variant_text(a), c.after) << c.position;
		if (c.message[0] == '\0') {
			EXPECT_TRUE(ec.empty());
			continue;
		}
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "insert");
		// The report shows the position after the size was added, so -4 appears as -1. The bound
		// is one more than the size because inserting at the very end is allowed.
		EXPECT_EQ(ec.last().error, "Index p_pos = " + std::to_string(c.position < 0 ? c.position + 3 : c.position) + " is out of bounds (_p->array.size() + 1 = 4).");
		EXPECT_EQ(ec.last().message, c.message);
	}

	Array a = { 1, 2, 3, 4 };
	a.remove_at(-1);
	EXPECT_EQ(variant_text(a), "[1, 2, 3]");
	EXPECT_EQ(int(a.pop_at(-1)), 3);
	EXPECT_EQ(variant_text(a), "[1, 2]");

	ErrorCapture ec;
	// Removal needs an existing element, so the bound here is the size itself. With two elements,
	// -3 becomes -1 and is refused, and so is 2, which insert would accept as the end.
	a.remove_at(-3);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_pos = -1 is out of bounds (_p->array.size() = 2).");
	EXPECT_EQ(ec.last().message, "The calculated index -1 is out of bounds (the array has 2 elements). Leaving the array untouched.");
	EXPECT_EQ(a.pop_at(2).get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().function, "pop_at");
	EXPECT_EQ(ec.last().error, "Index p_pos = 2 is out of bounds (_p->array.size() = 2).");
	EXPECT_EQ(ec.last().message, "The calculated index 2 is out of bounds (the array has 2 elements). Leaving the array untouched and returning `null`.");
	EXPECT_EQ(variant_text(a), "[1, 2]");
}

// Popping from an empty array is silent and gives Nil, even for pop_at(-5), so emptiness has to be
// tested before the position. front and back do report on an empty array.
TEST(Array, EmptyArrayRemovalsAndEnds) {
	Array a;
	ErrorCapture ec;
	EXPECT_EQ(a.pop_back().get_type(), Variant::NIL);
	EXPECT_EQ(a.pop_front().get_type(), Variant::NIL);
	EXPECT_EQ(a.pop_at(-5).get_type(), Variant::NIL);
	EXPECT_TRUE(ec.empty());

	EXPECT_EQ(a.front().get_type(), Variant::NIL);
	EXPECT_EQ(a.back().get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].function, "front");
	EXPECT_EQ(ec[1].function, "back");
	for (const ErrorCapture::Report &report : ec.reports()) {
		EXPECT_EQ(report.error, "Condition \"_p->array.is_empty()\" is true. Returning: Variant()");
		EXPECT_EQ(report.message, "Can't take value from empty array.");
	}

	Array b = { 1, 2, 3 };
	EXPECT_EQ(int(b.pop_front()), 1);
	EXPECT_EQ(int(b.pop_back()), 3);
	b.push_front(0);
	EXPECT_EQ(variant_text(b), "[0, 2]");
}

// A typed array has to grow with values of its own type, since Nil would not pass the validator of
// an int or float array. The rows for NIL, which means untyped, and for OBJECT do expect Nil.
TEST(Array, TypedResizeFillsWithTheTypeDefault) {
	struct Case {
		Variant::Type type;
		Variant element;
	};
	const Case cases[] = {
		{ Variant::NIL, Variant() },
		{ Variant::OBJECT, Variant() },
		{ Variant::BOOL, false },
		{ Variant::INT, 0 },
		{ Variant::FLOAT, 0.0 },
		{ Variant::STRING, String() },
		{ Variant::STRING_NAME, StringName() },
		{ Variant::VECTOR2I, Vector2i() },
		{ Variant::PLANE, Plane() },
		// All zero, not the identity rotation.
		{ Variant::QUATERNION, Quaternion(0, 0, 0, 0) },
		{ Variant::COLOR, Color(0, 0, 0, 1) },
		{ Variant::TRANSFORM2D, Transform2D() },
		{ Variant::BASIS, Basis() },
		{ Variant::PROJECTION, Projection() },
		{ Variant::RID, RID() },
		{ Variant::CALLABLE, Callable() },
		{ Variant::DICTIONARY, Dictionary() },
		{ Variant::PACKED_INT32_ARRAY, PackedInt32Array() },
		{ Variant::PACKED_VECTOR4_ARRAY, PackedVector4Array() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.type).utf8().get_data());
		Array a = typed_array(c.type);
		EXPECT_EQ(a.resize(3), OK);
		ASSERT_EQ(a.size(), 3);
		for (int i = 0; i < a.size(); i++) {
			EXPECT_EQ(a[i].get_type(), c.element.get_type());
			EXPECT_TRUE(a[i].hash_compare(c.element));
		}
	}
	Array ints = typed_array(Variant::INT);
	ints.resize(3);
	EXPECT_EQ(variant_text(ints), "[0, 0, 0]");

	// New container elements are new bodies, untyped and writable.
	Array arrays = typed_array(Variant::ARRAY);
	arrays.resize(2);
	const Array first = arrays[0];
	// If one default value were stored in both slots, the two elements would be handles to one
	// body and a write to the first would show up in the second.
	EXPECT_FALSE(first.is_same_instance(arrays[1]));
	EXPECT_FALSE(first.is_typed());
	Array dictionaries = typed_array(Variant::DICTIONARY);
	dictionaries.resize(1);
	EXPECT_EQ(dictionaries[0].get_type(), Variant::DICTIONARY);

	ErrorCapture ec;
	EXPECT_EQ(arrays.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(arrays.size(), 2);
}

// set_typed stops at the first condition that fails, so each row gives a single report. The
// element type must stay what it was, which is FLOAT in the third row and NIL in the others.
TEST(Array, SetTypedRefusesInOrder) {
	typed_doubles::register_classes();
	const Ref<typed_doubles::TestScript> script = typed_doubles::make_script();
	struct Case {
		std::function<Array()> make;
		uint32_t type;
		const char *class_name;
		Variant script;
		const char *error;
		const char *message;
	};
	Array shared;
	// The second handle lives through the whole test, so the row that returns shared meets a body
	// with several users although it is empty and untyped.
	Array shared_copy = shared;
	const Case cases[] = {
		{ [] { return Array{ 1 }; }, Variant::INT, "", Variant(), "Condition \"_p->array.size() > 0\" is true.", "Type can only be set when array is empty." },
		{ [&] { return shared; }, Variant::INT, "", Variant(), "Condition \"_p->refcount.get() > 1\" is true.", "Type can only be set when array has no more than one user." },
		{ [] { return typed_array(Variant::FLOAT); }, Variant::INT, "", Variant(), "Condition \"_p->typed.type != Variant::NIL\" is true.", "Type can only be set once." },
		{ [] { return Array(); }, Variant::INT, "Node", Variant(), "Condition \"p_class_name != StringName() && p_type != Variant::OBJECT\" is true.", "Class names can only be set for type OBJECT" },
		{ [] { return Array(); }, Variant::OBJECT, "", Variant(script.ptr()), "Condition \"script.is_valid() && p_class_name == StringName()\" is true.", "Script class can only be set together with base class name" },
	};
	for (const Case &c : cases) {
		Array a = c.make();
		const ContainerType before = a.get_element_type();
		ErrorCapture ec;
		a.set_typed(c.type, c.class_name, c.script);
		ASSERT_EQ(ec.count(), 1u) << c.message;
		EXPECT_EQ(ec.last().function, "set_typed");
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(a.get_element_type().builtin_type, before.builtin_type);
	}
	EXPECT_FALSE(shared.is_typed());

	// A script Variant that holds no script counts as none.
	ErrorCapture ec;
	// An Array stands where the script belongs. As it counts as no script, the missing class name
	// is no obstacle and the typing is accepted.
	Array plain_object = typed_array(Variant::OBJECT, StringName(), Array());
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(plain_object.is_typed());
}

// A typing consists of the built-in type, the class name and the script, and is_same_typed
// compares all three: Node with a script differs from Node without one. An untyped array still
// answers get_typed_script with an OBJECT Variant, which holds null.
TEST(Array, TypingIsReadBack) {
	typed_doubles::register_classes();
	const Ref<typed_doubles::TestScript> script = typed_doubles::make_script();
	const Array nodes = typed_array(Variant::OBJECT, "Node", Variant(script.ptr()));
	EXPECT_TRUE(nodes.is_typed());
	EXPECT_EQ(nodes.get_typed_builtin(), uint32_t(Variant::OBJECT));
	EXPECT_EQ(nodes.get_typed_class_name(), StringName("Node"));
	EXPECT_EQ(static_cast<Object *>(nodes.get_typed_script()), script.ptr());
	const ContainerType element = nodes.get_element_type();
	EXPECT_EQ(element.builtin_type, Variant::OBJECT);
	EXPECT_EQ(element.class_name, StringName("Node"));
	EXPECT_EQ(element.script, Ref<Script>(script));

	Array same;
	// This closes the circle: the ContainerType that get_element_type returns can type another
	// array in the same way.
	same.set_typed(element);
	EXPECT_TRUE(same.is_same_typed(nodes));
	EXPECT_FALSE(typed_array(Variant::OBJECT, "Node").is_same_typed(nodes));
	EXPECT_TRUE(Array().is_same_typed(Array()));
	EXPECT_FALSE(Array().is_same_typed(typed_array(Variant::INT)));
	EXPECT_EQ(Array().get_typed_script().get_type(), Variant::OBJECT);
	EXPECT_EQ(static_cast<Object *>(Array().get_typed_script()), nullptr);
}

// Each row starts from the float array [1.0, 2.0]. An int is converted to float before it is
// stored or looked up, while a String, a Vector2 or Nil is refused and leaves the array as it was.
TEST(Array, StoredValuesPassTheValidator) {
	struct Case {
		const char *name;
		std::function<void(Array &)> call;
		const char *condition; // Empty: accepted.
		const char *after;
	};
	const Case cases[] = {
		{ "push_back", [](Array &a) { a.push_back(3); }, "", "[1.0, 2.0, 3.0]" },
		{ "push_back", [](Array &a) { a.push_back(Variant()); }, "Condition \"!_p->typed.validate(value, \"push_back\")\" is true.", "[1.0, 2.0]" },
		{ "push_front", [](Array &a) { a.push_front("x"); }, "Condition \"!_p->typed.validate(value, \"push_front\")\" is true.", "[1.0, 2.0]" },
		{ "set", [](Array &a) { a.set(0, 5); }, "", "[5.0, 2.0]" },
		{ "set", [](Array &a) { a.set(0, "x"); }, "Condition \"!_p->typed.validate(value, \"set\")\" is true.", "[1.0, 2.0]" },
		{ "fill", [](Array &a) { a.fill(2); }, "", "[2.0, 2.0]" },
		{ "fill", [](Array &a) { a.fill(Vector2()); }, "Condition \"!_p->typed.validate(value, \"fill\")\" is true.", "[1.0, 2.0]" },
		// The lookup value is converted before it is compared.
		{ "erase", [](Array &a) { a.erase(1); }, "", "[2.0]" },
		{ "erase", [](Array &a) { a.erase("1"); }, "Condition \"!_p->typed.validate(value, \"erase\")\" is true.", "[1.0, 2.0]" },
		{ "insert", [](Array &a) { EXPECT_EQ(a.insert(1, 7), OK); }, "", "[1.0, 7.0, 2.0]" },
		// Refused and badly placed: the validation reports only, not the index.
		{ "insert", [](Array &a) { EXPECT_EQ(a.insert(9, "x"), ERR_INVALID_PARAMETER); }, "Condition \"!_p->typed.validate(value, \"insert\")\" is true. Returning: ERR_INVALID_PARAMETER", "[1.0, 2.0]" },
		{ "append_array", [](Array &a) { a.append_array(Array{ 3, 4.5 }); }, "", "[1.0, 2.0, 3.0, 4.5]" },
		// All or nothing: the 3 is not appended either.
		{ "append_array", [](Array &a) { a.append_array(Array{ 3, "x" }); }, "Condition \"!_p->typed.validate(write[i], \"append_array\")\" is true.", "[1.0, 2.0]" },
	};
	for (const Case &c : cases) {
		Array a = typed_array(Variant::FLOAT);
		a.push_back(1.0);
		a.push_back(2.0);
		ErrorCapture ec;
		c.call(a);
		EXPECT_EQ(variant_text(a), c.after) << c.name << " " << c.condition;
		if (c.condition[0] == '\0') {
			EXPECT_TRUE(ec.empty()) << c.name;
			continue;
		}
		// A refusal is reported twice, first by the validator and then by the method that called
		// it, whose report carries the failed condition and no message.
		ASSERT_EQ(ec.count(), 2u) << c.name;
		EXPECT_EQ(ec[0].function, "_internal_validate");
		EXPECT_EQ(ec[1].function, c.name);
		EXPECT_EQ(ec[1].error, c.condition);
		EXPECT_EQ(ec[1].message, "");
	}

	// The caller's values are never converted.
	const Array source = { 3, 4 };
	Array floats = typed_array(Variant::FLOAT);
	// The ints arrive as 3.0 and 4.0, so the conversion has to work on a copy: converting in the
	// source's buffer would change the caller's array too.
	floats.append_array(source);
	Variant value = 5;
	floats.push_back(value);
	EXPECT_EQ(variant_text(floats), "[3.0, 4.0, 5.0]");
	EXPECT_EQ(variant_text(source), "[3, 4]");
	EXPECT_EQ(value.get_type(), Variant::INT);

	// Nil into an int Array: the validator's message first.
	Array ints = typed_array(Variant::INT);
	ErrorCapture ec;
	ints.push_back(Variant());
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].message, "Attempted to push_back a variable of type 'Nil' into a TypedArray of type 'int'.");
	// The array is empty, so fill has no slot to write, yet 2.5 is still checked and refused for
	// int. Its two reports bring the count from 2 to 4.
	ints.fill(2.5);
	EXPECT_EQ(ec.count(), 4u);
	EXPECT_TRUE(ints.is_empty());
}

// What assign does depends on the two typings. Elements that must fit are shared unseen, those of
// a wider object type are checked one by one, values of another built-in type are converted where
// that is possible, and typings that cannot match are refused as a whole.
TEST(Array, AssignConvertsChecksOrSharesByTyping) {
	typed_doubles::register_classes();
	// The test owns both objects and deletes them at its end, after the last check that reads them
	// through an array.
	typed_doubles::Node *node = memnew(typed_doubles::Node);
	typed_doubles::Node2D *node_2d = memnew(typed_doubles::Node2D);

	// Widening: the buffer is shared without a look at the elements.
	Array node_2ds = typed_array(Variant::OBJECT, "Node2D");
	node_2ds.push_back(node_2d);
	Array nodes = typed_array(Variant::OBJECT, "Node");
	nodes.assign(node_2ds);
	EXPECT_EQ(buffer_of(nodes), buffer_of(node_2ds));
	Array untyped;
	untyped.assign(node_2ds);
	EXPECT_EQ(buffer_of(untyped), buffer_of(node_2ds));

	// Narrowing: every element is checked; a fit shares the buffer.
	Array wide = typed_array(Variant::OBJECT, "Node");
	wide.push_back(node_2d);
	// Nil fits an array of Node2D just as the Node2D object does, so the check passes for both
	// elements and no new buffer is needed.
	wide.push_back(Variant());
	Array narrow = typed_array(Variant::OBJECT, "Node2D");
	narrow.assign(wide);
	EXPECT_EQ(buffer_of(narrow), buffer_of(wide));

	struct Case {
		Array destination;
		Array source;
		const char *error; // Empty: accepted.
		const char *message;
		int reports;
	};
	// In both mixed arrays the first element fits its destination and the second does not, so the
	// message has to name index 1.
	Array mixed_objects = { node_2d, node };
	Array mixed_values = { node_2d, 3 };
	Array ints = typed_array(Variant::INT);
	// 16777217 is 2^24 + 1, the first positive whole number that a 32-bit float cannot hold. A
	// conversion to FLOAT by way of single precision would give 16777216 further down.
	ints.push_back(16777217);
	Array strings = typed_array(Variant::STRING);
	strings.push_back("x");
	const Case failing[] = {
		{ typed_array(Variant::OBJECT, "Node2D"), mixed_objects, "Method/function failed.", "Unable to convert array index 1 from \"Object\" to \"Object\".", 2 },
		{ typed_array(Variant::OBJECT), mixed_values, "Method/function failed.", "Unable to convert array index 1 from \"int\" to \"Object\".", 1 },
		{ typed_array(Variant::OBJECT), ints, "Method/function failed.", "Cannot assign contents of \"Array[int]\" to \"Array[Object]\".", 1 },
		{ typed_array(Variant::INT), node_2ds, "Method/function failed.", "Cannot assign contents of \"Array[Object]\" to \"Array[int]\".", 1 },
		{ typed_array(Variant::OBJECT, "Node"), typed_array(Variant::OBJECT, "Texture"), "Method/function failed.", "Cannot assign contents of \"Array[Object]\" to \"Array[Object]\".", 1 },
		{ typed_array(Variant::VECTOR2), ints, "Method/function failed.", "Cannot assign contents of \"Array[int]\" to \"Array[Vector2]\".", 1 },
		{ typed_array(Variant::INT), Array{ 1, Vector2() }, "Method/function failed.", "Unable to convert array index 1 from \"Vector2\" to \"int\".", 1 },
	};
	for (const Case &c : failing) {
		Array destination = c.destination;
		destination.push_back(Variant()); // Left in place when the assignment stops.
		// The size is read after the push because an int array refuses Nil and stays at 0, while
		// an untyped-class OBJECT array takes it and has 1. The capture starts afterwards, so a
		// refused push is not counted.
		const int before = destination.size();
		ErrorCapture ec;
		destination.assign(c.source);
		ASSERT_EQ(ec.count(), size_t(c.reports)) << c.message;
		EXPECT_EQ(ec.last().function, "assign");
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(destination.size(), before);
	}

	// Different built-in types go through the conversion constructor, not single precision.
	Array floats = typed_array(Variant::FLOAT);
	floats.assign(ints);
	EXPECT_EQ(floats[0].get_type(), Variant::FLOAT);
	EXPECT_EQ(double(floats[0]), 16777217.0);
	Array names = typed_array(Variant::STRING_NAME);
	// The source is untyped and mixes String with StringName; the first element is converted and
	// both end up as STRING_NAME.
	names.assign(Array{ "a", StringName("b") });
	EXPECT_EQ(names[0].get_type(), Variant::STRING_NAME);
	EXPECT_EQ(names[1].get_type(), Variant::STRING_NAME);

	memdelete(node);
	memdelete(node_2d);
}

// Typing and filling can fail separately. If the typing is valid but an element does not fit, the
// array keeps the type and stays empty; the String at index 1 stops the work, so the Vector2 after
// it is not reported.
TEST(Array, TypedConstructionKeepsTypingWhenElementsDoNotFit) {
	ErrorCapture ec;
	const Array converted(Array{ 1, 2 }, Variant::FLOAT, StringName(), Variant());
	EXPECT_EQ(variant_text(converted), "[1.0, 2.0]");
	EXPECT_TRUE(ec.empty());

	const Array refused(Array{ 1, "x", Vector2() }, Variant::INT, StringName(), Variant());
	EXPECT_TRUE(refused.is_typed());
	EXPECT_TRUE(refused.is_empty());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Unable to convert array index 1 from \"String\" to \"int\".");

	// A refused typing leaves the Array untyped, sharing the source's elements.
	ec.clear();
	const Array source = { 1, "x" };
	// INT together with a class name is a typing that set_typed refuses. With no type to check
	// against, the "x" is accepted, and the refused typing remains the only report.
	const Array untyped(source, Variant::INT, "Node", Variant());
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_FALSE(untyped.is_typed());
	EXPECT_EQ(buffer_of(untyped), buffer_of(source));
}

namespace {

// A resource kind that can be copied: its copy carries the same tag, and is recorded in the
// running duplication pass as the engine's own copies are.
class TaggedResource : public Resource {
public:
	int tag = 0;
	// One count serves the whole class, so a test sets it back to 0 before the duplications it
	// wants to count.
	static inline int copies_made = 0;

protected:
	Ref<Resource> _duplicate(const DuplicateParams &p_params) const override {
		(void)p_params;
		Ref<TaggedResource> copy;
		copy.instantiate();
		copy->tag = tag;
		copies_made++;
		// The record lets the pass hand out this same copy when it meets the resource again.
		// Without it, a resource held twice would be copied twice.
		_record_duplicate(copy);
		return copy;
	}
};

// An Array holding itself `p_times` times.
Array self_holding(int p_times) {
	Array a;
	for (int i = 0; i < p_times; i++) {
		// Each push stores another handle to the array's own body, which therefore stays alive
		// when the last outside handle goes.
		a.push_back(a);
	}
	return a;
}

// Breaks the cycles of an Array built by `self_holding`, so its body can be freed.
void release(Array p_array) {
	// The parameter is another handle to the caller's body, so clearing it here also drops the
	// elements that the caller sees.
	p_array.clear();
}

// Counts the arrays along the first elements, the starting one included, so [[[]]] gives 3. The
// walk ends only at an empty array, so a chain that leads back to itself must not be passed in.
int chain_length(const Array &p_array) {
	int length = 1;
	Array current = p_array;
	while (!current.is_empty()) {
		current = current[0];
		length++;
	}
	return length;
}

} // namespace

// The first unequal pair of elements decides, and the sizes count only if one array runs out
// first: [2] is greater than [1, 5, 5], and [1, 2] is less than [1, 2, 0].
TEST(Array, OrderingComparesElementsThenSizes) {
	struct Case {
		Array a;
		Array b;
		bool less;
		bool greater;
	};
	const Case cases[] = {
		{ { 1, 2 }, { 1, 3 }, true, false },
		{ { 1, 2 }, { 1, 2, 0 }, true, false },
		{ {}, { 0 }, true, false },
		{ { 1, 2 }, { 1, 2 }, false, false },
		{ { 2 }, { 1, 5, 5 }, false, true },
		{ {}, {}, false, false },
		// Elements of different types order by type number.
		{ { 1 }, { "a" }, true, false },
		{ { Array{ 1 } }, { Array{ 2 } }, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_text(c.a) + " vs " + variant_text(c.b));
		EXPECT_EQ(c.a < c.b, c.less);
		EXPECT_EQ(c.a > c.b, c.greater);
		EXPECT_EQ(c.a <= c.b, !c.greater);
		EXPECT_EQ(c.a >= c.b, !c.less);
		EXPECT_EQ(Variant(c.a) < Variant(c.b), c.less);
	}
}

TEST(Array, SelfHoldingArraysCompareAndHashWithinTheLimit) {
	Array a = self_holding(1);
	Array b = self_holding(1);
	ErrorCapture ec;
	// The same body is equal without a look at the elements.
	EXPECT_TRUE(a == a);
	EXPECT_TRUE(ec.empty());

	// The bodies differ but have the same endless shape, so the walk finds no difference before
	// the limit. It then reports once and takes the rest as equal.
	EXPECT_TRUE(a == b);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "recursive_equal");
	EXPECT_EQ(ec.last().error, "Max recursion reached");

	ec.clear();
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_EQ(ec.count(), 2u); // Once for each.

	ec.clear();
	// Neither array may come before the other, which agrees with the equality found above.
	EXPECT_FALSE(a < b);
	EXPECT_FALSE(b < a);
	EXPECT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().error, "Max recursion reached");
	release(a);
	release(b);
}

TEST(Array, HeavilySharedArraysStayCheap) {
	// Each would take 2^45 steps if every path were walked anew (equality stops at level 51).
	const Array tower = doubling_tower(45);
	// The twin shares no body with the first tower, so identity cannot settle the comparison at
	// the top. Each tower is 46 arrays deep, the empty bottom included, which stays below the
	// limit of equality, so no report is expected.
	const Array twin = doubling_tower(45);
	ErrorCapture ec;
	EXPECT_TRUE(tower == twin);
	EXPECT_EQ(tower.hash(), twin.hash());
	EXPECT_FALSE(tower < twin);
	EXPECT_TRUE(tower <= twin);
	EXPECT_TRUE(ec.empty());
	const Array copy = tower.duplicate(true);
	EXPECT_TRUE(copy == tower);
	EXPECT_FALSE(Array(copy[0]).is_same_instance(tower[0]));

	// An Array holding itself twice: down to the depth limit once per level, not per path.
	Array a = self_holding(2);
	Array b = self_holding(2);
	EXPECT_TRUE(a == b);
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_FALSE(a < b);
	const Array a_copy = a.duplicate(true);
	// Holding itself twice makes the copy wider but not deeper, so the chain along the first
	// elements is as long as for an array that holds itself once.
	EXPECT_EQ(chain_length(a_copy), 102);
	EXPECT_FALSE(ec.empty());
	release(a);
	release(b);

	// A tower deeper than the limit reaches it along countless paths; the report comes once.
	const Array deep_tower = doubling_tower(150);
	ec.clear();
	deep_tower.duplicate(true);
	EXPECT_EQ(ec.count(), 1u);
}

TEST(Array, HashOfNestedArraysStopsAtTheLimit) {
	Array a = self_holding(1);
	ErrorCapture ec;
	const uint32_t h = a.hash();
	EXPECT_EQ(ec.count(), 1u);
	// Level 101 hashes as 0, and each level above folds the one below into a fresh start.
	uint32_t expected = 0;
	for (int level = 100; level >= 0; level--) {
		// The inner step starts an array's hash from the seed and the ARRAY type, and the outer
		// one mixes in the hash of its only element. That hash is the result of the round before,
		// so the loop has to run from the innermost level outwards.
		expected = murmur3_finalize32(murmur3_step32(expected, murmur3_step32(Variant::ARRAY, HASH_MURMUR3_SEED)));
	}
	EXPECT_EQ(h, expected);
	release(a);
}

TEST(Array, DuplicationSharesOrCopiesNestedArrays) {
	const Array inner = { 1 };
	const Array outer = array_of({ inner }); // Not `{ inner }`, which clang reads as a copy.

	// The shallow copy has a body of its own, but its element is still a handle to the same inner
	// array. Only the deep copy gives the inner array a new body too.
	const Array shallow = outer.duplicate(false);
	EXPECT_FALSE(shallow.is_same_instance(outer));
	EXPECT_EQ(buffer_of(shallow), buffer_of(outer)); // Shared until one side writes.
	EXPECT_TRUE(Array(shallow[0]).is_same_instance(inner));
	Array writable = shallow;
	// The write goes to the body that writable shares with shallow and separates its buffer from
	// outer's, which keeps its one element.
	writable.push_back(2);
	EXPECT_EQ(outer.size(), 1);

	const Array deep = outer.duplicate(true);
	EXPECT_FALSE(Array(deep[0]).is_same_instance(inner));
	EXPECT_TRUE(deep == outer);

	// Never read-only; the typing (and its message text) comes along.
	Array floats = typed_array(Variant::FLOAT);
	floats.push_back(1.5);
	floats.make_read_only();
	// All three ways of duplicating start from a locked float array. The push of 2 works only if
	// the lock was left behind, and it is stored as 2.0 only if the type came along.
	for (const Array &copy : { floats.duplicate(false), floats.duplicate(true), floats.duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL) }) {
		EXPECT_FALSE(copy.is_read_only());
		EXPECT_TRUE(copy.is_same_typed(floats));
		Array writable_copy = copy;
		ErrorCapture ec;
		writable_copy.push_back("x");
		ASSERT_EQ(ec.count(), 2u);
		EXPECT_EQ(ec[0].message, "Attempted to push_back a variable of type 'String' into a TypedArray of type 'float'.");
		writable_copy.push_back(2);
		EXPECT_EQ(variant_text(writable_copy), "[1.5, 2.0]");
	}
	EXPECT_EQ(variant_text(floats), "[1.5]");
}

TEST(Array, DeepDuplicateOfSelfHoldingArrayStopsAtTheLimit) {
	Array a = self_holding(1);
	ErrorCapture ec;
	// The copy is no cycle: each level gets a new body until the limit ends the chain. It is freed
	// like any other array, so only the source needs release.
	const Array copy = a.duplicate(true);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "recursive_duplicate");
	EXPECT_EQ(ec.last().error, "Max recursion reached");
	// Depth 0 down to depth 101, where the innermost is empty: 102 Arrays.
	EXPECT_EQ(chain_length(copy), 102);
	EXPECT_FALSE(Array(copy[0]).is_same_instance(a));
	release(a);
}

TEST(Array, DeepDuplicationCopiesResourcesAsTheModeSays) {
	Ref<TaggedResource> resource;
	resource.instantiate();
	resource->tag = 7;
	const Variant held(resource.ptr());
	// The same resource is held at the top and inside a nested array, which lets the test tell one
	// copy per pass from one copy per place.
	const Array source = { held, Array{ held } };

	struct Case {
		ResourceDeepDuplicateMode mode;
		bool copied;
	};
	const Case cases[] = {
		{ RESOURCE_DEEP_DUPLICATE_NONE, false },
		{ RESOURCE_DEEP_DUPLICATE_INTERNAL, true },
		{ RESOURCE_DEEP_DUPLICATE_ALL, true },
	};
	for (const Case &c : cases) {
		TaggedResource::copies_made = 0;
		const Array copy = source.duplicate_deep(c.mode);
		Object *first = copy[0];
		Object *nested = Array(copy[1])[0];
		EXPECT_EQ(first == resource.ptr(), !c.copied) << int(c.mode);
		// One pass: the resource met twice yields one copy.
		EXPECT_EQ(first, nested);
		EXPECT_EQ(TaggedResource::copies_made, c.copied ? 1 : 0);
		EXPECT_EQ(static_cast<TaggedResource *>(first)->tag, 7);
	}
	// Each duplication is a pass of its own: the next one copies again.
	TaggedResource::copies_made = 0;
	const Array again = source.duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	const Array once_more = source.duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	// Two passes make one copy each. If the record of the first outlived it, the second would hand
	// back the same copy and the count would stay at 1.
	EXPECT_EQ(TaggedResource::copies_made, 2);
	EXPECT_NE(static_cast<Object *>(again[0]), static_cast<Object *>(once_more[0]));

	// A plain deep duplicate shares resources below the top.
	const Array shared = source.duplicate(true);
	EXPECT_EQ(static_cast<Object *>(shared[0]), resource.ptr());
}

namespace {

// A resource kind registered with no way to create it by name.
class ArrayUnnamedResource : public Resource {
	// Unlike TaggedResource, this class brings no _duplicate of its own, so duplicating it depends
	// on creating a new object by name.
	NMCLASS(ArrayUnnamedResource, Resource);
};

} // namespace

// What Variant::duplicate does depends on the value held: nested containers follow the deep flag,
// packed arrays and resources are copied even without it, and numbers and other objects come back
// as they are.
TEST(Variant, DuplicateCopiesContainersPackedArraysAndTopLevelResources) {
	const Variant array = array_of({ array_of({ 1 }) }); // Not `Array{ Array{ 1 } }`: clang reads it as a copy.
	const Variant shallow = array.duplicate();
	EXPECT_FALSE(shallow.identity_compare(array));
	EXPECT_TRUE(Array(Array(shallow)[0]).is_same_instance(Array(Array(array)[0])));
	const Variant deep = array.duplicate(true);
	EXPECT_FALSE(Array(Array(deep)[0]).is_same_instance(Array(Array(array)[0])));

	const Variant packed = PackedInt32Array({ 1, 2 });
	const Variant packed_copy = packed.duplicate();
	// Equality alone could not tell a copy from a shared buffer, so the result has to be equal and
	// yet not identical.
	EXPECT_FALSE(packed_copy.identity_compare(packed));
	EXPECT_TRUE(packed_copy == packed);

	const Variant number = 5;
	EXPECT_TRUE(number.duplicate(true).identity_compare(number));

	// The resource itself is the value: it is copied even with resources shared.
	Ref<TaggedResource> resource;
	resource.instantiate();
	resource->tag = 3;
	const Variant copy = Variant(resource.ptr()).duplicate();
	ASSERT_NE(static_cast<Object *>(copy), nullptr);
	EXPECT_NE(static_cast<Object *>(copy), resource.ptr());
	// A newly made TaggedResource has the tag 0, so the 3 shows that the value was carried over by
	// _duplicate.
	EXPECT_EQ(static_cast<TaggedResource *>(static_cast<Object *>(copy))->tag, 3);

	// A resource kind that cannot be made by name gives null, with the report.
	Ref<Resource> plain(memnew(ArrayUnnamedResource));
	ErrorCapture ec;
	const Variant none = Variant(plain.ptr()).duplicate();
	EXPECT_EQ(static_cast<Object *>(none), nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"r.is_null()\" is true. Returning: Ref<Resource>()");

	// Other objects are the same object.
	Object *object = memnew(Object);
	// Even with the deep flag no second object is made, so the single memdelete below is enough.
	EXPECT_EQ(static_cast<Object *>(Variant(object).duplicate(true)), object);
	memdelete(object);
}
