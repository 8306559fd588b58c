#pragma once

// The text form of engine values: VariantParser reads it, VariantWriter writes it. Text
// resources and scenes, configuration and project files, `str_to_var`/`var_to_str` and
// `Variant::get_construct_string` all use this syntax:
//
//   Vector2(1, 2.5)   &"name"   NodePath("a/b")   [1, "two", {"k": null}]
//   Array[int]([1, 2])   PackedByteArray("AQID")   Object(Node, "name": "x")
//
// A reader makes a stream over a file or a String and asks for one value (`parse`), or for
// the next heading or `key = value` line (`parse_tag_assign_eof`), until ERR_FILE_EOF. The
// forms that create objects or load resources (`Object(...)`, `Resource(...)`,
// `ExtResource(...)`, `SubResource(...)`) are refused unless the caller passes
// OBJECTS_ALLOWED: text from outside (`str_to_var`) may not instantiate classes or load files.
// Nesting deeper than MAX_PARSE_DEPTH fails cleanly instead of exhausting the stack.
//
// Both sides keep no state between calls and run on the caller's thread; a stream belongs to
// one thread at a time.
//
//   VariantParser::StreamString stream(text);
//   Variant value;
//   String error;
//   int line = 1;
//   if (VariantParser::parse(&stream, value, error, line) != OK) { ... }

#include "core/errors/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

#include <cstdint>

class FileAccess;
class Resource;
template <typename T, typename U, bool exact_fit>
class LocalVector;

class VariantParser {
public:
	/// A source of characters with one character of push-back (`saved`). The value and tag
	/// readers pull characters through `get_char`, which serves them from a read-ahead buffer.
	class Stream {
	public:
		static constexpr uint32_t READAHEAD_SIZE = 2048;

		/// Set when a refill brought nothing; never cleared.
		bool eof = false;
		/// Read-ahead on asks the source for READAHEAD_SIZE characters at a time; off, for one,
		/// so that the source's own position follows the parse. Set before the first read.
		bool readahead_enabled = true;
		/// One character given back by a reader; 0 when none. `get_token` takes it first.
		char32_t saved = 0;

		/// The next character of the source, or 0 at its end. Does not look at `saved`.
		_FORCE_INLINE_ char32_t get_char() {
			if (likely(readahead_pointer < readahead_filled)) {
				return readahead_buffer[readahead_pointer++];
			}
			return _refill();
		}
		/// With read-ahead on, whether a refill found the end; off, the source's own answer.
		bool is_eof() const;
		/// Whether each character is one byte of UTF-8 text rather than a decoded character.
		virtual bool is_utf8() const = 0;

		Stream() {}
		virtual ~Stream() {}
		Stream(const Stream &) = delete;
		Stream &operator=(const Stream &) = delete;

	protected:
		/// Stores up to `p_num_chars` characters; returns how many (0 at the end).
		virtual uint32_t _read_buffer(char32_t *p_buffer, uint32_t p_num_chars) = 0;
		/// The source's own end test, consulted only with read-ahead off.
		virtual bool _is_eof() const = 0;

	private:
		char32_t _refill();

		char32_t readahead_buffer[READAHEAD_SIZE];
		uint32_t readahead_pointer = 0;
		uint32_t readahead_filled = 0;
	};

	/// Bytes of an open file, each byte one character (strings and simple headings are
	/// decoded as UTF-8 by the readers).
	class StreamFile : public Stream {
	public:
		Ref<FileAccess> file;

		bool is_utf8() const override { return true; }

		StreamFile();
		~StreamFile() override;

	protected:
		uint32_t _read_buffer(char32_t *p_buffer, uint32_t p_num_chars) override;
		bool _is_eof() const override;
	};

	/// The characters of a String (the stream holds its own shared copy).
	class StreamString : public Stream {
	public:
		String s;
		int64_t pos = 0;

		bool is_utf8() const override { return false; }

