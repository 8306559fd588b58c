// CallQueue and MessageQueue: deferred calls stored in pages and run by flush.

#include "core/object/message_queue.h"

#include "core/errors/error_macros.h"
#include "core/object/callable_method_pointer.h"
#include "core/object/object.h"
#include "core/object/settings_hooks.h"
#include "core/os/thread.h"
#include "core/string/core_string_names.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

#include <cstdio>

struct CallQueue::QueuedMessage {
	Callable callable;
	uint16_t kind = 0;
	int16_t count = 0;

	QueuedMessage(const Callable &p_callable, uint16_t p_kind, int16_t p_count) :
		callable(p_callable), kind(p_kind), count(p_count) {}

	// The inline arguments right after the record.
	Variant *get_args() { return reinterpret_cast<Variant *>(this + 1); }
};

static_assert(sizeof(CallQueue::Page) == CallQueue::PAGE_SIZE_BYTES);

// The most arguments one message can carry within one page.
static constexpr int MAX_MESSAGE_ARGUMENTS = int((CallQueue::PAGE_SIZE_BYTES - sizeof(CallQueue::QueuedMessage)) / sizeof(Variant));
static_assert(alignof(CallQueue::QueuedMessage) <= 16 && sizeof(CallQueue::QueuedMessage) % alignof(Variant) == 0);

uint32_t CallQueue::_message_room(int p_argcount) {
	return uint32_t(sizeof(QueuedMessage)) + uint32_t(sizeof(Variant)) * uint32_t(p_argcount);
}

bool CallQueue::_needs_lock() const {
	return MessageQueue::thread_singleton != this;
}

// Holds the queue lock for a scope unless the calling thread owns the queue as its override.
class CallQueueLock {
	const Mutex &mutex;
	bool locked = false;

public:
	void lock() {
		if (owner_needs_lock) {
			mutex.lock();
			locked = true;
		}
	}
	void unlock() {
		if (locked) {
			mutex.unlock();
			locked = false;
		}
	}

	const bool owner_needs_lock;

	CallQueueLock(const Mutex &p_mutex, bool p_needs_lock) :
		mutex(p_mutex), owner_needs_lock(p_needs_lock) { lock(); }
	~CallQueueLock() { unlock(); }
};

bool CallQueue::_add_page() {
	if (pages_in_use == page_list.size()) {
		Page *page = page_allocator->alloc();
		if (page == nullptr) {
			return false;
		}
		page_list.push_back(page);
		page_fill.push_back(0);
		pages_taken.set(page_list.size());
	}
	page_fill[pages_in_use] = 0;
	pages_in_use++;
	return true;
}

uint32_t CallQueue::_message_advance(const QueuedMessage *p_message) {
	return (p_message->kind & MESSAGE_KIND_MASK) == MESSAGE_NOTIFICATION ? _message_room(0) : _message_room(p_message->count);
}

CallQueue::QueuedMessage *CallQueue::_reserve_message(uint32_t p_room, const Callable &p_callable, uint16_t p_kind, int16_t p_count) {
	if (page_list.is_empty() && !_add_page()) {
		return nullptr;
	}
	if (page_fill[pages_in_use - 1] + p_room > PAGE_SIZE_BYTES) {
		// The rest of the last page stays empty: a message never spans two pages.
		if (pages_in_use == page_limit || !_add_page()) {
			return nullptr;
		}
	}
	const uint32_t page = pages_in_use - 1;
	QueuedMessage *message = memnew_placement(&page_list[page]->data[page_fill[page]], QueuedMessage(p_callable, p_kind, p_count));
	page_fill[page] += p_room;
	messages_queued.set();
	return message;
}

// A push the page limit refused: its line on standard error, then the queue's report (taken
// after the lock is given back, as the report locks on its own).
static Error call_queue_out_of_memory(CallQueue *p_queue, CallQueueLock &p_lock, const String &p_line) {
	fputs(p_line.utf8().get_data(), stderr);
	p_lock.unlock();
	p_queue->statistics();
	return ERR_OUT_OF_MEMORY;
}

