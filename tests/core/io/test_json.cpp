#include "core/io/json.h"

#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/variant/container_fixtures.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string json(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = true, bool p_full_precision = false) {
	return utf8_of(JSON::stringify(p_value, p_indent, p_sort_keys, p_full_precision));
}

} // namespace

TEST(JSONStringify, Scalars) {
	const double inf = std::numeric_limits<double>::infinity();
	const struct {
		Variant value;
		const char *compact;
		const char *full_precision;
	} cases[] = {
		{ Variant(), "null", "null" },
		{ true, "true", "true" },
		{ false, "false", "false" },
		{ 1, "1", "1" },
		{ int64_t(-42), "-42", "-42" },
		{ 1.0, "1.0", "1.0" },
		{ 0.0, "0.0", "0.0" },
		{ -0.0, "0.0", "0.0" },
		{ 0.1, "0.1", "0.100000000000000006" },
		{ 1234.5678, "1234.5678", "1234.56780000000003" },
		{ 1.0 / 3.0, "0.333333333333333", "0.333333333333333315" },
		{ 100.0, "100.0", "100.0" },
		{ 1e20, "100000000000000000000.0", "100000000000000000000.0" },
		{ 1e-5, "0.00001", "0.0000100000000000000008" },
		{ 1e-40, "0.0", "0.0" },
		{ std::nan(""), "nan", "nan" },
		{ -inf, "-inf", "-inf" },
		{ "a\"b\\c\nd\te", "\"a\\\"b\\\\c\\nd\\te\"", "\"a\\\"b\\\\c\\nd\\te\"" },
		{ StringName("name"), "\"name\"", "\"name\"" },
		{ Vector2(1, 2), "\"(1.0, 2.0)\"", "\"(1.0, 2.0)\"" },
		{ PackedByteArray({ 1, 2 }), "\"[1, 2]\"", "\"[1, 2]\"" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(json(c.value), c.compact);
		EXPECT_EQ(json(c.value, "", true, true), c.full_precision);
	}
	// Non-ASCII and other control characters pass unescaped.
	EXPECT_EQ(JSON::stringify(String(U"é\u0001")), String(U"\"é\u0001\""));
}

TEST(JSONStringify, ContainersAndLayout) {
	Dictionary members;
	members["b"] = 1;
	members["a"] = 2;
	EXPECT_EQ(json(members), "{\"a\":2,\"b\":1}");
	EXPECT_EQ(json(members, "", false), "{\"b\":1,\"a\":2}");

	Array pair;
	pair.push_back(1);
	pair.push_back(2);
	EXPECT_EQ(json(pair), "[1,2]");
	EXPECT_EQ(json(pair, "  "), "[\n  1,\n  2\n]");

	EXPECT_EQ(json(Array()), "[]");
	EXPECT_EQ(json(Array(), "  "), "[]");
	EXPECT_EQ(json(Dictionary()), "{}");
	EXPECT_EQ(json(Dictionary(), "  "), "{\n\n}");

	// Nested, indented, keys of mixed types sorted by type number, then converted to text.
	Dictionary nested;
	nested["list"] = pair;
	nested[2] = Dictionary();
	nested[StringName("k")] = true;
	EXPECT_EQ(json(nested, "\t"), "{\n\t\"2\": {\n\n\t},\n\t\"k\": true,\n\t\"list\": [\n\t\t1,\n\t\t2\n\t]\n}");

	// Packed arrays of numbers and strings are JSON arrays.
	EXPECT_EQ(json(PackedInt32Array({ 1, -2 })), "[1,-2]");
	EXPECT_EQ(json(PackedInt64Array({ 3 })), "[3]");
	EXPECT_EQ(json(PackedFloat64Array({ 0.5, 2 })), "[0.5,2.0]");
	EXPECT_EQ(json(PackedFloat32Array({ 0.1f })), "[0.100000001490116]");
	EXPECT_EQ(json(PackedStringArray({ "x", "y" })), "[\"x\",\"y\"]");
	EXPECT_EQ(json(PackedInt32Array()), "[]");
}

TEST(JSONStringify, SelfContainingContainersAreCutWhereTheyRecur) {
	Array array;
	array.push_back(1);
	array.push_back(array);
	Dictionary dictionary;
	dictionary["me"] = dictionary;

	ErrorCapture ec;
	EXPECT_EQ(json(array), "[1,\"[...]\"]");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "_stringify");
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ec.last().message, "Converting circular structure to JSON.");

	ec.clear();
	EXPECT_EQ(json(dictionary), "{\"me\":\"{...}\"}");
	EXPECT_EQ(ec.count(), 1u);

	// The same container twice in a parent, without holding itself, is written twice.
	ec.clear();
	Array inner;
	inner.push_back(7);
	Array parent;
	parent.push_back(inner);
	parent.push_back(inner);
	EXPECT_EQ(json(parent), "[[7],[7]]");
	EXPECT_TRUE(ec.empty());

	array.clear();
	dictionary.clear();
}

TEST(JSONStringify, DepthLimit) {
	// 1025 levels are written; the value one level deeper becomes "...".
	Array deepest;
	deepest.push_back(5);
	Array value = deepest;
	for (int i = 0; i < 1024; i++) {
		Array outer;
		outer.push_back(value);
		value = outer;
	}
	ErrorCapture ec;
	const std::string written = json(value);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "JSON structure is too deep. Bailing.");
	EXPECT_EQ(written, std::string(1025, '[') + "..." + std::string(1025, ']'));

	ec.clear();
	EXPECT_EQ(json(value[0]), std::string(1023, '[') + "[5]" + std::string(1023, ']'));
	EXPECT_TRUE(ec.empty());
}

TEST(JSONStringify, TowerOfSharedArraysIsCutOff) {
	Array level = doubling_tower_over_zero(100);
	ErrorCapture ec;
	const std::string written = json(level);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "JSON structure repeats too many containers. Bailing.");
	EXPECT_NE(written.find("..."), std::string::npos);
}

TEST(JSONStringify, VariantToJsonStringSortsAndIsCompact) {
	Dictionary members;
	members["z"] = 0.5;
	members["a"] = Array();
	EXPECT_EQ(utf8_of(Variant(members).to_json_string()), "{\"a\":[],\"z\":0.5}");
}
