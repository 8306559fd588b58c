/*
 * Declares two adapter classes, each built from two matching halves: the virtuals an
 * implementation can answer, and the overrides the engine calls. Control enters through an
 * override, passes to the virtual of the same name, and returns through the override, which
 * converts the answer. The two signatures differ where an override has output parameters or uses
 * engine structs: those cross as a Dictionary, a typed array or a wrapped pointer. Adding an
 * operation therefore takes a virtual here, an override here and a body that joins them, and a
 * changed answer format has to be changed in that body too.
 */
#pragma once

// ScriptExtension and ScriptLanguageExtension: the Script and the ScriptLanguage that a native
// extension (or a script) subclasses to supply a script language of its own. Each operation
// the base declares is forwarded to an overridable virtual named like it with a leading
// underscore ("_can_instantiate", "_get_name", ...): a script attached to the object answers
// first, then the extension class the object was made from (looked up once per object by the
// virtual's name and the compatibility hash of its description). When neither answers, a
// required virtual is reported once per process and the operation answers its default (false,
// 0, null, an empty value). Both classes are registered as virtual classes. Neither registers
// a method or a virtual with the class registry (ScriptLanguageExtension binds only the
// constants of three enumerations): an extension class is matched to the virtuals by name and
// compatibility hash alone, and each virtual's description comes from its declaration
// (`_nmvirtual_<name>_get_method_info()`).

#include "core/extension/nmextension_ptr.h"
#include "core/object/nmvirtual.h"
#include "core/object/script_language.h"
#include "core/variant/typed_array.h"

// Ties ProfilingInfo to the name its wrapped pointer goes by. It stands ahead of the classes
// because the two profiling data virtuals below use NMExtensionPtr<ScriptLanguage::ProfilingInfo>
// in their signatures.
NMEXTENSION_PTR_NAME(ScriptLanguage::ProfilingInfo, "ScriptLanguageExtensionProfilingInfo");

// Stands for one script whose behaviour lives elsewhere: it declares no data members of its own
// for source, methods or properties, and each question about them goes to a virtual. The base
// class is called on explicitly in one place, the argument count.
class ScriptExtension : public Script {
	NMCLASS(ScriptExtension, Script);

