// The built-in method registry: calls by name, the queries, method descriptions, signature
// hashes, the method lists and the registration rules. The String and StringName tables
// themselves are tested in test_variant_call_string.cpp.

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "core/variant/variant_call_bind.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(VariantCall, ObjectsAnswerThroughTheirMethods) {
	callable_test::Recorder *target = memnew(callable_test::Recorder);
	Variant held(target);
	const Variant two = 2;
	const Variant *args[] = { &two, &two };
	Variant ret;
	CE e;
	held.callp(StringName("add"), args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(int64_t(ret), 4);
	EXPECT_TRUE(held.has_method(StringName("add")));

	// No method of the object is marked const yet: the read-only path refuses it unrun.
	e = CE();
	ret = "previous";
	held.call_const(StringName("add"), args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_CONST);
	EXPECT_EQ(target->received.size(), 1u);
	e = CE();
	held.call_const(StringName("free"), nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_CONST);
	e = CE();
	held.call_const(StringName("no_such_method"), nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);

	memdelete(target);
	// A freed object answers nothing.
	for (const bool read_only : { false, true }) {
		e = CE();
		ret = "previous";
		if (read_only) {
			held.call_const(StringName("add"), args, 2, ret, e);
		} else {
			held.callp(StringName("add"), args, 2, ret, e);
		}
		EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
		EXPECT_EQ(String(ret), String("previous"));
	}
	EXPECT_FALSE(held.has_method(StringName("add")));
	List<MethodInfo> list;
	list.push_back(MethodInfo("kept"));
	held.get_method_list(&list);
	EXPECT_EQ(list.size(), 1);
}

TEST(VariantCall, ValuesWithoutMethodsFindNone) {
	const Variant values[] = { Variant(), Variant(true), Variant(7), Variant(1.5), Variant(static_cast<Object *>(nullptr)) };
	for (const Variant &value : values) {
		Variant base = value;
		for (const bool read_only : { false, true }) {
			Variant ret = "previous";
			CE e;
			e.argument = 3;
			if (read_only) {
				base.call_const(StringName("length"), nullptr, 0, ret, e);
			} else {
				base.callp(StringName("length"), nullptr, 0, ret, e);
			}
			const CE::Error expected = value.get_type() == Variant::OBJECT ? CE::CALL_INSTANCE_IS_NULL : CE::CALL_METHOD_NOT_FOUND;
			EXPECT_EQ(e.error, expected) << variant_type_name(value.get_type());
			EXPECT_EQ(e.argument, 3); // Not written.
			EXPECT_EQ(String(ret), String("previous")) << variant_type_name(value.get_type());
		}
		EXPECT_FALSE(value.has_method(StringName("length")));
		EXPECT_TRUE(method_names_of(value).empty());
		if (value.get_type() != Variant::OBJECT) {
			EXPECT_FALSE(Variant::has_builtin_method(value.get_type(), StringName("length")));
		}
	}
}

TEST(VariantCall, DispatchChecksConstAndStatic) {
	Variant text = "abc";
	const Variant other = "abd";
	const Variant pi = 3.5;
	const Variant *compare_args[] = { &other };
	const Variant *num_args[] = { &pi };

	const struct {
		const char *label;
		int form; // 0 callp on the value, 1 call_const on the value, 2 call_static
		Variant::Type type;
		const char *method;
		const Variant **args;
		int argcount;
		CE::Error error;
		Variant result;
	} cases[] = {
		{ "instance method by name", 0, Variant::STRING, "casecmp_to", compare_args, 1, CE::CALL_OK, -1 },
		{ "const instance method, read-only", 1, Variant::STRING, "casecmp_to", compare_args, 1, CE::CALL_OK, -1 },
		{ "static method through a value", 0, Variant::STRING, "num", num_args, 1, CE::CALL_OK, "3.5" },
		{ "static method is not const", 1, Variant::STRING, "num", num_args, 1, CE::CALL_METHOD_NOT_CONST, "previous" },
		{ "static call", 2, Variant::STRING, "num", num_args, 1, CE::CALL_OK, "3.5" },
		{ "static call of an instance method", 2, Variant::STRING, "length", nullptr, 0, CE::CALL_INSTANCE_IS_NULL, "previous" },
		{ "StringName has no static methods", 2, Variant::STRING_NAME, "num", num_args, 1, CE::CALL_METHOD_NOT_FOUND, "previous" },
		{ "Object has no built-in methods", 2, Variant::OBJECT, "free", nullptr, 0, CE::CALL_METHOD_NOT_FOUND, "previous" },
		{ "unknown name", 0, Variant::STRING, "no_such_method", nullptr, 0, CE::CALL_METHOD_NOT_FOUND, "previous" },
	};
	for (const auto &c : cases) {
		Variant ret = "previous";
		CE e;
		if (c.form == 0) {
			text.callp(StringName(c.method), c.args, c.argcount, ret, e);
		} else if (c.form == 1) {
			text.call_const(StringName(c.method), c.args, c.argcount, ret, e);
		} else {
			Variant::call_static(c.type, StringName(c.method), c.args, c.argcount, ret, e);
		}
		EXPECT_EQ(e.error, c.error) << c.label;
		EXPECT_EQ(ret, c.result) << c.label;
	}
	EXPECT_EQ(text, Variant("abc"));
}

