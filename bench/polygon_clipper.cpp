// The polygon clipper on typical engine inputs: a tile map's squares merged into outlines, the
// boolean operations of two polygons of a few hundred vertices, and round offsets.

#include "core/math/polygon_clipper.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace PolygonClipper;

namespace {

// Even indices sit on the outer radius and odd ones on the inner, so p_points counts vertices, not
// tips: 100 gives 50 tips. An odd count would put two outer vertices side by side where the path
// closes. The first point is not repeated at the end.
PathD star(int p_points, double p_cx, double p_cy, double p_inner, double p_outer, double p_phase) {
	PathD path;
	for (int i = 0; i < p_points; i++) {
		const double a = p_phase + 2 * M_PI * i / p_points;
		const double r = (i & 1) ? p_inner : p_outer;
		path.push_back(PointD{ p_cx + r * std::cos(a), p_cy + r * std::sin(a) });
	}
	return path;
}

PathsD tiles(int p_side) {
	PathsD paths;
	for (int x = 0; x < p_side; x++) {
		for (int y = 0; y < p_side; y++) {
			// Leave a few tiles out so that holes appear.
			if ((x * 7 + y * 3) % 11 == 0) {
				continue;
			}
			PathD square;
			// Every square winds the same way, so under NON_ZERO neighbours add up instead of
			// cancelling.
			square.push_back(PointD{ x * 16.0, y * 16.0 });
			square.push_back(PointD{ x * 16.0 + 16, y * 16.0 });
			square.push_back(PointD{ x * 16.0 + 16, y * 16.0 + 16 });
			square.push_back(PointD{ x * 16.0, y * 16.0 + 16 });
			paths.push_back(square);
		}
	}
	return paths;
}

void MergeTiles(benchmark::State &p_state) {
	const PathsD input = tiles(int(p_state.range(0)));
	for (auto _ : p_state) {
		PathsD merged = union_paths(input, FillRule::NON_ZERO, 2);
		// Simplifying is timed together with the union.
		for (PathD &path : merged) {
			path = simplify_path(path, 0.01);
		}
		benchmark::DoNotOptimize(merged.ptr());
	}
	p_state.SetLabel(std::to_string(input.size()) + " tiles");
}
BENCHMARK(MergeTiles)->Arg(10)->Arg(40);

void BooleanStars(benchmark::State &p_state) {
	const int points = int(p_state.range(0));
	PathsD a, b;
	a.push_back(star(points, 0, 0, 60, 100, 0));
	// The shift and the small phase keep the second star's edges from coinciding with the first's.
	b.push_back(star(points, 30, 10, 50, 110, 0.01));
	for (auto _ : p_state) {
		// Built inside the loop, so loading both paths is timed too.
		ClipperD clipper(5);
		clipper.set_preserve_collinear(false);
		clipper.add_subject(a);
		clipper.add_clip(b);
		PathsD result;
		clipper.execute(ClipType::INTERSECTION, FillRule::EVEN_ODD, result);
		benchmark::DoNotOptimize(result.ptr());
	}
}
BENCHMARK(BooleanStars)->Arg(100)->Arg(400);

void OffsetRound(benchmark::State &p_state) {
	PathsD input;
	// Tips are about 12.6 apart at 100 points and 3.1 at 400, less than twice the offset of 8, so
	// the offsets of neighbouring spikes overlap.
	input.push_back(star(int(p_state.range(0)), 0, 0, 60, 100, 0));
	for (auto _ : p_state) {
		PathsD result = inflate_paths(input, 8.0, JoinType::ROUND, EndType::POLYGON, 2.0, 5, 25000.0);
		benchmark::DoNotOptimize(result.ptr());
	}
}
BENCHMARK(OffsetRound)->Arg(100)->Arg(400);

} // namespace
