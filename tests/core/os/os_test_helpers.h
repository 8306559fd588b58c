#pragma once

// TestOS: an OS object whose clock stands still at 2024-05-01 13:45:07 (tests may change
// `datetime`), whose tick counter stands at `ticks_usec` and whose user-data and temporary
// folders are the test's choice. While it lives it is the OS
// singleton, so prints and reports reach its loggers. For the tests of one thread.

#include "core/os/os.h"
#include "core/string/ustring.h"

class TestOS : public OS {
public:
	DateTime datetime;
	String user_data_dir;
	String temp_path = ".";
	uint64_t ticks_usec = 0;

	TestOS() {
		datetime.year = 2024;
		datetime.month = MONTH_MAY;
		datetime.day = 1;
		datetime.hour = 13;
		datetime.minute = 45;
		datetime.second = 7;
	}

	DateTime get_datetime(bool p_utc) const override {
		UNUSED(p_utc);
		return datetime;
	}
	String get_user_data_dir() const override { return user_data_dir; }
	String get_temp_path() const override { return temp_path; }
	uint64_t get_ticks_usec() const override { return ticks_usec; }
};
