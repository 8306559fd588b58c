/*
 * Converts between Unix times, calendar fields, dictionaries and ISO 8601 text, and reads the
 * current time from the OS object. Everything calendar-based goes through a day index that counts
 * from 1 January of year 0, in a Gregorian calendar extended backwards. Unix times are split by
 * time_fields_from_unix(); dictionaries and text are read into local variables by the macros,
 * range-checked where a Unix time or a string is produced, and joined by time_unix_from_fields()
 * or formatted. The conversions keep no state; the only shared state is the singleton pointer, set
 * by the constructor and cleared by the destructor.
 */
#include "core/os/time.h"

#include "core/errors/error_macros.h"
#include "core/object/method_bind_common.h"
#include "core/os/os.h"
#include "core/variant/variant.h"

#include <cmath>

namespace {

// Each day has exactly 86400 seconds here; leap seconds do not exist in these conversions.
constexpr int64_t TIME_SECONDS_PER_DAY = 86400;
// Day index of 1970-01-01 when 0000-01-01 is day 0.
constexpr int64_t TIME_EPOCH_DAY_INDEX = 719528;
// One full Gregorian cycle: 400 * 365 days plus 97 leap days. The leap year pattern repeats after
// it.
constexpr int64_t TIME_DAYS_PER_400_YEARS = 146097;
// TIME_EPOCH_DAY_INDEX * TIME_SECONDS_PER_DAY, that is 719528 * 86400. The two epoch constants
// must stay in step, since one is used for splitting a time and the other for joining it.
constexpr int64_t TIME_EPOCH_SECONDS_FROM_YEAR_0 = 62167219200;

// Row 1 is for leap years. Columns start at 0, so month m is at m - 1, and an index must be
// checked or bounded before it is used.
constexpr uint8_t TIME_MONTH_DAYS[2][12] = {
	{ 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
	{ 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
};

// 1900 is not a leap year, 2000 is. It also holds for year 0 and negative years, because the
// remainder of an exact multiple is 0 whatever the sign.
bool time_is_leap_year(int64_t p_year) {
	return (p_year % 4 == 0 && p_year % 100 != 0) || p_year % 400 == 0;
}

// Leap days before 1 January of the year, counting from year 0 (negative before it).
int64_t time_leap_days_before(int64_t p_year) {
	if (p_year > 0) {
		// Only completed years count, hence the year before; the final + 1 is year 0, itself a
		// leap year. For 1970: 492 - 19 + 4 + 1 = 478, and 1970 * 365 + 478 is the epoch's day
		// index 719528.
		const int64_t y = p_year - 1;
		return y / 4 - y / 100 + y / 400 + 1;
	}
	// Going back from year 0, each leap year passed takes a day away. Year -4 gives -1, since its
	// own 29 February lies between its start and year 0; year -400 gives 4 - 100 - 1 = -97.
	const int64_t m = -(p_year);
	return m / 100 - m / 4 - m / 400;
}

// Day index of 1 January of the year. Years far enough out to leave 64 bits wrap instead of
// overflowing; no Unix time reaches them.
int64_t time_year_start(int64_t p_year) {
	return int64_t(uint64_t(p_year) * 365u + uint64_t(time_leap_days_before(p_year)));
}

// Days in the months before the given one (none for month 1 or below; at most the whole year).
int64_t time_days_before_month(int64_t p_year, int64_t p_month) {
	// The year matters only from March on: month 3 gives 31 + 29 = 60 in 2024 and 59 in 2023.
	const uint8_t *row = TIME_MONTH_DAYS[time_is_leap_year(p_year) ? 1 : 0];
	int64_t days = 0;
	for (int64_t m = 1; m < p_month && m <= 12; m++) {
		days += row[m - 1];
	}
	return days;
}

// Calendar fields of one moment, with month and day counted from 1 and weekday from 0 for Sunday.
// The defaults describe the epoch, 1970-01-01 00:00:00, a Thursday.
struct TimeFields {
	int64_t year = 1970;
	int64_t month = 1;
	int64_t day = 1;
	int64_t weekday = 4;
	int64_t hour = 0;
	int64_t minute = 0;
	int64_t second = 0;
};

// Splits a Unix time into its UTC calendar fields in constant time.
TimeFields time_fields_from_unix(int64_t p_unix_time) {
	TimeFields f;
	int64_t clock = p_unix_time % TIME_SECONDS_PER_DAY;
	// The remainder takes the sign of the time, so times before 1970 are moved into 0..86399. Unix
	// time -1 becomes 86399, which is 23:59:59.
	if (clock < 0) {
		clock += TIME_SECONDS_PER_DAY;
	}
	f.hour = clock / 3600;
	f.minute = (clock / 60) % 60;
	f.second = clock % 60;

	// Rounded down rather than toward zero, to match the clock above: -1 belongs to day -1, 31
	// December 1969, and not to day 0.
	const int64_t day_number = int64_t(std::floor(double(p_unix_time) / double(TIME_SECONDS_PER_DAY)));
	const int64_t n = day_number + TIME_EPOCH_DAY_INDEX;
	// A first guess from the average year length of 365.2425 days. Real years start a little
	// before or after that average, so the guess can be one off and the checks below settle it.
	int64_t year = (n * 400) / TIME_DAYS_PER_400_YEARS;
	// Integer division truncates toward zero, which leaves negative guesses one year too high: n =
	// -366 gives -1, but the day is in year -2. For n from -365 to -1 the guess is 0 and the next
	// check alone brings it to -1.
	if (n < -365) {
		year -= 1;
	}
	// The guess is too late when its year has not begun by day n. 31 December 2036 is n = 743999
	// and gives 2037, which starts at 744000, so the year drops to 2036.
	if (time_year_start(year) > n) {
		year -= 1;
	}
	// The guess is too early when the following year has already begun. 1 January 1904 is n =
	// 695421 and gives 1903, so the year rises to 1904.
	if (time_year_start(year + 1) <= n) {
		year += 1;
	}
	int64_t day_of_year = n - time_year_start(year);
	const uint8_t *row = TIME_MONTH_DAYS[time_is_leap_year(year) ? 1 : 0];
	int month = 0;
	// Takes off whole months until the rest fits in one. Day 59, counted from 0, leaves 28 after
	// January: that is 29 February in a leap year, while otherwise February goes too and 1 March
	// is left. The bound of 11 keeps the index within the row.
	while (month < 11 && day_of_year >= row[month]) {
		day_of_year -= row[month];
		month++;
	}
	f.year = year;
	f.month = month + 1;
	f.day = day_of_year + 1;
	// Day 0 was a Thursday, hence the 4. The remainder can be as low as -6, so adding 7 keeps the
	// sum positive: day -1 gives 10 % 7 = 3, Wednesday.
	f.weekday = (day_number % 7 + 4 + 7) % 7;
	return f;
}

// The Unix time of a validated date and time; wraps (never overflows) for years out of reach.
int64_t time_unix_from_fields(int64_t p_year, int64_t p_month, int64_t p_day, int64_t p_hour, int64_t p_minute, int64_t p_second) {
	// Signed overflow is undefined in C++, so the sums are done unsigned, where they wrap, and
	// converted back.
	const int64_t day_index = int64_t(uint64_t(time_year_start(p_year)) + uint64_t(p_day - 1 + time_days_before_month(p_year, p_month)));
	// For 1970-01-02 00:00:01 this is 719529 * 86400 + 1 - 62167219200 = 86401.
	const uint64_t seconds = uint64_t(day_index) * uint64_t(TIME_SECONDS_PER_DAY) + uint64_t(p_hour * 3600 + p_minute * 60 + p_second) - uint64_t(TIME_EPOCH_SECONDS_FROM_YEAR_0);
	return int64_t(seconds);
}

// Writes the date keys for both the Unix time and the system time dictionaries, so the two keep
// the same names. Of these, the datetime dictionary readers use year, month and day and ignore
// weekday.
void time_put_date(Dictionary &r_dict, int64_t p_year, int64_t p_month, int64_t p_day, int64_t p_weekday) {
	r_dict["year"] = p_year;
	r_dict["month"] = p_month;
	r_dict["day"] = p_day;
	r_dict["weekday"] = p_weekday;
}

// Adds the clock keys without touching others, so it can follow time_put_date() on the same
// dictionary.
void time_put_clock(Dictionary &r_dict, int64_t p_hour, int64_t p_minute, int64_t p_second) {
	r_dict["hour"] = p_hour;
	r_dict["minute"] = p_minute;
	r_dict["second"] = p_second;
}

// Fields are zero-padded to a minimum width, so a year above 9999 simply takes more digits. The
// flag only chooses between a space and the T as separator.
String time_datetime_text(int64_t p_year, int64_t p_month, int64_t p_day, int64_t p_hour, int64_t p_minute, int64_t p_second, bool p_use_space) {
	return vformat(p_use_space ? "%04d-%02d-%02d %02d:%02d:%02d" : "%04d-%02d-%02dT%02d:%02d:%02d", p_year, p_month, p_day, p_hour, p_minute, p_second);
}

// ISO 8601 text split into its date and time pieces, before any check.
struct TimeIsoPieces {
	// The flags tell which parts the text contains; both stay false for text with no recognised
	// separator. The lists may have any length, so their size must be checked before indexing.
	bool has_date = false;
	bool has_time = false;
	bool negative_year = false;
	Vector<int> date;
	Vector<int> time;
};

// Decides by separators alone: a T or a space means date and time, otherwise a dash means a date,
// otherwise a colon means a time. Text with none of these gives no pieces, and the parsing macro
// then keeps the epoch values.
TimeIsoPieces time_split_iso_8601(const String &p_text) {
	TimeIsoPieces pieces;
	String date_text;
	String time_text;
	// Index 0 does not count as a separator, since nothing would stand before it. T takes
	// precedence when the text also has a space.
	if (p_text.find_char('T') > 0 || p_text.find_char(' ') > 0) {
		const Vector<String> halves = p_text.split(p_text.find_char('T') > 0 ? "T" : " ", true);
		date_text = halves[0];
		time_text = halves[1];
		pieces.has_date = true;
		pieces.has_time = true;
	} else if (p_text.find_char('-', 1) > 0) {
		date_text = p_text;
		pieces.has_date = true;
	} else if (p_text.find_char(':') > 0) {
		time_text = p_text;
		pieces.has_time = true;
	}
	if (pieces.has_date) {
		pieces.date = date_text.split_ints("-", false);
		// The minus sign is also the split character, so it is lost from the numbers. It is
		// remembered here and the macro puts it back: "-0044-03-15" yields 44, 3, 15 and then year
		// -44.
		pieces.negative_year = p_text.begins_with("-");
	}
	if (pieces.has_time) {
		pieces.time = time_text.split_ints(":", false);
	}
	return pieces;
}

} // namespace

// Parses ISO 8601 text into year, month, day, hour, minute and second (the epoch where the text
// has no date or time), returning m_retval with the report on too few pieces. A macro so that
// the report names the calling method.
#define TIME_PARSE_ISO_8601(m_text, m_retval)                                            \
	int64_t year = 1970;                                                                  \
	int32_t month = 1, day = 1, hour = 0, minute = 0, second = 0;                        \
	{                                                                                     \
		const TimeIsoPieces pieces = time_split_iso_8601(m_text);                         \
		if (pieces.has_date) {                                                            \
			const Vector<int> &array = pieces.date;                                       \
			FAIL_IF_V_MSG(array.size() < 3, m_retval, "Invalid ISO 8601 date string.");   \
			year = pieces.negative_year ? -int64_t(array[0]) : int64_t(array[0]);         \
			month = array[1];                                                             \
			day = array[2];                                                               \
		}                                                                                 \
		if (pieces.has_time) {                                                            \
			const Vector<int> &array = pieces.time;                                       \
			FAIL_IF_V_MSG(array.size() < 3, m_retval, "Invalid ISO 8601 time string.");   \
			hour = array[0];                                                              \
			minute = array[1];                                                            \
			second = array[2];                                                            \
		}                                                                                 \
	}

// Reads the fields of a datetime dictionary (defaults for missing keys).
#define TIME_READ_DATETIME_DICT(m_dict)                                                         \
	const int64_t year = m_dict.has("year") ? int64_t(m_dict["year"]) : 1970;                   \
	const int32_t month = m_dict.has("month") ? int32_t(m_dict["month"]) : 1;                   \
	const int32_t day = m_dict.has("day") ? int32_t(m_dict["day"]) : 1;                         \
	const int32_t hour = m_dict.has("hour") ? int32_t(m_dict["hour"]) : 0;                      \
	const int32_t minute = m_dict.has("minute") ? int32_t(m_dict["minute"]) : 0;                \
	const int32_t second = m_dict.has("second") ? int32_t(m_dict["second"]) : 0;

// Checks year, month, day, hour, minute and second in the documented order, returning m_retval
// with the report of the first that is out of range.
#define TIME_VALIDATE_DATETIME(m_retval)                                                                                                                              \
	FAIL_IF_V_MSG(month == 0, m_retval, "Invalid month value of: " + itos(month) + ", months are 1-indexed and cannot be 0. See the Time.Month enum for valid values."); \
	FAIL_IF_V_MSG(month < 0, m_retval, "Invalid month value of: " + itos(month) + ".");                                                                             \
	FAIL_IF_V_MSG(month > 12, m_retval, "Invalid month value of: " + itos(month) + ". See the Time.Month enum for valid values.");                                  \
	FAIL_IF_V_MSG(hour > 23, m_retval, "Invalid hour value of: " + itos(hour) + ".");                                                                               \
	FAIL_IF_V_MSG(hour < 0, m_retval, "Invalid hour value of: " + itos(hour) + ".");                                                                                \
	FAIL_IF_V_MSG(minute > 59, m_retval, "Invalid minute value of: " + itos(minute) + ".");                                                                         \
	FAIL_IF_V_MSG(minute < 0, m_retval, "Invalid minute value of: " + itos(minute) + ".");                                                                          \
	FAIL_IF_V_MSG(second > 59, m_retval, "Invalid second value of: " + itos(second) + " (leap seconds are not supported).");                                         \
	FAIL_IF_V_MSG(second < 0, m_retval, "Invalid second value of: " + itos(second) + ".");                                                                          \
	FAIL_IF_V_MSG(day == 0, m_retval, "Invalid day value of: " + itos(day) + ", days are 1-indexed and cannot be 0.");                                               \
	FAIL_IF_V_MSG(day < 0, m_retval, "Invalid day value of: " + itos(day) + ".");                                                                                   \
	{                                                                                                                                                                 \
		const int32_t days_in_this_month = TIME_MONTH_DAYS[time_is_leap_year(year) ? 1 : 0][month - 1];                                                             \
		FAIL_IF_V_MSG(day > days_in_this_month, m_retval, "Invalid day value of: " + itos(day) + " which is larger than the maximum for this month, " + itos(days_in_this_month) + "."); \
	}

// The fields are UTC; no time zone is applied. Any sign of input works: -1 gives 1969-12-31
// 23:59:59, weekday 3.
Dictionary Time::get_datetime_dict_from_unix_time(int64_t p_unix_time_val) const {
	const TimeFields f = time_fields_from_unix(p_unix_time_val);
	Dictionary dict;
	time_put_date(dict, f.year, f.month, f.day, f.weekday);
	time_put_clock(dict, f.hour, f.minute, f.second);
	return dict;
}

// Drops the time of day, so every second of one UTC day gives the same dictionary.
Dictionary Time::get_date_dict_from_unix_time(int64_t p_unix_time_val) const {
	const TimeFields f = time_fields_from_unix(p_unix_time_val);
	Dictionary dict;
	time_put_date(dict, f.year, f.month, f.day, f.weekday);
	return dict;
}

// Drops the date; times exactly a day apart give equal dictionaries, before 1970 too.
Dictionary Time::get_time_dict_from_unix_time(int64_t p_unix_time_val) const {
	const TimeFields f = time_fields_from_unix(p_unix_time_val);
	Dictionary dict;
	time_put_clock(dict, f.hour, f.minute, f.second);
	return dict;
}

// 86400 gives "1970-01-02T00:00:00", or the same with a space in place of the T. The text carries
// no zone suffix.
String Time::get_datetime_string_from_unix_time(int64_t p_unix_time_val, bool p_use_space) const {
	const TimeFields f = time_fields_from_unix(p_unix_time_val);
	return time_datetime_text(f.year, f.month, f.day, f.hour, f.minute, f.second, p_use_space);
}

String Time::get_date_string_from_unix_time(int64_t p_unix_time_val) const {
	const TimeFields f = time_fields_from_unix(p_unix_time_val);
	return vformat("%04d-%02d-%02d", f.year, f.month, f.day);
}

// The clock part is never negative: -60 gives "23:59:00".
String Time::get_time_string_from_unix_time(int64_t p_unix_time_val) const {
	const TimeFields f = time_fields_from_unix(p_unix_time_val);
	return vformat("%02d:%02d:%02d", f.hour, f.minute, f.second);
}

// Returns the numbers as parsed, without the range checks that the conversions to a string or Unix
// time make. Text with only a time gets the date 1970-01-01, and text with too few pieces gives an
// empty dictionary.
Dictionary Time::get_datetime_dict_from_datetime_string(const String &p_datetime, bool p_weekday) const {
	TIME_PARSE_ISO_8601(p_datetime, Dictionary());
	Dictionary dict;
	dict["year"] = year;
	dict["month"] = int64_t(uint8_t(month));
	dict["day"] = day;
	if (p_weekday) {
		const int64_t day_index = 365 * year + time_leap_days_before(year) + (int64_t(day) - 1) + time_days_before_month(year, month);
		// Same weekday rule as for Unix times, with the remainder made non-negative: 27 December
		// 1969 is day -5, so -1 % 7 + 7 = 6, Saturday.
		dict["weekday"] = ((day_index - TIME_EPOCH_DAY_INDEX + 4) % 7 + 7) % 7;
	}
	time_put_clock(dict, hour, minute, second);
	return dict;
}

// Missing keys take the epoch's values, so a dictionary with only year 2024 gives
// "2024-01-01T00:00:00". An empty dictionary or an out-of-range field is reported and gives an
// empty string.
String Time::get_datetime_string_from_datetime_dict(const Dictionary &p_datetime, bool p_use_space) const {
	FAIL_IF_V_MSG(p_datetime.is_empty(), "", "Invalid datetime Dictionary: Dictionary is empty.");
	TIME_READ_DATETIME_DICT(p_datetime);
	TIME_VALIDATE_DATETIME("");
	return time_datetime_text(year, month, day, hour, minute, second, p_use_space);
}

// The fields are taken as UTC, and keys such as weekday or dst have no effect. Failures return 0,
// which is also the valid result for the epoch, so the value alone does not show an error.
int64_t Time::get_unix_time_from_datetime_dict(const Dictionary &p_datetime) const {
	FAIL_IF_V_MSG(p_datetime.is_empty(), 0, "Invalid datetime Dictionary: Dictionary is empty");
	TIME_READ_DATETIME_DICT(p_datetime);
	TIME_VALIDATE_DATETIME(0);
	return time_unix_from_fields(year, month, day, hour, minute, second);
}

int64_t Time::get_unix_time_from_datetime_string(const String &p_datetime) const {
	// The two failures differ: too few pieces return -1, a field out of range returns 0. Both
	// numbers are real Unix times as well.
	TIME_PARSE_ISO_8601(p_datetime, -1);
	TIME_VALIDATE_DATETIME(0);
	return time_unix_from_fields(year, month, day, hour, minute, second);
}

// The sign is written separately because dividing would lose it for offsets under an hour: -30
// gives "-00:30", and -90 gives "-01:30".
String Time::get_offset_string_from_offset_minutes(int64_t p_offset_minutes) const {
	const char *sign = p_offset_minutes < 0 ? "-" : "+";
	// Negated as unsigned because the lowest int64_t has no positive counterpart and negating it
	// signed would overflow.
	const uint64_t magnitude = p_offset_minutes < 0 ? 0u - uint64_t(p_offset_minutes) : uint64_t(p_offset_minutes);
	return vformat("%s%02d:%02d", sign, int64_t(magnitude / 60), int64_t(magnitude % 60));
}

// Fields come straight from one OS reading, not from time_fields_from_unix(), so date and clock
// belong to the same moment. Without an OS object the result is an empty dictionary.
Dictionary Time::get_datetime_dict_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, Dictionary());
	const OS::DateTime dt = os->get_datetime(p_utc);
	Dictionary dict;
	time_put_date(dict, dt.year, int64_t(dt.month), dt.day, int64_t(dt.weekday));
	time_put_clock(dict, dt.hour, dt.minute, dt.second);
	// Only this dictionary has the dst key; the date-only and time-only versions leave it out.
	dict["dst"] = dt.dst;
	return dict;
}

