/*
 * Exercises connecting, emitting and disconnecting on Emitter objects, with Receivers that each
 * write a line of tag and arguments to a shared Journal. A test usually gives a receiver an action
 * that changes something in the middle of an emission, then compares the journal and the captured
 * reports with exact expectations. The rule behind most cases is that an emission runs the
 * handlers it started with, skips targets that have gone, and leaves later changes to the next
 * emission. Objects are raw pointers freed by the test or by a handler, and the journal must
 * outlive its receivers.
 */
#include "core/object/object.h"

#include "core/object/callable_method_pointer.h"
#include "core/object/message_queue.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"
#include "core/variant/variant.h"

#include "tests/core/object/signal_doubles.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The message of a report, or its error text when it carries no message.
std::string report_text(const ErrorCapture::Report &p_report) {
	return p_report.message.empty() ? p_report.error : p_report.message;
}

// A handler of the receiver: called by name, or through a method-pointer callable.
Callable receiver_handler(Receiver *p_receiver, bool p_by_pointer) {
	// The two kinds differ in what they accept: "handle" takes any number of arguments, while note
	// takes none. A callable built afresh from the same receiver and kind matches the stored
	// connection, which is how tests disconnect without keeping the original.
	return p_by_pointer ? callable_mp(p_receiver, &Receiver::note) : Callable(p_receiver, "handle");
}

Emitter *make_emitter(bool p_unlocked) {
	// Both kinds are handed out as Emitter, so one test body serves for either. The caller owns
	// the result.
	return p_unlocked ? static_cast<Emitter *>(memnew(UnlockedEmitter)) : memnew(Emitter);
}

// `p_count` receivers tagged "r0", "r1", ..., connected in that order to "pressed".
std::vector<Receiver *> connect_tagged_receivers(Emitter *p_emitter, Journal *p_journal, int p_count, bool p_by_pointer, std::vector<std::string> *r_tags) {
	// The caller owns the receivers and frees those still alive at the end. The tags double as the
	// expected journal of an emission without arguments, since such a line is just the tag.
	std::vector<Receiver *> receivers;
	for (int i = 0; i < p_count; i++) {
		r_tags->push_back("r" + std::to_string(i));
		receivers.push_back(memnew(Receiver(p_journal, r_tags->back().c_str())));
		// Not a fatal check, because ASSERT can't be used in a function that returns a value.
		EXPECT_EQ(p_emitter->connect("pressed", receiver_handler(receivers.back(), p_by_pointer)), OK);
	}
	return receivers;
}

// Counts connections and not connect calls: a callable connected three times with reference
// counting is one entry. A signal that is unknown or has no connections gives 0.
int connection_count(const Object *p_object, const char *p_signal) {
	List<Object::Connection> connections;
	p_object->get_signal_connection_list(StringName(p_signal), &connections);
	return connections.size();
}

} // namespace

TEST(ObjectSignals, EmissionCallsHandlersInConnectionOrderWithTheArguments) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *first = memnew(Receiver(&journal, "first"));
	Receiver *second = memnew(Receiver(&journal, "second"));
	// "second" is connected before "first", so the expected order can come only from the
	// connections and not from the order in which the receivers were created.
	ASSERT_EQ(emitter->connect("changed", Callable(second, "handle")), OK);
	ASSERT_EQ(emitter->connect("changed", Callable(first, "handle")), OK);

	EXPECT_EQ(emitter->emit_signal("changed", 7, String("x")), OK);
	EXPECT_EQ(journal, (Journal{ "second 7 x", "first 7 x" }));

	journal.clear();
	EXPECT_EQ(emitter->emit_signal("changed"), OK);
	// Handlers called by name accept an emission without arguments, although the same signal
	// carried two a moment ago. The line is then only the tag.
	EXPECT_EQ(journal, (Journal{ "second", "first" }));

	memdelete(first);
	memdelete(second);
	memdelete(emitter);
}

// Compares how class signals and user signals behave when nothing is connected: an idle class
// signal is unavailable, while a user signal can still be emitted with OK. A caller therefore
// can't read ERR_UNAVAILABLE as "no such signal".
TEST(ObjectSignals, EmissionResultWithoutConnections) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	emitter->add_user_signal(MethodInfo("custom"));
	ErrorCapture ec;

	// A class signal never connected, and a name that is no signal: unavailable, silently.
	EXPECT_EQ(emitter->emit_signal("pressed"), ERR_UNAVAILABLE);
	EXPECT_EQ(emitter->emit_signal("nothing"), ERR_UNAVAILABLE);
	// A user signal keeps its entry without connections.
	EXPECT_EQ(emitter->emit_signal("custom"), OK);

	// After the last connection of a class signal goes, the signal is unavailable again.
	const Callable handler(receiver, "handle");
	ASSERT_EQ(emitter->connect("pressed", handler), OK);
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	emitter->disconnect("pressed", handler);
	EXPECT_EQ(emitter->emit_signal("pressed"), ERR_UNAVAILABLE);

	ASSERT_EQ(emitter->connect("custom", handler), OK);
	emitter->disconnect("custom", handler);
	// The same steps that made "pressed" unavailable leave "custom" emittable.
	EXPECT_EQ(emitter->emit_signal("custom"), OK);

	EXPECT_TRUE(ec.empty());
	// Of the six emissions only one found a handler, the "pressed" between its connect and its
	// disconnect.
	EXPECT_EQ(journal, (Journal{ "r" }));
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectSignals, BlockedSignalsCallNothingAndKeepOneShots) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	ASSERT_EQ(emitter->connect("pressed", Callable(receiver, "handle"), Object::CONNECT_ONE_SHOT), OK);

	emitter->set_block_signals(true);
	EXPECT_TRUE(emitter->is_blocking_signals());
	EXPECT_EQ(emitter->emit_signal("pressed"), ERR_CANT_ACQUIRE_RESOURCE);
	EXPECT_TRUE(journal.empty());
	// A blocked emission must not use up the one-shot connection, or the handler would lose its
	// only call.
	EXPECT_EQ(connection_count(emitter, "pressed"), 1);

	emitter->set_block_signals(false);
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	EXPECT_EQ(journal.size(), 1u);
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectSignals, OneShotJoiningASignalAlreadyEmittedRunsOnce) {
	// A signal's handlers are gathered by its first emission and kept for the next ones until
	// the connections change: a one-shot connection made later, between emissions or by a
	// handler during one, is still called by one emission only.
	enum class When {
		BEFORE_FIRST_EMISSION,
		BETWEEN_EMISSIONS,
		BY_A_HANDLER,
	};
	struct Case {
		When when;
		Journal expected;
	};
	// With the one-shot connected first, it runs in the first emission, after "steady". In the
	// other two rows the first emission runs "steady" alone, even when the connection is made
	// during it, so "once" appears after the second "steady". Each row ends with three "steady"
	// and one "once".
	const Case cases[] = {
		{ When::BEFORE_FIRST_EMISSION, { "steady", "once", "steady", "steady" } },
		{ When::BETWEEN_EMISSIONS, { "steady", "steady", "once", "steady" } },
		{ When::BY_A_HANDLER, { "steady", "steady", "once", "steady" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.when));
		Journal journal;
		Emitter *emitter = memnew(Emitter);
		Receiver *steady = memnew(Receiver(&journal, "steady"));
		Receiver *once = memnew(Receiver(&journal, "once"));
		// Held in a variable because the same callable is connected and, at the end, looked up
		// again.
		const Callable once_handler = callable_mp(once, &Receiver::note);
		ASSERT_EQ(emitter->connect("pressed", callable_mp(steady, &Receiver::note)), OK);
		if (c.when == When::BEFORE_FIRST_EMISSION) {
			ASSERT_EQ(emitter->connect("pressed", once_handler, Object::CONNECT_ONE_SHOT), OK);
		}
		if (c.when == When::BY_A_HANDLER) {
			// The captured flag keeps its value from call to call, which is why the lambda is
			// mutable. Without it "steady" would connect the one-shot again in later emissions,
			// and "once" would run more than once.
			steady->action = [&, connected = false]() mutable {
				if (!connected) {
					connected = true;
					EXPECT_EQ(emitter->connect("pressed", once_handler, Object::CONNECT_ONE_SHOT), OK);
				}
			};
		}
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		if (c.when == When::BETWEEN_EMISSIONS) {
			ASSERT_EQ(emitter->connect("pressed", once_handler, Object::CONNECT_ONE_SHOT), OK);
		}
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);

		EXPECT_EQ(journal, c.expected);
		EXPECT_FALSE(emitter->is_connected("pressed", once_handler));
		// The receiver keeps its own list of incoming connections, and a spent one-shot must leave
		// that side as well.
		EXPECT_EQ(incoming_count(once), 0);
		memdelete(once);
		memdelete(steady);
		memdelete(emitter);
	}
}

