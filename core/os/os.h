#pragma once

// OS: the operating-system layer's singleton. This is its minimal base: the singleton, the
// output switches and the print entry points that printing uses, and the code-page hook.
// Loggers, the platform layers and the rest of the interface are added here in place.
// The singleton is created and destroyed on the main thread; the print entry points may be
// called from any thread.

#include "core/typedefs.h"

#include <cstdarg>

class String;
template <typename T>
class Vector;

class OS {
	static inline OS *singleton = nullptr;

	bool _verbose_stdout = false;
	bool _stdout_enabled = true;
	bool _stderr_enabled = true;

protected:
	// Writes a formatted message; the base layer has no logger yet and drops it.
	virtual void _logv(const char *p_format, va_list p_list, bool p_err);

public:
	/// The operating-system object, null before it is created and after it is destroyed.
	static OS *get_singleton() { return singleton; }

	/// A normal message (when standard output is enabled).
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	/// A message with terminal escapes, passed on like `print`.
	void print_rich(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	/// An error message (when standard error is enabled).
	void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	bool is_stdout_verbose() const { return _verbose_stdout; }
	void set_verbose_stdout(bool p_enabled) { _verbose_stdout = p_enabled; }
	bool is_stdout_enabled() const { return _stdout_enabled; }
	void set_stdout_enabled(bool p_enabled) { _stdout_enabled = p_enabled; }
	bool is_stderr_enabled() const { return _stderr_enabled; }
	void set_stderr_enabled(bool p_enabled) { _stderr_enabled = p_enabled; }

	/// The text converted to a code page (empty name: the locale's), without terminator.
	/// The base layer converts nothing and returns an empty array.
	virtual Vector<uint8_t> string_to_multibyte(const String &p_encoding, const String &p_string) const;

	OS();
	virtual ~OS();
};
