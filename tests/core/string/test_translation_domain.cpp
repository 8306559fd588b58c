/*
 * Exercises how a translation domain picks a catalogue for the current locale, falls back when a
 * catalogue lacks the message, and pseudolocalizes text. Each test creates its own
 * TranslationServer first; the domain is not handed it, yet the locale set on the server changes
 * what translate answers, so the server has to outlive the lookups. Catalogues and option switches
 * stay in the domain from one step to the next, so a block depends on what the earlier ones left
 * behind.
 */
#include "core/string/translation_domain.h"

#include "core/string/translation.h"
#include "core/string/translation_server.h"

#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Each call builds a new object, so two catalogues with equal contents still differ when their
// Refs are compared.
Ref<Translation> make_domain_catalogue(const char *p_locale, const char *p_source, const char *p_text) {
	Ref<Translation> t;
	t.instantiate();
	t->set_locale(p_locale);
	t->add_message(p_source, p_text);
	return t;
}

// Takes numbers because direction marks and combining accents would be invisible or ambiguous in a
// literal.
String code_points(std::initializer_list<char32_t> p_chars) {
	String out;
	for (char32_t c : p_chars) {
		out += c;
	}
	return out;
}

} // namespace

TEST(TranslationDomain, PicksTheBestCatalogue) {
	TranslationServer server;
	server.set_locale("fr_FR");
	Ref<TranslationDomain> domain;
	domain.instantiate();

	// Exact matches: the first added answers.
	Ref<Translation> exact_a = make_domain_catalogue("fr_FR", "Hello", "Bonjour A");
	Ref<Translation> exact_b = make_domain_catalogue("fr_FR", "Hello", "Bonjour B");
	domain->add_translation(exact_a);
	domain->add_translation(exact_b);
	domain->add_translation(exact_a); // Not added twice.
	EXPECT_EQ(domain->translate("Hello"), StringName("Bonjour A"));
	EXPECT_EQ(domain->get_translation_object("fr_FR"), exact_a);
	// Drops the exact matches; with one of them present the partial ones added next would not
	// answer.
	domain->clear();

	// Equal partial scores: the one added later answers, then the earlier one after removal.
	Ref<Translation> partial_a = make_domain_catalogue("fr_CA", "Hello", "Allo A");
	// fr_CA and fr_BE each share just the language with fr_FR, so they tie and the order of adding
	// decides.
	Ref<Translation> partial_b = make_domain_catalogue("fr_BE", "Hello", "Allo B");
	domain->add_translation(partial_a);
	domain->add_translation(partial_b);
	EXPECT_EQ(domain->translate("Hello"), StringName("Allo B"));
	EXPECT_EQ(domain->get_translation_object("fr_FR"), partial_b);
	domain->remove_translation(partial_b);
	EXPECT_EQ(domain->translate("Hello"), StringName("Allo A"));

	// Removing a catalogue moves the last added into its place, so the visiting order changes:
	// after A goes, C is visited before B and B (visited last) answers.
	Ref<Translation> partial_c = make_domain_catalogue("fr_CH", "Hello", "Allo C");
	domain->add_translation(partial_b);
	domain->add_translation(partial_c);
	EXPECT_EQ(domain->translate("Hello"), StringName("Allo C"));
	domain->remove_translation(partial_a);
	EXPECT_EQ(domain->translate("Hello"), StringName("Allo B"));
	EXPECT_EQ(domain->get_translation_object("fr_FR"), partial_b);
	// Leaves A alone in the domain, so the exact catalogue below has a single partial rival.
	domain->remove_translation(partial_c);
	domain->remove_translation(partial_b);
	domain->add_translation(partial_a);

	// An exact catalogue without the message gives way to a partial one that has it.
	domain->add_translation(make_domain_catalogue("fr_FR", "Other", "Autre"));
	EXPECT_EQ(domain->translate("Hello"), StringName("Allo A"));
	EXPECT_EQ(domain->get_loaded_locales(), Vector<String>({ "fr_CA", "fr_FR" }));

	// The override wins over the server's locale; empty restores it.
	domain->add_translation(make_domain_catalogue("de", "Hello", "Hallo"));
	// "de" names no country, so it is a partial match for de_DE, while the French catalogues share
	// no language with it. The hyphen is accepted on input and reads back as an underscore.
	domain->set_locale_override("de-DE");
	EXPECT_EQ(domain->get_locale_override(), "de_DE");
	EXPECT_EQ(domain->translate("Hello"), StringName("Hallo"));
	domain->set_locale_override("");
	EXPECT_EQ(domain->translate("Hello"), StringName("Allo A"));

	// A locale nobody has: nothing, untranslated.
	server.set_locale("ja");
	EXPECT_EQ(domain->translate("Hello"), StringName("Hello"));
	EXPECT_TRUE(domain->get_translation_object("ja").is_null());

	// A disabled domain still chooses between the two source texts by count: 1 gives the singular,
	// 0 and 2 give the plural.
	domain->set_enabled(false);
	EXPECT_EQ(domain->translate_plural("One", "Many", 1), StringName("One"));
	EXPECT_EQ(domain->translate_plural("One", "Many", 0), StringName("Many"));
	EXPECT_EQ(domain->translate_plural("One", "Many", 2), StringName("Many"));
}

