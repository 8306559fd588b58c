/*
 * Computes hulls of about 200000 points, from random clouds to endless copies of a few positions.
 * large_cases builds the sets together with the counts that their shape determines, and
 * run_large_cases checks structure, counts and enclosure for each. Both run on the thread that the
 * test starts, so building the sets uses the same stack.
 */
#include "core/math/convex_hull.h"

#include "core/math/vector3.h"
#include "tests/core/math/convex_hull_test_helpers.h"
#include "tests/test_threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace convex_hull_test;

namespace {

struct LargeCase {
	const char *name;
	std::vector<Vector3> points;
	int vertices; // -1: any
	// Uses -1 in the same way; a segment counts as one face and a single point as none.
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
			// 7919 shares no factor with 200000, so each multiple of 1/n appears once, in
			// scattered order. The largest product, about 1.58e9, still fits in an int.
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
		// 5 and 8 share no factor, so the index passes through all eight corners.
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
				// 60 * 60 * 56 gives 201600 points, close to n.
				for (int k = 0; k < 56; k++) {
					grid.push_back(Vector3(real_t(i), real_t(j), real_t(k)));
				}
			}
		}
		cases.push_back({ "lattice block", grid, 8, 6 });
	}
	return cases;
}

void run_large_cases() {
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
	}
}

} // namespace

TEST(ConvexHull, LargeInputsRunOnASmallStack) {
	// 200000 points per case on a thread with a 512 KiB stack: the divide and conquer must not
	// grow the call stack with the input.
	run_on_thread_with_stack(512 * 1024, run_large_cases);
}
