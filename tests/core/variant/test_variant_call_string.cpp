// The built-in methods of String and StringName: the exact method lists, defaults, argument
// conversions, the three call forms agreeing, the StringName twins, and the behaviours the
// bindings add to the String operations.

#include "core/string/string_name.h"
#include "core/templates/list.h"
#include "core/object/property_info.h"
#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Every String method in registration order; StringName has them all but the six static ones at
// the end, with its own `hash` moved last.
const std::vector<std::string> string_method_order = {
	"casecmp_to", "nocasecmp_to", "naturalcasecmp_to", "naturalnocasecmp_to", "filecasecmp_to",
	"filenocasecmp_to", "length", "substr", "get_slice", "get_slicec", "get_slice_count", "find",
	"findn", "count", "countn", "rfind", "rfindn", "match", "matchn", "begins_with", "ends_with",
	"is_subsequence_of", "is_subsequence_ofn", "bigrams", "similarity", "format", "replace",
	"replacen", "replace_char", "replace_chars", "remove_char", "remove_chars", "repeat",
	"reverse", "insert", "erase", "capitalize", "to_camel_case", "to_pascal_case",
	"to_snake_case", "to_kebab_case", "split", "rsplit", "split_floats", "join", "to_upper",
	"to_lower", "left", "right", "strip_edges", "strip_escapes", "lstrip", "rstrip",
	"get_extension", "get_basename", "path_join", "unicode_at", "indent", "dedent", "hash",
	"md5_text", "sha1_text", "sha256_text", "md5_buffer", "sha1_buffer", "sha256_buffer",
	"is_empty", "contains", "containsn", "is_absolute_path", "is_relative_path", "simplify_path",
	"get_base_dir", "get_file", "xml_escape", "xml_unescape", "uri_encode", "uri_decode",
	"uri_file_decode", "c_escape", "c_unescape", "json_escape", "validate_node_name",
	"validate_filename", "is_valid_ascii_identifier", "is_valid_unicode_identifier",
	"is_valid_identifier", "is_valid_int", "is_valid_float", "is_valid_hex_number",
	"is_valid_html_color", "is_valid_ip_address", "is_valid_filename", "to_int", "to_float",
	"hex_to_int", "bin_to_int", "lpad", "rpad", "pad_decimals", "pad_zeros", "trim_prefix",
	"trim_suffix", "to_ascii_buffer", "to_utf8_buffer", "to_utf16_buffer", "to_utf32_buffer",
	"to_wchar_buffer", "to_multibyte_char_buffer", "hex_decode", "num_scientific", "num",
	"num_int64", "num_uint64", "chr", "humanize_size"
};

// Has to match the last six names of `string_method_order`. The tests use it to skip these methods
// on a StringName and to expect the static flag on a String.
const std::vector<std::string> string_static_methods = { "num_scientific", "num", "num_int64", "num_uint64", "chr", "humanize_size" };

// A linear search over six names; a name in neither list simply counts as not static.
bool string_method_is_static(const std::string &p_name) {
	for (const std::string &name : string_static_methods) {
		if (name == p_name) {
			return true;
		}
	}
	return false;
}

// A call by name with arguments given as values.
Variant string_call(const Variant &p_base, const char *p_method, std::initializer_list<Variant> p_args, CE &r_error) {
	// The arguments are copied into a local vector that outlives the call, because `callp` takes
	// pointers to them. The base is copied as well, since `callp` works on a non-const Variant, so
	// the caller's value is out of reach of the method.
	const std::vector<Variant> args = p_args;
	std::vector<const Variant *> pointers = argument_pointers(args);
	Variant base = p_base;
	Variant ret;
	base.callp(StringName(p_method), pointers.data(), int(pointers.size()), ret, r_error);
	return ret;
}

// For calls that have to succeed. A failed call is recorded as a test failure with the method's
// name, but the function still returns, so the caller's own comparison runs too.
Variant string_call(const Variant &p_base, const char *p_method, std::initializer_list<Variant> p_args) {
	CE e;
	const Variant ret = string_call(p_base, p_method, p_args, e);
	EXPECT_EQ(e.error, CE::CALL_OK) << p_method;
	return ret;
}

// Same type and same value, floats bit for bit.
std::string string_call_mismatch(const Variant &p_actual, const Variant &p_expected) {
	// The types are compared first, so an INT 3 does not pass for a FLOAT 3.0, nor a StringName
	// for a String of the same text. Tests of results on names depend on this.
	if (p_actual.get_type() == p_expected.get_type() && p_actual.hash_compare(p_expected)) {
		return "";
	}
	// The text lands in the output of EXPECT_EQ against "", which makes a failed row readable
	// without a debugger.
	return variant_type_name(p_actual.get_type()) + " " + variant_text(p_actual) + " instead of " + variant_type_name(p_expected.get_type()) + " " + variant_text(p_expected);
}

// A value of each declared argument type, for the calls that try every method.
Variant string_sample_argument(Variant::Type p_type, int p_index) {
	(void)p_index;
	// The position is ignored; the parameter is there so that the function fits the `p_make`
	// pointer of StringCallArguments. The INT sample 2 is a legal number base, so `num_int64` and
	// `num_uint64` run normally with it, whereas `unicode_at` gets an index past the end of an
	// empty text.
	switch (p_type) {
		case Variant::STRING:
			return "b";
		case Variant::INT:
			return 2;
		case Variant::BOOL:
			return true;
		case Variant::FLOAT:
			return 2.5;
		case Variant::PACKED_STRING_ARRAY:
			return PackedStringArray({ "x", "y" });
		default:
			// Reached for an argument declared NIL, such as the first one of `format`, which
			// accepts the array as its list of values.
			return array_of({ "p", 1 }); // Any value.
	}
}

// Where the pointer form finds a value declared of type `p_declared` (NIL: any value, a Variant).
void *string_call_native(Variant &p_value, Variant::Type p_declared) {
	// For a declared type the pointer form wants the address of the bare value inside the Variant,
	// for example the String itself. For NIL there is no bare type to point at, so the address of
	// the Variant is passed.
	return p_declared == Variant::NIL ? &p_value : payload(p_value);
}

// The zero value of a type, for the result slot of the validated and pointer forms.
Variant string_result_slot(Variant::Type p_type) {
	Variant slot;
	CE e;
	// Constructing with no arguments gives the default value of the type. The slot has to hold the
	// right type beforehand because the pointer form is handed the address of the bare value
	// inside it and knows nothing of the Variant around it.
	Variant::construct(p_type, slot, nullptr, 0, e);
	return slot;
}

// The arguments of a call of `p_method` on `p_type`, one per fixed argument, made by `p_make`
// from the declared type and the position: as Variants and as the bare values the pointer form
// takes.
struct StringCallArguments {
	// `values` owns the arguments, and the other two vectors point into it at the same positions.
	// Growing or replacing `values` later would leave them dangling, and a copy of the struct
	// would still point into the original, so the tests build one in place for each method and
	// leave it unchanged.
	std::vector<Variant> values;
	std::vector<const Variant *> pointers;
	std::vector<const void *> natives;

