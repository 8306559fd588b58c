#include "core/os/time.h"

#include "core/errors/error_macros.h"
#include "core/os/os.h"

#include <cinttypes>
#include <cstdio>

String Time::get_datetime_string_from_system(bool p_utc, bool p_use_space) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, String());

	const OS::DateTime dt = os->get_datetime(p_utc);
	char text[64];
	snprintf(text, sizeof(text), p_use_space ? "%04" PRId64 "-%02d-%02d %02d:%02d:%02d" : "%04" PRId64 "-%02d-%02dT%02d:%02d:%02d",
			dt.year, int(dt.month), int(dt.day), int(dt.hour), int(dt.minute), int(dt.second));
	return String(text);
}

Time::Time() {
	FAIL_IF_MSG(singleton != nullptr, "Time singleton already exists.");
	singleton = this;
}

Time::~Time() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
