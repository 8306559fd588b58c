/*
 * Checks the default property values the registry gives for a class, whether stated by a caller,
 * computed from a temporary instance or read from a live engine singleton. The sample classes
 * differ mainly in how they are registered, and a construction counter in their common base shows
 * when an instance was made. The fixture empties the shared default tables before each test and
 * puts the earlier contents back afterwards. A separate test at the end covers the shared empty
 * array used for default arguments.
 */
#include "core/object/class_db.h"

#include "core/object/class_db_private.h"

#include "core/config/engine.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/variant/array.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

// DefaultsBase has "speed" (edited and stored, 10 on a fresh object), "cache" (stored only, 3)
// and "scratch" (neither, 7); each construction is counted. DefaultsLeaf derives from it and
// starts "speed" at 20. DefaultsVirtual and DefaultsAbstract cannot be instantiated for
// defaults; DefaultsSolo is published as an engine singleton in the singleton test.
class DefaultsBase : public Object {
	NMCLASS(DefaultsBase, Object);

public:
	// Shared with the derived classes, whose construction also runs the base constructor. Tests
	// therefore compare differences and not the total.
	static inline int constructed = 0;
	int speed = 10;
	int cache = 3;
	int scratch = 7;

	DefaultsBase() { constructed++; }
	void set_speed(int p_value) { speed = p_value; }
	int get_speed() const { return speed; }
	void set_cache(int p_value) { cache = p_value; }
	int get_cache() const { return cache; }
	void set_scratch(int p_value) { scratch = p_value; }
	int get_scratch() const { return scratch; }

protected:
	// The accessors are bound first because the properties below refer to them by name.
	static void _bind_methods() {
		ClassDB::bind_method("set_speed", &DefaultsBase::set_speed);
		ClassDB::bind_method("get_speed", &DefaultsBase::get_speed);
		ClassDB::bind_method("set_cache", &DefaultsBase::set_cache);
		ClassDB::bind_method("get_cache", &DefaultsBase::get_cache);
		ClassDB::bind_method("set_scratch", &DefaultsBase::set_scratch);
		ClassDB::bind_method("get_scratch", &DefaultsBase::get_scratch);
		const StringName self = get_class_static();
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "cache", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_STORAGE), "set_cache", "get_cache");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "scratch", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NONE), "set_scratch", "get_scratch");
	}
};

class DefaultsLeaf : public DefaultsBase {
	NMCLASS(DefaultsLeaf, DefaultsBase);

public:
	// Runs after the base has set 10, so a fresh leaf reads 20 while the counter still rises by
	// only one.
	DefaultsLeaf() { speed = 20; }
};

// An ordinary C++ class that could be constructed. What keeps the registry from making one is the
// `true` passed to `register_class` in the fixture.
class DefaultsVirtual : public DefaultsBase {
	NMCLASS(DefaultsVirtual, DefaultsBase);
};

// Abstract only through its registration with `register_abstract_class`; it has no pure virtual
// method.
class DefaultsAbstract : public DefaultsBase {
	NMCLASS(DefaultsAbstract, DefaultsBase);
};

class DefaultsSolo : public DefaultsBase {
	NMCLASS(DefaultsSolo, DefaultsBase);
};

class ClassDBDefaultsTest : public testing::Test {
protected:
	void SetUp() override {
		// The initializer of a local static runs once in the process, while SetUp runs before each
		// test.
		static const bool registered = [] {
			ClassDB::register_class<DefaultsBase>();
			ClassDB::register_class<DefaultsLeaf>();
			ClassDB::register_class<DefaultsVirtual>(true);
			ClassDB::register_abstract_class<DefaultsAbstract>();
			ClassDB::register_class<DefaultsSolo>();
			return true;
		}();
		(void)registered;
		// The defaults other classes stated at registration come back afterwards.
		saved_values = classdb_tables().default_values;
		// The set of class names and the values belong together, so both are saved and both are
		// restored.
		saved_cached = classdb_tables().default_values_cached;
		ClassDB::cleanup_defaults();
	}
	void TearDown() override {
		// Has to come before the restoring lines; afterwards it would wipe the values just put
		// back.
		ClassDB::cleanup_defaults();
		classdb_tables().default_values = saved_values;
		classdb_tables().default_values_cached = saved_cached;
	}

	HashMap<StringName, HashMap<StringName, Variant>> saved_values;
	HashSet<StringName> saved_cached;

	static Variant default_of(const StringName &p_class, const StringName &p_property, bool &r_valid) {
		return ClassDB::class_get_default_property_value(p_class, p_property, &r_valid);
	}
};

TEST_F(ClassDBDefaultsTest, ComputedFromOneInstancePerClass) {
	const int before = DefaultsBase::constructed;
	struct Case {
		const char *property;
		bool valid;
		Variant value;
	};
	const Case cases[] = {
		{ "speed", true, 10 },
		{ "cache", true, 3 }, // Stored only still counts.
		{ "scratch", false, Variant() }, // Neither stored nor edited.
		{ "missing", false, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.property);
		// Starts as the opposite of the expected flag, so a lookup that leaves it unwritten fails
		// the check.
		bool valid = !c.valid;
		EXPECT_EQ(default_of("DefaultsBase", c.property, valid), c.value);
		EXPECT_EQ(valid, c.valid);
	}
	// Four lookups, two of them unsuccessful, cost one construction, so a failed lookup does not
	// start a new computation.
	EXPECT_EQ(DefaultsBase::constructed, before + 1);
	// A null validity flag is allowed.
	EXPECT_EQ(ClassDB::class_get_default_property_value("DefaultsBase", "speed"), Variant(10));
}

