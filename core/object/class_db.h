#pragma once

// ClassDB: the process-wide catalogue of reflected classes. Each registered class has one record
// (ClassInfo): its parent, its API, how to create an instance, its bound methods (with the
// binds kept for older signatures), properties, constants, enums and signals. Only static
// members. Any thread may query it (shared lock); registration takes the lock exclusively. The
// calling thread's hold is remembered, so registry calls nested inside one another lock only
// once; asking for exclusive access inside the thread's own shared hold stops the process.
//
//   ClassDB::register_class<Counter>();          // Counter and its ancestors, creatable by name
//   Object *o = ClassDB::instantiate("Counter");
//   ClassDB::is_parent_class("Counter", "RefCounted"); // true
//
// Classes bind their methods in `_bind_methods` with the templates `bind_method`,
// `bind_static_method`, `bind_vararg_method` and `bind_compatibility_method`, which are
// defined in core/object/method_bind_common.h: include it in the source that binds.

#include "core/object/object.h"
#include "core/string/string_name.h"

class Array;
class MethodBind;
struct NMExtensionClassVirtualMethodInfo;
template <typename T, typename U, bool exact_fit>
class LocalVector;

class ClassDB {
public:
	enum APIType : int32_t {
		API_CORE,
		API_EDITOR,
		API_EXTENSION,
		API_EDITOR_EXTENSION,
		API_NONE,
	};

	/// One registered class (fields in class_db.cpp). A record never moves once it is in the
	/// table, so parent links stay valid however the table grows.
	struct ClassInfo;

	/// The registry's reader-writer lock and the calling thread's hold on it. Only the
	/// outermost guard of a thread locks and unlocks.
	class Locker {
	public:
		enum State : int32_t {
			LOCK_NONE,
			LOCK_SHARED,
			LOCK_EXCLUSIVE,
		};

		class Lock {
		public:
			/// Asking for exclusive access inside the thread's own shared hold stops the
			/// process: a hold cannot be upgraded.
			explicit Lock(State p_state);
			~Lock();

			Lock(const Lock &) = delete;
			Lock &operator=(const Lock &) = delete;

		private:
			State state = LOCK_NONE;
		};

		static State get_thread_state();
	};

	// ---- Classes, inheritance and API types ----

	/// Stamped on the classes registered from now on (API_CORE at start).
	static void set_current_api(APIType p_api);
	/// The class's API; API_NONE, with a report, for a class that is not registered.
	static APIType get_api_type(const StringName &p_class);
	/// Always 0: no API hashes are kept.
	static uint64_t get_api_hash(APIType p_api);

	/// Adds a class under its parent (empty for a root class). A class already present is
	/// reported and kept; a parent that is not registered is reported and the class is kept
	/// without a parent link.
	static void _add_class(const StringName &p_class, const StringName &p_inherits);
	static bool class_exists(const StringName &p_class);
	/// Whether the class may be created by name (set by the registration templates).
	static bool is_class_exposed(const StringName &p_class);

	/// Registers T (and its ancestors) with a creation function; a virtual class is marked so.
	template <typename T>
	static void register_class(bool p_virtual = false) {
		Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
		T::initialize_class();
		_complete_registration(T::get_class_static(), &creator<T>, true, true, p_virtual, T::get_class_ptr_static());
		T::register_custom_data_to_classdb();
	}
	/// Registers T without a creation function: it cannot be instantiated by name.
	template <typename T>
	static void register_abstract_class() {
		Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
		T::initialize_class();
		_complete_registration(T::get_class_static(), nullptr, false, false, false, T::get_class_ptr_static());
	}
	/// Registers T created by its replaceable factory (`T::_create`, which a module sets).
	template <typename T>
	static void register_custom_instance_class() {
		Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
		T::initialize_class();
		_complete_registration(T::get_class_static(), &_create_ptr_func<T>, true, false, false, T::get_class_ptr_static());
		T::register_custom_data_to_classdb();
	}

	/// The creation function of an ordinary class: a new T, initialised, and post-initialised
	/// when `p_notify_postinitialize`.
	template <typename T>
	static Object *creator(bool p_notify_postinitialize) {
		Object *object = new ("") T;
		if (object == nullptr) {
			return nullptr;
		}
		object->_initialize();
		if (p_notify_postinitialize) {
			object->_postinitialize();
		}
		return object;
	}
	/// The creation function of a custom-instance class: its factory's object, or null when no
	/// factory is set.
	template <typename T>
	static Object *_create_ptr_func(bool p_notify_postinitialize) {
		return T::_create ? T::_create(p_notify_postinitialize) : nullptr;
	}

