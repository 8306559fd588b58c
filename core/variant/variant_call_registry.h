#pragma once

// The registry of built-in methods: per Variant type, a map from method name to its record and
// the names in registration order. Filled once by `Variant::_register_variant_methods` at
// start-up (one thread, nothing else running), read afterwards from any thread without locks,
// freed by `Variant::_unregister_variant_methods`. Internal to core/variant: the dispatch and
// the registration sources include it.

#include "core/string/string_name.h"
#include "core/templates/a_hash_map.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

/// One built-in method of one type: its three call forms, its signature and its defaults.
struct BuiltinMethodRecord {
	Variant::BuiltinMethodCallFn call = nullptr;
	Variant::ValidatedBuiltinMethodFn validated_call = nullptr;
	Variant::PtrBuiltinMethodFn ptrcall = nullptr;
	/// The defaults of the LAST arguments, in argument order (shared, never copied).
	Vector<Variant> default_arguments;
	/// Empty but for Callable's `rpc_id` ("peer_id"); descriptions name arguments themselves.
	Vector<String> argument_names;
	bool is_const = false;
	bool is_static = false;
	bool has_return_type = false;
	bool is_vararg = false;
	/// NIL with `has_return_type` means any value; NIL without it, no result.
	Variant::Type return_type = Variant::NIL;
	/// Fixed arguments (a vararg method's leading ones).
	int32_t argument_count = 0;
	Variant::BuiltinMethodArgTypeFn get_argument_type = nullptr;
};

typedef AHashMap<StringName, BuiltinMethodRecord> BuiltinMethodMap;

/// The 39 maps and the 39 lists, indexed by type; null outside start-up and shut-down.
extern BuiltinMethodMap *builtin_method_info;
extern List<StringName> *builtin_method_order;

/// The named constants of one type. Every built-in constant is a Variant; the int-valued map
/// stays empty and is only consulted first.
struct BuiltinConstantTable {
	HashMap<StringName, int64_t> value;
	HashMap<StringName, Variant> variant_value;
};

/// The named enumerations of one type: enumeration name to its enumerators (name to value), and
/// each enumerator back to its enumeration. Enumerators are not constants.
struct BuiltinEnumTable {
	HashMap<StringName, HashMap<StringName, int32_t>> value;
	HashMap<StringName, StringName> enumeration_of;
};

/// The 39 constant and enumeration tables, indexed by type; filled in the last registration
/// step, null outside start-up and shut-down.
extern BuiltinConstantTable *builtin_constant_data;
extern BuiltinEnumTable *builtin_enum_data;

/// Files a new record under the type and appends the name to the type's order; the caller has
/// checked that the name is new.
void builtin_method_insert(Variant::Type p_type, const StringName &p_name, const BuiltinMethodRecord &p_record);

/// Files one method under the type `T::get_base_type()`. A name the type has already is
/// reported and skipped: the first record and its place in the order stay.
template <typename T>
void register_builtin_method(const StringName &name, const BuiltinMethodRecord &p_record) {
	FAIL_IF(builtin_method_info[T::get_base_type()].has(name));
	builtin_method_insert(T::get_base_type(), name, p_record);
}

// The registration steps of each group of types, in the order start-up runs them: cold code,
// run once, each in a source of its own.
__attribute__((cold)) void register_string_methods_search();
__attribute__((cold)) void register_string_methods_convert();
__attribute__((cold)) void register_math_2d_methods();
__attribute__((cold)) void register_math_3d_methods();
__attribute__((cold)) void register_math_color_methods();
__attribute__((cold)) void register_reference_methods();
__attribute__((cold)) void register_transform_methods();
__attribute__((cold)) void register_dictionary_methods();
__attribute__((cold)) void register_array_methods();
__attribute__((cold)) void register_packed_array_accessors();
__attribute__((cold)) void register_packed_byte_array_methods();
// The shared packed-array list of PackedByteArray, which starts its own registration step.
__attribute__((cold)) void register_packed_byte_array_common_methods();
__attribute__((cold)) void register_packed_array_methods();
__attribute__((cold)) void register_builtin_constants();
