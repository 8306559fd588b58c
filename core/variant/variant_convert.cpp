// Variant: reading values out as other types. Every conversion answers: a source type it does
// not accept gives the target's zero, empty or identity value, and nothing is reported.

#include "core/variant/variant.h"

#include "core/io/ip_address.h"
#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"

/*************************************************************************/
/*  Convertibility                                                       */
/*************************************************************************/

// For each target, the other source types a conversion to it accepts, ended by NIL. The strict
// lists keep numbers and text apart; the other targets share one list in both policies.
static constexpr Variant::Type _no_other_source[] = { Variant::NIL };
// The plain list and its strict twin differ by STRING alone, here and for INT and FLOAT.
static constexpr Variant::Type _bool_sources[] = { Variant::INT, Variant::FLOAT, Variant::STRING, Variant::NIL };
static constexpr Variant::Type _bool_sources_strict[] = { Variant::INT, Variant::FLOAT, Variant::NIL };
static constexpr Variant::Type _int_sources[] = { Variant::BOOL, Variant::FLOAT, Variant::STRING, Variant::NIL };
static constexpr Variant::Type _int_sources_strict[] = { Variant::BOOL, Variant::FLOAT, Variant::NIL };
static constexpr Variant::Type _float_sources[] = { Variant::BOOL, Variant::INT, Variant::STRING, Variant::NIL };
static constexpr Variant::Type _float_sources_strict[] = { Variant::BOOL, Variant::INT, Variant::NIL };
// There is no loose counterpart to this list: can_convert answers a STRING target directly,
// accepting every source except OBJECT and NIL.
static constexpr Variant::Type _string_sources_strict[] = { Variant::NODE_PATH, Variant::STRING_NAME, Variant::NIL };
static constexpr Variant::Type _vector2_sources[] = { Variant::VECTOR2I, Variant::NIL };
static constexpr Variant::Type _vector2i_sources[] = { Variant::VECTOR2, Variant::NIL };
static constexpr Variant::Type _rect2_sources[] = { Variant::RECT2I, Variant::NIL };
static constexpr Variant::Type _rect2i_sources[] = { Variant::RECT2, Variant::NIL };
static constexpr Variant::Type _vector3_sources[] = { Variant::VECTOR3I, Variant::NIL };
static constexpr Variant::Type _vector3i_sources[] = { Variant::VECTOR3, Variant::NIL };
static constexpr Variant::Type _vector4_sources[] = { Variant::VECTOR4I, Variant::NIL };
static constexpr Variant::Type _vector4i_sources[] = { Variant::VECTOR4, Variant::NIL };
static constexpr Variant::Type _transform2d_sources[] = { Variant::TRANSFORM3D, Variant::NIL };
// These lists answer the convertibility queries only. The conversion operators further down do not
// consult them and read some additional sources; a Quaternion, for instance, can also be read from
// a TRANSFORM3D.
static constexpr Variant::Type _quaternion_sources[] = { Variant::BASIS, Variant::NIL };
static constexpr Variant::Type _basis_sources[] = { Variant::QUATERNION, Variant::NIL };
static constexpr Variant::Type _transform3d_sources[] = { Variant::TRANSFORM2D, Variant::QUATERNION, Variant::BASIS, Variant::PROJECTION, Variant::NIL };
static constexpr Variant::Type _projection_sources[] = { Variant::TRANSFORM3D, Variant::NIL };
static constexpr Variant::Type _color_sources[] = { Variant::STRING, Variant::INT, Variant::NIL };
static constexpr Variant::Type _text_sources[] = { Variant::STRING, Variant::NIL };
static constexpr Variant::Type _rid_sources[] = { Variant::OBJECT, Variant::NIL };
static constexpr Variant::Type _array_sources[] = {
	Variant::PACKED_BYTE_ARRAY,
	Variant::PACKED_INT32_ARRAY,
	Variant::PACKED_INT64_ARRAY,
	Variant::PACKED_FLOAT32_ARRAY,
	Variant::PACKED_FLOAT64_ARRAY,
	Variant::PACKED_STRING_ARRAY,
	Variant::PACKED_VECTOR2_ARRAY,
	Variant::PACKED_VECTOR3_ARRAY,
	Variant::PACKED_COLOR_ARRAY,
	Variant::PACKED_VECTOR4_ARRAY,
	Variant::NIL,
};
// A packed array lists ARRAY as its one other source, so a query from one packed type to another
// says no, although the array operators below do rebuild between packed types.
static constexpr Variant::Type _packed_sources[] = { Variant::ARRAY, Variant::NIL };

