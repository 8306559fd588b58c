#pragma once

// MIDIDriverCoreMidi: the platform's MIDI input driver. This platform layer runs on Linux,
// where Core MIDI has no counterpart, so the driver connects no inputs: `open` succeeds once
// with an empty input list, as on a machine with no MIDI sources. The byte parser it would
// feed is the shared MIDIDriver::Parser. Made and used by the OS object on the main thread.

#include "core/os/midi_driver.h"

class MIDIDriverCoreMidi : public MIDIDriver {
public:
	/// OK with no inputs; FAILED when already open or closed once.
	Error open() override;
	/// Forgets the (empty) input list; the driver cannot be opened again.
	void close() override;

	~MIDIDriverCoreMidi() override;

private:
	bool opened = false;
	bool closed = false;
};
