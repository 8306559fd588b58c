/*
 * Checks MD5, SHA-1 and SHA-256 digests against one table of known answers, both in a single call
 * and through contexts fed piece by piece. Digests are turned into lowercase hex so that a
 * mismatch prints readably. A context has to go through start, update and finish in that order,
 * and it can be started again after finish. Null buffers are covered too: a null input is accepted
 * only with length zero.
 */
#include "core/crypto/crypto_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each byte gives two digits, high half first: 0xd4 becomes "d" from 0xd4 >> 4 = 13 and "4" from
// 0xd4 & 15 = 4.
std::string hex_of(const uint8_t *p_bytes, size_t p_len) {
	static const char digits[] = "0123456789abcdef";
	std::string text;
	for (size_t i = 0; i < p_len; i++) {
		text += digits[p_bytes[i] >> 4];
		text += digits[p_bytes[i] & 15];
	}
	return text;
}

// The pointer is valid only while the string lives. A literal passed here makes a temporary that
// lasts to the end of the full expression, which is long enough for a digest call in the same
// statement.
const uint8_t *text_bytes(const std::string &p_text) {
	return reinterpret_cast<const uint8_t *>(p_text.data());
}

// The null and restart tests pick the first two table entries by index, so the empty message must
// stay first and "abc" second.
struct DigestVector {
	std::string message;
	const char *md5;
	const char *sha1;
	const char *sha256;
};

// Published test vectors (RFC 1321, FIPS 180 examples).
const DigestVector VECTORS[] = {
	{ "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
			"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
	{ "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
			"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
	{ "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
			"84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
	{ std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
			"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
};

} // namespace

// The 56-byte message is a useful length: with one padding byte and the 8-byte length field it
// needs 65 bytes, so the padding spills into a second 64-byte block.
TEST(CryptoCore, OneShotDigestsMatchPublishedVectors) {
	for (const DigestVector &v : VECTORS) {
		// The trace is cut to 60 characters, since one message is a million characters long.
		SCOPED_TRACE(v.message.substr(0, 60));
		uint8_t md5[CryptoCore::MD5_DIGEST_SIZE];
		uint8_t sha1[CryptoCore::SHA1_DIGEST_SIZE];
		uint8_t sha256[CryptoCore::SHA256_DIGEST_SIZE];
		ASSERT_EQ(OK, CryptoCore::md5(text_bytes(v.message), v.message.size(), md5));
		ASSERT_EQ(OK, CryptoCore::sha1(text_bytes(v.message), v.message.size(), sha1));
		ASSERT_EQ(OK, CryptoCore::sha256(text_bytes(v.message), v.message.size(), sha256));
		EXPECT_EQ(v.md5, hex_of(md5, sizeof(md5)));
		EXPECT_EQ(v.sha1, hex_of(sha1, sizeof(sha1)));
		EXPECT_EQ(v.sha256, hex_of(sha256, sizeof(sha256)));
	}
}

TEST(CryptoCore, EmptyInputMayBeNull) {
	uint8_t md5[16];
	ASSERT_EQ(OK, CryptoCore::md5(nullptr, 0, md5));
	EXPECT_EQ(VECTORS[0].md5, hex_of(md5, 16));
}

// Null data with a length above zero and a null output buffer must each return an error instead of
// being dereferenced.
TEST(CryptoCore, BadBuffersFail) {
	uint8_t digest[32];
	EXPECT_EQ(FAILED, CryptoCore::md5(nullptr, 3, digest));
	EXPECT_EQ(FAILED, CryptoCore::sha1(text_bytes("abc"), 3, nullptr));
	EXPECT_EQ(FAILED, CryptoCore::sha256(nullptr, 1, digest));
}

TEST(CryptoCore, ContextsInChunksEqualOneShot) {
	// Chunk sizes that cross the 64-byte block boundaries in every way.
	const size_t chunks[] = { 1, 3, 63, 64, 65, 127, 1000 };
	for (const DigestVector &v : VECTORS) {
		SCOPED_TRACE(v.message.substr(0, 60));
		for (size_t chunk : chunks) {
			CryptoCore::MD5Context md5_ctx;
			CryptoCore::SHA1Context sha1_ctx;
			CryptoCore::SHA256Context sha256_ctx;
			ASSERT_EQ(OK, md5_ctx.start());
			ASSERT_EQ(OK, sha1_ctx.start());
			ASSERT_EQ(OK, sha256_ctx.start());
			// For the empty message this loop does not run at all, so finish directly after start
			// must give the digest of no data.
			for (size_t at = 0; at < v.message.size(); at += chunk) {
				// The last piece may be shorter: 56 bytes in chunks of 3 make 18 full chunks and
				// one of 2.
				const size_t len = std::min(chunk, v.message.size() - at);
				ASSERT_EQ(OK, md5_ctx.update(text_bytes(v.message) + at, len));
				ASSERT_EQ(OK, sha1_ctx.update(text_bytes(v.message) + at, len));
				ASSERT_EQ(OK, sha256_ctx.update(text_bytes(v.message) + at, len));
			}
			uint8_t md5[16], sha1[20], sha256[32];
			ASSERT_EQ(OK, md5_ctx.finish(md5));
			ASSERT_EQ(OK, sha1_ctx.finish(sha1));
			ASSERT_EQ(OK, sha256_ctx.finish(sha256));
			EXPECT_EQ(v.md5, hex_of(md5, 16));
			EXPECT_EQ(v.sha1, hex_of(sha1, 20));
			EXPECT_EQ(v.sha256, hex_of(sha256, 32));
		}
	}
}

TEST(CryptoCore, ContextRestartsAfterFinish) {
	CryptoCore::SHA256Context ctx;
	uint8_t digest[32];
	ASSERT_EQ(OK, ctx.start());
	// The 14 bytes cover the whole text, and leave state behind that the second start has to
	// discard. If any of it survived, the digest of "abc" would not match.
	ASSERT_EQ(OK, ctx.update(text_bytes("something else"), 14));
	ASSERT_EQ(OK, ctx.finish(digest));
	ASSERT_EQ(OK, ctx.start());
	ASSERT_EQ(OK, ctx.update(text_bytes("abc"), 3));
	ASSERT_EQ(OK, ctx.finish(digest));
	EXPECT_EQ(VECTORS[1].sha256, hex_of(digest, 32));
}
