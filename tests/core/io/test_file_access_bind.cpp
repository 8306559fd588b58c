/*
 * Checks the script binding of FileAccess: the method table, an older signature of store_32 that
 * is still reachable by its hash, the enumerations with their values and order, and calls made by
 * name. The table tests only query the class registry, while the last test writes a small file
 * through bound methods, checks its raw bytes and reads it back. Registration has to come first in
 * each test, because the lookups go by class name. Results of by-name calls are compared with
 * direct calls or with known bytes.
 */
#include "core/io/file_access.h"

#include "core/object/class_db.h"
#include "core/templates/list.h"
#include "core/object/method_bind.h"
#include "core/object/method_bind_common.h"
#include "core/variant/variant.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/io/io_test_helpers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Safe to repeat: the lambda behind the static local registers the class on the first call, and
// later calls find the local already initialized.
void register_file_access_class() {
	static const bool registered = [] {
		ClassDB::register_abstract_class<FileAccess>();
		return true;
	}();
	(void)registered;
}

// A method of the writes' older shape (one integer in, nothing out), for its signature hash.
class FileBindOldShape : public Object {
	// The class exists only to give create_method_bind a member function to take the signature
	// from; no object of it is created here.
	NMCLASS(FileBindOldShape, Object);

public:
	// Never called, hence the empty body. Its type, one uint32_t in and nothing out, is what the
	// hash is made from, so changing the parameter or return type would make the compatibility
	// lookup miss.
	void store(uint32_t) {}
};

} // namespace

TEST(FileAccessBind, EveryScriptMethodIsBoundWithItsDefaults) {
	register_file_access_class();
	const String comma(",");
	// Rows read as name, total argument count, static flag and trailing defaults. store_csv_line,
	// for example, takes 2 arguments of which the last defaults to a comma, while get_csv_line has
	// that comma as its only argument.
	expect_bound_methods("FileAccess", {
		{ "open", 2, true, {} },
		{ "get_open_error", 0, true, {} },
		{ "create_temp", 4, true, { String(), String(), false } },
		{ "get_file_as_bytes", 1, true, {} },
		{ "get_file_as_string", 1, true, {} },
		{ "resize", 1, false, {} },
		{ "flush", 0, false, {} },
		{ "get_path", 0, false, {} },
		{ "get_path_absolute", 0, false, {} },
		{ "is_open", 0, false, {} },
		{ "seek", 1, false, {} },
		{ "seek_end", 1, false, { int64_t(0) } },
		{ "get_position", 0, false, {} },
		{ "get_length", 0, false, {} },
		{ "eof_reached", 0, false, {} },
		{ "get_8", 0, false, {} },
		{ "get_16", 0, false, {} },
		{ "get_32", 0, false, {} },
		{ "get_64", 0, false, {} },
		{ "get_half", 0, false, {} },
		{ "get_float", 0, false, {} },
		{ "get_double", 0, false, {} },
		{ "get_real", 0, false, {} },
		{ "get_buffer", 1, false, {} },
		{ "get_line", 0, false, {} },
		{ "get_csv_line", 1, false, { comma } },
		{ "get_as_text", 1, false, { false } },
		{ "get_md5", 1, true, {} },
		{ "get_sha256", 1, true, {} },
		{ "is_big_endian", 0, false, {} },
		{ "set_big_endian", 1, false, {} },
		{ "get_error", 0, false, {} },
		{ "get_var", 1, false, { false } },
		{ "store_8", 1, false, {} },
		{ "store_16", 1, false, {} },
		{ "store_32", 1, false, {} },
		{ "store_64", 1, false, {} },
		{ "store_half", 1, false, {} },
		{ "store_float", 1, false, {} },
		{ "store_double", 1, false, {} },
		{ "store_real", 1, false, {} },
		{ "store_buffer", 1, false, {} },
		{ "store_line", 1, false, {} },
		{ "store_csv_line", 2, false, { comma } },
		{ "store_string", 1, false, {} },
		{ "store_var", 2, false, { false } },
		{ "store_pascal_string", 1, false, {} },
		{ "get_pascal_string", 0, false, {} },
		{ "close", 0, false, {} },
		{ "file_exists", 1, true, {} },
		{ "get_modified_time", 1, true, {} },
		{ "get_access_time", 1, true, {} },
		{ "get_size", 1, true, {} },
		{ "get_unix_permissions", 1, true, {} },
		{ "set_unix_permissions", 2, true, {} },
		{ "get_hidden_attribute", 1, true, {} },
		{ "set_hidden_attribute", 2, true, {} },
		{ "set_read_only_attribute", 2, true, {} },
		{ "get_read_only_attribute", 1, true, {} },
	});
	// The writes' older forms return nothing and are kept beside today's.
	const MethodBind *store_32 = ClassDB::get_method("FileAccess", "store_32");
	ASSERT_NE(store_32, nullptr);
	EXPECT_TRUE(store_32->has_return());
	// This temporary bind is needed only for its hash, which selects the older store_32 among the
	// forms kept under the same name.
	MethodBind *old_shape = create_method_bind(&FileBindOldShape::store);
	// Both flags start false, so the checks below pass only if the lookup sets them.
	bool exists = false;
	bool deprecated = false;
	const MethodBind *old_store_32 = ClassDB::get_method_with_compatibility("FileAccess", "store_32", old_shape->get_hash(), &exists, &deprecated);
	// The bind was created by hand and is freed here, after its hash was taken but before the next
	// ASSERT, which would leave the test early on failure and leak it.
	memdelete(old_shape);
	ASSERT_NE(old_store_32, nullptr);
	EXPECT_TRUE(exists);
	EXPECT_TRUE(deprecated);
	// The return value tells the two forms apart: today's store_32 has one, the older form has
	// none.
	EXPECT_FALSE(old_store_32->has_return());
	EXPECT_TRUE(ClassDB::has_property("FileAccess", "big_endian", true));
	EXPECT_EQ(ClassDB::get_property_setter("FileAccess", "big_endian"), StringName("set_big_endian"));
	EXPECT_EQ(ClassDB::get_property_getter("FileAccess", "big_endian"), StringName("is_big_endian"));
	EXPECT_TRUE(ClassDB::is_parent_class("FileAccess", "RefCounted"));
}

