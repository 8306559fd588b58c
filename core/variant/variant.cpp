// Variant: type names, construction, copy and release, object references,
// hashing and equality, and the text form.

#include "core/variant/variant.h"

#include "core/io/ip_address.h"
#include "core/io/json.h"
#include "core/math/face3.h"
#include "core/object/object.h"
#include "core/object/ref_counted.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/local_vector.h"
#include "core/variant/callable.h"
#include "core/variant/container_repeat_guard.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_parser.h"
#include "core/variant/variant_payload.h"

#include <cstring>

// Implements the tagged value: a type number picks which payload is live, and every copy, release,
// hash, comparison and text routine switches on it. Small payloads are built inside the Variant
// itself, transforms and other large maths types sit in blocks from three shared pools, and packed
// arrays sit in counted holders that copies share. Assignment goes through reference() when the
// types differ and reuses the existing payload when they match; _clear_internal() gives back what
// the payload owns. Hashing and equality belong together, since equal values have to hash alike.
// Text is appended to one growing string by mutually recursive helpers that stringify() enters for
// containers.
static_assert(sizeof(Array) <= 16 && sizeof(Dictionary) <= 16 && sizeof(String) <= 16 && sizeof(Variant::ObjData) <= 16);
// Whatever is built directly in the inline storage has to fit in 16 bytes. A type that outgrows
// this must move to a pool block, with matching changes in its constructor, reference(),
// operator=, _clear_internal() and VariantPayload::initialize().
static_assert(sizeof(StringName) <= 16 && sizeof(NodePath) <= 16);
static_assert(sizeof(Vector4) <= 16 && sizeof(Vector4i) <= 16 && sizeof(Color) <= 16 && sizeof(::RID) <= 16);
static_assert(alignof(Variant) == 8);
static_assert(sizeof(Callable) <= 16 && sizeof(Signal) <= 16 && sizeof(Rect2) <= 16 && sizeof(Plane) <= 16 && sizeof(Quaternion) <= 16);
// The exact sizes matter as much as the limits: hashing and comparison walk these types as flat
// runs of real_t, 6 for Transform2D and AABB, 9 for Basis, 12 for Transform3D and 16 for
// Projection. Padding or an added member would make those loops read the wrong components.
static_assert(sizeof(Transform2D) == 6 * sizeof(real_t) && sizeof(::AABB) == 6 * sizeof(real_t));
static_assert(sizeof(Basis) == 9 * sizeof(real_t) && sizeof(Transform3D) == 12 * sizeof(real_t));
static_assert(sizeof(Projection) == 16 * sizeof(real_t));

// Built before any other static object, so that a program may register the Variant tables (whose
// constants are pooled values) from a static initialiser of its own.
__attribute__((init_priority(101))) PagedAllocator<Variant::Pools::BucketSmall, true> Variant::Pools::_bucket_small;
__attribute__((init_priority(101))) PagedAllocator<Variant::Pools::BucketMedium, true> Variant::Pools::_bucket_medium;
__attribute__((init_priority(101))) PagedAllocator<Variant::Pools::BucketLarge, true> Variant::Pools::_bucket_large;

/*************************************************************************/
/*  Type names                                                           */
/*************************************************************************/

static const char *const _type_names[Variant::VARIANT_MAX] = {
	"Nil",
	"bool",
	"int",
	"float",
	"String",
	"Vector2",
	"Vector2i",
	"Rect2",
	"Rect2i",
	"Vector3",
	"Vector3i",
	"Transform2D",
	"Vector4",
	"Vector4i",
	"Plane",
	"Quaternion",
	"AABB",
	"Basis",
	"Transform3D",
	"Projection",
	"Color",
	"StringName",
	"NodePath",
	"RID",
	"Object",
	"Callable",
	"Signal",
	"Dictionary",
	"Array",
	"PackedByteArray",
	"PackedInt32Array",
	"PackedInt64Array",
	"PackedFloat32Array",
	"PackedFloat64Array",
	"PackedStringArray",
	"PackedVector2Array",
	"PackedVector3Array",
	"PackedColorArray",
	"PackedVector4Array",
};

// The name table is indexed by the type number, so its rows must stay in the order of the enum. A
// number outside the table, VARIANT_MAX included, gives an empty string instead of a read past the
// end.
String Variant::get_type_name(Variant::Type p_type) {
	if (p_type < 0 || p_type >= VARIANT_MAX) {
		return String();
	}
	return _type_names[p_type];
}

// Filled by register_types, before other threads run; read-only afterwards.
static HashMap<String, Variant::Type> _type_by_name;

// Does nothing once the map holds names, so a repeated registration does not write to a map that
// other threads may already be reading. unregister_types() leaves the map filled, which does no
// harm because the names are constants.
static void _fill_type_names() {
	if (!_type_by_name.is_empty()) {
		return;
	}
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		_type_by_name[String(_type_names[i])] = Variant::Type(i);
	}
}

// Reverse of get_type_name(). An unknown name gives VARIANT_MAX, which callers have to test for
// since it is not a usable type. The map is read with getptr, which does not insert, so lookups
// leave it unchanged.
Variant::Type Variant::get_type_by_name(const String &p_type_name) {
	if (likely(!_type_by_name.is_empty())) {
		const Type *type = _type_by_name.getptr(p_type_name);
		return type ? *type : VARIANT_MAX;
	}
	// Not registered yet: answer from the name table without touching the shared map.
	for (int i = 0; i < VARIANT_MAX; i++) {
		if (p_type_name == _type_names[i]) {
			return Type(i);
		}
	}
	return VARIANT_MAX;
}

// True for the types whose copies refer to the same object or body. Packed arrays answer false
// here, although copies of a packed Variant do share one holder in this code.
bool Variant::is_type_shared(Variant::Type p_type) {
	return p_type == OBJECT || p_type == DICTIONARY || p_type == ARRAY;
}

/*************************************************************************/
/*  Registration                                                         */
/*************************************************************************/

void Variant::register_types() {
	_register_variant_operators();
	_register_variant_methods();
	_register_variant_setters_getters();
	_register_variant_constructors();
	_register_variant_destructors();
	_register_variant_utility_functions();
	// Filled last. Until this runs, get_type_by_name() scans the table instead, so the
	// registration steps above can already look type names up.
	_fill_type_names();
}

void Variant::unregister_types() {
	_unregister_variant_operators();
	_unregister_variant_methods();
	_unregister_variant_setters_getters();
	_unregister_variant_destructors();
	_unregister_variant_utility_functions();
}

// The operator, set/get, constructor, destructor, built-in method and utility function tables
// live in their own sources.

/*************************************************************************/
/*  Object references                                                    */
/*************************************************************************/

// Drops the count a Variant held on a counted object, freeing the object with the last one
// (unless its predelete handlers refuse).
static void _release_counted_object(Object *p_object) {
	// The static_cast is only valid for counted objects, so callers test the stored id with
	// is_ref_counted() first. The caller must also own one count, which this call uses up; the
	// pointer must not be used afterwards.
	if (static_cast<RefCounted *>(p_object)->unreference()) {
		memdelete(p_object);
	}
}

// Makes this reference follow another one. Equal ids mean this side already holds what it needs,
// so the count stays as it is. Otherwise the new object is taken before the old one is given up:
// with A and B both at count 1, replacing A by B brings B to 2 and only then lets A fall to 0 and
// be deleted.
void Variant::ObjData::ref(const ObjData &p_from) {
	if (p_from.instance_id == instance_id) {
		return;
	}
	const ObjectID old_id = instance_id;
	Object *old_instance = instance;

	instance_id = p_from.instance_id;
	instance = p_from.instance;
	// Taking a count can fail, and then this side becomes a null reference rather than keeping a
	// pointer it has no share in. For an uncounted object only the id and pointer are copied, so
	// that pointer may later dangle and has to be checked through the id.
	if (instance_id.is_ref_counted() && instance && !static_cast<RefCounted *>(instance)->reference()) {
		instance_id = ObjectID();
		instance = nullptr;
	}

	// Released last, after both fields hold their new values: deleting the old object may run code
	// that reads this Variant, and p_from itself may live in something the old object owns.
	if (old_id.is_ref_counted() && old_instance) {
		_release_counted_object(old_instance);
	}
}

// Same order of steps as ref(), but starting from a bare pointer, so nobody is known to hold a
// count yet; that is why it calls init_ref() where ref() calls reference(). Assigning the pointer
// already held, or null over null, changes nothing. If init_ref() refuses, the result is a null
// reference.
void Variant::ObjData::ref_pointer(Object *p_object) {
	if (p_object == instance) {
		return;
	}
	const ObjectID old_id = instance_id;
	Object *old_instance = instance;

	if (p_object == nullptr) {
		instance_id = ObjectID();
		instance = nullptr;
	} else {
		instance_id = p_object->get_instance_id();
		instance = p_object;
		if (p_object->is_ref_counted() && !static_cast<RefCounted *>(p_object)->init_ref()) {
			instance_id = ObjectID();
			instance = nullptr;
		}
	}

	if (old_id.is_ref_counted() && old_instance) {
		_release_counted_object(old_instance);
	}
}

// Resetting both fields makes a second call harmless: the empty id is not counted, so nothing is
// released twice. zero() relies on this, as it leaves the Variant an OBJECT that will be cleared
// again later.
void Variant::ObjData::unref() {
	if (instance_id.is_ref_counted() && instance) {
		_release_counted_object(instance);
	}
	instance_id = ObjectID();
	instance = nullptr;
}

Object *Variant::get_validated_object() const {
	if (type != OBJECT) {
		return nullptr;
	}
	// ObjectDB resolves the id under its lock; the stored pointer may dangle.
	return ObjectDB::get_instance(_get_obj().instance_id);
}

