#include "core/math/vector4i.h"

#include "core/errors/error_macros.h"
#include "core/math/vector4.h"
#include "core/string/ustring.h"

Vector4i::Vector4i(const Vector4 &p_vec4) :
		x(Math::truncate_to_int32(p_vec4.x)), y(Math::truncate_to_int32(p_vec4.y)), z(Math::truncate_to_int32(p_vec4.z)), w(Math::truncate_to_int32(p_vec4.w)) {}

int32_t &Vector4i::operator[](int p_axis) {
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

const int32_t &Vector4i::operator[](int p_axis) const {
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

Vector4i::operator Vector4() const {
	return Vector4(real_t(x), real_t(y), real_t(z), real_t(w));
}

Vector4i::operator String() const {
	return "(" + itos(x) + ", " + itos(y) + ", " + itos(z) + ", " + itos(w) + ")";
}
