/*
 * Checks UndoRedo by recording actions and comparing the steps that committing, undoing and
 * redoing them run. Operations append short texts to the shared `undo_steps`, and take_undo_steps
 * empties it on reading, so a comparison sees what ran since the last one. The fixture gives every
 * test a new history, a listener that counts version signals, and a clock set by hand, so merging
 * does not depend on real time. A recording goes create_action, then do and undo operations, then
 * commit_action; some tests break that order to see what is reported.
 */
#include "core/object/undo_redo.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/ref_counted_doubles.h"
#include "tests/core/os/os_test_helpers.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

// The steps the history ran, in order, as short texts.
static std::vector<std::string> undo_steps;

// An object whose property "value" and method "ping" write to `undo_steps`; "needs_one" takes
// one argument, so calling it with none fails.
class UndoTarget : public Object {
	NMCLASS(UndoTarget, Object);

public:
	int value = 0;
	// Logs the write, so property operations appear in the same list as method calls and their
	// relative order can be compared.
	void set_value(int p_value) {
		value = p_value;
		undo_steps.push_back("value=" + std::to_string(p_value));
	}
	int get_value() const { return value; }
	void ping() { undo_steps.push_back("ping"); }
	void needs_one(int p_value) { (void)p_value; }

protected:
	// The history reaches these members by name. "value" is written through set_value, so setting
	// the property also logs a step.
	static void _bind_methods() {
		ClassDB::bind_method("set_value", &UndoTarget::set_value);
		ClassDB::bind_method("get_value", &UndoTarget::get_value);
		ClassDB::bind_method("ping", &UndoTarget::ping);
		ClassDB::bind_method("needs_one", &UndoTarget::needs_one);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

// A plain object that an action owns; counts the live ones.
class UndoOwned : public Object {
	NMCLASS(UndoOwned, Object);

public:
	// Tests read it first and compare against that reading, so it need not start at zero. A drop
	// shows that the history deleted an object it owned.
	static inline int alive = 0;
	UndoOwned() { alive++; }
	~UndoOwned() override { alive--; }
};

// Counts "version_changed" emissions.
class UndoVersionListener : public Object {
	NMCLASS(UndoVersionListener, Object);

public:
	int emitted = 0;
	void on_version_changed() { emitted++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_version_changed", &UndoVersionListener::on_version_changed); }
};

namespace {

// A callable without an object that writes its label to `undo_steps`.
Callable undo_step(const char *p_label) {
	// The closure needs its own copy of the text: record passes the c_str() of a temporary that is
	// gone when its statement ends.
	const std::string label = p_label;
	return callable_test::function_callable([label](const Variant **, int) { undo_steps.push_back(label); });
}

// The swap leaves the log empty, so a call whose result is ignored serves to discard earlier
// steps.
std::vector<std::string> take_undo_steps() {
	std::vector<std::string> taken;
	taken.swap(undo_steps);
	return taken;
}

using Steps = std::vector<std::string>;

} // namespace

class UndoRedoTest : public testing::Test {
protected:
	// Supplies the time that the merge window is measured with; at_msec sets it.
	TestOS os;
	// Deleted in TearDown. A test that deletes it earlier must set it to null.
	UndoRedo *history = nullptr;
	// Must outlive the history, which still emits the signal while it is being destroyed. TearDown
	// deletes the history before the fixture's members go.
	UndoVersionListener listener;

	void SetUp() override {
		// SetUp runs for every test, but a static initialiser runs once per process, so the
		// classes are registered a single time.
		static const bool registered = [] {
			ClassDB::register_class<UndoRedo>();
			ClassDB::register_class<UndoTarget>();
			ClassDB::register_class<UndoOwned>();
			ClassDB::register_class<UndoVersionListener>();
			return true;
		}();
		(void)registered;
		undo_steps.clear();
		history = memnew(UndoRedo);
		history->connect("version_changed", Callable(&listener, "on_version_changed"));
	}
	void TearDown() override {
		if (history) {
			memdelete(history);
		}
		undo_steps.clear();
	}

	// The clock counts microseconds: 10500 ms is stored as 10500000.
	void at_msec(uint64_t p_msec) { os.ticks_usec = p_msec * 1000; }

	// One action with do and undo steps named after it ("<name>:do", "<name>:undo").
	void record(const char *p_name, UndoRedo::MergeMode p_mode = UndoRedo::MERGE_DISABLE, bool p_reverse = false) {
		history->create_action(p_name, p_mode, p_reverse);
		history->add_do_method(undo_step((std::string(p_name) + ":do").c_str()));
		history->add_undo_method(undo_step((std::string(p_name) + ":undo").c_str()));
		history->commit_action();
	}
};

TEST_F(UndoRedoTest, FreshHistoryHasNothingToUndoOrRedo) {
	EXPECT_EQ(history->get_version(), 1u);
	EXPECT_EQ(history->get_current_action(), -1);
	EXPECT_EQ(history->get_history_count(), 0);
	EXPECT_FALSE(history->has_undo());
	EXPECT_FALSE(history->has_redo());
	EXPECT_EQ(history->get_current_action_name(), "");
	EXPECT_EQ(history->get_max_steps(), 0);
	// With nothing to move to, both calls return false, keep the version at 1 and emit no signal.
	EXPECT_FALSE(history->undo());
	EXPECT_FALSE(history->redo());
	EXPECT_EQ(listener.emitted, 0);
	EXPECT_EQ(history->get_version(), 1u);
}

TEST_F(UndoRedoTest, CommitUndoAndRedoRunTheListsInOrder) {
	struct Case {
		bool reverse_undo_order;
		Steps undo_order;
	};
	const Case cases[] = {
		{ false, { "undo 1", "undo 2" } },
		{ true, { "undo 2", "undo 1" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reverse_undo_order);
		// Both rows share one history and clearing with false keeps the version, so the checks
		// count from `start` and the signal counter is reset after the clear.
		history->clear_history(false);
		const uint64_t start = history->get_version();
		listener.emitted = 0;
		history->create_action("Edit", UndoRedo::MERGE_DISABLE, c.reverse_undo_order);
		history->add_do_method(undo_step("do 1"));
		history->add_undo_method(undo_step("undo 1"));
		history->add_do_method(undo_step("do 2"));
		history->add_undo_method(undo_step("undo 2"));
		EXPECT_TRUE(take_undo_steps().empty()); // Nothing runs before the commit.
		history->commit_action();
		EXPECT_EQ(take_undo_steps(), Steps({ "do 1", "do 2" }));
		EXPECT_EQ(history->get_version(), start + 1);
		EXPECT_EQ(history->get_current_action(), 0);
		EXPECT_EQ(history->get_current_action_name(), "Edit");

		EXPECT_TRUE(history->undo());
		EXPECT_EQ(take_undo_steps(), c.undo_order);
		// The version follows the position in the history: the commit took it from `start` to
		// start + 1, and undo brings it back instead of counting on.
		EXPECT_EQ(history->get_version(), start);
		EXPECT_TRUE(history->has_redo());
		EXPECT_FALSE(history->undo());

		EXPECT_TRUE(history->redo());
		EXPECT_EQ(take_undo_steps(), Steps({ "do 1", "do 2" }));
		EXPECT_FALSE(history->redo());
		// A second undo after a redo runs the same order: the list is reversed only at commit.
		EXPECT_TRUE(history->undo());
		EXPECT_EQ(take_undo_steps(), c.undo_order);
		// Commit, undo, redo and the second undo emit once each; the refused undo and redo emit
		// nothing.
		EXPECT_EQ(listener.emitted, 4);
	}
}

TEST_F(UndoRedoTest, PropertyOperationsSetValuesOnTheObject) {
	UndoTarget target;
	history->create_action("Set");
	history->add_do_property(&target, "value", 5);
	history->add_undo_property(&target, "value", 1);
	history->add_do_method(Callable(&target, "ping"));
	history->commit_action();
	EXPECT_EQ(target.value, 5);
	EXPECT_TRUE(history->undo());
	EXPECT_EQ(target.value, 1);
	EXPECT_TRUE(history->redo());
	// The commit logs "value=5" and "ping", the undo logs "value=1" alone because "ping" was given
	// no undo counterpart, and the redo repeats the first two.
	EXPECT_EQ(take_undo_steps(), Steps({ "value=5", "ping", "value=1", "value=5", "ping" }));
}

TEST_F(UndoRedoTest, MergeTestNeedsSameNameOrderModeAndWindow) {
	struct Case {
		const char *label;
		const char *second_name;
		bool second_reverse;
		UndoRedo::MergeMode second_mode;
		uint64_t second_at_msec;
		int entries;
	};
	// The first row meets every condition and each later row breaks one. The window ends just
	// before 800 ms: 799 still merges, 800 does not.
	const Case cases[] = {
		{ "merges", "Drag", false, UndoRedo::MERGE_ALL, 799, 1 },
		{ "other name", "Move", false, UndoRedo::MERGE_ALL, 100, 2 },
		{ "other undo order", "Drag", true, UndoRedo::MERGE_ALL, 100, 2 },
		{ "merging disabled", "Drag", false, UndoRedo::MERGE_DISABLE, 100, 2 },
		{ "window passed", "Drag", false, UndoRedo::MERGE_ALL, 800, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		history->clear_history();
		at_msec(10000);
		// Recorded with the default mode, MERGE_DISABLE, yet the first row merges into it. The
		// mode of the later action is the one that decides.
		history->create_action("Drag");
		// The window counts from the create_action, not from the commit.
		at_msec(10500);
		history->commit_action();
		// In the last row this is 10800, which is 800 ms after the create_action but 300 ms after
		// the commit. Counting from the commit would merge it and leave one entry.
		at_msec(10000 + c.second_at_msec);
		record(c.second_name, c.second_mode, c.second_reverse);
		EXPECT_EQ(history->get_history_count(), c.entries);
		EXPECT_EQ(history->get_current_action(), c.entries - 1);
	}
}

TEST_F(UndoRedoTest, MergeAllKeepsEveryOperationAndTheVersion) {
	at_msec(1000);
	record("Drag", UndoRedo::MERGE_ALL);
	const uint64_t version = history->get_version();
	const int emitted = listener.emitted;
	take_undo_steps();
	at_msec(1500);
	record("Drag", UndoRedo::MERGE_ALL);
	// Only the second recording's do operation runs; the version stays, the signal still comes.
	EXPECT_EQ(take_undo_steps(), Steps({ "Drag:do" }));
	EXPECT_EQ(history->get_version(), version);
	EXPECT_EQ(listener.emitted, emitted + 1);
	EXPECT_EQ(history->get_history_count(), 1);

	// The window moves with each merge.
	at_msec(2200);
	// At 2200 this is 1200 ms after the first recording but 700 ms after the second, so it merges
	// only because the second one restarted the window.
	history->create_action("Drag", UndoRedo::MERGE_ALL);
	history->add_do_method(undo_step("third:do"));
	history->add_undo_method(undo_step("third:undo"));
	history->commit_action();
	EXPECT_EQ(take_undo_steps(), Steps({ "third:do" }));
	EXPECT_EQ(history->get_history_count(), 1);

	EXPECT_TRUE(history->undo());
	// No reversal was asked for, so the undo steps of all three recordings run in the order they
	// were added.
	EXPECT_EQ(take_undo_steps(), Steps({ "Drag:undo", "Drag:undo", "third:undo" }));
	EXPECT_TRUE(history->redo());
	EXPECT_EQ(take_undo_steps(), Steps({ "Drag:do", "Drag:do", "third:do" }));
}

TEST_F(UndoRedoTest, MergeEndsKeepsFirstUndoAndLastDoUnlessForced) {
	at_msec(1000);
	history->create_action("Drag", UndoRedo::MERGE_ENDS);
	history->add_do_method(undo_step("first:do"));
	// What is added between the start and end calls survives a later MERGE_ENDS. "first:do", added
	// outside, is replaced by "second:do".
	history->start_force_keep_in_merge_ends();
	history->add_do_method(undo_step("first:kept do"));
	history->end_force_keep_in_merge_ends();
	history->add_undo_method(undo_step("first:undo"));
	history->commit_action();
	take_undo_steps();

	at_msec(1100);
	history->create_action("Drag", UndoRedo::MERGE_ENDS);
	history->add_do_method(undo_step("second:do"));
	history->add_undo_method(undo_step("second:undo")); // Dropped without a message.
	history->start_force_keep_in_merge_ends();
	// The first recording's undo already leads back to the state before the merged action, so a
	// later undo operation is normally left out. Forcing it keeps this one, and it runs after
	// "first:undo".
	history->add_undo_method(undo_step("second:kept undo"));
	history->end_force_keep_in_merge_ends();
	history->commit_action();
	// The kept do operation of the first recording runs again.
	EXPECT_EQ(take_undo_steps(), Steps({ "first:kept do", "second:do" }));
	EXPECT_EQ(history->get_history_count(), 1);

	EXPECT_TRUE(history->undo());
	EXPECT_EQ(take_undo_steps(), Steps({ "first:undo", "second:kept undo" }));
	// Redo runs the merged do list, so "first:do" does not come back: it was removed from the
	// action, not just passed over at the commit.
	EXPECT_TRUE(history->redo());
	EXPECT_EQ(take_undo_steps(), Steps({ "first:kept do", "second:do" }));
}

TEST_F(UndoRedoTest, MergeIntoReversedActionKeepsTheOrderOfAddition) {
	at_msec(1000);
	history->create_action("Paint", UndoRedo::MERGE_ALL, true);
	history->add_do_method(undo_step("do 1"));
	history->add_undo_method(undo_step("undo 1"));
	history->commit_action();
	at_msec(1200);
	history->create_action("Paint", UndoRedo::MERGE_ALL, true);
	history->add_do_method(undo_step("do 2"));
	history->add_undo_method(undo_step("undo 2"));
	history->commit_action();
	take_undo_steps();
	EXPECT_TRUE(history->undo());
	// The later recording is undone first, as if both steps had been added to a single reversed
	// action.
	EXPECT_EQ(take_undo_steps(), Steps({ "undo 2", "undo 1" }));
}

TEST_F(UndoRedoTest, NestedActionsRecordIntoTheOuterOne) {
	history->create_action("Outer");
	history->add_do_method(undo_step("outer"));
	history->start_force_keep_in_merge_ends();
	history->create_action("Inner", UndoRedo::MERGE_ALL, true); // Name, mode and order ignored.
	history->add_do_method(undo_step("inner"));
	{
		// Five calls give five errors. While an action is open, the history refuses undo, clear
		// and the three getters, which answer -1 or an empty text.
		ErrorCapture ec;
		EXPECT_FALSE(history->undo()); // Refused while recording.
		EXPECT_EQ(history->get_history_count(), -1);
		EXPECT_EQ(history->get_current_action(), -1);
		EXPECT_EQ(history->get_current_action_name(), "");
		history->clear_history();
		EXPECT_EQ(ec.count(), 5u);
	}
	history->commit_action();
	EXPECT_TRUE(take_undo_steps().empty()); // Only the outermost commit runs the action.
	history->commit_action();
	EXPECT_EQ(take_undo_steps(), Steps({ "outer", "inner" }));
	// The inner create_action made no entry of its own: there is one action, under the outer name,
	// and the version went from 1 to 2 in a single step.
	EXPECT_EQ(history->get_history_count(), 1);
	EXPECT_EQ(history->get_action_name(0), "Outer");
	EXPECT_EQ(history->get_version(), 2u);

	ErrorCapture ec;
	history->commit_action(); // Nothing open.
	EXPECT_EQ(ec.last().error, "Condition \"action_level <= 0\" is true.");
}

TEST_F(UndoRedoTest, CommitWithoutExecuteAdvancesOnly) {
	history->create_action("Recorded");
	history->add_do_method(undo_step("do"));
	history->add_undo_method(undo_step("undo"));
	// Passing false suits a caller that has already made the change itself. The position and the
	// version move as in a normal commit, but the do step does not run until a redo.
	history->commit_action(false);
	EXPECT_TRUE(take_undo_steps().empty());
	EXPECT_EQ(history->get_current_action(), 0);
	EXPECT_EQ(history->get_version(), 2u);
	EXPECT_TRUE(history->undo());
	EXPECT_TRUE(history->redo());
	EXPECT_EQ(take_undo_steps(), Steps({ "undo", "do" }));
}

TEST_F(UndoRedoTest, IsCommittingOnlyDuringTheCommit) {
	std::vector<bool> seen;
	UndoRedo *h = history;
	history->create_action("Probe");
	// Runs at the commit and again at the redo, which gives true and then false. The undo adds no
	// answer because the action has no undo operation.
	history->add_do_method(callable_test::function_callable([&seen, h](const Variant **, int) { seen.push_back(h->is_committing_action()); }));
	history->commit_action();
	history->undo();
	history->redo();
	EXPECT_EQ(seen, std::vector<bool>({ true, false }));
	EXPECT_FALSE(history->is_committing_action());
}

TEST_F(UndoRedoTest, MaxStepsDropsTheOldestAndFreesItsUndoReferences) {
	history->set_max_steps(2);
	const int alive = UndoOwned::alive;
	UndoOwned *removed = memnew(UndoOwned);
	LiveCountedRef *counted = memnew(LiveCountedRef);
	// Read after the object was made, so it includes it, while `alive` was read before its object
	// existed. That is why this count ends one lower and the other ends where it began.
	const int counted_alive = LiveCountedRef::alive;
	history->create_action("First");
	history->add_undo_reference(removed);
	// No Ref in the test holds this object, so it lives on the history's reference and goes when
	// the action is dropped.
	history->add_undo_reference(counted);
	history->commit_action();
	record("Second");
	// Two actions fit the limit of 2, so "First" is still there and can still bring its object
	// back on undo.
	EXPECT_EQ(UndoOwned::alive, alive + 1);
	// The third action exceeds the limit and pushes out "First". It can no longer be undone, so
	// nothing needs the objects kept for its undo.
	record("Third");
	EXPECT_EQ(history->get_history_count(), 2);
	EXPECT_EQ(history->get_current_action(), 1);
	EXPECT_EQ(history->get_action_name(0), "Second");
	// The plain object is deleted and the counted one loses its last reference, both through the
	// dropped action.
	EXPECT_EQ(UndoOwned::alive, alive);
	EXPECT_EQ(LiveCountedRef::alive, counted_alive - 1);
}

TEST_F(UndoRedoTest, NewActionAfterUndoDiscardsTheRedoBranch) {
	const int alive = UndoOwned::alive;
	UndoOwned *created = memnew(UndoOwned);
	history->create_action("Create");
	history->add_do_reference(created);
	history->add_do_method(undo_step("create"));
	history->commit_action();
	EXPECT_TRUE(history->undo());
	EXPECT_EQ(UndoOwned::alive, alive + 1); // Still redoable.
	// Recording after an undo drops the undone action. The object was kept for its redo, so it is
	// freed with it.
	record("Other");
	EXPECT_EQ(UndoOwned::alive, alive);
	EXPECT_EQ(history->get_history_count(), 1);
	EXPECT_EQ(history->get_action_name(0), "Other");
	EXPECT_FALSE(history->has_redo());
}

TEST_F(UndoRedoTest, ActionNameOutsideTheHistoryIsAnIndexError) {
	record("Only");
	// With one action the only valid id is 0; these are its neighbours on both sides.
	for (int index : { -1, 1 }) {
		SCOPED_TRACE(index);
		ErrorCapture ec;
		EXPECT_EQ(history->get_action_name(index), "");
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Index p_id = " + std::to_string(index) + " is out of bounds (actions.size() = 1).");
	}
}

TEST_F(UndoRedoTest, ClearHistoryWithAndWithoutVersion) {
	record("A");
	record("B");
	const uint64_t version = history->get_version();
	const int emitted = listener.emitted;
	// Empties the history without touching the version or emitting the signal, so a listener is
	// not told.
	history->clear_history(false);
	EXPECT_EQ(history->get_history_count(), 0);
	EXPECT_EQ(history->get_version(), version);
	EXPECT_EQ(listener.emitted, emitted);
	// The history is already empty, yet the default form still raises the version by one and
	// emits.
	history->clear_history();
	EXPECT_EQ(history->get_version(), version + 1);
	EXPECT_EQ(listener.emitted, emitted + 1);
}

TEST_F(UndoRedoTest, RecordingChecksReportAndAddNothing) {
	// Lives on the stack, so the "reference" row depends on being refused: an accepted reference
	// would become the history's to delete.
	UndoTarget target;
	struct Case {
		const char *label;
		std::function<void(UndoRedo &)> call;
		const char *error;
	};
	// No action is open in any row. The last two still report their bad argument and not the
	// missing action, so the argument is checked first, and one error per row shows that the call
	// stops there.
	const Case idle_cases[] = {
		{ "method", [](UndoRedo &h) { h.add_do_method(undo_step("x")); }, "Condition \"action_level <= 0\" is true." },
		{ "property", [&target](UndoRedo &h) { h.add_undo_property(&target, "value", 1); }, "Condition \"action_level <= 0\" is true." },
		{ "reference", [&target](UndoRedo &h) { h.add_do_reference(&target); }, "Condition \"action_level <= 0\" is true." },
		{ "force keep", [](UndoRedo &h) { h.start_force_keep_in_merge_ends(); }, "Condition \"action_level <= 0\" is true." },
		{ "null object", [](UndoRedo &h) { h.add_do_property(nullptr, "value", 1); }, "Parameter \"p_object\" is null." },
		{ "invalid callable", [](UndoRedo &h) { h.add_undo_method(Callable()); }, "Condition \"!p_callable.is_valid()\" is true." },
	};
	for (const Case &c : idle_cases) {
		SCOPED_TRACE(c.label);
		ErrorCapture ec;
		c.call(*history);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
	}
	// An empty action committed afterwards runs nothing, so the refused calls left no operation
	// waiting.
	history->create_action("Open");
	history->commit_action();
	EXPECT_TRUE(take_undo_steps().empty());
}

TEST_F(UndoRedoTest, FailedCallIsReportedAndTheListGoesOn) {
	UndoTarget target;
	history->create_action("Broken");
	history->add_do_method(Callable(&target, "needs_one"));
	history->add_do_method(Callable(&target, "ping"));
	// Recording accepts the callable; the mismatch comes out at the commit, when the method gets
	// no argument instead of one. "ping" comes after it and still runs.
	ErrorCapture ec;
	history->commit_action();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Error calling UndoRedo method operation 'needs_one': 'UndoTarget::needs_one': Method expected 1 argument(s), but called with 0.");
	EXPECT_EQ(take_undo_steps(), Steps({ "ping" }));
}

TEST_F(UndoRedoTest, OperationsOfFreedObjectsAreSkippedSilently) {
	UndoTarget *gone = memnew(UndoTarget);
	UndoTarget kept;
	history->create_action("Two");
	history->add_do_method(Callable(gone, "ping"));
	history->add_do_property(gone, "value", 3);
	history->add_do_property(&kept, "value", 4);
	history->add_undo_property(gone, "value", 0);
	history->commit_action();
	take_undo_steps();
	// Freed while the history still names it in three operations, which hold no claim on the
	// object's life.
	memdelete(gone);
	// Also covers the stale callable further down. It is checked to be empty before that, so the
	// one error at the end belongs to the refused recording.
	ErrorCapture ec;
	EXPECT_TRUE(history->undo());
	EXPECT_TRUE(history->redo());
	EXPECT_TRUE(ec.empty());
	// The undo had just the freed object's operation and logs nothing. The redo skips two
	// operations and sets the value on `kept`.
	EXPECT_EQ(take_undo_steps(), Steps({ "value=4" }));

	// A callable of an object that is already gone is refused when recorded.
	UndoTarget *dead = memnew(UndoTarget);
	// Built while the object is alive, so it names a real target that is gone by the time it is
	// recorded.
	const Callable stale(dead, "ping");
	memdelete(dead);
	history->create_action("Stale");
	history->add_do_method(stale);
	history->commit_action();
	EXPECT_EQ(ec.count(), 1u);
}

TEST_F(UndoRedoTest, HistoryRefusesChangesFromItsOwnOperations) {
	UndoRedo *h = history;
	std::vector<bool> answers;
	history->create_action("Reentrant");
	// Three attempts to change the history from inside a running operation. Each is refused with
	// one error, and undo also answers false.
	history->add_do_method(callable_test::function_callable([h, &answers](const Variant **, int) {
		h->create_action("Inner");
		answers.push_back(h->undo());
		h->clear_history();
	}));
	ErrorCapture ec;
	history->commit_action();
	EXPECT_EQ(ec.count(), 3u);
	EXPECT_EQ(answers, std::vector<bool>({ false }));
	EXPECT_EQ(history->get_history_count(), 1);
	// Undo is refused while an action is being recorded, so its success shows that the refused
	// create_action left none open.
	EXPECT_TRUE(history->undo());
}

TEST_F(UndoRedoTest, ScriptInterfaceIsRegistered) {
	const std::vector<std::string> methods = bound_method_names("UndoRedo");
	const std::vector<std::string> expected = { "create_action", "commit_action", "is_committing_action", "add_do_method", "add_undo_method", "add_do_property", "add_undo_property", "add_do_reference", "add_undo_reference", "start_force_keep_in_merge_ends", "end_force_keep_in_merge_ends", "get_history_count", "get_current_action", "get_action_name", "clear_history", "get_current_action_name", "has_undo", "has_redo", "get_version", "set_max_steps", "get_max_steps", "redo", "undo" };
	// Multisets ignore the order of binding but count repeats, so a missing, extra or doubly bound
	// method fails.
	EXPECT_EQ(std::multiset<std::string>(methods.begin(), methods.end()), std::multiset<std::string>(expected.begin(), expected.end()));

	EXPECT_EQ(bound_signature("UndoRedo", "create_action").defaults, std::vector<Variant>({ int64_t(UndoRedo::MERGE_DISABLE), false }));
	EXPECT_EQ(bound_signature("UndoRedo", "commit_action").defaults, std::vector<Variant>{ Variant(true) });
	EXPECT_EQ(bound_signature("UndoRedo", "clear_history").defaults, std::vector<Variant>{ Variant(true) });

	MethodInfo create;
	ASSERT_TRUE(ClassDB::get_method_info("UndoRedo", "create_action", &create, true));
	ASSERT_EQ(create.arguments.size(), 3);
	const PropertyInfo &mode = create.arguments[1];
	// Scripts see the merge mode as a plain integer; class_name is what ties the argument to its
	// enum.
	EXPECT_EQ(mode.type, Variant::INT);
	EXPECT_EQ(mode.usage, 65542u);
	EXPECT_EQ(mode.class_name, StringName("UndoRedo.MergeMode"));

	MethodInfo is_committing;
	ASSERT_TRUE(ClassDB::get_method_info("UndoRedo", "is_committing_action", &is_committing, true));
	EXPECT_TRUE(is_committing.flags & METHOD_FLAG_CONST);

	const std::pair<const char *, int64_t> constants[] = { { "MERGE_DISABLE", 0 }, { "MERGE_ENDS", 1 }, { "MERGE_ALL", 2 } };
	for (const auto &[name, value] : constants) {
		EXPECT_EQ(ClassDB::get_integer_constant("UndoRedo", name), value) << name;
		EXPECT_EQ(ClassDB::get_integer_constant_enum("UndoRedo", name), StringName("MergeMode")) << name;
	}
	EXPECT_TRUE(ClassDB::has_signal("UndoRedo", "version_changed", true));

	PropertyInfo max_steps;
	ASSERT_TRUE(ClassDB::get_property_info("UndoRedo", "max_steps", &max_steps, true));
	EXPECT_EQ(max_steps.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(max_steps.hint_string, "0,50,1,or_greater");
	// Setting by property name must reach the same limit that get_max_steps reads.
	history->set("max_steps", 7);
	EXPECT_EQ(history->get_max_steps(), 7);

	// Scripts drive a history by name.
	UndoTarget target;
	Callable::CallError ce;
	call_bound(*history, ce, "create_action", "Script", int64_t(UndoRedo::MERGE_DISABLE), false);
	call_bound(*history, ce, "add_do_property", &target, StringName("value"), 9);
	call_bound(*history, ce, "commit_action");
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(target.value, 9);
	// The first commit took the version from 1 to 2; setting max_steps before it did not count as
	// a change.
	EXPECT_EQ(int64_t(call_bound(*history, ce, "get_version")), 2);
	EXPECT_EQ(String(call_bound(*history, ce, "get_current_action_name")), "Script");
}

TEST_F(UndoRedoTest, DestructionClearsAndFreesOwnedObjects) {
	const int alive = UndoOwned::alive;
	history->create_action("Own");
	// No pointer is kept here: from this point the history owns the object.
	history->add_undo_reference(memnew(UndoOwned));
	history->commit_action();
	// Read after the commit, so the one further signal comes from the destruction.
	const int emitted = listener.emitted;
	memdelete(history);
	// Keeps TearDown from deleting the history a second time.
	history = nullptr;
	EXPECT_EQ(UndoOwned::alive, alive);
	EXPECT_EQ(listener.emitted, emitted + 1);
}
