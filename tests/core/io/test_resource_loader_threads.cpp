// Loads on several threads and on the worker pool: one load per path, separate loads when the
// cache is ignored, script-facing requests with status and progress, and cyclic loads that end
// with ERR_BUSY instead of waiting forever.

#include "core/io/resource_loader.h"
#include "core/io/resource_registration.h"
#include "core/object/worker_thread_pool.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "tests/core/io/resource_sample.h"
#include "tests/test_utils.h"
#include "tests/test_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A loader of ".mem" paths that reads nothing: each load makes a ResourceSample whose value
// counts the loads, after an optional sleep, and loads the paths listed as its dependencies
// (into `items`). The dependency table is set before any load starts.
class MemoryLoader : public ResourceFormatLoader {
public:
	std::atomic<int> loads{ 0 };
	std::atomic<int> delay_ms{ 0 };
	HashMap<String, Vector<String>> dependencies;
	// When set, dependencies load on the loading thread itself (as file formats load what a
	// file refers to), so a dependency's task shares the pool task of the load that needs it.
	bool dependencies_on_loading_thread = false;
	// Posted when a load begins; a test can wait for it.
	Semaphore started;
	// When valid, each loaded resource connects it to its "changed" and emits once while it
	// loads (on a loading thread both go to the load task).
	Callable on_changed;

	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("mem"); }
	bool handles_type(const String &p_type) const override { return ClassDB::is_parent_class("ResourceSample", p_type); }

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) override {
		(void)p_original_path;
		(void)p_use_sub_threads;
		const int number = ++loads;
		started.post();
		ResourceLoader::set_progress(r_progress, 0.5f);
		if (delay_ms.load() > 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms.load()));
		}
		Ref<ResourceSample> sample;
		sample.instantiate();
		sample->value = number;
		if (on_changed.is_valid()) {
			sample->connect_changed(on_changed);
			sample->emit_changed();
		}
		if (const Vector<String> *deps = dependencies.getptr(p_path)) {
			for (const String &dep : *deps) {
				Error err = OK;
				Ref<Resource> res;
				if (dependencies_on_loading_thread) {
					const Ref<ResourceLoader::LoadToken> token = ResourceLoader::_load_start(dep, String(), ResourceLoader::LOAD_ON_CALLING_THREAD, p_cache_mode);
					res = token.is_valid() ? ResourceLoader::_load_complete(*token.ptr(), &err) : Ref<Resource>();
				} else {
					res = ResourceLoader::load(dep, String(), p_cache_mode, &err);
				}
				if (err != OK) {
					if (r_error) {
						*r_error = err;
					}
					return Ref<Resource>();
				}
				sample->items.push_back(Variant(res.ptr()));
			}
		}
		return sample;
	}
};

class ThreadsChangedListener : public Object {
	NMCLASS(ThreadsChangedListener, Object);

public:
	std::atomic<int> calls{ 0 };
	void on_changed() { calls++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_changed", &ThreadsChangedListener::on_changed); }
};

} // namespace

class ResourceLoaderThreadsTest : public testing::Test {
protected:
	void SetUp() override {
		pool.init(4, 0.3f);
		register_resource_types();
		static const bool registered = [] {
			ClassDB::register_class<ResourceSample>();
			ClassDB::register_class<ThreadsChangedListener>();
			return true;
		}();
		(void)registered;
		loader.instantiate();
		ResourceLoader::add_resource_format_loader(loader);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		unregister_resource_types();
		pool.finish();
	}

	WorkerThreadPool pool{ true };
	Ref<MemoryLoader> loader;
};

TEST_F(ResourceLoaderThreadsTest, TwoThreadsLoadingOnePathShareOneLoad) {
	Watchdog watchdog(60);
	loader->delay_ms = 100;
	Ref<Resource> results[2];
	std::thread first([&] { results[0] = ResourceLoader::load("res://one.mem"); });
	loader->started.wait(); // The first load runs.
	std::thread second([&] { results[1] = ResourceLoader::load("res://one.mem"); });
	first.join();
	second.join();
	ASSERT_TRUE(results[0].is_valid());
	EXPECT_EQ(results[0], results[1]);
	EXPECT_EQ(loader->loads.load(), 1);
	EXPECT_EQ(ResourceCache::get_ref("res://one.mem"), results[0]);
}

