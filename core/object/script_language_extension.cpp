/*
 * Carries engine calls on a Script or a ScriptLanguage over to the virtuals an implementation
 * fills in, and turns the loosely typed answers back into engine types. Simple values travel
 * straight through the out-argument of the `_nmvirtual_..._call` helpers. Structured answers
 * arrive as Dictionaries or arrays and are unpacked key by key: an entry lacking a needed key is
 * skipped, and an answer lacking its main key is refused as a whole. Output lists, maps and sets
 * are added to and not cleared first. No answer is kept between calls, so asking twice asks the
 * implementation twice.
 */
#include "core/object/script_language_extension.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/placeholder_script_instance.h"
#include "core/object/script_instance.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

// Each operation forwards to its overridable virtual: the result starts at the operation's
// default, and stays there when neither a script nor the extension answers.

// Each Dictionary of an answer turned into a method description and appended, in order.
static void script_language_extension_append_methods(const TypedArray<Dictionary> &p_answer, List<MethodInfo> *r_list) {
	// Appends without clearing, so a list that already holds two entries holds five after an
	// answer of three. When the virtual wasn't answered, p_answer is empty and the list stays as
	// it was. r_list is dereferenced for each entry, so callers must pass a real list.
	for (int i = 0; i < p_answer.size(); i++) {
		r_list->push_back(MethodInfo::from_dict(p_answer[i]));
	}
}

// ScriptExtension

bool ScriptExtension::editor_can_reload_from_file() {
	bool ret = false;
	_nmvirtual__editor_can_reload_from_file_call(ret);
	return ret;
}

// The instance crosses as an untyped pointer, so the implementation has to know by itself that the
// address is that of a PlaceHolderScriptInstance. There is no result to read back.
void ScriptExtension::placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {
	_nmvirtual__placeholder_erased_call(NMExtensionPtr<void>(p_placeholder));
}

bool ScriptExtension::can_instantiate() const {
	bool ret = false;
	_nmvirtual__can_instantiate_call(ret);
	return ret;
}

Ref<Script> ScriptExtension::get_base_script() const {
	Ref<Script> ret;
	_nmvirtual__get_base_script_call(ret);
	return ret;
}

StringName ScriptExtension::get_global_name() const {
	StringName ret;
	_nmvirtual__get_global_name_call(ret);
	return ret;
}

bool ScriptExtension::inherits_script(const Ref<Script> &p_script) const {
	bool ret = false;
	_nmvirtual__inherits_script_call(p_script, ret);
	return ret;
}

StringName ScriptExtension::get_instance_base_type() const {
	StringName ret;
	_nmvirtual__get_instance_base_type_call(ret);
	return ret;
}

// The answer comes back as a bare address, and a static_cast from void checks nothing. The
// implementation must therefore return the address of a ScriptInstance itself, not of another
// object that holds one. A null answer stays null through the cast.
ScriptInstance *ScriptExtension::instance_create(Object *p_this) {
	NMExtensionPtr<void> ret;
	_nmvirtual__instance_create_call(p_this, ret);
	return static_cast<ScriptInstance *>(ret.data);
}

// The same rule as in instance_create() holds, with a different class: the address must be that of
// a PlaceHolderScriptInstance, although the virtual's own type says no more than void.
PlaceHolderScriptInstance *ScriptExtension::placeholder_instance_create(Object *p_this) {
	NMExtensionPtr<void> ret;
	_nmvirtual__placeholder_instance_create_call(p_this, ret);
	return static_cast<PlaceHolderScriptInstance *>(ret.data);
}

bool ScriptExtension::instance_has(const Object *p_this) const {
	bool ret = false;
	_nmvirtual__instance_has_call(p_this, ret);
	return ret;
}

bool ScriptExtension::has_source_code() const {
	bool ret = false;
	_nmvirtual__has_source_code_call(ret);
	return ret;
}

String ScriptExtension::get_source_code() const {
	String ret;
	_nmvirtual__get_source_code_call(ret);
	return ret;
}

void ScriptExtension::set_source_code(const String &p_code) {
	_nmvirtual__set_source_code_call(p_code);
}

// Starts at OK, so an error reaches the caller only when an implementation answered one.
Error ScriptExtension::reload(bool p_keep_state) {
	Error ret = OK;
	_nmvirtual__reload_call(p_keep_state, ret);
	return ret;
}

