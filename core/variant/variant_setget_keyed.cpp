// Variant: access by key (a Dictionary by any key, an Object by property name), the generic
// `set` and `get` that choose keyed, named or indexed access from the types of the value and
// the key, and the property lists of values.

#include "core/variant/variant.h"

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_setget_internal.h"
#include "core/variant/variant_type_check.h"

namespace {

// One type's keyed accessors: the setter and getter serve both the checked and the validated
// forms (they check what they need themselves).
struct KeyedAccessorRecord {
	Variant::KeyedSetter setter = nullptr;
	Variant::KeyedGetter getter = nullptr;
	Variant::KeyedChecker checker = nullptr;
	Variant::KeyedPtrSetter ptr_setter = nullptr;
	Variant::KeyedPtrGetter ptr_getter = nullptr;
	Variant::KeyedPtrChecker ptr_checker = nullptr;
	bool registered = false;
};

// Only DICTIONARY and OBJECT are filled; never emptied.
KeyedAccessorRecord keyed_accessor_table[Variant::VARIANT_MAX];

// Any key; the dictionary's own checks (read-only, typed keys and values) report refusals.
struct VariantKeyedSetGetDictionary {
	static void set(Variant *p_base, const Variant *p_key, const Variant *p_value, bool *r_valid) {
		*r_valid = VariantPayload::get<Dictionary>(p_base)->set(*p_key, *p_value);
	}
	// An absent key leaves the output alone.
	static void get(const Variant *p_base, const Variant *p_key, Variant *r_value, bool *r_valid) {
		const Variant *value = VariantPayload::get<Dictionary>(p_base)->getptr(*p_key);
		*r_valid = value != nullptr;
		if (value) {
			*r_value = *value;
		}
	}
	static bool has(const Variant *p_base, const Variant *p_key, bool *r_valid) {
		*r_valid = true;
		return VariantPayload::get<Dictionary>(p_base)->has(*p_key);
	}
	static void ptr_set(void *p_base, const void *p_key, const void *p_value) {
		static_cast<Dictionary *>(p_base)->set(*static_cast<const Variant *>(p_key), *static_cast<const Variant *>(p_value));
	}
	// The key must be present; an absent one is reported and the output left alone.
	static void ptr_get(const void *p_base, const void *p_key, void *r_value) {
		const Variant *value = static_cast<const Dictionary *>(p_base)->getptr(*static_cast<const Variant *>(p_key));
		FAIL_IF_NULL(value);
		*static_cast<Variant *>(r_value) = *value;
	}
	static uint32_t ptr_has(const void *p_base, const void *p_key) {
		return static_cast<const Dictionary *>(p_base)->has(*static_cast<const Variant *>(p_key)) ? 1 : 0;
	}
};

// A text key names a property of the live object; an object freed since is invalid.
struct VariantKeyedSetGetObject {
	static void set(Variant *p_base, const Variant *p_key, const Variant *p_value, bool *r_valid) {
		Object *object = p_base->get_validated_object();
		if (object == nullptr) {
			*r_valid = false;
			return;
		}
		object->setvar(*p_key, *p_value, r_valid);
	}
	static void get(const Variant *p_base, const Variant *p_key, Variant *r_value, bool *r_valid) {
		const Object *object = p_base->get_validated_object();
		if (object == nullptr) {
			*r_valid = false;
			*r_value = Variant();
			return;
		}
		*r_value = object->getvar(*p_key, r_valid);
	}
	static bool has(const Variant *p_base, const Variant *p_key, bool *r_valid) {
		const Object *object = p_base->get_validated_object();
		if (object == nullptr) {
			*r_valid = false;
			return false;
		}
		*r_valid = true;
		bool exists = false;
		object->getvar(*p_key, &exists);
		return exists;
	}
	// The raw forms take a pointer to a live object's pointer; a null one is reported.
	static void ptr_set(void *p_base, const void *p_key, const void *p_value) {
		Object *obj = p_base ? *static_cast<Object **>(p_base) : nullptr;
		FAIL_IF_NULL(obj);
		obj->setvar(*static_cast<const Variant *>(p_key), *static_cast<const Variant *>(p_value));
	}
	static void ptr_get(const void *p_base, const void *p_key, void *r_value) {
		const Object *obj = p_base ? *static_cast<Object *const *>(p_base) : nullptr;
		FAIL_IF_NULL(obj);
		*static_cast<Variant *>(r_value) = obj->getvar(*static_cast<const Variant *>(p_key));
	}
	static uint32_t ptr_has(const void *p_base, const void *p_key) {
		const Object *obj = p_base ? *static_cast<Object *const *>(p_base) : nullptr;
		FAIL_IF_NULL_V(obj, 0);
		bool exists = false;
		obj->getvar(*static_cast<const Variant *>(p_key), &exists);
		return exists ? 1 : 0;
	}
};

template <typename T>
void register_keyed(Variant::Type p_type) {
	KeyedAccessorRecord &record = keyed_accessor_table[p_type];
	record.setter = &T::set;
	record.getter = &T::get;
	record.checker = &T::has;
	record.ptr_setter = &T::ptr_set;
	record.ptr_getter = &T::ptr_get;
	record.ptr_checker = &T::ptr_has;
	record.registered = true;
}

// A FLOAT key truncated toward zero; NaN and values outside the 64-bit range give an index
// that no sequence holds.
_FORCE_INLINE_ int64_t keyed_float_index(double p_key) {
	if (!(p_key > -9223372036854775808.0 && p_key < 9223372036854775808.0)) {
		return INT64_MIN;
	}
	return int64_t(p_key);
}

// The member name a text key gives: a STRING_NAME key itself, a STRING key interned for the
// call into `r_interned`.
_FORCE_INLINE_ const StringName &keyed_member_name(const Variant &p_key, StringName &r_interned) {
	if (p_key.get_type() == Variant::STRING_NAME) {
		return *VariantPayload::get<StringName>(&p_key);
	}
	r_interned = StringName(*VariantPayload::get<String>(&p_key));
	return r_interned;
}

} // namespace

