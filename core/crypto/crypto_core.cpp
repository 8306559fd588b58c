/*
 * Wraps the mbedTLS digests, AES in CFB mode, random bytes and Base64 behind the engine's Error
 * codes. The nested classes share one pattern: the constructor allocates and initialises a library
 * context, the methods check it and their pointers before calling the library, and the destructor
 * frees it through the library before releasing the memory. Digest contexts need start before
 * update and finish, AES needs a key before data, and the random generator needs a successful init
 * before it gives bytes. The one-shot digests and the Base64 functions need no object.
 */
#include "core/crypto/crypto_core.h"

#include "core/os/memory.h"
#include "core/string/ustring.h"
#include "core/templates/local_vector.h"

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md5.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include <cstdio>

// mbedTLS 2.x names the status-returning forms *_ret; 3.x gave those names to the plain forms.
#if MBEDTLS_VERSION_MAJOR < 3
#define NEMRA_MBEDTLS_RET(m_name) m_name##_ret
#else
// Used for the digest calls: mbedtls_md5_starts becomes mbedtls_md5_starts_ret on 2.x and stays as
// it is on 3.x. The AES, Base64 and CTR-DRBG calls return a status under the same name in both, so
// they are called directly.
#define NEMRA_MBEDTLS_RET(m_name) m_name
#endif

namespace {

// mbedTLS returns 0 for success and a nonzero code for failure. The code is dropped here, so
// callers learn only that the call failed.
inline Error crypto_status(int p_ret) {
	return p_ret == 0 ? OK : FAILED;
}

// Reading zero bytes may pass a null pointer; the library never touches it then.
inline bool crypto_input_valid(const uint8_t *p_src, size_t p_len) {
	return p_src != nullptr || p_len == 0;
}

} // namespace

// MD5Context

CryptoCore::MD5Context::MD5Context() {
	mbedtls_md5_context *md5_ctx = memnew(mbedtls_md5_context);
	if (md5_ctx) {
		mbedtls_md5_init(md5_ctx);
	}
	// Kept as a void pointer so that the header needs no mbedTLS include; the methods cast it
	// back.
	ctx = md5_ctx;
}

CryptoCore::MD5Context::~MD5Context() {
	if (ctx) {
		mbedtls_md5_context *md5_ctx = static_cast<mbedtls_md5_context *>(ctx);
		// The library's free wipes the digest state, so it has to run before the memory is
		// released.
		mbedtls_md5_free(md5_ctx);
		memdelete(md5_ctx);
	}
}

Error CryptoCore::MD5Context::start() {
	FAIL_IF_NULL_V(ctx, FAILED);
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_md5_starts)(static_cast<mbedtls_md5_context *>(ctx)));
}

Error CryptoCore::MD5Context::update(const uint8_t *p_src, size_t p_len) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!crypto_input_valid(p_src, p_len)) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_md5_update)(static_cast<mbedtls_md5_context *>(ctx), p_src, p_len));
}

// The caller's buffer must hold 16 bytes. The array size in the signature is not enforced; the
// code checks for null and nothing more.
Error CryptoCore::MD5Context::finish(uint8_t r_hash[16]) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!r_hash) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_md5_finish)(static_cast<mbedtls_md5_context *>(ctx), r_hash));
}

// SHA1Context

CryptoCore::SHA1Context::SHA1Context() {
	mbedtls_sha1_context *sha1_ctx = memnew(mbedtls_sha1_context);
	if (sha1_ctx) {
		mbedtls_sha1_init(sha1_ctx);
	}
	ctx = sha1_ctx;
}

CryptoCore::SHA1Context::~SHA1Context() {
	if (ctx) {
		mbedtls_sha1_context *sha1_ctx = static_cast<mbedtls_sha1_context *>(ctx);
		mbedtls_sha1_free(sha1_ctx);
		memdelete(sha1_ctx);
	}
}

Error CryptoCore::SHA1Context::start() {
	FAIL_IF_NULL_V(ctx, FAILED);
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha1_starts)(static_cast<mbedtls_sha1_context *>(ctx)));
}

Error CryptoCore::SHA1Context::update(const uint8_t *p_src, size_t p_len) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!crypto_input_valid(p_src, p_len)) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha1_update)(static_cast<mbedtls_sha1_context *>(ctx), p_src, p_len));
}

Error CryptoCore::SHA1Context::finish(uint8_t r_hash[20]) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!r_hash) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha1_finish)(static_cast<mbedtls_sha1_context *>(ctx), r_hash));
}

// SHA256Context

