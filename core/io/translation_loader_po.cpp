/*
 * Turns a gettext file into a TranslationPO. Loading leads to load_translation_from_buffer, which
 * looks at the first four bytes: the MO magic number sends the data to mo_load, which walks two
 * string tables, and anything else is read as PO text, line by line, by a POReader that stores an
 * entry once the next one begins. Both readers take the plural rule from the header while reading
 * and hand the header text back; its language is applied at the end, and a file without a header
 * is refused.
 */
#include "core/io/translation_loader_po.h"

#include "core/errors/error_macros.h"
#include "core/string/translation_po.h"
#include "core/variant/variant.h"

namespace {

constexpr uint32_t MO_MAGIC = 0x950412de;

// The last keyword read. It decides where quoted text goes and which keyword may follow: msgstr
// needs a msgid before it, and msgctxt needs a finished entry, so a file cannot open with a
// context.
enum POStatus {
	STATUS_NONE,
	STATUS_READING_ID,
	STATUS_READING_STRING,
	STATUS_READING_CONTEXT,
	STATUS_READING_PLURAL,
};

// Sets the plural rule from the header's "Plural-Forms" line.
void po_set_plural_rule_from_config(TranslationPO *p_translation, const String &p_config) {
	const int start = p_config.find("Plural-Forms");
	const int end = p_config.find("\n", start);
	p_translation->set_plural_rule(p_config.substr(start, end - start));
}

void po_apply_header(TranslationPO *p_translation, const String &p_config) {
	for (const String &raw : p_config.split("\n")) {
		const String header_line = raw.strip_edges();
		const int colon = header_line.find(":");
		if (colon < 0) {
			continue;
		}
		const String key = header_line.substr(0, colon).strip_edges();
		if (key == "X-Language" || key == "Language") {
			p_translation->set_locale(header_line.substr(colon + 1).strip_edges());
		}
	}
}

// The caller has to ensure that p_offset + 4 lies within the data. Joining single bytes makes the
// result independent of the host's byte order: 14 00 00 00 gives 20.
uint32_t mo_read_u32(const uint8_t *p_data, uint64_t p_offset) {
	return uint32_t(p_data[p_offset]) | (uint32_t(p_data[p_offset + 1]) << 8) | (uint32_t(p_data[p_offset + 2]) << 16) | (uint32_t(p_data[p_offset + 3]) << 24);
}

// One string of an MO table, bounds-checked: the entry itself and the bytes it names must lie
// inside the file.
bool mo_table_string(const Vector<uint8_t> &p_data, uint64_t p_table, uint32_t p_index, const uint8_t *&r_bytes, uint32_t &r_length) {
	const uint64_t size = uint64_t(p_data.size());
	// An entry is 8 bytes, the length and then the file offset of the string: index 2 of a table
	// at 28 is read at 44 and 48. The sums are 64-bit, so large 32-bit values cannot wrap past the
	// checks.
	const uint64_t entry = p_table + uint64_t(p_index) * 8;
	if (entry + 8 > size) {
		return false;
	}
	r_length = mo_read_u32(p_data.ptr(), entry);
	const uint64_t offset = mo_read_u32(p_data.ptr(), entry + 4);
	if (offset + r_length > size) {
		return false;
	}
	// Points into p_data, so it is valid only while that array lives unchanged.
	r_bytes = p_data.ptr() + offset;
	return true;
}

// The pieces of an MO string: what ends at each zero byte (and at the end), and the context
// before a 0x04 byte.
struct MOPieces {
	String context;
	Vector<String> pieces;
};

MOPieces mo_split(const uint8_t *p_bytes, uint32_t p_length) {
	MOPieces out;
	uint32_t start = 0;
	// The loop runs one step past the bytes and treats that step as a zero, so even an empty
	// string yields one piece and pieces[0] exists. The bytes of 'menu', 04, 'Open', 00, 'Opens'
	// give the context 'menu' and the pieces 'Open' and 'Opens'.
	for (uint32_t j = 0; j <= p_length; j++) {
		const uint8_t c = j == p_length ? 0 : p_bytes[j];
		if (c == 0x04) {
			out.context = String::utf8(reinterpret_cast<const char *>(p_bytes), int(j));
			start = j + 1;
		} else if (c == 0) {
			out.pieces.push_back(String::utf8(reinterpret_cast<const char *>(p_bytes + start), int(j - start)));
			start = j + 1;
		}
	}
	return out;
}

Ref<TranslationPO> mo_load(const Vector<uint8_t> &p_data, const String &p_path, String &r_config) {
	Ref<TranslationPO> translation;
	translation.instantiate();
	const uint64_t size = uint64_t(p_data.size());
	// The last header field read below takes bytes 16 to 19.
	FAIL_IF_V_MSG(size < 20, Ref<TranslationPO>(), vformat("Truncated MO file header in '%s'.", p_path));
	const uint32_t version = mo_read_u32(p_data.ptr(), 4);
	const uint32_t version_maj = version >> 16;
	const uint32_t version_min = version & 0xffff;
	FAIL_IF_V_MSG(version_maj > 1, Ref<TranslationPO>(), vformat("Unsupported MO file %s, version %d.%d.", p_path, version_maj, version_min));

	const uint32_t count = mo_read_u32(p_data.ptr(), 8);
	const uint64_t id_table = mo_read_u32(p_data.ptr(), 12);
	const uint64_t trans_table = mo_read_u32(p_data.ptr(), 16);
	// The casts matter: 0x20000000 entries times 8 is 0 in 32 bits and would pass.
	const bool tables_fit = id_table + uint64_t(count) * 8 <= size && trans_table + uint64_t(count) * 8 <= size;
	FAIL_IF_V_MSG(!tables_fit, Ref<TranslationPO>(), vformat("MO file '%s' is corrupt: its string tables (%d entries) reach past the end of the file.", p_path, count));

	for (uint32_t i = 0; i < count; i++) {
		const uint8_t *id_bytes = nullptr;
		const uint8_t *str_bytes = nullptr;
		uint32_t id_length = 0;
		uint32_t str_length = 0;
		const bool strings_fit = mo_table_string(p_data, id_table, i, id_bytes, id_length) && mo_table_string(p_data, trans_table, i, str_bytes, str_length);
		FAIL_IF_V_MSG(!strings_fit, Ref<TranslationPO>(), vformat("MO file '%s' is corrupt: string %d lies outside the file.", p_path, i));

		const MOPieces id = mo_split(id_bytes, id_length);
		const String msg_id = id.pieces[0];
		// Only the first piece of the id, the singular, becomes the key; the second merely marks
		// the entry as plural.
		const bool plural = id.pieces.size() > 1;
		if (msg_id.is_empty()) {
			r_config = String::utf8(reinterpret_cast<const char *>(str_bytes), int(str_length));
			if (r_config.contains("Plural-Forms")) {
				po_set_plural_rule_from_config(translation.ptr(), r_config);
			}
			continue;
		}
		// Forms are the pieces ending at each zero byte; the final piece runs to the end.
		const MOPieces str = mo_split(str_bytes, str_length);
		if (plural) {
			translation->add_plural_message(msg_id, str.pieces, id.context);
		} else {
			for (const String &piece : str.pieces) {
				translation->add_message(msg_id, piece, id.context);
			}
		}
	}
	return translation;
}

// ---- PO text ----

struct POReader {
	String path;
	Ref<TranslationPO> translation;
	POStatus status = STATUS_NONE;
	String msg_id;
	String msg_str;
	String msg_context;
	Vector<String> msgs_plural;
	int plural_forms = 0;
	// The form now being filled. It is -1 from msgid_plural to the first msgstr[], so the text of
	// msgid_plural itself is stored nowhere.
	int plural_index = -1;
	String config;
	// skip_this belongs to the entry being collected, skip_next to the one after it; msgid moves
	// the second into the first.
	bool skip_this = false;
	bool skip_next = false;
	// Set by msgctxt and cleared by msgid: the previous entry has then been dealt with already,
	// and msg_context belongs to the new one.
	bool entered_context = false;
	int line = 1;

