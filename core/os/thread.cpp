/*
 * Runs a callback on a new native thread and keeps track of that thread until it is joined or
 * detached. start() packs the callback, ID and priority into a heap StartRecord for
 * pthread_create; thread_callback() applies them on the new thread, runs the callback between the
 * script server's enter and exit calls, then frees the record. A nonzero id means the handle still
 * has to be joined or detached, so start() sets it only on success and wait_to_finish() clears it.
 */
#include "core/os/thread.h"

#include "core/errors/error_macros.h"
#include "core/object/script_language.h"
#include "core/os/memory.h"
#include "core/string/ustring.h"

#if defined(__APPLE__)
#include <pthread/qos.h>
#else
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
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

// Low, normal and high give 17, 25 and 33. With -1, start() leaves the attributes without a class.
int Thread::qos_class_of(int32_t p_priority) {
	if (p_priority < PRIORITY_LOW || p_priority > PRIORITY_HIGH) {
		return -1;
	}
	return p_priority * 8 + 17;
}

int Thread::nice_offset_of(int32_t p_priority) {
	switch (p_priority) {
		case PRIORITY_LOW:
			return 10;
		case PRIORITY_NORMAL:
			return 0;
		case PRIORITY_HIGH:
			return -5;
		default:
			return NO_NICE_OFFSET;
	}
}

int Thread::nice_value_of(int32_t p_priority, int p_process_nice) {
	const int offset = nice_offset_of(p_priority);
	if (offset == NO_NICE_OFFSET) {
		return p_process_nice;
	}
	// The sum is clamped: process nice 15 with low priority gives 25, so 19; -18 with high gives
	// -23, so -20.
	const int value = p_process_nice + offset;
	return value < -20 ? -20 : (value > 19 ? 19 : value);
}

#if !defined(__APPLE__)
// Gives the calling thread the nice value of its priority. Failures (no right to raise it)
// leave the value the thread inherited.
static void thread_apply_priority(int32_t p_priority) {
	if (Thread::nice_offset_of(p_priority) == Thread::NO_NICE_OFFSET) {
		return;
	}
	// -1 is also a legal nice value, so only errno, cleared beforehand, tells a failure from a
	// real -1.
	errno = 0;
	const int process_nice = getpriority(PRIO_PROCESS, id_t(getpid()));
	if (process_nice == -1 && errno != 0) {
		return;
	}
	setpriority(PRIO_PROCESS, id_t(gettid()), Thread::nice_value_of(p_priority, process_nice));
}
#endif

void *Thread::thread_callback(void *p_record) {
	StartRecord *record = static_cast<StartRecord *>(p_record);
	// Set before any other code runs here, so get_caller_id() in the callback returns the ID that
	// start() reports instead of drawing a new one.
	caller_id = record->id;
#if !defined(__APPLE__)
	thread_apply_priority(record->priority);
#endif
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
	record->priority = p_settings.priority;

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
	// On success the record belongs to the new thread, which may already have freed it; from here
	// on only the failure branch may touch it.
	const int result = pthread_create(&handle, &attributes, &Thread::thread_callback, record);
	pthread_attr_destroy(&attributes);
	if (result != 0) {
		// The object stays idle: nothing runs, nothing to join.
		memdelete(record);
		handle = pthread_t{};
		FAIL_ALWAYS_V_MSG(UNASSIGNED_ID, "The platform refused to create the thread.");
	}
	// Taken from the local copy because the record may be gone by now.
	id = new_id;
	return id;
}

Thread::ID Thread::start(Callback p_callback, void *p_userdata) {
	return start(p_callback, p_userdata, Settings());
}

void Thread::wait_to_finish() {
	FAIL_IF_MSG(id == UNASSIGNED_ID, "Attempt of waiting to finish on a thread that was never started.");
	// A thread that joined itself would wait for its own end.
	FAIL_IF_MSG(id == get_caller_id(), "Threads can't wait to finish on themselves, another thread must wait.");
	if (pthread_join(handle, nullptr) != 0) {
		FAIL_ALWAYS_MSG("Thread::wait_to_finish() failed to join thread.");
	}
	// Clearing the ID lets start() accept the object again and keeps the destructor from detaching
	// a joined handle.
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

// The callback may outlive this object, so its userdata must not depend on the object's lifetime.
Thread::~Thread() {
	if (id != UNASSIGNED_ID) {
		pthread_detach(handle);
	}
}
