#include "core/io/resource_uid.h"

#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A UID table of its own for each test; the singleton while it lives.
class ResourceUIDTest : public testing::Test {
protected:
	void SetUp() override {
		// Comes first because making an ID for a path and loading a cache file both open real
		// files.
		register_unix_file_access();
		uids = memnew(ResourceUID);
	}
	// Also gives up the singleton. A table made while another holds that place is refused, so one
	// left alive would break the next test.
	void TearDown() override { memdelete(uids); }

	ResourceUID *uids = nullptr;
	TempDir dir;
};

namespace {

// The bytes of a UID cache file: a count and the entries, as given.
struct UidCacheWriter {
	std::string bytes;

	// Lowest byte first, whatever the machine's own order: u32(3) appends 03 00 00 00.
	void u32(uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			bytes.push_back(char(p_value >> (8 * i)));
		}
	}
	void u64(uint64_t p_value) {
		for (int i = 0; i < 8; i++) {
			bytes.push_back(char(p_value >> (8 * i)));
		}
	}
	void entry(int64_t p_id, const std::string &p_path) {
		u64(uint64_t(p_id));
		u32(uint32_t(p_path.size()));
		bytes += p_path;
	}
};

} // namespace

// The digits a to y stand for 0 to 24 and the characters 0 to 8 for 25 to 33, highest place first.
// So 34 is 1 * 34 + 0, "ba", and 1156 is 34 * 34, "baa". Negative IDs all share one text and can't
// be read back.
TEST(ResourceUIDText, WritesBase34WithItsAlphabet) {
	const struct {
		int64_t id;
		const char *text;
	} cases[] = {
		{ 0, "uid://a" },
		{ 24, "uid://y" },
		{ 25, "uid://0" },
		{ 33, "uid://8" },
		{ 34, "uid://ba" },
		{ 1156, "uid://baa" },
		{ 123456789, "uid://cyncsb" },
		{ INT64_MAX, "uid://d4n4ub6itg400" },
		{ -1, "uid://<invalid>" },
		{ -7, "uid://<invalid>" },
		{ INT64_MIN, "uid://<invalid>" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.id);
		EXPECT_EQ(utf8_of(ResourceUID::id_to_text(c.id)), c.text);
	}
}

// Reading is looser than writing, so several texts can mean one ID. The character 9 counts as 34,
// one more than the largest digit, and thus equals "ba"; a leading "a" adds nothing, so "az" is 0
// * 34 + 25. A capital letter, another character or a different prefix makes the whole text
// invalid.
TEST(ResourceUIDText, ReadsTextsItWritesAndSomeItNeverWrites) {
	const struct {
		const char *text;
		int64_t id;
	} cases[] = {
		{ "uid://", 0 },
		{ "uid://a", 0 },
		{ "uid://ba", 34 },
		{ "uid://d4n4ub6itg400", INT64_MAX },
		{ "uid://z", 25 }, // Never written: counts like 0.
		{ "uid://9", 34 },
		{ "uid://az", 25 },
		{ "uid://0", 25 },
		{ "res://a.png", ResourceUID::INVALID_ID },
		{ "uid://B", ResourceUID::INVALID_ID },
		{ "uid://a-b", ResourceUID::INVALID_ID },
		{ "uid://<invalid>", ResourceUID::INVALID_ID },
		{ "", ResourceUID::INVALID_ID },
		{ "UID://a", ResourceUID::INVALID_ID },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(ResourceUID::text_to_id(String::utf8(c.text)), c.id);
	}
}

TEST(ResourceUIDText, RoundTripsAndLongTextsWrapWithoutGoingNegative) {
	// A fixed start gives the same IDs on every run. It must not be 0, since the shifts and xors
	// below would then yield 0 forever.
	uint64_t x = 0x9E3779B97F4A7C15ULL;
	for (int i = 0; i < 2000; i++) {
		x ^= x << 13;
		x ^= x >> 7;
		x ^= x << 17;
		// The changing shift gives IDs of every length: with i = 0 all 64 bits remain, with i = 63
		// just one. The mask clears the sign bit, because a negative ID would be written as
		// invalid.
		const int64_t id = int64_t(x >> (i % 64)) & INT64_MAX;
		ASSERT_EQ(ResourceUID::text_to_id(ResourceUID::id_to_text(id)), id) << id;
	}
	// The edges: 33 is the last ID with one digit, 34 the first with two, and INT64_MAX the
	// largest there is.
	for (int64_t id : { int64_t(0), int64_t(1), int64_t(33), int64_t(34), INT64_MAX - 1, INT64_MAX }) {
		EXPECT_EQ(ResourceUID::text_to_id(ResourceUID::id_to_text(id)), id);
	}

	// 20 digits of value 33: far past 2^64, wrapped and masked.
	uint64_t expected = 0;
	// Unsigned arithmetic wraps modulo 2^64, so overflow is well defined here. The value runs 33,
	// then 33 * 34 + 33 = 1155, and so on.
	for (int i = 0; i < 20; i++) {
		expected = expected * 34 + 33;
	}
	const int64_t wrapped = ResourceUID::text_to_id("uid://88888888888888888888");
	EXPECT_EQ(wrapped, int64_t(expected & 0x7FFFFFFFFFFFFFFFULL));
	EXPECT_GE(wrapped, 0);
}

