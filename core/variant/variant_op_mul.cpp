// "*": products of numbers, scaling by a number, component-wise products, compositions of
// rotations and transforms, and transforms applied to geometric values from either side.
// Integers wrap (64 bits for int, 32 bits per integer-vector component); float results follow
// IEEE arithmetic in the precision of the operands; nothing is normalised or checked.

#include "core/variant/variant_op_register.h"
#include "core/variant/variant_payload.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// ---- Numbers entering a computation -----------------------------------------

// A number meeting single-precision components: rounded once, to nearest.
_FORCE_INLINE_ float mul_scalar(int64_t p_value) {
	// Whole numbers beyond 2^24 may lose their low bits here: 16777217 becomes 16777216, so a
	// vector scaled by it uses the even neighbour.
	return float(p_value);
}
_FORCE_INLINE_ float mul_scalar(double p_value) {
	// The number is narrowed before the product, not after, so a double's extra digits never reach
	// the components. Under IEEE rules a value far beyond the float range, such as 1e300, arrives
	// as infinity.
	return float(p_value);
}

// An int meeting integer-vector components: its low 32 bits.
_FORCE_INLINE_ int32_t mul_low32(int64_t p_value) {
	// Going through unsigned types drops the high half modulo 2^32 instead of clamping: 4294967298
	// (2^32 + 2) becomes 2, and 2147483648 becomes -2147483648.
	return int32_t(uint32_t(uint64_t(p_value)));
}

// Signed overflow is undefined in C++, so the product is formed unsigned and then reinterpreted.
// 65536 * 65536 gives 0, and 2147483647 * 2 gives -2.
_FORCE_INLINE_ int32_t mul_wrap32(int32_t p_a, int32_t p_b) {
	return int32_t(uint32_t(p_a) * uint32_t(p_b));
}

// ---- Products of numbers ------------------------------------------------------

_FORCE_INLINE_ int64_t mul(int64_t p_a, int64_t p_b) {
	// The same unsigned detour as mul_wrap32, at 64 bits: the largest int times 2 gives -2 instead
	// of undefined behaviour.
	return int64_t(uint64_t(p_a) * uint64_t(p_b));
}
// The int becomes a double before the product, so it is exact up to 2^53 in magnitude;
// 9007199254740993 already enters as 9007199254740992.
_FORCE_INLINE_ double mul(int64_t p_a, double p_b) {
	return double(p_a) * p_b;
}
_FORCE_INLINE_ double mul(double p_a, int64_t p_b) {
	return p_a * double(p_b);
}
_FORCE_INLINE_ double mul(double p_a, double p_b) {
	return p_a * p_b;
}

// ---- Scaling by a single-precision number -------------------------------------

_FORCE_INLINE_ Vector2 scale(const Vector2 &p_v, float p_s) {
	return Vector2(p_v.x * p_s, p_v.y * p_s);
}
_FORCE_INLINE_ Vector3 scale(const Vector3 &p_v, float p_s) {
	return Vector3(p_v.x * p_s, p_v.y * p_s, p_v.z * p_s);
}
_FORCE_INLINE_ Vector4 scale(const Vector4 &p_v, float p_s) {
	return Vector4(p_v.x * p_s, p_v.y * p_s, p_v.z * p_s, p_v.w * p_s);
}
// All four components are scaled, so the length changes by the same factor. A unit quaternion
// times 2 no longer acts as a pure rotation in xform.
_FORCE_INLINE_ Quaternion scale(const Quaternion &p_q, float p_s) {
	return Quaternion(p_q.x * p_s, p_q.y * p_s, p_q.z * p_s, p_q.w * p_s);
}
// Alpha is scaled with the colour channels, and nothing is clamped to the 0 to 1 range.
_FORCE_INLINE_ Color scale(const Color &p_c, float p_s) {
	return Color(p_c.r * p_s, p_c.g * p_s, p_c.b * p_s, p_c.a * p_s);
}
// The components turn into floats before the product, so fractions survive: (3, 5) times 0.5 gives
// (1.5, 2.5). Components beyond 2^24 may be rounded on the way in.
_FORCE_INLINE_ Vector2 scale(const Vector2i &p_v, float p_s) {
	return Vector2(float(p_v.x) * p_s, float(p_v.y) * p_s);
}
_FORCE_INLINE_ Vector3 scale(const Vector3i &p_v, float p_s) {
	return Vector3(float(p_v.x) * p_s, float(p_v.y) * p_s, float(p_v.z) * p_s);
}
_FORCE_INLINE_ Vector4 scale(const Vector4i &p_v, float p_s) {
	return Vector4(float(p_v.x) * p_s, float(p_v.y) * p_s, float(p_v.z) * p_s, float(p_v.w) * p_s);
}
// The origin column is scaled along with the two axes. Applying the result to a point therefore
// gives the original transform's output times the number, translation included.
_FORCE_INLINE_ Transform2D scale(const Transform2D &p_t, float p_s) {
	return Transform2D(scale(p_t.columns[0], p_s), scale(p_t.columns[1], p_s), scale(p_t.columns[2], p_s));
}
_FORCE_INLINE_ Basis scale(const Basis &p_b, float p_s) {
	return Basis(scale(p_b.rows[0], p_s), scale(p_b.rows[1], p_s), scale(p_b.rows[2], p_s));
}
// As in 2D, the origin is scaled too, not just the basis.
_FORCE_INLINE_ Transform3D scale(const Transform3D &p_t, float p_s) {
	return Transform3D(scale(p_t.basis, p_s), scale(p_t.origin, p_s));
}

