/*
 * Checks Geometry3D, from closest points and hit tests to the planes of simple solids and the
 * meshes built from them. The first tests feed coordinates whose answers can be read off by hand
 * and use marker values to show whether a miss writes to its outputs. The later ones form a chain:
 * build_box_planes supplies plane lists, and the convex mesh functions turn such lists back into
 * corners, faces and edges. Because of that, the order of the box planes matters beyond their own
 * test. Planes have outward normals, with the solid on the side where normal.dot(p) <= d.
 */
#include "core/math/geometry_3d.h"

#include "core/math/aabb.h"
#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

TEST(Geometry3D, ClosestPointsBetweenSegments) {
	// The expected ps lies on the segment p0-p1 and qt on q0-q1.
	struct Case {
		const char *name;
		Vector3 p0, p1, q0, q1;
		Vector3 ps, qt;
	};
	// In the skew row p reaches x = 1 at most while q stays at x = 2 with y from 1 to 3, so both
	// answers are end points. Parallel overlapping segments have many equally near pairs; the row
	// fixes which one is returned, so a change in tie-breaking shows up here.
	const Case cases[] = {
		{ "crossing", Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 1), Vector3(0, 1, 1), Vector3(0, 0, 0), Vector3(0, 0, 1) },
		{ "skew, clamped at both ends", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 1, 1), Vector3(2, 3, 1), Vector3(1, 0, 0), Vector3(2, 1, 1) },
		{ "q end nearest the inside of p", Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(1, 1, 0), Vector3(1, 5, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) },
		{ "p start nearest the inside of q", Vector3(0, 1, 0), Vector3(0, 5, 0), Vector3(-2, 0, 0), Vector3(2, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0) },
		// Parallel overlapping segments: s = 0 and p0 projected onto q.
		{ "parallel overlapping", Vector3(1, 1, 0), Vector3(3, 1, 0), Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(1, 1, 0), Vector3(1, 0, 0) },
		{ "parallel, q before p", Vector3(5, 1, 0), Vector3(7, 1, 0), Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(5, 1, 0), Vector3(4, 0, 0) },
		{ "parallel, q after p", Vector3(-5, 1, 0), Vector3(-3, 1, 0), Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(-3, 1, 0), Vector3(0, 0, 0) },
		{ "both degenerate", Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(4, 5, 6), Vector3(1, 2, 3), Vector3(4, 5, 6) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// No row expects (9, 9, 9), so an output that is never written fails.
		Vector3 ps(9, 9, 9);
		Vector3 qt(9, 9, 9);
		Geometry3D::get_closest_points_between_segments(c.p0, c.p1, c.q0, c.q1, ps, qt);
		EXPECT_TRUE(ps.is_equal_approx(c.ps)) << utf8_of(String(ps));
		EXPECT_TRUE(qt.is_equal_approx(c.qt)) << utf8_of(String(qt));
	}
}

TEST(Geometry3D, SegmentIntersectsSphere) {
	const Vector3 centre(0, 0, 0);
	Vector3 point;
	Vector3 normal;
	// The line enters at x = -1 and leaves at x = 1; the entry is the one reported. The normal
	// points out of the sphere, against the direction of travel.
	ASSERT_TRUE(Geometry3D::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), centre, 1, &point, &normal));
	EXPECT_EQ(point, Vector3(-1, 0, 0));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));
	// With a radius of 2 the point and the normal differ, which shows that the normal is scaled to
	// length 1.
	ASSERT_TRUE(Geometry3D::segment_intersects_sphere(Vector3(0, 3, 0), Vector3(0, -3, 0), Vector3(0, 0, 0), 2, &point, &normal));
	EXPECT_EQ(point, Vector3(0, 2, 0));
	EXPECT_EQ(normal, Vector3(0, 1, 0));
	EXPECT_TRUE(Geometry3D::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), centre, 1));

	// The hits above have overwritten both outputs, so they are reset before the misses.
	point = Vector3(9, 9, 9);
	normal = Vector3(9, 9, 9);
	// Starting inside: the entry lies behind the start.
	EXPECT_FALSE(Geometry3D::segment_intersects_sphere(Vector3(0.5f, 0, 0), Vector3(5, 0, 0), centre, 1, &point, &normal));
	// Too short, passing beside, just grazing, degenerate.
	EXPECT_FALSE(Geometry3D::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(-2, 0, 0), centre, 1, &point, &normal));
	EXPECT_FALSE(Geometry3D::segment_intersects_sphere(Vector3(-5, 2, 0), Vector3(5, 2, 0), centre, 1, &point, &normal));
	// The line passes at a distance of exactly 1, equal to the radius. Touching at one point does
	// not count as a hit.
	EXPECT_FALSE(Geometry3D::segment_intersects_sphere(Vector3(-5, 1, 0), Vector3(5, 1, 0), centre, 1, &point, &normal));
	// A segment of no length has no direction, so it misses even though its point lies on the
	// surface.
	EXPECT_FALSE(Geometry3D::segment_intersects_sphere(Vector3(-1, 0, 0), Vector3(-1, 0, 0), centre, 1, &point, &normal));
	// Checked once after all the misses: any one of them writing to the outputs would show here.
	EXPECT_EQ(point, Vector3(9, 9, 9));
	EXPECT_EQ(normal, Vector3(9, 9, 9));
}

