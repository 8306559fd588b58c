/*
 * Checks an XML pull parser: it is given a buffer or a file, each read() moves it to the next
 * node, and the getters describe that node until the next move. A table of documents is turned
 * into lists of short strings, so whole node sequences, including those of cut-off markup, compare
 * in one step. The other tests cover what such a list cannot show, such as byte offsets, seeking,
 * error reports and the state left after opening. The last one repeats a walk through the method
 * names bound in ClassDB, which needs the classes registered first.
 */
#include "core/io/xml_parser.h"

#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text must not be empty, since open_buffer() refuses an empty vector. The local vector is
// gone before the caller reads, so the parser has to keep its own hold on the data.
Ref<XMLParser> xml_over(const std::string &p_text) {
	Ref<XMLParser> parser;
	parser.instantiate();
	Vector<uint8_t> bytes;
	for (const char c : p_text) {
		bytes.push_back(uint8_t(c));
	}
	EXPECT_EQ(parser->open_buffer(bytes), OK);
	return parser;
}

// Every node as "<type>:<name or data>[!]{attr=value,...}" ("!" when self-closing).
std::vector<std::string> xml_nodes(const std::string &p_text) {
	// Indexed by the node type, so the order must follow the enum values 0 to 6.
	static const char *type_names[] = { "none", "element", "end", "text", "comment", "cdata", "unknown" };
	Ref<XMLParser> parser = xml_over(p_text);
	std::vector<std::string> nodes;
	// Any result but OK ends the loop, so a failure and the end of the data look alike in the
	// list.
	while (parser->read() == OK) {
		const XMLParser::NodeType type = parser->get_node_type();
		std::string node = std::string(type_names[type]) + ":";
		// get_node_data() reports an error on anything but a text node, so the content of comments
		// and CDATA comes from get_node_name().
		node += utf8_of(type == XMLParser::NODE_TEXT ? parser->get_node_data() : parser->get_node_name());
		if (type == XMLParser::NODE_ELEMENT) {
			node += parser->is_empty() ? "!" : "";
			for (int i = 0; i < parser->get_attribute_count(); i++) {
				node += (i == 0 ? "{" : ",") + utf8_of(parser->get_attribute_name(i)) + "=" + utf8_of(parser->get_attribute_value(i));
			}
			node += parser->get_attribute_count() > 0 ? "}" : "";
		}
		nodes.push_back(node);
	}
	return nodes;
}

using Nodes = std::vector<std::string>;

} // namespace

TEST(XMLParser, NodeSequences) {
	// Some rows fix rules that are easy to break. A line feed with two spaces makes a text node,
	// with one space none. The CDATA opening is skipped as seven characters from its first bracket
	// without comparing them, so "[NOTCDATA[z" leaves "TA[z". Angle brackets inside a DOCTYPE
	// nest, so the end of the inner ENTITY does not close it. An unknown entity stays as written,
	// while the codes 65 and hexadecimal 42 become A and B.
	const struct {
		const char *text;
		Nodes nodes;
	} cases[] = {
		{ "<?xml version='1.0'?><!DOCTYPE a [<!ENTITY b 'c'>]><a k=\"v\">\n  <!-- note --><b/>t&lt;<![CDATA[x<y]]></a>\n",
				{ "unknown:?xml version='1.0'?", "comment:DOCTYPE a [<!ENTITY b 'c'>]", "element:a{k=v}", "text:\n  ", "comment: note ", "element:b!", "text:t<", "cdata:x<y", "end:a" } },
		{ "<a>\n <b/></a>", { "element:a", "element:b!", "end:a" } },
		{ "<a x = 'v&amp;w' y='2'/>", { "element:a!{x=v&w,y=2}" } },
		{ "<a b c='1'>", { "element:a{b=1}" } },
		{ "<a b/>", { "element:a" } },
		{ "<a b='x>y'>", { "element:a{b=x>y}" } },
		{ "<a / x='1'>z<b>", { "element:a!", "text:x='1'>z", "element:b" } },
		{ "</a >", { "end:a " } },
		{ "<![NOTCDATA[z]]>", { "cdata:TA[z" } },
		{ "<![CDATA[]]>", { "cdata:" } },
		{ "<x/><!-- x", { "element:x!", "comment: x" } },
		{ "<x/>x&#65;&#x42;&unknown;<y/>", { "element:x!", "text:xAB&unknown;", "element:y!" } },
		{ "<a/>x", { "element:a!" } },
		{ "\xEF\xBB\xBF<a/>", { "text:", "element:a!" } },
		// Truncated constructs stop at the end of the data.
		{ "<a b='unterminated", { "element:a{b=unterminated}" } },
		{ "<a b=", { "element:a" } },
		{ "<x/><![CDATA[abc", { "element:x!", "cdata:abc" } },
		{ "<x/><![CDA", { "element:x!", "cdata:" } },
		{ "<x/><!DOCTYPE <<", { "element:x!", "comment:DOCTYPE <<" } },
		{ "<x/>&#12&#", { "element:x!", "text:&#12&#" } },
		{ "<x/></unterminated", { "element:x!", "end:unterminated" } },
		{ "<x/><?pi", { "element:x!", "unknown:?pi" } },
	};
	for (const auto &c : cases) {
		// The rows have no names, so the source text is attached to a failure to tell which one
		// broke.
		SCOPED_TRACE(c.text);
		EXPECT_EQ(xml_nodes(c.text), c.nodes);
	}
}

