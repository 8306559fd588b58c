#pragma once

// VariantPayload: typed access to the value a Variant holds, in place, for code that already
// knows the Variant's type (the operator evaluators, the constructors and accessors). Nothing
// is checked: asking for a type the Variant does not hold reads garbage. Internal to
// core/variant.
//
//   *VariantPayload::get<bool>(&result) = true;           // result is already a BOOL
//   const Vector<float> &a = *VariantPayload::get<Vector<float>>(&left);
//   VariantPayload::retype<Vector2>(&out);                // out now holds a VECTOR2

#include "core/variant/variant.h"

#include <cstring>
#include <type_traits>

class Object;

// The Variant type holding a value of type T (`Object *` for OBJECT).
template <typename T>
constexpr Variant::Type variant_type_of() {
	if constexpr (std::is_same_v<T, bool>) {
		return Variant::BOOL;
	} else if constexpr (std::is_same_v<T, int64_t>) {
		return Variant::INT;
	} else if constexpr (std::is_same_v<T, double>) {
		return Variant::FLOAT;
	} else if constexpr (std::is_same_v<T, String>) {
		return Variant::STRING;
	} else if constexpr (std::is_same_v<T, Vector2>) {
		return Variant::VECTOR2;
	} else if constexpr (std::is_same_v<T, Vector2i>) {
		return Variant::VECTOR2I;
	} else if constexpr (std::is_same_v<T, Rect2>) {
		return Variant::RECT2;
	} else if constexpr (std::is_same_v<T, Rect2i>) {
		return Variant::RECT2I;
	} else if constexpr (std::is_same_v<T, Vector3>) {
		return Variant::VECTOR3;
	} else if constexpr (std::is_same_v<T, Vector3i>) {
		return Variant::VECTOR3I;
	} else if constexpr (std::is_same_v<T, Transform2D>) {
		return Variant::TRANSFORM2D;
	} else if constexpr (std::is_same_v<T, Vector4>) {
		return Variant::VECTOR4;
	} else if constexpr (std::is_same_v<T, Vector4i>) {
		return Variant::VECTOR4I;
	} else if constexpr (std::is_same_v<T, Plane>) {
		return Variant::PLANE;
	} else if constexpr (std::is_same_v<T, Quaternion>) {
		return Variant::QUATERNION;
	} else if constexpr (std::is_same_v<T, ::AABB>) {
		return Variant::AABB;
	} else if constexpr (std::is_same_v<T, Basis>) {
		return Variant::BASIS;
	} else if constexpr (std::is_same_v<T, Transform3D>) {
		return Variant::TRANSFORM3D;
	} else if constexpr (std::is_same_v<T, Projection>) {
		return Variant::PROJECTION;
	} else if constexpr (std::is_same_v<T, Color>) {
		return Variant::COLOR;
	} else if constexpr (std::is_same_v<T, StringName>) {
		return Variant::STRING_NAME;
	} else if constexpr (std::is_same_v<T, NodePath>) {
		return Variant::NODE_PATH;
	} else if constexpr (std::is_same_v<T, ::RID>) {
		return Variant::RID;
	} else if constexpr (std::is_same_v<T, Object *>) {
		return Variant::OBJECT;
	} else if constexpr (std::is_same_v<T, Callable>) {
		return Variant::CALLABLE;
	} else if constexpr (std::is_same_v<T, Signal>) {
		return Variant::SIGNAL;
	} else if constexpr (std::is_same_v<T, Dictionary>) {
		return Variant::DICTIONARY;
	} else if constexpr (std::is_same_v<T, Array>) {
		return Variant::ARRAY;
	} else if constexpr (std::is_same_v<T, PackedByteArray>) {
		return Variant::PACKED_BYTE_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedInt32Array>) {
		return Variant::PACKED_INT32_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedInt64Array>) {
		return Variant::PACKED_INT64_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedFloat32Array>) {
		return Variant::PACKED_FLOAT32_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedFloat64Array>) {
		return Variant::PACKED_FLOAT64_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedStringArray>) {
		return Variant::PACKED_STRING_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedVector2Array>) {
		return Variant::PACKED_VECTOR2_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedVector3Array>) {
		return Variant::PACKED_VECTOR3_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedColorArray>) {
		return Variant::PACKED_COLOR_ARRAY;
	} else {
		static_assert(std::is_same_v<T, PackedVector4Array>, "no Variant type for this value type");
		return Variant::PACKED_VECTOR4_ARRAY;
	}
}

