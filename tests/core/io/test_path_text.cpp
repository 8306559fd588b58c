/*
 * Pins down the results of the PathText functions with tables of input and expected output. They
 * work on text alone, covering resource and user prefixes, drive letters, network shares and both
 * kinds of slash.
 */
#include "core/io/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The std::string copies the characters before the temporary UTF-8 buffer is destroyed at the end
// of the statement.
std::string s(const String &p_string) {
	return std::string(p_string.utf8().get_data());
}

} // namespace

TEST(PathText, SimplifyPath) {
	// A ".." removes the segment before it, and stays when there is none to remove. In
	// "../a/../../b" the second ".." cancels a, the third finds only the leading ".." and is kept,
	// giving "../../b". A drive is not removed either, hence "C:/..".
	const char *cases[][2] = {
		{ "res://a/./b/../c", "res://a/c" },
		{ "../a/../../b", "../../b" },
		{ "//server/share/../x", "//server/x" },
		{ "/a//b/", "/a/b" },
		{ "C:/a/../..", "C:/.." },
		{ "user://logs/./game.log", "user://logs/game.log" },
		{ "a\\b\\..\\c", "a/c" },
		{ "", "" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(s(PathText::simplify_path(c[0])), c[1]) << c[0];
	}
}

TEST(PathText, DirectoryFileExtensionAndBaseName) {
	const char *base_dirs[][2] = {
		{ "res://a/b.png", "res://a" },
		{ "res://b.png", "res://" },
		{ "/a", "/" },
		{ "a", "" },
		{ "C:/x/y", "C:/x" },
		{ "//server/share/x", "//server/share/" },
	};
	for (const auto &c : base_dirs) {
		EXPECT_EQ(s(PathText::get_base_dir(c[0])), c[1]) << c[0];
	}
	EXPECT_EQ(s(PathText::get_file("a/b\\c")), "c");
	EXPECT_EQ(s(PathText::get_file("name")), "name");
	EXPECT_EQ(s(PathText::get_extension("a.tar.gz")), "gz");
	// A dot in a directory name does not count, only one in the last segment.
	EXPECT_EQ(s(PathText::get_extension("a.b/c")), "");
	EXPECT_EQ(s(PathText::get_extension(".bashrc")), "bashrc");
	EXPECT_EQ(s(PathText::get_basename("a.tar.gz")), "a.tar");
	EXPECT_EQ(s(PathText::get_basename(".bashrc")), "");
	EXPECT_EQ(s(PathText::get_basename("logs/game")), "logs/game");
}

TEST(PathText, JoinAndClassify) {
	// A slash is added only when neither side brings one, so "a/" and "/b" keep both of theirs. An
	// empty left side adds nothing, while an empty right side still leaves "a/".
	const char *joins[][3] = {
		{ "a", "b", "a/b" },
		{ "a/", "b", "a/b" },
		{ "a", "/b", "a/b" },
		{ "a/", "/b", "a//b" },
		{ "", "b", "b" },
		{ "a", "", "a/" },
	};
	for (const auto &c : joins) {
		EXPECT_EQ(s(PathText::path_join(c[0], c[1])), c[2]) << c[0] << " + " << c[1];
	}
	for (const char *absolute : { "res://x", "C:\\x", "\\", "/" }) {
		EXPECT_TRUE(PathText::is_absolute_path(absolute)) << absolute;
	}
	for (const char *relative : { "x/y", "" }) {
		EXPECT_TRUE(PathText::is_relative_path(relative)) << relative;
	}
	EXPECT_TRUE(PathText::is_network_share_path("//a"));
	EXPECT_TRUE(PathText::is_network_share_path("\\\\a"));
	EXPECT_FALSE(PathText::is_network_share_path("/a"));
}
