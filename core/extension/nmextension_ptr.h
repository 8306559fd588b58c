#pragma once

// NMExtensionPtr<T>: the address of caller storage that an overridable virtual hands to its
// implementation, which reads or writes through it. It is exactly one pointer wide, so the
// native call path passes it in a pointer-sized slot; a script sees it as an integer holding
// the address (unsigned 64-bit), and an integer it returns is taken back as the address. Its
// type description is an int with the hint PROPERTY_HINT_INT_IS_POINTER and, as hint text, the
// name under which the pointee is published to extensions ("void" for untyped storage). A
// pointee other than void names itself with NMEXTENSION_PTR_NAME at namespace scope:
//
//   NMEXTENSION_PTR_NAME(ScriptLanguage::ProfilingInfo, "ScriptLanguageExtensionProfilingInfo");
//   NMVIRTUAL(int(NMExtensionPtr<ScriptLanguage::ProfilingInfo>, int), _profiling_get_frame_data, 0);

#include "core/object/property_info.h"
#include "core/object/type_info.h"
#include "core/variant/variant.h"
#include "core/variant/variant_call_args.h"

#include <cstdint>

/// The published name of a pointee type; void by default.
template <typename T>
struct NMExtensionPtrName;

template <>
struct NMExtensionPtrName<void> {
	static constexpr const char *name = "void";
};

#define NMEXTENSION_PTR_NAME(m_type, m_name)        \
	template <>                                     \
	struct NMExtensionPtrName<m_type> {             \
		static constexpr const char *name = m_name; \
	}

template <typename T>
struct NMExtensionPtr {
	T *data = nullptr;

	NMExtensionPtr() = default;
	NMExtensionPtr(T *p_data) :
		data(p_data) {}
	operator T *() const { return data; }
	T *operator->() const { return data; }
};

static_assert(sizeof(NMExtensionPtr<void>) == sizeof(void *), "an extension pointer travels in a pointer slot");

template <typename T>
struct TypeInfoOf<NMExtensionPtr<T>> {
	static constexpr Variant::Type variant_type = Variant::INT;
	static constexpr int32_t metadata = METADATA_NONE;
	static PropertyInfo describe() { return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_INT_IS_POINTER, NMExtensionPtrName<T>::name); }
};

template <typename T>
struct VariantArg<NMExtensionPtr<T>> {
	using Converted = NMExtensionPtr<T>;
	static NMExtensionPtr<T> convert(const Variant &p_value) {
		return NMExtensionPtr<T>(reinterpret_cast<T *>(uintptr_t(uint64_t(p_value.operator int64_t()))));
	}
	static Variant to_variant(const NMExtensionPtr<T> &p_value) { return Variant(int64_t(uint64_t(uintptr_t(p_value.data)))); }
};
