#pragma once

// The steps shared by every generated call wrapper that turns Variant arguments into the native
// parameters of a bound operation: the built-in methods of the Variant types and the method
// binding of the object model both include this header. Stateless; safe from any thread.
//
//   - `VariantArg<T>`: how one native type crosses each call form (its Variant type, the
//     conversion of any Variant, the read in place from a Variant that holds exactly its type
//     or from a bare pointer, and the result written back the same three ways);
//   - `gather_with_defaults`: picks the Variant of each fixed argument, from the caller or from
//     the defaults, and refuses a call that leaves an argument without either;
//   - `convert_and_invoke`: converts the picked Variants first to last, calls the operation
//     and stores its result; one instance per signature, the operation passed at run time
//     (`convert_and_invoke_dropping_result`: the same for a member, its result dropped).
//
// Integers: a Variant int is 64 bits. A 32-bit parameter (int, char32_t) receives the low 32
// bits; a signed result is sign-extended, an unsigned 32-bit one zero-extended. A float
// parameter receives the double rounded to single precision; single-precision results widen.
// Enumerations and BitFields travel as ints, ObjectIDs as the int of their bits. Objects: a
// parameter of an object class receives the held object cast to that class (null when it is
// none); by pointer, an argument points at the object pointer, and a result is written as the
// object pointer, or, for a Ref, into the Ref the result pointer points at.

#include "core/object/enum_cast.h"
#include "core/object/ref_counted.h"
#include "core/variant/typed_array.h"
#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"

#include <tuple>
#include <type_traits>
#include <utility>

// Value types held as themselves (String, the math types, containers, packed arrays...).
template <typename T, typename = void>
struct VariantArg {
	static constexpr Variant::Type TYPE = variant_type_of<T>();
	using Converted = T;

	static T convert(const Variant &p_value) { return p_value.operator T(); }
	static _FORCE_INLINE_ const T &read(const Variant *p_value) { return *VariantPayload::get<T>(p_value); }
	static _FORCE_INLINE_ const T &read_ptr(const void *p_value) { return *static_cast<const T *>(p_value); }

	static Variant to_variant(const T &p_value) { return Variant(p_value); }
	static _FORCE_INLINE_ void write(Variant *r_ret, const T &p_value) { *VariantPayload::get<T>(r_ret) = p_value; }
	static _FORCE_INLINE_ void write(Variant *r_ret, T &&p_value) { *VariantPayload::get<T>(r_ret) = std::move(p_value); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, const T &p_value) { *static_cast<T *>(r_ret) = p_value; }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, T &&p_value) { *static_cast<T *>(r_ret) = std::move(p_value); }
};

// A parameter of any type: the call form passes a copy, the others the Variant itself.
template <>
struct VariantArg<Variant> {
	static constexpr Variant::Type TYPE = Variant::NIL;
	using Converted = Variant;

	static Variant convert(const Variant &p_value) { return p_value; }
	static _FORCE_INLINE_ const Variant &read(const Variant *p_value) { return *p_value; }
	static _FORCE_INLINE_ const Variant &read_ptr(const void *p_value) { return *static_cast<const Variant *>(p_value); }

	static Variant to_variant(const Variant &p_value) { return p_value; }
	static _FORCE_INLINE_ void write(Variant *r_ret, const Variant &p_value) { *r_ret = p_value; }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, const Variant &p_value) { *static_cast<Variant *>(r_ret) = p_value; }
};

template <>
struct VariantArg<bool> {
	static constexpr Variant::Type TYPE = Variant::BOOL;
	using Converted = bool;

	// A Variant that holds a bool is read in place; any other goes through the conversion.
	static _FORCE_INLINE_ bool convert(const Variant &p_value) { return likely(p_value.get_type() == Variant::BOOL) ? read(&p_value) : p_value.operator bool(); }
	static _FORCE_INLINE_ bool read(const Variant *p_value) { return *VariantPayload::get<bool>(p_value); }
	// Any nonzero byte is true.
	static _FORCE_INLINE_ bool read_ptr(const void *p_value) { return *static_cast<const uint8_t *>(p_value) != 0; }

	static Variant to_variant(bool p_value) { return Variant(p_value); }
	static _FORCE_INLINE_ void write(Variant *r_ret, bool p_value) { *VariantPayload::get<bool>(r_ret) = p_value; }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, bool p_value) { *static_cast<bool *>(r_ret) = p_value; }
};