TEST(ObjectSignals, OneShotConnectionsGoBeforeTheirHandlerRuns) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *once = memnew(Receiver(&journal, "once"));
	Receiver *counted = memnew(Receiver(&journal, "counted"));
	const Callable once_handler(once, "handle");
	const Callable counted_handler(counted, "handle");

	// The one-shot handler emits again: the nested emission no longer finds it.
	int depth = 0;
	once->action = [&]() {
		// Only the first run emits. Should the connection wrongly survive, the nested emission
		// fails the check below instead of recursing without end.
		if (depth++ == 0) {
			// Removing its only connection takes the class signal's entry with it, so the nested
			// emission is unavailable rather than OK with nobody called.
			EXPECT_EQ(emitter->emit_signal("pressed"), ERR_UNAVAILABLE);
		}
	};
	ASSERT_EQ(emitter->connect("pressed", once_handler, Object::CONNECT_ONE_SHOT), OK);
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	EXPECT_EQ(journal, (Journal{ "once" }));
	EXPECT_EQ(incoming_count(once), 0);

	// One-shot and reference-counted, connected twice: the first emission counts it down.
	const uint32_t flags = Object::CONNECT_ONE_SHOT | Object::CONNECT_REFERENCE_COUNTED;
	ASSERT_EQ(emitter->connect("changed", counted_handler, flags), OK);
	// With the reference-counted flag a repeated connect is accepted and raises the count to 2.
	// The first emission lowers it to 1 and the connection stays; the second lowers it to 0 and
	// removes it. Each emission calls the handler once, whatever the count.
	ASSERT_EQ(emitter->connect("changed", counted_handler, flags), OK);
	journal.clear();
	EXPECT_EQ(emitter->emit_signal("changed"), OK);
	EXPECT_TRUE(emitter->is_connected("changed", counted_handler));
	EXPECT_EQ(emitter->emit_signal("changed"), OK);
	EXPECT_FALSE(emitter->is_connected("changed", counted_handler));
	EXPECT_EQ(journal, (Journal{ "counted", "counted" }));

	memdelete(once);
	memdelete(counted);
	memdelete(emitter);
}

// Contrasts a plain connection, where a second connect is refused, with a counted one, where each
// connect must be matched by a disconnect or the connection removed by force.
TEST(ObjectSignals, RepeatedConnectAndReferenceCounting) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handler(receiver, "handle");

	ASSERT_EQ(emitter->connect("pressed", handler, Object::CONNECT_PERSIST), OK);
	{
		ErrorCapture ec;
		// The refused connect asks for other flags than the first, so the flags read below show
		// which of the two was stored.
		EXPECT_EQ(emitter->connect("pressed", handler), ERR_INVALID_PARAMETER);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), "Signal 'pressed' is already connected to given callable 'Receiver::handle' in that object.");
	}
	List<Object::Connection> connections;
	emitter->get_signal_connection_list("pressed", &connections);
	ASSERT_EQ(connections.size(), 1);
	EXPECT_EQ(connections.front()->get().flags, uint32_t(Object::CONNECT_PERSIST)); // The first is kept.

	// Three counted connects need three disconnects; a fourth has nothing left to remove.
	const uint32_t counted = Object::CONNECT_REFERENCE_COUNTED;
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(emitter->connect("changed", handler, counted), OK);
	}
	// Three connects made one connection with a count of 3, not three connections.
	EXPECT_EQ(connection_count(emitter, "changed"), 1);
	for (int i = 0; i < 2; i++) {
		// _disconnect returns whether the connection has really gone: taking the count from 3 to 2
		// and from 2 to 1 gives false, and only the step to 0 gives true. False therefore does not
		// mean an error here.
		EXPECT_FALSE(emitter->_disconnect("changed", handler));
		EXPECT_TRUE(emitter->is_connected("changed", handler));
	}
	EXPECT_TRUE(emitter->_disconnect("changed", handler));
	EXPECT_FALSE(emitter->is_connected("changed", handler));
	{
		ErrorCapture ec;
		emitter->disconnect("changed", handler);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), "Attempt to disconnect a nonexistent connection from '" + std::string(emitter->to_string().utf8().get_data()) + "'. Signal: 'changed', callable: 'Receiver::handle'.");
	}

	// A forced disconnect removes a counted connection whatever its count.
	ASSERT_EQ(emitter->connect("changed", handler, counted), OK);
	ASSERT_EQ(emitter->connect("changed", handler, counted), OK);
	// The count stands at 2, so without the third argument this call would return false and leave
	// the connection in place.
	EXPECT_TRUE(emitter->_disconnect("changed", handler, true));
	EXPECT_FALSE(emitter->is_connected("changed", handler));

	memdelete(receiver);
	memdelete(emitter);
}

