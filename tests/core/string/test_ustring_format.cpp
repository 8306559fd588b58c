/*
 * Checks how String builds text from values: sprintf and vformat, placeholder replacement with
 * format, readable byte sizes, and RTR with and without a translation server. The sprintf tables
 * run their calls while they are initialised, through a helper that keeps both the text and the
 * error flag, and a loop then compares the stored results. A failed sprintf returns its message as
 * the text, whereas format reports through the error handler, so the tests of its bad values
 * capture errors instead.
 */
#include "core/string/ustring.h"

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/string/translation_server.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Both results of one sprintf call. The flag is needed because a failure message arrives in text
// just as a normal result does.
struct Formatted {
	std::string text;
	bool error = false;
};

// The fold over the comma operator pushes the arguments from left to right, so the pattern takes
// them in the order written. With no arguments it expands to nothing and sprintf gets an empty
// Array, as in the "100%%" row.
template <typename... Args>
Formatted sprintf_of(const char *p_pattern, const Args &...p_args) {
	Array values;
	(values.push_back(Variant(p_args)), ...);
	Formatted result;
	result.error = false;
	result.text = utf8_of(String::utf8(p_pattern).sprintf(values, &result.error));
	return result;
}


} // namespace

/*************************************************************************/
/*  sprintf                                                              */
/*************************************************************************/

TEST(StringSprintf, Integers) {
	// The sign counts towards the width and zeros go after it: %05d of -42 gives -0042.
	// Hexadecimal prints a negative value as a sign and a magnitude unless u comes first; then -1
	// gives eight digits, but -4294967296 needs all sixteen. The u holds for its own conversion
	// only, as "%ud %d" shows. Floats are cut towards zero, so -3.99 gives -3.
	const struct {
		Formatted got;
		const char *expected;
	} cases[] = {
		{ sprintf_of("%d", 42), "42" },
		{ sprintf_of("%5d", 42), "   42" },
		{ sprintf_of("%-5d|", 42), "42   |" },
		{ sprintf_of("%05d", -42), "-0042" },
		{ sprintf_of("%+d", 5), "+5" },
		{ sprintf_of("%+05d", 5), "+0005" },
		{ sprintf_of("%+5d", 5), "   +5" },
		{ sprintf_of("%5d", -5), "   -5" },
		{ sprintf_of("%0-5d|", 5), "5    |" },
		{ sprintf_of("%x", 255), "ff" },
		{ sprintf_of("%X", 255), "FF" },
		{ sprintf_of("%o", 8), "10" },
		{ sprintf_of("%ux", -1), "ffffffff" },
		{ sprintf_of("%uX", int64_t(-4294967296)), "FFFFFFFF00000000" },
		{ sprintf_of("%ud", -1), "18446744073709551615" },
		{ sprintf_of("%d", std::numeric_limits<int64_t>::min()), "-9223372036854775808" },
		{ sprintf_of("%x", -255), "-ff" },
		{ sprintf_of("%ud %d", -1, -1), "18446744073709551615 -1" },
		{ sprintf_of("%d", 3.99), "3" },
		{ sprintf_of("%d", -3.99), "-3" },
		{ sprintf_of("%.3d", 7), "7" },
		{ sprintf_of("%*d", 4, 7), "   7" },
		{ sprintf_of("%-*d|", 3, 7), "7  |" },
		{ sprintf_of("100%%"), "100%" },
		{ sprintf_of(""), "" },
	};
	for (const auto &c : cases) {
		EXPECT_FALSE(c.got.error) << c.expected;
		EXPECT_EQ(c.got.text, c.expected);
	}
}

