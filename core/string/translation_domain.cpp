/*
 * Answers translation requests from a set of catalogues, choosing among them by how well each
 * one's locale scores against the wanted locale. A request tries the current locale, then the
 * server's fallback locale, and finally gives back the source text. Singular results may then pass
 * through pseudolocalization, a chain of text transformations that imitates a translated text and
 * can leave format placeholders untouched. The locale override, the switches and the catalogue set
 * are shared state that each request reads afresh, so a change takes effect with the next call.
 */
#include "core/string/translation_domain.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/string/translation.h"
#include "core/string/translation_server.h"

namespace {

// Replacement of each ASCII letter: one code point, or the letter followed by a combining mark.
struct PseudoAccent {
	char32_t first;
	char32_t second; // 0 when the replacement is one code point.
};

// Indexed by letter minus 'A', so there must be exactly one entry per letter in alphabetical
// order: 'F' is index 5 and gives F followed by the mark 0x0301.
const PseudoAccent pseudo_accents_upper[26] = {
	{ 0x00C5, 0 }, { 0x00DF, 0 }, { 0x00C7, 0 }, { 0x00D0, 0 }, { 0x00C9, 0 }, { 'F', 0x0301 },
	{ 0x011C, 0 }, { 0x0124, 0 }, { 0x0128, 0 }, { 0x0134, 0 }, { 0x0138, 0 }, { 0x0141, 0 },
	{ 0x1E3E, 0 }, { 0x0439, 0 }, { 0x00D6, 0 }, { 0x1E54, 0 }, { 'Q', 0x0301 }, { 0x0158, 0 },
	{ 0x015C, 0 }, { 0x0166, 0 }, { 0x0168, 0 }, { 0x1E7C, 0 }, { 0x0174, 0 }, { 'X', 0x0301 },
	{ 0x0178, 0 }, { 0x017D, 0 }
};

// Same layout for lower case, indexed by letter minus 'a'.
const PseudoAccent pseudo_accents_lower[26] = {
	{ 0x00E1, 0 }, { 0x1E05, 0 }, { 0x0107, 0 }, { 'd', 0x0301 }, { 0x00E9, 0 }, { 'f', 0x0301 },
	{ 0x01F5, 0 }, { 'h', 0x0300 }, { 0x00ED, 0 }, { 0x01F0, 0 }, { 0x1E31, 0 }, { 0x0142, 0 },
	{ 'm', 0x0300 }, { 0x1F75, 0 }, { 0x00F4, 0 }, { 0x1E55, 0 }, { 'q', 0x0301 }, { 0x0155, 0 },
	{ 0x0161, 0 }, { 0x0167, 0 }, { 0x00FC, 0 }, { 0x1E7D, 0 }, { 0x0175, 0 }, { 'x', 0x0301 },
	{ 0x00FD, 0 }, { 0x017A, 0 }
};

// Knows plain ASCII vowels only, which is why vowels have to be doubled before letters are
// replaced by accented ones.
bool is_pseudo_vowel(char32_t p_char) {
	switch (p_char) {
		case 'A':
		case 'E':
		case 'I':
		case 'O':
		case 'U':
		case 'a':
		case 'e':
		case 'i':
		case 'o':
		case 'u':
			return true;
		default:
			return false;
	}
}

} // namespace

// Out of line: the catalogue set needs the complete Translation class.
TranslationDomain::TranslationDomain() = default;
TranslationDomain::~TranslationDomain() = default;

// A null reference is not refused here; the loops over the set skip it.
void TranslationDomain::add_translation(const Ref<Translation> &p_translation) {
	translations.insert(p_translation);
}

void TranslationDomain::remove_translation(const Ref<Translation> &p_translation) {
	translations.erase(p_translation);
}

void TranslationDomain::clear() {
	translations.clear();
}

// The domain's own override wins over the server's locale; "en" serves when no server exists.
String TranslationDomain::_current_locale() const {
	if (!locale_override.is_empty()) {
		return locale_override;
	}
	const TranslationServer *server = TranslationServer::get_singleton();
	return server ? server->get_locale() : String("en");
}

