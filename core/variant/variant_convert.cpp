// Variant: reading values out as other types. Every conversion answers: a source type it does
// not accept gives the target's zero, empty or identity value, and nothing is reported.

#include "core/variant/variant.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"

Variant::operator bool() const {
	return !is_zero();
}

Variant::operator long long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return _data._int;
		case FLOAT:
			return Math::truncate_to_int64(_data._float);
		case STRING:
			return _as<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator long() const {
	return long(operator long long());
}

Variant::operator unsigned long long() const {
	if (type == FLOAT) {
		return Math::truncate_to_uint64(_data._float);
	}
	return uint64_t(operator long long());
}

Variant::operator unsigned long() const {
	return (unsigned long)operator unsigned long long();
}

Variant::operator int() const {
	// Floats truncate to 32 bits directly; the other sources keep the low 32 bits.
	if (type == FLOAT) {
		return Math::truncate_to_int32(_data._float);
	}
	return int32_t(uint32_t(uint64_t(operator long long())));
}

Variant::operator unsigned int() const {
	return uint32_t(uint64_t(operator long long()));
}

Variant::operator char32_t() const {
	return char32_t(operator unsigned int());
}

Variant::operator short() const {
	return int16_t(uint16_t(uint32_t(operator int())));
}

Variant::operator unsigned short() const {
	return uint16_t(uint32_t(operator int()));
}

Variant::operator signed char() const {
	return int8_t(uint8_t(uint32_t(operator int())));
}

Variant::operator unsigned char() const {
	return uint8_t(uint32_t(operator int()));
}

Variant::operator ObjectID() const {
	if (type == OBJECT) {
		return _get_obj().instance_id;
	}
	if (type == INT) {
		return ObjectID(_data._int);
	}
	return ObjectID();
}

Variant::operator double() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			return double(_data._int);
		case FLOAT:
			return _data._float;
		case STRING:
			return _as<String>()->to_float();
		default:
			return 0.0;
	}
}

Variant::operator float() const {
	return float(operator double());
}

Variant::operator String() const {
	return stringify(0);
}

Variant::operator StringName() const {
	if (type == STRING_NAME) {
		return *_as<StringName>();
	}
	if (type == STRING) {
		return StringName(*_as<String>());
	}
	return StringName();
}

Variant::operator NodePath() const {
	if (type == NODE_PATH) {
		return *_as<NodePath>();
	}
	if (type == STRING) {
		return NodePath(*_as<String>());
	}
	return NodePath();
}

Variant::operator Vector2() const {
	switch (type) {
		case VECTOR2:
			return *_as<Vector2>();
		case VECTOR2I:
			return Vector2(*_as<Vector2i>());
		case VECTOR3:
			return Vector2(_as<Vector3>()->x, _as<Vector3>()->y);
		case VECTOR3I:
			return Vector2(real_t(_as<Vector3i>()->x), real_t(_as<Vector3i>()->y));
		case VECTOR4:
			return Vector2(_as<Vector4>()->x, _as<Vector4>()->y);
		case VECTOR4I:
			return Vector2(real_t(_as<Vector4i>()->x), real_t(_as<Vector4i>()->y));
		default:
			return Vector2();
	}
}

Variant::operator Vector2i() const {
	switch (type) {
		case VECTOR2I:
			return *_as<Vector2i>();
		case VECTOR2:
		case VECTOR3:
		case VECTOR3I:
		case VECTOR4:
		case VECTOR4I:
			// Integer sources pass through floats on the way.
			return Vector2i(operator Vector2());
		default:
			return Vector2i();
	}
}

Variant::operator Vector3() const {
	switch (type) {
		case VECTOR3:
			return *_as<Vector3>();
		case VECTOR3I:
			return Vector3(*_as<Vector3i>());
		case VECTOR2:
			return Vector3(_as<Vector2>()->x, _as<Vector2>()->y, 0);
		case VECTOR2I:
			return Vector3(real_t(_as<Vector2i>()->x), real_t(_as<Vector2i>()->y), 0);
		case VECTOR4:
			return Vector3(_as<Vector4>()->x, _as<Vector4>()->y, _as<Vector4>()->z);
		case VECTOR4I:
			return Vector3(real_t(_as<Vector4i>()->x), real_t(_as<Vector4i>()->y), real_t(_as<Vector4i>()->z));
		default:
			return Vector3();
	}
}