// Text exactly as wide as the width (the sign counted) goes in unpadded, one character
// narrower gets one pad; plain text between conversions is copied in runs, "%%" included.
TEST(StringSprintf, WidthAtTheTextLengthAndPlainRuns) {
	// Rows come in pairs around the limit: "-12" has three characters, so %3d adds nothing and %4d
	// adds one pad. A width does not cut either: %-2s still prints all of "abc".
	const struct {
		Formatted got;
		const char *expected;
	} cases[] = {
		{ sprintf_of("%3d", -12), "-12" },
		{ sprintf_of("%4d", -12), " -12" },
		{ sprintf_of("%+3d", 12), "+12" },
		{ sprintf_of("%+4d", 12), " +12" },
		{ sprintf_of("%03d", -12), "-12" },
		{ sprintf_of("%04d", -12), "-012" },
		{ sprintf_of("%-3d|", -12), "-12|" },
		{ sprintf_of("%-4d|", -12), "-12 |" },
		{ sprintf_of("%5.1f", -2.5), " -2.5" },
		{ sprintf_of("%4.1f", -2.5), "-2.5" },
		{ sprintf_of("%3s|%-3s|", "abc", "de"), "abc|de |" },
		{ sprintf_of("%-2s|%2s", "abc", "d"), "abc| d" },
		{ sprintf_of("a%%b%dc de%sf", 1, "x"), "a%b1c dexf" },
		{ sprintf_of("%d%d", 1, 2), "12" },
		{ sprintf_of("just text"), "just text" },
	};
	for (const auto &c : cases) {
		EXPECT_FALSE(c.got.error) << c.expected;
		EXPECT_EQ(c.got.text, c.expected);
	}
	// vformat reads its arguments in place and gives the same text.
	EXPECT_EQ(utf8_of(vformat("%3d|%-4s|%+.1f%%", -12, String("ab"), 2.25)), "-12|ab  |+2.2%");
	EXPECT_EQ(utf8_of(vformat("no conversion")), "no conversion");
}

TEST(StringSprintf, ZeroFlagAfterMinusWarns) {
	ErrorCapture ec;
	// The warning does not stop the conversion: the number is still aligned to the left and padded
	// with spaces.
	EXPECT_EQ(sprintf_of("%-05d|", 5).text, "5    |");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec.last().error, "'0' flag ignored with '-' flag in string format");
	EXPECT_EQ(ec.last().function, "sprintf");
}

TEST(StringSprintf, Floats) {
	// Rounding works on the stored binary value: 2.675 lies slightly below its decimal form and
	// gives 2.67, while the exact tie 2.5 goes to the even 2. The zero flag does not apply to
	// infinity, which is padded with spaces, and negative zero keeps its sign.
	const struct {
		Formatted got;
		const char *expected;
	} cases[] = {
		{ sprintf_of("%f", 3.14159), "3.141590" },
		{ sprintf_of("%.2f", 2.675), "2.67" },
		{ sprintf_of("%.0f", 2.5), "2" },
		{ sprintf_of("%.3f", 1), "1.000" },
		{ sprintf_of("%08.2f", -3.5), "-0003.50" },
		{ sprintf_of("%+.1f", 0.0), "+0.0" },
		{ sprintf_of("%f", -0.0), "-0.000000" },
		{ sprintf_of("%05f", INF), "  inf" },
		{ sprintf_of("%f", -INF), "-inf" },
		{ sprintf_of("%+f", NaN), "+nan" },
		{ sprintf_of("%-8.1f|", 1.25), "1.2     |" },
		{ sprintf_of("%10.3f", 123.4567), "   123.457" },
		{ sprintf_of("%.*f", 1, 2.25), "2.2" },
		{ sprintf_of("%f", 1e20), "100000000000000000000.000000" },
	};
	for (const auto &c : cases) {
		EXPECT_FALSE(c.got.error) << c.expected;
		EXPECT_EQ(c.got.text, c.expected);
	}
}

