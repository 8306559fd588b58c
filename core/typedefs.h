#pragma once

// Basic macros and small helpers included (directly or indirectly) by every engine file:
// inlining and branch hints, stringification, MIN/MAX/CLAMP/SWAP and power-of-two helpers.
// Header-only, no state; everything here is safe from any thread.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Inlining. `_ALWAYS_INLINE_` always inlines; `_FORCE_INLINE_` inlines in optimised builds and
// stays a plain `inline` in debug builds (to keep them debuggable).
#ifndef _ALWAYS_INLINE_
#define _ALWAYS_INLINE_ __attribute__((always_inline)) inline
#endif
#ifndef _FORCE_INLINE_
#ifdef NEMRA_DEBUG_INLINE
#define _FORCE_INLINE_ inline
#else
#define _FORCE_INLINE_ _ALWAYS_INLINE_
#endif
#endif
#ifndef _NO_INLINE_
#define _NO_INLINE_ __attribute__((noinline))
#endif

// Branch hints for failure paths.
#ifndef likely
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#endif

// The name of the enclosing function as the reports print it ("resize", "insert", ...).
#define FUNCTION_STR __FUNCTION__

// Source text of an expression, and the value of a macro as text.
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)

// Silences unused-variable warnings for values only some configurations read.
#define UNUSED(m_x) ((void)(m_x))

template <typename T>
constexpr const T &MIN(const T &p_a, const T &p_b) {
	return p_a < p_b ? p_a : p_b;
}

template <typename T>
constexpr const T &MAX(const T &p_a, const T &p_b) {
	return p_a > p_b ? p_a : p_b;
}

template <typename T>
constexpr const T &CLAMP(const T &p_value, const T &p_min, const T &p_max) {
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

template <typename T>
constexpr T ABS(T p_value) {
	return p_value < T(0) ? -p_value : p_value;
}

template <typename T>
constexpr T SIGN(T p_value) {
	return p_value > T(0) ? T(1) : (p_value < T(0) ? T(-1) : T(0));
}

template <typename T>
constexpr void SWAP(T &p_a, T &p_b) {
	T tmp = std::move(p_a);
	p_a = std::move(p_b);
	p_b = std::move(tmp);
}

// Smallest power of two >= x (0 gives 0; above 2^31 wraps to 0).
constexpr uint32_t next_power_of_2(uint32_t p_x) {
	if (p_x <= 1) {
		return p_x;
	}
	if (p_x > (uint32_t(1) << 31)) {
		return 0;
	}
	return uint32_t(1) << (32 - __builtin_clz(p_x - 1));
}

// Smallest power of two >= x for 64-bit values (0 gives 0; above 2^63 wraps to 0).
constexpr uint64_t next_power_of_2(uint64_t p_x) {
	if (p_x <= 1) {
		return p_x;
	}
	if (p_x > (uint64_t(1) << 63)) {
		return 0;
	}
	return uint64_t(1) << (64 - __builtin_clzll(p_x - 1));
}

// Largest power of two <= x (0 gives 0).
constexpr uint32_t previous_power_of_2(uint32_t p_x) {
	p_x |= p_x >> 1;
	p_x |= p_x >> 2;
	p_x |= p_x >> 4;
	p_x |= p_x >> 8;
	p_x |= p_x >> 16;
	return p_x - (p_x >> 1);
}

// The power of two nearest to x (ties go up).
constexpr uint32_t closest_power_of_2(uint32_t p_x) {
	const uint32_t nx = next_power_of_2(p_x);
	const uint32_t px = previous_power_of_2(p_x);
	return (nx - p_x) > (p_x - px) ? px : nx;
}

// Number of bits needed to hold x: the index of its highest set bit plus one (0 gives 0).
constexpr uint32_t nearest_shift(uint32_t p_x) {
	uint32_t i = 0;
	while (p_x) {
		p_x >>= 1;
		++i;
	}
	return i;
}

constexpr bool is_power_of_2(uint64_t p_x) {
	return p_x != 0 && (p_x & (p_x - 1)) == 0;
}

// Position of the highest set bit among bits 30 ... 0, plus one; 0 when none is set. Bit 31 is
// not looked at. Sizes ring buffers.
constexpr uint32_t bits_needed(uint32_t p_value) {
	p_value &= 0x7FFFFFFFu;
	return p_value ? uint32_t(32 - __builtin_clz(p_value)) : 0;
}

// k when p_value is 2^k (k = 0 ... 31), otherwise -1. Sizes pages.
constexpr int32_t shift_of_power_of_2(uint32_t p_value) {
	if (p_value == 0 || (p_value & (p_value - 1)) != 0) {
		return -1;
	}
	return int32_t(__builtin_ctz(p_value));
}

// Byte swaps.
constexpr uint16_t BSWAP16(uint16_t p_x) {
	return __builtin_bswap16(p_x);
}
constexpr uint32_t BSWAP32(uint32_t p_x) {
	return __builtin_bswap32(p_x);
}
constexpr uint64_t BSWAP64(uint64_t p_x) {
	return __builtin_bswap64(p_x);
}

// Checked size arithmetic for allocation sizes: true and the result in r_result when the exact
// result fits in size_t, false (r_result then holds the wrapped value) when it does not.
_FORCE_INLINE_ bool checked_size_mul(size_t p_a, size_t p_b, size_t &r_result) {
	return !__builtin_mul_overflow(p_a, p_b, &r_result);
}
_FORCE_INLINE_ bool checked_size_add(size_t p_a, size_t p_b, size_t &r_result) {
	return !__builtin_add_overflow(p_a, p_b, &r_result);
}

// Whether the default value of T is all-zero bytes, so that containers may create new elements
// by zero-filling them instead of running the constructor. True for trivially constructible
// types; a type whose default constructor only zeroes (String, Ref, Variant, ...) declares it
// next to its definition:
//   template <> struct is_zero_constructible<String> : std::true_type {};
template <typename T>
struct is_zero_constructible : std::is_trivially_constructible<T> {};
template <typename T>
struct is_zero_constructible<const T> : is_zero_constructible<T> {};
template <typename T>
inline constexpr bool is_zero_constructible_v = is_zero_constructible<T>::value;
