// The built-in methods of RID, NodePath, Callable and Signal: the method lists and records, and
// the six vararg methods in their three call forms (arguments passed unconverted, rpc_id's
// refusals, bind's Callable result, failures dropped by the validated and pointer forms).

#include "core/object/property_info.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/core/variant/variant_call_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using callable_test::Recorder;

// Compares the names as whole vectors, so a missing, extra or reordered method fails the test. The
// list is asked of a value and not of a type, which is why the rows carry instances; empty ones do
// for three of the four types.
TEST(VariantCallReference, MethodLists) {
	const struct {
		Variant value;
		std::vector<std::string> names;
	} lists[] = {
		{ RID(), { "is_valid", "get_id" } },
		{ NodePath("a/b:c"), { "is_absolute", "get_name_count", "get_name", "get_subname_count", "hash", "get_subname",
									 "get_concatenated_names", "get_concatenated_subnames", "slice", "get_as_property_path", "is_empty" } },
		{ Callable(), { "create", "callv", "is_null", "is_custom", "is_standard", "is_valid", "get_object", "get_object_id",
							  "get_method", "get_argument_count", "get_bound_arguments_count", "get_bound_arguments",
							  "get_unbound_arguments_count", "hash", "bindv", "unbind", "call", "call_deferred", "rpc", "rpc_id", "bind" } },
		{ Signal(), { "is_null", "get_object", "get_object_id", "get_name", "connect", "disconnect", "is_connected",
							"get_connections", "has_connections", "emit" } },
	};
	for (const auto &list : lists) {
		EXPECT_EQ(method_names_of(list.value), list.names) << variant_type_name(list.value.get_type());
	}
}

// The records of the methods that differ from a plain const binding.
TEST(VariantCallReference, Records) {
	// `argument_count` counts the fixed arguments, so `call` has 0 although it takes more, and
	// `rpc_id` has 1 for its peer. `defaults` belong to the trailing arguments: the single 0 of
	// `connect` is for its second argument, and the one default of `slice` is for its end.
	const struct {
		Variant::Type type;
		const char *method;
		bool is_const;
		bool is_static;
		bool is_vararg;
		bool has_return;
		Variant::Type result;
		int argument_count;
		std::vector<Variant> defaults;
	} cases[] = {
		{ Variant::CALLABLE, "create", false, true, false, true, Variant::CALLABLE, 2, {} },
		{ Variant::CALLABLE, "bindv", false, false, false, true, Variant::CALLABLE, 1, {} },
		{ Variant::CALLABLE, "call", true, false, true, true, Variant::NIL, 0, {} },
		{ Variant::CALLABLE, "call_deferred", true, false, true, false, Variant::NIL, 0, {} },
		{ Variant::CALLABLE, "rpc", true, false, true, false, Variant::NIL, 0, {} },
		{ Variant::CALLABLE, "rpc_id", true, false, true, false, Variant::NIL, 1, {} },
		{ Variant::CALLABLE, "bind", true, false, true, true, Variant::CALLABLE, 0, {} },
		{ Variant::SIGNAL, "connect", false, false, false, true, Variant::INT, 2, { 0 } },
		{ Variant::SIGNAL, "disconnect", false, false, false, false, Variant::NIL, 1, {} },
		{ Variant::SIGNAL, "emit", true, false, true, false, Variant::NIL, 0, {} },
		{ Variant::NODE_PATH, "slice", true, false, false, true, Variant::NODE_PATH, 2, { 2147483647 } },
	};
	for (const auto &c : cases) {
		const StringName name(c.method);
		const MethodInfo info = Variant::get_builtin_method_info(c.type, name);
		EXPECT_EQ((info.flags & METHOD_FLAG_CONST) != 0, c.is_const) << c.method;
		EXPECT_EQ((info.flags & METHOD_FLAG_STATIC) != 0, c.is_static) << c.method;
		EXPECT_EQ(Variant::is_builtin_method_vararg(c.type, name), c.is_vararg) << c.method;
		// A NIL return type alone is ambiguous: `call` can return a value of whatever type and
		// `call_deferred` returns nothing, yet both records say NIL. The usage flag tells them
		// apart, which is how `call` expects `has_return` true together with a NIL `result`.
		EXPECT_EQ(info.return_value.type != Variant::NIL || (info.return_value.usage & PROPERTY_USAGE_NIL_IS_VARIANT), c.has_return) << c.method;
		EXPECT_EQ(Variant::get_builtin_method_return_type(c.type, name), c.result) << c.method;
		EXPECT_EQ(Variant::get_builtin_method_argument_count(c.type, name), c.argument_count) << c.method;
		// The helper answers with a description of the difference, so the empty text means that
		// the defaults match.
		EXPECT_EQ(defaults_mismatch(c.type, c.method, c.defaults), "") << c.method;
	}
	EXPECT_EQ(Variant::get_builtin_method_argument_type(Variant::CALLABLE, StringName("rpc_id"), 0), Variant::INT);
}

