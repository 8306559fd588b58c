// Start-up and run-time pack mounting through the real pack registry: packs written by the
// tests ("NMPC" bytes) in temporary folders, read back through "res://".

#include "core/config/project_settings.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/pck_packer.h"
#include "core/object/script_server.h"
#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/io/pack_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The name "Packed" tells this project apart from the "Folder" and "Beside" decoys, so an
// assertion on the name shows which project file was really read.
const char *const PACKED_PROJECT_TEXT = "[application]\nconfig/name=\"Packed\"\n[test]\nfrom=\"pack\"\n";

// Gives each test its own pack registry and temporary folder. SetUp registers the plain file
// access before it creates the registry, and TearDown registers it again once the registry is
// gone. Tests that loop over cases repeat the registry and registration steps themselves, so that
// nothing mounted in one pass can answer for the next.
class ProjectPackMountTest : public testing::Test {
protected:
	void SetUp() override {
		register_unix_file_access();
		packs = std::make_unique<PackedData>();
	}
	void TearDown() override {
		packs.reset();
		register_unix_file_access();
	}

	// A pack with the project file and two data files, one in a subfolder.
	static std::string project_pack(const std::string &p_name = "Packed") {
		std::string text = PACKED_PROJECT_TEXT;
		// Any other name replaces the whole text, so such a pack also lacks the "test/from"
		// setting.
		if (p_name != "Packed") {
			text = "[application]\nconfig/name=\"" + p_name + "\"\n";
		}
		return make_test_pack(TestPackLayout(), {
														{ "res://project.nemra", text },
														{ "res://data.txt", "packed data" },
														{ "res://levels/one.txt", "level one" },
												});
	}

	// A failed open yields the marker "<null>" instead of an empty string, so a missing file and
	// an empty one fail an assertion differently.
	static std::string read_res(const String &p_path) {
		Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
		if (f.is_null()) {
			return "<null>";
		}
		return utf8_of(f->get_as_text());
	}

	// Only files are returned, not subfolders, and sorting them lets a test compare against a
	// fixed list whatever order the directory access reports.
	static std::vector<std::string> listed(const String &p_path) {
		std::vector<std::string> out;
		for (const String &name : DirAccess::get_files_at(p_path)) {
			out.push_back(utf8_of(name));
		}
		std::sort(out.begin(), out.end());
		return out;
	}

	// Owned here so that a test can swap in a fresh registry. An assignment from make_unique
	// builds the new registry before the old one is destroyed, so two exist for a moment.
	std::unique_ptr<PackedData> packs;
	// Tests that look for a pack by the executable's name set the command line here to choose
	// where the executable appears to be.
	FeatureOS os;
	TempDir dir;
};

} // namespace

// Both passes share the temporary folder: the second overwrites game.pck with the writer's output
// and must then satisfy the same assertions as the hand-built pack.
TEST_F(ProjectPackMountTest, MainPackServesTheProject) {
	// The same project packed by hand and by the engine's pack writer.
	for (const bool from_writer : { false, true }) {
		SCOPED_TRACE(from_writer ? "pack writer" : "hand-built");
		if (from_writer) {
			std::filesystem::create_directories(dir / "sources");
			write_file(dir / "sources/project.nemra", PACKED_PROJECT_TEXT);
			write_file(dir / "sources/data.txt", "packed data");
			write_file(dir / "sources/one.txt", "level one");
			Ref<PCKPacker> packer = memnew(PCKPacker);
			ASSERT_EQ(packer->pck_start(dir.str("game.pck")), OK);
			ASSERT_EQ(packer->add_file("res://project.nemra", dir.str("sources/project.nemra")), OK);
			ASSERT_EQ(packer->add_file("res://data.txt", dir.str("sources/data.txt")), OK);
			ASSERT_EQ(packer->add_file("res://levels/one.txt", dir.str("sources/one.txt")), OK);
			ASSERT_EQ(packer->flush(), OK);
		} else {
			write_file(dir / "game.pck", project_pack());
		}
		// The file goes beside game.pck and not into "folder", so "test/beside" can only be set by
		// a lookup in the pack's own directory.
		write_file(dir / "override.cfg", "[test]\nbeside=true\n");
		// A project folder that must not be read: the main pack ends the search.
		std::filesystem::create_directories(dir / "folder");
		write_file(dir / "folder/project.nemra", "[application]\nconfig/name=\"Folder\"\n");

		// Without a new registry the second pass could read the files mounted by the first and
		// pass even if the writer's pack were unusable.
		packs = std::make_unique<PackedData>();
		register_unix_file_access();
		SettingsScope settings;
		ASSERT_EQ(settings->setup(dir.str("folder"), dir.str("game.pck")), OK);
		EXPECT_TRUE(settings->is_project_loaded());
		EXPECT_TRUE(settings->is_using_datapack());
		EXPECT_EQ(settings->get_resource_path(), String());
		EXPECT_EQ(utf8_of(settings->get_setting("application/config/name")), "Packed");
		EXPECT_EQ(utf8_of(settings->get_setting("test/from")), "pack");
		// The override file beside the main pack is read after the project.
		EXPECT_TRUE(bool(settings->get_setting("test/beside")));

		EXPECT_EQ(read_res("res://data.txt"), "packed data");
		EXPECT_EQ(read_res("res://levels/one.txt"), "level one");
		EXPECT_TRUE(FileAccess::exists("res://project.nemra"));
		// "res://" directories list the pack.
		Ref<DirAccess> res = DirAccess::create(DirAccess::ACCESS_RESOURCES);
		ASSERT_TRUE(res.is_valid());
		EXPECT_EQ(utf8_of(res->get_filesystem_type()), "PCK");
		// The comparison is exact on purpose: game.pck and override.cfg lie in the folder on disk
		// and must not show up, and "levels" is missing because it is a directory.
		EXPECT_EQ(listed("res://"), (std::vector<std::string>{ "data.txt", "project.nemra" }));
		EXPECT_EQ(listed("res://levels"), std::vector<std::string>{ "one.txt" });
	}
}

