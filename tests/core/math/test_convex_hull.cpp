#include "core/math/convex_hull.h"

#include "core/math/geometry_3d.h"
#include "core/misc/pcg32.h"
#include "core/templates/vector.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

namespace {

struct Vec {
	double x = 0, y = 0, z = 0;
};

Vec to_vec(const Vector3 &p_v) {
	return Vec{ p_v.x, p_v.y, p_v.z };
}
double dot(const Vec &a, const Vec &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(const Vec &a) {
	return std::sqrt(dot(a, a));
}

using Edge = ConvexHullComputer::Edge;

int32_t index_of(const ConvexHullComputer &p_hull, const Edge *p_edge) {
	return int32_t(p_edge - p_hull.edges.ptr());
}

// The vertex indices of face p_face in walking order.
std::vector<int32_t> face_vertices(const ConvexHullComputer &p_hull, uint32_t p_face) {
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
void expect_valid_structure(const ConvexHullComputer &p_hull) {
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
std::vector<std::pair<Vec, double>> face_planes(const ConvexHullComputer &p_hull, double p_tolerance, uint32_t p_stride = 1) {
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
double grid_step(const std::vector<Vector3> &p_points) {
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
void expect_contains(const ConvexHullComputer &p_hull, const std::vector<Vector3> &p_points) {
	const double tolerance = 2.5 * grid_step(p_points) + 1e-6;
	const auto planes = face_planes(p_hull, tolerance, std::max(1u, p_hull.faces.size() / 64));
	for (const auto &plane : planes) {
		for (const Vector3 &p : p_points) {
			ASSERT_LE(dot(plane.first, to_vec(p)), plane.second + tolerance);
		}
	}
}

std::vector<Vector3> random_points(uint64_t p_seed, int p_count, double p_scale = 1.0) {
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

std::vector<Vector3> cube_corners(real_t p_size) {
	std::vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3((i & 1) ? p_size : 0, (i & 2) ? p_size : 0, (i & 4) ? p_size : 0));
	}
	return points;
}

std::vector<size_t> face_sizes(const ConvexHullComputer &p_hull) {
	std::vector<size_t> sizes;
	for (uint32_t f = 0; f < p_hull.faces.size(); f++) {
		sizes.push_back(face_vertices(p_hull, f).size());
	}
	std::sort(sizes.begin(), sizes.end());
	return sizes;
}

real_t compute(ConvexHullComputer &r_hull, const std::vector<Vector3> &p_points, real_t p_shrink = 0, real_t p_clamp = 0) {
	return r_hull.compute(p_points.data(), int32_t(p_points.size()), p_shrink, p_clamp);
}

} // namespace

TEST(ConvexHull, SmallAndDegenerateSetsGiveTheirHull) {
	struct Case {
		const char *name;
		std::vector<Vector3> points;
		uint32_t vertices;
		uint32_t half_edges;
		std::vector<size_t> faces;
	};
	const Case cases[] = {
		{ "one point", { Vector3(1, 2, 3) }, 1, 0, {} },
		{ "copies of one point", std::vector<Vector3>(37, Vector3(-4, 5, 0.5f)), 1, 0, {} },
		{ "two points", { Vector3(0, 0, 0), Vector3(1, 2, 3) }, 2, 2, { 2 } },
		{ "two points on the z axis", { Vector3(0, 0, 0), Vector3(0, 0, 3) }, 2, 2, { 2 } },
		{ "collinear points", { Vector3(0, 0, 0), Vector3(3, 3, 3), Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(1, 1, 1) }, 2, 2, { 2 } },
		{ "triangle", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }, 3, 6, { 3, 3 } },
		{ "square", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) }, 4, 8, { 4, 4 } },
		{ "tetrahedron", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }, 4, 12, { 3, 3, 3, 3 } },
		{ "cube", cube_corners(2), 8, 24, { 4, 4, 4, 4, 4, 4 } },
		{ "cube with duplicated corners", [] { auto p = cube_corners(1); auto q = p; p.insert(p.end(), q.begin(), q.end()); return p; }(), 8, 24, { 4, 4, 4, 4, 4, 4 } },
		{ "points stacked in pairs", { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 1, 0), Vector3(0, 1, 1) }, 6, 18, { 3, 3, 4, 4, 4 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConvexHullComputer hull;
		EXPECT_EQ(compute(hull, c.points), 0);
		EXPECT_EQ(hull.vertices.size(), c.vertices);
		EXPECT_EQ(hull.edges.size(), c.half_edges);
		EXPECT_EQ(face_sizes(hull), c.faces);
		expect_valid_structure(hull);
		expect_contains(hull, c.points);
	}
}

TEST(ConvexHull, EmptyInputGivesEmptyArrays) {
	ConvexHullComputer hull;
	const std::vector<Vector3> tetra = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	compute(hull, tetra);
	ASSERT_EQ(hull.vertices.size(), 4u);
	EXPECT_EQ(hull.compute(nullptr, 0, 0, 0), 0);
	EXPECT_TRUE(hull.vertices.is_empty());
	EXPECT_TRUE(hull.edges.is_empty());
	EXPECT_TRUE(hull.faces.is_empty());
	EXPECT_EQ(hull.compute(tetra.data(), -5, 1, 0), 0);
	EXPECT_TRUE(hull.vertices.is_empty());
}

TEST(ConvexHull, PointsWithoutPositionAreLeftOut) {
	const real_t nan = NAN;
	const real_t inf = INFINITY;
	std::vector<Vector3> points = { Vector3(nan, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, inf, 0),
		Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(-inf, nan, inf) };
	ConvexHullComputer hull;
	compute(hull, points);
	EXPECT_EQ(hull.vertices.size(), 4u);
	EXPECT_EQ(hull.faces.size(), 4u);
	expect_valid_structure(hull);
	for (const Vector3 &v : hull.vertices) {
		EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
	}

	const std::vector<Vector3> only_nan(5, Vector3(nan, nan, nan));
	compute(hull, only_nan);
	EXPECT_TRUE(hull.vertices.is_empty());
	EXPECT_TRUE(hull.faces.is_empty());
}

TEST(ConvexHull, TinyExtentsStayOnTheGrid) {
	// An extent whose grid step is subnormal: the inverse step overflows, the grid must not.
	const std::vector<Vector3> points = { Vector3(0, 0, 0), Vector3(1e-40f, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	ConvexHullComputer hull;
	compute(hull, points);
	expect_valid_structure(hull);
	EXPECT_EQ(hull.faces.size(), 4u);
}

TEST(ConvexHull, ExtentsBeyondTheFloatRangeKeepTheirHull) {
	const std::vector<Vector3> points = { Vector3(-3e38f, 0, 0), Vector3(3e38f, 0, 0), Vector3(0, 2e38f, 0), Vector3(0, 0, 1e38f),
		Vector3(1, 1, 1) };
	ConvexHullComputer hull;
	compute(hull, points);
	expect_valid_structure(hull);
	ASSERT_EQ(hull.vertices.size(), 4u);
	EXPECT_EQ(hull.faces.size(), 4u);
	// Each vertex is within a grid step (6e38 / 10216) of an input corner.
	for (const Vector3 &v : hull.vertices) {
		bool found = false;
		for (int i = 0; i < 4; i++) {
			found = found || (std::abs(double(v.x) - points[i].x) <= 6e34 && std::abs(double(v.y) - points[i].y) <= 6e34 && std::abs(double(v.z) - points[i].z) <= 6e34);
		}
		EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
	}
	// Shrinking works at the same scale.
	std::vector<Vector3> box = cube_corners(2);
	for (Vector3 &p : box) {
		p = Vector3((p.x - 1) * 2e38f, (p.y - 1) * 1e30f, (p.z - 1) * 1e30f);
	}
	EXPECT_EQ(compute(hull, box, 1e29f, 0), 1e29f);
	expect_valid_structure(hull);
	EXPECT_EQ(hull.vertices.size(), 8u);
}

TEST(ConvexHull, VerticesSnapTowardTheBoxMinimum) {
	const std::vector<Vector3> points = random_points(11, 300, 3.0);
	ConvexHullComputer hull;
	compute(hull, points);
	const double step = grid_step(points);
	// Every output vertex is an input point moved toward the minimum corner by under one grid
	// step per axis.
	for (const Vector3 &v : hull.vertices) {
		bool found = false;
		for (const Vector3 &p : points) {
			const double dx = p.x - v.x, dy = p.y - v.y, dz = p.z - v.z;
			if (dx >= -1e-5 && dy >= -1e-5 && dz >= -1e-5 && dx < step + 1e-5 && dy < step + 1e-5 && dz < step + 1e-5) {
				found = true;
				break;
			}
		}
		EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
	}
}

TEST(ConvexHull, FlatInputKeepsTheBoxMinimumOnItsFlatAxis) {
	std::vector<Vector3> points;
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 3, 3);
	for (int i = 0; i < 500; i++) {
		points.push_back(Vector3(pcg32_boundedrand_r(&rng, 1000) / 100.0f, 2.5f, pcg32_boundedrand_r(&rng, 1000) / 50.0f));
	}
	ConvexHullComputer hull;
	compute(hull, points);
	expect_valid_structure(hull);
	ASSERT_EQ(hull.faces.size(), 2u);
	for (const Vector3 &v : hull.vertices) {
		EXPECT_EQ(v.y, 2.5f);
	}
	// The two sides are one polygon each, bounded by every boundary vertex.
	EXPECT_EQ(face_vertices(hull, 0).size(), hull.vertices.size());
	EXPECT_EQ(face_vertices(hull, 1).size(), hull.vertices.size());
}

TEST(ConvexHull, CoplanarPointsOnASolidMakeOneFacePerSide) {
	// A cube sampled on its faces, edges and inside: only the corners remain.
	std::vector<Vector3> points;
	for (int i = 0; i <= 6; i++) {
		for (int j = 0; j <= 6; j++) {
			for (int k = 0; k <= 6; k++) {
				points.push_back(Vector3(i * 0.5f - 1, j * 0.5f - 1, k * 0.5f - 1));
			}
		}
	}
	ConvexHullComputer hull;
	compute(hull, points);
	expect_valid_structure(hull);
	EXPECT_EQ(hull.vertices.size(), 8u);
	EXPECT_EQ(face_sizes(hull), (std::vector<size_t>{ 4, 4, 4, 4, 4, 4 }));
	expect_contains(hull, points);
}

TEST(ConvexHull, RandomCloudsAreEnclosed) {
	const int sizes[] = { 5, 9, 17, 64, 257, 1000, 4099 };
	for (int n : sizes) {
		for (uint64_t seed = 1; seed <= 4; seed++) {
			SCOPED_TRACE(testing::Message() << n << " points, seed " << seed);
			std::vector<Vector3> points = random_points(seed * 1000 + n, n, double(seed));
			ConvexHullComputer hull;
			compute(hull, points);
			expect_valid_structure(hull);
			EXPECT_GE(hull.faces.size(), 4u);
			expect_contains(hull, points);
		}
	}
}

namespace {

// Brute-force hull of lattice points: the facets (supporting planes through three points) and
// the corners of the facet polygons. Exact in 64-bit integers.
struct Lattice {
	int64_t x, y, z;
	bool operator<(const Lattice &b) const { return std::tie(x, y, z) < std::tie(b.x, b.y, b.z); }
	bool operator==(const Lattice &b) const { return x == b.x && y == b.y && z == b.z; }
	Lattice operator-(const Lattice &b) const { return { x - b.x, y - b.y, z - b.z }; }
	Lattice cross(const Lattice &b) const { return { y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x }; }
	int64_t dot(const Lattice &b) const { return x * b.x + y * b.y + z * b.z; }
};

int64_t cross2(const std::pair<int64_t, int64_t> &o, const std::pair<int64_t, int64_t> &a, const std::pair<int64_t, int64_t> &b) {
	return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Strict corners of the 2D convex hull (monotone chain without collinear points).
std::vector<size_t> hull_corners_2d(const std::vector<std::pair<int64_t, int64_t>> &p_points) {
	std::vector<size_t> order(p_points.size());
	std::iota(order.begin(), order.end(), 0);
	std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p_points[a] < p_points[b]; });
	std::vector<size_t> chain(2 * order.size());
	size_t k = 0;
	for (size_t i = 0; i < order.size(); i++) {
		while (k >= 2 && cross2(p_points[chain[k - 2]], p_points[chain[k - 1]], p_points[order[i]]) <= 0) {
			k--;
		}
		chain[k++] = order[i];
	}
	for (size_t i = order.size() - 1, t = k + 1; i-- > 0;) {
		while (k >= t && cross2(p_points[chain[k - 2]], p_points[chain[k - 1]], p_points[order[i]]) <= 0) {
			k--;
		}
		chain[k++] = order[i];
	}
	chain.resize(k - 1);
	return chain;
}

void brute_force_hull(const std::vector<Lattice> &p_points, std::set<Lattice> &r_corners, size_t &r_facets) {
	std::set<std::tuple<int64_t, int64_t, int64_t, int64_t>> planes;
	r_corners.clear();
	const size_t n = p_points.size();
	for (size_t i = 0; i < n; i++) {
		for (size_t j = i + 1; j < n; j++) {
			for (size_t k = j + 1; k < n; k++) {
				Lattice normal = (p_points[j] - p_points[i]).cross(p_points[k] - p_points[i]);
				if (normal.x == 0 && normal.y == 0 && normal.z == 0) {
					continue;
				}
				const int64_t g = std::gcd(std::gcd(std::abs(normal.x), std::abs(normal.y)), std::abs(normal.z));
				normal = { normal.x / g, normal.y / g, normal.z / g };
				int above = 0, below = 0;
				for (const Lattice &p : p_points) {
					const int64_t side = normal.dot(p - p_points[i]);
					above += side > 0;
					below += side < 0;
				}
				if (above && below) {
					continue;
				}
				if (above) {
					normal = { -normal.x, -normal.y, -normal.z };
				}
				const int64_t d = normal.dot(p_points[i]);
				if (!planes.insert({ normal.x, normal.y, normal.z, d }).second) {
					continue;
				}
				// The facet's corners, in the projection that drops the normal's largest axis.
				std::vector<Lattice> on_plane;
				std::vector<std::pair<int64_t, int64_t>> projected;
				for (const Lattice &p : p_points) {
					if (normal.dot(p) == d) {
						on_plane.push_back(p);
						if (std::abs(normal.x) >= std::abs(normal.y) && std::abs(normal.x) >= std::abs(normal.z)) {
							projected.push_back({ p.y, p.z });
						} else if (std::abs(normal.y) >= std::abs(normal.z)) {
							projected.push_back({ p.x, p.z });
						} else {
							projected.push_back({ p.x, p.y });
						}
					}
				}
				for (size_t c : hull_corners_2d(projected)) {
					r_corners.insert(on_plane[c]);
				}
			}
		}
	}
	r_facets = planes.size();
}

} // namespace

TEST(ConvexHull, LatticeCloudsMatchABruteForceHull) {
	// Points of a coarse lattice that the grid reproduces exactly (the box is 10216 wide on
	// every axis, so a grid step is one unit): many coplanar and collinear subsets, and the
	// output positions are the input points themselves.
	const int64_t step = 1277;
	for (uint64_t seed = 1; seed <= 60; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		pcg32_random_t rng;
		pcg32_srandom_r(&rng, seed, 99);
		std::vector<Lattice> lattice = { { 0, 0, 0 }, { 8, 8, 8 } };
		const int count = 4 + int(pcg32_boundedrand_r(&rng, 36));
		const uint32_t range = 3 + pcg32_boundedrand_r(&rng, 7);
		for (int i = 0; i < count; i++) {
			lattice.push_back({ int64_t(pcg32_boundedrand_r(&rng, range)), int64_t(pcg32_boundedrand_r(&rng, range)), int64_t(pcg32_boundedrand_r(&rng, range)) });
		}
		std::vector<Vector3> points;
		for (const Lattice &p : lattice) {
			points.push_back(Vector3(real_t(p.x * step), real_t(p.y * step), real_t(p.z * step)));
		}
		std::sort(lattice.begin(), lattice.end());
		lattice.erase(std::unique(lattice.begin(), lattice.end()), lattice.end());

		std::set<Lattice> corners;
		size_t facets = 0;
		brute_force_hull(lattice, corners, facets);
		if (facets == 0) {
			continue; // All on one line.
		}

		ConvexHullComputer hull;
		compute(hull, points);
		expect_valid_structure(hull);
		std::set<Lattice> found;
		for (const Vector3 &v : hull.vertices) {
			const Lattice p = { int64_t(v.x) / step, int64_t(v.y) / step, int64_t(v.z) / step };
			EXPECT_EQ(Vector3(real_t(p.x * step), real_t(p.y * step), real_t(p.z * step)), v);
			found.insert(p);
		}
		EXPECT_EQ(found.size(), hull.vertices.size());
		EXPECT_TRUE(found == corners);
		EXPECT_EQ(hull.faces.size(), facets);
	}
}

TEST(ConvexHull, SameInputGivesSameOutput) {
	const std::vector<Vector3> points = random_points(5, 2000);
	ConvexHullComputer a, b;
	compute(a, points);
	compute(b, points);
	compute(b, points);
	ASSERT_EQ(a.vertices.size(), b.vertices.size());
	ASSERT_EQ(a.edges.size(), b.edges.size());
	ASSERT_EQ(a.faces.size(), b.faces.size());
	for (uint32_t i = 0; i < a.vertices.size(); i++) {
		EXPECT_EQ(a.vertices[i], b.vertices[i]);
	}
	for (uint32_t i = 0; i < a.edges.size(); i++) {
		EXPECT_EQ(a.edges[i].next, b.edges[i].next);
		EXPECT_EQ(a.edges[i].target_vertex, b.edges[i].target_vertex);
	}
	for (uint32_t i = 0; i < a.faces.size(); i++) {
		EXPECT_EQ(a.faces[i], b.faces[i]);
	}
}

namespace {

struct LargeCase {
	const char *name;
	std::vector<Vector3> points;
	int vertices; // -1: any
	int faces;
};

std::vector<LargeCase> large_cases() {
	const int n = 200000;
	std::vector<LargeCase> cases;
	cases.push_back({ "random cloud", random_points(42, n), -1, -1 });
	{
		std::vector<Vector3> sphere = random_points(43, n);
		for (Vector3 &p : sphere) {
			const real_t l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
			p = Vector3(p.x / l, p.y / l, p.z / l);
		}
		cases.push_back({ "sphere surface", sphere, -1, -1 });
	}
	{
		// Equal extents on every axis keep the snapped points on one line.
		std::vector<Vector3> line;
		for (int i = 0; i < n; i++) {
			const real_t t = real_t((i * 7919) % n) / n;
			line.push_back(Vector3(t, t, t));
		}
		cases.push_back({ "collinear", line, 2, 1 });
	}
	{
		std::vector<Vector3> plane = random_points(44, n);
		for (Vector3 &p : plane) {
			p.z = 0.5f;
		}
		cases.push_back({ "coplanar", plane, -1, 2 });
	}
	cases.push_back({ "one point repeated", std::vector<Vector3>(n, Vector3(1, 2, 3)), 1, 0 });
	{
		std::vector<Vector3> two;
		for (int i = 0; i < n; i++) {
			two.push_back(i % 3 ? Vector3(0, 0, 0) : Vector3(0, 0, 1));
		}
		cases.push_back({ "two points repeated", two, 2, 1 });
	}
	{
		std::vector<Vector3> corners;
		const std::vector<Vector3> cube = cube_corners(1);
		for (int i = 0; i < n; i++) {
			corners.push_back(cube[(i * 5) % 8]);
		}
		cases.push_back({ "cube corners repeated", corners, 8, 6 });
	}
	{
		// A dense lattice: coplanar and collinear everywhere.
		std::vector<Vector3> grid;
		for (int i = 0; i < 60; i++) {
			for (int j = 0; j < 60; j++) {
				for (int k = 0; k < 56; k++) {
					grid.push_back(Vector3(real_t(i), real_t(j), real_t(k)));
				}
			}
		}
		cases.push_back({ "lattice block", grid, 8, 6 });
	}
	return cases;
}

void *run_large_cases(void *p_failures) {
	int &failures = *static_cast<int *>(p_failures);
	for (const LargeCase &c : large_cases()) {
		SCOPED_TRACE(c.name);
		ConvexHullComputer hull;
		compute(hull, c.points);
		expect_valid_structure(hull);
		if (c.vertices >= 0) {
			EXPECT_EQ(int(hull.vertices.size()), c.vertices);
		}
		if (c.faces >= 0) {
			EXPECT_EQ(int(hull.faces.size()), c.faces);
		}
		expect_contains(hull, c.points);
		failures += testing::Test::HasFailure() ? 1 : 0;
	}
	return nullptr;
}

} // namespace

TEST(ConvexHull, LargeInputsRunOnASmallStack) {
	// 200000 points per case on a thread with a 512 KiB stack: the divide and conquer must not
	// grow the call stack with the input.
	pthread_attr_t attributes;
	ASSERT_EQ(pthread_attr_init(&attributes), 0);
	ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
	int failures = 0;
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread, &attributes, run_large_cases, &failures), 0);
	ASSERT_EQ(pthread_join(thread, nullptr), 0);
	pthread_attr_destroy(&attributes);
	EXPECT_EQ(failures, 0);
}

