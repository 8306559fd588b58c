// The named constants and enumerations of the built-in types, and the queries over them. The
// tables are filled by the last registration step and only read afterwards.

#include "core/variant/variant.h"

#include "core/errors/error_macros.h"
#include "core/templates/list.h"
#include "core/variant/variant_call_registry.h"

#include <type_traits>

namespace {

// Indexes the table array without a null test, so the tables must be allocated before registration
// starts. The value goes into the Variant map, not the integer map beside it, and a repeated name
// replaces the earlier value.
void add_builtin_constant(Variant::Type p_type, const char *p_name, const Variant &p_value) {
	builtin_constant_data[p_type].variant_value[StringName(p_name)] = p_value;
}

// Writes two maps that must agree: for VECTOR3, value["Axis"]["AXIS_Y"] is 1 and
// enumeration_of["AXIS_Y"] is "Axis". An enumerator name should occur in one enumeration per type,
// since a second use would redirect the reverse entry. The constant tables are not touched, so
// `has_constant` does not find enumerators through this call.
void add_builtin_enumerator(Variant::Type p_type, const char *p_enum_name, const char *p_enumerator, int32_t p_value) {
	const StringName enum_name(p_enum_name);
	const StringName enumerator(p_enumerator);
	builtin_enum_data[p_type].value[enum_name][enumerator] = p_value;
	builtin_enum_data[p_type].enumeration_of[enumerator] = enum_name;
}

// The "Axis" enumeration of a vector type of `p_components` components.
void add_builtin_axis_enum(Variant::Type p_type, int p_components) {
	static const char *const axis_names[] = { "AXIS_X", "AXIS_Y", "AXIS_Z", "AXIS_W" };
	// The value of an axis is its component index: 2 components give AXIS_X = 0 and AXIS_Y = 1.
	// p_components may be 4 at most, the length of the name array.
	for (int i = 0; i < p_components; i++) {
		add_builtin_enumerator(p_type, "Axis", axis_names[i], i);
	}
}

// The constants every direction-carrying vector type shares, in its order: the sign of "UP"
// differs between the 2D (y down) and the 3D (y up) types.
template <typename V>
void add_builtin_direction_constants(Variant::Type p_type) {
	// Needs `if constexpr`: the branch not taken is discarded at compile time, so a 2D type is
	// never built from three components or a 3D type from two.
	if constexpr (std::is_same_v<V, Vector2> || std::is_same_v<V, Vector2i>) {
		add_builtin_constant(p_type, "LEFT", V(-1, 0));
		add_builtin_constant(p_type, "RIGHT", V(1, 0));
		add_builtin_constant(p_type, "UP", V(0, -1));
		add_builtin_constant(p_type, "DOWN", V(0, 1));
	} else {
		add_builtin_constant(p_type, "LEFT", V(-1, 0, 0));
		add_builtin_constant(p_type, "RIGHT", V(1, 0, 0));
		add_builtin_constant(p_type, "UP", V(0, 1, 0));
		add_builtin_constant(p_type, "DOWN", V(0, -1, 0));
		// Forward is negative Z. These two names exist for the three-component types alone.
		add_builtin_constant(p_type, "FORWARD", V(0, 0, -1));
		add_builtin_constant(p_type, "BACK", V(0, 0, 1));
	}
}

// Being diagonal, the matrix is its own transpose, so it does not matter whether the nine values
// are read by rows or by columns. (-1, 1, 1) turns (2, 3, 4) into (-2, 3, 4).
Basis builtin_constant_diagonal(real_t p_x, real_t p_y, real_t p_z) {
	return Basis(p_x, 0, 0, 0, p_y, 0, 0, 0, p_z);
}

void register_vector3_and_vector4_constants() {
	add_builtin_axis_enum(Variant::VECTOR3, 3);
	add_builtin_constant(Variant::VECTOR3, "ZERO", Vector3(0, 0, 0));
	add_builtin_constant(Variant::VECTOR3, "ONE", Vector3(1, 1, 1));
	// real_t may be float or double depending on the build, hence the cast; infinity stays
	// infinity in either.
	add_builtin_constant(Variant::VECTOR3, "INF", Vector3(real_t(Math::INF), real_t(Math::INF), real_t(Math::INF)));
	add_builtin_direction_constants<Vector3>(Variant::VECTOR3);
	// The MODEL_ directions are those of a model that faces positive Z, so left, right, front and
	// rear have the opposite sign to LEFT, RIGHT, FORWARD and BACK, while top and bottom agree
	// with UP and DOWN.
	add_builtin_constant(Variant::VECTOR3, "MODEL_LEFT", Vector3(1, 0, 0));
	add_builtin_constant(Variant::VECTOR3, "MODEL_RIGHT", Vector3(-1, 0, 0));
	add_builtin_constant(Variant::VECTOR3, "MODEL_TOP", Vector3(0, 1, 0));
	add_builtin_constant(Variant::VECTOR3, "MODEL_BOTTOM", Vector3(0, -1, 0));
	add_builtin_constant(Variant::VECTOR3, "MODEL_FRONT", Vector3(0, 0, 1));
	add_builtin_constant(Variant::VECTOR3, "MODEL_REAR", Vector3(0, 0, -1));

	add_builtin_axis_enum(Variant::VECTOR4, 4);
	add_builtin_constant(Variant::VECTOR4, "ZERO", Vector4(0, 0, 0, 0));
	add_builtin_constant(Variant::VECTOR4, "ONE", Vector4(1, 1, 1, 1));
	add_builtin_constant(Variant::VECTOR4, "INF", Vector4(real_t(Math::INF), real_t(Math::INF), real_t(Math::INF), real_t(Math::INF)));

	add_builtin_axis_enum(Variant::VECTOR3I, 3);

	add_builtin_axis_enum(Variant::VECTOR4I, 4);
	add_builtin_constant(Variant::VECTOR4I, "ZERO", Vector4i(0, 0, 0, 0));
	add_builtin_constant(Variant::VECTOR4I, "ONE", Vector4i(1, 1, 1, 1));
	// The integer vectors get MIN and MAX where the real-valued ones get INF, as an int has no
	// infinity.
	add_builtin_constant(Variant::VECTOR4I, "MIN", Vector4i(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN));
	add_builtin_constant(Variant::VECTOR4I, "MAX", Vector4i(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX));

	add_builtin_constant(Variant::VECTOR3I, "ZERO", Vector3i(0, 0, 0));
	add_builtin_constant(Variant::VECTOR3I, "ONE", Vector3i(1, 1, 1));
	add_builtin_constant(Variant::VECTOR3I, "MIN", Vector3i(INT32_MIN, INT32_MIN, INT32_MIN));
	add_builtin_constant(Variant::VECTOR3I, "MAX", Vector3i(INT32_MAX, INT32_MAX, INT32_MAX));
	add_builtin_direction_constants<Vector3i>(Variant::VECTOR3I);
}

void register_vector2_constants() {
	add_builtin_axis_enum(Variant::VECTOR2, 2);
	add_builtin_axis_enum(Variant::VECTOR2I, 2);

	add_builtin_constant(Variant::VECTOR2, "ZERO", Vector2(0, 0));
	add_builtin_constant(Variant::VECTOR2, "ONE", Vector2(1, 1));
	add_builtin_constant(Variant::VECTOR2, "INF", Vector2(real_t(Math::INF), real_t(Math::INF)));
	// Takes the two-component branch, so UP is (0, -1) here and (0, 1, 0) for VECTOR3.
	add_builtin_direction_constants<Vector2>(Variant::VECTOR2);

	add_builtin_constant(Variant::VECTOR2I, "ZERO", Vector2i(0, 0));
	add_builtin_constant(Variant::VECTOR2I, "ONE", Vector2i(1, 1));
	add_builtin_constant(Variant::VECTOR2I, "MIN", Vector2i(INT32_MIN, INT32_MIN));
	add_builtin_constant(Variant::VECTOR2I, "MAX", Vector2i(INT32_MAX, INT32_MAX));
	add_builtin_direction_constants<Vector2i>(Variant::VECTOR2I);
}

void register_transform_constants() {
	add_builtin_constant(Variant::TRANSFORM2D, "IDENTITY", Transform2D());
	// The numbers are the x axis, the y axis and the origin, two each: the x axis becomes (-1, 0),
	// so the point (2, 3) maps to (-2, 3).
	add_builtin_constant(Variant::TRANSFORM2D, "FLIP_X", Transform2D(-1, 0, 0, 1, 0, 0));
	add_builtin_constant(Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0));

