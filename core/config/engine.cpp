#include "core/config/engine.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/string/print_string.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "core/version.h"

void Engine::set_physics_ticks_per_second(int p_ips) {
	FAIL_IF_MSG(p_ips <= 0, "Engine iterations per second must be greater than 0.");
	physics_ticks_per_second = p_ips;
}

void Engine::set_max_physics_steps_per_frame(int p_max_physics_steps) {
	FAIL_IF_MSG(p_max_physics_steps <= 0, "Maximum number of physics steps per frame must be greater than 0.");
	max_physics_steps_per_frame = p_max_physics_steps;
}

void Engine::set_max_fps(int p_fps) {
	// The rendering device takes the cap once it exists; it asks for it at creation.
	max_fps = p_fps > 0 ? p_fps : 0;
}

void Engine::set_audio_output_latency(int p_msec) {
	audio_output_latency = p_msec > 1 ? p_msec : 1;
}

void Engine::set_physics_jitter_fix(double p_threshold) {
	physics_jitter_fix = p_threshold < 0 ? 0 : p_threshold;
}

void Engine::set_print_to_stdout(bool p_enabled) {
	CoreGlobals::print_line_enabled = p_enabled;
}

bool Engine::is_printing_to_stdout() const {
	return CoreGlobals::print_line_enabled;
}

void Engine::set_print_error_messages(bool p_enabled) {
	CoreGlobals::print_error_enabled = p_enabled;
}

bool Engine::is_printing_error_messages() const {
	return CoreGlobals::print_error_enabled;
}

void Engine::print_header(const String &p_string) const {
	if (print_header_enabled) {
		print_line(p_string);
	}
}

void Engine::print_header_rich(const String &p_string) const {
	if (print_header_enabled) {
		print_rich(p_string);
	}
}

void Engine::add_singleton(const Singleton &p_singleton) {
	FAIL_IF_MSG(singleton_ptrs.has(p_singleton.name), vformat("Can't register singleton '%s' because it already exists.", p_singleton.name));
	singletons.push_back(p_singleton);
	singleton_ptrs[p_singleton.name] = p_singleton.ptr;
}

void Engine::remove_singleton(const StringName &p_name) {
	FAIL_IF(!singleton_ptrs.has(p_name));
	for (List<Singleton>::Element *e = singletons.front(); e; e = e->next()) {
		if (e->get().name == p_name) {
			singletons.erase(e);
			singleton_ptrs.erase(p_name);
			return;
		}
	}
}

bool Engine::has_singleton(const StringName &p_name) const {
	return singleton_ptrs.has(p_name);
}

Object *Engine::get_singleton_object(const StringName &p_name) const {
	Object *const *ptr = singleton_ptrs.getptr(p_name);
	FAIL_IF_NULL_V_MSG(ptr, nullptr, vformat("Failed to retrieve non-existent singleton '%s'.", p_name));
	return *ptr;
}

const Engine::Singleton *Engine::_find_singleton(const StringName &p_name) const {
	for (const Singleton &e : singletons) {
		if (e.name == p_name) {
			return &e;
		}
	}
	return nullptr;
}

bool Engine::is_singleton_user_created(const StringName &p_name) const {
	FAIL_IF_V(!singleton_ptrs.has(p_name), false);
	const Singleton *found = _find_singleton(p_name);
	return found && found->user_created;
}

bool Engine::is_singleton_editor_only(const StringName &p_name) const {
	FAIL_IF_V(!singleton_ptrs.has(p_name), false);
	const Singleton *found = _find_singleton(p_name);
	return found && found->editor_only;
}

void Engine::get_singletons(List<Singleton> *p_singletons) {
	for (const Singleton &e : singletons) {
		p_singletons->push_back(e);
	}
}

Dictionary Engine::get_version_info() const {
	Dictionary dict;
	dict["major"] = VERSION_MAJOR;
	dict["minor"] = VERSION_MINOR;
	dict["patch"] = VERSION_PATCH;
	dict["hex"] = VERSION_HEX;
	dict["status"] = VERSION_STATUS;
	dict["build"] = VERSION_BUILD;
	dict["hash"] = "unknown";
	dict["timestamp"] = 0;
	String text = itos(VERSION_MAJOR) + "." + itos(VERSION_MINOR);
	if (VERSION_PATCH != 0) {
		text += "." + itos(VERSION_PATCH);
	}
	text += "-" + String(VERSION_STATUS) + " (" + String(VERSION_BUILD) + ")";
	dict["string"] = text;
	return dict;
}

String Engine::get_architecture_name() const {
#if defined(__x86_64__)
	return "x86_64";
#elif defined(__aarch64__)
	return "arm64";
#elif defined(__i386__)
	return "x86_32";
#else
	return "unknown";
#endif
}

Engine::Engine() {
	singleton = this;
}

Engine::~Engine() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
