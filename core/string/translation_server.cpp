/*
 * Brings locale texts into one standard form, scores how well two locales match, and passes
 * translation requests on to translation domains. The constructor creates the domains, fills the
 * static locale tables that parsing needs, and then connects the resource loader to the current
 * locale and the scoring. After that, setup chooses the locale and reads the settings, and
 * load_translations fills the main domain with the project's catalogues. Changes of locale or
 * pseudolocalization made through the setters end in _locale_changed, which refreshes resource
 * remaps and calls the hook. The score cache and the map of named domains each have their own
 * mutex.
 */
#include "core/string/translation_server.h"

#include "core/config/project_settings.h"
#include "core/errors/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/os/os.h"
#include "core/string/char_utils.h"
#include "core/string/translation.h"
#include "core/string/translation_domain.h"

// These tables are static and stay empty until init_locale_info runs. Before that, Locale::parse
// drops every script it reads, applies no renames and adds no defaults.
HashMap<String, String> TranslationServer::language_map;
HashMap<String, String> TranslationServer::script_map;
HashMap<String, String> TranslationServer::country_name_map;
HashMap<String, String> TranslationServer::variant_map;
HashMap<String, String> TranslationServer::locale_rename_map;
HashMap<String, String> TranslationServer::country_rename_map;
Vector<TranslationServer::LocaleScriptInfo> TranslationServer::locale_script_info;

