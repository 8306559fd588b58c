#pragma once

// Test doubles for signals: an emitter whose class declares the signals "pressed" and
// "changed", a receiver whose method "handle" writes each call into a shared journal and may
// run an extra action, the count of the connections that reach an object, and the report of an
// emitter freed by a handler.

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

#include <functional>
#include <string>
#include <vector>

// What receivers write, one entry per call.
using Journal = std::vector<std::string>;

template <typename Base>
class EmitterOf : public Base {
protected:
	bool has_signal_chain(const StringName &p_name) const override {
		return p_name == StringName("pressed") || p_name == StringName("changed") || Base::has_signal_chain(p_name);
	}
	void get_signal_list_chain(List<MethodInfo> *p_signals) const override {
		Base::get_signal_list_chain(p_signals);
		p_signals->push_back(MethodInfo("pressed"));
		p_signals->push_back(MethodInfo("changed", PropertyInfo(Variant::INT, "value")));
	}
};

using Emitter = EmitterOf<Object>;
using CountedEmitter = EmitterOf<RefCounted>;

// An emitter without a signal lock, as every node is (used from one thread at a time).
class UnlockedEmitter : public Emitter {
protected:
	bool _uses_signal_mutex() const override { return false; }
};

class Receiver : public Object {
	NMCLASS(Receiver, Object);

public:
	Journal *journal = nullptr;
	std::string tag;
	// When set, "handle" wants exactly this many arguments.
	int wanted_arguments = -1;
	std::function<void()> action;

	Receiver(Journal *p_journal, const char *p_tag) :
		journal(p_journal), tag(p_tag) {}

	Variant handle(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		if (wanted_arguments >= 0 && p_argcount != wanted_arguments) {
			r_error.error = p_argcount < wanted_arguments ? Callable::CallError::CALL_TOO_FEW_ARGUMENTS : Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
			r_error.expected = wanted_arguments;
			return Variant();
		}
		r_error.error = Callable::CallError::CALL_OK;
		std::string entry = tag;
		for (int i = 0; i < p_argcount; i++) {
			entry += " " + std::string(String(*p_args[i]).utf8().get_data());
		}
		journal->push_back(entry);
		if (action) {
			action();
		}
		return Variant();
	}
	// The same through a method-pointer callable (`callable_mp(receiver, &Receiver::note)`).
	void note() {
		Callable::CallError error;
		handle(nullptr, 0, error);
	}
	// Method-pointer handlers taking one argument: one that changes the receiver, and a const
	// one with a result (which an emission drops).
	void note_value(int64_t p_value) { journal->push_back(tag + " " + std::to_string(p_value)); }
	String describe_value(int64_t p_value) const {
		journal->push_back(tag + " described " + std::to_string(p_value));
		return String("unused");
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "handle", &Receiver::handle, MethodInfo("handle"), Vector<Variant>(), false);
	}
};

// The report of an object freed while an emission is calling one of its handlers, for the
// object's text form.
inline std::string freed_while_emitting_text(const std::string &p_object_text) {
	return "Object '" + p_object_text + "' was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.";
}

// How many connections have the object as their target.
inline int incoming_count(const Object *p_object) {
	List<Object::Connection> connections;
	p_object->get_signals_connected_to_this(&connections);
	return connections.size();
}
