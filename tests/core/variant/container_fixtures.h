#pragma once

// Nested containers for the tests of the walks over them (comparison, hashing, duplication and
// the text forms) and of their release.

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

// Level 0 holds level 1 twice, which holds level 2 twice, ... down to `p_bottom`: a structure
// of `p_levels` bodies reached along 2^p_levels paths.
inline Array doubling_tower(int p_levels, const Array &p_bottom = Array()) {
	Array inner = p_bottom;
	for (int i = 0; i < p_levels; i++) {
		Array outer = { inner, inner };
		inner = outer;
	}
	return inner;
}

// The tower over a bottom array holding the single element 0.
inline Array doubling_tower_over_zero(int p_levels) {
	Array bottom;
	bottom.push_back(0);
	return doubling_tower(p_levels, bottom);
}

// What each level of a nested chain is.
enum class NestingKind {
	ARRAYS,
	DICTIONARIES, // The next level is the value of the key 0.
	MIXED, // Arrays and dictionaries in turn, an array outermost.
};

inline const char *nesting_kind_name(NestingKind p_kind) {
	switch (p_kind) {
		case NestingKind::ARRAYS:
			return "arrays";
		case NestingKind::DICTIONARIES:
			return "dictionaries";
		case NestingKind::MIXED:
			return "mixed";
	}
	return "?";
}

// `p_levels` containers, each holding the next as its only element, the last holding `p_leaf`.
// Built from the inside out, without recursion.
inline Variant nested_chain(int p_levels, NestingKind p_kind, const Variant &p_leaf = Variant()) {
	Variant inner = p_leaf;
	for (int level = p_levels - 1; level >= 0; level--) {
		const bool array = p_kind == NestingKind::ARRAYS || (p_kind == NestingKind::MIXED && level % 2 == 0);
		if (array) {
			Array outer;
			outer.push_back(inner);
			inner = outer;
		} else {
			Dictionary outer;
			outer[0] = inner;
			inner = outer;
		}
	}
	return inner;
}

// The element a level of a nested chain holds: the next level, or the leaf.
inline Variant nested_chain_next(const Variant &p_level) {
	if (p_level.get_type() == Variant::ARRAY) {
		const Array array = p_level;
		return array.size() == 1 ? array[0] : Variant();
	}
	const Dictionary dictionary = p_level;
	return dictionary.size() == 1 ? dictionary[0] : Variant();
}

// How many containers a nested chain has down to its leaf (walked without recursion), and the
// leaf in `r_leaf`.
inline int nested_chain_depth(const Variant &p_chain, Variant &r_leaf) {
	int depth = 0;
	Variant level = p_chain;
	while (level.get_type() == Variant::ARRAY || level.get_type() == Variant::DICTIONARY) {
		level = nested_chain_next(level);
		depth++;
	}
	r_leaf = level;
	return depth;
}

// An object whose text empties the containers it is written from: code run by a writer in the
// middle of a container.
class ContainerEmptier : public Object {
public:
	Array array;
	Dictionary dictionary;

	String to_string() override {
		array.clear();
		dictionary.clear();
		return "emptied";
	}
};
