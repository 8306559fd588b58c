// Variant: the iteration protocol a `for` loop walks. The iterable is never changed; the whole
// state of a walk is the iterator Variant, which the caller owns and starts as NIL.
//
// Counting is done so that it cannot overflow: an integer step that would leave the 64-bit
// range ends the walk (it is past any end), and a float step too small to move the iterator
// ends it too, so that no range walks forever. Sequences compare the next position with the
// size they have when `iter_next` runs, so a container changed during a walk is never read
// outside its elements.

#include "core/variant/variant.h"

#include "core/object/object.h"
#include "core/string/core_string_names.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_payload.h"

namespace {

// The iterator read as a 64-bit or 32-bit position (an INT directly, anything else through
// the Variant's integer conversion).
_FORCE_INLINE_ int64_t iterate_position_64(const Variant &p_iter) {
	return p_iter.get_type() == Variant::INT ? *VariantPayload::get<int64_t>(&p_iter) : int64_t(p_iter);
}

_FORCE_INLINE_ int64_t iterate_position_32(const Variant &p_iter) {
	return p_iter.get_type() == Variant::INT ? int32_t(uint32_t(uint64_t(*VariantPayload::get<int64_t>(&p_iter)))) : int32_t(p_iter);
}

// Stores a position in the iterator, in place when it holds an INT already.
_FORCE_INLINE_ void iterate_store(Variant &r_iter, int64_t p_position) {
	if (r_iter.get_type() == Variant::INT) {
		*VariantPayload::get<int64_t>(&r_iter) = p_position;
	} else {
		r_iter = p_position;
	}
}

// The next position of a sequence walk after a position read at the given width; false when
// it leaves the 64-bit range.
_FORCE_INLINE_ bool iterate_advance(int64_t p_position, int64_t p_step, int64_t &r_next) {
	return !__builtin_add_overflow(p_position, p_step, &r_next);
}

// Starts a positional walk over a sequence of the given size.
_FORCE_INLINE_ bool iterate_sequence_init(int64_t p_size, Variant &r_iter) {
	if (p_size <= 0) {
		return false;
	}
	iterate_store(r_iter, 0);
	return true;
}

// Advances a positional walk (the position read as 32 or 64 bits) within the current size.
_FORCE_INLINE_ bool iterate_sequence_next(int64_t p_position, int64_t p_size, Variant &r_iter) {
	int64_t next = 0;
	if (!iterate_advance(p_position, 1, next) || next >= p_size) {
		return false;
	}
	iterate_store(r_iter, next);
	return true;
}

// A float range: continues with `r_iter` = current + step unless the end test holds, or the
// step no longer moves the iterator, or the iterator or the end is not a number (no end test
// could ever hold).
_FORCE_INLINE_ bool iterate_float_step(double p_current, double p_step, double p_end, Variant &r_iter) {
	const double next = p_current + p_step;
	const bool stuck = next == p_current || next != next || p_end != p_end;
	if ((p_step > 0 && next >= p_end) || (p_step < 0 && next <= p_end) || stuck) {
		return false;
	}
	r_iter = next;
	return true;
}

// An element of a packed array as the walk gives it: integers as INT (a byte unsigned), reals
// as FLOAT, the rest as they are. Out of the current bounds: invalid, NIL.
template <typename E>
Variant iterate_packed_element(const Vector<E> &p_array, int64_t p_position, bool &r_valid) {
	if (p_position < 0 || p_position >= p_array.size()) {
		r_valid = false;
		return Variant();
	}
	return Variant(p_array.ptr()[p_position]);
}

_FORCE_INLINE_ bool iterate_is_packed(Variant::Type p_type) {
	return p_type >= Variant::PACKED_BYTE_ARRAY && p_type <= Variant::PACKED_VECTOR4_ARRAY;
}

// Calls the function with the element vector of a packed-array value.
template <typename F>
auto iterate_visit_packed(const Variant &p_packed, F &&p_function) {
	switch (p_packed.get_type()) {
		case Variant::PACKED_BYTE_ARRAY:
			return p_function(*VariantPayload::get<PackedByteArray>(&p_packed));
		case Variant::PACKED_INT32_ARRAY:
			return p_function(*VariantPayload::get<PackedInt32Array>(&p_packed));
		case Variant::PACKED_INT64_ARRAY:
			return p_function(*VariantPayload::get<PackedInt64Array>(&p_packed));
		case Variant::PACKED_FLOAT32_ARRAY:
			return p_function(*VariantPayload::get<PackedFloat32Array>(&p_packed));
		case Variant::PACKED_FLOAT64_ARRAY:
			return p_function(*VariantPayload::get<PackedFloat64Array>(&p_packed));
		case Variant::PACKED_STRING_ARRAY:
			return p_function(*VariantPayload::get<PackedStringArray>(&p_packed));
		case Variant::PACKED_VECTOR2_ARRAY:
			return p_function(*VariantPayload::get<PackedVector2Array>(&p_packed));
		case Variant::PACKED_VECTOR3_ARRAY:
			return p_function(*VariantPayload::get<PackedVector3Array>(&p_packed));
		case Variant::PACKED_COLOR_ARRAY:
			return p_function(*VariantPayload::get<PackedColorArray>(&p_packed));
		default:
			return p_function(*VariantPayload::get<PackedVector4Array>(&p_packed));
	}
}

// A packed walk's position: 64-bit for PackedInt64Array, 32-bit for the others.
_FORCE_INLINE_ int64_t iterate_packed_position(Variant::Type p_type, const Variant &p_iter) {
	return p_type == Variant::PACKED_INT64_ARRAY ? iterate_position_64(p_iter) : iterate_position_32(p_iter);
}

// The object's iteration method with the iterator wrapped in a one-element Array it may change;
// false (and `r_valid` false) when the call fails or the Array no longer has one element.
bool iterate_object_step(const Variant &p_self, const StringName &p_method, Variant &r_iter, bool &r_valid) {
	Object *object = p_self.get_validated_object();
	if (object == nullptr) {
		r_valid = false;
		return false;
	}
	Callable::CallError error;
	Array wrapped;
	wrapped.push_back(r_iter);
	const Variant argument = wrapped;
	const Variant *arguments[] = { &argument };
	const Variant result = object->callp(p_method, arguments, 1, error);
	if (error.error != Callable::CallError::CALL_OK || wrapped.size() != 1) {
		r_valid = false;
		return false;
	}
	r_iter = wrapped[0];
	return result.booleanize();
}

} // namespace

