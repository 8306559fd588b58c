/*
 * Runs polygon booleans, offsets, merging and convex decomposition by converting point lists to a
 * library's own types, calling it and converting the result back. Atlas packing and the point and
 * segment tests are worked out here directly. The packer tries a series of widths on one sorted
 * list and keeps the best candidate, then restores the caller's order. The point-in-polygon test
 * is built on the segment test. No state is kept between calls.
 */
#include "core/math/geometry_2d.h"

#include "core/math/math_funcs.h"
#include "core/math/polygon_clipper.h"
#include "core/misc/polypartition.h"
#include "core/string/ustring.h"

// The polygon clipper's names are written out in full: a using-directive for its namespace would
// also reach every source that a unity build compiles after this one.

namespace {

PolygonClipper::PathD _to_path(const Vector<Vector2> &p_points) {
	PolygonClipper::PathD path;
	path.resize(uint32_t(p_points.size()));
	const Vector2 *src = p_points.ptr();
	for (uint32_t i = 0; i < path.size(); i++) {
		path[i] = PolygonClipper::PointD{ double(src[i].x), double(src[i].y) };
	}
	return path;
}

Vector<Vector2> _from_path(const PolygonClipper::PathD &p_path) {
	Vector<Vector2> points;
	points.resize(p_path.size());
	Vector2 *dst = points.ptrw();
	for (uint32_t i = 0; i < p_path.size(); i++) {
		dst[i] = Vector2(real_t(p_path[i].x), real_t(p_path[i].y));
	}
	return points;
}

Vector<Vector<Vector2>> _from_paths(const PolygonClipper::PathsD &p_paths) {
	Vector<Vector<Vector2>> polypaths;
	for (const PolygonClipper::PathD &path : p_paths) {
		polypaths.push_back(_from_path(path));
	}
	return polypaths;
}

// Values without a case of their own, union included, map to UNION.
PolygonClipper::ClipType _clip_type(Geometry2D::PolyBooleanOperation p_op) {
	switch (p_op) {
		case Geometry2D::OPERATION_DIFFERENCE:
			return PolygonClipper::ClipType::DIFFERENCE;
		case Geometry2D::OPERATION_INTERSECTION:
			return PolygonClipper::ClipType::INTERSECTION;
		case Geometry2D::OPERATION_XOR:
			return PolygonClipper::ClipType::XOR;
		default:
			return PolygonClipper::ClipType::UNION;
	}
}

PolygonClipper::JoinType _join_type(Geometry2D::PolyJoinType p_join) {
	switch (p_join) {
		case Geometry2D::JOIN_ROUND:
			return PolygonClipper::JoinType::ROUND;
		case Geometry2D::JOIN_MITER:
			return PolygonClipper::JoinType::MITER;
		default:
			return PolygonClipper::JoinType::SQUARE;
	}
}

// Values without a case of their own map to POLYGON, which offsets the path as a closed outline
// rather than as a line with ends.
PolygonClipper::EndType _end_type(Geometry2D::PolyEndType p_end) {
	switch (p_end) {
		case Geometry2D::END_JOINED:
			return PolygonClipper::EndType::JOINED;
		case Geometry2D::END_BUTT:
			return PolygonClipper::EndType::BUTT;
		case Geometry2D::END_SQUARE:
			return PolygonClipper::EndType::SQUARE;
		case Geometry2D::END_ROUND:
			return PolygonClipper::EndType::ROUND;
		default:
			return PolygonClipper::EndType::POLYGON;
	}
}

TPPLPoly _to_tppl(const Vector<Vector2> &p_points, TPPLOrientation p_orientation, bool p_hole) {
	TPPLPoly poly;
	poly.Init(p_points.size());
	const Vector2 *src = p_points.ptr();
	for (int64_t i = 0; i < p_points.size(); i++) {
		poly[i] = src[i];
	}
	// Must follow the copy loop: setting the orientation reverses the points already stored if
	// they wind the other way, so callers may pass either winding.
	poly.SetOrientation(p_orientation);
	poly.SetHole(p_hole);
	return poly;
}

} // namespace