TEST(XMLParser, OffsetsLinesAndSeek) {
	// The text has 15 bytes: blanks at 3 and 4, the b element at 5, the end tag at 9 and the last
	// line feeds at 13 and 14.
	Ref<XMLParser> parser = xml_over("<a>\n <b/></a>\n\n");
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->get_node_offset(), 0u);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(utf8_of(parser->get_node_name()), "b");
	EXPECT_EQ(parser->get_node_offset(), 3u); // The whitespace before "<b/>", which made no node.
	// Lines count from zero, so one line feed passed gives 1.
	EXPECT_EQ(parser->get_current_line(), 1);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->get_node_type(), XMLParser::NODE_ELEMENT_END);
	// Two trailing blanks make one more read that changes only the offset.
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->get_node_type(), XMLParser::NODE_ELEMENT_END);
	EXPECT_EQ(parser->get_node_offset(), 13u);
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);

	// seek() parses the node at the position itself, so no read() follows. 3 is the offset
	// reported for b earlier, which shows that a saved offset leads back to its node.
	ASSERT_EQ(parser->seek(3), OK);
	EXPECT_EQ(utf8_of(parser->get_node_name()), "b");
	EXPECT_TRUE(parser->is_empty());

	ErrorCapture ec;
	// 15 equals the length, the first position that is refused.
	EXPECT_EQ(parser->seek(15), ERR_FILE_EOF);
	EXPECT_EQ(ec.last().error, "Condition \"p_pos >= length\" is true. Returning: ERR_FILE_EOF");
	Ref<XMLParser> unopened;
	unopened.instantiate();
	EXPECT_EQ(unopened->read(), ERR_FILE_EOF);
	EXPECT_EQ(unopened->seek(0), ERR_FILE_EOF);
	EXPECT_EQ(ec.last().error, "Parameter \"data\" is null.");
}

TEST(XMLParser, SkipSectionAndAttributeLookups) {
	Ref<XMLParser> parser = xml_over("<a><b></b><c/></a><d k='1' k='2'/>");
	ASSERT_EQ(parser->read(), OK);
	// Skipping stops at the end tag that matches the current element: the end of b is passed over,
	// and the self-closing c adds no depth.
	parser->skip_section();
	EXPECT_EQ(parser->get_node_type(), XMLParser::NODE_ELEMENT_END);
	EXPECT_EQ(utf8_of(parser->get_node_name()), "a");
	ASSERT_EQ(parser->read(), OK);
	parser->skip_section(); // Self-closing: nothing to skip.
	EXPECT_EQ(utf8_of(parser->get_node_name()), "d");
	EXPECT_TRUE(parser->has_attribute("k"));
	EXPECT_FALSE(parser->has_attribute("K"));
	// With a repeated attribute the first one wins, so the value is "1" and not "2".
	EXPECT_EQ(utf8_of(parser->get_named_attribute_value("k")), "1");

	ErrorCapture ec;
	// The safe lookup must run before the failing ones, because the next check needs a capture
	// that is still empty.
	EXPECT_EQ(utf8_of(parser->get_named_attribute_value_safe("none")), "");
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(utf8_of(parser->get_named_attribute_value("none")), "");
	EXPECT_EQ(ec.last().error, "Condition \"idx < 0\" is true. Returning: \"\"");
	EXPECT_EQ(ec.last().message, "Attribute not found: 'none'.");
	EXPECT_EQ(utf8_of(parser->get_attribute_name(2)), "");
	EXPECT_EQ(utf8_of(parser->get_attribute_value(-1)), "");
	EXPECT_EQ(utf8_of(parser->get_node_data()), "");
	EXPECT_EQ(ec.last().error, "Condition \"node_type != NODE_TEXT\" is true. Returning: \"\"");
	// One error each for the missing name, the two indexes out of range and the text data asked of
	// an element.
	EXPECT_EQ(ec.count(), 4u);
}

