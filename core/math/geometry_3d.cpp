/*
 * Answers closest-point and crossing queries on segments, rays, spheres and triangles, and turns
 * lists of planes into the corners or polygon mesh of the solid they enclose. The segment and ray
 * triangle tests share one crossing routine and differ in the range of t they accept. The box,
 * cylinder and capsule builders produce plane lists with normals pointing outward, the form that
 * both convex solid functions expect. When push_back returns non-zero, the functions filling a
 * Vector stop and return what they have gathered so far.
 */
#include "core/math/geometry_3d.h"

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"

#include <cmath>

static constexpr double GEOMETRY_TAU = 6.283185307179586;

// Minimises the distance between p_p0 + p * s and p_q0 + q * t with s and t both held in 0..1. The
// unclamped solution is s = (b * e - c * d) / det and t = (a * e - b * d) / det. When one
// parameter lands on a bound, the other is solved again for that fixed end point, because clamping
// the two independently would not give the closest pair.
void Geometry3D::get_closest_points_between_segments(const Vector3 &p_p0, const Vector3 &p_p1, const Vector3 &p_q0, const Vector3 &p_q1, Vector3 &r_ps, Vector3 &r_qt) {
	const Vector3 p = p_p1 - p_p0;
	const Vector3 q = p_q1 - p_q0;
	const Vector3 r = p_p0 - p_q0;
	const real_t a = p.dot(p);
	const real_t b = p.dot(q);
	const real_t c = q.dot(q);
	const real_t d = p.dot(r);
	const real_t e = q.dot(r);
	const real_t det = a * c - b * b;

	// The parameter on p for a numerator, clamped to the segment.
	auto clamp_s = [a](real_t p_numer) -> real_t {
		// Both bounds are tested before dividing, so a zero-length p (a = 0) returns 0 or 1 and
		// never reaches the division.
		if (p_numer <= 0) {
			return 0;
		}
		if (p_numer >= a) {
			return 1;
		}
		return p_numer / a;
	};

	real_t s;
	real_t t;
	// Past this threshold a and c are both non-zero, since b * b cannot be negative, so the
	// divisions by c and det in this branch have a non-zero divisor.
	if (double(det) > 0.00001) {
		const real_t bte = b * e;
		const real_t ctd = c * d;
		if (bte <= ctd) {
			// s on its lower bound.
			if (e <= 0) {
				t = 0;
				// With t fixed at 0 the best s is -d / a; with t fixed at 1 it is (b - d) / a.
				s = clamp_s(-d);
			} else if (e < c) {
				s = 0;
				t = e / c;
			} else {
				t = 1;
				s = clamp_s(b - d);
			}
		} else {
			const real_t s_numer = bte - ctd;
			if (s_numer >= det) {
				// s on its upper bound.
				if (b + e <= 0) {
					t = 0;
					s = clamp_s(-d);
				} else if (b + e < c) {
					s = 1;
					t = (b + e) / c;
				} else {
					t = 1;
					s = clamp_s(b - d);
				}
			} else {
				const real_t ate = a * e;
				const real_t btd = b * d;
				if (ate <= btd) {
					t = 0;
					s = clamp_s(-d);
				} else {
					const real_t t_numer = ate - btd;
					if (t_numer >= det) {
						t = 1;
						s = clamp_s(b - d);
					} else {
						// Both parameters are interior. For p from (0,0,0) to (2,0,0) and q from
						// (1,-1,1) to (1,1,1), a = c = 4, b = 0, d = -2, e = 2 and det = 16, so s
						// = t = 8 / 16 and the points are (1,0,0) and (1,0,1).
						s = s_numer / det;
						t = t_numer / det;
					}
				}
			}
		}
	} else {
		// Parallel or degenerate segments.
		if (e <= 0) {
			// A zero-length q gives c = e = 0 and is caught here, which keeps e / c below from
			// dividing by zero.
			t = 0;
			s = clamp_s(-d);
		} else if (e >= c) {
			t = 1;
			s = clamp_s(b - d);
		} else {
			s = 0;
			t = e / c;
		}
	}

	r_ps = p_p0 * (1 - s) + p_p1 * s;
	r_qt = p_q0 * (1 - t) + p_q1 * t;
}