// A refused connect must return ERR_INVALID_PARAMETER, make one report, and leave no trace on the
// emitter or the receiver.
TEST(ObjectSignals, RefusedConnectsReportAndChangeNothing) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *gone = memnew(Receiver(&journal, "gone"));
	// Built while the receiver lives and used after it is freed. The callable itself is not null
	// but its object is, which leads to the second message with 'null::handle' and not to the
	// first.
	const Callable stale(gone, "handle");
	memdelete(gone);
	Receiver *receiver = memnew(Receiver(&journal, "r"));

	struct Case {
		const char *signal;
		Callable callable;
		std::string message;
	};
	const Case cases[] = {
		{ "pressed", Callable(), "Cannot connect to 'pressed': the provided callable is null." },
		{ "pressed", stale, "Cannot connect to 'pressed' to callable 'null::handle': the callable object is null." },
		{ "missing", Callable(receiver, "handle"), "In Object of type 'Object': Attempt to connect nonexistent signal 'missing' to callable 'Receiver::handle'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.signal);
		ErrorCapture ec;
		EXPECT_EQ(emitter->connect(StringName(c.signal), c.callable), ERR_INVALID_PARAMETER);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), c.message);
	}
	// Asks for the connections of every signal, so a half-made entry under any name would show.
	List<Object::Connection> all;
	emitter->get_all_signal_connections(&all);
	EXPECT_EQ(all.size(), 0);
	EXPECT_EQ(incoming_count(receiver), 0);
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectSignals, RefusedDisconnectsAndQueriesReport) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handler(receiver, "handle");
	// The emitter's text is part of several expected messages, so it is taken before the table is
	// built.
	const std::string self = emitter->to_string().utf8().get_data();

	// Every row must return false; the rows differ in whether that false comes with a report. An
	// empty message means a plain "no", and anything else is the text of the one report expected.
	struct Case {
		const char *what;
		std::function<bool()> run;
		std::string message; // Empty: no report.
	};
	// The two class signal queries are silent because the signal exists and merely has no
	// connections. Disconnecting from that same signal is reported, since the caller claimed a
	// connection that isn't there.
	const Case cases[] = {
		{ "disconnect null", [&] { return emitter->_disconnect("pressed", Callable()); }, "Cannot disconnect from 'pressed': the provided callable is null." },
		{ "disconnect unconnected class signal", [&] { return emitter->_disconnect("pressed", handler); }, "Attempt to disconnect a nonexistent connection from '" + self + "'. Signal: 'pressed', callable: 'Receiver::handle'." },
		{ "disconnect no signal", [&] { return emitter->_disconnect("missing", handler); }, "Disconnecting nonexistent signal 'missing' in '" + self + "'." },
		{ "is_connected null", [&] { return emitter->is_connected("pressed", Callable()); }, "Cannot determine if connected to 'pressed': the provided callable is null." },
		{ "is_connected no signal", [&] { return emitter->is_connected("missing", handler); }, "Nonexistent signal: 'missing'." },
		{ "is_connected class signal", [&] { return emitter->is_connected("pressed", handler); }, "" },
		{ "has_connections no signal", [&] { return emitter->has_connections("missing"); }, "Nonexistent signal: 'missing'." },
		{ "has_connections class signal", [&] { return emitter->has_connections("pressed"); }, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture ec;
		EXPECT_FALSE(c.run());
		if (c.message.empty()) {
			EXPECT_TRUE(ec.empty());
		} else {
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(report_text(ec.last()), c.message);
		}
	}
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectSignals, HandlersChangingTheConnectionsDuringEmission) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *first = memnew(Receiver(&journal, "first"));
	Receiver *second = memnew(Receiver(&journal, "second"));
	Receiver *third = memnew(Receiver(&journal, "third"));
	Receiver *late = memnew(Receiver(&journal, "late"));
	ASSERT_EQ(emitter->connect("pressed", Callable(first, "handle")), OK);
	ASSERT_EQ(emitter->connect("pressed", Callable(second, "handle")), OK);
	ASSERT_EQ(emitter->connect("pressed", Callable(third, "handle")), OK);

	// The first handler disconnects the second (still called by this emission), frees the third
	// (skipped silently) and connects a new one (not called by this emission).
	first->action = [&]() {
		// This removes the connection from the emitter but not from the running emission, so
		// "second" still gets its line in the journal.
		emitter->disconnect("pressed", Callable(second, "handle"));
		memdelete(third);
		third = nullptr;
		emitter->connect("pressed", Callable(late, "handle"));
	};
	// In place before the emission, because the skipped target must leave no report.
	ErrorCapture ec;
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(journal, (Journal{ "first", "second" }));

	// Cleared before the next emission. Running the action again would disconnect "second" and
	// free the third receiver a second time.
	first->action = nullptr;
	journal.clear();
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	// The connection made during the first emission counts from this one on, and the disconnected
	// and freed receivers are gone.
	EXPECT_EQ(journal, (Journal{ "first", "late" }));

	memdelete(first);
	memdelete(second);
	memdelete(late);
	memdelete(emitter);
}

TEST(ObjectSignals, ChangesDuringEmissionWithFewAndManyHandlers) {
	// Emissions run the handlers from a list they share, whatever their number: a handler that
	// changes the connections must not change the running list, for handlers called by name and
	// through method pointers.
	struct Case {
		int handlers;
		bool by_pointer;
		bool unlocked;
	};
	// Each row is handler count, by pointer, no signal lock. A row needs at least three handlers,
	// because the action works on receivers 0, 1 and 2.
	const Case cases[] = { { 3, false, false }, { 3, true, false }, { 5, true, false }, { 6, false, false }, { 6, true, false }, { 12, false, false }, { 12, true, false }, { 3, true, true }, { 12, true, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.handlers) + (c.by_pointer ? " method pointers" : " by name") + (c.unlocked ? ", no signal lock" : ""));
		Journal journal;
		Emitter *emitter = make_emitter(c.unlocked);
		std::vector<std::string> tags;
		std::vector<Receiver *> receivers = connect_tagged_receivers(emitter, &journal, c.handlers, c.by_pointer, &tags);
		Receiver *late = memnew(Receiver(&journal, "late"));

		// The first handler disconnects the second (still called by this emission), frees the
		// third (skipped silently) and connects a new one (not called by this emission), and
		// emits again: the nested emission sees the connections as they are now.
		bool nested = false;
		receivers[0]->action = [&]() {
			// The nested emission calls r0 again, and so does the emission after it. Without this
			// guard each run would disconnect and free the same receivers again and emit without
			// end.
			if (nested) {
				return;
			}
			nested = true;
			emitter->disconnect("pressed", receiver_handler(receivers[1], c.by_pointer));
			memdelete(receivers[2]);
			receivers[2] = nullptr;
			emitter->connect("pressed", receiver_handler(late, c.by_pointer));
			EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		};
		// With five handlers the journal reads r0, r0, r3, r4, late, r1, r3, r4. The outer r0
		// writes its line and starts the nested emission, which runs r0, r3, r4 and late; then the
		// outer one goes on with its own list, where r1 still stands, r2 is skipped and late is
		// absent.
		Journal expected = { "r0", "r0" };
		for (int i = 3; i < c.handlers; i++) {
			expected.push_back(tags[i]);
		}
		expected.push_back("late");
		expected.push_back("r1");
		for (int i = 3; i < c.handlers; i++) {
			expected.push_back(tags[i]);
		}

		ErrorCapture ec;
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		EXPECT_TRUE(ec.empty());
		EXPECT_EQ(journal, expected);

		// The next emission runs the connections as they are now.
		journal.clear();
		// The flag is still set, so r0 only writes its line this time and the connections stay as
		// they are.
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		expected = { "r0" };
		for (int i = 3; i < c.handlers; i++) {
			expected.push_back(tags[i]);
		}
		expected.push_back("late");
		EXPECT_EQ(journal, expected);
		// Two connections went, r1 disconnected and r2 freed, and one came with "late": five
		// handlers leave four.
		EXPECT_EQ(connection_count(emitter, "pressed"), c.handlers - 1);

		for (Receiver *receiver : receivers) {
			if (receiver != nullptr) {
				memdelete(receiver);
			}
		}
		memdelete(late);
		memdelete(emitter);
		EXPECT_TRUE(ec.empty()); // Every emission has ended: freeing the emitter is no fault.
	}
}

TEST(ObjectSignals, TargetsFreedByEarlierHandlersAmongManyAreSkipped) {
	// Emission looks the handlers' objects up some at a time: a target freed by an earlier
	// handler, in the same group of handlers or a later one, must be skipped silently, also
	// when a new object has taken its place in the object table meanwhile.
	struct Case {
		const char *name;
		// Index of the receiver whose action frees the others. The indexes in freed count along
		// the same connection order and must be below HANDLERS.
		int actor;
		std::vector<int> freed;
	};
	const Case cases[] = {
		{ "first frees targets further on", 0, { 2, 17, 33 } },
		{ "a middle one frees one before and one after it", 20, { 5, 25 } },
		{ "the last of a group frees the first of the next", 15, { 16 } },
		{ "the next to last frees the last", 38, { 39 } },
	};
	constexpr int HANDLERS = 40;
	for (const Case &c : cases) {
		for (const bool by_pointer : { true, false }) {
			for (const bool unlocked : { false, true }) {
				SCOPED_TRACE(std::string(c.name) + (by_pointer ? ", method pointers" : ", by name") + (unlocked ? ", no signal lock" : ""));
				Journal journal;
				Emitter *emitter = make_emitter(unlocked);
				std::vector<std::string> tags;
				std::vector<Receiver *> receivers = connect_tagged_receivers(emitter, &journal, HANDLERS, by_pointer, &tags);
				Receiver *newcomer = nullptr;
				// The action and the test share the receivers vector by reference. Each freed slot
				// is set to null, so the clean-up loop doesn't free a receiver twice.
				receivers[c.actor]->action = [&]() {
					for (const int victim : c.freed) {
						memdelete(receivers[victim]);
						receivers[victim] = nullptr;
					}
					// Likely to reuse a slot just given back; it is connected to nothing.
					newcomer = memnew(Receiver(&journal, "newcomer"));
				};
				Journal expected;
				for (int i = 0; i < HANDLERS; i++) {
					// Only a target whose turn has not come yet is missing from the journal. With
					// actor 20 freeing 5 and 25, number 5 has already run and stays, while 25 is
					// left out: 39 lines.
					const bool freed_before_its_turn = i > c.actor && std::find(c.freed.begin(), c.freed.end(), i) != c.freed.end();
					if (!freed_before_its_turn) {
						expected.push_back(tags[i]);
					}
				}

				ErrorCapture ec;
				EXPECT_EQ(emitter->emit_signal("pressed"), OK);
				EXPECT_TRUE(ec.empty());
				EXPECT_EQ(journal, expected);
				// Counts every freed receiver, including those that had already run: in the row
				// that frees 5 and 25, 38 connections remain although 39 handlers were called.
				EXPECT_EQ(connection_count(emitter, "pressed"), HANDLERS - int(c.freed.size()));

				for (Receiver *receiver : receivers) {
					if (receiver != nullptr) {
						memdelete(receiver);
					}
				}
				memdelete(newcomer);
				memdelete(emitter);
			}
		}
	}
}

