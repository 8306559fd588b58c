// The registry of global utility functions: one record per name with its checked call and
// signature, filled once at start-up and read-only afterwards (any thread may query it then).
// The table holds the math functions registered so far; the rest join it here.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

#include <cmath>

namespace {

using UtilityCheckedCall = void (*)(Variant *r_ret, const Variant **p_args, int p_argcount, Callable::CallError &r_error);

struct VariantUtilityFunctionInfo {
	UtilityCheckedCall call = nullptr;
	Vector<String> argnames;
	bool is_vararg = false;
	bool returns_value = false;
	int argcount = 0;
};

HashMap<StringName, VariantUtilityFunctionInfo> &utility_function_table() {
	static HashMap<StringName, VariantUtilityFunctionInfo> table;
	return table;
}

const VariantUtilityFunctionInfo *utility_function_find(const StringName &p_name) {
	return utility_function_table().getptr(p_name);
}

void register_utility_function(const char *p_name, const Vector<String> &p_argnames, UtilityCheckedCall p_call, bool p_is_vararg, bool p_returns_value, int p_argcount) {
	String name = String(p_name);
	if (name.begins_with("_")) {
		name = name.substr(1);
	}
	const StringName sname = name;
	FAIL_IF(utility_function_table().has(sname));
	VariantUtilityFunctionInfo bfi;
	bfi.call = p_call;
	bfi.is_vararg = p_is_vararg;
	bfi.argnames = p_argnames;
	bfi.argcount = p_argcount;
	FAIL_IF_MSG(!bfi.is_vararg && p_argnames.size() != bfi.argcount, vformat("Wrong number of arguments binding utility function: '%s'.", name));
	bfi.returns_value = p_returns_value;
	utility_function_table().insert(sname, bfi);
}

// One float argument, one float result: the argument converts, nothing is checked.
template <double (*F)(double)>
void utility_float_unary(Variant *r_ret, const Variant **p_args, int, Callable::CallError &r_error) {
	r_error.error = Callable::CallError::CALL_OK;
	*r_ret = F(double(*p_args[0]));
}

double utility_sin(double p_x) { return std::sin(p_x); }
double utility_cos(double p_x) { return std::cos(p_x); }
double utility_tan(double p_x) { return std::tan(p_x); }
double utility_sqrt(double p_x) { return std::sqrt(p_x); }
double utility_log(double p_x) { return std::log(p_x); }
double utility_exp(double p_x) { return std::exp(p_x); }

} // namespace

void Variant::_register_variant_utility_functions() {
	if (!utility_function_table().is_empty()) {
		return; // Registered already: the core types register once until shut-down.
	}
	const Vector<String> angle = { "angle_rad" };
	const Vector<String> x = { "x" };
	register_utility_function("sin", angle, &utility_float_unary<utility_sin>, false, true, 1);
	register_utility_function("cos", angle, &utility_float_unary<utility_cos>, false, true, 1);
	register_utility_function("tan", angle, &utility_float_unary<utility_tan>, false, true, 1);
	register_utility_function("sqrt", x, &utility_float_unary<utility_sqrt>, false, true, 1);
	register_utility_function("log", x, &utility_float_unary<utility_log>, false, true, 1);
	register_utility_function("exp", x, &utility_float_unary<utility_exp>, false, true, 1);
}

void Variant::_unregister_variant_utility_functions() {
	utility_function_table().clear();
}

void Variant::call_utility_function(const StringName &p_name, Variant *r_ret, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	const VariantUtilityFunctionInfo *bfi = utility_function_find(p_name);
	if (bfi == nullptr) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		r_error.argument = 0;
		r_error.expected = 0;
		return;
	}
	if (!bfi->is_vararg && p_argcount != bfi->argcount) {
		r_error.error = p_argcount < bfi->argcount ? Callable::CallError::CALL_TOO_FEW_ARGUMENTS : Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
		r_error.expected = bfi->argcount;
		return;
	}
	bfi->call(r_ret, p_args, p_argcount, r_error);
}

bool Variant::has_utility_function(const StringName &p_name) {
	return utility_function_find(p_name) != nullptr;
}

int Variant::get_utility_function_argument_count(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_function_find(p_name);
	return bfi ? bfi->argcount : 0;
}

bool Variant::is_utility_function_vararg(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_function_find(p_name);
	return bfi ? bfi->is_vararg : false;
}