// A type number outside 0 .. 38 would index past the tables.
TEST(VariantCall, StaticCallOfATypeOutOfRangeFails) {
	for (const int type : { int(Variant::VARIANT_MAX), -1, 1000 }) {
		ErrorCapture ec;
		Variant ret = "previous";
		CE e;
		Variant::call_static(Variant::Type(type), StringName("num"), nullptr, 0, ret, e);
		EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);
		EXPECT_EQ(String(ret), String("previous"));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Index p_type = " + std::to_string(type) + " is out of bounds (Variant::VARIANT_MAX = 39).");
		EXPECT_EQ(ec.last().function, "call_static");
	}
}

TEST(VariantCall, QueriesReportTypesOutOfRangeAndMissingNames) {
	const struct {
		const char *function;
		std::string (*query)(Variant::Type p_type, const StringName &p_name);
		std::string failure; // What the query answers when it fails.
	} queries[] = {
		{ "get_validated_builtin_method", [](Variant::Type t, const StringName &n) { return std::string(Variant::get_validated_builtin_method(t, n) ? "set" : "null"); }, "null" },
		{ "get_ptr_builtin_method", [](Variant::Type t, const StringName &n) { return std::string(Variant::get_ptr_builtin_method(t, n) ? "set" : "null"); }, "null" },
		{ "get_builtin_method_info", [](Variant::Type t, const StringName &n) {
			 const MethodInfo info = Variant::get_builtin_method_info(t, n);
			 return utf8_of(info.name) + "/" + std::to_string(info.flags) + "/" + std::to_string(info.arguments.size()); },
				"/1/0" },
		{ "get_builtin_method_argument_count", [](Variant::Type t, const StringName &n) { return std::to_string(Variant::get_builtin_method_argument_count(t, n)); }, "0" },
		{ "get_builtin_method_argument_type", [](Variant::Type t, const StringName &n) { return std::to_string(Variant::get_builtin_method_argument_type(t, n, 0)); }, "0" },
		{ "get_builtin_method_return_type", [](Variant::Type t, const StringName &n) { return std::to_string(Variant::get_builtin_method_return_type(t, n)); }, "0" },
		{ "is_builtin_method_vararg", [](Variant::Type t, const StringName &n) { return std::to_string(Variant::is_builtin_method_vararg(t, n)); }, "0" },
		{ "get_builtin_method_hash", [](Variant::Type t, const StringName &n) { return std::to_string(Variant::get_builtin_method_hash(t, n)); }, "0" },
	};
	for (const auto &q : queries) {
		for (const int type : { int(Variant::VARIANT_MAX), -1 }) {
			ErrorCapture ec;
			EXPECT_EQ(q.query(Variant::Type(type), StringName("length")), q.failure) << q.function;
			ASSERT_EQ(ec.count(), 1u) << q.function;
			EXPECT_EQ(ec.last().error, "Index p_type = " + std::to_string(type) + " is out of bounds (Variant::VARIANT_MAX = 39).");
			EXPECT_EQ(ec.last().function, q.function);
		}
		ErrorCapture ec;
		EXPECT_EQ(q.query(Variant::STRING, StringName("no_such_method")), q.failure) << q.function;
		ASSERT_EQ(ec.count(), 1u) << q.function;
		EXPECT_EQ(ec.last().error, "Parameter \"method\" is null.");
		EXPECT_EQ(ec.last().function, q.function);
	}

	ErrorCapture ec;
	EXPECT_FALSE(Variant::has_builtin_method(Variant::VARIANT_MAX, StringName("length")));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39).");
	EXPECT_EQ(ec.last().function, "has_builtin_method");
	ec.clear();
	// A missing name is no failure for the existence tests, nor is the empty name.
	EXPECT_FALSE(Variant::has_builtin_method(Variant::STRING, StringName("no_such_method")));
	EXPECT_FALSE(Variant::has_builtin_method(Variant::STRING, StringName()));
	EXPECT_FALSE(Variant("abc").has_method(StringName("no_such_method")));
	EXPECT_TRUE(Variant("abc").has_method(StringName("length")));
	EXPECT_TRUE(Variant::has_builtin_method(Variant::STRING, StringName("length")));
	EXPECT_TRUE(ec.empty());
}

