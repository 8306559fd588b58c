#pragma once

// Variant: the tagged value every layer passes around (script values, properties, arguments,
// container elements). 24 bytes: a 32-bit type tag and 16 bytes of payload. Values of up to 16
// bytes live inline; the five large math types live in blocks of three paged pools; strings,
// names, paths, arrays, dictionaries, callables and packed-array holders are counted bodies
// shared between copies. A nil Variant is all zero bytes.
// Counts are atomic: copies of one Variant may be made and dropped on any thread, but one
// Variant must not be written while another thread uses it.
//
//   Variant v = 42;             // INT
//   v = "text";                 // STRING (Latin-1 C string)
//   int64_t n = v;              // conversions never fail: STRING goes through String::to_int
//   String s = v.stringify();   // the text form printing shows

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/math/plane.h"
#include "core/math/projection.h"
#include "core/math/quaternion.h"
#include "core/math/rect2.h"
#include "core/math/rect2i.h"
#include "core/math/transform_2d.h"
#include "core/math/transform_3d.h"
#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/math/vector3.h"
#include "core/math/vector3i.h"
#include "core/math/vector4.h"
#include "core/math/vector4i.h"
#include "core/object/object_id.h"
#include "core/string/node_path.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/paged_allocator.h"
#include "core/templates/rid.h"
#include "core/templates/safe_refcount.h"
#include "core/templates/vector.h"
#include "core/variant/callable.h"

class Array;
enum ResourceDeepDuplicateMode : int32_t;
class Callable;
class Dictionary;
class Object;
class Signal;
struct Face3;
struct MethodInfo;
class DefaultAllocator;
template <typename T, typename A>
class List;
struct IPAddress;
struct MethodInfo;
struct PropertyInfo;
class DefaultAllocator;
template <typename T, typename A>
class List;

typedef Vector<uint8_t> PackedByteArray;
typedef Vector<int32_t> PackedInt32Array;
typedef Vector<int64_t> PackedInt64Array;
typedef Vector<float> PackedFloat32Array;
typedef Vector<double> PackedFloat64Array;
typedef Vector<real_t> PackedRealArray;
typedef Vector<String> PackedStringArray;
typedef Vector<Vector2> PackedVector2Array;
typedef Vector<Vector3> PackedVector3Array;
typedef Vector<Color> PackedColorArray;
typedef Vector<Vector4> PackedVector4Array;

class Variant {
public:
	/// The type numbers are part of the stored and script-visible formats: never reorder.
	enum Type : int32_t {
		NIL,

		// Atomic types.
		BOOL,
		INT,
		FLOAT,
		STRING,

		// Math types.
		VECTOR2,
		VECTOR2I,
		RECT2,
		RECT2I,
		VECTOR3,
		VECTOR3I,
		TRANSFORM2D,
		VECTOR4,
		VECTOR4I,
		PLANE,
		QUATERNION,
		AABB,
		BASIS,
		TRANSFORM3D,
		PROJECTION,

		// Miscellaneous types.
		COLOR,
		STRING_NAME,
		NODE_PATH,
		RID,
		OBJECT,
		CALLABLE,
		SIGNAL,
		DICTIONARY,
		ARRAY,

		// Typed arrays.
		PACKED_BYTE_ARRAY,
		PACKED_INT32_ARRAY,
		PACKED_INT64_ARRAY,
		PACKED_FLOAT32_ARRAY,
		PACKED_FLOAT64_ARRAY,
		PACKED_STRING_ARRAY,
		PACKED_VECTOR2_ARRAY,
		PACKED_VECTOR3_ARRAY,
		PACKED_COLOR_ARRAY,
		PACKED_VECTOR4_ARRAY,

		VARIANT_MAX
	};

	/// Nesting depth at which hashing, comparison and the text form of containers stop.
	static constexpr int MAX_RECURSION_DEPTH = 100;

	/// The payload of an OBJECT value. Bit 63 of the id marks a counted object, on which this
	/// payload holds one reference. `instance` may dangle once a non-counted object is freed,
	/// which is why every use resolves `instance_id` through ObjectDB first.
	struct ObjData {
		ObjectID instance_id;
		Object *instance = nullptr;

		/// Becomes a copy of another payload (taking a count on a counted object, releasing
		/// the old one); nothing when both name the same id.
		void ref(const ObjData &p_from);
		/// Holds the object (init_ref for a counted one); null clears.
		void ref_pointer(Object *p_object);
		/// Releases a counted object and clears both fields.
		void unref();
	};

	/// The shared holder of a packed array. Copies of a packed-array Variant share one holder;
	/// the last one to go frees it.
	struct PackedArrayRefBase {
		SafeRefCount refcount;

		/// Takes one more share; false when the holder is already being released.
		_FORCE_INLINE_ bool reference() { return refcount.ref(); }
		/// Drops one share, freeing the holder with the last.
		static void release(PackedArrayRefBase *p_ref);

		PackedArrayRefBase() { refcount.init(); }
		virtual ~PackedArrayRefBase() {}
	};

	template <typename T>
	struct PackedArrayRef : public PackedArrayRefBase {
		Vector<T> array;

		static PackedArrayRef<T> *create(const Vector<T> &p_from = Vector<T>());
		static _FORCE_INLINE_ const Vector<T> &get_array(const PackedArrayRefBase *p_base) {
			return static_cast<const PackedArrayRef<T> *>(p_base)->array;
		}
		static _FORCE_INLINE_ Vector<T> *get_array_ptr(PackedArrayRefBase *p_base) {
			return &static_cast<PackedArrayRef<T> *>(p_base)->array;
		}
	};

	/// The paged pools of the out-of-line math values, one block per value, 4096 blocks a page.
	struct Pools {
		union BucketSmall {
			BucketSmall() {}
			~BucketSmall() {}
			Transform2D _transform2d;
			::AABB _aabb;
			real_t _components[6]; // Either value's floats in storage order.
		};
		union BucketMedium {
			BucketMedium() {}
			~BucketMedium() {}
			Basis _basis;
			Transform3D _transform3d;
			real_t _components[12]; // Either value's floats in storage order.
		};
		union BucketLarge {
			BucketLarge() {}
			~BucketLarge() {}
			Projection _projection;
			real_t _components[16]; // Its floats, column by column.
		};

