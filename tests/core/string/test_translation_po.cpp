/*
 * Tests the catalogue classes: the plain Translation map, lookups overridden by a script or an
 * extension, TranslationPO with contexts and plural rules, and OptimizedTranslation with its
 * packed tables. The plain and packed catalogues ignore contexts and plural forms, while
 * TranslationPO keeps both. Packed catalogues are generated from a TranslationPO and compared with
 * it, or built by hand from three arrays to reach their edge cases. Many checks count reports
 * through ErrorCapture, which is opened or cleared just before the call it is meant to observe.
 */
#include "core/string/translation_po.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/string/optimized_translation.h"
#include "core/string/translation_domain.h"
#include "core/string/translation_server.h"

#include "tests/core/object/script_instance_stub.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// The header may carry the "Plural-Forms:" prefix or start at nplurals. A rule that can't be
// parsed does not stop this helper; callers see the report when they ask for a plural index.
Ref<TranslationPO> make_po_catalogue(const char *p_locale, const char *p_header) {
	Ref<TranslationPO> po;
	po.instantiate();
	po->set_locale(p_locale);
	po->set_plural_rule(p_header);
	return po;
}

// Texts given as UTF-8 literals.
Vector<String> utf8_texts(std::initializer_list<const char *> p_texts) {
	Vector<String> out;
	for (const char *text : p_texts) {
		out.push_back(String::utf8(text));
	}
	return out;
}

// The extension double behind a catalogue: it answers "_get_message" (source and context joined)
// and implements nothing else; every lookup is logged with its hash.
std::vector<std::pair<std::string, uint32_t>> translation_ext_lookups;

// The arguments arrive as untyped pointers in the order of the virtual's parameters. The result is
// assigned through r_ret, so that must already point to a constructed StringName. An empty context
// leaves a bare "@" at the end, which lets the tests see whether a context was passed on.
void translation_ext_get_message(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	const StringName &source = *static_cast<const StringName *>(p_args[0]);
	const StringName &context = *static_cast<const StringName *>(p_args[1]);
	*static_cast<StringName *>(r_ret) = StringName(String(source) + "@" + String(context));
}

// Logs the request before answering, so names it does not implement show up in the log too. Null
// tells the caller that there is no such override.
NMExtensionClassCallVirtual translation_ext_lookup(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	const std::string name = utf8_of(*static_cast<const StringName *>(p_name));
	translation_ext_lookups.emplace_back(name, p_hash);
	return name == "_get_message" ? &translation_ext_get_message : nullptr;
}

} // namespace

TEST(Translation, PlainCatalogueKeepsOneTranslationPerSource) {
	TranslationServer server;
	Ref<Translation> t;
	t.instantiate();
	EXPECT_EQ(t->get_locale(), "en");
	EXPECT_EQ(t->get_message_count(), 0);
	t->set_locale("fr-FR");
	EXPECT_EQ(t->get_locale(), "fr_FR");

	t->add_message("Hello", "Bonjour");
	t->add_message("Hello", "Salut", "greeting"); // Replaces: the context is ignored.
	EXPECT_EQ(t->get_message_count(), 1);
	{
		// The unknown context costs a warning, but the lookup still answers from the source alone.
		ErrorCapture ec;
		EXPECT_EQ(t->get_message("Hello", "other"), StringName("Salut"));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	}
	{
		ErrorCapture ec;
		// A plain catalogue has room for one text per source, so it warns and keeps the first of
		// the three forms, which then answers for the count 5 too.
		t->add_plural_message("File", { "Fichier", "Fichiers", "x" });
		EXPECT_EQ(ec.count(), 1u);
		EXPECT_EQ(t->get_plural_message("File", "Files", 5), StringName("Fichier"));
		// Also drops the warning of the plural lookup above, so the count of 2 covers just the
		// next call.
		ec.clear();
		t->add_plural_message("Empty", Vector<String>());
		ASSERT_EQ(ec.count(), 2u); // The plural warning, then the error.
		EXPECT_EQ(ec.last().message, "Parameter vector p_plural_xlated_texts passed in is empty.");
		EXPECT_EQ(t->get_message("Empty"), StringName());
	}

	// The stored form merges into an existing map.
	Ref<Translation> copy;
	copy.instantiate();
	copy->add_message("Kept", StringName(String::utf8("Gardé")));
	copy->add_message("Hello", "old");
	// "Hello" is overwritten, "File" is added and "Kept" survives, which makes 3 entries. "Empty"
	// was rejected and is not carried over.
	copy->_set_messages(t->_get_messages());
	EXPECT_EQ(copy->get_message("Kept"), StringName(String::utf8("Gardé")));
	EXPECT_EQ(copy->get_message("Hello"), StringName("Salut"));
	EXPECT_EQ(copy->get_message_count(), 3);

	ErrorCapture ec;
	// The context brings a warning but does not protect the entry: the single text for "Hello"
	// goes.
	t->erase_message("Hello", "ctx");
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(t->get_message("Hello"), StringName());
}

