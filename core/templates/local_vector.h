#pragma once

// LocalVector: the engine's unshared growable array. One owner, no reference count, no header
// in front of the elements; the block is an unpadded heap block that grows by one half (or to
// the exact size wanted, with `exact_fit`). Elements are relocated bitwise by the heap resize.
// Not thread-safe: an owner that shares one across threads guards it with its own lock.

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/sort_array.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

template <typename T, typename U = uint32_t, bool exact_fit = false>
class LocalVector {
public:
	using ValueType = T;
	using IndexType = U;

	_FORCE_INLINE_ U size() const { return count; }
	_FORCE_INLINE_ bool is_empty() const { return count == 0; }
	_FORCE_INLINE_ U get_capacity() const { return capacity; }
	_FORCE_INLINE_ T *ptr() { return data; }
	_FORCE_INLINE_ const T *ptr() const { return data; }

	_FORCE_INLINE_ T &operator[](U p_index) {
		CRASH_UNSIGNED_INDEX(p_index, count);
		return data[p_index];
	}
	_FORCE_INLINE_ const T &operator[](U p_index) const {
		CRASH_UNSIGNED_INDEX(p_index, count);
		return data[p_index];
	}

	// Grows the block to hold at least p_size elements; never shrinks. The wanted size is taken
	// as a 64-bit number so that "one more than the largest count" is refused, not wrapped.
	_NO_INLINE_ void reserve(uint64_t p_size) {
		if (p_size > capacity) {
			uint64_t new_capacity;
			if constexpr (exact_fit) {
				new_capacity = p_size;
			} else {
				new_capacity = uint64_t(capacity) + (uint64_t(capacity) + 1) / 2;
				if (p_size > new_capacity) {
					new_capacity = p_size;
				}
				if (new_capacity < 2) {
					new_capacity = 2;
				}
				if (new_capacity > MAX_COUNT && p_size <= MAX_COUNT) {
					new_capacity = MAX_COUNT;
				}
			}
			size_t bytes = 0;
			const bool representable = new_capacity <= MAX_COUNT && checked_size_mul(size_t(new_capacity), sizeof(T), bytes);
			// An unrepresentable size fails exactly like a refused heap resize.
			data = representable ? static_cast<T *>(Memory::realloc_static(data, bytes, false)) : nullptr;
			CRASH_IF_MSG(!data, "Out of memory");
			capacity = U(new_capacity);
		} else if (p_size < count && is_print_verbose_enabled()) {
			PRINT_WARNING("reserve() called with a capacity smaller than the current size. This is likely a mistake.");
		}
	}

	_FORCE_INLINE_ void push_back(const T &p_value) {
		if (unlikely(count == capacity)) {
			_push_back_growing(T(p_value));
			return;
		}
		memnew_placement(&data[count], T(p_value));
		count++;
	}
	_FORCE_INLINE_ void push_back(T &&p_value) {
		if (unlikely(count == capacity)) {
			_push_back_growing(T(std::move(p_value)));
			return;
		}
		memnew_placement(&data[count], T(std::move(p_value)));
		count++;
	}

	// Position p_pos in 0 ... size(); size() appends.
	void insert(U p_pos, const T &p_value) {
		FAIL_UNSIGNED_INDEX(p_pos, count + 1);
		if (p_pos == count) {
			push_back(p_value);
			return;
		}
		// The value may live in this vector: copy it before the block can move.
		T value(p_value);
		if (count == capacity) {
			reserve(uint64_t(count) + 1);
		}
		memnew_placement(&data[count], T(std::move(data[count - 1])));
		for (U i = count - 1; i > p_pos; i--) {
			data[i] = std::move(data[i - 1]);
		}
		data[p_pos] = std::move(value);
		count++;
	}

	// Removes one element, keeping the order of the rest.
	void remove_at(U p_index) {
		FAIL_UNSIGNED_INDEX(p_index, count);
		count--;
		for (U i = p_index; i < count; i++) {
			data[i] = std::move(data[i + 1]);
		}
		if constexpr (!std::is_trivially_destructible_v<T>) {
			data[count].~T();
		}
	}