// The integer types that travel as a Variant int. `TConvert` is the Variant conversion of the
// call form; results widen to 64 bits by the sign of `T`.
template <typename T, typename TConvert>
struct VariantIntegerArg {
	static constexpr Variant::Type TYPE = Variant::INT;
	using Converted = T;

	static _FORCE_INLINE_ T convert(const Variant &p_value) { return likely(p_value.get_type() == Variant::INT) ? read(&p_value) : T(p_value.operator TConvert()); }
	// The low bits of the 64-bit value (no overflow: the narrowing goes through unsigned).
	static _FORCE_INLINE_ T read(const Variant *p_value) { return T(std::make_unsigned_t<T>(uint64_t(*VariantPayload::get<int64_t>(p_value)))); }
	static _FORCE_INLINE_ T read_ptr(const void *p_value) { return T(std::make_unsigned_t<T>(uint64_t(*static_cast<const int64_t *>(p_value)))); }

	static Variant to_variant(T p_value) { return Variant(int64_t(p_value)); }
	static _FORCE_INLINE_ void write(Variant *r_ret, T p_value) { *VariantPayload::get<int64_t>(r_ret) = int64_t(p_value); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, T p_value) { *static_cast<int64_t *>(r_ret) = int64_t(p_value); }
};

template <>
struct VariantArg<int8_t> : VariantIntegerArg<int8_t, int> {};
template <>
struct VariantArg<uint8_t> : VariantIntegerArg<uint8_t, int> {};
template <>
struct VariantArg<int16_t> : VariantIntegerArg<int16_t, int> {};
template <>
struct VariantArg<uint16_t> : VariantIntegerArg<uint16_t, int> {};
template <>
struct VariantArg<int32_t> : VariantIntegerArg<int32_t, int> {};
template <>
struct VariantArg<uint32_t> : VariantIntegerArg<uint32_t, int> {};
// A code point: the 32 bits of `Variant::operator int`, as unsigned.
template <>
struct VariantArg<char32_t> : VariantIntegerArg<char32_t, int> {};
template <>
struct VariantArg<long> : VariantIntegerArg<long, long long> {};
template <>
struct VariantArg<long long> : VariantIntegerArg<long long, long long> {};
// The 64 bits read as unsigned.
template <>
struct VariantArg<unsigned long> : VariantIntegerArg<unsigned long, unsigned long long> {};
template <>
struct VariantArg<unsigned long long> : VariantIntegerArg<unsigned long long, unsigned long long> {};

// The floating-point types that travel as a Variant float (a double).
template <typename T>
struct VariantFloatArg {
	static constexpr Variant::Type TYPE = Variant::FLOAT;
	using Converted = T;

	static _FORCE_INLINE_ T convert(const Variant &p_value) { return likely(p_value.get_type() == Variant::FLOAT) ? read(&p_value) : p_value.operator T(); }
	static _FORCE_INLINE_ T read(const Variant *p_value) { return T(*VariantPayload::get<double>(p_value)); }
	static _FORCE_INLINE_ T read_ptr(const void *p_value) { return T(*static_cast<const double *>(p_value)); }

	static Variant to_variant(T p_value) { return Variant(double(p_value)); }
	static _FORCE_INLINE_ void write(Variant *r_ret, T p_value) { *VariantPayload::get<double>(r_ret) = double(p_value); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, T p_value) { *static_cast<double *>(r_ret) = double(p_value); }
};

template <>
struct VariantArg<float> : VariantFloatArg<float> {};
template <>
struct VariantArg<double> : VariantFloatArg<double> {};

// An enumeration travels as a Variant int through its underlying integer type: a parameter
// receives the low bits of the 64-bit value, a result widens by that type's sign. An enumeration
// that takes values from callers needs a fixed underlying type (any bit pattern is then valid).
template <typename T>
	requires std::is_enum_v<T>
struct VariantArg<T, void> {
	using Underlying = VariantArg<std::underlying_type_t<T>>;
	static constexpr Variant::Type TYPE = Variant::INT;
	using Converted = T;

	static T convert(const Variant &p_value) { return T(Underlying::convert(p_value)); }
	static _FORCE_INLINE_ T read(const Variant *p_value) { return T(Underlying::read(p_value)); }
	static _FORCE_INLINE_ T read_ptr(const void *p_value) { return T(Underlying::read_ptr(p_value)); }

