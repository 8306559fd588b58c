/*
 * Exercises the class registry and its bound-method objects through a small family of test
 * classes, checking identity, creation by name, method and property tables, hashes and the ways of
 * calling a method. Tests that use the shared doubles begin with register_doubles(), because the
 * lookups by name need those classes in the registry. The doubles leave traces that the tests read
 * back: a journal of notifications shared by the whole process, and fields such as last_add_args
 * that show which body ran. ErrorCapture gathers the reports made while it is in scope. Objects
 * are held by raw pointer, so each test deletes what it creates.
 */
#include "core/object/class_db.h"

#include "core/object/method_bind.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/registry_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace registry_doubles;

namespace {

// The error holds a code and numbers but no names, so the object, method name and argument count
// are passed along to complete the message. With add and one argument the text becomes
// "'RegBase::add': Method expected 2 argument(s), but called with 1".
std::string call_error_text(Object *p_object, const char *p_method, const Variant **p_args, int p_argcount, const Callable::CallError &p_error) {
	return utf8_of(Variant::get_call_error_text(p_object, StringName(p_method), p_args, p_argcount, p_error));
}

} // namespace

TEST(ClassRegistry, NotificationsRunDownTheChainAndBackUp) {
	register_doubles();
	// Other tests also create and delete RegLeaf objects, which writes to the same journal, so it
	// is emptied before each measured step.
	journal().clear();
	RegLeaf *leaf = memnew(RegLeaf);
	EXPECT_EQ(journal(), std::vector<std::string>({ "RegBase 0", "RegLeaf 0" }));
	journal().clear();
	leaf->notification(42);
	// The second argument reverses the order: 42 runs from parent to child, 43 from child to
	// parent.
	leaf->notification(43, true);
	EXPECT_EQ(journal(), std::vector<std::string>({ "RegBase 42", "RegLeaf 42", "RegLeaf 43", "RegBase 43" }));
	journal().clear();
	memdelete(leaf);
	// PREDELETE, then PREDELETE_FINAL, each from the most-derived class up.
	EXPECT_EQ(journal(), std::vector<std::string>({ "RegLeaf 1", "RegBase 1", "RegLeaf 3", "RegBase 3" }));
}

TEST(ClassRegistry, ClassIdentity) {
	register_doubles();
	RegLeaf *leaf = memnew(RegLeaf);
	EXPECT_EQ(leaf->get_class_name(), StringName("RegLeaf"));
	EXPECT_TRUE(leaf->is_class("RegBase"));
	EXPECT_TRUE(leaf->is_class("Object"));
	EXPECT_FALSE(leaf->is_class("RegVirtual"));
	// An upcast gives back the same object, while a cast to a class outside the chain gives null.
	EXPECT_EQ(Object::cast_to<RegBase>(leaf), leaf);
	EXPECT_EQ(Object::cast_to<RegVirtual>(leaf), nullptr);
	// The class comes first and the supposed ancestor second; swapping them, as on the next line,
	// turns the answer to false.
	EXPECT_TRUE(ClassDB::is_parent_class("RegLeaf", "RegBase"));
	EXPECT_FALSE(ClassDB::is_parent_class("RegBase", "RegLeaf"));
	EXPECT_EQ(ClassDB::get_parent_class("RegLeaf"), StringName("RegBase"));
	EXPECT_EQ(ClassDB::get_api_type("RegLeaf"), ClassDB::API_CORE);
	memdelete(leaf);
}

