// The interned-name table: 65,536 bucket chains of records drawn from a paged pool, guarded by
// one plain mutex. Reports and prints are made after the mutex is released, so an error or
// print handler that makes names cannot deadlock on it.

#include "core/string/string_name.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/templates/local_vector.h"
#include "core/templates/paged_allocator.h"
#include "core/variant/variant.h"

#include <cstring>

static_assert(sizeof(StringName::_Data) == 40, "Records are packed for the paged pool.");

namespace {

constexpr uint32_t STRING_TABLE_BITS = 16;
constexpr uint32_t STRING_TABLE_LEN = 1u << STRING_TABLE_BITS;
constexpr uint32_t STRING_TABLE_MASK = STRING_TABLE_LEN - 1;

struct Table {
	StringName::_Data *table[STRING_TABLE_LEN] = {};
	BinaryMutex mutex;
	// Records go back here, never to the heap, until the pool is destroyed at process exit.
	PagedAllocator<StringName::_Data, false, 4096> allocator;
};

Table &_table() {
	static Table table;
	return table;
}

// The text of a record equals the C string read as Latin-1 (bytes as unsigned values), the
// way the record of a C string was made.
bool _equals_latin1(const String &p_text, const char *p_cstr, size_t p_len) {
	if (size_t(p_text.length()) != p_len) {
		return false;
	}
	const char32_t *chars = p_text.get_data();
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p_cstr);
	for (size_t i = 0; i < p_len; i++) {
		if (chars[i] != char32_t(bytes[i])) {
			return false;
		}
	}
	return true;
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
		t.table[i] = nullptr;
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
			while (t.table[i]) {
				_Data *d = t.table[i];
				const uint32_t static_refs = d->static_refs.get();
				const uint32_t refcount = d->refcount.get();
				if (static_refs != refcount) {
					orphan_count++;
					if (verbose_stdout) {
						orphan_lines.push_back(_orphan_line(d->name, static_refs, refcount));
					}
				}
				t.table[i] = d->next;
				t.allocator.free(d);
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
	_Data *d = t.allocator.alloc();
	if (!d) {
		return nullptr; // The pool already reported the failed page.
	}
	d->name = p_name;
	d->refcount.init(1);
	d->static_refs.set(p_static ? 1 : 0);
	d->hash = p_hash;
	const uint32_t idx = p_hash & STRING_TABLE_MASK;
	d->next = t.table[idx];
	d->prev = nullptr;
	if (d->next) {
		d->next->prev = d;
	}
	t.table[idx] = d;
	return d;
}

StringName::_Data *StringName::_intern_latin1(const char *p_name, bool p_static) {
	const size_t len = strlen(p_name);
	const uint32_t hash = String::hash(p_name, int(len));
	Table &t = _table();
	MutexLock lock(t.mutex);
	for (_Data *d = t.table[hash & STRING_TABLE_MASK]; d; d = d->next) {
		if (d->hash != hash || !_equals_latin1(d->name, p_name, len)) {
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
	Table &t = _table();
	MutexLock lock(t.mutex);
	for (_Data *d = t.table[hash & STRING_TABLE_MASK]; d; d = d->next) {
		if (d->hash != hash || d->name != p_name) {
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
	if (!d || !d->refcount.unref()) {
		return;
	}
	String leaked_static_name;
	{
		Table &t = _table();
		MutexLock lock(t.mutex);
		if (CoreGlobals::leak_reporting_enabled && d->static_refs.get() != 0) {
			leaked_static_name = d->name;
		}
		if (d->prev) {
			d->prev->next = d->next;
		} else {
			t.table[d->hash & STRING_TABLE_MASK] = d->next;
		}
		if (d->next) {
			d->next->prev = d->prev;
		}
		t.allocator.free(d);
	}
	if (!leaked_static_name.is_empty()) {
		PRINT_ERROR(String("BUG: Unreferenced static string to 0: ") + leaked_static_name);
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
