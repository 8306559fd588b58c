/*
 * Implements the shared behaviour of resources and the table that finds a live one by its path.
 * Giving a resource a path swaps its table entry under one lock, and its destruction takes that
 * entry out again. Duplication is a recursion between two steps: one makes a new object and walks
 * the stored properties, the other decides for each value whether to share or copy it and calls
 * back into the first for sub-resources. A remap table reached through a thread-local pointer
 * joins the steps, so shared and cyclic references keep their shape in the copy. The pointer is
 * hidden whenever constructors, scripts, getters or setters may run. Change notifications can be
 * held back during a bulk copy or handed to the loader on a loading thread.
 */
#include "core/io/resource.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_script_call.h"
#include "core/math/random_pcg.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/script_instance.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/string/print_string.h"
#include "core/templates/hash_set.h"
#include "core/templates/hashfuncs.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

Mutex ResourceCache::lock;
HashMap<String, Resource *> ResourceCache::resources;

namespace {

// The pass pointer of the running duplication on this thread: its remap table, or null.
thread_local Resource::DuplicateRemapCache *thread_duplicate_remap_cache = nullptr;
// Set while the running pass is one that container duplication opened on the heap: only such
// a pass is ended by the teardown, never one that lives on a caller's stack.
thread_local bool thread_duplicate_remap_from_variant = false;

// Runs one pass on the stack for the length of a top-level request, unless one runs already.
class DuplicatePassScope {
public:
	// A scope created while a pass is running leaves the pointer as it is, so nested requests
	// share the outer table and the outermost scope alone ends the pass.
	DuplicatePassScope() {
		if (thread_duplicate_remap_cache == nullptr) {
			thread_duplicate_remap_cache = &remap;
			owned = true;
		}
	}
	// The body runs before the member `remap` is destroyed, so the pointer is already null when
	// the table drops its references to sources and copies.
	~DuplicatePassScope() {
		if (owned) {
			thread_duplicate_remap_cache = nullptr;
		}
	}

	DuplicatePassScope(const DuplicatePassScope &) = delete;
	DuplicatePassScope &operator=(const DuplicatePassScope &) = delete;

private:
	Resource::DuplicateRemapCache remap;
	bool owned = false;
};

// Clears the thread's pass pointer around code that may run user code (which then starts a
// pass of its own), restoring it at the end of the scope.
class DuplicatePassPause {
public:
	// Pointer and flag are saved and cleared together. A flag left set beside the pointer of a new
	// stack pass would let the teardown call `memdelete` on an object that is not on the heap.
	DuplicatePassPause() :
			saved(thread_duplicate_remap_cache), saved_from_variant(thread_duplicate_remap_from_variant) {
		thread_duplicate_remap_cache = nullptr;
		thread_duplicate_remap_from_variant = false;
	}
	~DuplicatePassPause() {
		thread_duplicate_remap_cache = saved;
		thread_duplicate_remap_from_variant = saved_from_variant;
	}

	DuplicatePassPause(const DuplicatePassPause &) = delete;
	DuplicatePassPause &operator=(const DuplicatePassPause &) = delete;

private:
	Resource::DuplicateRemapCache *saved;
	bool saved_from_variant;
};

// The scene unique ID generator of this thread; a seed of 0 marks one not seeded yet.
thread_local RandomPCG resource_scene_id_rng(0, RandomPCG::BUILTIN_INCREMENT);

constexpr int resource_scene_id_length = 5;

} // namespace

// ---- Path and cache ----

String Resource::get_class_base_extension() const {
	return "res";
}

void Resource::_resource_path_changed() {}

void Resource::reset_local_to_scene() {}

bool Resource::editor_can_reload_from_file() {
	return true;
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	_set_path_internal(p_path, p_take_over);
}

