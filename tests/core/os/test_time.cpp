#include "core/os/time.h"

#include "core/os/os.h"
#include "tests/core/os/os_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(Time, DatetimeStringFromTheSystemClock) {
	TestOS os;
	Time time;
	ASSERT_EQ(Time::get_singleton(), &time);
	EXPECT_EQ(time.get_datetime_string_from_system(), "2024-05-01T13:45:07");
	EXPECT_EQ(time.get_datetime_string_from_system(true, true), "2024-05-01 13:45:07");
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

TEST(Time, WithoutAnOsTheTextIsEmpty) {
	Time time;
	ErrorCapture ec;
	EXPECT_EQ(time.get_datetime_string_from_system(), "");
	EXPECT_EQ(ec.last().error, "Parameter \"os\" is null.");
}

TEST(Time, BaseOsReadsTheCLibraryClock) {
	class ClockOS : public OS {};
	ClockOS os;
	for (bool utc : { true, false }) {
		// Retried when the second turns between the two readings.
		for (int attempt = 0; attempt < 5; attempt++) {
			const time_t before = time(nullptr);
			const OS::DateTime dt = os.get_datetime(utc);
			if (time(nullptr) != before) {
				continue;
			}
			struct tm expected = {};
			if (utc) {
				gmtime_r(&before, &expected);
			} else {
				localtime_r(&before, &expected);
			}
			EXPECT_EQ(dt.year, expected.tm_year + 1900);
			EXPECT_EQ(int(dt.month), expected.tm_mon + 1);
			EXPECT_EQ(int(dt.day), expected.tm_mday);
			EXPECT_EQ(int(dt.weekday), expected.tm_wday);
			EXPECT_EQ(int(dt.hour), expected.tm_hour);
			EXPECT_EQ(int(dt.minute), expected.tm_min);
			EXPECT_EQ(int(dt.second), MIN(expected.tm_sec, 59));
			break;
		}
	}
}