Vector<Vector<Vector2>> Geometry2D::_polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Vector2> &p_polypath_a, const Vector<Vector2> &p_polypath_b, bool p_is_a_open) {
	const PolygonClipper::ClipType type = _clip_type(p_op);
	PolygonClipper::PathsD subject;
	subject.push_back(_to_path(p_polypath_a));
	PolygonClipper::PathsD clip;
	clip.push_back(_to_path(p_polypath_b));

	PolygonClipper::ClipperD clipper(5);
	clipper.set_preserve_collinear(false);
	if (p_is_a_open) {
		clipper.add_open_subject(subject);
	} else {
		clipper.add_subject(subject);
	}
	clipper.add_clip(clip);

	PolygonClipper::PathsD result;
	if (p_is_a_open) {
		// Only the pieces of the polyline count; the closed part of the tree is dropped.
		PolygonClipper::PolyTreeD tree;
		// Open pieces come back through the last argument, apart from the closed tree. A failed
		// run returns an empty list, which callers cannot tell from an operation that leaves
		// nothing.
		if (!clipper.execute(type, PolygonClipper::FillRule::EVEN_ODD, tree, result)) {
			return Vector<Vector<Vector2>>();
		}
	} else if (!clipper.execute(type, PolygonClipper::FillRule::EVEN_ODD, result)) {
		return Vector<Vector<Vector2>>();
	}
	return _from_paths(result);
}

Vector<Vector<Vector2>> Geometry2D::_polypath_offset(const Vector<Vector2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
	PolygonClipper::PathsD paths;
	paths.push_back(_to_path(p_polypath));
	const PolygonClipper::PathsD result = PolygonClipper::inflate_paths(paths, double(p_delta), _join_type(p_join_type), _end_type(p_end_type), 2.0, 5, 25000.0);
	return _from_paths(result);
}

void Geometry2D::merge_many_polygons(const Vector<Vector<Vector2>> &p_polygons, Vector<Vector<Vector2>> &r_out_polygons, Vector<Vector<Vector2>> &r_out_holes) {
	PolygonClipper::PathsD subjects;
	for (const Vector<Vector2> &polygon : p_polygons) {
		subjects.push_back(_to_path(polygon));
	}
	// NON_ZERO keeps the overlap of two polygons with the same winding filled; EVEN_ODD would cut
	// it out as a hole.
	const PolygonClipper::PathsD united = PolygonClipper::union_paths(subjects, PolygonClipper::FillRule::NON_ZERO, 2);

	// Cleared only after the input has been copied into the subjects and united, so an output may
	// be the same vector as p_polygons.
	r_out_polygons.clear();
	r_out_holes.clear();
	for (const PolygonClipper::PathD &path : united) {
		const PolygonClipper::PathD simplified = PolygonClipper::simplify_path(path, 0.01, true);
		// The sign of the area is the winding and tells outlines from holes. It is measured after
		// simplifying, and a path reduced to zero area lands among the outlines.
		if (PolygonClipper::area(simplified) >= 0) {
			r_out_polygons.push_back(_from_path(simplified));
		} else {
			r_out_holes.push_back(_from_path(simplified));
		}
	}
}

Vector<Vector<Vector2>> Geometry2D::decompose_many_polygons_in_convex(const Vector<Vector<Vector2>> &p_polygons, const Vector<Vector<Vector2>> &p_holes) {
	TPPLPolyList in_polys;
	for (const Vector<Vector2> &polygon : p_polygons) {
		// The partitioner expects outlines counter-clockwise and holes clockwise, with holes
		// flagged as well.
		in_polys.push_back(_to_tppl(polygon, TPPL_ORIENTATION_CCW, false));
	}
	for (const Vector<Vector2> &hole : p_holes) {
		in_polys.push_back(_to_tppl(hole, TPPL_ORIENTATION_CW, true));
	}

	TPPLPolyList out_polys;
	if (!TPPLPartition::ConvexPartition_HM(&in_polys, &out_polys)) {
		PRINT_ERROR("Convex decomposing failed!");
		return Vector<Vector<Vector2>>();
	}

	Vector<Vector<Vector2>> decomp;
	for (const TPPLPoly &piece : out_polys) {
		Vector<Vector2> points;
		points.resize(piece.GetNumPoints());
		Vector2 *dst = points.ptrw();
		for (int64_t i = 0; i < piece.GetNumPoints(); i++) {
			dst[i] = piece[i];
		}
		decomp.push_back(points);
	}
	return decomp;
}

Vector<Vector<Vector2>> Geometry2D::decompose_polygon_in_convex(const Vector<Vector2> &p_polygon) {
	Vector<Vector<Vector2>> polygons;
	polygons.push_back(p_polygon);
	return decompose_many_polygons_in_convex(polygons, Vector<Vector<Vector2>>());
}

// ---- Atlas packing ----

namespace {

struct AtlasWorkRect {
	Vector2i size;
	Vector2i position;
	// Place in the caller's list, needed to undo the sort when the results are written.
	int index = 0;

