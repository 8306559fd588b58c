/*
 * Pins down how JSON::from_native turns Variants into tagged values that JSON can carry, and how
 * JSON::to_native turns them back. Expected results are written as exact JSON text, as values that
 * must survive the trip, or as the exact error text captured by ErrorCapture. Two small helpers
 * join the conversions to the JSON writer and parser, and two more build and measure nested arrays
 * for the recursion limit. The object tests work on small classes defined midway, which must be
 * registered before a decoder can create them by name. Since error texts quote the conditions in
 * the converter, rewording a condition there changes what these tests expect.
 */
#include "core/io/json.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/ref_counted.h"
#include "core/string/node_path.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"
#include "tests/core/io/script_loader_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The encoded form as compact JSON text in insertion order, which shows the key order too.
std::string native_json(const Variant &p_value, bool p_full_objects = false) {
	return utf8_of(JSON::stringify(JSON::from_native(p_value, p_full_objects), "", false));
}

// The text goes through the real parser first, so a bare number reaches to_native as a float: the
// input 1 is reported as "float", not "int". That is why native ints travel as strings such as
// "i:1".
Variant decoded_text(const char *p_json_text, bool p_allow_objects = false) {
	return JSON::to_native(JSON::parse_string(String::utf8(p_json_text)), p_allow_objects);
}

// Builds from the inside out: the first array already holds p_inner, so the loop starts at 1 and
// wraps p_levels - 1 more times. With 3 levels around 1 the result is [[[1]]]. A p_levels below 1
// still gives one array.
Array nested_untyped(int p_levels, const Variant &p_inner) {
	Array value;
	value.push_back(p_inner);
	for (int i = 1; i < p_levels; i++) {
		// A fresh array is needed on each pass. Arrays are shared by reference, so pushing value
		// into itself would make a cycle instead of a new level.
		Array outer;
		outer.push_back(value);
		value = outer;
	}
	return value;
}

// The nesting levels of single-element arrays down to the innermost array, and what that holds.
int nesting_of(const Variant &p_value, Variant &r_innermost_content) {
	// Follows element 0 downwards, so further elements are ignored. A value that is not an array
	// gives 0 and leaves r_innermost_content as the caller had it.
	int levels = 0;
	Variant current = p_value;
	while (current.get_type() == Variant::ARRAY) {
		levels++;
		// This local holds a reference to the array, so it stays alive when current is overwritten
		// with its element.
		const Array array = current;
		if (array.is_empty()) {
			// The pass before stored this empty array itself as the content, so it must be reset.
			// For [[]] the first pass stores [], the second counts level 2, finds nothing and
			// leaves Nil.
			r_innermost_content = Variant();
			break;
		}
		current = array[0];
		r_innermost_content = current;
	}
	return levels;
}

} // namespace