// Projects the centre onto the segment's line, then steps back by half the chord length. From
// (0,0,0) to (10,0,0) with centre (5,3,0) and radius 5, sphere_d is 5, ray_distance is 3 and the
// half chord is 4, so the entry is at distance 1.
bool Geometry3D::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm) {
	const Vector3 sphere_pos = p_sphere_pos - p_from;
	const Vector3 rel = p_to - p_from;
	const real_t rel_l = rel.length();
	if (rel_l < real_t(0.00001)) {
		return false; // Both points are the same.
	}
	const Vector3 normal = rel / rel_l;
	const real_t sphere_d = normal.dot(sphere_pos);
	const real_t ray_distance = (normal * sphere_d - sphere_pos).length();
	// A line that only touches the sphere counts as a miss.
	if (ray_distance >= p_sphere_radius) {
		return false;
	}

	const real_t inters_d2 = p_sphere_radius * p_sphere_radius - ray_distance * ray_distance;
	real_t inters_d = sphere_d;
	if (inters_d2 >= real_t(0.00001)) {
		inters_d -= std::sqrt(inters_d2);
	}
	// The entry lies before the start (the segment starts inside) or past the end.
	if (inters_d < 0 || inters_d > rel_l) {
		return false;
	}

	const Vector3 result = p_from + normal * inters_d;
	if (r_res) {
		*r_res = result;
	}
	if (r_norm) {
		*r_norm = (result - p_sphere_pos).normalized();
	}
	return true;
}

// Shared by the segment and ray tests: the crossing parameter t along p_rel, or false.
static _FORCE_INLINE_ bool _triangle_crossing(const Vector3 &p_from, const Vector3 &p_rel, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, real_t &r_t) {
	// Solves for the barycentric weights u and v together with t. The sign of a depends on the
	// winding and cancels through f, so both sides of the triangle are hit. r_t is written only
	// when the result is true.
	const Vector3 e1 = p_v1 - p_v0;
	const Vector3 e2 = p_v2 - p_v0;
	const Vector3 h = p_rel.cross(e2);
	const real_t a = e1.dot(h);
	if (std::fabs(a) < real_t(0.00001)) {
		return false; // Parallel to the triangle.
	}
	const real_t f = real_t(1.0) / a;
	const Vector3 s = p_from - p_v0;
	const real_t u = f * s.dot(h);
	if (u < 0 || u > 1) {
		return false;
	}
	const Vector3 q = s.cross(e1);
	const real_t v = f * p_rel.dot(q);
	if (v < 0 || u + v > 1) {
		return false;
	}
	r_t = f * e2.dot(q);
	return true;
}

bool Geometry3D::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	const Vector3 rel = p_to - p_from;
	real_t t;
	if (!_triangle_crossing(p_from, rel, p_v0, p_v1, p_v2, t)) {
		return false;
	}
	// t is a fraction of the segment, so 1 is its end point, which still counts; a crossing at the
	// start point does not.
	if (t > real_t(0.00001) && t <= 1) {
		if (r_res) {
			*r_res = p_from + rel * t;
		}
		return true;
	}
	return false;
}

bool Geometry3D::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	real_t t;
	if (!_triangle_crossing(p_from, p_dir, p_v0, p_v1, p_v2, t)) {
		return false;
	}
	// There is no upper limit here. t counts multiples of p_dir, so the direction need not be unit
	// length for the point to be right.
	if (t > real_t(0.00001)) {
		if (r_res) {
			*r_res = p_from + p_dir * t;
		}
		return true;
	}
	return false;
}

Vector<Plane> Geometry3D::build_box_planes(const Vector3 &p_extents) {
	Vector<Plane> planes;
	const Plane box[6] = {
		Plane(Vector3(1, 0, 0), p_extents.x),
		Plane(Vector3(-1, 0, 0), p_extents.x),
		Plane(Vector3(0, 1, 0), p_extents.y),
		Plane(Vector3(0, -1, 0), p_extents.y),
		Plane(Vector3(0, 0, 1), p_extents.z),
		Plane(Vector3(0, 0, -1), p_extents.z),
	};
	for (const Plane &plane : box) {
		if (planes.push_back(plane)) {
			break;
		}
	}
	return planes;
}

