/*
 * Builds pack files byte by byte, writes them to a test folder, loads them with add_pack and
 * checks what the registry, the file handles and the packed directories then answer. The usual
 * path is make_test_pack for the bytes, put for the file on disk, add_pack for the registration,
 * and read_all or listing for the result. The registry in packs is shared state, so loops over
 * cases replace it to start empty. An ErrorCapture placed just before the tested call keeps the
 * reports of the set-up out of the counts.
 */
#include "core/io/file_access_pack.h"

#include "tests/core/io/pack_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// The contents are 11, 4 and 16 bytes long and lie in the pack in this order. Offsets, lengths and
// messages expected further down are worked out from these sizes, so changing an entry here breaks
// them.
const std::vector<TestPackEntry> pack_three_files = {
	{ "a/b.png", "image bytes" },
	{ "a/c/d.txt", "text" },
	{ "top.cfg", "[section]\nkey=1\n" },
};

} // namespace

// ---- The registry and the reader ----

TEST_F(PackTest, VersionThreePackRegistersItsFilesUnderEveryFormOfThePath) {
	const String pck = put("game.pck", make_test_pack({}, pack_three_files));
	ErrorCapture ec;
	ASSERT_EQ(packs->add_pack(pck, false, 0), OK);
	EXPECT_TRUE(ec.empty());

	// The forms all reduce to a/b.png before the lookup. In the last one, x/.. cancels out
	// although no folder x exists.
	for (const char *form : { "res://a/b.png", "a/b.png", "res://a//b.png", "a/./b.png", "res://a/x/../b.png" }) {
		SCOPED_TRACE(form);
		EXPECT_TRUE(packs->has_path(form));
		EXPECT_EQ(read_all(form), "image bytes");
	}
	EXPECT_EQ(read_all("res://a/c/d.txt"), "text");
	EXPECT_EQ(read_all("res://top.cfg"), "[section]\nkey=1\n");
	EXPECT_FALSE(packs->has_path("res://a/missing.png"));

	const PackedData::PackedFile *record = packs->get_file_record("res://a/c/d.txt");
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->size, 4u);
	// The record holds the digest as 16 raw bytes, not as hexadecimal text.
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(record->md5), 16), pack_test_md5("text"));
	EXPECT_EQ(utf8_of(record->pack), utf8_of(pck));
	EXPECT_FALSE(record->encrypted);
	EXPECT_FALSE(record->loose);
}

TEST_F(PackTest, FileBaseCountsAsTheHeaderSays) {
	// Every pack sits 100 bytes into a larger file and is loaded with that offset.
	struct Case {
		const char *name;
		uint32_t version;
		uint32_t flags;
	};
	const Case cases[] = {
		{ "v2 relative base", 2, PACK_FLAG_RELATIVE_FILE_BASE },
		{ "v2 absolute base", 2, 0 },
		{ "v3 with the relative bit", 3, PACK_FLAG_RELATIVE_FILE_BASE },
		{ "v3 without the relative bit", 3, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Without a new registry the record of the first case would stay, since add_pack is told
		// not to replace, and the later cases would read through it.
		packs = std::make_unique<PackedData>();
		TestPackLayout layout;
		layout.version = c.version;
		layout.flags = c.flags;
		// The length must equal the offset given to add_pack below. Whether the header's file base
		// counts from the pack or from the start of the file, the same contents must come out.
		layout.prefix = std::string(100, 'x');
		const String pck = put("inside.bin", make_test_pack(layout, pack_three_files));
		ASSERT_EQ(packs->add_pack(pck, false, 100), OK);
		EXPECT_EQ(read_all("res://a/b.png"), "image bytes");
		EXPECT_EQ(read_all("res://top.cfg"), "[section]\nkey=1\n");
	}
}

TEST_F(PackTest, AppendedPackIsFoundByItsTrailerOnlyWithoutAnOffset) {
	TestPackLayout layout;
	// The first part is 19 bytes, so the pack starts at 319. The text of a/c/d.txt is therefore
	// expected at 319 + 104 + 11 = 434.
	layout.prefix = "#!executable bytes\n" + std::string(300, '\x7f');
	layout.trailer = true;
	const String exe = put("game.x86_64", make_test_pack(layout, pack_three_files));

	ASSERT_EQ(packs->add_pack(exe, false, 0), OK);
	EXPECT_EQ(read_all("res://a/c/d.txt"), "text");
	const PackedData::PackedFile *record = packs->get_file_record("a/c/d.txt");
	ASSERT_NE(record, nullptr);
	// Pack start + file base (header 104) + the entry's offset behind "image bytes".
	EXPECT_EQ(record->offset, layout.prefix.size() + 104 + 11);

	// An empty registry makes the last check meaningful, because the first load has already
	// registered the same path.
	packs = std::make_unique<PackedData>();
	ErrorCapture ec;
	// Offset 7 lies inside the prefix, where no pack starts. With a non-zero offset the trailer is
	// not followed, and the load is refused with a report.
	EXPECT_EQ(packs->add_pack(exe, false, 7), ERR_FILE_UNRECOGNIZED);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec[0].message, "Loading self-contained executable with offset not supported.");
	EXPECT_FALSE(packs->has_path("res://a/c/d.txt"));
}