// Tells a null object from one that has died. A non-object and a null object both give null with
// the flag false; an object freed since it was stored gives null with the flag true, because its
// id is still valid in form but no longer resolves.
Object *Variant::get_validated_object_with_check(bool &r_previously_freed) const {
	if (type != OBJECT) {
		r_previously_freed = false;
		return nullptr;
	}
	Object *object = ObjectDB::get_instance(_get_obj().instance_id);
	r_previously_freed = object == nullptr && _get_obj().instance_id.is_valid();
	return object;
}

// Asks whether an object pointer is held, not whether the value is NIL: INT 5 gives true. The
// stored pointer is tested without resolving the id, so a freed uncounted object still gives
// false; get_validated_object() is the call that notices it.
bool Variant::is_null() const {
	return type != OBJECT || _get_obj().instance == nullptr;
}

// Answered from the id alone, so the object is never touched and the call works even when the
// pointer dangles.
bool Variant::is_ref_counted() const {
	return type == OBJECT && _get_obj().instance_id.is_ref_counted();
}

/*************************************************************************/
/*  Packed-array holders                                                 */
/*************************************************************************/

void Variant::PackedArrayRefBase::release(PackedArrayRefBase *p_ref) {
	// Gives up one share; the holder is deleted by whoever drops the last one. The caller must
	// overwrite its own pointer, as it may be dangling from here on.
	if (p_ref->refcount.unref()) {
		memdelete(p_ref);
	}
}

// A new empty holder for the element type of a packed type.
static Variant::PackedArrayRefBase *_new_packed_holder(Variant::Type p_type) {
	// The element type chosen here must match the one used with PackedArrayRef for the same
	// Variant type elsewhere, because the holder is read back by a cast chosen from the type
	// number alone. Types that are not packed give null, and the callers in this source ask only
	// for packed ones.
	switch (p_type) {
		case Variant::PACKED_BYTE_ARRAY:
			return Variant::PackedArrayRef<uint8_t>::create();
		case Variant::PACKED_INT32_ARRAY:
			return Variant::PackedArrayRef<int32_t>::create();
		case Variant::PACKED_INT64_ARRAY:
			return Variant::PackedArrayRef<int64_t>::create();
		case Variant::PACKED_FLOAT32_ARRAY:
			return Variant::PackedArrayRef<float>::create();
		case Variant::PACKED_FLOAT64_ARRAY:
			return Variant::PackedArrayRef<double>::create();
		case Variant::PACKED_STRING_ARRAY:
			return Variant::PackedArrayRef<String>::create();
		case Variant::PACKED_VECTOR2_ARRAY:
			return Variant::PackedArrayRef<Vector2>::create();
		case Variant::PACKED_VECTOR3_ARRAY:
			return Variant::PackedArrayRef<Vector3>::create();
		case Variant::PACKED_COLOR_ARRAY:
			return Variant::PackedArrayRef<Color>::create();
		case Variant::PACKED_VECTOR4_ARRAY:
			return Variant::PackedArrayRef<Vector4>::create();
		default:
			return nullptr;
	}
}

// A range test, so it depends on the packed types being neighbours in the enum. A packed type
// added outside these two ends would be missed by identity_compare() and
// VariantPayload::initialize().
static _FORCE_INLINE_ bool _is_packed_type(Variant::Type p_type) {
	return p_type >= Variant::PACKED_BYTE_ARRAY && p_type <= Variant::PACKED_VECTOR4_ARRAY;
}

/*************************************************************************/
/*  Copy, assignment and release                                         */
/*************************************************************************/

void Variant::reference(const Variant &p_variant) {
	// Two objects are swapped inside the existing ObjData, which already takes the new count
	// before dropping the old one, so the copy made below is not needed.
	if (type == OBJECT && p_variant.type == OBJECT) {
		_get_obj().ref(p_variant._get_obj());
		return;
	}
	if (clear_required[type]) {
		// The source may live inside the payload about to be released (an element of this
		// Variant's own array): copy it first, then release, then take the copy's payload.
		Variant copy(p_variant);
		// The type must still be the old one here, as _clear_internal() uses it to decide what to
		// release.
		_clear_internal();
		type = copy.type;
		_data = copy._data;
		// The payload was taken over bit by bit, so the local must forget it. Left as it was, its
		// destructor would release the string, pool block or count that now belongs to this
		// Variant.
		copy.type = NIL;
		return;
	}

	type = p_variant.type;
	switch (p_variant.type) {
		case NIL:
			break;
		case BOOL:
		case INT:
		case FLOAT:
		case VECTOR2:
		case VECTOR2I:
		case RECT2:
		case RECT2I:
		case VECTOR3:
		case VECTOR3I:
		case VECTOR4:
		case VECTOR4I:
		case PLANE:
		case QUATERNION:
		case COLOR:
		case RID:
			// These types own nothing, so copying the whole inline storage is a full copy and one
			// line serves every size.
			memcpy(_data._mem, p_variant._data._mem, sizeof(_data._mem));
			break;
		case TRANSFORM2D:
		case AABB:
			// The pointer itself must not be copied: each Variant gives its block back to the pool
			// when cleared, so two Variants with one block would free it twice. The same holds for
			// the medium and large buckets below.
			_data._ptr = Pools::_bucket_small.alloc();
			memcpy(_data._ptr, p_variant._data._ptr, sizeof(Pools::BucketSmall));
			break;
		case BASIS:
		case TRANSFORM3D:
			_data._ptr = Pools::_bucket_medium.alloc();
			memcpy(_data._ptr, p_variant._data._ptr, sizeof(Pools::BucketMedium));
			break;
		case PROJECTION:
			_data._ptr = Pools::_bucket_large.alloc();
			memcpy(_data._ptr, p_variant._data._ptr, sizeof(Pools::BucketLarge));
			break;
		case STRING:
			memnew_placement(_data._mem, String(*p_variant._as<String>()));
			break;
		case STRING_NAME:
			memnew_placement(_data._mem, StringName(*p_variant._as<StringName>()));
			break;
		case NODE_PATH:
			memnew_placement(_data._mem, NodePath(*p_variant._as<NodePath>()));
			break;
		case OBJECT:
			// The empty ObjData has to exist first, because ref() reads the old id and pointer and
			// would otherwise treat leftover bytes as an object to release.
			memnew_placement(_data._mem, ObjData);
			_get_obj().ref(p_variant._get_obj());
			break;
		case CALLABLE:
			memnew_placement(_data._mem, Callable(*p_variant._as<Callable>()));
			break;
		case SIGNAL:
			memnew_placement(_data._mem, Signal(*p_variant._as<Signal>()));
			break;
		case DICTIONARY:
			memnew_placement(_data._mem, Dictionary(*p_variant._as<Dictionary>()));
			break;
		case ARRAY:
			memnew_placement(_data._mem, Array(*p_variant._as<Array>()));
			break;
		case PACKED_BYTE_ARRAY:
		case PACKED_INT32_ARRAY:
		case PACKED_INT64_ARRAY:
		case PACKED_FLOAT32_ARRAY:
		case PACKED_FLOAT64_ARRAY:
		case PACKED_STRING_ARRAY:
		case PACKED_VECTOR2_ARRAY:
		case PACKED_VECTOR3_ARRAY:
		case PACKED_COLOR_ARRAY:
		case PACKED_VECTOR4_ARRAY:
			if (p_variant._data.packed_array->reference()) {
				_data.packed_array = p_variant._data.packed_array;
			} else {
				// The source's holder is already being released: start a new empty one.
				_data.packed_array = _new_packed_holder(p_variant.type);
			}
			break;
		default:
			// A type number without a case falls back to NIL, so the copy never claims a payload
			// that was not set up.
			type = NIL;
			break;
	}
}

// With equal types the payload is overwritten where it is, which saves a release and, for the
// pooled types, a block being freed and allocated again. With different types reference() does the
// whole job, including the release of the old payload.
Variant &Variant::operator=(const Variant &p_variant) {
	if (this == &p_variant) {
		return *this;
	}
	if (type != p_variant.type) {
		reference(p_variant);
		return *this;
	}

	switch (p_variant.type) {
		case NIL:
			break;
		case BOOL:
			_data._bool = p_variant._data._bool;
			break;
		case INT:
		case FLOAT:
		case VECTOR2:
		case VECTOR2I:
		case RID:
			// Only the bytes in use are copied: 8 for one 64-bit number or id or for two 32-bit
			// components, 12 for three components and 16 for four. BOOL has its own case above.
			memcpy(_data._mem, p_variant._data._mem, 8);
			break;
		case VECTOR3:
		case VECTOR3I:
			memcpy(_data._mem, p_variant._data._mem, 12);
			break;
		case RECT2:
		case RECT2I:
		case VECTOR4:
		case VECTOR4I:
		case PLANE:
		case QUATERNION:
		case COLOR:
			memcpy(_data._mem, p_variant._data._mem, 16);
			break;
		case TRANSFORM2D:
		case AABB:
			// Both sides already own a block of this bucket size, since equal types use equal
			// buckets, so only the contents are copied and the pointers stay apart.
			memcpy(_data._ptr, p_variant._data._ptr, sizeof(Pools::BucketSmall));
			break;
		case BASIS:
		case TRANSFORM3D:
			memcpy(_data._ptr, p_variant._data._ptr, sizeof(Pools::BucketMedium));
			break;
		case PROJECTION:
			memcpy(_data._ptr, p_variant._data._ptr, sizeof(Pools::BucketLarge));
			break;
		case STRING:
			*_as<String>() = *p_variant._as<String>();
			break;
		case STRING_NAME:
			*_as<StringName>() = *p_variant._as<StringName>();
			break;
		case NODE_PATH:
			*_as<NodePath>() = *p_variant._as<NodePath>();
			break;
		case OBJECT:
			_get_obj().ref(p_variant._get_obj());
			break;
		case CALLABLE:
			*_as<Callable>() = *p_variant._as<Callable>();
			break;
		case SIGNAL:
			*_as<Signal>() = *p_variant._as<Signal>();
			break;
		case DICTIONARY:
			*_as<Dictionary>() = *p_variant._as<Dictionary>();
			break;
		case ARRAY:
			*_as<Array>() = *p_variant._as<Array>();
			break;
		case PACKED_BYTE_ARRAY:
		case PACKED_INT32_ARRAY:
		case PACKED_INT64_ARRAY:
		case PACKED_FLOAT32_ARRAY:
		case PACKED_FLOAT64_ARRAY:
		case PACKED_STRING_ARRAY:
		case PACKED_VECTOR2_ARRAY:
		case PACKED_VECTOR3_ARRAY:
		case PACKED_COLOR_ARRAY:
		case PACKED_VECTOR4_ARRAY: {
			PackedArrayRefBase *source = p_variant._data.packed_array;
			// Both sides already share this holder, so there is no count to move.
			if (source == _data.packed_array) {
				break;
			}
			// Take the new share before giving up the old one (which may hold the source).
			if (source->reference()) {
				// The old holder is released only after _data points at the new one. With source
				// and old both at count 1, source goes to 2, the pointer is switched, and old
				// falls to 0 and is deleted while this Variant is already complete.
				PackedArrayRefBase *old = _data.packed_array;
				_data.packed_array = source;
				PackedArrayRefBase::release(old);
			}
		} break;
		default:
			break;
	}
	return *this;
}

