#pragma once

// The default value of each Variant type, as its constructor gives it with no argument.

#include "core/variant/variant.h"

/// The empty string, name, path or callable, a zero RID, an empty Signal, a null object,
/// identity transforms, basis, quaternion and projection, a zero AABB, opaque black, a new empty
/// Array, Dictionary or packed array; nil for NIL and for numbers outside the type table.
Variant variant_default_value(Variant::Type p_type);
