/*
 * Checks NodePath from parsing through access, hashing, copying, slicing, relative paths and
 * simplification. Most tests loop over rows of texts, build a path from a row, and compare the
 * outcome as text, often also by equality with a path parsed from the expected text. Where error
 * reports matter, an ErrorCapture is created ahead of the calls under test, and its count is
 * asserted before its entries are read. Together the cases hold two rules that other code depends
 * on: equal paths hash equally, and changing one path leaves its copies alone.
 */
#include "core/string/node_path.h"

#include "core/templates/hash_map.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bytes are copied into the returned string before the temporaries that own them are destroyed
// at the end of the statement.
std::string node_path_text(const NodePath &p_path) {
	return String(p_path).utf8().get_data();
}

} // namespace

TEST(NodePath, ParsesTheTextForm) {
	// text_form is the normalised text and may differ from text: "a//b/" comes back as "a/b".
	struct Case {
		const char *text;
		bool absolute;
		std::vector<std::string> names;
		std::vector<std::string> subnames;
		const char *text_form;
	};
	// The first colon ends the names, so a slash after it belongs to the subname: "a:b/c" has the
	// name a and the subname b/c. Empty names between slashes vanish and a single trailing colon
	// is dropped, but spaces, "." and ".." are kept as they are.
	const Case cases[] = {
		{ "/", true, {}, {}, "/" },
		{ "a", false, { "a" }, {}, "a" },
		{ "a//b/", false, { "a", "b" }, {}, "a/b" },
		{ "//a", true, { "a" }, {}, "/a" },
		{ ":x", false, {}, { "x" }, ":x" },
		{ "/:x", true, {}, { "x" }, "/:x" },
		{ "a:b:", false, { "a" }, { "b" }, "a:b" },
		{ "a:", false, { "a" }, {}, "a" },
		{ "/root/A:pos", true, { "root", "A" }, { "pos" }, "/root/A:pos" },
		{ "Child/Sprite:position:x", false, { "Child", "Sprite" }, { "position", "x" }, "Child/Sprite:position:x" },
		{ "../a/.", false, { "..", "a", "." }, {}, "../a/." },
		{ " a b /c d ", false, { " a b ", "c d " }, {}, " a b /c d " },
		{ "a:b/c", false, { "a" }, { "b/c" }, "a:b/c" },
		{ "n\xc5\x93ud/\xe5\xad\x90", false, { "n\xc5\x93ud", "\xe5\xad\x90" }, {}, "n\xc5\x93ud/\xe5\xad\x90" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		// Some rows hold multi-byte UTF-8, so the text is decoded explicitly; the other tests use
		// ASCII texts.
		const NodePath path(String::utf8(c.text));
		EXPECT_TRUE(capture.empty());
		// A path without names still counts as non-empty when it is absolute or has a subname, as
		// "/" and ":x" do.
		EXPECT_FALSE(path.is_empty());
		EXPECT_EQ(path.is_absolute(), c.absolute);
		EXPECT_EQ(texts_of(path.get_names()), c.names);
		EXPECT_EQ(texts_of(path.get_subnames()), c.subnames);
		EXPECT_EQ(path.get_name_count(), int(c.names.size()));
		EXPECT_EQ(path.get_subname_count(), int(c.subnames.size()));
		EXPECT_EQ(node_path_text(path), c.text_form);
		// The text form parses back to an equal path.
		EXPECT_EQ(NodePath(String(path)), path);
	}
}

TEST(NodePath, TextsWithoutNamesGiveTheEmptyPath) {
	// A lone colon gives the empty path without an error, unlike "::", which fails the parse.
	for (const char *text : { "", ":" }) {
		SCOPED_TRACE(text);
		ErrorCapture capture;
		const NodePath path(text);
		EXPECT_TRUE(capture.empty());
		EXPECT_TRUE(path.is_empty());
		EXPECT_FALSE(path.is_absolute());
		EXPECT_EQ(String(path), String());
		EXPECT_EQ(path.hash(), 0u);
		EXPECT_EQ(path.get_name_count(), 0);
		EXPECT_EQ(path.get_subname_count(), 0);
		EXPECT_TRUE(path.get_names().is_empty());
		EXPECT_EQ(path, NodePath());
	}
}

TEST(NodePath, EmptySubNameFailsTheParse) {
	// An empty subname is tolerated only after the last colon: "a:b:" parses, but "a::" has an
	// empty one between its colons. The whole path is then dropped, not just the bad part.
	for (const char *text : { "a::b", "a::", "::", "/a:b::c" }) {
		SCOPED_TRACE(text);
		ErrorCapture capture;
		const NodePath path(text);
		EXPECT_TRUE(path.is_empty());
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture[0].function, "NodePath");
		EXPECT_EQ(capture[0].error, "Method/function failed.");
		EXPECT_EQ(capture[0].message, std::string("Invalid NodePath '") + text + "'.");
	}
}