		static PagedAllocator<BucketSmall, true> _bucket_small;
		static PagedAllocator<BucketMedium, true> _bucket_medium;
		static PagedAllocator<BucketLarge, true> _bucket_large;
	};

	// ---- Registration (variant.cpp) ----------------------------------------

	/// Registers the per-type operation tables (operators, built-in methods, members,
	/// constructors, destructors, utility functions) and the type-name lookup; once, at the
	/// start of the core types' registration, before any other thread uses Variants.
	static void register_types();
	/// Clears the tables in the same order (constructors have nothing to clear).
	static void unregister_types();

	// ---- Type and lifecycle (variant.cpp) ----------------------------------

	_FORCE_INLINE_ Type get_type() const { return type; }
	/// The type's display name ("Nil", "int", "PackedByteArray", ...); "" outside 0 to 38.
	static String get_type_name(Variant::Type p_type);
	/// The type named exactly (case-sensitive) by the text; VARIANT_MAX for any other text.
	static Type get_type_by_name(const String &p_type_name);
	/// True for OBJECT, DICTIONARY and ARRAY: copies see each other's changes.
	static bool is_type_shared(Variant::Type p_type);
	bool is_shared() const { return is_type_shared(type); }

	/// False only for an OBJECT value that holds an object pointer.
	bool is_null() const;
	/// An OBJECT value holding a counted object.
	bool is_ref_counted() const;
	/// The zero test behind the boolean conversion (a freed object counts as zero).
	bool is_zero() const;
	/// Replaces the value by the zero value of its own type (a new empty container, not the
	/// old one emptied).
	void zero();

	/// The held object looked up in ObjectDB by its id (never the stored pointer); null for
	/// a freed object and for every other type.
	Object *get_validated_object() const;
	/// As above; `r_previously_freed` is true exactly when the value held an object that has
	/// since been freed.
	Object *get_validated_object_with_check(bool &r_previously_freed) const;

	/// Releases the value and becomes NIL.
	_FORCE_INLINE_ void clear() {
		if (unlikely(clear_required[type])) {
			_clear_internal();
		}
		type = NIL;
	}

	// ---- Construction ------------------------------------------------------

	/// NIL, all 24 bytes zero (the padding after the type as well).
	_FORCE_INLINE_ Variant() {}
	_FORCE_INLINE_ ~Variant() {
		if (unlikely(clear_required[type])) {
			_clear_internal();
		}
	}
	Variant(const Variant &p_variant) { reference(p_variant); }
	_FORCE_INLINE_ Variant(Variant &&p_variant) {
		type = p_variant.type;
		_data = p_variant._data;
		p_variant.type = NIL;
	}

	Variant(bool p_bool);
	Variant(signed char p_char);
	Variant(unsigned char p_char);
	Variant(short p_short);
	Variant(unsigned short p_short);
	Variant(int p_int);
	Variant(unsigned int p_int);
	Variant(long p_long);
	Variant(unsigned long p_long);
	Variant(long long p_int);
	/// The 64-bit pattern as is: values from 2^63 upward read back negative.
	Variant(unsigned long long p_int);
	/// An INT holding the id's bits; no object is referenced.
	Variant(ObjectID p_id);
	Variant(float p_float);
	Variant(double p_double);
	Variant(const String &p_string);
	/// Bytes up to the terminating 0, each one Latin-1 code point; null gives "".
	Variant(const char *p_cstring);
	Variant(const char32_t *p_wstring);
	/// Shares the interned name.
	Variant(const StringName &p_string_name);
	Variant(const NodePath &p_node_path);
	Variant(const Vector2 &p_vector2);
	Variant(const Vector2i &p_vector2i);
	Variant(const Vector3 &p_vector3);
	Variant(const Vector3i &p_vector3i);
	Variant(const Vector4 &p_vector4);
	Variant(const Vector4i &p_vector4i);
	Variant(const Rect2 &p_rect2);
	Variant(const Rect2i &p_rect2i);
	Variant(const Plane &p_plane);
	Variant(const Quaternion &p_quaternion);
	Variant(const Color &p_color);
	// The five large math values each take a block of their pool.
	Variant(const Transform2D &p_transform2d);
	Variant(const ::AABB &p_aabb);
	Variant(const Basis &p_basis);
	Variant(const Transform3D &p_transform3d);
	Variant(const Projection &p_projection);
	Variant(const ::RID &p_rid);
	/// An OBJECT value; a null pointer gives an OBJECT that holds no object.
	Variant(const Object *p_object);
	Variant(const Callable &p_callable);
	Variant(const Signal &p_signal);
	Variant(const Dictionary &p_dictionary);
	Variant(const Array &p_array);
	/// A new untyped ARRAY of copies of the elements.
	Variant(const Vector<Variant> &p_array);
	/// A new untyped ARRAY of PLANE values.
	Variant(const Vector<Plane> &p_planes);
	/// A PACKED_VECTOR3_ARRAY of the faces' vertices, three a face, in order.
	Variant(const Vector<Face3> &p_faces);
	/// A new holder sharing the vector's buffer.
	Variant(const PackedByteArray &p_byte_array);
	Variant(const PackedInt32Array &p_int32_array);
	Variant(const PackedInt64Array &p_int64_array);
	Variant(const PackedFloat32Array &p_float32_array);
	Variant(const PackedFloat64Array &p_float64_array);
	Variant(const PackedStringArray &p_string_array);
	Variant(const PackedVector2Array &p_vector2_array);
	Variant(const PackedVector3Array &p_vector3_array);
	Variant(const PackedColorArray &p_color_array);
	Variant(const PackedVector4Array &p_vector4_array);
	/// A PACKED_STRING_ARRAY of the names' texts.
	Variant(const Vector<StringName> &p_names);
	/// A STRING of the address's text form ("" when invalid, "*" for the wildcard).
	Variant(const IPAddress &p_address);

	/// Self-assignment changes nothing; equal types reuse the payload.
	Variant &operator=(const Variant &p_variant);
	/// Takes the source's payload and leaves it NIL. Moving a Variant into itself keeps it.
	Variant &operator=(Variant &&p_variant);

