#pragma once

// Time: the engine's date and time service, a reflected object reached by scripts under the
// class name "Time" with the methods bound below. It holds no state: it converts a moment between
// Unix time (signed seconds since 1970-01-01 00:00:00 UTC), datetime dictionaries and ISO 8601
// text, and reads the current date, time and clocks from the OS object. Dates follow the
// proleptic Gregorian calendar with a year 0; no time zone is applied and leap seconds do not
// exist. One object exists while the engine runs (made at core start-up, reached through
// Time::get_singleton()). Safe from any thread: nothing here is written after construction.
//
//   Time::get_singleton()->get_datetime_string_from_unix_time(0);  // "1970-01-01T00:00:00"

#include "core/object/enum_cast.h"
#include "core/object/object.h"
#include "core/os/time_enums.h"
#include "core/string/ustring.h"
#include "core/variant/dictionary.h"

class Time : public Object {
	NMCLASS(Time, Object);

	static inline Time *singleton = nullptr;

protected:
	/// The script methods, positional arguments only (no argument names).
	static void _bind_methods();

public:
	/// The one object, or null before it is made and after it is gone.
	static Time *get_singleton() { return singleton; }

	// ---- From a Unix time: never fails, every field is in range by construction ----
	/// "year", "month", "day", "weekday", "hour", "minute", "second", in that order.
	Dictionary get_datetime_dict_from_unix_time(int64_t p_unix_time_val) const;
	/// "year", "month", "day", "weekday".
	Dictionary get_date_dict_from_unix_time(int64_t p_unix_time_val) const;
	/// "hour", "minute", "second".
	Dictionary get_time_dict_from_unix_time(int64_t p_unix_time_val) const;
	/// "YYYY-MM-DDTHH:MM:SS", a blank instead of the "T" when `p_use_space`. A negative year
	/// keeps its sign inside the width (-001); a year past 9999 is written in full.
	String get_datetime_string_from_unix_time(int64_t p_unix_time_val, bool p_use_space = false) const;
	String get_date_string_from_unix_time(int64_t p_unix_time_val) const;
	String get_time_string_from_unix_time(int64_t p_unix_time_val) const;

	// ---- From text or a dictionary: validated (reported) as each method says ----
	/// The fields of ISO 8601 text, as parsed and unchecked (month modulo 256); "weekday" only
	/// when asked for. Empty (reported) when the date or time has fewer than three pieces.
	Dictionary get_datetime_dict_from_datetime_string(const String &p_datetime, bool p_weekday) const;
	/// The dictionary's date and time as text (missing keys take 1970-01-01 00:00:00's
	/// fields); "" (reported) when empty or out of range.
	String get_datetime_string_from_datetime_dict(const Dictionary &p_datetime, bool p_use_space) const;
	/// The dictionary's Unix time; 0 (reported) when empty or out of range.
	int64_t get_unix_time_from_datetime_dict(const Dictionary &p_datetime) const;
	/// The text's Unix time; -1 (reported) when it does not parse, 0 (reported) when a field is
	/// out of range. Text that has no date or time form at all reads as the epoch.
	int64_t get_unix_time_from_datetime_string(const String &p_datetime) const;
	/// "+HH:MM" or "-HH:MM"; the hours are not limited to two digits.
	String get_offset_string_from_offset_minutes(int64_t p_offset_minutes) const;

	// ---- From the OS object: one reading per call ----
	/// Also "dst". Local time unless `p_utc`.
	Dictionary get_datetime_dict_from_system(bool p_utc = false) const;
	Dictionary get_date_dict_from_system(bool p_utc = false) const;
	Dictionary get_time_dict_from_system(bool p_utc = false) const;
	/// Empty (reported) without an OS object, as are the other system forms.
	String get_datetime_string_from_system(bool p_utc = false, bool p_use_space = false) const;
	String get_date_string_from_system(bool p_utc = false) const;
	String get_time_string_from_system(bool p_utc = false) const;
	/// "bias" (minutes east of UTC) and "name".
	Dictionary get_time_zone_from_system() const;
	double get_unix_time_from_system() const;
	uint64_t get_ticks_msec() const;
	uint64_t get_ticks_usec() const;

	Time();
	~Time();
	Time(const Time &) = delete;
	Time &operator=(const Time &) = delete;
};

VARIANT_ENUM_CAST(Month);
VARIANT_ENUM_CAST(Weekday);
