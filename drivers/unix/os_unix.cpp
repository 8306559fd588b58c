/*
 * Implements the services a Unix process needs from its system: clocks, character-set conversion,
 * child processes, standard streams, environment, dynamic libraries and memory figures. The
 * constructor starts the clock, loads the converter and sets the logger; initialize_core then
 * registers the file, directory, socket and resolver classes and creates process_map, which
 * finalize_core deletes. Children started by create_process or execute_with_pipe are recorded in
 * that map under process_map_mutex, and later queries reap them and keep their exit code there.
 * Output of commands, console lines and environment values share one decoder, which takes UTF-8
 * and falls back to Latin-1.
 */
#include "drivers/unix/os_unix.h"

#include "core/debugger/engine_debugger.h"
#include "core/debugger/script_debugger.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/logger.h"
#include "core/os/memory.h"
#include "core/os/thread.h"
#include "core/string/ustring.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/net_socket_unix.h"
#include "drivers/unix/unix_terminal_logger.h"
#include "drivers/unix/file_access_unix_pipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#if __has_include(<gnu/lib-names.h>)
#include <gnu/lib-names.h>
#endif

namespace {

struct ConverterLibrary {
	const char *path;
	const char *base_name; // The functions are <base>_open, <base> and <base>_close.
};

// Where the converter is looked for, in order.
#if defined(__APPLE__)
const ConverterLibrary converter_libraries[] = {
	{ "/usr/lib/libiconv.2.dylib", "iconv" },
};
const char *const charset_library = "/usr/lib/libcharset.1.dylib";
#else
#ifdef LIBC_SO
#define NM_C_LIBRARY LIBC_SO
#else
// LIBC_SO is glibc's macro for the file name of its runtime library; the plain name serves where
// the macro is not defined.
#define NM_C_LIBRARY "libc.so"
#endif
const ConverterLibrary converter_libraries[] = {
	{ NM_C_LIBRARY, "iconv" }, // The C library's own converter.
	{ "libiconv.so.2", "libiconv" }, // GNU libiconv, which prefixes its names.
};
const char *const charset_library = "libcharset.so.1";
#endif

// The locale's character set from the C library, when no character-set library is present.
const char *c_library_charset() {
	return nl_langinfo(CODESET);
}

// The address of a symbol named prefix + suffix, or null.
void *find_symbol(void *p_library, const char *p_prefix, const char *p_suffix) {
	char name[128];
	const int length = snprintf(name, sizeof(name), "%s%s", p_prefix, p_suffix);
	// snprintf returns the length the whole name needs, so 128 or more means that it was cut and
	// must not be looked up.
	if (length < 0 || size_t(length) >= sizeof(name)) {
		return nullptr;
	}
	return dlsym(p_library, name);
}

// The text of strerror_r, whichever of its two forms the C library declares.
[[maybe_unused]] const char *strerror_text(int p_result, const char *p_buffer) {
	// The XSI form returns a status and puts the text in the buffer.
	return p_result == 0 ? p_buffer : "Unknown error";
}
[[maybe_unused]] const char *strerror_text(const char *p_result, const char *p_buffer) {
	// The GNU form returns the text itself, which may lie outside the buffer, so the buffer is not
	// read.
	UNUSED(p_buffer);
	return p_result;
}

// The converter grows its output by at least this much when the usual rule gives nothing
// (nothing consumed yet, or only the closing shift sequence left to write).
constexpr uint64_t MIN_OUTPUT_GROWTH = 16;

// The monotonic clock in microseconds.
uint64_t monotonic_usec() {
	struct timespec ts = {};
	clock_gettime(CLOCK_MONOTONIC, &ts);
	// For example, 2 s and 500000 ns give 2000500.
	return uint64_t(ts.tv_sec) * 1000000U + uint64_t(ts.tv_nsec) / 1000U;
}

} // namespace

