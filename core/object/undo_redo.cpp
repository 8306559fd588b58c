/*
 * Records calls, property writes and object references as lists of operations and replays them
 * along one array of actions. `current_action` splits that array: entries up to it are done, later
 * ones can be redone, and the entry being recorded sits at `current_action + 1`. The add methods
 * check their input and hand over to `_add_operation`; the outermost commit then goes through
 * `_redo`, so a commit and a redo share one path into `_process_operation_list`. `action_level`
 * bars undo, redo and clearing while an action is open, and `running_lists` bars them and new
 * actions while operations run. Entries leave by `_discard_redo` at the recent end and
 * `_pop_history_tail` at the old end.
 */
#include "core/object/undo_redo.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/os/os.h"
#include "core/templates/local_vector.h"

/*************************************************************************/
/*  Operations                                                           */
/*************************************************************************/

void UndoRedo::Operation::delete_reference() {
	// Method and property operations may hold a count too, but it goes when the operation itself
	// is destroyed.
	if (kind != OPERATION_REFERENCE) {
		return;
	}
	// Call this once per operation, just before dropping it: after the unref a second call would
	// fall through to the ID lookup and delete a counted object that others may still hold.
	if (held_ref.is_valid()) {
		held_ref.unref();
		return;
	}
	// Looked up by ID, so an object that was already freed, or that two operations refer to, is
	// not deleted twice.
	if (Object *object = ObjectDB::get_instance(object_id)) {
		memdelete(object);
	}
}

uint64_t UndoRedo::_ticks_msec() {
	// Without an OS object (tools that run no main loop) every action counts as made at 0.
	const OS *os = OS::get_singleton();
	return os ? os->get_ticks_msec() : 0;
}

// For a method operation this name only serves the error report; the call itself goes through the
// stored callable.
StringName UndoRedo::_operation_name(const Callable &p_callable) {
	// A custom callable is named by its text: the base form of its method query reports.
	if (p_callable.is_custom()) {
		return StringName(String(p_callable));
	}
	return p_callable.get_method();
}

void UndoRedo::_reverse_operations(List<Operation> &p_list) {
	// Relinks the elements instead of copying them: each later element goes to the front.
	List<Operation>::Element *first = p_list.front();
	if (first == nullptr) {
		return;
	}
	// `first` stays the original head and sinks one place per move: A B C becomes B A C, then C B
	// A, and the loop ends once A is last.
	while (first->next()) {
		p_list.move_to_front(first->next());
	}
}

/*************************************************************************/
/*  Recording                                                            */
/*************************************************************************/

void UndoRedo::create_action(const String &p_name, MergeMode p_mode, bool p_reverse_undo_order) {
	// An operation that records while the history runs it would change the lists in use.
	FAIL_IF_MSG(running_lists > 0, "An UndoRedo action can't be created while its operations run.");
	const uint64_t now = _ticks_msec();

	// Only the outermost level picks or creates an entry; a nested call just raises the level, and
	// its operations land in the entry already open.
	if (action_level == 0) {
		// Must come before the merge test: it makes the last entry of the array the last done
		// action, the only one a recording may merge into.
		_discard_redo();

		bool merge = false;
		if (p_mode != MERGE_DISABLE && !actions.is_empty()) {
			const Action &last = actions[actions.size() - 1];
			// The bound is strict: after a recording at 1000, one at 1799 merges and one at 1800
			// starts a new entry.
			merge = last.name == p_name && last.reverse_undo_order == p_reverse_undo_order && last.last_time_msec + MERGE_WINDOW_MSEC > now;
		}

		if (merge) {
			// Steps back by one so that `current_action + 1` is the entry being reopened. The add
			// methods and `_redo` then treat it just like a new entry.
			current_action = int(actions.size()) - 2;
			Action &last = actions.write[actions.size() - 1];
			merge_skip_count = 0;
			if (p_mode == MERGE_ENDS) {
				// Gathered first, removed afterwards, so the walk never steps on a freed element.
				LocalVector<List<Operation>::Element *> dropped;
				for (List<Operation>::Element *E = last.do_operations.front(); E; E = E->next()) {
					// Kept operations stay at the front of the do list. As the skip count is 0 in
					// this mode, the commit runs them again ahead of the new ones.
					if (!E->get().force_keep) {
						dropped.push_back(E);
					}
				}
				for (List<Operation>::Element *E : dropped) {
					E->get().delete_reference();
					last.do_operations.erase(E);
				}
			} else if (p_mode == MERGE_ALL) {
				// These operations already ran at their own commit, so the coming commit has to
				// start after them.
				merge_skip_count = last.do_operations.size();
			}
			// Restarts the window, so recordings at 0, 500 and 1000 all end up in one entry
			// although the first and last lie 1000 apart.
			last.last_time_msec = now;
			// The stored list was reversed at its commit. Putting it back in recorded order lets
			// new operations be appended and the whole be reversed again: u2 u1 becomes u1 u2,
			// then u1 u2 u3, and the commit stores u3 u2 u1.
			if (last.reverse_undo_order) {
				_reverse_operations(last.undo_operations);
			}
			open_merge_mode = p_mode;
			merging_into_last = true;
		} else {
			Action action;
			action.name = p_name;
			action.last_time_msec = now;
			action.reverse_undo_order = p_reverse_undo_order;
			actions.push_back(action);
			// Set even when MERGE_ENDS was asked for: with nothing to merge into, this is the
			// first recording and its undo operations must be taken in.
			open_merge_mode = MERGE_DISABLE;
			merge_skip_count = 0;
		}
	}

	action_level++;
	// A nested `create_action` also ends a force-keep section begun at the outer level.
	force_keep_in_merge_ends = false;
}

