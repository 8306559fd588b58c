/*
 * Checks that a MissingResource collects the properties set while recording is on and is saved
 * under the class name it was given. One test reads the result back through the property list, the
 * other writes a sample file and searches its text. Both switch recording on, set values and
 * switch it off again, and that order decides which names exist.
 */
#include "core/io/missing_resource.h"

#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stored properties of an object, by name and type, in list order.
std::vector<std::pair<std::string, Variant::Type>> missing_stored_properties(const Object &p_object) {
	List<PropertyInfo> list;
	p_object.get_property_list(&list);
	std::vector<std::pair<std::string, Variant::Type>> out;
	for (const PropertyInfo &E : list) {
		if (E.usage & PROPERTY_USAGE_STORAGE) {
			out.emplace_back(utf8_of(E.name), E.type);
		}
	}
	return out;
}

} // namespace

class MissingResourceTest : public ResourceSystemTest {};

TEST_F(MissingResourceTest, RecordsPropertiesOnlyWhileRecording) {
	Ref<MissingResource> missing;
	missing.instantiate();
	EXPECT_TRUE(missing->get_save_class().is_empty());
	missing->set_original_class("GoneClass");
	EXPECT_EQ(utf8_of(missing->get_save_class()), "GoneClass");

	missing->set_recording_properties(true);
	missing->set("foo", 1);
	missing->set("bar", "text");
	missing->set("foo", 2.5); // Keeps its place, changes its type.
	missing->set("resource_name", "named"); // The Resource property, not the table.
	missing->set_recording_properties(false);

	using Row = std::pair<std::string, Variant::Type>;
	EXPECT_EQ(missing_stored_properties(*missing.ptr()), (std::vector<Row>{ { "resource_local_to_scene", Variant::BOOL }, { "resource_name", Variant::STRING }, { "foo", Variant::FLOAT }, { "bar", Variant::STRING }, { "script", Variant::OBJECT } }));
	EXPECT_EQ(utf8_of(missing->get_name()), "named");

	// With recording off, an unknown name is refused by both set and get, but bar is already in
	// the table and can still be changed. The unchanged count of five rows below shows that
	// new_name left nothing behind.
	bool valid = true;
	missing->set("new_name", 3, &valid);
	EXPECT_FALSE(valid);
	missing->get("new_name", &valid);
	EXPECT_FALSE(valid);
	missing->set("bar", "changed", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8_of(String(missing->get("bar"))), "changed");
	EXPECT_EQ(missing_stored_properties(*missing.ptr()).size(), 5u);
}

TEST_F(MissingResourceTest, SavesBackUnderItsOriginalClass) {
	Ref<MissingResource> missing;
	missing.instantiate();
	missing->set_original_class("GoneClass");
	missing->set_recording_properties(true);
	missing->set("alpha", 1);
	missing->set("beta", Array{ 2, 3 });
	missing->set_recording_properties(false);
	save_sample(missing, "missing.smp");
	const std::string text = read_file(dir / "missing.smp");
	EXPECT_NE(text.find("\"class\": \"GoneClass\""), std::string::npos) << text;
	// find returns positions, so the lower one for alpha shows that the recording order survives
	// the save.
	EXPECT_LT(text.find("\"alpha\""), text.find("\"beta\"")) << text;
	// The object's own bookkeeping must not reach the file as properties beside the recorded ones.
	EXPECT_EQ(text.find("original_class"), std::string::npos);
	EXPECT_EQ(text.find("recording_properties"), std::string::npos);
}
