// Fuzzes the polygon partition, the index triangulator and the 2D geometry functions built on
// them: polygons and holes from the bytes (a small grid, so points repeat and edges run along one
// line often, plus the odd huge, NaN or infinite value) go through hole joining, both ear
// clippings, the convex partition, the minimum-weight triangulation, convex decomposition, the
// point test and atlas packing. Nothing may crash or hang, and every success must hold its
// counts: n - 2 triangles for n points, indices within the contour, packed rectangles apart.

#include "core/math/geometry_2d.h"
#include "core/math/triangulate.h"
#include "core/misc/polypartition.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

real_t coordinate(FuzzReader &r_reader) {
	const uint8_t b = r_reader.next();
	switch (b) {
		case 0xff:
			return real_t(NAN);
		case 0xfe:
			return real_t(INFINITY);
		case 0xfd:
			return real_t(3e38);
		default:
			return real_t(b & 0x3f) * real_t(0.5) + ((b & 0x40) ? real_t(r_reader.next()) / real_t(1024) : real_t(0));
	}
}

Vector<Vector2> read_points(FuzzReader &r_reader, int p_max) {
	Vector<Vector2> points;
	const int count = r_reader.next() % p_max;
	for (int k = 0; k < count && !r_reader.done(); k++) {
		const real_t x = coordinate(r_reader);
		const real_t y = coordinate(r_reader);
		points.push_back(Vector2(x, y));
	}
	return points;
}

TPPLPoly to_poly(const Vector<Vector2> &p_points, bool p_hole) {
	TPPLPoly poly;
	poly.Init(p_points.size());
	for (int64_t i = 0; i < p_points.size(); i++) {
		poly[i] = p_points[i];
	}
	poly.SetOrientation(p_hole ? TPPL_ORIENTATION_CW : TPPL_ORIENTATION_CCW);
	poly.SetHole(p_hole);
	return poly;
}

void check_polygon_algorithms(const Vector<Vector2> &p_points) {
	const TPPLPoly poly = to_poly(p_points, false);
	const int64_t n = poly.GetNumPoints();

	TPPLPolyList triangles;
	if (TPPLPartition::Triangulate_EC(&poly, &triangles) && triangles.size() != n - 2) {
		abort();
	}
	TPPLPolyList optimal;
	if (TPPLPartition::Triangulate_OPT(&poly, &optimal) && optimal.size() != n - 2) {
		abort();
	}
	TPPLPolyList parts;
	if (TPPLPartition::ConvexPartition_HM(&poly, &parts)) {
		int64_t corners = 0;
		for (const TPPLPoly &part : parts) {
			if (part.GetNumPoints() < 3) {
				abort();
			}
			corners += part.GetNumPoints() - 2;
		}
		// Merging two pieces along a diagonal keeps the triangle count.
		if (corners != n - 2) {
			abort();
		}
	}

	Vector<int> indices;
	if (Triangulate::triangulate(p_points, indices)) {
		if (indices.size() != 3 * (n - 2)) {
			abort();
		}
		for (int index : indices) {
			if (index < 0 || index >= n) {
				abort();
			}
		}
	}
	(void)Geometry2D::is_point_in_polygon(Vector2(4, 4), p_points);
}

void check_atlas(FuzzReader &r_reader) {
	Vector<Vector2i> sizes;
	const int count = r_reader.next() % 24;
	for (int i = 0; i < count && !r_reader.done(); i++) {
		const int w = r_reader.next() % 40 + 1;
		const int h = r_reader.next() % 40 + 1;
		sizes.push_back(Vector2i(w, h));
	}
	Vector<Vector2i> positions;
	Vector2i size;
	Geometry2D::make_atlas(sizes, positions, size);
	if (sizes.is_empty()) {
		return;
	}
	if (positions.size() != sizes.size()) {
		abort();
	}
	for (int64_t i = 0; i < sizes.size(); i++) {
		const Vector2i p = positions[i], s = sizes[i];
		if (p.x < 0 || p.y < 0 || p.x + s.x > size.x || p.y + s.y > size.y) {
			abort();
		}
		for (int64_t j = 0; j < i; j++) {
			const Vector2i q = positions[j], t = sizes[j];
			if (!(p.x + s.x <= q.x || q.x + t.x <= p.x || p.y + s.y <= q.y || q.y + t.y <= p.y)) {
				abort();
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1024) {
		return 0;
	}
	FuzzReader reader{ p_data, p_size };

	Vector<Vector<Vector2>> outlines;
	Vector<Vector<Vector2>> holes;
	const int outline_count = reader.next() % 3 + 1;
	for (int i = 0; i < outline_count && !reader.done(); i++) {
		outlines.push_back(read_points(reader, 40));
	}
	const int hole_count = reader.next() % 3;
	for (int i = 0; i < hole_count && !reader.done(); i++) {
		holes.push_back(read_points(reader, 12));
	}

	for (const Vector<Vector2> &outline : outlines) {
		check_polygon_algorithms(outline);
	}

	TPPLPolyList in;
	for (const Vector<Vector2> &outline : outlines) {
		in.push_back(to_poly(outline, false));
	}
	for (const Vector<Vector2> &hole : holes) {
		in.push_back(to_poly(hole, true));
	}
	TPPLPolyList joined;
	if (TPPLPartition::RemoveHoles(&in, &joined)) {
		int64_t points = 0;
		for (const TPPLPoly &poly : in) {
			points += poly.GetNumPoints() + (poly.IsHole() ? 2 : 0);
		}
		int64_t joined_points = 0;
		for (const TPPLPoly &poly : joined) {
			if (poly.IsHole()) {
				abort();
			}
			joined_points += poly.GetNumPoints();
		}
		if (joined_points != points) {
			abort();
		}
	}
	TPPLPolyList triangles;
	(void)TPPLPartition::Triangulate_EC(&in, &triangles);
	(void)Geometry2D::decompose_many_polygons_in_convex(outlines, holes);

	check_atlas(reader);
	return 0;
}
