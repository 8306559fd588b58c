// The built-in methods of Transform2D, Basis, AABB, Transform3D and Projection: the exact
// method lists, statics and defaults, results by name (the inline bindings, the Variant results
// of the box tests, the reports the operations make) and the three call forms agreeing.

#include "core/variant/variant.h"
#include "tests/core/variant/variant_call_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One type's expected methods. The names stand in the order the Variant reports them, because the
// test compares whole vectors, and statics is the subset called on the type instead of on a value;
// a name in statics but not in names would go unchecked.
struct TransformMethodList {
	Variant::Type type;
	std::vector<std::string> names;
	std::vector<std::string> statics;
};

// These lists drive two tests. MethodListsAndFlags compares them element by element, so a new or
// moved method must be entered at its exact position, and EveryMethodAgreesInItsThreeForms then
// calls it without further work. Statics can stand among instance methods: get_fovy follows
// jitter_offseted in the Projection list.
const TransformMethodList transform_method_lists[] = {
	{ Variant::TRANSFORM2D, { "inverse", "affine_inverse", "get_rotation", "get_origin", "get_scale", "get_skew",
									"orthonormalized", "rotated", "rotated_local", "scaled", "scaled_local", "translated",
									"translated_local", "determinant", "basis_xform", "basis_xform_inv", "interpolate_with",
									"is_conformal", "is_equal_approx", "is_finite", "looking_at" },
			{} },
	{ Variant::BASIS, { "inverse", "transposed", "orthonormalized", "determinant", "rotated", "scaled", "scaled_local",
							  "get_scale", "get_euler", "tdotx", "tdoty", "tdotz", "slerp", "is_conformal", "is_equal_approx",
							  "is_finite", "get_rotation_quaternion", "looking_at", "from_scale", "from_euler" },
			{ "looking_at", "from_scale", "from_euler" } },
	{ Variant::AABB, { "abs", "get_center", "get_volume", "has_volume", "has_surface", "has_point", "is_equal_approx",
							 "is_finite", "intersects", "encloses", "intersects_plane", "intersection", "merge", "expand",
							 "grow", "get_support", "get_longest_axis", "get_longest_axis_index", "get_longest_axis_size",
							 "get_shortest_axis", "get_shortest_axis_index", "get_shortest_axis_size", "get_endpoint",
							 "intersects_segment", "intersects_ray" },
			{} },
	{ Variant::TRANSFORM3D, { "inverse", "affine_inverse", "orthonormalized", "rotated", "rotated_local", "scaled",
									"scaled_local", "translated", "translated_local", "looking_at", "interpolate_with",
									"is_equal_approx", "is_finite" },
			{} },
	{ Variant::PROJECTION, { "create_depth_correction", "create_light_atlas_rect", "create_perspective",
								   "create_perspective_hmd", "create_for_hmd", "create_orthogonal", "create_orthogonal_aspect",
								   "create_frustum", "create_frustum_aspect", "create_fit_aabb", "determinant",
								   "perspective_znear_adjusted", "get_projection_plane", "flipped_y", "jitter_offseted", "get_fovy",
								   "get_z_far", "get_z_near", "get_aspect", "get_fov", "is_orthogonal", "get_viewport_half_extents",
								   "get_far_plane_half_extents", "inverse", "get_pixels_per_meter", "get_lod_multiplier" },
			{ "create_depth_correction", "create_light_atlas_rect", "create_perspective", "create_perspective_hmd",
					"create_for_hmd", "create_orthogonal", "create_orthogonal_aspect", "create_frustum",
					"create_frustum_aspect", "create_fit_aabb", "get_fovy" } },
};

bool transform_method_is_static(const TransformMethodList &p_list, const std::string &p_name) {
	for (const std::string &name : p_list.statics) {
		if (name == p_name) {
			return true;
		}
	}
	return false;
}

// The six numbers are the x column, the y column and the origin, so (1, 0, 0, 1, 3, 4) is a pure
// translation by (3, 4) and (2, 0, 0, 2, 0, 0) doubles both axes.
Transform2D transform_call_2d(real_t p_xx, real_t p_xy, real_t p_yx, real_t p_yy, real_t p_ox, real_t p_oy) {
	return Transform2D(p_xx, p_xy, p_yx, p_yy, p_ox, p_oy);
}