Ref<Translation> TranslationDomain::get_translation_object(const String &p_locale) const {
	const TranslationServer *server = TranslationServer::get_singleton();
	FAIL_IF_NULL_V(server, Ref<Translation>());
	Ref<Translation> best;
	int best_score = 0;
	for (const Ref<Translation> &E : translations) {
		CONTINUE_IF(E.is_null());
		const int score = server->compare_locales(p_locale, E->get_locale());
		// The test for a positive score is needed because best_score starts at 0 and a score of 0
		// would otherwise pass the second test. With >= a later catalogue replaces an equal one:
		// scores 3, 5, 5, 2 select the third. A score of 10 is an exact match that nothing can
		// beat, so the visit stops there.
		if (score > 0 && score >= best_score) {
			best = E;
			if (score == 10) {
				break;
			}
			best_score = score;
		}
	}
	return best;
}

// Gives each locale once, in the order first met, even when several catalogues share it.
Vector<String> TranslationDomain::get_loaded_locales() const {
	Vector<String> locales;
	for (const Ref<Translation> &E : translations) {
		CONTINUE_IF(E.is_null());
		const String locale = E->get_locale();
		if (locales.find(locale) < 0) {
			locales.push_back(locale);
		}
	}
	return locales;
}

// The answer of the catalogue that best matches the locale and has one: the first exact match
// ends the visit; among equal lower scores the last visited wins; a catalogue scoring below an
// earlier answer is not asked.
template <typename Ask>
StringName TranslationDomain::_best_answer(const String &p_locale, const Ask &p_ask) const {
	const TranslationServer *server = TranslationServer::get_singleton();
	FAIL_IF_NULL_V(server, StringName());
	StringName res;
	int best_score = 0;
	for (const Ref<Translation> &E : translations) {
		CONTINUE_IF(E.is_null());
		const int score = server->compare_locales(p_locale, E->get_locale());
		// Skips before asking, so a poorer match costs no lookup and cannot replace a better
		// answer. Equal scores pass: with scores 5, 3, 5 and answers from all, the second is never
		// asked and the third wins.
		if (score == 0 || score < best_score) {
			continue;
		}
		const StringName r = p_ask(E);
		// A catalogue without the message must not raise best_score, or it would shut out lesser
		// matches that have it. If one scoring 10 has no answer and a later one scoring 5 does,
		// the latter's answer is returned.
		if (r == StringName()) {
			continue;
		}
		res = r;
		if (score == 10) {
			break;
		}
		best_score = score;
	}
	return res;
}

StringName TranslationDomain::_best_message(const String &p_locale, const StringName &p_message, const StringName &p_context) const {
	// The lambda captures by reference, which is fine because it is called only while _best_answer
	// runs and is not kept.
	return _best_answer(p_locale, [&](const Ref<Translation> &p_translation) { return p_translation->get_message(p_message, p_context); });
}

StringName TranslationDomain::_best_plural_message(const String &p_locale, const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context) const {
	return _best_answer(p_locale, [&](const Ref<Translation> &p_translation) { return p_translation->get_plural_message(p_message, p_message_plural, p_n, p_context); });
}

StringName TranslationDomain::translate(const StringName &p_message, const StringName &p_context) const {
	// A disabled domain returns the source as it is, without pseudolocalization either.
	if (!enabled) {
		return p_message;
	}
	StringName res = _best_message(_current_locale(), p_message, p_context);
	const TranslationServer *server = TranslationServer::get_singleton();
	if (res == StringName() && server) {
		const String fallback = server->get_fallback_locale();
		// A fallback shorter than two characters, including an empty one, is treated as no
		// fallback and the second search is skipped.
		if (fallback.length() >= 2) {
			res = _best_message(fallback, p_message, p_context);
		}
	}
	if (res == StringName()) {
		res = p_message;
	}
	// Applied after the source text has been put in for a missing translation, so untranslated
	// messages are transformed as well.
	return pseudolocalization_enabled ? pseudolocalize(res) : res;
}