bool ScriptExtension::has_method(const StringName &p_method) const {
	bool ret = false;
	_nmvirtual__has_method_call(p_method, ret);
	return ret;
}

bool ScriptExtension::has_static_method(const StringName &p_method) const {
	bool ret = false;
	_nmvirtual__has_static_method_call(p_method, ret);
	return ret;
}

// The answer is a Variant so that an implementation can decline to give a count. An answer of 2
// returns 2 and marks the count as valid, while nil, or a float such as 2.0, is not taken and the
// base class decides instead.
int ScriptExtension::get_script_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	Variant ret;
	if (_nmvirtual__get_script_method_argument_count_call(p_method, ret) && ret.get_type() == Variant::INT) {
		// The flag is optional for the caller, so it is written only when a pointer was passed.
		if (r_is_valid) {
			*r_is_valid = true;
		}
		return ret.operator int();
	}
	// Reached when nothing answered or the answer was not an INT. The flag has not been touched
	// yet at this point, so the count and the flag both come from the base class and agree with
	// each other.
	return Script::get_script_method_argument_count(p_method, r_is_valid);
}

// A MethodInfo can't be the result of the virtual, so its description travels as a Dictionary and
// from_dict() rebuilds it. With no answer, from_dict() is handed an empty Dictionary.
MethodInfo ScriptExtension::get_method_info(const StringName &p_method) const {
	Dictionary ret;
	_nmvirtual__get_method_info_call(p_method, ret);
	return MethodInfo::from_dict(ret);
}

bool ScriptExtension::is_tool() const {
	bool ret = false;
	_nmvirtual__is_tool_call(ret);
	return ret;
}

bool ScriptExtension::is_valid() const {
	bool ret = false;
	_nmvirtual__is_valid_call(ret);
	return ret;
}

bool ScriptExtension::is_abstract() const {
	bool ret = false;
	_nmvirtual__is_abstract_call(ret);
	return ret;
}

ScriptLanguage *ScriptExtension::get_language() const {
	ScriptLanguage *ret = nullptr;
	_nmvirtual__get_language_call(ret);
	return ret;
}

bool ScriptExtension::has_script_signal(const StringName &p_signal) const {
	bool ret = false;
	_nmvirtual__has_script_signal_call(p_signal, ret);
	return ret;
}

void ScriptExtension::get_script_signal_list(List<MethodInfo> *r_signals) const {
	TypedArray<Dictionary> ret;
	_nmvirtual__get_script_signal_list_call(ret);
	script_language_extension_append_methods(ret, r_signals);
}

// Takes two virtuals to answer one question, since a property whose default is nil must be told
// apart from a property with no default. The first says whether there is a default, the second
// supplies it.
bool ScriptExtension::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	bool has = false;
	// Either half ends the query: the call's own result is false when nothing answered, and `has`
	// is false when the implementation said no. r_value keeps what the caller put in it in both
	// cases.
	if (!_nmvirtual__has_property_default_value_call(p_property, has) || !has) {
		return false;
	}
	// From here on the result is true whatever the second virtual does. If that one leaves `value`
	// alone, the caller receives nil as the default.
	Variant value;
	_nmvirtual__get_property_default_value_call(p_property, value);
	r_value = value;
	return true;
}

void ScriptExtension::update_exports() {
	_nmvirtual__update_exports_call();
}

void ScriptExtension::get_script_method_list(List<MethodInfo> *r_list) const {
	TypedArray<Dictionary> ret;
	_nmvirtual__get_script_method_list_call(ret);
	script_language_extension_append_methods(ret, r_list);
}

void ScriptExtension::get_script_property_list(List<PropertyInfo> *r_list) const {
	TypedArray<Dictionary> ret;
	_nmvirtual__get_script_property_list_call(ret);
	// Written out here because the shared helper builds MethodInfo entries, while this list holds
	// PropertyInfo, which has a from_dict() of its own.
	for (int i = 0; i < ret.size(); i++) {
		r_list->push_back(PropertyInfo::from_dict(ret[i]));
	}
}

int ScriptExtension::get_member_line(const StringName &p_member) const {
	int ret = 0;
	_nmvirtual__get_member_line_call(p_member, ret);
	return ret;
}

void ScriptExtension::get_constants(HashMap<StringName, Variant> *r_constants) {
	Dictionary ret;
	_nmvirtual__get_constants_call(ret);
	// Taking the keys as an Array lets the Dictionary be walked by index. The key is converted to
	// a StringName for the map, but the value is looked up with the key as it was answered: {"A":
	// 1, "B": 2} adds A with 1 and B with 2.
	const Array keys = ret.keys();
	for (int i = 0; i < keys.size(); i++) {
		r_constants->insert(keys[i].operator StringName(), ret[keys[i]]);
	}
}

