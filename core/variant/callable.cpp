// Callable: construction and sharing of custom callables, calls, queries, text form, hashing,
// equality and order; the defaults of CallableCustom; CallableComparator.

#include "core/variant/callable.h"

#include "core/errors/error_macros.h"
#include "core/object/message_queue.h"
#include "core/object/object.h"
#include "core/object/script_language.h"
#include "core/os/memory.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "core/variant/variant_callable.h"

/*************************************************************************/
/*  Sharing of custom callables                                          */
/*************************************************************************/

bool Callable::_share(CallableCustom *p_custom) {
	// False means no share was taken: the copy constructor and assignment then leave `custom`
	// unset, and `callp` treats the callable as having no instance.
	return p_custom->ref_count.ref();
}

// Balances one successful `_share`, or the first count that the `CallableCustom *` constructor
// takes over. The call that drops the last count deletes the object, so the pointer must not be
// used after this returns unless another share is known to be held.
void Callable::_release(CallableCustom *p_custom) {
	if (p_custom->ref_count.unref()) {
		memdelete(p_custom);
	}
}

/*************************************************************************/
/*  Construction, copying, destruction                                   */
/*************************************************************************/

Callable::Callable(const Object *p_object, const StringName &p_method) {
	// Both checks come before any assignment, so a refused argument leaves the members at their
	// defaults rather than half set.
	if (unlikely(p_method.is_empty())) {
		FAIL_ALWAYS_MSG("Method argument to Callable constructor must be a non-empty string.");
	}
	if (unlikely(p_object == nullptr)) {
		FAIL_ALWAYS_MSG("Object argument to Callable constructor must be non-null.");
	}
	// Only the id is stored, so a Callable never keeps its object alive. Every use looks the id up
	// again and finds out there whether the object still exists.
	object = uint64_t(p_object->get_instance_id());
	method = p_method;
}

// The id itself is not checked: a zero id or that of a freed object is accepted and only shows
// when a call or query looks it up. `create` relies on this for NIL.
Callable::Callable(ObjectID p_object, const StringName &p_method) {
	if (unlikely(p_method.is_empty())) {
		FAIL_ALWAYS_MSG("Method argument to Callable constructor must be a non-empty string.");
	}
	object = uint64_t(p_object);
	method = p_method;
}

Callable::Callable(CallableCustom *p_custom) {
	// A raw pointer may be adopted once only. Two Callables built from the same pointer would both
	// own its single first count: the first destructor would delete the object and the second
	// would release freed memory. Further handles come from copying a Callable, which goes through
	// `_share`.
	if (p_custom->referenced) {
		FAIL_ALWAYS_MSG("Callable custom is already referenced.");
	}
	p_custom->referenced = true;
	custom = p_custom; // The custom callable's first count belongs to this Callable.
}

Callable::Callable(const Callable &p_callable) {
	if (p_callable.is_custom()) {
		if (_share(p_callable.custom)) {
			custom = p_callable.custom;
		}
	} else {
		method = p_callable.method;
		object = p_callable.object;
	}
}

Callable &Callable::operator=(const Callable &p_callable) {
	if (this == &p_callable) {
		return *this;
	}
	CallableCustom *to_drop = nullptr;
	if (is_custom()) {
		// Both sides already hold a share of the same object, so the counts are right as they
		// stand.
		if (p_callable.is_custom() && p_callable.custom == custom) {
			return *this;
		}
		to_drop = custom;
		object = 0;
	}
	if (p_callable.is_custom()) {
		// Emptied before the share is taken, so that if `_share` fails neither the old method name
		// nor the old object id is left behind.
		method = StringName();
		object = 0;
		if (_share(p_callable.custom)) {
			custom = p_callable.custom;
		}
	} else {
		method = p_callable.method;
		object = p_callable.object;
	}
	if (to_drop) {
		_release(to_drop); // Last: the source may be owned by the dropped callable.
	}
	return *this;
}

