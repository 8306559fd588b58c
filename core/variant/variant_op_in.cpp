// The containment operator "in": the left operand is the value sought, the right one the
// container searched (a text for a substring, a Dictionary for a key, an Array or a packed array
// for an element) or the object asked for a property of that name. Every answer is a bool.

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/variant_op.h"
#include "core/variant/variant_op_register.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// The text of a String or a StringName; a name shares its characters, nothing is copied.
_FORCE_INLINE_ const String &op_in_text(const String &p_text) {
	return p_text;
}
_FORCE_INLINE_ String op_in_text(const StringName &p_name) {
	return p_name;
}

// ---- Value sought in a packed array ----------------------------------------
// The left value converted once to the element type. A float that is NaN, or whose truncation
// lies outside the integer element's range, has no integer to be sought as and finds nothing.

template <typename Element>
struct OpInSought;

template <>
struct OpInSought<uint8_t> {
	static bool convert(int64_t p_value, uint8_t &r_element) {
		r_element = uint8_t(uint64_t(p_value));
		return true;
	}
	static bool convert(double p_value, uint8_t &r_element) {
		// Truncated to a signed 32-bit integer first, then its low byte.
		if (!(p_value > -2147483649.0 && p_value < 2147483648.0)) {
			return false;
		}
		r_element = uint8_t(uint32_t(int32_t(p_value)));
		return true;
	}
};

template <>
struct OpInSought<int32_t> {
	static bool convert(int64_t p_value, int32_t &r_element) {
		r_element = int32_t(uint32_t(uint64_t(p_value)));
		return true;
	}
	static bool convert(double p_value, int32_t &r_element) {
		if (!(p_value > -2147483649.0 && p_value < 2147483648.0)) {
			return false;
		}
		r_element = int32_t(p_value);
		return true;
	}
};

template <>
struct OpInSought<int64_t> {
	static bool convert(int64_t p_value, int64_t &r_element) {
		r_element = p_value;
		return true;
	}
	static bool convert(double p_value, int64_t &r_element) {
		// -2^63 itself is in range; 2^63 is not.
		if (!(p_value >= -9223372036854775808.0 && p_value < 9223372036854775808.0)) {
			return false;
		}
		r_element = int64_t(p_value);
		return true;
	}
};

template <>
struct OpInSought<float> {
	static bool convert(int64_t p_value, float &r_element) {
		r_element = float(p_value);
		return true;
	}
	static bool convert(double p_value, float &r_element) {
		// Rounded to nearest; from half a step beyond the largest float on, an infinity.
		if (std::fabs(p_value) >= 0x1.ffffffp127) {
			r_element = p_value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
		} else {
			r_element = float(p_value);
		}
		return true;
	}
};

template <>
struct OpInSought<double> {
	static bool convert(int64_t p_value, double &r_element) {
		r_element = double(p_value);
		return true;
	}
	static bool convert(double p_value, double &r_element) {
		r_element = p_value;
		return true;
	}
};

template <>
struct OpInSought<String> {
	static bool convert(const String &p_value, String &r_element) {
		r_element = p_value;
		return true;
	}
	static bool convert(const StringName &p_value, String &r_element) {
		r_element = p_value;
		return true;
	}
};

template <typename Element>
struct OpInSoughtSame {
	static bool convert(const Element &p_value, Element &r_element) {
		r_element = p_value;
		return true;
	}
};

template <>
struct OpInSought<Vector2> : OpInSoughtSame<Vector2> {};
template <>
struct OpInSought<Vector3> : OpInSoughtSame<Vector3> {};
template <>
struct OpInSought<Color> : OpInSoughtSame<Color> {};
template <>
struct OpInSought<Vector4> : OpInSoughtSame<Vector4> {};

} // namespace

// ---- Substring -------------------------------------------------------------