void ScriptExtension::get_members(HashSet<StringName> *r_members) {
	TypedArray<StringName> ret;
	_nmvirtual__get_members_call(ret);
	// The target is a set, so a name that is answered twice, or that the caller's set already
	// holds, ends up there once.
	for (int i = 0; i < ret.size(); i++) {
		r_members->insert(ret[i].operator StringName());
	}
}

bool ScriptExtension::is_placeholder_fallback_enabled() const {
	bool ret = false;
	_nmvirtual__is_placeholder_fallback_enabled_call(ret);
	return ret;
}

Variant ScriptExtension::get_rpc_config() const {
	Variant ret;
	_nmvirtual__get_rpc_config_call(ret);
	return ret;
}

// ScriptLanguageExtension

// Files one constant of ScriptLanguage's enumeration `m_enum` under that enumeration's name.
#define SCRIPT_LANGUAGE_EXTENSION_BIND(m_enum, m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), StringName(#m_enum), #m_constant, ScriptLanguage::m_constant)

// Constants are filed under this class and not under ScriptLanguage, as the macro passes
// get_class_static(). The line for LOOKUP_RESULT_CLASS becomes a bind_integer_constant() call with
// "LookupResultType" as the enumeration, "LOOKUP_RESULT_CLASS" as the name and
// ScriptLanguage::LOOKUP_RESULT_CLASS as the value. The name and the value come from one token, so
// they can't drift apart, but an enumerator added to ScriptLanguage needs its own line here to be
// bound.
void ScriptLanguageExtension::_bind_methods() {
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_SCRIPT_LOCATION);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_CONSTANT);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_PROPERTY);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_METHOD);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_SIGNAL);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_ENUM);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_TBD_GLOBALSCOPE);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_CLASS_ANNOTATION);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_LOCAL_CONSTANT);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_LOCAL_VARIABLE);
	SCRIPT_LANGUAGE_EXTENSION_BIND(LookupResultType, LOOKUP_RESULT_MAX);

	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionLocation, LOCATION_LOCAL);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionLocation, LOCATION_PARENT_MASK);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionLocation, LOCATION_OTHER_USER_CODE);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionLocation, LOCATION_OTHER);

	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_CLASS);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_FUNCTION);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_SIGNAL);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_VARIABLE);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_MEMBER);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_ENUM);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_CONSTANT);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_NODE_PATH);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_FILE_PATH);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_PLAIN_TEXT);
	SCRIPT_LANGUAGE_EXTENSION_BIND(CodeCompletionKind, CODE_COMPLETION_KIND_MAX);
}

#undef SCRIPT_LANGUAGE_EXTENSION_BIND

String ScriptLanguageExtension::get_name() const {
	String ret;
	_nmvirtual__get_name_call(ret);
	return ret;
}

void ScriptLanguageExtension::init() {
	_nmvirtual__init_call();
}

String ScriptLanguageExtension::get_type() const {
	String ret;
	_nmvirtual__get_type_call(ret);
	return ret;
}

String ScriptLanguageExtension::get_extension() const {
	String ret;
	_nmvirtual__get_extension_call(ret);
	return ret;
}

void ScriptLanguageExtension::finish() {
	_nmvirtual__finish_call();
}

Vector<String> ScriptLanguageExtension::get_reserved_words() const {
	Vector<String> ret;
	_nmvirtual__get_reserved_words_call(ret);
	return ret;
}

bool ScriptLanguageExtension::is_control_flow_keyword(const String &p_string) const {
	bool ret = false;
	_nmvirtual__is_control_flow_keyword_call(p_string, ret);
	return ret;
}

Vector<String> ScriptLanguageExtension::get_comment_delimiters() const {
	Vector<String> ret;
	_nmvirtual__get_comment_delimiters_call(ret);
	return ret;
}

Vector<String> ScriptLanguageExtension::get_doc_comment_delimiters() const {
	Vector<String> ret;
	_nmvirtual__get_doc_comment_delimiters_call(ret);
	return ret;
}

Vector<String> ScriptLanguageExtension::get_string_delimiters() const {
	Vector<String> ret;
	_nmvirtual__get_string_delimiters_call(ret);
	return ret;
}