// Moves the payload as raw bytes, so no count changes and no pool block is allocated. Turning the
// source into NIL is what transfers ownership, since its destructor then has nothing to release.
Variant &Variant::operator=(Variant &&p_variant) {
	if (this == &p_variant) {
		return *this;
	}
	// Detach the source first: it may live inside the payload released below.
	const Type new_type = p_variant.type;
	const auto new_data = p_variant._data;
	p_variant.type = NIL;
	if (clear_required[type]) {
		// Runs after the source was detached and before the type is replaced. For a value moved
		// out of this Variant's own array, releasing the array now destroys only a NIL element,
		// while the moved payload waits in new_data.
		_clear_internal();
	}
	type = new_type;
	_data = new_data;
	return *this;
}

// Releases what the payload owns but leaves the type number alone, so the caller must store a new
// type and payload straight afterwards. Calling it twice in a row would destroy a String or Array
// twice. Callers consult clear_required first, so that table must be true for every type released
// here.
void Variant::_clear_internal() {
	switch (type) {
		case STRING:
			_as<String>()->~String();
			break;
		case STRING_NAME:
			// After the name table has shut down the name is dropped without a release.
			_as<StringName>()->~StringName();
			break;
		case NODE_PATH:
			_as<NodePath>()->~NodePath();
			break;
		case TRANSFORM2D:
		case AABB:
			// Each block must return to the bucket it came from: small for TRANSFORM2D and AABB,
			// medium for BASIS and TRANSFORM3D, large for PROJECTION. The pointer is set to null
			// after the release, and the test keeps a null from being handed to the pool.
			if (_data._ptr) {
				Pools::_bucket_small.free(static_cast<Pools::BucketSmall *>(_data._ptr));
				_data._ptr = nullptr;
			}
			break;
		case BASIS:
		case TRANSFORM3D:
			if (_data._ptr) {
				Pools::_bucket_medium.free(static_cast<Pools::BucketMedium *>(_data._ptr));
				_data._ptr = nullptr;
			}
			break;
		case PROJECTION:
			if (_data._ptr) {
				Pools::_bucket_large.free(static_cast<Pools::BucketLarge *>(_data._ptr));
				_data._ptr = nullptr;
			}
			break;
		case OBJECT:
			_get_obj().unref();
			break;
		case CALLABLE:
			_as<Callable>()->~Callable();
			break;
		case SIGNAL:
			// As for STRING_NAME: the name is released only while the name table exists.
			_as<Signal>()->~Signal();
			break;
		case DICTIONARY:
			_as<Dictionary>()->~Dictionary();
			break;
		case ARRAY:
			_as<Array>()->~Array();
			break;
		case PACKED_BYTE_ARRAY:
		case PACKED_INT32_ARRAY:
		case PACKED_INT64_ARRAY:
		case PACKED_FLOAT32_ARRAY:
		case PACKED_FLOAT64_ARRAY:
		case PACKED_STRING_ARRAY:
		case PACKED_VECTOR2_ARRAY:
		case PACKED_VECTOR3_ARRAY:
		case PACKED_COLOR_ARRAY:
		case PACKED_VECTOR4_ARRAY:
			// Drops only this Variant's share. Other Variants holding the same array keep it, and
			// the elements go with the last holder.
			PackedArrayRefBase::release(_data.packed_array);
			_data.packed_array = nullptr;
			break;
		default:
			break;
	}
}

// Turns any Variant into a fresh value of the given type, ready to be written through a typed
// pointer. The old payload is cleared first, since the bytes are then wiped and whatever they
// pointed to could no longer be released.
void VariantPayload::initialize(Variant *p_variant, Variant::Type p_type) {
	p_variant->clear();
	// For the types without a case below, these zero bytes are the value itself. A COLOR or
	// QUATERNION therefore starts as (0, 0, 0, 0) here, not as the (0, 0, 0, 1) that zero()
	// stores.
	memset(p_variant->_data._mem, 0, sizeof(p_variant->_data._mem));
	p_variant->type = p_type;
	switch (p_type) {
		case Variant::TRANSFORM2D:
			p_variant->_data._transform2d = memnew_placement(Variant::Pools::_bucket_small.alloc(), Transform2D);
			break;
		case Variant::AABB:
			p_variant->_data._aabb = memnew_placement(Variant::Pools::_bucket_small.alloc(), ::AABB);
			break;
		case Variant::BASIS:
			p_variant->_data._basis = memnew_placement(Variant::Pools::_bucket_medium.alloc(), Basis);
			break;
		case Variant::TRANSFORM3D:
			p_variant->_data._transform3d = memnew_placement(Variant::Pools::_bucket_medium.alloc(), Transform3D);
			break;
		case Variant::PROJECTION:
			p_variant->_data._projection = memnew_placement(Variant::Pools::_bucket_large.alloc(), Projection);
			break;
		case Variant::STRING:
			memnew_placement(p_variant->_data._mem, String);
			break;
		case Variant::STRING_NAME:
			memnew_placement(p_variant->_data._mem, StringName);
			break;
		case Variant::NODE_PATH:
			memnew_placement(p_variant->_data._mem, NodePath);
			break;
		case Variant::OBJECT:
			memnew_placement(p_variant->_data._mem, Variant::ObjData);
			break;
		case Variant::CALLABLE:
			memnew_placement(p_variant->_data._mem, Callable);
			break;
		case Variant::SIGNAL:
			memnew_placement(p_variant->_data._mem, Signal);
			break;
		case Variant::DICTIONARY:
			memnew_placement(p_variant->_data._mem, Dictionary);
			break;
		case Variant::ARRAY:
			memnew_placement(p_variant->_data._mem, Array);
			break;
		default:
			// Three kinds arrive here: packed types, which need a holder; plain types, which the
			// zeroed bytes already complete; and numbers outside the enum. The cast to unsigned
			// lets one test catch both ends, as -1 becomes 4294967295.
			if (_is_packed_type(p_type)) {
				p_variant->_data.packed_array = _new_packed_holder(p_type);
			} else if (uint32_t(p_type) >= uint32_t(Variant::VARIANT_MAX)) {
				p_variant->type = Variant::NIL; // Never a type the rest of the engine cannot read.
			}
			break;
	}
}

/*************************************************************************/
/*  Constructors                                                         */
/*************************************************************************/

Variant::Variant(bool p_bool) :
	type(BOOL) {
	_data._bool = p_bool;
}

Variant::Variant(signed char p_char) :
	type(INT) {
	// All integer constructors widen to the one 64-bit INT and keep the value: a signed char of -1
	// stays -1, while an unsigned char of 255 stays 255.
	_data._int = p_char;
}

Variant::Variant(unsigned char p_char) :
	type(INT) {
	_data._int = p_char;
}

Variant::Variant(short p_short) :
	type(INT) {
	_data._int = p_short;
}

Variant::Variant(unsigned short p_short) :
	type(INT) {
	_data._int = p_short;
}

Variant::Variant(int p_int) :
	type(INT) {
	_data._int = p_int;
}

Variant::Variant(unsigned int p_int) :
	type(INT) {
	_data._int = p_int;
}

Variant::Variant(long p_long) :
	type(INT) {
	_data._int = int64_t(p_long);
}

Variant::Variant(unsigned long p_long) :
	type(INT) {
	// Values above the signed 64-bit maximum keep their bits but read back as negative:
	// 18446744073709551615 is stored as -1. The caller has to cast back to unsigned to recover
	// them.
	_data._int = int64_t(uint64_t(p_long));
}

Variant::Variant(long long p_int) :
	type(INT) {
	_data._int = int64_t(p_int);
}

Variant::Variant(unsigned long long p_int) :
	type(INT) {
	_data._int = int64_t(uint64_t(p_int));
}

Variant::Variant(ObjectID p_id) :
	type(INT) {
	// Stored as a plain INT, so the Variant holds the number only: it keeps no object alive, and
	// its type does not say that it names one.
	_data._int = int64_t(uint64_t(p_id));
}

Variant::Variant(float p_float) :
	type(FLOAT) {
	// Widened to double without rounding, which keeps the float's own error: 0.1f is stored as
	// about 0.100000001490116 and does not equal a Variant made from the double 0.1.
	_data._float = p_float;
}