// The triangle lies in the plane z = 0 with its long edge on x + y = 2, so hits along z keep x and
// y. At (0.5, 0.5) the sum is 1 and inside; at (1.5, 1.5) it is 3 and outside.
TEST(Geometry3D, TriangleTests) {
	const Vector3 v0(0, 0, 0);
	const Vector3 v1(2, 0, 0);
	const Vector3 v2(0, 2, 0);
	Vector3 point(9, 9, 9);

	ASSERT_TRUE(Geometry3D::ray_intersects_triangle(Vector3(0.5f, 0.5f, 10), Vector3(0, 0, -1), v0, v1, v2, &point));
	EXPECT_EQ(point, Vector3(0.5f, 0.5f, 0));
	// No upper bound on the ray; a scaled direction gives the same point.
	ASSERT_TRUE(Geometry3D::ray_intersects_triangle(Vector3(0.5f, 0.5f, 1000), Vector3(0, 0, -0.5f), v0, v1, v2, &point));
	EXPECT_EQ(point, Vector3(0.5f, 0.5f, 0));

	point = Vector3(9, 9, 9);
	// A ray lying in the triangle's plane is parallel.
	EXPECT_FALSE(Geometry3D::ray_intersects_triangle(Vector3(-1, 0.5f, 0), Vector3(1, 0, 0), v0, v1, v2, &point));
	// Outside the edges, behind the origin, starting on the triangle.
	EXPECT_FALSE(Geometry3D::ray_intersects_triangle(Vector3(1.5f, 1.5f, 10), Vector3(0, 0, -1), v0, v1, v2, &point));
	// Outside across the edge x = 0, where the previous ray missed beyond the long edge.
	EXPECT_FALSE(Geometry3D::ray_intersects_triangle(Vector3(-0.5f, 0.5f, 10), Vector3(0, 0, -1), v0, v1, v2, &point));
	EXPECT_FALSE(Geometry3D::ray_intersects_triangle(Vector3(0.5f, 0.5f, 10), Vector3(0, 0, 1), v0, v1, v2, &point));
	// A ray that starts on the triangle has its hit at distance zero, which is excluded. The
	// segment test below includes its far end, so the two differ in what they do at their limits.
	EXPECT_FALSE(Geometry3D::ray_intersects_triangle(Vector3(0.5f, 0.5f, 0), Vector3(0, 0, -1), v0, v1, v2, &point));
	EXPECT_EQ(point, Vector3(9, 9, 9));

	ASSERT_TRUE(Geometry3D::segment_intersects_triangle(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, -1), v0, v1, v2, &point));
	EXPECT_EQ(point, Vector3(0.5f, 0.5f, 0));
	// Ending exactly on the triangle counts; too short does not.
	EXPECT_TRUE(Geometry3D::segment_intersects_triangle(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, 0), v0, v1, v2));
	// The segment stops at z = 1, one unit above the triangle. A ray with the same start and
	// direction would hit.
	EXPECT_FALSE(Geometry3D::segment_intersects_triangle(Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, 1), v0, v1, v2));
	EXPECT_FALSE(Geometry3D::segment_intersects_triangle(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, 1), v0, v1, v2));
}

