#pragma once

// Array: the engine's general list of Variants, with reference semantics. An Array is a handle
// to a counted body (ArrayPrivate); copying the handle shares the body, so a change made
// through one handle is seen through every other. The body's count is atomic; its elements
// are not synchronised: callers sharing an Array between threads lock around it themselves.
//
//   Array a;
//   a.push_back(1);
//   Array b = a;        // the same body
//   b.push_back("x");   // a.size() is now 2

#include "core/errors/error_list.h"
#include "core/typedefs.h"

#include <cstdint>

class Variant;
class String;
struct ArrayPrivate;

class Array {
	mutable ArrayPrivate *_p = nullptr;

	// Shares the body of another Array, releasing the current one.
	void _ref(const Array &p_from) const;
	// Gives up this handle's share; the last one frees the body.
	void _unref() const;

public:
	/// Iteration over a writable Array yields the elements themselves; over a read-only one, a
	/// copy of each element in the body's scratch slot.
	struct Iterator {
		_FORCE_INLINE_ Variant &operator*() const;
		_FORCE_INLINE_ Variant *operator->() const;
		_FORCE_INLINE_ Iterator &operator++();
		_FORCE_INLINE_ Iterator &operator--();
		_FORCE_INLINE_ bool operator==(const Iterator &p_other) const { return element_ptr == p_other.element_ptr; }
		_FORCE_INLINE_ bool operator!=(const Iterator &p_other) const { return element_ptr != p_other.element_ptr; }

		_FORCE_INLINE_ Iterator(Variant *p_element_ptr, Variant *p_read_only = nullptr) :
				element_ptr(p_element_ptr), read_only(p_read_only) {}
		_FORCE_INLINE_ Iterator() {}

	private:
		Variant *element_ptr = nullptr;
		Variant *read_only = nullptr;
	};

	struct ConstIterator {
		_FORCE_INLINE_ const Variant &operator*() const { return *element_ptr; }
		_FORCE_INLINE_ const Variant *operator->() const { return element_ptr; }
		_FORCE_INLINE_ ConstIterator &operator++();
		_FORCE_INLINE_ ConstIterator &operator--();
		_FORCE_INLINE_ bool operator==(const ConstIterator &p_other) const { return element_ptr == p_other.element_ptr; }
		_FORCE_INLINE_ bool operator!=(const ConstIterator &p_other) const { return element_ptr != p_other.element_ptr; }

		_FORCE_INLINE_ ConstIterator(const Variant *p_element_ptr) :
				element_ptr(p_element_ptr) {}
		_FORCE_INLINE_ ConstIterator() {}

	private:
		const Variant *element_ptr = nullptr;
	};

	/// Makes the element buffer unshared (also on a read-only Array).
	Iterator begin();
	Iterator end();
	ConstIterator begin() const;
	ConstIterator end() const;

	// ---- Element access ----------------------------------------------------
	// An index outside 0 .. size - 1 is reported; reads then give a nil value and writes land
	// in a scratch value that never reaches the elements.

	/// Writable element: on a read-only Array, a copy in the body's scratch slot.
	Variant &operator[](int p_index);
	const Variant &operator[](int p_index) const;
	const Variant &get(int p_index) const;
	void set(int p_index, const Variant &p_value);

	int size() const;
	bool is_empty() const;
	void clear();

	/// New elements are NIL; a negative size is refused (ERR_INVALID_PARAMETER).
	Error resize(int p_new_size);
	void push_back(const Variant &p_value);
	_FORCE_INLINE_ void append(const Variant &p_value) { push_back(p_value); }

	// ---- Sharing and read-only state ---------------------------------------

	/// The body's address: equal for handles sharing a body.
	uint64_t id() const;
	bool is_same_instance(const Array &p_other) const { return _p == p_other._p; }
	/// Makes the body (every handle of it) read-only for good.
	void make_read_only();
	bool is_read_only() const;

	// ---- Comparison and hashing --------------------------------------------

	/// Same body, or same size and elements equal under `Variant::hash_compare` (no
	/// conversion between types). Stops above the nesting limit with "Max recursion reached".
	bool operator==(const Array &p_array) const;
	bool operator!=(const Array &p_array) const;
	bool recursive_equal(const Array &p_array, int p_recursion_count) const;
	uint32_t hash() const;
	/// Stops above the nesting limit with "Max recursion reached" and a hash of 0.
	uint32_t recursive_hash(int p_recursion_count) const;

	Array(const Array &p_from);
	Array &operator=(const Array &p_from);
	Array();
	~Array();
};

// Array iterators step over a contiguous run of Variants; defined once Variant is complete.
#include "core/variant/variant.h"

_FORCE_INLINE_ Variant &Array::Iterator::operator*() const {
	if (unlikely(read_only)) {
		*read_only = *element_ptr;
		return *read_only;
	}
	return *element_ptr;
}

_FORCE_INLINE_ Variant *Array::Iterator::operator->() const {
	return &operator*();
}

_FORCE_INLINE_ Array::Iterator &Array::Iterator::operator++() {
	element_ptr++;
	return *this;
}

_FORCE_INLINE_ Array::Iterator &Array::Iterator::operator--() {
	element_ptr--;
	return *this;
}

_FORCE_INLINE_ Array::ConstIterator &Array::ConstIterator::operator++() {
	element_ptr++;
	return *this;
}

_FORCE_INLINE_ Array::ConstIterator &Array::ConstIterator::operator--() {
	element_ptr--;
	return *this;
}