// One row per kind of value, compared as exact text. Scalars become prefixed strings, null and
// booleans stay plain JSON, an untyped array stays a JSON array, and most other types become an
// object with "type" and a flat "args" list.
TEST(JSONNative, EncodingPerType) {
	Array typed_ints;
	// Giving the array an element type changes its encoded form: it gets the "Array" object with
	// "elem_type", while the untyped { 1, "x" } below stays a bare list.
	typed_ints.set_typed(Variant::INT, StringName(), Variant());
	typed_ints.push_back(1);
	Dictionary int_to_a;
	int_to_a[1] = "a";
	Basis basis;
	// The rows are filled so that the columns read 1 2 3, 4 5 6 and 7 8 9. The expected args run
	// from 1 to 9, which proves that a Basis is written column by column; a row-wise writer would
	// give 1, 4, 7 first.
	basis.rows[0] = Vector3(1, 4, 7);
	basis.rows[1] = Vector3(2, 5, 8);
	basis.rows[2] = Vector3(3, 6, 9);

	// The float rows fix the number format: 2.0 keeps its ".0", one third is cut to 14 decimals,
	// and negative zero loses its sign. Float vectors write 1.0 where integer vectors write 1.
	const struct {
		Variant value;
		const char *encoded;
	} cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ 42, "\"i:42\"" },
		{ -7, "\"i:-7\"" },
		{ 1.5, "\"f:1.5\"" },
		{ 2.0, "\"f:2.0\"" },
		{ 0.1, "\"f:0.1\"" },
		{ 1.0 / 3.0, "\"f:0.33333333333333\"" },
		{ -0.0, "\"f:0.0\"" },
		{ std::nan(""), "\"f:nan\"" },
		{ "abc", "\"s:abc\"" },
		{ StringName("n"), "\"sn:n\"" },
		{ NodePath("a/b:c"), "\"np:a/b:c\"" },
		{ Vector2(1, 2), "{\"type\":\"Vector2\",\"args\":[1.0,2.0]}" },
		{ Vector2i(1, -2), "{\"type\":\"Vector2i\",\"args\":[1,-2]}" },
		{ Rect2(1, 2, 3, 4), "{\"type\":\"Rect2\",\"args\":[1.0,2.0,3.0,4.0]}" },
		{ Vector3i(1, 2, 3), "{\"type\":\"Vector3i\",\"args\":[1,2,3]}" },
		{ Transform2D(), "{\"type\":\"Transform2D\",\"args\":[1.0,0.0,0.0,1.0,0.0,0.0]}" },
		{ Plane(0, 1, 0, 5), "{\"type\":\"Plane\",\"args\":[0.0,1.0,0.0,5.0]}" },
		{ basis, "{\"type\":\"Basis\",\"args\":[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0]}" },
		{ Color(1, 0.5, 0, 1), "{\"type\":\"Color\",\"args\":[1.0,0.5,0.0,1.0]}" },
		{ ::RID(), "{\"type\":\"RID\"}" },
		{ Callable(), "{\"type\":\"Callable\"}" },
		{ int_to_a, "{\"type\":\"Dictionary\",\"args\":[\"i:1\",\"s:a\"]}" },
		{ Array({ 1, "x" }), "[\"i:1\",\"s:x\"]" },
		{ typed_ints, "{\"type\":\"Array\",\"elem_type\":\"int\",\"args\":[\"i:1\"]}" },
		{ PackedByteArray({ 1, 255 }), "{\"type\":\"PackedByteArray\",\"args\":[1,255]}" },
		{ PackedStringArray({ "x" }), "{\"type\":\"PackedStringArray\",\"args\":[\"x\"]}" },
		{ PackedVector2Array({ Vector2(1, 2), Vector2(3, 4) }), "{\"type\":\"PackedVector2Array\",\"args\":[1.0,2.0,3.0,4.0]}" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.encoded);
		EXPECT_EQ(native_json(c.value), c.encoded);
	}
	// Sorted keys put "args" before "type".
	EXPECT_EQ(utf8_of(JSON::stringify(JSON::from_native(Vector2(1, 2)))), "{\"args\":[1.0,2.0],\"type\":\"Vector2\"}");
	// A NaN decodes to 0.0.
	EXPECT_EQ(double(JSON::to_native(JSON::from_native(std::nan("")))), 0.0);
}