TEST(XMLParser, OpeningKeepsTheLastNodeAndBorrowedBuffersNeedNoTerminator) {
	Ref<XMLParser> parser = xml_over("<a k='v'/>");
	ASSERT_EQ(parser->read(), OK);
	// A borrowed buffer whose next byte would continue the markup: the scan stops at its size.
	const char borrowed[] = "<b>tail<c/>";
	// Six bytes cover the three of the opening tag and "tai"; the "l" and the c element lie
	// outside.
	ASSERT_EQ(parser->_open_buffer(reinterpret_cast<const uint8_t *>(borrowed), 6), OK);
	// Opening replaces the data only; the node and its attributes stay until the next read().
	EXPECT_EQ(utf8_of(parser->get_node_name()), "a");
	EXPECT_EQ(parser->get_attribute_count(), 1);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(utf8_of(parser->get_node_name()), "b");
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(utf8_of(parser->get_node_data()), "tai");
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);

	ErrorCapture ec;
	EXPECT_EQ(parser->open_buffer(Vector<uint8_t>()), ERR_INVALID_DATA);
	EXPECT_EQ(parser->_open_buffer(nullptr, 3), ERR_INVALID_DATA);
	EXPECT_EQ(parser->_open_buffer(reinterpret_cast<const uint8_t *>(borrowed), 0), ERR_INVALID_DATA);
	// A null pointer with a length and a valid pointer with length zero are each refused with an
	// error, as is the empty vector.
	EXPECT_EQ(ec.count(), 3u);
}

TEST(XMLParser, HugeAndDeepInputStaysLinear) {
	std::string deep;
	for (int i = 0; i < 100000; i++) {
		deep += "<e>";
	}
	// Each of these brackets opens a level and none closes, so the scan runs to the end of the
	// data and yields a single comment. Together with the 100000 elements that makes 100001 nodes.
	// No time is measured, so a scan that starts over at each bracket would show only as a very
	// slow run.
	deep += "<!" + std::string(100000, '<');
	Ref<XMLParser> parser = xml_over(deep);
	int count = 0;
	while (parser->read() == OK) {
		count++;
	}
	EXPECT_EQ(count, 100001);
	EXPECT_EQ(parser->get_node_type(), XMLParser::NODE_COMMENT);
}

TEST(XMLParser, OpeningFiles) {
	register_unix_file_access();
	TempDir dir;
	write_file(dir / "doc.xml", "<a>\n<b x='1'/></a>");
	write_file(dir / "empty.xml", "");
	Ref<XMLParser> parser;
	parser.instantiate();
	ASSERT_EQ(parser->open(dir.str("doc.xml")), OK);
	ASSERT_EQ(parser->read(), OK);
	// The second read lands on b, because the lone line feed before it makes no node.
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(utf8_of(parser->get_named_attribute_value("x")), "1");
	EXPECT_EQ(parser->get_current_line(), 1);

	ErrorCapture ec;
	// The same parser is reused with a document still loaded, so this also shows that a failed
	// open does not leave the old data readable.
	EXPECT_EQ(parser->open(dir.str("empty.xml")), ERR_FILE_CORRUPT);
	EXPECT_EQ(ec.last().error, "Condition \"length < 1\" is true. Returning: ERR_FILE_CORRUPT");
	EXPECT_EQ(parser->read(), ERR_FILE_EOF); // The length is gone with the failed open.
	EXPECT_NE(parser->open(dir.str("missing.xml")), OK);
	EXPECT_EQ(ec.last().message, "Cannot open file '" + (dir / "missing.xml") + "'.");
}