// ---- Shrinking ----

TEST(ConvexHull, ShrinkingACubeMovesEveryFace) {
	std::vector<Vector3> cube = cube_corners(2);
	for (Vector3 &p : cube) {
		p = Vector3(p.x - 1, p.y - 1, p.z - 1);
	}
	ConvexHullComputer hull;
	EXPECT_EQ(compute(hull, cube, 0.5f, 0), 0.5f);
	expect_valid_structure(hull);
	ASSERT_EQ(hull.vertices.size(), 8u);
	EXPECT_EQ(face_sizes(hull), (std::vector<size_t>{ 4, 4, 4, 4, 4, 4 }));
	const double step = 2.0 / 10216;
	for (const Vector3 &v : hull.vertices) {
		EXPECT_NEAR(std::abs(v.x), 0.5, 2 * step) << v.x;
		EXPECT_NEAR(std::abs(v.y), 0.5, 2 * step) << v.y;
		EXPECT_NEAR(std::abs(v.z), 0.5, 2 * step) << v.z;
	}

	// Clamped to a tenth of the distance from the centre to the nearest face.
	EXPECT_NEAR(compute(hull, cube, 0.5f, 0.1f), 0.1f, 1e-4);
	for (const Vector3 &v : hull.vertices) {
		EXPECT_NEAR(std::abs(v.x), 0.9, 2 * step);
	}
}

