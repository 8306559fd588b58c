/*
 * These tests read the text form of values and check the result at three levels: single tokens,
 * whole values, and section headings with assignments. Most cases sit in tables pairing a text
 * with the expected value, or with the expected error, message and line. The doubles at the top
 * stand in for object creation, property setting, resource loading and uid lookup; a test installs
 * them through a TextServicesScope, which has to stay alive while the parser needs them. Object
 * and resource forms also need the OBJECTS_ALLOWED policy, so services alone do not unlock them.
 * The last test writes values with VariantWriter and reads them back, tying both directions
 * together.
 */
#include "core/variant/variant_parser.h"

#include "core/io/resource.h"
#include "core/object/class_db.h"
#include "core/object/ref_counted.h"
#include "core/variant/dictionary.h"
#include "tests/core/object/script_stub.h"
#include "tests/core/variant/typed_element_doubles.h"
#include "tests/core/variant/variant_parser_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using parser_test::Parsed;
using parser_test::parse_text;
using parser_test::same_value;
using parser_test::text_of;
using parser_test::TextServicesScope;

namespace {

// Every token of a text, as "kind" or "kind:value", up to the end or the first error (whose
// message ends the list).
std::vector<std::string> tokens_of(const String &p_text, int *r_line = nullptr) {
	VariantParser::StreamString stream(p_text);
	std::vector<std::string> tokens;
	int line = 1;
	// The bound turns a tokenizer that never reaches the end into a failed comparison instead of a
	// hang. The longest expected list in these tests has 10 tokens, so 100 leaves ample room.
	for (int guard = 0; guard < 100; guard++) {
		VariantParser::Token token;
		String error;
		const Error err = VariantParser::get_token(&stream, token, line, error);
		if (err != OK) {
			// A failed read must also mark the token itself, because read_id_resource looks at the
			// token type alone and ignores the returned error.
			EXPECT_EQ(token.type, VariantParser::TK_ERROR);
			tokens.push_back("error:" + utf8_of(error));
			break;
		}
		if (token.type == VariantParser::TK_EOF) {
			break;
		}
		std::string text = VariantParser::tk_name[token.type];
		// The range test needs the value-carrying kinds to stay next to each other in the enum,
		// from TK_IDENTIFIER to TK_COLOR. Values are printed in construct form, so strings show
		// their quotes and a float stays apart from an integer: 1e3 gives "number:1000.0", 12
		// gives "number:12".
		if (token.type >= VariantParser::TK_IDENTIFIER && token.type <= VariantParser::TK_COLOR) {
			text += ":" + utf8_of(token.value.get_construct_string());
		}
		tokens.push_back(text);
	}
	// The line is handed back after an error too, since both ways out of the loop lead here.
	if (r_line) {
		*r_line = line;
	}
	return tokens;
}

// A class the object form can make: it counts its live instances and takes any property.
class ParsedThing : public Object {
	NMCLASS(ParsedThing, Object);

public:
	// The count is shared by every test in the process. An instance left alive by one test would
	// break the exact counts that another one expects.
	static inline int live = 0;
	Dictionary properties;

	ParsedThing() { live++; }
	~ParsedThing() override { live--; }
};

// The reference-counted twin of ParsedThing. Its instance goes away with the last reference, while
// a ParsedThing has to be deleted by hand, so the two together cover both kinds of ownership in
// the object form.
class ParsedCountedThing : public RefCounted {
	NMCLASS(ParsedCountedThing, RefCounted);

public:
	static inline int live = 0;
	Dictionary properties;

	ParsedCountedThing() { live++; }
	~ParsedCountedThing() override { live--; }
};

// Stands in for the class registry. Null for an unknown name is what leads the parser to its
// "Can't instantiate Object()" error; "Nothing" in the failure table takes that way.
Object *instantiate_thing(const StringName &p_class) {
	if (p_class == StringName("Thing")) {
		return memnew(ParsedThing);
	}
	if (p_class == StringName("CountedThing")) {
		return memnew(ParsedCountedThing);
	}
	return nullptr;
}

// Names are stored as String keys, so a test can look a property up with a plain literal. An
// object of neither class is ignored without an error.
void set_thing_property(Object *p_object, const StringName &p_name, const Variant &p_value) {
	if (ParsedThing *thing = cast_to<ParsedThing>(p_object)) {
		thing->properties[String(p_name)] = p_value;
	} else if (ParsedCountedThing *counted = cast_to<ParsedCountedThing>(p_object)) {
		counted->properties[String(p_name)] = p_value;
	}
}

// A script whose instances are Nodes; "valid" says whether it compiled.
class LoadedScript : public StubScript {
public:
	// Starts out true; load_res_path clears it for paths containing "broken".
	bool valid = true;

	StringName get_global_name() const override { return StringName(); }
	// The script counts as its own and only ancestor, so no other script matches it.
	bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
	bool is_valid() const override { return valid; }
	// This name is what TypedContainersOfScripts expects as the class of a container typed by the
	// script.
	StringName get_instance_base_type() const override { return StringName("Node"); }
};

// Resources loaded by path: "res://" paths load as a fresh Resource with that path, ".gd"
// paths as scripts ("broken" in the name: one that did not compile).
Ref<Resource> load_res_path(const String &p_path) {
	if (!p_path.begins_with("res://") || p_path.contains("missing")) {
		return Ref<Resource>();
	}
	if (p_path.ends_with(".gd")) {
		// Each call makes a new object, so loading the same path twice gives two different
		// resources. Tests therefore compare paths and not pointers.
		Ref<LoadedScript> script;
		script.instantiate();
		script->valid = !p_path.contains("broken");
		script->set_path(p_path);
		return script;
	}
	Ref<Resource> resource;
	resource.instantiate();
	resource->set_path(p_path);
	return resource;
}

// An empty result means the uid is unknown. The parser then uses the plain path if the text gave
// one, and otherwise fails with an empty path in its message.
String uid_to_known_path(const String &p_uid) {
	return p_uid == "uid://known" ? String("res://by_uid.tres") : String();
}

// The full set of doubles. A default-made TextServices has none of them, which
// ObjectFormsBuildInstancesAndFreeFailedOnes uses to check that creation then fails with a
// message.
VariantParser::TextServices thing_services() {
	VariantParser::TextServices services;
	services.instantiate = instantiate_thing;
	services.set_property = set_thing_property;
	services.load = load_res_path;
	services.uid_to_path = uid_to_known_path;
	return services;
}

// A resource callback that reads one string id and the closing parenthesis, giving a
// resource whose path is that id; the id "missing" fails the way a missing file does.
Error read_id_resource(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err) {
	// The parser has already read the opening parenthesis when it calls this. The results of both
	// get_token calls can be ignored because a bad token fails the type check that follows it.
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err);
	if (token.type != VariantParser::TK_STRING) {
		r_err = "Expected string id";
		return ERR_PARSE_ERROR;
	}
	const String id = token.value;
	VariantParser::get_token(p_stream, token, r_line, r_err);
	if (token.type != VariantParser::TK_PARENTHESIS_CLOSE) {
		r_err = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	// The failure comes only after the closing parenthesis has been read. The stream then stands
	// just past the form, so a dictionary can go on to its next entry after a missing dependency.
	if (id == "missing") {
		r_err = "Missing dependency";
		// The test picks the error through callback_data, which must point to a living Error
		// whenever a text uses the id "missing". The resource reference is still null at this
		// point.
		return *static_cast<Error *>(p_data);
	}
	r_res.instantiate();
	r_res->set_path(id);
	return OK;
}

} // namespace