TEST_F(PackTest, VersionChecksRefuseWithTheirTexts) {
	struct Case {
		uint32_t version, major, minor, patch;
		const char *message; // Empty: accepted.
	};
	// Major counts before minor, and patch is ignored: 4.5.99 passes and 4.6.2 does not. 5.0.0 is
	// refused in spite of its low minor number, while 3.9.9 is accepted because its major number
	// is smaller.
	const Case cases[] = {
		{ 1, 4, 5, 1, "Pack version unsupported: 1." },
		{ 4, 4, 5, 1, "Pack version unsupported: 4." },
		{ 3, 4, 6, 2, "Pack created with a newer version of the engine: 4.6.2." },
		{ 2, 5, 0, 0, "Pack created with a newer version of the engine: 5.0.0." },
		{ 3, 4, 5, 99, "" },
		{ 3, 4, 0, 0, "" },
		{ 2, 3, 9, 9, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.version << " " << c.major << "." << c.minor << "." << c.patch);
		packs = std::make_unique<PackedData>();
		TestPackLayout layout;
		layout.version = c.version;
		layout.major = c.major;
		layout.minor = c.minor;
		layout.patch = c.patch;
		// An unknown version is written with the version-3 layout.
		const String pck = put("v.pck", make_test_pack(layout, pack_three_files));
		ErrorCapture ec;
		const Error err = packs->add_pack(pck, false, 0);
		if (std::string(c.message).empty()) {
			EXPECT_EQ(err, OK);
			EXPECT_TRUE(ec.empty());
			EXPECT_TRUE(packs->has_path("top.cfg"));
		} else {
			EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
			// One report is expected, so a refused version must not lead to further complaints
			// from later steps.
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec[0].message, c.message);
			EXPECT_FALSE(packs->has_path("top.cfg"));
		}
	}
}

TEST_F(PackTest, EmptyOrNegativeCountsGiveAnEmptyPack) {
	for (int32_t count : { 0, -1, INT32_MIN }) {
		SCOPED_TRACE(count);
		packs = std::make_unique<PackedData>();
		TestPackLayout layout;
		// The builder still gets three entries and just the count is overridden. A count of zero
		// or less is thus a valid pack without files, not a corrupt one, and the root directory
		// can still be opened.
		layout.count_override = true;
		layout.count = count;
		const String pck = put("empty.pck", make_test_pack(layout, pack_three_files));
		EXPECT_EQ(packs->add_pack(pck, false, 0), OK);
		EXPECT_FALSE(packs->has_path("top.cfg"));
		Ref<DirAccess> root = packs->try_open_directory("res://");
		ASSERT_TRUE(root.is_valid());
		EXPECT_TRUE(listing(root).empty());
	}
}

TEST_F(PackTest, PathPaddingIsNotPartOfThePath) {
	// An empty path (no bytes at all) is read too; it names no file of the tree.
	std::vector<TestPackEntry> entries = { { "ab", "x" }, { "exact.txt", "y", 0, 16 }, { "", "nameless" } };
	const String pck = put("pad.pck", make_test_pack({}, entries));
	ASSERT_EQ(packs->add_pack(pck, false, 0), OK);
	EXPECT_EQ(read_all("res://ab"), "x");
	EXPECT_EQ(read_all("res://exact.txt"), "y");
	EXPECT_EQ(listing(packs->try_open_directory("res://")), (std::vector<std::string>{ "ab", "exact.txt" }));
}

