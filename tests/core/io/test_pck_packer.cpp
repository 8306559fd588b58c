/*
 * Drives the pack writer and checks it by its output: tests start a packer on a file in the
 * fixture's folder, add entries, flush, then compare the raw bytes or load the pack through the
 * fixture's registry. The small readers at the top decode the layout on their own, so a mistake
 * shared by writer and loader still shows. Order matters: a packer accepts entries only between a
 * successful start and the flush that ends it. The encryption tests also set the process-wide key
 * that the loader uses, and put it back afterwards.
 */
#include "core/io/pck_packer.h"

#include "core/crypto/script_encryption_key.h"

#include "core/object/class_db.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/io/pack_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Builds the number from its last byte down to its first, so the bytes 78 56 34 12 give 0x12345678
// whatever the machine's byte order. at() throws when the pack is too short, instead of reading
// past its end. Without the cast to uint8_t, a byte of 0x80 or more would be sign-extended where
// char is signed and would spoil the higher bits.
uint32_t packer_le32(const std::string &p_bytes, size_t p_at) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | uint8_t(p_bytes.at(p_at + i));
	}
	return v;
}

// The low word comes first. The high word is widened before the shift, because shifting a 32-bit
// value by 32 is undefined.
uint64_t packer_le64(const std::string &p_bytes, size_t p_at) {
	return uint64_t(packer_le32(p_bytes, p_at)) | (uint64_t(packer_le32(p_bytes, p_at + 4)) << 32);
}

// One directory entry as the packer wrote it.
struct WrittenEntry {
	// The stored length of the path with its padding, so "a/b.png" gives 8 and not 7.
	uint32_t path_field = 0;
	std::string path; // Without its padding.
	std::string padding;
	// Counted from the file base in the header, not from the start of the pack.
	uint64_t offset = 0;
	uint64_t size = 0;
	std::string md5;
	uint32_t flags = 0;
};

// Follows the directory offset at byte 32, reads the count and walks the entries. An entry is a
// 4-byte path length, the padded path, and 36 bytes more: offset 8, size 8, digest 16 and flags 4.
// The entries are read as plain bytes, so this cannot be used on an encrypted directory.
std::vector<WrittenEntry> packer_directory(const std::string &p_pack) {
	size_t at = size_t(packer_le64(p_pack, 32));
	const uint32_t count = packer_le32(p_pack, at);
	at += 4;
	std::vector<WrittenEntry> out;
	for (uint32_t i = 0; i < count; i++) {
		WrittenEntry e;
		e.path_field = packer_le32(p_pack, at);
		const std::string raw = p_pack.substr(at + 4, e.path_field);
		// find gives npos when the path fills its field exactly, as "abcd" does with 4 bytes;
		// substr then takes the whole text and the padding stays empty.
		e.path = raw.substr(0, raw.find('\0'));
		e.padding = raw.substr(e.path.size());
		at += 4 + e.path_field;
		e.offset = packer_le64(p_pack, at);
		e.size = packer_le64(p_pack, at + 8);
		e.md5 = p_pack.substr(at + 16, 16);
		e.flags = packer_le32(p_pack, at + 32);
		at += 36;
		out.push_back(e);
	}
	// The directory is the last part of a pack, so the walk must stop exactly at the end of the
	// file. A wrong path length or leftover bytes show up here.
	EXPECT_EQ(at, p_pack.size());
	return out;
}

const char *const packer_zero_key = "0000000000000000000000000000000000000000000000000000000000000000";

} // namespace

class PCKPackerTest : public PackTest {};

