/*
 * Supplies the language-independent part of scripts: default answers, the forms exposed to
 * scripting, and the registration of both interfaces. The script-facing getters call the virtual
 * operations that fill lists or maps and repack the results as Array, Dictionary or Variant.
 * Separately, a script created while the debugger is active queues a deferred call that later
 * hands its language to the script debugger.
 */
#include "core/object/script_language.h"

#include "core/debugger/engine_debugger.h"
#include "core/debugger/script_debugger.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/method_bind_common.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"

namespace {

// The deferred call a new script queues to become its thread's break language: it names the
// script by id, so a script freed before the queue runs is reported and not called.
class ScriptBreakLanguageCall : public CallableCustom {
	struct {
		uint64_t object_id = 0;
	} data;
	void (*method)(Script *) = nullptr;

	// Only the script's id counts here and in `compare_less` and `hash`; `method` is ignored, so
	// two calls for one script are equal even with different functions.
	static bool compare_equal(const CallableCustom *p_a, const CallableCustom *p_b) {
		return static_cast<const ScriptBreakLanguageCall *>(p_a)->data.object_id == static_cast<const ScriptBreakLanguageCall *>(p_b)->data.object_id;
	}
	static bool compare_less(const CallableCustom *p_a, const CallableCustom *p_b) {
		return static_cast<const ScriptBreakLanguageCall *>(p_a)->data.object_id < static_cast<const ScriptBreakLanguageCall *>(p_b)->data.object_id;
	}

public:
	ScriptBreakLanguageCall(ObjectID p_script, void (*p_method)(Script *)) :
			method(p_method) { data.object_id = uint64_t(p_script); }

	// Folds the high half into the low one so that both affect the result: id 0x100000002 gives 2
	// ^ 1 = 3. Equal ids hash alike, as `compare_equal` requires.
	uint32_t hash() const override { return uint32_t(data.object_id ^ (data.object_id >> 32)); }
	String get_as_text() const override { return String(); }
	CompareEqualFunc get_compare_equal_func() const override { return &compare_equal; }
	CompareLessFunc get_compare_less_func() const override { return &compare_less; }
	StringName get_method() const override { return StringName(); }
	// Answers a null id once the script is gone, so callers don't receive a stale one.
	ObjectID get_object() const override {
		return ObjectDB::get_instance(ObjectID(data.object_id)) ? ObjectID(data.object_id) : ObjectID();
	}
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		(void)p_arguments;
		(void)p_argcount;
		// Has to stay ahead of the call below, which would otherwise pass a null script to
		// `method`. The outputs are written only after this check.
		FAIL_IF_NULL_MSG(ObjectDB::get_instance(ObjectID(data.object_id)), "Invalid Object id '" + uitos(data.object_id) + "', can't call method.");
		r_call_error.error = Callable::CallError::CALL_OK;
		r_return_value = Variant();
		// The unchecked cast relies on the id being a Script's; the only place that builds this
		// callable passes the script's own id.
		method(static_cast<Script *>(ObjectDB::get_instance(ObjectID(data.object_id))));
	}
	int get_argument_count(bool &r_is_valid) const override {
		r_is_valid = true;
		return 0;
	}
};

// The dictionary forms of descriptions, in list order, in an array typed to hold Dictionaries.
template <typename Info>
Array script_dictionaries_of(const List<Info> &p_list) {
	Array array;
	// Typed before the loop, so even an empty list gives an Array of Dictionaries.
	array.set_typed(Variant::DICTIONARY, StringName(), Variant());
	for (const Info &info : p_list) {
		array.append(Dictionary(info));
	}
	return array;
}

} // namespace

Ref<Script> Script::from_variant(const Variant &p_value) {
	// Null comes back for a non-object, for an object that has been freed and for a live object
	// that is not a Script, so callers need only one null test.
	if (p_value.get_type() != Variant::OBJECT) {
		return Ref<Script>();
	}
	// Looked up by id: the stored pointer may belong to an object freed since.
	return Ref<Script>(cast_to<Script>(p_value.get_validated_object()));
}

void Script::placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {
	(void)p_placeholder;
}

int Script::get_script_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	const MethodInfo info = get_method_info(p_method);
	// Either an identifier or a name makes the description count as found: id 0 with name "f" and
	// two arguments gives true and 2, while id 0 without a name gives false and 0.
	const bool valid = info.id != 0 || !info.name.is_empty();
	if (r_is_valid) {
		*r_is_valid = valid;
	}
	return valid ? int(info.arguments.size()) : 0;
}