	/// True when `p_class` is registered and is `p_inherits` or derives from it.
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	/// The same for callers already holding the lock.
	static bool _is_parent_class(const StringName &p_class, const StringName &p_inherits);
	/// Appends every class name, then sorts the whole list by text.
	static void get_class_list(List<StringName, DefaultAllocator> *p_classes);
	/// Appends every class deriving (directly or not) from `p_class`, in registration order.
	static void get_inheriters_from_class(const StringName &p_class, LocalVector<StringName, uint32_t, false> &p_classes);
	/// The parent's name; empty, without a report, for a class that is not registered.
	static StringName get_parent_class_nocheck(const StringName &p_class);
	/// The parent's name; empty, with a report, for a class that is not registered.
	static StringName get_parent_class(const StringName &p_class);
	/// The same for callers already holding the lock.
	static StringName _get_parent_class(const StringName &p_class);
	/// Appends the class, its parent, ... up to the root; false (nothing appended) for a class
	/// that is not registered.
	static bool get_inheritance_chain_nocheck(const StringName &p_class, Vector<StringName> &r_result);

	/// Maps an old class name to its replacement (replacing an earlier entry).
	static void add_compatibility_class(const StringName &p_class, const StringName &p_fallback);
	/// A registered name unchanged; else its replacement when one is recorded; else unchanged.
	static StringName get_compatibility_remapped_class(const StringName &p_class);

	// ---- Instantiation ----

	/// A new, post-initialised object of the class (or of its compatibility replacement); null
	/// with a report when the class is unknown, disabled, not exposed or abstract.
	static Object *instantiate(const StringName &p_class);
	/// The same (no placeholder instances are made).
	static Object *instantiate_no_placeholders(const StringName &p_class);
	/// As `instantiate`, leaving the post-initialisation to the caller.
	static Object *instantiate_without_postinitialization(const StringName &p_class);
	static Object *_instantiate_internal(const StringName &p_class, bool p_require_real_class, bool p_notify_postinitialize, bool p_exposed_only);
	/// Makes the object an instance of the extension class (its record and `p_instance`).
	static void set_object_extension_instance(Object *p_object, const StringName &p_class, void *p_instance);
	static bool can_instantiate(const StringName &p_class);
	static bool is_abstract(const StringName &p_class);
	static bool is_virtual(const StringName &p_class);

	// ---- Methods ----

