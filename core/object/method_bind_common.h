#pragma once

// The generated binds of native methods and ClassDB's binding templates. Include it in the
// sources that bind methods (a class's `_bind_methods`), never from a header: each bound
// signature instantiates its own call forms.
//
//   ClassDB::bind_method("add", &Counter::add, DEFVAL(1));   // defaults of the last arguments
//   ClassDB::bind_static_method("Counter", "make", &Counter::make);
//
// The member forms (`MethodBindT`, `MethodBindTC`, `MethodBindTR`, `MethodBindTRC`) call through
// the member pointer, so an overriding native method is reached; the static forms
// (`MethodBindTS`, `MethodBindTRS`) take their class from the registry; the vararg forms
// (`MethodBindVarArgT`, `MethodBindVarArgTR`) hand the arguments over unchanged and are
// described by a MethodInfo. The checked call gathers and converts with the steps it shares
// with the built-in methods (variant_call_args.h).

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/type_info.h"
#include "core/variant/variant_call_args.h"

#include <type_traits>
#include <utility>

/// A default argument value, as written in a binding.
#define DEFVAL(m_defval) (m_defval)

// The shape of a bound function: its class (void for a static function), result, parameters
// and constness, and how it is invoked on an object.
template <typename M>
struct MethodBindShape;

template <typename T, typename R, typename... P>
struct MethodBindShape<R (T::*)(P...)> {
	using Class = T;
	using Result = R;
	static constexpr bool IS_CONST = false;
	static constexpr bool IS_STATIC = false;
	static constexpr int ARGUMENT_COUNT = sizeof...(P);

	template <typename... A>
	static _FORCE_INLINE_ R invoke(R (T::*p_method)(P...), Object *p_object, A &&...p_args) {
		return (static_cast<T *>(p_object)->*p_method)(std::forward<A>(p_args)...);
	}
	static void convert_and_call(R (T::*p_method)(P...), Object *p_object, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		convert_and_invoke(*static_cast<T *>(p_object), p_method, p_args, r_ret, r_error);
	}
	static Variant::Type argument_type(int p_arg) {
		if (p_arg >= 0 && p_arg < ARGUMENT_COUNT) {
			return bound_argument_type<P...>(p_arg);
		}
		if constexpr (std::is_void_v<R>) {
			return Variant::NIL;
		} else {
			return TypeInfoOfArg<R>::variant_type;
		}
	}
	static PropertyInfo argument_info(int p_arg) { return p_arg >= 0 && p_arg < ARGUMENT_COUNT ? bound_argument_info<P...>(p_arg) : _result_info(); }
	static PropertyInfo _result_info() {
		if constexpr (std::is_void_v<R>) {
			return PropertyInfo();
		} else {
			return TypeInfoOfArg<R>::describe();
		}
	}
	template <typename Slots, typename A, typename Ret, size_t... I>
	static _FORCE_INLINE_ void call_in_place(R (T::*p_method)(P...), Object *p_object, A *const *p_args, Ret *r_ret, std::index_sequence<I...>) {
		if constexpr (std::is_void_v<R>) {
			invoke(p_method, p_object, Slots::template read<P>(p_args[I])...);
			(void)r_ret;
		} else {
			Slots::template write<R>(r_ret, invoke(p_method, p_object, Slots::template read<P>(p_args[I])...));
		}
		(void)p_args;
	}
};

template <typename T, typename R, typename... P>
struct MethodBindShape<R (T::*)(P...) const> : MethodBindShape<R (T::*)(P...)> {
	static constexpr bool IS_CONST = true;

	template <typename... A>
	static _FORCE_INLINE_ R invoke(R (T::*p_method)(P...) const, Object *p_object, A &&...p_args) {
		return (static_cast<const T *>(p_object)->*p_method)(std::forward<A>(p_args)...);
	}
	static void convert_and_call(R (T::*p_method)(P...) const, Object *p_object, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		convert_and_invoke(*static_cast<const T *>(p_object), p_method, p_args, r_ret, r_error);
	}
	template <typename Slots, typename A, typename Ret, size_t... I>
	static _FORCE_INLINE_ void call_in_place(R (T::*p_method)(P...) const, Object *p_object, A *const *p_args, Ret *r_ret, std::index_sequence<I...>) {
		if constexpr (std::is_void_v<R>) {
			invoke(p_method, p_object, Slots::template read<P>(p_args[I])...);
			(void)r_ret;
		} else {
			Slots::template write<R>(r_ret, invoke(p_method, p_object, Slots::template read<P>(p_args[I])...));
		}
		(void)p_args;
	}
};

