/*
 * Exercises the project settings in memory: declaration, ordering, feature overrides, change
 * announcements, the built-in table and the script binding. A test opens a SettingsScope, which
 * creates the singleton, changes it through its public methods and reads values, orders and
 * reported errors back. Where an OS object supplies feature tags, it is declared before the scope
 * and so outlives the settings. The built-in action hook, the compression level and the thread's
 * message queue exist outside the scope, so the tests that change them put them back.
 */
#include "core/config/project_settings.h"

#include "core/io/compression.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/property_info.h"
#include "core/variant/dictionary.h"
#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names of the property list after the class category, in order, with their usage.
std::vector<std::pair<std::string, uint32_t>> settings_listing(const ProjectSettings &p_settings) {
	List<PropertyInfo, DefaultAllocator> list;
	p_settings.get_property_list(&list);
	std::vector<std::pair<std::string, uint32_t>> out;
	for (const PropertyInfo &info : list) {
		// Leaving category entries out makes index 0 the first real property, which the order
		// checks rely on.
		if (!(info.usage & PROPERTY_USAGE_CATEGORY)) {
			out.emplace_back(utf8_of(info.name), info.usage);
		}
	}
	return out;
}

int settings_index_of(const std::vector<std::pair<std::string, uint32_t>> &p_listing, const std::string &p_name) {
	for (size_t i = 0; i < p_listing.size(); i++) {
		if (p_listing[i].first == p_name) {
			return int(i);
		}
	}
	return -1;
}

} // namespace

// A value that is already there when its declaration runs must survive it. Here 5 is set and 3
// declared: the live value stays 5, the revert value becomes 3, and the order moves from the user
// range into the built-in one.
TEST(ProjectSettingsStore, DeclarationKeepsALoadedValueAndTakesABuiltinOrder) {
	SettingsScope settings;
	settings->set_setting("test/a", 5);
	EXPECT_GE(settings->get_order("test/a"), ProjectSettings::USER_ORDER_BASE);

	const Variant declared = _GLOBAL_DEF("test/a", 3);
	EXPECT_EQ(int(declared), 5);
	EXPECT_EQ(int(settings->get_setting("test/a")), 5);
	EXPECT_EQ(int(settings->property_get_revert("test/a")), 3);
	EXPECT_LT(settings->get_order("test/a"), ProjectSettings::USER_ORDER_BASE);

	// A fresh declaration sets the default; two fresh user settings take consecutive built-in
	// orders in call order, and an order that is already built-in stays.
	EXPECT_EQ(int(_GLOBAL_DEF("test/fresh", 7)), 7);
	settings->set_setting("test/u1", 1);
	settings->set_setting("test/u2", 2);
	settings->set_builtin_order("test/u1");
	settings->set_builtin_order("test/u2");
	EXPECT_EQ(settings->get_order("test/u2"), settings->get_order("test/u1") + 1);
	const int kept = settings->get_order("test/u1");
	settings->set_builtin_order("test/u1");
	EXPECT_EQ(settings->get_order("test/u1"), kept);
}

TEST(ProjectSettingsStore, InitialValueIsACopyOfTheContainerDefault) {
	SettingsScope settings;
	Array list;
	list.push_back(1);
	_GLOBAL_DEF("test/list", list);
	// Array shares its elements between copies, so the push_back below reaches the stored setting,
	// which grows to 2. The revert value stays at 1 because the declaration took a separate copy.
	Array live = settings->get_setting("test/list");
	live.push_back(2);
	EXPECT_EQ(Array(settings->get_setting("test/list")).size(), 2);
	EXPECT_EQ(Array(settings->property_get_revert("test/list")).size(), 1);
}