	NMVIRTUAL(bool(), _editor_can_reload_from_file, NMVIRTUAL_REQUIRED);
	// Optional, so an implementation that keeps no record of its placeholders can leave it out
	// without a report.
	NMVIRTUAL(void(NMExtensionPtr<void>), _placeholder_erased, 0);
	NMVIRTUAL(bool(), _can_instantiate, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Ref<Script>(), _get_base_script, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(StringName(), _get_global_name, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(Ref<Script>), _inherits_script, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(StringName(), _get_instance_base_type, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Declared const although instance_create() is not. The answer is an address whose type is
	// lost on the way, and the override casts it to a ScriptInstance.
	NMVIRTUAL(NMExtensionPtr<void>(Object *), _instance_create, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(NMExtensionPtr<void>(Object *), _placeholder_instance_create, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const Object *), _instance_has, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _has_source_code, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(), _get_source_code, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(const String &), _set_source_code, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Error(bool), _reload, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const StringName &), _has_method, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const StringName &), _has_static_method, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Optional, and typed as a Variant where the override returns an int, which leaves room for an
	// answer that means no count is known.
	NMVIRTUAL(Variant(const StringName &), _get_script_method_argument_count, NMVIRTUAL_CONST);
	NMVIRTUAL(Dictionary(const StringName &), _get_method_info, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _is_tool, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _is_valid, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Optional: a language without abstract classes can leave it out, and its scripts then count
	// as not abstract.
	NMVIRTUAL(bool(), _is_abstract, NMVIRTUAL_CONST);
	NMVIRTUAL(ScriptLanguage *(), _get_language, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const StringName &), _has_script_signal, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Each Dictionary describes one signal in the form MethodInfo::from_dict() reads, the same
	// form that _get_script_method_list uses for methods.
	NMVIRTUAL(TypedArray<Dictionary>(), _get_script_signal_list, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Has to agree with _get_property_default_value, which is asked only after this one has
	// answered true. A property that has a default but is denied here is reported as having none.
	NMVIRTUAL(bool(const StringName &), _has_property_default_value, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Variant(const StringName &), _get_property_default_value, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _update_exports, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(TypedArray<Dictionary>(), _get_script_method_list, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// The Dictionaries here follow PropertyInfo::from_dict() and not the method form used by the
	// two lists above.
	NMVIRTUAL(TypedArray<Dictionary>(), _get_script_property_list, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(int(const StringName &), _get_member_line, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Maps each constant's name to its value, and the keys are converted to StringName on the way
	// out.
	NMVIRTUAL(Dictionary(), _get_constants, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(TypedArray<StringName>(), _get_members, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _is_placeholder_fallback_enabled, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Variant(), _get_rpc_config, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);

public:
	bool editor_can_reload_from_file() override;
	void placeholder_erased(PlaceHolderScriptInstance *p_placeholder) override;
	bool can_instantiate() const override;
	Ref<Script> get_base_script() const override;
	StringName get_global_name() const override;
	bool inherits_script(const Ref<Script> &p_script) const override;
	StringName get_instance_base_type() const override;
	// The pointer is handed to the caller exactly as the implementation supplied it. Nothing in
	// this class records or frees it.
	ScriptInstance *instance_create(Object *p_this) override;
	PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override;
	String get_source_code() const override;
	void set_source_code(const String &p_code) override;
	Error reload(bool p_keep_state = false) override;
	bool has_method(const StringName &p_method) const override;
	bool has_static_method(const StringName &p_method) const override;
	// r_is_valid may be null. When it is passed, the count should be used only if the flag came
	// back true.
	int get_script_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override;
	bool is_valid() const override;
	bool is_abstract() const override;
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	// r_value is written only when the result is true.
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	void update_exports() override;
	void get_script_method_list(List<MethodInfo> *r_list) const override;
	void get_script_property_list(List<PropertyInfo> *r_list) const override;
	int get_member_line(const StringName &p_member) const override;
	void get_constants(HashMap<StringName, Variant> *r_constants) override;
	void get_members(HashSet<StringName> *r_members) override;
	bool is_placeholder_fallback_enabled() const override;
	Variant get_rpc_config() const override;

protected:
	// Has nothing to bind. Declaring it still matters, as it hides a static function of the same
	// name in a base class, so that ScriptExtension::_bind_methods doesn't resolve to the
	// inherited one.
	static void _bind_methods() {}
};

// Stands for the language as a whole: its life cycle, editor support, debugger, profiler and
// global classes. The groups of virtuals don't depend on each other here, and no order of calls
// between them, such as init() before the others, is enforced by the overrides.
class ScriptLanguageExtension : public ScriptLanguage {
	NMCLASS(ScriptLanguageExtension, ScriptLanguage);

	NMVIRTUAL(String(), _get_name, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _init, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(), _get_type, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(), _get_extension, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _finish, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Vector<String>(), _get_reserved_words, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const String &), _is_control_flow_keyword, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Vector<String>(), _get_comment_delimiters, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Optional, unlike the ordinary comment and string delimiters around it. A language without
	// documentation comments can skip it and yields an empty list.
	NMVIRTUAL(Vector<String>(), _get_doc_comment_delimiters, NMVIRTUAL_CONST);
	NMVIRTUAL(Vector<String>(), _get_string_delimiters, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Ref<Script>(const String &, const String &, const String &), _make_template, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Each Dictionary needs "inherit", "name", "description", "content", "id" and "origin", or it
	// is left out of the result.
	NMVIRTUAL(TypedArray<Dictionary>(const StringName &), _get_built_in_templates, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _is_using_templates, NMVIRTUAL_REQUIRED);
	// The two strings are the source and its path. The four booleans say, in this order, whether
	// functions, errors, warnings and safe lines are wanted. The answer must hold "valid" and may
	// hold "functions", "errors", "warnings" and "safe_lines".
	NMVIRTUAL(Dictionary(const String &, const String &, bool, bool, bool, bool), _validate, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(const String &), _validate_path, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Returns a raw Object and no reference, so the override gives its caller a raw Script pointer
	// and takes no reference itself.
	NMVIRTUAL(Object *(), _create_script, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _has_named_classes, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _supports_builtin_mode, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _supports_documentation, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _can_inherit_from_file, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(int(const String &, const String &), _find_function, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(const String &, const String &, const Vector<String> &), _make_function, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _can_make_function, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Error(const Ref<Script> &, int, int), _open_in_external_editor, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(), _overrides_external_editor, NMVIRTUAL_REQUIRED);
	// Optional, and the one virtual in this class whose fallback is a named enumerator.
	NMVIRTUAL(ScriptLanguage::ScriptNameCasing(), _preferred_file_name_casing, NMVIRTUAL_CONST);
	// The answer needs "result", "force" and "call_hint", with "options" as an optional array.
	// Each option must have "kind", "display", "insert_text", "font_color", "icon",
	// "default_value" and "location", and may have "matches", a flat list of integers of even
	// length.
	NMVIRTUAL(Dictionary(const String &, const String &, Object *), _complete_code, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// The answer needs "result" and "type". The other keys, among them "class_name", "script" and
	// "location", may be left out where they don't apply.
	NMVIRTUAL(Dictionary(const String &, const String &, const String &, Object *), _lookup_code, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Returns the complete new text and not just the lines in the given range, because the
	// override assigns the answer over the old text.
	NMVIRTUAL(String(const String &, int, int), _auto_indent_code, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(const StringName &, const Variant &), _add_global_constant, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(const StringName &, const Variant &), _add_named_global_constant, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(const StringName &), _remove_named_global_constant, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _thread_enter, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _thread_exit, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(), _debug_get_error, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(int(), _debug_get_stack_level_count, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(int(int), _debug_get_stack_level_line, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(int), _debug_get_stack_level_function, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(int), _debug_get_stack_level_source, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Answers the names under "locals" and the values under "values", in matching order. The
	// members and globals virtuals work alike, with "members" and "globals" as the key for the
	// names.
	NMVIRTUAL(Dictionary(int, int, int), _debug_get_stack_level_locals, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Dictionary(int, int, int), _debug_get_stack_level_members, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(NMExtensionPtr<void>(int), _debug_get_stack_level_instance, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Dictionary(int, int), _debug_get_globals, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(String(int, const String &, int, int), _debug_parse_stack_level_expression, NMVIRTUAL_REQUIRED);
	// Each Dictionary is one stack frame and needs "file", "func" and "line".
	NMVIRTUAL(TypedArray<Dictionary>(), _debug_get_current_stack_info, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _reload_all_scripts, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(const Array &, bool), _reload_scripts, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(const Ref<Script> &, bool), _reload_tool_script, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(Vector<String>(), _get_recognized_extensions, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(TypedArray<Dictionary>(), _get_public_functions, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// Unlike _get_constants above, this is not a map from name to value: the keys are the integers
	// 0, 1, 2 and so on, and each value is a Dictionary with "name" and "value".
	NMVIRTUAL(Dictionary(), _get_public_constants, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(TypedArray<Dictionary>(), _get_public_annotations, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _profiling_start, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _profiling_stop, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(bool), _profiling_set_save_native_calls, NMVIRTUAL_REQUIRED);
	// Fills an array the caller owns. The second argument is its capacity, and the answer is the
	// number of entries filled.
	NMVIRTUAL(int(NMExtensionPtr<ScriptLanguage::ProfilingInfo>, int), _profiling_get_accumulated_data, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(int(NMExtensionPtr<ScriptLanguage::ProfilingInfo>, int), _profiling_get_frame_data, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(void(), _frame, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const String &), _handles_global_class_type, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	// "name" is needed for the answer to count. "base_type", "icon_path", "is_abstract" and
	// "is_tool" are each optional.
	NMVIRTUAL(Dictionary(const String &), _get_global_class_name, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);

public:
	String get_name() const override;
	void init() override;
	String get_type() const override;
	String get_extension() const override;
	void finish() override;
	Vector<String> get_reserved_words() const override;
	bool is_control_flow_keyword(const String &p_string) const override;
	Vector<String> get_comment_delimiters() const override;
	Vector<String> get_doc_comment_delimiters() const override;
	Vector<String> get_string_delimiters() const override;
	Ref<Script> make_template(const String &p_template, const String &p_class_name, const String &p_base_class_name) const override;
	Vector<BuiltInTemplate> get_built_in_templates(const StringName &p_object) override;
	bool is_using_templates() override;
	// Leaving the list arguments at null gives a plain yes-or-no check, and the implementation is
	// told that it need not gather details.
	bool validate(const String &p_script, const String &p_path = "", List<String> *r_functions = nullptr, List<ScriptError> *r_errors = nullptr, List<Warning> *r_warnings = nullptr, HashSet<int> *r_safe_lines = nullptr) const override;
	String validate_path(const String &p_path) const override;
	Script *create_script() const override;
	bool has_named_classes() const override;
	bool supports_builtin_mode() const override;
	bool supports_documentation() const override;
	bool can_inherit_from_file() const override;
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const Vector<String> &p_args) const override;
	bool can_make_function() const override;
	Error open_in_external_editor(const Ref<Script> &p_script, int p_line, int p_column) override;
	bool overrides_external_editor() override;
	ScriptNameCasing preferred_file_name_casing() const override;
	Error complete_code(const String &p_code, const String &p_path, Object *p_owner, List<CodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) override;
	Error lookup_code(const String &p_code, const String &p_symbol, const String &p_path, Object *p_owner, CodeLookupResult &r_result) override;
	// p_code is both input and output: the caller's string holds the new text after the call.
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	void add_named_global_constant(const StringName &p_name, const Variant &p_value) override;
	void remove_named_global_constant(const StringName &p_name) override;
	void thread_enter() override;
	void thread_exit() override;
	String debug_get_error() const override;
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	// Either list may be null if the caller wants only the names or only the values. The defaults
	// of -1 reach the virtual unchanged, so an implementation must be ready for them.
	void debug_get_stack_level_locals(int p_level, List<String> *r_locals, List<Variant> *r_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *r_members, List<Variant> *r_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	ScriptInstance *debug_get_stack_level_instance(int p_level) override;
	void debug_get_globals(List<String> *r_globals, List<Variant> *r_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override;
	Vector<StackInfo> debug_get_current_stack_info() override;
	void reload_all_scripts() override;
	void reload_scripts(const Array &p_scripts, bool p_soft_reload) override;
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override;
	void get_recognized_extensions(List<String> *r_extensions) const override;
	void get_public_functions(List<MethodInfo> *r_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *r_constants) const override;
	void get_public_annotations(List<MethodInfo> *r_annotations) const override;
	void profiling_start() override;
	void profiling_stop() override;
	void profiling_set_save_native_calls(bool p_enable) override;
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override;
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override;
	void frame() override;
	bool handles_global_class_type(const String &p_type) const override;
	// Only the path is needed. An empty result means that no global class name was answered for
	// it, and the outputs are then as the caller left them.
	String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr, bool *r_is_abstract = nullptr, bool *r_is_tool = nullptr) const override;

protected:
	/// Binds the lookup-result, completion-location and completion-kind constants, each filed
	/// under its enumeration; no method.
	static void _bind_methods();
};
