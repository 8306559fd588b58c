#pragma once

// StreamPeerGZIP: a StreamPeer that compresses or decompresses a byte stream incrementally with
// zlib, in the gzip format or (with the deflate flag) the zlib format. Bytes put in run through
// the compressor or decompressor; the output waits in a ring buffer and is read with the usual
// get operations. A put never waits: it stops when fewer than 1025 bytes of ring space are
// free and reports how much it took, so the caller reads output and puts the rest later.
// Scripts use it directly; the HTTP client decodes "gzip" and "deflate" bodies with it.
// One thread at a time.
//
//   Ref<StreamPeerGZIP> gz; gz.instantiate();
//   gz->start_compression();               // gzip, 64 KiB of output room
//   gz->put_data(bytes, size);             // ERR_OUT_OF_MEMORY when not all was taken
//   gz->finish();                          // the end of the compressed stream
//   gz->get_data(out, gz->get_available_bytes());

#include "core/io/stream_peer.h"
#include "core/templates/local_vector.h"
#include "core/templates/ring_buffer.h"

class StreamPeerGZIP : public StreamPeer {
	NMCLASS(StreamPeerGZIP, StreamPeer);

public:
	/// Starts compressing. The ring buffer is the smallest power of two of at least
	/// `p_buffer_size` bytes and holds one byte less.
	Error start_compression(bool p_is_deflate = false, int p_buffer_size = 65535);
	Error start_decompression(bool p_is_deflate = false, int p_buffer_size = 65535);
	/// Compressor only: flushes and ends the compressed stream, whose last bytes then wait in
	/// the ring buffer. When they do not all fit, those that fit wait there and the result is
	/// FAILED: read them and call `finish` again.
	Error finish();
	/// Drops the stream state and all waiting output; the object can be started again.
	void clear();

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	StreamPeerGZIP();
	~StreamPeerGZIP() override;

protected:
	static void _bind_methods();

private:
	void *ctx = nullptr; // The zlib stream state, owned; null until a start and after clear.
	bool compressing = true;
	CircularBuffer<uint8_t> ring_buffer;
	LocalVector<uint8_t> scratch_buffer;

	Error _start(bool p_compress, bool p_is_deflate, int p_buffer_size);
	// One zlib step from the source into the destination: the bytes consumed and produced.
	// r_out is set even when the step fails.
	Error _process(uint8_t *p_dst, int p_dst_size, const uint8_t *p_src, int p_src_size, int &r_consumed, int &r_out, bool p_close);
};
