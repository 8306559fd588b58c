/*
 * Checks how the process-wide script encryption key is set from hex text, the environment or the
 * command line, and how it is read back. The tests share that one key, so the fixture resets it,
 * together with the environment variable, before and after each test. A refused key must leave the
 * previous one in place and must not appear in the report. Reads go through get_copy() or
 * copy_to(), so changing the result does not touch the stored key.
 */
#include "core/crypto/script_encryption_key.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Decodes to the bytes 0 to 31. The first half uses upper case letters and the second lower case,
// so both must be accepted.
const char *const SEK_HEX = "000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f";

std::vector<uint8_t> sek_current() {
	const Vector<uint8_t> copy = ScriptEncryptionKey::get_copy();
	return std::vector<uint8_t>(copy.ptr(), copy.ptr() + copy.size());
}

// The bytes SEK_HEX stands for, built without the parser under test.
std::vector<uint8_t> sek_counting() {
	std::vector<uint8_t> out;
	for (int i = 0; i < 32; i++) {
		out.push_back(uint8_t(i));
	}
	return out;
}

// Resets the key and the environment variable around each test.
class ScriptEncryptionKeyTest : public testing::Test {
protected:
	void SetUp() override {
		ScriptEncryptionKey::reset();
		unsetenv(ScriptEncryptionKey::ENVIRONMENT_VARIABLE);
	}
	// The same reset runs afterwards, so neither a key nor a variable set here reaches later
	// tests.
	void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(ScriptEncryptionKeyTest, DefaultsToThirtyTwoZeroBytes) {
	EXPECT_TRUE(ScriptEncryptionKey::is_default());
	EXPECT_EQ(std::vector<uint8_t>(32, 0), sek_current());
	EXPECT_EQ(OK, ScriptEncryptionKey::setup_from_environment());
	char arg0[] = "nemra";
	char *argv[] = { arg0 };
	EXPECT_EQ(OK, ScriptEncryptionKey::setup_from_command_line(1, argv));
	EXPECT_TRUE(ScriptEncryptionKey::is_default());
}

TEST_F(ScriptEncryptionKeyTest, MalformedKeysAreRefusedWithoutShowingThem) {
	const std::string secretish = "deadbeefdeadbeefdeadbeefdeadbeefdeadbeefdeadbeefdeadbeefdeadbeeg";
	// The first four fail on length (0, 2, 63 and 65). The rest are 64 characters long and fail on
	// content: a final 'g', a leading space, and "-1" as the last pair, which a lenient number
	// parser could let through.
	const std::string cases[] = {
		"", "00", std::string(63, 'a'), std::string(65, 'a'), secretish, " " + std::string(63, '1'),
		std::string(SEK_HEX).substr(0, 62) + "-1",
	};
	// Starts from a key other than the default, so a refusal that reset or partly overwrote it
	// would be noticed.
	ASSERT_EQ(OK, ScriptEncryptionKey::set_from_hex(SEK_HEX, "a test"));
	for (const std::string &text : cases) {
		SCOPED_TRACE(text);
		ErrorCapture ec;
		EXPECT_EQ(ERR_INVALID_PARAMETER, ScriptEncryptionKey::set_from_hex(text.c_str(), "a test"));
		ASSERT_EQ(1u, ec.count());
		// Joins both fields and compares the whole text, which leaves no room for the rejected key
		// to be quoted.
		EXPECT_EQ("Malformed script encryption key from a test: expected 64 hexadecimal characters (32 bytes). The key was not changed.", ec.last().error + ec.last().message);
		EXPECT_EQ(sek_counting(), sek_current());
	}
	EXPECT_EQ(ERR_INVALID_PARAMETER, ScriptEncryptionKey::set_from_hex(nullptr, "a test"));
}

TEST_F(ScriptEncryptionKeyTest, ReadsTheEnvironment) {
	setenv(ScriptEncryptionKey::ENVIRONMENT_VARIABLE, SEK_HEX, 1);
	EXPECT_EQ(OK, ScriptEncryptionKey::setup_from_environment());
	EXPECT_EQ(sek_counting(), sek_current());
	EXPECT_FALSE(ScriptEncryptionKey::is_default());

	// The last argument, 1, makes setenv replace the value set above.
	setenv(ScriptEncryptionKey::ENVIRONMENT_VARIABLE, "not a key", 1);
	ErrorCapture ec;
	EXPECT_EQ(ERR_INVALID_PARAMETER, ScriptEncryptionKey::setup_from_environment());
	EXPECT_NE(std::string::npos, ec.last().error.find("the environment variable NEMRA_SCRIPT_ENCRYPTION_KEY"));
	EXPECT_EQ(std::string::npos, ec.last().error.find("not a key"));
}

TEST_F(ScriptEncryptionKeyTest, ReadsTheCommandLineAndHidesTheValue) {
	struct Case {
		std::vector<std::string> args;
		Error result;
		bool changed;
	};
	const std::string option = ScriptEncryptionKey::COMMAND_LINE_OPTION;
	// Covers the value as a separate argument and after "=". The "-other" row shows that an option
	// which merely starts with the right name is ignored without an error; a missing, short or
	// empty value is an error.
	const Case cases[] = {
		{ { option, SEK_HEX }, OK, true },
		{ { "--verbose", option + "=" + SEK_HEX }, OK, true },
		{ { option + "-other", SEK_HEX }, OK, false },
		{ { option }, ERR_INVALID_PARAMETER, false },
		{ { option, "abc" }, ERR_INVALID_PARAMETER, false },
		{ { option + "=" }, ERR_INVALID_PARAMETER, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args.back());
		ScriptEncryptionKey::reset();
		std::vector<std::string> storage = { "nemra" };
		storage.insert(storage.end(), c.args.begin(), c.args.end());
		std::vector<char *> argv;
		for (std::string &s : storage) {
			// These pointers lead into the strings in storage, so the setup call can overwrite a
			// value in place. storage must not grow or go away while argv is in use.
			argv.push_back(s.data());
		}
		ErrorCapture ec;
		EXPECT_EQ(c.result, ScriptEncryptionKey::setup_from_command_line(int(argv.size()), argv.data()));
		EXPECT_EQ(c.changed, !ScriptEncryptionKey::is_default());
		EXPECT_EQ(c.result != OK, !ec.empty());
		for (int i = 0; i < int(argv.size()); i++) {
			// Where a key was taken, its text must be gone from the arguments. The other rows
			// search for a byte that no argument contains.
			EXPECT_EQ(std::string::npos, std::string(argv[i]).find(c.changed ? SEK_HEX : "\x01")) << i;
		}
	}
}

TEST_F(ScriptEncryptionKeyTest, CopiesAreIndependentAndWipeClearsThem) {
	ASSERT_EQ(OK, ScriptEncryptionKey::set_from_hex(SEK_HEX, "a test"));
	Vector<uint8_t> copy = ScriptEncryptionKey::get_copy();
	uint8_t *bytes = copy.ptrw();
	// Writing through ptrw() must change this copy alone; the stored key is compared on the next
	// line.
	bytes[0] = 99;
	EXPECT_EQ(sek_counting(), sek_current());
	ScriptEncryptionKey::wipe(copy);
	EXPECT_TRUE(copy.is_empty());
	uint8_t raw[32];
	ScriptEncryptionKey::copy_to(raw);
	EXPECT_EQ(sek_counting(), std::vector<uint8_t>(raw, raw + 32));
}
