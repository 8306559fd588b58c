// The interned-name table: 65,536 bucket chains of records drawn from a pool of pages. Adding,
// unlinking and recycling records take one plain mutex; finding a text that is already interned
// walks the chain without it (see _find_unlocked). Reports and prints are made after the mutex
// is released, so an error or print handler that makes names cannot deadlock on it.

#include "core/string/string_name.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/templates/local_vector.h"
#include "core/variant/variant.h"

#include <cstring>

static_assert(sizeof(StringName::_Data) == 40, "Records are packed for the paged pool.");

namespace {

constexpr uint32_t STRING_TABLE_BITS = 16;
constexpr uint32_t STRING_TABLE_LEN = 1u << STRING_TABLE_BITS;
constexpr uint32_t STRING_TABLE_MASK = STRING_TABLE_LEN - 1;

constexpr uint32_t STRING_RECORDS_PER_PAGE = 256;

// Records are made once, in pages that are never released, and recycled through a free list
// (linked by `prev`, under the mutex): a lookup without the lock may still be reading a record
// that was released meanwhile, which must stay a record with valid atomic fields.
struct Table {
	std::atomic<StringName::_Data *> table[STRING_TABLE_LEN] = {};
	BinaryMutex mutex;
	StringName::_Data *free_records = nullptr;
	// Every page, so that the records stay reachable for the whole run (never freed).
	void **pages = nullptr;
	uint32_t page_count = 0;

	// An unused record (count 0, empty name); null when the heap refuses a page. Mutex held.
	StringName::_Data *take_record() {
		if (free_records == nullptr) {
			void **grown = static_cast<void **>(Memory::realloc_static(pages, sizeof(void *) * (page_count + 1)));
			FAIL_IF_NULL_V_MSG(grown, nullptr, "Out of memory for a page of interned names.");
			pages = grown;
			void *page = Memory::alloc_static(sizeof(StringName::_Data) * STRING_RECORDS_PER_PAGE);
			FAIL_IF_NULL_V_MSG(page, nullptr, "Out of memory for a page of interned names.");
			pages[page_count++] = page;
			StringName::_Data *records = static_cast<StringName::_Data *>(page);
			for (uint32_t i = 0; i < STRING_RECORDS_PER_PAGE; i++) {
				memnew_placement(&records[i], StringName::_Data);
				records[i].prev = free_records;
				free_records = &records[i];
			}
		}
		StringName::_Data *d = free_records;
		free_records = d->prev;
		d->prev = nullptr;
		return d;
	}
	// Back to the free list: drops the text; the atomic fields stay readable. Mutex held.
	void give_back(StringName::_Data *p_record) {
		p_record->name = String();
		p_record->prev = free_records;
		free_records = p_record;
	}
};

Table &_table() {
	static Table table;
	return table;
}

// The text of a record equals the C string read as Latin-1 (bytes as unsigned values), the
// way the record of a C string was made. Eight characters at a time without a branch each, so
// the usual case, a match, runs straight through.
bool _equals_latin1(const String &p_text, const char *p_cstr, size_t p_len) {
	if (size_t(p_text.length()) != p_len) {
		return false;
	}
	const char32_t *chars = p_text.get_data();
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p_cstr);
	size_t i = 0;
	for (; i + 8 <= p_len; i += 8) {
		uint32_t diff = 0;
		for (size_t k = 0; k < 8; k++) {
			diff |= uint32_t(chars[i + k]) ^ uint32_t(bytes[i + k]);
		}
		if (diff != 0) {
			return false;
		}
	}
	uint32_t diff = 0;
	for (; i < p_len; i++) {
		diff |= uint32_t(chars[i]) ^ uint32_t(bytes[i]);
	}
	return diff == 0;
}

String _orphan_line(const String &p_name, uint32_t p_static_refs, uint32_t p_refcount) {
	return vformat("Orphan StringName: %s (static: %d, total: %d)", p_name, int(p_static_refs), int(p_refcount));
}

} // namespace

void StringName::setup() {
	FAIL_IF(configured);
	Table &t = _table();
	MutexLock lock(t.mutex);
	for (uint32_t i = 0; i < STRING_TABLE_LEN; i++) {
		t.table[i].store(nullptr, std::memory_order_release);
	}
	configured = true;
}