Ref<Script> ScriptLanguageExtension::make_template(const String &p_template, const String &p_class_name, const String &p_base_class_name) const {
	Ref<Script> ret;
	_nmvirtual__make_template_call(p_template, p_class_name, p_base_class_name, ret);
	return ret;
}

// Converts each answered Dictionary to a BuiltInTemplate. An unanswered virtual gives an empty
// vector.
Vector<ScriptLanguage::BuiltInTemplate> ScriptLanguageExtension::get_built_in_templates(const StringName &p_object) {
	TypedArray<Dictionary> ret;
	_nmvirtual__get_built_in_templates_call(p_object, ret);
	Vector<BuiltInTemplate> templates;
	for (int i = 0; i < ret.size(); i++) {
		const Dictionary d = ret[i];
		// The six keys are all needed. One missing key drops that template and the loop goes on
		// with the next, so three answers of which one has no "id" give two templates, still in
		// the order answered.
		CONTINUE_IF(!d.has("inherit"));
		CONTINUE_IF(!d.has("name"));
		CONTINUE_IF(!d.has("description"));
		CONTINUE_IF(!d.has("content"));
		CONTINUE_IF(!d.has("id"));
		CONTINUE_IF(!d.has("origin"));
		BuiltInTemplate entry;
		entry.inherit = d["inherit"];
		entry.name = d["name"];
		entry.description = d["description"];
		entry.content = d["content"];
		entry.id = d["id"];
		entry.origin = d["origin"];
		templates.push_back(entry);
	}
	return templates;
}

bool ScriptLanguageExtension::is_using_templates() {
	bool ret = false;
	_nmvirtual__is_using_templates_call(ret);
	return ret;
}

// Runs the implementation's check once and hands out the parts the caller asked for. The four
// lists may each be null: the virtual is told by four booleans which ones are wanted, so it can
// leave out the work for the rest.
bool ScriptLanguageExtension::validate(const String &p_script, const String &p_path, List<String> *r_functions, List<ScriptError> *r_errors, List<Warning> *r_warnings, HashSet<int> *r_safe_lines) const {
	Dictionary ret;
	_nmvirtual__validate_call(p_script, p_path, r_functions != nullptr, r_errors != nullptr, r_warnings != nullptr, r_safe_lines != nullptr, ret);
	// "valid" marks a usable answer. Without it the script counts as not valid and none of the
	// lists is touched, even if the answer has errors in it. An unanswered call ends here too, as
	// its Dictionary is empty.
	if (!ret.has("valid")) {
		return false;
	}
	// The pointer is tested again although the virtual was told what is wanted, because an
	// implementation may answer a part nobody asked for.
	if (r_functions && ret.has("functions")) {
		const Vector<String> functions = ret["functions"];
		for (const String &function : functions) {
			r_functions->push_back(function);
		}
	}
	if (r_errors && ret.has("errors")) {
		const Array errors = ret["errors"];
		for (int i = 0; i < errors.size(); i++) {
			const Dictionary err = errors[i];
			// Line, column and message are needed for an error to be reported. An entry such as
			// {"line": 4, "message": "x"} is left out, for it has no column. Dropping entries has
			// no effect on the returned validity, which is read from "valid" alone.
			CONTINUE_IF(!err.has("line"));
			CONTINUE_IF(!err.has("column"));
			CONTINUE_IF(!err.has("message"));
			ScriptError error;
			// The path is the one optional key of an error. When it is absent, error.path keeps
			// the value a new ScriptError starts with.
			if (err.has("path")) {
				error.path = err["path"];
			}
			error.line = err["line"];
			error.column = err["column"];
			error.message = err["message"];
			r_errors->push_back(error);
		}
	}
	if (r_warnings && ret.has("warnings")) {
		const Array warnings = ret["warnings"];
		for (int i = 0; i < warnings.size(); i++) {
			const Dictionary warn = warnings[i];
			// Unlike an error, a warning spans lines and has two codes, and all five keys must be
			// present or the entry is skipped.
			CONTINUE_IF(!warn.has("start_line"));
			CONTINUE_IF(!warn.has("end_line"));
			CONTINUE_IF(!warn.has("code"));
			CONTINUE_IF(!warn.has("string_code"));
			CONTINUE_IF(!warn.has("message"));
			Warning warning;
			warning.start_line = warn["start_line"];
			warning.end_line = warn["end_line"];
			warning.code = warn["code"];
			warning.string_code = warn["string_code"];
			warning.message = warn["message"];
			r_warnings->push_back(warning);
		}
	}
	if (r_safe_lines && ret.has("safe_lines")) {
		const PackedInt32Array safe_lines = ret["safe_lines"];
		// Lines go into a set, so an answer of 3, 3 and 7 adds 3 and 7.
		for (int32_t line : safe_lines) {
			r_safe_lines->insert(line);
		}
	}
	return ret["valid"];
}

