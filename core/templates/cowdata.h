#pragma once

// CowData<T>: the copy-on-write buffer under Vector, String and CharStringT. A handle is one
// pointer (`_ptr`, element 0 of a heap block, null when empty); copies share the block and the
// first write through a shared handle forks a private copy. The block's reference count is
// atomic, so handles sharing a block may live on different threads; one handle must not be
// used from two threads at once.
//
// Block layout: [refcount u64][size u64][elements...]; the byte capacity is the smallest power
// of two holding size * sizeof(T). Elements must survive a bitwise move (no self-pointers).
//
// The reference count word also carries a "shared since checked" mark (its top bit), set by
// every new reference. The sole owner clears it once it has seen, with acquire ordering, that it
// is alone again. A word reading exactly 1 therefore means that no other handle has existed since
// this handle last synchronised with the block's former sharers, so the writes that follow need
// no further ordering: appends test it with a plain (relaxed) load.

#include "core/errors/error_list.h"
#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/safe_refcount.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

template <typename T>
class CowData {
public:
	typedef int64_t Size;
	typedef uint64_t USize;
	static constexpr USize MAX_INT = INT64_MAX;

private:
	// Header fields before element 0.
	static constexpr USize REF_COUNT_OFFSET = 0;
	static constexpr USize SIZE_OFFSET = 8;
	static constexpr USize DATA_OFFSET = 16;

	// The reference count word: the count in the low bits, the mark in the top one.
	static constexpr USize SHARED_MARK = USize(1) << 63;
	static constexpr USize COUNT_MASK = SHARED_MARK - 1;
	// The word of a sole owner that needs no synchronisation to write.
	static constexpr USize OWNED_WORD = 1;

	static_assert(sizeof(std::atomic<USize>) == sizeof(USize) && std::atomic<USize>::is_always_lock_free);

	T *_ptr = nullptr;

	_FORCE_INLINE_ static std::atomic<USize> *_get_refcount_ptr(T *p_ptr) {
		return reinterpret_cast<std::atomic<USize> *>(reinterpret_cast<uint8_t *>(p_ptr) - DATA_OFFSET + REF_COUNT_OFFSET);
	}
	_FORCE_INLINE_ static USize *_get_size_ptr(T *p_ptr) {
		return reinterpret_cast<USize *>(reinterpret_cast<uint8_t *>(p_ptr) - DATA_OFFSET + SIZE_OFFSET);
	}
	_FORCE_INLINE_ std::atomic<USize> *_get_refcount() const { return _get_refcount_ptr(_ptr); }

	// True when this (non-empty) handle is the block's only one and may write it: a relaxed load
	// for the common case (see the mark above); otherwise an acquire load, which orders this
	// handle's writes after everything the block's former sharers did, and then clears the mark.
	_FORCE_INLINE_ static bool _owns(T *p_ptr) {
		std::atomic<USize> *word = _get_refcount_ptr(p_ptr);
		if (likely(word->load(std::memory_order_relaxed) == OWNED_WORD)) {
			return true;
		}
		return _owns_after_sharing(word);
	}
	static bool _owns_after_sharing(std::atomic<USize> *p_word) {
		const USize value = p_word->load(std::memory_order_acquire);
		if ((value & COUNT_MASK) != 1) {
			return false;
		}
		// Alone: no other handle can reach the word any more.
		p_word->store(OWNED_WORD, std::memory_order_relaxed);
		return true;
	}
	_FORCE_INLINE_ USize *_get_size() const { return _get_size_ptr(_ptr); }

	// Byte capacity of a size that is known to be allocatable (the current size).
	_FORCE_INLINE_ static USize _get_alloc_size(USize p_elements) {
		return next_power_of_2(uint64_t(p_elements * sizeof(T)));
	}

	static void _destroy_range(T *p_ptr, USize p_from, USize p_to) {
		if constexpr (!std::is_trivially_destructible_v<T>) {
			for (USize i = p_from; i < p_to; i++) {
				p_ptr[i].~T();
			}
		}
	}

