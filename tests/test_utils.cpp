/*
 * Hooks the test helpers into the engine's error reporting and heap layer. Each ErrorCapture
 * registers its own handler node and fills its own list, while AllocationCounter objects share one
 * file-level counter and the observer setting.
 */
#include "tests/test_utils.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

ErrorCapture::ErrorCapture() {
	handler_node.handler = &ErrorCapture::_handle;
	// The handler is static, so this pointer is how it finds the list to fill.
	handler_node.user_data = this;
	add_error_handler(&handler_node);
}

ErrorCapture::~ErrorCapture() {
	remove_error_handler(&handler_node);
}

const ErrorCapture::Report &ErrorCapture::last() const {
	// Static, so the returned reference stays valid after the call.
	static const Report none;
	if (captured.empty()) {
		ADD_FAILURE() << "ErrorCapture::last(): no error was reported.";
		return none;
	}
	return captured.back();
}

void ErrorCapture::_handle(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	ErrorCapture *self = static_cast<ErrorCapture *>(p_user_data);
	Report r;
	// A std::string must not be built from null, so null texts become empty ones.
	r.function = p_function ? p_function : "";
	r.file = p_file ? p_file : "";
	r.line = p_line;
	r.error = p_error ? p_error : "";
	r.message = p_message ? p_message : "";
	r.editor_notify = p_editor_notify;
	r.type = p_type;
	self->captured.push_back(std::move(r));
}

// The engine handles a failed allocation by reporting and returning null; under
// AddressSanitizer the test binary must see that null instead of an abort.
extern "C" const char *__asan_default_options() {
	return "allocator_may_return_null=1";
}

static uint64_t allocation_counter_blocks = 0;

static void allocation_counter_observe(size_t p_bytes) {
	(void)p_bytes;
	// Adds one per call whatever the size: calls for 16 and 4096 bytes give 2.
	allocation_counter_blocks++;
}

AllocationCounter::AllocationCounter() {
	// The counter outlives each object, so a new scope must start it from zero.
	allocation_counter_blocks = 0;
	Memory::set_allocation_observer(&allocation_counter_observe);
}

AllocationCounter::~AllocationCounter() {
	Memory::set_allocation_observer(nullptr);
}

uint64_t AllocationCounter::count() const {
	return allocation_counter_blocks;
}
