// Loaders and savers written as global script classes: registered from the script server's
// class list when the main loop starts, removed again at shut-down.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/script_server.h"
#include "core/variant/variant.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/core/io/script_loader_helpers.h"
#include "tests/core/object/script_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A script whose instances answer the format methods from a table.
class FormatScript : public PathTestScript {
public:
	std::map<std::string, TableScriptInstance::Method> methods;

	bool can_instantiate() const override { return true; }
	ScriptInstance *instance_create(Object *p_this) override {
		TableScriptInstance *instance = memnew(TableScriptInstance(p_this, Ref<Script>(this)));
		instance->methods = methods;
		return instance;
	}
};

Ref<FormatScript> make_format_script(const String &p_path, const StringName &p_base, const std::map<std::string, TableScriptInstance::Method> &p_methods) {
	Ref<FormatScript> script;
	script.instantiate();
	script->base_type = p_base;
	script->methods = p_methods;
	script->set_path(p_path);
	return script;
}

PackedStringArray custom_format_extensions(const char *p_extension) {
	PackedStringArray extensions;
	extensions.push_back(p_extension);
	return extensions;
}

std::vector<std::string> extensions_for(const String &p_type) {
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type(p_type, &extensions);
	std::vector<std::string> out;
	for (const String &E : extensions) {
		out.push_back(utf8_of(E));
	}
	return out;
}

bool has_extension(const std::vector<std::string> &p_list, const char *p_extension) {
	for (const std::string &E : p_list) {
		if (E == p_extension) {
			return true;
		}
	}
	return false;
}

} // namespace

class ResourceCustomFormatTest : public ResourceSystemTest {
protected:
	void SetUp() override {
		ResourceSystemTest::SetUp();
		scripts = std::make_unique<ScriptLoaderScope>();
	}
	void TearDown() override {
		ResourceLoader::remove_custom_loaders();
		ResourceSaver::remove_custom_savers();
		ScriptServer::global_classes_clear();
		scripts.reset();
		ResourceSystemTest::TearDown();
	}

	/// A global class of the given base whose script (at `res://<name>.gd`) answers from the
	/// table.
	void add_class(const char *p_name, const char *p_base, const char *p_script_base, const std::map<std::string, TableScriptInstance::Method> &p_methods) {
		const String path = String("res://") + p_name + ".gd";
		scripts->add(make_format_script(path, p_script_base, p_methods));
		ScriptServer::add_global_class(p_name, p_base, "Tiny", path, false, false);
	}

	std::unique_ptr<ScriptLoaderScope> scripts;
};