// A named main pack that fails must end setup with an error. The folder passed along holds no
// project file either, so any setting or file that turns up must have come from the decoy pack
// beside the executable.
TEST_F(ProjectPackMountTest, MainPackThatIsNoPackOrDamaged) {
	struct Case {
		const char *name;
		std::string bytes;
		// When true, the registry's own error comes before the one from setup, so the count
		// exceeds 1. When false, setup's error is the only one. The message check uses the last
		// error to cover both.
		bool registry_reports; // Whether the registry reports the pack itself first.
	};
	TestPackLayout many;
	many.count_override = true;
	// The header claims 1000 files while the pack holds one, so reading the directory runs past
	// the end of the data.
	many.count = 1000;
	const Case cases[] = {
		{ "not a pack", "just some text", false },
		{ "file count beyond the end", make_test_pack(many, { { "res://project.nemra", PACKED_PROJECT_TEXT } }), true },
	};
	// A pack beside the executable is not tried once a main pack was named.
	TempDir exe_dir;
	write_file(exe_dir / "game.pck", project_pack("Beside"));
	os.set_cmdline((exe_dir / "game").c_str(), List<String>(), List<String>());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(dir / "bad.pck", c.bytes);
		SettingsScope settings;
		ErrorCapture ec;
		EXPECT_EQ(settings->setup(dir.str(), dir.str("bad.pck")), ERR_CANT_OPEN);
		ASSERT_FALSE(ec.empty());
		EXPECT_EQ(ec.last().message, utf8_of(vformat("Cannot open resource pack '%s'.", dir.str("bad.pck"))));
		EXPECT_EQ(ec.count() > 1, c.registry_reports);
		EXPECT_FALSE(settings->is_project_loaded());
		EXPECT_FALSE(settings->is_using_datapack());
		// The decoy pack contains data.txt and the damaged one does not, so this would be true if
		// the search had gone on to the executable's folder.
		EXPECT_FALSE(FileAccess::exists("res://data.txt"));
		EXPECT_TRUE(String(settings->get_setting("application/config/name")).is_empty());
	}
}