Dictionary Time::get_date_dict_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, Dictionary());
	const OS::DateTime dt = os->get_datetime(p_utc);
	Dictionary dict;
	time_put_date(dict, dt.year, int64_t(dt.month), dt.day, int64_t(dt.weekday));
	return dict;
}

// Takes its own reading, so pairing it with a separate get_date_dict_from_system() call can
// straddle midnight. The datetime version avoids that.
Dictionary Time::get_time_dict_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, Dictionary());
	const OS::DateTime dt = os->get_datetime(p_utc);
	Dictionary dict;
	time_put_clock(dict, dt.hour, dt.minute, dt.second);
	return dict;
}

// Shares its formatter with the Unix time version, so both give the same layout.
String Time::get_datetime_string_from_system(bool p_utc, bool p_use_space) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, String());
	const OS::DateTime dt = os->get_datetime(p_utc);
	return time_datetime_text(dt.year, int64_t(dt.month), dt.day, dt.hour, dt.minute, dt.second, p_use_space);
}

String Time::get_date_string_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, String());
	const OS::DateTime dt = os->get_datetime(p_utc);
	return vformat("%04d-%02d-%02d", dt.year, int64_t(dt.month), int64_t(dt.day));
}

String Time::get_time_string_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, String());
	const OS::DateTime dt = os->get_datetime(p_utc);
	return vformat("%02d:%02d:%02d", int64_t(dt.hour), int64_t(dt.minute), int64_t(dt.second));
}