// Sends each value through two routes, straight back from the encoded Variant and by way of JSON
// text, so a failure shows whether the encoding or the text step lost something.
TEST(JSONNative, RoundTripsThroughText) {
	Dictionary typed;
	typed.set_typed(Variant::STRING, StringName(), Variant(), Variant::INT, StringName(), Variant());
	typed["k"] = 3;
	Array typed_floats;
	typed_floats.set_typed(Variant::FLOAT, StringName(), Variant());
	typed_floats.push_back(0.25);
	Projection projection;
	projection.columns[3] = Vector4(1, 2, 3, 4);

	// The large integers need more than 32 bits, and 1 << 40 is cast first because shifting a
	// plain int that far is undefined. Both stay below 2^53, so a double can hold them exactly.
	// The empty string and empty Dictionary cover values with no content.
	const Variant values[] = {
		42, int64_t(-123456789012), "text", StringName("name"), NodePath("/root/a:b"),
		Vector2(1.25f, -2), Vector2i(3, 4), Rect2(1, 2, 3, 4), Rect2i(5, 6, 7, 8), Vector3(0.1f, 0.2f, 0.3f),
		Vector3i(-1, 0, 1), Transform2D(0.5f, Vector2(3, 4)), Vector4(1, 2, 3, 4), Vector4i(1, 2, 3, 4),
		Plane(1, 0, 0, 2), Quaternion(0, 0, 0, 1), ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)),
		Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), Transform3D(Basis(), Vector3(7, 8, 9)),
		projection, Color(0.25f, 0.5f, 0.75f, 1), typed, typed_floats, Array({ 1, Array({ "x", Dictionary() }) }),
		PackedByteArray({ 0, 7, 255 }), PackedInt32Array({ -1, 2 }), PackedInt64Array({ int64_t(1) << 40 }),
		PackedFloat32Array({ 0.5f }), PackedFloat64Array({ 0.125 }), PackedStringArray({ "a", "" }),
		PackedVector2Array({ Vector2(1, 2) }), PackedVector3Array({ Vector3(1, 2, 3) }),
		PackedColorArray({ Color(1, 0, 0, 1) }), PackedVector4Array({ Vector4(1, 2, 3, 4) }),
	};
	for (const Variant &value : values) {
		SCOPED_TRACE(utf8_of(String(value)));
		const Variant encoded = JSON::from_native(value);
		const Variant direct = JSON::to_native(encoded);
		EXPECT_EQ(direct.get_type(), value.get_type());
		EXPECT_TRUE(direct == value) << utf8_of(String(direct));
		// stringify sorts keys by default, so "args" comes before "type" in this text. The decoder
		// must therefore find its keys by name and not rely on their order.
		const Variant through_text = JSON::to_native(JSON::parse_string(JSON::stringify(encoded)));
		EXPECT_TRUE(through_text == value) << utf8_of(String(through_text));
	}
	// The declared types are read back separately, so that losing them fails here even if the
	// contents still compare equal.
	const Dictionary back = JSON::to_native(JSON::from_native(typed));
	EXPECT_EQ(back.get_typed_key_builtin(), uint32_t(Variant::STRING));
	const Array floats_back = JSON::to_native(JSON::from_native(typed_floats));
	EXPECT_EQ(floats_back.get_typed_builtin(), uint32_t(Variant::FLOAT));
	// RID, Callable and Signal come back empty.
	EXPECT_EQ(decoded_text("{\"type\":\"RID\",\"args\":\"anything\"}").get_type(), Variant::RID);
	EXPECT_TRUE(Callable(decoded_text("{\"type\":\"Callable\"}")).is_null());
}

// Feeds prefixed strings to to_native without any parsing. The rest after the prefix becomes the
// value, and "np:a/b" keeps its path whole.
TEST(JSONNative, DecodingScalars) {
	EXPECT_EQ(int64_t(JSON::to_native("i:12")), 12);
	EXPECT_EQ(double(JSON::to_native("f:2.5")), 2.5);
	// Nothing after the prefix is valid input: it gives an empty String, not a failure and Nil.
	EXPECT_EQ(JSON::to_native("s:").get_type(), Variant::STRING);
	EXPECT_EQ(String(JSON::to_native("s:")), "");
	EXPECT_EQ(JSON::to_native("sn:x").get_type(), Variant::STRING_NAME);
	EXPECT_EQ(NodePath(JSON::to_native("np:a/b")), NodePath("a/b"));
}

