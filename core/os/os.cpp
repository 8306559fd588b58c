/*
 * Implements the base behaviour of OS: it routes messages and error reports to the logger chain,
 * works out the user-data folder, paces frames and gives neutral answers for services that a
 * platform layer overrides. Printed text passes through _printv and _logv, while reports enter at
 * _print_error_through_os and go on through print_error and _log_error; the output switches are
 * checked before the chain is reached. The constructor installs the error printer and the
 * destructor removes it, so both hang on the object's lifetime. Project settings and frame rates
 * arrive through hooks that may be null and are tested before use. Shared code here calls virtual
 * methods, so a platform override also changes the results of its callers.
 */
#include "core/os/os.h"

#include "core/core_globals.h"
#include "core/io/dir_access.h"
#include "core/io/logger.h"
#include "core/io/remote_filesystem_client.h"
#include "core/math/rect2.h"
#include "core/object/script_language.h"
#include "core/object/settings_hooks.h"
#include "core/os/midi_driver.h"
#include "core/os/memory.h"
#include "core/string/ustring.h"
#include "core/variant/dictionary.h"

#include <ctime>
#include <thread>

// Reports go to the OS object with the script backtraces of the reporting thread.
static bool _print_error_through_os(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	OS *os = OS::get_singleton();
	if (!os) {
		// False tells the caller that no OS object took the report, which happens before the
		// singleton is made and after it is gone.
		return false;
	}
	const Vector<Ref<ScriptBacktrace>> backtraces = ScriptServer::capture_script_backtraces(false);
	os->print_error(p_function, p_file, p_line, p_error, p_message, p_editor_notify, p_type, backtraces);
	return true;
}

// The object becomes the singleton before the error printer is installed, because the printer
// looks it up through get_singleton().
OS::OS() {
	singleton = this;
	default_rfs = memnew(RemoteFilesystemClient);
	set_error_printer(&_print_error_through_os);
	CoreGlobals::print_verbose_enabled = verbose_stdout;
}

OS::~OS() {
	memdelete(default_rfs);
	// This deletes the logger chain and leaves the pointer null, so a report that still arrives
	// through the printer is dropped by _log_error instead of reaching a deleted chain.
	_set_logger(nullptr);
	// The global hooks are cleared only by the object that is still the singleton, so destroying
	// another one leaves the current one's printer and verbose flag in place.
	if (singleton == this) {
		set_error_printer(nullptr);
		CoreGlobals::print_verbose_enabled = false;
		singleton = nullptr;
	}
}

void OS::set_verbose_stdout(bool p_enabled) {
	verbose_stdout = p_enabled;
	// The flag is mirrored into CoreGlobals only for the current singleton; another object changes
	// just its own copy.
	if (singleton == this) {
		CoreGlobals::print_verbose_enabled = p_enabled;
	}
}

// Null is a valid argument and leaves the OS without a chain. The old chain is deleted before the
// new pointer is stored, so the argument must not be the chain already installed.
void OS::_set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	if (!logger) {
		Vector<Logger *> loggers;
		loggers.push_back(p_logger);
		// CompositeLogger is built from a list, so the first logger is wrapped in a list of one;
		// later ones are appended to the same chain.
		logger = memnew(CompositeLogger(loggers));
	} else {
		logger->add_logger(p_logger);
	}
}

void OS::_logv(const char *p_format, va_list p_list, bool p_err) {
	if (logger) {
		logger->logv(p_format, p_list, p_err);
	}
}

void OS::_log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorHandlerType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	if (logger) {
		// The cast carries the number over unchanged, so ErrorHandlerType and Logger::ErrorType
		// must keep their values in step.
		logger->log_error(p_function, p_file, p_line, p_code, p_rationale, p_editor_notify, Logger::ErrorType(p_type), p_script_backtraces);
	}
}

void OS::_printv(const char *p_format, va_list p_list, bool p_err) {
	// The switch is tested here and not in _logv, so code that calls _logv directly is not subject
	// to it.
	if (p_err ? stderr_enabled : stdout_enabled) {
		_logv(p_format, p_list, p_err);
	}
}