// Only the diagonal is filled, so it does not matter here that the nine numbers of the Basis
// constructor go in row by row.
Basis transform_call_diagonal(real_t p_x, real_t p_y, real_t p_z) {
	return Basis(p_x, 0, 0, 0, p_y, 0, 0, 0, p_z);
}

} // namespace

// The flags are checked for the exact value, so a method that is neither static nor const, or that
// carries one more flag, fails. This pins that the listed instance methods do not change their
// base, which the last test of this suite counts on when it reuses one base for a whole list.
TEST(VariantCallTransform, MethodListsAndFlags) {
	for (const TransformMethodList &list : transform_method_lists) {
		EXPECT_EQ(method_names_of(call_sample_of_type(list.type)), list.names) << variant_type_name(list.type);
		for (const std::string &name : list.names) {
			const MethodInfo info = Variant::get_builtin_method_info(list.type, StringName(name.c_str()));
			const bool is_static = transform_method_is_static(list, name);
			EXPECT_EQ(info.flags, uint32_t(METHOD_FLAG_NORMAL | (is_static ? METHOD_FLAG_STATIC : METHOD_FLAG_CONST))) << variant_type_name(list.type) << "." << name;
		}
	}
}

// A result of NIL means the method is declared to return a plain Variant: intersects_segment gives
// a Vector3 on a hit and nil on a miss, so it has no fixed type.
TEST(VariantCallTransform, SignaturesAndDefaults) {
	const struct {
		Variant::Type type;
		const char *method;
		std::vector<Variant::Type> arguments;
		Variant::Type result;
		// The values for the trailing arguments, in order. Basis looking_at has three arguments
		// and two defaults, so only the target must be given; create_perspective_hmd has eight
		// arguments and no defaults, so even its bool must be passed.
		std::vector<Variant> defaults;
	} cases[] = {
		{ Variant::TRANSFORM2D, "looking_at", { Variant::VECTOR2 }, Variant::TRANSFORM2D, { Vector2() } },
		{ Variant::TRANSFORM2D, "interpolate_with", { Variant::TRANSFORM2D, Variant::FLOAT }, Variant::TRANSFORM2D, {} },
		{ Variant::BASIS, "get_euler", { Variant::INT }, Variant::VECTOR3, { 2 } },
		{ Variant::BASIS, "looking_at", { Variant::VECTOR3, Variant::VECTOR3, Variant::BOOL }, Variant::BASIS, { Vector3(0, 1, 0), false } },
		{ Variant::BASIS, "from_euler", { Variant::VECTOR3, Variant::INT }, Variant::BASIS, { 2 } },
		{ Variant::BASIS, "tdotx", { Variant::VECTOR3 }, Variant::FLOAT, {} },
		{ Variant::AABB, "get_endpoint", { Variant::INT }, Variant::VECTOR3, {} },
		{ Variant::AABB, "intersects_segment", { Variant::VECTOR3, Variant::VECTOR3 }, Variant::NIL, {} },
		{ Variant::AABB, "get_longest_axis_index", {}, Variant::INT, {} },
		{ Variant::TRANSFORM3D, "looking_at", { Variant::VECTOR3, Variant::VECTOR3, Variant::BOOL }, Variant::TRANSFORM3D, { Vector3(0, 1, 0), false } },
		{ Variant::PROJECTION, "create_perspective", { Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::BOOL }, Variant::PROJECTION, { false } },
		{ Variant::PROJECTION, "create_perspective_hmd", { Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::BOOL, Variant::INT, Variant::FLOAT, Variant::FLOAT }, Variant::PROJECTION, {} },
		{ Variant::PROJECTION, "create_for_hmd", { Variant::INT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT }, Variant::PROJECTION, {} },
		{ Variant::PROJECTION, "create_frustum_aspect", { Variant::FLOAT, Variant::FLOAT, Variant::VECTOR2, Variant::FLOAT, Variant::FLOAT, Variant::BOOL }, Variant::PROJECTION, { false } },
		{ Variant::PROJECTION, "create_orthogonal_aspect", { Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::BOOL }, Variant::PROJECTION, { false } },
		{ Variant::PROJECTION, "get_projection_plane", { Variant::INT }, Variant::PLANE, {} },
		{ Variant::PROJECTION, "get_pixels_per_meter", { Variant::INT }, Variant::INT, {} },
		{ Variant::PROJECTION, "get_fovy", { Variant::FLOAT, Variant::FLOAT }, Variant::FLOAT, {} },
	};
	// The label is the bare method name, so a failure of looking_at has to be told apart by its
	// type: Transform2D, Basis and Transform3D each have a row for it.
	for (const auto &c : cases) {
		EXPECT_EQ(declared_argument_types(c.type, c.method), c.arguments) << c.method;
		EXPECT_EQ(Variant::get_builtin_method_return_type(c.type, StringName(c.method)), c.result) << c.method;
		EXPECT_EQ(defaults_mismatch(c.type, c.method, c.defaults), "") << c.method;
	}
}

