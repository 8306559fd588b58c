/*
 * Exercises a streaming compressor and decompressor that takes input through puts and holds its
 * output in a fixed-size ring until it is read. A full ring stops further input, so the pump
 * helper alternates partial puts with drains, and a compressor is then finished to flush the end
 * of its stream. A peer must be started in one direction before use and cleared before another
 * start. The tests cover both container formats, ring sizes, a finish that needs several rounds,
 * and calls made in the wrong state.
 */
#include "core/io/stream_peer_gzip.h"

#include "core/io/compression.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ref<StreamPeerGZIP> new_gzip_peer() {
	Ref<StreamPeerGZIP> peer;
	peer.instantiate();
	return peer;
}

// Everything waiting in the peer.
std::vector<uint8_t> gzip_drain(const Ref<StreamPeerGZIP> &p_peer) {
	// Asking for exactly the waiting count keeps the full read from falling short. An empty ring
	// gives a read of 0 bytes, which must also return OK.
	std::vector<uint8_t> out(size_t(p_peer->get_available_bytes()));
	EXPECT_EQ(p_peer->get_data(out.data(), int(out.size())), OK);
	return out;
}

// Runs the whole input through a started peer, reading output whenever the ring buffer stops
// taking input, and (for a compressor) finishing.
std::vector<uint8_t> gzip_pump(const Ref<StreamPeerGZIP> &p_peer, const std::vector<uint8_t> &p_input, bool p_finish) {
	std::vector<uint8_t> out;
	size_t pos = 0;
	// The cap on rounds ends the loop if the peer stops taking input; the position check after it
	// then fails instead of the test hanging. A round may send 0 bytes, since the drain makes room
	// for the next.
	for (int rounds = 0; pos < p_input.size() && rounds < 100000; rounds++) {
		int sent = 0;
		EXPECT_EQ(p_peer->put_partial_data(p_input.data() + pos, int(p_input.size() - pos), sent), OK);
		pos += size_t(sent);
		const std::vector<uint8_t> chunk = gzip_drain(p_peer);
		out.insert(out.end(), chunk.begin(), chunk.end());
	}
	EXPECT_EQ(pos, p_input.size());
	if (p_finish) {
		EXPECT_EQ(p_peer->finish(), OK);
		const std::vector<uint8_t> chunk = gzip_drain(p_peer);
		out.insert(out.end(), chunk.begin(), chunk.end());
	}
	return out;
}

// Random bytes come from a linear congruential generator with a fixed seed, so every run gets the
// same data. The top 8 bits are used because the low bits of such a generator repeat quickly. The
// other kind repeats a 20-character phrase and compresses well.
std::vector<uint8_t> gzip_sample(size_t p_size, bool p_random) {
	std::vector<uint8_t> bytes(p_size);
	uint32_t state = 12345;
	for (size_t i = 0; i < p_size; i++) {
		state = state * 1103515245u + 12345u;
		bytes[i] = p_random ? uint8_t(state >> 24) : uint8_t("the quick brown fox "[i % 20]);
	}
	return bytes;
}

} // namespace