StringName TranslationDomain::translate_plural(const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context) const {
	// Only a count of exactly 1 selects the singular; 0 and negative counts take the plural. This
	// two-form choice applies to source texts alone, while a catalogue receives p_n and picks its
	// own form.
	const StringName untranslated = p_n == 1 ? p_message : p_message_plural;
	if (!enabled) {
		return untranslated;
	}
	StringName res = _best_plural_message(_current_locale(), p_message, p_message_plural, p_n, p_context);
	const TranslationServer *server = TranslationServer::get_singleton();
	if (res == StringName() && server) {
		const String fallback = server->get_fallback_locale();
		if (fallback.length() >= 2) {
			res = _best_plural_message(fallback, p_message, p_message_plural, p_n, p_context);
		}
	}
	// The result is returned as found; pseudolocalization is not applied on this path.
	return res == StringName() ? untranslated : res;
}

void TranslationDomain::set_locale_override(const String &p_locale) {
	// An empty text is stored unchanged because emptiness is what _current_locale reads as "no
	// override"; anything else is brought to the same standard form that catalogues use for their
	// locales.
	locale_override = p_locale.is_empty() ? p_locale : TranslationServer::standardize_locale(p_locale);
}

// ---- Pseudolocalization ----

bool TranslationDomain::_is_placeholder(const String &p_text, int p_index) const {
	// The length test comes before the read of the next character, so a '%' at the very end is an
	// ordinary character. With skipping switched off nothing counts as a placeholder and every
	// character is transformed.
	if (!pseudolocalization_skip_placeholders_enabled || p_index + 1 >= p_text.length() || p_text[p_index] != '%') {
		return false;
	}
	// Recognises just the two-character forms. In "%.2f" the '%' is followed by '.', so the whole
	// of it is treated as ordinary text.
	switch (p_text[p_index + 1]) {
		case 'c':
		case 'd':
		case 'f':
		case 'o':
		case 's':
		case 'x':
		case 'X':
			return true;
		default:
			return false;
	}
}

// Copies the text, passing every character outside the placeholders through p_map (which
// appends what stands for it); placeholders are copied as they are.
template <typename F>
String TranslationDomain::_map_outside_placeholders(const String &p_text, F p_map) const {
	String out;
	for (int i = 0; i < p_text.length(); i++) {
		if (_is_placeholder(p_text, i)) {
			out += p_text.substr(i, 2);
			// Together with the loop's own increment this steps over both characters, so the
			// letter after '%' is not mapped.
			i++;
			continue;
		}
		p_map(p_text[i], out);
	}
	return out;
}

String TranslationDomain::_override_characters(const String &p_text) const {
	// Spaces and line breaks become '*' too: "Hi %s" gives "***%s" when placeholders are skipped.
	// After this step the vowel and accent steps find no letters left outside placeholders.
	return _map_outside_placeholders(p_text, [](char32_t, String &r_out) { r_out += U'*'; });
}

String TranslationDomain::_double_vowels(const String &p_text) const {
	// Each vowel is written twice in its own case, so "Hello" becomes "Heelloo".
	return _map_outside_placeholders(p_text, [](char32_t c, String &r_out) {
		r_out += c;
		if (is_pseudo_vowel(c)) {
			r_out += c;
		}
	});
}

String TranslationDomain::_replace_with_accents(const String &p_text) const {
	return _map_outside_placeholders(p_text, [](char32_t c, String &r_out) {
		const PseudoAccent *accent = nullptr;
		if (c >= 'A' && c <= 'Z') {
			accent = &pseudo_accents_upper[c - 'A'];
		} else if (c >= 'a' && c <= 'z') {
			accent = &pseudo_accents_lower[c - 'a'];
		}
		// Digits, punctuation and letters outside ASCII have no table entry and are copied
		// unchanged.
		if (!accent) {
			r_out += c;
			return;
		}
		r_out += accent->first;
		// A combining mark applies to the character before it, so it has to follow the base
		// letter.
		if (accent->second) {
			r_out += accent->second;
		}
	});
}

