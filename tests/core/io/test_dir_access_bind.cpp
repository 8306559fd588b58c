/*
 * Checks how DirAccess appears to scripts, from two sides. The first test compares the class
 * registry's entries (argument counts, static flags, defaults, property accessors) with a table.
 * The second calls the bound names on a real directory and compares the results with direct C++
 * calls or with the state left on disk. Both register the class before they look anything up, so
 * either can run alone or in any order.
 */
#include "core/io/dir_access.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/variant/variant.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/io/io_test_helpers.h"

#include <gtest/gtest.h>

namespace {

// The static local's initializer runs once per process, so each test can call this first without
// registering the class twice.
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
	// A row holds the name, the full argument count with defaulted ones included, whether the
	// method is static, and the trailing defaults. So copy counts 3 arguments with -1 for the
	// last, and a call with two is complete.
	expect_bound_methods("DirAccess", {
		{ "open", 1, true, {} },
		{ "get_open_error", 0, true, {} },
		{ "create_temp", 2, true, { String(), false } },
		{ "list_dir_begin", 0, false, {} },
		{ "get_next", 0, false, {} },
		{ "current_is_dir", 0, false, {} },
		{ "list_dir_end", 0, false, {} },
		{ "get_files", 0, false, {} },
		{ "get_files_at", 1, true, {} },
		{ "get_directories", 0, false, {} },
		{ "get_directories_at", 1, true, {} },
		{ "get_drive_count", 0, true, {} },
		{ "get_drive_name", 1, true, {} },
		{ "get_current_drive", 0, false, {} },
		{ "change_dir", 1, false, {} },
		{ "get_current_dir", 1, false, { true } },
		{ "make_dir", 1, false, {} },
		{ "make_dir_absolute", 1, true, {} },
		{ "make_dir_recursive", 1, false, {} },
		{ "make_dir_recursive_absolute", 1, true, {} },
		{ "file_exists", 1, false, {} },
		{ "dir_exists", 1, false, {} },
		{ "dir_exists_absolute", 1, true, {} },
		{ "get_space_left", 0, false, {} },
		{ "copy", 3, false, { -1 } },
		{ "copy_absolute", 3, true, { -1 } },
		{ "rename", 2, false, {} },
		{ "rename_absolute", 2, true, {} },
		{ "remove", 1, false, {} },
		{ "remove_absolute", 1, true, {} },
		{ "is_link", 1, false, {} },
		{ "read_link", 1, false, {} },
		{ "create_link", 2, false, {} },
		{ "is_bundle", 1, false, {} },
		{ "set_include_navigational", 1, false, {} },
		{ "get_include_navigational", 0, false, {} },
		{ "set_include_hidden", 1, false, {} },
		{ "get_include_hidden", 0, false, {} },
		{ "get_filesystem_type", 0, false, {} },
		{ "is_case_sensitive", 1, false, {} },
		{ "is_equivalent", 2, false, {} },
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

// A suite of its own, because GoogleTest refuses TEST and TEST_F cases under one suite name.
class DirAccessBindTest : public UnixFileTest {};

TEST_F(DirAccessBindTest, CallsByNameMatchTheDirectCalls) {
	register_dir_access_class();
	// One visible file, one hidden file and one subdirectory: the counts expected from the listing
	// loop below depend on exactly these three entries.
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
		// Starts false, so the first check passes only if set_property itself reported success.
		bool valid = false;
		ClassDB::set_property(d.ptr(), "include_hidden", include, &valid);
		EXPECT_TRUE(valid);
		ClassDB::set_property(d.ptr(), "include_navigational", include, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "list_dir_begin")), int64_t(OK));
		int names = 0;
		// An empty name marks the end of the listing; the next pass starts afresh with
		// list_dir_begin.
		while (!String(bind_call_ok(d.ptr(), "get_next")).is_empty()) {
			names++;
		}
		// With both flags off only b.txt and sub are counted, which gives 2; with them on,
		// .hidden, "." and ".." join in, which gives 5.
		EXPECT_EQ(names, include ? 5 : 2);
	}

	EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "make_dir", { String("made") })), int64_t(OK));
	EXPECT_TRUE(d->dir_exists("made"));
	EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "copy", { dir.str("b.txt"), dir.str("c.txt") })), int64_t(OK)); // Default flags -1.
	EXPECT_EQ(read_file(dir / "c.txt"), "b");
	EXPECT_EQ(bool(bind_call_ok(d.ptr(), "dir_exists_absolute", { dir.str("made") })), true);
	EXPECT_EQ(bool(bind_call_ok(d.ptr(), "is_equivalent", { String("x"), String("x") })), true);

	Callable::CallError ce;
	// rename has no defaults, so one argument out of two must be refused. That c.txt is still
	// there afterwards shows the method did not run.
	bind_call(d.ptr(), "rename", { dir.str("c.txt") }, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_TRUE(d->file_exists(dir.str("c.txt")));

	// The script form of open records its result for get_open_error.
	const Variant missing = bind_call_ok(d.ptr(), "open", { dir.str("missing") });
	EXPECT_EQ(static_cast<Object *>(missing), nullptr); // A null object.
	EXPECT_NE(int64_t(bind_call_ok(d.ptr(), "get_open_error")), int64_t(OK));
	// This success has to follow the failure above: get_open_error must go from an error back to
	// OK, which shows that a later open replaces the recorded result.
	const Variant opened = bind_call_ok(d.ptr(), "open", { dir.str("sub") });
	EXPECT_NE(static_cast<Object *>(opened), nullptr);
	EXPECT_EQ(int64_t(bind_call_ok(d.ptr(), "get_open_error")), int64_t(OK));
}