TEST(StreamPeerGZIP, RoundTripInBothFormats) {
	const std::vector<uint8_t> ten = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
	for (bool deflate : { false, true }) {
		SCOPED_TRACE(deflate ? "zlib format" : "gzip format");
		Ref<StreamPeerGZIP> compressor = new_gzip_peer();
		ASSERT_EQ(compressor->start_compression(deflate), OK);
		const std::vector<uint8_t> packed = gzip_pump(compressor, ten, true);
		ASSERT_GE(packed.size(), 2u);
		// The first bytes tell the formats apart: 0x78 is a zlib header for deflate with a 32 KiB
		// window, 1F 8B is the gzip signature.
		if (deflate) {
			EXPECT_EQ(packed[0], 0x78);
		} else {
			EXPECT_EQ(packed[0], 0x1F);
			EXPECT_EQ(packed[1], 0x8B);
		}
		Ref<StreamPeerGZIP> decompressor = new_gzip_peer();
		ASSERT_EQ(decompressor->start_decompression(deflate), OK);
		EXPECT_EQ(gzip_pump(decompressor, packed, false), ten);

		// Input after the end of the compressed stream is not taken.
		const uint8_t extra[3] = { 1, 2, 3 };
		int sent = -1;
		EXPECT_EQ(decompressor->put_partial_data(extra, 3, sent), OK);
		EXPECT_EQ(sent, 0);
	}

	// A zlib stream is damaged data to a gzip decompressor.
	Ref<StreamPeerGZIP> compressor = new_gzip_peer();
	ASSERT_EQ(compressor->start_compression(true), OK);
	const std::vector<uint8_t> zlib_stream = gzip_pump(compressor, ten, true);
	Ref<StreamPeerGZIP> gzip_reader = new_gzip_peer();
	ASSERT_EQ(gzip_reader->start_decompression(false), OK);
	ErrorCapture ec;
	// The reader expects 1F 8B and meets 0x78, so the put itself fails. Codes 0 and 1, which zlib
	// uses for progress and end of stream, are the ones let through.
	EXPECT_EQ(gzip_reader->put_data(zlib_stream.data(), int(zlib_stream.size())), FAILED);
	EXPECT_EQ(ec.last().error, "Condition \"err != 0 && err != 1\" is true. Returning: FAILED");
}

TEST(StreamPeerGZIP, LargeOutputWaitsForTheReader) {
	// 300 000 bytes decompress into a 65 536-byte ring (65 535 usable): a put takes part of the
	// input, and reading the output lets the rest go in.
	const std::vector<uint8_t> plain = gzip_sample(300000, false);
	Vector<uint8_t> packed;
	packed.resize(Compression::get_max_compressed_buffer_size(int64_t(plain.size()), Compression::MODE_GZIP));
	const int64_t packed_size = Compression::compress(packed.ptrw(), plain.data(), int64_t(plain.size()), Compression::MODE_GZIP);
	ASSERT_GT(packed_size, 0);
	const std::vector<uint8_t> input(packed.ptr(), packed.ptr() + packed_size);

	Ref<StreamPeerGZIP> peer = new_gzip_peer();
	ASSERT_EQ(peer->start_decompression(), OK);
	int sent = 0;
	EXPECT_EQ(peer->put_partial_data(input.data(), int(input.size()), sent), OK);
	EXPECT_LT(sent, int(input.size()));
	EXPECT_LE(peer->get_available_bytes(), 65535);
	// More than 64 510 bytes must be waiting, so the put stopped with at most 1024 of the 65 535
	// free and did not quit early.
	EXPECT_GT(peer->get_available_bytes(), 65535 - 1025);

	std::vector<uint8_t> out = gzip_drain(peer);
	// Input must resume exactly at sent: the bytes before it are consumed, and the same peer
	// carries on from its internal state.
	const std::vector<uint8_t> rest(input.begin() + sent, input.end());
	const std::vector<uint8_t> tail = gzip_pump(peer, rest, false);
	out.insert(out.end(), tail.begin(), tail.end());
	EXPECT_EQ(out, plain);
}