TEST(ClassRegistry, InstantiationByName) {
	register_doubles();
	// One row for each name: either made_class is set and nothing may be reported, or it is null
	// and report holds the exact message expected.
	struct Case {
		const char *name;
		const char *made_class; // Null: nothing is made.
		const char *report;
	};
	const Case cases[] = {
		{ "RegLeaf", "RegLeaf", nullptr },
		{ "RegBase", "RegBase", nullptr },
		{ "RegOldLeaf", "RegLeaf", nullptr },
		{ "RegVirtual", "RegVirtual", nullptr },
		{ "RegAbstract", nullptr, "Class 'RegAbstract' or its base class cannot be instantiated." },
		{ "RegMissing", nullptr, "Cannot get class 'RegMissing'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh capture for each row keeps the count of 1 below tied to this name alone.
		ErrorCapture ec;
		Object *object = ClassDB::instantiate(c.name);
		if (c.made_class == nullptr) {
			EXPECT_EQ(object, nullptr);
			// ASSERT ends the test here if nothing was reported, before last() is read.
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().message, c.report);
			continue;
		}
		ASSERT_NE(object, nullptr);
		EXPECT_TRUE(ec.empty());
		// Asking the object itself shows which class was really made: the old name RegOldLeaf
		// gives an object that calls itself RegLeaf.
		EXPECT_EQ(utf8_of(object->get_class()), c.made_class);
		memdelete(object);
	}

	// The loop above has created and deleted RegLeaf objects, so their entries must go before
	// silence can be checked.
	journal().clear();
	Object *quiet = ClassDB::instantiate_without_postinitialization("RegLeaf");
	EXPECT_TRUE(journal().empty()); // No POSTINITIALIZE yet.
	memdelete(quiet);

	EXPECT_TRUE(ClassDB::can_instantiate("RegLeaf"));
	EXPECT_FALSE(ClassDB::can_instantiate("RegAbstract"));
	EXPECT_TRUE(ClassDB::is_abstract("RegAbstract"));
	EXPECT_FALSE(ClassDB::is_abstract("RegLeaf"));
	EXPECT_TRUE(ClassDB::is_virtual("RegVirtual"));
	EXPECT_FALSE(ClassDB::is_virtual("RegLeaf"));
	// An old name maps to its replacement, and a current name maps to itself, so callers can pass
	// either kind.
	EXPECT_EQ(ClassDB::get_compatibility_remapped_class("RegOldLeaf"), StringName("RegLeaf"));
	EXPECT_EQ(ClassDB::get_compatibility_remapped_class("RegLeaf"), StringName("RegLeaf"));
	// Declared this late so that it covers the next query only. An unknown class answers false and
	// is reported as well.
	ErrorCapture ec;
	EXPECT_FALSE(ClassDB::can_instantiate("RegMissing"));
	EXPECT_EQ(ec.last().message, "Cannot get class 'RegMissing'.");
}