// An empty main pack argument makes setup search by the executable's path. For "game.bin" the
// names beside it are "game.pck", with the extension replaced, and "game.bin.pck", with the
// extension added. Each case has its own folder, so a pack from an earlier case cannot be found
// first.
TEST_F(ProjectPackMountTest, PackNamedAfterTheExecutable) {
	struct Case {
		const char *name;
		const char *executable;
		const char *pack; // Beside the executable; empty when the pack is appended to it.
	};
	const Case cases[] = {
		{ "appended to the executable", "game", "" },
		{ "base name beside it", "game.bin", "game.pck" },
		{ "file name beside it", "game.bin", "game.bin.pck" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir exe_dir;
		if (c.pack[0] == '\0') {
			TestPackLayout appended;
			// The literal is split because a hex escape takes every hex digit that follows, so an
			// "E" directly after "\x7f" would become part of the number. The length 18 is that one
			// byte plus the 17 characters of "ELF program bytes".
			appended.prefix = std::string("\x7f" "ELF program bytes", 18);
			appended.trailer = true;
			write_file(exe_dir / c.executable, make_test_pack(appended, { { "res://project.nemra", PACKED_PROJECT_TEXT }, { "res://data.txt", "packed data" } }));
		} else {
			// This content is no pack, so trying the executable itself fails and the search has to
			// reach the file beside it.
			write_file(exe_dir / c.executable, "program");
			write_file(exe_dir / c.pack, project_pack());
		}
		write_file(exe_dir / "override.cfg", "[test]\nbeside=true\n");
		os.set_cmdline((exe_dir / c.executable).c_str(), List<String>(), List<String>());

		packs = std::make_unique<PackedData>();
		register_unix_file_access();
		SettingsScope settings;
		ASSERT_EQ(settings->setup(dir.str(), String()), OK);
		EXPECT_TRUE(settings->is_using_datapack());
		EXPECT_EQ(settings->get_resource_path(), String());
		EXPECT_EQ(utf8_of(settings->get_setting("application/config/name")), "Packed");
		EXPECT_TRUE(bool(settings->get_setting("test/beside")));
		EXPECT_EQ(read_res("res://data.txt"), "packed data");
	}
}

// Mounts a pack while a folder project is active. "shared.txt" exists in both places and shows
// which one wins, while "folder_only.txt" and "pack_only.txt" show that both stay readable
// whichever way replace_files is set.
TEST_F(ProjectPackMountTest, PackMountedOverAProjectFolder) {
	struct Case {
		bool replace_files;
		const char *shared; // What "res://shared.txt" reads afterwards.
	};
	const Case cases[] = {
		{ false, "from the folder" },
		{ true, "from the pack" },
	};
	write_file(dir / "project.nemra", "[application]\nconfig/name=\"Folder\"\n");
	write_file(dir / "shared.txt", "from the folder");
	write_file(dir / "folder_only.txt", "folder");
	// The pack declares a global script class in its class cache.
	const std::string class_cache = "list=[{\"class\": &\"PackedEnemy\", \"language\": &\"Script\", \"path\": \"res://enemy.s\", \"base\": &\"Node\", \"is_abstract\": false, \"is_tool\": false}]\n";
	write_file(dir / "extra.pck", make_test_pack(TestPackLayout(), { { "res://shared.txt", "from the pack" }, { "res://pack_only.txt", "pack" }, { "res://.nemra/global_script_class_cache.cfg", class_cache } }));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.replace_files ? "replacing" : "keeping");
		packs = std::make_unique<PackedData>();
		register_unix_file_access();
		SettingsScope settings;
		ASSERT_EQ(settings->setup(dir.str(), String()), OK);
		EXPECT_FALSE(settings->is_using_datapack());
		EXPECT_EQ(read_res("res://shared.txt"), "from the folder");

		EXPECT_FALSE(settings->load_resource_pack(dir.str("absent.pck")));
		// The class list is static and outlives a pass, so it is emptied before the mount, to
		// prove that this pack registered the class, and again after the checks, to leave nothing
		// for later tests.
		ScriptServer::global_classes_clear();
		ASSERT_TRUE(settings->load_resource_pack(dir.str("extra.pck"), c.replace_files));
		EXPECT_TRUE(settings->is_using_datapack());
		EXPECT_TRUE(ScriptServer::is_global_class("PackedEnemy"));
		EXPECT_EQ(ScriptServer::get_global_class_path("PackedEnemy"), "res://enemy.s");
		ScriptServer::global_classes_clear();
		EXPECT_EQ(read_res("res://pack_only.txt"), "pack");
		EXPECT_EQ(read_res("res://folder_only.txt"), "folder");
		EXPECT_EQ(read_res("res://shared.txt"), c.shared);
		// The folder's and the pack's files list together.
		const std::vector<std::string> names = listed("res://");
		// "project.nemra" comes only from the folder and "pack_only.txt" only from the pack.
		// "extra.pck" is listed too, because the pack file itself lies in the project folder.
		for (const char *name : { "extra.pck", "folder_only.txt", "pack_only.txt", "project.nemra", "shared.txt" }) {
			EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
		}
	}
}

// The pack is a valid one, so the disabled registry is the only reason for a refusal. Both ways in
// are tried: the main pack at setup, which gives an error code, and a later mount, which gives
// false.
TEST_F(ProjectPackMountTest, DisabledRegistryRefusesEveryPack) {
	write_file(dir / "game.pck", project_pack());
	packs->set_disabled(true);
	SettingsScope settings;
	ErrorCapture ec;
	EXPECT_EQ(settings->setup(dir.str(), dir.str("game.pck")), ERR_CANT_OPEN);
	EXPECT_FALSE(settings->load_resource_pack(dir.str("game.pck")));
	EXPECT_FALSE(settings->is_using_datapack());
}
