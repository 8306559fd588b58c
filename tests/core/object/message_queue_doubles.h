#pragma once

// A registered object for the deferred-queue tests: its property "level" (set_level /
// get_level), its method "mark" and the notifications it receives from 100 up are written in
// order into `journal`, one text each ("set 5", "mark 2", "notify 100").

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/property_info.h"

#include <string>
#include <vector>

class QueueTarget : public Object {
	NMCLASS(QueueTarget, Object);

public:
	std::vector<std::string> journal;
	int64_t level = 0;

	void set_level(int64_t p_level) {
		level = p_level;
		journal.push_back("set " + std::to_string(p_level));
	}
	int64_t get_level() const { return level; }
	void mark(int64_t p_value) { journal.push_back("mark " + std::to_string(p_value)); }

	static void register_for_tests() { ClassDB::register_class<QueueTarget>(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_level", &QueueTarget::set_level);
		ClassDB::bind_method("get_level", &QueueTarget::get_level);
		ClassDB::bind_method("mark", &QueueTarget::mark);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	}
	void _notification(int p_what) {
		if (p_what >= 100) {
			journal.push_back("notify " + std::to_string(p_what));
		}
	}
};