	// ---- Construction by type (variant_construct*.cpp) ---------------------
	// Every type has an ordered list of constructors (index 0 takes no argument), each in
	// three forms: the general one on Variants (converts its arguments, reports through the
	// call error), the validated one (each argument holds exactly its registered type) and
	// the raw one on bare values in the pointer-call encoding (an int is 64-bit, a float a
	// double, an OBJECT argument a pointer to an object pointer). The lists are filled by
	// `register_types` and only read afterwards, from any thread.

	/// The validated form: `r_base` may hold anything; the arguments hold the registered types.
	typedef void (*ValidatedConstructor)(Variant *r_base, const Variant **p_args);
	/// The raw form: `p_base` is uninitialised storage of the constructed type.
	typedef void (*PTRConstructor)(void *p_base, const void **p_args);

	/// Runs the first constructor of the type whose argument count is `p_argcount` and whose
	/// registered argument types accept the arguments' types under `can_convert_strict` (no
	/// best match: registration order decides). No constructor fits: CALL_METHOD_NOT_FOUND,
	/// `r_base` untouched. A type out of range is reported and changes nothing. Callers clear
	/// `r_error` first: a constructor that succeeds may leave it untouched. `r_base` must not
	/// be one of the arguments.
	static void construct(Variant::Type p_type, Variant &r_base, const Variant **p_args, int p_argcount, Callable::CallError &r_error);

	// Queries by type and constructor index. A type or index out of range is reported and
	// gives -1, null, VARIANT_MAX or an empty result.
	static int get_constructor_count(Variant::Type p_type);
	static ValidatedConstructor get_validated_constructor(Variant::Type p_type, int p_constructor);
	static PTRConstructor get_ptr_constructor(Variant::Type p_type, int p_constructor);
	static int get_constructor_argument_count(Variant::Type p_type, int p_constructor);
	/// The registered type of the argument; the argument index is not checked (past the
	/// arguments most constructors answer NIL).
	static Variant::Type get_constructor_argument_type(Variant::Type p_type, int p_constructor, int p_argument);
	/// The argument's name; "" (reported) for an index out of range.
	static String get_constructor_argument_name(Variant::Type p_type, int p_constructor, int p_argument);
	/// Appends one description per constructor, named after the type and returning it.
	static void get_constructor_list(Variant::Type p_type, List<MethodInfo, DefaultAllocator> *r_list);

	// ---- Destruction of raw values (variant_destruct.cpp) -------------------

	/// Releases what a raw value of the type owns (its counted buffer, name, container) and
	/// leaves it empty; the memory holding it stays the caller's.
	typedef void (*PointerDestructor)(void *p_base);
	/// Null for the types whose raw values own nothing (numbers, math types, RID, OBJECT).
	static PointerDestructor get_ptr_destructor(Variant::Type p_type);

	// ---- Named members (variant_setget*.cpp) --------------------------------
	// The math types expose named members (x of a Vector2, end of a Rect2, h of a Color) in
	// three forms: checked on Variants (converts a number, refuses another type through
	// `r_valid`), validated (base and value hold exactly the types; a getter's output already
	// holds the member type) and raw. Filled by `register_types`, emptied by
	// `unregister_types`.

	/// The checked forms, reached only through `set_named` and `get_named`.
	typedef void (*MemberCheckedSetter)(Variant *p_base, const Variant *p_value, bool &r_valid);
	typedef void (*MemberCheckedGetter)(const Variant *p_base, Variant *r_value);
	typedef void (*MemberValidatedSetter)(Variant *p_base, const Variant *p_value);
	typedef void (*MemberValidatedGetter)(const Variant *p_base, Variant *r_value);
	/// Raw forms: a float member as a double, an int member as a 64-bit integer.
	typedef void (*MemberPtrSetter)(void *p_base, const void *p_value);
	typedef void (*MemberPtrGetter)(const void *p_base, void *r_value);

	static bool has_member(Variant::Type p_type, const StringName &p_member);
	/// NIL for an unknown member; VARIANT_MAX (reported) for a type out of range.
	static Variant::Type get_member_type(Variant::Type p_type, const StringName &p_member);
	/// Appends the type's member names in registration order.
	static void get_member_list(Variant::Type p_type, List<StringName, DefaultAllocator> *r_members);
	static MemberValidatedSetter get_member_validated_setter(Variant::Type p_type, const StringName &p_member);
	static MemberValidatedGetter get_member_validated_getter(Variant::Type p_type, const StringName &p_member);
	static MemberPtrSetter get_member_ptr_setter(Variant::Type p_type, const StringName &p_member);
	static MemberPtrGetter get_member_ptr_getter(Variant::Type p_type, const StringName &p_member);

	/// Writes a member, a dictionary entry (under the name as a StringName key) or an object
	/// property; `r_valid` tells whether it was written (never a built-in method).
	void set_named(const StringName &p_member, const Variant &p_value, bool &r_valid);
	/// Reads a member, a dictionary entry, an object property ("Instance base is null." with
	/// `r_valid` false for a freed object) or a built-in method as a Callable bound to a copy
	/// of the value; members come before methods.
	Variant get_named(const StringName &p_member, bool &r_valid) const;

	// ---- Indexed elements (variant_setget_indexed.cpp) ----------------------
	// Components, columns, characters and elements by integer index. Sequences (String,
	// Array, packed arrays) count a negative index from the end; fixed-size values refuse
	// it; a Dictionary takes the index as an INT key. An index out of bounds sets `r_oob`
	// (and `r_valid` false) and touches nothing.

	/// The checked forms, reached only through `set_indexed` and `get_indexed`.
	typedef void (*IndexedCheckedSetter)(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_valid, bool *r_oob);
	typedef void (*IndexedCheckedGetter)(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob);
	typedef void (*IndexedValidatedSetter)(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_oob);
	/// The checked getter serves as validated getter: it sets the output's type.
	typedef void (*IndexedValidatedGetter)(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob);
	/// Raw forms: the caller guarantees an index in range (one outside is reported and skipped).
	typedef void (*IndexedPtrSetter)(void *p_base, int64_t p_index, const void *p_value);
	typedef void (*IndexedPtrGetter)(const void *p_base, int64_t p_index, void *r_value);

