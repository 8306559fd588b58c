/*
 * Cuts an XML document into nodes one at a time. An open method installs the bytes; each `read`
 * then lets `_parse_current_node` look at the bytes after the cursor and hand over to one scanner,
 * which fills the shared node fields and moves the cursor past its construct. The getters only
 * report those fields, so their answers last until the next node is parsed; `skip_section` and
 * `seek` are built on `read`. Scanners move with `_step`, which counts line breaks, except over
 * bytes already known to hold none.
 */
#include "core/io/xml_parser.h"

#include "core/io/file_access.h"
#include "core/object/method_bind_common.h"
#include "core/os/memory.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

// Every scan reads through `_byte`, which answers 0 at the end of the document: a borrowed
// buffer without terminator, an unterminated comment, CDATA section, attribute or entity all
// stop there like at a real 0 byte.

namespace {

_FORCE_INLINE_ bool _xml_is_white_space(uint8_t p_c) {
	return p_c == ' ' || p_c == '\t' || p_c == '\n' || p_c == '\r';
}

} // namespace

XMLParser::~XMLParser() {
	if (data_copy) {
		memdelete_arr(data_copy);
	}
}

// Decodes the half-open byte range [p_from, p_to) as UTF-8. An empty or reversed range gives an
// empty string, and the length is capped at INT32_MAX because it is passed on as an int.
String XMLParser::_text_of(uint64_t p_from, uint64_t p_to) const {
	if (p_to <= p_from) {
		return String();
	}
	return String::utf8(reinterpret_cast<const char *>(data + p_from), int(MIN(p_to - p_from, uint64_t(INT32_MAX))));
}

Error XMLParser::read() {
	// The comparison is signed because with a length of 0 an unsigned `length - 1` would wrap to a
	// huge number. With length 5 and cursor 4, 4 >= 4 already ends the document, and so does a 0
	// byte at the cursor.
	if (data == nullptr || int64_t(cursor) >= int64_t(length) - 1 || _byte(cursor) == 0) {
		return ERR_FILE_EOF;
	}
	_parse_current_node();
	return OK;
}

void XMLParser::_parse_current_node() {
	// The offset is taken before blanks are skipped, so passing it to `seek` scans the same blanks
	// and reaches the same node.
	node_offset = cursor;
	const uint64_t start = cursor;
	while (_byte(cursor) != '<' && _byte(cursor) != 0) {
		_step();
	}
	if (cursor > start) {
		// A run of one or two bytes is dropped when it is all white space; a longer run becomes a
		// text node even if blank. So "\n\t" between two tags is passed over, while "\n\t\t" is
		// reported.
		bool blank = cursor - start <= 2;
		for (uint64_t i = start; blank && i < cursor; i++) {
			blank = _xml_is_white_space(data[i]);
		}
		if (!blank) {
			node_name = _text_of(start, cursor).xml_unescape();
			node_type = NODE_TEXT;
			return;
		}
	}
	if (_byte(cursor) == 0) {
		return;
	}
	_step(); // The "<".
	switch (_byte(cursor)) {
		case '/':
			_parse_closing_xml_element();
			break;
		case '?':
			_ignore_definition();
			break;
		case '!':
			if (_byte(cursor + 1) == '[') {
				_parse_cdata();
			} else {
				_parse_comment();
			}
			break;
		default:
			_parse_opening_xml_element();
			break;
	}
}

void XMLParser::_parse_opening_xml_element() {
	node_type = NODE_ELEMENT;
	node_empty = false;
	attributes.clear();

	const uint64_t name_begin = cursor;
	// The name scan does not stop at "/", so for "<br/>" it takes "br/"; the slash is cut off
	// after the attribute loop.
	while (_byte(cursor) != 0 && !_xml_is_white_space(_byte(cursor)) && _byte(cursor) != '>') {
		_step();
	}
	uint64_t name_end = cursor;

	while (_byte(cursor) != 0 && _byte(cursor) != '>') {
		const uint8_t c = _byte(cursor);
		if (_xml_is_white_space(c)) {
			_step();
			continue;
		}
		if (c == '/') {
			// A slash met here, as in "<br />" or after a quoted value, marks the element
			// self-closing and ends the attribute list, leaving the ">" to the last step.
			_step();
			node_empty = true;
			break;
		}
		const uint64_t attribute_name_begin = cursor;
		while (_byte(cursor) != 0 && !_xml_is_white_space(_byte(cursor)) && _byte(cursor) != '=') {
			_step();
		}
		if (_byte(cursor) == 0) {
			break;
		}
		const uint64_t attribute_name_end = cursor;
		_step();
		while (_byte(cursor) != '"' && _byte(cursor) != '\'') {
			if (_byte(cursor) == 0) {
				break;
			}
			_step();
		}
		if (_byte(cursor) == 0) {
			break;
		}
		// The value ends at the same kind of quote that opened it, so a value in double quotes may
		// contain apostrophes.
		const uint8_t delimiter = _byte(cursor);
		_step();
		const uint64_t value_begin = cursor;
		while (_byte(cursor) != delimiter && _byte(cursor) != 0) {
			_step();
		}
		const uint64_t value_end = cursor;
		if (_byte(cursor) == delimiter) {
			_step();
		}
		Attribute attribute;
		attribute.name = _text_of(attribute_name_begin, attribute_name_end);
		attribute.value = _text_of(value_begin, value_end).xml_unescape();
		attributes.push_back(attribute);
	}

	if (name_end > name_begin && data[name_end - 1] == '/') {
		name_end--;
		node_empty = true;
	}
	node_name = _text_of(name_begin, name_end);
	if (_byte(cursor) != 0) {
		_step();
	}
}