TEST(Geometry3D, BoxPlanes) {
	const Vector<Plane> planes = Geometry3D::build_box_planes(Vector3(1, 2, 3));
	// The arguments are half extents: (1, 2, 3) gives a box from (-1, -2, -3) to (1, 2, 3). The
	// planes come in pairs, positive side first, for x, y and z.
	ASSERT_EQ(planes.size(), 6);
	EXPECT_EQ(planes[0], Plane(Vector3(1, 0, 0), 1));
	// With the normal reversed, d stays positive: -x = 1 is the plane x = -1.
	EXPECT_EQ(planes[1], Plane(Vector3(-1, 0, 0), 1));
	EXPECT_EQ(planes[2], Plane(Vector3(0, 1, 0), 2));
	EXPECT_EQ(planes[3], Plane(Vector3(0, -1, 0), 2));
	EXPECT_EQ(planes[4], Plane(Vector3(0, 0, 1), 3));
	EXPECT_EQ(planes[5], Plane(Vector3(0, 0, -1), 3));
}

TEST(Geometry3D, CylinderPlanes) {
	// Eight sides and two ends make ten planes. The height of 2 is the full length, so the end
	// planes lie at a distance of 1.
	const Vector<Plane> planes = Geometry3D::build_cylinder_planes(1, 2, 8, Vector3::AXIS_Y);
	ASSERT_EQ(planes.size(), 10);
	// Around y the cosine goes to z and the sine to x.
	EXPECT_EQ(planes[0], Plane(Vector3(0, 0, 1), 1));
	EXPECT_EQ(planes[2].normal.y, 0);
	// Plane 2 of 8 is at 2 * 45 = 90 degrees, where the sine is 1 and the cosine only nearly 0 in
	// floating point. That is why x and z are compared with a tolerance while y, which takes no
	// part in the rotation, must be exactly 0.
	EXPECT_NEAR(planes[2].normal.x, 1, 1e-6);
	EXPECT_NEAR(planes[2].normal.z, 0, 1e-6);
	for (int i = 0; i < 8; i++) {
		EXPECT_NEAR(planes[i].normal.length(), 1, 1e-6) << i;
		EXPECT_EQ(planes[i].d, 1) << i;
	}
	EXPECT_EQ(planes[8], Plane(Vector3(0, 1, 0), 1));
	EXPECT_EQ(planes[9], Plane(Vector3(0, -1, 0), 1));

	const Vector<Plane> along_x = Geometry3D::build_cylinder_planes(2, 6, 4, Vector3::AXIS_X);
	ASSERT_EQ(along_x.size(), 6);
	// Around x the first side plane faces y. The end planes follow the 4 sides at indices 4 and 5,
	// at half the height of 6.
	EXPECT_EQ(along_x[0], Plane(Vector3(0, 1, 0), 2));
	EXPECT_EQ(along_x[4], Plane(Vector3(1, 0, 0), 3));
	EXPECT_EQ(along_x[5], Plane(Vector3(-1, 0, 0), 3));

	// No sides: only the end planes.
	EXPECT_EQ(Geometry3D::build_cylinder_planes(1, 2, 0, Vector3::AXIS_Z).size(), 2);
	// A negative count behaves like zero, not like an error.
	EXPECT_EQ(Geometry3D::build_cylinder_planes(1, 2, -3, Vector3::AXIS_Z).size(), 2);
}

TEST(Geometry3D, CapsulePlanes) {
	EXPECT_EQ(Geometry3D::build_capsule_planes(1, 2, 6, 0, Vector3::AXIS_Y).size(), 6);
	// The latitude planes are made per side, so without sides there are no cap planes either,
	// unlike the cylinder's ends.
	EXPECT_EQ(Geometry3D::build_capsule_planes(1, 2, 0, 3, Vector3::AXIS_Y).size(), 0);

	const Vector<Plane> planes = Geometry3D::build_capsule_planes(1, 2, 4, 2, Vector3::AXIS_Z);
	// Each side: its side plane and two planes per latitude.
	ASSERT_EQ(planes.size(), 4 * (1 + 2 * 2));
	EXPECT_EQ(planes[0], Plane(Vector3(1, 0, 0), 1));
	// The last latitude is the pair of cap planes at height / 2 + radius.
	EXPECT_EQ(planes[3], Plane(Vector3(0, 0, 1), 2));
	EXPECT_EQ(planes[4], Plane(Vector3(0, 0, -1), 2));
	// The middle latitude leans half way to the axis, mirrored for the other cap.
	const Vector3 lean = Vector3(1, 0, 1).normalized();
	EXPECT_TRUE(planes[1].normal.is_equal_approx(lean));
	EXPECT_TRUE(planes[2].normal.is_equal_approx(Vector3(lean.x, 0, -lean.z)));
	// The cap is a sphere of radius 1 around (0, 0, 1), and the plane touches it at that centre
	// plus the normal. The distance is therefore 1 + 0.7071, about 1.7071.
	EXPECT_NEAR(planes[1].d, lean.dot(Vector3(0, 0, 1) + lean), 1e-6);
	// The opposite cap mirrors both the normal and the centre, so the distance comes out the same.
	EXPECT_NEAR(planes[2].d, planes[1].d, 1e-6);
	for (int i = 0; i < planes.size(); i++) {
		EXPECT_NEAR(planes[i].normal.length(), 1, 1e-6) << i;
	}
}