void UndoRedo::_add_operation(bool p_undo, Operation::Kind p_kind, ObjectID p_object_id, const StringName &p_name, const Callable &p_callable, const Variant &p_value, Object *p_object) {
	Operation operation;
	operation.kind = p_kind;
	operation.force_keep = force_keep_in_merge_ends;
	// Holding a count keeps a RefCounted target alive as long as the operation exists. Other
	// objects are tracked by ID alone and may be freed in the meantime.
	if (RefCounted *counted = Object::cast_to<RefCounted>(p_object)) {
		operation.held_ref = Ref<RefCounted>(counted);
	}
	operation.object_id = p_object_id;
	operation.name = p_name;
	operation.callable = p_callable;
	operation.value = p_value;
	// The callers have checked that this index exists.
	Action &action = actions.write[current_action + 1];
	(p_undo ? action.undo_operations : action.do_operations).push_back(std::move(operation));
}

void UndoRedo::add_do_method(const Callable &p_callable) {
	FAIL_IF(!p_callable.is_valid());
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	const ObjectID object_id = p_callable.get_object_id();
	Object *object = ObjectDB::get_instance(object_id);
	// A callable without an object has an invalid ID and passes; one whose object is already gone
	// is refused.
	FAIL_IF(object_id.is_valid() && object == nullptr);

	_add_operation(false, Operation::OPERATION_METHOD, object_id, _operation_name(p_callable), p_callable, Variant(), object);
}

void UndoRedo::add_undo_method(const Callable &p_callable) {
	FAIL_IF(!p_callable.is_valid());
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());
	// A merge at the ends keeps the first recording's undo operations.
	if (!force_keep_in_merge_ends && open_merge_mode == MERGE_ENDS) {
		return;
	}

	const ObjectID object_id = p_callable.get_object_id();
	Object *object = ObjectDB::get_instance(object_id);
	FAIL_IF(object_id.is_valid() && object == nullptr);

	_add_operation(true, Operation::OPERATION_METHOD, object_id, _operation_name(p_callable), p_callable, Variant(), object);
}

// Unlike its undo counterpart this has no merge check: a merge at the ends has already dropped the
// old do operations, and the new ones replace them.
void UndoRedo::add_do_property(Object *p_object, const StringName &p_property, const Variant &p_value) {
	FAIL_IF_NULL(p_object);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	_add_operation(false, Operation::OPERATION_PROPERTY, p_object->get_instance_id(), p_property, Callable(), p_value, p_object);
}

void UndoRedo::add_undo_property(Object *p_object, const StringName &p_property, const Variant &p_value) {
	FAIL_IF_NULL(p_object);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());
	if (!force_keep_in_merge_ends && open_merge_mode == MERGE_ENDS) {
		return;
	}

	_add_operation(true, Operation::OPERATION_PROPERTY, p_object->get_instance_id(), p_property, Callable(), p_value, p_object);
}

void UndoRedo::add_do_reference(Object *p_object) {
	FAIL_IF_NULL(p_object);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	_add_operation(false, Operation::OPERATION_REFERENCE, p_object->get_instance_id(), StringName(), Callable(), Variant(), p_object);
}

void UndoRedo::add_undo_reference(Object *p_object) {
	FAIL_IF_NULL(p_object);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());
	if (!force_keep_in_merge_ends && open_merge_mode == MERGE_ENDS) {
		return;
	}

	_add_operation(true, Operation::OPERATION_REFERENCE, p_object->get_instance_id(), StringName(), Callable(), Variant(), p_object);
}

// The flag is copied into each operation as it is added. A marked do operation survives a later
// merge at the ends, and undo operations added while the flag is on are recorded even during such
// a merge.
void UndoRedo::start_force_keep_in_merge_ends() {
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());
	force_keep_in_merge_ends = true;
}

void UndoRedo::end_force_keep_in_merge_ends() {
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());
	force_keep_in_merge_ends = false;
}

