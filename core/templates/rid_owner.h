#pragma once

// RID_Alloc: the store behind every server's RID handles. Objects live in fixed chunks of
// slots that never move; each slot carries a 32-bit validator, so a handle becomes a pointer
// with one division and one comparison, and a stale or forged handle is recognised.
// Thread contract: with THREAD_SAFE, allocation and freeing take the allocator's mutex while
// lookups take no lock (they read the slot count, chunk pointers and validators with acquire
// loads that pair with the release stores of the writers); the owner must not free a handle
// while another thread still uses its object. Without THREAD_SAFE, one thread at a time.
// RID_Owner (objects by value) and RID_PtrOwner (object pointers) wrap it for the servers.

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/templates/rid.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <type_traits>
#include <typeinfo>

class RID_AllocBase {
public:
	// Shared by every allocator; the validators come from its increments.
	static inline std::atomic<uint64_t> base_id{ 1 };

	virtual ~RID_AllocBase() = default;

protected:
	static constexpr uint32_t FREE_CHECK = 0xFFFFFFFF; // A slot that holds nothing.
	static constexpr uint32_t UNINITIALIZED_BIT = 0x80000000; // Allocated, object not built yet.
	static constexpr uint32_t VALIDATOR_MASK = 0x7FFFFFFF;

	// A new validator in 1 ... 2147483646. The value 2147483647 is skipped: with the
	// uninitialised bit it would read as a free slot.
	static uint32_t _gen_validator() {
		while (true) {
			const uint64_t n = base_id.fetch_add(1, std::memory_order_relaxed) + 1;
			const uint32_t validator = uint32_t(n % 2147483647) + 1;
			if (likely(validator != VALIDATOR_MASK)) {
				return validator;
			}
		}
	}

	// Prints "ERROR: <count> RID allocations of type '<type>' were leaked at exit." when leak
	// reporting is on.
	static void _report_leaks(uint32_t p_count, const char *p_type);
};

template <typename T, bool THREAD_SAFE = false>
class RID_Alloc : public RID_AllocBase {
public:
	explicit RID_Alloc(uint32_t p_target_chunk_byte_size = 65536, uint32_t p_maximum_number_of_elements = 262144) {
		slots_per_chunk = sizeof(T) > p_target_chunk_byte_size ? 1 : uint32_t(p_target_chunk_byte_size / sizeof(T));
		if constexpr (THREAD_SAFE) {
			// Allocated in full so that lock-free readers never see the arrays move.
			max_chunks = p_maximum_number_of_elements / slots_per_chunk + 1;
			chunks = static_cast<Slot **>(Memory::alloc_static<true>(sizeof(Slot *) * max_chunks));
			free_index_chunks = static_cast<uint32_t **>(Memory::alloc_static<true>(sizeof(uint32_t *) * max_chunks));
			if (chunks == nullptr || free_index_chunks == nullptr) {
				max_chunks = 0; // Every allocation is then refused.
			}
		}
	}

	RID_Alloc(const RID_Alloc &) = delete;
	RID_Alloc &operator=(const RID_Alloc &) = delete;

	~RID_Alloc() override {
		if (slots_in_use != 0) {
			_report_leaks(slots_in_use, description ? description : typeid(T).name());
		}
		const uint32_t chunk_count = slots_created / slots_per_chunk;
		for (uint32_t i = 0; i < chunk_count; i++) {
			Memory::free_static(chunks[i]);
			Memory::free_static(free_index_chunks[i]);
		}
		if (chunks != nullptr) {
			Memory::free_static(chunks);
		}
		if (free_index_chunks != nullptr) {
			Memory::free_static(free_index_chunks);
		}
	}

	// A handle for a copy of p_value.
	RID create_handle(const T &p_value) {
		RID rid = _allocate_rid();
		if (rid.is_valid()) {
			initialize_rid(rid, p_value);
		}
		return rid;
	}

	// A handle whose object is built later with initialize_rid.
	RID reserve_handle() { return _allocate_rid(); }

	// Builds the object of a handle from reserve_handle. The object is complete before the slot
	// reads as initialised to other threads.
	void initialize_rid(const RID &p_rid, const T &p_value) {
		uint32_t initialized_check = 0;
		T *mem = get_or_null(p_rid, true, initialized_check);
		FAIL_IF_NULL(mem);
		new (mem) T(p_value);
		_store_check(_slot_of(p_rid.get_local_index()), initialized_check);
	}