// The list shared by both policies for a target other than BOOL, INT, FLOAT and STRING.
static const Variant::Type *_shared_sources(Variant::Type p_to) {
	// BOOL, INT, FLOAT and STRING would fall to the default and get the empty list, so both
	// callers have to handle those four targets before coming here.
	switch (p_to) {
		case Variant::VECTOR2:
			return _vector2_sources;
		case Variant::VECTOR2I:
			return _vector2i_sources;
		case Variant::RECT2:
			return _rect2_sources;
		case Variant::RECT2I:
			return _rect2i_sources;
		case Variant::VECTOR3:
			return _vector3_sources;
		case Variant::VECTOR3I:
			return _vector3i_sources;
		case Variant::TRANSFORM2D:
			return _transform2d_sources;
		case Variant::VECTOR4:
			return _vector4_sources;
		case Variant::VECTOR4I:
			return _vector4i_sources;
		case Variant::QUATERNION:
			return _quaternion_sources;
		case Variant::BASIS:
			return _basis_sources;
		case Variant::TRANSFORM3D:
			return _transform3d_sources;
		case Variant::PROJECTION:
			return _projection_sources;
		case Variant::COLOR:
			return _color_sources;
		case Variant::STRING_NAME:
		case Variant::NODE_PATH:
			return _text_sources;
		case Variant::RID:
			return _rid_sources;
		case Variant::ARRAY:
			return _array_sources;
		case Variant::PACKED_BYTE_ARRAY:
		case Variant::PACKED_INT32_ARRAY:
		case Variant::PACKED_INT64_ARRAY:
		case Variant::PACKED_FLOAT32_ARRAY:
		case Variant::PACKED_FLOAT64_ARRAY:
		case Variant::PACKED_STRING_ARRAY:
		case Variant::PACKED_VECTOR2_ARRAY:
		case Variant::PACKED_VECTOR3_ARRAY:
		case Variant::PACKED_COLOR_ARRAY:
		case Variant::PACKED_VECTOR4_ARRAY:
			return _packed_sources;
		// Targets such as PLANE, AABB and OBJECT end here. The list they get holds just the
		// terminator, so the caller can walk it without testing for a null pointer.
		default:
			return _no_other_source;
	}
}

// NIL ends the list, so it can never be found in one. Both callers settle a NIL source before they
// search.
static bool _list_has(const Variant::Type *p_list, Variant::Type p_type) {
	for (; *p_list != Variant::NIL; p_list++) {
		if (*p_list == p_type) {
			return true;
		}
	}
	return false;
}

bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	// NIL as a target stands for "any type", so everything converts to it.
	if (p_type_to == NIL || p_type_from == p_type_to) {
		return true;
	}
	// This test must come before the STRING one: otherwise NIL would count as convertible to
	// STRING. A NIL source is accepted for OBJECT, where it means no object, and for NIL itself
	// through the test above.
	if (p_type_from == NIL) {
		return p_type_to == OBJECT;
	}
	if (p_type_to == STRING) {
		return p_type_from != OBJECT;
	}
	switch (p_type_to) {
		case BOOL:
			return _list_has(_bool_sources, p_type_from);
		case INT:
			return _list_has(_int_sources, p_type_from);
		case FLOAT:
			return _list_has(_float_sources, p_type_from);
		default:
			// Out-of-range targets land on the empty list.
			return _list_has(_shared_sources(p_type_to), p_type_from);
	}
}

// Follows the same order of tests as can_convert, but with the strict lists and no shortcut for
// STRING. INT to STRING and STRING to INT are accepted there and rejected here, while STRING to
// COLOR passes in both because that list is shared.
bool Variant::can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_to == NIL || p_type_from == p_type_to) {
		return true;
	}
	if (p_type_from == NIL) {
		return p_type_to == OBJECT;
	}
	switch (p_type_to) {
		case BOOL:
			return _list_has(_bool_sources_strict, p_type_from);
		case INT:
			return _list_has(_int_sources_strict, p_type_from);
		case FLOAT:
			return _list_has(_float_sources_strict, p_type_from);
		case STRING:
			return _list_has(_string_sources_strict, p_type_from);
		default:
			return _list_has(_shared_sources(p_type_to), p_type_from);
	}
}

/*************************************************************************/
/*  Single values                                                        */
/*************************************************************************/

Variant::operator bool() const {
	return !is_zero();
}

// The base of most integer conversions below, so a change here reaches them too. Types without a
// case, STRING_NAME among them, give 0.
Variant::operator long long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return _data._int;
		case FLOAT:
			// Drops the fraction toward zero, so -2.7 gives -2.
			return Math::truncate_to_int64(_data._float);
		case STRING:
			return _as<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator long() const {
	return long(operator long long());
}

Variant::operator unsigned long long() const {
	// Floats need a path of their own: 1e19 fits in an unsigned 64-bit integer but is beyond the
	// signed range that the shared conversion truncates to. The other sources wrap, so the INT -1
	// becomes 18446744073709551615.
	if (type == FLOAT) {
		return Math::truncate_to_uint64(_data._float);
	}
	return uint64_t(operator long long());
}

Variant::operator unsigned long() const {
	return (unsigned long)operator unsigned long long();
}

