#pragma once

// The Robin Hood slot steps shared by HashMap, HashSet and AHashMap: lookup, placement with
// displacement, removal by backward shift, and the validator of the slot order. The containers
// differ in how a slot is stored (a hash array beside element pointers, beside key indices, or
// one 64-bit word holding both) and in how a slot number is reduced (prime modulo or mask); each
// describes its slots to these steps through a small view type. The steps never report: every
// check, and its text, stays in the container that calls them. No state; thread-safe as the
// table passed in is.
//
// A slot view `S` provides:
//   uint32_t capacity() const;                        slot count
//   uint32_t home(uint32_t hash) const;               the slot a hash belongs to
//   uint32_t hash_at(uint32_t pos) const;             the stored hash, 0 for an empty slot
//   typename S::Entry take(uint32_t pos) const;       the (hash, payload) pair of a slot
//   void put(uint32_t pos, const typename S::Entry &);  stores a pair (and what tracks it)
//   void exchange(uint32_t a, uint32_t b);             swaps two slots (and what tracks them)
//   void clear(uint32_t pos);                          marks a slot empty
// and, when its hashes are one array of 32-bit words, `const uint32_t *hash_array() const`, which
// lets a lookup test four slots at once. `Entry` has a `hash` member.

#include "core/templates/hashfuncs.h"
#include "core/typedefs.h"

#include <cstring>

namespace RobinHood {

// The hash half of a table sized by a prime (HashMap, HashSet): one array of 32-bit hashes, 0
// for an empty slot. Their slot views derive from it and add the payload arrays.
struct PrimeHashSlots {
	uint32_t *hashes;
	uint32_t slot_count;
	uint64_t multiplier;