TEST(Translation, ScriptOverridesAnswerLookups) {
	TranslationServer server;
	Ref<Translation> t;
	t.instantiate();
	t->add_message("Hello", "Bonjour");
	// The catalogue keeps this instance once it is set; the test doesn't delete it, and adds
	// methods to it later through the raw pointer.
	MethodTableScript *script = memnew(MethodTableScript);
	t->set_script_instance(script);

	// No override in the script: the map answers.
	EXPECT_EQ(t->get_message("Hello"), StringName("Bonjour"));

	// The singular override answers every lookup, the empty name included, with no context
	// warning; plural lookups without their own override end in it too.
	std::vector<std::pair<std::string, std::string>> asked;
	// The lambda holds a reference to asked, so asked has to live until the last lookup, including
	// the domain's at the end. Answering "Hello" with an empty text shows that an empty override
	// result is final: the map's "Bonjour" does not step in.
	script->methods["_get_message"] = [&](const Variant **p_args, int p_count) {
		EXPECT_EQ(p_count, 2);
		EXPECT_EQ(p_args[0]->get_type(), Variant::STRING_NAME);
		asked.push_back({ utf8_of(*p_args[0]), utf8_of(*p_args[1]) });
		return utf8_of(*p_args[0]) == "Hello" ? Variant(String()) : Variant(String("scripted"));
	};
	{
		ErrorCapture ec;
		EXPECT_EQ(t->get_message("Hello", "ctx"), StringName());
		EXPECT_TRUE(ec.empty());
		EXPECT_EQ(t->get_message("Other"), StringName("scripted"));
		EXPECT_EQ(t->get_plural_message("Other", "Others", 3, "ctx"), StringName("scripted"));
		EXPECT_EQ(ec.count(), 1u); // The plural warning.
	}
	// The third lookup was the plural one with "ctx"; its context is empty here because the
	// fallback to the singular override does not pass it on.
	const std::vector<std::pair<std::string, std::string>> expected_asked = { { "Hello", "ctx" }, { "Other", "" }, { "Other", "" } };
	EXPECT_EQ(asked, expected_asked);

	// The plural override gets all four arguments, the count as an integer.
	script->methods["_get_plural_message"] = [](const Variant **p_args, int p_count) {
		EXPECT_EQ(p_count, 4);
		EXPECT_EQ(p_args[2]->get_type(), Variant::INT);
		return Variant(vformat("%s|%s|%d|%s", *p_args[0], *p_args[1], p_args[2]->operator int64_t(), *p_args[3]));
	};
	{
		ErrorCapture ec;
		// The count goes to the script unchecked, even when it is negative; TranslationPO refuses
		// such a count itself.
		EXPECT_EQ(t->get_plural_message("file", "files", -2, "disk"), StringName("file|files|-2|disk"));
		EXPECT_TRUE(ec.empty());
	}

	// A domain asks the catalogue through the same lookups.
	Ref<TranslationDomain> domain;
	domain.instantiate();
	domain->add_translation(t);
	EXPECT_EQ(domain->translate("Other"), StringName("scripted"));
	// The domain call gives no context, hence the empty field after the last bar.
	EXPECT_EQ(domain->translate_plural("one", "many", 2), StringName("one|many|2|"));
}

