#include "core/io/file_access.h"

#include "core/object/class_db.h"
#include "core/templates/list.h"
#include "core/object/method_bind.h"
#include "core/object/method_bind_common.h"
#include "core/variant/variant.h"
#include "tests/core/io/bind_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

void register_file_access_class() {
	static const bool registered = [] {
		ClassDB::register_abstract_class<FileAccess>();
		return true;
	}();
	(void)registered;
}

// A method of the writes' older shape (one integer in, nothing out), for its signature hash.
class FileBindOldShape : public Object {
	NMCLASS(FileBindOldShape, Object);

public:
	void store(uint32_t) {}
	// The older "open_encrypted": no IV.
	static Ref<FileAccess> open_encrypted(const String &, FileAccess::ModeFlags, const Vector<uint8_t> &) { return Ref<FileAccess>(); }
};

// The file a by-name call returned (a null reference for a null object).
Ref<FileAccess> bind_file_of(const Variant &p_value) {
	return Ref<FileAccess>(static_cast<FileAccess *>(static_cast<Object *>(p_value)));
}

Vector<uint8_t> bind_test_key() {
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.write[i] = uint8_t(i * 5);
	}
	return key;
}

} // namespace

TEST(FileAccessBind, EveryScriptMethodIsBoundWithItsDefaults) {
	register_file_access_class();
	const String comma(",");
	expect_binds("FileAccess", {
		{ "open", true, 2, {} },
		{ "open_encrypted", true, 4, { Vector<uint8_t>() } },
		{ "open_encrypted_with_pass", true, 3, {} },
		{ "open_compressed", true, 3, { 0 } },
		{ "get_open_error", true, 0, {} },
		{ "create_temp", true, 4, { String(), String(), false } },
		{ "get_file_as_bytes", true, 1, {} },
		{ "get_file_as_string", true, 1, {} },
		{ "resize", false, 1, {} },
		{ "flush", false, 0, {} },
		{ "get_path", false, 0, {} },
		{ "get_path_absolute", false, 0, {} },
		{ "is_open", false, 0, {} },
		{ "seek", false, 1, {} },
		{ "seek_end", false, 1, { int64_t(0) } },
		{ "get_position", false, 0, {} },
		{ "get_length", false, 0, {} },
		{ "eof_reached", false, 0, {} },
		{ "get_8", false, 0, {} },
		{ "get_16", false, 0, {} },
		{ "get_32", false, 0, {} },
		{ "get_64", false, 0, {} },
		{ "get_half", false, 0, {} },
		{ "get_float", false, 0, {} },
		{ "get_double", false, 0, {} },
		{ "get_real", false, 0, {} },
		{ "get_buffer", false, 1, {} },
		{ "get_line", false, 0, {} },
		{ "get_csv_line", false, 1, { comma } },
		{ "get_as_text", false, 1, { false } },
		{ "get_md5", true, 1, {} },
		{ "get_sha256", true, 1, {} },
		{ "is_big_endian", false, 0, {} },
		{ "set_big_endian", false, 1, {} },
		{ "get_error", false, 0, {} },
		{ "get_var", false, 1, { false } },
		{ "store_8", false, 1, {} },
		{ "store_16", false, 1, {} },
		{ "store_32", false, 1, {} },
		{ "store_64", false, 1, {} },
		{ "store_half", false, 1, {} },
		{ "store_float", false, 1, {} },
		{ "store_double", false, 1, {} },
		{ "store_real", false, 1, {} },
		{ "store_buffer", false, 1, {} },
		{ "store_line", false, 1, {} },
		{ "store_csv_line", false, 2, { comma } },
		{ "store_string", false, 1, {} },
		{ "store_var", false, 2, { false } },
		{ "store_pascal_string", false, 1, {} },
		{ "get_pascal_string", false, 0, {} },
		{ "close", false, 0, {} },
		{ "file_exists", true, 1, {} },
		{ "get_modified_time", true, 1, {} },
		{ "get_access_time", true, 1, {} },
		{ "get_size", true, 1, {} },
		{ "get_unix_permissions", true, 1, {} },
		{ "set_unix_permissions", true, 2, {} },
		{ "get_hidden_attribute", true, 1, {} },
		{ "set_hidden_attribute", true, 2, {} },
		{ "set_read_only_attribute", true, 2, {} },
		{ "get_read_only_attribute", true, 1, {} },
	});
	// The writes' older forms return nothing and are kept beside today's.
	const MethodBind *store_32 = ClassDB::get_method("FileAccess", "store_32");
	ASSERT_NE(store_32, nullptr);
	EXPECT_TRUE(store_32->has_return());
	MethodBind *old_shape = create_method_bind(&FileBindOldShape::store);
	bool exists = false;
	bool deprecated = false;
	const MethodBind *old_store_32 = ClassDB::get_method_with_compatibility("FileAccess", "store_32", old_shape->get_hash(), &exists, &deprecated);
	memdelete(old_shape);
	ASSERT_NE(old_store_32, nullptr);
	EXPECT_TRUE(exists);
	EXPECT_TRUE(deprecated);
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
	const Row rows[] = {
		{ "ModeFlags", false, { { "READ", 1 }, { "WRITE", 2 }, { "READ_WRITE", 3 }, { "WRITE_READ", 7 } } },
		{ "CompressionMode", false, { { "COMPRESSION_FASTLZ", 0 }, { "COMPRESSION_DEFLATE", 1 }, { "COMPRESSION_ZSTD", 2 }, { "COMPRESSION_GZIP", 3 }, { "COMPRESSION_BROTLI", 4 } } },
		{ "UnixPermissionFlags", true, { { "UNIX_READ_OWNER", 256 }, { "UNIX_WRITE_OWNER", 128 }, { "UNIX_EXECUTE_OWNER", 64 }, { "UNIX_READ_GROUP", 32 }, { "UNIX_WRITE_GROUP", 16 }, { "UNIX_EXECUTE_GROUP", 8 }, { "UNIX_READ_OTHER", 4 }, { "UNIX_WRITE_OTHER", 2 }, { "UNIX_EXECUTE_OTHER", 1 }, { "UNIX_SET_USER_ID", 2048 }, { "UNIX_SET_GROUP_ID", 1024 }, { "UNIX_RESTRICTED_DELETE", 512 } } },
	};
	List<StringName> enums;
	ClassDB::get_enum_list("FileAccess", &enums, true);
	EXPECT_EQ(enums.size(), 3);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.enumeration);
		EXPECT_EQ(ClassDB::is_enum_bitfield("FileAccess", row.enumeration, true), row.bitfield);
		List<StringName> names;
		ClassDB::get_enum_constants("FileAccess", row.enumeration, &names, true);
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
		ClassDB::set_property(f.ptr(), "big_endian", true, &valid);
		EXPECT_TRUE(valid);
		EXPECT_TRUE(f->is_big_endian());
		EXPECT_EQ(bool(bind_call_ok(f.ptr(), "store_32", { int64_t(0x01020304) })), true);
		EXPECT_EQ(bool(bind_call_ok(f.ptr(), "store_line", { String("hi") })), true);
		bind_call_ok(f.ptr(), "close");
	}
	EXPECT_EQ(read_file(dir / "bound.bin"), std::string("\x01\x02\x03\x04hi\n", 7));

	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_32")), int64_t(0x04030201)); // Little-endian by default.
	EXPECT_EQ(String(bind_call_ok(f.ptr(), "get_line")), String("hi"));
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_length")), int64_t(7));
	bind_call_ok(f.ptr(), "seek_end"); // The default position 0: the end.
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_position")), int64_t(7));
	EXPECT_EQ(String(bind_call_ok(f.ptr(), "get_as_text")), String("\x01\x02\x03\x04hi\n"));
	// Static methods answer through any object of the class.
	EXPECT_EQ(bool(bind_call_ok(f.ptr(), "file_exists", { path })), FileAccess::exists(path));
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_size", { path })), FileAccess::get_size(path));
	EXPECT_EQ(String(bind_call_ok(f.ptr(), "get_md5", { path })), FileAccess::get_md5(path));

	// A missing argument is refused before anything runs.
	Callable::CallError ce;
	bind_call(f.ptr(), "seek", {}, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(int64_t(f->get_position()), int64_t(7));
	bind_call(f.ptr(), "no_such_method", {}, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_METHOD_NOT_FOUND);

	// The script form of open records its result for get_open_error.
	const Variant missing = bind_call_ok(f.ptr(), "open", { dir.str("missing.bin"), int64_t(FileAccess::READ) });
	EXPECT_EQ(static_cast<Object *>(missing), nullptr); // A null object.
	EXPECT_EQ(int64_t(bind_call_ok(f.ptr(), "get_open_error")), int64_t(ERR_FILE_NOT_FOUND));
}