// Only a custom callable holds a count to give back; an object id needs no release.
Callable::~Callable() {
	if (is_custom()) {
		_release(custom);
	}
}

// The type of the value picks the form: NIL gives a method name with a zero id, an object is
// referred to by id, and any other value, such as a String or an Array, is wrapped in a custom
// callable because it has no id to look up.
Callable Callable::create(const Variant &p_variant, const StringName &p_method) {
	FAIL_IF_V_MSG(p_method == StringName(), Callable(), "Method argument to Callable::create method must be a non-empty string.");

	switch (p_variant.get_type()) {
		case Variant::NIL:
			return Callable(ObjectID(), p_method);
		case Variant::OBJECT:
			return Callable(p_variant.operator ObjectID(), p_method);
		default:
			// The new object's first count passes to the returned Callable, so the last handle to
			// go deletes it.
			return Callable(memnew(VariantCallable(p_variant, p_method)));
	}
}

/*************************************************************************/
/*  Calls                                                                */
/*************************************************************************/

static void _set_instance_is_null(Variant &r_return_value, Callable::CallError &r_call_error) {
	// All fields are written, since callers may reuse a CallError and a result variable that still
	// hold values from an earlier call.
	r_call_error.error = Callable::CallError::CALL_INSTANCE_IS_NULL;
	r_call_error.argument = 0;
	r_call_error.expected = 0;
	r_return_value = Variant();
}

// A null callable, an invalid custom one, a failed share and a freed object all end alike:
// CALL_INSTANCE_IS_NULL and a nil result. Nothing is printed here, so the caller has to look at
// `r_call_error`.
void Callable::callp(const Variant **p_arguments, int p_argcount, Variant &r_return_value, CallError &r_call_error) const {
	if (is_null()) {
		_set_instance_is_null(r_return_value, r_call_error);
	} else if (is_custom()) {
		if (!custom->is_valid()) {
			_set_instance_is_null(r_return_value, r_call_error);
			return;
		}
		// The callee may release the last other holder of this Callable (an object freeing
		// itself, a container cleared): a share of our own keeps the custom callable, and the
		// values it passes by pointer, alive until it returns.
		CallableCustom *held = custom;
		if (!_share(held)) {
			_set_instance_is_null(r_return_value, r_call_error);
			return;
		}
		// From here on only the local `held` is used. This Callable may itself be destroyed during
		// the call, so reading the member `custom` afterwards could touch freed memory.
		held->call(p_arguments, p_argcount, r_return_value, r_call_error);
		_release(held);
	} else {
		Object *target = ObjectDB::get_instance(ObjectID(object));
		if (target == nullptr) {
			_set_instance_is_null(r_return_value, r_call_error);
			return;
		}
		// The method's existence is not checked beforehand; the object reports any failure through
		// `r_call_error`.
		r_return_value = target->callp(method, p_arguments, p_argcount, r_call_error);
	}
}

// The CallError stays local, so a failed call and one that returned nil look the same to the
// caller. Use `callp` where the difference matters.
Variant Callable::callv(const Array &p_arguments) const {
	// The values are copied: the callee may change or release the Array, which would leave
	// pointers into its elements dangling. The copies share reference-counted payloads.
	const int argcount = p_arguments.size();
	LocalVector<Variant> values;
	LocalVector<const Variant *> argptrs;
	if (argcount > 0) {
		// Both vectors get their full size before any address is taken. Growing `values` inside
		// the loop could move its elements and leave the earlier entries of `argptrs` dangling.
		values.resize(argcount);
		argptrs.resize(argcount);
		for (int i = 0; i < argcount; i++) {
			values[i] = p_arguments[i];
			argptrs[i] = &values[i];
		}
	}
	CallError ce;
	Variant ret;
	callp(argcount > 0 ? argptrs.ptr() : nullptr, argcount, ret, ce);
	return ret;
}

