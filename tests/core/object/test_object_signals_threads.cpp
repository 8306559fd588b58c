#include "core/object/object.h"

#include "core/string/string_name.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/object/signal_doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts the calls of its method "handle" from any thread.
class CountingReceiver : public Object {
public:
	std::atomic<int> *calls = nullptr;

protected:
	bool call_chain(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error, Variant &r_ret) override {
		if (p_method != StringName("handle")) {
			return Object::call_chain(p_method, p_args, p_argcount, r_error, r_ret);
		}
		(*calls)++;
		return true;
	}
	bool has_method_chain(const StringName &p_method) const override {
		return p_method == StringName("handle") || Object::has_method_chain(p_method);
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