namespace {

// The second column depends on the table: a display name, the language that owns a variant, or the
// code that replaces an old one.
struct LocaleTableRow {
	const char *code;
	const char *name;
};

// The same include file is read three times, each time with a different macro selecting the rows.
// Each macro is undefined straight after its include so that its rows do not also appear in the
// next table, and the include file must stay readable more than once.
const LocaleTableRow locale_language_rows[] = {
#define LOCALE_LANGUAGE_ROWS
#include "core/string/locale_tables.inc"
#undef LOCALE_LANGUAGE_ROWS
};

const LocaleTableRow locale_script_rows[] = {
#define LOCALE_SCRIPT_ROWS
#include "core/string/locale_tables.inc"
#undef LOCALE_SCRIPT_ROWS
};

const LocaleTableRow locale_country_rows[] = {
#define LOCALE_COUNTRY_ROWS
#include "core/string/locale_tables.inc"
#undef LOCALE_COUNTRY_ROWS
};

// Variant word -> the only language it belongs to.
const LocaleTableRow locale_variant_rows[] = {
	{ "valencia", "ca" },
	{ "iqtelif", "tt" },
	{ "saaho", "aa" },
	{ "tradnl", "es" },
};

// Matched exactly, including case, so "C" becomes "en" but "c" does not. Locale::parse applies
// these and the country renames, turning "iw_IL" into "he_IL" and "en_UK" into "en_GB".
const LocaleTableRow locale_language_renames[] = {
	{ "in", "id" },
	{ "iw", "he" },
	{ "no", "nb" },
	{ "C", "en" },
};

const LocaleTableRow locale_country_renames[] = {
	{ "BU", "MM" },
	{ "KV", "XK" },
	{ "TP", "TL" },
	{ "UK", "GB" },
};

// An empty default_country means that the script alone does not settle a country.
struct LocaleScriptRow {
	const char *language;
	const char *script;
	const char *default_country;
	const char *supported_countries; // Comma-separated.
};

// Order matters, because Locale::parse takes the first row that fits. Plain "zh" gets Hans from
// the earlier row and plain "sr" gets Cyrl, while "zh_HK" and "sr_ME" pass over those rows, whose
// countries do not include them, and get Hant and Latn.
const LocaleScriptRow locale_script_rows_by_language[] = {
	{ "az", "Latn", "", "AZ" },
	{ "az", "Arab", "", "IR" },
	{ "bs", "Latn", "", "BA" },
	{ "ff", "Latn", "", "BF,CM,GH,GM,GN,GW,LR,MR,NE,NG,SL,SN" },
	{ "pa", "Arab", "PK", "PK" },
	{ "pa", "Guru", "IN", "IN" },
	{ "sd", "Arab", "PK", "PK" },
	{ "sd", "Deva", "IN", "IN" },
	{ "shi", "Tfng", "", "MA" },
	{ "sr", "Cyrl", "", "BA,RS,XK" },
	{ "sr", "Latn", "", "ME" },
	{ "uz", "Latn", "", "UZ" },
	{ "uz", "Arab", "AF", "AF" },
	{ "vai", "Vaii", "", "LR" },
	{ "yue", "Hans", "CN", "CN" },
	{ "yue", "Hant", "HK", "HK" },
	{ "zh", "Hans", "CN", "CN,SG" },
	{ "zh", "Hant", "TW", "HK,MO,TW" },
};

// A row with an empty name is left out, so name lookups return its bare code and the key lists
// omit it. Clearing first lets the tables be filled again without leftovers.
template <size_t N>
void fill_locale_map(HashMap<String, String> &r_map, const LocaleTableRow (&p_rows)[N]) {
	r_map.clear();
	for (const LocaleTableRow &row : p_rows) {
		if (row.name[0] == '\0') {
			continue;
		}
		r_map.insert(String(row.code), String::utf8(row.name));
	}
}

// Case is part of the test: "Latn" is a script, "latn" is not. The length is checked first so that
// the indexing stays in range.
bool is_locale_script_shape(const String &p_part) {
	return p_part.length() == 4 && is_ascii_upper_case(p_part[0]) && is_ascii_lower_case(p_part[1]) && is_ascii_lower_case(p_part[2]) && is_ascii_lower_case(p_part[3]);
}

bool is_locale_country_shape(const String &p_part) {
	return p_part.length() == 2 && is_ascii_upper_case(p_part[0]) && is_ascii_upper_case(p_part[1]);
}

// An unknown code is returned unchanged, so callers have something to show for each input.
String locale_table_name(const HashMap<String, String> &p_map, const String &p_code) {
	const String *name = p_map.getptr(p_code);
	return name ? *name : p_code;
}

Vector<String> locale_table_keys(const HashMap<String, String> &p_map) {
	Vector<String> keys;
	for (const auto &E : p_map) {
		keys.push_back(E.key);
	}
	return keys;
}

// An internationalization setting: declared with its default when the project lacks it, read
// with feature overrides. Without a settings store (tools and tests) the default.
Variant translation_setting(const char *p_name, const Variant &p_default) {
	if (!ProjectSettings::get_singleton()) {
		return p_default;
	}
	return _GLOBAL_DEF(p_name, p_default);
}

// A setting read again (declared by `setup`), with feature overrides.
Variant translation_setting_reread(const char *p_name, const Variant &p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return p_default;
	}
	// p_default plays no part once a settings store exists; the value comes from the setting that
	// `setup` declared.
	return settings->get_setting_with_override(p_name);
}

} // namespace

// ---- Locale ----

bool TranslationServer::Locale::operator==(const Locale &p_other) const {
	// Compares parsed fields rather than text, so "zh" and "zh_Hans_CN" are equal once defaults
	// have been added to both.
	return language == p_other.language && script == p_other.script && country == p_other.country && variant == p_other.variant;
}

// Absent parts leave no gap: a country may be second, as in "sr_ME", or third, as in "sr_Latn_ME".
// Readers of the result have to tell parts by shape, not by position alone.
String TranslationServer::Locale::to_string() const {
	String out = language;
	if (!script.is_empty()) {
		out = out + "_" + script;
	}
	if (!country.is_empty()) {
		out = out + "_" + country;
	}
	if (!variant.is_empty()) {
		out = out + "_" + variant;
	}
	return out;
}

