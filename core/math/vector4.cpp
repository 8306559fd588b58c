#include "core/math/vector4.h"

#include "core/errors/error_macros.h"
#include "core/math/vector4i.h"
#include "core/string/ustring.h"

real_t &Vector4::operator[](int p_axis) {
	CRASH_INDEX(p_axis, 4);
	switch (p_axis) {
		case 0:
			return x;
		case 1:
			return y;
		case 2:
			return z;
		default:
			return w;
	}
}

const real_t &Vector4::operator[](int p_axis) const {
	CRASH_INDEX(p_axis, 4);
	switch (p_axis) {
		case 0:
			return x;
		case 1:
			return y;
		case 2:
			return z;
		default:
			return w;
	}
}

Vector4::operator Vector4i() const {
	return Vector4i(Math::truncate_to_int32(x), Math::truncate_to_int32(y), Math::truncate_to_int32(z), Math::truncate_to_int32(w));
}

Vector4::operator String() const {
	return "(" + String::num_real(x, true) + ", " + String::num_real(y, true) + ", " + String::num_real(z, true) + ", " + String::num_real(w, true) + ")";
}
