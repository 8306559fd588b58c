/*
 * Checks how gettext catalogues, as PO text and as binary MO files, become translation objects,
 * and how damaged input is refused. Small builders make the input in memory, so a case is mostly a
 * string and its expected result; some tests also write the bytes to a temporary directory and
 * load them by path. The error variable usually starts at a value other than the expected one, so
 * a loader that leaves it untouched fails the check. Tests that parse keep a local
 * TranslationServer alive while they run.
 */
#include "core/io/translation_loader_po.h"

#include "core/string/translation_po.h"
#include "core/string/translation_server.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/io/resource_test_helpers.h"

#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The bytes go over unchanged and without a terminator, so UTF-8 text and the zero bytes inside an
// MO image arrive as written.
Vector<uint8_t> po_bytes(const std::string &p_text) {
	Vector<uint8_t> out;
	out.resize(int64_t(p_text.size()));
	// An empty text skips the copy, so memcpy() is not handed a pointer from a vector without
	// storage.
	if (!p_text.empty()) {
		memcpy(out.ptrw(), p_text.data(), p_text.size());
	}
	return out;
}

// A refused text gives a null resource, and the cast turns that into a null reference, which
// callers test with is_null(). The name "test.po" is part of the expected messages, so changing it
// breaks them.
Ref<TranslationPO> load_po_text(const std::string &p_text, Error *r_error = nullptr) {
	Ref<Resource> res = TranslationLoaderPO::load_translation_from_buffer(po_bytes(p_text), "test.po", r_error);
	return Ref<TranslationPO>(cast_to<TranslationPO>(res.ptr()));
}

// A little-endian MO file of (source string, translated string) pairs, tables after the header.
std::string mo_file(const std::vector<std::pair<std::string, std::string>> &p_entries) {
	// Writes the least significant byte first whatever the host's byte order: 0x950412de goes out
	// as de 12 04 95.
	auto u32 = [](std::string &r_out, uint32_t p_v) {
		for (int i = 0; i < 4; i++) {
			r_out.push_back(char((p_v >> (8 * i)) & 0xff));
		}
	};
	const uint32_t n = uint32_t(p_entries.size());
	const uint32_t ids = 28;
	const uint32_t strs = ids + 8 * n;
	// Table entries hold positions counted from the start of the file, so the start of the string
	// data must be known before any string is placed. With two entries the tables start at 28 and
	// 44 and the data at 60.
	uint32_t data = strs + 8 * n;
	std::string header;
	u32(header, 0x950412de);
	u32(header, 0);
	u32(header, n);
	u32(header, ids);
	u32(header, strs);
	u32(header, 0);
	u32(header, 0);
	std::string id_table, str_table, blob;
	for (const auto &[id, str] : p_entries) {
		u32(id_table, uint32_t(id.size()));
		// The blob's size is read before the string is appended, because it is where that string
		// will start. Lengths leave out the closing zero: with two entries, "" and "a" are stored
		// as (0, 60) and (1, 61).
		u32(id_table, data + uint32_t(blob.size()));
		blob += id;
		blob.push_back('\0');
	}
	for (const auto &[id, str] : p_entries) {
		u32(str_table, uint32_t(str.size()));
		u32(str_table, data + uint32_t(blob.size()));
		blob += str;
		blob.push_back('\0');
	}
	return header + id_table + str_table + blob;
}

// The doubled backslashes leave an escape in the PO text for the parser to undo, while the single
// ones end its lines. The text ends with a line feed, so entries can be appended directly.
const char *const po_header_de = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n";

} // namespace

