#include "core/io/resource.h"

#include "core/string/string_name.h"

const StringName *Resource::class_name_of_instance() const {
	static StringName class_name_static;
	if (unlikely(class_name_static.is_empty())) {
		assign_class_name_static("Resource", class_name_static);
	}
	return &class_name_static;
}