	Error _fork_allocate(USize p_size);
	Error _alloc(USize p_alloc_size);
	Error _realloc(USize p_alloc_size);
	// The copy-on-write step: _fork_allocate with the current size, which does nothing for an
	// empty handle or an only owner (checked here without a call).
	_FORCE_INLINE_ Error _unshare() {
		if (_ptr == nullptr || _owns(_ptr)) {
			return OK;
		}
		return _fork_allocate(USize(size()));
	}
	// Drops this handle's reference. The handle is cleared first (an element destructor that
	// reaches back here sees an empty buffer) and the block is released by pointer, so the
	// handle's own address never leaves the caller: loops over a local Vector keep its pointer
	// in a register.
	_FORCE_INLINE_ void _unref() {
		T *ptr = _ptr;
		if (ptr != nullptr) {
			_ptr = nullptr;
			_release_block(ptr);
		}
	}
	static void _release_block(T *p_ptr);
	// Counts a new handle of a block and marks it shared; false when the block is being
	// destroyed (count 0) or the count is at its limit.
	static bool _add_reference(T *p_ptr) {
		std::atomic<USize> *word = _get_refcount_ptr(p_ptr);
		USize value = word->load(std::memory_order_acquire);
		while (true) {
			const USize count = value & COUNT_MASK;
			if (count == 0 || unlikely(count == COUNT_MASK)) {
				return false;
			}
			if (word->compare_exchange_weak(value, (count + 1) | SHARED_MARK, std::memory_order_acq_rel)) {
				return true;
			}
		}
	}
	void _ref(const CowData &p_from);
	void _take(CowData &&p_from);

	// The handle's block after an out-of-line append, and its outcome (returned in registers).
	struct _Appended {
		T *block;
		Error error;
	};
	__attribute__((noinline)) static _Appended _append_to_block(T *p_block, T p_elem);

public:
	// Byte capacity of a block for p_elements (>= 1): the smallest power of two holding
	// p_elements * sizeof(T); false when it cannot be represented (above 2^63 bytes).
	static bool _get_alloc_size_checked(USize p_elements, USize *r_size) {
		USize bytes;
		if (__builtin_mul_overflow(p_elements, USize(sizeof(T)), &bytes)) {
			return false;
		}
		if (bytes > (USize(1) << 63)) {
			return false;
		}
		*r_size = next_power_of_2(uint64_t(bytes));
		return true;
	}

