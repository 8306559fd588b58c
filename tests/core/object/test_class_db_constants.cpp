/*
 * Checks how the class registry stores integer constants, enums, bit-field marks and signals, and
 * how lookups combine a class with its ancestors. Two small classes bind their declarations, and
 * helpers turn the registry's lists into plain strings so that their order can be compared too.
 * Results start with the class asked about and then climb to Object, unless the caller limits the
 * lookup to the class itself. Each test registers the classes first, so it does not depend on
 * another having run.
 */
#include "core/object/class_db.h"

#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// ConstBase declares an enum, a bit-field, a plain constant and a signal; ConstLeaf declares an
// enum of the same name, a constant shadowing its parent's, a non-flag entry of the parent's
// bit-field enum and a signal replaced by a second declaration.
class ConstBase : public Object {
	NMCLASS(ConstBase, Object);

public:
	enum Mode {
		MODE_IDLE = 0,
		MODE_RUN = 1,
	};
	enum Flags {
		FLAG_A = 1,
		FLAG_B = 2,
	};
	static constexpr int64_t MAX_SIZE = 64;

protected:
	static void _bind_methods();
};

// The casts stand between the class and its binding body because the binding macros use the type
// information that the casts give for each enum.
VARIANT_ENUM_CAST(ConstBase::Mode);
VARIANT_BITFIELD_CAST(ConstBase::Flags);

