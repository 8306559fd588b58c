#include "core/string/ustring.h"

#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

struct PairCase {
	const char32_t *a;
	const char32_t *b;
	const char32_t *out;
};

struct BoolCase {
	const char32_t *in;
	bool out;
};

// Runs a String -> String member over a table.
void check_texts(String (String::*p_op)() const, const char *p_name, std::initializer_list<TextCase> p_cases) {
	for (const TextCase &c : p_cases) {
		EXPECT_EQ(utf8_of((String(c.in).*p_op)()), utf8_of(String(c.out))) << p_name << "('" << utf8_of(String(c.in)) << "')";
	}
}

void check_bools(bool (String::*p_op)() const, const char *p_name, std::initializer_list<BoolCase> p_cases) {
	for (const BoolCase &c : p_cases) {
		EXPECT_EQ((String(c.in).*p_op)(), c.out) << p_name << "('" << utf8_of(String(c.in)) << "')";
	}
}

void check_pairs(String (String::*p_op)(const String &) const, const char *p_name, std::initializer_list<PairCase> p_cases) {
	for (const PairCase &c : p_cases) {
		EXPECT_EQ(utf8_of((String(c.a).*p_op)(String(c.b))), utf8_of(String(c.out))) << p_name << "('" << utf8_of(String(c.a)) << "', '" << utf8_of(String(c.b)) << "')";
	}
}

struct Url {
	Error err;
	std::string scheme;
	std::string host;
	int port;
	std::string path;
	std::string fragment;

	bool operator==(const Url &p_other) const {
		return err == p_other.err && scheme == p_other.scheme && host == p_other.host && port == p_other.port && path == p_other.path && fragment == p_other.fragment;
	}
};

std::ostream &operator<<(std::ostream &r_os, const Url &p_url) {
	return r_os << "{" << int(p_url.err) << ", '" << p_url.scheme << "', '" << p_url.host << "', " << p_url.port << ", '" << p_url.path << "', '" << p_url.fragment << "'}";
}

Url parse(const char *p_url) {
	// Outputs start filled, to show that every one of them is reset.
	String scheme = "old", host = "old", path = "old", fragment = "old";
	int port = -7;
	const Error err = String::utf8(p_url).parse_url(scheme, host, port, path, fragment);
	return { err, utf8_of(scheme), utf8_of(host), port, utf8_of(path), utf8_of(fragment) };
}

} // namespace

/*************************************************************************/
/*  URLs                                                                 */
/*************************************************************************/

TEST(StringPath, ParseUrlTable) {
	const struct {
		const char *url;
		Url expected;
	} cases[] = {
		{ "WS://Srv:8443/a/b?x=1#frag", { OK, "ws://", "srv", 8443, "/a/b?x=1", "frag" } },
		{ "https://user:pass@Example.com/p", { OK, "https://", "example.com", 0, "/p", "" } },
		{ "[::1]:80", { OK, "", "::1", 80, "", "" } },
		{ "[FE80::1]", { OK, "", "fe80::1", 0, "", "" } },
		{ "[::1]x", { OK, "", "::1", 0, "", "" } }, // Text after ']' without ':' is ignored.
		{ "a+b.c://x", { OK, "a+b.c://", "x", 0, "", "" } },
		{ "://host", { OK, "://", "host", 0, "", "" } }, // An empty scheme is accepted.
		{ "host", { OK, "", "host", 0, "", "" } },
		{ "host:65535", { OK, "", "host", 65535, "", "" } },
		{ "host:+1", { OK, "", "host", 1, "", "" } },
		{ "h/a#b/c", { OK, "", "h", 0, "/a", "b/c" } },
		{ "h#x/y", { OK, "", "h", 0, "", "x/y" } }, // The fragment is cut first.
		{ "a@b@c", { OK, "", "b@c", 0, "", "" } }, // Only the first '@' ends the user part.
		{ "x://a/b://c", { OK, "x://", "a", 0, "/b://c", "" } },
		{ "\xc3\x9c://h", { ERR_INVALID_PARAMETER, "", "\xc3\xbc", 0, "//h", "" } }, // Not a scheme.
		// Failures keep what the earlier steps stored.
		{ "::1", { ERR_INVALID_PARAMETER, "", "", 0, "", "" } },
		{ "[::1", { ERR_INVALID_PARAMETER, "", "", 0, "", "" } },
		{ "", { ERR_INVALID_PARAMETER, "", "", 0, "", "" } },
		{ "http:///path#f", { ERR_INVALID_PARAMETER, "http://", "", 0, "/path", "f" } },
		{ "user@:80", { ERR_INVALID_PARAMETER, "", "", 0, "", "" } },
		{ "[]:80", { ERR_INVALID_PARAMETER, "", "", 0, "", "" } },
		{ "host:", { ERR_INVALID_PARAMETER, "", "host", 0, "", "" } },
		{ "host:x", { ERR_INVALID_PARAMETER, "", "host", 0, "", "" } },
		{ "host:8o", { ERR_INVALID_PARAMETER, "", "host", 0, "", "" } },
		{ "host:0", { ERR_INVALID_PARAMETER, "", "host", 0, "", "" } },
		{ "host:-1", { ERR_INVALID_PARAMETER, "", "host", -1, "", "" } },
		{ "host:65536", { ERR_INVALID_PARAMETER, "", "host", 65536, "", "" } },
		{ "a_b://x", { ERR_INVALID_PARAMETER, "", "a_b", 0, "//x", "" } },
		{ "a:b:c", { ERR_INVALID_PARAMETER, "", "", 0, "", "" } },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(parse(c.url), c.expected) << c.url;
	}
}