Variant::operator int() const {
	// Floats truncate to 32 bits directly; the other sources keep the low 32 bits.
	if (type == FLOAT) {
		return Math::truncate_to_int32(_data._float);
	}
	// The casts through unsigned types keep exactly the low 32 bits: the INT 4294967301, which is
	// 2^32 + 5, gives 5.
	return int32_t(uint32_t(uint64_t(operator long long())));
}

Variant::operator unsigned int() const {
	// Unlike the signed version, a float goes through 64 bits here, so 3000000000.0 keeps its
	// value although it is too large for a signed 32-bit integer, and -1.0 wraps to 4294967295.
	return uint32_t(uint64_t(operator long long()));
}

Variant::operator char32_t() const {
	return char32_t(operator unsigned int());
}

Variant::operator short() const {
	// The narrow types start from the 32-bit conversion and keep its low bits, so they wrap rather
	// than saturate: 70000 becomes 70000 - 65536 = 4464.
	return int16_t(uint16_t(uint32_t(operator int())));
}

Variant::operator unsigned short() const {
	return uint16_t(uint32_t(operator int()));
}

Variant::operator signed char() const {
	return int8_t(uint8_t(uint32_t(operator int())));
}

Variant::operator unsigned char() const {
	// Keeps the low 8 bits: 300 gives 300 - 256 = 44.
	return uint8_t(uint32_t(operator int()));
}

// Returns the stored id without asking whether the object still exists, so the id of a freed
// object comes back too. An INT is taken as the id's number; every other type gives the default
// id.
Variant::operator ObjectID() const {
	if (type == OBJECT) {
		return _get_obj().instance_id;
	}
	if (type == INT) {
		return ObjectID(_data._int);
	}
	return ObjectID();
}

// The same sources as the integer conversion. An INT beyond 2^53 is rounded to the nearest double.
Variant::operator double() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			return double(_data._int);
		case FLOAT:
			return _data._float;
		case STRING:
			return _as<String>()->to_float();
		default:
			return 0.0;
	}
}

Variant::operator float() const {
	// An integer rounds straight to single precision: through a double it could round twice.
	if (type == INT) {
		// Worked case: 2^60 + 2^36 + 1 lies just above the middle of two floats and rounds up to
		// 2^60 + 2^37. A double would first drop the final 1, leaving an exact tie that rounds to
		// even, down to 2^60.
		return float(_data._int);
	}
	return float(operator double());
}

Variant::operator String() const {
	return stringify(0);
}

// Accepts the two text types alone. Numbers are not turned into text first, so the INT 5 gives the
// empty name, not "5".
Variant::operator StringName() const {
	if (type == STRING_NAME) {
		return *_as<StringName>();
	}
	if (type == STRING) {
		return StringName(*_as<String>());
	}
	return StringName();
}

Variant::operator NodePath() const {
	if (type == NODE_PATH) {
		return *_as<NodePath>();
	}
	if (type == STRING) {
		return NodePath(*_as<String>());
	}
	return NodePath();
}

// Longer vectors are cut: a VECTOR4 of (1, 2, 3, 4) gives (1, 2).
Variant::operator Vector2() const {
	switch (type) {
		case VECTOR2:
			return *_as<Vector2>();
		case VECTOR2I:
			return Vector2(*_as<Vector2i>());
		case VECTOR3:
			return Vector2(_as<Vector3>()->x, _as<Vector3>()->y);
		case VECTOR3I:
			return Vector2(real_t(_as<Vector3i>()->x), real_t(_as<Vector3i>()->y));
		case VECTOR4:
			return Vector2(_as<Vector4>()->x, _as<Vector4>()->y);
		case VECTOR4I:
			return Vector2(real_t(_as<Vector4i>()->x), real_t(_as<Vector4i>()->y));
		default:
			return Vector2();
	}
}

Variant::operator Vector2i() const {
	switch (type) {
		case VECTOR2I:
			return *_as<Vector2i>();
		// With 32-bit float components, a VECTOR3I whose x is 16777217 arrives here as 16777216. A
		// VECTOR2I is returned by the case above without that loss.
		case VECTOR2:
		case VECTOR3:
		case VECTOR3I:
		case VECTOR4:
		case VECTOR4I:
			// Integer sources pass through floats on the way.
			return Vector2i(operator Vector2());
		default:
			return Vector2i();
	}
}

Variant::operator Vector3() const {
	switch (type) {
		case VECTOR3:
			return *_as<Vector3>();
		case VECTOR3I:
			return Vector3(*_as<Vector3i>());
		case VECTOR2:
			// Components that the source lacks are filled with zero, as in the other widening
			// conversions.
			return Vector3(_as<Vector2>()->x, _as<Vector2>()->y, 0);
		case VECTOR2I:
			return Vector3(real_t(_as<Vector2i>()->x), real_t(_as<Vector2i>()->y), 0);
		case VECTOR4:
			return Vector3(_as<Vector4>()->x, _as<Vector4>()->y, _as<Vector4>()->z);
		case VECTOR4I:
			return Vector3(real_t(_as<Vector4i>()->x), real_t(_as<Vector4i>()->y), real_t(_as<Vector4i>()->z));
		default:
			return Vector3();
	}
}

