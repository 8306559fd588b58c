#pragma once

// The engine's heap layer: every allocation goes through `Memory` (a thin layer over the C heap)
// and every object and array is created and destroyed with the patterns below
// (memnew / memdelete / memnew_arr / memdelete_arr). No shared state: as thread-safe as the C heap.
//
//   Foo *f = memnew(Foo(1, 2));     // or new_object<Foo>(1, 2)
//   memdelete(f);                   // delete_object(f)
//   int *a = memnew_arr(int, 10);   // memnew_arr_template<int>(10); null for 0
//   memdelete_arr(a);               // delete_array(a)

#include "core/errors/error_macros.h"

#include <new>
#include <type_traits>

class Object;

class Memory {
public:
	// Padded blocks carry a 16-byte header in front of the caller's data: the requested size at
	// offset 0 and, for arrays, the element count at offset 8.
	static constexpr size_t PAD_ALIGN = 16;
	static constexpr size_t SIZE_OFFSET = 0;
	static constexpr size_t ELEMENT_OFFSET = 8;
	static constexpr size_t DATA_OFFSET = 16;

	// A block of p_bytes (zero-filled when p_ensure_zero), or null with a report on failure.
	template <bool p_ensure_zero = false>
	static void *alloc_static(size_t p_bytes, bool p_pad_align = false);
	// Resizes a block allocated with the same p_pad_align; a null p_memory allocates. On failure
	// returns null and the old block stays allocated and owned by the caller.
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	static void free_static(void *p_ptr, bool p_pad_align = false);

	// p_alignment must be a power of two. Free with free_aligned_static only.
	static void *alloc_aligned_static(size_t p_bytes, size_t p_alignment);
	static void free_aligned_static(void *p_memory);

	// The layer keeps no accounting: both are always 0.
	static uint64_t get_mem_usage();
	static uint64_t get_mem_max_usage();

	// Test support: a function told the size of every block the layer hands out (alloc,
	// realloc, aligned alloc), so that a test can check that an operation allocates nothing.
	// Null, the default, tells nobody. Set it only while no other thread allocates.
	typedef void (*AllocationObserver)(size_t p_bytes);
	static void set_allocation_observer(AllocationObserver p_observer);

	// The header fields of a padded block.
	_FORCE_INLINE_ static uint64_t *get_size_ptr(void *p_padded_ptr) {
		return reinterpret_cast<uint64_t *>(static_cast<uint8_t *>(p_padded_ptr) - DATA_OFFSET + SIZE_OFFSET);
	}
	_FORCE_INLINE_ static uint64_t *get_element_count_ptr(void *p_padded_ptr) {
		return reinterpret_cast<uint64_t *>(static_cast<uint8_t *>(p_padded_ptr) - DATA_OFFSET + ELEMENT_OFFSET);
	}
};

// Allocator policy for containers that take one (List, PagedAllocator, ...).
class DefaultAllocator {
public:
	_FORCE_INLINE_ static void *alloc(size_t p_memory) { return Memory::alloc_static(p_memory, false); }
	_FORCE_INLINE_ static void free(void *p_ptr) { Memory::free_static(p_ptr, false); }
};

// Engine forms of operator new. Both are noexcept, so a failed allocation yields null and no
// constructor runs. Beware: `new (p) T` with p a `char *` picks the description form (it takes
// a `const char *`) instead of placement new; cast the place to `void *` (memnew_placement does).
void *operator new(size_t p_size, const char *p_description) noexcept; // Unpadded; description ignored.
void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept; // Calls p_allocfunc.
// Matching deletes, only called if a constructor could throw (never with -fno-exceptions).
void operator delete(void *p_mem, const char *p_description) noexcept;
void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size)) noexcept;

// Object hooks of the creation and destruction patterns (object model).
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);

template <typename T>
_ALWAYS_INLINE_ T *_post_initialize(T *p_obj) {
	if constexpr (std::is_base_of_v<Object, T>) {
		if (p_obj) {
			postinitialize_handler(p_obj);
		}
	}
	return p_obj;
}

#define memnew(m_class) _post_initialize(new ("") m_class)
#define memnew_allocator(m_class, m_allocator) _post_initialize(new (m_allocator::alloc) m_class)
#define memnew_placement(m_placement, m_class) _post_initialize(new (static_cast<void *>(m_placement)) m_class)

// Function form of memnew: new_object<Foo>(args...).
template <typename T, typename... Args>
_ALWAYS_INLINE_ T *new_object(Args &&...p_args) {
	return _post_initialize(new ("") T(std::forward<Args>(p_args)...));
}

// Destroys and frees an object made with memnew. Objects whose pre-delete hook refuses stay
// alive and allocated.
template <typename T>
void memdelete(T *p_class) {
	if constexpr (std::is_base_of_v<Object, T>) {
		if (!predelete_handler(p_class)) {
			return;
		}
	}
	void *block = p_class;
	if constexpr (std::is_polymorphic_v<T>) {
		// The most derived object may not start at p_class (several bases).
		block = dynamic_cast<void *>(p_class);
	}
	if constexpr (!std::is_trivially_destructible_v<T>) {
		p_class->~T();
	}
	Memory::free_static(block, false);
}

template <typename T, typename A>
void memdelete_allocator(T *p_class) {
	if constexpr (std::is_base_of_v<Object, T>) {
		if (!predelete_handler(p_class)) {
			return;
		}
	}
	if constexpr (!std::is_trivially_destructible_v<T>) {
		p_class->~T();
	}
	A::free(p_class);
}

template <typename T>
_ALWAYS_INLINE_ void delete_object(T *p_class) {
	memdelete(p_class);
}

#define memdelete_notnull(m_v) \
	if (m_v) {                 \
		memdelete(m_v);        \
	}                          \
	else((void)0)

// Count 0 gives null without allocating. Otherwise a padded block with the count in its header,
// elements constructed in index order. Null (nothing constructed) when the size overflows or
// the heap fails.
template <typename T>
T *memnew_arr_template(size_t p_elements) {
	if (p_elements == 0) {
		return nullptr;
	}
	size_t len;
	FAIL_IF_V_MSG(!checked_size_mul(sizeof(T), p_elements, len), nullptr, "Array allocation size overflows.");
	uint64_t *mem = static_cast<uint64_t *>(Memory::alloc_static(len, true));
	FAIL_IF_NULL_V(mem, nullptr);

	*Memory::get_element_count_ptr(mem) = p_elements;
	T *elems = reinterpret_cast<T *>(mem);
	if constexpr (!std::is_trivially_constructible_v<T>) {
		for (size_t i = 0; i < p_elements; i++) {
			new (static_cast<void *>(&elems[i])) T;
		}
	}
	return elems;
}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

// Element count of an array made with memnew_arr.
template <typename T>
size_t memarr_len(const T *p_class) {
	return *Memory::get_element_count_ptr(const_cast<T *>(p_class));
}

// Destroys the elements in index order and frees an array made with memnew_arr.
template <typename T>
void memdelete_arr(T *p_class) {
	if constexpr (!std::is_trivially_destructible_v<T>) {
		const uint64_t count = *Memory::get_element_count_ptr(p_class);
		for (uint64_t i = 0; i < count; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static(p_class, true);
}

template <typename T>
_ALWAYS_INLINE_ void delete_array(T *p_class) {
	memdelete_arr(p_class);
}