TEST(Geometry3D, BadAxisReportsAndGivesNoPlanes) {
	ErrorCapture ec;
	// The axes are 0 to 2, so 3 is the first value out of range, which is why the message shows
	// the index equal to the size.
	EXPECT_EQ(Geometry3D::build_cylinder_planes(1, 2, 8, Vector3::Axis(3)).size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_axis = 3 is out of bounds (3 = 3).");
	EXPECT_EQ(ec.last().function, "build_cylinder_planes");
	EXPECT_EQ(Geometry3D::build_capsule_planes(1, 2, 8, 2, Vector3::Axis(3)).size(), 0);
	// The capture stays in place for both calls, so the second error raises the count to 2.
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Index p_axis = 3 is out of bounds (3 = 3).");
	EXPECT_EQ(ec.last().function, "build_capsule_planes");
}

// Searches with a tolerance and ignores order, since corners are computed by intersecting planes.
static bool contains(const Vector<Vector3> &p_points, const Vector3 &p_point) {
	for (const Vector3 &point : p_points) {
		if (point.is_equal_approx(p_point)) {
			return true;
		}
	}
	return false;
}

TEST(Geometry3D, ConvexMeshPointsOfBox) {
	const Vector<Plane> planes = Geometry3D::build_box_planes(Vector3(1, 2, 3));
	const Vector<Vector3> points = Geometry3D::compute_convex_mesh_points(planes.ptr(), int(planes.size()));
	// Six planes form 20 triples. The 12 that contain two opposite faces have no common point,
	// which leaves one triple for each of the 8 corners.
	ASSERT_EQ(points.size(), 8);
	// The second argument is the size, not the far corner: (-1, -2, -3) + (2, 4, 6) = (1, 2, 3).
	const AABB box(Vector3(-1, -2, -3), Vector3(2, 4, 6));
	for (int i = 0; i < 8; i++) {
		// With exactly 8 points returned and 8 distinct corners found among them, no corner can be
		// missing or doubled.
		EXPECT_TRUE(contains(points, box.get_endpoint(i))) << i;
	}
	// Triples run from the last plane down: the first corner found is of planes 5, 3 and 1.
	EXPECT_EQ(points[0], Vector3(-1, -2, -3));

	// The same planes twice: each corner once per qualifying triple, 8 times.
	Vector<Plane> doubled = planes;
	doubled.append_array(planes);
	const Vector<Vector3> repeated = Geometry3D::compute_convex_mesh_points(doubled.ptr(), int(doubled.size()));
	// Each of a corner's three planes now exists twice, so 2 * 2 * 2 = 8 triples meet there, and 8
	// corners give 64 points. The function does not merge duplicates; a caller that needs distinct
	// points has to.
	ASSERT_EQ(repeated.size(), 64);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(repeated.count(box.get_endpoint(i)), 8) << i;
	}

	// Three planes are needed to fix a point, so two give none, and a null pointer is accepted
	// together with a count of zero.
	EXPECT_EQ(Geometry3D::compute_convex_mesh_points(planes.ptr(), 2).size(), 0);
	EXPECT_EQ(Geometry3D::compute_convex_mesh_points(nullptr, 0).size(), 0);
}