// Passes the OS values on unchanged; none of the conversions here apply the bias.
Dictionary Time::get_time_zone_from_system() const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, Dictionary());
	const OS::TimeZoneInfo info = os->get_time_zone_info();
	Dictionary dict;
	dict["bias"] = info.bias;
	dict["name"] = info.name;
	return dict;
}

double Time::get_unix_time_from_system() const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, 0.0);
	return os->get_unix_time();
}

// The tick getters pass on the OS counter and return 0 when there is no OS object.
uint64_t Time::get_ticks_msec() const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, 0);
	return os->get_ticks_msec();
}

uint64_t Time::get_ticks_usec() const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V(os, 0);
	return os->get_ticks_usec();
}

// Registers the methods and enum constants under the names callers use, so renaming a string
// breaks those callers even when the C++ name stays. DEFVAL values fill the last parameters.
void Time::_bind_methods() {
	ClassDB::bind_method("get_datetime_dict_from_unix_time", &Time::get_datetime_dict_from_unix_time);
	ClassDB::bind_method("get_date_dict_from_unix_time", &Time::get_date_dict_from_unix_time);
	ClassDB::bind_method("get_time_dict_from_unix_time", &Time::get_time_dict_from_unix_time);
	ClassDB::bind_method("get_datetime_string_from_unix_time", &Time::get_datetime_string_from_unix_time, DEFVAL(false));
	ClassDB::bind_method("get_date_string_from_unix_time", &Time::get_date_string_from_unix_time);
	ClassDB::bind_method("get_time_string_from_unix_time", &Time::get_time_string_from_unix_time);
	ClassDB::bind_method("get_datetime_dict_from_datetime_string", &Time::get_datetime_dict_from_datetime_string);
	ClassDB::bind_method("get_datetime_string_from_datetime_dict", &Time::get_datetime_string_from_datetime_dict);
	ClassDB::bind_method("get_unix_time_from_datetime_dict", &Time::get_unix_time_from_datetime_dict);
	ClassDB::bind_method("get_unix_time_from_datetime_string", &Time::get_unix_time_from_datetime_string);
	ClassDB::bind_method("get_offset_string_from_offset_minutes", &Time::get_offset_string_from_offset_minutes);

	ClassDB::bind_method("get_datetime_dict_from_system", &Time::get_datetime_dict_from_system, DEFVAL(false));
	ClassDB::bind_method("get_date_dict_from_system", &Time::get_date_dict_from_system, DEFVAL(false));
	ClassDB::bind_method("get_time_dict_from_system", &Time::get_time_dict_from_system, DEFVAL(false));
	// The two defaults are for p_utc and p_use_space, in that order.
	ClassDB::bind_method("get_datetime_string_from_system", &Time::get_datetime_string_from_system, DEFVAL(false), DEFVAL(false));
	ClassDB::bind_method("get_date_string_from_system", &Time::get_date_string_from_system, DEFVAL(false));
	ClassDB::bind_method("get_time_string_from_system", &Time::get_time_string_from_system, DEFVAL(false));
	ClassDB::bind_method("get_time_zone_from_system", &Time::get_time_zone_from_system);
	ClassDB::bind_method("get_unix_time_from_system", &Time::get_unix_time_from_system);
	ClassDB::bind_method("get_ticks_msec", &Time::get_ticks_msec);
	ClassDB::bind_method("get_ticks_usec", &Time::get_ticks_usec);

	BIND_ENUM_CONSTANT(MONTH_JANUARY);
	BIND_ENUM_CONSTANT(MONTH_FEBRUARY);
	BIND_ENUM_CONSTANT(MONTH_MARCH);
	BIND_ENUM_CONSTANT(MONTH_APRIL);
	BIND_ENUM_CONSTANT(MONTH_MAY);
	BIND_ENUM_CONSTANT(MONTH_JUNE);
	BIND_ENUM_CONSTANT(MONTH_JULY);
	BIND_ENUM_CONSTANT(MONTH_AUGUST);
	BIND_ENUM_CONSTANT(MONTH_SEPTEMBER);
	BIND_ENUM_CONSTANT(MONTH_OCTOBER);
	BIND_ENUM_CONSTANT(MONTH_NOVEMBER);
	BIND_ENUM_CONSTANT(MONTH_DECEMBER);

	BIND_ENUM_CONSTANT(WEEKDAY_SUNDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_MONDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_TUESDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_WEDNESDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_THURSDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_FRIDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_SATURDAY);
}

// The first instance becomes the singleton. A later one is reported and leaves the pointer as it
// is.
Time::Time() {
	FAIL_IF_MSG(singleton, "Singleton for Time already exists.");
	singleton = this;
}

Time::~Time() {
	// An instance that was refused by the constructor must not clear the pointer to the one still
	// in use.
	if (singleton == this) {
		singleton = nullptr;
	}
}

#undef TIME_PARSE_ISO_8601
#undef TIME_READ_DATETIME_DICT
#undef TIME_VALIDATE_DATETIME
