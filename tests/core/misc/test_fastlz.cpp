#include "core/misc/fastlz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The output size the file layer provides for compression.
size_t compress_bound(size_t p_length) {
	return std::max<size_t>(p_length + p_length * 6 / 100, 66);
}

Bytes compress_with(int (*p_compress)(const void *, int, void *), const Bytes &p_input) {
	Bytes out(compress_bound(p_input.size()));
	const int size = p_compress(p_input.data(), int(p_input.size()), out.data());
	EXPECT_GE(size, 0);
	EXPECT_LE(size_t(size), out.size());
	out.resize(size_t(std::max(size, 0)));
	return out;
}

Bytes compress(const Bytes &p_input) {
	return compress_with(fastlz_compress, p_input);
}

// Decompresses into a buffer of exactly p_maxout bytes, so that ASan sees any write past it.
int decompress(const Bytes &p_block, size_t p_maxout, Bytes *r_out = nullptr) {
	// Exact-size copy of the block too, so that any read past it is caught.
	std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(p_block.size(), 1)]);
	if (!p_block.empty()) {
		memcpy(block.get(), p_block.data(), p_block.size());
	}
	std::unique_ptr<uint8_t[]> out(new uint8_t[std::max<size_t>(p_maxout, 1)]);
	const int result = fastlz_decompress(block.get(), int(p_block.size()), out.get(), int(p_maxout));
	if (r_out && result > 0) {
		r_out->assign(out.get(), out.get() + result);
	}
	return result;
}

Bytes random_bytes(size_t p_length, uint32_t p_seed) {
	std::mt19937 rng(p_seed);
	Bytes bytes(p_length);
	for (uint8_t &b : bytes) {
		b = uint8_t(rng());
	}
	return bytes;
}

Bytes repeated(size_t p_length, uint8_t p_byte) {
	return Bytes(p_length, p_byte);
}

// Text-like data: words from a small vocabulary, so matches of many lengths and distances occur.
Bytes words(size_t p_length, uint32_t p_seed) {
	static const char *const vocabulary[] = { "the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog ", "\n", "engine ", "node ", "scene " };
	std::mt19937 rng(p_seed);
	Bytes bytes;
	while (bytes.size() < p_length) {
		const char *w = vocabulary[rng() % std::size(vocabulary)];
		bytes.insert(bytes.end(), w, w + strlen(w));
	}
	bytes.resize(p_length);
	return bytes;
}

} // namespace

TEST(FastLZ, EmptyInputCompressesToNothing) {
	uint8_t out[66];
	EXPECT_EQ(0, fastlz_compress("", 0, out));
	EXPECT_EQ(0, fastlz1_compress("", 0, out));
	EXPECT_EQ(0, fastlz2_compress("", 0, out));
}

TEST(FastLZ, ShortInputsAreOneLiteralRun) {
	EXPECT_EQ((Bytes{ 0, 'a' }), compress(Bytes{ 'a' }));
	EXPECT_EQ((Bytes{ 1, 'a', 'b' }), compress(Bytes{ 'a', 'b' }));
	EXPECT_EQ((Bytes{ 2, 'a', 'b', 'c' }), compress(Bytes{ 'a', 'b', 'c' }));
	// The short form is never marked as level 2.
	EXPECT_EQ((Bytes{ 1, 'x', 'y' }), compress_with(fastlz2_compress, Bytes{ 'x', 'y' }));
}

TEST(FastLZ, InputsBelowSixteenBytesAreOnlyLiterals) {
	const Bytes input = repeated(15, 'z');
	Bytes expected = input;
	expected.insert(expected.begin(), 14);
	EXPECT_EQ(expected, compress(input));
}

TEST(FastLZ, RunOfEqualBytesIsOneOverlappingMatch) {
	const Bytes input = repeated(100, 'a');
	// Two literals, a 95-byte match 2 back (level 1) or 1 back (level 2's run test), then a
	// literal tail of the last three bytes.
	EXPECT_EQ((Bytes{ 0x01, 'a', 'a', 0xE0, 86, 0x01, 0x02, 'a', 'a', 'a' }), compress_with(fastlz1_compress, input));
	EXPECT_EQ((Bytes{ 0x21, 'a', 'a', 0xE0, 86, 0x00, 0x02, 'a', 'a', 'a' }), compress_with(fastlz2_compress, input));
	for (auto level : { fastlz1_compress, fastlz2_compress }) {
		Bytes out;
		EXPECT_EQ(100, decompress(compress_with(level, input), 100, &out));
		EXPECT_EQ(input, out);
	}
}

