// Bound and unbound callables, and the Callable operations that make them.

#include "core/variant/callable_bind.h"

#include "core/templates/local_vector.h"
#include "core/variant/array.h"

/*************************************************************************/
/*  Making bound and unbound callables                                   */
/*************************************************************************/

Callable Callable::bindp(const Variant **p_arguments, int p_argcount) const {
	// The values are copied into a vector that the new callable keeps, so the caller's argument
	// array need only live until this method returns.
	Vector<Variant> args;
	args.resize(p_argcount); // A negative count is reported by the resize and binds nothing.
	// The loop runs to the vector's size and not to p_argcount, so a refused resize reads nothing
	// from p_arguments.
	for (int i = 0; i < args.size(); i++) {
		args.write[i] = *p_arguments[i];
	}
	// Each bind wraps the callable in a further layer, and the outermost layer appends first.
	// Binding x and then y to c and calling the result with 1 reaches c as 1, y, x.
	return Callable(memnew(CallableCustomBind(*this, args)));
}

Callable Callable::bindv(const Array &p_arguments) const {
	// No layer is added here, whereas bindp wraps the callable even for a count of 0.
	if (p_arguments.is_empty()) {
		return *this;
	}
	Vector<Variant> args;
	args.resize(p_arguments.size());
	for (int i = 0; i < args.size(); i++) {
		args.write[i] = p_arguments[i];
	}
	return Callable(memnew(CallableCustomBind(*this, args)));
}

Callable Callable::unbind(int p_argcount) const {
	// The constructor does not check the count, so it must be refused here. With -1,
	// CallableCustomUnbind::call would pass on one argument more than the caller's list holds.
	FAIL_IF_V_MSG(p_argcount <= 0, Callable(*this), "Amount of unbind() arguments must be 1 or greater.");
	return Callable(memnew(CallableCustomUnbind(*this, p_argcount)));
}

/*************************************************************************/
/*  CallableCustomBind                                                   */
/*************************************************************************/

// Argument lists up to this length are built on the stack; longer ones (large bound Arrays)
// on the heap, so that no list can overflow the stack.
static constexpr int STACK_ARGUMENTS = 16;

namespace {

// The list the wrapped callable receives: the caller's arguments, then the bound values (by
// pointer to the stored values, not copies).
class BoundArgumentList {
	const Variant *stack_list[STACK_ARGUMENTS];
	LocalVector<const Variant *> heap_list;
	// This points into the object itself while the list is short, so a copied list would refer to
	// the original's array. Use it as a local and do not copy it.
	const Variant **list = stack_list;
	int count = 0;

public:
	const Variant **get() const { return list; }
	int size() const { return count; }

	// The bound entries point into p_binds, which must therefore outlive this list and stay
	// unchanged while it is in use.
	BoundArgumentList(const Variant **p_arguments, int p_argcount, const Vector<Variant> &p_binds) {
		const int passed = p_argcount > 0 ? p_argcount : 0; // A negative count passes nothing.
		count = passed + p_binds.size();
		// Ten caller arguments and six bound values make 16 and still fit on the stack; a seventh
		// bound value moves the whole list to the heap.
		if (count > STACK_ARGUMENTS) {
			heap_list.resize(count);
			// Taken after the resize, because that is what allocates the storage.
			list = heap_list.ptr();
		}
		for (int i = 0; i < passed; i++) {
			list[i] = p_arguments[i];
		}
		for (int i = 0; i < p_binds.size(); i++) {
			list[passed + i] = &p_binds[i];
		}
	}
};

} // namespace

CallableCustomBind::CallableCustomBind(const Callable &p_callable, const Vector<Variant> &p_binds) {
	callable = p_callable;
	binds = p_binds;
}

// The casts are unchecked, so both arguments must be bound callables; comparing the two sides'
// get_compare_equal_func results first establishes that. Binding 5 and binding 7 to the same
// callable compare equal here.
bool CallableCustomBind::_equal_func(const CallableCustom *p_a, const CallableCustom *p_b) {
	const CallableCustomBind *a = static_cast<const CallableCustomBind *>(p_a);
	const CallableCustomBind *b = static_cast<const CallableCustomBind *>(p_b);
	// The bound values themselves are not compared, only how many there are.
	return !(a->callable != b->callable) && a->binds.size() == b->binds.size();
}

