/*
 * Builds 4x4 projection matrices, reads their parameters back and applies them to vectors and
 * planes. The matrix is held as four column vectors, so columns[j][i] is row i of column j, and
 * vectors are multiplied from the right. The setters write the matrix in place; the static
 * creators and the const variants run them on a local copy and return it. The projections look
 * along negative z and map depth to -1..1 between near and far, and the getters and plane
 * extraction solve their equations for that range. A different depth convention is obtained by
 * multiplying with the separate depth correction matrix.
 */
#include "core/math/projection.h"

#include "core/errors/error_macros.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform_3d.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <cmath>

// 180 / pi as the nearest real_t, and the degrees-to-radians factors used by the field-of-view
// conversions.
static constexpr real_t RAD_TO_DEG_REAL = 57.2957763671875f;
static constexpr real_t DEG_TO_RAD_REAL = 0.01745329238474369f;
static constexpr double RAD_TO_DEG_DOUBLE = 57.295779513082323;
static constexpr double PI_DOUBLE = 3.1415926535897932384626433833;

// Basis keeps rows while this matrix keeps columns, so the 3x3 part is transposed on the way in.
// The bottom row becomes 0, 0, 0, 1, which passes w through unchanged.
Projection::Projection(const Transform3D &p_transform) {
	const Basis &basis = p_transform.basis;
	columns[0] = Vector4(basis.rows[0].x, basis.rows[1].x, basis.rows[2].x, 0);
	columns[1] = Vector4(basis.rows[0].y, basis.rows[1].y, basis.rows[2].y, 0);
	columns[2] = Vector4(basis.rows[0].z, basis.rows[1].z, basis.rows[2].z, 0);
	columns[3] = Vector4(p_transform.origin.x, p_transform.origin.y, p_transform.origin.z, 1);
}

// Sums one signed product per permutation, where p[c] is the row taken from column c.
real_t Projection::determinant() const {
	// The 24 permutations (rows taken from columns 0, 1, 2, 3) with their signs, in the order
	// the terms are summed.
	static const uint8_t permutations[24][4] = {
		{ 3, 2, 1, 0 }, { 2, 3, 1, 0 }, { 3, 1, 2, 0 }, { 1, 3, 2, 0 }, { 2, 1, 3, 0 }, { 1, 2, 3, 0 },
		{ 3, 2, 0, 1 }, { 2, 3, 0, 1 }, { 3, 0, 2, 1 }, { 0, 3, 2, 1 }, { 2, 0, 3, 1 }, { 0, 2, 3, 1 },
		{ 3, 1, 0, 2 }, { 1, 3, 0, 2 }, { 3, 0, 1, 2 }, { 0, 3, 1, 2 }, { 1, 0, 3, 2 }, { 0, 1, 3, 2 },
		{ 2, 1, 0, 3 }, { 1, 2, 0, 3 }, { 2, 0, 1, 3 }, { 0, 2, 1, 3 }, { 1, 0, 2, 3 }, { 0, 1, 2, 3 },
	};
	// Runs parallel to the table above: true marks an odd number of swaps. The last entry { 0, 1,
	// 2, 3 } is the main diagonal and is added; { 1, 0, 2, 3 } just before it is one swap away and
	// is subtracted.
	static const bool negative[24] = {
		false, true, true, false, false, true,
		true, false, false, true, true, false,
		false, true, true, false, false, true,
		true, false, false, true, true, false
	};
	real_t sum = 0;
	for (int i = 0; i < 24; i++) {
		const uint8_t *p = permutations[i];
		const real_t product = columns[0][p[0]] * columns[1][p[1]] * columns[2][p[2]] * columns[3][p[3]];
		if (negative[i]) {
			sum -= product;
		} else {
			sum += product;
		}
	}
	return sum;
}

void Projection::set_identity() {
	*this = Projection();
}

void Projection::set_zero() {
	for (Vector4 &column : columns) {
		column = Vector4();
	}
}

// Computes 0.5 * v + 0.5 * w for x, y and z, so after the division by w the range -1..1 becomes
// 0..1.
void Projection::set_light_bias() {
	columns[0] = Vector4(0.5, 0, 0, 0);
	columns[1] = Vector4(0, 0.5, 0, 0);
	columns[2] = Vector4(0, 0, 0.5, 0);
	columns[3] = Vector4(0.5, 0.5, 0.5, 1);
}

