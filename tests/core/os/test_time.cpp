/*
 * Checks the conversions between Unix seconds, ISO text and dictionaries in both directions, the
 * reports for bad input, and the methods and constants bound for scripts. Time reads the clock
 * through the OS singleton, so tests of the system forms create an OS object with fixed values,
 * while the pure conversions need none. Time is a singleton too, so its objects live on the stack
 * of a single test and are gone before the next one. Failures are read back through ErrorCapture
 * and compared by exact text.
 */
#include "core/os/time.h"

#include "core/os/os.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/os/os_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

TEST(Time, DatetimeStringFromTheSystemClock) {
	TestOS os;
	Time time;
	ASSERT_EQ(Time::get_singleton(), &time);
	EXPECT_EQ(time.get_datetime_string_from_system(), "2024-05-01T13:45:07");
	EXPECT_EQ(time.get_datetime_string_from_system(true, true), "2024-05-01 13:45:07");
	// Changing the fields between calls shows that the clock is read anew each time. The year is
	// padded to four digits and the other fields to two, so 987 becomes 0987.
	os.datetime.year = 987;
	os.datetime.month = MONTH_DECEMBER;
	os.datetime.day = 31;
	os.datetime.hour = 0;
	os.datetime.minute = 0;
	os.datetime.second = 59;
	EXPECT_EQ(time.get_datetime_string_from_system(), "0987-12-31T00:00:59");
}

TEST(Time, SingletonLivesWithTheObject) {
	{
		Time time;
		EXPECT_EQ(Time::get_singleton(), &time);
	}
	EXPECT_EQ(Time::get_singleton(), nullptr);
}

// No OS object is created here, so the lookup of the singleton gives null; the call must report
// that and return empty text.
TEST(Time, WithoutAnOsTheTextIsEmpty) {
	Time time;
	ErrorCapture ec;
	EXPECT_EQ(time.get_datetime_string_from_system(), "");
	EXPECT_EQ(ec.last().error, "Parameter \"os\" is null.");
}

TEST(Time, BaseOsReadsTheCLibraryClock) {
	// Overrides nothing, so the base class's own get_datetime() is what runs.
	class ClockOS : public OS {};
	ClockOS os;
	for (bool utc : { true, false }) {
		// Retried when the second turns between the two readings.
		for (int attempt = 0; attempt < 5; attempt++) {
			// This is the C function. A Time object named `time`, as in the other tests, would
			// hide it here.
			const time_t before = time(nullptr);
			const OS::DateTime dt = os.get_datetime(utc);
			// Only when both readings fall in the same second does `before` describe the moment
			// the OS read.
			if (time(nullptr) != before) {
				continue;
			}
			struct tm expected = {};
			if (utc) {
				gmtime_r(&before, &expected);
			} else {
				localtime_r(&before, &expected);
			}
			// The C library counts years from 1900 and months from 0.
			EXPECT_EQ(dt.year, expected.tm_year + 1900);
			EXPECT_EQ(int(dt.month), expected.tm_mon + 1);
			EXPECT_EQ(int(dt.day), expected.tm_mday);
			EXPECT_EQ(int(dt.weekday), expected.tm_wday);
			EXPECT_EQ(int(dt.hour), expected.tm_hour);
			EXPECT_EQ(int(dt.minute), expected.tm_min);
			// The C library may give 60 for a leap second, which the OS caps at 59.
			EXPECT_EQ(int(dt.second), MIN(expected.tm_sec, 59));
			break;
		}
	}
}

namespace {

// Weekdays count from Sunday as 0, so the epoch, a Thursday, has 4.
struct UnixTimeCase {
	int64_t unix_time;
	const char *text;
	int64_t weekday;
};

} // namespace

