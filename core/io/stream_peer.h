#pragma once

// StreamPeer: the engine's abstract byte stream (a TCP connection, a compressing stream, ...).
// Each kind supplies four data operations and a count of readable bytes; on them this class
// builds the typed-data layer that frames messages: fixed-width integers, floats and
// length-prefixed strings, little-endian unless `set_big_endian(true)`.
// Whether the full forms (`put_data`, `get_data`) wait is the stream's own matter.
// No lock: a stream is used by one thread at a time.
//
//   stream->put_u32(7);                  // 07 00 00 00
//   stream->put_utf8_string("h\u00e9");  // 03 00 00 00 68 C3 A9
//   uint64_t n = stream->get_u64();      // 0 when the read fails

#include "core/errors/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

class Array;

class StreamPeer : public RefCounted {
	NMCLASS(StreamPeer, RefCounted);

public:
	/// Sends all `p_bytes` bytes.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	/// Sends what can be sent now; `r_sent` tells how much.
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;
	/// Receives exactly `p_bytes` bytes.
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	/// Receives up to `p_bytes` bytes that are available now; `r_received` tells how many.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;
	/// Bytes that can be read now.
	virtual int get_available_bytes() const = 0;

	void set_big_endian(bool p_big_endian) { big_endian = p_big_endian; }
	bool is_big_endian_enabled() const { return big_endian; }

	// ---- Typed data: one put_data or get_data per value; write results are not reported ----
	void put_8(int8_t p_val) { put_u8(uint8_t(p_val)); }
	void put_u8(uint8_t p_val);
	void put_16(int16_t p_val) { put_u16(uint16_t(p_val)); }
	void put_u16(uint16_t p_val) { _put_ordered(p_val, 2); }
	void put_32(int32_t p_val) { put_u32(uint32_t(p_val)); }
	void put_u32(uint32_t p_val) { _put_ordered(p_val, 4); }
	void put_64(int64_t p_val) { put_u64(uint64_t(p_val)); }
	void put_u64(uint64_t p_val) { _put_ordered(p_val, 8); }
	void put_float(float p_val);
	void put_double(double p_val);
	/// A 32-bit byte count, then one byte per character (characters above 127 become a space).
	void put_string(const String &p_string);
	/// A 32-bit byte count, then the UTF-8 bytes.
	void put_utf8_string(const String &p_string);

	/// A failed read gives 0.
	int8_t get_8() { return int8_t(get_u8()); }
	uint8_t get_u8();
	int16_t get_16() { return int16_t(get_u16()); }
	uint16_t get_u16() { return uint16_t(_get_ordered(2)); }
	int32_t get_32() { return int32_t(get_u32()); }
	uint32_t get_u32() { return uint32_t(_get_ordered(4)); }
	int64_t get_64() { return int64_t(get_u64()); }
	uint64_t get_u64() { return _get_ordered(8); }
	float get_float();
	double get_double();
	/// `p_bytes` bytes, or, when negative, as many as the 32-bit prefix says; each byte one
	/// character, up to the first 0 byte. Empty, with a report, on failure.
	String get_string(int p_bytes = -1);
	/// As `get_string`, the bytes decoded as UTF-8.
	String get_utf8_string(int p_bytes = -1);

	// ---- Script-facing data forms: arrays in, [Error, result] out ----
	/// An empty array sends nothing and gives OK.
	Error _put_data(const Vector<uint8_t> &p_data);
	/// [Error, bytes sent]; the count is 0 whenever the result is not OK.
	Array _put_partial_data(const Vector<uint8_t> &p_data);
	/// [Error, the bytes]; a count the array cannot take gives [ERR_OUT_OF_MEMORY, empty].
	Array _get_data(int p_bytes);
	/// [Error, the bytes received]; empty when the result is not OK.
	Array _get_partial_data(int p_bytes);

protected:
	static void _bind_methods();

private:
	bool big_endian = false;

	// Writes the low p_size bytes of the value in the stream's order.
	void _put_ordered(uint64_t p_value, int p_size);
	// Reads p_size bytes in the stream's order; 0 when the read fails.
	uint64_t _get_ordered(int p_size);
	// Reads p_bytes bytes into a buffer with one 0 byte after them; reports nothing.
	Error _get_string_bytes(int p_bytes, Vector<uint8_t> &r_bytes);
};

// StreamPeerBuffer: a StreamPeer over a byte array in memory with one read/write cursor.
// Writing past the end grows the array; reading never waits and takes what is there (a full
// read that comes up short answers ERR_INVALID_PARAMETER after taking the rest). Arrays handed
// in and out share storage with the buffer until one side writes. One thread at a time.
class StreamPeerBuffer : public StreamPeer {
	NMCLASS(StreamPeerBuffer, StreamPeer);

public:
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	/// Bytes after the cursor (negative when `resize` left the cursor beyond the end).
	int get_available_bytes() const override { return int(data.size() - position); }

	/// Moves the cursor; 0 ... size (the end included), else reported and unchanged.
	void seek(int p_pos);
	int get_size() const { return int(data.size()); }
	int get_position() const { return position; }
	/// Resizes the array; the cursor is not moved.
	void resize(int p_size);
	/// The array becomes the content, the cursor 0.
	void set_data_array(const Vector<uint8_t> &p_data);
	Vector<uint8_t> get_data_array() const { return data; }
	void clear();

private:
	Vector<uint8_t> data;
	int position = 0;
};