TEST(StringSprintf, VectorsStringsAndCharacters) {
	// For %v the width and precision apply to each component, not to the whole: %6.1v turns 1 into
	// three spaces and "1.0". The plus flag adds nothing there, and a component of -0.0 loses its
	// sign, unlike with %f. Precision does not shorten a %s text. %c keeps the low 32 bits of an
	// integer, so 4294967296 + 65 gives "A", and cuts 66.9 to 66, "B".
	const struct {
		Formatted got;
		const char *expected;
	} cases[] = {
		{ sprintf_of("%v", Vector2(1, -2.5f)), "(1.000000, -2.500000)" },
		{ sprintf_of("%.1v", Vector3i(1, 2, 3)), "(1.0, 2.0, 3.0)" },
		{ sprintf_of("%+.0v", Vector2(1, 2)), "(1, 2)" },
		{ sprintf_of("%6.1v", Vector4(1, -2, 0, -0.0f)), "(   1.0,   -2.0,    0.0,    0.0)" },
		{ sprintf_of("%06.1v", Vector2i(-3, 4)), "(-003.0, 0004.0)" },
		{ sprintf_of("%-5.0v|", Vector2(-1, 2)), "(-1   , 2    )|" },
		{ sprintf_of("%5s", "ab"), "   ab" },
		{ sprintf_of("%-5s|", "ab"), "ab   |" },
		{ sprintf_of("%.1s", "abc"), "abc" },
		{ sprintf_of("%s", 12), "12" },
		{ sprintf_of("%s", Vector2(1, 2)), "(1.0, 2.0)" },
		{ sprintf_of("%s|%s", Variant(), true), "<null>|true" },
		{ sprintf_of("%c", 65), "A" },
		{ sprintf_of("%c", String::utf8("\xC3\xA9")), "\xC3\xA9" },
		{ sprintf_of("%c", int64_t(4294967296) + 65), "A" },
		{ sprintf_of("%3c", 66.9), "  B" },
		{ sprintf_of("%s %d", "a", 1), "a 1" },
	};
	for (const auto &c : cases) {
		EXPECT_FALSE(c.got.error) << c.expected;
		EXPECT_EQ(c.got.text, c.expected);
	}
}

TEST(StringSprintf, FailuresComeBackAsText) {
	Array an_array;
	// The message replaces the whole result, so the last row returns nothing of "ok 1 then".
	// Values left over are a failure just as missing ones are, and a bool does not count as a
	// number. For %c, 55296 is 0xD800, the first surrogate, and 0x110000 is one past the last
	// Unicode code point.
	const struct {
		Formatted got;
		const char *message;
	} cases[] = {
		{ sprintf_of("", 1), "not all arguments converted during string formatting" },
		{ sprintf_of("%d %d", 1), "not enough arguments for format string" },
		{ sprintf_of("%s"), "not enough arguments for format string" },
		{ sprintf_of("%*d", 4), "not enough arguments for format string" },
		{ sprintf_of("50%"), "incomplete format" },
		{ sprintf_of("%5"), "incomplete format" },
		{ sprintf_of("% d", 1), "unsupported format character" },
		{ sprintf_of("%q", 1), "unsupported format character" },
		{ sprintf_of("%1.2.3f", 1.0), "too many decimal points in format" },
		{ sprintf_of("%*d", true, 7), "* wants number or vector" },
		{ sprintf_of("%d", "12"), "a number is required" },
		{ sprintf_of("%d", true), "a number is required" },
		{ sprintf_of("%f", Vector2()), "a number is required" },
		{ sprintf_of("%v", 5), "%v requires a vector type (Vector2/3/4/2i/3i/4i)" },
		{ sprintf_of("%c", -1), "unsigned integer is lower than minimum" },
		{ sprintf_of("%c", 55296), "unsigned integer is invalid Unicode character" },
		{ sprintf_of("%c", 0x110000), "unsigned integer is greater than maximum" },
		{ sprintf_of("%c", "ab"), "%c requires number or single-character string" },
		{ sprintf_of("%c", an_array), "%c requires number or single-character string" },
		{ sprintf_of("ok %d then %q", 1), "unsupported format character" },
	};
	for (const auto &c : cases) {
		EXPECT_TRUE(c.got.error) << c.message;
		EXPECT_EQ(c.got.text, c.message);
	}
}

TEST(StringSprintf, ErrorFlagIsOptionalAndResetOnSuccess) {
	Array values;
	values.push_back(1);
	EXPECT_EQ(utf8_of(String("%d").sprintf(values)), "1");
	// Starts as true so that the check below proves sprintf wrote false on success.
	bool error = true;
	String("%d").sprintf(values, &error);
	EXPECT_FALSE(error);
}

TEST(StringSprintf, LongDigitRunsDoNotOverflow) {
	// The precision of an integer conversion has no effect, so its digits only have to be read
	// without overflowing.
	const Formatted got = sprintf_of("%.99999999999999999999d", 1);
	EXPECT_FALSE(got.error);
	EXPECT_EQ(got.text, "1");

	// Digits after a negative width taken from the values.
	const Formatted negative = sprintf_of("%*55d|", std::numeric_limits<int32_t>::min(), 7);
	EXPECT_FALSE(negative.error);
	EXPECT_EQ(negative.text, "7|");
	// The smallest 32-bit integer has no positive counterpart, so negating it or taking the sign's
	// place from it in 32 bits would overflow.
	EXPECT_EQ(sprintf_of("%+*d|", std::numeric_limits<int32_t>::min(), 7).text, "+7|");
	// A negative width from the values pads nothing. C's printf would align to the left here and
	// add two spaces after -7.
	EXPECT_EQ(sprintf_of("%*d|", -4, -7).text, "-7|");
}