	// Adds the collected entry; false (reported) when a plural entry lacks forms.
	bool add_entry() {
		if (status == STATUS_READING_STRING) {
			translation->add_message(msg_id, msg_str, msg_context);
		} else if (status == STATUS_READING_PLURAL) {
			FAIL_IF_V_MSG(plural_index != plural_forms - 1, false, vformat("Number of 'msgstr[]' doesn't match with number of plural forms: %s:%d.", path, line));
			translation->add_plural_message(msg_id, msgs_plural, msg_context);
		}
		return true;
	}

	// Stores the last entry, which no following keyword can store. In a file with nothing but a
	// header, its text becomes the config here.
	bool finish() {
		if (status == STATUS_READING_STRING) {
			if (!msg_id.is_empty()) {
				if (!skip_this) {
					translation->add_message(msg_id, msg_str, msg_context);
				}
			} else if (config.is_empty()) {
				config = msg_str;
			}
		} else if (status == STATUS_READING_PLURAL) {
			if (!skip_this && !msg_id.is_empty()) {
				return add_entry();
			}
		}
		return true;
	}

	// One stripped line; false on a reported failure. r_done when reading is over.
	bool read_line(String l, bool p_is_eof, bool &r_done) {
		if (p_is_eof && l.is_empty()) {
			const bool cut_short = status == STATUS_READING_ID || status == STATUS_READING_CONTEXT || (status == STATUS_READING_PLURAL && plural_index != plural_forms - 1);
			FAIL_IF_V_MSG(cut_short, false, vformat("Unexpected EOF while reading PO file at: %s:%d.", path, line));
			r_done = true;
			return finish();
		}

		if (l.begins_with("msgctxt")) {
			FAIL_IF_V_MSG(status != STATUS_READING_STRING && status != STATUS_READING_PLURAL, false, vformat("Unexpected 'msgctxt', was expecting 'msgid_plural' or 'msgstr' before 'msgctxt' while parsing: %s:%d.", path, line));
			if (!skip_this && !msg_id.is_empty() && !add_entry()) {
				return false;
			}
			// msg_id and msg_str stay: if the entry before was the header, the coming msgid still
			// takes its text from msg_str.
			msg_context = String();
			// The rest of the line goes on through the checks below, so msgctxt "menu" continues
			// as the quoted text "menu".
			l = l.substr(7).strip_edges();
			status = STATUS_READING_CONTEXT;
			entered_context = true;
		}

		// Tested before msgid, which is a prefix of it.
		if (l.begins_with("msgid_plural")) {
			FAIL_IF_V_MSG(plural_forms == 0, false, vformat("PO file uses 'msgid_plural' but 'Plural-Forms' is invalid or missing in header: %s:%d.", path, line));
			FAIL_IF_V_MSG(status != STATUS_READING_ID, false, vformat("Unexpected 'msgid_plural', was expecting 'msgid' before 'msgid_plural' while parsing: %s:%d.", path, line));
			l = l.substr(12).strip_edges();
			plural_index = -1;
			msgs_plural.clear();
			if (plural_forms > 0) {
				msgs_plural.resize(plural_forms);
			}
			status = STATUS_READING_PLURAL;
		} else if (l.begins_with("msgid")) {
			FAIL_IF_V_MSG(status == STATUS_READING_ID, false, vformat("Unexpected 'msgid', was expecting 'msgstr' while parsing: %s:%d.", path, line));
			if (!msg_id.is_empty()) {
				if (!skip_this && !entered_context && !add_entry()) {
					return false;
				}
			} else if (config.is_empty()) {
				// The first msgid stores an empty msg_str here; the second finds the header text.
				// Once config is filled, later entries leave it alone.
				config = msg_str;
				if (config.contains("Plural-Forms")) {
					po_set_plural_rule_from_config(translation.ptr(), config);
					plural_forms = translation->get_plural_forms();
					// The count sizes an array for every plural entry, so it is limited before the
					// first one is made.
					FAIL_IF_V_MSG(plural_forms > TranslationLoaderPO::MAX_PLURAL_FORMS, false, vformat("Too many plural forms (%d) in 'Plural-Forms' header: %s:%d.", plural_forms, path, line));
				}
			}
			l = l.substr(5).strip_edges();
			status = STATUS_READING_ID;
			// Without this, a context would carry over to entries that have none.
			if (!entered_context) {
				msg_context = String();
			}
			msg_id = String();
			msg_str = String();
			skip_this = skip_next;
			skip_next = false;
			entered_context = false;
		}

		if (l.begins_with("msgstr[")) {
			FAIL_IF_V_MSG(status != STATUS_READING_PLURAL, false, vformat("Unexpected 'msgstr[]', was expecting 'msgid_plural' before 'msgstr[]' while parsing: %s:%d.", path, line));
			// The forms are counted, not read from the brackets, so they have to stand in order.
			// The 9 characters cut off are the keyword, the brackets and one digit.
			plural_index++;
			l = l.substr(9).strip_edges();
		} else if (l.begins_with("msgstr")) {
			FAIL_IF_V_MSG(status != STATUS_READING_ID, false, vformat("Unexpected 'msgstr', was expecting 'msgid' before 'msgstr' while parsing: %s:%d.", path, line));
			l = l.substr(6).strip_edges();
			status = STATUS_READING_STRING;
		}

		if (l.is_empty() || l.begins_with("#")) {
			// The mark waits in skip_next, because the entry collected so far is not stored yet
			// and must not be skipped for it.
			if (l.contains("fuzzy")) {
				skip_next = true;
			}
			line++;
			if (p_is_eof) {
				r_done = true;
				return finish();
			}
			return true;
		}

		FAIL_IF_V_MSG(!l.begins_with("\"") || status == STATUS_NONE, false, vformat("Invalid line '%s' while parsing: %s:%d.", l, path, line));

		l = l.substr(1);
		int end_pos = -1;
		bool escape_next = false;
		// A backslash shields the character after it, so an escaped quote does not end the text,
		// but a quote after two backslashes does. Unescaping before this search would make inner
		// quotes look like the end.
		for (int i = 0; i < l.length(); i++) {
			if (escape_next) {
				escape_next = false;
			} else if (l[i] == '\\') {
				escape_next = true;
			} else if (l[i] == '"') {
				end_pos = i;
				break;
			}
		}
		FAIL_IF_V_MSG(end_pos == -1, false, vformat("Expected '\"' at end of message while parsing: %s:%d.", path, line));
		l = l.substr(0, end_pos).c_unescape();

		if (status == STATUS_READING_ID) {
			msg_id += l;
		} else if (status == STATUS_READING_STRING) {
			msg_str += l;
		} else if (status == STATUS_READING_CONTEXT) {
			msg_context += l;
		} else if (status == STATUS_READING_PLURAL && plural_index >= 0) {
			// With 2 forms, text for a third msgstr[] is refused before it could be written past
			// the array.
			FAIL_IF_V_MSG(plural_index >= plural_forms, false, vformat("Unexpected plural form while parsing: %s:%d.", path, line));
			msgs_plural.write[plural_index] = msgs_plural[plural_index] + l;
		}

		line++;
		if (p_is_eof) {
			r_done = true;
			return finish();
		}
		return true;
	}
};

} // namespace

