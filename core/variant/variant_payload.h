#pragma once

// VariantPayload: typed access to the value a Variant holds, in place, for code that already
// knows the Variant's type (the operator evaluators, the comparisons). Nothing is checked:
// asking for a type the Variant does not hold reads garbage. Internal to core/variant.
//
//   *VariantPayload::get<bool>(&result) = true;           // result is already a BOOL
//   const Vector<float> &a = *VariantPayload::get<Vector<float>>(&left);

#include "core/variant/variant.h"

#include <type_traits>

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
