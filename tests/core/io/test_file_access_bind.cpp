#include "core/io/file_access.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/method_bind_common.h"
#include "core/variant/variant.h"
#include "tests/core/io/io_test_helpers.h"

#include <gtest/gtest.h>

#include <initializer_list>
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
};

struct FileBindCase {
	const char *name;
	bool is_static;
	int argument_count;
	std::vector<Variant> defaults;
};

// Calls a method by name; the call error is left in `r_error`.
Variant file_bind_call(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args, Callable::CallError &r_error) {
	const std::vector<Variant> values(p_args);
	std::vector<const Variant *> pointers;
	for (const Variant &value : values) {
		pointers.push_back(&value);
	}
	return p_object->callp(StringName(p_method), pointers.data(), int(pointers.size()), r_error);
}

Variant file_bind_call_ok(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args = {}) {
	Callable::CallError ce;
	const Variant result = file_bind_call(p_object, p_method, p_args, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK) << p_method;
	return result;
}

} // namespace

TEST(FileAccessBind, EveryScriptMethodIsBoundWithItsDefaults) {
	register_file_access_class();
	const String comma(",");
	const FileBindCase cases[] = {
		{ "open", true, 2, {} },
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
	};
	for (const FileBindCase &c : cases) {
		SCOPED_TRACE(c.name);
		const MethodBind *bind = ClassDB::get_method("FileAccess", c.name);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->is_static(), c.is_static);
		EXPECT_EQ(bind->get_argument_count(), c.argument_count);
		ASSERT_EQ(bind->get_default_argument_count(), int(c.defaults.size()));
		for (size_t i = 0; i < c.defaults.size(); i++) {
			EXPECT_EQ(bind->get_default_arguments()[int(i)], c.defaults[i]);
		}
	}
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
		EXPECT_EQ(bool(file_bind_call_ok(f.ptr(), "store_32", { int64_t(0x01020304) })), true);
		EXPECT_EQ(bool(file_bind_call_ok(f.ptr(), "store_line", { String("hi") })), true);
		file_bind_call_ok(f.ptr(), "close");
	}
	EXPECT_EQ(read_file(dir / "bound.bin"), std::string("\x01\x02\x03\x04hi\n", 7));

	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(int64_t(file_bind_call_ok(f.ptr(), "get_32")), int64_t(0x04030201)); // Little-endian by default.
	EXPECT_EQ(String(file_bind_call_ok(f.ptr(), "get_line")), String("hi"));
	EXPECT_EQ(int64_t(file_bind_call_ok(f.ptr(), "get_length")), int64_t(7));
	file_bind_call_ok(f.ptr(), "seek_end"); // The default position 0: the end.
	EXPECT_EQ(int64_t(file_bind_call_ok(f.ptr(), "get_position")), int64_t(7));
	EXPECT_EQ(String(file_bind_call_ok(f.ptr(), "get_as_text")), String("\x01\x02\x03\x04hi\n"));
	// Static methods answer through any object of the class.
	EXPECT_EQ(bool(file_bind_call_ok(f.ptr(), "file_exists", { path })), FileAccess::exists(path));
	EXPECT_EQ(int64_t(file_bind_call_ok(f.ptr(), "get_size", { path })), FileAccess::get_size(path));
	EXPECT_EQ(String(file_bind_call_ok(f.ptr(), "get_md5", { path })), FileAccess::get_md5(path));

	// A missing argument is refused before anything runs.
	Callable::CallError ce;
	file_bind_call(f.ptr(), "seek", {}, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(int64_t(f->get_position()), int64_t(7));
	file_bind_call(f.ptr(), "no_such_method", {}, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_METHOD_NOT_FOUND);

	// The script form of open records its result for get_open_error.
	const Variant missing = file_bind_call_ok(f.ptr(), "open", { dir.str("missing.bin"), int64_t(FileAccess::READ) });
	EXPECT_EQ(static_cast<Object *>(missing), nullptr); // A null object.
	EXPECT_EQ(int64_t(file_bind_call_ok(f.ptr(), "get_open_error")), int64_t(ERR_FILE_NOT_FOUND));
}
