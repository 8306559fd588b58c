// The interrupt key while a script debugger is active: SIGINT raised in the test breaks script
// execution at the next line and is passed on to the handler installed before.

#include "drivers/unix/os_unix.h"

#include "core/debugger/engine_debugger.h"
#include "core/debugger/script_debugger.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

// Stands in for the active debugger while it lives.
class StandInEngineDebugger : public EngineDebugger {
public:
	explicit StandInEngineDebugger(ScriptDebugger *p_script_debugger) {
		singleton = this;
		script_debugger = p_script_debugger;
	}
	~StandInEngineDebugger() override {
		singleton = nullptr;
		script_debugger = nullptr;
	}
	static void deactivate_script_debugger() { script_debugger = nullptr; }
};

// What the handlers installed before saw.
volatile sig_atomic_t sigint_plain_calls = 0;
volatile sig_atomic_t sigint_plain_signal = 0;
volatile sig_atomic_t sigint_info_calls = 0;
volatile sig_atomic_t sigint_info_signal = 0;

void sigint_plain_handler(int p_signal) {
	sigint_plain_calls = sigint_plain_calls + 1;
	sigint_plain_signal = p_signal;
}

void sigint_info_handler(int p_signal, siginfo_t *p_info, void *) {
	sigint_info_calls = sigint_info_calls + 1;
	sigint_info_signal = p_info ? p_info->si_signo : -1;
	(void)p_signal;
}

// Keeps the process's SIGINT disposition and puts it back at the end.
class OSUnixDebuggingTest : public testing::Test {
protected:
	void SetUp() override {
		sigaction(SIGINT, nullptr, &saved);
		sigint_plain_calls = 0;
		sigint_plain_signal = 0;
		sigint_info_calls = 0;
		sigint_info_signal = 0;
		script_debugger.set_depth(-1);
		script_debugger.set_lines_left(-1);
	}
	void TearDown() override {
		sigaction(SIGINT, &saved, nullptr);
		script_debugger.set_depth(-1);
		script_debugger.set_lines_left(-1);
	}

	static void install(void (*p_handler)(int)) {
		struct sigaction action;
		memset(&action, 0, sizeof(action));
		action.sa_handler = p_handler;
		sigaction(SIGINT, &action, nullptr);
	}
	static void (*current_handler())(int) {
		struct sigaction now;
		sigaction(SIGINT, nullptr, &now);
		return now.sa_handler;
	}

	struct sigaction saved = {};
	ScriptDebugger script_debugger;
};

} // namespace

TEST_F(OSUnixDebuggingTest, WithoutAnActiveDebuggerNothingIsInstalled) {
	install(sigint_plain_handler);
	OS_Unix os;
	os.initialize_debugging();
	EXPECT_EQ(current_handler(), &sigint_plain_handler);

	// An engine debugger without a script debugger is not active either.
	StandInEngineDebugger debugger(nullptr);
	os.initialize_debugging();
	EXPECT_EQ(current_handler(), &sigint_plain_handler);
}

TEST_F(OSUnixDebuggingTest, InterruptBreaksAtTheNextLineAndChains) {
	install(sigint_plain_handler);
	OS_Unix os;
	StandInEngineDebugger debugger(&script_debugger);
	script_debugger.set_depth(3);
	script_debugger.set_lines_left(7);
	os.initialize_debugging();
	EXPECT_NE(current_handler(), &sigint_plain_handler);
	// A second call keeps the first handler's predecessor (it would otherwise chain to
	// itself without end).
	os.initialize_debugging();

	raise(SIGINT);
	EXPECT_EQ(script_debugger.get_depth(), -1);
	EXPECT_EQ(script_debugger.get_lines_left(), 1);
	EXPECT_EQ(sigint_plain_calls, 1);
	EXPECT_EQ(sigint_plain_signal, SIGINT);

	// Once the script debugger is gone the handler does nothing, not even pass the signal on.
	script_debugger.set_lines_left(5);
	StandInEngineDebugger::deactivate_script_debugger();
	raise(SIGINT);
	EXPECT_EQ(script_debugger.get_lines_left(), 5);
	EXPECT_EQ(sigint_plain_calls, 1);
}

TEST_F(OSUnixDebuggingTest, PreviousDispositionsThatAreNotCalled) {
	// Ignoring: the signal is not passed on (and the default would end the test process).
	install(SIG_IGN);
	{
		OS_Unix os;
		StandInEngineDebugger debugger(&script_debugger);
		os.initialize_debugging();
		raise(SIGINT);
		EXPECT_EQ(script_debugger.get_lines_left(), 1);
	}
	install(SIG_DFL);
	{
		OS_Unix os;
		StandInEngineDebugger debugger(&script_debugger);
		script_debugger.set_lines_left(-1);
		os.initialize_debugging();
		// The default disposition would end the process: it is not called.
		raise(SIGINT);
		EXPECT_EQ(script_debugger.get_lines_left(), 1);
	}
}

TEST_F(OSUnixDebuggingTest, ThreeArgumentHandlerGetsTheSignalInItsRecord) {
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_sigaction = sigint_info_handler;
	action.sa_flags = SA_SIGINFO;
	sigaction(SIGINT, &action, nullptr);

	OS_Unix os;
	StandInEngineDebugger debugger(&script_debugger);
	os.initialize_debugging();
	raise(SIGINT);
	EXPECT_EQ(script_debugger.get_lines_left(), 1);
	EXPECT_EQ(sigint_info_calls, 1);
	EXPECT_EQ(sigint_info_signal, SIGINT);
}
