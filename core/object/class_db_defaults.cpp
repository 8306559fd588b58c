// ClassDB: the default values of class properties, stated by classes or read from one instance.

#include "core/config/engine.h"
#include "core/object/class_db.h"
#include "core/object/class_db_private.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

// The object a class's defaults are read from: the live engine singleton of that name, else a
// fresh instance (owned by the caller, `r_made` set), else null.
static Object *classdb_defaults_source(const StringName &p_class, bool &r_made) {
	r_made = false;
	const Engine *engine = Engine::get_singleton();
	if (engine && engine->has_singleton(p_class)) {
		return engine->get_singleton_object(p_class);
	}
	if (ClassDB::can_instantiate(p_class) && !ClassDB::is_virtual(p_class)) {
		Object *instance = ClassDB::instantiate(p_class);
		r_made = instance != nullptr;
		return instance;
	}
	return nullptr;
}

// Reads every stored or edited property of the class once into its table; values stated
// before are kept.
static void classdb_compute_defaults(ClassDBTables &p_tables, const StringName &p_class) {
	if (!p_tables.default_values.has(p_class)) {
		p_tables.default_values.insert(p_class, HashMap<StringName, Variant>());
	}
	// Marked first: a constructor that asks for its own class's defaults gets the stated ones
	// instead of making instances without end.
	p_tables.default_values_cached.insert(p_class);
	bool made = false;
	Object *source = classdb_defaults_source(p_class, made);
	if (source) {
		List<PropertyInfo> properties;
		source->get_property_list(&properties);
		// The instance's own code may have stated defaults: look the table up afresh.
		HashMap<StringName, Variant> &table = p_tables.default_values[p_class];
		for (const PropertyInfo &property : properties) {
			if (!(property.usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR))) {
				continue;
			}
			if (!table.has(property.name)) {
				table.insert(property.name, source->get(property.name));
			}
		}
		if (made) {
			memdelete(source);
		}
	}
}

void ClassDB::set_property_default_value(const StringName &p_class, const StringName &p_name, const Variant &p_value) {
	ClassDBTables &tables = classdb_tables();
	if (!tables.default_values.has(p_class)) {
		tables.default_values.insert(p_class, HashMap<StringName, Variant>());
	}
	tables.default_values[p_class][p_name] = p_value;
}

Variant ClassDB::class_get_default_property_value(const StringName &p_class, const StringName &p_property, bool *r_valid) {
	ClassDBTables &tables = classdb_tables();
	if (!tables.default_values_cached.has(p_class)) {
		classdb_compute_defaults(tables, p_class);
	}
	if (const HashMap<StringName, Variant> *table = tables.default_values.getptr(p_class)) {
		if (const Variant *value = table->getptr(p_property)) {
			if (r_valid) {
				*r_valid = true;
			}
			return *value;
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

const Array &ClassDB::get_default_array_arg() {
	static const Array default_array_arg = Array::create_read_only();
	return default_array_arg;
}

bool ClassDB::is_default_array_arg(const Array &p_array) {
	return p_array.is_same_instance(get_default_array_arg());
}

void ClassDB::cleanup_defaults() {
	ClassDBTables &tables = classdb_tables();
	tables.default_values.clear();
	tables.default_values_cached.clear();
}