void OS::print(const char *p_format, ...) {
	va_list args;
	va_start(args, p_format);
	// The argument list is consumed by this call and must not be read again before va_end.
	_printv(p_format, args, false);
	va_end(args);
}

void OS::print_rich(const char *p_format, ...) {
	va_list args;
	va_start(args, p_format);
	_printv(p_format, args, false);
	va_end(args);
}

void OS::printerr(const char *p_format, ...) {
	va_list args;
	va_start(args, p_format);
	_printv(p_format, args, true);
	va_end(args);
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorHandlerType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	// Turning standard error off stops the report before the chain, so loggers that write
	// elsewhere do not receive it either.
	if (!stderr_enabled) {
		return;
	}
	_log_error(p_function, p_file, p_line, p_code, p_rationale, p_editor_notify, p_type, p_script_backtraces);
}

Vector<uint8_t> OS::string_to_multibyte(const String &p_encoding, const String &p_string) const {
	UNUSED(p_encoding);
	UNUSED(p_string);
	return Vector<uint8_t>();
}

String OS::multibyte_to_string(const String &p_encoding, const Vector<uint8_t> &p_array) const {
	UNUSED(p_encoding);
	UNUSED(p_array);
	return String();
}

OS::DateTime OS::get_datetime(bool p_utc) const {
	const time_t now = time(nullptr);
	// Zeroed first, so the fields have defined values even if the conversion below fails.
	struct tm parts = {};
	if (p_utc) {
		gmtime_r(&now, &parts);
	} else {
		localtime_r(&now, &parts);
	}
	DateTime dt;
	// The C library counts years from 1900 and months from 0: a tm_year of 124 becomes 2024, and a
	// tm_mon of 0 becomes month 1.
	dt.year = int64_t(parts.tm_year) + 1900;
	dt.month = Month(parts.tm_mon + 1);
	dt.day = uint8_t(parts.tm_mday);
	dt.weekday = Weekday(parts.tm_wday);
	dt.hour = uint8_t(parts.tm_hour);
	dt.minute = uint8_t(parts.tm_min);
	// A leap second (60) reads as the last second of its minute.
	dt.second = uint8_t(MIN(parts.tm_sec, 59));
	// tm_isdst is negative when the C library cannot tell; that case counts as no daylight-saving
	// time.
	dt.dst = parts.tm_isdst > 0;
	return dt;
}

void OS::set_cmdline(const char *p_execpath, const List<String> &p_args, const List<String> &p_user_args) {
	executable_path = String::utf8(p_execpath);
	cmdline_args = p_args;
	user_args = p_user_args;
}

String OS::get_stdin_string(int64_t p_buffer_size) {
	UNUSED(p_buffer_size);
	return String();
}

Vector<uint8_t> OS::get_stdin_buffer(int64_t p_buffer_size) {
	UNUSED(p_buffer_size);
	return Vector<uint8_t>();
}

// The buffer is left untouched, so callers must check the result before using its bytes.
Error OS::get_entropy(uint8_t *r_buffer, int p_bytes) {
	UNUSED(r_buffer);
	UNUSED(p_bytes);
	return ERR_UNAVAILABLE;
}

// Returns at once in the base layer, so add_frame_delay does not really wait until a platform
// overrides this.
void OS::delay_usec(uint32_t p_usec) const {
	UNUSED(p_usec);
}

String OS::get_locale_language() const {
	const String locale = get_locale();
	const int underscore = locale.find_char('_');
	// "de_DE" gives "de"; a locale without an underscore, such as "en", is returned whole.
	return underscore < 0 ? locale : locale.left(underscore);
}

// The handle is not written on this path, so a caller has to look at the error before using it.
Error OS::open_dynamic_library(const String &p_path, void *&p_library_handle, NMExtensionData *p_data) {
	UNUSED(p_path);
	UNUSED(p_library_handle);
	UNUSED(p_data);
	return ERR_UNAVAILABLE;
}

Error OS::close_dynamic_library(void *p_library_handle) {
	UNUSED(p_library_handle);
	return ERR_UNAVAILABLE;
}

Error OS::get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&p_symbol_handle, bool p_optional) {
	UNUSED(p_library_handle);
	UNUSED(p_name);
	UNUSED(p_symbol_handle);
	UNUSED(p_optional);
	return ERR_UNAVAILABLE;
}