	StringCallArguments(Variant::Type p_type, const StringName &p_method, Variant (*p_make)(Variant::Type p_declared, int p_index)) {
		// The declared count includes arguments that have defaults. A call built from this struct
		// therefore passes the full set, which the validated and pointer forms need because they
		// fill in nothing.
		const int count = Variant::get_builtin_method_argument_count(p_type, p_method);
		values.reserve(size_t(count)); // The pointers below stay valid.
		for (int i = 0; i < count; i++) {
			const Variant::Type declared = Variant::get_builtin_method_argument_type(p_type, p_method, i);
			values.push_back(p_make(declared, i));
			pointers.push_back(&values.back());
			// Taken after the push, from the element in the vector and not from the temporary that
			// `p_make` returned.
			natives.push_back(string_call_native(values.back(), declared));
		}
	}
	// An int because the three call forms take their argument count as one.
	int count() const { return int(values.size()); }
};

} // namespace

TEST(VariantCallString, MethodListsInRegistrationOrder) {
	EXPECT_EQ(method_names_of(Variant("text")), string_method_order);

	// The expected list for names is derived from the String list, so a method added to one type
	// but not to the other fails here.
	std::vector<std::string> name_order;
	for (const std::string &name : string_method_order) {
		if (!string_method_is_static(name) && name != "hash") {
			name_order.push_back(name);
		}
	}
	name_order.push_back("hash");
	EXPECT_EQ(method_names_of(Variant(StringName("text"))), name_order);
	// 116 String methods less the 6 static ones leave 110; `hash` is moved, not dropped. The
	// literal catches a change made to both the bindings and the list above.
	EXPECT_EQ(name_order.size(), 110u);
	for (const std::string &name : string_static_methods) {
		// The list comparison already implies this, but here the lookup by name is asked, which is
		// a separate query.
		EXPECT_FALSE(Variant::has_builtin_method(Variant::STRING_NAME, StringName(name.c_str()))) << name;
	}
}

TEST(VariantCallString, RecordsOfEveryMethod) {
	for (const Variant::Type type : { Variant::STRING, Variant::STRING_NAME }) {
		List<MethodInfo> list;
		// The list comes from an instance, so a temporary value of the wanted type is made for it.
		Variant(type == Variant::STRING ? Variant("x") : Variant(StringName("x"))).get_method_list(&list);
		for (const MethodInfo &info : list) {
			const std::string name = utf8_of(info.name);
			const bool is_static = string_method_is_static(name);
			// An exact comparison of the flags, not a test of single bits: a static method has the
			// static flag without the const one, the others the reverse, and an additional flag on
			// either kind fails.
			EXPECT_EQ(info.flags, uint32_t(METHOD_FLAG_NORMAL | (is_static ? METHOD_FLAG_STATIC : METHOD_FLAG_CONST))) << name;
			EXPECT_FALSE(Variant::is_builtin_method_vararg(type, info.name)) << name;
			// Every method returns a value, never a StringName.
			EXPECT_NE(info.return_value.type, Variant::NIL) << name;
			// Holds for both types: a method called on a StringName still declares String where it
			// gives a text.
			EXPECT_NE(info.return_value.type, Variant::STRING_NAME) << name;
			// Defaults fill arguments from the end, so there cannot be more of them than
			// arguments.
			EXPECT_LE(info.default_arguments.size(), info.arguments.size()) << name;
		}
	}
	// The StringName twin has the String method's signature and defaults.
	for (const std::string &name : string_method_order) {
		const StringName method(name.c_str());
		// Static methods do not exist on StringName, and `hash` is bound separately there, so
		// neither has a twin to compare.
		if (string_method_is_static(name) || name == "hash") {
			continue;
		}
		const MethodInfo a = Variant::get_builtin_method_info(Variant::STRING, method);
		const MethodInfo b = Variant::get_builtin_method_info(Variant::STRING_NAME, method);
		// The method hashes stand in for a comparison of the signatures, which saves walking
		// through the argument types one by one. The defaults are compared separately on the next
		// line, as whole arrays.
		EXPECT_EQ(Variant::get_builtin_method_hash(Variant::STRING, method), Variant::get_builtin_method_hash(Variant::STRING_NAME, method)) << name;
		EXPECT_EQ(Variant(a.default_arguments), Variant(b.default_arguments)) << name;
	}
}

TEST(VariantCallString, SignaturesAndDefaults) {
	// `defaults` lists the values for the last arguments in argument order. For `count`, with
	// three arguments and { 0, 0 }, the text is required and the zeros are for the start and the
	// end. A NIL in `arguments` means a value of whatever type, as for `format`.
	const struct {
		const char *method;
		std::vector<Variant::Type> arguments;
		Variant::Type result;
		std::vector<Variant> defaults;
	} cases[] = {
		{ "casecmp_to", { Variant::STRING }, Variant::INT, {} },
		{ "length", {}, Variant::INT, {} },
		{ "substr", { Variant::INT, Variant::INT }, Variant::STRING, { -1 } },
		{ "get_slicec", { Variant::INT, Variant::INT }, Variant::STRING, {} },
		{ "find", { Variant::STRING, Variant::INT }, Variant::INT, { 0 } },
		{ "count", { Variant::STRING, Variant::INT, Variant::INT }, Variant::INT, { 0, 0 } },
		{ "rfind", { Variant::STRING, Variant::INT }, Variant::INT, { -1 } },
		{ "bigrams", {}, Variant::PACKED_STRING_ARRAY, {} },
		{ "similarity", { Variant::STRING }, Variant::FLOAT, {} },
		{ "format", { Variant::NIL, Variant::STRING }, Variant::STRING, { "{_}" } },
		{ "replace_chars", { Variant::STRING, Variant::INT }, Variant::STRING, {} },
		{ "insert", { Variant::INT, Variant::STRING }, Variant::STRING, {} },
		{ "erase", { Variant::INT, Variant::INT }, Variant::STRING, { 1 } },
		{ "split", { Variant::STRING, Variant::BOOL, Variant::INT }, Variant::PACKED_STRING_ARRAY, { "", true, 0 } },
		{ "split_floats", { Variant::STRING, Variant::BOOL }, Variant::PACKED_FLOAT64_ARRAY, { true } },
		{ "join", { Variant::PACKED_STRING_ARRAY }, Variant::STRING, {} },
		{ "strip_edges", { Variant::BOOL, Variant::BOOL }, Variant::STRING, { true, true } },
		{ "unicode_at", { Variant::INT }, Variant::INT, {} },
		{ "md5_buffer", {}, Variant::PACKED_BYTE_ARRAY, {} },
		{ "xml_escape", { Variant::BOOL }, Variant::STRING, { false } },
		{ "is_valid_hex_number", { Variant::BOOL }, Variant::BOOL, { false } },
		{ "to_float", {}, Variant::FLOAT, {} },
		{ "lpad", { Variant::INT, Variant::STRING }, Variant::STRING, { " " } },
		{ "to_multibyte_char_buffer", { Variant::STRING }, Variant::PACKED_BYTE_ARRAY, { "" } },
		{ "num_scientific", { Variant::FLOAT }, Variant::STRING, {} },
		{ "num", { Variant::FLOAT, Variant::INT }, Variant::STRING, { -1 } },
		{ "num_int64", { Variant::INT, Variant::INT, Variant::BOOL }, Variant::STRING, { 10, false } },
		{ "num_uint64", { Variant::INT, Variant::INT, Variant::BOOL }, Variant::STRING, { 10, false } },
		{ "chr", { Variant::INT }, Variant::STRING, {} },
		{ "humanize_size", { Variant::INT }, Variant::STRING, {} },
	};
	for (const auto &c : cases) {
		const StringName method(c.method);
		const MethodInfo info = Variant::get_builtin_method_info(Variant::STRING, method);
		// An assertion that ends the test, because the loop below indexes the recorded arguments
		// by the expected count.
		ASSERT_EQ(size_t(info.arguments.size()), c.arguments.size()) << c.method;
		for (size_t i = 0; i < c.arguments.size(); i++) {
			EXPECT_EQ(info.arguments[int64_t(i)].type, c.arguments[i]) << c.method << " argument " << i;
		}
		EXPECT_EQ(info.return_value.type, c.result) << c.method;
		// The return type can be asked for in two ways, through the record and directly; both have
		// to give the same answer.
		EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::STRING, method), c.result) << c.method;
		ASSERT_EQ(size_t(info.default_arguments.size()), c.defaults.size()) << c.method;
		for (size_t i = 0; i < c.defaults.size(); i++) {
			// Compares types too, so a default of 1 where `true` is expected would be reported
			// although both convert to the same argument.
			EXPECT_EQ(string_call_mismatch(info.default_arguments[int64_t(i)], c.defaults[i]), "") << c.method << " default " << i;
		}
	}
	// The argument-type function answers NIL outside the fixed arguments.
	const struct {
		// Each method is asked at its last valid index, where it has one, and at the first one
		// past it. `find` has two arguments, so index 2 is outside; `length` has none, so index 0
		// already is.
		const char *method;
		int index;
		Variant::Type type;
	} types[] = {
		{ "find", 0, Variant::STRING },
		{ "find", 1, Variant::INT },
		{ "find", 2, Variant::NIL },
		{ "length", 0, Variant::NIL },
		{ "erase", 1, Variant::INT },
		{ "erase", 2, Variant::NIL },
	};
	for (const auto &t : types) {
		ErrorCapture ec; // Indexes past the arguments are reported by the query.
		EXPECT_EQ(Variant::get_builtin_method_argument_type(Variant::STRING, StringName(t.method), t.index), t.type) << t.method << " " << t.index;
	}
}

