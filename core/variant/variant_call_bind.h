#pragma once

// The generated call forms of built-in methods and the registration of one method. Internal to
// the registration sources of core/variant (variant_call_<group>.cpp): never include it from a
// header.
//
// A method is bound by its operation, given as a template argument, and by how the base value
// is reached:
//
//   bind_builtin_method<&String::to_upper, BuiltinBase<String>>("to_upper");
//   bind_builtin_method<&String::to_upper, StringNameAsString>("to_upper");     // on StringName
//   bind_builtin_static<&String::humanize_size, BuiltinBase<String>>("humanize_size");
//
// The operation of an instance method is a member of the base's value type (const, or changing
// the value in place) or a function whose first parameter points at the base value; a static
// method binds any function; a method with a variable argument list binds a
// `BuiltinVarargOperation`. Each binding instantiates its own three call forms, which call the
// operation directly; the by-name form of a method with parameters hands them to the shared
// steps of variant_call_args.h (one instance per signature). Defaults are Variants made from
// literals, in argument order: `make_variant_array(-1)`.

#include "core/templates/local_vector.h"
#include "core/variant/variant_call_args.h"
#include "core/variant/variant_call_registry.h"

#include <type_traits>
#include <utility>

/// The base value of type `T`, held by the base Variant or behind the base pointer.
template <typename T>
struct BuiltinBase {
	static constexpr Variant::Type get_base_type() { return variant_type_of<T>(); }
	static _FORCE_INLINE_ T &from_variant(Variant *p_base) { return *VariantPayload::get<T>(p_base); }
	static _FORCE_INLINE_ T &from_ptr(void *p_base) { return *static_cast<T *>(p_base); }
};

/// A String method registered on StringName: the base is the name's text, a String that shares
/// the interned buffer (one counted reference, no characters copied), released after the call.
struct StringNameAsString {
	static constexpr Variant::Type get_base_type() { return Variant::STRING_NAME; }
	static _FORCE_INLINE_ String from_variant(Variant *p_base) { return *VariantPayload::get<StringName>(p_base); }
	static _FORCE_INLINE_ String from_ptr(void *p_base) { return *static_cast<const StringName *>(p_base); }
};

/// No base value: the base of a static method, never read.
struct BuiltinNoBase {
	static _FORCE_INLINE_ int from_variant(Variant *p_base) {
		(void)p_base;
		return 0;
	}
	static _FORCE_INLINE_ int from_ptr(void *p_base) {
		(void)p_base;
		return 0;
	}
};

// The shape of a bound operation: its result, its parameters, whether it leaves the base alone,
// and how it is called on the base value (`invoke`, and the shared conversion step of the
// by-name form, `convert_and_invoke_on`).
template <typename F, bool STATIC = false>
struct BuiltinOperationShape;

template <typename T, typename R, typename... P>
struct BuiltinOperationShape<R (T::*)(P...) const> {
	using Result = R;
	using Parameters = VariantParameterList<P...>;
	static constexpr int ARGUMENT_COUNT = sizeof...(P);
	static constexpr bool IS_CONST = true;
	// A member without result clears the result Variant of the by-name form.
	static constexpr bool CLEARS_RESULT = std::is_void_v<R>;
	static constexpr Variant::BuiltinMethodArgTypeFn argument_type = &variant_argument_type<P...>;

	template <auto M, typename... A>
	static _FORCE_INLINE_ R invoke(const T &p_self, A &&...p_args) { return (p_self.*M)(std::forward<A>(p_args)...); }
	template <auto M>
	static void convert_and_invoke_on(const T &p_self, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		convert_and_invoke(p_self, M, p_args, r_ret, r_error);
	}
};

template <typename T, typename R, typename... P>
struct BuiltinOperationShape<R (T::*)(P...)> {
	using Result = R;
	using Parameters = VariantParameterList<P...>;
	static constexpr int ARGUMENT_COUNT = sizeof...(P);
	static constexpr bool IS_CONST = false;
	static constexpr bool CLEARS_RESULT = std::is_void_v<R>;
	static constexpr Variant::BuiltinMethodArgTypeFn argument_type = &variant_argument_type<P...>;