TEST_F(PackTest, LaterPacksReplaceOnlyWhenAskedAndListEachNameOnce) {
	const String first = put("first.pck", make_test_pack({}, { { "a/b.png", "first" } }));
	const String second = put("second.pck", make_test_pack({}, { { "a/b.png", "second" } }));
	struct Case {
		bool replace;
		const char *expected;
	};
	// Both packs provide the same path. The flag decides which record survives, but the directory
	// must show the name once in both cases, so registering a path again must not add a second
	// entry to the tree.
	for (const Case &c : { Case{ false, "first" }, Case{ true, "second" } }) {
		SCOPED_TRACE(c.replace);
		packs = std::make_unique<PackedData>();
		ASSERT_EQ(packs->add_pack(first, false, 0), OK);
		ASSERT_EQ(packs->add_pack(second, c.replace, 0), OK);
		EXPECT_EQ(read_all("res://a/b.png"), c.expected);
		EXPECT_EQ(listing(packs->try_open_directory("res://a")), std::vector<std::string>{ "b.png" });
	}
}

TEST_F(PackTest, RemovalEntriesForgetFilesOfEarlierPacks) {
	const String base = put("base.pck", make_test_pack({}, pack_three_files));
	// A removal entry takes effect even though the patch is loaded without the replace flag.
	// Removing a path that no earlier pack provided is no error.
	const String patch = put("patch.pck", make_test_pack({}, {
																	  { "a/c/d.txt", "", PACK_FILE_FLAG_REMOVED },
																	  { "never/was.txt", "", PACK_FILE_FLAG_REMOVED },
																	  { "new.txt", "new" },
															  }));
	ASSERT_EQ(packs->add_pack(base, false, 0), OK);
	ASSERT_EQ(packs->add_pack(patch, false, 0), OK);

	EXPECT_FALSE(packs->has_path("res://a/c/d.txt"));
	EXPECT_EQ(read_all("res://a/c/d.txt"), "<null>");
	EXPECT_TRUE(packs->has_path("res://a/b.png"));
	EXPECT_EQ(read_all("res://new.txt"), "new");
	// The emptied directory stays; the path nobody provided created nothing.
	EXPECT_EQ(listing(packs->try_open_directory("res://a/c")), std::vector<std::string>{});
	// Directories come first, then files in the order they were registered, so new.txt follows
	// top.cfg from the base pack.
	EXPECT_EQ(listing(packs->try_open_directory("res://")), (std::vector<std::string>{ "a/", "top.cfg", "new.txt" }));
	EXPECT_FALSE(packs->has_directory("res://never"));
}

