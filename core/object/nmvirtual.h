#pragma once

// Overridable virtual methods: named entry points (their names begin with "_") that a script
// attached to an object, or the native extension class the object was made from, may
// implement. A class declares each one in its body with NMVIRTUAL, giving the shape as a
// function type and the flags NMVIRTUAL_CONST and NMVIRTUAL_REQUIRED (or 0):
//
//   class ScriptLanguageExtension : public ScriptLanguage {
//       NMCLASS(ScriptLanguageExtension, ScriptLanguage);
//       NMVIRTUAL(String(), _get_name, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
//       NMVIRTUAL(void(bool), _profiling_set_save_native_calls, NMVIRTUAL_REQUIRED);
//   public:
//       String get_name() const {
//           String name;                                   // the default when nobody implements it
//           _nmvirtual__get_name_call(name);
//           return name;
//       }
//   };
//
// `_nmvirtual_<name>_call(arguments..., result)` asks the script instance first, then the
// extension class, whose implementation is looked up once per object (by the name and the hash
// of the virtual's description) and kept in the object; it answers whether an implementation
// ran, and leaves the result as the caller set it when none did. `_nmvirtual_<name>_is_implemented()`
// answers, without calling, whether a call would reach an implementation. A required virtual that
// nobody implements is reported once per process. Include this header only in the headers of
// classes that declare virtuals. Nothing is locked: two threads making the first call on one
// object may both look the implementation up and store the same answer.

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/object/type_info.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"
#include "core/variant/variant_call_args.h"

#include <tuple>
#include <type_traits>
#include <utility>

/// Flags of a declared virtual (the method flags its description carries).
#define NMVIRTUAL_CONST METHOD_FLAG_CONST
#define NMVIRTUAL_REQUIRED METHOD_FLAG_VIRTUAL_REQUIRED

/// What a virtual keeps for the whole process: its interned name and whether its missing
/// implementation was reported.
struct NMVirtualStatics {
	const char *name_text;
	StringName name;
	bool warned = false;

	explicit NMVirtualStatics(const char *p_name) :
		name_text(p_name), name(p_name, true) {}
};

/// The non-template steps of a virtual call (nmvirtual.cpp).
struct NMVirtualCore {
	/// The script instance's answer: true, with its result, when the call succeeded.
	static bool call_script(Object *p_object, const NMVirtualStatics &p_statics, const Variant **p_args, int p_argcount, Variant &r_ret);
	/// The extension's implementation, looked up on the first call that gets here and kept in
	/// `r_cache` (null: not looked up; all bits set: not implemented); null when there is none.
	static void *find_extension(const Object *p_object, const NMVirtualStatics &p_statics, void *&r_cache, MethodInfo (*p_describe)(const char *, uint32_t), uint32_t p_flags, const StringName &p_declaring_class);
	/// Whether a call would reach an implementation: the script instance has the method, or the
	/// extension implements it (looked up and kept as `find_extension` does).
	static bool is_implemented(const Object *p_object, const NMVirtualStatics &p_statics, void *&r_cache, MethodInfo (*p_describe)(const char *, uint32_t), uint32_t p_flags, const StringName &p_declaring_class);
	/// Calls what `find_extension` answered.
	static void call_extension(const Object *p_object, const NMVirtualStatics &p_statics, void *p_implementation, const void **p_args, void *r_ret);
	/// The once-only report of a required virtual that nobody implements.
	static void report_missing(const Object *p_object, NMVirtualStatics &p_statics);
};

