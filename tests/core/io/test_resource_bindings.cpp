/*
 * Checks what the engine's class database reports about the resource classes: which can be created
 * by name, which methods, constants, signals and properties they expose, and whether two
 * singletons exist. The expectations sit in static tables that expect_bound_methods compares with
 * the registration of one class at a time. Nothing is loaded or saved here, so a failure points at
 * a registration and not at file handling.
 */
#include "core/io/missing_resource.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_uid.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

class ResourceBindingsTest : public ResourceSystemTest {};

TEST_F(ResourceBindingsTest, ClassesMethodsAndConstants) {
	EXPECT_TRUE(ClassDB::can_instantiate("Resource"));
	EXPECT_TRUE(ClassDB::can_instantiate("MissingResource"));
	EXPECT_TRUE(ClassDB::can_instantiate("ResourceFormatLoader"));
	EXPECT_TRUE(ClassDB::can_instantiate("ResourceFormatSaver"));
	EXPECT_TRUE(ClassDB::can_instantiate("ResourceFormatImporterSaver"));
	// Both classes are refused here although they are registered: the method table for ResourceUID
	// and the constant read from ResourceImporter further down would fail otherwise. ResourceUID
	// is reached through its singleton instead.
	EXPECT_FALSE(ClassDB::can_instantiate("ResourceImporter"));
	EXPECT_FALSE(ClassDB::can_instantiate("ResourceUID"));
	EXPECT_TRUE(ClassDB::is_parent_class("ResourceFormatImporterSaver", "ResourceFormatSaver"));
	EXPECT_TRUE(ClassDB::is_resource_extension("res"));
	List<String> extensions;
	ClassDB::get_extensions_for_type("ResourceSample", &extensions);
	EXPECT_TRUE(extensions.find("res") != nullptr);

	// A row holds the method name, the argument count, whether the method is static, and the
	// default values. So duplicate takes one argument that defaults to false, and
	// generate_scene_unique_id is the static one in this table.
	static const BoundMethodRow resource_rows[] = {
		{ "set_path", 1, false, {} },
		{ "take_over_path", 1, false, {} },
		{ "get_path", 0, false, {} },
		{ "set_path_cache", 1, false, {} },
		{ "set_name", 1, false, {} },
		{ "get_name", 0, false, {} },
		{ "get_rid", 0, false, {} },
		{ "set_local_to_scene", 1, false, {} },
		{ "is_local_to_scene", 0, false, {} },
		{ "setup_local_to_scene", 0, false, {} },
		{ "reset_state", 0, false, {} },
		{ "set_id_for_path", 2, false, {} },
		{ "get_id_for_path", 1, false, {} },
		{ "is_built_in", 0, false, {} },
		{ "generate_scene_unique_id", 0, true, {} },
		{ "set_scene_unique_id", 1, false, {} },
		{ "get_scene_unique_id", 0, false, {} },
		{ "emit_changed", 0, false, {} },
		{ "duplicate", 1, false, { false } },
		{ "duplicate_deep", 1, false, { 1 } },
	};
	expect_bound_methods("Resource", resource_rows);
	EXPECT_EQ(ClassDB::get_integer_constant("Resource", "DEEP_DUPLICATE_ALL"), 2);
	EXPECT_TRUE(ClassDB::has_signal("Resource", "changed"));
	EXPECT_TRUE(ClassDB::has_signal("Resource", "setup_local_to_scene_requested"));
	PropertyInfo info;
	// The usage is compared for equality, not tested for a bit, so an added storage flag would
	// fail the test. The lookups are asserted because info is read straight after each of them.
	ASSERT_TRUE(ClassDB::get_property_info("Resource", "resource_path", &info));
	EXPECT_EQ(info.usage, uint32_t(PROPERTY_USAGE_EDITOR));
	ASSERT_TRUE(ClassDB::get_property_info("Resource", "resource_scene_unique_id", &info));
	EXPECT_EQ(info.usage, uint32_t(PROPERTY_USAGE_NONE));

	static const BoundMethodRow uid_rows[] = {
		{ "id_to_text", 1, false, {} },
		{ "text_to_id", 1, false, {} },
		{ "create_id", 0, false, {} },
		{ "create_id_for_path", 1, false, {} },
		{ "has_id", 1, false, {} },
		{ "add_id", 2, false, {} },
		{ "set_id", 2, false, {} },
		{ "get_id_path", 1, false, {} },
		{ "remove_id", 1, false, {} },
		{ "uid_to_path", 1, true, {} },
		{ "path_to_uid", 1, true, {} },
		{ "ensure_path", 1, true, {} },
	};
	expect_bound_methods("ResourceUID", uid_rows);
	EXPECT_EQ(ClassDB::get_integer_constant("ResourceUID", "INVALID_ID"), -1);

	static const BoundMethodRow missing_rows[] = {
		{ "set_original_class", 1, false, {} },
		{ "get_original_class", 0, false, {} },
		{ "set_recording_properties", 1, false, {} },
		{ "is_recording_properties", 0, false, {} },
	};
	expect_bound_methods("MissingResource", missing_rows);
	EXPECT_EQ(ClassDB::get_integer_constant("ResourceFormatLoader", "CACHE_MODE_REPLACE_DEEP"), 4);
	EXPECT_EQ(ClassDB::get_integer_constant("ResourceImporter", "IMPORT_ORDER_SCENE"), 100);
	EXPECT_NE(ResourceUID::get_singleton(), nullptr);
	EXPECT_NE(ResourceFormatImporter::get_singleton(), nullptr);
}