// A closing tag carries no attributes, so those of the element before it are dropped. Text and
// comment nodes leave `attributes` and `node_empty` as the last tag set them.
void XMLParser::_parse_closing_xml_element() {
	node_type = NODE_ELEMENT_END;
	node_empty = false;
	attributes.clear();

	_step(); // The "/".
	const uint64_t name_begin = cursor;
	while (_byte(cursor) != 0 && _byte(cursor) != '>') {
		_step();
	}
	node_name = _text_of(name_begin, cursor);
	if (_byte(cursor) == '>') {
		_step();
	}
}

// The name keeps everything between the angle brackets: "<?xml version="1.0"?>" gives "?xml
// version="1.0"?", both question marks included.
void XMLParser::_ignore_definition() {
	node_type = NODE_UNKNOWN;
	const uint64_t begin = cursor;
	while (_byte(cursor) != 0 && _byte(cursor) != '>') {
		_step();
	}
	node_name = _text_of(begin, cursor);
	if (_byte(cursor) == '>') {
		_step();
	}
}

void XMLParser::_parse_cdata() {
	node_type = NODE_CDATA;
	// "![CDATA[" is skipped by its length; only the bracket after "!" was looked at.
	for (int i = 0; i < 8 && _byte(cursor) != 0; i++) {
		_step();
	}
	if (_byte(cursor) == 0) {
		node_name = String();
		return;
	}
	const uint64_t content_begin = cursor;
	uint64_t content_end = 0;
	bool closed = false;
	while (_byte(cursor) != 0) {
		// Eight bytes were stepped over, so both bytes before the cursor are in the document.
		if (_byte(cursor) == '>' && data[cursor - 1] == ']' && data[cursor - 2] == ']') {
			content_end = cursor - 2;
			closed = true;
		}
		_step();
		if (closed) {
			break;
		}
	}
	if (!closed) {
		content_end = cursor;
	}
	// The end can lie before the beginning when the eight skipped bytes were not the usual opener:
	// "<![CDATA]]>" closes one byte into the content, which puts content_end one byte before
	// content_begin, and the node is empty.
	node_name = content_end > content_begin ? _text_of(content_begin, content_end) : String();
}

void XMLParser::_parse_comment() {
	node_type = NODE_COMMENT;
	cursor++; // The "!".

	if (_byte(cursor) == '-' && _byte(cursor + 1) == '-') {
		_step();
		_step();
		const uint64_t content_begin = cursor;
		while (cursor + 2 < length && !(data[cursor] == '-' && data[cursor + 1] == '-' && data[cursor + 2] == '>')) {
			_step();
		}
		if (cursor + 2 < length) {
			node_name = _text_of(content_begin, cursor);
			cursor += 3;
		} else {
			// An unterminated comment takes the rest of the document. Its bytes are stepped
			// through one by one so that their line breaks are counted, and the next `read`
			// answers ERR_FILE_EOF.
			node_name = _text_of(content_begin, length);
			while (cursor < length) {
				_step();
			}
		}
		return;
	}

	// Any other "<!" construct runs to the ">" that balances its "<".
	const uint64_t content_begin = cursor;
	uint64_t content_end = 0;
	// Nested brackets are counted so that "<!DOCTYPE a [<!ELEMENT b ANY>]>" ends at its last ">":
	// the depth goes 1, 2, 1, 0.
	int64_t depth = 1;
	while (_byte(cursor) != 0) {
		const uint8_t c = _byte(cursor);
		if (c == '<') {
			depth++;
		} else if (c == '>') {
			depth--;
			if (depth == 0) {
				content_end = cursor;
				_step();
				break;
			}
		}
		_step();
	}
	if (depth != 0) {
		content_end = cursor;
	}
	node_name = _text_of(content_begin, content_end);
}

String XMLParser::get_node_name() const {
	FAIL_IF_V(node_type == NODE_TEXT, "");
	return node_name;
}

String XMLParser::get_node_data() const {
	FAIL_IF_V(node_type != NODE_TEXT, "");
	return node_name;
}

String XMLParser::get_attribute_name(int p_idx) const {
	FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

bool XMLParser::has_attribute(const String &p_name) const {
	for (int64_t i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return true;
		}
	}
	return false;
}

String XMLParser::get_named_attribute_value(const String &p_name) const {
	int64_t idx = -1;
	for (int64_t i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			idx = i;
			break;
		}
	}
	FAIL_IF_V_MSG(idx < 0, "", vformat("Attribute not found: '%s'.", p_name));
	return attributes[idx].value;
}