Error CallQueue::push_callablep(const Callable &p_callable, const Variant **p_args, int p_argcount, bool p_show_error) {
	FAIL_IF_V(p_argcount < 0, ERR_INVALID_PARAMETER);
	if (p_argcount > MAX_MESSAGE_ARGUMENTS) { // Its room would exceed one page.
		PRINT_ERROR("Message is too large to fit on a page (" + itos(PAGE_SIZE_BYTES) + " bytes), consider passing less arguments.");
		return ERR_INVALID_PARAMETER;
	}

	uint16_t kind = MESSAGE_CALL;
	if (p_show_error) {
		kind |= MESSAGE_FLAG_SHOW_ERROR;
	}
	// A callable with no object, such as a static method. A method pointer knows without
	// looking its object up: a member one has an object (alive or gone), a static one none.
	const CallableCustomMethodPointerBase *method_pointer = CallableCustomMethodPointerBase::get_from(p_callable);
	if (method_pointer != nullptr ? !method_pointer->has_object() : (p_callable.get_object_id().is_null() && p_callable.is_valid())) {
		kind |= MESSAGE_FLAG_TARGETLESS_OK;
	}

	CallQueueLock lock(queue_lock, _needs_lock());
	QueuedMessage *message = _reserve_message(_message_room(p_argcount), p_callable, kind, int16_t(p_argcount));
	if (message == nullptr) {
		return call_queue_out_of_memory(this, lock, vformat("Failed method: %s. Message queue out of memory. %s\n", String(p_callable), overflow_text));
	}
	Variant *args = message->get_args();
	for (int i = 0; i < p_argcount; i++) {
		memnew_placement(&args[i], Variant(*p_args[i]));
	}
	return OK;
}

Error CallQueue::push_callp(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error) {
	return push_callablep(Callable(p_id, p_method), p_args, p_argcount, p_show_error);
}

Error CallQueue::push_callp(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error) {
	FAIL_IF_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_callp(p_object->get_instance_id(), p_method, p_args, p_argcount, p_show_error);
}

// The largest notification number a queued message carries (it travels in 16 bits).
static constexpr int MAX_QUEUED_NOTIFICATION = INT16_MAX;

Error CallQueue::push_notification(ObjectID p_id, int p_notification) {
	FAIL_IF_V(p_notification < 0, ERR_INVALID_PARAMETER);
	// A larger number would arrive as another notification.
	FAIL_IF_V(p_notification > MAX_QUEUED_NOTIFICATION, ERR_INVALID_PARAMETER);

	CallQueueLock lock(queue_lock, _needs_lock());
	// The method name is never called: the callable only carries the target's id.
	QueuedMessage *message = _reserve_message(_message_room(0), Callable(p_id, CoreStringNames::get_singleton().notification), MESSAGE_NOTIFICATION, int16_t(p_notification));
	if (message == nullptr) {
		return call_queue_out_of_memory(this, lock, vformat("Failed notification: %d target ID: %s. Message queue out of memory. %s\n", p_notification, itos(int64_t(uint64_t(p_id))), overflow_text));
	}
	return OK;
}

Error CallQueue::push_notification(Object *p_object, int p_notification) {
	FAIL_IF_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_notification(p_object->get_instance_id(), p_notification);
}

Error CallQueue::push_set(ObjectID p_id, const StringName &p_property, const Variant &p_value) {
	CallQueueLock lock(queue_lock, _needs_lock());
	QueuedMessage *message = _reserve_message(_message_room(1), Callable(p_id, p_property), MESSAGE_SET, 1);
	if (message == nullptr) {
		const Object *target = ObjectDB::get_instance(p_id);
		const String class_name = target ? target->get_class() : String();
		return call_queue_out_of_memory(this, lock, vformat("Failed set: %s: %s target ID: %s. Message queue out of memory. %s\n", class_name, String(p_property), itos(int64_t(uint64_t(p_id))), overflow_text));
	}
	memnew_placement(message->get_args(), Variant(p_value));
	return OK;
}

Error CallQueue::push_set(Object *p_object, const StringName &p_property, const Variant &p_value) {
	FAIL_IF_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_set(p_object->get_instance_id(), p_property, p_value);
}

void CallQueue::_call_function(QueuedMessage *p_message, FoundTarget &r_found) {
	const Variant *argptrs[MAX_MESSAGE_ARGUMENTS];
	Variant *args = p_message->get_args();
	for (int i = 0; i < p_message->count; i++) {
		argptrs[i] = &args[i];
	}
	Callable::CallError ce;
	Variant ret;
	// A method pointer is checked and called with one look-up of its object at most: none when
	// the previous call found the same object and no object has left the table since. Any
	// other callable runs when its target resolves or it needs none.
	if (const CallableCustomMethodPointerBase *method_pointer = CallableCustomMethodPointerBase::get_from(p_message->callable)) {
		const uint64_t id = uint64_t(method_pointer->get_target_id());
		if (!method_pointer->has_object()) {
			method_pointer->call_if_alive(argptrs, p_message->count, ret, ce);
		} else if (id == r_found.id && id != 0 && ObjectDB::get_release_count() == r_found.released) {
			method_pointer->call_found(argptrs, p_message->count, ret, ce);
		} else {
			Object *target = nullptr;
			const uint64_t released = ObjectDB::get_instances(&id, 1, &target);
			if (target == nullptr) {
				return;
			}
			r_found.id = id;
			r_found.released = released;
			method_pointer->call_found(argptrs, p_message->count, ret, ce);
		}
	} else if (p_message->callable.get_object() != nullptr || (p_message->kind & MESSAGE_FLAG_TARGETLESS_OK)) {
		p_message->callable.callp(argptrs, p_message->count, ret, ce);
	} else {
		return;
	}
	if ((p_message->kind & MESSAGE_FLAG_SHOW_ERROR) && ce.error != Callable::CallError::CALL_OK) {
		PRINT_ERROR("Error calling deferred method: " + Variant::get_callable_error_text(p_message->callable, argptrs, p_message->count, ce) + ".");
	}
}

