// The project files: the text form ("project.nemra", "override.cfg", custom override files)
// and the binary form ("project.binary", magic "ECFG"), their readers and writers, the upgrade
// of old text files and the scene-groups cache.
//
// Both readers accept objects in values ("Object(...)" forms, full object encodings): these
// files belong to the project or to the installation beside the executable, which the engine
// trusts as it trusts the project's own code. Nothing else outside the project is read here.

#include "core/config/project_settings.h"

#include "core/io/config_file.h"
#include "core/io/file_access.h"
#include "core/io/marshalls.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_parser.h"

namespace {

// Each field takes 4 bytes, so even an entry with an empty key and an empty value needs 8 bytes,
// which gives the reader a lower bound for any entry count.
constexpr uint32_t PROJECT_BINARY_ENTRY_HEADER = 8; // The key length and value length fields.

// The decoded but not yet applied entries of a binary project file.
struct ProjectBinaryEntry {
	String key;
	// Still the raw encoded bytes. They are decoded in the reader's last pass, so a value that
	// fails to decode costs only its own entry.
	Vector<uint8_t> value;
};

// Whether a section name reads back the same from a "[name]" header: the header ends at the
// first closing bracket, its edges are stripped, and an empty one names no section.
bool project_section_name_writable(const String &p_name) {
	// The emptiness test has to come first, because the other two index the first and last
	// characters. Code 32 is the space, so tabs and control characters at the edges are refused as
	// well.
	if (p_name.is_empty() || p_name[0] <= 32 || p_name[p_name.length() - 1] <= 32) {
		return false;
	}
	for (const char32_t c : p_name) {
		// Spaces inside a name pass, so "my section" is writable, while a line break or a tab
		// refuses the whole name.
		if (c == ']' || c < 32) {
			return false;
		}
	}
	return true;
}

} // namespace

// ---- Reading ----

Error ProjectSettings::_load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path) {
	// The binary form wins when both files exist. A binary read that fails has set nothing, so the
	// text read starts from an untouched store.
	Error err = _load_settings_binary(p_bin_path);
	if (err == OK) {
		return OK;
	}
	// A project that has only the text form ends up here with ERR_FILE_NOT_FOUND, which is
	// ordinary and therefore not printed.
	if (err != ERR_FILE_NOT_FOUND) {
		PRINT_ERROR(vformat("Couldn't load file '%s', error code %d.", p_bin_path, err));
	}
	err = _load_settings_text(p_text_path);
	if (err == OK) {
		return OK;
	}
	if (err != ERR_FILE_NOT_FOUND) {
		PRINT_ERROR(vformat("Couldn't load file '%s', error code %d.", p_text_path, err));
	}
	return err;
}

// Applies each value through set() as soon as it is parsed, so a parse error halfway leaves the
// earlier values in place. Override files are read by this same method, on top of the settings
// already loaded.
Error ProjectSettings::_load_settings_text(const String &p_path) {
	Error err;
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (f.is_null()) {
		return ERR_FILE_NOT_FOUND;
	}

	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 1;
	String error_text;
	String section;
	int config_version = 0;

	while (true) {
		// Cleared on each round, because the branches below tell an assignment from a section
		// header by which of the two names is filled.
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true, VariantParser::OBJECTS_ALLOWED);
		if (err == ERR_FILE_EOF) {
			// The end of the file is the one successful way out. The conversion waits for it
			// because it walks the whole store, and a file that names no config_version counts as
			// version 0.
			_convert_to_last_version(config_version);
			// The time is that of project.nemra under resource_path whichever file was parsed, so
			// resource_path has to be set before loading.
			last_save_time = FileAccess::get_modified_time(resource_path.path_join("project.nemra"));
			return OK;
		}
		FAIL_IF_V_MSG(err != OK, err, vformat("Error parsing '%s' at line %d: %s File might be corrupted.", p_path, lines, error_text));

		if (!assign.is_empty()) {
			// The name is special only before the first header. Inside a section it is an ordinary
			// setting of that section.
			if (section.is_empty() && assign == "config_version") {
				config_version = value;
				// _save_settings_text() writes this line ahead of all settings, so a file it wrote
				// for a newer version is refused before any of its settings is applied.
				FAIL_IF_V_MSG(config_version > CONFIG_VERSION, ERR_FILE_CANT_OPEN, vformat("Can't open project at '%s', its `config_version` (%d) is from a more recent and incompatible version of the engine. Expected config version: %d.", p_path, config_version, CONFIG_VERSION));
			} else if (section.is_empty()) {
				set(StringName(assign), value);
			} else {
				set(StringName(section + "/" + assign), value);
			}
		} else if (!next_tag.name.is_empty()) {
			// Stays in force until the next header: after "[display]", the line "width=5" sets
			// "display/width".
			section = next_tag.name;
		}
	}
}