// Meant to be multiplied on the left of a projection, since it works on clip coordinates. With
// remapping, depth becomes 0.5 * z + 0.5 * w, or -0.5 * z + 0.5 * w when reversed: near at -1 then
// gives 1 and far at 1 gives 0. Without remapping only the sign of z can change.
void Projection::set_depth_correction(bool p_flip_y, bool p_reverse_z, bool p_remap_z) {
	real_t z;
	if (p_remap_z) {
		z = p_reverse_z ? -0.5f : 0.5f;
	} else {
		z = p_reverse_z ? -1.0f : 1.0f;
	}
	columns[0] = Vector4(1, 0, 0, 0);
	columns[1] = Vector4(0, p_flip_y ? -1 : 1, 0, 0);
	columns[2] = Vector4(0, 0, z, 0);
	columns[3] = Vector4(0, 0, p_remap_z ? 0.5f : 0.0f, 1);
}

void Projection::set_light_atlas_rect(const Rect2 &p_rect) {
	columns[0] = Vector4(p_rect.size.x, 0, 0, 0);
	columns[1] = Vector4(0, p_rect.size.y, 0, 0);
	columns[2] = Vector4(0, 0, 1, 0);
	columns[3] = Vector4(p_rect.position.x, p_rect.position.y, 0, 1);
}

void Projection::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	// With p_flip_fov the angle passed in is horizontal. get_fovy turns it into the vertical one,
	// which needs height over width and so the reciprocal of the aspect.
	if (p_flip_fov) {
		p_fovy_degrees = get_fovy(p_fovy_degrees, real_t(1) / p_aspect);
	}

	const real_t radians = real_t(double(p_fovy_degrees) * 0.5 * (PI_DOUBLE / 180.0));
	const real_t delta_z = p_z_far - p_z_near;
	const real_t sine = std::sin(radians);

	// These are the divisors below. On a zero the matrix keeps its previous contents, so
	// create_perspective then returns a default-constructed matrix.
	if (p_aspect == 0 || delta_z == 0 || sine == 0) {
		return;
	}
	// The scale of y: a 90 degree field of view gives 1, and with an aspect of 2 the x scale is
	// 0.5.
	const real_t cotangent = std::cos(radians) / sine;

	columns[0] = Vector4(cotangent / p_aspect, 0, 0, 0);
	columns[1] = Vector4(0, cotangent, 0, 0);
	// The -1 puts -z into w, which makes the later division shrink distant points. For near 1 and
	// far 3 the two depth entries are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3
	// = 1.
	columns[2] = Vector4(0, 0, -(p_z_far + p_z_near) / delta_z, -1);
	columns[3] = Vector4(0, 0, p_z_near * -2 * p_z_far / delta_z, 0);
}

// Stereo variant: each eye gets an off-centre frustum plus a sideways translation, rather than a
// rotated view. The edges are computed on the near plane in double precision and handed to
// set_frustum.
void Projection::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist) {
	if (p_flip_fov) {
		p_fovy_degrees = get_fovy(p_fovy_degrees, real_t(1) / p_aspect);
	}

	const double ymax = double(p_z_near) * std::tan(double(p_fovy_degrees) * 0.5 * (PI_DOUBLE / 180.0));
	const double xmax = ymax * double(p_aspect);
	// Half the eye distance, scaled from the convergence distance down to the near plane by
	// similar triangles. For near 0.5, eye distance 0.06 and convergence 3 it is 0.5 * 0.03 / 3 =
	// 0.005.
	const double frustum_shift = double(p_z_near) * (double(p_intraocular_dist) * 0.5) / double(p_convergence_dist);

	double left;
	double right;
	real_t model_translation;
	switch (p_eye) {
		case 1: // Left eye.
			left = -xmax + frustum_shift;
			right = xmax + frustum_shift;
			// The left eye sits left of the centre, so the scene moves right by half the eye
			// distance; the right eye uses the opposite sign.
			model_translation = p_intraocular_dist * 0.5f;
			break;
		case 2: // Right eye.
			left = -xmax - frustum_shift;
			right = xmax - frustum_shift;
			model_translation = -p_intraocular_dist * 0.5f;
			break;
		default: // Mono.
			left = -xmax;
			right = xmax;
			model_translation = 0;
			break;
	}

	set_frustum(real_t(left), real_t(right), real_t(-ymax), real_t(ymax), p_z_near, p_z_far);

	// The eye offset, applied before the frustum.
	Projection translation;
	translation.columns[3].x = model_translation;
	*this = *this * translation;
}

