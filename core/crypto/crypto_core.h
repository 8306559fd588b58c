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

	// AES with a 256-, 192- or 128-bit key. Only the forward key schedule is kept: CFB runs the
	// forward cipher in both directions. The schedule is wiped when the object goes.
	class AESContext {
	public:
		AESContext();
		~AESContext();
		AESContext(const AESContext &) = delete;
		AESContext &operator=(const AESContext &) = delete;

		/// Sets the forward key schedule from p_bits / 8 key bytes: OK, or FAILED.
		Error set_encode_key(const uint8_t *p_key, size_t p_bits);
		/// CFB with 128-bit feedback from keystream offset 0. `p_iv` (16 bytes) is advanced in
		/// place, so consecutive calls on whole blocks continue one stream. `p_dst` may be
		/// `p_src`. OK, or FAILED.
		Error encrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *p_dst);
		Error decrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *p_dst);

	private:
		void *ctx = nullptr; // Owned mbedtls_aes_context.
	};

	// Cryptographically strong random bytes: the system's entropy source feeding a CTR-DRBG.
	// One owner at a time.
	class RandomGenerator {
	public:
		RandomGenerator();
		~RandomGenerator();
		RandomGenerator(const RandomGenerator &) = delete;
		RandomGenerator &operator=(const RandomGenerator &) = delete;

		/// Seeds the generator: OK, or FAILED (reported).
		Error init();
		/// OK, FAILED when the generator fails, ERR_UNCONFIGURED before a successful `init`.
		Error get_random_bytes(uint8_t *r_buffer, size_t p_bytes);

	private:
		void *entropy = nullptr; // Owned mbedtls_entropy_context.
		void *ctx = nullptr; // Owned mbedtls_ctr_drbg_context.
		bool seeded = false;
	};

	/// Overwrites p_len bytes with zeros in a way the compiler cannot drop: for keys and other
	/// secrets before their memory is released or reused.
	static void secure_zero(void *p_buf, size_t p_len);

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