TEST(VariantParserTokens, KindsAndValues) {
	const struct {
		const char *text;
		std::vector<std::string> tokens;
	} cases[] = {
		{ "", {} },
		{ "  \t\r\n ; comment only", {} },
		{ "{}[]():,.=", { "'{'", "'}'", "'['", "']'", "'('", "')'", "':'", "','", "'.'", "'='" } },
		{ "abc_1", { "identifier:\"abc_1\"" } },
		{ "abc)", { "identifier:\"abc\"", "')'" } },
		{ "-inf", { "identifier:\"-inf\"" } },
		{ "12 -12 12.5 1e3 1.", { "number:12", "number:-12", "number:12.5", "number:1000.0", "number:1.0" } },
		{ ".5", { "'.'", "number:5" } },
		{ "1e5-3", { "number:100000.0", "number:-3" } },
		{ "1.5.3", { "number:1.5", "'.'", "number:3" } },
		{ "0x1F 1_000", { "number:0", "identifier:\"x1F\"", "number:1", "identifier:\"_000\"" } },
		{ "9223372036854775807", { "number:9223372036854775807" } },
		{ "#ff8000,", { "color:Color(1, 0.5019608, 0, 1)", "','" } },
		// The end of the text ends a colour like any other character.
		{ "#ff0000", { "color:Color(1, 0, 0, 1)" } },
		{ "\"a\\\"b\\\\c\"", { "string:\"a\\\"b\\\\c\"" } },
		{ "&\"name\" @\"other\"", { "string_name:&\"name\"", "string_name:&\"other\"" } },
		{ "\"\\uD83D\\uDE00\" \"\\U01F600\"", { "string:\"\U0001F600\"", "string:\"\U0001F600\"" } },
		{ "- x", { "error:Unexpected character" } },
		{ "-", { "error:Unexpected character" } },
		{ "é", { "error:Unexpected character" } },
		{ "&x", { "error:Expected '\"' after '&'" } },
		{ "\"open", { "error:Unterminated string" } },
		{ "\"open\\", { "error:Unterminated string" } },
		{ "\"\\u12G4\"", { "error:Malformed hex constant in string" } },
		{ "\"\\uDE00\"", { "error:Invalid UTF-16 sequence in string, unpaired trail surrogate" } },
		{ "\"\\uD83Dx\"", { "error:Invalid UTF-16 sequence in string, unpaired lead surrogate" } },
		{ "\"\\uD83D\"", { "error:Invalid UTF-16 sequence in string, unpaired lead surrogate" } },
	};
	for (const auto &c : cases) {
		// Decoding the table text first makes "é" one character for the tokenizer, so the case
		// gives one error and not a matter of single bytes.
		EXPECT_EQ(tokens_of(String::utf8(c.text)), c.tokens) << c.text;
	}
}

TEST(VariantParserTokens, EscapesOfControlCharactersComeBack) {
	// The writer escapes 7 and 11 as \a and \v; they must read back as the same characters.
	const String written = "\"\\a\\b\\t\\n\\v\\f\\r\"";
	VariantParser::StreamString stream(written);
	VariantParser::Token token;
	int line = 1;
	String error;
	ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
	// Codes 7 to 13 in the order of the escapes: \a is 7, \b 8, \t 9, \n 10, \v 11, \f 12 and \r
	// 13.
	const String expected = String::chr(7) + String::chr(8) + String::chr(9) + String::chr(10) + String::chr(11) + String::chr(12) + String::chr(13);
	EXPECT_EQ(String(token.value), expected);
}

TEST(VariantParserTokens, LinesCountedAndLongTokensWhole) {
	int line = 0;
	// Counting starts at 1 and the text has four line breaks, which gives 5. The break inside the
	// quoted string counts as well and stays part of its value, and the one that ends the comment
	// is not lost.
	EXPECT_EQ(tokens_of("a\n\n; c\n\"x\ny\"", &line), (std::vector<std::string>{ "identifier:\"a\"", "string:\"x\ny\"" }));
	EXPECT_EQ(line, 5);

	// A name of 200 characters must come back as one token with nothing cut off.
	const std::string long_name(200, 'q');
	EXPECT_EQ(tokens_of(String(long_name.c_str())), (std::vector<std::string>{ "identifier:\"" + long_name + "\"" }));
	const std::string long_number = "1" + std::string(150, '0') + ".5";
	// Only the number of tokens is checked: 151 digits, a period and a 5 must stay together, while
	// the printed form of so large a number is left open.
	EXPECT_EQ(tokens_of(String(long_number.c_str())).size(), 1u);
}

// Reading past the end is no error: it returns OK with TK_EOF however often it is repeated. A
// caller has to look at the token type to know when to stop.
TEST(VariantParserTokens, AfterTheEndEveryReadIsTheEnd) {
	VariantParser::StreamString stream("x");
	VariantParser::Token token;
	int line = 1;
	String error;
	ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
		EXPECT_EQ(token.type, VariantParser::TK_EOF);
	}
}

TEST(VariantParser, LiteralsAndContainers) {
	Dictionary nested;
	nested["a"] = Array({ 1, 2 });
	// One comma after the last element or entry is accepted. In "1 2" only the first value is read
	// and the rest is no error. RID(-1) wraps to the largest unsigned 64-bit id. Both "null" and
	// "nil" give the empty value, and "-inf" and "inf_neg" the same infinity.
	const struct {
		const char *text;
		Variant value;
	} cases[] = {
		{ "42", 42 },
		{ "4.5", 4.5 },
		{ "\"text\"", "text" },
		{ "&\"name\"", StringName("name") },
		{ "#ff0000 ", Color(1, 0, 0, 1) },
		{ "#ff0000", Color(1, 0, 0, 1) },
		{ "1 2", 1 },
		{ "true", true },
		{ "false", false },
		{ "null", Variant() },
		{ "nil", Variant() },
		{ "inf", INF },
		{ "-inf", -INF },
		{ "inf_neg", -INF },
		{ "nan", NAN },
		{ "[]", Array() },
		{ "[1, 2,]", Array({ 1, 2 }) },
		{ "[[1], {}]", Array({ Array({ 1 }), Dictionary() }) },
		{ "{\"a\": [1, 2],}", nested },
		{ "NodePath(\"a/b:c\")", NodePath("a/b:c") },
		{ "RID()", RID() },
		{ "RID(5)", RID::from_uint64(5) },
		{ "RID(-1)", RID::from_uint64(UINT64_MAX) },
		{ "Signal()", Signal() },
		{ "Callable()", Callable() },
	};
	for (const auto &c : cases) {
		const Parsed parsed = parse_text(c.text);
		EXPECT_EQ(parsed.error, OK) << c.text << ": " << parsed.message;
		// Plain equality would not do here, since NaN differs from itself; same_value has to
		// accept the "nan" case.
		EXPECT_TRUE(same_value(parsed.value, c.value)) << c.text << " gave " << text_of(parsed.value);
	}

	// Keys of any form; a key given twice keeps the value given last.
	const Parsed keys = parse_text("{1: \"int\", [1]: \"array\", {}: \"dict\", 1: \"again\"}");
	ASSERT_EQ(keys.error, OK) << keys.message;
	const Dictionary keyed = keys.value;
	// Four entries give three keys, because the second 1 replaces the value of the first.
	EXPECT_EQ(keyed.size(), 3);
	EXPECT_EQ(String(keyed[1]), "again");
	// The keys looked up here are new containers, so they are found by content and not by
	// identity.
	EXPECT_EQ(String(keyed[Array({ 1 })]), "array");
	EXPECT_EQ(String(keyed[Dictionary()]), "dict");
}

