/*
 * Reports the slots still in use when an RID_Alloc is destroyed.
 */
#include "core/templates/rid_owner.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"

#include <cstdio>

void RID_AllocBase::_report_leaks(uint32_t p_count, const char *p_type) {
	if (!CoreGlobals::leak_reporting_enabled) {
		return;
	}
	char text[1024];
	// An overlong type name is cut to fit, still null-terminated.
	snprintf(text, sizeof(text), "ERROR: %u RID allocations of type '%s' were leaked at exit.", p_count, p_type);
	_err_print_line(text);
}