TEST_F(ClassDBDefaultsTest, StatedDefaultsAgainstComputedOnes) {
	// Nothing has been computed yet, so the next lookup builds the instance, whose speed of 10
	// must not replace the stated 99.
	ClassDB::set_property_default_value("DefaultsBase", "speed", 99);
	bool valid = false;
	EXPECT_EQ(default_of("DefaultsBase", "speed", valid), Variant(99)); // Survives the computation.
	EXPECT_EQ(default_of("DefaultsBase", "cache", valid), Variant(3));
	ClassDB::set_property_default_value("DefaultsBase", "cache", 4); // After it: replaces.
	EXPECT_EQ(default_of("DefaultsBase", "cache", valid), Variant(4));
	// A subclass does not see its parent's stated value: it reads its own instance.
	EXPECT_EQ(default_of("DefaultsLeaf", "speed", valid), Variant(20));
	EXPECT_TRUE(valid);
	// A stated value for a property the instance does not list is still answered.
	ClassDB::set_property_default_value("DefaultsLeaf", "extra", "x");
	EXPECT_EQ(default_of("DefaultsLeaf", "extra", valid), Variant("x"));
	EXPECT_TRUE(valid);
}

TEST_F(ClassDBDefaultsTest, ClassesWithoutInstancesGiveOnlyStatedValues) {
	// A stated value needs no instance, so "cache" can be answered below although "speed" stays
	// unknown for the same class.
	ClassDB::set_property_default_value("DefaultsAbstract", "cache", 8);
	for (const char *name : { "DefaultsVirtual", "DefaultsAbstract" }) {
		SCOPED_TRACE(name);
		const int before = DefaultsBase::constructed;
		for (int repeat = 0; repeat < 2; repeat++) {
			bool valid = true;
			EXPECT_EQ(default_of(name, "speed", valid), Variant());
			EXPECT_FALSE(valid);
		}
		EXPECT_EQ(DefaultsBase::constructed, before); // Never tried, not even a second time.
	}
	bool valid = false;
	EXPECT_EQ(default_of("DefaultsAbstract", "cache", valid), Variant(8));
	EXPECT_TRUE(valid);
}

TEST_F(ClassDBDefaultsTest, EngineSingletonIsReadLiveAndKept) {
	Engine engine;
	DefaultsSolo *solo = memnew(DefaultsSolo);
	// Differs from the 10 of a fresh object, so the answer shows whether the published object or a
	// new instance was read.
	solo->speed = 42;
	engine.add_singleton(Engine::Singleton("DefaultsSolo", solo));
	// Taken after the memnew above, which has already raised the counter by one.
	const int before = DefaultsBase::constructed;
	bool valid = false;
	EXPECT_EQ(default_of("DefaultsSolo", "speed", valid), Variant(42));
	EXPECT_TRUE(valid);
	EXPECT_EQ(DefaultsBase::constructed, before);
	EXPECT_EQ(solo->speed, 42); // Still alive.
	// The test owns the object, so it is withdrawn from the engine before being freed; otherwise
	// the engine would hold a dangling pointer.
	engine.remove_singleton("DefaultsSolo");
	memdelete(solo);
}

TEST_F(ClassDBDefaultsTest, CleanupDefaultsComputesAgain) {
	const int before = DefaultsBase::constructed;
	ClassDB::set_property_default_value("DefaultsBase", "speed", 1);
	bool valid = false;
	EXPECT_EQ(default_of("DefaultsBase", "speed", valid), Variant(1));
	ClassDB::cleanup_defaults();
	EXPECT_EQ(default_of("DefaultsBase", "speed", valid), Variant(10)); // The stated one is gone.
	// One construction on each side of the cleanup. The first lookup also computed the class,
	// although "speed" had a stated value.
	EXPECT_EQ(DefaultsBase::constructed, before + 2);
}

TEST(ClassDBDefaultArray, SharedReadOnlyInstance) {
	const Array &registry = ClassDB::get_default_array_arg();
	// Copying an Array shares its contents, so the copy still counts as the registry's array.
	// `fresh` is just as empty but has storage of its own, so emptiness is not what the check
	// looks at.
	const Array copy = registry;
	Array fresh;
	struct Case {
		const char *label;
		const Array *array;
		bool is_default;
	};
	const Case cases[] = {
		{ "the registry's", &registry, true },
		{ "a copy", &copy, true },
		{ "a new empty array", &fresh, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(ClassDB::is_default_array_arg(*c.array), c.is_default);
	}
	// One instance serves as the default for many arguments, so a write through one of them would
	// show up in the others.
	EXPECT_TRUE(registry.is_read_only());
	EXPECT_EQ(registry.size(), 0);
}