TEST(ConvexHull, ShrinkingKeepsAConvexHullInsideTheOriginal) {
	for (uint64_t seed = 1; seed <= 6; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		const std::vector<Vector3> points = random_points(seed + 77, 400);
		ConvexHullComputer original;
		compute(original, points);
		const auto planes = face_planes(original, 1e-3);
		ConvexHullComputer shrunk;
		const real_t amount = 0.1f;
		EXPECT_EQ(compute(shrunk, points, amount, 0), amount);
		expect_valid_structure(shrunk);
		face_planes(shrunk, 1e-3);
		for (const Vector3 &v : shrunk.vertices) {
			for (const auto &plane : planes) {
				EXPECT_LE(dot(plane.first, to_vec(v)), plane.second - amount + 1e-3);
			}
		}
	}
}

TEST(ConvexHull, ShrinkingWithoutVolumeDoesNothing) {
	const std::vector<Vector3> flat = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	ConvexHullComputer hull;
	EXPECT_EQ(compute(hull, flat, 0.1f, 0), 0);
	EXPECT_EQ(hull.vertices.size(), 4u);
	EXPECT_EQ(hull.faces.size(), 2u);
	const std::vector<Vector3> single = { Vector3(1, 1, 1) };
	EXPECT_EQ(compute(hull, single, 0.1f, 0.5f), 0);
	EXPECT_EQ(hull.vertices.size(), 1u);
}

