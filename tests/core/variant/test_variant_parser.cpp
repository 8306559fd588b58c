/*
 * Pins down the exact text VariantWriter produces for values of many Variant types. The tests call
 * it in two ways: written collects the whole text through write_to_string, and pieces passes
 * record_piece as the sink to see how the text is split up. Both take the compatibility flag,
 * which changes negative infinity and byte arrays. Later tests cover stored properties of objects,
 * resource references, containers that change or contain themselves, the recursion limit and the
 * names of typed containers. ErrorCapture counts the reports made on the way, so it must exist
 * before the call it watches.
 */
#include "core/variant/variant_parser.h"

#include "core/io/resource.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/object/script_doubles.h"
#include "tests/core/variant/container_fixtures.h"
#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string written(const Variant &p_value, bool p_compat = true) {
	// The old content shows that the writer replaces the string instead of appending to it.
	String out = "previous content";
	EXPECT_EQ(VariantWriter::write_to_string(p_value, out, nullptr, nullptr, p_compat), OK);
	return utf8_of(out);
}

// Records every piece, and answers an error for each to show that it is not looked at.
Error record_piece(void *p_ud, const String &p_piece) {
	static_cast<std::vector<std::string> *>(p_ud)->push_back(utf8_of(p_piece));
	return FAILED;
}

std::vector<std::string> pieces(const Variant &p_value, bool p_compat = true) {
	std::vector<std::string> recorded;
	// The two null arguments mean that no resource encoder is given, and the 0 is the depth at
	// which writing starts; the limit tests pass 101 there.
	EXPECT_EQ(VariantWriter::write(p_value, record_piece, &recorded, nullptr, nullptr, 0, p_compat), OK);
	return recorded;
}

// An object with two stored integer properties, one editor-only property and the base
// class's script property.
class Stored : public Object {
protected:
	bool get_chain(const StringName &p_name, Variant &r_ret) const override {
		// The editor-only property can be read as well, so its absence from the text is due to its
		// usage flags and not to a missing value.
		if (p_name == "a" || p_name == "b" || p_name == "shown") {
			r_ret = p_name == "a" ? 1 : 2;
			return true;
		}
		return false;
	}
	void get_property_list_chain(List<PropertyInfo> *p_list, bool) const override {
		p_list->push_back(PropertyInfo(Variant::INT, "a"));
		p_list->push_back(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		// This property carries the script variable flag alone and is still written, unlike the
		// one with only the editor flag.
		p_list->push_back(PropertyInfo(Variant::INT, "b", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_SCRIPT_VARIABLE));
	}
};

// An object whose property, when read, clears the dictionaries it was given.
class ClearingOnRead : public Object {
public:
	Vector<Dictionary> targets;

protected:
	bool get_chain(const StringName &p_name, Variant &r_ret) const override {
		if (p_name != "v") {
			return false;
		}
		// A Dictionary copy refers to the same contents, so clearing the loop variable empties the
		// dictionaries the writer is working through. The copy also allows the change from within
		// a const method.
		for (Dictionary target : targets) {
			target.clear();
		}
		r_ret = 5;
		return true;
	}
	void get_property_list_chain(List<PropertyInfo> *p_list, bool) const override {
		p_list->push_back(PropertyInfo(Variant::INT, "v"));
	}
};

String encode_as_reference(void *p_ud, const Ref<Resource> &p_resource) {
	(void)p_resource;
	// Every resource gets the same text, taken from the String behind p_ud, so a test can change
	// the answer between calls by assigning that String.
	return *static_cast<String *>(p_ud);
}


} // namespace

TEST(VariantWriter, ScalarsStringsAndNames) {
	// A String escapes only quotes and backslashes and keeps line breaks, tabs and the bell as
	// they are, while a StringName escapes those too. An RID is printed as a signed number, so
	// 2^63 comes out negative.
	const struct {
		Variant value;
		const char *text;
	} cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ false, "false" },
		{ 0, "0" },
		{ -42, "-42" },
		{ std::numeric_limits<int64_t>::min(), "-9223372036854775808" },
		{ String("q\"b\\\nt\t\a"), "\"q\\\"b\\\\\nt\t\a\"" },
		{ String(), "\"\"" },
		{ StringName("l\ni\tn'e\a\v"), "&\"l\\ni\\tn\\'e\\a\\v\"" },
		{ StringName(), "&\"\"" },
		{ NodePath("a/b:c"), "NodePath(\"a/b:c\")" },
		{ NodePath(), "NodePath(\"\")" },
		{ RID(), "RID()" },
		{ RID::from_uint64(5), "RID(5)" },
		{ RID::from_uint64(uint64_t(1) << 63), "RID(-9223372036854775808)" },
		{ Callable(), "Callable()" },
		{ Signal(), "Signal()" },
		{ Variant(static_cast<Object *>(nullptr)), "null" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(written(c.value), c.text);
	}
}