// The header ends at byte 104 and the default alignment of 32 moves the file base to 128. With no
// files the directory starts there too, and its count is all it holds: 128 + 4 = 132 bytes.
TEST_F(PCKPackerTest, EmptyPackIsHeaderPaddingAndAZeroCount) {
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("empty.pck")), OK);
	ASSERT_EQ(packer->flush(), OK);

	const std::string bytes = read_file(dir / "empty.pck");
	ASSERT_EQ(bytes.size(), 132u);
	EXPECT_EQ(bytes.substr(0, 4), "NMPC");
	const uint32_t words[] = { 3, 4, 5, 1, PACK_FLAG_RELATIVE_FILE_BASE };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(packer_le32(bytes, 4 + 4 * i), words[i]) << i;
	}
	EXPECT_EQ(packer_le64(bytes, 24), 128u); // File base.
	EXPECT_EQ(packer_le64(bytes, 32), 128u); // Directory offset.
	// Bytes 40 to 127 are the rest of the header and the padding up to the file base.
	EXPECT_EQ(bytes.substr(40, 88), std::string(88, '\0'));
	EXPECT_EQ(packer_le32(bytes, 128), 0u);

	EXPECT_EQ(packs->add_pack(dir.str("empty.pck"), false, 0), OK);
	EXPECT_TRUE(listing(packs->try_open_directory("res://")).empty());
}

// Checks positions worked out by hand. With an alignment of 7, the header end 104 goes up to 105;
// ten bytes reach 115, which goes up to 119; three more reach 122, which goes up to 126 for the
// directory. An alignment need not be a power of two, so rounding with a bit mask would break this
// case.
TEST_F(PCKPackerTest, DataStartAtTheAlignment) {
	write_file(dir / "ten.bin", "0123456789");
	write_file(dir / "three.bin", "abc");
	struct Case {
		int alignment;
		uint64_t first;
		uint64_t second;
		uint64_t directory;
	};
	for (const Case &c : { Case{ 1, 104, 114, 117 }, Case{ 32, 128, 160, 192 }, Case{ 7, 105, 119, 126 } }) {
		SCOPED_TRACE(c.alignment);
		Ref<PCKPacker> packer = memnew(PCKPacker);
		// The cases share one file name, so each start must replace the earlier pack completely.
		// The pack for 7 is shorter than the one for 32 before it, and a leftover tail would fail
		// the end check in packer_directory.
		ASSERT_EQ(packer->pck_start(dir.str("aligned.pck"), c.alignment), OK);
		ASSERT_EQ(packer->add_file("ten.bin", dir.str("ten.bin")), OK);
		ASSERT_EQ(packer->add_file("three.bin", dir.str("three.bin")), OK);
		ASSERT_EQ(packer->flush(), OK);

		const std::string bytes = read_file(dir / "aligned.pck");
		EXPECT_EQ(packer_le64(bytes, 24), c.first);
		EXPECT_EQ(packer_le64(bytes, 32), c.directory);
		EXPECT_EQ(bytes.substr(c.first, 10), "0123456789");
		EXPECT_EQ(bytes.substr(c.first + 10, c.second - c.first - 10), std::string(c.second - c.first - 10, '\0'));
		EXPECT_EQ(bytes.substr(c.second, 3), "abc");
		const std::vector<WrittenEntry> entries = packer_directory(bytes);
		ASSERT_EQ(entries.size(), 2u);
		EXPECT_EQ(entries[0].offset, 0u);
		EXPECT_EQ(entries[1].offset, c.second - c.first);
	}
}

// Padding goes by UTF-8 bytes, not characters: "é.txt" has five characters but six bytes, so its
// field is 8. A length that is already a multiple of four gets no padding, as the fields of 4 and
// 12 show. The prefix, the "." and the "x/.." are gone before the length is taken.
TEST_F(PCKPackerTest, PathsAreSimplifiedAndPaddedToFourBytes) {
	write_file(dir / "src.bin", "x");
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("paths.pck")), OK);
	const char *targets[] = { "res://a/./b.png", "abcd", "res://dir//x/../abcdefgh", "é.txt" };
	for (const char *target : targets) {
		ASSERT_EQ(packer->add_file(String::utf8(target), dir.str("src.bin")), OK);
	}
	ASSERT_EQ(packer->flush(), OK);

	const std::vector<WrittenEntry> entries = packer_directory(read_file(dir / "paths.pck"));
	struct Expected {
		const char *path;
		uint32_t field;
	};
	const Expected expected[] = { { "a/b.png", 8 }, { "abcd", 4 }, { "dir/abcdefgh", 12 }, { "é.txt", 8 } };
	ASSERT_EQ(entries.size(), 4u);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(expected[i].path);
		EXPECT_EQ(entries[i].path, expected[i].path);
		EXPECT_EQ(entries[i].path_field, expected[i].field);
		EXPECT_EQ(entries[i].padding, std::string(entries[i].padding.size(), '\0'));
		EXPECT_EQ(entries[i].md5, pack_test_md5("x"));
		EXPECT_EQ(entries[i].size, 1u);
		EXPECT_EQ(entries[i].flags, 0u);
	}
}

