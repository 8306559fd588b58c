/*
 * Checks a triangle mesh that welds its input points, builds a bounding-box tree over the faces
 * and answers ray and segment queries. Building comes first: a rejected build leaves the mesh not
 * valid, and queries then find nothing. Small hand-made meshes pin down the tree layout, welding,
 * surface indices and the direction of the returned normal. A final test compares the tree search
 * with a plain loop over the welded faces, for both query kinds.
 */
#include "core/math/triangle_mesh.h"

#include "core/misc/pcg32.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Vector<Vector3> faces_of(std::initializer_list<Vector3> p_points) {
	Vector<Vector3> v;
	for (const Vector3 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

// A triangle in the plane z = p_z covering the square -1...1 of x and y, wound either way.
void push_quad_triangle(Vector<Vector3> &r_faces, real_t p_z, bool p_flip) {
	// The long side follows x + y = 2, so it passes through (1, 1) and the whole square fits
	// inside one triangle.
	const Vector3 a(-2, -2, p_z);
	const Vector3 b(4, -2, p_z);
	const Vector3 c(-2, 4, p_z);
	r_faces.push_back(a);
	// Swapping the last two corners reverses the winding but covers the same area.
	r_faces.push_back(p_flip ? c : b);
	r_faces.push_back(p_flip ? b : c);
}

Ref<TriangleMesh> make_mesh(const Vector<Vector3> &p_faces) {
	Ref<TriangleMesh> mesh;
	mesh.instantiate();
	mesh->create_from_faces(p_faces);
	return mesh;
}

} // namespace

TEST(TriangleMesh, CreateRefusesBadPointCounts) {
	Ref<TriangleMesh> mesh;
	mesh.instantiate();
	EXPECT_EQ(mesh->get_class(), String("TriangleMesh"));
	EXPECT_FALSE(mesh->is_valid());
	ErrorCapture ec;
	// Four points leave 4 % 3 = 1 over. An empty list is refused by the same condition, although 0
	// is a multiple of 3.
	EXPECT_FALSE(mesh->create_from_faces(faces_of({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) })));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"!fc || ((fc % 3) != 0)\" is true.");
	EXPECT_EQ(ec.last().function, "create");
	EXPECT_FALSE(mesh->create_from_faces(Vector<Vector3>()));
	EXPECT_EQ(ec.count(), 2u);

	Vector<int32_t> surfaces;
	surfaces.push_back(1);
	// Surface indices are given per point, not per face. One index for three points is refused,
	// while an empty list is accepted.
	mesh->create(faces_of({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }), surfaces);
	EXPECT_EQ(ec.last().error, "Condition \"p_surface_indices.size() && p_surface_indices.size() != p_faces.size()\" is true.");
	EXPECT_FALSE(mesh->is_valid());

	// A failed build after a good one leaves the mesh not valid.
	EXPECT_TRUE(mesh->create_from_faces(faces_of({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) })));
	EXPECT_FALSE(mesh->create_from_faces(faces_of({ Vector3() })));
	Vector3 point, normal;
	// This ray and the segment below would hit the triangle from the earlier good build, so a miss
	// shows that its data is no longer used.
	EXPECT_FALSE(mesh->intersect_ray(Vector3(0.2f, 0.2f, 1), Vector3(0, 0, -1), point, normal));
	EXPECT_FALSE(mesh->intersect_segment(Vector3(0.2f, 0.2f, 1), Vector3(0.2f, 0.2f, -1), point, normal));
	EXPECT_TRUE(mesh->get_faces().is_empty());
	EXPECT_TRUE(mesh->get_faces_packed().is_empty());
	EXPECT_EQ(mesh->intersect_ray_dictionary(Vector3(0.2f, 0.2f, 1), Vector3(0, 0, -1)).size(), 0);
}