TEST(VariantWriter, FloatValues) {
	// Whole numbers in plain digits get a trailing .0, which sets 100.0 apart from the integer
	// 100. Exponents appear from 1e15 upwards and at 0.00001, while 1e14 and 0.0001 stay plain.
	// double(0.1f), about 0.10000000149, is written as 0.1, and negative zero loses its sign. Only
	// negative infinity depends on the compatibility flag.
	const struct {
		double value;
		const char *text;
		const char *compat_off;
	} cases[] = {
		{ 0.0, "0.0", "0.0" },
		{ -0.0, "0.0", "0.0" },
		{ 100.0, "100.0", "100.0" },
		{ 2.5, "2.5", "2.5" },
		{ -0.5, "-0.5", "-0.5" },
		{ 0.1, "0.1", "0.1" },
		{ double(0.1f), "0.1", "0.1" },
		{ 1e14, "100000000000000.0", "100000000000000.0" },
		{ 1e14 + 1, "100000000000001.0", "100000000000001.0" },
		{ 1e15, "1e+15", "1e+15" },
		{ 1e15 + 1, "1.000000000000001e+15", "1.000000000000001e+15" },
		{ 1e20, "1e+20", "1e+20" },
		{ 1e100, "1e+100", "1e+100" },
		{ 0.0001, "0.0001", "0.0001" },
		{ 0.00001, "1e-05", "1e-05" },
		{ 0.000015, "1.5e-05", "1.5e-05" },
		{ INF, "inf", "inf" },
		{ -INF, "inf_neg", "-inf" },
		{ std::nan(""), "nan", "nan" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(written(c.value), c.text) << c.value;
		EXPECT_EQ(written(c.value, false), c.compat_off) << c.value;
	}
}

TEST(VariantWriter, MathTypes) {
	Basis axis_x;
	// Text lists a basis row by row, so the column (1, 2, 3) comes out as the first number of each
	// row: 1, 0, 0, then 2, 0, 0, then 3, 0, 0.
	axis_x.set_columns(Vector3(1, 2, 3), Vector3(), Vector3());
	// Float components are written without the trailing .0 of a lone float, so Vector2(1, 2) reads
	// like its integer counterpart apart from the name.
	const struct {
		Variant value;
		const char *text;
	} cases[] = {
		{ Vector2(1, 2), "Vector2(1, 2)" },
		{ Vector2(0.5f, -0.0f), "Vector2(0.5, 0)" },
		{ Vector2i(-1, 2), "Vector2i(-1, 2)" },
		{ Rect2(1, 2, 3, 4), "Rect2(1, 2, 3, 4)" },
		{ Rect2i(1, 2, 3, 4), "Rect2i(1, 2, 3, 4)" },
		{ Vector3(-INF, 0, 1), "Vector3(inf_neg, 0, 1)" },
		{ Vector3i(1, 2, 3), "Vector3i(1, 2, 3)" },
		{ Transform2D(), "Transform2D(1, 0, 0, 1, 0, 0)" },
		{ Vector4(0.1f, 1, 2, 3), "Vector4(0.1, 1, 2, 3)" },
		{ Vector4i(1, -2, 3, -4), "Vector4i(1, -2, 3, -4)" },
		{ Plane(Vector3(0, 1, 0), 2), "Plane(0, 1, 0, 2)" },
		{ Quaternion(), "Quaternion(0, 0, 0, 1)" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "AABB(1, 2, 3, 4, 5, 6)" },
		{ Basis(), "Basis(1, 0, 0, 0, 1, 0, 0, 0, 1)" },
		{ axis_x, "Basis(1, 0, 0, 2, 0, 0, 3, 0, 0)" },
		{ Transform3D(Basis(), Vector3(4, 5, 6)), "Transform3D(1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6)" },
		{ Projection(), "Projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)" },
		{ Color(1, 0.5f, 0, 1), "Color(1, 0.5, 0, 1)" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(written(c.value), c.text);
	}
	EXPECT_EQ(written(Vector3(-INF, 0, 1), false), "Vector3(-inf, 0, 1)");
}

TEST(VariantWriter, PackedArraysStreamOnePiecePerElement) {
	using Pieces = std::vector<std::string>;
	// With compatibility off the bytes are written as quoted base64: the three bytes 1, 2, 3
	// become the four characters AQID. With it on they are decimal numbers, one piece each.
	EXPECT_EQ(pieces(PackedByteArray({ 1, 2, 3 }), false), (Pieces{ "PackedByteArray(", "\"", "AQID", "\"", ")" }));
	EXPECT_EQ(pieces(PackedByteArray({ 1, 2, 255 }), true), (Pieces{ "PackedByteArray(", "1", ", ", "2", ", ", "255", ")" }));
	// An empty byte array has no quotes in either mode.
	EXPECT_EQ(pieces(PackedByteArray(), false), (Pieces{ "PackedByteArray(", ")" }));
	EXPECT_EQ(pieces(PackedByteArray(), true), (Pieces{ "PackedByteArray(", ")" }));
	// All components of one element travel in a single piece, and separators are pieces of their
	// own.
	EXPECT_EQ(pieces(PackedVector2Array({ Vector2(1, 2), Vector2(3, 4) })), (Pieces{ "PackedVector2Array(", "1, 2", ", ", "3, 4", ")" }));
	EXPECT_EQ(pieces(PackedStringArray({ "a", "" })), (Pieces{ "PackedStringArray(", "\"a\"", ", ", "\"\"", ")" }));
	EXPECT_EQ(pieces(PackedColorArray()), (Pieces{ "PackedColorArray(", ")" }));

	// Strings inside a packed array escape the line break, unlike a String written by itself.
	const struct {
		Variant value;
		const char *text;
	} cases[] = {
		{ PackedInt32Array({ 1, -2 }), "PackedInt32Array(1, -2)" },
		{ PackedInt64Array({ int64_t(1) << 40 }), "PackedInt64Array(1099511627776)" },
		{ PackedFloat32Array({ 1, 0.5f }), "PackedFloat32Array(1, 0.5)" },
		{ PackedFloat64Array({ 0.1 }), "PackedFloat64Array(0.1)" },
		{ PackedStringArray({ "x\ny" }), "PackedStringArray(\"x\\ny\")" },
		{ PackedVector3Array({ Vector3(1, 2, 3) }), "PackedVector3Array(1, 2, 3)" },
		{ PackedColorArray({ Color(1, 0, 0, 1) }), "PackedColorArray(1, 0, 0, 1)" },
		{ PackedVector4Array({ Vector4(1, 2, 3, 4) }), "PackedVector4Array(1, 2, 3, 4)" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(written(c.value), c.text);
	}
}

TEST(VariantWriter, ArraysAndDictionaries) {
	Array numbers;
	numbers.push_back(1);
	numbers.push_back(2);
	numbers.push_back(3);
	EXPECT_EQ(written(numbers), "[1, 2, 3]");
	EXPECT_EQ(written(Array()), "[]");
	EXPECT_EQ(written(Dictionary()), "{}");

	// Keys sorted: ints before Strings, Strings and StringNames by text together.
	Dictionary entries;
	// The keys go in as b, a, 7, ab on purpose, so the sorted text cannot come from insertion
	// order.
	entries["b"] = 1;
	entries[StringName("a")] = numbers;
	entries[7] = "seven";
	entries["ab"] = Dictionary();
	EXPECT_EQ(written(entries), "{\n7: \"seven\",\n&\"a\": [1, 2, 3],\n\"ab\": {},\n\"b\": 1\n}");

	Dictionary nested;
	nested["inner"] = entries;
	// Nesting adds no indentation, and there is a line break before the closing brace but no comma
	// after the last entry. An empty dictionary stays on one line.
	EXPECT_EQ(written(nested), "{\n\"inner\": {\n7: \"seven\",\n&\"a\": [1, 2, 3],\n\"ab\": {},\n\"b\": 1\n}\n}");
}

TEST(VariantWriter, ObjectsWriteTheirStoredProperties) {
	Stored *stored = memnew(Stored);
	Array holder;
	holder.push_back(Variant(stored));
	holder.push_back(0);
	// The line break after an object belongs to the object's own text, so it comes before the
	// comma of the surrounding array.
	EXPECT_EQ(written(holder), "[Object(Object,\"a\":1,\"b\":2,\"script\":null)\n, 0]");

	// An object freed after the value was taken writes null.
	const Variant freed = stored;
	// A plain Object has no reference count, so the Variants do not keep it alive and the test
	// must free it. The Variant taken before stays behind and must not lead the writer to the dead
	// object.
	memdelete(stored);
	EXPECT_EQ(written(freed), "null");
}

// Reading a property may change the dictionaries being written: each is written with the
// entries it had when its writing began.
TEST(VariantWriter, DictionariesChangedWhileWrittenKeepTheirEntries) {
	ClearingOnRead *clearing = memnew(ClearingOnRead);
	Dictionary outer;
	Dictionary inner;
	outer["a"] = 1;
	outer["b"] = inner;
	outer["c"] = "x";
	// Reading this object's property empties both dictionaries in the middle of the inner one. The
	// keys z and c still have to appear, although neither dictionary holds them any more by then.
	inner["k"] = Variant(clearing);
	inner["z"] = Array({ 1 });
	clearing->targets.push_back(outer);
	clearing->targets.push_back(inner);
	const std::string expected = "{\n\"a\": 1,\n\"b\": {\n\"k\": Object(Object,\"v\":5,\"script\":null)\n,\n\"z\": [1]\n},\n\"c\": \"x\"\n}";
	EXPECT_EQ(written(outer), expected);
	// Shows that the clearing really took place, so the full text above was not simply read from
	// an untouched dictionary.
	EXPECT_TRUE(outer.is_empty());

	// The same through the sink, where the text comes in pieces.
	outer["a"] = 1;
	// Both dictionaries were emptied by the first run and have to be filled again. The object's
	// targets still refer to the same two.
	outer["b"] = inner;
	outer["c"] = "x";
	inner["k"] = Variant(clearing);
	inner["z"] = Array({ 1 });
	std::string joined;
	for (const std::string &piece : pieces(outer)) {
		joined += piece;
	}
	EXPECT_EQ(joined, expected);
	// Freed only after the last write, since inner refers to the object without owning it.
	memdelete(clearing);
}

TEST(VariantWriter, ResourcesByEncoderOrPath) {
	Ref<Resource> resource;
	resource.instantiate();

	// The encoder's text alone, without anything around it.
	String reference = "SubResource(\"x\")";
	String out;
	VariantWriter::write_to_string(Variant(resource.ptr()), out, encode_as_reference, &reference);
	EXPECT_EQ(utf8_of(out), "SubResource(\"x\")");

	// A resource file path is referenced; a built-in path or none writes the object inline,
	// with the stored properties of Resource.
	const char *inline_text = "Object(Resource,\"resource_local_to_scene\":false,\"resource_name\":\"\",\"script\":null)\n";
	const struct {
		const char *path;
		const char *text;
	} cases[] = {
		{ "res://icon \"x\".png", "Resource(\"res://icon \\\"x\\\".png\")" },
		{ "res://scene.tscn::1", inline_text },
		{ "user://save.res", inline_text },
		{ "", inline_text },
	};
	for (const auto &c : cases) {
		resource->set_path(c.path);
		EXPECT_EQ(written(Variant(resource.ptr())), c.text);
		// An encoder with nothing to say leaves the decision to the writer.
		reference = String();
		VariantWriter::write_to_string(Variant(resource.ptr()), out, encode_as_reference, &reference);
		EXPECT_EQ(utf8_of(out), c.text);
	}
}

TEST(VariantWriter, RecursionLimit) {
	// An array holding itself: 101 levels, then [] innermost, balanced, one report.
	Array self;
	self.push_back(self);
	ErrorCapture ec;
	// Depths 0 to 100 open a bracket each, which makes 101; at depth 101 the writer puts a whole
	// [] in place of the content and reports once.
	EXPECT_EQ(written(self), std::string(101, '[') + "[]" + std::string(101, ']'));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "write");
	EXPECT_EQ(ec.last().error, "Max recursion reached");
	// The array holds a reference to itself, so it would never be freed unless the cycle is broken
	// here. The dictionary below needs the same.
	self.clear();

	Dictionary mapping;
	mapping[1] = mapping;
	ec.clear();
	std::string expected;
	// Counting from 0 to 100 inclusive gives the same 101 levels as for the array.
	for (int i = 0; i <= 100; i++) {
		expected += "{\n1: ";
	}
	expected += "{}";
	for (int i = 0; i <= 100; i++) {
		expected += "\n}";
	}
	EXPECT_EQ(written(mapping), expected);
	EXPECT_EQ(ec.count(), 1u);
	mapping.clear();

	// Only objects and containers are tested against the limit.
	std::vector<std::string> recorded;
	VariantWriter::write(42, record_piece, &recorded, nullptr, nullptr, 101, true);
	EXPECT_EQ(recorded, std::vector<std::string>{ "42" });
	recorded.clear();
	// The Variant takes over the new object and releases it after the call. Starting at depth 101
	// is already past the limit, so an object that would otherwise be written out becomes null.
	VariantWriter::write(Variant(memnew(RefCounted)), record_piece, &recorded, nullptr, nullptr, 101, true);
	EXPECT_EQ(recorded, std::vector<std::string>{ "null" });
	// One report is left from the dictionary and one comes from the object, so writing 42 at the
	// same depth added none.
	EXPECT_EQ(ec.count(), 2u);
}

TEST(VariantWriter, UnknownTypeWritesNothing) {
	// A value whose type number is beyond the last type.
	alignas(Variant) unsigned char bytes[sizeof(Variant)] = {};
	const int32_t beyond = Variant::VARIANT_MAX;
	// The test relies on the type number filling the first four bytes of a Variant. The buffer is
	// only viewed through a reference, so no Variant destructor ever runs on the made-up type.
	memcpy(bytes, &beyond, sizeof(beyond));
	const Variant &unknown = *reinterpret_cast<const Variant *>(bytes);

	std::vector<std::string> recorded;
	ErrorCapture ec;
	EXPECT_EQ(VariantWriter::write(unknown, record_piece, &recorded, nullptr, nullptr, 0, true), ERR_BUG);
	EXPECT_TRUE(recorded.empty());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Unknown variant type");
}

TEST(VariantWriter, ConstructStringOfAValue) {
	EXPECT_EQ(utf8_of(Variant(Vector2(1, 2.5f)).get_construct_string()), "Vector2(1, 2.5)");
	// The bytes appear as decimal numbers, which is the compatible form.
	EXPECT_EQ(utf8_of(Variant(PackedByteArray({ 1 })).get_construct_string()), "PackedByteArray(1)");
	EXPECT_EQ(utf8_of(Variant("a\"b").get_construct_string()), "\"a\\\"b\"");
}

TEST(VariantWriter, SharedAndSelfContainingContainersStayLinear) {
	// Holding itself twice: the first path goes down to the limit, later returns stop at once.
	Array twice;
	twice.push_back(twice);
	twice.push_back(twice);
	ErrorCapture ec;
	const std::string self_text = written(twice);
	// Searching backwards from position 0 can only match at the very start, so this tests for a
	// prefix: 101 open brackets, then the cut-off.
	EXPECT_EQ(self_text.rfind(std::string(101, '[') + "[]", 0), 0u);
	// Following both references at every level would double the work 101 times over; the small
	// bound shows that later visits are cut short.
	EXPECT_LT(self_text.size(), 2000u);
	EXPECT_LE(ec.count(), 2u);
	twice.clear();

	// A tower of arrays each holding the one below twice is cut after a fixed amount of
	// repeats, with one report.
	Array level = doubling_tower_over_zero(100);
	ec.clear();
	const std::string tower = written(level);
	ASSERT_EQ(ec.count(), 1u);
	// Cutting off repeats uses the same error text as the depth limit.
	EXPECT_EQ(ec.last().error, "Max recursion reached");
	EXPECT_NE(tower.find("[]"), std::string::npos);

	// A shared container below the limit is written at each place.
	Array inner;
	inner.push_back(1);
	Array outer;
	outer.push_back(inner);
	outer.push_back(inner);
	ec.clear();
	// Meeting a container twice is not an error by itself: both places show the full content and
	// nothing is reported.
	EXPECT_EQ(written(outer), "[[1], [1]]");
	EXPECT_TRUE(ec.empty());
}

TEST(VariantWriter, TypedDictionariesNameTheirTypes) {
	using Pieces = std::vector<std::string>;
	Dictionary typed;
	typed.set_typed(Variant::STRING, StringName(), Variant(), Variant::INT, StringName(), Variant());
	// The wrapper is written even when there are no entries, so the types survive for an empty
	// dictionary.
	EXPECT_EQ(pieces(typed), (Pieces{ "Dictionary[", "String", ", ", "int", "](", "{}", ")" }));
	typed["b"] = 2;
	typed["a"] = 1;
	EXPECT_EQ(written(typed), "Dictionary[String, int]({\n\"a\": 1,\n\"b\": 2\n})");

	Dictionary values_only;
	// NIL as key type means untyped and is written as Variant, while an object type is written by
	// its class name.
	values_only.set_typed(Variant::NIL, StringName(), Variant(), Variant::OBJECT, StringName("RefCounted"), Variant());
	EXPECT_EQ(written(values_only), "Dictionary[Variant, RefCounted]({})");

	// A script the writer can reference, and one it cannot.
	Ref<PathScript> script;
	script.instantiate();
	// A path of its own: the resource cache keeps one live resource per path.
	script->set_path("res://typed_values.gd");
	Dictionary scripted;
	// When the script can be referenced, its reference takes the place of the class name
	// RefCounted.
	scripted.set_typed(Variant::INT, StringName(), Variant(), Variant::OBJECT, StringName("RefCounted"), Variant(script.ptr()));
	ErrorCapture ec;
	EXPECT_EQ(written(scripted), "Dictionary[int, Resource(\"res://typed_values.gd\")]({})");
	EXPECT_TRUE(ec.empty());
	// Without a path there is nothing to refer to, so the writer falls back to the class name and
	// reports the loss, but still writes the value.
	script->set_path("");
	EXPECT_EQ(written(scripted), "Dictionary[int, RefCounted]({})");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "write");
	EXPECT_EQ(ec.last().error, "Failed to encode a path to a custom script for a dictionary value type.");

	// The typed wrapper stays around the cut-off text at the limit.
	std::vector<std::string> recorded;
	ec.clear();
	VariantWriter::write(typed, record_piece, &recorded, nullptr, nullptr, 101, true);
	// The dictionary holds two entries, so the {} here is the cut-off text and not an empty
	// dictionary.
	EXPECT_EQ(recorded, (Pieces{ "Dictionary[", "String", ", ", "int", "](", "{}", ")" }));
	EXPECT_EQ(ec.count(), 1u);
}

TEST(VariantWriter, TypedArraysNameTheirElementType) {
	using Pieces = std::vector<std::string>;
	Array ints;
	ints.set_typed(Variant::INT, StringName(), Variant());
	// An empty array sends its brackets as two pieces. At the depth limit they come as one piece,
	// which lets the check further down tell the two apart.
	EXPECT_EQ(pieces(ints), (Pieces{ "Array[", "int", "](", "[", "]", ")" }));
	ints.push_back(1);
	ints.push_back(2);
	EXPECT_EQ(written(ints), "Array[int]([1, 2])");

	Array objects;
	objects.set_typed(Variant::OBJECT, StringName("RefCounted"), Variant());
	EXPECT_EQ(written(objects), "Array[RefCounted]([])");

	// Nested typed arrays keep their wrappers; at the limit the wrapper stays around [].
	Array outer;
	outer.push_back(ints);
	EXPECT_EQ(written(outer), "[Array[int]([1, 2])]");
	std::vector<std::string> recorded;
	ErrorCapture ec;
	VariantWriter::write(ints, record_piece, &recorded, nullptr, nullptr, 101, true);
	EXPECT_EQ(recorded, (Pieces{ "Array[", "int", "](", "[]", ")" }));
	EXPECT_EQ(ec.count(), 1u);

	Ref<PathScript> script;
	script.instantiate();
	Array scripted;
	scripted.set_typed(Variant::OBJECT, StringName("RefCounted"), Variant(script.ptr()));
	ec.clear();
	// This script was never given a path, so the class name stands in for it and the report names
	// the array type. It is made even though the array has no elements.
	EXPECT_EQ(written(scripted), "Array[RefCounted]([])");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Failed to encode a path to a custom script for an array type.");

	// The encoder's text stands for the script.
	String reference = "ExtResource(\"1\")";
	String out;
	ec.clear();
	// The encoder is asked about the script too, and its answer makes a path unnecessary, so
	// nothing is reported this time.
	VariantWriter::write_to_string(scripted, out, encode_as_reference, &reference);
	EXPECT_EQ(utf8_of(out), "Array[ExtResource(\"1\")]([])");
	EXPECT_TRUE(ec.empty());
}
