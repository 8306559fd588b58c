#pragma once

// VariantWriter: turns any Variant into the value text that the text resource format, the
// configuration files and `var_to_str` use, the syntax the Variant parser reads back (for
// example `Vector2(1, 2.5)`, `&"name"`, `{\n"key": [1, 2]\n}`). The text is handed to a sink
// piece by piece; `write_to_string` collects it into a String. Stateless: safe from any thread
// on values no other thread changes.
//
//   String text;
//   VariantWriter::write_to_string(value, text);

#include "core/errors/error_list.h"

#include <cstdint>

class Resource;
class String;
class Variant;
template <typename T>
class Ref;

class VariantWriter {
public:
	/// Receives one piece of text; what it returns is not looked at.
	typedef Error (*WriteSink)(void *p_ud, const String &p_string);
	/// The complete text that stands for a resource, or "" to let the writer decide.
	typedef String (*ResourceEncoder)(void *p_ud, const Ref<Resource> &p_resource);

	/// Writes the value through the sink. Objects, dictionaries and arrays nested deeper than
	/// 100 levels are written as null, {} and [] with a report. ERR_BUG for a type number
	/// outside the 39 types (nothing is written); OK otherwise.
	static Error write(const Variant &p_variant, WriteSink p_store_string_func, void *p_store_string_ud, ResourceEncoder p_encode_res_func, void *p_encode_res_ud, int p_recursion_count = 0, bool p_compat = true);
	/// Replaces the string's content by the value's text.
	static Error write_to_string(const Variant &p_variant, String &r_string, ResourceEncoder p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr, bool p_compat = true);

	/// The shortest text that reads back to the same number at its own width; zero of either
	/// sign is "0", and with compat negative infinity is "inf_neg".
	static String real_to_text(float p_value, bool p_compat);
	static String real_to_text(double p_value, bool p_compat);
	/// `Resource("path")` for a resource file path.
	static String resource_reference_text(const String &p_path);
};
