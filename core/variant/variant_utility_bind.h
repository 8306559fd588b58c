#pragma once

// Registration of the utility functions, shared by the sources that each define and register
// one family. Internal to core/variant: included by the utility sources only.
//
// `bind_utility<F>` makes the three calling forms of a plain function from its signature:
// each parameter's type says how an argument is converted (a double through the Variant's
// double conversion, a float through its float conversion, an int64_t through the integer
// one, a `const Variant &` taken as is) and what the registry declares for it; a last
// `Callable::CallError &` parameter receives the caller's record in the checked form and a
// scratch record in the other two. `bind_utility_vararg<F>` does the same for a function of
// the argument array.

#include "core/variant/variant.h"

#include <tuple>
#include <type_traits>
#include <utility>

typedef void (*UtilityCheckedCall)(Variant *r_ret, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
typedef Variant::Type (*UtilityArgumentType)(int p_arg);

/// The signature of one utility function, as the registry records it.
struct UtilitySignature {
	bool is_vararg = false;
	bool returns_value = false;
	int argcount = 0;
	UtilityArgumentType argument_type = nullptr;
	Variant::Type return_type = Variant::NIL;
	Variant::UtilityFunctionCategory category = Variant::UTILITY_CATEGORY_MATH;
};

/// Adds one function to the registry. A leading "_" of the name is dropped; a name already
/// registered, or a fixed-count function whose names do not match its count, is reported and
/// not registered.
void register_utility_function(const char *p_name, const Vector<String> &p_argnames, UtilityCheckedCall p_call, Variant::ValidatedUtilityFunction p_validated_call, Variant::PTRUtilityFunction p_ptr_call, const UtilitySignature &p_signature);

// The families' registrations, called in this order: the registry's order is part of what
// scripts and extensions see.
void register_utility_functions_elementary(); // sin .. posmod
void register_utility_functions_rounding(); // floor .. snappedi
void register_utility_functions_math_tests(); // pow .. step_decimals
void register_utility_functions_interpolation(); // lerp .. db_to_linear
void register_utility_functions_ranges(); // wrap .. pingpong
void register_utility_functions_random(); // randomize .. rand_from_seed
void register_utility_functions_types(); // weakref, typeof, type_convert
void register_utility_functions_names(); // str, error_string, type_string
void register_utility_functions_printing(); // print .. push_warning
void register_utility_functions_conversion(); // var_to_str .. bytes_to_var_with_objects
void register_utility_functions_identity(); // hash .. is_same

// ---- Argument and result types --------------------------------------------------------------

template <typename T>
struct UtilityType;

template <>
struct UtilityType<double> {
	static constexpr Variant::Type TYPE = Variant::FLOAT;
	static double from_variant(const Variant &p_value) { return double(p_value); }
	static double from_ptr(const void *p_value) { return *static_cast<const double *>(p_value); }
	static Variant to_variant(double p_value) { return p_value; }
	static void to_ptr(void *r_ret, double p_value) { *static_cast<double *>(r_ret) = p_value; }
};

// Declared as float; read at single precision.
template <>
struct UtilityType<float> {
	static constexpr Variant::Type TYPE = Variant::FLOAT;
	static float from_variant(const Variant &p_value) { return float(p_value); }
	static float from_ptr(const void *p_value) { return float(*static_cast<const double *>(p_value)); }
};

template <>
struct UtilityType<int64_t> {
	static constexpr Variant::Type TYPE = Variant::INT;
	static int64_t from_variant(const Variant &p_value) { return int64_t(p_value); }
	static int64_t from_ptr(const void *p_value) { return *static_cast<const int64_t *>(p_value); }
	static Variant to_variant(int64_t p_value) { return p_value; }
	static void to_ptr(void *r_ret, int64_t p_value) { *static_cast<int64_t *>(r_ret) = p_value; }
};

// Declared as int; the bits of the integer taken without sign.
template <>
struct UtilityType<uint64_t> {
	static constexpr Variant::Type TYPE = Variant::INT;
	static uint64_t from_variant(const Variant &p_value) { return uint64_t(p_value); }
	static uint64_t from_ptr(const void *p_value) { return uint64_t(*static_cast<const int64_t *>(p_value)); }
};

template <>
struct UtilityType<bool> {
	static constexpr Variant::Type TYPE = Variant::BOOL;
	static Variant to_variant(bool p_value) { return p_value; }
	static void to_ptr(void *r_ret, bool p_value) { *static_cast<uint8_t *>(r_ret) = p_value ? 1 : 0; }
};

template <>
struct UtilityType<Variant> {
	static constexpr Variant::Type TYPE = Variant::NIL;
	static const Variant &from_variant(const Variant &p_value) { return p_value; }
	static const Variant &from_ptr(const void *p_value) { return *static_cast<const Variant *>(p_value); }
	static const Variant &to_variant(const Variant &p_value) { return p_value; }
	static void to_ptr(void *r_ret, const Variant &p_value) { *static_cast<Variant *>(r_ret) = p_value; }
};

// The engine value types that travel as themselves: String, packed arrays, RID.
template <typename T, Variant::Type V>
struct UtilityValueType {
	static constexpr Variant::Type TYPE = V;
	static T from_variant(const Variant &p_value) { return T(p_value); }
	static const T &from_ptr(const void *p_value) { return *static_cast<const T *>(p_value); }
	static Variant to_variant(const T &p_value) { return p_value; }
	static void to_ptr(void *r_ret, const T &p_value) { *static_cast<T *>(r_ret) = p_value; }
};

template <>
struct UtilityType<String> : UtilityValueType<String, Variant::STRING> {};
template <>
struct UtilityType<PackedByteArray> : UtilityValueType<PackedByteArray, Variant::PACKED_BYTE_ARRAY> {};
template <>
struct UtilityType<PackedInt64Array> : UtilityValueType<PackedInt64Array, Variant::PACKED_INT64_ARRAY> {};
template <>
struct UtilityType<::RID> : UtilityValueType<::RID, Variant::RID> {};

// A result object travels as its pointer, without a reference.
template <>
struct UtilityType<Object *> {
	static constexpr Variant::Type TYPE = Variant::OBJECT;
	static Variant to_variant(Object *p_value) { return Variant(p_value); }
	static void to_ptr(void *r_ret, Object *p_value) { *static_cast<Object **>(r_ret) = p_value; }
};

// ---- Binders ------------------------------------------------------------------------------------

template <typename F>
struct UtilityFunctionTraits;

template <typename R, typename... P>
struct UtilityFunctionTraits<R (*)(P...)> {
	using Return = R;
	using Params = std::tuple<P...>;
};

template <auto F>
struct UtilityBind {
	using Traits = UtilityFunctionTraits<decltype(F)>;
	using Return = typename Traits::Return;
	using Params = typename Traits::Params;
	static constexpr size_t PARAMS = std::tuple_size_v<Params>;
	static constexpr bool TAKES_ERROR = [] {
		if constexpr (PARAMS > 0) {
			return std::is_same_v<std::tuple_element_t<PARAMS - 1, Params>, Callable::CallError &>;
		} else {
			return false;
		}
	}();
	static constexpr size_t ARGC = PARAMS - (TAKES_ERROR ? 1 : 0);
	static constexpr bool RETURNS = !std::is_void_v<Return>;

	template <size_t I>
	using Arg = UtilityType<std::remove_cvref_t<std::tuple_element_t<I, Params>>>;

	template <size_t... I>
	static decltype(auto) invoke_variants(const Variant **p_args, Callable::CallError &r_error, std::index_sequence<I...>) {
		if constexpr (TAKES_ERROR) {
			return F(Arg<I>::from_variant(*p_args[I])..., r_error);
		} else {
			(void)r_error;
			return F(Arg<I>::from_variant(*p_args[I])...);
		}
	}

	template <size_t... I>
	static decltype(auto) invoke_raw(const void **p_args, Callable::CallError &r_error, std::index_sequence<I...>) {
		if constexpr (TAKES_ERROR) {
			return F(Arg<I>::from_ptr(p_args[I])..., r_error);
		} else {
			(void)r_error;
			return F(Arg<I>::from_ptr(p_args[I])...);
		}
	}

	static void validated_call_with(Variant *r_ret, const Variant **p_args, Callable::CallError &r_error) {
		if constexpr (RETURNS) {
			*r_ret = UtilityType<std::remove_cvref_t<Return>>::to_variant(invoke_variants(p_args, r_error, std::make_index_sequence<ARGC>()));
		} else {
			(void)r_ret;
			invoke_variants(p_args, r_error, std::make_index_sequence<ARGC>());
		}
	}

	static void call(Variant *r_ret, const Variant **p_args, int, Callable::CallError &r_error) {
		r_error.error = Callable::CallError::CALL_OK;
		validated_call_with(r_ret, p_args, r_error);
	}

	static void validated_call(Variant *r_ret, const Variant **p_args, int) {
		Callable::CallError scratch;
		validated_call_with(r_ret, p_args, scratch);
	}

	static void ptr_call(void *r_ret, const void **p_args, int) {
		Callable::CallError scratch;
		if constexpr (RETURNS) {
			UtilityType<std::remove_cvref_t<Return>>::to_ptr(r_ret, invoke_raw(p_args, scratch, std::make_index_sequence<ARGC>()));
		} else {
			(void)r_ret;
			invoke_raw(p_args, scratch, std::make_index_sequence<ARGC>());
		}
	}

	template <size_t... I>
	static Variant::Type argument_type_of(int p_arg, std::index_sequence<I...>) {
		const Variant::Type types[] = { Arg<I>::TYPE..., Variant::NIL };
		return p_arg >= 0 && p_arg < int(ARGC) ? types[p_arg] : Variant::NIL;
	}

	static Variant::Type argument_type(int p_arg) {
		return argument_type_of(p_arg, std::make_index_sequence<ARGC>());
	}

	static Variant::Type return_type() {
		if constexpr (RETURNS) {
			return UtilityType<std::remove_cvref_t<Return>>::TYPE;
		} else {
			return Variant::NIL;
		}
	}
};

/// Registers a function of fixed arguments under a name, with one name per argument.
template <auto F>
void bind_utility(const char *p_name, Variant::UtilityFunctionCategory p_category, std::initializer_list<const char *> p_argnames) {
	using B = UtilityBind<F>;
	Vector<String> argnames;
	for (const char *argname : p_argnames) {
		argnames.push_back(argname);
	}
	UtilitySignature signature;
	signature.returns_value = B::RETURNS;
	signature.argcount = int(B::ARGC);
	signature.argument_type = &B::argument_type;
	signature.return_type = B::return_type();
	signature.category = p_category;
	register_utility_function(p_name, argnames, &B::call, &B::validated_call, &B::ptr_call, signature);
}

/// The three forms of a function of the argument array: `R F(const Variant **, int,
/// Callable::CallError &)`, R being void, String or Variant.
template <auto F>
struct UtilityVarargBind {
	using Return = typename UtilityFunctionTraits<decltype(F)>::Return;
	static constexpr bool RETURNS = !std::is_void_v<Return>;

	static void call(Variant *r_ret, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		r_error.error = Callable::CallError::CALL_OK;
		if constexpr (RETURNS) {
			*r_ret = F(p_args, p_argcount, r_error);
		} else {
			(void)r_ret;
			F(p_args, p_argcount, r_error);
		}
	}

	static void validated_call(Variant *r_ret, const Variant **p_args, int p_argcount) {
		Callable::CallError scratch;
		if constexpr (RETURNS) {
			*r_ret = F(p_args, p_argcount, scratch);
		} else {
			(void)r_ret;
			F(p_args, p_argcount, scratch);
		}
	}

	// Each argument is copied first, so the body sees Variants of its own.
	static void ptr_call(void *r_ret, const void **p_args, int p_argcount) {
		Callable::CallError scratch;
		if (p_argcount < 1) {
			if constexpr (RETURNS) {
				*static_cast<Return *>(r_ret) = F(nullptr, p_argcount, scratch);
			} else {
				F(nullptr, p_argcount, scratch);
			}
			return;
		}
		Vector<Variant> copies;
		copies.resize(p_argcount);
		Vector<const Variant *> pointers;
		pointers.resize(p_argcount);
		Variant *copy = copies.ptrw();
		const Variant **pointer = pointers.ptrw();
		for (int i = 0; i < p_argcount; i++) {
			copy[i] = *static_cast<const Variant *>(p_args[i]);
			pointer[i] = &copy[i];
		}
		if constexpr (RETURNS) {
			*static_cast<Return *>(r_ret) = F(pointer, p_argcount, scratch);
		} else {
			(void)r_ret;
			F(pointer, p_argcount, scratch);
		}
	}

	static Variant::Type argument_type(int) {
		return Variant::NIL;
	}
};

/// Registers a function of any number of arguments; `p_declared_count` is the count its
/// signature declares.
template <auto F>
void bind_utility_vararg(const char *p_name, Variant::UtilityFunctionCategory p_category, int p_declared_count) {
	using B = UtilityVarargBind<F>;
	UtilitySignature signature;
	signature.is_vararg = true;
	signature.returns_value = B::RETURNS;
	signature.argcount = p_declared_count;
	signature.argument_type = &B::argument_type;
	if constexpr (std::is_same_v<typename B::Return, String>) {
		signature.return_type = Variant::STRING;
	}
	signature.category = p_category;
	register_utility_function(p_name, Vector<String>(), &B::call, &B::validated_call, &B::ptr_call, signature);
}