	add_builtin_constant(Variant::TRANSFORM3D, "IDENTITY", Transform3D());
	// The zero origin makes this a pure mirror with no shift.
	add_builtin_constant(Variant::TRANSFORM3D, "FLIP_X", Transform3D(builtin_constant_diagonal(-1, 1, 1), Vector3()));
	add_builtin_constant(Variant::TRANSFORM3D, "FLIP_Y", Transform3D(builtin_constant_diagonal(1, -1, 1), Vector3()));
	add_builtin_constant(Variant::TRANSFORM3D, "FLIP_Z", Transform3D(builtin_constant_diagonal(1, 1, -1), Vector3()));

	add_builtin_constant(Variant::BASIS, "IDENTITY", Basis());
	add_builtin_constant(Variant::BASIS, "FLIP_X", builtin_constant_diagonal(-1, 1, 1));
	add_builtin_constant(Variant::BASIS, "FLIP_Y", builtin_constant_diagonal(1, -1, 1));
	add_builtin_constant(Variant::BASIS, "FLIP_Z", builtin_constant_diagonal(1, 1, -1));

	// A plane is given by its normal, which is the axis missing from its name, and the distance 0
	// puts it through the origin.
	add_builtin_constant(Variant::PLANE, "PLANE_YZ", Plane(Vector3(1, 0, 0), 0));
	add_builtin_constant(Variant::PLANE, "PLANE_XZ", Plane(Vector3(0, 1, 0), 0));
	add_builtin_constant(Variant::PLANE, "PLANE_XY", Plane(Vector3(0, 0, 1), 0));

