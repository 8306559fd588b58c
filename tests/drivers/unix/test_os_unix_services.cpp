/*
 * Checks what OS_Unix reports on the system it runs on: locale, time zone, environment, clock,
 * random bytes, shared libraries and memory, along with the directory-name rules of OS. Answers
 * are compared with the C library, the kernel's limits or fixed tables. The environment belongs to
 * the whole process, so tests that change a variable hold a ScopedEnvironment to undo it. The
 * library test also has to pair initialize_core with finalize_core, even when it skips.
 */
#include "drivers/unix/os_unix.h"

#include "core/io/file_access.h"

#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "tests/core/os/os_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
	// A null value removes the variable for the scope, so a test can cover the unset case too.
	ScopedEnvironment(const char *p_name, const char *p_value) :
			name(p_name) {
		const char *old = getenv(p_name);
		had_value = old != nullptr;
		if (old) {
			// The text is copied because the pointer from getenv may no longer be valid once the
			// variable is changed.
			old_value = old;
		}
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
	}
	~ScopedEnvironment() {
		if (had_value) {
			setenv(name.c_str(), old_value.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
	}

private:
	std::string name;
	std::string old_value;
	// Tells an unset variable from one set to empty text; without it the destructor would leave an
	// empty variable where there was none.
	bool had_value = false;
};

} // namespace

TEST(OSUnixServices, LocaleFromLang) {
	OS_Unix os;
	const std::pair<const char *, const char *> cases[] = { { "de_DE.UTF-8", "de_DE" }, { "C", "C" }, { nullptr, "en" } };
	for (const auto &[lang, locale] : cases) {
		// The guard is rebuilt on each pass, so LANG is restored before the next case. de_DE.UTF-8
		// loses its encoding suffix, and an unset LANG falls back to en.
		ScopedEnvironment env("LANG", lang);
		EXPECT_EQ(os.get_locale(), locale);
	}
	ScopedEnvironment env("LANG", "pt_BR.UTF-8");
	EXPECT_EQ(os.get_locale_language(), "pt");
}

TEST(OSUnixServices, TimeZoneBiasFromTheOffset) {
	OS_Unix os;
	// POSIX TZ offsets count westwards from UTC, so the sign is turned: IST-5:30 lies east and
	// gives 5 * 60 + 30 = 330 minutes, while NST3:30 gives -210.
	const std::tuple<const char *, int, const char *> cases[] = {
		{ "UTC0", 0, "UTC" },
		{ "IST-5:30", 330, "IST" },
		{ "NST3:30", -210, "NST" },
		{ "PST8", -480, "PST" },
	};
	for (const auto &[tz, bias, name] : cases) {
		SCOPED_TRACE(tz);
		ScopedEnvironment env("TZ", tz);
		// The C library keeps the parsed zone in process-wide state; tzset makes it read the new
		// TZ.
		tzset();
		const OS::TimeZoneInfo info = os.get_time_zone_info();
		EXPECT_EQ(info.bias, bias);
		EXPECT_EQ(info.name, name);
	}
	// The last guard has already restored TZ, so this call brings the C library back to the
	// original zone.
	tzset();
}

TEST(OSUnixServices, EnvironmentNamesAreChecked) {
	OS_Unix os;
	// Starts from an unset variable; the destructor also undoes the later changes made through os
	// and setenv.
	ScopedEnvironment env("NEMRA_TEST_VAR", nullptr);
	EXPECT_FALSE(os.has_environment("NEMRA_TEST_VAR"));
	EXPECT_EQ(os.get_environment("NEMRA_TEST_VAR"), "");
	os.set_environment("NEMRA_TEST_VAR", String::utf8("väl ue"));
	EXPECT_TRUE(os.has_environment("NEMRA_TEST_VAR"));
	EXPECT_EQ(os.get_environment("NEMRA_TEST_VAR"), String::utf8("väl ue"));
	setenv("NEMRA_TEST_VAR", "\xE9t\xE9", 1); // Not UTF-8: read as Latin-1.
	EXPECT_EQ(os.get_environment("NEMRA_TEST_VAR"), String::utf8("été"));

	ErrorCapture ec;
	for (const char *bad : { "", "A=B" }) {
		os.set_environment(bad, "x");
		EXPECT_EQ(ec.last().error, "Condition \"p_var.is_empty() || p_var.contains_char('=')\" is true.");
		EXPECT_EQ(ec.last().message, std::string("Invalid environment variable name '") + bad + "', cannot be empty or include '='.");
	}
	// A=B must be refused as a whole, not split into a variable A with the value B.
	EXPECT_EQ(getenv("A"), nullptr);
	os.unset_environment("NEMRA_TEST_VAR");
	EXPECT_FALSE(os.has_environment("NEMRA_TEST_VAR"));
}