OS_Unix::OS_Unix() {
	// Ticks count from here until initialize_core sets the start again.
	_ticks_start = monotonic_usec();
	_load_iconv();

	Vector<Logger *> loggers;
	loggers.push_back(memnew(UnixTerminalLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

OS_Unix::~OS_Unix() {
	_unload_iconv();
}

// The wall clock can be set while the program runs, so time spans are better measured with
// get_ticks_usec, which uses the monotonic clock.
double OS_Unix::get_unix_time() const {
	struct timespec ts = {};
	clock_gettime(CLOCK_REALTIME, &ts);
	return double(ts.tv_sec) + double(ts.tv_nsec) / 1000000000.0;
}

uint64_t OS_Unix::get_ticks_usec() const {
	return monotonic_usec() - _ticks_start;
}

String OS_Unix::get_temp_path() const {
	return "/tmp";
}

void OS_Unix::initialize_core() {
	init_thread_posix();
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	FileAccess::make_default<FileAccessUnixPipe>(FileAccess::ACCESS_PIPE);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
	NetSocketUnix::make_default();
	IPUnix::make_default();
	// A map that is already there is kept, and with it the children recorded so far.
	if (!process_map) {
		process_map = memnew((HashMap<ProcessID, ProcessInfo>));
	}
	// The clock last: a system without a monotonic clock keeps counting from construction.
	struct timespec resolution = {};
	FAIL_IF_MSG(clock_getres(CLOCK_MONOTONIC, &resolution) != 0, "OS CLOCK IS NOT WORKING!");
	_ticks_start = monotonic_usec();
}

void OS_Unix::finalize_core() {
	if (process_map) {
		memdelete(process_map);
		// The null pointer is what tells _add_process and _check_pid_is_running that there is no
		// map.
		process_map = nullptr;
	}
	NetSocketUnix::cleanup();
}

Error OS_Unix::unix_initialize_audio(int p_audio_driver) {
	(void)p_audio_driver;
	return OK;
}

/*************************************************************************/
/*  Interrupt key while debugging                                        */
/*************************************************************************/

namespace {

// The SIGINT disposition in force before the debugger's handler; the handler passes the
// signal on to it.
struct sigaction os_unix_old_sigint_action = {};

void os_unix_debugger_sigint(int p_signal) {
	if (!EngineDebugger::is_active()) {
		return;
	}
	ScriptDebugger *script_debugger = EngineDebugger::get_script_debugger();
	script_debugger->set_depth(-1);
	script_debugger->set_lines_left(1);

	const struct sigaction &old = os_unix_old_sigint_action;
	// sa_handler and sa_sigaction may share storage, so the flag has to be read first to know
	// which of them is meant.
	if (old.sa_flags & SA_SIGINFO) {
		// A three-argument handler is never called through the one-argument pointer: it gets
		// a record that names the signal, and no context.
		if (old.sa_sigaction) {
			siginfo_t info;
			memset(&info, 0, sizeof(info));
			info.si_signo = p_signal;
			old.sa_sigaction(p_signal, &info, nullptr);
		}
	} else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
		// SIG_DFL and SIG_IGN are markers, not functions, and must not be called.
		old.sa_handler(p_signal);
	}
}

} // namespace

void OS_Unix::initialize_debugging() {
	if (!EngineDebugger::is_active()) {
		return;
	}
	// Installed once: a second call would save the handler as its own predecessor, and each
	// interrupt would then call it again without end.
	struct sigaction current;
	// With a null new action, sigaction only reports the one in force.
	if (sigaction(SIGINT, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == os_unix_debugger_sigint) {
		return;
	}
	struct sigaction action;
	// Leaves the mask and the flags empty. Without SA_RESTART an interrupt can make blocking
	// system calls return EINTR, which is why the waits in this class loop on it.
	memset(&action, 0, sizeof(action));
	action.sa_handler = os_unix_debugger_sigint;
	sigaction(SIGINT, &action, &os_unix_old_sigint_action);
}

/*************************************************************************/
/*  Character-set converter                                              */
/*************************************************************************/

void OS_Unix::_load_iconv() {
	// The first library that offers all the functions wins. Each try begins by unloading, so
	// nothing of a failed one is left over.
	for (const ConverterLibrary &library : converter_libraries) {
		if (_load_iconv_from(library.path, library.base_name)) {
			return;
		}
	}
	// A missing converter is reported by the conversions, not here.
}

// Takes the three converter functions from a library together or not at all, so _iconv_open,
// _iconv and _iconv_close never come from different libraries. The character-set library is looked
// for in each try, whether or not the converter was found.
bool OS_Unix::_load_iconv_from(const char *p_library, const char *p_base_name) {
	_unload_iconv();

	void *library = dlopen(p_library, RTLD_NOW);
	if (library) {
		void *open_func = find_symbol(library, p_base_name, "_open");
		void *convert_func = find_symbol(library, p_base_name, "");
		void *close_func = find_symbol(library, p_base_name, "_close");
		if (open_func && convert_func && close_func) {
			_iconv_library = library;
			_iconv_open = reinterpret_cast<nm_iconv_t (*)(const char *, const char *)>(open_func);
			_iconv = reinterpret_cast<size_t (*)(nm_iconv_t, char **, size_t *, char **, size_t *)>(convert_func);
			_iconv_close = reinterpret_cast<int (*)(nm_iconv_t)>(close_func);
		} else {
			dlclose(library);
		}
	}

	void *charset = dlopen(charset_library, RTLD_NOW);
	if (charset) {
		void *charset_func = dlsym(charset, "locale_charset");
		if (charset_func) {
			_charset_library = charset;
			_locale_charset = reinterpret_cast<const char *(*)()>(charset_func);
		} else {
			dlclose(charset);
		}
	}
	if (!_locale_charset) {
		// Since this fills the gap, the result below depends on the three converter functions
		// alone.
		_locale_charset = c_library_charset;
	}
	dlerror(); // Failed look-ups leave nothing pending for later loader calls.

	_iconv_ok = _iconv_open && _iconv && _iconv_close && _locale_charset;
	return _iconv_ok;
}

void OS_Unix::_unload_iconv() {
	// The function pointers lead into the libraries and would dangle after dlclose, so they are
	// cleared together with the flag that the conversions test.
	_iconv_ok = false;
	_iconv_open = nullptr;
	_iconv = nullptr;
	_iconv_close = nullptr;
	_locale_charset = nullptr;
	if (_iconv_library) {
		dlclose(_iconv_library);
		_iconv_library = nullptr;
	}
	if (_charset_library) {
		dlclose(_charset_library);
		_charset_library = nullptr;
	}
}

// Converts the whole input into r_output and returns 0 or an errno value; the context stays with
// the caller, who closes it. The output starts as large as the input and grows each time the
// converter answers E2BIG. The converter moves in and in_left forward itself, so every round goes
// on where the last one stopped.
int OS_Unix::_convert(nm_iconv_t p_ctx, const char *p_input, size_t p_input_size, Vector<uint8_t> &r_output) const {
	r_output.clear();
	if (p_input_size == 0) {
		return 0; // Nothing to write, and the converter is still in its initial state.
	}
	if (r_output.resize(int64_t(p_input_size)) != OK) {
		return ENOMEM;
	}
	char *in = const_cast<char *>(p_input);
	size_t in_left = p_input_size;
	uint64_t produced = 0;
	// After the input, one more call with no input writes what brings a stateful code page
	// back to its initial shift state, so the bytes stand on their own.
	bool closing = false;
	while (true) {
		// Worked out anew in each round, because resize may move the buffer.
		char *out = reinterpret_cast<char *>(r_output.ptrw()) + produced;
		size_t out_left = size_t(uint64_t(r_output.size()) - produced);
		const size_t result = closing ? _iconv(p_ctx, nullptr, nullptr, &out, &out_left) : _iconv(p_ctx, &in, &in_left, &out, &out_left);
		// Kept at once, before another call can change errno.
		const int error = errno;
		// Counted after a failed call too: on E2BIG the converter has already written everything
		// up to this point.
		produced = uint64_t(r_output.size()) - out_left;
		if (result != size_t(-1)) {
			if (closing) {
				break;
			}
			closing = true;
			continue;
		}
		// Other errors end the conversion, such as EILSEQ for a byte sequence that is not valid or
		// EINVAL for one cut off at the end of the input.
		if (error != E2BIG) {
			return error;
		}
		// The output is full: grow it by what the rest of the input needs at the rate so far.
		const uint64_t consumed = p_input_size - in_left;
		uint64_t growth = 0;
		// For example, 100 input bytes start with 100 bytes of output; if that is full after 50 of
		// them, the rate is 100 / 50 = 2 and the growth 50 * 2 = 100. The rate is rounded down, so
		// more than one round may be needed.
		if (consumed > 0 && __builtin_mul_overflow(uint64_t(in_left), uint64_t(r_output.size()) / consumed, &growth)) {
			return ENOMEM;
		}
		growth = MAX(growth, MIN_OUTPUT_GROWTH);
		// The room left is compared before adding, so the sum of size and growth cannot overflow
		// int64_t.
		if (growth > uint64_t(INT64_MAX) - uint64_t(r_output.size()) || r_output.resize(r_output.size() + int64_t(growth)) != OK) {
			return ENOMEM;
		}
	}
	// Cuts off the unused tail, so the size of the result is the number of bytes written.
	if (r_output.resize(int64_t(produced)) != OK) {
		return ENOMEM;
	}
	return 0;
}

Vector<uint8_t> OS_Unix::string_to_multibyte(const String &p_encoding, const String &p_string) const {
	FAIL_IF_V_MSG(!_iconv_ok, PackedByteArray(), "Conversion failed: Unable to load libiconv");

	const CharString encoding = p_encoding.utf8();
	// iconv_open takes the target first and the source second. An empty encoding name stands for
	// the character set of the locale.
	nm_iconv_t ctx = _iconv_open(p_encoding.is_empty() ? _locale_charset() : encoding.get_data(), "UTF-8");
	FAIL_IF_V_MSG(ctx == (nm_iconv_t)(-1), PackedByteArray(), "Conversion failed: Unknown encoding");

	const CharString text = p_string.utf8();
	Vector<uint8_t> result;
	const int error = _convert(ctx, text.get_data(), size_t(text.length()), result);
	// Closed before the error is looked at, so the failure path does not leak the context.
	_iconv_close(ctx);
	if (error != 0) {
		char buffer[256] = {};
		// The overload is picked by the return type of strerror_r: int for one form, a char
		// pointer for the other.
		const char *description = strerror_text(strerror_r(error, buffer, sizeof(buffer)), buffer);
		FAIL_ALWAYS_V_MSG(PackedByteArray(), vformat("Conversion failed: %d - %s", error, String::utf8(description)));
	}
	return result;
}

String OS_Unix::multibyte_to_string(const String &p_encoding, const Vector<uint8_t> &p_array) const {
	FAIL_IF_V_MSG(!_iconv_ok, String(), "Conversion failed: Unable to load libiconv");

	const CharString encoding = p_encoding.utf8();
	// Source and target are swapped against string_to_multibyte: the text always comes out as
	// UTF-8, which append_utf8 below expects.
	nm_iconv_t ctx = _iconv_open("UTF-8", p_encoding.is_empty() ? _locale_charset() : encoding.get_data());
	FAIL_IF_V_MSG(ctx == (nm_iconv_t)(-1), String(), "Conversion failed: Unknown encoding");

	Vector<uint8_t> text;
	const int error = _convert(ctx, reinterpret_cast<const char *>(p_array.ptr()), size_t(p_array.size()), text);
	_iconv_close(ctx);
	if (error != 0) {
		char buffer[256] = {};
		const char *description = strerror_text(strerror_r(error, buffer, sizeof(buffer)), buffer);
		FAIL_ALWAYS_V_MSG(String(), vformat("Conversion failed: %d - %s", error, String::utf8(description)));
	}
	String result;
	result.append_utf8(Span<char>(reinterpret_cast<const char *>(text.ptr()), uint64_t(text.size())));
	return result;
}

#undef NM_C_LIBRARY

/*************************************************************************/
/*  Processes                                                            */
/*************************************************************************/

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool os_unix_is_valid_utf8(const uint8_t *p_bytes, size_t p_size) {
	size_t i = 0;
	while (i < p_size) {
		const uint8_t lead = p_bytes[i];
		size_t extra = 0;
		uint32_t min_value = 0;
		uint32_t value = 0;
		if (lead < 0x80) {
			i++;
			continue;
		} else if ((lead & 0xE0) == 0xC0) {
			extra = 1;
			// min_value is the smallest code point that needs this many bytes; a smaller value in
			// the same length is an overlong form.
			min_value = 0x80;
			value = lead & 0x1F;
		} else if ((lead & 0xF0) == 0xE0) {
			extra = 2;
			min_value = 0x800;
			value = lead & 0x0F;
		} else if ((lead & 0xF8) == 0xF0) {
			extra = 3;
			min_value = 0x10000;
			value = lead & 0x07;
		} else {
			return false;
		}
		// i is below p_size here, so the subtraction cannot wrap, and the loop below stays inside
		// the bytes.
		if (p_size - i - 1 < extra) {
			return false;
		}
		for (size_t k = 1; k <= extra; k++) {
			const uint8_t next = p_bytes[i + k];
			if ((next & 0xC0) != 0x80) {
				return false;
			}
			// Each following byte has the form 10xxxxxx and adds its low six bits.
			value = (value << 6) | (next & 0x3F);
		}
		// C0 80 decodes to 0, which is below 0x80 and so overlong; ED A0 80 decodes to 0xD800, a
		// surrogate. Both are refused.
		if (value < min_value || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
			return false;
		}
		i += extra + 1;
	}
	return true;
}

// Text from the system: UTF-8, or byte by byte Latin-1 when it is not valid UTF-8.
String os_unix_decode_system_text(const char *p_bytes, size_t p_size) {
	String text;
	if (os_unix_is_valid_utf8(reinterpret_cast<const uint8_t *>(p_bytes), p_size)) {
		text.append_utf8(p_bytes, int(p_size));
	} else {
		text.append_latin1(Span<char>(p_bytes, p_size));
	}
	return text;
}

// One shell word standing for the text exactly: single quotes, each embedded quote closed,
// escaped and reopened.
String os_unix_shell_quote(const String &p_text) {
	// The shell expands nothing between single quotes, so only the quote itself needs care: it's
	// becomes 'it'\''s'.
	return "'" + p_text.replace("'", "'\\''") + "'";
}

// The argument vector of a child (the path, each argument, a null entry), built in the parent
// so that the child between fork and exec allocates nothing and takes no lock.
struct ChildArguments {
	Vector<CharString> storage;
	Vector<char *> argv;
	// Written by a child whose exec failed, before it ends itself.
	CharString failure_text;

	ChildArguments(const String &p_path, const List<String> &p_arguments) {
		storage.push_back(p_path.utf8());
		for (const String &arg : p_arguments) {
			storage.push_back(arg.utf8());
		}
		// argv holds bare pointers into the strings of storage, so it is filled only when storage
		// is complete, and storage must not change afterwards.
		for (int64_t i = 0; i < storage.size(); i++) {
			argv.push_back(const_cast<char *>(storage[i].get_data()));
		}
		// execvp finds the end of the arguments by this null entry.
		argv.push_back(nullptr);
		failure_text = ("Could not create child process: " + p_path + "\n").utf8();
	}

	// In the child: replaces the process image, or reports and dies by SIGKILL.
	[[noreturn]] void exec_or_die() const {
		// Returns only on failure. A path without a slash is searched for in PATH.
		execvp(argv[0], argv.ptr());
		// Between fork and exec only async-signal-safe calls are allowed in a process that may
		// have had several threads; write is one, the stdio functions are not.
		const ssize_t written = write(STDERR_FILENO, failure_text.get_data(), size_t(failure_text.length()));
		UNUSED(written);
		// Dying by a signal lets the parent tell this end from an ordinary exit code.
		raise(SIGKILL);
		// Reached only if raise did not end the process. Unlike exit it runs no exit handlers and
		// flushes no stdio buffers, which here are copies of the parent's.
		_exit(127);
	}
};

// The status a wait gives: the exit byte when the child exited, else the raw wait status.
int os_unix_child_status(int p_wait_status) {
	// A child that exits with 3 gives 3; one ended by SIGKILL gives the raw status, which is 9 on
	// Linux.
	return WIFEXITED(p_wait_status) ? WEXITSTATUS(p_wait_status) : p_wait_status;
}

} // namespace

String OS_Unix::_build_shell_command(const String &p_path, const List<String> &p_arguments, bool p_read_stderr) {
	String command = os_unix_shell_quote(p_path);
	for (const String &arg : p_arguments) {
		command += " " + os_unix_shell_quote(arg);
	}
	// The redirection stays outside the quotes so that the shell acts on it: ls with the argument
	// a b becomes 'ls' 'a b' 2>&1.
	command += p_read_stderr ? " 2>&1" : " 2>/dev/null";
	return command;
}

// Runs a command and returns when it has ended. With r_pipe it goes through the shell by popen and
// appends the output to the string; without it the child is forked directly and keeps the parent's
// standard streams. The child is reaped here in both cases, so it is not entered in process_map.
Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, String *r_pipe, int *r_exitcode, bool read_stderr, Mutex *p_pipe_mutex, bool p_open_console) {
	UNUSED(p_open_console);
	if (r_pipe) {
		const String command = _build_shell_command(p_path, p_arguments, read_stderr);
		FILE *f = popen(command.utf8().get_data(), "r");
		FAIL_IF_NULL_V_MSG(f, ERR_CANT_OPEN, "Cannot create pipe from command: " + command + ".");
		char buf[65535];
		// Each round takes one line, or 65534 bytes of a longer one, so another thread can follow
		// the output while the command runs.
		while (fgets(buf, sizeof(buf), f)) {
			const String chunk = os_unix_decode_system_text(buf, strlen(buf));
			// Held for the append only and not during the blocking read, so that a thread looking
			// at the string does not have to wait for the command.
			if (p_pipe_mutex) {
				p_pipe_mutex->lock();
			}
			(*r_pipe) += chunk;
			if (p_pipe_mutex) {
				p_pipe_mutex->unlock();
			}
		}
		const int rv = pclose(f);
		if (r_exitcode) {
			*r_exitcode = WEXITSTATUS(rv);
		}
		return OK;
	}

	const ChildArguments child(p_path, p_arguments);
	const pid_t pid = fork();
	FAIL_IF_V(pid < 0, ERR_CANT_FORK);
	if (pid == 0) {
		child.exec_or_die();
	}
	int status = 0;
	pid_t rv;
	// A signal caught by this process can break off the wait with EINTR; that says nothing about
	// the child, so the wait is taken up again.
	do {
		rv = waitpid(pid, &status, 0);
	} while (rv < 0 && errno == EINTR);
	if (rv < 0) {
		return FAILED;
	}
	if (r_exitcode) {
		*r_exitcode = os_unix_child_status(status);
	}
	return OK;
}

// Starts a child with its three standard streams on pipes and returns without waiting for it. The
// pipes are named from the child's side: pipe_in feeds its input, pipe_out and pipe_err carry its
// output. The dictionary stays empty on failure, else it holds stdio, stderr and pid.
Dictionary OS_Unix::execute_with_pipe(const String &p_path, const List<String> &p_arguments, bool p_blocking) {
	Dictionary ret;
	int pipe_in[2] = { -1, -1 };
	int pipe_out[2] = { -1, -1 };
	int pipe_err[2] = { -1, -1 };
	FAIL_IF_V(pipe(pipe_in) != 0, ret);
	// Each failure from here on closes the pipes made before it.
	if (pipe(pipe_out) != 0) {
		close(pipe_in[0]);
		close(pipe_in[1]);
		FAIL_ALWAYS_V(ret);
	}
	if (pipe(pipe_err) != 0) {
		close(pipe_in[0]);
		close(pipe_in[1]);
		close(pipe_out[0]);
		close(pipe_out[1]);
		FAIL_ALWAYS_V(ret);
	}

	const ChildArguments child(p_path, p_arguments);
	const pid_t pid = fork();
	if (pid < 0) {
		for (int fd : { pipe_in[0], pipe_in[1], pipe_out[0], pipe_out[1], pipe_err[0], pipe_err[1] }) {
			close(fd);
		}
		FAIL_ALWAYS_V(ret);
	}
	if (pid == 0) {
		dup2(pipe_in[0], STDIN_FILENO);
		dup2(pipe_out[1], STDOUT_FILENO);
		dup2(pipe_err[1], STDERR_FILENO);
		// The copies made by dup2 are the ones the program uses. If the child kept pipe_in[1], it
		// would be a writer of its own input and never see the end of it.
		for (int fd : { pipe_in[0], pipe_in[1], pipe_out[0], pipe_out[1], pipe_err[0], pipe_err[1] }) {
			close(fd);
		}
		child.exec_or_die();
	}

	// The parent gives up the child's ends. If it kept pipe_out[1], reading the output would not
	// reach an end after the child has gone.
	close(pipe_in[0]);
	close(pipe_out[1]);
	close(pipe_err[1]);

	Ref<FileAccessUnixPipe> main_pipe;
	main_pipe.instantiate();
	// One object serves both directions: it reads what the child prints and writes what the child
	// reads. It now owns the two descriptors and closes them.
	main_pipe->open_existing(pipe_out[0], pipe_in[1], p_blocking);
	Ref<FileAccessUnixPipe> err_pipe;
	err_pipe.instantiate();
	// There is no writing end, so store_buffer on this object fails.
	err_pipe->open_existing(pipe_err[0], -1, p_blocking);

	_add_process(pid);

	ret["stdio"] = Variant(main_pipe.ptr());
	ret["stderr"] = Variant(err_pipe.ptr());
	ret["pid"] = int64_t(pid);
	return ret;
}

Error OS_Unix::create_process(const String &p_path, const List<String> &p_arguments, ProcessID *r_child_id, bool p_open_console) {
	UNUSED(p_open_console);
	const ChildArguments child(p_path, p_arguments);
	const pid_t pid = fork();
	FAIL_IF_V(pid < 0, ERR_CANT_FORK);
	if (pid == 0) {
		// A session of its own detaches the child from the terminal, so an interrupt key pressed
		// there does not reach it.
		setsid();
		child.exec_or_die();
	}
	_add_process(pid);
	if (r_child_id) {
		*r_child_id = pid;
	}
	return OK;
}

void OS_Unix::_add_process(ProcessID p_pid) {
	MutexLock lock(process_map_mutex);
	// Before initialize_core and after finalize_core there is no map: the child still runs, but it
	// is not recorded.
	FAIL_IF_NULL(process_map);
	process_map->insert(p_pid, ProcessInfo());
}

Error OS_Unix::kill(const ProcessID &p_pid) {
	const int ret = ::kill(pid_t(p_pid), SIGKILL);
	if (ret != 0) {
		return ERR_INVALID_PARAMETER;
	}
	// The wait reaps a killed child so that it does not stay as a zombie. For a process that is
	// not a child of this one waitpid fails, and the kill still counts as OK.
	int status = 0;
	pid_t rv;
	do {
		rv = waitpid(pid_t(p_pid), &status, 0);
	} while (rv < 0 && errno == EINTR);
	return OK;
}

int OS_Unix::get_process_id() const {
	return int(getpid());
}

// Needs process_map_mutex held by the caller, as both callers do. The system hands out the status
// of a child only once, so the first call that sees the end stores it in the map and later calls
// answer from there. r_status is written only when an end status is known.
bool OS_Unix::_check_pid_is_running(const ProcessID &p_pid, int *r_status) const {
	const ProcessInfo *pi = process_map ? process_map->getptr(p_pid) : nullptr;
	if (pi && !pi->is_running) {
		if (r_status) {
			*r_status = pi->exit_code;
		}
		return false;
	}

	int status = 0;
	pid_t result;
	do {
		// WNOHANG makes this a question instead of a wait: the result is 0 while the child runs
		// and its pid once it has been reaped.
		result = waitpid(pid_t(p_pid), &status, WNOHANG);
	} while (result < 0 && errno == EINTR);
	if (result == 0) {
		return true;
	}
	if (result < 0) {
		const int err = errno;
		FAIL_IF_V_MSG(result != 0, false, vformat("Thread %d exited with errno: %d", p_pid, err));
	}

	const int exit_code = os_unix_child_status(status);
	if (pi) {
		// From now on the system may give this pid to another process, so it must not be waited
		// for again.
		pi->is_running = false;
		pi->exit_code = exit_code;
	}
	if (r_status) {
		*r_status = exit_code;
	}
	return false;
}

bool OS_Unix::is_process_running(const ProcessID &p_pid) const {
	MutexLock lock(process_map_mutex);
	return _check_pid_is_running(p_pid, nullptr);
}

int OS_Unix::get_process_exit_code(const ProcessID &p_pid) const {
	MutexLock lock(process_map_mutex);
	int exit_code = 0;
	// A running process has no exit code yet and gives -1.
	if (_check_pid_is_running(p_pid, &exit_code)) {
		return -1;
	}
	return exit_code;
}

/*************************************************************************/
/*  System services                                                      */
/*************************************************************************/

namespace {

OS::StdHandleType os_unix_std_handle_type(FILE *p_stream) {
	const int fd = p_stream ? fileno(p_stream) : -1;
	if (fd < 0) {
		return OS::STD_HANDLE_INVALID;
	}
	// Asked first, because a terminal is a character device and would end as unknown in the checks
	// below.
	if (isatty(fd)) {
		return OS::STD_HANDLE_CONSOLE;
	}
	struct stat st = {};
	if (fstat(fd, &st) != 0) {
		return OS::STD_HANDLE_UNKNOWN;
	}
	if (S_ISFIFO(st.st_mode)) {
		return OS::STD_HANDLE_PIPE;
	}
	if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
		return OS::STD_HANDLE_FILE;
	}
	return OS::STD_HANDLE_UNKNOWN;
}

} // namespace

