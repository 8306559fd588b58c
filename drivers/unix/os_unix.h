#pragma once

// OS_Unix: the operating-system interface on POSIX and the C library, the base of the
// platform's own OS class. It installs the standard-stream logger chain, registers the POSIX
// file and directory back ends, the socket factory and the resolver at core start-up, and
// converts text to code pages with the system's character-set converter (iconv), which it
// loads at run time.
// Made and started on the main thread; the conversions may then be called from any thread.

#include "core/os/os.h"
#include "core/templates/hash_map.h"

class OS_Unix : public OS {
public:
	/// An open converter; the value -1 means the open failed.
	typedef void *nm_iconv_t;

	/// Core start-up, once, before any file or directory is opened: makes the POSIX back ends
	/// the file and directory access of every access type, and starts the clock of
	/// `get_ticks_usec` again from 0.
	virtual void initialize_core();
	/// Core shut-down, once; the counterpart of `initialize_core`.
	void finalize_core() override;
	/// Audio belongs to the platform class: OK, doing nothing.
	virtual Error unix_initialize_audio(int p_audio_driver);
	/// None known: an empty list.
	Vector<String> get_video_adapter_driver_info() const override { return Vector<String>(); }
	/// While the engine debugger is active, makes the interrupt key (SIGINT) break script
	/// execution at its next line, then pass the signal on to the handler that was installed
	/// before. Nothing when no debugger is active. Once, after the debugger is set up.
	void initialize_debugging() override;

	/// The text converted from its UTF-8 form to the code page (empty name: the locale's),
	/// without terminator. Empty, with a report, when the converter is not loaded, does not
	/// know the page or meets a character the page cannot hold.
	Vector<uint8_t> string_to_multibyte(const String &p_encoding, const String &p_string) const override;
	String multibyte_to_string(const String &p_encoding, const Vector<uint8_t> &p_array) const override;

	/// Seconds since the Unix epoch, from the system's real-time clock.
	double get_unix_time() const override;
	/// Microseconds since `initialize_core` (since this object was made before it), from the
	/// monotonic clock.
	uint64_t get_ticks_usec() const override;
	/// "/tmp".
	String get_temp_path() const override;

