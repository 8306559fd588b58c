#pragma once

// Hashing primitives shared by HashMap, HashSet and AHashMap: the MurmurHash3 steps, the 64-bit
// to 32-bit integer hash, the default key hasher and comparator, and the table of prime
// capacities with its fast modulo. Header-only, no state; everything here is safe from any thread.

#include "core/templates/rid.h"
#include "core/typedefs.h"

#include <concepts>
#include <cstring>
#include <type_traits>

template <typename T>
class Ref;
// Keys from the layers above, hashed here and defined with their types (so that this header
// stays below them): the definitions sit at the end of each type's header.
class ObjectID;
struct Color;
struct Vector2i;
struct Vector3;

// Seed of the engine's MurmurHash3 chains.
inline constexpr uint32_t HASH_MURMUR3_SEED = 0x7F07C65;

// The MurmurHash3 32-bit finaliser. Maps 0 to 0.
_FORCE_INLINE_ constexpr uint32_t murmur3_finalize32(uint32_t p_h) {
	p_h ^= p_h >> 16;
	p_h *= 0x85EBCA6B;
	p_h ^= p_h >> 13;
	p_h *= 0xC2B2AE35;
	p_h ^= p_h >> 16;
	return p_h;
}

_FORCE_INLINE_ constexpr uint32_t hash_rotl32(uint32_t p_x, uint32_t p_r) {
	return (p_x << p_r) | (p_x >> (32 - p_r));
}

// One MurmurHash3 32-bit block step: mixes p_k into the running hash p_h. No length word.
_FORCE_INLINE_ constexpr uint32_t murmur3_step32(uint32_t p_k, uint32_t p_h) {
	p_k *= 0xCC9E2D51;
	p_k = hash_rotl32(p_k, 15);
	p_k *= 0x1B873593;
	p_h ^= p_k;
	p_h = hash_rotl32(p_h, 13);
	p_h = p_h * 5 + 0xE6546B64;
	return p_h;
}

// Two MurmurHash3 steps over the low and then the high word of a 64-bit value, no finaliser.
_FORCE_INLINE_ constexpr uint32_t murmur3_hash_64(uint64_t p_value, uint32_t p_seed = HASH_MURMUR3_SEED) {
	p_seed = murmur3_step32(uint32_t(p_value), p_seed);
	return murmur3_step32(uint32_t(p_value >> 32), p_seed);
}

// The shift-add-xor 64-bit to 32-bit integer hash.
_FORCE_INLINE_ constexpr uint32_t hash_u64_to_u32(uint64_t p_v) {
	p_v = (~p_v) + (p_v << 18);
	p_v ^= p_v >> 31;
	p_v *= 21;
	p_v ^= p_v >> 11;
	p_v += p_v << 6;
	p_v ^= p_v >> 22;
	return uint32_t(p_v);
}

