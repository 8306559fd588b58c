#pragma once

// ScriptEncryptionKey: the 32-byte AES-256 key of encrypted packs and encrypted packed files.
// It is a setting, not a constant in the program: 32 zero bytes unless start-up sets it from the
// environment variable NEMRA_SCRIPT_ENCRYPTION_KEY or the command-line option
// "--script-encryption-key <hex>" (the option wins), each 64 hexadecimal characters. It is needed
// before the project settings exist, so those are its only sources. The key is never printed:
// reports about a malformed key name its source, never its text. Readers take a copy for one use
// and wipe it when done:
//
//   Vector<uint8_t> key = ScriptEncryptionKey::get_copy();
//   Error err = fae->open_and_parse(f, key, FileAccessEncrypted::MODE_READ, false);
//   ScriptEncryptionKey::wipe(key);
//
// Set once on the main thread at start-up, before other threads run; read from any thread after.

#include "core/errors/error_list.h"
#include "core/templates/vector.h"

#include <cstddef>
#include <cstdint>

class ScriptEncryptionKey {
public:
	static constexpr int SIZE = 32;
	static constexpr const char *ENVIRONMENT_VARIABLE = "NEMRA_SCRIPT_ENCRYPTION_KEY";
	static constexpr const char *COMMAND_LINE_OPTION = "--script-encryption-key";

	/// A fresh 32-byte copy of the key, not shared with anything; wipe it with `wipe` after use.
	static Vector<uint8_t> get_copy();
	/// Copies the key into 32 bytes of the caller's.
	static void copy_to(uint8_t r_key[SIZE]);
	/// Whether the key is still the default of 32 zero bytes.
	static bool is_default();

	/// Sets the key from exactly 64 hexadecimal characters (either case). Anything else leaves
	/// the key as it was, reports a malformed key from `p_source` (without its text) and returns
	/// ERR_INVALID_PARAMETER.
	static Error set_from_hex(const char *p_hex, const char *p_source);
	/// Reads ENVIRONMENT_VARIABLE: OK when it is unset; otherwise as `set_from_hex`.
	static Error setup_from_environment();
	/// Reads COMMAND_LINE_OPTION as "--script-encryption-key <hex>" or "...=<hex>": OK when it
	/// is absent; a missing value or a malformed key is ERR_INVALID_PARAMETER (reported). The
	/// key's characters in `p_argv` are overwritten so that the process's command line no longer
	/// shows them.
	static Error setup_from_command_line(int p_argc, char *p_argv[]);
	/// Back to 32 zero bytes.
	static void reset();

	/// Zeroes a copy's bytes and empties it.
	static void wipe(Vector<uint8_t> &r_key);

	ScriptEncryptionKey() = delete;
};