void Resource::_set_path_internal(const String &p_path, bool p_take_over) {
	if (path_cache == p_path) {
		return;
	}
	// An empty path means leaving the table, so there is no holder to take anything over from.
	if (p_path.is_empty()) {
		p_take_over = false;
	}
	{
		// The lock covers the removal, the lookup and the insertion, so no other thread can claim
		// the path in between. `get_ref` takes the same lock again on this thread, which relies on
		// the mutex being recursive.
		MutexLock lock(ResourceCache::lock);
		if (!path_cache.is_empty()) {
			ResourceCache::resources.erase(path_cache);
		}
		// The old path is given up before the new one is checked. When the request is refused
		// below, the resource is therefore left with an empty path and no table entry.
		path_cache = String();

		const Ref<Resource> existing = ResourceCache::get_ref(p_path);
		if (existing.is_valid()) {
			if (p_take_over) {
				// The previous holder stays alive but loses its path, so its destructor will not
				// look for an entry that now belongs to this resource.
				existing->path_cache = String();
				ResourceCache::resources.erase(p_path);
			} else {
				FAIL_ALWAYS_MSG(vformat("Another resource is loaded from path '%s' (possible cyclic resource inclusion).", p_path));
			}
		}
		path_cache = p_path;
		if (!path_cache.is_empty()) {
			ResourceCache::resources[path_cache] = this;
		}
	}
	// Called after the lock's block has closed, so an override does not run with the table locked
	// by this call. A refused or unchanged path returns earlier and does not reach it.
	_resource_path_changed();
}

bool Resource::_set_path_locked(const String &p_path) {
	const bool changed = path_cache != p_path;
	if (!path_cache.is_empty()) {
		ResourceCache::resources.erase(path_cache);
	}
	path_cache = p_path;
	ResourceCache::resources[path_cache] = this;
	return changed;
}

void Resource::set_path_cache(const String &p_path) {
	path_cache = p_path;
	resource_call_script_override(this, "_set_path_cache", nullptr, p_path);
}

void Resource::set_name(const String &p_name) {
	name = p_name;
	emit_changed();
}

bool Resource::is_built_in() const {
	return path_cache.is_empty() || path_cache.contains("::") || path_cache.begins_with("local://");
}

Object *Resource::get_local_scene() const {
	if (local_scene) {
		return local_scene;
	}
	if (_get_local_scene_func) {
		return _get_local_scene_func();
	}
	return nullptr;
}

void Resource::update_configuration_warning() {
	if (_update_configuration_warning) {
		_update_configuration_warning();
	}
}

void Resource::set_as_translation_remapped(bool p_remapped) {
	if (remapped_list.in_list() == p_remapped) {
		return;
	}
	// The list belongs to the loader and is shared by many resources, so changing its links needs
	// the cache lock.
	MutexLock lock(ResourceCache::lock);
	if (p_remapped) {
		ResourceLoader::remapped_list.add(&remapped_list);
	} else {
		ResourceLoader::remapped_list.remove(&remapped_list);
	}
}

// ---- Scene unique IDs ----

String Resource::generate_scene_unique_id() {
	RandomPCG &rng = resource_scene_id_rng;
	// Seeds the thread's generator on first use. The clock, the date and a number from the default
	// generator are mixed, so threads that start close together are unlikely to produce the same
	// series of IDs.
	if (rng.get_seed() == 0) {
		uint32_t hash = 0x7F07C65;
		const OS *os = OS::get_singleton();
		hash = murmur3_step32(uint32_t(os ? os->get_ticks_usec() : 0), hash);
		if (os) {
			const OS::DateTime dt = os->get_datetime(false);
			hash = murmur3_step32(uint32_t(dt.year), hash);
			hash = murmur3_step32(uint32_t(dt.month), hash);
			hash = murmur3_step32(uint32_t(dt.day), hash);
			hash = murmur3_step32(uint32_t(dt.hour), hash);
			hash = murmur3_step32(uint32_t(dt.minute), hash);
			hash = murmur3_step32(uint32_t(dt.second), hash);
		}
		hash = murmur3_step32(Math::default_rand.rand(), hash);
		rng.seed(hash);
	}

	uint32_t value = rng.rand();
	char32_t id[resource_scene_id_length + 1];
	for (int i = 0; i < resource_scene_id_length; i++) {
		// Takes base-34 digits, lowest first: 0 to 24 become 'a' to 'y', 25 to 33 become '0' to
		// '8'. A value of 1000 gives 14, then 29, then zeros, which spells "o4aaa". Five digits
		// allow 34^5, about 45 million, different IDs.
		const uint32_t c = value % 34;
		value /= 34;
		id[i] = c < 25 ? char32_t('a' + c) : char32_t('0' + (c - 25));
	}
	id[resource_scene_id_length] = 0;
	return String(id);
}

void Resource::seed_scene_unique_id(uint32_t p_seed) {
	resource_scene_id_rng.seed(p_seed);
}

