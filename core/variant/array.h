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
#include <initializer_list>

class Callable;
class Variant;
class String;
class StringName;
struct ArrayPrivate;
struct ContainerType;
enum ResourceDeepDuplicateMode : int32_t;

class Array {
	mutable ArrayPrivate *_p = nullptr;

	// Shares the body of another Array, releasing the current one.
	void _ref(const Array &p_from) const;
	// Gives up this handle's share; the last one frees the body.
	void _unref() const;
	// The ordering walk, bounded in depth on the calling thread.
	bool _recursive_less(const Array &p_array) const;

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

	// ---- Construction and typing -------------------------------------------

	/// A new untyped Array of copies of the values, in order.
	Array(std::initializer_list<Variant> p_values);
	/// A new Array typed as given, holding the source's elements converted or checked by
	/// `assign`: untyped when the typing is refused, empty when the elements are.
	Array(const Array &p_from, uint32_t p_type, const StringName &p_class_name, const Variant &p_script);

	/// Sets the element type, once, while the Array is empty, writable and unshared; a class
	/// name only for OBJECT, a script only together with a class name.
	void set_typed(uint32_t p_type, const StringName &p_class_name, const Variant &p_script);
	void set_typed(const ContainerType &p_element_type);
	bool is_typed() const;
	/// Type, class name and script (by identity) all equal; two untyped Arrays are.
	bool is_same_typed(const Array &p_other) const;
	ContainerType get_element_type() const;
	uint32_t get_typed_builtin() const;
	StringName get_typed_class_name() const;
	Variant get_typed_script() const;

	/// Replaces the elements by the source's, converted or checked for this Array's typing
	/// (which never changes); shares the source's buffer when no element needs a look. Also
	/// works on a read-only Array. A source that does not fit is reported and nothing changes.
	void assign(const Array &p_array);

	// ---- Read-only state ---------------------------------------------------

	/// Makes the body (every handle of it) read-only for good.
	void make_read_only();
	bool is_read_only() const;
	/// A new, empty, untyped Array that is already read-only.
	static Array create_read_only();

	// ---- Element access ----------------------------------------------------
	// Indices run from 0 to size - 1, never from the end. One outside is reported; reads then
	// give a nil value and writes land in a scratch value that never reaches the elements.

	/// Writable element: on a read-only Array, a copy in the body's scratch slot.
	Variant &operator[](int p_index);
	const Variant &operator[](int p_index) const;
	const Variant &get(int p_index) const;
	/// Copies of the first and last element; an empty Array is reported and gives nil.
	Variant front() const;
	Variant back() const;

	int size() const;
	bool is_empty() const;

	// ---- Adding and removing -----------------------------------------------
	// A read-only Array refuses all of these ("Array is in read-only state."). Stored values
	// pass the element type's validator first; a refused value changes nothing. Positions
	// given to insert, remove_at and pop_at count from the end once when negative.

	void clear();
	/// New elements are the element type's default (nil when untyped or OBJECT); a negative
	/// size is refused (ERR_INVALID_PARAMETER).
	Error resize(int p_new_size);
	void push_back(const Variant &p_value);
	_FORCE_INLINE_ void append(const Variant &p_value) { push_back(p_value); }
	void push_front(const Variant &p_value);
	/// All or nothing: one refused element keeps every element out.
	void append_array(const Array &p_array);
	/// A position equal to the size appends.
	Error insert(int p_pos, const Variant &p_value);
	void set(int p_index, const Variant &p_value);
	/// Every element becomes a copy of the value.
	void fill(const Variant &p_value);
	/// Removes the first element equal to the (converted) value; nothing when none is.
	void erase(const Variant &p_value);
	void remove_at(int p_pos);
	/// Remove and answer an element; an empty Array gives nil without a report.
	Variant pop_back();
	Variant pop_front();
	Variant pop_at(int p_pos);

	// ---- Sharing -----------------------------------------------------------

	/// The body's address: equal for handles sharing a body.
	uint64_t id() const;
	bool is_same_instance(const Array &p_other) const { return _p == p_other._p; }

	// ---- Comparison, hashing and duplication --------------------------------
	// Walks over nested containers count their depth from 0 and stop above 100 with the
	// report "Max recursion reached": equality then answers true, hashing 0 and duplication
	// an empty Array of the same typing for that sub-array. A sub-array met again at the same
	// depth is worked out once per call, so heavily shared or self-holding arrays stay cheap.