TEST(NodePath, ConstructsFromNameLists) {
	EXPECT_TRUE(NodePath(Vector<StringName>(), false).is_empty());
	EXPECT_TRUE(NodePath(Vector<StringName>(), Vector<StringName>(), false).is_empty());

	// The absolute flag alone makes a path non-empty; without it, the same empty list gives the
	// empty path above.
	const NodePath root(Vector<StringName>(), true);
	EXPECT_FALSE(root.is_empty());
	EXPECT_EQ(node_path_text(root), "/");
	EXPECT_EQ(root, NodePath("/"));

	const NodePath path(vector_of<StringName>({ "a", "b" }), vector_of<StringName>({ "x" }), false);
	EXPECT_EQ(node_path_text(path), "a/b:x");
	EXPECT_EQ(path, NodePath("a/b:x"));
	EXPECT_EQ(NodePath(vector_of<StringName>({ "a" }), true), NodePath("/a"));
}

TEST(NodePath, NameAccessIsChecked) {
	const NodePath path("/a/b:x");
	EXPECT_EQ(path.get_name(1), StringName("b"));
	EXPECT_EQ(path.get_subname(0), StringName("x"));

	struct Case {
		const char *text;
		bool subname;
		int index;
		const char *function;
		const char *error;
	};
	// "/a/b:x" has two names, so 2 is the first index out of bounds. An index of -1 is refused
	// here, whereas slice() counts it from the end. On the empty path the missing data is reported
	// instead of the index.
	const Case cases[] = {
		{ "", false, 0, "get_name", "Parameter \"data\" is null." },
		{ "", true, 0, "get_subname", "Parameter \"data\" is null." },
		{ "/a/b:x", false, 2, "get_name", "Index p_idx = 2 is out of bounds (data->path.size() = 2)." },
		{ "/a/b:x", false, -1, "get_name", "Index p_idx = -1 is out of bounds (data->path.size() = 2)." },
		{ "/a/b:x", true, 1, "get_subname", "Index p_idx = 1 is out of bounds (data->subpath.size() = 1)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.index));
		// Built before the capture starts, so that the count below covers the access alone.
		const NodePath p(c.text);
		ErrorCapture capture;
		const StringName got = c.subname ? p.get_subname(c.index) : p.get_name(c.index);
		EXPECT_TRUE(got.is_empty());
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture[0].function, c.function);
		EXPECT_EQ(capture[0].error, c.error);
	}
}

TEST(NodePath, ConcatenatesNamesAndSubNames) {
	const NodePath path("/root/A/B:x:y");
	// The leading slash is not part of the joined names, so they do not tell whether the path is
	// absolute.
	EXPECT_EQ(path.get_concatenated_names(), StringName("root/A/B"));
	EXPECT_EQ(path.get_concatenated_subnames(), StringName("x:y"));
	// Cached: asked again, the same interned name.
	EXPECT_EQ(path.get_concatenated_names(), StringName("root/A/B"));

	const NodePath no_names(":x");
	EXPECT_TRUE(no_names.get_concatenated_names().is_empty());
	EXPECT_EQ(no_names.get_concatenated_subnames(), StringName("x"));

	// Starts here so that it counts just the two calls on the empty path, which return an empty
	// name and report an error, in call order.
	ErrorCapture capture;
	const NodePath empty;
	EXPECT_TRUE(empty.get_concatenated_names().is_empty());
	EXPECT_TRUE(empty.get_concatenated_subnames().is_empty());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture[0].function, "get_concatenated_names");
	EXPECT_EQ(capture[0].error, "Parameter \"data\" is null.");
	EXPECT_EQ(capture[1].function, "get_concatenated_subnames");
	EXPECT_EQ(capture[1].error, "Parameter \"data\" is null.");
}

