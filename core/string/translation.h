#pragma once

// Translation: the catalogue of one locale, mapping each source message to its translation. The
// base keeps one translation per source and knows neither contexts nor plurals (it warns when
// asked for them); TranslationPO and OptimizedTranslation override the lookups. The locale is
// held in standard form. Lookups only read; changes while another thread looks up must be
// serialised by the caller.

#include "core/io/resource.h"
#include "core/object/nmvirtual.h"
#include "core/string/string_name.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"

class Translation : public Resource {
	NMCLASS(Translation, Resource);
	// A script or extension subclass answers lookups itself through these (the plain lookups
	// below ask them first; TranslationPO and OptimizedTranslation answer on their own).
	NMVIRTUAL(StringName(const StringName &, const StringName &), _get_message, NMVIRTUAL_CONST);
	NMVIRTUAL(StringName(const StringName &, const StringName &, int, const StringName &), _get_plural_message, NMVIRTUAL_CONST);

public:
	/// Stores the locale in standard form (without defaults).
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }

	/// Sets the source's translation, replacing an earlier one; the context is ignored.
	virtual void add_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context = StringName());
	/// Plain catalogues keep only the first form (after a warning).
	virtual void add_plural_message(const StringName &p_src_text, const Vector<String> &p_plural_xlated_texts, const StringName &p_context = StringName());
	/// The translation, or the empty name. An override of "_get_message" answers first, even
	/// with the empty name.
	virtual StringName get_message(const StringName &p_src_text, const StringName &p_context = StringName()) const;
	/// An override of "_get_plural_message" answers first; else the singular lookup of the
	/// source (after a warning).
	virtual StringName get_plural_message(const StringName &p_src_text, const StringName &p_plural_text, int p_n, const StringName &p_context = StringName()) const;
	virtual void erase_message(const StringName &p_src_text, const StringName &p_context = StringName());
	/// Appends the source messages in map order.
	virtual void get_message_list(List<StringName> *r_messages) const;
	virtual int get_message_count() const;
	virtual Vector<String> get_translated_message_list() const;

	/// Every catalogue class is saved as "Translation".
	String get_save_class() const override { return "Translation"; }
	/// Registration of this class or a subclass claims the resource base extension
	/// "translation" for Translation.
	static void register_custom_data_to_classdb();

	// ---- Stored form and script-facing list ----
	virtual Vector<String> _get_message_list() const;
	virtual Dictionary _get_messages() const;
	virtual void _set_messages(const Dictionary &p_messages);

protected:
	static void _bind_methods();

private:
	String locale = "en";
	HashMap<StringName, StringName> translation_map;
};
