/*
 * Captures the call stack of a fake script language into a ScriptBacktrace and reads it back
 * through every kind of query. The language supplies frames and globals; the backtrace copies them
 * when it is constructed, with variables only if its second argument is true. Later tests cover
 * the formatted text, the answers and error reports for indices out of range, and the class as
 * seen through ClassDB.
 */
#include "core/object/script_backtrace.h"

#include "core/object/class_db.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/test_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A language stopped two calls deep: "_process" in a file calling "helper" in a built-in
// script without a file; each frame has locals and members, and the language one global.
TestLanguage *two_frame_language() {
	// Static, so the returned pointer stays good after the call. Frames and globals are assigned
	// anew on each call, so what one test does to them does not reach the next.
	static TestLanguage language("Tiny", "TinyScript", "tiny");
	// Listed with the most recent call first, so "helper" is frame 0 and its caller "_process" is
	// frame 1. Each entry holds place, locals and members in that order.
	language.frames = {
		{ { "", "helper", 3 }, { { "x", 1 }, { "y", "two" } }, { { "owner_name", "P" } } },
		{ { "res://player.tiny", "_process", 12 }, { { "delta", 0.5 } }, {} },
	};
	language.globals = { { "Game", 7 } };
	return &language;
}

} // namespace

TEST(ScriptBacktrace, CapturesFramesMostRecentFirst) {
	const Ref<ScriptBacktrace> backtrace(memnew(ScriptBacktrace(two_frame_language(), false)));
	EXPECT_EQ(backtrace->get_language_name(), String("Tiny"));
	EXPECT_FALSE(backtrace->is_empty());
	// The queries below use indices 0 and 1, so a wrong count has to end the test here.
	ASSERT_EQ(backtrace->get_frame_count(), 2);
	EXPECT_EQ(backtrace->get_frame_function(0), String("helper"));
	EXPECT_EQ(backtrace->get_frame_file(0), String());
	EXPECT_EQ(backtrace->get_frame_line(0), 3);
	EXPECT_EQ(backtrace->get_frame_function(1), String("_process"));
	EXPECT_EQ(backtrace->get_frame_file(1), String("res://player.tiny"));
	EXPECT_EQ(backtrace->get_frame_line(1), 12);

	// Without variables: no locals, members or globals.
	EXPECT_EQ(backtrace->get_global_variable_count(), 0);
	// The language does have variables for these frames; the counts are 0 because the backtrace
	// was built with false.
	for (int frame = 0; frame < 2; frame++) {
		EXPECT_EQ(backtrace->get_local_variable_count(frame), 0);
		EXPECT_EQ(backtrace->get_member_variable_count(frame), 0);
	}
}

TEST(ScriptBacktrace, VariablesComeWithTheirFrames) {
	const Ref<ScriptBacktrace> backtrace(memnew(ScriptBacktrace(two_frame_language(), true)));
	ASSERT_EQ(backtrace->get_global_variable_count(), 1);
	EXPECT_EQ(backtrace->get_global_variable_name(0), String("Game"));
	EXPECT_EQ(backtrace->get_global_variable_value(0), Variant(7));

	ASSERT_EQ(backtrace->get_local_variable_count(0), 2);
	// Takes the frame index first, then the variable index. In frame 0, variable 1 is the second
	// local, "y".
	EXPECT_EQ(backtrace->get_local_variable_name(0, 1), String("y"));
	EXPECT_EQ(backtrace->get_local_variable_value(0, 1), Variant("two"));
	ASSERT_EQ(backtrace->get_member_variable_count(0), 1);
	EXPECT_EQ(backtrace->get_member_variable_name(0, 0), String("owner_name"));
	EXPECT_EQ(backtrace->get_member_variable_value(0, 0), Variant("P"));
	// Frame 1 has its own locals and no members, so a mix-up between frames would give 1 here
	// instead of 0.5.
	EXPECT_EQ(backtrace->get_local_variable_value(1, 0), Variant(0.5));
	EXPECT_EQ(backtrace->get_member_variable_count(1), 0);
}

