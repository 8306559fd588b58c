// The unshared containers against their standard counterparts, side by side: LocalVector and
// std::vector filling, RBMap and std::map inserting and looking up, List and std::list
// appending and erasing, PagedAllocator (plain and locked) and new/delete for small records.

#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/paged_allocator.h"
#include "core/templates/rb_map.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <new>
#include <vector>

namespace {

// Elements handled per iteration by each benchmark below, and the number of keys generated for the
// maps.
constexpr int FILL = 10000;

// A fixed pseudo-random key sequence, the same for both sides.
int key_at(int p_index) {
	// The product wraps modulo 2^32 before the remainder is taken, so keys lie in 0 to 1000002 in
	// scattered order: index 0 gives 0, 1 gives 427799, 2 gives 901187. Nothing checks for
	// duplicates.
	return int((uint32_t(p_index) * 2654435761u) % 1000003u);
}

// The small record for the allocator benchmarks: twelve floats, 48 bytes.
struct Transform {
	float m[12];
};

// The vector is built and destroyed inside the loop, so its growth from empty and its release are
// timed too.
void LocalVectorPushBack(benchmark::State &p_state) {
	for (auto _ : p_state) {
		LocalVector<int> v;
		for (int i = 0; i < FILL; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.ptr());
	}
}
BENCHMARK(LocalVectorPushBack);

void StdVectorPushBack(benchmark::State &p_state) {
	for (auto _ : p_state) {
		std::vector<int> v;
		for (int i = 0; i < FILL; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.data());
	}
}
BENCHMARK(StdVectorPushBack);

// Here one vector lives across the iterations and is only cleared, in contrast to
// LocalVectorPushBack.
void LocalVectorRefillKeptBlock(benchmark::State &p_state) {
	LocalVector<int> v;
	for (auto _ : p_state) {
		v.clear();
		for (int i = 0; i < FILL; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.ptr());
	}
}
BENCHMARK(LocalVectorRefillKeptBlock);

std::vector<int> tree_keys() {
	std::vector<int> keys(FILL);
	for (int i = 0; i < FILL; i++) {
		keys[size_t(i)] = key_at(i);
	}
	return keys;
}

// Inserts the keys in one shuffle, finds them all in another, erases half in a third; the
// shuffles rotate between iterations.
void RBMapInsertFindErase(benchmark::State &p_state) {
	// Three passes are taken per iteration, so the first uses shuffles 0, 1, 2, the next 3, 4, 5
	// and the third 6, 7, 0.
	RotatingOrders<int> orders(tree_keys(), 8);
	for (auto _ : p_state) {
		RBMap<int, int> map;
		int i = 0;
		for (int p_key : orders.next()) {
			map.insert(p_key, i++);
		}
		int64_t sum = 0;
		for (int p_key : orders.next()) {
			// The result is used without a check, as the loop before inserted every one of these
			// keys.
			sum += map.find(p_key)->value();
		}
		i = 0;
		for (int p_key : orders.next()) {
			// Erases at the odd positions of the pass. The entries left over go with the map at
			// the end of the iteration, within the timed part.
			if (i++ & 1) {
				map.erase(p_key);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(RBMapInsertFindErase);

void StdMapInsertFindErase(benchmark::State &p_state) {
	// Same keys, shuffle count and default seed as the RBMap side, so both maps meet the same
	// orders.
	RotatingOrders<int> orders(tree_keys(), 8);
	for (auto _ : p_state) {
		std::map<int, int> map;
		int i = 0;
		for (int p_key : orders.next()) {
			map.insert_or_assign(p_key, i++);
		}
		int64_t sum = 0;
		for (int p_key : orders.next()) {
			sum += map.find(p_key)->second;
		}
		i = 0;
		for (int p_key : orders.next()) {
			if (i++ & 1) {
				map.erase(p_key);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(StdMapInsertFindErase);

// The map is filled once before the loop; only the walk over its entries is timed.
void RBMapIterate(benchmark::State &p_state) {
	RBMap<int, int> map;
	for (int i = 0; i < FILL; i++) {
		map.insert(key_at(i), i);
	}
	for (auto _ : p_state) {
		int64_t sum = 0;
		for (const auto &e : map) {
			sum += e.value();
		}
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(RBMapIterate);

void StdMapIterate(benchmark::State &p_state) {
	std::map<int, int> map;
	for (int i = 0; i < FILL; i++) {
		map.insert_or_assign(key_at(i), i);
	}
	for (auto _ : p_state) {
		int64_t sum = 0;
		for (const auto &e : map) {
			sum += e.second;
		}
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(StdMapIterate);

void ListPushBackEraseFront(benchmark::State &p_state) {
	for (auto _ : p_state) {
		List<int> list;
		for (int i = 0; i < FILL; i++) {
			list.push_back(i);
		}
		// The loop ends when front() tests false, so the list is emptied one element at a time.
		while (list.front()) {
			list.erase(list.front());
		}
	}
}
BENCHMARK(ListPushBackEraseFront);

void StdListPushBackEraseFront(benchmark::State &p_state) {
	for (auto _ : p_state) {
		std::list<int> list;
		for (int i = 0; i < FILL; i++) {
			list.push_back(i);
		}
		while (!list.empty()) {
			list.pop_front();
		}
	}
}
BENCHMARK(StdListPushBackEraseFront);

// The parameter selects the plain or the locked allocator; both are registered below. The
// allocator outlives the iterations, and records are freed in the order they were allocated.
template <bool locked>
void PagedAllocatorAllocFree(benchmark::State &p_state) {
	PagedAllocator<Transform, locked> allocator;
	std::vector<Transform *> held(FILL);
	for (auto _ : p_state) {
		for (int i = 0; i < FILL; i++) {
			held[size_t(i)] = allocator.alloc();
		}
		for (int i = 0; i < FILL; i++) {
			allocator.free(held[size_t(i)]);
		}
	}
}
BENCHMARK(PagedAllocatorAllocFree<false>);
BENCHMARK(PagedAllocatorAllocFree<true>);

void NewDeleteAllocFree(benchmark::State &p_state) {
	std::vector<Transform *> held(FILL);
	for (auto _ : p_state) {
		for (int i = 0; i < FILL; i++) {
			// The parentheses zero the record. A failed allocation would give null, which delete
			// accepts.
			held[size_t(i)] = new (std::nothrow) Transform();
		}
		for (int i = 0; i < FILL; i++) {
			delete held[size_t(i)];
		}
	}
}
BENCHMARK(NewDeleteAllocFree);

} // namespace
