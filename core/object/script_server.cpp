/*
 * Holds the script languages in a small dense array and the global script classes in a hash table,
 * both private to this translation unit. `init` and `finish` run over a snapshot of the array
 * taken under the lock, while the per-thread calls and backtraces walk the live array with the
 * lock held. A ready flag, raised after the `init` pass and lowered after the `finish` pass, gates
 * that second group. Class entries from the project's lists go through one checked insert, and
 * base lookups follow names through the table until they reach one it does not hold.
 */
#include "core/object/script_server.h"

#include "core/errors/error_macros.h"
#include "core/object/script_language.h"
#include "core/os/mutex.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <atomic>

namespace {

// One table entry, stored under the class name. `base` may name another global class or a class
// outside the table; the native-base walk tells them apart by lookup alone.
struct GlobalClassRecord {
	StringName language;
	String path;
	StringName base;
	bool is_abstract = false;
	bool is_tool = false;
};

// Defined in this order so that, at exit, the class table goes first, then the exit flag is
// raised, and only then is the lock destroyed: a report printed after that point captures no
// backtrace instead of taking a dead lock.
Mutex script_languages_mutex;
// An atomic bool has a trivial destructor, so the flag can still be read after the objects around
// it are destroyed.
std::atomic<bool> script_server_exiting{ false };
struct ScriptServerExitMark {
	~ScriptServerExitMark() { script_server_exiting.store(true, std::memory_order_release); }
} script_server_exit_mark;
HashMap<StringName, GlobalClassRecord> script_global_classes;

// Slots 0 to `script_language_count` - 1 are filled and the rest are null. The pointers are
// borrowed: nothing here deletes a language.
ScriptLanguage *script_languages[ScriptServer::MAX_LANGUAGES] = {};
int script_language_count = 0;
// Changed under script_languages_mutex; thread_enter looks at it first without the lock, so the
// worker pool's per-task call costs no lock before the languages are ready.
std::atomic<bool> script_languages_ready{ false };

ScriptServer::GlobalClassSource script_global_class_source;
ScriptServer::ScriptLoggerRemover script_logger_remover = nullptr;

// Makes repeated `thread_enter` calls on one thread do nothing, and lets `thread_exit` skip a
// thread that never entered.
thread_local bool script_thread_entered = false;

const char *const SCRIPT_GLOBAL_CLASS_KEYS[] = { "class", "language", "path", "base", "is_abstract", "is_tool" };

} // namespace

void ScriptServer::set_global_class_source(const GlobalClassSource &p_source) {
	script_global_class_source = p_source;
}

void ScriptServer::set_script_logger_remover(ScriptLoggerRemover p_remover) {
	script_logger_remover = p_remover;
}

// Every check comes before the store, so a refused language leaves the registry unchanged. With 16
// languages registered the count check fails, which keeps the last index written at 15.
Error ScriptServer::register_language(ScriptLanguage *p_language) {
	MutexLock lock(script_languages_mutex);
	FAIL_IF_NULL_V(p_language, ERR_INVALID_PARAMETER);
	FAIL_IF_V_MSG(script_language_count >= MAX_LANGUAGES, ERR_UNAVAILABLE, "Script languages limit has been reach, cannot register more.");
	for (int i = 0; i < script_language_count; i++) {
		const ScriptLanguage *other = script_languages[i];
		FAIL_IF_V_MSG(other->get_extension() == p_language->get_extension(), ERR_ALREADY_EXISTS, vformat("A script language with extension '%s' is already registered.", p_language->get_extension()));
		FAIL_IF_V_MSG(other->get_name() == p_language->get_name(), ERR_ALREADY_EXISTS, vformat("A script language with name '%s' is already registered.", p_language->get_name()));
		FAIL_IF_V_MSG(other->get_type() == p_language->get_type(), ERR_ALREADY_EXISTS, vformat("A script language with type '%s' is already registered.", p_language->get_type()));
	}
	script_languages[script_language_count++] = p_language;
	return OK;
}

Error ScriptServer::unregister_language(const ScriptLanguage *p_language) {
	MutexLock lock(script_languages_mutex);
	for (int i = 0; i < script_language_count; i++) {
		if (script_languages[i] == p_language) {
			script_language_count--;
			// Filling the gap with the last entry keeps the array dense but changes the order:
			// removing A from A, B, C leaves C, B. An index obtained earlier may therefore name
			// another language. When the removed entry is the last one, it is copied onto itself
			// and then nulled.
			script_languages[i] = script_languages[script_language_count];
			script_languages[script_language_count] = nullptr;
			return OK;
		}
	}
	return ERR_DOES_NOT_EXIST;
}

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	MutexLock lock(script_languages_mutex);
	const int _language_count = script_language_count;
	FAIL_INDEX_V(p_idx, _language_count, nullptr);
	return script_languages[p_idx];
}

int ScriptServer::get_language_count() {
	MutexLock lock(script_languages_mutex);
	return script_language_count;
}

bool ScriptServer::are_languages_initialized() {
	MutexLock lock(script_languages_mutex);
	return script_languages_ready;
}

bool ScriptServer::is_scripting_enabled() {
	return true;
}

bool ScriptServer::is_reload_scripts_on_save_enabled() {
	return false;
}

// Returns a copy so that callers can loop without the lock while languages change the registry. A
// language registered during such a loop is not visited by it.
Vector<ScriptLanguage *> ScriptServer::_collect_languages() {
	MutexLock lock(script_languages_mutex);
	Vector<ScriptLanguage *> languages;
	for (int i = 0; i < script_language_count; i++) {
		ScriptLanguage *language = script_languages[i];
		if (language != nullptr && !languages.has(language)) {
			languages.push_back(language);
		}
	}
	return languages;
}

