/*
 * Checks that Compression gives back the bytes it packed, and that refused, damaged or oversized
 * input ends in the right result code and report. Sample bytes go through the pack helpers, and
 * the stream they return, whole, cut short or replaced by garbage, goes to decompress, which fills
 * a buffer of known size, or to decompress_dynamic, which grows a Vector up to a limit.
 * ErrorCapture picks up the reports raised while it is in scope. The zstd settings and gzip_chunk
 * are shared static state, so the tests that change them put the old values back at the end.
 */
#include "core/io/compression.h"
#include "core/os/memory.h"
#include "core/templates/vector.h"
#include "tests/test_utils.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like bytes that compress well but not trivially.
Bytes compression_sample(size_t p_size) {
	Bytes out(p_size);
	// The fixed seed makes the sample repeatable: the same size gives the same bytes, and a
	// shorter sample is a prefix of a longer one.
	uint32_t state = 12345;
	for (size_t i = 0; i < p_size; i++) {
		state = state * 1103515245u + 12345u;
		// The low bits of such a generator have short cycles, so the letter comes from the upper
		// half of the state. The first state is 3554416254; shifted right by 16 it is 54236, which
		// 7 divides evenly, so the first byte is 'a'.
		out[i] = uint8_t('a' + (state >> 16) % 7);
	}
	return out;
}

// Packs into a buffer of the size the bound promises, so this also tests the bound: one that is
// too low for the mode shows up here as a failed or overrunning compress.
Bytes compression_pack(const Bytes &p_src, Compression::Mode p_mode) {
	Bytes out(size_t(Compression::get_max_compressed_buffer_size(int64_t(p_src.size()), p_mode)));
	const int64_t size = Compression::compress(out.data(), p_src.data(), int64_t(p_src.size()), p_mode);
	// An ASSERT cannot be used in a function that returns a value, so a failure is only recorded
	// here and the caller gets an empty stream.
	EXPECT_GT(size, 0);
	// A result of -1 cast to size_t would ask for an enormous vector, hence the fallback to 0.
	out.resize(size > 0 ? size_t(size) : 0);
	return out;
}

// Calls the brotli library directly, because Compression only decodes this format.
Bytes compression_brotli_pack(const Bytes &p_src) {
	size_t size = BrotliEncoderMaxCompressedSize(p_src.size());
	Bytes out(size);
	// The size variable works both ways: it goes in as the room in the buffer and comes out as the
	// length written, which the resize then uses. The 5 is the quality and the 22 the base-two
	// logarithm of the window size.
	EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, p_src.size(), p_src.data(), &size, out.data()));
	out.resize(size);
	return out;
}

Bytes compression_stream_of(Compression::Mode p_mode, const Bytes &p_src) {
	return p_mode == Compression::MODE_BROTLI ? compression_brotli_pack(p_src) : compression_pack(p_src, p_mode);
}

// The largest block the engine's heap hands out while it lives.
class CompressionLargestBlock {
public:
	// The maximum is reset before the observer goes in, so a block seen by an earlier instance
	// does not count. The observer is one global slot and the maximum is static, so two instances
	// must not be alive together.
	CompressionLargestBlock() {
		largest = 0;
		Memory::set_allocation_observer(observe);
	}
	~CompressionLargestBlock() { Memory::set_allocation_observer(nullptr); }
	size_t get() const { return largest; }

private:
	// Static because the observer is a plain function without an instance to write to.
	static inline size_t largest = 0;
	static void observe(size_t p_bytes) {
		if (p_bytes > largest) {
			largest = p_bytes;
		}
	}
};

const char *compression_mode_name(Compression::Mode p_mode) {
	static const char *names[] = { "fastlz", "deflate", "zstd", "gzip", "brotli" };
	// The mode's number is the index, so the names must follow the order of the enum, and a mode
	// outside 0 to 4 would read past the array.
	return names[p_mode];
}

} // namespace

