#include "core/object/ref_counted.h"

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