TEST(ConvexHull, ShrinkingThroughAThinSlabFails) {
	std::vector<Vector3> slab = cube_corners(4);
	for (Vector3 &p : slab) {
		p.y *= 0.05f; // 4 x 0.2 x 4
	}
	ConvexHullComputer hull;
	EXPECT_LT(compute(hull, slab, 0.5f, 0), 0);
	EXPECT_TRUE(hull.vertices.is_empty());
	EXPECT_TRUE(hull.edges.is_empty());
	EXPECT_TRUE(hull.faces.is_empty());
	// Far beyond the hull: refused, never computed with overflowing coordinates.
	EXPECT_LT(compute(hull, slab, 1e30f, 0), 0);
	EXPECT_TRUE(hull.vertices.is_empty());
}

// ---- Polygon mesh ----

namespace {

Vector<Vector3> to_vector(const std::vector<Vector3> &p_points) {
	Vector<Vector3> result;
	for (const Vector3 &p : p_points) {
		result.push_back(p);
	}
	return result;
}

// Each mesh edge joins two different faces that both list its vertices next to each other;
// every face plane has all vertices on or below it and passes through its own vertices.
void expect_valid_mesh(const Geometry3D::MeshData &p_mesh) {
	const int32_t v_count = int32_t(p_mesh.vertices.size());
	EXPECT_EQ(v_count - int32_t(p_mesh.edges.size()) + int32_t(p_mesh.faces.size()), 2);
	auto face_has_side = [&](int32_t p_face, int32_t p_a, int32_t p_b) {
		const LocalVector<int32_t> &ids = p_mesh.faces[p_face].indices;
		for (uint32_t i = 0; i < ids.size(); i++) {
			const int32_t u = ids[i];
			const int32_t w = ids[(i + 1) % ids.size()];
			if ((u == p_a && w == p_b) || (u == p_b && w == p_a)) {
				return true;
			}
		}
		return false;
	};
	std::set<std::pair<int32_t, int32_t>> seen;
	for (const Geometry3D::MeshData::Edge &e : p_mesh.edges) {
		EXPECT_LT(e.first_vertex, e.second_vertex);
		EXPECT_TRUE(seen.insert({ e.first_vertex, e.second_vertex }).second);
		ASSERT_GE(e.first_face, 0);
		ASSERT_GE(e.second_face, 0);
		EXPECT_NE(e.first_face, e.second_face);
		EXPECT_TRUE(face_has_side(e.first_face, e.first_vertex, e.second_vertex));
		EXPECT_TRUE(face_has_side(e.second_face, e.first_vertex, e.second_vertex));
	}
	for (const Geometry3D::MeshData::Face &f : p_mesh.faces) {
		EXPECT_NEAR(f.plane.normal.length(), 1.0, 1e-5);
		for (int32_t id : f.indices) {
			EXPECT_NEAR(f.plane.normal.dot(p_mesh.vertices[id]), f.plane.d, 1e-4);
		}
		for (const Vector3 &v : p_mesh.vertices) {
			EXPECT_LE(f.plane.normal.dot(v), f.plane.d + 1e-4);
		}
	}
}

} // namespace

