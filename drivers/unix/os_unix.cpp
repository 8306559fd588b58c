#include "drivers/unix/os_unix.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/logger.h"
#include "core/os/memory.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/file_access_unix_pipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>
#include <time.h>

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
	if (length < 0 || size_t(length) >= sizeof(name)) {
		return nullptr;
	}
	return dlsym(p_library, name);
}

// The text of strerror_r, whichever of its two forms the C library declares.
[[maybe_unused]] const char *strerror_text(int p_result, const char *p_buffer) {
	return p_result == 0 ? p_buffer : "Unknown error";
}
[[maybe_unused]] const char *strerror_text(const char *p_result, const char *p_buffer) {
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
	return uint64_t(ts.tv_sec) * 1000000U + uint64_t(ts.tv_nsec) / 1000U;
}

} // namespace

OS_Unix::OS_Unix() {
	_ticks_start = monotonic_usec();
	_load_iconv();

	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

OS_Unix::~OS_Unix() {
	_unload_iconv();
}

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
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	FileAccess::make_default<FileAccessUnixPipe>(FileAccess::ACCESS_PIPE);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
}

void OS_Unix::finalize_core() {
	// Nothing started by initialize_core needs stopping yet.
}

/*************************************************************************/
/*  Character-set converter                                              */
/*************************************************************************/

void OS_Unix::_load_iconv() {
	for (const ConverterLibrary &library : converter_libraries) {
		if (_load_iconv_from(library.path, library.base_name)) {
			return;
		}
	}
	// A missing converter is reported by the conversions, not here.
}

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
		_locale_charset = c_library_charset;
	}
	dlerror(); // Failed look-ups leave nothing pending for later loader calls.

	_iconv_ok = _iconv_open && _iconv && _iconv_close && _locale_charset;
	return _iconv_ok;
}

void OS_Unix::_unload_iconv() {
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
		char *out = reinterpret_cast<char *>(r_output.ptrw()) + produced;
		size_t out_left = size_t(uint64_t(r_output.size()) - produced);
		const size_t result = closing ? _iconv(p_ctx, nullptr, nullptr, &out, &out_left) : _iconv(p_ctx, &in, &in_left, &out, &out_left);
		const int error = errno;
		produced = uint64_t(r_output.size()) - out_left;
		if (result != size_t(-1)) {
			if (closing) {
				break;
			}
			closing = true;
			continue;
		}
		if (error != E2BIG) {
			return error;
		}
		// The output is full: grow it by what the rest of the input needs at the rate so far.
		const uint64_t consumed = p_input_size - in_left;
		uint64_t growth = 0;
		if (consumed > 0 && __builtin_mul_overflow(uint64_t(in_left), uint64_t(r_output.size()) / consumed, &growth)) {
			return ENOMEM;
		}
		growth = MAX(growth, MIN_OUTPUT_GROWTH);
		if (growth > uint64_t(INT64_MAX) - uint64_t(r_output.size()) || r_output.resize(r_output.size() + int64_t(growth)) != OK) {
			return ENOMEM;
		}
	}
	if (r_output.resize(int64_t(produced)) != OK) {
		return ENOMEM;
	}
	return 0;
}

Vector<uint8_t> OS_Unix::string_to_multibyte(const String &p_encoding, const String &p_string) const {
	FAIL_IF_V_MSG(!_iconv_ok, PackedByteArray(), "Conversion failed: Unable to load libiconv");

	const CharString encoding = p_encoding.utf8();
	nm_iconv_t ctx = _iconv_open(p_encoding.is_empty() ? _locale_charset() : encoding.get_data(), "UTF-8");
	FAIL_IF_V_MSG(ctx == (nm_iconv_t)(-1), PackedByteArray(), "Conversion failed: Unknown encoding");

	const CharString text = p_string.utf8();
	Vector<uint8_t> result;
	const int error = _convert(ctx, text.get_data(), size_t(text.length()), result);
	_iconv_close(ctx);
	if (error != 0) {
		char buffer[256] = {};
		const char *description = strerror_text(strerror_r(error, buffer, sizeof(buffer)), buffer);
		FAIL_ALWAYS_V_MSG(PackedByteArray(), vformat("Conversion failed: %d - %s", error, String::utf8(description)));
	}
	return result;
}

#undef NM_C_LIBRARY