template <typename R, typename... P>
struct MethodBindShape<R (*)(P...)> : MethodBindShape<R (Object::*)(P...)> {
	using Class = void;
	static constexpr bool IS_STATIC = true;

	template <typename... A>
	static _FORCE_INLINE_ R invoke(R (*p_function)(P...), Object *p_object, A &&...p_args) {
		(void)p_object;
		return p_function(std::forward<A>(p_args)...);
	}
	static void convert_and_call(R (*p_function)(P...), Object *p_object, const Variant **p_args, Variant &r_ret, Callable::CallError &r_error) {
		(void)p_object;
		convert_and_invoke(p_function, p_args, r_ret, r_error);
	}
	template <typename Slots, typename A, typename Ret, size_t... I>
	static _FORCE_INLINE_ void call_in_place(R (*p_function)(P...), Object *p_object, A *const *p_args, Ret *r_ret, std::index_sequence<I...>) {
		if constexpr (std::is_void_v<R>) {
			invoke(p_function, p_object, Slots::template read<P>(p_args[I])...);
			(void)r_ret;
		} else {
			Slots::template write<R>(r_ret, invoke(p_function, p_object, Slots::template read<P>(p_args[I])...));
		}
		(void)p_args;
	}
};

/// The bind of a member function (const or not, with or without result) or of a static
/// function, with a fixed argument list.
template <typename M>
class MethodBindFixed : public MethodBind {
	using Shape = MethodBindShape<M>;
	using R = typename Shape::Result;
	static constexpr int N = Shape::ARGUMENT_COUNT;

	M method;

public:
	Variant::Type generate_argument_type(int p_arg) const override { return Shape::argument_type(p_arg); }
	PropertyInfo generate_argument_info(int p_arg) const override { return Shape::argument_info(p_arg); }

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Callable::CallError &r_error) const override {
		Variant ret;
		if constexpr (N == 0) {
			if (unlikely(p_arg_count > 0)) {
				r_error.error = Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
				r_error.expected = 0;
				return ret;
			}
			r_error.error = Callable::CallError::CALL_OK;
			if constexpr (std::is_void_v<R>) {
				Shape::invoke(method, p_object);
			} else {
				ret = VariantArgOf<R>::to_variant(Shape::invoke(method, p_object));
			}
			(void)p_args;
		} else {
			const Variant *args[N];
			if (gather_exact_with_defaults(p_args, p_arg_count, get_default_arguments(), N, args, r_error)) {
				Shape::convert_and_call(method, p_object, args, ret, r_error);
			}
		}
		return ret;
	}

	void validated_call(Object *p_object, const Variant **p_args, Variant *r_ret) const override {
		Shape::template call_in_place<VariantArgSlots>(method, p_object, p_args, r_ret, std::make_index_sequence<N>());
	}

	void ptrcall(Object *p_object, const void **p_args, void *r_ret) const override {
		Shape::template call_in_place<NativeArgSlots>(method, p_object, p_args, r_ret, std::make_index_sequence<N>());
	}

	explicit MethodBindFixed(M p_method) :
		method(p_method) {
		_set_const(Shape::IS_CONST);
		_set_static(Shape::IS_STATIC);
		_set_returns(!std::is_void_v<R>);
		_generate_argument_types(N);
		if constexpr (!Shape::IS_STATIC) {
			set_instance_class(Shape::Class::get_class_static());
		}
	}
};

// The names the forms go by.
template <typename T, typename... P>
using MethodBindT = MethodBindFixed<void (T::*)(P...)>;
template <typename T, typename... P>
using MethodBindTC = MethodBindFixed<void (T::*)(P...) const>;
template <typename T, typename R, typename... P>
using MethodBindTR = MethodBindFixed<R (T::*)(P...)>;
template <typename T, typename R, typename... P>
using MethodBindTRC = MethodBindFixed<R (T::*)(P...) const>;
template <typename... P>
using MethodBindTS = MethodBindFixed<void (*)(P...)>;
template <typename R, typename... P>
using MethodBindTRS = MethodBindFixed<R (*)(P...)>;

/// The common base of the vararg binds: described by a MethodInfo; the validated and pointer
/// forms cannot be used.
class MethodBindVarArgBase : public MethodBind {
public:
	Variant::Type generate_argument_type(int p_arg) const override;
	PropertyInfo generate_argument_info(int p_arg) const override;
	void validated_call(Object *p_object, const Variant **p_args, Variant *r_ret) const override;
	void ptrcall(Object *p_object, const void **p_args, void *r_ret) const override;
	bool is_vararg() const override { return true; }

