/*
 * Exercises the engine object's setters, singleton registry, version and build tables, and
 * frame-rate listener. Each test builds its own Engine on the stack, and that object is what
 * Engine::get_singleton() returns meanwhile. The listener is static and outlives those objects, so
 * the test that installs it also clears it.
 */
#include "core/config/engine.h"

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(Engine, SettersRefuseOrClampOutOfRangeValues) {
	Engine engine;
	ASSERT_EQ(Engine::get_singleton(), &engine);
	ErrorCapture ec;
	// Refused input: the error is reported and the value in force stays, 60 here and 8 for the
	// step limit below.
	engine.set_physics_ticks_per_second(0);
	EXPECT_EQ(engine.get_physics_ticks_per_second(), 60);
	EXPECT_EQ(ec.last().message, "Engine iterations per second must be greater than 0.");
	engine.set_max_physics_steps_per_frame(-1);
	EXPECT_EQ(engine.get_max_physics_steps_per_frame(), 8);
	EXPECT_EQ(ec.last().message, "Maximum number of physics steps per frame must be greater than 0.");
	// Clamped input: -5 becomes 0 here, a latency of 0 becomes 1 and a jitter fix of -0.1 becomes
	// 0.0.
	engine.set_max_fps(-5);
	EXPECT_EQ(engine.get_max_fps(), 0);
	engine.set_audio_output_latency(0);
	EXPECT_EQ(engine.get_audio_output_latency(), 1);
	engine.set_physics_jitter_fix(-0.1);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 0.0);
	engine.set_physics_ticks_per_second(120);
	EXPECT_EQ(engine.get_physics_ticks_per_second(), 120);
}

TEST(Engine, SingletonRegistry) {
	Engine engine;
	Object first;
	Object second;
	ErrorCapture ec;
	engine.add_singleton(Engine::Singleton("Thing", &first));
	// The name is taken, so the second object is turned away: the lookup still gives the first and
	// the list holds one entry.
	engine.add_singleton(Engine::Singleton("Thing", &second));
	EXPECT_EQ(ec.last().message, "Can't register singleton 'Thing' because it already exists.");
	EXPECT_EQ(engine.get_singleton_object("Thing"), &first);
	List<Engine::Singleton> list;
	engine.get_singletons(&list);
	EXPECT_EQ(list.size(), 1);
	EXPECT_FALSE(engine.is_singleton_user_created("Thing"));
	engine.remove_singleton("Thing");
	EXPECT_FALSE(engine.has_singleton("Thing"));
	EXPECT_EQ(engine.get_singleton_object("Thing"), nullptr);
	EXPECT_EQ(ec.last().message, "Failed to retrieve non-existent singleton 'Thing'.");
	// Emptied so that the size below counts only what the next call adds.
	list.clear();
	engine.get_singletons(&list);
	EXPECT_EQ(list.size(), 0);
}

TEST(Engine, VersionInfo) {
	Engine engine;
	// The hex value packs one byte per part: 4 * 65536 + 5 * 256 + 1 = 263425. Comparing the
	// printed dictionary also pins the order of its keys.
	EXPECT_EQ(String(Variant(engine.get_version_info())), "{ \"major\": 4, \"minor\": 5, \"patch\": 1, \"hex\": 263425, \"status\": \"stable\", \"build\": \"custom_build\", \"hash\": \"unknown\", \"timestamp\": 0, \"string\": \"4.5.1-stable (custom_build)\" }");
}

TEST(Engine, BuildInformationTables) {
	Engine engine;
	const Dictionary authors = engine.get_author_info();
	EXPECT_EQ(authors.size(), 4);
	EXPECT_EQ(String(authors.keys()[0]), "lead_developers");
	EXPECT_EQ(Array(authors["lead_developers"]).size(), 1);
	// A section without names keeps its key, with an empty array.
	EXPECT_EQ(Array(authors["project_managers"]).size(), 0);

	const Dictionary donors = engine.get_donor_info();
	EXPECT_EQ(donors.size(), 8);
	EXPECT_EQ(String(donors.keys()[7]), "gold_members");

	const Array copyright = engine.get_copyright_info();
	ASSERT_EQ(copyright.size(), 1);
	const Dictionary component = copyright[0];
	const Dictionary part = Array(component["parts"])[0];
	EXPECT_TRUE(part.has("files") && part.has("copyright") && part.has("license"));
	const Dictionary licenses = engine.get_license_info();
	// The license a component names must be a key of the license table.
	EXPECT_EQ(String(licenses[part["license"]]), engine.get_license_text());
	EXPECT_TRUE(engine.get_license_text().begins_with("Copyright"));
}

TEST(Engine, FrameRateCapReachesItsListener) {
	// Static, so the lambda can write it without a capture.
	static int last_cap = -1;
	Engine::max_fps_listener = [](int p_fps) { last_cap = p_fps; };
	{
		Engine engine;
		engine.set_max_fps(-5);
		// The listener gets the clamped value, not the -5 asked for.
		EXPECT_EQ(last_cap, 0);
		engine.set_max_fps(144);
		EXPECT_EQ(last_cap, 144);
	}
	Engine::max_fps_listener = nullptr;
}
