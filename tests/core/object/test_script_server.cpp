/*
 * Exercises the process-wide ScriptServer registry with TestLanguage doubles that count the calls
 * reaching them. The fixture builds and owns the languages a test needs, and its teardown brings
 * the registry back to empty while those objects are still alive. The tests go through
 * registration and its refusals, starting and finishing, per-thread entering, backtraces, and the
 * table of global classes with its inheritance walks. ErrorCapture collects reported errors, so a
 * refusal can be checked by its result and by its text.
 */
#include "core/object/script_language.h"

#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "tests/core/object/test_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Languages made for one test and a registry left as the test found it: the languages are
// finished (after this thread leaves them) and unregistered, the global classes and the class
// source cleared.
class ScriptServerTest : public ::testing::Test {
protected:
	// The registry is handed raw pointers to these objects. gtest runs TearDown before it destroys
	// the fixture, so they are unregistered before they are freed.
	std::vector<std::unique_ptr<TestLanguage>> languages;

	// Does not register, for tests that expect a refusal. The returned pointer stays valid as the
	// vector grows, because growth moves the unique_ptrs and not the languages.
	TestLanguage *make(const char *p_name, const char *p_type, const char *p_extension) {
		languages.push_back(std::make_unique<TestLanguage>(p_name, p_type, p_extension));
		return languages.back().get();
	}
	// Type and extension are derived from the name, so different names clash on none of the three:
	// "A" gives "AScript" and "Ax".
	TestLanguage *make_registered(const char *p_name) {
		const std::string name(p_name);
		TestLanguage *language = make(p_name, (name + "Script").c_str(), (name + "x").c_str());
		EXPECT_EQ(ScriptServer::register_language(language), OK);
		return language;
	}
	// Reads by index, so the result shows slot order, which unregistering can change.
	static std::vector<std::string> registered_names() {
		std::vector<std::string> names;
		for (int i = 0; i < ScriptServer::get_language_count(); i++) {
			names.push_back(utf8_of(ScriptServer::get_language(i)->get_name()));
		}
		return names;
	}

	// The thread must leave before the languages finish. Afterwards thread_exit reaches nothing
	// and the thread still counts as entered, so the next test's thread_enter would be swallowed.
	void TearDown() override {
		if (ScriptServer::are_languages_initialized()) {
			ScriptServer::thread_exit();
			ScriptServer::finish_languages();
		}
		// Removal moves the last language into the gap, so slot 0 stays filled until the count
		// reaches zero.
		while (ScriptServer::get_language_count() > 0) {
			ScriptServer::unregister_language(ScriptServer::get_language(0));
		}
		ScriptServer::global_classes_clear();
		ScriptServer::set_global_class_source(ScriptServer::GlobalClassSource());
		ScriptServer::set_script_logger_remover(nullptr);
	}
};

// Fills all six keys, so a test can erase one to get an incomplete entry.
Dictionary global_class_entry(const char *p_class, const char *p_base, const char *p_path) {
	Dictionary entry;
	entry["class"] = p_class;
	entry["language"] = "Tiny";
	entry["path"] = p_path;
	entry["base"] = p_base;
	entry["is_abstract"] = false;
	entry["is_tool"] = false;
	return entry;
}

std::vector<std::string> global_class_names() {
	List<StringName> names;
	ScriptServer::get_global_class_list(&names);
	std::vector<std::string> out;
	for (const StringName &name : names) {
		out.push_back(utf8_of(name));
	}
	return out;
}

// At namespace scope, so the remover lambda that fills it needs no capture.
std::vector<std::string> removed_logger_languages;

} // namespace

TEST_F(ScriptServerTest, SixteenLanguagesFitAndUnregisteringMakesRoom) {
	for (int i = 0; i < ScriptServer::MAX_LANGUAGES; i++) {
		make_registered(("L" + std::to_string(i)).c_str());
	}
	// Uses make, since make_registered would itself fail the test when registration is refused.
	TestLanguage *extra = make("Extra", "ExtraScript", "extra");
	ErrorCapture ec;
	EXPECT_EQ(ScriptServer::register_language(extra), ERR_UNAVAILABLE);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Script languages limit has been reach, cannot register more.");
	EXPECT_EQ(ScriptServer::get_language_count(), ScriptServer::MAX_LANGUAGES);

	// The last language moves into slot 3, so the place that comes free is the final one: the
	// extra language lands at MAX_LANGUAGES - 1 and not at 3.
	EXPECT_EQ(ScriptServer::unregister_language(ScriptServer::get_language(3)), OK);
	EXPECT_EQ(ScriptServer::register_language(extra), OK);
	EXPECT_EQ(ScriptServer::get_language(ScriptServer::MAX_LANGUAGES - 1), extra);
}