TEST(Compression, RoundTripsEveryCompressingMode) {
	const Compression::Mode modes[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };
	// The sizes 15, 16 and 17 lie on both sides of the length up to which FastLZ input is padded.
	// Size 0 must still pack to a stream of at least one byte, since compression_pack expects a
	// positive result, and must unpack to 0 bytes.
	const size_t sizes[] = { 0, 1, 5, 15, 16, 17, 1000, 70000, 300000 };
	for (Compression::Mode mode : modes) {
		for (size_t size : sizes) {
			SCOPED_TRACE(std::string(compression_mode_name(mode)) + " " + std::to_string(size));
			const Bytes src = compression_sample(size);
			const Bytes packed = compression_pack(src, mode);
			Bytes back(size);
			const int64_t got = Compression::decompress(back.data(), int64_t(size), packed.data(), int64_t(packed.size()), mode);
			ASSERT_EQ(got, int64_t(size));
			EXPECT_EQ(back, src);
		}
	}
}

// Five bytes and the same five followed by eleven zeros pack to the same stream. The stream
// therefore cannot tell the original length, and the caller has to remember it and pass it as the
// output size.
TEST(Compression, FastLzPadsShortInputsToSixteenBytes) {
	const Bytes five = { 1, 2, 3, 4, 5 };
	Bytes sixteen(16, 0);
	memcpy(sixteen.data(), five.data(), 5);
	EXPECT_EQ(compression_pack(five, Compression::MODE_FASTLZ), compression_pack(sixteen, Compression::MODE_FASTLZ));

	const Bytes packed = compression_pack(five, Compression::MODE_FASTLZ);
	Bytes back(5);
	EXPECT_EQ(Compression::decompress(back.data(), 5, packed.data(), int64_t(packed.size()), Compression::MODE_FASTLZ), 5);
	EXPECT_EQ(back, five);
}

TEST(Compression, MaxCompressedBufferSize) {
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(0, Compression::MODE_FASTLZ), 66);
	// 1060 is the input plus 6 per cent. The FastLZ bounds are exact, while those of the other
	// modes come from their libraries and are only given a lower limit.
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_FASTLZ), 1060);
	EXPECT_GE(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_DEFLATE), 1000);
	// The 18 bytes above the input are gzip's own framing: a header of 10 and a trailer of 8.
	EXPECT_GE(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_GZIP), 1018);
	EXPECT_GE(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_ZSTD), 1000);
}