	static Variant to_variant(T p_value) { return Underlying::to_variant(std::underlying_type_t<T>(p_value)); }
	static _FORCE_INLINE_ void write(Variant *r_ret, T p_value) { Underlying::write(r_ret, std::underlying_type_t<T>(p_value)); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, T p_value) { Underlying::write_ptr(r_ret, std::underlying_type_t<T>(p_value)); }
};

template <typename E>
struct VariantArg<BitField<E>> {
	static constexpr Variant::Type TYPE = Variant::INT;
	using Converted = BitField<E>;

	static BitField<E> convert(const Variant &p_value) { return BitField<E>(int64_t(p_value.operator long long())); }
	static _FORCE_INLINE_ BitField<E> read(const Variant *p_value) { return BitField<E>(*VariantPayload::get<int64_t>(p_value)); }
	static _FORCE_INLINE_ BitField<E> read_ptr(const void *p_value) { return BitField<E>(*static_cast<const int64_t *>(p_value)); }

	static Variant to_variant(BitField<E> p_value) { return Variant(int64_t(p_value)); }
	static _FORCE_INLINE_ void write(Variant *r_ret, BitField<E> p_value) { *VariantPayload::get<int64_t>(r_ret) = int64_t(p_value); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, BitField<E> p_value) { *static_cast<int64_t *>(r_ret) = int64_t(p_value); }
};

// An object identifier is a Variant int holding the id's 64 bits.
template <>
struct VariantArg<ObjectID> {
	static constexpr Variant::Type TYPE = Variant::INT;
	using Converted = ObjectID;

	static ObjectID convert(const Variant &p_value) { return p_value.operator ObjectID(); }
	static _FORCE_INLINE_ ObjectID read(const Variant *p_value) { return ObjectID(uint64_t(*VariantPayload::get<int64_t>(p_value))); }
	static _FORCE_INLINE_ ObjectID read_ptr(const void *p_value) { return ObjectID(*static_cast<const uint64_t *>(p_value)); }

	static Variant to_variant(ObjectID p_value) { return Variant(p_value); }
	static _FORCE_INLINE_ void write(Variant *r_ret, ObjectID p_value) { *VariantPayload::get<int64_t>(r_ret) = int64_t(uint64_t(p_value)); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, ObjectID p_value) { *static_cast<uint64_t *>(r_ret) = uint64_t(p_value); }
};

// A Vector of Variants travels as an untyped Array.
template <>
struct VariantArg<Vector<Variant>> {
	static constexpr Variant::Type TYPE = Variant::ARRAY;
	using Converted = Vector<Variant>;

	static Vector<Variant> convert(const Variant &p_value) { return p_value.operator Vector<Variant>(); }
	static Vector<Variant> read(const Variant *p_value) { return p_value->operator Vector<Variant>(); }
	static Vector<Variant> read_ptr(const void *p_value) { return Variant(*static_cast<const Array *>(p_value)).operator Vector<Variant>(); }

	static Variant to_variant(const Vector<Variant> &p_value) { return Variant(p_value); }
	static void write(Variant *r_ret, const Vector<Variant> &p_value) { *r_ret = Variant(p_value); }
	static void write_ptr(void *r_ret, const Vector<Variant> &p_value) { *static_cast<Array *>(r_ret) = Variant(p_value).operator Array(); }
};

// An Array typed to T travels as an Array; one read from a caller is typed to T (converted
// when it is not).
template <typename T>
struct VariantArg<TypedArray<T>> {
	static constexpr Variant::Type TYPE = Variant::ARRAY;
	using Converted = TypedArray<T>;

	static TypedArray<T> convert(const Variant &p_value) { return TypedArray<T>(p_value.operator Array()); }
	static TypedArray<T> read(const Variant *p_value) { return TypedArray<T>(*VariantPayload::get<Array>(p_value)); }
	static TypedArray<T> read_ptr(const void *p_value) { return TypedArray<T>(*static_cast<const Array *>(p_value)); }

	static Variant to_variant(const TypedArray<T> &p_value) { return Variant(static_cast<const Array &>(p_value)); }
	static void write(Variant *r_ret, const TypedArray<T> &p_value) { *VariantPayload::get<Array>(r_ret) = p_value; }
	static void write_ptr(void *r_ret, const TypedArray<T> &p_value) { *static_cast<Array *>(r_ret) = p_value; }
};