CryptoCore::SHA256Context::SHA256Context() {
	mbedtls_sha256_context *sha256_ctx = memnew(mbedtls_sha256_context);
	if (sha256_ctx) {
		mbedtls_sha256_init(sha256_ctx);
	}
	ctx = sha256_ctx;
}

CryptoCore::SHA256Context::~SHA256Context() {
	if (ctx) {
		mbedtls_sha256_context *sha256_ctx = static_cast<mbedtls_sha256_context *>(ctx);
		mbedtls_sha256_free(sha256_ctx);
		memdelete(sha256_ctx);
	}
}

Error CryptoCore::SHA256Context::start() {
	FAIL_IF_NULL_V(ctx, FAILED);
	// 0: SHA-256, not SHA-224.
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha256_starts)(static_cast<mbedtls_sha256_context *>(ctx), 0));
}

Error CryptoCore::SHA256Context::update(const uint8_t *p_src, size_t p_len) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!crypto_input_valid(p_src, p_len)) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha256_update)(static_cast<mbedtls_sha256_context *>(ctx), p_src, p_len));
}

Error CryptoCore::SHA256Context::finish(uint8_t r_hash[32]) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!r_hash) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha256_finish)(static_cast<mbedtls_sha256_context *>(ctx), r_hash));
}

// AESContext

CryptoCore::AESContext::AESContext() {
	mbedtls_aes_context *aes_ctx = memnew(mbedtls_aes_context);
	if (aes_ctx) {
		mbedtls_aes_init(aes_ctx);
	}
	ctx = aes_ctx;
}

CryptoCore::AESContext::~AESContext() {
	if (ctx) {
		mbedtls_aes_context *aes_ctx = static_cast<mbedtls_aes_context *>(ctx);
		mbedtls_aes_free(aes_ctx); // Wipes the key schedule.
		memdelete(aes_ctx);
	}
}

Error CryptoCore::AESContext::set_encode_key(const uint8_t *p_key, size_t p_bits) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!p_key) {
		return FAILED;
	}
	// The size is in bits: 256 reads 32 bytes from p_key. The library accepts 128, 192 or 256 and
	// rejects other sizes, which comes back as FAILED.
	return crypto_status(mbedtls_aes_setkey_enc(static_cast<mbedtls_aes_context *>(ctx), p_key, static_cast<unsigned int>(p_bits)));
}

Error CryptoCore::AESContext::encrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *p_dst) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!p_iv || !crypto_input_valid(p_src, p_length) || (!p_dst && p_length > 0)) {
		return FAILED;
	}
	// Starts at 0 on each call, and the final offset is lost. After 32 bytes it is 0 again, so the
	// next call continues the stream through p_iv. After 20 bytes it would be 4, and a following
	// call would not line up, so only the last piece of a stream may end in a partial block.
	size_t iv_off = 0;
	return crypto_status(mbedtls_aes_crypt_cfb128(static_cast<mbedtls_aes_context *>(ctx), MBEDTLS_AES_ENCRYPT, p_length, &iv_off, p_iv, p_src, p_dst));
}

// Needs set_encode_key as well. p_iv must hold the 16 bytes that encryption began with;
// encrypt_cfb changes its p_iv, so keep a copy of the initial value.
Error CryptoCore::AESContext::decrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *p_dst) {
	FAIL_IF_NULL_V(ctx, FAILED);
	if (!p_iv || !crypto_input_valid(p_src, p_length) || (!p_dst && p_length > 0)) {
		return FAILED;
	}
	size_t iv_off = 0;
	return crypto_status(mbedtls_aes_crypt_cfb128(static_cast<mbedtls_aes_context *>(ctx), MBEDTLS_AES_DECRYPT, p_length, &iv_off, p_iv, p_src, p_dst));
}

// RandomGenerator

CryptoCore::RandomGenerator::RandomGenerator() {
	mbedtls_entropy_context *entropy_ctx = memnew(mbedtls_entropy_context);
	mbedtls_ctr_drbg_context *drbg_ctx = memnew(mbedtls_ctr_drbg_context);
	if (entropy_ctx) {
		mbedtls_entropy_init(entropy_ctx);
	}
	if (drbg_ctx) {
		mbedtls_ctr_drbg_init(drbg_ctx);
	}
	entropy = entropy_ctx;
	ctx = drbg_ctx;
}

CryptoCore::RandomGenerator::~RandomGenerator() {
	if (ctx) {
		// Seeding gives the generator a pointer to the entropy context, which it uses again to
		// reseed, so the generator is freed first.
		mbedtls_ctr_drbg_context *drbg_ctx = static_cast<mbedtls_ctr_drbg_context *>(ctx);
		mbedtls_ctr_drbg_free(drbg_ctx);
		memdelete(drbg_ctx);
	}
	if (entropy) {
		mbedtls_entropy_context *entropy_ctx = static_cast<mbedtls_entropy_context *>(entropy);
		mbedtls_entropy_free(entropy_ctx);
		memdelete(entropy_ctx);
	}
}

