#pragma once

// The interfaces through which script languages plug into the engine, and their registry.
//   - Script: a resource that holds one script's code and answers questions about its members.
//   - ScriptLanguage: one object per language (compiling, templates, code tools, debugging,
//     profiling, global classes).
//   - ScriptBacktrace (script_backtrace.h) and ScriptServer (script_server.h), included below
//     so that a user of one of them needs only this header.
// Both interfaces are abstract: a language implements every pure operation and may override
// the defaults. Which thread may call which operation is the language's concern; the default
// bodies take no lock.

#include "core/io/resource.h"
#include "core/object/enum_cast.h"
#include "core/object/property_info.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/templates/pair.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class Object;
class PlaceHolderScriptInstance;
class ScriptInstance;
class ScriptLanguage;

// One script's code and the questions the engine asks about it. Added to the registry with
// parent Resource; its script interface is the table of `_bind_methods`.
class Script : public Resource {
	NMCLASS(Script, Resource);

	// Runs deferred after post-initialisation: the script's language becomes this thread's
	// break language while a script debugger is active.
	void _set_debugger_break_language();

protected:
	static void _bind_methods();
	void _notification(int p_what);

	// ---- Script-facing forms: bound under the plain names ----
	Array _get_script_property_list();
	Array _get_script_method_list();
	Array _get_script_signal_list();
	Dictionary _get_script_constant_map();
	Variant _get_property_default_value(const StringName &p_property);
	Variant _get_rpc_config_bind() const;

public:
	/// Told that one of this script's placeholder instances is being destroyed; does nothing
	/// by default.
	virtual void placeholder_erased(PlaceHolderScriptInstance *p_placeholder);
	/// Whether instances may be created now.
	virtual bool can_instantiate() const = 0;
	/// The script this one extends, or null.
	virtual Ref<Script> get_base_script() const = 0;
	/// The global class name the script declares; empty when it declares none.
	virtual StringName get_global_name() const = 0;
	/// Whether `p_script` is this script or one of the scripts it extends.
	virtual bool inherits_script(const Ref<Script> &p_script) const = 0;
	/// The engine class the script's instances must be; empty when the script cannot tell.
	virtual StringName get_instance_base_type() const = 0;
	/// Makes the instance of this script for the object (the object owns it).
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	/// Makes a placeholder instance for the object, or gives null.
	virtual PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) = 0;
	/// Whether the object carries an instance of this script.
	virtual bool instance_has(const Object *p_this) const = 0;
	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	/// Recompiles the script.
	virtual Error reload(bool p_keep_state = false) = 0;
	/// This script's own methods; callers walk the base scripts themselves.
	virtual bool has_method(const StringName &p_method) const = 0;
	virtual bool has_static_method(const StringName &p_method) const = 0;
	/// The number of arguments in `get_method_info`'s answer; `r_is_valid` false and 0 when
	/// that answer is the empty description (identifier 0, no name).
	virtual int get_script_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;
	/// The description of one of the script's methods; empty (identifier 0, no name) when
	/// there is no such method.
	virtual MethodInfo get_method_info(const StringName &p_method) const = 0;
	virtual bool is_tool() const = 0;
	virtual bool is_valid() const = 0;
	virtual bool is_abstract() const = 0;
	virtual ScriptLanguage *get_language() const = 0;
	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	/// Appends the signals the script declares.
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;
	/// Stores the default of an exported property; false when there is none.
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const = 0;
	/// Refreshes the exported-property information.
	virtual void update_exports() = 0;
	/// Appends the script's methods.
	virtual void get_script_method_list(List<MethodInfo> *r_list) const = 0;
	/// Appends the script's properties.
	virtual void get_script_property_list(List<PropertyInfo> *r_list) const = 0;
	/// The source line of a member; -1 when it has none.
	virtual int get_member_line(const StringName &p_member) const = 0;
	/// Fills in the script's constants.
	virtual void get_constants(HashMap<StringName, Variant> *r_constants) = 0;
	/// Fills in the names of the script's members.
	virtual void get_members(HashSet<StringName> *r_members) = 0;
	/// True switches the script's placeholder instances to fallback mode.
	virtual bool is_placeholder_fallback_enabled() const = 0;
	/// The remote-call configuration of the script.
	virtual Variant get_rpc_config() const = 0;

	/// The script a Variant holds: its object when that object is live and is a Script,
	/// otherwise null.
	static Ref<Script> from_variant(const Variant &p_value);
};

// One script language. Created by its module, registered with ScriptServer, started by `init`
// and stopped by `finish`; nothing here destroys it. Added to the registry with parent Object;
// scripts see only its ScriptNameCasing constants.
class ScriptLanguage : public Object {
	NMCLASS(ScriptLanguage, Object);

protected:
	static void _bind_methods();

public:
	/// One frame of a script call stack.
	struct StackInfo {
		String file;
		String func;
		int32_t line = 0;
	};

	/// An error that `validate` found.
	struct ScriptError {
		String path;
		int32_t line = -1;
		int32_t column = -1;
		String message;
	};

