#pragma once

// A small class hierarchy registered in the class registry for the registry, bound-method and
// property tests:
//   RegBase (Object)   methods add(a, b), digits(a, b = 1, c = 2) const, greet(name) const,
//                      set_speed / get_speed, set_slot / get_slot (indexed), set_count /
//                      get_count, a compatibility form of "add" taking one argument;
//                      properties "speed" (group "Motion", prefix "speed"), "slot_0" and
//                      "slot_1" (indexed, subgroup "Slots"), and the array "items" counted by
//                      "item_count"
//   RegLeaf (RegBase)  method leaf_only(), a property "tag"
//   RegAbstract        registered without a creation function
//   RegVirtual         registered as a virtual class
// Every class writes the notifications it receives into `journal`.

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/property_info.h"

#include <string>
#include <vector>

namespace registry_doubles {

inline std::vector<std::string> &journal() {
	static std::vector<std::string> entries;
	return entries;
}

class RegBase : public Object {
	NMCLASS(RegBase, Object);

public:
	double speed = 0.0;
	int slots[2] = { 0, 0 };
	int count = 0;
	int last_add_args = 0;

	int add(int p_a, int p_b) {
		last_add_args = 2;
		return p_a + p_b;
	}
	int add_one_argument(int p_a) {
		last_add_args = 1;
		return p_a;
	}
	int64_t digits(int64_t p_a, int64_t p_b, int64_t p_c) const { return p_a * 100 + p_b * 10 + p_c; }
	String greet(const String &p_name) const { return "hello " + p_name; }
	void set_speed(double p_speed) { speed = p_speed; }
	double get_speed() const { return speed; }
	void set_slot(int p_index, int p_value) { slots[p_index] = p_value; }
	int get_slot(int p_index) const { return slots[p_index]; }
	void set_count(int p_count) { count = p_count; }
	int get_count() const { return count; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("add", &RegBase::add);
		ClassDB::bind_compatibility_method("add", &RegBase::add_one_argument);
		ClassDB::bind_method("digits", &RegBase::digits, DEFVAL(1), DEFVAL(2));
		ClassDB::bind_method("greet", &RegBase::greet);
		ClassDB::bind_method("set_speed", &RegBase::set_speed);
		ClassDB::bind_method("get_speed", &RegBase::get_speed);
		ClassDB::bind_method("set_slot", &RegBase::set_slot);
		ClassDB::bind_method("get_slot", &RegBase::get_slot);
		ClassDB::bind_method("set_count", &RegBase::set_count);
		ClassDB::bind_method("get_count", &RegBase::get_count);

		const StringName self = get_class_static();
		ClassDB::add_property_group(self, "Motion", "speed");
		ClassDB::add_property(self, PropertyInfo(Variant::FLOAT, "speed"), "set_speed", "get_speed");
		ClassDB::add_property_subgroup(self, "Slots", "slot_", 2);
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "slot_0"), "set_slot", "get_slot", 0);
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "slot_1"), "set_slot", "get_slot", 1);
		ClassDB::add_property_array_count(self, "Items", "item_count", "set_count", "get_count", "item_", PROPERTY_USAGE_DEFAULT);
		ClassDB::add_property_array(self, "items", "item_");
	}
	void _notification(int p_what) { journal().push_back("RegBase " + std::to_string(p_what)); }
};

class RegLeaf : public RegBase {
	NMCLASS(RegLeaf, RegBase);

public:
	String tag;

	int leaf_only() { return 7; }
	void set_tag(const String &p_tag) { tag = p_tag; }
	String get_tag() const { return tag; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("leaf_only", &RegLeaf::leaf_only);
		ClassDB::bind_method("set_tag", &RegLeaf::set_tag);
		ClassDB::bind_method("get_tag", &RegLeaf::get_tag);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "tag"), "set_tag", "get_tag");
	}
	void _notification(int p_what) { journal().push_back("RegLeaf " + std::to_string(p_what)); }
};

class RegAbstract : public Object {
	NMCLASS(RegAbstract, Object);
};

class RegVirtual : public Object {
	NMCLASS(RegVirtual, Object);
};

/// Registers the hierarchy once per process, with the old name "RegOldLeaf" of RegLeaf.
inline void register_doubles() {
	static const bool registered = [] {
		ClassDB::register_class<RegLeaf>();
		ClassDB::register_class<RegBase>();
		ClassDB::register_abstract_class<RegAbstract>();
		ClassDB::register_class<RegVirtual>(true);
		ClassDB::add_compatibility_class("RegOldLeaf", "RegLeaf");
		return true;
	}();
	(void)registered;
}

} // namespace registry_doubles
