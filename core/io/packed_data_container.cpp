/*
 * Flattens an Array or Dictionary tree into one byte buffer and reads single values back by
 * offset. Packing appends items at the end and hands each offset to the parent, which writes it
 * into its own table; the root goes first and so sits at offset 0. Reading runs the other way: a
 * key or position picks a table slot, the slot gives an offset, and the item there is decoded or,
 * for a nested container, wrapped in a view. Views hold no bytes and call the container's helpers
 * with their own offset.
 */
#include "core/io/packed_data_container.h"

#include "core/io/marshalls.h"
#include "core/object/method_bind_common.h"
#include "core/string/string_name.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"

// The check on the offsets a read starts from. The sum is taken in 64 bits so that an offset
// near 2^32 cannot wrap past it; the report names the check as it reads in the packed format.
#define PACKED_FAIL_IF_OUTSIDE_V(m_retval)                                                                                                   \
	if (unlikely(uint64_t(p_ofs) + 4 > uint64_t(data.size()))) {                                                                             \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"p_ofs + 4 > (uint32_t)data.size()\" is true. Returning: " _STR(m_retval)); \
		return m_retval;                                                                                                                     \
	}                                                                                                                                        \
	_ERR_STATEMENT_END

namespace {

// Takes an offset, not a pointer, because the buffer may move whenever it grows. The four bytes
// must already be inside it.
void _packed_write_u32(Vector<uint8_t> &r_buffer, uint32_t p_ofs, uint32_t p_value) {
	encode_uint32(p_value, r_buffer.ptrw() + p_ofs);
}

// Appends a container's tag, count and room for its table; answers the container's offset.
uint32_t _packed_begin_container(Vector<uint8_t> &r_buffer, uint32_t p_tag, uint32_t p_count, uint32_t p_entry_size) {
	const uint32_t ofs = uint32_t(r_buffer.size());
	// The whole table is reserved before any child is packed, so its slots stay contiguous and
	// children land behind it. Packing [[]] gives the outer array bytes 0 to 11 (tag, count 1, one
	// slot) and the inner one bytes 12 to 19; the slot at 8 then holds 12.
	r_buffer.resize(r_buffer.size() + 8 + int64_t(p_count) * p_entry_size);
	_packed_write_u32(r_buffer, ofs, p_tag);
	_packed_write_u32(r_buffer, ofs + 4, p_count);
	return ofs;
}

// Sort record for one dictionary entry: the key, its hash and its position in the dictionary
// before sorting.
struct PackedDictionaryKey {
	uint32_t hash = 0;
	uint32_t order = 0;
	Variant key;
};

// Ascending hash; equal hashes keep the dictionary's own order.
struct PackedDictionaryKeyOrder {
	_FORCE_INLINE_ bool operator()(const PackedDictionaryKey &p_a, const PackedDictionaryKey &p_b) const {
		// The tie-break on position leaves no two entries equivalent, so the stored order does not
		// depend on the sort being stable.
		return p_a.hash != p_b.hash ? p_a.hash < p_b.hash : p_a.order < p_b.order;
	}
};

} // namespace

// The offset is 64 bits wide so that callers can add table positions to a 32-bit offset without
// wrapping. In a 20-byte buffer offset 16 is the last that passes.
bool PackedDataContainer::_read_u32(uint64_t p_ofs, uint32_t &r_value) const {
	if (p_ofs + 4 > uint64_t(data.size())) {
		return false;
	}
	r_value = decode_uint32(data.ptr() + p_ofs);
	return true;
}

