#pragma once

// Helpers for the tests of the Variant text parser: parsing a text in one call, comparing
// values by type and content with a readable failure text, and installing the object and
// resource services for one test.

#include "core/variant/variant.h"
#include "core/variant/variant_parser.h"
#include "tests/test_utils.h"

#include <string>

namespace parser_test {

struct Parsed {
	Error error = OK;
	Variant value;
	std::string message;
	int line = 1;
};

inline Parsed parse_text(const String &p_text, VariantParser::ObjectPolicy p_objects = VariantParser::OBJECTS_REFUSED, VariantParser::ResourceParser *p_resources = nullptr) {
	VariantParser::StreamString stream(p_text);
	Parsed parsed;
	String message;
	parsed.error = VariantParser::parse(&stream, parsed.value, message, parsed.line, p_resources, p_objects);
	parsed.message = utf8_of(message);
	return parsed;
}

/// The value in the text syntax, for failure messages.
inline std::string text_of(const Variant &p_value) {
	String text;
	VariantWriter::write_to_string(p_value, text, nullptr, nullptr, false);
	return std::string(Variant::get_type_name(p_value.get_type()).utf8().get_data()) + " " + utf8_of(text);
}

/// Same type and same content (NaNs equal to NaNs).
inline bool same_value(const Variant &p_a, const Variant &p_b) {
	return p_a.get_type() == p_b.get_type() && p_a.hash_compare(p_b, 0, true);
}

/// Installs the parser's object and resource services for its lifetime; the previous ones
/// come back at the end of the scope.
class TextServicesScope {
public:
	explicit TextServicesScope(const VariantParser::TextServices &p_services) :
			saved(VariantParser::get_text_services()) { VariantParser::set_text_services(p_services); }
	~TextServicesScope() { VariantParser::set_text_services(saved); }
	TextServicesScope(const TextServicesScope &) = delete;
	TextServicesScope &operator=(const TextServicesScope &) = delete;

private:
	VariantParser::TextServices saved;
};

} // namespace parser_test