// The call is only queued, so neither its result nor its CallError can come back to the caller.
void Callable::call_deferredp(const Variant **p_arguments, int p_argcount) const {
	CallQueue *queue = MessageQueue::get_singleton();
	FAIL_IF_NULL(queue); // Before the main queue is made, or after it is gone.
	queue->push_callablep(*this, p_arguments, p_argcount, true);
}

Error Callable::rpcp(int p_id, const Variant **p_arguments, int p_argcount, CallError &r_call_error) const {
	if (is_custom()) {
		return custom->rpc(p_id, p_arguments, p_argcount, r_call_error);
	}
	Object *target = is_null() ? nullptr : ObjectDB::get_instance(ObjectID(object));
	if (target == nullptr) {
		r_call_error.error = CallError::CALL_INSTANCE_IS_NULL;
		r_call_error.argument = 0;
		r_call_error.expected = 0;
		return ERR_UNCONFIGURED;
	}
	// Must come before the unsigned sum below: for -1, uint32_t(-1) + 2 wraps round to 1, giving
	// one slot where two are always written.
	FAIL_IF_V(p_argcount < 0, ERR_INVALID_PARAMETER);

	// The peer id and the method name go in front of the caller's arguments.
	const Variant peer = p_id;
	const Variant name = method;
	LocalVector<const Variant *> argptrs;
	// For peer 7, method "hit" and arguments a and b, the object receives rpc_id(7, "hit", a, b),
	// four arguments in all. `peer` and `name` are locals of this function because the array holds
	// only pointers, which must stay valid through the call.
	argptrs.resize(uint32_t(p_argcount) + 2);
	argptrs[0] = &peer;
	argptrs[1] = &name;
	for (int i = 0; i < p_argcount; i++) {
		argptrs[i + 2] = p_arguments[i];
	}

	static const StringName rpc_id_name("rpc_id", true);
	CallError ce;
	const Variant ret = target->callp(rpc_id_name, argptrs.ptr(), p_argcount + 2, ce);
	// `ce` is not passed on: once the object has been found, the outcome is in the returned Error,
	// and `r_call_error` says only that the target existed.
	r_call_error.error = CallError::CALL_OK;
	return Error(ret.operator long long()); // Nil, as from an object without "rpc_id", is OK.
}

/*************************************************************************/
/*  Queries                                                              */
/*************************************************************************/

bool Callable::is_valid() const {
	// A custom callable decides for itself. Otherwise the object must be alive and have the
	// method; the null callable fails because `get_object` gives nullptr for it.
	if (is_custom()) {
		return custom->is_valid();
	}
	const Object *target = get_object();
	return target != nullptr && target->has_method(method);
}

Object *Callable::get_object() const {
	if (is_null()) {
		return nullptr;
	}
	// Goes through `get_object_id`, so custom callables are covered too. The result is nullptr
	// once the object is freed, and a pointer obtained here does not keep the object alive.
	return ObjectDB::get_instance(get_object_id());
}

ObjectID Callable::get_object_id() const {
	if (is_custom()) {
		return custom->get_object();
	}
	return ObjectID(object);
}

StringName Callable::get_method() const {
	if (is_custom()) {
		return custom->get_method();
	}
	return method;
}

CallableCustom *Callable::get_custom() const {
	FAIL_IF_V_MSG(!is_custom(), nullptr, vformat("Can't get custom on non-CallableCustom \"%s\".", operator String()));
	// Borrowed: no share is taken, so the pointer is good only while some Callable still holds the
	// object.
	return custom;
}

int Callable::get_argument_count(bool *r_is_valid) const {
	if (is_custom()) {
		// `r_is_valid` is optional here, but the custom callable takes a reference, so a local
		// stands in when the caller passed none.
		bool valid = false;
		return custom->get_argument_count(r_is_valid != nullptr ? *r_is_valid : valid);
	}
	if (is_valid()) {
		// `is_valid` has just found the object and its method, which is why the pointer is used
		// without a null test.
		return get_object()->get_method_argument_count(method, r_is_valid);
	}
	if (r_is_valid != nullptr) {
		*r_is_valid = false;
	}
	// Zero here means unknown, not "takes no arguments"; only `r_is_valid` tells the two apart.
	return 0;
}