uint32_t PackedDataContainer::_pack(const Variant &p_data, Vector<uint8_t> &r_tmpdata, HashMap<String, uint32_t> &r_string_cache, int p_depth, bool &r_too_deep) {
	if (unlikely(p_depth > MARSHALLS_MAX_DEPTH)) {
		// A container that holds itself would otherwise recurse without end.
		if (!r_too_deep) {
			r_too_deep = true;
			PRINT_ERROR("Potential infinite recursion detected. Bailing.");
		}
		// Depth 0 lets the nil item pass the check above; handing on p_depth would lead straight
		// back here.
		return _pack(Variant(), r_tmpdata, r_string_cache, 0, r_too_deep);
	}
	switch (p_data.get_type()) {
		case Variant::RID:
		case Variant::OBJECT:
		case Variant::CALLABLE:
		case Variant::SIGNAL:
			// Nothing that outlives the running engine can be stored: these read back as nil.
			return _pack(Variant(), r_tmpdata, r_string_cache, p_depth, r_too_deep);

		case Variant::DICTIONARY: {
			const Dictionary dict = p_data;
			const uint32_t ofs = _packed_begin_container(r_tmpdata, PACKED_TAG_DICTIONARY, uint32_t(dict.size()), 12);

			const Array keys = dict.keys();
			// Entries are stored by ascending hash because `_key_at_ofs` relies on equal hashes
			// being neighbours.
			LocalVector<PackedDictionaryKey> sorted;
			sorted.resize(uint32_t(keys.size()));
			for (uint32_t i = 0; i < sorted.size(); i++) {
				sorted[i].key = keys[int(i)];
				sorted[i].hash = sorted[i].key.hash();
				sorted[i].order = i;
			}
			if (sorted.size() > 1) {
				sorted.sort_custom<PackedDictionaryKeyOrder>();
			}
			for (uint32_t i = 0; i < sorted.size(); i++) {
				// An entry is 12 bytes: hash, key offset, value offset. Entry 1 of a dictionary at
				// offset 0 therefore has its fields at 20, 24 and 28.
				_packed_write_u32(r_tmpdata, ofs + 8 + i * 12, sorted[i].hash);
				// The child is packed before its slot is written, since its offset is known only
				// then and packing it can reallocate the buffer.
				const uint32_t key_ofs = _pack(sorted[i].key, r_tmpdata, r_string_cache, p_depth + 1, r_too_deep);
				_packed_write_u32(r_tmpdata, ofs + 12 + i * 12, key_ofs);
				const uint32_t value_ofs = _pack(dict.get(sorted[i].key, Variant()), r_tmpdata, r_string_cache, p_depth + 1, r_too_deep);
				_packed_write_u32(r_tmpdata, ofs + 16 + i * 12, value_ofs);
			}
			return ofs;
		}

		case Variant::ARRAY: {
			const Array array = p_data;
			const uint32_t count = uint32_t(array.size());
			const uint32_t ofs = _packed_begin_container(r_tmpdata, PACKED_TAG_ARRAY, count, 4);
			for (uint32_t i = 0; i < count; i++) {
				const uint32_t element_ofs = _pack(array[int(i)], r_tmpdata, r_string_cache, p_depth + 1, r_too_deep);
				_packed_write_u32(r_tmpdata, ofs + 8 + i * 4, element_ofs);
			}
			return ofs;
		}

		default: {
			if (p_data.get_type() == Variant::STRING) {
				const String s = p_data;
				// A string met before, as key or value, adds no bytes: the table slot simply
				// points at the first copy.
				if (const uint32_t *known = r_string_cache.getptr(s)) {
					return *known;
				}
				// Nothing is appended between this line and the next, so the cached offset is the
				// one the string is written at.
				r_string_cache[s] = uint32_t(r_tmpdata.size());
			}
			const uint32_t ofs = uint32_t(r_tmpdata.size());
			int len = 0;
			Error err = encode_variant(p_data, nullptr, len, false, 0);
			FAIL_IF_V(err != OK, ofs);
			r_tmpdata.resize(r_tmpdata.size() + len);
			err = encode_variant(p_data, r_tmpdata.ptrw() + ofs, len, false, 0);
			FAIL_IF_V(err != OK, ofs);
			return ofs;
		}
	}
}

Error PackedDataContainer::pack(const Variant &p_data) {
	FAIL_IF_V_MSG(p_data.get_type() != Variant::ARRAY && p_data.get_type() != Variant::DICTIONARY, ERR_INVALID_DATA, "PackedDataContainer can pack only Array and Dictionary type.");
	// The tree is built in a local buffer, so a refused one leaves the current data untouched.
	Vector<uint8_t> tmpdata;
	HashMap<String, uint32_t> string_cache;
	bool too_deep = false;
	_pack(p_data, tmpdata, string_cache, 0, too_deep);
	if (too_deep) {
		return ERR_OUT_OF_MEMORY;
	}
	// `datalen` has to change together with `data`, because `_get_at_ofs` works out the bytes left
	// for decoding from it.
	datalen = int(tmpdata.size());
	data = tmpdata;
	return OK;
}

// Also the path by which stored data come back, so `datalen` is derived here again. Views made
// earlier keep just their offset and read the new buffer from then on.
void PackedDataContainer::_set_data(const Vector<uint8_t> &p_data) {
	data = p_data;
	datalen = int(data.size());
}

