// The registry of the utility functions: registration, the by-name call, the per-field
// queries, the method description and the signature hash.

#include "core/variant/variant_utility.h"

#include "core/object/property_info.h"
#include "core/templates/a_hash_map.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/variant_utility_bind.h"

namespace {

// The three forms, the argument names and the signature of one function.
struct VariantUtilityFunctionInfo : UtilitySignature {
	// The checked form takes the caller's error record. The validated form gets Variants without a
	// record, and the pointer form gets raw values of the declared types.
	UtilityCheckedCall call = nullptr;
	Variant::ValidatedUtilityFunction validated_call = nullptr;
	Variant::PTRUtilityFunction ptr_call = nullptr;
	// Empty for a vararg function, even though its declared count may be 1.
	Vector<String> argnames;
};

// Filled at start-up and emptied at shut-down, both on the main thread while nothing else
// uses it; read-only (and read without a lock) in between.
AHashMap<StringName, VariantUtilityFunctionInfo> utility_function_table;
// Keeps the registration order, which the list query hands out. Being non-empty also marks the
// registry as filled.
LocalVector<StringName> utility_function_names;

// The pointer goes straight into the table, so it holds only until the table next changes. An
// unknown name gives null, which every caller has to handle.
_FORCE_INLINE_ const VariantUtilityFunctionInfo *utility_lookup(const StringName &p_name) {
	return utility_function_table.getptr(p_name);
}

} // namespace

void register_utility_function(const char *p_name, const Vector<String> &p_argnames, UtilityCheckedCall p_call, Variant::ValidatedUtilityFunction p_validated_call, Variant::PTRUtilityFunction p_ptr_call, const UtilitySignature &p_signature) {
	String name = p_name;
	// One leading underscore is dropped, so "_typeof" is registered as "typeof". This comes before
	// the duplicate test, which therefore compares the final names.
	if (name.begins_with("_")) {
		name = name.substr(1);
	}
	const StringName sname = name;
	// The reports name the registry's own place, whoever registers.
	if (unlikely(utility_function_table.has(sname))) {
		_err_print_error("register_utility_function", "core/variant/variant_utility", 1609, "Condition \"utility_function_table.has(sname)\" is true.");
		return;
	}
	// Vararg functions are exempt because they are bound with no names at all and a declared count
	// that is only nominal.
	if (unlikely(!p_signature.is_vararg && p_argnames.size() != p_signature.argcount)) {
		_err_print_error("register_utility_function", "core/variant/variant_utility", 1619, "Condition \"argnames.size() != bfi.argcount\" is true.", "Wrong number of arguments binding utility function: '" + name + "'.");
		return;
	}
	VariantUtilityFunctionInfo bfi;
	// Assigns the signature base alone. The three forms and the names belong to the derived struct
	// and are filled in below.
	static_cast<UtilitySignature &>(bfi) = p_signature;
	bfi.call = p_call;
	bfi.validated_call = p_validated_call;
	bfi.ptr_call = p_ptr_call;
	bfi.argnames = p_argnames;
	// The table and the name list are extended together, after both checks, so a refused function
	// appears in neither.
	utility_function_table.insert(sname, bfi);
	utility_function_names.push_back(sname);
}

void Variant::_register_variant_utility_functions() {
	// Registered already: a second pass would only report every name as a duplicate.
	if (!utility_function_names.is_empty()) {
		return;
	}
	register_utility_functions_elementary();
	register_utility_functions_rounding();
	register_utility_functions_math_tests();
	register_utility_functions_interpolation();
	register_utility_functions_ranges();
	register_utility_functions_random();
	register_utility_functions_types();
	register_utility_functions_names();
	register_utility_functions_printing();
	register_utility_functions_conversion();
	register_utility_functions_identity();
}

void Variant::_unregister_variant_utility_functions() {
	// Both containers must be emptied. If the names stayed, the early return in the registration
	// would leave the table empty for good.
	utility_function_table.clear();
	utility_function_names.clear();
}

