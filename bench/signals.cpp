// Signals and the deferred-call queue against the libraries and the plain C++ they stand for.
// Every side calls the same member (`add`, which sums its argument) with values that change
// from one emission to the next (a rotating table of 4096 values):
//   Emit/1, Emit/10:   one emission reaching 1 or 10 connected handlers: Object::emit_signal
//                      with member-pointer callables, libsigc++'s signal, Boost.Signals2's.
//                      Emit_EngineNoSignalLock is the engine's emission from an object without
//                      a signal lock (as nodes are): libsigc++ takes no lock either, Boost.Signals2
//                      takes one, Emit_Engine takes the object's recursive signal lock.
//   ConnectDisconnect: connecting one more handler to a signal that has 10 and removing it again.
//   Queue:             pushing 100000 calls with one argument and flushing them: CallQueue
//                      against a std::mutex + std::vector<std::function<void()>> queue written
//                      out here.
// The peers are optional: a library that was not found at configure time is left out.
//
// Run as it is, the process has one thread, and the C library's locks (those of std::mutex,
// Boost.Signals2 and the engine's plain mutexes), the engine's signal lock and its end of an
// emission then skip their atomic instructions. An engine always runs more threads: with
// NEMRA_BENCH_THREADED_PROCESS=1 in the environment a second thread is started (and joined)
// before the benchmarks, so every side pays its atomics as it would there; each benchmark's
// label says "threaded process" then.

#include "bench/object_bench_setup.h"
#include "core/object/callable_method_pointer.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/string/core_string_names.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include "core/os/mutex.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#ifdef NEMRA_BENCH_HAS_SIGCPP
#include <sigc++/sigc++.h>
#endif
#ifdef NEMRA_BENCH_HAS_BOOST_SIGNALS2
#include <boost/signals2/signal.hpp>

#include <exception>

// Built without exceptions, Boost hands its failures here: none is expected in this benchmark.
namespace boost {
void throw_exception(const std::exception &) {
	std::abort();
}
void throw_exception(const std::exception &, const boost::source_location &) {
	std::abort();
}
} // namespace boost
#endif