Variant::operator Vector3i() const {
	switch (type) {
		case VECTOR3I:
			return *_as<Vector3i>();
		// Integer vectors are copied component by component without passing through floats, so
		// large values stay exact here, unlike in the Vector2i conversion.
		case VECTOR4I:
			return Vector3i(_as<Vector4i>()->x, _as<Vector4i>()->y, _as<Vector4i>()->z);
		case VECTOR2I:
			return Vector3i(_as<Vector2i>()->x, _as<Vector2i>()->y, 0);
		case VECTOR2:
			// Each float component is truncated toward zero, so (1.9, -1.9) gives (1, -1, 0).
			return Vector3i(Math::truncate_to_int32(_as<Vector2>()->x), Math::truncate_to_int32(_as<Vector2>()->y), 0);
		case VECTOR3:
			return Vector3i(*_as<Vector3>());
		case VECTOR4:
			return Vector3i(Math::truncate_to_int32(_as<Vector4>()->x), Math::truncate_to_int32(_as<Vector4>()->y), Math::truncate_to_int32(_as<Vector4>()->z));
		default:
			return Vector3i();
	}
}

Variant::operator Vector4() const {
	switch (type) {
		case VECTOR4:
			return *_as<Vector4>();
		case VECTOR4I:
			return Vector4(*_as<Vector4i>());
		case VECTOR2:
			// The filled w is 0, not 1, so a widened position does not become a homogeneous point;
			// a caller that needs one must set w itself.
			return Vector4(_as<Vector2>()->x, _as<Vector2>()->y, 0, 0);
		case VECTOR2I:
			return Vector4(real_t(_as<Vector2i>()->x), real_t(_as<Vector2i>()->y), 0, 0);
		case VECTOR3:
			return Vector4(_as<Vector3>()->x, _as<Vector3>()->y, _as<Vector3>()->z, 0);
		case VECTOR3I:
			return Vector4(real_t(_as<Vector3i>()->x), real_t(_as<Vector3i>()->y), real_t(_as<Vector3i>()->z), 0);
		default:
			return Vector4();
	}
}

Variant::operator Vector4i() const {
	switch (type) {
		case VECTOR4I:
			return *_as<Vector4i>();
		case VECTOR4:
			return Vector4i(*_as<Vector4>());
		case VECTOR2I:
			// As with Vector3i, integer sources are copied exactly and float sources are truncated
			// per component.
			return Vector4i(_as<Vector2i>()->x, _as<Vector2i>()->y, 0, 0);
		case VECTOR2:
			return Vector4i(Math::truncate_to_int32(_as<Vector2>()->x), Math::truncate_to_int32(_as<Vector2>()->y), 0, 0);
		case VECTOR3I:
			return Vector4i(_as<Vector3i>()->x, _as<Vector3i>()->y, _as<Vector3i>()->z, 0);
		case VECTOR3:
			return Vector4i(Math::truncate_to_int32(_as<Vector3>()->x), Math::truncate_to_int32(_as<Vector3>()->y), Math::truncate_to_int32(_as<Vector3>()->z), 0);
		default:
			return Vector4i();
	}
}

Variant::operator Color() const {
	switch (type) {
		case COLOR:
			return *_as<Color>();
		// For example, 0xFF000080 is red with an alpha of 128/255. Bits above the low 32 are
		// ignored, so a negative INT is read by its bit pattern.
		case INT:
			// 0xRRGGBBAA in the low 32 bits.
			return Color::hex(uint32_t(uint64_t(_data._int)));
		// The HTML form is tried before the name, the same choice that the Color constructors
		// make. A STRING_NAME is not accepted here and gives the default colour.
		case STRING: {
			const String &text = *_as<String>();
			return Color::html_is_valid(text) ? Color::html(text) : Color::named(text);
		}
		default:
			return Color();
	}
}

Variant::operator Rect2() const {
	if (type == RECT2) {
		return *_as<Rect2>();
	}
	if (type == RECT2I) {
		return Rect2(*_as<Rect2i>());
	}
	return Rect2();
}

Variant::operator Rect2i() const {
	if (type == RECT2I) {
		return *_as<Rect2i>();
	}
	if (type == RECT2) {
		// The two rectangle types convert into each other through their own constructors; no other
		// source is accepted by either operator.
		return Rect2i(*_as<Rect2>());
	}
	return Rect2i();
}

Variant::operator Plane() const {
	return type == PLANE ? *_as<Plane>() : Plane();
}

Variant::operator ::AABB() const {
	// Inside Variant the plain name AABB is the type tag, so the class has to be written with a
	// leading `::`. The same holds for RID.
	return type == AABB ? *_data._aabb : ::AABB();
}