TEST(ClassRegistry, MethodListsAndQueries) {
	register_doubles();
	// The last argument limits the list to methods bound on the class itself; false adds the
	// inherited ones.
	EXPECT_EQ(bound_method_names("RegLeaf", true), std::vector<std::string>({ "leaf_only", "set_tag", "get_tag" }));
	const std::vector<std::string> all = bound_method_names("RegLeaf", false);
	// The class's own methods first, then its parent's, in binding order, then Object's; the
	// compatibility form of "add" is not listed.
	const std::vector<std::string> own_and_parent({ "leaf_only", "set_tag", "get_tag", "add", "digits", "greet", "set_speed", "get_speed", "set_slot", "get_slot", "set_count", "get_count" });
	// Keeps the accesses below in range: own_and_parent holds 12 names, so all[12] must exist for
	// the check on the first method of Object.
	ASSERT_GT(all.size(), own_and_parent.size());
	EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + own_and_parent.size()), own_and_parent);
	EXPECT_EQ(all[own_and_parent.size()], "get_class");
	EXPECT_EQ(all.back(), "cancel_free");

	EXPECT_TRUE(ClassDB::has_method("RegLeaf", "add"));
	// With the third argument true the parent is not searched, so an inherited method counts as
	// absent.
	EXPECT_FALSE(ClassDB::has_method("RegLeaf", "add", true));
	bool valid = true;
	EXPECT_EQ(ClassDB::get_method_argument_count("RegLeaf", "add", &valid), 2); // The current form, not the compatibility one.
	EXPECT_TRUE(valid);
	// Zero is also a real count, as "free" shows below, so only the valid flag tells a missing
	// method from one without arguments.
	EXPECT_EQ(ClassDB::get_method_argument_count("RegLeaf", "missing", &valid), 0);
	EXPECT_FALSE(valid);

	MethodInfo info;
	ASSERT_TRUE(ClassDB::get_method_info("RegBase", "digits", &info));
	EXPECT_EQ(info.arguments.size(), 3);
	// Defaults belong to the last arguments: with three arguments and two defaults, only the first
	// must be given. Calling digits with 1 therefore runs it with 1, 1 and 2.
	EXPECT_EQ(to_std_vector(info.default_arguments), std::vector<Variant>({ Variant(1), Variant(2) }));
	EXPECT_EQ(info.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	// The output pointer may be null when the caller only wants to know whether the method exists.
	EXPECT_TRUE(ClassDB::get_method_info("RegBase", "digits", nullptr));
	// The search goes from the named class up to its parents and never down, so a method of the
	// child is not found on RegBase.
	EXPECT_FALSE(ClassDB::get_method_info("RegBase", "leaf_only", nullptr));

	RegLeaf *leaf = memnew(RegLeaf);
	EXPECT_TRUE(leaf->has_method("leaf_only"));
	EXPECT_TRUE(leaf->has_method("free"));
	EXPECT_EQ(leaf->get_method_argument_count("free"), 0);
	// Arguments with defaults are counted too: digits can be called with one argument but still
	// answers 3.
	EXPECT_EQ(leaf->get_method_argument_count("digits"), 3);
	memdelete(leaf);
}

TEST(ClassRegistry, HashesAndCompatibilityLookup) {
	register_doubles();
	MethodBind *add = ClassDB::get_method("RegBase", "add");
	MethodBind *greet = ClassDB::get_method("RegBase", "greet");
	MethodBind *set_count = ClassDB::get_method("RegBase", "set_count");
	MethodBind *set_speed = ClassDB::get_method("RegBase", "set_speed");
	ASSERT_NE(add, nullptr);
	ASSERT_NE(set_count, nullptr);
	EXPECT_NE(add->get_hash(), greet->get_hash());
	EXPECT_NE(set_count->get_hash(), set_speed->get_hash()); // int and float arguments differ.
	EXPECT_EQ(ClassDB::get_method("RegLeaf", "add"), add); // Inherited.

	bool exists = false;
	bool deprecated = false;
	// The hash of the current form gives the same bind that a plain lookup returns, and leaves the
	// deprecated flag unset.
	EXPECT_EQ(ClassDB::get_method_with_compatibility("RegLeaf", "add", add->get_hash(), &exists, &deprecated), add);
	EXPECT_TRUE(exists);
	EXPECT_FALSE(deprecated);

	// The one-argument form kept for older callers.
	RegBase *base = memnew(RegBase);
	// A bind's hash follows from its signature, so this temporary one yields the hash under which
	// the registered older form is found. The test owns it and deletes it once the hash is read.
	MethodBind *shape = create_method_bind(&RegBase::add_one_argument); // Same shape, never registered.
	const uint32_t old_hash = shape->get_hash();
	memdelete(shape);
	EXPECT_NE(old_hash, add->get_hash());
	// The lookup above left this true; without the reset a call that never wrote it would still
	// pass.
	exists = false;
	MethodBind *old_add = ClassDB::get_method_with_compatibility("RegBase", "add", old_hash, &exists, &deprecated);
	ASSERT_NE(old_add, nullptr);
	EXPECT_NE(old_add, add);
	EXPECT_TRUE(exists);
	EXPECT_TRUE(deprecated);
	EXPECT_EQ(old_add->get_argument_count(), 1);
	Callable::CallError error;
	const Variant five = 5;
	const Variant *args[] = { &five };
	// The result alone could come from either form, so last_add_args is checked next: 1 shows that
	// the one-argument body ran.
	EXPECT_EQ(int(old_add->call(base, args, 1, error)), 5);
	EXPECT_EQ(base->last_add_args, 1);

	exists = false;
	deprecated = false;
	// The name is bound but no form has this hash, so the result is null while exists is true.
	// That lets a caller tell a wrong signature from an unknown name.
	EXPECT_EQ(ClassDB::get_method_with_compatibility("RegBase", "add", 12345, &exists, &deprecated), nullptr);
	EXPECT_TRUE(exists);
	EXPECT_FALSE(deprecated);
	exists = false;
	// The deprecated pointer can be left out.
	EXPECT_EQ(ClassDB::get_method_with_compatibility("RegBase", "nothing", 12345, &exists), nullptr);
	EXPECT_FALSE(exists);
	memdelete(base);
}

