/*
 * Runs an object's methods by name, gives its text form and translated strings, and attaches or
 * replaces its script. A call asks the script instance first and the class registry second, so a
 * script method hides a native one of the same name; "free" is dealt with before either. Failures
 * travel back in r_error, and callv turns them into an error message because its own caller has no
 * such parameter. The script functions keep two members in step: script, the value readers get,
 * and script_instance, the owned instance that receives the calls.
 */
#include "core/object/object.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/method_bind.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/string/core_string_names.h"
#include "core/string/translation_domain.h"
#include "core/string/translation_server.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"

#include <alloca.h>

/*************************************************************************/
/*  Calls by name                                                        */
/*************************************************************************/

// Deletes the object for a call of "free". Counted references would be left pointing at freed
// memory, so a counted object is refused: only its last reference frees it.
static void object_free_by_call(Object *p_object) {
	FAIL_IF_MSG(p_object->is_ref_counted(), "Can't free a RefCounted object.");
	memdelete(p_object);
}

Variant Object::callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	r_error.error = Callable::CallError::CALL_OK;

	if (p_method == CoreStringNames::get_singleton().free_) {
		// Comes ahead of the script and the registry, so neither can replace "free". The object
		// may no longer exist after this line, so nothing below it on this path may touch a
		// member.
		object_free_by_call(this);
		return Variant();
	}

	Variant ret;
	if (script_instance) {
		ret = script_instance->callp(p_method, p_args, p_argcount, r_error);
		// The script answered unless it lacks the method or has no instance to run on.
		if (r_error.error != Callable::CallError::CALL_METHOD_NOT_FOUND && r_error.error != Callable::CallError::CALL_INSTANCE_IS_NULL) {
			// Wrong arguments for a script method end the call here; the native method of that
			// name is not tried with them.
			return ret;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method == nullptr) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		return ret;
	}
	// Without this reset, a CALL_METHOD_NOT_FOUND left by the script would still stand after a
	// native call that succeeded.
	r_error = Callable::CallError(); // The bind writes only its own failures.
	return method->call(this, p_args, p_argcount, r_error);
}

// Takes the same route as callp, but a method not marked const is refused with
// CALL_METHOD_NOT_CONST. "free" destroys the object, so it is refused before any lookup.
Variant Object::call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	r_error.error = Callable::CallError::CALL_OK;

	if (p_method == CoreStringNames::get_singleton().free_) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_CONST;
		return Variant();
	}

	Variant ret;
	if (script_instance) {
		ret = script_instance->call_const(p_method, p_args, p_argcount, r_error);
		switch (r_error.error) {
			case Callable::CallError::CALL_OK:
			case Callable::CallError::CALL_INVALID_ARGUMENT:
			case Callable::CallError::CALL_TOO_MANY_ARGUMENTS:
			case Callable::CallError::CALL_TOO_FEW_ARGUMENTS:
				return ret;
			// The remaining codes, such as a script method that is not const, fall through to the
			// registry, which may hold a const method of that name.
			default:
				break;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method == nullptr) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		return ret;
	}
	if (!method->is_const()) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_CONST;
		return ret;
	}
	r_error = Callable::CallError();
	return method->call(this, p_args, p_argcount, r_error);
}

// Builds the pointer array callp expects. The pointers refer to the elements inside p_args, so
// they hold only as long as the array keeps its storage.
Variant Object::callv(const StringName &p_method, const Array &p_args) {
	const int argcount = p_args.size();
	// The array lives on this function's stack and goes away on return; an empty p_args passes a
	// null pointer with a count of 0.
	const Variant **argptrs = argcount > 0 ? static_cast<const Variant **>(alloca(sizeof(Variant *) * argcount)) : nullptr;
	for (int i = 0; i < argcount; i++) {
		argptrs[i] = &p_args[i];
	}
	Callable::CallError error;
	const Variant ret = callp(p_method, argptrs, argcount, error);
	if (error.error != Callable::CallError::CALL_OK) {
		FAIL_ALWAYS_V_MSG(Variant(), vformat("Error calling method from 'callv': %s.", Variant::get_call_error_text(this, p_method, argptrs, argcount, error)));
	}
	return ret;
}

// The checks of "call" and "call_deferred": a first argument that names the method.
static bool object_check_method_argument(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	// On success r_error is left as it was, so a caller that does not go on to callp has to set
	// CALL_OK itself.
	if (p_argcount < 1) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		return false;
	}
	const Variant::Type type = p_args[0]->get_type();
	if (type != Variant::STRING_NAME && type != Variant::STRING) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING_NAME;
		return false;
	}
	return true;
}

Variant Object::_call_bind(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	if (!object_check_method_argument(p_args, p_argcount, r_error)) {
		return Variant();
	}
	const StringName method = *p_args[0];
	// Skips the method name: for three arguments ("move", 1, 2), callp receives the two values 1
	// and 2.
	return callp(method, p_args + 1, p_argcount - 1, r_error);
}

Variant Object::_call_deferred_bind(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	if (!object_check_method_argument(p_args, p_argcount, r_error)) {
		return Variant();
	}
	// Means only that the request was well formed. The method is not looked up here, so a wrong
	// name is not reported through r_error.
	r_error.error = Callable::CallError::CALL_OK;
	const StringName method = *p_args[0];
	CallQueue *queue = MessageQueue::get_singleton();
	FAIL_IF_NULL_V(queue, Variant());
	// The target is given by instance ID and not by pointer.
	queue->push_callablep(Callable(get_instance_id(), method), p_args + 1, p_argcount - 1, true);
	return Variant();
}