String ScriptLanguageExtension::validate_path(const String &p_path) const {
	String ret;
	_nmvirtual__validate_path_call(p_path, ret);
	return ret;
}

// The virtual is typed to return a plain Object, so the cast is what ensures that callers get a
// Script: an object of another class comes back as null, as does a missing answer.
Script *ScriptLanguageExtension::create_script() const {
	Object *ret = nullptr;
	_nmvirtual__create_script_call(ret);
	return Object::cast_to<Script>(ret);
}

bool ScriptLanguageExtension::has_named_classes() const {
	bool ret = false;
	_nmvirtual__has_named_classes_call(ret);
	return ret;
}

bool ScriptLanguageExtension::supports_builtin_mode() const {
	bool ret = false;
	_nmvirtual__supports_builtin_mode_call(ret);
	return ret;
}

bool ScriptLanguageExtension::supports_documentation() const {
	bool ret = false;
	_nmvirtual__supports_documentation_call(ret);
	return ret;
}

bool ScriptLanguageExtension::can_inherit_from_file() const {
	bool ret = false;
	_nmvirtual__can_inherit_from_file_call(ret);
	return ret;
}

int ScriptLanguageExtension::find_function(const String &p_function, const String &p_code) const {
	int ret = 0;
	_nmvirtual__find_function_call(p_function, p_code, ret);
	return ret;
}

String ScriptLanguageExtension::make_function(const String &p_class, const String &p_name, const Vector<String> &p_args) const {
	String ret;
	_nmvirtual__make_function_call(p_class, p_name, p_args, ret);
	return ret;
}

bool ScriptLanguageExtension::can_make_function() const {
	bool ret = false;
	_nmvirtual__can_make_function_call(ret);
	return ret;
}

Error ScriptLanguageExtension::open_in_external_editor(const Ref<Script> &p_script, int p_line, int p_column) {
	Error ret = OK;
	_nmvirtual__open_in_external_editor_call(p_script, p_line, p_column, ret);
	return ret;
}

bool ScriptLanguageExtension::overrides_external_editor() {
	bool ret = false;
	_nmvirtual__overrides_external_editor_call(ret);
	return ret;
}

// The starting value is a real choice and not an empty one: a language that doesn't override this
// optional virtual gets snake case.
ScriptLanguage::ScriptNameCasing ScriptLanguageExtension::preferred_file_name_casing() const {
	ScriptNameCasing ret = SCRIPT_NAME_CASING_SNAKE_CASE;
	_nmvirtual__preferred_file_name_casing_call(ret);
	return ret;
}

