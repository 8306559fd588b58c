/*
 * Exercises the table of constructors behind Variant::construct. A constructor is found by the
 * number of arguments and by strict convertibility of their types, first match first, and then run
 * in its general form, which may still refuse a value. The validated and raw forms skip that
 * search: tests reach them by type and index and hand over the registered types. The helpers turn
 * value lists into the pointer arrays these calls take. A recurring question is what the result
 * holds afterwards, so results often start out with a value of another type or a marker text.
 */
#include "core/variant/variant.h"

#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_construct_families.h"
#include "tests/core/variant/typed_element_doubles.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace {

// Runs `Variant::construct` on the values; `r_base` keeps what it held when nothing is built.
void construct_into(Variant &r_base, Variant::Type p_type, const std::vector<Variant> &p_args, Callable::CallError &r_error) {
	// Eight slots, one more than the longest argument list used here, the seven of a typed
	// Dictionary. The pointers lead into p_args and hold only for this call.
	const Variant *pointers[8] = {};
	for (size_t i = 0; i < p_args.size(); i++) {
		pointers[i] = &p_args[i];
	}
	Variant::construct(p_type, r_base, pointers, int(p_args.size()), r_error);
}

Variant construct(Variant::Type p_type, const std::vector<Variant> &p_args, Callable::CallError &r_error) {
	Variant result;
	construct_into(result, p_type, p_args, r_error);
	return result;
}

// The constructor `Variant::construct` runs for arguments of these types: the first one of the
// type whose count matches and whose registered types accept them strictly.
int first_fit(Variant::Type p_type, const std::vector<Variant::Type> &p_argument_types) {
	// Ascending index is the rule itself: when several constructors accept the arguments, the
	// lowest index wins and hides the others.
	for (int i = 0; i < Variant::get_constructor_count(p_type); i++) {
		if (Variant::get_constructor_argument_count(p_type, i) != int(p_argument_types.size())) {
			continue;
		}
		bool fits = true;
		for (size_t j = 0; j < p_argument_types.size(); j++) {
			// A registered type of NIL stands for any Variant, so an int passes for the argument
			// of Nil's constructor 1, which then refuses it when it runs.
			fits = fits && Variant::can_convert_strict(p_argument_types[j], Variant::get_constructor_argument_type(p_type, i, int(j)));
		}
		if (fits) {
			return i;
		}
	}
	return -1;
}

// A construction by `Variant::construct` that succeeds with the expected value (into a result
// of another type, which is released first).
struct ConstructCase {
	const char *what;
	Variant::Type type;
	std::vector<Variant> args;
	Variant expected;
};

void expect_constructs(const ConstructCase &p_case) {
	SCOPED_TRACE(p_case.what);
	Variant result = Array();
	Callable::CallError error;
	construct_into(result, p_case.type, p_case.args, error);
	ASSERT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(result.get_type(), p_case.type);
	EXPECT_TRUE(result.hash_compare(p_case.expected)) << variant_text(result) << " against " << variant_text(p_case.expected);
}

// The general form of a constructor, called directly with the values (the dispatch would not
// hand some of them over).
void call_general_form(Variant &r_base, Variant::Type p_type, int p_constructor, const std::vector<Variant> &p_args, Callable::CallError &r_error) {
	const Variant *pointers[8] = {};
	for (size_t i = 0; i < p_args.size(); i++) {
		pointers[i] = &p_args[i];
	}
	// The index counts from 0 in the same list that get_constructor_count measures, with the
	// default constructor at 0.
	const ConstructorRecord *record = variant_construct_get_record(p_type, p_constructor);
	ASSERT_NE(record, nullptr);
	record->construct(r_base, pointers, r_error);
}

} // namespace

TEST(VariantConstruct, EveryTypeHasItsListOfConstructors) {
	// One entry per type in enum order, each including the constructor without arguments. Array
	// has 13: the default, the copy, the typed one and ten for the packed array types.
	const int counts[Variant::VARIANT_MAX] = { 2, 4, 5, 5, 4, 4, 4, 5, 5, 4, 4, 5, 4, 4, 7, 6, 3, 5, 5, 4, 7, 3, 3, 2, 3, 3, 3, 3, 13, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 };
	int total = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		EXPECT_EQ(Variant::get_constructor_count(Variant::Type(t)), counts[t]) << variant_type_name(Variant::Type(t));
		EXPECT_EQ(Variant::get_constructor_argument_count(Variant::Type(t), 0), 0) << "index 0 takes no argument";
		total += Variant::get_constructor_count(Variant::Type(t));
	}
	EXPECT_EQ(total, 159);
}

// The type of an index past the arguments is answered in two ways: NIL for Vector2 (x, y), but the
// type of the last argument for int's constructor 4, where index 5 still gives STRING. A caller
// therefore cannot use NIL as the sign that the arguments have ended.
TEST(VariantConstruct, ArgumentNamesAndTypes) {
	struct Case {
		Variant::Type type;
		int constructor;
		int argument;
		const char *name; // Null: the index is past the arguments (no name).
		Variant::Type argument_type;
	};
	const Case cases[] = {
		{ Variant::VECTOR2, 3, 0, "x", Variant::FLOAT },
		{ Variant::VECTOR2, 3, 2, nullptr, Variant::NIL },
		{ Variant::VECTOR2, 3, -1, nullptr, Variant::NIL },
		{ Variant::VECTOR3, 3, 3, nullptr, Variant::NIL },
		{ Variant::TRANSFORM2D, 3, 2, "skew", Variant::FLOAT },
		{ Variant::DICTIONARY, 2, 6, "value_script", Variant::NIL },
		{ Variant::DICTIONARY, 2, 2, "key_class_name", Variant::STRING_NAME },
		{ Variant::ARRAY, 2, 3, "script", Variant::NIL },
		{ Variant::CALLABLE, 2, 1, "method", Variant::STRING_NAME },
		{ Variant::CALLABLE, 2, 5, nullptr, Variant::STRING_NAME },
		{ Variant::SIGNAL, 2, 0, "object", Variant::OBJECT },
		{ Variant::STRING_NAME, 1, 1, nullptr, Variant::NIL },
		{ Variant::OBJECT, 1, 7, nullptr, Variant::OBJECT },
		{ Variant::OBJECT, 2, 0, "from", Variant::NIL },
		{ Variant::INT, 4, 5, nullptr, Variant::STRING },
		{ Variant::INT, 2, 1, nullptr, Variant::NIL },
		{ Variant::ARRAY, 10, 4, nullptr, Variant::PACKED_VECTOR3_ARRAY },
		{ Variant::PACKED_COLOR_ARRAY, 2, 9, nullptr, Variant::ARRAY },
		{ Variant::NIL, 1, 0, "from", Variant::NIL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_type_name(c.type) + " " + std::to_string(c.constructor) + " argument " + std::to_string(c.argument));
		EXPECT_EQ(Variant::get_constructor_argument_type(c.type, c.constructor, c.argument), c.argument_type);
		// The name of an index past the arguments is not asked for, because that query reports an
		// error; TableQueriesOutOfRange covers it.
		if (c.name) {
			EXPECT_EQ(utf8_of(Variant::get_constructor_argument_name(c.type, c.constructor, c.argument)), c.name);
		}
	}
}