TEST_F(FileAccessBindTest, LayeredOpensByNameRecordTheirResults) {
	register_file_access_class();
	const String path = dir.str("layered.bin");
	Ref<FileAccess> any = FileAccess::open(dir.str("any.bin"), FileAccess::WRITE);
	ASSERT_TRUE(any.is_valid());
	const Variant key = bind_test_key();

	{
		Ref<FileAccess> enc = bind_file_of(bind_call_ok(any.ptr(), "open_encrypted", { path, int64_t(FileAccess::WRITE), key }));
		ASSERT_TRUE(enc.is_valid());
		EXPECT_EQ(int64_t(bind_call_ok(any.ptr(), "get_open_error")), int64_t(OK));
		bind_call_ok(enc.ptr(), "store_line", { String("sealed") });
	}
	EXPECT_EQ("NMEC", read_file(dir / "layered.bin").substr(0, 4));
	Ref<FileAccess> enc = bind_file_of(bind_call_ok(any.ptr(), "open_encrypted", { path, int64_t(FileAccess::READ), key }));
	ASSERT_TRUE(enc.is_valid());
	EXPECT_EQ(String(bind_call_ok(enc.ptr(), "get_line")), String("sealed"));

	Vector<uint8_t> wrong = bind_test_key();
	wrong.write[0] ^= 1;
	{
		ErrorCapture ec;
		const Variant refused = bind_call_ok(any.ptr(), "open_encrypted", { path, int64_t(FileAccess::READ), wrong });
		EXPECT_EQ(static_cast<Object *>(refused), nullptr);
		EXPECT_EQ(int64_t(bind_call_ok(any.ptr(), "get_open_error")), int64_t(ERR_FILE_CORRUPT));
		bind_call_ok(any.ptr(), "open_encrypted_with_pass", { dir.str("missing.bin"), int64_t(FileAccess::READ), String("pw") });
		EXPECT_EQ(int64_t(bind_call_ok(any.ptr(), "get_open_error")), int64_t(ERR_FILE_NOT_FOUND));
	}

	{
		Ref<FileAccess> pass = bind_file_of(bind_call_ok(any.ptr(), "open_encrypted_with_pass", { path, int64_t(FileAccess::WRITE), String("pw") }));
		ASSERT_TRUE(pass.is_valid());
		bind_call_ok(pass.ptr(), "store_string", { String("by password") });
	}
	Ref<FileAccess> pass = FileAccess::open_encrypted_pass(path, FileAccess::READ, "pw");
	ASSERT_TRUE(pass.is_valid());
	EXPECT_EQ(pass->get_as_text(), String("by password"));

	{
		Ref<FileAccess> comp = bind_file_of(bind_call_ok(any.ptr(), "open_compressed", { path, int64_t(FileAccess::WRITE) }));
		ASSERT_TRUE(comp.is_valid());
		bind_call_ok(comp.ptr(), "store_string", { String("squeezed") });
	}
	EXPECT_EQ("NCPF", read_file(dir / "layered.bin").substr(0, 4));
	EXPECT_EQ(uint8_t(FileAccess::COMPRESSION_FASTLZ), uint8_t(read_file(dir / "layered.bin")[4]));
	Ref<FileAccess> comp = bind_file_of(bind_call_ok(any.ptr(), "open_compressed", { path, int64_t(FileAccess::READ) }));
	ASSERT_TRUE(comp.is_valid());
	EXPECT_EQ(comp->get_as_text(), String("squeezed"));
	// The reader takes the mode from the file, whatever the caller names.
	comp = bind_file_of(bind_call_ok(any.ptr(), "open_compressed", { path, int64_t(FileAccess::READ), int64_t(FileAccess::COMPRESSION_ZSTD) }));
	ASSERT_TRUE(comp.is_valid());
	EXPECT_EQ(comp->get_as_text(), String("squeezed"));

	// The older three-argument "open_encrypted" is kept as a compatibility entry.
	MethodBind *old_shape = create_method_bind(&FileBindOldShape::open_encrypted);
	bool exists = false;
	bool deprecated = false;
	const MethodBind *old_open = ClassDB::get_method_with_compatibility("FileAccess", "open_encrypted", old_shape->get_hash(), &exists, &deprecated);
	memdelete(old_shape);
	ASSERT_NE(old_open, nullptr);
	EXPECT_TRUE(deprecated);
	EXPECT_EQ(3, old_open->get_argument_count());
}
