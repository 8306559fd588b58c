/*
 * Reads and writes typed values over a byte stream, and implements such a stream in memory. The
 * typed calls come down to put_data and get_data, which a concrete peer supplies: _put_ordered and
 * _get_ordered lay out integers, floating-point values travel as bit patterns, and strings carry a
 * 32-bit byte count in front. StreamPeerBuffer keeps its bytes in a vector with one position for
 * both directions, so reading back what was just written needs a seek first.
 */
#include "core/io/stream_peer.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <cstring>

void StreamPeer::_bind_methods() {
	const StringName &cls = get_class_static();
	ClassDB::bind_method("put_data", &StreamPeer::_put_data);
	ClassDB::bind_method("put_partial_data", &StreamPeer::_put_partial_data);
	ClassDB::bind_method("get_data", &StreamPeer::_get_data);
	ClassDB::bind_method("get_partial_data", &StreamPeer::_get_partial_data);
	ClassDB::bind_method("get_available_bytes", &StreamPeer::get_available_bytes);
	ClassDB::bind_method("set_big_endian", &StreamPeer::set_big_endian);
	ClassDB::bind_method("is_big_endian_enabled", &StreamPeer::is_big_endian_enabled);
	ClassDB::bind_method("put_8", &StreamPeer::put_8);
	ClassDB::bind_method("put_u8", &StreamPeer::put_u8);
	ClassDB::bind_method("put_16", &StreamPeer::put_16);
	ClassDB::bind_method("put_u16", &StreamPeer::put_u16);
	ClassDB::bind_method("put_32", &StreamPeer::put_32);
	ClassDB::bind_method("put_u32", &StreamPeer::put_u32);
	ClassDB::bind_method("put_64", &StreamPeer::put_64);
	ClassDB::bind_method("put_u64", &StreamPeer::put_u64);
	ClassDB::bind_method("put_float", &StreamPeer::put_float);
	ClassDB::bind_method("put_double", &StreamPeer::put_double);
	ClassDB::bind_method("put_string", &StreamPeer::put_string);
	ClassDB::bind_method("put_utf8_string", &StreamPeer::put_utf8_string);
	ClassDB::bind_method("get_8", &StreamPeer::get_8);
	ClassDB::bind_method("get_u8", &StreamPeer::get_u8);
	ClassDB::bind_method("get_16", &StreamPeer::get_16);
	ClassDB::bind_method("get_u16", &StreamPeer::get_u16);
	ClassDB::bind_method("get_32", &StreamPeer::get_32);
	ClassDB::bind_method("get_u32", &StreamPeer::get_u32);
	ClassDB::bind_method("get_64", &StreamPeer::get_64);
	ClassDB::bind_method("get_u64", &StreamPeer::get_u64);
	ClassDB::bind_method("get_float", &StreamPeer::get_float);
	ClassDB::bind_method("get_double", &StreamPeer::get_double);
	ClassDB::bind_method("get_string", &StreamPeer::get_string, DEFVAL(-1));
	ClassDB::bind_method("get_utf8_string", &StreamPeer::get_utf8_string, DEFVAL(-1));
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian_enabled");
}

Error StreamPeer::_put_data(const Vector<uint8_t> &p_data) {
	if (p_data.is_empty()) {
		return OK;
	}
	return put_data(p_data.ptr(), int(p_data.size()));
}

namespace {

// What the script data forms answer: [the result, the value].
Array stream_peer_result(Error p_err, const Variant &p_value) {
	Array ret;
	ret.push_back(p_err);
	ret.push_back(p_value);
	return ret;
}

} // namespace

Array StreamPeer::_put_partial_data(const Vector<uint8_t> &p_data) {
	int sent = 0;
	Error err = OK;
	if (!p_data.is_empty()) {
		err = put_partial_data(p_data.ptr(), int(p_data.size()), sent);
	}
	return stream_peer_result(err, err == OK ? sent : 0);
}

