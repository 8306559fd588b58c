/*
 * Provides a resource whose contents and callbacks a test can inspect directly. The same state is
 * reachable in two ways: through the public fields, and by property name through the setters and
 * getters bound in _bind_methods(). Writing a field directly skips its setter, and with it the
 * change notification that set_value() and set_text() send. The class has to be registered with
 * ClassDB before it is used by name, as ResourceSystemTest does in its SetUp().
 */
#pragma once

// ResourceSample: a small resource class for the resource tests, with stored properties of
// several kinds (an int, a text, an array, a dictionary, a sub-resource, and sub-resources
// marked always / never to be copied). It counts its state resets and path changes. It needs
// only the core library (the threaded tests use it too).

#include "core/io/resource.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

class ResourceSample : public Resource {
	NMCLASS(ResourceSample, Resource);

public:
	int value = 0;
	String text;
	Array items;
	Dictionary table;
	Ref<Resource> child;
	Ref<Resource> always;
	Ref<Resource> never;
	// Both counters start at zero for each object and only go up, so a test that reuses an object
	// must compare with an earlier reading.
	int reset_calls = 0;
	int path_changed_calls = 0;

	void set_value(int p_value) {
		value = p_value;
		// Emitted on every call, even when the new value equals the old one.
		emit_changed();
	}
	int get_value() const { return value; }
	void set_text(const String &p_text) {
		text = p_text;
		emit_changed();
	}
	String get_text() const { return text; }
	// Unlike the two setters above, this one and those below only assign and emit nothing
	// themselves.
	void set_items(const Array &p_items) { items = p_items; }
	Array get_items() const { return items; }
	void set_table(const Dictionary &p_table) { table = p_table; }
	Dictionary get_table() const { return table; }
	void set_child(const Ref<Resource> &p_child) { child = p_child; }
	Ref<Resource> get_child() const { return child; }
	void set_always(const Ref<Resource> &p_res) { always = p_res; }
	Ref<Resource> get_always() const { return always; }
	void set_never(const Ref<Resource> &p_res) { never = p_res; }
	Ref<Resource> get_never() const { return never; }

	void reset_state() override {
		// Counts the call, then lets the base class do its own reset; the fields declared here
		// keep their values.
		reset_calls++;
		Resource::reset_state();
	}
	// Only counts; the base class version is not called.
	void _resource_path_changed() override { path_changed_calls++; }

protected:
	static void _bind_methods() {
		// The accessors are bound before the properties because add_property() refers to them by
		// these strings. Renaming one means changing both places.
		ClassDB::bind_method("set_value", &ResourceSample::set_value);
		ClassDB::bind_method("get_value", &ResourceSample::get_value);
		ClassDB::bind_method("set_text", &ResourceSample::set_text);
		ClassDB::bind_method("get_text", &ResourceSample::get_text);
		ClassDB::bind_method("set_items", &ResourceSample::set_items);
		ClassDB::bind_method("get_items", &ResourceSample::get_items);
		ClassDB::bind_method("set_table", &ResourceSample::set_table);
		ClassDB::bind_method("get_table", &ResourceSample::get_table);
		ClassDB::bind_method("set_child", &ResourceSample::set_child);
		ClassDB::bind_method("get_child", &ResourceSample::get_child);
		ClassDB::bind_method("set_always", &ResourceSample::set_always);
		ClassDB::bind_method("get_always", &ResourceSample::get_always);
		ClassDB::bind_method("set_never", &ResourceSample::set_never);
		ClassDB::bind_method("get_never", &ResourceSample::get_never);
		const StringName cls = get_class_static();
		ClassDB::add_property(cls, PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ClassDB::add_property(cls, PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
		ClassDB::add_property(cls, PropertyInfo(Variant::ARRAY, "items"), "set_items", "get_items");
		ClassDB::add_property(cls, PropertyInfo(Variant::DICTIONARY, "table"), "set_table", "get_table");
		// `child` has the default usage, which makes it the plain case beside the two flagged
		// properties below.
		ClassDB::add_property(cls, PropertyInfo(Variant::OBJECT, "child", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_child", "get_child");
		// The duplicate flag is added to the default usage with OR; given alone, it would drop the
		// default bits.
		ClassDB::add_property(cls, PropertyInfo(Variant::OBJECT, "always", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ALWAYS_DUPLICATE), "set_always", "get_always");
		ClassDB::add_property(cls, PropertyInfo(Variant::OBJECT, "never", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NEVER_DUPLICATE), "set_never", "get_never");
	}
};

inline Ref<ResourceSample> make_resource_sample(int p_value, const String &p_text = String()) {
	Ref<ResourceSample> sample;
	sample.instantiate();
	// Assigns the fields directly, so no change is emitted here. The array and dictionary stay
	// empty and the three resource references null until the caller sets them.
	sample->value = p_value;
	sample->text = p_text;
	return sample;
}