	/// NIL for ARRAY, DICTIONARY and the types without indexed access.
	static Variant::Type get_indexed_element_type(Variant::Type p_type);
	static IndexedValidatedSetter get_member_validated_indexed_setter(Variant::Type p_type);
	static IndexedValidatedGetter get_member_validated_indexed_getter(Variant::Type p_type);
	static IndexedPtrSetter get_member_ptr_indexed_setter(Variant::Type p_type);
	static IndexedPtrGetter get_member_ptr_indexed_getter(Variant::Type p_type);

	/// Both flags false for a type without indexed access.
	void set_indexed(int64_t p_index, const Variant &p_value, bool &r_valid, bool &r_oob);
	Variant get_indexed(int64_t p_index, bool &r_valid, bool &r_oob) const;

	// ---- Keyed access, generic access, property lists (variant_setget_keyed.cpp) ----------
	// A Dictionary by any key, an Object by property name (STRING or STRING_NAME keys).

	typedef void (*KeyedSetter)(Variant *p_base, const Variant *p_key, const Variant *p_value, bool *r_valid);
	typedef void (*KeyedGetter)(const Variant *p_base, const Variant *p_key, Variant *r_value, bool *r_valid);
	typedef bool (*KeyedChecker)(const Variant *p_base, const Variant *p_key, bool *r_valid);
	/// Raw forms: the key and value are Variants; the base a Dictionary or a pointer to an
	/// object pointer.
	typedef void (*KeyedPtrSetter)(void *p_base, const void *p_key, const void *p_value);
	typedef void (*KeyedPtrGetter)(const void *p_base, const void *p_key, void *r_value);
	typedef uint32_t (*KeyedPtrChecker)(const void *p_base, const void *p_key);

	static KeyedSetter get_member_validated_keyed_setter(Variant::Type p_type);
	static KeyedGetter get_member_validated_keyed_getter(Variant::Type p_type);
	static KeyedPtrSetter get_member_ptr_keyed_setter(Variant::Type p_type);
	static KeyedPtrGetter get_member_ptr_keyed_getter(Variant::Type p_type);
	static KeyedPtrChecker get_member_ptr_keyed_checker(Variant::Type p_type);

	void set_keyed(const Variant &p_key, const Variant &p_value, bool &r_valid);
	Variant get_keyed(const Variant &p_key, bool &r_valid) const;
	/// Whether the key is present; `r_valid` false for a type without keyed access.
	bool has_key(const Variant &p_key, bool &r_valid) const;

	/// What failed in `set`: the keyed access, the named access or an index out of bounds.
	enum VariantSetError : int32_t {
		SET_ERROR_NONE,
		SET_ERROR_KEYED,
		SET_ERROR_NAMED,
		SET_ERROR_INDEXED,
	};
	enum VariantGetError : int32_t {
		GET_ERROR_NONE,
		GET_ERROR_KEYED,
		GET_ERROR_NAMED,
		GET_ERROR_INDEXED,
	};

	/// A subscript of any key: keyed for a Dictionary or an Object, named for a text key,
	/// indexed for an INT or FLOAT key (truncated); any other key does nothing.
	void set(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr, VariantSetError *r_error = nullptr);
	Variant get(const Variant &p_key, bool *r_valid = nullptr, VariantGetError *r_error = nullptr) const;
	/// Appends the value's properties: an object's, a dictionary's text keys, a math type's
	/// members.
	void get_property_list(List<PropertyInfo, DefaultAllocator> *r_list) const;

	// ---- Iteration (variant_iterate.cpp) -----------------------------------
	// What a `for` loop walks: the ints below a count, ranges given as vectors, the
	// characters of a String, the keys of a Dictionary, the elements of an Array or packed
	// array, or what an Object's "_iter_*" methods produce. The whole state is in `r_iter`,
	// which starts NIL. `r_valid` false means the value cannot be iterated.

	bool iter_init(Variant &r_iter, bool &r_valid) const;
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	Variant iter_get(const Variant &p_iter, bool &r_valid) const;

	// ---- Conversions (variant_convert.cpp) ---------------------------------
	// Never fail: a source type a conversion does not accept gives the target's zero value.

