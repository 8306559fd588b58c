#pragma once

// StringBuilder: collects pieces of text and joins them once, in one allocation of the final
// length. String pieces are held by reference; C-string pieces are borrowed, so their text must
// stay valid and unchanged until `as_string` has run. One owner; not for concurrent use.

#include "core/string/ustring.h"
#include "core/templates/local_vector.h"

class StringBuilder {
public:
	/// Appends a String (shared, not copied); the empty String adds no entry.
	StringBuilder &append(const String &p_string);
	/// Appends a Latin-1 C string by pointer; an empty one adds an entry of length 0, a null
	/// pointer adds nothing.
	StringBuilder &append(const char *p_cstring);

	_FORCE_INLINE_ StringBuilder &operator+=(const String &p_string) { return append(p_string); }
	_FORCE_INLINE_ StringBuilder &operator+=(const char *p_cstring) { return append(p_cstring); }

	/// Number of entries appended (Strings and C strings).
	_FORCE_INLINE_ int num_strings_appended() const { return int(part_order.size()); }
	/// Total length in characters of everything appended.
	_FORCE_INLINE_ int get_string_length() const { return total_length; }

	/// The joined text. The builder is unchanged and may be extended and built again.
	String as_string() const;
	_FORCE_INLINE_ operator String() const { return as_string(); }

private:
	int32_t total_length = 0;
	LocalVector<String> string_parts;
	LocalVector<const char *> cstring_parts;
	// Per entry in append order: -1 for a String piece, else the byte length of a C string.
	LocalVector<int32_t> part_order;
};
