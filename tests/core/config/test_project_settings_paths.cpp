#include "core/config/project_settings.h"

#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProjectPathsTest : public testing::Test {
protected:
	// "proj_data" starts with the same letters as "proj", so a bare prefix comparison would
	// wrongly count its files as part of the project. The project file is empty, which is enough
	// for setup to succeed.
	void SetUp() override {
		register_unix_file_access();
		std::filesystem::create_directories(dir / "proj/a");
		std::filesystem::create_directories(dir / "proj_data");
		write_file(dir / "proj/project.nemra", "");
		write_file(dir / "proj/a/b.png", "");
		os.user_data_dir = dir.str("user");
	}

	String proj() const { return dir.str("proj"); }

	FeatureOS os;
	TempDir dir;
	// Constructed with the fixture, before SetUp runs, so each test starts with settings on which
	// setup has not been called.
	SettingsScope settings;
};

} // namespace

TEST_F(ProjectPathsTest, LocalizeInsideAndOutsideTheProject) {
	// Run in the project folder, so relative paths resolve inside it.
	const std::filesystem::path saved = std::filesystem::current_path();
	std::filesystem::current_path(dir / "proj");
	ASSERT_EQ(settings->setup(proj(), String()), OK);
	ASSERT_EQ(settings->get_resource_path(), proj());
	struct Case {
		String path;
		String expected;
	};
	// A path inside the project loses the project prefix, and an existing directory such as "a"
	// gains a trailing slash. Paths outside it and paths with another scheme come back unchanged.
	// "q/r" does not exist and is still resolved against the working directory.
	const Case cases[] = {
		{ proj() + "/a/b.png", "res://a/b.png" },
		{ proj(), "res://" },
		{ proj() + "/a", "res://a/" },
		{ dir.str("proj_data/x"), dir.str("proj_data/x") },
		{ "/other/x", "/other/x" },
		{ "abc://x/y", "abc://x/y" },
		{ "uid://abc", "uid://abc" },
		{ "q/r", "res://q/r" },
		{ proj() + "/a/../a/b.png", "res://a/b.png" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.path));
		EXPECT_EQ(settings->localize_path(c.path), c.expected);
	}
	// The working directory belongs to the whole process, so it is put back for the tests that
	// follow.
	std::filesystem::current_path(saved);
}

TEST_F(ProjectPathsTest, GlobalizeStaysInsideItsRoot) {
	ASSERT_EQ(settings->setup(proj(), String()), OK);
	struct Case {
		String path;
		String expected;
		bool reported;
	};
	const Case cases[] = {
		{ "res://a/b", proj() + "/a/b", false },
		{ "res://", proj(), false },
		{ "user://save/x.dat", dir.str("user/save/x.dat"), false },
		{ "uid://unknown", "", false },
		{ "/plain/path", "/plain/path", false },
		{ "res://../outside", "", true },
		{ "res://a/../../outside", "", true },
		{ "user://../../etc/passwd", "", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.path));
		ErrorCapture ec;
		EXPECT_EQ(settings->globalize_path(c.path), c.expected);
		EXPECT_EQ(ec.count(), c.reported ? 1u : 0u);
	}
}

TEST_F(ProjectPathsTest, WithoutAProjectFolderPathsAreOnlySimplified) {
	EXPECT_EQ(settings->localize_path("a/./b/../c"), "a/c");
	EXPECT_EQ(settings->localize_path("/x/y"), "/x/y");
	EXPECT_EQ(settings->globalize_path("res://a/b"), "a/b");
}

TEST_F(ProjectPathsTest, AutoloadsFromSettings) {
	settings->set_setting("autoload/Foo", "*res://foo/../foo.s");
	settings->set_setting("autoload/Bar", "res://bar.s");
	ProjectSettings::AutoloadInfo foo = settings->get_autoload("Foo");
	EXPECT_EQ(foo.path, "res://foo.s");
	EXPECT_TRUE(foo.is_singleton);
	EXPECT_FALSE(settings->get_autoload("Bar").is_singleton);

	// Replacing keeps the place; Nil removes.
	settings->set_setting("autoload/Foo", "res://other.s");
	ASSERT_EQ(settings->get_autoload_list().size(), 2u);
	// Foo was set before Bar, so finding it first shows that replacing it did not move it to the
	// end of the list.
	EXPECT_EQ(settings->get_autoload_list().begin()->key, StringName("Foo"));
	EXPECT_FALSE(settings->get_autoload("Foo").is_singleton);
	settings->set_setting("autoload/Foo", Variant());
	EXPECT_FALSE(settings->has_autoload("Foo"));

	ErrorCapture ec;
	settings->add_autoload(ProjectSettings::AutoloadInfo());
	EXPECT_EQ(ec.last().message, "Trying to add autoload with no name.");
	settings->remove_autoload("Foo");
	EXPECT_EQ(ec.last().message, "Trying to remove non-existent autoload.");
	// Foo was removed above by the Nil value, so this lookup reports an error and returns an info
	// with an empty path.
	EXPECT_EQ(settings->get_autoload("Foo").path, String());
	EXPECT_EQ(ec.last().message, "Trying to get non-existent autoload.");
}

TEST_F(ProjectPathsTest, GlobalGroupsFromSettings) {
	settings->set_setting("global_group/enemies", "Things to fight");
	EXPECT_EQ(settings->get_global_groups_list()["enemies"], "Things to fight");
	ErrorCapture ec;
	// The name after the slash is empty, so the group is refused with an error, yet the setting
	// itself is still stored.
	settings->set_setting("global_group/", "x");
	EXPECT_EQ(ec.last().error, "Trying to add global group with no name.");
	EXPECT_TRUE(settings->has_setting("global_group/"));
	settings->set_setting("global_group/enemies", Variant());
	EXPECT_TRUE(settings->get_global_groups_list().is_empty());
	settings->remove_global_group("enemies");
	EXPECT_EQ(ec.last().message, "Trying to remove non-existent global group.");
}

TEST_F(ProjectPathsTest, MissingClassCacheIsReportedOnce) {
	ASSERT_EQ(settings->setup(proj(), String()), OK);
	ErrorCapture ec;
	EXPECT_TRUE(settings->get_global_class_list().is_empty());
	// The second call must stay silent: the failed load is remembered, so the error count below is
	// still 1.
	EXPECT_TRUE(settings->get_global_class_list().is_empty());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Could not load global script cache.");
}