// The 2D transform in the plane of a 3D one: the x and y of the first two basis columns and
// of the origin.
static Transform2D _transform3d_to_2d(const Transform3D &p_transform) {
	// The basis is stored by rows, so column j of the 2D result is (rows[0][j], rows[1][j]). The
	// third row, the third column and the origin's z are dropped, which loses any tilt out of the
	// plane.
	Transform2D result;
	result.columns[0] = Vector2(p_transform.basis.rows[0][0], p_transform.basis.rows[1][0]);
	result.columns[1] = Vector2(p_transform.basis.rows[0][1], p_transform.basis.rows[1][1]);
	result.columns[2] = Vector2(p_transform.origin.x, p_transform.origin.y);
	return result;
}

// The identity with the 2D axes and origin placed in its first two rows and columns.
static Transform3D _transform2d_to_3d(const Transform2D &p_transform) {
	// The entries not written here keep their identity values, so the z axis stays (0, 0, 1).
	// Converting the result back with _transform3d_to_2d returns the same six numbers.
	Transform3D result;
	result.basis.rows[0][0] = p_transform.columns[0].x;
	result.basis.rows[1][0] = p_transform.columns[0].y;
	result.basis.rows[0][1] = p_transform.columns[1].x;
	result.basis.rows[1][1] = p_transform.columns[1].y;
	result.origin = Vector3(p_transform.columns[2].x, p_transform.columns[2].y, 0);
	return result;
}

// Shared by the Basis, Transform3D and Projection conversions, so a quaternion gives the same
// rotation in all three.
static Basis _basis_of_quaternion(const Quaternion &p_quaternion) {
	Basis basis;
	basis.set_quaternion(p_quaternion);
	return basis;
}

Variant::operator Transform2D() const {
	switch (type) {
		case TRANSFORM2D:
			return *_data._transform2d;
		case TRANSFORM3D:
			return _transform3d_to_2d(*_data._transform3d);
		default:
			return Transform2D();
	}
}

Variant::operator Quaternion() const {
	switch (type) {
		case QUATERNION:
			return *_as<Quaternion>();
		case BASIS:
			return _data._basis->get_quaternion();
		// The basis alone is used; the origin is lost.
		case TRANSFORM3D:
			return _data._transform3d->basis.get_quaternion();
		default:
			return Quaternion();
	}
}

// A 2D transform is not accepted here, although the Transform3D conversion takes one; it gives the
// default basis.
Variant::operator Basis() const {
	switch (type) {
		case BASIS:
			return *_data._basis;
		case QUATERNION:
			return _basis_of_quaternion(*_as<Quaternion>());
		case TRANSFORM3D:
			return _data._transform3d->basis;
		default:
			return Basis();
	}
}

Variant::operator Transform3D() const {
	switch (type) {
		case TRANSFORM3D:
			return *_data._transform3d;
		case TRANSFORM2D:
			return _transform2d_to_3d(*_data._transform2d);
		case QUATERNION:
			// A plain rotation gets a zero origin, as does the bare basis below.
			return Transform3D(_basis_of_quaternion(*_as<Quaternion>()), Vector3());
		case BASIS:
			return Transform3D(*_data._basis, Vector3());
		case PROJECTION:
			return Transform3D(*_data._projection);
		default:
			return Transform3D();
	}
}

// Sources other than a Projection are first made into a Transform3D by the same steps as in the
// conversion above, so both operators place the axes and origin alike.
Variant::operator Projection() const {
	switch (type) {
		case PROJECTION:
			return *_data._projection;
		case TRANSFORM2D:
			return Projection(_transform2d_to_3d(*_data._transform2d));
		case QUATERNION:
			return Projection(Transform3D(_basis_of_quaternion(*_as<Quaternion>()), Vector3()));
		case BASIS:
			return Projection(Transform3D(*_data._basis, Vector3()));
		case TRANSFORM3D:
			return Projection(*_data._transform3d);
		default:
			return Projection();
	}
}

Variant::operator Callable() const {
	return type == CALLABLE ? *_as<Callable>() : Callable();
}

Variant::operator Signal() const {
	return type == SIGNAL ? *_as<Signal>() : Signal();
}

// The method an object answers its server resource id by.
static const StringName &_get_rid_method_name() {
	// A function-local static is built once, on the first call, so later RID conversions reuse the
	// same name.
	static const StringName name("get_rid", true);
	return name;
}

// A numeric packed array of exactly four elements gives the four parts of the address. Any other
// length, and every other type including a plain ARRAY, falls through to parsing the value's text
// form.
Variant::operator IPAddress() const {
	if (type == PACKED_BYTE_ARRAY || type == PACKED_INT32_ARRAY || type == PACKED_INT64_ARRAY || type == PACKED_FLOAT32_ARRAY || type == PACKED_FLOAT64_ARRAY) {
		// Converting to 32-bit integers first lets one branch serve all five element types; floats
		// lose their fraction here.
		const PackedInt32Array numbers = operator PackedInt32Array();
		if (numbers.size() == 4) {
			return IPAddress(uint32_t(numbers[0]), uint32_t(numbers[1]), uint32_t(numbers[2]), uint32_t(numbers[3]));
		}
	}
	return IPAddress(operator String());
}