TEST(StringPath, ParseUrlHugePortIsRefusedQuietly) {
	ErrorCapture ec;
	// 2^32 + 80 must not wrap into a valid port, and no overflow report may be printed.
	EXPECT_EQ(parse("h:4294967376").err, ERR_INVALID_PARAMETER);
	EXPECT_EQ(parse("h:99999999999999999999999").err, ERR_INVALID_PARAMETER);
	EXPECT_EQ(parse("h:99999999999999999999999").port, INT32_MAX);
	EXPECT_EQ(parse("h:-99999999999999999999999").port, INT32_MIN);
	EXPECT_TRUE(ec.empty());
}

TEST(StringPath, UriEncodeAndDecode) {
	check_texts(&String::uri_encode, "uri_encode",
			{
					{ U"a b/\u00fc", U"a%20b%2F%C3%BC" },
					{ U"AZaz09-._~", U"AZaz09-._~" },
					{ U"%+&=?#", U"%25%2B%26%3D%3F%23" },
					{ U"\U0001F600", U"%F0%9F%98%80" },
					{ U"", U"" },
			});
	check_texts(&String::uri_decode, "uri_decode",
			{
					{ U"a%20b+c", U"a b c" },
					{ U"%2f", U"%2f" },
					{ U"%zz", U"%zz" },
					{ U"%4", U"%4" },
					{ U"x%4", U"x%4" },
					{ U"%", U"%" },
					{ U"%%41", U"%A" }, // A stray '%' is copied and the next one still decodes.
					{ U"%C3%BC", U"\u00fc" },
					{ U"%2G", U"%2G" }, // Only 0-9 and A-F are hexadecimal digits.
					{ U"%41%42%43", U"ABC" },
					{ U"\u00fc+", U"\u00fc " },
					{ U"", U"" },
			});
	check_texts(&String::uri_file_decode, "uri_file_decode",
			{
					{ U"a%20b+c", U"a b+c" },
					{ U"%2B", U"+" },
			});
}

TEST(StringPath, UriRoundTrip) {
	const String text(U"path with spaces/\u00e9\u4e2d+%#?\U0001F600");
	EXPECT_EQ(text.uri_encode().uri_decode(), text);
	EXPECT_EQ(text.uri_encode().uri_file_decode(), text);
}

TEST(StringPath, UriDecodeOfBadUtf8IsReplaced) {
	PrintCapture pc;
	const String decoded = String("a%FFb").uri_decode();
	EXPECT_EQ(decoded, String(U"a\ufffdb"));
	EXPECT_EQ(pc.errors().size(), 1u);
}