TEST(ClassRegistry, BindingFaults) {
	register_doubles();
	ErrorCapture ec;
	{
		// Holds the registry exclusively for the bind alone; the closing brace releases it before
		// the queries below.
		ClassDB::Locker::Lock lock(ClassDB::Locker::LOCK_EXCLUSIVE);
		// No class is named here: it comes from the type of the member pointer, which is why the
		// message speaks of RegBase. A second bind under a taken name returns null and replaces
		// nothing.
		EXPECT_EQ(ClassDB::bind_method("add", &RegBase::add_one_argument), nullptr);
	}
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Method already bound 'RegBase::add'.");
	EXPECT_EQ(ClassDB::get_method_argument_count("RegBase", "add"), 2); // The first stays.

	ec.clear();
	// Flags can only be set through the class that bound the method. Naming the child is reported,
	// and the parent's bind keeps its default flags.
	ClassDB::set_method_flags("RegLeaf", "add", 3); // Bound on the parent only.
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ClassDB::get_method("RegBase", "add")->get_hint_flags(), uint32_t(METHOD_FLAGS_DEFAULT));
}

TEST(MethodBindCalls, CheckedCallsCompareTheArgumentCount) {
	register_doubles();
	RegBase *base = memnew(RegBase);
	MethodBind *add = ClassDB::get_method("RegBase", "add");
	MethodBind *digits = ClassDB::get_method("RegBase", "digits");
	const Variant one = 1, two = 2, three = 3, four = 4;
	// All the rows share this array and differ only in argcount, so a call with 2 sees just the
	// first two values.
	const Variant *args[] = { &one, &two, &three, &four };
	struct Case {
		MethodBind *bind;
		const char *name;
		int argcount;
		Callable::CallError::Error error;
		// Compared only for failed calls. It holds the nearest accepted count: digits takes 1 to 3
		// arguments, so 0 given yields 1 and 4 given yields 3.
		int expected;
		Variant result;
		const char *text;
	};
	// The digits results show which defaults were filled in: 1 becomes 1, 1, 2 and gives 112; 1, 2
	// becomes 1, 2, 2 and gives 122; three given values leave no default in use and give 123.
	const Case cases[] = {
		{ add, "add", 2, Callable::CallError::CALL_OK, 0, Variant(3), "" },
		{ add, "add", 1, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 2, Variant(), "'RegBase::add': Method expected 2 argument(s), but called with 1" },
		{ add, "add", 3, Callable::CallError::CALL_TOO_MANY_ARGUMENTS, 2, Variant(), "'RegBase::add': Method expected 2 argument(s), but called with 3" },
		{ add, "add", 0, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 2, Variant(), "'RegBase::add': Method expected 2 argument(s), but called with 0" },
		{ digits, "digits", 1, Callable::CallError::CALL_OK, 0, Variant(112), "" },
		{ digits, "digits", 2, Callable::CallError::CALL_OK, 0, Variant(122), "" },
		{ digits, "digits", 3, Callable::CallError::CALL_OK, 0, Variant(123), "" },
		{ digits, "digits", 0, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 1, Variant(), "'RegBase::digits': Method expected 1 argument(s), but called with 0" },
		{ digits, "digits", 4, Callable::CallError::CALL_TOO_MANY_ARGUMENTS, 3, Variant(), "'RegBase::digits': Method expected 3 argument(s), but called with 4" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.argcount));
		// An earlier successful add leaves its count here, so it is zeroed for the check that a
		// refused call ran nothing.
		base->last_add_args = 0;
		Callable::CallError error;
		const Variant ret = c.bind->call(base, args, c.argcount, error);
		EXPECT_EQ(error.error, c.error);
		// A refused call returns a nil Variant, which is why the failing rows hold Variant().
		EXPECT_EQ(ret, c.result);
		if (c.error != Callable::CallError::CALL_OK) {
			EXPECT_EQ(error.expected, c.expected);
			EXPECT_EQ(base->last_add_args, 0); // Nothing ran.
			EXPECT_EQ(call_error_text(base, c.name, args, c.argcount, error), c.text);
		}
	}
	memdelete(base);
}