TEST(VariantCall, ArgumentTypeQueryChecksTheIndex) {
	EXPECT_EQ(Variant::get_builtin_method_argument_type(Variant::STRING, StringName("substr"), 0), Variant::INT);
	EXPECT_EQ(Variant::get_builtin_method_argument_type(Variant::STRING, StringName("substr"), 1), Variant::INT);
	for (const int index : { 2, -1 }) {
		ErrorCapture ec;
		EXPECT_EQ(Variant::get_builtin_method_argument_type(Variant::STRING, StringName("substr"), index), Variant::NIL);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Index p_argument = " + std::to_string(index) + " is out of bounds (method->argument_count = 2).");
		EXPECT_EQ(ec.last().function, "get_builtin_method_argument_type");
	}
}

TEST(VariantCall, MethodDescriptions) {
	const MethodInfo substr = Variant::get_builtin_method_info(Variant::STRING, StringName("substr"));
	EXPECT_EQ(utf8_of(substr.name), "substr");
	EXPECT_EQ(substr.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	EXPECT_EQ(substr.return_value.type, Variant::STRING);
	EXPECT_EQ(substr.return_value.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	ASSERT_EQ(substr.arguments.size(), 2);
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(utf8_of(substr.arguments[i].name), "arg" + std::to_string(i + 1));
		EXPECT_EQ(substr.arguments[i].type, Variant::INT);
		EXPECT_EQ(substr.arguments[i].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		EXPECT_TRUE(substr.arguments[i].class_name.is_empty());
	}
	ASSERT_EQ(substr.default_arguments.size(), 1);
	EXPECT_EQ(substr.default_arguments[0], Variant(-1));
	EXPECT_EQ(substr.id, 0);

	// An argument of any type is marked as such.
	const MethodInfo format = Variant::get_builtin_method_info(Variant::STRING_NAME, StringName("format"));
	ASSERT_EQ(format.arguments.size(), 2);
	EXPECT_EQ(format.arguments[0].type, Variant::NIL);
	EXPECT_EQ(format.arguments[0].usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT));
	EXPECT_EQ(format.arguments[1].type, Variant::STRING);
	EXPECT_EQ(format.default_arguments[0], Variant("{_}"));

	// Static methods are flagged and never const.
	const MethodInfo num = Variant::get_builtin_method_info(Variant::STRING, StringName("num"));
	EXPECT_EQ(num.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_STATIC));
	EXPECT_EQ(num.return_value.type, Variant::STRING);
}

TEST(VariantCall, SignatureHashes) {
	const struct {
		Variant::Type type;
		const char *method;
		uint32_t hash;
	} cases[] = {
		{ Variant::STRING, "casecmp_to", 2920860731u },
		// The name and the type do not enter the hash.
		{ Variant::STRING_NAME, "casecmp_to", 2920860731u },
		{ Variant::STRING, "substr", 787537301u },
		{ Variant::STRING_NAME, "substr", 787537301u },
		// const, a float result, no argument: the signature of Vector2's `length` too.
		{ Variant::STRING, "to_float", 466405837u },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Variant::get_builtin_method_hash(c.type, StringName(c.method)), c.hash) << c.method;
	}
	// Static, const and the defaults' absence are all part of it.
	EXPECT_NE(Variant::get_builtin_method_hash(Variant::STRING, StringName("num")), Variant::get_builtin_method_hash(Variant::STRING, StringName("pad_decimals")));
}