TEST(StreamPeerGZIP, RingSizeDecidesWhetherPutsAreTaken) {
	const std::vector<uint8_t> input = gzip_sample(100, false);
	// A size is rounded up to a power of two and one byte stays unused: 1025 becomes 2048 and
	// holds 2047, while 1024 holds 1023. The limit for taking input lies between these two
	// capacities.
	struct Case {
		int buffer_size;
		int ring_capacity; // Bytes it can hold: the power of two minus one.
		bool takes_input;
	} cases[] = {
		{ 1, 0, false },
		{ 1024, 1023, false },
		{ 1025, 2047, true },
		{ 65535, 65535, true },
		{ 65536, 65535, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.buffer_size);
		Ref<StreamPeerGZIP> peer = new_gzip_peer();
		ASSERT_EQ(peer->start_compression(false, c.buffer_size), OK);
		int sent = -1;
		// With too small a ring the partial put still returns OK and reports 0 bytes sent; the
		// full put turns the same shortfall into ERR_OUT_OF_MEMORY.
		EXPECT_EQ(peer->put_partial_data(input.data(), int(input.size()), sent), OK);
		EXPECT_EQ(sent, c.takes_input ? int(input.size()) : 0);
		ErrorCapture ec;
		EXPECT_EQ(peer->put_data(input.data(), int(input.size())), c.takes_input ? OK : ERR_OUT_OF_MEMORY);
		if (!c.takes_input) {
			EXPECT_EQ(ec.last().error, "Condition \"p_bytes != wrote\" is true. Returning: ERR_OUT_OF_MEMORY");
		}
		// The ring holds at most its capacity: finishing fills what is free.
		if (c.takes_input) {
			EXPECT_EQ(peer->finish(), OK);
			EXPECT_LE(peer->get_available_bytes(), c.ring_capacity);
		}
	}
}

TEST(StreamPeerGZIP, FinishKeepsOutputThatDoesNotFitYet) {
	// Incompressible input through a 2048-byte ring: the compressor holds more than the ring
	// can take when the stream is finished. What fits waits in the ring, the result says the
	// stream has not ended, and finishing again after reading goes on where it stopped.
	const std::vector<uint8_t> plain = gzip_sample(40000, true);
	Ref<StreamPeerGZIP> peer = new_gzip_peer();
	ASSERT_EQ(peer->start_compression(false, 2048), OK);
	// The pump drains after its last put, so the ring is empty here. What keeps finish from
	// completing is output still inside the compressor.
	std::vector<uint8_t> packed = gzip_pump(peer, plain, false);
	ErrorCapture ec;
	Error err = peer->finish();
	int rounds = 0;
	for (; err != OK && rounds < 1000; rounds++) {
		EXPECT_EQ(err, FAILED);
		const std::vector<uint8_t> chunk = gzip_drain(peer);
		// A finish that fails has to leave something to read, or the loop would make no progress.
		EXPECT_FALSE(chunk.empty());
		packed.insert(packed.end(), chunk.begin(), chunk.end());
		err = peer->finish();
	}
	EXPECT_GT(rounds, 0) << "the ring was meant to be too small for the end of the stream";
	const std::vector<uint8_t> last = gzip_drain(peer);
	packed.insert(packed.end(), last.begin(), last.end());

	Vector<uint8_t> unpacked;
	// Unpacking with the separate Compression class shows that the chunks, joined in reading
	// order, form one complete gzip stream with nothing lost or repeated at the pauses.
	ASSERT_EQ(Compression::decompress_dynamic(&unpacked, -1, packed.data(), int64_t(packed.size()), Compression::MODE_GZIP), 0);
	EXPECT_EQ(to_std_vector(unpacked), plain);
}