	// Widest first.
	bool operator<(const AtlasWorkRect &p_other) const { return size.x > p_other.size.x; }
};

// One packing at a fixed atlas width.
struct AtlasCandidate {
	// In the sorted order of the records, not the caller's order.
	Vector<Vector2i> positions;
	// Extent really used, which can be less than the width the packing was tried at.
	int64_t max_w = 0;
	int64_t max_h = 0;
};

constexpr int ATLAS_MAX_WIDTH_POWER = 12; // Widths 1 to 4096.
constexpr int ATLAS_MAX_WIDTH = 1 << ATLAS_MAX_WIDTH_POWER;

// Packs the records (sorted widest first, none wider than p_width) into columns of p_width.
// Heights are summed in 64 bits; a packing taller than the 32-bit range is refused.
bool _pack_atlas_columns(const Vector<AtlasWorkRect> &p_rects, int p_width, AtlasCandidate &r_candidate) {
	// One entry per unit of width, holding the first free y in that column.
	Vector<int64_t> column_heights;
	column_heights.resize_initialized(p_width);
	int64_t *columns = column_heights.ptrw();
	r_candidate.positions.resize(p_rects.size());
	Vector2i *positions = r_candidate.positions.ptrw();

	int64_t ofs = 0;
	int64_t limit_h = 0;
	for (int64_t j = 0; j < p_rects.size(); j++) {
		const Vector2i &size = p_rects[j].size;
		// No record is wider than p_width, so going back to 0 makes room and ofs + k stays inside
		// the column array.
		if (ofs + size.x > p_width) {
			ofs = 0;
		}
		// The record rests on the highest of the columns it covers; gaps beneath it over lower
		// columns are not reused.
		int64_t from_y = 0;
		for (int64_t k = 0; k < size.x; k++) {
			if (columns[ofs + k] > from_y) {
				from_y = columns[ofs + k];
			}
		}
		const int64_t end_h = from_y + size.y;
		const int64_t end_w = ofs + size.x;
		// Checked before the casts below, so stored positions and the final height fit in 32 bits.
		if (end_h > INT32_MAX) {
			return false;
		}
		positions[j] = Vector2i(int32_t(ofs), int32_t(from_y));
		// The first record of a row sets the height that later ones are compared with.
		if (ofs == 0) {
			limit_h = end_h;
		}
		for (int64_t k = 0; k < size.x; k++) {
			columns[ofs + k] = end_h;
		}
		if (end_h > r_candidate.max_h) {
			r_candidate.max_h = end_h;
		}
		if (end_w > r_candidate.max_w) {
			r_candidate.max_w = end_w;
		}
		// A record no taller than the row's first one lets the next stack on top of it.
		if (ofs == 0 || end_h > limit_h) {
			// At width 8, sizes 4x4, 3x2 and 2x2 go to (0,0), (4,0) and (4,2): the second ends at
			// 2, below the first one's 4, so ofs stays at 4 and the third stacks on it. The used
			// size is 7x4.
			ofs += size.x;
		}
	}
	return true;
}

} // namespace

void Geometry2D::make_atlas(const Vector<Vector2i> &p_rects, Vector<Vector2i> &r_result, Vector2i &r_size) {
	// Each failure in this function returns before r_result or r_size is written, so the caller's
	// values survive. Requiring positive sizes also keeps the aspect division below away from
	// zero.
	FAIL_IF(p_rects.is_empty());
	for (int64_t i = 0; i < p_rects.size(); i++) {
		// Sizes are read as width and height.
		if (unlikely(p_rects[i].x <= 0)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"p_rects[i].width <= 0\" is true.");
			return;
		}
		if (unlikely(p_rects[i].y <= 0)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"p_rects[i].height <= 0\" is true.");
			return;
		}
	}

	Vector<AtlasWorkRect> wrects;
	wrects.resize(p_rects.size());
	AtlasWorkRect *w = wrects.ptrw();
	for (int64_t i = 0; i < p_rects.size(); i++) {
		w[i].size = p_rects[i];
		w[i].index = int(i);
	}
	wrects.sort();
	const int widest = wrects[0].size.x;
	// Guarantees that at least one width is tried, so finding no candidate later can only mean
	// that the packings were too tall.
	FAIL_IF_MSG(widest > ATLAS_MAX_WIDTH, "Cannot pack a size of width " + itos(widest) + " into an atlas at most " + itos(ATLAS_MAX_WIDTH) + " wide.");

	// Among the packings at every power-of-two width, the one whose power-of-two size is the
	// most square wins; the first of equal ones.
	AtlasCandidate best;
	bool found = false;
	real_t best_aspect = real_t(1e20);
	for (int i = 0; i <= ATLAS_MAX_WIDTH_POWER; i++) {
		const int width = 1 << i;
		// With a widest record of 5, widths 1, 2 and 4 are skipped and 8 is the first one tried.
		if (widest > width) {
			continue;
		}
		AtlasCandidate candidate;
		if (!_pack_atlas_columns(wrects, width, candidate)) {
			// Too tall at this width, but a wider atlas may still fit.
			continue;
		}
		const real_t h = real_t(next_power_of_2(uint64_t(candidate.max_h)));
		const real_t w_pot = real_t(next_power_of_2(uint64_t(candidate.max_w)));
		const real_t aspect = h > w_pot ? h / w_pot : w_pot / h;
		// The strict comparison lets the narrower width win a tie.
		if (aspect < best_aspect) {
			best_aspect = aspect;
			best = candidate;
			found = true;
		}
	}
	FAIL_IF_MSG(!found, "The packed atlas would be taller than 2147483647.");

	r_result.resize(p_rects.size());
	Vector2i *result = r_result.ptrw();
	const Vector2i *positions = best.positions.ptr();
	for (int64_t i = 0; i < wrects.size(); i++) {
		// Sorted record i returns to its original slot, so r_result lines up with p_rects.
		result[wrects[i].index] = positions[i];
	}
	// The size reported is the extent used; rounding to powers of two serves only to score the
	// candidates.
	r_size = Vector2i(int32_t(best.max_w), int32_t(best.max_h));
}