Variant::Variant(double p_double) :
	type(FLOAT) {
	_data._float = p_double;
}

Variant::Variant(const String &p_string) :
	type(STRING) {
	memnew_placement(_data._mem, String(p_string));
}

Variant::Variant(const char *p_cstring) :
	type(STRING) {
	memnew_placement(_data._mem, String(p_cstring));
}

Variant::Variant(const char32_t *p_wstring) :
	type(STRING) {
	memnew_placement(_data._mem, String(p_wstring));
}

Variant::Variant(const StringName &p_string_name) :
	type(STRING_NAME) {
	memnew_placement(_data._mem, StringName(p_string_name));
}

Variant::Variant(const NodePath &p_node_path) :
	type(NODE_PATH) {
	memnew_placement(_data._mem, NodePath(p_node_path));
}

Variant::Variant(const Vector2 &p_vector2) :
	type(VECTOR2) {
	memnew_placement(_data._mem, Vector2(p_vector2));
}

Variant::Variant(const Vector2i &p_vector2i) :
	type(VECTOR2I) {
	memnew_placement(_data._mem, Vector2i(p_vector2i));
}

Variant::Variant(const Vector3 &p_vector3) :
	type(VECTOR3) {
	memnew_placement(_data._mem, Vector3(p_vector3));
}

Variant::Variant(const Vector3i &p_vector3i) :
	type(VECTOR3I) {
	memnew_placement(_data._mem, Vector3i(p_vector3i));
}

Variant::Variant(const Vector4 &p_vector4) :
	type(VECTOR4) {
	memnew_placement(_data._mem, Vector4(p_vector4));
}

Variant::Variant(const Vector4i &p_vector4i) :
	type(VECTOR4I) {
	memnew_placement(_data._mem, Vector4i(p_vector4i));
}

Variant::Variant(const Rect2 &p_rect2) :
	type(RECT2) {
	memnew_placement(_data._mem, Rect2(p_rect2));
}

Variant::Variant(const Rect2i &p_rect2i) :
	type(RECT2I) {
	memnew_placement(_data._mem, Rect2i(p_rect2i));
}

Variant::Variant(const Plane &p_plane) :
	type(PLANE) {
	memnew_placement(_data._mem, Plane(p_plane));
}

Variant::Variant(const Quaternion &p_quaternion) :
	type(QUATERNION) {
	memnew_placement(_data._mem, Quaternion(p_quaternion));
}

Variant::Variant(const Transform2D &p_transform2d) :
	type(TRANSFORM2D) {
	// The block must come from the same bucket that _clear_internal() returns this type to. The
	// union member's address is the block's address, so the pointer can later be freed as a bucket
	// and read as flat components.
	_data._transform2d = &Pools::_bucket_small.alloc()->_transform2d;
	memnew_placement(_data._transform2d, Transform2D(p_transform2d));
}

Variant::Variant(const ::AABB &p_aabb) :
	type(AABB) {
	_data._aabb = &Pools::_bucket_small.alloc()->_aabb;
	memnew_placement(_data._aabb, ::AABB(p_aabb));
}

Variant::Variant(const Basis &p_basis) :
	type(BASIS) {
	_data._basis = &Pools::_bucket_medium.alloc()->_basis;
	memnew_placement(_data._basis, Basis(p_basis));
}

Variant::Variant(const Transform3D &p_transform3d) :
	type(TRANSFORM3D) {
	_data._transform3d = &Pools::_bucket_medium.alloc()->_transform3d;
	memnew_placement(_data._transform3d, Transform3D(p_transform3d));
}

Variant::Variant(const Projection &p_projection) :
	type(PROJECTION) {
	_data._projection = &Pools::_bucket_large.alloc()->_projection;
	memnew_placement(_data._projection, Projection(p_projection));
}

Variant::Variant(const Color &p_color) :
	type(COLOR) {
	memnew_placement(_data._mem, Color(p_color));
}

Variant::Variant(const ::RID &p_rid) :
	type(RID) {
	memnew_placement(_data._mem, ::RID(p_rid));
}

Variant::Variant(const Object *p_object) :
	type(OBJECT) {
	// The empty ObjData must be built before ref_pointer(), which compares with and may release
	// what it finds there. A null pointer gives a Variant of type OBJECT holding nothing, not a
	// NIL.
	memnew_placement(_data._mem, ObjData);
	_get_obj().ref_pointer(const_cast<Object *>(p_object));
}

Variant::Variant(const Callable &p_callable) :
	type(CALLABLE) {
	memnew_placement(_data._mem, Callable(p_callable));
}

Variant::Variant(const Signal &p_signal) :
	type(SIGNAL) {
	memnew_placement(_data._mem, Signal(p_signal));
}

Variant::Variant(const Dictionary &p_dictionary) :
	type(DICTIONARY) {
	memnew_placement(_data._mem, Dictionary(p_dictionary));
}

Variant::Variant(const Array &p_array) :
	type(ARRAY) {
	memnew_placement(_data._mem, Array(p_array));
}

Variant::Variant(const Vector<Variant> &p_array) :
	type(ARRAY) {
	// Gives a general Array, not a packed one. It is resized once and then filled by index, so
	// element i of the vector becomes element i of the Array.
	Array *array = memnew_placement(_data._mem, Array);
	array->resize(int(p_array.size()));
	for (int i = 0; i < int(p_array.size()); i++) {
		array->set(i, p_array[i]);
	}
}

Variant::Variant(const Vector<Plane> &p_planes) :
	type(ARRAY) {
	Array *array = memnew_placement(_data._mem, Array);
	array->resize(int(p_planes.size()));
	for (int i = 0; i < int(p_planes.size()); i++) {
		// Each Plane becomes a PLANE Variant on the way in, as there is no packed type for planes.
		array->set(i, p_planes[i]);
	}
}

Variant::Variant(const Vector<Face3> &p_faces) :
	type(PACKED_VECTOR3_ARRAY) {
	// Faces are flattened to three points each, in order: two faces give 6 points, and vertex 2 of
	// face 1 lands at index 1 * 3 + 2 = 5. A reader regains the faces by taking the points in
	// threes.
	Vector<Vector3> points;
	const int64_t face_count = p_faces.size();
	// A point count beyond the vector's 32-bit limit is refused by resize, leaving the points
	// empty: the value is still a valid (empty) packed array.
	if (points.resize(face_count * 3) == OK && face_count > 0) {
		Vector3 *write = points.ptrw();
		for (int64_t i = 0; i < face_count; i++) {
			for (int j = 0; j < 3; j++) {
				write[i * 3 + j] = p_faces[i].vertex[j];
			}
		}
	}
	_data.packed_array = PackedArrayRef<Vector3>::create(points);
}

Variant::Variant(const PackedByteArray &p_byte_array) :
	type(PACKED_BYTE_ARRAY) {
	// Each constructor of this kind makes a holder of its own. Two Variants built from the same
	// vector are therefore equal but not identical under identity_compare(), while copying one
	// Variant from another shares the holder.
	_data.packed_array = PackedArrayRef<uint8_t>::create(p_byte_array);
}

Variant::Variant(const PackedInt32Array &p_int32_array) :
	type(PACKED_INT32_ARRAY) {
	_data.packed_array = PackedArrayRef<int32_t>::create(p_int32_array);
}

Variant::Variant(const PackedInt64Array &p_int64_array) :
	type(PACKED_INT64_ARRAY) {
	_data.packed_array = PackedArrayRef<int64_t>::create(p_int64_array);
}

Variant::Variant(const PackedFloat32Array &p_float32_array) :
	type(PACKED_FLOAT32_ARRAY) {
	_data.packed_array = PackedArrayRef<float>::create(p_float32_array);
}

Variant::Variant(const PackedFloat64Array &p_float64_array) :
	type(PACKED_FLOAT64_ARRAY) {
	_data.packed_array = PackedArrayRef<double>::create(p_float64_array);
}

Variant::Variant(const PackedStringArray &p_string_array) :
	type(PACKED_STRING_ARRAY) {
	_data.packed_array = PackedArrayRef<String>::create(p_string_array);
}

Variant::Variant(const PackedVector2Array &p_vector2_array) :
	type(PACKED_VECTOR2_ARRAY) {
	_data.packed_array = PackedArrayRef<Vector2>::create(p_vector2_array);
}

Variant::Variant(const PackedVector3Array &p_vector3_array) :
	type(PACKED_VECTOR3_ARRAY) {
	_data.packed_array = PackedArrayRef<Vector3>::create(p_vector3_array);
}

Variant::Variant(const PackedColorArray &p_color_array) :
	type(PACKED_COLOR_ARRAY) {
	_data.packed_array = PackedArrayRef<Color>::create(p_color_array);
}

Variant::Variant(const PackedVector4Array &p_vector4_array) :
	type(PACKED_VECTOR4_ARRAY) {
	_data.packed_array = PackedArrayRef<Vector4>::create(p_vector4_array);
}

Variant::Variant(const Vector<StringName> &p_names) :
	type(PACKED_STRING_ARRAY) {
	// There is no packed type for names, so each one is stored as text. Reading the value back
	// gives Strings, and the fact that they were names is lost.
	Vector<String> texts;
	texts.resize(p_names.size());
	String *write = texts.ptrw();
	for (int64_t i = 0; i < p_names.size(); i++) {
		write[i] = p_names[i];
	}
	_data.packed_array = PackedArrayRef<String>::create(texts);
}

Variant::Variant(const IPAddress &p_address) :
	Variant(String(p_address)) {}

/*************************************************************************/
/*  Zero test                                                            */
/*************************************************************************/

