/*
 * Checks or clamps the run-time limits, keeps a registry of named singleton objects and builds the
 * Dictionaries and Arrays that describe this build. The registry lives in two containers that
 * add_singleton and remove_singleton change together: a list with the full records in registration
 * order, and a map from name to object for quick lookup. Constructing an Engine makes it the
 * current instance and gives OS two functions that look that instance up on each call, so pacing
 * follows later changes. The print switches are kept in CoreGlobals and therefore outlast an
 * Engine.
 */
#include "core/config/engine.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "core/version.h"

// A refused value leaves the earlier rate in force: after a call with 0, the initial 60 still
// stands.
void Engine::set_physics_ticks_per_second(int p_ips) {
	FAIL_IF_MSG(p_ips <= 0, "Engine iterations per second must be greater than 0.");
	physics_ticks_per_second = p_ips;
}

void Engine::set_max_physics_steps_per_frame(int p_max_physics_steps) {
	FAIL_IF_MSG(p_max_physics_steps <= 0, "Maximum number of physics steps per frame must be greater than 0.");
	max_physics_steps_per_frame = p_max_physics_steps;
}

void Engine::set_max_fps(int p_fps) {
	max_fps = p_fps > 0 ? p_fps : 0;
	// The listener runs after the store and gets the clamped number, so a request for -5 reaches
	// it as 0. It is also called when the cap has not changed.
	if (max_fps_listener) {
		max_fps_listener(max_fps);
	}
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

// The duplicate check comes before both writes, so a name is either in the list and the map once
// each or in neither. A null ptr is accepted and counts as registered.
void Engine::add_singleton(const Singleton &p_singleton) {
	FAIL_IF_MSG(singleton_ptrs.has(p_singleton.name), vformat("Can't register singleton '%s' because it already exists.", p_singleton.name));
	singletons.push_back(p_singleton);
	singleton_ptrs[p_singleton.name] = p_singleton.ptr;
}

// Drops the registration from both containers; the object behind ptr is not deleted here.
void Engine::remove_singleton(const StringName &p_name) {
	FAIL_IF(!singleton_ptrs.has(p_name));
	for (List<Singleton>::Element *e = singletons.front(); e; e = e->next()) {
		if (e->get().name == p_name) {
			singletons.erase(e);
			singleton_ptrs.erase(p_name);
			// The loop has to end here, because e was just erased and its next() can no longer be
			// followed.
			return;
		}
	}
}

bool Engine::has_singleton(const StringName &p_name) const {
	return singleton_ptrs.has(p_name);
}

Object *Engine::get_singleton_object(const StringName &p_name) const {
	// getptr gives the address of the stored pointer, so null here means the name is absent. A
	// name registered with a null object passes the check and yields null without a report.
	Object *const *ptr = singleton_ptrs.getptr(p_name);
	FAIL_IF_NULL_V_MSG(ptr, nullptr, vformat("Failed to retrieve non-existent singleton '%s'.", p_name));
	return *ptr;
}

// Walks the list because the map holds just the object pointer, not the flags. The result points
// into the list, so use it only while that entry stays registered.
const Engine::Singleton *Engine::_find_singleton(const StringName &p_name) const {
	for (const Singleton &e : singletons) {
		if (e.name == p_name) {
			return &e;
		}
	}
	return nullptr;
}

// False has two meanings: the name is registered without the flag, or it is unknown, which is also
// reported.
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
	// The records are copied, but each copy's ptr still refers to the same registered object.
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
	// Fixed values keep both keys present in the result.
	dict["hash"] = "unknown";
	dict["timestamp"] = 0;
	String text = itos(VERSION_MAJOR) + "." + itos(VERSION_MINOR);
	// A zero patch number is left out of the text. For example, 4, 2, 0 with status "beta" and
	// build "custom" gives "4.2-beta (custom)", while patch 1 gives "4.2.1-beta (custom)".
	if (VERSION_PATCH != 0) {
		text += "." + itos(VERSION_PATCH);
	}
	text += "-" + String(VERSION_STATUS) + " (" + String(VERSION_BUILD) + ")";
	dict["string"] = text;
	return dict;
}

// The preprocessor picks the branch, so this names the target of the build, not the machine: a
// 32-bit x86 build run on a 64-bit system still answers "x86_32".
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