/*************************************************************************/
/*  Paths                                                                */
/*************************************************************************/

TEST(StringPath, SimplifyPath) {
	check_texts(&String::simplify_path, "simplify_path",
			{
					{ U"res://a/./b/../c", U"res://a/c" },
					{ U"../a/../../b", U"../../b" },
					{ U"//server/share/../x", U"//server/x" },
					{ U"/a//b/", U"/a/b" },
					{ U"C:/a/../..", U"C:/.." },
					{ U"", U"" },
					{ U".", U"" },
					{ U"./a/.", U"a" },
					{ U"a/b/../../..", U".." },
					{ U"a\\b\\..\\c", U"a/c" },
					{ U"\\a\\b", U"\\a/b" }, // The root keeps its form.
					{ U"\\\\srv\\x", U"\\\\srv/x" },
					{ U"C:\\a\\..\\b", U"C:/b" }, // Without any '/' there is no drive.
					{ U"C:\\a", U"C:/a" },
					{ U"C:\\a/..\\b", U"C:\\b" },
					{ U"user://a///b", U"user://a/b" },
					{ U"res://", U"res://" },
					{ U"res://..", U"res://.." },
					{ U"a_b://x/../y", U"a_b:/y" }, // Not a scheme root: ':' starts no drive here.
					{ U"://a", U":/a" },
					{ U"/../a", U"/../a" },
					{ U"a//////b", U"a/b" },
			});
}

TEST(StringPath, BaseDirFileExtensionBasename) {
	check_texts(&String::get_base_dir, "get_base_dir",
			{
					{ U"res://a/b.png", U"res://a" },
					{ U"res://b.png", U"res://" },
					{ U"/a", U"/" },
					{ U"a", U"" },
					{ U"C:/x/y", U"C:/x" },
					{ U"C:\\x\\y", U"C:\\x" },
					{ U"C:/y", U"C:/" },
					{ U"//server/share/x", U"//server/share/" },
					{ U"\\\\server\\share\\x", U"\\\\server\\share\\" },
					{ U"//server/share", U"//server" }, // No root without a separator after the share.
					{ U"a/b/c", U"a/b" },
					{ U"a\\b", U"a" },
					{ U"/", U"/" },
					{ U"", U"" },
					{ U"res://a/", U"res://a" },
			});
	check_texts(&String::get_file, "get_file",
			{
					{ U"a/b\\c", U"c" },
					{ U"a\\b/c", U"c" },
					{ U"res://a/b.png", U"b.png" },
					{ U"name", U"name" },
					{ U"dir/", U"" },
					{ U"", U"" },
			});
	check_texts(&String::get_extension, "get_extension",
			{
					{ U"a.tar.gz", U"gz" },
					{ U"a.b/c", U"" },
					{ U"a.b\\c", U"" },
					{ U".bashrc", U"bashrc" },
					{ U"a.", U"" },
					{ U"res://x/y.PNG", U"PNG" },
					{ U"noext", U"" },
			});
	check_texts(&String::get_basename, "get_basename",
			{
					{ U"a.tar.gz", U"a.tar" },
					{ U".bashrc", U"" },
					{ U"a.b/c", U"a.b/c" },
					{ U"res://x/y.png", U"res://x/y" },
					{ U"noext", U"noext" },
			});
}

TEST(StringPath, UnchangedPartsShareTheBuffer) {
	const String name("name");
	EXPECT_EQ(name.get_file().ptr(), name.ptr());
	EXPECT_EQ(name.get_basename().ptr(), name.ptr());
	EXPECT_EQ(name.validate_node_name().ptr(), name.ptr());
	EXPECT_EQ(name.property_name_encode().ptr(), name.ptr());
}

TEST(StringPath, PathJoin) {
	check_pairs(&String::path_join, "path_join",
			{
					{ U"a", U"b", U"a/b" },
					{ U"a/", U"b", U"a/b" },
					{ U"a", U"/b", U"a/b" },
					{ U"a/", U"/b", U"a//b" },
					{ U"", U"b", U"b" },
					{ U"a", U"", U"a/" },
					{ U"res://", U"x.png", U"res://x.png" },
					{ U"a\\", U"b", U"a\\/b" }, // Only '/' counts here.
			});
}