TEST(ConvexHullMesh, SolidsGiveOutwardFacesAndSharedEdges) {
	struct Case {
		const char *name;
		std::vector<Vector3> points;
		uint32_t vertices, edges;
		std::vector<size_t> faces;
	};
	std::vector<Vector3> cloud = random_points(9, 700, 2.0);
	const Case cases[] = {
		{ "tetrahedron", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }, 4, 6, { 3, 3, 3, 3 } },
		{ "cube", cube_corners(1), 8, 12, { 4, 4, 4, 4, 4, 4 } },
		{ "cloud", cloud, 0, 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Geometry3D::MeshData mesh;
		ErrorCapture ec;
		EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector(c.points), mesh), OK);
		EXPECT_TRUE(ec.empty());
		if (c.vertices) {
			EXPECT_EQ(mesh.vertices.size(), c.vertices);
			EXPECT_EQ(mesh.edges.size(), c.edges);
			std::vector<size_t> sizes;
			for (const auto &f : mesh.faces) {
				sizes.push_back(f.indices.size());
			}
			std::sort(sizes.begin(), sizes.end());
			EXPECT_EQ(sizes, c.faces);
		}
		expect_valid_mesh(mesh);
	}

	// The cube's faces are its six sides, each normal along one axis away from the centre.
	Geometry3D::MeshData mesh;
	ASSERT_EQ(ConvexHullComputer::convex_hull(to_vector(cube_corners(1)), mesh), OK);
	std::set<std::tuple<int, int, int, int>> planes;
	for (const auto &f : mesh.faces) {
		planes.insert({ int(std::lround(f.plane.normal.x)), int(std::lround(f.plane.normal.y)), int(std::lround(f.plane.normal.z)), int(std::lround(f.plane.d)) });
	}
	const std::set<std::tuple<int, int, int, int>> sides = { { 1, 0, 0, 1 }, { -1, 0, 0, 0 }, { 0, 1, 0, 1 }, { 0, -1, 0, 0 }, { 0, 0, 1, 1 }, { 0, 0, -1, 0 } };
	EXPECT_EQ(planes, sides);
}