	template <auto M, typename... A>
	static _FORCE_INLINE_ R invoke(T &p_self, A &&...p_args) { return (p_self.*M)(std::forward<A>(p_args)...); }
	template <auto M>
	static void convert_and_invoke_on(T &p_self, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		convert_and_invoke(p_self, M, p_args, r_ret, r_error);
	}
};

// A function of the base value: const when it takes a pointer to a const value. Without a
// result it leaves the result Variant as it was.
template <typename T, typename R, typename... P>
struct BuiltinOperationShape<R (*)(T *, P...)> {
	using Result = R;
	using Parameters = VariantParameterList<P...>;
	static constexpr int ARGUMENT_COUNT = sizeof...(P);
	static constexpr bool IS_CONST = std::is_const_v<T>;
	static constexpr bool CLEARS_RESULT = false;
	static constexpr Variant::BuiltinMethodArgTypeFn argument_type = &variant_argument_type<P...>;

	template <auto M, typename... A>
	static _FORCE_INLINE_ R invoke(T &p_self, A &&...p_args) { return M(&p_self, std::forward<A>(p_args)...); }
	template <auto M>
	static void convert_and_invoke_on(T &p_self, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		convert_and_invoke(&p_self, M, p_args, r_ret, r_error);
	}
};

// A static method: any function, called without the (absent) base; never const.
template <typename R, typename... P>
struct BuiltinOperationShape<R (*)(P...), true> {
	using Result = R;
	using Parameters = VariantParameterList<P...>;
	static constexpr int ARGUMENT_COUNT = sizeof...(P);
	static constexpr bool IS_CONST = false;
	static constexpr bool CLEARS_RESULT = false;
	static constexpr Variant::BuiltinMethodArgTypeFn argument_type = &variant_argument_type<P...>;

	template <auto M, typename... A>
	static _FORCE_INLINE_ R invoke(int p_no_base, A &&...p_args) {
		(void)p_no_base;
		return M(std::forward<A>(p_args)...);
	}
	template <auto M>
	static void convert_and_invoke_on(int p_no_base, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		(void)p_no_base;
		convert_and_invoke(M, p_args, r_ret, r_error);
	}
};

// The three call forms of one method with fixed arguments: operation `M` (static when `Base`
// is BuiltinNoBase), base reached through `Base`.
template <auto M, typename Base, typename Shape = BuiltinOperationShape<decltype(M), std::is_same_v<Base, BuiltinNoBase>>>
struct BuiltinMethod {
	using R = typename Shape::Result;
	static constexpr int N = Shape::ARGUMENT_COUNT;

	static void call(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, const Vector<Variant> &p_defaults, Callable::CallError &r_error) {
		auto &&self = Base::from_variant(p_base);
		if constexpr (N == 0) {
			(void)p_args;
			(void)p_argcount;
			(void)p_defaults;
			r_error.error = Callable::CallError::CALL_OK;
			if constexpr (std::is_void_v<R>) {
				Shape::template invoke<M>(self);
			} else {
				r_ret = VariantArgOf<R>::to_variant(Shape::template invoke<M>(self));
			}
		} else {
			const Variant *args[N];
			if (gather_with_defaults(p_args, p_argcount, p_defaults, N, args, r_error)) {
				Shape::template convert_and_invoke_on<M>(self, args, r_ret, r_error);
			}
		}
		if constexpr (Shape::CLEARS_RESULT) {
			// Last, so that a result Variant that is also the base stays readable until then.
			r_ret = Variant();
		}
	}

	static void validated_call(Variant *p_base, const Variant **p_args, int p_argcount, Variant *r_ret) {
		(void)p_argcount;
		_call_in_place<VariantArgSlots>(Base::from_variant(p_base), p_args, r_ret);
	}

	static void ptrcall(void *p_base, const void **p_args, void *r_ret, int p_argcount) {
		(void)p_argcount;
		_call_in_place<NativeArgSlots>(Base::from_ptr(p_base), p_args, r_ret);
	}

private:
	// Reads every argument from its slot, calls, writes the result (if any) into its slot.
	template <typename Slots, typename Self, typename A, typename Ret>
	static _FORCE_INLINE_ void _call_in_place(Self &&p_self, A *const *p_args, Ret *r_ret) {
		[&]<typename... P, size_t... I>(VariantParameterList<P...>, std::index_sequence<I...>) {
			if constexpr (std::is_void_v<R>) {
				Shape::template invoke<M>(p_self, Slots::template read<P>(p_args[I])...);
			} else {
				Slots::template write<R>(r_ret, Shape::template invoke<M>(p_self, Slots::template read<P>(p_args[I])...));
			}
		}(typename Shape::Parameters(), std::make_index_sequence<N>());
		(void)p_args;
		(void)r_ret;
	}
};