Ref<Resource> TranslationLoaderPO::load_translation_from_buffer(const Vector<uint8_t> &p_data, const String &p_path, Error *r_error) {
	// Set first so that every early return below reports it; OK is written only at the end.
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	Ref<TranslationPO> translation;
	String config;
	if (p_data.size() >= 4 && mo_read_u32(p_data.ptr(), 0) == MO_MAGIC) {
		translation = mo_load(p_data, p_path, config);
		if (translation.is_null()) {
			return Ref<Resource>();
		}
	} else {
		POReader reader;
		reader.path = p_path;
		reader.translation.instantiate();
		int skip = 0;
		if (p_data.size() >= 3 && p_data[0] == 0xEF && p_data[1] == 0xBB && p_data[2] == 0xBF) {
			skip = 3; // A byte-order mark is not text.
		}
		const String text = String::utf8(reinterpret_cast<const char *>(p_data.ptr()) + skip, int(p_data.size() - skip));
		const Vector<String> lines = text.split("\n");
		bool done = false;
		for (int64_t i = 0; i < lines.size() && !done; i++) {
			if (!reader.read_line(lines[i].strip_edges(), i == lines.size() - 1, done)) {
				return Ref<Resource>();
			}
		}
		translation = reader.translation;
		config = reader.config;
	}

	FAIL_IF_V_MSG(config.is_empty(), Ref<Resource>(), vformat("No config found in file: '%s'.", p_path));
	po_apply_header(translation.ptr(), config);
	if (r_error) {
		*r_error = OK;
	}
	return translation;
}

