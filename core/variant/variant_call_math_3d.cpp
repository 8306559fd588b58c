// The built-in methods of the 3D and 4D vector types: Vector3, Vector3i, Vector4 and Vector4i,
// each in the order of its method list.

#include "core/variant/variant_call_bind.h"

namespace {

// Publishes the C++ math of the three- and four-component vectors, float and integer, under the
// string names callers use. Each type gets a registration function made of one binding call per
// method, and register_math_3d_methods runs them in turn. The rows are written out per type, even
// where names repeat, because each one needs the member pointer of its own class. The lists
// therefore differ: a method present for Vector3, such as slerp or rotated, is not thereby present
// for Vector4. Functions that need no instance go through bind_static instead of bind_method.
void register_vector3_methods() {
	bind_method<Vector3, &Vector3::min_axis_index>("min_axis_index");
	bind_method<Vector3, &Vector3::max_axis_index>("max_axis_index");
	bind_method<Vector3, &Vector3::angle_to>("angle_to");
	// Takes an axis besides the other vector, since in space the sign of an angle depends on the
	// side it is seen from: from (1, 0, 0) to (0, 1, 0) is a positive quarter turn about (0, 0, 1)
	// and a negative one about (0, 0, -1).
	bind_method<Vector3, &Vector3::signed_angle_to>("signed_angle_to");
	bind_method<Vector3, &Vector3::direction_to>("direction_to");
	bind_method<Vector3, &Vector3::distance_to>("distance_to");
	bind_method<Vector3, &Vector3::distance_squared_to>("distance_squared_to");
	bind_method<Vector3, &Vector3::length>("length");
	bind_method<Vector3, &Vector3::length_squared>("length_squared");
	// The default of 1.0 fills the length parameter, so a call without arguments shortens (0, 3,
	// 4) to (0, 0.6, 0.8) and leaves shorter vectors alone.
	bind_method<Vector3, &Vector3::limit_length>("limit_length", 1.0);
	bind_method<Vector3, &Vector3::normalized>("normalized");
	bind_method<Vector3, &Vector3::is_normalized>("is_normalized");
	bind_method<Vector3, &Vector3::is_equal_approx>("is_equal_approx");
	bind_method<Vector3, &Vector3::is_zero_approx>("is_zero_approx");
	bind_method<Vector3, &Vector3::is_finite>("is_finite");
	// The reciprocal of each component, not the negated vector: (2, 4, 0.5) gives (0.5, 0.25, 2).
	bind_method<Vector3, &Vector3::inverse>("inverse");
	bind_method<Vector3, &Vector3::clamp>("clamp");
	bind_method<Vector3, &Vector3::clampf>("clampf");
	bind_method<Vector3, &Vector3::snapped>("snapped");
	bind_method<Vector3, &Vector3::snappedf>("snappedf");
	bind_method<Vector3, &Vector3::rotated>("rotated");
	bind_method<Vector3, &Vector3::lerp>("lerp");
	// Turns the direction instead of moving along a straight line: halfway from (1, 0, 0) to (0,
	// 1, 0) it gives about (0.707, 0.707, 0), still of length 1, where lerp gives (0.5, 0.5, 0).
	bind_method<Vector3, &Vector3::slerp>("slerp");
	bind_method<Vector3, &Vector3::cubic_interpolate>("cubic_interpolate");
	bind_method<Vector3, &Vector3::cubic_interpolate_in_time>("cubic_interpolate_in_time");
	bind_method<Vector3, &Vector3::bezier_interpolate>("bezier_interpolate");
	bind_method<Vector3, &Vector3::bezier_derivative>("bezier_derivative");
	bind_method<Vector3, &Vector3::move_toward>("move_toward");
	bind_method<Vector3, &Vector3::dot>("dot");
	// A vector at right angles to both inputs, unlike the single number of the 2D method. Swapping
	// the operands flips it: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and the reverse gives (0,
	// 0, -1).
	bind_method<Vector3, &Vector3::cross>("cross");
	bind_method<Vector3, &Vector3::outer>("outer");
	bind_method<Vector3, &Vector3::abs>("abs");
	bind_method<Vector3, &Vector3::floor>("floor");
	bind_method<Vector3, &Vector3::ceil>("ceil");
	bind_method<Vector3, &Vector3::round>("round");
	bind_method<Vector3, &Vector3::posmod>("posmod");
	bind_method<Vector3, &Vector3::posmodv>("posmodv");
	bind_method<Vector3, &Vector3::project>("project");
	bind_method<Vector3, &Vector3::slide>("slide");
	bind_method<Vector3, &Vector3::bounce>("bounce");
	bind_method<Vector3, &Vector3::reflect>("reflect");
	bind_method<Vector3, &Vector3::sign>("sign");
	// Packs a direction into two numbers, so the input should be of unit length; the original
	// length cannot be recovered by octahedron_decode.
	bind_method<Vector3, &Vector3::octahedron_encode>("octahedron_encode");
	bind_method<Vector3, &Vector3::min>("min");
	bind_method<Vector3, &Vector3::minf>("minf");
	bind_method<Vector3, &Vector3::max>("max");
	bind_method<Vector3, &Vector3::maxf>("maxf");
	// The counterpart of octahedron_encode is static because it starts from the packed Vector2 and
	// has no Vector3 to be called on.
	bind_static<Vector3, &Vector3::octahedron_decode>("octahedron_decode");
}

// Scalar variants end in i here, as in clampi and snappedi, where the float vectors use f; the
// plain names take a whole vector, with a separate value for each axis.
void register_vector3i_methods() {
	bind_method<Vector3i, &Vector3i::min_axis_index>("min_axis_index");
	bind_method<Vector3i, &Vector3i::max_axis_index>("max_axis_index");
	bind_method<Vector3i, &Vector3i::distance_to>("distance_to");
	bind_method<Vector3i, &Vector3i::distance_squared_to>("distance_squared_to");
	bind_method<Vector3i, &Vector3i::length>("length");
	bind_method<Vector3i, &Vector3i::length_squared>("length_squared");
	bind_method<Vector3i, &Vector3i::sign>("sign");
	bind_method<Vector3i, &Vector3i::abs>("abs");
	bind_method<Vector3i, &Vector3i::clamp>("clamp");
	bind_method<Vector3i, &Vector3i::clampi>("clampi");
	bind_method<Vector3i, &Vector3i::snapped>("snapped");
	bind_method<Vector3i, &Vector3i::snappedi>("snappedi");
	bind_method<Vector3i, &Vector3i::min>("min");
	bind_method<Vector3i, &Vector3i::mini>("mini");
	bind_method<Vector3i, &Vector3i::max>("max");
	bind_method<Vector3i, &Vector3i::maxi>("maxi");
}

// Has no limit_length row and so no defaults at all: every parameter of these methods must be
// passed.
void register_vector4_methods() {
	bind_method<Vector4, &Vector4::min_axis_index>("min_axis_index");
	bind_method<Vector4, &Vector4::max_axis_index>("max_axis_index");
	bind_method<Vector4, &Vector4::length>("length");
	bind_method<Vector4, &Vector4::length_squared>("length_squared");
	bind_method<Vector4, &Vector4::abs>("abs");
	bind_method<Vector4, &Vector4::sign>("sign");
	bind_method<Vector4, &Vector4::floor>("floor");
	bind_method<Vector4, &Vector4::ceil>("ceil");
	bind_method<Vector4, &Vector4::round>("round");
	bind_method<Vector4, &Vector4::lerp>("lerp");
	bind_method<Vector4, &Vector4::cubic_interpolate>("cubic_interpolate");
	bind_method<Vector4, &Vector4::cubic_interpolate_in_time>("cubic_interpolate_in_time");
	bind_method<Vector4, &Vector4::posmod>("posmod");
	bind_method<Vector4, &Vector4::posmodv>("posmodv");
	bind_method<Vector4, &Vector4::snapped>("snapped");
	bind_method<Vector4, &Vector4::snappedf>("snappedf");
	bind_method<Vector4, &Vector4::clamp>("clamp");
	bind_method<Vector4, &Vector4::clampf>("clampf");
	bind_method<Vector4, &Vector4::normalized>("normalized");
	bind_method<Vector4, &Vector4::is_normalized>("is_normalized");
	bind_method<Vector4, &Vector4::direction_to>("direction_to");
	bind_method<Vector4, &Vector4::distance_to>("distance_to");
	bind_method<Vector4, &Vector4::distance_squared_to>("distance_squared_to");
	bind_method<Vector4, &Vector4::dot>("dot");
	bind_method<Vector4, &Vector4::inverse>("inverse");
	bind_method<Vector4, &Vector4::is_equal_approx>("is_equal_approx");
	bind_method<Vector4, &Vector4::is_zero_approx>("is_zero_approx");
	bind_method<Vector4, &Vector4::is_finite>("is_finite");
	bind_method<Vector4, &Vector4::min>("min");
	bind_method<Vector4, &Vector4::minf>("minf");
	bind_method<Vector4, &Vector4::max>("max");
	bind_method<Vector4, &Vector4::maxf>("maxf");
}

// The same method names as Vector3i, though not in the same order: the two distance rows come last
// here.
void register_vector4i_methods() {
	bind_method<Vector4i, &Vector4i::min_axis_index>("min_axis_index");
	bind_method<Vector4i, &Vector4i::max_axis_index>("max_axis_index");
	bind_method<Vector4i, &Vector4i::length>("length");
	bind_method<Vector4i, &Vector4i::length_squared>("length_squared");
	bind_method<Vector4i, &Vector4i::sign>("sign");
	bind_method<Vector4i, &Vector4i::abs>("abs");
	bind_method<Vector4i, &Vector4i::clamp>("clamp");
	bind_method<Vector4i, &Vector4i::clampi>("clampi");
	bind_method<Vector4i, &Vector4i::snapped>("snapped");
	bind_method<Vector4i, &Vector4i::snappedi>("snappedi");
	bind_method<Vector4i, &Vector4i::min>("min");
	bind_method<Vector4i, &Vector4i::mini>("mini");
	bind_method<Vector4i, &Vector4i::max>("max");
	bind_method<Vector4i, &Vector4i::maxi>("maxi");
	bind_method<Vector4i, &Vector4i::distance_to>("distance_to");
	bind_method<Vector4i, &Vector4i::distance_squared_to>("distance_squared_to");
}

} // namespace

// The only function of the file with external linkage; the per-type lists are reached through it,
// so a new one must be added to these calls.
void register_math_3d_methods() {
	register_vector3_methods();
	register_vector3i_methods();
	register_vector4_methods();
	register_vector4i_methods();
}
