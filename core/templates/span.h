#pragma once

// Span: a read-only view of a run of elements of one type, a pointer and a 64-bit count.
// It owns nothing: the viewed elements must outlive the span and must not move while it is
// used. A value type, passed by value; safe to read from any thread that may read the elements.

#include "core/typedefs.h"

template <typename T>
class Span {
	const T *_ptr = nullptr;
	uint64_t _len = 0;

public:
	constexpr Span() = default;
	/// A view of `p_len` elements starting at `p_ptr` (which may be null when `p_len` is 0).
	constexpr Span(const T *p_ptr, uint64_t p_len) :
			_ptr(p_ptr), _len(p_len) {}
	/// A view of a whole C array. For a character literal the terminating 0 is part of the view.
	template <size_t N>
	constexpr Span(const T (&p_array)[N]) :
			_ptr(p_array), _len(N) {}

	/// Number of elements in the view.
	_FORCE_INLINE_ constexpr uint64_t size() const { return _len; }
	_FORCE_INLINE_ constexpr bool is_empty() const { return _len == 0; }
	/// First element, or null for a default-constructed span.
	_FORCE_INLINE_ constexpr const T *ptr() const { return _ptr; }
	/// Unchecked element read; the index must be below `size()`.
	_FORCE_INLINE_ constexpr const T &operator[](uint64_t p_idx) const { return _ptr[p_idx]; }

	_FORCE_INLINE_ constexpr const T *begin() const { return _ptr; }
	_FORCE_INLINE_ constexpr const T *end() const { return _ptr + _len; }
};
