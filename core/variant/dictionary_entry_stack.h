#pragma once

// DictionaryEntryStack: the dictionaries a writer (the Variant text writer, JSON) is writing,
// innermost first, with their entries in one shared list. Entries are written in place, by
// pointers into the dictionaries, until code may run (an object's text or properties, an
// encoder, a script lookup), which may change any dictionary being written: just before that,
// the writer calls `copy_entries`, and every dictionary still being written gets copies of its
// entries, so that it writes the entries it had when its writing began. One per write call.
//
//   DictionaryEntryFrame frame;
//   stack.push(dictionary, frame);               // entries at frame.begin .. + frame.count
//   ... write *stack.entries[frame.begin + i].key / .value, looked up anew each time ...
//   stack.pop(frame);

#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

struct DictionaryEntryCopy {
	Variant key;
	Variant value;
};

// An entry by pointers into its dictionary or, once code may have run, into copies.
struct DictionaryEntryRef {
	const Variant *key;
	const Variant *value;
};

struct DictionaryEntryFrame {
	uint32_t begin = 0; // The first entry in the shared list.
	uint32_t count = 0;
	LocalVector<DictionaryEntryCopy> copies;
	bool copied = false;
	DictionaryEntryFrame *outer = nullptr;
};

struct DictionaryEntryStack {
	LocalVector<DictionaryEntryRef> entries;
	DictionaryEntryFrame *innermost = nullptr;

	/// Lists the dictionary's entries in its order and makes the frame the innermost one.
	void push(const Dictionary &p_dictionary, DictionaryEntryFrame &r_frame) {
		r_frame.begin = entries.size();
		for (const Dictionary::VariantMap::Element &element : p_dictionary) {
			entries.push_back({ &element.key, &element.value });
		}
		r_frame.count = entries.size() - r_frame.begin;
		r_frame.outer = innermost;
		innermost = &r_frame;
	}

	/// Ends the innermost frame.
	void pop(DictionaryEntryFrame &r_frame) {
		innermost = r_frame.outer;
		entries.resize(r_frame.begin);
	}

	/// Called before any code that may change a value being written runs.
	void copy_entries() {
		for (DictionaryEntryFrame *frame = innermost; frame != nullptr && !frame->copied; frame = frame->outer) {
			frame->copies.reserve(frame->count);
			for (uint32_t i = frame->begin; i < frame->begin + frame->count; i++) {
				frame->copies.push_back({ *entries[i].key, *entries[i].value });
				const DictionaryEntryCopy &copy = frame->copies[frame->copies.size() - 1];
				entries[i] = { &copy.key, &copy.value };
			}
			frame->copied = true;
		}
	}
};