TEST(VariantConstruct, ConstructorListDescribesEveryConstructor) {
	List<MethodInfo> list;
	// The list is appended to and not cleared, so this entry stays in front and the 7 Color
	// constructors make 8 entries.
	list.push_back(MethodInfo("already there"));
	Variant::get_constructor_list(Variant::COLOR, &list);
	ASSERT_EQ(list.size(), 8);
	EXPECT_EQ(utf8_of(list.front()->get().name), "already there");
	std::vector<MethodInfo> entries;
	for (const MethodInfo &info : list) {
		entries.push_back(info);
	}
	for (size_t i = 1; i < entries.size(); i++) {
		EXPECT_EQ(utf8_of(entries[i].name), "Color");
		EXPECT_EQ(entries[i].return_value.type, Variant::COLOR);
		EXPECT_EQ(entries[i].flags, uint32_t(METHOD_FLAG_NORMAL));
	}
	// Because of the entry in front, position 3 holds constructor 2, (from: Color, alpha: float).
	const MethodInfo &third = entries[3];
	ASSERT_EQ(third.arguments.size(), 2);
	EXPECT_EQ(utf8_of(third.arguments[0].name), "from");
	EXPECT_EQ(third.arguments[0].type, Variant::COLOR);
	EXPECT_EQ(utf8_of(third.arguments[1].name), "alpha");
	EXPECT_EQ(third.arguments[1].type, Variant::FLOAT);
	EXPECT_EQ(third.arguments[1].usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	// This list starts empty, so here the position is the constructor index: 3 is a normal and a
	// distance, 5 is three points.
	List<MethodInfo> planes;
	Variant::get_constructor_list(Variant::PLANE, &planes);
	ASSERT_EQ(planes.size(), 7);
	std::vector<std::string> signatures;
	for (const MethodInfo &info : planes) {
		std::string signature;
		for (const PropertyInfo &argument : info.arguments) {
			signature += utf8_of(argument.name) + ":" + variant_type_name(argument.type) + " ";
		}
		signatures.push_back(signature);
	}
	EXPECT_EQ(signatures[3], "normal:Vector3 d:float ");
	EXPECT_EQ(signatures[5], "point1:Vector3 point2:Vector3 point3:Vector3 ");
}

// For each constructor this tries the combinations of source types that its own arguments accept
// and asks first_fit which constructor would run. One combination that comes back to the same
// index is enough to clear it; a constructor with none is shadowed. Such a constructor is still
// reachable by index through the validated and raw forms.
TEST(VariantConstruct, FirstFitNeverSelectsTheShadowedConstructors) {
	// A constructor is selected for some arguments when one tuple of argument types it accepts
	// finds no earlier constructor of the same count accepting it.
	std::set<std::pair<int, int>> never;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Variant::Type type = Variant::Type(t);
		for (int i = 0; i < Variant::get_constructor_count(type); i++) {
			const int count = Variant::get_constructor_argument_count(type, i);
			// The source types that each argument accepts. For a constructor without arguments
			// this stays empty and the walk below succeeds at its first step, with an empty tuple.
			std::vector<std::vector<Variant::Type>> accepted(count);
			for (int j = 0; j < count; j++) {
				for (int from = 0; from < Variant::VARIANT_MAX; from++) {
					if (Variant::can_convert_strict(Variant::Type(from), Variant::get_constructor_argument_type(type, i, j))) {
						accepted[j].push_back(Variant::Type(from));
					}
				}
			}
			bool selected = false;
			std::vector<Variant::Type> tuple(count);
			// A std::function and not auto, because the lambda calls itself. It fills the tuple
			// from left to right, one accepted type for each position, so the number of full
			// tuples is the product of the list lengths.
			std::function<void(int)> walk = [&](int p_position) {
				if (selected) {
					return;
				}
				if (p_position == count) {
					selected = first_fit(type, tuple) == i;
					return;
				}
				for (Variant::Type from : accepted[p_position]) {
					tuple[p_position] = from;
					walk(p_position + 1);
				}
			};
			walk(0);
			if (!selected) {
				never.insert({ t, i });
			}
		}
	}
	// In the scalar rows an earlier copy constructor already takes the type: int's constructor 2
	// wants a float, but constructor 1 (from: int) accepts a float strictly, so it wins.
	std::set<std::pair<int, int>> expected = {
		{ Variant::BOOL, 2 }, { Variant::BOOL, 3 }, { Variant::INT, 2 }, { Variant::INT, 3 }, { Variant::FLOAT, 2 }, { Variant::FLOAT, 3 },
		{ Variant::STRING, 2 }, { Variant::STRING, 3 }, { Variant::VECTOR2, 2 }, { Variant::VECTOR2I, 2 }, { Variant::RECT2, 2 }, { Variant::RECT2I, 2 },
		{ Variant::VECTOR3, 2 }, { Variant::VECTOR3I, 2 }, { Variant::VECTOR4, 2 }, { Variant::VECTOR4I, 2 }, { Variant::QUATERNION, 2 }, { Variant::BASIS, 2 },
		{ Variant::TRANSFORM3D, 4 }
	};
	// Array's ten constructors from packed arrays lose to the copy constructor in the same way.
	// With the 19 pairs above they make the 29 counted below.
	for (int i = 3; i <= 12; i++) {
		expected.insert({ Variant::ARRAY, i });
	}
	EXPECT_EQ(expected.size(), 29u);
	EXPECT_EQ(never, expected);
}

TEST(VariantConstruct, SelectionByArgumentTypes) {
	// A typed null pointer, so that the expected Variant is an OBJECT holding nothing and not NIL.
	Object *const no_object = nullptr;
	// The labels say which constructor has to win. Where it is given another type than its own, it
	// also converts: the Array of 1, 2.9 and "7" becomes the packed ints 1, 2, 7, and the path
	// f008 with alpha 0.25 is read as a colour code whose own last digit gives way to the 0.25.
	const ConstructCase cases[] = {
		{ "two ints reach (x: float, y: float)", Variant::VECTOR2, { 1, 2 }, Vector2(1, 2) },
		{ "a Vector2i goes to the copy constructor", Variant::VECTOR2, { Vector2i(3, -4) }, Vector2(3, -4) },
		{ "an int from text", Variant::INT, { "12abc" }, 12 },
		{ "an int from a name", Variant::INT, { StringName("42") }, 42 },
		{ "a float from text", Variant::FLOAT, { "1e3" }, 1000.0 },
		{ "a colour from text, by the copy constructor", Variant::COLOR, { "#ff0000" }, Color(1, 0, 0, 1) },
		{ "a colour from a name, by (code)", Variant::COLOR, { StringName("#00ff00") }, Color(0, 1, 0, 1) },
		{ "a colour from text and alpha", Variant::COLOR, { "#ff0000", 0.5 }, Color(1, 0, 0, 0.5) },
		{ "a colour from a path and alpha, by (code, alpha)", Variant::COLOR, { NodePath("f008"), 0.25 }, Color(1, 0, 0, 0.25) },
		{ "a name from a path, by (from: String)", Variant::STRING_NAME, { NodePath("a/b") }, StringName("a/b") },
		{ "a path from a name, by (from: String)", Variant::NODE_PATH, { StringName("a/b") }, NodePath("a/b") },
		{ "a Transform2D from a Transform3D", Variant::TRANSFORM2D, { Transform3D(Basis(), Vector3(5, 6, 7)) }, Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(5, 6)) },
		{ "a Projection from a Basis, by (from: Transform3D)", Variant::PROJECTION, { Basis() }, Projection() },
		{ "nil to a null object", Variant::OBJECT, { Variant() }, no_object },
		{ "an Array from a packed array, by the copy constructor", Variant::ARRAY, { PackedVector3Array({ Vector3(1, 2, 3) }) }, array_of({ Vector3(1, 2, 3) }) },
		{ "a packed array from an Array", Variant::PACKED_INT32_ARRAY, { array_of({ 1, 2.9, "7" }) }, PackedInt32Array({ 1, 2, 7 }) },
		{ "a Callable from nil and a text", Variant::CALLABLE, { Variant(), "method" }, Callable(ObjectID(), "method") },
	};
	for (const ConstructCase &c : cases) {
		expect_constructs(c);
	}
}

