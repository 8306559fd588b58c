/*
 * Checks how the registry records older shapes of virtual methods: as a list of hashes for each
 * class and method name, searched from a class up to its parents. The same helper builds the
 * shapes that are recorded and the shapes whose hashes are expected, so the two sides cannot drift
 * apart. The tables last for the whole process and repeated entries are kept, so recording is done
 * once behind static flags.
 */
#include "core/object/class_db.h"

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/vector.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

// VirtBase records two older shapes of "_draw"; VirtHeir declares none and sees its parent's;
// VirtOwn records one of its own, which hides the parent's.
class VirtBase : public Object {
	NMCLASS(VirtBase, Object);

protected:
	static void _bind_methods() {}
};

class VirtHeir : public VirtBase {
	NMCLASS(VirtHeir, VirtBase);

protected:
	static void _bind_methods() {}
};

class VirtOwn : public VirtBase {
	NMCLASS(VirtOwn, VirtBase);

protected:
	static void _bind_methods() {}
};

namespace {

// The shapes differ only in the argument type, so any difference between their hashes comes from
// that type.
MethodInfo virt_draw_shape(Variant::Type p_argument) {
	return MethodInfo("_draw", PropertyInfo(p_argument, "what"));
}

void register_virtual_doubles() {
	// The static initializer runs once however many tests call this. Recording again would append
	// the hashes a second time and break the exact comparisons below. Parents are registered
	// before their children.
	static const bool registered = [] {
		ClassDB::register_class<VirtBase>();
		ClassDB::register_class<VirtHeir>();
		ClassDB::register_class<VirtOwn>();
		// The order of these calls matters: the hashes come back in the order they were recorded,
		// integer first and then float.
		ClassDB::add_virtual_compatibility_method("VirtBase", virt_draw_shape(Variant::INT), true, Vector<String>(), false);
		ClassDB::add_virtual_compatibility_method("VirtBase", virt_draw_shape(Variant::FLOAT), true, Vector<String>(), false);
		ClassDB::add_virtual_compatibility_method("VirtOwn", virt_draw_shape(Variant::STRING), true, Vector<String>(), false);
		return true;
	}();
	(void)registered;
}

std::vector<uint32_t> virt_hashes(const char *p_class, const char *p_method) {
	return to_std_vector(ClassDB::get_virtual_method_compatibility_hashes(p_class, p_method));
}

} // namespace

TEST(ClassRegistryVirtuals, OlderShapesAreFoundUpTheChainAndHiddenByTheNearest) {
	register_virtual_doubles();
	const uint32_t int_shape = virt_draw_shape(Variant::INT).get_compatibility_hash();
	const uint32_t float_shape = virt_draw_shape(Variant::FLOAT).get_compatibility_hash();
	const uint32_t string_shape = virt_draw_shape(Variant::STRING).get_compatibility_hash();
	// Were the two hashes equal, the comparisons below could not show the order.
	ASSERT_NE(int_shape, float_shape);

	ErrorCapture ec;
	EXPECT_EQ(virt_hashes("VirtBase", "_draw"), std::vector<uint32_t>({ int_shape, float_shape }));
	EXPECT_EQ(virt_hashes("VirtHeir", "_draw"), std::vector<uint32_t>({ int_shape, float_shape }));
	// The nearest class with a record answers alone; the lists of parent and child are not merged.
	EXPECT_EQ(virt_hashes("VirtOwn", "_draw"), std::vector<uint32_t>({ string_shape }));
	EXPECT_TRUE(virt_hashes("VirtBase", "_never_declared").empty());
	// Asking about an unknown class gives an empty list without a report, whereas adding to one is
	// reported.
	EXPECT_TRUE(virt_hashes("VirtUnregistered", "_draw").empty());
	EXPECT_TRUE(ec.empty());
}

TEST(ClassRegistryVirtuals, DeclaringRecordsNothingAndRepeatsAreKept) {
	register_virtual_doubles();
	// Had this been recorded, VirtHeir would have a list of its own hiding the two inherited
	// shapes, and the size below would be 1 instead of 2.
	ClassDB::add_virtual_method("VirtHeir", virt_draw_shape(Variant::BOOL), true, Vector<String>(), false);
	ClassDB::add_extension_class_virtual_method("VirtHeir", nullptr);
	EXPECT_EQ(virt_hashes("VirtHeir", "_draw").size(), 2u);
	EXPECT_TRUE(virt_hashes("VirtHeir", "_ready").empty());

	// The same shape twice is recorded twice (declared once per process, so that repeated runs
	// of the test see the same table).
	static const bool twice = [] {
		// Uses a name of its own, so the "_draw" lookups on VirtHeir still reach the parent.
		ClassDB::add_virtual_compatibility_method("VirtHeir", MethodInfo("_twice"), true, Vector<String>(), false);
		ClassDB::add_virtual_compatibility_method("VirtHeir", MethodInfo("_twice"), true, Vector<String>(), false);
		return true;
	}();
	(void)twice;
	const uint32_t shape = MethodInfo("_twice").get_compatibility_hash();
	EXPECT_EQ(virt_hashes("VirtHeir", "_twice"), std::vector<uint32_t>({ shape, shape }));
}

TEST(ClassRegistryVirtuals, UnregisteredClassesAreReported) {
	ErrorCapture ec;
	ClassDB::add_virtual_method("VirtMissing", MethodInfo("_x"), true, Vector<String>(), false);
	ClassDB::add_virtual_compatibility_method("VirtMissing", MethodInfo("_x"), true, Vector<String>(), false);
	ClassDB::add_extension_class_virtual_method("VirtMissing", nullptr);
	// Each of the three ways of adding makes exactly one report, and the loop checks that they
	// share one message.
	ASSERT_EQ(ec.count(), 3u);
	for (const ErrorCapture::Report &report : ec.reports()) {
		EXPECT_EQ(report.message, "Request for nonexistent class 'VirtMissing'.");
	}
	EXPECT_TRUE(virt_hashes("VirtMissing", "_x").empty());
}
