// Feeds arbitrary bytes to MIDI parsers and checks every event they send: a known message
// kind, a channel only on voice messages, 7-bit field values (14 bits for pitch bend), the
// device it was fed from, and never more events than bytes.

#include "core/os/midi_driver.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

namespace {

size_t midi_fuzz_event_count = 0;
int midi_fuzz_device = 0;

void midi_fuzz_check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

bool midi_fuzz_known_message(MIDIMessage p_msg) {
	switch (p_msg) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
		case MIDI_MESSAGE_AFTERTOUCH:
		case MIDI_MESSAGE_CONTROL_CHANGE:
		case MIDI_MESSAGE_PROGRAM_CHANGE:
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
		case MIDI_MESSAGE_PITCH_BEND:
			return true;
		default:
			// System common and real-time bytes pass through as they are, defined or not.
			return int(p_msg) > 0xF0 && int(p_msg) != 0xF7;
	}
}

void midi_fuzz_on_event(const MIDIEvent &p_event) {
	midi_fuzz_event_count++;
	midi_fuzz_check(p_event.device == midi_fuzz_device);
	midi_fuzz_check(midi_fuzz_known_message(p_event.message));
	midi_fuzz_check(p_event.channel >= 0 && p_event.channel <= (int(p_event.message) < 0xF0 ? 15 : 0));
	const int pitch_max = p_event.message == MIDI_MESSAGE_PITCH_BEND ? 16383 : 127;
	midi_fuzz_check(p_event.pitch >= 0 && p_event.pitch <= pitch_max);
	for (int value : { p_event.velocity, p_event.instrument, p_event.pressure, p_event.controller_number, p_event.controller_value }) {
		midi_fuzz_check(value >= 0 && value <= 127);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	MIDIDriver::set_event_handler(midi_fuzz_on_event);
	midi_fuzz_event_count = 0;
	// Two inputs take alternate halves, as two sources would, each keeping its own state.
	MIDIDriver::Parser first(0);
	MIDIDriver::Parser second(1);
	for (size_t i = 0; i < p_size; i++) {
		midi_fuzz_device = i < p_size / 2 ? 0 : 1;
		(midi_fuzz_device == 0 ? first : second).parse_fragment(p_data[i]);
	}
	midi_fuzz_check(midi_fuzz_event_count <= p_size);
	return 0;
}