/// The operation of a method with a variable argument list: it receives the base Variant, every
/// argument as given, the result Variant (to assign only when the method has a result) and the
/// call error (which it sets itself when it fails).
typedef void (*BuiltinVarargOperation)(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error);

// The three call forms of a method with a variable argument list, on a base of type `T`: the
// arguments pass unconverted and without defaults; `FixedArguments` (a VariantParameterList)
// lists the types of the leading ones, which only the method's description shows.
template <BuiltinVarargOperation M, typename T, bool HAS_RETURN, Variant::Type RETURN_TYPE, typename FixedArguments>
struct BuiltinVarargMethod;

template <BuiltinVarargOperation M, typename T, bool HAS_RETURN, Variant::Type RETURN_TYPE, typename... P>
struct BuiltinVarargMethod<M, T, HAS_RETURN, RETURN_TYPE, VariantParameterList<P...>> {
	struct Shape {
		using Parameters = VariantParameterList<P...>;
		static constexpr int ARGUMENT_COUNT = sizeof...(P);
		static constexpr Variant::BuiltinMethodArgTypeFn argument_type = &variant_argument_type<P...>;
	};

	static void call(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, const Vector<Variant> &p_defaults, Callable::CallError &r_error) {
		(void)p_defaults;
		M(p_base, p_args, p_argcount, r_ret, r_error);
	}

	// The operation's own failure report is dropped: the caller vouched for the arguments.
	static void validated_call(Variant *p_base, const Variant **p_args, int p_argcount, Variant *r_ret) {
		Callable::CallError error;
		if constexpr (HAS_RETURN) {
			M(p_base, p_args, p_argcount, *r_ret, error);
		} else {
			(void)r_ret;
			Variant unused;
			M(p_base, p_args, p_argcount, unused, error);
		}
	}

	// Every argument pointer points at a Variant; the base is a bare value, given to the
	// operation as a Variant copy.
	static void ptrcall(void *p_base, const void **p_args, void *r_ret, int p_argcount) {
		const int count = p_argcount < 0 ? 0 : p_argcount;
		LocalVector<Variant> arguments;
		LocalVector<const Variant *> pointers;
		arguments.resize(uint32_t(count));
		pointers.resize(uint32_t(count));
		for (int i = 0; i < count; i++) {
			arguments[i] = *static_cast<const Variant *>(p_args[i]);
			pointers[i] = &arguments[i];
		}
		Variant base = *static_cast<const T *>(p_base);
		Variant ret;
		Callable::CallError error;
		M(&base, pointers.ptr(), count, ret, error);
		if constexpr (HAS_RETURN && RETURN_TYPE == Variant::CALLABLE) {
			// A Callable result (Callable's `bind`) is written as the bare Callable.
			*static_cast<Callable *>(r_ret) = ret.operator Callable();
		} else if constexpr (HAS_RETURN) {
			*static_cast<Variant *>(r_ret) = ret;
		} else {
			(void)r_ret;
		}
	}
};

// A record holding the three call forms of `B`; the caller fills in the signature.
template <typename B>
BuiltinMethodRecord builtin_method_forms() {
	BuiltinMethodRecord record;
	record.call = &B::call;
	record.validated_call = &B::validated_call;
	record.ptrcall = &B::ptrcall;
	return record;
}

/// Whether a method counts as const: as its operation says, or registered as changing its value
/// although the operation is const (the flag is part of the signature hash extensions compare).
enum class BuiltinConstness {
	AS_OPERATION,
	NOT_CONST,
};

