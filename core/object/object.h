#pragma once

// Object: the root of the engine's reflected classes, and ObjectDB, the process-wide table that
// maps an ObjectID back to its live object. Every Object registers itself in its constructor
// and leaves the table in its destructor (or earlier, with detach_from_objectdb).
// Objects are made with memnew and freed with memdelete, which runs the predelete protocol
// (an object may refuse deletion). ObjectDB is safe from any thread (one spin lock); an
// Object's lifecycle steps run on the thread that creates or frees it, and an object is used
// by one thread at a time unless its class says otherwise.
//
// Each reflected class declares itself with NMCLASS (its static name and type tag, its one-time
// registration in ClassDB, and the chains that combine its `_set`, `_get`, `_get_property_list`,
// `_validate_property`, `_property_can_revert`, `_property_get_revert` and `_notification`
// with those of its base). Those handlers and `_bind_methods` must be protected.
//
//   class Counter : public RefCounted {
//       NMCLASS(Counter, RefCounted);
//   protected:
//       static void _bind_methods() { ClassDB::bind_method("add", &Counter::add); }
//       void _notification(int p_what);
//   public:
//       int add(int p_amount);
//   };
//
// Property access by name asks the script instance, the native extension, the class registry,
// "script", "metadata/..." and the class chain, in that order; calls by name ask the script
// instance, then the class registry's bound methods. Signals and their connections are guarded
// by each object's own recursive signal lock (taken for the bookkeeping only, never while a
// handler runs), so they may be used from any thread.

#include "core/errors/error_list.h"
#include "core/object/enum_cast.h"
#include "core/object/object_id.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/spin_lock.h"
#include "core/templates/safe_refcount.h"
#include "core/variant/callable.h"

#include <atomic>
#include <type_traits>

class Array;
class ClassDB;
class Dictionary;
class NMExtension;
class NodePath;
class ScriptInstance;
class String;
class StringName;
class Variant;
struct MethodInfo;
struct ObjectNMExtension;
struct NMExtensionInstanceBindingCallbacks;
struct PropertyInfo;
template <typename T, typename A>
class List;
template <typename T>
class Vector;
template <typename T>
class TypedArray;

/// True when class `T` itself declares the member whose pointer type is `M` (false when the
/// member is inherited). The class-declaration macro uses it to chain declared handlers only.
template <typename T, typename M>
struct NMDeclares : std::false_type {};
template <typename T, typename F>
struct NMDeclares<T, F T::*> : std::true_type {};

// The class-level members and chain bodies of a reflected class `m_class` deriving from
// `m_inherits`. Place it first in the class body.
#define NMCLASS(m_class, m_inherits)                                                                                       \
private:                                                                                                                   \
	friend class ::ClassDB;                                                                                                \
                                                                                                                           \
