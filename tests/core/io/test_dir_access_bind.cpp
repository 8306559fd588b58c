#include "core/io/dir_access.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/variant/variant.h"
#include "tests/core/io/bind_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"

#include <gtest/gtest.h>

namespace {

void register_dir_access_class() {
	static const bool registered = [] {
		ClassDB::register_abstract_class<DirAccess>();
		return true;
	}();
	(void)registered;
}

} // namespace

TEST(DirAccessBind, EveryScriptMethodIsBoundWithItsDefaults) {
	register_dir_access_class();
	expect_binds("DirAccess", {
		{ "open", true, 1, {} },
		{ "get_open_error", true, 0, {} },
		{ "create_temp", true, 2, { String(), false } },
		{ "list_dir_begin", false, 0, {} },
		{ "get_next", false, 0, {} },
		{ "current_is_dir", false, 0, {} },
		{ "list_dir_end", false, 0, {} },
		{ "get_files", false, 0, {} },
		{ "get_files_at", true, 1, {} },
		{ "get_directories", false, 0, {} },
		{ "get_directories_at", true, 1, {} },
		{ "get_drive_count", true, 0, {} },
		{ "get_drive_name", true, 1, {} },
		{ "get_current_drive", false, 0, {} },
		{ "change_dir", false, 1, {} },
		{ "get_current_dir", false, 1, { true } },
		{ "make_dir", false, 1, {} },
		{ "make_dir_absolute", true, 1, {} },
		{ "make_dir_recursive", false, 1, {} },
		{ "make_dir_recursive_absolute", true, 1, {} },
		{ "file_exists", false, 1, {} },
		{ "dir_exists", false, 1, {} },
		{ "dir_exists_absolute", true, 1, {} },
		{ "get_space_left", false, 0, {} },
		{ "copy", false, 3, { -1 } },
		{ "copy_absolute", true, 3, { -1 } },
		{ "rename", false, 2, {} },
		{ "rename_absolute", true, 2, {} },
		{ "remove", false, 1, {} },
		{ "remove_absolute", true, 1, {} },
		{ "is_link", false, 1, {} },
		{ "read_link", false, 1, {} },
		{ "create_link", false, 2, {} },
		{ "is_bundle", false, 1, {} },
		{ "set_include_navigational", false, 1, {} },
		{ "get_include_navigational", false, 0, {} },
		{ "set_include_hidden", false, 1, {} },
		{ "get_include_hidden", false, 0, {} },
		{ "get_filesystem_type", false, 0, {} },
		{ "is_case_sensitive", false, 1, {} },
		{ "is_equivalent", false, 2, {} },
	});
	const char *properties[][3] = {
		{ "include_navigational", "set_include_navigational", "get_include_navigational" },
		{ "include_hidden", "set_include_hidden", "get_include_hidden" },
	};
	for (const auto &p : properties) {
		SCOPED_TRACE(p[0]);
		EXPECT_TRUE(ClassDB::has_property("DirAccess", p[0], true));
		EXPECT_EQ(ClassDB::get_property_setter("DirAccess", p[0]), StringName(p[1]));
		EXPECT_EQ(ClassDB::get_property_getter("DirAccess", p[0]), StringName(p[2]));
	}
	EXPECT_TRUE(ClassDB::is_parent_class("DirAccess", "RefCounted"));
}

class DirAccessBindTest : public UnixFileTest {};

TEST_F(DirAccessBindTest, CallsByNameMatchTheDirectCalls) {
	register_dir_access_class();
	write_file(dir / "b.txt", "b");
	write_file(dir / ".hidden", "h");
	std::filesystem::create_directory(dir / "sub");
	Ref<DirAccess> d = DirAccess::open(dir.str());
	ASSERT_TRUE(d.is_valid());

	EXPECT_EQ(PackedStringArray(bind_call_ok(d.ptr(), "get_files")), d->get_files());
	EXPECT_EQ(PackedStringArray(bind_call_ok(d.ptr(), "get_directories_at", { dir.str() })), DirAccess::get_directories_at(dir.str()));
	EXPECT_EQ(String(bind_call_ok(d.ptr(), "get_current_dir")), d->get_current_dir());

	// The script's "get_next" is the filtered step: "." "..", and hidden entries follow the
	// include properties.
	for (bool include : { false, true }) {
		SCOPED_TRACE(include);
		bool valid = false;
		ClassDB::set_property(d.ptr(), "include_hidden", include, &valid);
		EXPECT_TRUE(valid);
		ClassDB::set_property(d.ptr(), "include_navigational", include, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "list_dir_begin")), int64_t(OK));
		int names = 0;
		while (!String(bind_call_ok(d.ptr(), "get_next")).is_empty()) {
			names++;
		}
		EXPECT_EQ(names, include ? 5 : 2);
	}

	EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "make_dir", { String("made") })), int64_t(OK));
	EXPECT_TRUE(d->dir_exists("made"));
	EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "copy", { dir.str("b.txt"), dir.str("c.txt") })), int64_t(OK)); // Default flags -1.
	EXPECT_EQ(read_file(dir / "c.txt"), "b");
	EXPECT_EQ(bool(bind_call_ok(d.ptr(), "dir_exists_absolute", { dir.str("made") })), true);
	EXPECT_EQ(bool(bind_call_ok(d.ptr(), "is_equivalent", { String("x"), String("x") })), true);

	Callable::CallError ce;
	bind_call(d.ptr(), "rename", { dir.str("c.txt") }, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_TRUE(d->file_exists(dir.str("c.txt")));

	// The script form of open records its result for get_open_error.
	const Variant missing = bind_call_ok(d.ptr(), "open", { dir.str("missing") });
	EXPECT_EQ(static_cast<Object *>(missing), nullptr); // A null object.
	EXPECT_NE(int64_t(bind_call_ok(d.ptr(), "get_open_error")), int64_t(OK));
	const Variant opened = bind_call_ok(d.ptr(), "open", { dir.str("sub") });
	EXPECT_NE(static_cast<Object *>(opened), nullptr);
	EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "get_open_error")), int64_t(OK));
}
