#include "core/object/object.h"

#include "core/object/callable_method_pointer.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/string/string_name.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/object/signal_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts the calls of its method "handle" from any thread.
class CountingReceiver : public Object {
	NMCLASS(CountingReceiver, Object);

public:
	std::atomic<int> *calls = nullptr;

	Variant handle(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		(void)p_args;
		(void)p_argcount;
		r_error.error = Callable::CallError::CALL_OK;
		(*calls)++;
		return Variant();
	}
	// The same through a method-pointer callable.
	void count() { (*calls)++; }

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "handle", &CountingReceiver::handle, MethodInfo("handle"), Vector<Variant>(), false);
	}
};

} // namespace

TEST(ObjectSignals, ConnectingAndEmittingFromSeveralThreads) {
	Emitter *emitter = memnew(Emitter);
	std::atomic<int> calls = 0;
	constexpr int THREADS = 4;
	constexpr int ROUNDS = 200;
	std::vector<CountingReceiver *> receivers;
	for (int t = 0; t < THREADS; t++) {
		receivers.push_back(memnew(CountingReceiver));
		receivers.back()->calls = &calls;
	}
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			const Callable handler(receivers[t], "handle");
			for (int i = 0; i < ROUNDS; i++) {
				EXPECT_EQ(emitter->connect("pressed", handler), OK);
				emitter->emit_signal("pressed");
				EXPECT_TRUE(emitter->_disconnect("pressed", handler));
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	// Each emission calls at least the handler its own thread connected.
	EXPECT_GE(calls.load(), THREADS * ROUNDS);
	EXPECT_EQ(emitter->emit_signal("pressed"), ERR_UNAVAILABLE);
	for (CountingReceiver *receiver : receivers) {
		EXPECT_EQ(incoming_count(receiver), 0);
		memdelete(receiver);
	}
	memdelete(emitter);
}

TEST(ObjectSignals, ManyHandlersSharedByEmissionsWhileOthersConnect) {
	// Eight handlers stay connected, so concurrent emissions run one shared list of them; each
	// thread also connects and disconnects one handler of its own around its emissions, which
	// makes the list be dropped and made again while other emissions still run it.
	Emitter *emitter = memnew(Emitter);
	constexpr int FIXED = 8;
	constexpr int THREADS = 4;
	constexpr int ROUNDS = 200;
	std::atomic<int> fixed_calls = 0;
	std::atomic<int> own_calls = 0;
	std::vector<CountingReceiver *> fixed;
	for (int i = 0; i < FIXED; i++) {
		fixed.push_back(memnew(CountingReceiver));
		fixed.back()->calls = &fixed_calls;
		ASSERT_EQ(emitter->connect("pressed", callable_mp(fixed.back(), &CountingReceiver::count)), OK);
	}
	std::vector<CountingReceiver *> own;
	for (int t = 0; t < THREADS; t++) {
		own.push_back(memnew(CountingReceiver));
		own.back()->calls = &own_calls;
	}
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			for (int i = 0; i < ROUNDS; i++) {
				const Callable handler = callable_mp(own[t], &CountingReceiver::count);
				EXPECT_EQ(emitter->connect("pressed", handler), OK);
				EXPECT_EQ(emitter->emit_signal("pressed"), OK);
				EXPECT_TRUE(emitter->_disconnect("pressed", handler));
				EXPECT_EQ(emitter->emit_signal("pressed"), OK);
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(fixed_calls.load(), FIXED * THREADS * ROUNDS * 2);
	// Each first emission of a round calls at least its own thread's handler.
	EXPECT_GE(own_calls.load(), THREADS * ROUNDS);
	for (CountingReceiver *receiver : own) {
		EXPECT_EQ(incoming_count(receiver), 0);
		memdelete(receiver);
	}
	for (CountingReceiver *receiver : fixed) {
		memdelete(receiver);
	}
	memdelete(emitter);
}

TEST(ObjectSignals, FreedWhileAnotherThreadsEmissionRunsIsReported) {
	// Thread A's handler is running when an emission on the main thread starts and ends; then
	// A's handler frees the emitter. A's emission is still under way, so that is reported.
	Emitter *emitter = memnew(Emitter);
	const std::string text = emitter->to_string().utf8().get_data();
	Journal slow_journal, quick_journal;
	Receiver *slow = memnew(Receiver(&slow_journal, "slow"));
	Receiver *quick = memnew(Receiver(&quick_journal, "quick"));
	ASSERT_EQ(emitter->connect("pressed", Callable(slow, "handle")), OK);
	ASSERT_EQ(emitter->connect("changed", Callable(quick, "handle")), OK);
	std::atomic<bool> slow_entered = false, quick_done = false;
	slow->action = [&]() {
		slow_entered = true;
		while (!quick_done) {
			std::this_thread::yield();
		}
		memdelete(emitter);
	};

	ErrorCapture ec;
	std::thread a([&]() { EXPECT_EQ(emitter->emit_signal("pressed"), OK); });
	while (!slow_entered) {
		std::this_thread::yield();
	}
	EXPECT_EQ(emitter->emit_signal("changed", 1), OK);
	quick_done = true;
	a.join();

	EXPECT_EQ(slow_journal, (Journal{ "slow" }));
	EXPECT_EQ(quick_journal, (Journal{ "quick 1" }));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, freed_while_emitting_text(text));
	memdelete(slow);
	memdelete(quick);
}

TEST(ObjectSignals, BlockingWhileOtherThreadsEmit) {
	Emitter *emitter = memnew(Emitter);
	std::atomic<int> calls = 0;
	CountingReceiver *receiver = memnew(CountingReceiver);
	receiver->calls = &calls;
	ASSERT_EQ(emitter->connect("pressed", Callable(receiver, "handle")), OK);
	constexpr int EMITTERS = 3;
	constexpr int ROUNDS = 500;
	std::atomic<int> emitted = 0, blocked = 0, emitters_running = EMITTERS;
	std::vector<std::thread> threads;
	threads.emplace_back([&]() {
		for (int i = 0; emitters_running > 0; i++) {
			emitter->set_block_signals(i % 2 == 0);
		}
		emitter->set_block_signals(false);
	});
	for (int t = 0; t < EMITTERS; t++) {
		threads.emplace_back([&]() {
			for (int i = 0; i < ROUNDS; i++) {
				const Error result = emitter->emit_signal("pressed");
				EXPECT_TRUE(result == OK || result == ERR_CANT_ACQUIRE_RESOURCE);
				(result == OK ? emitted : blocked)++;
			}
			emitters_running--;
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	// Each emission was either refused whole or called the handler.
	EXPECT_EQ(emitted + blocked, EMITTERS * ROUNDS);
	EXPECT_EQ(calls.load(), emitted.load());
	EXPECT_FALSE(emitter->is_blocking_signals());
	memdelete(emitter);
	memdelete(receiver);
}

TEST(ObjectSignals, EmissionOutlivesAThreadItsHandlerStarts) {
	// The first handler starts a thread and waits for it: the thread changes the running
	// signal's connections and emits it, or frees the emitter. The emission began before that
	// thread existed (the process may have run one thread only until then) and ends after it:
	// the remaining handlers still run, the dropped handler list is freed exactly once, and a
	// freed emitter is reported.
	enum class Other {
		RECONNECTS_AND_EMITS,
		FREES_THE_EMITTER,
	};
	for (const Other other : { Other::RECONNECTS_AND_EMITS, Other::FREES_THE_EMITTER }) {
		SCOPED_TRACE(int(other));
		Journal journal;
		Emitter *emitter = memnew(Emitter);
		const std::string text = emitter->to_string().utf8().get_data();
		Receiver *first = memnew(Receiver(&journal, "first"));
		Receiver *later = memnew(Receiver(&journal, "later"));
		Receiver *added = memnew(Receiver(&journal, "added"));
		const Callable added_handler = callable_mp(added, &Receiver::note);
		ASSERT_EQ(emitter->connect("pressed", callable_mp(first, &Receiver::note)), OK);
		ASSERT_EQ(emitter->connect("pressed", callable_mp(later, &Receiver::note)), OK);
		bool started = false;
		first->action = [&]() {
			if (started) {
				return;
			}
			started = true;
			std::thread([&]() {
				if (other == Other::FREES_THE_EMITTER) {
					memdelete(emitter);
					return;
				}
				EXPECT_EQ(emitter->connect("pressed", added_handler), OK);
				EXPECT_EQ(emitter->emit_signal("pressed"), OK);
				EXPECT_TRUE(emitter->_disconnect("pressed", added_handler));
			}).join();
		};

		ErrorCapture ec;
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		if (other == Other::FREES_THE_EMITTER) {
			EXPECT_EQ(journal, (Journal{ "first", "later" }));
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().error, freed_while_emitting_text(text));
		} else {
			// The thread's emission runs the new list; the outer one goes on with its own.
			EXPECT_EQ(journal, (Journal{ "first", "first", "later", "added", "later" }));
			EXPECT_TRUE(ec.empty());
			journal.clear();
			EXPECT_EQ(emitter->emit_signal("pressed"), OK);
			EXPECT_EQ(journal, (Journal{ "first", "later" }));
			memdelete(emitter);
		}
		EXPECT_EQ(incoming_count(added), 0);
		memdelete(first);
		memdelete(later);
		memdelete(added);
	}
}