// What each method returns for given arguments; the defaults fill the ones left out and every
// argument converts, whatever its type. Operations that refuse their input report it themselves
// and return their fallback value; the call still succeeds.
TEST(VariantCallString, CallsByName) {
	// Shared by the rows on slicing. With positions h0 e1 l2 l3 o4, `substr` from 2 gives "llo",
	// `left` of -1 drops one character from the end for "hell", and `right` of -1 drops one from
	// the start for "ello".
	const Variant hello = "hello";
	// The rows on the low 32 bits pass values just above 2^32 = 4294967296. The argument is
	// accepted as a 64-bit int and cut down for the operation: 4294967297 becomes 1, so `substr`
	// starts at 'e', and 4294967298 becomes 2, so `repeat` gives "abab". A float is truncated
	// toward zero: 2.9 becomes 2.
	const struct {
		// Names the row in the failure messages, since many rows share a method.
		const char *label;
		// May be a StringName, as in the two hash rows that expect the same number as the String
		// rows above them. "abc" gives 193485963, which is h * 33 + code over the three characters
		// starting from 5381, the value expected for the empty text.
		Variant base;
		const char *method;
		// May be shorter than the declared arguments, to exercise defaults, or longer. In
		// "strip_edges false for both" one `false` is given: it turns off the left side, the right
		// side keeps its default of true, and " a " becomes " a".
		std::vector<Variant> args;
		// Its type counts as much as its value. The `similarity` row expects a number rounded to
		// single precision: "abcd" and "abce" share the pairs ab and bc, so 2 * 2 / (3 + 3) = 2/3,
		// which as a float widened to a double is 0.666666686534881591796875.
		Variant expected;
		std::string report = std::string(); // The message of the one report expected, if any.
	} cases[] = {
		// Comparison: exactly -1, 0 or 1.
		{ "casecmp_to before", "abc", "casecmp_to", { "abd" }, -1 },
		{ "casecmp_to after", "abd", "casecmp_to", { "abc" }, 1 },
		{ "casecmp_to equal", "abc", "casecmp_to", { "abc" }, 0 },
		{ "casecmp_to ignores surplus arguments", "abc", "casecmp_to", { "abd", "zzz", 7 }, -1 },
		{ "an int compares as its text", "5", "casecmp_to", { 5 }, 0 },
		{ "a nil compares as <null>", "<null>", "casecmp_to", { Variant() }, 0 },
		{ "nocasecmp_to", "ABC", "nocasecmp_to", { "abc" }, 0 },
		{ "naturalnocasecmp_to", "file10", "naturalnocasecmp_to", { "FILE9" }, 1 },
		// Length and slicing.
		{ "length", "abc", "length", {}, 3 },
		{ "length of empty", "", "length", {}, 0 },
		{ "substr default count", hello, "substr", { 2 }, "llo" },
		{ "substr float start truncates", hello, "substr", { 2.9, 2 }, "ll" },
		{ "substr keeps the low 32 bits", hello, "substr", { int64_t(4294967297) }, "ello" },
		{ "get_slice", "a,b,c", "get_slice", { ",", 1 }, "b" },
		{ "get_slicec with a code point", "a,b,c", "get_slicec", { 44, 1 }, "b" },
		{ "get_slicec with a text is code point 0", "a,b,c", "get_slicec", { ",", 0 }, "a,b,c" },
		{ "get_slicec with a text: later pieces empty", "a,b,c", "get_slicec", { ",", 1 }, "" },
		{ "get_slice_count", "a,b,c", "get_slice_count", { "," }, 3 },
		// Search.
		{ "find from 0", "abcabc", "find", { "b" }, 1 },
		{ "find from a truncated float", "abcabc", "find", { "a", 1.9 }, 3 },
		{ "findn", "ABC", "findn", { "b" }, 1 },
		{ "rfind from the end", "abcabc", "rfind", { "b" }, 4 },
		{ "rfindn from the end", "abcABC", "rfindn", { "b" }, 4 },
		{ "count whole", "ababab", "count", { "ab" }, 3 },
		{ "count from a start to the end", "ababab", "count", { "ab", 1 }, 2 },
		{ "count a range", "ababab", "count", { "ab", 0, 4 }, 2 },
		{ "countn", "abABab", "countn", { "ab" }, 3 },
		{ "match", "file.txt", "match", { "*.txt" }, true },
		{ "matchn", "FILE.TXT", "matchn", { "*.txt" }, true },
		// Matching and editing.
		{ "begins_with an int's text", "12abc", "begins_with", { 12 }, true },
		{ "ends_with", "abc", "ends_with", { "bc" }, true },
		{ "is_subsequence_of", "ace", "is_subsequence_of", { "abcde" }, true },
		{ "is_subsequence_ofn", "ACE", "is_subsequence_ofn", { "abcde" }, true },
		{ "bigrams", "abc", "bigrams", {}, PackedStringArray({ "ab", "bc" }) },
		{ "bigrams of one character", "a", "bigrams", {}, PackedStringArray() },
		{ "similarity in single precision", "abcd", "similarity", { "abce" }, 0.666666686534881591796875 },
		{ "similarity of equal texts", "abc", "similarity", { "abc" }, 1.0 },
		{ "format with the default placeholder", "{0} and {1}", "format", { array_of({ "a", "b" }) }, "a and b" },
		{ "format with a placeholder", "$0 and $1", "format", { array_of({ "a", "b" }), "$_" }, "a and b" },
		{ "replace", "a-b-c", "replace", { "-", "+" }, "a+b+c" },
		{ "replacen", "aXbxc", "replacen", { "x", "-" }, "a-b-c" },
		{ "replace_char", "abc", "replace_char", { 98, 66 }, "aBc" },
		{ "replace_chars", "abc", "replace_chars", { "ac", 45 }, "-b-" },
		{ "remove_char keeps the low 32 bits", "banana", "remove_char", { int64_t(4294967296) + 97 }, "bnn" },
		{ "remove_chars", "banana", "remove_chars", { "an" }, "b" },
		{ "repeat keeps the low 32 bits", "ab", "repeat", { int64_t(4294967298) }, "abab" },
		{ "reverse", "abc", "reverse", {}, "cba" },
		{ "insert", "ac", "insert", { 1, "b" }, "abc" },
		{ "erase one by default", "abc", "erase", { 1 }, "ac" },
		{ "erase count keeps the low 32 bits", "abc", "erase", { 1, int64_t(4294967297) }, "ac" },
		{ "erase from a truncated float", "abc", "erase", { 1.9 }, "ac" },
		{ "capitalize", "hello_world", "capitalize", {}, "Hello World" },
		// Case and splitting.
		{ "to_snake_case", "Node2D", "to_snake_case", {}, "node_2d" },
		{ "to_camel_case", "Node2D", "to_camel_case", {}, "node2d" },
		{ "to_pascal_case", "Node2D", "to_pascal_case", {}, "Node2d" },
		{ "to_kebab_case", "ABCDef", "to_kebab_case", {}, "abc-def" },
		{ "split with every default", "abc", "split", {}, PackedStringArray({ "a", "b", "c" }) },
		{ "split keeps empty pieces", "a,,b", "split", { "," }, PackedStringArray({ "a", "", "b" }) },
		{ "split drops empty pieces", "a,,b", "split", { ",", false }, PackedStringArray({ "a", "b" }) },
		{ "split with a limit", "x,y,z", "split", { ",", true, 1 }, PackedStringArray({ "x", "y,z" }) },
		{ "rsplit with a limit", "x,y,z", "rsplit", { ",", true, 1 }, PackedStringArray({ "x,y", "z" }) },
		{ "split of empty", "", "split", { "," }, PackedStringArray({ "" }) },
		{ "split of empty without empty pieces", "", "split", { ",", false }, PackedStringArray() },
		{ "split at an int's text", "15253", "split", { 5 }, PackedStringArray({ "1", "2", "3" }) },
		{ "split_floats", "1,2.5,x", "split_floats", { "," }, PackedFloat64Array({ 1.0, 2.5, 0.0 }) },
		{ "split_floats of empty", "", "split_floats", { "," }, PackedFloat64Array({ 0.0 }) },
		{ "split_floats of empty without empty pieces", "", "split_floats", { ",", false }, PackedFloat64Array() },
		{ "join converts an Array", ",", "join", { array_of({ "a", 1 }) }, "a,1" },
		{ "join of an int", ",", "join", { 3 }, "" },
		{ "to_upper ignores surplus arguments", "abc", "to_upper", { 1, 2 }, "ABC" },
		{ "to_lower", "ABC", "to_lower", {}, "abc" },
		{ "left of -1", hello, "left", { -1 }, "hell" },
		{ "right of -1", hello, "right", { -1 }, "ello" },
		{ "left of 0", hello, "left", { 0 }, "" },
		{ "left past the end", hello, "left", { 10 }, hello },
		{ "left keeps the low 32 bits", hello, "left", { int64_t(4294967298) }, "he" },
		{ "left of a truncated float", hello, "left", { 2.9 }, "he" },
		{ "left of a text", hello, "left", { "3" }, "hel" },
		{ "left of true", hello, "left", { true }, "h" },
		{ "strip_edges both", " a ", "strip_edges", {}, "a" },
		{ "strip_edges false for both", " a ", "strip_edges", { false }, " a" },
		{ "strip_edges left only", " a ", "strip_edges", { true, false }, "a " },
		{ "strip_escapes", "a\tb\x01" "c", "strip_escapes", {}, "abc" },
		{ "lstrip", "xxabcxx", "lstrip", { "x" }, "abcxx" },
		{ "rstrip", "xxabcxx", "rstrip", { "x" }, "xxabc" },
		{ "lstrip of nothing", "xxabcxx", "lstrip", { "" }, "xxabcxx" },
		{ "get_extension", "file.tar.gz", "get_extension", {}, "gz" },
		{ "get_basename", "file.tar.gz", "get_basename", {}, "file.tar" },
		{ "get_extension of a dotted folder", "a.b/c", "get_extension", {}, "" },
		{ "get_basename of a dotted folder", "a.b/c", "get_basename", {}, "a.b/c" },
		// Paths and text.
		{ "path_join on empty", "", "path_join", { "b" }, "b" },
		{ "path_join after a slash", "a/", "path_join", { "b" }, "a/b" },
		{ "path_join", "a", "path_join", { "b" }, "a/b" },
		{ "unicode_at past U+FFFF", String::utf8("a\xf0\x9f\x98\x80"), "unicode_at", { 1 }, 0x1F600 },
		{ "unicode_at keeps the low 32 bits", "xy", "unicode_at", { int64_t(4294967296) }, 'x' },
		{ "indent", "a\n\nb", "indent", { "  " }, "  a\n\n  b" },
		{ "dedent", "  a\n    b", "dedent", {}, "a\n  b" },
		{ "is_empty", "", "is_empty", {}, true },
		{ "contains", "abc", "contains", { "b" }, true },
		{ "contains the empty text", "abc", "contains", { "" }, false },
		{ "contains the empty text in empty", "", "contains", { "" }, false },
		{ "containsn", "ABC", "containsn", { "b" }, true },
		{ "containsn the empty text", "abc", "containsn", { "" }, false },
		{ "contains an int's text", "a12", "contains", { 12 }, true },
		{ "get_file", "a/b.txt", "get_file", {}, "b.txt" },
		{ "get_base_dir", "a/b.txt", "get_base_dir", {}, "a" },
		{ "simplify_path", "a/./b/../c", "simplify_path", {}, "a/c" },
		{ "is_absolute_path", "/a", "is_absolute_path", {}, true },
		{ "is_relative_path", "/a", "is_relative_path", {}, false },
		{ "xml_escape leaves quotes", "<'\">", "xml_escape", {}, "&lt;'\"&gt;" },
		{ "xml_escape with quotes", "<'\">", "xml_escape", { true }, "&lt;&apos;&quot;&gt;" },
		{ "xml_unescape", "&lt;&amp;", "xml_unescape", {}, "<&" },
		{ "uri_encode", "a b", "uri_encode", {}, "a%20b" },
		{ "uri_decode", "a+b%21", "uri_decode", {}, "a b!" },
		{ "uri_file_decode keeps +", "a+b%21", "uri_file_decode", {}, "a+b!" },
		{ "c_escape", "a\nb", "c_escape", {}, "a\\nb" },
		{ "c_unescape", "a\\nb", "c_unescape", {}, "a\nb" },
		{ "json_escape", "\"", "json_escape", {}, "\\\"" },
		{ "validate_node_name", "a.b:c", "validate_node_name", {}, "a_b_c" },
		{ "validate_filename", " a:b ", "validate_filename", {}, "a_b" },
		{ "lpad with spaces", "ab", "lpad", { 4 }, "  ab" },
		{ "rpad with spaces", "ab", "rpad", { 4 }, "ab  " },
		{ "lpad repeats a longer pad", "ab", "lpad", { 4, "xy" }, "xyxyab" },
		{ "lpad not past the length", "abc", "lpad", { 2 }, "abc" },
		{ "lpad with a length as text", "ab", "lpad", { "3" }, " ab" },
		{ "trim_prefix", "abc", "trim_prefix", { "ab" }, "c" },
		{ "trim_prefix elsewhere", "abc", "trim_prefix", { "bc" }, "abc" },
		{ "trim_suffix", "abc", "trim_suffix", { "bc" }, "a" },
		// Validation and numbers.
		{ "is_valid_identifier refuses non-ASCII", String::utf8("\xc3\xa9t\xc3\xa9"), "is_valid_identifier", {}, false },
		{ "is_valid_ascii_identifier refuses non-ASCII", String::utf8("\xc3\xa9t\xc3\xa9"), "is_valid_ascii_identifier", {}, false },
		{ "is_valid_unicode_identifier accepts it", String::utf8("\xc3\xa9t\xc3\xa9"), "is_valid_unicode_identifier", {}, true },
		{ "is_valid_identifier", "_a1", "is_valid_identifier", {}, true },
		{ "is_valid_hex_number ff", "ff", "is_valid_hex_number", {}, true },
		{ "is_valid_hex_number -1F", "-1F", "is_valid_hex_number", {}, true },
		{ "is_valid_hex_number 0x1F without prefix", "0x1F", "is_valid_hex_number", {}, false },
		{ "is_valid_hex_number 0x1F", "0x1F", "is_valid_hex_number", { true }, true },
		{ "is_valid_hex_number -0x1F", "-0x1F", "is_valid_hex_number", { true }, true },
		{ "is_valid_hex_number 1F needs the prefix", "1F", "is_valid_hex_number", { true }, false },
		{ "is_valid_hex_number 0X1F", "0X1F", "is_valid_hex_number", { true }, false },
		{ "is_valid_int sign alone", "+", "is_valid_int", {}, false },
		{ "is_valid_int trailing letter", "12a", "is_valid_int", {}, false },
		{ "is_valid_float", "1.5e3", "is_valid_float", {}, true },
		{ "is_valid_html_color", "#ff0000", "is_valid_html_color", {}, true },
		{ "is_valid_ip_address", "127.0.0.1", "is_valid_ip_address", {}, true },
		{ "is_valid_filename", "a:b", "is_valid_filename", {}, false },
		{ "to_int before the point", "12.9", "to_int", {}, 12 },
		{ "to_int negative", "-5", "to_int", {}, -5 },
		{ "to_int skips letters", "a1b2", "to_int", {}, 12 },
		{ "to_float", "2.5", "to_float", {}, 2.5 },
		{ "hex_to_int", "-0xff", "hex_to_int", {}, -255 },
		{ "bin_to_int", "0b101", "bin_to_int", {}, 5 },
		{ "bin_to_int negative", "-101", "bin_to_int", {}, -5 },
		{ "bin_to_int bad digit", "102", "bin_to_int", {}, 0 },
		{ "pad_decimals cuts", "1.0009", "pad_decimals", { 2 }, "1.00" },
		{ "pad_decimals fills", "7", "pad_decimals", { 2 }, "7.00" },
		{ "pad_decimals none", "3.5", "pad_decimals", { 0 }, "3" },
		{ "pad_zeros", "-7.5", "pad_zeros", { 3 }, "-007.5" },
		// Hashes and buffers.
		{ "hash of empty", "", "hash", {}, 5381 },
		{ "hash", "abc", "hash", {}, 193485963 },
		{ "name hash of empty", StringName(), "hash", {}, 5381 },
		{ "name hash", StringName("abc"), "hash", {}, 193485963 },
		{ "md5_text", "abc", "md5_text", {}, "900150983cd24fb0d6963f7d28e17f72" },
		{ "sha1_buffer size", "abc", "sha1_buffer", {}, String("abc").sha1_buffer() },
		{ "sha256_text", "", "sha256_text", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ "to_utf16_buffer", String::utf8("\xc3\xa9"), "to_utf16_buffer", {}, PackedByteArray({ 0xE9, 0x00 }) },
		{ "to_utf8_buffer", String::utf8("\xc3\xa9"), "to_utf8_buffer", {}, PackedByteArray({ 0xC3, 0xA9 }) },
		{ "to_utf32_buffer", String::utf8("\xc3\xa9"), "to_utf32_buffer", {}, PackedByteArray({ 0xE9, 0x00, 0x00, 0x00 }) },
		{ "to_wchar_buffer", String::utf8("\xc3\xa9"), "to_wchar_buffer", {}, PackedByteArray({ 0xE9, 0x00, 0x00, 0x00 }) },
		{ "to_ascii_buffer", "ab", "to_ascii_buffer", {}, PackedByteArray({ 'a', 'b' }) },
		{ "hex_decode", "0aFF", "hex_decode", {}, PackedByteArray({ 0x0A, 0xFF }) },
		// Static methods through a value ignore the value.
		{ "num keeps one zero", "ignored", "num", { 3.0 }, "3.0" },
		{ "num", "", "num", { 1.5 }, "1.5" },
		{ "num decimals are a maximum", "", "num", { 1.5, 3 }, "1.5" },
		{ "num without decimals", "", "num", { 2.0, 0 }, "2" },
		{ "num of a large value", "", "num", { 1e20 }, "100000000000000000000" },
		{ "num rounds", "", "num", { 2.0 / 3.0, 3 }, "0.667" },
		{ "num_scientific", "", "num_scientific", { 1e20 }, "1e+20" },
		{ "num_int64 in base 10", "", "num_int64", { 255 }, "255" },
		{ "num_int64 in base 16", "", "num_int64", { 255, 16 }, "ff" },
		{ "num_int64 upper case", "", "num_int64", { 255, 16, true }, "FF" },
		{ "num_int64 negative", "", "num_int64", { -255, 16 }, "-ff" },
		{ "num_uint64 of -1", "", "num_uint64", { -1 }, "18446744073709551615" },
		{ "chr", "", "chr", { 65 }, "A" },
		{ "chr keeps the low 32 bits", "", "chr", { int64_t(4294967296) + 65 }, "A" },
		{ "chr past U+FFFF", "", "chr", { 0x1F600 }, String::utf8("\xf0\x9f\x98\x80") },
		{ "humanize_size 0", "", "humanize_size", { 0 }, "0 B" },
		{ "humanize_size 1024", "", "humanize_size", { 1024 }, "1024 B" },
		{ "humanize_size 1536", "", "humanize_size", { 1536 }, "1.50 KiB" },
		{ "humanize_size 1024 squared", "", "humanize_size", { 1024 * 1024 }, "1024 KiB" },
		{ "humanize_size of -1", "", "humanize_size", { -1 }, "16.00 EiB" },
		// Refused by the operations.
		{ "replace_char with NUL", "abc", "replace_char", { 97, int64_t(4294967296) }, "abc", "`with` must not be the NUL character." },
		{ "format of an int", "x", "format", { 5 }, "x", "Invalid type: use Array, Dictionary or Object." },
		{ "unicode_at before the start", "ab", "unicode_at", { -1 }, 0, "Index p_idx = -1 is out of bounds (length() = 2)." },
		{ "unicode_at past the end", "ab", "unicode_at", { 2 }, 0, "Index p_idx = 2 is out of bounds (length() = 2)." },
		{ "num_int64 base 1", "", "num_int64", { 5, 1 }, "", "Cannot convert to base 1, since the value is less than 2." },
		{ "num_int64 base 37", "", "num_int64", { 5, 37 }, "", "Cannot convert to base 37, since the value is greater than 36." },
		{ "hex_decode of odd length", "abc", "hex_decode", {}, PackedByteArray(), "Hexadecimal string of uneven length." },
		{ "to_int overflow", "9223372036854775808", "to_int", {}, INT64_MAX, "Cannot represent 9223372036854775808 as a 64-bit signed integer, since the value is too large." },
		{ "to_int underflow", "-9223372036854775809", "to_int", {}, INT64_MIN, "Cannot represent -9223372036854775809 as a 64-bit signed integer, since the value is too small." },
		{ "repeat negative", "ab", "repeat", { -1 }, "", "Parameter count should be a positive number." },
	};
	for (const auto &c : cases) {
		std::vector<const Variant *> pointers = argument_pointers(c.args);
		// Created inside the loop, so the reports counted below are those of this row's call and
		// nothing is carried over.
		ErrorCapture ec;
		// A copy is called, and it is compared with the row afterwards to show that the method
		// left its own value alone.
		Variant base = c.base;
		Variant ret;
		CE e;
		base.callp(StringName(c.method), pointers.data(), int(pointers.size()), ret, e);
		// Holds for the refused rows as well. A refusal inside the operation, such as base 37 for
		// `num_int64`, shows in the report and the fallback result, not in the call error.
		EXPECT_EQ(e.error, CE::CALL_OK) << c.label;
		EXPECT_EQ(string_call_mismatch(ret, c.expected), "") << c.label;
		EXPECT_EQ(string_call_mismatch(base, c.base), "") << c.label << ": the value changed";
		// A row without an expected report tolerates none, which catches an operation that starts
		// to complain about ordinary input.
		if (c.report.empty()) {
			EXPECT_TRUE(ec.empty()) << c.label;
		} else if (ec.count() == 1) {
			// Some reports carry a message of their own, others just the text of the failed
			// condition. The message is preferred and the condition text is used when it is empty,
			// so a row can state either in one field.
			EXPECT_EQ(ec.last().message.empty() ? ec.last().error : ec.last().message, c.report) << c.label;
		} else {
			// Reached with no report or with several. The last report is read in the branch above,
			// where exactly one is known to exist.
			ADD_FAILURE() << c.label << ": " << ec.count() << " reports";
		}
	}
}