TEST(TranslationLoaderPO, ReadsEntriesContextsPluralsAndHeader) {
	TranslationServer server;
	const std::string text = std::string(po_header_de) +
			"\n# translator comment\n"
			"msgid \"Hello\"\nmsgstr \"Hal\"\n\"lo\" \"ignored\"\n\n"
			"msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
			"#, fuzzy\nmsgid \"Fuzzy\"\nmsgstr \"Unscharf\"\n\n"
			"msgid \"Line\"\nmsgstr \"Zeile\\nzwei\"\n\n"
			"msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[1] \"%d Dateien\"\nmsgstr[0] \"%d Datei\"\n";
	Error err = FAILED;
	Ref<TranslationPO> po = load_po_text(text, &err);
	ASSERT_TRUE(po.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(po->get_locale(), "de");
	EXPECT_EQ(po->get_plural_forms(), 2);
	// The continuation line adds its first quoted part, "Hal" + "lo", and the second quoted part
	// on that line is dropped.
	EXPECT_EQ(po->get_message("Hello"), StringName("Hallo"));
	EXPECT_EQ(String(po->get_message("Open", "menu")), String::utf8("Öffnen"));
	// The entry is stored under the context "menu", so a lookup without a context finds nothing.
	EXPECT_EQ(po->get_message("Open"), StringName());
	EXPECT_EQ(po->get_message("Fuzzy"), StringName());
	EXPECT_EQ(po->get_message("Line"), StringName("Zeile\nzwei"));
	// The order of the msgstr[] lines decides, not the written index.
	EXPECT_EQ(po->get_plural_message("%d file", "%d files", 1), StringName("%d Dateien"));
	// For 3 the rule (n != 1) gives 1, the second form read, which is the line written as
	// msgstr[0].
	EXPECT_EQ(po->get_plural_message("%d file", "%d files", 3), StringName("%d Datei"));
}

TEST(TranslationLoaderPO, HeaderOnlyAndLocaleLines) {
	TranslationServer server;
	Ref<TranslationPO> po = load_po_text("msgid \"\"\nmsgstr \"Language: de-AT\\n\"\n");
	ASSERT_TRUE(po.is_valid());
	EXPECT_EQ(po->get_locale(), "de_AT");
	// The header does not count as a message, and a catalogue with nothing else still loads.
	EXPECT_EQ(po->get_message_count(), 0);
	// A fuzzy flag drops an ordinary entry but not the header. Both header lines name a locale,
	// and the later one, X-Language, decides.
	po = load_po_text("#, fuzzy\nmsgid \"\"\nmsgstr \"Language: fr\\nX-Language: de\\n\"\n");
	ASSERT_TRUE(po.is_valid());
	EXPECT_EQ(po->get_locale(), "de");
}

TEST(TranslationLoaderPO, MalformedTextIsReportedWithItsLine) {
	TranslationServer server;
	const std::string header = "msgid \"\"\nmsgstr \"Language: de\\n\"\n"; // Lines 1-2, no plural rule.
	const std::string plural_header = po_header_de; // Lines 1-4.
	struct Case {
		std::string text;
		std::string message;
	};
	const Case cases[] = {
		{ "msgctxt \"x\"\nmsgid \"a\"\nmsgstr \"b\"\n", "Unexpected 'msgctxt', was expecting 'msgid_plural' or 'msgstr' before 'msgctxt' while parsing: test.po:1." },
		{ header + "msgid \"a\"\nmsgid_plural \"as\"\n", "PO file uses 'msgid_plural' but 'Plural-Forms' is invalid or missing in header: test.po:4." },
		{ header + "msgid \"a\"\nmsgid \"b\"\n", "Unexpected 'msgid', was expecting 'msgstr' while parsing: test.po:4." },
		{ header + "msgstr \"a\"\n", "Unexpected 'msgstr', was expecting 'msgid' before 'msgstr' while parsing: test.po:3." },
		{ header + "msgid \"a\"\nmsgstr[0] \"b\"\n", "Unexpected 'msgstr[]', was expecting 'msgid_plural' before 'msgstr[]' while parsing: test.po:4." },
		{ header + "msgid \"a\"\nmsgstr \"unterminated\n", "Expected '\"' at end of message while parsing: test.po:4." },
		{ header + "msgid \"a\"\nmsgstr \"ends in escape\\\"\n", "Expected '\"' at end of message while parsing: test.po:4." },
		{ header + "garbage\n", "Invalid line 'garbage' while parsing: test.po:3." },
		{ "\"text before any keyword\"\n", "Invalid line '\"text before any keyword\"' while parsing: test.po:1." },
		{ header + "msgid \"a\"\n", "Unexpected EOF while reading PO file at: test.po:4." },
		{ plural_header + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\nmsgstr[2] \"z\"\n", "Unexpected plural form while parsing: test.po:9." },
		{ plural_header + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\nmsgid \"c\"\nmsgstr \"d\"\n", "Number of 'msgstr[]' doesn't match with number of plural forms: test.po:8." },
		{ plural_header + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[10] \"x\"\n", "Invalid line '] \"x\"' while parsing: test.po:7." }, // Two-digit index.
		{ "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=999999999; plural=n;\\n\"\nmsgid \"a\"\n", "Too many plural forms (999999999) in 'Plural-Forms' header: test.po:3." },
		{ "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=-5; plural=n;\\n\"\nmsgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\n", "Unexpected plural form while parsing: test.po:5." },
		{ "# only a comment\n", "No config found in file: 'test.po'." },
		{ "", "No config found in file: 'test.po'." },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		Error err = OK;
		EXPECT_TRUE(load_po_text(c.text, &err).is_null()) << c.text;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.text;
		// The capture is new for each case, so last() cannot return an earlier case's message. The
		// assertion leaves the test if nothing was captured, because last() needs an entry.
		ASSERT_FALSE(ec.empty()) << c.text;
		EXPECT_EQ(ec.last().message, c.message) << c.text;
	}
	// Without the final line feed the incomplete entry is dropped and the file loads.
	EXPECT_TRUE(load_po_text(header + "msgid \"a\"").is_valid());
}

TEST(TranslationLoaderPO, ReadsMOFiles) {
	TranslationServer server;
	const std::string header = "Language: fr\nPlural-Forms: nplurals=2; plural=(n > 1);\n";
	// Byte 4 joins a context to its source string, and a zero byte joins singular and plural. The
	// explicit lengths, 4 + 1 + 5 = 10 and 7 + 1 + 8 = 16, keep that zero; without them the string
	// would end at "file".
	const std::string file = mo_file({
			{ "", header },
			{ "ctx\x04open", "ouvrir" },
			{ std::string("file\0files", 10), std::string("fichier\0fichiers", 16) },
			{ "yes", "oui" },
	});
	Error err = FAILED;
	Ref<Resource> res = TranslationLoaderPO::load_translation_from_buffer(po_bytes(file), "test.mo", &err);
	Ref<TranslationPO> po(cast_to<TranslationPO>(res.ptr()));
	ASSERT_TRUE(po.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(po->get_locale(), "fr");
	EXPECT_EQ(po->get_message("open", "ctx"), StringName("ouvrir"));
	EXPECT_EQ(po->get_message("yes"), StringName("oui"));
	EXPECT_EQ(po->get_plural_message("file", "files", 1), StringName("fichier"));
	EXPECT_EQ(po->get_plural_message("file", "files", 2), StringName("fichiers"));

	// Written to a file and loaded through the path.
	register_unix_file_access();
	TempDir dir;
	write_file(dir.path + "/fr.mo", file);
	res = TranslationLoaderPO().load(dir.str("fr.mo"), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(res.is_valid());
	write_file(dir.path + "/de.po", std::string(po_header_de) + "msgid \"Yes\"\nmsgstr \"Ja\"\n");
	res = TranslationLoaderPO().load(dir.str("de.po"), "", &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(cast_to<Translation>(res.ptr())->get_message("Yes"), StringName("Ja"));
	ErrorCapture ec;
	EXPECT_TRUE(TranslationLoaderPO().load(dir.str("missing.po"), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

TEST(TranslationLoaderPO, CorruptMOTablesAreRefused) {
	TranslationServer server;
	const std::string good = mo_file({ { "", "Language: fr\n" }, { "a", "b" } });
	// Overwrites one little-endian word in a copy of the valid image, so a refusal comes from that
	// word alone.
	auto patched = [&good](size_t p_offset, uint32_t p_value) {
		std::string out = good;
		for (int i = 0; i < 4; i++) {
			out[p_offset + i] = char((p_value >> (8 * i)) & 0xff);
		}
		return out;
	};
	struct Case {
		const char *what;
		std::string file;
	};
	// With two entries the tables start at 28 and 44. So 28 + 8 is the length of "a", the word
	// after it its position, and 28 + 16 + 4 = 48 the position of the first translation. A
	// position equal to the file size is the first one outside.
	const Case cases[] = {
		{ "truncated header", good.substr(0, 12) },
		{ "huge count", patched(8, 0x10000000) },
		{ "table past the end", patched(12, 0xFFFFFFF0) },
		{ "string length past the end", patched(28 + 8, 0xFFFFFFFF) },
		{ "string offset past the end", patched(28 + 8 + 4, uint32_t(good.size())) },
		{ "translated offset past the end", patched(28 + 16 + 4, 0xFFFFFFFF) },
		{ "newer major version", patched(4, 0x00020000) },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		Error err = OK;
		EXPECT_TRUE(TranslationLoaderPO::load_translation_from_buffer(po_bytes(c.file), "bad.mo", &err).is_null()) << c.what;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.what;
		EXPECT_FALSE(ec.empty()) << c.what;
	}
	// The tables are intact here, but no entry has the empty source string that carries the
	// header.
	ErrorCapture ec;
	EXPECT_TRUE(TranslationLoaderPO::load_translation_from_buffer(po_bytes(mo_file({ { "a", "b" } })), "noconfig.mo").is_null());
	EXPECT_EQ(ec.last().message, "No config found in file: 'noconfig.mo'.");
}

TEST(TranslationLoaderPO, TypesAndExtensions) {
	const TranslationLoaderPO loader;
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(extensions.front()->get(), "po");
	EXPECT_EQ(extensions.back()->get(), "mo");
	EXPECT_EQ(loader.get_resource_type("a.PO"), "Translation");
	// The extension is compared as a whole, so "pot" does not pass as "po", while upper case is
	// accepted.
	EXPECT_EQ(loader.get_resource_type("a.pot"), "");
	EXPECT_TRUE(loader.handles_type("TranslationPO"));
	EXPECT_FALSE(loader.handles_type("Resource"));
}

using TranslationLoaderPOResourceTest = ResourceSystemTest;

// The body registers no format loader itself, so one must be in place before it starts.
TEST_F(TranslationLoaderPOResourceTest, CataloguesLoadThroughTheResourceLoader) {
	TranslationServer server;
	write_file(dir.path + "/de.po", std::string(po_header_de) + "msgid \"Yes\"\nmsgstr \"Ja\"\n");
	write_file(dir.path + "/fr.mo", mo_file({ { "", "Language: fr\n" }, { "yes", "oui" } }));

	Error err = FAILED;
	Ref<Translation> po = ResourceLoader::load(dir.str("de.po"), "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err);
	ASSERT_TRUE(po.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(po->get_locale(), "de");
	EXPECT_EQ(po->get_message("Yes"), StringName("Ja"));
	EXPECT_EQ(ResourceLoader::get_resource_type(dir.str("de.po")), "Translation");

	// The PO load left OK in err, which would hide an MO load that never sets it.
	err = FAILED;
	Ref<Translation> mo = ResourceLoader::load(dir.str("fr.mo"), "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err);
	ASSERT_TRUE(mo.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(mo->get_message("yes"), StringName("oui"));

	// A truncated MO table is an error from the resource loader, not a crash.
	write_file(dir.path + "/bad.mo", mo_file({ { "", "Language: fr\n" }, { "a", "b" } }).substr(0, 20));
	ErrorCapture ec;
	err = OK;
	// Twenty bytes hold five of the seven header words, so the file ends before its first table at
	// 28.
	EXPECT_TRUE(ResourceLoader::load(dir.str("bad.mo"), "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err).is_null());
	EXPECT_NE(err, OK);
	EXPECT_FALSE(ec.empty());
}
