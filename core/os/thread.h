#pragma once

// Thread: the owner of one native thread. Every thread of the process has a 64-bit ID (threads
// not started here get one on their first get_caller_id()); the main thread's ID is 1, the
// others come from one counter whose first value is 2. One owner starts and joins a Thread
// object; the object is not itself synchronised.
//
//   Thread worker;
//   worker.start(&work, &data);    // returns the new thread's ID
//   worker.wait_to_finish();
//
// The per-thread safe-for-nodes flag tells the scene layer whether the calling thread may work
// on the scene tree; false in every new thread.

#include "core/errors/error_list.h"
#include "core/typedefs.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

class String;

class Thread {
public:
	typedef void (*Callback)(void *p_userdata);
	typedef uint64_t ID;

	static constexpr ID UNASSIGNED_ID = 0;
	static constexpr ID MAIN_ID = 1;

	enum Priority : int32_t {
		PRIORITY_LOW = 0,
		PRIORITY_NORMAL = 1,
		PRIORITY_HIGH = 2,
	};

	struct Settings {
		Priority priority = PRIORITY_NORMAL;
		uint64_t stack_size = 0; // 0: the platform's default.
	};

private:
	struct StartRecord {
		Callback callback = nullptr;
		void *userdata = nullptr;
		ID id = UNASSIGNED_ID;
		int32_t priority = PRIORITY_NORMAL;
	};

	static inline std::atomic<ID> id_counter{ MAIN_ID };
	static inline thread_local ID caller_id = UNASSIGNED_ID;

	ID id = UNASSIGNED_ID;
	pthread_t handle{};

	static void *thread_callback(void *p_record);
	static ID _new_id() { return id_counter.fetch_add(1) + 1; }

public:
	// Starts the thread; its ID, or UNASSIGNED_ID when refused (already started, or the
	// platform could not create the thread).
	ID start(Callback p_callback, void *p_userdata, const Settings &p_settings);
	ID start(Callback p_callback, void *p_userdata);
	// Joins the thread; refused (with a report) for a never-started thread and from the thread
	// itself. After a join the object may be started again.
	void wait_to_finish();

	ID get_id() const { return id; }
	bool is_started() const { return id != UNASSIGNED_ID; }

	// Names the calling thread; ERR_INVALID_PARAMETER when the platform refuses the name.
	static Error set_name(const String &p_name);

	_ALWAYS_INLINE_ static ID get_caller_id() {
		if (unlikely(caller_id == UNASSIGNED_ID)) {
			caller_id = _new_id();
		}
		return caller_id;
	}
	_ALWAYS_INLINE_ static bool is_main_thread() { return get_caller_id() == MAIN_ID; }
	static void claim_main_id() { caller_id = MAIN_ID; }
	static void release_main_id() { caller_id = _new_id(); }

	// The quality-of-service class value a priority maps to (priority * 8 + 17), or -1 for a
	// priority outside the three named ones. Applied on macOS only.
	static int qos_class_of(int32_t p_priority);
	// Elsewhere a priority is a nice value relative to the process's own (that of its first
	// thread): +10 low, 0 normal, -5 high; NO_NICE_OFFSET for other priorities, which keep
	// the creator's value. The new thread sets it on itself before its callback runs; a raise
	// the process has no right to make fails quietly and the thread runs at the value it got.
	static constexpr int NO_NICE_OFFSET = 1000;
	static int nice_offset_of(int32_t p_priority);
	// The nice value a priority gives, within the system's range -20..19.
	static int nice_value_of(int32_t p_priority, int p_process_nice);

	Thread() = default;
	Thread(const Thread &) = delete;
	Thread &operator=(const Thread &) = delete;
	// A started thread is detached: it runs on and releases its resources when it ends.
	~Thread();
};

// Called once by the POSIX OS layer while it sets up its core services; nothing to do here.
void init_thread_posix();

// The calling thread's safe-for-nodes flag. No lock: the flag is per thread.
bool is_current_thread_safe_for_nodes();
void set_current_thread_safe_for_nodes(bool p_safe);