// A key needs exactly 64 hexadecimal digits, in either case. The sign and the "g" cases are 64
// characters long, so the characters themselves must be checked, not just the length. Whichever
// argument is bad, the start returns ERR_CANT_CREATE with one message and leaves the packer idle.
TEST_F(PCKPackerTest, StartRefusesBadKeysAlignmentsAndPaths) {
	struct Case {
		const char *name;
		std::string path;
		int alignment;
		std::string key;
		const char *message; // Empty: accepted.
	};
	const std::string key_message = "Invalid Encryption Key (must be 64 characters long).";
	const Case cases[] = {
		{ "zero key", "ok.pck", 32, packer_zero_key, "" },
		{ "upper-case key", "ok.pck", 32, std::string(32, 'A') + std::string(32, 'f'), "" },
		{ "63 characters", "ok.pck", 32, std::string(63, '0'), "Invalid Encryption Key (must be 64 characters long)." },
		{ "65 characters", "ok.pck", 32, std::string(65, '0'), "Invalid Encryption Key (must be 64 characters long)." },
		{ "empty key", "ok.pck", 32, "", "Invalid Encryption Key (must be 64 characters long)." },
		{ "not hexadecimal", "ok.pck", 32, std::string(63, '0') + "g", "Invalid Encryption Key (must be 64 characters long)." },
		{ "a sign", "ok.pck", 32, "-" + std::string(63, '0'), "Invalid Encryption Key (must be 64 characters long)." },
		{ "alignment 0", "ok.pck", 0, packer_zero_key, "Invalid alignment, must be greater then 0." },
		{ "negative alignment", "ok.pck", -32, packer_zero_key, "Invalid alignment, must be greater then 0." },
		{ "folder that does not exist", "no/such/folder/x.pck", 32, packer_zero_key, "Can't open file to write: '*'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<PCKPacker> packer = memnew(PCKPacker);
		const String path = dir.str(c.path);
		ErrorCapture ec;
		const Error err = packer->pck_start(path, c.alignment, String::utf8(c.key.c_str()));
		std::string message = c.message;
		// The full path is known only at run time, so the table marks its place with an asterisk.
		if (message.find('*') != std::string::npos) {
			message.replace(message.find('*'), 1, utf8_of(path));
		}
		if (message.empty()) {
			EXPECT_EQ(err, OK);
			EXPECT_TRUE(ec.empty());
		} else {
			EXPECT_EQ(err, ERR_CANT_CREATE);
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec[0].message, message);
			// Idle again: nothing can be added.
			ec.clear();
			EXPECT_EQ(packer->add_file_removal("x"), ERR_INVALID_PARAMETER);
		}
	}
}