// A row calls a method by name on a value and compares the Variant that comes back. Expected
// values are round numbers or the typed method's own result; results that pass through angles are
// checked after the table with a tolerance.
TEST(VariantCallTransform, CallsByName) {
	const Transform2D moved = transform_call_2d(1, 0, 0, 1, 3, 4);
	// For a scaled basis the transpose is not the inverse. basis_xform_inv uses the transpose, so
	// (1, 2) becomes (2, 4), whereas affine_inverse really divides and gives a scale of 0.5.
	const Transform2D doubled = transform_call_2d(2, 0, 0, 2, 0, 0);
	// The y axis is negated, so the determinant is -1; get_scale puts that sign on y alone and
	// returns (1, -1), which leaves a skew of 0.
	const Transform2D mirrored = transform_call_2d(1, 0, 0, -1, 0, 0);
	// The unit box shows the edge rules: the corner (1, 1, 1) counts as inside, a box that only
	// shares the face x = 1 does not intersect, yet intersection returns that face as a box of
	// size (0, 1, 1). Bits 4, 2 and 1 of an endpoint index choose the far x, y and z, so 5 gives
	// (1, 0, 1), and 4294967297 is narrowed to 1 and gives (0, 0, 1).
	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// A field of view of 90 degrees, aspect 1, near 1 and far 2. Plane indices outside 0 to 5 give
	// an empty Plane, as the rows for 6 and -1 show.
	const Projection perspective = Projection::create_perspective(90, 1, 1, 2);
	Projection zero_projection;
	zero_projection.set_zero();
	// Transform inverse assumes a pure rotation and just transposes: a scale of 2 with origin (1,
	// 1) stays 2 and moves the origin to (-2, -2). In 3D the same rule turns (2, 0, 0) into (-4,
	// 0, 0), where affine_inverse gives (-1, 0, 0). Basis get_scale multiplies the lengths by the
	// sign of the determinant, so diagonal (-1, 1, 1) gives (-1, -1, -1) and a singular basis
	// gives zero. AABB abs moves the position by a negative size: 1 - 3 = -2 on z, with size 3.
	const MethodCallCase cases[] = {
		// Transform2D.
		{ "inverse of a translation", moved, "inverse", {}, transform_call_2d(1, 0, 0, 1, -3, -4) },
		{ "affine_inverse of a translation", moved, "affine_inverse", {}, transform_call_2d(1, 0, 0, 1, -3, -4) },
		{ "get_origin", moved, "get_origin", {}, Vector2(3, 4) },
		{ "inverse is not the inverse of a scale", transform_call_2d(2, 0, 0, 2, 1, 1), "inverse", {}, transform_call_2d(2, 0, 0, 2, -2, -2) },
		{ "affine_inverse of a scale", doubled, "affine_inverse", {}, transform_call_2d(0.5, 0, 0, 0.5, 0, 0) },
		{ "get_scale", doubled, "get_scale", {}, Vector2(2, 2) },
		{ "is_conformal", doubled, "is_conformal", {}, true },
		{ "determinant mirrored", mirrored, "determinant", {}, -1.0 },
		{ "get_scale mirrored", mirrored, "get_scale", {}, Vector2(1, -1) },
		{ "get_skew mirrored", mirrored, "get_skew", {}, 0.0 },
		{ "scaled moves the origin", transform_call_2d(1, 0, 0, 1, 1, 1), "scaled", { Vector2(2, 3) }, transform_call_2d(2, 0, 0, 3, 2, 3) },
		{ "scaled_local keeps it", transform_call_2d(1, 0, 0, 1, 1, 1), "scaled_local", { Vector2(2, 3) }, transform_call_2d(2, 0, 0, 3, 1, 1) },
		{ "translated", moved, "translated", { Vector2(1, 0) }, transform_call_2d(1, 0, 0, 1, 4, 4) },
		{ "basis_xform ignores the origin", transform_call_2d(1, 0, 0, 1, 5, 5), "basis_xform", { Vector2(1, 2) }, Vector2(1, 2) },
		{ "basis_xform_inv", doubled, "basis_xform_inv", { Vector2(1, 2) }, Vector2(2, 4) },
		{ "looking_at defaults to the origin", Transform2D(), "looking_at", {}, Transform2D() },
		// Basis.
		{ "determinant of the identity", Basis(), "determinant", {}, 1.0 },
		{ "determinant of a zero column", Basis(1, 0, 0, 0, 0, 0, 0, 0, 1), "determinant", {}, 0.0 },
		{ "get_scale of a singular basis", Basis(1, 0, 0, 0, 0, 0, 0, 0, 1), "get_scale", {}, Vector3(0, 0, 0) },
		{ "get_scale mirrored", transform_call_diagonal(-1, 1, 1), "get_scale", {}, Vector3(-1, -1, -1) },
		{ "tdotx", Basis(), "tdotx", { Vector3(1, 2, 3) }, 1.0 },
		{ "tdoty", Basis(), "tdoty", { Vector3(1, 2, 3) }, 2.0 },
		{ "tdotz", Basis(), "tdotz", { Vector3(1, 2, 3) }, 3.0 },
		{ "tdotx reads column 0", Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "tdotx", { Vector3(1, 1, 1) }, 12.0 },
		{ "get_euler defaults to YXZ", Basis::from_euler(Vector3(0.1, 0.2, 0.3)), "get_euler", {}, Basis::from_euler(Vector3(0.1, 0.2, 0.3)).get_euler(EULER_ORDER_YXZ) },
		// AABB.
		{ "has_point on the far corner", unit, "has_point", { Vector3(1, 1, 1) }, true },
		{ "has_point beyond it", unit, "has_point", { Vector3(1, 1, 1.0001) }, false },
		{ "touching boxes do not intersect", unit, "intersects", { AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)) }, false },
		{ "touching intersection is flat", unit, "intersection", { AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)) }, AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)) },
		{ "encloses itself", unit, "encloses", { unit }, true },
		{ "abs", AABB(Vector3(1, 1, 1), Vector3(-1, 2, -3)), "abs", {}, AABB(Vector3(0, 1, -2), Vector3(1, 2, 3)) },
		{ "abs at the origin", AABB(Vector3(), Vector3(-1, 2, -3)), "abs", {}, AABB(Vector3(-1, 0, -3), Vector3(1, 2, 3)) },
		{ "get_center", AABB(Vector3(), Vector3(2, 4, 6)), "get_center", {}, Vector3(1, 2, 3) },
		{ "has_volume of a flat box", AABB(Vector3(), Vector3(1, 1, 0)), "has_volume", {}, false },
		{ "has_surface of a flat box", AABB(Vector3(), Vector3(1, 1, 0)), "has_surface", {}, true },
		{ "has_surface of a point", AABB(), "has_surface", {}, false },
		{ "has_surface of a negative box", AABB(Vector3(), Vector3(-1, -1, -1)), "has_surface", {}, false },
		{ "longest axis tie goes to x", AABB(Vector3(), Vector3(2, 2, 1)), "get_longest_axis_index", {}, 0 },
		{ "longest axis", AABB(Vector3(), Vector3(2, 2, 1)), "get_longest_axis", {}, Vector3(1, 0, 0) },
		{ "shortest axis tie", unit, "get_shortest_axis", {}, Vector3(1, 0, 0) },
		{ "longest axis size", AABB(Vector3(), Vector3(2, 5, 3)), "get_longest_axis_size", {}, 5.0 },
		{ "shortest axis size", AABB(Vector3(), Vector3(2, 5, 3)), "get_shortest_axis_size", {}, 2.0 },
		{ "get_endpoint 7", unit, "get_endpoint", { 7 }, Vector3(1, 1, 1) },
		{ "get_endpoint 5", unit, "get_endpoint", { 5 }, Vector3(1, 0, 1) },
		{ "get_endpoint keeps the low 32 bits", unit, "get_endpoint", { int64_t(4294967297) }, Vector3(0, 0, 1) },
		{ "get_support of zero", unit, "get_support", { Vector3() }, Vector3() },
		{ "get_support", unit, "get_support", { Vector3(0, 1, 0) }, Vector3(0, 1, 0) },
		{ "intersects_ray from inside", unit, "intersects_ray", { Vector3(0.5, 0.5, 0.5), Vector3(1, 0, 0) }, Vector3(0.5, 0.5, 0.5) },
		{ "intersects_ray", unit, "intersects_ray", { Vector3(-1, 0.5, 0.5), Vector3(1, 0, 0) }, Vector3(0, 0.5, 0.5) },
		{ "intersects_ray that misses", unit, "intersects_ray", { Vector3(-1, 2, 0.5), Vector3(1, 0, 0) }, Variant() },
		{ "intersects_segment that misses", unit, "intersects_segment", { Vector3(2, 2, 2), Vector3(3, 3, 3) }, Variant() },
		{ "intersects_segment", unit, "intersects_segment", { Vector3(-1, 0.5, 0.5), Vector3(2, 0.5, 0.5) }, Vector3(0, 0.5, 0.5) },
		// Transform3D.
		{ "inverse of a scaled transform", Transform3D(transform_call_diagonal(2, 2, 2), Vector3(2, 0, 0)), "inverse", {}, Transform3D(transform_call_diagonal(2, 2, 2), Vector3(-4, 0, 0)) },
		{ "affine_inverse of a scaled transform", Transform3D(transform_call_diagonal(2, 2, 2), Vector3(2, 0, 0)), "affine_inverse", {}, Transform3D(transform_call_diagonal(0.5, 0.5, 0.5), Vector3(-1, 0, 0)) },
		{ "looking_at with the defaults", Transform3D(Basis(), Vector3(1, 2, 3)), "looking_at", { Vector3(1, 2, 2) }, Transform3D(Basis(), Vector3(1, 2, 3)) },
		{ "rotated_local keeps the origin", Transform3D(Basis(), Vector3(1, 0, 0)), "translated", { Vector3(1, 0, 0) }, Transform3D(Basis(), Vector3(2, 0, 0)) },
		// Projection.
		{ "perspective near", perspective, "get_z_near", {}, double(perspective.get_z_near()) },
		{ "perspective is not orthogonal", perspective, "is_orthogonal", {}, false },
		{ "get_projection_plane beyond the planes", perspective, "get_projection_plane", { 6 }, Plane() },
		{ "get_projection_plane -1", perspective, "get_projection_plane", { -1 }, Plane() },
		{ "get_projection_plane near", perspective, "get_projection_plane", { 0 }, perspective.get_projection_plane(Projection::PLANE_NEAR) },
		{ "flipped_y", Projection(), "flipped_y", {}, Projection(Vector4(1, 0, 0, 0), Vector4(0, -1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)) },
		{ "get_lod_multiplier", Projection(), "get_lod_multiplier", {}, 2.0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(method_call(c.base, c.method, c.args), c.expected), "") << c.label;
	}

	// Results "to rounding".
	const Transform2D interpolated = method_call(Transform2D(0.1, Vector2()), "interpolate_with", { Transform2D(real_t(Math::TAU) - 0.1f, Vector2()), 0.5 });
	// The angles 0.1 and TAU - 0.1 lie 0.2 apart across zero, so a weight of 0.5 must land on 0,
	// give or take the rounding of the trigonometry.
	EXPECT_NEAR(interpolated.get_rotation(), 0, 1e-5); // The short way round, not pi.
	const Transform3D rotated = method_call(Transform3D(Basis(), Vector3(1, 0, 0)), "rotated", { Vector3(0, 1, 0), Math::PI / 2 });
	// The plain form turns the origin along with the basis: a quarter turn about y takes (1, 0, 0)
	// to (0, 0, -1). PI / 2 is itself rounded, hence the approximate comparison.
	EXPECT_TRUE(rotated.origin.is_equal_approx(Vector3(0, 0, -1)));
	const Transform3D rotated_local = method_call(Transform3D(Basis(), Vector3(1, 0, 0)), "rotated_local", { Vector3(0, 1, 0), Math::PI / 2 });
	// The local form turns only the basis, so the origin must be exactly what it was.
	EXPECT_EQ(rotated_local.origin, Vector3(1, 0, 0));
	const Transform3D halfway = method_call(Transform3D(Basis(), Vector3(0, 0, 0)), "interpolate_with", { Transform3D(Basis(), Vector3(2, 4, 6)), 0.5 });
	EXPECT_EQ(halfway.origin, Vector3(1, 2, 3));
	// These three are worked back from the matrix, the 90 degrees through a tangent and its
	// inverse, so they come back rounded.
	EXPECT_NEAR(double(method_call(perspective, "get_fov")), 90, 1e-4);
	EXPECT_NEAR(double(method_call(perspective, "get_z_far")), 2, 1e-5);
	EXPECT_NEAR(double(method_call(perspective, "get_aspect")), 1, 1e-6);
}

