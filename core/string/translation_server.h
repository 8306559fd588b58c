#pragma once

// TranslationServer: turns messages into the current locale's text. One object exists while the
// engine runs (made at start-up, reached through TranslationServer::get_singleton(), null before
// and after). It also holds the process's locale knowledge: static tables of language, script
// and country codes with English names, the rules that bring any locale text to one standard
// form ("en-US" -> "en_US", "iw" -> "he", "sr@latin" -> "sr_Latn") and the score that says how
// well two locales match.
// The static tables are filled by the first server's constructor and read-only afterwards, so
// standardisation, names and lists are safe from any thread. Lookups and `compare_locales` may
// come from any thread (the match cache has its own lock); the server is made, set up and
// destroyed on the main thread.

#include "core/object/object.h"
#include "core/object/ref_counted.h"
#include "core/os/mutex.h"
#include "core/string/string_name.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/vector.h"

class Translation;
class TranslationDomain;

class TranslationServer : public Object {
	NMCLASS(TranslationServer, Object);

public:
	/// The parts of one locale; any may be empty. Text form: language, then "_" and each
	/// non-empty part of script, country and variant in that order.
	struct Locale {
		String language;
		String script;
		String country;
		String variant;

		bool operator==(const Locale &p_other) const;
		String to_string() const;
		/// Parses any accepted locale text ("-" or "_" separated, "@" modifiers, POSIX forms);
		/// with p_add_defaults a missing script and country come from the locale-script rows.
		static Locale parse(const String &p_locale, bool p_add_defaults);
	};

	/// Default script and country of a language written in several scripts.
	struct LocaleScriptInfo {
		String language;
		String script;
		String default_country;
		HashSet<String> supported_countries;
	};

	/// The translation server, or null before it is created and after it is destroyed.
	static TranslationServer *get_singleton() { return singleton; }

	// ---- Locale tables (static, filled by the first server) ----

	/// Empties every table and fills it again from the built-in rows.
	static void init_locale_info();
	/// The standard text form of any locale text (see Locale::parse).
	static String standardize_locale(const String &p_locale, bool p_add_defaults = false);
	/// The English display name, e.g. "Chinese (Traditional Han), Taiwan"; unknown codes stand
	/// for themselves.
	static String get_locale_name(const String &p_locale);
	static String get_language_name(const String &p_language);
	static String get_script_name(const String &p_script);
	static String get_country_name(const String &p_country);
	/// The table keys in list order.
	static Vector<String> get_all_languages();
	static Vector<String> get_all_scripts();
	static Vector<String> get_all_countries();

	/// How well two locales match: 10 same locale, 0 another language, 2 to 8 in between.
	/// Scores are cached per exact pair of texts for the life of the server.
	int compare_locales(const String &p_locale_a, const String &p_locale_b) const;

	// ---- Locale and translation ----

	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }
	String get_fallback_locale() const { return fallback_locale; }
	/// The locale of the best main-domain translation for the current locale, or the fallback.
	String get_tool_locale();

	/// The translation of the message (in the given context) in the main domain for the current
	/// locale, trying the fallback locale next; the message itself when nothing matches.
	StringName translate(const StringName &p_message, const StringName &p_context = StringName()) const;
	StringName translate_plural(const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context = StringName()) const;
	/// The same lookup in the editor domain (the engine's own texts).
	StringName tool_translate(const StringName &p_message, const StringName &p_context = StringName()) const;

	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	Ref<Translation> get_translation_object(const String &p_locale);
	/// Drops the main domain's translations; named domains keep theirs.
	void clear();
	Vector<String> get_loaded_locales() const;

	/// The empty name is the main domain.
	bool has_domain(const StringName &p_domain) const;
	Ref<TranslationDomain> get_or_add_domain(const StringName &p_domain);
	/// Forgets a named domain (holders of a reference keep it); the main domain is refused.
	void remove_domain(const StringName &p_domain);
	Ref<TranslationDomain> get_main_domain() const;

	bool is_pseudolocalization_enabled() const;
	/// Sets the main domain's flag, then reloads remaps and notifies as a locale change does.
	void set_pseudolocalization_enabled(bool p_enabled);
	/// Reads the pseudolocalization settings again into the main domain.
	void reload_pseudolocalization();
	StringName pseudolocalize(const StringName &p_message) const;

	/// Declares and reads the internationalization settings (locale, fallback,
	/// pseudolocalization); without a settings store their defaults.
	void setup();
	/// Loads each path listed by "internationalization/locale/translations" through the
	/// resource loader and adds the translations to the main domain.
	void load_translations();

	/// What runs after the locale or pseudolocalization changes, once the resource remaps have
	/// been reloaded: the layer that owns the main loop installs it to send the main loop
	/// NOTIFICATION_TRANSLATION_CHANGED. Null (the default) does nothing.
	using LocaleChangedHook = void (*)();
	static void set_locale_changed_hook(LocaleChangedHook p_hook) { locale_changed_hook = p_hook; }

	/// When disabled, every lookup answers the message itself.
	void set_enabled(bool p_enabled);
	bool is_enabled() const;

	TranslationServer();
	~TranslationServer() override;

	TranslationServer(const TranslationServer &) = delete;
	TranslationServer &operator=(const TranslationServer &) = delete;

protected:
	static void _bind_methods();

private:
	static inline TranslationServer *singleton = nullptr;
	static inline LocaleChangedHook locale_changed_hook = nullptr;

	static HashMap<String, String> language_map;
	static HashMap<String, String> script_map;
	static HashMap<String, String> country_name_map;
	static HashMap<String, String> variant_map;
	static HashMap<String, String> locale_rename_map;
	static HashMap<String, String> country_rename_map;
	static Vector<LocaleScriptInfo> locale_script_info;

	String locale = "en";
	String fallback_locale;
	Ref<TranslationDomain> main_domain;
	Ref<TranslationDomain> editor_domain;
	Ref<TranslationDomain> properties_domain;
	Ref<TranslationDomain> documentation_domain;
	HashMap<StringName, Ref<TranslationDomain>> named_domains;
	// Objects translate through their named domain from any thread.
	mutable BinaryMutex named_domains_mutex;

	// Shared by every thread that translates; guarded so concurrent lookups stay sound.
	mutable BinaryMutex locale_compare_mutex;
	mutable HashMap<String, int> locale_compare_cache;

	/// Tells the game the language (or its pseudolocalization) changed.
	void _locale_changed();
	/// Applies the pseudolocalization settings (all but the on/off switch) to the main domain,
	/// each read through p_read (name, default).
	void _apply_pseudolocalization_settings(Variant (*p_read)(const char *, const Variant &));
	String _standardize_locale_compat(const String &p_locale) const;
	// What the resource loader's translation remaps ask of the server.
	static String _remap_locale();
	static int _remap_compare_locales(const String &p_locale_a, const String &p_locale_b);
};