void Variant::call_utility_function(const StringName &p_name, Variant *r_ret, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	if (unlikely(bfi == nullptr)) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		r_error.argument = 0;
		r_error.expected = 0;
		return;
	}
	// The count is enforced here for fixed functions only; a vararg body checks its own minimum.
	// For example, "is_same" called with three arguments gives CALL_TOO_MANY_ARGUMENTS with 2
	// expected, and the body never runs.
	if (!bfi->is_vararg && p_argcount != bfi->argcount) {
		r_error.error = p_argcount < bfi->argcount ? Callable::CallError::CALL_TOO_FEW_ARGUMENTS : Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
		r_error.expected = bfi->argcount;
		return;
	}
	// The bound form sets CALL_OK before it runs the body, so a record left from an earlier call
	// does not leak into this one.
	bfi->call(r_ret, p_args, p_argcount, r_error);
}

bool Variant::has_utility_function(const StringName &p_name) {
	return utility_lookup(p_name) != nullptr;
}

Variant::ValidatedUtilityFunction Variant::get_validated_utility_function(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->validated_call : nullptr;
}

Variant::PTRUtilityFunction Variant::get_ptr_utility_function(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->ptr_call : nullptr;
}

// An unknown name also answers UTILITY_CATEGORY_MATH, so the result does not prove that the
// function exists; `has_utility_function` does.
Variant::UtilityFunctionCategory Variant::get_utility_function_type(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->category : UTILITY_CATEGORY_MATH;
}

MethodInfo Variant::get_utility_function_info(const StringName &p_name) {
	MethodInfo info;
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	if (bfi == nullptr) {
		return info;
	}
	info.name = p_name;
	// NIL stands both for no result and for a result of any type. The usage flag separates them:
	// "weakref" gets it, "print" does not.
	if (bfi->returns_value && bfi->return_type == Variant::NIL) {
		info.return_value.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
	} else {
		info.return_value.type = bfi->return_type;
	}
	if (bfi->is_vararg) {
		info.flags |= METHOD_FLAG_VARARG;
	}
	// Runs over the names and not over `argcount`, so "print", which declares one argument, is
	// described with an empty list and the vararg flag.
	for (int i = 0; i < bfi->argnames.size(); i++) {
		PropertyInfo argument;
		argument.type = bfi->argument_type(i);
		argument.name = bfi->argnames[i];
		info.arguments.push_back(argument);
	}
	return info;
}

int Variant::get_utility_function_argument_count(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->argcount : 0;
}

Variant::Type Variant::get_utility_function_argument_type(const StringName &p_name, int p_arg) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	// The index needs no check here, because the bound `argument_type` answers NIL for one outside
	// its range.
	return bfi ? bfi->argument_type(p_arg) : Variant::NIL;
}

bool Variant::has_utility_function_return_value(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->returns_value : false;
}

Variant::Type Variant::get_utility_function_return_type(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->return_type : Variant::NIL;
}

bool Variant::is_utility_function_vararg(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	return bfi ? bfi->is_vararg : false;
}

uint32_t Variant::get_utility_function_hash(const StringName &p_name) {
	const VariantUtilityFunctionInfo *bfi = utility_lookup(p_name);
	if (unlikely(bfi == nullptr)) {
		_err_print_error("get_utility_function_hash", "core/variant/variant_utility", 1923, "Parameter \"bfi\" is null.");
		return 0;
	}
	// The order of these steps is part of the result. For "is_same" the words are 0 (not vararg),
	// 1 (returns), BOOL, 2 (count), NIL, NIL. Names and category are not mixed in, so functions of
	// equal signature share a hash, and a changed signature gives new input to it.
	uint32_t hash = murmur3_step32(bfi->is_vararg, HASH_MURMUR3_SEED);
	hash = murmur3_step32(bfi->returns_value, hash);
	if (bfi->returns_value) {
		hash = murmur3_step32(uint32_t(bfi->return_type), hash);
	}
	hash = murmur3_step32(uint32_t(bfi->argcount), hash);
	// Uses the declared count, so a vararg function declared with 1 adds a single NIL.
	for (int i = 0; i < bfi->argcount; i++) {
		hash = murmur3_step32(uint32_t(bfi->argument_type(i)), hash);
	}
	return murmur3_finalize32(hash);
}

void Variant::get_utility_function_list(List<StringName, DefaultAllocator> *r_functions) {
	// Appends in registration order and leaves what the list already holds.
	for (const StringName &name : utility_function_names) {
		r_functions->push_back(name);
	}
}

int Variant::get_utility_function_count() {
	return int(utility_function_names.size());
}