// `chr` of a NUL, a surrogate or a value past U+10FFFF gives U+FFFD and the Unicode report.
TEST(VariantCallString, ChrOfInvalidCodePoints) {
	// The hexadecimal numbers in the reports are the codes after the cut to 32 bits: 55296 is
	// d800, the first surrogate, 1114112 is 110000, one past the last code point, and -1 turns
	// into ffffffff.
	const struct {
		int64_t code;
		std::string report;
	} cases[] = {
		{ 0, "Unexpected NUL character" },
		{ 55296, "Unpaired surrogate (d800)" },
		{ 1114112, "Invalid unicode codepoint (110000)" },
		{ -1, "Invalid unicode codepoint (ffffffff)" },
	};
	for (const auto &c : cases) {
		// These messages are printed as errors and are looked for here, not in an ErrorCapture as
		// in the table test above.
		PrintCapture prints;
		// A named Variant, because the argument array holds its address during the call.
		const Variant code = c.code;
		const Variant *args[] = { &code };
		Variant ret;
		CE e;
		// Called on the type without a value, the other way to reach a static method; the table
		// test goes through a value.
		Variant::call_static(Variant::STRING, StringName("chr"), args, 1, ret, e);
		EXPECT_EQ(e.error, CE::CALL_OK);
		// The bytes ef bf bd are U+FFFD in UTF-8, so the result is a text of one character and not
		// an empty one.
		EXPECT_EQ(string_call_mismatch(ret, String::utf8("\xef\xbf\xbd")), "") << c.code;
		// Ensures there is a message to index on the next line, and that one bad code is reported
		// once.
		ASSERT_EQ(prints.errors().size(), 1u) << c.code;
		EXPECT_EQ(prints.errors()[0], "Unicode parsing error, some characters were replaced with \xef\xbf\xbd (U+FFFD): " + c.report);
	}
}

