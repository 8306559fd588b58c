// Variant: the destructors of raw values, one per type whose raw value owns something (a counted
// buffer, an interned name, a shared container, a callable). Extensions that hold values in
// the pointer-call encoding release them through these.

#include "core/variant/variant.h"

#include "core/variant/dictionary.h"
#include "core/variant/variant_type_check.h"

#include <type_traits>

namespace {

// Releases what the raw T owns; the memory stays the caller's. The values whose empty form
// allocates nothing (null buffer, null name) are left empty; a released Array or Dictionary
// handle is left as it is, since its empty form would be a new body.
template <typename T>
struct VariantDestruct {
	static void ptr_destruct(void *p_base) {
		T *value = static_cast<T *>(p_base);
		value->~T();
		if constexpr (!std::is_same_v<T, Array> && !std::is_same_v<T, Dictionary>) {
			memnew_placement(value, T);
		}
	}
};

// Null until registration; the types without an entry own nothing in their raw form.
Variant::PointerDestructor pointer_destructor_table[Variant::VARIANT_MAX] = {};

template <typename T>
void add_destructor(Variant::Type p_type) {
	pointer_destructor_table[p_type] = &VariantDestruct<T>::ptr_destruct;
}

} // namespace

void Variant::_register_variant_destructors() {
	add_destructor<String>(STRING);
	add_destructor<StringName>(STRING_NAME);
	add_destructor<NodePath>(NODE_PATH);
	add_destructor<Callable>(CALLABLE);
	add_destructor<Signal>(SIGNAL);
	add_destructor<Dictionary>(DICTIONARY);
	add_destructor<Array>(ARRAY);
	add_destructor<PackedByteArray>(PACKED_BYTE_ARRAY);
	add_destructor<PackedInt32Array>(PACKED_INT32_ARRAY);
	add_destructor<PackedInt64Array>(PACKED_INT64_ARRAY);
	add_destructor<PackedFloat32Array>(PACKED_FLOAT32_ARRAY);
	add_destructor<PackedFloat64Array>(PACKED_FLOAT64_ARRAY);
	add_destructor<PackedStringArray>(PACKED_STRING_ARRAY);
	add_destructor<PackedVector2Array>(PACKED_VECTOR2_ARRAY);
	add_destructor<PackedVector3Array>(PACKED_VECTOR3_ARRAY);
	add_destructor<PackedColorArray>(PACKED_COLOR_ARRAY);
	add_destructor<PackedVector4Array>(PACKED_VECTOR4_ARRAY);
}

void Variant::_unregister_variant_destructors() {
	// The table holds only function addresses: nothing to release.
}

Variant::PointerDestructor Variant::get_ptr_destructor(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	return pointer_destructor_table[p_type];
}