Variant::operator ::RID() const {
	if (type == RID) {
		return *_as<::RID>();
	}
	// The stored pointer may belong to an object freed since: only a live one is called.
	Object *object = operator Object *();
	// Null covers three cases: the value is not an object, it holds no object, or the object has
	// been freed.
	if (object == nullptr) {
		return ::RID();
	}
	Callable::CallError error;
	// This runs the object's own method, so reading an RID can have side effects. The array
	// conversions below guard their loops because of it.
	const Variant ret = object->callp(_get_rid_method_name(), nullptr, 0, error);
	// A failed call and a result of another type both give the empty RID. The result is not
	// converted further, so a returned object is not asked for its RID in turn.
	if (error.error != Callable::CallError::CALL_OK || ret.type != RID) {
		return ::RID();
	}
	return *ret._as<::RID>();
}

Variant::operator Object *() const {
	if (type != OBJECT) {
		return nullptr;
	}
	// A counted object lives as long as this value holds it; any other may have been freed
	// behind the stored pointer.
	const ObjData &obj = _get_obj();
	// The id itself tells whether the object is counted, so this test never touches memory that
	// may have been freed.
	if (obj.instance == nullptr || obj.instance_id.is_ref_counted()) {
		return obj.instance;
	}
	// Looks the object up by id instead of trusting the pointer, because the address may have been
	// reused; an id that is no longer registered gives null.
	return ObjectDB::get_instance(obj.instance_id);
}

Variant::operator Dictionary() const {
	if (type == DICTIONARY) {
		return *_as<Dictionary>();
	}
	return Dictionary();
}

/*************************************************************************/
/*  Arrays                                                               */
/*************************************************************************/

// An element of a packed array as a value of its Variant type: integers as 64-bit INT values
// (bytes zero-extended, 32-bit integers sign-extended), 32-bit floats widened exactly, the
// rest as they are.
template <typename E>
struct _ElementReadAs {
	using Type = E;
};
// With this and the two specialisations below, numeric elements arrive as int64_t or double, so
// _convert_element needs rules for those two instead of one for each packed width.
template <>
struct _ElementReadAs<uint8_t> {
	using Type = int64_t;
};
template <>
struct _ElementReadAs<int32_t> {
	using Type = int64_t;
};
template <>
struct _ElementReadAs<float> {
	using Type = double;
};

// Declared without a body on purpose of the two specialisations below: any container other than a
// Vector or an Array fails to compile.
template <typename T>
struct _ElementOf;
template <typename E>
struct _ElementOf<Vector<E>> {
	using Type = E;
};
template <>
struct _ElementOf<Array> {
	using Type = Variant;
};

template <typename V>
static constexpr bool _is_float_vector = std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3> || std::is_same_v<V, Vector4>;

// Every float vector is widened to four components and then cut to the target's size, so the nine
// pairs of vector types need no rules of their own. A Vector2 (1, 2) read as a Vector3 passes
// through (1, 2, 0, 0) and gives (1, 2, 0).
static _FORCE_INLINE_ Vector4 _widen_to_vector4(const Vector2 &p_vector) {
	return Vector4(p_vector.x, p_vector.y, 0, 0);
}
static _FORCE_INLINE_ Vector4 _widen_to_vector4(const Vector3 &p_vector) {
	return Vector4(p_vector.x, p_vector.y, p_vector.z, 0);
}
static _FORCE_INLINE_ Vector4 _widen_to_vector4(const Vector4 &p_vector) {
	return p_vector;
}

// The leading components of a vector, the missing ones zero.
template <typename D>
static _FORCE_INLINE_ D _leading_components(const Vector4 &p_vector) {
	if constexpr (std::is_same_v<D, Vector2>) {
		return Vector2(p_vector.x, p_vector.y);
	} else if constexpr (std::is_same_v<D, Vector3>) {
		return Vector3(p_vector.x, p_vector.y, p_vector.z);
	} else {
		return p_vector;
	}
}

