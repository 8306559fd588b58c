#pragma once

// Engine: the process-wide record of how the engine runs: the fixed physics rate and its cap
// per frame, the frame-rate cap, the time scale, the frame and step counters the main loop
// keeps, GPU start-up options, the registry of named singleton objects and the build's version.
// A plain class (not an Object); start-up makes the one instance first.
// Fields are plain values without locks: the main thread writes them, other threads (the
// render thread among them) read them.

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"

class Array;
class Dictionary;
class Object;

class Engine {
public:
	/// One registered singleton object.
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;
		StringName class_name; // A hint for bindings.
		bool user_created = false; // Registered at run time by a script or an extension.
		bool editor_only = false;
		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr, const StringName &p_class_name = StringName()) :
				name(p_name), ptr(p_ptr), class_name(p_class_name) {}
	};

	static Engine *get_singleton() { return singleton; }

	/// Refused (reported) at 0 or below.
	virtual void set_physics_ticks_per_second(int p_ips);
	virtual int get_physics_ticks_per_second() const { return physics_ticks_per_second; }
	/// Refused (reported) at 0 or below.
	virtual void set_max_physics_steps_per_frame(int p_max_physics_steps);
	virtual int get_max_physics_steps_per_frame() const { return max_physics_steps_per_frame; }
	/// Negative values are stored as 0 (no cap).
	virtual void set_max_fps(int p_fps);
	virtual int get_max_fps() const { return max_fps; }
	/// Values below 1 are stored as 1.
	virtual void set_audio_output_latency(int p_msec);
	virtual int get_audio_output_latency() const { return audio_output_latency; }
	virtual double get_frames_per_second() const { return frames_per_second; }

	/// Negative values are stored as 0.
	void set_physics_jitter_fix(double p_threshold);
	double get_physics_jitter_fix() const { return physics_jitter_fix; }
	void set_time_scale(double p_scale) { time_scale = p_scale; }
	double get_time_scale() const { return time_scale; }
	void set_frame_delay(uint32_t p_msec) { frame_delay = p_msec; }
	uint32_t get_frame_delay() const { return frame_delay; }

	uint64_t get_frames_drawn() const { return frames_drawn; }
	void increment_frames_drawn() { frames_drawn++; }
	uint64_t get_physics_frames() const { return physics_frames; }
	uint64_t get_process_frames() const { return process_frames; }
	bool is_in_physics_frame() const { return in_physics_frame; }
	double get_physics_interpolation_fraction() const { return physics_interpolation_fraction; }
	double get_process_step() const { return process_step; }

	bool is_abort_on_gpu_errors_enabled() const { return abort_on_gpu_errors; }
	bool is_validation_layers_enabled() const { return use_validation_layers; }
	bool is_generate_spirv_debug_info_enabled() const { return generate_spirv_debug_info; }
	bool is_extra_gpu_memory_tracking_enabled() const { return extra_gpu_memory_tracking; }
	int get_gpu_index() const { return gpu_index; }
	void set_embedded_in_editor(bool p_enabled) { embedded_in_editor = p_enabled; }
	bool is_embedded_in_editor() const { return embedded_in_editor; }
	void set_write_movie_path(const String &p_path) { write_movie_path = p_path; }
	String get_write_movie_path() const { return write_movie_path; }
	String get_shader_cache_path() const { return shader_cache_path; }

	/// The process-wide switches of ordinary and error printing (not fields of Engine).
	void set_print_to_stdout(bool p_enabled);
	bool is_printing_to_stdout() const;
	void set_print_error_messages(bool p_enabled);
	bool is_printing_error_messages() const;
	/// Prints a banner line unless headers are switched off.
	void print_header(const String &p_string) const;
	void print_header_rich(const String &p_string) const;

	/// Keeps the first registration of a name (a second is reported).
	void add_singleton(const Singleton &p_singleton);
	void remove_singleton(const StringName &p_name);
	bool has_singleton(const StringName &p_name) const;
	/// Null (reported) for a name never registered.
	Object *get_singleton_object(const StringName &p_name) const;
	bool is_singleton_user_created(const StringName &p_name) const;
	bool is_singleton_editor_only(const StringName &p_name) const;
	/// Appends every registration, in registration order.
	void get_singletons(List<Singleton> *p_singletons);

	/// "major", "minor", "patch", "hex", "status", "build", "hash", "timestamp", "string".
	Dictionary get_version_info() const;
	String get_architecture_name() const;
	/// "lead_developers", "project_managers", "founders", "developers": Arrays of names.
	Dictionary get_author_info() const;
	/// One Dictionary per component of the build: "name" and "parts" (each with "files",
	/// "copyright" and "license").
	Array get_copyright_info() const;
	/// The sponsor and member tiers ("patrons" ... "gold_members"): Arrays of names.
	Dictionary get_donor_info() const;
	/// Licence identifier to its full text.
	Dictionary get_license_info() const;
	/// The engine's own licence.
	String get_license_text() const;

	/// Called with the new cap whenever `set_max_fps` stores one: the rendering device installs
	/// it while it exists and passes the cap to its swap chains.
	static inline void (*max_fps_listener)(int p_fps) = nullptr;

	Engine();
	virtual ~Engine();
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	// ---- Written by start-up and the main loop ----
	uint64_t frames_drawn = 0;
	uint32_t frame_delay = 0;
	double process_step = 0;
	double frames_per_second = 1.0;
	uint64_t physics_frames = 0;
	double physics_interpolation_fraction = 0;
	uint64_t process_frames = 0;
	bool in_physics_frame = false;
	bool abort_on_gpu_errors = false;
	bool use_validation_layers = false;
	bool generate_spirv_debug_info = false;
	bool extra_gpu_memory_tracking = false;
	int32_t gpu_index = -1;
	bool embedded_in_editor = false;
	bool print_header_enabled = true;
	String shader_cache_path;

private:
	// The first registration of the name, or null.
	const Singleton *_find_singleton(const StringName &p_name) const;

	static inline Engine *singleton = nullptr;

	int physics_ticks_per_second = 60;
	double physics_jitter_fix = 0.5;
	int max_fps = 0;
	int audio_output_latency = 0;
	double time_scale = 1.0;
	int max_physics_steps_per_frame = 8;
	List<Singleton> singletons;
	HashMap<StringName, Object *> singleton_ptrs;
	String write_movie_path;
};