TEST(Time, UnixTimeToCalendarAndBack) {
	Time time;
	// Negative times round down to the earlier day: -1 is one second before the epoch, so it gives
	// 23:59:59 on 31 December 1969 and not a negative time of day. Year 0 exists, and the second
	// before it falls in year -1. The sign counts towards the four-character year, hence -001,
	// while 10000 simply grows wider.
	const UnixTimeCase cases[] = {
		{ 0, "1970-01-01T00:00:00", 4 },
		{ -1, "1969-12-31T23:59:59", 3 },
		{ -86400, "1969-12-31T00:00:00", 3 },
		{ 951825600, "2000-02-29T12:00:00", 2 },
		{ -62167219200, "0000-01-01T00:00:00", 6 },
		{ -62167219201, "-001-12-31T23:59:59", 5 },
		{ 253402300800, "10000-01-01T00:00:00", 6 },
		{ -2208988800, "1900-01-01T00:00:00", 1 },
		{ 4107542400, "2100-03-01T00:00:00", 1 },
		{ -65349331200, "-101-03-01T00:00:00", 3 },
		{ 1709164800, "2024-02-29T00:00:00", 4 },
	};
	for (const UnixTimeCase &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(time.get_datetime_string_from_unix_time(c.unix_time), c.text);
		const Dictionary dict = time.get_datetime_dict_from_unix_time(c.unix_time);
		EXPECT_EQ(int64_t(dict["weekday"]), c.weekday);
		// The dictionary still holds its "weekday" key, which the way back ignores.
		EXPECT_EQ(time.get_unix_time_from_datetime_dict(dict), c.unix_time);
		// The parser must also accept what the formatter writes, including the short -001 and the
		// five-digit 10000.
		EXPECT_EQ(time.get_unix_time_from_datetime_string(c.text), c.unix_time);
	}
}

// The step is 651617 seconds. Its odd 17 seconds move the second on at each pass, and 17 shares no
// factor with 60, so 60 steps visit each value of the second. ASSERT stops at the first mismatch,
// which would otherwise repeat over some 38,700 passes.
TEST(Time, AgreesWithTheCLibraryOverManyYears) {
	Time time;
	// Every 7 days and 13 hours over 1600..2400, against the C library's UTC conversion.
	for (int64_t t = -11676096000; t < 13569465600; t += 7 * 86400 + 13 * 3600 + 17) {
		const time_t tt = time_t(t);
		struct tm parts = {};
		gmtime_r(&tt, &parts);
		const Dictionary dict = time.get_datetime_dict_from_unix_time(t);
		ASSERT_EQ(int64_t(dict["year"]), int64_t(parts.tm_year) + 1900) << t;
		ASSERT_EQ(int64_t(dict["month"]), parts.tm_mon + 1) << t;
		ASSERT_EQ(int64_t(dict["day"]), parts.tm_mday) << t;
		ASSERT_EQ(int64_t(dict["weekday"]), parts.tm_wday) << t;
		ASSERT_EQ(int64_t(dict["hour"]), parts.tm_hour) << t;
		ASSERT_EQ(int64_t(dict["second"]), parts.tm_sec) << t;
		// Minutes have no comparison of their own above; the round trip covers them.
		ASSERT_EQ(time.get_unix_time_from_datetime_dict(dict), t);
	}
}

// 90061 is 86400 + 3600 + 60 + 1, one day, hour, minute and second past the epoch, so a swapped or
// missing unit shows. Comparing the printed text also fixes the order in which keys are inserted.
TEST(Time, DictionariesKeepTheirKeyOrder) {
	Time time;
	EXPECT_EQ(String(Variant(time.get_datetime_dict_from_unix_time(90061))), "{ \"year\": 1970, \"month\": 1, \"day\": 2, \"weekday\": 5, \"hour\": 1, \"minute\": 1, \"second\": 1 }");
	EXPECT_EQ(String(Variant(time.get_date_dict_from_unix_time(90061))), "{ \"year\": 1970, \"month\": 1, \"day\": 2, \"weekday\": 5 }");
	EXPECT_EQ(String(Variant(time.get_time_dict_from_unix_time(-1))), "{ \"hour\": 23, \"minute\": 59, \"second\": 59 }");
	EXPECT_EQ(time.get_datetime_string_from_unix_time(90061, true), "1970-01-02 01:01:01");
	EXPECT_EQ(time.get_date_string_from_unix_time(-1), "1969-12-31");
	EXPECT_EQ(time.get_time_string_from_unix_time(-1), "23:59:59");
}

TEST(Time, OffsetText) {
	Time time;
	// The sign is handled apart from the digits: -90 becomes a minus, 1 hour and 30 minutes. Hours
	// are padded to two digits but not limited to them, so 6000 / 60 gives 100.
	const std::pair<int64_t, const char *> cases[] = { { 0, "+00:00" }, { -90, "-01:30" }, { 330, "+05:30" }, { 6000, "+100:00" } };
	for (const auto &[minutes, text] : cases) {
		EXPECT_EQ(time.get_offset_string_from_offset_minutes(minutes), text);
	}
}