void Projection::set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far) {
	// The lens-to-edge distances at unit depth: f1 toward the nose, f2 toward the outer edge,
	// f3 half the height.
	real_t f1 = real_t((double(p_intraocular_dist) * 0.5) / double(p_display_to_lens));
	// Each eye sees half the display, and its lens is half the eye distance from the middle; the
	// rest of that half is the outer part. With width 0.14, eye distance 0.06 and lens distance
	// 0.04, f1 is 0.75, f2 is 1 and f3 is 0.875.
	real_t f2 = real_t(((double(p_display_width) - double(p_intraocular_dist)) * 0.5) / double(p_display_to_lens));
	real_t f3 = real_t((double(p_display_width) / 4.0) / double(p_display_to_lens));

	// Widens both sides by the same amount so that their sum grows by the oversample factor. With
	// f1 0.75, f2 1 and oversample 1.5, add is 0.4375 and the sum goes from 1.75 to 2.625.
	const double add = ((double(f1) + double(f2)) * (double(p_oversample) - 1.0)) / 2.0;
	f1 = real_t(double(f1) + add);
	f2 = real_t(double(f2) + add);
	f3 = f3 * p_oversample / p_aspect;

	// The two eyes are mirror images: the nose side is on the right for eye 1 and on the left for
	// eye 2. Multiplying by p_z_near brings the unit-depth distances to the near plane, where
	// set_frustum expects them. Other eye values leave the matrix unchanged.
	switch (p_eye) {
		case 1:
			set_frustum(-f2 * p_z_near, f1 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
			break;
		case 2:
			set_frustum(-f1 * p_z_near, f2 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
			break;
		default:
			break;
	}
}

// Maps the box to -1..1 on each axis. The z scale is negative because the view looks along
// negative z: z = -p_znear gives -1 and z = -p_zfar gives 1. Each pair of limits must differ,
// since the differences are divisors.
void Projection::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	columns[0] = Vector4(2 / (p_right - p_left), 0, 0, 0);
	columns[1] = Vector4(0, 2 / (p_top - p_bottom), 0, 0);
	columns[2] = Vector4(0, 0, -2 / (p_zfar - p_znear), 0);
	columns[3] = Vector4(
			-((p_left + p_right) / (p_right - p_left)),
			-((p_bottom + p_top) / (p_top - p_bottom)),
			-((p_znear + p_zfar) / (p_zfar - p_znear)),
			1);
}

void Projection::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	// p_size is the height unless p_flip_fov is set, in which case it is the width. Size 10 with
	// aspect 2 gives a 20 by 10 view normally and a 10 by 5 view when flipped.
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}
	set_orthogonal(-p_size / 2, p_size / 2, -p_size / p_aspect / 2, p_size / p_aspect / 2, p_znear, p_zfar);
}

// The four side limits are measured on the near plane. All range checks come before the first
// write, so a rejected frustum does not leave a half-written matrix.
void Projection::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	FAIL_IF(p_right <= p_left);
	FAIL_IF(p_top <= p_bottom);
	FAIL_IF(p_far <= p_near);

	columns[0] = Vector4((p_near + p_near) / (p_right - p_left), 0, 0, 0);
	columns[1] = Vector4(0, (p_near + p_near) / (p_top - p_bottom), 0, 0);
	// The x and y entries carry the off-centre shift and are 0 for a symmetric frustum; get_fov
	// uses the x entry to tell the two cases apart.
	columns[2] = Vector4(
			(p_right + p_left) / (p_right - p_left),
			(p_top + p_bottom) / (p_top - p_bottom),
			-(p_far + p_near) / (p_far - p_near),
			-1);
	columns[3] = Vector4(0, 0, p_far * -2 * p_near / (p_far - p_near), 0);
}