	/// Grows an unshared block by p_count elements when its capacity already holds them: only
	/// the size changes, the new elements stay raw. False, with nothing changed, when the
	/// handle is empty, the block shared or full (then `resize` does the rest). The inline fast
	/// path of appending.
	_FORCE_INLINE_ bool _grow_in_place(USize p_count) {
		if (_ptr == nullptr) {
			return false;
		}
		const USize prev_size = *_get_size();
		// Same power-of-two capacity class: the last byte's offset keeps its highest bit.
		const USize last_byte = prev_size * sizeof(T) - 1;
		const USize new_last_byte = (prev_size + p_count) * sizeof(T) - 1;
		if ((last_byte ^ new_last_byte) >= last_byte || !_owns(_ptr)) {
			return false;
		}
		*_get_size() = prev_size + p_count;
		return true;
	}
	/// `_grow_in_place(1)`, the step of every push, answering the new (raw) last element, or
	/// null. For elements whose size is a power of two a block has room for one more exactly
	/// when its element count is not a power of two.
	_FORCE_INLINE_ T *_append_in_place() {
		T *ptr = _ptr;
		if constexpr ((sizeof(T) & (sizeof(T) - 1)) == 0) {
			if (ptr == nullptr) {
				return nullptr;
			}
			USize *size_word = _get_size_ptr(ptr);
			// A relaxed atomic read, whose value the compiler does not reuse for the new count: the
			// count is then raised by one read-modify-write of the word (`add $1, mem` on x86-64)
			// instead of a store of this value plus one. Loops of appends measured faster so (GCC,
			// x86-64). The increment itself needs no atomicity: past the ownership test no other
			// handle reaches the word.
			const USize prev_size = std::atomic_ref<USize>(*size_word).load(std::memory_order_relaxed);
			if ((prev_size & (prev_size - 1)) == 0 || !_owns(ptr)) {
				return nullptr;
			}
			++*size_word;
			return ptr + prev_size;
		} else {
			if (ptr == nullptr) {
				return nullptr;
			}
			const USize prev_size = *_get_size_ptr(ptr);
			if (!_grow_in_place(1)) {
				return nullptr;
			}
			return ptr + prev_size;
		}
	}
	/// The append that needs the full resize (empty handle, shared or full block): the handle
	/// grows by one element, which takes p_elem. Out of line and working on the block pointer
	/// rather than on the handle, so that the caller's handle does not escape: a loop of
	/// appends keeps the block pointer in a register instead of reloading it after each one.
	_FORCE_INLINE_ Error _append_resizing(T p_elem) {
		const _Appended appended = _append_to_block(_ptr, std::move(p_elem));
		_ptr = appended.block;
		return appended.error;
	}
	/// Gives p_count raw elements their default value, as `resize` does.
	_FORCE_INLINE_ static void _initialize(T *p_first, USize p_count) {
		if constexpr (is_zero_constructible_v<T>) {
			memset(static_cast<void *>(p_first), 0, p_count * sizeof(T));
		} else {
			for (USize i = 0; i < p_count; i++) {
				new (static_cast<void *>(&p_first[i])) T;
			}
		}
	}

	_FORCE_INLINE_ Size size() const { return _ptr ? Size(*_get_size()) : 0; }
	_FORCE_INLINE_ bool is_empty() const { return _ptr == nullptr; }

	// Read access; never unshares.
	_FORCE_INLINE_ const T *ptr() const { return _ptr; }
	// Write access: unshares first. Null when empty (or when unsharing ran out of memory).
	_FORCE_INLINE_ T *ptrw() {
		_unshare();
		return _ptr;
	}

	// Fatal (stops the process) when p_index is out of range.
	_FORCE_INLINE_ const T &get(Size p_index) const {
		CRASH_INDEX(p_index, size());
		return _ptr[p_index];
	}
	void set(Size p_index, const T &p_elem);

	// p_initialize: give new elements their default value (zero-fill for zero-constructible
	// types); without it they stay raw (only for trivially destructible T).
	template <bool p_initialize = true>
	Error resize(Size p_size);

	// p_val must not be an element of this buffer (pass a copy).
	Error insert(Size p_pos, const T &p_val);
	void remove_at(Size p_index);

	_FORCE_INLINE_ void operator=(const CowData &p_from) { _ref(p_from); }
	_FORCE_INLINE_ void operator=(CowData &&p_from) { _take(std::move(p_from)); }

	_FORCE_INLINE_ CowData() {}
	_FORCE_INLINE_ CowData(const CowData &p_from) { _ref(p_from); }
	_FORCE_INLINE_ CowData(CowData &&p_from) {
		_ptr = p_from._ptr;
		p_from._ptr = nullptr;
	}
	CowData(std::initializer_list<T> p_init);
	_FORCE_INLINE_ ~CowData() { _unref(); }
};

template <typename T>
void CowData<T>::_release_block(T *p_ptr) {
	std::atomic<USize> *word = _get_refcount_ptr(p_ptr);
	// A block is reached only through its handles, so while this handle's reference is the
	// only one no other thread can take another: the last release needs no atomic
	// read-modify-write. The acquire load orders the destruction after what former sharers
	// did; the count still goes to 0 for a copy attempted from within the destruction.
	if ((word->load(std::memory_order_acquire) & COUNT_MASK) == 1) {
		word->store(0, std::memory_order_relaxed);
	} else if (((word->fetch_sub(1, std::memory_order_acq_rel) - 1) & COUNT_MASK) > 0) {
		return;
	}
	// Last reference.
	_destroy_range(p_ptr, 0, *_get_size_ptr(p_ptr));
	Memory::free_static(reinterpret_cast<uint8_t *>(p_ptr) - DATA_OFFSET, false);
}