TEST(ObjectSignals, EmitterFreedByAHandlerAmongFewOrMany) {
	// The emitter goes in the first handler: the rest still run, from the emission's share of
	// the handlers, and nothing of the emitter is touched afterwards.
	struct Case {
		int handlers;
		bool by_pointer;
		bool unlocked;
	};
	const Case cases[] = { { 2, true, false }, { 8, false, false }, { 8, true, false }, { 2, true, true }, { 8, false, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.handlers) + (c.by_pointer ? " method pointers" : " by name") + (c.unlocked ? ", no signal lock" : ""));
		Journal journal;
		Emitter *emitter = make_emitter(c.unlocked);
		// Taken now because the report names the emitter, which no longer exists when the texts
		// are compared.
		const std::string text = emitter->to_string().utf8().get_data();
		std::vector<std::string> tags;
		std::vector<Receiver *> receivers = connect_tagged_receivers(emitter, &journal, c.handlers, c.by_pointer, &tags);
		// From this call on the test must not touch or free the emitter again; the handler has
		// done it.
		receivers[0]->action = [&]() { memdelete(emitter); };

		ErrorCapture ec;
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		// One report for the emitter, however many handlers were still to run when it went.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), freed_while_emitting_text(text));
		// The complete list of tags: the handlers after the first ran although the emitter was
		// already gone.
		EXPECT_EQ(journal, tags);
		for (Receiver *receiver : receivers) {
			// Freeing the emitter removed its connections from each receiver's incoming list, also
			// for receivers whose handler was called afterwards.
			EXPECT_EQ(incoming_count(receiver), 0);
			memdelete(receiver);
		}
	}
}

TEST(ObjectSignals, FailedHandlerCallsAreReportedAndTheRestStillRun) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *picky = memnew(Receiver(&journal, "picky"));
	Receiver *after = memnew(Receiver(&journal, "after"));
	// Makes this receiver refuse a call with any other number of arguments, so the single argument
	// emitted below fails for it alone.
	picky->wanted_arguments = 2;
	ASSERT_EQ(emitter->connect("changed", Callable(picky, "handle")), OK);
	ASSERT_EQ(emitter->connect("changed", Callable(after, "handle")), OK);

	ErrorCapture ec;
	// The emission returns the failure even though "after" ran. An error from emit_signal
	// therefore doesn't mean that no handler was called.
	EXPECT_EQ(emitter->emit_signal("changed", 1), ERR_METHOD_NOT_FOUND);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(report_text(ec.last()), "Error calling from signal 'changed' to callable: 'Receiver::handle': Method expected 2 argument(s), but called with 1.");
	EXPECT_EQ(journal, (Journal{ "after 1" }));

	memdelete(picky);
	memdelete(after);
	memdelete(emitter);
}

// Method-pointer handlers are called only with the number of arguments their function takes:
// any other count is reported for each such handler, and the others still run in order. A
// by-name handler between them takes any count.
TEST(ObjectSignals, MethodPointerHandlersAndTheEmittedArgumentCount) {
	struct Case {
		const char *name;
		std::vector<int64_t> arguments;
		// Passes -1 as the count in place of the size of the arguments, which could not be
		// negative.
		bool negative_count;
		Journal calls;
		std::vector<std::string> reports;
	};
	// After 'Receiver::' there is no method name in these messages, unlike 'Receiver::handle' for
	// a handler called by name.
	const std::string none_wanted = "Error calling from signal 'changed' to callable: 'Receiver::': Method expected 0 argument(s), but called with ";
	const std::string one_wanted = "Error calling from signal 'changed' to callable: 'Receiver::': Method expected 1 argument(s), but called with ";
	const std::string negative = "Error calling from signal 'changed' to callable: Callable unbinds 0 arguments, but called with -1.";
	// Handlers a, b, c and d are connected in that order: a takes no argument, b and d take one,
	// and c takes any count. One argument fails only a; none fails b and d; two fail a, b and d.
	// The reports follow the connection order too, so with two arguments a's message comes first.
	const Case cases[] = {
		{ "one argument", { 5 }, false, { "b 5", "c 5", "d described 5" }, { none_wanted + "1." } },
		{ "none", {}, false, { "a", "c" }, { one_wanted + "0.", one_wanted + "0." } },
		{ "two arguments", { 5, 6 }, false, { "c 5 6" }, { none_wanted + "2.", one_wanted + "2.", one_wanted + "2." } },
		{ "a negative count", {}, true, { "c" }, { negative, negative, negative } },
	};
	for (const bool unlocked : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (unlocked ? ", unlocked" : ", locked"));
			Journal journal;
			Emitter *emitter = make_emitter(unlocked);
			Receiver *a = memnew(Receiver(&journal, "a"));
			Receiver *b = memnew(Receiver(&journal, "b"));
			Receiver *by_name = memnew(Receiver(&journal, "c"));
			Receiver *d = memnew(Receiver(&journal, "d"));
			ASSERT_EQ(emitter->connect("changed", callable_mp(a, &Receiver::note)), OK);
			ASSERT_EQ(emitter->connect("changed", callable_mp(b, &Receiver::note_value)), OK);
			ASSERT_EQ(emitter->connect("changed", Callable(by_name, "handle")), OK);
			ASSERT_EQ(emitter->connect("changed", callable_mp(d, &Receiver::describe_value)), OK);

			// Filled completely before any address is taken. Adding an element later could move
			// the others and leave the pointers dangling.
			std::vector<Variant> values(c.arguments.begin(), c.arguments.end());
			std::vector<const Variant *> pointers;
			for (const Variant &value : values) {
				pointers.push_back(&value);
			}
			ErrorCapture ec;
			// Uses the form that takes an array of pointers and a count, since only there can the
			// count differ from the arguments present.
			const Error result = emitter->emit_signalp("changed", pointers.data(), c.negative_count ? -1 : int(pointers.size()));
			// One refused handler is enough for the error, even when the others ran.
			EXPECT_EQ(result, c.reports.empty() ? OK : ERR_METHOD_NOT_FOUND);
			EXPECT_EQ(journal, c.calls);
			std::vector<std::string> reports;
			for (const ErrorCapture::Report &report : ec.reports()) {
				reports.push_back(report_text(report));
			}
			EXPECT_EQ(reports, c.reports);

			memdelete(a);
			memdelete(b);
			memdelete(by_name);
			memdelete(d);
			memdelete(emitter);
		}
	}
}

