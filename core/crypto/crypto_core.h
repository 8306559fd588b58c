// CryptoCore: the engine's toolbox of cryptographic primitives on mbedTLS, used as a namespace
// of static functions and nested classes (never instantiated). It has no shared state: the
// static functions are safe from any thread; a context object belongs to one owner and is not
// used from two threads at once. Output buffers are the caller's.
//
//   uint8_t digest[CryptoCore::SHA256_DIGEST_SIZE];
//   CryptoCore::sha256(bytes, size, digest);

#pragma once

#include "core/errors/error_list.h"

#include <cstddef>
#include <cstdint>

class String;

class CryptoCore {
public:
	static constexpr int MD5_DIGEST_SIZE = 16;
	static constexpr int SHA1_DIGEST_SIZE = 20;
	static constexpr int SHA256_DIGEST_SIZE = 32;

	// Incremental MD5: start, any number of updates, finish; start again to reuse.
	// Each call returns OK, or FAILED when the library fails.
	class MD5Context {
	public:
		MD5Context();
		~MD5Context();
		MD5Context(const MD5Context &) = delete;
		MD5Context &operator=(const MD5Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(uint8_t r_hash[16]);

	private:
		void *ctx = nullptr; // Owned mbedtls_md5_context.
	};

	// Incremental SHA-1, used like MD5Context.
	class SHA1Context {
	public:
		SHA1Context();
		~SHA1Context();
		SHA1Context(const SHA1Context &) = delete;
		SHA1Context &operator=(const SHA1Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(uint8_t r_hash[20]);

	private:
		void *ctx = nullptr; // Owned mbedtls_sha1_context.
	};

	// Incremental SHA-256, used like MD5Context.
	class SHA256Context {
	public:
		SHA256Context();
		~SHA256Context();
		SHA256Context(const SHA256Context &) = delete;
		SHA256Context &operator=(const SHA256Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(uint8_t r_hash[32]);

	private:
		void *ctx = nullptr; // Owned mbedtls_sha256_context.
	};

	// One-shot digests of p_len bytes: OK and the digest in r_hash, or FAILED.
	static Error md5(const uint8_t *p_src, size_t p_len, uint8_t r_hash[16]);
	static Error sha1(const uint8_t *p_src, size_t p_len, uint8_t r_hash[20]);
	static Error sha256(const uint8_t *p_src, size_t p_len, uint8_t r_hash[32]);

	// Standard Base64 of p_len bytes ("+" and "/", "=" padding, no line breaks); an empty
	// text for no bytes or when the library fails.
	static String b64_encode_str(const uint8_t *p_src, size_t p_len);
	/// Decodes standard Base64 ("=" padding) into at most `p_dst_len` bytes: OK with the count
	/// written in `r_len`, or FAILED when the text is not Base64 or the bytes would not fit.
	static Error b64_decode(uint8_t *r_dst, size_t p_dst_len, size_t *r_len, const uint8_t *p_src, size_t p_src_len);

	CryptoCore() = delete;
};
