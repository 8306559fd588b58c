/*
 * Runs bytes through a zlib stream and parks the output in a ring buffer until the reader takes
 * it. A start creates the zlib state behind ctx; a put then loops over _process, which works into
 * the scratch buffer, and copies the result to the ring, while the get methods only drain the
 * ring. Compressed output is complete only after finish(), and clear() must run before another
 * start.
 */
#include "core/io/stream_peer_gzip.h"

#include "core/errors/error_macros.h"
#include "core/io/zlib_memory.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/os/memory.h"

#include <zlib.h>

#include <cstring>

StreamPeerGZIP::StreamPeerGZIP() {
	ring_buffer.resize(0);
}

StreamPeerGZIP::~StreamPeerGZIP() {
	clear();
}

void StreamPeerGZIP::_bind_methods() {
	ClassDB::bind_method("start_compression", &StreamPeerGZIP::start_compression, DEFVAL(false), DEFVAL(65535));
	ClassDB::bind_method("start_decompression", &StreamPeerGZIP::start_decompression, DEFVAL(false), DEFVAL(65535));
	ClassDB::bind_method("finish", &StreamPeerGZIP::finish);
	ClassDB::bind_method("clear", &StreamPeerGZIP::clear);
}

Error StreamPeerGZIP::start_compression(bool p_is_deflate, int p_buffer_size) {
	return _start(true, p_is_deflate, p_buffer_size);
}

Error StreamPeerGZIP::start_decompression(bool p_is_deflate, int p_buffer_size) {
	return _start(false, p_is_deflate, p_buffer_size);
}

Error StreamPeerGZIP::_start(bool p_compress, bool p_is_deflate, int p_buffer_size) {
	FAIL_IF_V(ctx != nullptr, ERR_ALREADY_IN_USE);
	FAIL_IF_V_MSG(p_buffer_size <= 0, ERR_INVALID_PARAMETER, "Invalid buffer size. It should be a positive integer.");
	clear();
	compressing = p_compress;
	// For 65535 this takes the bits of 65534, which is 16, hence a 65536-byte ring. A put needs
	// more than 1024 free bytes, so 1025 is the smallest size that lets input in: it gives a
	// 2048-byte ring.
	ring_buffer.resize(int(bits_needed(uint32_t(p_buffer_size - 1))));
	scratch_buffer.resize(1024);

	z_stream *strm = static_cast<z_stream *>(Memory::alloc_static(sizeof(z_stream)));
	memset(strm, 0, sizeof(z_stream));
	strm->zalloc = zlib_engine_alloc;
	strm->zfree = zlib_engine_free;
	// Owned from here on, before the init call, so that clear() releases the struct even when init
	// fails.
	ctx = strm;
	// zlib reads 15 as the largest window with a zlib wrapper; adding 16, hence 31, selects the
	// gzip wrapper.
	const int window_bits = p_is_deflate ? 15 : 31;
	int err;
	if (p_compress) {
		err = deflateInit2(strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
	} else {
		err = inflateInit2(strm, window_bits);
	}
	FAIL_IF_V(err != 0, FAILED);
	return OK;
}

Error StreamPeerGZIP::_process(uint8_t *p_dst, int p_dst_size, const uint8_t *p_src, int p_src_size, int &r_consumed, int &r_out, bool p_close) {
	FAIL_IF_NULL_V(ctx, ERR_UNCONFIGURED);
	z_stream &strm = *static_cast<z_stream *>(ctx);
	strm.avail_in = uInt(p_src_size);
	strm.avail_out = uInt(p_dst_size);
	strm.next_in = const_cast<Bytef *>(p_src);
	strm.next_out = p_dst;
	const int flush = p_close ? Z_FINISH : Z_NO_FLUSH;
	int err;
	if (compressing) {
		err = deflate(&strm, flush);
	} else {
		err = inflate(&strm, flush);
	}
	r_consumed = p_src_size - int(strm.avail_in);
	r_out = p_dst_size - int(strm.avail_out);
	// zlib returns 0 for progress and 1 for the end of the stream. A closing compressor has to
	// reach 1, so running out of output room counts as a failure; a decompressor may meet the end
	// in any step.
	if (compressing) {
		FAIL_IF_V(err != (p_close ? 1 : 0), FAILED);
	} else {
		FAIL_IF_V(err != 0 && err != 1, FAILED);
	}
	return OK;
}

Error StreamPeerGZIP::put_data(const uint8_t *p_data, int p_bytes) {
	int wrote = 0;
	const Error err = put_partial_data(p_data, p_bytes, wrote);
	if (err != OK) {
		return err;
	}
	// The bytes already taken stay in the stream and their number is lost here, so putting the
	// whole block again would repeat them; put_partial_data tells how many were taken.
	FAIL_IF_V(p_bytes != wrote, ERR_OUT_OF_MEMORY);
	return OK;
}

Error StreamPeerGZIP::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	FAIL_IF_NULL_V(ctx, ERR_UNCONFIGURED);
	FAIL_IF_V(p_bytes < 0, ERR_INVALID_PARAMETER);

	if (int64_t(scratch_buffer.size()) < p_bytes) {
		scratch_buffer.resize(uint32_t(p_bytes));
	}
	r_sent = 0;
	// Each step may produce up to its room, so a step runs only while that room is worth it.
	while (r_sent < p_bytes && ring_buffer.space_left() > 1024) {
		int sent = 0;
		int to_write = 0;
		// Capping the step at the free ring space lets the write below take the whole output.
		const int room = MIN(int(scratch_buffer.size()), ring_buffer.space_left());
		const Error err = _process(scratch_buffer.ptr(), room, p_data + r_sent, p_bytes - r_sent, sent, to_write, false);
		if (err != OK) {
			return err;
		}
		r_sent += sent;
		// Once a compressed stream has ended, inflate neither takes nor gives anything; without
		// this exit, trailing input would keep the loop running forever.
		if (sent == 0 && to_write == 0) {
			return OK;
		}
		if (to_write) {
			const int wrote = ring_buffer.write(scratch_buffer.ptr(), to_write);
			FAIL_IF_V(wrote != to_write, ERR_BUG);
		}
	}
	return OK;
}

