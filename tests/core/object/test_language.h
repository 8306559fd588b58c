/*
 * Lets a test script the answers of a language and of a script by assigning public fields, with no
 * parser or runtime behind them. The getters read the fields at call time, so a change to a table
 * shows in the next query. Debug queries index `frames` by stack level and split its name and
 * value pairs into two parallel lists through `fill`. The script side looks names up by their
 * UTF-8 text through `key`, and reaches its language through a plain pointer that the test sets.
 * What has no table gets a fixed empty, false, null or error answer.
 */
#pragma once

// A small script language for the tests of the script interfaces and their registry: its name,
// type and extension are chosen per test; it counts the calls the registry makes, and its
// debugging answers (call stack, globals, locals, members) come from tables the test fills.
// TableScript is a script of it whose members, defaults and constants come from tables too.

#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "tests/core/object/script_stub.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TestLanguage : public ScriptLanguage {
public:
	// One stack level; its index in `frames` is the level number the debugger queries pass in.
	struct Frame {
		ScriptLanguage::StackInfo info;
		std::vector<std::pair<String, Variant>> locals;
		std::vector<std::pair<String, Variant>> members;
	};

	String name;
	String type;
	String extension;
	// The class only ever raises these counters, so a test that reuses one language should compare
	// against the value it read before.
	int init_calls = 0;
	int finish_calls = 0;
	int thread_enter_calls = 0;
	int thread_exit_calls = 0;
	std::vector<Frame> frames;
	std::vector<std::pair<String, Variant>> globals;
	/// Called from `init`, so a test can act while the language starts.
	void (*on_init)(TestLanguage *) = nullptr;

	// Only stores the three strings; putting the language into a registry is left to the test.
	TestLanguage(const String &p_name, const String &p_type, const String &p_extension) :
			name(p_name), type(p_type), extension(p_extension) {}

	String get_name() const override { return name; }
	void init() override {
		init_calls++;
		// The counter is raised first, so the hook already sees the running call in `init_calls`.
		// A null hook is skipped.
		if (on_init) {
			on_init(this);
		}
	}
	String get_type() const override { return type; }
	String get_extension() const override { return extension; }
	void finish() override { finish_calls++; }

	Vector<String> get_reserved_words() const override { return Vector<String>(); }
	bool is_control_flow_keyword(const String &) const override { return false; }
	Vector<String> get_comment_delimiters() const override { return Vector<String>(); }
	Vector<String> get_doc_comment_delimiters() const override { return Vector<String>(); }
	Vector<String> get_string_delimiters() const override { return Vector<String>(); }
	Ref<Script> make_template(const String &, const String &, const String &) const override { return Ref<Script>(); }
	Vector<BuiltInTemplate> get_built_in_templates(const StringName &) override { return Vector<BuiltInTemplate>(); }
	bool is_using_templates() override { return false; }
	// Accepts any source and leaves the output lists as they were, so a caller finds no functions,
	// errors or warnings added.
	bool validate(const String &, const String &, List<String> *, List<ScriptError> *, List<Warning> *, HashSet<int> *) const override { return true; }
	String validate_path(const String &) const override { return String(); }
	// The language makes no scripts itself; a test creates a TableScript and sets its `language`.
	Script *create_script() const override { return nullptr; }
	bool has_named_classes() const override { return false; }
	bool supports_builtin_mode() const override { return false; }
	bool supports_documentation() const override { return false; }
	bool can_inherit_from_file() const override { return false; }
	int find_function(const String &, const String &) const override { return -1; }
	String make_function(const String &, const String &, const Vector<String> &) const override { return String(); }
	bool can_make_function() const override { return false; }
	Error open_in_external_editor(const Ref<Script> &, int, int) override { return ERR_UNAVAILABLE; }
	bool overrides_external_editor() override { return false; }
	ScriptNameCasing preferred_file_name_casing() const override { return SCRIPT_NAME_CASING_AUTO; }
	// The two reference outputs are not written, so the caller keeps whatever it initialised them
	// with.
	Error complete_code(const String &, const String &, Object *, List<CodeCompletionOption> *, bool &, String &) override { return ERR_UNAVAILABLE; }
	Error lookup_code(const String &, const String &, const String &, Object *, CodeLookupResult &) override { return ERR_UNAVAILABLE; }
	void auto_indent_code(String &, int, int) const override {}
	void add_global_constant(const StringName &, const Variant &) override {}
	void add_named_global_constant(const StringName &, const Variant &) override {}
	void remove_named_global_constant(const StringName &) override {}

	void thread_enter() override { thread_enter_calls++; }
	void thread_exit() override { thread_exit_calls++; }

	String debug_get_error() const override { return String(); }
	int debug_get_stack_level_count() const override { return int(frames.size()); }
	// The level must lie between 0 and the level count minus 1: the index is not checked here, nor
	// in the other queries that read `frames` by level.
	int debug_get_stack_level_line(int p_level) const override { return frames[size_t(p_level)].info.line; }
	String debug_get_stack_level_function(int p_level) const override { return frames[size_t(p_level)].info.func; }
	String debug_get_stack_level_source(int p_level) const override { return frames[size_t(p_level)].info.file; }
	// The two unnamed integers are ignored, so the lists come back complete whatever limits are
	// passed. Members and globals work the same way.
	void debug_get_stack_level_locals(int p_level, List<String> *r_locals, List<Variant> *r_values, int, int) override {
		fill(frames[size_t(p_level)].locals, r_locals, r_values);
	}
	void debug_get_stack_level_members(int p_level, List<String> *r_members, List<Variant> *r_values, int, int) override {
		fill(frames[size_t(p_level)].members, r_members, r_values);
	}
	ScriptInstance *debug_get_stack_level_instance(int) override { return nullptr; }
	void debug_get_globals(List<String> *r_globals, List<Variant> *r_values, int, int) override { fill(globals, r_globals, r_values); }
	String debug_parse_stack_level_expression(int, const String &, int, int) override { return String(); }
	// Keeps the order of `frames`, so entry 0 is level 0, and copies only `info`, not the locals
	// or members.
	Vector<StackInfo> debug_get_current_stack_info() override {
		Vector<StackInfo> stack;
		for (const Frame &frame : frames) {
			stack.push_back(frame.info);
		}
		return stack;
	}

	void reload_all_scripts() override {}
	void reload_scripts(const Array &, bool) override {}
	void reload_tool_script(const Ref<Script> &, bool) override {}
	// Appends without clearing, so several languages can add their extensions to one list.
	void get_recognized_extensions(List<String> *r_extensions) const override { r_extensions->push_back(extension); }
	void get_public_functions(List<MethodInfo> *) const override {}
	void get_public_constants(List<Pair<String, Variant>> *) const override {}
	void get_public_annotations(List<MethodInfo> *) const override {}
	void profiling_start() override {}
	void profiling_stop() override {}
	void profiling_set_save_native_calls(bool) override {}
	int profiling_get_accumulated_data(ProfilingInfo *, int) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *, int) override { return 0; }
	void frame() override {}
	bool handles_global_class_type(const String &p_type) const override { return p_type == type; }
	String get_global_class_name(const String &, String *, String *, bool *, bool *) const override { return String(); }