	/// `p_return_nil_is_variant`: a NIL result stands for any value.
	MethodBindVarArgBase(const MethodInfo &p_info, bool p_return_nil_is_variant);

protected:
	MethodInfo method_info;
};

/// A vararg member of class T, without a result (R = void) or with one (R = Variant, or a type
/// that crosses as a Variant, such as Error, whose description then replaces the result of
/// `p_info`).
template <typename T, typename R>
class MethodBindVarArgTRBase : public MethodBindVarArgBase {
public:
	typedef R (T::*NativeCall)(const Variant **, int, Callable::CallError &);

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Callable::CallError &r_error) const override {
		if constexpr (std::is_void_v<R>) {
			(static_cast<T *>(p_object)->*call_method)(p_args, p_arg_count, r_error);
			return Variant();
		} else if constexpr (std::is_same_v<R, Variant>) {
			return (static_cast<T *>(p_object)->*call_method)(p_args, p_arg_count, r_error);
		} else {
			return VariantArgOf<R>::to_variant((static_cast<T *>(p_object)->*call_method)(p_args, p_arg_count, r_error));
		}
	}

	MethodBindVarArgTRBase(NativeCall p_method, const MethodInfo &p_info, bool p_return_nil_is_variant) :
			MethodBindVarArgBase(_with_result(p_info), p_return_nil_is_variant), call_method(p_method) {
		_set_returns(!std::is_void_v<R>);
		set_instance_class(T::get_class_static());
	}

private:
	static MethodInfo _with_result(const MethodInfo &p_info) {
		MethodInfo info = p_info;
		if constexpr (!std::is_void_v<R> && !std::is_same_v<R, Variant>) {
			info.return_value = TypeInfoOfArg<R>::describe();
		}
		return info;
	}

	NativeCall call_method;
};

template <typename T>
using MethodBindVarArgT = MethodBindVarArgTRBase<T, void>;
template <typename T>
using MethodBindVarArgTR = MethodBindVarArgTRBase<T, Variant>;

/// A new bind of a member or static function.
template <typename M>
MethodBind *create_method_bind(M p_method) {
	return memnew(MethodBindFixed<M>(p_method));
}

/// A new vararg bind of a member of T.
template <typename T, typename R>
MethodBind *create_vararg_method_bind(R (T::*p_method)(const Variant **, int, Callable::CallError &), const MethodInfo &p_info, bool p_return_nil_is_variant) {
	return new_object<MethodBindVarArgTRBase<T, R>>(p_method, p_info, p_return_nil_is_variant);
}

// ---- ClassDB's binding templates ----

// Files a new bind with the default values of its last arguments.
template <typename... VarArgs>
MethodBind *classdb_bind_with_defaults(MethodBind *p_bind, bool p_compatibility, const char *p_name, VarArgs... p_defaults) {
	const Variant defaults[sizeof...(p_defaults) + 1] = { Variant(p_defaults)..., Variant() };
	const Variant *pointers[sizeof...(p_defaults) + 1];
	for (size_t i = 0; i < sizeof...(p_defaults); i++) {
		pointers[i] = &defaults[i];
	}
	return ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, p_bind, p_compatibility, p_name, sizeof...(p_defaults) == 0 ? nullptr : pointers, int(sizeof...(p_defaults)));
}

template <typename M, typename... VarArgs>
MethodBind *ClassDB::bind_method(const char *p_name, M p_method, VarArgs... p_defaults) {
	return classdb_bind_with_defaults(create_method_bind(p_method), false, p_name, p_defaults...);
}

template <typename M, typename... VarArgs>
MethodBind *ClassDB::bind_compatibility_method(const char *p_name, M p_method, VarArgs... p_defaults) {
	return classdb_bind_with_defaults(create_method_bind(p_method), true, p_name, p_defaults...);
}

template <typename M, typename... VarArgs>
MethodBind *ClassDB::bind_static_method(const StringName &p_class, const char *p_name, M p_method, VarArgs... p_defaults) {
	MethodBind *bind = create_method_bind(p_method);
	bind->set_instance_class(p_class);
	return classdb_bind_with_defaults(bind, false, p_name, p_defaults...);
}

template <typename M>
MethodBind *ClassDB::bind_vararg_method(uint32_t p_flags, const StringName &p_name, M p_method, const MethodInfo &p_info, const Vector<Variant> &p_default_args, bool p_return_nil_is_variant) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	MethodBind *bind = create_vararg_method_bind(p_method, p_info, p_return_nil_is_variant);
	FAIL_IF_NULL_V(bind, nullptr);
	bind->set_hint_flags(p_flags);
	return _bind_vararg_method(bind, p_name, p_default_args, false);
}
