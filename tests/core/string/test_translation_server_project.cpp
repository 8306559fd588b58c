/*
 * Runs the translation server against a project folder on disk with a settings file, PO catalogues
 * and a loadable sample resource. The fixture writes the shared files first; each test then writes
 * its own settings through write_project, which also loads them, and only afterwards builds a
 * server and calls setup. That order is needed because setup takes the locales and the
 * pseudolocalization options from the settings. Catalogue loading is a separate step, and the last
 * test follows a locale change into resources that are already loaded.
 */
#include "core/string/translation_server.h"

#include "core/string/translation.h"
#include "core/string/translation_domain.h"
#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A project folder with catalogues, a resource that is no catalogue and the project's settings
// file; "res://" is that folder once the settings are set up.
class TranslationProjectTest : public ResourceSystemTest {
protected:
	void SetUp() override {
		ResourceSystemTest::SetUp();
		// The feature must be present before the settings are read, so that keys ending in
		// ".translation_test" override the plain ones.
		os.features.insert("translation_test");
		write_file(dir / "fr.po", po_entries("fr", { { "Yes", "Oui" } }));
		write_file(dir / "de.po", po_entries("de", { { "Yes", "Ja" }, { "Only German", "Nur Deutsch" } }));
		save_sample(make_resource_sample(7), "sample.smp");
	}

	// Builds a minimal PO text. The entry with the empty msgid is the header, and its Language
	// line gives the catalogue its locale. Texts go in unescaped, so callers pass none with quotes
	// or backslashes.
	static std::string po_entries(const char *p_language, std::initializer_list<std::pair<const char *, const char *>> p_entries) {
		std::string text = std::string("msgid \"\"\nmsgstr \"Language: ") + p_language + "\\n\"\n";
		for (const auto &entry : p_entries) {
			text += std::string("msgid \"") + entry.first + "\"\nmsgstr \"" + entry.second + "\"\n";
		}
		return text;
	}

	// The section name becomes a prefix: a line "locale/test" is read back as
	// "internationalization/locale/test". The assertion requires this helper to return void.
	void write_project(const std::string &p_internationalization) {
		write_file(dir / "project.nemra", "[application]\nconfig/name=\"Translated\"\n[internationalization]\n" + p_internationalization);
		ASSERT_EQ(settings->setup(dir.str(), String()), OK);
	}

	FeatureOS os;
	// Members are destroyed in reverse order, so the settings go before the OS object whose
	// features they were read under.
	SettingsScope settings;
};

} // namespace

TEST_F(TranslationProjectTest, SetupReadsTheProjectsSettingsWithOverrides) {
	write_project(
		"locale/test=\"  fr \"\n"
		"locale/fallback=\"en\"\n"
		"locale/fallback.translation_test=\"de\"\n"
		"pseudolocalization/use_pseudolocalization=true\n"
		"pseudolocalization/prefix=\"<<\"\n"
		"pseudolocalization/expansion_ratio=0.5\n");
	TranslationServer server;
	server.setup();
	EXPECT_EQ(server.get_locale(), "fr");
	EXPECT_EQ(server.get_fallback_locale(), "de"); // The feature's value, as written.
	const Ref<TranslationDomain> main = server.get_main_domain();
	EXPECT_TRUE(main->is_pseudolocalization_enabled());
	EXPECT_EQ(main->get_pseudolocalization_prefix(), "<<");
	// 0.5 has an exact binary form, so comparing floats for equality is sound here.
	EXPECT_EQ(main->get_pseudolocalization_expansion_ratio(), 0.5f);
	// Settings the project lacks are declared with their defaults.
	EXPECT_TRUE(main->is_pseudolocalization_accents_enabled());
	EXPECT_EQ(main->get_pseudolocalization_suffix(), "]");
	EXPECT_EQ(String(settings->get_setting("internationalization/pseudolocalization/suffix")), "]");
	EXPECT_TRUE(bool(settings->get_setting("internationalization/pseudolocalization/skip_placeholders")));

	// Reloading reads all but the on/off switch again.
	settings->set_setting("internationalization/pseudolocalization/prefix", "{");
	settings->set_setting("internationalization/pseudolocalization/double_vowels", true);
	settings->set_setting("internationalization/pseudolocalization/use_pseudolocalization", false);
	server.reload_pseudolocalization();
	EXPECT_EQ(main->get_pseudolocalization_prefix(), "{");
	EXPECT_TRUE(main->is_pseudolocalization_double_vowels_enabled());
	// The stored switch is false by now, so the domain has kept its own state.
	EXPECT_TRUE(main->is_pseudolocalization_enabled());
}

TEST_F(TranslationProjectTest, ListedCataloguesAreLoadedAndOthersPassedOver) {
	write_project(
		"locale/test=\"fr\"\n"
		"locale/fallback=\"de\"\n"
		"locale/translations=PackedStringArray(\"res://fr.po\", \"res://missing.po\", \"res://sample.smp\", \"res://de.po\")\n");
	TranslationServer server;
	server.setup();
	{
		ErrorCapture ec; // The missing file is the loader's report.
		server.load_translations();
	}
	EXPECT_EQ(server.get_loaded_locales(), PackedStringArray({ "fr", "de" }));
	EXPECT_EQ(server.translate("Yes"), StringName("Oui"));
	// The French catalogue lacks this message, so the answer comes from the "de" fallback.
	EXPECT_EQ(server.translate("Only German"), StringName("Nur Deutsch"));

	// A project without the list (the store lost it) loads nothing.
	settings->clear("internationalization/locale/translations");
	server.clear();
	server.load_translations();
	EXPECT_TRUE(server.get_loaded_locales().is_empty());
}

TEST_F(TranslationProjectTest, ALocaleChangeReloadsRemappedResources) {
	write_project("locale/test=\"en\"\n");
	save_sample(make_resource_sample(33), "sample_fr.smp");
	TranslationServer server;
	server.setup();
	// An entry is a path and a locale joined by a colon. The path has a colon of its own, so the
	// locale is what follows the last one.
	ResourceLoader::set_translation_remap("res://sample.smp", { "res://sample_fr.smp:fr_FR" });
	// This one reference is kept throughout, so the value going from 7 to 33 and back shows that
	// the loaded object is refilled in place.
	const Ref<ResourceSample> sample = ResourceLoader::load("res://sample.smp");
	ASSERT_TRUE(sample.is_valid());
	EXPECT_EQ(sample->value, 7);
	server.set_locale("fr"); // Matches fr_FR partly: the remap applies.
	EXPECT_EQ(sample->value, 33);
	server.set_locale("en");
	EXPECT_EQ(sample->value, 7);
}