// Only classes whose engine base is exactly the loader class become loaders, in the order of
// the class list, once each; removing them leaves the built-in loaders alone.
TEST_F(ResourceCustomFormatTest, GlobalLoaderClassesAreRegisteredAndRemoved) {
	const Ref<ResourceSample> loaded = make_resource_sample(41);
	auto loader_methods = [&](const char *p_extension) {
		return std::map<std::string, TableScriptInstance::Method>{
			{ "_get_recognized_extensions", { 0, Variant(custom_format_extensions(p_extension)) } },
			{ "_handles_type", { 1, Variant(true) } },
			{ "_load", { 4, Variant(loaded.ptr()) } },
		};
	};
	// "Zeta" comes first in the registry although it was declared last: the list is sorted.
	add_class("ZetaLoader", "ResourceFormatLoader", "ResourceFormatLoader", loader_methods("zet"));
	// A script class based on another script class still has the loader class at its root.
	add_class("BetaLoader", "ZetaLoader", "ResourceFormatLoader", loader_methods("bet"));
	add_class("AlphaLoader", "ResourceFormatLoader", "ResourceFormatLoader", loader_methods("alp"));
	// Derived from a loader class, not the loader class: left out, its script never loaded.
	add_class("BinaryFlavour", "ResourceFormatLoaderBinary", "ResourceFormatLoaderBinary", loader_methods("bin2"));
	// Not a loader at all; and a saver class is not a loader.
	add_class("Plain", "Resource", "Resource", loader_methods("pln"));
	add_class("GammaSaver", "ResourceFormatSaver", "ResourceFormatSaver", loader_methods("gam"));

	const int built_in = ResourceLoader::get_loader_count();
	ErrorCapture ec;
	ResourceLoader::add_custom_loaders();
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(ResourceLoader::get_loader_count(), built_in + 3);

	// The three loaders come after the built-in ones, in name order.
	const std::vector<std::string> extensions = extensions_for("");
	ASSERT_GE(extensions.size(), size_t(3));
	EXPECT_EQ(std::vector<std::string>(extensions.end() - 3, extensions.end()), (std::vector<std::string>{ "alp", "bet", "zet" }));
	for (const char *absent : { "bin2", "pln", "gam" }) {
		SCOPED_TRACE(absent);
		EXPECT_FALSE(has_extension(extensions, absent));
	}
	const Ref<ResourceFormatLoader> alpha = ResourceLoader::_find_custom_resource_format_loader("res://AlphaLoader.gd");
	ASSERT_TRUE(alpha.is_valid());
	EXPECT_EQ(String(alpha->get_class()), "ResourceFormatLoader");

	// Loading goes through the script.
	Error err = FAILED;
	const Ref<Resource> got = ResourceLoader::load(dir.str("thing.alp"), "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(got, Ref<Resource>(loaded));

	// A second call finds every class registered already.
	ResourceLoader::add_custom_loaders();
	EXPECT_EQ(ResourceLoader::get_loader_count(), built_in + 3);

	ResourceLoader::remove_custom_loaders();
	EXPECT_EQ(ResourceLoader::get_loader_count(), built_in);
	EXPECT_TRUE(ResourceLoader::_find_custom_resource_format_loader("res://AlphaLoader.gd").is_null());
	EXPECT_FALSE(has_extension(extensions_for(""), "alp"));
	EXPECT_TRUE(has_extension(extensions_for(""), "smp"));
}

// A class whose script cannot be used is reported and skipped; the others still come in.
TEST_F(ResourceCustomFormatTest, BrokenLoaderClassesAreReportedAndSkipped) {
	const std::map<std::string, TableScriptInstance::Method> methods = {
		{ "_get_recognized_extensions", { 0, Variant(custom_format_extensions("good")) } },
	};
	// Declared as a loader, but its script extends a plain resource.
	add_class("AWrongScript", "ResourceFormatLoader", "Resource", methods);
	// Declared, but no script at its path.
	ScriptServer::add_global_class("BMissingScript", "ResourceFormatLoader", "Tiny", "res://missing.gd", false, false);
	// Its path holds something that is not a script.
	ScriptServer::add_global_class("CNotAScript", "ResourceFormatLoader", "Tiny", TestScriptFormatLoader::NOT_A_SCRIPT, false, false);
	add_class("DGood", "ResourceFormatLoader", "ResourceFormatLoader", methods);

	const int built_in = ResourceLoader::get_loader_count();
	ErrorCapture ec;
	ResourceLoader::add_custom_loaders();
	EXPECT_EQ(ResourceLoader::get_loader_count(), built_in + 1);
	EXPECT_TRUE(ResourceLoader::_find_custom_resource_format_loader("res://DGood.gd").is_valid());
	EXPECT_TRUE(resource_report_seen(ec, "Failed to add a custom resource loader, script 'res://AWrongScript.gd' does not inherit 'ResourceFormatLoader'."));
	EXPECT_TRUE(resource_report_seen(ec, "Condition \"res.is_null()\" is true. Returning: false"));
	EXPECT_TRUE(resource_report_seen(ec, "Condition \"!res->is_class(\"Script\")\" is true. Returning: false"));
}

// The saver side: exact base only, saving goes through the script, and removal keeps the
// built-in savers.
TEST_F(ResourceCustomFormatTest, GlobalSaverClassesAreRegisteredAndRemoved) {
	const std::map<std::string, TableScriptInstance::Method> saver_methods = {
		{ "_recognize", { 1, Variant(true) } },
		{ "_get_recognized_extensions", { 1, Variant(custom_format_extensions("cst")) } },
		{ "_save", { 3, Variant(int64_t(ERR_PRINTER_ON_FIRE)) } },
	};
	add_class("CustomSaver", "ResourceFormatSaver", "ResourceFormatSaver", saver_methods);
	add_class("BinarySaverFlavour", "ResourceFormatSaverBinary", "ResourceFormatSaverBinary", saver_methods);
	add_class("NotASaver", "ResourceFormatLoader", "ResourceFormatLoader", saver_methods);
	add_class("WrongSaverScript", "ResourceFormatSaver", "Resource", saver_methods);

	const int built_in = ResourceSaver::get_saver_count();
	ErrorCapture ec;
	ResourceSaver::add_custom_savers();
	EXPECT_EQ(ResourceSaver::get_saver_count(), built_in + 1);
	EXPECT_TRUE(ResourceSaver::_find_custom_resource_format_saver("res://CustomSaver.gd").is_valid());
	EXPECT_TRUE(ResourceSaver::_find_custom_resource_format_saver("res://BinarySaverFlavour.gd").is_null());
	EXPECT_TRUE(resource_report_seen(ec, "Failed to add a custom resource saver, script 'res://WrongSaverScript.gd' does not inherit 'ResourceFormatSaver'."));

	// The script's answer is the save's result (the sample saver also claims every resource
	// but not the extension).
	EXPECT_EQ(ResourceSaver::save(make_resource_sample(3), dir.str("out.cst")), ERR_PRINTER_ON_FIRE);

	ResourceSaver::add_custom_savers();
	EXPECT_EQ(ResourceSaver::get_saver_count(), built_in + 1);
	ResourceSaver::remove_custom_savers();
	EXPECT_EQ(ResourceSaver::get_saver_count(), built_in);
	EXPECT_EQ(ResourceSaver::save(make_resource_sample(3), dir.str("out.smp")), OK);
}
