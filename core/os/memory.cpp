/*
 * Implements the engine's allocation calls on top of the C heap. Blocks come in three layouts:
 * plain, padded with a header, and aligned with a stored distance. Nothing in a block tells them
 * apart, so each must be released by the matching call and flag.
 */
#include "core/os/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// Relaxed: a test sets it before the allocations it watches, on the thread that makes them.
static std::atomic<Memory::AllocationObserver> memory_allocation_observer{ nullptr };

// Runs before the heap is asked, with the caller's byte count, so neither padding nor alignment
// slack is included.
static _FORCE_INLINE_ void memory_tell_observer(size_t p_bytes) {
	const Memory::AllocationObserver observer = memory_allocation_observer.load(std::memory_order_relaxed);
	if (unlikely(observer != nullptr)) {
		observer(p_bytes);
	}
}

void Memory::set_allocation_observer(AllocationObserver p_observer) {
	memory_allocation_observer.store(p_observer, std::memory_order_relaxed);
}

void *operator new(size_t p_size, const char *p_description) noexcept {
	(void)p_description;
	return Memory::alloc_static(p_size, false);
}

void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept {
	return p_allocfunc(p_size);
}

void operator delete(void *p_mem, const char *p_description) noexcept {
	(void)p_description;
	Memory::free_static(p_mem, false);
}

void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size)) noexcept {
	(void)p_allocfunc;
	Memory::free_static(p_mem, false);
}

template <bool p_ensure_zero>
void *Memory::alloc_static(size_t p_bytes, bool p_pad_align) {
	memory_tell_observer(p_bytes);
	size_t total = p_bytes;
	if (p_pad_align) {
		// Without the check, a request of SIZE_MAX - 7 plus 16 would wrap to 8 and yield a block
		// smaller than its own header.
		FAIL_IF_V_MSG(!checked_size_add(p_bytes, PAD_ALIGN, total), nullptr, "Allocation size overflows.");
	}

	void *mem;
	if constexpr (p_ensure_zero) {
		mem = calloc(1, total);
	} else {
		mem = malloc(total);
	}
	FAIL_IF_NULL_V(mem, nullptr);

	if (p_pad_align) {
		// A padded request for 24 bytes takes 40, stores 24 at the start and returns the address
		// 16 bytes in.
		uint8_t *s8 = static_cast<uint8_t *>(mem);
		*reinterpret_cast<uint64_t *>(s8 + SIZE_OFFSET) = p_bytes;
		return s8 + DATA_OFFSET;
	}
	return mem;
}

template void *Memory::alloc_static<true>(size_t p_bytes, bool p_pad_align);
template void *Memory::alloc_static<false>(size_t p_bytes, bool p_pad_align);

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align) {
	if (p_memory == nullptr) {
		return alloc_static<false>(p_bytes, p_pad_align);
	}
	// Placed after the null case, where alloc_static has already told the observer.
	memory_tell_observer(p_bytes);

	uint8_t *mem = static_cast<uint8_t *>(p_memory);
	if (p_pad_align) {
		mem -= DATA_OFFSET;
		if (p_bytes == 0) {
			free(mem);
			return nullptr;
		}
		size_t total;
		FAIL_IF_V_MSG(!checked_size_add(p_bytes, PAD_ALIGN, total), nullptr, "Allocation size overflows.");
		// realloc keeps the old header's bytes, so an array's element count survives and only the
		// size is rewritten.
		mem = static_cast<uint8_t *>(realloc(mem, total));
		FAIL_IF_NULL_V(mem, nullptr);
		*reinterpret_cast<uint64_t *>(mem + SIZE_OFFSET) = p_bytes;
		return mem + DATA_OFFSET;
	}

	mem = static_cast<uint8_t *>(realloc(mem, p_bytes));
	// Null for zero bytes can be a normal realloc result, so only a non-zero request counts as
	// failed.
	FAIL_IF_V(mem == nullptr && p_bytes > 0, nullptr);
	return mem;
}

void Memory::free_static(void *p_ptr, bool p_pad_align) {
	FAIL_IF_NULL(p_ptr);
	uint8_t *mem = static_cast<uint8_t *>(p_ptr);
	if (p_pad_align) {
		mem -= DATA_OFFSET;
	}
	free(mem);
}

void *Memory::alloc_aligned_static(size_t p_bytes, size_t p_alignment) {
	memory_tell_observer(p_bytes);
	// Room for the data, the worst-case shift to the alignment, and the 32-bit distance.
	size_t total;
	FAIL_IF_V_MSG(!checked_size_add(p_bytes, p_alignment - 1 + sizeof(uint32_t), total), nullptr, "Allocation size overflows.");
	void *p1 = malloc(total);
	if (p1 == nullptr) {
		return nullptr;
	}
	const uintptr_t start = reinterpret_cast<uintptr_t>(p1);
	// Adding 4 first guarantees room for the distance in front of the data. With start 0x1010 and
	// alignment 64 the sum 0x1053 rounds down to 0x1040, so the distance is 48 and sits at 0x103C.
	const uintptr_t aligned = (start + sizeof(uint32_t) + p_alignment - 1) & ~uintptr_t(p_alignment - 1);
	void *p2 = reinterpret_cast<void *>(aligned);
	const uint32_t distance = uint32_t(aligned - start);
	memcpy(static_cast<uint8_t *>(p2) - sizeof(uint32_t), &distance, sizeof(distance));
	return p2;
}

void Memory::free_aligned_static(void *p_memory) {
	uint32_t distance;
	memcpy(&distance, static_cast<uint8_t *>(p_memory) - sizeof(uint32_t), sizeof(distance));
	free(static_cast<uint8_t *>(p_memory) - distance);
}

uint64_t Memory::get_mem_usage() {
	return 0;
}

uint64_t Memory::get_mem_max_usage() {
	return 0;
}