// Reads language, script, country and variant, with modifiers after "@". "sr-RS@latin" becomes
// "sr_RS@latin", gives language sr and country RS, takes Latn from the modifier, and is written
// back as "sr_Latn_RS" if script_map knows Latn. Parts that fit no expected shape are dropped
// without an error.
TranslationServer::Locale TranslationServer::Locale::parse(const String &p_locale, bool p_add_defaults) {
	Locale out;
	const String univ_locale = p_locale.replace("-", "_");
	const int at = univ_locale.find("@");
	const String main_part = at < 0 ? univ_locale : univ_locale.substr(0, at);
	const String modifiers = at < 0 ? String() : univ_locale.substr(at + 1);

	// Accepts a variant only for the language that owns it: "valencia" is kept in "ca_ES_valencia"
	// and dropped in "es_ES_valencia". It reads out.language by reference, so the language must be
	// assigned before the first call.
	auto variant_of_language = [&out](const String &p_word) {
		const String word = p_word.to_lower();
		const String *owner = variant_map.getptr(word);
		return (owner && *owner == out.language) ? word : String();
	};

	const Vector<String> parts = main_part.split("_");
	out.language = parts[0];
	if (parts.size() >= 2) {
		if (is_locale_script_shape(parts[1])) {
			out.script = parts[1];
		}
		if (is_locale_country_shape(parts[1])) {
			out.country = parts[1];
		}
	}
	// The third part is a country after a script, as in "zh_Hant_TW", or a variant after a
	// country, as in "ca_ES_valencia". A country here replaces one found in the second part.
	if (parts.size() >= 3) {
		if (is_locale_country_shape(parts[2])) {
			out.country = parts[2];
		} else {
			const String word = variant_of_language(parts[2]);
			if (!word.is_empty()) {
				out.variant = word;
			}
		}
	}
	if (parts.size() >= 4) {
		const String word = variant_of_language(parts[3]);
		if (!word.is_empty()) {
			out.variant = word;
		}
	}

	// A script modifier overrides a script from the main part and ends the loop, so modifiers
	// after it are not read. A variant does not end the loop, and a later valid one replaces it.
	for (const String &piece : modifiers.split(";")) {
		const String mod = piece.to_lower();
		if (mod == "cyrillic") {
			out.script = "Cyrl";
			break;
		} else if (mod == "latin") {
			out.script = "Latn";
			break;
		} else if (mod == "devanagari") {
			out.script = "Deva";
			break;
		}
		const String word = variant_of_language(mod);
		if (!word.is_empty()) {
			out.variant = word;
		}
	}

	// Renames come before the defaults because the script rows use the new codes: "sr_KV" becomes
	// "sr_XK", which then finds the Cyrl row.
	if (const String *renamed = locale_rename_map.getptr(out.language)) {
		out.language = *renamed;
	}
	if (const String *renamed = country_rename_map.getptr(out.country)) {
		out.country = *renamed;
	}
	// An unknown script is cleared before the defaults are added, so that a known one can take its
	// place.
	if (!script_map.has(out.script)) {
		out.script = String();
	}

	// The script is settled first because the default country depends on it. "zh_TW" gains Hant,
	// "zh_Hant" gains TW, and "zh" gains Hans and then CN. "sr" becomes "sr_Cyrl" without a
	// country, since that row has no default, and "zh_US" gains nothing because no zh row lists
	// US.
	if (p_add_defaults) {
		if (out.script.is_empty()) {
			for (const LocaleScriptInfo &info : locale_script_info) {
				if (info.language == out.language && (out.country.is_empty() || info.supported_countries.has(out.country))) {
					out.script = info.script;
					break;
				}
			}
		}
		if (!out.script.is_empty() && out.country.is_empty()) {
			for (const LocaleScriptInfo &info : locale_script_info) {
				if (info.language == out.language && info.script == out.script) {
					out.country = info.default_country;
					break;
				}
			}
		}
	}
	return out;
}

// ---- Locale tables ----

void TranslationServer::init_locale_info() {
	// Refills each table from scratch, so a repeated call gives the same result.
	fill_locale_map(language_map, locale_language_rows);

	locale_script_info.clear();
	// Rows are appended in table order, which the first-match search in Locale::parse relies on.
	for (const LocaleScriptRow &row : locale_script_rows_by_language) {
		LocaleScriptInfo info;
		info.language = row.language;
		info.script = row.script;
		info.default_country = row.default_country;
		for (const String &country : String(row.supported_countries).split(",", false)) {
			info.supported_countries.insert(country);
		}
		locale_script_info.push_back(info);
	}

	fill_locale_map(script_map, locale_script_rows);
	fill_locale_map(variant_map, locale_variant_rows);
	fill_locale_map(locale_rename_map, locale_language_renames);
	fill_locale_map(country_name_map, locale_country_rows);
	fill_locale_map(country_rename_map, locale_country_renames);
}

