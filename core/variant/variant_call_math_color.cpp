// The built-in methods of Plane, Quaternion and Color, each in the order of its method list.

#include "core/variant/variant_call_bind.h"

namespace {

// The intersections as scripts see them: the point, or nil when there is none.
Variant plane_intersect_3_or_nil(const Plane *p_self, const Plane &p_plane1, const Plane &p_plane2) {
	Vector3 point;
	// The point is read only when the call returned true and has filled it. Planes x = 1, y = 2
	// and z = 3 give (1, 2, 3); if two of them are parallel the result is nil, so callers must
	// test it before using it as a vector.
	return p_self->intersect_3(p_plane1, p_plane2, &point) ? Variant(point) : Variant();
}

Variant plane_intersects_ray_or_nil(const Plane *p_self, const Vector3 &p_from, const Vector3 &p_dir) {
	Vector3 point;
	// A ray runs one way only: from the origin along (1, 0, 0) the plane x = 2 gives (2, 0, 0),
	// while x = -2 lies behind the start and gives nil.
	return p_self->intersects_ray(p_from, p_dir, &point) ? Variant(point) : Variant();
}

Variant plane_intersects_segment_or_nil(const Plane *p_self, const Vector3 &p_begin, const Vector3 &p_end) {
	Vector3 point;
	// Unlike the ray, the search stops at p_end: from the origin to (1, 0, 0) the plane x = 2 is
	// not reached, so the result is nil.
	return p_self->intersects_segment(p_begin, p_end, &point) ? Variant(point) : Variant();
}

void register_plane_methods() {
	bind_method<Plane, &Plane::normalized>("normalized");
	bind_method<Plane, &Plane::get_center>("get_center");
	bind_method<Plane, &Plane::is_equal_approx>("is_equal_approx");
	bind_method<Plane, &Plane::is_finite>("is_finite");
	bind_method<Plane, &Plane::is_point_over>("is_point_over");
	bind_method<Plane, &Plane::distance_to>("distance_to");
	// The tolerance is a distance from the plane: a point 0.000005 away still counts as on it, one
	// 0.001 away does not.
	bind_method<Plane, &Plane::has_point>("has_point", 0.00001);
	bind_method<Plane, &Plane::project>("project");
	// This row and the next two bind the wrappers above instead of the Plane methods, which return
	// a bool and write the point through a pointer.
	bind_method<Plane, &plane_intersect_3_or_nil>("intersect_3");
	bind_method<Plane, &plane_intersects_ray_or_nil>("intersects_ray");
	bind_method<Plane, &plane_intersects_segment_or_nil>("intersects_segment");
}

void register_quaternion_methods() {
	bind_method<Quaternion, &Quaternion::length>("length");
	bind_method<Quaternion, &Quaternion::length_squared>("length_squared");
	bind_method<Quaternion, &Quaternion::normalized>("normalized");
	bind_method<Quaternion, &Quaternion::is_normalized>("is_normalized");
	bind_method<Quaternion, &Quaternion::is_equal_approx>("is_equal_approx");
	bind_method<Quaternion, &Quaternion::is_finite>("is_finite");
	bind_method<Quaternion, &Quaternion::inverse>("inverse");
	bind_method<Quaternion, &Quaternion::log>("log");
	bind_method<Quaternion, &Quaternion::exp>("exp");
	bind_method<Quaternion, &Quaternion::angle_to>("angle_to");
	bind_method<Quaternion, &Quaternion::dot>("dot");
	bind_method<Quaternion, &Quaternion::slerp>("slerp");
	// Does not flip the target's sign to take the shorter arc, as slerp does, so between q and a
	// target on the far side it goes the long way round.
	bind_method<Quaternion, &Quaternion::slerpni>("slerpni");
	bind_method<Quaternion, &Quaternion::spherical_cubic_interpolate>("spherical_cubic_interpolate");
	bind_method<Quaternion, &Quaternion::spherical_cubic_interpolate_in_time>("spherical_cubic_interpolate_in_time");
	bind_method<Quaternion, &Quaternion::get_euler>("get_euler", 2);
	bind_static<Quaternion, &Quaternion::from_euler>("from_euler");
	bind_method<Quaternion, &Quaternion::get_axis>("get_axis");
	bind_method<Quaternion, &Quaternion::get_angle>("get_angle");
}

void register_color_methods() {
	bind_method<Color, &Color::to_argb32>("to_argb32");
	bind_method<Color, &Color::to_abgr32>("to_abgr32");
	bind_method<Color, &Color::to_rgba32>("to_rgba32");
	bind_method<Color, &Color::to_argb64>("to_argb64");
	bind_method<Color, &Color::to_abgr64>("to_abgr64");
	bind_method<Color, &Color::to_rgba64>("to_rgba64");
	// Alpha is included by default: opaque red gives ff0000ff, and ff0000 when false is passed.
	bind_method<Color, &Color::to_html>("to_html", true);
	// The defaults fill minimum and maximum in that order, so a bare call brings all channels into
	// 0 to 1: (1.5, -0.2, 0.5, 1) becomes (1, 0, 0.5, 1).
	bind_method<Color, &Color::clamp>("clamp", Color(0, 0, 0, 0), Color(1, 1, 1, 1));
	bind_method<Color, &Color::inverted>("inverted");
	bind_method<Color, &Color::lerp>("lerp");
	bind_method<Color, &Color::lightened>("lightened");
	bind_method<Color, &Color::darkened>("darkened");
	bind_method<Color, &Color::blend>("blend");
	bind_method<Color, &Color::get_luminance>("get_luminance");
	bind_method<Color, &Color::srgb_to_linear>("srgb_to_linear");
	bind_method<Color, &Color::linear_to_srgb>("linear_to_srgb");
	bind_method<Color, &Color::is_equal_approx>("is_equal_approx");
	bind_static<Color, &Color::hex>("hex");
	bind_static<Color, &Color::hex64>("hex64");
	bind_static<Color, &Color::html>("html");
	bind_static<Color, &Color::html_is_valid>("html_is_valid");
	bind_static<Color, &Color::from_string>("from_string");
	bind_static<Color, &Color::from_hsv>("from_hsv", 1.0);
	bind_static<Color, &Color::from_ok_hsl>("from_ok_hsl", 1.0);
	bind_static<Color, &Color::from_rgbe9995>("from_rgbe9995");
	// Alpha defaults to opaque as in from_hsv, but on the 0 to 255 scale of this method's other
	// channels, hence 255 and not 1.0.
	bind_static<Color, &Color::from_rgba8>("from_rgba8", 255);
}

} // namespace

// Calls the three lists, which have internal linkage and cannot be run from elsewhere.
void register_math_color_methods() {
	register_plane_methods();
	register_quaternion_methods();
	register_color_methods();
}