		StreamString() {}
		explicit StreamString(const String &p_text) :
				s(p_text) {}

	protected:
		uint32_t _read_buffer(char32_t *p_buffer, uint32_t p_num_chars) override;
		/// True once a read has asked for characters past the end of the text.
		bool _is_eof() const override { return read_past_end; }

	private:
		bool read_past_end = false;
	};

	/// Token kinds; `tk_name` gives each one's display text for messages.
	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_IDENTIFIER,
		TK_STRING,
		TK_STRING_NAME,
		TK_NUMBER,
		TK_COLOR,
		TK_COLON,
		TK_COMMA,
		TK_PERIOD,
		TK_EQUAL,
		TK_EOF,
		TK_ERROR,
		TK_MAX
	};

	/// One token. Identifiers, strings, names, numbers and colours carry a value (String,
	/// String, StringName, int or float, Color); the other kinds leave `value` as it was.
	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	static const char *tk_name[TK_MAX];

	/// A heading: `[name key=value ...]` (normal mode) or `[any text]` (simple mode, no fields).
	struct Tag {
		String name;
		/// In order of first appearance; a repeated key holds its last value.
		HashMap<String, Variant> fields;
	};

	/// Resolves one resource reference form. Called with the stream just after the form's
	/// "("; reads the arguments and the closing ")", points `r_res` at the resource (or leaves
	/// it null) and sets `r_err_str` when it fails. Its error code is the form's.
	typedef Error (*ResourceCallback)(void *p_callback_data, Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);

	/// The caller's resolvers of resource references, passed unchanged into every nested value.
	/// A keyword whose callback is null loads its path directly (`TextServices::load`).
	struct ResourceParser {
		void *callback_data = nullptr;
		ResourceCallback resource_callback = nullptr;
		ResourceCallback ext_resource_callback = nullptr;
		ResourceCallback sub_resource_callback = nullptr;
	};

	/// Whether the text may create objects and load resources.
	enum ObjectPolicy {
		/// `Object(...)` and the resource reference forms fail with a parse error. For text
		/// from outside the program (`str_to_var`, network data, user files).
		OBJECTS_REFUSED,
		/// Every form is read: only for text the program trusts as it trusts its own code
		/// (resource files, the project file).
		OBJECTS_ALLOWED,
	};

	/// Nesting that fails with ERR_PARSE_ERROR: deeper than the writer ever nests (102 levels),
	/// shallow enough for a worker thread's 256 KiB stack, sanitizers included.
	static constexpr int MAX_PARSE_DEPTH = 128;

	/// What the forms that make objects ask of the layers above the value type: creating an
	/// instance by class name, setting its properties, loading a resource by path, and
	/// translating between "uid://" texts and paths. Installed once at start-up by those
	/// layers, before other threads parse; a missing service makes its form fail with the
	/// form's own message (the writer then names resources by path alone).
	struct TextServices {
		/// A new instance of the class, or null (the class registry reports why).
		Object *(*instantiate)(const StringName &p_class) = nullptr;
		/// Sets a property, silently ignoring names the object does not have.
		void (*set_property)(Object *p_object, const StringName &p_name, const Variant &p_value) = nullptr;
		/// The resource at the path (from the cache when loaded), or null.
		Ref<Resource> (*load)(const String &p_path) = nullptr;
		/// The path registered for a "uid://" text; empty when unknown.
		String (*uid_to_path)(const String &p_uid_text) = nullptr;
		/// The "uid://" text of the resource at a path; empty when it has none.
		String (*path_to_uid)(const String &p_path) = nullptr;
	};
	static void set_text_services(const TextServices &p_services);
	static const TextServices &get_text_services();

	/// Reads one token. OK for every kind but TK_ERROR (TK_EOF included); a lexical error
	/// sets TK_ERROR, the message, and answers ERR_PARSE_ERROR. Raises `r_line` per newline.
	static Error get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str);

	/// Reads one value and nothing after it. ERR_FILE_EOF, with nothing stored, when the
	/// text holds no token; otherwise the value's result, storing it only on OK.
	static Error parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser = nullptr, ObjectPolicy p_objects = OBJECTS_REFUSED);
	/// Reads the value that begins at a token already read into `r_token`.
	static Error parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser = nullptr, ObjectPolicy p_objects = OBJECTS_REFUSED);
	/// Reads one heading. ERR_FILE_EOF when the text holds no token.
	static Error parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false, ObjectPolicy p_objects = OBJECTS_REFUSED);
	/// Reads the next entry: a heading (`r_assign` empty, `r_tag` filled) or one `key = value`
	/// line (`r_assign` the key, `r_value` the value; `r_tag` untouched). ERR_FILE_EOF at the
	/// end of the text, inside a comment or inside a key without "=".
	static Error parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false, ObjectPolicy p_objects = OBJECTS_REFUSED);

