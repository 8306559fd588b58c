/*
 * Feeds hand-picked, random and extreme point sets to a convex hull builder and compares the
 * vertex, half-edge and face arrays with known or separately computed answers. Tests usually call
 * the compute helper, then expect_valid_structure and often expect_contains, and add only the
 * checks their own input needs. Lattice clouds are compared with an exact integer hull found here
 * by brute force. The shrinking tests read compute's return value as the distance applied,
 * negative on failure. The mesh tests go through the static convex_hull, which fills a
 * Geometry3D::MeshData, and check solids and flat sets with expect_valid_mesh.
 */
#include "core/math/convex_hull.h"

#include "core/math/geometry_3d.h"
#include "core/misc/pcg32.h"
#include "core/templates/vector.h"
#include "tests/core/math/convex_hull_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

using namespace convex_hull_test;

TEST(ConvexHull, SmallAndDegenerateSetsGiveTheirHull) {
	struct Case {
		const char *name;
		std::vector<Vector3> points;
		uint32_t vertices;
		// An edge counts once per direction, so this equals the sum of the face sizes: the cube
		// has 12 edges, 24 half-edges and six faces of 4.
		uint32_t half_edges;
		// Compared element by element with face_sizes, so the order matters; rows list the sizes
		// in ascending order.
		std::vector<size_t> faces;
	};
	// The shape of the answer depends on the dimension of the input. A lone point has no edges or
	// faces, a segment has one face made of its two half-edges, a flat set has two faces for its
	// two sides, and only a solid has four or more.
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
		// No shrink amount is given here, so the reported distance is 0 even for inputs that
		// collapse to a point.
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
	// Fills the arrays first, so the empty call below has old results that it must clear.
	compute(hull, tetra);
	ASSERT_EQ(hull.vertices.size(), 4u);
	// A null pointer is fine as long as the count is 0.
	EXPECT_EQ(hull.compute(nullptr, 0, 0, 0), 0);
	EXPECT_TRUE(hull.vertices.is_empty());
	EXPECT_TRUE(hull.edges.is_empty());
	EXPECT_TRUE(hull.faces.is_empty());
	// A negative count is handled like zero, although the pointer refers to four real points; the
	// third argument of 1 does not show up in the return value either.
	EXPECT_EQ(hull.compute(tetra.data(), -5, 1, 0), 0);
	EXPECT_TRUE(hull.vertices.is_empty());
}

TEST(ConvexHull, PointsWithoutPositionAreLeftOut) {
	const real_t nan = NAN;
	const real_t inf = INFINITY;
	// Three of the seven points have a NaN or infinite coordinate. The other four form a
	// tetrahedron, hence four vertices and four faces below.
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

	// With no finite point left the result is empty. The hull object is reused, so the tetrahedron
	// from the previous call has to be gone too.
	const std::vector<Vector3> only_nan(5, Vector3(nan, nan, nan));
	compute(hull, only_nan);
	EXPECT_TRUE(hull.vertices.is_empty());
	EXPECT_TRUE(hull.faces.is_empty());
}