// The word a float component contributes to a hash: 0.0 and -0.0 agree, every NaN agrees.
_FORCE_INLINE_ uint32_t hash_float_word(float p_value) {
	if (p_value == 0.0f) {
		return 0;
	}
	if (p_value != p_value) {
		return 0x7FC00000;
	}
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

// The same for a double, folded to 32 bits with the 64-bit integer hash.
_FORCE_INLINE_ uint32_t hash_double_word(double p_value) {
	if (p_value == 0.0) {
		return 0;
	}
	if (p_value != p_value) {
		return 0x7FF80000;
	}
	uint64_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return hash_u64_to_u32(bits);
}

// Default hasher of the hash containers, one overload per key type. Key types that carry their
// own 32-bit `hash()` (String, StringName, NodePath) are hashed through it. Keyed by Variant,
// maps take `VariantHasher` and `VariantComparator`, defined next to Variant. The other math
// keys hash their components with `murmur3_step32` from HASH_MURMUR3_SEED and finish with
// `murmur3_finalize32` (float components through `hash_float_word`).
struct HashMapHasherDefault {
	// Integers of 32 bits and narrower.
	static _FORCE_INLINE_ uint32_t hash(bool p_v) { return murmur3_finalize32(uint32_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(char p_v) { return murmur3_finalize32(uint32_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(signed char p_v) { return murmur3_finalize32(uint32_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(unsigned char p_v) { return murmur3_finalize32(p_v); }
	static _FORCE_INLINE_ uint32_t hash(short p_v) { return murmur3_finalize32(uint32_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(unsigned short p_v) { return murmur3_finalize32(p_v); }
	static _FORCE_INLINE_ uint32_t hash(int p_v) { return murmur3_finalize32(uint32_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(unsigned int p_v) { return murmur3_finalize32(p_v); }
	static _FORCE_INLINE_ uint32_t hash(wchar_t p_v) { return murmur3_finalize32(uint32_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(char16_t p_v) { return murmur3_finalize32(p_v); }
	static _FORCE_INLINE_ uint32_t hash(char32_t p_v) { return murmur3_finalize32(p_v); }

	// 64-bit integers.
	static _FORCE_INLINE_ uint32_t hash(long p_v) { return hash_u64_to_u32(uint64_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(unsigned long p_v) { return hash_u64_to_u32(uint64_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(long long p_v) { return hash_u64_to_u32(uint64_t(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(unsigned long long p_v) { return hash_u64_to_u32(uint64_t(p_v)); }

	// Reals (0.0 equals -0.0; NaN keys are found again with any NaN).
	static _FORCE_INLINE_ uint32_t hash(float p_v) { return murmur3_finalize32(hash_float_word(p_v)); }
	static _FORCE_INLINE_ uint32_t hash(double p_v) { return hash_double_word(p_v); }

	// Enumerations hash as their 32-bit value (or 64-bit when they are wider).
	template <typename T>
		requires std::is_enum_v<T>
	static _FORCE_INLINE_ uint32_t hash(T p_v) {
		if constexpr (sizeof(T) > sizeof(uint32_t)) {
			return hash_u64_to_u32(uint64_t(p_v));
		} else {
			return murmur3_finalize32(uint32_t(p_v));
		}
	}

	// Pointers, and references by the referenced object's address.
	template <typename T>
	static _FORCE_INLINE_ uint32_t hash(const T *p_ptr) { return hash_u64_to_u32(uint64_t(uintptr_t(p_ptr))); }
	template <typename T>
	static _FORCE_INLINE_ uint32_t hash(const Ref<T> &p_ref) { return hash_u64_to_u32(uint64_t(uintptr_t(p_ref.ptr()))); }

	static _FORCE_INLINE_ uint32_t hash(const RID &p_rid) { return hash_u64_to_u32(p_rid.get_id()); }
	static _FORCE_INLINE_ uint32_t hash(const ObjectID &p_id);

	// Math keys: 0.0 and -0.0 agree, every NaN agrees.
	static _FORCE_INLINE_ uint32_t hash(const Vector2i &p_vec);
	static _FORCE_INLINE_ uint32_t hash(const Vector3 &p_vec);
	static _FORCE_INLINE_ uint32_t hash(const Color &p_color);

	// Types that hash themselves (String, StringName, NodePath, ...).
	template <typename T>
		requires requires(const T &p_key) { { p_key.hash() } -> std::same_as<uint32_t>; }
	static _FORCE_INLINE_ uint32_t hash(const T &p_key) { return p_key.hash(); }
};

// Default key equality: `==`, except that floating-point keys also match NaN with NaN and the
// float math keys compare with `is_same` (each component equal, or NaN on both sides; those
// specialisations sit with their types).
template <typename T>
struct HashMapComparatorDefault {
	static _FORCE_INLINE_ bool compare(const T &p_lhs, const T &p_rhs) { return p_lhs == p_rhs; }
};

template <>
struct HashMapComparatorDefault<float> {
	static _FORCE_INLINE_ bool compare(float p_lhs, float p_rhs) {
		return p_lhs == p_rhs || (p_lhs != p_lhs && p_rhs != p_rhs);
	}
};

template <>
struct HashMapComparatorDefault<double> {
	static _FORCE_INLINE_ bool compare(double p_lhs, double p_rhs) {
		return p_lhs == p_rhs || (p_lhs != p_lhs && p_rhs != p_rhs);
	}
};

// Prime capacities of HashMap and HashSet, with the multipliers of their fast modulo.
inline constexpr uint32_t HASH_TABLE_SIZE_MAX = 29;

inline constexpr uint32_t capacity_primes[HASH_TABLE_SIZE_MAX] = {
	5,
	13,
	23,
	47,
	97,
	193,
	389,
	769,
	1543,
	3079,
	6151,
	12289,
	24593,
	49157,
	98317,
	196613,
	393241,
	786433,
	1572869,
	3145739,
	6291469,
	12582917,
	25165843,
	50331653,
	100663319,
	201326611,
	402653189,
	805306457,
	1610612741,
};

// floor((2^64 - 1) / p) + 1 for each prime p above.
inline constexpr uint64_t capacity_prime_multipliers[HASH_TABLE_SIZE_MAX] = {
	0x3333333333333334,
	0x13B13B13B13B13B2,
	0x0B21642C8590B217,
	0x0572620AE4C415CA,
	0x02A3A0FD5C5F02A4,
	0x015390948F40FEAD,
	0x00A87917088E262C,
	0x005538ED06533998,
	0x002A791D5DBD4DD0,
	0x001548EACC5E1E6F,
	0x000AA78F20EBBB3F,
	0x00055538E425E9E1,
	0x0002AA31DC80F3D5,
	0x0001554C72025D46,
	0x0000AAA4E3C04A29,
	0x00005554C71D5ED0,
	0x00002AA9F8E672EB,
	0x00001555538E390A,
	0x00000AAAA871C793,
	0x00000555541C720F,
	0x000002AAAA4E38F1,
	0x00000155554C71C8,
	0x000000AAAAA238E4,
	0x000000555554C71D,
	0x0000002AAAAA071D,
	0x000000155555338F,
	0x0000000AAAAAA872,
	0x0000000555554B72,
	0x00000002AAAAAA88,
};

// n modulo p for any 32-bit n, with M = capacity_prime_multipliers[i] and p = capacity_primes[i]:
// two multiplications, no division.
_FORCE_INLINE_ uint32_t fastmod(uint32_t p_n, uint64_t p_multiplier, uint32_t p_prime) {
	const uint64_t low_bits = p_multiplier * p_n;
	return uint32_t((static_cast<unsigned __int128>(low_bits) * p_prime) >> 64);
}

// n modulo capacity_primes[p_capacity_index].
_FORCE_INLINE_ uint32_t prime_modulo(uint32_t p_n, uint32_t p_capacity_index) {
	return fastmod(p_n, capacity_prime_multipliers[p_capacity_index], capacity_primes[p_capacity_index]);
}

// How far the entry with stored hash p_hash sits past its home slot when it is in p_slot.
_FORCE_INLINE_ uint32_t probe_length(uint32_t p_slot, uint32_t p_hash, uint32_t p_capacity_index) {
	const uint32_t capacity = capacity_primes[p_capacity_index];
	const uint32_t home = prime_modulo(p_hash, p_capacity_index);
	return p_slot >= home ? p_slot - home : p_slot + capacity - home;
}