// A static is called on a type with no value at hand. For near 1 and far 2 the depth terms are -(2
// + 1) / (2 - 1) = -3 and -2 * 2 * 1 / (2 - 1) = -4, exact in floating point, while the x and y
// terms are the cotangent of 45 degrees and need a tolerance.
TEST(VariantCallTransform, StaticConstructors) {
	const Projection perspective = static_method_call(Variant::PROJECTION, "create_perspective", { 90, 1, 1, 2 });
	EXPECT_NEAR(perspective.columns[0][0], 1, 1e-6);
	EXPECT_NEAR(perspective.columns[1][1], 1, 1e-6);
	EXPECT_EQ(perspective.columns[2][2], -3);
	EXPECT_EQ(perspective.columns[2][3], -1);
	EXPECT_EQ(perspective.columns[3][2], -4);
	// With aspect 1 the horizontal and the vertical field of view are the same, so the flip must
	// not change the x scale.
	const Projection flipped = static_method_call(Variant::PROJECTION, "create_perspective", { 90, 1, 1, 2, true });
	EXPECT_TRUE(flipped.columns[0].is_equal_approx(perspective.columns[0]));

	// Degenerate inputs are included: aspect 0 and eye 0 both give the identity. In the orthogonal
	// row, near 0 and far 1 make the depth terms -2 / (1 - 0) = -2 and -(1 + 0) / (1 - 0) = -1.
	// The atlas rectangle puts its size (3, 4) on the diagonal and its position (1, 2) in the last
	// column. The flipped depth correction maps z to -0.5 * z + 0.5, so -1 goes to 1 and 1 goes to
	// 0.
	const struct {
		const char *label;
		Variant::Type type;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	} cases[] = {
		{ "from_euler of zero angles", Variant::BASIS, "from_euler", { Vector3() }, Basis() },
		{ "from_euler defaults to YXZ", Variant::BASIS, "from_euler", { Vector3(0.1, 0.2, 0.3) }, Basis::from_euler(Vector3(0.1, 0.2, 0.3), EULER_ORDER_YXZ) },
		{ "from_scale", Variant::BASIS, "from_scale", { Vector3(1, 2, 3) }, transform_call_diagonal(1, 2, 3) },
		{ "looking_at forward", Variant::BASIS, "looking_at", { Vector3(0, 0, -1) }, Basis() },
		{ "looking_at the model front", Variant::BASIS, "looking_at", { Vector3(0, 0, 1), Vector3(0, 1, 0), true }, Basis() },
		{ "perspective of aspect 0", Variant::PROJECTION, "create_perspective", { 90, 0, 1, 2 }, Projection() },
		{ "get_fovy", Variant::PROJECTION, "get_fovy", { 90, 1 }, 90.0 },
		{ "depth correction flipped", Variant::PROJECTION, "create_depth_correction", { true }, Projection(Vector4(1, 0, 0, 0), Vector4(0, -1, 0, 0), Vector4(0, 0, -0.5, 0), Vector4(0, 0, 0.5, 1)) },
		{ "orthogonal", Variant::PROJECTION, "create_orthogonal", { -1, 1, -1, 1, 0, 1 }, Projection(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, -2, 0), Vector4(0, 0, -1, 1)) },
		{ "for_hmd of eye 0", Variant::PROJECTION, "create_for_hmd", { 0, 1, 0.06, 0.12, 0.04, 1, 0.1, 100 }, Projection() },
		{ "light atlas", Variant::PROJECTION, "create_light_atlas_rect", { Rect2(1, 2, 3, 4) }, Projection(Vector4(3, 0, 0, 0), Vector4(0, 4, 0, 0), Vector4(0, 0, 1, 0), Vector4(1, 2, 0, 1)) },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(static_method_call(c.type, c.method, c.args), c.expected), "") << c.label;
	}
	// A static method ignores the value it is called on.
	EXPECT_EQ(method_call(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), "from_scale", { Vector3(1, 1, 1) }), Variant(Basis()));
	// The identity counts as orthogonal, unlike the perspective matrix, whose columns[2][3] is -1.
	EXPECT_TRUE(method_call(Projection(), "is_orthogonal").booleanize());
}