TEST(VariantCall, MethodListsKeepRegistrationOrderAfterWhatTheListHeld) {
	List<MethodInfo> list;
	list.push_back(MethodInfo("kept"));
	Variant("text").get_method_list(&list);
	ASSERT_EQ(list.size(), 117);
	EXPECT_EQ(utf8_of(list.front()->get().name), "kept");
	EXPECT_EQ(utf8_of(list.front()->next()->get().name), "casecmp_to");
	EXPECT_EQ(method_names_of(Variant(StringName("name"))).size(), 110u);
}

// Registration of a name the type has already is refused; the first record stays in force.
TEST(VariantCall, DuplicateRegistrationKeepsTheFirstRecord) {
	struct StringBase {
		static constexpr Variant::Type get_base_type() { return Variant::STRING; }
	};
	const std::vector<std::string> names_before = method_names_of(Variant("x"));
	BuiltinMethodRecord impostor;
	impostor.is_static = true;
	impostor.argument_count = 5;

	ErrorCapture ec;
	register_builtin_method<StringBase>(StringName("length"), impostor);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"builtin_method_info[T::get_base_type()].has(name)\" is true.");
	EXPECT_EQ(ec.last().function, "register_builtin_method");

	EXPECT_EQ(Variant::get_builtin_method_argument_count(Variant::STRING, StringName("length")), 0);
	EXPECT_EQ(method_names_of(Variant("x")), names_before);
	Variant ret;
	CE e;
	Variant("four").callp(StringName("length"), nullptr, 0, ret, e);
	EXPECT_EQ(ret, Variant(4));
}

// The map of a type grows while the order list keeps the registration order: String holds 116
// methods, past several doublings of its first 16 slots.
TEST(VariantCall, EveryRegisteredNameIsFoundAgain) {
	for (const Variant &value : { Variant("x"), Variant(StringName("x")) }) {
		const std::vector<std::string> names = method_names_of(value);
		for (const std::string &name : names) {
			EXPECT_TRUE(Variant::has_builtin_method(value.get_type(), StringName(name.c_str()))) << name;
		}
	}
	EXPECT_EQ(builtin_method_info[Variant::STRING].get_capacity(), 256u);
}

// The call forms as the binder makes them, on operations of other shapes than String's: a member
// that changes its value and has no result, and a function of the value.
namespace {

// Stores the value at the index; no result.
void variant_call_test_set(Array *p_self, int p_index, const Variant &p_value) {
	p_self->set(p_index, p_value);
}

int64_t variant_call_test_sum(const Array *p_self, int64_t p_add) {
	int64_t sum = p_add;
	for (int i = 0; i < p_self->size(); i++) {
		sum += int64_t(p_self->get(i));
	}
	return sum;
}

} // namespace

