/*
 * Checks locale codes from parsing to display: how a code is normalized, how two codes are scored
 * against each other, and which names the language, script and country tables hold. Most calls are
 * static, but each test first creates a server, whose construction leaves the tables filled.
 * Scoring builds on normalization, since codes are compared in their standard form with default
 * scripts added.
 */
#include "core/string/translation_server.h"
#include "core/variant/variant.h"

#include "core/variant/variant.h"

#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(TranslationLocale, StandardizesEveryAcceptedForm) {
	TranslationServer server;
	struct Case {
		const char *input;
		bool add_defaults;
		const char *expected;
	};
	// With defaults on, the country picks the row: "zh" becomes zh_Hans_CN, but "zh_TW" gets Hant.
	// A script that is written out wins, so "zh_Hans_TW" stays as it is.
	const Case cases[] = {
		{ "en-US", false, "en_US" },
		{ "in", false, "id" },
		{ "iw_IL", false, "he_IL" },
		{ "no_NO", false, "nb_NO" },
		{ "C", false, "en" },
		{ "en_UK", false, "en_GB" },
		{ "sr@latin", false, "sr_Latn" },
		{ "ca_ES_VALENCIA", false, "ca_ES_valencia" },
		{ "ca_ES@valencia", false, "ca_ES_valencia" },
		{ "de_DE@euro", false, "de_DE" },
		{ "en_us", false, "en" }, // A lower-case country is not one.
		{ "en_US.UTF-8", false, "en" },
		{ "en_Xxxx_US", false, "en_US" }, // Well-formed but unknown script.
		{ "en_Zyyy", false, "en" }, // Special scripts are not in the table.
		{ "", false, "" },
		{ "ca@valencia", false, "ca_valencia" },
		{ "es@valencia", false, "es" }, // The variant belongs to Catalan only.
		{ "ca_valencia", false, "ca" }, // The second part is never a variant.
		{ "sr_Cyrl_RS@latin", false, "sr_Latn_RS" },
		{ "ca_ES_x_valencia_extra", false, "ca_ES_valencia" },
		{ "ca_ES_x_y_valencia", false, "ca_ES" }, // Parts after the fourth are ignored.
		{ "zh", true, "zh_Hans_CN" },
		{ "zh_TW", true, "zh_Hant_TW" },
		{ "zh_Hans_TW", true, "zh_Hans_TW" },
		{ "pa", true, "pa_Arab_PK" },
		{ "pa_IN", true, "pa_Guru_IN" },
		{ "sr_RS", true, "sr_Cyrl_RS" },
		{ "sr", true, "sr_Cyrl" }, // The first Serbian row has no default country.
		{ "en", true, "en" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(TranslationServer::standardize_locale(c.input, c.add_defaults), String(c.expected)) << c.input << " defaults " << c.add_defaults;
	}
}

TEST(TranslationLocale, MatchScores) {
	TranslationServer server;
	struct Case {
		const char *a;
		const char *b;
		int score;
	};
	// Equal standard forms score 10 and different languages 0. Otherwise a shared language starts
	// at 5, an equal part adds 1, a differing one takes 1 away, and a part that one side lacks
	// costs nothing. So "pa_IN" against "pa_PK" loses 1 for the country and 1 for the default
	// scripts, Guru and Arab, and ends at 3.
	const Case cases[] = {
		{ "en_US", "en_GB", 4 },
		{ "en", "en_US", 5 },
		{ "en_US", "en", 5 },
		{ "zh_TW", "zh_Hant", 10 },
		{ "sr_RS", "sr_Latn", 4 },
		{ "de", "fr", 0 },
		{ "", "", 10 },
		{ "", "en", 0 },
		{ "en_US", "en-US", 10 },
		{ "ca_ES_valencia", "ca_ES", 5 + 1 },
		{ "ca_ES_valencia", "ca_valencia", 5 }, // "ca_valencia" reads as plain "ca".
		{ "pa_IN", "pa_PK", 5 - 1 - 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(server.compare_locales(c.a, c.b), c.score) << c.a << " | " << c.b;
		// A second call comes from the cache and agrees.
		EXPECT_EQ(server.compare_locales(c.a, c.b), c.score) << c.a << " | " << c.b;
	}
}

TEST(TranslationLocale, TablesKeepListOrderAndNames) {
	TranslationServer server;
	const PackedStringArray languages = TranslationServer::get_all_languages();
	// The sizes are asserted, not just expected, because the indexing below needs the entries to
	// exist.
	ASSERT_EQ(languages.size(), 615);
	EXPECT_EQ(languages[0], "aa");
	EXPECT_EQ(languages[1], "ab");
	EXPECT_EQ(languages[2], "ace");
	// The list is not strictly alphabetical: "ain" stands before "agr". Sorting the table would
	// break this order.
	EXPECT_LT(languages.find("ain"), languages.find("agr"));
	EXPECT_LT(languages.find("csb"), languages.find("cmn"));
	EXPECT_EQ(languages[languages.size() - 1], "zza");
	EXPECT_EQ(TranslationServer::get_all_scripts().size(), 191);
	const PackedStringArray countries = TranslationServer::get_all_countries();
	ASSERT_EQ(countries.size(), 261);
	EXPECT_LT(countries.find("CR"), countries.find("CQ"));
	EXPECT_EQ(countries[countries.size() - 1], "ZW");

	EXPECT_EQ(TranslationServer::get_language_name("in"), "in"); // Renames apply to parsing only.
	EXPECT_EQ(TranslationServer::get_country_name("UK"), "UK");
	EXPECT_EQ(TranslationServer::get_language_name("gwi"), String::utf8("Gwich\u02bcin"));
	EXPECT_EQ(TranslationServer::get_language_name("nb"), String::utf8("Norwegian Bokmål"));
	EXPECT_EQ(TranslationServer::get_script_name("Kits"), "Khitan small script");
	EXPECT_EQ(TranslationServer::get_script_name("Thai"), "Thai");
	EXPECT_EQ(TranslationServer::get_country_name("BL"), String::utf8("St. Barthélemy"));

	// Filling again gives the same tables.
	TranslationServer::init_locale_info();
	// A refill must replace the entries; appending them would double the 615 languages.
	EXPECT_EQ(TranslationServer::get_all_languages(), languages);
}

TEST(TranslationLocale, DisplayNames) {
	TranslationServer server;
	// The script goes in parentheses, unknown codes are shown as they are, and a variant such as
	// valencia is left out of the name.
	const char *cases[][2] = {
		{ "en_US", "English, United States of America" },
		{ "sr_Latn_RS", "Serbian (Latin), Serbia" },
		{ "zh-Hant-TW", "Chinese (Traditional Han), Taiwan" },
		{ "xx_YY", "xx, YY" },
		{ "ca_ES@valencia", "Catalan, Spain" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(TranslationServer::get_locale_name(c[0]), String(c[1])) << c[0];
	}
}
