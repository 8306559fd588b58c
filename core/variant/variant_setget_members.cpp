// The named members of the math types and Color: the components, the stored sub-values, the
// computed ends of the boxes, the columns of a Basis, and the 8-bit, HSV and OK HSL views of a
// Color. Each member is one structure `VariantSetGet_<Type>_<member>`; the registration order
// below is the order in which property lists show them.

#include "core/variant/variant_setget_internal.h"

// A member that is a field of the base, stored as it is.
#define SETGET_FIELD_MEMBER(m_base, m_member, m_stored, m_type, m_field)                   \
	struct VariantMemberKind_##m_base##_##m_member {                                       \
		using Stored = m_stored;                                                           \
		static constexpr Variant::Type TYPE = m_type;                                      \
		static _FORCE_INLINE_ Stored read(const m_base &p_base) { return p_base.m_field; } \
		static _FORCE_INLINE_ void write(m_base &p_base, const Stored &p_value) {          \
			p_base.m_field = p_value;                                                      \
		}                                                                                  \
	};                                                                                     \
	struct VariantSetGet_##m_base##_##m_member : VariantMemberAccessor<m_base, VariantMemberKind_##m_base##_##m_member> {};

// A member computed from the base on reading and spread over it on writing.
#define SETGET_COMPUTED_MEMBER(m_base, m_member, m_stored, m_type, m_read, m_write)          \
	struct VariantMemberKind_##m_base##_##m_member {                                         \
		using Stored = m_stored;                                                             \
		static constexpr Variant::Type TYPE = m_type;                                        \
		static _FORCE_INLINE_ Stored read(const m_base &p_base) { return m_read; }           \
		static _FORCE_INLINE_ void write(m_base &p_base, const Stored &p_value) { m_write; } \
	};                                                                                       \
	struct VariantSetGet_##m_base##_##m_member : VariantMemberAccessor<m_base, VariantMemberKind_##m_base##_##m_member> {};

// The accessor picks its conversions from the stored type, while the Variant type beside it is
// what registration reports and what non-number values are checked against, so the two must agree.
// A float member loses precision on the way in: 0.1 written as a double reads back as about
// 0.100000001. An int32_t member keeps the low 32 bits of an INT: 4294967301 is stored as 5.
SETGET_FIELD_MEMBER(Vector2, x, float, Variant::FLOAT, x)
SETGET_FIELD_MEMBER(Vector2, y, float, Variant::FLOAT, y)
SETGET_FIELD_MEMBER(Vector2i, x, int32_t, Variant::INT, x)
SETGET_FIELD_MEMBER(Vector2i, y, int32_t, Variant::INT, y)
SETGET_FIELD_MEMBER(Vector3, x, float, Variant::FLOAT, x)
SETGET_FIELD_MEMBER(Vector3, y, float, Variant::FLOAT, y)
SETGET_FIELD_MEMBER(Vector3, z, float, Variant::FLOAT, z)
SETGET_FIELD_MEMBER(Vector3i, x, int32_t, Variant::INT, x)
SETGET_FIELD_MEMBER(Vector3i, y, int32_t, Variant::INT, y)
SETGET_FIELD_MEMBER(Vector3i, z, int32_t, Variant::INT, z)
SETGET_FIELD_MEMBER(Vector4, x, float, Variant::FLOAT, x)
SETGET_FIELD_MEMBER(Vector4, y, float, Variant::FLOAT, y)
SETGET_FIELD_MEMBER(Vector4, z, float, Variant::FLOAT, z)
SETGET_FIELD_MEMBER(Vector4, w, float, Variant::FLOAT, w)
SETGET_FIELD_MEMBER(Vector4i, x, int32_t, Variant::INT, x)
SETGET_FIELD_MEMBER(Vector4i, y, int32_t, Variant::INT, y)
SETGET_FIELD_MEMBER(Vector4i, z, int32_t, Variant::INT, z)
SETGET_FIELD_MEMBER(Vector4i, w, int32_t, Variant::INT, w)