TEST_F(ScriptServerTest, DuplicatesAreRefusedExtensionFirst) {
	make_registered("Tiny");
	struct Case {
		const char *name;
		const char *type;
		const char *extension;
		const char *message;
	};
	// The rows fix the order of the checks. The first clashes on extension, name and type and is
	// reported by extension; the third clashes on name and type and is reported by name; the last
	// clashes on type alone.
	const Case cases[] = {
		{ "Tiny", "TinyScript", "Tinyx", "A script language with extension 'Tinyx' is already registered." },
		{ "Other", "OtherScript", "Tinyx", "A script language with extension 'Tinyx' is already registered." },
		{ "Tiny", "TinyScript", "other", "A script language with name 'Tiny' is already registered." },
		{ "Other", "TinyScript", "other", "A script language with type 'TinyScript' is already registered." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture ec;
		EXPECT_EQ(ScriptServer::register_language(make(c.name, c.type, c.extension)), ERR_ALREADY_EXISTS);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, c.message);
	}
	// Refused languages leave no trace, so every row was compared with "Tiny" alone.
	EXPECT_EQ(registered_names(), std::vector<std::string>({ "Tiny" }));

	ErrorCapture ec;
	EXPECT_EQ(ScriptServer::register_language(nullptr), ERR_INVALID_PARAMETER);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"p_language\" is null.");
}