/// The left text (String or StringName) found in the right one; the empty text is in no text.
template <typename Left, typename Right>
class OperatorEvaluatorInStringFind {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static bool contains(const Left &p_left, const Right &p_right) {
		return op_in_text(p_right).find(op_in_text(p_left)) != -1;
	}

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = contains(*VariantPayload::get<Left>(&p_left), *VariantPayload::get<Right>(&p_right));
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = contains(*VariantPayload::get<Left>(p_left), *VariantPayload::get<Right>(p_right));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = contains(*static_cast<const Left *>(p_left), *static_cast<const Right *>(p_right));
	}
};

// ---- Key of a Dictionary, element of an Array --------------------------------
// Both containers match by their own comparison: same type and equal (a NaN matches a NaN), or
// a String and a StringName of the same text. The checked and validated forms seek the left
// Variant itself; the raw form builds one from the bare value.

struct OpInDictionary {
	static bool contains(const Variant &p_value, const Variant &p_container) {
		return VariantPayload::get<Dictionary>(&p_container)->has(p_value);
	}
	static bool contains_raw(const Variant &p_value, const void *p_container) {
		return static_cast<const Dictionary *>(p_container)->has(p_value);
	}
};

struct OpInArray {
	static bool contains(const Variant &p_value, const Variant &p_container) {
		return VariantPayload::get<Array>(&p_container)->find(p_value) != -1;
	}
	static bool contains_raw(const Variant &p_value, const void *p_container) {
		return static_cast<const Array *>(p_container)->find(p_value) != -1;
	}
};

// `Sought` builds the Variant a raw left operand stands for.
template <typename Container, typename Sought>
class OperatorEvaluatorInContainer {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = Container::contains(p_left, p_right);
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = Container::contains(*p_left, *p_right);
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = Container::contains_raw(Sought::make(p_left), p_right);
	}
};

template <typename T>
struct OpInSoughtValue {
	static Variant make(const void *p_value) { return Variant(*static_cast<const T *>(p_value)); }
};
struct OpInSoughtNil {
	static Variant make(const void *) { return Variant(); }
};
struct OpInSoughtObject {
	static Variant make(const void *p_value) { return Variant(variant_op_raw_object(p_value)); }
};

template <typename Left>
class OperatorEvaluatorInDictionaryHas : public OperatorEvaluatorInContainer<OpInDictionary, OpInSoughtValue<Left>> {};
class OperatorEvaluatorInDictionaryHasNil : public OperatorEvaluatorInContainer<OpInDictionary, OpInSoughtNil> {};
class OperatorEvaluatorInDictionaryHasObject : public OperatorEvaluatorInContainer<OpInDictionary, OpInSoughtObject> {};

// ---- Element of an Array or a packed array ---------------------------------

template <typename Left, typename Container>
class OperatorEvaluatorInArrayFind {
	using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::declval<Container>().ptr())>>;

public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	// Compares the native elements with the value converted once; no Variant is built.
	static bool contains(const Left &p_left, const Container &p_container) {
		Element sought;
		if (!OpInSought<Element>::convert(p_left, sought)) {
			return false;
		}
		const Element *elements = p_container.ptr();
		const int64_t size = p_container.size();
		for (int64_t i = 0; i < size; i++) {
			if (elements[i] == sought) {
				return true;
			}
		}
		return false;
	}

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = contains(*VariantPayload::get<Left>(&p_left), *VariantPayload::get<Container>(&p_right));
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = contains(*VariantPayload::get<Left>(p_left), *VariantPayload::get<Container>(p_right));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = contains(*static_cast<const Left *>(p_left), *static_cast<const Container *>(p_right));
	}
};

template <typename Left>
class OperatorEvaluatorInArrayFind<Left, Array> : public OperatorEvaluatorInContainer<OpInArray, OpInSoughtValue<Left>> {};
class OperatorEvaluatorInArrayFindNil : public OperatorEvaluatorInContainer<OpInArray, OpInSoughtNil> {};
class OperatorEvaluatorInArrayFindObject : public OperatorEvaluatorInContainer<OpInArray, OpInSoughtObject> {};