	/// Whether a value of one type may be converted to another at all (a policy of its own: the
	/// operators below accept more). Anything converts to NIL and to STRING except an OBJECT;
	/// NIL converts only to OBJECT.
	static bool can_convert(Variant::Type p_type_from, Variant::Type p_type_to);
	/// As `can_convert`, but numbers and text stay apart: STRING accepts only the two name
	/// types, and BOOL, INT and FLOAT do not accept STRING.
	static bool can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to);

	/// `!is_zero()`.
	operator bool() const;
	operator signed char() const;
	operator unsigned char() const;
	operator short() const;
	operator unsigned short() const;
	/// INT keeps its low 32 bits; FLOAT truncates; STRING through `String::to_int`.
	operator int() const;
	operator unsigned int() const;
	operator long() const;
	operator unsigned long() const;
	/// BOOL 0 or 1; INT its value; FLOAT truncated toward zero; STRING `String::to_int`.
	operator long long() const;
	operator unsigned long long() const;
	operator char32_t() const;
	/// OBJECT its stored id; INT its bits; else the null id.
	operator ObjectID() const;
	operator float() const;
	/// BOOL 0 or 1; INT converted; FLOAT its value; STRING `String::to_float`.
	operator double() const;
	/// The text form (`stringify` at depth 0).
	operator String() const;
	/// STRING interned, STRING_NAME itself; the empty name for every other type.
	operator StringName() const;
	/// STRING parsed, NODE_PATH itself; the empty path for every other type (names included).
	operator NodePath() const;
	operator Vector2() const;
	operator Vector2i() const;
	operator Vector3() const;
	operator Vector3i() const;
	/// From any of the six vector types (integer components converted); else zero.
	operator Vector4() const;
	operator Vector4i() const;
	operator Rect2() const;
	operator Rect2i() const;
	/// Only PLANE converts; else the all-zero plane.
	operator Plane() const;
	/// Only AABB converts; else the zero box.
	operator ::AABB() const;
	// The transforms convert among themselves (a Quaternion through its rotation basis);
	// every other type gives the identity.
	operator Transform2D() const;
	operator Quaternion() const;
	operator Basis() const;
	operator Transform3D() const;
	operator Projection() const;
	operator Color() const;
	operator ::RID() const;
	/// The held object; null once a non-counted object has been freed (its id is looked up in
	/// ObjectDB; a counted object is kept alive by the value itself).
	operator Object *() const;
	/// The held dictionary (shared); a new empty one for every other type.
	operator Dictionary() const;
	/// The held array (shared); a packed array rebuilt into a new array of its elements; a new
	/// empty one for every other type.
	operator Array() const;
	/// The held callable (shared); the null callable for every other type.
	operator Callable() const;
	/// The held signal; the null signal for every other type.
	operator Signal() const;
	/// A byte, integer or float packed array of exactly four numbers gives that IPv4 address
	/// (each number's low 8 bits); every other value is parsed from its text form.
	operator IPAddress() const;
	// The eleven array types (ARRAY and the packed arrays) convert into one another: the same
	// type is shared, any other array type is rebuilt element by element (an element that does
	// not convert becomes the target element's zero value), and every other type gives an empty
	// result.
	operator PackedByteArray() const;
	operator PackedInt32Array() const;
	operator PackedInt64Array() const;
	operator PackedFloat32Array() const;
	operator PackedFloat64Array() const;
	operator PackedStringArray() const;
	operator PackedVector2Array() const;
	operator PackedVector3Array() const;
	operator PackedColorArray() const;
	operator PackedVector4Array() const;
	// Vectors of non-packed elements, read through the Array (or, for names, the
	// PackedStringArray) form of the value.
	operator Vector<::RID>() const;
	operator Vector<Plane>() const;
	operator Vector<Variant>() const;
	operator Vector<StringName>() const;

	// ---- Duplication (variant_duplicate.cpp) --------------------------------

	/// `recursive_duplicate` with resources shared, from depth 0.
	Variant duplicate(bool p_deep = false) const;
	/// A copy that does not share what the value's own copies would: Arrays and Dictionaries
	/// through their duplication (same arguments, depth passed on), packed arrays as new
	/// arrays; a resource through the resource system's duplication when the mode asks for it
	/// or the resource itself is the value (depth 0); every other value as a plain copy.
	Variant recursive_duplicate(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const;

	// ---- Hashing and equality (variant.cpp) --------------------------------

	/// `recursive_hash(0)`: equal for values that `hash_compare` (semantic) calls equal. Floats
	/// are canonicalised first, so both zeros hash alike and so do all NaNs, in every type.
	/// Inline for the common keys of Variant-keyed maps, ints and strings.
	_FORCE_INLINE_ uint32_t hash() const {
		if (type == INT) {
			return hash_u64_to_u32(uint64_t(_data._int));
		}
		return type == STRING ? _as<String>()->hash() : recursive_hash(0);
	}
	/// Containers add one to the depth for their elements and stop above the limit.
	uint32_t recursive_hash(int p_recursion_count) const;
	/// Same type and equal value; no conversion between types (INT 1 is not FLOAT 1.0). With
	/// semantic comparison two NaN floats are equal; the float math types and the float and
	/// vector packed arrays always count a NaN component equal to a NaN. Types without a rule
	/// of their own use the `OP_EQUAL` evaluator.
	_FORCE_INLINE_ bool hash_compare(const Variant &p_variant, int p_recursion_count = 0, bool p_semantic_comparison = true) const {
		if (type == INT && p_variant.type == INT) {
			return _data._int == p_variant._data._int; // The common key, without a call.
		}
		return _hash_compare(p_variant, p_recursion_count, p_semantic_comparison);
	}
	/// As `hash_compare`, except that objects compare by id, and containers and packed arrays
	/// by shared body.
	bool identity_compare(const Variant &p_variant) const;
	/// `hash_compare` with semantic comparison.
	bool operator==(const Variant &p_variant) const;
	/// True when the types differ; otherwise the `OP_NOT_EQUAL` evaluator (two NaNs differ).
	bool operator!=(const Variant &p_variant) const;
	/// By type number when the types differ; otherwise the `OP_LESS` evaluator, false where
	/// the type has none.
	bool operator<(const Variant &p_variant) const;

	// ---- Operators (variant_op.cpp) ----------------------------------------
	// One table cell per operator, left type and right type, filled once by
	// `register_types` and only read afterwards (from any thread, without locks). A pair
	// without a cell is an invalid operation.
	//
	//   bool valid = false;
	//   Variant result;
	//   Variant::evaluate(Variant::OP_ADD, a, b, result, valid);

	/// The operators; the numbers are script-visible: never reorder. Unary operators take a
	/// NIL right operand. For `OP_IN` the left operand is sought in the right one.
	enum Operator : int32_t {
		// Comparison.
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,

		// Mathematic.
		OP_ADD,
		OP_SUBTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE,
		OP_POSITIVE,
		OP_MODULE,
		OP_POWER,

		// Bitwise.
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,

		// Logic.
		OP_AND,
		OP_OR,
		OP_XOR,
		OP_NOT,

		// Containment.
		OP_IN,

		OP_MAX
	};

	/// The validated form of a cell: both operands hold the cell's types and the result
	/// already holds its return type, whose value is written in place.
	typedef void (*ValidatedOperatorEvaluator)(const Variant *p_left, const Variant *p_right, Variant *r_ret);
	/// The raw form of a cell, on bare values (an OBJECT operand is a pointer to an object
	/// pointer); the result is a constructed value of the return type.
	typedef void (*PTROperatorEvaluator)(const void *p_left, const void *p_right, void *r_ret);

	/// Applies the operator. A pair without a cell sets `r_valid` false and `r_ret` NIL,
	/// printing nothing; an evaluator that refuses its operands sets `r_valid` false and
	/// leaves a message String. An operator or type out of range is reported and leaves both
	/// untouched. `r_ret` may be one of the operands.
	static void evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
	/// The cell's return type; NIL for a pair without a cell.
	static Type get_operator_return_type(Operator p_operator, Type p_type_a, Type p_type_b);
	/// The cell's validated form; null for a pair without a cell.
	static ValidatedOperatorEvaluator get_validated_operator_evaluator(Operator p_operator, Type p_type_a, Type p_type_b);
	/// The cell's raw form; null for a pair without a cell.
	static PTROperatorEvaluator get_ptr_operator_evaluator(Operator p_operator, Type p_type_a, Type p_type_b);
	/// "==", "unary-", "**", "in", ...; "" (with a report) out of range.
	static String get_operator_name(Operator p_op);
	/// The truth value: `!is_zero()`.
	bool booleanize() const;

	// ---- Text form (variant.cpp) -------------------------------------------

	/// The text printing shows. Containers nested deeper than the limit write "[...]" or
	/// "{ ... }" with a report; a container holding itself is followed down to the limit once
	/// per call, and containers met again more than 262144 times in one call are cut.
	String stringify(int p_recursion_count = 0) const;
	/// The value as JSON text: compact, dictionary keys sorted, floats to 15 digits.
	String to_json_string() const;
	/// The value in the syntax the Variant parser reads back (`VariantWriter`).
	String get_construct_string() const;

	// ---- Built-in methods (variant_call.cpp) --------------------------------
	// Each Variant type has a table of named methods (String "find", Array "push_back", the
	// static Color "from_hsv", ...), filled once by `register_types` and only read afterwards,
	// from any thread, without locks. A method comes in three call forms: `callp` and its
	// siblings find it by name and convert Variant arguments; callers that know the types fetch
	// the validated or pointer form once and call it directly. OBJECT values are answered by
	// their object instead.
	//
	//   Callable::CallError ce;
	//   Variant ret;
	//   const Variant what = "b", *args[] = { &what };
	//   Variant("abc").callp("find", args, 1, ret, ce);   // ret == 1, ce.error == CALL_OK

	/// The by-name form: missing trailing arguments come from `p_defaults` (the method's own
	/// defaults), every argument is converted to its parameter type, and the outcome goes to
	/// `r_error`. `p_base` is null for a static method.
	typedef void (*BuiltinMethodCallFn)(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, const Vector<Variant> &p_defaults, Callable::CallError &r_error);
	/// The validated form: the caller passes exactly the declared arguments, each a Variant of
	/// its declared type, and a result that already holds the return type; nothing is checked.
	typedef void (*ValidatedBuiltinMethodFn)(Variant *p_base, const Variant **p_args, int p_argcount, Variant *r_ret);
	/// The pointer form, on bare values: a bool is one byte, an int a 64-bit integer, a float
	/// a double, any other type its own value (a Variant for a parameter of any type).
	typedef void (*PtrBuiltinMethodFn)(void *p_base, const void **p_args, void *r_ret, int p_argcount);
	/// The declared type of a fixed argument; NIL (any value) outside the fixed arguments.
	typedef Variant::Type (*BuiltinMethodArgTypeFn)(int p_argument);

	/// Calls a method by name: an Object's method on its live object (CALL_INSTANCE_IS_NULL
	/// when it is gone), otherwise the built-in method of the value's type
	/// (CALL_METHOD_NOT_FOUND, the result untouched, when the type has none of that name).
	/// The count and types of the arguments are the method's business (too few give
	/// CALL_TOO_FEW_ARGUMENTS, surplus ones are ignored, others are converted).
	void callp(const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error);
	/// As `callp`, for a value that must not change: a built-in method that is not const
	/// (static ones included) gives CALL_METHOD_NOT_CONST without running.
	void call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error);
	/// Calls a static built-in method of a type: CALL_METHOD_NOT_FOUND for a name the type does
	/// not have (and, reported, for a type out of range), CALL_INSTANCE_IS_NULL for a method
	/// that needs a value.
	static void call_static(Variant::Type p_type, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error);
	/// Whether the value has a method of that name (an OBJECT value asks its live object).
	bool has_method(const StringName &p_method) const;
	/// Appends the descriptions of the value's methods in registration order (an OBJECT value's
	/// own list; nothing for a freed object). The list is not cleared first.
	void get_method_list(List<MethodInfo, DefaultAllocator> *p_list) const;

	// The queries below report a type out of range and, except `has_builtin_method`, a name the
	// type does not have, and then answer the empty value.

	/// Whether the type has a built-in method of that name.
	static bool has_builtin_method(Variant::Type p_type, const StringName &p_method);
	/// The validated form, to keep and call without any lookup.
	static ValidatedBuiltinMethodFn get_validated_builtin_method(Variant::Type p_type, const StringName &p_method);
	/// The pointer form; compare `get_builtin_method_hash` first.
	static PtrBuiltinMethodFn get_ptr_builtin_method(Variant::Type p_type, const StringName &p_method);
	/// The description: flags, result, arguments "arg1", "arg2", ... and the defaults.
	static MethodInfo get_builtin_method_info(Variant::Type p_type, const StringName &p_method);
	/// The number of fixed arguments.
	static int get_builtin_method_argument_count(Variant::Type p_type, const StringName &p_method);
	/// The declared type of a fixed argument (NIL: any value); reports an index out of range.
	static Variant::Type get_builtin_method_argument_type(Variant::Type p_type, const StringName &p_method, int p_argument);
	/// The declared result type; NIL both for "any value" and for no result.
	static Variant::Type get_builtin_method_return_type(Variant::Type p_type, const StringName &p_method);
	static bool is_builtin_method_vararg(Variant::Type p_type, const StringName &p_method);
	/// The 32-bit hash of the signature (flags, result and argument types; not the name),
	/// which native extensions compare before they take the pointer form.
	static uint32_t get_builtin_method_hash(Variant::Type p_type, const StringName &p_method);

	// ---- Built-in constants and enumerations (variant_call_constants.cpp) --
	// Named values of the types ("ZERO" of Vector2, "IDENTITY" of Transform3D, the named colours
	// of Color) and named enumerations ("Axis" of Vector3, "Planes" of Projection), filled once
	// at start-up and only read afterwards. Enumerators are not constants. A type out of range
	// is reported; a missing name is not.

	static bool has_constant(Variant::Type p_type, const StringName &p_value);
	/// The constant's value; INT -1 for a missing name (INT 0 for a type out of range).
	/// `r_valid`, when given, tells whether the name was found.
	static Variant get_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid = nullptr);
	/// Appends the enumerators of the enumeration, in registration order (nothing when it is
	/// missing); the list is not cleared first.
	static void get_enumerations_for_enum(Variant::Type p_type, const StringName &p_enum_name, List<StringName, DefaultAllocator> *p_enumerations);
	/// The enumerator's value; -1 when the enumeration or the enumerator is missing.
	static int get_enum_value(Variant::Type p_type, const StringName &p_enum_name, const StringName &p_enumeration, bool *r_valid = nullptr);
	static bool has_enum(Variant::Type p_type, const StringName &p_enum_name);
	/// The enumeration an enumerator belongs to; the empty name when it belongs to none.
	static StringName get_enum_for_enumeration(Variant::Type p_type, const StringName &p_enumeration);

	// ---- Call error texts (variant_call_error.cpp) --------------------------

	/// The message for a failed dynamic call: "'Class::method': " and the failure's text, or
	/// "Call OK" alone. The object (its class part) and the argument list may be null.
	static String get_call_error_text(const Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error);
	/// The same without an object.
	static String get_call_error_text(const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error);
	/// The message for a failed call of a callable, given the arguments its caller passed; the
	/// bound and unbound layers are undone first so the text shows what the method received.
	static String get_callable_error_text(const Callable &p_callable, const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error);

	// ---- Utility functions (variant_utility.cpp) -----------------------------
	// The global functions scripts call by name (`sin`, `lerp`, `print`, `str_to_var`, ...).
	// The registry is filled by `register_types` and read-only until `unregister_types`: any
	// thread may query and call it without a lock.

	enum UtilityFunctionCategory : int32_t {
		UTILITY_CATEGORY_MATH, // Pure computations: calls on constants may be folded.
		UTILITY_CATEGORY_RANDOM,
		UTILITY_CATEGORY_GENERAL,
	};
	/// The validated form: count and argument types already checked by the caller.
	typedef void (*ValidatedUtilityFunction)(Variant *r_ret, const Variant **p_args, int p_argcount);
	/// The raw form: each argument points at the raw value of its declared type (a Variant for
	/// any type), the result at storage of the raw result type.
	typedef void (*PTRUtilityFunction)(void *r_ret, const void **p_args, int p_argcount);

	/// Calls a utility function by name. Unknown names give CALL_METHOD_NOT_FOUND and a wrong
	/// count for a fixed-count function CALL_TOO_FEW/TOO_MANY_ARGUMENTS (nothing is called and
	/// `r_ret` is untouched); otherwise the function sets the record itself.
	static void call_utility_function(const StringName &p_name, Variant *r_ret, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	// The queries answer false, null, 0 or NIL for a name that is not registered.
	static bool has_utility_function(const StringName &p_name);
	static ValidatedUtilityFunction get_validated_utility_function(const StringName &p_name);
	static PTRUtilityFunction get_ptr_utility_function(const StringName &p_name);
	static UtilityFunctionCategory get_utility_function_type(const StringName &p_name);
	/// The name, arguments, result and vararg flag as a method description.
	static MethodInfo get_utility_function_info(const StringName &p_name);
	/// For a vararg function, the count its signature declares.
	static int get_utility_function_argument_count(const StringName &p_name);
	/// NIL for an argument of any type and for an index outside the declared arguments.
	static Variant::Type get_utility_function_argument_type(const StringName &p_name, int p_arg);
	static bool has_utility_function_return_value(const StringName &p_name);
	/// NIL both for "any type" and for "no result" (`has_utility_function_return_value`).
	static Variant::Type get_utility_function_return_type(const StringName &p_name);
	static bool is_utility_function_vararg(const StringName &p_name);
	/// A hash of the signature alone, the same in every build; 0 (reported) when unknown.
	static uint32_t get_utility_function_hash(const StringName &p_name);
	/// The registered names in registration order.
	static void get_utility_function_list(List<StringName, DefaultAllocator> *r_functions);
	static int get_utility_function_count();

private:
	/// Which types must release their payload before the type changes.
	static constexpr bool clear_required[VARIANT_MAX + 1] = {
		false, // NIL
		false, // BOOL
		false, // INT
		false, // FLOAT
		true, // STRING
		false, // VECTOR2
		false, // VECTOR2I
		false, // RECT2
		false, // RECT2I
		false, // VECTOR3
		false, // VECTOR3I
		true, // TRANSFORM2D
		false, // VECTOR4
		false, // VECTOR4I
		false, // PLANE
		false, // QUATERNION
		true, // AABB
		true, // BASIS
		true, // TRANSFORM3D
		true, // PROJECTION
		false, // COLOR
		true, // STRING_NAME
		true, // NODE_PATH
		false, // RID
		true, // OBJECT
		true, // CALLABLE
		true, // SIGNAL
		true, // DICTIONARY
		true, // ARRAY
		true, // PACKED_BYTE_ARRAY
		true, // PACKED_INT32_ARRAY
		true, // PACKED_INT64_ARRAY
		true, // PACKED_FLOAT32_ARRAY
		true, // PACKED_FLOAT64_ARRAY
		true, // PACKED_STRING_ARRAY
		true, // PACKED_VECTOR2_ARRAY
		true, // PACKED_VECTOR3_ARRAY
		true, // PACKED_COLOR_ARRAY
		true, // PACKED_VECTOR4_ARRAY
		false, // VARIANT_MAX
	};

	Type type = NIL;
	// Keeps the bytes between the type and the payload zero, so that a nil is all zero bytes.
	uint32_t _padding = 0;

	union alignas(8) {
		bool _bool;
		int64_t _int;
		double _float;
		Transform2D *_transform2d;
		::AABB *_aabb;
		Basis *_basis;
		Transform3D *_transform3d;
		Projection *_projection;
		PackedArrayRefBase *packed_array;
		void *_ptr;
		uint8_t _mem[16]{ 0 };
	} _data;

	// Typed access to an inline value placed in `_mem`.
	template <typename T>
	_FORCE_INLINE_ T *_as() { return reinterpret_cast<T *>(_data._mem); }
	template <typename T>
	_FORCE_INLINE_ const T *_as() const { return reinterpret_cast<const T *>(_data._mem); }
	_FORCE_INLINE_ ObjData &_get_obj() { return *_as<ObjData>(); }
	_FORCE_INLINE_ const ObjData &_get_obj() const { return *_as<ObjData>(); }

	// hash_compare beyond its inline case.
	bool _hash_compare(const Variant &p_variant, int p_recursion_count, bool p_semantic_comparison) const;

	// Makes this (any type) a copy of another Variant, which is never this one.
	void reference(const Variant &p_variant);
	// Releases the payload of the current type; the type is left as it is.
	void _clear_internal();

	// The hooks of the per-type operation tables that register_types runs in this order.
	static void _register_variant_operators();
	static void _unregister_variant_operators();
	static void _register_variant_methods();
	static void _unregister_variant_methods();
	static void _register_variant_setters_getters();
	static void _unregister_variant_setters_getters();
	static void _register_variant_constructors();
	static void _register_variant_destructors();
	static void _unregister_variant_destructors();
	static void _register_variant_utility_functions();
	static void _unregister_variant_utility_functions();

	// The operator evaluators read and write payloads in place.
	friend struct VariantPayload;
};

