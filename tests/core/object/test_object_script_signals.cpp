/*
 * Checks signals that an attached script declares, next to those of the class and those added by
 * the user. scripted_emitter builds an Emitter whose SignalScript declares "scripted", and the
 * tests then use the ordinary connect, emit, disconnect and list methods on it. A script signal is
 * known at once but can't be emitted until something has been connected; from then on it stays
 * emittable, even with no connection left.
 */
#include "core/object/object.h"

#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"
#include "core/variant/variant.h"
#include "tests/core/object/script_doubles.h"
#include "tests/core/object/signal_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A script declaring the signal "scripted" (one argument).
class SignalScript : public PathScript {
public:
	bool has_script_signal(const StringName &p_signal) const override { return p_signal == StringName("scripted"); }
	// Must list the same signals that has_script_signal accepts: one answers the lookup by name,
	// the other fills the list.
	void get_script_signal_list(List<MethodInfo> *p_signals) const override {
		p_signals->push_back(MethodInfo("scripted", PropertyInfo(Variant::INT, "value")));
	}
};

// An emitter with SignalScript attached.
Emitter *scripted_emitter() {
	Emitter *emitter = memnew(Emitter);
	Ref<SignalScript> script;
	script.instantiate();
	// The instance is handed over to the emitter; the tests free only the emitter.
	emitter->set_script_instance(memnew(TableScriptInstance(emitter, script)));
	return emitter;
}

std::vector<std::string> dictionary_names(const Array &p_dictionaries) {
	std::vector<std::string> names;
	for (int i = 0; i < p_dictionaries.size(); i++) {
		names.push_back(utf8_of(String(Dictionary(p_dictionaries[i])["name"])));
	}
	return names;
}

} // namespace

TEST(ObjectScriptSignals, ScriptSignalsConnectAndKeepTheirEntry) {
	Journal journal;
	Emitter *emitter = scripted_emitter();
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handle(receiver, "handle");

	// Opened before the first query, so that the empty check further down covers each step up to
	// the repeated disconnect.
	ErrorCapture ec;
	EXPECT_TRUE(emitter->has_signal("scripted"));
	EXPECT_FALSE(emitter->is_connected("scripted", handle)); // Silent: the script declares it.
	EXPECT_FALSE(emitter->has_connections("scripted"));
	// Declared by the script but not yet connected: refused, without a report.
	EXPECT_EQ(emitter->emit_signal("scripted", 1), ERR_UNAVAILABLE);
	ASSERT_EQ(emitter->connect("scripted", handle), OK);
	EXPECT_EQ(emitter->emit_signal("scripted", 2), OK);
	EXPECT_EQ(journal, Journal{ "r 2" });
	emitter->disconnect("scripted", handle);
	// The entry of a script signal outlives its last connection.
	EXPECT_EQ(emitter->emit_signal("scripted", 3), OK);
	EXPECT_EQ(journal, Journal{ "r 2" });
	EXPECT_TRUE(ec.empty());

	// The signal is still known, but the callable was removed above, so this second disconnect is
	// the one step that reports.
	emitter->disconnect("scripted", handle);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Attempt to disconnect a nonexistent connection from '" + utf8_of(emitter->to_string()) + "'. Signal: 'scripted', callable: '" + utf8_of(String(handle)) + "'.");
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectScriptSignals, SignalListsScriptThenClassThenUser) {
	Emitter *emitter = scripted_emitter();
	emitter->add_user_signal(MethodInfo("custom"));
	// The script's signal leads, then Object's two, then the Emitter's own, then the user signal.
	const std::vector<std::string> expected = { "scripted", "script_changed", "property_list_changed", "pressed", "changed", "custom" };
	List<MethodInfo> signals;
	emitter->get_signal_list(&signals);
	std::vector<std::string> names;
	for (const MethodInfo &info : signals) {
		names.push_back(utf8_of(info.name));
	}
	EXPECT_EQ(names, expected);
	const Array listed = emitter->_get_signal_list();
	EXPECT_EQ(listed.get_typed_builtin(), Variant::DICTIONARY);
	EXPECT_EQ(dictionary_names(listed), expected);
	memdelete(emitter);
}
