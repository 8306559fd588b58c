#include "core/io/resource.h"

#include "core/string/string_name.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

namespace {

// One duplication pass: each source resource met so far, by id, with its copy. Holds counted
// references to both until the pass ends.
struct DuplicateRemap {
	struct Entry {
		Ref<Resource> source;
		Ref<Resource> copy;
	};
	HashMap<uint64_t, Entry> copies;
};

thread_local DuplicateRemap *thread_duplicate_remap_cache = nullptr;
// Set while the running pass is one that container duplication opened on the heap: only such
// a pass is ended by the teardown, never one that lives on a caller's stack.
thread_local bool thread_duplicate_remap_from_variant = false;

// Runs one pass on the stack for the length of a top-level request, unless one runs already.
class DuplicatePassScope {
public:
	DuplicatePassScope() {
		if (thread_duplicate_remap_cache == nullptr) {
			thread_duplicate_remap_cache = &remap;
			owned = true;
		}
	}
	~DuplicatePassScope() {
		if (owned) {
			thread_duplicate_remap_cache = nullptr;
		}
	}

	DuplicatePassScope(const DuplicatePassScope &) = delete;
	DuplicatePassScope &operator=(const DuplicatePassScope &) = delete;

private:
	DuplicateRemap remap;
	bool owned = false;
};

} // namespace

Ref<Resource> Resource::duplicate(bool p_deep) const {
	DuplicateParams params;
	params.deep = p_deep;
	params.subres_mode = RESOURCE_DEEP_DUPLICATE_INTERNAL;
	const DuplicatePassScope pass;
	return _duplicate(params);
}

Ref<Resource> Resource::duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode) const {
	FAIL_INDEX_V(p_deep_subresources_mode, RESOURCE_DEEP_DUPLICATE_MAX, Ref<Resource>());
	DuplicateParams params;
	params.deep = true;
	params.subres_mode = p_deep_subresources_mode;
	const DuplicatePassScope pass;
	return _duplicate(params);
}

Ref<Resource> Resource::_duplicate_from_variant(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const {
	if (p_recursion_count == 0) {
		return p_deep ? duplicate_deep(p_deep_subresources_mode) : duplicate(false);
	}
	if (thread_duplicate_remap_cache) {
		if (const DuplicateRemap::Entry *entry = thread_duplicate_remap_cache->copies.getptr(uint64_t(get_instance_id()))) {
			return entry->copy;
		}
	} else {
		// Lives until the container that started the duplication tears it down.
		thread_duplicate_remap_cache = memnew(DuplicateRemap);
		thread_duplicate_remap_from_variant = true;
	}
	DuplicateParams params;
	params.deep = p_deep;
	params.subres_mode = p_deep_subresources_mode;
	return _duplicate(params);
}

void Resource::_teardown_duplicate_from_variant() {
	if (thread_duplicate_remap_cache && thread_duplicate_remap_from_variant) {
		memdelete(thread_duplicate_remap_cache);
		thread_duplicate_remap_cache = nullptr;
		thread_duplicate_remap_from_variant = false;
	}
}

Ref<Resource> Resource::_duplicate(const DuplicateParams &p_params) const {
	(void)p_params;
	const Ref<Resource> r;
	FAIL_IF_V(r.is_null(), Ref<Resource>());
	return r;
}

void Resource::_record_duplicate(const Ref<Resource> &p_copy) const {
	FAIL_IF_NULL(thread_duplicate_remap_cache);
	DuplicateRemap::Entry entry;
	entry.source = Ref<Resource>(const_cast<Resource *>(this));
	entry.copy = p_copy;
	thread_duplicate_remap_cache->copies.insert(uint64_t(get_instance_id()), entry);
}