Array StreamPeer::_get_data(int p_bytes) {
	Vector<uint8_t> data;
	// Zeroed: bytes a short read leaves untouched must not show old heap contents.
	if (data.resize_initialized(p_bytes) != OK) {
		return stream_peer_result(ERR_OUT_OF_MEMORY, Vector<uint8_t>());
	}
	const Error err = get_data(data.ptrw(), p_bytes);
	// The array keeps the requested size even on error: asking a StreamPeerBuffer with 3 bytes
	// left for 8 gives an error with those 3 bytes followed by five zeros.
	return stream_peer_result(err, data);
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	Vector<uint8_t> data;
	if (data.resize_initialized(p_bytes) != OK) {
		return stream_peer_result(ERR_OUT_OF_MEMORY, Vector<uint8_t>());
	}
	int received = 0;
	const Error err = get_partial_data(data.ptrw(), p_bytes, received);
	if (err != OK) {
		data.clear();
	} else if (received != p_bytes) {
		// Trims to what arrived: 8 asked and 3 received gives OK with 3 bytes.
		data.resize(received);
	}
	return stream_peer_result(err, data);
}

void StreamPeer::put_u8(uint8_t p_val) {
	put_data(&p_val, 1);
}

uint8_t StreamPeer::get_u8() {
	uint8_t byte = 0;
	get_data(&byte, 1);
	return byte;
}

void StreamPeer::_put_ordered(uint64_t p_value, int p_size) {
	uint8_t bytes[8];
	for (int i = 0; i < p_size; i++) {
		// For 0x1234 in 2 bytes, big endian shifts by 8 then 0 and sends 12 34; little endian
		// shifts by 0 then 8 and sends 34 12.
		const int shift = 8 * (big_endian ? p_size - 1 - i : i);
		bytes[i] = uint8_t(p_value >> shift);
	}
	put_data(bytes, p_size);
}

uint64_t StreamPeer::_get_ordered(int p_size) {
	uint8_t bytes[8] = {};
	// A short read gives 0 rather than a number built from part of its bytes, so a caller cannot
	// tell it from a stored 0.
	if (get_data(bytes, p_size) != OK) {
		return 0;
	}
	uint64_t value = 0;
	for (int i = 0; i < p_size; i++) {
		const int shift = 8 * (big_endian ? p_size - 1 - i : i);
		value |= uint64_t(bytes[i]) << shift;
	}
	return value;
}

void StreamPeer::put_float(float p_val) {
	uint32_t bits;
	// Copies the bit pattern without converting the value, so 1.0 goes out as the integer
	// 0x3F800000.
	memcpy(&bits, &p_val, 4);
	put_u32(bits);
}

void StreamPeer::put_double(double p_val) {
	uint64_t bits;
	memcpy(&bits, &p_val, 8);
	put_u64(bits);
}

float StreamPeer::get_float() {
	const uint32_t bits = get_u32();
	float value;
	memcpy(&value, &bits, 4);
	return value;
}

double StreamPeer::get_double() {
	const uint64_t bits = get_u64();
	double value;
	memcpy(&value, &bits, 8);
	return value;
}

void StreamPeer::put_string(const String &p_string) {
	const CharString cs = p_string.ascii();
	put_u32(uint32_t(cs.length()));
	put_data(reinterpret_cast<const uint8_t *>(cs.get_data()), cs.length());
}

void StreamPeer::put_utf8_string(const String &p_string) {
	const CharString cs = p_string.utf8();
	// The count is in encoded bytes, not characters, and leaves out the terminator: a single 'é'
	// is sent as 2 and then C3 A9.
	put_u32(uint32_t(cs.length()));
	put_data(reinterpret_cast<const uint8_t *>(cs.get_data()), cs.length());
}

