/*
 * Checks the order in which setup looks for a project and applies override files, using a fake
 * pack registry in place of the real one. The fixture installs hooks that write each request to a
 * log, and the tests compare that log with the expected search. The hooks are static members of
 * the settings class, so they are in place before a test calls setup and are reset afterwards.
 * Nothing inside a fake pack can be read, so these tests look at which packs are asked for and not
 * at their contents.
 */
#include "core/config/project_settings.h"

#include "core/io/compression.h"
#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the fake pack registry saw: every pack asked for, and the ones it mounted (those whose
// file exists, and "res://").
struct FakePackLog {
	std::vector<std::string> tried;
	std::vector<std::string> mounted;
	int folder_sources = 0;
	int directory_switches = 0;
	// Names of the global classes registered through the service hook, in call order.
	std::vector<std::string> classes;
};

// The hooks are lambdas without captures, so they reach the running test's log through this
// pointer. It is null between tests.
FakePackLog *fake_pack_log = nullptr;

class ProjectSetupTest : public testing::Test {
protected:
	void SetUp() override {
		register_unix_file_access();
		fake_pack_log = &log;
		ProjectSettings::PackHooks hooks;
		hooks.is_disabled = []() { return false; };
		// The path is logged before the outcome is known, so "tried" also holds the failures. A
		// mount succeeds when the file merely exists, which lets the tests use a file that
		// contains just the word "pack".
		hooks.add_pack = [](const String &p_path, bool, uint64_t) {
			const std::string path = utf8_of(p_path);
			fake_pack_log->tried.push_back(path);
			if (path == "res://" || path_exists(path)) {
				fake_pack_log->mounted.push_back(path);
				return OK;
			}
			return ERR_FILE_NOT_FOUND;
		};
		hooks.add_project_folder_source = []() { fake_pack_log->folder_sources++; };
		hooks.use_pack_directory_access = []() { fake_pack_log->directory_switches++; };
		ProjectSettings::pack_hooks = hooks;
		ProjectSettings::service_hooks.add_global_class = [](const StringName &p_class, const StringName &, const StringName &, const String &, bool, bool) {
			fake_pack_log->classes.push_back(utf8_of(p_class));
		};
	}
	// Default hooks are put back so that later tests do not call into a log that has been
	// destroyed.
	void TearDown() override {
		ProjectSettings::pack_hooks = ProjectSettings::PackHooks();
		ProjectSettings::service_hooks = ProjectSettings::ServiceHooks();
		fake_pack_log = nullptr;
	}

	void write_project(const std::string &p_folder, const std::string &p_text = "[application]\nconfig/name=\"P\"\n") {
		std::filesystem::create_directories(p_folder);
		write_file(p_folder + "/project.nemra", p_text);
	}

	FakePackLog log;
	FeatureOS os;
	TempDir dir;
};

} // namespace

