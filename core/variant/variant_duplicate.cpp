// Variant duplication: the copy of a value that does not share the containers, packed arrays
// and (when asked) resources that a plain copy of the Variant would share.

#include "core/variant/variant.h"

#include "core/io/resource.h"
#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

Variant Variant::duplicate(bool p_deep) const {
	return recursive_duplicate(p_deep, RESOURCE_DEEP_DUPLICATE_NONE, 0);
}

Variant Variant::recursive_duplicate(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const {
	switch (type) {
		case OBJECT: {
			if (p_deep_subresources_mode == RESOURCE_DEEP_DUPLICATE_NONE && p_recursion_count > 0) {
				return *this;
			}
			// Looked up by id: the stored pointer may belong to an object freed since.
			const Resource *resource = cast_to<Resource>(get_validated_object());
			if (resource == nullptr) {
				return *this;
			}
			const Ref<Resource> copy = resource->_duplicate_from_variant(p_deep, p_deep_subresources_mode, p_recursion_count);
			return Variant(copy.ptr());
		}
		case DICTIONARY:
			return Dictionary(*this).recursive_duplicate(p_deep, p_deep_subresources_mode, p_recursion_count);
		case ARRAY:
			return Array(*this).recursive_duplicate(p_deep, p_deep_subresources_mode, p_recursion_count);
		case PACKED_BYTE_ARRAY:
			return PackedByteArray(*this);
		case PACKED_INT32_ARRAY:
			return PackedInt32Array(*this);
		case PACKED_INT64_ARRAY:
			return PackedInt64Array(*this);
		case PACKED_FLOAT32_ARRAY:
			return PackedFloat32Array(*this);
		case PACKED_FLOAT64_ARRAY:
			return PackedFloat64Array(*this);
		case PACKED_STRING_ARRAY:
			return PackedStringArray(*this);
		case PACKED_VECTOR2_ARRAY:
			return PackedVector2Array(*this);
		case PACKED_VECTOR3_ARRAY:
			return PackedVector3Array(*this);
		case PACKED_COLOR_ARRAY:
			return PackedColorArray(*this);
		case PACKED_VECTOR4_ARRAY:
			return PackedVector4Array(*this);
		default:
			return *this;
	}
}