String OS_Unix::get_stdin_string(int64_t p_buffer_size) {
	Vector<uint8_t> data;
	FAIL_IF_V(data.resize(p_buffer_size) != OK, String());
	// fgets takes an int, hence the upper bound. It keeps one place for the closing null, so a
	// size of 10 reads at most 9 bytes.
	if (p_buffer_size == 0 || !fgets(reinterpret_cast<char *>(data.ptrw()), int(MIN(p_buffer_size, int64_t(INT32_MAX))), stdin)) {
		return String();
	}
	const char *line = reinterpret_cast<const char *>(data.ptr());
	// Line ends of two characters are folded first, so that the loop below removes them whole.
	String text = os_unix_decode_system_text(line, strlen(line)).replace("\r\n", "\n");
	while (text.ends_with("\n")) {
		text = text.left(-1);
	}
	return text;
}

Vector<uint8_t> OS_Unix::get_stdin_buffer(int64_t p_buffer_size) {
	Vector<uint8_t> data;
	FAIL_IF_V(data.resize(p_buffer_size) != OK, Vector<uint8_t>());
	// Unlike the line-wise get_stdin_string, this waits until the full size has come or the input
	// ends or fails.
	const size_t read = p_buffer_size > 0 ? fread(data.ptrw(), 1, size_t(p_buffer_size), stdin) : 0;
	if (read == 0) {
		return Vector<uint8_t>();
	}
	data.resize(int64_t(read));
	return data;
}

