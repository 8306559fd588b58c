/*
 * Checks the crypto core against known answers and bad input. The AES tests decode hex constants
 * into bytes, load one key into a context, and run CFB both ways while following the caller's IV,
 * which the calls update and which carries the stream from one call to the next. The other tests
 * cover the random generator, which must be initialised before it gives bytes, and the clearing of
 * memory.
 */
#include "core/crypto/crypto_core.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads two digits at a time, so "603d" gives 0x60, 0x3d. The bound i + 1 < size drops a lone last
// digit and also keeps the loop from running on an empty string.
std::vector<uint8_t> aes_bytes_from_hex(const std::string &p_hex) {
	std::vector<uint8_t> out;
	for (size_t i = 0; i + 1 < p_hex.size(); i += 2) {
		out.push_back(uint8_t(std::stoi(p_hex.substr(i, 2), nullptr, 16)));
	}
	return out;
}

// NIST SP 800-38A, F.3.13/F.3.14: CFB128 with a 256-bit key, four blocks.
const char *const AES_CFB_KEY = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char *const AES_CFB_IV = "000102030405060708090a0b0c0d0e0f";
const char *const AES_CFB_PLAIN = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
								  "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char *const AES_CFB_CIPHER = "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
								   "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471";

} // namespace

TEST(CryptoCoreAES, CfbMatchesPublishedVectorInBothDirections) {
	const std::vector<uint8_t> key = aes_bytes_from_hex(AES_CFB_KEY);
	const std::vector<uint8_t> plain = aes_bytes_from_hex(AES_CFB_PLAIN);
	const std::vector<uint8_t> cipher = aes_bytes_from_hex(AES_CFB_CIPHER);

	CryptoCore::AESContext aes;
	ASSERT_EQ(OK, aes.set_encode_key(key.data(), 256));

	// Not const, because encrypt_cfb writes the advanced IV back into it; decryption below has to
	// load the starting value again.
	std::vector<uint8_t> iv = aes_bytes_from_hex(AES_CFB_IV);
	std::vector<uint8_t> out(plain.size());
	ASSERT_EQ(OK, aes.encrypt_cfb(plain.size(), iv.data(), plain.data(), out.data()));
	EXPECT_EQ(cipher, out);
	// The IV has advanced to the last ciphertext block.
	EXPECT_EQ(std::vector<uint8_t>(cipher.end() - 16, cipher.end()), iv);

	// In place, the forward key schedule decrypts; two calls on whole blocks continue the stream.
	iv = aes_bytes_from_hex(AES_CFB_IV);
	std::vector<uint8_t> buf = cipher;
	ASSERT_EQ(OK, aes.decrypt_cfb(32, iv.data(), buf.data(), buf.data()));
	// Offset 32 is two whole 16-byte blocks. The IV is deliberately not reloaded: it must still
	// hold what the first call left, or the third block would decrypt wrongly.
	ASSERT_EQ(OK, aes.decrypt_cfb(32, iv.data(), buf.data() + 32, buf.data() + 32));
	EXPECT_EQ(plain, buf);
}

TEST(CryptoCoreAES, RefusesBadKeysAndArguments) {
	CryptoCore::AESContext aes;
	const uint8_t key[32] = {};
	// AES keys are 128, 192 or 256 bits long, so 100 is refused.
	EXPECT_EQ(FAILED, aes.set_encode_key(key, 100));
	EXPECT_EQ(FAILED, aes.set_encode_key(nullptr, 256));
	ASSERT_EQ(OK, aes.set_encode_key(key, 256));
	uint8_t iv[16] = {};
	uint8_t out[16];
	EXPECT_EQ(FAILED, aes.encrypt_cfb(16, iv, nullptr, out));
	// Here key only serves as readable input; the null IV is what must be refused.
	EXPECT_EQ(FAILED, aes.decrypt_cfb(16, nullptr, key, out));
	// With a length of zero there is nothing to read or write, so null buffers are accepted,
	// unlike the 16-byte call above.
	EXPECT_EQ(OK, aes.encrypt_cfb(0, iv, nullptr, nullptr));
}

TEST(CryptoCoreRandom, NeedsSeedingAndGivesDistinctBytes) {
	CryptoCore::RandomGenerator rng;
	uint8_t a[2000] = {};
	EXPECT_EQ(ERR_UNCONFIGURED, rng.get_random_bytes(a, sizeof(a)));
	ASSERT_EQ(OK, rng.init());
	// More than one request's worth of the generator.
	ASSERT_EQ(OK, rng.get_random_bytes(a, sizeof(a)));
	uint8_t b[2000] = {};
	ASSERT_EQ(OK, rng.get_random_bytes(b, sizeof(b)));
	EXPECT_NE(std::vector<uint8_t>(a, a + 2000), std::vector<uint8_t>(b, b + 2000));
	// The tail of a long request is filled too.
	EXPECT_NE(std::vector<uint8_t>(a + 1900, a + 2000), std::vector<uint8_t>(100, 0));
}

TEST(CryptoCoreSecureZero, ClearsTheBytes) {
	uint8_t secret[32];
	for (int i = 0; i < 32; i++) {
		// Values 1 to 32 leave no byte at zero beforehand, so a byte that was skipped would show.
		secret[i] = uint8_t(i + 1);
	}
	CryptoCore::secure_zero(secret, sizeof(secret));
	EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(secret, secret + 32));
	CryptoCore::secure_zero(nullptr, 10); // Nothing to clear.
}