String TranslationDomain::_wrap_fake_bidi(const String &p_text) const {
	// U+202E forces right-to-left display and U+202C ends that. Each one opened here or in the
	// loop is closed again, so the effect does not leak into surrounding text.
	String out = String::chr(0x202E);
	for (int i = 0; i < p_text.length(); i++) {
		if (_is_placeholder(p_text, i)) {
			// The override is closed around a placeholder and reopened after it, which keeps the
			// pair adjacent and in its normal order.
			out += char32_t(0x202C);
			out += p_text.substr(i, 2);
			out += char32_t(0x202E);
			i++;
			continue;
		}
		const char32_t c = p_text[i];
		// A directional override ends at a paragraph break, so each line gets its own pair: "a",
		// newline, "b" becomes 202E a 202C newline 202E b 202C.
		if (c == '\n') {
			out += char32_t(0x202C);
			out += c;
			out += char32_t(0x202E);
			continue;
		}
		out += c;
	}
	out += char32_t(0x202C);
	return out;
}

String TranslationDomain::_add_padding(const String &p_text, int p_length) const {
	// Half of the expansion goes on each side and the fraction is cut off: length 10 with a ratio
	// of 0.5 gives 2.5, so 2 underscores in front and 2 behind. Short texts or small ratios may
	// get none.
	const int pad = int(float(p_length) * pseudolocalization_expansion_ratio * 0.5f);
	const String underscores = String("_").repeat(pad);
	return pseudolocalization_prefix + underscores + p_text + underscores + pseudolocalization_suffix;
}

// Does not look at the main pseudolocalization switch, which translate tests; a direct call
// transforms the text in any case. The individual switches still decide which steps run.
StringName TranslationDomain::pseudolocalize(const StringName &p_message) const {
	String message = p_message;
	// Measured before any step, so doubled vowels, combining marks and direction characters do not
	// enlarge the padding.
	const int length = message.length();
	// An empty message stays empty and gets no prefix or suffix.
	if (length == 0) {
		return p_message;
	}
	if (pseudolocalization_override_enabled) {
		message = _override_characters(message);
	}
	// The order of the steps matters. Doubling must see plain vowels, so it precedes the accents,
	// and the direction characters come after the override step, which would turn them into '*'.
	if (pseudolocalization_double_vowels_enabled) {
		message = _double_vowels(message);
	}
	if (pseudolocalization_accents_enabled) {
		message = _replace_with_accents(message);
	}
	if (pseudolocalization_fake_bidi_enabled) {
		message = _wrap_fake_bidi(message);
	}
	// Padding comes last, so the prefix, underscores and suffix are neither transformed nor placed
	// inside the right-to-left span.
	return _add_padding(message, length);
}

