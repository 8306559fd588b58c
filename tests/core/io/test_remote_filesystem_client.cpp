/*
 * Tests a client that keeps local copies of a server's files, feeding it byte streams instead of a
 * live connection. Replies are built by hand and applied to a cached list; requests are written to
 * a buffer and compared. Copies lie under remote_filesystem_files in the cache folder, beside a
 * text file that records their times. In a reply the whole list comes first, then the contents in
 * list order; a server time of 0 means deletion and has no content. Tests check the disk and the
 * new list together, because the two must agree.
 */
#include "core/io/remote_filesystem_client.h"

#include "core/io/compression.h"
#include "core/io/file_access.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/io/remote_filesystem_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class RemoteFsTest : public UnixFileTest {
protected:
	// The test framework builds a new fixture for each test, so no client state passes from one to
	// the next.
	RemoteFsProbe client;

	void SetUp() override {
		UnixFileTest::SetUp();
		client.set_cache_folder(dir.str());
	}

	// Fits the client only while its cache folder is `dir`. The test that moves the folder to
	// "cache" spells out its own path.
	std::string copy(const std::string &p_name) const { return dir / ("remote_filesystem_files/" + p_name); }

	// Writes a copy as the client would have, and its cache entry with the file's real time.
	RemoteFilesystemClient::FileCache cached_copy(const std::string &p_name, const std::string &p_content, uint64_t p_server_time) {
		std::filesystem::create_directories(std::filesystem::path(copy(p_name)).parent_path());
		write_file(copy(p_name), p_content);
		RemoteFilesystemClient::FileCache entry;
		entry.path = String::utf8(p_name.c_str());
		entry.server_time = p_server_time;
		// Read after the write, so the entry matches the file and the copy counts as unchanged
		// when the cache is loaded.
		entry.local_time = FileAccess::get_modified_time(String::utf8(copy(p_name).c_str()));
		return entry;
	}

	// Applies a reply to the cached list; the new list as "path server_time" texts.
	Error apply(const RemoteFsReply &p_reply, const Vector<RemoteFilesystemClient::FileCache> &p_cached, std::vector<std::string> &r_new_cache) {
		Ref<StreamPeerBuffer> stream = remote_fs_stream(p_reply.bytes);
		Vector<RemoteFilesystemClient::FileCache> new_cache;
		const Error err = client._apply_server_reply(**stream, p_cached, new_cache);
		r_new_cache.clear();
		for (const RemoteFilesystemClient::FileCache &entry : new_cache) {
			// The local time is left out because it depends on when the test runs.
			r_new_cache.push_back(utf8_of(entry.path) + " " + std::to_string(entry.server_time));
		}
		return err;
	}
};

// Moves the file's time relative to what it was, so a test can make a copy look changed without
// waiting for the clock.
void remote_fs_touch(const std::string &p_path, int p_seconds) {
	std::filesystem::last_write_time(p_path, std::filesystem::last_write_time(p_path) + std::chrono::seconds(p_seconds));
}

} // namespace

