/*
 * Tests how resources are copied, how a path ties one to the global cache, and how ids, change
 * signals and the translation list behave. Copying works in passes: within a pass, a resource that
 * has been copied leads to the same copy wherever it is met again, which keeps shared
 * sub-resources shared and lets cycles end. The first tests make the passes visible with small
 * classes that write their own copy step; the later ones copy a sample by its properties. The
 * cache, the id seed and the remapped list are global, so tests clean up or compare with an
 * earlier count.
 */
#include "core/io/resource.h"

#include "core/variant/array.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A resource kind that can be copied. Its copy takes the same tag and, when deep, a copy of
// `items` made inside the running pass (below the top, as stored values are copied); every
// copy is counted.
class Sample : public Resource {
public:
	int tag = 0;
	Array items;
	// Shared by all samples, so a test sets it to 0 before it counts.
	static inline int copies_made = 0;

protected:
	Ref<Resource> _duplicate(const DuplicateParams &p_params) const override {
		Ref<Sample> copy;
		copy.instantiate();
		copies_made++;
		// Recorded before the items are copied, so an item that refers back to this resource finds
		// the copy instead of starting another.
		_record_duplicate(copy);
		copy->tag = tag;
		// Depth 1 marks the array as a value inside the running pass, not as the top of a copy of
		// its own. Without deep, both resources hold the same array.
		copy->items = p_params.deep ? items.recursive_duplicate(true, p_params.subres_mode, 1) : items;
		return copy;
	}
};

Ref<Sample> make_sample(int p_tag) {
	Ref<Sample> sample;
	sample.instantiate();
	sample->tag = p_tag;
	return sample;
}

} // namespace

// The modes run from 0 to 2, so MAX, which is 3, is the first value out of range. It gives a null
// reference and one error, not a copy in some other mode.
TEST(Resource, DeepModeOutsideTheRangeIsRefused) {
	const Ref<Sample> sample = make_sample(1);
	ErrorCapture ec;
	EXPECT_TRUE(sample->duplicate_deep(RESOURCE_DEEP_DUPLICATE_MAX).is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "duplicate_deep");
	EXPECT_EQ(ec.last().error, "Index p_deep_subresources_mode = 3 is out of bounds (RESOURCE_DEEP_DUPLICATE_MAX = 3).");

	ec.clear();
	const Ref<Resource> copy = sample->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy.ptr(), sample.ptr());
	EXPECT_TRUE(ec.empty());
}

// Copying a container calls _duplicate_from_variant for the resources it meets. The pass opened
// below the top therefore stays open between calls, whatever their depth, until the teardown ends
// it. A teardown that was left out would make the next container copy hand out old copies.
TEST(Resource, ContainerPassKeepsOneCopyPerResourceUntilTornDown) {
	const Ref<Sample> sample = make_sample(2);
	Sample::copies_made = 0;
	const Ref<Resource> first = sample->_duplicate_from_variant(true, RESOURCE_DEEP_DUPLICATE_ALL, 1);
	const Ref<Resource> again = sample->_duplicate_from_variant(true, RESOURCE_DEEP_DUPLICATE_ALL, 3);
	EXPECT_EQ(first, again);
	EXPECT_EQ(Sample::copies_made, 1);

	Resource::_teardown_duplicate_from_variant();
	Resource::_teardown_duplicate_from_variant(); // No pass runs: nothing happens.
	const Ref<Resource> after = sample->_duplicate_from_variant(true, RESOURCE_DEEP_DUPLICATE_ALL, 1);
	// `first` is still held, so its address cannot be used again and the inequality proves a new
	// object.
	EXPECT_NE(after, first);
	EXPECT_EQ(Sample::copies_made, 2);
	Resource::_teardown_duplicate_from_variant();

	// At depth 0 the resource itself is the value: a pass of its own, nothing left behind.
	const Ref<Resource> own = sample->_duplicate_from_variant(false, RESOURCE_DEEP_DUPLICATE_NONE, 0);
	const Ref<Resource> own_again = sample->_duplicate_from_variant(false, RESOURCE_DEEP_DUPLICATE_NONE, 0);
	EXPECT_NE(own, own_again);
}