// Results of any length: pieces that cross from a short text into a long one (several
// hundred characters) keep their order, and a pattern holding a value a String does not store
// gets it mended with the report an append gives, in place, however long the result is.
TEST(StringSprintf, LongResultsAndMendedPatternCharacters) {
	// The widths lie on both sides of 256 and run far past it.
	for (const int width : { 200, 255, 256, 257, 600, 5000 }) {
		// "ab" fills two places of the width, hence width - 2 spaces; each width must be at least
		// 2 or the cast to size_t would wrap.
		const std::string expected = std::string("<") + std::string(size_t(width - 2), ' ') + "ab|" + std::string(size_t(width), 'z') + "|" + std::to_string(width) + "|ff>";
		const Formatted got = sprintf_of("<%*s|%s|%d|%x>", width, "ab", std::string(size_t(width), 'z').c_str(), width, 255);
		EXPECT_FALSE(got.error) << width;
		EXPECT_EQ(got.text, expected) << width;
	}

	for (const int run : { 3, 300 }) {
		// The question mark only holds the place at index run, which the next statement
		// overwrites.
		String pattern = String(std::string(size_t(run), 'a').c_str()) + "?%d";
		pattern.ptrw()[run] = char32_t(0xd801); // An unpaired surrogate, written past the checks.
		Array values;
		values.push_back(7);
		PrintCapture pc;
		bool error = true;
		const String text = pattern.sprintf(values, &error);
		EXPECT_FALSE(error);
		// These three bytes are U+FFFD in UTF-8. The literal is split before the 7 because a
		// hexadecimal escape would take that digit in as well.
		EXPECT_EQ(utf8_of(text), std::string(size_t(run), 'a') + "\xef\xbf\xbd" "7") << run;
		// Comparing the whole list also proves that the bad character is reported just once.
		EXPECT_EQ(pc.errors(), std::vector<std::string>{ unicode_critical("Unpaired surrogate (d801)") }) << run;
	}
}

/*************************************************************************/
/*  format                                                               */
/*************************************************************************/

namespace {

// An Object whose two properties exist only through these overrides. The names listed and the
// names answered must agree, since get_chain passes a name it does not know on to Object.
class Greeting : public Object {
protected:
	bool get_chain(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == "name") {
			r_ret = "World";
			return true;
		}
		if (p_name == "count") {
			r_ret = 3;
			return true;
		}
		return Object::get_chain(p_name, r_ret);
	}
	void get_property_list_chain(List<PropertyInfo> *p_list, bool p_reversed) const override {
		// The base goes first, so its properties come before these two; p_reversed is passed on
		// but does not change where the two are added.
		Object::get_property_list_chain(p_list, p_reversed);
		p_list->push_back(PropertyInfo(Variant::STRING, "name"));
		p_list->push_back(PropertyInfo(Variant::INT, "count"));
	}
};

} // namespace

TEST(StringFormat, PlaceholdersFromEachKindOfValue) {
	Dictionary names;
	names["name"] = "World";
	EXPECT_EQ(utf8_of(String("Hello {name}").format(names)), "Hello World");

	// An element that is not an Array is keyed by its index, and each occurrence of that key is
	// replaced.
	EXPECT_EQ(utf8_of(String("{0} {1} {0}").format(array_of({ "a", "b" }))), "a b a");
	EXPECT_EQ(utf8_of(String("%s + %s").format(array_of({ 1, 2 }), "%s")), "1 + 2");
	// An inner Array of two elements is a key and its value, so here the index plays no part.
	EXPECT_EQ(utf8_of(String("{x}={y}").format(array_of({ array_of({ "x", 1 }), array_of({ "y", 2.5 }) }))), "1=2.5");
	// The underscore in the second argument marks where the key goes: "$_" with key "a" looks for
	// "$a".
	EXPECT_EQ(utf8_of(String("$a and $b").format(array_of({ array_of({ "a", "A" }), array_of({ "b", "B" }) }), "$_")), "A and B");

	Greeting *greeting = memnew(Greeting);
	// Greeting does not define script; the base class supplies it, and its null value prints as
	// <null>.
	EXPECT_EQ(utf8_of(String("Hello {name}, {count} times; {script}").format(greeting)), "Hello World, 3 times; <null>");
	memdelete(greeting);
}