TEST(VariantCall, CallFormsOfMembersAndFunctionsWithoutResult) {
	using Clear = BuiltinMethod<&Array::clear, BuiltinBase<Array>>;
	using Set = BuiltinMethod<&variant_call_test_set, BuiltinBase<Array>>;
	using Sum = BuiltinMethod<&variant_call_test_sum, BuiltinBase<Array>>;
	EXPECT_FALSE(BuiltinOperationShape<decltype(&Array::clear)>::IS_CONST);
	EXPECT_FALSE(BuiltinOperationShape<decltype(&variant_call_test_set)>::IS_CONST);
	EXPECT_TRUE(BuiltinOperationShape<decltype(&variant_call_test_sum)>::IS_CONST);

	Array held = array_of({ 1, 2 });
	Variant base = held;
	const Vector<Variant> no_defaults;

	// A member without result leaves the result Nil, also when the call is refused.
	Variant ret = "previous";
	CE e;
	Clear::call(&base, nullptr, 0, ret, no_defaults, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(held.size(), 0); // Changed in place: the Variant shares the array.

	// A function without result leaves it as it was.
	const Variant index = 1;
	const Variant value = "v";
	const Variant *args[] = { &value, &value };
	held.resize(2);
	ret = "previous";
	e = CE();
	const Variant *set_args[] = { &index, &value };
	Set::call(&base, set_args, 2, ret, no_defaults, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(String(ret), String("previous"));
	EXPECT_EQ(held[1], Variant("v"));
	e = CE();
	Set::call(&base, args, 1, ret, no_defaults, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(e.expected, 2);
	EXPECT_EQ(String(ret), String("previous"));

	// The last arguments come from the defaults, read where they lie.
	held = array_of({ 1, 2 });
	base = held;
	const Vector<Variant> defaults = make_variant_array(10);
	e = CE();
	Sum::call(&base, nullptr, 0, ret, defaults, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(ret, Variant(13));
	const Variant add = "5"; // Converted like any argument.
	const Variant *sum_args[] = { &add };
	Sum::call(&base, sum_args, 1, ret, defaults, e);
	EXPECT_EQ(ret, Variant(8));

	// The validated and pointer forms: no defaults, the result written in place.
	Variant typed = 0;
	const Variant add_int = 4;
	const Variant *typed_args[] = { &add_int };
	Sum::validated_call(&base, typed_args, 1, &typed);
	EXPECT_EQ(typed, Variant(7));
	int64_t native_result = 0;
	const int64_t native_add = -3;
	const void *native_args[] = { &native_add };
	Sum::ptrcall(&held, native_args, &native_result, 1);
	EXPECT_EQ(native_result, 0);
	Clear::ptrcall(&held, nullptr, nullptr, 0);
	EXPECT_EQ(held.size(), 0);
}

TEST(VariantCall, RegistrationRunsOnceAndCanRunAgainAfterShutDown) {
	{
		// A second registration changes nothing (and leaks nothing).
		ErrorCapture ec;
		Variant::register_types();
		EXPECT_TRUE(ec.empty());
		EXPECT_EQ(method_names_of(Variant("x")).size(), 116u);
	}

	Variant::unregister_types();
	// Without tables no method is found; nothing breaks.
	Variant text = "abc";
	Variant ret = "previous";
	CE e;
	text.callp(StringName("length"), nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);
	EXPECT_FALSE(text.has_method(StringName("length")));
	EXPECT_TRUE(method_names_of(text).empty());

	Variant::register_types();
	text.callp(StringName("length"), nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(ret, Variant(3));
	EXPECT_EQ(method_names_of(Variant("x")).size(), 116u);
}

namespace {

// A vararg operation on an Array: appends every argument; with `r_ret` the new size. Refuses
// a call without arguments.
void variant_call_test_append_all(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		return;
	}
	Array array = *p_base;
	for (int i = 0; i < p_argcount; i++) {
		array.push_back(*p_args[i]);
	}
	r_ret = array.size();
}

} // namespace

TEST(VariantCall, CallFormsOfVarargMethods) {
	using Append = BuiltinVarargMethod<&variant_call_test_append_all, Array, true, Variant::INT, VariantParameterList<int64_t>>;
	EXPECT_EQ(Append::Shape::ARGUMENT_COUNT, 1);
	EXPECT_EQ(Append::Shape::argument_type(0), Variant::INT);
	EXPECT_EQ(Append::Shape::argument_type(1), Variant::NIL);

	Array held;
	Variant base = held;
	const Variant a = 1;
	const Variant b = "b";
	const Variant *args[] = { &a, &b };
	const Vector<Variant> no_defaults;

	// By name: every argument as given, unconverted; the operation reports its own failures.
	Variant ret;
	CE e;
	Append::call(&base, args, 2, ret, no_defaults, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(ret, Variant(2));
	EXPECT_EQ(held[1], Variant("b"));
	ret = "previous";
	Append::call(&base, nullptr, 0, ret, no_defaults, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(String(ret), String("previous"));

	// Validated: the whole result Variant assigned; a failure is dropped.
	Append::validated_call(&base, args, 1, &ret);
	EXPECT_EQ(ret, Variant(3));
	ret = "previous";
	Append::validated_call(&base, nullptr, 0, &ret);
	EXPECT_EQ(String(ret), String("previous"));

	// Pointer: the arguments are Variants, the base a bare Array (a Variant copy of it shares
	// the array), the result a Variant.
	const void *pointers[] = { &a, &b };
	Variant pointed;
	Append::ptrcall(&held, pointers, &pointed, 2);
	EXPECT_EQ(pointed, Variant(5));
	EXPECT_EQ(held.size(), 5);

	// Without a result, the result is never touched.
	using AppendQuietly = BuiltinVarargMethod<&variant_call_test_append_all, Array, false, Variant::NIL, VariantParameterList<>>;
	ret = "previous";
	AppendQuietly::validated_call(&base, args, 2, &ret);
	AppendQuietly::ptrcall(&held, pointers, &ret, 2);
	EXPECT_EQ(String(ret), String("previous"));
	EXPECT_EQ(held.size(), 9);
}

// Registration in a registry of the test's own (the real one stays as it was): the records and
// signature hashes of Callable's vararg `call` and `rpc_id`, and a const operation registered as
// not const.
TEST(VariantCall, RegistrationOfVarargAndNotConstMethods) {
	BuiltinMethodMap *kept_info = builtin_method_info;
	List<StringName> *kept_order = builtin_method_order;
	builtin_method_info = memnew_arr(BuiltinMethodMap, Variant::VARIANT_MAX);
	builtin_method_order = memnew_arr(List<StringName>, Variant::VARIANT_MAX);

	bind_builtin_vararg<&variant_call_test_append_all, Callable, true>("call");
	Vector<String> names;
	names.push_back("peer_id");
	bind_builtin_vararg<&variant_call_test_append_all, Callable, false, Variant::NIL, VariantParameterList<int64_t>>("rpc_id", names);

	const MethodInfo call = Variant::get_builtin_method_info(Variant::CALLABLE, StringName("call"));
	EXPECT_EQ(call.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST | METHOD_FLAG_VARARG));
	EXPECT_EQ(call.return_value.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT));
	EXPECT_EQ(call.arguments.size(), 0);
	EXPECT_TRUE(Variant::is_builtin_method_vararg(Variant::CALLABLE, StringName("call")));
	EXPECT_EQ(Variant::get_builtin_method_hash(Variant::CALLABLE, StringName("call")), 3643564216u);

	const MethodInfo rpc_id = Variant::get_builtin_method_info(Variant::CALLABLE, StringName("rpc_id"));
	EXPECT_EQ(rpc_id.return_value.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	ASSERT_EQ(rpc_id.arguments.size(), 1);
	// Descriptions name arguments themselves.
	EXPECT_EQ(utf8_of(rpc_id.arguments[0].name), "arg1");
	EXPECT_EQ(rpc_id.arguments[0].type, Variant::INT);
	EXPECT_EQ(builtin_method_info[Variant::CALLABLE].get(StringName("rpc_id")).argument_names, names);
	EXPECT_EQ(Variant::get_builtin_method_hash(Variant::CALLABLE, StringName("rpc_id")), 2270047679u);

	// A const operation registered as changing its value: not const, and another hash.
	bind_builtin_method<&Array::size, BuiltinBase<Array>>("size");
	bind_builtin_method<&Array::size, BuiltinBase<Array>, BuiltinConstness::NOT_CONST>("size_mutating");
	EXPECT_EQ(Variant::get_builtin_method_info(Variant::ARRAY, StringName("size")).flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	EXPECT_EQ(Variant::get_builtin_method_info(Variant::ARRAY, StringName("size_mutating")).flags, uint32_t(METHOD_FLAG_NORMAL));
	EXPECT_NE(Variant::get_builtin_method_hash(Variant::ARRAY, StringName("size")), Variant::get_builtin_method_hash(Variant::ARRAY, StringName("size_mutating")));
	Variant array = array_of({ 1 });
	Variant ret;
	CE e;
	array.call_const(StringName("size_mutating"), nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_CONST);
	array.callp(StringName("size_mutating"), nullptr, 0, ret, e);
	EXPECT_EQ(ret, Variant(1));

	memdelete_arr(builtin_method_order);
	memdelete_arr(builtin_method_info);
	builtin_method_info = kept_info;
	builtin_method_order = kept_order;
}