TEST_F(ProjectSetupTest, PackBesideTheExecutable) {
	struct Case {
		const char *name;
		const char *pack;
		// Requests expected up to and including the one that succeeds. For "game.bin" the order is
		// game.bin, game.pck, game.bin.pck, so the base name takes 2 tries and the file name 3.
		size_t tries;
	};
	const Case cases[] = {
		{ "base name", "game.pck", 2 },
		{ "file name", "game.bin.pck", 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Assigning clears the log in place, so the pointer used by the hooks stays valid.
		log = FakePackLog();
		TempDir exe_dir;
		write_file(exe_dir / c.pack, "pack");
		write_file(exe_dir / "override.cfg", "[test]\nfrom_override=true\n");
		os.set_cmdline((exe_dir / "game.bin").c_str(), List<String>(), List<String>());
		SettingsScope fresh;
		// The result is not checked, because the fake mount provides no project file to load. Only
		// the search and the state it leaves matter here.
		fresh->setup(dir.str(), String());
		// The executable itself, then the names beside it (there is no bundle here).
		ASSERT_EQ(log.tried.size(), c.tries);
		EXPECT_EQ(log.tried[0], exe_dir / "game.bin");
		EXPECT_EQ(log.mounted, std::vector<std::string>{ exe_dir / c.pack });
		EXPECT_TRUE(fresh->is_using_datapack());
		EXPECT_EQ(fresh->get_resource_path(), String());
		EXPECT_EQ(log.directory_switches, 1);
	}
}

// The game.pck beside the executable exists and would mount, so a log holding only the missing
// path proves that the search stopped at the named pack.
TEST_F(ProjectSetupTest, MainPackThatCannotBeMounted) {
	SettingsScope settings;
	TempDir exe_dir;
	write_file(exe_dir / "game.pck", "pack");
	os.set_cmdline((exe_dir / "game").c_str(), List<String>(), List<String>());
	ErrorCapture ec;
	const String missing = dir.str("missing.pck");
	EXPECT_EQ(settings->setup(dir.str(), missing), ERR_CANT_OPEN);
	EXPECT_EQ(ec[0].message, utf8_of(vformat("Cannot open resource pack '%s'.", missing)));
	// The expected text quotes the failed condition as it is written in setup, so renaming the
	// variable there breaks this assertion.
	EXPECT_EQ(ec[0].error, "Condition \"!ok\" is true. Returning: ERR_CANT_OPEN");
	EXPECT_EQ(log.tried, std::vector<std::string>{ utf8_of(missing) });
	EXPECT_FALSE(settings->is_project_loaded());
}

TEST_F(ProjectSetupTest, FolderSearchClimbsOnlyWhenAsked) {
	write_project(dir.path);
	std::filesystem::create_directories(dir / "sub");
	{
		SettingsScope fresh;
		EXPECT_EQ(fresh->setup(dir.str("sub"), String()), ERR_FILE_NOT_FOUND);
		EXPECT_FALSE(fresh->is_project_loaded());
		EXPECT_TRUE(String(fresh->get_setting("application/config/name")).is_empty());
	}
	{
		SettingsScope fresh;
		// The third argument allows the search to climb. It starts in "sub", finds the project one
		// level up, and the resource path becomes that parent folder.
		EXPECT_EQ(fresh->setup(dir.str("sub"), String(), true), OK);
		EXPECT_TRUE(fresh->is_project_loaded());
		EXPECT_EQ(fresh->get_resource_path(), dir.str());
		EXPECT_EQ(utf8_of(fresh->get_setting("application/config/name")), "P");
		EXPECT_FALSE(fresh->is_using_datapack());
	}
	{
		SettingsScope fresh;
		// A trailing slash on the folder must not end up in the resource path, which paths are
		// later appended to.
		EXPECT_EQ(fresh->setup(dir.str() + "/", String()), OK);
		EXPECT_EQ(fresh->get_resource_path(), dir.str());
	}
}

// Three layers are applied in turn: the project file, then override.cfg, then the file named by
// the project's override setting. The name goes from "P" to "From override", and "test/second"
// goes from 1 to 2, which shows that the custom file is read last.
TEST_F(ProjectSetupTest, OverrideFilesAndDerivedValues) {
	SettingsScope settings;
	write_project(dir.path,
			"[application]\n"
			"config/name=\"P\"\n"
			"config/use_hidden_project_data_directory=false\n"
			"config/project_settings_override=\"" +
					(dir / "custom.cfg") + "\"\n"
										   "[compression]\n"
										   "formats/zstd/compression_level=5\n");
	write_file(dir / "override.cfg", "[application]\nconfig/name=\"From override\"\n[test]\nsecond=1\n");
	write_file(dir / "custom.cfg", "[test]\nsecond=2\n");
	// Setup writes the compression level into a static variable shared by the whole process, so
	// the old value is saved here and restored at the end.
	const int saved_level = Compression::zstd_level;

	ASSERT_EQ(settings->setup(dir.str(), String()), OK);
	EXPECT_EQ(String(settings->get_setting("application/config/name")), "From override");
	EXPECT_EQ(int(settings->get_setting("test/second")), 2);
	EXPECT_EQ(settings->get_project_data_dir_name(), "nemra");
	EXPECT_EQ(settings->get_project_data_path(), "res://nemra");
	EXPECT_EQ(Compression::zstd_level, 5);
	Compression::zstd_level = saved_level;

}

// Setup finds no project and fails, but the data folder name still follows from the default
// settings, this time with the leading dot.
TEST_F(ProjectSetupTest, HiddenProjectDataFolderByDefault) {
	SettingsScope settings;
	EXPECT_EQ(settings->setup(dir.str(), String()), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(settings->get_project_data_dir_name(), ".nemra");
	EXPECT_EQ(settings->get_global_class_list_path(), "res://.nemra/global_script_class_cache.cfg");
	EXPECT_EQ(settings->get_scene_groups_cache_path(), "res://.nemra/scene_groups_cache.cfg");
}

TEST_F(ProjectSetupTest, PacksMountedWhileTheGameRuns) {
	SettingsScope settings;
	write_project(dir.path);
	std::filesystem::create_directories(dir / ".nemra");
	// The "Partial" entry has only a class name. It has to be skipped without stopping the load,
	// which is why just "Enemy" is logged below.
	write_file(dir / ".nemra/global_script_class_cache.cfg",
			"list=[{\"class\": &\"Enemy\", \"language\": &\"Script\", \"path\": \"res://enemy.s\", \"base\": &\"Node\", \"is_abstract\": false, \"is_tool\": false}, {\"class\": &\"Partial\"}]\n");
	write_file(dir / "extra.pck", "pack");
	ASSERT_EQ(settings->setup(dir.str(), String()), OK);

	EXPECT_FALSE(settings->load_resource_pack("res://"));
	EXPECT_FALSE(settings->load_resource_pack(dir.str("absent.pck")));
	EXPECT_TRUE(settings->load_resource_pack(dir.str("extra.pck")));
	// The project folder became a pack source first, so its files stay reachable.
	EXPECT_EQ(log.folder_sources, 1);
	EXPECT_EQ(log.mounted, (std::vector<std::string>{ "res://", dir / "extra.pck" }));
	EXPECT_TRUE(settings->is_using_datapack());
	EXPECT_EQ(log.classes, std::vector<std::string>{ "Enemy" });

	// Back on the process's registry, of which there is none here: nothing can be mounted.
	ProjectSettings::pack_hooks = ProjectSettings::PackHooks();
	EXPECT_FALSE(settings->load_resource_pack(dir.str("extra.pck")));
}