// For example "no-NO" becomes "nb_NO". With defaults on, "zh" becomes "zh_Hans_CN".
String TranslationServer::standardize_locale(const String &p_locale, bool p_add_defaults) {
	return Locale::parse(p_locale, p_add_defaults).to_string();
}

// Keeps the one-argument form callable for existing bindings; defaults are not added there.
String TranslationServer::_standardize_locale_compat(const String &p_locale) const {
	return standardize_locale(p_locale, false);
}

// Returns 10 for equal locales, 0 for different languages, and otherwise 5 plus or minus 1 for
// each of script, country and variant that both sides have. That keeps partial matches between 2
// and 7. "en" against "en_US" gives 5, "en_GB" against "en_US" gives 4, and "zh_CN" against
// "zh_TW" differs in script and country and gives 3.
int TranslationServer::compare_locales(const String &p_locale_a, const String &p_locale_b) const {
	if (p_locale_a == p_locale_b) {
		return 10;
	}
	// The key keeps the order of its arguments, so a swapped pair gets its own entry.
	const String cache_key = p_locale_a + "|" + p_locale_b;
	{
		MutexLock lock(locale_compare_mutex);
		if (const int *cached = locale_compare_cache.getptr(cache_key)) {
			return *cached;
		}
	}

	// Parsing runs without the lock. Two threads may work out the same pair at once, but both
	// reach the same score, so the second insert changes nothing.
	const Locale locale_a = Locale::parse(p_locale_a, true);
	const Locale locale_b = Locale::parse(p_locale_b, true);
	int score;
	if (locale_a == locale_b) {
		score = 10;
	} else if (locale_a.language != locale_b.language) {
		score = 0;
	} else {
		score = 5;
		const String *fields_a[] = { &locale_a.script, &locale_a.country, &locale_a.variant };
		const String *fields_b[] = { &locale_b.script, &locale_b.country, &locale_b.variant };
		for (int i = 0; i < 3; i++) {
			// A field missing on one side is no evidence either way and leaves the score alone.
			if (!fields_a[i]->is_empty() && !fields_b[i]->is_empty()) {
				score += *fields_a[i] == *fields_b[i] ? 1 : -1;
			}
		}
	}

	MutexLock lock(locale_compare_mutex);
	locale_compare_cache.insert(cache_key, score);
	return score;
}

// Builds "Language (Script), Country" from the standardized text, leaving out absent parts and
// showing the code where a table has no name. A variant is not shown.
String TranslationServer::get_locale_name(const String &p_locale) {
	const Vector<String> parts = standardize_locale(p_locale).split("_");
	const String language = parts[0];
	String script;
	String country;
	if (parts.size() >= 2) {
		if (is_locale_script_shape(parts[1])) {
			script = parts[1];
		}
		if (is_locale_country_shape(parts[1])) {
			country = parts[1];
		}
	}
	if (parts.size() >= 3 && is_locale_country_shape(parts[2])) {
		country = parts[2];
	}

	String name = locale_table_name(language_map, language);
	if (!script.is_empty()) {
		name = name + " (" + locale_table_name(script_map, script) + ")";
	}
	if (!country.is_empty()) {
		name = name + ", " + locale_table_name(country_name_map, country);
	}
	return name;
}

// Looks the code up as given; the renames that Locale::parse applies are not used here, nor in the
// two methods below.
String TranslationServer::get_language_name(const String &p_language) {
	return locale_table_name(language_map, p_language);
}

String TranslationServer::get_script_name(const String &p_script) {
	return locale_table_name(script_map, p_script);
}

String TranslationServer::get_country_name(const String &p_country) {
	return locale_table_name(country_name_map, p_country);
}

Vector<String> TranslationServer::get_all_languages() {
	return locale_table_keys(language_map);
}