// A name is judged by where it leads: "a/../b" stays inside the folder, while "a/.." and "." end
// at the folder itself and are refused. Line breaks are refused because the cache file keeps one
// entry per line. "a::b" passes here although the cache file uses :: between its fields; a line
// with such a name ends the reading of that file.
TEST(RemoteFilesystemClient, FileNamesThatLeaveTheCopyFolderAreUnsafe) {
	struct Case {
		const char *name;
		bool safe;
	} cases[] = {
		{ "a.txt", true },
		{ "dir/sub/b.png", true },
		{ "./a", true },
		{ "a/../b", true },
		{ "a//b", true },
		{ "a::b", true },
		{ "", false },
		{ "/etc/passwd", false },
		{ "../x", false },
		{ "a/../../x", false },
		{ "a/..", false },
		{ ".", false },
		{ "a\\b", false },
		{ "..\\x", false },
		{ "res://x", false },
		{ "C:/x", false },
		{ "a\nb::1::2", false },
		{ "a\rb", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(RemoteFilesystemClient::is_safe_file_name(String::utf8(c.name)), c.safe);
	}
}

// The default port 6010 applies only when there is no colon. With "server:" the port text is empty
// and gives 0, and whatever follows a second colon is ignored.
TEST(RemoteFilesystemClient, ServerAddressGivesHostAndPort) {
	struct Case {
		const char *address;
		const char *host;
		int port;
	} cases[] = {
		{ "192.168.1.5", "192.168.1.5", 6010 },
		{ "192.168.1.5:7000", "192.168.1.5", 7000 },
		{ "server:7000:extra", "server", 7000 },
		{ "server:", "server", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.address);
		String host;
		// No case expects -1, so a port that was never set is noticed.
		int port = -1;
		RemoteFilesystemClient::parse_server_address(c.address, host, port);
		EXPECT_EQ(utf8_of(host), c.host);
		EXPECT_EQ(port, c.port);
	}
}

TEST_F(RemoteFsTest, ReplyWritesChangedFilesAndDeletesGoneOnes) {
	Vector<RemoteFilesystemClient::FileCache> cached;
	cached.push_back(cached_copy("changed.txt", "old", 10));
	cached.push_back(cached_copy("gone.txt", "bye", 11));
	cached.push_back(cached_copy("kept.txt", "same", 12));

	RemoteFsReply reply;
	// Three entries but two contents, because gone.txt has time 0. "new content" therefore belongs
	// to changed.txt and the three bytes to new/deep/file.bin, whose folders the client must
	// create.
	reply.u32(3).str("changed.txt").u64(20).str("gone.txt").u64(0).str("new/deep/file.bin").u64(21);
	reply.content("new content").content(std::string("\x00\x01\x02", 3));
	std::vector<std::string> new_cache;
	ErrorCapture ec;
	ASSERT_EQ(apply(reply, cached, new_cache), OK);
	EXPECT_TRUE(ec.empty());

	EXPECT_EQ(read_file(copy("changed.txt")), "new content");
	EXPECT_FALSE(path_exists(copy("gone.txt")));
	EXPECT_EQ(read_file(copy("new/deep/file.bin")), std::string("\x00\x01\x02", 3));
	EXPECT_EQ(read_file(copy("kept.txt")), "same");
	// Downloads in the server's order, then the cached files the server did not list.
	EXPECT_EQ(new_cache, (std::vector<std::string>{ "changed.txt 20", "new/deep/file.bin 21", "kept.txt 12" }));
}

TEST_F(RemoteFsTest, UnsafeNamesStopTheReplyBeforeAnythingIsTouched) {
	// A victim beside the cache folder, which a hostile server tries to delete or overwrite.
	std::filesystem::create_directories(dir / "cache");
	write_file(dir / "victim.txt", "precious");
	client.set_cache_folder(dir.str("cache"));
	// Starting from cache/remote_filesystem_files, the first name climbs two folders and lands on
	// victim.txt.
	for (const char *name : { "../../victim.txt", "/tmp/x", "a\\..\\..\\victim.txt", "" }) {
		// Time 0 leads to deletion and time 5 to writing, so each name is tried against both.
		for (uint64_t time : { uint64_t(0), uint64_t(5) }) {
			SCOPED_TRACE(std::string(name) + (time ? " (written)" : " (deleted)"));
			RemoteFsReply reply;
			// The first entry is valid and its content is there, so a client that wrote files
			// while still reading names would leave fine.txt behind.
			reply.u32(2).str("fine.txt").u64(1).str(name).u64(time).content("ok");
			if (time) {
				reply.content("pwned");
			}
			std::vector<std::string> new_cache;
			ErrorCapture ec;
			EXPECT_EQ(apply(reply, {}, new_cache), ERR_CONNECTION_ERROR);
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().message, "Invalid file name received from remote filesystem.");
			EXPECT_EQ(read_file(dir / "victim.txt"), "precious");
			EXPECT_FALSE(path_exists(dir / "cache/remote_filesystem_files/fine.txt")) << "nothing is written before every name is checked";
		}
	}
}