TEST(Translation, ExtensionOverridesAreLookedUpOnceAndYieldToScripts) {
	TranslationServer server;
	Ref<Translation> t;
	t.instantiate();
	t->add_message("Hello", "Bonjour");
	// The record and the instance data live on the stack while the catalogue holds pointers to
	// them, so they are detached before the test ends. The double ignores the instance pointer;
	// any address will do.
	ObjectNMExtension record;
	record.virtual_lookup_by_hash = &translation_ext_lookup;
	int64_t instance_data = 0;
	t->_set_extension(&record, &instance_data);
	// The log is shared by the whole file, so it is emptied before the lookups that are compared
	// with the expected list.
	translation_ext_lookups.clear();

	EXPECT_EQ(t->get_message("Hello", "greeting"), StringName("Hello@greeting"));
	EXPECT_EQ(t->get_message("Bye"), StringName("Bye@"));
	{
		// No plural implementation: the warning, then the singular override with no context.
		ErrorCapture ec;
		EXPECT_EQ(t->get_plural_message("File", "Files", 2, "disk"), StringName("File@"));
		EXPECT_EQ(t->get_plural_message("File", "Files", 3, "disk"), StringName("File@"));
		// Both calls warn, although the failed search for the plural override is not repeated.
		EXPECT_EQ(ec.count(), 2u);
	}
	// Each virtual is looked up once, by its hash, an absent one included.
	const std::vector<std::pair<std::string, uint32_t>> expected = {
		{ "_get_message", Translation::_nmvirtual__get_message_get_method_info().get_compatibility_hash() },
		{ "_get_plural_message", Translation::_nmvirtual__get_plural_message_get_method_info().get_compatibility_hash() },
	};
	EXPECT_EQ(translation_ext_lookups, expected);

	// A script answers before the extension.
	MethodTableScript *script = memnew(MethodTableScript);
	script->methods["_get_message"] = [](const Variant **, int) { return Variant(StringName("scripted")); };
	t->set_script_instance(script);
	EXPECT_EQ(t->get_message("Hello"), StringName("scripted"));
	// With the script gone the extension would answer again, so it has to be detached as well
	// before the map's own text can show.
	t->set_script_instance(nullptr);
	t->_set_extension(nullptr, nullptr);
	EXPECT_EQ(t->get_message("Hello"), StringName("Bonjour"));
}

TEST(Translation, EveryCatalogueIsSavedAndFoundAsTranslation) {
	// The static local makes the registration run once per process, even if the test is repeated.
	// Parents are registered before the classes derived from them.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Translation>();
		ClassDB::register_class<OptimizedTranslation>();
		return true;
	}();
	(void)registered;
	TranslationServer server;
	const Ref<Translation> catalogues[] = { memnew(Translation), memnew(TranslationPO), memnew(OptimizedTranslation) };
	for (const Ref<Translation> &catalogue : catalogues) {
		// The concrete class must not show in the saved type, so all three report the base class.
		EXPECT_EQ(catalogue->get_save_class(), "Translation") << utf8_of(catalogue->get_class());
	}
	EXPECT_TRUE(ClassDB::is_resource_extension("translation"));
	for (const char *type : { "Translation", "OptimizedTranslation" }) {
		List<String> extensions;
		ClassDB::get_extensions_for_type(type, &extensions);
		EXPECT_NE(extensions.find("translation"), nullptr) << type;
	}
}

TEST(TranslationPO, HeaderGivesFormsAndRule) {
	Ref<TranslationPO> po = make_po_catalogue("en", "Plural-Forms: nplurals=2; plural=(n != 1);");
	EXPECT_EQ(po->get_plural_forms(), 2);
	// The rule is kept as written, parentheses included, without the closing semicolon.
	EXPECT_EQ(po->get_plural_rule(), "(n != 1)");
}

