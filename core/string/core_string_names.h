#pragma once

// CoreStringNames: names the core looks up on hot paths, interned once so that a lookup costs
// no hashing. Made on first use (thread-safe) and kept for the whole run; the names are marked
// static, so the name table's shut-down does not count them as leaks.
//
//   object->callp(CoreStringNames::get_singleton()._iter_init, args, 1, error);

#include "core/string/string_name.h"

class CoreStringNames {
public:
	static const CoreStringNames &get_singleton();

	/// The methods an Object implements to be walked by a `for` loop.
	const StringName _iter_init;
	const StringName _iter_next;
	const StringName _iter_get;

	/// "free": the method every object has, which no class binds.
	const StringName free_;
	/// "script": the property that holds an object's script.
	const StringName script;
	/// The signals every object has.
	const StringName script_changed;
	const StringName property_list_changed;
	/// "notification": the method name a queued notification carries (never called).
	const StringName notification;

	CoreStringNames(const CoreStringNames &) = delete;
	CoreStringNames &operator=(const CoreStringNames &) = delete;

private:
	CoreStringNames();
};