// Writing end keeps the position and moves the far corner (a size that may go negative); the
// integer rectangle adds and subtracts with 32-bit wrap-around.
SETGET_FIELD_MEMBER(Rect2, position, Vector2, Variant::VECTOR2, position)
SETGET_FIELD_MEMBER(Rect2, size, Vector2, Variant::VECTOR2, size)
SETGET_COMPUTED_MEMBER(Rect2, end, Vector2, Variant::VECTOR2, p_base.position + p_base.size, p_base.size = p_value - p_base.position)
SETGET_FIELD_MEMBER(Rect2i, position, Vector2i, Variant::VECTOR2I, position)
SETGET_FIELD_MEMBER(Rect2i, size, Vector2i, Variant::VECTOR2I, size)
SETGET_COMPUTED_MEMBER(Rect2i, end, Vector2i, Variant::VECTOR2I, p_base.position + p_base.size, p_base.size = p_value - p_base.position)
SETGET_FIELD_MEMBER(AABB, position, Vector3, Variant::VECTOR3, position)
SETGET_FIELD_MEMBER(AABB, size, Vector3, Variant::VECTOR3, size)
SETGET_COMPUTED_MEMBER(AABB, end, Vector3, Variant::VECTOR3, p_base.position + p_base.size, p_base.size = p_value - p_base.position)

SETGET_FIELD_MEMBER(Transform2D, x, Vector2, Variant::VECTOR2, columns[0])
SETGET_FIELD_MEMBER(Transform2D, y, Vector2, Variant::VECTOR2, columns[1])
SETGET_FIELD_MEMBER(Transform2D, origin, Vector2, Variant::VECTOR2, columns[2])

// x, y and z change one component of the normal and never normalise it.
SETGET_FIELD_MEMBER(Plane, x, float, Variant::FLOAT, normal.x)
SETGET_FIELD_MEMBER(Plane, y, float, Variant::FLOAT, normal.y)
SETGET_FIELD_MEMBER(Plane, z, float, Variant::FLOAT, normal.z)
SETGET_FIELD_MEMBER(Plane, d, float, Variant::FLOAT, d)
SETGET_FIELD_MEMBER(Plane, normal, Vector3, Variant::VECTOR3, normal)

SETGET_FIELD_MEMBER(Quaternion, x, float, Variant::FLOAT, x)
SETGET_FIELD_MEMBER(Quaternion, y, float, Variant::FLOAT, y)
SETGET_FIELD_MEMBER(Quaternion, z, float, Variant::FLOAT, z)
SETGET_FIELD_MEMBER(Quaternion, w, float, Variant::FLOAT, w)

// The columns of the three stored rows.
SETGET_COMPUTED_MEMBER(Basis, x, Vector3, Variant::VECTOR3, p_base.get_column(0), p_base.set_column(0, p_value))
SETGET_COMPUTED_MEMBER(Basis, y, Vector3, Variant::VECTOR3, p_base.get_column(1), p_base.set_column(1, p_value))
SETGET_COMPUTED_MEMBER(Basis, z, Vector3, Variant::VECTOR3, p_base.get_column(2), p_base.set_column(2, p_value))

SETGET_FIELD_MEMBER(Transform3D, basis, Basis, Variant::BASIS, basis)
SETGET_FIELD_MEMBER(Transform3D, origin, Vector3, Variant::VECTOR3, origin)

SETGET_FIELD_MEMBER(Projection, x, Vector4, Variant::VECTOR4, columns[0])
SETGET_FIELD_MEMBER(Projection, y, Vector4, Variant::VECTOR4, columns[1])
SETGET_FIELD_MEMBER(Projection, z, Vector4, Variant::VECTOR4, columns[2])
SETGET_FIELD_MEMBER(Projection, w, Vector4, Variant::VECTOR4, columns[3])