TEST_F(ResourceLoaderThreadsTest, IgnoringTheCacheWhileALoadRunsGivesASecondObject) {
	Watchdog watchdog(60);
	loader->delay_ms = 100;
	Ref<Resource> cached;
	Ref<Resource> separate;
	std::thread first([&] { cached = ResourceLoader::load("res://two.mem"); });
	loader->started.wait();
	std::thread second([&] { separate = ResourceLoader::load("res://two.mem", "", ResourceFormatLoader::CACHE_MODE_IGNORE); });
	first.join();
	second.join();
	ASSERT_TRUE(cached.is_valid());
	ASSERT_TRUE(separate.is_valid());
	EXPECT_NE(cached, separate);
	EXPECT_EQ(loader->loads.load(), 2);
	EXPECT_EQ(ResourceCache::get_ref("res://two.mem"), cached);
}

TEST_F(ResourceLoaderThreadsTest, ScriptRequestsReportStatusAndAreCollectedOncePerRequest) {
	Watchdog watchdog(60);
	float progress = -1.0f;
	EXPECT_EQ(ResourceLoader::load_threaded_get_status("res://never.mem", &progress), ResourceLoader::THREAD_LOAD_INVALID_RESOURCE);
	EXPECT_EQ(progress, -1.0f);

	loader->delay_ms = 50;
	ASSERT_EQ(ResourceLoader::load_threaded_request("res://req.mem"), OK);
	ASSERT_EQ(ResourceLoader::load_threaded_request("res://req.mem"), OK);
	ResourceLoader::ThreadLoadStatus status = ResourceLoader::load_threaded_get_status("res://req.mem", &progress);
	EXPECT_TRUE(status == ResourceLoader::THREAD_LOAD_IN_PROGRESS || status == ResourceLoader::THREAD_LOAD_LOADED);
	EXPECT_GE(progress, 0.0f);
	float last = progress;
	while (status == ResourceLoader::THREAD_LOAD_IN_PROGRESS) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		status = ResourceLoader::load_threaded_get_status("res://req.mem", &progress);
		EXPECT_GE(progress, last); // Never goes down.
		last = progress;
	}
	EXPECT_EQ(status, ResourceLoader::THREAD_LOAD_LOADED);
	EXPECT_EQ(progress, 1.0f);

	Error err = FAILED;
	const Ref<Resource> first = ResourceLoader::load_threaded_get("res://req.mem", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(ResourceLoader::load_threaded_get_status("res://req.mem"), ResourceLoader::THREAD_LOAD_LOADED);
	EXPECT_EQ(ResourceLoader::load_threaded_get("res://req.mem", &err), first);
	EXPECT_EQ(ResourceLoader::load_threaded_get("res://req.mem", &err), Ref<Resource>());
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_EQ(loader->loads.load(), 1);

	// Already in the cache: loaded at once, no pool task.
	ASSERT_EQ(ResourceLoader::load_threaded_request("res://req.mem"), OK);
	EXPECT_EQ(ResourceLoader::load_threaded_get_status("res://req.mem", &progress), ResourceLoader::THREAD_LOAD_LOADED);
	EXPECT_EQ(progress, 1.0f);
	EXPECT_EQ(ResourceLoader::load_threaded_get("res://req.mem"), first);
	EXPECT_EQ(loader->loads.load(), 1);
}

TEST_F(ResourceLoaderThreadsTest, NestedLoadsCountTowardsProgress) {
	Watchdog watchdog(60);
	loader->dependencies["res://parent.mem"] = { "res://kid_a.mem", "res://kid_b.mem" };
	ASSERT_EQ(ResourceLoader::load_threaded_request("res://parent.mem", "", true), OK);
	float progress = 0.0f;
	while (ResourceLoader::load_threaded_get_status("res://parent.mem", &progress) == ResourceLoader::THREAD_LOAD_IN_PROGRESS) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	const Ref<ResourceSample> parent = ResourceLoader::load_threaded_get("res://parent.mem");
	ASSERT_TRUE(parent.is_valid());
	EXPECT_EQ(parent->items.size(), 2);
	EXPECT_EQ(progress, 1.0f);
	EXPECT_EQ(loader->loads.load(), 3);
}

TEST_F(ResourceLoaderThreadsTest, CyclicLoadsEndWithBusyOnEveryRoad) {
	Watchdog watchdog(60);
	loader->dependencies["res://self.mem"] = { "res://self.mem" };
	loader->dependencies["res://ping.mem"] = { "res://pong.mem" };
	loader->dependencies["res://pong.mem"] = { "res://ping.mem" };

	struct Road {
		const char *name;
		const char *path;
		bool threaded;
	};
	const Road roads[] = {
		{ "self, calling thread", "res://self.mem", false },
		{ "self, pool", "res://self.mem", true },
		{ "two files, calling thread", "res://ping.mem", false },
		{ "two files, pool", "res://ping.mem", true },
	};
	for (const Road &road : roads) {
		SCOPED_TRACE(road.name);
		ErrorCapture ec;
		Error err = OK;
		Ref<Resource> res;
		if (road.threaded) {
			ASSERT_EQ(ResourceLoader::load_threaded_request(road.path), OK);
			res = ResourceLoader::load_threaded_get(road.path, &err);
		} else {
			res = ResourceLoader::load(road.path, "", ResourceFormatLoader::CACHE_MODE_REUSE, &err);
		}
		EXPECT_TRUE(res.is_null());
		EXPECT_EQ(err, ERR_BUSY);
		EXPECT_FALSE(ResourceCache::has(road.path));
	}
}