namespace {

// `condition` is the source text of the failed check and `message` the explanation reported with
// it.
struct DictFailureCase {
	const char *name;
	Dictionary dict;
	const char *condition;
	const char *message;
};

// Sets only the fields under test. The methods fill in the rest from the epoch, which is why 29
// February without a year is judged as 1970 and refused.
Dictionary time_test_dict(std::initializer_list<std::pair<const char *, int64_t>> p_fields) {
	Dictionary dict;
	for (const auto &[key, value] : p_fields) {
		dict[key] = value;
	}
	return dict;
}

} // namespace

TEST(Time, DatetimeDictionaryChecks) {
	Time time;
	const DictFailureCase cases[] = {
		{ "month 0", time_test_dict({ { "month", 0 } }), "month == 0", "Invalid month value of: 0, months are 1-indexed and cannot be 0. See the Time.Month enum for valid values." },
		{ "month -1", time_test_dict({ { "month", -1 } }), "month < 0", "Invalid month value of: -1." },
		{ "month 13", time_test_dict({ { "month", 13 } }), "month > 12", "Invalid month value of: 13. See the Time.Month enum for valid values." },
		{ "hour 24", time_test_dict({ { "hour", 24 } }), "hour > 23", "Invalid hour value of: 24." },
		{ "hour -1", time_test_dict({ { "hour", -1 } }), "hour < 0", "Invalid hour value of: -1." },
		{ "minute 60", time_test_dict({ { "minute", 60 } }), "minute > 59", "Invalid minute value of: 60." },
		{ "minute -1", time_test_dict({ { "minute", -1 } }), "minute < 0", "Invalid minute value of: -1." },
		{ "second 60", time_test_dict({ { "second", 60 } }), "second > 59", "Invalid second value of: 60 (leap seconds are not supported)." },
		{ "second -1", time_test_dict({ { "second", -1 } }), "second < 0", "Invalid second value of: -1." },
		{ "day 0", time_test_dict({ { "day", 0 } }), "day == 0", "Invalid day value of: 0, days are 1-indexed and cannot be 0." },
		{ "day -1", time_test_dict({ { "day", -1 } }), "day < 0", "Invalid day value of: -1." },
		{ "29 Feb 1970", time_test_dict({ { "month", 2 }, { "day", 29 } }), "day > days_in_this_month", "Invalid day value of: 29 which is larger than the maximum for this month, 28." },
		{ "29 Feb 1900", time_test_dict({ { "year", 1900 }, { "month", 2 }, { "day", 29 } }), "day > days_in_this_month", "Invalid day value of: 29 which is larger than the maximum for this month, 28." },
		{ "29 Feb 2100", time_test_dict({ { "year", 2100 }, { "month", 2 }, { "day", 29 } }), "day > days_in_this_month", "Invalid day value of: 29 which is larger than the maximum for this month, 28." },
		{ "31 Apr", time_test_dict({ { "month", 4 }, { "day", 31 } }), "day > days_in_this_month", "Invalid day value of: 31 which is larger than the maximum for this month, 30." },
	};
	for (const DictFailureCase &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		// 0 is also the valid time of the epoch, so only the report tells failure apart from a
		// result.
		EXPECT_EQ(time.get_unix_time_from_datetime_dict(c.dict), 0);
		EXPECT_EQ(ec.last().function, "get_unix_time_from_datetime_dict");
		EXPECT_EQ(ec.last().error, std::string("Condition \"") + c.condition + "\" is true. Returning: 0");
		EXPECT_EQ(ec.last().message, c.message);
		// The text form applies the same checks and messages, but must report under its own
		// function name.
		EXPECT_EQ(time.get_datetime_string_from_datetime_dict(c.dict, false), "");
		EXPECT_EQ(ec.last().function, "get_datetime_string_from_datetime_dict");
		EXPECT_EQ(ec.last().message, c.message);
	}

	ErrorCapture ec;
	EXPECT_EQ(time.get_unix_time_from_datetime_dict(Dictionary()), 0);
	EXPECT_EQ(ec.last().message, "Invalid datetime Dictionary: Dictionary is empty");
	EXPECT_EQ(time.get_datetime_string_from_datetime_dict(Dictionary(), true), "");
	// The two methods' messages differ only in the final full stop, and each is matched exactly.
	EXPECT_EQ(ec.last().message, "Invalid datetime Dictionary: Dictionary is empty.");
	// Drops the reports made so far, so that the last check covers only the leap day.
	ec.clear();

	// Leap day accepted in 2000; "weekday" and unknown keys are ignored.
	Dictionary leap = time_test_dict({ { "year", 2000 }, { "month", 2 }, { "day", 29 }, { "weekday", 99 }, { "other", -5 } });
	EXPECT_EQ(time.get_datetime_string_from_datetime_dict(leap, true), "2000-02-29 00:00:00");
	EXPECT_EQ(time.get_unix_time_from_datetime_dict(leap), 951782400);
	EXPECT_TRUE(ec.empty());
}