	_FORCE_INLINE_ uint32_t capacity() const { return slot_count; }
	_FORCE_INLINE_ uint32_t home(uint32_t p_hash) const { return fastmod(p_hash, multiplier, slot_count); }
	_FORCE_INLINE_ uint32_t hash_at(uint32_t p_pos) const { return hashes[p_pos]; }
	_FORCE_INLINE_ const uint32_t *hash_array() const { return hashes; }
	_FORCE_INLINE_ void clear(uint32_t p_pos) { hashes[p_pos] = 0; }
};

// How far the entry in slot p_pos sits past its home slot, wrapping at the end.
template <typename S>
_FORCE_INLINE_ uint32_t probe_length(const S &p_slots, uint32_t p_pos, uint32_t p_hash) {
	const uint32_t home = p_slots.home(p_hash);
	return p_pos >= home ? p_pos - home : p_pos + p_slots.capacity() - home;
}

template <typename S>
_FORCE_INLINE_ uint32_t next_slot(const S &p_slots, uint32_t p_pos) {
	return p_pos + 1 == p_slots.capacity() ? 0 : p_pos + 1;
}

#if defined(__SSE2__)
typedef uint32_t HashGroup __attribute__((vector_size(16)));
typedef float HashGroupBits __attribute__((vector_size(16)));

// Bit i set where slot p_hashes[i] holds p_hash, and (r_empty) where it is empty.
_FORCE_INLINE_ uint32_t group_match(const uint32_t *p_hashes, uint32_t p_hash, uint32_t &r_empty) {
	HashGroup group;
	memcpy(&group, p_hashes, sizeof(group));
	const HashGroup wanted = { p_hash, p_hash, p_hash, p_hash };
	const HashGroup empty = { 0, 0, 0, 0 };
	r_empty = uint32_t(__builtin_ia32_movmskps((HashGroupBits)(group == empty)));
	return uint32_t(__builtin_ia32_movmskps((HashGroupBits)(group == wanted)));
}
#endif

// The probe one slot at a time from p_pos, p_distance slots past the home of p_hash: stops at an
// empty slot, or at a slot whose entry sits nearer its home than the distance covered (no entry
// further on can belong to this home).
template <typename S, typename Matches>
_FORCE_INLINE_ bool find_from(const S &p_slots, uint32_t p_hash, uint32_t p_pos, uint32_t p_distance, const Matches &p_matches, uint32_t &r_pos) {
	uint32_t pos = p_pos;
	uint32_t distance = p_distance;
	while (true) {
		const uint32_t stored = p_slots.hash_at(pos);
		if (stored == 0) {
			return false;
		}
		if (stored == p_hash && p_matches(pos)) {
			r_pos = pos;
			return true;
		}
		if (distance > probe_length(p_slots, pos, stored)) {
			return false;
		}
		pos = next_slot(p_slots, pos);
		distance++;
	}
}

// find_from out of line, for the rare continuations of the inline probe. The view and the
// matcher come by value, so that the inline path keeps them in registers.
template <typename S, typename Matches>
__attribute__((noinline)) bool find_rest(S p_slots, uint32_t p_hash, uint32_t p_pos, uint32_t p_distance, Matches p_matches, uint32_t &r_pos) {
	return find_from(p_slots, p_hash, p_pos, p_distance, p_matches, r_pos);
}

// Tables with more slots than this outgrow the second-level cache (see find).
inline constexpr uint32_t SPECULATE_HOME_ABOVE = 1u << 16;

// The slot of the entry with hash p_hash for which p_matches(pos) is true (see find_from).
// Where the hashes form one array, the four slots from the home are tested at once, inline: a
// present key is nearly always among them and an absent one nearly always meets an empty slot
// there, so the outcome is decided by one well-predicted branch instead of a loop whose length
// the branch predictor cannot know (a mispredicted exit also discards the lookups that the
// processor had started after this one). The rare rest goes on out of line.
template <typename S, typename Matches>
_FORCE_INLINE_ bool find(const S &p_slots, uint32_t p_hash, const Matches &p_matches, uint32_t &r_pos) {
	const uint32_t pos = p_slots.home(p_hash);
#if defined(__SSE2__)
	if constexpr (requires { p_slots.hash_array(); }) {
		// Beyond the caches a lookup waits on memory, not on branches: there the home slot and
		// the two after it are tested first, one by one, so that the processor loads their
		// element pointers and elements on the predicted path while the hashes are still on their
		// way. The four-slot test cannot do that: the slot it picks depends on the hash values,
		// so its element pointer is only asked for once the hashes have arrived, a second wait
		// on memory for every key not found at its home (most of them are one or two further).
		uint32_t tested = 0;
		if (p_slots.capacity() > SPECULATE_HOME_ABOVE) {
			if (likely(p_slots.hash_at(pos) == p_hash) && likely(p_matches(pos))) {
				r_pos = pos;
				return true;
			}
			tested = 1;
			if (likely(pos + 1 < p_slots.capacity())) {
				if (p_slots.hash_at(pos + 1) == p_hash && likely(p_matches(pos + 1))) {
					r_pos = pos + 1;
					return true;
				}
				tested = 3;
				if (likely(pos + 2 < p_slots.capacity())) {
					if (p_slots.hash_at(pos + 2) == p_hash && likely(p_matches(pos + 2))) {
						r_pos = pos + 2;
						return true;
					}
					tested = 7;
				}
			}
		}
		if (unlikely(pos + 4 > p_slots.capacity())) {
			return find_rest(p_slots, p_hash, pos, 0, p_matches, r_pos); // The group would wrap.
		}
		uint32_t empty = 0;
		uint32_t candidates = group_match(p_slots.hash_array() + pos, p_hash, empty);
		candidates &= (empty & (0u - empty)) - 1; // Only the slots before the first empty one.
		candidates &= ~tested;
		if (likely(candidates != 0)) {
			const uint32_t first = uint32_t(__builtin_ctz(candidates));
			if (likely(p_matches(pos + first))) {
				r_pos = pos + first;
				return true;
			}
			candidates &= candidates - 1;
			if (candidates != 0) {
				const uint32_t second = uint32_t(__builtin_ctz(candidates));
				return find_rest(p_slots, p_hash, pos + second, second, p_matches, r_pos);
			}
		}
		if (likely(empty != 0)) {
			return false;
		}
		const uint32_t after = pos + 4 == p_slots.capacity() ? 0 : pos + 4;
		return find_rest(p_slots, p_hash, after, 4, p_matches, r_pos);
	}
#endif
	return find_from(p_slots, p_hash, pos, 0, p_matches, r_pos);
}

// Stores an entry by Robin Hood displacement: from its home slot on, it takes the place of the
// first resident that sits nearer its own home than the entry would (a tie leaves the
// resident), and that resident is carried on the same way, until an empty slot takes the last
// carried entry.
template <typename S>
void place(S &p_slots, typename S::Entry p_entry) {
	uint32_t pos = p_slots.home(p_entry.hash);
	uint32_t distance = 0;
	while (true) {
		const uint32_t stored = p_slots.hash_at(pos);
		if (stored == 0) {
			p_slots.put(pos, p_entry);
			return;
		}
		const uint32_t resident_distance = probe_length(p_slots, pos, stored);
		if (resident_distance < distance) {
			const typename S::Entry resident = p_slots.take(pos);
			p_slots.put(pos, p_entry);
			p_entry = resident;
			distance = resident_distance;
		}
		pos = next_slot(p_slots, pos);
		distance++;
	}
}

// Empties slot p_pos by backward shift: the entries after it that are not at their home move
// back by one, exchanged with the entry being removed, which so travels to the end of the run.
// Returns the slot it ends in, now empty (hash cleared); what that slot's payload still holds
// is for the caller to drop.
template <typename S>
uint32_t remove(S &p_slots, uint32_t p_pos) {
	uint32_t pos = p_pos;
	uint32_t next = next_slot(p_slots, pos);
	while (true) {
		const uint32_t stored = p_slots.hash_at(next);
		if (stored == 0 || probe_length(p_slots, next, stored) == 0) {
			break;
		}
		p_slots.exchange(next, pos);
		pos = next;
		next = next_slot(p_slots, pos);
	}
	p_slots.clear(pos);
	return pos;
}

// The slot order every lookup relies on: each entry sits at its home or after it with no empty
// slot in between, and no entry sits more than one slot further from its home than the entry
// before it. Also counts the occupied slots into r_count.
template <typename S>
bool order_holds(const S &p_slots, uint32_t &r_count) {
	const uint32_t capacity = p_slots.capacity();
	r_count = 0;
	for (uint32_t pos = 0; pos < capacity; pos++) {
		const uint32_t stored = p_slots.hash_at(pos);
		if (stored == 0) {
			continue;
		}
		r_count++;
		const uint32_t distance = probe_length(p_slots, pos, stored);
		if (distance >= capacity) {
			return false;
		}
		if (distance == 0) {
			continue;
		}
		const uint32_t before = pos == 0 ? capacity - 1 : pos - 1;
		const uint32_t stored_before = p_slots.hash_at(before);
		if (stored_before == 0 || probe_length(p_slots, before, stored_before) + 1 < distance) {
			return false;
		}
	}
	return true;
}

} // namespace RobinHood
