/*
 * Checks the null, standard and custom forms of Callable, and then CallableComparator and Signal,
 * mostly by comparing results with fixed values or small tables. A standard callable holds an
 * object id and a method name, so the tests free their objects by hand with memdelete, even while
 * callables still name them. A CallableCustom is instead handed to a Callable, shared by its
 * copies and destroyed with the last of them. Small CallableCustom classes defined between the
 * tests count live instances, drop their holder, empty their argument array or give fixed answers.
 * Engine error reports are collected by an ErrorCapture, whose count and last entry are compared.
 */
#include "core/variant/callable.h"

#include "core/object/object.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/templates/hashfuncs.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "tests/core/object/script_stub.h"
#include "tests/core/object/script_instance_stub.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CountingCustom : public CallableCustom {
public:
	// One counter for the whole class, and so shared between tests: a test sets it to 0 before it
	// makes an instance, or instances from elsewhere would be counted too.
	static inline int alive = 0;
	ObjectID target;
	CountingCustom() { alive++; }
	~CountingCustom() override { alive--; }
	// Compares by address, so two separate instances are never the same.
	static bool same(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	uint32_t hash() const override { return 0; }
	String get_as_text() const override { return "counting"; }
	CompareEqualFunc get_compare_equal_func() const override { return same; }
	CompareLessFunc get_compare_less_func() const override { return same; }
	void call(const Variant **, int, Variant &, Callable::CallError &) const override {}
	ObjectID get_object() const override { return target; }
};

using callable_test::as_ints;
using callable_test::keyed;
using callable_test::KeyedCustom;
using callable_test::Recorder;

// A record with every field set, to see which ones a call writes.
CE dirty_error() {
	// The numbers differ from 0 and from each other, so a field that a call resets to 0 can be
	// told from one that it leaves alone.
	CE e;
	e.error = CE::CALL_METHOD_NOT_CONST;
	e.argument = 11;
	e.expected = 12;
	return e;
}

} // namespace

TEST(Callable, FormsAndConstructionReports) {
	Object *object = memnew(Object);
	const Callable method(object, StringName("run"));
	EXPECT_TRUE(method.is_standard());
	EXPECT_FALSE(method.is_null());
	EXPECT_EQ(method.get_object_id(), object->get_instance_id());
	EXPECT_EQ(method.get_method(), StringName("run"));
	EXPECT_TRUE(Callable().is_null());
	EXPECT_TRUE(Callable(ObjectID(), StringName("run")).is_standard()); // Id 0 is allowed.

	// Started after the quiet cases, so the counts below cover the three refused constructions,
	// one report each.
	ErrorCapture ec;
	// The name is checked before the object.
	EXPECT_TRUE(Callable((Object *)nullptr, StringName()).is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ec.last().message, "Method argument to Callable constructor must be a non-empty string.");
	EXPECT_EQ(ec.last().function, "Callable");
	// With a usable name the first check passes, and the null object is what gets reported.
	EXPECT_TRUE(Callable((Object *)nullptr, StringName("run")).is_null());
	EXPECT_EQ(ec.last().message, "Object argument to Callable constructor must be non-null.");
	// The constructor that takes an id also insists on a name, although it accepts an id of 0.
	EXPECT_TRUE(Callable(object->get_instance_id(), StringName()).is_null());
	EXPECT_EQ(ec.last().message, "Method argument to Callable constructor must be a non-empty string.");
	EXPECT_EQ(ec.count(), 3u);
	// The callable has no share in the object, so the test has to free it.
	memdelete(object);
}