TEST_F(PackTest, MissingOrForeignFilesAreUnrecognisedSilently) {
	ErrorCapture ec;
	EXPECT_EQ(packs->add_pack(dir.str("nothing-here.pck"), false, 0), ERR_FILE_UNRECOGNIZED);
	// The text is long enough for the search at the end of the file to run as well, and neither
	// place shows a pack. Such files give a return value without a report, unlike damaged packs.
	EXPECT_EQ(packs->add_pack(put("text.pck", "just some text, long enough for a trailer"), false, 0), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(ec.empty());
}

TEST_F(PackTest, TruncationAtEveryByteIsCorruptAndRegistersNothing) {
	for (uint32_t version : { 2u, 3u }) {
		TestPackLayout layout;
		layout.version = version;
		const std::string whole = make_test_pack(layout, pack_three_files);
		// The loop stops one byte short of the whole pack, so even the loss of the last byte has
		// to be noticed.
		for (size_t cut = 0; cut < whole.size(); cut++) {
			SCOPED_TRACE(testing::Message() << "version " << version << ", " << cut << " bytes");
			packs = std::make_unique<PackedData>();
			const String pck = put("cut.pck", whole.substr(0, cut));
			ErrorCapture ec;
			const Error err = packs->add_pack(pck, false, 0);
			// The first four bytes decide whether the file is taken for a pack. With fewer it is
			// merely unrecognised; from four on, a shortage counts as damage and is reported once.
			if (cut < 4) {
				EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
				EXPECT_TRUE(ec.empty());
			} else {
				EXPECT_EQ(err, ERR_FILE_CORRUPT);
				ASSERT_EQ(ec.count(), 1u);
				// Calling rfind with position 0 can match at the start alone, which makes this a
				// prefix test. The rest of the message depends on where the cut fell and is not
				// compared.
				EXPECT_EQ(ec[0].message.rfind("Corrupt pack '" + utf8_of(pck) + "': ", 0), 0u) << ec[0].message;
			}
			// A cut near the end leaves the first entries readable, yet they must not be
			// registered either. A pack is taken whole or not at all.
			EXPECT_FALSE(packs->has_path("a/b.png"));
			EXPECT_FALSE(packs->has_path("top.cfg"));
		}
	}
}

TEST_F(PackTest, HostileNumbersAreCheckedBeforeUse) {
	const std::string good = make_test_pack({}, pack_three_files);
	// Header: file base at 24, directory offset at 32; the directory starts with the count.
	const size_t dir_at = good.size() - pack_test_directory(pack_three_files, { 0, 0, 0 }).size() - 4;
	// What is left after the four bytes of the count. The path figure below is four smaller again,
	// because the length field of the first path has been read by then.
	const std::string dir_left = std::to_string(good.size() - dir_at - 4);
	const std::string path_left = std::to_string(good.size() - dir_at - 8);
	struct Case {
		const char *name;
		size_t at;
		int width;
		uint64_t value;
		std::string message;
	};
	// In the directory, the count takes 4 bytes, the path length 4 and the stored path 8, since
	// the 7 bytes of a/b.png are padded by one. The data offset follows, and the size comes 8
	// bytes after it. In the wrapping case, 18446744073709551613 + 11 overflows 64 bits to 8,
	// which would look like a valid end, so a check that simply adds offset and size would miss
	// it.
	const Case cases[] = {
		{ "file base past the end", 24, 8, UINT64_MAX - 7, "the file base 18446744073709551608 lies beyond its end." },
		{ "directory past the end", 32, 8, good.size() + 1, "the directory offset " + std::to_string(good.size() + 1) + " lies beyond its end." },
		{ "count beyond the bytes", dir_at, 4, 0x7fffffff, "2147483647 entries cannot fit in the " + dir_left + " bytes left." },
		{ "path longer than the rest", dir_at + 4, 4, 0xffffffff, "entry 0 has a path of 4294967295 bytes, but only " + path_left + " bytes are left." },
		{ "data offset that wraps", dir_at + 4 + 4 + 8, 8, UINT64_MAX - 2, "the data of 'a/b.png' (11 bytes at 18446744073709551613) lie beyond its end." },
		{ "data size past the end", dir_at + 4 + 4 + 8 + 8, 8, 1000, "the data of 'a/b.png' (1000 bytes at 0) lie beyond its end." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string bytes = good;
		// Overwrites the field in place with the low byte first. The value 1000, which is 0x3e8,
		// is stored as e8 03 followed by zeros.
		for (int i = 0; i < c.width; i++) {
			bytes[c.at + i] = char((c.value >> (8 * i)) & 0xff);
		}
		packs = std::make_unique<PackedData>();
		const String pck = put("hostile.pck", bytes);
		ErrorCapture ec;
		EXPECT_EQ(packs->add_pack(pck, false, 0), ERR_FILE_CORRUPT);
		// Loading stops at the first bad field, so one report names exactly the number that was
		// changed.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec[0].message, "Corrupt pack '" + utf8_of(pck) + "': " + c.message);
		EXPECT_FALSE(packs->has_path("a/b.png"));
	}
}

TEST_F(PackTest, LooseFilesReadFromTheProjectFolderAndNeverOutsideIt) {
	std::filesystem::create_directories(dir / "project/a");
	write_file(dir / "project/a/b.png", "on disk");
	// This file really exists one level above the project folder. A path that escaped would find
	// it, so its absence from the registry proves the refusal.
	write_file(dir / "secret.txt", "outside");
	TestPackLayout layout;
	layout.flags |= PACK_FLAG_LOOSE_FILES;
	// For loose files the pack supplies just the path, and the contents come from disk. The entry
	// a/../../secret.txt starts inside the project but reduces to ../secret.txt, so paths have to
	// be judged after they are resolved.
	const String pck = put("loose.pck", make_test_pack(layout, {
																		  { "a/b.png", "in pack, never read" },
																		  { "../secret.txt", "" },
																		  { "a/../../secret.txt", "" },
																		  { "/etc/hostname", "" },
																		  { "user://settings.cfg", "" },
																		  { "C:/boot.ini", "" },
																  }));
	ErrorCapture ec;
	// Skipped entries do not fail the load. The valid a/b.png beside them is still registered.
	ASSERT_EQ(packs->add_pack(pck, false, 0), OK);
	std::vector<std::string> skipped;
	for (const ErrorCapture::Report &r : ec.reports()) {
		// These reports carry their text in the error field, while the load failures above carry
		// it in message.
		skipped.push_back(r.error);
	}
	const std::string head = "Pack '" + utf8_of(pck) + "' lists the loose file '";
	const std::string tail = "' outside the project folder; it is skipped.";
	EXPECT_EQ(skipped, (std::vector<std::string>{
							   head + "../secret.txt" + tail,
							   head + "a/../../secret.txt" + tail,
							   head + "/etc/hostname" + tail,
							   head + "user://settings.cfg" + tail,
							   head + "C:/boot.ini" + tail,
					   }));

	const PackedData::PackedFile *record = packs->get_file_record("a/b.png");
	ASSERT_NE(record, nullptr);
	// The flag sends a read to the project folder instead of the pack, which is why "on disk" is
	// expected next.
	EXPECT_TRUE(record->loose);
	EXPECT_EQ(read_all("res://a/b.png"), "on disk");
	EXPECT_EQ(read_all("a//b.png"), "on disk");
	EXPECT_FALSE(packs->has_path("../secret.txt"));
	EXPECT_FALSE(packs->has_path("/etc/hostname"));
}

TEST_F(PackTest, ProjectFolderSourceTakesOnlyResAndItsWholeTree) {
	std::filesystem::create_directories(dir / "project/sub/deeper");
	write_file(dir / "project/main.cfg", "main");
	write_file(dir / "project/.hidden", "hidden");
	write_file(dir / "project/sub/deeper/leaf.txt", "leaf");
	// The folder source has to be added by hand, whereas a newly made registry already reads pack
	// files.
	packs->add_pack_source(memnew(PackedSourceDirectory));

	ErrorCapture ec;
	EXPECT_EQ(packs->add_pack("res://", false, 5), ERR_FILE_UNRECOGNIZED);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec[0].message, "Invalid PCK data. Note that loading files with a non-zero offset isn't supported with directories.");
	// Just the root is taken as a source. A folder below it is refused even though it exists.
	EXPECT_EQ(packs->add_pack("res://sub", false, 0), ERR_FILE_UNRECOGNIZED);

	ASSERT_EQ(packs->add_pack("res://", false, 0), OK);
	EXPECT_TRUE(packs->has_path("res://.hidden"));
	EXPECT_EQ(read_all("res://sub/deeper/leaf.txt"), "leaf");
	EXPECT_EQ(read_all("res://main.cfg"), "main");

	// A pack loaded with the replace flag overrides single files of the folder.
	ASSERT_EQ(packs->add_pack(put("dlc.pck", make_test_pack({}, { { "main.cfg", "from the pack" } })), true, 0), OK);
	// The replacement works per path: main.cfg now comes from the pack, while its neighbours keep
	// their folder records.
	EXPECT_EQ(read_all("res://main.cfg"), "from the pack");
	EXPECT_EQ(read_all("res://sub/deeper/leaf.txt"), "leaf");
}

TEST_F(PackTest, ProjectFolderLinksBackIntoTheWalkAreSkipped) {
	std::filesystem::create_directories(dir / "project/a/b");
	write_file(dir / "project/a/b/file.txt", "f");
	std::filesystem::create_directory_symlink(dir / "project/a", dir / "project/a/b/up");
	// This link makes no loop by itself, but a loop is reached through it: side is a/b, side/up is
	// a, side/up/b is a/b again, and side/up/b/up is a once more. The walk stops there, because
	// that folder is already open as side/up. The expected message names those two paths.
	std::filesystem::create_directory_symlink(dir / "project/a/b", dir / "project/side");
	packs->add_pack_source(memnew(PackedSourceDirectory));

	ErrorCapture ec;
	ASSERT_EQ(packs->add_pack("res://", false, 0), OK);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "The folder link 'res://a/b/up' leads back into 'res://a'; it is skipped.");
	// Through the second link the loop is one folder longer, and stopped as well.
	EXPECT_EQ(ec[1].error, "The folder link 'res://side/up/b/up' leads back into 'res://side/up'; it is skipped.");
	EXPECT_TRUE(packs->has_path("res://a/b/file.txt"));
	// A link elsewhere in the tree is walked like a folder.
	EXPECT_EQ(read_all("res://side/file.txt"), "f");
	// A skipped link leaves no directory behind, so listings cannot follow the loop either.
	EXPECT_FALSE(packs->has_directory("res://a/b/up"));
}