bool Variant::iter_init(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
			iterate_store(r_iter, 0);
			return _data._int > 0;
		case FLOAT:
			r_iter = 0.0;
			return _data._float > 0.0;
		case VECTOR2: {
			const Vector2 &range = *_as<Vector2>();
			r_iter = double(range.x);
			return range.x < range.y;
		}
		case VECTOR2I: {
			const Vector2i &range = *_as<Vector2i>();
			r_iter = int64_t(range.x);
			return range.x < range.y;
		}
		case VECTOR3: {
			const Vector3 &range = *_as<Vector3>();
			r_iter = double(range.x);
			if (range.x == range.y) {
				return false;
			}
			return range.x < range.y ? range.z > 0 : range.z < 0;
		}
		case VECTOR3I: {
			const Vector3i &range = *_as<Vector3i>();
			r_iter = int64_t(range.x);
			if (range.x == range.y) {
				return false;
			}
			return range.x < range.y ? range.z > 0 : range.z < 0;
		}
		case STRING:
			return iterate_sequence_init(_as<String>()->length(), r_iter);
		case DICTIONARY: {
			const Variant *first = _as<Dictionary>()->next();
			if (first == nullptr) {
				return false;
			}
			r_iter = *first;
			return true;
		}
		case ARRAY:
			return iterate_sequence_init(_as<Array>()->size(), r_iter);
		case OBJECT:
			return iterate_object_step(*this, CoreStringNames::get_singleton()._iter_init, r_iter, r_valid);
		default:
			if (iterate_is_packed(type)) {
				return iterate_sequence_init(iterate_visit_packed(*this, [](const auto &p_array) { return p_array.size(); }), r_iter);
			}
			r_valid = false;
			return false;
	}
}