TEST(NodePath, EqualityAndHash) {
	const NodePath ab("a/b");
	const NodePath ba("b/a");
	// The hash joins the name hashes with XOR, which ignores order, so a/b and b/a collide and
	// equality has to tell them apart.
	EXPECT_EQ(ab.hash(), ba.hash());
	EXPECT_NE(ab, ba);
	EXPECT_EQ(ab.hash(), StringName("a").hash() ^ StringName("b").hash());
	// Being absolute flips the lowest bit. "/" has no names to mix in and hashes to 0 ^ 1 = 1,
	// while the empty path hashes to 0.
	EXPECT_EQ(NodePath("/a/b").hash(), ab.hash() ^ 1u);
	EXPECT_EQ(NodePath("/").hash(), 1u);
	// Subnames go into the same XOR as names, so moving b from one list to the other keeps the
	// hash.
	EXPECT_EQ(NodePath("a:b").hash(), ab.hash());

	struct Case {
		const char *a;
		const char *b;
		bool equal;
	};
	const Case cases[] = {
		{ "a/b", "a/b", true },
		{ "a//b/", "a/b", true },
		{ "/a:x:y", "/a:x:y", true },
		{ "a/b", "/a/b", false },
		{ "a/b", "a:b", false },
		{ "a:b", "a:c", false },
		{ "a/b", "a/b/c", false },
		{ "a:b", "a:b:c", false },
		{ "/", "", false },
		{ "", "", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " == " + c.b);
		const NodePath a(c.a);
		const NodePath b(c.b);
		EXPECT_EQ(a == b, c.equal);
		EXPECT_EQ(b == a, c.equal);
		EXPECT_EQ(a != b, !c.equal);
		// Equal paths must share a hash, or a hash map would miss its keys. Unequal ones may
		// collide, so nothing is checked for them.
		if (c.equal) {
			EXPECT_EQ(a.hash(), b.hash());
		}
	}
}

TEST(NodePath, CopiesShareAndReleaseTheRecord) {
	NodePath path("a/b:c");
	NodePath copy = path;
	EXPECT_EQ(copy, path);
	NodePath &same = copy;
	// Self-assignment must not give up the record before taking it again, or the value would be
	// lost.
	copy = same;
	EXPECT_EQ(copy, path);
	NodePath moved = std::move(copy);
	// The source of a move is expected to be the empty path, not merely some unspecified value.
	EXPECT_TRUE(copy.is_empty());
	EXPECT_EQ(moved, path);
	// From here moved is the one path left with the value, and its text must still be readable.
	path = NodePath();
	EXPECT_TRUE(path.is_empty());
	EXPECT_EQ(node_path_text(moved), "a/b:c");
	NodePath &moved_itself = moved; // Named, so that compilers see no mistake in the self-move.
	moved = std::move(moved_itself);
	EXPECT_EQ(node_path_text(moved), "a/b:c");
}