// A pointer to an object of class T (const or not).
template <typename T>
struct VariantArg<T *, std::enable_if_t<std::is_base_of_v<Object, std::remove_const_t<T>>>> {
	static constexpr Variant::Type TYPE = Variant::OBJECT;
	using Converted = T *;

	static T *convert(const Variant &p_value) { return Object::cast_to<std::remove_const_t<T>>(p_value.operator Object *()); }
	static _FORCE_INLINE_ T *read(const Variant *p_value) { return convert(*p_value); }
	static _FORCE_INLINE_ T *read_ptr(const void *p_value) { return *static_cast<T *const *>(p_value); }

	static Variant to_variant(T *p_value) { return Variant(static_cast<const Object *>(p_value)); }
	static void write(Variant *r_ret, T *p_value) { *r_ret = Variant(static_cast<const Object *>(p_value)); }
	static _FORCE_INLINE_ void write_ptr(void *r_ret, T *p_value) { *static_cast<T **>(r_ret) = p_value; }
};

// A counted reference to an object of class T.
template <typename T>
struct VariantArg<Ref<T>> {
	static constexpr Variant::Type TYPE = Variant::OBJECT;
	using Converted = Ref<T>;

	static Ref<T> convert(const Variant &p_value) { return Ref<T>(Object::cast_to<T>(p_value.get_validated_object())); }
	static Ref<T> read(const Variant *p_value) { return convert(*p_value); }
	static Ref<T> read_ptr(const void *p_value) { return Ref<T>(*static_cast<T *const *>(p_value)); }

	static Variant to_variant(const Ref<T> &p_value) { return Variant(static_cast<const Object *>(p_value.ptr())); }
	static void write(Variant *r_ret, const Ref<T> &p_value) { *r_ret = Variant(static_cast<const Object *>(p_value.ptr())); }
	static void write_ptr(void *r_ret, const Ref<T> &p_value) { *static_cast<Ref<T> *>(r_ret) = p_value; }
};

/// The traits of a parameter or result as declared (`const String &` is String).
template <typename T>
using VariantArgOf = VariantArg<std::remove_cv_t<std::remove_reference_t<T>>>;

/// The declared Variant type of fixed argument `p_argument`; NIL outside 0 .. N - 1 (negative
/// indexes too). One instance per list of argument types.
template <typename... P>
Variant::Type variant_argument_type(int p_argument) {
	if constexpr (sizeof...(P) == 0) {
		(void)p_argument;
		return Variant::NIL;
	} else {
		static constexpr Variant::Type types[] = { VariantArgOf<P>::TYPE... };
		if (p_argument < 0 || p_argument >= int(sizeof...(P))) {
			return Variant::NIL;
		}
		return types[p_argument];
	}
}

/// Picks the Variant of each of the `p_n` fixed arguments into `r_args`: the caller's argument i
/// while i is below `p_argcount` (a negative count counts as 0), else the default that belongs
/// to argument i (`p_defaults` covers the last arguments, in order). Reads no argument from
/// position `p_n` on and copies nothing. When the caller gave fewer than `p_n` less the number
/// of defaults, sets CALL_TOO_FEW_ARGUMENTS with that number as `expected` and answers false.
bool gather_with_defaults(const Variant **p_args, int p_argcount, const Vector<Variant> &p_defaults, int p_n, const Variant **r_args, Callable::CallError &r_error);
/// As `gather_with_defaults`, and also refuses more than `p_n` arguments: CALL_TOO_MANY_ARGUMENTS
/// with `p_n` as `expected` (nothing gathered). For calls that must not drop arguments.
bool gather_exact_with_defaults(const Variant **p_args, int p_argcount, const Vector<Variant> &p_defaults, int p_n, const Variant **r_args, Callable::CallError &r_error);

// The parameter types of an operation, as declared.
template <typename... P>
struct VariantParameterList {};

// Steps 2 and 3 of the shared conversion: the gathered Variants converted in a braced list (its
// elements are evaluated first to last) into locals that live until the call returns, and the
// call.
template <typename F, typename... P, size_t... I>
_FORCE_INLINE_ void _convert_and_call(VariantParameterList<P...>, const F &p_invoke, const Variant **p_args, std::index_sequence<I...>) {
	std::tuple<typename VariantArgOf<P>::Converted...> converted{ VariantArgOf<P>::convert(*p_args[I])... };
	p_invoke(std::get<I>(converted)...);
	(void)p_args;
}

