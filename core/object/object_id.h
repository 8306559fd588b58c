#pragma once

// ObjectID: the 64-bit identity of an Object in the object database. Bits 0-23 are the slot
// index, bits 24-62 the validator, bit 63 is set for reference-counted objects. Zero is the
// null ID. A plain value: copy it freely between threads.

#include "core/templates/hashfuncs.h"
#include "core/typedefs.h"

class ObjectID {
	uint64_t id = 0;

public:
	_ALWAYS_INLINE_ bool is_ref_counted() const { return (id & (uint64_t(1) << 63)) != 0; }
	_ALWAYS_INLINE_ bool is_valid() const { return id != 0; }
	_ALWAYS_INLINE_ bool is_null() const { return id == 0; }
	_ALWAYS_INLINE_ operator uint64_t() const { return id; }
	// Scripts see the same bits as a signed number.
	_ALWAYS_INLINE_ operator int64_t() const { return int64_t(id); }

	_ALWAYS_INLINE_ bool operator==(const ObjectID &p_id) const { return id == p_id.id; }
	_ALWAYS_INLINE_ bool operator!=(const ObjectID &p_id) const { return id != p_id.id; }
	_ALWAYS_INLINE_ bool operator<(const ObjectID &p_id) const { return id < p_id.id; }

	_ALWAYS_INLINE_ void operator=(int64_t p_int64) { id = uint64_t(p_int64); }
	_ALWAYS_INLINE_ void operator=(uint64_t p_uint64) { id = p_uint64; }

	_ALWAYS_INLINE_ ObjectID() {}
	_ALWAYS_INLINE_ explicit ObjectID(const uint64_t p_id) { id = p_id; }
	_ALWAYS_INLINE_ explicit ObjectID(const int64_t p_id) { id = uint64_t(p_id); }
};

static_assert(sizeof(ObjectID) == 8);

template <>
struct is_zero_constructible<ObjectID> : std::true_type {};

_FORCE_INLINE_ uint32_t HashMapHasherDefault::hash(const ObjectID &p_id) {
	return hash_u64_to_u32(uint64_t(p_id));
}