// Each step called without an open pack reports its own error, hence three messages for three
// calls.
TEST_F(PCKPackerTest, IdlePackerRefusesEveryStep) {
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ErrorCapture ec;
	EXPECT_EQ(packer->add_file("a", dir.str("a")), ERR_INVALID_PARAMETER);
	EXPECT_EQ(packer->add_file_removal("a"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
	ASSERT_EQ(ec.count(), 3u);
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(ec[i].message, "File must be opened before use.");
	}

	ASSERT_EQ(packer->pck_start(dir.str("p.pck")), OK);
	ec.clear();
	// A source that cannot be opened gives an error code without a message and leaves the pack
	// open, so the next flush still succeeds. That flush closes the pack, and the second one is
	// refused like any step on an idle packer.
	EXPECT_EQ(packer->add_file("a", dir.str("missing.bin")), ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(packer->flush(), OK);
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
}

// A removal takes the current data position as its offset but adds no bytes. The first one stands
// at 0. After ten.bin the position goes from 10 up to 32, which the second removal records, and
// the directory follows at 128 + 32 = 160.
TEST_F(PCKPackerTest, RemovalEntriesRecordThePositionAndNoData) {
	write_file(dir / "ten.bin", "0123456789");
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("rm.pck")), OK);
	ASSERT_EQ(packer->add_file_removal("res://gone.png"), OK);
	ASSERT_EQ(packer->add_file("ten.bin", dir.str("ten.bin")), OK);
	ASSERT_EQ(packer->add_file_removal("old/x.txt"), OK);
	ASSERT_EQ(packer->flush(), OK);

	const std::string bytes = read_file(dir / "rm.pck");
	const std::vector<WrittenEntry> entries = packer_directory(bytes);
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[0].path, "gone.png");
	EXPECT_EQ(entries[0].offset, 0u);
	EXPECT_EQ(entries[2].path, "old/x.txt");
	EXPECT_EQ(entries[2].offset, 32u); // After ten bytes padded to 32.
	for (int i : { 0, 2 }) {
		EXPECT_EQ(entries[i].size, 0u);
		EXPECT_EQ(entries[i].md5, std::string(16, '\0'));
		EXPECT_EQ(entries[i].flags, uint32_t(PACK_FILE_FLAG_REMOVED));
	}
	// Nothing was written for the removals: the directory follows the one file.
	EXPECT_EQ(packer_le64(bytes, 32), 160u);
}

TEST_F(PCKPackerTest, WrittenPackReadsBackThroughTheRegistry) {
	std::filesystem::create_directories(dir / "src");
	// The last content is given with its length, because a plain literal would end at its leading
	// zero byte and come out empty.
	const std::vector<std::pair<std::string, std::string>> files = {
		{ "res://scenes/main.scn", "scene data" },
		{ "res://icon.png", std::string(1000, '\x89') },
		{ "empty.txt", "" },
		{ "res://scenes/sub/deep.bin", std::string("\0\1\2\3", 4) },
	};
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("dlc.pck"), 16), OK);
	for (size_t i = 0; i < files.size(); i++) {
		const std::string source = dir / ("src/" + std::to_string(i));
		write_file(source, files[i].second);
		ASSERT_EQ(packer->add_file(String::utf8(files[i].first.c_str()), String::utf8(source.c_str())), OK);
	}
	ASSERT_EQ(packer->flush(), OK);

	const std::string bytes = read_file(dir / "dlc.pck");
	const uint64_t file_base = packer_le64(bytes, 24);
	const std::vector<WrittenEntry> entries = packer_directory(bytes);
	ASSERT_EQ(packs->add_pack(dir.str("dlc.pck"), false, 0), OK);
	// Entries keep the order of the add calls, so index i means the same file in both lists. The
	// registry holds positions from the start of the pack. They stay multiples of 16 because the
	// file base is aligned as well: 104 goes up to 112.
	for (size_t i = 0; i < files.size(); i++) {
		SCOPED_TRACE(files[i].first);
		const String path = String::utf8(files[i].first.c_str());
		EXPECT_EQ(read_all(path), files[i].second);
		const PackedData::PackedFile *record = packs->get_file_record(path);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->offset, file_base + entries[i].offset);
		EXPECT_EQ(record->offset % 16, 0u);
		EXPECT_EQ(std::string(reinterpret_cast<const char *>(record->md5), 16), pack_test_md5(files[i].second));
	}
}

// The percentage is cut to a whole number, so entry 2 of 3 shows 66. Targets appear in their
// simplified form. A removal has no source, which leaves two spaces before its arrow.
TEST_F(PCKPackerTest, VerboseFlushPrintsOneLinePerEntry) {
	write_file(dir / "f.bin", "f");
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("v.pck")), OK);
	ASSERT_EQ(packer->add_file("one", dir.str("f.bin")), OK);
	ASSERT_EQ(packer->add_file("res://two", dir.str("f.bin")), OK);
	ASSERT_EQ(packer->add_file_removal("three"), OK);
	PrintCapture pc;
	ASSERT_EQ(packer->flush(true), OK);
	std::vector<std::string> lines;
	for (const PrintCapture::Line &line : pc.lines()) {
		lines.push_back(line.text);
	}
	const std::string source = utf8_of(dir.str("f.bin"));
	EXPECT_EQ(lines, (std::vector<std::string>{
							 "[0/3 - 0%] PCKPacker flush: " + source + " -> one",
							 "[1/3 - 33%] PCKPacker flush: " + source + " -> two",
							 "[2/3 - 66%] PCKPacker flush:  -> three",
					 }));
}