bool Object::has_method(const StringName &p_method) const {
	if (p_method == CoreStringNames::get_singleton().free_) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	if (ClassDB::get_method(get_class_name(), p_method) != nullptr) {
		return true;
	}
	// When this object is itself a script, its static methods can be called on it too.
	const Script *script_object = Object::cast_to<Script>(this);
	return script_object != nullptr && script_object->has_static_method(p_method);
}

void Object::get_method_list(List<MethodInfo> *p_list) const {
	ClassDB::get_method_list(get_class_name(), p_list);
	if (script_instance) {
		script_instance->get_method_list(p_list);
	}
}

TypedArray<Dictionary> Object::_get_method_list_bind() const {
	List<MethodInfo> list;
	get_method_list(&list);
	TypedArray<Dictionary> methods;
	for (const MethodInfo &method : list) {
		methods.push_back(Dictionary(method));
	}
	return methods;
}

// The sources are tried in order, and the first that sets valid decides the count. The comma
// expressions below store the count and then test valid, so a count of 0 still counts as an
// answer.
int Object::get_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	int count = 0;
	bool valid = true;
	if (p_method == CoreStringNames::get_singleton().free_) {
		count = 0;
	} else if (script_instance && (count = script_instance->get_method_argument_count(p_method, &valid), valid)) {
		// The script knows it.
	} else if (count = ClassDB::get_method_argument_count(get_class_name(), p_method, &valid), valid) {
		// The registry knows it.
	} else {
		count = 0;
		valid = false;
		// If this object is a script, the search climbs from it through its base scripts and stops
		// at the first that knows the method; for other objects the cast gives null and the loop
		// does not run.
		for (Ref<Script> script_object(const_cast<Script *>(Object::cast_to<Script>(this))); script_object.is_valid(); script_object = script_object->get_base_script()) {
			bool script_valid = false;
			const int script_count = script_object->get_script_method_argument_count(p_method, &script_valid);
			if (script_valid) {
				count = script_count;
				valid = true;
				break;
			}
		}
	}
	if (r_is_valid) {
		*r_is_valid = valid;
	}
	return count;
}

/*************************************************************************/
/*  Text form and translation                                            */
/*************************************************************************/

String Object::to_string() {
	// The script may supply the text, then the extension; each reports through a flag whether it
	// did, so an empty string is a usable answer.
	if (script_instance) {
		bool valid = false;
		const String text = script_instance->to_string(&valid);
		if (valid) {
			return text;
		}
	}
	if (extension_class && extension_class->to_string) {
		NMExtensionBool valid = false;
		String text;
		extension_class->to_string(extension_instance, &valid, &text);
		if (valid) {
			return text;
		}
	}
	// The ID is printed as a signed number, the form scripts see. Reference-counted objects have
	// bit 63 set and so show a negative one: 0x8000000000000005 prints as -9223372036854775803.
	return "<" + get_class() + "#" + itos(int64_t(uint64_t(instance_id))) + ">";
}

String Object::tr(const StringName &p_message, const StringName &p_context) const {
	TranslationServer *server = TranslationServer::get_singleton();
	if (!translate_messages || server == nullptr) {
		return p_message;
	}
	return server->get_or_add_domain(get_translation_domain())->translate(p_message, p_context);
}

String Object::tr_n(const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context) const {
	TranslationServer *server = TranslationServer::get_singleton();
	if (!translate_messages || server == nullptr) {
		// Untranslated text picks its form by this simple rule: 1 takes the singular, while 0, 2
		// and negative numbers take the plural.
		return p_n == 1 ? p_message : p_message_plural;
	}
	return server->get_or_add_domain(get_translation_domain())->translate_plural(p_message, p_message_plural, p_n, p_context);
}

StringName Object::get_translation_domain() const {
	return translation_domain;
}

void Object::set_translation_domain(const StringName &p_domain) {
	translation_domain = p_domain;
}

/*************************************************************************/
/*  Script                                                               */
/*************************************************************************/

void Object::set_script(const Variant &p_script) {
	// Setting the current script again does nothing, so the instance keeps its state and no signal
	// goes out. With no value stored yet, Nil counts as the current script.
	if (script ? *script == p_script : p_script.get_type() == Variant::NIL) {
		return;
	}
	const Ref<Script> s = Script::from_variant(p_script);
	// Both checks come before any change, so a refused script leaves the old one and its instance
	// in place.
	if (!p_script.is_null()) {
		FAIL_IF_MSG(s.is_null(), "Cannot set object script. Parameter should be null or a reference to a valid script.");
		FAIL_IF_MSG(s->is_abstract(), vformat("Cannot set object script. Script '%s' should not be abstract.", s->get_path()));
	}

	// The Variant is allocated on first use; a null pointer reads as Nil in get_script.
	if (script == nullptr) {
		script = memnew(Variant);
	}
	*script = p_script;
	if (script_instance) {
		memdelete(script_instance);
		// Cleared before the new instance is created, so code run during creation does not find
		// the deleted one.
		script_instance = nullptr;
	}
	// A script that cannot be instantiated is still stored: get_script returns it while
	// script_instance stays null.
	if (s.is_valid() && s->can_instantiate()) {
		script_instance = s->instance_create(this);
	}

	const CoreStringNames &names = CoreStringNames::get_singleton();
	// Sent last, when script and script_instance are both up to date for the listeners.
	emit_signal(names.property_list_changed);
	emit_signal(names.script_changed);
}

Variant Object::get_script() const {
	return script ? *script : Variant();
}

// Takes ownership of p_instance, which is deleted when another replaces it. The script value is
// taken from the instance, or becomes Nil for null. Unlike set_script, this emits no signals.
void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}
	if (script_instance) {
		memdelete(script_instance);
	}
	script_instance = p_instance;
	const Variant new_script = p_instance ? Variant(p_instance->get_script().ptr()) : Variant();
	if (script == nullptr) {
		script = memnew(Variant);
	}
	*script = new_script;
}