TEST(TranslationDomain, NullCatalogueIsReportedAndSkipped) {
	TranslationServer server;
	Ref<TranslationDomain> domain;
	domain.instantiate();
	domain->add_translation(Ref<Translation>());
	domain->add_translation(make_domain_catalogue("en", "a", "b"));
	// Opened after both catalogues are added, so ec[0] is a report made by translate itself. The
	// null entry comes first, which shows that the loop goes on to the catalogue behind it.
	ErrorCapture ec;
	EXPECT_EQ(domain->translate("a"), StringName("b"));
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec[0].error, "Condition \"E.is_null()\" is true. Continuing.");
}

TEST(TranslationDomain, PseudolocalizationPerOption) {
	TranslationServer server;
	Ref<TranslationDomain> domain;
	domain.instantiate();
	const String lrm = code_points({ 0x202E });
	const String pdf = code_points({ 0x202C });

	// Defaults: accents, placeholders kept, brackets.
	EXPECT_EQ(String(domain->pseudolocalize("Hello %s")), "[" + code_points({ 0x0124, 0x00E9, 0x0142, 0x0142, 0x00F4, ' ', '%', 's' }) + "]");
	EXPECT_EQ(domain->pseudolocalize(StringName()), StringName());
	// Accents are on by default and would alter the letters in the cases below.
	domain->set_pseudolocalization_accents_enabled(false);

	struct Case {
		const char *name;
		void (TranslationDomain::*setter)(bool);
		const char *input;
		String expected;
	};
	// Each input shows what an option must leave alone: placeholders such as %d and %% stay whole,
	// and the line break stays outside the direction marks. With accents, "i" becomes U+00ED,
	// while "F" and "x" keep their letter and gain a combining U+0301.
	const Case cases[] = {
		{ "double vowels", &TranslationDomain::set_pseudolocalization_double_vowels_enabled, "Audio %d%%", "[AAuudiioo %d%%]" },
		{ "override", &TranslationDomain::set_pseudolocalization_override_enabled, "Hello%s", "[*****%s]" },
		{ "fake bidi", &TranslationDomain::set_pseudolocalization_fake_bidi_enabled, "ab\ncd", "[" + lrm + "ab" + pdf + "\n" + lrm + "cd" + pdf + "]" },
		{ "fake bidi placeholder", &TranslationDomain::set_pseudolocalization_fake_bidi_enabled, "a%db", "[" + lrm + "a" + pdf + "%d" + lrm + "b" + pdf + "]" },
		{ "accents", &TranslationDomain::set_pseudolocalization_accents_enabled, "Fix%", "[" + code_points({ 'F', 0x0301, 0x00ED, 'x', 0x0301, '%' }) + "]" },
	};
	// Each option is switched off again before the next case, so effects don't add up and the
	// steps after the loop start with these options off.
	for (const Case &c : cases) {
		(domain.ptr()->*c.setter)(true);
		EXPECT_EQ(String(domain->pseudolocalize(c.input)), c.expected) << c.name;
		(domain.ptr()->*c.setter)(false);
	}

	// Without placeholder skipping "%s" is two ordinary characters.
	domain->set_pseudolocalization_skip_placeholders_enabled(false);
	domain->set_pseudolocalization_override_enabled(true);
	EXPECT_EQ(String(domain->pseudolocalize("ab%s")), "[****]");
	domain->set_pseudolocalization_override_enabled(false);
	domain->set_pseudolocalization_skip_placeholders_enabled(true);

	// Padding: 10 characters at ratio 0.5 give 2 underscores a side; a custom prefix and suffix.
	domain->set_pseudolocalization_expansion_ratio(0.5f);
	// 10 * 0.5 asks for 5 underscores, which don't split evenly, so each side gets 2.
	domain->set_pseudolocalization_prefix("<<");
	domain->set_pseudolocalization_suffix(">>");
	EXPECT_EQ(String(domain->pseudolocalize("0123456789")), "<<__0123456789__>>");
	{
		ErrorCapture ec;
		domain->set_pseudolocalization_expansion_ratio(-1.0f);
		EXPECT_EQ(String(domain->pseudolocalize("0123456789")), "<<0123456789>>");
	}

	// translate pseudolocalizes (untranslated texts too); plurals never.
	domain->set_pseudolocalization_expansion_ratio(0.0f);
	// pseudolocalize worked above without this switch; the switch makes translate apply it as
	// well.
	domain->set_pseudolocalization_enabled(true);
	EXPECT_EQ(domain->translate("x"), StringName("<<x>>"));
	EXPECT_EQ(domain->translate_plural("x", "xs", 2), StringName("xs"));
}