TEST(VariantCallReference, RidAndNodePathResults) {
	// The top bit is set, so the id does not fit a positive int64_t. `get_id` has to give back the
	// same 64 bits, read as -9223372036854775807.
	const uint64_t high_id = 0x8000000000000001ull;
	// Name and subname indexes start at 0: in "/root/a:b:c" name 1 is "a" and subname 1 is "c".
	// The leading slash is not part of the joined names, which give "root/a".
	const MethodCallCase cases[] = {
		{ "invalid RID", RID(), "is_valid", {}, false },
		{ "id bit for bit", RID::from_uint64(high_id), "get_id", {}, int64_t(high_id) },
		{ "absolute", NodePath("/root/a:b"), "is_absolute", {}, true },
		{ "names", NodePath("/root/a:b:c"), "get_name_count", {}, 2 },
		{ "name", NodePath("/root/a:b:c"), "get_name", { 1 }, StringName("a") },
		{ "subname", NodePath("/root/a:b:c"), "get_subname", { 1 }, StringName("c") },
		{ "joined names", NodePath("/root/a:b:c"), "get_concatenated_names", {}, StringName("root/a") },
		{ "joined subnames", NodePath("/root/a:b:c"), "get_concatenated_subnames", {}, StringName("b:c") },
		{ "slice to the end by default", NodePath("a/b/c"), "slice", { 1 }, NodePath("b/c") },
		{ "empty path hash", NodePath(), "hash", {}, 0 },
		{ "empty", NodePath(), "is_empty", {}, true },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(method_call(c.base, c.method, c.args), c.expected), "") << c.label;
		// The validated and pointer forms take every argument (no defaults).
		if (int(c.args.size()) == Variant::get_builtin_method_argument_count(c.base.get_type(), StringName(c.method))) {
			// The `slice` row passes one argument of the two declared and so is left out here; the
			// call by name above is what fills in its default end.
			expect_call_forms_agree(c.base, c.method, c.args);
		}
	}
	// The hash of a filled path is not pinned to a value; it has to reach the script integer
	// without turning negative.
	EXPECT_GE(int64_t(method_call(NodePath("a/b"), "hash")), 0);
}