Vector<String> TranslationServer::get_all_scripts() {
	return locale_table_keys(script_map);
}

Vector<String> TranslationServer::get_all_countries() {
	return locale_table_keys(country_name_map);
}

// ---- Locale and translation ----

void TranslationServer::_locale_changed() {
	// Remaps are reloaded before the hook, so whatever the hook refreshes runs after that reload.
	// The loader asks for the locale through _remap_locale, so `locale` must already hold its new
	// value when this is called.
	ResourceLoader::reload_translation_remaps();
	if (locale_changed_hook) {
		locale_changed_hook();
	}
}

void TranslationServer::set_locale(const String &p_locale) {
	const String standard = standardize_locale(p_locale);
	// The comparison is made on the standard form, so another spelling of the current locale
	// causes no reload and no hook call.
	if (standard == locale) {
		return;
	}
	locale = standard;
	_locale_changed();
}

// Reports the locale of the catalogue that would serve the current locale, which may be less
// specific than the locale itself, or the fallback when the main domain offers none.
String TranslationServer::get_tool_locale() {
	Ref<Translation> best = main_domain->get_translation_object(locale);
	return best.is_valid() ? best->get_locale() : fallback_locale;
}

StringName TranslationServer::translate(const StringName &p_message, const StringName &p_context) const {
	return main_domain->translate(p_message, p_context);
}

StringName TranslationServer::translate_plural(const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context) const {
	return main_domain->translate_plural(p_message, p_message_plural, p_n, p_context);
}