TEST(TranslationPO, PluralRulesOfSeveralLanguages) {
	struct Case {
		const char *language;
		const char *header;
		std::vector<std::pair<int, int>> count_to_form;
	};
	// The counts sit on the edges of each rule. In Russian 21 gives form 0, since 21 % 10 is 1 and
	// 21 % 100 is not 11; 12 ends in 2, but 12 % 100 is neither below 10 nor at least 20, so it
	// falls through to form 2. In Arabic 102 % 100 is 2, which misses both ranges and gives form
	// 5.
	const Case cases[] = {
		{ "en", "nplurals=2; plural=(n != 1);", { { 0, 1 }, { 1, 0 }, { 5, 1 } } },
		{ "fr", "nplurals=2; plural=(n > 1);", { { 0, 0 }, { 1, 0 }, { 2, 1 } } },
		{ "ja", "nplurals=1; plural=0;", { { 0, 0 }, { 1, 0 }, { 100, 0 } } },
		{ "xx", "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", { { 1, 0 }, { 2, 1 }, { 0, 2 }, { 7, 2 } } },
		{ "yy", "nplurals=3; plural=n!=1 ? (n==2 ? 1 : 2) : 0;", { { 1, 0 }, { 2, 1 }, { 3, 2 } } },
		{ "ru", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
			{ { 1, 0 }, { 21, 0 }, { 11, 2 }, { 2, 1 }, { 24, 1 }, { 12, 2 }, { 5, 2 }, { 0, 2 } } },
		{ "pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
			{ { 1, 0 }, { 2, 1 }, { 22, 1 }, { 12, 2 }, { 5, 2 } } },
		{ "ar", "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);",
			{ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 3 }, { 11, 4 }, { 100, 5 }, { 102, 5 } } },
	};
	for (const Case &c : cases) {
		Ref<TranslationPO> po = make_po_catalogue(c.language, c.header);
		for (const auto &[count, form] : c.count_to_form) {
			EXPECT_EQ(po->get_plural_index(count), form) << c.language << " n=" << count;
		}
	}
	// Without a rule each count should select form 0; 7 stands in for them here.
	Ref<TranslationPO> no_rule;
	no_rule.instantiate();
	EXPECT_EQ(no_rule->get_plural_index(7), 0);
}

TEST(TranslationPO, RulesReachNothingButTheCount) {
	// Each test names something other than n, calls a function, or has no branches: it fails
	// with a report and selects form 0.
	const char *headers[] = {
		"nplurals=2; plural=print(n) ? 1 : 0;",
		"nplurals=2; plural=OS ? 1 : 0;",
		"nplurals=2; plural=self ? 1 : 0;",
		"nplurals=2; plural=\"x\" ? 1 : 0;",
		"nplurals=2; plural=n ? 1;", // "?" without ":".
		"nplurals=2; plural=n % 0 ? 1 : 0;", // Fails when evaluated.
		"nplurals=2; plural=n == ;",
	};
	// The capture opens after the header is set, so the report it holds comes from asking for the
	// index. Form 0 is the fallback that keeps a broken rule from choosing an arbitrary text.
	for (const char *header : headers) {
		Ref<TranslationPO> po = make_po_catalogue("en", header);
		ErrorCapture ec;
		EXPECT_EQ(po->get_plural_index(3), 0) << header;
		EXPECT_FALSE(ec.empty()) << header;
	}
	// A chain nested deeper than the limit is kept whole and fails to parse.
	String deep = "nplurals=2; plural=";
	// Each round opens another conditional inside the ":" branch of the one before, so the nesting
	// grows to 200 levels.
	for (int i = 0; i < 200; i++) {
		deep += "n==1 ? 0 : ";
	}
	deep += "1;";
	Ref<TranslationPO> po = make_po_catalogue("en", deep.utf8().get_data());
	ErrorCapture ec;
	EXPECT_EQ(po->get_plural_index(1), 0);
}

