#pragma once

// RID: the opaque 64-bit handle by which servers hand out their objects. The low 32 bits are the
// slot index within its allocator (RID_Alloc), the high 32 bits the slot's validator; 0 is the
// null handle. A plain value: copy it freely between threads.

#include <cstdint>

class RID {
public:
	constexpr RID() = default;

	constexpr bool operator==(const RID &p_rid) const { return id == p_rid.id; }
	constexpr bool operator!=(const RID &p_rid) const { return id != p_rid.id; }
	constexpr bool operator<(const RID &p_rid) const { return id < p_rid.id; }
	constexpr bool operator<=(const RID &p_rid) const { return id <= p_rid.id; }
	constexpr bool operator>(const RID &p_rid) const { return id > p_rid.id; }
	constexpr bool operator>=(const RID &p_rid) const { return id >= p_rid.id; }

	constexpr bool is_valid() const { return id != 0; }
	constexpr bool is_null() const { return id == 0; }

	constexpr uint64_t get_id() const { return id; }
	// The slot index, the low 32 bits.
	constexpr uint32_t get_local_index() const { return uint32_t(id & 0xFFFFFFFF); }
	// The validator, the high 32 bits.
	constexpr uint32_t get_validator() const { return uint32_t(id >> 32); }

	static constexpr RID from_uint64(uint64_t p_id) {
		RID rid;
		rid.id = p_id;
		return rid;
	}

private:
	uint64_t id = 0;
};