TEST(XMLParserBindings, MethodsByName) {
	// The static initializer runs once per process, so a repeated run of the test does not
	// register the classes again. Base classes come before the classes derived from them.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_class<XMLParser>();
		return true;
	}();
	(void)registered;
	// The number after each name is its argument count. _open_buffer(), which takes a raw pointer,
	// is not in the table.
	static const BoundMethodRow rows[] = {
		{ "read", 0, false, {} },
		{ "get_node_type", 0, false, {} },
		{ "get_node_name", 0, false, {} },
		{ "get_node_data", 0, false, {} },
		{ "get_node_offset", 0, false, {} },
		{ "get_attribute_count", 0, false, {} },
		{ "get_attribute_name", 1, false, {} },
		{ "get_attribute_value", 1, false, {} },
		{ "has_attribute", 1, false, {} },
		{ "get_named_attribute_value", 1, false, {} },
		{ "get_named_attribute_value_safe", 1, false, {} },
		{ "is_empty", 0, false, {} },
		{ "get_current_line", 0, false, {} },
		{ "skip_section", 0, false, {} },
		{ "seek", 1, false, {} },
		{ "open", 1, false, {} },
		{ "open_buffer", 1, false, {} },
	};
	expect_bound_methods("XMLParser", rows);
	expect_enum_constants("XMLParser", "NodeType", false, { { "NODE_NONE", 0 }, { "NODE_ELEMENT", 1 }, { "NODE_ELEMENT_END", 2 }, { "NODE_TEXT", 3 }, { "NODE_COMMENT", 4 }, { "NODE_CDATA", 5 }, { "NODE_UNKNOWN", 6 } });

	Ref<XMLParser> parser;
	parser.instantiate();
	XMLParser &p = *parser.ptr();
	Callable::CallError ce;
	// The calls below depend on this order of nodes: a, then b on the second line, the text "t", c
	// with its content, and e.
	const std::string text = "<a>\n<b x='1' y='2'/>t<c><d/></c><e/></a>";
	PackedByteArray bytes;
	for (const char c : text) {
		bytes.push_back(uint8_t(c));
	}
	EXPECT_EQ(int64_t(call_bound(p, ce, "open_buffer", bytes)), int64_t(OK));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(int64_t(call_bound(p, ce, "read")), int64_t(OK));
	EXPECT_EQ(int64_t(call_bound(p, ce, "read")), int64_t(OK));
	EXPECT_EQ(int64_t(call_bound(p, ce, "get_node_type")), int64_t(XMLParser::NODE_ELEMENT));
	EXPECT_EQ(String(call_bound(p, ce, "get_node_name")), String("b"));
	// Compared with the direct getter instead of a fixed number, so it checks that the bound call
	// passes the value through.
	EXPECT_EQ(uint64_t(call_bound(p, ce, "get_node_offset")), parser->get_node_offset());
	EXPECT_EQ(int64_t(call_bound(p, ce, "get_attribute_count")), 2);
	EXPECT_EQ(String(call_bound(p, ce, "get_attribute_name", 1)), String("y"));
	EXPECT_EQ(String(call_bound(p, ce, "get_attribute_value", 0)), String("1"));
	EXPECT_TRUE(bool(call_bound(p, ce, "has_attribute", String("y"))));
	EXPECT_EQ(String(call_bound(p, ce, "get_named_attribute_value", String("x"))), String("1"));
	EXPECT_EQ(String(call_bound(p, ce, "get_named_attribute_value_safe", String("z"))), String());
	EXPECT_TRUE(bool(call_bound(p, ce, "is_empty")));
	EXPECT_EQ(int64_t(call_bound(p, ce, "get_current_line")), 1);
	// The single letter makes a text node; only blanks this short are dropped.
	call_bound(p, ce, "read");
	EXPECT_EQ(String(call_bound(p, ce, "get_node_data")), String("t"));
	call_bound(p, ce, "read");
	call_bound(p, ce, "skip_section"); // Past <c>'s content.
	// skip_section() stopped on the end tag of c, so one read reaches e.
	call_bound(p, ce, "read");
	EXPECT_EQ(parser->get_node_name(), String("e"));
	EXPECT_EQ(int64_t(call_bound(p, ce, "seek", 0)), int64_t(OK));
	EXPECT_EQ(parser->get_node_name(), String("a"));

	// A wrong number of arguments is reported through ce, so ce is what gets checked after each of
	// these calls, not the returned value.
	call_bound(p, ce, "get_attribute_name");
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	call_bound(p, ce, "open_buffer", bytes, 1);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
}