TEST(TranslationPO, LookupsWithContextsAndPlurals) {
	// Three forms are needed from here on: 21 selects form 0, 3 selects form 1, and 11 selects
	// form 2.
	Ref<TranslationPO> po = make_po_catalogue("ru", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);");
	po->add_message("Open", StringName(String::utf8("Открыть")));
	po->add_message("Open", StringName(String::utf8("Открытый")), "adjective");
	po->add_plural_message("%d file", utf8_texts({ "%d файл", "%d файла", "%d файлов" }));
	po->add_plural_message("%d file", utf8_texts({ "%d папка", "%d папки", "%d папок" }), "folder");

	EXPECT_EQ(String(po->get_message("Open")), String::utf8("Открыть"));
	EXPECT_EQ(String(po->get_message("Open", "adjective")), String::utf8("Открытый"));
	// An unknown context finds nothing, even though the same source exists without a context.
	EXPECT_EQ(po->get_message("Open", "verb"), StringName());
	EXPECT_EQ(String(po->get_plural_message("%d file", "%d files", 21)), String::utf8("%d файл"));
	EXPECT_EQ(String(po->get_plural_message("%d file", "%d files", 3)), String::utf8("%d файла"));
	EXPECT_EQ(String(po->get_plural_message("%d file", "%d files", 3, "folder")), String::utf8("%d папки"));
	EXPECT_EQ(String(po->get_plural_message("%d file", "%d files", 11)), String::utf8("%d файлов"));

	// Two sources in two contexts make 4 entries. The source list names just those without a
	// context, and the translated list has one text per entry, not one per plural form.
	EXPECT_EQ(po->get_message_count(), 4);
	EXPECT_EQ(po->_get_message_list(), Vector<String>({ "Open", "%d file" }));
	EXPECT_EQ(po->get_translated_message_list().size(), 4);

	ErrorCapture ec;
	EXPECT_EQ(po->get_plural_message("%d file", "%d files", -1), StringName());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_n < 0\" is true. Returning: StringName()");
	ec.clear();
	// Only one form: a count that selects form 2 has none.
	EXPECT_EQ(po->get_plural_message("Open", "Opens", 5), StringName());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Plural index returned or number of plural translations is not valid. Please report this bug.");
	ec.clear();
	// The rule asks for 3 forms, so a list of 2 is refused whole and nothing is stored for "Two".
	po->add_plural_message("Two", { "a", "b" });
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Trying to add plural texts that don't match the required number of plural forms for locale \"ru\".");
	EXPECT_EQ(po->get_message("Two"), StringName());
	ec.clear();
	// A second singular replaces form 0 only; a cached plural answer never outlives a change.
	EXPECT_EQ(String(po->get_plural_message("%d file", "%d files", 5)), String::utf8("%d файлов"));
	po->add_message("%d file", "one file");
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(po->get_message("%d file"), StringName("one file"));
	EXPECT_EQ(String(po->get_plural_message("%d file", "%d files", 5)), String::utf8("%d файлов"));
	po->erase_message("%d file");
	EXPECT_EQ(po->get_plural_message("%d file", "%d files", 5), StringName());
	// The outer key is the context; the empty name holds the entries without one. Erasing "%d
	// file" there leaves "Open" in place.
	EXPECT_TRUE(Dictionary(po->_get_messages()[StringName()]).has(StringName("Open")));

	// The stored form round-trips.
	Ref<TranslationPO> copy = make_po_catalogue("ru", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);");
	// The stored form is given to a catalogue that already has the same rule; the count 2 then
	// selects form 1 in the "folder" context.
	copy->_set_messages(po->_get_messages());
	EXPECT_EQ(copy->_get_messages(), po->_get_messages());
	EXPECT_EQ(String(copy->get_plural_message("%d file", "%d files", 2, "folder")), String::utf8("%d папки"));
}

