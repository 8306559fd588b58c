#pragma once

// Vector<T>: the engine's general dynamic array, with value semantics built on sharing (the
// copy-on-write buffer CowData): copies cost one atomic increment, the first write through a
// copy gives it a private block. Reads never fork or allocate.
// A Vector object is not safe for concurrent use while any thread writes to it; distinct
// Vectors sharing one block may be used from different threads, writes included.
//
//   Vector<int> v = { 3, 1, 2 };
//   v.push_back(4);
//   v.write[0] = 5;      // mutable access (forks a shared block)
//   v.sort();
//   int64_t i = v.find(2);

#include "core/templates/cowdata.h"
#include "core/templates/search_array.h"
#include "core/templates/sort_array.h"

#include <initializer_list>
#include <utility>

template <typename T>
class Vector;

// The `write` member of Vector: `v.write[i]` is the mutable element access.
template <typename T>
class VectorWriteProxy {
public:
	// Fatal (stops the process) when p_index is out of range, or when forking a shared block
	// runs out of memory (which leaves the vector empty).
	_FORCE_INLINE_ T &operator[](typename CowData<T>::Size p_index) {
		CRASH_INDEX(p_index, ((Vector<T> *)(this))->_cowdata.size());
		T *data = ((Vector<T> *)(this))->_cowdata.ptrw();
		CRASH_IF_MSG(!data, "Out of memory");
		return data[p_index];
	}
};

template <typename T>
class Vector {
	friend class VectorWriteProxy<T>;

public:
	typedef int64_t Size;

	[[no_unique_address]] VectorWriteProxy<T> write;

private:
	CowData<T> _cowdata;

	// The start of `find` and `rfind`: counted from the end when negative; -1 when it falls
	// outside the vector.
	static _FORCE_INLINE_ Size _search_start(Size p_from, Size p_len) {
		if (p_from < 0) {
			p_from += p_len;
		}
		return (p_from < 0 || p_from >= p_len) ? -1 : p_from;
	}

public:
	// ---- Reading (never forks) ----