// ---- Build information: the tables are this build's own data ----

namespace {

// Each table must end in nullptr, since engine_name_list gets no length and stops there. A table
// holding just the terminator gives an empty Array.
const char *const ENGINE_LEAD_DEVELOPERS[] = { "The Nemra developers", nullptr };
const char *const ENGINE_PROJECT_MANAGERS[] = { nullptr };
const char *const ENGINE_FOUNDERS[] = { "The Nemra developers", nullptr };
const char *const ENGINE_DEVELOPERS[] = { "The Nemra developers", nullptr };
const char *const ENGINE_NO_DONORS[] = { nullptr };

const char ENGINE_LICENSE_TEXT[] =
		"Copyright (c) The Nemra developers.\n"
		"\n"
		"Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
		"associated documentation files (the \"Software\"), to deal in the Software without restriction, "
		"including without limitation the rights to use, copy, modify, merge, publish, distribute, "
		"sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is "
		"furnished to do so, subject to the following conditions:\n"
		"\n"
		"The above copyright notice and this permission notice shall be included in all copies or "
		"substantial portions of the Software.\n"
		"\n"
		"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING "
		"BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND "
		"NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, "
		"DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, "
		"OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n";

// One Array entry per string of a null-terminated table, in table order.
Array engine_name_list(const char *const *p_names) {
	Array list;
	for (int i = 0; p_names[i]; i++) {
		list.push_back(String::utf8(p_names[i]));
	}
	return list;
}

// Looks the instance up on every call and answers 0 while no Engine exists, so OS may keep the
// function pointer without holding an Engine.
uint32_t engine_frame_delay_msec() {
	return Engine::get_singleton() ? Engine::get_singleton()->get_frame_delay() : 0;
}

int engine_max_fps() {
	return Engine::get_singleton() ? Engine::get_singleton()->get_max_fps() : 0;
}

} // namespace

Dictionary Engine::get_author_info() const {
	Dictionary info;
	info["lead_developers"] = engine_name_list(ENGINE_LEAD_DEVELOPERS);
	info["project_managers"] = engine_name_list(ENGINE_PROJECT_MANAGERS);
	info["founders"] = engine_name_list(ENGINE_FOUNDERS);
	info["developers"] = engine_name_list(ENGINE_DEVELOPERS);
	return info;
}

Array Engine::get_copyright_info() const {
	Dictionary part;
	Array files;
	files.push_back("*");
	Array copyright;
	copyright.push_back("The Nemra developers.");
	part["files"] = files;
	part["copyright"] = copyright;
	// This identifier is also the key in get_license_info that leads to the full text, so change
	// both together.
	part["license"] = "Expat";
	Array parts;
	parts.push_back(part);
	Dictionary component;
	component["name"] = "Nemra Engine";
	component["parts"] = parts;
	Array components;
	components.push_back(component);
	return components;
}

Dictionary Engine::get_donor_info() const {
	Dictionary info;
	// Every tier key is present even though its Array is empty, so callers can index a tier
	// without testing for it. Each tier gets an Array of its own.
	for (const char *tier : { "patrons", "platinum_sponsors", "gold_sponsors", "silver_sponsors", "diamond_members", "titanium_members", "platinum_members", "gold_members" }) {
		info[tier] = engine_name_list(ENGINE_NO_DONORS);
	}
	return info;
}

Dictionary Engine::get_license_info() const {
	Dictionary info;
	info["Expat"] = String::utf8(ENGINE_LICENSE_TEXT);
	return info;
}

String Engine::get_license_text() const {
	return String::utf8(ENGINE_LICENSE_TEXT);
}

// The newest instance takes over as the singleton. OS receives functions rather than values, so a
// later set_max_fps or set_frame_delay needs no new installation.
Engine::Engine() {
	singleton = this;
	OS::FramePacingSource pacing;
	pacing.get_frame_delay_msec = &engine_frame_delay_msec;
	pacing.get_max_fps = &engine_max_fps;
	OS::frame_pacing_source = pacing;
}

Engine::~Engine() {
	// An instance that a later one has replaced must leave the singleton and the pacing source
	// alone, as both now serve the newer Engine.
	if (singleton == this) {
		singleton = nullptr;
		OS::frame_pacing_source = OS::FramePacingSource();
	}
}