// ---- Property of an Object ---------------------------------------------------
// The object is asked for the property by reading it (its getter runs; the value is dropped):
// the answer is whether it answered for the name. The checked and validated forms first resolve
// the object, a freed one counting as none; the raw form trusts the pointer it is given, and a
// null one has no property.

template <typename Name>
class OperatorEvaluatorObjectHasProperty {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static bool has(const Object *p_object, const Name &p_name) {
		bool answered = false;
		if constexpr (std::is_same_v<Name, StringName>) {
			p_object->get(p_name, &answered);
		} else {
			const StringName name(p_name);
			p_object->get(name, &answered);
		}
		return answered;
	}

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const Object *object = p_right.get_validated_object();
		if (unlikely(!object)) {
			*r_ret = "Invalid base object for 'in'";
			r_valid = false;
			return;
		}
		const bool answer = has(object, *VariantPayload::get<Name>(&p_left));
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		const Object *object = p_right->get_validated_object();
		if (unlikely(!object)) {
			*VariantPayload::get<bool>(r_ret) = false;
			FAIL_ALWAYS_MSG("Invalid base object for 'in'.");
		}
		*VariantPayload::get<bool>(r_ret) = has(object, *VariantPayload::get<Name>(p_left));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		const Object *object = variant_op_raw_object(p_right);
		*static_cast<bool *>(r_ret) = object && has(object, *static_cast<const Name *>(p_left));
	}
};

class OperatorEvaluatorObjectHasPropertyString : public OperatorEvaluatorObjectHasProperty<String> {};
class OperatorEvaluatorObjectHasPropertyStringName : public OperatorEvaluatorObjectHasProperty<StringName> {};

// ---- Registration ----------------------------------------------------------

namespace {

// A left value type sought in a Dictionary and in an Array.
template <typename Left>
void register_in_containers(Variant::Type p_left) {
	register_op<OperatorEvaluatorInDictionaryHas<Left>>(Variant::OP_IN, p_left, Variant::DICTIONARY);
	register_op<OperatorEvaluatorInArrayFind<Left, Array>>(Variant::OP_IN, p_left, Variant::ARRAY);
}

template <typename Left, typename Right>
void register_in_packed(Variant::Type p_left, Variant::Type p_right) {
	register_op<OperatorEvaluatorInArrayFind<Left, Right>>(Variant::OP_IN, p_left, p_right);
}

template <typename Container>
void register_in_numeric_packed(Variant::Type p_right) {
	register_in_packed<int64_t, Container>(Variant::INT, p_right);
	register_in_packed<double, Container>(Variant::FLOAT, p_right);
}

} // namespace