// When the search fails, only error.error is written. The argument and expected fields are preset
// to 7 and 9 to show that they keep their old contents, so they carry no meaning after
// CALL_METHOD_NOT_FOUND.
TEST(VariantConstruct, NoFittingConstructorLeavesTheResult) {
	struct Case {
		const char *what;
		Variant::Type type;
		std::vector<Variant> args;
	};
	const Case cases[] = {
		{ "no Vector2 takes three", Variant::VECTOR2, { 1, 2, 3 } },
		{ "no String takes an int", Variant::STRING, { 12 } },
		{ "no bool takes text", Variant::BOOL, { "true" } },
		{ "a Vector3 is no Vector2", Variant::VECTOR2, { Vector3(1, 2, 3) } },
		{ "nil is no int", Variant::INT, { Variant() } },
		{ "a Plane takes only planes", Variant::PLANE, { ::AABB() } },
		{ "too many for a Nil", Variant::NIL, { 1, 2 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Variant result = "kept";
		Callable::CallError error;
		error.argument = 7;
		error.expected = 9;
		construct_into(result, c.type, c.args, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
		EXPECT_EQ(error.argument, 7);
		EXPECT_EQ(error.expected, 9);
		EXPECT_EQ(variant_text(result), "kept");
	}
}

// Strict convertibility lets more through than the constructors take. A float converts strictly to
// int, so the type number 2.0 gets the typed Array constructor selected, which then insists on a
// real int and refuses argument 1. The error names the position and the type the constructor
// wanted.
TEST(VariantConstruct, SelectedConstructorsThatRefuseTheirArgument) {
	struct Case {
		const char *what;
		Variant::Type type;
		std::vector<Variant> args;
		int argument;
		Variant::Type expected;
		Variant::Type result_type; // What the result holds afterwards ("kept" String: untouched).
	};
	const Case cases[] = {
		{ "an int from a path reaches (from: String)", Variant::INT, { NodePath("a") }, 0, Variant::STRING, Variant::STRING },
		{ "a Nil from an int", Variant::NIL, { 5 }, 0, Variant::NIL, Variant::STRING },
		{ "an Object from an int leaves a null object", Variant::OBJECT, { 5 }, 0, Variant::NIL, Variant::OBJECT },
		{ "a packed array from another packed type", Variant::PACKED_BYTE_ARRAY, { PackedInt32Array({ 1 }) }, 0, Variant::ARRAY, Variant::STRING },
		{ "a typed Array from a packed base", Variant::ARRAY, { PackedByteArray(), 2, StringName(), Variant() }, 0, Variant::ARRAY, Variant::STRING },
		{ "a typed Array with a float type", Variant::ARRAY, { Array(), 2.0, StringName(), Variant() }, 1, Variant::INT, Variant::STRING },
		{ "a typed Dictionary with a String class name", Variant::DICTIONARY, { Dictionary(), 2, "Node", Variant(), 2, StringName(), Variant() }, 2, Variant::STRING_NAME, Variant::STRING },
		{ "a typed Dictionary with a bool value type", Variant::DICTIONARY, { Dictionary(), 2, StringName(), Variant(), true, StringName(), Variant() }, 4, Variant::INT, Variant::STRING },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Variant result = "kept";
		Callable::CallError error;
		construct_into(result, c.type, c.args, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_INVALID_ARGUMENT);
		EXPECT_EQ(error.argument, c.argument);
		EXPECT_EQ(error.expected, c.expected);
		EXPECT_EQ(result.get_type(), c.result_type);
		// A String type means the marker text survived. The one other case is the Object, which
		// becomes a null object although the argument is refused.
		if (c.result_type == Variant::STRING) {
			EXPECT_EQ(variant_text(result), "kept");
		} else {
			EXPECT_TRUE(result.is_null());
		}
	}
}

TEST(VariantConstruct, NoArgumentGivesTheDefaultValue) {
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Variant::Type type = Variant::Type(t);
		SCOPED_TRACE(variant_type_name(type));
		Callable::CallError error;
		Variant result = Variant("left over");
		// With a count of 0 the argument array is not needed and may be null.
		Variant::construct(type, result, nullptr, 0, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
		EXPECT_EQ(result.get_type(), type);
		// The default of every type but the identities and the colour is a zero value.
		if (type != Variant::TRANSFORM2D && type != Variant::BASIS && type != Variant::TRANSFORM3D && type != Variant::PROJECTION && type != Variant::QUATERNION && type != Variant::COLOR) {
			EXPECT_TRUE(result.is_zero()) << variant_text(result);
		}
	}

	struct Case {
		Variant::Type type;
		Variant expected;
	};
	// The identities of Projection and Quaternion are spelled out in numbers, so those expected
	// values do not come from a default constructor; Quaternion(0, 0, 0, 1) is no rotation.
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
		// Into a result of the same type holding another value, and into one of another type.
		Variant same = Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2));
		Callable::CallError same_error;
		// Constructing over a live value must replace it whole: for BASIS the old doubled basis
		// already has the right type, but none of its 2s may remain.
		Variant::construct(c.type, same, nullptr, 0, same_error);
		EXPECT_TRUE(same.hash_compare(c.expected)) << variant_text(same);
		Callable::CallError error;
		const Variant result = construct(c.type, {}, error);
		EXPECT_TRUE(result.hash_compare(c.expected)) << variant_text(result);
	}
}

TEST(VariantConstruct, EmptyContainersAreNewAndLeaveTheOldOnesToTheirHolders) {
	Callable::CallError error;
	// Array copies share storage. If both results had the same empty storage, the element pushed
	// into the first would show up in the second.
	Array first = construct(Variant::ARRAY, {}, error);
	const Array second = construct(Variant::ARRAY, {}, error);
	first.push_back(1);
	EXPECT_TRUE(second.is_empty());

	// This Variant shares storage with first. Constructing into it must give it new storage;
	// emptying the shared storage in place would take the 1 from first too.
	Variant held = first;
	Variant::construct(Variant::ARRAY, held, nullptr, 0, error);
	EXPECT_EQ(first.size(), 1);
	EXPECT_TRUE(Array(held).is_empty());

	Variant packed = PackedInt32Array({ 1, 2 });
	const Variant other = packed; // Shares the holder.
	Variant::construct(Variant::PACKED_INT32_ARRAY, packed, nullptr, 0, error);
	EXPECT_EQ(PackedInt32Array(other).size(), 2);
	EXPECT_EQ(PackedInt32Array(packed).size(), 0);
}