void Projection::set_frustum(real_t p_size, real_t p_aspect, const Vector2 &p_offset, real_t p_near, real_t p_far, bool p_flip_fov) {
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}
	const real_t h = p_size * 0.5f;
	const real_t v = (p_size / p_aspect) * 0.5f;
	// The offset shifts the window on the near plane, so its angular effect depends on p_near.
	set_frustum(p_offset.x - h, p_offset.x + h, p_offset.y - v, p_offset.y + v, p_near, p_far);
}

// Rebuilds only the two depth entries, so field of view, aspect and any off-centre shift survive.
// The far distance must be read first, because it is derived from the entries being replaced. The
// formulas are those of a perspective matrix.
void Projection::adjust_perspective_znear(real_t p_new_znear) {
	const real_t zfar = get_z_far();
	const real_t znear = p_new_znear;
	const real_t delta_z = zfar - znear;
	columns[2].z = -(zfar + znear) / delta_z;
	columns[3].z = znear * -2 * zfar / delta_z;
}

// For a point with w = 1 this adds the offset to clip x and y, before the division by w.
void Projection::add_jitter_offset(const Vector2 &p_offset) {
	columns[3].x += p_offset.x;
	columns[3].y += p_offset.y;
}

Projection Projection::create_depth_correction(bool p_flip_y) {
	Projection proj;
	// The reverse and remap flags are left at the setter's defaults.
	proj.set_depth_correction(p_flip_y);
	return proj;
}

Projection Projection::create_light_atlas_rect(const Rect2 &p_rect) {
	Projection proj;
	proj.set_light_atlas_rect(p_rect);
	return proj;
}

Projection Projection::create_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	Projection proj;
	proj.set_perspective(p_fovy_degrees, p_aspect, p_z_near, p_z_far, p_flip_fov);
	return proj;
}

Projection Projection::create_perspective_hmd(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist) {
	Projection proj;
	proj.set_perspective(p_fovy_degrees, p_aspect, p_z_near, p_z_far, p_flip_fov, p_eye, p_intraocular_dist, p_convergence_dist);
	return proj;
}

Projection Projection::create_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far) {
	Projection proj;
	// For an eye other than 1 or 2 the setter writes nothing, and the default-constructed matrix
	// is returned.
	proj.set_for_hmd(p_eye, p_aspect, p_intraocular_dist, p_display_width, p_display_to_lens, p_oversample, p_z_near, p_z_far);
	return proj;
}

Projection Projection::create_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	Projection proj;
	proj.set_orthogonal(p_left, p_right, p_bottom, p_top, p_znear, p_zfar);
	return proj;
}

Projection Projection::create_orthogonal_aspect(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	Projection proj;
	proj.set_orthogonal(p_size, p_aspect, p_znear, p_zfar, p_flip_fov);
	return proj;
}

Projection Projection::create_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	Projection proj;
	proj.set_frustum(p_left, p_right, p_bottom, p_top, p_near, p_far);
	return proj;
}

Projection Projection::create_frustum_aspect(real_t p_size, real_t p_aspect, const Vector2 &p_offset, real_t p_near, real_t p_far, bool p_flip_fov) {
	Projection proj;
	proj.set_frustum(p_size, p_aspect, p_offset, p_near, p_far, p_flip_fov);
	return proj;
}

// Maps the box to -1..1 on each axis. Unlike set_orthogonal it does not flip z: the box minimum
// goes to -1 on all three axes. For an extent from 2 to 6 the scale is 0.5 and the offset -2, so 2
// gives -1 and 6 gives 1. The box needs a non-zero size on every axis.
Projection Projection::create_fit_aabb(const AABB &p_aabb) {
	const Vector3 min = p_aabb.position;
	const Vector3 max = Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z);

	Projection proj;
	proj.columns[0] = Vector4(2 / (max.x - min.x), 0, 0, 0);
	proj.columns[1] = Vector4(0, 2 / (max.y - min.y), 0, 0);
	proj.columns[2] = Vector4(0, 0, 2 / (max.z - min.z), 0);
	proj.columns[3] = Vector4(
			-(max.x + min.x) / (max.x - min.x),
			-(max.y + min.y) / (max.y - min.y),
			-(max.z + min.z) / (max.z - min.z),
			1);
	return proj;
}

