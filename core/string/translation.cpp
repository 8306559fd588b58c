/*
 * Keeps one flat map from source text to translation, which every method here reads or writes. The
 * text lookups first ask a scripted override and turn to the map only when there is none; the
 * plural lookup ends in the singular one. Adding, erasing and looking up take a context but never
 * use it as part of the key. The listing and dictionary methods walk the same map for scripts and
 * for saving, and the binding code at the end ties them to the stored properties.
 */
#include "core/string/translation.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/string/translation_server.h"

void Translation::set_locale(const String &p_locale) {
	locale = TranslationServer::standardize_locale(p_locale);
}

// Since the context is not part of the key, adding one source under two contexts leaves only the
// later translation. An empty translation is stored and counted, yet a lookup of it gives the same
// empty name as a missing source.
void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context) {
	(void)p_context;
	translation_map[p_src_text] = p_xlated_text;
}

void Translation::add_plural_message(const StringName &p_src_text, const Vector<String> &p_plural_xlated_texts, const StringName &p_context) {
	(void)p_context;
	PRINT_WARNING("Translation class doesn't handle plural messages. Calling add_plural_message() on a Translation instance is probably a mistake. \nUse a derived Translation class that handles plurals, such as TranslationPO class");
	// Guards the read of element 0 below; an empty vector leaves the map as it was, though the
	// warning has already been printed.
	FAIL_IF_MSG(p_plural_xlated_texts.is_empty(), "Parameter vector p_plural_xlated_texts passed in is empty.");
	translation_map[p_src_text] = p_plural_xlated_texts[0];
}

StringName Translation::get_message(const StringName &p_src_text, const StringName &p_context) const {
	StringName overridden;
	// The call returns true when an override ran, so its result is final even if empty and the map
	// is not consulted.
	if (_nmvirtual__get_message_call(p_src_text, p_context, overridden)) {
		return overridden;
	}
	// A context only causes the warning; the lookup then goes on by source text alone.
	if (p_context != StringName()) {
		PRINT_WARNING("Translation class doesn't handle context. Using context in get_message() on a Translation instance is probably a mistake. \nUse a derived Translation class that handles context, such as TranslationPO class");
	}
	const StringName *found = translation_map.getptr(p_src_text);
	return found ? *found : StringName();
}

StringName Translation::get_plural_message(const StringName &p_src_text, const StringName &p_plural_text, int p_n, const StringName &p_context) const {
	StringName overridden;
	if (_nmvirtual__get_plural_message_call(p_src_text, p_plural_text, p_n, p_context, overridden)) {
		return overridden;
	}
	PRINT_WARNING("Translation class doesn't handle plural messages. Calling get_plural_message() on a Translation instance is probably a mistake. \nUse a derived Translation class that handles plurals, such as TranslationPO class");
	// The context is left out, so the singular lookup gives no second warning. The call is virtual
	// and still reaches an override of the singular lookup; the count and the plural text play no
	// part.
	return get_message(p_src_text);
}

// Removes the source's single entry whatever context is given.
void Translation::erase_message(const StringName &p_src_text, const StringName &p_context) {
	if (p_context != StringName()) {
		PRINT_WARNING("Translation class doesn't handle context. Using context in erase_message() on a Translation instance is probably a mistake. \nUse a derived Translation class that handles context, such as TranslationPO class");
	}
	translation_map.erase(p_src_text);
}

// Does not clear the list first, so entries already in it stay in front.
void Translation::get_message_list(List<StringName> *r_messages) const {
	for (const auto &E : translation_map) {
		r_messages->push_back(E.key);
	}
}

int Translation::get_message_count() const {
	return translation_map.size();
}

// Walks the map in the same order as the base get_message_list, so while the map is unchanged,
// equal positions in both lists belong to one entry.
Vector<String> Translation::get_translated_message_list() const {
	Vector<String> out;
	for (const auto &E : translation_map) {
		out.push_back(E.value);
	}
	return out;
}

Vector<String> Translation::_get_message_list() const {
	// Goes through the virtual get_message_list, so a subclass that overrides that one also
	// changes what scripts see here.
	List<StringName> messages;
	get_message_list(&messages);
	Vector<String> out;
	for (const StringName &message : messages) {
		out.push_back(message);
	}
	return out;
}

// Reads the map directly, so answers that come from a scripted override are not part of the saved
// dictionary.
Dictionary Translation::_get_messages() const {
	Dictionary out;
	for (const auto &E : translation_map) {
		out[E.key] = E.value;
	}
	return out;
}

// Merges into the map: a key already present gets the new value, and entries absent from the
// dictionary are kept.
void Translation::_set_messages(const Dictionary &p_messages) {
	for (const auto &E : p_messages) {
		translation_map[E.key] = E.value;
	}
}

void Translation::register_custom_data_to_classdb() {
	ClassDB::add_resource_base_extension("translation", get_class_static());
}

void Translation::_bind_methods() {
	ClassDB::bind_method("set_locale", &Translation::set_locale);
	ClassDB::bind_method("get_locale", &Translation::get_locale);
	// Default arguments are not carried by a method pointer, so the optional context has to be
	// given again for scripts.
	ClassDB::bind_method("add_message", &Translation::add_message, DEFVAL(StringName()));
	ClassDB::bind_method("add_plural_message", &Translation::add_plural_message, DEFVAL(StringName()));
	ClassDB::bind_method("get_message", &Translation::get_message, DEFVAL(StringName()));
	ClassDB::bind_method("get_plural_message", &Translation::get_plural_message, DEFVAL(StringName()));
	ClassDB::bind_method("erase_message", &Translation::erase_message, DEFVAL(StringName()));
	// Scripts get the variant that returns a vector, as the public one fills a caller's List
	// through a pointer.
	ClassDB::bind_method("get_message_list", &Translation::_get_message_list);
	ClassDB::bind_method("get_translated_message_list", &Translation::get_translated_message_list);
	ClassDB::bind_method("get_message_count", &Translation::get_message_count);
	ClassDB::bind_method("_set_messages", &Translation::_set_messages);
	ClassDB::bind_method("_get_messages", &Translation::_get_messages);
	const StringName cls = get_class_static();
	// The accessor names must match the strings bound above. Storage usage makes the dictionary
	// part of the saved resource.
	ClassDB::add_property(cls, PropertyInfo(Variant::DICTIONARY, "messages", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_INTERNAL), "_set_messages", "_get_messages");
	ClassDB::add_property(cls, PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
	// The argument names follow the parameter order of the virtual's declared signature.
	ClassDB::add_virtual_method(cls, _nmvirtual__get_message_get_method_info(), true, { "src_message", "context" }, false);
	ClassDB::add_virtual_method(cls, _nmvirtual__get_plural_message_get_method_info(), true, { "src_message", "src_plural_message", "n", "context" }, false);
}