bool CallableCustomBind::_less_func(const CallableCustom *p_a, const CallableCustom *p_b) {
	const CallableCustomBind *a = static_cast<const CallableCustomBind *>(p_a);
	const CallableCustomBind *b = static_cast<const CallableCustomBind *>(p_b);
	if (a->callable < b->callable) {
		return true;
	}
	// Both directions are tested so that the number of bound values decides only when neither
	// wrapped callable comes before the other. These are the same two criteria that _equal_func
	// uses.
	if (b->callable < a->callable) {
		return false;
	}
	return a->binds.size() < b->binds.size();
}

uint32_t CallableCustomBind::hash() const {
	// The bound values are left out, because callables that _equal_func holds equal may differ in
	// them and must still hash alike.
	return callable.hash();
}

String CallableCustomBind::get_as_text() const {
	return String(callable);
}

CallableCustom::CompareEqualFunc CallableCustomBind::get_compare_equal_func() const {
	return _equal_func;
}

CallableCustom::CompareLessFunc CallableCustomBind::get_compare_less_func() const {
	return _less_func;
}

bool CallableCustomBind::is_valid() const {
	return callable.is_valid();
}

StringName CallableCustomBind::get_method() const {
	return callable.get_method();
}

ObjectID CallableCustomBind::get_object() const {
	return callable.get_object_id();
}

void CallableCustomBind::call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const {
	const BoundArgumentList list(p_arguments, p_argcount, binds);
	// The error record comes back unadjusted, so an argument index counts within the extended
	// list. With two caller arguments, index 2 is the first bound value.
	callable.callp(list.get(), list.size(), r_return_value, r_call_error);
}

Error CallableCustomBind::rpc(int p_peer_id, const Variant **p_arguments, int p_argcount, Callable::CallError &r_call_error) const {
	const BoundArgumentList list(p_arguments, p_argcount, binds);
	return callable.rpcp(p_peer_id, list.get(), list.size(), r_call_error);
}

const Callable *CallableCustomBind::get_base_comparator() const {
	return callable.get_base_comparator();
}

int CallableCustomBind::get_argument_count(bool &r_is_valid) const {
	// This call also sets r_is_valid, so it has to come before the test. A callable taking 3
	// arguments with 1 bound leaves 2 for the caller.
	const int inner = callable.get_argument_count(&r_is_valid);
	if (r_is_valid) {
		return inner - binds.size();
	}
	return 0;
}

int CallableCustomBind::get_bound_arguments_count() const {
	// If the wrapped callable unbinds 2 and this layer binds 3, only the first of the three gets
	// through. The clamp below keeps a negative difference from reducing the inner count.
	const int surviving = binds.size() - callable.get_unbound_arguments_count();
	return callable.get_bound_arguments_count() + (surviving > 0 ? surviving : 0);
}

void CallableCustomBind::get_bound_arguments(Vector<Variant> &r_arguments) const {
	Vector<Variant> inner_bound;
	callable.get_bound_arguments_ref(inner_bound);
	const int inner_unbound = callable.get_unbound_arguments_count();

	if (inner_bound.is_empty() && inner_unbound == 0) {
		r_arguments = binds;
		return;
	}
	// The inner unbinding drops this bind's last values, which follow the caller's arguments.
	const int surviving = binds.size() - inner_unbound > 0 ? binds.size() - inner_unbound : 0;
	if (surviving == 0) {
		r_arguments = inner_bound;
		return;
	}
	// Survivors go first, because the inner callable appends its own values after what it
	// receives. Take c with 9 bound, then unbind(1), then 5 and 6 bound: the 6 is dropped and the
	// result is 5, 9.
	r_arguments.resize(surviving + inner_bound.size());
	Variant *out = r_arguments.ptrw();
	for (int i = 0; i < surviving; i++) {
		out[i] = binds[i];
	}
	for (int i = 0; i < inner_bound.size(); i++) {
		out[surviving + i] = inner_bound[i];
	}
}