Projection Projection::perspective_znear_adjusted(real_t p_new_znear) const {
	Projection proj = *this;
	proj.adjust_perspective_znear(p_new_znear);
	return proj;
}

Projection Projection::jitter_offseted(const Vector2 &p_offset) const {
	Projection proj = *this;
	proj.add_jitter_offset(p_offset);
	return proj;
}

// Scales the tangent of the half angle, not the angle itself, and works in degrees on both ends.
// p_aspect is the wanted extent over the given one: 90 degrees with 0.5 gives 2 * atan(0.5), about
// 53.13 degrees.
real_t Projection::get_fovy(real_t p_fovx, real_t p_aspect) {
	const real_t fovx_radians = p_fovx * DEG_TO_RAD_REAL;
	return real_t(std::atan(double(p_aspect) * std::tan(double(fovx_radians) * 0.5)) * 2.0 * RAD_TO_DEG_DOUBLE);
}

// Solves clip z = w for the view depth and returns it as a positive distance. With the entries for
// near 1 and far 3 this is (0 + 3) / (-1 + 2) = 3. It assumes the -1..1 depth range, so a matrix
// with depth correction applied gives other values.
real_t Projection::get_z_far() const {
	return (columns[3].w - columns[3].z) / (columns[2].w - columns[2].z);
}

// The same with clip z = -w: (0 - 3) / (-1 - 2) = 1 for near 1 and far 3.
real_t Projection::get_z_near() const {
	return (columns[3].w + columns[3].z) / (columns[2].w + columns[2].z);
}

real_t Projection::get_aspect() const {
	return columns[1].y / columns[0].x;
}

// The horizontal field of view in degrees, unlike the vertical angle set_perspective normally
// takes. In the symmetric case it is twice one half angle.
real_t Projection::get_fov() const {
	if (columns[2].x == 0) {
		return 2 * std::atan2(real_t(1), columns[0].x) * RAD_TO_DEG_REAL;
	}
	// An asymmetric frustum: the right and left half-angles separately.
	return (std::atan2(columns[2].x + 1, columns[0].x) - std::atan2(columns[2].x - 1, columns[0].x)) * RAD_TO_DEG_REAL;
}

bool Projection::is_orthogonal() const {
	// The w entry of column 2 is what makes w depend on depth: the perspective setters write -1
	// there and the orthogonal ones 0.
	return columns[2].w == 0;
}

real_t Projection::get_lod_multiplier() const {
	// The visible width: the full width for an orthogonal matrix, and the width at distance 1 for
	// a perspective one.
	return 2 / columns[0].x;
}

int Projection::get_pixels_per_meter(int p_for_pixel_width) const {
	// The clip w of a point on the near plane: the near distance for a perspective matrix and 1
	// for an orthogonal one, so both kinds share the formula below. A near plane 2 units wide
	// drawn 1000 pixels wide gives 500 pixels per unit.
	const real_t w = columns[3].w - get_z_near() * columns[2].w;
	const real_t width = (w + w) / columns[0].x;
	return Math::truncate_to_int32(real_t(p_for_pixel_width) / width);
}

// Half the width and height of the near plane. The shift of an off-centre frustum is not included,
// only its size.
Vector2 Projection::get_viewport_half_extents() const {
	const real_t w = columns[3].w - get_z_near() * columns[2].w;
	return Vector2(w / columns[0].x, w / columns[1].y);
}

Vector2 Projection::get_far_plane_half_extents() const {
	const real_t w = columns[3].w - get_z_far() * columns[2].w;
	return Vector2(w / columns[0].x, w / columns[1].y);
}