void TranslationDomain::_bind_methods() {
	ClassDB::bind_method("get_translation_object", &TranslationDomain::get_translation_object);
	ClassDB::bind_method("add_translation", &TranslationDomain::add_translation);
	ClassDB::bind_method("remove_translation", &TranslationDomain::remove_translation);
	ClassDB::bind_method("clear", &TranslationDomain::clear);
	// Only the trailing context is optional for scripts; the same holds for the plural variant.
	ClassDB::bind_method("translate", &TranslationDomain::translate, DEFVAL(StringName()));
	ClassDB::bind_method("translate_plural", &TranslationDomain::translate_plural, DEFVAL(StringName()));
	ClassDB::bind_method("get_locale_override", &TranslationDomain::get_locale_override);
	ClassDB::bind_method("set_locale_override", &TranslationDomain::set_locale_override);
	ClassDB::bind_method("is_enabled", &TranslationDomain::is_enabled);
	ClassDB::bind_method("set_enabled", &TranslationDomain::set_enabled);
	ClassDB::bind_method("is_pseudolocalization_enabled", &TranslationDomain::is_pseudolocalization_enabled);
	ClassDB::bind_method("set_pseudolocalization_enabled", &TranslationDomain::set_pseudolocalization_enabled);
	ClassDB::bind_method("is_pseudolocalization_accents_enabled", &TranslationDomain::is_pseudolocalization_accents_enabled);
	ClassDB::bind_method("set_pseudolocalization_accents_enabled", &TranslationDomain::set_pseudolocalization_accents_enabled);
	ClassDB::bind_method("is_pseudolocalization_double_vowels_enabled", &TranslationDomain::is_pseudolocalization_double_vowels_enabled);
	ClassDB::bind_method("set_pseudolocalization_double_vowels_enabled", &TranslationDomain::set_pseudolocalization_double_vowels_enabled);
	ClassDB::bind_method("is_pseudolocalization_fake_bidi_enabled", &TranslationDomain::is_pseudolocalization_fake_bidi_enabled);
	ClassDB::bind_method("set_pseudolocalization_fake_bidi_enabled", &TranslationDomain::set_pseudolocalization_fake_bidi_enabled);
	ClassDB::bind_method("is_pseudolocalization_override_enabled", &TranslationDomain::is_pseudolocalization_override_enabled);
	ClassDB::bind_method("set_pseudolocalization_override_enabled", &TranslationDomain::set_pseudolocalization_override_enabled);
	ClassDB::bind_method("is_pseudolocalization_skip_placeholders_enabled", &TranslationDomain::is_pseudolocalization_skip_placeholders_enabled);
	ClassDB::bind_method("set_pseudolocalization_skip_placeholders_enabled", &TranslationDomain::set_pseudolocalization_skip_placeholders_enabled);
	ClassDB::bind_method("get_pseudolocalization_expansion_ratio", &TranslationDomain::get_pseudolocalization_expansion_ratio);
	ClassDB::bind_method("set_pseudolocalization_expansion_ratio", &TranslationDomain::set_pseudolocalization_expansion_ratio);
	ClassDB::bind_method("get_pseudolocalization_prefix", &TranslationDomain::get_pseudolocalization_prefix);
	ClassDB::bind_method("set_pseudolocalization_prefix", &TranslationDomain::set_pseudolocalization_prefix);
	ClassDB::bind_method("get_pseudolocalization_suffix", &TranslationDomain::get_pseudolocalization_suffix);
	ClassDB::bind_method("set_pseudolocalization_suffix", &TranslationDomain::set_pseudolocalization_suffix);
	ClassDB::bind_method("pseudolocalize", &TranslationDomain::pseudolocalize);

	const StringName cls = get_class_static();
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	// Each name also forms its accessors, as "set_" plus the name and "is_" plus the name, so an
	// entry works only if both methods are bound above under exactly those names.
	const char *flags[] = { "pseudolocalization_enabled", "pseudolocalization_accents_enabled", "pseudolocalization_double_vowels_enabled", "pseudolocalization_fake_bidi_enabled", "pseudolocalization_override_enabled", "pseudolocalization_skip_placeholders_enabled" };
	for (const char *flag : flags) {
		ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, flag), String("set_") + flag, String("is_") + flag);
	}
	// These getters begin with "get_" rather than "is_", so they cannot go through the loop above.
	ClassDB::add_property(cls, PropertyInfo(Variant::FLOAT, "pseudolocalization_expansion_ratio"), "set_pseudolocalization_expansion_ratio", "get_pseudolocalization_expansion_ratio");
	ClassDB::add_property(cls, PropertyInfo(Variant::STRING, "pseudolocalization_prefix"), "set_pseudolocalization_prefix", "get_pseudolocalization_prefix");
	ClassDB::add_property(cls, PropertyInfo(Variant::STRING, "pseudolocalization_suffix"), "set_pseudolocalization_suffix", "get_pseudolocalization_suffix");
}