// Scaling an integer vector by the low 32 bits of an int, wrapping per component.
_FORCE_INLINE_ Vector2i scale_wrap(const Vector2i &p_v, int32_t p_s) {
	return Vector2i(mul_wrap32(p_v.x, p_s), mul_wrap32(p_v.y, p_s));
}
_FORCE_INLINE_ Vector3i scale_wrap(const Vector3i &p_v, int32_t p_s) {
	return Vector3i(mul_wrap32(p_v.x, p_s), mul_wrap32(p_v.y, p_s), mul_wrap32(p_v.z, p_s));
}
_FORCE_INLINE_ Vector4i scale_wrap(const Vector4i &p_v, int32_t p_s) {
	return Vector4i(mul_wrap32(p_v.x, p_s), mul_wrap32(p_v.y, p_s), mul_wrap32(p_v.z, p_s), mul_wrap32(p_v.w, p_s));
}

// Lists the types that scale() accepts, and gates the two number templates below. Projection,
// Rect2, Plane and AABB are absent, so a product of one of them with a number does not compile
// through mul.
template <typename T>
inline constexpr bool is_float_scaled = std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> || std::is_same_v<T, Vector2i> || std::is_same_v<T, Vector3i> || std::is_same_v<T, Vector4i> || std::is_same_v<T, Transform2D> || std::is_same_v<T, Basis> || std::is_same_v<T, Transform3D>;

template <typename T>
inline constexpr bool is_int_vector = std::is_same_v<T, Vector2i> || std::is_same_v<T, Vector3i> || std::is_same_v<T, Vector4i>;

// Depends on N alone and demands an exact type. This keeps the templates below out of products of
// two values, such as Vector2 by Vector2, which go to the plain overloads.
template <typename T, typename N>
inline constexpr bool is_scaling_number = std::is_same_v<N, int64_t> || std::is_same_v<N, double>;

// A value times a number, on either side; an integer vector keeps its kind with an int.
template <typename T, typename N, std::enable_if_t<is_float_scaled<T> && is_scaling_number<T, N>, int> = 0>
_FORCE_INLINE_ auto mul(const T &p_value, N p_number) {
	// The two branches return different types, so this has to be a compile-time choice for the
	// deduced return type to work. Vector2i(3, 4) times the int 2 stays a Vector2i (6, 8), while
	// times the double 2.0 it becomes a Vector2 (6, 8).
	if constexpr (is_int_vector<T> && std::is_same_v<N, int64_t>) {
		return scale_wrap(p_value, mul_low32(p_number));
	} else {
		return scale(p_value, mul_scalar(p_number));
	}
}
template <typename N, typename T, std::enable_if_t<is_float_scaled<T> && is_scaling_number<T, N>, int> = 0>
_FORCE_INLINE_ auto mul(N p_number, const T &p_value) {
	// Swaps the operands and calls the template above, so the number gives the same result on
	// either side.
	return mul(p_value, p_number);
}

// ---- Component-wise products --------------------------------------------------

_FORCE_INLINE_ Vector2 mul(const Vector2 &p_a, const Vector2 &p_b) {
	return Vector2(p_a.x * p_b.x, p_a.y * p_b.y);
}
_FORCE_INLINE_ Vector3 mul(const Vector3 &p_a, const Vector3 &p_b) {
	return Vector3(p_a.x * p_b.x, p_a.y * p_b.y, p_a.z * p_b.z);
}
_FORCE_INLINE_ Vector4 mul(const Vector4 &p_a, const Vector4 &p_b) {
	return Vector4(p_a.x * p_b.x, p_a.y * p_b.y, p_a.z * p_b.z, p_a.w * p_b.w);
}
// Alpha is multiplied like the other channels, so two half-transparent colours give an alpha of
// 0.25.
_FORCE_INLINE_ Color mul(const Color &p_a, const Color &p_b) {
	return Color(p_a.r * p_b.r, p_a.g * p_b.g, p_a.b * p_b.b, p_a.a * p_b.a);
}
_FORCE_INLINE_ Vector2i mul(const Vector2i &p_a, const Vector2i &p_b) {
	return Vector2i(mul_wrap32(p_a.x, p_b.x), mul_wrap32(p_a.y, p_b.y));
}
_FORCE_INLINE_ Vector3i mul(const Vector3i &p_a, const Vector3i &p_b) {
	return Vector3i(mul_wrap32(p_a.x, p_b.x), mul_wrap32(p_a.y, p_b.y), mul_wrap32(p_a.z, p_b.z));
}
_FORCE_INLINE_ Vector4i mul(const Vector4i &p_a, const Vector4i &p_b) {
	return Vector4i(mul_wrap32(p_a.x, p_b.x), mul_wrap32(p_a.y, p_b.y), mul_wrap32(p_a.z, p_b.z), mul_wrap32(p_a.w, p_b.w));
}

// ---- Compositions -------------------------------------------------------------

_FORCE_INLINE_ Quaternion mul(const Quaternion &p_l, const Quaternion &p_r) {
	// The order of the operands matters: for unit quaternions the product rotates by the right
	// operand first and then by the left one, as xform applies them. With (x, y, z, w), (1, 0, 0,
	// 0) times (0, 1, 0, 0) gives (0, 0, 1, 0), and the swapped order gives (0, 0, -1, 0).
	return Quaternion(
		p_l.w * p_r.x + p_l.x * p_r.w + p_l.y * p_r.z - p_l.z * p_r.y,
		p_l.w * p_r.y + p_l.y * p_r.w + p_l.z * p_r.x - p_l.x * p_r.z,
		p_l.w * p_r.z + p_l.z * p_r.w + p_l.x * p_r.y - p_l.y * p_r.x,
		p_l.w * p_r.w - p_l.x * p_r.x - p_l.y * p_r.y - p_l.z * p_r.z);
}
// The composition is left to the type's own operator, so its order and rounding are whatever that
// operator defines. The same holds for Transform3D and Projection, whereas Basis is written out
// below.
_FORCE_INLINE_ Transform2D mul(const Transform2D &p_l, const Transform2D &p_r) {
	return p_l * p_r;
}
_FORCE_INLINE_ Transform3D mul(const Transform3D &p_l, const Transform3D &p_r) {
	return p_l * p_r;
}
_FORCE_INLINE_ Basis mul(const Basis &p_l, const Basis &p_r) {
	Basis result;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// Row i of the left operand times column j of the right one. Applying the result to a
			// vector therefore matches applying the right basis first and then the left one, apart
			// from rounding.
			result.rows[i][j] = p_l.rows[i][0] * p_r.rows[0][j] + p_l.rows[i][1] * p_r.rows[1][j] + p_l.rows[i][2] * p_r.rows[2][j];
		}
	}
	return result;
}
_FORCE_INLINE_ Projection mul(const Projection &p_l, const Projection &p_r) {
	return p_l * p_r;
}