TEST(VariantConstruct, ContainersOfTheSameTypeAreShared) {
	Array array;
	Dictionary dictionary;
	Callable::CallError error;
	// The copy constructors of Array and Dictionary pass on the same storage, so writing through
	// the copy is visible in the source.
	Array from_array = construct(Variant::ARRAY, { array }, error);
	Dictionary from_dictionary = construct(Variant::DICTIONARY, { dictionary }, error);
	from_array.push_back(1);
	from_dictionary[1] = 2;
	EXPECT_EQ(array.size(), 1);
	EXPECT_EQ(dictionary.size(), 1);

	// A packed array is a value: the copy changes without the source.
	const PackedByteArray source({ 1, 2 });
	const Variant copy = construct(Variant::PACKED_BYTE_ARRAY, { source }, error);
	PackedByteArray written = copy;
	written.set(0, 9);
	EXPECT_EQ(source[0], 1);
	EXPECT_EQ(PackedByteArray(copy)[0], 1);
}

// One argument goes through the validated form, the raw form and then the general search. The
// first two are picked by index and get exactly the registered type, which is why a row names its
// constructor; the search may settle on an earlier constructor and must still give the same value.
TEST(VariantConstruct, ScalarsAndTextsInEveryForm) {
	struct Case {
		const char *what;
		Variant::Type type;
		int constructor;
		Variant argument;
		Variant expected;
	};
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// Floats become ints by cutting toward zero, 2.9 to 2 and -2.9 to -2, with NaN as 0 and 1e300
	// held at the largest int64. As a bool, zero of either sign is false and NaN is true. Text is
	// read as far as it is a number: 3.99 gives 3 and x gives 0.
	const Case cases[] = {
		{ "int from 2.9", Variant::INT, 2, 2.9, 2 },
		{ "int from -2.9", Variant::INT, 2, -2.9, -2 },
		{ "int from NaN", Variant::INT, 2, nan, 0 },
		{ "int from 1e300 saturates", Variant::INT, 2, 1e300, std::numeric_limits<int64_t>::max() },
		{ "bool from 0.0", Variant::BOOL, 3, 0.0, false },
		{ "bool from -0.0", Variant::BOOL, 3, -0.0, false },
		{ "bool from NaN", Variant::BOOL, 3, nan, true },
		{ "bool from 5", Variant::BOOL, 2, 5, true },
		{ "int from true", Variant::INT, 3, true, 1 },
		{ "float from true", Variant::FLOAT, 3, true, 1.0 },
		{ "float from 3", Variant::FLOAT, 2, 3, 3.0 },
		{ "int from 3.99 as text", Variant::INT, 4, "3.99", 3 },
		{ "int from x as text", Variant::INT, 4, "x", 0 },
		{ "int from -7 as text", Variant::INT, 4, "-7", -7 },
		{ "float from 2.5 as text", Variant::FLOAT, 4, "2.5", 2.5 },
		{ "float from abc as text", Variant::FLOAT, 4, "abc", 0.0 },
		{ "String from a name", Variant::STRING, 2, StringName("abc"), "abc" },
		{ "String from the empty name", Variant::STRING, 2, StringName(), "" },
		{ "String from a path", Variant::STRING, 3, NodePath("/a/b:c"), "/a/b:c" },
		{ "StringName from empty text", Variant::STRING_NAME, 2, "", StringName() },
		{ "StringName from text", Variant::STRING_NAME, 2, "n", StringName("n") },
		{ "NodePath from text", Variant::NODE_PATH, 2, "a/b", NodePath("a/b") },
		{ "RID copy", Variant::RID, 1, ::RID::from_uint64(7), ::RID::from_uint64(7) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A guard for the table itself: the switch below encodes the argument by its own type, and
		// the raw constructor reads it by the registered one.
		ASSERT_EQ(Variant::get_constructor_argument_type(c.type, c.constructor, 0), c.argument.get_type());
		const Variant *args[] = { &c.argument };

		// General form, called through the record's validated sibling for the exact type.
		Variant validated = "old";
		Variant::get_validated_constructor(c.type, c.constructor)(&validated, args);
		EXPECT_EQ(validated.get_type(), c.type);
		EXPECT_TRUE(validated.hash_compare(c.expected)) << variant_text(validated);

		// Raw form: the argument and result in the pointer-call encoding.
		alignas(16) uint8_t raw_argument[32] = {};
		alignas(16) uint8_t raw_result[32] = {};
		// The raw encoding is fixed by type: one byte for a bool, eight for an int or a float, and
		// for texts and RIDs the object itself. The texts built here in place are live objects and
		// are destroyed by hand further down.
		switch (c.argument.get_type()) {
			case Variant::BOOL:
				*reinterpret_cast<uint8_t *>(raw_argument) = bool(c.argument) ? 7 : 0; // Any non-zero byte is true.
				break;
			case Variant::INT:
				*reinterpret_cast<int64_t *>(raw_argument) = int64_t(c.argument);
				break;
			case Variant::FLOAT:
				*reinterpret_cast<double *>(raw_argument) = double(c.argument);
				break;
			case Variant::STRING:
				memnew_placement(raw_argument, String(c.argument.operator String()));
				break;
			case Variant::STRING_NAME:
				memnew_placement(raw_argument, StringName(c.argument.operator StringName()));
				break;
			case Variant::NODE_PATH:
				memnew_placement(raw_argument, NodePath(c.argument.operator NodePath()));
				break;
			case Variant::RID:
				memnew_placement(raw_argument, ::RID(c.argument.operator ::RID()));
				break;
			default:
				FAIL();
		}
		const void *raw_args[] = { raw_argument };
		Variant::get_ptr_constructor(c.type, c.constructor)(raw_result, raw_args);
		Variant from_raw;
		switch (c.type) {
			case Variant::BOOL:
				from_raw = *reinterpret_cast<bool *>(raw_result);
				break;
			case Variant::INT:
				from_raw = *reinterpret_cast<int64_t *>(raw_result);
				break;
			case Variant::FLOAT:
				from_raw = *reinterpret_cast<double *>(raw_result);
				break;
			case Variant::STRING:
				from_raw = *reinterpret_cast<String *>(raw_result);
				// The Variant has taken its own copy by now, so the object in the buffer can be
				// destroyed.
				reinterpret_cast<String *>(raw_result)->~String();
				break;
			case Variant::STRING_NAME:
				from_raw = *reinterpret_cast<StringName *>(raw_result);
				reinterpret_cast<StringName *>(raw_result)->~StringName();
				break;
			case Variant::NODE_PATH:
				from_raw = *reinterpret_cast<NodePath *>(raw_result);
				reinterpret_cast<NodePath *>(raw_result)->~NodePath();
				break;
			case Variant::RID:
				from_raw = *reinterpret_cast<::RID *>(raw_result);
				break;
			default:
				FAIL();
		}
		// The arguments live until the result has been read, then the three text types are
		// destroyed; the other encodings hold nothing that needs it.
		switch (c.argument.get_type()) {
			case Variant::STRING:
				reinterpret_cast<String *>(raw_argument)->~String();
				break;
			case Variant::STRING_NAME:
				reinterpret_cast<StringName *>(raw_argument)->~StringName();
				break;
			case Variant::NODE_PATH:
				reinterpret_cast<NodePath *>(raw_argument)->~NodePath();
				break;
			default:
				break;
		}
		EXPECT_TRUE(from_raw.hash_compare(c.expected)) << variant_text(from_raw);

		// General form, reached by `construct` whenever an earlier constructor does not take
		// the argument first; otherwise through the earlier copy constructor, same value.
		Callable::CallError error;
		const Variant general = construct(c.type, { c.argument }, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
		EXPECT_TRUE(general.hash_compare(c.expected)) << variant_text(general);
	}
}

TEST(VariantConstruct, IntegerOverflowInTextIsReportedAndClamped) {
	ErrorCapture errors;
	Callable::CallError error;
	// Twenty nines are beyond the int64 maximum of 9223372036854775807. The construction still
	// gives a value, the maximum, and the overflow shows in the report.
	const Variant result = construct(Variant::INT, { "99999999999999999999" }, error);
	EXPECT_EQ(int64_t(result), std::numeric_limits<int64_t>::max());
	EXPECT_EQ(errors.count(), 1u);
}

TEST(VariantConstruct, NilConstructors) {
	Callable::CallError error;
	Variant result = "text";
	construct_into(result, Variant::NIL, { Variant() }, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(result.get_type(), Variant::NIL);

	ErrorCapture errors;
	// The first byte is a marker. The raw form of Nil's constructor 0 reports an error instead of
	// constructing, so the marker must still be there.
	uint8_t storage[24] = { 0xAB };
	Variant::get_ptr_constructor(Variant::NIL, 0)(storage, nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "ptr_construct");
	EXPECT_EQ(errors.last().error, "Method/function failed.");
	EXPECT_EQ(errors.last().message, "Cannot ptrcall nil constructor");
	EXPECT_EQ(storage[0], 0xAB) << "nothing is written";

	alignas(Variant) uint8_t variant_storage[sizeof(Variant)];
	// The bytes are filled with a pattern first, so a type of NIL can only come from the
	// constructor writing it and not from memory that was zero by chance.
	memset(variant_storage, 0xCD, sizeof(variant_storage));
	const Variant ignored = 5;
	const void *raw_args[] = { &ignored };
	// Unlike the general form, the raw form of constructor 1 takes the 5 without complaint and
	// writes NIL. A NIL owns nothing, so the storage needs no destructor.
	Variant::get_ptr_constructor(Variant::NIL, 1)(variant_storage, raw_args);
	EXPECT_EQ(reinterpret_cast<Variant *>(variant_storage)->get_type(), Variant::NIL);
}

TEST(VariantConstruct, MathComponentsAndConversions) {
	// 4294967301 is 2^32 + 5 and keeps 5 in 32 bits, and 1 << 33 keeps 0. A plane from normal (0,
	// 0, 2) and point (1, 1, 3) has distance 2 * 3 = 6. The Basis arguments are columns, but the
	// three-vector Basis in the expected value takes rows, so the column (1, 2, 3) supplies the
	// first number of each row. Code f008 has one digit per channel, so its alpha is 8 / 15.
	const ConstructCase cases[] = {
		{ "Vector2i truncates toward zero", Variant::VECTOR2I, { Vector2(-1.7, 2.7) }, Vector2i(-1, 2) },
		{ "Vector2i keeps the low 32 bits", Variant::VECTOR2I, { int64_t(4294967301LL), -1 }, Vector2i(5, -1) },
		{ "Vector2i from NaN does not fault", Variant::VECTOR2I, { Vector2(NAN, 1e30) }, Vector2i(0, std::numeric_limits<int32_t>::max()) },
		{ "Rect2i from a Rect2 truncates", Variant::RECT2I, { Rect2(0.9, -0.9, 2.5, 2.5) }, Rect2i(0, 0, 2, 2) },
		{ "Rect2 from components", Variant::RECT2, { 1, 2, 3, 4 }, Rect2(1, 2, 3, 4) },
		{ "Vector4i from components", Variant::VECTOR4I, { 1, 2, 3, int64_t(1) << 33 }, Vector4i(1, 2, 3, 0) },
		{ "Transform2D from rotation 0 and position", Variant::TRANSFORM2D, { 0, Vector2(3, 4) }, Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(3, 4)) },
		{ "Transform2D from axes", Variant::TRANSFORM2D, { Vector2(1, 2), Vector2(3, 4), Vector2(5, 6) }, Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)) },
		{ "Plane through three points", Variant::PLANE, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }, Plane(0, 0, -1, 0) },
		{ "Plane through three equal points", Variant::PLANE, { Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1) }, Plane(0, 0, 0, 0) },
		{ "Plane from a normal and a point is not normalised", Variant::PLANE, { Vector3(0, 0, 2), Vector3(1, 1, 3) }, Plane(0, 0, 2, 6) },
		{ "Plane from a normal", Variant::PLANE, { Vector3(0, 1, 0) }, Plane(0, 1, 0, 0) },
		{ "Basis from three columns", Variant::BASIS, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) }, Basis(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 9)) },
		{ "Quaternion from a zero axis", Variant::QUATERNION, { Vector3(), 1.0 }, Quaternion(0, 0, 0, 0) },
		{ "Quaternion from components", Variant::QUATERNION, { 1, 2, 3, 4 }, Quaternion(1, 2, 3, 4) },
		{ "Transform3D from columns", Variant::TRANSFORM3D, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(1, 1, 1) }, Transform3D(Basis(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 9)), Vector3(1, 1, 1)) },
		{ "Transform3D from a Transform2D", Variant::TRANSFORM3D, { Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)) }, Transform3D(Basis(Vector3(1, 3, 0), Vector3(2, 4, 0), Vector3(0, 0, 1)), Vector3(5, 6, 0)) },
		{ "AABB from position and size", Variant::AABB, { Vector3(1, 2, 3), Vector3(4, 5, 6) }, ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "Color from code", Variant::COLOR, { "#ff0000" }, Color(1, 0, 0, 1) },
		{ "Color from a four-digit code", Variant::COLOR, { StringName("f008") }, Color(1, 0, 0, 8.0f / 15.0f) },
		{ "Color from three floats", Variant::COLOR, { 0.5, 0.25, 1 }, Color(0.5, 0.25, 1, 1) },
		{ "Color from a Color and alpha", Variant::COLOR, { Color(0.1, 0.2, 0.3, 0.4), 1 }, Color(0.1, 0.2, 0.3, 1) },
		{ "Color from an int", Variant::COLOR, { int64_t(0xFF0000FF) }, Color(1, 0, 0, 1) },
	};
	for (const ConstructCase &c : cases) {
		expect_constructs(c);
	}

	Callable::CallError error;
	// A turn of pi about z: the axis (0, 0, 2) is divided by its length 2 and multiplied by sin(pi
	// / 2) = 1, so z is 1, and w is cos(pi / 2) = 0.
	const Quaternion half_turn = construct(Variant::QUATERNION, { Vector3(0, 0, 2), Math::PI }, error);
	EXPECT_NEAR(half_turn.z, 1, 1e-6) << "the axis length is divided out";
	EXPECT_NEAR(half_turn.w, 0, 1e-6);

	ErrorCapture errors;
	// An unknown name falls back to opaque black and makes one report. With an alpha argument,
	// below, the fallback is still black but takes the given 0.5.
	const Color unknown = construct(Variant::COLOR, { StringName("no such colour") }, error);
	EXPECT_TRUE(Variant(unknown).hash_compare(Color(0, 0, 0, 1)));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Invalid color name: no such colour.");
	const Color unknown_with_alpha = construct(Variant::COLOR, { StringName("nothing"), 0.5 }, error);
	EXPECT_TRUE(Variant(unknown_with_alpha).hash_compare(Color(0, 0, 0, 0.5))) << variant_text(unknown_with_alpha);
}

