#pragma once

// Projection: the 4x4 real_t matrix of cameras and renderers (perspective, orthogonal, frustum
// and per-eye stereo projections, depth correction, light matrices, frustum planes and corners).
// Stored as four Vector4 columns; vectors are column vectors. A plain value with no state:
// copy it freely between threads. Set-ups that refuse their input leave the matrix unchanged.

#include "core/math/vector4.h"

class String;
struct AABB;
struct Plane;
struct Rect2;
struct Transform3D;
struct Vector2;
struct Vector3;
template <typename T>
class Vector;

struct [[nodiscard]] Projection {
	/// The six frustum planes.
	enum Planes : int {
		PLANE_NEAR,
		PLANE_FAR,
		PLANE_LEFT,
		PLANE_TOP,
		PLANE_RIGHT,
		PLANE_BOTTOM,
	};

	/// columns[i][j] is row j of column i; column 3 holds the translation.
	Vector4 columns[4] = {
		Vector4(1, 0, 0, 0),
		Vector4(0, 1, 0, 0),
		Vector4(0, 0, 1, 0),
		Vector4(0, 0, 0, 1),
	};

	/// The identity.
	constexpr Projection() = default;
	constexpr Projection(const Vector4 &p_x, const Vector4 &p_y, const Vector4 &p_z, const Vector4 &p_w) :
			columns{ p_x, p_y, p_z, p_w } {}
	/// The 3x4 affine transform with (0, 0, 0, 1) as the last row.
	Projection(const Transform3D &p_transform);

	_FORCE_INLINE_ const Vector4 &operator[](int p_column) const { return columns[p_column]; }
	_FORCE_INLINE_ Vector4 &operator[](int p_column) { return columns[p_column]; }

	real_t determinant() const;
	void set_identity();
	void set_zero();
	/// Maps -1...1 to 0...1 on all three axes.
	void set_light_bias();
	void set_depth_correction(bool p_flip_y = true, bool p_reverse_z = true, bool p_remap_z = true);
	void set_light_atlas_rect(const Rect2 &p_rect);
	/// Symmetric perspective; a zero aspect, depth range or field of view changes nothing.
	/// With p_flip_fov the angle given is the horizontal one.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	/// Stereo perspective: eye 1 (left) or 2 (right) gets a frustum shifted toward the
	/// convergence plane and a translation by half the intraocular distance; other eyes are mono.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist);
	/// Lens-based frustum of eye 1 or 2; any other eye changes nothing.
	void set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far);
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	/// Centred box: p_size is the vertical extent, or the horizontal one with p_flip_fov.
	void set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	/// Off-centre frustum; reports and changes nothing unless left < right, bottom < top, near < far.
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);
	void set_frustum(real_t p_size, real_t p_aspect, const Vector2 &p_offset, real_t p_near, real_t p_far, bool p_flip_fov = false);
	/// Moves the near plane of a perspective projection, keeping its far plane.
	void adjust_perspective_znear(real_t p_new_znear);
	void add_jitter_offset(const Vector2 &p_offset);

	static Projection create_depth_correction(bool p_flip_y);
	static Projection create_light_atlas_rect(const Rect2 &p_rect);
	static Projection create_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	static Projection create_perspective_hmd(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist);
	static Projection create_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far);
	static Projection create_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	static Projection create_orthogonal_aspect(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	static Projection create_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);
	static Projection create_frustum_aspect(real_t p_size, real_t p_aspect, const Vector2 &p_offset, real_t p_near, real_t p_far, bool p_flip_fov = false);
	/// Maps the box onto -1...1 on every axis (z not negated).
	static Projection create_fit_aabb(const AABB &p_aabb);
	Projection perspective_znear_adjusted(real_t p_new_znear) const;
	Projection jitter_offseted(const Vector2 &p_offset) const;

	/// Vertical field of view in degrees of a horizontal one at the given aspect.
	static real_t get_fovy(real_t p_fovx, real_t p_aspect);

	real_t get_z_far() const;
	real_t get_z_near() const;
	real_t get_aspect() const;
	/// Horizontal field of view in degrees (an asymmetric frustum measures both halves).
	real_t get_fov() const;
	bool is_orthogonal() const;
	real_t get_lod_multiplier() const;
	int get_pixels_per_meter(int p_for_pixel_width) const;
	/// Half width and height of the near (far) plane.
	Vector2 get_viewport_half_extents() const;
	Vector2 get_far_plane_half_extents() const;

	/// One frustum plane in the projection's own space, normal pointing out of the frustum; the
	/// zero plane for a value outside Planes.
	Plane get_projection_plane(Planes p_plane) const;
	/// The six frustum planes in Planes order, carried into world space by p_transform.
	Vector<Plane> get_projection_planes(const Transform3D &p_transform) const;
	/// The eight frustum corners (far then near; left before right; top before bottom), carried
	/// by p_transform, into r_8points. Reports and returns false when the planes do not meet.
	bool get_endpoints(const Transform3D &p_transform, Vector3 *r_8points) const;

	/// Inverts in place by Gaussian elimination with partial pivoting; a singular matrix reports
	/// and is left unchanged.
	void invert();
	Projection inverse() const;
	Projection flipped_y() const;

	Vector4 xform(const Vector4 &p_vec4) const;
	/// The product with the transposed matrix (not the inverse).
	Vector4 xform_inv(const Vector4 &p_vec4) const;
	/// The plane taken as the 4-vector (normal, d) and multiplied as xform; not normalised.
	Plane xform4(const Plane &p_plane) const;

	/// In a * b, b is applied first.
	Projection operator*(const Projection &p_matrix) const;

	bool operator==(const Projection &p_matrix) const;
	bool operator!=(const Projection &p_matrix) const { return !(*this == p_matrix); }
	/// Key equality: exact, NaN equal to NaN.
	bool is_same(const Projection &p_matrix) const;

	/// The upper 3x4 part as a transform; the last row is dropped.
	operator Transform3D() const;
	/// "[X: " + column 0 + ", Y: " + column 1 + ", Z: " + column 2 + ", W: " + column 3 + "]".
	operator String() const;
};
