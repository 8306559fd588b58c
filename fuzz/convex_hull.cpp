// Builds convex hulls of arbitrary point sets and checks the half-edge structure of the result:
// paired half-edges, closed vertex rings, faces that partition the half-edges and Euler's
// formula. The first byte picks the reading of the rest: raw floats (NaN, infinities and
// subnormals included), or small lattice coordinates full of coplanar and collinear subsets,
// optionally shrunk.

#include "core/math/convex_hull.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

void check_structure(const ConvexHullComputer &p_hull) {
	const int64_t v_count = p_hull.vertices.size();
	const int64_t e_count = p_hull.edges.size();
	const int64_t f_count = p_hull.faces.size();
	check(e_count % 2 == 0);
	std::vector<int64_t> degree(size_t(v_count), 0);
	for (int64_t k = 0; k < e_count; k++) {
		const ConvexHullComputer::Edge &e = p_hull.edges[uint32_t(k)];
		check(e.reverse == ((k % 2 == 0) ? 1 : -1));
		check(e.target_vertex >= 0 && e.target_vertex < v_count);
		check(k + e.next >= 0 && k + e.next < e_count);
		check(e.get_source_vertex() != e.get_target_vertex());
		check(e.get_next_edge_of_vertex()->get_source_vertex() == e.get_source_vertex());
		degree[size_t(e.get_source_vertex())]++;
	}
	std::vector<uint8_t> on_face(size_t(e_count), 0);
	for (int64_t f = 0; f < f_count; f++) {
		const int32_t first = p_hull.faces[uint32_t(f)];
		check(first >= 0 && first < e_count);
		const ConvexHullComputer::Edge *start = &p_hull.edges[uint32_t(first)];
		const ConvexHullComputer::Edge *e = start;
		int64_t steps = 0;
		do {
			const int64_t k = e - p_hull.edges.ptr();
			check(!on_face[size_t(k)]);
			on_face[size_t(k)] = 1;
			e = e->get_next_edge_of_face();
			check(++steps <= e_count);
		} while (e != start);
	}
	for (int64_t k = 0; k < e_count; k++) {
		check(on_face[size_t(k)]);
	}
	if (v_count >= 2) {
		check(v_count - e_count / 2 + f_count == 2);
	} else {
		check(e_count == 0 && f_count == 0);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > 64 * 1024) {
		return 0;
	}
	const uint8_t mode = p_data[0];
	const uint8_t *body = p_data + 1;
	const size_t body_size = p_size - 1;
	std::vector<Vector3> points;
	real_t shrink = 0;
	if (mode & 1) {
		for (size_t i = 0; i + 12 <= body_size; i += 12) {
			float c[3];
			memcpy(c, body + i, sizeof(c));
			points.push_back(Vector3(c[0], c[1], c[2]));
		}
	} else {
		// Coordinates 0 ... 15 from the nibbles: a lattice with many degenerate subsets.
		for (size_t i = 0; i + 2 <= body_size; i += 2) {
			points.push_back(Vector3(real_t(body[i] & 15), real_t(body[i] >> 4), real_t(body[i + 1] & 15)));
		}
		shrink = real_t(mode >> 4) * real_t(0.25);
	}

	ConvexHullComputer hull;
	const real_t result = hull.compute(points.data(), int32_t(points.size()), shrink, (mode & 2) ? real_t(0.5) : real_t(0));
	if (result < 0) {
		check(hull.vertices.is_empty() && hull.edges.is_empty() && hull.faces.is_empty());
		return 0;
	}
	check_structure(hull);
	return 0;
}