TEST(VariantCallReference, CallPassesArgumentsAndErrorsThrough) {
	Recorder *recorder = memnew(Recorder);
	Variant add = Callable(recorder, StringName("add"));
	// The same `e` serves the whole test. The later CALL_OK after a failed call shows that a
	// previous error does not linger in it.
	CE e;
	EXPECT_EQ(method_call(add, "call", { 2, "x" }, e), Variant(2)); // "x" reaches the method unconverted (as 0).
	EXPECT_EQ(e.error, CE::CALL_OK);
	// Stops the test here if the method did not run, because the next line indexes the first
	// record.
	ASSERT_EQ(recorder->received.size(), 1u);
	// The sum alone, 2 + 0, could also come from an argument converted on the way. The record
	// shows that the text itself arrived.
	EXPECT_EQ(recorder->received[0][1], Variant("x"));

	// The method's own failure reaches the caller.
	method_call(add, "call", { 1 }, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	// `expected` is the count that `add` needs, not one for `call`, which has no fixed arguments
	// of its own.
	EXPECT_EQ(e.expected, 2);

	// A null callable: null result, instance is null.
	Variant null_callable = Callable();
	Variant ret = method_call(null_callable, "call", {}, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
	EXPECT_EQ(ret.get_type(), Variant::NIL);

	// callv drops the inner failure.
	ret = method_call(add, "callv", { Array() }, e);
	// The empty array leaves `add` without its two arguments, the same kind of failure that `call`
	// reported above. Here the null result is the sole trace of it.
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	memdelete(recorder);
}

TEST(VariantCallReference, RpcIdChecksThePeerFirst) {
	Recorder *recorder = memnew(Recorder);
	Variant echo = Callable(recorder, StringName("echo"));
	// `expected` has two meanings, depending on the error: the least number of arguments for
	// CALL_TOO_FEW_ARGUMENTS, and the wanted Variant type for CALL_INVALID_ARGUMENT. `calls` is
	// how many records the recorder holds after the row. The row that succeeds stays last, because
	// the checks after the loop read the record it leaves.
	const struct {
		const char *label;
		std::vector<Variant> args;
		CE::Error error;
		int argument;
		int expected;
		size_t calls;
	} cases[] = {
		{ "no argument", {}, CE::CALL_TOO_FEW_ARGUMENTS, 0, 1, 0 },
		{ "float peer", { 1.0 }, CE::CALL_INVALID_ARGUMENT, 0, Variant::INT, 0 },
		{ "string peer", { "7" }, CE::CALL_INVALID_ARGUMENT, 0, Variant::INT, 0 },
		{ "int peer", { 7, "a", 2 }, CE::CALL_OK, 0, 0, 1 },
	};
	for (const auto &c : cases) {
		// Makes `calls` a count for this row alone.
		recorder->received.clear();
		CE e;
		// `rpc_id` has no result, so this text has to survive both the refused calls and the
		// accepted one.
		Variant ret = "untouched";
		std::vector<const Variant *> pointers = argument_pointers(c.args);
		echo.callp(StringName("rpc_id"), pointers.data(), int(pointers.size()), ret, e);
		EXPECT_EQ(e.error, c.error) << c.label;
		// On success the two fields carry no meaning, and the zeros in the last row are
		// placeholders.
		if (c.error != CE::CALL_OK) {
			EXPECT_EQ(e.argument, c.argument) << c.label;
			EXPECT_EQ(e.expected, c.expected) << c.label;
		}
		EXPECT_EQ(String(ret), String("untouched")) << c.label;
		ASSERT_EQ(recorder->received.size(), c.calls) << c.label;
	}
	// The object's "rpc_id" receives the peer, the method name and the rest.
	ASSERT_EQ(recorder->received[0].size(), 4u);
	// Four entries for three arguments: 7 stays in front, the callable's method name "echo" is put
	// in after it, then "a" and 2 follow.
	EXPECT_EQ(recorder->received[0][0], Variant(7));
	EXPECT_EQ(recorder->received[0][1], Variant(StringName("echo")));
	EXPECT_EQ(recorder->received[0][2], Variant("a"));

	// The validated and pointer forms refuse the same calls silently.
	recorder->received.clear();
	const Variant float_peer = 1.0;
	const Variant *args[] = { &float_peer };
	Variant ret;
	Variant base = echo;
	// With a count of 0 the argument array is null, so the peer check has to look at the count
	// before it reads an argument.
	Variant::get_validated_builtin_method(Variant::CALLABLE, StringName("rpc_id"))(&base, nullptr, 0, &ret);
	Variant::get_validated_builtin_method(Variant::CALLABLE, StringName("rpc_id"))(&base, args, 1, &ret);
	// For a vararg method the pointer form takes pointers to whole Variants, not to bare values,
	// since the arguments have no declared type. The base is still a bare Callable.
	const void *natives[] = { &float_peer };
	Callable callable = echo;
	// The result pointer may be null here because `rpc_id` returns nothing.
	Variant::get_ptr_builtin_method(Variant::CALLABLE, StringName("rpc_id"))(&callable, natives, nullptr, 1);
	EXPECT_TRUE(recorder->received.empty());
	memdelete(recorder);
}

TEST(VariantCallReference, BindReturnsACallableInEveryForm) {
	Recorder *recorder = memnew(Recorder);
	const Callable add(recorder, StringName("add"));
	Variant base = add;

	// No argument still wraps the callable.
	const Callable unbound_wrapper = method_call(base, "bind", {});
	// `add` itself is a standard callable, so being custom shows that a wrapper was made even with
	// nothing to bind.
	EXPECT_TRUE(unbound_wrapper.is_custom());
	EXPECT_EQ(unbound_wrapper.get_bound_arguments_count(), 0);
	// bindv with an empty array is the callable itself.
	EXPECT_EQ(Callable(method_call(base, "bindv", { Array() })), add);

	const Callable by_name = method_call(base, "bind", { 5 });
	// The 1 given here and the bound 5 make up the two arguments `add` needs: 1 + 5 = 6.
	EXPECT_EQ(by_name.call(1), Variant(6));

	const Variant five = 5;
	const Variant *args[] = { &five };
	// Starts as a text to show that the validated form replaces a result of another type with the
	// Callable.
	Variant validated = "previous";
	Variant::get_validated_builtin_method(Variant::CALLABLE, StringName("bind"))(&base, args, 1, &validated);
	ASSERT_EQ(validated.get_type(), Variant::CALLABLE);
	EXPECT_EQ(Callable(validated).call(2), Variant(7));

	const void *natives[] = { &five };
	Callable pointed;
	// The pointer form takes its receiver through a non-const pointer, and `add` is const, hence
	// the copy.
	Callable receiver = add;
	Variant::get_ptr_builtin_method(Variant::CALLABLE, StringName("bind"))(&receiver, natives, &pointed, 1);
	EXPECT_EQ(pointed.call(3), Variant(8));
	memdelete(recorder);
}

TEST(VariantCallReference, CreateUnbindAndQueries) {
	{
		// The inner block ends this capture before the calls below, so the count of 1 covers
		// `create` alone.
		ErrorCapture ec;
		const Callable none = static_method_call(Variant::CALLABLE, "create", { Variant(), StringName() });
		EXPECT_TRUE(none.is_null());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Method argument to Callable::create method must be a non-empty string.");
	}
	// A nil target with a method name is accepted: the callable is standard but has no object
	// behind it, hence not valid.
	const Variant on_nil = static_method_call(Variant::CALLABLE, "create", { Variant(), StringName("foo") });
	EXPECT_EQ(method_call(on_nil, "is_standard"), Variant(true));
	EXPECT_EQ(method_call(on_nil, "is_valid"), Variant(false));
	// A target that is a plain value gives a custom callable that runs the built-in method on that
	// value, here the length of "abc".
	const Variant on_value = static_method_call(Variant::CALLABLE, "create", { "abc", StringName("length") });
	EXPECT_EQ(method_call(on_value, "is_custom"), Variant(true));
	EXPECT_EQ(method_call(on_value, "call"), Variant(3));
	{
		ErrorCapture ec;
		// The refused `unbind` hands back the callable it was called on, with no wrapper around
		// it.
		EXPECT_EQ(Callable(method_call(on_value, "unbind", { 0 })), Callable(on_value));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Amount of unbind() arguments must be 1 or greater.");
	}
	// A freed target: is_standard does not look the object up.
	Recorder *recorder = memnew(Recorder);
	// Has to be made while the recorder is alive; deleting it afterwards leaves a callable whose
	// target is gone.
	const Variant stale = Callable(recorder, StringName("add"));
	memdelete(recorder);
	EXPECT_EQ(method_call(stale, "is_standard"), Variant(true));
	EXPECT_EQ(method_call(stale, "is_valid"), Variant(false));
	EXPECT_GE(int64_t(method_call(stale, "hash")), 0);
}

TEST(VariantCallReference, SignalOfAFreedObject) {
	Recorder *recorder = memnew(Recorder);
	// Built before the deletion for the same reason. `is_null` stays false afterwards, so it
	// cannot be used to find out whether the object still exists.
	const Variant signal = Signal(recorder, StringName("changed"));
	memdelete(recorder);
	EXPECT_EQ(method_call(signal, "is_null"), Variant(false));
	// emit is silent.
	{
		ErrorCapture ec;
		method_call(signal, "emit", { 1 });
		EXPECT_TRUE(ec.empty());
	}
	// Declared after the silent `emit` block, so what it counts comes from `connect`.
	ErrorCapture ec;
	// The failure comes back as an int holding the error code, and the call itself is not what
	// fails.
	EXPECT_EQ(method_call(signal, "connect", { Callable() }), Variant(int64_t(ERR_UNCONFIGURED)));
	// More than one report is allowed; the last one is the one compared.
	ASSERT_GE(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"obj\" is null.");
}