TEST(Callable, CustomIsSharedAndDestroyedOnce) {
	CountingCustom::alive = 0;
	// The raw pointer stays usable for as long as some Callable holds the object. Once the last
	// one is gone, only the static counter may be read.
	CountingCustom *custom = memnew(CountingCustom);
	// An arbitrary id with no object behind it: get_object_id() just passes on what get_object()
	// of the custom answers.
	custom->target = ObjectID(uint64_t(42));
	{
		Callable first(custom);
		EXPECT_TRUE(first.is_custom());
		EXPECT_EQ(first.get_custom(), custom);
		EXPECT_EQ(first.get_object_id(), ObjectID(uint64_t(42)));
		EXPECT_EQ(custom->get_reference_count(), 1u);

		// Wrapping the same object again is refused; the first holder keeps it.
		ErrorCapture ec;
		Callable second(custom);
		EXPECT_TRUE(second.is_null());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Method/function failed.");
		EXPECT_EQ(ec.last().message, "Callable custom is already referenced.");
		EXPECT_EQ(custom->get_reference_count(), 1u);

		// Made on the heap so that the test can choose the order in which the copies go away.
		Callable *copies[3] = { memnew(Callable(first)), memnew(Callable(first)), nullptr };
		Variant held = first; // A Variant shares it as well.
		// The inner Callable is a temporary made from the Variant. It is gone by the end of the
		// statement, so this line adds one share, not two.
		copies[2] = memnew(Callable(Callable(held)));
		// The five shares are first, the three copies and the Variant. The refused second has
		// none.
		EXPECT_EQ(custom->get_reference_count(), 5u);
		// Released in another order than they were made, because the count must not depend on
		// which holder leaves first. Three deletions and the cleared Variant bring it from 5 down
		// to 1.
		memdelete(copies[1]);
		memdelete(copies[2]);
		memdelete(copies[0]);
		held = Variant();
		EXPECT_EQ(custom->get_reference_count(), 1u);
		EXPECT_EQ(CountingCustom::alive, 1);
	}
	// Leaving the block destroyed first, the last holder, and the custom object with it. A second
	// destruction would have taken the counter below 0.
	EXPECT_EQ(CountingCustom::alive, 0);
}

TEST(Callable, AssignmentBetweenForms) {
	CountingCustom::alive = 0;
	Callable custom(memnew(CountingCustom));
	// No object needs to have id 7, since this test compares ids and names and calls nothing.
	Callable target(ObjectID(uint64_t(7)), StringName("m"));
	// A standard callable takes on the custom form here, which adds a share: custom and target now
	// both hold the object.
	target = custom;
	EXPECT_TRUE(target.is_custom());
	{
		// A custom callable without a method of its own says so.
		ErrorCapture ec;
		EXPECT_TRUE(target.get_method().is_empty());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: StringName()");
		EXPECT_EQ(ec.last().message, "Can't get method on CallableCustom \"counting\".");
		EXPECT_EQ(ec.last().function, "get_method");
	}
	EXPECT_EQ(target.get_custom()->get_reference_count(), 2u);
	Callable &target_itself = target; // Named, so that compilers see no mistake in the self-assignment.
	target = target_itself; // Self-assignment leaves it as it is.
	// Still 2. An assignment that gave up its old share without taking a new one would show as 1
	// here, and a share taken twice would show as 3.
	EXPECT_EQ(custom.get_custom()->get_reference_count(), 2u);

	// This goes the other way, from custom to standard. The variable gives up its share, but the
	// object lives on because target still holds it.
	custom = Callable(ObjectID(uint64_t(8)), StringName("n"));
	EXPECT_TRUE(custom.is_standard());
	EXPECT_EQ(CountingCustom::alive, 1);
	target = custom; // The last holder of the custom callable gives it up.
	EXPECT_EQ(CountingCustom::alive, 0);
	EXPECT_EQ(target.get_object_id(), ObjectID(uint64_t(8)));
	EXPECT_EQ(target.get_method(), StringName("n"));
}