// Nine one-shot connections on one signal: taking them off must neither skip a handler nor change
// the order, and once they have all gone the second emission finds the signal unavailable.
TEST(ObjectSignals, ManyHandlersAreAllCalled) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	std::vector<Receiver *> receivers;
	std::vector<std::string> tags;
	for (int i = 0; i < 9; i++) {
		tags.push_back("r" + std::to_string(i));
	}
	for (const std::string &tag : tags) {
		receivers.push_back(memnew(Receiver(&journal, tag.c_str())));
		ASSERT_EQ(emitter->connect("pressed", Callable(receivers.back(), "handle"), Object::CONNECT_ONE_SHOT), OK);
	}
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	EXPECT_EQ(journal, tags);
	EXPECT_EQ(emitter->emit_signal("pressed"), ERR_UNAVAILABLE);
	for (Receiver *receiver : receivers) {
		memdelete(receiver);
	}
	memdelete(emitter);
}

TEST(ObjectSignals, CountedEmitterOutlivesItsEmission) {
	Journal journal;
	Ref<CountedEmitter> emitter;
	emitter.instantiate();
	// The id can still be looked up after the object has gone, which the raw pointer below does
	// not allow.
	const ObjectID id = emitter->get_instance_id();
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	Receiver *second = memnew(Receiver(&journal, "second"));
	ASSERT_EQ(emitter->connect("pressed", Callable(receiver, "handle")), OK);
	ASSERT_EQ(emitter->connect("pressed", Callable(second, "handle")), OK);

	// A plain pointer adds no reference, so the Ref stays the only outside owner while the
	// emission runs.
	CountedEmitter *raw = emitter.ptr();
	receiver->action = [&]() {
		emitter.unref(); // The last outside reference.
		// With the last outside reference gone the emitter still exists, so the running emission
		// must keep it alive itself.
		EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	};
	ErrorCapture ec;
	EXPECT_EQ(raw->emit_signal("pressed"), OK);
	// No report about a freed emitter, unlike for an emitter deleted by its handler: this one goes
	// only after its handlers have run.
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(journal, (Journal{ "r", "second" }));
	// The emission held the last reference, and with its end the object is gone. That is why the
	// test doesn't free the emitter.
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(incoming_count(receiver), 0);
	memdelete(receiver);
	memdelete(second);
}

TEST(ObjectSignals, EmitterFreedByItsOwnHandler) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	// Read before the emission, as the emitter can't be asked for its text once "killer" has freed
	// it.
	const std::string text = emitter->to_string().utf8().get_data();
	Receiver *killer = memnew(Receiver(&journal, "killer"));
	Receiver *after = memnew(Receiver(&journal, "after"));
	ASSERT_EQ(emitter->connect("pressed", Callable(killer, "handle")), OK);
	ASSERT_EQ(emitter->connect("pressed", Callable(after, "handle")), OK);
	killer->action = [&]() { memdelete(emitter); };

	ErrorCapture ec;
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(report_text(ec.last()), freed_while_emitting_text(text));
	// The second handler is still called, from the emission's share of the handlers.
	EXPECT_EQ(journal, (Journal{ "killer", "after" }));
	// Both receivers outlive the emitter and must hold no connection that still points to it.
	EXPECT_EQ(incoming_count(killer), 0);
	EXPECT_EQ(incoming_count(after), 0);
	memdelete(killer);
	memdelete(after);
}

TEST(ObjectSignals, EmitterFreedAfterANestedEmissionIsReported) {
	// The handler emits on the same object, and frees it once that nested emission is over:
	// the outer emission is still calling it, which is what the report is about. Alike for an
	// emitter without a signal lock.
	for (const bool unlocked : { false, true }) {
		SCOPED_TRACE(unlocked ? "no signal lock" : "signal lock");
		Journal journal;
		Emitter *emitter = make_emitter(unlocked);
		const std::string text = emitter->to_string().utf8().get_data();
		Receiver *outer = memnew(Receiver(&journal, "outer"));
		Receiver *inner = memnew(Receiver(&journal, "inner"));
		ASSERT_EQ(emitter->connect("pressed", Callable(outer, "handle")), OK);
		ASSERT_EQ(emitter->connect("changed", Callable(inner, "handle")), OK);
		outer->action = [&]() {
			// Ends before the delete below. The emitter must still know that the outer emission is
			// running after the inner one is over, or freeing it would go unreported.
			EXPECT_EQ(emitter->emit_signal("changed", 2), OK);
			memdelete(emitter);
		};

		ErrorCapture ec;
		EXPECT_EQ(emitter->emit_signal("pressed"), OK);
		EXPECT_EQ(journal, (Journal{ "outer", "inner 2" }));
		// Exactly one: the finished nested emission adds no report of its own.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), freed_while_emitting_text(text));
		memdelete(outer);
		memdelete(inner);
	}
}

TEST(ObjectSignals, EmitterFreedAfterItsConnectionsChangedIsReported) {
	// The handler list an emission runs stops being the signal's current one when the
	// connections change (by a one-shot connection before the handlers, or by a handler):
	// freeing the emitter afterwards, while that emission still runs, is still reported once.
	// Without a change, a nested emission of the same signal runs the same list: the emitter
	// freed after it ended, while the outer one runs, is reported once too.
	enum Change {
		ONE_SHOT,
		DISCONNECT_ITSELF,
		CONNECT_ANOTHER,
		NESTED_SAME_SIGNAL,
	};
	// Indexed by the value of Change, so the two lists must keep the same order.
	const char *names[] = { "one-shot", "disconnects itself", "connects another", "nested emission of the same signal" };
	for (const Change change : { ONE_SHOT, DISCONNECT_ITSELF, CONNECT_ANOTHER, NESTED_SAME_SIGNAL }) {
		for (const bool unlocked : { false, true }) {
			SCOPED_TRACE(std::string(names[change]) + (unlocked ? ", no signal lock" : ""));
			Journal journal;
			Emitter *emitter = make_emitter(unlocked);
			const std::string text = emitter->to_string().utf8().get_data();
			Receiver *killer = memnew(Receiver(&journal, "killer"));
			Receiver *after = memnew(Receiver(&journal, "after"));
			Receiver *late = memnew(Receiver(&journal, "late"));
			// Only the one-shot row changes the connections before any handler runs; the other
			// rows leave the change to the action.
			ASSERT_EQ(emitter->connect("pressed", callable_mp(killer, &Receiver::note), change == ONE_SHOT ? Object::CONNECT_ONE_SHOT : 0), OK);
			ASSERT_EQ(emitter->connect("pressed", callable_mp(after, &Receiver::note)), OK);
			bool nested = false;
			killer->action = [&]() {
				if (change == DISCONNECT_ITSELF) {
					emitter->disconnect("pressed", callable_mp(killer, &Receiver::note));
				} else if (change == CONNECT_ANOTHER) {
					emitter->connect("pressed", callable_mp(late, &Receiver::note));
				} else if (change == NESTED_SAME_SIGNAL) {
					// The inner run of "killer" returns here, before the delete. The outer run
					// goes on once the nested emission is over, so the emitter is freed once and
					// never in the middle of the inner emission.
					if (nested) {
						return;
					}
					nested = true;
					EXPECT_EQ(emitter->emit_signal("pressed"), OK);
				}
				memdelete(emitter);
			};

			ErrorCapture ec;
			EXPECT_EQ(emitter->emit_signal("pressed"), OK);
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(report_text(ec.last()), freed_while_emitting_text(text));
			// In the nested case the outer "killer" is followed by the nested "killer" and
			// "after", and then by the outer "after". In the other cases the list is the one the
			// emission started with, so "late" is missing even where it was connected.
			EXPECT_EQ(journal, change == NESTED_SAME_SIGNAL ? (Journal{ "killer", "killer", "after", "after" }) : (Journal{ "killer", "after" }));
			for (Receiver *receiver : { killer, after, late }) {
				// Includes "late", whose connection was made during the emission and has to go
				// with the emitter as well.
				EXPECT_EQ(incoming_count(receiver), 0);
				memdelete(receiver);
			}
		}
	}
}