int Callable::get_bound_arguments_count() const {
	return is_custom() ? custom->get_bound_arguments_count() : 0;
}

void Callable::get_bound_arguments_ref(Vector<Variant> &r_arguments) const {
	if (is_custom()) {
		custom->get_bound_arguments(r_arguments);
	} else {
		// The caller's vector may hold earlier values, which would otherwise pass for bound
		// arguments.
		r_arguments.clear();
	}
}

// The answer is a new untyped Array of copies, so replacing or adding elements does not alter what
// is bound. A nested Array is still the same shared body.
Array Callable::get_bound_arguments() const {
	Vector<Variant> bound;
	get_bound_arguments_ref(bound);
	Array result;
	result.resize(bound.size());
	for (int i = 0; i < bound.size(); i++) {
		result[i] = bound[i];
	}
	return result;
}

int Callable::get_unbound_arguments_count() const {
	return is_custom() ? custom->get_unbound_arguments_count() : 0;
}

// Never null: without a base comparator the answer is this Callable's own address. The pointer is
// borrowed and must not outlive this Callable.
const Callable *Callable::get_base_comparator() const {
	const Callable *base = is_custom() ? custom->get_base_comparator() : nullptr;
	return base != nullptr ? base : this;
}

/*************************************************************************/
/*  Text form                                                            */
/*************************************************************************/

// The script part shown after the class name: "(" + the script's global name + ")", or
// "(" + the script file's name + ")" for a script loaded from a resource file; empty when the
// object has no script or the script has neither.
static String _script_name_suffix(const Object *p_target) {
	const Ref<Script> script = Script::from_variant(p_target->get_script());
	if (script.is_null()) {
		return String();
	}
	// The global name wins over the file name when a script has both.
	const StringName global_name = script->get_global_name();
	if (!global_name.is_empty()) {
		return "(" + String(global_name) + ")";
	}
	const String path = script->get_path();
	if (path.is_resource_file()) {
		return "(" + path.get_file() + ")";
	}
	return String();
}

Callable::operator String() const {
	if (is_custom()) {
		return custom->get_as_text();
	}
	// Tested before the lookup to keep two cases apart: the null callable prints "null::null",
	// while method "hit" on a freed object prints "null::hit".
	if (is_null()) {
		return "null::null";
	}
	const Object *target = get_object();
	if (target == nullptr) {
		return "null::" + String(method);
	}
	// For example, a Node2D whose script is enemy.gd, without a global name, and method "hit" give
	// "Node2D(enemy.gd)::hit".
	return String(target->get_class_name()) + _script_name_suffix(target) + "::" + String(method);
}

/*************************************************************************/
/*  Hashing, equality and order                                          */
/*************************************************************************/

uint32_t Callable::hash() const {
	// Callables that compare equal must hash equal. A custom kind therefore has to keep its `hash`
	// in step with its equality function; below, the same two fields are mixed in that
	// `operator==` compares.
	if (is_custom()) {
		return custom->hash();
	}
	uint32_t h = method.hash(); // The empty name's hash for the null callable.
	// The hash step takes 32 bits, so the 64-bit id goes in as two halves, low one first:
	// 0x100000002 is fed as 2, then 1.
	h = murmur3_step32(uint32_t(object), h);
	h = murmur3_step32(uint32_t(object >> 32), h);
	return murmur3_finalize32(h);
}

bool Callable::operator==(const Callable &p_callable) const {
	const bool custom_a = is_custom();
	const bool custom_b = p_callable.is_custom();
	if (custom_a != custom_b) {
		return false;
	}
	if (custom_a) {
		if (custom == p_callable.custom) {
			return true;
		}
		// The equality function doubles as the mark of the kind. Each one is only ever called here
		// with two callables that returned it, so it may rely on their concrete type, provided
		// that unrelated kinds do not share a function.
		const CallableCustom::CompareEqualFunc equal_a = custom->get_compare_equal_func();
		const CallableCustom::CompareEqualFunc equal_b = p_callable.custom->get_compare_equal_func();
		if (equal_a != equal_b) {
			return false; // Different kinds of custom callable.
		}
		return equal_a(custom, p_callable.custom);
	}
	return object == p_callable.object && method == p_callable.method;
}