TEST_F(PackTest, KeysHashAsTheFormatSays) {
	// MD5("a/b.png") = 5b9fb6bd93a8f7dd7b1d8d0b2b03d59b... is read as two little-endian words.
	const Vector<uint8_t> digest = String("a/b.png").md5_buffer();
	const PackedPathKey key = PackedData::make_key("a/b.png");
	uint64_t a = 0;
	uint64_t b = 0;
	// Starting at the highest byte leaves digest[0] in the lowest eight bits. Bytes 5b 9f b6 bd 93
	// a8 f7 dd, for example, give 0xddf7a893bdb69f5b.
	for (int i = 7; i >= 0; i--) {
		a = (a << 8) | digest[i];
		b = (b << 8) | digest[8 + i];
	}
	EXPECT_EQ(key.a, a);
	EXPECT_EQ(key.b, b);
	// Just the low 32 bits of each word enter the hash, first those of a and then those of b. Keys
	// that agree in these bits share a hash and have to be told apart by comparing them in full.
	EXPECT_EQ(PackedPathKeyHasher::hash(key), murmur3_finalize32(murmur3_step32(uint32_t(b), murmur3_step32(uint32_t(a), 0x7F07C65))));
	EXPECT_EQ(PackedData::make_key(PackedData::normalize_path("res://a/./b.png")), key);
}

