/*
 * Checks the folders OS_MacOS derives from environment variables, its executable path and its MIDI
 * driver. The variables are process-wide, so their old values are saved first and put back last.
 */
#include "platform/macos/os_macos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(OSMacOS, LinuxCounterpartsOfTheSystemFolders) {
	const char *saved_names[] = { "TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME" };
	std::string saved[5];
	bool had[5];
	for (int i = 0; i < 5; i++) {
		const char *v = getenv(saved_names[i]);
		had[i] = v != nullptr;
		saved[i] = v ? v : "";
	}

	{
		setenv("TMPDIR", "/var/tmp/x/", 1);
		setenv("XDG_DATA_HOME", "/data/home", 1);
		// A relative path is not accepted here, so the result falls back to .config under HOME.
		setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
		unsetenv("XDG_CACHE_HOME");
		setenv("HOME", "/home/someone", 1);
		OS_MacOS os;
		EXPECT_EQ(os.get_name(), "macOS");
		EXPECT_EQ(os.get_temp_path(), "/var/tmp/x");
		EXPECT_EQ(os.get_data_path(), "/data/home");
		EXPECT_EQ(os.get_config_path(), "/home/someone/.config");
		EXPECT_EQ(os.get_cache_path(), "/home/someone/.cache");
		EXPECT_EQ(os.get_user_data_dir("nemra/app"), "/data/home/nemra/app");
		char exe[4096] = {};
		// readlink adds no terminator; the zeroed buffer and the spare byte supply it.
		ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
		EXPECT_EQ(os.get_executable_path(), String::utf8(exe));
		EXPECT_EQ(MIDIDriver::get_singleton(), &os.get_midi_driver());
	}
	{
		unsetenv("TMPDIR");
		OS_MacOS os;
		EXPECT_EQ(os.get_temp_path(), "/tmp");
	}

	for (int i = 0; i < 5; i++) {
		if (had[i]) {
			setenv(saved_names[i], saved[i].c_str(), 1);
		} else {
			// A variable that was unset is removed again, not left empty.
			unsetenv(saved_names[i]);
		}
	}
}