TEST(Resource, SubResourceMetTwiceInOnePassIsCopiedOnce) {
	const Ref<Sample> shared = make_sample(3);
	const Ref<Sample> owner = make_sample(4);
	const Variant held(shared.ptr());
	// The same resource sits in the outer array and again one array deeper.
	owner->items = Array{ held, Array{ held } };

	Sample::copies_made = 0;
	const Ref<Resource> copy = owner->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	ASSERT_TRUE(copy.is_valid());
	const Array items = static_cast<Sample *>(copy.ptr())->items;
	Object *first = items[0];
	Object *nested = Array(items[1])[0];
	EXPECT_NE(first, shared.ptr());
	EXPECT_EQ(first, nested);
	// One copy of the owner and one of the shared sample; 3 would mean the nested place made its
	// own.
	EXPECT_EQ(Sample::copies_made, 2);
}

TEST(Resource, ContainerTeardownNeverEndsAPassOnTheStack) {
	// A copy whose own code deep-copies a container from the top: the container's teardown
	// must leave the copy's running pass alone.
	class Copier : public Resource {
	public:
		Array items;

	protected:
		Ref<Resource> _duplicate(const DuplicateParams &p_params) const override {
			Ref<Copier> copy;
			copy.instantiate();
			_record_duplicate(copy);
			// This container copy starts at the top and so ends with a teardown, while the outer
			// copy is still being made.
			copy->items = items.duplicate_deep(p_params.subres_mode);
			_record_duplicate(copy); // The pass is still there.
			return copy;
		}
	};
	Ref<Copier> copier;
	copier.instantiate();
	copier->items = array_of({ array_of({ 1 }) }); // Not `Array{ Array{ 1 } }`: clang reads it as a copy.
	ErrorCapture ec;
	const Ref<Resource> copy = copier->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	EXPECT_TRUE(copy.is_valid());
	EXPECT_TRUE(ec.empty());
}

// ---- Paths and the cache ----

class ResourceCacheTest : public ResourceSystemTest {};

// A cached path belongs to one resource at a time. set_path on a path that is taken is refused and
// leaves the caller without one, while _take_over_path moves the entry and empties the old owner's
// path. Only a real change is counted: b goes to 1 with the takeover and to 2 with the empty path.
TEST_F(ResourceCacheTest, PathsOwnTheirCacheEntry) {
	const Ref<ResourceSample> a = make_resource_sample(1);
	const Ref<ResourceSample> b = make_resource_sample(2);
	a->set_path("res://a.tres");
	a->set_path("res://a.tres"); // The same path: nothing happens.
	EXPECT_EQ(a->path_changed_calls, 1);
	EXPECT_EQ(ResourceCache::get_ref("res://a.tres"), a);
	EXPECT_TRUE(ResourceCache::has("res://a.tres"));

	ErrorCapture ec;
	b->set_path("res://a.tres");
	EXPECT_EQ(ec.last().message, "Another resource is loaded from path 'res://a.tres' (possible cyclic resource inclusion).");
	EXPECT_TRUE(b->get_path().is_empty());
	EXPECT_EQ(b->path_changed_calls, 0);
	EXPECT_EQ(ResourceCache::get_ref("res://a.tres"), a);

	b->_take_over_path("res://a.tres");
	EXPECT_EQ(utf8_of(b->get_path()), "res://a.tres");
	EXPECT_TRUE(a->get_path().is_empty());
	EXPECT_EQ(a->path_changed_calls, 1); // Not told it lost the path.
	EXPECT_EQ(ResourceCache::get_ref("res://a.tres"), b);

	// An empty path leaves the cache and is still a change.
	b->set_path("");
	EXPECT_FALSE(ResourceCache::has("res://a.tres"));
	EXPECT_EQ(b->path_changed_calls, 2);
}