Variant::operator Vector3i() const {
	switch (type) {
		case VECTOR3I:
			return *_as<Vector3i>();
		case VECTOR4I:
			return Vector3i(_as<Vector4i>()->x, _as<Vector4i>()->y, _as<Vector4i>()->z);
		case VECTOR2I:
			return Vector3i(_as<Vector2i>()->x, _as<Vector2i>()->y, 0);
		case VECTOR2:
			return Vector3i(Math::truncate_to_int32(_as<Vector2>()->x), Math::truncate_to_int32(_as<Vector2>()->y), 0);
		case VECTOR3:
			return Vector3i(*_as<Vector3>());
		case VECTOR4:
			return Vector3i(Math::truncate_to_int32(_as<Vector4>()->x), Math::truncate_to_int32(_as<Vector4>()->y), Math::truncate_to_int32(_as<Vector4>()->z));
		default:
			return Vector3i();
	}
}

Variant::operator Vector4() const {
	switch (type) {
		case VECTOR4:
			return *_as<Vector4>();
		case VECTOR4I:
			return Vector4(*_as<Vector4i>());
		case VECTOR2:
			return Vector4(_as<Vector2>()->x, _as<Vector2>()->y, 0, 0);
		case VECTOR2I:
			return Vector4(real_t(_as<Vector2i>()->x), real_t(_as<Vector2i>()->y), 0, 0);
		case VECTOR3:
			return Vector4(_as<Vector3>()->x, _as<Vector3>()->y, _as<Vector3>()->z, 0);
		case VECTOR3I:
			return Vector4(real_t(_as<Vector3i>()->x), real_t(_as<Vector3i>()->y), real_t(_as<Vector3i>()->z), 0);
		default:
			return Vector4();
	}
}

Variant::operator Vector4i() const {
	switch (type) {
		case VECTOR4I:
			return *_as<Vector4i>();
		case VECTOR4:
			return Vector4i(*_as<Vector4>());
		case VECTOR2I:
			return Vector4i(_as<Vector2i>()->x, _as<Vector2i>()->y, 0, 0);
		case VECTOR2:
			return Vector4i(Math::truncate_to_int32(_as<Vector2>()->x), Math::truncate_to_int32(_as<Vector2>()->y), 0, 0);
		case VECTOR3I:
			return Vector4i(_as<Vector3i>()->x, _as<Vector3i>()->y, _as<Vector3i>()->z, 0);
		case VECTOR3:
			return Vector4i(Math::truncate_to_int32(_as<Vector3>()->x), Math::truncate_to_int32(_as<Vector3>()->y), Math::truncate_to_int32(_as<Vector3>()->z), 0);
		default:
			return Vector4i();
	}
}

Variant::operator Color() const {
	switch (type) {
		case COLOR:
			return *_as<Color>();
		case INT: {
			// 0xRRGGBBAA, each byte over 255.
			const uint32_t hex = uint32_t(uint64_t(_data._int));
			return Color(float((hex >> 24) & 0xFF) / 255.0f, float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f);
		}
		case STRING: {
			const String &text = *_as<String>();
			return Color::html_is_valid(text) ? Color::html(text) : Color::named(text);
		}
		default:
			return Color();
	}
}

Variant::operator Rect2() const {
	if (type == RECT2) {
		return *_as<Rect2>();
	}
	if (type == RECT2I) {
		return Rect2(*_as<Rect2i>());
	}
	return Rect2();
}

Variant::operator Rect2i() const {
	if (type == RECT2I) {
		return *_as<Rect2i>();
	}
	if (type == RECT2) {
		return Rect2i(*_as<Rect2>());
	}
	return Rect2i();
}

Variant::operator Plane() const {
	return type == PLANE ? *_as<Plane>() : Plane();
}

Variant::operator ::AABB() const {
	return type == AABB ? *_data._aabb : ::AABB();
}

// The 2D transform in the plane of a 3D one: the x and y of the first two basis columns and
// of the origin.
static Transform2D _transform3d_to_2d(const Transform3D &p_transform) {
	Transform2D result;
	result.columns[0] = Vector2(p_transform.basis.rows[0][0], p_transform.basis.rows[1][0]);
	result.columns[1] = Vector2(p_transform.basis.rows[0][1], p_transform.basis.rows[1][1]);
	result.columns[2] = Vector2(p_transform.origin.x, p_transform.origin.y);
	return result;
}

// The identity with the 2D axes and origin placed in its first two rows and columns.
static Transform3D _transform2d_to_3d(const Transform2D &p_transform) {
	Transform3D result;
	result.basis.rows[0][0] = p_transform.columns[0].x;
	result.basis.rows[1][0] = p_transform.columns[0].y;
	result.basis.rows[0][1] = p_transform.columns[1].x;
	result.basis.rows[1][1] = p_transform.columns[1].y;
	result.origin = Vector3(p_transform.columns[2].x, p_transform.columns[2].y, 0);
	return result;
}