namespace {

struct IsoParseCase {
	const char *text;
	int64_t unix_time;
	const char *error_message; // Null when the text parses.
};

} // namespace

TEST(Time, IsoTextParsing) {
	Time time;
	// The date alone is 1705276800, and 10:30 adds 10 * 3600 + 30 * 60 = 37800, giving 1705314600.
	// A trailing Z, fraction or offset does not change the result, so +02:00 is not applied. A
	// time without a date counts from the epoch. Text with neither separator gives 0 without a
	// report, while a date or time of fewer than three parts gives -1 with one.
	const IsoParseCase cases[] = {
		{ "", 0, nullptr },
		{ "2024", 0, nullptr },
		{ "2024-01-15T10:30:00", 1705314600, nullptr },
		{ "2024-01-15 10:30:00", 1705314600, nullptr },
		{ "2024-01-15T10:30:00Z", 1705314600, nullptr },
		{ "2024-01-15T10:30:00.250", 1705314600, nullptr },
		{ "2024-01-15T10:30:00+02:00", 1705314600, nullptr },
		{ "2024-01-15", 1705276800, nullptr },
		{ "T10:30:00", 37800, nullptr },
		{ "10:30:00", 37800, nullptr },
		{ "-0044-03-15", -63549360000, nullptr },
		{ "-0044-03-15T12:00:00", -63549316800, nullptr },
		{ "2024-01-15T10:30", -1, "Invalid ISO 8601 time string." },
		{ "2024-01-15T", -1, "Invalid ISO 8601 time string." },
		{ "2024-01", -1, "Invalid ISO 8601 date string." },
		{ "2024-01T10:30:00", -1, "Invalid ISO 8601 date string." },
	};
	for (const IsoParseCase &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture ec;
		EXPECT_EQ(time.get_unix_time_from_datetime_string(c.text), c.unix_time);
		if (c.error_message) {
			EXPECT_EQ(ec.last().message, c.error_message);
			EXPECT_EQ(ec.last().error, "Condition \"array.size() < 3\" is true. Returning: -1");
			// The dictionary form refuses the same text with an empty result; the function name
			// shows that the report is new and not left from the call above.
			EXPECT_TRUE(time.get_datetime_dict_from_datetime_string(c.text, true).is_empty());
			EXPECT_EQ(ec.last().function, "get_datetime_dict_from_datetime_string");
		} else {
			EXPECT_TRUE(ec.empty());
		}
	}
	// The year read as -0044 is written as -044, because the sign takes one of the four places.
	EXPECT_EQ(time.get_datetime_string_from_unix_time(-63549316800), "-044-03-15T12:00:00");
}

