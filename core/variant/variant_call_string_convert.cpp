// The remaining built-in methods of String and StringName: paths, hashes and digests, escaping,
// validation, number parsing, padding, byte buffers and the static constructors of String; last
// StringName's own `hash`, which reads the hash the interned name carries.

#include "core/variant/variant_call_bind.h"

namespace {

// The String forms of the overloaded operations.
using StringConvertHashOp = uint32_t (String::*)() const;
using StringConvertContainsOp = bool (String::*)(const String &) const;
using StringConvertTrimOp = String (String::*)(const String &) const;
using StringConvertScientificOp = String (*)(double);

// A String of the one code point given by the low 32 bits of the argument; a NUL, a surrogate or
// a value past U+10FFFF becomes U+FFFD with the report of `append_utf32`.
String string_convert_chr(char32_t p_code_point) {
	String result;
	// The span points at the parameter itself and covers one element, so nothing is allocated for
	// the input, and the view ends with the call. Since `result` starts out empty, the returned
	// String holds that one character. An argument of 65 gives "A", and so does 4294967361
	// (0x100000041), because only its low 32 bits, 0x41, arrive here.
	result.append_utf32(Span<char32_t>(&p_code_point, 1));
	return result;
}

} // namespace

// Registration order is what the type's method list shows, so moving a line changes the listing
// even though lookup by name stays the same. These names follow those of
// `register_string_methods_search`, and a name already filed there must not come up again here.
void register_string_methods_convert() {
	bind_string_method_pair<&String::get_extension>("get_extension");
	bind_string_method_pair<&String::get_basename>("get_basename");
	bind_string_method_pair<&String::path_join>("path_join");
	bind_string_method_pair<&String::unicode_at>("unicode_at");
	bind_string_method_pair<&String::indent>("indent");
	bind_string_method_pair<&String::dedent>("dedent");
	// StringName has a `hash` of its own, registered last.
	bind_builtin_method<static_cast<StringConvertHashOp>(&String::hash), BuiltinBase<String>>("hash");
	bind_string_method_pair<&String::md5_text>("md5_text");
	bind_string_method_pair<&String::sha1_text>("sha1_text");
	bind_string_method_pair<&String::sha256_text>("sha256_text");
	// The buffer forms return the raw digest: 16 bytes for MD5, 20 for SHA-1 and 32 for SHA-256.
	// The text forms above write the same digest as hexadecimal, two digits a byte, so 32, 40 and
	// 64 characters.
	bind_string_method_pair<&String::md5_buffer>("md5_buffer");
	bind_string_method_pair<&String::sha1_buffer>("sha1_buffer");
	bind_string_method_pair<&String::sha256_buffer>("sha256_buffer");
	bind_string_method_pair<&String::is_empty>("is_empty");
	// The cast picks the overload that takes a String. A bare `&String::contains` would name a
	// whole overload set, which cannot serve as a template argument here.
	bind_string_method_pair<static_cast<StringConvertContainsOp>(&String::contains)>("contains");
	bind_string_method_pair<&String::containsn>("containsn");
	bind_string_method_pair<&String::is_absolute_path>("is_absolute_path");
	bind_string_method_pair<&String::is_relative_path>("is_relative_path");
	bind_string_method_pair<&String::simplify_path>("simplify_path");
	bind_string_method_pair<&String::get_base_dir>("get_base_dir");
	bind_string_method_pair<&String::get_file>("get_file");
	// Values after the name are defaults for the last arguments, so a call without arguments runs
	// with false.
	bind_string_method_pair<&String::xml_escape>("xml_escape", false);
	bind_string_method_pair<&String::xml_unescape>("xml_unescape");
	bind_string_method_pair<&String::uri_encode>("uri_encode");
	bind_string_method_pair<&String::uri_decode>("uri_decode");
	bind_string_method_pair<&String::uri_file_decode>("uri_file_decode");
	bind_string_method_pair<&String::c_escape>("c_escape");
	bind_string_method_pair<&String::c_unescape>("c_unescape");
	bind_string_method_pair<&String::json_escape>("json_escape");
	bind_string_method_pair<&String::validate_node_name>("validate_node_name");
	bind_string_method_pair<&String::validate_filename>("validate_filename");
	bind_string_method_pair<&String::is_valid_ascii_identifier>("is_valid_ascii_identifier");
	bind_string_method_pair<&String::is_valid_unicode_identifier>("is_valid_unicode_identifier");
	// A second name of the ASCII test.
	bind_string_method_pair<&String::is_valid_ascii_identifier>("is_valid_identifier");
	bind_string_method_pair<&String::is_valid_int>("is_valid_int");
	bind_string_method_pair<&String::is_valid_float>("is_valid_float");
	bind_string_method_pair<&String::is_valid_hex_number>("is_valid_hex_number", false);
	bind_string_method_pair<&String::is_valid_html_color>("is_valid_html_color");
	bind_string_method_pair<&String::is_valid_ip_address>("is_valid_ip_address");
	bind_string_method_pair<&String::is_valid_filename>("is_valid_filename");
	// The conversion has other overloads, so the cast names the const member without parameters,
	// and the result keeps the full 64 bits.
	bind_string_method_pair<static_cast<int64_t (String::*)() const>(&String::to_int)>("to_int");
	bind_string_method_pair<static_cast<double (String::*)() const>(&String::to_float)>("to_float");
	bind_string_method_pair<&String::hex_to_int>("hex_to_int");
	bind_string_method_pair<&String::bin_to_int>("bin_to_int");
	// Only the padding character has a default; the length must be given. `"42".lpad(5)` gives
	// three spaces and then 42, while `rpad` puts the spaces after it.
	bind_string_method_pair<&String::lpad>("lpad", " ");
	bind_string_method_pair<&String::rpad>("rpad", " ");
	bind_string_method_pair<&String::pad_decimals>("pad_decimals");
	bind_string_method_pair<&String::pad_zeros>("pad_zeros");
	bind_string_method_pair<static_cast<StringConvertTrimOp>(&String::trim_prefix)>("trim_prefix");
	bind_string_method_pair<static_cast<StringConvertTrimOp>(&String::trim_suffix)>("trim_suffix");
	bind_string_method_pair<&String::to_ascii_buffer>("to_ascii_buffer");
	bind_string_method_pair<&String::to_utf8_buffer>("to_utf8_buffer");
	bind_string_method_pair<&String::to_utf16_buffer>("to_utf16_buffer");
	bind_string_method_pair<&String::to_utf32_buffer>("to_utf32_buffer");
	bind_string_method_pair<&String::to_wchar_buffer>("to_wchar_buffer");
	bind_string_method_pair<&String::to_multibyte_char_buffer>("to_multibyte_char_buffer", String());
	bind_string_method_pair<&String::hex_decode>("hex_decode");

	// The static constructors exist on String only.
	bind_builtin_static<static_cast<StringConvertScientificOp>(&String::num_scientific), BuiltinBase<String>>("num_scientific");
	// Statics take their defaults as one array, where the pair binder takes them as trailing
	// values. The single entry belongs to the last argument, the number of decimals, and the
	// number itself stays required.
	bind_builtin_static<&String::num, BuiltinBase<String>>("num", make_variant_array(-1));
	// Two defaults cover the second and third arguments, in argument order: base 10, then
	// lower-case digits. So `num_int64(255)` gives "255" and `num_int64(255, 16)` gives "ff".
	// Swapping the entries would hand the flag to the base.
	bind_builtin_static<&String::num_int64, BuiltinBase<String>>("num_int64", make_variant_array(10, false));
	bind_builtin_static<&String::num_uint64, BuiltinBase<String>>("num_uint64", make_variant_array(10, false));
	// This binds the local helper and not a String member, so the code point goes through the
	// checks of `append_utf32`.
	bind_builtin_static<&string_convert_chr, BuiltinBase<String>>("chr");
	bind_builtin_static<&String::humanize_size, BuiltinBase<String>>("humanize_size");

	// This name is bound separately for each type. Had the String line used the pair binder,
	// StringName would already own a `hash`, and this record would be reported and skipped.
	bind_builtin_method<&StringName::hash, BuiltinBase<StringName>>("hash");
}