static Basis _basis_of_quaternion(const Quaternion &p_quaternion) {
	Basis basis;
	basis.set_quaternion(p_quaternion);
	return basis;
}

Variant::operator Transform2D() const {
	switch (type) {
		case TRANSFORM2D:
			return *_data._transform2d;
		case TRANSFORM3D:
			return _transform3d_to_2d(*_data._transform3d);
		default:
			return Transform2D();
	}
}

Variant::operator Quaternion() const {
	switch (type) {
		case QUATERNION:
			return *_as<Quaternion>();
		case BASIS:
			return _data._basis->get_quaternion();
		case TRANSFORM3D:
			return _data._transform3d->basis.get_quaternion();
		default:
			return Quaternion();
	}
}

Variant::operator Basis() const {
	switch (type) {
		case BASIS:
			return *_data._basis;
		case QUATERNION:
			return _basis_of_quaternion(*_as<Quaternion>());
		case TRANSFORM3D:
			return _data._transform3d->basis;
		default:
			return Basis();
	}
}

Variant::operator Transform3D() const {
	switch (type) {
		case TRANSFORM3D:
			return *_data._transform3d;
		case TRANSFORM2D:
			return _transform2d_to_3d(*_data._transform2d);
		case QUATERNION:
			return Transform3D(_basis_of_quaternion(*_as<Quaternion>()), Vector3());
		case BASIS:
			return Transform3D(*_data._basis, Vector3());
		case PROJECTION:
			return Transform3D(*_data._projection);
		default:
			return Transform3D();
	}
}

Variant::operator Projection() const {
	switch (type) {
		case PROJECTION:
			return *_data._projection;
		case TRANSFORM2D:
			return Projection(_transform2d_to_3d(*_data._transform2d));
		case QUATERNION:
			return Projection(Transform3D(_basis_of_quaternion(*_as<Quaternion>()), Vector3()));
		case BASIS:
			return Projection(Transform3D(*_data._basis, Vector3()));
		case TRANSFORM3D:
			return Projection(*_data._transform3d);
		default:
			return Projection();
	}
}

Variant::operator Callable() const {
	return type == CALLABLE ? *_as<Callable>() : Callable();
}

Variant::operator Signal() const {
	return type == SIGNAL ? *_as<Signal>() : Signal();
}

Variant::operator ::RID() const {
	if (type == RID) {
		return *_as<::RID>();
	}
	return ::RID();
}

Variant::operator Object *() const {
	if (type == OBJECT) {
		return _get_obj().instance;
	}
	return nullptr;
}

Variant::operator Dictionary() const {
	if (type == DICTIONARY) {
		return *_as<Dictionary>();
	}
	return Dictionary();
}

Variant::operator Array() const {
	if (type == ARRAY) {
		return *_as<Array>();
	}
	return Array();
}

#define VARIANT_PACKED_CONVERSION(m_vector, m_element, m_type)               \
	Variant::operator m_vector() const {                                     \
		if (type == m_type) {                                                \
			return PackedArrayRef<m_element>::get_array(_data.packed_array); \
		}                                                                    \
		return m_vector();                                                   \
	}

VARIANT_PACKED_CONVERSION(PackedByteArray, uint8_t, PACKED_BYTE_ARRAY)
VARIANT_PACKED_CONVERSION(PackedInt32Array, int32_t, PACKED_INT32_ARRAY)
VARIANT_PACKED_CONVERSION(PackedInt64Array, int64_t, PACKED_INT64_ARRAY)
VARIANT_PACKED_CONVERSION(PackedFloat32Array, float, PACKED_FLOAT32_ARRAY)
VARIANT_PACKED_CONVERSION(PackedFloat64Array, double, PACKED_FLOAT64_ARRAY)
VARIANT_PACKED_CONVERSION(PackedStringArray, String, PACKED_STRING_ARRAY)
VARIANT_PACKED_CONVERSION(PackedVector2Array, Vector2, PACKED_VECTOR2_ARRAY)
VARIANT_PACKED_CONVERSION(PackedVector3Array, Vector3, PACKED_VECTOR3_ARRAY)
VARIANT_PACKED_CONVERSION(PackedColorArray, Color, PACKED_COLOR_ARRAY)
VARIANT_PACKED_CONVERSION(PackedVector4Array, Vector4, PACKED_VECTOR4_ARRAY)

#undef VARIANT_PACKED_CONVERSION
