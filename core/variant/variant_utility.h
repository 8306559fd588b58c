#pragma once

// VariantUtilityFunctions: the bodies of the global utility functions that take or give
// Variants of any type, and the services they ask of the layers above the value type. Scripts
// reach them by name through `Variant::call_utility_function`; engine code may call these
// bodies directly. The numeric functions on plain doubles and integers live in their family's
// source only. Stateless apart from the shared random generator (`Math::default_rand`, drawn
// under a lock of its own here) and the printers.

#include "core/variant/variant.h"

#include <cstdint>

class VariantUtilityFunctions {
public:
	// ---- Rounding, sign and snapping: int, float and the six vector types ----
	static Variant floor(const Variant &x, Callable::CallError &r_error);
	static Variant ceil(const Variant &x, Callable::CallError &r_error);
	static Variant round(const Variant &x, Callable::CallError &r_error);
	static Variant abs(const Variant &x, Callable::CallError &r_error);
	static Variant sign(const Variant &x, Callable::CallError &r_error);
	/// For a number the result's type follows the step's: an int step gives an int.
	static Variant snapped(const Variant &x, const Variant &step, Callable::CallError &r_error);

	// ---- Interpolation and ranges ----
	/// Numbers, Vector2/3/4, Color, Quaternion, Basis and the transforms, each its own way;
	/// `from` and `to` must have the same type.
	static Variant lerp(const Variant &from, const Variant &to, double weight, Callable::CallError &r_error);
	/// Ints work on their 32-bit forms; a float anywhere gives a float.
	static Variant wrap(const Variant &value, const Variant &min, const Variant &max, Callable::CallError &r_error);
	/// The first argument holding the largest (smallest) number, with its own type.
	static Variant max(const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	static Variant min(const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// One of the three arguments, whole, by the operator table's ordering.
	static Variant clamp(const Variant &value, const Variant &min, const Variant &max, Callable::CallError &r_error);

	// ---- Type and identity ----
	static Variant weakref(const Variant &obj, Callable::CallError &r_error);
	/// The value converted to the type; 39 is reported, other numbers outside 0 to 38 give
	/// the value unchanged.
	static Variant type_convert(const Variant &p_variant, const Variant::Type p_type);

	// ---- Printing and error reports ----
	static void print(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void print_rich(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void _print_verbose(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void printerr(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void printt(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void prints(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void printraw(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void push_error(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	static void push_warning(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);

	// ---- Text and bytes ----
	static String str(const Variant **p_args, int p_arg_count, Callable::CallError &r_error);
	/// The text form `var_to_str` writes.
	static String var_to_str(const Variant &p_var);
	/// The first value of the text, or null; object and resource forms are refused.
	static Variant str_to_var(const String &p_var);
	static PackedByteArray var_to_bytes(const Variant &p_var);
	static PackedByteArray var_to_bytes_with_objects(const Variant &p_var);
	static Variant bytes_to_var(const PackedByteArray &p_arr);
	static Variant bytes_to_var_with_objects(const PackedByteArray &p_arr);

	// ---- Services of the layers above ----
	/// The binary Variant encoding: measures (null buffer) or writes the value; `p_full_objects`
	/// encodes an object's class and properties instead of its id.
	typedef Error (*EncodeVariantFunc)(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects, int p_depth);
	/// Decodes one value; objects only when allowed.
	typedef Error (*DecodeVariantFunc)(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth);
	/// A new WeakRef remembering the object of the value (or nothing for null or a freed one).
	typedef Variant (*MakeWeakRefFunc)(const Variant &p_object);

	/// Installed once at start-up by the marshalling and object layers, before other threads
	/// call the functions; until then the byte conversions and `weakref` report and give
	/// empty results.
	static void set_variant_codec(EncodeVariantFunc p_encode, DecodeVariantFunc p_decode);
	static void set_weakref_maker(MakeWeakRefFunc p_make);
};
