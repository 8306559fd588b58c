/*
 * Compares the text form of Variants with exact expected strings: math types, quoting inside
 * containers, objects alive and freed, callables, signals and vformat. Several tests concern
 * containers that are shared, hold themselves or multiply, where the writer stops by nesting
 * depth, by a budget of repeated containers or at a container already on its own path. For the
 * multiplying ones the two helpers measure the nesting and balance of the brackets instead of
 * comparing the whole text, and ErrorCapture counts the reports.
 */
#include "core/variant/variant.h"

#include "core/object/ref_counted.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/container_fixtures.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// Counts the opening brackets before the first character that is not one.
size_t leading(const std::string &p_text, char p_bracket) {
	size_t count = 0;
	while (count < p_text.size() && p_text[count] == p_bracket) {
		count++;
	}
	return count;
}

// Only square brackets count. Equal totals are not enough: in "][" the depth falls to -1 at the
// first character and the text is refused.
bool balanced(const std::string &p_text) {
	int depth = 0;
	for (char c : p_text) {
		depth += (c == '[') - (c == ']');
		if (depth < 0) {
			return false;
		}
	}
	return depth == 0;
}

} // namespace

TEST(VariantText, MathTypes) {
	// Setting column 0 to (1, 2, 3) shows that X, Y and Z print the columns; printed by rows, X
	// would be (1.0, 0.0, 0.0).
	Basis basis;
	basis.set_column(0, Vector3(1, 2, 3));
	const struct {
		Variant value;
		const char *text;
	} cases[] = {
		{ Rect2(1, 2, 3, 4.5f), "[P: (1.0, 2.0), S: (3.0, 4.5)]" },
		{ Rect2i(1, -2, 3, 4), "[P: (1, -2), S: (3, 4)]" },
		{ Transform2D(), "[X: (1.0, 0.0), Y: (0.0, 1.0), O: (0.0, 0.0)]" },
		{ Plane(Vector3(0, 1, 0), 2), "[N: (0.0, 1.0, 0.0), D: 2]" },
		{ Quaternion(0.5f, 0, 0, 1), "(0.5, 0, 0, 1)" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "[P: (1.0, 2.0, 3.0), S: (4.0, 5.0, 6.0)]" },
		{ basis, "[X: (1.0, 2.0, 3.0), Y: (0.0, 1.0, 0.0), Z: (0.0, 0.0, 1.0)]" },
		{ Transform3D(Basis(), Vector3(4, 5, 6)), "[X: (1.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0), Z: (0.0, 0.0, 1.0), O: (4.0, 5.0, 6.0)]" },
		{ Projection(), "[X: (1.0, 0.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0, 0.0), Z: (0.0, 0.0, 1.0, 0.0), W: (0.0, 0.0, 0.0, 1.0)]" },
		{ Vector4i(1, 2, 3, -4), "(1, 2, 3, -4)" },
		{ Color(0.5f, 0.25f, 0.125f, 1), "(0.5, 0.25, 0.125, 1.0)" },
		{ PackedVector3Array({ Vector3(1, 2, 3) }), "[(1.0, 2.0, 3.0)]" },
		{ PackedVector4Array({ Vector4(1, 2, 3, 4) }), "[(1.0, 2.0, 3.0, 4.0)]" },
		{ PackedColorArray({ Color(1, 0, 0, 1) }), "[(1.0, 0.0, 0.0, 1.0)]" },
		{ PackedInt32Array({ -1, 2 }), "[-1, 2]" },
		{ PackedInt64Array({ int64_t(1) << 40 }), "[1099511627776]" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(variant_text(c.value), c.text);
	}
}

TEST(VariantText, StringsNamesAndPathsAreQuotedOnlyInsideContainers) {
	const struct {
		Variant value;
		const char *alone;
		const char *inside;
	} cases[] = {
		{ "a", "a", "\"a\"" },
		{ StringName("b"), "b", "&\"b\"" },
		{ NodePath("c"), "c", "^\"c\"" },
		{ StringName(), "", "&\"\"" },
		{ String("tab\there\\"), "tab\there\\", "\"tab\\there\\\\\"" },
		{ String("it's \a\b\f\r\v"), "it's \a\b\f\r\v", "\"it\\'s \\a\\b\\f\\r\\v\"" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(variant_text(c.value), c.alone);
		// The quoted form is asked for directly and then through an Array, so both routes have to
		// give the same prefix, quotes and escapes.
		EXPECT_EQ(utf8_of(stringify_variant_clean(c.value, 0)), c.inside);
		Array holder;
		holder.push_back(c.value);
		EXPECT_EQ(variant_text(holder), std::string("[") + c.inside + "]");
	}

	Array mixed;
	mixed.push_back(1);
	mixed.push_back("a");
	mixed.push_back(StringName("b"));
	mixed.push_back(NodePath("c"));
	EXPECT_EQ(variant_text(mixed), "[1, \"a\", &\"b\", ^\"c\"]");

	Dictionary named;
	named["a"] = StringName("b");
	EXPECT_EQ(variant_text(named), "{ \"a\": &\"b\" }");

	// Packed strings are quoted as elements; a packed array inside an array as well.
	Array nested;
	nested.push_back(PackedStringArray({ "x\"y" }));
	EXPECT_EQ(variant_text(nested), "[[\"x\\\"y\"]]");
}

TEST(VariantText, Objects) {
	// A null object is still of type OBJECT and prints as <Object#null>, unlike an empty Variant,
	// which prints as <null>.
	EXPECT_EQ(variant_text(Variant(static_cast<Object *>(nullptr))), "<Object#null>");

	Object *object = memnew(Object);
	const Variant held = object;
	// The expected number is the id read as a signed 64-bit value.
	const std::string live = "<Object#" + std::to_string(int64_t(uint64_t(object->get_instance_id()))) + ">";
	EXPECT_EQ(variant_text(held), live);
	// The Variant does not keep a plain Object alive, so the object has to be freed by hand, and
	// the held value then names a dead object. Printing that is no error.
	memdelete(object);
	ErrorCapture ec;
	EXPECT_EQ(variant_text(held), "<Freed Object>");
	EXPECT_TRUE(ec.empty());

	// A counted object is kept alive by the value and printed directly.
	const Variant counted = memnew(RefCounted);
	const std::string counted_text = variant_text(counted);
	EXPECT_EQ(counted_text, utf8_of(counted.operator Object *()->to_string()));
	EXPECT_EQ(counted_text.rfind("<RefCounted#", 0), 0u);
}

TEST(VariantText, SharedContainerIsWrittenAtEachPlace) {
	Array inner;
	inner.push_back(1);
	Dictionary entry;
	entry["k"] = inner;
	Array outer;
	outer.push_back(inner);
	outer.push_back(inner);
	outer.push_back(entry);
	outer.push_back(entry);

	ErrorCapture ec;
	EXPECT_EQ(variant_text(outer), "[[1], [1], { \"k\": [1] }, { \"k\": [1] }]");
	EXPECT_TRUE(ec.empty());
	// The same container printed again in a later call is not cut either.
	EXPECT_EQ(variant_text(outer), "[[1], [1], { \"k\": [1] }, { \"k\": [1] }]");
	EXPECT_TRUE(ec.empty());
}

TEST(VariantText, ContainersHoldingThemselvesStayLinear) {
	// Holding itself once: every level down to the limit, one report.
	Dictionary mapping;
	mapping[1] = mapping;
	ErrorCapture ec;
	std::string expected;
	// The limit is passed at count 101, so counts 0 to 100 write 101 real levels and the next one
	// is the marker.
	for (int i = 0; i <= 100; i++) {
		expected += "{ 1: ";
	}
	expected += "{ ... }";
	for (int i = 0; i <= 100; i++) {
		expected += " }";
	}
	EXPECT_EQ(variant_text(mapping), expected);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "stringify");
	EXPECT_EQ(ec.last().error, "Condition \"recursion_count > 100\" is true. Returning: \"{ ... }\"");
	EXPECT_EQ(ec.last().message, "Maximum dictionary recursion reached!");

	// Holding itself twice, and two arrays holding each other twice: the first path goes down
	// to the limit, and later returns to a container on its own path stop at once.
	Array twice;
	twice.push_back(twice);
	twice.push_back(twice);
	Array a;
	Array b;
	a.push_back(b);
	a.push_back(b);
	b.push_back(a);
	b.push_back(a);
	for (const Array &cyclic : { twice, a }) {
		ec.clear();
		const std::string printed = variant_text(cyclic);
		// The 101 real levels and the opening bracket of the innermost [...] make 102.
		EXPECT_EQ(leading(printed, '['), 102u);
		EXPECT_TRUE(balanced(printed));
		// A level costs about nine characters when its second entry is only a marker, roughly 900
		// in all; following both entries would double the text at each level.
		EXPECT_LT(printed.size(), 2000u);
		EXPECT_LE(ec.count(), 2u);
		EXPECT_EQ(ec.last().message, "Maximum array recursion reached!");
	}

	// The containers are counted by reference and hold themselves, so they would not be released
	// without breaking the cycles.
	twice.clear();
	a.clear();
	b.clear();
	mapping.clear();
}

TEST(VariantText, TowerOfSharedArraysIsCutOff) {
	// Each level holds the one below twice: 2^100 leaves in full, so the walk stops after a
	// fixed amount of repeated containers, with one report.
	Array level = doubling_tower_over_zero(100);
	const auto start = std::chrono::steady_clock::now();
	ErrorCapture ec;
	const std::string printed = variant_text(level);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "stringify");
	// The message is the one of the depth limit; the condition text tells that this cut came from
	// the budget of repeated containers.
	EXPECT_EQ(ec.last().error, "Condition \"repeated_containers > 262144\" is true. Returning: \"[...]\"");
	EXPECT_EQ(ec.last().message, "Maximum array recursion reached!");
	EXPECT_TRUE(balanced(printed));
	EXPECT_NE(printed.find("[...]"), std::string::npos);

	// A later call starts with a fresh budget: a small shared value prints in full.
	ec.clear();
	Array small;
	// Each level holds two entries, so the size is 2 and the small array holds just that number.
	small.push_back(level[0].operator Array().size());
	EXPECT_EQ(variant_text(small), "[2]");
	EXPECT_TRUE(ec.empty());
}

