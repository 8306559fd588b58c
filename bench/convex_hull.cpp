// The exact convex hull on growing point sets: a cloud inside a cube (few hull vertices), points
// on a sphere (most points on the hull) and the polygon-mesh conversion of the sphere's hull.

#include "core/math/convex_hull.h"
#include "core/misc/pcg32.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The generator is seeded the same way on each call, so runs are repeatable, and a smaller set is
// the beginning of a larger one of the same kind.
LocalVector<Vector3> make_points(int64_t p_count, bool p_on_sphere) {
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 12345, 1);
	LocalVector<Vector3> points;
	for (int64_t i = 0; i < p_count; i++) {
		Vector3 p;
		for (int axis = 0; axis < 3; axis++) {
			// Maps a 32-bit draw to -1 up to, before rounding to real_t, just under 1: 3221225472
			// / 2^32 = 0.75, which becomes 0.5.
			p[axis] = real_t(pcg32_random_r(&rng) / 4294967296.0 * 2.0 - 1.0);
		}
		// Normalizing pushes cube points out onto the unit sphere, somewhat denser towards the
		// cube's corners.
		points.push_back(p_on_sphere ? p.normalized() : p);
	}
	return points;
}

void HullOfCloud(benchmark::State &p_state) {
	const LocalVector<Vector3> points = make_points(p_state.range(0), false);
	// One object serves all iterations, which leaves the last result for the face counter below.
	ConvexHullComputer hull;
	for (auto _ : p_state) {
		hull.compute(points.ptr(), int32_t(points.size()), 0, 0);
		benchmark::DoNotOptimize(hull.faces.ptr());
	}
	p_state.counters["faces"] = double(hull.faces.size());
}
BENCHMARK(HullOfCloud)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void HullOfSphere(benchmark::State &p_state) {
	const LocalVector<Vector3> points = make_points(p_state.range(0), true);
	ConvexHullComputer hull;
	for (auto _ : p_state) {
		hull.compute(points.ptr(), int32_t(points.size()), 0, 0);
		benchmark::DoNotOptimize(hull.faces.ptr());
	}
	p_state.counters["faces"] = double(hull.faces.size());
}
BENCHMARK(HullOfSphere)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void HullMeshOfSphere(benchmark::State &p_state) {
	const LocalVector<Vector3> points = make_points(p_state.range(0), true);
	// convex_hull() takes a Vector, so the points are copied over before timing starts.
	Vector<Vector3> input;
	for (const Vector3 &p : points) {
		input.push_back(p);
	}
	for (auto _ : p_state) {
		// A fresh mesh each time, so building and releasing its arrays is included.
		Geometry3D::MeshData mesh;
		ConvexHullComputer::convex_hull(input, mesh);
		benchmark::DoNotOptimize(mesh.faces.ptr());
	}
}
BENCHMARK(HullMeshOfSphere)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