static_assert(sizeof(Variant) == 24, "A Variant is a 32-bit tag and 16 bytes of payload.");

// A nil Variant is all zero bytes, so containers make new Variant elements by zero-filling.
template <>
struct is_zero_constructible<Variant> : std::true_type {};

/// The text of a value inside a container: strings, names and paths quoted and escaped.
String stringify_variant_clean(const Variant &p_variant, int p_recursion_count);

/// Hash-map policies for Variant keys: `Variant::hash`, and `hash_compare` with semantic
/// comparison (a NaN key finds itself again).
struct VariantHasher {
	static _FORCE_INLINE_ uint32_t hash(const Variant &p_variant) { return p_variant.hash(); }
};

struct VariantComparator {
	static _FORCE_INLINE_ bool compare(const Variant &p_lhs, const Variant &p_rhs) { return p_lhs.hash_compare(p_rhs, 0, true); }
};

/// As VariantComparator, and a STRING and a STRING_NAME of the same text are the same key
/// (their hashes agree). The key equality of Dictionary and of the array searches.
struct StringLikeVariantComparator {
	static _FORCE_INLINE_ bool compare(const Variant &p_lhs, const Variant &p_rhs) {
		if (p_lhs.get_type() == p_rhs.get_type()) {
			return p_lhs.hash_compare(p_rhs, 0, true);
		}
		return compare_across_types(p_lhs, p_rhs);
	}
	/// Two values of different types: only a STRING and a STRING_NAME can be one key.
	static bool compare_across_types(const Variant &p_lhs, const Variant &p_rhs);
};