// Each reply breaks at a different point of the list. The count of 0xFFFFFFFF has nothing behind
// it and must fail at the first name, not after billions of rounds. The entry without a time has 4
// of the 8 bytes needed. In the name with a 0 byte, the length covers all ten bytes, so the part
// after the zero must count too.
TEST_F(RemoteFsTest, DamagedRepliesAreReported) {
	// One byte over the limit, the shortest name that is too long.
	std::string long_name(RemoteFilesystemClient::MAX_PATH_BYTES + 1, 'a');
	struct Case {
		const char *name;
		RemoteFsReply reply;
		const char *message;
	} cases[] = {
		{ "no entries", RemoteFsReply().u32(0), "" },
		{ "empty reply", RemoteFsReply(), "Remote filesystem server disconnected while waiting for file list" },
		{ "count without entries", RemoteFsReply().u32(0xFFFFFFFF), "Invalid file name received from remote filesystem." },
		{ "name without time", RemoteFsReply().u32(1).str("a.txt").u32(0), "Remote filesystem server disconnected while waiting for file info." },
		{ "name longer than allowed", RemoteFsReply().u32(1).str(long_name).u64(1), "Invalid file name received from remote filesystem." },
		{ "name length beyond the data", RemoteFsReply().u32(1).u32(0x7FFFFFFF).str("x"), "Invalid file name received from remote filesystem." },
		{ "name with a 0 byte", RemoteFsReply().u32(1).str(std::string("a\0/../../x", 10)).u64(0), "Invalid file name received from remote filesystem." },
		{ "name that is not UTF-8", RemoteFsReply().u32(1).str("\xFF\xFE").u64(0), "Invalid file name received from remote filesystem." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> new_cache;
		ErrorCapture ec;
		const Error err = apply(c.reply, {}, new_cache);
		if (c.message[0] == '\0') {
			EXPECT_EQ(err, OK);
			EXPECT_TRUE(ec.empty());
			continue;
		}
		EXPECT_EQ(err, ERR_CONNECTION_ERROR);
		// Other errors may come before it, so only the last message is compared.
		ASSERT_GE(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, c.message);
	}
}

TEST_F(RemoteFsTest, FailedDownloadDropsThatFileAndEveryLaterOne) {
	Vector<RemoteFilesystemClient::FileCache> cached;
	cached.push_back(cached_copy("b.txt", "old b", 1));
	cached.push_back(cached_copy("c.txt", "old c", 2));
	cached.push_back(cached_copy("unlisted.txt", "u", 3));

	// 1 << 31 is 2147483648, one more than a signed 32-bit integer can hold, and the last count is
	// the largest 64-bit value. Both must be refused before any memory of that size is asked for.
	struct Case {
		const char *name;
		uint64_t size_of_b; // The byte count sent for b.txt; only 3 bytes follow.
	} cases[] = {
		{ "content cut short", 10 },
		{ "2 GiB file refused", uint64_t(1) << 31 },
		{ "absurd count refused", ~uint64_t(0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The case before deleted both copies. Without new ones, the checks that they are gone
		// would pass even if the client deleted nothing.
		write_file(copy("b.txt"), "old b");
		write_file(copy("c.txt"), "old c");
		RemoteFsReply reply;
		reply.u32(3).str("a.txt").u64(7).str("b.txt").u64(8).str("c.txt").u64(9);
		reply.content("A").u64(c.size_of_b);
		reply.bytes.insert(reply.bytes.end(), { 'x', 'y', 'z' });
		std::vector<std::string> new_cache;
		ErrorCapture ec;
		ASSERT_EQ(apply(reply, cached, new_cache), OK);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Error retrieving file from remote filesystem: 'b.txt'.");
		EXPECT_EQ(read_file(copy("a.txt")), "A");
		EXPECT_FALSE(path_exists(copy("b.txt")));
		EXPECT_FALSE(path_exists(copy("c.txt")));
		EXPECT_EQ(new_cache, (std::vector<std::string>{ "a.txt 7", "unlisted.txt 3" }));
	}
}

TEST_F(RemoteFsTest, CacheFileRoundTripAndLocalChanges) {
	Vector<RemoteFilesystemClient::FileCache> cached;
	cached.push_back(cached_copy("same.txt", "s", 100));
	cached.push_back(cached_copy("sub/touched.txt", "t", 200));
	cached.push_back(cached_copy("missing.txt", "m", 300));
	// The file starts with a version line, followed by one line per entry in the form
	// path::server_time::local_time.
	ASSERT_EQ(client._store_cache_file(cached), OK);
	const std::string text = read_file(dir / "remote_filesystem.cache");
	EXPECT_EQ(text.substr(0, 2), "1\n");
	EXPECT_NE(text.find("\nsub/touched.txt::200::" + std::to_string(cached[1].local_time) + "\n"), std::string::npos);

	remote_fs_touch(copy("sub/touched.txt"), -100);
	std::filesystem::remove(copy("missing.txt"));
	// Only same.txt is left. The touched copy no longer has the time stored for it, and
	// missing.txt has no file at all.
	const Vector<RemoteFilesystemClient::FileCache> loaded = client._load_cache_file();
	ASSERT_EQ(loaded.size(), 1);
	EXPECT_EQ(utf8_of(loaded[0].path), "same.txt");
	EXPECT_EQ(loaded[0].server_time, 100u);
	EXPECT_EQ(loaded[0].local_time, cached[0].local_time);
	EXPECT_FALSE(path_exists(copy("sub/touched.txt"))) << "a copy changed locally is deleted";
}

TEST_F(RemoteFsTest, CacheFileReadingStopsOrSkips) {
	const uint64_t t = cached_copy("a.txt", "a", 1).local_time;
	cached_copy("b.txt", "b", 2);
	// Lies beside the copies folder, where "../victim.txt" leads. The time 5 recorded for it below
	// does not match the file, which is the condition for deleting a changed copy, so the name has
	// to be checked before the times.
	write_file(dir / "victim.txt", "precious");
	remote_fs_touch(dir / "victim.txt", -1000);
	const std::string a_line = "a.txt::1::" + std::to_string(t) + "\n";
	const std::string b_line = "b.txt::2::" + std::to_string(t) + "\n";
	// A version other than 1 gives an empty list. A line that does not split into three fields
	// ends the reading but keeps the entries before it, as with "x::y::1::2", which has four. An
	// unsafe name costs only its own line: a.txt after it is still read.
	struct Case {
		const char *name;
		std::string text;
		std::vector<std::string> paths;
	} cases[] = {
		{ "no version line", "", {} },
		{ "other version", "2\n" + a_line, {} },
		{ "both entries", "1\n" + a_line + b_line, { "a.txt", "b.txt" } },
		{ "an empty line stops reading", "1\n" + a_line + "\n" + b_line, { "a.txt" } },
		{ "a name with :: stops reading", "1\n" + a_line + "x::y::1::2\n" + b_line, { "a.txt" } },
		{ "an unsafe name is skipped, never deleted", "1\n../victim.txt::1::5\n" + a_line, { "a.txt" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(dir / "remote_filesystem.cache", c.text);
		std::vector<std::string> paths;
		for (const RemoteFilesystemClient::FileCache &entry : client._load_cache_file()) {
			paths.push_back(utf8_of(entry.path));
		}
		EXPECT_EQ(paths, c.paths);
	}
	EXPECT_EQ(read_file(dir / "victim.txt"), "precious");
	// With no cache file at all, as on a first run, the list is simply empty.
	std::filesystem::remove(dir / "remote_filesystem.cache");
	EXPECT_TRUE(client._load_cache_file().is_empty());
}

TEST(RemoteFilesystemClient, RequestLayout) {
	TestOS os;
	struct Case {
		const char *name;
		String password;
		std::vector<uint8_t> password_bytes;
	} cases[] = {
		{ "empty", String(), std::vector<uint8_t>(32, 0) },
		{ "short, with a character above U+00FF", String::utf8("pw\xC4\x80"), {} },
		{ "longer than 32", String("0123456789abcdefghijklmnopqrstuvwxyz"), {} },
	};
	// The password always takes 32 bytes, one per character. A short one is filled with zeros, a
	// long one is cut after 32 characters, and a character above U+00FF keeps just its low byte.
	cases[1].password_bytes = std::vector<uint8_t>(32, 0);
	cases[1].password_bytes[0] = 'p';
	cases[1].password_bytes[1] = 'w';
	cases[1].password_bytes[2] = 0x00; // U+0100: its low 8 bits.
	const std::string first32 = "0123456789abcdefghijklmnopqrstuv";
	cases[2].password_bytes.assign(first32.begin(), first32.end());

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RemoteFsProbe client;
		Ref<StreamPeerBuffer> stream;
		stream.instantiate();
		client._send_request(**stream, c.password, {});
		const std::vector<uint8_t> bytes = to_std_vector(stream->get_data_array());
		RemoteFsReply expected;
		expected.bytes = { 'N', 'R', 'F', 'S' };
		expected.u32(1);
		expected.bytes.insert(expected.bytes.end(), c.password_bytes.begin(), c.password_bytes.end());
		// The base OS names no system: the identifier is empty; its texture family is S3TC/BPTC.
		expected.u32(3).str("").str("bptc").str("s3tc").u32(0);
		EXPECT_EQ(bytes, expected.bytes);
	}

	// A cached list goes compressed: its length, the compressed length, the Zstandard bytes.
	Vector<RemoteFilesystemClient::FileCache> cached;
	// The local time 99 does not appear in the expected list: the server is told the path and the
	// server time only.
	cached.push_back({ String::utf8("a.txt"), 12, 99 });
	cached.push_back({ String::utf8("d/\xC3\xA9.png"), 34, 99 });
	RemoteFsProbe client;
	Ref<StreamPeerBuffer> stream;
	stream.instantiate();
	client._send_request(**stream, String(), cached);
	// Skips the magic, the number after it and the password, 40 bytes in all, to reach the count
	// of the strings.
	stream->seek(4 + 4 + 32);
	ASSERT_EQ(stream->get_u32(), 3u);
	for (int i = 0; i < 3; i++) {
		stream->get_utf8_string();
	}
	// 23 bytes: 10 for the first line and 13 for the second, where é takes two. The length sent
	// counts bytes, not characters.
	const std::string list = "a.txt::12\nd/\xC3\xA9.png::34\n";
	EXPECT_EQ(stream->get_u32(), list.size());
	const uint32_t compressed_size = stream->get_u32();
	// The compressed list is the last part of the request, so nothing may remain after it.
	EXPECT_EQ(stream->get_available_bytes(), int(compressed_size));
	std::vector<uint8_t> compressed(compressed_size);
	ASSERT_EQ(stream->get_data(compressed.data(), int(compressed_size)), OK);
	std::string decoded(list.size(), '\0');
	EXPECT_EQ(Compression::decompress(reinterpret_cast<uint8_t *>(decoded.data()), int64_t(decoded.size()), compressed.data(), compressed_size, Compression::MODE_ZSTD), int64_t(list.size()));
	EXPECT_EQ(decoded, list);
}

// Names under .invalid are reserved and do not resolve, so no server is needed. The path goes in
// and out through the same argument, and a failed set-up must hand it back unchanged.
TEST_F(RemoteFsTest, UnresolvableHostFailsAndLeavesThePath) {
	// Through the OS object, which owns the client start-up uses.
	String path = dir.str();
	ErrorCapture ec;
	EXPECT_EQ(os.setup_remote_filesystem("no-such-host.invalid", 6010, "", path), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().message, "Unable to resolve remote filesystem server hostname: 'no-such-host.invalid'.");
	EXPECT_EQ(path, dir.str());
}