// One element of a rebuilt array: a value S (an element as read, or an element of an Array)
// becomes a D by the same rules as the single-value conversions. The source type is fixed in
// each instance, so a packed source goes through one branch only.
template <typename D, typename S>
static _FORCE_INLINE_ D _convert_element(const S &p_value) {
	// An element of an Array knows its type only at run time, so it is handed to the matching
	// Variant operator. The branches after this one deal with types that are known at compile
	// time.
	if constexpr (std::is_same_v<S, Variant>) {
		if constexpr (std::is_same_v<D, Variant>) {
			return p_value;
		} else {
			return p_value.operator D();
		}
	} else if constexpr (std::is_same_v<D, Variant>) {
		// An element going into an Array is wrapped in a Variant. The cases where both sides have
		// the same type come next and must stay ahead of the String rule, so that text is passed
		// on unchanged.
		return Variant(p_value);
	} else if constexpr (std::is_same_v<D, S>) {
		return p_value;
	} else if constexpr (std::is_same_v<D, String>) {
		// Goes through a temporary Variant so that the text is the one the single-value String
		// conversion would give.
		return Variant(p_value).stringify(0);
	} else if constexpr (std::is_integral_v<D>) {
		// Covers the byte, 32-bit and 64-bit targets. The byte case shows the wrapping: 300 gives
		// 44, and 300.7 is truncated to 300 first and then also gives 44.
		if constexpr (std::is_same_v<S, int64_t>) {
			return D(p_value); // The low bits of the width.
		} else if constexpr (std::is_same_v<S, double>) {
			if constexpr (sizeof(D) == sizeof(int64_t)) {
				return Math::truncate_to_int64(p_value);
			} else {
				return D(Math::truncate_to_int32(p_value));
			}
		} else if constexpr (std::is_same_v<S, String>) {
			return D(p_value.to_int());
		} else {
			// Elements without a number reading, such as vectors and colours, become 0 and are not
			// skipped, so the result keeps the source's length.
			return D(0);
		}
	} else if constexpr (std::is_floating_point_v<D>) {
		if constexpr (std::is_same_v<S, int64_t> || std::is_same_v<S, double>) {
			return D(p_value); // Nearest value of the target precision.
		} else if constexpr (std::is_same_v<S, String>) {
			return D(p_value.to_float());
		} else {
			return D(0);
		}
	} else if constexpr (_is_float_vector<D>) {
		if constexpr (_is_float_vector<S>) {
			return _leading_components<D>(_widen_to_vector4(p_value));
		} else {
			return D();
		}
	} else if constexpr (std::is_same_v<D, Color>) {
		if constexpr (std::is_same_v<S, int64_t>) {
			return Color::hex(uint32_t(uint64_t(p_value)));
		} else if constexpr (std::is_same_v<S, String>) {
			return Color::html_is_valid(p_value) ? Color::html(p_value) : Color::named(p_value);
		} else {
			return Color();
		}
	} else {
		// The condition depends on the template arguments and is false whenever this branch is
		// reached, since equal types were handled above. A new target type without a rule
		// therefore stops the build instead of failing at run time.
		static_assert(std::is_same_v<D, S>, "No element rule for this pair of types.");
	}
}

template <typename T>
static _FORCE_INLINE_ void _store_element(T &r_array, int64_t p_index, const typename _ElementOf<T>::Type &p_value) {
	// An Array is indexed by int. The cast loses nothing because _convert_elements turns away
	// sources longer than INT32_MAX before any element is stored.
	if constexpr (std::is_same_v<T, Array>) {
		r_array.set(int(p_index), p_value);
	} else {
		r_array.set(p_index, p_value);
	}
}

// The source array rebuilt as a T of the same length, sized once. An Array source is read
// through copies, with its size read again on every step: converting an element may run an
// object's code, which could change the array.
template <typename T, typename S>
static T _convert_elements(const S &p_source) {
	using D = typename _ElementOf<T>::Type;
	T result;
	const int64_t count = p_source.size();
	if (count == 0) {
		return result;
	}
	if constexpr (std::is_same_v<T, Array>) {
		if (count > INT32_MAX) {
			return result; // More than an Array can index.
		}
		result.resize(int(count));
	} else if constexpr (std::is_same_v<S, Array>) {
		result.resize_initialized(count); // An element past a shrunk source stays zero.
	} else {
		result.resize(count); // Every element is written.
	}

	if constexpr (std::is_same_v<S, Array>) {
		// Both limits are needed: `count` keeps a source that grew from writing past the result,
		// and the fresh size keeps a source that shrank from being read past its end. If five
		// elements shrink to three, the result still has five, the last two left at their initial
		// value.
		for (int64_t i = 0; i < count && i < p_source.size(); i++) {
			// The copy keeps the element alive even if the conversion makes the array drop it.
			const Variant element = p_source.get(int(i));
			_store_element(result, i, _convert_element<D>(element));
		}
	} else {
		using E = typename _ElementOf<S>::Type;
		using R = typename _ElementReadAs<E>::Type;
		// One pointer can serve the whole loop because converting packed elements does not call
		// objects' code, and the caller's share keeps the buffer in place.
		const E *elements = p_source.ptr();
		for (int64_t i = 0; i < count; i++) {
			_store_element(result, i, _convert_element<D>(R(elements[i])));
		}
	}
	return result;
}