TEST(Callable, NullCallableAnswersInstanceIsNull) {
	const Callable null_callable;
	EXPECT_TRUE(null_callable.is_null());
	EXPECT_FALSE(null_callable.is_standard());
	EXPECT_FALSE(null_callable.is_custom());
	EXPECT_FALSE(null_callable.is_valid());
	EXPECT_EQ(null_callable.get_object(), nullptr);
	EXPECT_EQ(null_callable.get_object_id(), ObjectID());
	EXPECT_TRUE(null_callable.get_method().is_empty());
	EXPECT_EQ(utf8_of(null_callable), "null::null");
	// Starts as true so that the false below must have been written by the call.
	bool valid = true;
	EXPECT_EQ(null_callable.get_argument_count(&valid), 0);
	EXPECT_FALSE(valid);
	// Compares addresses: a callable that wraps no other is its own base comparator, not a copy of
	// itself.
	EXPECT_EQ(null_callable.get_base_comparator(), &null_callable);

	// A value that is not nil, to show that the failed call clears the result and does not merely
	// leave it alone.
	Variant ret = "previous";
	CE e = dirty_error();
	null_callable.callp(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	EXPECT_EQ(e.argument, 0);
	EXPECT_EQ(e.expected, 0);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	// The variadic form has no error parameter, so a failed call shows up just as a nil result.
	EXPECT_EQ(null_callable.call(1, 2).get_type(), Variant::NIL);

	// Filled again because callp() has reset the fields. The remote form must reset them by itself
	// and also return an Error code.
	e = dirty_error();
	EXPECT_EQ(null_callable.rpcp(1, nullptr, 0, e), ERR_UNCONFIGURED);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	EXPECT_EQ(e.argument, 0);
	EXPECT_EQ(e.expected, 0);
}

TEST(Callable, MethodCallableFollowsItsObject) {
	Recorder *recorder = memnew(Recorder);
	const Callable add(recorder, StringName("add"));
	EXPECT_TRUE(add.is_valid());
	EXPECT_EQ(add.get_object(), recorder);
	EXPECT_EQ(utf8_of(add), "Recorder::add");

	const Variant two = 2;
	const Variant three = 3;
	// callp() takes an array of pointers to Variants, so the values need to outlive the call. The
	// same array serves for the later calls with other counts.
	const Variant *args[] = { &two, &three };
	Variant ret;
	CE e;
	add.callp(args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(int64_t(ret), 5);
	// One entry is recorded for each call that reaches the method, holding the arguments of that
	// call.
	ASSERT_EQ(recorder->received.size(), 1u);
	EXPECT_EQ(as_ints(recorder->received[0]), (std::vector<int64_t>{ 2, 3 }));
	EXPECT_EQ(int64_t(add.call(10, 20)), 30);

	// The object's own error passes on.
	add.callp(args, 1, ret, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	// Only the first pointer was passed, while "add" takes two arguments; expected carries the
	// number needed.
	EXPECT_EQ(e.expected, 2);
	// The object exists but has no such method. That makes the callable invalid, yet callp() still
	// hands the call to the object, which answers with its own error.
	const Callable missing(recorder, StringName("missing"));
	EXPECT_FALSE(missing.is_valid());
	// The record still holds the error of the call before, so it is replaced to keep the two
	// checks apart.
	e = CE();
	missing.callp(args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);

	// Saved now because the recorder cannot be asked after it is deleted.
	const ObjectID id = recorder->get_instance_id();
	memdelete(recorder);
	// The callable keeps its id and name, but looking up the id finds nothing now. It therefore
	// turns invalid, its text loses the class name, and a call fails before it can reach the freed
	// memory.
	EXPECT_FALSE(add.is_valid());
	EXPECT_EQ(add.get_object(), nullptr);
	EXPECT_EQ(add.get_object_id(), id);
	EXPECT_EQ(utf8_of(add), "null::add");
	ret = "previous";
	e = dirty_error();
	add.callp(args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	EXPECT_EQ(e.argument, 0);
	EXPECT_EQ(e.expected, 0);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
}

namespace {

// A script with a chosen global name and path, and an instance of it that answers nothing.
class NamedScript : public StubScript {
public:
	StringName global_name;

	StringName get_global_name() const override { return global_name; }
	// A script of this kind counts as inheriting from itself and from no other.
	bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
};

class SilentInstance : public StubScriptInstance {
public:
	// Not owned: this is the object the instance was made for.
	Object *owner = nullptr;
	// The reference keeps the script alive for as long as the instance exists.
	Ref<Script> script;

	SilentInstance(Object *p_owner, const Ref<Script> &p_script) :
		owner(p_owner), script(p_script) {}

	Object *get_owner_object() override { return owner; }
	Ref<Script> get_script() const override { return script; }
};

} // namespace

TEST(Callable, TextNamesTheScriptAfterTheClass) {
	const struct {
		const char *global_name;
		const char *path;
		const char *text;
		const char *call_error;
	} cases[] = {
		{ "Hero", "res://actors/hero.nms", "Recorder(Hero)::add", "'Recorder(hero.nms)::add': Method not found" },
		{ "", "res://actors/hero.nms", "Recorder(hero.nms)::add", "'Recorder(hero.nms)::add': Method not found" },
		{ "", "res://actors/hero.nms::3", "Recorder::add", "'Recorder::add': Method not found" },
		{ "", "user://hero.nms", "Recorder::add", "'Recorder::add': Method not found" },
		{ "", "", "Recorder::add", "'Recorder::add': Method not found" },
	};
	for (const auto &c : cases) {
		Recorder *recorder = memnew(Recorder);
		// Held by a Ref, so the script is released without a memdelete, unlike the recorder.
		Ref<NamedScript> script = memnew(NamedScript);
		// The name and path are set before any text is asked for, since the text is built from
		// them.
		script->global_name = StringName(c.global_name);
		script->set_path(c.path);
		recorder->set_script_instance(memnew(SilentInstance(recorder, script)));
		const Callable add(recorder, StringName("add"));
		EXPECT_EQ(utf8_of(add), c.text) << c.path;
		CE e;
		// Written by hand: no call is made, because the text is built from the record and the
		// callable alone.
		e.error = CE::CALL_METHOD_NOT_FOUND;
		EXPECT_EQ(utf8_of(Variant::get_callable_error_text(add, nullptr, 0, e)), c.call_error) << c.path;
		memdelete(recorder);
	}
}

TEST(Callable, ArgumentCountByForm) {
	Recorder *recorder = memnew(Recorder);
	// The callable is the only handle on this object, so the next line has to reach it through
	// get_object() in order to free it.
	const Callable on_freed(memnew(Object), StringName("add"));
	memdelete(on_freed.get_object());
	// The pointer is kept so that the flag can be cleared before a Callable in the table takes the
	// object over.
	KeyedCustom<1> *invalid = memnew(KeyedCustom<1>);
	invalid->valid = false;

	// A count of 0 is ambiguous by itself: the varargs method and the failures all answer it. The
	// valid flag tells them apart.
	struct Case {
		const char *name;
		Callable callable;
		int count;
		bool valid;
	} cases[] = {
		{ "method", Callable(recorder, StringName("add")), 2, true },
		{ "varargs method", Callable(recorder, StringName("echo")), 0, true },
		{ "unknown method", Callable(recorder, StringName("missing")), 0, false },
		{ "freed object", on_freed, 0, false },
		{ "id 0", Callable(ObjectID(), StringName("add")), 0, false },
		{ "null", Callable(), 0, false },
		{ "custom without a count", Callable(invalid), 0, false },
	};
	for (const Case &c : cases) {
		// Starts as the opposite of what is expected, so a flag that is never written fails the
		// check.
		bool valid = !c.valid;
		EXPECT_EQ(c.callable.get_argument_count(&valid), c.count) << c.name;
		EXPECT_EQ(valid, c.valid) << c.name;
		EXPECT_EQ(c.callable.get_argument_count(), c.count) << c.name; // Without a flag.
	}
	memdelete(recorder);
}

TEST(Callable, CreateByValueType) {
	Object *object = memnew(Object);
	ErrorCapture ec;

	// The value is a live object, so the empty name alone causes the refusal.
	const Callable refused = Callable::create(Variant(object), StringName());
	EXPECT_TRUE(refused.is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_method == StringName()\" is true. Returning: Callable()");
	EXPECT_EQ(ec.last().message, "Method argument to Callable::create method must be a non-empty string.");
	EXPECT_EQ(ec.last().function, "create");
	// Cleared so that the later checks for no reports speak for the calls made from here on.
	ec.clear();

	// A nil value is not refused. It gives a standard callable with id 0, which is not null
	// because it has a name, but not valid either because no object has that id.
	const Callable on_nil = Callable::create(Variant(), StringName("run"));
	EXPECT_TRUE(on_nil.is_standard());
	EXPECT_FALSE(on_nil.is_null());
	EXPECT_FALSE(on_nil.is_valid());
	EXPECT_EQ(on_nil.get_object_id(), ObjectID());
	EXPECT_EQ(utf8_of(on_nil), "null::run");

	// The Variant does not keep a plain Object alive; it is used again below, after the object has
	// been freed.
	const Variant held(object);
	const Callable on_object = Callable::create(held, StringName("run"));
	EXPECT_TRUE(on_object.is_standard());
	EXPECT_EQ(on_object.get_object_id(), object->get_instance_id());
	memdelete(object);
	// A freed object still gives its id.
	const Callable on_freed = Callable::create(held, StringName("run"));
	EXPECT_TRUE(on_freed.is_standard());
	// Equality looks at id and name, so it holds although the object is gone.
	EXPECT_EQ(on_freed, on_object);
	EXPECT_TRUE(ec.empty());

	// Any other value: a callable of the value's built-in method.
	const Callable on_string = Callable::create(Variant("text"), StringName("length"));
	EXPECT_TRUE(on_string.is_custom());
	EXPECT_TRUE(on_string.is_valid());
	EXPECT_EQ(utf8_of(on_string), "String::length");
	// A String is no object, so there is no id to give and the answer is 0.
	EXPECT_EQ(on_string.get_object_id(), ObjectID());
	EXPECT_TRUE(ec.empty());
	// One the type lacks: the signature lookup reports the missing method.
	const Callable missing = Callable::create(Variant("text"), StringName("no_such_method"));
	// The callable is made all the same and only says that it is not valid. The single report
	// counted below covers both the creation and this question.
	EXPECT_FALSE(missing.is_valid());
	EXPECT_EQ(ec.count(), 1u);
}

TEST(Callable, GetCustomOfOtherFormsReports) {
	Object *keep = memnew(Object); // The object table is not empty: looking up id 0 is quiet.
	ErrorCapture ec;
	const struct {
		Callable callable;
		const char *message;
	} cases[] = {
		{ Callable(), "Can't get custom on non-CallableCustom \"null::null\"." },
		{ Callable(ObjectID(), StringName("run")), "Can't get custom on non-CallableCustom \"null::run\"." },
	};
	for (const auto &c : cases) {
		// Emptied for each row, so that the count of 1 belongs to the call that follows.
		ec.clear();
		EXPECT_EQ(c.callable.get_custom(), nullptr);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"!is_custom()\" is true. Returning: nullptr");
		// The message contains the callable's text form, which is why the two rows end
		// differently.
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(ec.last().function, "get_custom");
	}
	memdelete(keep);
}

TEST(Callable, HashMixesNameAndBothIdHalves) {
	const StringName name("run");
	// The halves differ, 0x01234567 above and 0x89ABCDEF below, so mixing them in the wrong order
	// or using one twice would change the result.
	const uint64_t id = 0x0123456789ABCDEFull;
	// Read from the inside out: the name's hash is the seed, the low half of the id goes in first
	// and the high half second, and the finalizer runs once at the end.
	const uint32_t expected = murmur3_finalize32(murmur3_step32(0x01234567u, murmur3_step32(0x89ABCDEFu, name.hash())));
	EXPECT_EQ(Callable(ObjectID(id), name).hash(), expected);
	// The null callable starts from the empty name's hash.
	EXPECT_EQ(Callable().hash(), murmur3_finalize32(murmur3_step32(0, murmur3_step32(0, 5381))));
	// Each half counts.
	EXPECT_NE(Callable(ObjectID(id ^ 1), name).hash(), expected);
	// Bit 40 of the id is bit 8 of the high half, which turns 0x01234567 into 0x01234467 and
	// leaves the low half alone. The check before it flips bit 0 and so changes the low half
	// alone.
	EXPECT_NE(Callable(ObjectID(id ^ (uint64_t(1) << 40)), name).hash(), expected);
	// A custom callable answers its own hash.
	EXPECT_EQ(keyed(77).hash(), 77u);
}

TEST(Callable, EqualityAndOrderAcrossForms) {
	const StringName alpha("alpha");
	const StringName beta("beta");
	// Names order by the identity of their interned entries, not by text.
	const bool alpha_first = uintptr_t(alpha.data_unique_pointer()) < uintptr_t(beta.data_unique_pointer());
	// The ids 5 and 6 are compared as numbers and need no objects behind them.
	const Callable method_alpha(ObjectID(uint64_t(5)), alpha);
	const Callable method_beta(ObjectID(uint64_t(5)), beta);
	const Callable other_object(ObjectID(uint64_t(6)), alpha);
	const Callable kind_one = keyed(1);
	// A separate object with the same key as kind_one, so equality here has to come from the
	// class's compare function and not from the address.
	const Callable kind_one_too = keyed(1);
	const Callable kind_one_two = keyed(2);
	// Has the same key as kind_one but comes from another instance of the template, so the
	// difference between the two is their kind.
	const Callable kind_two(memnew(KeyedCustom<2>(1)));

	// Some rows bind these references to temporaries built in the table. Brace initialization of
	// an aggregate extends the life of such temporaries to that of the array, so they are still
	// there in the loop.
	struct Case {
		const char *name;
		const Callable &a;
		const Callable &b;
		bool equal;
		bool less;
	} cases[] = {
		{ "same id and name", method_alpha, Callable(ObjectID(uint64_t(5)), StringName("alpha")), true, false },
		{ "same id, names by identity", method_alpha, method_beta, false, alpha_first },
		{ "same id, names by identity, reversed", method_beta, method_alpha, false, !alpha_first },
		{ "ids first", method_beta, other_object, false, true },
		{ "null before a method", Callable(), method_alpha, false, true },
		{ "method before custom", method_alpha, kind_one, false, true },
		{ "custom after method", kind_one, method_alpha, false, false },
		{ "the same custom object", kind_one, Callable(kind_one), true, false },
		{ "same kind, equal by its function", kind_one, kind_one_too, true, false },
		{ "same kind, ordered by its function", kind_one, kind_one_two, false, true },
		{ "different kinds never equal", kind_one, kind_two, false, (kind_one < kind_two) },
	};
	// Which of two kinds comes first is not laid down, so the last row takes its expected order
	// from the comparison itself. What must hold is checked after the loop: exactly one of the two
	// directions is true.
	for (const Case &c : cases) {
		EXPECT_EQ(c.a == c.b, c.equal) << c.name;
		EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
		EXPECT_EQ(c.a < c.b, c.less) << c.name;
		// Equal callables must hash alike, or a hash table could miss one of them, and neither may
		// come before the other.
		if (c.equal) {
			EXPECT_EQ(c.a.hash(), c.b.hash()) << c.name;
			EXPECT_FALSE(c.b < c.a) << c.name;
		}
	}
	// Kinds order one way only.
	EXPECT_NE(kind_one < kind_two, kind_two < kind_one);
}

TEST(Callable, InvalidCustomIsNeverCalled) {
	// The callable owns the object; the pointer is kept to change the flag and to read the call
	// counter.
	KeyedCustom<1> *custom = memnew(KeyedCustom<1>);
	const Callable callable(custom);
	const Variant arg = 1;
	const Variant *args[] = { &arg };
	Variant ret;
	CE e;
	callable.callp(args, 1, ret, e);
	EXPECT_EQ(custom->calls, 1);
	EXPECT_EQ(int64_t(ret), 1);

	custom->valid = false;
	ret = "previous";
	e = dirty_error();
	callable.callp(args, 1, ret, e);
	// Still 1 from the first call: callp() asks for validity beforehand and fails without running
	// the custom's code.
	EXPECT_EQ(custom->calls, 1);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	EXPECT_EQ(e.argument, 0);
	EXPECT_EQ(e.expected, 0);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
}

namespace {

// A custom callable that, when called, drops the only other Callable holding it, then reads
// its own state.
class DroppingCustom : public CallableCustom {
public:
	static inline int alive = 0;
	// Points to the test's own pointer, so that call() can both delete the Callable and set that
	// pointer to null.
	Callable **holder = nullptr;
	// Read after the holder is gone, to show that the object's memory is still in place at that
	// moment.
	int payload = 42;

	static bool same(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	uint32_t hash() const override { return 0; }
	String get_as_text() const override { return "dropping"; }
	CompareEqualFunc get_compare_equal_func() const override { return same; }
	CompareLessFunc get_compare_less_func() const override { return same; }
	// Needed because callp() does not run a custom callable that says it is invalid, and there is
	// no object here to vouch for it.
	bool is_valid() const override { return true; }
	ObjectID get_object() const override { return ObjectID(); }
	void call(const Variant **, int, Variant &r_return_value, Callable::CallError &) const override {
		// Destroys the very Callable on which callp() is running. The share that callp() took for
		// the call is then the last one, and without it the object would be destroyed in the
		// middle of its own method.
		memdelete(*holder);
		*holder = nullptr;
		r_return_value = payload; // Still alive: the call holds a share.
	}

	DroppingCustom() { alive++; }
	~DroppingCustom() override { alive--; }
};

} // namespace

TEST(Callable, CustomOutlivesTheHolderItDropsDuringItsCall) {
	DroppingCustom *custom = memnew(DroppingCustom);
	Callable *holder = memnew(Callable(custom));
	custom->holder = &holder;
	Variant ret;
	CE e;
	holder->callp(nullptr, 0, ret, e);
	EXPECT_EQ(holder, nullptr);
	EXPECT_EQ(int64_t(ret), 42);
	// The static counter is all that can be asked now, since both the Callable and the custom
	// object no longer exist.
	EXPECT_EQ(DroppingCustom::alive, 0); // Destroyed once the call returned.
}

TEST(Callable, CallvPassesTheElementsInOrder) {
	Recorder *recorder = memnew(Recorder);
	const Callable echo(recorder, StringName("echo"));
	// Three different types, so the comparison below also shows that the values arrive
	// unconverted.
	Array args;
	args.push_back(1);
	args.push_back("two");
	args.push_back(3.5);
	const Variant ret = echo.callv(args);
	EXPECT_EQ(Array(ret), args);
	ASSERT_EQ(recorder->received.size(), 1u);
	EXPECT_EQ(recorder->received[0].size(), 3u);

	// An empty array still makes the call: the second record exists and is empty.
	EXPECT_EQ(Array(echo.callv(Array())).size(), 0);
	ASSERT_EQ(recorder->received.size(), 2u);
	EXPECT_TRUE(recorder->received[1].empty());

	// The call error is dropped: a failed call answers nil.
	EXPECT_EQ(Callable(recorder, StringName("add")).callv(args).get_type(), Variant::NIL);
	memdelete(recorder);
}

namespace {

// Clears the Array it was handed (as the first argument's source) and then reads all its
// arguments.
class ClearingCustom : public CallableCustom {
public:
	// The caller's own Array, not owned. The test sets it before the call, because call() uses it
	// without a check.
	Array *source = nullptr;
	// Mutable because call() is const but has to record what it read.
	mutable std::vector<int64_t> seen;

	static bool same(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	uint32_t hash() const override { return 0; }
	String get_as_text() const override { return "clearing"; }
	CompareEqualFunc get_compare_equal_func() const override { return same; }
	CompareLessFunc get_compare_less_func() const override { return same; }
	bool is_valid() const override { return true; }
	ObjectID get_object() const override { return ObjectID(); }
	void call(const Variant **p_arguments, int p_argcount, Variant &, Callable::CallError &) const override {
		// Comes before the loop on purpose: if the argument pointers led into the array's own
		// storage, they would dangle from here on.
		source->clear();
		for (int i = 0; i < p_argcount; i++) {
			seen.push_back(int64_t(*p_arguments[i]));
		}
	}
};

} // namespace

TEST(Callable, CallvSurvivesACalleeThatEmptiesTheArray) {
	ClearingCustom *custom = memnew(ClearingCustom);
	const Callable callable(custom);
	Array args;
	for (int i = 0; i < 8; i++) {
		args.push_back(i * 10);
	}
	// The same array that is passed below, so the callee empties the source of its own arguments
	// during the call.
	custom->source = &args;
	callable.callv(args);
	// Shows that the clearing really took place, without which the check on the seen values would
	// prove little.
	EXPECT_TRUE(args.is_empty());
	EXPECT_EQ(custom->seen, (std::vector<int64_t>{ 0, 10, 20, 30, 40, 50, 60, 70 }));
}

TEST(Callable, RpcGoesThroughRpcId) {
	Recorder *recorder = memnew(Recorder);
	// A value other than OK, so that the returned Error must come from the recorder's answer.
	recorder->rpc_answer = 7;
	const Callable add(recorder, StringName("add"));
	const Variant a = 1;
	const Variant b = "b";
	const Variant *args[] = { &a, &b };
	CE e = dirty_error();
	EXPECT_EQ(add.rpcp(3, args, 2, e), Error(7));
	// Only the kind is written.
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(e.argument, 11);
	EXPECT_EQ(e.expected, 12);
	ASSERT_EQ(recorder->received.size(), 1u);
	const std::vector<Variant> &got = recorder->received[0];
	// The peer id 3 comes first, then the method name, then the two arguments: four values in all.
	ASSERT_EQ(got.size(), 4u);
	EXPECT_EQ(int64_t(got[0]), 3);
	EXPECT_EQ(got[1].get_type(), Variant::STRING_NAME);
	EXPECT_EQ(StringName(got[1]), StringName("add"));
	EXPECT_EQ(int64_t(got[2]), 1);
	EXPECT_EQ(String(got[3]), String("b"));

	// An object without "rpc_id" answers nil: OK.
	Object *plain = memnew(Object);
	e = dirty_error();
	// The call to the plain object finds no such method, yet no error is passed on. The nil result
	// becomes 0, which is OK.
	EXPECT_EQ(Callable(plain, StringName("add")).rpcp(3, args, 2, e), OK);
	EXPECT_EQ(e.error, CE::CALL_OK);
	memdelete(plain);

	// A custom callable without remote calls.
	e = dirty_error();
	// Here, unlike for an object without "rpc_id", the call is reported as failed and the whole
	// record is rewritten.
	EXPECT_EQ(keyed(1).rpcp(3, args, 2, e), ERR_UNCONFIGURED);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);
	EXPECT_EQ(e.argument, 0);
	EXPECT_EQ(e.expected, 0);
	memdelete(recorder);
}

namespace {

// Answers a fixed value, or fails with CALL_INVALID_ARGUMENT on the second argument.
class FixedAnswer : public CallableCustom {
public:
	Variant answer;
	// When set, call() fills in the error and returns early, so the result is left unwritten.
	bool fail = false;

	static bool same(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	uint32_t hash() const override { return 0; }
	String get_as_text() const override { return "fixed"; }
	CompareEqualFunc get_compare_equal_func() const override { return same; }
	CompareLessFunc get_compare_less_func() const override { return same; }
	bool is_valid() const override { return true; }
	// Gives the error message a name to print, which is the 'compare' in the text expected below.
	StringName get_method() const override { return StringName("compare"); }
	ObjectID get_object() const override { return ObjectID(); }
	void call(const Variant **, int, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		if (fail) {
			r_call_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
			// Arguments are counted from 0 here, so 1 means the second one, which the message
			// prints as "argument 2".
			r_call_error.argument = 1;
			r_call_error.expected = Variant::INT;
			return;
		}
		r_return_value = answer;
	}
};

} // namespace

TEST(Callable, ComparatorTakesTheTruthOfTheResult) {
	// The answers need not be booleans: a number counts as true unless it is 0, a string unless it
	// is empty, and nil is false.
	const struct {
		Variant answer;
		bool less;
	} cases[] = {
		{ true, true },
		{ false, false },
		{ 1, true },
		{ 0, false },
		{ "x", true },
		{ "", false },
		{ Variant(), false },
	};
	Object *keep = memnew(Object); // The object table is not empty: looking up id 0 is quiet.
	ErrorCapture ec;
	for (const auto &c : cases) {
		FixedAnswer *custom = memnew(FixedAnswer);
		custom->answer = c.answer;
		const Callable func(custom);
		const CallableComparator less{ func };
		// The custom ignores both arguments, so the outcome depends on its fixed answer alone and
		// not on 1 being less than 2.
		EXPECT_EQ(less(Variant(1), Variant(2)), c.less) << utf8_of(c.answer.stringify());
	}
	EXPECT_TRUE(ec.empty());

	FixedAnswer *failing = memnew(FixedAnswer);
	failing->fail = true;
	const Callable func(failing);
	const CallableComparator less{ func };
	// A failed comparison answers false and reports, and it does not stop later comparisons from
	// being tried.
	EXPECT_FALSE(less(Variant(1), Variant("two")));
	EXPECT_FALSE(less(Variant(1), Variant("two")));
	ASSERT_EQ(ec.count(), 2u); // Once per comparison.
	EXPECT_EQ(ec.last().error, "Condition \"err.error != Callable::CallError::CALL_OK\" is true. Returning: false");
	// Put together from several places: the custom's method name, the argument index plus one, the
	// type of the value passed second, and the expected type from the record.
	EXPECT_EQ(ec.last().message, "Error calling compare method: 'compare': Cannot convert argument 2 from String to int");
	EXPECT_EQ(ec.last().function, "operator()");
	memdelete(keep);
}

TEST(Signal, ConstructionAndCopy) {
	Object *object = memnew(Object);
	const Signal signal(object, StringName("changed"));
	EXPECT_EQ(signal.get_object_id(), object->get_instance_id());
	EXPECT_EQ(signal.get_name(), StringName("changed"));
	// Goes through a Variant and back, which must keep both the object id and the name.
	const Variant held = signal;
	const Signal copy = held;
	EXPECT_EQ(copy.get_name(), StringName("changed"));
	EXPECT_EQ(copy.get_object_id(), object->get_instance_id());
	EXPECT_TRUE(Signal().is_null());

	ErrorCapture ec;
	// The cast picks the constructor that takes an object, since a bare nullptr would not say
	// which one is meant.
	const Signal refused((Object *)nullptr, StringName("changed"));
	EXPECT_TRUE(refused.is_null());
	EXPECT_TRUE(refused.get_name().is_empty()); // The name is not stored either.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"p_object\" is null.");
	EXPECT_EQ(ec.last().message, "Object argument to Signal constructor must be non-null.");
	EXPECT_EQ(ec.last().function, "Signal");
	memdelete(object);
}