OS::StdHandleType OS_Unix::get_stdin_type() const {
	return os_unix_std_handle_type(stdin);
}

OS::StdHandleType OS_Unix::get_stdout_type() const {
	return os_unix_std_handle_type(stdout);
}

OS::StdHandleType OS_Unix::get_stderr_type() const {
	return os_unix_std_handle_type(stderr);
}

Error OS_Unix::get_entropy(uint8_t *r_buffer, int p_bytes) {
	int left = p_bytes;
	int ofs = 0;
	while (left > 0) {
		// getentropy refuses more than 256 bytes at a time, so 600 bytes are fetched as 256, 256
		// and 88.
		const int chunk = MIN(left, 256);
		FAIL_IF_V(getentropy(r_buffer + ofs, chunk), FAILED);
		left -= chunk;
		ofs += chunk;
	}
	return OK;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	const time_t t = time(nullptr);
	struct tm lt = {};
	localtime_r(&t, &lt);
	char name[16] = {};
	strftime(name, sizeof(name), "%Z", &lt);
	char offset[16] = {};
	strftime(offset, sizeof(offset), "%z", &lt);

	TimeZoneInfo info;
	info.name = String(name);
	int bias = 0;
	// If the system gives no offset, nothing is stored and the bias stays 0.
	sscanf(offset, "%d", &bias);
	// "%z" is the sign and hhmm: +0530 reads as 530, which is 5 hours 30 minutes.
	const int magnitude = bias < 0 ? -bias : bias;
	// The sign is taken off before splitting and put back at the end: -0330 reads as -330, gives 3
	// * 60 + 30 = 210 and ends as -210 minutes.
	info.bias = (bias < 0 ? -1 : 1) * ((magnitude / 100) * 60 + magnitude % 100);
	return info;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	// tv_nsec must stay below one second: 2500000 becomes 2 s and 500000000 ns.
	struct timespec requested = { time_t(p_usec / 1000000), long((p_usec % 1000000) * 1000) };
	struct timespec remaining = {};
	while (nanosleep(&requested, &remaining) == -1 && errno == EINTR) {
		// After a signal only the rest is slept, so the whole delay is kept.
		requested = remaining;
	}
}