// Each clip condition such as x >= -w is a linear inequality on the input point, and its
// coefficients are the sum or difference of two matrix rows. An unknown plane value yields a
// default Plane.
Plane Projection::get_projection_plane(Planes p_plane) const {
	// Row 3 plus or minus another row, as (a, b, c, d).
	int row;
	real_t sign;
	switch (uint32_t(p_plane)) {
		case PLANE_NEAR:
			row = 2;
			sign = 1;
			break;
		case PLANE_FAR:
			row = 2;
			sign = -1;
			break;
		case PLANE_LEFT:
			row = 0;
			sign = 1;
			break;
		case PLANE_TOP:
			row = 1;
			sign = -1;
			break;
		case PLANE_RIGHT:
			row = 0;
			sign = -1;
			break;
		case PLANE_BOTTOM:
			row = 1;
			sign = 1;
			break;
		default:
			return Plane();
	}

	real_t coefficients[4];
	for (int i = 0; i < 4; i++) {
		coefficients[i] = sign > 0 ? columns[i].w + columns[i][row] : columns[i].w - columns[i][row];
	}
	// Inside the volume a * x + b * y + c * z + d is positive. Negating the first three gives the
	// form normal.dot(point) = d with the normal pointing out of the volume. Normalizing matters
	// because callers use normal * d as a point on the plane.
	Plane plane(Vector3(-coefficients[0], -coefficients[1], -coefficients[2]), coefficients[3]);
	plane.normalize();
	return plane;
}

// The result is indexed by the Planes values, which get_endpoints relies on. If the resize fails,
// the list is returned without being filled.
Vector<Plane> Projection::get_projection_planes(const Transform3D &p_transform) const {
	Vector<Plane> planes;
	if (planes.resize(6) != OK) {
		return planes;
	}
	// Normals need the inverse transpose to stay perpendicular under uneven scaling. With x
	// doubled, the in-plane direction (1, -1, 0) becomes (2, -1, 0), and the normal (1, 1, 0) must
	// become (0.5, 1, 0) for their dot product to stay 0.
	const Basis normal_basis = p_transform.basis.inverse().transposed();
	Plane *write = planes.ptrw();
	for (int i = 0; i < 6; i++) {
		const Plane local = get_projection_plane(Planes(i));
		// The point of the plane nearest the origin; it moves as a position, and the new distance
		// is then measured from it along the new normal.
		const Vector3 point = p_transform.xform(local.normal * local.d);
		const Vector3 normal = normal_basis.xform(local.normal).normalized();
		write[i] = Plane(normal, normal.dot(point));
	}
	return planes;
}

bool Projection::get_endpoints(const Transform3D &p_transform, Vector3 *r_8points) const {
	// The planes stay in local space here; p_transform is applied once, to the finished corner
	// points.
	const Vector<Plane> planes = get_projection_planes(Transform3D());
	if (planes.size() != 6) {
		return false;
	}
	// Fixes the output order: the four far corners first, then the near ones, left before right
	// and top before bottom. The caller's array must have room for eight points.
	static const Planes intersections[8][3] = {
		{ PLANE_FAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_FAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_BOTTOM },
	};
	for (int i = 0; i < 8; i++) {
		Vector3 point;
		const bool res = planes[intersections[i][0]].intersect_3(planes[intersections[i][1]], planes[intersections[i][2]], &point);
		// Corners found before a failure have already been written, so the output is only complete
		// when true is returned.
		FAIL_IF_V(!res, false);
		r_8points[i] = p_transform.xform(point);
	}
	return true;
}

