#pragma once

// MissingResource: the placeholder a loader makes for a resource whose class cannot be created
// here. It keeps the class name and every stored property the file gave, so that saving it
// again writes the same data. While recording, any property set on it is added; afterwards only
// the recorded names can be changed.

#include "core/io/resource.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

class MissingResource : public Resource {
	NMCLASS(MissingResource, Resource);

public:
	void set_original_class(const String &p_class) { original_class = p_class; }
	String get_original_class() const { return original_class; }
	void set_recording_properties(bool p_enable) { recording_properties = p_enable; }
	bool is_recording_properties() const { return recording_properties; }

	/// The class name savers write for it.
	String get_save_class() const override { return original_class; }

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

private:
	HashMap<StringName, Variant> properties;
	String original_class;
	bool recording_properties = false;
};
