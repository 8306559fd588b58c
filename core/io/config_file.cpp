/*
 * Keeps settings as sections of key and value pairs and converts them to and from text. Files and
 * strings are read by the same _parse loop, which stores each entry through set_value; save and
 * encode_to_text share _write_text and differ only in where the pieces go. Keys without a heading
 * live in the section with the empty name, which has to stay first. A section disappears with its
 * last key, and no nil value is stored.
 */
#include "core/io/config_file.h"

#include "core/io/file_access.h"
#include "core/object/method_bind_common.h"
#include "core/string/string_name.h"
#include "core/variant/variant_parser.h"

// A nil value means removal: it erases the key, and passes silently if the section is missing. The
// same happens when _parse reads a nil value, so a later entry in a file can remove an earlier
// one.
void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		HashMap<String, Variant> *section = values.getptr(p_section);
		if (section == nullptr) {
			return;
		}
		section->erase(p_key);
		// Empty sections are not kept, so has_section is true only for a section with at least one
		// key.
		if (section->is_empty()) {
			values.erase(p_section);
		}
		return;
	}
	HashMap<String, Variant> *section = values.getptr(p_section);
	if (section == nullptr) {
		// Keys before any heading are written first, so their section goes first.
		values.insert(p_section, HashMap<String, Variant>(), p_section.is_empty());
		section = values.getptr(p_section);
		FAIL_IF_NULL(section);
	}
	(*section)[p_key] = p_value;
}

Variant ConfigFile::get_value(const String &p_section, const String &p_key, const Variant &p_default) const {
	const HashMap<String, Variant> *section = values.getptr(p_section);
	if (section != nullptr) {
		if (const Variant *value = section->getptr(p_key)) {
			return *value;
		}
	}
	// A nil default counts as no default: the miss is reported and nil returned. Since nil is not
	// stored, a nil result means the entry is missing. Callers that want no error message pass
	// another default or ask has_section_key first.
	FAIL_IF_V_MSG(p_default.get_type() == Variant::NIL, Variant(), vformat("Couldn't find the given section \"%s\" and key \"%s\", and no default was given.", p_section, p_key));
	return p_default;
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	const HashMap<String, Variant> *section = values.getptr(p_section);
	return section != nullptr && section->has(p_key);
}

// The empty name is in the list when there are keys without a heading.
PackedStringArray ConfigFile::get_sections() const {
	PackedStringArray sections;
	for (const auto &section : values) {
		sections.push_back(section.key);
	}
	return sections;
}

PackedStringArray ConfigFile::get_section_keys(const String &p_section) const {
	PackedStringArray keys;
	FAIL_IF_V_MSG(!values.has(p_section), keys, vformat("Cannot get keys from nonexistent section \"%s\".", p_section));
	for (const auto &entry : values[p_section]) {
		keys.push_back(entry.key);
	}
	return keys;
}

void ConfigFile::erase_section(const String &p_section) {
	FAIL_IF_MSG(!values.has(p_section), vformat("Cannot erase nonexistent section \"%s\".", p_section));
	values.erase(p_section);
}

// Stricter than set_value with nil: a missing section or key is reported as an error. It drops an
// emptied section in the same way.
void ConfigFile::erase_section_key(const String &p_section, const String &p_key) {
	FAIL_IF_MSG(!values.has(p_section), vformat("Cannot erase key \"%s\" from nonexistent section \"%s\".", p_key, p_section));
	FAIL_IF_MSG(!values[p_section].has(p_key), vformat("Cannot erase nonexistent key \"%s\" from section \"%s\".", p_key, p_section));
	values[p_section].erase(p_key);
	if (values[p_section].is_empty()) {
		values.erase(p_section);
	}
}

void ConfigFile::clear() {
	values.clear();
}

