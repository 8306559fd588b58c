#pragma once

// OS: the engine's abstract operating-system interface. Exactly one object exists per process
// (made by the platform layer); everything reaches it through OS::get_singleton(), which is
// null before it is made and after it is gone. The OS owns the logger chain through which all
// printing and error reporting goes. This is its base: the singleton, the output switches, the
// print and error entry points, the logger chain and the code-page hook; the platform layers
// and the rest of the interface are added here in place.
// The singleton is created and destroyed on the main thread; the print entry points may be
// called from any thread (no lock is taken here; the loggers decide).

#include "core/errors/error_macros.h"
#include "core/object/ref_counted.h"
#include "core/os/mutex.h"
#include "core/os/time_enums.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"

#include <cstdarg>

class CompositeLogger;
class Dictionary;
struct Rect2;
struct Vector2;
class RemoteFilesystemClient;
class Logger;
class MainLoop;
class ScriptBacktrace;

/// The engine's fixed frame delay in milliseconds and its frame-rate cap (0: none), as frame
/// pacing reads them; installed by the engine singleton while it exists.
struct OSFramePacingSource {
	uint32_t (*get_frame_delay_msec)() = nullptr;
	int (*get_max_fps)() = nullptr;
};

class OS {
	static inline OS *singleton = nullptr;

	bool verbose_stdout = false;
	bool debug_stdout = false;
	bool stdout_enabled = true;
	bool stderr_enabled = true;
	int32_t exit_code = 0;
	CompositeLogger *logger = nullptr;
	bool writing_movie = false;
	bool low_processor_usage_mode = false;
	int32_t low_processor_usage_mode_sleep_usec = 10000;
	bool delta_smoothing = false;
	bool restart_on_exit = false;
	List<String> restart_arguments;
	bool spare_flag = false;
	bool use_benchmark = false;
	String benchmark_file;
	bool (*has_server_feature_callback)(const String &p_feature) = nullptr;
	// Made with the OS object and destroyed with it.
	RemoteFilesystemClient *default_rfs = nullptr;

protected:
	String executable_path;
	List<String> cmdline_args;
	List<String> user_args;

private:

	// Hands a formatted message to `_logv` when its stream (standard error for p_err, else
	// standard output) is enabled.
	void _printv(const char *p_format, va_list p_list, bool p_err);

protected:
	/// The platform's own feature tags (none in the base layer).
	virtual bool _check_internal_feature_support(const String &p_feature) const {
		(void)p_feature;
		return false;
	}
	// The memory report with every figure unknown (-1), its keys in their order.
	static Dictionary _unknown_memory_info();

	// Hands a formatted message to the logger chain (nothing when there is none).
	virtual void _logv(const char *p_format, va_list p_list, bool p_err);
	// Hands an error report to the logger chain (nothing when there is none).
	virtual void _log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorHandlerType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces);

	// Deletes the current logger chain and installs (and owns) the given one.
	void _set_logger(CompositeLogger *p_logger);