// The operations' own reports reach the caller with their fallback values.
TEST(VariantCallTransform, OperationReportsPassThrough) {
	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// A box has corners 0 to 7, so 8 and -1 are the nearest wrong indices on either side.
	for (const int64_t index : { int64_t(8), int64_t(-1) }) {
		ErrorCapture ec;
		EXPECT_EQ(method_call(unit, "get_endpoint", { index }), Variant(Vector3()));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Vector3()");
		// The report carries the name of the AABB operation itself and not of the code that
		// dispatched the call.
		EXPECT_EQ(ec.last().function, "get_endpoint");
	}
	{
		ErrorCapture ec;
		// The six Euler orders are 0 to 5, so 6 is the first invalid one. The fallback is a zero
		// vector, while from_euler below falls back to the identity.
		EXPECT_EQ(method_call(Basis(), "get_euler", { 6 }), Variant(Vector3()));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Invalid parameter for get_euler(order)");
	}
	{
		ErrorCapture ec;
		EXPECT_EQ(static_method_call(Variant::BASIS, "from_euler", { Vector3(0.1, 0.2, 0.3), 9 }), Variant(Basis()));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Invalid Euler order parameter.");
	}
	{
		ErrorCapture ec;
		// The target points along the default up vector, so no sideways axis follows from the two.
		// The call warns but still builds a basis whose z column is the reversed target, (0, -1,
		// 0).
		const Basis basis = static_method_call(Variant::BASIS, "looking_at", { Vector3(0, 1, 0) });
		EXPECT_EQ(basis.get_column(2), Vector3(0, -1, 0));
		// At least one, because further reports may follow the warning; only the first is checked.
		ASSERT_GE(ec.count(), 1u);
		EXPECT_EQ(ec[0].type, ERR_HANDLER_WARNING);
		EXPECT_EQ(ec[0].error, "Target and up vectors are colinear. This is not advised as it may cause unwanted rotation around local Z axis.");
	}
	{
		ErrorCapture ec;
		// Left and right are both 1, so the frustum has no width, and the call returns the
		// identity instead of dividing by zero.
		EXPECT_EQ(static_method_call(Variant::PROJECTION, "create_frustum", { 1, 1, -1, 1, 0.1, 10 }), Variant(Projection()));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"p_right <= p_left\" is true.");
	}
	{
		// Elimination needs a non-zero pivot in the first column and a zero matrix has none, so
		// inverse stops at once and gives the matrix back unchanged.
		Projection zero;
		zero.set_zero();
		ErrorCapture ec;
		EXPECT_EQ(method_call(zero, "inverse"), Variant(zero));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"0.0 == r0[0]\" is true.");
	}
}

// Arguments are samples made from the declared types, so a method needs no row of its own, only
// its name in the list.
TEST(VariantCallTransform, EveryMethodAgreesInItsThreeForms) {
	for (const TransformMethodList &list : transform_method_lists) {
		const Variant base = call_sample_of_type(list.type);
		for (const std::string &name : list.names) {
			std::vector<Variant> args;
			// Every declared argument is passed, which leaves the defaults out of this comparison.
			for (const Variant::Type type : declared_argument_types(list.type, name.c_str())) {
				args.push_back(call_sample_of_type(type));
			}
			ErrorCapture ec; // Some samples make degenerate frustums; only the agreement matters here.
			expect_call_forms_agree(base, name.c_str(), args);
		}
	}
}
