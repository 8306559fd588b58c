#pragma once

// Resource: the base of the engine's shareable data objects (textures, meshes, scripts, ...),
// counted and identified by the path they were loaded from. Loading, saving and the property
// machinery grow on top of it. A resource is used from one thread at a time.
//
// Duplication works in passes: every copy made during one top-level request is recorded in the
// pass's remap table (source to copy), so a resource met again in the same pass yields the same
// copy. Passes are per thread; the deep duplication of a container opens one when it meets its
// first resource and ends it, on the same thread, with `_teardown_duplicate_from_variant`.

#include "core/object/ref_counted.h"
#include "core/string/ustring.h"

/// How a deep duplication treats the resources it meets: share them all, copy those built into
/// their owner's file, or copy all of them (scripts are always shared).
enum ResourceDeepDuplicateMode : int32_t {
	RESOURCE_DEEP_DUPLICATE_NONE,
	RESOURCE_DEEP_DUPLICATE_INTERNAL,
	RESOURCE_DEEP_DUPLICATE_ALL,
	RESOURCE_DEEP_DUPLICATE_MAX,
};

class Resource : public RefCounted {
	NMCLASS(Resource, RefCounted);

public:
	/// The parameters of one duplication pass.
	struct DuplicateParams {
		bool deep = false;
		ResourceDeepDuplicateMode subres_mode = RESOURCE_DEEP_DUPLICATE_MAX;
	};

	/// The path the resource was loaded from or saved to; empty when it has none.
	String get_path() const { return path_cache; }
	void set_path(const String &p_path) { path_cache = p_path; }

	/// A copy, within the running pass or a pass of its own.
	Ref<Resource> duplicate(bool p_deep = false) const;
	/// A deep copy with the given treatment of sub-resources; a mode outside 0 to 2 is
	/// reported and gives null.
	Ref<Resource> duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode = RESOURCE_DEEP_DUPLICATE_INTERNAL) const;

	/// The copy the deep duplication of a container makes of this resource. At depth 0 (the
	/// resource itself is the value duplicated) a copy of its own; deeper, within the pass
	/// the container opened, which this call opens when none runs yet.
	Ref<Resource> _duplicate_from_variant(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const;
	/// Ends the pass that container duplication opened on this thread: its remap table is
	/// discarded. Nothing when none runs.
	static void _teardown_duplicate_from_variant();

	Resource() {}
	~Resource() override {}

protected:
	/// Makes the copy of this one resource inside the running pass. Each resource class that
	/// can be copied supplies its own; no class can be created by name yet, so the base
	/// reports that the copy could not be made and gives null.
	virtual Ref<Resource> _duplicate(const DuplicateParams &p_params) const;
	/// Records the copy of this resource in the running pass, before its contents are copied,
	/// so that a way back to this resource finds the copy.
	void _record_duplicate(const Ref<Resource> &p_copy) const;

private:
	String path_cache;
};
