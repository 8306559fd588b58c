// "%" with a String or a StringName on the left: the left text is a format for
// `String::sprintf`, the right operand supplies its values. An Array gives its own elements;
// every other right operand, Nil included, is one value. The answer is always a String.

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/variant_op.h"
#include "core/variant/variant_op_register.h"

#include <cstdint>
#include <type_traits>

namespace {

// The format text of a String or a StringName; a name shares its characters.
_FORCE_INLINE_ const String &op_format_text(const String &p_text) {
	return p_text;
}
_FORCE_INLINE_ String op_format_text(const StringName &p_name) {
	return p_name;
}

// A new list holding the one value.
Array op_format_one(const Variant &p_value) {
	Array values;
	values.push_back(p_value);
	return values;
}

} // namespace

// The list of values for a right operand of value type `Right` (`void` for Nil): a list of one
// Variant of the operand's own type and value.
template <typename Right>
struct OpFormatValues {
	static Array from_variant(const Variant &p_right) { return op_format_one(p_right); }
	static Array from_raw(const void *p_right) {
		if constexpr (std::is_same_v<Right, bool>) {
			// One byte; any non-zero byte is true.
			return op_format_one(*static_cast<const uint8_t *>(p_right) != 0);
		} else {
			return op_format_one(Variant(*static_cast<const Right *>(p_right)));
		}
	}
};

// Nil is one value, not an empty list.
template <>
struct OpFormatValues<void> {
	static Array from_variant(const Variant &) { return op_format_one(Variant()); }
	static Array from_raw(const void *) { return op_format_one(Variant()); }
};

// An Array is the list itself, shared rather than copied.
template <>
struct OpFormatValues<Array> {
	static Array from_variant(const Variant &p_right) { return *VariantPayload::get<Array>(&p_right); }
	static Array from_raw(const void *p_right) { return *static_cast<const Array *>(p_right); }
};

// An object is one value: the live object, or a null object once it has been freed. The raw
// form trusts the pointer it is given; a null slot is a null object.
template <>
struct OpFormatValues<Object> {
	static Array from_variant(const Variant &p_right) { return op_format_one(Variant(p_right.get_validated_object())); }
	static Array from_raw(const void *p_right) { return op_format_one(Variant(variant_op_raw_object(p_right))); }
};

/// The left format text (value type `Left`, String or StringName) formatted with the values of
/// the right operand (value type `Right`, `void` for Nil).
template <typename Left, typename Right>
class OperatorEvaluatorStringFormat {
public:
	static constexpr Variant::Type get_return_type() { return Variant::STRING; }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		bool failed = true;
		const String formatted = op_format_text(*VariantPayload::get<Left>(&p_left)).sprintf(OpFormatValues<Right>::from_variant(p_right), &failed);
		*r_ret = formatted;
		r_valid = !failed;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		bool failed = true;
		const String format = op_format_text(*VariantPayload::get<Left>(p_left));
		const String formatted = format.sprintf(OpFormatValues<Right>::from_variant(*p_right), &failed);
		if (unlikely(failed)) {
			*VariantPayload::get<String>(r_ret) = format;
			FAIL_ALWAYS_MSG(vformat("String formatting error: %s.", formatted));
		}
		*VariantPayload::get<String>(r_ret) = formatted;
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		// A failure is not told apart: the result holds the formatter's message.
		*static_cast<String *>(r_ret) = op_format_text(*static_cast<const Left *>(p_left)).sprintf(OpFormatValues<Right>::from_raw(p_right));
	}
};

// ---- Registration ----------------------------------------------------------

namespace {

template <typename Right>
void register_string_format(Variant::Type p_right) {
	register_op<OperatorEvaluatorStringFormat<String, Right>>(Variant::OP_MODULE, Variant::STRING, p_right);
	register_op<OperatorEvaluatorStringFormat<StringName, Right>>(Variant::OP_MODULE, Variant::STRING_NAME, p_right);
}

} // namespace

void register_op_format() {
	register_string_format<void>(Variant::NIL);
	register_string_format<bool>(Variant::BOOL);
	register_string_format<int64_t>(Variant::INT);
	register_string_format<double>(Variant::FLOAT);
	register_string_format<String>(Variant::STRING);
	register_string_format<Vector2>(Variant::VECTOR2);
	register_string_format<Vector2i>(Variant::VECTOR2I);
	register_string_format<Rect2>(Variant::RECT2);
	register_string_format<Rect2i>(Variant::RECT2I);
	register_string_format<Vector3>(Variant::VECTOR3);
	register_string_format<Vector3i>(Variant::VECTOR3I);
	register_string_format<Transform2D>(Variant::TRANSFORM2D);
	register_string_format<Vector4>(Variant::VECTOR4);
	register_string_format<Vector4i>(Variant::VECTOR4I);
	register_string_format<Plane>(Variant::PLANE);
	register_string_format<Quaternion>(Variant::QUATERNION);
	register_string_format<::AABB>(Variant::AABB);
	register_string_format<Basis>(Variant::BASIS);
	register_string_format<Transform3D>(Variant::TRANSFORM3D);
	register_string_format<Projection>(Variant::PROJECTION);
	register_string_format<Color>(Variant::COLOR);
	register_string_format<StringName>(Variant::STRING_NAME);
	register_string_format<NodePath>(Variant::NODE_PATH);
	register_string_format<::RID>(Variant::RID);
	register_string_format<Object>(Variant::OBJECT);
	register_string_format<Callable>(Variant::CALLABLE);
	register_string_format<Signal>(Variant::SIGNAL);
	register_string_format<Dictionary>(Variant::DICTIONARY);
	register_string_format<Array>(Variant::ARRAY);
	register_string_format<PackedByteArray>(Variant::PACKED_BYTE_ARRAY);
	register_string_format<PackedInt32Array>(Variant::PACKED_INT32_ARRAY);
	register_string_format<PackedInt64Array>(Variant::PACKED_INT64_ARRAY);
	register_string_format<PackedFloat32Array>(Variant::PACKED_FLOAT32_ARRAY);
	register_string_format<PackedFloat64Array>(Variant::PACKED_FLOAT64_ARRAY);
	register_string_format<PackedStringArray>(Variant::PACKED_STRING_ARRAY);
	register_string_format<PackedVector2Array>(Variant::PACKED_VECTOR2_ARRAY);
	register_string_format<PackedVector3Array>(Variant::PACKED_VECTOR3_ARRAY);
	register_string_format<PackedColorArray>(Variant::PACKED_COLOR_ARRAY);
	register_string_format<PackedVector4Array>(Variant::PACKED_VECTOR4_ARRAY);
}
