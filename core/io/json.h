#pragma once

// JSON: the engine's JSON text reader and writer, and a resource holding one parsed value.
// `parse` reads text into Variants (objects become Dictionaries with String keys, every number a
// float) and keeps the message and line of a failure; it accepts a comma before a closing
// bracket and unescaped control characters in strings, and refuses nesting deeper than
// MAX_DEPTH. `stringify` writes any Variant: dictionaries as objects with text keys, arrays and
// the packed arrays of numbers and strings as arrays, every value JSON cannot hold as a string
// of its text form. The static forms are safe from any thread; one JSON object is used from one
// thread at a time.
//
//   Ref<JSON> json; json.instantiate();
//   if (json->parse(text) != OK) { print_line(json->get_error_line(), json->get_error_message()); }
//   JSON::stringify(value);              // compact, keys sorted: {"a":2,"b":1}
//   JSON::stringify(value, "\t", false); // one member a line, tab-indented, insertion order

#include "core/io/resource.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/variant/variant.h"

struct ContainerType;

class JSON : public Resource {
	NMCLASS(JSON, Resource);

public:
	/// Nesting level above which a value is refused by the reader and written as "..." by the
	/// writer.
	static constexpr int MAX_DEPTH = 1024;

	enum TokenKind : int32_t {
		TOKEN_OBJECT_BEGIN,
		TOKEN_OBJECT_END,
		TOKEN_ARRAY_BEGIN,
		TOKEN_ARRAY_END,
		TOKEN_IDENTIFIER,
		TOKEN_STRING,
		TOKEN_NUMBER,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_END,
		TOKEN_MAX,
	};

	/// One token: the text of a string, the float of a number, Nil for punctuation and the end.
	/// An identifier holds its meaning when it is a keyword (true, false, or Nil for "null")
	/// and its text otherwise, so that keywords are read without making a String.
	struct Token {
		TokenKind type = TOKEN_END;
		Variant value;
	};

	/// The display names of the token kinds, as messages name them.
	static const char *tk_name[TOKEN_MAX];

	/// Parses the text into `data`. On failure the status is returned and the message and line
	/// are kept; `data` keeps its value except after "Expected 'EOF'", which clears it. A
	/// success sets the line to 0 and leaves the last message. With `p_keep_source` the text is
	/// kept as the parsed text whatever the outcome.
	Error parse(const String &p_json_string, bool p_keep_source = false);
	/// The value of the text, or Nil with an error report.
	static Variant parse_string(const String &p_json_string);

	/// An engine value as a value JSON can hold (Nil, bool, String, Array, Dictionary with String
	/// keys; numbers only inside "args"): scalars as prefixed strings ("i:", "f:", "s:", "sn:",
	/// "np:"), value types as {"type", "args"}. Objects and class- or script-typed containers are
	/// written only with `p_full_objects`; anything that cannot be written becomes Nil with a
	/// report.
	static Variant from_native(const Variant &p_variant, bool p_full_objects = false);
	/// The engine value back from the form `from_native` writes. Object forms create objects by
	/// class name and set their properties, so they are read only with `p_allow_objects` (off
	/// unless the caller asks); anything malformed becomes Nil with a report.
	static Variant to_native(const Variant &p_json, bool p_allow_objects = false);

	/// The current value; containers in it are shared, not copied.
	Variant get_data() const { return data; }
	/// Replaces the value and forgets the parsed text.
	void set_data(const Variant &p_data);
	String get_parsed_text() const { return text; }
	int32_t get_error_line() const { return err_line; }
	String get_error_message() const { return err_str; }

	/// The JSON text of the value. An empty indent writes everything on one line without
	/// blanks; otherwise every element and member goes on its own line, indented by the unit
	/// once per level. Floats get 15 significant digits (18 with full precision). A container
	/// that holds itself is cut where it recurs (with a report).
	static String stringify(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = true, bool p_full_precision = false);

protected:
	static void _bind_methods();

private:
	struct ParseState;
	struct StringifyState;

	String text;
	Variant data;
	String err_str;
	int32_t err_line = 0;

	// The reader's position (text, index, length, line), its error text and its scratch space
	// travel in one ParseState through these.
	static Error _get_token(ParseState &r_state, Token &r_token);
	static Error _parse_value(ParseState &r_state, Variant &r_value, Token &r_token, int p_depth);
	static Error _parse_array(ParseState &r_state, Array &r_array, int p_depth);
	static Error _parse_object(ParseState &r_state, Variant &r_object, int p_depth);
	// Makes the object of the keys and values above p_first, taking them off the element stack.
	static void _take_members(ParseState &r_state, uint32_t p_first, uint32_t p_first_hash, Variant &r_object);
	static Error _parse_string(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line);

	static Variant _from_native(const Variant &p_variant, bool p_full_objects, int p_depth);
	static Variant _to_native(const Variant &p_json, bool p_allow_objects, int p_depth);
	static bool _encode_container_type(Dictionary &r_dict, const String &p_key, const ContainerType &p_type, bool p_full_objects);
	static bool _decode_container_type(const Dictionary &p_dict, const String &p_key, ContainerType &r_type, bool p_allow_objects);

	// Writes the value at its level into the state's buffer, with the state's indent and options.
	static void _stringify(StringifyState &r_state, const Variant &p_var, int p_cur_indent);
};

/// Loads a ".json" file as a JSON resource holding its parsed value (the text is not kept).
class ResourceFormatLoaderJSON : public ResourceFormatLoader {
	NMCLASS(ResourceFormatLoaderJSON, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = String(), Error *r_error = nullptr, bool p_use_sub_threads = false, float *r_progress = nullptr, CacheMode p_cache_mode = CACHE_MODE_REUSE) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

/// Saves a JSON resource: its parsed text when it has one, else its value tab-indented in full
/// precision.
class ResourceFormatSaverJSON : public ResourceFormatSaver {
	NMCLASS(ResourceFormatSaverJSON, ResourceFormatSaver);

public:
	Error save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
};