	// The object of a handle, or null for the null handle, a stale handle or a foreign one.
	// With p_initialize, marks a reserved slot initialised and returns its (unbuilt) storage.
	_FORCE_INLINE_ T *get_or_null(const RID &p_rid, bool p_initialize = false) {
		uint32_t initialized_check = 0;
		T *mem = get_or_null(p_rid, p_initialize, initialized_check);
		if (p_initialize && mem != nullptr) {
			_store_check(_slot_of(p_rid.get_local_index()), initialized_check);
		}
		return mem;
	}

	// True when the handle names a slot of this allocator that is allocated (built or not).
	bool owns(const RID &p_rid) const {
		if (p_rid.is_null()) {
			return false;
		}
		if constexpr (THREAD_SAFE) {
			mutex.lock();
		}
		const uint32_t idx = p_rid.get_local_index();
		bool owned = false;
		if (idx < _load_slots_created()) {
			const uint32_t check = _load_check(_slot_of(idx));
			owned = check != FREE_CHECK && (check & VALIDATOR_MASK) == p_rid.get_validator();
		}
		if constexpr (THREAD_SAFE) {
			mutex.unlock();
		}
		return owned;
	}

	// Destroys the object and returns its slot (the next one handed out).
	void free(const RID &p_rid) {
		if constexpr (THREAD_SAFE) {
			mutex.lock();
		}
		const uint32_t idx = p_rid.get_local_index();
		if (unlikely(idx >= slots_created)) {
			_unlock();
			FAIL_ALWAYS();
		}
		Slot &slot = _slot_of(idx);
		const uint32_t check = _load_check(slot);
		if (unlikely(check & UNINITIALIZED_BIT)) {
			_unlock();
			FAIL_ALWAYS_MSG("Attempted to free an uninitialized or invalid RID");
		} else if (unlikely(check != p_rid.get_validator())) {
			_unlock();
			FAIL_ALWAYS();
		}
		if constexpr (!std::is_trivially_destructible_v<T>) {
			slot.get()->~T();
		}
		_store_check(slot, FREE_CHECK);
		slots_in_use--;
		free_index_chunks[slots_in_use / slots_per_chunk][slots_in_use % slots_per_chunk] = idx;
		_unlock();
	}

	// Pointer-owning form: stores a new pointer in the handle's slot.
	void replace(const RID &p_rid, T p_new_ptr)
		requires std::is_pointer_v<T>
	{
		T *ptr = get_or_null(p_rid);
		FAIL_IF_NULL(ptr);
		*ptr = p_new_ptr;
	}

	_FORCE_INLINE_ uint32_t get_rid_count() const { return slots_in_use; }

	// Writes the handle of every allocated slot (in slot order) to p_rid_buffer, which must hold
	// get_rid_count() handles.
	void fill_owned_buffer(RID *p_rid_buffer) const {
		uint32_t count = 0;
		_for_each_owned([&](const RID &p_rid) { p_rid_buffer[count++] = p_rid; });
	}

	// Appends the handle of every allocated slot (in slot order) with push_back.
	template <typename TList>
	void get_owned_list(TList *p_owned) const {
		_for_each_owned([&](const RID &p_rid) { p_owned->push_back(p_rid); });
	}

	// The kind of object, named in the limit and leak messages; the text must outlive the
	// allocator.
	void set_description(const char *p_description) { description = p_description; }
	const char *get_description() const { return description; }

private:
	struct Slot {
		alignas(T) unsigned char data[sizeof(T)];
		uint32_t check_value;

		_FORCE_INLINE_ T *get() { return std::launder(reinterpret_cast<T *>(data)); }
	};

	Slot **chunks = nullptr;
	uint32_t **free_index_chunks = nullptr;
	uint32_t slots_per_chunk = 0;
	uint32_t slots_created = 0;
	uint32_t slots_in_use = 0;
	uint32_t max_chunks = 0;
	const char *description = nullptr;
	mutable Mutex mutex;

	_FORCE_INLINE_ void _unlock() {
		if constexpr (THREAD_SAFE) {
			mutex.unlock();
		}
	}

	_FORCE_INLINE_ uint32_t _load_slots_created() const {
		return std::atomic_ref<uint32_t>(const_cast<uint32_t &>(slots_created)).load(std::memory_order_acquire);
	}

	// The slot of an index below the slot count (its chunk pointer read with acquire).
	_FORCE_INLINE_ Slot &_slot_of(uint32_t p_index) const {
		Slot *chunk = std::atomic_ref<Slot *>(chunks[p_index / slots_per_chunk]).load(std::memory_order_acquire);
		return chunk[p_index % slots_per_chunk];
	}

