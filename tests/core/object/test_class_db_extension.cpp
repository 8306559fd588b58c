/*
 * Checks the classes an extension adds to the registry at run time: what a registration records,
 * when it is refused, how exposure spreads to ancestors and what removal takes along. The fixture
 * registers each description, remembers the class names and removes them in reverse, because a
 * parent cannot go while a child remains. Other tests cover compatibility names, native struct
 * records and file extensions of resource types. The last one empties the whole registry, which it
 * can do only in a child process.
 */
#include "core/object/class_db.h"

#include "core/extension/nmextension.h"
#include "core/object/method_bind.h"
#include "core/templates/list.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// ExtNativeConcrete is an ordinary native class, ExtNativeAbstract one without a creation
// function; the extension classes of the tests derive from them and are removed again by
// each test (children first).
class ExtNativeConcrete : public Object {
	NMCLASS(ExtNativeConcrete, Object);
};

class ExtNativeAbstract : public Object {
	NMCLASS(ExtNativeAbstract, Object);
};

// A bind that does nothing and counts its destructions.
class ExtCountedBind : public MethodBind {
public:
	// Belongs to the process and is never reset, so tests compare it with a value read beforehand.
	static inline int destroyed = 0;
	// The bind carries its own name, since the registering call takes only the class and the bind.
	explicit ExtCountedBind(const char *p_name) { set_name(p_name); }
	~ExtCountedBind() override { destroyed++; }
	// This override and the ones below do nothing; they make the class concrete so that the tests
	// can follow its lifetime.
	Variant::Type generate_argument_type(int) const override { return Variant::NIL; }
	PropertyInfo generate_argument_info(int) const override { return PropertyInfo(); }
	Variant call(Object *, const Variant **, int, Callable::CallError &) const override { return Variant(); }
	void validated_call(Object *, const Variant **, Variant *) const override {}
	void ptrcall(Object *, const void **, void *) const override {}
};

class ClassDBExtensionTest : public testing::Test {
protected:
	std::vector<StringName> registered; // Removed in reverse order at the end.

	void SetUp() override {
		// The native classes stay registered for the whole process, so the static makes this run
		// once although SetUp runs before each test.
		static const bool ready = [] {
			ClassDB::register_class<ExtNativeConcrete>();
			ClassDB::register_abstract_class<ExtNativeAbstract>();
			return true;
		}();
		(void)ready;
	}
	void TearDown() override {
		// Going backwards meets children before their parents: with ExtPlain and then ExtEditor
		// registered, ExtEditor is removed first.
		for (auto it = registered.rbegin(); it != registered.rend(); ++it) {
			// A name may be gone already, because a test removed it itself or because it is listed
			// twice. Unregistering it again would report an error.
			if (ClassDB::class_exists(*it)) {
				ClassDB::unregister_extension_class(*it);
			}
		}
	}

	// A class description; the record must outlive its registration (a member of the test).
	static ObjectNMExtension describe(const char *p_name, const char *p_parent, bool p_abstract = false, bool p_exposed = true) {
		ObjectNMExtension extension;
		extension.class_name = p_name;
		extension.parent_class_name = p_parent;
		extension.is_abstract = p_abstract;
		extension.is_exposed = p_exposed;
		return extension;
	}
	// Looks at the table afterwards because a registration can be refused. When a second
	// "ExtTwice" is refused, the class still exists from the first one and its name is listed
	// again; TearDown copes with that.
	void add(ObjectNMExtension &p_extension) {
		ClassDB::register_extension_class(&p_extension);
		if (ClassDB::class_exists(p_extension.class_name)) {
			registered.push_back(p_extension.class_name);
		}
	}
};

TEST_F(ClassDBExtensionTest, RecordTakesTheDescription) {
	ObjectNMExtension plain = describe("ExtPlain", "ExtNativeConcrete");
	plain.reloadable = true;
	plain.is_virtual = true;
	ObjectNMExtension editor = describe("ExtEditor", "ExtPlain");
	// This flag alone moves the class to API_EDITOR_EXTENSION; its parent stays at API_EXTENSION.
	editor.editor_class = true;
	add(plain);
	add(editor);
	EXPECT_EQ(ClassDB::get_api_type("ExtPlain"), ClassDB::API_EXTENSION);
	EXPECT_EQ(ClassDB::get_api_type("ExtEditor"), ClassDB::API_EDITOR_EXTENSION);
	EXPECT_EQ(ClassDB::get_parent_class("ExtEditor"), StringName("ExtPlain"));
	// The walk passes through the extension parent and on into the native classes.
	EXPECT_TRUE(ClassDB::is_parent_class("ExtEditor", "ExtNativeConcrete"));
	EXPECT_TRUE(ClassDB::is_class_enabled("ExtEditor"));
	EXPECT_TRUE(ClassDB::is_class_exposed("ExtEditor"));
}