String OS_Unix::get_locale() const {
	if (!has_environment("LANG")) {
		return "en";
	}
	const String locale = get_environment("LANG");
	// The part from the dot on names the character set: de_DE.UTF-8 gives de_DE.
	const int dot = locale.find_char('.');
	return dot < 0 ? locale : locale.left(dot);
}

// Looks for the library at the given path, then in the folder of the executable, then in the lib
// folder next to that one; the last two use only the file name of p_path. When no such file exists
// the handle is left untouched, and when the loader refuses the file it is null.
Error OS_Unix::open_dynamic_library(const String &p_path, void *&p_library_handle, NMExtensionData *p_data) {
	String path = p_path;
	if (FileAccess::exists(path) && path.is_relative_path()) {
		// The loader would otherwise search the system's library folders for a bare name.
		path = "./" + path;
	}
	if (!FileAccess::exists(path)) {
		path = get_executable_path().get_base_dir().path_join(p_path.get_file());
	}
	if (!FileAccess::exists(path)) {
		path = get_executable_path().get_base_dir().path_join("../lib").path_join(p_path.get_file());
	}
	FAIL_IF_V(!FileAccess::exists(path), ERR_FILE_NOT_FOUND);

	p_library_handle = dlopen(path.utf8().get_data(), RTLD_NOW);
	FAIL_IF_NULL_V_MSG(p_library_handle, ERR_CANT_OPEN, vformat("Can't open dynamic library: %s. Error: %s.", p_path, String::utf8(dlerror())));

	if (p_data && p_data->r_resolved_path) {
		*p_data->r_resolved_path = path;
	}
	return OK;
}