TEST_F(ResourceCacheTest, DestroyingAResourceLeavesAnotherOnesEntry) {
	// The cache is global and may hold entries from elsewhere, so the test checks the difference.
	const int before = ResourceCache::get_cached_resource_count();
	const Ref<ResourceSample> cached = make_resource_sample(1);
	cached->set_path("res://shared.tres");
	{
		const Ref<ResourceSample> uncached = make_resource_sample(2);
		// Gives the resource its path without entering it in the cache. Two objects now carry the
		// same path but only `cached` owns the entry, so a resource that is destroyed must not
		// remove an entry by path alone.
		uncached->set_path_cache("res://shared.tres");
		EXPECT_EQ(utf8_of(uncached->get_path()), "res://shared.tres");
	}
	EXPECT_EQ(ResourceCache::get_ref("res://shared.tres"), cached);
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), before + 1);
	{
		const Ref<ResourceSample> gone = make_resource_sample(3);
		gone->set_path("res://gone.tres");
	}
	EXPECT_FALSE(ResourceCache::has("res://gone.tres"));
	EXPECT_TRUE(ResourceCache::get_ref("res://gone.tres").is_null());
}

TEST_F(ResourceCacheTest, ShutDownReportsWhatIsStillAlive) {
	TestOS os;
	{
		ErrorCapture quiet;
		ResourceCache::clear(); // Whatever other tests left.
	}
	// These references keep the three resources alive, which is what the cache has to report when
	// it is cleared.
	Ref<ResourceSample> alive[3];
	for (int i = 0; i < 3; i++) {
		alive[i] = make_resource_sample(i);
		alive[i]->set_path(vformat("res://left_%d.tres", i));
	}
	{
		ErrorCapture ec;
		ResourceCache::clear();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "3 resources still in use at exit (run with --verbose for details).");
	}
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	for (int i = 0; i < 3; i++) {
		// Setting the path a resource already has does nothing, so the empty path in between makes
		// sure the next call enters it in the cache again.
		alive[i]->set_path(String());
		alive[i]->set_path(vformat("res://left_%d.tres", i));
	}
	os.set_verbose_stdout(true);
	ErrorCapture ec;
	ResourceCache::clear();
	// Switched off before the assertions, because a failing ASSERT leaves the test at once.
	os.set_verbose_stdout(false);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "3 resources still in use at exit.");
}