// ---- Transforms applied to the right operand ---------------------------------

_FORCE_INLINE_ Vector2 xform(const Transform2D &p_t, const Vector2 &p_v) {
	// Columns 0 and 1 are the images of the x and y axes, and column 2 is the translation. With
	// columns (0, 1), (-1, 0) and (5, 0), the point (2, 3) goes to (0 - 3 + 5, 2 + 0 + 0) = (2,
	// 2).
	const Vector2 &a = p_t.columns[0];
	const Vector2 &b = p_t.columns[1];
	const Vector2 &o = p_t.columns[2];
	return Vector2(a.x * p_v.x + b.x * p_v.y + o.x, a.y * p_v.x + b.y * p_v.y + o.y);
}

// Each output component is one row of the basis dotted with the vector. There is no translation,
// which is why plane_through can use this overload for normals.
_FORCE_INLINE_ Vector3 xform(const Basis &p_b, const Vector3 &p_v) {
	return Vector3(
		p_b.rows[0][0] * p_v.x + p_b.rows[0][1] * p_v.y + p_b.rows[0][2] * p_v.z,
		p_b.rows[1][0] * p_v.x + p_b.rows[1][1] * p_v.y + p_b.rows[1][2] * p_v.z,
		p_b.rows[2][0] * p_v.x + p_b.rows[2][1] * p_v.y + p_b.rows[2][2] * p_v.z);
}

// The same row products as for a Basis, with the origin added last. xform_inv has to undo these
// steps in the opposite order.
_FORCE_INLINE_ Vector3 xform(const Transform3D &p_t, const Vector3 &p_v) {
	const Basis &b = p_t.basis;
	return Vector3(
		b.rows[0][0] * p_v.x + b.rows[0][1] * p_v.y + b.rows[0][2] * p_v.z + p_t.origin.x,
		b.rows[1][0] * p_v.x + b.rows[1][1] * p_v.y + b.rows[1][2] * p_v.z + p_t.origin.y,
		b.rows[2][0] * p_v.x + b.rows[2][1] * p_v.y + b.rows[2][2] * p_v.z + p_t.origin.z);
}

// The operand order sets the sign: x cross y gives +z, y cross x gives -z. The quaternion xform
// below depends on this.
_FORCE_INLINE_ Vector3 cross(const Vector3 &p_a, const Vector3 &p_b) {
	return Vector3(p_a.y * p_b.z - p_a.z * p_b.y, p_a.z * p_b.x - p_a.x * p_b.z, p_a.x * p_b.y - p_a.y * p_b.x);
}

// No normalisation: a quaternion off unit length gives a result that is not a pure rotation.
_FORCE_INLINE_ Vector3 xform(const Quaternion &p_q, const Vector3 &p_v) {
	const Vector3 u(p_q.x, p_q.y, p_q.z);
	// Computes v + 2(w s + u × s) with s = u × v, which for a unit quaternion equals the rotation
	// q v q*, without building a matrix. For a quarter turn about z, u = (0, 0, 0.7071) and w =
	// 0.7071, so (1, 0, 0) gives s = (0, 0.7071, 0) and u × s = (-0.5, 0, 0), and the result is
	// (0, 1, 0). An all-zero quaternion returns the vector unchanged.
	const Vector3 s = cross(u, p_v);
	const Vector3 us = cross(u, s);
	return Vector3(
		p_v.x + (s.x * p_q.w + us.x) * 2.0f,
		p_v.y + (s.y * p_q.w + us.y) * 2.0f,
		p_v.z + (s.z * p_q.w + us.z) * 2.0f);
}

// The result keeps four components; no division by w is done here.
_FORCE_INLINE_ Vector4 xform(const Projection &p_p, const Vector4 &p_v) {
	return p_p.xform(p_v);
}

_FORCE_INLINE_ Vector2 add(const Vector2 &p_a, const Vector2 &p_b) {
	return Vector2(p_a.x + p_b.x, p_a.y + p_b.y);
}

// Grows the rectangle to contain the point; the size never turns negative.
_FORCE_INLINE_ void grow(Rect2 &r_rect, const Vector2 &p_point) {
	Vector2 begin = r_rect.position;
	// The far edge has to be taken before the position moves, or a point on the near side would
	// drag the whole rectangle along. From position (0, 0) and size (2, 2), the point (-1, 3)
	// gives edges (-1, 0) and (2, 3), hence size (3, 3).
	Vector2 end(r_rect.position.x + r_rect.size.x, r_rect.position.y + r_rect.size.y);
	begin.x = p_point.x < begin.x ? p_point.x : begin.x;
	begin.y = p_point.y < begin.y ? p_point.y : begin.y;
	end.x = p_point.x > end.x ? p_point.x : end.x;
	end.y = p_point.y > end.y ? p_point.y : end.y;
	// The near edge now lies at or below the point and the far edge at or above it, so the
	// difference is not negative even if the incoming size was.
	r_rect.position = begin;
	r_rect.size = Vector2(end.x - begin.x, end.y - begin.y);
}