TEST(StreamPeerGZIP, MisuseIsRefused) {
	struct Case {
		const char *name;
		Error (*call)(StreamPeerGZIP &);
		Error result;
		const char *error;
		const char *message;
	} cases[] = {
		{ "finish before a start", [](StreamPeerGZIP &p) { return p.finish(); }, ERR_UNAVAILABLE, "Condition \"!ctx || !compressing\" is true. Returning: ERR_UNAVAILABLE", "" },
		{ "finish a decompressor", [](StreamPeerGZIP &p) { p.start_decompression(); return p.finish(); }, ERR_UNAVAILABLE, "Condition \"!ctx || !compressing\" is true. Returning: ERR_UNAVAILABLE", "" },
		{ "second start", [](StreamPeerGZIP &p) { p.start_compression(); return p.start_decompression(); }, ERR_ALREADY_IN_USE, "Condition \"ctx != nullptr\" is true. Returning: ERR_ALREADY_IN_USE", "" },
		{ "buffer size 0", [](StreamPeerGZIP &p) { return p.start_compression(false, 0); }, ERR_INVALID_PARAMETER, "Condition \"p_buffer_size <= 0\" is true. Returning: ERR_INVALID_PARAMETER", "Invalid buffer size. It should be a positive integer." },
		{ "put before a start", [](StreamPeerGZIP &p) { const uint8_t b = 0; return p.put_data(&b, 1); }, ERR_UNCONFIGURED, "Parameter \"ctx\" is null.", "" },
		{ "negative put", [](StreamPeerGZIP &p) { p.start_compression(); int s; return p.put_partial_data(nullptr, -1, s); }, ERR_INVALID_PARAMETER, "Condition \"p_bytes < 0\" is true. Returning: ERR_INVALID_PARAMETER", "" },
		{ "negative get", [](StreamPeerGZIP &p) { int r; return p.get_partial_data(nullptr, -1, r); }, ERR_INVALID_PARAMETER, "Condition \"p_bytes < 0\" is true. Returning: ERR_INVALID_PARAMETER", "" },
		{ "put after finish", [](StreamPeerGZIP &p) { p.start_compression(); p.finish(); const uint8_t b = 0; return p.put_data(&b, 1); }, FAILED, "Condition \"err != (p_close ? 1 : 0)\" is true. Returning: FAILED", "" },
	};
	// A new peer per case keeps state from carrying over. Exactly one report is allowed, so a
	// setup call that also failed would show up in the count.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StreamPeerGZIP> peer = new_gzip_peer();
		ErrorCapture ec;
		EXPECT_EQ(c.call(**peer), c.result);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}

	// A short full read delivers and consumes what was waiting.
	Ref<StreamPeerGZIP> peer = new_gzip_peer();
	ASSERT_EQ(peer->start_compression(), OK);
	const std::vector<uint8_t> input = gzip_sample(100, false);
	ASSERT_EQ(peer->put_data(input.data(), int(input.size())), OK);
	ASSERT_EQ(peer->finish(), OK);
	const int waiting = peer->get_available_bytes();
	ASSERT_GT(waiting, 0);
	ASSERT_LT(waiting, 100);
	// 0xEE marks untouched bytes: the one just past the delivered data must still hold it after
	// the short read.
	std::vector<uint8_t> destination(100, 0xEE);
	{
		ErrorCapture ec;
		EXPECT_EQ(peer->get_data(destination.data(), 100), ERR_UNAVAILABLE);
		EXPECT_EQ(ec.last().error, "Condition \"p_bytes != received\" is true. Returning: ERR_UNAVAILABLE");
	}
	EXPECT_EQ(peer->get_available_bytes(), 0);
	EXPECT_EQ(destination[0], 0x1F);
	EXPECT_EQ(destination[size_t(waiting)], 0xEE);

	// Clearing makes it usable again, in either direction.
	peer->clear();
	// Without the clear this would be a second start, refused with ERR_ALREADY_IN_USE.
	EXPECT_EQ(peer->start_decompression(), OK);
	peer->clear();
	EXPECT_EQ(peer->start_compression(true), OK);
}

TEST(StreamPeerGZIPBindings, MethodsByName) {
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_abstract_class<StreamPeer>();
		ClassDB::register_class<StreamPeerGZIP>();
		return true;
	}();
	(void)registered;
	// Called without arguments, either start uses the gzip format and size 65535, which rounding
	// turns into a ring that holds 65535 bytes.
	static const BoundMethodRow rows[] = {
		{ "start_compression", 2, false, { Variant(false), Variant(65535) } },
		{ "start_decompression", 2, false, { Variant(false), Variant(65535) } },
		{ "finish", 0, false, {} },
		{ "clear", 0, false, {} },
	};
	expect_bound_methods("StreamPeerGZIP", rows);
}