// A value of another type read as a T: an array type rebuilt, any other type empty.
template <typename T>
static T _array_from_variant(const Variant &p_variant) {
	// Calling an operator for the source's own type returns at its type test, so these calls do
	// not come back into this function.
	switch (p_variant.get_type()) {
		case Variant::ARRAY:
			return _convert_elements<T>(p_variant.operator Array());
		// Each source is first taken by its own same-type path: one more share of its buffer,
		// which keeps it alive and unchanged while it is read.
		case Variant::PACKED_BYTE_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedByteArray());
		case Variant::PACKED_INT32_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedInt32Array());
		case Variant::PACKED_INT64_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedInt64Array());
		case Variant::PACKED_FLOAT32_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedFloat32Array());
		case Variant::PACKED_FLOAT64_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedFloat64Array());
		case Variant::PACKED_STRING_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedStringArray());
		case Variant::PACKED_VECTOR2_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedVector2Array());
		case Variant::PACKED_VECTOR3_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedVector3Array());
		case Variant::PACKED_COLOR_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedColorArray());
		case Variant::PACKED_VECTOR4_ARRAY:
			return _convert_elements<T>(p_variant.operator PackedVector4Array());
		default:
			return T();
	}
}

// A packed source is rebuilt, so later changes to the returned Array do not reach the packed array
// it came from.
Variant::operator Array() const {
	if (type == ARRAY) {
		return *_as<Array>();
	}
	return _array_from_variant<Array>(*this);
}

// The type test must come first: get_array reads the payload as a PackedArrayRef of m_element,
// which is valid only when the stored type is m_type. The fallback also relies on it to end the
// recursion.
#define VARIANT_PACKED_CONVERSION(m_vector, m_element, m_type)               \
	Variant::operator m_vector() const {                                     \
		if (type == m_type) {                                                \
			return PackedArrayRef<m_element>::get_array(_data.packed_array); \
		}                                                                    \
		return _array_from_variant<m_vector>(*this);                         \
	}

// The vector, the element and the type tag on each line must belong together. A wrong tag would
// make get_array treat another array's payload as this element type.
VARIANT_PACKED_CONVERSION(PackedByteArray, uint8_t, PACKED_BYTE_ARRAY)
VARIANT_PACKED_CONVERSION(PackedInt32Array, int32_t, PACKED_INT32_ARRAY)
VARIANT_PACKED_CONVERSION(PackedInt64Array, int64_t, PACKED_INT64_ARRAY)
VARIANT_PACKED_CONVERSION(PackedFloat32Array, float, PACKED_FLOAT32_ARRAY)
VARIANT_PACKED_CONVERSION(PackedFloat64Array, double, PACKED_FLOAT64_ARRAY)
VARIANT_PACKED_CONVERSION(PackedStringArray, String, PACKED_STRING_ARRAY)
VARIANT_PACKED_CONVERSION(PackedVector2Array, Vector2, PACKED_VECTOR2_ARRAY)
VARIANT_PACKED_CONVERSION(PackedVector3Array, Vector3, PACKED_VECTOR3_ARRAY)
VARIANT_PACKED_CONVERSION(PackedColorArray, Color, PACKED_COLOR_ARRAY)
VARIANT_PACKED_CONVERSION(PackedVector4Array, Vector4, PACKED_VECTOR4_ARRAY)

#undef VARIANT_PACKED_CONVERSION

// A vector of non-packed elements, each element of the value's Array form converted by `E`'s
// own single-value conversion. The array is read through copies, its size read again on every
// step, as converting an object to an RID runs the object's code.
template <typename E>
static Vector<E> _vector_from_array(const Array &p_array) {
	Vector<E> result;
	const int count = p_array.size();
	if (count == 0) {
		return result;
	}
	result.resize_initialized(count); // An element past a shrunk array stays zero.
	// The third limit, on the result's own size, keeps the writes within bounds if the resize did
	// not give the requested length.
	for (int i = 0; i < count && i < p_array.size() && i < result.size(); i++) {
		const Variant element = p_array[i];
		if constexpr (std::is_same_v<E, Variant>) {
			result.write[i] = element;
		} else {
			// An element that E's conversion does not accept gives E's empty value and still takes
			// its place in the result.
			result.write[i] = element.operator E();
		}
	}
	return result;
}

// A value that is no array becomes an empty Array first, and so an empty vector. Each object
// element has its get_rid method called in turn.
Variant::operator Vector<::RID>() const {
	return _vector_from_array<::RID>(operator Array());
}

// Elements that are not planes become default planes, so indices still line up with the source.
Variant::operator Vector<Plane>() const {
	return _vector_from_array<Plane>(operator Array());
}

Variant::operator Vector<Variant>() const {
	return _vector_from_array<Variant>(operator Array());
}

// Goes through strings, not through each element's own StringName conversion. An Array holding the
// INT 5 therefore gives the name "5", where the single-value conversion would give the empty name.
Variant::operator Vector<StringName>() const {
	const PackedStringArray names = operator PackedStringArray();
	Vector<StringName> result;
	const int64_t count = names.size();
	if (count == 0) {
		return result;
	}
	result.resize(count);
	// Taken after the resize, since resizing may move the buffer; the result is not resized again
	// while the pointer is in use.
	StringName *write = result.ptrw();
	const String *read = names.ptr();
	for (int64_t i = 0; i < count && i < result.size(); i++) {
		write[i] = StringName(read[i], false);
	}
	return result;
}
