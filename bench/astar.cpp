// Path finding on a 256 x 256 grid with about a fifth of the cells blocked, corner to corner:
// the grid path finder (plain and with jumping) against a straightforward A* over the same
// cells written here with std::priority_queue (lazy deletion, arrays reset per search), and the
// point-graph path finders (AStar3D, AStar2D) on the same cells joined as an 8-connected graph.
// All use octile step costs and estimates (the graphs their built-in Euclidean distances, which
// agree with octile costs on single steps), and every path is checked against the others once.

#include "core/math/a_star.h"
#include "core/math/a_star_grid_2d.h"
#include "core/math/rect2i.h"
#include "core/variant/array.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr int SIZE = 256;
constexpr int CELLS = SIZE * SIZE;
constexpr float OCTILE_F = 0.41421357f;

// Blocked cells, the same for every benchmark; the corners stay open.
const std::vector<bool> &obstacles() {
	static const std::vector<bool> solid = []() {
		std::vector<bool> cells(CELLS);
		std::mt19937 rng(2024);
		for (int i = 0; i < CELLS; i++) {
			cells[i] = rng() % 100 < 20;
		}
		// A few long walls with gaps, so the path has to wind.
		for (int wall = 1; wall < 8; wall++) {
			const int x = wall * SIZE / 8;
			for (int y = 0; y < SIZE; y++) {
				cells[y * SIZE + x] = (y / 16) % 4 != wall % 4;
			}
		}
		cells[0] = false;
		cells[CELLS - 1] = false;
		return cells;
	}();
	return solid;
}

float octile(int p_ax, int p_ay, int p_bx, int p_by) {
	const float dx = float(std::abs(p_bx - p_ax));
	const float dy = float(std::abs(p_by - p_ay));
	return dx < dy ? OCTILE_F * dx + dy : OCTILE_F * dy + dx;
}

// ---- The baseline: A* over the cells with std::priority_queue ----

struct StdGridAStar {
	const std::vector<bool> &solid;
	std::vector<float> g_score;
	std::vector<int> came_from;
	std::vector<char> closed;

	explicit StdGridAStar(const std::vector<bool> &p_solid) :
			solid(p_solid), g_score(CELLS), came_from(CELLS), closed(CELLS) {}

	std::vector<int> find_path(int p_from, int p_to) {
		std::fill(g_score.begin(), g_score.end(), INFINITY);
		std::fill(closed.begin(), closed.end(), 0);
		using Entry = std::pair<float, int>; // (f_score, cell)
		std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
		const int to_x = p_to % SIZE;
		const int to_y = p_to / SIZE;
		g_score[p_from] = 0;
		came_from[p_from] = -1;
		open.push({ octile(p_from % SIZE, p_from / SIZE, to_x, to_y), p_from });
		while (!open.empty()) {
			const int cell = open.top().second;
			open.pop();
			if (closed[cell]) {
				continue;
			}
			if (cell == p_to) {
				std::vector<int> path;
				for (int c = p_to; c != -1; c = came_from[c]) {
					path.push_back(c);
				}
				std::reverse(path.begin(), path.end());
				return path;
			}
			closed[cell] = 1;
			const int x = cell % SIZE;
			const int y = cell / SIZE;
			for (int dy = -1; dy <= 1; dy++) {
				for (int dx = -1; dx <= 1; dx++) {
					const int nx = x + dx;
					const int ny = y + dy;
					if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= SIZE || ny >= SIZE) {
						continue;
					}
					const int next = ny * SIZE + nx;
					if (solid[next] || closed[next]) {
						continue;
					}
					const float tentative = g_score[cell] + octile(x, y, nx, ny);
					if (tentative < g_score[next]) {
						g_score[next] = tentative;
						came_from[next] = cell;
						open.push({ tentative + octile(nx, ny, to_x, to_y), next });
					}
				}
			}
		}
		return {};
	}
};

// ---- The engine's path finders over the same cells ----

Ref<AStarGrid2D> make_grid(bool p_jumping) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, SIZE, SIZE));
	grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_OCTILE);
	grid->set_default_estimate_heuristic(AStarGrid2D::HEURISTIC_OCTILE);
	grid->set_jumping_enabled(p_jumping);
	grid->update();
	const std::vector<bool> &solid = obstacles();
	for (int i = 0; i < CELLS; i++) {
		if (solid[i]) {
			grid->set_point_solid(Vector2i(i % SIZE, i / SIZE));
		}
	}
	return grid;
}