void UndoRedo::commit_action(bool p_execute) {
	FAIL_IF(action_level <= 0);
	// Has to reach 0 before `_redo` is called, which refuses to run while an action is open.
	action_level--;
	if (action_level > 0) {
		return;
	}

	if (merging_into_last) {
		version--; // The redo below raises it again: a merge leaves the version where it was.
		merging_into_last = false;
	}
	// The open action is the last entry, whether it was just created or reopened for a merge.
	Action &last = actions.write[actions.size() - 1];
	if (last.reverse_undo_order) {
		_reverse_operations(last.undo_operations);
	}

	// A counter rather than a flag: `_redo` emits "version_changed" after its operations have
	// finished, so a handler may commit an action of its own inside this one.
	commit_depth++;
	_redo(p_execute);
	commit_depth--;

	if (max_steps > 0) {
		// With a limit of 2, a third commit removes entry 0 and `current_action` goes from 2 to 1.
		// The version stays as it is.
		while (actions.size() > max_steps) {
			_pop_history_tail();
		}
	}
}

bool UndoRedo::is_committing_action() const {
	return commit_depth > 0;
}

/*************************************************************************/
/*  Running the history                                                  */
/*************************************************************************/

void UndoRedo::_process_operation_list(List<Operation>::Element *p_first, bool p_execute) {
	running_lists++;
	for (List<Operation>::Element *E = p_first; E; E = E->next()) {
		Operation &operation = E->get();
		// An operation of a callable without an object (a custom callable of its own) runs;
		// one whose object has been freed since it was recorded is skipped.
		Object *object = ObjectDB::get_instance(operation.object_id);
		// Property and reference operations always need their object, so for them a failed lookup
		// is enough to skip.
		if (object == nullptr && (operation.object_id.is_valid() || operation.kind != Operation::OPERATION_METHOD)) {
			continue;
		}
		switch (operation.kind) {
			case Operation::OPERATION_METHOD: {
				if (!p_execute) {
					break;
				}
				Callable::CallError ce;
				Variant result;
				operation.callable.callp(nullptr, 0, result, ce);
				// A failed call is only reported; the operations after it still run.
				if (ce.error != Callable::CallError::CALL_OK) {
					PRINT_ERROR(vformat("Error calling UndoRedo method operation '%s': %s.", String(operation.name), Variant::get_call_error_text(object, operation.name, nullptr, 0, ce)));
				}
			} break;
			case Operation::OPERATION_PROPERTY: {
				if (p_execute) {
					object->set(operation.name, operation.value);
				}
			} break;
			// Nothing to run: a reference only matters when its action is dropped and
			// `delete_reference` is called.
			case Operation::OPERATION_REFERENCE: {
			} break;
		}
	}
	running_lists--;
}

bool UndoRedo::_redo(bool p_execute) {
	FAIL_IF_V(action_level > 0, false);
	FAIL_IF_V_MSG(running_lists > 0, false, "UndoRedo can't redo while its operations run.");
	if ((current_action + 1) >= actions.size()) {
		return false;
	}
	// Moved before the operations run, while `undo` moves it afterwards, so in both cases
	// `current_action` names the action being run.
	current_action++;

	List<Operation>::Element *start = actions.write[current_action].do_operations.front();
	// Nonzero only at the commit of a MERGE_ALL merge: with 3 old and 2 new do operations it steps
	// over 3 and runs 2. The count is used up here, so a later redo runs all 5.
	while (merge_skip_count > 0 && start) {
		start = start->next();
		merge_skip_count--;
	}
	_process_operation_list(start, p_execute);
	version++;
	emit_signal("version_changed");
	return true;
}

bool UndoRedo::redo() {
	return _redo(true);
}

bool UndoRedo::undo() {
	FAIL_IF_V(action_level > 0, false);
	FAIL_IF_V_MSG(running_lists > 0, false, "UndoRedo can't undo while its operations run.");
	if (current_action < 0) {
		return false;
	}
	// The list is walked from front to back as stored; any reversal was already done at the
	// commit.
	_process_operation_list(actions.write[current_action].undo_operations.front(), true);
	current_action--;
	version--;
	emit_signal("version_changed");
	return true;
}

void UndoRedo::_discard_redo() {
	if (current_action == actions.size() - 1) {
		return;
	}
	// Only the do references are freed, since these actions are undone and can no longer be
	// redone. Objects under their undo references are left alone. With 5 actions and
	// `current_action` at 2, entries 3 and 4 go.
	for (int64_t i = current_action + 1; i < actions.size(); i++) {
		for (Operation &operation : actions.write[i].do_operations) {
			operation.delete_reference();
		}
	}
	actions.resize(current_action + 1);
}