TEST(VariantText, DictionaryEntriesInInsertionOrder) {
	Dictionary entries;
	entries["z"] = 1;
	entries[Vector2i(1, 2)] = Variant();
	entries[0.5] = PackedByteArray({ 7 });
	EXPECT_EQ(variant_text(entries), "{ \"z\": 1, (1, 2): <null>, 0.5: [7] }");
}

TEST(VariantText, TypeNumberBeyondTheLastPrintsEmptyName) {
	// The Variant is imitated in zeroed, aligned bytes, with the type number copied to the front.
	// This relies on the type being the first four bytes of a Variant; no constructor or
	// destructor runs on it.
	alignas(Variant) unsigned char bytes[sizeof(Variant)] = {};
	const int32_t beyond = Variant::VARIANT_MAX;
	memcpy(bytes, &beyond, sizeof(beyond));
	const Variant &unknown = *reinterpret_cast<const Variant *>(bytes);
	EXPECT_EQ(utf8_of(unknown.stringify()), "<>");
}

TEST(VariantText, VformatTakesEveryArgumentKind) {
	const String same_text = "same";
	EXPECT_EQ(vformat("%s", "same"), vformat("%s", same_text));
	EXPECT_EQ(utf8_of(vformat("%s|%s|%s", StringName("name"), NodePath("a/b"), String("s"))), "name|a/b|s");
	// 4000000000 does not fit a signed 32-bit int, so unsigned arguments must be widened before
	// they are printed.
	EXPECT_EQ(utf8_of(vformat("%d %d %d %d", int8_t(-1), uint8_t(255), uint32_t(4000000000u), int64_t(-5))), "-1 255 4000000000 -5");
	EXPECT_EQ(utf8_of(vformat("%d:%s", 3, StringName("x"))), "3:x");
	EXPECT_EQ(utf8_of(vformat("%s%s%s%s", "a", String("b"), "c", String("d"))), "abcd");
	EXPECT_EQ(utf8_of(vformat("%.2f %.2f", 0.5f, 1.25f)), "0.50 1.25");
	// %s of a container uses the text form.
	Array list;
	list.push_back("q");
	EXPECT_EQ(utf8_of(vformat("list %s", list)), "list [\"q\"]");

	ErrorCapture ec;
	EXPECT_EQ(utf8_of(vformat("%d", "not a number")), "");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Formatting error in string \"%d\": a number is required.");
}

