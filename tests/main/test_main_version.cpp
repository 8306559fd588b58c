#include "core/version.h"
#include "main/main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MainVersion, TextIsNumbersStatusBuildAndShortRevision) {
	char text[128];
	Main::build_version_text(text, sizeof(text));
	std::string expected = "4.5.1.stable.custom_build";
	if (VERSION_HASH[0] != '\0') {
		expected += "." + std::string(VERSION_HASH).substr(0, 9);
	}
	EXPECT_EQ(expected, text);
}

TEST(MainVersion, VersionOptionEndsSetupWithHelpCode) {
	char arg0[] = "nemra";
	char arg1[] = "--version";
	char *argv[] = { arg0, arg1 };
	testing::internal::CaptureStdout();
	EXPECT_EQ(46, Main::setup(2, argv));
	const std::string out = testing::internal::GetCapturedStdout();
	char text[128];
	Main::build_version_text(text, sizeof(text));
	EXPECT_EQ(std::string(text) + "\n", out);
}
