#pragma once

// ObjectNMExtension: the record of one class that a native extension registered. The library's
// extension object owns it; the class registry and every instance of the class point at it for
// as long as the class is registered. The object model calls its callbacks (each may be null:
// a null callback is skipped) to create and free instances and to forward property access,
// notifications, reference counting and the text form to the library. Written once at
// registration, read from any thread afterwards.

#include "core/extension/nmextension_interface.h"
#include "core/string/string_name.h"

class NMExtension;

struct ObjectNMExtension {
	/// The registering library.
	NMExtension *library = nullptr;
	/// The parent's record when the parent is a class of the same library, else null.
	ObjectNMExtension *parent = nullptr;
	StringName parent_class_name;
	StringName class_name;
	/// Registered under the editor's API.
	bool editor_class = false;
	/// The library may be reloaded while the class stays registered.
	bool reloadable = false;
	bool is_virtual = false;
	bool is_abstract = false;
	bool is_exposed = true;
	/// Registered unexposed through an older entry point: creatable by name all the same.
	bool instantiable_unexposed = false;

	NMExtensionClassSet set = nullptr;
	NMExtensionClassGet get = nullptr;
	NMExtensionClassGetPropertyList get_property_list = nullptr;
	/// The newer form; `free_property_list_legacy` is used when it is null.
	NMExtensionClassFreePropertyList2 free_property_list = nullptr;
	NMExtensionClassPropertyCanRevert property_can_revert = nullptr;
	NMExtensionClassPropertyGetRevert property_get_revert = nullptr;
	NMExtensionClassValidateProperty validate_property = nullptr;
	NMExtensionClassNotification notification_legacy = nullptr;
	NMExtensionClassFreePropertyList free_property_list_legacy = nullptr;
	/// The newer form, told whether the notification goes in reverse order.
	NMExtensionClassNotification2 notification = nullptr;
	NMExtensionClassToString to_string = nullptr;
	NMExtensionClassReference reference = nullptr;
	NMExtensionClassUnreference unreference = nullptr;

	void *class_userdata = nullptr;
	NMExtensionClassCreateInstance create_instance_legacy = nullptr;
	/// The newer form, told whether to post-initialise the object.
	NMExtensionClassCreateInstance2 create_instance = nullptr;
	NMExtensionClassFreeInstance free_instance = nullptr;

	/// Finding the library's implementations of overridable virtual methods (any may be null).
	NMExtensionClassGetVirtual virtual_lookup_by_hash = nullptr;
	NMExtensionClassGetVirtualCallData virtual_call_data_lookup_by_hash = nullptr;
	NMExtensionClassGetVirtualByName virtual_lookup_by_name = nullptr;
	NMExtensionClassGetVirtualCallDataByName virtual_call_data_lookup_by_name = nullptr;
	/// Calls an implementation found as call data.
	NMExtensionClassCallVirtualWithData call_virtual_with_call_data = nullptr;
};