TEST(StringFormat, ReplacementsApplyInOrder) {
	// A substituted value that holds a later key is replaced again.
	EXPECT_EQ(utf8_of(String("{0}").format(array_of({ "{1}", "x" }))), "x");
	// Without "_" each element replaces the first remaining placeholder.
	EXPECT_EQ(utf8_of(String("? ? ?").format(array_of({ 1, 2 }), "?")), "1 2 ?");
}

TEST(StringFormat, ReportsBadValues) {
	ErrorCapture ec;
	// A bad pair is reported and skipped, not fatal: {0} stays, while the next element still fills
	// {1}.
	EXPECT_EQ(utf8_of(String("{0}-{1}").format(array_of({ array_of({ "only one" }), "b" }))), "{0}-b");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "format");
	EXPECT_EQ(ec.last().error, "Invalid format: the inner Array at index 0 needs to contain only 2 elements, as a key-value pair.");

	EXPECT_EQ(utf8_of(String("{0}").format(5)), "{0}");
	EXPECT_EQ(ec.last().error, "Invalid type: use Array, Dictionary or Object.");

	Object *gone = memnew(Object);
	// Made before memdelete, so the Variant still refers to the object after it is gone. The call
	// below must then report it and return the pattern unchanged.
	const Variant freed = gone;
	memdelete(gone);
	EXPECT_EQ(utf8_of(String("{0}").format(freed)), "{0}");
	EXPECT_EQ(ec.last().error, "Parameter \"obj\" is null.");
	EXPECT_EQ(ec.count(), 3u);
}

/*************************************************************************/
/*  humanize_size and RTR                                                */
/*************************************************************************/

TEST(StringHumanizeSize, UnitsAndDecimals) {
	// A unit is left only when the size exceeds 1024 of it: 1024 stays "1024 B", while 1025 / 1024
	// is about 1.001 and gives "1.00 KiB". Decimals shrink as the number grows: two for 1.50, one
	// for 500.0, none for 1024. The largest 64-bit size is one byte short of 16 EiB and rounds up
	// to it.
	const struct {
		uint64_t size;
		const char *expected;
	} cases[] = {
		{ 0, "0 B" },
		{ 1023, "1023 B" },
		{ 1024, "1024 B" },
		{ 1025, "1.00 KiB" },
		{ 1536, "1.50 KiB" },
		{ 500 * 1024, "500.0 KiB" },
		{ 1048576, "1024 KiB" },
		{ 1048577, "1.00 MiB" },
		{ uint64_t(1) << 30, "1024 MiB" },
		{ (uint64_t(1) << 30) + 1, "1.00 GiB" },
		{ uint64_t(3) << 30, "3.00 GiB" },
		{ uint64_t(1) << 50, "1024 TiB" },
		{ (uint64_t(1) << 60) + 1, "1.00 EiB" },
		{ std::numeric_limits<uint64_t>::max(), "16.00 EiB" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(utf8_of(String::humanize_size(c.size)), c.expected) << c.size;
	}
}

TEST(StringTranslation, RtrWithAndWithoutServer) {
	// The first half needs RTR to run with no server, so the test stops here if one already
	// exists.
	ASSERT_EQ(TranslationServer::get_singleton(), nullptr);
	EXPECT_EQ(utf8_of(RTR("Open")), "Open");
	EXPECT_EQ(utf8_of(RTR("Open", "menu")), "Open");

	// Creating the server also makes it the singleton, and deleting it clears that again, so later
	// tests start without one.
	TranslationServer *server = memnew(TranslationServer);
	EXPECT_EQ(TranslationServer::get_singleton(), server);
	EXPECT_EQ(utf8_of(RTR("Open")), "Open"); // No catalogue: the text itself.
	memdelete(server);
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
}