// ---- Pack files ----

TEST_F(PackTest, PackFileReadsStopAtItsEnd) {
	ASSERT_EQ(packs->add_pack(put("game.pck", make_test_pack({}, pack_three_files)), false, 0), OK);
	Ref<FileAccess> f = FileAccess::open("res://a/b.png", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_length(), 11u);
	EXPECT_EQ(utf8_of(f->get_path()), "");

	uint8_t buffer[16] = {};
	// 11 - 7 = 4 bytes remain, so the request for ten is cut to "ytes" and end-of-file is set.
	f->seek(7);
	EXPECT_EQ(f->get_buffer(buffer, 10), 4u);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), "ytes");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_buffer(buffer, 1), 0u);

	// Seeking back inside the file clears the end-of-file state at once, before any read.
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_error(), OK);
	EXPECT_EQ(f->get_8(), 'i');

	// A position beyond the end is kept as given and not pulled back to 11, and it counts as
	// end-of-file straight away.
	f->seek(12);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 12u);
	f->seek_end(-2);
	EXPECT_FALSE(f->eof_reached());
	// The position is 11 - 2 = 9, and the first byte read becomes the low one: e is 0x65 and s is
	// 0x73, giving 0x7365.
	EXPECT_EQ(f->get_16(), uint16_t('e' | ('s' << 8)));
}

TEST_F(PackTest, TwoHandlesOnOneFileReadIndependently) {
	ASSERT_EQ(packs->add_pack(put("game.pck", make_test_pack({}, pack_three_files)), false, 0), OK);
	Ref<FileAccess> first = FileAccess::open("res://top.cfg", FileAccess::READ);
	Ref<FileAccess> second = FileAccess::open("res://top.cfg", FileAccess::READ);
	ASSERT_TRUE(first.is_valid() && second.is_valid());
	EXPECT_EQ(utf8_of(first->get_line()), "[section]");
	EXPECT_EQ(utf8_of(second->get_line()), "[section]");
	EXPECT_EQ(utf8_of(first->get_line()), "key=1");
	second->seek(0);
	EXPECT_EQ(second->get_8(), '[');
	// The first handle has read both lines, 10 + 6 = 16 bytes. The seek and read on the second
	// handle must not move it.
	EXPECT_EQ(first->get_position(), 16u);
}

TEST_F(PackTest, PackFilesAreReadOnly) {
	ASSERT_EQ(packs->add_pack(put("game.pck", make_test_pack({}, pack_three_files)), false, 0), OK);
	Ref<FileAccess> f = FileAccess::open("res://a/b.png", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	ErrorCapture ec;
	EXPECT_FALSE(f->store_8(1));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec[0].error, "Method/function failed. Returning: false");
	// Flushing returns nothing, so the refusal can be seen in the report alone.
	f->flush();
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(f->resize(3), ERR_UNAVAILABLE);
	EXPECT_EQ(f->reopen("res://top.cfg", FileAccess::READ), ERR_UNAVAILABLE);
	EXPECT_EQ(ec.last().message, "Can't open pack-referenced file.");
	// After the four refused calls the handle is still open and still at the first byte.
	EXPECT_EQ(f->get_8(), 'i');
}

