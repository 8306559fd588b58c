// Variant: values made by type from an argument list, the way scripts and typed containers
// build them. Only the default and the one-argument (copy and conversion) constructors exist;
// every type has both.

#include "core/variant/variant_construct.h"

#include "core/variant/callable.h"
#include "core/variant/dictionary.h"

Variant variant_default_value(Variant::Type p_type) {
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return false;
		case Variant::INT:
			return int64_t(0);
		case Variant::FLOAT:
			return 0.0;
		case Variant::STRING:
			return String();
		case Variant::VECTOR2:
			return Vector2();
		case Variant::VECTOR2I:
			return Vector2i();
		case Variant::RECT2:
			return Rect2();
		case Variant::RECT2I:
			return Rect2i();
		case Variant::VECTOR3:
			return Vector3();
		case Variant::VECTOR3I:
			return Vector3i();
		case Variant::TRANSFORM2D:
			return Transform2D();
		case Variant::VECTOR4:
			return Vector4();
		case Variant::VECTOR4I:
			return Vector4i();
		case Variant::PLANE:
			return Plane();
		case Variant::QUATERNION:
			return Quaternion();
		case Variant::AABB:
			return ::AABB();
		case Variant::BASIS:
			return Basis();
		case Variant::TRANSFORM3D:
			return Transform3D();
		case Variant::PROJECTION:
			return Projection();
		case Variant::COLOR:
			return Color();
		case Variant::STRING_NAME:
			return StringName();
		case Variant::NODE_PATH:
			return NodePath();
		case Variant::RID:
			return ::RID();
		case Variant::OBJECT:
			return static_cast<Object *>(nullptr);
		case Variant::CALLABLE:
			return Callable();
		case Variant::SIGNAL:
			return Signal();
		case Variant::DICTIONARY:
			return Dictionary();
		case Variant::ARRAY:
			return Array();
		case Variant::PACKED_BYTE_ARRAY:
			return PackedByteArray();
		case Variant::PACKED_INT32_ARRAY:
			return PackedInt32Array();
		case Variant::PACKED_INT64_ARRAY:
			return PackedInt64Array();
		case Variant::PACKED_FLOAT32_ARRAY:
			return PackedFloat32Array();
		case Variant::PACKED_FLOAT64_ARRAY:
			return PackedFloat64Array();
		case Variant::PACKED_STRING_ARRAY:
			return PackedStringArray();
		case Variant::PACKED_VECTOR2_ARRAY:
			return PackedVector2Array();
		case Variant::PACKED_VECTOR3_ARRAY:
			return PackedVector3Array();
		case Variant::PACKED_COLOR_ARRAY:
			return PackedColorArray();
		case Variant::PACKED_VECTOR4_ARRAY:
			return PackedVector4Array();
		default:
			return Variant();
	}
}

// The value of another type read as a value of the target type, through the target's
// conversion operator. A float target reads the value as a double: an integer is never rounded
// to single precision on the way.
static Variant _converted_value(Variant::Type p_type, const Variant &p_value) {
	switch (p_type) {
		case Variant::BOOL:
			return bool(p_value);
		case Variant::INT:
			return int64_t(p_value);
		case Variant::FLOAT:
			return double(p_value);
		case Variant::STRING:
			return p_value.operator String();
		case Variant::VECTOR2:
			return Vector2(p_value);
		case Variant::VECTOR2I:
			return Vector2i(p_value);
		case Variant::RECT2:
			return Rect2(p_value);
		case Variant::RECT2I:
			return Rect2i(p_value);
		case Variant::VECTOR3:
			return Vector3(p_value);
		case Variant::VECTOR3I:
			return Vector3i(p_value);
		case Variant::TRANSFORM2D:
			return Transform2D(p_value);
		case Variant::VECTOR4:
			return Vector4(p_value);
		case Variant::VECTOR4I:
			return Vector4i(p_value);
		case Variant::PLANE:
			return Plane(p_value);
		case Variant::QUATERNION:
			return Quaternion(p_value);
		case Variant::AABB:
			return ::AABB(p_value);
		case Variant::BASIS:
			return Basis(p_value);
		case Variant::TRANSFORM3D:
			return Transform3D(p_value);
		case Variant::PROJECTION:
			return Projection(p_value);
		case Variant::COLOR:
			return Color(p_value);
		case Variant::STRING_NAME:
			return p_value.operator StringName();
		case Variant::NODE_PATH:
			return p_value.operator NodePath();
		case Variant::RID:
			return p_value.operator ::RID();
		case Variant::OBJECT:
			return p_value.operator Object *();
		case Variant::CALLABLE:
			return p_value.operator Callable();
		case Variant::SIGNAL:
			return p_value.operator Signal();
		case Variant::DICTIONARY:
			return p_value.operator Dictionary();
		case Variant::ARRAY:
			return p_value.operator Array();
		case Variant::PACKED_BYTE_ARRAY:
			return p_value.operator PackedByteArray();
		case Variant::PACKED_INT32_ARRAY:
			return p_value.operator PackedInt32Array();
		case Variant::PACKED_INT64_ARRAY:
			return p_value.operator PackedInt64Array();
		case Variant::PACKED_FLOAT32_ARRAY:
			return p_value.operator PackedFloat32Array();
		case Variant::PACKED_FLOAT64_ARRAY:
			return p_value.operator PackedFloat64Array();
		case Variant::PACKED_STRING_ARRAY:
			return p_value.operator PackedStringArray();
		case Variant::PACKED_VECTOR2_ARRAY:
			return p_value.operator PackedVector2Array();
		case Variant::PACKED_VECTOR3_ARRAY:
			return p_value.operator PackedVector3Array();
		case Variant::PACKED_COLOR_ARRAY:
			return p_value.operator PackedColorArray();
		case Variant::PACKED_VECTOR4_ARRAY:
			return p_value.operator PackedVector4Array();
		default:
			return Variant();
	}
}

void Variant::construct(Variant::Type p_type, Variant &r_base, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	if (p_type < NIL || p_type >= VARIANT_MAX) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND; // No such type, no constructor.
		return;
	}
	if (p_argcount < 0 || (p_argcount > 0 && p_args == nullptr)) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = p_type;
		return;
	}
	if (p_argcount > 1) {
		r_error.error = Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
		r_error.expected = 1;
		return;
	}

	r_error.error = Callable::CallError::CALL_OK;
	if (p_argcount == 0) {
		r_base = variant_default_value(p_type);
		return;
	}

	const Variant *argument = p_args[0];
	const Variant::Type from = argument ? argument->get_type() : NIL;
	if (from == p_type) {
		r_base = *argument;
		return;
	}
	if (p_type == NIL || !can_convert_strict(from, p_type)) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = p_type;
		return;
	}
	r_base = argument ? _converted_value(p_type, *argument) : _converted_value(p_type, Variant());
}