TEST(StringPath, PathTo) {
	check_pairs(&String::path_to, "path_to",
			{
					{ U"res://a", U"res://a/b", U"b/" },
					{ U"res://a/b", U"res://a/c", U"../c/" },
					{ U"res://a", U"res://a", U"./" },
					{ U"res://a", U"user://a", U"user://a" },
					{ U"C:/a", U"D:/a", U"D:/a" },
					{ U"C:\\a", U"D:\\a", U"D:\\a" }, // Returned as passed in.
					{ U"C:\\a\\b", U"C:/a/c", U"../c/" },
					{ U"/usr/lib", U"/usr/share/doc", U"../share/doc/" },
					{ U"/", U"/a", U"a/" },
					{ U"/a/b/c", U"/", U"../../../" },
					{ U"user://x/", U"user://x/y/z/", U"y/z/" },
					{ U"res://", U"res://", U"./" },
					// From or to a root: no level is climbed past it.
					{ U"res://", U"res://a", U"a/" },
					{ U"res://a/b", U"res://", U"../../" },
					{ U"/", U"/", U"./" },
					{ U"C:/", U"C:/x", U"x/" },
					{ U"rel/a", U"rel/b", U"../b/" },
			});
	check_pairs(&String::path_to_file, "path_to_file",
			{
					{ U"res://a", U"res://a/b/c.png", U"b/c.png" },
					{ U"res://a/b", U"res://a/c.png", U"../c.png" },
					{ U"res://a", U"res://a/c.png", U"./c.png" },
					{ U"res://", U"res://a/b.png", U"a/b.png" },
					{ U"res://a", U"res://b.png", U"../b.png" },
					{ U"res://a", U"user://c.png", U"user://c.png" },
					{ U"C:\\x", U"D:\\y\\f.txt", U"D:\\y\\f.txt" },
					{ U"C:\\x", U"C:\\y\\f.txt", U"../y/f.txt" },
			});
}

TEST(StringPath, Classification) {
	check_bools(&String::is_absolute_path, "is_absolute_path",
			{
					{ U"res://x", true },
					{ U"user://x", true },
					{ U"C:\\x", true },
					{ U"C:/x", true },
					{ U"\\", true },
					{ U"/", true },
					{ U"/a", true },
					{ U"\\a", true },
					{ U"x/y", false },
					{ U"", false },
					{ U"C:", false },
					{ U"a:", false },
					{ U"dir/file:/x", true }, // ":/" anywhere.
			});
	check_bools(&String::is_relative_path, "is_relative_path",
			{
					{ U"x/y", true },
					{ U"", true },
					{ U"/x", false },
			});
	check_bools(&String::is_network_share_path, "is_network_share_path",
			{
					{ U"//s/x", true },
					{ U"\\\\s\\x", true },
					{ U"/\\s", false },
					{ U"/s", false },
					{ U"", false },
			});
	check_bools(&String::is_resource_file, "is_resource_file",
			{
					{ U"res://a.tres", true },
					{ U"res://a::b", false },
					{ U"user://a", false },
					{ U"res:/a", false },
			});
}

/*************************************************************************/
/*  File names, addresses, colours                                       */
/*************************************************************************/

TEST(StringPath, FileNames) {
	check_bools(&String::is_valid_filename, "is_valid_filename",
			{
					{ U" a", false },
					{ U"a ", false },
					{ U"a\t", false },
					{ U"a:b", false },
					{ U"", false },
					{ U"a.b", true },
					{ U"a b", true },
					{ U"\u00fc.txt", true },
					{ U"a/b", false },
					{ U"a\\b", false },
					{ U"a?", false },
					{ U"a*", false },
					{ U"a\"", false },
					{ U"a|", false },
					{ U"a%", false },
					{ U"a<", false },
					{ U"a>", false },
			});
	check_texts(&String::validate_filename, "validate_filename",
			{
					{ U" a:b* ", U"a_b_" },
					{ U":/\\?*\"|%<>", U"__________" },
					{ U"ok.txt", U"ok.txt" },
					{ U"   ", U"" },
			});
}

