// VariantCallable: a built-in method of a stored value, as a custom callable.

#include "core/variant/variant_callable.h"

#include "core/templates/hashfuncs.h"

VariantCallable::VariantCallable(const Variant &p_variant, const StringName &p_method) {
	variant = p_variant;
	method = p_method;
	// The value's hash with the method's signature hash stepped in, computed once: hashing
	// and ordering never touch the value again.
	h = murmur3_step32(Variant::get_builtin_method_hash(variant.get_type(), method), variant.hash());
	h = hash_rotl32(h, 13) * 5 + 0xE6546B64;
}

bool VariantCallable::compare_equal(const CallableCustom *p_a, const CallableCustom *p_b) {
	const VariantCallable *a = static_cast<const VariantCallable *>(p_a);
	const VariantCallable *b = static_cast<const VariantCallable *>(p_b);
	// Equal hashes alone would make callables of different values or methods equal.
	return a->h == b->h && a->method == b->method && a->variant.hash_compare(b->variant);
}

bool VariantCallable::compare_less(const CallableCustom *p_a, const CallableCustom *p_b) {
	return p_a->hash() < p_b->hash();
}

uint32_t VariantCallable::hash() const {
	return h;
}

String VariantCallable::get_as_text() const {
	return vformat("%s::%s", Variant::get_type_name(variant.get_type()), method);
}

CallableCustom::CompareEqualFunc VariantCallable::get_compare_equal_func() const {
	return compare_equal;
}

CallableCustom::CompareLessFunc VariantCallable::get_compare_less_func() const {
	return compare_less;
}

bool VariantCallable::is_valid() const {
	return Variant::has_builtin_method(variant.get_type(), method);
}

StringName VariantCallable::get_method() const {
	return method;
}

ObjectID VariantCallable::get_object() const {
	return ObjectID();
}

void VariantCallable::call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const {
	Variant v = variant;
	v.callp(method, p_arguments, p_argcount, r_return_value, r_call_error);
}

int VariantCallable::get_argument_count(bool &r_is_valid) const {
	if (!Variant::has_builtin_method(variant.get_type(), method)) {
		r_is_valid = false;
		return 0;
	}
	r_is_valid = true;
	return Variant::get_builtin_method_argument_count(variant.get_type(), method);
}