TEST(Geometry3D, ConvexMeshOfBox) {
	const Vector<Plane> planes = Geometry3D::build_box_planes(Vector3(1, 2, 3));
	const Geometry3D::MeshData mesh = Geometry3D::build_convex_mesh(planes);
	ASSERT_EQ(mesh.vertices.size(), 8u);
	ASSERT_EQ(mesh.faces.size(), 6u);
	// The counts fit a closed solid: 8 - 12 + 6 = 2, and 6 faces of 4 sides share 12 edges in
	// pairs.
	ASSERT_EQ(mesh.edges.size(), 12u);

	const AABB box(Vector3(-1, -2, -3), Vector3(2, 4, 6));
	for (const Vector3 &vertex : mesh.vertices) {
		bool corner = false;
		for (int i = 0; i < 8; i++) {
			corner = corner || vertex.is_equal_approx(box.get_endpoint(i));
		}
		EXPECT_TRUE(corner) << utf8_of(String(vertex));
	}

	for (uint32_t f = 0; f < mesh.faces.size(); f++) {
		const Geometry3D::MeshData::Face &face = mesh.faces[f];
		// Face f belongs to input plane f here, so the faces keep the order of the planes.
		EXPECT_EQ(face.plane, planes[f]);
		ASSERT_EQ(face.indices.size(), 4u);
		// Every vertex lies on the plane, and the winding is clockwise seen from outside.
		for (uint32_t k = 0; k < 4; k++) {
			EXPECT_NEAR(face.plane.distance_to(mesh.vertices[face.indices[k]]), 0, 1e-4);
		}
		const Vector3 &a = mesh.vertices[face.indices[0]];
		const Vector3 &b = mesh.vertices[face.indices[1]];
		const Vector3 &c = mesh.vertices[face.indices[2]];
		// The cross product of a clockwise winding points into the solid, so its dot product with
		// the outward normal must be negative.
		EXPECT_LT((b - a).cross(c - a).dot(face.plane.normal), 0) << f;
	}

	for (const Geometry3D::MeshData::Edge &edge : mesh.edges) {
		EXPECT_NE(edge.first_vertex, edge.second_vertex);
		EXPECT_GE(edge.first_face, 0);
		// In a closed solid an edge always has two faces, with the lower index first. Requiring
		// more than first_face also rules out -1, the value used when there is no second face.
		EXPECT_GT(edge.second_face, edge.first_face);
	}

	// A copy is independent.
	Geometry3D::MeshData copy = mesh;
	// 99 is not a valid index among 8 vertices, so it could appear in the original only if the two
	// shared their nested index lists.
	copy.faces[0].indices[0] = 99;
	EXPECT_NE(mesh.faces[0].indices[0], 99);
}

TEST(Geometry3D, ConvexMeshOfOpenOrEmptySets) {
	EXPECT_EQ(Geometry3D::build_convex_mesh(Vector<Plane>()).faces.size(), 0u);

	// One plane: the big square, clockwise from the normal's side.
	Vector<Plane> single;
	single.push_back(Plane(Vector3(0, 1, 0), 0));
	// A lone plane has nothing to bound it, so it yields a finite square reaching 1024 from the
	// origin along both axes.
	const Geometry3D::MeshData square = Geometry3D::build_convex_mesh(single);
	ASSERT_EQ(square.faces.size(), 1u);
	ASSERT_EQ(square.vertices.size(), 4u);
	EXPECT_EQ(square.edges.size(), 4u);
	for (const Geometry3D::MeshData::Edge &edge : square.edges) {
		// No other face meets these edges, which -1 marks. Code that walks the faces of an edge
		// has to allow for it.
		EXPECT_EQ(edge.second_face, -1);
	}
	for (const Vector3 &vertex : square.vertices) {
		EXPECT_EQ(std::fabs(vertex.x), 1024);
		EXPECT_EQ(std::fabs(vertex.z), 1024);
	}

	// Two facing planes with nothing between them: no solid.
	Vector<Plane> disjoint;
	// The first plane keeps y <= -1 and the second y >= 1, so each cuts the other's face away
	// completely.
	disjoint.push_back(Plane(Vector3(0, 1, 0), -1));
	disjoint.push_back(Plane(Vector3(0, -1, 0), -1));
	EXPECT_EQ(Geometry3D::build_convex_mesh(disjoint).faces.size(), 0u);

	// Nearly parallel planes of the same orientation do not clip each other.
	Vector<Plane> stacked;
	stacked.push_back(Plane(Vector3(0, 1, 0), 0));
	// The region y <= 0 already lies within y <= 5, so this plane adds no limit, yet it still gets
	// its own face.
	stacked.push_back(Plane(Vector3(0, 1, 0), 5));
	EXPECT_EQ(Geometry3D::build_convex_mesh(stacked).faces.size(), 2u);
}