void Script::_notification(int p_what) {
	// The debugger is tested at creation, so a script made while none is active queues nothing,
	// and activating one later does not make up for it.
	if (p_what != NOTIFICATION_POSTINITIALIZE || !EngineDebugger::is_active()) {
		return;
	}
	// The lambda captures nothing, which lets it convert to the plain function pointer the
	// callable stores. The script travels as an id, so the queued call does not keep it alive.
	const Callable call(memnew(ScriptBreakLanguageCall(get_instance_id(), [](Script *p_script) {
		p_script->_set_debugger_break_language();
	})));
	call.call_deferredp(nullptr, 0);
}

void Script::_set_debugger_break_language() {
	// Tested again because this runs later from the queue, and the debugger may have become
	// inactive since the call was queued.
	if (EngineDebugger::is_active()) {
		EngineDebugger::get_script_debugger()->set_break_language(get_language());
	}
}

Array Script::_get_script_property_list() {
	List<PropertyInfo> list;
	get_script_property_list(&list);
	return script_dictionaries_of(list);
}

Array Script::_get_script_method_list() {
	List<MethodInfo> list;
	get_script_method_list(&list);
	return script_dictionaries_of(list);
}

Array Script::_get_script_signal_list() {
	List<MethodInfo> list;
	get_script_signal_list(&list);
	return script_dictionaries_of(list);
}

Dictionary Script::_get_script_constant_map() {
	HashMap<StringName, Variant> constants;
	get_constants(&constants);
	Dictionary result;
	for (const auto &constant : constants) {
		result[constant.key] = constant.value;
	}
	return result;
}

Variant Script::_get_property_default_value(const StringName &p_property) {
	Variant value;
	// The found flag is not passed on. When there is no default and `value` is left untouched, the
	// caller gets nil, which looks the same as a default of nil.
	get_property_default_value(p_property, value);
	return value;
}

Variant Script::_get_rpc_config_bind() const {
	// A deep copy, so a caller that edits the result, nested arrays and dictionaries included,
	// does not change the script's own configuration.
	return get_rpc_config().duplicate(true);
}

void Script::_bind_methods() {
	ClassDB::bind_method("can_instantiate", &Script::can_instantiate);
	ClassDB::bind_method("instance_has", &Script::instance_has);
	ClassDB::bind_method("has_source_code", &Script::has_source_code);
	ClassDB::bind_method("get_source_code", &Script::get_source_code);
	ClassDB::bind_method("set_source_code", &Script::set_source_code);
	// The default has to be given here as well as in the declaration, because bound calls do not
	// see C++ default arguments; keep the two in step.
	ClassDB::bind_method("reload", &Script::reload, DEFVAL(false));
	ClassDB::bind_method("get_base_script", &Script::get_base_script);
	ClassDB::bind_method("get_instance_base_type", &Script::get_instance_base_type);
	ClassDB::bind_method("get_global_name", &Script::get_global_name);
	ClassDB::bind_method("has_script_signal", &Script::has_script_signal);
	// From here, operations that answer through List, HashMap or reference parameters are bound by
	// their underscore forms, which return one value a script can hold.
	ClassDB::bind_method("get_script_property_list", &Script::_get_script_property_list);
	ClassDB::bind_method("get_script_method_list", &Script::_get_script_method_list);
	ClassDB::bind_method("get_script_signal_list", &Script::_get_script_signal_list);
	ClassDB::bind_method("get_script_constant_map", &Script::_get_script_constant_map);
	ClassDB::bind_method("get_property_default_value", &Script::_get_property_default_value);
	ClassDB::bind_method("is_tool", &Script::is_tool);
	ClassDB::bind_method("is_abstract", &Script::is_abstract);
	ClassDB::bind_method("get_rpc_config", &Script::_get_rpc_config_bind);

	// Follows the binding of its setter and getter, which it names. With no usage flags the
	// property is neither saved nor shown in the editor, but scripts can still reach it by name.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "source_code", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NONE), "set_source_code", "get_source_code");
}

void ScriptLanguage::_bind_methods() {
	// A value added to the enum needs its own line here before scripts can see it.
	BIND_ENUM_CONSTANT(SCRIPT_NAME_CASING_AUTO);
	BIND_ENUM_CONSTANT(SCRIPT_NAME_CASING_PASCAL_CASE);
	BIND_ENUM_CONSTANT(SCRIPT_NAME_CASING_SNAKE_CASE);
	BIND_ENUM_CONSTANT(SCRIPT_NAME_CASING_KEBAB_CASE);
	BIND_ENUM_CONSTANT(SCRIPT_NAME_CASING_CAMEL_CASE);
}
