// CallQueue and MessageQueue: deferred calls stored in pages and run by flush.

#include "core/object/message_queue.h"

#include "core/errors/error_macros.h"
#include "core/object/object.h"
#include "core/object/settings_hooks.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

#include <cstdio>

struct CallQueue::QueuedMessage {
	Callable callable;
	uint16_t kind = 0;
	int16_t count = 0;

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

CallQueue::QueuedMessage *CallQueue::_reserve_message(uint32_t p_room) {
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
	QueuedMessage *message = memnew_placement(&page_list[page]->data[page_fill[page]], QueuedMessage);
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

	CallQueueLock lock(queue_lock, _needs_lock());
	QueuedMessage *message = _reserve_message(_message_room(p_argcount));
	if (message == nullptr) {
		return call_queue_out_of_memory(this, lock, vformat("Failed method: %s. Message queue out of memory. %s\n", String(p_callable), overflow_text));
	}
	message->callable = p_callable;
	message->kind = MESSAGE_CALL;
	if (p_show_error) {
		message->kind |= MESSAGE_FLAG_SHOW_ERROR;
	}
	if (p_callable.get_object_id().is_null() && p_callable.is_valid()) {
		message->kind |= MESSAGE_FLAG_TARGETLESS_OK; // A callable with no object, such as a static method.
	}
	message->count = int16_t(p_argcount);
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
	QueuedMessage *message = _reserve_message(_message_room(0));
	if (message == nullptr) {
		return call_queue_out_of_memory(this, lock, vformat("Failed notification: %d target ID: %s. Message queue out of memory. %s\n", p_notification, itos(int64_t(uint64_t(p_id))), overflow_text));
	}
	// The method name is never called: the callable only carries the target's id.
	message->callable = Callable(p_id, StringName("notification"));
	message->kind = MESSAGE_NOTIFICATION;
	message->count = int16_t(p_notification);
	return OK;
}

Error CallQueue::push_notification(Object *p_object, int p_notification) {
	FAIL_IF_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_notification(p_object->get_instance_id(), p_notification);
}

Error CallQueue::push_set(ObjectID p_id, const StringName &p_property, const Variant &p_value) {
	CallQueueLock lock(queue_lock, _needs_lock());
	QueuedMessage *message = _reserve_message(_message_room(1));
	if (message == nullptr) {
		const Object *target = ObjectDB::get_instance(p_id);
		const String class_name = target ? target->get_class() : String();
		return call_queue_out_of_memory(this, lock, vformat("Failed set: %s: %s target ID: %s. Message queue out of memory. %s\n", class_name, String(p_property), itos(int64_t(uint64_t(p_id))), overflow_text));
	}
	message->callable = Callable(p_id, p_property);
	message->kind = MESSAGE_SET;
	message->count = 1;
	memnew_placement(message->get_args(), Variant(p_value));
	return OK;
}

Error CallQueue::push_set(Object *p_object, const StringName &p_property, const Variant &p_value) {
	FAIL_IF_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_set(p_object->get_instance_id(), p_property, p_value);
}

void CallQueue::_call_function(QueuedMessage *p_message) {
	const Variant *argptrs[MAX_MESSAGE_ARGUMENTS];
	Variant *args = p_message->get_args();
	for (int i = 0; i < p_message->count; i++) {
		argptrs[i] = &args[i];
	}
	Callable::CallError ce;
	Variant ret;
	p_message->callable.callp(argptrs, p_message->count, ret, ce);
	if ((p_message->kind & MESSAGE_FLAG_SHOW_ERROR) && ce.error != Callable::CallError::CALL_OK) {
		PRINT_ERROR("Error calling deferred method: " + Variant::get_callable_error_text(p_message->callable, argptrs, p_message->count, ce) + ".");
	}
}

void CallQueue::_run_message(QueuedMessage *p_message, Object *p_target) {
	switch (p_message->kind & MESSAGE_KIND_MASK) {
		case MESSAGE_CALL:
			if (p_target != nullptr || (p_message->kind & MESSAGE_FLAG_TARGETLESS_OK)) {
				_call_function(p_message);
			}
			break;
		case MESSAGE_NOTIFICATION:
			if (p_target != nullptr) {
				p_target->notification(p_message->count);
			}
			break;
		case MESSAGE_SET:
			if (p_target != nullptr) {
				p_target->set(p_message->callable.get_method(), p_message->get_args()[0]);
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

	uint32_t page_index = 0;
	uint32_t offset = 0;
	// Both bounds are read anew on every pass: the calls run unlocked and may push more.
	while (page_index < pages_in_use && offset < page_fill[page_index]) {
		QueuedMessage *message = reinterpret_cast<QueuedMessage *>(&page_list[page_index]->data[offset]);
		const uint32_t advance = _message_advance(message);
		// Resolved under the lock; a message whose target is gone is dropped.
		Object *target = message->callable.get_object();
		lock.unlock();

		_run_message(message, target);
		_destroy_message(message);

		lock.lock();
		if (offset + advance == page_fill[page_index]) {
			page_index++;
			offset = 0;
		} else {
			offset += advance;
		}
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

	for (uint32_t i = 0; i < pages_in_use; i++) {
		uint32_t offset = 0;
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