TEST_F(ClassDBExtensionTest, RefusalsLeaveTheTableUnchanged) {
	ObjectNMExtension first = describe("ExtTwice", "ExtNativeConcrete");
	// Has another parent than `first`, so an overwrite would show in the parent check at the end.
	// Being abstract, it is also acceptable under the abstract native class, which leaves the
	// repeated name as the reason for refusal.
	ObjectNMExtension second = describe("ExtTwice", "ExtNativeAbstract", true);
	ObjectNMExtension orphan = describe("ExtOrphan", "ExtNoSuchParent");
	// A concrete class needs a creation function from its native ancestor, and ExtNativeAbstract
	// has none to give.
	ObjectNMExtension over_abstract = describe("ExtOverAbstract", "ExtNativeAbstract");
	add(first);
	struct Case {
		const char *label;
		ObjectNMExtension *extension;
		const char *message;
	};
	const Case cases[] = {
		{ "same name", &second, "Class already registered: 'ExtTwice'." },
		{ "unknown parent", &orphan, "Parent class name for extension class not found: 'ExtNoSuchParent'." },
		{ "concrete over abstract native", &over_abstract, "Extension class 'ExtOverAbstract' cannot extend native abstract class 'ExtNativeAbstract'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		// A new capture for each row, so that the count of one covers only that registration.
		ErrorCapture ec;
		add(*c.extension);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, c.message);
	}
	EXPECT_EQ(ClassDB::get_parent_class("ExtTwice"), StringName("ExtNativeConcrete"));
	EXPECT_FALSE(ClassDB::class_exists("ExtOrphan"));
	EXPECT_FALSE(ClassDB::class_exists("ExtOverAbstract"));
}

TEST_F(ClassDBExtensionTest, CreationFunctionComesFromTheConcreteNativeAncestor) {
	ObjectNMExtension abstract_mid = describe("ExtAbstractMid", "ExtNativeConcrete", true);
	// Concrete although its direct parent is abstract. This is accepted because the creation
	// function comes from ExtNativeConcrete, further up the chain.
	ObjectNMExtension concrete = describe("ExtConcreteLeaf", "ExtAbstractMid");
	ObjectNMExtension abstract_on_abstract = describe("ExtAbstractOnAbstract", "ExtNativeAbstract", true);
	add(abstract_mid);
	add(concrete);
	add(abstract_on_abstract);
	EXPECT_TRUE(ClassDB::is_abstract("ExtAbstractMid"));
	EXPECT_FALSE(ClassDB::is_abstract("ExtConcreteLeaf"));
	// An abstract extension class may sit on an abstract native one, where a concrete one is
	// refused.
	EXPECT_TRUE(ClassDB::class_exists("ExtAbstractOnAbstract"));
	EXPECT_TRUE(ClassDB::is_abstract("ExtAbstractOnAbstract"));
}

TEST_F(ClassDBExtensionTest, ExposedClassExposesItsAncestors) {
	// The two false arguments mean not abstract and not exposed.
	ObjectNMExtension grandparent = describe("ExtHiddenGrand", "ExtNativeConcrete", false, false);
	ObjectNMExtension parent = describe("ExtHiddenParent", "ExtHiddenGrand", false, false);
	ObjectNMExtension hidden_child = describe("ExtHiddenChild", "ExtHiddenParent", false, false);
	add(grandparent);
	add(parent);
	add(hidden_child);
	EXPECT_FALSE(ClassDB::is_class_exposed("ExtHiddenGrand")); // An unexposed child changes nothing.
	EXPECT_FALSE(ClassDB::is_class_exposed("ExtHiddenParent"));
	ObjectNMExtension shown = describe("ExtShownChild", "ExtHiddenParent");
	add(shown);
	// Registering ExtShownChild marks the classes on its way up, first the parent and then the
	// grandparent. ExtHiddenChild is a sibling off that path and stays hidden.
	EXPECT_TRUE(ClassDB::is_class_exposed("ExtHiddenParent"));
	EXPECT_TRUE(ClassDB::is_class_exposed("ExtHiddenGrand"));
	EXPECT_FALSE(ClassDB::is_class_exposed("ExtHiddenChild"));
}