TEST(ProjectSettingsStore, FeatureOverridesFollowTheRunningSystem) {
	struct Case {
		const char *name;
		std::vector<const char *> features;
		int expected;
	};
	const Case cases[] = {
		{ "no tag", {}, 0 },
		{ "x", { "x" }, 1 },
		{ "y of a two-tag override", { "y" }, 2 },
		{ "x and y: the override set first wins", { "y", "x" }, 1 },
		{ "tags are case-sensitive", { "X" }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FeatureOS os;
		for (const char *feature : c.features) {
			os.features.insert(feature);
		}
		// A new scope for each case, so no override or value is carried over from the one before.
		SettingsScope settings;
		// The set order of the overrides decides, not the order of the tags: with both x and y
		// present, "a/b.x" was set first and gives 1. The name "a/b.y.z" carries two tags, and y
		// alone is enough to select its 2.
		settings->set_setting("a/b.x", 1);
		settings->set_setting("a/b.y.z", 2);
		settings->set_setting("a/b", 0);
		EXPECT_EQ(int(settings->get_setting_with_override("a/b")), c.expected);
		// Plain reads ignore overrides, even in the cases where the line above returned 1 or 2.
		EXPECT_EQ(int(settings->get_setting("a/b")), 0);
		EXPECT_EQ(int(settings->get("a/b")), 0);
	}
}

TEST(ProjectSettingsStore, ErasedOverrideIsSkipped) {
	FeatureOS os;
	os.features.insert("x");
	SettingsScope settings;
	settings->set_setting("a/b.x", 1);
	settings->set_setting("a/b", 0);
	// A nil value erases a setting. The system still has the tag x, so the read below would come
	// out nil if the erased override were still followed; it has to fall back to the base value 0.
	settings->set_setting("a/b.x", Variant());
	EXPECT_FALSE(settings->has_setting("a/b.x"));
	EXPECT_EQ(int(settings->get_setting_with_override("a/b")), 0);
}

TEST(ProjectSettingsStore, CustomFeatureListComparesTheTagInLowerCase) {
	struct Case {
		const char *override_name;
		const char *listed;
		int expected;
	};
	const Case cases[] = {
		{ "a/b.x", "x", 1 },
		{ "a/b.X", "x", 1 },
		{ "a/b.x", "X", 0 },
		{ "a/b.X", "X", 0 },
	};
	// Only the tag in the override's name is lowered before the comparison. "a/b.X" therefore
	// matches a listed "x", while a listed "X" matches neither spelling and the base value 0 is
	// returned.
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.override_name) + " with " + c.listed);
		SettingsScope settings;
		settings->set_setting(c.override_name, 1);
		settings->set_setting("a/b", 0);
		// The list passed in replaces the running system's tags, so this test makes no OS object.
		Vector<String> features;
		features.push_back(c.listed);
		EXPECT_EQ(int(settings->get_setting_with_override_and_custom_features("a/b", features)), c.expected);
	}
}

TEST(ProjectSettingsStore, CustomFeaturesSettingFeedsTheFeatureTest) {
	TestOS os;
	SettingsScope settings;
	// This name is consumed, not stored: the value is split at its commas into custom tags. "p,,q"
	// gives "p", "" and "q", the empty piece included.
	settings->set_setting("_custom_features", "p,,q");
	EXPECT_FALSE(settings->has_setting("_custom_features"));
	EXPECT_TRUE(settings->has_custom_feature("p"));
	EXPECT_TRUE(settings->has_custom_feature("q"));
	EXPECT_TRUE(settings->has_custom_feature(""));
	// The OS object's feature test also consults the settings' custom tags.
	EXPECT_TRUE(os.has_feature("q"));
	// Being listed is not enough for this tag: the OS object still answers no.
	settings->set_setting("_custom_features", "nothreads");
	EXPECT_FALSE(os.has_feature("nothreads"));
}

TEST(ProjectSettingsStore, MissingSettingWarnsOnEveryOverrideRead) {
	SettingsScope settings;
	ErrorCapture ec;
	EXPECT_EQ(settings->get_setting_with_override("no/such").get_type(), Variant::NIL);
	EXPECT_EQ(settings->get_setting_with_override("no/such").get_type(), Variant::NIL);
	// One warning per read; an earlier warning about the same name does not silence the next.
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Property not found: 'no/such'.");
	EXPECT_EQ(ec[0].type, ERR_HANDLER_WARNING);
	// The two override reads word their warning differently: this one has no quotes around the
	// name and no full stop.
	settings->get_setting_with_override_and_custom_features("no/such", Vector<String>());
	EXPECT_EQ(ec.last().error, "Property not found: no/such");
	// Plain reads stay silent.
	ec.clear();
	EXPECT_EQ(int(settings->get_setting("no/such", 9)), 9);
	EXPECT_TRUE(ec.empty());
}