// The unit normal of side p_index of p_sides around the axis: cosine on the next axis, sine on
// the one after.
static Vector3 _side_normal(int p_index, double p_step, int p_axis) {
	// The component along p_axis is left unset. With p_axis 2 and four sides, index 0 points along
	// +x and index 1 along +y, up to rounding.
	Vector3 normal;
	normal[(p_axis + 1) % 3] = real_t(std::cos(p_step * p_index));
	normal[(p_axis + 2) % 3] = real_t(std::sin(p_step * p_index));
	return normal;
}

// The side planes lie at p_radius from the axis, so the resulting prism encloses the round
// cylinder and touches it mid-side. With p_sides of zero or less only the two caps are returned.
Vector<Plane> Geometry3D::build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis) {
	FAIL_INDEX_V(p_axis, 3, Vector<Plane>());

	Vector<Plane> planes;
	if (p_sides > 0) {
		const double sides_step = GEOMETRY_TAU / p_sides;
		for (int i = 0; i < p_sides; i++) {
			if (planes.push_back(Plane(_side_normal(i, sides_step, p_axis), p_radius))) {
				return planes;
			}
		}
	}

	Vector3 axis;
	axis[p_axis] = 1;
	if (planes.push_back(Plane(axis, p_height * real_t(0.5)))) {
		return planes;
	}
	planes.push_back(Plane(-axis, p_height * real_t(0.5)));
	return planes;
}

// p_height is the distance between the centres of the two rounded ends, so the full length is
// p_height + 2 * p_radius. Without a positive p_lats the result has side planes only and stays
// open along the axis.
Vector<Plane> Geometry3D::build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	FAIL_INDEX_V(p_axis, 3, Vector<Plane>());

	Vector<Plane> planes;
	if (p_sides <= 0) {
		return planes;
	}

	Vector3 axis;
	axis[p_axis] = 1;
	// Multiplying by this vector component by component mirrors a normal or position to the
	// opposite end.
	Vector3 axis_neg;
	axis_neg[(p_axis + 1) % 3] = 1;
	axis_neg[(p_axis + 2) % 3] = 1;
	axis_neg[p_axis] = -1;

	const double sides_step = GEOMETRY_TAU / p_sides;
	for (int i = 0; i < p_sides; i++) {
		const Vector3 normal = _side_normal(i, sides_step, p_axis);
		if (planes.push_back(Plane(normal, p_radius))) {
			return planes;
		}
		for (int j = 1; j <= p_lats; j++) {
			// The blend is linear and then normalised, so the angles are not evenly spaced: three
			// latitudes tilt by about 27, 63 and 90 degrees. At j = p_lats the normal is the axis
			// itself.
			const real_t weight = real_t(j) / real_t(p_lats);
			const Vector3 plane_normal = (normal + (axis - normal) * weight).normalized();
			const Vector3 position = axis * p_height * real_t(0.5) + plane_normal * p_radius;
			if (planes.push_back(Plane(plane_normal, position))) {
				return planes;
			}
			if (planes.push_back(Plane(plane_normal * axis_neg, position * axis_neg))) {
				return planes;
			}
		}
	}
	return planes;
}

Vector<Vector3> Geometry3D::compute_convex_mesh_points(const Plane *p_planes, int p_plane_count) {
	Vector<Vector3> points;

	// Every triple of planes meeting in one point gives a corner unless another plane cuts it off.
	for (int i = p_plane_count - 1; i >= 0; i--) {
		for (int j = i - 1; j >= 0; j--) {
			for (int k = j - 1; k >= 0; k--) {
				Vector3 point;
				if (!p_planes[i].intersect_3(p_planes[j], p_planes[k], &point)) {
					continue;
				}
				bool excluded = false;
				for (int n = 0; n < p_plane_count; n++) {
					if (n == i || n == j || n == k) {
						continue;
					}
					// The tolerance keeps a corner that lies on a further plane from being
					// rejected by rounding.
					if (p_planes[n].normal.dot(point) - p_planes[n].d > real_t(0.00001)) {
						excluded = true;
						break;
					}
				}
				if (!excluded && points.push_back(point)) {
					return points;
				}
			}
		}
	}
	return points;
}