// ---- Point and segment tests ----

bool Geometry2D::is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon) {
	const int64_t c = p_polygon.size();
	if (c < 3) {
		return false;
	}
	const Vector2 *p = p_polygon.ptr();
	Vector2 further_away(real_t(-1e20), real_t(-1e20));
	Vector2 further_away_opposite(real_t(1e20), real_t(1e20));
	for (int64_t i = 0; i < c; i++) {
		further_away.x = MAX(p[i].x, further_away.x);
		further_away.y = MAX(p[i].y, further_away.y);
		further_away_opposite.x = MIN(p[i].x, further_away_opposite.x);
		further_away_opposite.y = MIN(p[i].y, further_away_opposite.y);
	}
	// A point safely outside the bounds, off any axis-aligned direction.
	further_away += (further_away - further_away_opposite) * Vector2(real_t(1.221313), real_t(1.512312));

	// Counts the edges crossed on the way from the point to the far one; an odd count means
	// inside. For the square (0,0) to (2,2) and point (1,1), the far point is about (4.44,5.02)
	// and only the top edge is crossed, near x = 1.86.
	int64_t intersections = 0;
	for (int64_t i = 0; i < c; i++) {
		const Vector2 &v1 = p[i];
		// The modulo joins the last vertex to the first, so the polygon need not repeat its first
		// point.
		const Vector2 &v2 = p[(i + 1) % c];
		Vector2 res;
		if (segment_intersects_segment(v1, v2, p_point, further_away, &res)) {
			intersections++;
			// A crossing at the point itself means it lies on the border, which counts as inside
			// whatever the parity.
			if (res.is_equal_approx(p_point)) {
				return true; // On the edge.
			}
		}
	}
	return (intersections & 1) != 0;
}

// Writes r_result only when it returns true. Parallel and collinear segments count as not meeting,
// even where they overlap.
bool Geometry2D::segment_intersects_segment(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result) {
	const Vector2 B = p_to_a - p_from_a;
	Vector2 C = p_from_b - p_from_a;
	Vector2 D = p_to_b - p_from_a;

	const real_t ab_len = B.dot(B);
	// A zero-length segment a has no direction, and the division by ab_len below needs a positive
	// value.
	if (ab_len <= 0) {
		return false;
	}
	// C and D in segment a's frame: x along a (0 at its start, 1 at its end), y across it.
	const Vector2 Bn = B / ab_len;
	// Dividing by the squared length both rotates and scales. For a from (0,0) to (4,0) and b from
	// (1,-2) to (3,2), C becomes (0.25,-0.5) and D (0.75,0.5).
	C = Vector2(C.x * Bn.x + C.y * Bn.y, C.y * Bn.x - C.x * Bn.y);
	D = Vector2(D.x * Bn.x + D.y * Bn.y, D.y * Bn.x - D.x * Bn.y);

	if ((C.y < -APPROX_EPSILON && D.y < -APPROX_EPSILON) || (C.y > APPROX_EPSILON && D.y > APPROX_EPSILON)) {
		return false; // Both ends of b on one side.
	}
	// Also keeps the divisor D.y - C.y below away from zero.
	if (C.y == D.y || Math::is_equal_approx(C.y, D.y)) {
		return false; // Parallel or collinear.
	}

	// Finds where b crosses a's line, as a fraction of a. The example above gives 0.75 - 0.5 * 0.5
	// / 1 = 0.5, the point (2,0). Both ends of a, 0 and 1, count as hits.
	const real_t ab_pos = D.x + (C.x - D.x) * D.y / (D.y - C.y);
	if (ab_pos < 0 || ab_pos > 1) {
		return false;
	}
	if (r_result) {
		*r_result = p_from_a + B * ab_pos;
	}
	return true;
}