template <typename T>
void CowData<T>::_ref(const CowData &p_from) {
	if (_ptr == p_from._ptr) {
		return;
	}
	// Take the new reference before dropping the old one: p_from may live inside this
	// handle's block (an element of a nested container) and die with it.
	T *new_ptr = p_from._ptr;
	if (new_ptr && !_add_reference(new_ptr)) {
		new_ptr = nullptr; // The block is being destroyed: stay empty.
	}
	_unref();
	_ptr = new_ptr;
}

template <typename T>
void CowData<T>::_take(CowData &&p_from) {
	if (_ptr == p_from._ptr) {
		return;
	}
	T *new_ptr = p_from._ptr;
	p_from._ptr = nullptr;
	_unref();
	_ptr = new_ptr;
}

template <typename T>
Error CowData<T>::_alloc(USize p_alloc_size) {
	uint8_t *mem_new = static_cast<uint8_t *>(Memory::alloc_static(p_alloc_size + DATA_OFFSET, false));
	FAIL_IF_NULL_V(mem_new, ERR_OUT_OF_MEMORY);

	// Nobody else can see the block yet.
	new (static_cast<void *>(mem_new + REF_COUNT_OFFSET)) std::atomic<USize>(OWNED_WORD);
	_ptr = reinterpret_cast<T *>(mem_new + DATA_OFFSET);
	return OK;
}

template <typename T>
Error CowData<T>::_realloc(USize p_alloc_size) {
	uint8_t *mem_new = static_cast<uint8_t *>(Memory::realloc_static(reinterpret_cast<uint8_t *>(_ptr) - DATA_OFFSET, p_alloc_size + DATA_OFFSET, false));
	FAIL_IF_NULL_V(mem_new, ERR_OUT_OF_MEMORY);

	_ptr = reinterpret_cast<T *>(mem_new + DATA_OFFSET);
	return OK;
}

template <typename T>
Error CowData<T>::_fork_allocate(USize p_size) {
	if (p_size == 0) {
		_unref();
		return OK;
	}

	// The only owner comes first: it is the common case (every unshare of an unshared block,
	// every resize of a private one), and a block it already holds proves that capacities up
	// to its size can be represented, so only growth needs the checked computation.
	if (_ptr && _owns(_ptr)) {
		const USize prev_size = *_get_size();
		if (p_size == prev_size) {
			return OK;
		}
		const USize prev_alloc_size = _get_alloc_size(prev_size);
		if (p_size > prev_size) {
			USize alloc_size;
			FAIL_IF_V(!_get_alloc_size_checked(p_size, &alloc_size), ERR_OUT_OF_MEMORY);
			if (alloc_size != prev_alloc_size) {
				const Error err = _realloc(alloc_size);
				if (err != OK) {
					return err;
				}
			}
		} else {
			if constexpr (!std::is_trivially_destructible_v<T>) {
				for (USize i = prev_size; i > p_size; i--) {
					_ptr[i - 1].~T(); // Last first.
				}
			}
			const USize alloc_size = _get_alloc_size(p_size);
			// A failed shrink keeps the larger block: the dropped elements are gone already,
			// so only the count of what is left is recorded.
			if (alloc_size != prev_alloc_size) {
				_realloc(alloc_size);
			}
		}
		*_get_size() = p_size;
		return OK;
	}

	USize alloc_size;
	FAIL_IF_V(!_get_alloc_size_checked(p_size, &alloc_size), ERR_OUT_OF_MEMORY);

	if (!_ptr) {
		const Error err = _alloc(alloc_size);
		if (err != OK) {
			return err;
		}
	} else {
		// Shared: fork. A temporary handle takes over this handle's reference to the block.
		const USize prev_size = *_get_size();
		CowData prev;
		prev._ptr = _ptr;
		_ptr = nullptr;

		const Error err = _alloc(alloc_size);
		if (err != OK) {
			return err; // prev releases the old reference.
		}

		const USize copy_size = MIN(prev_size, p_size);
		if constexpr (std::is_trivially_copyable_v<T>) {
			memcpy(static_cast<void *>(_ptr), prev._ptr, copy_size * sizeof(T));
		} else {
			for (USize i = 0; i < copy_size; i++) {
				new (static_cast<void *>(&_ptr[i])) T(prev._ptr[i]);
			}
		}
	}

	*_get_size() = p_size;
	return OK;
}