// Checks malformed input for a Nil result and exactly one error, so a refusal deep in the decoder
// must not be reported again on the way out.
TEST(JSONNative, DecodingFailures) {
	// The message is empty where the failed check has no text of its own. Counts are tested before
	// use: Vector2 needs exactly 2 args, and three numbers for a PackedVector2Array fail because 3
	// % 2 is 1. "Returning: false" marks the step that reads a container's element type; the whole
	// value still ends up Nil.
	const struct {
		const char *json;
		const char *error;
		const char *message;
	} cases[] = {
		{ "\"plain\"", "Method/function failed. Returning: Variant()", "Invalid string, the type prefix is not recognized." },
		{ "1", "Method/function failed. Returning: Variant()", "Variant type \"float\" is not JSON-compliant." },
		{ "{\"args\":[]}", "Condition \"!dict.has(\"type\")\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"Vector2\",\"args\":[1]}", "Condition \"args.size() != (2)\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"Projection\",\"args\":[]}", "Condition \"args.size() != (16)\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"Vector3\"}", "Condition \"!dict.has(\"args\")\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"PackedVector2Array\",\"args\":[1,2,3]}", "Condition \"args.size() % (2) != 0\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"Dictionary\",\"args\":[\"i:1\"]}", "Condition \"args.size() % (2) != 0\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"int\",\"args\":[]}", "Method/function failed. Returning: Variant()", "Unexpected \"type\": Variant type \"int\" must be represented as a string." },
		{ "{\"type\":\"bool\"}", "Method/function failed. Returning: Variant()", "Unexpected \"type\": Variant type \"bool\" is JSON-compliant." },
		{ "{\"type\":\"NoSuchThing\",\"props\":[]}", "Method/function failed. Returning: Variant()", "Invalid type \"NoSuchThing\"." },
		{ "{\"type\":\"Object\",\"props\":[]}", "Condition \"!p_allow_objects\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"Array\",\"elem_type\":\"Object\",\"args\":[]}", "Condition \"!p_allow_objects\" is true. Returning: false", "" },
		{ "{\"type\":\"Array\",\"elem_type\":\"res://a.gd\",\"args\":[]}", "Condition \"!p_allow_objects\" is true. Returning: false", "" },
		{ "{\"type\":\"Array\",\"elem_type\":\"nonsense\",\"args\":[]}", "Method/function failed. Returning: false", "Invalid type \"nonsense\"." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.json);
		// Parsing comes before the capture starts, so the count below covers the decoding step
		// alone.
		const Variant json = JSON::parse_string(c.json);
		ErrorCapture ec;
		EXPECT_EQ(JSON::to_native(json).get_type(), Variant::NIL);
		// ASSERT leaves the test at once when the count is wrong, so last() is not called with no
		// report to return.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}
	// A failing element becomes Nil in place; the container goes on.
	ErrorCapture ec;
	const Array partial = decoded_text("[\"i:1\", \"bad\", \"i:3\"]");
	EXPECT_EQ(partial.size(), 3);
	EXPECT_EQ(partial[1].get_type(), Variant::NIL);
	EXPECT_EQ(int64_t(partial[2]), 3);
}

// Nil is the result both for a refused object and for a null one that is accepted, so the error
// count is what tells the cases apart. The option is checked before the class is looked up, so no
// registration is needed here.
TEST(JSONNative, ObjectsNeedTheirOption) {
	Object object;
	ErrorCapture ec;
	EXPECT_EQ(JSON::from_native(Variant(&object)).get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"!p_full_objects\" is true. Returning: Variant()");
	ec.clear();
	// A null pointer still makes a Variant of object type, and without the option that type alone
	// is enough to be refused.
	EXPECT_EQ(JSON::from_native(Variant(static_cast<Object *>(nullptr))).get_type(), Variant::NIL);
	EXPECT_EQ(ec.count(), 1u);
	ec.clear();
	EXPECT_EQ(JSON::from_native(Variant(static_cast<Object *>(nullptr)), true).get_type(), Variant::NIL);
	EXPECT_TRUE(ec.empty());
	// An object inside a container becomes Nil there.
	ec.clear();
	// The refused object costs one error and its own slot; the int beside it is still encoded.
	EXPECT_EQ(native_json(Array({ 1, Variant(&object) })), "[\"i:1\",null]");
	EXPECT_EQ(ec.count(), 1u);
}

// Finds the exact edge in both directions: 1025 nested arrays convert, 1026 do not. Going too deep
// does not discard the result, as the outer levels are kept and the array past the limit comes
// back empty.
TEST(JSONNative, DepthLimit) {
	ErrorCapture ec;
	Variant innermost;
	EXPECT_EQ(nesting_of(JSON::from_native(nested_untyped(1025, 1)), innermost), 1025);
	EXPECT_EQ(String(innermost), "i:1");
	EXPECT_TRUE(ec.empty());

	// The refused array is returned empty and nesting_of still counts it, so the level count is
	// the full 1026 while the content is lost. The content check is what shows the cut.
	EXPECT_EQ(nesting_of(JSON::from_native(nested_untyped(1026, 1)), innermost), 1026);
	EXPECT_EQ(innermost.get_type(), Variant::NIL); // The innermost array was left empty.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returning: ret");
	EXPECT_EQ(ec.last().message, "Variant is too deep. Bailing.");

	ec.clear();
	EXPECT_EQ(nesting_of(JSON::to_native(nested_untyped(1026, "i:1")), innermost), 1026);
	EXPECT_EQ(innermost.get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returning: Array()");
	// Decoding the allowed depth after a failed run shows that the limit applies per call and
	// leaves nothing behind.
	EXPECT_EQ(nesting_of(JSON::to_native(nested_untyped(1025, "i:1")), innermost), 1025);
	EXPECT_EQ(int64_t(innermost), 1);
}

namespace {

// A class the registry creates by name, with two stored properties.
class JSONNativeThing : public RefCounted {
	NMCLASS(JSONNativeThing, RefCounted);

	int64_t level = 0;
	// Holds any value, including arrays with further objects, so that encoding has to recurse
	// through a property.
	Variant payload;

protected:
	// The property names given here are the ones found in the encoded "props" list, and their
	// order is the order of the text: level, then payload. Accessors are bound first because
	// add_property refers to them by name.
	static void _bind_methods() {
		ClassDB::bind_method("set_level", &JSONNativeThing::set_level);
		ClassDB::bind_method("get_level", &JSONNativeThing::get_level);
		ClassDB::bind_method("set_payload", &JSONNativeThing::set_payload);
		ClassDB::bind_method("get_payload", &JSONNativeThing::get_payload);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
		// Nil as a property type would normally mean no type; PROPERTY_USAGE_NIL_IS_VARIANT makes
		// it mean any Variant. PROPERTY_USAGE_DEFAULT includes the storage flag.
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::NIL, "payload", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT), "set_payload", "get_payload");
	}

public:
	void set_level(int64_t p_level) { level = p_level; }
	int64_t get_level() const { return level; }
	void set_payload(const Variant &p_payload) { payload = p_payload; }
	Variant get_payload() const { return payload; }
};

// An uncounted class: a decoded one belongs to the caller.
class JSONNativePlain : public Object {
	NMCLASS(JSONNativePlain, Object);

	int64_t level = 0;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_level", &JSONNativePlain::set_level);
		ClassDB::bind_method("get_level", &JSONNativePlain::get_level);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	}

public:
	void set_level(int64_t p_level) { level = p_level; }
	int64_t get_level() const { return level; }
};