private:
	// Appends to both lists in step, so position i in one belongs to position i in the other: {
	// "a", 1 }, { "b", 2 } adds a, b to the names and 1, 2 to the values. Both pointers must be
	// valid unless the table is empty.
	static void fill(const std::vector<std::pair<String, Variant>> &p_from, List<String> *r_names, List<Variant> *r_values) {
		for (const auto &entry : p_from) {
			r_names->push_back(entry.first);
			r_values->push_back(entry.second);
		}
	}
};

// A script of TestLanguage whose members come from tables: methods (by name, with their
// argument counts), exported properties with their defaults, constants and signals.
class TableScript : public StubScript {
public:
	// Not owned: the language has to outlive the script's use of it, and `get_language` returns
	// null until this is set.
	TestLanguage *language = nullptr;
	// Held by reference count, so the base stays alive with this script. The lookups below search
	// only this script's own tables and do not go on to the base.
	Ref<Script> base;
	// Being a map, it lists the methods sorted by the bytes of their names, not in the order a
	// test added them; `constants`, a vector, is walked in insertion order.
	std::map<std::string, int> methods;
	List<PropertyInfo> properties;
	// Independent of `properties`: a listed property without an entry here reports no default, and
	// an entry here does not list the property.
	std::map<std::string, Variant> defaults;
	std::vector<std::pair<StringName, Variant>> constants;
	List<MethodInfo> signals;
	Variant rpc_config;
	String source;
	bool fallback = false;
	int placeholders_erased = 0;

	Ref<Script> get_base_script() const override { return base; }
	ScriptLanguage *get_language() const override { return language; }
	bool has_source_code() const override { return !source.is_empty(); }
	String get_source_code() const override { return source; }
	void set_source_code(const String &p_code) override { source = p_code; }
	bool has_method(const StringName &p_method) const override { return methods.count(key(p_method)) != 0; }
	MethodInfo get_method_info(const StringName &p_method) const override {
		const auto it = methods.find(key(p_method));
		// An unknown name gives a default-constructed MethodInfo and no error.
		if (it == methods.end()) {
			return MethodInfo();
		}
		MethodInfo info(p_method);
		// Makes up integer arguments from the stored count: 2 gives arg0 and arg1, and 0 gives
		// none.
		for (int i = 0; i < it->second; i++) {
			info.arguments.push_back(PropertyInfo(Variant::INT, "arg" + itos(i)));
		}
		return info;
	}
	void get_script_method_list(List<MethodInfo> *r_list) const override {
		for (const auto &method : methods) {
			// The keys are UTF-8 bytes and must be decoded as such, or names outside ASCII would
			// change. Going through `get_method_info` keeps the list and the single lookup in
			// agreement.
			r_list->push_back(get_method_info(StringName(String::utf8(method.first.c_str()))));
		}
	}
	void get_script_property_list(List<PropertyInfo> *r_list) const override {
		for (const PropertyInfo &property : properties) {
			r_list->push_back(property);
		}
	}
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		const auto it = defaults.find(key(p_property));
		if (it == defaults.end()) {
			// `r_value` is left untouched here, so callers must look at the result before using
			// it.
			return false;
		}
		r_value = it->second;
		return true;
	}
	void get_constants(HashMap<StringName, Variant> *r_constants) override {
		for (const auto &constant : constants) {
			r_constants->insert(constant.first, constant.second);
		}
	}
	bool has_script_signal(const StringName &p_signal) const override {
		for (const MethodInfo &signal : signals) {
			if (signal.name == p_signal) {
				return true;
			}
		}
		return false;
	}
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {
		for (const MethodInfo &signal : signals) {
			r_signals->push_back(signal);
		}
	}
	bool is_placeholder_fallback_enabled() const override { return fallback; }
	Variant get_rpc_config() const override { return rpc_config; }
	// Only counts; the instance passed in is neither stored nor used.
	void placeholder_erased(PlaceHolderScriptInstance *) override { placeholders_erased++; }

private:
	// The bytes belong to a temporary that dies at the end of the statement; the returned
	// std::string copies them before that.
	static std::string key(const StringName &p_name) { return String(p_name).utf8().get_data(); }
};