// The three-dimensional counterpart of the rectangle version, with the same edge handling on three
// axes.
_FORCE_INLINE_ void grow(::AABB &r_box, const Vector3 &p_point) {
	Vector3 begin = r_box.position;
	Vector3 end(r_box.position.x + r_box.size.x, r_box.position.y + r_box.size.y, r_box.position.z + r_box.size.z);
	for (int i = 0; i < 3; i++) {
		begin[i] = p_point[i] < begin[i] ? p_point[i] : begin[i];
		end[i] = p_point[i] > end[i] ? p_point[i] : end[i];
	}
	r_box.position = begin;
	r_box.size = Vector3(end.x - begin.x, end.y - begin.y, end.z - begin.z);
}

// The bounding rectangle of the four transformed corners.
_FORCE_INLINE_ Rect2 xform(const Transform2D &p_t, const Rect2 &p_rect) {
	const Vector2 p = xform(p_t, p_rect.position);
	// Only the first corner goes through the full transform. The two edge vectors use the axes
	// alone, so adding them to that corner counts the translation just once.
	const Vector2 ex = scale(p_t.columns[0], p_rect.size.x);
	const Vector2 ey = scale(p_t.columns[1], p_rect.size.y);
	Rect2 result(p, Vector2());
	// The rectangle starts as a point at the first corner and grows by the other three. With
	// columns (0, 1), (-1, 0) and no translation, a rectangle at (0, 0) of size (2, 1) has edges
	// (0, 2) and (-1, 0), and ends at (-1, 0) with size (1, 2).
	grow(result, add(p, ex));
	grow(result, add(p, ey));
	grow(result, add(add(p, ex), ey));
	return result;
}

// Per axis, without corners.
_FORCE_INLINE_ ::AABB xform(const Transform3D &p_t, const ::AABB &p_box) {
	const Vector3 &lo = p_box.position;
	const Vector3 hi(lo.x + p_box.size.x, lo.y + p_box.size.y, lo.z + p_box.size.z);
	// Both ends start at the translation, and the loop adds the least and greatest contribution of
	// each input axis. The result is the same box the eight corners would give, apart from
	// rounding.
	Vector3 min = p_t.origin;
	Vector3 max = p_t.origin;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			const real_t e = p_t.basis.rows[i][j] * lo[j];
			const real_t f = p_t.basis.rows[i][j] * hi[j];
			// A negative entry swaps which end of the input is the smaller one. With entry -1, low
			// 1 and high 3, e is -1 and f is -3, so min takes -3 and max takes -1. Sorting here
			// also makes an input of negative size come out with a non-negative one.
			if (e < f) {
				min[i] += e;
				max[i] += f;
			} else {
				min[i] += f;
				max[i] += e;
			}
		}
	}
	return ::AABB(min, Vector3(max.x - min.x, max.y - min.y, max.z - min.z));
}

// A normal of exactly zero length stays zero instead of being divided by zero.
_FORCE_INLINE_ Vector3 normalized_or_zero(const Vector3 &p_n) {
	const real_t length_squared = (p_n.x * p_n.x + p_n.y * p_n.y) + p_n.z * p_n.z;
	// The test is exact, with no tolerance: a very short normal is still scaled up to unit length.
	// Components so small that their squares underflow to zero also end here.
	if (length_squared == 0) {
		return Vector3();
	}
	const real_t length = std::sqrt(length_squared);
	return Vector3(p_n.x / length, p_n.y / length, p_n.z / length);
}

// The plane through the point, with the normal carried by the normal map and normalised.
_FORCE_INLINE_ Plane plane_through(const Basis &p_normal_map, const Vector3 &p_normal, const Vector3 &p_point) {
	const Vector3 n = normalized_or_zero(xform(p_normal_map, p_normal));
	// The plane is the set of points whose dot product with the normal equals d, so d is the
	// normal dotted with a point known to lie on it. If the normal came out as zero, d is zero too
	// for a finite point.
	return Plane(n, n.x * p_point.x + n.y * p_point.y + n.z * p_point.z);
}

_FORCE_INLINE_ Plane xform(const Transform3D &p_t, const Plane &p_plane) {
	// Normals need the inverse transpose to stay perpendicular to the plane under uneven scaling;
	// the basis itself would tilt them. The basis must be invertible for the normal to mean
	// anything.
	const Basis normal_map = p_t.basis.inverse().transposed();
	// Normal times d lies on the plane only when the normal has unit length, so that is expected
	// of the input. With the basis scaling x by 2 and no translation, the plane (1, 0, 0) with d =
	// 3 gives the point (6, 0, 0), the normal (0.5, 0, 0) normalised to (1, 0, 0), and d = 6.
	const Vector3 point = xform(p_t, scale(p_plane.normal, p_plane.d));
	return plane_through(normal_map, p_plane.normal, point);
}

// ---- Transforms applied from the right ----------------------------------------
// The transposed map (the inverse only for orthonormal axes); the conjugate for a quaternion.

_FORCE_INLINE_ Vector2 xform_inv(const Vector2 &p_v, const Transform2D &p_t) {
	// The translation comes off first, because xform adds it last. With columns (0, 1), (-1, 0)
	// and (5, 0), the point (2, 2) becomes (-3, 2), and its dot products with the axes give (2,
	// 3), the point that xform sends to (2, 2). With perpendicular axes of length 2 the round trip
	// would come back four times too large.
	const Vector2 w(p_v.x - p_t.columns[2].x, p_v.y - p_t.columns[2].y);
	return Vector2(p_t.columns[0].dot(w), p_t.columns[1].dot(w));
}

