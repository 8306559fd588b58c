/*
 * Serves property reads, writes and listings from one map, so the object can carry names its class
 * never declared. The recording flag decides only how `_set` treats an unknown name; reading and
 * listing work the same in both modes.
 */
#include "core/io/missing_resource.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"

bool MissingResource::_set(const StringName &p_name, const Variant &p_value) {
	if (recording_properties) {
		properties[p_name] = p_value;
		return true;
	}
	// Outside recording, an unknown name is refused with false and the map does not grow.
	Variant *existing = properties.getptr(p_name);
	if (existing == nullptr) {
		return false;
	}
	*existing = p_value;
	return true;
}

bool MissingResource::_get(const StringName &p_name, Variant &r_ret) const {
	const Variant *existing = properties.getptr(p_name);
	if (existing == nullptr) {
		return false;
	}
	r_ret = *existing;
	return true;
}

void MissingResource::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const auto &E : properties) {
		// The listed type is that of the value held now, so it follows the latest write.
		p_list->push_back(PropertyInfo(E.value.get_type(), E.key));
	}
}

void MissingResource::_bind_methods() {
	ClassDB::bind_method("set_original_class", &MissingResource::set_original_class);
	ClassDB::bind_method("get_original_class", &MissingResource::get_original_class);
	ClassDB::bind_method("set_recording_properties", &MissingResource::set_recording_properties);
	ClassDB::bind_method("is_recording_properties", &MissingResource::is_recording_properties);
	// Without usage flags, neither property is marked for storage beside the recorded ones.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "original_class", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NONE), "set_original_class", "get_original_class");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::BOOL, "recording_properties", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NONE), "set_recording_properties", "is_recording_properties");
}