TEST(ProjectSettingsStore, PropertyListUsageAndOrder) {
	SettingsScope settings;
	settings->set_setting("zz/user", 1);
	settings->set_setting("aa/user", 1);
	// Equal orders force the tie-break by name: "zz/user" was set first, yet "aa/user" has to be
	// listed ahead of it.
	settings->set_order("aa/user", settings->get_order("zz/user"));
	settings->set_setting("input/my_action", Dictionary());
	settings->set_setting("application/config/name.x", "X");
	// There is no "c/d" for this override to follow, unlike "application/config/name.x" above,
	// whose base is declared.
	settings->set_setting("c/d.x", 1);

	const auto listing = settings_listing(*settings);
	// The index is used unchecked, and settings_index_of gives -1 for an unknown name, so ask only
	// for names known to be in the list.
	const auto usage_of = [&](const char *p_name) { return listing[settings_index_of(listing, p_name)].second; };

	// "input/" is a hidden prefix, so the setting is saved but carries no editor flag.
	EXPECT_EQ(usage_of("input/my_action"), uint32_t(PROPERTY_USAGE_STORAGE));
	EXPECT_EQ(usage_of("application/config/tags"), uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_INTERNAL));
	EXPECT_EQ(usage_of("application/config/name"), uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_EDITOR_BASIC_SETTING));
	EXPECT_EQ(usage_of("audio/general/text_to_speech"), uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));

	// Built-in settings first, in declaration order; equal orders by name; an override right
	// after its base; an override without a base in its own order.
	EXPECT_EQ(listing[0].first, "application/config/name");
	EXPECT_EQ(listing[1].first, "application/config/name.x");
	// The left-hand name is the last row of the built-in table, so every built-in setting precedes
	// the user ones.
	EXPECT_LT(settings_index_of(listing, "navigation/3d/warnings/navmesh_cell_size_mismatch"), settings_index_of(listing, "aa/user"));
	EXPECT_EQ(settings_index_of(listing, "zz/user"), settings_index_of(listing, "aa/user") + 1);
	// Without a base it sorts by its own order, and it was set after the input action.
	EXPECT_GT(settings_index_of(listing, "c/d.x"), settings_index_of(listing, "input/my_action"));
}