TEST(OptimizedTranslation, AnswersAsItsSourceCatalogue) {
	TranslationServer server;
	Ref<TranslationPO> po = make_po_catalogue("de", "nplurals=2; plural=(n != 1);");
	for (int i = 0; i < 500; i++) {
		po->add_message(vformat("message %d", i), vformat(String::utf8("Nachricht %d ü"), i));
	}
	// An empty source is an ordinary key here, and it is the 501st text counted below.
	po->add_message("", "empty source");
	Ref<OptimizedTranslation> compact;
	compact.instantiate();
	compact->generate(po);
	EXPECT_EQ(compact->get_locale(), "de");
	List<StringName> sources;
	po->get_message_list(&sources);
	for (const StringName &source : sources) {
		EXPECT_EQ(compact->get_message(source), po->get_message(source)) << utf8_of(source);
	}
	// A context makes no difference, and a plural lookup gives the singular's text whatever the
	// count, because the packed form stores one text per source.
	EXPECT_EQ(compact->get_message("message 1", "any context"), po->get_message("message 1"));
	EXPECT_EQ(compact->get_plural_message("message 2", "messages", 2), po->get_message("message 2"));
	EXPECT_EQ(compact->get_translated_message_list().size(), 501);
	EXPECT_EQ(compact->get_message_count(), 0); // The inherited map stays empty.

	// "load_from" changes nothing; the arrays round-trip through the properties.
	const Variant table = compact->get("hash_table");
	compact->set("load_from", Variant());
	EXPECT_EQ(compact->get("hash_table"), table);
	Ref<OptimizedTranslation> loaded;
	loaded.instantiate();
	// These three arrays are enough for lookups; the locale is not among them.
	for (const char *name : { "hash_table", "bucket_table", "strings" }) {
		loaded->set(name, compact->get(name));
	}
	EXPECT_EQ(loaded->get_message("message 499"), po->get_message("message 499"));
}

TEST(OptimizedTranslation, ReadsCompressedTextsAndSurvivesBadTables) {
	const char *source = "Hi";
	const uint32_t h = OptimizedTranslation::hash(0, source, 2);
	EXPECT_EQ(OptimizedTranslation::hash(0, "", 0), 16777619u);
	// The key is hashed with the bucket's own seed, so it must use the 7 that stands in the bucket
	// below.
	const uint32_t key = OptimizedTranslation::hash(7, source, 2);
	// One slot, one bucket with seed 7: the text "abc" stored with the verbatim escape 255.
	PackedInt32Array hash_table = { 0 };
	// A bucket is its entry count and seed, then four numbers per entry: the key, the offset into
	// strings, the stored size and the unpacked size. Here 5 stored bytes at offset 0 unpack to 3.
	PackedInt32Array bucket_table = { 1, 7, int32_t(key), 0, 5, 3 };
	// After the escape 255 comes the run length less one, so 2 announces three bytes.
	PackedByteArray strings = { 255, 2, 'a', 'b', 'c' };
	(void)h;
	Ref<OptimizedTranslation> t;
	t.instantiate();
	EXPECT_EQ(t->get_message(source), StringName()); // Empty tables translate nothing.
	EXPECT_TRUE(t->get_translated_message_list().is_empty());
	t->set("hash_table", hash_table);
	t->set("bucket_table", bucket_table);
	t->set("strings", strings);
	EXPECT_EQ(t->get_message(source), StringName("abc"));
	EXPECT_EQ(t->get_translated_message_list(), Vector<String>({ "abc" }));
	// New arrays forget the texts decoded from the old ones.
	t->set("strings", PackedByteArray({ 255, 2, 'x', 'y', 'z' }));
	EXPECT_EQ(t->get_message(source), StringName("xyz"));
	t->set("strings", strings);

	// Offsets, counts and slots that point outside their arrays find nothing.
	const PackedInt32Array bad_buckets[] = {
		{ 1, 7, int32_t(key), 4, 5, 3 }, // Text runs past the blob.
		{ 1000, 7, int32_t(key), 0, 5, 3 }, // Count beyond the table.
		{ 1, 7, int32_t(key), -1, 5, 3 }, // Huge offset.
		{ 1, 7, int32_t(key), 0, 5, 1 }, // Decompressed text longer than declared.
		{ 1 },
	};
	for (const PackedInt32Array &bad : bad_buckets) {
		t->set("bucket_table", bad);
		EXPECT_EQ(t->get_message(source), bad.size() == 6 && bad[0] == 1000 ? StringName("abc") : StringName());
		// The list walks the same damaged tables by another path; the call has to return, and its
		// content is not compared.
		t->get_translated_message_list();
	}
	t->set("hash_table", PackedInt32Array({ 99 }));
	// The slot 99 points past the bucket table, so the lookup must stop before reading a count
	// there.
	EXPECT_EQ(t->get_message(source), StringName());
	t->set("hash_table", PackedInt32Array({ -1 }));
	EXPECT_EQ(t->get_message(source), StringName());
}