// A text with nothing but blanks and comments is told apart from a broken one by ERR_FILE_EOF. A
// caller reading value after value can use that code to stop, and must not expect a message with
// it.
TEST(VariantParser, EmptyTextsLeaveTheValueAlone) {
	for (const char *text : { "", "   ", "; only a comment", "\n\n; c\n" }) {
		VariantParser::StreamString stream(text);
		// The presets make a stray write visible: neither the value nor the message may change
		// when there is nothing to read.
		Variant value = 7;
		String error = "untouched";
		int line = 1;
		EXPECT_EQ(VariantParser::parse(&stream, value, error, line), ERR_FILE_EOF) << text;
		EXPECT_EQ(int(value), 7);
		EXPECT_EQ(error, "untouched");
	}
}

TEST(VariantParser, ErrorsWithTheirMessagesAndLines) {
	// Token names bring their own quotes, hence the doubled ones in "got '']''"; EOF has none.
	// "[1" ends right after a value and counts as corrupt, while in "[1 " a blank still follows,
	// so the end turns up where a comma is due and gives a parse error. A bare Resource is a type
	// name only before the separator that belongs there: "]" for an array or a dictionary value,
	// "," for a dictionary key. That is why "Array[Resource, int]" and "Dictionary[Resource]" ask
	// for a parenthesis.
	const struct {
		const char *text;
		Error error;
		const char *message;
		int line;
	} cases[] = {
		{ "True", ERR_PARSE_ERROR, "Unexpected identifier 'True'", 1 },
		{ "-nan", ERR_PARSE_ERROR, "Unexpected identifier '-nan'", 1 },
		{ "vector2(1, 2)", ERR_PARSE_ERROR, "Unexpected identifier 'vector2'", 1 },
		{ "]", ERR_PARSE_ERROR, "Expected value, got '']''", 1 },
		{ ",", ERR_PARSE_ERROR, "Expected value, got '',''", 1 },
		{ "[1 2]", ERR_PARSE_ERROR, "Expected ','", 1 },
		{ "[,]", ERR_PARSE_ERROR, "Expected value, got '',''", 1 },
		{ "[1,,2]", ERR_PARSE_ERROR, "Expected value, got '',''", 1 },
		{ "[1", ERR_FILE_CORRUPT, "Unexpected EOF while parsing array", 1 },
		{ "[1 ", ERR_PARSE_ERROR, "Expected ','", 1 },
		{ "[", ERR_PARSE_ERROR, "Expected value, got 'EOF'", 1 },
		{ "[\n\n!]", ERR_PARSE_ERROR, "Unexpected character", 3 },
		{ "{\"a\" 1}", ERR_PARSE_ERROR, "Expected ':'", 1 },
		{ "{\"a\": 1 \"b\": 2}", ERR_PARSE_ERROR, "Expected '}' or ','", 1 },
		{ "{\"a\": 1", ERR_FILE_CORRUPT, "Unexpected EOF while parsing dictionary", 1 },
		{ "\"open\n\nstring", ERR_PARSE_ERROR, "Unterminated string", 3 },
		{ "Vector2()", ERR_PARSE_ERROR, "Expected 2 arguments for constructor", 1 },
		{ "Vector2(1, 2, 3)", ERR_PARSE_ERROR, "Expected 2 arguments for constructor", 1 },
		{ "Vector2(1,)", ERR_PARSE_ERROR, "Expected float in constructor", 1 },
		{ "Vector2(1 2)", ERR_PARSE_ERROR, "Expected ',' or ')' in constructor", 1 },
		{ "Vector2[1, 2]", ERR_PARSE_ERROR, "Expected '(' in constructor", 1 },
		{ "Vector2(true, 1)", ERR_PARSE_ERROR, "Expected float in constructor", 1 },
		{ "Vector2(!, 1)", ERR_PARSE_ERROR, "Expected float in constructor", 1 },
		{ "Color(1, 1, 1)", ERR_PARSE_ERROR, "Expected 4 arguments for constructor", 1 },
		{ "Transform3D(1)", ERR_PARSE_ERROR, "Expected 12 arguments for constructor", 1 },
		{ "PackedByteArray(\"!!!!\")", ERR_PARSE_ERROR, "Invalid base64-encoded string", 1 },
		{ "PackedByteArray(\"AQID\", 1)", ERR_PARSE_ERROR, "Expected ')' in constructor", 1 },
		{ "PackedByteArray(&\"AQID\")", ERR_PARSE_ERROR, "Expected base64 string, or list of numbers in constructor", 1 },
		{ "PackedByteArray(1, x)", ERR_PARSE_ERROR, "Expected number in constructor", 1 },
		{ "PackedByteArray(1, \"a\")", ERR_PARSE_ERROR, "Expected number in constructor", 1 },
		{ "PackedStringArray(\"a\" \"b\")", ERR_PARSE_ERROR, "Expected ',' or ')'", 1 },
		{ "PackedStringArray(1)", ERR_PARSE_ERROR, "Expected string", 1 },
		{ "PackedStringArray[]", ERR_PARSE_ERROR, "Expected '('", 1 },
		{ "NodePath(&\"a\")", ERR_PARSE_ERROR, "Expected string as argument for NodePath()", 1 },
		{ "NodePath(\"a\"", ERR_PARSE_ERROR, "Expected ')'", 1 },
		{ "RID(x)", ERR_PARSE_ERROR, "Expected number as argument or ')'", 1 },
		{ "Signal(1)", ERR_PARSE_ERROR, "Expected ')'", 1 },
		{ "Callable(1)", ERR_PARSE_ERROR, "Expected ')'", 1 },
		{ "Array(int)", ERR_PARSE_ERROR, "Expected '['", 1 },
		{ "Array[1]", ERR_PARSE_ERROR, "Expected type identifier", 1 },
		{ "Array[!]", ERR_PARSE_ERROR, "Expected type identifier", 1 },
		{ "Array[int][1]", ERR_PARSE_ERROR, "Expected '('", 1 },
		{ "Array[int]({})", ERR_PARSE_ERROR, "Expected '['", 1 },
		{ "Array[int]([1]", ERR_PARSE_ERROR, "Expected ')'", 1 },
		{ "Array[ExtResource]([])", ERR_PARSE_ERROR, "Expected '('", 1 },
		{ "Array[Resource, int]", ERR_PARSE_ERROR, "Expected '('", 1 },
		{ "Dictionary[String int]", ERR_PARSE_ERROR, "Expected ',' after key type", 1 },
		{ "Dictionary[String, 1]", ERR_PARSE_ERROR, "Expected type identifier for value", 1 },
		{ "Dictionary[int, String]([])", ERR_PARSE_ERROR, "Expected '{'", 1 },
		{ "Dictionary[Resource]", ERR_PARSE_ERROR, "Expected '('", 1 },
	};
	for (const auto &c : cases) {
		VariantParser::StreamString stream(c.text);
		Variant value = 7;
		String message;
		int line = 1;
		EXPECT_EQ(VariantParser::parse(&stream, value, message, line), c.error) << c.text;
		EXPECT_EQ(utf8_of(message), c.message) << c.text;
		EXPECT_EQ(line, c.line) << c.text;
		EXPECT_TRUE(same_value(value, 7)) << c.text << ": a failed parse stores nothing";
	}
}