TEST_F(ScriptServerTest, UnregisteringMovesTheLastLanguageIntoTheGap) {
	make_registered("A");
	make_registered("B");
	make_registered("C");
	// C moves from slot 2 into slot 0 and B stays in slot 1, so registration order is not kept.
	EXPECT_EQ(ScriptServer::unregister_language(ScriptServer::get_language(0)), OK);
	EXPECT_EQ(registered_names(), std::vector<std::string>({ "C", "B" }));

	// An unknown language gives an error code but no reported error; the capture is still empty
	// when the index lookup below adds its one.
	ErrorCapture ec;
	EXPECT_EQ(ScriptServer::unregister_language(make("Z", "ZScript", "z")), ERR_DOES_NOT_EXIST);
	EXPECT_TRUE(ec.empty());

	EXPECT_EQ(ScriptServer::get_language(2), nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_idx = 2 is out of bounds (_language_count = 2).");
}

TEST_F(ScriptServerTest, StartAndFinishReachEveryLanguageOnce) {
	TestLanguage *first = make_registered("A");
	TestLanguage *second = make_registered("B");
	// A language may register another while it starts; the newcomer is not started.
	static TestLanguage late("Late", "LateScript", "late");
	late.init_calls = 0;
	first->on_init = [](TestLanguage *) { EXPECT_EQ(ScriptServer::register_language(&late), OK); };

	EXPECT_FALSE(ScriptServer::are_languages_initialized());
	ScriptServer::init_languages();
	EXPECT_TRUE(ScriptServer::are_languages_initialized());
	EXPECT_EQ(first->init_calls, 1);
	EXPECT_EQ(second->init_calls, 1);
	EXPECT_EQ(late.init_calls, 0);
	EXPECT_EQ(registered_names(), std::vector<std::string>({ "A", "B", "Late" }));

	removed_logger_languages.clear();
	ScriptServer::set_script_logger_remover([](ScriptLanguage *p_language) {
		// Loggers go before the language finishes.
		EXPECT_EQ(static_cast<TestLanguage *>(p_language)->finish_calls, 0);
		removed_logger_languages.push_back(utf8_of(p_language->get_name()));
	});
	ScriptServer::add_global_class("Player", "Node", "Tiny", "res://player.tiny", false, false);
	ScriptServer::finish_languages();
	EXPECT_FALSE(ScriptServer::are_languages_initialized());
	EXPECT_EQ(first->finish_calls, 1);
	EXPECT_EQ(second->finish_calls, 1);
	// "Late" was never started but is listed: the remover runs over the registered languages, not
	// the started ones.
	EXPECT_EQ(removed_logger_languages, std::vector<std::string>({ "A", "B", "Late" }));
	// Finishing clears the global classes but keeps the registrations, so teardown still has to
	// unregister the languages.
	EXPECT_FALSE(ScriptServer::is_global_class("Player"));
	EXPECT_EQ(ScriptServer::get_language_count(), 3);
}

TEST_F(ScriptServerTest, ThreadsEnterOnceWhileLanguagesRun) {
	TestLanguage *first = make_registered("A");
	TestLanguage *second = make_registered("B");

	// Before the start this reaches no language and must not mark the thread as entered, or the
	// first call after the start would be skipped.
	ScriptServer::thread_enter();
	EXPECT_EQ(first->thread_enter_calls, 0);

	ScriptServer::init_languages();
	ScriptServer::thread_enter();
	ScriptServer::thread_enter();
	EXPECT_EQ(first->thread_enter_calls, 1);
	EXPECT_EQ(second->thread_enter_calls, 1);

	// The state is a flag, not a nesting depth: the first exit undoes both enters and the second
	// finds nothing to leave.
	ScriptServer::thread_exit();
	ScriptServer::thread_exit();
	EXPECT_EQ(first->thread_exit_calls, 1);
	EXPECT_EQ(second->thread_exit_calls, 1);

	// Entered again, then the languages finish: leaving reaches no language.
	ScriptServer::thread_enter();
	EXPECT_EQ(first->thread_enter_calls, 2);
	ScriptServer::finish_languages();
	ScriptServer::thread_exit();
	EXPECT_EQ(first->thread_exit_calls, 1);

	// The thread still counts as entered until it leaves while the languages run: started
	// again, they are not entered a second time, and leaving reaches them.
	ScriptServer::init_languages();
	ScriptServer::thread_enter();
	EXPECT_EQ(first->thread_enter_calls, 2);
	ScriptServer::thread_exit();
	// One exit from the first round and one from now; the exit after finish_languages added none.
	EXPECT_EQ(first->thread_exit_calls, 2);
}

TEST_F(ScriptServerTest, BacktracesComeOnePerLanguageOnceStarted) {
	TestLanguage *first = make_registered("A");
	TestLanguage *second = make_registered("B");
	// Frames go to the first language and a global to the second, so the contents show which one a
	// backtrace came from.
	first->frames = { { { "res://a.ax", "run", 4 }, {}, {} } };
	second->globals = { { "G", 1 } };

	EXPECT_TRUE(ScriptServer::capture_script_backtraces().is_empty());

	ScriptServer::init_languages();
	const Vector<Ref<ScriptBacktrace>> backtraces = ScriptServer::capture_script_backtraces(true);
	ASSERT_EQ(backtraces.size(), 2);
	EXPECT_EQ(backtraces[0]->get_language_name(), String("A"));
	EXPECT_EQ(backtraces[0]->get_frame_function(0), String("run"));
	EXPECT_EQ(backtraces[1]->get_language_name(), String("B"));
	EXPECT_EQ(backtraces[1]->get_global_variable_count(), 1);
	// Without variables B still gets its backtrace, but the global it has is left out.
	EXPECT_EQ(ScriptServer::capture_script_backtraces(false)[1]->get_global_variable_count(), 0);
}

TEST_F(ScriptServerTest, CyclicGlobalClassesAreRefused) {
	ScriptServer::add_global_class("A", "B", "Tiny", "res://a.tiny", false, false);
	ScriptServer::add_global_class("B", "Node", "Tiny", "res://b.tiny", false, false);
	struct Case {
		const char *klass;
		const char *base;
	};
	// A class that is its own base; and C whose base chain (D, then E) ends at C.
	ScriptServer::add_global_class("D", "E", "Tiny", "res://d.tiny", false, false);
	// D and E are accepted because their bases are not global classes yet. Adding C with base D
	// would close the loop: D leads to E, and E back to C.
	ScriptServer::add_global_class("E", "C", "Tiny", "res://e.tiny", false, false);
	const Case cases[] = { { "Self", "Self" }, { "C", "D" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.klass);
		ErrorCapture ec;
		ScriptServer::add_global_class(c.klass, c.base, "Tiny", "res://x.tiny", false, false);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Cyclic inheritance in script class.");
		EXPECT_FALSE(ScriptServer::is_global_class(c.klass));
	}
}

TEST_F(ScriptServerTest, ReAddingAClassReplacesItOnlyWhenItsBasePathOrLanguageChanged) {
	ScriptServer::add_global_class("Player", "Node", "Tiny", "res://player.tiny", false, false);
	ScriptServer::add_global_class("Enemy", "Node", "Tiny", "res://enemy.tiny", false, false);
	// Differs from the first call in the two flags alone. The name is the key, so the list shows
	// two classes and not three.
	ScriptServer::add_global_class("Player", "Node", "Tiny", "res://player.tiny", true, true);
	EXPECT_EQ(global_class_names(), std::vector<std::string>({ "Enemy", "Player" }));

	ScriptServer::add_global_class("Player", "Node2D", "Tiny", "res://moved/player.tiny", false, false);
	EXPECT_EQ(ScriptServer::get_global_class_path("Player"), String("res://moved/player.tiny"));
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Player"), StringName("Node2D"));
}

TEST_F(ScriptServerTest, ClassListIsSortedByCodePointAfterWhatTheListHeld) {
	// By code point 'B' (66) and 'Z' (90) come before 'a' (97) and 'z' (122), so neither insertion
	// order nor a sort that ignores case would pass.
	for (const char *name : { "zeta", "Zeta", "alpha", "Beta" }) {
		ScriptServer::add_global_class(name, "Node", "Tiny", "res://x.tiny", false, false);
	}
	List<StringName> names;
	// Would sort between "alpha" and "zeta"; staying first shows that the sort leaves earlier
	// content alone.
	names.push_back("kept");
	ScriptServer::get_global_class_list(&names);
	std::vector<std::string> out;
	for (const StringName &name : names) {
		out.push_back(utf8_of(name));
	}
	EXPECT_EQ(out, std::vector<std::string>({ "kept", "Beta", "Zeta", "alpha", "zeta" }));
}

TEST_F(ScriptServerTest, NativeBaseFollowsTheChainOfGlobalClasses) {
	ScriptServer::add_global_class("B", "Node", "Tiny", "res://b.tiny", false, false);
	ScriptServer::add_global_class("C", "B", "Tiny", "res://c.tiny", false, false);
	// B is a global class, so the walk goes on to its base Node, which is not one and is the
	// answer.
	EXPECT_EQ(ScriptServer::get_global_class_native_base("C"), StringName("Node"));
	EXPECT_EQ(ScriptServer::get_global_class_native_base("B"), StringName("Node"));

	// Re-adding B with base C closes a loop that the cycle check cannot see; the walk ends.
	ScriptServer::add_global_class("B", "C", "Tiny", "res://b2.tiny", false, false);
	// Which of the two names comes back depends on where the walk stops, so the test accepts both.
	const StringName end = ScriptServer::get_global_class_native_base("C");
	EXPECT_TRUE(end == StringName("B") || end == StringName("C"));

	ErrorCapture ec;
	EXPECT_EQ(ScriptServer::get_global_class_path("Missing"), String());
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Missing"), StringName());
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Condition \"!global_classes.has(p_class)\" is true. Returning: String()");
	EXPECT_EQ(ec[1].error, "Condition \"!global_classes.has(p_class)\" is true. Returning: StringName()");
}