TEST(ObjectSignals, MethodPointerTargetsOutOfTheObjectTableAreSkipped) {
	// A target that leaves the object table while still connected is skipped silently by every
	// emission from then on, whether it left before the first emission, between two emissions
	// (after one found every target) or during one, by an earlier handler; the others run.
	enum When {
		BEFORE_ANY,
		BETWEEN,
		DURING,
	};
	// Follows the order of the values in When, which serve as indexes.
	const char *names[] = { "before any emission", "between emissions", "during an emission" };
	for (const When when : { BEFORE_ANY, BETWEEN, DURING }) {
		// At least two handlers are needed: receiver 1 is the one that leaves, and receiver 0
		// makes it leave in the DURING case.
		for (const int handlers : { 2, 3, 20 }) {
			for (const bool unlocked : { false, true }) {
				SCOPED_TRACE(std::string(names[when]) + ", " + std::to_string(handlers) + " handlers" + (unlocked ? ", no signal lock" : ""));
				Journal journal;
				Emitter *emitter = make_emitter(unlocked);
				std::vector<std::string> tags;
				std::vector<Receiver *> receivers = connect_tagged_receivers(emitter, &journal, handlers, true, &tags);
				Receiver *leaving = receivers[1];
				Journal all = tags;
				Journal without = tags;
				// The expected journal of an emission that skips receiver 1: with three handlers,
				// r0 and r2.
				without.erase(without.begin() + 1);

				if (when == BEFORE_ANY) {
					// The receiver leaves the table but is not freed and stays connected, so only
					// the table can tell the emission to pass it over.
					leaving->detach_from_objectdb();
				} else if (when == BETWEEN) {
					EXPECT_EQ(emitter->emit_signal("pressed"), OK);
					// Shows that the target was found and called once, so the following emissions
					// can't rely on that earlier result.
					EXPECT_EQ(journal, all);
					journal.clear();
					leaving->detach_from_objectdb();
				} else {
					receivers[0]->action = [&]() { leaving->detach_from_objectdb(); };
				}
				ErrorCapture ec;
				// Two rounds, because the skipping must last: the first meets the missing target
				// and the second must pass it over again, just as silently.
				for (int round = 0; round < 2; round++) {
					EXPECT_EQ(emitter->emit_signal("pressed"), OK);
					EXPECT_EQ(journal, without);
					journal.clear();
				}
				EXPECT_TRUE(ec.empty());

				// Goes first and takes its connections with it, the one to the detached receiver
				// included; the receivers are then freed with nothing connected.
				memdelete(emitter);
				for (Receiver *receiver : receivers) {
					memdelete(receiver);
				}
			}
		}
	}
}

TEST(ObjectSignals, EmissionAfterItsSignalWentAndCameBack) {
	// An emitter remembers where it found the signal it emitted last: the signal's entry going
	// (a user signal removed, the last connection of a declared signal dropped, by a call or
	// by a one-shot emission) must not leave an emission to find the old entry, nor a new
	// entry under the same name go unnoticed.
	enum Removal {
		REMOVE_USER_SIGNAL,
		DISCONNECT_LAST,
		ONE_SHOT,
	};
	// Indexed by the value of Removal.
	const char *names[] = { "user signal removed", "last connection dropped", "one-shot" };
	for (const Removal removal : { REMOVE_USER_SIGNAL, DISCONNECT_LAST, ONE_SHOT }) {
		for (const bool unlocked : { false, true }) {
			SCOPED_TRACE(std::string(names[removal]) + (unlocked ? ", no signal lock" : ""));
			Journal journal;
			Emitter *emitter = make_emitter(unlocked);
			Receiver *first = memnew(Receiver(&journal, "first"));
			Receiver *second = memnew(Receiver(&journal, "second"));
			// The user signal needs a name the class doesn't declare. The other two removals need
			// a declared signal, whose entry goes with its last connection.
			const StringName name = removal == REMOVE_USER_SIGNAL ? "added" : "pressed";
			if (removal == REMOVE_USER_SIGNAL) {
				emitter->_add_user_signal(name, Array());
			}
			ASSERT_EQ(emitter->connect(name, callable_mp(first, &Receiver::note), removal == ONE_SHOT ? Object::CONNECT_ONE_SHOT : 0), OK);
			// Besides calling "first", this makes "added" or "pressed" the signal emitted last,
			// the state the removal below has to undo. In the one-shot row the emission is itself
			// the removal.
			EXPECT_EQ(emitter->emit_signal(name), OK);
			EXPECT_EQ(journal, (Journal{ "first" }));

			// The one-shot row has no branch here, since the emission above already took its
			// connection.
			if (removal == REMOVE_USER_SIGNAL) {
				emitter->_remove_user_signal(name);
			} else if (removal == DISCONNECT_LAST) {
				emitter->disconnect(name, callable_mp(first, &Receiver::note));
			}
			// The name is the same as in the emission before, so an entry still remembered would
			// call "first" again or return OK.
			EXPECT_EQ(emitter->emit_signal(name), ERR_UNAVAILABLE);
			EXPECT_EQ(journal, (Journal{ "first" }));

			if (removal == REMOVE_USER_SIGNAL) {
				emitter->_add_user_signal(name, Array());
			}
			ASSERT_EQ(emitter->connect(name, callable_mp(second, &Receiver::note)), OK);
			// The new entry has the same name as the old one and must be found in its place; only
			// "second" is connected to it.
			EXPECT_EQ(emitter->emit_signal(name), OK);
			EXPECT_EQ(journal, (Journal{ "first", "second" }));

			memdelete(emitter);
			memdelete(first);
			memdelete(second);
		}
	}
}