TEST(Time, ParsedDictionaryIsUnchecked) {
	Time time;
	ErrorCapture ec;
	// Parsing does no range checks. The month is kept in 8 bits, so 300 comes out as 300 - 256 =
	// 44, while 40 and 99 fit and pass through.
	EXPECT_EQ(String(Variant(time.get_datetime_dict_from_datetime_string("2024-300-40T99:00:00", false))), "{ \"year\": 2024, \"month\": 44, \"day\": 40, \"hour\": 99, \"minute\": 0, \"second\": 0 }");
	EXPECT_EQ(String(Variant(time.get_datetime_dict_from_datetime_string("2000-02-29T12:00:00", true))), "{ \"year\": 2000, \"month\": 2, \"day\": 29, \"weekday\": 2, \"hour\": 12, \"minute\": 0, \"second\": 0 }");
	// A month past December counts the whole year and reads nothing beyond the table.
	EXPECT_EQ(int64_t(time.get_datetime_dict_from_datetime_string("1970-13-01", true)["weekday"]), 5);
	// This is the day before 0000-01-01, a Saturday (6), so it must be a Friday.
	EXPECT_EQ(int64_t(time.get_datetime_dict_from_datetime_string("-0001-12-31", true)["weekday"]), 5);
	EXPECT_TRUE(ec.empty());

	// Here the parsed fields do go through the range checks. A well-formed but impossible date
	// gives 0, unlike the -1 for malformed text.
	EXPECT_EQ(time.get_unix_time_from_datetime_string("2024-01-40"), 0);
	EXPECT_EQ(ec.last().function, "get_unix_time_from_datetime_string");
	EXPECT_EQ(ec.last().message, "Invalid day value of: 40 which is larger than the maximum for this month, 31.");
}

TEST(Time, SystemFormsReadTheOsOnce) {
	class ZoneOS : public TestOS {
	public:
		TimeZoneInfo get_time_zone_info() const override { return { -90, "NST" }; }
		double get_unix_time() const override { return 12.5; }
		uint64_t get_ticks_usec() const override { return 123456789; }
	};
	ZoneOS os;
	os.datetime.weekday = WEEKDAY_WEDNESDAY;
	os.datetime.dst = true;
	Time time;
	// Only the full dictionary carries "dst"; the date and time forms below leave it out.
	EXPECT_EQ(String(Variant(time.get_datetime_dict_from_system())), "{ \"year\": 2024, \"month\": 5, \"day\": 1, \"weekday\": 3, \"hour\": 13, \"minute\": 45, \"second\": 7, \"dst\": true }");
	EXPECT_EQ(String(Variant(time.get_date_dict_from_system(true))), "{ \"year\": 2024, \"month\": 5, \"day\": 1, \"weekday\": 3 }");
	EXPECT_EQ(String(Variant(time.get_time_dict_from_system())), "{ \"hour\": 13, \"minute\": 45, \"second\": 7 }");
	EXPECT_EQ(time.get_date_string_from_system(), "2024-05-01");
	EXPECT_EQ(time.get_time_string_from_system(), "13:45:07");
	EXPECT_EQ(String(Variant(time.get_time_zone_from_system())), "{ \"bias\": -90, \"name\": \"NST\" }");
	EXPECT_EQ(time.get_unix_time_from_system(), 12.5);
	EXPECT_EQ(time.get_ticks_usec(), 123456789u);
	// Milliseconds are the microseconds divided by 1000 with the rest dropped: 123456789 gives
	// 123456, not 123457.
	EXPECT_EQ(time.get_ticks_msec(), 123456u);
}

TEST(Time, SecondObjectIsRefused) {
	Time first;
	// Must exist before `second` is built, since the report comes from the constructor.
	ErrorCapture ec;
	Time second;
	EXPECT_EQ(Time::get_singleton(), &first);
	EXPECT_EQ(ec.last().error, "Condition \"singleton\" is true.");
	EXPECT_EQ(ec.last().message, "Singleton for Time already exists.");
}

