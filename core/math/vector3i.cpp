#include "core/math/vector3i.h"

#include "core/errors/error_macros.h"
#include "core/math/vector3.h"
#include "core/string/ustring.h"

int32_t &Vector3i::operator[](int p_axis) {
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

const int32_t &Vector3i::operator[](int p_axis) const {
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

Vector3i::operator Vector3() const {
	return Vector3(real_t(x), real_t(y), real_t(z));
}

Vector3i::operator String() const {
	return "(" + itos(x) + ", " + itos(y) + ", " + itos(z) + ")";
}