TEST(VariantText, CallablesAndSignalsPrintTheirOwnText) {
	Object *object = memnew(Object);
	Array holder;
	holder.push_back(Callable());
	holder.push_back(Callable(object, "method"));
	EXPECT_EQ(variant_text(Variant(Callable())), "null::null");
	EXPECT_EQ(variant_text(Variant(Callable(object, "method"))), "Object::method");
	EXPECT_EQ(variant_text(holder), "[null::null, Object::method]");
	holder.push_back(Signal(object, "changed"));
	EXPECT_EQ(variant_text(Variant(Signal(object, "changed"))), "Object::[signal]changed");
	EXPECT_EQ(variant_text(holder), "[null::null, Object::method, Object::[signal]changed]");
	// The callables and the signal do not keep the object alive; afterwards the object part prints
	// as null while the method and signal names remain.
	memdelete(object);
	EXPECT_EQ(variant_text(holder), "[null::null, null::method, null::[signal]changed]");
}

TEST(VariantText, ContainersEmptiedWhileBeingWritten) {
	ContainerEmptier *emptier = memnew(ContainerEmptier);
	// Printing the emptier changes the container that holds it. The array text ends after that
	// first element, while the dictionary text still lists the entries present when writing began.
	emptier->array.push_back(emptier);
	emptier->array.push_back("after");
	emptier->array.push_back("more");
	EXPECT_EQ(variant_text(Variant(emptier->array)), "[emptied]");

	emptier->dictionary[1] = emptier;
	emptier->dictionary[2] = "after";
	emptier->dictionary[3] = "more";
	EXPECT_EQ(variant_text(Variant(emptier->dictionary)), "{ 1: emptied, 2: \"after\", 3: \"more\" }");
	memdelete(emptier);
}
