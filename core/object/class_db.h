#pragma once

// ClassDB: the process-wide table of reflected classes, each recorded with its parent, so the
// engine can ask whether one class inherits from another by name. Only static members. Any
// thread may query it (shared lock); registration takes the lock exclusively. The calling
// thread's hold is remembered, so registry calls nested inside one another lock only once.
//
//   ClassDB::_add_class("Node", "Object");
//   ClassDB::is_parent_class("Node", "Object"); // true
//
// Object, RefCounted, Resource and Script are in the table from the start.

#include "core/string/string_name.h"

class ClassDB {
public:
	enum APIType : int32_t {
		API_CORE,
		API_EDITOR,
		API_EXTENSION,
		API_EDITOR_EXTENSION,
		API_NONE,
	};

	/// One registered class. A record never moves once it is in the table, so `parent_info`
	/// stays valid however the table grows.
	struct ClassInfo {
		APIType api = API_NONE;
		ClassInfo *parent_info = nullptr;
		StringName inherits;
		StringName name;
	};

	/// The registry's reader-writer lock and the calling thread's hold on it. Only the
	/// outermost guard of a thread locks and unlocks.
	class Locker {
	public:
		enum State : int32_t {
			LOCK_NONE,
			LOCK_SHARED,
			LOCK_EXCLUSIVE,
		};

		class Lock {
		public:
			/// Asking for exclusive access inside the thread's own shared hold stops the
			/// process: a hold cannot be upgraded.
			explicit Lock(State p_state);
			~Lock();

			Lock(const Lock &) = delete;
			Lock &operator=(const Lock &) = delete;

		private:
			State state = LOCK_NONE;
		};

		static State get_thread_state();
	};

	/// Stamped on the classes registered from now on (API_CORE at start).
	static void set_current_api(APIType p_api);
	/// The class's API; API_NONE, with a report, for a class that is not registered.
	static APIType get_api_type(const StringName &p_class);

	/// Adds a class under its parent (empty for a root class). A class already present is
	/// reported and kept; a parent that is not registered is reported and the class is kept
	/// without a parent link.
	static void _add_class(const StringName &p_class, const StringName &p_inherits);
	static bool class_exists(const StringName &p_class);

	/// True when `p_class` is registered and is `p_inherits` or derives from it.
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	/// The same for callers already holding the lock.
	static bool _is_parent_class(const StringName &p_class, const StringName &p_inherits);

	/// The parent's name; empty, without a report, for a class that is not registered.
	static StringName get_parent_class_nocheck(const StringName &p_class);
	/// The parent's name; empty, with a report, for a class that is not registered.
	static StringName get_parent_class(const StringName &p_class);
};
