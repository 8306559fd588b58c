#include "core/os/os.h"

#include "core/string/ustring.h"
#include "core/templates/vector.h"

OS::OS() {
	singleton = this;
}

OS::~OS() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

void OS::_logv(const char *p_format, va_list p_list, bool p_err) {
	UNUSED(p_format);
	UNUSED(p_list);
	UNUSED(p_err);
}

void OS::print(const char *p_format, ...) {
	if (!_stdout_enabled) {
		return;
	}
	va_list args;
	va_start(args, p_format);
	_logv(p_format, args, false);
	va_end(args);
}

void OS::print_rich(const char *p_format, ...) {
	if (!_stdout_enabled) {
		return;
	}
	va_list args;
	va_start(args, p_format);
	_logv(p_format, args, false);
	va_end(args);
}

void OS::printerr(const char *p_format, ...) {
	if (!_stderr_enabled) {
		return;
	}
	va_list args;
	va_start(args, p_format);
	_logv(p_format, args, true);
	va_end(args);
}

Vector<uint8_t> OS::string_to_multibyte(const String &p_encoding, const String &p_string) const {
	UNUSED(p_encoding);
	UNUSED(p_string);
	return Vector<uint8_t>();
}
