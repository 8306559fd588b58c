// Fuzzes the text parsers of paths, URLs and escapes on any UTF-8 input: URL parsing, percent
// decoding, path simplification and parts, C and XML unescaping. Besides running clean under
// the sanitizers, each result must keep the invariants below.

#include "core/string/ustring.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1 << 14) {
		return 0;
	}
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));

	String scheme, host, path, fragment;
	int port = -1;
	if (text.parse_url(scheme, host, port, path, fragment) == OK) {
		if (host.is_empty() || port < 0 || port > 65535) {
			abort();
		}
	}

	// Decoding never grows the text, and undoes encoding.
	const String decoded = text.uri_decode();
	const String file_decoded = text.uri_file_decode();
	if (decoded.length() > text.length() || file_decoded.length() > text.length()) {
		abort();
	}
	if (text.uri_encode().uri_decode() != text || text.uri_encode().uri_file_decode() != text) {
		abort();
	}

	const String simple = text.simplify_path();
	if (simple.length() > text.length()) {
		abort();
	}
	(void)text.get_base_dir();
	(void)text.get_file();
	(void)text.get_extension();
	(void)text.get_basename();
	(void)text.path_to(simple);
	(void)text.path_to_file(decoded);
	(void)text.is_valid_ip_address();

	const String c_plain = text.c_unescape();
	if (c_plain.length() > text.length()) {
		abort();
	}
	if (text.find_char('\\') == -1 && text.c_escape().c_unescape() != text) {
		abort();
	}

	const String xml_plain = text.xml_unescape();
	if (xml_plain.length() > text.length()) {
		abort();
	}
	if (text.xml_escape(true).xml_unescape() != text || text.xml_escape(false).xml_unescape() != text) {
		abort();
	}
	return 0;
}