	/// A warning that `validate` found.
	struct Warning {
		int32_t start_line = -1;
		int32_t end_line = -1;
		int32_t code = 0;
		String string_code;
		String message;
	};

	/// A script template the language ships with.
	struct BuiltInTemplate {
		String inherit = "Object";
		String name;
		String description;
		String content;
		int32_t id = 0;
		int32_t origin = 0;
	};

	enum LookupResultType : int32_t {
		LOOKUP_RESULT_SCRIPT_LOCATION,
		LOOKUP_RESULT_CLASS,
		LOOKUP_RESULT_CLASS_CONSTANT,
		LOOKUP_RESULT_CLASS_PROPERTY,
		LOOKUP_RESULT_CLASS_METHOD,
		LOOKUP_RESULT_CLASS_SIGNAL,
		LOOKUP_RESULT_CLASS_ENUM,
		LOOKUP_RESULT_CLASS_TBD_GLOBALSCOPE,
		LOOKUP_RESULT_CLASS_ANNOTATION,
		LOOKUP_RESULT_LOCAL_CONSTANT,
		LOOKUP_RESULT_LOCAL_VARIABLE,
		LOOKUP_RESULT_MAX,
	};

	/// What `lookup_code` found for a symbol.
	struct CodeLookupResult {
		LookupResultType type = LOOKUP_RESULT_SCRIPT_LOCATION;
		String class_name;
		String class_member;
		String description;
		bool is_deprecated = false;
		String deprecated_message;
		bool is_experimental = false;
		String experimental_message;
		String doc_type;
		String enumeration;
		bool is_bitfield = false;
		String value;
		Ref<Script> script;
		String script_path;
		int32_t location = -1;
	};

	/// One function's profiling figures.
	struct ProfilingInfo {
		StringName signature;
		uint64_t call_count = 0;
		uint64_t total_time = 0;
		uint64_t self_time = 0;
		uint64_t internal_time = 0;
	};

	enum ScriptNameCasing : int32_t {
		SCRIPT_NAME_CASING_AUTO,
		SCRIPT_NAME_CASING_PASCAL_CASE,
		SCRIPT_NAME_CASING_SNAKE_CASE,
		SCRIPT_NAME_CASING_KEBAB_CASE,
		SCRIPT_NAME_CASING_CAMEL_CASE,
	};

	enum CodeCompletionKind : int32_t {
		CODE_COMPLETION_KIND_CLASS,
		CODE_COMPLETION_KIND_FUNCTION,
		CODE_COMPLETION_KIND_SIGNAL,
		CODE_COMPLETION_KIND_VARIABLE,
		CODE_COMPLETION_KIND_MEMBER,
		CODE_COMPLETION_KIND_ENUM,
		CODE_COMPLETION_KIND_CONSTANT,
		CODE_COMPLETION_KIND_NODE_PATH,
		CODE_COMPLETION_KIND_FILE_PATH,
		CODE_COMPLETION_KIND_PLAIN_TEXT,
		CODE_COMPLETION_KIND_MAX,
	};

	/// Where a completion candidate comes from; a smaller location ranks earlier.
	enum CodeCompletionLocation : int32_t {
		LOCATION_LOCAL = 0,
		LOCATION_PARENT_MASK = 1 << 8,
		LOCATION_OTHER_USER_CODE = 1 << 9,
		LOCATION_OTHER = 1 << 10,
	};

	/// One code-completion candidate, with its ranking against the text typed so far.
	/// `characteristics` is an Array: a copy of an option shares its cached list with the
	/// original until `clear_characteristics` gives the copy its own.
	struct CodeCompletionOption {
		CodeCompletionKind kind = CODE_COMPLETION_KIND_PLAIN_TEXT;
		/// The text shown; `matches` index it.
		String display;
		String insert_text;
		Color font_color;
		Ref<Resource> icon;
		Variant default_value;
		/// The segments (start, length) of `display` that matched the base, in order.
		Vector<Pair<int, int>> matches;
		/// The value of `matches` when `characteristics` was last computed; (-1, -1) never
		/// occurs as a real segment, so a fresh option computes on first use.
		Vector<Pair<int, int>> characteristics_matches;
		int location = LOCATION_OTHER;

		CodeCompletionOption();
		CodeCompletionOption(const String &p_text, CodeCompletionKind p_kind, int p_location = LOCATION_OTHER);

		/// The ranking list against `p_base`: with an empty base, [location]; else [segment
		/// count, 0 when the first segment starts the display (else 1), case mismatches,
		/// location, first segment's start]. Recomputed only when `matches` changed since the
		/// last computation; the cached array itself is returned (shared, not a copy).
		Array get_option_characteristics(const String &p_base);
		/// Gives the option a new, empty cached list; the cache still counts as up to date.
		void clear_characteristics();
		/// The cached list; warns when `matches` changed since it was computed.
		Array get_option_cached_characteristics() const;
		/// The order the code editor sorts by: characteristics, then segments (earlier start,
		/// then longer length first), then natural case-insensitive display text.
		bool operator<(const CodeCompletionOption &p_other) const;

