/*
 * Decodes raw MIDI bytes into events for one process-wide handler. `parse_fragment` sorts each
 * byte by kind; status bytes set what is pending, data bytes collect until the message is
 * complete, and `send_event` fills the event and calls the handler. Collection state belongs to
 * each parser, while the handler is shared.
 */
#include "core/os/midi_driver.h"

#include "core/errors/error_macros.h"

#include <atomic>

namespace {

std::atomic<MIDIDriver::EventHandler> midi_event_handler{ nullptr };

} // namespace

MIDIMessage MIDIDriver::Parser::status_to_msg_type(uint8_t p_status_byte) {
	if (!(p_status_byte & 0x80)) {
		return MIDI_MESSAGE_NONE;
	}
	if (p_status_byte < 0xF0) {
		// 0x93 becomes 0x9, a note on; `channel_of` returns the 3.
		return MIDIMessage(p_status_byte >> 4);
	}
	return MIDIMessage(p_status_byte);
}

uint8_t MIDIDriver::Parser::channel_of(uint8_t p_status_byte) {
	if (p_status_byte >= 0x80 && p_status_byte < 0xF0) {
		return p_status_byte & 0x0F;
	}
	return 0;
}

size_t MIDIDriver::Parser::expected_data(MIDIMessage p_msg) {
	switch (p_msg) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
		case MIDI_MESSAGE_AFTERTOUCH:
		case MIDI_MESSAGE_CONTROL_CHANGE:
		case MIDI_MESSAGE_PITCH_BEND:
		case MIDI_MESSAGE_SONG_POSITION_POINTER:
			return 2;
		case MIDI_MESSAGE_PROGRAM_CHANGE:
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
		case MIDI_MESSAGE_QUARTER_FRAME:
		case MIDI_MESSAGE_SONG_SELECT:
			return 1;
		// Covers the case of no pending status too; `_handle_data_byte` relies on this 0 to drop
		// stray data.
		default:
			return 0;
	}
}

MIDIDriver::Parser::Category MIDIDriver::Parser::_category(uint8_t p_byte) {
	if (p_byte >= 0xF8) {
		return Category::REALTIME;
	}
	if (p_byte == 0xF0) {
		return Category::SYSEX_BEGIN;
	}
	// Must precede the range test below, which would also match 0xF7.
	if (p_byte == 0xF7) {
		return Category::SYSEX_END;
	}
	if (p_byte >= 0xF1) {
		return Category::SYSTEM_COMMON;
	}
	if (p_byte >= 0x80) {
		return Category::VOICE;
	}
	return Category::DATA;
}

void MIDIDriver::Parser::parse_fragment(uint8_t p_byte) {
	switch (_category(p_byte)) {
		case Category::REALTIME:
			// May arrive inside another message, which carries on after it.
			send_event(device_index, p_byte);
			break;
		case Category::SYSEX_BEGIN:
			pending_status = 0xF0;
			skipping_system_exclusive = true;
			break;
		case Category::SYSEX_END:
			// Also ends running status: data bytes are dropped until the next status byte.
			pending_status = 0;
			skipping_system_exclusive = false;
			break;
		case Category::VOICE:
		case Category::SYSTEM_COMMON:
			// A status byte aborts an unterminated System Exclusive message.
			skipping_system_exclusive = false;
			data_count = 0;
			pending_status = 0;
			// Messages without data, such as a tune request (0xF6), go out at once and leave
			// nothing pending.
			if (expected_data(status_to_msg_type(p_byte)) > 0) {
				pending_status = p_byte;
			} else {
				send_event(device_index, p_byte);
			}
			break;
		case Category::DATA:
			_handle_data_byte(p_byte);
			break;
	}
}

void MIDIDriver::Parser::_handle_data_byte(uint8_t p_byte) {
	if (skipping_system_exclusive) {
		return;
	}
	const size_t needed = expected_data(status_to_msg_type(pending_status));
	if (data_count >= needed) {
		return; // No pending status: the byte is dropped.
	}
	// Stays in bounds because `expected_data` returns at most 2, the size of `data_bytes`.
	data_bytes[data_count++] = p_byte;
	if (data_count < needed) {
		return;
	}
	send_event(device_index, pending_status, data_bytes, needed);
	// Restarts collection for running status: 0x90, 60, 100, 62, 100 gives two note-on events from
	// one status byte.
	data_count = 0;
	// A voice status stays for running status; any other is used up.
	if (!(pending_status >= 0x80 && pending_status < 0xF0)) {
		pending_status = 0;
	}
}

void MIDIDriver::send_event(int p_device_index, uint8_t p_status, const uint8_t *p_data, size_t p_data_len) {
	const MIDIMessage msg = Parser::status_to_msg_type(p_status);
	FAIL_IF(p_data_len < Parser::expected_data(msg));

	MIDIEvent event;
	event.device = p_device_index;
	event.channel = Parser::channel_of(p_status);
	event.message = msg;
	switch (msg) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
			event.pitch = p_data[0];
			event.velocity = p_data[1];
			break;
		case MIDI_MESSAGE_AFTERTOUCH:
			event.pitch = p_data[0];
			event.pressure = p_data[1];
			break;
		case MIDI_MESSAGE_CONTROL_CHANGE:
			event.controller_number = p_data[0];
			event.controller_value = p_data[1];
			break;
		case MIDI_MESSAGE_PROGRAM_CHANGE:
			event.instrument = p_data[0];
			break;
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
			event.pressure = p_data[0];
			break;
		case MIDI_MESSAGE_PITCH_BEND:
			// The low seven bits come first: data 0x00, 0x40 gives 8192, the centre of the 0 to
			// 16383 range.
			event.pitch = (p_data[1] << 7) | p_data[0];
			break;
		default:
			break;
	}
	// Loaded once, so a handler cleared meanwhile cannot become null between the test and the
	// call. Acquire pairs with the release in `set_event_handler`, making what was written before
	// installation visible here.
	const EventHandler handler = midi_event_handler.load(std::memory_order_acquire);
	if (handler) {
		handler(event);
	}
}

void MIDIDriver::set_event_handler(EventHandler p_handler) {
	midi_event_handler.store(p_handler, std::memory_order_release);
}

MIDIDriver::MIDIDriver() {
	singleton = this;
}

MIDIDriver::~MIDIDriver() {
	// A newer driver may have taken the slot; destroying an older one must not clear it.
	if (singleton == this) {
		singleton = nullptr;
	}
}
