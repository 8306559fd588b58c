// Variant: the constructor registry. Each type's ordered list of constructor records, the
// dispatch that picks one for a list of Variant arguments, and the queries by index that
// compiled scripts and extensions use once to fetch a constructor. The families themselves
// are registered by the group sources (variant_construct_*.cpp).

#include "core/variant/variant_construct.h"

#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_construct_families.h"
#include "core/variant/variant_type_check.h"

// Filled once by `register_types`, before other threads run, and read without locks after.
// Kept until the process ends: unregistering the types leaves them.
static LocalVector<ConstructorRecord> construct_data[Variant::VARIANT_MAX];

// A record's position in its type's list is both the index the public queries take and its rank in
// the dispatch, so reordering registrations changes what existing indexes mean and which
// constructor wins. The type is not checked here.
void variant_construct_append(Variant::Type p_type, const ConstructorRecord &p_record) {
	construct_data[p_type].push_back(p_record);
}

// Casting to unsigned turns a negative type into a huge number, so one comparison rejects both
// ends of the range. The pointer leads into the list itself: a later append to the same type may
// move the records, and registering again clears them, so it must not be held across either.
const ConstructorRecord *variant_construct_get_record(Variant::Type p_type, int p_constructor) {
	if (uint32_t(p_type) >= uint32_t(Variant::VARIANT_MAX) || p_constructor < 0 || uint32_t(p_constructor) >= construct_data[p_type].size()) {
		return nullptr;
	}
	return &construct_data[p_type][p_constructor];
}

// Name j belongs to argument j. An empty list gives an empty Vector, which is what a constructor
// without arguments must pass to `add_constructor`.
Vector<String> variant_constructor_names(std::initializer_list<const char *> p_names) {
	Vector<String> names;
	if (names.resize(int64_t(p_names.size())) != OK) {
		return names; // Shorter than the argument count: the registration refuses it.
	}
	int64_t i = 0;
	for (const char *name : p_names) {
		names.set(i++, String(name));
	}
	return names;
}

void Variant::_register_variant_constructors() {
	// Registering again (after a shut-down in tests) rebuilds the same lists.
	for (LocalVector<ConstructorRecord> &list : construct_data) {
		// Without this a second registration would append to the first, doubling each count and
		// leaving the dispatch to scan duplicates.
		list.clear();
	}
	register_value_constructors();
	register_math_constructors();
	register_object_constructors();
	register_container_constructors();
}

// Takes the first record, in registration order, whose argument count matches and whose argument
// types are equal or strictly convertible. An exact match further down gets no preference over an
// earlier convertible one. When none fits, the result is left untouched.
void Variant::construct(Variant::Type p_type, Variant &r_base, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	VARIANT_FAIL_TYPE(p_type, "Variant::VARIANT_MAX");
	if (unlikely(p_argcount > 0 && p_args == nullptr)) {
		variant_construct_refuse(r_error, 0, Variant::NIL); // No arguments to read.
		return;
	}

	const LocalVector<ConstructorRecord> &list = construct_data[p_type];
	const uint32_t count = list.size();
	for (uint32_t i = 0; i < count; i++) {
		const ConstructorRecord &record = list[i];
		if (record.argument_count != p_argcount) {
			continue;
		}
		bool accepted = true;
		for (int j = 0; j < p_argcount; j++) {
			// A null argument ends the search instead of moving on to the next record. For an
			// Array built from one null argument, index 0 is skipped (no arguments) and index 1,
			// the copy, reports argument 0 with ARRAY expected.
			if (unlikely(p_args[j] == nullptr)) {
				variant_construct_refuse(r_error, j, record.get_argument_type(j));
				return;
			}
			const Variant::Type from = p_args[j]->get_type();
			const Variant::Type to = record.get_argument_type(j);
			// Typed containers register their script arguments as NIL, so a script object gets
			// through only if `can_convert_strict` accepts NIL as a target.
			if (from != to && !can_convert_strict(from, to)) {
				accepted = false;
				break;
			}
		}
		if (accepted) {
			// The choice is final. The general form may still refuse, as the typed Dictionary does
			// for a class name that is not exactly a StringName, and later records are not tried
			// then.
			record.construct(r_base, p_args, r_error);
			return;
		}
	}
	r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
}

int Variant::get_constructor_count(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", -1);
	return int(construct_data[p_type].size());
}

// The returned form reads each payload without checking its type, so the caller must pass Variants
// of exactly the registered argument types.
Variant::ValidatedConstructor Variant::get_validated_constructor(Variant::Type p_type, int p_constructor) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	FAIL_INDEX_V(p_constructor, (int)construct_data[p_type].size(), nullptr);
	return construct_data[p_type][p_constructor].validated_construct;
}

// The returned form constructs into raw memory by placement, so the destination must not already
// hold a live value: nothing destroys it first.
Variant::PTRConstructor Variant::get_ptr_constructor(Variant::Type p_type, int p_constructor) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	FAIL_INDEX_V(p_constructor, (int)construct_data[p_type].size(), nullptr);
	return construct_data[p_type][p_constructor].ptr_construct;
}

