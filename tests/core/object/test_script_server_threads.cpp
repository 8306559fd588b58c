#include "core/object/script_language.h"

#include "core/os/thread.h"
#include "tests/core/object/test_language.h"

#include <gtest/gtest.h>

namespace {

// Each engine thread tells the languages when it starts and stops running scripts; it also
// captures backtraces while others do, through the one recursive registry lock.
void script_server_thread_body(void *p_userdata) {
	(void)p_userdata;
	ScriptServer::thread_enter(); // Already entered by the thread's start: no second call.
	for (int i = 0; i < 50; i++) {
		const Vector<Ref<ScriptBacktrace>> backtraces = ScriptServer::capture_script_backtraces(true);
		EXPECT_EQ(backtraces.size(), 1);
		if (backtraces.size() == 1) {
			EXPECT_EQ(backtraces[0]->get_frame_count(), 1);
		}
	}
}

} // namespace

TEST(ScriptServerThreads, EveryEngineThreadEntersAndLeavesEachLanguageOnce) {
	TestLanguage language("Tiny", "TinyScript", "tiny");
	language.frames = { { { "res://a.tiny", "run", 2 }, { { "i", 1 } }, {} } };
	ASSERT_EQ(ScriptServer::register_language(&language), OK);
	ScriptServer::init_languages();

	Thread threads[4];
	for (Thread &thread : threads) {
		thread.start(&script_server_thread_body, nullptr);
	}
	for (Thread &thread : threads) {
		thread.wait_to_finish();
	}
	EXPECT_EQ(language.thread_enter_calls, 4);
	EXPECT_EQ(language.thread_exit_calls, 4);

	ScriptServer::finish_languages();
	EXPECT_EQ(ScriptServer::unregister_language(&language), OK);
}
