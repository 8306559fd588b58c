// The worker pool and the multithreaded command queue against oneTBB and a plain locked queue,
// side by side, at every thread count from 1 to the core count:
//   GroupTask:   one group of 1e6 tiny elements (a scaled copy of one float each), posted and
//                waited for, against tbb::parallel_for over the same range in an arena of as
//                many threads. The engine calls its element function through a pointer per
//                element (a group body is a per-element function). TBB runs the body twice:
//                CallPerElement calls the same function through the same kind of pointer (the
//                like-for-like comparison), InlinedBody inlines and vectorises the loop (what a
//                hand-written range body gets, out of reach of any per-element interface).
//   SmallTasks:  1e4 independent tasks (a 64-value sum each), posted, then each waited for,
//                against tbb::task_group run/wait in an arena of as many threads.
// CommandQueue:  1e5 commands pushed, then drained on the same thread, against a mutex-guarded
//                std::deque<std::function<void()>> pushed and flushed the same way.
// Inputs change every iteration: the scale, the start offset into the source data and the
// command arguments rotate.

#include "core/object/worker_thread_pool.h"
#include "core/templates/command_queue_mt.h"

#include "bench/variant_bench_setup.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t GROUP_ELEMENTS = 1000000;
constexpr uint32_t SOURCE_SIZE = 1u << 20; // Larger than the group, so offsets can rotate.
constexpr uint32_t SOURCE_MASK = SOURCE_SIZE - 1;
constexpr uint32_t SMALL_TASKS = 10000;
constexpr uint32_t SMALL_TASK_SPAN = 64;
constexpr uint32_t COMMANDS = 100000;

// The data both sides of a group comparison work on.
struct GroupData {
	std::vector<float> source;
	std::vector<float> target;
	float scale = 1.0f;
	uint32_t start = 0;

	GroupData() :
			source(SOURCE_SIZE), target(GROUP_ELEMENTS) {
		for (uint32_t i = 0; i < SOURCE_SIZE; i++) {
			source[i] = float(i % 1021) * 0.5f;
		}
	}
	// Another scale and another start for the next iteration.
	void rotate(uint32_t p_iteration) {
		scale = 1.0f + float(p_iteration % 7) * 0.25f;
		start = (p_iteration * 7919u) & SOURCE_MASK;
	}
	inline void element(uint32_t p_index) {
		target[p_index] = source[(p_index + start) & SOURCE_MASK] * scale;
	}
};

void group_element(void *p_data, uint32_t p_index) {
	static_cast<GroupData *>(p_data)->element(p_index);
}

// One small task: the sum of 64 consecutive source values from its own offset.
struct SmallTask {
	const float *source = nullptr;
	uint32_t offset = 0;
	float sum = 0;
	inline void run() {
		float total = 0;
		for (uint32_t i = 0; i < SMALL_TASK_SPAN; i++) {
			total += source[(offset + i) & SOURCE_MASK];
		}
		sum = total;
	}
};

void small_task(void *p_data) {
	static_cast<SmallTask *>(p_data)->run();
}

void prepare_small_tasks(std::vector<SmallTask> &r_tasks, const GroupData &p_data, uint32_t p_iteration) {
	for (uint32_t i = 0; i < SMALL_TASKS; i++) {
		r_tasks[i].source = p_data.source.data();
		r_tasks[i].offset = (i * 131u + p_iteration * 7919u) & SOURCE_MASK;
	}
}

// ---- Group task ----

void BM_GroupTask_Engine(benchmark::State &state) {
	const int threads = int(state.range(0));
	WorkerThreadPool pool;
	pool.init(threads, 0.3f);
	GroupData data;
	uint32_t iteration = 0;
	for (auto _ : state) {
		data.rotate(iteration++);
		const WorkerThreadPool::GroupID group = pool.add_native_group_task(&group_element, &data, int(GROUP_ELEMENTS), -1, true);
		pool.wait_for_group_task_completion(group);
		benchmark::DoNotOptimize(data.target.data());
	}
	pool.finish();
	state.SetItemsProcessed(int64_t(state.iterations()) * GROUP_ELEMENTS);
}