// Zero is a valid answer, the constructor without arguments; -1 marks a bad type or index.
int Variant::get_constructor_argument_count(Variant::Type p_type, int p_constructor) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", -1);
	FAIL_INDEX_V(p_constructor, (int)construct_data[p_type].size(), -1);
	return construct_data[p_type][p_constructor].argument_count;
}

// The argument index is left to the record, and families differ past the end: most give NIL, but a
// packed array's constructor from an Array gives ARRAY for any index. Bound loops by the argument
// count, not by the type returned.
Variant::Type Variant::get_constructor_argument_type(Variant::Type p_type, int p_constructor, int p_argument) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", Variant::VARIANT_MAX);
	FAIL_INDEX_V(p_constructor, (int)construct_data[p_type].size(), Variant::VARIANT_MAX);
	return construct_data[p_type][p_constructor].get_argument_type(p_argument);
}

String Variant::get_constructor_argument_name(Variant::Type p_type, int p_constructor, int p_argument) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", String());
	FAIL_INDEX_V(p_constructor, (int)construct_data[p_type].size(), String());
	const ConstructorRecord &record = construct_data[p_type][p_constructor];
	FAIL_INDEX_V(p_argument, record.arg_names.size(), String());
	return record.arg_names[p_argument];
}

// Appends to the list without clearing it, one entry per constructor in index order.
void Variant::get_constructor_list(Variant::Type p_type, List<MethodInfo> *r_list) {
	VARIANT_FAIL_TYPE(p_type, "Variant::VARIANT_MAX");
	FAIL_IF_NULL(r_list);

	MethodInfo info;
	info.name = get_type_name(p_type);
	info.return_value.type = p_type;
	const int count = get_constructor_count(p_type);
	for (int i = 0; i < count; i++) {
		// The same `info` serves each entry. Without this the Dictionary's constructors, with 0, 1
		// and 7 arguments, would end with an entry listing 8.
		info.arguments.clear();
		const int argument_count = get_constructor_argument_count(p_type, i);
		for (int j = 0; j < argument_count; j++) {
			PropertyInfo argument;
			argument.name = get_constructor_argument_name(p_type, i, j);
			argument.type = get_constructor_argument_type(p_type, i, j);
			info.arguments.push_back(argument);
		}
		r_list->push_back(info);
	}
}

Variant variant_default_value(Variant::Type p_type) {
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return false;
		case Variant::INT:
			// The cast fixes the type as a 64-bit integer, leaving no choice of conversion to a
			// bare 0.
			return int64_t(0);
		case Variant::FLOAT:
			return 0.0;
		case Variant::STRING:
			return String();
		case Variant::VECTOR2:
			return Vector2();
		case Variant::VECTOR2I:
			return Vector2i();
		case Variant::RECT2:
			return Rect2();
		case Variant::RECT2I:
			return Rect2i();
		case Variant::VECTOR3:
			return Vector3();
		case Variant::VECTOR3I:
			return Vector3i();
		case Variant::TRANSFORM2D:
			return Transform2D();
		case Variant::VECTOR4:
			return Vector4();
		case Variant::VECTOR4I:
			return Vector4i();
		case Variant::PLANE:
			return Plane();
		case Variant::QUATERNION:
			return Quaternion();
		case Variant::AABB:
			return ::AABB();
		case Variant::BASIS:
			return Basis();
		case Variant::TRANSFORM3D:
			return Transform3D();
		case Variant::PROJECTION:
			return Projection();
		case Variant::COLOR:
			return Color();
		case Variant::STRING_NAME:
			return StringName();
		case Variant::NODE_PATH:
			return NodePath();
		case Variant::RID:
			return ::RID();
		case Variant::OBJECT:
			// The cast gives the null a static type of Object pointer, which a bare `nullptr`
			// would not have.
			return static_cast<Object *>(nullptr);
		case Variant::CALLABLE:
			return Callable();
		case Variant::SIGNAL:
			return Signal();
		// Built anew on each call: copies of a Dictionary or an Array share their contents, so a
		// cached default would carry one caller's changes to the next.
		case Variant::DICTIONARY:
			return Dictionary();
		case Variant::ARRAY:
			return Array();
		case Variant::PACKED_BYTE_ARRAY:
			return PackedByteArray();
		case Variant::PACKED_INT32_ARRAY:
			return PackedInt32Array();
		case Variant::PACKED_INT64_ARRAY:
			return PackedInt64Array();
		case Variant::PACKED_FLOAT32_ARRAY:
			return PackedFloat32Array();
		case Variant::PACKED_FLOAT64_ARRAY:
			return PackedFloat64Array();
		case Variant::PACKED_STRING_ARRAY:
			return PackedStringArray();
		case Variant::PACKED_VECTOR2_ARRAY:
			return PackedVector2Array();
		case Variant::PACKED_VECTOR3_ARRAY:
			return PackedVector3Array();
		case Variant::PACKED_COLOR_ARRAY:
			return PackedColorArray();
		case Variant::PACKED_VECTOR4_ARRAY:
			return PackedVector4Array();
		// A type added to the enum without a case above also ends here and silently yields nil.
		default:
			return Variant();
	}
}