TEST(NodePath, Slices) {
	struct Case {
		const char *text;
		int begin;
		int end;
		const char *expected;
	};
	// Positions run through the names and then the subnames, with end excluded. "/a/b/c:x:y" has
	// five, so [2, 4) gives "c:x". Negative bounds count from the end: [1, -3) becomes [1, 2) and
	// gives "b". Bounds too far out are clamped, as -100 and 100 show. A slice of an absolute path
	// stays absolute when it starts at position 0 and is not empty.
	const Case cases[] = {
		{ "a/b/c", 1, -1, "b" },
		{ "/a/b/c", 0, INT32_MAX, "/a/b/c" },
		{ "/a/b/c:x:y", 0, INT32_MAX, "/a/b/c:x:y" },
		{ "/a/b/c:x:y", 0, 2, "/a/b" },
		{ "/a/b/c:x:y", 2, 4, "c:x" },
		{ "/a/b/c:x:y", 3, INT32_MAX, ":x:y" },
		{ "/a/b/c:x:y", -2, INT32_MAX, ":x:y" },
		{ "/a/b/c:x:y", -100, 100, "/a/b/c:x:y" },
		{ "/a/b/c:x:y", 1, -3, "b" },
		{ "/a/b/c:x:y", 5, 5, "" },
		{ "/a", 1, 1, "" },
		{ "", 0, 3, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " [" + std::to_string(c.begin) + ", " + std::to_string(c.end) + ")");
		ErrorCapture capture;
		const NodePath sliced = NodePath(c.text).slice(c.begin, c.end);
		EXPECT_EQ(node_path_text(sliced), c.expected);
		EXPECT_EQ(sliced, NodePath(c.expected));
		EXPECT_TRUE(capture.empty());
	}
	// Starting at 0 does not make a relative path absolute. The end is left to its default here.
	EXPECT_FALSE(NodePath("a/b/c").slice(0).is_absolute());

	// A begin past the end is refused by the list slices (both lists here).
	ErrorCapture capture;
	EXPECT_TRUE(NodePath("/a/b/c:x:y").slice(4, 2).is_empty());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture[0].function, "slice");
	EXPECT_EQ(capture[0].error, "Condition \"begin > end\" is true. Returning: result");
}

TEST(NodePath, RelativePaths) {
	struct Case {
		const char *from;
		const char *to;
		const char *expected;
	};
	// Shared leading names drop out, then comes one ".." for each name left in from, then the rest
	// of to. From /root/A/B to /root/C:prop, root is shared and A and B are left, which gives
	// "../../C:prop". Equal paths give "." instead of an empty path.
	const Case cases[] = {
		{ "/root/A/B", "/root/C:prop", "../../C:prop" },
		{ "/root/A", "/root/A", "." },
		{ "/root", "/root/A/B", "A/B" },
		{ "/root/A/B", "/root", "../.." },
		{ "/", "/a:x", "a:x" },
		{ "/a", "/b", "../b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
		const NodePath rel = NodePath(c.from).rel_path_to(NodePath(c.to));
		EXPECT_EQ(node_path_text(rel), c.expected);
		EXPECT_FALSE(rel.is_absolute());
	}

	// Both ends must be absolute. In the first call neither is, yet just the starting path is
	// reported, so that check comes first and two calls make two errors.
	ErrorCapture capture;
	EXPECT_TRUE(NodePath("a").rel_path_to(NodePath("b")).is_empty());
	EXPECT_TRUE(NodePath("/a").rel_path_to(NodePath("b")).is_empty());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture[0].function, "rel_path_to");
	EXPECT_EQ(capture[0].error, "Condition \"!is_absolute()\" is true. Returning: NodePath()");
	EXPECT_EQ(capture[1].error, "Condition \"!p_np.is_absolute()\" is true. Returning: NodePath()");
}

TEST(NodePath, PropertyPath) {
	// The names are joined with "/" into one subname placed ahead of the existing ones, so the
	// result has no names at all.
	const NodePath property = NodePath("Node/Child:prop").get_as_property_path();
	EXPECT_EQ(property.get_name_count(), 0);
	EXPECT_EQ(texts_of(property.get_subnames()), (std::vector<std::string>{ "Node/Child", "prop" }));
	EXPECT_FALSE(property.is_absolute());
	EXPECT_EQ(node_path_text(property), ":Node/Child:prop");

	// The leading slash is lost when names are turned into a subname. Without names nothing is
	// converted, which is why "/:x" comes back still absolute.
	EXPECT_EQ(node_path_text(NodePath("/a/b").get_as_property_path()), ":a/b");
	EXPECT_EQ(node_path_text(NodePath(":x:y").get_as_property_path()), ":x:y");
	EXPECT_EQ(node_path_text(NodePath("/:x").get_as_property_path()), "/:x");
	EXPECT_TRUE(NodePath().get_as_property_path().is_empty());
}

