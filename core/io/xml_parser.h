#pragma once

// XMLParser: a small pull parser over one whole XML document held in memory. Open a file, a byte
// array or a borrowed buffer, then call `read` until it answers ERR_FILE_EOF; each call exposes
// one node (element start or end, text, comment, CDATA, "<?...>") with its name or content,
// attributes, byte offset and line. No validation and no tree: malformed markup still yields
// nodes by the scanning rules, never an error, and no scan passes the end of the document.
// Entities are decoded in text and attribute values only. One thread at a time.
//
//   Ref<XMLParser> parser; parser.instantiate();
//   parser->open_buffer(bytes);
//   while (parser->read() == OK) { if (parser->get_node_type() == XMLParser::NODE_ELEMENT) ... }

#include "core/object/enum_cast.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

class XMLParser : public RefCounted {
	NMCLASS(XMLParser, RefCounted);

public:
	enum NodeType : int32_t {
		NODE_NONE,
		NODE_ELEMENT,
		NODE_ELEMENT_END,
		NODE_TEXT,
		NODE_COMMENT,
		NODE_CDATA,
		NODE_UNKNOWN,
	};

	struct Attribute {
		String name;
		String value;
	};

	/// Parses the next node: OK, or ERR_FILE_EOF (without a report) at the end. The last byte of
	/// the document never starts a node.
	Error read();

	NodeType get_node_type() const { return node_type; }
	/// The name or raw content of the node; reported and empty for a text node.
	String get_node_name() const;
	/// The decoded text of a text node; reported and empty for any other node.
	String get_node_data() const;
	/// Where the scan for the current node began, in bytes from the start of the document.
	uint64_t get_node_offset() const { return node_offset; }
	int get_attribute_count() const { return int(attributes.size()); }
	String get_attribute_name(int p_idx) const;
	String get_attribute_value(int p_idx) const;
	/// Exact, case-sensitive; the first attribute of that name wins.
	bool has_attribute(const String &p_name) const;
	/// Reported and empty when no attribute has the name.
	String get_named_attribute_value(const String &p_name) const;
	/// Empty without a report when no attribute has the name.
	String get_named_attribute_value_safe(const String &p_name) const;
	/// The last element start was written self-closing.
	bool is_empty() const { return node_empty; }
	int get_current_line() const { return int(current_line); }

	/// Reads up to the end of the current element (nothing when it was self-closing).
	void skip_section();
	/// Moves to a byte offset (a remembered node offset) and parses the node there; the line
	/// count is kept.
	Error seek(uint64_t p_pos);

	/// Loads a whole file as the document.
	Error open(const String &p_path);
	/// Copies the bytes as the document.
	Error open_buffer(const Vector<uint8_t> &p_buffer);
	/// Parses the caller's bytes in place; they must stay alive and unchanged until the next
	/// open or the parser's end. No terminator is needed.
	Error _open_buffer(const uint8_t *p_buffer, size_t p_size);

	XMLParser() {}
	~XMLParser() override;

protected:
	static void _bind_methods();

private:
	uint8_t *data_copy = nullptr;
	const uint8_t *data = nullptr;
	uint64_t cursor = 0; // Offset from `data` of the next byte to scan.
	uint64_t length = 0;
	uint64_t current_line = 0;
	String node_name;
	bool node_empty = false;
	NodeType node_type = NODE_NONE;
	uint64_t node_offset = 0;
	Vector<Attribute> attributes;

	// The byte at an offset, 0 at and beyond the end of the document.
	_FORCE_INLINE_ uint8_t _byte(uint64_t p_ofs) const { return p_ofs < length ? data[p_ofs] : 0; }
	_FORCE_INLINE_ void _step() {
		if (_byte(cursor) == '\n') {
			current_line++;
		}
		cursor++;
	}
	String _text_of(uint64_t p_from, uint64_t p_to) const;
	Error _take_copy(const uint8_t *p_bytes, uint64_t p_length);
	void _parse_current_node();
	void _parse_opening_xml_element();
	void _parse_closing_xml_element();
	void _ignore_definition();
	void _parse_cdata();
	void _parse_comment();
};

VARIANT_ENUM_CAST(XMLParser::NodeType);