TEST(ConvexHullMesh, FlatSetsGiveTwoOppositeFaces) {
	const std::vector<std::vector<Vector3>> sets = {
		{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) },
		{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(0.5f, 0.5f, 0) },
	};
	for (const auto &points : sets) {
		SCOPED_TRACE(points.size());
		Geometry3D::MeshData mesh;
		ErrorCapture ec;
		EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector(points), mesh), OK);
		EXPECT_TRUE(ec.empty());
		const uint32_t corners = points.size() == 3 ? 3 : 4;
		EXPECT_EQ(mesh.vertices.size(), corners);
		EXPECT_EQ(mesh.edges.size(), corners);
		ASSERT_EQ(mesh.faces.size(), 2u);
		EXPECT_EQ(mesh.faces[0].indices.size(), corners);
		EXPECT_EQ(mesh.faces[1].indices.size(), corners);
		EXPECT_EQ(mesh.faces[0].plane.normal, -mesh.faces[1].plane.normal);
		EXPECT_EQ(std::abs(mesh.faces[0].plane.normal.z), 1.0f);
		expect_valid_mesh(mesh);
	}
}

TEST(ConvexHullMesh, PointsAndSegmentsGiveDegenerateMeshes) {
	// One point: a vertex and nothing else.
	Geometry3D::MeshData mesh;
	ErrorCapture ec;
	EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector({ Vector3(1, 2, 3), Vector3(1, 2, 3) }), mesh), OK);
	EXPECT_EQ(mesh.vertices.size(), 1u);
	EXPECT_TRUE(mesh.edges.is_empty());
	EXPECT_TRUE(mesh.faces.is_empty());
	EXPECT_TRUE(ec.empty());

	// Two points, or collinear ones: one edge with the single two-sided face on both sides.
	const std::vector<std::vector<Vector3>> segments = { { Vector3(0, 0, 0), Vector3(1, 2, 3) },
		{ Vector3(0, 0, 0), Vector3(2, 2, 2), Vector3(1, 1, 1), Vector3(0.5f, 0.5f, 0.5f) } };
	for (const auto &points : segments) {
		ec.clear();
		EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector(points), mesh), OK);
		EXPECT_EQ(mesh.vertices.size(), 2u);
		ASSERT_EQ(mesh.edges.size(), 1u);
		EXPECT_EQ(mesh.edges[0].first_face, 0);
		EXPECT_EQ(mesh.edges[0].second_face, 0);
		ASSERT_EQ(mesh.faces.size(), 1u);
		EXPECT_EQ(mesh.faces[0].indices.size(), 2u);
		EXPECT_EQ(mesh.faces[0].plane.normal, Vector3());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Too few vertices per face.");
		EXPECT_EQ(ec.last().function, "convex_hull");
		EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	}
}

TEST(ConvexHullMesh, NoUsablePointFails) {
	Geometry3D::MeshData mesh;
	mesh.vertices.push_back(Vector3(1, 1, 1));
	mesh.faces.resize(2);
	EXPECT_EQ(ConvexHullComputer::convex_hull(Vector<Vector3>(), mesh), FAILED);
	EXPECT_TRUE(mesh.vertices.is_empty());
	EXPECT_TRUE(mesh.edges.is_empty());
	EXPECT_TRUE(mesh.faces.is_empty());

	mesh.vertices.push_back(Vector3(1, 1, 1));
	EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector({ Vector3(NAN, 0, 0), Vector3(0, INFINITY, 0) }), mesh), FAILED);
	EXPECT_TRUE(mesh.vertices.is_empty());
}
