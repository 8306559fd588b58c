#pragma once

// The C types of the native extension interface: the opaque handles through which a library
// and the engine pass values, and the class callbacks a library registers with each extension
// class. Plain C (a library compiled by any C or C++ compiler includes it).
//
// Handles point at engine values (a StringName, a Variant, a String) or at the library's own
// data (an instance, class user data); the engine never looks inside the library's data.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t NMExtensionBool;
typedef int64_t NMExtensionInt;

typedef void *NMExtensionObjectPtr;
typedef void *NMExtensionClassInstancePtr;
typedef void *NMExtensionStringNamePtr;
typedef const void *NMExtensionConstStringNamePtr;
typedef void *NMExtensionStringPtr;
typedef void *NMExtensionVariantPtr;
typedef const void *NMExtensionConstVariantPtr;
typedef void *NMExtensionTypePtr;
typedef const void *NMExtensionConstTypePtr;

/// A property description as the interface passes it.
typedef struct {
	uint32_t type; // A Variant type number.
	NMExtensionStringNamePtr name;
	NMExtensionStringNamePtr class_name;
	uint32_t hint;
	NMExtensionStringPtr hint_string;
	uint32_t usage;
} NMExtensionPropertyInfo;

// ---- Class callbacks: each takes the instance the library made for the object ----

typedef NMExtensionBool (*NMExtensionClassSet)(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name, NMExtensionConstVariantPtr p_value);
typedef NMExtensionBool (*NMExtensionClassGet)(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name, NMExtensionVariantPtr r_ret);
typedef const NMExtensionPropertyInfo *(*NMExtensionClassGetPropertyList)(NMExtensionClassInstancePtr p_instance, uint32_t *r_count);
typedef void (*NMExtensionClassFreePropertyList)(NMExtensionClassInstancePtr p_instance, const NMExtensionPropertyInfo *p_list);
typedef void (*NMExtensionClassFreePropertyList2)(NMExtensionClassInstancePtr p_instance, const NMExtensionPropertyInfo *p_list, uint32_t p_count);
typedef NMExtensionBool (*NMExtensionClassPropertyCanRevert)(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name);
typedef NMExtensionBool (*NMExtensionClassPropertyGetRevert)(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name, NMExtensionVariantPtr r_ret);
typedef NMExtensionBool (*NMExtensionClassValidateProperty)(NMExtensionClassInstancePtr p_instance, NMExtensionPropertyInfo *p_property);
typedef void (*NMExtensionClassNotification)(NMExtensionClassInstancePtr p_instance, int32_t p_what);
typedef void (*NMExtensionClassNotification2)(NMExtensionClassInstancePtr p_instance, int32_t p_what, NMExtensionBool p_reversed);
typedef void (*NMExtensionClassToString)(NMExtensionClassInstancePtr p_instance, NMExtensionBool *r_is_valid, NMExtensionStringPtr p_out);
typedef void (*NMExtensionClassReference)(NMExtensionClassInstancePtr p_instance);
typedef void (*NMExtensionClassUnreference)(NMExtensionClassInstancePtr p_instance);

// ---- Class-level callbacks: each takes the class user data ----

typedef NMExtensionObjectPtr (*NMExtensionClassCreateInstance)(void *p_class_userdata);
typedef NMExtensionObjectPtr (*NMExtensionClassCreateInstance2)(void *p_class_userdata, NMExtensionBool p_notify_postinitialize);
typedef void (*NMExtensionClassFreeInstance)(void *p_class_userdata, NMExtensionClassInstancePtr p_instance);

// ---- Overridable virtual methods of a class ----
// A lookup answers the library's implementation of a virtual (by its interned name and, in the
// newer forms, the hash of the shape it is called with), or null. Arguments and the result
// travel in the pointer-call encoding: one pointer per argument, one to the result slot.

typedef void (*NMExtensionClassCallVirtual)(NMExtensionClassInstancePtr p_instance, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret);
typedef NMExtensionClassCallVirtual (*NMExtensionClassGetVirtual)(void *p_class_userdata, NMExtensionConstStringNamePtr p_name, uint32_t p_hash);
typedef NMExtensionClassCallVirtual (*NMExtensionClassGetVirtualByName)(void *p_class_userdata, NMExtensionConstStringNamePtr p_name);
typedef void *(*NMExtensionClassGetVirtualCallData)(void *p_class_userdata, NMExtensionConstStringNamePtr p_name, uint32_t p_hash);
typedef void *(*NMExtensionClassGetVirtualCallDataByName)(void *p_class_userdata, NMExtensionConstStringNamePtr p_name);
typedef void (*NMExtensionClassCallVirtualWithData)(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name, void *p_virtual_call_userdata, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret);

// ---- Instance bindings: data a library attaches to any engine object ----

typedef void *(*NMExtensionInstanceBindingCreateCallback)(void *p_token, void *p_instance);
typedef void (*NMExtensionInstanceBindingFreeCallback)(void *p_token, void *p_instance, void *p_binding);
typedef NMExtensionBool (*NMExtensionInstanceBindingReferenceCallback)(void *p_token, void *p_binding, NMExtensionBool p_reference);

typedef struct {
	NMExtensionInstanceBindingCreateCallback create_callback;
	NMExtensionInstanceBindingFreeCallback free_callback;
	NMExtensionInstanceBindingReferenceCallback reference_callback;
} NMExtensionInstanceBindingCallbacks;

#ifdef __cplusplus
}
#endif
