/*
 * Cuts a simple polygon into triangles by clipping one corner at a time. triangulate uses the sign
 * of get_area to build a counter-clockwise list of point numbers, then walks it in a circle,
 * asking snip about a corner and removing it when accepted. The contour stays untouched; only the
 * list shrinks.
 */
#include "core/math/triangulate.h"

#include <cstdint>

real_t Triangulate::get_area(const Vector<Vector2> &p_contour) {
	const int64_t n = p_contour.size();
	const Vector2 *c = p_contour.ptr();
	real_t area = 0;
	// p trails q by one, so the closing edge comes first; the square (0,0), (1,0), (1,1), (0,1)
	// sums to 2 and returns 1.
	for (int64_t p = n - 1, q = 0; q < n; p = q++) {
		area += c[p].cross(c[q]);
	}
	return area * real_t(0.5);
}

bool Triangulate::snip(const Vector<Vector2> &p_contour, int p_u, int p_v, int p_w, int p_n, const Vector<int> &p_indices, bool p_relaxed) {
	const Vector2 *c = p_contour.ptr();
	const int *indices = p_indices.ptr();
	const Vector2 &a = c[indices[p_u]];
	const Vector2 &b = c[indices[p_v]];
	const Vector2 &cc = c[indices[p_w]];

	const real_t threshold = p_relaxed ? -APPROX_EPSILON : APPROX_EPSILON;
	// This is twice the signed area: collinear points give 0, refused when strict, accepted when
	// relaxed.
	if ((b.x - a.x) * (cc.y - a.y) - (b.y - a.y) * (cc.x - a.x) < threshold) {
		return false;
	}

	for (int p = 0; p < p_n; p++) {
		if (p == p_u || p == p_v || p == p_w) {
			continue;
		}
		const Vector2 &point = c[indices[p]];
		const real_t cross_a = (cc - b).cross(point - b);
		const real_t cross_b = (a - cc).cross(point - cc);
		const real_t cross_c = (b - a).cross(point - a);
		const bool blocks = p_relaxed ? (cross_a > 0 && cross_b > 0 && cross_c > 0) : (cross_a >= 0 && cross_b >= 0 && cross_c >= 0);
		if (blocks) {
			return false;
		}
	}
	return true;
}

bool Triangulate::triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	const int64_t n = p_contour.size();
	// Point numbers are 32-bit in the result.
	if (n < 3 || n > INT32_MAX) {
		return false;
	}

	// The working order is always counter-clockwise.
	Vector<int> indices;
	indices.resize(n);
	int *w_indices = indices.ptrw();
	if (0 < get_area(p_contour)) {
		for (int i = 0; i < int(n); i++) {
			w_indices[i] = i;
		}
	} else {
		for (int i = 0; i < int(n); i++) {
			w_indices[i] = int(n) - 1 - i;
		}
	}

	int nv = int(n);
	bool relaxed = false;
	int64_t attempts_left = 2 * int64_t(nv);
	for (int v = nv - 1; nv > 2;) {
		// A full round of refusals means no corner can be cut: relax once, then give up.
		if (attempts_left <= 0) {
			if (relaxed) {
				return false;
			}
			relaxed = true;
			attempts_left = 2 * int64_t(nv);
		} else {
			attempts_left--;
		}

		int u = v;
		// Cutting the last position leaves v equal to the reduced nv, so the walk must wrap here.
		if (u >= nv) {
			u = 0;
		}
		v = u + 1;
		if (v >= nv) {
			v = 0;
		}
		int w = v + 1;
		if (w >= nv) {
			w = 0;
		}

		// A counter-clockwise square 0 to 3 yields 3, 0, 1 first, then 1, 2, 3.
		if (snip(p_contour, u, v, w, nv, indices, relaxed)) {
			r_result.push_back(indices[u]);
			r_result.push_back(indices[v]);
			r_result.push_back(indices[w]);
			indices.remove_at(v);
			nv--;
			// Each cut renews the budget, but relaxed stays on once set.
			attempts_left = 2 * int64_t(nv);
		}
	}
	return true;
}