bool Callable::operator!=(const Callable &p_callable) const {
	return !(*this == p_callable);
}

bool Callable::operator<(const Callable &p_callable) const {
	const bool custom_a = is_custom();
	const bool custom_b = p_callable.is_custom();
	if (custom_a != custom_b) {
		return custom_b; // Method callables first.
	}
	if (custom_a) {
		// A strict order needs this: nothing may be less than itself.
		if (custom == p_callable.custom) {
			return false;
		}
		const CallableCustom::CompareLessFunc less_a = custom->get_compare_less_func();
		const CallableCustom::CompareLessFunc less_b = p_callable.custom->get_compare_less_func();
		if (less_a != less_b) {
			// Kinds order by the identity of their functions: total and fixed for the run.
			return reinterpret_cast<uintptr_t>(less_a) < reinterpret_cast<uintptr_t>(less_b);
		}
		return less_a(custom, p_callable.custom);
	}
	// By object id first, then by the address of the name's shared data. Equal names share one
	// address and so tie, but the order is not alphabetical and can differ between runs, so it
	// must not be stored or shown.
	if (object != p_callable.object) {
		return object < p_callable.object;
	}
	return reinterpret_cast<uintptr_t>(method.data_unique_pointer()) < reinterpret_cast<uintptr_t>(p_callable.method.data_unique_pointer());
}

/*************************************************************************/
/*  CallableCustom defaults                                              */
/*************************************************************************/

bool CallableCustom::is_valid() const {
	// Only the object's existence is checked by default; a kind with further conditions, or
	// without an object, has to override this.
	return ObjectDB::get_instance(get_object()) != nullptr;
}

StringName CallableCustom::get_method() const {
	// Reached through `Callable::get_method` for a kind that names no method: it reports an error
	// and answers an empty name.
	FAIL_ALWAYS_V_MSG(StringName(), vformat("Can't get method on CallableCustom \"%s\".", get_as_text()));
}

Error CallableCustom::rpc(int p_peer_id, const Variant **p_arguments, int p_argcount, Callable::CallError &r_call_error) const {
	(void)p_peer_id;
	(void)p_arguments;
	(void)p_argcount;
	// By default a custom callable refuses remote calls; `Callable::rpcp` hands this error and
	// return code straight to its caller.
	r_call_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
	r_call_error.argument = 0;
	r_call_error.expected = 0;
	return ERR_UNCONFIGURED;
}

const Callable *CallableCustom::get_base_comparator() const {
	// Null stands for "no base"; `Callable::get_base_comparator` then answers with the Callable
	// itself.
	return nullptr;
}

int CallableCustom::get_argument_count(bool &r_is_valid) const {
	// Marks the zero below as an unknown count rather than a callable without parameters.
	r_is_valid = false;
	return 0;
}

int CallableCustom::get_bound_arguments_count() const {
	return 0;
}

void CallableCustom::get_bound_arguments(Vector<Variant> &r_arguments) const {
	// Overrides must also discard old contents, because `get_bound_arguments_ref` passes the
	// caller's vector on as it is.
	r_arguments.clear();
}

int CallableCustom::get_unbound_arguments_count() const {
	return 0;
}

/*************************************************************************/
/*  CallableComparator                                                   */
/*************************************************************************/