// The first four bytes decide what the item is: one of the two container tags gives a view,
// anything else is decoded as an encoded Variant.
Variant PackedDataContainer::_get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	PACKED_FAIL_IF_OUTSIDE_V(Variant());
	const uint32_t type = decode_uint32(p_buf + p_ofs);
	if (type == PACKED_TAG_ARRAY || type == PACKED_TAG_DICTIONARY) {
		Ref<PackedDataContainerRef> view;
		view.instantiate();
		// The view's reference keeps this container, and with it the buffer, alive. The cast is
		// needed because the view holds a non-const reference while this method is const.
		view->from = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
		view->offset = p_ofs;
		return Variant(static_cast<const Object *>(view.ptr()));
	}
	Variant v;
	// Item sizes are not stored, so the decoder is given all bytes up to the end of the buffer and
	// finds the item's end itself. Full object records are not accepted.
	const Error err = decode_variant(v, p_buf + p_ofs, datalen - int(p_ofs), nullptr, false, 0);
	if (err != OK) {
		// Set before the macro below, which returns from the method on failure.
		r_err = true;
	}
	FAIL_IF_V_MSG(err != OK, Variant(), "Error when trying to decode Variant.");
	return v;
}

// Finds a key in the container at p_ofs. `r_err` reports a key of the wrong type, a missing key or
// an item that cannot be decoded, and is what makes the root's `getvar` fall back to its
// properties.
Variant PackedDataContainer::_key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const {
	PACKED_FAIL_IF_OUTSIDE_V(Variant());
	const uint8_t *buf = data.ptr();
	const uint32_t type = decode_uint32(buf + p_ofs);

	if (type == PACKED_TAG_ARRAY) {
		if (p_key.get_type() != Variant::INT && p_key.get_type() != Variant::FLOAT) {
			r_err = true;
			return Variant();
		}
		const int64_t idx = int64_t(p_key);
		uint32_t element_ofs = 0;
		// The index is tested against the clipped count first, so a negative one never reaches the
		// unsigned slot arithmetic.
		if (idx < 0 || idx >= _size(p_ofs) || !_read_u32(uint64_t(p_ofs) + 8 + uint64_t(idx) * 4, element_ofs)) {
			r_err = true;
			return Variant();
		}
		return _get_at_ofs(element_ofs, buf, r_err);
	}

	if (type == PACKED_TAG_DICTIONARY) {
		// Matches only if the key hashes now as it did when packed, so a change to Variant hashing
		// would make stored dictionaries unsearchable.
		const uint32_t hash = p_key.hash();
		const int count = _size(p_ofs);
		bool found_hash = false;
		for (int i = 0; i < count; i++) {
			const uint64_t entry = uint64_t(p_ofs) + 8 + uint64_t(i) * 12;
			uint32_t entry_hash = 0;
			uint32_t key_ofs = 0;
			uint32_t value_ofs = 0;
			if (!_read_u32(entry, entry_hash) || !_read_u32(entry + 4, key_ofs) || !_read_u32(entry + 8, value_ofs)) {
				break;
			}
			if (entry_hash != hash) {
				// Equal hashes are adjacent, so the first different one after a match ends the
				// search. With stored hashes 5, 9, 9, 12 and a key hashing to 9, entry 0 is
				// skipped, both 9s are compared by key, and 12 stops the loop.
				if (found_hash) {
					break;
				}
				continue;
			}
			const Variant key = _get_at_ofs(key_ofs, buf, r_err);
			if (r_err) {
				return Variant();
			}
			// Different keys can share a hash, so the stored key itself decides. The value is
			// decoded only after this match.
			if (key == p_key) {
				return _get_at_ofs(value_ofs, buf, r_err);
			}
			found_hash = true;
		}
		r_err = true;
		return Variant();
	}

	r_err = true;
	return Variant();
}