TEST(Compression, RefusalsAndTheirReports) {
	// Static storage lets the lambdas without a capture use the buffer. Some cases claim 2 GiB for
	// these 256 bytes, which works only because the size is refused before a byte is read or
	// written.
	static uint8_t buffer[256] = {};
	// This is 2147483648, one more than the largest `int` and so the smallest size the limit
	// refuses.
	const int64_t two_gib = int64_t(1) << 31;
	const std::string fastlz_big = "Cannot compress a FastLZ/LZ77 file 2 GiB or larger. LZ77 supports larger files, but FastLZ's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.";
	const std::string zlib_big = "Cannot compress a Deflate or GZip file 2 GiB or larger. Deflate and GZip are both limited to 4 GiB, and ZLib's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.";
	const std::string too_big = "Condition \"p_src_size > 2147483647\" is true. Returning: -1";
	const std::string failed = "Method/function failed. Returning: -1";
	struct Case {
		const char *name;
		std::function<int64_t()> call;
		std::string error;
		std::string message;
	} cases[] = {
		{ "brotli compress", [] { return Compression::compress(buffer, buffer, 10, Compression::MODE_BROTLI); }, failed, "Only brotli decompression is supported." },
		{ "brotli bound", [] { return Compression::get_max_compressed_buffer_size(10, Compression::MODE_BROTLI); }, failed, "Only brotli decompression is supported." },
		{ "unknown compress", [] { return Compression::compress(buffer, buffer, 10, Compression::Mode(7)); }, failed, "" },
		{ "unknown bound", [] { return Compression::get_max_compressed_buffer_size(10, Compression::Mode(7)); }, failed, "" },
		{ "unknown decompress", [] { return Compression::decompress(buffer, 10, buffer, 10, Compression::Mode(-1)); }, failed, "" },
		{ "fastlz 2 GiB", [=] { return Compression::compress(buffer, buffer, two_gib, Compression::MODE_FASTLZ); }, too_big, fastlz_big },
		{ "fastlz bound 2 GiB", [=] { return Compression::get_max_compressed_buffer_size(two_gib, Compression::MODE_FASTLZ); }, too_big, fastlz_big },
		{ "gzip 2 GiB", [=] { return Compression::compress(buffer, buffer, two_gib, Compression::MODE_GZIP); }, too_big, zlib_big },
		{ "deflate bound 2 GiB", [=] { return Compression::get_max_compressed_buffer_size(two_gib, Compression::MODE_DEFLATE); }, too_big, zlib_big },
		{ "fastlz decompress 2 GiB", [=] { return Compression::decompress(buffer, two_gib, buffer, 10, Compression::MODE_FASTLZ); }, "Condition \"p_dst_max_size > 2147483647\" is true. Returning: -1", "Cannot decompress a FastLZ/LZ77 file 2 GiB or larger. LZ77 supports larger files, but FastLZ's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead." },
		{ "deflate decompress 2 GiB", [=] { return Compression::decompress(buffer, two_gib, buffer, 10, Compression::MODE_DEFLATE); }, "Condition \"p_dst_max_size > 2147483647\" is true. Returning: -1", "Cannot decompress a Deflate or GZip file 2 GiB or larger. Deflate and GZip are both limited to 4 GiB, and ZLib's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead." },
		// Negative sizes would be copied or handed to the libraries as huge unsigned sizes.
		{ "negative compress", [] { return Compression::compress(buffer, buffer, -5, Compression::MODE_FASTLZ); }, "Condition \"p_src_size < 0\" is true. Returning: -1", "" },
		{ "negative decompress", [] { return Compression::decompress(buffer, -5, buffer, 10, Compression::MODE_FASTLZ); }, "Condition \"p_dst_max_size < 0 || p_src_size < 0\" is true. Returning: -1", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		EXPECT_EQ(c.call(), -1);
		// Exactly one report is wanted: a refusal that is reported again further up the call would
		// fail here.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}
}

// Only the sign of the result is compared for garbage, as the modes need not agree on the code.
// For the truncated stream it is enough that the full size is not claimed.
TEST(Compression, CorruptInputFailsInEveryMode) {
	const Bytes src = compression_sample(5000);
	const Compression::Mode modes[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP, Compression::MODE_BROTLI };
	for (Compression::Mode mode : modes) {
		SCOPED_TRACE(compression_mode_name(mode));
		const Bytes packed = compression_stream_of(mode, src);
		const Bytes garbage(64, 0xFF);
		const Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
		Bytes back(src.size());
		ErrorCapture ec;
		EXPECT_LT(Compression::decompress(back.data(), int64_t(back.size()), garbage.data(), int64_t(garbage.size()), mode), 0);
		EXPECT_FALSE(ec.empty());
		// A FastLZ block has no end mark: cut short, it gives fewer bytes than the caller expects.
		EXPECT_NE(Compression::decompress(back.data(), int64_t(back.size()), truncated.data(), int64_t(truncated.size()), mode), int64_t(src.size()));
	}
}

TEST(Compression, FastLzShortOutputOfACorruptBlockFails) {
	// Without the check the scratch buffer's unwritten bytes would come back as output.
	const Bytes garbage = { 0xE0, 0xFF, 0xFF, 0xFF };
	// Five bytes of output are fewer than sixteen, so the block is decoded into the scratch buffer
	// first and copied from there.
	uint8_t out[5];
	ErrorCapture ec;
	EXPECT_EQ(Compression::decompress(out, 5, garbage.data(), int64_t(garbage.size()), Compression::MODE_FASTLZ), -1);
	EXPECT_EQ(ec.last().error, "Condition \"size < p_dst_max_size\" is true. Returning: -1");
}

TEST(Compression, DeflateDecompressReportsTruncatedStream) {
	const Bytes src = compression_sample(5000);
	const Bytes packed = compression_pack(src, Compression::MODE_DEFLATE);
	Bytes back(src.size());
	ErrorCapture ec;
	// Ten bytes less cut off the end of the stream, so zlib cannot reach Z_STREAM_END, whose value
	// is the 1 in the expected condition.
	EXPECT_EQ(Compression::decompress(back.data(), int64_t(back.size()), packed.data(), int64_t(packed.size() - 10), Compression::MODE_DEFLATE), -1);
	EXPECT_EQ(ec.last().error, "Condition \"err != 1\" is true. Returning: -1");
}

TEST(Compression, BrotliDecodes) {
	const Bytes src = compression_sample(40000);
	const Bytes packed = compression_brotli_pack(src);
	Bytes back(src.size());
	EXPECT_EQ(Compression::decompress(back.data(), int64_t(back.size()), packed.data(), int64_t(packed.size()), Compression::MODE_BROTLI), int64_t(src.size()));
	EXPECT_EQ(back, src);

	ErrorCapture ec;
	Bytes small(100);
	// The stream holds 40000 bytes and the buffer takes 100. The decoder stops for lack of room,
	// which counts as a failure and not as a partial result.
	EXPECT_EQ(Compression::decompress(small.data(), 100, packed.data(), int64_t(packed.size()), Compression::MODE_BROTLI), -1);
	EXPECT_EQ(ec.last().error, "Condition \"res != BROTLI_DECODER_RESULT_SUCCESS\" is true. Returning: -1");
}

TEST(Compression, ZstdSettingsChangesBetweenDecompressions) {
	const int saved_window = Compression::zstd_window_log_size;
	const bool saved_ldm = Compression::zstd_long_distance_matching;
	const Bytes src = compression_sample(100000);
	// Going on, off and on again changes the setting in both directions between decompressions, so
	// a decoder kept from the round before has to cope with the new one.
	for (bool ldm : { true, false, true }) {
		Compression::zstd_long_distance_matching = ldm;
		// A window logarithm of 20 means 1 MiB, more than the whole sample of 100000 bytes.
		Compression::zstd_window_log_size = ldm ? 20 : saved_window;
		const Bytes packed = compression_pack(src, Compression::MODE_ZSTD);
		Bytes back(src.size());
		// EXPECT and not ASSERT, because an early return would skip the lines that restore the
		// settings.
		EXPECT_EQ(Compression::decompress(back.data(), int64_t(back.size()), packed.data(), int64_t(packed.size()), Compression::MODE_ZSTD), int64_t(src.size()));
		EXPECT_EQ(back, src);
	}
	Compression::zstd_long_distance_matching = saved_ldm;
	Compression::zstd_window_log_size = saved_window;
}

// These calls are refused before any decoding: -3 for a size of zero or less, -1 for a mode that
// cannot be unpacked without knowing the output size. The element put in dst beforehand must
// survive.
TEST(Compression, DynamicRefusalsLeaveTheOutputAlone) {
	const uint8_t byte = 0;
	struct Case {
		int64_t src_size;
		Compression::Mode mode;
		int result;
		const char *error;
	} cases[] = {
		{ 0, Compression::MODE_GZIP, -3, "Condition \"p_src_size <= 0\" is true. Returning: (-3)" },
		{ -1, Compression::MODE_BROTLI, -3, "Condition \"p_src_size <= 0\" is true. Returning: (-3)" },
		{ 1, Compression::MODE_FASTLZ, -1, "Condition \"p_mode != MODE_DEFLATE && p_mode != MODE_GZIP\" is true. Returning: (-1)" },
		{ 1, Compression::MODE_ZSTD, -1, "Condition \"p_mode != MODE_DEFLATE && p_mode != MODE_GZIP\" is true. Returning: (-1)" },
	};
	for (const Case &c : cases) {
		Vector<uint8_t> dst;
		dst.push_back(7);
		ErrorCapture ec;
		EXPECT_EQ(Compression::decompress_dynamic(&dst, -1, &byte, c.src_size, c.mode), c.result);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(dst.size(), 1);
	}
}

TEST(Compression, DynamicHonoursTheLimitInEveryStreamMode) {
	const Bytes src = compression_sample(40000);
	const Compression::Mode modes[] = { Compression::MODE_DEFLATE, Compression::MODE_GZIP, Compression::MODE_BROTLI };
	struct Case {
		int64_t limit;
		int result;
	} cases[] = { { -1, 0 }, { 40000, 0 }, { 1 << 20, 0 }, { 39999, -5 }, { 20000, -5 }, { 16384, -5 }, { 0, -5 } };
	for (Compression::Mode mode : modes) {
		const Bytes packed = compression_stream_of(mode, src);
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(compression_mode_name(mode)) + " limit " + std::to_string(c.limit));
			Vector<uint8_t> dst;
			// The old element must be gone in both outcomes: success replaces the contents and a
			// failure while decoding empties them, unlike the refusals in the test above.
			dst.push_back(7);
			ASSERT_EQ(Compression::decompress_dynamic(&dst, c.limit, packed.data(), int64_t(packed.size()), mode), c.result);
			if (c.result == 0) {
				EXPECT_EQ(to_std_vector(dst), src);
			} else {
				EXPECT_EQ(dst.size(), 0);
			}
		}
	}
}

