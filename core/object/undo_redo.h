#pragma once

// UndoRedo: a linear history of named actions. An action is recorded between `create_action`
// and `commit_action` as a do list (run at the commit and at every redo) and an undo list,
// each holding calls of Callables, property writes and references to objects that belong to
// the action (freed once the action can no longer be redone, or undone). Actions of one name
// recorded less than 800 ms apart may merge into one entry. Every change of position moves
// `get_version` and emits "version_changed". Not reference-counted: free it explicitly.
// No locks: use one history from one thread; its operations run on the calling thread.
//
//   undo_redo->create_action("Move");
//   undo_redo->add_do_property(node, "position", new_position);
//   undo_redo->add_undo_property(node, "position", old_position);
//   undo_redo->commit_action(); // Sets the new position.
//   undo_redo->undo();          // Sets the old one back.

#include "core/object/enum_cast.h"
#include "core/object/object.h"
#include "core/object/ref_counted.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class UndoRedo : public Object {
	NMCLASS(UndoRedo, Object);

public:
	enum MergeMode {
		MERGE_DISABLE,
		/// Keeps the first recording's undo operations and the last one's do operations.
		MERGE_ENDS,
		/// Keeps every operation of every merged recording.
		MERGE_ALL,
	};

	/// Actions of one name whose `create_action` calls lie less than this apart may merge.
	static constexpr uint64_t MERGE_WINDOW_MSEC = 800;

	/// Opens an action (or a nested level of the open one, whose name and mode are ignored).
	void create_action(const String &p_name = String(), MergeMode p_mode = MERGE_DISABLE, bool p_reverse_undo_order = false);
	void add_do_method(const Callable &p_callable);
	void add_undo_method(const Callable &p_callable);
	void add_do_property(Object *p_object, const StringName &p_property, const Variant &p_value);
	void add_undo_property(Object *p_object, const StringName &p_property, const Variant &p_value);
	/// The object belongs to the action: freed once the action is discarded unredone.
	void add_do_reference(Object *p_object);
	/// The object belongs to the action: freed once the action drops out of the history done.
	void add_undo_reference(Object *p_object);
	/// Operations added until the matching end are kept when the action merges at its ends.
	void start_force_keep_in_merge_ends();
	void end_force_keep_in_merge_ends();
	/// Closes one nesting level; the outermost runs the do operations (unless `p_execute` is
	/// false) and trims the history to `max_steps`.
	void commit_action(bool p_execute = true);
	/// True while a commit runs its do operations (false during a plain redo).
	bool is_committing_action() const;

	/// False when nothing is left to undo (or an action is open).
	bool undo();
	/// False when nothing is left to redo (or an action is open).
	bool redo();
	void clear_history(bool p_increase_version = true);

	/// -1 (reported) while an action is open.
	int get_history_count();
	/// Index of the last done action, -1 when none; -1 (reported) while an action is open.
	int get_current_action();
	/// Empty (reported) for an index outside the history.
	String get_action_name(int p_id);
	String get_current_action_name() const;
	bool has_undo() const;
	bool has_redo() const;
	uint64_t get_version() const { return version; }
	/// 0 or less: unlimited. Applied at the next commit.
	void set_max_steps(int p_max_steps);
	int get_max_steps() const;

	UndoRedo() {}
	~UndoRedo() override;

protected:
	static void _bind_methods();

private:
	struct Operation {
		enum Kind : int32_t {
			OPERATION_METHOD,
			OPERATION_PROPERTY,
			OPERATION_REFERENCE,
		};

		Kind kind = OPERATION_METHOD;
		bool force_keep = false;
		Ref<RefCounted> held_ref;
		ObjectID object_id;
		StringName name;
		Callable callable;
		Variant value;

		/// Frees the object of a reference operation (drops the count of a counted one).
		void delete_reference();
	};

	struct Action {
		String name;
		List<Operation> do_operations;
		List<Operation> undo_operations;
		uint64_t last_time_msec = 0;
		bool reverse_undo_order = false;
	};

	Vector<Action> actions;
	int current_action = -1;
	bool force_keep_in_merge_ends = false;
	int action_level = 0;
	int max_steps = 0;
	MergeMode open_merge_mode = MERGE_DISABLE;
	bool merging_into_last = false;
	uint64_t version = 1;
	int merge_skip_count = 0;
	int commit_depth = 0;
	// Operation lists being run: the history must not change under them.
	int running_lists = 0;

	// Completes an operation (force-keep mark, the count held on a counted object) and appends
	// it to the open action's do or undo list.
	void _add_operation(bool p_undo, Operation::Kind p_kind, ObjectID p_object_id, const StringName &p_name, const Callable &p_callable, const Variant &p_value, Object *p_object);
	void _discard_redo();
	bool _redo(bool p_execute);
	void _process_operation_list(List<Operation>::Element *p_first, bool p_execute);
	void _pop_history_tail();
	static void _reverse_operations(List<Operation> &p_list);
	// What a method operation is called in reports: the method, or a custom callable's text.
	static StringName _operation_name(const Callable &p_callable);
	static uint64_t _ticks_msec();
};

VARIANT_ENUM_CAST(UndoRedo::MergeMode);