	// ---- System services ----
	String get_stdin_string(int64_t p_buffer_size = 1024) override;
	Vector<uint8_t> get_stdin_buffer(int64_t p_buffer_size = 1024) override;
	StdHandleType get_stdin_type() const override;
	StdHandleType get_stdout_type() const override;
	StdHandleType get_stderr_type() const override;
	/// In requests of at most 256 bytes, as the system allows.
	Error get_entropy(uint8_t *r_buffer, int p_bytes) override;
	String get_name() const override { return "Unix"; }
	/// The local time zone: bias in minutes east of UTC and the zone's abbreviation.
	TimeZoneInfo get_time_zone_info() const override;
	void delay_usec(uint32_t p_usec) const override;
	/// "LANG" up to its first "."; "en" when unset.
	String get_locale() const override;
	/// Looks for the library as given ("./" before a relative path), beside the executable,
	/// then in "../lib" beside it.
	Error open_dynamic_library(const String &p_path, void *&p_library_handle, NMExtensionData *p_data = nullptr) override;
	Error close_dynamic_library(void *p_library_handle) override;
	/// A missing symbol is reported unless `p_optional`.
	Error get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&p_symbol_handle, bool p_optional = false) override;
	Error set_cwd(const String &p_cwd) override;
	bool has_environment(const String &p_var) const override;
	/// The value as UTF-8, or Latin-1 when it is not valid UTF-8; "" when unset.
	String get_environment(const String &p_var) const override;
	/// A name that is empty or holds "=" is refused (reported) and nothing changes.
	void set_environment(const String &p_var, const String &p_value) const override;
	void unset_environment(const String &p_var) const override;
	String get_user_data_dir(const String &p_user_dir) const override;
	/// The running executable, from the system's /proc/self/exe link (any length); the path
	/// recorded from the command line when the link cannot be read.
	String get_executable_path() const override;
	using OS::get_user_data_dir;

	/// From the system: the page size and the free page count (sysconf), the installed memory
	/// and the free swap (sysinfo), the stack limit (getrlimit). A query that fails is reported
	/// and leaves its figure unknown; the report is always made.
	Dictionary get_memory_info() const override;
	/// The report from raw figures, 0 standing for a figure that could not be read: "free" is
	/// the free pages times the page size, "available" that plus the free swap; a figure (or
	/// sum) of 0 stays -1, and so does an unlimited stack.
	static Dictionary _memory_report(uint64_t p_page_size, uint64_t p_physical, uint64_t p_free_pages, uint64_t p_swap_available, uint64_t p_stack_limit);

	// ---- Processes (between initialize_core and finalize_core) ----
	/// With `r_pipe`, runs the command through the shell with every word single-quoted, so
	/// nothing in the path or the arguments is interpreted; otherwise forks and execs directly.
	Error execute(const String &p_path, const List<String> &p_arguments, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false, Mutex *p_pipe_mutex = nullptr, bool p_open_console = false) override;
	Dictionary execute_with_pipe(const String &p_path, const List<String> &p_arguments, bool p_blocking = true) override;
	/// Forks, detaches the child into its own session and execs the program (no shell).
	Error create_process(const String &p_path, const List<String> &p_arguments, ProcessID *r_child_id = nullptr, bool p_open_console = false) override;
	/// SIGKILL, then reaps the child so it leaves no zombie; its record is left as it was.
	Error kill(const ProcessID &p_pid) override;
	int get_process_id() const override;
	bool is_process_running(const ProcessID &p_pid) const override;
	int get_process_exit_code(const ProcessID &p_pid) const override;

	/// The shell command line `execute` runs for captured output (exposed for its tests).
	static String _build_shell_command(const String &p_path, const List<String> &p_arguments, bool p_read_stderr);

	/// Whether the character-set converter was loaded.
	bool is_iconv_loaded() const { return _iconv_ok; }

	OS_Unix();
	~OS_Unix() override;

protected:
	/// Loads the converter functions (`<base>_open`, `<base>`, `<base>_close`) from a library
	/// (a path or a name the dynamic loader finds) and the locale's character-set query; true
	/// when all four were found. Unloads what was loaded before.
	bool _load_iconv_from(const char *p_library, const char *p_base_name);
	/// Forgets the converter: conversions report it as unavailable until it is loaded again.
	void _unload_iconv();

private:
	struct ProcessInfo {
		mutable bool is_running = true;
		mutable int exit_code = -1;
	};
	// Whether a child runs; on its end records (and gives) its status. Under the table lock.
	bool _check_pid_is_running(const ProcessID &p_pid, int *r_status) const;
	// Adds a running record for a child just started.
	void _add_process(ProcessID p_pid);

	// Children started by execute_with_pipe and create_process; records are never removed.
	HashMap<ProcessID, ProcessInfo> *process_map = nullptr;
	mutable Mutex process_map_mutex;

	// Tries the system's converter libraries in turn (run by the constructor).
	void _load_iconv();
	// Runs an open converter over the input, growing the output as needed. 0 on success,
	// otherwise the system error number of the failed conversion.
	int _convert(nm_iconv_t p_ctx, const char *p_input, size_t p_input_size, Vector<uint8_t> &r_output) const;

	// The monotonic clock, in microseconds, when this object was made or core start-up ran.
	uint64_t _ticks_start = 0;

	bool _iconv_ok = false;
	nm_iconv_t (*_iconv_open)(const char *p_to, const char *p_from) = nullptr;
	size_t (*_iconv)(nm_iconv_t p_ctx, char **r_in, size_t *r_in_left, char **r_out, size_t *r_out_left) = nullptr;
	int (*_iconv_close)(nm_iconv_t p_ctx) = nullptr;
	const char *(*_locale_charset)() = nullptr;

	// Loader handles of the libraries the functions come from, closed with the object.
	void *_iconv_library = nullptr;
	void *_charset_library = nullptr;
};
