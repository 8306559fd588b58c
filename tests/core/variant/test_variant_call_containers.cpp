// The built-in methods of Dictionary and Array: the method lists and defaults, the checked
// 64-bit index of Array's get and set with their reports, the 32-bit narrowing of the other
// integer arguments, the const refusals and typed-array assign.

#include "core/object/property_info.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_call_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the methods of Dictionary and Array by name and compares results, changes and error
// reports with expected values. A container put into a Variant still shares its contents, so the
// tests call through a Variant and look at the original to see the change. For the same reason the
// call tables work on duplicates or on arrays built anew for a row; otherwise one row's change
// would reach the next. Signatures, defaults and constness are read from the registry without
// running the method. The two helpers build containers inside the table rows.
Array container_call_array(const std::vector<Variant> &p_values) {
	Array array;
	for (const Variant &value : p_values) {
		array.push_back(value);
	}
	return array;
}

// Entries are stored one by one in the given order, so a repeated key keeps its last value. The
// order matters to the row that expects the keys as "a", "b".
Dictionary container_call_dictionary(const std::vector<std::pair<Variant, Variant>> &p_entries) {
	Dictionary dictionary;
	for (const auto &entry : p_entries) {
		dictionary[entry.first] = entry.second;
	}
	return dictionary;
}

} // namespace

// The complete lists are compared in order, so a method that is added, removed or moved in the
// registration needs the same edit here.
TEST(VariantCallContainers, MethodLists) {
	EXPECT_EQ(method_names_of(Dictionary()),
			(std::vector<std::string>{ "size", "is_empty", "clear", "assign", "sort", "merge", "merged", "has", "has_all",
					"find_key", "erase", "hash", "keys", "values", "duplicate", "duplicate_deep", "get", "get_or_add", "set",
					"is_typed", "is_typed_key", "is_typed_value", "is_same_typed", "is_same_typed_key", "is_same_typed_value",
					"get_typed_key_builtin", "get_typed_value_builtin", "get_typed_key_class_name", "get_typed_value_class_name",
					"get_typed_key_script", "get_typed_value_script", "make_read_only", "is_read_only", "recursive_equal" }));
	EXPECT_EQ(method_names_of(Array()),
			(std::vector<std::string>{ "size", "is_empty", "clear", "hash", "assign", "get", "set", "push_back", "push_front",
					"append", "append_array", "resize", "insert", "remove_at", "fill", "erase", "front", "back", "pick_random",
					"find", "find_custom", "rfind", "rfind_custom", "count", "has", "pop_back", "pop_front", "pop_at", "sort",
					"sort_custom", "shuffle", "bsearch", "bsearch_custom", "reverse", "duplicate", "duplicate_deep", "slice",
					"filter", "map", "reduce", "any", "all", "max", "min", "is_typed", "is_same_typed", "get_typed_builtin",
					"get_typed_class_name", "get_typed_script", "make_read_only", "is_read_only" }));
}