TEST(VariantConstruct, MathValidatedAndRawFormsAgree) {
	// Transform2D (rotation, scale, skew, position): rotation and skew are doubles in the raw
	// form and rounded to single precision once.
	const double rotation = 0.5;
	const Vector2 scale(2, 3);
	const double skew = 0.25;
	const Vector2 position(7, 8);
	// The expected value comes from the typed constructor with both angles cast to float. The
	// three forms are compared with it by ==, without a tolerance, so they have to round at the
	// same step.
	const Transform2D expected(float(rotation), scale, float(skew), position);

	const Variant args[] = { rotation, scale, skew, position };
	const Variant *pointers[] = { &args[0], &args[1], &args[2], &args[3] };
	Variant validated = Basis(); // A pooled value of another pool.
	Variant::get_validated_constructor(Variant::TRANSFORM2D, 3)(&validated, pointers);
	EXPECT_EQ(Transform2D(validated), expected);

	// The raw form takes the addresses of plain C++ values, not of Variants: doubles for the
	// angles and Vector2 objects for scale and position.
	const void *raw_args[] = { &rotation, &scale, &skew, &position };
	Transform2D raw;
	Variant::get_ptr_constructor(Variant::TRANSFORM2D, 3)(&raw, raw_args);
	EXPECT_EQ(raw, expected);

	Callable::CallError error;
	EXPECT_EQ(Transform2D(construct(Variant::TRANSFORM2D, { rotation, scale, skew, position }, error)), expected);
}

