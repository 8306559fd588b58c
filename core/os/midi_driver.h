#pragma once

// MIDIDriver: the platform-independent half of MIDI input. A platform driver derives from it,
// connects its inputs in `open`, lists their names in `connected_inputs` and feeds each
// input's raw MIDI 1.0 bytes to that input's `Parser`, which turns them into events. System
// Exclusive content is skipped; real-time bytes pass through as single-byte events.
// One driver exists per process (made by the platform's OS object). A parser is fed from one
// thread at a time; events go to the handler the input layer installs (`set_event_handler`),
// called on the feeding thread.
//
//   MIDIDriver::Parser parser(0);
//   for (uint8_t byte : received) { parser.parse_fragment(byte); }

#include "core/errors/error_list.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <cstddef>
#include <cstdint>

/// MIDI message kinds, equal to the MIDI 1.0 status values.
enum MIDIMessage {
	MIDI_MESSAGE_NONE = 0,
	MIDI_MESSAGE_NOTE_OFF = 0x8,
	MIDI_MESSAGE_NOTE_ON = 0x9,
	MIDI_MESSAGE_AFTERTOUCH = 0xA,
	MIDI_MESSAGE_CONTROL_CHANGE = 0xB,
	MIDI_MESSAGE_PROGRAM_CHANGE = 0xC,
	MIDI_MESSAGE_CHANNEL_PRESSURE = 0xD,
	MIDI_MESSAGE_PITCH_BEND = 0xE,
	MIDI_MESSAGE_SYSTEM_EXCLUSIVE = 0xF0,
	MIDI_MESSAGE_QUARTER_FRAME = 0xF1,
	MIDI_MESSAGE_SONG_POSITION_POINTER = 0xF2,
	MIDI_MESSAGE_SONG_SELECT = 0xF3,
	MIDI_MESSAGE_TUNE_REQUEST = 0xF6,
	MIDI_MESSAGE_TIMING_CLOCK = 0xF8,
	MIDI_MESSAGE_START = 0xFA,
	MIDI_MESSAGE_CONTINUE = 0xFB,
	MIDI_MESSAGE_STOP = 0xFC,
	MIDI_MESSAGE_ACTIVE_SENSING = 0xFE,
	MIDI_MESSAGE_SYSTEM_RESET = 0xFF,
};

/// One parsed MIDI message, as the input layer turns it into its MIDI input event. Fields the
/// message does not carry stay 0.
struct MIDIEvent {
	int device = 0;
	int channel = 0;
	MIDIMessage message = MIDI_MESSAGE_NONE;
	int pitch = 0;
	int velocity = 0;
	int instrument = 0;
	int pressure = 0;
	int controller_number = 0;
	int controller_value = 0;
};

class MIDIDriver {
	static inline MIDIDriver *singleton = nullptr;

public:
	/// Receives each parsed event on the thread that fed the parser.
	typedef void (*EventHandler)(const MIDIEvent &p_event);

	/// Turns the byte stream of one input into events, keeping running status.
	class Parser {
	public:
		explicit Parser(int p_device_index = 0) :
				device_index(p_device_index) {}
		virtual ~Parser() {}

		/// Feeds one received byte. Malformed streams lose bytes silently, never report.
		void parse_fragment(uint8_t p_byte);

		/// The message kind of a status byte: none for a data byte, the high four bits below
		/// 0xF0, else the byte itself.
		static MIDIMessage status_to_msg_type(uint8_t p_status_byte);
		/// The channel of a voice status byte (its low four bits); 0 for any other byte.
		static uint8_t channel_of(uint8_t p_status_byte);
		/// How many data bytes the message needs (0, 1 or 2).
		static size_t expected_data(MIDIMessage p_msg);

	private:
		enum class Category {
			REALTIME,
			SYSEX_BEGIN,
			SYSEX_END,
			VOICE,
			SYSTEM_COMMON,
			DATA,
		};
		static Category _category(uint8_t p_byte);
		void _handle_data_byte(uint8_t p_byte);

		int device_index = 0;
		uint8_t pending_status = 0;
		uint8_t data_bytes[2] = { 0, 0 };
		uint64_t data_count = 0;
		bool skipping_system_exclusive = false;
	};

	/// The driver, or null when the platform has none.
	static MIDIDriver *get_singleton() { return singleton; }

	/// Builds one event from a status byte and its data (which may be null when the message
	/// needs none) and hands it to the installed handler; reports and drops it when the data
	/// is too short. Bytes past what the message needs are not read.
	static void send_event(int p_device_index, uint8_t p_status, const uint8_t *p_data = nullptr, size_t p_data_len = 0);
	/// Installs where events go (null: they are dropped). Set by the input layer at start-up.
	static void set_event_handler(EventHandler p_handler);

	/// Connects every available input, makes its parser and lists its name.
	virtual Error open() = 0;
	/// Disconnects the inputs and forgets their names.
	virtual void close() = 0;

	/// A copy of the names of the connected inputs, in connection order.
	Vector<String> get_connected_inputs() const { return connected_inputs; }

	MIDIDriver();
	virtual ~MIDIDriver();
	MIDIDriver(const MIDIDriver &) = delete;
	MIDIDriver &operator=(const MIDIDriver &) = delete;

protected:
	Vector<String> connected_inputs;
};
