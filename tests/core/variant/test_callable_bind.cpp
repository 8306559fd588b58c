/*
 * Checks callables wrapped by bindv(), bindp() and unbind(). A bound layer adds its values after
 * the arguments of the call, an unbound layer drops arguments from the end, and nested layers work
 * from the outermost inwards until the innermost callable is reached. The tests mostly call
 * through the layers and compare what the Recorder received with the expected list. They also
 * cover argument counts, equality and order, failed calls, and the release of shared callables
 * when a chain of layers goes away.
 */
#include "core/variant/callable_bind.h"

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using callable_test::KeyedCustom;
using callable_test::Recorder;

// The values by their text form: the tables name arguments and bound values by letters.
std::vector<std::string> as_texts(const std::vector<Variant> &p_args) {
	std::vector<std::string> out;
	for (const Variant &v : p_args) {
		out.push_back(utf8_of(v.stringify()));
	}
	return out;
}

// The same conversion for an Array, which is what get_bound_arguments() returns.
std::vector<std::string> as_texts(const Array &p_args) {
	std::vector<std::string> out;
	for (int i = 0; i < p_args.size(); i++) {
		out.push_back(utf8_of(p_args[i].stringify()));
	}
	return out;
}

// Binds all values in one layer. Nested calls of this function make nested layers, and the tables
// depend on that difference.
Callable bind_values(const Callable &p_callable, std::initializer_list<const char *> p_values) {
	Array values;
	for (const char *value : p_values) {
		values.push_back(value);
	}
	return p_callable.bindv(values);
}

// "echo" takes three arguments here: the Recorder method bound again with its count fixed at 3.
class ThreeArguments : public Recorder {
	NMCLASS(ThreeArguments, Recorder);

public:
	// Passes everything on to echo(), so calls are recorded as in Recorder whatever their number
	// of arguments.
	Variant echo_three(const Variant **p_args, int p_argcount, Callable::CallError &r_error) { return echo(p_args, p_argcount, r_error); }

protected:
	static void _bind_methods() {
		// The three parameters listed here give the method its argument count of 3, from which the
		// counts in the table below are worked out. They do not limit a call, since the table also
		// passes two and four arguments.
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "echo", &ThreeArguments::echo_three, MethodInfo("echo", PropertyInfo(Variant::NIL, "a"), PropertyInfo(Variant::NIL, "b"), PropertyInfo(Variant::NIL, "c")), Vector<Variant>(), false);
	}
};

} // namespace