TEST(VariantCallString, TooFewArgumentsRunNothing) {
	// `argcount` is separate from `args` so that a row can claim a count that does not match its
	// vector, as the row with -3 does. `expected` is the least count the method accepts: declared
	// arguments less defaults, so 2 - 1 = 1 for `find` and 3 - 2 = 1 for `count`.
	const struct {
		const char *method;
		std::vector<Variant> args;
		int argcount;
		int expected;
	} cases[] = {
		{ "casecmp_to", {}, 0, 1 },
		{ "casecmp_to", {}, -3, 1 }, // A negative count counts as none.
		{ "find", {}, 0, 1 },
		{ "count", {}, 0, 1 },
		{ "get_slice", { "," }, 1, 2 },
		{ "insert", { 1 }, 1, 2 },
		{ "split_floats", {}, 0, 1 },
		{ "num_int64", {}, 0, 1 },
	};
	for (const auto &c : cases) {
		std::vector<const Variant *> pointers = argument_pointers(c.args);
		for (const Variant &base : { Variant("a,b"), Variant(StringName("a,b")) }) {
			// The static method does not exist on a StringName, so the call would fail for a
			// different reason than the one tested.
			if (base.get_type() == Variant::STRING_NAME && std::string(c.method) == "num_int64") {
				continue;
			}
			Variant value = base;
			// A marker to show that a refused call leaves the result slot untouched.
			Variant ret = "previous";
			CE e;
			value.callp(StringName(c.method), pointers.data(), c.argcount, ret, e);
			EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS) << c.method;
			// The error has to tell the caller how many arguments are needed, not how many are
			// missing: `get_slice` with one argument reports 2.
			EXPECT_EQ(e.expected, c.expected) << c.method;
			EXPECT_EQ(String(ret), String("previous")) << c.method;
		}
	}
	// A method whose every argument has a default takes any count, a negative one too.
	Variant text = "a b";
	Variant ret;
	CE e;
	// The array is null, so this passes only if the negative count is handled before an argument
	// is read. The three defaults then apply.
	text.callp(StringName("split"), nullptr, -2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	// The default separator is the empty text, which splits between characters, so the space is a
	// piece of its own.
	EXPECT_EQ(string_call_mismatch(ret, PackedStringArray({ "a", " ", "b" })), "");
}