TEST(OSUnixServices, DelaySleepsTheWholeTime) {
	OS_Unix os;
	const uint64_t before = os.get_ticks_usec();
	os.delay_usec(20000);
	// Only a lower bound is checked, since a busy system may wake the thread later.
	EXPECT_GE(os.get_ticks_usec() - before, 20000u);
}

TEST(OSUnixServices, EntropyFillsEveryChunk) {
	OS_Unix os;
	uint8_t buffer[1000] = {};
	ASSERT_EQ(os.get_entropy(buffer, 1000), OK);
	// Each 256-byte request is filled: no request leaves its tail at zero.
	for (int start : { 0, 256, 512, 768 }) {
		int nonzero = 0;
		// Looks at the last 56 bytes of a full chunk; the final chunk is cut at 1000, which leaves
		// 968 to 999. One nonzero byte is enough, because random bytes may include zeros.
		for (int i = start + 200; i < MIN(start + 256, 1000); i++) {
			nonzero += buffer[i] != 0;
		}
		EXPECT_GT(nonzero, 0) << start;
	}
}

TEST(OSUnixServices, FixedAnswersAndStreams) {
	OS_Unix os;
	EXPECT_EQ(os.get_name(), "Unix");
	EXPECT_EQ(os.get_identifier(), "unix");
	EXPECT_EQ(os.get_version(), "");
	EXPECT_EQ(os.get_temp_path(), "/tmp");
	EXPECT_EQ(os.get_model_name(), "GenericDevice");
	EXPECT_GT(os.get_processor_count(), 0);
	// The type depends on how the tests are run, so only the invalid one is ruled out.
	const OS::StdHandleType t = os.get_stderr_type();
	EXPECT_NE(t, OS::STD_HANDLE_INVALID);
}

TEST(OSUnixServices, DynamicLibrariesAndSymbols) {
	OS_Unix os;
	os.initialize_core(); // The library look-ups ask the file access.
	ErrorCapture ec;
	void *handle = nullptr;
	EXPECT_EQ(os.open_dynamic_library("no_such_library_nemra.so", handle), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(ec.last().error, "Condition \"!FileAccess::exists(path)\" is true. Returning: ERR_FILE_NOT_FOUND");

	// A real library by absolute path; the resolved path is written back when asked.
	const char *libm_paths[] = { "/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6", "/lib/aarch64-linux-gnu/libm.so.6", "/usr/lib/aarch64-linux-gnu/libm.so.6", "/lib64/libm.so.6" };
	String libm;
	for (const char *p : libm_paths) {
		if (FileAccess::exists(p)) {
			libm = p;
			break;
		}
	}
	if (libm.is_empty()) {
		// The skip macro returns from the test, so the core has to be finalised before it.
		os.finalize_core();
		GTEST_SKIP() << "no libm found";
	}
	String resolved;
	OS::NMExtensionData data;
	data.r_resolved_path = &resolved;
	ASSERT_EQ(os.open_dynamic_library(libm, handle, &data), OK);
	EXPECT_EQ(resolved, libm);
	void *symbol = nullptr;
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "cos", symbol), OK);
	EXPECT_NE(symbol, nullptr);
	// Drops the error of the missing library, so that the emptiness check below sees just the
	// optional look-up.
	ec.clear();
	// With the last argument true, a missing symbol still gives the error code but reports
	// nothing.
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "no_such_symbol", symbol, true), ERR_CANT_RESOLVE);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "no_such_symbol", symbol), ERR_CANT_RESOLVE);
	EXPECT_EQ(ec.last().error, "Condition \"!p_optional\" is true. Returning: ERR_CANT_RESOLVE");
	EXPECT_EQ(os.close_dynamic_library(handle), OK);
	os.finalize_core();
}