bool Variant::is_zero() const {
	// Zero means the default value of the type, not zero bits: an identity transform counts, as
	// does the colour (0, 0, 0, 1), and so does an empty string or container. For FLOAT, -0.0
	// counts because it compares equal to 0.0, while NaN does not.
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return !_data._bool;
		case INT:
			return _data._int == 0;
		case FLOAT:
			return _data._float == 0.0;
		case STRING:
			return _as<String>()->is_empty();
		case STRING_NAME:
			return _as<StringName>()->is_empty();
		case NODE_PATH:
			return _as<NodePath>()->is_empty();
		case VECTOR2:
			return *_as<Vector2>() == Vector2();
		case VECTOR2I:
			return *_as<Vector2i>() == Vector2i();
		case VECTOR3:
			return *_as<Vector3>() == Vector3();
		case VECTOR3I:
			return *_as<Vector3i>() == Vector3i();
		case VECTOR4:
			return *_as<Vector4>() == Vector4();
		case VECTOR4I:
			return *_as<Vector4i>() == Vector4i();
		case RECT2:
			return *_as<Rect2>() == Rect2();
		case RECT2I:
			return *_as<Rect2i>() == Rect2i();
		case PLANE:
			return *_as<Plane>() == Plane();
		case QUATERNION:
			return *_as<Quaternion>() == Quaternion();
		case COLOR:
			return *_as<Color>() == Color(0, 0, 0, 1);
		case TRANSFORM2D:
			return *_data._transform2d == Transform2D();
		case AABB:
			return *_data._aabb == ::AABB();
		case BASIS:
			return *_data._basis == Basis();
		case TRANSFORM3D:
			return *_data._transform3d == Transform3D();
		case PROJECTION: {
			const real_t *m = static_cast<const Pools::BucketLarge *>(_data._ptr)->_components;
			for (int i = 0; i < 16; i++) {
				// The diagonal of a 4 by 4 matrix stored as 16 numbers lies at 0, 5, 10 and 15,
				// the indices divisible by 5. They must be 1 and the rest 0, so only the identity
				// passes.
				if (m[i] != ((i % 5 == 0) ? real_t(1) : real_t(0))) {
					return false;
				}
			}
			return true;
		}
		case CALLABLE:
		case SIGNAL: {
			// No name and no object: both words zero.
			uint64_t words[2];
			memcpy(words, _data._mem, sizeof(words));
			return words[0] == 0 && words[1] == 0;
		}
		case RID:
			return _as<::RID>()->get_id() == 0;
		case OBJECT:
			// The object is looked up by id, so one that has been freed counts as zero just like a
			// null one.
			return get_validated_object() == nullptr;
		case DICTIONARY:
			return _as<Dictionary>()->is_empty();
		case ARRAY:
			return _as<Array>()->is_empty();
		case PACKED_BYTE_ARRAY:
			return PackedArrayRef<uint8_t>::get_array(_data.packed_array).is_empty();
		case PACKED_INT32_ARRAY:
			return PackedArrayRef<int32_t>::get_array(_data.packed_array).is_empty();
		case PACKED_INT64_ARRAY:
			return PackedArrayRef<int64_t>::get_array(_data.packed_array).is_empty();
		case PACKED_FLOAT32_ARRAY:
			return PackedArrayRef<float>::get_array(_data.packed_array).is_empty();
		case PACKED_FLOAT64_ARRAY:
			return PackedArrayRef<double>::get_array(_data.packed_array).is_empty();
		case PACKED_STRING_ARRAY:
			return PackedArrayRef<String>::get_array(_data.packed_array).is_empty();
		case PACKED_VECTOR2_ARRAY:
			return PackedArrayRef<Vector2>::get_array(_data.packed_array).is_empty();
		case PACKED_VECTOR3_ARRAY:
			return PackedArrayRef<Vector3>::get_array(_data.packed_array).is_empty();
		case PACKED_COLOR_ARRAY:
			return PackedArrayRef<Color>::get_array(_data.packed_array).is_empty();
		case PACKED_VECTOR4_ARRAY:
			return PackedArrayRef<Vector4>::get_array(_data.packed_array).is_empty();
		default:
			return false;
	}
}

// Resets the value to the default of its type and keeps the type, so is_zero() holds afterwards
// for the types handled here. To get a NIL instead, the Variant has to be cleared.
void Variant::zero() {
	switch (type) {
		case NIL:
			break;
		case BOOL:
			_data._bool = false;
			break;
		case INT:
		case FLOAT:
		case VECTOR2:
		case VECTOR2I:
			// All bits zero is also 0.0 for floating-point components, so integers and floats
			// share this line.
			memset(_data._mem, 0, 8);
			break;
		case VECTOR3:
		case VECTOR3I:
			memset(_data._mem, 0, 12);
			break;
		case RECT2:
		case RECT2I:
		case VECTOR4:
		case VECTOR4I:
		case PLANE:
			memset(_data._mem, 0, 16);
			break;
		case QUATERNION:
		case COLOR:
			*_as<Color>() = Color(0, 0, 0, 1); // Four floats (0, 0, 0, 1) either way.
			break;
		case STRING:
			*this = String();
			break;
		case STRING_NAME:
			*this = StringName();
			break;
		case NODE_PATH:
			*this = NodePath();
			break;
		case RID:
			*_as<::RID>() = ::RID();
			break;
		case OBJECT:
			_get_obj().unref();
			break;
		case TRANSFORM2D:
			*this = Transform2D();
			break;
		case AABB:
			*this = ::AABB();
			break;
		case BASIS:
			*this = Basis();
			break;
		case TRANSFORM3D:
			*this = Transform3D();
			break;
		case PROJECTION:
			*this = Projection();
			break;
		case CALLABLE:
			*this = Callable();
			break;
		case SIGNAL:
			*this = Signal();
			break;
		// A new empty body replaces the old one instead of the old one being emptied. Dictionary
		// and Array copies share their body, so emptying it would also empty every other Variant
		// that refers to it.
		case DICTIONARY:
			*this = Dictionary();
			break;
		case ARRAY:
			*this = Array();
			break;
		case PACKED_BYTE_ARRAY:
		case PACKED_INT32_ARRAY:
		case PACKED_INT64_ARRAY:
		case PACKED_FLOAT32_ARRAY:
		case PACKED_FLOAT64_ARRAY:
		case PACKED_STRING_ARRAY:
		case PACKED_VECTOR2_ARRAY:
		case PACKED_VECTOR3_ARRAY:
		case PACKED_COLOR_ARRAY:
		case PACKED_VECTOR4_ARRAY: {
			// Other Variants may share the current holder, so its elements are left alone and this
			// Variant moves to a new empty one. The new holder is made before the old share is
			// dropped.
			PackedArrayRefBase *fresh = _new_packed_holder(type);
			PackedArrayRefBase::release(_data.packed_array);
			_data.packed_array = fresh;
		} break;
		default:
			break;
	}
}

/*************************************************************************/
/*  Hashing                                                              */
/*************************************************************************/