	/// Same body, or same size and elements equal under `Variant::hash_compare` (no
	/// conversion between types).
	bool operator==(const Array &p_array) const;
	bool operator!=(const Array &p_array) const;
	bool recursive_equal(const Array &p_array, int p_recursion_count) const;
	/// Element by element with the Variant `<`; when all shared positions tie, the shorter
	/// Array is the lesser.
	bool operator<(const Array &p_array) const;
	bool operator<=(const Array &p_array) const;
	bool operator>(const Array &p_array) const;
	bool operator>=(const Array &p_array) const;
	uint32_t hash() const;
	uint32_t recursive_hash(int p_recursion_count) const;

	/// A new, writable Array of the same typing. Shallow: it shares the element buffer
	/// (copy-on-write), so nested containers and objects are the same handles. Deep: nested
	/// Arrays and Dictionaries are duplicated too, and resources as the mode says.
	Array duplicate(bool p_deep = false) const;
	Array duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode) const;
	Array recursive_duplicate(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const;

	// ---- Search and queries ------------------------------------------------
	// Nothing here changes the array. The searches by value pass a copy of the value through
	// the element typing first (an int finds 1.0 in an Array[float]) and match elements under
	// StringLikeVariantComparator (a String finds the StringName of the same text). A value the
	// typing refuses is reported and finds nothing.

	/// The first equal element at or after `p_from`; a negative `p_from` finds nothing.
	int find(const Variant &p_value, int p_from = 0) const;
	/// The first element at or after `p_from` for which the callable answers the bool true;
	/// another return type, or a failed call, is reported and ends the search with -1.
	int find_custom(const Callable &p_callable, int p_from = 0) const;
	/// The last equal element at or before `p_from`; a negative `p_from` counts from the end,
	/// and one outside the array on either side starts at the last element.
	int rfind(const Variant &p_value, int p_from = -1) const;
	int rfind_custom(const Callable &p_callable, int p_from = -1) const;
	int count(const Variant &p_value) const;
	bool has(const Variant &p_value) const;
	/// Where the value would be inserted into this array, which the caller keeps sorted by the
	/// Variant "<": in front of a run of equal elements with `p_before`, behind it without.
	int bsearch(const Variant &p_value, bool p_before = true) const;
	/// As `bsearch`, ordered by the callable read as less(a, b).
	int bsearch_custom(const Variant &p_value, const Callable &p_callable, bool p_before = true) const;
	/// The smallest (largest) element by the Variant "<" (">"), the earliest of ties; NIL when
	/// empty or when two elements cannot be compared.
	Variant min() const;
	Variant max() const;
	/// An element chosen by one draw of the global random generator; reports when empty.
	Variant pick_random() const;

	// ---- Ordering and functional -------------------------------------------
	// The reorderings refuse a read-only array and first unshare the element buffer, so an
	// array sharing it keeps its order. Callables get the elements themselves as arguments and
	// may change this very array: each call's argument stays alive, the walks read the size
	// again before every element and never step past the elements they started with.

	/// Ascending by the Variant "<" (not stable); int and float compare by value.
	void sort();
	/// Ascending by the callable read as less(a, b); a comparator that is no strict order is
	/// reported and leaves some permutation of the elements.
	void sort_custom(const Callable &p_callable);
	/// Fisher-Yates with the global random generator (size - 1 draws).
	void shuffle();
	void reverse();
	/// Elements `p_begin`, `p_begin + p_step`, ... up to (not including) `p_end`, with the
	/// source's typing. Negative bounds count from the end. With `p_deep`, nested containers
	/// are duplicated; otherwise shared.
	Array slice(int p_begin, int p_end = INT32_MAX, int p_step = 1, bool p_deep = false) const;
	/// The elements for which the callable answers a true value, with the source's typing.
	Array filter(const Callable &p_callable) const;
	/// The callable's answers, in order, in a new untyped array.
	Array map(const Callable &p_callable) const;
	/// Folds the elements into the accumulator by calling callable(accumulator, element); a
	/// NIL accumulator starts from the first element instead.
	Variant reduce(const Callable &p_callable, const Variant &p_accum) const;
	/// Whether the callable answers a true value for some element (false when empty).
	bool any(const Callable &p_callable) const;
	/// Whether the callable answers a true value for every element (true when empty).
	bool all(const Callable &p_callable) const;

	Array(const Array &p_from);
	Array &operator=(const Array &p_from);
	Array();
	~Array();
};

/// The order of Array::sort and Array::bsearch: the Variant "<" operator. A pair of types
/// without one is not less either way, so mixed arrays sort into some order, never a crash.
struct VariantOperatorLess {
	bool operator()(const Variant &p_left, const Variant &p_right) const;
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
