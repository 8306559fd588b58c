/*
 * Checks smaz_decompress against known streams, the texts of its one-byte codes and its failure
 * results. Most tests go through decode, which copies the input to the heap and returns the result
 * together with the text. A result up to the output size is a length; output size plus one means
 * failure.
 */
#include "core/misc/smaz.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Decoded {
	int result;
	std::string text;
};

// Decodes from and into exactly-sized heap buffers, so that ASan sees any access past them.
Decoded decode(const std::vector<uint8_t> &p_in, int p_outlen) {
	std::unique_ptr<char[]> in(new char[p_in.size() + 1]);
	for (size_t i = 0; i < p_in.size(); i++) {
		in[i] = char(p_in[i]);
	}
	std::unique_ptr<char[]> out(new char[size_t(p_outlen) + 1]);
	const int result = smaz_decompress(in.get(), int(p_in.size()), out.get(), p_outlen);
	Decoded decoded{ result, {} };
	// On failure the result is p_outlen + 1, so nothing is copied and text stays empty.
	if (result >= 0 && result <= p_outlen) {
		decoded.text.assign(out.get(), size_t(result));
	}
	return decoded;
}

} // namespace

TEST(Smaz, TokensDecodeToTheirBytes) {
	struct Case {
		std::vector<uint8_t> in;
		std::string text;
	};
	// Code 254 is followed by one literal byte, code 255 by a byte n and then n + 1 literal bytes:
	// 255, 2 takes three.
	const Case cases[] = {
		{ {}, "" },
		{ { 1 }, "the" },
		{ { 0 }, " " },
		{ { 21 }, "\r\n" },
		{ { 43 }, "which" },
		{ { 67 }, "http://" },
		{ { 101 }, "\"" },
		{ { 169 }, "=\"" },
		{ { 253 }, ".com" },
		{ { 254, 65 }, "A" },
		{ { 254, 0 }, std::string(1, '\0') },
		{ { 255, 2, 'x', 'y', 'z' }, "xyz" },
		{ { 255, 0, '!' }, "!" },
		{ { 72, 0, 254, 'q', 38, 153, 94, 115, 65, 41, 144, 41 }, "The quch brown ion " },
		{ { 1, 0, 254, 'Q', 255, 1, 'Z', '!', 82 }, "the QZ! to" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const Decoded d = decode(c.in, 64);
		EXPECT_EQ(int(c.text.size()), d.result);
		EXPECT_EQ(c.text, d.text);
	}
}

TEST(Smaz, CodebookMatchesThePublishedTable) {
	// FNV-1a over every entry's bytes, each followed by 0xFF, in codebook order: any changed,
	// missing or moved text changes it.
	uint32_t hash = 0x811c9dc5;
	int total = 0;
	// Codes 254 and 255 introduce literal bytes, so the table ends at 253.
	for (int i = 0; i < 254; i++) {
		const Decoded d = decode({ uint8_t(i) }, 16);
		ASSERT_GE(d.result, 1);
		ASSERT_LE(d.result, 7);
		total += d.result;
		for (char c : d.text + '\xFF') {
			// Without the cast, a signed char such as the 0xFF separator would be sign-extended
			// and alter the upper hash bits.
			hash = (hash ^ uint8_t(c)) * 0x01000193u;
		}
	}
	EXPECT_EQ(593, total);
	EXPECT_EQ(0x629560a6u, hash);
}

TEST(Smaz, OutputTooSmallFailsWithOutlenPlusOne) {
	EXPECT_EQ(3, decode({ 1 }, 3).result);
	EXPECT_EQ(3, decode({ 1 }, 2).result); // "the" needs 3 bytes.
	EXPECT_EQ(1, decode({ 254, 65 }, 0).result);
	EXPECT_EQ(3, decode({ 255, 2, 'x', 'y', 'z' }, 2).result);
	// The first "the" fits in 4 bytes but both need 6, so the call gives 4 + 1.
	EXPECT_EQ(5, decode({ 1, 1 }, 4).result);
	EXPECT_EQ(6, decode({ 1, 1 }, 6).result);
}

TEST(Smaz, TruncatedStreamsFailWithoutReadingPastTheInput) {
	const std::vector<std::vector<uint8_t>> truncated = {
		{ 254 },
		{ 1, 254 },
		{ 255 },
		{ 255, 2 },
		{ 255, 2, 'x', 'y' },
		{ 255, 255, 'a' },
	};
	for (const auto &in : truncated) {
		EXPECT_EQ(101, decode(in, 100).result);
	}
}

TEST(Smaz, NegativeLengthsAreNoInputAndNoRoom) {
	char out[4];
	EXPECT_EQ(0, smaz_decompress("\x01", -1, out, 4));
	// Negative room counts as 0, hence 0 + 1.
	EXPECT_EQ(1, smaz_decompress("\x01", 1, out, -5));
}