	// Removes one element in constant time by moving the last element into its slot.
	void remove_at_unordered(U p_index) {
		FAIL_UNSIGNED_INDEX(p_index, count);
		count--;
		if (p_index < count) {
			data[p_index] = std::move(data[count]);
		}
		if constexpr (!std::is_trivially_destructible_v<T>) {
			data[count].~T();
		}
	}

	// First index >= p_from whose element equals p_value, or -1.
	int64_t find(const T &p_value, U p_from = 0) const {
		for (U i = p_from; i < count; i++) {
			if (data[i] == p_value) {
				return int64_t(i);
			}
		}
		return -1;
	}
	bool has(const T &p_value) const { return find(p_value) != -1; }

	// Removes the first element equal to p_value; nothing when there is none.
	void erase(const T &p_value) {
		const int64_t index = find(p_value);
		if (index != -1) {
			remove_at(U(index));
		}
	}

	// New plain-data elements are left unset; others are default-constructed.
	void resize(U p_size) { _resize<false>(p_size); }
	// As resize, but new plain-data elements are zero.
	void resize_initialized(U p_size) { _resize<true>(p_size); }

	// Destroys the elements; keeps the block for the next fill.
	_FORCE_INLINE_ void clear() { resize(0); }
	// Destroys the elements and frees the block.
	void reset() {
		clear();
		if (data) {
			Memory::free_static(data, false);
			data = nullptr;
			capacity = 0;
		}
	}

	template <typename C = Comparator<T>>
	void sort_custom() {
		if (count > 0) {
			IntroSorter<T, C> sorter;
			sorter.sort(data, int64_t(count));
		}
	}
	void sort() { sort_custom<Comparator<T>>(); }

	_FORCE_INLINE_ T *begin() { return data; }
	_FORCE_INLINE_ T *end() { return data + count; }
	_FORCE_INLINE_ const T *begin() const { return data; }
	_FORCE_INLINE_ const T *end() const { return data + count; }

	LocalVector() = default;
	LocalVector(std::initializer_list<T> p_init) {
		reserve(p_init.size());
		for (const T &element : p_init) {
			push_back(element);
		}
	}
	LocalVector(const LocalVector &p_from) { _copy_from(p_from); }
	LocalVector(LocalVector &&p_from) :
			count(p_from.count), capacity(p_from.capacity), data(p_from.data) {
		p_from.count = 0;
		p_from.capacity = 0;
		p_from.data = nullptr;
	}
	LocalVector &operator=(const LocalVector &p_from) {
		if (this != &p_from) {
			_copy_from(p_from);
		}
		return *this;
	}
	LocalVector &operator=(LocalVector &&p_from) {
		if (this != &p_from) {
			reset();
			count = p_from.count;
			capacity = p_from.capacity;
			data = p_from.data;
			p_from.count = 0;
			p_from.capacity = 0;
			p_from.data = nullptr;
		}
		return *this;
	}
	~LocalVector() { reset(); }

private:
	static constexpr uint64_t MAX_COUNT = std::numeric_limits<U>::max();
	static_assert(std::is_unsigned_v<U>, "LocalVector counts in an unsigned type.");
	static_assert(MAX_COUNT <= std::numeric_limits<uint64_t>::max());

	U count = 0;
	U capacity = 0;
	T *data = nullptr;

	template <bool p_zero_plain>
	void _resize(U p_size) {
		if (p_size < count) {
			if constexpr (!std::is_trivially_destructible_v<T>) {
				for (U i = p_size; i < count; i++) {
					data[i].~T();
				}
			}
			count = p_size;
		} else if (p_size > count) {
			reserve(p_size);
			if constexpr (!std::is_trivially_constructible_v<T>) {
				for (U i = count; i < p_size; i++) {
					memnew_placement(&data[i], T);
				}
			} else if constexpr (p_zero_plain) {
				memset(static_cast<void *>(&data[count]), 0, size_t(p_size - count) * sizeof(T));
			}
			count = p_size;
		}
	}

	// The value is taken out first: it may be an element of this vector, which growth moves.
	_NO_INLINE_ void _push_back_growing(T &&p_value) {
		reserve(uint64_t(count) + 1);
		memnew_placement(&data[count], T(std::move(p_value)));
		count++;
	}

	void _copy_from(const LocalVector &p_from) {
		resize(p_from.count);
		for (U i = 0; i < p_from.count; i++) {
			data[i] = p_from.data[i];
		}
	}
};
