// The OS services that depend on the project and the engine: the user-data folder, feature
// tags, frame pacing, the boot-screen rectangle, alerts and the memory report.

#include "core/config/engine.h"
#include "core/config/project_settings.h"
#include "core/math/rect2.h"
#include "core/os/os.h"
#include "core/variant/dictionary.h"
#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Places the user-data folder under "data/" and records the sleeps frame pacing asks for;
// its clock advances only when the test moves it.
class PacingOS : public OS {
public:
	mutable std::vector<uint32_t> sleeps;
	uint64_t now = 1000000;

	String get_user_data_dir(const String &p_user_dir) const override { return "data/" + p_user_dir; }
	using OS::get_user_data_dir;
	uint64_t get_ticks_usec() const override { return now; }
	void delay_usec(uint32_t p_usec) const override { sleeps.push_back(p_usec); }
	String get_name() const override { return "TestPlatform"; }
};

} // namespace

TEST(OSProject, UserDataFolderFollowsTheProjectName) {
	struct Case {
		const char *name;
		bool custom;
		const char *custom_name;
		const char *expected;
	};
	const Case cases[] = {
		{ "My Game", false, "", "data/nemra/app_userdata/My Game" },
		{ "My Game", true, "  ", "data/My Game" },
		{ "My Game", true, "Studio/Game", "data/Studio/Game" },
		{ "My Game", true, "../escape", "data/-/escape" },
		{ "...", false, "", "data/nemra/app_userdata/[unnamed project]" },
		{ "a:b", false, "", "data/nemra/app_userdata/a-b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		PacingOS os;
		SettingsScope settings;
		settings->set_setting("application/config/name", c.name);
		settings->set_setting("application/config/use_custom_user_dir", c.custom);
		settings->set_setting("application/config/custom_user_dir_name", c.custom_name);
		EXPECT_EQ(utf8_of(os.get_user_data_dir()), c.expected);
	}
	PacingOS os;
	EXPECT_EQ(utf8_of(os.get_user_data_dir()), "data/nemra/app_userdata/[unnamed project]");
}

TEST(OSProject, UserDataFolderIsMadeAndTheLockFileRemoved) {
	register_unix_file_access();
	TempDir dir;
	TestOS os;
	os.user_data_dir = dir.str("a/b");
	os.ensure_user_data_dir();
	EXPECT_TRUE(path_exists(dir / "a/b"));
	write_file(dir / "a/b/.recovery_mode_lock", "");
	os.remove_lock_file();
	EXPECT_FALSE(path_exists(dir / "a/b/.recovery_mode_lock"));
	os.remove_lock_file(); // Nothing to remove: no report either way that matters.
}

TEST(OSProject, FeatureTags) {
	PacingOS os;
	SettingsScope settings;
	settings->set_setting("_custom_features", "X86_64_custom,nothreads,demo");
	const std::pair<const char *, bool> cases[] = {
		{ "testplatform", true },
		{ "TestPlatform", false },
		{ "x86_64", true },
		{ "X86_64", false },
		{ "template_release", true },
		{ "nothreads", false },
		{ "demo", true },
		{ "movie", false },
		{ "web", false },
	};
	for (const auto &[tag, expected] : cases) {
		EXPECT_EQ(os.has_feature(tag), expected) << tag;
	}
	os.set_writing_movie(true);
	EXPECT_TRUE(os.has_feature("movie"));
	os.set_has_server_feature_callback([](const String &p_feature) { return p_feature == "server_tag"; });
	EXPECT_TRUE(os.has_feature("server_tag"));
}

TEST(OSProject, FrameDelayFromTheEngine) {
	PacingOS os;
	Engine engine;
	EXPECT_EQ(os.get_frame_delay(true), 0u);
	EXPECT_EQ(os.get_frame_delay(false), 10000u); // The low-processor sleep.
	engine.set_frame_delay(5);
	EXPECT_EQ(os.get_frame_delay(true), 5000u);
	engine.set_max_fps(60);
	EXPECT_EQ(os.get_frame_delay(true), 5000u + 16666u);
}

TEST(OSProject, FramePacingKeepsTheTargetNearTheClock) {
	PacingOS os;
	Engine engine;
	OS::target_ticks = 0;
	// Nothing to pace: returns at once and leaves the target alone.
	os.add_frame_delay(true, false);
	EXPECT_TRUE(os.sleeps.empty());
	EXPECT_EQ(OS::target_ticks, 0u);

	// A frame that cannot draw is paced to the low-processor sleep; a target far behind the
	// clock is first pulled up to within one delay of it.
	os.add_frame_delay(false, false);
	EXPECT_TRUE(os.sleeps.empty()); // 10000 is long past at a clock of one second.
	EXPECT_EQ(OS::target_ticks, os.now - 10000);
	os.add_frame_delay(false, false);
	EXPECT_TRUE(os.sleeps.empty());
	EXPECT_EQ(OS::target_ticks, os.now);
	os.add_frame_delay(false, false);
	ASSERT_EQ(os.sleeps.size(), 1u);
	EXPECT_EQ(os.sleeps[0], 10000u);
	EXPECT_EQ(OS::target_ticks, os.now + 10000); // The clock stood still while sleeping.
	OS::target_ticks = 0;
}

TEST(OSProject, BootScreenRectangle) {
	PacingOS os;
	const Rect2 wide = os.calculate_boot_screen_rect(Vector2(1920, 1080), Vector2(600, 400));
	EXPECT_EQ(wide, Rect2(150, 0, 1620, 1080));
	const Rect2 square = os.calculate_boot_screen_rect(Vector2(1000, 1000), Vector2(500, 250));
	EXPECT_EQ(square, Rect2(0, 250, 1000, 500));
}

TEST(OSProject, AlertWritesTitleAndText) {
	PacingOS os;
	testing::internal::CaptureStderr();
	os.alert("Disk full", "Error");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk full\n");
}

TEST(OSProject, RestartRequestAndMemoryReport) {
	PacingOS os;
	List<String> args;
	args.push_back("--path");
	os.set_restart_on_exit(true, args);
	EXPECT_TRUE(os.is_restart_on_exit_set());
	EXPECT_EQ(os.get_restart_on_exit_arguments().size(), 1);

	const Dictionary memory = os.get_memory_info();
	ASSERT_EQ(memory.size(), 4);
	EXPECT_EQ(String(memory.keys()[0]), "physical");
	EXPECT_EQ(String(memory.keys()[3]), "stack");
	EXPECT_EQ(int64_t(memory["physical"]), -1);
}

TEST(OSProject, NeutralBaseServices) {
	struct ShellOS : public PacingOS {
		mutable String opened;
		Error shell_open(const String &p_uri) override {
			opened = p_uri;
			return OK;
		}
	};
	register_unix_file_access();
	TempDir dir;
	ShellOS os;
	// A folder is shown itself; a file (or a path that is no folder) by its folder.
	EXPECT_EQ(os.shell_show_in_file_manager(dir.str()), OK);
	EXPECT_EQ(os.opened, "file://" + dir.str());
	EXPECT_EQ(os.shell_show_in_file_manager("file://" + dir.str("missing.txt")), OK);
	EXPECT_EQ(os.opened, "file://" + dir.str());

	PacingOS base;
	EXPECT_EQ(base.shell_open("https://example.org"), ERR_UNAVAILABLE);
	EXPECT_EQ(base.move_to_trash(dir.str()), FAILED);
	EXPECT_EQ(base.get_system_dir(OS::SYSTEM_DIR_MUSIC), ".");
	EXPECT_TRUE(base.request_permission("camera"));
	EXPECT_TRUE(base.is_userfs_persistent());
	EXPECT_FALSE(base.get_spare_flag());
	base.set_spare_flag();
	EXPECT_TRUE(base.get_spare_flag());
	EXPECT_EQ(base.get_preferred_texture_format(), OS::PREFERRED_TEXTURE_FORMAT_S3TC_BPTC);
}
