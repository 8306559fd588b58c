#include "core/crypto/crypto_core.h"

#include "core/os/memory.h"
#include "core/string/ustring.h"
#include "core/templates/local_vector.h"

#include <mbedtls/base64.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

// mbedTLS 2.x names the status-returning forms *_ret; 3.x gave those names to the plain forms.
#if MBEDTLS_VERSION_MAJOR < 3
#define NEMRA_MBEDTLS_RET(m_name) m_name##_ret
#else
#define NEMRA_MBEDTLS_RET(m_name) m_name
#endif

namespace {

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
	ctx = md5_ctx;
}

CryptoCore::MD5Context::~MD5Context() {
	if (ctx) {
		mbedtls_md5_context *md5_ctx = static_cast<mbedtls_md5_context *>(ctx);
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
	return crypto_status(NEMRA_MBEDTLS_RET(mbedtls_sha256)(p_src, p_len, r_hash, 0));
}

// Base64

String CryptoCore::b64_encode_str(const uint8_t *p_src, size_t p_len) {
	if (!crypto_input_valid(p_src, p_len) || p_len == 0) {
		return String();
	}
	// Room for the text, one partial group and the terminating zero.
	LocalVector<uint8_t> text;
	text.resize(uint32_t((p_len / 3) * 4 + 5));
	size_t written = 0;
	if (mbedtls_base64_encode(text.ptr(), text.size(), &written, p_src, p_len) != 0) {
		return String();
	}
	String result;
	result.append_latin1(Span<char>(reinterpret_cast<const char *>(text.ptr()), written));
	return result;
}

Error CryptoCore::b64_decode(uint8_t *r_dst, size_t p_dst_len, size_t *r_len, const uint8_t *p_src, size_t p_src_len) {
	FAIL_IF_NULL_V(r_len, FAILED);
	*r_len = 0;
	if (!crypto_input_valid(p_src, p_src_len) || (r_dst == nullptr && p_dst_len > 0)) {
		return FAILED;
	}
	return crypto_status(mbedtls_base64_decode(r_dst, p_dst_len, r_len, p_src, p_src_len));
}

#undef NEMRA_MBEDTLS_RET
