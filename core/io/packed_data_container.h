#pragma once

// PackedDataContainer: an Array or Dictionary tree frozen into one flat byte buffer and read
// back lazily. Indexing, `size` and iteration decode only the values they touch; nested arrays
// and dictionaries come back as PackedDataContainerRef views of the same buffer, which keep the
// container alive. Equal strings are stored once. The buffer is the resource's stored data
// ("__data__"), so it may come from a damaged or hostile file: every offset, count and table
// read from it is checked against its length, and a bad one reads as nil or an empty container.
// Reads may run on several threads while no thread packs or replaces the buffer.
//
//   Ref<PackedDataContainer> packed; packed.instantiate();
//   packed->pack(dictionary);
//   bool valid = false;
//   Variant v = packed->getvar("key", &valid);

#include "core/io/resource.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

class PackedDataContainer : public Resource {
	NMCLASS(PackedDataContainer, Resource);

public:
	static constexpr uint32_t PACKED_TAG_DICTIONARY = 0xFFFFFFFF;
	static constexpr uint32_t PACKED_TAG_ARRAY = 0xFFFFFFFE;

	/// Packs an Array or a Dictionary into a new buffer; anything else is reported and gives
	/// ERR_INVALID_DATA, and nesting deeper than 1024 levels (a container holding itself)
	/// ERR_OUT_OF_MEMORY, both keeping the old buffer.
	Error pack(const Variant &p_data);
	/// The entry count of the root (0, reported, when nothing is packed).
	int size() const;
	/// The root's element or entry for the key. A key it does not hold falls back to the
	/// container's own properties (`Object::getvar`).
	Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;

	// Script iteration over the root: the iterator is a one-element array holding the position;
	// a dictionary yields its keys in stored (hash) order.
	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	/// Replaces the buffer (the stored "__data__").
	void _set_data(const Vector<uint8_t> &p_data);
	Vector<uint8_t> _get_data() const { return data; }

protected:
	static void _bind_methods();

private:
	friend class PackedDataContainerRef;

	Vector<uint8_t> data;
	int datalen = 0;

	/// Appends the item for the value and answers its offset. Values nested deeper than the
	/// byte encoding allows are packed as nil and flagged (one report).
	static uint32_t _pack(const Variant &p_data, Vector<uint8_t> &r_tmpdata, HashMap<String, uint32_t> &r_string_cache, int p_depth, bool &r_too_deep);

	Variant _get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const;
	Variant _key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const;
	int _size(uint32_t p_ofs) const;
	Variant _iter_init_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_next_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_offset);
	// The u32 at an offset; false when it does not lie wholly inside the buffer.
	bool _read_u32(uint64_t p_ofs, uint32_t &r_value) const;
};

/// A view of one array or dictionary inside a packed buffer.
class PackedDataContainerRef : public RefCounted {
	NMCLASS(PackedDataContainerRef, RefCounted);

public:
	int size() const;
	/// The element or entry for the key; nothing else is looked up.
	Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;

	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

protected:
	static void _bind_methods();

private:
	friend class PackedDataContainer;

	Ref<PackedDataContainer> from;
	uint32_t offset = 0;
};
