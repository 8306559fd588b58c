#pragma once

// OS_MacOS: the platform's OS object, on top of the POSIX layer. This platform layer runs on
// Linux and maps each system facility to its Linux counterpart: the executable path comes from
// /proc/self/exe (read by the POSIX layer), the temporary folder from $TMPDIR (else /tmp), the data, configuration and
// cache folders behind "user://" from the XDG variables (else ~/.local/share, ~/.config,
// ~/.cache); there is no application bundle. It owns the MIDI driver, which connects no
// inputs here.
// Made on the main thread by the process entry; its answers may then be read from any thread.

#include "drivers/unix/os_unix.h"
#include "platform/macos/midi_driver_coremidi.h"

class OS_MacOS : public OS_Unix {
public:
	String get_name() const override { return "macOS"; }
	/// $TMPDIR without its trailing "/" when set, else "/tmp"; worked out once.
	String get_temp_path() const override;
	/// Empty: an executable here is not inside an application bundle, so start-up goes on
	/// to the project folder.
	String get_bundle_resource_dir() const override { return String(); }
	/// $XDG_DATA_HOME, else ~/.local/share.
	String get_data_path() const override;
	/// $XDG_CONFIG_HOME, else ~/.config.
	String get_config_path() const override;
	/// $XDG_CACHE_HOME, else ~/.cache.
	String get_cache_path() const override;

	MIDIDriverCoreMidi &get_midi_driver() { return midi_driver; }

private:
	// An absolute folder from the variable, else the folder under $HOME (else the temporary
	// folder when there is no home).
	String _xdg_folder(const char *p_variable, const char *p_home_fallback) const;

	MIDIDriverCoreMidi midi_driver;
	mutable String temp_path;
};