/// How one argument or result crosses to an extension: the slot type of the pointer-call
/// encoding, and the conversions into and out of it. Integers and enums travel as 64-bit
/// integers, reals as doubles, objects and references as object pointers.
template <typename T, typename = void>
struct NMVirtualSlot {
	using Slot = T;
	static const T &encode(const T &p_value) { return p_value; }
	static T decode(const Slot &p_slot) { return p_slot; }
};
template <typename T>
struct NMVirtualSlot<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
	using Slot = int64_t;
	static Slot encode(T p_value) { return int64_t(p_value); }
	static T decode(Slot p_slot) { return T(p_slot); }
};
template <typename T>
struct NMVirtualSlot<T, std::enable_if_t<std::is_floating_point_v<T>>> {
	using Slot = double;
	static Slot encode(T p_value) { return double(p_value); }
	static T decode(Slot p_slot) { return T(p_slot); }
};
template <typename T>
struct NMVirtualSlot<Ref<T>> {
	using Slot = T *;
	static Slot encode(const Ref<T> &p_value) { return p_value.ptr(); }
	static Ref<T> decode(Slot p_slot) { return Ref<T>(p_slot); }
};

/// How one argument or result crosses to a script: as a Variant (a native pointer that is not
/// an object as the unsigned 64-bit integer of its address).
template <typename T>
Variant nmvirtual_to_variant(const T &p_value) {
	if constexpr (std::is_pointer_v<T> && !std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
		return Variant(int64_t(uintptr_t(p_value)));
	} else {
		return VariantArgOf<T>::to_variant(p_value);
	}
}
template <typename T>
T nmvirtual_from_variant(const Variant &p_value) {
	if constexpr (std::is_pointer_v<T> && !std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
		return reinterpret_cast<T>(uintptr_t(uint64_t(p_value.operator int64_t())));
	} else {
		return VariantArgOf<T>::convert(p_value);
	}
}

/// The call path of a virtual with result R (or void) and parameters P.
template <typename R, typename... P>
struct NMVirtualCallerBase {
	static constexpr bool HAS_RESULT = !std::is_void_v<R>;
	using Result = std::conditional_t<HAS_RESULT, R, int>;

	/// The virtual's description: its name, result, arguments with their metadata numbers and
	/// the flags VIRTUAL plus those declared.
	static MethodInfo describe(const char *p_name, uint32_t p_flags) {
		MethodInfo info(p_name);
		info.flags = METHOD_FLAG_VIRTUAL | p_flags;
		if constexpr (HAS_RESULT) {
			info.return_value = TypeInfoOfArg<R>::describe();
			info.return_metadata = TypeInfoOfArg<R>::metadata;
		}
		(info.arguments.push_back(TypeInfoOfArg<P>::describe()), ...);
		(info.argument_metadata.push_back(TypeInfoOfArg<P>::metadata), ...);
		return info;
	}

	static bool call(const Object *p_object, NMVirtualStatics &p_statics, void *&r_cache, uint32_t p_flags, MethodInfo (*p_describe)(const char *, uint32_t), const StringName &p_declaring_class, Result *r_ret, const std::remove_cvref_t<P> &...p_args) {
		Object *object = const_cast<Object *>(p_object);
		if (object->get_script_instance()) {
			const Variant values[sizeof...(P) + 1] = { nmvirtual_to_variant<std::remove_cvref_t<P>>(p_args)..., Variant() };
			const Variant *pointers[sizeof...(P) + 1];
			for (size_t i = 0; i < sizeof...(P); i++) {
				pointers[i] = &values[i];
			}
			Variant ret;
			if (NMVirtualCore::call_script(object, p_statics, pointers, int(sizeof...(P)), ret)) {
				if constexpr (HAS_RESULT) {
					*r_ret = nmvirtual_from_variant<std::remove_cvref_t<R>>(ret);
				}
				return true;
			}
		}
		if (object->_get_extension()) {
			if (void *implementation = NMVirtualCore::find_extension(p_object, p_statics, r_cache, p_describe, p_flags, p_declaring_class)) {
				_call_extension(p_object, p_statics, implementation, r_ret, p_args...);
				return true;
			}
		}
		if (p_flags & METHOD_FLAG_VIRTUAL_REQUIRED) {
			NMVirtualCore::report_missing(p_object, p_statics);
		}
		return false;
	}

private:
	static void _call_extension(const Object *p_object, const NMVirtualStatics &p_statics, void *p_implementation, Result *r_ret, const std::remove_cvref_t<P> &...p_args) {
		const std::tuple<typename NMVirtualSlot<std::remove_cvref_t<P>>::Slot...> slots{ NMVirtualSlot<std::remove_cvref_t<P>>::encode(p_args)... };
		const void *pointers[sizeof...(P) + 1] = {};
		std::apply([&](const auto &...p_slot) {
			size_t index = 0;
			((pointers[index++] = &p_slot), ...);
			(void)index;
		},
				slots);
		const void **arguments = sizeof...(P) > 0 ? pointers : nullptr;
		if constexpr (HAS_RESULT) {
			typename NMVirtualSlot<std::remove_cvref_t<R>>::Slot result{};
			NMVirtualCore::call_extension(p_object, p_statics, p_implementation, arguments, &result);
			*r_ret = NMVirtualSlot<std::remove_cvref_t<R>>::decode(result);
		} else {
			(void)r_ret;
			NMVirtualCore::call_extension(p_object, p_statics, p_implementation, arguments, nullptr);
		}
	}
};