void CallQueue::_run_message(QueuedMessage *p_message, FoundTarget &r_found) {
	const uint32_t kind = p_message->kind & MESSAGE_KIND_MASK;
	if (kind == MESSAGE_CALL) {
		_call_function(p_message, r_found);
		return;
	}
	// A message whose target is gone is dropped.
	Object *target = p_message->callable.get_object();
	switch (kind) {
		case MESSAGE_NOTIFICATION:
			if (target != nullptr) {
				target->notification(p_message->count);
			}
			break;
		case MESSAGE_SET:
			if (target != nullptr) {
				target->set(p_message->callable.get_method(), p_message->get_args()[0]);
			}
			break;
		default:
			break;
	}
}

void CallQueue::_destroy_message(QueuedMessage *p_message) {
	Variant *args = p_message->get_args();
	const int inline_count = (p_message->kind & MESSAGE_KIND_MASK) == MESSAGE_NOTIFICATION ? 0 : p_message->count;
	for (int i = 0; i < inline_count; i++) {
		args[i].~Variant();
	}
	p_message->~QueuedMessage();
}

Error CallQueue::flush() {
	CallQueueLock lock(queue_lock, _needs_lock());
	if (page_list.is_empty()) {
		return OK; // Never used.
	}
	if (is_flushing) {
		return ERR_BUSY;
	}
	is_flushing = true;
	flush_thread = Thread::get_caller_id();

	// The messages are run in runs: what a page holds when the lock is taken is run without
	// the lock, then the bounds are read again, so that what the calls (or other threads)
	// push meanwhile runs in this flush too, after everything pushed before it. Pushes only
	// write past the bound that was read; a page never moves once taken.
	uint32_t page_index = 0;
	uint32_t offset = 0;
	FoundTarget found;
	while (true) {
		const Page *page = page_list[page_index];
		const uint32_t end = page_fill[page_index];
		flush_page = page_index;
		flush_claimed = end;
		lock.unlock();

		while (offset < end) {
			QueuedMessage *message = reinterpret_cast<QueuedMessage *>(const_cast<uint8_t *>(&page->data[offset]));
			flush_offset = offset;
			offset += _message_advance(message);
			_run_message(message, found);
			_destroy_message(message);
		}

		lock.lock();
		if (page_fill[page_index] > offset) {
			continue; // More arrived on this page.
		}
		if (page_index + 1 < pages_in_use) {
			page_index++;
			offset = 0;
			continue;
		}
		break;
	}

	page_fill[0] = 0;
	pages_in_use = 1;
	messages_queued.clear();
	is_flushing = false;
	return OK;
}

void CallQueue::clear() {
	CallQueueLock lock(queue_lock, _needs_lock());
	// The messages a flush is running are its own to destroy.
	FAIL_IF(is_flushing);
	if (page_list.is_empty()) {
		return;
	}
	for (uint32_t i = 0; i < pages_in_use; i++) {
		uint32_t offset = 0;
		while (offset < page_fill[i]) {
			QueuedMessage *message = reinterpret_cast<QueuedMessage *>(&page_list[i]->data[offset]);
			offset += _message_advance(message);
			_destroy_message(message);
		}
	}
	pages_in_use = 1;
	page_fill[0] = 0;
	messages_queued.clear();
}

// Counts of one kind of queued message by key, in the order the keys were first met.
template <typename K>
struct CallQueueTally {
	LocalVector<K> keys;
	LocalVector<int> counts;

	void add(const K &p_key) {
		uint32_t found = 0;
		while (found < keys.size() && !(keys[found] == p_key)) {
			found++;
		}
		if (found == keys.size()) {
			keys.push_back(p_key);
			counts.push_back(0);
		}
		counts[found]++;
	}
};