// A StringName method answers what the String method answers on the name's text, with String
// results, for every method and whatever the arguments.
TEST(VariantCallString, NameMethodsAnswerAsOnTheText) {
	// The samples lead the methods down different paths: an empty text, a mixed one with
	// separators and an extension, a decimal number, and hexadecimal digits of even length that
	// `hex_decode` can read.
	const char *texts[] = { "", "Ab,c d.txt", "12.5", "0aFF" };
	for (const char *text : texts) {
		for (const std::string &name : string_method_order) {
			if (string_method_is_static(name) || name == "to_multibyte_char_buffer") {
				continue; // The code-page conversion needs the platform's OS.
			}
			const StringName method(name.c_str());
			// Built from the String signature and used for both calls. That is valid because the
			// twins share their signatures, as the test of the records checks.
			StringCallArguments args(Variant::STRING, method, string_sample_argument);
			// The samples make some methods report, for example `unicode_at` with index 2 on the
			// empty text. The two captures take the output in, and it is not examined because the
			// subject here is the results.
			ErrorCapture ec;
			PrintCapture prints;
			Variant on_text = String::utf8(text);
			Variant on_name = StringName(String::utf8(text));
			Variant text_ret;
			Variant name_ret;
			CE text_error;
			CE name_error;
			on_text.callp(method, args.pointers.data(), args.count(), text_ret, text_error);
			on_name.callp(method, args.pointers.data(), args.count(), name_ret, name_error);
			EXPECT_EQ(name_error.error, CE::CALL_OK) << name;
			EXPECT_EQ(text_error.error, CE::CALL_OK) << name;
			// The String call serves as the reference, so no expected values are needed. Since
			// types are compared, a StringName coming back from the second call would fail.
			EXPECT_EQ(string_call_mismatch(name_ret, text_ret), "") << name << " on \"" << text << "\"";
			// The receiver has to remain a StringName, and must not turn into a String through
			// being worked on as text.
			EXPECT_EQ(on_name.get_type(), Variant::STRING_NAME);
		}
	}
}