TEST(VariantParser, ConstructorForms) {
	Basis basis;
	// The nine numbers of a basis are written row by row, so 1, 2, 3 fill the first row. The 3D
	// transform puts its origin after them as numbers 10 to 12.
	basis.rows[0] = Vector3(1, 2, 3);
	basis.rows[1] = Vector3(4, 5, 6);
	basis.rows[2] = Vector3(7, 8, 9);
	Transform3D transform(basis, Vector3(10, 11, 12));
	Transform2D transform2d;
	// The 2D transform is written column by column, unlike the 3D one: 1, 2 is the first column
	// and 5, 6 the last, the origin.
	transform2d.columns[0] = Vector2(1, 2);
	transform2d.columns[1] = Vector2(3, 4);
	transform2d.columns[2] = Vector2(5, 6);
	PackedByteArray bytes;
	// Expected from PackedByteArray(256, -1, 1.5): numbers lose their fraction and keep the low
	// eight bits, so 256 becomes 0, -1 becomes 255 and 1.5 becomes 1.
	bytes.push_back(0);
	bytes.push_back(255);
	bytes.push_back(1);
	PackedByteArray aqid;
	aqid.push_back(1);
	aqid.push_back(2);
	aqid.push_back(3);
	PackedInt64Array nan_int;
	// NaN has no integer value; the expected result is the smallest one, for 64 bits here and for
	// 32 bits in the Vector2i cases.
	nan_int.push_back(INT64_MIN);
	PackedFloat64Array wide;
	// As a double, 0.1 is not the same number as 0.1f. The two arrays therefore show which width
	// each constructor name stores: PoolRealArray and FloatArray give the 32-bit kind.
	wide.push_back(0.1);
	PackedFloat32Array narrow;
	narrow.push_back(0.1f);
	PackedVector2Array one_vector;
	// Numbers are grouped into elements and an incomplete last group is dropped: three numbers
	// make one Vector2, and seven make one Color.
	one_vector.push_back(Vector2(1, 2));
	PackedColorArray one_color;
	one_color.push_back(Color(1, 2, 3, 4));
	PackedStringArray strings;
	strings.push_back("a");
	strings.push_back("b");

	// Several names lead to one type, such as Quat, Rect3, Matrix3 and Matrix32. Integer vectors
	// cut the fraction towards zero, so 1.9 and -1.9 become 1 and -1, and keep the low 32 bits of
	// a larger number: 4294967297 is 2^32 + 1 and becomes 1. Infinity becomes INT32_MIN.
	const struct {
		const char *text;
		Variant value;
	} cases[] = {
		{ "Vector2(inf, inf_neg)", Vector2(INFR, -INFR) },
		{ "Vector2(-inf, nan)", Vector2(-INFR, NANR) },
		{ "Vector2i(1.9, -1.9)", Vector2i(1, -1) },
		{ "Vector2i(4294967297, inf)", Vector2i(1, INT32_MIN) },
		{ "Vector2i(nan, 0)", Vector2i(INT32_MIN, 0) },
		{ "Rect2(1, 2, 3, 4)", Rect2(1, 2, 3, 4) },
		{ "Rect2i(1, 2, 3, 4)", Rect2i(1, 2, 3, 4) },
		{ "Vector3(1, 2, 3)", Vector3(1, 2, 3) },
		{ "Vector4i(1, 2, 3, 4)", Vector4i(1, 2, 3, 4) },
		{ "Plane(0, 1, 0, 2)", Plane(0, 1, 0, 2) },
		{ "Quat(1, 2, 3, 4)", Quaternion(1, 2, 3, 4) },
		{ "Rect3(1, 2, 3, 4, 5, 6)", ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9)", basis },
		{ "Transform(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)", transform },
		{ "Matrix32(1, 2, 3, 4, 5, 6)", transform2d },
		{ "Color(1, 0.5, 0, 1)", Color(1, 0.5, 0, 1) },
		{ "PackedByteArray(256, -1, 1.5)", bytes },
		{ "PackedByteArray(\"AQID\")", aqid },
		{ "PackedByteArray(\"\")", PackedByteArray() },
		{ "PackedByteArray()", PackedByteArray() },
		{ "PackedInt64Array(nan)", nan_int },
		{ "PackedFloat64Array(0.1)", wide },
		{ "PoolRealArray(0.1)", narrow },
		{ "FloatArray(0.1)", narrow },
		{ "PackedVector2Array(1, 2, 3)", one_vector },
		{ "PackedVector2Array()", PackedVector2Array() },
		{ "ColorArray(1, 2, 3, 4, 5, 6, 7)", one_color },
		{ "PackedStringArray()", PackedStringArray() },
		{ "PackedStringArray(\"a\", \"b\",)", strings },
		{ "IntArray(1, 2)", Variant(PackedInt32Array({ 1, 2 })) },
	};
	for (const auto &c : cases) {
		const Parsed parsed = parse_text(c.text);
		EXPECT_EQ(parsed.error, OK) << c.text << ": " << parsed.message;
		EXPECT_TRUE(same_value(parsed.value, c.value)) << c.text << " gave " << text_of(parsed.value) << ", not " << text_of(c.value);
	}
	// The axes of a Basis are its columns.
	const Basis parsed_basis = parse_text("Basis(1, 2, 3, 4, 5, 6, 7, 8, 9)").value;
	// With 1 to 9 filling the rows, the first column holds the first number of each row: 1, 4 and
	// 7.
	EXPECT_EQ(parsed_basis.get_column(0), Vector3(1, 4, 7));
}

