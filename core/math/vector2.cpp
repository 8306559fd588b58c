#include "core/math/vector2.h"

#include "core/errors/error_macros.h"
#include "core/math/vector2i.h"
#include "core/string/ustring.h"

real_t &Vector2::operator[](int p_axis) {
	CRASH_INDEX(p_axis, 2);
	switch (p_axis) {
		case 0:
			return x;
		default:
			return y;
	}
}

const real_t &Vector2::operator[](int p_axis) const {
	CRASH_INDEX(p_axis, 2);
	switch (p_axis) {
		case 0:
			return x;
		default:
			return y;
	}
}

Vector2::operator Vector2i() const {
	return Vector2i(Math::truncate_to_int32(x), Math::truncate_to_int32(y));
}

Vector2::operator String() const {
	return "(" + String::num_real(x, true) + ", " + String::num_real(y, true) + ")";
}
