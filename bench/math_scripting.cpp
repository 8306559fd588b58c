// The math classes as scripts use them: a typical one-line expression, parsed once and
// evaluated per call (and parsed and evaluated per call), against the same computation in C++;
// and a grid path on 256 x 256 cells asked through the script-facing call by name against the
// direct call.

#include "core/math/a_star_grid_2d.h"
#include "core/math/expression.h"
#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/string/string_name.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

const bool math_scripting_ready = []() {
	StringName::setup();
	Variant::register_types();
	// The class names kept in function statics are made first, so that they outlive the
	// clean-up registered after them.
	CoreStringNames::get_singleton();
	memdelete(memnew(Expression));
	memdelete(memnew(AStarGrid2D));
	std::atexit([]() {
		ClassDB::cleanup();
		Variant::unregister_types();
		StringName::cleanup();
	});
	return true;
}();

const char *const MATH_SCRIPTING_TEXT = "sqrt(x * x + y * y) * 2.0";

void BM_ExpressionEvaluateParsed(benchmark::State &state) {
	Ref<Expression> e;
	e.instantiate();
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	e->parse(MATH_SCRIPTING_TEXT, names);
	Array inputs = { 3.0, 4.0 };
	double x = 3.0;
	for (auto _ : state) {
		inputs[0] = x;
		benchmark::DoNotOptimize(e->execute(inputs));
		x += 1e-9;
	}
}
BENCHMARK(BM_ExpressionEvaluateParsed);

void BM_ExpressionParseAndEvaluate(benchmark::State &state) {
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	const Array inputs = { 3.0, 4.0 };
	for (auto _ : state) {
		Ref<Expression> e;
		e.instantiate();
		e->parse(MATH_SCRIPTING_TEXT, names);
		benchmark::DoNotOptimize(e->execute(inputs));
	}
}
BENCHMARK(BM_ExpressionParseAndEvaluate);

void BM_ExpressionSameInCpp(benchmark::State &state) {
	double x = 3.0;
	double y = 4.0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(x);
		benchmark::DoNotOptimize(y);
		benchmark::DoNotOptimize(std::sqrt(x * x + y * y) * 2.0);
	}
}
BENCHMARK(BM_ExpressionSameInCpp);

// A 256 x 256 grid with walls that leave one gap each, alternating ends, so the path winds.
Ref<AStarGrid2D> math_scripting_grid() {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, 256, 256));
	grid->update();
	for (int wall = 1; wall < 8; wall++) {
		const int x = wall * 32;
		const int gap = (wall % 2) ? 250 : 5;
		for (int y = 0; y < 256; y++) {
			if (y != gap) {
				grid->set_point_solid(Vector2i(x, y));
			}
		}
	}
	return grid;
}

void BM_GridPathThroughScriptCall(benchmark::State &state) {
	Ref<AStarGrid2D> grid = math_scripting_grid();
	const Array args = { Vector2i(0, 0), Vector2i(255, 255) };
	for (auto _ : state) {
		benchmark::DoNotOptimize(grid->callv("get_id_path", args));
	}
}
BENCHMARK(BM_GridPathThroughScriptCall)->Unit(benchmark::kMillisecond);

void BM_GridPathDirectCall(benchmark::State &state) {
	Ref<AStarGrid2D> grid = math_scripting_grid();
	for (auto _ : state) {
		benchmark::DoNotOptimize(grid->get_id_path(Vector2i(0, 0), Vector2i(255, 255)));
	}
}
BENCHMARK(BM_GridPathDirectCall)->Unit(benchmark::kMillisecond);

} // namespace