TEST(VariantParser, TypedContainers) {
	// Runs before any text names a class. A class that cannot be found does not fail the parse but
	// leaves the array untyped, as NoSuchClass shows below.
	typed_doubles::register_classes();
	// Collects errors that are reported on the side and not returned by the parser; the misfit
	// case needs it, as its parse returns OK.
	ErrorCapture capture;

	const Parsed ints = parse_text("Array[int]([1, 2])");
	ASSERT_EQ(ints.error, OK) << ints.message;
	const Array int_array = ints.value;
	EXPECT_EQ(int_array.get_typed_builtin(), Variant::INT);
	EXPECT_EQ(int_array.size(), 2);

	const Parsed objects = parse_text("Array[Object]([])");
	EXPECT_EQ(Array(objects.value).get_typed_builtin(), Variant::OBJECT);
	// Object itself sets no class limit, so the element type is OBJECT with an empty class name,
	// whereas Node below is kept by name.
	EXPECT_EQ(Array(objects.value).get_typed_class_name(), StringName());

	const Parsed nodes = parse_text("Array[Node]([])");
	EXPECT_EQ(Array(nodes.value).get_typed_class_name(), StringName("Node"));

	// A bare "Resource" is the engine class, even where objects are refused.
	const Parsed resources = parse_text("Array[Resource]([])");
	ASSERT_EQ(resources.error, OK) << resources.message;
	EXPECT_EQ(resources.message, "");
	EXPECT_EQ(Array(resources.value).get_typed_class_name(), StringName("Resource"));

	const Parsed unknown = parse_text("Array[NoSuchClass]([1, \"a\"])");
	ASSERT_EQ(unknown.error, OK);
	// The unknown type is dropped but the elements are not, which is why a number and a string can
	// both stay.
	EXPECT_FALSE(Array(unknown.value).is_typed());
	EXPECT_EQ(Array(unknown.value).size(), 2);

	// An element that does not fit is reported by the array; the form still succeeds.
	const Parsed misfit = parse_text("Array[int]([{}])");
	ASSERT_EQ(misfit.error, OK);
	EXPECT_EQ(Array(misfit.value).size(), 0);
	EXPECT_EQ(Array(misfit.value).get_typed_builtin(), Variant::INT);
	EXPECT_FALSE(capture.empty());

	const Parsed typed_dict = parse_text("Dictionary[String, int]({\"a\": 1})");
	ASSERT_EQ(typed_dict.error, OK) << typed_dict.message;
	const Dictionary dict = typed_dict.value;
	EXPECT_EQ(dict.get_typed_key_builtin(), Variant::STRING);
	EXPECT_EQ(dict.get_typed_value_builtin(), Variant::INT);
	EXPECT_EQ(int(dict["a"]), 1);

	const Dictionary resource_keys = parse_text("Dictionary[Resource, int]({})").value;
	EXPECT_EQ(resource_keys.get_typed_key_class_name(), StringName("Resource"));
	const Dictionary resource_values = parse_text("Dictionary[int, Resource]({})").value;
	EXPECT_EQ(resource_values.get_typed_value_class_name(), StringName("Resource"));
	// Variant as a type name means no limit on that side, stored as NIL. With Variant on both
	// sides the dictionary is not typed at all.
	const Dictionary variant_keys = parse_text("Dictionary[Variant, int]({})").value;
	EXPECT_EQ(variant_keys.get_typed_key_builtin(), Variant::NIL);
	EXPECT_EQ(variant_keys.get_typed_value_builtin(), Variant::INT);
	EXPECT_FALSE(Dictionary(parse_text("Dictionary[Variant, Variant]({})").value).is_typed());
}