TEST(ProjectSettingsStore, PropertyListUsesCustomDescriptions) {
	SettingsScope settings;
	List<PropertyInfo, DefaultAllocator> list;
	settings->get_property_list(&list);
	// The flags prove that both rows were met; otherwise a list lacking them would pass without a
	// single check.
	bool saw_tags = false;
	bool saw_width = false;
	for (const PropertyInfo &info : list) {
		if (info.name == "application/config/tags") {
			saw_tags = true;
			// The listed type comes from the registered description and can differ from the type
			// of the stored value.
			EXPECT_EQ(info.type, Variant::STRING); // The value is a packed string array.
		} else if (info.name == "display/window/size/viewport_width") {
			saw_width = true;
			EXPECT_EQ(info.hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(info.hint_string, "1,7680,1,or_greater");
		}
	}
	EXPECT_TRUE(saw_tags);
	EXPECT_TRUE(saw_width);
}

TEST(ProjectSettingsStore, ChangesAreAnnouncedOncePerFlush) {
	// Declared outside the inner block so that it outlives the settings object, which posts its
	// announcements to it. As this thread's queue it is flushed by hand, which lets the test
	// decide when a batch of changes ends.
	CallQueue queue;
	MessageQueue::set_thread_singleton_override(&queue);
	{
		SettingsScope settings;
		int emitted = 0;
		settings->connect("settings_changed", Callable(memnew(CountingCall(&emitted))));

		// A queue that has never held a message takes no change announcement.
		settings->set_setting("test/a", 1);
		queue.flush();
		EXPECT_EQ(emitted, 0);

		// One message, pushed and flushed, is enough to end that state; later changes are
		// announced.
		queue.push_notification(settings.settings, 12345);
		queue.flush();
		// Twenty changes before a flush have to collapse into a single signal.
		for (int i = 0; i < 20; i++) {
			settings->set_setting("test/a", i);
		}
		queue.flush();
		EXPECT_EQ(emitted, 1);
		// The flush re-arms the announcement, so one more change brings the count to 2.
		settings->set_setting("test/a", 99);
		queue.flush();
		EXPECT_EQ(emitted, 2);
	}
	// The settings are destroyed by now. Drain the queue while it is still installed, then
	// withdraw the override before this local goes out of scope, or the thread would keep a
	// pointer to a dead queue.
	queue.flush();
	MessageQueue::set_thread_singleton_override(nullptr);
}

TEST(ProjectSettingsStore, VersionCountsSetsButNotClears) {
	SettingsScope settings;
	settings->set_setting("test/a", 1);
	// Taken after the first set. The clear below leaves the number alone; the two later sets raise
	// it by 2, since erasing through a nil value still counts as a set.
	const uint32_t before = settings->get_version();
	settings->clear("test/a");
	EXPECT_EQ(settings->get_version(), before);
	EXPECT_FALSE(settings->has_setting("test/a"));
	settings->set_setting("test/b", 1);
	settings->set_setting("test/b", Variant());
	EXPECT_EQ(settings->get_version(), before + 2);
	EXPECT_FALSE(settings->has_setting("test/b"));
}

TEST(ProjectSettingsStore, RevertQueries) {
	SettingsScope settings;
	settings->set_setting("editor_overrides/a", 1);
	settings->set_setting("test/a", 1);
	// Settings under this prefix have no revert even though they exist.
	EXPECT_FALSE(settings->property_can_revert("editor_overrides/a"));
	// Any other existing setting can revert, even one that never had a default; its revert value
	// is then nil, as checked below.
	EXPECT_TRUE(settings->property_can_revert("test/a"));
	EXPECT_FALSE(settings->property_can_revert("test/missing"));
	EXPECT_EQ(settings->property_get_revert("test/a").get_type(), Variant::NIL);
}

// Each of the five calls, the get_order in the check included, reports once, and none of them
// creates the setting as a side effect. get_order also returns -1.
TEST(ProjectSettingsStore, OperationsOnAMissingSettingReport) {
	SettingsScope settings;
	ErrorCapture ec;
	settings->set_initial_value("no/such", 1);
	settings->set_as_basic("no/such", true);
	settings->set_order("no/such", 3);
	settings->clear("no/such");
	EXPECT_EQ(settings->get_order("no/such"), -1);
	ASSERT_EQ(ec.count(), 5u);
	EXPECT_EQ(ec.last().error, "Request for nonexistent project setting: 'no/such'.");
	EXPECT_FALSE(settings->has_setting("no/such"));

	ec.clear();
	// The settings already hide this prefix from construction on, so adding it again is refused.
	settings->add_hidden_prefix("input/");
	EXPECT_EQ(ec.last().message, "Hidden prefix 'input/' already exists.");
}

TEST(ProjectSettingsStore, AddPropertyInfoFromScripts) {
	SettingsScope settings;
	settings->set_setting("test/a", 1);
	struct Case {
		const char *name;
		Dictionary info;
		std::string message;
	};
	Dictionary no_name;
	no_name["type"] = Variant::INT;
	Dictionary no_type;
	no_type["name"] = "test/a";
	Dictionary bad_type;
	bad_type["name"] = "test/a";
	// A type number the method refuses. That report carries no message text, so this case expects
	// an empty one.
	bad_type["type"] = 39;
	const Case cases[] = {
		{ "no name", no_name, "Property info is missing \"name\" field." },
		{ "no type", no_type, "Property info is missing \"type\" field." },
		{ "bad type", bad_type, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		settings->_add_property_info_bind(c.info);
		// Exactly one report: the method stops at the first thing it finds wrong.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, c.message);
	}

	Dictionary good;
	good["name"] = "test/a";
	good["type"] = Variant::INT;
	good["hint"] = PROPERTY_HINT_RANGE;
	good["hint_string"] = "0,10";
	// Unsupported key, but not fatal: it is reported and ignored while the rest of the description
	// is applied. The listing below therefore shows the hint "0,10" and the default usage instead
	// of 0.
	good["usage"] = 0;
	ErrorCapture ec;
	settings->_add_property_info_bind(good);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "\"usage\" is not supported in add_property_info().");
	{
		List<PropertyInfo, DefaultAllocator> list;
		settings->get_property_list(&list);
		for (const PropertyInfo &info : list) {
			if (info.name == "test/a") {
				EXPECT_EQ(info.hint_string, "0,10");
				EXPECT_EQ(info.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
			}
		}
	}
}

TEST(ProjectSettingsBuiltins, DefaultsAfterConstruction) {
	SettingsScope settings;
	struct Case {
		const char *key;
		Variant value;
	};
	const Case cases[] = {
		{ "application/run/main_loop_type", "SceneTree" },
		{ "display/window/size/viewport_width", 1152 },
		{ "display/window/size/viewport_height", 648 },
		{ "audio/general/default_playback_type", 0 },
		{ "display/window/stretch/scale_mode", "fractional" },
		{ "navigation/pathfinding/max_threads", 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		// Straight after construction the live value and the revert value agree, since both come
		// from the declared default.
		EXPECT_EQ(settings->get_setting(c.key), c.value);
		EXPECT_EQ(settings->property_get_revert(c.key), c.value);
	}
	// Orders count declarations from 0, so these numbers shift when a row is added to the table or
	// moved.
	EXPECT_EQ(settings->get_order("application/config/name"), 0);
	EXPECT_EQ(settings->get_order("display/window/energy_saving/keep_screen_on"), 36);
	// Without an input map no action is declared, and the next row follows directly.
	EXPECT_EQ(settings->get_order("display/window/subwindows/embed_subwindows"), 47);
	// The last row: orders 0 to 111 make up the 112 settings counted in the next test.
	EXPECT_EQ(settings->get_order("navigation/3d/warnings/navmesh_cell_size_mismatch"), 111);
	// Described, not declared: start-up declares it later.
	EXPECT_FALSE(settings->has_setting("display/window/handheld/orientation"));
	EXPECT_FALSE(settings->has_setting("input/ui_accept"));
}

TEST(ProjectSettingsBuiltins, FlagCounts) {
	SettingsScope settings;
	int total = 0;
	int basic = 0;
	int restart = 0;
	int internal = 0;
	List<PropertyInfo, DefaultAllocator> list;
	settings->get_property_list(&list);
	for (const PropertyInfo &info : list) {
		if (!settings->has_setting(info.name)) {
			continue; // The class category and the object's own properties.
		}
		total++;
		// The flags are counted independently, so a setting with two of them adds to both sums.
		basic += (info.usage & PROPERTY_USAGE_EDITOR_BASIC_SETTING) ? 1 : 0;
		restart += (info.usage & PROPERTY_USAGE_RESTART_IF_CHANGED) ? 1 : 0;
		internal += (info.usage & PROPERTY_USAGE_INTERNAL) ? 1 : 0;
	}
	// Adding a row to the built-in table, or changing a flag in it, means updating these totals.
	EXPECT_EQ(total, 112);
	EXPECT_EQ(basic, 30);
	EXPECT_EQ(restart, 15);
	EXPECT_EQ(internal, 6);
}

TEST(ProjectSettingsBuiltins, WebOverrideOfThePlaybackType) {
	FeatureOS os;
	SettingsScope settings;
	// The built-in table brings its own override for the web tag, so nothing is set here.
	EXPECT_EQ(int(settings->get_setting_with_override("audio/general/default_playback_type")), 0);
	// Added after the settings were built: tags are looked up at each read, so the same object now
	// answers 1.
	os.features.insert("web");
	EXPECT_EQ(int(settings->get_setting_with_override("audio/general/default_playback_type")), 1);
	EXPECT_EQ(int(settings->get_setting("audio/general/default_playback_type")), 0);
}

TEST(ProjectSettingsBuiltins, InputActionsBetweenRowsOfTheTable) {
	// The hook is asked while the settings are constructed, so it has to be installed before the
	// scope opens.
	ProjectSettings::service_hooks.get_builtin_actions = [](List<Pair<String, Array>, DefaultAllocator> &r_actions) {
		Array events;
		events.push_back(13);
		events.push_back(32);
		r_actions.push_back(Pair<String, Array>("ui_accept", events));
		r_actions.push_back(Pair<String, Array>("ui_cancel", Array()));
		r_actions.push_back(Pair<String, Array>("ui_cancel.macos", Array()));
	};
	{
		SettingsScope settings;
		// The bare event list from the hook is wrapped in a dictionary with a dead zone of 0.5,
		// with "deadzone" as the first key.
		const Dictionary accept = settings->get_setting("input/ui_accept");
		ASSERT_EQ(accept.size(), 2);
		EXPECT_EQ(String(accept.keys()[0]), "deadzone");
		EXPECT_EQ(double(accept["deadzone"]), 0.5);
		EXPECT_EQ(String(accept.keys()[1]), "events");
		EXPECT_EQ(Array(accept["events"]).size(), 2);
		EXPECT_EQ(settings->get_order("input/ui_accept"), 47);
		EXPECT_EQ(settings->get_order("input/ui_cancel"), 48);
		// The three actions take orders 47, 48 and 49 and push this row from 47 to 50.
		EXPECT_EQ(settings->get_order("display/window/subwindows/embed_subwindows"), 50);
	}
	// Left installed, the hook would shift the orders that other tests expect.
	ProjectSettings::service_hooks.get_builtin_actions = nullptr;
}

TEST(ProjectSettingsBuiltins, CompressionDefaultsAreTheCurrentLevels) {
	const int saved = Compression::zstd_level;
	// Changed before construction because the declaration reads the current level as its default.
	// The revert value of 9 below shows it was taken as the default and not as a later change.
	Compression::zstd_level = 9;
	{
		SettingsScope settings;
		EXPECT_EQ(int(settings->get_setting("compression/formats/zstd/compression_level")), 9);
		EXPECT_EQ(int(settings->property_get_revert("compression/formats/zstd/compression_level")), 9);
	}
	Compression::zstd_level = saved;
}

TEST(ProjectSettingsBuiltins, OneSingletonAtATime) {
	{
		SettingsScope first;
		EXPECT_EQ(ProjectSettings::get_singleton(), first.settings);
		ErrorCapture ec;
		// The constructor reports and gives up before it declares the built-in table or takes over
		// the singleton, which leaves an object with no settings in it.
		ProjectSettings *second = memnew(ProjectSettings);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"singleton != nullptr\" is true.");
		EXPECT_EQ(ec.last().message, "Instantiating a new ProjectSettings singleton is not supported.");
		EXPECT_EQ(ProjectSettings::get_singleton(), first.settings);
		EXPECT_FALSE(second->has_setting("application/config/name"));
		memdelete(second);
		// Destroying the refused object must not clear a pointer that belongs to the first one.
		EXPECT_EQ(ProjectSettings::get_singleton(), first.settings);
	}
	// The registered object does clear it, so another scope can follow.
	EXPECT_EQ(ProjectSettings::get_singleton(), nullptr);
}

TEST(ProjectSettingsScript, MethodTableAndSignal) {
	ClassDB::register_class<ProjectSettings>();
	const std::vector<std::string> expected = {
		"has_setting", "set_setting", "get_setting", "get_setting_with_override", "get_global_class_list",
		"get_setting_with_override_and_custom_features", "set_order", "get_order", "set_initial_value", "set_as_basic",
		"set_as_internal", "add_property_info", "set_restart_if_changed", "clear", "localize_path", "globalize_path",
		"save", "load_resource_pack", "save_custom"
	};
	// Comparing vectors checks count and order, so a newly bound method has to be entered at its
	// own place in the list.
	EXPECT_EQ(bound_method_names("ProjectSettings"), expected);
	EXPECT_TRUE(ClassDB::has_signal("ProjectSettings", "settings_changed"));
	const BoundSignature pack = bound_signature("ProjectSettings", "load_resource_pack");
	// Stops here on a mismatch, since the next two lines index both defaults.
	ASSERT_EQ(pack.defaults.size(), 2u);
	EXPECT_EQ(pack.defaults[0], Variant(true));
	EXPECT_EQ(pack.defaults[1], Variant(0));

	SettingsScope settings;
	Callable::CallError ce;
	call_bound(*settings, ce, "set_setting", String("test/a"), 4);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(int(call_bound(*settings, ce, "get_setting", String("test/a"))), 4);
	// The last argument is the fallback returned for a setting that does not exist.
	EXPECT_EQ(int(call_bound(*settings, ce, "get_setting", String("test/none"), 8)), 8);
}

TEST(ProjectSettingsBuiltins, MessageQueueSizeComesFromTheSettings) {
	struct Case {
		Variant project_value;
		uint32_t pages;
	};
	const Case cases[] = {
		{ Variant(), 32 * 256 },
		{ 1, 256 },
		{ 0, 256 },
		{ -5, 256 },
		{ int64_t(1) << 40, uint32_t(1) << 28 },
	};
	// A megabyte is 256 pages. With no project value the default 32 gives 32 * 256 = 8192 pages; 0
	// and -5 are raised to one megabyte; 2 to the power 40 megabytes is held at 2 to the power 28
	// pages instead of overflowing the 32-bit count.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pages);
		SettingsScope settings;
		// Nil means the project says nothing about the size, so nothing is set.
		if (c.project_value.get_type() != Variant::NIL) {
			settings->set_setting("memory/limits/message_queue/max_size_mb", c.project_value);
		}
		// The limit is read while the queue is constructed, so the project value has to be in
		// place before this line.
		MessageQueue queue;
		EXPECT_EQ(queue.get_page_limit(), c.pages);
		// The project value changes only the live setting: the default stays 32 and the order
		// stays in the built-in range.
		EXPECT_EQ(int(settings->property_get_revert("memory/limits/message_queue/max_size_mb")), 32);
		EXPECT_LT(settings->get_order("memory/limits/message_queue/max_size_mb"), ProjectSettings::USER_ORDER_BASE);
	}
	// Without settings the default size.
	MessageQueue queue;
	EXPECT_EQ(queue.get_page_limit(), 32u * 256u);
}