void register_op_in() {
	register_op<OperatorEvaluatorInStringFind<String, String>>(Variant::OP_IN, Variant::STRING, Variant::STRING);
	register_op<OperatorEvaluatorInStringFind<StringName, String>>(Variant::OP_IN, Variant::STRING_NAME, Variant::STRING);
	register_op<OperatorEvaluatorInStringFind<String, StringName>>(Variant::OP_IN, Variant::STRING, Variant::STRING_NAME);
	register_op<OperatorEvaluatorInStringFind<StringName, StringName>>(Variant::OP_IN, Variant::STRING_NAME, Variant::STRING_NAME);

	register_op<OperatorEvaluatorInDictionaryHasNil>(Variant::OP_IN, Variant::NIL, Variant::DICTIONARY);
	register_op<OperatorEvaluatorInDictionaryHasObject>(Variant::OP_IN, Variant::OBJECT, Variant::DICTIONARY);
	register_op<OperatorEvaluatorInArrayFindNil>(Variant::OP_IN, Variant::NIL, Variant::ARRAY);
	register_op<OperatorEvaluatorInArrayFindObject>(Variant::OP_IN, Variant::OBJECT, Variant::ARRAY);

	register_in_containers<bool>(Variant::BOOL);
	register_in_containers<int64_t>(Variant::INT);
	register_in_containers<double>(Variant::FLOAT);
	register_in_containers<String>(Variant::STRING);
	register_in_containers<Vector2>(Variant::VECTOR2);
	register_in_containers<Vector2i>(Variant::VECTOR2I);
	register_in_containers<Rect2>(Variant::RECT2);
	register_in_containers<Rect2i>(Variant::RECT2I);
	register_in_containers<Vector3>(Variant::VECTOR3);
	register_in_containers<Vector3i>(Variant::VECTOR3I);
	register_in_containers<Transform2D>(Variant::TRANSFORM2D);
	register_in_containers<Vector4>(Variant::VECTOR4);
	register_in_containers<Vector4i>(Variant::VECTOR4I);
	register_in_containers<Plane>(Variant::PLANE);
	register_in_containers<Quaternion>(Variant::QUATERNION);
	register_in_containers<::AABB>(Variant::AABB);
	register_in_containers<Basis>(Variant::BASIS);
	register_in_containers<Transform3D>(Variant::TRANSFORM3D);
	register_in_containers<Projection>(Variant::PROJECTION);
	register_in_containers<Color>(Variant::COLOR);
	register_in_containers<StringName>(Variant::STRING_NAME);
	register_in_containers<NodePath>(Variant::NODE_PATH);
	register_in_containers<::RID>(Variant::RID);
	register_in_containers<Callable>(Variant::CALLABLE);
	register_in_containers<Signal>(Variant::SIGNAL);
	register_in_containers<Dictionary>(Variant::DICTIONARY);
	register_in_containers<Array>(Variant::ARRAY);
	register_in_containers<PackedByteArray>(Variant::PACKED_BYTE_ARRAY);
	register_in_containers<PackedInt32Array>(Variant::PACKED_INT32_ARRAY);
	register_in_containers<PackedInt64Array>(Variant::PACKED_INT64_ARRAY);
	register_in_containers<PackedFloat32Array>(Variant::PACKED_FLOAT32_ARRAY);
	register_in_containers<PackedFloat64Array>(Variant::PACKED_FLOAT64_ARRAY);
	register_in_containers<PackedStringArray>(Variant::PACKED_STRING_ARRAY);
	register_in_containers<PackedVector2Array>(Variant::PACKED_VECTOR2_ARRAY);
	register_in_containers<PackedVector3Array>(Variant::PACKED_VECTOR3_ARRAY);
	register_in_containers<PackedColorArray>(Variant::PACKED_COLOR_ARRAY);
	register_in_containers<PackedVector4Array>(Variant::PACKED_VECTOR4_ARRAY);

	register_op<OperatorEvaluatorObjectHasPropertyString>(Variant::OP_IN, Variant::STRING, Variant::OBJECT);
	register_op<OperatorEvaluatorObjectHasPropertyStringName>(Variant::OP_IN, Variant::STRING_NAME, Variant::OBJECT);

	register_in_numeric_packed<PackedByteArray>(Variant::PACKED_BYTE_ARRAY);
	register_in_numeric_packed<PackedInt32Array>(Variant::PACKED_INT32_ARRAY);
	register_in_numeric_packed<PackedInt64Array>(Variant::PACKED_INT64_ARRAY);
	register_in_numeric_packed<PackedFloat32Array>(Variant::PACKED_FLOAT32_ARRAY);
	register_in_numeric_packed<PackedFloat64Array>(Variant::PACKED_FLOAT64_ARRAY);
	register_in_packed<String, PackedStringArray>(Variant::STRING, Variant::PACKED_STRING_ARRAY);
	register_in_packed<StringName, PackedStringArray>(Variant::STRING_NAME, Variant::PACKED_STRING_ARRAY);
	register_in_packed<Vector2, PackedVector2Array>(Variant::VECTOR2, Variant::PACKED_VECTOR2_ARRAY);
	register_in_packed<Vector3, PackedVector3Array>(Variant::VECTOR3, Variant::PACKED_VECTOR3_ARRAY);
	register_in_packed<Color, PackedColorArray>(Variant::COLOR, Variant::PACKED_COLOR_ARRAY);
	register_in_packed<Vector4, PackedVector4Array>(Variant::VECTOR4, Variant::PACKED_VECTOR4_ARRAY);
}
