#pragma once

// Time: the engine's date and time service. It holds no state: it reads the current date and
// time from the OS object and writes them as ISO 8601 text. One object exists while the engine
// runs (made at core start-up, reached through Time::get_singleton()). Safe from any thread.

#include "core/string/ustring.h"

class Time {
	static inline Time *singleton = nullptr;

public:
	/// The one object, or null before it is made and after it is gone.
	static Time *get_singleton() { return singleton; }

	/// The system date and time as "YYYY-MM-DDTHH:MM:SS" (a space instead of the "T" when
	/// `p_use_space`), local time unless `p_utc`. Empty (reported) without an OS object.
	String get_datetime_string_from_system(bool p_utc = false, bool p_use_space = false) const;

	Time();
	~Time();
	Time(const Time &) = delete;
	Time &operator=(const Time &) = delete;
};