// Registered without a creation function.
class JSONNativeAbstract : public RefCounted {
	NMCLASS(JSONNativeAbstract, RefCounted);
};

// The lambda initializes a static, so it runs on the first call and later calls do nothing. Tests
// can thus call this in any order or alone. Base classes are registered before the classes derived
// from them.
void register_json_native_classes() {
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_class<JSONNativeThing>();
		ClassDB::register_class<JSONNativePlain>();
		ClassDB::register_abstract_class<JSONNativeAbstract>();
		return true;
	}();
	(void)registered;
}

} // namespace

// Encodes an object that holds another object, decodes it into new instances, then goes through
// the ways in which a class or its properties can be refused.
TEST(JSONNative, ObjectsByClassName) {
	register_json_native_classes();
	Ref<JSONNativeThing> thing;
	thing.instantiate();
	thing->set_level(5);
	Ref<JSONNativeThing> inner;
	inner.instantiate();
	inner->set_level(6);
	thing->set_payload(Array({ Vector2(1, 2), Variant(inner.ptr()) }));
	const std::string encoded = native_json(Variant(thing.ptr()), true);
	// "props" is a flat list of name and value pairs. "script" comes last although the class does
	// not declare it, and unset values are written as null, as with the inner payload.
	EXPECT_EQ(encoded, "{\"type\":\"JSONNativeThing\",\"props\":[\"level\",\"i:5\",\"payload\",[{\"type\":\"Vector2\",\"args\":[1.0,2.0]},{\"type\":\"JSONNativeThing\",\"props\":[\"level\",\"i:6\",\"payload\",null,\"script\",null]}],\"script\",null]}");

	// Off by default: the object form is refused without allow_objects.
	{
		ErrorCapture ec;
		EXPECT_EQ(decoded_text(encoded.c_str()).get_type(), Variant::NIL);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"!p_allow_objects\" is true. Returning: Variant()");
	}
	// This Variant must outlive copy, which is a raw pointer: the reference held here keeps the
	// counted object alive. The same goes for payload and inner_copy below.
	const Variant decoded = decoded_text(encoded.c_str(), true);
	const JSONNativeThing *copy = Object::cast_to<JSONNativeThing>(decoded.get_validated_object());
	ASSERT_NE(copy, nullptr);
	// Decoding must build a new object, not hand back the one that was encoded.
	EXPECT_NE(copy, thing.ptr());
	EXPECT_EQ(copy->get_level(), 5);
	const Array payload = copy->get_payload();
	ASSERT_EQ(payload.size(), 2);
	EXPECT_EQ(payload[0], Variant(Vector2(1, 2)));
	const JSONNativeThing *inner_copy = Object::cast_to<JSONNativeThing>(payload[1].get_validated_object());
	ASSERT_NE(inner_copy, nullptr);
	EXPECT_EQ(inner_copy->get_level(), 6);

	// An uncounted object is the caller's to free.
	const Variant plain = decoded_text("{\"type\":\"JSONNativePlain\",\"props\":[\"level\",\"i:9\"]}", true);
	JSONNativePlain *plain_object = Object::cast_to<JSONNativePlain>(plain.get_validated_object());
	ASSERT_NE(plain_object, nullptr);
	EXPECT_EQ(plain_object->get_level(), 9);
	// Comes after the last read of the object, since plain holds no reference that would keep it
	// alive.
	memdelete(plain_object);

	// Objects are allowed for these rows, so it is the later checks that refuse them: a class that
	// cannot be created, an odd "props" list (one entry, 1 % 2 is 1), a missing list, an unknown
	// name and a script path that does not load.
	const struct {
		const char *text;
		const char *error;
		const char *message;
	} refused[] = {
		{ "{\"type\":\"JSONNativeAbstract\",\"props\":[]}", "Condition \"!ClassDB::can_instantiate(dict[\"type\"])\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"JSONNativeThing\",\"props\":[\"level\"]}", "Condition \"props.size() % 2 != 0\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"JSONNativeThing\"}", "Condition \"!dict.has(\"props\")\" is true. Returning: Variant()", "" },
		{ "{\"type\":\"NoSuchClass\",\"props\":[]}", "Method/function failed. Returning: Variant()", "Invalid type \"NoSuchClass\"." },
		// No script can be loaded by path: the object is dropped, a plain one freed.
		{ "{\"type\":\"JSONNativePlain\",\"props\":[\"script\",\"s:res://a.gd\",\"level\",\"i:1\"]}",
				"Condition \"path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")\" is true. Returning: Variant()", "Invalid script path \"res://a.gd\"." },
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.text);
		ErrorCapture ec;
		EXPECT_EQ(decoded_text(c.text, true).get_type(), Variant::NIL);
		// A lower bound, unlike the exact count used for plain values: other reports may come
		// first, and the last one must be the expected refusal.
		ASSERT_GE(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}

	// Created directly from C++, which needs no registered creation function. Encoding still
	// refuses it even with full objects on, because a decoder could not create the class by name.
	Ref<JSONNativeAbstract> abstract;
	abstract.instantiate();
	ErrorCapture ec;
	EXPECT_EQ(JSON::from_native(Variant(abstract.ptr()), true).get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"!ClassDB::can_instantiate(obj->get_class())\" is true. Returning: Variant()");
}

