// Partition and triangulation of growing concave polygons (combs of n teeth, 4n points): the
// convex partition (ear clipping plus diagonal removal), the ear clipping alone, the index
// triangulator, and atlas packing of many sizes.

#include "core/math/geometry_2d.h"
#include "core/math/triangulate.h"
#include "core/misc/polypartition.h"
#include "tests/core/math/polygon_fixtures.h"

#include <benchmark/benchmark.h>

namespace {

// Copies the points in their given order, so the winding the partitioner sees is the caller's.
// Init has to come first, since it makes the slots that the loop assigns.
TPPLPoly to_poly(const Vector<Vector2> &p_points) {
	TPPLPoly poly;
	poly.Init(p_points.size());
	for (int64_t i = 0; i < p_points.size(); i++) {
		poly[i] = p_points[i];
	}
	return poly;
}

void ConvexPartitionHM(benchmark::State &p_state) {
	const TPPLPoly poly = to_poly(comb_polygon(int(p_state.range(0))));
	for (auto _ : p_state) {
		// A new list each pass, because the partitioner appends its pieces to the list it is
		// given.
		TPPLPolyList parts;
		benchmark::DoNotOptimize(TPPLPartition::ConvexPartition_HM(&poly, &parts));
	}
	// The argument counts teeth, so 25 is reported as 100 points.
	p_state.counters["points"] = double(poly.GetNumPoints());
}
BENCHMARK(ConvexPartitionHM)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// Uses the same combs as ConvexPartitionHM, so the gap between the two at one argument is roughly
// the cost of removing diagonals.
void TriangulateEC(benchmark::State &p_state) {
	const TPPLPoly poly = to_poly(comb_polygon(int(p_state.range(0))));
	for (auto _ : p_state) {
		TPPLPolyList triangles;
		benchmark::DoNotOptimize(TPPLPartition::Triangulate_EC(&poly, &triangles));
	}
}
BENCHMARK(TriangulateEC)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void TriangulateIndices(benchmark::State &p_state) {
	const Vector<Vector2> points = comb_polygon(int(p_state.range(0)));
	for (auto _ : p_state) {
		// Starts empty each pass, so growing the index array is part of the time.
		Vector<int> indices;
		benchmark::DoNotOptimize(Triangulate::triangulate(points, indices));
	}
}
BENCHMARK(TriangulateIndices)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void MakeAtlas(benchmark::State &p_state) {
	Vector<Vector2i> sizes;
	for (int i = 0; i < p_state.range(0); i++) {
		// The unsigned product wraps, giving scattered but repeatable sizes without a generator.
		// Width comes from the low six bits and height from the six starting at bit 8, both 1 to
		// 64: i = 0 gives 1x1, i = 1 gives 50x58.
		const uint32_t h = uint32_t(i) * 2654435761u;
		sizes.push_back(Vector2i(int(1 + h % 64), int(1 + (h >> 8) % 64)));
	}
	for (auto _ : p_state) {
		Vector<Vector2i> positions;
		Vector2i size;
		Geometry2D::make_atlas(sizes, positions, size);
		benchmark::DoNotOptimize(size);
	}
}
BENCHMARK(MakeAtlas)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