TEST(TriangleMesh, SingleTriangleIsOneLeaf) {
	Ref<TriangleMesh> mesh = make_mesh(faces_of({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	ASSERT_TRUE(mesh->is_valid());
	// With one face the root is itself a leaf: it carries the face index, and -1 marks the absent
	// child.
	EXPECT_EQ(mesh->get_bvh().size(), 1);
	EXPECT_EQ(mesh->get_max_depth(), 1);
	EXPECT_EQ(mesh->get_bvh()[0].face_index, 0);
	EXPECT_EQ(mesh->get_bvh()[0].left, -1);
	EXPECT_EQ(mesh->get_bvh()[0].aabb, AABB(Vector3(0, 0, 0), Vector3(1, 1, 0)));

	Vector3 point, normal;
	// Starting at -5, a value no result uses, shows that both outputs were really written. Without
	// surface indices the surface comes back as 0.
	int32_t surface = -5, face = -5;
	ASSERT_TRUE(mesh->intersect_segment(Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, -1), point, normal, &surface, &face));
	EXPECT_TRUE(point.is_equal_approx(Vector3(0.25f, 0.25f, 0)));
	EXPECT_TRUE(normal.is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_EQ(surface, 0);
	EXPECT_EQ(face, 0);
}

TEST(TriangleMesh, TreeShapeOverManyTriangles) {
	Vector<Vector3> faces;
	for (int i = 0; i < 1000; i++) {
		// Lays the triangles out on a 10 x 10 x 10 grid with a spacing of 3. For i = 345 the
		// corner is (5*3, 4*3, 3*3) = (15, 12, 9).
		const Vector3 o(real_t(i % 10) * 3, real_t((i / 10) % 10) * 3, real_t(i / 100) * 3);
		faces.push_back(o);
		faces.push_back(o + Vector3(1, 0, 0));
		faces.push_back(o + Vector3(0, 1, 0));
	}
	Ref<TriangleMesh> mesh = make_mesh(faces);
	ASSERT_TRUE(mesh->is_valid());
	// A binary tree over 1000 leaves needs 999 inner nodes, 1999 in all.
	EXPECT_EQ(mesh->get_bvh().size(), 1999);
	EXPECT_EQ(mesh->get_max_depth(), 11); // ceil(log2(1000)) + 1.
	// The root is the last node stored, and -1 as its face index marks it as an inner node. Its
	// box reaches 9*3 + 1 = 28 in x and y, but only 27 in z because the triangles are flat.
	const TriangleMesh::BVH &root = mesh->get_bvh()[1998];
	EXPECT_EQ(root.face_index, -1);
	EXPECT_EQ(root.aabb, AABB(Vector3(0, 0, 0), Vector3(28, 28, 27)));
	// The leaves fill the front of the array in face order, whatever order the tree groups them
	// in.
	for (int i = 0; i < 1000; i++) {
		EXPECT_EQ(mesh->get_bvh()[i].face_index, i);
	}
}

TEST(TriangleMesh, WeldsPointsThatSnapTogether) {
	// The shared edge's points differ by less than the 0.0001 step and snap to the same place.
	Vector<Vector3> faces = faces_of({
			Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), //
			Vector3(1.00002f, 0, 0), Vector3(1, 1, 0), Vector3(0, 1.00003f, 0), //
	});
	Ref<TriangleMesh> mesh = make_mesh(faces);
	ASSERT_TRUE(mesh->is_valid());
	// Six input points share two places, which leaves four vertices.
	EXPECT_EQ(mesh->get_vertices().size(), 4);
	const TriangleMesh::Triangle &t0 = mesh->get_triangles()[0];
	const TriangleMesh::Triangle &t1 = mesh->get_triangles()[1];
	EXPECT_EQ(t1.indices[0], t0.indices[1]);
	// The first triangle took vertices 0 to 2, so the one new corner gets the next index, 3.
	EXPECT_EQ(t1.indices[1], 3);
	EXPECT_EQ(t1.indices[2], t0.indices[2]);
	const Vector<Face3> welded = mesh->get_faces();
	ASSERT_EQ(welded.size(), 2);
	EXPECT_EQ(welded[1].vertex[0], Vector3(1, 0, 0)); // The snapped point, not the input.
	EXPECT_EQ(welded[1].vertex[2], Vector3(0, 1, 0));
	const Vector<Vector3> packed = mesh->get_faces_packed();
	ASSERT_EQ(packed.size(), 6);
	EXPECT_EQ(packed[3], Vector3(1, 0, 0));
	EXPECT_EQ(packed[4], Vector3(1, 1, 0));
}

TEST(TriangleMesh, SurfaceIndexComesFromTheFirstCorner) {
	Vector<Vector3> faces;
	push_quad_triangle(faces, 0, false);
	push_quad_triangle(faces, 1, false);
	Vector<int32_t> surfaces;
	// One value per point, so the two faces start at entries 0 and 3 and take 7 and 4. The other
	// four values are not used.
	for (int32_t s : { 7, 8, 9, 4, 5, 6 }) {
		surfaces.push_back(s);
	}
	Ref<TriangleMesh> mesh;
	mesh.instantiate();
	mesh->create(faces, surfaces);
	ASSERT_TRUE(mesh->is_valid());
	EXPECT_EQ(mesh->get_triangles()[0].surface_index, 7);
	EXPECT_EQ(mesh->get_triangles()[1].surface_index, 4);
	Vector3 point, normal;
	int32_t surface = -1;
	// Coming down from z = 5, the ray reaches the second triangle at z = 1 first, hence surface 4.
	ASSERT_TRUE(mesh->intersect_ray(Vector3(0, 0, 5), Vector3(0, 0, -1), point, normal, &surface));
	EXPECT_EQ(surface, 4);
}

TEST(TriangleMesh, NearestOfStackedTrianglesWithNormalTowardsTheStart) {
	for (bool flip : { false, true }) {
		SCOPED_TRACE(flip ? "flipped winding" : "plain winding");
		Vector<Vector3> faces;
		push_quad_triangle(faces, 0, flip);
		// The two triangles are always wound in opposite ways. A normal taken straight from the
		// winding would then fail for one of them, whichever way flip is set.
		push_quad_triangle(faces, 2, !flip);
		Ref<TriangleMesh> mesh = make_mesh(faces);
		Vector3 point, normal;
		int32_t face = -1;

		ASSERT_TRUE(mesh->intersect_segment(Vector3(0, 0, 5), Vector3(0, 0, -5), point, normal, nullptr, &face));
		EXPECT_EQ(face, 1);
		EXPECT_TRUE(point.is_equal_approx(Vector3(0, 0, 2)));
		EXPECT_TRUE(normal.is_equal_approx(Vector3(0, 0, 1)));

		// Going up instead, the nearest face is the one at z = 0 and the normal turns round to
		// face the start.
		ASSERT_TRUE(mesh->intersect_segment(Vector3(0, 0, -5), Vector3(0, 0, 5), point, normal, nullptr, &face));
		EXPECT_EQ(face, 0);
		EXPECT_TRUE(normal.is_equal_approx(Vector3(0, 0, -1)));

		// The direction has length 3, so a ray does not need a unit vector. The triangle at z = 0
		// lies behind the start and must not count.
		ASSERT_TRUE(mesh->intersect_ray(Vector3(0, 0, 1), Vector3(0, 0, 3), point, normal, nullptr, &face));
		EXPECT_EQ(face, 1);
		EXPECT_TRUE(normal.is_equal_approx(Vector3(0, 0, -1)));

		// A segment that stops short of both.
		EXPECT_FALSE(mesh->intersect_segment(Vector3(0, 0, 5), Vector3(0, 0, 3), point, normal));
	}
}

TEST(TriangleMesh, ScriptDictionaries) {
	Vector<Vector3> faces;
	push_quad_triangle(faces, 0, false);
	Ref<TriangleMesh> mesh = make_mesh(faces);

	// The ray starts above the triangle and points away. A miss is an empty dictionary rather than
	// one with blank entries.
	const Dictionary miss = mesh->intersect_ray_dictionary(Vector3(0, 0, 1), Vector3(0, 0, 1));
	EXPECT_EQ(miss.size(), 0);

	const Dictionary hit = mesh->intersect_segment_dictionary(Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, -3));
	ASSERT_EQ(hit.size(), 3);
	std::vector<String> keys;
	for (const auto &entry : hit) {
		keys.push_back(String(entry.key));
	}
	// The order of the keys is part of the check, since the dictionary is walked in insertion
	// order.
	EXPECT_EQ(keys, (std::vector<String>{ "position", "normal", "face_index" }));
	EXPECT_TRUE(Vector3(hit["position"]).is_equal_approx(Vector3(0.5f, 0.5f, 0)));
	EXPECT_TRUE(Vector3(hit["normal"]).is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_EQ(int64_t(hit["face_index"]), 0);
	EXPECT_EQ(mesh->intersect_ray_dictionary(Vector3(0.5f, 0.5f, -3), Vector3(0, 0, 1)).size(), 3);
}

TEST(TriangleMesh, MatchesBruteForceOnRandomSoup) {
	pcg32_random_t rng;
	// Fixed seeds repeat the same triangles and queries on each run, so a failing query number can
	// be looked at again.
	pcg32_srandom_r(&rng, 2024, 3);
	auto random_real = [&](real_t p_low, real_t p_high) {
		return p_low + real_t(pcg32_random_r(&rng) % 1000000) / 1000000.0f * (p_high - p_low);
	};
	auto random_point = [&](real_t p_range) {
		return Vector3(random_real(-p_range, p_range), random_real(-p_range, p_range), random_real(-p_range, p_range));
	};

	Vector<Vector3> faces;
	for (int i = 0; i < 600; i++) {
		// Corners stay within 2.5 of a centre on each axis, which makes small triangles spread
		// through a much larger space.
		const Vector3 centre = random_point(20);
		for (int j = 0; j < 3; j++) {
			faces.push_back(centre + random_point(2.5f));
		}
	}
	Ref<TriangleMesh> mesh = make_mesh(faces);
	ASSERT_TRUE(mesh->is_valid());
	// Welding snaps the points, so the reference loop has to use the mesh's own faces. With the
	// raw input, the exact comparison of hit points below could fail.
	const Vector<Face3> welded = mesh->get_faces();

	int hits = 0;
	for (int q = 0; q < 400; q++) {
		const Vector3 from = random_point(25);
		const Vector3 to = random_point(25);
		// Even queries are segments and odd ones are rays through the same kind of points.
		const bool as_ray = (q & 1) != 0;
		const Vector3 dir = to - from;

		// Brute force: every welded face, keeping the smallest projection on the direction.
		const Vector3 n = as_ray ? dir : dir.normalized();
		bool expected_hit = false;
		// Starting values far above what these coordinates can produce. Ray components stay within
		// 50 and points within about 22.5, so a projection is at most about 3400.
		real_t best = as_ray ? real_t(1e20) : real_t(1e10);
		int expected_face = -1;
		Vector3 expected_point;
		for (int i = 0; i < welded.size(); i++) {
			Vector3 p;
			const bool hit = as_ray ? welded[i].intersects_ray(from, dir, &p) : welded[i].intersects_segment(from, to, &p);
			// The strict comparison keeps the lowest face index when two hits are equally near.
			if (hit && n.dot(p) < best) {
				best = n.dot(p);
				expected_hit = true;
				expected_face = i;
				expected_point = p;
			}
		}

		Vector3 point, normal;
		int32_t face = -1;
		const bool got = as_ray ? mesh->intersect_ray(from, dir, point, normal, nullptr, &face) : mesh->intersect_segment(from, to, point, normal, nullptr, &face);
		ASSERT_EQ(got, expected_hit) << "query " << q;
		if (got) {
			hits++;
			EXPECT_EQ(face, expected_face) << "query " << q;
			EXPECT_EQ(point, expected_point) << "query " << q;
			// A normal that faces the start can't point along the direction of travel.
			EXPECT_LE(n.dot(normal), 0.0f);
			// Random triangles are hit from either side, so both signs of the face's plane normal
			// are accepted.
			EXPECT_TRUE(normal.is_equal_approx(welded[face].get_plane(CLOCKWISE).normal) || normal.is_equal_approx(-welded[face].get_plane(CLOCKWISE).normal));
		}
	}
	EXPECT_GT(hits, 50); // The queries do reach the mesh.
}