	add_builtin_constant(Variant::QUATERNION, "IDENTITY", Quaternion(0, 0, 0, 1));

	static const char *const plane_names[] = { "PLANE_NEAR", "PLANE_FAR", "PLANE_LEFT", "PLANE_TOP", "PLANE_RIGHT", "PLANE_BOTTOM" };
	// The position in plane_names is the enumerator's value, from PLANE_NEAR = 0 to PLANE_BOTTOM =
	// 5, so reordering the names changes the values. The bound 6 must match the number of names.
	for (int i = 0; i < 6; i++) {
		add_builtin_enumerator(Variant::PROJECTION, "Planes", plane_names[i], i);
	}
	// A default-constructed Projection is the identity, as the IDENTITY entry below relies on, so
	// the zero matrix has to be cleared explicitly.
	Projection zero;
	zero.set_zero();
	add_builtin_constant(Variant::PROJECTION, "IDENTITY", Projection());
	add_builtin_constant(Variant::PROJECTION, "ZERO", zero);
}

} // namespace

void register_builtin_constants() {
	// The colour names come from Color's own list, so a colour added there appears here without an
	// edit. Name and value are read at the same index.
	for (int i = 0; i < Color::get_named_color_count(); i++) {
		builtin_constant_data[Variant::COLOR].variant_value[StringName(Color::get_named_color_name(i))] = Color::get_named_color(i);
	}
	register_vector3_and_vector4_constants();
	register_vector2_constants();
	register_transform_constants();
}

/*************************************************************************/
/*  Queries                                                              */
/*************************************************************************/

bool Variant::has_constant(Variant::Type p_type, const StringName &p_value) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	// Without tables the answer is "no such constant" and not a null read.
	if (unlikely(builtin_constant_data == nullptr)) {
		return false;
	}
	const BuiltinConstantTable &table = builtin_constant_data[p_type];
	return table.value.has(p_value) || table.variant_value.has(p_value);
}

// The return value alone does not tell success: an invalid type gives 0, and missing tables or an
// unknown name give -1, which a real constant could also be. r_valid may be null; otherwise it is
// cleared first and set only on a hit.
Variant Variant::get_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid) {
	if (r_valid != nullptr) {
		*r_valid = false;
	}
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	if (unlikely(builtin_constant_data == nullptr)) {
		return -1;
	}
	const BuiltinConstantTable &table = builtin_constant_data[p_type];
	// The integer map is asked first, so it wins if both hold the name. `getptr` looks up without
	// adding an entry, unlike the operator[] used for registration.
	if (const int64_t *value = table.value.getptr(p_value)) {
		if (r_valid != nullptr) {
			*r_valid = true;
		}
		return *value;
	}
	if (const Variant *value = table.variant_value.getptr(p_value)) {
		if (r_valid != nullptr) {
			*r_valid = true;
		}
		return *value;
	}
	return -1;
}

// Appends to the caller's list without clearing it. An invalid type or unknown enumeration leaves
// the list as it was.
void Variant::get_enumerations_for_enum(Variant::Type p_type, const StringName &p_enum_name, List<StringName> *p_enumerations) {
	FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	if (unlikely(builtin_enum_data == nullptr)) {
		return;
	}
	const HashMap<StringName, int32_t> *enumerators = builtin_enum_data[p_type].value.getptr(p_enum_name);
	if (enumerators == nullptr) {
		return;
	}
	for (const auto &enumerator : *enumerators) {
		p_enumerations->push_back(enumerator.key);
	}
}

// For VECTOR2, "Axis" with "AXIS_Y" gives 1, while "AXIS_Z" gives -1 with r_valid false. Each
// failure returns -1, so r_valid is the reliable sign.
int Variant::get_enum_value(Variant::Type p_type, const StringName &p_enum_name, const StringName &p_enumeration, bool *r_valid) {
	if (r_valid != nullptr) {
		*r_valid = false;
	}
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, -1);
	if (unlikely(builtin_enum_data == nullptr)) {
		return -1;
	}
	const HashMap<StringName, int32_t> *enumerators = builtin_enum_data[p_type].value.getptr(p_enum_name);
	if (enumerators == nullptr) {
		return -1;
	}
	const int32_t *value = enumerators->getptr(p_enumeration);
	if (value == nullptr) {
		return -1;
	}
	if (r_valid != nullptr) {
		*r_valid = true;
	}
	return *value;
}

bool Variant::has_enum(Variant::Type p_type, const StringName &p_enum_name) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	// The null test must stay on the left: && then skips the table access.
	return builtin_enum_data != nullptr && builtin_enum_data[p_type].value.has(p_enum_name);
}

// Uses the reverse map, so no enumeration is searched: for PROJECTION, "PLANE_FAR" gives "Planes".
// An unknown enumerator gives an empty StringName.
StringName Variant::get_enum_for_enumeration(Variant::Type p_type, const StringName &p_enumeration) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, StringName());
	if (unlikely(builtin_enum_data == nullptr)) {
		return StringName();
	}
	const StringName *enum_name = builtin_enum_data[p_type].enumeration_of.getptr(p_enumeration);
	return enum_name != nullptr ? *enum_name : StringName();
}
