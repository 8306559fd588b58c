#include "platform/macos/midi_driver_coremidi.h"

#include "core/errors/error_macros.h"

Error MIDIDriverCoreMidi::open() {
	FAIL_IF_V(opened || closed, FAILED);
	opened = true;
	// No MIDI sources exist to connect on this system.
	connected_inputs.clear();
	return OK;
}

void MIDIDriverCoreMidi::close() {
	closed = true;
	opened = false;
	connected_inputs.clear();
}

MIDIDriverCoreMidi::~MIDIDriverCoreMidi() {
	close();
}