// The order of these lines is visible to the tests, which compare whole lists of constants and
// enums; a new binding has to be added to those lists as well.
void ConstBase::_bind_methods() {
	BIND_ENUM_CONSTANT(MODE_IDLE);
	BIND_ENUM_CONSTANT(MODE_RUN);
	BIND_BITFIELD_FLAG(FLAG_A);
	BIND_BITFIELD_FLAG(FLAG_B);
	BIND_CONSTANT(MAX_SIZE);
	ADD_SIGNAL(MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
}

class ConstLeaf : public ConstBase {
	NMCLASS(ConstLeaf, ConstBase);

public:
	// A separate C++ type that shares only its short name with the parent's enum, so the registry
	// holds one "Mode" for each class.
	enum Mode {
		MODE_FLY = 5,
	};
	// Differs from the parent's 64 so that a lookup shows which of the two bindings answered.
	static constexpr int64_t MAX_SIZE = 128;

protected:
	static void _bind_methods();
};

VARIANT_ENUM_CAST(ConstLeaf::Mode);

void ConstLeaf::_bind_methods() {
	BIND_ENUM_CONSTANT(MODE_FLY);
	BIND_CONSTANT(MAX_SIZE);
	// Bound by a direct call because this class has no C++ enum for it. The entry is filed under
	// "Flags", the part after the point, and the final false leaves out the bit-field mark.
	ClassDB::bind_integer_constant(get_class_static(), "ConstLeaf.Flags", "FLAG_LEAF", 4, false);
	ADD_SIGNAL(MethodInfo("landed"));
	// Replaces the declaration above, which had no arguments, so the argument count tells which
	// one was kept.
	ADD_SIGNAL(MethodInfo("landed", PropertyInfo(Variant::FLOAT, "speed")));
}

namespace {

void register_constant_doubles() {
	ClassDB::register_class<ConstBase>();
	ClassDB::register_class<ConstLeaf>();
}

// The conversion through String lets one helper serve lists of StringName and of String; the order
// is kept.
template <typename T>
std::vector<std::string> texts_of(const List<T> &p_list) {
	std::vector<std::string> texts;
	for (const T &item : p_list) {
		texts.push_back(utf8_of(String(item)));
	}
	return texts;
}

// Takes only the names, so two declarations of one signal would show as a repeated entry.
std::vector<std::string> signal_names(const StringName &p_class, bool p_no_inheritance) {
	List<MethodInfo> signals;
	ClassDB::get_signal_list(p_class, &signals, p_no_inheritance);
	std::vector<std::string> names;
	for (const MethodInfo &info : signals) {
		names.push_back(utf8_of(info.name));
	}
	return names;
}

} // namespace

TEST(ClassRegistryConstants, EnumsCollectTheirConstantsInBindingOrder) {
	register_constant_doubles();
	// Starts after the registration, so only reports from the queries are counted.
	ErrorCapture ec;
	List<StringName> enums;
	ClassDB::get_enum_list("ConstBase", &enums);
	// Object's connect flags come last, from the root of the chain.
	EXPECT_EQ(texts_of(enums), std::vector<std::string>({ "Mode", "Flags", "ConnectFlags" }));

	List<StringName> constants;
	ClassDB::get_enum_constants("ConstBase", "Mode", &constants);
	EXPECT_EQ(texts_of(constants), std::vector<std::string>({ "MODE_IDLE", "MODE_RUN" }));

	List<String> all;
	ClassDB::get_integer_constant_list("ConstBase", &all);
	// Object's own constants follow those of the class, so binding another constant to Object
	// changes this expectation too.
	EXPECT_EQ(texts_of(all), std::vector<std::string>({ "MODE_IDLE", "MODE_RUN", "FLAG_A", "FLAG_B", "MAX_SIZE", "NOTIFICATION_POSTINITIALIZE", "NOTIFICATION_PREDELETE", "NOTIFICATION_EXTENSION_RELOADED", "CONNECT_DEFERRED", "CONNECT_PERSIST", "CONNECT_ONE_SHOT", "CONNECT_REFERENCE_COUNTED", "CONNECT_APPEND_SOURCE_OBJECT" }));

	struct Case {
		const char *constant;
		const char *expected_enum;
	};
	// MAX_SIZE is bound without an enum and MISSING is not bound at all; neither query reports an
	// error.
	const Case cases[] = { { "MODE_RUN", "Mode" }, { "FLAG_B", "Flags" }, { "MAX_SIZE", "" }, { "MISSING", "" } };
	for (const Case &c : cases) {
		EXPECT_EQ(utf8_of(ClassDB::get_integer_constant_enum("ConstBase", c.constant)), c.expected_enum) << c.constant;
	}
	EXPECT_TRUE(ec.empty());
}

TEST(ClassRegistryConstants, ConstantValuesByNameUpTheChain) {
	register_constant_doubles();
	ErrorCapture ec;
	struct Case {
		const char *class_name;
		const char *constant;
		int64_t value;
		bool found;
	};
	// The value alone does not say whether a constant was found: a failed lookup gives 0, which is
	// also the value of MODE_IDLE. Callers need the success flag to tell the two apart.
	const Case cases[] = {
		{ "ConstBase", "MAX_SIZE", 64, true },
		{ "ConstLeaf", "MAX_SIZE", 128, true }, // the subclass's own binding
		{ "ConstLeaf", "MODE_RUN", 1, true }, // inherited
		{ "ConstLeaf", "MISSING", 0, false },
		{ "NoSuchClass", "MAX_SIZE", 0, false },
	};
	for (const Case &c : cases) {
		// Starts as the opposite of the expected result, so the check passes only if the lookup
		// writes the flag.
		bool success = !c.found;
		EXPECT_EQ(ClassDB::get_integer_constant(c.class_name, c.constant, &success), c.value) << c.class_name << "." << c.constant;
		EXPECT_EQ(success, c.found) << c.class_name << "." << c.constant;
	}
	EXPECT_TRUE(ClassDB::has_integer_constant("ConstLeaf", "MODE_IDLE"));
	// The last argument limits the search to ConstLeaf itself, and MODE_IDLE is bound on its
	// parent.
	EXPECT_FALSE(ClassDB::has_integer_constant("ConstLeaf", "MODE_IDLE", true));
	EXPECT_EQ(ClassDB::get_integer_constant_enum("ConstLeaf", "MODE_IDLE", true), StringName());
	EXPECT_EQ(ClassDB::get_integer_constant_enum("ConstLeaf", "MODE_IDLE"), StringName("Mode"));
	EXPECT_TRUE(ec.empty());
}

TEST(ClassRegistryConstants, SameNamedEnumsListTheSubclassFirst) {
	register_constant_doubles();
	List<StringName> constants;
	ClassDB::get_enum_constants("ConstLeaf", "Mode", &constants);
	// Constants of both enums named "Mode" are joined, the leaf's 5 before the parent's 0 and 1,
	// so the order follows the class chain and not the values.
	EXPECT_EQ(texts_of(constants), std::vector<std::string>({ "MODE_FLY", "MODE_IDLE", "MODE_RUN" }));
	List<StringName> own;
	ClassDB::get_enum_constants("ConstLeaf", "Mode", &own, true);
	EXPECT_EQ(texts_of(own), std::vector<std::string>({ "MODE_FLY" }));

	List<StringName> enums;
	ClassDB::get_enum_list("ConstLeaf", &enums);
	// Names are not merged across classes: the leaf gives "Mode" and "Flags", the base gives both
	// again, and Object adds its own. A caller that wants unique names has to filter them.
	EXPECT_EQ(texts_of(enums), std::vector<std::string>({ "Mode", "Flags", "Mode", "Flags", "ConnectFlags" }));
	EXPECT_TRUE(ClassDB::has_enum("ConstLeaf", "Flags", true));
	EXPECT_FALSE(ClassDB::has_enum("ConstLeaf", "Nothing"));
}

TEST(ClassRegistryConstants, BitFieldFlagFollowsTheLatestConstantAndTheAncestors) {
	register_constant_doubles();
	EXPECT_TRUE(ClassDB::is_enum_bitfield("ConstBase", "Flags"));
	EXPECT_FALSE(ClassDB::is_enum_bitfield("ConstBase", "Mode"));
	// The leaf files "Flags" without the flag: only its ancestor's declaration answers.
	EXPECT_TRUE(ClassDB::is_enum_bitfield("ConstLeaf", "Flags"));
	// Without the ancestors, the leaf's own entry answers, and that was bound with false.
	EXPECT_FALSE(ClassDB::is_enum_bitfield("ConstLeaf", "Flags", true));

	// A bit-field's first constant with the flag, its second without: the enum is no bit-field.
	ClassDB::_add_class("ConstMixed", "Object");
	ClassDB::bind_integer_constant("ConstMixed", "ConstMixed.Mixed", "MIXED_A", 1, true);
	ClassDB::bind_integer_constant("ConstMixed", "ConstMixed.Mixed", "MIXED_B", 2, false);
	EXPECT_FALSE(ClassDB::is_enum_bitfield("ConstMixed", "Mixed"));
	// An enum name without a point is kept whole; one with two points keeps its middle part.
	ClassDB::bind_integer_constant("ConstMixed", "Plain", "PLAIN_A", 1);
	ClassDB::bind_integer_constant("ConstMixed", "Outer.Inner.Deep", "DEEP_A", 1);
	EXPECT_TRUE(ClassDB::has_enum("ConstMixed", "Plain"));
	EXPECT_TRUE(ClassDB::has_enum("ConstMixed", "Inner"));
}

TEST(ClassRegistryConstants, RefusedBindingsChangeNothing) {
	register_constant_doubles();
	ErrorCapture ec;
	// MODE_RUN is already bound as 1. The refusal has to come before the enum's list is touched,
	// or the name would appear there twice.
	ClassDB::bind_integer_constant("ConstBase", "ConstBase.Mode", "MODE_RUN", 99);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ClassDB::get_integer_constant("ConstBase", "MODE_RUN"), 1);
	List<StringName> constants;
	ClassDB::get_enum_constants("ConstBase", "Mode", &constants, true);
	EXPECT_EQ(texts_of(constants), std::vector<std::string>({ "MODE_IDLE", "MODE_RUN" }));

	// Lambdas without captures convert to plain function pointers, which is why the signal list is
	// a local of its lambda and not of the test.
	const struct {
		const char *what;
		void (*bind)();
	} unregistered[] = {
		{ "constant", [] { ClassDB::bind_integer_constant("NoSuchClass", StringName(), "X", 1); } },
		{ "signal", [] { ClassDB::add_signal("NoSuchClass", MethodInfo("x")); } },
		{ "signal list", [] {
			 List<MethodInfo> signals;
			 ClassDB::get_signal_list("NoSuchClass", &signals);
			 EXPECT_TRUE(signals.is_empty());
		 } },
	};
	for (const auto &c : unregistered) {
		// Cleared for each row so that the count belongs to that row alone.
		ec.clear();
		c.bind();
		ASSERT_EQ(ec.count(), 1u) << c.what;
		EXPECT_EQ(ec.last().error, "Parameter \"type\" is null.") << c.what;
	}
	ec.clear();
	// The "has" queries treat an unknown class as a plain no, while the calls in the table above
	// report it.
	EXPECT_FALSE(ClassDB::has_signal("NoSuchClass", "x"));
	EXPECT_FALSE(ClassDB::has_integer_constant("NoSuchClass", "X"));
	EXPECT_TRUE(ec.empty());
}