public:                                                                                                                    \
	typedef m_class self_type;                                                                                             \
	typedef m_inherits super_type;                                                                                         \
	/** The class's name, made once on first use. */                                                                       \
	static const ::StringName &get_class_static() {                                                                        \
		static ::StringName _class_name_static;                                                                            \
		static const bool _class_name_assigned = (::Object::assign_class_name_static(#m_class, _class_name_static), true); \
		(void)_class_name_assigned;                                                                                        \
		return _class_name_static;                                                                                         \
	}                                                                                                                      \
	/** The class's type tag: an address unique to the class. */                                                           \
	static void *get_class_ptr_static() {                                                                                  \
		static int ptr;                                                                                                    \
		return &ptr;                                                                                                       \
	}                                                                                                                      \
	/** Registers the class (its ancestors first) in ClassDB, once. */                                                     \
	static void initialize_class() {                                                                                       \
		static ::std::atomic<bool> initialized{ false };                                                                   \
		if (likely(initialized.load(::std::memory_order_acquire))) {                                                       \
			return;                                                                                                        \
		}                                                                                                                  \
		m_inherits::initialize_class();                                                                                    \
		::Object::_initialize_class_once(initialized, get_class_static(), m_inherits::get_class_static(),                  \
			&m_class::_bind_methods != &m_inherits::_bind_methods ? &m_class::_bind_methods : nullptr,                     \
			&m_class::_bind_compatibility_methods != &m_inherits::_bind_compatibility_methods                              \
				? &m_class::_bind_compatibility_methods                                                                    \
				: nullptr);                                                                                                \
	}                                                                                                                      \
	bool is_class(const ::String &p_class) const override {                                                                \
		return _is_class_named(p_class, get_class_static()) || m_inherits::is_class(p_class);                              \
	}                                                                                                                      \
	bool is_class_ptr(void *p_ptr) const override {                                                                        \
		return p_ptr == get_class_ptr_static() || m_inherits::is_class_ptr(p_ptr);                                         \
	}                                                                                                                      \
                                                                                                                           \
protected:                                                                                                                 \
	void initialize_class_chain() override {                                                                               \
		m_class::initialize_class();                                                                                       \
	}                                                                                                                      \
	const ::StringName *class_name_of_instance() const override {                                                          \
		return &get_class_static();                                                                                        \
	}                                                                                                                      \
	bool set_chain(const ::StringName &p_name, const ::Variant &p_value) override {                                        \
		if (m_inherits::set_chain(p_name, p_value)) {                                                                      \
			return true;                                                                                                   \
		}                                                                                                                  \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_set)>::value) {                                            \
			return _set(p_name, p_value);                                                                                  \
		}                                                                                                                  \
		return false;                                                                                                      \
	}                                                                                                                      \
	bool get_chain(const ::StringName &p_name, ::Variant &r_ret) const override {                                          \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_get)>::value) {                                            \
			if (_get(p_name, r_ret)) {                                                                                     \
				return true;                                                                                               \
			}                                                                                                              \
		}                                                                                                                  \
		return m_inherits::get_chain(p_name, r_ret);                                                                       \
	}                                                                                                                      \
	void get_property_list_chain(::List<::PropertyInfo, ::DefaultAllocator> *p_list, bool p_reversed) const override {     \
		if (!p_reversed) {                                                                                                 \
			m_inherits::get_property_list_chain(p_list, p_reversed);                                                       \
		}                                                                                                                  \
		_add_class_category(p_list, get_class_static());                                                                   \
		_get_property_list_from_classdb(get_class_static(), p_list, true, this);                                           \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_get_property_list)>::value) {                              \
			_get_property_list(p_list);                                                                                    \
		}                                                                                                                  \
		if (p_reversed) {                                                                                                  \
			m_inherits::get_property_list_chain(p_list, p_reversed);                                                       \
		}                                                                                                                  \
	}                                                                                                                      \
	void validate_property_chain(::PropertyInfo &p_property) const override {                                              \
		m_inherits::validate_property_chain(p_property);                                                                   \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_validate_property)>::value) {                              \
			_validate_property(p_property);                                                                                \
		}                                                                                                                  \
	}                                                                                                                      \
	bool property_can_revert_chain(const ::StringName &p_name) const override {                                            \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_property_can_revert)>::value) {                            \
			if (_property_can_revert(p_name)) {                                                                            \
				return true;                                                                                               \
			}                                                                                                              \
		}                                                                                                                  \
		return m_inherits::property_can_revert_chain(p_name);                                                              \
	}                                                                                                                      \
	bool property_get_revert_chain(const ::StringName &p_name, ::Variant &r_ret) const override {                          \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_property_get_revert)>::value) {                            \
			if (_property_get_revert(p_name, r_ret)) {                                                                     \
				return true;                                                                                               \
			}                                                                                                              \
		}                                                                                                                  \
		return m_inherits::property_get_revert_chain(p_name, r_ret);                                                       \
	}                                                                                                                      \
	void notification_forward_chain(int p_notification) override {                                                         \
		m_inherits::notification_forward_chain(p_notification);                                                            \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_notification)>::value) {                                   \
			_notification(p_notification);                                                                                 \
		}                                                                                                                  \
	}                                                                                                                      \
	void notification_backward_chain(int p_notification) override {                                                        \
		if constexpr (::NMDeclares<m_class, decltype(&m_class::_notification)>::value) {                                   \
			_notification(p_notification);                                                                                 \
		}                                                                                                                  \
		m_inherits::notification_backward_chain(p_notification);                                                           \
	}                                                                                                                      \
                                                                                                                           \
