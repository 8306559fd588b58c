// Walks arbitrary bytes as an XML document, borrowed without a terminator so that any read past
// the end shows under the address sanitizer. Each node's offset must lie inside the document,
// seeking back to it must give the same node, and skipping sections must end.

#include "core/io/xml_parser.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size == 0 || p_size > 65536) {
		return 0;
	}
	// An exact-size heap copy: one byte further is outside the allocation.
	std::vector<uint8_t> exact(p_data, p_data + p_size);
	Ref<XMLParser> parser;
	parser.instantiate();
	check(parser->_open_buffer(exact.data(), exact.size()) == OK);
	size_t reads = 0;
	while (parser->read() == OK) {
		check(++reads <= p_size);
		const uint64_t offset = parser->get_node_offset();
		check(offset < p_size);
		const XMLParser::NodeType type = parser->get_node_type();
		const String name = parser->get_node_name() + parser->get_node_data();
		for (int i = 0; i < parser->get_attribute_count(); i++) {
			check(parser->has_attribute(parser->get_attribute_name(i)));
		}
		if (reads % 7 == 0) {
			parser->skip_section();
		} else if (reads % 5 == 0 && parser->seek(offset) == OK) {
			check(parser->get_node_type() == type);
			check(parser->get_node_name() + parser->get_node_data() == name);
		}
	}
	return 0;
}
