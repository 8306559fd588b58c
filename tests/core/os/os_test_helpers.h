#pragma once

// TestOS: an OS object whose clock stands still at 2024-05-01 13:45:07 (tests may change
// `datetime`) and whose user-data folder is the test's choice. While it lives it is the OS
// singleton, so prints and reports reach its loggers. For the tests of one thread.

#include "core/os/os.h"
#include "core/string/ustring.h"

class TestOS : public OS {
public:
	DateTime datetime;
	String user_data_dir;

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
};