// The validated and pointer forms give what the call by name gives for the same arguments.
TEST(VariantCallString, TheThreeFormsAgree) {
	// Two String samples and one StringName. The StringName is the hexadecimal text, and the empty
	// String covers methods that have nothing to work on.
	for (const Variant &sample : { Variant("Ab,c d.txt"), Variant(StringName("0aFF")), Variant("") }) {
		for (const std::string &name : string_method_order) {
			const StringName method(name.c_str());
			// Skips the static methods for the StringName sample; the String samples include them.
			// The code-page conversion is left out as in the test above.
			if (!Variant::has_builtin_method(sample.get_type(), method) || name == "to_multibyte_char_buffer") {
				continue;
			}
			StringCallArguments args(sample.get_type(), method, string_sample_argument);
			ErrorCapture ec;
			PrintCapture prints;
			// One copy of the sample serves the three calls, and its comparison at the end of the
			// loop covers them together.
			Variant base = sample;
			Variant by_name;
			CE e;
			base.callp(method, args.pointers.data(), args.count(), by_name, e);
			// The result by name is the reference for the two other forms, so the test stops if
			// that call failed.
			ASSERT_EQ(e.error, CE::CALL_OK) << name;

			const Variant::Type result_type = Variant::get_builtin_method_return_type(sample.get_type(), method);
			// A slot of the declared type for each form, so that one form cannot pass on a result
			// left by the other.
			Variant validated = string_result_slot(result_type);
			// Takes Variants for the base, the arguments and the result, and has no error to
			// return; the correct types and the full count are up to the caller.
			Variant::get_validated_builtin_method(sample.get_type(), method)(&base, args.pointers.data(), args.count(), &validated);
			EXPECT_EQ(string_call_mismatch(validated, by_name), "") << name << " validated";

			Variant pointed = string_result_slot(result_type);
			// Here base, arguments and result are addresses of bare values. An argument or result
			// declared NIL would be passed as a Variant, which is the case `string_call_native`
			// sorts out.
			Variant::get_ptr_builtin_method(sample.get_type(), method)(string_call_native(base, base.get_type()), args.natives.data(), string_call_native(pointed, result_type), args.count());
			EXPECT_EQ(string_call_mismatch(pointed, by_name), "") << name << " pointer";
			EXPECT_EQ(string_call_mismatch(base, sample), "") << name << ": the value changed";
		}
	}
}

// The pointer form reads an int as 64 bits (32-bit parameters get the low half), a bool as any
// nonzero byte, and writes signed results sign-extended, unsigned ones zero-extended.
TEST(VariantCallString, PointerFormWidths) {
	// Not const, because the pointer form takes its base through a non-const pointer.
	String text = "hello";
	const Variant::PtrBuiltinMethodFn casecmp = Variant::get_ptr_builtin_method(Variant::STRING, StringName("casecmp_to"));
	const String greater = "world";
	const void *casecmp_args[] = { &greater };
	// Starts with an upper half of zeros. If just 32 bits were written, -1 would read back as
	// 4294967295, so the comparison shows that the sign is extended over the 64 bits.
	int64_t compared = 12345;
	casecmp(&text, casecmp_args, &compared, 1);
	EXPECT_EQ(compared, -1);

	// 2^32 + 1, whose low half is 1. Used for both the start and the length, it has to select the
	// one character at position 1 of "hello", the "e".
	const int64_t start = int64_t(4294967296) + 1;
	const void *substr_args[] = { &start, &start };
	String slice = "previous";
	Variant::get_ptr_builtin_method(Variant::STRING, StringName("substr"))(&text, substr_args, &slice, 2);
	EXPECT_EQ(slice, String("e"));

	const uint8_t two = 2; // Any nonzero byte is true.
	const uint8_t zero = 0;
	// Left is false and right is true, so "  a  " keeps its two leading spaces and loses the
	// trailing ones.
	const void *strip_args[] = { &zero, &two };
	String padded = "  a  ";
	String stripped;
	Variant::get_ptr_builtin_method(Variant::STRING, StringName("strip_edges"))(&padded, strip_args, &stripped, 2);
	EXPECT_EQ(stripped, String("  a"));

	// A hash with the top bit set stays positive.
	String high;
	// Searches for a text whose hash has bit 31 set instead of hard-coding one. The empty text
	// hashes to 5381, which lacks that bit, so the loop runs at least once and `high` becomes a
	// decimal number.
	for (uint32_t candidate = 0; !(high.hash() & 0x80000000u); candidate++) {
		high = itos(candidate);
	}
	// Starts with its bits all set, so that a write of the low 32 bits alone would leave the upper
	// half set and the value negative. The correct result has zeros there.
	int64_t hashed = -1;
	Variant::get_ptr_builtin_method(Variant::STRING, StringName("hash"))(&high, nullptr, &hashed, 0);
	EXPECT_EQ(hashed, int64_t(high.hash()));
	EXPECT_GT(hashed, 0);
	StringName high_name(high);
	// Reset so that the check on the StringName does not pass on the number left from the String.
	hashed = -1;
	Variant::get_ptr_builtin_method(Variant::STRING_NAME, StringName("hash"))(&high_name, nullptr, &hashed, 0);
	EXPECT_EQ(hashed, int64_t(high.hash()));

	// A static method never reads its base.
	const double value = 2.5;
	// The pointer form fills in no defaults, so the -1 that `num` would use by itself is passed
	// explicitly.
	const int64_t decimals = -1;
	const void *num_args[] = { &value, &decimals };
	String formatted;
	// The base is null, which works because the method belongs to the type and has no receiver.
	Variant::get_ptr_builtin_method(Variant::STRING, StringName("num"))(nullptr, num_args, &formatted, 2);
	EXPECT_EQ(formatted, String("2.5"));
}

