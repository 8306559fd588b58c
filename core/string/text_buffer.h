#pragma once

// TextBuffer: a long text written piece by piece straight into the String it becomes. The
// String grows by doubling (a large block is moved by the system without copying), no String
// is made per piece, and `take` hands the text over without copying it. One owner; not for
// concurrent use.
//
//   TextBuffer out;
//   out.append_ascii("[", 1);
//   out.append(name);
//   String text = out.take();

#include "core/string/ustring.h"

#include <cstring>

class TextBuffer {
public:
	TextBuffer() {}
	TextBuffer(const TextBuffer &) = delete;
	TextBuffer &operator=(const TextBuffer &) = delete;

	_FORCE_INLINE_ void append_ascii(const char *p_text, int p_length) {
		if (unlikely(limit - cursor < p_length)) {
			_grow(p_length);
		}
		for (int i = 0; i < p_length; i++) {
			cursor[i] = uint8_t(p_text[i]);
		}
		cursor += p_length;
	}
	_FORCE_INLINE_ void append_chars(const char32_t *p_chars, int p_length) {
		if (unlikely(limit - cursor < p_length)) {
			_grow(p_length);
		}
		if (p_length <= 16) {
			// Most runs are short words: cheaper than a call.
			for (int i = 0; i < p_length; i++) {
				cursor[i] = p_chars[i];
			}
		} else {
			memcpy(cursor, p_chars, size_t(p_length) * sizeof(char32_t));
		}
		cursor += p_length;
	}
	_FORCE_INLINE_ void append(const String &p_text) { append_chars(p_text.ptr(), p_text.length()); }

	/// The text written, as one String; the buffer is left empty.
	String take() {
		const int64_t length = cursor - text.ptr();
		String result;
		if (length > 0) {
			// The terminator's place is always kept free.
			*cursor = 0;
			text.resize_uninitialized(length + 1);
			result = text;
		}
		text = String();
		cursor = nullptr;
		limit = nullptr;
		return result;
	}

private:
	// Room for p_count more characters and a terminator, doubling the size.
	void _grow(int p_count) {
		const int64_t used = cursor == nullptr ? 0 : cursor - text.ptr();
		int64_t size = MAX<int64_t>(int64_t(text.size()) * 2, 4096);
		while (size < used + p_count + 1) {
			size *= 2;
		}
		CRASH_IF_MSG(text.resize_uninitialized(size) != OK, "Out of memory while writing a text.");
		char32_t *base = text.ptrw();
		cursor = base + used;
		limit = base + size - 1;
	}

	String text;
	char32_t *cursor = nullptr;
	char32_t *limit = nullptr;
};

/// Appends the text between quotation marks to any output with `append_ascii` and
/// `append_chars` (a TextBuffer, a writer's own): each character for which p_escape gives a
/// replacement (a C string; null for none) is written as that replacement, the runs of other
/// characters as they are.
template <typename O, typename E>
void append_quoted_text(O &r_out, const String &p_text, E p_escape) {
	r_out.append_ascii("\"", 1);
	const char32_t *chars = p_text.ptr();
	const int length = p_text.length();
	int run_start = 0;
	for (int i = 0; i < length; i++) {
		const char *escape = p_escape(chars[i]);
		if (escape == nullptr) {
			continue;
		}
		r_out.append_chars(chars + run_start, i - run_start);
		r_out.append_ascii(escape, int(strlen(escape)));
		run_start = i + 1;
	}
	r_out.append_chars(chars + run_start, length - run_start);
	r_out.append_ascii("\"", 1);
}
