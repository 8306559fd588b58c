/*
 * Feeds MIDI bytes to the driver and checks which events come out. The fixture installs a free
 * function as the event handler, the function appends to one shared vector, and feed() turns that
 * vector into text so whole streams compare as string lists. Later tests call send_event directly,
 * bypassing the parser object, then check the parser's static lookups and the way an OS object
 * passes MIDI calls on to the driver that exists.
 */
#include "core/os/midi_driver.h"
#include "core/os/os.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<MIDIEvent> midi_test_events;

void midi_test_collect(const MIDIEvent &p_event) {
	midi_test_events.push_back(p_event);
}

// Routes events into `midi_test_events` for the fixture's lifetime.
class MIDIParserTest : public testing::Test {
protected:
	// The vector outlives each test, so it is emptied before the handler can add to it.
	void SetUp() override {
		midi_test_events.clear();
		MIDIDriver::set_event_handler(midi_test_collect);
	}
	// Without the reset, the driver would go on calling midi_test_collect after the fixture is
	// gone.
	void TearDown() override {
		MIDIDriver::set_event_handler(nullptr);
		midi_test_events.clear();
	}

	// Prints the fields a message does not use as well, so a stray value in one fails the
	// comparison. Channel messages show the status byte's high nibble (0x90 gives msg9), system
	// messages the whole byte (0xF8 gives msg248).
	static std::string describe(const MIDIEvent &e) {
		return "dev" + std::to_string(e.device) + " ch" + std::to_string(e.channel) + " msg" + std::to_string(int(e.message)) + " p" + std::to_string(e.pitch) + " v" + std::to_string(e.velocity) + " i" + std::to_string(e.instrument) + " pr" + std::to_string(e.pressure) + " cn" + std::to_string(e.controller_number) + " cv" + std::to_string(e.controller_value);
	}

	static std::vector<std::string> feed(std::initializer_list<uint8_t> p_bytes, int p_device = 0) {
		midi_test_events.clear();
		// A new parser for each call keeps running status or a half-read message from leaking into
		// the next stream.
		MIDIDriver::Parser parser(p_device);
		for (uint8_t byte : p_bytes) {
			parser.parse_fragment(byte);
		}
		std::vector<std::string> out;
		for (const MIDIEvent &e : midi_test_events) {
			out.push_back(describe(e));
		}
		return out;
	}
};

// `bytes` does not own its data: it refers to an array that lives as long as the table row it was
// written in, so a row must not be copied out of the table's scope.
struct MIDIStreamCase {
	const char *name;
	std::initializer_list<uint8_t> bytes;
	std::vector<std::string> events;
};

} // namespace

TEST_F(MIDIParserTest, ByteStreamsBecomeEvents) {
	// Pitch bend joins two 7-bit halves, low one first: 0x00, 0x40 is 64 * 128 = 8192, and 0x7F,
	// 0x7F is 127 * 128 + 127 = 16383. A real-time byte is reported at once and leaves the note
	// around it intact, while song position sets no running status, so its second data pair yields
	// nothing.
	const MIDIStreamCase cases[] = {
		{ "note on, then running status", { 0x90, 0x3C, 0x64, 0x3E, 0x64 }, { "dev3 ch0 msg9 p60 v100 i0 pr0 cn0 cv0", "dev3 ch0 msg9 p62 v100 i0 pr0 cn0 cv0" } },
		{ "real-time inside a message", { 0x90, 0x3C, 0xF8, 0x64 }, { "dev3 ch0 msg248 p0 v0 i0 pr0 cn0 cv0", "dev3 ch0 msg9 p60 v100 i0 pr0 cn0 cv0" } },
		{ "pitch bend", { 0xE5, 0x00, 0x40 }, { "dev3 ch5 msg14 p8192 v0 i0 pr0 cn0 cv0" } },
		{ "pitch bend extremes", { 0xE0, 0x7F, 0x7F, 0x00, 0x00 }, { "dev3 ch0 msg14 p16383 v0 i0 pr0 cn0 cv0", "dev3 ch0 msg14 p0 v0 i0 pr0 cn0 cv0" } },
		{ "system exclusive skipped", { 0xF0, 0x7E, 0x01, 0xF7, 0x90, 0x3C, 0x64 }, { "dev3 ch0 msg9 p60 v100 i0 pr0 cn0 cv0" } },
		{ "unterminated system exclusive aborted by a status", { 0xF0, 0x7E, 0x91, 0x3C, 0x64 }, { "dev3 ch1 msg9 p60 v100 i0 pr0 cn0 cv0" } },
		{ "song position is not kept", { 0xF2, 0x10, 0x20, 0x10, 0x20 }, { "dev3 ch0 msg242 p0 v0 i0 pr0 cn0 cv0" } },
		{ "active sensing", { 0xFE }, { "dev3 ch0 msg254 p0 v0 i0 pr0 cn0 cv0" } },
		{ "tune request", { 0xF6 }, { "dev3 ch0 msg246 p0 v0 i0 pr0 cn0 cv0" } },
		{ "data before any status", { 0x3C, 0x64 }, {} },
		{ "note off", { 0x8F, 0x40, 0x00 }, { "dev3 ch15 msg8 p64 v0 i0 pr0 cn0 cv0" } },
		{ "aftertouch", { 0xA2, 0x40, 0x33 }, { "dev3 ch2 msg10 p64 v0 i0 pr51 cn0 cv0" } },
		{ "control change", { 0xB3, 0x07, 0x7F }, { "dev3 ch3 msg11 p0 v0 i0 pr0 cn7 cv127" } },
		{ "program change, running status", { 0xC4, 0x05, 0x06 }, { "dev3 ch4 msg12 p0 v0 i5 pr0 cn0 cv0", "dev3 ch4 msg12 p0 v0 i6 pr0 cn0 cv0" } },
		{ "channel pressure", { 0xD6, 0x22 }, { "dev3 ch6 msg13 p0 v0 i0 pr34 cn0 cv0" } },
		{ "quarter frame and song select", { 0xF1, 0x12, 0xF3, 0x02 }, { "dev3 ch0 msg241 p0 v0 i0 pr0 cn0 cv0", "dev3 ch0 msg243 p0 v0 i0 pr0 cn0 cv0" } },
		{ "new status drops half a message", { 0x90, 0x3C, 0xB0, 0x01, 0x02 }, { "dev3 ch0 msg11 p0 v0 i0 pr0 cn1 cv2" } },
		{ "undefined system common and real-time bytes", { 0xF4, 0xF5, 0xF9, 0xFD }, { "dev3 ch0 msg244 p0 v0 i0 pr0 cn0 cv0", "dev3 ch0 msg245 p0 v0 i0 pr0 cn0 cv0", "dev3 ch0 msg249 p0 v0 i0 pr0 cn0 cv0", "dev3 ch0 msg253 p0 v0 i0 pr0 cn0 cv0" } },
	};
	for (const MIDIStreamCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Device 3 differs from the default 0, so a parser that lost its device number would fail.
		EXPECT_EQ(feed(c.bytes, 3), c.events);
	}
}