// The validated form writes the result's value into a result that already has the type.
TEST(VariantCallString, ValidatedFormWritesInPlace) {
	Variant base = "abcabc";
	const Variant what = "c";
	// The search starts at the second half of "abcabc": the "c" at 2 is passed over and the one at
	// 5 is found.
	const Variant from = 3;
	const Variant *args[] = { &what, &from };
	// Already an INT, the type that `find` returns, and different from the result so that a
	// missing write shows.
	Variant ret = 77;
	Variant::get_validated_builtin_method(Variant::STRING, StringName("find"))(&base, args, 2, &ret);
	EXPECT_EQ(ret.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(ret), 5);

	Variant name = StringName("abc");
	// Starts as true because the answer for "abc" is false; an untouched slot would fail.
	Variant empty = true;
	Variant::get_validated_builtin_method(Variant::STRING_NAME, StringName("is_empty"))(&name, nullptr, 0, &empty);
	EXPECT_EQ(empty.get_type(), Variant::BOOL);
	EXPECT_FALSE(bool(empty));
}

// A String method on a name works on the name's text without copying it: the validated and
// pointer forms of simple methods allocate nothing, on String and StringName alike.
TEST(VariantCallString, SimpleMethodsAllocateNothingInAnyForm) {
	Variant text = "some text to search";
	Variant name = StringName("some name to search");
	// Chosen because their results are numbers or bools, which need no memory of their own, so a
	// counted allocation would come from handling the text or the arguments.
	const char *methods[] = { "length", "find", "rfind", "casecmp_to", "begins_with", "contains", "is_empty", "hash", "count", "unicode_at", "to_int", "similarity" };
	for (const Variant *base : { &text, &name }) {
		for (const char *method : methods) {
			const StringName method_name(method);
			const Variant::Type type = base->get_type();
			// A text "to" and small ints, as declared, made before counting.
			StringCallArguments args(type, method_name, [](Variant::Type p_declared, int p_index) {
				// Indexes count from the first argument, whatever its type. `unicode_at` gets 3,
				// `find` gets "to" and 1 - 1 = 0, and `count` gets "to", 0 and 1 - 2 = -1. The
				// function captures nothing, so it converts to the plain pointer that `p_make` is.
				return p_declared == Variant::STRING ? Variant("to") : Variant(p_index == 0 ? 3 : 1 - p_index);
			});
			// Both functions are looked up before the counter exists, so the cost of the lookup is
			// not part of what is measured.
			const Variant::ValidatedBuiltinMethodFn validated = Variant::get_validated_builtin_method(type, method_name);
			const Variant::PtrBuiltinMethodFn pointer = Variant::get_ptr_builtin_method(type, method_name);
			Variant result = string_result_slot(Variant::get_builtin_method_return_type(type, method_name));
			// Copied, and its bare address taken, ahead of the counter for the same reason. New
			// setup in this loop belongs above the counter.
			Variant base_copy = *base;
			void *base_native = string_call_native(base_copy, type);
			void *result_native = string_call_native(result, result.get_type());
			ErrorCapture ec;
			AllocationCounter allocations;
			// The two calls are the whole of the measured work, and their sum has to be zero, so
			// either one allocating fails the check.
			validated(&base_copy, args.pointers.data(), args.count(), &result);
			pointer(base_native, args.natives.data(), result_native, args.count());
			EXPECT_EQ(allocations.count(), 0u) << method << " on " << variant_type_name(type);
			// A report could allocate by itself; its absence shows that the samples are ordinary
			// input for these methods.
			EXPECT_TRUE(ec.empty()) << method;
		}
	}
	// A call by name is a lookup of the interned name: no text work, no allocation either, for
	// methods whose arguments are texts and ints and whose result is a number or a bool.
	for (Variant *base : { &text, &name }) {
		for (const char *method : methods) {
			// Making the StringName from the C string may do work of its own, so it is done before
			// the counter starts and the call gets a finished name.
			const StringName method_name(method);
			StringCallArguments args(base->get_type(), method_name, [](Variant::Type p_declared, int p_index) {
				return p_declared == Variant::STRING ? Variant("to") : Variant(p_index == 0 ? 3 : 1 - p_index);
			});
			// An INT at first, also for methods that return a bool or a float, so the change of
			// the result's type is part of what has to work without an allocation.
			Variant result = 0;
			CE e;
			AllocationCounter allocations;
			// Called on the original value without a copy; the twelve methods are read-only
			// queries, so `text` and `name` are still intact for the next round.
			base->callp(method_name, args.pointers.data(), args.count(), result, e);
			EXPECT_EQ(allocations.count(), 0u) << method << " by name on " << variant_type_name(base->get_type());
			EXPECT_EQ(e.error, CE::CALL_OK) << method;
		}
	}

	// The counter does see a method that makes a new text.
	Variant upper = String();
	// Guards the zeros above: a counter that failed to notice allocations would let the whole test
	// pass. `upper` is made first so that the count belongs to `to_upper`.
	AllocationCounter allocations;
	Variant::get_validated_builtin_method(Variant::STRING, StringName("to_upper"))(&text, nullptr, 0, &upper);
	EXPECT_GT(allocations.count(), 0u);
	EXPECT_EQ(String(upper), String("SOME TEXT TO SEARCH"));
}

// Calls on a StringName give back Strings and leave the name as it was.
TEST(VariantCallString, NameResultsAreStrings) {
	// Uses the overload that checks the call error, so the comparisons below can look at the value
	// alone.
	const Variant reversed = string_call(StringName("ab"), "reverse", {});
	// The expected "ba" is a String, and the comparison includes the type, so a StringName "ba"
	// would be a mismatch. The lines that follow rely on the same rule for texts, arrays and
	// numbers.
	EXPECT_EQ(string_call_mismatch(reversed, "ba"), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName("Node2D"), "to_pascal_case", {}), "Node2d"), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName("a/b.txt"), "get_file", {}), "b.txt"), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName("a,b"), "split", { "," }), PackedStringArray({ "a", "b" })), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName("42"), "to_int", {}), 42), "");
	// The empty name is the empty text.
	EXPECT_EQ(string_call_mismatch(string_call(StringName(), "begins_with", { "" }), true), "");
	// Two empty texts count as equal and give 1.0, although neither has a pair of characters to
	// compare.
	EXPECT_EQ(string_call_mismatch(string_call(StringName(), "similarity", { "" }), 1.0), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName(), "bigrams", {}), PackedStringArray()), "");
	// The pattern "*" does not match the empty text, unlike what is usual for wildcards. The last
	// line shows the wildcard matching on a filled name.
	EXPECT_EQ(string_call_mismatch(string_call(StringName(), "match", { "*" }), false), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName(), "length", {}), 0), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName(), "is_empty", {}), true), "");
	EXPECT_EQ(string_call_mismatch(string_call(StringName("file.txt"), "match", { "*.txt" }), true), "");
}