	/// Files a bind under its instance class (or, with `p_compatibility`, among the binds kept
	/// for older signatures). The registry owns the bind from this call on: a refused one is
	/// destroyed and null returned.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, bool p_compatibility, const char *p_name, const Variant **p_defs, int p_defcount);
	/// The same for a vararg bind with its defaults ready; the caller holds the lock.
	static MethodBind *_bind_vararg_method(MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_default_args, bool p_compatibility);
	/// Files a bind that already carries its name under the named class (extension classes).
	static void bind_method_custom(const StringName &p_class, MethodBind *p_method);
	static void _bind_method_custom(const StringName &p_class, MethodBind *p_method, bool p_compatibility);
	/// Appends the bind to the class's list of binds kept for older signatures of its name.
	static void _bind_compatibility(ClassInfo *p_type, MethodBind *p_method);
	/// Replaces the hint flags of a method bound on exactly this class.
	static void set_method_flags(const StringName &p_class, const StringName &p_method, int p_flags);
	/// Whether the class (or an ancestor, unless `p_no_inheritance`) binds the method.
	static bool has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance = false);
	/// The bound method's argument count; `r_is_valid` false and 0 when nothing binds it.
	static int get_method_argument_count(const StringName &p_class, const StringName &p_method, bool *r_is_valid = nullptr, bool p_no_inheritance = false);

	/// Appends the descriptions of the class's methods (its own first, then its parent's...).
	static void get_method_list(const StringName &p_class, List<MethodInfo, DefaultAllocator> *p_methods, bool p_no_inheritance = false, bool p_exclude_from_properties = false);
	/// The description of the first bind of the name up the chain (written when `r_info` is
	/// given); false when there is none.
	static bool get_method_info(const StringName &p_class, const StringName &p_method, MethodInfo *r_info, bool p_no_inheritance = false, bool p_exclude_from_properties = false);
	/// The bind to call for the name, up the chain; null when there is none. No allocation.
	static MethodBind *get_method(const StringName &p_class, const StringName &p_method);
	/// The bind of the name whose signature hash is `p_hash`, current or kept for an older
	/// signature (then `r_is_deprecated` is set); `r_method_exists` tells whether the name is
	/// bound at all. Both flags are only ever set to true.
	static MethodBind *get_method_with_compatibility(const StringName &p_class, const StringName &p_method, uint64_t p_hash, bool *r_method_exists = nullptr, bool *r_is_deprecated = nullptr);
	/// The description of a bind.
	static MethodInfo describe_method_bind(const MethodBind *p_bind);

	// ---- Properties ----

	static void add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix = String(), int p_indent_depth = 0);
	static void add_property_subgroup(const StringName &p_class, const String &p_name, const String &p_prefix = String(), int p_indent_depth = 0);
	/// Declares an array's element count as an integer property.
	static void add_property_array_count(const StringName &p_class, const String &p_label, const StringName &p_count_property, const StringName &p_count_setter, const StringName &p_count_getter, const String &p_array_element_prefix, uint32_t p_count_usage);
	/// Declares a property with its setter and getter (empty: read-only or write-only); an
	/// index (0 or more) is passed as the first argument of both.
	static void add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	static void add_property_array(const StringName &p_class, const StringName &p_path, const String &p_array_element_prefix);
	/// Kept for the interface's shape: the registry keeps no links between properties.
	static void add_linked_property(const StringName &p_class, const String &p_property, const String &p_linked_property);
	/// Appends the class's declared entries (its own first, then its parent's...); with a
	/// validator each entry is a copy the validator adjusted.
	static void get_property_list(const StringName &p_class, List<PropertyInfo, DefaultAllocator> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	static bool get_property_info(const StringName &p_class, const StringName &p_property, PropertyInfo *r_info, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	/// Calls the property's setter on the object; false when no class of its chain declares
	/// the name. `r_valid` tells whether the setter ran without error (false for read-only).
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	/// The property's getter's result, a constant's value, a method's Callable or a signal's
	/// Signal; false when the chain knows nothing of the name.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	static StringName get_property_setter(const StringName &p_class, const StringName &p_property);
	static StringName get_property_getter(const StringName &p_class, const StringName &p_property);
	static bool has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance = false);

	// ---- Integer constants, enums and signals ----

	/// Binds a script-visible constant; a non-empty enum name (qualified, "Node.ProcessMode")
	/// files it under that enum (stored as "ProcessMode"), whose bit-field flag takes this
	/// call's. A name the class already binds is reported and nothing changes.
	static void bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int64_t p_constant, bool p_is_bitfield = false);
	/// Appends the constants' names in binding order, the class's own first.
	static void get_integer_constant_list(const StringName &p_class, List<String, DefaultAllocator> *p_constants, bool p_no_inheritance = false);
	/// The value of the first constant of the name up the chain; 0 (and `p_success` false)
	/// when there is none.
	static int64_t get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success = nullptr);
	static bool has_integer_constant(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false);
	/// The enum holding the constant; empty for a constant bound without one.
	static StringName get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false);
	static void get_enum_list(const StringName &p_class, List<StringName, DefaultAllocator> *p_enums, bool p_no_inheritance = false);
	/// Appends the enum's constants of every class of the chain that declares it, the class's
	/// own first.
	static void get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName, DefaultAllocator> *p_constants, bool p_no_inheritance = false);
	static bool has_enum(const StringName &p_class, const StringName &p_enum, bool p_no_inheritance = false);
	/// True when any class of the chain declares the enum as a set of flags.
	static bool is_enum_bitfield(const StringName &p_class, const StringName &p_enum, bool p_no_inheritance = false);

	/// Declares a signal of the class (a later one of the same name replaces it).
	static void add_signal(const StringName &p_class, const MethodInfo &p_signal);
	/// Appends the signals of the class and its ancestors, the class's own first; reports a
	/// class that is not registered.
	static void get_signal_list(const StringName &p_class, List<MethodInfo, DefaultAllocator> *p_signals, bool p_no_inheritance = false);
	static bool has_signal(const StringName &p_class, const StringName &p_signal, bool p_no_inheritance = false);
	/// Copies the first description of the signal up the chain to `r_signal` when given.
	static bool get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal);

	// ---- Extension classes, native structs and class switches ----

	/// Adds a class that a native extension describes (under the global lock). Refused, with a
	/// report and the table unchanged, for a name already registered, an unknown parent, or a
	/// concrete class whose nearest creatable ancestor is an abstract native class.
	static void register_extension_class(ObjectNMExtension *p_extension);
	/// Removes an extension class, its tables (its binds too when `p_free_method_binds`) and its
	/// default values. A class other classes derive from is refused, so no record is left
	/// pointing at a removed parent.
	static void unregister_extension_class(const StringName &p_class, bool p_free_method_binds = true);
	/// Stores (or replaces) a struct that the extension interface describes to libraries.
	static void register_native_struct(const StringName &p_name, const String &p_code, uint64_t p_current_size);
	/// The struct's size in bytes; 0 (reported) for a name never registered.
	static uint64_t get_native_struct_size(const StringName &p_name);
	/// Appends the names of the registered native structs, in registration order.
	static void get_native_struct_list(List<StringName, DefaultAllocator> *r_names);
	/// The struct's fields as C declarations; empty for a name never registered.
	static String get_native_struct_code(const StringName &p_name);
	/// Whether the class (or the current class of an old name) is not disabled; false
	/// (reported) for an unknown class.
	static bool is_class_enabled(const StringName &p_class);
	static void set_class_enabled(const StringName &p_class, bool p_enable);

	// ---- Resource base extensions ----

	/// The first class to claim a file extension (without the dot) keeps it.
	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_class);
	/// Appends every claimed extension, in the order they were claimed.
	static void get_resource_base_extensions(List<String, DefaultAllocator> *p_extensions);
	static bool is_resource_extension(const StringName &p_extension);
	/// Appends the extensions claimed by the class's ancestors (itself included) and by the
	/// classes deriving from it, in the order they were claimed.
	static void get_extensions_for_type(const StringName &p_class, List<String, DefaultAllocator> *p_extensions);

	// ---- Default property values ----

	/// States a property's default for exactly this class (subclasses do not see it); it
	/// replaces an earlier value, computed or stated.
	static void set_property_default_value(const StringName &p_class, const StringName &p_name, const Variant &p_value);
	/// The property's default: stated, or read from the live engine singleton of the class or
	/// from one throw-away instance made on the first query of the class. Nil with `r_valid`
	/// false when none is known. Not for use from several threads at once.
	static Variant class_get_default_property_value(const StringName &p_class, const StringName &p_property, bool *r_valid = nullptr);
	/// The registry's one empty, read-only array: the default of optional output-array
	/// arguments. A method that receives it writes nothing into it.
	static const Array &get_default_array_arg();
	static bool is_default_array_arg(const Array &p_array);

	// ---- Virtual methods ----

	/// Declares an overridable virtual method of a registered class. Nothing is recorded: the
	/// description, flags and argument names only document the class.
	static void add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual, const Vector<String> &p_arg_names, bool p_object_core);
	/// Records the hash of an older signature of a virtual method (in declaration order; a
	/// repeated declaration is recorded again).
	static void add_virtual_compatibility_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual, const Vector<String> &p_arg_names, bool p_object_core);
	/// The older-signature hashes of the nearest class of the chain that records any for the
	/// name (a subclass's own hide its ancestors'); empty when none does.
	static Vector<uint32_t> get_virtual_method_compatibility_hashes(const StringName &p_class, const StringName &p_name);
	/// An extension's declaration of a virtual method of its class: checked, not recorded.
	static void add_extension_class_virtual_method(const StringName &p_class, const NMExtensionClassVirtualMethodInfo *p_method_info);

	// ---- Shut-down ----

	/// Forgets every default value, stated or computed; later queries compute again.
	static void cleanup_defaults();
	/// Destroys every bind (ordinary and kept for older signatures) and empties the class,
	/// compatibility, native-struct and resource-extension tables; no class is registered
	/// afterwards. The default values are left to `cleanup_defaults`.
	static void cleanup();

	// ---- Binding templates (defined in core/object/method_bind_common.h) ----

	/// Binds a member function of a class under a name, with the values of its last arguments.
	template <typename M, typename... VarArgs>
	static MethodBind *bind_method(const char *p_name, M p_method, VarArgs... p_defaults);
	/// Binds an entry point kept for an older signature of a method.
	template <typename M, typename... VarArgs>
	static MethodBind *bind_compatibility_method(const char *p_name, M p_method, VarArgs... p_defaults);
	/// Binds a static function as a method of the class.
	template <typename M, typename... VarArgs>
	static MethodBind *bind_static_method(const StringName &p_class, const char *p_name, M p_method, VarArgs... p_defaults);
	/// Binds a member taking (arguments, count, call error), described by `p_info`.
	template <typename M>
	static MethodBind *bind_vararg_method(uint32_t p_flags, const StringName &p_name, M p_method, const MethodInfo &p_info, const Vector<Variant> &p_default_args, bool p_return_nil_is_variant);

private:
	// Completes a record the templates registered (the exclusive lock is held): creation
	// function and virtual flag when asked, exposed, type tag and API.
	static void _complete_registration(const StringName &p_class, Object *(*p_creation_func)(bool), bool p_set_creation_func, bool p_set_virtual, bool p_virtual, void *p_class_ptr);
};

// Declarations for a class's `_bind_methods`. The enum forms name the constant's enum through
// its VARIANT_ENUM_CAST / VARIANT_BITFIELD_CAST, so the binding source includes
// core/object/method_bind_common.h.
#define BIND_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), StringName(), #m_constant, m_constant)
#define BIND_ENUM_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), enum_class_info_name(EnumCastName<decltype(m_constant)>::name), #m_constant, m_constant)
#define BIND_BITFIELD_FLAG(m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), enum_class_info_name(EnumCastName<decltype(m_constant)>::name), #m_constant, m_constant, true)
#define ADD_SIGNAL(m_signal) ClassDB::add_signal(get_class_static(), m_signal)