TEST_F(ClassDBExtensionTest, UnregisterRemovesRecordBindsAndDefaults) {
	ObjectNMExtension gone = describe("ExtGone", "ExtNativeConcrete");
	add(gone);
	// The registry takes ownership of the bind: the test never deletes it, and unregistering the
	// class does.
	ClassDB::bind_method_custom("ExtGone", memnew(ExtCountedBind("first")));
	ClassDB::bind_method_custom("ExtGone", memnew(ExtCountedBind("second")));
	// Stated so that the lookup after the removal would return 5 if the class left its defaults
	// behind.
	ClassDB::set_property_default_value("ExtGone", "speed", 5);
	const int destroyed = ExtCountedBind::destroyed;
	ClassDB::unregister_extension_class("ExtGone");
	EXPECT_FALSE(ClassDB::class_exists("ExtGone"));
	EXPECT_EQ(ExtCountedBind::destroyed, destroyed + 2);
	// Starts true, so the lookup has to write false itself.
	bool valid = true;
	EXPECT_EQ(ClassDB::class_get_default_property_value("ExtGone", "speed", &valid), Variant());
	EXPECT_FALSE(valid);

	// Opened only now, so the one report counted below is that of the second removal.
	ErrorCapture ec;
	ClassDB::unregister_extension_class("ExtGone");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Class 'ExtGone' does not exist.");
}

TEST_F(ClassDBExtensionTest, ClassWithChildrenIsNotUnregistered) {
	ObjectNMExtension parent = describe("ExtKeptParent", "ExtNativeConcrete");
	ObjectNMExtension child = describe("ExtKeptChild", "ExtKeptParent");
	add(parent);
	add(child);
	ErrorCapture ec;
	ClassDB::unregister_extension_class("ExtKeptParent");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Attempt to unregister class 'ExtKeptParent' while other extension classes inherit from it.");
	// The refusal leaves both classes in place. TearDown can still remove them, since it takes the
	// child first.
	EXPECT_TRUE(ClassDB::class_exists("ExtKeptParent"));
	EXPECT_TRUE(ClassDB::is_parent_class("ExtKeptChild", "ExtNativeConcrete"));
}

TEST_F(ClassDBExtensionTest, EnabledFollowsCompatibilityNames) {
	ClassDB::add_compatibility_class("ExtOldConcreteName", "ExtNativeConcrete");
	// The target of this mapping does not exist, so the old name has nothing to resolve to.
	ClassDB::add_compatibility_class("ExtOldMissingName", "ExtNeverRegistered");
	EXPECT_TRUE(ClassDB::is_class_enabled("ExtOldConcreteName"));
	// The state belongs to the real class, so disabling it is seen through the old name as well.
	ClassDB::set_class_enabled("ExtNativeConcrete", false);
	EXPECT_FALSE(ClassDB::is_class_enabled("ExtOldConcreteName"));
	// ExtNativeConcrete is shared with the other tests in the process, so it must not stay
	// disabled.
	ClassDB::set_class_enabled("ExtNativeConcrete", true);
	for (const char *name : { "ExtOldMissingName", "ExtNeverRegistered" }) {
		SCOPED_TRACE(name);
		ErrorCapture ec;
		EXPECT_FALSE(ClassDB::is_class_enabled(name));
		EXPECT_FALSE(ClassDB::is_class_exposed(name));
		// One report from each of the two queries. Both messages give the name that was asked for,
		// not the target it maps to.
		ASSERT_EQ(ec.count(), 2u);
		EXPECT_EQ(ec[0].message, "Cannot get class '" + std::string(name) + "'.");
		EXPECT_EQ(ec[1].message, ec[0].message);
	}
}