Error OS::set_cwd(const String &p_cwd) {
	UNUSED(p_cwd);
	return ERR_CANT_OPEN;
}

bool OS::has_environment(const String &p_var) const {
	UNUSED(p_var);
	return false;
}

String OS::get_environment(const String &p_var) const {
	UNUSED(p_var);
	return String();
}

void OS::set_environment(const String &p_var, const String &p_value) const {
	UNUSED(p_var);
	UNUSED(p_value);
}

void OS::unset_environment(const String &p_var) const {
	UNUSED(p_var);
}

String OS::get_user_data_dir(const String &p_user_dir) const {
	UNUSED(p_user_dir);
	return ".";
}

// Cleans in a fixed order: separators and edge spaces first, then the refused characters, then
// trailing dots. "My: Game?" becomes "My- Game-", and "a/b" becomes "a-b" unless paths are
// allowed.
String OS::get_safe_dir_name(const String &p_dir_name, bool p_allow_paths) const {
	// The list is split at spaces, so a space itself is not among the refused characters and stays
	// inside names.
	Vector<String> invalid_chars = String(": * ? \" < > |").split(" ");
	String safe_dir_name = p_dir_name;
	if (p_allow_paths) {
		// Replacing ".." keeps a path from climbing out of its parent: "../saves" becomes
		// "-/saves". Backslashes are turned into "/" on the next line, so both spellings are
		// treated alike.
		invalid_chars.push_back("..");
		safe_dir_name = safe_dir_name.replace("\\", "/").replace("//", "/").strip_edges();
	} else {
		invalid_chars.push_back("/");
		invalid_chars.push_back("\\");
		safe_dir_name = safe_dir_name.strip_edges();
		// These two names get words of their own because the trailing-dot loop below would
		// otherwise reduce them to nothing.
		if (safe_dir_name == ".") {
			safe_dir_name = "dot";
		} else if (safe_dir_name == "..") {
			safe_dir_name = "twodots";
		}
	}
	for (int64_t i = 0; i < invalid_chars.size(); i++) {
		safe_dir_name = safe_dir_name.replace(invalid_chars[i], "-");
	}
	// Trailing dots are dropped ("..." leaves nothing).
	while (safe_dir_name.ends_with(".")) {
		safe_dir_name = safe_dir_name.substr(0, safe_dir_name.length() - 1);
	}
	return safe_dir_name;
}

Vector<String> OS::get_connected_midi_inputs() {
	if (MIDIDriver::get_singleton()) {
		return MIDIDriver::get_singleton()->get_connected_inputs();
	}
	Vector<String> list;
	FAIL_ALWAYS_V_MSG(list, vformat("MIDI input isn't supported on %s.", get_name()));
}

void OS::open_midi_inputs() {
	if (MIDIDriver::get_singleton()) {
		MIDIDriver::get_singleton()->open();
	} else {
		FAIL_ALWAYS_MSG(vformat("MIDI input isn't supported on %s.", get_name()));
	}
}

void OS::close_midi_inputs() {
	if (MIDIDriver::get_singleton()) {
		MIDIDriver::get_singleton()->close();
	} else {
		FAIL_ALWAYS_MSG(vformat("MIDI input isn't supported on %s.", get_name()));
	}
}

int OS::get_processor_count() const {
	// The standard library may return 0 when the count cannot be determined, and
	// get_default_worker_count passes that on, so callers must cope with 0.
	return int(std::thread::hardware_concurrency());
}

OS::TimeZoneInfo OS::get_time_zone_info() const {
	return TimeZoneInfo();
}