TEST(StringPath, IpAddresses) {
	ErrorCapture ec;
	check_bools(&String::is_valid_ip_address, "is_valid_ip_address",
			{
					{ U"192.168.0.1", true },
					{ U"0.0.0.0", true },
					{ U"255.255.255.255", true },
					{ U"::1", true },
					{ U"::ffff:192.168.0.1", true },
					{ U":", true },
					{ U"1:2:3:4:5:6:7:8:9", true }, // The group count is not limited.
					{ U"FFFF::", true },
					{ U"-0::", true }, // A negative sign only fails a nonzero group.
					{ U"256.1.1.1", false },
					{ U"1.2.3", false },
					{ U"1.2.3.4.5", false },
					{ U"4294967296.1.1.1", false },
					{ U"99999999999999999999999.1.1.1", false },
					{ U"12345::", false },
					{ U"10000::", false },
					{ U"0000000000000001::", true }, // Leading zeros do not count.
					{ U"fffffffffffffffffffff::", false },
					{ U"-1::", false },
					{ U"+1::", false },
					{ U"1.2.3.x", false },
					{ U"1..2.3", false },
					{ U"-1.2.3.4", false },
					{ U"+1.2.3.4", true },
					{ U"g::", false },
					{ U"::1.2.3", false },
					{ U"", false },
					{ U"localhost", false },
			});
	// Text checks only: nothing is reported for any of these.
	EXPECT_TRUE(ec.empty());
}

TEST(StringPath, HtmlColors) {
	check_bools(&String::is_valid_html_color, "is_valid_html_color",
			{
					{ U"#fff", true },
					{ U"ffff", true },
					{ U"#a0b1c2", true },
					{ U"A0B1C2D3", true },
					{ U"#ff", false },
					{ U"#ggg", false },
					{ U"", false },
					{ U"red", false },
			});
}

/*************************************************************************/
/*  Names and identifiers                                                */
/*************************************************************************/

TEST(StringPath, NodeAndPropertyNames) {
	check_texts(&String::validate_node_name, "validate_node_name",
			{
					{ U"a.b:c", U"a_b_c" },
					{ U"@/\"%", U"____" },
					{ U"fine name", U"fine name" },
					{ U"", U"" },
			});
	check_texts(&String::property_name_encode, "property_name_encode",
			{
					{ U"abc", U"abc" },
					{ U"a/b:c", U"a/b:c" },
					{ U"a b", U"\"a b\"" },
					{ U"a\"b\\", U"\"a\\\"b\\\\\"" },
					{ U"x=1", U"\"x=1\"" },
					{ U"a;", U"\"a;\"" },
					{ U"[0]", U"\"[0]\"" },
					{ U"\u00e9", U"\"\u00e9\"" },
					{ U"a\nb", U"\"a\nb\"" }, // Line breaks stay inside the quotes.
					{ U"~!", U"~!" },
					{ U"\x7f", U"\"\x7f\"" },
			});
}

TEST(StringPath, Identifiers) {
	check_bools(&String::is_valid_ascii_identifier, "is_valid_ascii_identifier",
			{
					{ U"_a1", true },
					{ U"_", true },
					{ U"abc", true },
					{ U"1a", false },
					{ U"", false },
					{ U"\u00e9", false },
					{ U"a-b", false },
			});
	check_bools(&String::is_valid_unicode_identifier, "is_valid_unicode_identifier",
			{
					{ U"\u00e9", true },
					{ U"_x", true },
					{ U"\u4e2d\u6587", true },
					{ U"x\u0301", true }, // A combining mark continues an identifier.
					{ U"\u0301x", false }, // but cannot start one.
					{ U"a-b", false },
					{ U"1a", false },
					{ U"", false },
					{ U"a b", false },
			});
	check_texts(&String::validate_unicode_identifier, "validate_unicode_identifier",
			{
					{ U"1a-b", U"_1a_b" },
					{ U"", U"_" },
					{ U"ok", U"ok" },
					{ U"\u00e9t\u00e9 x", U"\u00e9t\u00e9_x" },
					{ U"-", U"__" },
					{ U"\u0301", U"_\u0301" },
			});
}
