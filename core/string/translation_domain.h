#pragma once

// TranslationDomain: a group of translation catalogues translated through as one. For each text
// it asks the catalogue whose locale best matches the wanted locale (the server's locale, or the
// domain's own override), retries with the server's fallback locale, and falls back to the
// source text. It can also pseudolocalize its results to imitate longer, accented or
// right-to-left translations. Translating only reads the domain; changing catalogues or
// settings while another thread translates must be serialised by the caller.

#include "core/object/ref_counted.h"
#include "core/string/string_name.h"
#include "core/templates/hash_set.h"
#include "core/templates/vector.h"

class Translation;

class TranslationDomain : public RefCounted {
	NMCLASS(TranslationDomain, RefCounted);

public:
	/// A catalogue already in the set is not added twice.
	TranslationDomain();
	~TranslationDomain() override;

	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	void clear();
	/// The catalogue that best matches the locale (the first exact match, else the last of the
	/// best partial score), or null.
	Ref<Translation> get_translation_object(const String &p_locale) const;
	/// Each catalogue's locale once, in set order.
	Vector<String> get_loaded_locales() const;

	StringName translate(const StringName &p_message, const StringName &p_context = StringName()) const;
	/// Plural texts are never pseudolocalized.
	StringName translate_plural(const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context = StringName()) const;
	/// The pseudolocalization steps, whatever the on/off switch says.
	StringName pseudolocalize(const StringName &p_message) const;

	/// An empty text clears the override; any other is stored in standard form.
	void set_locale_override(const String &p_locale);
	String get_locale_override() const { return locale_override; }

	void set_enabled(bool p_enabled) { enabled = p_enabled; }
	bool is_enabled() const { return enabled; }
	void set_pseudolocalization_enabled(bool p_enabled) { pseudolocalization_enabled = p_enabled; }
	bool is_pseudolocalization_enabled() const { return pseudolocalization_enabled; }
	void set_pseudolocalization_accents_enabled(bool p_enabled) { pseudolocalization_accents_enabled = p_enabled; }
	bool is_pseudolocalization_accents_enabled() const { return pseudolocalization_accents_enabled; }
	void set_pseudolocalization_double_vowels_enabled(bool p_enabled) { pseudolocalization_double_vowels_enabled = p_enabled; }
	bool is_pseudolocalization_double_vowels_enabled() const { return pseudolocalization_double_vowels_enabled; }
	void set_pseudolocalization_fake_bidi_enabled(bool p_enabled) { pseudolocalization_fake_bidi_enabled = p_enabled; }
	bool is_pseudolocalization_fake_bidi_enabled() const { return pseudolocalization_fake_bidi_enabled; }
	void set_pseudolocalization_override_enabled(bool p_enabled) { pseudolocalization_override_enabled = p_enabled; }
	bool is_pseudolocalization_override_enabled() const { return pseudolocalization_override_enabled; }
	void set_pseudolocalization_skip_placeholders_enabled(bool p_enabled) { pseudolocalization_skip_placeholders_enabled = p_enabled; }
	bool is_pseudolocalization_skip_placeholders_enabled() const { return pseudolocalization_skip_placeholders_enabled; }
	void set_pseudolocalization_expansion_ratio(float p_ratio) { pseudolocalization_expansion_ratio = p_ratio; }
	float get_pseudolocalization_expansion_ratio() const { return pseudolocalization_expansion_ratio; }
	void set_pseudolocalization_prefix(const String &p_prefix) { pseudolocalization_prefix = p_prefix; }
	String get_pseudolocalization_prefix() const { return pseudolocalization_prefix; }
	void set_pseudolocalization_suffix(const String &p_suffix) { pseudolocalization_suffix = p_suffix; }
	String get_pseudolocalization_suffix() const { return pseudolocalization_suffix; }

protected:
	static void _bind_methods();

private:
	bool enabled = true;
	String locale_override;
	// Kept in the order added: ties between equal scores depend on it.
	// Visited in insertion order; removing one moves the last added into its place.
	HashSet<Ref<Translation>> translations;
	bool pseudolocalization_enabled = false;
	bool pseudolocalization_accents_enabled = true;
	bool pseudolocalization_double_vowels_enabled = false;
	bool pseudolocalization_fake_bidi_enabled = false;
	bool pseudolocalization_override_enabled = false;
	bool pseudolocalization_skip_placeholders_enabled = true;
	float pseudolocalization_expansion_ratio = 0.0;
	String pseudolocalization_prefix = "[";
	String pseudolocalization_suffix = "]";

	String _current_locale() const;
	template <typename Ask>
	StringName _best_answer(const String &p_locale, const Ask &p_ask) const;
	StringName _best_message(const String &p_locale, const StringName &p_message, const StringName &p_context) const;
	StringName _best_plural_message(const String &p_locale, const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context) const;
	bool _is_placeholder(const String &p_text, int p_index) const;
	template <typename F>
	String _map_outside_placeholders(const String &p_text, F p_map) const;
	String _override_characters(const String &p_text) const;
	String _double_vowels(const String &p_text) const;
	String _replace_with_accents(const String &p_text) const;
	String _wrap_fake_bidi(const String &p_text) const;
	String _add_padding(const String &p_text, int p_length) const;
};