/// The call function's shape: the virtual's arguments, then the result by reference when the
/// virtual has one.
template <typename Signature>
struct NMVirtualCaller;

template <typename R, typename... P>
struct NMVirtualCaller<R(P...)> : NMVirtualCallerBase<R, P...> {
	using Base = NMVirtualCallerBase<R, P...>;
	static bool invoke(const Object *p_object, NMVirtualStatics &p_statics, void *&r_cache, uint32_t p_flags, const StringName &p_declaring_class, const std::remove_cvref_t<P> &...p_args, R &r_ret) {
		return Base::call(p_object, p_statics, r_cache, p_flags, &Base::describe, p_declaring_class, &r_ret, p_args...);
	}
};

template <typename... P>
struct NMVirtualCaller<void(P...)> : NMVirtualCallerBase<void, P...> {
	using Base = NMVirtualCallerBase<void, P...>;
	static bool invoke(const Object *p_object, NMVirtualStatics &p_statics, void *&r_cache, uint32_t p_flags, const StringName &p_declaring_class, const std::remove_cvref_t<P> &...p_args) {
		return Base::call(p_object, p_statics, r_cache, p_flags, &Base::describe, p_declaring_class, nullptr, p_args...);
	}
};

// Declares the virtual `m_name` of shape `m_signature` (a function type such as
// `bool(const StringName &)`) in a class body: its per-object cache, its process-wide statics,
// its description and its call function `_nmvirtual_<m_name>_call`. Leaves the body public.
#define NMVIRTUAL(m_signature, m_name, m_flags)                                                                  \
private:                                                                                                         \
	mutable void *_nmvirtual_##m_name = nullptr;                                                                 \
                                                                                                                 \
public:                                                                                                          \
	/** The virtual's interned name and report flag (tests reset the flag). */                                  \
	static NMVirtualStatics &_nmvirtual_##m_name##_statics() {                                                   \
		static NMVirtualStatics statics(#m_name);                                                                \
		return statics;                                                                                          \
	}                                                                                                            \
	static MethodInfo _nmvirtual_##m_name##_get_method_info() {                                                  \
		return NMVirtualCaller<m_signature>::describe(#m_name, (m_flags));                                       \
	}                                                                                                            \
	/** Whether the script or the extension implements it (the lookup is kept, as for a call). */               \
	bool _nmvirtual_##m_name##_is_implemented() const {                                                          \
		return NMVirtualCore::is_implemented(this, _nmvirtual_##m_name##_statics(), _nmvirtual_##m_name,         \
			&NMVirtualCaller<m_signature>::describe, (m_flags), get_class_static());                             \
	}                                                                                                            \
	template <typename... A>                                                                                     \
	bool _nmvirtual_##m_name##_call(A &&...p_args) const {                                                       \
		return NMVirtualCaller<m_signature>::invoke(this, _nmvirtual_##m_name##_statics(), _nmvirtual_##m_name, \
			(m_flags), get_class_static(), std::forward<A>(p_args)...);                                          \
	}
