/*
 * Checks the translation server as a process-wide singleton holding one main translation domain
 * and a table of named ones. Each test builds its own TranslationServer on the stack, and that
 * object is the singleton for as long as it lives, so servers overlap only where the overlap is
 * under test. Catalogues are filled by hand, given to a domain and then looked up through the
 * server, the domain or an Object's tr. The locale-change hook is static rather than tied to one
 * server, so the test that installs it must also take it off.
 */
#include "core/string/translation_server.h"

#include "core/string/translation.h"
#include "core/string/translation_domain.h"
#include "core/string/translation_po.h"

#include "core/object/class_db.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TranslationServer, SingletonLivesWithTheObject) {
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
	{
		TranslationServer server;
		EXPECT_EQ(TranslationServer::get_singleton(), &server);

		// The capture has to exist before second is constructed, because the constructor is what
		// reports. Locals are destroyed in reverse order, so second goes before server, and the
		// singleton is null again once both are gone.
		ErrorCapture ec;
		TranslationServer second; // Reported; the first stays the singleton.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "TranslationServer singleton already exists.");
		EXPECT_EQ(TranslationServer::get_singleton(), &server);
	}
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
}

TEST(TranslationServer, UnmatchedMessagesAnswerThemselves) {
	TranslationServer server;
	const StringName message("Open File");
	// With no catalogue loaded the switch makes no difference: a lookup hands back its message
	// with or without a context, and an empty message gives an empty result.
	for (bool enabled : { true, false }) {
		server.set_enabled(enabled);
		EXPECT_EQ(server.translate(message), message);
		EXPECT_EQ(server.translate(message, StringName("menu")), message);
		EXPECT_EQ(server.tool_translate(message, StringName("menu")), message);
		EXPECT_TRUE(server.translate(StringName()).is_empty());
	}
}

namespace {

// The hook is a plain function without arguments, so its count has to live outside the test.
int server_locale_changes = 0;
void count_server_locale_change() {
	server_locale_changes++;
}

} // namespace

TEST(TranslationServer, LocaleChangesAndDomains) {
	TranslationServer server;
	TranslationServer::set_locale_changed_hook(&count_server_locale_change);
	// Zeroed once the server exists, so only the changes made below are counted.
	server_locale_changes = 0;

	EXPECT_EQ(server.get_locale(), "en");
	EXPECT_EQ(server.get_fallback_locale(), "");
	for (const char *name : { "nemra.editor", "nemra.properties", "nemra.documentation", "" }) {
		EXPECT_TRUE(server.has_domain(name)) << name;
	}

	// Both spellings standardize to "en_US". The second call names the locale already in force, so
	// two calls give one announcement.
	server.set_locale("en-US");
	server.set_locale("en_US");
	EXPECT_EQ(server.get_locale(), "en_US");
	EXPECT_EQ(server_locale_changes, 1);
	server.set_pseudolocalization_enabled(false); // Unchanged, still announced.
	EXPECT_EQ(server_locale_changes, 2);

	// Keeping this reference holds the old domain alive after its removal, so the later inequality
	// compares two living objects and not a reused address.
	Ref<TranslationDomain> game = server.get_or_add_domain("game");
	EXPECT_EQ(server.get_or_add_domain("game"), game);
	server.remove_domain("game");
	EXPECT_FALSE(server.has_domain("game"));
	EXPECT_NE(server.get_or_add_domain("game"), game);
	// The empty name is the main domain's key, so asking for it adds nothing. Removing it is
	// refused for the same reason.
	EXPECT_EQ(server.get_or_add_domain(StringName()), server.get_main_domain());
	{
		ErrorCapture ec;
		server.remove_domain(StringName());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Cannot remove main translation domain.");
		EXPECT_EQ(ec.last().error, "Condition \"p_domain == StringName()\" is true.");
	}

	// The editor domain stays the server's after its entry is removed.
	Ref<Translation> editor_fr;
	editor_fr.instantiate();
	// The catalogue is marked "en" despite the variable's name, which lets it match the en_US
	// locale set above.
	editor_fr->set_locale("en");
	editor_fr->add_message("Save", "Store");
	server.get_or_add_domain("nemra.editor")->add_translation(editor_fr);
	server.remove_domain("nemra.editor");
	EXPECT_EQ(server.tool_translate("Save"), StringName("Store"));
	// Asking by name after the removal makes a new, empty domain, so "Save" comes back
	// untranslated here while tool_translate still finds "Store".
	EXPECT_EQ(server.get_or_add_domain("nemra.editor")->translate("Save"), StringName("Save"));

	// The hook outlives this server; left in place, it would go on counting in later tests.
	TranslationServer::set_locale_changed_hook(nullptr);
}