class FileAccessBindTest : public UnixFileTest {};

TEST(FileAccessBind, EnumerationsAreScriptVisibleInOrder) {
	register_file_access_class();
	struct Row {
		const char *enumeration;
		bool bitfield;
		std::vector<std::pair<const char *, int64_t>> constants;
	};
	// The order inside each row matters, since the constants are compared by position. The
	// permission values are single bits that combine: 256 + 128 + 32 + 4 = 420, which is octal
	// 0644.
	const Row rows[] = {
		{ "ModeFlags", false, { { "READ", 1 }, { "WRITE", 2 }, { "READ_WRITE", 3 }, { "WRITE_READ", 7 } } },
		{ "CompressionMode", false, { { "COMPRESSION_FASTLZ", 0 }, { "COMPRESSION_DEFLATE", 1 }, { "COMPRESSION_ZSTD", 2 }, { "COMPRESSION_GZIP", 3 }, { "COMPRESSION_BROTLI", 4 } } },
		{ "UnixPermissionFlags", true, { { "UNIX_READ_OWNER", 256 }, { "UNIX_WRITE_OWNER", 128 }, { "UNIX_EXECUTE_OWNER", 64 }, { "UNIX_READ_GROUP", 32 }, { "UNIX_WRITE_GROUP", 16 }, { "UNIX_EXECUTE_GROUP", 8 }, { "UNIX_READ_OTHER", 4 }, { "UNIX_WRITE_OTHER", 2 }, { "UNIX_EXECUTE_OTHER", 1 }, { "UNIX_SET_USER_ID", 2048 }, { "UNIX_SET_GROUP_ID", 1024 }, { "UNIX_RESTRICTED_DELETE", 512 } } },
	};
	List<StringName> enums;
	ClassDB::get_enum_list("FileAccess", &enums, true);
	// An exact count, so binding a further enumeration to the class fails here until the table
	// gets a row for it.
	EXPECT_EQ(enums.size(), 3);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.enumeration);
		EXPECT_EQ(ClassDB::is_enum_bitfield("FileAccess", row.enumeration, true), row.bitfield);
		List<StringName> names;
		ClassDB::get_enum_constants("FileAccess", row.enumeration, &names, true);
		// This has to be an ASSERT: the loop below indexes row.constants by position and would run
		// past its end if the registry held more names than the row.
		ASSERT_EQ(names.size(), int(row.constants.size()));
		size_t at = 0;
		for (const StringName &name : names) {
			EXPECT_EQ(String(name), String(row.constants[at].first));
			EXPECT_EQ(ClassDB::get_integer_constant("FileAccess", name), row.constants[at].second);
			at++;
		}
	}
	// Access types and the pack bypass stay internal.
	EXPECT_FALSE(ClassDB::has_integer_constant("FileAccess", "BYPASS_PACK"));
	EXPECT_FALSE(ClassDB::has_integer_constant("FileAccess", "ACCESS_RESOURCES"));
}