TEST(Time, ScriptMethodsByName) {
	// Binds the methods; the lookups below depend on it.
	Time::initialize_class();
	struct Case {
		const char *name;
		int argument_count;
		std::vector<Variant> defaults;
	};
	// The rows stand in registration order, which is compared at the end, so a newly bound method
	// needs its row at the matching place. The argument count includes those with defaults.
	const std::vector<Case> cases = {
		{ "get_datetime_dict_from_unix_time", 1, {} },
		{ "get_date_dict_from_unix_time", 1, {} },
		{ "get_time_dict_from_unix_time", 1, {} },
		{ "get_datetime_string_from_unix_time", 2, { false } },
		{ "get_date_string_from_unix_time", 1, {} },
		{ "get_time_string_from_unix_time", 1, {} },
		{ "get_datetime_dict_from_datetime_string", 2, {} },
		{ "get_datetime_string_from_datetime_dict", 2, {} },
		{ "get_unix_time_from_datetime_dict", 1, {} },
		{ "get_unix_time_from_datetime_string", 1, {} },
		{ "get_offset_string_from_offset_minutes", 1, {} },
		{ "get_datetime_dict_from_system", 1, { false } },
		{ "get_date_dict_from_system", 1, { false } },
		{ "get_time_dict_from_system", 1, { false } },
		{ "get_datetime_string_from_system", 2, { false, false } },
		{ "get_date_string_from_system", 1, { false } },
		{ "get_time_string_from_system", 1, { false } },
		{ "get_time_zone_from_system", 0, {} },
		{ "get_unix_time_from_system", 0, {} },
		{ "get_ticks_msec", 0, {} },
		{ "get_ticks_usec", 0, {} },
	};
	std::vector<std::string> expected_names;
	for (const Case &c : cases) {
		expected_names.push_back(c.name);
		const BoundSignature signature = bound_signature("Time", c.name);
		ASSERT_TRUE(signature.found) << c.name;
		// Arguments are positional: no names are registered.
		EXPECT_EQ(signature.argument_names, std::vector<std::string>(size_t(c.argument_count), std::string())) << c.name;
		EXPECT_EQ(signature.defaults, c.defaults) << c.name;
	}
	EXPECT_EQ(bound_method_names("Time"), expected_names); // Registration order.

	TestOS os;
	os.ticks_usec = 123456789;
	Time time;
	EXPECT_EQ(time.get_class(), "Time");
	Callable::CallError ce;
	// The second argument is left out, so the bound default of false applies, and the result must
	// equal that of the direct C++ call.
	EXPECT_EQ(call_bound(time, ce, "get_datetime_string_from_unix_time", int64_t(-86399)), Variant(time.get_datetime_string_from_unix_time(-86399)));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(call_bound(time, ce, "get_datetime_string_from_unix_time", int64_t(0), true), Variant("1970-01-01 00:00:00"));
	EXPECT_EQ(call_bound(time, ce, "get_unix_time_from_datetime_string", String("2024-02-29T12:00:00")), Variant(time.get_unix_time_from_datetime_string("2024-02-29T12:00:00")));
	EXPECT_EQ(call_bound(time, ce, "get_datetime_dict_from_datetime_string", String("2024-02-29 12:00:00"), true), Variant(time.get_datetime_dict_from_datetime_string("2024-02-29 12:00:00", true)));
	EXPECT_EQ(call_bound(time, ce, "get_offset_string_from_offset_minutes", int64_t(-330)), Variant("-05:30"));
	EXPECT_EQ(call_bound(time, ce, "get_datetime_string_from_system", true, true), Variant("2024-05-01 13:45:07"));
	EXPECT_EQ(call_bound(time, ce, "get_ticks_msec"), Variant(uint64_t(123456)));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);

	// A required argument left out, one too many and an unknown name are refused.
	call_bound(time, ce, "get_datetime_dict_from_datetime_string", String("2024-01-01T00:00:00"));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	// On a wrong count, `expected` holds the number the method takes: 2 here, 0 for get_ticks_usec
	// below.
	EXPECT_EQ(ce.expected, 2);
	call_bound(time, ce, "get_ticks_usec", 1);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.expected, 0);
	call_bound(time, ce, "get_unix_time");
	EXPECT_EQ(ce.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
}

TEST(Time, MonthAndWeekdayConstants) {
	ClassDB::register_class<Time>();
	List<StringName, DefaultAllocator> months;
	ClassDB::get_enum_constants("Time", "Month", &months, true);
	List<StringName, DefaultAllocator> weekdays;
	ClassDB::get_enum_constants("Time", "Weekday", &weekdays, true);
	// Both sizes are asserted first because begin() is dereferenced next.
	ASSERT_EQ(months.size(), 12);
	ASSERT_EQ(weekdays.size(), 7);
	EXPECT_EQ(*months.begin(), StringName("MONTH_JANUARY"));
	EXPECT_EQ(*weekdays.begin(), StringName("WEEKDAY_SUNDAY"));
	// Months count from 1 and weekdays from 0, so the last ones are 12 and 6.
	EXPECT_EQ(ClassDB::get_integer_constant("Time", "MONTH_DECEMBER"), 12);
	EXPECT_EQ(ClassDB::get_integer_constant("Time", "WEEKDAY_SATURDAY"), 6);
	EXPECT_EQ(ClassDB::get_integer_constant_enum("Time", "MONTH_MAY"), StringName("Month"));
}
