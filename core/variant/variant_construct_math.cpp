// Constructors of the math types and Color: defaults, the float and integer conversions, and
// the component constructors. A float argument is rounded once to single precision where it
// is stored; an int argument keeps its low 32 bits in an integer component.

#include "core/variant/variant_construct_families.h"

// ---- Values the types' own constructors do not give as these constructors want ----

// The three vectors are the columns (the type's own constructor takes rows).
template <>
struct VariantConstructValue<Basis, Vector3, Vector3, Vector3> {
	static Basis make(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis) {
		// The columns are set after default construction. An x axis of (1, 2, 3) therefore becomes
		// the first entry of the three rows: rows[0][0] = 1, rows[1][0] = 2, rows[2][0] = 3.
		Basis basis;
		basis.set_columns(p_x_axis, p_y_axis, p_z_axis);
		return basis;
	}
};

// The plane through three points. A zero cross product (two equal points, a line) leaves the
// zero normal and d 0 instead of dividing by zero.
template <>
struct VariantConstructValue<Plane, Vector3, Vector3, Vector3> {
	static Plane make(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3) {
		// Both edges start from the first point, and the normal is u cross v, so the order of the
		// points decides which way the plane faces. For (0, 0, 0), (1, 0, 0), (0, 1, 0), u is (0,
		// -1, 0) and v is (-1, 0, 0), which gives the normal (0, 0, -1). Swapping two of the
		// points flips the sign.
		const Vector3 u = p_point1 - p_point3;
		const Vector3 v = p_point1 - p_point2;
		Vector3 normal(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
		const real_t length_squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
		// The test is for exactly zero, with no tolerance: points that are nearly on one line but
		// leave a tiny non-zero cross product still go through the division and get a unit normal.
		if (length_squared == 0) {
			normal = Vector3();
		} else {
			const real_t length = Math::sqrt(length_squared);
			normal = Vector3(normal.x / length, normal.y / length, normal.z / length);
		}
		// The distance is the normal dotted with a point of the plane, so the plane equation is
		// normal · p = d. With the triangle (0, 0, 5), (1, 0, 5), (0, 1, 5) the normal is (0, 0,
		// -1) and d is -5. The zero normal makes the same expression 0.
		return Plane(normal, normal.x * p_point1.x + normal.y * p_point1.y + normal.z * p_point1.z);
	}
};

// The axis is taken as given (not normalised).
template <>
struct VariantConstructValue<Basis, Vector3, float> {
	// The specialisation matches the exact list Basis, Vector3, float. Declaring the angle as
	// double in the registration would select a different template and bypass this function.
	static Basis make(const Vector3 &p_axis, float p_angle) {
		Basis basis;
		basis.set_axis_angle(p_axis, p_angle);
		return basis;
	}
};

// An HTML code ("#rgb", "rrggbbaa", ...) or else a colour name; an unknown name is reported and
// gives opaque black.
static Color _color_from_code(const String &p_code) {
	// The HTML check comes first, so a text that passes it never reaches the name lookup. "red" is
	// not a hexadecimal code and goes to the lookup, while "ff0000" is read as a code.
	return Color::html_is_valid(p_code) ? Color::html(p_code) : Color::named(p_code);
}

template <>
struct VariantConstructValue<Color, String> {
	// Shares the code-or-name choice with the two-argument form below, so both accept the same
	// texts and report the same unknown names.
	static Color make(const String &p_code) { return _color_from_code(p_code); }
};

template <>
struct VariantConstructValue<Color, String, double> {
	// The alpha argument replaces whatever alpha the code carried; the two are not multiplied.
	// "#ff000080" with 1.0 gives fully opaque red. The value is not clamped here, so 2.0 is stored
	// as 2.0, and an unknown name gives black with the alpha passed in.
	static Color make(const String &p_code, double p_alpha) {
		Color color = _color_from_code(p_code);
		color.a = float(p_alpha);
		return color;
	}
};

// In a VariantConstructor the first template argument is the result type and the rest are the
// argument types. Every name list below has one entry for each argument, in the same order, so a
// change to an argument list needs the matching change in its names.
void register_math_constructors() {
	add_constructor<VariantConstructNoArgs<Vector2>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector2, Vector2>>(variant_constructor_names({ "from" }));
	// With 32-bit components a large integer does not survive exactly: 16777217 needs 25 bits and
	// is stored as 16777216.
	add_constructor<VariantConstructor<Vector2, Vector2i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector2, double, double>>(variant_constructor_names({ "x", "y" }));

	add_constructor<VariantConstructNoArgs<Vector2i>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector2i, Vector2i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector2i, Vector2>>(variant_constructor_names({ "from" }));
	// The arguments are 64-bit while the components are 32-bit, so a value outside the range wraps
	// instead of saturating: 4294967297, which is 2^32 + 1, is stored as 1.
	add_constructor<VariantConstructor<Vector2i, int64_t, int64_t>>(variant_constructor_names({ "x", "y" }));

	add_constructor<VariantConstructNoArgs<Rect2>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Rect2, Rect2>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Rect2, Rect2i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Rect2, Vector2, Vector2>>(variant_constructor_names({ "position", "size" }));
	add_constructor<VariantConstructor<Rect2, double, double, double, double>>(variant_constructor_names({ "x", "y", "width", "height" }));

	add_constructor<VariantConstructNoArgs<Rect2i>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Rect2i, Rect2i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Rect2i, Rect2>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Rect2i, Vector2i, Vector2i>>(variant_constructor_names({ "position", "size" }));
	add_constructor<VariantConstructor<Rect2i, int64_t, int64_t, int64_t, int64_t>>(variant_constructor_names({ "x", "y", "width", "height" }));

	add_constructor<VariantConstructNoArgs<Vector3>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector3, Vector3>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector3, Vector3i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector3, double, double, double>>(variant_constructor_names({ "x", "y", "z" }));

	add_constructor<VariantConstructNoArgs<Vector3i>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector3i, Vector3i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector3i, Vector3>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector3i, int64_t, int64_t, int64_t>>(variant_constructor_names({ "x", "y", "z" }));

	add_constructor<VariantConstructNoArgs<Transform2D>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Transform2D, Transform2D>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Transform2D, float, Vector2>>(variant_constructor_names({ "rotation", "position" }));
	// The position stays the last argument when scale and skew are added, so it moves from index 1
	// in the shorter form to index 3 here.
	add_constructor<VariantConstructor<Transform2D, float, Vector2, float, Vector2>>(variant_constructor_names({ "rotation", "scale", "skew", "position" }));
	add_constructor<VariantConstructor<Transform2D, Vector2, Vector2, Vector2>>(variant_constructor_names({ "x_axis", "y_axis", "origin" }));

	add_constructor<VariantConstructNoArgs<Vector4>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector4, Vector4>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector4, Vector4i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector4, double, double, double, double>>(variant_constructor_names({ "x", "y", "z", "w" }));

	add_constructor<VariantConstructNoArgs<Vector4i>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector4i, Vector4i>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector4i, Vector4>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Vector4i, int64_t, int64_t, int64_t, int64_t>>(variant_constructor_names({ "x", "y", "z", "w" }));

	add_constructor<VariantConstructNoArgs<Plane>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Plane, Plane>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Plane, Vector3>>(variant_constructor_names({ "normal" }));
	// The type of the second argument separates this form from the next one: a number is the
	// plane's d itself, while a vector is a point that the plane has to pass through.
	add_constructor<VariantConstructor<Plane, Vector3, double>>(variant_constructor_names({ "normal", "d" }));
	add_constructor<VariantConstructor<Plane, Vector3, Vector3>>(variant_constructor_names({ "normal", "point" }));
	// Built by the three-point specialisation above, so the order of the points matters and
	// degenerate points give the zero plane.
	add_constructor<VariantConstructor<Plane, Vector3, Vector3, Vector3>>(variant_constructor_names({ "point1", "point2", "point3" }));
	add_constructor<VariantConstructor<Plane, double, double, double, double>>(variant_constructor_names({ "a", "b", "c", "d" }));

	add_constructor<VariantConstructNoArgs<Quaternion>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Quaternion, Quaternion>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Quaternion, Basis>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Quaternion, Vector3, float>>(variant_constructor_names({ "axis", "angle" }));
	add_constructor<VariantConstructor<Quaternion, Vector3, Vector3>>(variant_constructor_names({ "arc_from", "arc_to" }));
	add_constructor<VariantConstructor<Quaternion, double, double, double, double>>(variant_constructor_names({ "x", "y", "z", "w" }));

	add_constructor<VariantConstructNoArgs<::AABB>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<::AABB, ::AABB>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<::AABB, Vector3, Vector3>>(variant_constructor_names({ "position", "size" }));

	add_constructor<VariantConstructNoArgs<Basis>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Basis, Basis>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Basis, Quaternion>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Basis, Vector3, float>>(variant_constructor_names({ "axis", "angle" }));
	// This form and the axis-angle form above it go through the Basis specialisations at the top,
	// which is how the three vectors become columns rather than rows.
	add_constructor<VariantConstructor<Basis, Vector3, Vector3, Vector3>>(variant_constructor_names({ "x_axis", "y_axis", "z_axis" }));

	add_constructor<VariantConstructNoArgs<Transform3D>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Transform3D, Transform3D>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Transform3D, Basis, Vector3>>(variant_constructor_names({ "basis", "origin" }));
	add_constructor<VariantConstructor<Transform3D, Vector3, Vector3, Vector3, Vector3>>(variant_constructor_names({ "x_axis", "y_axis", "z_axis", "origin" }));
	// A Projection holds sixteen numbers and a Transform3D twelve, so this direction cannot carry
	// every value over. The reverse conversion, registered under Projection, has room for all
	// twelve.
	add_constructor<VariantConstructor<Transform3D, Projection>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<Projection>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Projection, Projection>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Projection, Transform3D>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Projection, Vector4, Vector4, Vector4, Vector4>>(variant_constructor_names({ "x_axis", "y_axis", "z_axis", "w_axis" }));

	add_constructor<VariantConstructNoArgs<Color>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Color, Color>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<Color, Color, double>>(variant_constructor_names({ "from", "alpha" }));
	add_constructor<VariantConstructor<Color, double, double, double>>(variant_constructor_names({ "r", "g", "b" }));
	add_constructor<VariantConstructor<Color, double, double, double, double>>(variant_constructor_names({ "r", "g", "b", "a" }));
	add_constructor<VariantConstructor<Color, String>>(variant_constructor_names({ "code" }));
	// The alpha is declared double to match the specialisation for Color, String, double; with
	// float here that specialisation would not be chosen.
	add_constructor<VariantConstructor<Color, String, double>>(variant_constructor_names({ "code", "alpha" }));
}