TEST(ScriptBacktrace, AnEmptyStackFormatsToNothingButKeepsGlobals) {
	// Given globals but no frames. It is declared before the backtrace, so it outlives it.
	TestLanguage language("Idle", "IdleScript", "idle");
	language.globals = { { "Score", 3 } };
	const Ref<ScriptBacktrace> backtrace(memnew(ScriptBacktrace(&language, true)));
	// Emptiness depends on the frames alone: one global is stored, and still the backtrace is
	// empty and formats to nothing, without even a header.
	EXPECT_TRUE(backtrace->is_empty());
	EXPECT_EQ(backtrace->format(), String());
	EXPECT_EQ(backtrace->get_global_variable_count(), 1);
}

TEST(ScriptBacktrace, FormatIndentsTheHeaderAndEachFrame) {
	const Ref<ScriptBacktrace> backtrace(memnew(ScriptBacktrace(two_frame_language(), false)));
	struct Case {
		int indent_all;
		int indent_frames;
		const char *text;
	};
	const Case cases[] = {
		{ 0, 4, "Tiny backtrace (most recent call first):\n    [0] helper\n    [1] _process (res://player.tiny:12)" },
		{ 2, 3, "  Tiny backtrace (most recent call first):\n     [0] helper\n     [1] _process (res://player.tiny:12)" },
		{ 0, 0, "Tiny backtrace (most recent call first):\n[0] helper\n[1] _process (res://player.tiny:12)" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(utf8_of(backtrace->format(c.indent_all, c.indent_frames)), c.text) << c.indent_all << "," << c.indent_frames;
	}
	// Turning the object into text, directly or by way of a Variant, gives the format with indents
	// 0 and 4, the same values that are bound as defaults for "format".
	EXPECT_EQ(backtrace->to_string(), backtrace->format(0, 4));
	EXPECT_EQ(Variant(backtrace.ptr()).operator String(), backtrace->format(0, 4));
}

// Each query out of range must give a fixed neutral value and exactly one error report. Text and
// variable values fall back to an empty String, counts to 0 and a line to -1, which no frame of
// the sample uses.
TEST(ScriptBacktrace, OutOfRangeQueriesReportAndGiveNeutralValues) {
	const Ref<ScriptBacktrace> backtrace(memnew(ScriptBacktrace(two_frame_language(), true)));
	struct Case {
		const char *label;
		// Wraps each answer in a Variant, so getters that return strings, integers and Variants
		// fit one table.
		Variant (*query)(const ScriptBacktrace &);
		Variant expected;
		// Holds the checked expression word for word, so renaming a parameter or container in the
		// checked code changes the expected text. It also shows which index is tested first: with
		// frame 5 and variable 0 the report names p_frame_index.
		const char *report;
	};
	const Case cases[] = {
		{ "frame function", [](const ScriptBacktrace &b) { return Variant(b.get_frame_function(2)); }, String(), "Index p_index = 2 is out of bounds ((int)stack_frames.size() = 2)." },
		{ "frame file", [](const ScriptBacktrace &b) { return Variant(b.get_frame_file(-1)); }, String(), "Index p_index = -1 is out of bounds ((int)stack_frames.size() = 2)." },
		{ "frame line", [](const ScriptBacktrace &b) { return Variant(b.get_frame_line(-1)); }, -1, "Index p_index = -1 is out of bounds ((int)stack_frames.size() = 2)." },
		{ "global name", [](const ScriptBacktrace &b) { return Variant(b.get_global_variable_name(1)); }, String(), "Index p_variable_index = 1 is out of bounds ((int)global_variables.size() = 1)." },
		{ "global value", [](const ScriptBacktrace &b) { return b.get_global_variable_value(1); }, String(), "Index p_variable_index = 1 is out of bounds ((int)global_variables.size() = 1)." },
		{ "local count", [](const ScriptBacktrace &b) { return Variant(b.get_local_variable_count(5)); }, 0, "Index p_frame_index = 5 is out of bounds ((int)stack_frames.size() = 2)." },
		{ "local name, bad frame", [](const ScriptBacktrace &b) { return Variant(b.get_local_variable_name(5, 0)); }, String(), "Index p_frame_index = 5 is out of bounds ((int)stack_frames.size() = 2)." },
		{ "local name", [](const ScriptBacktrace &b) { return Variant(b.get_local_variable_name(0, 2)); }, String(), "Index p_variable_index = 2 is out of bounds ((int)local_variables.size() = 2)." },
		{ "local value", [](const ScriptBacktrace &b) { return b.get_local_variable_value(0, 2); }, String(), "Index p_variable_index = 2 is out of bounds ((int)variables.size() = 2)." },
		{ "member count", [](const ScriptBacktrace &b) { return Variant(b.get_member_variable_count(-1)); }, 0, "Index p_frame_index = -1 is out of bounds ((int)stack_frames.size() = 2)." },
		{ "member name", [](const ScriptBacktrace &b) { return Variant(b.get_member_variable_name(1, 0)); }, String(), "Index p_variable_index = 0 is out of bounds ((int)variables.size() = 0)." },
		{ "member value", [](const ScriptBacktrace &b) { return b.get_member_variable_value(0, 1); }, String(), "Index p_variable_index = 1 is out of bounds ((int)variables.size() = 1)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		// Made anew for each case, so the count of 1 below belongs to this query alone.
		ErrorCapture ec;
		// The first star turns the Ref into a pointer, the second the pointer into the object.
		const Variant value = c.query(**backtrace);
		// Checks the type apart from the value: a variable value out of range is an empty String
		// and not nil.
		EXPECT_EQ(value.get_type(), c.expected.get_type());
		EXPECT_EQ(value, c.expected);
		// Stops before last() is asked for an entry that may not exist.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.report);
	}
}

TEST(ScriptBacktrace, RegisteredAsAnInstantiableCountedClass) {
	// Has to come before the ClassDB lookups below, which find the class by its name.
	ClassDB::register_class<ScriptBacktrace>();
	EXPECT_EQ(ClassDB::get_parent_class("ScriptBacktrace"), StringName("RefCounted"));
	// Each row gives the method name, its argument count, a flag and the default values; "format"
	// is the one method here with defaults, 0 and 4.
	expect_bound_methods("ScriptBacktrace", {
		{ "get_language_name", 0, false, {} },
		{ "is_empty", 0, false, {} },
		{ "get_frame_count", 0, false, {} },
		{ "get_frame_function", 1, false, {} },
		{ "get_frame_file", 1, false, {} },
		{ "get_frame_line", 1, false, {} },
		{ "get_global_variable_count", 0, false, {} },
		{ "get_global_variable_name", 1, false, {} },
		{ "get_global_variable_value", 1, false, {} },
		{ "get_local_variable_count", 1, false, {} },
		{ "get_local_variable_name", 2, false, {} },
		{ "get_local_variable_value", 2, false, {} },
		{ "get_member_variable_count", 1, false, {} },
		{ "get_member_variable_name", 2, false, {} },
		{ "get_member_variable_value", 2, false, {} },
		{ "format", 2, false, { 0, 4 } },
	});
	// An instance made by name has no language to capture from, so it must behave as an empty
	// backtrace: no name, no frames, no globals.
	const Ref<ScriptBacktrace> made(Object::cast_to<ScriptBacktrace>(ClassDB::instantiate("ScriptBacktrace")));
	ASSERT_TRUE(made.is_valid());
	EXPECT_TRUE(made->is_empty());
	EXPECT_EQ(made->get_language_name(), String());
	EXPECT_EQ(made->get_global_variable_count(), 0);
	// Called with no arguments, so the bound defaults have to fill in both indents.
	EXPECT_EQ(bind_call_ok(made.ptr(), "format"), Variant(String()));
}