TEST(ClassDBNativeStructs, SizesAndReplacement) {
	ClassDB::register_native_struct("ExtTestStruct", "uint64_t id = 0", 8);
	// The same name replaces both the code and the size. The size is stored as passed, here 8 + 4
	// = 12, and is not worked out from the code text.
	ClassDB::register_native_struct("ExtTestStruct", "uint64_t id = 0;uint32_t extra = 0", 12);
	EXPECT_EQ(ClassDB::get_native_struct_size("ExtTestStruct"), 12u);
	EXPECT_EQ(ClassDB::get_native_struct_code("ExtTestStruct"), "uint64_t id = 0;uint32_t extra = 0");
	ErrorCapture ec;
	// An unknown struct gives 0 together with a report.
	EXPECT_EQ(ClassDB::get_native_struct_size("ExtNoStruct"), 0u);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"!native_structs.has(p_name)\" is true. Returning: 0");
}

TEST_F(ClassDBExtensionTest, ResourceExtensionsByType) {
	// Extension classes stand in for a resource hierarchy: base, a child and an unrelated one.
	ObjectNMExtension base = describe("ExtResBase", "ExtNativeConcrete");
	ObjectNMExtension child = describe("ExtResChild", "ExtResBase");
	ObjectNMExtension other = describe("ExtResOther", "ExtNativeConcrete");
	add(base);
	add(child);
	add(other);
	ClassDB::add_resource_base_extension("extres", "ExtResBase");
	ClassDB::add_resource_base_extension("extchild", "ExtResChild");
	ClassDB::add_resource_base_extension("extother", "ExtResOther");
	ClassDB::add_resource_base_extension("extres", "ExtResOther"); // Already claimed: kept.
	EXPECT_TRUE(ClassDB::is_resource_extension("extres"));
	EXPECT_FALSE(ClassDB::is_resource_extension("extnone"));

	auto listed = [](const char *p_class) {
		List<String> extensions;
		ClassDB::get_extensions_for_type(p_class, &extensions);
		std::vector<std::string> out;
		for (const String &e : extensions) {
			// Keeps only the extensions of this test, since the registry can hold those of other
			// resource types.
			if (e.begins_with("ext")) {
				out.push_back(utf8_of(e));
			}
		}
		return out;
	};
	// Types match in both directions of the chain: the base lists "extchild" because ExtResChild
	// derives from it, and the child lists "extres" because it derives from ExtResBase. The
	// unrelated sibling shares neither.
	EXPECT_EQ(listed("ExtResBase"), std::vector<std::string>({ "extres", "extchild" }));
	EXPECT_EQ(listed("ExtResChild"), std::vector<std::string>({ "extres", "extchild" }));
	EXPECT_EQ(listed("ExtResOther"), std::vector<std::string>({ "extother" }));

	List<String> all;
	ClassDB::get_resource_base_extensions(&all);
	std::vector<std::string> mine;
	for (const String &e : all) {
		if (e.begins_with("ext")) {
			mine.push_back(utf8_of(e));
		}
	}
	// "extres" appears once, in the place of its first claim; the later claim neither moved nor
	// repeated it.
	EXPECT_EQ(mine, std::vector<std::string>({ "extres", "extchild", "extother" }));
}

// Runs in a child process: the registry is emptied there, not in the test binary.
TEST(ClassDBCleanupDeathTest, EveryBindIsDestroyedOnceAndNoClassRemains) {
	// A failed expectation in the child would not reach the parent, so all conditions are folded
	// into the exit code, 0 when they hold and 1 otherwise. Two binds named "plain" go in through
	// different calls, and the counter must rise by exactly two: one less would be a leak, one
	// more a double destruction. The class is registered here because this test does not use the
	// fixture.
	EXPECT_EXIT(
			{
				ClassDB::register_class<ExtNativeConcrete>();
				ClassDB::bind_method_custom("ExtNativeConcrete", memnew(ExtCountedBind("plain")));
				ExtCountedBind *old_form = memnew(ExtCountedBind("plain"));
				ClassDB::_bind_method_custom("ExtNativeConcrete", old_form, true);
				ClassDB::register_native_struct("ExtCleanStruct", "int x", 4);
				ClassDB::add_resource_base_extension("extclean", "ExtNativeConcrete");
				const int before = ExtCountedBind::destroyed;
				ClassDB::cleanup();
				List<StringName> classes;
				ClassDB::get_class_list(&classes);
				List<String> extensions;
				ClassDB::get_resource_base_extensions(&extensions);
				List<StringName> structs;
				ClassDB::get_native_struct_list(&structs);
				const bool ok = ExtCountedBind::destroyed == before + 2 && classes.is_empty() && extensions.is_empty() && structs.is_empty();
				std::exit(ok ? 0 : 1);
			},
			testing::ExitedWithCode(0), "");
}