// The indices are swapped against xform, so each component is a column of the basis dotted with
// the vector.
_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_v, const Basis &p_b) {
	return Vector3(
		p_b.rows[0][0] * p_v.x + p_b.rows[1][0] * p_v.y + p_b.rows[2][0] * p_v.z,
		p_b.rows[0][1] * p_v.x + p_b.rows[1][1] * p_v.y + p_b.rows[2][1] * p_v.z,
		p_b.rows[0][2] * p_v.x + p_b.rows[1][2] * p_v.y + p_b.rows[2][2] * p_v.z);
}

// Subtracts the origin before the transposed basis is applied; doing it afterwards would subtract
// an unrotated offset from a rotated vector.
_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_v, const Transform3D &p_t) {
	const Vector3 w(p_v.x - p_t.origin.x, p_v.y - p_t.origin.y, p_v.z - p_t.origin.z);
	return xform_inv(w, p_t.basis);
}

// Reuses the forward rotation with the opposite quaternion, so for unit length it undoes xform.
_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_v, const Quaternion &p_q) {
	return xform(p_q.inverse(), p_v);
}

_FORCE_INLINE_ Vector4 xform_inv(const Vector4 &p_v, const Projection &p_p) {
	return p_p.xform_inv(p_v);
}

_FORCE_INLINE_ Rect2 xform_inv(const Rect2 &p_rect, const Transform2D &p_t) {
	const Vector2 &p = p_rect.position;
	const Vector2 e(p.x + p_rect.size.x, p.y + p_rect.size.y);
	// Here all four corners go through the complete map, which already removes the translation
	// from each. The rectangle starts at the first corner rather than at a default one, which
	// would wrongly pull the origin into the result.
	Rect2 result(xform_inv(p, p_t), Vector2());
	grow(result, xform_inv(Vector2(p.x, e.y), p_t));
	grow(result, xform_inv(e, p_t));
	grow(result, xform_inv(Vector2(e.x, p.y), p_t));
	return result;
}

_FORCE_INLINE_ ::AABB xform_inv(const ::AABB &p_box, const Transform3D &p_t) {
	const Vector3 &p = p_box.position;
	const Vector3 e(p.x + p_box.size.x, p.y + p_box.size.y, p.z + p_box.size.z);
	// The corners combine the near point p and the far point e on each axis. The first one seeds
	// the result and the remaining seven grow it, so the order does not affect which region is
	// covered.
	const Vector3 corners[8] = {
		Vector3(e.x, e.y, e.z),
		Vector3(e.x, e.y, p.z),
		Vector3(e.x, p.y, e.z),
		Vector3(e.x, p.y, p.z),
		Vector3(p.x, e.y, e.z),
		Vector3(p.x, e.y, p.z),
		Vector3(p.x, p.y, e.z),
		Vector3(p.x, p.y, p.z),
	};
	::AABB result(xform_inv(corners[0], p_t), Vector3());
	// Starts at 1 because corner 0 is already the seed.
	for (int i = 1; i < 8; i++) {
		grow(result, xform_inv(corners[i], p_t));
	}
	return result;
}

// The true inverse, unlike the other values carried from the right.
_FORCE_INLINE_ Plane xform_inv(const Plane &p_plane, const Transform3D &p_t) {
	// Uneven scaling is undone here rather than squared, as the transposed map would do. The
	// transform therefore has to be invertible.
	const Transform3D inverse = p_t.affine_inverse();
	const Vector3 point = xform(inverse, scale(p_plane.normal, p_plane.d));
	// The inverse transpose of an inverse is just the transpose, so no second inversion is needed
	// for the normal. With x scaled by 2, the plane (1, 0, 0) with d = 6 gives the point (3, 0,
	// 0), the normal (2, 0, 0) normalised to (1, 0, 0), and d = 3, which reverses the forward
	// plane example.
	return plane_through(p_t.basis.transposed(), p_plane.normal, point);
}

// ---- Packed arrays ------------------------------------------------------------
// A new array of the operand's size, each element carried as its single value would be.

template <typename E, typename F>
Vector<E> map_packed(const Vector<E> &p_array, F p_map) {
	const int64_t count = p_array.size();
	Vector<E> result;
	// The result is sized up front and filled by index, so the input array is only read and
	// element order is kept.
	result.resize_initialized(count);
	// A failed allocation leaves a shorter array; nothing is stored beyond it.
	const int64_t stored = result.size() < count ? result.size() : count;
	// An empty input, or a result left without storage, skips both pointer fetches and returns the
	// result as it is.
	if (stored > 0) {
		const E *read = p_array.ptr();
		E *write = result.ptrw();
		for (int64_t i = 0; i < stored; i++) {
			write[i] = p_map(read[i]);
		}
	}
	return result;
}

// The lambda holds the transform by reference, which is sound because map_packed calls it only
// before returning. Inside it, overload resolution picks the single-vector xform, so the array
// form cannot drift from it.
_FORCE_INLINE_ PackedVector2Array xform(const Transform2D &p_t, const PackedVector2Array &p_array) {
	return map_packed(p_array, [&p_t](const Vector2 &p_v) { return xform(p_t, p_v); });
}
_FORCE_INLINE_ PackedVector3Array xform(const Transform3D &p_t, const PackedVector3Array &p_array) {
	return map_packed(p_array, [&p_t](const Vector3 &p_v) { return xform(p_t, p_v); });
}
_FORCE_INLINE_ PackedVector2Array xform_inv(const PackedVector2Array &p_array, const Transform2D &p_t) {
	return map_packed(p_array, [&p_t](const Vector2 &p_v) { return xform_inv(p_v, p_t); });
}
_FORCE_INLINE_ PackedVector3Array xform_inv(const PackedVector3Array &p_array, const Transform3D &p_t) {
	return map_packed(p_array, [&p_t](const Vector3 &p_v) { return xform_inv(p_v, p_t); });
}