// A script appears in encoded data as a path, either as an object's "script" property or as a
// container's element type. Both uses are checked, first with a path that loads and then with ones
// that do not.
TEST(JSONNative, ScriptPathsLoadThroughTheResourceLoader) {
	register_json_native_classes();
	ScriptLoaderScope scripts;
	const Ref<Script> script = make_path_test_script("res://json_thing.gd");
	// Must come before any decoding, because the path is looked up while the text is decoded.
	scripts.add(script);

	const Variant object = decoded_text("{\"type\":\"JSONNativeThing\",\"props\":[\"script\",\"s:res://json_thing.gd\",\"level\",\"i:3\"]}", true);
	const JSONNativeThing *thing = Object::cast_to<JSONNativeThing>(object.get_validated_object());
	ASSERT_NE(thing, nullptr);
	// Compares pointers, so the object must carry the very script that was added and not another
	// one loaded from the same path. The level listed after the script must still be set.
	EXPECT_EQ(thing->get_script().get_validated_object(), script.ptr());
	EXPECT_EQ(thing->get_level(), 3);

	// A script path as element type fills in three things: the builtin type OBJECT, a native class
	// name and the script itself. They are kept even though the array has no elements.
	const Array typed = decoded_text("{\"type\":\"Array\",\"elem_type\":\"res://json_thing.gd\",\"args\":[]}", true);
	EXPECT_EQ(typed.get_typed_builtin(), uint32_t(Variant::OBJECT));
	EXPECT_EQ(typed.get_typed_class_name(), StringName("RefCounted"));
	EXPECT_EQ(typed.get_typed_script().get_validated_object(), script.ptr());

	const struct {
		const char *text;
		const char *error;
		const char *message;
	} refused[] = {
		{ "{\"type\":\"JSONNativePlain\",\"props\":[\"script\",\"s:/tmp/json_thing.gd\"]}",
				"Condition \"path.is_empty() || !path.begins_with(\"res://\") || !ResourceLoader::exists(path, \"Script\")\" is true. Returning: Variant()", "Invalid script path \"/tmp/json_thing.gd\"." },
		{ "{\"type\":\"JSONNativePlain\",\"props\":[\"script\",\"s:res://not_a_script.gd\"]}",
				"Condition \"script.is_null()\" is true. Returning: Variant()", "Can't load script at path \"res://not_a_script.gd\"." },
		{ "{\"type\":\"Array\",\"elem_type\":\"res://missing.gd\",\"args\":[]}",
				"Condition \"!ResourceLoader::exists(type_name, \"Script\")\" is true. Returning: false", "Invalid script path \"res://missing.gd\"." },
		{ "{\"type\":\"Dictionary\",\"value_type\":\"res://not_a_script.gd\",\"args\":[]}",
				"Condition \"script.is_null()\" is true. Returning: false", "Can't load script at path \"res://not_a_script.gd\"." },
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.text);
		ErrorCapture ec;
		EXPECT_EQ(decoded_text(c.text, true).get_type(), Variant::NIL);
		bool reported = false;
		// Searches the whole list of reports and not just the last, so a failed load may add
		// errors of its own before or after the expected one.
		for (const ErrorCapture::Report &report : ec.reports()) {
			reported = reported || (report.error == c.error && report.message == c.message);
		}
		EXPECT_TRUE(reported);
	}
}