// add_id() takes only a new ID, while set_id() and remove_id() take only a known one. A refused
// call reports its condition and leaves the table as it was.
TEST_F(ResourceUIDTest, TableOperationsAndTheirReports) {
	EXPECT_EQ(ResourceUID::get_singleton(), uids);
	uids->add_id(5, "res://five.tres");
	EXPECT_TRUE(uids->has_id(5));
	EXPECT_EQ(utf8_of(uids->get_id_path(5)), "res://five.tres");

	ErrorCapture ec;
	uids->add_id(5, "res://other.tres");
	EXPECT_EQ(ec.last().error, "Condition \"unique_ids.has(p_id)\" is true.");
	EXPECT_EQ(utf8_of(uids->get_id_path(5)), "res://five.tres");

	uids->set_id(6, "res://six.tres");
	EXPECT_EQ(ec.last().error, "Condition \"!unique_ids.has(p_id)\" is true.");
	EXPECT_FALSE(uids->has_id(6));

	uids->set_id(5, String::utf8("res://ünï.tres"));
	EXPECT_EQ(uids->get_id_path(5), String::utf8("res://ünï.tres"));

	ec.clear();
	EXPECT_TRUE(uids->get_id_path(ResourceUID::INVALID_ID).is_empty());
	EXPECT_EQ(ec.last().error, "Condition \"p_id == INVALID_ID\" is true. Returning: String()");
	EXPECT_EQ(ec.last().message, "Invalid UID.");
	EXPECT_TRUE(uids->get_id_path(34).is_empty());
	EXPECT_EQ(ec.last().error, "Condition \"!cache\" is true. Returning: String()");
	EXPECT_EQ(ec.last().message, "Unrecognized UID: \"uid://ba\".");
	// -7 is not INVALID_ID, so it passes the first check and fails only at the look-up, with the
	// text all negative IDs share.
	EXPECT_TRUE(uids->get_id_path(-7).is_empty());
	EXPECT_EQ(ec.last().message, "Unrecognized UID: \"uid://<invalid>\".");

	uids->remove_id(5);
	EXPECT_FALSE(uids->has_id(5));
	uids->remove_id(5);
	EXPECT_EQ(ec.last().error, "Condition \"!unique_ids.has(p_id)\" is true.");

	// A second table is refused as the singleton; the first stays.
	ResourceUID *second = memnew(ResourceUID);
	EXPECT_EQ(ec.last().error, "Condition \"singleton != nullptr\" is true.");
	EXPECT_EQ(ResourceUID::get_singleton(), uids);
	// Deleting a table that never became the singleton must not clear the singleton.
	memdelete(second);
	EXPECT_EQ(ResourceUID::get_singleton(), uids);
}

TEST_F(ResourceUIDTest, PathsOfUidTexts) {
	uids->add_id(34, "res://icon.png");
	EXPECT_EQ(utf8_of(ResourceUID::uid_to_path("uid://ba")), "res://icon.png");
	EXPECT_EQ(utf8_of(ResourceUID::ensure_path("uid://ba")), "res://icon.png");
	// Only a prefix at the very start counts. Other paths come back unchanged and are not looked
	// up.
	EXPECT_EQ(utf8_of(ResourceUID::ensure_path("res://uid://ba")), "res://uid://ba");

	ErrorCapture ec;
	// "bb" is 1 * 34 + 1 = 35, a well-formed UID that is not in the table.
	EXPECT_TRUE(ResourceUID::ensure_path("uid://bb").is_empty());
	EXPECT_EQ(ec.last().message, "Unrecognized UID: \"uid://bb\".");
	// Unlike ensure_path(), this function takes UID texts only: a plain path reads as INVALID_ID
	// and is reported.
	EXPECT_TRUE(ResourceUID::uid_to_path("res://x").is_empty());
	EXPECT_EQ(ec.last().message, "Invalid UID.");
}

TEST_F(ResourceUIDTest, RandomIdsAreFreshAndNonNegative) {
	for (int i = 0; i < 100; i++) {
		const int64_t id = uids->create_id();
		ASSERT_GE(id, 0);
		ASSERT_FALSE(uids->has_id(id));
		// Adding each ID makes the next round's has_id() check cover all the earlier ones.
		uids->add_id(id, "res://x");
	}
}