// Hands the text to p_sink piece by piece. Section "a" with x = 1 followed by section "b" gives
// "[a]", a blank line, "x=1", a blank line, then "[b]".
template <typename F>
void ConfigFile::_write_text(F p_sink) const {
	bool first = true;
	for (const auto &section : values) {
		if (!first) {
			p_sink("\n");
		}
		first = false;
		// The unnamed section gets no heading. Anywhere but first, its keys would be read back as
		// part of the section above them.
		if (!section.key.is_empty()) {
			// A backslash at the end of a name would escape the closing bracket and swallow the
			// rest of the file into the header: a space after it ends the escape, and the reader
			// strips it again.
			const char *gap = section.key.ends_with("\\") ? " " : "";
			p_sink("[" + section.key.replace("]", "\\]") + gap + "]\n\n");
		}
		for (const auto &entry : section.value) {
			String value_text;
			VariantWriter::write_to_string(entry.value, value_text, nullptr, nullptr, true);
			p_sink(entry.key.property_name_encode() + "=" + value_text + "\n");
		}
	}
}

String ConfigFile::encode_to_text() const {
	String text;
	_write_text([&text](const String &p_piece) { text += p_piece; });
	return text;
}

void ConfigFile::_internal_save(const Ref<FileAccess> &p_file) {
	_write_text([&p_file](const String &p_piece) { p_file->store_string(p_piece); });
}

Error ConfigFile::save(const String &p_path) {
	Error err = OK;
	Ref<FileAccess> file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err != OK) {
		return err;
	}
	if (file.is_null()) {
		return ERR_CANT_OPEN;
	}
	_internal_save(file);
	return OK;
}

// Adds to what is already stored: equal keys are overwritten and others stay, so call clear first
// for a fresh start. On a parse error the entries read before it remain.
template <typename S>
Error ConfigFile::_parse(const String &p_name, S &p_stream) {
	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	// Carries over from one round to the next. For "x=1", "[a]", "y=2", x goes to the empty
	// section, the heading changes the name to "a", and y goes there.
	String section;

	while (true) {
		// Reset in each round, because the branches below tell a key from a heading by which of
		// the two names is filled; a leftover one would be taken for new input.
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		const Error err = VariantParser::parse_tag_assign_eof(&p_stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			return OK;
		}
		if (err != OK) {
			PRINT_ERROR(vformat("ConfigFile parse error at %s:%d: %s.", p_name, lines, error_text));
			return err;
		}
		if (!assign.is_empty()) {
			set_value(section, assign, value);
		} else if (!next_tag.name.is_empty()) {
			// Undoes the escape made by _write_text: a section named "a]b" stands in the file as
			// "[a\]b]". A heading alone stores nothing; the section appears with its first key.
			section = next_tag.name.replace("\\]", "]");
		}
		// A line "= value" gives neither a key nor a heading and is passed over.
	}
}

// p_path is used only to name the source in error messages; the reading is done from p_file.
Error ConfigFile::_internal_load(const String &p_path, const Ref<FileAccess> &p_file) {
	VariantParser::StreamFile stream;
	stream.file = p_file;
	return _parse(p_path, stream);
}

Error ConfigFile::load(const String &p_path) {
	Error err = OK;
	Ref<FileAccess> file = FileAccess::open(p_path, FileAccess::READ, &err);
	// A null file is a failure even if the open left err at OK, so load does not answer OK without
	// having read anything.
	if (file.is_null()) {
		return err != OK ? err : ERR_CANT_OPEN;
	}
	return _internal_load(p_path, file);
}

Error ConfigFile::parse(const String &p_data) {
	VariantParser::StreamString stream(p_data);
	return _parse("<string>", stream);
}

void ConfigFile::_bind_methods() {
	ClassDB::bind_method("set_value", &ConfigFile::set_value);
	// The nil default makes the short form of the call, without a default, report missing entries.
	ClassDB::bind_method("get_value", &ConfigFile::get_value, DEFVAL(Variant()));
	ClassDB::bind_method("has_section", &ConfigFile::has_section);
	ClassDB::bind_method("has_section_key", &ConfigFile::has_section_key);
	ClassDB::bind_method("get_sections", &ConfigFile::get_sections);
	ClassDB::bind_method("get_section_keys", &ConfigFile::get_section_keys);
	ClassDB::bind_method("erase_section", &ConfigFile::erase_section);
	ClassDB::bind_method("erase_section_key", &ConfigFile::erase_section_key);
	ClassDB::bind_method("load", &ConfigFile::load);
	ClassDB::bind_method("parse", &ConfigFile::parse);
	ClassDB::bind_method("save", &ConfigFile::save);
	ClassDB::bind_method("encode_to_text", &ConfigFile::encode_to_text);
	ClassDB::bind_method("clear", &ConfigFile::clear);
}
