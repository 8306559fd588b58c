#pragma once

// JSON: the engine's JSON text writer (the reader and the resource loading grow beside it).
// `stringify` writes any Variant: dictionaries as objects with text keys, arrays and the packed
// arrays of numbers and strings as arrays, every value JSON cannot hold as a string of its text
// form. Stateless and safe from any thread; the value being written is only read.
//
//   JSON::stringify(value);              // compact, keys sorted: {"a":2,"b":1}
//   JSON::stringify(value, "\t", false); // one member a line, tab-indented, insertion order

#include "core/io/resource.h"

class Variant;

class JSON : public Resource {
	NMCLASS(JSON, Resource);

public:
	/// Nesting level above which a value is written as "..." instead.
	static constexpr int MAX_DEPTH = 1024;

	/// The JSON text of the value. An empty indent writes everything on one line without
	/// blanks; otherwise every element and member goes on its own line, indented by the unit
	/// once per level. Floats get 15 significant digits (18 with full precision). A container
	/// that holds itself is cut where it recurs (with a report).
	static String stringify(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = true, bool p_full_precision = false);

protected:
private:
	struct StringifyState;

	static void _stringify(String &r_result, const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, StringifyState &r_state, bool p_full_precision);
};
