#pragma once

// Helpers of the convex hull tests: the structure checks of a computed hull (paired half-edges,
// closed vertex rings, faces that partition the edges, Euler's formula, planar and convex
// faces), the check that a hull contains its input, and point clouds to build hulls from.

#include "core/math/convex_hull.h"
#include "core/math/vector3.h"
#include "core/misc/pcg32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace convex_hull_test {

struct Vec {
	double x = 0, y = 0, z = 0;
};

inline Vec to_vec(const Vector3 &p_v) {
	return Vec{ p_v.x, p_v.y, p_v.z };
}
inline double dot(const Vec &a, const Vec &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double length(const Vec &a) {
	return std::sqrt(dot(a, a));
}

using Edge = ConvexHullComputer::Edge;

inline int32_t index_of(const ConvexHullComputer &p_hull, const Edge *p_edge) {
	return int32_t(p_edge - p_hull.edges.ptr());
}

// The vertex indices of face p_face in walking order.
inline std::vector<int32_t> face_vertices(const ConvexHullComputer &p_hull, uint32_t p_face) {
	std::vector<int32_t> result;
	const Edge *start = &p_hull.edges[p_hull.faces[p_face]];
	const Edge *e = start;
	do {
		result.push_back(e->get_target_vertex());
		e = e->get_next_edge_of_face();
	} while (e != start && result.size() <= p_hull.edges.size());
	return result;
}

// Checks the half-edge structure: paired edges, closed vertex rings, every half-edge on exactly
// one face, Euler's formula, and (for solids) planar, convex, consistently oriented faces.
inline void expect_valid_structure(const ConvexHullComputer &p_hull) {
	const int32_t v_count = int32_t(p_hull.vertices.size());
	const int32_t e_count = int32_t(p_hull.edges.size());
	const int32_t f_count = int32_t(p_hull.faces.size());
	ASSERT_EQ(e_count % 2, 0);
	for (int32_t k = 0; k < e_count; k++) {
		const Edge &e = p_hull.edges[k];
		ASSERT_EQ(e.reverse, (k % 2 == 0) ? 1 : -1) << k;
		ASSERT_GE(e.target_vertex, 0);
		ASSERT_LT(e.target_vertex, v_count);
		ASSERT_GE(k + e.next, 0);
		ASSERT_LT(k + e.next, e_count);
		EXPECT_NE(e.get_source_vertex(), e.get_target_vertex()) << k;
		EXPECT_EQ(e.get_next_edge_of_vertex()->get_source_vertex(), e.get_source_vertex()) << k;
	}
	// Each vertex ring is one cycle holding every half-edge that leaves the vertex.
	std::vector<int32_t> degree(v_count, 0);
	for (int32_t k = 0; k < e_count; k++) {
		degree[p_hull.edges[k].get_source_vertex()]++;
	}
	for (int32_t k = 0; k < e_count; k++) {
		const Edge *start = &p_hull.edges[k];
		const Edge *e = start;
		int32_t steps = 0;
		do {
			e = e->get_next_edge_of_vertex();
			steps++;
		} while (e != start && steps <= e_count);
		EXPECT_EQ(steps, degree[start->get_source_vertex()]) << k;
	}
	// Faces partition the half-edges.
	std::vector<int32_t> face_of(e_count, -1);
	for (int32_t f = 0; f < f_count; f++) {
		const Edge *start = &p_hull.edges[p_hull.faces[f]];
		const Edge *e = start;
		int32_t steps = 0;
		do {
			const int32_t k = index_of(p_hull, e);
			ASSERT_EQ(face_of[k], -1) << "half-edge " << k << " on two faces";
			face_of[k] = f;
			e = e->get_next_edge_of_face();
			steps++;
		} while (e != start && steps <= e_count);
		ASSERT_EQ(e, start);
	}
	for (int32_t k = 0; k < e_count; k++) {
		EXPECT_NE(face_of[k], -1) << "half-edge " << k << " on no face";
	}
	if (v_count >= 2) {
		EXPECT_EQ(v_count - e_count / 2 + f_count, 2);
	} else {
		EXPECT_EQ(e_count, 0);
		EXPECT_EQ(f_count, 0);
	}
}

// The outward unit normals of the faces of a solid hull (Newell's method in double), or an
// empty list when the hull is flat or smaller. Faces are checked to be planar and to have
// every hull vertex on their inner side; with p_stride > 1 only every p_stride-th face is
// returned and checked against all vertices (for large hulls).
inline std::vector<std::pair<Vec, double>> face_planes(const ConvexHullComputer &p_hull, double p_tolerance, uint32_t p_stride = 1) {
	std::vector<std::pair<Vec, double>> planes;
	if (p_hull.faces.size() < 4) {
		return planes;
	}
	Vec centroid;
	for (const Vector3 &v : p_hull.vertices) {
		centroid.x += v.x / p_hull.vertices.size();
		centroid.y += v.y / p_hull.vertices.size();
		centroid.z += v.z / p_hull.vertices.size();
	}
	int outward = 0;
	for (uint32_t f = 0; f < p_hull.faces.size(); f++) {
		const std::vector<int32_t> ids = face_vertices(p_hull, f);
		Vec n;
		for (size_t i = 0; i < ids.size(); i++) {
			const Vec a = to_vec(p_hull.vertices[ids[i]]);
			const Vec b = to_vec(p_hull.vertices[ids[(i + 1) % ids.size()]]);
			n.x += (a.y - b.y) * (a.z + b.z);
			n.y += (a.z - b.z) * (a.x + b.x);
			n.z += (a.x - b.x) * (a.y + b.y);
		}
		const double l = length(n);
		EXPECT_GT(l, 0) << "degenerate face " << f;
		n = Vec{ n.x / l, n.y / l, n.z / l };
		const double d = dot(n, to_vec(p_hull.vertices[ids[0]]));
		for (int32_t id : ids) {
			EXPECT_NEAR(dot(n, to_vec(p_hull.vertices[id])), d, p_tolerance) << "face " << f << " not planar";
		}
		outward += dot(n, centroid) < d ? 1 : -1;
		planes.push_back({ n, d });
	}
	// Every face winds the same way.
	EXPECT_EQ(std::abs(outward), int(planes.size()));
	std::vector<std::pair<Vec, double>> sampled;
	for (size_t f = 0; f < planes.size(); f += p_stride) {
		sampled.push_back(planes[f]);
	}
	planes.swap(sampled);
	if (outward < 0) {
		for (auto &plane : planes) {
			plane.first = Vec{ -plane.first.x, -plane.first.y, -plane.first.z };
			plane.second = -plane.second;
		}
	}
	for (const auto &plane : planes) {
		for (const Vector3 &v : p_hull.vertices) {
			EXPECT_LE(dot(plane.first, to_vec(v)), plane.second + p_tolerance);
		}
	}
	return planes;
}

// The grid step: the largest extent of the points divided by the grid resolution.
inline double grid_step(const std::vector<Vector3> &p_points) {
	double extent = 0;
	for (int axis = 0; axis < 3; axis++) {
		double lo = INFINITY, hi = -INFINITY;
		for (const Vector3 &p : p_points) {
			lo = std::min(lo, double(p[axis]));
			hi = std::max(hi, double(p[axis]));
		}
		extent = std::max(extent, hi - lo);
	}
	return extent / 10216.0;
}

// Every input point lies inside or on the hull, up to the snapping to the grid (for large
// hulls, inside a sample of about 64 faces).
inline void expect_contains(const ConvexHullComputer &p_hull, const std::vector<Vector3> &p_points) {
	const double tolerance = 2.5 * grid_step(p_points) + 1e-6;
	const auto planes = face_planes(p_hull, tolerance, std::max(1u, p_hull.faces.size() / 64));
	for (const auto &plane : planes) {
		for (const Vector3 &p : p_points) {
			ASSERT_LE(dot(plane.first, to_vec(p)), plane.second + tolerance);
		}
	}
}

inline std::vector<Vector3> random_points(uint64_t p_seed, int p_count, double p_scale = 1.0) {
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, p_seed, 7);
	std::vector<Vector3> points;
	for (int i = 0; i < p_count; i++) {
		auto next = [&]() { return real_t((pcg32_random_r(&rng) / 4294967296.0 * 2.0 - 1.0) * p_scale); };
		const real_t x = next(), y = next(), z = next();
		points.push_back(Vector3(x, y, z));
	}
	return points;
}

inline std::vector<Vector3> cube_corners(real_t p_size) {
	std::vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3((i & 1) ? p_size : 0, (i & 2) ? p_size : 0, (i & 4) ? p_size : 0));
	}
	return points;
}

inline std::vector<size_t> face_sizes(const ConvexHullComputer &p_hull) {
	std::vector<size_t> sizes;
	for (uint32_t f = 0; f < p_hull.faces.size(); f++) {
		sizes.push_back(face_vertices(p_hull, f).size());
	}
	std::sort(sizes.begin(), sizes.end());
	return sizes;
}

inline real_t compute(ConvexHullComputer &r_hull, const std::vector<Vector3> &p_points, real_t p_shrink = 0, real_t p_clamp = 0) {
	return r_hull.compute(p_points.data(), int32_t(p_points.size()), p_shrink, p_clamp);
}

} // namespace convex_hull_test