TEST(MethodBindCalls, ValidatedAndPointerCalls) {
	register_doubles();
	RegBase *base = memnew(RegBase);
	MethodBind *add = ClassDB::get_method("RegBase", "add");
	MethodBind *greet = ClassDB::get_method("RegBase", "greet");
	MethodBind *set_speed = ClassDB::get_method("RegBase", "set_speed");

	const Variant a = 40, b = 2;
	const Variant *vargs[] = { &a, &b };
	Variant ret = 0; // Prepared with the result type.
	add->validated_call(base, vargs, &ret);
	EXPECT_EQ(ret, Variant(42));

	// Pointer calls take the addresses of raw values without any Variant around them. Integers
	// travel as int64_t and floating-point numbers as double, so the variables here must have
	// exactly those widths.
	const int64_t pa = 7, pb = -3;
	const void *pargs[] = { &pa, &pb };
	int64_t pret = 0;
	add->ptrcall(base, pargs, &pret);
	EXPECT_EQ(pret, 4);

	const String name = "you";
	const void *name_args[] = { &name };
	String text;
	greet->ptrcall(base, name_args, &text);
	EXPECT_EQ(utf8_of(text), "hello you");

	const double speed = 2.5;
	const void *speed_args[] = { &speed };
	// The method returns nothing, so there is no result to write and the return pointer is null.
	set_speed->ptrcall(base, speed_args, nullptr);
	EXPECT_EQ(base->speed, 2.5);

	EXPECT_EQ(add->get_argument_type(0), Variant::INT);
	// Index -1 stands for the return value when only the type is asked for.
	EXPECT_EQ(add->get_argument_type(-1), Variant::INT);
	EXPECT_EQ(greet->get_argument_type(0), Variant::STRING);
	EXPECT_TRUE(greet->is_const());
	EXPECT_FALSE(add->is_const());
	EXPECT_TRUE(add->has_return());
	EXPECT_FALSE(set_speed->has_return());
	ErrorCapture ec;
	// Unlike get_argument_type, this call does not accept -1 for the return value: it reports an
	// error and gives an empty description. The return value is described by get_return_info
	// instead.
	const PropertyInfo outside = add->get_argument_info(-1);
	EXPECT_EQ(outside.type, Variant::NIL);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(add->get_return_info().type, Variant::INT);
	memdelete(base);
}