TEST_F(FileAccessBindTest, CallsByNameMatchTheDirectCalls) {
	register_file_access_class();
	const String path = dir.str("bound.bin");
	{
		Ref<FileAccess> f = FileAccess::open(path, FileAccess::WRITE);
		ASSERT_TRUE(f.is_valid());
		bool valid = false;
		// Set through the property rather than the setter, so the registry's link from big_endian
		// to set_big_endian is exercised; it must happen before store_32 for the byte order to
		// apply.
		ClassDB::set_property(f.ptr(), "big_endian", true, &valid);
		EXPECT_TRUE(valid);
		EXPECT_TRUE(f->is_big_endian());
		EXPECT_EQ(bool(bind_call_ok(f.ptr(), "store_32", { int64_t(0x01020304) })), true);
		EXPECT_EQ(bool(bind_call_ok(f.ptr(), "store_line", { String("hi") })), true);
		bind_call_ok(f.ptr(), "close");
	}
	// Four bytes in big-endian order, then "hi" and the newline that store_line adds: 4 + 2 + 1 =
	// 7. The escape \x04 ends at the h because h is no hex digit; a line starting with a to f
	// would be swallowed by it.
	EXPECT_EQ(read_file(dir / "bound.bin"), std::string("\x01\x02\x03\x04hi\n", 7));

	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_32")), int64_t(0x04030201)); // Little-endian by default.
	// Continues at offset 4, where get_32 stopped, and returns the line without its newline.
	EXPECT_EQ(String(bind_call_ok(f.ptr(), "get_line")), String("hi"));
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_length")), int64_t(7));
	bind_call_ok(f.ptr(), "seek_end"); // The default position 0: the end.
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_position")), int64_t(7));
	// The position is already 7, the end, so getting the whole text back shows that get_as_text
	// reads from the start whatever the position was.
	EXPECT_EQ(String(bind_call_ok(f.ptr(), "get_as_text")), String("\x01\x02\x03\x04hi\n"));
	// Static methods answer through any object of the class.
	EXPECT_EQ(bool(bind_call_ok(f.ptr(), "file_exists", { path })), FileAccess::exists(path));
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_size", { path })), FileAccess::get_size(path));
	EXPECT_EQ(String(bind_call_ok(f.ptr(), "get_md5", { path })), FileAccess::get_md5(path));

	// A missing argument is refused before anything runs.
	Callable::CallError ce;
	bind_call(f.ptr(), "seek", {}, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	// Still at the end, where it was before the refused seek.
	EXPECT_EQ(int64_t(f->get_position()), int64_t(7));
	bind_call(f.ptr(), "no_such_method", {}, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_METHOD_NOT_FOUND);

	// The script form of open records its result for get_open_error.
	const Variant missing = bind_call_ok(f.ptr(), "open", { dir.str("missing.bin"), int64_t(FileAccess::READ) });
	EXPECT_EQ(static_cast<Object *>(missing), nullptr); // A null object.
	// The failure is recorded by the class and not by the object: f itself is still open on a
	// different file, and the bound static is merely reached through it.
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_open_error")), int64_t(ERR_FILE_NOT_FOUND));
}
