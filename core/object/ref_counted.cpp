#include "core/object/ref_counted.h"

#include "core/string/string_name.h"

RefCounted::RefCounted() :
		Object(true) {
	refcount.init();
	refcount_init.init();
}

bool RefCounted::init_ref() {
	if (!reference()) {
		return false;
	}
	if (refcount_init.get() > 0 && refcount_init.unref()) {
		unreference(); // Give the construction count back: the first handle owns the only one.
	}
	return true;
}

bool RefCounted::reference() {
	return refcount.refval() != 0;
}

bool RefCounted::unreference() {
	return refcount.unrefval() == 0;
}

const StringName *RefCounted::class_name_of_instance() const {
	static StringName class_name_static;
	if (unlikely(class_name_static.is_empty())) {
		assign_class_name_static("RefCounted", class_name_static);
	}
	return &class_name_static;
}