// Points at the open cells, each joined both ways to its open neighbours in 8 directions.
template <typename TGraph, typename TPosition>
Ref<TGraph> make_graph() {
	Ref<TGraph> graph;
	graph.instantiate();
	graph->reserve_space(CELLS);
	const std::vector<bool> &solid = obstacles();
	for (int i = 0; i < CELLS; i++) {
		if (!solid[i]) {
			if constexpr (std::is_same_v<TPosition, Vector3>) {
				graph->add_point(i, Vector3(real_t(i % SIZE), real_t(i / SIZE), 0));
			} else {
				graph->add_point(i, Vector2(real_t(i % SIZE), real_t(i / SIZE)));
			}
		}
	}
	for (int i = 0; i < CELLS; i++) {
		if (solid[i]) {
			continue;
		}
		const int x = i % SIZE;
		const int y = i / SIZE;
		// Forward neighbours only; each connection is made once, both ways.
		const int forward[4][2] = { { 1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 } };
		for (const auto &d : forward) {
			const int nx = x + d[0];
			const int ny = y + d[1];
			if (nx >= 0 && nx < SIZE && ny < SIZE && !solid[ny * SIZE + nx]) {
				graph->connect_points(i, ny * SIZE + nx);
			}
		}
	}
	return graph;
}

double path_length(const std::vector<Vector2> &p_points) {
	double length = 0;
	for (size_t i = 1; i < p_points.size(); i++) {
		length += std::hypot(double(p_points[i].x - p_points[i - 1].x), double(p_points[i].y - p_points[i - 1].y));
	}
	return length;
}

template <typename TVector>
std::vector<Vector2> plane_points(const Vector<TVector> &p_path) {
	std::vector<Vector2> points;
	for (int i = 0; i < p_path.size(); i++) {
		points.emplace_back(p_path[i].x, p_path[i].y);
	}
	return points;
}

// Once: every path finder finds a path of the same length (the jumping one too, as its jump
// points lie on straight or diagonal runs).
void check_paths_agree() {
	static const bool checked = []() {
		StdGridAStar baseline(obstacles());
		std::vector<Vector2> reference;
		for (int cell : baseline.find_path(0, CELLS - 1)) {
			reference.emplace_back(real_t(cell % SIZE), real_t(cell / SIZE));
		}
		const Vector2i from(0, 0);
		const Vector2i to(SIZE - 1, SIZE - 1);
		const std::vector<Vector2> candidates[] = {
			plane_points(make_grid(false)->get_point_path(from, to)),
			plane_points(make_grid(true)->get_point_path(from, to)),
			plane_points(make_graph<AStar3D, Vector3>()->get_point_path(0, CELLS - 1)),
			plane_points(make_graph<AStar2D, Vector2>()->get_point_path(0, CELLS - 1)),
		};
		const double expected = path_length(reference);
		for (const std::vector<Vector2> &candidate : candidates) {
			if (reference.empty() || std::fabs(path_length(candidate) - expected) > 1e-2) {
				fprintf(stderr, "astar benchmark: path lengths differ (%f against %f)\n", path_length(candidate), expected);
				std::abort();
			}
		}
		return true;
	}();
	(void)checked;
}

void GridAStarGrid2D(benchmark::State &p_state) {
	check_paths_agree();
	Ref<AStarGrid2D> grid = make_grid(false);
	for (auto _ : p_state) {
		Vector<Vector2> path = grid->get_point_path(Vector2i(0, 0), Vector2i(SIZE - 1, SIZE - 1));
		benchmark::DoNotOptimize(path.ptr());
	}
}
BENCHMARK(GridAStarGrid2D)->Unit(benchmark::kMillisecond);

void GridAStarGrid2DJumping(benchmark::State &p_state) {
	check_paths_agree();
	Ref<AStarGrid2D> grid = make_grid(true);
	for (auto _ : p_state) {
		Vector<Vector2> path = grid->get_point_path(Vector2i(0, 0), Vector2i(SIZE - 1, SIZE - 1));
		benchmark::DoNotOptimize(path.ptr());
	}
}
BENCHMARK(GridAStarGrid2DJumping)->Unit(benchmark::kMillisecond);

void GridStdPriorityQueue(benchmark::State &p_state) {
	check_paths_agree();
	StdGridAStar baseline(obstacles());
	for (auto _ : p_state) {
		std::vector<int> path = baseline.find_path(0, CELLS - 1);
		benchmark::DoNotOptimize(path.data());
	}
}
BENCHMARK(GridStdPriorityQueue)->Unit(benchmark::kMillisecond);

void GraphAStar3D(benchmark::State &p_state) {
	check_paths_agree();
	Ref<AStar3D> graph = make_graph<AStar3D, Vector3>();
	for (auto _ : p_state) {
		Vector<int64_t> path = graph->get_id_path(0, CELLS - 1);
		benchmark::DoNotOptimize(path.ptr());
	}
}
BENCHMARK(GraphAStar3D)->Unit(benchmark::kMillisecond);

void GraphAStar2D(benchmark::State &p_state) {
	check_paths_agree();
	Ref<AStar2D> graph = make_graph<AStar2D, Vector2>();
	for (auto _ : p_state) {
		Vector<int64_t> path = graph->get_id_path(0, CELLS - 1);
		benchmark::DoNotOptimize(path.ptr());
	}
}
BENCHMARK(GraphAStar2D)->Unit(benchmark::kMillisecond);

} // namespace