void register_keyed_setters_getters() {
	register_keyed<VariantKeyedSetGetDictionary>(Variant::DICTIONARY);
	register_keyed<VariantKeyedSetGetObject>(Variant::OBJECT);
}

/*************************************************************************/
/*  Queries and keyed access                                             */
/*************************************************************************/

Variant::KeyedSetter Variant::get_member_validated_keyed_setter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "VARIANT_MAX", nullptr);
	return keyed_accessor_table[p_type].setter;
}

Variant::KeyedGetter Variant::get_member_validated_keyed_getter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "VARIANT_MAX", nullptr);
	return keyed_accessor_table[p_type].getter;
}

Variant::KeyedPtrSetter Variant::get_member_ptr_keyed_setter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "VARIANT_MAX", nullptr);
	return keyed_accessor_table[p_type].ptr_setter;
}

Variant::KeyedPtrGetter Variant::get_member_ptr_keyed_getter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "VARIANT_MAX", nullptr);
	return keyed_accessor_table[p_type].ptr_getter;
}

Variant::KeyedPtrChecker Variant::get_member_ptr_keyed_checker(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "VARIANT_MAX", nullptr);
	return keyed_accessor_table[p_type].ptr_checker;
}

void Variant::set_keyed(const Variant &p_key, const Variant &p_value, bool &r_valid) {
	const KeyedAccessorRecord &record = keyed_accessor_table[type];
	if (!record.registered) {
		r_valid = false;
		return;
	}
	record.setter(this, &p_key, &p_value, &r_valid);
}

Variant Variant::get_keyed(const Variant &p_key, bool &r_valid) const {
	const KeyedAccessorRecord &record = keyed_accessor_table[type];
	if (!record.registered) {
		r_valid = false;
		return Variant();
	}
	Variant ret;
	record.getter(this, &p_key, &ret, &r_valid);
	return ret;
}

bool Variant::has_key(const Variant &p_key, bool &r_valid) const {
	const KeyedAccessorRecord &record = keyed_accessor_table[type];
	if (!record.registered) {
		r_valid = false;
		return false;
	}
	return record.checker(this, &p_key, &r_valid);
}

/*************************************************************************/
/*  Generic access                                                       */
/*************************************************************************/

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid, VariantSetError *r_error) {
	if (r_error) {
		*r_error = SET_ERROR_NONE;
	}
	bool valid = false;
	if (type == DICTIONARY || type == OBJECT) {
		keyed_accessor_table[type].setter(this, &p_key, &p_value, &valid);
		if (r_valid) {
			*r_valid = valid;
			if (!valid && r_error) {
				*r_error = SET_ERROR_KEYED;
			}
		}
		return;
	}

	bool oob = false;
	switch (p_key.type) {
		case STRING_NAME:
		case STRING: {
			StringName interned;
			set_named(keyed_member_name(p_key, interned), p_value, valid);
			if (!valid && r_error) {
				*r_error = SET_ERROR_NAMED;
			}
		} break;
		case INT:
		case FLOAT: {
			const int64_t index = p_key.type == INT ? p_key._data._int : keyed_float_index(p_key._data._float);
			set_indexed(index, p_value, valid, oob);
			if (oob) {
				valid = false;
				if (r_error) {
					*r_error = SET_ERROR_INDEXED;
				}
			}
		} break;
		default:
			break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get(const Variant &p_key, bool *r_valid, VariantGetError *r_error) const {
	if (r_error) {
		*r_error = GET_ERROR_NONE;
	}
	bool valid = false;
	Variant ret;
	if (type == DICTIONARY || type == OBJECT) {
		keyed_accessor_table[type].getter(this, &p_key, &ret, &valid);
		if (r_valid) {
			*r_valid = valid;
			if (!valid && r_error) {
				*r_error = GET_ERROR_KEYED;
			}
		}
		return ret;
	}

	bool oob = false;
	switch (p_key.type) {
		case STRING_NAME:
		case STRING: {
			StringName interned;
			ret = get_named(keyed_member_name(p_key, interned), valid);
			if (!valid && r_error) {
				*r_error = GET_ERROR_NAMED;
			}
		} break;
		case INT:
		case FLOAT: {
			const int64_t index = p_key.type == INT ? p_key._data._int : keyed_float_index(p_key._data._float);
			ret = get_indexed(index, valid, oob);
			if (oob && r_error) {
				*r_error = GET_ERROR_INDEXED;
			}
		} break;
		default:
			break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

/*************************************************************************/
/*  Property lists                                                       */
/*************************************************************************/

void Variant::get_property_list(List<PropertyInfo> *r_list) const {
	switch (type) {
		case OBJECT: {
			const Object *obj = get_validated_object();
			FAIL_IF_NULL(obj);
			obj->get_property_list(r_list, false);
		} break;
		case DICTIONARY: {
			// The text keys, in the dictionary's order, each with the type of its value.
			const Dictionary &dictionary = *_as<Dictionary>();
			for (const Variant *key = dictionary.next(); key; key = dictionary.next(key)) {
				if (key->type == STRING_NAME || key->type == STRING) {
					r_list->push_back(PropertyInfo(dictionary.get_valid(*key).get_type(), key->operator String()));
				}
			}
		} break;
		default: {
			List<StringName> members;
			get_member_list(type, &members);
			for (const StringName &member : members) {
				r_list->push_back(PropertyInfo(get_member_type(type, member), member));
			}
		} break;
	}
}
