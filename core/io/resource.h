#pragma once

// Resource: the base of the engine's shareable data objects (textures, meshes, scripts, ...),
// counted and identified by the path they were loaded from. Loading, saving, duplication and
// the property machinery grow on top of it. A resource is used from one thread at a time.

#include "core/object/ref_counted.h"
#include "core/string/ustring.h"

/// How a deep duplication treats the resources it meets.
enum ResourceDeepDuplicateMode : int32_t {
	RESOURCE_DEEP_DUPLICATE_NONE,
	RESOURCE_DEEP_DUPLICATE_INTERNAL,
	RESOURCE_DEEP_DUPLICATE_ALL,
	RESOURCE_DEEP_DUPLICATE_MAX,
};

class Resource : public RefCounted {
public:
	/// The path the resource was loaded from or saved to; empty when it has none.
	String get_path() const { return path_cache; }
	void set_path(const String &p_path) { path_cache = p_path; }

	Resource() {}
	~Resource() override {}

protected:
	const StringName *class_name_of_instance() const override;

private:
	String path_cache;
};
