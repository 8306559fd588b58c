// Constructors of Object, Callable and Signal. An Object value is a reference: the copy holds
// the same object (one more count on a counted one). Callables and Signals are a name and an
// object id, copied by value.

#include "core/variant/variant_construct_families.h"

#include "core/object/object.h"

// Makes the result an OBJECT holding no object, releasing what it held.
static void _construct_null_object(Variant *r_base) {
	VariantPayload::retype(r_base, Variant::OBJECT);
	VariantPayload::get_object(r_base)->unref();
}

// The raw form of an OBJECT argument: a pointer to an object pointer, null for no object.
static _FORCE_INLINE_ Object *_raw_object_argument(const void *p_argument) {
	return p_argument ? *static_cast<Object *const *>(p_argument) : nullptr;
}

/// The null object.
class VariantConstructNoArgsObject {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		(void)p_args;
		_construct_null_object(&r_base);
		r_error.error = Callable::CallError::CALL_OK;
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		(void)p_args;
		_construct_null_object(r_base);
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		(void)p_args;
		*static_cast<Object **>(p_base) = nullptr;
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::NIL;
	}
	static int get_argument_count() { return 0; }
	static Variant::Type get_base_type() { return Variant::OBJECT; }
};

/// The same object as the argument (a NIL gives the null object). The raw form takes no count.
class VariantConstructorObject {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		switch (p_args[0]->get_type()) {
			case Variant::OBJECT:
				validated_construct(&r_base, p_args);
				r_error.error = Callable::CallError::CALL_OK;
				break;
			case Variant::NIL:
				_construct_null_object(&r_base);
				r_error.error = Callable::CallError::CALL_OK;
				break;
			default:
				VariantPayload::clear(&r_base);
				variant_construct_refuse(r_error, 0, Variant::OBJECT);
				break;
		}
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		// Copied first: the argument may be the result itself.
		const Variant::ObjData from = *VariantPayload::get_object(p_args[0]);
		VariantPayload::retype(r_base, Variant::OBJECT);
		VariantPayload::get_object(r_base)->ref(from);
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		*static_cast<Object **>(p_base) = _raw_object_argument(p_args[0]);
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::OBJECT;
	}
	static int get_argument_count() { return 1; }
	static Variant::Type get_base_type() { return Variant::OBJECT; }
};

/// The null object from a NIL argument. Registered as taking any type: the general form
/// reports another type and still leaves the null object.
class VariantConstructorNilObject : public VariantConstructNoArgsObject {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		if (p_args[0]->get_type() != Variant::NIL) {
			variant_construct_refuse(r_error, 0, Variant::NIL);
		}
		_construct_null_object(&r_base);
	}
	static int get_argument_count() { return 1; }
};

/// A Callable or Signal (T) from an object and a name. The general form takes the object id a
/// NIL or OBJECT argument stores (a freed object keeps its stale id) and a name from a
/// StringName or String argument; any other type is refused with the result untouched.
template <typename T>
class VariantConstructorObjectAndName {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		ObjectID id;
		switch (p_args[0]->get_type()) {
			case Variant::NIL:
				break;
			case Variant::OBJECT:
				id = VariantPayload::get_object(p_args[0])->instance_id;
				break;
			default:
				variant_construct_refuse(r_error, 0, Variant::OBJECT);
				return;
		}
		StringName name;
		switch (p_args[1]->get_type()) {
			case Variant::STRING_NAME:
				name = *VariantPayload::get<StringName>(p_args[1]);
				break;
			case Variant::STRING:
				name = StringName(*VariantPayload::get<String>(p_args[1]));
				break;
			default:
				variant_construct_refuse(r_error, 1, Variant::STRING_NAME);
				return;
		}
		variant_construct_store(&r_base, T(id, name));
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, T(VariantPayload::get_object(p_args[0])->instance_id, *VariantPayload::get<StringName>(p_args[1])));
	}
	// The object's own id; a null object is reported by T's constructor.
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, T(_raw_object_argument(p_args[0]), *static_cast<const StringName *>(p_args[1])));
	}
	static Variant::Type get_argument_type(int p_argument) {
		return p_argument == 0 ? Variant::OBJECT : Variant::STRING_NAME;
	}
	static int get_argument_count() { return 2; }
	static Variant::Type get_base_type() { return variant_type_of<T>(); }
};

typedef VariantConstructorObjectAndName<Callable> VariantConstructorCallableArgs;
typedef VariantConstructorObjectAndName<Signal> VariantConstructorSignalArgs;

void register_object_constructors() {
	add_constructor<VariantConstructNoArgsObject>(variant_constructor_names({}));
	add_constructor<VariantConstructorObject>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorNilObject>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<Callable>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Callable, Callable>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorCallableArgs>(variant_constructor_names({ "object", "method" }));

	add_constructor<VariantConstructNoArgs<Signal>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Signal, Signal>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorSignalArgs>(variant_constructor_names({ "object", "signal" }));
}