// Many requests at once whose dependencies load inside their pool tasks, some dependencies
// shared: every path loads once, every request gets its result, and no pool task is waited for
// twice (the pool would report the second wait).
TEST_F(ResourceLoaderThreadsTest, ManyRequestsSharingPoolTasksEachCompleteOnce) {
	Watchdog watchdog(120);
	constexpr int parent_count = 48;
	constexpr int shared_count = 6;
	// Four loads at once (the fixture's pool runs one), each long enough for the others to
	// want the shared dependency it is loading.
	pool.finish();
	pool.init(5, 1.0f);
	ASSERT_EQ(pool.get_low_priority_limit(), 4u);
	loader->delay_ms = 2;
	loader->dependencies_on_loading_thread = true;
	for (int i = 0; i < parent_count; i++) {
		loader->dependencies["res://parent_" + itos(i) + ".mem"] = { "res://shared_" + itos(i % shared_count) + ".mem", "res://own_" + itos(i) + ".mem" };
	}
	ErrorCapture ec;
	std::vector<Ref<ResourceSample>> parents;
	{
		for (int i = 0; i < parent_count; i++) {
			ASSERT_EQ(ResourceLoader::load_threaded_request("res://parent_" + itos(i) + ".mem"), OK);
		}
		// Another thread (not the main one, which polls instead of waiting) also asks for the
		// shared dependencies, most of them already loading inside a parent's pool task: it
		// waits for that pool task, which then counts as waited for when the parent is
		// collected.
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		std::atomic<int> shared_loaded{ 0 };
		std::thread other([&] {
			for (int i = 0; i < shared_count; i++) {
				if (ResourceLoader::load_threaded_request("res://shared_" + itos(i) + ".mem") == OK) {
					shared_loaded += ResourceLoader::load_threaded_get("res://shared_" + itos(i) + ".mem").is_valid() ? 1 : 0;
				}
			}
		});
		other.join();
		EXPECT_EQ(shared_loaded.load(), shared_count);
		for (int i = 0; i < parent_count; i++) {
			Error err = FAILED;
			const Ref<ResourceSample> parent = ResourceLoader::load_threaded_get("res://parent_" + itos(i) + ".mem", &err);
			EXPECT_EQ(err, OK) << i;
			ASSERT_TRUE(parent.is_valid()) << i;
			ASSERT_EQ(parent->items.size(), 2) << i;
			parents.push_back(parent);
		}
	}
	EXPECT_EQ(loader->loads.load(), parent_count * 2 + shared_count);
	// Parents that share a dependency hold the same object.
	for (int i = shared_count; i < parent_count; i++) {
		EXPECT_EQ(parents[i]->items[0].get_validated_object(), parents[i % shared_count]->items[0].get_validated_object()) << i;
	}
	// (This fixture has no file back end: the remap look-ups report that, and only that.)
	for (const ErrorCapture::Report &r : ec.reports()) {
		for (const std::string &text : { r.error, r.message }) {
			EXPECT_EQ(text.find("Invalid Task ID"), std::string::npos) << text;
			EXPECT_EQ(text.find("Bug in ResourceLoader"), std::string::npos) << text;
		}
	}
}

TEST_F(ResourceLoaderThreadsTest, ChangedConnectionsMadeOnALoadingThreadArriveWithTheResult) {
	Watchdog watchdog(60);
	ThreadsChangedListener *listener = memnew(ThreadsChangedListener);
	loader->on_changed = Callable(listener, "on_changed");
	Thread::claim_main_id(); // This test's thread collects as the main thread.

	ASSERT_EQ(ResourceLoader::load_threaded_request("res://conn.mem"), OK);
	const Ref<ResourceSample> res = ResourceLoader::load_threaded_get("res://conn.mem");
	ASSERT_TRUE(res.is_valid());
	// The emission during the load reached the recorded handler on the loading thread.
	EXPECT_EQ(listener->calls.load(), 1);
	// Collected on the main thread: now a real connection, made once.
	EXPECT_TRUE(res->is_connected("changed", Callable(listener, "on_changed")));
	res->emit_changed();
	EXPECT_EQ(listener->calls.load(), 2);

	Thread::release_main_id();
	res->disconnect_changed(Callable(listener, "on_changed"));
	loader->on_changed = Callable();
	memdelete(listener);
}
