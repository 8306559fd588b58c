#include "core/io/file_access.h"

#include "core/string/ustring.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A file back end whose files are as long as `length` says: reads hand out "abc" and leave the
// rest of the buffer untouched, so a test can read a file of gigabytes for the cost of the
// pages it writes.
class LongFileAccess : public FileAccess {
public:
	static inline uint64_t length = 0;

	bool is_open() const override { return opened; }
	void seek(uint64_t p_position) override { position = p_position; }
	void seek_end(int64_t p_position) override { position = uint64_t(int64_t(length) + p_position); }
	uint64_t get_position() const override { return position; }
	uint64_t get_length() const override { return length; }
	bool eof_reached() const override { return position >= length; }
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override {
		const uint64_t count = MIN(p_length, length - MIN(position, length));
		memcpy(p_dst, "abc", size_t(MIN(count, uint64_t(3))));
		position += count;
		return count;
	}
	Error get_error() const override { return OK; }
	Error resize(int64_t) override { return ERR_UNAVAILABLE; }
	void flush() override {}
	bool store_buffer(const uint8_t *, uint64_t) override { return false; }
	void close() override { opened = false; }
	bool file_exists(const String &) override { return true; }

protected:
	Error open_internal(const String &, int) override {
		opened = true;
		position = 0;
		return OK;
	}
	uint64_t _get_modified_time(const String &) override { return 0; }
	uint64_t _get_access_time(const String &) override { return 0; }
	int64_t _get_size(const String &) override { return int64_t(length); }
	uint32_t _get_unix_permissions(const String &) override { return 0; }
	Error _set_unix_permissions(const String &, uint32_t) override { return ERR_UNAVAILABLE; }
	bool _get_hidden_attribute(const String &) override { return false; }
	Error _set_hidden_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }
	bool _get_read_only_attribute(const String &) override { return false; }
	Error _set_read_only_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }

private:
	bool opened = false;
	mutable uint64_t position = 0;
};

} // namespace

class FileAccessLongFileTest : public testing::Test {
protected:
	void SetUp() override { FileAccess::make_default<LongFileAccess>(FileAccess::ACCESS_FILESYSTEM); }
	void TearDown() override { register_unix_file_access(); }
};

TEST_F(FileAccessLongFileTest, TextTooLongForAStringIsRefused) {
#if defined(NEMRA_SANITIZE_ADDRESS)
	// The sanitizer writes shadow memory for every byte of the gigabyte blocks: seconds and a
	// gigabyte of memory for nothing it could find here.
	GTEST_SKIP() << "blocks of gigabytes";
#endif
	// From 2 GiB a byte count no longer fits a signed 32-bit length; from 4 GiB it wraps to a
	// small one. Neither may decode to a text that looks complete.
	const uint64_t lengths[] = { (uint64_t(1) << 31) + 16, (uint64_t(1) << 32) + 16 };
	for (uint64_t length : lengths) {
		SCOPED_TRACE(length);
		LongFileAccess::length = length;
		{
			ErrorCapture ec;
			Error err = OK;
			EXPECT_EQ(FileAccess::get_file_as_string("/long.txt", &err), String());
			EXPECT_NE(err, OK);
			EXPECT_FALSE(ec.empty());
		}
		{
			ErrorCapture ec;
			const Ref<FileAccess> f = FileAccess::open("/long.txt", FileAccess::READ);
			ASSERT_TRUE(f.is_valid());
			EXPECT_EQ(f->get_as_utf8_string(), String());
			EXPECT_FALSE(ec.empty());
		}
	}
	// A file that fits decodes as usual.
	LongFileAccess::length = 3;
	Error err = FAILED;
	EXPECT_EQ(FileAccess::get_file_as_string("/short.txt", &err), "abc");
	EXPECT_EQ(err, OK);
	const Ref<FileAccess> f = FileAccess::open("/short.txt", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_as_utf8_string(), "abc");
}