Ref<Resource> TranslationLoaderPO::load_translation(const Ref<FileAccess> &p_file, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	FAIL_IF_NULL_V(p_file, Ref<Resource>());
	const uint64_t length = p_file->get_length();
	// The byte count is later cast to int for decoding, hence the limit.
	FAIL_IF_V_MSG(length > uint64_t(INT32_MAX), Ref<Resource>(), vformat("Translation file '%s' is too large.", p_file->get_path()));
	p_file->seek(0);
	const Vector<uint8_t> data = p_file->get_buffer(int64_t(length));
	return load_translation_from_buffer(data, p_file->get_path(), r_error);
}

Ref<Resource> TranslationLoaderPO::load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) {
	(void)p_original_path;
	(void)p_use_sub_threads;
	(void)r_progress;
	(void)p_cache_mode;
	// Stands only for a failed open; load_translation overwrites it.
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF_V_MSG(f.is_null(), Ref<Resource>(), vformat("Cannot open file '%s'.", p_path));
	return load_translation(f, r_error);
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
	p_extensions->push_back("mo");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return p_type == "Translation" || p_type == "TranslationPO";
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	// Lower-casing lets 'PO' and 'MO' match too. The type named is the base 'Translation', though
	// the loaded object is a TranslationPO.
	const String extension = p_path.get_extension().to_lower();
	return (extension == "po" || extension == "mo") ? String("Translation") : String();
}