bool CallableComparator::operator()(const Variant &p_l, const Variant &p_r) const {
	// The operands are passed by address, without copies, so both must stay alive until the call
	// returns.
	const Variant *args[2] = { &p_l, &p_r };
	Callable::CallError err;
	Variant res;
	func.callp(args, 2, res, err);
	// A failed call answers "not less". If it fails both ways round, the two values count as
	// equal, and a sort goes on with an error reported for each failed comparison.
	FAIL_IF_V_MSG(err.error != Callable::CallError::CALL_OK, false, "Error calling compare method: " + Variant::get_callable_error_text(func, args, 2, err));
	return res.operator bool(); // The truth of any type, not only BOOL.
}

/*************************************************************************/
/*  Signal                                                               */
/*************************************************************************/

Object *Signal::get_object() const {
	// As with Callable, only an id is held, so this gives nullptr once the object is freed and
	// every caller has to allow for that.
	return ObjectDB::get_instance(object);
}

bool Signal::operator==(const Signal &p_signal) const {
	return object == p_signal.object && name == p_signal.name;
}

bool Signal::operator!=(const Signal &p_signal) const {
	return !(*this == p_signal);
}

bool Signal::operator<(const Signal &p_signal) const {
	if (object != p_signal.object) {
		return uint64_t(object) < uint64_t(p_signal.object);
	}
	// Compares the addresses of the names' shared data: consistent within a run, but not
	// alphabetical.
	return uintptr_t(name.data_unique_pointer()) < uintptr_t(p_signal.name.data_unique_pointer());
}

Signal::operator String() const {
	const Object *base = get_object();
	if (base == nullptr) {
		return "null::[signal]" + String(name);
	}
	String text = base->get_class_name();
	const Ref<Script> script = Script::from_variant(base->get_script());
	// Unlike the text of a Callable, only the script's file name is used, never its global name: a
	// Button with menu.gd gives "Button(menu.gd)::[signal]pressed".
	if (script.is_valid() && script->get_path().is_resource_file()) {
		text += "(" + script->get_path().get_file() + ")";
	}
	return text + "::[signal]" + String(name);
}

Error Signal::emit(const Variant **p_arguments, int p_argcount) const {
	Object *obj = get_object();
	if (obj == nullptr) {
		// A freed object is answered with an error code and no report, whereas `connect`,
		// `disconnect`, `is_connected` and `has_connections` report it.
		return ERR_INVALID_DATA;
	}
	return obj->emit_signalp(name, p_arguments, p_argcount);
}

Error Signal::connect(const Callable &p_callable, uint32_t p_flags) {
	Object *obj = get_object();
	FAIL_IF_NULL_V(obj, ERR_UNCONFIGURED);
	return obj->connect(name, p_callable, p_flags);
}

void Signal::disconnect(const Callable &p_callable) {
	Object *obj = get_object();
	FAIL_IF_NULL(obj);
	obj->disconnect(name, p_callable);
}

bool Signal::is_connected(const Callable &p_callable) const {
	Object *obj = get_object();
	FAIL_IF_NULL_V(obj, false);
	return obj->is_connected(name, p_callable);
}

bool Signal::has_connections() const {
	Object *obj = get_object();
	FAIL_IF_NULL_V(obj, false);
	return obj->has_connections(name);
}

Array Signal::get_connections() const {
	Array connections;
	const Object *obj = get_object();
	if (obj == nullptr) {
		// A freed object has no connections to list, so the empty Array is returned without a
		// report.
		return connections;
	}
	List<Object::Connection> list;
	obj->get_signal_connection_list(name, &list);
	for (const Object::Connection &connection : list) {
		// Each connection is converted to a Variant here, since that is what `push_back` takes.
		connections.push_back(connection);
	}
	return connections;
}

Signal::Signal(const Object *p_object, const StringName &p_name) {
	// On null neither member is assigned. The name is not checked, so unlike a Callable a Signal
	// can be built with an empty one.
	FAIL_IF_NULL_MSG(p_object, "Object argument to Signal constructor must be non-null.");
	object = p_object->get_instance_id();
	name = p_name;
}

// Neither argument is checked; an id without a live object only shows when `get_object` looks it
// up.
Signal::Signal(ObjectID p_object, const StringName &p_name) :
	name(p_name), object(p_object) {}