// Gauss-Jordan elimination with row pivoting: the left half is reduced to the identity while the
// same steps turn the right half into the inverse. All work happens in wtmp and the columns are
// written last, so a zero pivot leaves the matrix as it was.
void Projection::invert() {
	// Each row of the matrix followed by the same row of the identity; the handles are swapped
	// instead of the rows.
	real_t wtmp[4][8];
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			wtmp[i][j] = columns[j][i];
			wtmp[i][4 + j] = i == j ? 1 : 0;
		}
	}
	real_t *r0 = wtmp[0];
	real_t *r1 = wtmp[1];
	real_t *r2 = wtmp[2];
	real_t *r3 = wtmp[3];
	real_t *swap_tmp;

	// Pivot on column 0.
	if (std::fabs(r3[0]) > std::fabs(r2[0])) {
		swap_tmp = r3;
		r3 = r2;
		r2 = swap_tmp;
	}
	// The comparisons run from the bottom up, so the largest value is carried to r0. Values 1, 0,
	// 0, 4 in r0 to r3 become 4, 1, 0, 0.
	if (std::fabs(r2[0]) > std::fabs(r1[0])) {
		swap_tmp = r2;
		r2 = r1;
		r1 = swap_tmp;
	}
	if (std::fabs(r1[0]) > std::fabs(r0[0])) {
		swap_tmp = r1;
		r1 = r0;
		r0 = swap_tmp;
	}
	// Only an exact zero counts as singular; this is the largest value in the column, so no other
	// row could serve as pivot.
	FAIL_IF(0.0 == r0[0]);

	// Eliminate the first variable.
	real_t m1 = r1[0] / r0[0];
	real_t m2 = r2[0] / r0[0];
	real_t m3 = r3[0] / r0[0];
	// Starts at 1 because the cleared entries of column 0 are not read again; only the pivot r0[0]
	// is needed later.
	for (int p = 1; p < 4; p++) {
		const real_t s = r0[p];
		r1[p] -= m1 * s;
		r2[p] -= m2 * s;
		r3[p] -= m3 * s;
	}
	for (int p = 4; p < 8; p++) {
		const real_t s = r0[p];
		// The right half starts as the identity, so many entries are still zero and subtracting
		// their multiples would change nothing.
		if (s != 0) {
			r1[p] -= m1 * s;
			r2[p] -= m2 * s;
			r3[p] -= m3 * s;
		}
	}

	// Pivot on column 1.
	if (std::fabs(r3[1]) > std::fabs(r2[1])) {
		swap_tmp = r3;
		r3 = r2;
		r2 = swap_tmp;
	}
	if (std::fabs(r2[1]) > std::fabs(r1[1])) {
		swap_tmp = r2;
		r2 = r1;
		r1 = swap_tmp;
	}
	FAIL_IF(0.0 == r1[1]);

	// Eliminate the second variable.
	m2 = r2[1] / r1[1];
	m3 = r3[1] / r1[1];
	for (int p = 2; p < 4; p++) {
		r2[p] -= m2 * r1[p];
		r3[p] -= m3 * r1[p];
	}
	for (int p = 4; p < 8; p++) {
		const real_t s = r1[p];
		if (s != 0) {
			r2[p] -= m2 * s;
			r3[p] -= m3 * s;
		}
	}

	// Pivot on column 2.
	if (std::fabs(r3[2]) > std::fabs(r2[2])) {
		swap_tmp = r3;
		r3 = r2;
		r2 = swap_tmp;
	}
	FAIL_IF(0.0 == r2[2]);

	// Eliminate the third variable.
	m3 = r3[2] / r2[2];
	// Covers the one remaining left column and the whole right half in a single pass.
	for (int p = 3; p < 8; p++) {
		r3[p] -= m3 * r2[p];
	}

	// The last variable.
	FAIL_IF(0.0 == r3[3]);

	// Back substitution.
	real_t s = 1 / r3[3];
	for (int p = 4; p < 8; p++) {
		r3[p] *= s;
	}

	// r3 is now final, so its share is removed from the three rows above. r2 has no other unknown
	// left and is divided by its pivot at once; r1 and r0 still depend on later steps and are
	// scaled further down.
	m2 = r2[3];
	s = 1 / r2[2];
	for (int p = 4; p < 8; p++) {
		r2[p] = s * (r2[p] - r3[p] * m2);
	}
	m1 = r1[3];
	for (int p = 4; p < 8; p++) {
		r1[p] -= r3[p] * m1;
	}
	real_t m0 = r0[3];
	for (int p = 4; p < 8; p++) {
		r0[p] -= r3[p] * m0;
	}

	// Uses the finished r2, so it must come after the step above; r1 is final afterwards.
	m1 = r1[2];
	s = 1 / r1[1];
	for (int p = 4; p < 8; p++) {
		r1[p] = s * (r1[p] - r2[p] * m1);
	}
	m0 = r0[2];
	for (int p = 4; p < 8; p++) {
		r0[p] -= r2[p] * m0;
	}

	// r1 is the last row r0 depends on.
	m0 = r0[1];
	s = 1 / r0[0];
	for (int p = 4; p < 8; p++) {
		r0[p] = s * (r0[p] - r1[p] * m0);
	}

	// The pointers are in pivot order, so r0 holds row 0 of the inverse wherever it lies in wtmp.
	// The swaps need no undoing because each row carried its right half along.
	const real_t *rows[4] = { r0, r1, r2, r3 };
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			columns[j][i] = rows[i][4 + j];
		}
	}
}

