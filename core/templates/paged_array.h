#pragma once

// PagedArray: an append-only array of plain values stored in fixed-size pages borrowed from a
// shared PagedArrayPool, so that growing never copies elements and per-frame lists refill
// without allocating. The pool hands out and takes back pages under its spin lock, so arrays on
// different threads may share one pool; each PagedArray is used by one thread at a time.

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/os/spin_lock.h"

#include <type_traits>

template <typename T>
class PagedArrayPool {
public:
	// Returned by take_page when no page can be had (the heap refused it).
	static constexpr uint32_t INVALID_PAGE_ID = UINT32_MAX;

	// The id of a page of page_size elements (contents not initialised), taken from the free
	// stack or newly allocated. Pages are never freed before the pool is destroyed.
	uint32_t take_page() {
		spin_lock.lock();
		if (pages_available == 0 && !_add_page()) {
			spin_lock.unlock();
			return INVALID_PAGE_ID;
		}
		pages_available--;
		const uint32_t page_id = available_pages[pages_available];
		spin_lock.unlock();
		return page_id;
	}

	// Gives a page taken with take_page back to the free stack.
	void return_page(uint32_t p_page_id) {
		spin_lock.lock();
		available_pages[pages_available] = p_page_id;
		pages_available++;
		spin_lock.unlock();
	}

	// Under the lock: another thread's take_page may be moving the page table.
	_FORCE_INLINE_ T *get_page(uint32_t p_page_id) const {
		spin_lock.lock();
		T *page = pages[p_page_id];
		spin_lock.unlock();
		return page;
	}
	_FORCE_INLINE_ uint32_t get_page_size() const { return page_size; }
	_FORCE_INLINE_ uint32_t get_pages_allocated() const { return pages_allocated; }
	_FORCE_INLINE_ uint32_t get_pages_available() const { return pages_available; }

	// p_page_size is rounded up to a power of two (at least 1, at most 2^31).
	explicit PagedArrayPool(uint32_t p_page_size = 4096) {
		page_size = p_page_size <= 1 ? 1 : (p_page_size > (1u << 31) ? (1u << 31) : next_power_of_2(p_page_size));
	}
	PagedArrayPool(const PagedArrayPool &) = delete;
	PagedArrayPool &operator=(const PagedArrayPool &) = delete;

	~PagedArrayPool() {
		FAIL_IF_MSG(pages_available < pages_allocated, "Pages in use exist at exit in PagedArrayPool");
		for (uint32_t i = 0; i < pages_allocated; i++) {
			Memory::free_static(pages[i], false);
		}
		if (pages) {
			Memory::free_static(pages, false);
			Memory::free_static(available_pages, false);
		}
	}

private:
	static_assert(std::is_trivially_destructible_v<T>, "PagedArray holds plain values only.");
	static_assert(alignof(T) <= alignof(max_align_t), "Pages come from the heap with its own alignment.");

	T **pages = nullptr;
	uint32_t pages_allocated = 0;
	uint32_t *available_pages = nullptr;
	uint32_t pages_available = 0;
	uint32_t page_size = 0;
	SpinLock spin_lock;

	// Under the lock, with the free stack empty: one more page, its id on the stack.
	bool _add_page() {
		const uint32_t page_id = pages_allocated;
		size_t page_bytes = 0;
		if (page_id == INVALID_PAGE_ID || !checked_size_mul(page_size, sizeof(T), page_bytes)) {
			PRINT_ERROR("Out of memory: PagedArrayPool cannot hold another page.");
			return false;
		}
		T **new_pages = static_cast<T **>(Memory::realloc_static(pages, (size_t(page_id) + 1) * sizeof(T *), false));
		if (!new_pages) {
			return false;
		}
		pages = new_pages;
		uint32_t *new_available = static_cast<uint32_t *>(Memory::realloc_static(available_pages, (size_t(page_id) + 1) * sizeof(uint32_t), false));
		if (!new_available) {
			return false;
		}
		available_pages = new_available;
		T *page = static_cast<T *>(Memory::alloc_static(page_bytes, false));
		if (!page) {
			return false;
		}
		pages[page_id] = page;
		available_pages[0] = page_id;
		pages_available = 1;
		pages_allocated = page_id + 1;
		return true;
	}
};

template <typename T>
class PagedArray {
public:
	_FORCE_INLINE_ T &operator[](uint64_t p_index) {
		CRASH_UNSIGNED_INDEX(p_index, count);
		return page_data[p_index >> in_page_shift][p_index & in_page_mask];
	}
	_FORCE_INLINE_ const T &operator[](uint64_t p_index) const {
		CRASH_UNSIGNED_INDEX(p_index, count);
		return page_data[p_index >> in_page_shift][p_index & in_page_mask];
	}

	_FORCE_INLINE_ uint64_t size() const { return count; }
	_FORCE_INLINE_ bool is_empty() const { return count == 0; }

	_FORCE_INLINE_ void push_back(const T &p_value) {
		if (unlikely((count & in_page_mask) == 0)) {
			const uint64_t pages_used = count >> in_page_shift;
			if (pages_used + 1 > max_pages_used) {
				FAIL_IF_NULL(page_pool);
				if (!_grow_page_tables(pages_used + 1)) {
					return;
				}
			}
			if (!_append_page(uint32_t(pages_used))) {
				return;
			}
		}
		page_data[count >> in_page_shift][count & in_page_mask] = p_value;
		count++;
	}

