// The built-in methods of the matrix and box types: Transform2D, Basis, AABB, Transform3D and
// Projection, each in the order of its method list.

#include "core/variant/variant_call_bind.h"

namespace {

// The segment and ray tests as scripts see them: the entry point, or nil when they miss (a ray
// that starts inside the box gives its origin).
Variant aabb_intersects_segment_or_nil(const AABB *p_self, const Vector3 &p_from, const Vector3 &p_to) {
	Vector3 point;
	// The point is read only after a hit. Nil keeps a miss distinct from a hit at the world
	// origin, which is a valid Vector3 of zeros, so script callers must test for nil and not for a
	// zero vector.
	return p_self->intersects_segment(p_from, p_to, &point) ? Variant(point) : Variant();
}

Variant aabb_intersects_ray_or_nil(const AABB *p_self, const Vector3 &p_from, const Vector3 &p_dir) {
	bool inside = false;
	Vector3 point;
	// The miss is handled first, so `inside` and `point` are used only when the test has
	// succeeded.
	if (!p_self->find_intersects_ray(p_from, p_dir, inside, &point)) {
		return Variant();
	}
	// For a box from (0, 0, 0) to (2, 2, 2), a ray from (1, 1, 1) starts inside and gives (1, 1,
	// 1) back. One from (-1, 1, 1) along (1, 0, 0) enters through the near face and gives (0, 1,
	// 1).
	return inside ? Variant(p_from) : Variant(point);
}

void register_transform2d_methods() {
	// `inverse` holds only for a transform whose basis is orthonormal, that is, rotation and
	// translation without scale. `affine_inverse` also handles scale and skew, but needs a
	// determinant other than zero.
	bind_method<Transform2D, &Transform2D::inverse>("inverse");
	bind_method<Transform2D, &Transform2D::affine_inverse>("affine_inverse");
	bind_method<Transform2D, &Transform2D::get_rotation>("get_rotation");
	bind_method<Transform2D, &Transform2D::get_origin>("get_origin");
	bind_method<Transform2D, &Transform2D::get_scale>("get_scale");
	bind_method<Transform2D, &Transform2D::get_skew>("get_skew");
	bind_method<Transform2D, &Transform2D::orthonormalized>("orthonormalized");
	// The plain forms apply the change in the parent's frame, the `_local` forms in the
	// transform's own. With a uniform scale of 2, `translated` by (1, 0) moves the origin by (1,
	// 0), while `translated_local` moves it by (2, 0).
	bind_method<Transform2D, &Transform2D::rotated>("rotated");
	bind_method<Transform2D, &Transform2D::rotated_local>("rotated_local");
	bind_method<Transform2D, &Transform2D::scaled>("scaled");
	bind_method<Transform2D, &Transform2D::scaled_local>("scaled_local");
	bind_method<Transform2D, &Transform2D::translated>("translated");
	bind_method<Transform2D, &Transform2D::translated_local>("translated_local");
	bind_method<Transform2D, &Transform2D::determinant>("determinant");
	bind_method<Transform2D, &Transform2D::basis_xform>("basis_xform");
	// This multiplies by the transposed basis, so it undoes `basis_xform` only when the basis is
	// orthonormal.
	bind_method<Transform2D, &Transform2D::basis_xform_inv>("basis_xform_inv");
	bind_method<Transform2D, &Transform2D::interpolate_with>("interpolate_with");
	bind_method<Transform2D, &Transform2D::is_conformal>("is_conformal");
	bind_method<Transform2D, &Transform2D::is_equal_approx>("is_equal_approx");
	bind_method<Transform2D, &Transform2D::is_finite>("is_finite");
	// Without an argument the target is the point (0, 0).
	bind_method<Transform2D, &Transform2D::looking_at>("looking_at", Vector2());
}

void register_basis_methods() {
	bind_method<Basis, &Basis::inverse>("inverse");
	bind_method<Basis, &Basis::transposed>("transposed");
	bind_method<Basis, &Basis::orthonormalized>("orthonormalized");
	bind_method<Basis, &Basis::determinant>("determinant");
	// `rotated` is overloaded, and the cast selects the form taking an axis and an angle, the only
	// one scripts get under this name.
	bind_method<Basis, static_cast<Basis (Basis::*)(const Vector3 &, real_t) const>(&Basis::rotated)>("rotated");
	bind_method<Basis, &Basis::scaled>("scaled");
	bind_method<Basis, &Basis::scaled_local>("scaled_local");
	bind_method<Basis, &Basis::get_scale>("get_scale");
	// This default has to match the one of `from_euler` below. Angles read here without an
	// argument and passed back there without one then rebuild the same rotation; if only one of
	// the two changed, they would not.
	bind_method<Basis, &Basis::get_euler>("get_euler", 2);
	bind_method<Basis, &Basis::tdotx>("tdotx");
	bind_method<Basis, &Basis::tdoty>("tdoty");
	bind_method<Basis, &Basis::tdotz>("tdotz");
	bind_method<Basis, &Basis::slerp>("slerp");
	bind_method<Basis, &Basis::is_conformal>("is_conformal");
	bind_method<Basis, &Basis::is_equal_approx>("is_equal_approx");
	bind_method<Basis, &Basis::is_finite>("is_finite");
	bind_method<Basis, &Basis::get_rotation_quaternion>("get_rotation_quaternion");
	// A static, because a basis has no position to look from: the first argument is a direction
	// and must be given. The two defaults fill the arguments after it, the up vector (0, 1, 0) and
	// then the flag.
	bind_static<Basis, &Basis::looking_at>("looking_at", Vector3(0, 1, 0), false);
	bind_static<Basis, &Basis::from_scale>("from_scale");
	bind_static<Basis, &Basis::from_euler>("from_euler", 2);
}

void register_aabb_methods() {
	bind_method<AABB, &AABB::abs>("abs");
	bind_method<AABB, &AABB::get_center>("get_center");
	bind_method<AABB, &AABB::get_volume>("get_volume");
	bind_method<AABB, &AABB::has_volume>("has_volume");
	bind_method<AABB, &AABB::has_surface>("has_surface");
	bind_method<AABB, &AABB::has_point>("has_point");
	bind_method<AABB, &AABB::is_equal_approx>("is_equal_approx");
	bind_method<AABB, &AABB::is_finite>("is_finite");
	bind_method<AABB, &AABB::intersects>("intersects");
	bind_method<AABB, &AABB::encloses>("encloses");
	bind_method<AABB, &AABB::intersects_plane>("intersects_plane");
	bind_method<AABB, &AABB::intersection>("intersection");
	bind_method<AABB, &AABB::merge>("merge");
	bind_method<AABB, &AABB::expand>("expand");
	bind_method<AABB, &AABB::grow>("grow");
	bind_method<AABB, &AABB::get_support>("get_support");
	bind_method<AABB, &AABB::get_longest_axis>("get_longest_axis");
	bind_method<AABB, &AABB::get_longest_axis_index>("get_longest_axis_index");
	bind_method<AABB, &AABB::get_longest_axis_size>("get_longest_axis_size");
	bind_method<AABB, &AABB::get_shortest_axis>("get_shortest_axis");
	bind_method<AABB, &AABB::get_shortest_axis_index>("get_shortest_axis_index");
	bind_method<AABB, &AABB::get_shortest_axis_size>("get_shortest_axis_size");
	bind_method<AABB, &AABB::get_endpoint>("get_endpoint");
	// These two names are bound to the helpers above, not to the AABB members, whose results come
	// back through pointer and reference parameters. The helper's leading `const AABB *` receives
	// the box, so a script passes just the two vectors.
	bind_method<AABB, &aabb_intersects_segment_or_nil>("intersects_segment");
	bind_method<AABB, &aabb_intersects_ray_or_nil>("intersects_ray");
}

void register_transform3d_methods() {
	bind_method<Transform3D, &Transform3D::inverse>("inverse");
	bind_method<Transform3D, &Transform3D::affine_inverse>("affine_inverse");
	// Scale is lost here, since the basis axes are brought back to unit length and right angles;
	// the origin stays as it is.
	bind_method<Transform3D, &Transform3D::orthonormalized>("orthonormalized");
	bind_method<Transform3D, &Transform3D::rotated>("rotated");
	bind_method<Transform3D, &Transform3D::rotated_local>("rotated_local");
	bind_method<Transform3D, &Transform3D::scaled>("scaled");
	bind_method<Transform3D, &Transform3D::scaled_local>("scaled_local");
	bind_method<Transform3D, &Transform3D::translated>("translated");
	bind_method<Transform3D, &Transform3D::translated_local>("translated_local");
	// An instance method, unlike the one of Basis, because the view starts at the transform's own
	// origin and the first argument is a target position. The defaults are the same as there and
	// should stay in step.
	bind_method<Transform3D, &Transform3D::looking_at>("looking_at", Vector3(0, 1, 0), false);
	bind_method<Transform3D, &Transform3D::interpolate_with>("interpolate_with");
	bind_method<Transform3D, &Transform3D::is_equal_approx>("is_equal_approx");
	bind_method<Transform3D, &Transform3D::is_finite>("is_finite");
}

void register_projection_methods() {
	bind_static<Projection, &Projection::create_depth_correction>("create_depth_correction");
	bind_static<Projection, &Projection::create_light_atlas_rect>("create_light_atlas_rect");
	// Only the last argument has a default, here and in the two `_aspect` constructors below; the
	// others must be given.
	bind_static<Projection, &Projection::create_perspective>("create_perspective", false);
	bind_static<Projection, &Projection::create_perspective_hmd>("create_perspective_hmd");
	bind_static<Projection, &Projection::create_for_hmd>("create_for_hmd");
	bind_static<Projection, &Projection::create_orthogonal>("create_orthogonal");
	bind_static<Projection, &Projection::create_orthogonal_aspect>("create_orthogonal_aspect", false);
	bind_static<Projection, &Projection::create_frustum>("create_frustum");
	bind_static<Projection, &Projection::create_frustum_aspect>("create_frustum_aspect", false);
	bind_static<Projection, &Projection::create_fit_aabb>("create_fit_aabb");
	bind_method<Projection, &Projection::determinant>("determinant");
	bind_method<Projection, &Projection::perspective_znear_adjusted>("perspective_znear_adjusted");
	bind_method<Projection, &Projection::get_projection_plane>("get_projection_plane");
	bind_method<Projection, &Projection::flipped_y>("flipped_y");
	bind_method<Projection, &Projection::jitter_offseted>("jitter_offseted");
	// A static among the instance methods: it works from its arguments alone, whereas `get_fov`
	// below reads the angle out of the matrix. Its place in the list is kept by its place here.
	bind_static<Projection, &Projection::get_fovy>("get_fovy");
	bind_method<Projection, &Projection::get_z_far>("get_z_far");
	bind_method<Projection, &Projection::get_z_near>("get_z_near");
	bind_method<Projection, &Projection::get_aspect>("get_aspect");
	bind_method<Projection, &Projection::get_fov>("get_fov");
	bind_method<Projection, &Projection::is_orthogonal>("is_orthogonal");
	bind_method<Projection, &Projection::get_viewport_half_extents>("get_viewport_half_extents");
	bind_method<Projection, &Projection::get_far_plane_half_extents>("get_far_plane_half_extents");
	bind_method<Projection, &Projection::inverse>("inverse");
	bind_method<Projection, &Projection::get_pixels_per_meter>("get_pixels_per_meter");
	bind_method<Projection, &Projection::get_lod_multiplier>("get_lod_multiplier");
}

} // namespace

// Each helper files under its own type only, so the order of these five calls does not affect any
// type's method list; the order of lines inside a helper does. The registry's arrays must be
// allocated before this is called.
void register_transform_methods() {
	register_transform2d_methods();
	register_basis_methods();
	register_aabb_methods();
	register_transform3d_methods();
	register_projection_methods();
}