// The record of operation `M` with fixed arguments, reached through `Base` (BuiltinNoBase for a
// static method).
template <auto M, typename Base, BuiltinConstness CONSTNESS = BuiltinConstness::AS_OPERATION>
BuiltinMethodRecord builtin_method_record(const Vector<Variant> &p_defaults) {
	using Shape = BuiltinOperationShape<decltype(M), std::is_same_v<Base, BuiltinNoBase>>;
	using R = typename Shape::Result;
	BuiltinMethodRecord record = builtin_method_forms<BuiltinMethod<M, Base>>();
	record.default_arguments = p_defaults;
	record.is_const = Shape::IS_CONST && CONSTNESS == BuiltinConstness::AS_OPERATION;
	record.is_static = std::is_same_v<Base, BuiltinNoBase>;
	record.has_return_type = !std::is_void_v<R>;
	if constexpr (!std::is_void_v<R>) {
		record.return_type = VariantArgOf<R>::TYPE;
	}
	record.argument_count = Shape::ARGUMENT_COUNT;
	record.get_argument_type = Shape::argument_type;
	return record;
}

/// Registers the instance method `M` under `Base`'s type.
template <auto M, typename Base, BuiltinConstness CONSTNESS = BuiltinConstness::AS_OPERATION>
void bind_builtin_method(const char *p_name, const Vector<Variant> &p_defaults = Vector<Variant>()) {
	register_builtin_method<Base>(StringName(p_name), builtin_method_record<M, Base, CONSTNESS>(p_defaults));
}

/// Registers the static method `M` under `Base`'s type.
template <auto M, typename Base>
void bind_builtin_static(const char *p_name, const Vector<Variant> &p_defaults = Vector<Variant>()) {
	register_builtin_method<Base>(StringName(p_name), builtin_method_record<M, BuiltinNoBase>(p_defaults));
}

/// Registers the method `M` with a variable argument list under the type of `T`: const, with a
/// result of `RETURN_TYPE` (NIL: any value) when `HAS_RETURN`, and the leading arguments
/// `FixedArguments`. `p_argument_names` names them (only Callable's `rpc_id` does);
/// `p_argument_type`, when given, answers the argument types instead of the fixed list.
template <BuiltinVarargOperation M, typename T, bool HAS_RETURN, Variant::Type RETURN_TYPE = Variant::NIL, typename FixedArguments = VariantParameterList<>>
void bind_builtin_vararg(const char *p_name, const Vector<String> &p_argument_names = Vector<String>(), Variant::BuiltinMethodArgTypeFn p_argument_type = nullptr) {
	using B = BuiltinVarargMethod<M, T, HAS_RETURN, RETURN_TYPE, FixedArguments>;
	BuiltinMethodRecord record = builtin_method_forms<B>();
	record.argument_names = p_argument_names;
	record.is_const = true;
	record.has_return_type = HAS_RETURN;
	record.is_vararg = true;
	record.return_type = RETURN_TYPE;
	record.argument_count = B::Shape::ARGUMENT_COUNT;
	record.get_argument_type = p_argument_type != nullptr ? p_argument_type : B::Shape::argument_type;
	register_builtin_method<BuiltinBase<T>>(StringName(p_name), record);
}

/// Registers a String method and, right after it, its StringName twin (the same operation on the
/// name's text); each registration gets its own defaults, made from the same literals.
template <auto M, typename... D>
void bind_string_method_pair(const char *p_name, const D &...p_defaults) {
	bind_builtin_method<M, BuiltinBase<String>>(p_name, make_variant_array(p_defaults...));
	bind_builtin_method<M, StringNameAsString>(p_name, make_variant_array(p_defaults...));
}

/// Registers the instance method `M` of type `T`, its defaults made from literals in argument
/// order: `bind_method<Vector2, &Vector2::limit_length>("limit_length", 1.0)`.
template <typename T, auto M, typename... D>
void bind_method(const char *p_name, const D &...p_defaults) {
	bind_builtin_method<M, BuiltinBase<T>>(p_name, make_variant_array(p_defaults...));
}

/// As `bind_method`, for an operation that changes nothing but is registered as not const.
template <typename T, auto M, typename... D>
void bind_method_not_const(const char *p_name, const D &...p_defaults) {
	bind_builtin_method<M, BuiltinBase<T>, BuiltinConstness::NOT_CONST>(p_name, make_variant_array(p_defaults...));
}

/// Registers the static method `M` of type `T`.
template <typename T, auto M, typename... D>
void bind_static(const char *p_name, const D &...p_defaults) {
	bind_builtin_static<M, BuiltinBase<T>>(p_name, make_variant_array(p_defaults...));
}