/// An order in which STRING and STRING_NAME values sort together by text (code point by code
/// point, case-sensitive); other values by type number, then by the `OP_LESS` evaluator.
/// Dictionary keys are written in this order.
struct StringLikeVariantOrder {
	/// True when the first value sorts before the second.
	static bool compare(const Variant &p_lhs, const Variant &p_rhs);
	_FORCE_INLINE_ bool operator()(const Variant &p_lhs, const Variant &p_rhs) const { return compare(p_lhs, p_rhs); }
};

template <typename T>
Variant::PackedArrayRef<T> *Variant::PackedArrayRef<T>::create(const Vector<T> &p_from) {
	PackedArrayRef<T> *ref = memnew(PackedArrayRef<T>);
	ref->array = p_from;
	return ref;
}

// ---- Message formatting ----------------------------------------------------

// Array's inline parts need Variant complete.
#include "core/variant/array.h"

// Reports a failed `vformat` (its pattern and sprintf's failure text) from this module.
void _vformat_report_error(const String &p_format, const String &p_error);
// `String::sprintf` over a run of values; a bad pattern is reported once and gives "".
String _vformat_values(const String &p_format, const Variant *p_values, int p_count);

/// The printf-style message builder: wraps each argument in a Variant (a character becomes an
/// INT), formats them with `String::sprintf`, and on a bad pattern reports once and returns "".
template <typename... VarArgs>
String vformat(const String &p_text, const VarArgs... p_args) {
	const Variant args[sizeof...(p_args) + 1] = { p_args..., Variant() }; // The last one for no argument.
	return _vformat_values(p_text, args, int(sizeof...(p_args)));
}

