#pragma once

// Stand-ins for the classes and scripts that typed containers name: a small class chain
// Node <- Node2D registered in ClassDB, an unrelated Resource class, and a script kind whose
// scripts extend one another.

#include "core/object/class_db.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/variant/variant.h"
#include "tests/core/object/script_stub.h"
#include "tests/core/object/script_instance_stub.h"

namespace typed_doubles {

#define TYPED_DOUBLE_CLASS_NAME(m_name)                          \
protected:                                                       \
	const StringName *class_name_of_instance() const override {  \
		static StringName class_name_static;                     \
		if (unlikely(class_name_static.is_empty())) {            \
			assign_class_name_static(m_name, class_name_static); \
		}                                                        \
		return &class_name_static;                               \
	}

class Node : public Object {
	TYPED_DOUBLE_CLASS_NAME("Node")
};

class Node2D : public Node {
	TYPED_DOUBLE_CLASS_NAME("Node2D")
};

class Texture : public Resource {
	TYPED_DOUBLE_CLASS_NAME("Texture")
};

// A script that may extend another; inherits_script walks the chain by identity.
class TestScript : public StubScript {
public:
	Ref<Script> base;
	StringName global_name;

	StringName get_global_name() const override { return global_name; }
	bool inherits_script(const Ref<Script> &p_script) const override {
		const Script *s = this;
		while (s) {
			if (s == p_script.ptr()) {
				return true;
			}
			const TestScript *test_script = dynamic_cast<const TestScript *>(s);
			s = test_script ? test_script->base.ptr() : nullptr;
		}
		return false;
	}

	TYPED_DOUBLE_CLASS_NAME("TestScript")
};

#undef TYPED_DOUBLE_CLASS_NAME

// What attaches a script to an object: an instance answering nothing but its script.
class ScriptHolder : public StubScriptInstance {
public:
	ScriptHolder(Object *p_owner, const Ref<Script> &p_script) :
		owner(p_owner), script(p_script) {}

	Object *get_owner_object() override { return owner; }
	Ref<Script> get_script() const override { return script; }

private:
	Object *owner = nullptr;
	Ref<Script> script;
};

/// Gives the object the script (through a script instance the object owns).
inline void attach_script(Object *p_object, const Ref<Script> &p_script) {
	p_object->set_script_instance(memnew(ScriptHolder(p_object, p_script)));
}

/// Registers the stand-in classes once per process.
inline void register_classes() {
	static const bool registered = [] {
		ClassDB::_add_class("Node", "Object");
		ClassDB::_add_class("Node2D", "Node");
		ClassDB::_add_class("Texture", "Resource");
		ClassDB::_add_class("TestScript", "Script");
		return true;
	}();
	(void)registered;
}

/// A script extending `p_base` (or none).
inline Ref<TestScript> make_script(const Ref<TestScript> &p_base = Ref<TestScript>()) {
	Ref<TestScript> script;
	script.instantiate();
	script->base = p_base;
	return script;
}

} // namespace typed_doubles