TEST(CallableBind, NestingPassesWhatTheInnermostCallReceives) {
	ThreeArguments *target = memnew(ThreeArguments);
	const Callable f(target, StringName("echo"));

	// The count is 3 minus the bound values plus the unbound ones. For f unbound by 2 and then
	// bound with (a, b, c), that is 3 + 2 - 3 = 2. A call with (x, y) grows to (x, y, a, b, c),
	// loses its last two and arrives as (x, y, a). The layers cancel in the same way in the other
	// columns, where one bound value and no unbound argument remain. Four bound values give -1,
	// which still counts as valid.
	struct Case {
		const char *name;
		Callable callable;
		std::vector<std::string> call_with;
		std::vector<std::string> f_receives;
		int argument_count;
		int bound_count;
		int unbound_count;
		std::vector<std::string> bound;
	} cases[] = {
		{ "f bound with (a)", bind_values(f, { "a" }), { "x", "y" }, { "x", "y", "a" }, 2, 1, 0, { "a" } },
		{ "(f bound with (a)) bound with (b)", bind_values(bind_values(f, { "a" }), { "b" }), { "x" }, { "x", "b", "a" }, 1, 2, 0, { "b", "a" } },
		{ "f unbound by 1", f.unbind(1), { "x", "y", "z", "w" }, { "x", "y", "z" }, 4, 0, 1, {} },
		{ "(f unbound by 1) bound with (a)", bind_values(f.unbind(1), { "a" }), { "x", "y", "z" }, { "x", "y", "z" }, 3, 0, 0, {} },
		{ "(f bound with (a)) unbound by 1", bind_values(f, { "a" }).unbind(1), { "x", "y", "z" }, { "x", "y", "a" }, 3, 1, 1, { "a" } },
		{ "(f unbound by 2) bound with (a, b, c)", bind_values(f.unbind(2), { "a", "b", "c" }), { "x", "y" }, { "x", "y", "a" }, 2, 1, 0, { "a" } },
		{ "f bound with four values", bind_values(f, { "a", "b", "c", "d" }), {}, { "a", "b", "c", "d" }, -1, 4, 0, { "a", "b", "c", "d" } },
	};
	for (const Case &c : cases) {
		// The recorder is shared by all rows, so it is emptied to make the record at index 0
		// belong to this row.
		target->received.clear();
		std::vector<Variant> args;
		for (const std::string &text : c.call_with) {
			args.push_back(Variant(String::utf8(text.c_str())));
		}
		// Filled in a second loop, once args has its final size: pointers taken while it was still
		// growing could be left dangling when the vector moves its elements.
		std::vector<const Variant *> argptrs;
		for (const Variant &v : args) {
			argptrs.push_back(&v);
		}
		Variant ret;
		CE e;
		c.callable.callp(argptrs.data(), int(argptrs.size()), ret, e);
		EXPECT_EQ(e.error, CE::CALL_OK) << c.name;
		ASSERT_EQ(target->received.size(), 1u) << c.name;
		EXPECT_EQ(as_texts(target->received[0]), c.f_receives) << c.name;

		bool valid = false;
		EXPECT_EQ(c.callable.get_argument_count(&valid), c.argument_count) << c.name;
		EXPECT_TRUE(valid) << c.name;
		EXPECT_EQ(c.callable.get_bound_arguments_count(), c.bound_count) << c.name;
		EXPECT_EQ(c.callable.get_unbound_arguments_count(), c.unbound_count) << c.name;
		EXPECT_EQ(as_texts(c.callable.get_bound_arguments()), c.bound) << c.name;

		// Every layer answers for the innermost callable.
		EXPECT_TRUE(c.callable.is_custom()) << c.name;
		EXPECT_TRUE(c.callable.is_valid()) << c.name;
		EXPECT_EQ(c.callable.get_method(), StringName("echo")) << c.name;
		EXPECT_EQ(c.callable.get_object(), target) << c.name;
		EXPECT_EQ(*c.callable.get_base_comparator(), f) << c.name;
		// The layers add nothing to the hash, so a wrapped callable and f hash alike.
		EXPECT_EQ(c.callable.hash(), f.hash()) << c.name;
		EXPECT_EQ(utf8_of(c.callable), "ThreeArguments::echo") << c.name;
	}
	memdelete(target);
}