// Uses the editor's own domain, so catalogues added through add_translation, which go to the main
// domain, do not affect it.
StringName TranslationServer::tool_translate(const StringName &p_message, const StringName &p_context) const {
	return editor_domain->translate(p_message, p_context);
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	main_domain->add_translation(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	main_domain->remove_translation(p_translation);
}

Ref<Translation> TranslationServer::get_translation_object(const String &p_locale) {
	return main_domain->get_translation_object(p_locale);
}

void TranslationServer::clear() {
	main_domain->clear();
}

Vector<String> TranslationServer::get_loaded_locales() const {
	return main_domain->get_loaded_locales();
}

bool TranslationServer::has_domain(const StringName &p_domain) const {
	// The empty name stands for the main domain, which is kept outside named_domains and needs no
	// lock here.
	if (p_domain == StringName()) {
		return true;
	}
	MutexLock lock(named_domains_mutex);
	return named_domains.has(p_domain);
}

Ref<TranslationDomain> TranslationServer::get_or_add_domain(const StringName &p_domain) {
	if (p_domain == StringName()) {
		return main_domain;
	}
	// One lock covers both the search and the insertion, so two threads asking for the same new
	// name receive the same domain.
	MutexLock lock(named_domains_mutex);
	if (const Ref<TranslationDomain> *domain = named_domains.getptr(p_domain)) {
		if (domain->is_valid()) {
			return *domain;
		}
		PRINT_ERROR("Bug (please report): Found invalid translation domain.");
	}
	Ref<TranslationDomain> domain;
	domain.instantiate();
	named_domains[p_domain] = domain;
	return domain;
}

void TranslationServer::remove_domain(const StringName &p_domain) {
	FAIL_IF_MSG(p_domain == StringName(), "Cannot remove main translation domain.");
	// Locals are destroyed in reverse order, so the lock is let go before `removed` drops its
	// reference; swapping these two lines would run a domain's destruction under the mutex.
	// Callers that still hold a reference keep their domain, and a later get_or_add_domain with
	// this name creates a new one.
	Ref<TranslationDomain> removed; // Released after the lock.
	MutexLock lock(named_domains_mutex);
	if (Ref<TranslationDomain> *domain = named_domains.getptr(p_domain)) {
		removed = *domain;
		named_domains.erase(p_domain);
	}
}

Ref<TranslationDomain> TranslationServer::get_main_domain() const {
	return main_domain;
}

bool TranslationServer::is_pseudolocalization_enabled() const {
	return main_domain->is_pseudolocalization_enabled();
}

void TranslationServer::set_pseudolocalization_enabled(bool p_enabled) {
	main_domain->set_pseudolocalization_enabled(p_enabled);
	// The locale is unchanged, but the texts are not, so the same refresh is needed.
	_locale_changed();
}

// Keeps setting names and defaults in one place for two readers: `setup` passes the one that
// declares missing settings, reload_pseudolocalization the one that only reads. The on/off switch
// is not among them, so a reload leaves it as it is.
void TranslationServer::_apply_pseudolocalization_settings(Variant (*p_read)(const char *, const Variant &)) {
	main_domain->set_pseudolocalization_accents_enabled(p_read("internationalization/pseudolocalization/replace_with_accents", true));
	main_domain->set_pseudolocalization_double_vowels_enabled(p_read("internationalization/pseudolocalization/double_vowels", false));
	main_domain->set_pseudolocalization_fake_bidi_enabled(p_read("internationalization/pseudolocalization/fake_bidi", false));
	main_domain->set_pseudolocalization_override_enabled(p_read("internationalization/pseudolocalization/override", false));
	main_domain->set_pseudolocalization_expansion_ratio(float(double(p_read("internationalization/pseudolocalization/expansion_ratio", 0.0))));
	main_domain->set_pseudolocalization_prefix(p_read("internationalization/pseudolocalization/prefix", String("[")));
	main_domain->set_pseudolocalization_suffix(p_read("internationalization/pseudolocalization/suffix", String("]")));
	main_domain->set_pseudolocalization_skip_placeholders_enabled(p_read("internationalization/pseudolocalization/skip_placeholders", true));
}

void TranslationServer::reload_pseudolocalization() {
	_apply_pseudolocalization_settings(&translation_setting_reread);
	_locale_changed();
}

StringName TranslationServer::pseudolocalize(const StringName &p_message) const {
	return main_domain->pseudolocalize(p_message);
}

void TranslationServer::setup() {
	// A non-blank test locale takes precedence over the system's, and "en" serves when there is no
	// OS object. Surrounding spaces are removed first, so a setting of spaces counts as unset.
	const String test_locale = String(translation_setting("internationalization/locale/test", String())).strip_edges();
	if (!test_locale.is_empty()) {
		set_locale(test_locale);
	} else {
		const OS *os = OS::get_singleton();
		set_locale(os ? os->get_locale() : String("en"));
	}
	fallback_locale = translation_setting("internationalization/locale/fallback", String("en"));
	main_domain->set_pseudolocalization_enabled(translation_setting("internationalization/pseudolocalization/use_pseudolocalization", false));
	_apply_pseudolocalization_settings(&translation_setting);
}

void TranslationServer::load_translations() {
	static const char *const LIST = "internationalization/locale/translations";
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(LIST)) {
		return;
	}
	// Only adds to the main domain; to replace the catalogues, call clear first.
	const PackedStringArray paths = settings->get_setting_with_override(LIST);
	for (const String &path : paths) {
		// Paths that do not load, or load as something else, are passed over.
		const Ref<Resource> resource = ResourceLoader::load(path, String(), ResourceFormatLoader::CACHE_MODE_REUSE);
		const Ref<Translation> translation = Ref<Translation>(Object::cast_to<Translation>(resource.ptr()));
		if (translation.is_valid()) {
			main_domain->add_translation(translation);
		}
	}
}

void TranslationServer::set_enabled(bool p_enabled) {
	main_domain->set_enabled(p_enabled);
}

bool TranslationServer::is_enabled() const {
	return main_domain->is_enabled();
}

TranslationServer::TranslationServer() {
	// A second instance returns here, before it creates domains or touches the loader's function
	// pointers.
	FAIL_IF_MSG(singleton != nullptr, "TranslationServer singleton already exists.");
	singleton = this;
	main_domain.instantiate();
	// Created through get_or_add_domain, so these three can also be reached by name, while the
	// members give direct access.
	editor_domain = get_or_add_domain("nemra.editor");
	properties_domain = get_or_add_domain("nemra.properties");
	documentation_domain = get_or_add_domain("nemra.documentation");
	// The tables must be ready before the loader is connected below, since its comparisons parse
	// locales.
	init_locale_info();
	// Translation remaps pick the file of the current locale, matched as catalogues are.
	ResourceLoader::locale_func = &_remap_locale;
	ResourceLoader::compare_locales_func = &_remap_compare_locales;
}

