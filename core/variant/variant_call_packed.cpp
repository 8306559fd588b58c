// The built-in methods that the ten packed arrays share: the checked element accessors `get`
// and `set`, and the list from `size` to `erase` (with `to_byte_array` on all but
// PackedByteArray). Indices, positions and sizes are 64-bit and reach the vector in full; an
// element argument is stored as the element type holds it (a byte keeps its low 8 bits, a
// 32-bit float the nearest single).

#include "core/variant/variant_call_bind.h"

#include <cstring>

namespace {

constexpr const char *PACKED_CALL_SOURCE = "core/variant/variant_call";

// Per element type: the names and line of the index reports, and the value of an element that
// is not there (what a refused `get` gives).
template <typename T>
struct PackedCallInfo;

#define PACKED_CALL_INFO(m_type, m_array, m_line, m_zero)            \
	template <>                                                      \
	struct PackedCallInfo<m_type> {                                  \
		static constexpr const char *GET = "func_" #m_array "_get"; \
		static constexpr const char *SET = "func_" #m_array "_set"; \
		static constexpr int LINE = m_line;                          \
		static m_type zero() { return m_zero; }                      \
	};

PACKED_CALL_INFO(uint8_t, PackedByteArray, 671, 0)
PACKED_CALL_INFO(Color, PackedColorArray, 672, Color(0, 0, 0, 1))
PACKED_CALL_INFO(float, PackedFloat32Array, 673, 0.0f)
PACKED_CALL_INFO(double, PackedFloat64Array, 674, 0.0)
PACKED_CALL_INFO(int32_t, PackedInt32Array, 675, 0)
PACKED_CALL_INFO(int64_t, PackedInt64Array, 676, 0)
PACKED_CALL_INFO(String, PackedStringArray, 677, String())
PACKED_CALL_INFO(Vector2, PackedVector2Array, 678, Vector2())
PACKED_CALL_INFO(Vector3, PackedVector3Array, 679, Vector3())
PACKED_CALL_INFO(Vector4, PackedVector4Array, 680, Vector4())

#undef PACKED_CALL_INFO

// The element at the index, read without unsharing; the index is compared in full, so no
// value (negative, or beyond 32 bits) reaches the buffer unchecked.
template <typename T>
T packed_get_checked(const Vector<T> *p_self, int64_t p_index) {
	const int64_t size = p_self->size();
	if (unlikely(p_index < 0 || p_index >= size)) {
		_err_print_index_error(PackedCallInfo<T>::GET, PACKED_CALL_SOURCE, PackedCallInfo<T>::LINE, p_index, size, "p_index", "p_instance->size()");
		return PackedCallInfo<T>::zero();
	}
	return p_self->ptr()[p_index];
}

// Stores at the index after the same check; a refused index leaves the buffer shared.
template <typename T>
void packed_set_checked(Vector<T> *p_self, int64_t p_index, const T &p_value) {
	const int64_t size = p_self->size();
	if (unlikely(p_index < 0 || p_index >= size)) {
		_err_print_index_error(PackedCallInfo<T>::SET, PACKED_CALL_SOURCE, PackedCallInfo<T>::LINE, p_index, size, "p_index", "p_instance->size()");
		return;
	}
	p_self->set(p_index, p_value);
}

// The elements as bytes: each as stored, little-endian, one after the other.
template <typename T>
PackedByteArray packed_to_byte_array(const Vector<T> *p_self) {
	PackedByteArray bytes;
	const int64_t count = p_self->size();
	if (count == 0) {
		return bytes;
	}
	// The source exists, so its byte size fits in memory and cannot overflow.
	if (bytes.resize(count * int64_t(sizeof(T))) != OK) {
		return PackedByteArray();
	}
	memcpy(bytes.ptrw(), p_self->ptr(), size_t(count) * sizeof(T));
	return bytes;
}

// Strings: each one's UTF-8 followed by a 0 byte.
template <>
PackedByteArray packed_to_byte_array<String>(const Vector<String> *p_self) {
	PackedByteArray bytes;
	for (const String &text : *p_self) {
		bytes.append_array(text.to_utf8_buffer());
		bytes.push_back(0);
	}
	return bytes;
}

// The stored forms the byte layout relies on: floats single, no padding.
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Color) == 16);

// Rows `size` to `erase` of one packed type, `to_byte_array` only when asked.
template <typename T>
void bind_packed_common_methods(bool p_with_to_byte_array) {
	using V = Vector<T>;
	bind_method<V, &V::size>("size");
	bind_method<V, &V::is_empty>("is_empty");
	bind_method<V, &V::push_back>("push_back");
	bind_method<V, &V::push_back>("append");
	bind_method<V, &V::append_array>("append_array");
	bind_method<V, &V::remove_at>("remove_at");
	bind_method<V, &V::insert>("insert");
	bind_method<V, &V::fill>("fill");
	bind_method<V, &V::resize_initialized>("resize");
	bind_method<V, &V::clear>("clear");
	bind_method<V, &V::has>("has");
	bind_method<V, &V::reverse>("reverse");
	bind_method<V, &V::slice>("slice", INT32_MAX);
	if (p_with_to_byte_array) {
		bind_method<V, &packed_to_byte_array<T>>("to_byte_array");
	}
	bind_method<V, &V::sort>("sort");
	bind_method_not_const<V, &V::bsearch>("bsearch", true);
	bind_method_not_const<V, &V::duplicate>("duplicate");
	bind_method<V, &V::find>("find", 0);
	bind_method<V, &V::rfind>("rfind", -1);
	bind_method<V, &V::count>("count");
	bind_method<V, &V::erase>("erase");
}

template <typename... T>
void bind_packed_getters() {
	(bind_method<Vector<T>, &packed_get_checked<T>>("get"), ...);
}

template <typename... T>
void bind_packed_setters() {
	(bind_method<Vector<T>, &packed_set_checked<T>>("set"), ...);
}

} // namespace

void register_packed_array_accessors() {
	// In the order of the type names.
	bind_packed_getters<uint8_t, Color, float, double, int32_t, int64_t, String, Vector2, Vector3, Vector4>();
	bind_packed_setters<uint8_t, Color, float, double, int32_t, int64_t, String, Vector2, Vector3, Vector4>();
}

void register_packed_byte_array_common_methods() {
	bind_packed_common_methods<uint8_t>(false);
}

void register_packed_array_methods() {
	bind_packed_common_methods<int32_t>(true);
	bind_packed_common_methods<int64_t>(true);
	bind_packed_common_methods<float>(true);
	bind_packed_common_methods<double>(true);
	bind_packed_common_methods<String>(true);
	bind_packed_common_methods<Vector2>(true);
	bind_packed_common_methods<Vector3>(true);
	bind_packed_common_methods<Color>(true);
	bind_packed_common_methods<Vector4>(true);
}