Error StreamPeerGZIP::get_data(uint8_t *p_buffer, int p_bytes) {
	int received = 0;
	const Error err = get_partial_data(p_buffer, p_bytes, received);
	if (err != OK) {
		return err;
	}
	FAIL_IF_V(p_bytes != received, ERR_UNAVAILABLE);
	return OK;
}

Error StreamPeerGZIP::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	FAIL_IF_V(p_bytes < 0, ERR_INVALID_PARAMETER);
	r_received = MIN(p_bytes, ring_buffer.data_left());
	if (r_received == 0) {
		return OK;
	}
	const int received = ring_buffer.read(p_buffer, r_received);
	FAIL_IF_V(received != r_received, ERR_BUG);
	return OK;
}

int StreamPeerGZIP::get_available_bytes() const {
	return ring_buffer.data_left();
}

Error StreamPeerGZIP::finish() {
	FAIL_IF_V(!ctx || !compressing, ERR_UNAVAILABLE);
	// The rest of the stream must come out in this step and fit the ring buffer: the room is
	// everything the ring can take.
	const int room = ring_buffer.space_left();
	if (int(scratch_buffer.size()) < room) {
		scratch_buffer.resize(uint32_t(room));
	}
	int consumed = 0;
	int to_write = 0;
	const Error err = _process(scratch_buffer.ptr(), room, nullptr, 0, consumed, to_write, true);
	// What the step produced is never dropped, even when the stream did not end: after the
	// caller reads it, `finish` goes on where it stopped.
	const int wrote = ring_buffer.write(scratch_buffer.ptr(), to_write);
	if (err != OK) {
		return err;
	}
	FAIL_IF_V(wrote != to_write, ERR_OUT_OF_MEMORY);
	return OK;
}

void StreamPeerGZIP::clear() {
	if (ctx) {
		z_stream *strm = static_cast<z_stream *>(ctx);
		// The matching end call frees zlib's inner memory through strm, so it has to come before
		// the struct is freed, and compressing must still hold the value set at the start.
		if (compressing) {
			deflateEnd(strm);
		} else {
			inflateEnd(strm);
		}
		Memory::free_static(strm);
		ctx = nullptr;
	}
	ring_buffer.clear();
	scratch_buffer.clear();
}