TEST_F(MIDIParserTest, TooFewDataBytesAreReported) {
	ErrorCapture ec;
	const uint8_t data[1] = { 0x3C };
	MIDIDriver::send_event(0, 0x90, data, 1);
	EXPECT_TRUE(midi_test_events.empty());
	// The report quotes the condition's source text, so renaming a variable in it breaks this
	// check.
	EXPECT_EQ(ec.last().error, "Condition \"p_data_len < Parser::expected_data(msg)\" is true.");
	EXPECT_EQ(ec.last().function, "send_event");

	// Extra bytes past what the message needs are allowed and not read.
	const uint8_t program[3] = { 0x09, 0x7F, 0x7F };
	MIDIDriver::send_event(1, 0xC0, program, 3);
	ASSERT_EQ(midi_test_events.size(), 1u);
	EXPECT_EQ(midi_test_events[0].instrument, 9);
}

// 0x7F lacks the high bit and is no status. 0x9A splits into type 9 and channel 10, but in 0xFA
// the low nibble belongs to the type, so the channel is 0.
TEST(MIDIDriver, StatusTables) {
	EXPECT_EQ(MIDIDriver::Parser::status_to_msg_type(0x7F), MIDI_MESSAGE_NONE);
	EXPECT_EQ(MIDIDriver::Parser::status_to_msg_type(0x9A), MIDI_MESSAGE_NOTE_ON);
	EXPECT_EQ(MIDIDriver::Parser::status_to_msg_type(0xFF), MIDI_MESSAGE_SYSTEM_RESET);
	EXPECT_EQ(MIDIDriver::Parser::channel_of(0x9A), 10);
	EXPECT_EQ(MIDIDriver::Parser::channel_of(0xFA), 0);
	EXPECT_EQ(MIDIDriver::Parser::expected_data(MIDI_MESSAGE_SONG_POSITION_POINTER), 2u);
	EXPECT_EQ(MIDIDriver::Parser::expected_data(MIDI_MESSAGE_SONG_SELECT), 1u);
	EXPECT_EQ(MIDIDriver::Parser::expected_data(MIDI_MESSAGE_TUNE_REQUEST), 0u);
}

TEST(MIDIDriver, OsForwardsToTheDriver) {
	class ListDriver : public MIDIDriver {
	public:
		int opened = 0;
		Error open() override {
			opened++;
			connected_inputs.push_back("Keys");
			return OK;
		}
		void close() override { connected_inputs.clear(); }
	};
	class NamedOS : public OS {
	public:
		String get_name() const override { return "Testland"; }
	};
	NamedOS os;
	{
		// No driver object exists yet, so both calls must report failure.
		ErrorCapture ec;
		EXPECT_TRUE(os.get_connected_midi_inputs().is_empty());
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: list");
		EXPECT_EQ(ec.last().message, "MIDI input isn't supported on Testland.");
		os.open_midi_inputs();
		EXPECT_EQ(ec.last().error, "Method/function failed.");
	}
	// Constructing the driver is enough for the OS to find it; there is no separate registration
	// step.
	ListDriver driver;
	os.open_midi_inputs();
	EXPECT_EQ(driver.opened, 1);
	ASSERT_EQ(os.get_connected_midi_inputs().size(), 1);
	EXPECT_EQ(os.get_connected_midi_inputs()[0], "Keys");
	os.close_midi_inputs();
	EXPECT_TRUE(os.get_connected_midi_inputs().is_empty());
}