TEST(CallableBind, UnboundCallWithTooFewArgumentsIsNotMade) {
	Recorder *target = memnew(Recorder);
	const Callable unbound = Callable(target, StringName("echo")).unbind(2);
	const Variant x = 1;
	const Variant y = 2;
	const Variant z = 3;
	const Variant *args[] = { &x, &y, &z };

	Variant ret;
	CE e;
	unbound.callp(args, 3, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	ASSERT_EQ(target->received.size(), 1u);
	// Three arguments less the two unbound ones leave just the first.
	EXPECT_EQ(callable_test::as_ints(target->received[0]), std::vector<int64_t>{ 1 });

	ret = "previous";
	// A mark that a write would replace. The error field needs none, as the failure has to change
	// it from CALL_OK.
	e.argument = 9;
	// One argument cannot supply the two to be dropped, so the call is refused before the target
	// is reached; expected gives the unbind count.
	unbound.callp(args, 1, ret, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(e.expected, 2);
	EXPECT_EQ(e.argument, 9); // Not written.
	EXPECT_EQ(String(ret), String("previous")); // Not written.
	EXPECT_EQ(target->received.size(), 1u);
	EXPECT_EQ(utf8_of(Variant::get_callable_error_text(unbound, args, 1, e)), "Callable unbinds 2 arguments, but called with 1");

	// The remote form refuses the same way.
	e = CE();
	EXPECT_EQ(unbound.rpcp(1, args, 1, e), ERR_UNCONFIGURED);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(e.expected, 2);
	memdelete(target);
}

TEST(CallableBind, UnbindBelowOneReportsAndAnswersACopy) {
	// No object with this id is needed, because nothing is called.
	const Callable f(ObjectID(uint64_t(5)), StringName("run"));
	for (int count : { 0, -1 }) {
		// Made anew for each count, so that one report is expected each time.
		ErrorCapture ec;
		const Callable same = f.unbind(count);
		EXPECT_TRUE(same.is_standard());
		EXPECT_EQ(same, f);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"p_argcount <= 0\" is true. Returning: Callable(*this)");
		EXPECT_EQ(ec.last().message, "Amount of unbind() arguments must be 1 or greater.");
		EXPECT_EQ(ec.last().function, "unbind");
	}
}

TEST(CallableBind, EmptyBindings) {
	Recorder *target = memnew(Recorder);
	const Callable f(target, StringName("echo"));

	// An empty Array binds nothing and makes nothing.
	const Callable same = f.bindv(Array());
	EXPECT_TRUE(same.is_standard());
	EXPECT_EQ(same, f);

	// A count of 0 still makes a bound callable, which passes the arguments unchanged.
	const Callable bound = f.bindp(nullptr, 0);
	EXPECT_TRUE(bound.is_custom());
	// The two are of different forms, so they are unequal although they have the same text and
	// pass on the same arguments.
	EXPECT_NE(bound, f);
	EXPECT_EQ(utf8_of(bound), utf8_of(f));
	// This makes one call through each callable. The two may run in either order, which does no
	// harm because the records are then compared only with each other.
	EXPECT_EQ(Array(bound.call(1, 2)), Array(f.call(1, 2)));
	EXPECT_EQ(target->received[0], target->received[1]);

	// A negative count is refused by the vector: a bound callable with no values.
	ErrorCapture ec;
	const Callable negative = f.bindp(nullptr, -1);
	EXPECT_TRUE(negative.is_custom());
	EXPECT_EQ(negative.get_bound_arguments_count(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().function, "resize");
	memdelete(target);
}

TEST(CallableBind, EqualityAndOrderLookAtCountsNotValues) {
	const Callable f(ObjectID(uint64_t(5)), StringName("run"));
	const Callable g(ObjectID(uint64_t(6)), StringName("run"));
	const Variant one = 1;
	const Variant two = 2;
	const Variant *values[] = { &one, &two };
	const Callable f1 = f.bindp(values, 1);
	// Starting one pointer further on binds the value 2, so f1 and f2 differ in the value but not
	// in the number of values.
	const Callable f2 = f.bindp(values + 1, 1);
	const Callable f12 = f.bindp(values, 2);
	const Callable g1 = g.bindp(values, 1);

	// As the table shows, the wrapped callables are compared first and the counts only break a
	// tie: f12 comes before g1 because id 5 is below 6, although it has more values. Rows may bind
	// these references to temporaries, which live as long as the array.
	struct Case {
		const char *name;
		const Callable &a;
		const Callable &b;
		bool equal;
		bool less;
	} cases[] = {
		{ "different values, same count", f1, f2, true, false },
		{ "fewer values first", f1, f12, false, true },
		{ "more values after", f12, f1, false, false },
		{ "inner callables first", f12, g1, false, true },
		{ "inner callables first, reversed", g1, f12, false, false },
		{ "unbinding by one before two", f.unbind(1), f.unbind(2), false, true },
		{ "unbinding by the same count", f.unbind(2), f.unbind(2), true, false },
		{ "unbinding of different callables", g.unbind(1), f.unbind(2), false, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.a == c.b, c.equal) << c.name;
		EXPECT_EQ(c.a < c.b, c.less) << c.name;
		// Equal callables need equal hashes even when their bound values differ.
		if (c.equal) {
			EXPECT_EQ(c.a.hash(), c.b.hash()) << c.name;
			EXPECT_FALSE(c.b < c.a) << c.name;
		}
	}
	// A bound and an unbound form are different kinds.
	EXPECT_NE(f1, f.unbind(1));
	// Which kind comes first is left open, but just one direction may be true.
	EXPECT_NE(f1 < f.unbind(1), f.unbind(1) < f1);
}

TEST(CallableBind, WrappedNullAndFreedTargets) {
	const Variant one = 1;
	const Variant *values[] = { &one };
	// Binding to a null callable is not refused. The result passes on the text and the invalid
	// state of what it wraps.
	const Callable bound_null = Callable().bindp(values, 1);
	EXPECT_EQ(utf8_of(bound_null), "null::null");
	EXPECT_EQ(utf8_of(Callable().unbind(1)), "null::null");
	EXPECT_FALSE(bound_null.is_valid());

	Recorder *target = memnew(Recorder);
	// Read before the deletion, to be compared with the id that the bound callable still gives
	// afterwards.
	const ObjectID id = target->get_instance_id();
	const Callable bound = Callable(target, StringName("echo")).bindp(values, 1);
	memdelete(target);
	EXPECT_EQ(bound.get_object_id(), id);
	EXPECT_EQ(bound.get_object(), nullptr);
	Variant ret = "previous";
	CE e;
	// The wrapped target is gone, so the bound form is invalid, and the call fails and clears the
	// previous result.
	bound.callp(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	EXPECT_EQ(ret.get_type(), Variant::NIL);

	// A target without the method: the bound form is not valid, so it is not called at all,
	// while the plain method callable passes the object's own error on.
	Recorder *other = memnew(Recorder);
	const Callable missing(other, StringName("missing"));
	e = CE();
	missing.bindp(values, 1).callp(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	e = CE();
	missing.callp(values, 1, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);
	memdelete(other);
}

TEST(CallableBind, LayersShareAndReleaseTheirCallables) {
	// The counter is static, so it is reset in case instances were counted before.
	KeyedCustom<1>::alive = 0;
	const Variant one = 1;
	const Variant *values[] = { &one };
	{
		const Callable inner(memnew(KeyedCustom<1>(3)));
		// Builds three layers: bind one value, unbind one argument, bind one value again. Each
		// layer holds the callable it wraps, and the intermediate Callables are temporaries, so
		// after this statement outer alone keeps the chain alive.
		Callable outer = inner.bindp(values, 1).unbind(1).bindp(values, 1);
		// The other share is that of inner itself. The two outer layers hold layers, not the
		// custom object, and so do not add to its count.
		EXPECT_EQ(inner.get_custom()->get_reference_count(), 2u); // The innermost layer holds one.
		EXPECT_EQ(*outer.get_base_comparator(), inner);
		// Calls reach the custom callable through every layer.
		EXPECT_EQ(int64_t(outer.call(7)), 2); // (7, 1) unbound by one, then 1 bound.
		// Dropping the outermost layer releases the one inside it, and so on down to the custom
		// object, which loses one share.
		outer = Callable();
		EXPECT_EQ(inner.get_custom()->get_reference_count(), 1u);
	}
	EXPECT_EQ(KeyedCustom<1>::alive, 0);
}

TEST(CallableBind, ManyBoundValuesReachTheCall) {
	Recorder *target = memnew(Recorder);
	Array values;
	// Each value equals its index, which makes a lost or swapped one easy to see.
	for (int i = 0; i < 100; i++) {
		values.push_back(i);
	}
	const Callable bound = Callable(target, StringName("echo")).bindv(values);
	// The argument of the call comes first and the 100 values follow, which makes 101. Value i
	// thus ends up at index i + 1, and 99 is found at index 100.
	const Array received = bound.call(-1);
	ASSERT_EQ(received.size(), 101);
	EXPECT_EQ(int64_t(received[0]), -1);
	EXPECT_EQ(int64_t(received[100]), 99);
	memdelete(target);
}