// The canonical double: both zeros give 0, every NaN the quiet NaN, else the bits.
static _FORCE_INLINE_ uint64_t _canonical_double_bits(double p_value) {
	// -0.0 and 0.0 compare equal but differ in their sign bit, so hashing the raw bits would file
	// equal keys under different hashes.
	if (p_value == 0.0) {
		return 0;
	}
	// Only a NaN differs from itself. NaNs come in many bit patterns, and folding them into one
	// gives them all the same hash.
	if (p_value != p_value) {
		return 0x7FF8000000000000ULL;
	}
	uint64_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

// Seed, each component stepped (float components through their canonical word), finalizer.
template <typename T>
static _FORCE_INLINE_ uint32_t _hash_components(const T *p_components, int p_count) {
	// Order matters, because each step mixes into the result of the previous one: (1, 2) and (2,
	// 1) take different paths. Integer components are taken as 32-bit words, with negatives in
	// their two's complement form.
	uint32_t h = HASH_MURMUR3_SEED;
	for (int i = 0; i < p_count; i++) {
		if constexpr (std::is_floating_point_v<T>) {
			h = murmur3_step32(hash_float_word(p_components[i]), h);
		} else {
			h = murmur3_step32(uint32_t(p_components[i]), h);
		}
	}
	return murmur3_finalize32(h);
}

// MurmurHash3 (x86, 32-bit) of a byte run: 4-byte little-endian blocks, the tail, the length.
static uint32_t _hash_murmur3_buffer(const uint8_t *p_bytes, size_t p_length) {
	uint32_t h = HASH_MURMUR3_SEED;
	const size_t blocks = p_length / 4;
	for (size_t i = 0; i < blocks; i++) {
		const uint8_t *b = p_bytes + i * 4;
		// Put together byte by byte, so the word is the same on machines of either byte order and
		// the pointer needs no alignment.
		const uint32_t k = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
		h = murmur3_step32(k, h);
	}
	const uint8_t *tail = p_bytes + blocks * 4;
	uint32_t k = 0;
	// Handles the 0 to 3 bytes left after the whole blocks, each case adding one byte and falling
	// into the next. For a run of 6 bytes one block is stepped and the last two bytes form k as
	// tail[0] + (tail[1] << 8). Unlike a full block, the tail is only mixed into k and then
	// combined with h by xor.
	switch (p_length & 3) {
		case 3:
			k ^= uint32_t(tail[2]) << 16;
			[[fallthrough]];
		case 2:
			k ^= uint32_t(tail[1]) << 8;
			[[fallthrough]];
		case 1:
			k ^= tail[0];
			k *= 0xCC9E2D51;
			k = hash_rotl32(k, 15);
			k *= 0x1B873593;
			h ^= k;
			break;
		default:
			break;
	}
	// Mixing in the length separates runs that differ only in trailing zero bytes, which the tail
	// alone would not show.
	h ^= uint32_t(p_length);
	return murmur3_finalize32(h);
}

// Integer elements hashed over their little-endian bytes.
template <typename T>
static uint32_t _hash_packed_integers(const Vector<T> &p_array) {
	const int64_t count = p_array.size();
	if (count == 0) {
		return murmur3_hash_64(0); // The seed stepped with two zero words, not finalised.
	}
	// Where memory already holds the little-endian bytes the array is hashed in place; otherwise
	// they are written out first, lowest byte first, so that 258 as int32_t gives 2, 1, 0, 0. Both
	// branches feed the same bytes to the hash and must keep doing so for results to match across
	// machines.
	if constexpr (sizeof(T) == 1 || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
		return _hash_murmur3_buffer(reinterpret_cast<const uint8_t *>(p_array.ptr()), size_t(count) * sizeof(T));
	} else {
		LocalVector<uint8_t> bytes;
		bytes.resize(uint32_t(size_t(count) * sizeof(T)));
		for (int64_t i = 0; i < count; i++) {
			const uint64_t value = uint64_t(p_array[i]);
			for (size_t b = 0; b < sizeof(T); b++) {
				bytes[uint32_t(size_t(i) * sizeof(T) + b)] = uint8_t(value >> (8 * b));
			}
		}
		return _hash_murmur3_buffer(bytes.ptr(), bytes.size());
	}
}

// The type is not mixed into the hash, so NIL and false both give 0. That is only a collision,
// since _hash_compare() tells types apart before looking at values. Dictionary and Array receive
// the recursion count unchanged and do their own walking.
uint32_t Variant::recursive_hash(int p_recursion_count) const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return hash_u64_to_u32(uint64_t(_data._int));
		case RID:
			return hash_u64_to_u32(_as<::RID>()->get_id());
		case OBJECT:
			// Hashes the stored pointer as a number without following it, so the hash works on a
			// freed object and stays the same after the object dies.
			return hash_u64_to_u32(uint64_t(uintptr_t(_get_obj().instance)));
		case FLOAT:
			return murmur3_hash_64(_canonical_double_bits(_data._float));
		case STRING:
			return _as<String>()->hash();
		case STRING_NAME:
			return _as<StringName>()->hash();
		case NODE_PATH:
			return _as<NodePath>()->hash();
		case VECTOR2:
			return _hash_components(&_as<Vector2>()->x, 2);
		case VECTOR2I:
			return _hash_components(&_as<Vector2i>()->x, 2);
		case VECTOR3:
			return _hash_components(&_as<Vector3>()->x, 3);
		case VECTOR3I:
			return _hash_components(&_as<Vector3i>()->x, 3);
		case VECTOR4:
			return _hash_components(&_as<Vector4>()->x, 4);
		case VECTOR4I:
			return _hash_components(&_as<Vector4i>()->x, 4);
		case COLOR:
			return _hash_components(&_as<Color>()->r, 4);
		case RECT2:
		case PLANE:
		case QUATERNION:
			// These three are four real_t in a row in the inline storage, so one flat loop serves
			// them all.
			return _hash_components(reinterpret_cast<const real_t *>(_data._mem), 4);
		case RECT2I:
			return _hash_components(reinterpret_cast<const int32_t *>(_data._mem), 4);
		case TRANSFORM2D:
		case AABB:
			return _hash_components(static_cast<const Pools::BucketSmall *>(_data._ptr)->_components, 6);
		case BASIS:
			return _hash_components(static_cast<const Pools::BucketMedium *>(_data._ptr)->_components, 9);
		case TRANSFORM3D:
			return _hash_components(static_cast<const Pools::BucketMedium *>(_data._ptr)->_components, 12);
		case PROJECTION:
			return _hash_components(static_cast<const Pools::BucketLarge *>(_data._ptr)->_components, 16);
		case CALLABLE:
			return _as<Callable>()->hash();
		case SIGNAL: {
			const Signal &signal = *_as<Signal>();
			return murmur3_hash_64(uint64_t(signal.get_object_id()), signal.get_name().hash()); // Not finalised.
		}
		case DICTIONARY:
			return _as<Dictionary>()->recursive_hash(p_recursion_count);
		case ARRAY:
			return _as<Array>()->recursive_hash(p_recursion_count);
		case PACKED_BYTE_ARRAY:
			return _hash_packed_integers(PackedArrayRef<uint8_t>::get_array(_data.packed_array));
		case PACKED_INT32_ARRAY:
			return _hash_packed_integers(PackedArrayRef<int32_t>::get_array(_data.packed_array));
		case PACKED_INT64_ARRAY:
			return _hash_packed_integers(PackedArrayRef<int64_t>::get_array(_data.packed_array));
		case PACKED_FLOAT32_ARRAY: {
			const Vector<float> &array = PackedArrayRef<float>::get_array(_data.packed_array);
			if (array.is_empty()) {
				return murmur3_step32(0, HASH_MURMUR3_SEED); // Not finalised.
			}
			return _hash_components(array.ptr(), int(array.size()));
		}
		case PACKED_FLOAT64_ARRAY: {
			const Vector<double> &array = PackedArrayRef<double>::get_array(_data.packed_array);
			uint32_t h = HASH_MURMUR3_SEED;
			if (array.is_empty()) {
				return murmur3_hash_64(0, h); // Not finalised.
			}
			for (int64_t i = 0; i < array.size(); i++) {
				h = murmur3_hash_64(_canonical_double_bits(array[i]), h);
			}
			return murmur3_finalize32(h);
		}
		case PACKED_STRING_ARRAY: {
			const Vector<String> &array = PackedArrayRef<String>::get_array(_data.packed_array);
			uint32_t h = HASH_MURMUR3_SEED;
			if (array.is_empty()) {
				// An empty array gives the bare seed, skipping the finalizer that arrays with
				// elements go through. The empty results of the other packed types are special
				// cases too, and changing one changes the hashes of existing values.
				return h;
			}
			for (int64_t i = 0; i < array.size(); i++) {
				h = murmur3_step32(array[i].hash(), h);
			}
			return murmur3_finalize32(h);
		}
		case PACKED_VECTOR2_ARRAY: {
			const Vector<Vector2> &array = PackedArrayRef<Vector2>::get_array(_data.packed_array);
			// The vectors lie next to each other without gaps, so the array is read as one run of
			// components starting at the first x: 3 vectors are hashed as 6 numbers.
			return array.is_empty() ? HASH_MURMUR3_SEED : _hash_components(&array.ptr()->x, int(array.size() * 2));
		}
		case PACKED_VECTOR3_ARRAY: {
			const Vector<Vector3> &array = PackedArrayRef<Vector3>::get_array(_data.packed_array);
			return array.is_empty() ? HASH_MURMUR3_SEED : _hash_components(&array.ptr()->x, int(array.size() * 3));
		}
		case PACKED_COLOR_ARRAY: {
			const Vector<Color> &array = PackedArrayRef<Color>::get_array(_data.packed_array);
			return array.is_empty() ? HASH_MURMUR3_SEED : _hash_components(&array.ptr()->r, int(array.size() * 4));
		}
		case PACKED_VECTOR4_ARRAY: {
			const Vector<Vector4> &array = PackedArrayRef<Vector4>::get_array(_data.packed_array);
			return array.is_empty() ? HASH_MURMUR3_SEED : _hash_components(&array.ptr()->x, int(array.size() * 4));
		}
		default:
			return 0;
	}
}

/*************************************************************************/
/*  Equality                                                             */
/*************************************************************************/

template <typename T>
static bool _packed_same(const Vector<T> &p_a, const Vector<T> &p_b) {
	// Sizes are compared first, so the loop may index both arrays with one counter. Two empty
	// arrays are equal without their pointers being read.
	if (p_a.size() != p_b.size()) {
		return false;
	}
	const T *a = p_a.ptr();
	const T *b = p_b.ptr();
	for (int64_t i = 0; i < p_a.size(); i++) {
		if constexpr (std::is_floating_point_v<T>) {
			if (!Math::same_value(a[i], b[i])) {
				return false;
			}
		} else {
			if (!a[i].is_same(b[i])) {
				return false;
			}
		}
	}
	return true;
}