private:

class Object {
public:
	typedef Object self_type;

	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
		NOTIFICATION_EXTENSION_RELOADED = 2,
		NOTIFICATION_PREDELETE_FINAL = 3,
	};

	enum ConnectFlags {
		/// The handler is queued on the deferred-call queue instead of called during emission.
		CONNECT_DEFERRED = 1,
		/// Kept with the connection and reported with it.
		CONNECT_PERSIST = 2,
		/// Disconnected at the start of the first emission that finds it.
		CONNECT_ONE_SHOT = 4,
		/// A repeated connect of the same callable counts up; disconnect counts down.
		CONNECT_REFERENCE_COUNTED = 8,
		/// Kept and reported; whoever connects binds the emitting object as an extra argument.
		CONNECT_APPEND_SOURCE_OBJECT = 16,
	};

	/// One connection of a signal to a callable (bound arguments included), as made.
	struct Connection {
		::Signal signal;
		Callable callable;
		uint32_t flags = 0;

		/// A Dictionary with the keys "signal", "callable" and "flags", in that order.
		operator Variant() const;
		/// By signal, then by callable.
		bool operator<(const Connection &p_connection) const;
	};

	/// One extension's data attached to this object (see the extension interface).
	struct InstanceBinding {
		void *binding = nullptr;
		void *token = nullptr;
		void (*free_callback)(void *p_token, void *p_instance, void *p_binding) = nullptr;
		uint8_t (*reference_callback)(void *p_token, void *p_binding, uint8_t p_reference) = nullptr;
	};

	// ---- Class identity ----

	static const StringName &get_class_static();
	static void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	/// Registers Object in ClassDB, once.
	static void initialize_class();

	/// The object's class: the extension class's name for an extension object, else the
	/// most-derived class's name (during construction and destruction: the class whose
	/// constructor or destructor runs).
	const StringName &get_class_name() const;
	String get_class() const;
	/// The class name that an extension library should see: its own extension class, else the
	/// nearest exposed class of the chain, else "Object".
	StringName get_class_name_for_extension(const NMExtension *p_library) const;

	/// The object cast to class T (a pointer comparison up the class chain); null when the
	/// object is null or not a T.
	template <typename T>
	static T *cast_to(Object *p_object) {
		return (p_object && p_object->is_class_ptr(T::get_class_ptr_static())) ? static_cast<T *>(p_object) : nullptr;
	}
	template <typename T>
	static const T *cast_to(const Object *p_object) {
		return (p_object && p_object->is_class_ptr(T::get_class_ptr_static())) ? static_cast<const T *>(p_object) : nullptr;
	}

	// Not forced inline: the registry binds its address.
	ObjectID get_instance_id() const { return instance_id; }
	_FORCE_INLINE_ bool is_ref_counted() const { return reference_counted; }
	bool is_queued_for_deletion() const { return queued_for_deletion; }

	// ---- Lifecycle ----

	/// Sends a notification: forward, the class chain from Object down, then the extension,
	/// then the script; reversed, the script, the extension, then the chain from the
	/// most-derived class up.
	void notification(int p_notification, bool p_reversed = false);
	/// While a predelete notification is handled: keep the object alive.
	void cancel_free();
	/// Releases the object's slot in ObjectDB: its ID goes stale and it is not reported as
	/// leaked at exit. Does nothing when already detached.
	void detach_from_objectdb();

	// ---- Properties and metadata ----

	/// Writes a property: the first source that takes the name ends the search; `r_valid`
	/// (when given) tells whether one did.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	/// The current value of a property; nil, with `r_valid` false, when no source knows it.
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	/// Writes into a value along a path of names: reads each containing value, changes the
	/// innermost and writes every containing value back, ending with `set` of the first name.
	void set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_indexed(const Vector<StringName> &p_names, bool *r_valid = nullptr) const;
	/// Appends the descriptions of the object's properties (the script's first when reversed).
	void get_property_list(List<PropertyInfo, DefaultAllocator> *p_list, bool p_reversed = false) const;
	/// Lets the class chain, the extension and the script adjust a property description.
	void validate_property(PropertyInfo &p_property) const;
	bool property_can_revert(const StringName &p_name) const;
	/// The value the property reverts to; nil when no source gives one.
	Variant property_get_revert(const StringName &p_name) const;
	/// Emits "property_list_changed".
	void notify_property_list_changed();
	/// Queues `set` of the property on the calling thread's deferred-call queue.
	void set_deferred(const StringName &p_property, const Variant &p_value);

	/// Stores a metadata value; nil removes the entry. A new name must be a valid ASCII
	/// identifier; names beginning with "_" change the property list silently.
	void set_meta(const StringName &p_name, const Variant &p_value);
	/// The stored value; else the default when it is not nil; else nil with a report.
	Variant get_meta(const StringName &p_name, const Variant &p_default) const;
	Variant get_meta(const StringName &p_name) const;
	bool has_meta(const StringName &p_name) const;
	void remove_meta(const StringName &p_name);
	/// Appends the metadata names in insertion order.
	void get_meta_list(List<StringName, DefaultAllocator> *p_list) const;
	/// Copies every metadata entry of the other object (entries it lacks stay here).
	void merge_meta_from(const Object *p_src);

	// ---- Calls ----

	/// Calls `callp` with the Array's elements (not copied); a failed call is reported and
	/// gives nil.
	Variant callv(const StringName &p_method, const Array &p_args);
	/// Whether a call of the method by name can find it ("free" always can).
	bool has_method(const StringName &p_method) const;
	/// Appends the class registry's methods of the object's class (inherited ones too), then
	/// the script instance's.
	void get_method_list(List<MethodInfo, DefaultAllocator> *p_list) const;
	/// The method's argument count; `r_is_valid` (when given) tells whether it is known (0 then).
	int get_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;

	// ---- Translation ----

	/// The message translated in the object's translation domain, or unchanged when the object
	/// does not translate or there is no translation server.
	String tr(const StringName &p_message, const StringName &p_context = StringName()) const;
	/// As `tr` for a message with a plural form: untranslated, the message for n = 1 and the
	/// plural message for any other n.
	String tr_n(const StringName &p_message, const StringName &p_message_plural, int p_n, const StringName &p_context = StringName()) const;
	void set_message_translation(bool p_enable) { translate_messages = p_enable; }
	bool can_translate_messages() const { return translate_messages; }

	// ---- Script ----

	/// Attaches a script (a Script object or nil): the script instance is replaced and
	/// "property_list_changed" and "script_changed" are emitted. Refuses anything else and
	/// abstract scripts. The same script again does nothing.
	void set_script(const Variant &p_script);
	/// The attached script (nil when there is none).
	Variant get_script() const;
	/// Replaces the script instance (the object owns it from now on and frees the previous
	/// one); the script becomes the instance's script, or nil with a null instance. No signal.
	void set_script_instance(ScriptInstance *p_instance);
	ScriptInstance *get_script_instance() const { return script_instance; }

	// ---- Signals ----

	/// Connects the callable to a signal of this object (a signal of the class chain or a user
	/// signal). Reports and answers ERR_INVALID_PARAMETER for a null or invalid callable, a
	/// signal the object does not have, or a connection that exists already (unless it is
	/// reference-counted, which counts it up).
	Error connect(const StringName &p_signal, const Callable &p_callable, uint32_t p_flags = 0);
	/// Removes the connection (a reference-counted one when its count runs out).
	void disconnect(const StringName &p_signal, const Callable &p_callable);
	/// True when the connection was removed; `p_force` removes it whatever its count.
	bool _disconnect(const StringName &p_signal, const Callable &p_callable, bool p_force = false);
	bool is_connected(const StringName &p_signal, const Callable &p_callable) const;
	bool has_connections(const StringName &p_signal) const;
	/// Calls (or queues) every handler connected to the signal, in connection order. OK,
	/// ERR_UNAVAILABLE for a signal nothing was ever connected to (no report),
	/// ERR_CANT_ACQUIRE_RESOURCE while signals are blocked, ERR_METHOD_NOT_FOUND when a
	/// handler's call failed (reported; the other handlers still run).
	Error emit_signalp(const StringName &p_name, const Variant **p_args, int p_argcount);
	template <typename... VarArgs>
	Error emit_signal(const StringName &p_name, const VarArgs &...p_args) {
		return _emit_signal_values<Variant>(p_name, p_args...);
	}
	/// Script-facing emission: the first argument names the signal.
	Error _emit_signal(const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// Appends the connections of one signal, in connection order.
	void get_signal_connection_list(const StringName &p_signal, List<Connection, DefaultAllocator> *p_connections) const;
	/// Appends every connection of every signal of this object.
	void get_all_signal_connections(List<Connection, DefaultAllocator> *p_connections) const;
	/// Appends the connections (of any object) whose callable targets this object.
	void get_signals_connected_to_this(List<Connection, DefaultAllocator> *p_connections) const;
	/// May be changed while other threads emit: each emission sees it set or clear.
	void set_block_signals(bool p_block) { signals_blocked.set_to(p_block); }
	bool is_blocking_signals() const { return signals_blocked.is_set(); }

	/// Gives this object a signal of its own. Reports an empty name, a name the class chain
	/// declares already, or one added before.
	void add_user_signal(const MethodInfo &p_signal);
	/// Script-facing form: a name and an Array of argument Dictionaries ("name", "type"); the
	/// signal can be removed again with _remove_user_signal.
	void _add_user_signal(const String &p_name, const Array &p_arguments);
	bool _has_user_signal(const StringName &p_name) const;
	/// Removes a user signal added by _add_user_signal, with all its connections.
	void _remove_user_signal(const StringName &p_name);
	/// Whether the object has the signal (in its class chain or as a user signal).
	bool has_signal(const StringName &p_name) const;
	/// Appends the script's signals, then the class chain's, then the user signals in the order
	/// they were added.
	void get_signal_list(List<MethodInfo, DefaultAllocator> *p_signals) const;

	// ---- Script-facing forms: bound under these names; engine code calls the plain ones ----

	/// "call": the first argument names the method.
	Variant _call_bind(const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// "call_deferred": queues the call on the calling thread's deferred-call queue; nil.
	Variant _call_deferred_bind(const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	void _set_bind(const StringName &p_name, const Variant &p_value);
	Variant _get_bind(const StringName &p_name) const;
	/// The path's sub-names as the names of `set_indexed` / `get_indexed`.
	void _set_indexed_bind(const NodePath &p_name, const Variant &p_value);
	Variant _get_indexed_bind(const NodePath &p_name) const;
	/// The property list as dictionaries.
	TypedArray<Dictionary> _get_property_list_bind() const;
	/// The method list as dictionaries.
	TypedArray<Dictionary> _get_method_list_bind() const;
	/// The signal list as dictionaries.
	TypedArray<Dictionary> _get_signal_list() const;
	/// The connections of one signal, as dictionaries.
	TypedArray<Dictionary> _get_signal_connection_list(const StringName &p_signal) const;
	/// The connections targeting this object, as dictionaries (read without the lock).
	TypedArray<Dictionary> _get_incoming_connections() const;
	int _get_method_argument_count_bind(const StringName &p_name) const { return get_method_argument_count(p_name); }
	/// The metadata names.
	TypedArray<StringName> _get_meta_list_bind() const;

	// ---- For the scene tree's deferred deletion ----
	void _set_queued_for_deletion(bool p_queued) { queued_for_deletion = p_queued; }

	// ---- For the extension interface ----
	/// Makes the object an instance of the extension class (the record and the library's data).
	void _set_extension(ObjectNMExtension *p_extension, void *p_instance) {
		extension_class = p_extension;
		extension_instance = p_instance;
	}
	ObjectNMExtension *_get_extension() const { return extension_class; }
	void *_get_extension_instance() const { return extension_instance; }

	// ---- Extension instance bindings: one per object and per extension (its token) ----

	/// Installs a first binding, without the binding lock: only for an object no other thread
	/// can see yet. Refused (reported) when a first binding is set already.
	void set_instance_binding(void *p_token, void *p_binding, const NMExtensionInstanceBindingCallbacks *p_callbacks);
	/// The token's binding; when there is none and callbacks are given, one is created by
	/// their create callback (which runs under the binding lock and must not come back here
	/// for this object). Null when there is none and no callbacks.
	void *get_instance_binding(void *p_token, const NMExtensionInstanceBindingCallbacks *p_callbacks);
	/// Removes the token's first binding, calling its free callback (under the binding lock);
	/// a token without a binding changes nothing.
	void free_instance_binding(void *p_token);

	Object();
	virtual ~Object();

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

protected:
	// The virtual operations, in table order. A class's NMCLASS fills the first nine and
	// `class_name_of_instance`, `is_class` and `is_class_ptr`.
	virtual void initialize_class_chain();
	virtual bool set_chain(const StringName &p_name, const Variant &p_value);
	virtual bool get_chain(const StringName &p_name, Variant &r_ret) const;
	virtual void get_property_list_chain(List<PropertyInfo, DefaultAllocator> *p_list, bool p_reversed) const;
	virtual void validate_property_chain(PropertyInfo &p_property) const;
	virtual bool property_can_revert_chain(const StringName &p_name) const;
	virtual bool property_get_revert_chain(const StringName &p_name, Variant &r_ret) const;
	virtual void notification_forward_chain(int p_notification);
	virtual void notification_backward_chain(int p_notification);
	// The name of the most-derived class; each reflected class answers its own static name.
	virtual const StringName *class_name_of_instance() const;
	// Whether the object guards its signal data with a lock of its own (created once, when
	// the object is initialised).
	virtual bool _uses_signal_mutex() const { return true; }

public:
	/// The class name saved with the object; a stand-in for an unknown class gives the name
	/// it keeps.
	virtual String get_save_class() const;
	/// True for the name of the object's class, of any ancestor, or of any class of its
	/// extension chain (string work: for scripts and tools).
	virtual bool is_class(const String &p_class) const;
	/// True for the type tag of the object's class or of any ancestor.
	virtual bool is_class_ptr(void *p_ptr) const;

	/// Calls a method by name: "free" (every object has it), then the script instance, then the
	/// class registry's bound method. `r_error` tells the outcome; an unknown method gives
	/// CALL_METHOD_NOT_FOUND without a report.
	virtual Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// As `callp` for a caller that must leave the object unchanged: a bound method that is not
	/// const, and "free", give CALL_METHOD_NOT_CONST without running.
	virtual Variant call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// The script's or the extension's text when it gives one, else "<" + class name + "#" +
	/// the instance id as a signed decimal + ">" (counted objects show a negative id).
	virtual String to_string();
	/// `get` and `set` by a Variant key: a STRING or STRING_NAME key names the property; any
	/// other key is not found (`r_valid` false, nil).
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	virtual StringName get_translation_domain() const;
	virtual void set_translation_domain(const StringName &p_domain);

protected:
	// The signals of the class chain: the class registry's by default. A class may answer for
	// signals of its own here and pass the rest to its base class.
	virtual bool has_signal_chain(const StringName &p_name) const;
	// Appends the chain's signals as the class registry lists them.
	virtual void get_signal_list_chain(List<MethodInfo, DefaultAllocator> *p_signals) const;
	// Whether the object's script declares the signal.
	bool _has_script_signal(const StringName &p_name) const;
	// A signal of the class chain or of the script: connections to it may be made without a
	// user signal.
	bool _is_declared_signal(const StringName &p_name) const { return has_signal_chain(p_name) || _has_script_signal(p_name); }

	// The handlers a class may declare (protected, with these signatures); Object's do nothing.
	static void _bind_methods();
	static void _bind_compatibility_methods() {}
	bool _set(const StringName &p_name, const Variant &p_value) {
		(void)p_name;
		(void)p_value;
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		(void)p_name;
		(void)r_ret;
		return false;
	}
	void _get_property_list(List<PropertyInfo, DefaultAllocator> *p_list) const { (void)p_list; }
	void _validate_property(PropertyInfo &p_property) const { (void)p_property; }
	bool _property_can_revert(const StringName &p_name) const {
		(void)p_name;
		return false;
	}
	bool _property_get_revert(const StringName &p_name, Variant &r_ret) const {
		(void)p_name;
		(void)r_ret;
		return false;
	}
	void _notification(int p_notification) { (void)p_notification; }
	/// Extra registration data of a class registered by ClassDB's templates; none by default.
	static void register_custom_data_to_classdb() {}

	// Helpers of the class-declaration macro.
	static void assign_class_name_static(const char *p_name, StringName &r_target);
	static void _initialize_class_once(std::atomic<bool> &r_initialized, const StringName &p_class, const StringName &p_inherits, void (*p_bind_methods)(), void (*p_bind_compatibility_methods)());
	static void _add_class_to_classdb(const StringName &p_class, const StringName &p_inherits);
	static void _get_property_list_from_classdb(const StringName &p_class, List<PropertyInfo, DefaultAllocator> *p_list, bool p_no_inheritance, const Object *p_validator);
	static void _add_class_category(List<PropertyInfo, DefaultAllocator> *p_list, const StringName &p_class);
	static bool _is_class_named(const String &p_class, const StringName &p_name);

	explicit Object(bool p_reference);

	void _initialize();
	void _postinitialize();
	// The predelete protocol: false when a handler cancelled the deletion.
	bool _predelete();

private:
	friend class ClassDB;
	friend class RefCounted;
	friend void postinitialize_handler(Object *p_object);
	friend bool predelete_handler(Object *p_object);

	struct SignalData;
	struct SignalLockGuard;
	struct MetaData;

	void _construct_object(bool p_reference);
	// Drops every connection of this object, outgoing and incoming.
	void _clear_connections();
	void _notification_forward(int p_notification);
	void _notification_backward(int p_notification);
	// The extension chain's answer of `is_class`.
	bool _is_extension_class(const String &p_class) const;
	// Tells the instance bindings about a reference-count change; false when one of them
	// answers false.
	bool _notify_bindings_of_reference(bool p_reference);

	template <typename V, typename... VarArgs>
	Error _emit_signal_values(const StringName &p_name, const VarArgs &...p_args) {
		const V values[sizeof...(p_args) + 1] = { V(p_args)..., V() };
		const V *pointers[sizeof...(p_args) + 1];
		for (size_t i = 0; i < sizeof...(p_args); i++) {
			pointers[i] = &values[i];
		}
		return emit_signalp(p_name, sizeof...(p_args) == 0 ? nullptr : pointers, int(sizeof...(p_args)));
	}

	ObjectNMExtension *extension_class = nullptr;
	void *extension_instance = nullptr;
	// The signals with their connections, the connections targeting this object and the
	// signal lock.
	SignalData *signal_data = nullptr;
	SafeFlag signals_blocked;
	int32_t predelete_state = 0;
	ObjectID instance_id;
	bool translate_messages = true;
	ScriptInstance *script_instance = nullptr;
	// The attached script; null while there is none.
	Variant *script = nullptr;
	// The metadata values and their "metadata/" names; null while there are none.
	MetaData *metadata = nullptr;
	// The most-derived class's static name, from post-initialisation to the middle of predelete.
	const StringName *cached_class_name = nullptr;
	bool reference_counted = false;
	BinaryMutex binding_lock;
	InstanceBinding *_instance_bindings = nullptr;
	uint32_t binding_count = 0;
	StringName translation_domain;
	bool queued_for_deletion = false;
};

VARIANT_ENUM_CAST(Object::ConnectFlags);

// Casts an object pointer to a derived class; null when it is not one (Object::cast_to).
template <typename T>
_FORCE_INLINE_ T *cast_to(Object *p_object) {
	return Object::cast_to<T>(p_object);
}
template <typename T>
_FORCE_INLINE_ const T *cast_to(const Object *p_object) {
	return Object::cast_to<T>(p_object);
}

class ObjectDB {
public:
	// Registers the object; returns its new ID (null if the table is inconsistent).
	static ObjectID add_instance(Object *p_object);
	// The live object with that ID, or null when the ID is null or stale.
	static Object *get_instance(ObjectID p_instance_id);
	template <typename T>
	static T *get_instance(ObjectID p_instance_id) {
		return Object::cast_to<T>(get_instance(p_instance_id));
	}
	// The live object with that id; a counted one with one count taken for the caller (who
	// releases it), under the table's lock, so that no release on another thread frees it in
	// between. Null when the id is null or stale, or (with `r_freeing` set) when the counted
	// object is already at zero.
	static Object *get_instance_with_reference(ObjectID p_instance_id, bool &r_freeing);
	// Looks up `p_count` ids (their bits) under one hold of the lock, each as get_instance
	// does, a null id giving null. Returns the release count seen there: while
	// get_release_count() still answers it, no object has left the table since, so every
	// object found is still there.
	static uint64_t get_instances(const uint64_t *p_ids, uint32_t p_count, Object **r_objects);
	// How many objects have left the table so far (a slot given back, or the table freed).
	static uint64_t get_release_count() { return release_count.load(std::memory_order_acquire); }
	// Gives the object's slot back; nothing when the id's slot is not the object's (the table
	// was cleaned up since).
	static void release_slot(ObjectID p_instance_id);
	// Number of live objects (read without the lock).
	static int get_object_count();

	static void setup();
	// At shutdown: warns about leaked objects (and, with verbose output, lists them) and frees
	// the table. Lookups on other threads may run meanwhile: they find no object from then on.
	static void cleanup();

private:
	// One slot: validator (39 bits, 0 when free), free_slot (24 bits), ref-counted flag (1 bit).
	struct ObjectDBEntry {
		uint64_t validator : 39;
		uint64_t free_slot : 24;
		uint64_t ref_counted_flag : 1;
		Object *object = nullptr;

		ObjectDBEntry() :
			validator(0), free_slot(0), ref_counted_flag(0) {}
	};

	static constexpr uint32_t SLOT_BITS = 24;
	static constexpr uint64_t SLOT_MASK = (uint64_t(1) << SLOT_BITS) - 1;
	static constexpr uint32_t VALIDATOR_BITS = 39;
	static constexpr uint64_t VALIDATOR_MASK = (uint64_t(1) << VALIDATOR_BITS) - 1;
	static constexpr uint64_t REF_COUNTED_BIT = uint64_t(1) << 63;

	// The entry of a live id (the lock is held); null when the id's slot is out of the table or
	// holds another validator.
	static ObjectDBEntry *_find_entry_locked(uint64_t p_id);

	// The table (`object_slots`) is read and written only under the lock. The two counts are
	// also read without it (relaxed: a hint, checked again under the lock).
	static inline SpinLock spin_lock;
	static inline std::atomic<uint32_t> slot_count = 0;
	static inline std::atomic<uint32_t> slot_max = 0;
	static inline ObjectDBEntry *object_slots = nullptr;
	static inline uint64_t validator_counter = 0;
	// Written under the lock, each time an entry leaves the table; read without it.
	static inline std::atomic<uint64_t> release_count = 0;
};
