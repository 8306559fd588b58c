#pragma once

// CallQueue: deferred calls of callables, stored back to back with copies of their arguments in
// 4096-byte pages and run in push order by `flush`. MessageQueue is the main thread's queue
// (one per process, `main_singleton`); a thread may install a queue of its own as its override
// (`thread_singleton`), and then collects its deferred calls there and uses it without locking.
// Pushes, flushes and clears on a queue shared between threads serialise on its recursive lock;
// a flush runs what a page holds with the lock released, then looks again, so a call (or another
// thread) may push more work into the same flush.
//
//   MessageQueue::get_singleton()->push_callablep(callable, argptrs, argcount, true);
//   MessageQueue::get_singleton()->flush(); // runs it, at a fixed point of the frame

#include "core/errors/error_list.h"
#include "core/object/object_id.h"
#include "core/os/mutex.h"
#include "core/string/ustring.h"
#include "core/templates/local_vector.h"
#include "core/templates/paged_allocator.h"
#include "core/templates/safe_refcount.h"

class Callable;
class Object;
class StringName;
class Variant;

class CallQueue {
public:
	enum {
		PAGE_SIZE_BYTES = 4096,
	};

	struct Page {
		alignas(16) uint8_t data[PAGE_SIZE_BYTES];
	};

	/// Without an allocator the queue makes (and later destroys) its own. At most
	/// `p_page_limit` pages are in use at once; `p_overflow_text` ends every out-of-memory line.
	CallQueue(PagedAllocator<Page, true> *p_allocator = nullptr, uint32_t p_page_limit = 8192, const String &p_overflow_text = String());
	virtual ~CallQueue();

	/// Queues a call with copies of the callable and the arguments. A call too large for one
	/// page is refused (ERR_INVALID_PARAMETER), and a full queue refuses with ERR_OUT_OF_MEMORY
	/// after writing its statistics. `p_show_error`: a failed call is reported when it runs.
	Error push_callablep(const Callable &p_callable, const Variant **p_args, int p_argcount, bool p_show_error = false);

	/// Queues a call of the object's method (by id, or by the object's id).
	Error push_callp(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error = false);
	Error push_callp(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error = false);
	/// Queues a notification (0 to 32767; anything else is refused with ERR_INVALID_PARAMETER),
	/// sent in forward order at flush when the object still exists.
	Error push_notification(ObjectID p_id, int p_notification);
	Error push_notification(Object *p_object, int p_notification);
	/// Queues setting a property to a copy of the value, done at flush when the object still
	/// exists.
	Error push_set(ObjectID p_id, const StringName &p_property, const Variant &p_value);
	Error push_set(Object *p_object, const StringName &p_property, const Variant &p_value);

	/// Runs every queued call in push order, including those pushed while it runs. Calls whose
	/// object is gone are dropped. ERR_BUSY when the queue is already being flushed.
	Error flush();
	/// Drops every queued call without running it; refused while a flush runs.
	void clear();
	/// Writes the pages in use and the queued calls, counted by callable, to standard output.
	void statistics();

	/// Whether any call is queued (until the flush that runs it ends). Takes no lock: safe
	/// while other threads push.
	bool has_messages() const;
	/// The bytes of every page ever taken (the high-water mark). Takes no lock: safe while
	/// other threads push.
	int get_max_buffer_usage() const;
	/// The most pages the queue may have in use at once.
	uint32_t get_page_limit() const { return page_limit; }

	CallQueue(const CallQueue &) = delete;
	CallQueue &operator=(const CallQueue &) = delete;

	// One queued message; `count` argument Variants follow it in the page.
	struct QueuedMessage;

private:
	enum {
		MESSAGE_CALL = 0,
		MESSAGE_NOTIFICATION = 1,
		MESSAGE_SET = 2,
		MESSAGE_KIND_MASK = 0x1FFF,
		MESSAGE_FLAG_TARGETLESS_OK = 0x2000,
		MESSAGE_FLAG_SHOW_ERROR = 0x4000,
	};

	Mutex queue_lock;
	PagedAllocator<Page, true> *page_allocator = nullptr;
	bool owns_allocator = false;
	LocalVector<Page *> page_list;
	LocalVector<uint32_t> page_fill;
	uint32_t page_limit = 0;
	uint32_t pages_in_use = 0;
	bool is_flushing = false;
	// While flushing: the flushing thread, the page it is on, the end of the run it took from
	// that page (under the lock) and the message it is running (its own, written unlocked).
	uint64_t flush_thread = 0;
	uint32_t flush_page = 0;
	uint32_t flush_claimed = 0;
	uint32_t flush_offset = 0;
	// What the lock-free queries read: the page tables above move when they grow.
	SafeFlag messages_queued;
	SafeNumeric<uint32_t> pages_taken;
	String overflow_text;

	// The calling thread uses its own override queue without the lock.
	bool _needs_lock() const;
	// Puts one more page in use, taking a new one from the allocator when all are in use.
	bool _add_page();
	static uint32_t _message_room(int p_argcount);
	// The bytes a queued message takes (a notification carries no Variants).
	static uint32_t _message_advance(const QueuedMessage *p_message);
	// A message of `p_room` bytes made at the end of the pages in use (taking a page when
	// needed), its inline Variants still to be made; null when the page limit is reached. The
	// caller holds the lock.
	QueuedMessage *_reserve_message(uint32_t p_room, const Callable &p_callable, uint16_t p_kind, int16_t p_count);
	// The object a flush last found for a method-pointer call: its id, and the object table's
	// release count when it was found there (while that has not moved, it is still there).
	struct FoundTarget {
		uint64_t id = 0;
		uint64_t released = 0;
	};
	void _call_function(QueuedMessage *p_message, FoundTarget &r_found);
	// Runs one message by its kind; a message whose target is gone is dropped.
	void _run_message(QueuedMessage *p_message, FoundTarget &r_found);
	void _destroy_message(QueuedMessage *p_message);
};

/// The main deferred-call queue, made once at start-up.
class MessageQueue : public CallQueue {
public:
	/// The main queue; null before it is made and after it is destroyed.
	static inline MessageQueue *main_singleton = nullptr;
	/// The calling thread's override queue; null unless the thread installed one.
	static inline thread_local CallQueue *thread_singleton = nullptr;

	/// The calling thread's override queue when set, else the main queue.
	static CallQueue *get_singleton();
	/// Installs (or, with null, removes) the calling thread's override queue.
	static void set_thread_singleton_override(CallQueue *p_thread_singleton);

	/// Becomes the main queue unless one exists already (then reports and stays aside). Its
	/// size is the project setting "memory/limits/message_queue/max_size_mb" (declared here).
	MessageQueue();
	~MessageQueue() override;
};
