/*
 * Checks the version text and two ways in which Main::setup ends early, told apart by their return
 * codes and by the output captured around the call.
 */
#include "core/crypto/script_encryption_key.h"
#include "core/version.h"
#include "main/main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MainVersion, TextIsNumbersStatusBuildAndShortRevision) {
	char text[128];
	Main::build_version_text(text, sizeof(text));
	std::string expected = "4.5.1.stable.custom_build";
	// The revision is cut to nine characters; without one, its dot is left out too.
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

TEST(MainSetup, MalformedScriptEncryptionKeyStopsStartUp) {
	char arg0[] = "nemra";
	char arg1[] = "--script-encryption-key";
	char arg2[] = "0123";
	char arg3[] = "--version";
	char *argv[] = { arg0, arg1, arg2, arg3 };
	testing::internal::CaptureStderr();
	// A result of 1 and not 46 shows that the bad key, not the version option, ended the setup.
	EXPECT_EQ(1, Main::setup(4, argv));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Malformed script encryption key"));
	// The report must not repeat the key's text.
	EXPECT_EQ(std::string::npos, err.find("0123"));
	EXPECT_TRUE(ScriptEncryptionKey::is_default());
}