int CallableCustomBind::get_unbound_arguments_count() const {
	// The inner unbinding uses up this layer's values before it reaches the caller's. With
	// unbind(3) under one bound value, 2 caller arguments are still dropped.
	const int remaining = callable.get_unbound_arguments_count() - binds.size();
	return remaining > 0 ? remaining : 0;
}

/*************************************************************************/
/*  CallableCustomUnbind                                                 */
/*************************************************************************/

CallableCustomUnbind::CallableCustomUnbind(const Callable &p_callable, int p_argcount) :
	argcount(p_argcount) {
	callable = p_callable;
}

bool CallableCustomUnbind::_equal_func(const CallableCustom *p_a, const CallableCustom *p_b) {
	const CallableCustomUnbind *a = static_cast<const CallableCustomUnbind *>(p_a);
	const CallableCustomUnbind *b = static_cast<const CallableCustomUnbind *>(p_b);
	return !(a->callable != b->callable) && a->argcount == b->argcount;
}

bool CallableCustomUnbind::_less_func(const CallableCustom *p_a, const CallableCustom *p_b) {
	const CallableCustomUnbind *a = static_cast<const CallableCustomUnbind *>(p_a);
	const CallableCustomUnbind *b = static_cast<const CallableCustomUnbind *>(p_b);
	if (a->callable < b->callable) {
		return true;
	}
	if (b->callable < a->callable) {
		return false;
	}
	return a->argcount < b->argcount;
}

uint32_t CallableCustomUnbind::hash() const {
	// The unbound count is not mixed in, so layers that differ only in it share a hash and are
	// told apart by _equal_func.
	return callable.hash();
}

String CallableCustomUnbind::get_as_text() const {
	return String(callable);
}

CallableCustom::CompareEqualFunc CallableCustomUnbind::get_compare_equal_func() const {
	return _equal_func;
}

CallableCustom::CompareLessFunc CallableCustomUnbind::get_compare_less_func() const {
	return _less_func;
}

bool CallableCustomUnbind::is_valid() const {
	return callable.is_valid();
}

StringName CallableCustomUnbind::get_method() const {
	return callable.get_method();
}

ObjectID CallableCustomUnbind::get_object() const {
	return callable.get_object_id();
}

void CallableCustomUnbind::call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const {
	// Without this test the count handed on would be negative. The expected number covers only
	// what this layer drops, not what the wrapped callable needs, and the return value is left
	// untouched.
	if (p_argcount < argcount) {
		r_call_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_call_error.expected = argcount;
		return;
	}
	// The caller's own list, shorter: the last `argcount` arguments are dropped.
	callable.callp(p_arguments, p_argcount - argcount, r_return_value, r_call_error);
}

Error CallableCustomUnbind::rpc(int p_peer_id, const Variant **p_arguments, int p_argcount, Callable::CallError &r_call_error) const {
	if (p_argcount < argcount) {
		r_call_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_call_error.expected = argcount;
		return ERR_UNCONFIGURED;
	}
	return callable.rpcp(p_peer_id, p_arguments, p_argcount - argcount, r_call_error);
}

const Callable *CallableCustomUnbind::get_base_comparator() const {
	return callable.get_base_comparator();
}

int CallableCustomUnbind::get_argument_count(bool &r_is_valid) const {
	const int inner = callable.get_argument_count(&r_is_valid);
	if (r_is_valid) {
		// The caller must also supply the arguments that get dropped: a callable taking 2 under
		// unbind(1) takes 3.
		return inner + argcount;
	}
	return 0;
}

int CallableCustomUnbind::get_bound_arguments_count() const {
	// Values bound further in are appended after this layer has dropped its arguments, so it
	// removes none of them.
	return callable.get_bound_arguments_count();
}

void CallableCustomUnbind::get_bound_arguments(Vector<Variant> &r_arguments) const {
	callable.get_bound_arguments_ref(r_arguments);
}

int CallableCustomUnbind::get_unbound_arguments_count() const {
	// Nested unbinding adds up: unbind(1) followed by unbind(2) drops 3 caller arguments.
	return callable.get_unbound_arguments_count() + argcount;
}