	_FORCE_INLINE_ static uint32_t _load_check(Slot &p_slot) {
		return std::atomic_ref<uint32_t>(p_slot.check_value).load(std::memory_order_acquire);
	}
	_FORCE_INLINE_ static void _store_check(Slot &p_slot, uint32_t p_check) {
		std::atomic_ref<uint32_t>(p_slot.check_value).store(p_check, std::memory_order_release);
	}

	// The lookup behind both public forms; with p_initialize the slot's initialised check value
	// goes to r_initialized_check for the caller to store once the object is built.
	_FORCE_INLINE_ T *get_or_null(const RID &p_rid, bool p_initialize, uint32_t &r_initialized_check) {
		if (p_rid.is_null()) {
			return nullptr;
		}
		const uint32_t idx = p_rid.get_local_index();
		if (unlikely(idx >= _load_slots_created())) {
			return nullptr;
		}
		Slot &slot = _slot_of(idx);
		const uint32_t validator = p_rid.get_validator();
		const uint32_t check = _load_check(slot);
		if (p_initialize) {
			if (unlikely(!(check & UNINITIALIZED_BIT))) {
				FAIL_ALWAYS_V_MSG(nullptr, "Initializing already initialized RID");
			}
			if (unlikely((check & VALIDATOR_MASK) != validator || check == FREE_CHECK)) {
				FAIL_ALWAYS_V_MSG(nullptr, "Attempting to initialize the wrong RID");
			}
			r_initialized_check = check & VALIDATOR_MASK;
			return slot.get();
		}
		if (unlikely(check != validator)) {
			if ((check & UNINITIALIZED_BIT) && check != FREE_CHECK) {
				FAIL_ALWAYS_V_MSG(nullptr, "Attempting to use an uninitialized RID");
			}
			return nullptr;
		}
		return slot.get();
	}

	// Adds a chunk of free slots; false when the limit is reached or the heap refuses.
	bool _add_chunk() {
		const uint32_t chunk_index = slots_in_use / slots_per_chunk;
		if constexpr (THREAD_SAFE) {
			if (chunk_index >= max_chunks) {
				return false;
			}
		} else {
			Slot **new_chunks = static_cast<Slot **>(Memory::realloc_static(chunks, sizeof(Slot *) * (chunk_index + 1)));
			if (new_chunks == nullptr) {
				return false;
			}
			chunks = new_chunks;
			uint32_t **new_free_index_chunks = static_cast<uint32_t **>(Memory::realloc_static(free_index_chunks, sizeof(uint32_t *) * (chunk_index + 1)));
			if (new_free_index_chunks == nullptr) {
				return false;
			}
			free_index_chunks = new_free_index_chunks;
		}
		Slot *chunk = static_cast<Slot *>(Memory::alloc_static(sizeof(Slot) * slots_per_chunk));
		uint32_t *free_chunk = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * slots_per_chunk));
		if (chunk == nullptr || free_chunk == nullptr) {
			if (chunk != nullptr) {
				Memory::free_static(chunk);
			}
			if (free_chunk != nullptr) {
				Memory::free_static(free_chunk);
			}
			return false;
		}
		for (uint32_t i = 0; i < slots_per_chunk; i++) {
			chunk[i].check_value = FREE_CHECK;
			free_chunk[i] = slots_in_use + i;
		}
		free_index_chunks[chunk_index] = free_chunk;
		// Publish the chunk before the slot count that makes readers look at it.
		std::atomic_ref<Slot *>(chunks[chunk_index]).store(chunk, std::memory_order_release);
		std::atomic_ref<uint32_t>(slots_created).store(slots_created + slots_per_chunk, std::memory_order_release);
		return true;
	}

	RID _allocate_rid() {
		if constexpr (THREAD_SAFE) {
			mutex.lock();
		}
		if (slots_in_use == slots_created) {
			const bool at_limit = THREAD_SAFE && slots_in_use / slots_per_chunk >= max_chunks;
			if (unlikely(at_limit)) {
				_unlock();
				if (description != nullptr) {
					char message[256];
					snprintf(message, sizeof(message), "Element limit for RID of type '%s' reached.", description);
					FAIL_ALWAYS_V_MSG(RID(), message);
				} else {
					FAIL_ALWAYS_V_MSG(RID(), "Element limit reached.");
				}
			}
			if (unlikely(!_add_chunk())) {
				_unlock();
				return RID();
			}
		}
		const uint32_t free_index = free_index_chunks[slots_in_use / slots_per_chunk][slots_in_use % slots_per_chunk];
		const uint32_t validator = _gen_validator();
		_store_check(_slot_of(free_index), validator | UNINITIALIZED_BIT);
		slots_in_use++;
		_unlock();
		return RID::from_uint64((uint64_t(validator) << 32) | free_index);
	}

	template <typename F>
	void _for_each_owned(F p_function) const {
		if constexpr (THREAD_SAFE) {
			mutex.lock();
		}
		for (uint32_t i = 0; i < slots_created; i++) {
			const uint32_t check = _load_check(_slot_of(i));
			if (check != FREE_CHECK) {
				p_function(RID::from_uint64((uint64_t(check & VALIDATOR_MASK) << 32) | i));
			}
		}
		if constexpr (THREAD_SAFE) {
			mutex.unlock();
		}
	}
};