TEST(ObjectSignals, ScriptFacingEmission) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	ASSERT_EQ(emitter->connect("changed", Callable(receiver, "handle")), OK);
	// The rows below store the addresses of these three, so they must stay alive until the loop
	// has ended.
	const Variant as_string = String("changed"), as_name = StringName("changed"), as_int = 3;

	// argument and expected mirror the fields of CallError. For too few arguments, expected is the
	// number needed, 1; for an argument of the wrong type it is the type wanted, STRING_NAME.
	struct Case {
		std::vector<const Variant *> args;
		Error result;
		Callable::CallError::Error error;
		int32_t argument;
		int32_t expected;
		Journal journal;
	};
	// The first argument names the signal, as a String or a StringName, and the rest goes to the
	// handlers: "changed" with 3 gives "r 3", and "changed" alone gives "r".
	const Case cases[] = {
		{ {}, ERR_INVALID_PARAMETER, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 0, 1, {} },
		{ { &as_int }, ERR_INVALID_PARAMETER, Callable::CallError::CALL_INVALID_ARGUMENT, 0, Variant::STRING_NAME, {} },
		{ { &as_string }, OK, Callable::CallError::CALL_OK, 0, 0, { "r" } },
		{ { &as_name, &as_int }, OK, Callable::CallError::CALL_OK, 0, 0, { "r 3" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args.size());
		journal.clear();
		ErrorCapture ec;
		Callable::CallError error;
		EXPECT_EQ(emitter->_emit_signal(const_cast<const Variant **>(c.args.data()), int(c.args.size()), error), c.result);
		EXPECT_EQ(error.error, c.error);
		EXPECT_EQ(error.argument, c.argument);
		EXPECT_EQ(error.expected, c.expected);
		EXPECT_EQ(journal, c.journal);
		// A refused call makes one report besides filling in the CallError; a successful one makes
		// none.
		EXPECT_EQ(ec.count(), c.result == OK ? 0u : 1u);
	}
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectSignals, ConnectionListsAndTheirDictionaryForm) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handler(receiver, "handle");
	ASSERT_EQ(emitter->connect("changed", handler, Object::CONNECT_PERSIST), OK);
	ASSERT_EQ(emitter->connect("pressed", handler), OK);

	List<Object::Connection> all;
	emitter->get_all_signal_connections(&all);
	ASSERT_EQ(all.size(), 2);
	EXPECT_EQ(all.front()->get().signal.get_name(), StringName("changed"));
	EXPECT_EQ(all.back()->get().signal.get_name(), StringName("pressed"));

	List<Object::Connection> incoming;
	receiver->get_signals_connected_to_this(&incoming);
	ASSERT_EQ(incoming.size(), 2);
	EXPECT_EQ(incoming.front()->get().signal.get_object_id(), emitter->get_instance_id());

	// A Connection turned into a Variant becomes a Dictionary with the three keys "signal",
	// "callable" and "flags", the form scripts receive.
	const Dictionary form = Variant(all.front()->get());
	EXPECT_EQ(form.size(), 3);
	EXPECT_EQ(Signal(form["signal"]).get_name(), StringName("changed"));
	EXPECT_EQ(Signal(form["signal"]).get_object_id(), emitter->get_instance_id());
	EXPECT_EQ(Callable(form["callable"]).get_method(), StringName("handle"));
	EXPECT_EQ(Callable(form["callable"]).get_object_id(), receiver->get_instance_id());
	EXPECT_EQ(int(form["flags"]), int(Object::CONNECT_PERSIST));

	// Ordered by signal first: both connections share the callable.
	const Object::Connection &changed = all.front()->get();
	const Object::Connection &pressed = all.back()->get();
	// Which of the two signals sorts first is left open, so the expectation repeats the comparison
	// on the signals alone. Since the callables are equal, only the signal can decide.
	EXPECT_EQ(changed < pressed, changed.signal < pressed.signal);
	// A connection is not less than itself, as a strict ordering for sorting requires.
	EXPECT_FALSE(changed < changed);

	// Nothing is appended for a signal without connections or one the object lacks.
	List<Object::Connection> none;
	emitter->get_signal_connection_list("missing", &none);
	EXPECT_EQ(none.size(), 0);

	// The script-facing forms: the same connections as dictionaries, typed arrays.
	ErrorCapture ec;
	// The list query is silent about a signal the object lacks, whereas is_connected and
	// has_connections report it.
	EXPECT_TRUE(emitter->_get_signal_connection_list("missing").is_empty());
	const Array changed_list = emitter->_get_signal_connection_list("changed");
	ASSERT_EQ(changed_list.size(), 1);
	EXPECT_EQ(changed_list.get_typed_builtin(), Variant::DICTIONARY);
	EXPECT_EQ(Dictionary(changed_list[0])["signal"], form["signal"]);
	EXPECT_EQ(Dictionary(changed_list[0])["flags"], form["flags"]);
	const Array incoming_list = receiver->_get_incoming_connections();
	ASSERT_EQ(incoming_list.size(), 2);
	// The incoming list keeps the order in which the connections were made, so index 1 is
	// "pressed".
	EXPECT_EQ(Signal(Dictionary(incoming_list[1])["signal"]).get_name(), StringName("pressed"));
	EXPECT_TRUE(ec.empty());
	memdelete(emitter);
	// Freeing the source also empties the list on the receiving side.
	EXPECT_TRUE(receiver->_get_incoming_connections().is_empty());
	memdelete(receiver);
}

// Sets up three connections so that one delete tests both directions: emitter to receiver, other
// to receiver, and other to emitter. The emitter is thus a source and a target at once.
TEST(ObjectSignals, DestroyingEitherEndDropsTheConnections) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Emitter *other = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	ASSERT_EQ(emitter->connect("pressed", Callable(receiver, "handle")), OK);
	ASSERT_EQ(other->connect("pressed", Callable(receiver, "handle")), OK);
	ASSERT_EQ(other->connect("changed", Callable(emitter, "handle")), OK); // Targets the emitter.
	ASSERT_EQ(incoming_count(receiver), 2);

	// The emitter goes: its outgoing connection leaves the receiver's list, and its incoming
	// one leaves the other's signals.
	ErrorCapture ec;
	memdelete(emitter);
	EXPECT_TRUE(ec.empty());
	// Down from 2: only the connection from "other" remains.
	EXPECT_EQ(incoming_count(receiver), 1);
	EXPECT_EQ(connection_count(other, "changed"), 0);
	EXPECT_EQ(other->emit_signal("changed"), ERR_UNAVAILABLE);

	// The receiver goes: the other's signal holds nothing for it any more.
	memdelete(receiver);
	EXPECT_EQ(connection_count(other, "pressed"), 0);
	EXPECT_EQ(other->emit_signal("pressed"), ERR_UNAVAILABLE);
	// No handler was called at any time; the two emissions found no connection.
	EXPECT_TRUE(journal.empty());
	memdelete(other);
}

TEST(ObjectSignals, CountedTargetGoesWithoutAReport) {
	// A counted object leaves the object table before its connections are dropped: the
	// source's connection to it still goes, without a report of a missing connection.
	Emitter *emitter = memnew(Emitter);
	Ref<CountedEmitter> target;
	target.instantiate();
	ASSERT_EQ(emitter->connect("pressed", Callable(target.ptr(), "handle")), OK);
	// A user signal next to a class signal: one keeps its entry when the connection goes and the
	// other loses it, and both must end with no connection to the target.
	emitter->add_user_signal(MethodInfo("custom"));
	ASSERT_EQ(emitter->connect("custom", Callable(target.ptr(), "handle")), OK);

	ErrorCapture ec;
	// A connection holds no reference to its target, so this is the last one and the object is
	// destroyed here.
	target.unref();
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(connection_count(emitter, "pressed"), 0);
	EXPECT_EQ(connection_count(emitter, "custom"), 0);
	EXPECT_EQ(emitter->emit_signal("pressed"), ERR_UNAVAILABLE);
	memdelete(emitter);
}

TEST(ObjectSignals, SelfConnectionGoesWithTheObject) {
	Journal journal;
	Receiver *receiver = memnew(Receiver(&journal, "self"));
	receiver->add_user_signal(MethodInfo("ping"));
	// The object is both source and target, so the connection stands in its outgoing and its
	// incoming list. Destroying the object must deal with both without reporting that one of them
	// is already gone.
	ASSERT_EQ(receiver->connect("ping", Callable(receiver, "handle")), OK);
	EXPECT_EQ(receiver->emit_signal("ping", 1), OK);
	EXPECT_EQ(journal, (Journal{ "self 1" }));
	ErrorCapture ec;
	memdelete(receiver);
	EXPECT_TRUE(ec.empty());
}

TEST(ObjectUserSignals, AddingRefusesEmptyBuiltInAndRepeatedNames) {
	Emitter *emitter = memnew(Emitter);
	// The argument "first" marks this description: the refused "custom" below has no arguments, so
	// the list shows afterwards which one was kept.
	emitter->add_user_signal(MethodInfo("custom", PropertyInfo(Variant::INT, "first")));

	struct Case {
		MethodInfo signal;
		std::string message;
	};
	const Case cases[] = {
		{ MethodInfo(""), "Signal name cannot be empty." },
		{ MethodInfo("pressed"), "User signal's name conflicts with a built-in signal of 'Object'." },
		{ MethodInfo("custom"), "Trying to add already existing signal 'custom'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture ec;
		emitter->add_user_signal(c.signal);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), c.message);
	}

	// The first description stays; nothing was added under the refused names.
	List<MethodInfo> signals;
	emitter->get_signal_list(&signals);
	// The five are "script_changed", "property_list_changed", "pressed", "changed" and "custom".
	ASSERT_EQ(signals.size(), 5); // With the two every object has.
	EXPECT_EQ(signals.back()->get().name, String("custom"));
	ASSERT_EQ(signals.back()->get().arguments.size(), 1);
	EXPECT_EQ(signals.back()->get().arguments[0].name, String("first"));
	EXPECT_FALSE(emitter->_has_user_signal("pressed"));
	memdelete(emitter);
}