// A singular matrix makes invert stop early, and the copy then comes back equal to the original.
Projection Projection::inverse() const {
	Projection proj = *this;
	proj.invert();
	return proj;
}

// Negating column 1 flips y on the input side, before the projection; the flip in
// set_depth_correction acts on the output when multiplied from the left.
Projection Projection::flipped_y() const {
	Projection proj = *this;
	proj.columns[1] = Vector4(-proj.columns[1].x, -proj.columns[1].y, -proj.columns[1].z, -proj.columns[1].w);
	return proj;
}

Vector4 Projection::xform(const Vector4 &p_vec4) const {
	return Vector4(
			columns[0].x * p_vec4.x + columns[1].x * p_vec4.y + columns[2].x * p_vec4.z + columns[3].x * p_vec4.w,
			columns[0].y * p_vec4.x + columns[1].y * p_vec4.y + columns[2].y * p_vec4.z + columns[3].y * p_vec4.w,
			columns[0].z * p_vec4.x + columns[1].z * p_vec4.y + columns[2].z * p_vec4.z + columns[3].z * p_vec4.w,
			columns[0].w * p_vec4.x + columns[1].w * p_vec4.y + columns[2].w * p_vec4.z + columns[3].w * p_vec4.w);
}

// Takes the dot product with each column, which is a multiplication by the transpose. This equals
// the inverse only when the matrix is orthogonal.
Vector4 Projection::xform_inv(const Vector4 &p_vec4) const {
	real_t result[4];
	for (int i = 0; i < 4; i++) {
		result[i] = columns[i].x * p_vec4.x + columns[i].y * p_vec4.y + columns[i].z * p_vec4.z + columns[i].w * p_vec4.w;
	}
	return Vector4(result[0], result[1], result[2], result[3]);
}

// Treats the plane as a plain four-component vector and does not normalize the result.
Plane Projection::xform4(const Plane &p_plane) const {
	const Vector4 v = xform(Vector4(p_plane.normal.x, p_plane.normal.y, p_plane.normal.z, p_plane.d));
	return Plane(Vector3(v.x, v.y, v.z), v.w);
}

// The product applies p_matrix first and this matrix second. Building it in a separate result lets
// callers assign it back to one of the operands.
Projection Projection::operator*(const Projection &p_matrix) const {
	Projection result;
	for (int j = 0; j < 4; j++) {
		for (int i = 0; i < 4; i++) {
			real_t ab = 0;
			for (int k = 0; k < 4; k++) {
				ab += columns[k][i] * p_matrix.columns[j][k];
			}
			result.columns[j][i] = ab;
		}
	}
	return result;
}

bool Projection::operator==(const Projection &p_matrix) const {
	return columns[0] == p_matrix.columns[0] && columns[1] == p_matrix.columns[1] && columns[2] == p_matrix.columns[2] && columns[3] == p_matrix.columns[3];
}

bool Projection::is_same(const Projection &p_matrix) const {
	return columns[0].is_same(p_matrix.columns[0]) && columns[1].is_same(p_matrix.columns[1]) && columns[2].is_same(p_matrix.columns[2]) && columns[3].is_same(p_matrix.columns[3]);
}

// The reverse of the constructor from Transform3D. The w row is dropped without a division, so
// only a matrix whose w row is 0, 0, 0, 1 converts without loss.
Projection::operator Transform3D() const {
	Transform3D tr;
	tr.basis.rows[0] = Vector3(columns[0].x, columns[1].x, columns[2].x);
	tr.basis.rows[1] = Vector3(columns[0].y, columns[1].y, columns[2].y);
	tr.basis.rows[2] = Vector3(columns[0].z, columns[1].z, columns[2].z);
	tr.origin = Vector3(columns[3].x, columns[3].y, columns[3].z);
	return tr;
}

// Prints column by column: the labels X, Y, Z and W name the columns, not the rows.
Projection::operator String() const {
	return "[X: " + String(columns[0]) + ", Y: " + String(columns[1]) + ", Z: " + String(columns[2]) + ", W: " + String(columns[3]) + "]";
}
