/*
 * Checks how typed values, strings and raw blocks pass through an in-memory byte stream in either
 * byte order, and what happens when data runs short or a length is bad. The two helpers work in
 * opposite directions: one runs a put and returns the bytes it produced, the other preloads bytes
 * for a get. Reads and writes share one cursor, so a test that writes first must seek back before
 * it reads. The last test calls methods by name through the script bindings.
 */
#include "core/io/stream_peer.h"

#include "core/variant/array.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The byte order is set before p_put runs, because values are converted as they are written.
std::vector<uint8_t> written_by(bool p_big_endian, const std::function<void(StreamPeer &)> &p_put) {
	Ref<StreamPeerBuffer> stream;
	stream.instantiate();
	stream->set_big_endian(p_big_endian);
	p_put(**stream);
	return to_std_vector(stream->get_data_array());
}

Ref<StreamPeerBuffer> stream_holding(const std::vector<uint8_t> &p_bytes) {
	Ref<StreamPeerBuffer> stream;
	stream.instantiate();
	Vector<uint8_t> data;
	for (uint8_t byte : p_bytes) {
		data.push_back(byte);
	}
	stream->set_data_array(data);
	return stream;
}

} // namespace

// In two's complement -2 is 0xFFFFFFFE, so little-endian puts FE first and big-endian puts it
// last. For strings the order applies to the 4-byte length prefix, not to the text. The prefix
// counts bytes, so the two-character UTF-8 text gives 3.
TEST(StreamPeer, TypedValuesUseTheStreamsByteOrder) {
	struct Case {
		const char *name;
		std::function<void(StreamPeer &)> put;
		std::vector<uint8_t> little;
		std::vector<uint8_t> big;
	} cases[] = {
		{ "u8", [](StreamPeer &s) { s.put_u8(0xAB); }, { 0xAB }, { 0xAB } },
		{ "u16", [](StreamPeer &s) { s.put_u16(0x1234); }, { 0x34, 0x12 }, { 0x12, 0x34 } },
		{ "32 of -2", [](StreamPeer &s) { s.put_32(-2); }, { 0xFE, 0xFF, 0xFF, 0xFF }, { 0xFF, 0xFF, 0xFF, 0xFE } },
		{ "u64", [](StreamPeer &s) { s.put_u64(0x0102030405060708ull); }, { 8, 7, 6, 5, 4, 3, 2, 1 }, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ "float 1.0", [](StreamPeer &s) { s.put_float(1.0f); }, { 0x00, 0x00, 0x80, 0x3F }, { 0x3F, 0x80, 0x00, 0x00 } },
		{ "double -2.0", [](StreamPeer &s) { s.put_double(-2.0); }, { 0, 0, 0, 0, 0, 0, 0x00, 0xC0 }, { 0xC0, 0x00, 0, 0, 0, 0, 0, 0 } },
		{ "empty string", [](StreamPeer &s) { s.put_string(""); }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
		{ "utf8 string", [](StreamPeer &s) { s.put_utf8_string(String::utf8("h\xC3\xA9")); }, { 3, 0, 0, 0, 0x68, 0xC3, 0xA9 }, { 0, 0, 0, 3, 0x68, 0xC3, 0xA9 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(written_by(false, c.put), c.little);
		EXPECT_EQ(written_by(true, c.put), c.big);
	}
}

TEST(StreamPeer, TypedReadsReverseTheWrites) {
	for (bool big_endian : { false, true }) {
		SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
		Ref<StreamPeerBuffer> stream;
		stream.instantiate();
		stream->set_big_endian(big_endian);
		stream->put_8(-5);
		stream->put_16(-300);
		stream->put_u32(4294967294u);
		stream->put_64(-1234567890123ll);
		stream->put_float(0.5f);
		stream->put_double(3.25);
		stream->put_utf8_string(String::utf8("\xC3\xA9t\xC3\xA9"));
		// The puts left the cursor at the end, so without this the gets would find no data. They
		// must follow the order of the puts, since the stream stores no type tags.
		stream->seek(0);
		EXPECT_EQ(stream->get_8(), -5);
		EXPECT_EQ(stream->get_16(), -300);
		EXPECT_EQ(stream->get_u32(), 4294967294u);
		EXPECT_EQ(stream->get_64(), -1234567890123ll);
		EXPECT_EQ(stream->get_float(), 0.5f);
		EXPECT_EQ(stream->get_double(), 3.25);
		EXPECT_EQ(utf8_of(stream->get_utf8_string()), "\xC3\xA9t\xC3\xA9");
		EXPECT_EQ(stream->get_available_bytes(), 0);
	}
	// A failed read gives 0 for every width.
	Ref<StreamPeerBuffer> empty = stream_holding({ 1, 2 });
	EXPECT_EQ(empty->get_u64(), 0u);
	EXPECT_EQ(stream_holding({})->get_u8(), 0u);
}

TEST(StreamPeer, TextForms) {
	// put_string writes one byte per character: a character above 127 becomes a space.
	EXPECT_EQ(written_by(false, [](StreamPeer &s) { s.put_string(String::utf8("\xC3\xA9")); }), (std::vector<uint8_t>{ 1, 0, 0, 0, 0x20 }));

	// A count of -1 makes the reader take the length from the 4-byte prefix. In the byte-order
	// mark case the prefix 4 covers the mark's 3 bytes plus the letter.
	struct Case {
		const char *name;
		std::vector<uint8_t> bytes;
		int count;
		bool utf8;
		const char *text;
	} cases[] = {
		{ "embedded 0 ends the text", { 3, 0, 0, 0, 0x41, 0x00, 0x42 }, -1, false, "A" },
		{ "embedded 0 ends the UTF-8 text", { 3, 0, 0, 0, 0x41, 0x00, 0x42 }, -1, true, "A" },
		{ "byte-order mark dropped", { 4, 0, 0, 0, 0xEF, 0xBB, 0xBF, 0x41 }, -1, true, "A" },
		{ "count given: no prefix read", { 0x61, 0x62, 0x63 }, 3, false, "abc" },
		{ "Latin-1 bytes", { 2, 0, 0, 0, 0xE9, 0x41 }, -1, false, "\xC3\xA9" "A" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StreamPeerBuffer> stream = stream_holding(c.bytes);
		const String text = c.utf8 ? stream->get_utf8_string(c.count) : stream->get_string(c.count);
		// The comparison is in UTF-8, so the single Latin-1 byte 0xE9 shows up as the two bytes C3
		// A9.
		EXPECT_EQ(utf8_of(text), c.text);
		EXPECT_EQ(stream->get_available_bytes(), 0) << "every counted byte is consumed";
	}
}

TEST(StreamPeer, BadStringLengthsAreReported) {
	struct Case {
		const char *name;
		std::vector<uint8_t> bytes;
		const char *error;
	} cases[] = {
		{ "negative prefix", { 0xFF, 0xFF, 0xFF, 0xFF }, "Condition \"p_bytes < 0\" is true. Returning: String()" },
		{ "prefix beyond the data", { 9, 0, 0, 0, 0x41 }, "Condition \"err != OK\" is true. Returning: String()" },
	};
	// Both readers must give the same report for a bad prefix: FF FF FF FF reads as -1, and 9 asks
	// for more than the one byte that follows.
	for (const Case &c : cases) {
		for (bool utf8 : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (utf8 ? " (UTF-8)" : ""));
			Ref<StreamPeerBuffer> stream = stream_holding(c.bytes);
			ErrorCapture ec;
			const String text = utf8 ? stream->get_utf8_string() : stream->get_string();
			EXPECT_TRUE(text.is_empty());
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().error, c.error);
		}
	}
}

TEST(StreamPeerBuffer, CursorRules) {
	Ref<StreamPeerBuffer> buffer;
	buffer.instantiate();
	uint8_t bytes[16] = {};
	int received = -1;
	EXPECT_EQ(buffer->get_partial_data(bytes, 4, received), OK);
	EXPECT_EQ(received, 0);
	EXPECT_EQ(buffer->get_data(bytes, 4), ERR_INVALID_PARAMETER);

	// Writing inside overwrites; writing past the end grows the array to exactly what is needed.
	buffer->set_data_array(Vector<uint8_t>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	buffer->seek(2);
	const uint8_t abc[12] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l' };
	// Three bytes from position 2 fill 2 to 4, so the size stays 10 and the cursor stops at 5. The
	// next 12 bytes end at 5 + 12 = 17.
	EXPECT_EQ(buffer->put_data(abc, 3), OK);
	EXPECT_EQ(buffer->get_size(), 10);
	EXPECT_EQ(buffer->get_position(), 5);
	EXPECT_EQ(buffer->put_data(abc, 12), OK);
	EXPECT_EQ(buffer->get_size(), 17);

	// A short full read takes the rest and moves the cursor to the end.
	buffer->seek(15);
	// Positions 15 and 16 hold abc[10] and abc[11], since that block began at 5; hence 'k' and
	// 'l'.
	EXPECT_EQ(buffer->get_data(bytes, 4), ERR_INVALID_PARAMETER);
	EXPECT_EQ(bytes[0], 'k');
	EXPECT_EQ(bytes[1], 'l');
	EXPECT_EQ(buffer->get_position(), 17);

	// Seeking to the end is allowed; beyond it is reported and the cursor stays.
	ErrorCapture ec;
	buffer->seek(17);
	EXPECT_TRUE(ec.empty());
	buffer->seek(18);
	EXPECT_EQ(ec.last().error, "Condition \"p_pos > data.size()\" is true.");
	EXPECT_EQ(buffer->get_position(), 17);

	// A resize below the cursor leaves it there: nothing can be read.
	buffer->resize(4);
	// The count is size minus cursor, 4 - 17 = -13, so callers must allow for a negative value.
	EXPECT_EQ(buffer->get_available_bytes(), -13);
	EXPECT_EQ(buffer->get_partial_data(bytes, 4, received), OK);
	EXPECT_EQ(received, 0);
}

TEST(StreamPeerBindings, DataFormsForScripts) {
	// The initialiser of a function-level static runs once per process, so repeating the test does
	// not register the classes again.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_abstract_class<StreamPeer>();
		ClassDB::register_class<StreamPeerBuffer>();
		return true;
	}();
	(void)registered;
	// The script forms have no C++ out-parameters: get_partial_data takes one argument and returns
	// its status and data together in an array.
	static const BoundMethodRow rows[] = {
		{ "put_data", 1, false, {} },
		{ "get_partial_data", 1, false, {} },
		{ "put_u16", 1, false, {} },
		{ "get_double", 0, false, {} },
		{ "get_string", 1, false, { Variant(-1) } },
		{ "get_utf8_string", 1, false, { Variant(-1) } },
	};
	expect_bound_methods("StreamPeer", rows);

	const auto pair = [](Error p_err, const Variant &p_value) {
		Array a;
		a.push_back(int(p_err));
		a.push_back(p_value);
		return a;
	};
	Ref<StreamPeerBuffer> buffer = stream_holding({});
	Callable::CallError ce;
	EXPECT_EQ(call_bound(**buffer, ce, "put_data", Vector<uint8_t>()), Variant(int(OK)));
	EXPECT_EQ(buffer->get_size(), 0);
	EXPECT_EQ(Array(call_bound(**buffer, ce, "put_partial_data", Vector<uint8_t>({ 1, 2, 3 }))), pair(OK, 3));
	buffer->seek(1);
	// From position 1 two of the three bytes remain, so a request for 10 gives an array cut to 2.
	// The next call starts at the end and fails, yet its array keeps the requested size, filled
	// with zeros.
	EXPECT_EQ(Array(call_bound(**buffer, ce, "get_partial_data", 10)), pair(OK, Vector<uint8_t>({ 2, 3 })));
	EXPECT_EQ(Array(call_bound(**buffer, ce, "get_data", 2)), pair(ERR_INVALID_PARAMETER, Vector<uint8_t>({ 0, 0 })));
	ErrorCapture ec;
	EXPECT_EQ(Array(call_bound(**buffer, ce, "get_data", -1)), pair(ERR_OUT_OF_MEMORY, Vector<uint8_t>()));
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(call_bound(**buffer, ce, "get_u8"), Variant(0));
}