TEST(ObjectUserSignals, SignalQueriesAndTheListOrder) {
	Emitter *emitter = memnew(Emitter);
	// "second" is added before "first", so the order in the list can't be mistaken for sorting by
	// name.
	emitter->add_user_signal(MethodInfo("second"));
	emitter->add_user_signal(MethodInfo("first"));
	Journal journal;
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	// Once connected, a class signal has an entry in the object just as a user signal does.
	// _has_user_signal must still tell them apart and deny "pressed".
	ASSERT_EQ(emitter->connect("pressed", Callable(receiver, "handle")), OK); // A holder entry.

	struct Case {
		const char *name;
		bool has_signal;
		bool has_user_signal;
	};
	const Case cases[] = {
		{ "pressed", true, false },
		{ "changed", true, false },
		{ "first", true, true },
		{ "missing", false, false },
	};
	ErrorCapture ec;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(emitter->has_signal(StringName(c.name)), c.has_signal);
		EXPECT_EQ(emitter->_has_user_signal(StringName(c.name)), c.has_user_signal);
	}
	EXPECT_TRUE(ec.empty());

	// Class signals first, then user signals in the order they were added.
	List<MethodInfo> signals;
	emitter->get_signal_list(&signals);
	std::vector<std::string> names;
	for (const MethodInfo &signal : signals) {
		names.push_back(signal.name.utf8().get_data());
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "script_changed", "property_list_changed", "pressed", "changed", "second", "first" }));
	memdelete(receiver);
	memdelete(emitter);
}

// Signals added with a MethodInfo can't be removed by _remove_user_signal, while those added
// through _add_user_signal can. Both kinds get a connection here, so that removal is also checked
// on the receiver's side.
TEST(ObjectUserSignals, RemovingOnlyScriptAddedSignals) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	emitter->add_user_signal(MethodInfo("fixed"));
	Array arguments;
	Dictionary named;
	named["name"] = "amount";
	named["type"] = int(Variant::FLOAT);
	Dictionary bare;
	arguments.push_back(named);
	arguments.push_back(bare);
	// The three kinds of entry give three arguments: "amount" of type FLOAT, one with an empty
	// name and type NIL from the empty dictionary, and one of type NIL from the number.
	arguments.push_back(5); // Not a dictionary: an argument with defaults.
	emitter->_add_user_signal("loose", arguments);
	ASSERT_EQ(emitter->connect("loose", Callable(receiver, "handle")), OK);
	ASSERT_EQ(emitter->connect("fixed", Callable(receiver, "handle")), OK);

	List<MethodInfo> signals;
	emitter->get_signal_list(&signals);
	// Refers into the local list, which must stay as it is while the reference is in use.
	const MethodInfo &loose = signals.back()->get();
	ASSERT_EQ(loose.arguments.size(), 3);
	EXPECT_EQ(loose.arguments[0].name, String("amount"));
	EXPECT_EQ(loose.arguments[0].type, Variant::FLOAT);
	EXPECT_EQ(loose.arguments[1].name, String());
	EXPECT_EQ(loose.arguments[1].type, Variant::NIL);
	EXPECT_EQ(loose.arguments[2].type, Variant::NIL);

	struct Case {
		const char *name;
		std::string message;
	};
	// "pressed" exists as a class signal but gets the same answer as a name that doesn't exist,
	// because only signals added to this object are considered.
	const Case cases[] = {
		{ "fixed", "Signal is not removable (not added with add_user_signal)." },
		{ "missing", "Provided signal does not exist." },
		{ "pressed", "Provided signal does not exist." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		emitter->_remove_user_signal(StringName(c.name));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(report_text(ec.last()), c.message);
	}
	EXPECT_TRUE(emitter->has_signal("fixed"));

	ErrorCapture ec;
	emitter->_remove_user_signal("loose");
	EXPECT_TRUE(ec.empty());
	EXPECT_FALSE(emitter->has_signal("loose"));
	// The receiver had two incoming connections; removing "loose" took its own along without a
	// separate disconnect.
	EXPECT_EQ(incoming_count(receiver), 1); // Only the connection of "fixed" is left.
	EXPECT_EQ(emitter->emit_signal("loose"), ERR_UNAVAILABLE);

	// A script-side add of an existing signal is refused yet makes it removable.
	{
		ErrorCapture refused;
		emitter->_add_user_signal("fixed", Array());
		EXPECT_EQ(refused.count(), 1u);
	}
	emitter->_remove_user_signal("fixed");
	EXPECT_FALSE(emitter->has_signal("fixed"));
	EXPECT_EQ(incoming_count(receiver), 0);
	memdelete(receiver);
	memdelete(emitter);
}

// The bound and the plain callable stand for the same connection when it is looked up, repeated or
// removed; only the call itself uses the bound values.
TEST(ObjectSignals, BoundCallablesShareTheConnectionOfTheirBase) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable plain(receiver, "handle");
	Array extra;
	extra.push_back(9);
	// A new callable that adds 9 after the emitted arguments; "plain" stays without it.
	const Callable bound = plain.bindv(extra);

	ASSERT_EQ(emitter->connect("changed", bound), OK);
	EXPECT_TRUE(emitter->is_connected("changed", plain));
	{
		ErrorCapture ec;
		// Refused as a repeat, although the callable passed is not equal to the stored one in its
		// arguments.
		EXPECT_EQ(emitter->connect("changed", plain), ERR_INVALID_PARAMETER);
		EXPECT_EQ(ec.count(), 1u);
	}
	// The stored callable is the one passed to connect: its bound value is appended.
	EXPECT_EQ(emitter->emit_signal("changed", 1), OK);
	EXPECT_EQ(journal, (Journal{ "r 1 9" }));
	EXPECT_EQ(incoming_count(receiver), 1);

	// The connection was made with the bound callable and is removed through the plain one.
	emitter->disconnect("changed", plain);
	EXPECT_FALSE(emitter->is_connected("changed", bound));
	EXPECT_EQ(incoming_count(receiver), 0);
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectSignals, DeferredHandlerWithoutAQueueIsReported) {
	// A precondition: a queue still alive would accept the call and no report would be made.
	// Fatal, since the rest has no meaning then.
	ASSERT_EQ(MessageQueue::get_singleton(), nullptr);
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *deferred = memnew(Receiver(&journal, "deferred"));
	ASSERT_EQ(emitter->connect("pressed", Callable(deferred, "handle"), Object::CONNECT_DEFERRED), OK);
	ErrorCapture ec;
	// The emission returns OK although the deferred call was lost, so only the report shows the
	// problem.
	EXPECT_EQ(emitter->emit_signal("pressed"), OK);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"queue\" is null.");
	EXPECT_TRUE(journal.empty());
	memdelete(deferred);
	memdelete(emitter);
}

TEST(ObjectSignals, DeferredHandlersRunAtTheNextFlushWithCopiedArguments) {
	// Lives until the end of the test and must exist before the emission that posts to it.
	MessageQueue queue;
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *deferred = memnew(Receiver(&journal, "deferred"));
	Receiver *direct = memnew(Receiver(&journal, "direct"));
	ASSERT_EQ(emitter->connect("changed", Callable(deferred, "handle"), Object::CONNECT_DEFERRED), OK);
	ASSERT_EQ(emitter->connect("changed", Callable(direct, "handle")), OK);

	{
		Variant value = String("before");
		// The emission receives the address of value. Changing value after the emission would show
		// up in the journal if the queue kept that address.
		const Variant *args[] = { &value };
		EXPECT_EQ(emitter->emit_signalp("changed", args, 1), OK);
		value = String("after"); // The queued call holds its own copy.
	}
	// The deferred handler was connected first but has not run yet; "direct" ran during the
	// emission.
	EXPECT_EQ(journal, (Journal{ "direct before" }));
	queue.flush();
	// The flush runs the waiting call with the value from the time of the emission, "before",
	// although the variable has since been changed and has gone out of scope.
	EXPECT_EQ(journal, (Journal{ "direct before", "deferred before" }));
	memdelete(deferred);
	memdelete(direct);
	memdelete(emitter);
}