TEST(NodePath, Simplifies) {
	struct Case {
		const char *text;
		const char *expected;
	};
	// A "." is dropped and a ".." cancels the name before it. In a relative path a ".." with
	// nothing to cancel stays: "a/../.." leaves "..". When no name would remain, "." takes the
	// place: "a/.." gives "." and "/a/.." gives "/.".
	const Case cases[] = {
		{ "a/./b/../c", "a/c" },
		{ "a/..", "." },
		{ "../a", "../a" },
		{ "./a", "a" },
		{ ".", "." },
		{ "./.", "." },
		{ "a/b/../../c", "c" },
		{ "a/../..", ".." },
		{ "../../a/..", "../.." },
		{ "/a/../b:x", "/b:x" },
		{ "/a/..", "/." },
		{ "a/b", "a/b" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const NodePath original(c.text);
		const NodePath simplified = original.simplified();
		EXPECT_EQ(node_path_text(simplified), c.expected);
		EXPECT_EQ(original, NodePath(c.text)); // Unchanged by the copy.
		// Simplifying changes the names, so a hash carried over from the original would be wrong
		// here.
		EXPECT_EQ(simplified.hash(), NodePath(c.expected).hash());

		// The in-place form must reach the same result as the copying one.
		NodePath in_place(c.text);
		in_place.simplify();
		EXPECT_EQ(in_place, simplified);
	}
}

TEST(NodePath, SimplifiedCopyLeavesTheOriginal) {
	const NodePath original("a/./b/../c");
	// Read before the copy is made, so that a change leaking into the original would show up as a
	// different hash, text or name count.
	const uint32_t hash_before = original.hash();
	const NodePath simplified = original.simplified();
	EXPECT_EQ(node_path_text(original), "a/./b/../c");
	EXPECT_EQ(original.hash(), hash_before);
	EXPECT_EQ(original.get_name_count(), 5);
	EXPECT_EQ(node_path_text(simplified), "a/c");
}

TEST(NodePath, ChangesRefreshTheCaches) {
	// A path with its own record is changed in place: its cached hash and joined names must
	// follow the change.
	NodePath path("a/./b");
	// Asking for the joined names and the hash before the change fills the caches; without this
	// the checks after simplify() could not catch a stale value. Those checks in turn fill them
	// again for prepend_period().
	EXPECT_EQ(path.get_concatenated_names(), StringName("a/./b"));
	EXPECT_EQ(path.hash(), NodePath("a/./b").hash());
	path.simplify();
	EXPECT_EQ(path.get_concatenated_names(), StringName("a/b"));
	EXPECT_EQ(path.hash(), NodePath("a/b").hash());
	path.prepend_period();
	EXPECT_EQ(path.get_concatenated_names(), StringName("./a/b"));
	EXPECT_EQ(path.hash(), NodePath("./a/b").hash());
}

TEST(NodePath, PrependsPeriod) {
	struct Case {
		const char *text;
		const char *expected;
	};
	// The "." goes in front of the first name, after the leading slash if there is one. It is not
	// added twice, and a path without names stays as it is.
	const Case cases[] = {
		{ "a/b", "./a/b" },
		{ "./a", "./a" },
		{ "/a:x", "/./a:x" },
		{ ":x", ":x" },
		{ "/", "/" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const NodePath original(c.text);
		// Starts as a copy of original, so prepending must not reach through to what the two
		// share.
		NodePath path = original;
		path.prepend_period();
		EXPECT_EQ(node_path_text(path), c.expected);
		EXPECT_EQ(node_path_text(original), node_path_text(NodePath(c.text)));
	}
}

TEST(NodePath, KeysAHashMap) {
	EXPECT_EQ(HashMapHasherDefault::hash(NodePath("a/b")), NodePath("a/b").hash());
	EXPECT_EQ(HashMapHasherDefault::hash(NodePath()), 0u);

	HashMap<NodePath, int> map;
	map.insert(NodePath("/root/A:pos"), 1);
	map.insert(NodePath("a/b"), 2);
	map.insert(NodePath("b/a"), 3); // Same hash as a/b, told apart by equality.
	EXPECT_EQ(map.size(), 3u);
	// The lookups use freshly built paths, so a key is found by value: "a//b/" parses to a/b and
	// finds 2.
	EXPECT_EQ(map[NodePath(String("/root/A:pos"))], 1);
	EXPECT_EQ(map[NodePath("a//b/")], 2);
	EXPECT_EQ(map[NodePath("b/a")], 3);
	// Differs from a stored key just in not being absolute, and must not match it.
	EXPECT_FALSE(map.has(NodePath("root/A:pos")));
}