// Unpacks a single Dictionary into three outputs and a result code. "result", "force" and
// "call_hint" are needed for the implementation's code to be returned, while "options" may be
// absent. r_options may be null, in which case the options are ignored.
Error ScriptLanguageExtension::complete_code(const String &p_code, const String &p_path, Object *p_owner, List<CodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) {
	Dictionary ret;
	_nmvirtual__complete_code_call(p_code, p_path, p_owner, ret);
	// Nothing has been written to the outputs yet, so an unanswered call leaves the caller's
	// options, flag and hint unchanged.
	if (!ret.has("result")) {
		return ERR_UNAVAILABLE;
	}
	if (r_options && ret.has("options")) {
		const Array options = ret["options"];
		for (int i = 0; i < options.size(); i++) {
			const Dictionary op = options[i];
			CodeCompletionOption option;
			// Checks and assignments alternate here, which is harmless to the caller: the option
			// is a local, and it joins the list only after the last check. A key missing at any
			// step drops this option alone.
			CONTINUE_IF(!op.has("kind"));
			option.kind = CodeCompletionKind(op["kind"].operator int());
			CONTINUE_IF(!op.has("display"));
			option.display = op["display"];
			CONTINUE_IF(!op.has("insert_text"));
			option.insert_text = op["insert_text"];
			CONTINUE_IF(!op.has("font_color"));
			option.font_color = op["font_color"];
			CONTINUE_IF(!op.has("icon"));
			// The key must be there, though its value may be null. A value that isn't a Resource
			// turns into an empty reference, and the option is still kept.
			option.icon = Ref<Resource>(Object::cast_to<Resource>(op["icon"].operator Object *()));
			CONTINUE_IF(!op.has("default_value"));
			option.default_value = op["default_value"];
			CONTINUE_IF(!op.has("location"));
			option.location = op["location"];
			if (op.has("matches")) {
				const PackedInt32Array matches = op["matches"];
				// The matches come as a flat list of pairs, so an odd length can't be split and
				// the whole option is skipped. An answer of 0, 2, 5, 1 gives the pairs (0, 2) and
				// (5, 1), while an empty list gives none.
				CONTINUE_IF(matches.size() & 1);
				for (int j = 0; j < matches.size(); j += 2) {
					option.matches.push_back(Pair<int, int>(matches[j], matches[j + 1]));
				}
			}
			r_options->push_back(option);
		}
	}
	// These checks come after the options were appended. An answer without "force" returns
	// ERR_UNAVAILABLE with the options already in the list, and one without "call_hint" has set
	// r_force as well.
	FAIL_IF_V(!ret.has("force"), ERR_UNAVAILABLE);
	r_force = ret["force"];
	FAIL_IF_V(!ret.has("call_hint"), ERR_UNAVAILABLE);
	r_call_hint = ret["call_hint"];
	return Error(ret["result"].operator int());
}

// Fills r_result from one Dictionary. Only "result" and "type" are needed, and both are checked
// before r_result is first written, so a refused answer leaves it unchanged.
Error ScriptLanguageExtension::lookup_code(const String &p_code, const String &p_symbol, const String &p_path, Object *p_owner, CodeLookupResult &r_result) {
	Dictionary ret;
	_nmvirtual__lookup_code_call(p_code, p_symbol, p_path, p_owner, ret);
	FAIL_IF_V(!ret.has("result"), ERR_UNAVAILABLE);
	// Read now but returned at the end: an error code from the implementation doesn't stop the
	// other fields from being filled in.
	const Error result = Error(ret["result"].operator int());
	FAIL_IF_V(!ret.has("type"), ERR_UNAVAILABLE);
	r_result.type = LookupResultType(ret["type"].operator int());
	// From here on each absent key writes a default over whatever r_result held, so no field
	// assigned here keeps a value from an earlier lookup. Text becomes empty, flags become false,
	// and the location becomes -1.
	r_result.class_name = ret.get("class_name", String());
	r_result.class_member = ret.get("class_member", String());
	r_result.description = ret.get("description", String());
	r_result.is_deprecated = ret.get("is_deprecated", false);
	r_result.deprecated_message = ret.get("deprecated_message", String());
	r_result.is_experimental = ret.get("is_experimental", false);
	r_result.experimental_message = ret.get("experimental_message", String());
	r_result.doc_type = ret.get("doc_type", String());
	r_result.enumeration = ret.get("enumeration", String());
	r_result.is_bitfield = ret.get("is_bitfield", false);
	r_result.value = ret.get("value", String()).operator String();
	// An absent "script", a null, or an object that isn't a Script all end as an empty reference.
	r_result.script = Ref<Script>(Object::cast_to<Script>(ret.get("script", Variant()).operator Object *()));
	r_result.script_path = ret.get("script_path", String());
	r_result.location = ret.get("location", -1);
	return result;
}

void ScriptLanguageExtension::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	String ret;
	_nmvirtual__auto_indent_code_call(p_code, p_from_line, p_to_line, ret);
	p_code = ret;
}

void ScriptLanguageExtension::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	_nmvirtual__add_global_constant_call(p_variable, p_value);
}

void ScriptLanguageExtension::add_named_global_constant(const StringName &p_name, const Variant &p_value) {
	_nmvirtual__add_named_global_constant_call(p_name, p_value);
}

void ScriptLanguageExtension::remove_named_global_constant(const StringName &p_name) {
	_nmvirtual__remove_named_global_constant_call(p_name);
}

void ScriptLanguageExtension::thread_enter() {
	_nmvirtual__thread_enter_call();
}

void ScriptLanguageExtension::thread_exit() {
	_nmvirtual__thread_exit_call();
}

String ScriptLanguageExtension::debug_get_error() const {
	String ret;
	_nmvirtual__debug_get_error_call(ret);
	return ret;
}

