/*
 * Holds the script encryption key in one file-local buffer and fills it from hexadecimal text.
 * Both start-up sources end in set_from_hex, which parses into a temporary and replaces the shared
 * bytes only once the whole text has proved valid. A later successful call overwrites an earlier
 * one, so the environment has to be read before the command line for the option to win.
 */
#include "core/crypto/script_encryption_key.h"

#include "core/crypto/crypto_core.h"
#include "core/errors/error_macros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint8_t script_key_bytes[ScriptEncryptionKey::SIZE] = {};

// Returns 0 to 15, or -1 for a character that is not a hexadecimal digit.
int script_key_hex_digit(char p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

void report_malformed_script_key(const char *p_source) {
	char message[256];
	snprintf(message, sizeof(message), "Malformed script encryption key from %s: expected 64 hexadecimal characters (32 bytes). The key was not changed.", p_source ? p_source : "an unknown source");
	PRINT_ERROR(message);
}

} // namespace

Vector<uint8_t> ScriptEncryptionKey::get_copy() {
	Vector<uint8_t> key;
	key.resize(SIZE);
	memcpy(key.ptrw(), script_key_bytes, SIZE);
	return key;
}

void ScriptEncryptionKey::copy_to(uint8_t r_key[SIZE]) {
	memcpy(r_key, script_key_bytes, SIZE);
}

bool ScriptEncryptionKey::is_default() {
	uint8_t any = 0;
	for (uint8_t b : script_key_bytes) {
		// Collects the set bits of the bytes, so one nonzero byte anywhere makes the result
		// nonzero.
		any |= b;
	}
	return any == 0;
}

Error ScriptEncryptionKey::set_from_hex(const char *p_hex, const char *p_source) {
	// The length is checked first so that the loop below can read 64 characters without passing
	// the end of the text.
	if (!p_hex || strlen(p_hex) != size_t(SIZE) * 2) {
		report_malformed_script_key(p_source);
		return ERR_INVALID_PARAMETER;
	}
	uint8_t parsed[SIZE];
	for (int i = 0; i < SIZE; i++) {
		const int hi = script_key_hex_digit(p_hex[i * 2]);
		const int lo = script_key_hex_digit(p_hex[i * 2 + 1]);
		if (hi < 0 || lo < 0) {
			// The digits parsed so far may be part of a real key, so they are wiped on this path
			// too.
			CryptoCore::secure_zero(parsed, sizeof(parsed));
			report_malformed_script_key(p_source);
			return ERR_INVALID_PARAMETER;
		}
		// The first digit is the high half: "3f" gives 3 << 4 | 15 = 63.
		parsed[i] = uint8_t(hi << 4 | lo);
	}
	memcpy(script_key_bytes, parsed, SIZE);
	CryptoCore::secure_zero(parsed, sizeof(parsed));
	return OK;
}

Error ScriptEncryptionKey::setup_from_environment() {
	const char *value = getenv(ENVIRONMENT_VARIABLE);
	if (!value) {
		return OK;
	}
	char source[96];
	snprintf(source, sizeof(source), "the environment variable %s", ENVIRONMENT_VARIABLE);
	return set_from_hex(value, source);
}

Error ScriptEncryptionKey::setup_from_command_line(int p_argc, char *p_argv[]) {
	const size_t option_len = strlen(COMMAND_LINE_OPTION);
	char source[96];
	snprintf(source, sizeof(source), "the command-line option %s", COMMAND_LINE_OPTION);
	Error result = OK;
	for (int i = 1; i < p_argc; i++) {
		char *arg = p_argv[i];
		if (!arg || strncmp(arg, COMMAND_LINE_OPTION, option_len) != 0) {
			continue;
		}
		char *value = nullptr;
		if (arg[option_len] == '=') {
			value = arg + option_len + 1;
		} else if (arg[option_len] == '\0') {
			if (i + 1 >= p_argc || !p_argv[i + 1]) {
				char message[160];
				snprintf(message, sizeof(message), "The command-line option %s needs a value: 64 hexadecimal characters.", COMMAND_LINE_OPTION);
				PRINT_ERROR(message);
				return ERR_INVALID_PARAMETER;
			}
			// Moves past the value so that the loop does not examine it as an option.
			value = p_argv[++i];
		} else {
			continue; // Another option that shares the prefix.
		}
		const Error err = set_from_hex(value, source);
		// Hides the key from anything that reads the process's command line later.
		memset(value, 'x', strlen(value));
		// A malformed key does not end the loop: later occurrences are still read and overwritten,
		// and a valid one still sets the key, but the error is returned.
		if (err != OK) {
			result = err;
		}
	}
	return result;
}

void ScriptEncryptionKey::reset() {
	CryptoCore::secure_zero(script_key_bytes, SIZE);
}

void ScriptEncryptionKey::wipe(Vector<uint8_t> &r_key) {
	if (r_key.size() > 0) {
		CryptoCore::secure_zero(r_key.ptrw(), size_t(r_key.size()));
	}
	r_key.clear();
}