void ScriptServer::_add_global_classes_from(const Array &p_list) {
	for (int64_t i = 0; i < p_list.size(); i++) {
		const Dictionary entry = p_list[i];
		bool complete = true;
		for (const char *key : SCRIPT_GLOBAL_CLASS_KEYS) {
			complete = complete && entry.has(key);
		}
		// An entry lacking any of the six keys is dropped silently, and the rest of the list is
		// still loaded.
		if (!complete) {
			continue;
		}
		add_global_class(entry["class"], entry["base"], entry["language"], entry["path"], entry["is_abstract"], entry["is_tool"]);
	}
}

void ScriptServer::init_languages() {
	global_classes_clear();
	// The legacy list goes in first, so an entry of the current list with the same class name but
	// another base, path or language replaces it.
	if (script_global_class_source.take_legacy_list) {
		_add_global_classes_from(script_global_class_source.take_legacy_list());
	}
	if (script_global_class_source.get_list) {
		_add_global_classes_from(script_global_class_source.get_list());
	}

	// Started without the lock, so that a language may register or query from its `init`.
	for (ScriptLanguage *language : _collect_languages()) {
		language->init();
	}

	MutexLock lock(script_languages_mutex);
	// Raised only after the last `init` returns, so a `thread_enter` made during start-up returns
	// without reaching a half-started language.
	script_languages_ready = true;
}

void ScriptServer::finish_languages() {
	for (ScriptLanguage *language : _collect_languages()) {
		if (script_logger_remover) {
			script_logger_remover(language);
		}
		language->finish();
	}
	{
		MutexLock lock(script_languages_mutex);
		// Taking the lock waits for any thread still inside a `thread_enter`, `thread_exit` or
		// backtrace loop; later calls see the flag down and leave the languages alone.
		script_languages_ready = false;
	}
	global_classes_clear();
}

void ScriptServer::thread_enter() {
	if (script_thread_entered || !script_languages_ready.load(std::memory_order_acquire)) {
		return;
	}
	MutexLock lock(script_languages_mutex);
	// Checked again because `finish_languages` may have lowered the flag between the lock-free
	// look and taking the lock.
	if (!script_languages_ready) {
		return;
	}
	for (int i = 0; i < script_language_count; i++) {
		script_languages[i]->thread_enter();
	}
	script_thread_entered = true;
}

void ScriptServer::thread_exit() {
	if (!script_thread_entered) {
		return;
	}
	MutexLock lock(script_languages_mutex);
	if (!script_languages_ready) {
		return;
	}
	for (int i = 0; i < script_language_count; i++) {
		script_languages[i]->thread_exit();
	}
	script_thread_entered = false;
}

void ScriptServer::add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path, bool p_is_abstract, bool p_is_tool) {
	// `has` is asked first because a base outside the table is normal and must not be reported as
	// unknown. Example: with A based on B and B not yet in the table, adding B based on A finds
	// that A's chain ends at B, and is refused.
	FAIL_IF_MSG(p_class == p_base || (script_global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class), "Cyclic inheritance in script class.");
	GlobalClassRecord *existing = script_global_classes.getptr(p_class);
	if (existing) {
		if (existing->base == p_base && existing->path == p_path && existing->language == p_language) {
			return;
		}
		*existing = GlobalClassRecord{ p_language, p_path, p_base, p_is_abstract, p_is_tool };
		return;
	}
	script_global_classes.insert(p_class, GlobalClassRecord{ p_language, p_path, p_base, p_is_abstract, p_is_tool });
}

void ScriptServer::global_classes_clear() {
	script_global_classes.clear();
}

bool ScriptServer::is_global_class(const StringName &p_class) {
	return script_global_classes.has(p_class);
}

String ScriptServer::get_global_class_path(const String &p_class) {
	const HashMap<StringName, GlobalClassRecord> &global_classes = script_global_classes;
	FAIL_IF_V(!global_classes.has(p_class), String());
	return global_classes[p_class].path;
}

StringName ScriptServer::get_global_class_native_base(const String &p_class) {
	const HashMap<StringName, GlobalClassRecord> &global_classes = script_global_classes;
	FAIL_IF_V(!global_classes.has(p_class), StringName());
	StringName base = global_classes[p_class].base;
	// Re-adding a class with a new base can close a loop of global classes; a walk longer
	// than the table has entries is in one, and stops on the name it reached.
	for (uint32_t steps = 0; global_classes.has(base) && steps <= global_classes.size(); steps++) {
		base = global_classes[base].base;
	}
	return base;
}

void ScriptServer::get_global_class_list(List<StringName> *r_global_classes) {
	// Sorted in a separate list so that names already in the caller's list keep their place ahead
	// of the new ones.
	List<StringName> names;
	for (const auto &entry : script_global_classes) {
		names.push_back(entry.key);
	}
	names.sort();
	for (const StringName &name : names) {
		r_global_classes->push_back(name);
	}
}

Vector<Ref<ScriptBacktrace>> ScriptServer::capture_script_backtraces(bool p_include_variables) {
	if (script_server_exiting.load(std::memory_order_acquire)) {
		return Vector<Ref<ScriptBacktrace>>();
	}
	MutexLock lock(script_languages_mutex);
	Vector<Ref<ScriptBacktrace>> backtraces;
	if (!script_languages_ready) {
		return backtraces;
	}
	for (int i = 0; i < script_language_count; i++) {
		backtraces.push_back(Ref<ScriptBacktrace>(memnew(ScriptBacktrace(script_languages[i], p_include_variables))));
	}
	return backtraces;
}