TEST(MethodBindCalls, CallsByNameOnTheObject) {
	register_doubles();
	RegLeaf *leaf = memnew(RegLeaf);
	const Variant one = 1, two = 2, three = 3;
	const Variant *args[] = { &one, &two, &three };
	Callable::CallError error;
	EXPECT_EQ(leaf->callp("add", args, 2, error), Variant(3));
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(leaf->callp("leaf_only", args, 0, error), Variant(7));
	// The count check of the bind also applies to calls by name, and the expected count reaches
	// the caller through the same error object.
	leaf->callp("add", args, 3, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(error.expected, 2);
	leaf->callp("nothing", args, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_METHOD_NOT_FOUND);

	// A caller that must not change the object reaches const methods only.
	EXPECT_EQ(leaf->call_const("digits", args, 3, error), Variant(123));
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	// The method exists and the count is right, so the refusal comes only from add not being
	// const.
	leaf->call_const("add", args, 2, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_METHOD_NOT_CONST);
	// Were "free" let through, the object would be gone and the lines below would read a dead
	// pointer.
	leaf->call_const("free", args, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_METHOD_NOT_CONST);
	EXPECT_EQ(leaf->get_class_name(), StringName("RegLeaf")); // Still alive.

	const std::string text = utf8_of(leaf->to_string());
	// The id is printed as a signed number, so the expected text goes through int64_t; an id with
	// its top bit set appears as negative.
	EXPECT_EQ(text, "<RegLeaf#" + std::to_string(int64_t(uint64_t(leaf->get_instance_id()))) + ">");
	memdelete(leaf);
}

TEST(ClassRegistryProperties, ListWithGroupsSubgroupsAndArrays) {
	register_doubles();
	List<PropertyInfo> list;
	ClassDB::get_property_list("RegBase", &list, true);
	std::vector<std::string> entries;
	for (const PropertyInfo &info : list) {
		// Each entry is flattened to one string, so a single comparison covers the order and the
		// four fields together.
		entries.push_back(utf8_of(info.name) + "|" + std::to_string(info.usage) + "|" + utf8_of(info.hint_string) + "|" + utf8_of(String(info.class_name)));
	}
	// name | usage | hint string | class name. Groups carry their prefix (and a depth above 0);
	// the array's count names its label and element prefix; the array marker its prefix.
	EXPECT_EQ(entries, std::vector<std::string>({
						   "Motion|64|speed|",
						   "speed|6||",
						   "Slots|256|slot_,2|",
						   "slot_0|6||",
						   "slot_1|6||",
						   "item_count|262150||Items,item_",
						   "items|262148||item_",
					   }));

	EXPECT_TRUE(ClassDB::has_property("RegLeaf", "speed"));
	EXPECT_FALSE(ClassDB::has_property("RegLeaf", "speed", true));
	// The array marker appears in the list but cannot be read or written as a property; its count,
	// item_count, is the real one.
	EXPECT_FALSE(ClassDB::has_property("RegBase", "items"));
	EXPECT_EQ(ClassDB::get_property_setter("RegBase", "speed"), StringName("set_speed"));
	EXPECT_EQ(ClassDB::get_property_getter("RegBase", "slot_1"), StringName("get_slot"));

	RegLeaf *leaf = memnew(RegLeaf);
	List<PropertyInfo> object_list;
	leaf->get_property_list(&object_list);
	std::vector<std::string> names;
	for (const PropertyInfo &info : object_list) {
		names.push_back(utf8_of(info.name));
	}
	// An object lists its properties from the base class down, each class opening with an entry of
	// its own name, and ends with "script". The method list runs the other way, with the object's
	// own class first.
	EXPECT_EQ(names, std::vector<std::string>({ "RegBase", "Motion", "speed", "Slots", "slot_0", "slot_1", "item_count", "items", "RegLeaf", "tag", "script" }));
	memdelete(leaf);
}

TEST(ClassRegistryProperties, SetAndGetThroughTheRegistry) {
	register_doubles();
	RegLeaf *leaf = memnew(RegLeaf);
	struct Case {
		const char *name;
		Variant value;
		bool valid;
	};
	const Case cases[] = {
		{ "speed", 1.5, true },
		{ "slot_1", 9, true },
		{ "slot_0", 4, true },
		{ "tag", "red", true },
		{ "item_count", 3, true },
		{ "unknown", 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Starts as the opposite of the expected answer, so the check fails if the call does not
		// write the flag.
		bool valid = !c.valid;
		leaf->set(c.name, c.value, &valid);
		EXPECT_EQ(valid, c.valid);
		valid = !c.valid;
		const Variant read = leaf->get(c.name, &valid);
		EXPECT_EQ(valid, c.valid);
		// An unknown name reads as nil, just as a property holding nil would, so the flag is what
		// tells them apart.
		EXPECT_EQ(read, c.valid ? c.value : Variant());
	}
	// There is one bound pair, set_slot and get_slot, for both slot properties, so these two lines
	// check that each name reaches its own element.
	EXPECT_EQ(leaf->slots[1], 9);
	EXPECT_EQ(leaf->slots[0], 4);
	EXPECT_EQ(leaf->count, 3);

	// A method name reads as a callable of it; "free" too.
	const Variant method = leaf->get("leaf_only");
	ASSERT_EQ(method.get_type(), Variant::CALLABLE);
	EXPECT_EQ(leaf->get("free").get_type(), Variant::CALLABLE);

	// Paths into values.
	leaf->set_meta("pos", Vector2(1, 2));
	// The entry stored by set_meta as "pos" is read through the "metadata/" prefix.
	EXPECT_EQ(leaf->get("metadata/pos"), Variant(Vector2(1, 2)));
	memdelete(leaf);
}

namespace {

// Declares "late" before binding its accessors, and the read-only "fixed".
class RegLate : public Object {
	NMCLASS(RegLate, Object);

public:
	int late = 0;
	void set_late(int p_value) { late = p_value; }
	int get_late() const { return late; }
	int get_fixed() const { return 11; }

protected:
	static void _bind_methods() {
		// The order is the point of this class: the property is declared while no method called
		// set_late or get_late is bound yet, so only the names can be kept. Moving the binds above
		// this line would leave that case untested.
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "late"), "set_late", "get_late");
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "fixed"), StringName(), "get_fixed");
		ClassDB::bind_method("set_late", &RegLate::set_late);
		ClassDB::bind_method("get_late", &RegLate::get_late);
		ClassDB::bind_method("get_fixed", &RegLate::get_fixed);
	}
};

