#include "core/os/thread.h"

#include "core/errors/error_macros.h"
#include "core/object/script_language.h"
#include "core/os/memory.h"
#include "core/string/ustring.h"

#if defined(__APPLE__)
#include <pthread/qos.h>
#endif

namespace {
thread_local bool thread_safe_for_nodes = false;
} // namespace

bool is_current_thread_safe_for_nodes() {
	return thread_safe_for_nodes;
}

void set_current_thread_safe_for_nodes(bool p_safe) {
	thread_safe_for_nodes = p_safe;
}

void init_thread_posix() {
}

int Thread::qos_class_of(int32_t p_priority) {
	if (p_priority < PRIORITY_LOW || p_priority > PRIORITY_HIGH) {
		return -1;
	}
	return p_priority * 8 + 17;
}

void *Thread::thread_callback(void *p_record) {
	StartRecord *record = static_cast<StartRecord *>(p_record);
	caller_id = record->id;
	ScriptServer::thread_enter();
	record->callback(record->userdata);
	ScriptServer::thread_exit();
	memdelete(record);
	return nullptr;
}

Thread::ID Thread::start(Callback p_callback, void *p_userdata, const Settings &p_settings) {
	FAIL_IF_V_MSG(id != UNASSIGNED_ID, UNASSIGNED_ID, "A Thread object has been re-started without wait_to_finish() having been called on it.");
	FAIL_IF_NULL_V(p_callback, UNASSIGNED_ID);
	const ID new_id = _new_id();

	StartRecord *record = memnew(StartRecord);
	record->callback = p_callback;
	record->userdata = p_userdata;
	record->id = new_id;

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
#if defined(__APPLE__)
	const int qos = qos_class_of(p_settings.priority);
	if (qos >= 0) {
		pthread_attr_set_qos_class_np(&attributes, static_cast<qos_class_t>(qos), 0);
	}
#endif
	if (p_settings.stack_size != 0) {
		pthread_attr_setstacksize(&attributes, p_settings.stack_size);
	}
	const int result = pthread_create(&handle, &attributes, &Thread::thread_callback, record);
	pthread_attr_destroy(&attributes);
	if (result != 0) {
		// The object stays idle: nothing runs, nothing to join.
		memdelete(record);
		handle = pthread_t{};
		FAIL_ALWAYS_V_MSG(UNASSIGNED_ID, "The platform refused to create the thread.");
	}
	id = new_id;
	return id;
}

Thread::ID Thread::start(Callback p_callback, void *p_userdata) {
	return start(p_callback, p_userdata, Settings());
}

void Thread::wait_to_finish() {
	FAIL_IF_MSG(id == UNASSIGNED_ID, "Attempt of waiting to finish on a thread that was never started.");
	FAIL_IF_MSG(id == get_caller_id(), "Threads can't wait to finish on themselves, another thread must wait.");
	if (pthread_join(handle, nullptr) != 0) {
		FAIL_ALWAYS_MSG("Thread::wait_to_finish() failed to join thread.");
	}
	id = UNASSIGNED_ID;
	handle = pthread_t{};
}

Error Thread::set_name(const String &p_name) {
	const CharString name = p_name.utf8();
#if defined(__APPLE__)
	const int result = pthread_setname_np(name.get_data());
#else
	const int result = pthread_setname_np(pthread_self(), name.get_data());
#endif
	return result == 0 ? OK : ERR_INVALID_PARAMETER;
}

Thread::~Thread() {
	if (id != UNASSIGNED_ID) {
		pthread_detach(handle);
	}
}