TEST(TranslationServer, MainDomainLookupsAndToolLocale) {
	TranslationServer server;
	server.setup(); // Defaults: the OS locale, fallback "en".
	EXPECT_EQ(server.get_fallback_locale(), "en");
	// Set after setup so that the machine's own locale cannot affect the checks below.
	server.set_locale("fr_CA");
	EXPECT_EQ(server.get_tool_locale(), "en"); // Nothing loaded: the fallback.

	Ref<Translation> fr;
	fr.instantiate();
	fr->set_locale("fr_FR");
	fr->add_message("Yes", "Oui");
	Ref<Translation> en;
	en.instantiate();
	en->set_locale("en");
	en->add_message("Only English", "English text");
	server.add_translation(fr);
	server.add_translation(en);
	// No catalogue is exactly fr_CA, but fr_FR shares its language, and the tool locale is then
	// the catalogue's own locale, not the one asked for.
	EXPECT_EQ(server.get_tool_locale(), "fr_FR");
	EXPECT_EQ(server.translate("Yes"), StringName("Oui"));
	EXPECT_EQ(server.translate("Only English"), StringName("English text")); // Through the fallback.
	EXPECT_EQ(server.get_loaded_locales(), PackedStringArray({ "fr_FR", "en" }));

	Ref<TranslationDomain> named = server.get_or_add_domain("named");
	named->add_translation(fr);
	// Clearing empties the main domain only. The same French catalogue is also held by "named" and
	// still answers there.
	server.clear();
	EXPECT_EQ(server.translate("Yes"), StringName("Yes"));
	EXPECT_EQ(named->translate("Yes"), StringName("Oui"));

	server.set_enabled(false);
	EXPECT_FALSE(server.is_enabled());
}

TEST(TranslationServer, ScriptInterface) {
	// The static initializer runs once per process, so repeating the test does not register the
	// classes twice.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<TranslationServer>();
		return true;
	}();
	(void)registered;
	// Vectors compare in order, so a newly bound method must be listed here at its place in the
	// binding order.
	const std::vector<std::string> expected = { "set_locale", "get_locale", "get_tool_locale", "compare_locales", "standardize_locale",
		"get_all_languages", "get_language_name", "get_all_scripts", "get_script_name", "get_all_countries", "get_country_name",
		"get_locale_name", "translate", "translate_plural", "add_translation", "remove_translation", "get_translation_object",
		"has_domain", "get_or_add_domain", "remove_domain", "clear", "get_loaded_locales", "is_pseudolocalization_enabled",
		"set_pseudolocalization_enabled", "reload_pseudolocalization", "pseudolocalize" };
	EXPECT_EQ(bound_method_names("TranslationServer"), expected);
	// A row holds, among other things, the argument count and the default values: translate takes
	// two arguments and the last may be left out.
	expect_bound_methods("TranslationServer", {
												  { "standardize_locale", 2, true, { Variant(false) } },
												  { "translate", 2, false, { Variant(StringName()) } },
												  { "translate_plural", 4, false, { Variant(StringName()) } },
												  { "compare_locales", 2, false, {} },
											  });
	List<PropertyInfo> properties;
	ClassDB::get_property_list("TranslationServer", &properties, true);
	// An assertion rather than an expectation, because front() is dereferenced next.
	ASSERT_EQ(properties.size(), 1);
	EXPECT_EQ(properties.front()->get().name, "pseudolocalization_enabled");
	EXPECT_EQ(properties.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	// Scripts reach the server's own state by name.
	TranslationServer server;
	bind_call_ok(&server, "set_locale", { "de-AT" });
	EXPECT_EQ(bind_call_ok(&server, "get_locale"), Variant("de_AT"));
	EXPECT_EQ(bind_call_ok(&server, "standardize_locale", { "sr@latin" }), Variant("sr_Latn"));
	EXPECT_EQ(bind_call_ok(&server, "translate", { StringName("Cancel") }), Variant(StringName("Cancel")));
	bind_call_ok(&server, "set", { "pseudolocalization_enabled", true });
	EXPECT_TRUE(server.is_pseudolocalization_enabled());
}

// Both catalogues translate "Apple", each in its own way, so the answer shows which domain was
// asked.
TEST(TranslationServer, ObjectsTranslateThroughTheirDomain) {
	TranslationServer server;
	server.set_locale("fr");
	Ref<TranslationPO> game;
	game.instantiate();
	game->set_locale("fr");
	// Under this rule 0 and 1 give index 0, "%d pomme", and 2 gives index 1, "%d pommes".
	game->set_plural_rule("Plural-Forms: nplurals=2; plural=(n > 1);");
	game->add_message("Apple", "Pomme");
	game->add_plural_message("%d apple", { "%d pomme", "%d pommes" });
	server.get_or_add_domain("game")->add_translation(game);
	Ref<Translation> main;
	main.instantiate();
	main->set_locale("fr");
	main->add_message("Apple", "Pomme (main)");
	server.add_translation(main);

	Object object;
	EXPECT_EQ(object.tr("Apple"), String("Pomme (main)"));
	object.set_translation_domain("game");
	EXPECT_EQ(object.tr("Apple"), String("Pomme"));
	// Plural forms come from the catalogue's rule, not from the count alone.
	EXPECT_EQ(object.tr_n("%d apple", "%d apples", 1), String("%d pomme"));
	EXPECT_EQ(object.tr_n("%d apple", "%d apples", 0), String("%d pomme"));
	EXPECT_EQ(object.tr_n("%d apple", "%d apples", 2), String("%d pommes"));
	// No catalogue has this message, so the French rule plays no part. The choice is between the
	// two source texts, and 0 takes the plural one.
	EXPECT_EQ(object.tr_n("%d pear", "%d pears", 0), String("%d pears"));

	// A domain name no one has used yet is made on the way.
	object.set_translation_domain("fresh");
	EXPECT_EQ(object.tr("Apple"), String("Apple"));
	EXPECT_TRUE(server.has_domain("fresh"));

	object.set_message_translation(false);
	object.set_translation_domain("game");
	EXPECT_EQ(object.tr("Apple"), String("Apple"));
	// With translation off, the count of 0 again picks the plural source text, although the "game"
	// catalogue would give "%d pomme".
	EXPECT_EQ(object.tr_n("%d apple", "%d apples", 0), String("%d apples"));
}
