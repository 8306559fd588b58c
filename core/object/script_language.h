#pragma once

// Script: the resource holding one script's code, which script languages derive from; and
// script backtraces for error reports. ScriptServer gathers one ScriptBacktrace per registered
// script language; no script language exists yet, so the list is always empty.
// capture_script_backtraces may be called from any thread.

#include "core/io/resource.h"
#include "core/object/ref_counted.h"
#include "core/templates/vector.h"

class Object;
class ScriptInstance;
class String;
class StringName;
class Variant;
struct MethodInfo;

// One script's code and the questions the engine asks about it. Abstract: each script
// language supplies its own kind.
class Script : public Resource {
	NMCLASS(Script, Resource);

public:
	/// Whether instances may be created now; a script kind that cannot tell answers false.
	virtual bool can_instantiate() const;
	/// The script this one extends; null by default.
	virtual Ref<Script> get_base_script() const;
	/// The global class name the script declares; empty when it declares none.
	virtual StringName get_global_name() const = 0;
	/// Whether `p_script` is this script or one of the scripts it extends.
	virtual bool inherits_script(const Ref<Script> &p_script) const = 0;
	/// Makes the instance of this script for the object (owned by the object); null by
	/// default.
	virtual ScriptInstance *instance_create(Object *p_this);
	/// Whether the script has the static method; none by default.
	virtual bool has_static_method(const StringName &p_method) const;
	/// The argument count of `get_method_info`'s answer; `r_is_valid` false and 0 when that
	/// answer is the empty description.
	virtual int get_script_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;
	/// The description of one of the script's methods; empty (id 0, no name) by default.
	virtual MethodInfo get_method_info(const StringName &p_method) const;
	/// Whether the script is abstract (cannot be attached); false by default.
	virtual bool is_abstract() const;
	/// Whether the script (or a script it extends) declares the signal; none by default.
	virtual bool has_script_signal(const StringName &p_signal) const;
	/// Appends the signals the script declares; none by default.
	virtual void get_script_signal_list(List<MethodInfo, DefaultAllocator> *p_signals) const;
	/// The remote-call configuration; nil by default.
	virtual Variant get_rpc_config() const;
	/// Whether the script compiled and can make instances; a script kind that cannot tell
	/// answers false.
	virtual bool is_valid() const;
	/// The engine class the script's instances are built on; empty when unknown.
	virtual StringName get_instance_base_type() const;

	/// The script a Variant holds: its object when that object is live and is a Script,
	/// otherwise null.
	static Ref<Script> from_variant(const Variant &p_value);
};

// The call stack of one script language at the moment of a report.
class ScriptBacktrace : public RefCounted {
	NMCLASS(ScriptBacktrace, RefCounted);

public:
	// The backtrace as multi-line text: a header indented by p_indent_all spaces, each frame
	// by p_indent_frames more.
	String format(int p_indent_all = 0, int p_indent_frames = 4) const;
	// True when the backtrace has no frame.
	bool is_empty() const;
	int get_frame_count() const { return 0; }
};

class ScriptServer {
public:
	// One backtrace per registered script language, in language order; empty when no script
	// language is ready.
	static Vector<Ref<ScriptBacktrace>> capture_script_backtraces(bool p_include_variables = false);

	// Called on every thread the engine starts, first and last thing on it, so that each
	// script language may set up and tear down per-thread state.
	static void thread_enter();
	static void thread_exit();
};
