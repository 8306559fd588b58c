// Calls the bound methods of a registered class by name with arbitrary argument lists (any
// count, values of any of several types, objects live and freed among them), and writes and
// reads its properties by arbitrary names. Checks that a call either runs (CALL_OK) or is
// refused for its argument count with the count the method wants, that a refused call ran
// nothing, and that when the arguments hold the declared types the validated and pointer forms
// give the same result as the checked one.
//
// Input: byte 0 picks the method (by its place in the class's method list), byte 1 the number
// of arguments, then each argument from a kind byte and its data; then the property operations
// (a name byte and a value each).

#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void object_call_check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

class FuzzTarget : public Object {
	NMCLASS(FuzzTarget, Object);

public:
	int runs = 0;
	int64_t stored = 0;
	String label;

	int64_t add(int64_t p_a, int64_t p_b) {
		runs++;
		return int64_t(uint64_t(p_a) + uint64_t(p_b)); // Wraps.
	}
	String join(const String &p_text, double p_scale, int p_times) const {
		String out;
		for (int i = 0; i < (p_times & 7); i++) {
			out += p_text + rtos(p_scale);
		}
		return out;
	}
	Vector2 scaled(const Vector2 &p_value, float p_by) const { return p_value * p_by; }
	bool holds(Object *p_object) const { return p_object != nullptr; }
	int64_t count_of(const Ref<RefCounted> &p_ref) const { return p_ref.is_valid() ? p_ref->get_reference_count() : -1; }
	void set_stored(int64_t p_value) { stored = p_value; }
	int64_t get_stored() const { return stored; }
	void set_label(const String &p_label) { label = p_label; }
	String get_label() const { return label; }
	Variant echo(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		r_error.error = Callable::CallError::CALL_OK;
		return p_argcount > 0 ? *p_args[0] : Variant();
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("add", &FuzzTarget::add);
		ClassDB::bind_method("join", &FuzzTarget::join, DEFVAL(1.5), DEFVAL(2));
		ClassDB::bind_method("scaled", &FuzzTarget::scaled, DEFVAL(2.0f));
		ClassDB::bind_method("holds", &FuzzTarget::holds);
		ClassDB::bind_method("count_of", &FuzzTarget::count_of);
		ClassDB::bind_method("set_stored", &FuzzTarget::set_stored);
		ClassDB::bind_method("get_stored", &FuzzTarget::get_stored);
		ClassDB::bind_method("set_label", &FuzzTarget::set_label);
		ClassDB::bind_method("get_label", &FuzzTarget::get_label);
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "echo", &FuzzTarget::echo, MethodInfo("echo"), Vector<Variant>(), true);
		const StringName self = get_class_static();
		ClassDB::add_property_group(self, "Data", "");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "stored"), "set_stored", "get_stored");
		ClassDB::add_property(self, PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "fixed"), StringName(), "get_stored");
	}
};

std::vector<StringName> target_methods;

Variant read_object_call_argument(FuzzReader &r_reader, const Variant &p_freed, const Ref<RefCounted> &p_counted) {
	switch (r_reader.next() % 10) {
		case 0:
			return Variant();
		case 1:
			return bool(r_reader.next() & 1);
		case 2:
			return int64_t(int8_t(r_reader.next())) * (r_reader.next() & 1 ? 1 : INT64_C(1) << 40);
		case 3: {
			static const double values[] = { 0.5, -2.75, 1e300, -0.0, NAN, INFINITY, 3.0 };
			return values[r_reader.next() % 7];
		}
		case 4: {
			String text;
			const int length = r_reader.next() % 6;
			for (int i = 0; i < length; i++) {
				text += char32_t(0x20 + r_reader.next() % 0x60);
			}
			return text;
		}
		case 5:
			return Vector2(int8_t(r_reader.next()), 0.25);
		case 6:
			return p_freed; // A freed object.
		case 7:
			return Variant(p_counted.ptr());
		case 8: {
			Array array;
			array.push_back(int64_t(r_reader.next()));
			return array;
		}
		default:
			return StringName("stored");
	}
}

} // namespace

static void object_call_fuzz_register() {
	static const bool registered = []() {
		fuzz_register_variant_types();
		ClassDB::register_class<FuzzTarget>();
		List<MethodInfo> methods;
		ClassDB::get_method_list("FuzzTarget", &methods, true);
		for (const MethodInfo &info : methods) {
			target_methods.push_back(StringName(info.name));
		}
		return true;
	}();
	(void)registered;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 512) {
		return 0;
	}
	object_call_fuzz_register();
	FuzzReader reader{ p_data, p_size };
	FuzzTarget *target = memnew(FuzzTarget);
	Object *freed = memnew(Object);
	const Variant freed_value = freed;
	memdelete(freed);
	Ref<RefCounted> counted;
	counted.instantiate();

	const StringName &method = target_methods[reader.next() % target_methods.size()];
	MethodBind *bind = ClassDB::get_method("FuzzTarget", method);
	object_call_check(bind != nullptr);
	const int argcount = int(reader.next() % 6);
	std::vector<Variant> args;
	args.reserve(6);
	std::vector<const Variant *> pointers;
	for (int i = 0; i < argcount; i++) {
		args.push_back(read_object_call_argument(reader, freed_value, counted));
		pointers.push_back(&args.back());
	}

	Callable::CallError error;
	const Variant ret = target->callp(method, pointers.data(), argcount, error);
	if (!bind->is_vararg()) {
		const int declared = bind->get_argument_count();
		const int required = declared - bind->get_default_argument_count();
		if (argcount > declared) {
			object_call_check(error.error == Callable::CallError::CALL_TOO_MANY_ARGUMENTS && error.expected == declared);
			object_call_check(target->runs == 0);
		} else if (argcount < required) {
			object_call_check(error.error == Callable::CallError::CALL_TOO_FEW_ARGUMENTS && error.expected == required);
			object_call_check(target->runs == 0);
		} else {
			object_call_check(error.error == Callable::CallError::CALL_OK);
			bool exact = argcount == declared;
			for (int i = 0; exact && i < declared; i++) {
				exact = args[size_t(i)].get_type() == bind->get_argument_type(i) && bind->get_argument_type(i) != Variant::OBJECT;
			}
			if (exact && bind->has_return()) {
				Variant validated;
				Callable::CallError construct_error;
				Variant::construct(bind->get_argument_type(-1), validated, nullptr, 0, construct_error);
				bind->validated_call(target, pointers.data(), &validated);
				object_call_check(validated.hash_compare(ret));
			}
		}
	}

	// Properties by arbitrary names, some declared, some read-only, some unknown.
	static const char *names[] = { "stored", "label", "fixed", "missing", "script", "metadata/x", "free", "add" };
	while (!reader.done()) {
		const uint8_t op = reader.next();
		const StringName name(names[op % 8]);
		const Variant value = read_object_call_argument(reader, freed_value, counted);
		bool valid = false;
		if (op & 0x80) {
			target->set(name, value, &valid);
		} else {
			target->get(name, &valid);
		}
	}
	memdelete(target);
	return 0;
}