TEST_F(ScriptServerTest, StartingLoadsBothClassListsAndSkipsIncompleteEntries) {
	static int legacy_takes = 0;
	legacy_takes = 0;
	ScriptServer::GlobalClassSource source;
	source.take_legacy_list = []() {
		legacy_takes++;
		Array list;
		list.push_back(global_class_entry("Old", "Node", "res://old.tiny"));
		return list;
	};
	source.get_list = []() {
		Array list;
		// Its base comes from the legacy list, so the native base Node is found only if both lists
		// end up in one table.
		list.push_back(global_class_entry("Player", "Old", "res://player.tiny"));
		Dictionary incomplete = global_class_entry("Broken", "Node", "res://broken.tiny");
		incomplete.erase("is_tool");
		list.push_back(incomplete);
		// A complete entry that the cycle check refuses. The incomplete one is skipped without a
		// message, so the single captured error is this one's.
		list.push_back(global_class_entry("Self", "Self", "res://self.tiny"));
		return list;
	};
	ScriptServer::set_global_class_source(source);
	// Gone after the start, because loading replaces what the table held.
	ScriptServer::add_global_class("Stale", "Node", "Tiny", "res://stale.tiny", false, false);

	ErrorCapture ec;
	ScriptServer::init_languages();
	EXPECT_EQ(legacy_takes, 1);
	EXPECT_EQ(global_class_names(), std::vector<std::string>({ "Old", "Player" }));
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Player"), StringName("Node"));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Cyclic inheritance in script class.");
}

TEST(ScriptServer, ScriptingSwitchesKeepTheirFixedValues) {
	EXPECT_TRUE(ScriptServer::is_scripting_enabled());
	EXPECT_FALSE(ScriptServer::is_reload_scripts_on_save_enabled());
}
