#include "core/math/vector3.h"

#include "core/errors/error_macros.h"
#include "core/math/vector3i.h"
#include "core/string/ustring.h"

real_t &Vector3::operator[](int p_axis) {
	CRASH_INDEX(p_axis, 3);
	switch (p_axis) {
		case 0:
			return x;
		case 1:
			return y;
		default:
			return z;
	}
}

const real_t &Vector3::operator[](int p_axis) const {
	CRASH_INDEX(p_axis, 3);
	switch (p_axis) {
		case 0:
			return x;
		case 1:
			return y;
		default:
			return z;
	}
}

Vector3::operator Vector3i() const {
	return Vector3i(Math::truncate_to_int32(x), Math::truncate_to_int32(y), Math::truncate_to_int32(z));
}

Vector3::operator String() const {
	return "(" + String::num_real(x, true) + ", " + String::num_real(y, true) + ", " + String::num_real(z, true) + ")";
}
