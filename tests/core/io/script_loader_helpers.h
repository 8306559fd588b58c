#pragma once

// A format loader that gives scripts by path, for decoders that load scripts named in their
// input.
//
// PathTestScript: a script with a chosen instance base type.
// TestScriptFormatLoader: recognises ".gd" paths; the scripts added to it exist and load, and
// "res://not_a_script.gd" exists but loads a plain Resource.
// ScriptLoaderScope: puts one such loader in the registry for its scope (and makes plain
// Objects creatable by name, for good).

#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/templates/hash_map.h"
#include "tests/core/object/script_stub.h"

class PathTestScript : public StubScript {
public:
	StringName base_type = StringName("RefCounted");

	StringName get_instance_base_type() const override { return base_type; }
};

class TestScriptFormatLoader : public ResourceFormatLoader {
public:
	static constexpr const char *NOT_A_SCRIPT = "res://not_a_script.gd";

	HashMap<String, Ref<Script>> scripts;

	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("gd"); }
	bool handles_type(const String &p_type) const override { return p_type == "Script" || p_type == "Resource"; }
	String get_resource_type(const String &p_path) const override { return exists(p_path) ? String("Script") : String(); }
	bool exists(const String &p_path) const override { return scripts.has(p_path) || p_path == NOT_A_SCRIPT; }

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) override {
		(void)p_original_path;
		(void)p_use_sub_threads;
		(void)r_progress;
		(void)p_cache_mode;
		if (r_error) {
			*r_error = OK;
		}
		if (const Ref<Script> *script = scripts.getptr(p_path)) {
			return *script;
		}
		if (p_path == NOT_A_SCRIPT) {
			Ref<Resource> plain;
			plain.instantiate();
			return plain;
		}
		if (r_error) {
			*r_error = ERR_FILE_NOT_FOUND;
		}
		return Ref<Resource>();
	}
};

/// Makes a script with that path and base type.
inline Ref<Script> make_path_test_script(const String &p_path, const StringName &p_base_type = StringName("RefCounted")) {
	PathTestScript *script = memnew(PathTestScript);
	script->base_type = p_base_type;
	Ref<Script> ref(script);
	ref->set_path(p_path);
	return ref;
}

class ScriptLoaderScope {
public:
	Ref<TestScriptFormatLoader> loader;

	ScriptLoaderScope() {
		ClassDB::register_class<Object>();
		loader.instantiate();
		ResourceLoader::add_resource_format_loader(loader);
	}
	~ScriptLoaderScope() { ResourceLoader::remove_resource_format_loader(loader); }
	ScriptLoaderScope(const ScriptLoaderScope &) = delete;
	ScriptLoaderScope &operator=(const ScriptLoaderScope &) = delete;

	void add(const Ref<Script> &p_script) { loader->scripts[p_script->get_path()] = p_script; }
};
