#pragma once

// An object with one property of its own, "hp" (an int), answered through the class chain, and
// a text-keyed Variant read helper for the set/get tests.

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

namespace setget_doubles {

class Stats : public Object {
public:
	int64_t hp = 0;

protected:
	bool set_chain(const StringName &p_name, const Variant &p_value) override {
		if (p_name == "hp" && p_value.get_type() == Variant::INT) {
			hp = int64_t(p_value);
			return true;
		}
		return Object::set_chain(p_name, p_value);
	}
	bool get_chain(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == "hp") {
			r_ret = hp;
			return true;
		}
		return Object::get_chain(p_name, r_ret);
	}
	void get_property_list_chain(List<PropertyInfo> *p_list, bool p_reversed) const override {
		Object::get_property_list_chain(p_list, p_reversed);
		p_list->push_back(PropertyInfo(Variant::INT, "hp"));
	}
};

} // namespace setget_doubles