int ScriptLanguageExtension::debug_get_stack_level_count() const {
	int ret = 0;
	_nmvirtual__debug_get_stack_level_count_call(ret);
	return ret;
}

int ScriptLanguageExtension::debug_get_stack_level_line(int p_level) const {
	int ret = 0;
	_nmvirtual__debug_get_stack_level_line_call(p_level, ret);
	return ret;
}

String ScriptLanguageExtension::debug_get_stack_level_function(int p_level) const {
	String ret;
	_nmvirtual__debug_get_stack_level_function_call(p_level, ret);
	return ret;
}

String ScriptLanguageExtension::debug_get_stack_level_source(int p_level) const {
	String ret;
	_nmvirtual__debug_get_stack_level_source_call(p_level, ret);
	return ret;
}

// The names under `p_names_key` and the values under "values" of a debugger answer, appended
// to the lists that were passed.
static void script_language_extension_fill_debug_lists(const Dictionary &p_ret, const char *p_names_key, List<String> *r_names, List<Variant> *r_values) {
	// An empty answer, which is also what an unanswered virtual leaves, adds to neither list.
	if (p_ret.is_empty()) {
		return;
	}
	// Names and values are copied independently, each only if its list was passed and its key is
	// present. Their lengths aren't compared: three names with two values lengthen the lists by
	// three and two, so an implementation must answer both in the same order and number for them
	// to match by index.
	if (r_names && p_ret.has(p_names_key)) {
		const Vector<String> names = p_ret[p_names_key];
		for (const String &name : names) {
			r_names->push_back(name);
		}
	}
	if (r_values && p_ret.has("values")) {
		const Array values = p_ret["values"];
		for (int i = 0; i < values.size(); i++) {
			r_values->push_back(values[i]);
		}
	}
}

// The two output lists don't reach the virtual: it gets the level and the two limits, and its
// Dictionary is spread over the lists afterwards. The limits are passed on as given and nothing is
// cut down to them here, so applying them is up to the implementation.
void ScriptLanguageExtension::debug_get_stack_level_locals(int p_level, List<String> *r_locals, List<Variant> *r_values, int p_max_subitems, int p_max_depth) {
	Dictionary ret;
	_nmvirtual__debug_get_stack_level_locals_call(p_level, p_max_subitems, p_max_depth, ret);
	script_language_extension_fill_debug_lists(ret, "locals", r_locals, r_values);
}

void ScriptLanguageExtension::debug_get_stack_level_members(int p_level, List<String> *r_members, List<Variant> *r_values, int p_max_subitems, int p_max_depth) {
	Dictionary ret;
	_nmvirtual__debug_get_stack_level_members_call(p_level, p_max_subitems, p_max_depth, ret);
	script_language_extension_fill_debug_lists(ret, "members", r_members, r_values);
}

// The address is cast back without a check, so it has to be that of a ScriptInstance, or null.
ScriptInstance *ScriptLanguageExtension::debug_get_stack_level_instance(int p_level) {
	NMExtensionPtr<void> ret;
	_nmvirtual__debug_get_stack_level_instance_call(p_level, ret);
	return static_cast<ScriptInstance *>(ret.data);
}

void ScriptLanguageExtension::debug_get_globals(List<String> *r_globals, List<Variant> *r_values, int p_max_subitems, int p_max_depth) {
	Dictionary ret;
	_nmvirtual__debug_get_globals_call(p_max_subitems, p_max_depth, ret);
	script_language_extension_fill_debug_lists(ret, "globals", r_globals, r_values);
}

String ScriptLanguageExtension::debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) {
	String ret;
	_nmvirtual__debug_parse_stack_level_expression_call(p_level, p_expression, p_max_subitems, p_max_depth, ret);
	return ret;
}

// Builds the frames in the order answered. A frame without a file, function or line is skipped and
// those after it move up: if the second of three lacks "line", the third lands at index 1, so an
// index here may differ from the implementation's own.
Vector<ScriptLanguage::StackInfo> ScriptLanguageExtension::debug_get_current_stack_info() {
	TypedArray<Dictionary> ret;
	_nmvirtual__debug_get_current_stack_info_call(ret);
	Vector<StackInfo> stack;
	for (int i = 0; i < ret.size(); i++) {
		const Dictionary d = ret[i];
		CONTINUE_IF(!d.has("file"));
		CONTINUE_IF(!d.has("func"));
		CONTINUE_IF(!d.has("line"));
		StackInfo info;
		info.file = d["file"];
		info.func = d["func"];
		info.line = d["line"];
		stack.push_back(info);
	}
	return stack;
}