TEST(Compression, DynamicNeverAllocatesPastTheLimit) {
	// A stream that inflates to 1 MiB of zeros, a few hundred bytes packed.
	const Bytes bomb = compression_pack(Bytes(1 << 20, 0), Compression::MODE_GZIP);
	const Bytes brotli_bomb = compression_brotli_pack(Bytes(1 << 20, 0));
	// With a chunk larger than the limit, growing by whole chunks would take 64 KiB blocks.
	const int saved_chunk = Compression::gzip_chunk;
	// The chunk size is global, so the loop below uses EXPECT only and runs on to the line that
	// restores it.
	Compression::gzip_chunk = 50000;
	for (const Bytes *stream : { &bomb, &brotli_bomb }) {
		const Compression::Mode mode = stream == &bomb ? Compression::MODE_GZIP : Compression::MODE_BROTLI;
		SCOPED_TRACE(compression_mode_name(mode));
		Vector<uint8_t> dst;
		size_t largest = 0;
		{
			// The watch lives just for this one call, so blocks allocated before or after it do
			// not enter the maximum.
			CompressionLargestBlock watch;
			EXPECT_EQ(Compression::decompress_dynamic(&dst, 20000, stream->data(), int64_t(stream->size()), mode), -5);
			largest = watch.get();
		}
		// The output block holds the limit, rounded up to a power of two, behind the heap's
		// header.
		EXPECT_LE(largest, size_t(32768) + Memory::DATA_OFFSET);
		EXPECT_EQ(dst.size(), 0);
	}
	Compression::gzip_chunk = saved_chunk;
}