// Never registered.
class RegUnregistered : public Object {
	NMCLASS(RegUnregistered, Object);

public:
	// Exists only to give the refused bind a member pointer.
	void poke() {}
};

} // namespace

TEST(ClassRegistryProperties, AccessorsBoundLateAndReadOnlyProperties) {
	// No registration call comes first: creating the first RegLate is what gets its methods and
	// properties bound.
	RegLate *object = memnew(RegLate);
	bool valid = false;
	object->set("late", 4, &valid); // The setter was bound after the declaration: called by name.
	EXPECT_TRUE(valid);
	EXPECT_EQ(object->late, 4);
	EXPECT_EQ(object->get("late"), Variant(4));

	EXPECT_EQ(object->get("fixed", &valid), Variant(11));
	EXPECT_TRUE(valid);
	valid = true;
	// The return value tells whether the property was found, and the flag whether the value was
	// stored. A read-only property gives true and false; an undeclared one returns false.
	EXPECT_TRUE(ClassDB::set_property(object, "fixed", 3, &valid)); // Declared, but no setter.
	EXPECT_FALSE(valid);
	EXPECT_FALSE(ClassDB::set_property(object, "undeclared", 3, &valid));
	memdelete(object);
}

TEST(ClassRegistry, BindingOnAnUnregisteredClassIsRefused) {
	ErrorCapture ec;
	// The class must be known before anything can be bound to it. No RegUnregistered object is
	// ever created here, because creating one could make the class known.
	EXPECT_EQ(ClassDB::bind_method("poke", &RegUnregistered::poke), nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Couldn't bind method 'poke' for instance 'RegUnregistered'.");
	// The refused bind must not add the class as a side effect.
	EXPECT_FALSE(ClassDB::class_exists("RegUnregistered"));
}