/// The arguments wrapped in Variants, in order.
template <typename... VarArgs>
Vector<Variant> make_variant_array(VarArgs... p_args) {
	Vector<Variant> v;
	if constexpr (sizeof...(p_args) > 0) {
		Variant args[sizeof...(p_args)] = { p_args... };
		v.resize(sizeof...(p_args));
		for (uint32_t i = 0; i < sizeof...(p_args); i++) {
			v.write[i] = args[i];
		}
	}
	return v;
}

// Callable's forms that take their arguments as values need Variant complete.
template <typename... VarArgs>
Variant Callable::call(VarArgs... p_args) const {
	Variant args[sizeof...(p_args) + 1] = { p_args..., Variant() }; // The last one for no argument.
	const Variant *argptrs[sizeof...(p_args) + 1];
	for (uint32_t i = 0; i < sizeof...(p_args); i++) {
		argptrs[i] = &args[i];
	}
	Variant ret;
	CallError ce;
	callp(sizeof...(p_args) == 0 ? nullptr : argptrs, int(sizeof...(p_args)), ret, ce);
	return ret;
}

template <typename... VarArgs>
void Callable::call_deferred(VarArgs... p_args) const {
	Variant args[sizeof...(p_args) + 1] = { p_args..., Variant() }; // The last one for no argument.
	const Variant *argptrs[sizeof...(p_args) + 1];
	for (uint32_t i = 0; i < sizeof...(p_args); i++) {
		argptrs[i] = &args[i];
	}
	call_deferredp(sizeof...(p_args) == 0 ? nullptr : argptrs, int(sizeof...(p_args)));
}