// A component as 0 to 255: written clamped and divided by 255; read multiplied by 255, rounded
// half away from zero and clamped (a NaN component reads 0).
static _FORCE_INLINE_ int32_t _color_component_to_8_bits(float p_component) {
	// Rounded before the range tests, so those see a whole number or a NaN: 0.5 gives 127.5, then
	// 128. Writing that 128 back stores about 0.50196, so a read followed by a write can change
	// the component even though its 8-bit value stays the same.
	const float scaled = Math::round(p_component * 255.0f);
	// Negated on purpose: every comparison with NaN is false, so NaN ends here together with zero
	// and the negatives. Written as scaled <= 0.0f, the test would let NaN reach the integer cast
	// below, where the conversion is undefined.
	if (!(scaled > 0.0f)) {
		return 0;
	}
	// The upper bound is tested before the cast because converting a float too large for int32_t
	// is undefined. A component of 2.0 scales to 510 and gives 255, as does infinity; what reaches
	// the cast is a whole number from 1 to 254.
	return scaled >= 255.0f ? 255 : int32_t(scaled);
}

// Inverse of the reading above for whole numbers from 0 to 255: each such number, written and read
// again, comes back unchanged, since the rounding there absorbs the small error of the division.
static _FORCE_INLINE_ float _color_component_from_8_bits(int32_t p_value) {
	// The clamp works on the integer, so the quotient stays within 0 to 1: -5 gives 0.0 and 300
	// gives 1.0.
	return float(CLAMP(p_value, 0, 255)) / 255.0f;
}

// HSV and OK HSL: the two views not written are recomputed from the colour, and the alpha is
// kept (OK HSL clamps all four components).
#define SETGET_COLOR_VIEW_MEMBER(m_member, m_read, m_write) \
	SETGET_COMPUTED_MEMBER(Color, m_member, float, Variant::FLOAT, p_base.m_read(), m_write)

// The plain components are stored without a clamp, so r can hold 2.0 while r8 reads 255; writing
// that 255 back through r8 lowers r to 1.0. The 8-bit and hue views below keep no state of their
// own. In a view's write, the getters run as arguments, so they still see the old colour before
// the setter changes it.
SETGET_FIELD_MEMBER(Color, r, float, Variant::FLOAT, r)
SETGET_FIELD_MEMBER(Color, g, float, Variant::FLOAT, g)
SETGET_FIELD_MEMBER(Color, b, float, Variant::FLOAT, b)
SETGET_FIELD_MEMBER(Color, a, float, Variant::FLOAT, a)
SETGET_COMPUTED_MEMBER(Color, r8, int32_t, Variant::INT, _color_component_to_8_bits(p_base.r), p_base.r = _color_component_from_8_bits(p_value))
SETGET_COMPUTED_MEMBER(Color, g8, int32_t, Variant::INT, _color_component_to_8_bits(p_base.g), p_base.g = _color_component_from_8_bits(p_value))
SETGET_COMPUTED_MEMBER(Color, b8, int32_t, Variant::INT, _color_component_to_8_bits(p_base.b), p_base.b = _color_component_from_8_bits(p_value))
SETGET_COMPUTED_MEMBER(Color, a8, int32_t, Variant::INT, _color_component_to_8_bits(p_base.a), p_base.a = _color_component_from_8_bits(p_value))
SETGET_COLOR_VIEW_MEMBER(h, get_h, p_base.set_hsv(p_value, p_base.get_s(), p_base.get_v(), p_base.a))
SETGET_COLOR_VIEW_MEMBER(s, get_s, p_base.set_hsv(p_base.get_h(), p_value, p_base.get_v(), p_base.a))
SETGET_COLOR_VIEW_MEMBER(v, get_v, p_base.set_hsv(p_base.get_h(), p_base.get_s(), p_value, p_base.a))
SETGET_COLOR_VIEW_MEMBER(ok_hsl_h, get_ok_hsl_h, p_base.set_ok_hsl(p_value, p_base.get_ok_hsl_s(), p_base.get_ok_hsl_l(), p_base.a))
SETGET_COLOR_VIEW_MEMBER(ok_hsl_s, get_ok_hsl_s, p_base.set_ok_hsl(p_base.get_ok_hsl_h(), p_value, p_base.get_ok_hsl_l(), p_base.a))
SETGET_COLOR_VIEW_MEMBER(ok_hsl_l, get_ok_hsl_l, p_base.set_ok_hsl(p_base.get_ok_hsl_h(), p_base.get_ok_hsl_s(), p_value, p_base.a))