TEST(ClassRegistryConstants, SignalsOwnClassFirstAndLaterDeclarationWins) {
	register_constant_doubles();
	EXPECT_EQ(signal_names("ConstLeaf", false), std::vector<std::string>({ "landed", "fired", "script_changed", "property_list_changed" }));
	EXPECT_EQ(signal_names("ConstLeaf", true), std::vector<std::string>({ "landed" }));

	MethodInfo landed;
	ASSERT_TRUE(ClassDB::get_signal("ConstLeaf", "landed", &landed));
	// One argument means the second declaration was kept. The assertion also stops the test before
	// it indexes an empty list.
	ASSERT_EQ(landed.arguments.size(), 1);
	EXPECT_EQ(utf8_of(landed.arguments[0].name), "speed");
	// A null output is accepted when only the existence of the signal matters.
	EXPECT_TRUE(ClassDB::get_signal("ConstLeaf", "fired", nullptr));
	EXPECT_FALSE(ClassDB::get_signal("ConstLeaf", "missing", nullptr));
	EXPECT_TRUE(ClassDB::has_signal("ConstLeaf", "fired"));
	EXPECT_FALSE(ClassDB::has_signal("ConstLeaf", "fired", true));
}

TEST(ClassRegistryConstants, ObjectsReachRegisteredConstantsAndSignals) {
	register_constant_doubles();
	ConstLeaf *leaf = memnew(ConstLeaf);
	ErrorCapture ec;
	// `get` also reaches class constants: 128 is the leaf's own binding, and the 2 below comes
	// from the parent.
	EXPECT_EQ(leaf->get("MAX_SIZE"), Variant(128));
	EXPECT_EQ(leaf->get("FLAG_B"), Variant(2));
	EXPECT_TRUE(leaf->has_signal("fired"));
	EXPECT_TRUE(leaf->has_signal("script_changed"));
	EXPECT_FALSE(leaf->has_signal("missing"));
	// The signal is never emitted here, so "free" only serves as a method that can be named and
	// does not run.
	EXPECT_EQ(leaf->connect("fired", Callable(leaf, "free")), OK);
	EXPECT_TRUE(leaf->is_connected("fired", Callable(leaf, "free")));
	leaf->disconnect("fired", Callable(leaf, "free"));
	EXPECT_TRUE(ec.empty());
	memdelete(leaf);
}