// There is no flush here: releasing the last reference at the end of the inner block has to write
// the directory. The block must close before add_pack, or the pack would be loaded unfinished.
TEST_F(PCKPackerTest, DroppingAStartedPackerFinishesThePack) {
	write_file(dir / "f.bin", "data");
	{
		Ref<PCKPacker> packer = memnew(PCKPacker);
		ASSERT_EQ(packer->pck_start(dir.str("dropped.pck")), OK);
		ASSERT_EQ(packer->add_file("f.bin", dir.str("f.bin")), OK);
	}
	ASSERT_EQ(packs->add_pack(dir.str("dropped.pck"), false, 0), OK);
	EXPECT_EQ(read_all("res://f.bin"), "data");
}

TEST_F(PCKPackerTest, EncryptedFilesKeepTheirPlainSizeAndDigest) {
	// These 36 bytes need three 16-byte blocks, which makes 48. With the 40 bytes in front the
	// entry takes 88, a multiple of the alignment of 8, so no padding enters the distance checked
	// below.
	const std::string plain = "secret level data, 37 bytes of it...";
	write_file(dir / "plain.bin", plain);
	write_file(dir / "open.bin", "in the clear");
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("enc.pck"), 8), OK);
	ASSERT_EQ(packer->add_file("secret.bin", dir.str("plain.bin"), true), OK);
	ASSERT_EQ(packer->add_file("open.bin", dir.str("open.bin")), OK);
	ASSERT_EQ(packer->flush(), OK);

	const std::string bytes = read_file(dir / "enc.pck");
	const std::vector<WrittenEntry> entries = packer_directory(bytes);
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].flags, uint32_t(PACK_FILE_FLAG_ENCRYPTED));
	EXPECT_EQ(entries[0].size, plain.size());
	EXPECT_EQ(entries[0].md5, pack_test_md5(plain));
	// Digest, length and IV, then the plain size rounded up to whole blocks.
	EXPECT_EQ(entries[1].offset - entries[0].offset, 40u + 48u);
	EXPECT_EQ(bytes.find(plain), std::string::npos);

	ASSERT_EQ(packs->add_pack(dir.str("enc.pck"), false, 0), OK);
	EXPECT_TRUE(packs->get_file_record("secret.bin")->encrypted);
	EXPECT_EQ(read_all("res://secret.bin"), plain);
	EXPECT_EQ(FileAccess::open("res://secret.bin", FileAccess::READ)->get_length(), plain.size());
	EXPECT_EQ(read_all("res://open.bin"), "in the clear");
}

