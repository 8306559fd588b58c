#pragma once

// An object with one property of its own, "hp" (an int), answered through the class chain, and
// a text-keyed Variant read helper for the set/get tests.

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

namespace setget_doubles {

class Stats : public Object {
	NMCLASS(Stats, Object);

public:
	int64_t hp = 0;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == "hp" && p_value.get_type() == Variant::INT) {
			hp = int64_t(p_value);
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == "hp") {
			r_ret = hp;
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const { p_list->push_back(PropertyInfo(Variant::INT, "hp")); }
};

} // namespace setget_doubles