Error CryptoCore::RandomGenerator::init() {
	FAIL_IF_NULL_V(ctx, FAILED);
	FAIL_IF_NULL_V(entropy, FAILED);
	const int ret = mbedtls_ctr_drbg_seed(static_cast<mbedtls_ctr_drbg_context *>(ctx), mbedtls_entropy_func, entropy, nullptr, 0);
	if (ret != 0) {
		char message[80];
		snprintf(message, sizeof(message), " failed\n  ! mbedtls_ctr_drbg_seed returned an error %d.", ret);
		PRINT_ERROR(message);
		return FAILED;
	}
	seeded = true;
	return OK;
}

Error CryptoCore::RandomGenerator::get_random_bytes(uint8_t *r_buffer, size_t p_bytes) {
	if (!ctx || !seeded) {
		return ERR_UNCONFIGURED;
	}
	if (!r_buffer && p_bytes > 0) {
		return FAILED;
	}
	// The generator hands out at most MBEDTLS_CTR_DRBG_MAX_REQUEST bytes per call.
	while (p_bytes > 0) {
		// With a limit of 1024, a request for 2500 bytes takes chunks of 1024, 1024 and 452.
		// Asking for more than the limit at once makes the library fail.
		const size_t chunk = p_bytes < MBEDTLS_CTR_DRBG_MAX_REQUEST ? p_bytes : MBEDTLS_CTR_DRBG_MAX_REQUEST;
		if (mbedtls_ctr_drbg_random(ctx, r_buffer, chunk) != 0) {
			// Chunks already written stay in the buffer, so after a failure its contents are not a
			// complete result.
			return FAILED;
		}
		r_buffer += chunk;
		p_bytes -= chunk;
	}
	return OK;
}

void CryptoCore::secure_zero(void *p_buf, size_t p_len) {
	if (p_buf && p_len > 0) {
		mbedtls_platform_zeroize(p_buf, p_len);
	}
}

// One-shot digests

Error CryptoCore::md5(const uint8_t *p_src, size_t p_len, uint8_t r_hash[16]) {
	if (!crypto_input_valid(p_src, p_len) || !r_hash) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_md5)(p_src, p_len, r_hash));
}

Error CryptoCore::sha1(const uint8_t *p_src, size_t p_len, uint8_t r_hash[20]) {
	if (!crypto_input_valid(p_src, p_len) || !r_hash) {
		return FAILED;
	}
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha1)(p_src, p_len, r_hash));
}

Error CryptoCore::sha256(const uint8_t *p_src, size_t p_len, uint8_t r_hash[32]) {
	if (!crypto_input_valid(p_src, p_len) || !r_hash) {
		return FAILED;
	}
	// The last argument, 0, selects SHA-256 and not SHA-224.
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha256)(p_src, p_len, r_hash, 0));
}

// Base64

String CryptoCore::b64_encode_str(const uint8_t *p_src, size_t p_len) {
	if (!crypto_input_valid(p_src, p_len) || p_len == 0) {
		return String();
	}
	// Room for the text, one partial group and the terminating zero.
	LocalVector<uint8_t> text;
	// For 4 bytes this gives (4 / 3) * 4 + 5 = 9: 8 characters and the zero. The encoder fails if
	// the zero does not fit.
	text.resize(uint32_t((p_len / 3) * 4 + 5));
	size_t written = 0;
	if (mbedtls_base64_encode(text.ptr(), text.size(), &written, p_src, p_len) != 0) {
		return String();
	}
	String result;
	// The count in written leaves out the terminating zero, so it is the exact length of the text.
	result.append_latin1(Span<char>(reinterpret_cast<const char *>(text.ptr()), written));
	return result;
}

Error CryptoCore::b64_decode(uint8_t *r_dst, size_t p_dst_len, size_t *r_len, const uint8_t *p_src, size_t p_src_len) {
	FAIL_IF_NULL_V(r_len, FAILED);
	*r_len = 0;
	if (!crypto_input_valid(p_src, p_src_len) || (r_dst == nullptr && p_dst_len > 0)) {
		return FAILED;
	}
	// When the output is too small, the library puts the needed size in r_len and the call returns
	// FAILED, so r_len counts written bytes only together with OK.
	return crypto_status(mbedtls_base64_decode(r_dst, p_dst_len, r_len, p_src, p_src_len));
}

#undef NEMRA_MBEDTLS_RET