private:
	struct Context;

	static Error _parse_value(Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_identifier(Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_simple_form(const String &p_keyword, Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_array(Array &r_array, Context &p_context);
	static Error _parse_dictionary(Dictionary &r_dictionary, Context &p_context);
	/// Skips a comment up to and including its newline; false when the text ends first.
	static bool _skip_comment(Stream *p_stream, int &r_line);
	static Error _parse_container_body(Token &r_token, TokenType p_open, Variant &r_body, Context &p_context);
	static Error _parse_typed_array(Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_typed_dictionary(Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_element_type(Token &r_token, TokenType p_closing, Variant::Type &r_builtin, StringName &r_class_name, Variant &r_script, Context &p_context);
	static Error _parse_construct(Variant::Type p_type, Variant &r_value, Context &p_context);
	template <typename T>
	static Error _parse_number_list(LocalVector<T, uint32_t, false> &r_list, Context &p_context);
	static Error _parse_byte_array(Vector<uint8_t> &r_bytes, Context &p_context);
	static Error _parse_string_array(Vector<String> &r_strings, Context &p_context);
	static Error _parse_object_form(Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_reference_form(const String &p_keyword, Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_direct_reference(Token &r_token, Variant &r_value, Context &p_context);
	static Error _parse_tag(Token &r_token, Tag &r_tag, bool p_simple_tag, Context &p_context);
};

/// Turns any Variant into the text VariantParser reads back. The text is handed to a sink
/// piece by piece (packed arrays one element at a time); `write_to_string` collects it.
/// Dictionary keys are written sorted, objects and containers nested deeper than 100 levels
/// are cut with a report, and -0.0 is written as "0.0".
class VariantWriter {
public:
	/// Receives one piece of text; what it returns is not looked at.
	typedef Error (*WriteSink)(void *p_ud, const String &p_string);
	/// The complete text that stands for a resource, or "" to let the writer decide.
	typedef String (*ResourceEncoder)(void *p_ud, const Ref<Resource> &p_resource);

	/// Writes the value through the sink. Objects, dictionaries and arrays nested deeper than
	/// 100 levels are written as null, {} and [] with a report. ERR_BUG for a type number
	/// outside the 39 types (nothing is written); OK otherwise.
	static Error write(const Variant &p_variant, WriteSink p_store_string_func, void *p_store_string_ud, ResourceEncoder p_encode_res_func, void *p_encode_res_ud, int p_recursion_count = 0, bool p_compat = true);
	/// Replaces the string's content by the value's text.
	static Error write_to_string(const Variant &p_variant, String &r_string, ResourceEncoder p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr, bool p_compat = true);

	/// The shortest text that reads back to the same number at its own width; zero of either
	/// sign is "0", and with compat negative infinity is "inf_neg".
	static String real_to_text(float p_value, bool p_compat);
	static String real_to_text(double p_value, bool p_compat);
	/// `Resource("path")`, or `Resource("uid://...", "path")` when the path has a uid.
	static String resource_reference_text(const String &p_path);
};