bool Variant::iter_next(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
			return iterate_sequence_next(iterate_position_64(r_iter), _data._int, r_iter);
		case FLOAT:
			return iterate_float_step(double(r_iter), 1.0, _data._float, r_iter);
		case VECTOR2:
			return iterate_float_step(double(r_iter), 1.0, double(_as<Vector2>()->y), r_iter);
		case VECTOR2I:
			return iterate_sequence_next(iterate_position_64(r_iter), _as<Vector2i>()->y, r_iter);
		case VECTOR3: {
			const Vector3 &range = *_as<Vector3>();
			if (!(range.z != 0)) {
				return false; // A zero or NaN step never moves.
			}
			return iterate_float_step(double(r_iter), double(range.z), double(range.y), r_iter);
		}
		case VECTOR3I: {
			const Vector3i &range = *_as<Vector3i>();
			int64_t next = 0;
			if (range.z == 0 || !iterate_advance(iterate_position_64(r_iter), range.z, next)) {
				return false; // Past the 64-bit range is past any end.
			}
			if ((range.z < 0 && next <= range.y) || (range.z > 0 && next >= range.y)) {
				return false;
			}
			iterate_store(r_iter, next);
			return true;
		}
		case STRING:
			return iterate_sequence_next(iterate_position_32(r_iter), _as<String>()->length(), r_iter);
		case DICTIONARY: {
			// Continues from the key held; a key erased meanwhile ends the walk.
			const Variant *next = _as<Dictionary>()->next(&r_iter);
			if (next == nullptr) {
				return false;
			}
			r_iter = *next;
			return true;
		}
		case ARRAY:
			return iterate_sequence_next(iterate_position_32(r_iter), _as<Array>()->size(), r_iter);
		case OBJECT:
			return iterate_object_step(*this, CoreStringNames::get_singleton()._iter_next, r_iter, r_valid);
		default:
			if (iterate_is_packed(type)) {
				const int64_t size = iterate_visit_packed(*this, [](const auto &p_array) { return p_array.size(); });
				return iterate_sequence_next(iterate_packed_position(type, r_iter), size, r_iter);
			}
			r_valid = false;
			return false;
	}
}

Variant Variant::iter_get(const Variant &p_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
		case FLOAT:
		case VECTOR2:
		case VECTOR2I:
		case VECTOR3:
		case VECTOR3I:
		case DICTIONARY:
			return p_iter; // The number, or the key itself.
		case STRING:
			return _as<String>()->substr(int(iterate_position_32(p_iter)), 1); // Outside the string: "".
		case ARRAY: {
			const Array &array = *_as<Array>();
			const int64_t position = iterate_position_32(p_iter);
			if (position < 0 || position >= array.size()) {
				r_valid = false;
				return Variant();
			}
			return array[int(position)];
		}
		case OBJECT: {
			Object *object = get_validated_object();
			if (object == nullptr) {
				r_valid = false;
				return Variant();
			}
			Callable::CallError error;
			const Variant *arguments[] = { &p_iter };
			const Variant element = object->callp(CoreStringNames::get_singleton()._iter_get, arguments, 1, error);
			if (error.error != Callable::CallError::CALL_OK) {
				r_valid = false;
				return Variant();
			}
			return element;
		}
		default:
			if (iterate_is_packed(type)) {
				const int64_t position = iterate_packed_position(type, p_iter);
				return iterate_visit_packed(*this, [&](const auto &p_array) { return iterate_packed_element(p_array, position, r_valid); });
			}
			r_valid = false;
			return Variant();
	}
}