TEST_F(PackTest, WritesAndBypassingOpensGoToTheDisk) {
	std::filesystem::create_directories(dir / "project/a");
	// The disk copy differs from the packed one, so the text that comes back shows which of the
	// two was opened.
	write_file(dir / "project/a/b.png", "disk copy");
	ASSERT_EQ(packs->add_pack(put("game.pck", make_test_pack({}, pack_three_files)), false, 0), OK);

	EXPECT_EQ(read_all("res://a/b.png"), "image bytes");
	Ref<FileAccess> bypass = FileAccess::open("res://a/b.png", FileAccess::READ | FileAccess::BYPASS_PACK);
	ASSERT_TRUE(bypass.is_valid());
	EXPECT_EQ(utf8_of(bypass->get_as_text()), "disk copy");
	// Asking for write access is enough to reach the disk, even without the bypass flag.
	Ref<FileAccess> rw = FileAccess::open("res://a/b.png", FileAccess::READ_WRITE);
	ASSERT_TRUE(rw.is_valid());
	EXPECT_EQ(utf8_of(rw->get_as_text()), "disk copy");

	// Disabling hides the records without dropping them. The file top.cfg exists in the pack
	// alone, so it vanishes here and returns when the packs are enabled again.
	packs->set_disabled(true);
	EXPECT_EQ(read_all("res://a/b.png"), "disk copy");
	EXPECT_FALSE(FileAccess::exists("res://top.cfg"));
	packs->set_disabled(false);
	EXPECT_TRUE(FileAccess::exists("res://top.cfg"));
}

TEST_F(PackTest, UnreachableContainerIsAFailedOpen) {
	const String pck = put("gone.pck", make_test_pack({}, pack_three_files));
	ASSERT_EQ(packs->add_pack(pck, false, 0), OK);
	// Loading a pack records where its files lie, and the container is opened again for each
	// handle. It must therefore stay in place after add_pack.
	std::filesystem::remove(dir / "gone.pck");

	ErrorCapture ec;
	Error err = OK;
	Ref<FileAccess> f = FileAccess::open("res://a/b.png", FileAccess::READ, &err);
	EXPECT_TRUE(f.is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().message, "Can't open pack-referenced file '" + utf8_of(pck) + "'.");

	// The registry itself still hands out the closed handle.
	Ref<FileAccess> closed = packs->try_open_path("res://a/b.png");
	ASSERT_TRUE(closed.is_valid());
	EXPECT_FALSE(closed->is_open());
	ec.clear();
	uint8_t byte = 0;
	// A closed handle answers with the largest 64-bit value instead of 0, so the result cannot be
	// used as a byte count without a check.
	EXPECT_EQ(closed->get_buffer(&byte, 1), uint64_t(-1));
	EXPECT_EQ(ec.last().message, "File must be opened before use.");
}

TEST_F(PackTest, AttributeQueriesAnswerForPackedPaths) {
	ASSERT_EQ(packs->add_pack(put("game.pck", make_test_pack({}, pack_three_files)), false, 0), OK);
	EXPECT_EQ(FileAccess::get_size("res://a/c/d.txt"), 4);
	// A packed directory has no size, and -1 keeps it apart from an empty file.
	EXPECT_EQ(FileAccess::get_size("res://a/c"), -1);
	EXPECT_EQ(FileAccess::get_modified_time("res://a/b.png"), 0u);
	EXPECT_EQ(FileAccess::get_access_time("res://a"), 0u);
	EXPECT_EQ(FileAccess::get_unix_permissions("res://a/b.png"), 0u);
	EXPECT_EQ(FileAccess::set_unix_permissions("res://a/b.png", 0644), ERR_UNAVAILABLE);
	EXPECT_FALSE(FileAccess::get_hidden_attribute("res://a/b.png"));
	EXPECT_EQ(FileAccess::set_hidden_attribute("res://a/b.png", true), ERR_UNAVAILABLE);
	EXPECT_FALSE(FileAccess::get_read_only_attribute("res://a/b.png"));
	EXPECT_EQ(FileAccess::set_read_only_attribute("res://a/b.png", true), ERR_UNAVAILABLE);
	EXPECT_TRUE(FileAccess::exists("res://a/b.png"));
	EXPECT_FALSE(FileAccess::exists("res://a/nothing.png"));
}

// ---- Packed directories ----

TEST_F(PackTest, PackedDirectoriesListSubdirectoriesFirstInInsertionOrder) {
	ASSERT_EQ(packs->add_pack(put("tree.pck", make_test_pack({}, {
																		   { "d/s1/x", "1" },
																		   { "d/f1", "2" },
																		   { "d/s2/y", "3" },
																		   { "d/f2", "4" },
																   })),
					  false, 0),
			OK);
	Ref<DirAccess> d = packs->try_open_directory("res://d");
	ASSERT_TRUE(d.is_valid());
	d->list_dir_begin();
	// The files were registered in the order s1/x, f1, s2/y, f2. Directories are listed before
	// files, and each group keeps its own order.
	const char *expected[] = { "s1", "s2", "f1", "f2" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(utf8_of(d->get_next()), expected[i]);
		EXPECT_EQ(d->current_is_dir(), i < 2);
	}
	// An empty name marks the end of the listing.
	EXPECT_EQ(utf8_of(d->get_next()), "");
	EXPECT_EQ(utf8_of(d->get_filesystem_type()), "PCK");
}