// Steps 2 to 4: the conversion and the call, and the result moved into `r_ret`.
template <typename R, typename F, typename... P, size_t... I>
_FORCE_INLINE_ void _convert_and_store(VariantParameterList<P...> p_parameters, const F &p_invoke, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error, std::index_sequence<I...> p_indexes) {
	r_error.error = Callable::CallError::CALL_OK;
	if constexpr (std::is_void_v<R>) {
		_convert_and_call(p_parameters, p_invoke, p_args, p_indexes);
		(void)r_ret;
	} else {
		const auto store = [&](auto &...p_converted) { r_ret = VariantArgOf<R>::to_variant(p_invoke(p_converted...)); };
		_convert_and_call(p_parameters, store, p_args, p_indexes);
	}
}

// Where the validated call forms find their arguments and put their result: inside Variants
// that hold exactly the declared types.
struct VariantArgSlots {
	template <typename P>
	static _FORCE_INLINE_ decltype(auto) read(const Variant *p_arg) { return VariantArgOf<P>::read(p_arg); }
	template <typename R, typename V>
	static _FORCE_INLINE_ void write(Variant *r_ret, V &&p_value) { VariantArgOf<R>::write(r_ret, std::forward<V>(p_value)); }
};

// Where the pointer call forms find them: behind bare pointers.
struct NativeArgSlots {
	template <typename P>
	static _FORCE_INLINE_ decltype(auto) read(const void *p_arg) { return VariantArgOf<P>::read_ptr(p_arg); }
	template <typename R, typename V>
	static _FORCE_INLINE_ void write(void *r_ret, V &&p_value) { VariantArgOf<R>::write_ptr(r_ret, std::forward<V>(p_value)); }
};

/// Sets CALL_OK, converts the gathered arguments first to last with the Variant conversions,
/// calls the operation and moves its result (if it has one) into `r_ret`, releasing what that
/// held. The overloads take a const member of `p_self`, a member that changes `p_self`, a
/// function whose first parameter is the base value, and a static function.
template <typename T, typename R, typename... P>
void convert_and_invoke(const T &p_self, R (T::*p_op)(P...) const, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
	const auto invoke = [&](auto &...p_converted) -> R { return (p_self.*p_op)(p_converted...); };
	_convert_and_store<R>(VariantParameterList<P...>(), invoke, p_args, r_ret, r_error, std::index_sequence_for<P...>());
}

template <typename T, typename R, typename... P>
void convert_and_invoke(T &p_self, R (T::*p_op)(P...), const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
	const auto invoke = [&](auto &...p_converted) -> R { return (p_self.*p_op)(p_converted...); };
	_convert_and_store<R>(VariantParameterList<P...>(), invoke, p_args, r_ret, r_error, std::index_sequence_for<P...>());
}

template <typename T, typename R, typename... P>
void convert_and_invoke(T *p_self, R (*p_op)(T *, P...), const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
	const auto invoke = [&](auto &...p_converted) -> R { return p_op(p_self, p_converted...); };
	_convert_and_store<R>(VariantParameterList<P...>(), invoke, p_args, r_ret, r_error, std::index_sequence_for<P...>());
}

template <typename R, typename... P>
void convert_and_invoke(R (*p_op)(P...), const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
	const auto invoke = [&](auto &...p_converted) -> R { return p_op(p_converted...); };
	_convert_and_store<R>(VariantParameterList<P...>(), invoke, p_args, r_ret, r_error, std::index_sequence_for<P...>());
}

/// As `convert_and_invoke` for a member, with the result (if any) dropped as soon as the call
/// returns and no error to fill in: for callers that checked the argument count and use no
/// result.
template <typename T, typename R, typename... P>
_FORCE_INLINE_ void convert_and_invoke_dropping_result(const T &p_self, R (T::*p_op)(P...) const, const Variant **p_args) {
	const auto invoke = [&](auto &...p_converted) { (void)(p_self.*p_op)(p_converted...); };
	_convert_and_call(VariantParameterList<P...>(), invoke, p_args, std::index_sequence_for<P...>());
}

template <typename T, typename R, typename... P>
_FORCE_INLINE_ void convert_and_invoke_dropping_result(T &p_self, R (T::*p_op)(P...), const Variant **p_args) {
	const auto invoke = [&](auto &...p_converted) { (void)(p_self.*p_op)(p_converted...); };
	_convert_and_call(VariantParameterList<P...>(), invoke, p_args, std::index_sequence_for<P...>());
}