// Nothing is cached: the folder is worked out from the settings on each call, so it changes when
// they do. A project named "My Game" asks for "nemra/app_userdata/My Game" with the default
// directory name, and the one-argument overload decides where that lies.
String OS::get_user_data_dir() const {
	const SettingsHooks &settings = SettingsHooks::get();
	const auto setting = [&](const char *p_name) {
		// Without the hook the value is null, which reads as false for the custom-folder switch
		// below and so selects the standard location.
		return settings.get_setting_with_override ? settings.get_setting_with_override(StringName(p_name)) : Variant();
	};
	// Without settings (or the setting) the name is empty, never the text of a null value.
	const auto text_setting = [&](const char *p_name) {
		const Variant value = setting(p_name);
		return value.get_type() == Variant::NIL ? String() : String(value);
	};
	const String app_name = get_safe_dir_name(text_setting("application/config/name"));
	// Tested after cleaning, because a name that is not empty, such as "...", can still clean down
	// to nothing.
	if (app_name.is_empty()) {
		return get_user_data_dir(get_nemra_dir_name().path_join("app_userdata").path_join("[unnamed project]"));
	}
	if (bool(setting("application/config/use_custom_user_dir"))) {
		// Paths are allowed here, so "Studio/Game" keeps its two levels, and the result is used
		// without the "app_userdata" prefix.
		String custom = get_safe_dir_name(text_setting("application/config/custom_user_dir_name"), true);
		if (custom.is_empty()) {
			// An empty custom name falls back to the project name, still outside "app_userdata".
			custom = app_name;
		}
		return get_user_data_dir(custom);
	}
	return get_user_data_dir(get_nemra_dir_name().path_join("app_userdata").path_join(app_name));
}

void OS::ensure_user_data_dir() {
	const String dd = get_user_data_dir();
	if (DirAccess::exists(dd)) {
		return;
	}
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	FAIL_IF_NULL(da);
	// The path can be several levels deep, so missing parent folders have to be made too.
	const Error err = da->make_dir_recursive(dd);
	FAIL_IF_MSG(err != OK, vformat("Error attempting to create data dir: %s.", dd));
}

void OS::remove_lock_file() {
	// The result is not looked at, so an absent lock file is no error for the caller.
	DirAccess::remove_absolute(get_user_data_dir().path_join(".recovery_mode_lock"));
}

String OS::get_system_font_path(const String &p_font_name, int p_weight, int p_stretch, bool p_italic) const {
	UNUSED(p_font_name);
	UNUSED(p_weight);
	UNUSED(p_stretch);
	UNUSED(p_italic);
	return String();
}

Vector<String> OS::get_system_font_path_for_text(const String &p_font_name, const String &p_text, const String &p_locale, const String &p_script, int p_weight, int p_stretch, bool p_italic) const {
	UNUSED(p_font_name);
	UNUSED(p_text);
	UNUSED(p_locale);
	UNUSED(p_script);
	UNUSED(p_weight);
	UNUSED(p_stretch);
	UNUSED(p_italic);
	return Vector<String>();
}

void OS::vibrate_handheld(int p_duration_ms, float p_amplitude) {
	UNUSED(p_duration_ms);
	UNUSED(p_amplitude);
}

Error OS::shell_open(const String &p_uri) {
	UNUSED(p_uri);
	return ERR_UNAVAILABLE;
}

Error OS::shell_show_in_file_manager(String p_path, bool p_open_folder) {
	UNUSED(p_open_folder);
	// The prefix is taken off so that the folder test sees a plain path and the URI built below
	// does not carry it twice.
	p_path = p_path.trim_prefix("file://");
	if (!DirAccess::dir_exists_absolute(p_path)) {
		p_path = p_path.get_base_dir();
	}
	return shell_open("file://" + p_path);
}

String OS::get_system_dir(SystemDir p_dir, bool p_shared_storage) const {
	UNUSED(p_dir);
	UNUSED(p_shared_storage);
	return ".";
}

Error OS::move_to_trash(const String &p_path) {
	UNUSED(p_path);
	return FAILED;
}

bool OS::request_permission(const String &p_name) {
	UNUSED(p_name);
	return true;
}

void OS::benchmark_begin_measure(const String &p_context, const String &p_what) {
	UNUSED(p_context);
	UNUSED(p_what);
}

void OS::benchmark_end_measure(const String &p_context, const String &p_what) {
	UNUSED(p_context);
	UNUSED(p_what);
}

void OS::set_restart_on_exit(bool p_restart, const List<String> &p_restart_arguments) {
	// Only records the request. The stored arguments are replaced even when p_restart is false.
	restart_on_exit = p_restart;
	restart_arguments = p_restart_arguments;
}