template <typename T>
typename CowData<T>::_Appended CowData<T>::_append_to_block(T *p_block, T p_elem) {
	CowData handle;
	handle._ptr = p_block;
	const USize index = USize(handle.size());
	const Error err = handle.template resize<!std::is_trivially_constructible_v<T>>(Size(index + 1));
	if (err == OK) {
		// The block is now the handle's own and the slot in range (as `resize` left it).
		handle._ptr[index] = std::move(p_elem);
	}
	const _Appended appended = { handle._ptr, err };
	handle._ptr = nullptr; // The caller's handle keeps the block.
	return appended;
}

template <typename T>
template <bool p_initialize>
Error CowData<T>::resize(Size p_size) {
	FAIL_IF_V(p_size < 0, ERR_INVALID_PARAMETER);

	const Size prev_size = size();
	if (p_size == prev_size) {
		return OK;
	}

	// Only owner growing within its capacity class: all _fork_allocate would do is record the
	// size (the common case of appending).
	if (p_size < prev_size || !_grow_in_place(USize(p_size - prev_size))) {
		const Error err = _fork_allocate(USize(p_size));
		if (err != OK) {
			return err;
		}
	}

	if constexpr (p_initialize) {
		if (p_size > prev_size) {
			_initialize(_ptr + prev_size, USize(p_size - prev_size));
		}
	}
	return OK;
}

template <typename T>
void CowData<T>::set(Size p_index, const T &p_elem) {
	FAIL_INDEX(p_index, size());
	if (_unshare() != OK) {
		return; // The fork ran out of memory and left this handle empty.
	}
	_ptr[p_index] = p_elem;
}

template <typename T>
Error CowData<T>::insert(Size p_pos, const T &p_val) {
	const Size new_size = size() + 1;
	FAIL_INDEX_V(p_pos, new_size, ERR_INVALID_PARAMETER);
	const Error err = resize(new_size);
	FAIL_IF_V(err, err);

	T *p = ptrw();
	if constexpr (std::is_trivially_copyable_v<T>) {
		memmove(static_cast<void *>(p + p_pos + 1), p + p_pos, USize(new_size - 1 - p_pos) * sizeof(T));
	} else {
		for (Size i = new_size - 1; i > p_pos; i--) {
			p[i] = std::move(p[i - 1]);
		}
	}
	p[p_pos] = p_val;
	return OK;
}

template <typename T>
void CowData<T>::remove_at(Size p_index) {
	FAIL_INDEX(p_index, size());
	T *p = ptrw();
	const Size len = size();
	if constexpr (std::is_trivially_copyable_v<T>) {
		if (len > 1) {
			memmove(static_cast<void *>(p + p_index), p + p_index + 1, USize(len - 1 - p_index) * sizeof(T));
		}
	} else {
		for (Size j = p_index; j < len - 1; j++) {
			p[j] = std::move(p[j + 1]);
		}
	}
	resize(len - 1);
}

template <typename T>
CowData<T>::CowData(std::initializer_list<T> p_init) {
	if (p_init.size() == 0 || _fork_allocate(p_init.size()) != OK) {
		return;
	}
	USize i = 0;
	for (const T &element : p_init) {
		new (static_cast<void *>(&_ptr[i++])) T(element);
	}
}