bool Variant::_hash_compare(const Variant &p_variant, int p_recursion_count, bool p_semantic_comparison) const {
	if (type != p_variant.type) {
		return false;
	}

	switch (type) {
		case INT:
			return _data._int == p_variant._data._int;
		case FLOAT:
			// Plain == says that a NaN differs from itself, so a NaN key could never be found
			// again. Callers that need such a match ask for the semantic comparison.
			if (p_semantic_comparison) {
				return Math::same_value(_data._float, p_variant._data._float);
			}
			return _data._float == p_variant._data._float;
		case STRING:
			return *_as<String>() == *p_variant._as<String>();
		case STRING_NAME:
			return *_as<StringName>() == *p_variant._as<StringName>(); // The same interned name.
		case VECTOR2I:
			return *_as<Vector2i>() == *p_variant._as<Vector2i>();
		case VECTOR3I:
			return *_as<Vector3i>() == *p_variant._as<Vector3i>();
		case VECTOR4I:
			return *_as<Vector4i>() == *p_variant._as<Vector4i>();
		case RECT2I:
			// Comparing bytes is right for integers only, which have one bit pattern per value;
			// the floating-point Rect2 goes through same_value below.
			return memcmp(_data._mem, p_variant._data._mem, 4 * sizeof(int32_t)) == 0;
		case VECTOR2:
			return _as<Vector2>()->is_same(*p_variant._as<Vector2>());
		case VECTOR3:
			return _as<Vector3>()->is_same(*p_variant._as<Vector3>());
		case VECTOR4:
			return _as<Vector4>()->is_same(*p_variant._as<Vector4>());
		case COLOR:
			return _as<Color>()->is_same(*p_variant._as<Color>());
		case RECT2:
		case PLANE:
		case QUATERNION: {
			const real_t *a = reinterpret_cast<const real_t *>(_data._mem);
			const real_t *b = reinterpret_cast<const real_t *>(p_variant._data._mem);
			for (int i = 0; i < 4; i++) {
				if (!Math::same_value(a[i], b[i])) {
					return false;
				}
			}
			return true;
		}
		case TRANSFORM2D:
		case AABB:
		case BASIS:
		case TRANSFORM3D:
		case PROJECTION: {
			// The component counts match the sizes asserted at the top of this source: 16, 12, 9,
			// and 6 for both TRANSFORM2D and AABB. Too large a count would read beyond the value.
			const int count = type == PROJECTION ? 16 : (type == TRANSFORM3D ? 12 : (type == BASIS ? 9 : 6));
			const real_t *a = static_cast<const real_t *>(_data._ptr);
			const real_t *b = static_cast<const real_t *>(p_variant._data._ptr);
			for (int i = 0; i < count; i++) {
				if (!Math::same_value(a[i], b[i])) {
					return false;
				}
			}
			return true;
		}
		case DICTIONARY:
			// The count grows by one per nesting level, so that the container code can see how
			// deep a comparison has gone, such as between two values that contain themselves.
			return _as<Dictionary>()->recursive_equal(*p_variant._as<Dictionary>(), p_recursion_count + 1);
		case ARRAY:
			return _as<Array>()->recursive_equal(*p_variant._as<Array>(), p_recursion_count + 1);
		case PACKED_FLOAT32_ARRAY:
			return _packed_same(PackedArrayRef<float>::get_array(_data.packed_array), PackedArrayRef<float>::get_array(p_variant._data.packed_array));
		case PACKED_FLOAT64_ARRAY:
			return _packed_same(PackedArrayRef<double>::get_array(_data.packed_array), PackedArrayRef<double>::get_array(p_variant._data.packed_array));
		case PACKED_VECTOR2_ARRAY:
			return _packed_same(PackedArrayRef<Vector2>::get_array(_data.packed_array), PackedArrayRef<Vector2>::get_array(p_variant._data.packed_array));
		case PACKED_VECTOR3_ARRAY:
			return _packed_same(PackedArrayRef<Vector3>::get_array(_data.packed_array), PackedArrayRef<Vector3>::get_array(p_variant._data.packed_array));
		case PACKED_COLOR_ARRAY:
			return _packed_same(PackedArrayRef<Color>::get_array(_data.packed_array), PackedArrayRef<Color>::get_array(p_variant._data.packed_array));
		case PACKED_VECTOR4_ARRAY:
			return _packed_same(PackedArrayRef<Vector4>::get_array(_data.packed_array), PackedArrayRef<Vector4>::get_array(p_variant._data.packed_array));
		default: {
			// NIL, BOOL, NODE_PATH, RID, OBJECT, CALLABLE, SIGNAL and the integer and string
			// packed arrays: the equality of the operator evaluator.
			bool valid = false;
			Variant result;
			evaluate(OP_EQUAL, *this, p_variant, result, valid);
			return result.booleanize();
		}
	}
}

// Asks whether two Variants are the same thing rather than equal. Two Arrays made separately with
// the element 1 are equal under == but not identical, while an Array and its copy share a body and
// are. Types without a shared body fall back to comparing values.
bool Variant::identity_compare(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}
	switch (type) {
		case OBJECT:
			// Compares ids instead of pointers, since a new object may be given the address of a
			// freed one.
			return _get_obj().instance_id == p_variant._get_obj().instance_id;
		case DICTIONARY:
			return _as<Dictionary>()->id() == p_variant._as<Dictionary>()->id();
		case ARRAY:
			return _as<Array>()->id() == p_variant._as<Array>()->id();
		default:
			if (_is_packed_type(type)) {
				return _data.packed_array == p_variant._data.packed_array;
			}
			return hash_compare(p_variant, 0, true);
	}
}

bool Variant::operator==(const Variant &p_variant) const {
	return hash_compare(p_variant, 0, true);
}

// Asks the operator evaluator instead of negating operator==, which compares many types itself in
// _hash_compare(). A change to the rules of one therefore does not carry over to the other.
bool Variant::operator!=(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return true;
	}
	bool valid = false;
	Variant result;
	evaluate(OP_NOT_EQUAL, *this, p_variant, result, valid);
	return result.booleanize();
}

// Values of different types are ordered by type number alone, which lets mixed lists be sorted:
// INT 5 comes before FLOAT 1.0. Only values of one type reach the evaluator.
bool Variant::operator<(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return type < p_variant.type;
	}
	bool valid = false;
	Variant result;
	evaluate(OP_LESS, *this, p_variant, result, valid);
	return result.booleanize();
}

// Handles only pairs of different types, and all pairs but String with StringName are unequal, so
// INT 1 and FLOAT 1.0 stay separate keys. For a map to find one kind of text under the other, both
// must also hash alike.
bool StringLikeVariantComparator::compare_across_types(const Variant &p_lhs, const Variant &p_rhs) {
	// A String and a StringName of the same text are one key.
	if (p_lhs.get_type() == Variant::STRING && p_rhs.get_type() == Variant::STRING_NAME) {
		return *VariantPayload::get<StringName>(&p_rhs) == *VariantPayload::get<String>(&p_lhs);
	}
	if (p_lhs.get_type() == Variant::STRING_NAME && p_rhs.get_type() == Variant::STRING) {
		return *VariantPayload::get<StringName>(&p_lhs) == *VariantPayload::get<String>(&p_rhs);
	}
	return false;
}

// The text of a STRING or STRING_NAME value, without a copy (the empty name has none).
static _FORCE_INLINE_ Span<char32_t> _string_like_text(const Variant &p_variant) {
	// The argument must hold one of the two text types, since anything else would be read as a
	// StringName. The returned span borrows the text, so the Variant must stay unchanged while it
	// is in use.
	if (p_variant.get_type() == Variant::STRING) {
		return VariantPayload::get<String>(&p_variant)->span();
	}
	// The name's own buffer outlives the temporary String that shares it.
	const StringName &name = *VariantPayload::get<StringName>(&p_variant);
	return name.is_empty() ? Span<char32_t>() : name.operator String().span();
}

// Orders String and StringName together by their text, so a list mixing the two sorts as if all
// were strings. Any other mix of types goes by type number, and values of one type go to the
// evaluator.
bool StringLikeVariantOrder::compare(const Variant &p_lhs, const Variant &p_rhs) {
	const Variant::Type type_a = p_lhs.get_type();
	const Variant::Type type_b = p_rhs.get_type();
	const bool text_a = type_a == Variant::STRING || type_a == Variant::STRING_NAME;
	const bool text_b = type_b == Variant::STRING || type_b == Variant::STRING_NAME;
	if (text_a && text_b) {
		// Code point by code point; a text that has ended counts as code point 0.
		const Span<char32_t> a = _string_like_text(p_lhs);
		const Span<char32_t> b = _string_like_text(p_rhs);
		for (uint64_t i = 0;; i++) {
			// This test ends the loop even when both texts are the same. For "ab" and "abc" it
			// fires at index 2, where 0 is compared with the code of c, so the shorter text comes
			// first. For equal texts 0 < 0 is false both ways round, as a sort needs.
			if (i >= a.size() || i >= b.size()) {
				const uint32_t ca = i < a.size() ? uint32_t(a[i]) : 0;
				const uint32_t cb = i < b.size() ? uint32_t(b[i]) : 0;
				return ca < cb;
			}
			if (a[i] != b[i]) {
				return uint32_t(a[i]) < uint32_t(b[i]);
			}
		}
	}
	if (type_a != type_b) {
		return type_a < type_b;
	}
	bool valid = false;
	Variant result;
	Variant::evaluate(Variant::OP_LESS, p_lhs, p_rhs, result, valid);
	return result.booleanize();
}

/*************************************************************************/
/*  Text form                                                            */
/*************************************************************************/

// Containers are written in place into one text; ContainerRepeatGuard keeps shared and
// self-containing ones linear.

namespace {

// Declared ahead because the helpers call each other in a circle: list text calls this one for
// each element, and this one calls _append_text(), which leads back to lists and dictionaries.
void _append_clean_text(String &r_text, const Variant &p_value, int p_recursion_count);

// The quoted, escaped form of a string, name or path inside a container.
void _append_quoted(String &r_text, const char *p_prefix, const String &p_text) {
	r_text += p_prefix;
	r_text += "\"";
	r_text += p_text.c_escape();
	r_text += "\"";
}

// One routine for the ten packed element types and Array: "[" elements ", " "]". Packed
// elements cannot nest, so they keep the count; the caller of an Array passes the count of
// its elements.
template <typename T>
void _append_list_text(String &r_text, const T &p_elements, int p_element_recursion_count) {
	// Writes 1 and 2 as "[1, 2]" and an empty list as "[]". Strings appear quoted, because every
	// element goes through the clean form.
	r_text += "[";
	for (int64_t i = 0; i < int64_t(p_elements.size()); i++) {
		if (i > 0) {
			r_text += ", ";
		}
		// The element is wrapped in a Variant of its own before its text is made, and the size is
		// read again at every step. An object's text may run code that shortens the Array, and the
		// loop then stops at the new end.
		_append_clean_text(r_text, Variant(p_elements[i]), p_element_recursion_count);
	}
	r_text += "]";
}

void _append_array_text(String &r_text, const Array &p_array, int p_recursion_count) {
	// Stops arrays that contain themselves: each level adds one to the count, and past the limit
	// "[...]" is written in place of the contents. The text written so far is kept.
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		_err_print_error("stringify", __FILE__, __LINE__, "Condition \"recursion_count > 100\" is true. Returning: \"[...]\"", "Maximum array recursion reached!");
		r_text += "[...]";
		return;
	}
	// Has to be a named local, so that it lives until the elements are written and its scope
	// covers everything nested inside. The body's id identifies the Array, as two Array objects
	// may share one body.
	const ContainerRepeatGuard guard(ContainerRepeatGuard::TEXT_FORM, reinterpret_cast<const void *>(p_array.id()));
	if (unlikely(guard.is_cut())) {
		// The error is printed for the first cut only, while each cut container still leaves its
		// "[...]" mark in the text.
		if (guard.is_first_repeat_cut()) {
			_err_print_error("stringify", __FILE__, __LINE__, "Condition \"repeated_containers > 262144\" is true. Returning: \"[...]\"", "Maximum array recursion reached!");
		}
		r_text += "[...]";
		return;
	}
	_append_list_text(r_text, p_array, p_recursion_count + 1);
}