TEST(VariantParser, ObjectFormsAreRefusedUnlessAllowed) {
	const TextServicesScope services(thing_services());
	// The services are installed and could serve these forms, so the refusal comes from the
	// default policy alone. It holds at any place in a text: on its own, in an array, as a
	// dictionary value or as an element type.
	const struct {
		const char *text;
		const char *message;
	} refused[] = {
		{ "Object(Thing,\"a\":1)", "Object() is refused: this text may not create objects" },
		{ "[Object(Thing,)]", "Object() is refused: this text may not create objects" },
		{ "Resource(\"res://a.tres\")", "Resource() is refused: this text may not load resources" },
		{ "ExtResource(\"1\")", "ExtResource() is refused: this text may not load resources" },
		{ "{\"k\": SubResource(\"1\")}", "SubResource() is refused: this text may not load resources" },
		{ "Array[Resource(\"res://s.gd\")]([])", "Resource() is refused: this text may not load resources" },
	};
	for (const auto &c : refused) {
		// The count is taken afresh for each case, so the check speaks only about instances left
		// behind by this parse.
		const int before = ParsedThing::live;
		const Parsed parsed = parse_text(c.text);
		EXPECT_EQ(parsed.error, ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(parsed.message, c.message) << c.text;
		EXPECT_EQ(ParsedThing::live, before) << c.text;
	}
}

TEST(VariantParser, ObjectFormsBuildInstancesAndFreeFailedOnes) {
	const TextServicesScope services(thing_services());
	const VariantParser::ObjectPolicy allowed = VariantParser::OBJECTS_ALLOWED;

	const Parsed made = parse_text("Object(Thing,\"a\":1,\"b\":[2],)", allowed);
	ASSERT_EQ(made.error, OK) << made.message;
	// The value hands over a plain Object that it does not own, so from here on the test is
	// responsible for freeing it.
	ParsedThing *thing = cast_to<ParsedThing>(made.value.get_validated_object());
	ASSERT_NE(thing, nullptr);
	EXPECT_EQ(int(thing->properties["a"]), 1);
	EXPECT_TRUE(same_value(thing->properties["b"], Array({ 2 })));
	// Without this the instance would outlive the parsed value, and the checks for zero live
	// instances below would fail.
	memdelete(thing);

	const Parsed bare = parse_text("Object(Thing,)", allowed);
	ASSERT_EQ(bare.error, OK);
	// The comma after the type is required even when no property follows, and an object made
	// without properties needs freeing just the same.
	memdelete(bare.value.get_validated_object());

	const Parsed counted = parse_text("Object(CountedThing,\"x\":1)", allowed);
	ASSERT_EQ(counted.error, OK);
	// The parsed value lives to the end of the test and keeps this one instance alive. That is why
	// the failure loop expects a count of 1 for the counted class and 0 for the plain one.
	EXPECT_EQ(ParsedCountedThing::live, 1);

	// The errors strike at different stages: before an instance exists, as with a missing comma or
	// an unknown class, and after it was made, as with a bad property value inside a nested array.
	// In the later ones the parser has to free what it made, since the caller never gets to see
	// it.
	const struct {
		const char *text;
		Error error;
		const char *message;
	} failures[] = {
		{ "Object(Thing)", ERR_PARSE_ERROR, "Expected ',' after object type" },
		{ "Object(Thing, 1: 2)", ERR_PARSE_ERROR, "Expected property name as string" },
		{ "Object(Thing, \"a\" 2)", ERR_PARSE_ERROR, "Expected ':'" },
		{ "Object(Thing, \"a\": 2 \"b\")", ERR_PARSE_ERROR, "Expected ',' or ')'" },
		{ "Object(Thing, \"a\": 2", ERR_FILE_CORRUPT, "Unexpected EOF while parsing Object()" },
		{ "Object(Thing, \"a\": 2, ", ERR_PARSE_ERROR, "Expected property name as string" },
		{ "Object(Thing, \"a\": [1 2])", ERR_PARSE_ERROR, "Expected ','" },
		{ "Object(CountedThing, \"a\": ]", ERR_PARSE_ERROR, "Expected value, got '']''" },
		{ "Object(1)", ERR_PARSE_ERROR, "Expected identifier with type of object" },
		{ "Object(Nothing,)", ERR_PARSE_ERROR, "Can't instantiate Object() of type 'Nothing'" },
	};
	for (const auto &c : failures) {
		const Parsed parsed = parse_text(c.text, allowed);
		EXPECT_EQ(parsed.error, c.error) << c.text;
		EXPECT_EQ(parsed.message, c.message) << c.text;
		// The instance the failed form made is freed, counted or not.
		EXPECT_EQ(ParsedThing::live, 0) << c.text;
		EXPECT_EQ(ParsedCountedThing::live, 1) << c.text;
	}

	// This scope sits inside the first one and takes over from it. With no way to create objects,
	// even a class that worked above must give the ordinary error.
	const TextServicesScope no_services{ VariantParser::TextServices() };
	EXPECT_EQ(parse_text("Object(Thing,)", allowed).message, "Can't instantiate Object() of type 'Thing'");
}

TEST(VariantParser, ReferenceFormsLoadDirectlyOrThroughCallbacks) {
	const TextServicesScope services(thing_services());
	const VariantParser::ObjectPolicy allowed = VariantParser::OBJECTS_ALLOWED;

	const auto loaded_path = [&](const char *p_text) {
		const Parsed parsed = parse_text(p_text, allowed);
		EXPECT_EQ(parsed.error, OK) << p_text << ": " << parsed.message;
		const Resource *resource = cast_to<Resource>(parsed.value.get_validated_object());
		return resource ? utf8_of(resource->get_path()) : std::string("<none>");
	};
	// The uid and the plain path may come in either order. A uid that resolves wins over the path,
	// and one that does not leaves the path in use.
	EXPECT_EQ(loaded_path("Resource(\"res://a.tres\")"), "res://a.tres");
	EXPECT_EQ(loaded_path("Resource(\"uid://known\", \"res://fallback.tres\")"), "res://by_uid.tres");
	EXPECT_EQ(loaded_path("Resource(\"res://fallback.tres\", \"uid://unknown\")"), "res://fallback.tres");
	EXPECT_EQ(loaded_path("ExtResource(\"res://ext.tres\")"), "res://ext.tres");

	// At most one of each kind of path is allowed. When loading fails the message names both parts
	// even if one is empty, which explains the two blanks after "path:" in the uid case and the
	// blank at the end of the other.
	const struct {
		const char *text;
		const char *message;
	} failures[] = {
		{ "Resource(1)", "Expected string as argument for Resource()" },
		{ "Resource(\"res://a.tres\", 1)", "Expected string in Resource reference" },
		{ "Resource(\"uid://a\", \"uid://b\")", "Two uid:// paths in one Resource reference" },
		{ "Resource(\"res://a\", \"res://b\")", "Two non-uid paths in one Resource reference" },
		{ "Resource(\"uid://unknown\")", "Can't load resource at path:  with uid: uid://unknown" },
		{ "ExtResource(\"1\")", "Can't load resource at path: 1 with uid: " },
		{ "Resource(\"res://a.tres\" \"x\")", "Expected ')'" },
	};
	for (const auto &c : failures) {
		const Parsed parsed = parse_text(c.text, allowed);
		EXPECT_EQ(parsed.error, ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(parsed.message, c.message) << c.text;
	}

	// The callbacks reach this variable through a pointer. Giving it another value further down
	// changes what they return without setting them up again.
	Error missing_error = ERR_FILE_MISSING_DEPENDENCIES;
	VariantParser::ResourceParser callbacks;
	callbacks.callback_data = &missing_error;
	// Both forms share one function, so any difference between ExtResource and SubResource below
	// comes from the parser and not from the callback.
	callbacks.ext_resource_callback = read_id_resource;
	callbacks.sub_resource_callback = read_id_resource;

	const Parsed through_callback = parse_text("SubResource(\"sub_1\")", allowed, &callbacks);
	ASSERT_EQ(through_callback.error, OK);
	EXPECT_EQ(cast_to<Resource>(through_callback.value.get_validated_object())->get_path(), "sub_1");
	// "Resource" has no callback in this record and is loaded directly.
	EXPECT_EQ(parse_text("Resource(\"res://direct.tres\")", allowed, &callbacks).error, OK);

	// A missing dependency is kept as null inside a dictionary, and fails arrays and keys.
	const Parsed in_dictionary = parse_text("{\"a\": ExtResource(\"missing\"), \"b\": 2}", allowed, &callbacks);
	ASSERT_EQ(in_dictionary.error, OK);
	// The result is OK and yet the message is filled in, so a caller has to judge by the error
	// code and not by an empty message.
	EXPECT_EQ(in_dictionary.message, "Missing dependency");
	EXPECT_TRUE(same_value(Dictionary(in_dictionary.value)["a"], Variant()));
	// The entry after the missing one is still read, which needs the callback to have used up its
	// own closing parenthesis.
	EXPECT_EQ(int(Dictionary(in_dictionary.value)["b"]), 2);
	EXPECT_EQ(parse_text("[ExtResource(\"missing\")]", allowed, &callbacks).error, ERR_FILE_MISSING_DEPENDENCIES);
	EXPECT_EQ(parse_text("{ExtResource(\"missing\"): 1}", allowed, &callbacks).error, ERR_FILE_MISSING_DEPENDENCIES);

	// A missing external file is success for ExtResource, a failure for SubResource.
	missing_error = ERR_FILE_NOT_FOUND;
	const Parsed tolerated = parse_text("ExtResource(\"missing\")", allowed, &callbacks);
	EXPECT_EQ(tolerated.error, OK);
	// The callback failed before it made a resource, so the value has the object type but holds no
	// object.
	EXPECT_EQ(tolerated.value.get_type(), Variant::OBJECT);
	EXPECT_EQ(parse_text("SubResource(\"missing\")", allowed, &callbacks).error, ERR_FILE_NOT_FOUND);
}

TEST(VariantParser, TypedContainersOfScripts) {
	typed_doubles::register_classes();
	const TextServicesScope services(thing_services());
	const VariantParser::ObjectPolicy allowed = VariantParser::OBJECTS_ALLOWED;

	const Parsed scripted = parse_text("Array[Resource(\"res://node.gd\")]([])", allowed);
	ASSERT_EQ(scripted.error, OK) << scripted.message;
	const Array array = scripted.value;
	// The text names only a script. The class name comes from the script's instance base type, and
	// the script itself is kept as a further limit on the elements.
	EXPECT_EQ(array.get_typed_builtin(), Variant::OBJECT);
	EXPECT_EQ(array.get_typed_class_name(), StringName("Node"));
	EXPECT_EQ(Script::from_variant(array.get_typed_script())->get_path(), "res://node.gd");

	const Dictionary values = parse_text("Dictionary[int, ExtResource(\"res://node.gd\")]({})", allowed).value;
	EXPECT_EQ(values.get_typed_value_class_name(), StringName("Node"));

	// A script that did not compile, or a resource that is no script, leaves the side untyped.
	for (const char *text : { "Array[Resource(\"res://broken.gd\")]([1])", "Array[Resource(\"res://plain.tres\")]([1])" }) {
		const Parsed parsed = parse_text(text, allowed);
		ASSERT_EQ(parsed.error, OK) << text << ": " << parsed.message;
		// As with an unknown class name, the parse succeeds and the element stays, here a number
		// that a container of nodes could not hold.
		EXPECT_FALSE(Array(parsed.value).is_typed()) << text;
		EXPECT_EQ(Array(parsed.value).size(), 1) << text;
	}
}

TEST(VariantParser, DeepNestingFailsCleanly) {
	// As deep as the writer ever nests, and deeper up to the limit, parses.
	std::string ok_text = std::string(VariantParser::MAX_PARSE_DEPTH, '[') + std::string(VariantParser::MAX_PARSE_DEPTH, ']');
	// Exactly MAX_PARSE_DEPTH open brackets are still allowed; the first case of the table below
	// has one more and must fail.
	EXPECT_EQ(parse_text(ok_text.c_str()).error, OK);
	{
		// The deepest text the writer makes: a container holding itself, cut at its limit.
		ErrorCapture capture;
		Array itself;
		itself.push_back(itself);
		Dictionary holder;
		holder["self"] = itself;
		String text;
		VariantWriter::write_to_string(Array({ holder }), text);
		// The array holds a reference to itself, so its count would never drop to zero. Clearing
		// it breaks the cycle, and may happen only after the text has been written.
		itself.clear();
		EXPECT_EQ(parse_text(text).error, OK);
	}

	// None of these texts closes its brackets, so the depth error has to come before the parser
	// notices the missing end. The long ones would exhaust the call stack if nesting went on
	// unchecked, and they cover arrays, dictionaries and typed arrays in turn, as each form has to
	// count its levels.
	const struct {
		std::string text;
	} cases[] = {
		{ std::string(VariantParser::MAX_PARSE_DEPTH + 1, '[') },
		{ std::string(200000, '[') },
		{ [] {
			std::string text;
			for (int i = 0; i < 100000; i++) {
				text += "{1:";
			}
			return text;
		}() },
		{ [] {
			std::string text;
			for (int i = 0; i < 100000; i++) {
				text += "Array[int]([";
			}
			return text;
		}() },
	};
	for (const auto &c : cases) {
		const Parsed parsed = parse_text(String(c.text.c_str()));
		EXPECT_EQ(parsed.error, ERR_PARSE_ERROR);
		// The number stands in this string itself, while the texts above follow MAX_PARSE_DEPTH;
		// look at both when the limit changes.
		EXPECT_EQ(parsed.message, "Values nested deeper than 128 levels");
	}
}

// A stream keeps its place between calls, so a caller can read values one after another. Nothing
// needs to separate them: "abc" directly after "[2]" is simply the start of the next read.
TEST(VariantParser, ReadsOneValueAndLeavesTheRest) {
	VariantParser::StreamString stream("[1] [2]abc");
	Variant value;
	String error;
	int line = 1;
	ASSERT_EQ(VariantParser::parse(&stream, value, error, line), OK);
	EXPECT_TRUE(same_value(value, Array({ 1 })));
	ASSERT_EQ(VariantParser::parse(&stream, value, error, line), OK);
	EXPECT_TRUE(same_value(value, Array({ 2 })));
	EXPECT_EQ(VariantParser::parse(&stream, value, error, line), ERR_PARSE_ERROR);
	EXPECT_EQ(error, "Unexpected identifier 'abc'");
	// The failed read used up the word "abc", so the next call finds the end and not the same
	// error again.
	EXPECT_EQ(VariantParser::parse(&stream, value, error, line), ERR_FILE_EOF);
}

TEST(VariantParserTags, NormalHeadings) {
	// Dots and colons join the parts of a name and blanks around them are dropped, so "[a . b]" is
	// "a.b". This holds for the name only: once fields have begun, a leading dot is an error. A
	// field given twice keeps its last value, and a text of blanks gives ERR_FILE_EOF without a
	// message.
	const struct {
		const char *text;
		Error error;
		const char *name;
		std::vector<std::string> fields;
		const char *message;
	} cases[] = {
		{ "[node name=1 parent=2]", OK, "node", { "name=1", "parent=2" }, "" },
		{ "[a.b:c]", OK, "a.b:c", {}, "" },
		{ "[a . b]", OK, "a.b", {}, "" },
		{ "[a b=1 b=2]", OK, "a", { "b=2" }, "" },
		{ "[a b=1 .c=2]", ERR_PARSE_ERROR, "", {}, "Expected identifier" },
		{ "[a b c=1]", ERR_PARSE_ERROR, "", {}, "Expected '=' after identifier" },
		{ "[abc", ERR_FILE_CORRUPT, "", {}, "Unexpected EOF while parsing tag 'abc'" },
		{ "[1]", ERR_PARSE_ERROR, "", {}, "Expected identifier (tag name)" },
		{ "x", ERR_PARSE_ERROR, "", {}, "Expected '['" },
		{ "   ", ERR_FILE_EOF, "", {}, "" },
	};
	for (const auto &c : cases) {
		VariantParser::StreamString stream(c.text);
		VariantParser::Tag tag;
		String message;
		int line = 1;
		EXPECT_EQ(VariantParser::parse_tag(&stream, line, message, tag), c.error) << c.text;
		EXPECT_EQ(utf8_of(message), c.message) << c.text;
		// After an error only the code and the message are checked; what the tag holds then is
		// left open.
		if (c.error != OK) {
			continue;
		}
		EXPECT_EQ(utf8_of(tag.name), c.name) << c.text;
		std::vector<std::string> fields;
		// Fields are joined in the order the map gives them and compared as a list, so their order
		// matters: name comes before parent.
		for (const auto &field : tag.fields) {
			fields.push_back(utf8_of(field.key) + "=" + utf8_of(field.value.get_construct_string()));
		}
		EXPECT_EQ(fields, c.fields) << c.text;
	}
}

TEST(VariantParserTags, SimpleHeadingsAndAssignments) {
	// Blanks inside a key vanish, so "a b" becomes "ab", while a quoted string replaces what stood
	// before it. A bracket after the start of a key belongs to it, as in "k[0]". A key without "="
	// before the end counts as the end of the file. In a heading, blanks at both ends are cut and
	// inner ones stay; a backslash before "]" keeps the heading open and remains in the name.
	const struct {
		const char *text;
		Error error;
		const char *assign;
		const char *value;
		const char *tag;
		int line;
	} cases[] = {
		{ "; a comment\n\n  key = 5", OK, "key", "5", "", 3 },
		{ "a b=1", OK, "ab", "1", "", 1 },
		{ "x\"my key\"=1", OK, "my key", "1", "", 1 },
		{ "k[0] = 1", OK, "k[0]", "1", "", 1 },
		{ "=3", OK, "", "3", "", 1 },
		{ "key", ERR_FILE_EOF, "", "", "", 1 },
		{ "; c\n; d", ERR_FILE_EOF, "", "", "", 2 },
		{ "\n\n", ERR_FILE_EOF, "", "", "", 3 },
		{ "[ section name ]", OK, "", "", "section name", 1 },
		{ "[a\\]b]", OK, "", "", "a\\]b", 1 },
		{ "[a\\\\]b]", OK, "", "", "a\\\\]b", 1 },
		{ "[a\nb]", OK, "", "", "a\nb", 1 },
		{ "[open", ERR_PARSE_ERROR, "", "", "", 1 },
		{ "\"open", ERR_PARSE_ERROR, "", "", "", 1 },
	};
	for (const auto &c : cases) {
		VariantParser::StreamString stream(c.text);
		VariantParser::Tag tag;
		// Starts with leftover text because a heading has to clear it: a caller tells a heading
		// from an assignment by the empty key.
		String assign = "stale";
		Variant value;
		String message;
		int line = 1;
		// The last argument selects simple headings, whose name is free text up to the closing
		// bracket. The null before it means there are no resource callbacks.
		const Error err = VariantParser::parse_tag_assign_eof(&stream, line, message, tag, assign, value, nullptr, true);
		EXPECT_EQ(err, c.error) << c.text;
		EXPECT_EQ(line, c.line) << c.text;
		if (err != OK) {
			continue;
		}
		EXPECT_EQ(utf8_of(assign), c.assign) << c.text;
		EXPECT_EQ(utf8_of(tag.name), c.tag) << c.text;
		// Headings have no value to compare. Testing the key alone would skip "=3", where the key
		// is empty but a value was read.
		if (*c.assign || *c.value) {
			EXPECT_EQ(utf8_of(value.get_construct_string()), c.value) << c.text;
		}
	}

	// The table checks codes and lines only, so the message for an unclosed heading is checked
	// here.
	VariantParser::StreamString unterminated("[open");
	VariantParser::Tag tag;
	String assign;
	Variant value;
	String message;
	int line = 1;
	EXPECT_EQ(VariantParser::parse_tag_assign_eof(&unterminated, line, message, tag, assign, value, nullptr, true), ERR_PARSE_ERROR);
	EXPECT_EQ(message, "Unexpected EOF while parsing simple tag");
}

TEST(VariantParserTags, FileStreamsDecodeUtf8) {
	// A file stream hands out bytes; strings and simple headings decode them as UTF-8.
	class ByteStream : public VariantParser::Stream {
	public:
		explicit ByteStream(const char *p_bytes) :
				bytes(p_bytes) {}
		bool is_utf8() const override { return true; }

	protected:
		uint32_t _read_buffer(char32_t *p_buffer, uint32_t p_num_chars) override {
			// Fills the buffer up to the size asked for and returns how many characters were
			// stored, which is less once the closing zero byte is reached.
			uint32_t n = 0;
			while (n < p_num_chars && bytes[pos] != 0) {
				// The cast to an unsigned byte matters where char is signed: 0xC3 would otherwise
				// widen as a negative number and arrive as 0xFFFFFFC3.
				p_buffer[n++] = uint8_t(bytes[pos++]);
			}
			return n;
		}
		bool _is_eof() const override { return bytes[pos] == 0; }

	private:
		// Not owned, so the bytes must outlive the stream; the literals used here do.
		const char *bytes;
		size_t pos = 0;
	};

	for (const char *text : { "\"\xC3\xA9\"", "\"\\u00e9\"", "\"\\\xC3\xA9\"" }) {
		ByteStream stream(text);
		Variant value;
		String message;
		int line = 1;
		ASSERT_EQ(VariantParser::parse(&stream, value, message, line), OK) << text;
		EXPECT_EQ(String(value), String::chr(0xE9)) << text;
	}

	ByteStream heading("[caf\xC3\xA9]");
	VariantParser::Tag tag;
	String assign;
	Variant value;
	String message;
	int line = 1;
	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&heading, line, message, tag, assign, value, nullptr, true), OK);
	EXPECT_EQ(tag.name, String("caf") + String::chr(0xE9));
}