TEST(OSUnixServices, MemoryReport) {
	OS_Unix os;
	const Dictionary info = os.get_memory_info();
	const Array keys = info.keys();
	ASSERT_EQ(keys.size(), 4);
	EXPECT_EQ(keys[0], Variant("physical"));
	EXPECT_EQ(keys[1], Variant("free"));
	EXPECT_EQ(keys[2], Variant("available"));
	EXPECT_EQ(keys[3], Variant("stack"));
	// Every query succeeds here: positive figures, and the swap only adds to what is free.
	EXPECT_GT(int64_t(info["physical"]), 0);
	EXPECT_GT(int64_t(info["free"]), 0);
	EXPECT_GE(int64_t(info["available"]), int64_t(info["free"]));
	EXPECT_LE(int64_t(info["free"]), int64_t(info["physical"]));
	struct rlimit limit = {};
	getrlimit(RLIMIT_STACK, &limit);
	// The soft limit is the expected figure; an unlimited stack has no size and is given as -1.
	EXPECT_EQ(int64_t(info["stack"]), limit.rlim_cur == RLIM_INFINITY ? -1 : int64_t(limit.rlim_cur));
}

TEST(OSUnixServices, MemoryReportOfMissingFigures) {
	struct Case {
		const char *name;
		uint64_t page_size, physical, free_pages, swap, stack;
		// A zero input stands for a figure that was not read, and -1 in the result for an unknown
		// one. In the first case 10 pages * 4096 = 40960 bytes are free, and 5000 of swap makes
		// 45960 available. Without a page size the free figure is unknown and available falls back
		// to the swap alone, 5000.
		int64_t expected[4]; // physical, free, available, stack
	} cases[] = {
		{ "all read", 4096, 1 << 30, 10, 5000, 8 << 20, { 1 << 30, 40960, 45960, 8 << 20 } },
		{ "no page size", 0, 1 << 30, 10, 5000, 8 << 20, { 1 << 30, -1, 5000, 8 << 20 } },
		{ "no page size, no swap", 0, 1 << 30, 10, 0, 8 << 20, { 1 << 30, -1, -1, 8 << 20 } },
		{ "nothing read", 0, 0, 0, 0, 0, { -1, -1, -1, -1 } },
		{ "unlimited stack", 4096, 1 << 30, 10, 0, uint64_t(RLIM_INFINITY), { 1 << 30, 40960, 40960, -1 } },
	};
	const char *keys[4] = { "physical", "free", "available", "stack" };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Dictionary info = OS_Unix::_memory_report(c.page_size, c.physical, c.free_pages, c.swap, c.stack);
		ASSERT_EQ(info.size(), 4);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(int64_t(info[keys[i]]), c.expected[i]) << keys[i];
		}
	}
	// The base layer knows no figure.
	TestOS base;
	// The qualified call bypasses any override in TestOS and reaches the base version.
	const Dictionary unknown = base.OS::get_memory_info();
	for (const char *key : keys) {
		EXPECT_EQ(int64_t(unknown[key]), -1) << key;
	}
}

TEST(OS, SafeDirectoryNames) {
	OS os;
	// With paths allowed, backslashes become slashes and doubled slashes shrink just once, so
	// a///b keeps two; a .. part becomes a dash. Without paths, . and .. turn into words, while
	// other trailing dots are dropped, which leaves nothing of three dots.
	const std::tuple<const char *, bool, const char *> cases[] = {
		{ "my:game*?", false, "my-game--" },
		{ "  a/b\\c  ", false, "a-b-c" },
		{ ".", false, "dot" },
		{ "..", false, "twodots" },
		{ "a\\b//c", true, "a/b/c" },
		{ "a///b", true, "a//b" },
		{ "../up", true, "-/up" },
		{ "<x>|\"y\"", false, "-x---y-" },
		{ "...", false, "" },
		{ "name.", false, "name" },
		{ " My:Game? ", false, "My-Game-" },
		{ "..", true, "-" },
	};
	for (const auto &[name, allow_paths, safe] : cases) {
		EXPECT_EQ(os.get_safe_dir_name(name, allow_paths), safe) << name;
	}
}
