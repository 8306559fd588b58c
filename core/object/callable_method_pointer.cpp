/*
 * Implements the shared identity of method-pointer callables: a subclass hands its filled record
 * to the set-up, which hashes it once, and the comparisons later read the same words. Both
 * comparisons look at the word count first, so records of different sizes are never read past the
 * shorter one. The address of the equality function also serves as the family's type tag.
 */
#include "core/object/callable_method_pointer.h"

#include "core/string/string_name.h"
#include "core/templates/hashfuncs.h"

void CallableCustomMethodPointerBase::_setup(uint32_t *p_words, uint32_t p_size) {
	compared_words = p_words;
	compared_word_count = p_size / 4;
	// An empty record keeps the hash 0, and its first word is not read.
	if (compared_word_count == 0) {
		return;
	}
	word_hash = murmur3_step32(p_words[0], HASH_MURMUR3_SEED);
	for (uint32_t i = 1; i < compared_word_count; i++) {
		// Each word is mixed into the hash of the words before it, so their order matters.
		word_hash = murmur3_step32(p_words[i], word_hash);
	}
}

bool CallableCustomMethodPointerBase::compare_equal(const CallableCustom *p_a, const CallableCustom *p_b) {
	const CallableCustomMethodPointerBase *a = static_cast<const CallableCustomMethodPointerBase *>(p_a);
	const CallableCustomMethodPointerBase *b = static_cast<const CallableCustomMethodPointerBase *>(p_b);
	if (a->compared_word_count != b->compared_word_count) {
		return false;
	}
	return memcmp(a->compared_words, b->compared_words, size_t(a->compared_word_count) * 4) == 0;
}

bool CallableCustomMethodPointerBase::compare_less(const CallableCustom *p_a, const CallableCustom *p_b) {
	const CallableCustomMethodPointerBase *a = static_cast<const CallableCustomMethodPointerBase *>(p_a);
	const CallableCustomMethodPointerBase *b = static_cast<const CallableCustomMethodPointerBase *>(p_b);
	if (a->compared_word_count != b->compared_word_count) {
		return a->compared_word_count < b->compared_word_count;
	}
	// An order by bytes, not by numeric value: on a little-endian machine the word 0x100 sorts
	// before 2, because its first byte is 0. It is consistent with compare_equal, which is what
	// sorted containers need.
	return memcmp(a->compared_words, b->compared_words, size_t(a->compared_word_count) * 4) < 0;
}

const CallableCustomMethodPointerBase *CallableCustomMethodPointerBase::get_from(const Callable &p_callable) {
	if (!p_callable.is_custom()) {
		return nullptr;
	}
	const CallableCustom *custom = p_callable.get_custom();
	// Every callable of this family, and only those, compares with this function.
	if (custom->get_compare_equal_func() != &compare_equal) {
		return nullptr;
	}
	return static_cast<const CallableCustomMethodPointerBase *>(custom);
}

String CallableCustomMethodPointerBase::get_as_text() const {
	return String();
}

StringName CallableCustomMethodPointerBase::get_method() const {
	return StringName();
}

void callable_method_pointer_count_error(int p_argcount, int p_expected, Callable::CallError &r_call_error) {
	// Expects the counts to differ, since equal counts would be reported as too many.
	r_call_error.error = p_argcount < p_expected ? Callable::CallError::CALL_TOO_FEW_ARGUMENTS : Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
	r_call_error.expected = p_expected;
}
