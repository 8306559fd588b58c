// The built-in methods of the 2D value types: Vector2, Vector2i, Rect2 and Rect2i, each in the
// order of its method list.

#include "core/variant/variant_call_bind.h"

namespace {

// Makes the C++ math of the 2D vector and rectangle types callable by string name, by handing
// member function pointers to the binding templates. Each type has its own registration function,
// and register_math_2d_methods runs them one after the other. No math is done here: a row only
// pairs a pointer fixed at compile time with a name, so changing the string changes what callers
// must write, while renaming the C++ method does not. Values after the name are defaults for the
// last parameters, which a caller may then leave out.
void register_vector2_methods() {
	bind_method<Vector2, &Vector2::angle>("angle");
	bind_method<Vector2, &Vector2::angle_to>("angle_to");
	bind_method<Vector2, &Vector2::angle_to_point>("angle_to_point");
	bind_method<Vector2, &Vector2::direction_to>("direction_to");
	bind_method<Vector2, &Vector2::distance_to>("distance_to");
	bind_method<Vector2, &Vector2::distance_squared_to>("distance_squared_to");
	bind_method<Vector2, &Vector2::length>("length");
	bind_method<Vector2, &Vector2::length_squared>("length_squared");
	// With the default the cap is unit length: (3, 4), of length 5, comes back as (0.6, 0.8),
	// while (0.3, 0.4), of length 0.5, is under the cap and stays as it is.
	bind_method<Vector2, &Vector2::limit_length>("limit_length", 1.0);
	bind_method<Vector2, &Vector2::normalized>("normalized");
	bind_method<Vector2, &Vector2::is_normalized>("is_normalized");
	bind_method<Vector2, &Vector2::is_equal_approx>("is_equal_approx");
	bind_method<Vector2, &Vector2::is_zero_approx>("is_zero_approx");
	bind_method<Vector2, &Vector2::is_finite>("is_finite");
	bind_method<Vector2, &Vector2::posmod>("posmod");
	bind_method<Vector2, &Vector2::posmodv>("posmodv");
	bind_method<Vector2, &Vector2::project>("project");
	bind_method<Vector2, &Vector2::lerp>("lerp");
	bind_method<Vector2, &Vector2::slerp>("slerp");
	bind_method<Vector2, &Vector2::cubic_interpolate>("cubic_interpolate");
	bind_method<Vector2, &Vector2::cubic_interpolate_in_time>("cubic_interpolate_in_time");
	bind_method<Vector2, &Vector2::bezier_interpolate>("bezier_interpolate");
	bind_method<Vector2, &Vector2::bezier_derivative>("bezier_derivative");
	bind_method<Vector2, &Vector2::max_axis_index>("max_axis_index");
	bind_method<Vector2, &Vector2::min_axis_index>("min_axis_index");
	bind_method<Vector2, &Vector2::move_toward>("move_toward");
	bind_method<Vector2, &Vector2::rotated>("rotated");
	bind_method<Vector2, &Vector2::orthogonal>("orthogonal");
	bind_method<Vector2, &Vector2::floor>("floor");
	bind_method<Vector2, &Vector2::ceil>("ceil");
	bind_method<Vector2, &Vector2::round>("round");
	bind_method<Vector2, &Vector2::aspect>("aspect");
	bind_method<Vector2, &Vector2::dot>("dot");
	bind_method<Vector2, &Vector2::slide>("slide");
	bind_method<Vector2, &Vector2::bounce>("bounce");
	bind_method<Vector2, &Vector2::reflect>("reflect");
	// In two dimensions this is a single number, x1 * y2 - y1 * x2, so the order matters: (1, 0)
	// with (0, 1) gives 1, and the reverse gives -1.
	bind_method<Vector2, &Vector2::cross>("cross");
	bind_method<Vector2, &Vector2::abs>("abs");
	bind_method<Vector2, &Vector2::sign>("sign");
	bind_method<Vector2, &Vector2::clamp>("clamp");
	bind_method<Vector2, &Vector2::clampf>("clampf");
	bind_method<Vector2, &Vector2::snapped>("snapped");
	bind_method<Vector2, &Vector2::snappedf>("snappedf");
	bind_method<Vector2, &Vector2::min>("min");
	bind_method<Vector2, &Vector2::minf>("minf");
	bind_method<Vector2, &Vector2::max>("max");
	bind_method<Vector2, &Vector2::maxf>("maxf");
	// Needs bind_static because it builds a vector from an angle in radians and has no instance to
	// work on; 0 gives (1, 0).
	bind_static<Vector2, &Vector2::from_angle>("from_angle");
}

void register_vector2i_methods() {
	bind_method<Vector2i, &Vector2i::aspect>("aspect");
	bind_method<Vector2i, &Vector2i::max_axis_index>("max_axis_index");
	bind_method<Vector2i, &Vector2i::min_axis_index>("min_axis_index");
	bind_method<Vector2i, &Vector2i::distance_to>("distance_to");
	bind_method<Vector2i, &Vector2i::distance_squared_to>("distance_squared_to");
	// The length of an integer vector is still a real number, while the squared form below stays
	// an integer: (1, 2) gives about 2.236 here and 5 there.
	bind_method<Vector2i, &Vector2i::length>("length");
	bind_method<Vector2i, &Vector2i::length_squared>("length_squared");
	bind_method<Vector2i, &Vector2i::sign>("sign");
	bind_method<Vector2i, &Vector2i::abs>("abs");
	bind_method<Vector2i, &Vector2i::clamp>("clamp");
	bind_method<Vector2i, &Vector2i::clampi>("clampi");
	bind_method<Vector2i, &Vector2i::snapped>("snapped");
	bind_method<Vector2i, &Vector2i::snappedi>("snappedi");
	bind_method<Vector2i, &Vector2i::min>("min");
	bind_method<Vector2i, &Vector2i::mini>("mini");
	bind_method<Vector2i, &Vector2i::max>("max");
	bind_method<Vector2i, &Vector2i::maxi>("maxi");
}

void register_rect2_methods() {
	bind_method<Rect2, &Rect2::get_center>("get_center");
	bind_method<Rect2, &Rect2::get_area>("get_area");
	bind_method<Rect2, &Rect2::has_area>("has_area");
	bind_method<Rect2, &Rect2::has_point>("has_point");
	bind_method<Rect2, &Rect2::is_equal_approx>("is_equal_approx");
	bind_method<Rect2, &Rect2::is_finite>("is_finite");
	// Borders do not count by default, so rectangles that merely touch do not intersect: x spans 0
	// to 2 and 2 to 4 give false unless the caller passes true.
	bind_method<Rect2, &Rect2::intersects>("intersects", false);
	bind_method<Rect2, &Rect2::encloses>("encloses");
	bind_method<Rect2, &Rect2::intersection>("intersection");
	bind_method<Rect2, &Rect2::merge>("merge");
	bind_method<Rect2, &Rect2::expand>("expand");
	bind_method<Rect2, &Rect2::get_support>("get_support");
	bind_method<Rect2, &Rect2::grow>("grow");
	bind_method<Rect2, &Rect2::grow_side>("grow_side");
	bind_method<Rect2, &Rect2::grow_individual>("grow_individual");
	bind_method<Rect2, &Rect2::abs>("abs");
}

void register_rect2i_methods() {
	// Integer halving drops the fraction: a 3 by 3 rectangle at (0, 0) has its center at (1, 1),
	// not (1.5, 1.5).
	bind_method<Rect2i, &Rect2i::get_center>("get_center");
	bind_method<Rect2i, &Rect2i::get_area>("get_area");
	bind_method<Rect2i, &Rect2i::has_area>("has_area");
	bind_method<Rect2i, &Rect2i::has_point>("has_point");
	// Takes no default, unlike the Rect2 row, because the integer method has no border flag for it
	// to fill.
	bind_method<Rect2i, &Rect2i::intersects>("intersects");
	bind_method<Rect2i, &Rect2i::encloses>("encloses");
	bind_method<Rect2i, &Rect2i::intersection>("intersection");
	bind_method<Rect2i, &Rect2i::merge>("merge");
	bind_method<Rect2i, &Rect2i::expand>("expand");
	bind_method<Rect2i, &Rect2i::grow>("grow");
	bind_method<Rect2i, &Rect2i::grow_side>("grow_side");
	bind_method<Rect2i, &Rect2i::grow_individual>("grow_individual");
	bind_method<Rect2i, &Rect2i::abs>("abs");
}

} // namespace

// The lists above sit in an anonymous namespace, so this is the one way to reach them from
// outside; a list added there has no effect until it is called here.
void register_math_2d_methods() {
	register_vector2_methods();
	register_vector2i_methods();
	register_rect2_methods();
	register_rect2i_methods();
}