void CallQueue::statistics() {
	CallQueueLock lock(queue_lock, _needs_lock());
	CallQueueTally<StringName> sets;
	CallQueueTally<Callable> calls;
	CallQueueTally<int> notifications;
	int null_count = 0;

	// A flush has destroyed the messages before its position, and is running those up to the
	// end of its run: the flushing thread itself (a call it runs overflowed the queue) knows
	// its message; another thread starts after the run.
	uint32_t first_page = 0;
	uint32_t first_offset = 0;
	if (is_flushing) {
		first_page = flush_page;
		first_offset = flush_thread == Thread::get_caller_id() ? flush_offset : flush_claimed;
	}
	for (uint32_t i = first_page; i < pages_in_use; i++) {
		uint32_t offset = i == first_page ? first_offset : 0;
		while (offset < page_fill[i]) {
			QueuedMessage *message = reinterpret_cast<QueuedMessage *>(&page_list[i]->data[offset]);
			offset += _message_advance(message);
			const bool resolves = message->callable.get_object() != nullptr;
			const uint32_t kind = message->kind & MESSAGE_KIND_MASK;
			if (kind == MESSAGE_CALL && (resolves || (message->kind & MESSAGE_FLAG_TARGETLESS_OK))) {
				calls.add(message->callable);
			} else if (kind == MESSAGE_NOTIFICATION && resolves) {
				notifications.add(message->count);
			} else if (kind == MESSAGE_SET && resolves) {
				sets.add(message->callable.get_method());
			} else {
				fprintf(stdout, "Object was deleted while awaiting a callback.\n");
				null_count++;
			}
		}
	}

	fprintf(stdout, "TOTAL PAGES: %d (%d bytes).\n", int(pages_in_use), int(pages_in_use * PAGE_SIZE_BYTES));
	fprintf(stdout, "NULL count: %d.\n", null_count);
	for (uint32_t i = 0; i < sets.keys.size(); i++) {
		fprintf(stdout, "SET %s: %d.\n", String(sets.keys[i]).utf8().get_data(), sets.counts[i]);
	}
	for (uint32_t i = 0; i < calls.keys.size(); i++) {
		fprintf(stdout, "CALL %s: %d.\n", String(calls.keys[i]).utf8().get_data(), calls.counts[i]);
	}
	for (uint32_t i = 0; i < notifications.keys.size(); i++) {
		fprintf(stdout, "NOTIFY %d: %d.\n", notifications.keys[i], notifications.counts[i]);
	}
	fflush(stdout);
}

bool CallQueue::has_messages() const {
	return messages_queued.is_set();
}

int CallQueue::get_max_buffer_usage() const {
	return int(pages_taken.get() * PAGE_SIZE_BYTES);
}

CallQueue::CallQueue(PagedAllocator<Page, true> *p_allocator, uint32_t p_page_limit, const String &p_overflow_text) :
	page_limit(p_page_limit), overflow_text(p_overflow_text) {
	if (p_allocator != nullptr) {
		page_allocator = p_allocator;
	} else {
		page_allocator = memnew((PagedAllocator<Page, true>));
		page_allocator->configure(16);
		owns_allocator = true;
	}
}

CallQueue::~CallQueue() {
	clear();
	for (Page *page : page_list) {
		page_allocator->free(page);
	}
	if (owns_allocator) {
		memdelete(page_allocator);
	}
}

/*************************************************************************/
/*  MessageQueue                                                         */
/*************************************************************************/

CallQueue *MessageQueue::get_singleton() {
	return thread_singleton != nullptr ? thread_singleton : main_singleton;
}

void MessageQueue::set_thread_singleton_override(CallQueue *p_thread_singleton) {
	thread_singleton = p_thread_singleton;
}

// The main queue's size in 4096-byte pages: the project setting
// "memory/limits/message_queue/max_size_mb" (declared here, 32 MB by default) when the project
// settings exist. Values below 1 MB count as 1 MB, and sizes are capped at 1 TB so the page
// count stays a 32-bit number.
static uint32_t message_queue_main_page_limit() {
	const int64_t mb = SettingsHooks::global_def_or(PropertyInfo(Variant::INT, "memory/limits/message_queue/max_size_mb", PROPERTY_HINT_RANGE, "1,512,1,or_greater"), 32, true, 32);
	return uint32_t(CLAMP(mb, int64_t(1), int64_t(1) << 20)) * 256;
}

MessageQueue::MessageQueue() :
	CallQueue(nullptr, message_queue_main_page_limit(), "Message queue out of memory. Try increasing 'memory/limits/message_queue/max_size_mb' in project settings.") {
	if (main_singleton != nullptr) {
		PRINT_ERROR("A MessageQueue singleton already exists.");
		return;
	}
	main_singleton = this;
}

MessageQueue::~MessageQueue() {
	if (main_singleton == this) {
		main_singleton = nullptr;
	}
}
