#pragma once

// Seeded documents of nested arrays and dictionaries for the benchmarks of text formats (JSON,
// the Variant text), so that every side of a comparison reads and writes the same data. A
// value is an array, a dictionary (twice as likely) or one of the caller's leaves; below a
// depth only leaves are made. Dictionary keys and string leaves are words of random
// syllables.
//
//   const DocumentShape shape = { 4, 4, 8, { SYLLABLES, 12 }, 2, 8, &my_leaf };
//   Variant value = random_document_value(rng, shape, 1);

#include "core/math/random_pcg.h"
#include "core/string/ustring.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cstdint>

struct DocumentShape {
	// Values deeper than this are leaves.
	int container_depth;
	// Leaf kinds, 0 to leaf_kinds - 1, each made by `leaf`.
	uint32_t leaf_kinds;
	// A container holds 1 to this many values.
	uint32_t max_children;
	// Words: min_syllables to min_syllables + syllable_spread - 1 syllables (UTF-8) drawn from
	// the list.
	const char *const *syllables;
	uint32_t syllable_count;
	uint32_t min_syllables;
	uint32_t syllable_spread;
	Variant (*leaf)(RandomPCG &r_rng, const DocumentShape &p_shape, uint32_t p_kind);
};

inline String random_document_word(RandomPCG &r_rng, const DocumentShape &p_shape) {
	String word;
	const uint32_t count = p_shape.min_syllables + r_rng.rand(p_shape.syllable_spread);
	for (uint32_t i = 0; i < count; i++) {
		word += String::utf8(p_shape.syllables[r_rng.rand(p_shape.syllable_count)]);
	}
	return word;
}

inline Variant random_document_value(RandomPCG &r_rng, const DocumentShape &p_shape, int p_depth) {
	const uint32_t kind = p_depth > p_shape.container_depth ? 3 + r_rng.rand(p_shape.leaf_kinds) : r_rng.rand(3 + p_shape.leaf_kinds);
	switch (kind) {
		case 0: {
			Array array;
			const uint32_t count = 1 + r_rng.rand(p_shape.max_children);
			for (uint32_t i = 0; i < count; i++) {
				array.push_back(random_document_value(r_rng, p_shape, p_depth + 1));
			}
			return array;
		}
		case 1:
		case 2: {
			Dictionary dictionary;
			const uint32_t count = 1 + r_rng.rand(p_shape.max_children);
			for (uint32_t i = 0; i < count; i++) {
				// The value is drawn before its key.
				Variant value = random_document_value(r_rng, p_shape, p_depth + 1);
				dictionary[random_document_word(r_rng, p_shape)] = value;
			}
			return dictionary;
		}
		default:
			return p_shape.leaf(r_rng, p_shape, kind - 3);
	}
}

/// A root array of values (256 at a time, each at depth p_depth) grown until its text, as
/// `p_text_length` measures it, reaches p_length.
template <typename F>
Array random_document(RandomPCG &r_rng, const DocumentShape &p_shape, int p_depth, uint32_t p_batch, int64_t p_length, F p_text_length) {
	Array root;
	while (p_text_length(root) < p_length) {
		for (uint32_t i = 0; i < p_batch; i++) {
			root.push_back(random_document_value(r_rng, p_shape, p_depth));
		}
	}
	return root;
}