// The image keeps its proportions; the image side used as divisor must not be zero. In a 1920x1080
// window an 800x600 image becomes 800 * 1080 / 600 = 1440 wide and starts at x = (1920 - 1440) / 2
// = 240. A square window takes the second branch. An image wider in proportion than a wide window
// gets a negative x and overhangs both sides equally.
Rect2 OS::calculate_boot_screen_rect(const Vector2 &p_window_size, const Vector2 &p_imgrect_size) const {
	Vector2 size;
	Vector2 position;
	if (p_window_size.x > p_window_size.y) {
		size = Vector2(p_imgrect_size.x * p_window_size.y / p_imgrect_size.y, p_window_size.y);
		position = Vector2((p_window_size.x - size.x) * 0.5f, 0);
	} else {
		size = Vector2(p_window_size.x, p_imgrect_size.y * p_window_size.x / p_imgrect_size.x);
		position = Vector2(0, (p_window_size.y - size.y) * 0.5f);
	}
	return Rect2(position, size);
}

void OS::alert(const String &p_alert, const String &p_title) {
	// Written straight to the stream, so neither the logger chain nor stderr_enabled affects it.
	// The temporary UTF-8 buffers live until the call ends.
	fprintf(stderr, "%s: %s\n", p_title.utf8().get_data(), p_alert.utf8().get_data());
}

// The dynamic part of the frame delay, in microseconds.
static uint64_t os_dynamic_frame_delay(const OS &p_os, bool p_can_draw) {
	uint64_t delay = 0;
	if (p_os.is_in_low_processor_usage_mode() || !p_can_draw) {
		// A negative setting is raised to 0 first, since converting it to an unsigned type would
		// give an enormous delay.
		delay = uint64_t(MAX(p_os.get_low_processor_usage_mode_sleep_usec(), 0));
	}
	const int max_fps = OS::frame_pacing_source.get_max_fps ? OS::frame_pacing_source.get_max_fps() : 0;
	if (max_fps > 0) {
		// The longer wait wins. A cap of 60 gives 1000000 / 60 = 16666, which beats a 10000 sleep;
		// a cap of 144 gives 6944, so the sleep holds. A cap above 1000000 divides to 0 and adds
		// no delay.
		delay = MAX(delay, uint64_t(1000000) / uint64_t(max_fps));
	}
	return delay;
}

static uint64_t os_fixed_frame_delay_usec() {
	// Widened before multiplying, so a large millisecond value does not overflow 32 bits.
	return OS::frame_pacing_source.get_frame_delay_msec ? uint64_t(OS::frame_pacing_source.get_frame_delay_msec()) * 1000 : 0;
}

void OS::add_frame_delay(bool p_can_draw, bool p_wake_for_events) {
	UNUSED(p_wake_for_events);
	const uint64_t fixed = os_fixed_frame_delay_usec();
	if (fixed != 0) {
		// delay_usec takes 32 bits, so longer waits are clamped rather than wrapped. This sleep
		// comes before the clock is read below, so its time counts towards the paced frame.
		delay_usec(uint32_t(MIN(fixed, uint64_t(UINT32_MAX))));
	}
	const uint64_t delay = os_dynamic_frame_delay(*this, p_can_draw);
	if (delay == 0) {
		// The target stays as it was while pacing is off; the clamp at the end brings a stale one
		// back near the clock on the next paced frame.
		return;
	}
	// The target advances from its previous value, not from the clock, so small oversleeps do not
	// add up. With a delay of 16666, a target of 100000 and the clock at 105000, the new target is
	// 116666 and the sleep is 11666.
	target_ticks += delay;
	uint64_t now = get_ticks_usec();
	if (now < target_ticks) {
		delay_usec(uint32_t(MIN(target_ticks - now, uint64_t(UINT32_MAX))));
	}
	// Within one frame of the clock: after a long frame the next one is paced from the clock.
	now = get_ticks_usec();
	// The test avoids unsigned underflow when the clock reads less than one delay.
	const uint64_t floor = now > delay ? now - delay : 0;
	// With a delay of 16666, a target of 116666 and the clock at 300000, the target rises to
	// 283334, so a long frame is not followed by a burst of catch-up frames. The upper limit stops
	// the target from running ahead when the sleep returns early.
	target_ticks = MIN(MAX(target_ticks, floor), now + delay);
}