TEST(FastLZ, LongLevelOneMatchIsSplitIntoPieces) {
	// A 595-byte match: two pieces of 262 bytes (length byte 253), then the 71-byte rest.
	const Bytes input = repeated(600, 7);
	EXPECT_EQ((Bytes{ 0x01, 7, 7, 0xE0, 253, 0x01, 0xE0, 253, 0x01, 0xE0, 71 - 9, 0x01, 0x02, 7, 7, 7 }), compress_with(fastlz1_compress, input));
}

TEST(FastLZ, LongLevelTwoMatchUsesContinuedLength) {
	// 595 bytes: length field 593 - 7 = 586 = 255 + 255 + 76.
	const Bytes input = repeated(600, 7);
	EXPECT_EQ((Bytes{ 0x21, 7, 7, 0xE0, 255, 255, 76, 0x00, 0x02, 7, 7, 7 }), compress_with(fastlz2_compress, input));
}

TEST(FastLZ, LevelIsChosenBySize) {
	const Bytes small = words(65535, 1);
	const Bytes large = words(65536, 1);
	const Bytes small_block = compress(small);
	const Bytes large_block = compress(large);
	EXPECT_EQ(0, small_block[0] >> 5);
	EXPECT_EQ(1, large_block[0] >> 5);
	EXPECT_EQ(small_block, compress_with(fastlz1_compress, small));
	EXPECT_EQ(large_block, compress_with(fastlz2_compress, large));
}

TEST(FastLZ, FarMatchUsesSixteenBitDistance) {
	// A 32-byte pattern, a run of zeros (runs do not enter the hash table), and the pattern
	// again 10,000 bytes after its first copy.
	Bytes input;
	for (int i = 0; i < 32; i++) {
		input.push_back(uint8_t(101 + i * 3));
	}
	input.resize(10000, 0);
	input.insert(input.end(), input.begin(), input.begin() + 32);
	input.push_back(1);
	input.push_back(2);
	input.push_back(3);
	input.push_back(4);

	const Bytes block = compress_with(fastlz2_compress, input);
	// Control with distance bits 31 and length field 7, length 30 - 7, code 255, then 1,808
	// (10,000 - 8,192) high byte first.
	const Bytes far = { 0xFF, 23, 0xFF, 0x07, 0x10 };
	EXPECT_NE(block.end(), std::search(block.begin(), block.end(), far.begin(), far.end()));
	Bytes out;
	EXPECT_EQ(int(input.size()), decompress(block, input.size(), &out));
	EXPECT_EQ(input, out);
}

TEST(FastLZ, RoundTripsEveryKindOfInput) {
	const size_t sizes[] = { 1, 2, 3, 4, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 263, 264, 265, 266, 1000, 8191, 8192, 8193, 8200, 20000, 65535, 65536, 100000 };
	struct Kind {
		const char *name;
		Bytes (*make)(size_t, uint32_t);
	};
	const Kind kinds[] = {
		{ "random", [](size_t n, uint32_t s) { return random_bytes(n, s); } },
		{ "zeros", [](size_t n, uint32_t) { return repeated(n, 0); } },
		{ "words", [](size_t n, uint32_t s) { return words(n, s); } },
		{ "period3", [](size_t n, uint32_t) {
			 Bytes b(n);
			 for (size_t i = 0; i < n; i++) {
				 b[i] = uint8_t("abc"[i % 3]);
			 }
			 return b;
		 } },
		{ "random_then_copy", [](size_t n, uint32_t s) {
			 // Random first half repeated: long matches at one large distance.
			 Bytes b = random_bytes(n / 2 + 1, s);
			 b.resize(n);
			 for (size_t i = n / 2 + 1; i < n; i++) {
				 b[i] = b[i - (n / 2 + 1)];
			 }
			 return b;
		 } },
	};
	for (const Kind &kind : kinds) {
		for (size_t size : sizes) {
			SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
			const Bytes input = kind.make(size, uint32_t(size));
			for (auto level : { fastlz_compress, fastlz1_compress, fastlz2_compress }) {
				const Bytes block = compress_with(level, input);
				Bytes out;
				ASSERT_EQ(int(size), decompress(block, size, &out));
				ASSERT_EQ(input, out);
			}
		}
	}
}