String XMLParser::get_named_attribute_value_safe(const String &p_name) const {
	for (int64_t i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return attributes[i].value;
		}
	}
	return "";
}

void XMLParser::skip_section() {
	if (node_empty) {
		return;
	}
	// Depth counts the elements still open, beginning with the current one. From "<a>" in
	// "<a><b/><c></c></a>" it stays 1 at b, goes to 2 at c, back to 1, and reaches 0 at "</a>".
	// Names are not compared.
	int64_t depth = 1;
	while (depth > 0 && read() == OK) {
		if (node_type == NODE_ELEMENT && !node_empty) {
			depth++;
		} else if (node_type == NODE_ELEMENT_END) {
			depth--;
		}
	}
}

Error XMLParser::seek(uint64_t p_pos) {
	FAIL_IF_NULL_V(data, ERR_FILE_EOF);
	FAIL_IF_V(p_pos >= length, ERR_FILE_EOF);
	cursor = p_pos;
	return read();
}

// The copy is filled before the old one is released. It has one byte more than the document, set
// to 0, while `length` counts the document alone.
Error XMLParser::_take_copy(const uint8_t *p_bytes, uint64_t p_length) {
	uint8_t *copy = memnew_arr(uint8_t, size_t(p_length + 1));
	FAIL_IF_NULL_V(copy, ERR_OUT_OF_MEMORY);
	memcpy(copy, p_bytes, size_t(p_length));
	copy[p_length] = 0;
	if (data_copy) {
		memdelete_arr(data_copy);
	}
	data_copy = copy;
	data = data_copy;
	length = p_length;
	cursor = 0;
	current_line = 0;
	return OK;
}

Error XMLParser::open(const String &p_path) {
	Error err = OK;
	Ref<FileAccess> file = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V_MSG(err != OK, err, vformat("Cannot open file '%s'.", p_path));
	length = file->get_length();
	FAIL_IF_V(length < 1, ERR_FILE_CORRUPT);
	Vector<uint8_t> bytes;
	bytes.resize(int64_t(length));
	const uint64_t got = file->get_buffer(bytes.ptrw(), length);
	return _take_copy(bytes.ptr(), got);
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	FAIL_IF_V(p_buffer.is_empty(), ERR_INVALID_DATA);
	return _take_copy(p_buffer.ptr(), uint64_t(p_buffer.size()));
}

Error XMLParser::_open_buffer(const uint8_t *p_buffer, size_t p_size) {
	FAIL_IF_V(p_size == 0, ERR_INVALID_DATA);
	FAIL_IF_NULL_V(p_buffer, ERR_INVALID_DATA);
	// An earlier copy has no use once the document is borrowed; its pointer is cleared so that
	// neither the destructor nor a later open frees it again.
	if (data_copy) {
		memdelete_arr(data_copy);
		data_copy = nullptr;
	}
	data = p_buffer;
	length = p_size;
	cursor = 0;
	current_line = 0;
	return OK;
}

void XMLParser::_bind_methods() {
	ClassDB::bind_method("read", &XMLParser::read);
	ClassDB::bind_method("get_node_type", &XMLParser::get_node_type);
	ClassDB::bind_method("get_node_name", &XMLParser::get_node_name);
	ClassDB::bind_method("get_node_data", &XMLParser::get_node_data);
	ClassDB::bind_method("get_node_offset", &XMLParser::get_node_offset);
	ClassDB::bind_method("get_attribute_count", &XMLParser::get_attribute_count);
	ClassDB::bind_method("get_attribute_name", &XMLParser::get_attribute_name);
	ClassDB::bind_method("get_attribute_value", &XMLParser::get_attribute_value);
	ClassDB::bind_method("has_attribute", &XMLParser::has_attribute);
	ClassDB::bind_method("get_named_attribute_value", &XMLParser::get_named_attribute_value);
	ClassDB::bind_method("get_named_attribute_value_safe", &XMLParser::get_named_attribute_value_safe);
	ClassDB::bind_method("is_empty", &XMLParser::is_empty);
	ClassDB::bind_method("get_current_line", &XMLParser::get_current_line);
	ClassDB::bind_method("skip_section", &XMLParser::skip_section);
	ClassDB::bind_method("seek", &XMLParser::seek);
	ClassDB::bind_method("open", &XMLParser::open);
	ClassDB::bind_method("open_buffer", &XMLParser::open_buffer);

	BIND_ENUM_CONSTANT(NODE_NONE);
	BIND_ENUM_CONSTANT(NODE_ELEMENT);
	BIND_ENUM_CONSTANT(NODE_ELEMENT_END);
	BIND_ENUM_CONSTANT(NODE_TEXT);
	BIND_ENUM_CONSTANT(NODE_COMMENT);
	BIND_ENUM_CONSTANT(NODE_CDATA);
	BIND_ENUM_CONSTANT(NODE_UNKNOWN);
}
