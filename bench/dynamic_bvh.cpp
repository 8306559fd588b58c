// DynamicBVH over 10,000 moving boxes in a 1000-unit cube: building the tree by inserts, one frame
// of moves (every box updated, with and without an optimisation pass), and box queries against the
// tree after the boxes have moved for a while, with a brute-force scan of the same boxes as the
// baseline for the queries.

#include "core/math/dynamic_bvh.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int BOX_COUNT = 10000;
constexpr int QUERY_COUNT = 1000;
constexpr real_t WORLD = 1000;

struct Body {
	AABB box;
	Vector3 velocity;
	DynamicBVH::ID id;
};

// Boxes 2 to 10 units wide with velocities up to 3 units a frame, bouncing off the world's walls.
struct Scene {
	std::vector<Body> bodies;
	std::vector<AABB> queries;
	DynamicBVH tree;

	Scene() {
		std::mt19937 rng(1234);
		std::uniform_real_distribution<real_t> pos(0, WORLD);
		std::uniform_real_distribution<real_t> size(2, 10);
		std::uniform_real_distribution<real_t> speed(-3, 3);
		bodies.resize(BOX_COUNT);
		for (Body &b : bodies) {
			b.box = AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3(size(rng), size(rng), size(rng)));
			b.velocity = Vector3(speed(rng), speed(rng), speed(rng));
		}
		std::uniform_real_distribution<real_t> query_size(40, 120);
		for (int i = 0; i < QUERY_COUNT; i++) {
			queries.push_back(AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3(query_size(rng), query_size(rng), query_size(rng))));
		}
	}

	void insert_all() {
		for (Body &b : bodies) {
			b.id = tree.insert(b.box, &b);
		}
	}

	void move_all() {
		for (Body &b : bodies) {
			for (int axis = 0; axis < 3; axis++) {
				real_t p = b.box.position[axis] + b.velocity[axis];
				if (p < 0 || p + b.box.size[axis] > WORLD) {
					b.velocity[axis] = -b.velocity[axis];
					p = b.box.position[axis] + b.velocity[axis];
				}
				b.box.position[axis] = p;
			}
			tree.update(b.id, b.box);
		}
	}
};

void BM_DynamicBVH_Insert(benchmark::State &p_state) {
	Scene scene;
	for (auto _ : p_state) {
		scene.tree.clear();
		scene.insert_all();
		benchmark::DoNotOptimize(scene.tree.get_root());
	}
	p_state.SetItemsProcessed(p_state.iterations() * BOX_COUNT);
}
BENCHMARK(BM_DynamicBVH_Insert)->Unit(benchmark::kMillisecond);

// One frame: every box moves and is updated.
void BM_DynamicBVH_UpdateMoving(benchmark::State &p_state) {
	Scene scene;
	scene.insert_all();
	const int passes = int(p_state.range(0));
	for (auto _ : p_state) {
		scene.move_all();
		scene.tree.optimize_incremental(passes);
	}
	p_state.SetItemsProcessed(p_state.iterations() * BOX_COUNT);
}
BENCHMARK(BM_DynamicBVH_UpdateMoving)->Arg(0)->Arg(1)->Arg(64)->ArgName("optimize_passes")->Unit(benchmark::kMillisecond);

// Queries against the tree after 100 frames of motion with one optimisation pass a frame.
void BM_DynamicBVH_Query(benchmark::State &p_state) {
	Scene scene;
	scene.insert_all();
	for (int frame = 0; frame < 100; frame++) {
		scene.move_all();
		scene.tree.optimize_incremental(1);
	}
	int64_t hits = 0;
	for (auto _ : p_state) {
		for (const AABB &q : scene.queries) {
			scene.tree.aabb_query(q, [&](void *) {
				hits++;
				return false;
			});
		}
	}
	benchmark::DoNotOptimize(hits);
	p_state.SetItemsProcessed(p_state.iterations() * QUERY_COUNT);
	p_state.counters["hits_per_query"] = double(hits) / double(p_state.iterations() * QUERY_COUNT);
}
BENCHMARK(BM_DynamicBVH_Query)->Unit(benchmark::kMillisecond);

// The baseline: the same queries over the same moved boxes, each tested against every box.
void BM_BruteForce_Query(benchmark::State &p_state) {
	Scene scene;
	scene.insert_all();
	for (int frame = 0; frame < 100; frame++) {
		scene.move_all();
	}
	std::vector<DynamicBVH::Volume> volumes;
	for (const Body &b : scene.bodies) {
		volumes.push_back(DynamicBVH::volume_from_aabb(b.box));
	}
	int64_t hits = 0;
	for (auto _ : p_state) {
		for (const AABB &q : scene.queries) {
			const DynamicBVH::Volume qv = DynamicBVH::volume_from_aabb(q);
			for (const DynamicBVH::Volume &v : volumes) {
				hits += v.intersects(qv);
			}
		}
	}
	benchmark::DoNotOptimize(hits);
	p_state.SetItemsProcessed(p_state.iterations() * QUERY_COUNT);
	p_state.counters["hits_per_query"] = double(hits) / double(p_state.iterations() * QUERY_COUNT);
}
BENCHMARK(BM_BruteForce_Query)->Unit(benchmark::kMillisecond);

} // namespace
