/*
 * Tests parent links, fault reports and locking in the class table, using bare records that need
 * only a class name and a parent name. The table is shared by the process and these tests do not
 * remove their records, so the ones that stay are added behind a `class_exists` check.
 * ErrorCapture separates the queries that answer silently from those that report.
 */
#include "core/object/class_db.h"

#include "core/object/script_language.h"
#include "core/variant/variant.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(ClassDB, InheritanceWalksTheParentChain) {
	Script::initialize_class(); // Registers Script and its ancestors.
	// Without the check, a repeated run would report the classes as already existing. The base
	// goes in before the leaf, which needs it as a registered parent.
	if (!ClassDB::class_exists("ClassDbTestBase")) {
		ClassDB::_add_class("ClassDbTestBase", "RefCounted");
		ClassDB::_add_class("ClassDbTestLeaf", "ClassDbTestBase");
	}
	struct Case {
		const char *name;
		const char *ancestor;
		bool expected;
	};
	// A registered class counts as its own ancestor, while an unregistered name does not match
	// even itself.
	const Case cases[] = {
		{ "ClassDbTestLeaf", "ClassDbTestLeaf", true },
		{ "ClassDbTestLeaf", "ClassDbTestBase", true },
		{ "ClassDbTestLeaf", "Object", true },
		{ "ClassDbTestBase", "ClassDbTestLeaf", false },
		{ "Script", "Resource", true },
		{ "Resource", "RefCounted", true },
		{ "Object", "RefCounted", false },
		{ "Unregistered", "Unregistered", false },
		{ "Unregistered", "Object", false },
	};
	ErrorCapture ec;
	for (const Case &c : cases) {
		EXPECT_EQ(ClassDB::is_parent_class(c.name, c.ancestor), c.expected) << c.name << " / " << c.ancestor;
	}
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("ClassDbTestLeaf"), StringName("ClassDbTestBase"));
	// The root and an unknown class give the same empty name, so this query cannot tell them
	// apart.
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("Object"), StringName());
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("Unregistered"), StringName());
	EXPECT_TRUE(ec.empty());
}

TEST(ClassDB, RegistrationFaultsAreReportedAndKeepTheTable) {
	ErrorCapture ec;
	ClassDB::_add_class("Object", StringName());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"classes.has(name)\" is true.");
	EXPECT_EQ(ec.last().message, "Class 'Object' already exists.");
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("RefCounted"), StringName("Object"));

	// A missing parent keeps the class, without a parent link.
	ec.clear();
	if (!ClassDB::class_exists("ClassDbTestOrphan")) {
		ClassDB::_add_class("ClassDbTestOrphan", "ClassDbTestMissing");
		// Counted inside the branch, since the fault is reported only when the class is actually
		// added.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"!classes.has(ti.inherits)\" is true.");
	}
	EXPECT_TRUE(ClassDB::class_exists("ClassDbTestOrphan"));
	// The parent's name is stored even though it leads nowhere, so the name query answers while
	// the walk towards Object fails.
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("ClassDbTestOrphan"), StringName("ClassDbTestMissing"));
	EXPECT_TRUE(ClassDB::is_parent_class("ClassDbTestOrphan", "ClassDbTestOrphan"));
	EXPECT_FALSE(ClassDB::is_parent_class("ClassDbTestOrphan", "Object"));

	ec.clear();
	EXPECT_EQ(ClassDB::get_parent_class("Unregistered"), StringName());
	EXPECT_EQ(ClassDB::get_api_type("Unregistered"), ClassDB::API_NONE);
	// One report from each of the two queries above, unlike the silent `get_parent_class_nocheck`.
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Parameter \"ti\" is null.");
	EXPECT_EQ(ec[0].message, "Cannot get class 'Unregistered'.");
	EXPECT_EQ(ClassDB::get_api_type("Object"), ClassDB::API_CORE);
}

TEST(ClassDBDeathTest, SharedHoldCannotBeUpgraded) {
	// The statement runs in a child process, so the abort and the shared hold do not touch the
	// test binary.
	EXPECT_DEATH(
		{
			ClassDB::Locker::Lock outer(ClassDB::Locker::LOCK_SHARED);
			ClassDB::_add_class("ClassDbTestUpgrade", "Object");
		},
		"Lock can't be upgraded from read to write\\.");
}