void UndoRedo::_pop_history_tail() {
	// Leaves only done actions, so entry 0 is done and its undo references belong to a step that
	// can no longer be undone. If everything had been undone, the array is empty after this.
	_discard_redo();
	if (actions.is_empty()) {
		return;
	}
	for (Operation &operation : actions.write[0].undo_operations) {
		operation.delete_reference();
	}
	actions.remove_at(0);
	if (current_action >= 0) {
		current_action--;
	}
}

void UndoRedo::clear_history(bool p_increase_version) {
	FAIL_IF(action_level > 0);
	FAIL_IF_MSG(running_lists > 0, "UndoRedo history can't be cleared while its operations run.");
	_discard_redo();
	// Each pass removes the oldest entry and lowers `current_action` with it, which ends at -1.
	while (!actions.is_empty()) {
		_pop_history_tail();
	}
	// The version rises by one however many actions were removed, even for an empty history.
	if (p_increase_version) {
		version++;
		emit_signal("version_changed");
	}
}

/*************************************************************************/
/*  Queries                                                              */
/*************************************************************************/

int UndoRedo::get_history_count() {
	FAIL_IF_V(action_level > 0, -1);
	// Counts undone actions that can still be redone as well as the done ones.
	return int(actions.size());
}

int UndoRedo::get_current_action() {
	FAIL_IF_V(action_level > 0, -1);
	return current_action;
}

String UndoRedo::get_action_name(int p_id) {
	FAIL_INDEX_V(p_id, actions.size(), "");
	return actions[p_id].name;
}

String UndoRedo::get_current_action_name() const {
	FAIL_IF_V(action_level > 0, "");
	if (current_action < 0) {
		return "";
	}
	return actions[current_action].name;
}

bool UndoRedo::has_undo() const {
	return current_action >= 0;
}

bool UndoRedo::has_redo() const {
	return (current_action + 1) < actions.size();
}

void UndoRedo::set_max_steps(int p_max_steps) {
	max_steps = p_max_steps;
}

int UndoRedo::get_max_steps() const {
	return max_steps;
}

UndoRedo::~UndoRedo() {
	clear_history();
}

/*************************************************************************/
/*  Script interface                                                     */
/*************************************************************************/

void UndoRedo::_bind_methods() {
	// The default values repeat those in the class declaration; change both together, or scripts
	// and C++ callers get different defaults.
	ClassDB::bind_method("create_action", &UndoRedo::create_action, DEFVAL(MERGE_DISABLE), DEFVAL(false));
	ClassDB::bind_method("commit_action", &UndoRedo::commit_action, DEFVAL(true));
	ClassDB::bind_method("is_committing_action", &UndoRedo::is_committing_action);

	ClassDB::bind_method("add_do_method", &UndoRedo::add_do_method);
	ClassDB::bind_method("add_undo_method", &UndoRedo::add_undo_method);
	ClassDB::bind_method("add_do_property", &UndoRedo::add_do_property);
	ClassDB::bind_method("add_undo_property", &UndoRedo::add_undo_property);
	ClassDB::bind_method("add_do_reference", &UndoRedo::add_do_reference);
	ClassDB::bind_method("add_undo_reference", &UndoRedo::add_undo_reference);
	ClassDB::bind_method("start_force_keep_in_merge_ends", &UndoRedo::start_force_keep_in_merge_ends);
	ClassDB::bind_method("end_force_keep_in_merge_ends", &UndoRedo::end_force_keep_in_merge_ends);

	ClassDB::bind_method("get_history_count", &UndoRedo::get_history_count);
	ClassDB::bind_method("get_current_action", &UndoRedo::get_current_action);
	ClassDB::bind_method("get_action_name", &UndoRedo::get_action_name);
	ClassDB::bind_method("clear_history", &UndoRedo::clear_history, DEFVAL(true));
	ClassDB::bind_method("get_current_action_name", &UndoRedo::get_current_action_name);
	ClassDB::bind_method("has_undo", &UndoRedo::has_undo);
	ClassDB::bind_method("has_redo", &UndoRedo::has_redo);
	ClassDB::bind_method("get_version", &UndoRedo::get_version);
	ClassDB::bind_method("set_max_steps", &UndoRedo::set_max_steps);
	ClassDB::bind_method("get_max_steps", &UndoRedo::get_max_steps);
	ClassDB::bind_method("redo", &UndoRedo::redo);
	ClassDB::bind_method("undo", &UndoRedo::undo);

	const StringName self = get_class_static();
	// The accessors are given by their bound names, so renaming either one above means renaming it
	// here.
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "max_steps", PROPERTY_HINT_RANGE, "0,50,1,or_greater"), "set_max_steps", "get_max_steps");
	ADD_SIGNAL(MethodInfo("version_changed"));

	BIND_ENUM_CONSTANT(MERGE_DISABLE);
	BIND_ENUM_CONSTANT(MERGE_ENDS);
	BIND_ENUM_CONSTANT(MERGE_ALL);
}
