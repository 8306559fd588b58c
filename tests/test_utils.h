#pragma once

// Test helpers. ErrorCapture records every error report made while it lives (it registers an
// error handler), so tests can compare the exact texts:
//
//   ErrorCapture ec;
//   call_that_fails();
//   EXPECT_EQ(ec.count(), 1);
//   EXPECT_EQ(ec.last().error, "Condition \"x\" is true.");
//
// Reports are still written to standard error. Captures nest; the innermost is called first.
//
// utf8_of and to_std_vector turn engine strings and arrays into standard ones, for exact and
// readable comparisons. LeakReportingSwitch sets the engine's leak-reporting switch for a scope.
// AllocationCounter counts the blocks the engine's heap layer hands out during a scope.

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <string>
#include <vector>

class ErrorCapture {
public:
	struct Report {
		std::string function; // Empty when the report gave none.
		std::string file;
		int line = 0;
		std::string error;
		std::string message;
		bool editor_notify = false;
		ErrorHandlerType type = ERR_HANDLER_ERROR;
	};

	ErrorCapture();
	~ErrorCapture();
	ErrorCapture(const ErrorCapture &) = delete;
	ErrorCapture &operator=(const ErrorCapture &) = delete;

	size_t count() const { return captured.size(); }
	bool empty() const { return captured.empty(); }
	// The most recent report; fails the test (and returns an empty report) when there is none.
	const Report &last() const;
	const Report &operator[](size_t p_index) const { return captured.at(p_index); }
	const std::vector<Report> &reports() const { return captured; }
	void clear() { captured.clear(); }

private:
	static void _handle(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type);

	ErrorHandlerList handler_node;
	std::vector<Report> captured;
};

// The UTF-8 form of a string.
inline std::string utf8_of(const String &p_string) {
	return p_string.utf8().get_data();
}

// The elements of a Vector, in order.
template <typename T>
std::vector<T> to_std_vector(const Vector<T> &p_vector) {
	return std::vector<T>(p_vector.ptr(), p_vector.ptr() + p_vector.size());
}

// Sets CoreGlobals::leak_reporting_enabled while it lives; the previous value comes back at the
// end of the scope.
class LeakReportingSwitch {
public:
	explicit LeakReportingSwitch(bool p_enabled) :
			saved(CoreGlobals::leak_reporting_enabled) { CoreGlobals::leak_reporting_enabled = p_enabled; }
	~LeakReportingSwitch() { CoreGlobals::leak_reporting_enabled = saved; }
	LeakReportingSwitch(const LeakReportingSwitch &) = delete;
	LeakReportingSwitch &operator=(const LeakReportingSwitch &) = delete;

private:
	bool saved;
};

// Counts the blocks the engine's heap layer hands out (allocations and reallocations) while it
// lives, through the layer's allocation observer. One at a time, on the thread that allocates.
class AllocationCounter {
public:
	AllocationCounter();
	~AllocationCounter();
	AllocationCounter(const AllocationCounter &) = delete;
	AllocationCounter &operator=(const AllocationCounter &) = delete;

	uint64_t count() const;
};