Error OS_Unix::close_dynamic_library(void *p_library_handle) {
	return dlclose(p_library_handle) == 0 ? OK : FAILED;
}

Error OS_Unix::get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&p_symbol_handle, bool p_optional) {
	// Drops an older message. A symbol may legitimately have a null address, so only the dlerror
	// call after dlsym tells whether the look-up failed.
	dlerror();
	p_symbol_handle = dlsym(p_library_handle, p_name.utf8().get_data());
	const char *error = dlerror();
	if (error) {
		// A missing optional symbol gives the same code, but without a report.
		FAIL_IF_V_MSG(!p_optional, ERR_CANT_RESOLVE, "Can't resolve symbol " + p_name + ". Error: " + String::utf8(error) + ".");
		return ERR_CANT_RESOLVE;
	}
	return OK;
}

Error OS_Unix::set_cwd(const String &p_cwd) {
	// The working directory belongs to the whole process, so relative paths in all threads change
	// with it.
	return chdir(p_cwd.utf8().get_data()) != 0 ? ERR_CANT_OPEN : OK;
}

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *value = getenv(p_var.utf8().get_data());
	// An unset variable and an empty one both give an empty string; has_environment tells them
	// apart.
	return value ? os_unix_decode_system_text(value, strlen(value)) : String();
}