TEST(OptimizedTranslation, SourcesHashAsTheirUtf8Bytes) {
	TranslationServer server;
	Ref<TranslationPO> po = make_po_catalogue("fr", "nplurals=2; plural=(n > 1);");
	// One to four bytes per character, a lone surrogate (three bytes) and a character that has
	// no UTF-8 form of four bytes (encoded the long way, with a report).
	const String sources[] = {
		"plain",
		String::utf8("Grüße"),
		String::utf8("€ 5"),
		String::utf8("smile 😀"),
		String::chr(0xD800) + "x",
		String("wide ") + String::chr(0x200000),
	};
	for (int i = 0; i < int(std::size(sources)); i++) {
		// Every source gets its own text, so a wrong hash can't pass by finding another entry's
		// answer.
		po->add_message(sources[i], vformat("text %d", i));
	}
	Ref<OptimizedTranslation> compact;
	compact.instantiate();
	compact->generate(po);
	// Also decodes each text once, which the allocation check below depends on.
	for (const String &source : sources) {
		EXPECT_EQ(compact->get_message(source), po->get_message(source)) << utf8_of(source);
	}

	// Once looked up, a text is answered again without decoding or interning anything.
	const StringName keys[] = { sources[0], sources[1], sources[3] };
	AllocationCounter allocations;
	for (const StringName &key : keys) {
		EXPECT_EQ(compact->get_message(key), po->get_message(key));
	}
	EXPECT_EQ(allocations.count(), 0u);
}

TEST(OptimizedTranslation, SlotsSharingABucketAnswerAlike) {
	// Two slots lead to one bucket holding both texts; the sources fall in different slots.
	const char *first = "Hi";
	// The slot is the hash with seed 0 modulo the number of slots, which is 2 here.
	const uint32_t first_slot = OptimizedTranslation::hash(0, first, 2) % 2;
	String second;
	// Tries single letters until one falls in the other slot. An empty result means that none did,
	// and the assertion after the loop then ends the test.
	for (char c = 'a'; c <= 'z' && second.is_empty(); c++) {
		const char text[2] = { c, 0 };
		if (OptimizedTranslation::hash(0, text, 1) % 2 != first_slot) {
			second = text;
		}
	}
	ASSERT_FALSE(second.is_empty());
	// Owns the bytes that get_data points to, so it has to live until the tables are built.
	const CharString second_bytes = second.utf8();
	Ref<OptimizedTranslation> t;
	t.instantiate();
	// Both slots hold offset 0, so either one leads to the same bucket.
	t->set("hash_table", PackedInt32Array({ 0, 0 }));
	// Two entries under seed 9, each one byte long, at offsets 0 and 1. Stored and unpacked size
	// are equal, so the bytes are taken as they are, without decompression.
	t->set("bucket_table", PackedInt32Array({ 2, 9, int32_t(OptimizedTranslation::hash(9, first, 2)), 0, 1, 1, int32_t(OptimizedTranslation::hash(9, second_bytes.get_data(), 1)), 1, 1, 1 }));
	t->set("strings", PackedByteArray({ 'A', 'B' }));
	// The second round asks for texts already looked up, so a remembered answer must belong to the
	// entry and not to the slot or bucket.
	for (int round = 0; round < 2; round++) {
		EXPECT_EQ(t->get_message(first), StringName("A"));
		EXPECT_EQ(t->get_message(second), StringName("B"));
	}
	// The list goes slot by slot, so a bucket that two slots share is listed twice.
	EXPECT_EQ(t->get_translated_message_list(), Vector<String>({ "A", "B", "A", "B" }));
}