void BM_GroupTask_TBB_CallPerElement(benchmark::State &state) {
	const int threads = int(state.range(0));
	tbb::task_arena arena(threads);
	GroupData data;
	WorkerThreadPool::NativeGroupFunction function = &group_element;
	benchmark::DoNotOptimize(function); // Opaque from here on: called, never inlined.
	uint32_t iteration = 0;
	for (auto _ : state) {
		data.rotate(iteration++);
		arena.execute([&data, function] {
			tbb::parallel_for(tbb::blocked_range<uint32_t>(0, GROUP_ELEMENTS), [&data, function](const tbb::blocked_range<uint32_t> &p_range) {
				for (uint32_t i = p_range.begin(); i != p_range.end(); i++) {
					function(&data, i);
				}
			});
		});
		benchmark::DoNotOptimize(data.target.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * GROUP_ELEMENTS);
}

void BM_GroupTask_TBB_InlinedBody(benchmark::State &state) {
	const int threads = int(state.range(0));
	tbb::task_arena arena(threads);
	GroupData data;
	uint32_t iteration = 0;
	for (auto _ : state) {
		data.rotate(iteration++);
		arena.execute([&data] {
			tbb::parallel_for(tbb::blocked_range<uint32_t>(0, GROUP_ELEMENTS), [&data](const tbb::blocked_range<uint32_t> &p_range) {
				for (uint32_t i = p_range.begin(); i != p_range.end(); i++) {
					data.element(i);
				}
			});
		});
		benchmark::DoNotOptimize(data.target.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * GROUP_ELEMENTS);
}

// ---- Small independent tasks ----

void BM_SmallTasks_Engine(benchmark::State &state) {
	const int threads = int(state.range(0));
	WorkerThreadPool pool;
	pool.init(threads, 0.3f);
	GroupData data;
	std::vector<SmallTask> tasks(SMALL_TASKS);
	std::vector<WorkerThreadPool::TaskID> ids(SMALL_TASKS);
	uint32_t iteration = 0;
	for (auto _ : state) {
		prepare_small_tasks(tasks, data, iteration++);
		for (uint32_t i = 0; i < SMALL_TASKS; i++) {
			ids[i] = pool.add_native_task(&small_task, &tasks[i], true);
		}
		for (uint32_t i = 0; i < SMALL_TASKS; i++) {
			pool.wait_for_task_completion(ids[i]);
		}
		benchmark::DoNotOptimize(tasks.data());
	}
	pool.finish();
	state.SetItemsProcessed(int64_t(state.iterations()) * SMALL_TASKS);
}

void BM_SmallTasks_TBB(benchmark::State &state) {
	const int threads = int(state.range(0));
	tbb::task_arena arena(threads);
	GroupData data;
	std::vector<SmallTask> tasks(SMALL_TASKS);
	uint32_t iteration = 0;
	for (auto _ : state) {
		prepare_small_tasks(tasks, data, iteration++);
		arena.execute([&tasks] {
			tbb::task_group group;
			for (uint32_t i = 0; i < SMALL_TASKS; i++) {
				SmallTask *task = &tasks[i];
				group.run([task] { task->run(); });
			}
			group.wait();
		});
		benchmark::DoNotOptimize(tasks.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * SMALL_TASKS);
}

// ---- Command queue ----

struct CommandTarget {
	int64_t total = 0;
	void add(int64_t p_value, int32_t p_scale) { total += p_value * p_scale; }
};

void BM_CommandQueue_Engine(benchmark::State &state) {
	CommandQueueMT queue;
	CommandTarget target;
	int64_t base = 0;
	for (auto _ : state) {
		base += 3;
		for (uint32_t i = 0; i < COMMANDS; i++) {
			queue.push(&target, &CommandTarget::add, base + int64_t(i), int32_t(i & 7));
		}
		queue.drain();
		benchmark::DoNotOptimize(target.total);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * COMMANDS);
}

void BM_CommandQueue_StdDeque(benchmark::State &state) {
	std::mutex mutex;
	std::deque<std::function<void()>> commands;
	CommandTarget target;
	int64_t base = 0;
	for (auto _ : state) {
		base += 3;
		for (uint32_t i = 0; i < COMMANDS; i++) {
			const int64_t value = base + int64_t(i);
			const int32_t scale = int32_t(i & 7);
			std::lock_guard<std::mutex> lock(mutex);
			commands.emplace_back([&target, value, scale] { target.add(value, scale); });
		}
		{
			std::lock_guard<std::mutex> lock(mutex);
			while (!commands.empty()) {
				commands.front()();
				commands.pop_front();
			}
		}
		benchmark::DoNotOptimize(target.total);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * COMMANDS);
}

void thread_counts(benchmark::internal::Benchmark *p_benchmark) {
	const int cores = std::max(1, int(std::thread::hardware_concurrency()));
	for (int threads = 1; threads <= cores; threads++) {
		p_benchmark->Arg(threads);
	}
}

} // namespace

BENCHMARK(BM_GroupTask_Engine)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupTask_TBB_CallPerElement)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupTask_TBB_InlinedBody)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTasks_Engine)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTasks_TBB)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommandQueue_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandQueue_StdDeque)->Unit(benchmark::kMillisecond);