TEST(ResourceIdentity, BuiltInPaths) {
	const struct {
		const char *path;
		bool built_in;
	} cases[] = {
		{ "", true },
		{ "res://a.tscn::Resource_x1", true },
		{ "local://3", true },
		{ "res://a.tres", false },
		{ "user://save.res", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		Ref<Resource> r;
		r.instantiate();
		r->set_path_cache(c.path);
		EXPECT_EQ(r->is_built_in(), c.built_in);
	}
	Ref<Resource> r;
	r.instantiate();
	// The getter gives an empty text even right after the setter, so callers cannot rely on
	// reading such an id back.
	r->set_id_for_path("res://a", "x");
	EXPECT_TRUE(r->get_id_for_path("res://a").is_empty());
}

// An id has five characters out of 34: the letters a to y and the digits 0 to 8. One id proves
// little about a random choice, hence the 200 rounds. The same seed must give the same ids in the
// same order.
TEST(ResourceIdentity, SceneUniqueIds) {
	for (int i = 0; i < 200; i++) {
		const String id = Resource::generate_scene_unique_id();
		ASSERT_EQ(id.length(), 5);
		for (int j = 0; j < id.length(); j++) {
			const char32_t c = id[j];
			ASSERT_TRUE((c >= 'a' && c <= 'y') || (c >= '0' && c <= '8')) << utf8_of(id);
		}
	}
	Resource::seed_scene_unique_id(1234);
	const String first = Resource::generate_scene_unique_id();
	const String second = Resource::generate_scene_unique_id();
	Resource::seed_scene_unique_id(1234);
	EXPECT_EQ(Resource::generate_scene_unique_id(), first);
	EXPECT_EQ(Resource::generate_scene_unique_id(), second);
	// The seed is shared by the process, so this keeps later tests from going on with the sequence
	// of 1234.
	Resource::seed_scene_unique_id(0);

	Ref<Resource> r;
	r.instantiate();
	r->set_scene_unique_id("Abc_9");
	EXPECT_EQ(utf8_of(r->get_scene_unique_id()), "Abc_9");
	r->set_scene_unique_id("");
	EXPECT_TRUE(r->get_scene_unique_id().is_empty());
	ErrorCapture ec;
	// The hyphen is not allowed. The setter neither takes the text nor stays at the empty id from
	// before, but ends up with another id of five characters.
	r->set_scene_unique_id("a-b");
	EXPECT_EQ(ec.last().error, "Condition \"!is_valid\" is true.");
	EXPECT_EQ(ec.last().message, "The scene unique ID must contain only letters, numbers, and underscores.");
	EXPECT_EQ(r->get_scene_unique_id().length(), 5);
	EXPECT_NE(utf8_of(r->get_scene_unique_id()), "a-b");
}

namespace {

// The Callable names its method by text, so on_changed must be bound and the class registered
// before it is connected.
class ChangedListener : public Object {
	NMCLASS(ChangedListener, Object);

public:
	int count = 0;
	void on_changed() { count++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_changed", &ChangedListener::on_changed); }
};

} // namespace

TEST_F(ResourceCacheTest, CopyFromTakesStoredPropertiesAndEmitsOnce) {
	static const bool registered = [] {
		ClassDB::register_class<ChangedListener>();
		return true;
	}();
	(void)registered;
	// A plain Object is not reference counted and must be freed by hand. `target` lives longer, so
	// the listener is disconnected before that.
	ChangedListener *listener = memnew(ChangedListener);
	const Ref<ResourceSample> target = make_resource_sample(1, "old");
	target->set_path("res://target.tres");
	target->connect_changed(Callable(listener, "on_changed"));
	target->connect_changed(Callable(listener, "on_changed")); // One connection.

	const Ref<ResourceSample> source = make_resource_sample(7, "new");
	source->set_name("named");
	source->items = Array{ 1, 2 };
	source->set_path_cache("res://source.tres");

	// The copy changes several properties but resets the target once and holds the signal back to
	// a single emission. The path stays, since otherwise two resources would claim the same one.
	EXPECT_EQ(target->copy_from(source), OK);
	EXPECT_EQ(target->value, 7);
	EXPECT_EQ(utf8_of(target->text), "new");
	EXPECT_EQ(utf8_of(target->get_name()), "named");
	EXPECT_EQ(target->items.size(), 2);
	EXPECT_EQ(utf8_of(target->get_path()), "res://target.tres"); // Never the path.
	EXPECT_EQ(target->reset_calls, 1);
	EXPECT_EQ(listener->count, 1); // Several setters changed it: one emission.

	target->emit_changed();
	EXPECT_EQ(listener->count, 2);

	// A plain Resource is not of the target's class, so it is refused; null gets the same code and
	// an error message as well.
	Ref<Resource> other;
	other.instantiate();
	EXPECT_EQ(target->copy_from(other), ERR_INVALID_PARAMETER);
	ErrorCapture ec;
	EXPECT_EQ(target->copy_from(Ref<Resource>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Condition \"p_resource.is_null()\" is true. Returning: ERR_INVALID_PARAMETER");

	target->disconnect_changed(Callable(listener, "on_changed"));
	target->disconnect_changed(Callable(listener, "on_changed")); // Not connected: nothing.
	target->emit_changed();
	EXPECT_EQ(listener->count, 2);
	memdelete(listener);
}

// New resources go to the head: b is added after a and stands first, and adding a again does not
// move it. The list leads to the resources themselves without keeping them alive, so one that is
// destroyed has to take itself out.
TEST_F(ResourceCacheTest, TranslationRemapListFollowsTheResource) {
	const Ref<ResourceSample> a = make_resource_sample(1);
	{
		const Ref<ResourceSample> b = make_resource_sample(2);
		a->set_as_translation_remapped(true);
		b->set_as_translation_remapped(true);
		a->set_as_translation_remapped(true); // Already in it: nothing.
		EXPECT_EQ(ResourceLoader::remapped_list.first()->self(), b.ptr());
	}
	// The head went with its resource.
	ASSERT_NE(ResourceLoader::remapped_list.first(), nullptr);
	EXPECT_EQ(ResourceLoader::remapped_list.first()->self(), a.ptr());
	a->set_as_translation_remapped(false);
	EXPECT_TRUE(ResourceLoader::remapped_list.is_empty());
}

// ---- Duplication by property list ----

class ResourceDuplicateTest : public ResourceSystemTest {};

TEST_F(ResourceDuplicateTest, ShallowAndDeepCopies) {
	// With no path this one counts as built in, while the next gets a file of its own. It is
	// placed in the array, the dictionary and the property of the owner, so a deep copy has to use
	// one copy in all three.
	const Ref<ResourceSample> built_in = make_resource_sample(1);
	const Ref<ResourceSample> external = make_resource_sample(2);
	external->set_path("res://external.tres");
	const Ref<ResourceSample> owner = make_resource_sample(3, "owner");
	owner->items = Array{ Variant(built_in.ptr()), Variant(external.ptr()) };
	owner->table["k"] = Variant(built_in.ptr());
	owner->child = built_in;

	// Shallow: containers and sub-resources are shared.
	const Ref<ResourceSample> shallow = owner->duplicate();
	ASSERT_TRUE(shallow.is_valid());
	EXPECT_EQ(shallow->value, 3);
	EXPECT_EQ(utf8_of(shallow->text), "owner");
	EXPECT_TRUE(shallow->items.is_same_instance(owner->items));
	EXPECT_EQ(shallow->child, built_in);

	// Deep (internal): new containers; the built-in sub-resource copied once for all its
	// places; the one in its own file shared.
	const Ref<ResourceSample> deep = owner->duplicate(true);
	ASSERT_TRUE(deep.is_valid());
	EXPECT_FALSE(deep->items.is_same_instance(owner->items));
	const Ref<Resource> copied = deep->child;
	EXPECT_NE(copied, built_in);
	EXPECT_EQ(Ref<ResourceSample>(copied)->value, 1);
	EXPECT_EQ(static_cast<Object *>(deep->items[0]), copied.ptr());
	EXPECT_EQ(static_cast<Object *>(deep->table["k"]), copied.ptr());
	EXPECT_EQ(static_cast<Object *>(deep->items[1]), external.ptr());

	// All: every sub-resource copied. None: containers copied, sub-resources shared.
	const Ref<ResourceSample> all = owner->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	// Only this mode copies a resource that has its own file; the internal mode above shared it.
	EXPECT_NE(static_cast<Object *>(all->items[1]), external.ptr());
	const Ref<ResourceSample> none = owner->duplicate_deep(RESOURCE_DEEP_DUPLICATE_NONE);
	EXPECT_FALSE(none->items.is_same_instance(owner->items));
	EXPECT_EQ(none->child, built_in);
	EXPECT_EQ(static_cast<Object *>(none->items[1]), external.ptr());
}

// Two properties override the mode that was asked for: `always` is copied even in a shallow copy,
// and `never` is shared even with ALL.
TEST_F(ResourceDuplicateTest, UsageFlagsAndCycles) {
	const Ref<ResourceSample> owner = make_resource_sample(1);
	const Ref<ResourceSample> always = make_resource_sample(2);
	const Ref<ResourceSample> never = make_resource_sample(3);
	owner->always = always;
	owner->never = never;
	const Ref<ResourceSample> shallow = owner->duplicate();
	EXPECT_NE(shallow->always, always); // Copied even by a shallow copy.
	const Ref<ResourceSample> all = owner->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	EXPECT_EQ(all->never, never); // Shared even by a full copy.

	// A sub-resource that refers back to its owner: with ALL the copy refers to the owner's
	// copy; with INTERNAL and an owner in its own file, to the owner itself.
	const Ref<ResourceSample> sub = make_resource_sample(4);
	owner->child = sub;
	sub->child = owner;
	// The owner's copy is recorded first, then `sub` is copied, and its reference back finds that
	// record. Without it the two would copy each other without end.
	const Ref<ResourceSample> cycle_all = owner->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	EXPECT_EQ(Ref<ResourceSample>(cycle_all->child)->child, cycle_all);
	owner->set_path("res://owner.tres");
	// `sub` has no path and is copied, but the owner now has a file. The reference back is
	// therefore treated like one to any external resource and keeps the original, even though the
	// owner is the one being copied.
	const Ref<ResourceSample> cycle_internal = owner->duplicate(true);
	EXPECT_EQ(Ref<ResourceSample>(cycle_internal->child)->child, owner);
	sub->child = Ref<Resource>(); // Break the reference cycle.
}

TEST_F(ResourceDuplicateTest, LocalSceneCopies) {
	Object *scene = memnew(Object);
	const Ref<ResourceSample> shared_local = make_resource_sample(1);
	shared_local->set_local_to_scene(true);
	const Ref<ResourceSample> plain_sub = make_resource_sample(2);
	const Ref<ResourceSample> a = make_resource_sample(3);
	const Ref<ResourceSample> b = make_resource_sample(4);
	a->child = shared_local;
	a->items = Array{ Variant(plain_sub.ptr()) };
	b->child = shared_local;

	// One map serves all copies made for a scene instance. The call for a enters the copy of
	// shared_local and the call for b finds it there; with a map for each call the two would end
	// up with separate copies.
	Resource::DuplicateRemapCache remap;
	const Ref<ResourceSample> a_copy = a->duplicate_for_local_scene(scene, remap);
	const Ref<ResourceSample> b_copy = b->duplicate_for_local_scene(scene, remap);
	ASSERT_TRUE(a_copy.is_valid());
	ASSERT_TRUE(b_copy.is_valid());
	EXPECT_NE(a_copy->child, shared_local);
	EXPECT_EQ(a_copy->child, b_copy->child); // One copy for the instance.
	EXPECT_EQ(static_cast<Object *>(a_copy->items[0]), plain_sub.ptr()); // Not local: shared.
	EXPECT_EQ(a_copy->get_local_scene(), scene);
	EXPECT_EQ(Ref<Resource>(a_copy->child)->get_local_scene(), scene);

	// A local-scene pass may not name a deep mode.
	ErrorCapture ec;
	class Probe : public ResourceSample {
	public:
		Ref<Resource> call(const DuplicateParams &p_params) const { return _duplicate(p_params); }
	};
	Resource::DuplicateParams params;
	params.local_scene = scene;
	params.subres_mode = RESOURCE_DEEP_DUPLICATE_ALL;
	EXPECT_TRUE(static_cast<const Probe *>(a.ptr())->call(params).is_null());
	EXPECT_EQ(ec.last().message, "Duplication for local-to-scene can't specify a deep duplicate mode.");

	// Configuring makes no copies.
	Resource::DuplicateRemapCache configured;
	a->configure_for_local_scene(scene, configured);
	EXPECT_EQ(a->get_local_scene(), scene);
	EXPECT_EQ(shared_local->get_local_scene(), scene);
	ASSERT_TRUE(configured.has(shared_local));
	// Configuring enters a local resource as its own counterpart, where duplicating would enter a
	// copy. A sub-resource that is not local to the scene stays out of the map.
	EXPECT_EQ(configured[shared_local], shared_local);
	EXPECT_FALSE(configured.has(plain_sub));
	memdelete(scene);
}