	_FORCE_INLINE_ Size size() const { return _cowdata.size(); }
	_FORCE_INLINE_ bool is_empty() const { return _cowdata.is_empty(); }
	_FORCE_INLINE_ const T *ptr() const { return _cowdata.ptr(); }
	// Fatal (stops the process) when p_index is out of range.
	_FORCE_INLINE_ const T &get(Size p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ const T &operator[](Size p_index) const { return _cowdata.get(p_index); }

	// -1 when not found. A negative start counts from the end.
	Size find(const T &p_val, Size p_from = 0) const;
	Size rfind(const T &p_val, Size p_from = -1) const;
	_FORCE_INLINE_ bool has(const T &p_val) const { return find(p_val) != -1; }
	Size count(const T &p_val) const;

	// Insertion position of p_val in this ascending vector (see SortedSearch).
	Size bsearch(const T &p_value, bool p_before) const {
		return SortedSearch<T>().insert_position(ptr(), size(), p_value, p_before);
	}

	// Copy of [begin, end), both clamped to -size..size and counted from the end when negative.
	Vector<T> slice(Size p_begin, Size p_end = CowData<T>::MAX_INT) const;
	// A copy sharing this block (nothing is copied until one side writes).
	Vector<T> duplicate() const { return *this; }
	// The element memory as bytes, in host byte order.
	Vector<uint8_t> to_byte_array() const;

	bool operator==(const Vector<T> &p_other) const;
	bool operator!=(const Vector<T> &p_other) const;

	// ---- Writing (forks a shared block first) ----

	_FORCE_INLINE_ T *ptrw() { return _cowdata.ptrw(); }
	// Reports and changes nothing when p_index is out of range.
	_FORCE_INLINE_ void set(Size p_index, const T &p_elem) { _cowdata.set(p_index, p_elem); }

	// New slots are default-constructed, except for types whose default construction does
	// nothing (integers, floats, raw pointers...), whose new slots are left unset.
	Error resize(Size p_size) { return _cowdata.template resize<!std::is_trivially_constructible_v<T>>(p_size); }
	// As resize, but new slots are always initialised (zero bytes for trivial types).
	Error resize_initialized(Size p_size) { return _cowdata.template resize<true>(p_size); }
	_FORCE_INLINE_ void clear() { _cowdata = CowData<T>(); }

	// Returns true on failure. Values taken by value may come from this vector. Inline: an
	// unshared block with room only records the new size.
	_FORCE_INLINE_ bool push_back(T p_elem) {
		T *slot = _cowdata._append_in_place();
		if (unlikely(slot == nullptr)) {
			const Error err = _cowdata._append_resizing(std::move(p_elem));
			FAIL_IF_V(err, true);
			return false;
		}
		// The new slot as `resize` would leave it, then the assignment.
		if constexpr (!std::is_trivially_constructible_v<T>) {
			CowData<T>::_initialize(slot, 1);
		}
		*slot = p_elem;
		return false;
	}
	_FORCE_INLINE_ bool append(const T &p_elem) { return push_back(p_elem); }
	void append_array(Vector<T> p_other);
	Error insert(Size p_pos, T p_val) { return _cowdata.insert(p_pos, p_val); }
	_FORCE_INLINE_ void remove_at(Size p_index) { _cowdata.remove_at(p_index); }
	// Removes the first element equal to p_val; true if one was removed.
	bool erase(const T &p_val);
	void fill(T p_elem);
	void reverse();

	void sort() { sort_custom<Comparator<T>>(); }
	// Sorts with a comparator object built from p_args; check_comparator reports broken ones.
	template <typename C, bool check_comparator = false, typename... Args>
	void sort_custom(Args &&...p_args) {
		const Size len = _cowdata.size();
		if (len == 0) {
			return;
		}
		T *data = ptrw();
		if (data == nullptr) {
			return; // Forking ran out of memory.
		}
		IntroSorter<T, C, check_comparator> sorter{ C(std::forward<Args>(p_args)...) };
		sorter.sort(data, len);
	}

	// ---- Iteration ----

	// Read-only iteration never forks; iterating a non-const vector forks it once (begin()).
	_FORCE_INLINE_ T *begin() { return ptrw(); }
	_FORCE_INLINE_ T *end() {
		T *data = ptrw();
		return data ? data + size() : nullptr;
	}
	_FORCE_INLINE_ const T *begin() const { return ptr(); }
	_FORCE_INLINE_ const T *end() const { return ptr() ? ptr() + size() : nullptr; }

	// ---- Construction ----

	_FORCE_INLINE_ Vector() {}
	_FORCE_INLINE_ Vector(std::initializer_list<T> p_init) :
			_cowdata(p_init) {}
	_FORCE_INLINE_ Vector(const Vector &p_from) :
			_cowdata(p_from._cowdata) {}
	_FORCE_INLINE_ Vector(Vector &&p_from) :
			_cowdata(std::move(p_from._cowdata)) {}

	_FORCE_INLINE_ Vector &operator=(const Vector &p_from) {
		_cowdata = p_from._cowdata;
		return *this;
	}
	_FORCE_INLINE_ Vector &operator=(Vector &&p_from) {
		_cowdata = std::move(p_from._cowdata);
		return *this;
	}
};

// A null Vector is all-zero bytes.
template <typename T>
struct is_zero_constructible<Vector<T>> : std::true_type {};

template <typename T>
typename Vector<T>::Size Vector<T>::find(const T &p_val, Size p_from) const {
	const Size len = size();
	const Size start = _search_start(p_from, len);
	if (start < 0) {
		return -1;
	}
	const T *data = ptr();
	for (Size i = start; i < len; i++) {
		if (data[i] == p_val) {
			return i;
		}
	}
	return -1;
}

template <typename T>
typename Vector<T>::Size Vector<T>::rfind(const T &p_val, Size p_from) const {
	const Size len = size();
	const Size start = _search_start(p_from, len);
	if (start < 0) {
		return -1;
	}
	const T *data = ptr();
	for (Size i = start; i >= 0; i--) {
		if (data[i] == p_val) {
			return i;
		}
	}
	return -1;
}

template <typename T>
typename Vector<T>::Size Vector<T>::count(const T &p_val) const {
	const Size len = size();
	const T *data = ptr();
	Size amount = 0;
	for (Size i = 0; i < len; i++) {
		if (data[i] == p_val) {
			amount++;
		}
	}
	return amount;
}

template <typename T>
Vector<T> Vector<T>::slice(Size p_begin, Size p_end) const {
	Vector<T> result;

	const Size s = size();

	Size begin = CLAMP(p_begin, -s, s);
	if (begin < 0) {
		begin += s;
	}
	Size end = CLAMP(p_end, -s, s);
	if (end < 0) {
		end += s;
	}

	FAIL_IF_V(begin > end, result);

	const Size result_size = end - begin;
	if (result_size == 0) {
		return result;
	}
	if (result.resize(result_size) != OK) {
		return Vector<T>();
	}
	T *w = result.ptrw();
	const T *r = ptr();
	if constexpr (std::is_trivially_copyable_v<T>) {
		memcpy(static_cast<void *>(w), r + begin, size_t(result_size) * sizeof(T));
	} else {
		for (Size i = 0; i < result_size; i++) {
			w[i] = r[begin + i];
		}
	}
	return result;
}

template <typename T>
Vector<uint8_t> Vector<T>::to_byte_array() const {
	Vector<uint8_t> ret;
	if (is_empty()) {
		return ret;
	}
	const size_t bytes = size_t(size()) * sizeof(T); // Cannot overflow: the block holds them.
	if (ret.resize(Size(bytes)) != OK) {
		return Vector<uint8_t>();
	}
	memcpy(ret.ptrw(), static_cast<const void *>(ptr()), bytes);
	return ret;
}

template <typename T>
bool Vector<T>::operator==(const Vector<T> &p_other) const {
	const Size s = size();
	if (s != p_other.size()) {
		return false;
	}
	const T *a = ptr();
	const T *b = p_other.ptr();
	for (Size i = 0; i < s; i++) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}

template <typename T>
bool Vector<T>::operator!=(const Vector<T> &p_other) const {
	return !(*this == p_other);
}

template <typename T>
void Vector<T>::append_array(Vector<T> p_other) {
	const Size ds = p_other.size();
	if (ds == 0) {
		return;
	}
	const Size bs = size();
	// The sum of two block sizes cannot overflow in practice; keep the arithmetic defined.
	FAIL_IF_MSG(ds > Size(CowData<T>::MAX_INT) - bs, "Appended size overflows the vector's size type.");
	if (resize(bs + ds) != OK) {
		return;
	}
	T *w = ptrw();
	if (w == nullptr) {
		return;
	}
	for (Size i = 0; i < ds; ++i) {
		w[bs + i] = p_other.get(i);
	}
}

template <typename T>
bool Vector<T>::erase(const T &p_val) {
	const Size idx = find(p_val);
	if (idx >= 0) {
		remove_at(idx);
		return true;
	}
	return false;
}

template <typename T>
void Vector<T>::fill(T p_elem) {
	T *p = ptrw();
	const Size len = size();
	for (Size i = 0; i < len; i++) {
		p[i] = p_elem;
	}
}

template <typename T>
void Vector<T>::reverse() {
	T *p = ptrw();
	const Size len = size();
	for (Size i = 0; i < len / 2; i++) {
		SWAP(p[i], p[len - i - 1]);
	}
}
