#include "core/math/vector2i.h"

#include "core/errors/error_macros.h"
#include "core/math/vector2.h"
#include "core/string/ustring.h"

int32_t &Vector2i::operator[](int p_axis) {
	CRASH_INDEX(p_axis, 2);
	switch (p_axis) {
		case 0:
			return x;
		default:
			return y;
	}
}

const int32_t &Vector2i::operator[](int p_axis) const {
	CRASH_INDEX(p_axis, 2);
	switch (p_axis) {
		case 0:
			return x;
		default:
			return y;
	}
}

Vector2i::operator Vector2() const {
	return Vector2(real_t(x), real_t(y));
}

Vector2i::operator String() const {
	return "(" + itos(x) + ", " + itos(y) + ")";
}