void OS_Unix::set_environment(const String &p_var, const String &p_value) const {
	// setenv would refuse such names itself; with them ruled out here, the failure below can be
	// put down to memory.
	FAIL_IF_MSG(p_var.is_empty() || p_var.contains_char('='), vformat("Invalid environment variable name '%s', cannot be empty or include '='.", p_var));
	// The last argument makes setenv replace an existing value. It copies both texts, so the
	// temporaries may go.
	const int err = setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), 1);
	FAIL_IF_MSG(err != 0, vformat("Failed setting environment variable '%s', the system is out of memory.", p_var));
}

void OS_Unix::unset_environment(const String &p_var) const {
	FAIL_IF_MSG(p_var.is_empty() || p_var.contains_char('='), vformat("Invalid environment variable name '%s', cannot be empty or include '='.", p_var));
	unsetenv(p_var.utf8().get_data());
}

String OS_Unix::get_user_data_dir(const String &p_user_dir) const {
	return get_data_path().path_join(p_user_dir);
}

String OS_Unix::get_executable_path() const {
	// The system's link to the running executable, read with a buffer that grows until the
	// whole path fits (a path may be longer than PATH_MAX).
	Vector<char> buffer;
	// The size doubles from 1024 bytes up to 16 MiB.
	for (int size = 1024; size <= (1 << 24); size *= 2) {
		buffer.resize(size);
		const ssize_t length = readlink("/proc/self/exe", buffer.ptrw(), size_t(size));
		if (length <= 0) {
			break;
		}
		// readlink cuts a long path without notice and adds no closing null. A length equal to the
		// size may therefore be a cut path, and only a shorter one is taken as whole.
		if (length < size) {
			return os_unix_decode_system_text(buffer.ptr(), size_t(length));
		}
	}
	// No such link: the path start-up recorded from the command line.
	return OS::get_executable_path();
}