Error StreamPeer::_get_string_bytes(int p_bytes, Vector<uint8_t> &r_bytes) {
	// One byte more for the terminating 0 that ends the text at an embedded 0.
	const Error err = r_bytes.resize_initialized(int64_t(p_bytes) + 1);
	return err == OK ? get_data(r_bytes.ptrw(), p_bytes) : err;
}

String StreamPeer::get_string(int p_bytes) {
	if (p_bytes < 0) {
		// A negative argument, the default for scripts, means the length comes from the stream, as
		// put_string writes it.
		p_bytes = get_32();
	}
	// A stored length of 2^31 or more arrives as a negative int and is refused here.
	FAIL_IF_V(p_bytes < 0, String());
	Vector<uint8_t> bytes;
	const Error err = _get_string_bytes(p_bytes, bytes);
	FAIL_IF_V(err != OK, String());
	String text;
	text.append_latin1(reinterpret_cast<const char *>(bytes.ptr()));
	return text;
}

// Counterpart of put_utf8_string. An explicit p_bytes counts encoded bytes, so it can end inside a
// multi-byte character.
String StreamPeer::get_utf8_string(int p_bytes) {
	if (p_bytes < 0) {
		p_bytes = get_32();
	}
	FAIL_IF_V(p_bytes < 0, String());
	Vector<uint8_t> bytes;
	const Error err = _get_string_bytes(p_bytes, bytes);
	FAIL_IF_V(err != OK, String());
	String text;
	text.append_utf8(reinterpret_cast<const char *>(bytes.ptr()), p_bytes);
	return text;
}

Error StreamPeerBuffer::put_data(const uint8_t *p_data, int p_bytes) {
	if (p_bytes <= 0 || !p_data) {
		return OK;
	}
	// The sum is taken in 64 bits: a write that would pass the largest int is refused.
	const int64_t end = int64_t(position) + p_bytes;
	FAIL_IF_V(end > INT32_MAX, ERR_OUT_OF_MEMORY);
	// Grows only past the end; bytes from the position on are overwritten. With 10 bytes stored
	// and the position at 8, writing 5 gives end 13: two bytes replaced, three added.
	if (end > data.size()) {
		const Error err = data.resize(end);
		FAIL_IF_V(err != OK, err);
	}
	memcpy(data.ptrw() + position, p_data, size_t(p_bytes));
	position += p_bytes;
	return OK;
}

Error StreamPeerBuffer::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	// The buffer takes all or nothing, so this count holds only when the result is OK.
	r_sent = p_bytes;
	return put_data(p_data, p_bytes);
}

Error StreamPeerBuffer::get_data(uint8_t *p_buffer, int p_bytes) {
	int received = 0;
	get_partial_data(p_buffer, p_bytes, received);
	// A short read is an error, yet the bytes that were there have been copied and the position
	// has moved past them.
	return received != p_bytes ? ERR_INVALID_PARAMETER : OK;
}

Error StreamPeerBuffer::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	r_received = 0;
	if (p_bytes <= 0) {
		return OK;
	}
	// Negative when resize has cut the data below the position; the test below turns that into an
	// empty read instead of a huge memcpy.
	r_received = int(MIN(int64_t(p_bytes), data.size() - position));
	if (r_received <= 0) {
		r_received = 0;
		return OK;
	}
	memcpy(p_buffer, data.ptr() + position, size_t(r_received));
	position += r_received;
	return OK;
}

void StreamPeerBuffer::seek(int p_pos) {
	FAIL_IF(p_pos < 0);
	// The end itself is allowed: writing there appends and reading there yields nothing.
	FAIL_IF(p_pos > data.size());
	position = p_pos;
}

void StreamPeerBuffer::resize(int p_size) {
	// Leaves the position alone, even when the data now ends before it; seek brings it back into
	// range.
	data.resize(p_size);
}

void StreamPeerBuffer::set_data_array(const Vector<uint8_t> &p_data) {
	data = p_data;
	position = 0;
}

void StreamPeerBuffer::clear() {
	data.clear();
	position = 0;
}
