#pragma once

// PagedAllocator: a pool of equally sized objects allocated page by page, with a stack of free
// slots; objects never move and a freed slot is the next one handed out. With `locked`, alloc,
// free, configure and destruction take the pool's spin lock (objects are constructed and
// destroyed outside it), so any thread may use it; without it, one thread at a time.

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/os/spin_lock.h"

#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>

template <typename T, bool locked = false, uint32_t default_page_size = 4096>
class PagedAllocator {
public:
	// Constructs an object from the arguments in a free slot. Null when the heap refuses a new
	// page (already reported).
	template <typename... Args>
	T *alloc(Args &&...p_args) {
		T *slot = nullptr;
		{
			_Guard guard(this);
			if (unlikely(allocs_available == 0) && !_add_page()) {
				return nullptr;
			}
			allocs_available--;
			slot = free_slot_pages[allocs_available >> slot_page_shift][allocs_available & slot_page_mask];
		}
		return memnew_placement(slot, T(std::forward<Args>(p_args)...));
	}

	// Destroys an object made by alloc and puts its slot on top of the free stack.
	void free(T *p_mem) {
		FAIL_IF_NULL(p_mem);
		if constexpr (!std::is_trivially_destructible_v<T>) {
			p_mem->~T();
		}
		bool stack_full;
		{
			_Guard guard(this);
			stack_full = allocs_available >= pages_allocated * page_size;
			if (!stack_full) {
				free_slot_pages[allocs_available >> slot_page_shift][allocs_available & slot_page_mask] = p_mem;
				allocs_available++;
			}
		}
		FAIL_IF_MSG(stack_full, "More objects freed than allocated.");
	}

	// Objects per page, rounded up to a power of two (1 ... 2^31); only before the first page.
	void configure(uint32_t p_page_size) {
		_Guard guard(this);
		FAIL_IF(page_pool != nullptr);
		FAIL_IF_MSG(p_page_size > (1u << 31), "The page size of a PagedAllocator is at most 2^31.");
		page_size = p_page_size <= 1 ? 1 : next_power_of_2(p_page_size);
		slot_page_mask = page_size - 1;
		slot_page_shift = uint32_t(shift_of_power_of_2(page_size));
	}

	// Frees every page when no object is in use.
	void _reset() {
		FAIL_IF(allocs_available < pages_allocated * page_size);
		_free_pages();
	}

	// Frees every page; with p_allow_unfreed also while objects are in use, which are then
	// dropped with their pages without running a destructor (for pools of plain records).
	void reset(bool p_allow_unfreed = false) {
		_Guard guard(this);
		if (!p_allow_unfreed) {
			FAIL_IF(allocs_available < pages_allocated * page_size);
		}
		_free_pages();
	}

	_FORCE_INLINE_ uint32_t get_page_size() const { return page_size; }
	_FORCE_INLINE_ uint32_t get_pages_allocated() const { return pages_allocated; }

	PagedAllocator() { configure(default_page_size); }
	explicit PagedAllocator(uint32_t p_page_size) { configure(p_page_size); }
	PagedAllocator(const PagedAllocator &) = delete;
	PagedAllocator &operator=(const PagedAllocator &) = delete;

	// Objects still in use keep every page alive (and are reported when leak reporting is on).
	~PagedAllocator() {
		_Guard guard(this);
		if (allocs_available < pages_allocated * page_size) {
			if (CoreGlobals::leak_reporting_enabled) {
				char *text = _leak_text();
				PRINT_ERROR(text ? text : LEAK_PREFIX);
				if (text) {
					Memory::free_static(text, false);
				}
			}
			return;
		}
		_free_pages();
	}

private:
	void _free_pages() {
		for (uint32_t i = 0; i < pages_allocated; i++) {
			Memory::free_static(page_pool[i], false);
			Memory::free_static(free_slot_pages[i], false);
		}
		if (page_pool) {
			Memory::free_static(page_pool, false);
			Memory::free_static(free_slot_pages, false);
		}
		page_pool = nullptr;
		free_slot_pages = nullptr;
		pages_allocated = 0;
		allocs_available = 0;
	}

	static_assert(default_page_size >= 1 && default_page_size <= (1u << 31));
	static_assert(alignof(T) <= alignof(max_align_t), "Pages come from the heap with its own alignment.");

	T **page_pool = nullptr;
	T ***free_slot_pages = nullptr;
	uint32_t pages_allocated = 0;
	uint32_t allocs_available = 0;
	uint32_t slot_page_shift = 0;
	uint32_t slot_page_mask = 0;
	uint32_t page_size = 0;
	SpinLock spin_lock;

	// Holds the spin lock for a scope when the allocator is locked.
	class _Guard {
	public:
		explicit _Guard(PagedAllocator *p_allocator) :
				allocator(p_allocator) {
			if constexpr (locked) {
				allocator->spin_lock.lock();
			}
		}
		~_Guard() {
			if constexpr (locked) {
				allocator->spin_lock.unlock();
			}
		}

	private:
		PagedAllocator *allocator;
	};

	// With the free stack empty: one more page, whose slots fill the stack (slot i at entry i).
	// The total number of slots stays within 32 bits, so the counts never wrap.
	bool _add_page() {
		const uint32_t page_index = pages_allocated;
		size_t page_bytes = 0;
		size_t slot_page_bytes = 0;
		FAIL_IF_V_MSG((uint64_t(page_index) + 1) * page_size > UINT32_MAX || !checked_size_mul(page_size, sizeof(T), page_bytes) || !checked_size_mul(page_size, sizeof(T *), slot_page_bytes),
				false, "Out of memory: PagedAllocator cannot hold another page.");

		T **new_page_pool = static_cast<T **>(Memory::realloc_static(page_pool, (size_t(page_index) + 1) * sizeof(T *), false));
		if (!new_page_pool) {
			return false;
		}
		page_pool = new_page_pool;
		T ***new_slot_pages = static_cast<T ***>(Memory::realloc_static(free_slot_pages, (size_t(page_index) + 1) * sizeof(T **), false));
		if (!new_slot_pages) {
			return false;
		}
		free_slot_pages = new_slot_pages;
		T *page = static_cast<T *>(Memory::alloc_static(page_bytes, false));
		if (!page) {
			return false;
		}
		T **slot_page = static_cast<T **>(Memory::alloc_static(slot_page_bytes, false));
		if (!slot_page) {
			Memory::free_static(page, false);
			return false;
		}
		page_pool[page_index] = page;
		free_slot_pages[page_index] = slot_page;
		for (uint32_t i = 0; i < page_size; i++) {
			free_slot_pages[0][i] = &page[i];
		}
		pages_allocated = page_index + 1;
		allocs_available += page_size;
		return true;
	}

	static constexpr char LEAK_PREFIX[] = "Pages in use exist at exit in PagedAllocator: ";

	// The leak report: the prefix and the element type's run-time type name. Null when the
	// heap refuses the text.
	static char *_leak_text() {
		const char *type_name = typeid(T).name();
		const size_t name_length = strlen(type_name);
		char *text = static_cast<char *>(Memory::alloc_static(sizeof(LEAK_PREFIX) + name_length, false));
		if (text) {
			memcpy(text, LEAK_PREFIX, sizeof(LEAK_PREFIX) - 1);
			memcpy(text + sizeof(LEAK_PREFIX) - 1, type_name, name_length + 1);
		}
		return text;
	}
};