namespace {

constexpr int SIGNAL_VALUES = 4096;
constexpr int QUEUE_CALLS = 100000;
constexpr int RECEIVERS = 16;

class SignalSink : public Object {
	NMCLASS(SignalSink, Object);

public:
	int64_t sum = 0;
	void add(int64_t p_value) { sum += p_value; }
#ifdef NEMRA_BENCH_HAS_SIGCPP
	// libsigc++ tracks the lifetime of objects that derive from this; kept apart from Object.
	struct Tracked : sigc::trackable {
		SignalSink *sink = nullptr;
		void add(int64_t p_value) { sink->add(p_value); }
	} tracked;
#endif

protected:
	static void _bind_methods() {}
};

// An emitter without a signal lock, as every node is.
class UnlockedSignalSink : public SignalSink {
protected:
	bool _uses_signal_mutex() const override { return false; }
};

const bool signal_tables_ready = object_bench_start([] { register_and_warm<SignalSink>(); });

const bool threaded_process = [] {
	const char *wanted = std::getenv("NEMRA_BENCH_THREADED_PROCESS");
	if (wanted != nullptr && wanted[0] == '1') {
		std::thread([] {}).join();
	}
	return !process_is_single_threaded();
}();

void label_process(benchmark::State &state) {
	if (threaded_process) {
		state.SetLabel("threaded process");
	}
}

const std::vector<int64_t> &signal_values() {
	static const std::vector<int64_t> values = [] {
		std::vector<int64_t> v;
		uint64_t x = 0x9E3779B97F4A7C15ull;
		for (int i = 0; i < SIGNAL_VALUES; i++) {
			x ^= x << 13;
			x ^= x >> 7;
			x ^= x << 17;
			v.push_back(int64_t(x % 100000));
		}
		return v;
	}();
	return values;
}

// The receivers, each with its own sum; the emitters connect the first `count` of them.
struct Receivers {
	std::vector<SignalSink *> sinks;
	Receivers() {
		for (int i = 0; i < RECEIVERS; i++) {
			SignalSink *sink = memnew(SignalSink);
#ifdef NEMRA_BENCH_HAS_SIGCPP
			sink->tracked.sink = sink;
#endif
			sinks.push_back(sink);
		}
	}
	~Receivers() {
		for (SignalSink *sink : sinks) {
			memdelete(sink);
		}
	}
	int64_t total() const {
		int64_t total = 0;
		for (const SignalSink *sink : sinks) {
			total += sink->sum;
		}
		return total;
	}
};

template <typename Emitter>
void emit_engine(benchmark::State &state) {
	label_process(state);
	const int count = int(state.range(0));
	Receivers receivers;
	SignalSink *emitter = memnew(Emitter);
	const StringName fired("fired");
	emitter->add_user_signal(MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
	for (int i = 0; i < count; i++) {
		emitter->connect(fired, callable_mp(receivers.sinks[i], &SignalSink::add));
	}
	const std::vector<int64_t> &values = signal_values();
	size_t next = 0;
	for (auto _ : state) {
		emitter->emit_signal(fired, values[next]);
		next = (next + 1) & (SIGNAL_VALUES - 1);
	}
	benchmark::DoNotOptimize(receivers.total());
	memdelete(emitter);
}

void BM_Emit_Engine(benchmark::State &state) {
	emit_engine<SignalSink>(state);
}

void BM_Emit_EngineNoSignalLock(benchmark::State &state) {
	emit_engine<UnlockedSignalSink>(state);
}

void BM_ConnectDisconnect_Engine(benchmark::State &state) {
	label_process(state);
	Receivers receivers;
	SignalSink *emitter = memnew(SignalSink);
	const StringName fired("fired");
	emitter->add_user_signal(MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
	for (int i = 0; i < 10; i++) {
		emitter->connect(fired, callable_mp(receivers.sinks[i], &SignalSink::add));
	}
	int next = 10;
	for (auto _ : state) {
		const Callable handler = callable_mp(receivers.sinks[next], &SignalSink::add);
		emitter->connect(fired, handler);
		emitter->disconnect(fired, handler);
		next = next + 1 == RECEIVERS ? 10 : next + 1;
	}
	memdelete(emitter);
}

#ifdef NEMRA_BENCH_HAS_SIGCPP
void BM_Emit_Sigcpp(benchmark::State &state) {
	label_process(state);
	const int count = int(state.range(0));
	Receivers receivers;
	sigc::signal<void(int64_t)> fired;
	for (int i = 0; i < count; i++) {
		fired.connect(sigc::mem_fun(receivers.sinks[i]->tracked, &SignalSink::Tracked::add));
	}
	const std::vector<int64_t> &values = signal_values();
	size_t next = 0;
	for (auto _ : state) {
		fired.emit(values[next]);
		next = (next + 1) & (SIGNAL_VALUES - 1);
	}
	benchmark::DoNotOptimize(receivers.total());
}

void BM_ConnectDisconnect_Sigcpp(benchmark::State &state) {
	label_process(state);
	Receivers receivers;
	sigc::signal<void(int64_t)> fired;
	for (int i = 0; i < 10; i++) {
		fired.connect(sigc::mem_fun(receivers.sinks[i]->tracked, &SignalSink::Tracked::add));
	}
	int next = 10;
	for (auto _ : state) {
		sigc::connection connection = fired.connect(sigc::mem_fun(receivers.sinks[next]->tracked, &SignalSink::Tracked::add));
		connection.disconnect();
		next = next + 1 == RECEIVERS ? 10 : next + 1;
	}
}
#endif

#ifdef NEMRA_BENCH_HAS_BOOST_SIGNALS2
void BM_Emit_BoostSignals2(benchmark::State &state) {
	label_process(state);
	const int count = int(state.range(0));
	Receivers receivers;
	boost::signals2::signal<void(int64_t)> fired;
	for (int i = 0; i < count; i++) {
		SignalSink *sink = receivers.sinks[i];
		fired.connect([sink](int64_t p_value) { sink->add(p_value); });
	}
	const std::vector<int64_t> &values = signal_values();
	size_t next = 0;
	for (auto _ : state) {
		fired(values[next]);
		next = (next + 1) & (SIGNAL_VALUES - 1);
	}
	benchmark::DoNotOptimize(receivers.total());
}

void BM_ConnectDisconnect_BoostSignals2(benchmark::State &state) {
	label_process(state);
	Receivers receivers;
	boost::signals2::signal<void(int64_t)> fired;
	for (int i = 0; i < 10; i++) {
		SignalSink *sink = receivers.sinks[i];
		fired.connect([sink](int64_t p_value) { sink->add(p_value); });
	}
	int next = 10;
	for (auto _ : state) {
		SignalSink *sink = receivers.sinks[next];
		boost::signals2::connection connection = fired.connect([sink](int64_t p_value) { sink->add(p_value); });
		connection.disconnect();
		next = next + 1 == RECEIVERS ? 10 : next + 1;
	}
}
#endif

void BM_Queue_Engine(benchmark::State &state) {
	label_process(state);
	CallQueue queue;
	SignalSink *sink = memnew(SignalSink);
	const Callable add = callable_mp(sink, &SignalSink::add);
	const std::vector<int64_t> &values = signal_values();
	size_t start = 0;
	for (auto _ : state) {
		for (int i = 0; i < QUEUE_CALLS; i++) {
			const Variant value = values[(start + size_t(i)) & (SIGNAL_VALUES - 1)];
			const Variant *args[] = { &value };
			queue.push_callablep(add, args, 1);
		}
		queue.flush();
		start += 977;
	}
	benchmark::DoNotOptimize(sink->sum);
	state.SetItemsProcessed(int64_t(state.iterations()) * QUEUE_CALLS);
	memdelete(sink);
}

// The plain queue: a lock taken per push, the calls swapped out and run at the flush.
struct FunctionQueue {
	std::mutex mutex;
	std::vector<std::function<void()>> calls;
	std::vector<std::function<void()>> running;

	void push(std::function<void()> &&p_call) {
		std::lock_guard<std::mutex> lock(mutex);
		calls.push_back(std::move(p_call));
	}
	void flush() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			running.swap(calls);
		}
		for (std::function<void()> &call : running) {
			call();
		}
		running.clear();
	}
};

void BM_Queue_MutexVectorFunction(benchmark::State &state) {
	label_process(state);
	FunctionQueue queue;
	SignalSink *sink = memnew(SignalSink);
	const std::vector<int64_t> &values = signal_values();
	size_t start = 0;
	for (auto _ : state) {
		for (int i = 0; i < QUEUE_CALLS; i++) {
			const int64_t value = values[(start + size_t(i)) & (SIGNAL_VALUES - 1)];
			queue.push([sink, value] { sink->add(value); });
		}
		queue.flush();
		start += 977;
	}
	benchmark::DoNotOptimize(sink->sum);
	state.SetItemsProcessed(int64_t(state.iterations()) * QUEUE_CALLS);
	memdelete(sink);
}

} // namespace

BENCHMARK(BM_Emit_Engine)->Arg(1)->Arg(10);
BENCHMARK(BM_Emit_EngineNoSignalLock)->Arg(1)->Arg(10);
BENCHMARK(BM_ConnectDisconnect_Engine);
#ifdef NEMRA_BENCH_HAS_SIGCPP
BENCHMARK(BM_Emit_Sigcpp)->Arg(1)->Arg(10);
BENCHMARK(BM_ConnectDisconnect_Sigcpp);
#endif
#ifdef NEMRA_BENCH_HAS_BOOST_SIGNALS2
BENCHMARK(BM_Emit_BoostSignals2)->Arg(1)->Arg(10);
BENCHMARK(BM_ConnectDisconnect_BoostSignals2);
#endif
BENCHMARK(BM_Queue_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queue_MutexVectorFunction)->Unit(benchmark::kMillisecond);
