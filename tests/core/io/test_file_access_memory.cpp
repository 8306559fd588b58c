/*
 * Runs the memory-backed file over bytes that the test keeps, so both the handle's results and the
 * changed buffer can be checked. Reads and writes share one position and are cut off at the
 * buffer's end. The last test opens by path instead, through the static registry pointer, which
 * must be null when that test starts and is put back to null when it ends.
 */
#include "core/io/file_access_memory.h"

#include "tests/core/io/file_layer_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The string comes by reference because the file works directly on its storage. It must outlive
// the handle and keep its size while the handle is in use.
Ref<FileAccessMemory> memory_file_over(std::string &r_bytes) {
	Ref<FileAccessMemory> fa;
	fa.instantiate();
	EXPECT_EQ(OK, fa->open_custom(reinterpret_cast<const uint8_t *>(r_bytes.data()), r_bytes.size()));
	return fa;
}

} // namespace

TEST(FileAccessMemory, ReadsStopAtTheEndWithAWarning) {
	std::string bytes = "0123456789";
	Ref<FileAccessMemory> fa = memory_file_over(bytes);
	uint8_t buf[4];
	ErrorCapture ec;
	EXPECT_EQ(4u, fa->get_buffer(buf, 4));
	EXPECT_EQ(4u, fa->get_buffer(buf, 4));
	EXPECT_TRUE(ec.empty());
	EXPECT_FALSE(fa->eof_reached());
	// Eight of ten bytes are used up, so a request for four yields the last two.
	EXPECT_EQ(2u, fa->get_buffer(buf, 4));
	EXPECT_EQ("89", std::string(reinterpret_cast<char *>(buf), 2));
	EXPECT_EQ("Reading less data than requested", ec.last().error);
	EXPECT_EQ(ERR_HANDLER_WARNING, ec.last().type);
	EXPECT_TRUE(fa->eof_reached());
	EXPECT_EQ(ERR_FILE_EOF, fa->get_error());

	// An exact read reaches the end without a warning.
	std::string eight = "abcdefgh";
	fa = memory_file_over(eight);
	ec.clear();
	uint8_t all[8];
	EXPECT_EQ(8u, fa->get_buffer(all, 8));
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(fa->eof_reached());
}

TEST(FileAccessMemory, WritesGoIntoTheBufferAndNeverGrowIt) {
	std::string bytes(10, '.');
	Ref<FileAccessMemory> fa = memory_file_over(bytes);
	ErrorCapture ec;
	const std::string twelve = "ABCDEFGHIJKL";
	EXPECT_FALSE(fa->store_buffer(reinterpret_cast<const uint8_t *>(twelve.data()), 12));
	EXPECT_EQ("Writing less data than requested.", ec.last().message);
	EXPECT_EQ("ABCDEFGHIJ", bytes);
	EXPECT_EQ(10u, fa->get_position());

	// 10 - 3 = 7, so the x replaces the H.
	fa->seek_end(-3);
	EXPECT_EQ(7u, fa->get_position());
	EXPECT_TRUE(fa->store_8('x'));
	EXPECT_EQ("ABCDEFGxIJ", bytes);

	// Beyond the end nothing is copied either way.
	fa->seek(100);
	uint8_t byte = 0;
	EXPECT_EQ(0u, fa->get_buffer(&byte, 1));
	EXPECT_FALSE(fa->store_8('y'));
	EXPECT_EQ("ABCDEFGxIJ", bytes);
}

TEST(FileAccessMemory, EmptyBufferIsAtItsEnd) {
	std::string empty;
	Ref<FileAccessMemory> fa = memory_file_over(empty);
	EXPECT_TRUE(fa->eof_reached());
	EXPECT_EQ(ERR_FILE_EOF, fa->get_error());
	EXPECT_EQ(ERR_UNAVAILABLE, fa->resize(4));
}

TEST(FileAccessMemory, OpeningByPathNeedsTheRegistry) {
	ASSERT_EQ(nullptr, FileAccessMemory::files);
	Ref<FileAccessMemory> fa;
	fa.instantiate();
	ErrorCapture ec;
	EXPECT_EQ(ERR_FILE_NOT_FOUND, fa->reopen("/some/file", FileAccess::READ));
	EXPECT_EQ("Parameter \"files\" is null.", ec.last().error);
	EXPECT_FALSE(fa->file_exists("/some/file"));
	EXPECT_FALSE(fa->is_open());
	EXPECT_EQ(0u, fa->get_length());
	EXPECT_EQ("Parameter \"data\" is null.", ec.last().error);

	HashMap<String, Vector<uint8_t>> registry;
	registry.insert("/some/file", layer_bytes("registered"));
	FileAccessMemory::files = &registry;
	EXPECT_TRUE(fa->file_exists("/some/file"));
	EXPECT_EQ(ERR_FILE_NOT_FOUND, fa->reopen("/other", FileAccess::READ));
	EXPECT_EQ("Can't find file '/other'.", ec.last().message);
	EXPECT_EQ(OK, fa->reopen("/some/file", FileAccess::READ));
	EXPECT_EQ("registered", layer_read_rest(fa));
	fa->seek(0);
	fa->store_8('R');
	// The write shows up in the registry's own entry, so the handle had no private copy.
	EXPECT_EQ("Registered", layer_text(registry["/some/file"]));
	// The registry is a local variable, so the static pointer would dangle after the test. The
	// checks since it was set are EXPECTs, which do not return early and skip this.
	FileAccessMemory::files = nullptr;
}