TEST_F(ResourceUIDTest, IdsForPathsFollowTheFileAndSkipTakenOnes) {
	const String path = dir.str("a.bin");
	write_file(dir / "a.bin", "first");
	const int64_t first = uids->create_id_for_path(path);
	EXPECT_GE(first, 0);
	EXPECT_EQ(uids->create_id_for_path(path), first);

	// Takes the ID this file would get, so the next call has to come up with another.
	uids->add_id(first, path);
	const int64_t next = uids->create_id_for_path(path);
	EXPECT_NE(next, first);
	EXPECT_GE(next, 0);
	// Needed before the file changes: with the ID still taken, a different answer would not prove
	// that the contents count.
	uids->remove_id(first);

	write_file(dir / "a.bin", "second");
	EXPECT_NE(uids->create_id_for_path(path), first);
	// No file: the digest is empty, still one answer per path.
	EXPECT_EQ(uids->create_id_for_path(dir.str("missing")), uids->create_id_for_path(dir.str("missing")));
}

TEST_F(ResourceUIDTest, CacheFileLoads) {
	const String cache = dir.str("uid_cache.bin");

	// No file: ERR_CANT_OPEN and the table untouched, even with reset.
	uids->add_id(1, "res://kept");
	EXPECT_EQ(uids->load_from_cache_file(cache, true), ERR_CANT_OPEN);
	EXPECT_TRUE(uids->has_id(1));

	UidCacheWriter w;
	// Counts entries, not distinct IDs: the repeated 10 is included. Reading ends after the third,
	// which is why the bytes behind it do no harm.
	w.u32(3);
	w.entry(10, "res://ten.tres");
	w.entry(11, "");
	w.entry(10, "res://later.tres"); // The later path wins.
	w.bytes += "trailing bytes are ignored";
	write_file(dir / "uid_cache.bin", w.bytes);
	// Without reset the entries join the table, so ID 1 from above stays.
	EXPECT_EQ(uids->load_from_cache_file(cache, false), OK);
	EXPECT_TRUE(uids->has_id(1));
	EXPECT_EQ(utf8_of(uids->get_id_path(10)), "res://later.tres");
	EXPECT_TRUE(uids->has_id(11));
	EXPECT_TRUE(uids->get_id_path(11).is_empty());

	// A count of 0 with reset empties the table.
	UidCacheWriter empty;
	empty.u32(0);
	write_file(dir / "uid_cache.bin", empty.bytes);
	EXPECT_EQ(uids->load_from_cache_file(cache, true), OK);
	EXPECT_FALSE(uids->has_id(1));
	EXPECT_FALSE(uids->has_id(10));
}

// Each file starts with a whole entry for ID 20 and goes wrong after it. Loading must return
// ERR_FILE_CORRUPT with one report, keep 20 and not add 21.
TEST_F(ResourceUIDTest, DamagedCacheFilesStopWithTheEntriesReadSoFar) {
	const String cache = dir.str("uid_cache.bin");
	struct Case {
		const char *name;
		std::string bytes;
		// Null where the test checks only that there is one report, not its text.
		const char *error;
	};
	std::vector<Case> cases;
	{
		UidCacheWriter w; // More entries counted than present.
		// The file has 4 + 19 = 23 bytes, so loading has to stop at the end of the data and not at
		// the count.
		w.u32(1000000000);
		w.entry(20, "res://a");
		cases.push_back({ "count too large", w.bytes, nullptr });
	}
	{
		UidCacheWriter w; // A path longer than the bytes left: no buffer of that size.
		w.u32(2);
		w.entry(20, "res://a");
		w.u64(21);
		// The largest length below 2^31. It gets as far as reading the path, where 7 bytes arrive
		// instead of 2147483647.
		w.u32(0x7FFFFFFF);
		w.bytes += "res://b";
		cases.push_back({ "path past the end", w.bytes, "Condition \"rl != len\" is true. Returning: ERR_FILE_CORRUPT" });
	}
	{
		UidCacheWriter w; // A length of 2^31 or more is refused outright.
		w.u32(2);
		w.entry(20, "res://a");
		w.u64(21);
		w.u32(0xFFFFFFFF);
		w.bytes += "res://b";
		cases.push_back({ "length with the top bit", w.bytes, "Condition \"c.cs.size() != len + 1\" is true. Returning: ERR_FILE_CORRUPT" });
	}
	{
		UidCacheWriter w; // An entry header cut short.
		w.u32(2);
		w.entry(20, "res://a");
		// Eight of the twelve header bytes: the ID is there, its path length is missing.
		w.u64(21);
		cases.push_back({ "header cut", w.bytes, nullptr });
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(dir / "uid_cache.bin", c.bytes);
		ErrorCapture ec;
		// The reset matters: without it, ID 20 could still be there from the case before and the
		// check below would prove nothing.
		EXPECT_EQ(uids->load_from_cache_file(cache, true), ERR_FILE_CORRUPT);
		ASSERT_EQ(ec.count(), 1u);
		if (c.error) {
			EXPECT_EQ(ec.last().error, c.error);
		}
		EXPECT_EQ(utf8_of(uids->get_id_path(20)), "res://a");
		EXPECT_FALSE(uids->has_id(21));
	}
	EXPECT_EQ(utf8_of(ResourceUID::get_cache_file()), "res://.nemra/uid_cache.bin");
}
