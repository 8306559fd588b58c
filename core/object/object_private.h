#pragma once

// The parts of Object kept out of object.h, for the sources of Object (object*.cpp). Never
// include it from a header.

#include "core/object/object.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

/// An object's metadata: the values by name, in insertion order, and for each the property
/// name "metadata/" + name pointing at the value (an entry's address is stable until it is
/// erased).
struct Object::MetaData {
	HashMap<StringName, Variant> values;
	HashMap<StringName, Variant *> property_cache;
};