TEST_F(PackTest, PackedDirectoryPathsResolveLikeTheTree) {
	ASSERT_EQ(packs->add_pack(put("tree.pck", make_test_pack({}, { { "a/b/c.txt", "c" }, { "x.txt", "x" } })), false, 0), OK);
	struct Case {
		const char *from; // Directory to start in.
		const char *path;
		const char *reached; // Empty: not found.
	};
	const Case cases[] = {
		{ "res://", "res://a/b", "res://a/b" },
		{ "res://", "/a/b", "res://a/b" },
		{ "res://", "a/b", "res://a/b" },
		{ "res://a", "b", "res://a/b" },
		{ "res://a", "res://a\\b", "res://a/b" },
		{ "res://a/b", "..", "res://a" },
		{ "res://a/b", "../..", "res://" },
		{ "res://", "..", "" },
		{ "res://", "../a", "res://a" },
		{ "res://a", "/", "res://" },
		{ "res://a", "missing", "" },
		{ "res://", "a/b/c.txt", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from << " + " << c.path);
		Ref<DirAccess> d = packs->try_open_directory(c.from);
		ASSERT_TRUE(d.is_valid());
		const Error err = d->change_dir(c.path);
		if (std::string(c.reached).empty()) {
			EXPECT_EQ(err, ERR_INVALID_PARAMETER);
			// A failed change must leave the current directory as it was.
			EXPECT_EQ(utf8_of(d->get_current_dir()), c.from);
		} else {
			EXPECT_EQ(err, OK);
			EXPECT_EQ(utf8_of(d->get_current_dir()), c.reached);
		}
	}

	Ref<DirAccess> root = packs->try_open_directory("res://");
	EXPECT_TRUE(root->file_exists("a/b/c.txt"));
	EXPECT_TRUE(root->file_exists("res://x.txt"));
	EXPECT_TRUE(root->file_exists("x.txt"));
	EXPECT_FALSE(root->file_exists("a/b"));
	EXPECT_TRUE(root->dir_exists("a/b"));
	EXPECT_FALSE(root->dir_exists("x.txt"));
	EXPECT_EQ(root->make_dir("new"), ERR_UNAVAILABLE);
	EXPECT_FALSE(root->dir_exists("new"));
	EXPECT_EQ(root->remove("x.txt"), ERR_UNAVAILABLE);
	EXPECT_EQ(root->rename("x.txt", "y.txt"), ERR_UNAVAILABLE);
	EXPECT_TRUE(root->file_exists("x.txt"));
}

TEST_F(PackTest, ResourceDirectoriesListThePackOnceInstalled) {
	ASSERT_EQ(packs->add_pack(put("tree.pck", make_test_pack({}, pack_three_files)), false, 0), OK);
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
	Ref<DirAccess> d = DirAccess::open("res://a");
	ASSERT_TRUE(d.is_valid());
	EXPECT_EQ(to_std_vector(d->get_files()), std::vector<String>{ "b.png" });
	EXPECT_EQ(to_std_vector(d->get_directories()), std::vector<String>{ "c" });
	EXPECT_TRUE(DirAccess::exists("res://a/c"));
	EXPECT_FALSE(DirAccess::exists("res://a/b.png"));
}

TEST_F(PackTest, DeeplyNestedPathsAreRegisteredAndFreed) {
	std::string deep;
	for (int i = 0; i < 100000; i++) {
		deep += "d/";
	}
	deep += "leaf.txt";
	ASSERT_EQ(packs->add_pack(put("deep.pck", make_test_pack({}, { { deep, "bottom" } })), false, 0), OK);
	EXPECT_EQ(read_all(String::utf8(("res://" + deep).c_str())), "bottom");
	// The nine characters cut off are the slash and leaf.txt, which leaves the deepest directory
	// without a trailing slash.
	Ref<DirAccess> d = packs->try_open_directory(String::utf8(("res://" + deep.substr(0, deep.size() - 9)).c_str()));
	ASSERT_TRUE(d.is_valid());
	EXPECT_EQ(listing(d), std::vector<std::string>{ "leaf.txt" });
	packs.reset(); // Frees 100,000 levels without running out of stack.
}