#define SETGET_REGISTER(m_type, m_base, m_member) register_member<VariantSetGet_##m_base##_##m_member>(m_type, #m_member)

void register_named_setters_getters() {
	// The member token is used twice: it selects the accessor structure and, turned into a string,
	// becomes the registered name, so renaming it changes the name callers look up. The Variant
	// type and the base must describe the same type, because the accessors take the payload as
	// that base without checking it.
	SETGET_REGISTER(Variant::VECTOR2, Vector2, x);
	SETGET_REGISTER(Variant::VECTOR2, Vector2, y);
	SETGET_REGISTER(Variant::VECTOR2I, Vector2i, x);
	SETGET_REGISTER(Variant::VECTOR2I, Vector2i, y);
	SETGET_REGISTER(Variant::VECTOR3, Vector3, x);
	SETGET_REGISTER(Variant::VECTOR3, Vector3, y);
	SETGET_REGISTER(Variant::VECTOR3, Vector3, z);
	SETGET_REGISTER(Variant::VECTOR3I, Vector3i, x);
	SETGET_REGISTER(Variant::VECTOR3I, Vector3i, y);
	SETGET_REGISTER(Variant::VECTOR3I, Vector3i, z);
	SETGET_REGISTER(Variant::VECTOR4, Vector4, x);
	SETGET_REGISTER(Variant::VECTOR4, Vector4, y);
	SETGET_REGISTER(Variant::VECTOR4, Vector4, z);
	SETGET_REGISTER(Variant::VECTOR4, Vector4, w);
	SETGET_REGISTER(Variant::VECTOR4I, Vector4i, x);
	SETGET_REGISTER(Variant::VECTOR4I, Vector4i, y);
	SETGET_REGISTER(Variant::VECTOR4I, Vector4i, z);
	SETGET_REGISTER(Variant::VECTOR4I, Vector4i, w);

	// The end has no storage and depends on the position at the time of the call. With position
	// (10, 10) and size (5, 5) it reads (15, 15); writing (30, 20) makes the size (20, 10). Moving
	// the position afterwards moves the end too, so set the position first when both are given.
	SETGET_REGISTER(Variant::RECT2, Rect2, position);
	SETGET_REGISTER(Variant::RECT2, Rect2, size);
	SETGET_REGISTER(Variant::RECT2, Rect2, end);
	// The checked setter refuses a VECTOR2 for these members: the INT and FLOAT conversions apply
	// to single numbers, not to vectors.
	SETGET_REGISTER(Variant::RECT2I, Rect2i, position);
	SETGET_REGISTER(Variant::RECT2I, Rect2i, size);
	SETGET_REGISTER(Variant::RECT2I, Rect2i, end);
	// Corners are not reordered: with position (1, 1, 1), writing end (0, 3, 1) gives size (-1, 2,
	// 0) and leaves the position alone.
	SETGET_REGISTER(Variant::AABB, AABB, position);
	SETGET_REGISTER(Variant::AABB, AABB, size);
	SETGET_REGISTER(Variant::AABB, AABB, end);

	// Each name stands for a whole stored column, origin being the third. A getter hands out a
	// copy, so changing one component of a column means reading it, altering the copy and writing
	// it back.
	SETGET_REGISTER(Variant::TRANSFORM2D, Transform2D, x);
	SETGET_REGISTER(Variant::TRANSFORM2D, Transform2D, y);
	SETGET_REGISTER(Variant::TRANSFORM2D, Transform2D, origin);

	// Five names over four floats: x, y and z share storage with normal, so writing normal
	// replaces all three, and the last write wins. Changing the normal leaves d as it was.
	SETGET_REGISTER(Variant::PLANE, Plane, x);
	SETGET_REGISTER(Variant::PLANE, Plane, y);
	SETGET_REGISTER(Variant::PLANE, Plane, z);
	SETGET_REGISTER(Variant::PLANE, Plane, d);
	SETGET_REGISTER(Variant::PLANE, Plane, normal);

	// Components are written one by one and the length is not restored: setting x to 1 on (0, 0,
	// 0, 1) leaves a length of about 1.414. A caller needing a unit quaternion must normalise
	// after the last write.
	SETGET_REGISTER(Variant::QUATERNION, Quaternion, x);
	SETGET_REGISTER(Variant::QUATERNION, Quaternion, y);
	SETGET_REGISTER(Variant::QUATERNION, Quaternion, z);
	SETGET_REGISTER(Variant::QUATERNION, Quaternion, w);

	// Computed members, because a column is spread over the three rows: writing x = (2, 3, 4) on
	// the identity gives the rows (2, 0, 0), (3, 1, 0) and (4, 0, 1).
	SETGET_REGISTER(Variant::BASIS, Basis, x);
	SETGET_REGISTER(Variant::BASIS, Basis, y);
	SETGET_REGISTER(Variant::BASIS, Basis, z);

	// The basis is exchanged whole, as a BASIS value; its axes have no names here, so changing one
	// takes a read of basis, a write to the copy and a write back.
	SETGET_REGISTER(Variant::TRANSFORM3D, Transform3D, basis);
	SETGET_REGISTER(Variant::TRANSFORM3D, Transform3D, origin);

	// Here the columns are stored directly, so w is the fourth column, a VECTOR4, and not a single
	// number as in Vector4 or Quaternion.
	SETGET_REGISTER(Variant::PROJECTION, Projection, x);
	SETGET_REGISTER(Variant::PROJECTION, Projection, y);
	SETGET_REGISTER(Variant::PROJECTION, Projection, z);
	SETGET_REGISTER(Variant::PROJECTION, Projection, w);

	SETGET_REGISTER(Variant::COLOR, Color, r);
	SETGET_REGISTER(Variant::COLOR, Color, g);
	SETGET_REGISTER(Variant::COLOR, Color, b);
	SETGET_REGISTER(Variant::COLOR, Color, a);
	// Reported as INT although the storage is float. Narrowing to 32 bits comes before the clamp,
	// so an INT of 4294967296 becomes 0 and not 255; a FLOAT of 127.9 is truncated to 127.
	SETGET_REGISTER(Variant::COLOR, Color, r8);
	SETGET_REGISTER(Variant::COLOR, Color, g8);
	SETGET_REGISTER(Variant::COLOR, Color, b8);
	SETGET_REGISTER(Variant::COLOR, Color, a8);
	// The order of writes matters, since a grey holds no hue and black holds neither hue nor
	// saturation. A hue written to white is lost, and a later write of s starts from the hue
	// recomputed from white; starting from black, write v, then s, then h.
	SETGET_REGISTER(Variant::COLOR, Color, h);
	SETGET_REGISTER(Variant::COLOR, Color, s);
	SETGET_REGISTER(Variant::COLOR, Color, v);
	// These go through a different conversion from h, s and v, so the hue and saturation numbers
	// of the two groups are not interchangeable.
	SETGET_REGISTER(Variant::COLOR, Color, ok_hsl_h);
	SETGET_REGISTER(Variant::COLOR, Color, ok_hsl_s);
	SETGET_REGISTER(Variant::COLOR, Color, ok_hsl_l);
}

#undef SETGET_FIELD_MEMBER
#undef SETGET_COMPUTED_MEMBER
#undef SETGET_COLOR_VIEW_MEMBER
#undef SETGET_REGISTER