// ---- The evaluators -----------------------------------------------------------

template <typename R>
constexpr Variant::Type mul_type();
// The general template is declared without a body, so a new result type needs its own
// specialisation here before an evaluator can report it.
template <>
constexpr Variant::Type mul_type<int64_t>() {
	return Variant::INT;
}
template <>
constexpr Variant::Type mul_type<double>() {
	return Variant::FLOAT;
}
template <>
constexpr Variant::Type mul_type<Vector2>() {
	return Variant::VECTOR2;
}
template <>
constexpr Variant::Type mul_type<Vector2i>() {
	return Variant::VECTOR2I;
}
template <>
constexpr Variant::Type mul_type<Rect2>() {
	return Variant::RECT2;
}
template <>
constexpr Variant::Type mul_type<Vector3>() {
	return Variant::VECTOR3;
}
template <>
constexpr Variant::Type mul_type<Vector3i>() {
	return Variant::VECTOR3I;
}
template <>
constexpr Variant::Type mul_type<Transform2D>() {
	return Variant::TRANSFORM2D;
}
template <>
constexpr Variant::Type mul_type<Vector4>() {
	return Variant::VECTOR4;
}
template <>
constexpr Variant::Type mul_type<Vector4i>() {
	return Variant::VECTOR4I;
}
template <>
constexpr Variant::Type mul_type<Plane>() {
	return Variant::PLANE;
}
template <>
constexpr Variant::Type mul_type<Quaternion>() {
	return Variant::QUATERNION;
}
template <>
constexpr Variant::Type mul_type<::AABB>() {
	return Variant::AABB;
}
template <>
constexpr Variant::Type mul_type<Basis>() {
	return Variant::BASIS;
}
template <>
constexpr Variant::Type mul_type<Transform3D>() {
	return Variant::TRANSFORM3D;
}
template <>
constexpr Variant::Type mul_type<Projection>() {
	return Variant::PROJECTION;
}
template <>
constexpr Variant::Type mul_type<Color>() {
	return Variant::COLOR;
}
template <>
constexpr Variant::Type mul_type<PackedVector2Array>() {
	return Variant::PACKED_VECTOR2_ARRAY;
}
template <>
constexpr Variant::Type mul_type<PackedVector3Array>() {
	return Variant::PACKED_VECTOR3_ARRAY;
}

// The three forms around one computation `Op::compute` of an `R` from an `A` and a `B`.
template <typename Op, typename R, typename A, typename B>
class OperatorEvaluatorMulForms {
public:
	// Derived from R, the same parameter that types the computed value, so the reported type
	// cannot differ from what evaluate stores.
	static constexpr Variant::Type get_return_type() { return mul_type<R>(); }

	// No type tag is checked here: the operands must already hold an A and a B, which the type
	// pair given at registration has to ensure.
	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		// Computed before the result is written: the result may be one of the operands.
		R value = Op::compute(*VariantPayload::get<A>(&p_left), *VariantPayload::get<B>(&p_right));
		*r_ret = Variant(value);
		// Set unconditionally, since no product here counts as an error: wrapped integers,
		// infinities and NaN are all valid results.
		r_valid = true;
	}
	// Assigns into the existing payload and does not change the Variant's type, so the destination
	// must already hold an R. There is no validity flag to report through.
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<R>(r_ret) = Op::compute(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right));
	}
	// Works on bare values without any Variant. The pointers must lead to live objects of exactly
	// these types, an int being an int64_t and a float a double. The result is assigned, not
	// constructed, so for packed arrays it must already be a constructed array.
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<R *>(r_ret) = Op::compute(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
	}
};

// The mul overloads have to be declared above this template: int64_t and double have no associated
// namespace through which later ones could be found at instantiation.
template <typename R, typename A, typename B>
struct MulCompute {
	static _FORCE_INLINE_ R compute(const A &p_a, const B &p_b) {
		// Overload resolution sees only A and B, so R is a claim that needs checking. Without this
		// line, naming double as the result of int by int would compile and silently convert the
		// product.
		static_assert(std::is_same_v<decltype(mul(p_a, p_b)), R>);
		return mul(p_a, p_b);
	}
};

template <typename R, typename A, typename B>
struct XFormCompute {
	// The transform is the first operand here, and in XFormInvCompute the second. Choosing the
	// wrong wrapper fails to compile, because no overload takes that order.
	static _FORCE_INLINE_ R compute(const A &p_a, const B &p_b) {
		static_assert(std::is_same_v<decltype(xform(p_a, p_b)), R>);
		return xform(p_a, p_b);
	}
};

template <typename R, typename A, typename B>
struct XFormInvCompute {
	static _FORCE_INLINE_ R compute(const A &p_a, const B &p_b) {
		static_assert(std::is_same_v<decltype(xform_inv(p_a, p_b)), R>);
		return xform_inv(p_a, p_b);
	}
};

/// Products, scaling, component-wise products and compositions.
template <typename R, typename A, typename B>
class OperatorEvaluatorMul : public OperatorEvaluatorMulForms<MulCompute<R, A, B>, R, A, B> {};

/// The left operand (a transform) applied to the right one.
template <typename R, typename A, typename B>
class OperatorEvaluatorXForm : public OperatorEvaluatorMulForms<XFormCompute<R, A, B>, R, A, B> {};

/// The right operand (a transform) applied to the left one through its transposed map, its
/// conjugate, or for a plane its inverse.
template <typename R, typename A, typename B>
class OperatorEvaluatorXFormInv : public OperatorEvaluatorMulForms<XFormInvCompute<R, A, B>, R, A, B> {};

} // namespace