// Gives -1 for an item that is not a container, and 0 when the tag or the count lies outside the
// buffer.
int PackedDataContainer::_size(uint32_t p_ofs) const {
	PACKED_FAIL_IF_OUTSIDE_V(0);
	const uint32_t type = decode_uint32(data.ptr() + p_ofs);
	if (type != PACKED_TAG_ARRAY && type != PACKED_TAG_DICTIONARY) {
		return -1;
	}
	uint32_t count = 0;
	if (!_read_u32(uint64_t(p_ofs) + 4, count)) {
		return 0;
	}
	// A damaged count is cut to the entries whose table slots lie in the buffer (the count was
	// read, so the table's start is inside it).
	const uint64_t entry_size = type == PACKED_TAG_ARRAY ? 4 : 12;
	const uint64_t room = (uint64_t(data.size()) - (uint64_t(p_ofs) + 8)) / entry_size;
	// With 20 bytes and an array at offset 0, room is (20 - 8) / 4 = 3, so a stored count of 1000
	// becomes 3. The last bound keeps the result within int.
	return int(MIN(MIN(uint64_t(count), room), uint64_t(INT32_MAX)));
}

int PackedDataContainer::size() const {
	return _size(0);
}

Variant PackedDataContainer::getvar(const Variant &p_key, bool *r_valid) const {
	// A local flag, because r_valid may be null and the fallback still has to know the outcome.
	bool err = false;
	const Variant ret = _key_at_ofs(0, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	if (err) {
		return Object::getvar(p_key, r_valid);
	}
	return ret;
}

Variant PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	if (size == 0 || p_iter.size() != 1) {
		return false;
	}
	// Copies of an Array share their elements, so writing through this non-const handle moves the
	// caller's iterator.
	Array iter = p_iter;
	iter[0] = 0;
	return true;
}

Variant PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_offset) {
	if (p_iter.size() != 1) {
		return false;
	}
	const int size = _size(p_offset);
	const int pos = int(p_iter[0]);
	if (pos < 0 || pos >= size) {
		return false;
	}
	Array iter = p_iter;
	iter[0] = pos + 1;
	// The position is advanced even when the end is reached: with three entries, position 1
	// becomes 2 and gives true, position 2 becomes 3 and gives false.
	return pos + 1 != size;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	const int pos = int(p_iter);
	// Passing this test also means that the tag at p_offset is readable and names a container,
	// which the lines below depend on.
	if (pos < 0 || pos >= size) {
		return Variant();
	}
	const uint8_t *buf = data.ptr();
	const uint32_t type = decode_uint32(buf + p_offset);
	bool err = false;
	uint32_t item_ofs = 0;
	// A dictionary's slot starts at 12 rather than 8 to step over the entry's hash and reach the
	// key offset. For position 2 at offset 0 that is 36, inside the entry starting at 32.
	const uint64_t slot = type == PACKED_TAG_ARRAY ? uint64_t(p_offset) + 8 + uint64_t(pos) * 4 : uint64_t(p_offset) + 12 + uint64_t(pos) * 12;
	if (!_read_u32(slot, item_ofs)) {
		return Variant();
	}
	return _get_at_ofs(item_ofs, buf, err);
}

Variant PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

// The view's methods pass their offset where the container's own pass 0, so both share one set of
// bounds checks.
int PackedDataContainerRef::size() const {
	return from->_size(offset);
}

Variant PackedDataContainerRef::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	const Variant ret = from->_key_at_ofs(offset, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

Variant PackedDataContainerRef::_iter_init(const Array &p_iter) {
	return from->_iter_init_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_next(const Array &p_iter) {
	return from->_iter_next_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	return from->_iter_get_ofs(p_iter, offset);
}

#undef PACKED_FAIL_IF_OUTSIDE_V

void PackedDataContainer::_bind_methods() {
	ClassDB::bind_method("pack", &PackedDataContainer::pack);
	ClassDB::bind_method("size", &PackedDataContainer::size);
	ClassDB::bind_method("_iter_init", &PackedDataContainer::_iter_init);
	ClassDB::bind_method("_iter_next", &PackedDataContainer::_iter_next);
	ClassDB::bind_method("_iter_get", &PackedDataContainer::_iter_get);
	ClassDB::bind_method("_set_data", &PackedDataContainer::_set_data);
	ClassDB::bind_method("_get_data", &PackedDataContainer::_get_data);
	// Storage usage saves the buffer with the resource, and loading through the setter keeps
	// `datalen` in step.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::PACKED_BYTE_ARRAY, "__data__", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}

void PackedDataContainerRef::_bind_methods() {
	ClassDB::bind_method("size", &PackedDataContainerRef::size);
	ClassDB::bind_method("_iter_init", &PackedDataContainerRef::_iter_init);
	ClassDB::bind_method("_iter_next", &PackedDataContainerRef::_iter_next);
	ClassDB::bind_method("_iter_get", &PackedDataContainerRef::_iter_get);
}