TEST(Compression, DynamicReportsTruncatedAndCorruptStreams) {
	const Bytes src = compression_sample(40000);
	const Compression::Mode modes[] = { Compression::MODE_DEFLATE, Compression::MODE_GZIP, Compression::MODE_BROTLI };
	for (Compression::Mode mode : modes) {
		SCOPED_TRACE(compression_mode_name(mode));
		const Bytes packed = compression_stream_of(mode, src);
		Vector<uint8_t> dst;
		// The step is a little over a seventh of the stream, which gives at most seven prefixes,
		// none of them complete. A stream of 7000 bytes would be cut at 1, 1002, 2003 and so on up
		// to 6007.
		for (size_t cut = 1; cut < packed.size(); cut += packed.size() / 7 + 1) {
			// Running out of input gives -5, the same code as hitting the limit, while bytes that
			// are not valid give -3. These match zlib's Z_BUF_ERROR and Z_DATA_ERROR, and brotli
			// has to map its own results to them.
			EXPECT_EQ(Compression::decompress_dynamic(&dst, -1, packed.data(), int64_t(cut), mode), -5) << "cut at " << cut;
			EXPECT_EQ(dst.size(), 0);
		}
		const Bytes corrupt(64, 0xFF);
		// Created after the cuts, so the report examined below can only come from the corrupt
		// stream.
		ErrorCapture ec;
		EXPECT_EQ(Compression::decompress_dynamic(&dst, -1, corrupt.data(), int64_t(corrupt.size()), mode), -3);
		EXPECT_EQ(dst.size(), 0);
		EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	}
}