TEST(VariantParser, EveryTypeComesBackAsWritten) {
	typed_doubles::register_classes();
	// Holds both kinds of quotes, a backslash, the codes 1 to 31, a letter outside ASCII and a
	// character beyond 16 bits. It is used as a String, as a StringName and inside a string array,
	// since each is written and read in its own way.
	String controls = "q\"'\\";
	for (char32_t c = 1; c < 32; c++) {
		controls += c;
	}
	controls += String::chr(0xE9) + String::chr(0x1F600);

	Basis basis;
	// Fractions such as 0.1f and exponents such as 3e-7f and 1e30f come back equal only if the
	// writer puts out enough digits.
	basis.rows[0] = Vector3(0.1f, -2, 3e-7f);
	basis.rows[1] = Vector3(4, 1e30f, 6);
	basis.rows[2] = Vector3(7, 8, -0.3f);
	Projection projection;
	for (int i = 0; i < 16; i++) {
		// Goes through the matrix column by column: i = 5 sets entry 1 of column 1 to 5/7, and
		// sevenths have no exact binary form.
		projection.columns[i / 4][i % 4] = real_t(i) / 7;
	}
	Transform2D transform2d;
	transform2d.columns[2] = Vector2(1.5f, -INFR);
	Dictionary dictionary;
	// Keys of four different types share this dictionary, one of them a vector, so keys are tested
	// as fully as values.
	dictionary["b"] = Array({ 1, 2.5, "x" });
	dictionary[StringName("a")] = Dictionary();
	dictionary[3] = -1.5;
	dictionary[Vector2(1, 2)] = PackedByteArray({ 0, 1, 255 });
	Dictionary typed_dictionary;
	// The types are set while the dictionary is still empty, and the entry added next fits them.
	typed_dictionary.set_typed(Variant::STRING, StringName(), Variant(), Variant::INT, StringName(), Variant());
	typed_dictionary["k"] = 1;
	Array typed_array;
	typed_array.set_typed(Variant::OBJECT, "Node", Variant());
	Array nested = Array({ Array({ Array({ Array() }) }), typed_array });

	// The numbers are chosen at the edges: both ends of the integer range, 5e-324 as the smallest
	// positive double, and 1e15 + 1, which needs all 16 digits. Empty and null forms stand next to
	// filled ones because their text has no arguments at all.
	const Variant values[] = {
		Variant(),
		true,
		false,
		int64_t(0),
		std::numeric_limits<int64_t>::min(),
		std::numeric_limits<int64_t>::max(),
		0.0,
		0.1,
		-2.5,
		1e300,
		5e-324,
		1e15 + 1,
		INF,
		-INF,
		NAN,
		controls,
		String(),
		Vector2(0.1f, -1e-30f),
		Vector2i(INT32_MIN, INT32_MAX),
		Rect2(1, 2, 3, 4),
		Rect2i(-1, -2, 3, 4),
		Vector3(INFR, -INFR, NANR),
		Vector3i(1, 2, 3),
		transform2d,
		Vector4(1, 2, 3, 4),
		Vector4i(1, -2, 3, -4),
		Plane(0, 1, 0, 2.25f),
		Quaternion(0.5f, 0.5f, 0.5f, 0.5f),
		::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)),
		basis,
		Transform3D(basis, Vector3(9, 8, 7)),
		projection,
		Color(1, 0.2f, 0.3f, 0.4f),
		StringName(controls),
		StringName(),
		NodePath("a/b:c"),
		NodePath(),
		RID(),
		RID::from_uint64(UINT64_MAX),
		Callable(),
		Signal(),
		dictionary,
		Dictionary(),
		typed_dictionary,
		Array(),
		nested,
		PackedByteArray(),
		PackedByteArray({ 0, 1, 2, 254, 255 }),
		PackedInt32Array({ INT32_MIN, 0, INT32_MAX }),
		PackedInt64Array({ INT64_MIN, 0, INT64_MAX }),
		PackedFloat32Array({ 0.1f, -INFR, NANR }),
		PackedFloat64Array({ 0.1, 1e300, -INF }),
		PackedStringArray({ controls, "", "b" }),
		PackedVector2Array({ Vector2(1, 2), Vector2(3, 4) }),
		PackedVector3Array({ Vector3(1, 2, 3) }),
		PackedColorArray({ Color(0.1f, 0.2f, 0.3f, 0.4f) }),
		PackedVector4Array({ Vector4(1, 2, 3, 4) }),
	};
	// The flag is passed to the writer only. Whatever text it chooses in either mode, the parser
	// gets no hint about it and must give back the same value.
	for (bool compat : { true, false }) {
		for (const Variant &value : values) {
			String text;
			ASSERT_EQ(VariantWriter::write_to_string(value, text, nullptr, nullptr, compat), OK);
			// Parsed under the default policy, so the array typed as Node has to come back without
			// permission to load or create objects.
			const Parsed parsed = parse_text(text);
			EXPECT_EQ(parsed.error, OK) << utf8_of(text) << ": " << parsed.message;
			EXPECT_TRUE(same_value(parsed.value, value)) << utf8_of(text) << " came back as " << text_of(parsed.value);
		}
	}
	// Typed containers keep their element types.
	String text;
	VariantWriter::write_to_string(typed_dictionary, text);
	const Dictionary back = parse_text(text).value;
	EXPECT_EQ(back.get_typed_key_builtin(), Variant::STRING);
	EXPECT_EQ(back.get_typed_value_builtin(), Variant::INT);
	// The same string is used again. A parse reads only the first value, so this check relies on
	// the write replacing the dictionary's text and not adding to it.
	VariantWriter::write_to_string(typed_array, text);
	EXPECT_EQ(Array(parse_text(text).value).get_typed_class_name(), StringName("Node"));
}
