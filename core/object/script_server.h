#pragma once

// ScriptServer: the process-wide registry of script languages (at most MAX_LANGUAGES, in
// registration order) and of the global script classes that scripts declare by name.
//
// Start-up registers the languages, then `init_languages` loads the global classes and starts
// them; only from then on do `thread_enter`, `thread_exit` and `capture_script_backtraces`
// reach the languages. Shut-down calls `finish_languages`.
//
// Thread contract: the language list is guarded by one recursive lock, so a language's
// `thread_enter`, `thread_exit` or backtrace may call back into the registry; `init` and
// `finish` run without it. The global class table has no lock: it is written at start-up and
// when the project's class list refreshes, from the main thread.

#include "core/errors/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/string_name.h"
#include "core/templates/vector.h"

class Array;
class ScriptBacktrace;
class ScriptLanguage;
class String;
template <typename T, typename A>
class List;

class ScriptServer {
public:
	enum {
		MAX_LANGUAGES = 16,
	};

	/// Where the project keeps its global class lists. Project settings install it; without
	/// it, `init_languages` loads no global class.
	struct GlobalClassSource {
		/// The old-style list (each element a Dictionary of "class", "language", "path",
		/// "base", "is_abstract" and "is_tool"), removed from the settings as it is taken;
		/// an empty array when the settings hold none.
		Array (*take_legacy_list)() = nullptr;
		/// The project's global class list, elements of the same form.
		Array (*get_list)() = nullptr;
	};
	static void set_global_class_source(const GlobalClassSource &p_source);

	/// Removes the loggers that scripts of a language installed. The script-facing OS
	/// singleton installs it while it exists, and clears it (null) when it goes.
	typedef void (*ScriptLoggerRemover)(ScriptLanguage *p_language);
	static void set_script_logger_remover(ScriptLoggerRemover p_remover);

	/// Adds a language at the end. Refused: null (ERR_INVALID_PARAMETER), a full registry
	/// (ERR_UNAVAILABLE), an extension, name or type already registered, compared in that
	/// order (ERR_ALREADY_EXISTS). Does not call `init`.
	static Error register_language(ScriptLanguage *p_language);
	/// Removes a language, moving the last one into its place; ERR_DOES_NOT_EXIST, silently,
	/// for one that is not registered. Does not call `finish`.
	static Error unregister_language(const ScriptLanguage *p_language);
	/// The language at an index in 0 .. count-1; others are reported and give null.
	static ScriptLanguage *get_language(int p_idx);
	static int get_language_count();

	/// Loads the global classes, then calls `init` on every registered language.
	static void init_languages();
	/// Removes each language's script loggers and calls its `finish`, then empties the
	/// global class table. The languages stay registered.
	static void finish_languages();
	static bool are_languages_initialized();

	/// Tells every language that this thread may run scripts, once per thread while the
	/// languages are started; nothing before `init_languages`.
	static void thread_enter();
	/// The mirror of `thread_enter`, only on a thread that entered.
	static void thread_exit();

	static bool is_scripting_enabled();
	static bool is_reload_scripts_on_save_enabled();

	/// Adds or replaces a global class. A class that is its own base, or whose base's chain
	/// ends at the class, is reported ("Cyclic inheritance in script class.") and skipped; an
	/// existing class with the same base, path and language is left as it is.
	static void add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path, bool p_is_abstract, bool p_is_tool);
	static void global_classes_clear();
	static bool is_global_class(const StringName &p_class);
	/// Unknown names are reported and give "".
	static String get_global_class_path(const String &p_class);
	/// The engine class at the root of a global class's chain of bases; unknown names are
	/// reported and give an empty name.
	static StringName get_global_class_native_base(const String &p_class);
	/// Appends every global class name, sorted by code point.
	static void get_global_class_list(List<StringName, DefaultAllocator> *r_global_classes);

	/// One backtrace per registered language, in language order; empty while the languages
	/// are not started and once the process has begun its exit-time clean-up.
	static Vector<Ref<ScriptBacktrace>> capture_script_backtraces(bool p_include_variables = false);

private:
	static void _add_global_classes_from(const Array &p_list);
	static Vector<ScriptLanguage *> _collect_languages();
};