	private:
		Array characteristics;
	};

	virtual String get_name() const = 0;
	/// Called once, after the global script classes are loaded.
	virtual void init() = 0;
	/// The name of this language's Script class; unique among registered languages.
	virtual String get_type() const = 0;
	/// The source-file extension; unique among registered languages.
	virtual String get_extension() const = 0;
	/// Called once at shut-down.
	virtual void finish() = 0;

	virtual Vector<String> get_reserved_words() const = 0;
	virtual bool is_control_flow_keyword(const String &p_string) const = 0;
	virtual Vector<String> get_comment_delimiters() const = 0;
	virtual Vector<String> get_doc_comment_delimiters() const = 0;
	virtual Vector<String> get_string_delimiters() const = 0;
	virtual Ref<Script> make_template(const String &p_template, const String &p_class_name, const String &p_base_class_name) const = 0;
	virtual Vector<BuiltInTemplate> get_built_in_templates(const StringName &p_object) = 0;
	virtual bool is_using_templates() = 0;
	/// True when the code is valid; each out list may be null.
	virtual bool validate(const String &p_script, const String &p_path = "", List<String> *r_functions = nullptr, List<ScriptError> *r_errors = nullptr, List<Warning> *r_warnings = nullptr, HashSet<int> *r_safe_lines = nullptr) const = 0;
	virtual String validate_path(const String &p_path) const = 0;
	/// A new empty script of this language.
	virtual Script *create_script() const = 0;
	virtual bool has_named_classes() const = 0;
	virtual bool supports_builtin_mode() const = 0;
	virtual bool supports_documentation() const = 0;
	virtual bool can_inherit_from_file() const = 0;
	virtual int find_function(const String &p_function, const String &p_code) const = 0;
	virtual String make_function(const String &p_class, const String &p_name, const Vector<String> &p_args) const = 0;
	virtual bool can_make_function() const = 0;
	virtual Error open_in_external_editor(const Ref<Script> &p_script, int p_line, int p_column) = 0;
	virtual bool overrides_external_editor() = 0;
	virtual ScriptNameCasing preferred_file_name_casing() const = 0;
	/// Fills the completion candidates for the code at its cursor.
	virtual Error complete_code(const String &p_code, const String &p_path, Object *p_owner, List<CodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) = 0;
	virtual Error lookup_code(const String &p_code, const String &p_symbol, const String &p_path, Object *p_owner, CodeLookupResult &r_result) = 0;
	virtual void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const = 0;
	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) = 0;
	virtual void add_named_global_constant(const StringName &p_name, const Variant &p_value) = 0;
	virtual void remove_named_global_constant(const StringName &p_name) = 0;

	/// Called on a thread before it may run scripts, and before it stops.
	virtual void thread_enter() = 0;
	virtual void thread_exit() = 0;

	/// The text of the error the debugger stopped on.
	virtual String debug_get_error() const = 0;
	virtual int debug_get_stack_level_count() const = 0;
	virtual int debug_get_stack_level_line(int p_level) const = 0;
	virtual String debug_get_stack_level_function(int p_level) const = 0;
	virtual String debug_get_stack_level_source(int p_level) const = 0;
	/// Limits of -1 mean none.
	virtual void debug_get_stack_level_locals(int p_level, List<String> *r_locals, List<Variant> *r_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual void debug_get_stack_level_members(int p_level, List<String> *r_members, List<Variant> *r_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) = 0;
	virtual void debug_get_globals(List<String> *r_globals, List<Variant> *r_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	/// The current script call stack, most recent call first.
	virtual Vector<StackInfo> debug_get_current_stack_info() = 0;

	virtual void reload_all_scripts() = 0;
	virtual void reload_scripts(const Array &p_scripts, bool p_soft_reload) = 0;
	virtual void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) = 0;
	virtual void get_recognized_extensions(List<String> *r_extensions) const = 0;
	virtual void get_public_functions(List<MethodInfo> *r_functions) const = 0;
	virtual void get_public_constants(List<Pair<String, Variant>> *r_constants) const = 0;
	virtual void get_public_annotations(List<MethodInfo> *r_annotations) const = 0;

	virtual void profiling_start() = 0;
	virtual void profiling_stop() = 0;
	virtual void profiling_set_save_native_calls(bool p_enable) = 0;
	/// Both answer the number of entries written, at most `p_info_max`.
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) = 0;
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) = 0;

	/// Called on every registered language once per main-loop iteration.
	virtual void frame() = 0;

	/// Whether a script type name belongs to this language.
	virtual bool handles_global_class_type(const String &p_type) const = 0;
	/// The global class name declared by the script at the path, empty if none; each out
	/// value may be null.
	virtual String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr, bool *r_is_abstract = nullptr, bool *r_is_tool = nullptr) const = 0;
};

VARIANT_ENUM_CAST(ScriptLanguage::ScriptNameCasing);

#include "core/object/script_backtrace.h"
#include "core/object/script_server.h"