uint64_t OS::get_frame_delay(bool p_can_draw) const {
	return os_fixed_frame_delay_usec() + os_dynamic_frame_delay(*this, p_can_draw);
}

String OS::get_resource_dir() const {
	String path;
	if (SettingsHooks::get().get_resource_path) {
		SettingsHooks::get().get_resource_path(path);
	}
	return path;
}

bool OS::has_feature(const String &p_feature) const {
	if (p_feature == get_identifier()) {
		return true;
	}
	// Answered here for good, so a custom feature of the same name cannot turn it on outside movie
	// writing.
	if (p_feature == "movie") {
		return writing_movie;
	}
	static const char *const build_features[] = { "template", "template_release", "release", "single", "64", "universal", "x86_64", "x86", "threads" };
	for (const char *feature : build_features) {
		if (p_feature == feature) {
			return true;
		}
	}
	// Settled before the platform, server and project sources are asked, so none of them can
	// contradict the "threads" tag above.
	if (p_feature == "nothreads") {
		return false;
	}
	if (_check_internal_feature_support(p_feature)) {
		return true;
	}
	if (has_server_feature_callback && has_server_feature_callback(p_feature)) {
		return true;
	}
	// Project features come last and are asked only when the hook is installed.
	return SettingsHooks::get().has_custom_feature && SettingsHooks::get().has_custom_feature(p_feature);
}

String OS::get_temp_path() const {
	return ".";
}

double OS::get_unix_time() const {
	return 0.0;
}

uint64_t OS::get_ticks_usec() const {
	return 0;
}

// Neither r_pipe nor r_exitcode is written, so only the returned error tells the caller that
// nothing ran.
Error OS::execute(const String &p_path, const List<String> &p_arguments, String *r_pipe, int *r_exitcode, bool read_stderr, Mutex *p_pipe_mutex, bool p_open_console) {
	UNUSED(p_path);
	UNUSED(p_arguments);
	UNUSED(r_pipe);
	UNUSED(r_exitcode);
	UNUSED(read_stderr);
	UNUSED(p_pipe_mutex);
	UNUSED(p_open_console);
	return ERR_UNAVAILABLE;
}

Dictionary OS::execute_with_pipe(const String &p_path, const List<String> &p_arguments, bool p_blocking) {
	UNUSED(p_path);
	UNUSED(p_arguments);
	UNUSED(p_blocking);
	return Dictionary();
}

Error OS::create_process(const String &p_path, const List<String> &p_arguments, ProcessID *r_child_id, bool p_open_console) {
	UNUSED(p_path);
	UNUSED(p_arguments);
	UNUSED(r_child_id);
	UNUSED(p_open_console);
	return ERR_UNAVAILABLE;
}

Error OS::kill(const ProcessID &p_pid) {
	UNUSED(p_pid);
	return ERR_UNAVAILABLE;
}

int OS::get_process_id() const {
	return -1;
}

bool OS::is_process_running(const ProcessID &p_pid) const {
	UNUSED(p_pid);
	return false;
}

int OS::get_process_exit_code(const ProcessID &p_pid) const {
	UNUSED(p_pid);
	return -1;
}

uint64_t OS::get_static_memory_usage() const {
	return Memory::get_mem_usage();
}

uint64_t OS::get_static_memory_peak_usage() const {
	return Memory::get_mem_max_usage();
}

// The keys are inserted in the order promised for the memory report, so keep this sequence when
// changing it.
Dictionary OS::_unknown_memory_info() {
	Dictionary meminfo;
	meminfo["physical"] = -1;
	meminfo["free"] = -1;
	meminfo["available"] = -1;
	meminfo["stack"] = -1;
	return meminfo;
}

Dictionary OS::get_memory_info() const {
	return _unknown_memory_info();
}

Error OS::setup_remote_filesystem(const String &p_server_host, int p_port, const String &p_password, String &r_project_path) {
	// The client is made in the constructor and lives as long as this object, so it needs no null
	// check.
	return default_rfs->synchronize_with_server(p_server_host, p_port, p_password, r_project_path);
}