void StringName::cleanup() {
	Table &t = _table();
	LocalVector<String> orphan_lines;
	uint32_t orphan_count = 0;
	const bool verbose_stdout = OS::get_singleton() && OS::get_singleton()->is_stdout_verbose();
	{
		MutexLock lock(t.mutex);
		for (uint32_t i = 0; i < STRING_TABLE_LEN; i++) {
			while (_Data *d = t.table[i].load(std::memory_order_relaxed)) {
				const uint32_t static_refs = d->static_refs.get();
				const uint32_t refcount = d->refcount.get();
				if (static_refs != refcount) {
					orphan_count++;
					if (verbose_stdout) {
						orphan_lines.push_back(_orphan_line(d->name, static_refs, refcount));
					}
				}
				t.table[i].store(d->next.load(std::memory_order_relaxed), std::memory_order_release);
				// Names still alive keep their record (they are dropped without touching the
				// table); only unused records are recycled.
				if (refcount == 0) {
					t.give_back(d);
				}
			}
		}
		configured = false;
	}
	for (const String &line : orphan_lines) {
		print_line(line);
	}
	if (orphan_count > 0 && is_print_verbose_enabled()) {
		print_line(vformat("StringName: %d unclaimed string names at exit.", int(orphan_count)));
	}
}

bool StringName::is_configured() {
	return configured;
}

uint32_t StringName::get_empty_hash() {
	static const uint32_t empty_hash = String().hash();
	return empty_hash;
}

StringName::_Data *StringName::_insert_locked(const String &p_name, uint32_t p_hash, bool p_static) {
	Table &t = _table();
	_Data *d = t.take_record();
	if (!d) {
		return nullptr; // Already reported.
	}
	// The text and the hash are in place before the count leaves 0 (a release store): a lookup
	// that takes a reference to the record sees them.
	d->name = p_name;
	d->hash.store(p_hash, std::memory_order_relaxed);
	d->static_refs.set(p_static ? 1 : 0);
	d->refcount.init(1);
	const uint32_t idx = p_hash & STRING_TABLE_MASK;
	_Data *head = t.table[idx].load(std::memory_order_relaxed);
	d->next.store(head, std::memory_order_relaxed);
	d->prev = nullptr;
	if (head) {
		head->prev = d;
	}
	t.table[idx].store(d, std::memory_order_release);
	return d;
}

// The chain walk of lookups that take no lock. Writers change a chain only under the mutex and
// publish with release stores; a record met here may meanwhile have been unlinked or even
// recycled for another text, so only its atomic fields are read until a reference is taken
// (which fails on an unused record, count 0), and the text is compared only then. Any doubt
// (a reference to a record that turned out to hold another text, a dying record, a long walk)
// gives null, and the caller goes on under the lock, which decides for certain. Null also for a
// text that is not interned.
template <typename Matches>
StringName::_Data *StringName::_find_unlocked(uint32_t p_hash, const Matches &p_matches) {
	constexpr int MAX_STEPS = 16; // A chain is about one record long.
	Table &t = _table();
	_Data *d = t.table[p_hash & STRING_TABLE_MASK].load(std::memory_order_acquire);
	for (int step = 0; d && step < MAX_STEPS; step++) {
		if (d->hash.load(std::memory_order_relaxed) == p_hash) {
			if (!d->refcount.ref()) {
				return nullptr;
			}
			if (likely(p_matches(d->name))) {
				return d;
			}
			StringName dropped; // Recycled for another text: give the reference back.
			dropped._data = d;
			return nullptr;
		}
		d = d->next.load(std::memory_order_acquire);
	}
	return nullptr;
}

StringName::_Data *StringName::_intern_latin1(const char *p_name, bool p_static) {
	size_t len = 0;
	const uint32_t hash = String::hash_measured(p_name, len);
	const auto matches = [p_name, len](const String &p_text) { return _equals_latin1(p_text, p_name, len); };
	if (_Data *found = _find_unlocked(hash, matches)) {
		if (p_static) {
			found->static_refs.increment();
		}
		return found;
	}
	Table &t = _table();
	MutexLock lock(t.mutex);
	for (_Data *d = t.table[hash & STRING_TABLE_MASK].load(std::memory_order_relaxed); d; d = d->next.load(std::memory_order_relaxed)) {
		if (d->hash.load(std::memory_order_relaxed) != hash || !matches(d->name)) {
			continue;
		}
		if (!d->refcount.ref()) {
			break; // Dying record: its releaser unlinks it; make a fresh one.
		}
		if (p_static) {
			d->static_refs.increment();
		}
		return d;
	}
	return _insert_locked(String(p_name), hash, p_static);
}