TEST(FastLZ, IncompressibleInputStaysWithinTheBound) {
	const Bytes input = random_bytes(100000, 99);
	const Bytes block = compress(input);
	// One control byte per 32 literals.
	EXPECT_LE(block.size(), input.size() + input.size() / 32 + 1);
}

TEST(FastLZ, OutputLimitOneByteShortFails) {
	for (const Bytes &input : { words(5000, 3), repeated(100, 'q'), random_bytes(40, 4) }) {
		const Bytes block = compress(input);
		EXPECT_EQ(0, decompress(block, input.size() - 1));
		EXPECT_EQ(int(input.size()), decompress(block, input.size()));
		EXPECT_EQ(int(input.size()), decompress(block, input.size() + 10));
	}
}

TEST(FastLZ, MalformedBlocksFail) {
	struct Case {
		const char *name;
		Bytes block;
	};
	const Case cases[] = {
		{ "empty", {} },
		{ "unknown level 2", { 0x40, 'a' } },
		{ "unknown level 7", { 0xE0, 'a' } },
		{ "literal past input", { 0x03, 'a', 'b' } },
		{ "match reaching before output", { 0x00, 'a', 0x20, 0x01 } },
		{ "level 1 long match without distance byte", { 0x01, 'a', 'b', 0xE0, 0x05 } },
		{ "level 2 match without distance byte", { 0x20, 'a', 0x20 } },
		{ "level 2 length continues past input", { 0x20, 'a', 0xE0, 255, 255 } },
		{ "level 2 far distance missing", { 0x21, 'a', 'b', 0x3F, 0xFF } },
		{ "level 2 far distance half there", { 0x21, 'a', 'b', 0x3F, 0xFF, 0x00 } },
		{ "level 2 far distance before output", { 0x21, 'a', 'b', 0x3F, 0xFF, 0x00, 0x00 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(0, decompress(c.block, 1000));
	}
}

TEST(FastLZ, TruncatedBlocksNeverOverrun) {
	for (auto level : { fastlz1_compress, fastlz2_compress }) {
		const Bytes input = words(3000, 5);
		const Bytes block = compress_with(level, input);
		for (size_t cut = 0; cut < block.size(); cut++) {
			const Bytes prefix(block.begin(), block.begin() + cut);
			Bytes out;
			const int result = decompress(prefix, input.size(), &out);
			ASSERT_LE(result, int(input.size()));
			// Whatever a prefix decodes to is a prefix of the original.
			if (result > 0) {
				ASSERT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
			}
		}
	}
}

TEST(FastLZ, LevelOneIgnoresASingleTrailingByte) {
	// Decoding stops once fewer than two input bytes remain.
	Bytes out;
	EXPECT_EQ(2, decompress(Bytes{ 0x01, 'a', 'b', 0x00 }, 10, &out));
	EXPECT_EQ((Bytes{ 'a', 'b' }), out);
	// Level 2 reads on to the end, so the same byte is a literal run past the input.
	EXPECT_EQ(0, decompress(Bytes{ 0x21, 'a', 'b', 0x00 }, 10));
}

TEST(FastLZ, NearDistanceUpperBoundAtLevelTwo) {
	// Distance 8,191 is the largest near form (x = 8,190); the far form starts at 8,192.
	Bytes block = { 0x21, 'a', 'b' };
	Bytes expected = { 'a', 'b' };
	// Grow the output past 8,192 bytes with runs of the last byte.
	while (expected.size() < 8300) {
		block.insert(block.end(), { 0xE0, 100, 0x00 }); // 109 copies of the previous byte.
		expected.insert(expected.end(), 109, expected.back());
	}
	const size_t before = expected.size();
	block.insert(block.end(), { 0x20 | 31, 254 }); // 3 bytes from 8,191 back.
	for (int i = 0; i < 3; i++) {
		expected.push_back(expected[expected.size() - 8191]);
	}
	block.insert(block.end(), { 0x20 | 31, 255, 0x00, 0x00 }); // 3 bytes from 8,192 back.
	for (int i = 0; i < 3; i++) {
		expected.push_back(expected[expected.size() - 8192]);
	}
	Bytes out;
	ASSERT_EQ(int(expected.size()), decompress(block, expected.size(), &out));
	EXPECT_EQ(expected, out);
	EXPECT_EQ(before + 6, out.size());
}