// Owns objects of type T by value, one per handle.
template <typename T, bool THREAD_SAFE = false>
class RID_Owner {
public:
	explicit RID_Owner(uint32_t p_target_chunk_byte_size = 65536, uint32_t p_maximum_number_of_elements = 262144) :
			alloc(p_target_chunk_byte_size, p_maximum_number_of_elements) {}

	_FORCE_INLINE_ RID make_rid() { return alloc.create_handle(T()); }
	_FORCE_INLINE_ RID make_rid(const T &p_value) { return alloc.create_handle(p_value); }
	_FORCE_INLINE_ RID allocate_rid() { return alloc.reserve_handle(); }
	_FORCE_INLINE_ void initialize_rid(const RID &p_rid) { alloc.initialize_rid(p_rid, T()); }
	_FORCE_INLINE_ void initialize_rid(const RID &p_rid, const T &p_value) { alloc.initialize_rid(p_rid, p_value); }
	_FORCE_INLINE_ T *get_or_null(const RID &p_rid) { return alloc.get_or_null(p_rid); }
	_FORCE_INLINE_ bool owns(const RID &p_rid) const { return alloc.owns(p_rid); }
	_FORCE_INLINE_ void free(const RID &p_rid) { alloc.free(p_rid); }
	_FORCE_INLINE_ uint32_t get_rid_count() const { return alloc.get_rid_count(); }
	_FORCE_INLINE_ void fill_owned_buffer(RID *p_rid_buffer) const { alloc.fill_owned_buffer(p_rid_buffer); }
	template <typename TList>
	_FORCE_INLINE_ void get_owned_list(TList *p_owned) const { alloc.get_owned_list(p_owned); }
	_FORCE_INLINE_ void set_description(const char *p_description) { alloc.set_description(p_description); }

private:
	RID_Alloc<T, THREAD_SAFE> alloc;
};

// Owns handles to objects held elsewhere, one pointer per handle.
template <typename T, bool THREAD_SAFE = false>
class RID_PtrOwner {
public:
	explicit RID_PtrOwner(uint32_t p_target_chunk_byte_size = 65536, uint32_t p_maximum_number_of_elements = 262144) :
			alloc(p_target_chunk_byte_size, p_maximum_number_of_elements) {}

	_FORCE_INLINE_ RID make_rid(T *p_ptr) { return alloc.create_handle(p_ptr); }
	_FORCE_INLINE_ RID allocate_rid() { return alloc.reserve_handle(); }
	_FORCE_INLINE_ void initialize_rid(const RID &p_rid, T *p_ptr) { alloc.initialize_rid(p_rid, p_ptr); }
	_FORCE_INLINE_ T *get_or_null(const RID &p_rid) {
		T **ptr = alloc.get_or_null(p_rid);
		return ptr ? *ptr : nullptr;
	}
	_FORCE_INLINE_ void replace(const RID &p_rid, T *p_new_ptr) { alloc.replace(p_rid, p_new_ptr); }
	_FORCE_INLINE_ bool owns(const RID &p_rid) const { return alloc.owns(p_rid); }
	_FORCE_INLINE_ void free(const RID &p_rid) { alloc.free(p_rid); }
	_FORCE_INLINE_ uint32_t get_rid_count() const { return alloc.get_rid_count(); }
	_FORCE_INLINE_ void fill_owned_buffer(RID *p_rid_buffer) const { alloc.fill_owned_buffer(p_rid_buffer); }
	template <typename TList>
	_FORCE_INLINE_ void get_owned_list(TList *p_owned) const { alloc.get_owned_list(p_owned); }
	_FORCE_INLINE_ void set_description(const char *p_description) { alloc.set_description(p_description); }

private:
	RID_Alloc<T *, THREAD_SAFE> alloc;
};