void ScriptLanguageExtension::reload_all_scripts() {
	_nmvirtual__reload_all_scripts_call();
}

void ScriptLanguageExtension::reload_scripts(const Array &p_scripts, bool p_soft_reload) {
	_nmvirtual__reload_scripts_call(p_scripts, p_soft_reload);
}

void ScriptLanguageExtension::reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) {
	_nmvirtual__reload_tool_script_call(p_script, p_soft_reload);
}

void ScriptLanguageExtension::get_recognized_extensions(List<String> *r_extensions) const {
	Vector<String> ret;
	_nmvirtual__get_recognized_extensions_call(ret);
	for (const String &extension : ret) {
		r_extensions->push_back(extension);
	}
}

void ScriptLanguageExtension::get_public_functions(List<MethodInfo> *r_functions) const {
	TypedArray<Dictionary> ret;
	_nmvirtual__get_public_functions_call(ret);
	script_language_extension_append_methods(ret, r_functions);
}

// Expects a Dictionary that is keyed like an array, with the integers from 0 upwards, where each
// value is itself a Dictionary holding "name" and "value".
void ScriptLanguageExtension::get_public_constants(List<Pair<String, Variant>> *r_constants) const {
	Dictionary ret;
	_nmvirtual__get_public_constants_call(ret);
	const int count = ret.size();
	for (int i = 0; i < count; i++) {
		// An answer of two entries is read under keys 0 and 1. If one of those keys is absent, the
		// empty Dictionary stands in, fails the "name" check and is skipped.
		const Dictionary d = ret.get(i, Dictionary());
		CONTINUE_IF(!d.has("name"));
		CONTINUE_IF(!d.has("value"));
		r_constants->push_back(Pair<String, Variant>(d["name"], d["value"]));
	}
}

void ScriptLanguageExtension::get_public_annotations(List<MethodInfo> *r_annotations) const {
	TypedArray<Dictionary> ret;
	_nmvirtual__get_public_annotations_call(ret);
	script_language_extension_append_methods(ret, r_annotations);
}

void ScriptLanguageExtension::profiling_start() {
	_nmvirtual__profiling_start_call();
}

void ScriptLanguageExtension::profiling_stop() {
	_nmvirtual__profiling_stop_call();
}

void ScriptLanguageExtension::profiling_set_save_native_calls(bool p_enable) {
	_nmvirtual__profiling_set_save_native_calls_call(p_enable);
}

// The implementation is given the caller's own array and its capacity, and its count is returned
// as answered. It must keep both its writes and its count within p_info_max.
int ScriptLanguageExtension::profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) {
	int ret = 0;
	_nmvirtual__profiling_get_accumulated_data_call(NMExtensionPtr<ProfilingInfo>(p_info_arr), p_info_max, ret);
	return ret;
}

int ScriptLanguageExtension::profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) {
	int ret = 0;
	_nmvirtual__profiling_get_frame_data_call(NMExtensionPtr<ProfilingInfo>(p_info_arr), p_info_max, ret);
	return ret;
}

void ScriptLanguageExtension::frame() {
	_nmvirtual__frame_call();
}

bool ScriptLanguageExtension::handles_global_class_type(const String &p_type) const {
	bool ret = false;
	_nmvirtual__handles_global_class_type_call(p_type, ret);
	return ret;
}

// Returns the class name and, through pointers that may each be null, what else is known about the
// class.
String ScriptLanguageExtension::get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path, bool *r_is_abstract, bool *r_is_tool) const {
	Dictionary ret;
	_nmvirtual__get_global_class_name_call(p_path, ret);
	// Without a name there is no global class to describe, so the other keys are ignored and the
	// outputs stay untouched.
	if (!ret.has("name")) {
		return String();
	}
	// An absent key leaves its output unwritten instead of resetting it, so a caller should set
	// these variables before the call.
	if (r_base_type && ret.has("base_type")) {
		*r_base_type = ret["base_type"];
	}
	if (r_icon_path && ret.has("icon_path")) {
		*r_icon_path = ret["icon_path"];
	}
	if (r_is_abstract && ret.has("is_abstract")) {
		*r_is_abstract = ret["is_abstract"];
	}
	if (r_is_tool && ret.has("is_tool")) {
		*r_is_tool = ret["is_tool"];
	}
	return ret["name"];
}