	// Removes the last element; a page it empties goes back to the pool.
	_FORCE_INLINE_ void pop_back() {
		FAIL_IF(count == 0);
		count--;
		if ((count & in_page_mask) == 0) {
			page_pool->return_page(page_id_table[count >> in_page_shift]);
		}
	}

	// Moves every element of p_array (which must use the same pool) into this array, in no
	// particular order, moving whole pages where it can; p_array ends empty.
	void merge_unordered(PagedArray<T> &p_array) {
		FAIL_IF(page_pool != p_array.page_pool);
		if (p_array.count == 0 || &p_array == this) {
			return;
		}
		const uint64_t our_pages = _pages_in_use();
		const uint64_t their_pages = p_array._pages_in_use();
		if (our_pages + their_pages > max_pages_used && !_grow_page_tables(our_pages + their_pages)) {
			return;
		}

		// Their full pages join ours; the partial pages (ours and theirs) are set aside.
		const uint64_t our_full = count >> in_page_shift;
		const uint64_t their_full = p_array.count >> in_page_shift;
		_PartialPage fill = _partial_page(our_full, count & in_page_mask);
		_PartialPage other = p_array._partial_page(their_full, p_array.count & in_page_mask);
		for (uint64_t i = 0; i < their_full; i++) {
			page_data[our_full + i] = p_array.page_data[i];
			page_id_table[our_full + i] = p_array.page_id_table[i];
		}
		uint64_t slot = our_full + their_full;

		// One partial page is filled from the end of the other; an emptied page goes back.
		if (!fill.data) {
			fill = other;
			other = _PartialPage();
		}
		if (other.data) {
			const uint64_t page_size = uint64_t(in_page_mask) + 1;
			while (other.count > 0 && fill.count < page_size) {
				fill.data[fill.count++] = other.data[--other.count];
			}
			if (other.count == 0) {
				page_pool->return_page(other.id);
				other = _PartialPage();
			}
		}
		// Now fill is full or the only partial page left; other, if any, is the last page.
		if (fill.data) {
			page_data[slot] = fill.data;
			page_id_table[slot] = fill.id;
			slot++;
		}
		if (other.data) {
			page_data[slot] = other.data;
			page_id_table[slot] = other.id;
		}
		count += p_array.count;
		p_array.count = 0;
	}

	// Gives the pages back to the pool; the page tables stay for the next fill.
	void clear() {
		const uint64_t pages_used = _pages_in_use();
		for (uint64_t i = 0; i < pages_used; i++) {
			page_pool->return_page(page_id_table[i]);
		}
		count = 0;
	}

	// clear, then frees the page tables.
	void reset() {
		clear();
		if (page_data) {
			Memory::free_static(page_data, false);
			Memory::free_static(page_id_table, false);
			page_data = nullptr;
			page_id_table = nullptr;
		}
		max_pages_used = 0;
	}

	// Set once, before the first element.
	void set_page_pool(PagedArrayPool<T> *p_page_pool) {
		FAIL_IF(max_pages_used > 0);
		page_pool = p_page_pool;
		if (p_page_pool) {
			in_page_mask = p_page_pool->get_page_size() - 1;
			in_page_shift = uint32_t(shift_of_power_of_2(p_page_pool->get_page_size()));
		} else {
			in_page_mask = 0;
			in_page_shift = 0;
		}
	}

	PagedArray() = default;
	PagedArray(const PagedArray &) = delete;
	PagedArray &operator=(const PagedArray &) = delete;
	~PagedArray() { reset(); }

private:
	PagedArrayPool<T> *page_pool = nullptr;
	T **page_data = nullptr;
	uint32_t *page_id_table = nullptr;
	uint32_t max_pages_used = 0;
	uint32_t in_page_shift = 0;
	uint32_t in_page_mask = 0;
	uint64_t count = 0;

	struct _PartialPage {
		T *data = nullptr;
		uint32_t id = 0;
		uint64_t count = 0;
	};

	// The page at p_slot when it holds p_count (> 0) elements, or no page.
	_PartialPage _partial_page(uint64_t p_slot, uint64_t p_count) const {
		_PartialPage page;
		if (p_count > 0) {
			page.data = page_data[p_slot];
			page.id = page_id_table[p_slot];
			page.count = p_count;
		}
		return page;
	}

	_FORCE_INLINE_ uint64_t _pages_in_use() const { return count == 0 ? 0 : ((count - 1) >> in_page_shift) + 1; }

	// The page tables double (from 1) until they hold p_pages entries.
	bool _grow_page_tables(uint64_t p_pages) {
		uint64_t new_max = max_pages_used == 0 ? 1 : max_pages_used;
		while (new_max < p_pages) {
			new_max *= 2;
		}
		FAIL_IF_V_MSG(new_max > UINT32_MAX, false, "Out of memory: the page table of a PagedArray cannot grow further.");
		T **new_data = static_cast<T **>(Memory::realloc_static(page_data, size_t(new_max) * sizeof(T *), false));
		if (!new_data) {
			return false;
		}
		page_data = new_data;
		uint32_t *new_ids = static_cast<uint32_t *>(Memory::realloc_static(page_id_table, size_t(new_max) * sizeof(uint32_t), false));
		if (!new_ids) {
			return false;
		}
		page_id_table = new_ids;
		max_pages_used = uint32_t(new_max);
		return true;
	}

	bool _append_page(uint32_t p_slot) {
		const uint32_t page_id = page_pool->take_page();
		if (page_id == PagedArrayPool<T>::INVALID_PAGE_ID) {
			return false;
		}
		page_data[p_slot] = page_pool->get_page(page_id);
		page_id_table[p_slot] = page_id;
		return true;
	}
};