TranslationServer::~TranslationServer() {
	// Only the registered instance disconnects the loader; destroying a refused second one must
	// leave the first working.
	if (singleton == this) {
		singleton = nullptr;
		ResourceLoader::locale_func = nullptr;
		ResourceLoader::compare_locales_func = nullptr;
	}
}

// Static because the loader holds a plain function pointer with no object attached; without a
// server it answers "en".
String TranslationServer::_remap_locale() {
	return singleton ? singleton->get_locale() : String("en");
}

int TranslationServer::_remap_compare_locales(const String &p_locale_a, const String &p_locale_b) {
	// Without a server only identical texts match, scored on the same scale as compare_locales.
	if (!singleton) {
		return p_locale_a == p_locale_b ? 10 : 0;
	}
	return singleton->compare_locales(p_locale_a, p_locale_b);
}

void TranslationServer::_bind_methods() {
	// Static methods are bound under the class name, the others through their member pointers.
	// DEFVAL values fill the last arguments when a script omits them.
	const StringName cls = get_class_static();
	ClassDB::bind_method("set_locale", &TranslationServer::set_locale);
	ClassDB::bind_method("get_locale", &TranslationServer::get_locale);
	ClassDB::bind_method("get_tool_locale", &TranslationServer::get_tool_locale);
	ClassDB::bind_method("compare_locales", &TranslationServer::compare_locales);
	ClassDB::bind_static_method(cls, "standardize_locale", &TranslationServer::standardize_locale, DEFVAL(false));
	ClassDB::bind_compatibility_method("standardize_locale", &TranslationServer::_standardize_locale_compat);
	ClassDB::bind_static_method(cls, "get_all_languages", &TranslationServer::get_all_languages);
	ClassDB::bind_static_method(cls, "get_language_name", &TranslationServer::get_language_name);
	ClassDB::bind_static_method(cls, "get_all_scripts", &TranslationServer::get_all_scripts);
	ClassDB::bind_static_method(cls, "get_script_name", &TranslationServer::get_script_name);
	ClassDB::bind_static_method(cls, "get_all_countries", &TranslationServer::get_all_countries);
	ClassDB::bind_static_method(cls, "get_country_name", &TranslationServer::get_country_name);
	ClassDB::bind_static_method(cls, "get_locale_name", &TranslationServer::get_locale_name);
	ClassDB::bind_method("translate", &TranslationServer::translate, DEFVAL(StringName()));
	ClassDB::bind_method("translate_plural", &TranslationServer::translate_plural, DEFVAL(StringName()));
	ClassDB::bind_method("add_translation", &TranslationServer::add_translation);
	ClassDB::bind_method("remove_translation", &TranslationServer::remove_translation);
	ClassDB::bind_method("get_translation_object", &TranslationServer::get_translation_object);
	ClassDB::bind_method("has_domain", &TranslationServer::has_domain);
	ClassDB::bind_method("get_or_add_domain", &TranslationServer::get_or_add_domain);
	ClassDB::bind_method("remove_domain", &TranslationServer::remove_domain);
	ClassDB::bind_method("clear", &TranslationServer::clear);
	ClassDB::bind_method("get_loaded_locales", &TranslationServer::get_loaded_locales);
	ClassDB::bind_method("is_pseudolocalization_enabled", &TranslationServer::is_pseudolocalization_enabled);
	ClassDB::bind_method("set_pseudolocalization_enabled", &TranslationServer::set_pseudolocalization_enabled);
	ClassDB::bind_method("reload_pseudolocalization", &TranslationServer::reload_pseudolocalization);
	ClassDB::bind_method("pseudolocalize", &TranslationServer::pseudolocalize);
	// The property finds its setter and getter by the names bound above, so a renamed binding has
	// to be changed here too.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::BOOL, "pseudolocalization_enabled"), "set_pseudolocalization_enabled", "is_pseudolocalization_enabled");
}