void Resource::set_scene_unique_id(const String &p_id) {
	bool is_valid = true;
	for (int i = 0; i < p_id.length(); i++) {
		const char32_t c = p_id[i];
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
			is_valid = false;
			// The replacement is stored before the error is reported, because the failing check
			// below returns from the method. An empty ID passes the loop and is stored as it is.
			scene_unique_id = generate_scene_unique_id();
			break;
		}
	}
	FAIL_IF_MSG(!is_valid, "The scene unique ID must contain only letters, numbers, and underscores.");
	scene_unique_id = p_id;
}

// ---- "changed" ----

bool Resource::_changed_goes_to_loader() {
	// On the main thread this is false even during a load, so signals there are emitted and
	// connected directly.
	return !Thread::is_main_thread() && ResourceLoader::is_within_load();
}

void Resource::emit_changed() {
	// While a copy is running, any number of calls collapse into the single pending state 2, which
	// `copy_from` turns into one emission at its end.
	if (emit_changed_state != 0) {
		emit_changed_state = 2;
		return;
	}
	if (_changed_goes_to_loader()) {
		ResourceLoader::resource_changed_emit(this);
		return;
	}
	emit_signalp("changed", nullptr, 0);
}

void Resource::connect_changed(const Callable &p_callable, uint32_t p_flags) {
	if (_changed_goes_to_loader()) {
		ResourceLoader::resource_changed_connect(this, p_callable, p_flags);
		return;
	}
	// Connecting the same callable twice is skipped, since a plain repeated connection is an
	// error. Reference-counted connections go through, because each repeat has to raise their
	// count.
	if (!is_connected("changed", p_callable) || (p_flags & CONNECT_REFERENCE_COUNTED)) {
		connect("changed", p_callable, p_flags);
	}
}

void Resource::disconnect_changed(const Callable &p_callable) {
	if (_changed_goes_to_loader()) {
		ResourceLoader::resource_changed_disconnect(this, p_callable);
		return;
	}
	if (is_connected("changed", p_callable)) {
		disconnect("changed", p_callable);
	}
}

// ---- Copying and reloading ----

void Resource::reset_state() {
	resource_call_script_override(this, "_reset_state", nullptr);
}

Error Resource::copy_from(const Ref<Resource> &p_resource) {
	FAIL_IF_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	if (get_class() != p_resource->get_class()) {
		return ERR_INVALID_PARAMETER;
	}
	if (emit_changed_state == 0) {
		// Blocks emissions before `reset_state`, so that changes made by the reset and by the
		// property setters are gathered together. With three setters that each call
		// `emit_changed`, the state goes 1, 2, 2, 2 and listeners hear one signal.
		emit_changed_state = 1;
	}
	reset_state();

	List<PropertyInfo> properties;
	p_resource->get_property_list(&properties);
	for (const PropertyInfo &E : properties) {
		// Properties without the storage flag are skipped. The path is excluded by name as well,
		// since setting it here would make this resource compete with the source for the same
		// table entry.
		if (!(E.usage & PROPERTY_USAGE_STORAGE) || E.name == "resource_path") {
			continue;
		}
		set(E.name, p_resource->get(E.name));
	}

	const int32_t state = emit_changed_state;
	// The state must be reset before emitting, otherwise `emit_changed` would see a blocked
	// resource and merely note the emission again.
	emit_changed_state = 0;
	if (state == 2) {
		emit_changed();
	}
	return OK;
}

void Resource::reload_from_file() {
	const String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}
	// The cache has to be ignored here: a normal load of this path could hand back this very
	// resource instead of the file's current contents.
	const Ref<Resource> fresh = ResourceLoader::load(ResourceLoader::path_remap(path), get_class(), ResourceFormatLoader::CACHE_MODE_IGNORE);
	if (fresh.is_null()) {
		return;
	}
	// Copying into the existing object lets everyone who holds a reference see the new contents.
	// If the file now holds another class, `copy_from` returns an error and this resource keeps
	// its state.
	copy_from(fresh);
}

void Resource::setup_local_to_scene() {
	emit_signalp("setup_local_to_scene_requested", nullptr, 0);
	resource_call_script_override(this, "_setup_local_to_scene", nullptr);
}

RID Resource::get_rid() const {
	Variant ret;
	if (resource_call_script_override(this, "_get_rid", &ret)) {
		return ret;
	}
	return RID();
}