// Safe to repeat for each file loaded: an action that was converted earlier is a Dictionary by
// then, and the loop passes over everything that is not an Array.
void ProjectSettings::_convert_to_last_version(int p_from_version) {
	if (p_from_version > 3) {
		return;
	}
	// Input actions were plain event lists before: they become {deadzone, events}.
	for (auto &E : props) {
		if (!String(E.key).begins_with("input/") || E.value.value.get_type() != Variant::ARRAY) {
			continue;
		}
		// An old "input/jump" holding [a, b] becomes {"deadzone": 0.5, "events": [a, b]}.
		const Array events = E.value.value;
		Dictionary action;
		action["deadzone"] = 0.5;
		action["events"] = events;
		// Written into the record in place, so the map being walked neither gains nor loses an
		// element.
		E.value.value = action;
	}
}

// Works in two passes: the first cuts the file into keys and value bytes, the second decodes and
// sets them. After the magic comes a 32-bit entry count, then for each entry the key length, the
// key, the value length and the value.
Error ProjectSettings::_load_settings_binary(const String &p_path) {
	Error err;
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (f.is_null()) {
		// The real open error is passed on because the caller stays quiet only about a missing
		// file. The fallback keeps a null file from being returned as OK.
		return err != OK ? err : ERR_FILE_CANT_OPEN;
	}

	// Zero-filled, so a file shorter than four bytes fails the comparison below instead of being
	// judged on unset memory.
	uint8_t hdr[4] = {};
	f->get_buffer(hdr, 4);
	FAIL_IF_V_MSG((hdr[0] != 'E' || hdr[1] != 'C' || hdr[2] != 'F' || hdr[3] != 'G'), ERR_FILE_CORRUPT, "Corrupted header in binary project.binary (not ECFG).");

	// Every count and length is checked against the bytes left before anything is read or
	// set: a damaged file sets nothing.
	const uint64_t length = f->get_length();
	// The subtraction is unsigned. MIN makes a position past the end give 0 instead of wrapping to
	// a huge number that would pass the checks.
	auto bytes_left = [&]() { return length - MIN(f->get_position(), length); };
	FAIL_IF_V_MSG(bytes_left() < 4, ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': the entry count is missing.", p_path));
	const uint32_t count = f->get_32();
	// The count is widened before multiplying: 0x20000000 entries times 8 would wrap to 0 in 32
	// bits and pass. The check also limits the resize below to what the file size can justify.
	FAIL_IF_V_MSG(uint64_t(count) * PROJECT_BINARY_ENTRY_HEADER > bytes_left(), ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': %d entries cannot fit in %d bytes.", p_path, count, bytes_left()));

	LocalVector<ProjectBinaryEntry> entries;
	entries.resize(count);
	for (uint32_t i = 0; i < count; i++) {
		const uint64_t key_room = bytes_left();
		FAIL_IF_V_MSG(key_room < 4, ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': entry %d is cut short.", p_path, i));
		const uint32_t key_length = f->get_32();
		// Measured after the length field was read, so only bytes that can belong to the key
		// count. A key that ends exactly at the end of the file passes here and fails at the value
		// length check.
		FAIL_IF_V_MSG(key_length > bytes_left(), ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': the key of entry %d is longer than the file.", p_path, i));
		const Vector<uint8_t> key = f->get_buffer(key_length);
		FAIL_IF_V_MSG(key.size() != int64_t(key_length), ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': the key of entry %d could not be read.", p_path, i));
		if (key_length > 0) {
			entries[i].key = String::utf8(reinterpret_cast<const char *>(key.ptr()), int(key.size()));
		}

		FAIL_IF_V_MSG(bytes_left() < 4, ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': entry %d is cut short.", p_path, i));
		const uint32_t value_length = f->get_32();
		FAIL_IF_V_MSG(value_length > bytes_left(), ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': the value of '%s' is longer than the file.", p_path, entries[i].key));
		entries[i].value = f->get_buffer(value_length);
		FAIL_IF_V_MSG(entries[i].value.size() != int64_t(value_length), ERR_FILE_CORRUPT, vformat("Corrupted binary project file '%s': the value of '%s' could not be read.", p_path, entries[i].key));
	}

	for (const ProjectBinaryEntry &entry : entries) {
		Variant value;
		err = decode_variant(value, entry.value.ptr(), int(entry.value.size()), nullptr, true);
		// One undecodable value skips just that setting. The load still returns OK, so the text
		// file is not tried in its place.
		CONTINUE_IF_MSG(err != OK, vformat("Error decoding property: '%s'.", entry.key));
		set(StringName(entry.key), value);
	}
	return OK;
}

// Adds to the map without clearing it: a scene listed in the file gets its set replaced, one that
// is not listed keeps what it had.
void ProjectSettings::load_scene_groups_cache() {
	Ref<ConfigFile> cache;
	cache.instantiate();
	if (cache->load(get_scene_groups_cache_path()) != OK) {
		return;
	}
	for (const String &scene : cache->get_sections()) {
		const Array groups = cache->get_value(scene, "groups", Array());
		// Duplicates collapse in the set, so ["a", "b", "a"] gives two names. A section without
		// "groups" gives its scene an empty set.
		HashSet<StringName> names;
		for (int i = 0; i < groups.size(); i++) {
			names.insert(StringName(String(groups[i])));
		}
		scene_groups_cache[StringName(scene)] = names;
	}
}

// ---- Writing ----

Error ProjectSettings::save() {
	const String path = resource_path.path_join("project.nemra");
	const Error err = save_custom(path);
	if (err == OK) {
		// A failed save keeps the earlier time.
		last_save_time = FileAccess::get_modified_time(path);
	}
	return err;
}

Error ProjectSettings::_save_custom_bnd(const String &p_file) {
	return save_custom(p_file);
}

// Values are looked up by full name at writing time. A custom value hides the stored one, which
// itself stays unchanged.
Variant ProjectSettings::_value_to_save(const String &p_name, const HashMap<String, Variant> &p_custom) const {
	if (const Variant *custom = p_custom.getptr(p_name)) {
		return *custom;
	}
	return get(StringName(p_name));
}

// Gathers and sorts names only, then groups them by section. The writer chosen by the path's
// ending fetches each value through _value_to_save().
Error ProjectSettings::save_custom(const String &p_path, const HashMap<String, Variant> &p_custom, const Vector<String> &p_custom_features, bool p_merge_with_current) {
	FAIL_IF_V_MSG(p_path.is_empty(), ERR_INVALID_PARAMETER, "Project settings save path cannot be empty.");

	RBSet<PropertySortEntry> sorted;
	if (p_merge_with_current) {
		for (const auto &E : props) {
			const String name = E.key;
			// A setting still at its initial value is not written. Custom names are left to the
			// second loop, which adds them even when their value equals the initial one.
			if (p_custom.has(name) || E.value.value == E.value.initial_value) {
				continue;
			}
			PropertySortEntry entry;
			entry.name = name;
			entry.order = E.value.order;
			sorted.insert(entry);
		}
	}
	for (const auto &E : p_custom) {
		PropertySortEntry entry;
		entry.name = E.key;
		const SettingRecord *record = props.getptr(StringName(E.key));
		// A custom name that is also a stored setting keeps that setting's place in the order.
		entry.order = record ? record->order : CUSTOM_VALUE_ORDER;
		sorted.insert(entry);
	}

	SectionMap sections;
	for (const PropertySortEntry &entry : sorted) {
		const int slash = entry.name.find("/");
		// A name whose section part a header cannot carry is written whole, quoted, before
		// the first header.
		if (slash == -1 || !project_section_name_writable(entry.name.substr(0, slash))) {
			// A name without a slash lands here, and so does "/name", whose section part is empty.
			sections[String()].push_back(entry.name);
		} else {
			// Only the first slash splits: "display/window/width" goes to section "display" as
			// "window/width", and the text reader joins the two with a slash again.
			sections[entry.name.substr(0, slash)].push_back(entry.name.substr(slash + 1));
		}
	}

	String custom_features;
	for (int i = 0; i < p_custom_features.size(); i++) {
		if (i > 0) {
			custom_features += ",";
		}
		// The text writer puts the joined list between quotes without escaping it, so a quote
		// inside a feature would end the string early.
		custom_features += p_custom_features[i].strip_edges().replace("\"", "");
	}

	// Only the ending counts, so "my_override.cfg" is written as text while "other.cfg" is refused
	// before any file is opened.
	if (p_path.ends_with(".nemra") || p_path.ends_with("override.cfg")) {
		return _save_settings_text(p_path, sections, p_custom, custom_features);
	}
	if (p_path.ends_with(".binary")) {
		return _save_settings_binary(p_path, sections, p_custom, custom_features);
	}
	FAIL_ALWAYS_V_MSG(ERR_FILE_UNRECOGNIZED, vformat("Unknown config file format: '%s'.", p_path));
}

Error ProjectSettings::_save_settings_text(const String &p_file, const SectionMap &p_props, const HashMap<String, Variant> &p_custom, const String &p_custom_features) {
	Error err;
	Ref<FileAccess> file = FileAccess::open(p_file, FileAccess::WRITE, &err);
	// A null file with err still OK would pass the check below and then be dereferenced.
	if (file.is_null() && err == OK) {
		err = ERR_CANT_OPEN;
	}
	FAIL_IF_V_MSG(err != OK, err, vformat("Couldn't save project.nemra - %s.", p_file));

	static const char *const header[] = {
		"; Engine configuration file.",
		"; It's best edited using the editor UI and not directly,",
		"; since the parameters that go here are not all obvious.",
		";",
		"; Format:",
		";   [section] ; section goes between []",
		";   param=value ; assign values to parameters",
		"",
	};
	for (const char *line : header) {
		file->store_line(line);
	}
	// Has to stand before the first header, since the reader recognizes config_version only while
	// no section is open.
	file->store_string("config_version=" + itos(CONFIG_VERSION) + "\n");
	if (!p_custom_features.is_empty()) {
		file->store_string("custom_features=\"" + p_custom_features + "\"\n");
	}
	file->store_string("\n");

	bool first = true;
	for (const auto &section : p_props) {
		if (!first) {
			file->store_string("\n");
		}
		first = false;
		if (!section.key().is_empty()) {
			// A backslash at the end of a name would escape the closing bracket and swallow the
			// rest of the file into the header: a space after it ends the escape, and the reader
			// strips it again.
			const char *gap = section.key().ends_with("\\") ? " " : "";
			file->store_string("[" + section.key() + gap + "]\n\n");
		}
		for (const String &key : section.value()) {
			// The header already carries the section, so only the short key is written, but the
			// value lookup needs the full name.
			const String name = section.key().is_empty() ? key : section.key() + "/" + key;
			String text;
			VariantWriter::write_to_string(_value_to_save(name, p_custom), text, nullptr, nullptr, true);
			file->store_string(key.property_name_encode() + "=" + text + "\n");
		}
	}
	return OK;
}

Error ProjectSettings::_save_settings_binary(const String &p_file, const SectionMap &p_props, const HashMap<String, Variant> &p_custom, const String &p_custom_features) {
	Error err;
	Ref<FileAccess> file = FileAccess::open(p_file, FileAccess::WRITE, &err);
	if (file.is_null() && err == OK) {
		err = ERR_CANT_OPEN;
	}
	FAIL_IF_V_MSG(err != OK, err, vformat("Couldn't save project.binary at '%s'.", p_file));

	const uint8_t magic[4] = { 'E', 'C', 'F', 'G' };
	file->store_buffer(magic, 4);

	uint32_t count = 0;
	// The count stands before the entries in the file, so it has to be summed up before the first
	// one is written.
	for (const auto &section : p_props) {
		count += uint32_t(section.value().size());
	}

	if (!p_custom_features.is_empty()) {
		// The features are not part of p_props and need a place of their own in the count: three
		// settings plus the features make 4.
		file->store_32(count + 1);
		file->store_pascal_string("_custom_features");
		const Variant features = p_custom_features;
		int len = 0;
		// With a null buffer the call only measures. The second call then fills a buffer of
		// exactly that length.
		err = encode_variant(features, nullptr, len, false);
		FAIL_IF_V(err != OK, err);
		Vector<uint8_t> buff;
		buff.resize(len);
		err = encode_variant(features, buff.ptrw(), len, false);
		FAIL_IF_V(err != OK, err);
		file->store_32(uint32_t(len));
		file->store_buffer(buff.ptr(), buff.size());
	} else {
		file->store_32(count);
	}

	for (const auto &section : p_props) {
		for (const String &key : section.value()) {
			// This form has no headers, so the section goes into each stored key.
			const String name = section.key().is_empty() ? key : section.key() + "/" + key;
			file->store_pascal_string(name);
			// Fetched once for both encoding calls, so the measured length belongs to the value
			// that is written.
			const Variant value = _value_to_save(name, p_custom);
			int len = 0;
			err = encode_variant(value, nullptr, len, true);
			FAIL_IF_V_MSG(err != OK, ERR_INVALID_DATA, "Error when trying to encode Variant.");
			Vector<uint8_t> buff;
			buff.resize(len);
			err = encode_variant(value, buff.ptrw(), len, true);
			FAIL_IF_V_MSG(err != OK, ERR_INVALID_DATA, "Error when trying to encode Variant.");
			file->store_32(uint32_t(len));
			file->store_buffer(buff.ptr(), buff.size());
		}
	}
	return OK;
}