public:
	/// A calendar date and time as the system clock gives it.
	struct DateTime {
		int64_t year = 0;
		Month month = MONTH_JANUARY;
		uint8_t day = 0;
		Weekday weekday = WEEKDAY_SUNDAY;
		uint8_t hour = 0;
		uint8_t minute = 0;
		uint8_t second = 0;
		bool dst = false; // Daylight-saving time in effect.
	};

	/// The system's time zone: minutes east of UTC (`bias`) and its short name.
	struct TimeZoneInfo {
		int bias = 0;
		String name;
	};

	/// The operating-system object, null before it is created and after it is destroyed.
	static OS *get_singleton() { return singleton; }

	/// A normal message (when standard output is enabled).
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	/// A message with terminal escapes, passed on like `print`.
	void print_rich(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	/// An error message (when standard error is enabled).
	void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	/// One error report, as _err_print_error builds it (when standard error is enabled).
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorHandlerType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces);

	/// Appends the logger to the chain (making the chain on first use); the OS owns it then.
	void add_logger(Logger *p_logger);

	bool is_stdout_verbose() const { return verbose_stdout; }
	/// Also what `is_print_verbose_enabled` answers while this is the OS object.
	void set_verbose_stdout(bool p_enabled);
	bool is_stdout_debug_enabled() const { return debug_stdout; }
	void set_debug_stdout(bool p_enabled) { debug_stdout = p_enabled; }
	bool is_stdout_enabled() const { return stdout_enabled; }
	void set_stdout_enabled(bool p_enabled) { stdout_enabled = p_enabled; }
	bool is_stderr_enabled() const { return stderr_enabled; }
	void set_stderr_enabled(bool p_enabled) { stderr_enabled = p_enabled; }

	virtual int get_exit_code() const { return exit_code; }
	virtual void set_exit_code(int p_code) { exit_code = p_code; }

	/// The text converted to a code page (empty name: the locale's), without terminator.
	/// The base layer converts nothing and returns an empty array.
	virtual Vector<uint8_t> string_to_multibyte(const String &p_encoding, const String &p_string) const;
	/// The bytes of a code page (empty name: the locale's) converted to text. The base layer
	/// converts nothing and returns an empty String.
	virtual String multibyte_to_string(const String &p_encoding, const Vector<uint8_t> &p_array) const;

	/// The current date and time, local unless `p_utc`. The base layer reads the C library's
	/// clock; a platform layer may read its own.
	virtual DateTime get_datetime(bool p_utc = false) const;
	/// The local time zone. The base layer knows none and answers bias 0 with an empty name.
	virtual TimeZoneInfo get_time_zone_info() const;

	/// What a standard stream is connected to.
	enum StdHandleType {
		STD_HANDLE_INVALID,
		STD_HANDLE_CONSOLE,
		STD_HANDLE_FILE,
		STD_HANDLE_PIPE,
		STD_HANDLE_UNKNOWN,
	};

	/// Where `open_dynamic_library` may write back the path it resolved.
	struct NMExtensionData {
		bool also_set_library_path = false;
		String *r_resolved_path = nullptr;
	};

	// ---- Start-up, the main loop and shut-down: the platform class's own ----
	// The base does nothing here, holds no main loop and knows no video adapter.
	virtual void initialize() {}
	virtual void initialize_joypads() {}
	virtual void set_main_loop(MainLoop *p_main_loop) { (void)p_main_loop; }
	virtual void delete_main_loop() {}
	virtual void finalize() {}
	virtual void finalize_core() {}
	virtual MainLoop *get_main_loop() const { return nullptr; }
	/// The video adapter's driver name and version, when the platform knows them.
	virtual Vector<String> get_video_adapter_driver_info() const { return Vector<String>(); }

	// ---- Process, streams and system services: the base layer answers neutrally ----
	/// Stores the executable path (UTF-8) and the command-line and user arguments.
	virtual void set_cmdline(const char *p_execpath, const List<String> &p_args, const List<String> &p_user_args);
	virtual List<String> get_cmdline_args() const { return cmdline_args; }
	virtual List<String> get_cmdline_user_args() const { return user_args; }
	/// One line of standard input (buffer of p_buffer_size bytes) without its line ending.
	virtual String get_stdin_string(int64_t p_buffer_size = 1024);
	/// Up to p_buffer_size bytes of standard input in one read.
	virtual Vector<uint8_t> get_stdin_buffer(int64_t p_buffer_size = 1024);
	virtual StdHandleType get_stdin_type() const { return STD_HANDLE_UNKNOWN; }
	virtual StdHandleType get_stdout_type() const { return STD_HANDLE_UNKNOWN; }
	virtual StdHandleType get_stderr_type() const { return STD_HANDLE_UNKNOWN; }
	/// Fills the buffer from the system's entropy source.
	virtual Error get_entropy(uint8_t *r_buffer, int p_bytes);
	virtual String get_name() const { return String(); }
	/// `get_name()` in lower case.
	virtual String get_identifier() const { return get_name().to_lower(); }
	virtual String get_distribution_name() const { return String(); }
	virtual String get_version() const { return String(); }
	virtual String get_version_alias() const { return get_version(); }
	virtual String get_model_name() const { return "GenericDevice"; }
	virtual String get_executable_path() const { return executable_path; }
	/// Sleeps this long; a signal does not cut the sleep short.
	virtual void delay_usec(uint32_t p_usec) const;
	/// The user's language and country (for example "de_DE"); "en" in the base layer.
	virtual String get_locale() const { return "en"; }
	/// The language part of `get_locale` (before the first "_").
	String get_locale_language() const;
	virtual Error open_dynamic_library(const String &p_path, void *&p_library_handle, NMExtensionData *p_data = nullptr);
	virtual Error close_dynamic_library(void *p_library_handle);
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&p_symbol_handle, bool p_optional = false);
	virtual Error set_cwd(const String &p_cwd);
	virtual bool has_environment(const String &p_var) const;
	virtual String get_environment(const String &p_var) const;
	virtual void set_environment(const String &p_var, const String &p_value) const;
	virtual void unset_environment(const String &p_var) const;
	virtual String get_nemra_dir_name() const { return "nemra"; }
	virtual String get_data_path() const { return "."; }
	virtual String get_config_path() const { return "."; }
	virtual String get_cache_path() const { return "."; }
	/// The folder of the named user data inside the data path ("." in the base layer).
	virtual String get_user_data_dir(const String &p_user_dir) const;
	/// The name made safe as a folder name: characters that file systems refuse become "-";
	/// with paths allowed "/" stays and ".." is refused.
	String get_safe_dir_name(const String &p_dir_name, bool p_allow_paths = false) const;
	virtual int get_processor_count() const;

	/// The MIDI driver's connected inputs; empty (reported) without a driver.
	virtual Vector<String> get_connected_midi_inputs();
	/// Opens every MIDI input the driver finds (reported without a driver).
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();
	virtual int get_default_worker_count() const { return get_processor_count(); }

	/// The folder "res://" stands for: the project settings' resource path (empty while no
	/// project folder is known).
	virtual String get_resource_dir() const;
	/// The application bundle's resource folder; "." in the base layer.
	virtual String get_bundle_resource_dir() const { return "."; }

	/// A feature tag test, exact and case-sensitive: the platform identifier, "movie" while a
	/// movie is written, the build's tags, the platform's own tags, the server tags and the
	/// project's custom features. "nothreads" is always false.
	bool has_feature(const String &p_feature) const;
	/// The server tags, answered by the scene and server registration.
	typedef bool (*HasServerFeatureCallback)(const String &p_feature);
	void set_has_server_feature_callback(HasServerFeatureCallback p_callback) { has_server_feature_callback = p_callback; }
	void set_writing_movie(bool p_writing) { writing_movie = p_writing; }
	bool is_writing_movie() const { return writing_movie; }

	typedef OSFramePacingSource FramePacingSource;
	static inline FramePacingSource frame_pacing_source;
	/// The pacing target of `add_frame_delay`, in microseconds of `get_ticks_usec`.
	static inline uint64_t target_ticks = 0;

	virtual void set_low_processor_usage_mode(bool p_enabled) { low_processor_usage_mode = p_enabled; }
	virtual bool is_in_low_processor_usage_mode() const { return low_processor_usage_mode; }
	virtual void set_low_processor_usage_mode_sleep_usec(int p_usec) { low_processor_usage_mode_sleep_usec = p_usec; }
	virtual int get_low_processor_usage_mode_sleep_usec() const { return low_processor_usage_mode_sleep_usec; }
	void set_delta_smoothing(bool p_enabled) { delta_smoothing = p_enabled; }
	bool is_delta_smoothing_enabled() const { return delta_smoothing; }
	/// Sleeps for the engine's fixed frame delay, then paces the frame to the low-processor
	/// sleep (when that mode is on or the frame cannot draw) and the frame-rate cap, keeping
	/// the target within one frame of the clock.
	virtual void add_frame_delay(bool p_can_draw, bool p_wake_for_events);
	/// The delay `add_frame_delay` would make, in microseconds, without sleeping.
	virtual uint64_t get_frame_delay(bool p_can_draw) const;

	/// Where a boot image of `p_imgrect_size` goes in a window of `p_window_size`: scaled to
	/// the window's height in a wide window, to its width otherwise, centred on the other axis.
	virtual Rect2 calculate_boot_screen_rect(const Vector2 &p_window_size, const Vector2 &p_imgrect_size) const;
	/// Writes "title: text" and a line feed to standard error.
	virtual void alert(const String &p_alert, const String &p_title = "ALERT!");

	/// Ask to start the program again with these arguments when it exits.
	void set_restart_on_exit(bool p_restart, const List<String> &p_restart_arguments);
	bool is_restart_on_exit_set() const { return restart_on_exit; }
	List<String> get_restart_on_exit_arguments() const { return restart_arguments; }

	/// Makes the user-data folder when it does not exist (reported when that fails).
	void ensure_user_data_dir();
	/// Removes the recovery-mode lock file from the user-data folder, if there is one.
	void remove_lock_file();
	/// The folder that "user://" paths live in: the project's user-data folder, named after
	/// "application/config/name" (or the custom folder name when
	/// "application/config/use_custom_user_dir" is on) and placed by the one-argument form.
	virtual String get_user_data_dir() const;
	/// The system's folder for temporary files. The base layer answers "."; the POSIX layer
	/// gives "/tmp".
	virtual String get_temp_path() const;

	/// Seconds since the Unix epoch. The base layer has no clock and answers 0.0; the platform
	/// layer reads the system time.
	virtual double get_unix_time() const;
	/// Microseconds since the engine started. The base layer has no clock and answers 0; the
	/// platform layer reads the monotonic clock.
	virtual uint64_t get_ticks_usec() const;
	/// `get_ticks_usec` in whole milliseconds.
	uint64_t get_ticks_msec() const { return get_ticks_usec() / 1000; }

	/// The family of compressed texture formats the platform's GPUs read best.
	enum PreferredTextureFormat {
		PREFERRED_TEXTURE_FORMAT_S3TC_BPTC,
		PREFERRED_TEXTURE_FORMAT_ETC2_ASTC,
	};
	/// S3TC/BPTC in the base layer.
	virtual PreferredTextureFormat get_preferred_texture_format() const { return PREFERRED_TEXTURE_FORMAT_S3TC_BPTC; }

	/// Copies the project from a remote file server into the cache folder `r_project_path`
	/// and, on OK, points `r_project_path` at the copy (start-up's "--remote-fs").
	virtual Error setup_remote_filesystem(const String &p_server_host, int p_port, const String &p_password, String &r_project_path);

	// ---- Processes: the base layer starts none and answers ERR_UNAVAILABLE / not running ----
	/// A process identifier as the system gives it.
	typedef int64_t ProcessID;

	/// Runs a program and waits for it. With `r_pipe`, its standard output (and standard error
	/// when `read_stderr`) is appended to it, each chunk under `p_pipe_mutex` when given; the
	/// arguments reach the program unchanged. `r_exitcode` gets its exit status.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false, Mutex *p_pipe_mutex = nullptr, bool p_open_console = false);
	/// Starts a program with pipes to its standard streams: "stdio", "stderr" (FileAccess
	/// objects) and "pid"; empty on failure.
	virtual Dictionary execute_with_pipe(const String &p_path, const List<String> &p_arguments, bool p_blocking = true);
	/// Starts a detached program without waiting; the arguments never pass through a shell.
	virtual Error create_process(const String &p_path, const List<String> &p_arguments, ProcessID *r_child_id = nullptr, bool p_open_console = false);
	virtual Error kill(const ProcessID &p_pid);
	virtual int get_process_id() const;
	virtual bool is_process_running(const ProcessID &p_pid) const;
	/// -1 while the process runs, else its exit status.
	virtual int get_process_exit_code(const ProcessID &p_pid) const;

	/// Standard folders of the user's system.
	enum SystemDir {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	// ---- Platform services the base layer answers neutrally ----
	virtual bool prefers_integrated_gpu() const { return false; }
	virtual String get_system_ca_certificates() { return String(); }
	virtual List<String> get_cmdline_platform_args() const { return List<String>(); }
	virtual Vector<String> get_system_fonts() const { return Vector<String>(); }
	virtual String get_system_font_path(const String &p_font_name, int p_weight = 400, int p_stretch = 100, bool p_italic = false) const;
	virtual Vector<String> get_system_font_path_for_text(const String &p_font_name, const String &p_text, const String &p_locale = String(), const String &p_script = String(), int p_weight = 400, int p_stretch = 100, bool p_italic = false) const;
	/// Starts the executable again with the arguments, without waiting.
	virtual Error create_instance(const List<String> &p_arguments, ProcessID *r_child_id = nullptr) { return create_process(get_executable_path(), p_arguments, r_child_id, false); }
	virtual Error open_with_program(const String &p_program_path, const List<String> &p_paths) { return create_process(p_program_path, p_paths, nullptr, false); }
	virtual void vibrate_handheld(int p_duration_ms = 500, float p_amplitude = -1.0);
	/// ERR_UNAVAILABLE in the base layer.
	virtual Error shell_open(const String &p_uri);
	/// Opens the folder of the path (or the folder itself) through `shell_open` as a file URI.
	virtual Error shell_show_in_file_manager(String p_path, bool p_open_folder = true);
	virtual void load_shell_environment() const {}
	virtual void yield() {}
	virtual bool is_userfs_persistent() const { return true; }
	virtual void set_spare_flag() { spare_flag = true; }
	virtual bool get_spare_flag() const { return spare_flag; }
	virtual void disable_crash_handler() {}
	virtual bool is_disable_crash_handler() const { return false; }
	virtual void initialize_debugging() {}
	virtual uint64_t get_embedded_pck_offset() const { return 0; }
	virtual String get_bundle_icon_path() const { return String(); }
	virtual String get_system_dir(SystemDir p_dir, bool p_shared_storage = true) const;
	/// FAILED in the base layer.
	virtual Error move_to_trash(const String &p_path);
	virtual String get_processor_name() const { return String(); }
	virtual String get_unique_id() const { return String(); }
	virtual bool is_sandboxed() const { return false; }
	virtual bool request_permission(const String &p_name);
	virtual bool request_permissions() { return true; }
	virtual Vector<String> get_granted_permissions() const { return Vector<String>(); }
	virtual void revoke_granted_permissions() {}
	virtual void benchmark_begin_measure(const String &p_context, const String &p_what);
	virtual void benchmark_end_measure(const String &p_context, const String &p_what);
	virtual void benchmark_dump() {}
	virtual void after_extensions_loaded() {}
	void set_use_benchmark(bool p_use) { use_benchmark = p_use; }
	void set_benchmark_file(const String &p_file) { benchmark_file = p_file; }

	// ---- What start-up records for the display and rendering code ----
	bool allow_hidpi = false;
	bool allow_layered = false;
	bool in_editor = false;
	bool embedded_in_editor = false;
	bool separate_thread_render = false;
	bool gles_over_gl = false;
	String current_rendering_driver_name;
	String current_rendering_method;

	virtual uint64_t get_static_memory_usage() const;
	virtual uint64_t get_static_memory_peak_usage() const;
	/// The memory report, in bytes, with these keys in this order: "physical" (installed),
	/// "free", "available" (free plus the swap still available) and "stack" (the main stack's
	/// soft limit); -1 where a figure is not known. The base layer knows none.
	virtual Dictionary get_memory_info() const;

	OS();
	virtual ~OS();

	OS(const OS &) = delete;
	OS &operator=(const OS &) = delete;
};
