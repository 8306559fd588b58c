#pragma once

// ConfigFile: named sections of named values, read and written as a small text format:
//
//   top_level_key="before any heading"
//
//   [section]
//
//   key=Vector2(1, 2)
//
// Values use the engine's Variant text syntax. Sections and keys keep insertion order (the
// section with the empty name, which holds the keys before any heading, always comes first);
// storing null erases a key, and a section without keys does not exist. Loading adds to what is
// stored. Objects and resource references in the text are refused. One thread at a time.
//
//   Ref<ConfigFile> config; config.instantiate();
//   config->set_value("display", "width", 1280);
//   config->save("user://settings.cfg");

#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

class FileAccess;

class ConfigFile : public RefCounted {
	NMCLASS(ConfigFile, RefCounted);

public:
	/// Stores the value; null erases the key, and the section with its last key.
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	/// The stored value, else the default; with a null default a missing key is reported.
	Variant get_value(const String &p_section, const String &p_key, const Variant &p_default = Variant()) const;

	bool has_section(const String &p_section) const;
	bool has_section_key(const String &p_section, const String &p_key) const;

	PackedStringArray get_sections() const;
	/// The keys in order; reported and empty for a missing section.
	PackedStringArray get_section_keys(const String &p_section) const;

	void erase_section(const String &p_section);
	/// Removes the key, and the section when it was its last key.
	void erase_section_key(const String &p_section, const String &p_key);

	/// Reads a text file into what is stored; the opening error, or the parse error (values
	/// read before it stay).
	Error load(const String &p_path);
	/// Reads text into what is stored; parse errors are reported under the name "<string>".
	Error parse(const String &p_data);
	/// Writes the text of `encode_to_text` to a file.
	Error save(const String &p_path);
	String encode_to_text() const;

	/// Encrypted files ("NMEC", AES-256 with a 32-byte key or a password-derived one). A wrong
	/// key or password, or a damaged file, gives ERR_FILE_CORRUPT and stores nothing.
	Error load_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error load_encrypted_pass(const String &p_path, const String &p_pass);
	/// Writes the text encrypted with a random IV; the bytes reach the file when it is released.
	Error save_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error save_encrypted_pass(const String &p_path, const String &p_pass);

	void clear();

	/// Writes the text to an open file.
	void _internal_save(const Ref<FileAccess> &p_file);
	/// Reads the text of an open file; the name is used in reports.
	Error _internal_load(const String &p_path, const Ref<FileAccess> &p_file);

protected:
	static void _bind_methods();

private:
	HashMap<String, HashMap<String, Variant>> values;

	// Opens the path and lays an encrypted file over it: the key when given, else the password.
	static Error _open_encrypted(const String &p_path, bool p_write, const Vector<uint8_t> *p_key, const String &p_pass, Ref<FileAccess> &r_file);
	// Hands each piece of the text to p_sink, in order.
	template <typename F>
	void _write_text(F p_sink) const;
	template <typename S>
	Error _parse(const String &p_name, S &p_stream);
};