// Follows the same two limits as _append_array_text(), with "{ ... }" as the mark. Because the
// braces bring their own spaces, an empty dictionary is written as "{  }" with two spaces between
// them.
void _append_dictionary_text(String &r_text, const Dictionary &p_dictionary, int p_recursion_count) {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		_err_print_error("stringify", __FILE__, __LINE__, "Condition \"recursion_count > 100\" is true. Returning: \"{ ... }\"", "Maximum dictionary recursion reached!");
		r_text += "{ ... }";
		return;
	}
	const ContainerRepeatGuard guard(ContainerRepeatGuard::TEXT_FORM, reinterpret_cast<const void *>(p_dictionary.id()));
	if (unlikely(guard.is_cut())) {
		if (guard.is_first_repeat_cut()) {
			_err_print_error("stringify", __FILE__, __LINE__, "Condition \"repeated_containers > 262144\" is true. Returning: \"{ ... }\"", "Maximum dictionary recursion reached!");
		}
		r_text += "{ ... }";
		return;
	}
	// Entries in iteration (insertion) order, unsorted. They are copied out first: an
	// object's own text may change the dictionary while it is written.
	LocalVector<Variant> entries;
	entries.reserve(uint32_t(p_dictionary.size()) * 2);
	for (const Dictionary::VariantMap::Element &element : p_dictionary) {
		entries.push_back(element.key);
		entries.push_back(element.value);
	}
	r_text += "{ ";
	// Keys sit at even places and their values right after them, hence the step of 2. Two entries
	// a: 1 and b: 2 fill four places and give { "a": 1, "b": 2 }.
	for (uint32_t i = 0; i < entries.size(); i += 2) {
		if (i > 0) {
			r_text += ", ";
		}
		_append_clean_text(r_text, entries[i], p_recursion_count + 1);
		r_text += ": ";
		_append_clean_text(r_text, entries[i + 1], p_recursion_count + 1);
	}
	r_text += " }";
}

// The text of a value, written at the end of `r_text`; containers and packed arrays are
// written in place rather than built as separate texts and joined.
void _append_text(String &r_text, const Variant &p_value, int p_recursion_count) {
	// Works as a pair with Variant::stringify(): containers and packed arrays are written here,
	// and everything else is passed on to stringify(), which sends exactly the container types
	// back. A container type listed there but not here would make the two call each other without
	// end.
	switch (p_value.get_type()) {
		case Variant::ARRAY:
			_append_array_text(r_text, p_value, p_recursion_count);
			return;
		case Variant::DICTIONARY:
			_append_dictionary_text(r_text, p_value, p_recursion_count);
			return;
		case Variant::PACKED_BYTE_ARRAY:
			_append_list_text(r_text, PackedByteArray(p_value), p_recursion_count);
			return;
		case Variant::PACKED_INT32_ARRAY:
			_append_list_text(r_text, PackedInt32Array(p_value), p_recursion_count);
			return;
		case Variant::PACKED_INT64_ARRAY:
			_append_list_text(r_text, PackedInt64Array(p_value), p_recursion_count);
			return;
		case Variant::PACKED_FLOAT32_ARRAY:
			_append_list_text(r_text, PackedFloat32Array(p_value), p_recursion_count);
			return;
		case Variant::PACKED_FLOAT64_ARRAY:
			_append_list_text(r_text, PackedFloat64Array(p_value), p_recursion_count);
			return;
		case Variant::PACKED_STRING_ARRAY:
			_append_list_text(r_text, PackedStringArray(p_value), p_recursion_count);
			return;
		case Variant::PACKED_VECTOR2_ARRAY:
			_append_list_text(r_text, PackedVector2Array(p_value), p_recursion_count);
			return;
		case Variant::PACKED_VECTOR3_ARRAY:
			_append_list_text(r_text, PackedVector3Array(p_value), p_recursion_count);
			return;
		case Variant::PACKED_COLOR_ARRAY:
			_append_list_text(r_text, PackedColorArray(p_value), p_recursion_count);
			return;
		case Variant::PACKED_VECTOR4_ARRAY:
			_append_list_text(r_text, PackedVector4Array(p_value), p_recursion_count);
			return;
		default:
			r_text += p_value.stringify(p_recursion_count);
			return;
	}
}

// The form used inside containers, where text has to be told apart from other values: a String
// becomes "a", a StringName &"a" and a NodePath ^"a". Outside containers stringify() returns the
// bare text.
void _append_clean_text(String &r_text, const Variant &p_value, int p_recursion_count) {
	switch (p_value.get_type()) {
		case Variant::STRING:
			_append_quoted(r_text, "", p_value.stringify(p_recursion_count));
			return;
		case Variant::STRING_NAME:
			_append_quoted(r_text, "&", p_value.stringify(p_recursion_count));
			return;
		case Variant::NODE_PATH:
			_append_quoted(r_text, "^", p_value.stringify(p_recursion_count));
			return;
		default:
			_append_text(r_text, p_value, p_recursion_count);
			return;
	}
}

String _object_text(const Variant::ObjData &p_obj) {
	if (p_obj.instance == nullptr) {
		return "<Object#null>";
	}
	// A counted object is kept alive by this Variant; any other one may have been freed.
	Object *object = p_obj.instance_id.is_ref_counted() ? p_obj.instance : ObjectDB::get_instance(p_obj.instance_id);
	if (object == nullptr) {
		return "<Freed Object>";
	}
	// This may run the object's own code, which can change any container being written at that
	// moment. That is why the dictionary writer works from copies of its entries.
	return object->to_string();
}

} // namespace

String stringify_variant_clean(const Variant &p_variant, int p_recursion_count) {
	String text;
	_append_clean_text(text, p_variant, p_recursion_count);
	return text;
}

// The recursion count is passed through to nested containers, so a caller already inside a
// container should hand on its own depth rather than start again at 0. A String is returned as it
// is, without quotes or escapes.
String Variant::stringify(int p_recursion_count) const {
	switch (type) {
		case NIL:
			return "<null>";
		case BOOL:
			return _data._bool ? "true" : "false";
		case INT:
			return itos(_data._int);
		case FLOAT:
			return String::num_real(_data._float, true);
		case STRING:
			return *_as<String>();
		case VECTOR2:
			return *_as<Vector2>();
		case VECTOR2I:
			return *_as<Vector2i>();
		case RECT2:
			return *_as<Rect2>();
		case RECT2I:
			return *_as<Rect2i>();
		case VECTOR3:
			return *_as<Vector3>();
		case VECTOR3I:
			return *_as<Vector3i>();
		case TRANSFORM2D:
			return *_data._transform2d;
		case VECTOR4:
			return *_as<Vector4>();
		case VECTOR4I:
			return *_as<Vector4i>();
		case PLANE:
			return *_as<Plane>();
		case QUATERNION:
			return *_as<Quaternion>();
		case AABB:
			return *_data._aabb;
		case BASIS:
			return *_data._basis;
		case TRANSFORM3D:
			return *_data._transform3d;
		case PROJECTION:
			return *_data._projection;
		case COLOR:
			return *_as<Color>();
		case STRING_NAME:
			return *_as<StringName>();
		case NODE_PATH:
			return *_as<NodePath>();
		case RID:
			return "RID(" + uitos(_as<::RID>()->get_id()) + ")";
		case OBJECT:
			return _object_text(_get_obj());
		case CALLABLE:
			return *_as<Callable>();
		case SIGNAL:
			return *_as<Signal>();
		case DICTIONARY:
		case ARRAY:
		case PACKED_BYTE_ARRAY:
		case PACKED_INT32_ARRAY:
		case PACKED_INT64_ARRAY:
		case PACKED_FLOAT32_ARRAY:
		case PACKED_FLOAT64_ARRAY:
		case PACKED_STRING_ARRAY:
		case PACKED_VECTOR2_ARRAY:
		case PACKED_VECTOR3_ARRAY:
		case PACKED_COLOR_ARRAY:
		case PACKED_VECTOR4_ARRAY: {
			String text;
			_append_text(text, *this, p_recursion_count);
			return text;
		}
		default:
			// Every type in the name table has a case above, so this line is reached only by a
			// type added without one, or by a number outside the enum, which gives "<>".
			return "<" + get_type_name(type) + ">";
	}
}

// Uses the Variant text writer rather than stringify(), so changes to the helpers above do not
// affect this form.
String Variant::get_construct_string() const {
	String text;
	VariantWriter::write_to_string(*this, text, nullptr, nullptr, true);
	return text;
}

String Variant::to_json_string() const {
	return JSON::stringify(*this, "", true, false);
}

/*************************************************************************/
/*  Message formatting                                                   */
/*************************************************************************/

void _vformat_report_error(const String &p_format, const String &p_error) {
	// Only reports. The message says that an empty String is returned, but returning it is left to
	// the caller. The function name is given as fixed text, so the report names vformat and not
	// this helper.
	_err_print_error("vformat", __FILE__, __LINE__, "Condition \"error\" is true. Returning: String()", "Formatting error in string \"" + p_format + "\": " + p_error + ".");
}