// Cuts one face polygon per plane, then joins the faces through shared vertex indices and edges.
// Plane normals are taken to be unit length.
Geometry3D::MeshData Geometry3D::build_convex_mesh(const Vector<Plane> &p_planes) {
	MeshData mesh;
	const int64_t plane_count = p_planes.size();

	for (int64_t i = 0; i < plane_count; i++) {
		const Plane &p = p_planes[i];

		Vector3 ref = Vector3(0, 1, 0);
		// A normal close to the y axis would make the cross product nearly vanish, so z serves as
		// the reference instead.
		if (std::fabs(p.normal.dot(ref)) > real_t(0.95)) {
			ref = Vector3(0, 0, 1);
		}
		const Vector3 right = p.normal.cross(ref).normalized();
		const Vector3 up = p.normal.cross(right).normalized();
		const Vector3 center = p.get_center();

		// A large square on the plane, clockwise seen from the normal's side, cut down by every
		// other plane.
		LocalVector<Vector3> vertices;
		vertices.push_back(center - up * real_t(1024) + right * real_t(1024));
		vertices.push_back(center - up * real_t(1024) - right * real_t(1024));
		vertices.push_back(center + up * real_t(1024) - right * real_t(1024));
		vertices.push_back(center + up * real_t(1024) + right * real_t(1024));

		for (int64_t j = 0; j < plane_count; j++) {
			if (j == i) {
				continue;
			}
			const Plane &clip = p_planes[j];
			// Planes facing almost the same way, duplicates included, do not cut each other.
			if (clip.normal.dot(p.normal) > real_t(0.95)) {
				continue;
			}
			if (vertices.size() < 3) {
				break;
			}

			LocalVector<Vector3> clipped;
			const uint32_t count = vertices.size();
			for (uint32_t k = 0; k < count; k++) {
				const Vector3 &edge_from = vertices[k];
				const Vector3 &edge_to = vertices[(k + 1) % count];
				const real_t dist_from = clip.distance_to(edge_from);
				const real_t dist_to = clip.distance_to(edge_to);
				if (dist_from <= 0) {
					clipped.push_back(edge_from);
				}
				// A corner exactly on the plane makes the product 0 and is kept once by the test
				// above, without a second copy. For distances -1 and 3, den is 4 and the new point
				// lies a quarter of the way along.
				if (dist_from * dist_to < 0) {
					const Vector3 rel = edge_to - edge_from;
					const real_t den = clip.normal.dot(rel);
					if (std::fabs(den) < real_t(0.00001)) {
						continue;
					}
					clipped.push_back(edge_from + rel * (-dist_from / den));
				}
			}
			vertices = std::move(clipped);
		}

		// Planes that are cut away entirely add no face, so face indices need not match plane
		// indices.
		if (vertices.size() < 3) {
			continue;
		}

		MeshData::Face face;
		face.plane = p;
		for (const Vector3 &vertex : vertices) {
			int32_t index = -1;
			for (uint32_t k = 0; k < mesh.vertices.size(); k++) {
				// Neighbouring faces compute the same corner with slightly different rounding;
				// merging them here gives both the same index, which the edge matching below
				// depends on.
				if (mesh.vertices[k].distance_to(vertex) < real_t(0.001)) {
					index = int32_t(k);
					break;
				}
			}
			if (index == -1) {
				index = int32_t(mesh.vertices.size());
				mesh.vertices.push_back(vertex);
			}
			face.indices.push_back(index);
		}
		mesh.faces.push_back(face);

		const int32_t face_index = int32_t(mesh.faces.size() - 1);
		const MeshData::Face &added = mesh.faces[face_index];
		const uint32_t index_count = added.indices.size();
		for (uint32_t k = 0; k < index_count; k++) {
			const int32_t a = added.indices[k];
			const int32_t b = added.indices[(k + 1) % index_count];
			bool found = false;
			for (MeshData::Edge &edge : mesh.edges) {
				// Neighbouring faces run along their common edge in opposite directions, so both
				// orders must match. A box ends up with 12 edges rather than 24.
				if ((edge.first_vertex == a && edge.second_vertex == b) || (edge.first_vertex == b && edge.second_vertex == a)) {
					edge.second_face = face_index;
					found = true;
					break;
				}
			}
			if (!found) {
				MeshData::Edge edge;
				edge.first_vertex = a;
				edge.second_vertex = b;
				edge.first_face = face_index;
				mesh.edges.push_back(edge);
			}
		}
	}

	return mesh;
}