StringName::_Data *StringName::_intern_string(const String &p_name, bool p_static) {
	const uint32_t hash = p_name.hash();
	const auto matches = [&p_name](const String &p_text) { return p_text == p_name; };
	if (_Data *found = _find_unlocked(hash, matches)) {
		if (p_static) {
			found->static_refs.increment();
		}
		return found;
	}
	Table &t = _table();
	MutexLock lock(t.mutex);
	for (_Data *d = t.table[hash & STRING_TABLE_MASK].load(std::memory_order_relaxed); d; d = d->next.load(std::memory_order_relaxed)) {
		if (d->hash.load(std::memory_order_relaxed) != hash || !matches(d->name)) {
			continue;
		}
		if (!d->refcount.ref()) {
			break;
		}
		if (p_static) {
			d->static_refs.increment();
		}
		return d;
	}
	return _insert_locked(p_name, hash, p_static);
}

StringName::StringName(const char *p_name, bool p_static) {
	FAIL_IF(!configured);
	if (!p_name || p_name[0] == 0) {
		return;
	}
	_data = _intern_latin1(p_name, p_static);
}

StringName::StringName(const String &p_name, bool p_static) {
	FAIL_IF(!configured);
	if (p_name.is_empty()) {
		return;
	}
	_data = _intern_string(p_name, p_static);
}

StringName::StringName(const StringName &p_name) {
	FAIL_IF(!configured);
	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
}

StringName &StringName::operator=(const StringName &p_name) {
	if (this == &p_name) {
		return *this;
	}
	unref();
	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
	return *this;
}

StringName &StringName::operator=(StringName &&p_name) {
	if (_data != p_name._data) {
		unref();
		_data = p_name._data;
		p_name._data = nullptr;
	} else if (_data) {
		p_name.unref();
	}
	return *this;
}

void StringName::unref() {
	FAIL_IF(!configured);
	_Data *d = _data;
	_data = nullptr;
	if (d && d->refcount.unref()) {
		_remove_record(d);
	}
}

void StringName::_remove_record(_Data *p_record) {
	String leaked_static_name;
	{
		Table &t = _table();
		MutexLock lock(t.mutex);
		if (CoreGlobals::leak_reporting_enabled && p_record->static_refs.get() != 0) {
			leaked_static_name = p_record->name;
		}
		// The record keeps its own next link: a lookup standing on it walks on from there.
		_Data *next = p_record->next.load(std::memory_order_relaxed);
		if (p_record->prev) {
			p_record->prev->next.store(next, std::memory_order_release);
		} else {
			t.table[p_record->hash.load(std::memory_order_relaxed) & STRING_TABLE_MASK].store(next, std::memory_order_release);
		}
		if (next) {
			next->prev = p_record->prev;
		}
		t.give_back(p_record);
	}
	if (!leaked_static_name.is_empty()) {
		// Reported as the release it is, whether made by unref or by the destructor.
		_err_print_error("unref", __FILE__, __LINE__, String("BUG: Unreferenced static string to 0: ") + leaked_static_name);
	}
}

bool StringName::operator==(const String &p_name) const {
	if (!_data) {
		return p_name.is_empty();
	}
	return _data->name == p_name;
}

bool StringName::operator==(const char *p_name) const {
	if (!_data) {
		return !p_name || p_name[0] == 0;
	}
	return _data->name == p_name;
}

bool StringName::operator<(const StringName &p_name) const {
	if (_data == p_name._data) {
		return false;
	}
	if (!_data) {
		return true; // The empty text orders before every other text.
	}
	if (!p_name._data) {
		return false;
	}
	return _data->name < p_name._data->name;
}

bool operator==(const String &p_name, const StringName &p_string_name) {
	return p_string_name == p_name;
}

bool operator!=(const String &p_name, const StringName &p_string_name) {
	return !(p_string_name == p_name);
}

bool operator==(const char *p_name, const StringName &p_string_name) {
	return p_string_name == p_name;
}

bool operator!=(const char *p_name, const StringName &p_string_name) {
	return !(p_string_name == p_name);
}