// ---- Duplication ----

Ref<Resource> Resource::duplicate(bool p_deep) const {
	DuplicateParams params;
	// With `p_deep` false the internal mode has no effect, because `_duplicate_recursive` requires
	// both. Sub-resources are then shared, except in properties flagged to be duplicated in any
	// case.
	params.deep = p_deep;
	params.subres_mode = RESOURCE_DEEP_DUPLICATE_INTERNAL;
	const DuplicatePassScope pass;
	return _duplicate(params);
}

Ref<Resource> Resource::duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode) const {
	// The MAX value is rejected because `_duplicate` reserves it for local-to-scene copies, which
	// choose sub-resources by another rule.
	FAIL_INDEX_V(p_deep_subresources_mode, RESOURCE_DEEP_DUPLICATE_MAX, Ref<Resource>());
	DuplicateParams params;
	params.deep = true;
	params.subres_mode = p_deep_subresources_mode;
	const DuplicatePassScope pass;
	return _duplicate(params);
}

Ref<Resource> Resource::_duplicate_deep_bind(DeepDuplicateMode p_deep_subresources_mode) const {
	return duplicate_deep(ResourceDeepDuplicateMode(p_deep_subresources_mode));
}

// For an array holding resource A twice, the first call opens the pass and copies A, and the
// second finds that copy in the table. Both slots of the new array thus refer to one object. A
// pass that is already running is joined instead of opening another.
Ref<Resource> Resource::_duplicate_from_variant(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const {
	if (p_recursion_count == 0) {
		// A resource that is itself the duplicated value needs no container pass. The mode matters
		// here for deep copies alone.
		return p_deep ? duplicate_deep(p_deep_subresources_mode) : duplicate(false);
	}
	if (thread_duplicate_remap_cache) {
		if (const Ref<Resource> *copy = thread_duplicate_remap_cache->getptr(Ref<Resource>(const_cast<Resource *>(this)))) {
			return *copy;
		}
	} else {
		// Lives until the container that started the duplication tears it down.
		thread_duplicate_remap_cache = memnew(DuplicateRemapCache);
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
	// A scene instance and a sub-resource mode are two competing rules for what to copy, so a call
	// may carry just one of them.
	FAIL_IF_V_MSG(p_params.local_scene && p_params.subres_mode != RESOURCE_DEEP_DUPLICATE_MAX, Ref<Resource>(), "Duplication for local-to-scene can't specify a deep duplicate mode.");

	List<PropertyInfo> properties;
	get_property_list(&properties);

	Ref<Resource> r;
	{
		// Creating the object can run constructors, which may duplicate resources themselves. With
		// the pointer cleared they start their own pass and cannot pick up half-filled copies from
		// this one.
		const DuplicatePassPause pause;
		const StringName class_name = get_class();
		if (ClassDB::can_instantiate(class_name)) {
			Object *made = ClassDB::instantiate(class_name);
			r = Object::cast_to<Resource>(made);
			// An instantiated object that turns out not to be a resource is owned by nobody and
			// has to be freed here.
			if (r.is_null() && made) {
				memdelete(made);
			}
		}
	}
	FAIL_IF_V(r.is_null(), Ref<Resource>());

	// Must come before the property loop. If A refers to B and B back to A, copying B then finds
	// the new A in the table and links to it; without the entry the two would copy each other
	// without end.
	_record_duplicate(r);
	if (p_params.local_scene) {
		r->local_scene = p_params.local_scene;
	}
	{
		const DuplicatePassPause pause;
		// The script is attached before the properties are set, because properties it declares do
		// not exist on the copy until then. The loop skips "script" for that reason, and the
		// script itself stays shared.
		r->set_script(get_script());
	}
	for (const PropertyInfo &E : properties) {
		if (!(E.usage & PROPERTY_USAGE_STORAGE) || E.name == "script") {
			continue;
		}
		Variant value;
		{
			const DuplicatePassPause pause;
			value = get(E.name);
		}
		// Runs with the pass visible, unlike the getter before it and the setter after it, since
		// nested copies must look up and record their entries in the same table.
		const Variant copy = _duplicate_recursive(value, p_params, E.usage);
		{
			const DuplicatePassPause pause;
			r->set(E.name, copy);
		}
	}
	return r;
}

// Without `deep`, containers are returned as the same shared container. With it they are rebuilt
// element by element, and whatever resources they hold are judged one at a time.
Variant Resource::_duplicate_recursive(const Variant &p_variant, const DuplicateParams &p_params, uint32_t p_usage) const {
	if (p_params.deep) {
		switch (p_variant.get_type()) {
			case Variant::PACKED_BYTE_ARRAY:
			case Variant::PACKED_INT32_ARRAY:
			case Variant::PACKED_INT64_ARRAY:
			case Variant::PACKED_FLOAT32_ARRAY:
			case Variant::PACKED_FLOAT64_ARRAY:
			case Variant::PACKED_STRING_ARRAY:
			case Variant::PACKED_VECTOR2_ARRAY:
			case Variant::PACKED_VECTOR3_ARRAY:
			case Variant::PACKED_COLOR_ARRAY:
			case Variant::PACKED_VECTOR4_ARRAY:
				// Packed arrays inside a variant are shared by reference, so returning the value
				// itself would let edits to the copy show in the source.
				return p_variant.duplicate();
			case Variant::ARRAY: {
				const Array source = p_variant;
				Array copy;
				if (source.is_typed()) {
					// The type has to be set while the new array is still empty, hence before
					// `resize`.
					copy.set_typed(source.get_typed_builtin(), source.get_typed_class_name(), source.get_typed_script());
				}
				copy.resize(source.size());
				for (int i = 0; i < source.size(); i++) {
					// Elements are passed a usage of 0, so the duplicate flags of the property
					// apply to a resource stored in it directly and not to resources inside its
					// container.
					copy[i] = _duplicate_recursive(source[i], p_params, 0);
				}
				return copy;
			}
			case Variant::DICTIONARY: {
				const Dictionary source = p_variant;
				Dictionary copy;
				if (source.is_typed()) {
					copy.set_typed(source.get_typed_key_builtin(), source.get_typed_key_class_name(), source.get_typed_key_script(), source.get_typed_value_builtin(), source.get_typed_value_class_name(), source.get_typed_value_script());
				}
				for (const Variant &key : source.keys()) {
					// Keys are copied too, so a resource used as a key and again as a value
					// becomes the same copy in both places.
					copy[_duplicate_recursive(key, p_params, 0)] = _duplicate_recursive(source[key], p_params, 0);
				}
				return copy;
			}
			default:
				break;
		}
	}

	if (p_variant.get_type() == Variant::OBJECT) {
		const Ref<Resource> sub(p_variant);
		if (sub.is_valid()) {
			bool copy_it = false;
			// The order of these tests is the precedence: property flags first, then the
			// resource's own local-to-scene setting in a scene pass, then the deep mode. An
			// unmatched mode leaves the resource shared.
			if (p_usage & PROPERTY_USAGE_ALWAYS_DUPLICATE) {
				copy_it = true;
			} else if (p_usage & PROPERTY_USAGE_NEVER_DUPLICATE) {
				copy_it = false;
			} else if (p_params.local_scene) {
				copy_it = sub->is_local_to_scene();
			} else if (p_params.subres_mode == RESOURCE_DEEP_DUPLICATE_ALL) {
				copy_it = p_params.deep && !sub->is_class("Script");
			} else if (p_params.subres_mode == RESOURCE_DEEP_DUPLICATE_INTERNAL) {
				copy_it = p_params.deep && sub->is_built_in() && !sub->is_class("Script");
			}
			if (copy_it) {
				if (thread_duplicate_remap_cache) {
					if (const Ref<Resource> *done = thread_duplicate_remap_cache->getptr(sub)) {
						return Variant(done->ptr());
					}
				}
				Ref<Resource> copy;
				if (p_params.local_scene) {
					// Passes on the table already in use, so the nested call works in the same
					// pass and restores the same pointer when it returns.
					copy = sub->duplicate_for_local_scene(p_params.local_scene, *thread_duplicate_remap_cache);
				} else {
					copy = sub->_duplicate(p_params);
				}
				// Covers overrides of `_duplicate` that do not record their copy themselves. A
				// failed copy is stored as null, so meeting the same source again gives null
				// without another attempt.
				if (thread_duplicate_remap_cache) {
					(*thread_duplicate_remap_cache)[sub] = copy;
				}
				return Variant(copy.ptr());
			}
		}
	}
	return p_variant;
}

void Resource::_record_duplicate(const Ref<Resource> &p_copy) const {
	// Needs a running pass. The table holds counted references, which keep sources and copies
	// alive until the pass ends.
	FAIL_IF_NULL(thread_duplicate_remap_cache);
	(*thread_duplicate_remap_cache)[Ref<Resource>(const_cast<Resource *>(this))] = p_copy;
}

// Copies without first looking in the table and replaces an existing entry, so a caller that may
// meet a resource twice has to check the table itself. Keeping one table across calls lets nodes
// of one instance share copied sub-resources.
Ref<Resource> Resource::duplicate_for_local_scene(Object *p_for_scene, DuplicateRemapCache &p_remap_cache) const {
	DuplicateRemapCache *saved = thread_duplicate_remap_cache;
	const bool saved_from_variant = thread_duplicate_remap_from_variant;
	thread_duplicate_remap_cache = &p_remap_cache;
	// The table belongs to the caller, so the flag is cleared to keep the container teardown from
	// deleting it.
	thread_duplicate_remap_from_variant = false;
	DuplicateParams params;
	params.deep = true;
	params.subres_mode = RESOURCE_DEEP_DUPLICATE_MAX;
	params.local_scene = p_for_scene;
	const Ref<Resource> copy = _duplicate(params);
	thread_duplicate_remap_cache = saved;
	thread_duplicate_remap_from_variant = saved_from_variant;
	return copy;
}

void Resource::configure_for_local_scene(Object *p_for_scene, DuplicateRemapCache &p_remap_cache) {
	List<PropertyInfo> properties;
	get_property_list(&properties);
	reset_local_to_scene();
	local_scene = p_for_scene;
	for (const PropertyInfo &E : properties) {
		if (!(E.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		HashSet<Ref<Resource>> found;
		_find_sub_resources(get(E.name), found);
		// The set removes repeats within one property, the remap table those across properties and
		// earlier calls. A sub-resource that is not local to scene ends the search there, and its
		// own contents are not visited.
		for (const Ref<Resource> &sub : found) {
			if (sub->is_local_to_scene() && !p_remap_cache.has(sub)) {
				sub->configure_for_local_scene(p_for_scene, p_remap_cache);
				// Mapping the resource to itself marks it as handled and makes a later lookup in
				// this table yield the original instead of a copy.
				p_remap_cache[sub] = sub;
			}
		}
	}
}

// Collects the resources found directly in a value or its containers but does not look into their
// properties. Objects that are not resources convert to a null reference and are left out.
void Resource::_find_sub_resources(const Variant &p_variant, HashSet<Ref<Resource>> &p_resources_found) {
	switch (p_variant.get_type()) {
		case Variant::ARRAY: {
			const Array a = p_variant;
			for (int i = 0; i < a.size(); i++) {
				_find_sub_resources(a[i], p_resources_found);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_variant;
			for (const Variant &key : d.keys()) {
				_find_sub_resources(key, p_resources_found);
				_find_sub_resources(d[key], p_resources_found);
			}
		} break;
		case Variant::OBJECT: {
			const Ref<Resource> r(p_variant);
			if (r.is_valid()) {
				p_resources_found.insert(r);
			}
		} break;
		default:
			break;
	}
}

// ---- Registration ----

void Resource::set_base_extension_entry() {
	ClassDB::add_resource_base_extension("res", get_class_static());
}

void Resource::_bind_methods() {
	// Scripts get two one-argument methods in place of the `p_take_over` parameter, so "set_path"
	// can never displace another resource.
	ClassDB::bind_method("set_path", &Resource::_set_path);
	ClassDB::bind_method("take_over_path", &Resource::_take_over_path);
	ClassDB::bind_method("get_path", &Resource::get_path);
	ClassDB::bind_method("set_path_cache", &Resource::set_path_cache);
	ClassDB::bind_method("set_name", &Resource::set_name);
	ClassDB::bind_method("get_name", &Resource::get_name);
	ClassDB::bind_method("get_rid", &Resource::get_rid);
	ClassDB::bind_method("set_local_to_scene", &Resource::set_local_to_scene);
	ClassDB::bind_method("is_local_to_scene", &Resource::is_local_to_scene);
	ClassDB::bind_method("setup_local_to_scene", &Resource::setup_local_to_scene);
	ClassDB::bind_method("reset_state", &Resource::reset_state);
	ClassDB::bind_method("set_id_for_path", &Resource::set_id_for_path);
	ClassDB::bind_method("get_id_for_path", &Resource::get_id_for_path);
	ClassDB::bind_method("is_built_in", &Resource::is_built_in);
	ClassDB::bind_static_method(get_class_static(), "generate_scene_unique_id", &Resource::generate_scene_unique_id);
	ClassDB::bind_method("set_scene_unique_id", &Resource::set_scene_unique_id);
	ClassDB::bind_method("get_scene_unique_id", &Resource::get_scene_unique_id);
	ClassDB::bind_method("emit_changed", &Resource::emit_changed);
	ClassDB::bind_method("duplicate", &Resource::duplicate, DEFVAL(false));
	ClassDB::bind_method("duplicate_deep", &Resource::_duplicate_deep_bind, DEFVAL(DEEP_DUPLICATE_INTERNAL));

	BIND_ENUM_CONSTANT(DEEP_DUPLICATE_NONE);
	BIND_ENUM_CONSTANT(DEEP_DUPLICATE_INTERNAL);
	BIND_ENUM_CONSTANT(DEEP_DUPLICATE_ALL);

	ADD_SIGNAL(MethodInfo("changed"));
	ADD_SIGNAL(MethodInfo("setup_local_to_scene_requested"));

	ClassDB::add_property_group(get_class_static(), "Resource", "resource_");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::BOOL, "resource_local_to_scene"), "set_local_to_scene", "is_local_to_scene");
	// Path and scene ID lack the storage flag, so the property loops of `copy_from` and
	// `_duplicate` leave them out. The name and the local-to-scene setting have default usage and
	// are carried over.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "resource_path", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "resource_name"), "set_name", "get_name");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "resource_scene_unique_id", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NONE), "set_scene_unique_id", "get_scene_unique_id");
}

Resource::Resource() :
		remapped_list(this) {}

Resource::~Resource() {
	if (!path_cache.is_empty()) {
		MutexLock lock(ResourceCache::lock);
		Resource **entry = ResourceCache::resources.getptr(path_cache);
		// The entry may belong to another resource, for instance when this one got its path from
		// `set_path_cache`. Erasing without the comparison would drop a resource that is still
		// alive.
		if (entry && *entry == this) {
			ResourceCache::resources.erase(path_cache);
		}
	}
	remapped_list.remove_from_list();
}

// ---- ResourceCache ----

Ref<Resource> ResourceCache::get_ref(const String &p_path) {
	// The table holds bare pointers, so finding the entry and taking a reference must happen under
	// one lock. The destructor removes its own entry under the same lock.
	MutexLock mutex_lock(lock);
	Resource **entry = resources.getptr(p_path);
	if (entry == nullptr) {
		return Ref<Resource>();
	}
	Resource *resource = *entry;
	// Taking a count fails once the count has reached zero.
	Ref<Resource> ref(resource);
	if (ref.is_null()) {
		// Its destruction has begun on some thread.
		resource->path_cache = String();
		// Dropping the dying entry frees the path at once for a new resource. The comparison in
		// the destructor then protects that newcomer's entry.
		resources.erase(p_path);
	}
	return ref;
}

bool ResourceCache::has(const String &p_path) {
	MutexLock mutex_lock(lock);
	Resource **entry = resources.getptr(p_path);
	if (entry == nullptr) {
		return false;
	}
	// Checks the count without taking a reference, so the answer may be outdated once the lock is
	// released. Code that goes on to use the resource should call `get_ref` and test the result.
	if ((*entry)->get_reference_count() == 0) {
		(*entry)->path_cache = String();
		resources.erase(p_path);
		return false;
	}
	return true;
}

int ResourceCache::get_cached_resource_count() {
	MutexLock mutex_lock(lock);
	return int(resources.size());
}

void ResourceCache::clear() {
	if (!resources.is_empty()) {
		const OS *os = OS::get_singleton();
		if (os && os->is_stdout_verbose()) {
			PRINT_ERROR(vformat("%d resources still in use at exit.", int(resources.size())));
			for (const auto &E : resources) {
				print_line(vformat("Resource still in use: %s (%s)", E.key, E.value->get_class()));
			}
		} else {
			PRINT_ERROR(vformat("%d resources still in use at exit (run with --verbose for details).", int(resources.size())));
		}
	}
	// Empties the table without freeing the resources. Those destroyed later find no entry under
	// their path and skip the removal.
	resources.clear();
}