/*************************************************************************/
/*  Memory report                                                        */
/*************************************************************************/

Dictionary OS_Unix::_memory_report(uint64_t p_page_size, uint64_t p_physical, uint64_t p_free_pages, uint64_t p_swap_available, uint64_t p_stack_limit) {
	// Starts from the entries for unknown values and replaces only those with a figure; 0 stands
	// for not known in every argument.
	Dictionary meminfo = _unknown_memory_info();
	if (p_physical != 0) {
		meminfo["physical"] = int64_t(p_physical);
	}
	const uint64_t free = p_free_pages * p_page_size;
	if (free != 0) {
		meminfo["free"] = int64_t(free);
	}
	// For example, 1000 free pages of 4096 bytes and 1048576 bytes of free swap give 4096000 +
	// 1048576 = 5144576.
	const uint64_t available = free + p_swap_available;
	if (available != 0) {
		meminfo["available"] = int64_t(available);
	}
	// RLIM_INFINITY means that there is no limit, so it is not reported as a size.
	if (p_stack_limit != 0 && p_stack_limit != uint64_t(RLIM_INFINITY)) {
		meminfo["stack"] = int64_t(p_stack_limit);
	}
	return meminfo;
}

Dictionary OS_Unix::get_memory_info() const {
	// If the page size stays 0, the free memory comes out as 0 and its entry keeps the unknown
	// value.
	uint64_t page_size = 0;
	const long page = sysconf(_SC_PAGESIZE);
	if (page > 0) {
		page_size = uint64_t(page);
	} else {
		PRINT_ERROR(vformat("Could not get the page size, error code: %d - %s", errno, strerror(errno)));
	}

	uint64_t physical = 0;
	uint64_t swap_available = 0;
	struct sysinfo info;
	if (sysinfo(&info) == 0) {
		// sysinfo counts in units of mem_unit bytes. The cast comes before the product so that it
		// is formed in 64 bits, also where long has 32.
		physical = uint64_t(info.totalram) * info.mem_unit;
		swap_available = uint64_t(info.freeswap) * info.mem_unit;
	} else {
		PRINT_ERROR(vformat("Could not get sysinfo, error code: %d - %s", errno, strerror(errno)));
	}

	uint64_t free_pages = 0;
	const long pages = sysconf(_SC_AVPHYS_PAGES);
	if (pages >= 0) {
		free_pages = uint64_t(pages);
	} else {
		PRINT_ERROR("Could not get the free page count.");
	}

	// Zeroed first, so a limit that cannot be read counts as unknown. The value passed on is the
	// soft limit, the one in force.
	struct rlimit stack_limit = {};
	getrlimit(RLIMIT_STACK, &stack_limit);
	return _memory_report(page_size, physical, free_pages, swap_available, uint64_t(stack_limit.rlim_cur));
}