struct VariantPayload {
	/// The value of the value type `T` (bool, int64_t, double, a math type, String, ...,
	/// Array, or the Vector of a packed array) held by the Variant.
	template <typename T>
	static _FORCE_INLINE_ T *get(Variant *p_variant) {
		if constexpr (std::is_same_v<T, bool>) {
			return &p_variant->_data._bool;
		} else if constexpr (std::is_same_v<T, int64_t>) {
			return &p_variant->_data._int;
		} else if constexpr (std::is_same_v<T, double>) {
			return &p_variant->_data._float;
		} else if constexpr (std::is_same_v<T, Transform2D>) {
			return p_variant->_data._transform2d;
		} else if constexpr (std::is_same_v<T, ::AABB>) {
			return p_variant->_data._aabb;
		} else if constexpr (std::is_same_v<T, Basis>) {
			return p_variant->_data._basis;
		} else if constexpr (std::is_same_v<T, Transform3D>) {
			return p_variant->_data._transform3d;
		} else if constexpr (std::is_same_v<T, Projection>) {
			return p_variant->_data._projection;
		} else if constexpr (_PackedElement<T>::is_packed) {
			return Variant::PackedArrayRef<typename _PackedElement<T>::Element>::get_array_ptr(p_variant->_data.packed_array);
		} else {
			return p_variant->_as<T>();
		}
	}

	template <typename T>
	static _FORCE_INLINE_ const T *get(const Variant *p_variant) {
		return get<T>(const_cast<Variant *>(p_variant));
	}

	/// The object slot of an OBJECT value.
	static _FORCE_INLINE_ Variant::ObjData *get_object(Variant *p_variant) { return &p_variant->_get_obj(); }
	static _FORCE_INLINE_ const Variant::ObjData *get_object(const Variant *p_variant) { return &p_variant->_get_obj(); }

	/// Makes the Variant a value of the type: the old payload is released and the new one is
	/// the type's empty value (zeros for the inline types, a pool block holding the default
	/// for the pooled ones, an empty string, name, path, callable or signal, a null object, a
	/// new empty container or packed array). Nothing happens when it holds the type already.
	static _FORCE_INLINE_ void retype(Variant *p_variant, Variant::Type p_type) {
		if (p_variant->type != p_type) {
			if (!Variant::clear_required[p_variant->type] && !Variant::clear_required[p_type]) {
				// Inline values on both sides: nothing to release, nothing to allocate.
				memset(p_variant->_data._mem, 0, sizeof(p_variant->_data._mem));
				p_variant->type = p_type;
			} else {
				initialize(p_variant, p_type);
			}
		}
	}
	template <typename T>
	static _FORCE_INLINE_ void retype(Variant *p_variant) {
		retype(p_variant, variant_type_of<T>());
	}
	/// As `retype`, whatever the Variant holds (a packed array gets a new empty holder).
	static void initialize(Variant *p_variant, Variant::Type p_type);
	/// Releases the payload and makes the Variant NIL.
	static _FORCE_INLINE_ void clear(Variant *p_variant) { p_variant->clear(); }

private:
	template <typename T>
	struct _PackedElement {
		static constexpr bool is_packed = false;
	};
	template <typename E>
	struct _PackedElement<Vector<E>> {
		static constexpr bool is_packed = true;
		using Element = E;
	};
};