// The packer gets its key as an argument, while the loader takes its own from ScriptEncryptionKey.
// That separation lets the test load one pack with a wrong key, with the right one, and with a key
// that changes after loading. The key is global, so it is reset at the end for later tests.
TEST_F(PCKPackerTest, EncryptedPacksNeedTheKeyTheyWereMadeWith) {
	const std::string key_text(64, 'c');
	write_file(dir / "f.bin", "payload");
	Ref<PCKPacker> packer = memnew(PCKPacker);
	ASSERT_EQ(packer->pck_start(dir.str("both.pck"), 32, String(key_text.c_str()), true), OK);
	ASSERT_EQ(packer->add_file("a/f.bin", dir.str("f.bin"), true), OK);
	ASSERT_EQ(packer->add_file_removal("gone.txt"), OK);
	ASSERT_EQ(packer->flush(), OK);

	const std::string bytes = read_file(dir / "both.pck");
	EXPECT_EQ(packer_le32(bytes, 20), uint32_t(PACK_FLAG_RELATIVE_FILE_BASE | PACK_FLAG_ENCRYPTED_DIRECTORY));
	// The count stays readable; the entries are not.
	EXPECT_EQ(packer_le32(bytes, size_t(packer_le64(bytes, 32))), 2u);
	EXPECT_EQ(bytes.find("a/f.bin"), std::string::npos);

	// Read with the default key of zeros: refused, and nothing registered.
	{
		ErrorCapture ec;
		EXPECT_EQ(packs->add_pack(dir.str("both.pck"), false, 0), ERR_FILE_UNRECOGNIZED);
		ASSERT_FALSE(ec.empty());
		EXPECT_EQ(ec.last().message, "Can't open encrypted pack directory.");
		EXPECT_FALSE(packs->has_path("a/f.bin"));
	}

	ASSERT_EQ(ScriptEncryptionKey::set_from_hex(key_text.c_str(), "test"), OK);
	// Uses the same registry as the refused attempt, so a failed load must not block a later good
	// one.
	ASSERT_EQ(packs->add_pack(dir.str("both.pck"), false, 0), OK);
	EXPECT_EQ(read_all("res://a/f.bin"), "payload");

	// A key changed after loading: the file's own data no longer open.
	ScriptEncryptionKey::reset();
	ErrorCapture ec;
	Error err = OK;
	EXPECT_TRUE(FileAccess::open("res://a/f.bin", FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().message, "Can't open encrypted pack-referenced file '" + utf8_of(dir.str("both.pck")) + "'.");

	// Cut anywhere in the encrypted directory, the pack is refused without registering.
	ASSERT_EQ(ScriptEncryptionKey::set_from_hex(key_text.c_str(), "test"), OK);
	// The first cut ends right where the directory begins and leaves not even the count; the last
	// one lacks a single byte.
	for (size_t cut = size_t(packer_le64(bytes, 32)); cut < bytes.size(); cut++) {
		SCOPED_TRACE(cut);
		// The registry above already holds a/f.bin from the successful load, so each cut needs a
		// new one for the has_path check to mean anything.
		packs = std::make_unique<PackedData>();
		ErrorCapture cut_ec;
		EXPECT_NE(packs->add_pack(put("cut.pck", bytes.substr(0, cut)), false, 0), OK);
		EXPECT_FALSE(packs->has_path("a/f.bin"));
	}
	ScriptEncryptionKey::reset();
}

TEST_F(PCKPackerTest, ScriptsCreatePackersAndCallThemByName) {
	// The initialiser of a static local runs once per process, so repeating the test does not
	// register the class again.
	static const bool registered = [] {
		ClassDB::register_class<PCKPacker>();
		return true;
	}();
	(void)registered;
	EXPECT_TRUE(ClassDB::can_instantiate("PCKPacker"));
	EXPECT_TRUE(ClassDB::is_parent_class("PCKPacker", "RefCounted"));
	// Each row ends with the default values of the method. pck_start has four arguments and three
	// defaults, so a script may give the path alone, as the call below does.
	expect_bound_methods("PCKPacker", {
									  { "pck_start", 4, false, { 32, String(packer_zero_key), false } },
									  { "add_file", 3, false, { false } },
									  { "add_file_removal", 1, false, {} },
									  { "flush", 1, false, { false } },
							  });

	write_file(dir / "f.bin", "by name");
	Ref<PCKPacker> packer = Object::cast_to<PCKPacker>(ClassDB::instantiate("PCKPacker"));
	ASSERT_TRUE(packer.is_valid());
	EXPECT_EQ(int(bind_call_ok(packer.ptr(), "pck_start", { dir.str("named.pck") })), int(OK));
	EXPECT_EQ(int(bind_call_ok(packer.ptr(), "add_file", { "res://f.bin", dir.str("f.bin") })), int(OK));
	EXPECT_EQ(int(bind_call_ok(packer.ptr(), "flush")), int(OK));
	ASSERT_EQ(packs->add_pack(dir.str("named.pck"), false, 0), OK);
	EXPECT_EQ(read_all("res://f.bin"), "by name");
}