// The operand types are written twice in each entry, once as template arguments and once as type
// tags, and the two must agree because the evaluators read payloads by the template arguments.
// Entries are grouped by the left operand.
void register_op_multiply() {
	using V = Variant;
	constexpr V::Operator op = V::OP_MULTIPLY;

	register_op<OperatorEvaluatorMul<int64_t, int64_t, int64_t>>(op, V::INT, V::INT);
	register_op<OperatorEvaluatorMul<double, int64_t, double>>(op, V::INT, V::FLOAT);
	register_op<OperatorEvaluatorMul<Vector2, int64_t, Vector2>>(op, V::INT, V::VECTOR2);
	// An int keeps an integer vector integral, with wrapping; the float entry for the same vector
	// below yields a float vector instead.
	register_op<OperatorEvaluatorMul<Vector2i, int64_t, Vector2i>>(op, V::INT, V::VECTOR2I);
	register_op<OperatorEvaluatorMul<Vector3, int64_t, Vector3>>(op, V::INT, V::VECTOR3);
	register_op<OperatorEvaluatorMul<Vector3i, int64_t, Vector3i>>(op, V::INT, V::VECTOR3I);
	register_op<OperatorEvaluatorMul<Vector4, int64_t, Vector4>>(op, V::INT, V::VECTOR4);
	register_op<OperatorEvaluatorMul<Vector4i, int64_t, Vector4i>>(op, V::INT, V::VECTOR4I);
	register_op<OperatorEvaluatorMul<Quaternion, int64_t, Quaternion>>(op, V::INT, V::QUATERNION);
	register_op<OperatorEvaluatorMul<Color, int64_t, Color>>(op, V::INT, V::COLOR);

	register_op<OperatorEvaluatorMul<double, double, int64_t>>(op, V::FLOAT, V::INT);
	register_op<OperatorEvaluatorMul<double, double, double>>(op, V::FLOAT, V::FLOAT);
	register_op<OperatorEvaluatorMul<Vector2, double, Vector2>>(op, V::FLOAT, V::VECTOR2);
	// The result type changes to Vector2: 0.5 times (3, 5) is (1.5, 2.5), which a Vector2i could
	// not hold.
	register_op<OperatorEvaluatorMul<Vector2, double, Vector2i>>(op, V::FLOAT, V::VECTOR2I);
	register_op<OperatorEvaluatorMul<Vector3, double, Vector3>>(op, V::FLOAT, V::VECTOR3);
	register_op<OperatorEvaluatorMul<Vector3, double, Vector3i>>(op, V::FLOAT, V::VECTOR3I);
	register_op<OperatorEvaluatorMul<Vector4, double, Vector4>>(op, V::FLOAT, V::VECTOR4);
	register_op<OperatorEvaluatorMul<Vector4, double, Vector4i>>(op, V::FLOAT, V::VECTOR4I);
	register_op<OperatorEvaluatorMul<Quaternion, double, Quaternion>>(op, V::FLOAT, V::QUATERNION);
	register_op<OperatorEvaluatorMul<Color, double, Color>>(op, V::FLOAT, V::COLOR);

	register_op<OperatorEvaluatorMul<Vector2, Vector2, Vector2>>(op, V::VECTOR2, V::VECTOR2);
	register_op<OperatorEvaluatorMul<Vector2, Vector2, int64_t>>(op, V::VECTOR2, V::INT);
	register_op<OperatorEvaluatorMul<Vector2, Vector2, double>>(op, V::VECTOR2, V::FLOAT);
	// With the vector on the left the transform is applied through its transposed map, so swapping
	// the operands of this product is not neutral, unlike with a number.
	register_op<OperatorEvaluatorXFormInv<Vector2, Vector2, Transform2D>>(op, V::VECTOR2, V::TRANSFORM2D);

	register_op<OperatorEvaluatorMul<Vector2i, Vector2i, Vector2i>>(op, V::VECTOR2I, V::VECTOR2I);
	register_op<OperatorEvaluatorMul<Vector2i, Vector2i, int64_t>>(op, V::VECTOR2I, V::INT);
	register_op<OperatorEvaluatorMul<Vector2, Vector2i, double>>(op, V::VECTOR2I, V::FLOAT);

	register_op<OperatorEvaluatorXFormInv<Rect2, Rect2, Transform2D>>(op, V::RECT2, V::TRANSFORM2D);

	register_op<OperatorEvaluatorMul<Vector3, Vector3, Vector3>>(op, V::VECTOR3, V::VECTOR3);
	register_op<OperatorEvaluatorMul<Vector3, Vector3, int64_t>>(op, V::VECTOR3, V::INT);
	register_op<OperatorEvaluatorMul<Vector3, Vector3, double>>(op, V::VECTOR3, V::FLOAT);
	register_op<OperatorEvaluatorXFormInv<Vector3, Vector3, Quaternion>>(op, V::VECTOR3, V::QUATERNION);
	register_op<OperatorEvaluatorXFormInv<Vector3, Vector3, Basis>>(op, V::VECTOR3, V::BASIS);
	register_op<OperatorEvaluatorXFormInv<Vector3, Vector3, Transform3D>>(op, V::VECTOR3, V::TRANSFORM3D);

	register_op<OperatorEvaluatorMul<Vector3i, Vector3i, Vector3i>>(op, V::VECTOR3I, V::VECTOR3I);
	register_op<OperatorEvaluatorMul<Vector3i, Vector3i, int64_t>>(op, V::VECTOR3I, V::INT);
	register_op<OperatorEvaluatorMul<Vector3, Vector3i, double>>(op, V::VECTOR3I, V::FLOAT);

	register_op<OperatorEvaluatorMul<Transform2D, Transform2D, Transform2D>>(op, V::TRANSFORM2D, V::TRANSFORM2D);
	// Transform2D, Basis and Transform3D take a number on the right only; the groups with a number
	// on the left have no entry for them.
	register_op<OperatorEvaluatorMul<Transform2D, Transform2D, int64_t>>(op, V::TRANSFORM2D, V::INT);
	register_op<OperatorEvaluatorMul<Transform2D, Transform2D, double>>(op, V::TRANSFORM2D, V::FLOAT);
	register_op<OperatorEvaluatorXForm<Vector2, Transform2D, Vector2>>(op, V::TRANSFORM2D, V::VECTOR2);
	register_op<OperatorEvaluatorXForm<Rect2, Transform2D, Rect2>>(op, V::TRANSFORM2D, V::RECT2);
	register_op<OperatorEvaluatorXForm<PackedVector2Array, Transform2D, PackedVector2Array>>(op, V::TRANSFORM2D, V::PACKED_VECTOR2_ARRAY);

	register_op<OperatorEvaluatorMul<Vector4, Vector4, Vector4>>(op, V::VECTOR4, V::VECTOR4);
	register_op<OperatorEvaluatorMul<Vector4, Vector4, int64_t>>(op, V::VECTOR4, V::INT);
	register_op<OperatorEvaluatorMul<Vector4, Vector4, double>>(op, V::VECTOR4, V::FLOAT);
	register_op<OperatorEvaluatorXFormInv<Vector4, Vector4, Projection>>(op, V::VECTOR4, V::PROJECTION);

	register_op<OperatorEvaluatorMul<Vector4i, Vector4i, Vector4i>>(op, V::VECTOR4I, V::VECTOR4I);
	register_op<OperatorEvaluatorMul<Vector4i, Vector4i, int64_t>>(op, V::VECTOR4I, V::INT);
	register_op<OperatorEvaluatorMul<Vector4, Vector4i, double>>(op, V::VECTOR4I, V::FLOAT);

	// Of the entries with a transform on the right, this is the one that uses a true inverse, so
	// it undoes the Transform3D by Plane entry even when the basis is scaled unevenly.
	register_op<OperatorEvaluatorXFormInv<Plane, Plane, Transform3D>>(op, V::PLANE, V::TRANSFORM3D);

	register_op<OperatorEvaluatorMul<Quaternion, Quaternion, Quaternion>>(op, V::QUATERNION, V::QUATERNION);
	register_op<OperatorEvaluatorMul<Quaternion, Quaternion, int64_t>>(op, V::QUATERNION, V::INT);
	register_op<OperatorEvaluatorMul<Quaternion, Quaternion, double>>(op, V::QUATERNION, V::FLOAT);
	register_op<OperatorEvaluatorXForm<Vector3, Quaternion, Vector3>>(op, V::QUATERNION, V::VECTOR3);

	register_op<OperatorEvaluatorXFormInv<::AABB, ::AABB, Transform3D>>(op, V::AABB, V::TRANSFORM3D);

	register_op<OperatorEvaluatorMul<Basis, Basis, Basis>>(op, V::BASIS, V::BASIS);
	register_op<OperatorEvaluatorMul<Basis, Basis, int64_t>>(op, V::BASIS, V::INT);
	register_op<OperatorEvaluatorMul<Basis, Basis, double>>(op, V::BASIS, V::FLOAT);
	register_op<OperatorEvaluatorXForm<Vector3, Basis, Vector3>>(op, V::BASIS, V::VECTOR3);

	register_op<OperatorEvaluatorMul<Transform3D, Transform3D, Transform3D>>(op, V::TRANSFORM3D, V::TRANSFORM3D);
	register_op<OperatorEvaluatorMul<Transform3D, Transform3D, int64_t>>(op, V::TRANSFORM3D, V::INT);
	register_op<OperatorEvaluatorMul<Transform3D, Transform3D, double>>(op, V::TRANSFORM3D, V::FLOAT);
	register_op<OperatorEvaluatorXForm<Vector3, Transform3D, Vector3>>(op, V::TRANSFORM3D, V::VECTOR3);
	register_op<OperatorEvaluatorXForm<Plane, Transform3D, Plane>>(op, V::TRANSFORM3D, V::PLANE);
	register_op<OperatorEvaluatorXForm<::AABB, Transform3D, ::AABB>>(op, V::TRANSFORM3D, V::AABB);
	register_op<OperatorEvaluatorXForm<PackedVector3Array, Transform3D, PackedVector3Array>>(op, V::TRANSFORM3D, V::PACKED_VECTOR3_ARRAY);

	// Projection pairs only with Vector4 and with itself, and has no entry for numbers, matching
	// its absence from is_float_scaled.
	register_op<OperatorEvaluatorXForm<Vector4, Projection, Vector4>>(op, V::PROJECTION, V::VECTOR4);
	register_op<OperatorEvaluatorMul<Projection, Projection, Projection>>(op, V::PROJECTION, V::PROJECTION);

	register_op<OperatorEvaluatorMul<Color, Color, Color>>(op, V::COLOR, V::COLOR);
	register_op<OperatorEvaluatorMul<Color, Color, int64_t>>(op, V::COLOR, V::INT);
	register_op<OperatorEvaluatorMul<Color, Color, double>>(op, V::COLOR, V::FLOAT);

	// The array forms follow the single-vector rule for their side: elements go through xform_inv
	// here, and through xform when the transform is on the left.
	register_op<OperatorEvaluatorXFormInv<PackedVector2Array, PackedVector2Array, Transform2D>>(op, V::PACKED_VECTOR2_ARRAY, V::TRANSFORM2D);
	register_op<OperatorEvaluatorXFormInv<PackedVector3Array, PackedVector3Array, Transform3D>>(op, V::PACKED_VECTOR3_ARRAY, V::TRANSFORM3D);
}