TEST(ConvexHull, TinyExtentsStayOnTheGrid) {
	// An extent whose grid step is subnormal: the inverse step overflows, the grid must not.
	const std::vector<Vector3> points = { Vector3(0, 0, 0), Vector3(1e-40f, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	// The x extent of 1e-40 divided into 10216 steps is about 1e-44, and the inverse of that is
	// far above the largest float.
	ConvexHullComputer hull;
	compute(hull, points);
	expect_valid_structure(hull);
	// Four faces prove that the x axis kept its tiny extent. If it collapsed to zero, the first
	// two points would coincide and the remaining triangle would have only two faces.
	EXPECT_EQ(hull.faces.size(), 4u);
}

TEST(ConvexHull, ExtentsBeyondTheFloatRangeKeepTheirHull) {
	// The x extent is 6e38, more than a float can hold, although each coordinate fits. The point
	// (1, 1, 1) is no corner of the tetrahedron, so four of the five points remain.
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
		// Only the first four points are corners, so the fifth is not accepted as a match. The
		// differences are taken in double because float subtraction could overflow here, and 6e38
		// / 10216 is about 5.9e34, just under the limit of 6e34.
		for (int i = 0; i < 4; i++) {
			found = found || (std::abs(double(v.x) - points[i].x) <= 6e34 && std::abs(double(v.y) - points[i].y) <= 6e34 && std::abs(double(v.z) - points[i].z) <= 6e34);
		}
		EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
	}
	// Shrinking works at the same scale.
	std::vector<Vector3> box = cube_corners(2);
	for (Vector3 &p : box) {
		// Maps the corner coordinates 0 and 2 to -1 and 1 before scaling, which gives a box 4e38
		// wide on x but only 2e30 on y and z.
		p = Vector3((p.x - 1) * 2e38f, (p.y - 1) * 1e30f, (p.z - 1) * 1e30f);
	}
	// The half thickness on y and z is 1e30, so 1e29 fits and is applied in full, leaving a box
	// with eight corners.
	EXPECT_EQ(compute(hull, box, 1e29f, 0), 1e29f);
	expect_valid_structure(hull);
	EXPECT_EQ(hull.vertices.size(), 8u);
}

TEST(ConvexHull, VerticesSnapTowardTheBoxMinimum) {
	const std::vector<Vector3> points = random_points(11, 300, 3.0);
	ConvexHullComputer hull;
	compute(hull, points);
	// The step is used as one bound for the three axes.
	const double step = grid_step(points);
	// Every output vertex is an input point moved toward the minimum corner by under one grid
	// step per axis.
	for (const Vector3 &v : hull.vertices) {
		bool found = false;
		for (const Vector3 &p : points) {
			// Input minus output, so a move toward the minimum gives a positive difference. A
			// point 2.7 steps above the minimum comes out at 2 steps, a difference of 0.7 of a
			// step; rounding to the nearest would give 3 steps and a negative difference. The 1e-5
			// slack covers float rounding.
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
		// The x values run from 0 to 9.99 and z from 0 to 19.98 on a regular raster, so duplicates
		// and collinear runs are likely; y is constant.
		points.push_back(Vector3(pcg32_boundedrand_r(&rng, 1000) / 100.0f, 2.5f, pcg32_boundedrand_r(&rng, 1000) / 50.0f));
	}
	ConvexHullComputer hull;
	compute(hull, points);
	expect_valid_structure(hull);
	ASSERT_EQ(hull.faces.size(), 2u);
	for (const Vector3 &v : hull.vertices) {
		// Compared exactly: an axis without extent must return the box minimum itself, with no
		// rounding from scaling to the grid and back.
		EXPECT_EQ(v.y, 2.5f);
	}
	// The two sides are one polygon each, bounded by every boundary vertex.
	EXPECT_EQ(face_vertices(hull, 0).size(), hull.vertices.size());
	EXPECT_EQ(face_vertices(hull, 1).size(), hull.vertices.size());
}

TEST(ConvexHull, CoplanarPointsOnASolidMakeOneFacePerSide) {
	// A cube sampled on its faces, edges and inside: only the corners remain.
	std::vector<Vector3> points;
	// Seven samples per axis from -1 to 2, 343 points in all. Points of one side share the same
	// coordinate and so snap to the same grid value, which keeps them coplanar.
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
	// A side split into triangles, or a sample kept in the middle of an edge, would change these
	// sizes.
	EXPECT_EQ(face_sizes(hull), (std::vector<size_t>{ 4, 4, 4, 4, 4, 4 }));
	expect_contains(hull, points);
}

TEST(ConvexHull, RandomCloudsAreEnclosed) {
	const int sizes[] = { 5, 9, 17, 64, 257, 1000, 4099 };
	for (int n : sizes) {
		for (uint64_t seed = 1; seed <= 4; seed++) {
			SCOPED_TRACE(testing::Message() << n << " points, seed " << seed);
			// The seeds differ for all 28 combinations of size and seed number, so no two runs
			// start from the same seed.
			std::vector<Vector3> points = random_points(seed * 1000 + n, n, double(seed));
			ConvexHullComputer hull;
			compute(hull, points);
			expect_valid_structure(hull);
			// A solid needs at least four faces; fewer would mean that the cloud was taken for
			// flat.
			EXPECT_GE(hull.faces.size(), 4u);
			expect_contains(hull, points);
		}
	}
}

namespace {

// Brute-force hull of lattice points: the facets (supporting planes through three points) and
// the corners of the facet polygons. Exact in 64-bit integers.
struct Lattice {
	// The test passes coordinates from 0 to 8, so a cross product component stays within 128 and a
	// side test within 3 * 128 * 8 = 3072, far from overflow.
	int64_t x, y, z;
	// Lexicographic by x, y, z. Both std::set and the sort that precedes the removal of duplicates
	// rely on this order.
	bool operator<(const Lattice &b) const { return std::tie(x, y, z) < std::tie(b.x, b.y, b.z); }
	bool operator==(const Lattice &b) const { return x == b.x && y == b.y && z == b.z; }
	Lattice operator-(const Lattice &b) const { return { x - b.x, y - b.y, z - b.z }; }
	Lattice cross(const Lattice &b) const { return { y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x }; }
	int64_t dot(const Lattice &b) const { return x * b.x + y * b.y + z * b.z; }
};

// Positive when o, a, b turn left, negative when they turn right and zero when they lie on one
// line. For (0, 0), (1, 0), (0, 1) it is 1 * 1 - 0 * 0 = 1.
int64_t cross2(const std::pair<int64_t, int64_t> &o, const std::pair<int64_t, int64_t> &a, const std::pair<int64_t, int64_t> &b) {
	return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Strict corners of the 2D convex hull (monotone chain without collinear points).
std::vector<size_t> hull_corners_2d(const std::vector<std::pair<int64_t, int64_t>> &p_points) {
	// Sorts indices instead of points, so the result can address the caller's 3D points as well as
	// their 2D projections.
	std::vector<size_t> order(p_points.size());
	std::iota(order.begin(), order.end(), 0);
	std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p_points[a] < p_points[b]; });
	// The first pass pushes n indices and the second n - 1, so 2n slots are enough. Callers pass
	// at least three points that are not on one line.
	std::vector<size_t> chain(2 * order.size());
	size_t k = 0;
	for (size_t i = 0; i < order.size(); i++) {
		// Zero is popped along with right turns, which removes points inside an edge: for (0, 0),
		// (1, 0), (2, 0) the middle one goes.
		while (k >= 2 && cross2(p_points[chain[k - 2]], p_points[chain[k - 1]], p_points[order[i]]) <= 0) {
			k--;
		}
		chain[k++] = order[i];
	}
	// Walks back over the sorted points to close the other side. The test decrements i before the
	// body runs, so it starts at the second to last point, as the last is already on the chain.
	// The limit t keeps this pass from popping the finished first chain.
	for (size_t i = order.size() - 1, t = k + 1; i-- > 0;) {
		while (k >= t && cross2(p_points[chain[k - 2]], p_points[chain[k - 1]], p_points[order[i]]) <= 0) {
			k--;
		}
		chain[k++] = order[i];
	}
	// The second pass ends on the starting point, which is already at index 0, so the repeated
	// entry is dropped.
	chain.resize(k - 1);
	return chain;
}

// Tries each plane through three points and keeps those with the whole cloud on one side. The cost
// grows with the fourth power of the point count, which is bearable for the at most 41 points used
// here. Points must be distinct.
void brute_force_hull(const std::vector<Lattice> &p_points, std::set<Lattice> &r_corners, size_t &r_facets) {
	std::set<std::tuple<int64_t, int64_t, int64_t, int64_t>> planes;
	r_corners.clear();
	const size_t n = p_points.size();
	for (size_t i = 0; i < n; i++) {
		for (size_t j = i + 1; j < n; j++) {
			for (size_t k = j + 1; k < n; k++) {
				Lattice normal = (p_points[j] - p_points[i]).cross(p_points[k] - p_points[i]);
				// Three points on one line span no plane, and a zero normal would also make the
				// gcd below zero.
				if (normal.x == 0 && normal.y == 0 && normal.z == 0) {
					continue;
				}
				// Reducing by the gcd lets different triples on one plane produce the same key:
				// normals (4, 0, 0) and (2, 0, 0) both become (1, 0, 0).
				const int64_t g = std::gcd(std::gcd(std::abs(normal.x), std::abs(normal.y)), std::abs(normal.z));
				normal = { normal.x / g, normal.y / g, normal.z / g };
				int above = 0, below = 0;
				for (const Lattice &p : p_points) {
					const int64_t side = normal.dot(p - p_points[i]);
					above += side > 0;
					below += side < 0;
				}
				// Points on both sides mean that the plane cuts through the cloud and carries no
				// facet.
				if (above && below) {
					continue;
				}
				// Turns the normal away from the cloud, so triples with opposite winding agree on
				// one key for the facet.
				if (above) {
					normal = { -normal.x, -normal.y, -normal.z };
				}
				const int64_t d = normal.dot(p_points[i]);
				// A facet with more than three points is met once per triple; the failed insert
				// skips the repeats.
				if (!planes.insert({ normal.x, normal.y, normal.z, d }).second) {
					continue;
				}
				// The facet's corners, in the projection that drops the normal's largest axis.
				std::vector<Lattice> on_plane;
				std::vector<std::pair<int64_t, int64_t>> projected;
				for (const Lattice &p : p_points) {
					if (normal.dot(p) == d) {
						// Both lists grow together, so an index into projected also names the
						// point in on_plane.
						on_plane.push_back(p);
						// The largest component is never zero, so dropping its axis maps the plane
						// one to one and corners stay corners. For the normal (0, 0, 1) z is
						// dropped; dropping x instead would flatten the facet to a line.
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
		// These two opposite corners fix the box at 0 to 8 on each axis whatever the random points
		// are, and 8 * 1277 = 10216.
		std::vector<Lattice> lattice = { { 0, 0, 0 }, { 8, 8, 8 } };
		const int count = 4 + int(pcg32_boundedrand_r(&rng, 36));
		// The range is 3 to 9, so coordinates run up to 8 at most and no point leaves the box.
		// Small ranges produce many duplicates.
		const uint32_t range = 3 + pcg32_boundedrand_r(&rng, 7);
		for (int i = 0; i < count; i++) {
			lattice.push_back({ int64_t(pcg32_boundedrand_r(&rng, range)), int64_t(pcg32_boundedrand_r(&rng, range)), int64_t(pcg32_boundedrand_r(&rng, range)) });
		}
		// Built before the duplicates are removed, so the hull gets the raw list in random order
		// while the brute force gets a sorted list of distinct points.
		std::vector<Vector3> points;
		for (const Lattice &p : lattice) {
			points.push_back(Vector3(real_t(p.x * step), real_t(p.y * step), real_t(p.z * step)));
		}
		// std::unique drops only neighbouring equals, so the sort has to come first.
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
			// The integer division above truncates, so multiplying back shows whether the vertex
			// was exactly on the lattice.
			EXPECT_EQ(Vector3(real_t(p.x * step), real_t(p.y * step), real_t(p.z * step)), v);
			found.insert(p);
		}
		// The set merges equal positions, so matching sizes mean that no vertex was emitted twice.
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
	// Computing again into the same object must give the same result as the fresh object a, so
	// leftovers of an earlier run may not influence it.
	compute(b, points);
	// Sizes are asserted before the loops, which index both objects with the bounds of a.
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

// ---- Shrinking ----

TEST(ConvexHull, ShrinkingACubeMovesEveryFace) {
	// Centred on the origin with half width 1, so a face moved inward by d ends up at 1 - d.
	std::vector<Vector3> cube = cube_corners(2);
	for (Vector3 &p : cube) {
		p = Vector3(p.x - 1, p.y - 1, p.z - 1);
	}
	ConvexHullComputer hull;
	// The last argument limits the distance; with 0 the requested amount is applied unchanged.
	EXPECT_EQ(compute(hull, cube, 0.5f, 0), 0.5f);
	expect_valid_structure(hull);
	ASSERT_EQ(hull.vertices.size(), 8u);
	EXPECT_EQ(face_sizes(hull), (std::vector<size_t>{ 4, 4, 4, 4, 4, 4 }));
	// The cube is 2 wide and has 10216 steps per axis, so two steps of tolerance are about 0.0004.
	const double step = 2.0 / 10216;
	for (const Vector3 &v : hull.vertices) {
		EXPECT_NEAR(std::abs(v.x), 0.5, 2 * step) << v.x;
		EXPECT_NEAR(std::abs(v.y), 0.5, 2 * step) << v.y;
		EXPECT_NEAR(std::abs(v.z), 0.5, 2 * step) << v.z;
	}

	// Clamped to a tenth of the distance from the centre to the nearest face.
	EXPECT_NEAR(compute(hull, cube, 0.5f, 0.1f), 0.1f, 1e-4);
	// The nearest face is 1 away from the centre, so the limit is 0.1 * 1 and the requested 0.5 is
	// cut to 0.1. The faces stop at 1 - 0.1 = 0.9.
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
		// One variable is both passed in and compared, so the exact comparison does not depend on
		// how 0.1 rounds.
		const real_t amount = 0.1f;
		EXPECT_EQ(compute(shrunk, points, amount, 0), amount);
		expect_valid_structure(shrunk);
		face_planes(shrunk, 1e-3);
		for (const Vector3 &v : shrunk.vertices) {
			for (const auto &plane : planes) {
				// A shrunk vertex must lie at least the shrink distance behind each original face
				// plane, not merely inside the old hull. The 1e-3 leaves room for snapping.
				EXPECT_LE(dot(plane.first, to_vec(v)), plane.second - amount + 1e-3);
			}
		}
	}
}

TEST(ConvexHull, ShrinkingWithoutVolumeDoesNothing) {
	const std::vector<Vector3> flat = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	ConvexHullComputer hull;
	// Flat input is no failure: the result is 0 rather than a negative value, and the unshrunk
	// hull stays in the arrays.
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
	// Opposite faces are 0.2 apart, so moving each by 0.5 would push them past one another. The
	// negative return is the only sign of failure apart from the empty arrays.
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
	// Euler's formula for closed surfaces. It also holds for flat sets with two sides: a square
	// gives 4 - 4 + 2 = 2.
	EXPECT_EQ(v_count - int32_t(p_mesh.edges.size()) + int32_t(p_mesh.faces.size()), 2);
	// Accepts either direction, since two faces that share an edge may run along it in opposite
	// senses.
	auto face_has_side = [&](int32_t p_face, int32_t p_a, int32_t p_b) {
		const LocalVector<int32_t> &ids = p_mesh.faces[p_face].indices;
		for (uint32_t i = 0; i < ids.size(); i++) {
			const int32_t u = ids[i];
			// The modulo joins the last index to the first, so the closing side is tested too.
			const int32_t w = ids[(i + 1) % ids.size()];
			if ((u == p_a && w == p_b) || (u == p_b && w == p_a)) {
				return true;
			}
		}
		return false;
	};
	std::set<std::pair<int32_t, int32_t>> seen;
	for (const Geometry3D::MeshData::Edge &e : p_mesh.edges) {
		// Ordering the two ends gives an edge a single key, so the set below also catches the same
		// edge stored the other way round.
		EXPECT_LT(e.first_vertex, e.second_vertex);
		EXPECT_TRUE(seen.insert({ e.first_vertex, e.second_vertex }).second);
		// Asserted because the face indices are used to address the face array right after.
		ASSERT_GE(e.first_face, 0);
		ASSERT_GE(e.second_face, 0);
		EXPECT_NE(e.first_face, e.second_face);
		EXPECT_TRUE(face_has_side(e.first_face, e.first_vertex, e.second_vertex));
		EXPECT_TRUE(face_has_side(e.second_face, e.first_vertex, e.second_vertex));
	}
	for (const Geometry3D::MeshData::Face &f : p_mesh.faces) {
		// With a unit normal the plane tests below measure real distances, so 1e-4 is a length.
		EXPECT_NEAR(f.plane.normal.length(), 1.0, 1e-5);
		for (int32_t id : f.indices) {
			EXPECT_NEAR(f.plane.normal.dot(p_mesh.vertices[id]), f.plane.d, 1e-4);
		}
		for (const Vector3 &v : p_mesh.vertices) {
			// This also fixes the direction of the normal: on a solid, an inward one would leave
			// the far vertices above the plane.
			EXPECT_LE(f.plane.normal.dot(v), f.plane.d + 1e-4);
		}
	}
}

} // namespace

TEST(ConvexHullMesh, SolidsGiveOutwardFacesAndSharedEdges) {
	struct Case {
		const char *name;
		std::vector<Vector3> points;
		// A vertex count of zero marks a case whose exact counts are not known; only the general
		// mesh checks run for it.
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
			// Sorted so that the order in which faces are produced does not matter.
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
		// The cube spans 0 to 1, so rounding gives exact set keys. The side at x = 0 has normal
		// (-1, 0, 0) and offset 0, the one at x = 1 has (1, 0, 0) and offset 1.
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
		// The five-point set is a square with its centre, and the centre must not appear as a
		// vertex.
		const uint32_t corners = points.size() == 3 ? 3 : 4;
		EXPECT_EQ(mesh.vertices.size(), corners);
		EXPECT_EQ(mesh.edges.size(), corners);
		ASSERT_EQ(mesh.faces.size(), 2u);
		EXPECT_EQ(mesh.faces[0].indices.size(), corners);
		EXPECT_EQ(mesh.faces[1].indices.size(), corners);
		EXPECT_EQ(mesh.faces[0].plane.normal, -mesh.faces[1].plane.normal);
		// Which of the two sides comes first is left open, so only the size of z is compared.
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
		// The capture outlives the loop pass, so it is cleared to make the count of one below
		// refer to this call alone.
		ec.clear();
		EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector(points), mesh), OK);
		EXPECT_EQ(mesh.vertices.size(), 2u);
		ASSERT_EQ(mesh.edges.size(), 1u);
		EXPECT_EQ(mesh.edges[0].first_face, 0);
		EXPECT_EQ(mesh.edges[0].second_face, 0);
		ASSERT_EQ(mesh.faces.size(), 1u);
		EXPECT_EQ(mesh.faces[0].indices.size(), 2u);
		// Two vertices span no plane, so the normal stays zero. This and the shared face index are
		// why expect_valid_mesh is not applied to segments.
		EXPECT_EQ(mesh.faces[0].plane.normal, Vector3());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Too few vertices per face.");
		EXPECT_EQ(ec.last().function, "convex_hull");
		// The report is only a warning; the call still returns OK and delivers the edge.
		EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	}
}

TEST(ConvexHullMesh, NoUsablePointFails) {
	Geometry3D::MeshData mesh;
	// Puts content into the mesh beforehand, so the checks show that a failing call clears what
	// was there.
	mesh.vertices.push_back(Vector3(1, 1, 1));
	mesh.faces.resize(2);
	EXPECT_EQ(ConvexHullComputer::convex_hull(Vector<Vector3>(), mesh), FAILED);
	EXPECT_TRUE(mesh.vertices.is_empty());
	EXPECT_TRUE(mesh.edges.is_empty());
	EXPECT_TRUE(mesh.faces.is_empty());

	mesh.vertices.push_back(Vector3(1, 1, 1));
	// Neither point is finite, which has to end in the same failure as an empty list.
	EXPECT_EQ(ConvexHullComputer::convex_hull(to_vector({ Vector3(NAN, 0, 0), Vector3(0, INFINITY, 0) }), mesh), FAILED);
	EXPECT_TRUE(mesh.vertices.is_empty());
}