// NIL as an argument type stands for a value of any type. Defaults belong to the last arguments:
// slice has four arguments and three defaults, so only the first is required. A default list
// holding one Variant() means a null default, while an empty list means that every argument must
// be given.
TEST(VariantCallContainers, SignaturesAndDefaults) {
	const struct {
		Variant::Type type;
		const char *method;
		std::vector<Variant::Type> arguments;
		std::vector<Variant> defaults;
		bool is_const;
	} cases[] = {
		{ Variant::DICTIONARY, "merge", { Variant::DICTIONARY, Variant::BOOL }, { false }, false },
		{ Variant::DICTIONARY, "get", { Variant::NIL, Variant::NIL }, { Variant() }, true },
		{ Variant::DICTIONARY, "get_or_add", { Variant::NIL, Variant::NIL }, { Variant() }, false },
		{ Variant::DICTIONARY, "duplicate_deep", { Variant::INT }, { 1 }, true },
		{ Variant::DICTIONARY, "recursive_equal", { Variant::DICTIONARY, Variant::INT }, {}, true },
		{ Variant::ARRAY, "get", { Variant::INT }, {}, true },
		{ Variant::ARRAY, "set", { Variant::INT, Variant::NIL }, {}, false },
		{ Variant::ARRAY, "rfind_custom", { Variant::CALLABLE, Variant::INT }, { -1 }, true },
		{ Variant::ARRAY, "bsearch_custom", { Variant::NIL, Variant::CALLABLE, Variant::BOOL }, { true }, true },
		{ Variant::ARRAY, "slice", { Variant::INT, Variant::INT, Variant::INT, Variant::BOOL }, { 2147483647, 1, false }, true },
		{ Variant::ARRAY, "reduce", { Variant::CALLABLE, Variant::NIL }, { Variant() }, true },
		{ Variant::ARRAY, "make_read_only", {}, {}, false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(declared_argument_types(c.type, c.method), c.arguments) << c.method;
		const MethodInfo info = Variant::get_builtin_method_info(c.type, StringName(c.method));
		EXPECT_EQ((info.flags & METHOD_FLAG_CONST) != 0, c.is_const) << c.method;
		// The helper answers with a description of the first difference it meets, and with empty
		// text when the defaults agree.
		EXPECT_EQ(defaults_mismatch(c.type, c.method, c.defaults), "") << c.method;
	}
}

TEST(VariantCallContainers, DictionaryCalls) {
	const Dictionary ab = container_call_dictionary({ { "a", 1 }, { "b", 2 } });
	const Dictionary bc = container_call_dictionary({ { "b", 20 }, { "c", 30 } });
	const struct {
		const char *label;
		Dictionary base;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	} cases[] = {
		{ "get of a missing key", ab, "get", { "z" }, Variant() },
		{ "get with a fallback", ab, "get", { "z", 9 }, 9 },
		{ "merged keeps by default", ab, "merged", { bc }, container_call_dictionary({ { "a", 1 }, { "b", 2 }, { "c", 30 } }) },
		{ "merged overwrites", ab, "merged", { bc, true }, container_call_dictionary({ { "a", 1 }, { "b", 20 }, { "c", 30 } }) },
		{ "find_key", ab, "find_key", { 2 }, "b" },
		{ "find_key missing", ab, "find_key", { 7 }, Variant() },
		{ "erase missing", ab, "erase", { "z" }, false },
		{ "untyped key type", ab, "get_typed_key_builtin", {}, 0 },
		{ "keys", ab, "keys", {}, container_call_array({ "a", "b" }) },
		{ "recursive_equal", ab, "recursive_equal", { ab.duplicate(), 0 }, true },
	};
	for (const auto &c : cases) {
		// The call gets a duplicate because ab serves every row and erase may change its base. In
		// the two merged rows both dictionaries hold "b": the value 2 stays by default, and 20
		// replaces it when the second argument is true.
		EXPECT_EQ(value_mismatch(method_call(c.base.duplicate(), c.method, c.args), c.expected), "") << c.label;
	}
	// The untyped key script is an Object Variant holding nothing.
	EXPECT_EQ(method_call(ab, "get_typed_key_script").get_type(), Variant::OBJECT);
	// The hash has to arrive as a non-negative 64-bit number; a detour through a signed 32-bit
	// integer could turn it negative.
	EXPECT_GE(int64_t(method_call(ab, "hash")), 0);

	// get_or_add with a key alone stores null; a change is seen through every sharer.
	Dictionary shared = ab.duplicate();
	Variant one = shared;
	Variant two = shared;
	EXPECT_EQ(method_call(one, "get_or_add", { "n" }), Variant());
	// The Nil result alone would not show that anything was stored, as a plain get of a missing
	// key gives Nil too. The size going from 2 to 3 and the key being present do show it.
	EXPECT_EQ(shared.size(), 3);
	EXPECT_TRUE(shared.has("n"));
	method_call(two, "clear");
	EXPECT_TRUE(Dictionary(one).is_empty());

	// recursive_equal has no defaults.
	CE e;
	Variant base = ab;
	method_call(base, "recursive_equal", { ab }, e);
	// The error carries the number of arguments required, 2, not the number still lacking.
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(e.expected, 2);

	// A duplicate is locked so that ab itself stays writable.
	Dictionary locked = ab.duplicate();
	locked.make_read_only();
	ErrorCapture ec;
	// A refused set shows in two ways: the call returns false and a message is reported.
	EXPECT_EQ(method_call(locked, "set", { "a", 5 }), Variant(false));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Dictionary is in read-only state.");
}

// The index must be checked at its full 64 bits. Cut to 32 bits first, 2^32 and INT64_MIN would
// both become 0 and pass as the first element, and INT64_MAX would become -1.
TEST(VariantCallContainers, ArrayGetAndSetCheckTheFullIndex) {
	const struct {
		const char *label;
		int64_t index;
		bool in_range;
	} cases[] = {
		{ "first", 0, true },
		{ "last", 2, true },
		{ "size", 3, false },
		{ "minus one", -1, false },
		{ "2^32 (0 in its low bits)", int64_t(1) << 32, false },
		{ "most negative", INT64_MIN, false },
		{ "most positive", INT64_MAX, false },
	};
	for (const auto &c : cases) {
		// Built anew for each row: the set at the end writes through a Variant sharing this array,
		// and const on the handle does not prevent that.
		const Array array = container_call_array({ 10, 20, 30 });
		{
			// The inner scope ends this capture before set is tried, so the report of get is not
			// counted with the one from set.
			ErrorCapture ec;
			const Variant got = method_call(array, "get", { c.index });
			if (c.in_range) {
				EXPECT_EQ(got, array[int(c.index)]) << c.label;
				EXPECT_TRUE(ec.empty()) << c.label;
			} else {
				EXPECT_EQ(got.get_type(), Variant::NIL) << c.label;
				ASSERT_EQ(ec.count(), 1u) << c.label;
				EXPECT_EQ(ec.last().function, "func_Array_get");
				EXPECT_EQ(ec.last().file, "core/variant/variant_call");
				// The reported file and line are compared as fixed values; a change in what get
				// reports has to be repeated here.
				EXPECT_EQ(ec.last().line, 681);
				EXPECT_EQ(ec.last().error, "Index p_index = " + std::to_string(c.index) + " is out of bounds (p_instance->size() = 3).") << c.label;
			}
			// The validated and pointer forms check the same way.
			ErrorCapture quiet;
			// The result of the call by name serves as the expected value, so these forms must
			// give the same element, or Nil when the index is out of range.
			EXPECT_EQ(value_mismatch(validated_method_call(array, "get", { c.index }), got), "") << c.label;
			EXPECT_EQ(value_mismatch(ptr_method_call(array, "get", { c.index }), got), "") << c.label;
		}
		ErrorCapture ec;
		method_call(array, "set", { c.index, 99 });
		if (c.in_range) {
			EXPECT_EQ(array[int(c.index)], Variant(99)) << c.label;
		} else {
			// Comparing the whole array shows that no other element was written either: an index
			// of 2^32 cut to 0 would leave 99, 20, 30.
			EXPECT_EQ(array, container_call_array({ 10, 20, 30 })) << c.label;
			ASSERT_EQ(ec.count(), 1u) << c.label;
			EXPECT_EQ(ec.last().function, "func_Array_set");
		}
	}
}

// The table compares return values only, since the duplicates are dropped after the call. The
// steps after the loop repeat resize and insert on arrays that are kept, to see the contents.
TEST(VariantCallContainers, ArrayCalls) {
	const Array numbers = container_call_array({ 1, 2, 3, 2 });
	const struct {
		const char *label;
		Array base;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	} cases[] = {
		{ "find from 0 by default", numbers, "find", { 3 }, 2 },
		{ "rfind from the end by default", numbers, "rfind", { 2 }, 3 },
		{ "slice with a begin only", numbers, "slice", { 1 }, container_call_array({ 2, 3, 2 }) },
		{ "bsearch before equal", container_call_array({ 0, 1, 1, 2 }), "bsearch", { 1 }, 1 },
		{ "bsearch after equal", container_call_array({ 0, 1, 1, 2 }), "bsearch", { 1, false }, 3 },
		{ "resize negative", numbers, "resize", { -1 }, int64_t(ERR_INVALID_PARAMETER) },
		{ "resize gets the low 32 bits", numbers, "resize", { (int64_t(1) << 32) + 2 }, int64_t(OK) },
		{ "insert counts from the end", container_call_array({ 1, 2 }), "insert", { -1, 9 }, int64_t(OK) },
		{ "max by the operators", container_call_array({ 3, 7.5, -1 }), "max", {}, 7.5 },
		{ "min of nothing", Array(), "min", {}, Variant() },
		{ "hash is not negative", container_call_array({ "x" }), "hash", {}, int64_t(container_call_array({ "x" }).hash()) },
	};
	for (const auto &c : cases) {
		ErrorCapture ec; // resize(-1) reports.
		// In 0, 1, 1, 2 a bsearch for 1 gives 1, the first equal element, or 3, the place after
		// the last equal one, when the second argument is false. The slice row gives only a begin
		// of 1, and its large default end takes it to the end of the array.
		EXPECT_EQ(value_mismatch(method_call(c.base.duplicate(), c.method, c.args), c.expected), "") << c.label;
	}
	Array resized = numbers.duplicate();
	// Unlike get and set, resize uses the low 32 bits of its argument: 2^32 + 2 becomes 2, and the
	// four elements shrink to two.
	method_call(resized, "resize", { (int64_t(1) << 32) + 2 });
	EXPECT_EQ(resized.size(), 2);
	Array inserted = container_call_array({ 1, 2 });
	// A negative position is added to the size: 2 - 1 = 1, so 9 lands before the last element.
	method_call(inserted, "insert", { -1, 9 });
	EXPECT_EQ(inserted, container_call_array({ 1, 9, 2 }));
	Array appended;
	method_call(appended, "append", { 1 });
	method_call(appended, "push_back", { 2 });
	EXPECT_EQ(appended, container_call_array({ 1, 2 }));
}

// Refusal follows the constness registered for the method, not what the call would change: sorting
// an empty array is refused although nothing would move.
TEST(VariantCallContainers, ConstCallsRefuseChanges) {
	const struct {
		Variant base;
		const char *method;
		std::vector<Variant> args;
		bool allowed;
	} cases[] = {
		{ Array(), "sort", {}, false },
		{ Array(), "set", { 0, 1 }, false },
		{ Array(), "make_read_only", {}, false },
		{ Array(), "duplicate", {}, true },
		{ Array(), "slice", { 0 }, true },
		{ Dictionary(), "get_or_add", { 1 }, false },
		{ Dictionary(), "merged", { Dictionary() }, true },
	};
	for (const auto &c : cases) {
		Variant base = c.base;
		// The pointers refer to the values in the row, which outlive the call. With no arguments
		// the count is 0 and the pointer is not to be read.
		std::vector<const Variant *> pointers = argument_pointers(c.args);
		Variant ret;
		CE e;
		base.call_const(StringName(c.method), pointers.data(), int(pointers.size()), ret, e);
		EXPECT_EQ(e.error, c.allowed ? CE::CALL_OK : CE::CALL_METHOD_NOT_CONST) << c.method;
	}
}

TEST(VariantCallContainers, TypedArrayAssignConverts) {
	Array typed;
	// A class name and a script matter only for arrays of objects, so both stay empty for
	// integers.
	typed.set_typed(Variant::INT, StringName(), Variant());
	method_call(typed, "assign", { container_call_array({ 1.5, 2.0, true }) });
	// The values are converted to the element type on the way in: 1.5 loses its fraction and
	// becomes 1, 2.0 becomes 2 and true becomes 1.
	EXPECT_EQ(typed, container_call_array({ 1, 2, 1 }));
	// Checked apart from the values, because an integer and a float can compare equal.
	EXPECT_EQ(typed[0].get_type(), Variant::INT);
	EXPECT_EQ(method_call(typed, "get_typed_builtin"), Variant(int64_t(Variant::INT)));

	ErrorCapture ec;
	// Text is not turned into an integer: the push is reported and refused, and the array keeps
	// its three elements.
	method_call(typed, "push_back", { "text" });
	EXPECT_EQ(typed.size(), 3);
	EXPECT_FALSE(ec.empty());
}