TEST(VariantConstruct, ObjectCallableAndSignal) {
	// The node is not reference counted and is deleted by hand further down, while a Variant still
	// refers to it. The texture is counted and lives in a Ref.
	typed_doubles::Node *node = memnew(typed_doubles::Node);
	Ref<typed_doubles::Texture> texture;
	texture.instantiate();
	const Variant held_texture = texture.ptr();
	// Taken after held_texture, which has a reference of its own, so the construction must add
	// exactly one more.
	const int references = texture->get_reference_count();

	Callable::CallError error;
	Variant object = construct(Variant::OBJECT, { held_texture }, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(object.operator Object *(), texture.ptr());
	EXPECT_EQ(texture->get_reference_count(), references + 1);
	object = Variant();

	// Callable from an object and a name, the name as text or as a name.
	const Variant callable = construct(Variant::CALLABLE, { Variant(node), "run" }, error);
	EXPECT_EQ(Callable(callable).get_object_id(), node->get_instance_id());
	EXPECT_EQ(Callable(callable).get_method(), StringName("run"));

	// An empty method name is reported and gives the empty Callable; the error record stays.
	{
		ErrorCapture errors;
		// The argument field is preset to 4 and must survive: the empty name is told through the
		// report and not through this record.
		Callable::CallError untouched;
		untouched.argument = 4;
		const Variant empty = construct(Variant::CALLABLE, { Variant(node), StringName() }, untouched);
		EXPECT_EQ(empty.get_type(), Variant::CALLABLE);
		EXPECT_TRUE(Callable(empty).is_null());
		EXPECT_EQ(untouched.argument, 4);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Method argument to Callable constructor must be a non-empty string.");
	}

	// A Signal takes an empty name without a word.
	{
		ErrorCapture errors;
		const Variant signal = construct(Variant::SIGNAL, { Variant(node), "" }, error);
		EXPECT_EQ(Signal(signal).get_object_id(), node->get_instance_id());
		EXPECT_TRUE(Signal(signal).get_name().is_empty());
		EXPECT_TRUE(errors.empty());
	}

	// A freed object keeps its stale id.
	const Variant stale = node;
	const ObjectID stale_id = node->get_instance_id();
	memdelete(node);
	// The Callable must get the remembered id without touching the deleted node, so it names an
	// object that no longer exists instead of none at all.
	EXPECT_EQ(Callable(construct(Variant::CALLABLE, { stale, "m" }, error)).get_object_id(), stale_id);

	// The general forms refuse arguments of other types directly, leaving the result.
	struct Refusal {
		const char *what;
		Variant::Type type;
		int constructor;
		std::vector<Variant> args;
		int argument;
		Variant::Type expected;
	};
	// Some of these would not arrive through construct: an Array meant for Array's constructor 3
	// is taken earlier by the copy constructor. Called by index, the constructor checks for itself
	// and names the argument: the value class name of a typed Dictionary is argument 5, after the
	// base, the three key settings and the value type.
	const Refusal refusals[] = {
		{ "Callable with an int object", Variant::CALLABLE, 2, { 5, 5 }, 0, Variant::OBJECT },
		{ "Callable with an int method", Variant::CALLABLE, 2, { Variant(), 5 }, 1, Variant::STRING_NAME },
		{ "Signal with a float object", Variant::SIGNAL, 2, { 1.5, "s" }, 0, Variant::OBJECT },
		{ "Signal with a Vector2 name", Variant::SIGNAL, 2, { Variant(), Vector2() }, 1, Variant::STRING_NAME },
		{ "int from a path", Variant::INT, 4, { NodePath("a") }, 0, Variant::STRING },
		{ "an Array from a packed array of another type", Variant::ARRAY, 3, { Array() }, 0, Variant::PACKED_BYTE_ARRAY },
		{ "a typed Array from a Vector2 base", Variant::ARRAY, 2, { Vector2(), 2, StringName(), Variant() }, 0, Variant::ARRAY },
		{ "a typed Dictionary with a float key type", Variant::DICTIONARY, 2, { Dictionary(), 1.0, StringName(), Variant(), 2, StringName(), Variant() }, 1, Variant::INT },
		{ "a typed Dictionary with an int value class name", Variant::DICTIONARY, 2, { Dictionary(), 2, StringName(), Variant(), 2, 3, Variant() }, 5, Variant::STRING_NAME },
	};
	for (const Refusal &r : refusals) {
		SCOPED_TRACE(r.what);
		Variant result = "kept";
		Callable::CallError refused;
		call_general_form(result, r.type, r.constructor, r.args, refused);
		EXPECT_EQ(refused.error, Callable::CallError::CALL_INVALID_ARGUMENT);
		EXPECT_EQ(refused.argument, r.argument);
		EXPECT_EQ(refused.expected, r.expected);
		EXPECT_EQ(variant_text(result), "kept");
	}

	// The Object copy constructor turns a refused argument into NIL.
	Variant result = "released";
	Callable::CallError refused;
	// Constructor 1 wants an object and says so. The search sends an int to constructor 2 (from:
	// Nil) instead, which is why an earlier test sees a null object and an expected type of NIL
	// for the same 5.
	call_general_form(result, Variant::OBJECT, 1, { 5 }, refused);
	EXPECT_EQ(refused.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	EXPECT_EQ(refused.expected, Variant::OBJECT);
	EXPECT_EQ(result.get_type(), Variant::NIL);
}

TEST(VariantConstruct, ObjectRawForms) {
	typed_doubles::Node *node = memnew(typed_doubles::Node);
	Object *const object_pointer = node;

	// An address no object can have, so an output that is left unwritten fails the comparison.
	Object *out = reinterpret_cast<Object *>(uintptr_t(1));
	// An object argument is passed as the address of the pointer, one level more than the pointer
	// itself.
	const void *copy_args[] = { &object_pointer };
	Variant::get_ptr_constructor(Variant::OBJECT, 1)(&out, copy_args);
	EXPECT_EQ(out, node);
	// Here the argument slot itself is null instead of pointing at a null pointer; it counts as a
	// null object.
	const void *null_args[] = { nullptr };
	Variant::get_ptr_constructor(Variant::OBJECT, 1)(&out, null_args);
	EXPECT_EQ(out, nullptr);

	const StringName method("go");
	// Raw bytes, because the constructor builds the Callable in place; it must be destroyed before
	// the same storage is used again below.
	alignas(Callable) uint8_t callable_storage[sizeof(Callable)];
	const void *callable_args[] = { &object_pointer, &method };
	Variant::get_ptr_constructor(Variant::CALLABLE, 2)(callable_storage, callable_args);
	Callable *callable = reinterpret_cast<Callable *>(callable_storage);
	EXPECT_EQ(callable->get_object_id(), node->get_instance_id());
	callable->~Callable();

	// A null object and an empty name: only the name is reported, checked first.
	{
		ErrorCapture errors;
		const StringName empty;
		const void *args[] = { nullptr, &empty };
		Variant::get_ptr_constructor(Variant::CALLABLE, 2)(callable_storage, args);
		EXPECT_TRUE(reinterpret_cast<Callable *>(callable_storage)->is_null());
		reinterpret_cast<Callable *>(callable_storage)->~Callable();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Method argument to Callable constructor must be a non-empty string.");
	}
	// A Signal from a null object argument pointer.
	{
		ErrorCapture errors;
		alignas(Signal) uint8_t signal_storage[sizeof(Signal)];
		// A name is given, so the missing object is what gets reported. The result is still a
		// built, empty Signal and has to be destroyed like any other.
		const void *args[] = { nullptr, &method };
		Variant::get_ptr_constructor(Variant::SIGNAL, 2)(signal_storage, args);
		EXPECT_TRUE(reinterpret_cast<Signal *>(signal_storage)->is_null());
		reinterpret_cast<Signal *>(signal_storage)->~Signal();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Parameter \"p_object\" is null.");
		EXPECT_EQ(errors.last().message, "Object argument to Signal constructor must be non-null.");
	}
	memdelete(node);
}

TEST(VariantConstruct, PackedArraysFromAndToArrays) {
	struct Case {
		const char *what;
		Variant::Type type;
		Array from;
		Variant expected;
	};
	// Bytes keep the low 8 bits: 300 - 256 = 44, and -1 gives 255. 2147483648 is 2^31 and wraps to
	// the smallest int32, written as -2147483647 - 1 because the positive literal does not fit an
	// int. 16777217 is 2^24 + 1, which a single cannot hold, so it becomes 2^24. An element that
	// does not convert gives a default: 7 as a Vector2 is (0, 0), and 1.5 as a colour is opaque
	// black.
	const Case cases[] = {
		{ "bytes", Variant::PACKED_BYTE_ARRAY, array_of({ 300, -1, 2.9, "12", true, Variant() }), PackedByteArray({ 44, 255, 2, 12, 1, 0 }) },
		{ "32-bit ints keep the low bits", Variant::PACKED_INT32_ARRAY, array_of({ int64_t(2147483648LL) }), PackedInt32Array({ -2147483647 - 1 }) },
		{ "64-bit ints truncate floats", Variant::PACKED_INT64_ARRAY, array_of({ -2.7 }), PackedInt64Array({ -2 }) },
		{ "singles round to nearest", Variant::PACKED_FLOAT32_ARRAY, array_of({ 16777217 }), PackedFloat32Array({ 16777216.0f }) },
		{ "Vector2 from other vectors", Variant::PACKED_VECTOR2_ARRAY, array_of({ Vector3(1, 2, 3), Vector2i(4, 5), 7 }), PackedVector2Array({ Vector2(1, 2), Vector2(4, 5), Vector2() }) },
		{ "Vector4 from a Vector2", Variant::PACKED_VECTOR4_ARRAY, array_of({ Vector2(1, 2) }), PackedVector4Array({ Vector4(1, 2, 0, 0) }) },
		{ "colours", Variant::PACKED_COLOR_ARRAY, array_of({ 1.5 }), PackedColorArray({ Color(0, 0, 0, 1) }) },
		{ "texts", Variant::PACKED_STRING_ARRAY, array_of({ 1, "a", Vector2(1, 2) }), PackedStringArray({ "1", "a", "(1.0, 2.0)" }) },
		{ "empty", Variant::PACKED_FLOAT64_ARRAY, Array(), PackedFloat64Array() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Variant from = c.from;
		const Variant *args[] = { &from };
		// The copy constructor converting (general form) and the one from an Array agree.
		Variant converted = "old";
		Callable::CallError converted_error;
		// Called by index, because constructor 1 is registered for the packed type itself and yet
		// converts an Array. The validated form of constructor 2 and the ordinary search follow
		// with the same source and must agree.
		call_general_form(converted, c.type, 1, { from }, converted_error);
		EXPECT_TRUE(converted.hash_compare(c.expected)) << variant_text(converted);
		Variant result = "old";
		Variant::get_validated_constructor(c.type, 2)(&result, args);
		EXPECT_TRUE(result.hash_compare(c.expected)) << variant_text(result);
		Callable::CallError error;
		const Variant general = construct(c.type, { from }, error);
		EXPECT_TRUE(general.hash_compare(c.expected)) << variant_text(general);
	}

	// Back to Arrays: bytes are never negative, singles widen exactly.
	const float tenth = 0.1f;
	const Variant bytes = PackedByteArray({ 255 });
	const Variant floats = PackedFloat32Array({ tenth });
	// Fixes the rule the indices below rely on: constructor 3 + k takes packed type k, so 3 is
	// bytes, 4 is 32-bit ints and 6 is 32-bit floats.
	for (int index = 3; index <= 12; index++) {
		EXPECT_EQ(Variant::get_constructor_argument_type(Variant::ARRAY, index, 0), Variant::Type(Variant::PACKED_BYTE_ARRAY + index - 3));
	}
	Variant result;
	const Variant *byte_args[] = { &bytes };
	Variant::get_validated_constructor(Variant::ARRAY, 3)(&result, byte_args);
	EXPECT_EQ(int64_t(Array(result)[0]), 255);
	const Variant *float_args[] = { &floats };
	Variant::get_validated_constructor(Variant::ARRAY, 6)(&result, float_args);
	EXPECT_EQ(double(Array(result)[0]), double(tenth));

	const PackedInt32Array raw_source({ -1, 2 });
	const void *raw_args[] = { &raw_source };
	alignas(Array) uint8_t raw_storage[sizeof(Array)];
	Variant::get_ptr_constructor(Variant::ARRAY, 4)(raw_storage, raw_args);
	Array *raw_array = reinterpret_cast<Array *>(raw_storage);
	EXPECT_EQ(variant_text(*raw_array), "[-1, 2]");
	raw_array->~Array();
}

TEST(VariantConstruct, TypedArrays) {
	Callable::CallError error;
	{
		ErrorCapture errors;
		// The third element, a text, does not convert to int. The array still gets its int type
		// but stays empty, without the 1 and 2.5 that would have converted, and since the
		// construction counts as CALL_OK only the report tells of it.
		const Array typed = construct(Variant::ARRAY, { array_of({ 1, 2.5, "text" }), Variant::INT, StringName(), Variant() }, error);
		EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
		EXPECT_EQ(typed.get_typed_builtin(), uint32_t(Variant::INT));
		EXPECT_TRUE(typed.is_empty());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Unable to convert array index 2 from \"String\" to \"int\".");
	}
	{
		const Array typed = construct(Variant::ARRAY, { array_of({ 1, 2.5 }), Variant::INT, "", 5 }, error);
		EXPECT_EQ(variant_text(typed), "[1, 2]") << "the float converts; a non-script script is ignored";
	}
	{
		ErrorCapture errors;
		// A class name belongs to element type OBJECT. With INT the typing is given up, but the
		// contents are still taken over, so the result is an untyped array with one element.
		const Array untyped = construct(Variant::ARRAY, { array_of({ 1 }), Variant::INT, "Node", Variant() }, error);
		EXPECT_FALSE(untyped.is_typed());
		EXPECT_EQ(untyped.size(), 1);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Class names can only be set for type OBJECT");
	}
	{
		// Out-of-range type numbers never index a per-type table out of range.
		const Array odd = construct(Variant::ARRAY, { Array(), int64_t(1000), StringName(), Variant() }, error);
		EXPECT_TRUE(odd.is_empty());
	}
}

TEST(VariantConstruct, TypedDictionaries) {
	Dictionary base;
	// Keys 1 and 1.0 are two entries while the keys are untyped. Converted to int both are 1, and
	// the later entry overwrites the earlier, which leaves one entry with the second text.
	base[1] = "first";
	base[1.0] = "second";
	Callable::CallError error;
	const Dictionary typed = construct(Variant::DICTIONARY, { base, Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant() }, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	ASSERT_EQ(typed.size(), 1);
	EXPECT_EQ(variant_text(typed.get_valid(1)), "second");
	EXPECT_EQ(construct(Variant::DICTIONARY, { Dictionary(), Variant::INT, StringName(), Variant(), Variant::INT, StringName(), Variant() }, error).get_type(), Variant::DICTIONARY);
}

TEST(VariantConstruct, TableQueriesOutOfRange) {
	struct Case {
		const char *what;
		std::function<void()> call;
		const char *function;
		const char *error;
	};
	// The fallbacks differ by query: -1 for counts, nullptr for constructor functions, VARIANT_MAX
	// for types and an empty String for names. The report prints the type as unsigned, so -1
	// appears as 4294967295. The sizes in the texts are the real list sizes, so a constructor
	// added to Vector2, int or StringName changes them.
	const Case cases[] = {
		{ "count of type 39", [] { EXPECT_EQ(Variant::get_constructor_count(Variant::VARIANT_MAX), -1); }, "get_constructor_count", "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ "count of type -1", [] { EXPECT_EQ(Variant::get_constructor_count(Variant::Type(-1)), -1); }, "get_constructor_count", "Index p_type = 4294967295 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ "validated index 3 of StringName", [] { EXPECT_EQ(Variant::get_validated_constructor(Variant::STRING_NAME, 3), nullptr); }, "get_validated_constructor", "Index p_constructor = 3 is out of bounds ((int)construct_data[p_type].size() = 3)." },
		{ "raw index -1", [] { EXPECT_EQ(Variant::get_ptr_constructor(Variant::INT, -1), nullptr); }, "get_ptr_constructor", "Index p_constructor = -1 is out of bounds ((int)construct_data[p_type].size() = 5)." },
		{ "argument count", [] { EXPECT_EQ(Variant::get_constructor_argument_count(Variant::VECTOR2, 4), -1); }, "get_constructor_argument_count", "Index p_constructor = 4 is out of bounds ((int)construct_data[p_type].size() = 4)." },
		{ "argument type", [] { EXPECT_EQ(Variant::get_constructor_argument_type(Variant::VECTOR2, 4, 0), Variant::VARIANT_MAX); }, "get_constructor_argument_type", "Index p_constructor = 4 is out of bounds ((int)construct_data[p_type].size() = 4)." },
		{ "argument type of type 40", [] { EXPECT_EQ(Variant::get_constructor_argument_type(Variant::Type(40), 0, 0), Variant::VARIANT_MAX); }, "get_constructor_argument_type", "Index p_type = 40 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ "argument name past the arguments", [] { EXPECT_EQ(Variant::get_constructor_argument_name(Variant::VECTOR2, 3, 2), String()); }, "get_constructor_argument_name", "Index p_argument = 2 is out of bounds (record.arg_names.size() = 2)." },
		{ "argument name of a negative argument", [] { EXPECT_EQ(Variant::get_constructor_argument_name(Variant::VECTOR2, 3, -1), String()); }, "get_constructor_argument_name", "Index p_argument = -1 is out of bounds (record.arg_names.size() = 2)." },
		{ "argument name of type 39", [] { EXPECT_EQ(Variant::get_constructor_argument_name(Variant::VARIANT_MAX, 0, 0), String()); }, "get_constructor_argument_name", "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ "list of type 39", [] {
			 List<MethodInfo> list;
			 Variant::get_constructor_list(Variant::VARIANT_MAX, &list);
			 EXPECT_TRUE(list.is_empty());
		 },
			"get_constructor_list", "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ "construct type 39", [] {
			 Variant result = "kept";
			 Callable::CallError error;
			 // Preset to a code that this call has no reason to give, to show that a type out of
			 // range leaves even the error record alone.
			 error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
			 Variant::construct(Variant::VARIANT_MAX, result, nullptr, 0, error);
			 EXPECT_EQ(error.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
			 EXPECT_EQ(variant_text(result), "kept");
		 },
			"construct", "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture errors;
		c.call();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, c.function);
		EXPECT_EQ(errors.last().error, c.error);
	}
}

TEST(VariantConstruct, ArgumentsPromisedButNotGivenAreRefused) {
	Variant result = "kept";
	Callable::CallError missing;
	// The count says one, but there is no array. The call must be refused and not read through the
	// null pointer.
	Variant::construct(Variant::INT, result, nullptr, 1, missing);
	EXPECT_EQ(missing.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	const Variant one = 1;
	const Variant *with_hole[] = { &one, nullptr };
	Callable::CallError hole;
	Variant::construct(Variant::VECTOR2, result, with_hole, 2, hole);
	EXPECT_EQ(hole.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	EXPECT_EQ(hole.argument, 1);
	Callable::CallError negative;
	// No constructor has a negative count, so this is an ordinary failed search and not an invalid
	// argument.
	Variant::construct(Variant::INT, result, nullptr, -1, negative);
	EXPECT_EQ(negative.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
	EXPECT_EQ(variant_text(result), "kept");
}

TEST(VariantConstruct, RegistrationRefusesNamesThatDoNotMatchTheArguments) {
	const int before = Variant::get_constructor_count(Variant::CALLABLE);
	ErrorCapture errors;
	// The table is shared by the whole program, so a constructor accepted here would stay in
	// Callable's list and change the counts other tests expect. Both attempts must fail: the copy
	// constructor has one argument, and two names and then no names are given for it.
	add_constructor<VariantConstructor<Callable, Callable>>(variant_constructor_names({ "from", "extra" }));
	add_constructor<VariantConstructor<Callable, Callable>>(variant_constructor_names({}));
	EXPECT_EQ(Variant::get_constructor_count(Variant::CALLABLE), before) << "neither is added";
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().function, "add_constructor");
	EXPECT_EQ(errors.last().error, "Condition \"arg_names.size() != T::get_argument_count()\" is true.");
	EXPECT_EQ(errors.last().message, "Argument names size mismatch for 'Callable'.");
}
