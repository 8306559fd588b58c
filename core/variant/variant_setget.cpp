// Variant: the named-member tables and access by name, and the start-up and shut-down entries
// of all set/get tables (named, indexed, keyed). The members themselves are in
// variant_setget_members.cpp, the indexed and keyed accessors in their own sources.

#include "core/variant/variant.h"

#include "core/object/object.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_callable.h"
#include "core/variant/variant_setget_internal.h"
#include "core/variant/variant_type_check.h"

namespace {

// One member: its six accessors and its type.
struct MemberAccessorRecord {
	Variant::MemberCheckedSetter setter = nullptr;
	Variant::MemberCheckedGetter getter = nullptr;
	Variant::MemberValidatedSetter validated_setter = nullptr;
	Variant::MemberValidatedGetter validated_getter = nullptr;
	Variant::MemberPtrSetter ptr_setter = nullptr;
	Variant::MemberPtrGetter ptr_getter = nullptr;
	Variant::Type member_type = Variant::NIL;
};

// Per type, the records and, apart, their names at the same positions, so that a lookup scans
// one dense run of interned names. Written at start-up and shut-down only.
LocalVector<MemberAccessorRecord> member_accessor_table[Variant::VARIANT_MAX];
LocalVector<StringName> member_name_table[Variant::VARIANT_MAX];

// The member's position in the type's tables; -1 when it has none of that name. The type is
// in range.
_FORCE_INLINE_ int64_t find_member_position(Variant::Type p_type, const StringName &p_member) {
	const LocalVector<StringName> &names = member_name_table[p_type];
	const StringName *name = names.ptr();
	const uint32_t count = names.size();
	for (uint32_t i = 0; i < count; i++) {
		if (name[i] == p_member) {
			return i;
		}
	}
	return -1;
}

// The record of the member, or null.
_FORCE_INLINE_ const MemberAccessorRecord *find_member_record(Variant::Type p_type, const StringName &p_member) {
	const int64_t position = find_member_position(p_type, p_member);
	return position < 0 ? nullptr : &member_accessor_table[p_type][uint32_t(position)];
}

} // namespace

void variant_register_member(Variant::Type p_base, const char *p_name, Variant::MemberCheckedSetter p_set, Variant::MemberCheckedGetter p_get, Variant::MemberValidatedSetter p_validated_set, Variant::MemberValidatedGetter p_validated_get, Variant::MemberPtrSetter p_ptr_set, Variant::MemberPtrGetter p_ptr_get, Variant::Type p_member_type) {
	MemberAccessorRecord record;
	record.setter = p_set;
	record.getter = p_get;
	record.validated_setter = p_validated_set;
	record.validated_getter = p_validated_get;
	record.ptr_setter = p_ptr_set;
	record.ptr_getter = p_ptr_get;
	record.member_type = p_member_type;
	member_accessor_table[p_base].push_back(record);
	member_name_table[p_base].push_back(StringName(p_name));
}

void Variant::_register_variant_setters_getters() {
	// Registering again without a shut-down in between rebuilds the same tables.
	_unregister_variant_setters_getters();
	register_named_setters_getters();
	register_indexed_setters_getters();
	register_keyed_setters_getters();
}

void Variant::_unregister_variant_setters_getters() {
	// Only the named tables go; the indexed and keyed ones hold nothing to release.
	for (int i = 0; i < VARIANT_MAX; i++) {
		member_accessor_table[i].clear();
		member_name_table[i].clear();
	}
}

/*************************************************************************/
/*  Queries                                                              */
/*************************************************************************/

bool Variant::has_member(Variant::Type p_type, const StringName &p_member) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", false);
	return find_member_position(p_type, p_member) >= 0;
}

Variant::Type Variant::get_member_type(Variant::Type p_type, const StringName &p_member) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", Variant::VARIANT_MAX);
	const MemberAccessorRecord *record = find_member_record(p_type, p_member);
	return record ? record->member_type : Variant::NIL;
}

void Variant::get_member_list(Variant::Type p_type, List<StringName> *r_members) {
	VARIANT_FAIL_TYPE(p_type, "Variant::VARIANT_MAX");
	for (const StringName &name : member_name_table[p_type]) {
		r_members->push_back(name);
	}
}

Variant::MemberValidatedSetter Variant::get_member_validated_setter(Variant::Type p_type, const StringName &p_member) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	const MemberAccessorRecord *record = find_member_record(p_type, p_member);
	return record ? record->validated_setter : nullptr;
}

Variant::MemberValidatedGetter Variant::get_member_validated_getter(Variant::Type p_type, const StringName &p_member) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	const MemberAccessorRecord *record = find_member_record(p_type, p_member);
	return record ? record->validated_getter : nullptr;
}

Variant::MemberPtrSetter Variant::get_member_ptr_setter(Variant::Type p_type, const StringName &p_member) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	const MemberAccessorRecord *record = find_member_record(p_type, p_member);
	return record ? record->ptr_setter : nullptr;
}

Variant::MemberPtrGetter Variant::get_member_ptr_getter(Variant::Type p_type, const StringName &p_member) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	const MemberAccessorRecord *record = find_member_record(p_type, p_member);
	return record ? record->ptr_getter : nullptr;
}

/*************************************************************************/
/*  Access by name                                                       */
/*************************************************************************/

void Variant::set_named(const StringName &p_member, const Variant &p_value, bool &r_valid) {
	if (!member_name_table[type].is_empty()) {
		// A type with members answers through them alone (a method name is not settable).
		const MemberAccessorRecord *record = find_member_record(type, p_member);
		if (record) {
			record->setter(this, &p_value, r_valid);
		} else {
			r_valid = false;
		}
		return;
	}
	switch (type) {
		case DICTIONARY:
			r_valid = _as<Dictionary>()->set(Variant(p_member), p_value);
			break;
		case OBJECT: {
			Object *object = get_validated_object();
			if (object) {
				object->set(p_member, p_value, &r_valid);
			} else {
				r_valid = false;
			}
		} break;
		default:
			r_valid = false;
			break;
	}
}

Variant Variant::get_named(const StringName &p_member, bool &r_valid) const {
	const MemberAccessorRecord *record = find_member_record(type, p_member);
	if (record) {
		Variant ret;
		record->getter(this, &ret);
		r_valid = true;
		return ret;
	}
	switch (type) {
		case DICTIONARY: {
			// Keys only: a dictionary's methods are not read by name.
			const Variant *value = _as<Dictionary>()->getptr(Variant(p_member));
			r_valid = value != nullptr;
			return value ? *value : Variant();
		}
		case OBJECT: {
			Object *object = get_validated_object();
			if (object == nullptr) {
				r_valid = false;
				return "Instance base is null.";
			}
			return object->get(p_member, &r_valid);
		}
		default:
			// Members come first; a value yields its built-in methods as callables bound to a copy.
			if (has_builtin_method(type, p_member)) {
				r_valid = true;
				return Callable(memnew(VariantCallable(*this, p_member)));
			}
			r_valid = false;
			return Variant();
	}
}
