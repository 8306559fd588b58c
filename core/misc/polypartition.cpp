/*
 * Turns outlines into triangles or convex pieces through one chain: RemoveHoles splices holes into
 * outer polygons, ear clipping cuts the result into triangles, and the convex partition glues
 * those triangles back together. Triangulate_OPT is a separate route that takes one polygon and
 * fills a table over its vertex pairs. The predicates take a left turn as interior, so outer
 * polygons must arrive counter-clockwise; the code here doesn't check that. Working data lives in
 * locals, and results are appended to the caller's list.
 */
#include "core/misc/polypartition.h"

#include "core/os/memory.h"
#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"

#include <cmath>
#include <utility>

// ---- TPPLPoly ----

TPPLPoly::TPPLPoly(const TPPLPoly &p_src) {
	*this = p_src;
}

// The member initializers run first, so the assignment's Clear sees null points and frees nothing.
TPPLPoly::TPPLPoly(TPPLPoly &&p_src) {
	*this = std::move(p_src);
}

// The self check is needed because Clear would free the very points about to be copied. Clear also
// resets the hole flag, so the flag is copied after it.
TPPLPoly &TPPLPoly::operator=(const TPPLPoly &p_src) {
	if (this == &p_src) {
		return *this;
	}
	Clear();
	hole = p_src.hole;
	if (p_src.count > 0) {
		points = memnew_arr(Vector2, p_src.count);
		CRASH_IF_MSG(!points, "Out of memory");
		count = p_src.count;
		for (int64_t i = 0; i < count; i++) {
			points[i] = p_src.points[i];
		}
	}
	return *this;
}

// Takes over the array without copying a point. The source must be left null and empty, otherwise
// both destructors would free the same array.
TPPLPoly &TPPLPoly::operator=(TPPLPoly &&p_src) {
	if (this == &p_src) {
		return *this;
	}
	Clear();
	points = p_src.points;
	count = p_src.count;
	hole = p_src.hole;
	p_src.points = nullptr;
	p_src.count = 0;
	p_src.hole = false;
	return *this;
}

TPPLPoly::~TPPLPoly() {
	Clear();
}

void TPPLPoly::Clear() {
	if (points) {
		memdelete_arr(points);
		points = nullptr;
	}
	count = 0;
	hole = false;
}

// A count of zero or less leaves an empty polygon. The count is set only once the array exists, so
// it never describes points that aren't there.
void TPPLPoly::Init(int64_t p_count) {
	Clear();
	if (p_count > 0) {
		points = memnew_arr(Vector2, p_count);
		CRASH_IF_MSG(!points, "Out of memory");
		count = p_count;
	}
}

// Init frees the old array before the arguments are read, so they must not refer to this polygon's
// own points.
void TPPLPoly::Triangle(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3) {
	Init(3);
	points[0] = p_1;
	points[1] = p_2;
	points[2] = p_3;
}

// Swaps pairs from both ends inward; the middle point of an odd count stays put. The hole flag
// isn't touched.
void TPPLPoly::Invert() {
	for (int64_t i = 0, j = count - 1; i < j; i++, j--) {
		const Vector2 tmp = points[i];
		points[i] = points[j];
		points[j] = tmp;
	}
}

// Sums the cross products of successive points, which gives twice the signed area. For (0,0),
// (1,0), (0,1) the terms are 0, 1 and 0, so the sum is 1 and the result counter-clockwise. A zero
// or NaN sum passes both comparisons and gives TPPL_ORIENTATION_NONE.
TPPLOrientation TPPLPoly::GetOrientation() const {
	double area = 0.0;
	for (int64_t i1 = 0; i1 < count; i1++) {
		const int64_t i2 = i1 + 1 == count ? 0 : i1 + 1;
		const real_t term = points[i1].x * points[i2].y - points[i1].y * points[i2].x;
		area += term;
	}
	if (area > 0) {
		return TPPL_ORIENTATION_CCW;
	}
	if (area < 0) {
		return TPPL_ORIENTATION_CW;
	}
	return TPPL_ORIENTATION_NONE;
}

void TPPLPoly::SetOrientation(TPPLOrientation p_orientation) {
	const TPPLOrientation current = GetOrientation();
	if (current != TPPL_ORIENTATION_NONE && current != p_orientation) {
		Invert();
	}
}

// ---- Predicates ----

namespace {

// A zero vector comes back unchanged, which avoids a division by zero when two points coincide.
Vector2 _normalize(const Vector2 &p_v) {
	const real_t length = std::sqrt(p_v.x * p_v.x + p_v.y * p_v.y);
	if (length == 0) {
		return p_v;
	}
	return Vector2(p_v.x / length, p_v.y / length);
}

// Twice the signed area of the triangle: positive for a left turn at p_2, negative for a right
// turn, 0 when the points are collinear. (0,0), (1,0), (0,1) gives 1.
real_t _turn(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3) {
	return (p_3.y - p_1.y) * (p_2.x - p_1.x) - (p_3.x - p_1.x) * (p_2.y - p_1.y);
}

// Frees an array made with memnew_arr when the scope ends.
template <typename T>
struct ScopedArray {
	T *data = nullptr;
	explicit ScopedArray(T *p_data) :
			data(p_data) {}
	~ScopedArray() {
		if (data) {
			memdelete_arr(data);
		}
	}
	// Copying is barred because two owners would free the same array.
	ScopedArray(const ScopedArray &) = delete;
	ScopedArray &operator=(const ScopedArray &) = delete;
};

// Vertex i's neighbours in a polygon of p_count points.
int64_t _prev_index(int64_t p_i, int64_t p_count) {
	return p_i == 0 ? p_count - 1 : p_i - 1;
}

int64_t _next_index(int64_t p_i, int64_t p_count) {
	return p_i == p_count - 1 ? 0 : p_i + 1;
}

} // namespace

// Strict, as is IsReflex: for collinear points both return false.
bool TPPLPartition::IsConvex(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3) {
	return _turn(p_1, p_2, p_3) > 0;
}

bool TPPLPartition::IsReflex(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3) {
	return _turn(p_1, p_2, p_3) < 0;
}

// Expects a counter-clockwise triangle. A point inside lies left of each side, so going from one
// corner over the point to the next is never a left turn. Points on the border give a turn of 0
// and count as inside.
bool TPPLPartition::IsInside(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3, const Vector2 &p_point) {
	return !IsConvex(p_1, p_point, p_2) && !IsConvex(p_2, p_point, p_3) && !IsConvex(p_3, p_point, p_1);
}

// Whether p_point lies in the interior angle at p_2, with p_1 the previous and p_3 the next
// corner. A convex corner needs the point left of both edges; a reflex or straight one needs it
// left of just one.
bool TPPLPartition::InCone(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3, const Vector2 &p_point) {
	if (IsConvex(p_1, p_2, p_3)) {
		return IsConvex(p_1, p_2, p_point) && IsConvex(p_2, p_3, p_point);
	}
	return IsConvex(p_1, p_2, p_point) || IsConvex(p_2, p_3, p_point);
}

bool TPPLPartition::Intersects(const Vector2 &p_11, const Vector2 &p_12, const Vector2 &p_21, const Vector2 &p_22) {
	if (p_11 == p_21 || p_11 == p_22 || p_12 == p_21 || p_12 == p_22) {
		return false;
	}
	// Each segment's normal tells on which side of it the other's endpoints lie. For (0,0)-(2,2)
	// and (0,2)-(2,0), ort1 is (2,-2) and the sides are -4 and 4: opposite signs, so no rejection.
	// A product of 0 isn't rejected either, which is why touching counts.
	const Vector2 ort1(p_12.y - p_11.y, p_11.x - p_12.x);
	const Vector2 ort2(p_22.y - p_21.y, p_21.x - p_22.x);

	const real_t dot21 = (p_21.x - p_11.x) * ort1.x + (p_21.y - p_11.y) * ort1.y;
	const real_t dot22 = (p_22.x - p_11.x) * ort1.x + (p_22.y - p_11.y) * ort1.y;
	const real_t dot11 = (p_11.x - p_21.x) * ort2.x + (p_11.y - p_21.y) * ort2.y;
	const real_t dot12 = (p_12.x - p_21.x) * ort2.x + (p_12.y - p_21.y) * ort2.y;

	if (dot11 * dot12 > 0) {
		return false;
	}
	if (dot21 * dot22 > 0) {
		return false;
	}
	return true;
}

// ---- Hole removal ----

namespace {

// Whether the segment from p_from to p_to crosses an edge of any outer polygon of the list.
bool _bridge_blocked(const TPPLPolyList &p_polys, const Vector2 &p_from, const Vector2 &p_to) {
	// Other holes can be skipped: the bridge starts at the rightmost vertex of all remaining holes
	// and runs further right, where no hole edge reaches. Edges that end at the target vertex
	// don't block, as Intersects ignores shared endpoints.
	for (const TPPLPoly &poly : p_polys) {
		if (poly.IsHole()) {
			continue;
		}
		const int64_t n = poly.GetNumPoints();
		for (int64_t j = 0; j < n; j++) {
			if (TPPLPartition::Intersects(p_from, p_to, poly[j], poly[_next_index(j, n)])) {
				return true;
			}
		}
	}
	return false;
}

} // namespace

// Works on a private copy and fills r_outpolys only at the end, so a failure leaves the output as
// it was. Each round replaces one hole and one outer polygon by their union, so the loop ends
// after as many rounds as there are holes.
int TPPLPartition::RemoveHoles(const TPPLPolyList *p_inpolys, TPPLPolyList *r_outpolys) {
	bool has_holes = false;
	for (const TPPLPoly &poly : *p_inpolys) {
		if (poly.IsHole()) {
			// A hole needs an area to be bridged; degenerate holes are refused.
			if (poly.GetNumPoints() < 3) {
				return 0;
			}
			has_holes = true;
		}
	}
	if (!has_holes) {
		for (const TPPLPoly &poly : *p_inpolys) {
			r_outpolys->push_back(poly);
		}
		return 1;
	}

	TPPLPolyList polys;
	for (const TPPLPoly &poly : *p_inpolys) {
		polys.push_back(poly);
	}

	while (true) {
		// The hole vertex farthest right.
		TPPLPolyList::Element *hole_element = nullptr;
		int64_t hole_index = 0;
		for (TPPLPolyList::Element *E = polys.front(); E; E = E->next()) {
			const TPPLPoly &poly = E->get();
			if (!poly.IsHole()) {
				continue;
			}
			// Starting from vertex 0 gives the comparison below something to measure against;
			// holes have at least three points by the check above.
			if (!hole_element) {
				hole_element = E;
				hole_index = 0;
			}
			for (int64_t i = 0; i < poly.GetNumPoints(); i++) {
				if (poly[i].x > hole_element->get()[hole_index].x) {
					hole_element = E;
					hole_index = i;
				}
			}
		}
		if (!hole_element) {
			break;
		}
		const Vector2 hole_point = hole_element->get()[hole_index];

		// The visible outer vertex to its right whose direction turns least from +x.
		TPPLPolyList::Element *outer_element = nullptr;
		int64_t outer_index = 0;
		Vector2 best_point;
		for (TPPLPolyList::Element *E = polys.front(); E; E = E->next()) {
			const TPPLPoly &poly = E->get();
			if (poly.IsHole()) {
				continue;
			}
			const int64_t n = poly.GetNumPoints();
			for (int64_t i = 0; i < n; i++) {
				const Vector2 &point = poly[i];
				if (point.x <= hole_point.x) {
					continue;
				}
				if (!InCone(poly[_prev_index(i, n)], point, poly[_next_index(i, n)], hole_point)) {
					continue;
				}
				// The larger x of a unit vector means the smaller angle to +x: from (0,0), the
				// point (4,3) gives 0.8 and beats (3,4) with 0.6. This cheap test comes before the
				// scan over all outer edges.
				if (outer_element) {
					const Vector2 to_point = _normalize(Vector2(point.x - hole_point.x, point.y - hole_point.y));
					const Vector2 to_best = _normalize(Vector2(best_point.x - hole_point.x, best_point.y - hole_point.y));
					if (to_best.x > to_point.x) {
						continue;
					}
				}
				if (_bridge_blocked(polys, hole_point, point)) {
					continue;
				}
				outer_element = E;
				outer_index = i;
				best_point = point;
			}
		}
		// No outer vertex can be reached from this hole, for example because it lies outside every
		// outer polygon.
		if (!outer_element) {
			return 0;
		}

		const TPPLPoly &outer = outer_element->get();
		const TPPLPoly &hole = hole_element->get();
		const int64_t outer_count = outer.GetNumPoints();
		const int64_t hole_count = hole.GetNumPoints();
		TPPLPoly joined;
		// Both bridge ends appear twice, hence the 2 extra points. With 4 outer points,
		// outer_index 1, 3 hole points and hole_index 2, the order is o0 o1 h2 h0 h1 h2 o1 o2 o3,
		// which is 9 points.
		joined.Init(outer_count + hole_count + 2);
		int64_t k = 0;
		for (int64_t i = 0; i <= outer_index; i++) {
			joined[k++] = outer[i];
		}
		for (int64_t i = 0; i <= hole_count; i++) {
			joined[k++] = hole[(i + hole_index) % hole_count];
		}
		for (int64_t i = outer_index; i < outer_count; i++) {
			joined[k++] = outer[i];
		}

		// Erase only after the copy, since outer and hole refer into these elements. Init left the
		// joined polygon a non-hole, so later rounds can bridge further holes to it.
		polys.erase(hole_element);
		polys.erase(outer_element);
		polys.push_back(std::move(joined));
	}

	for (const TPPLPoly &poly : polys) {
		r_outpolys->push_back(poly);
	}
	return 1;
}

// ---- Ear clipping ----

void TPPLPartition::UpdateVertex(PartitionVertex *p_vertex, PartitionVertex *p_vertices, int64_t p_numvertices) {
	const PartitionVertex *v1 = p_vertex->previous;
	const PartitionVertex *v3 = p_vertex->next;

	p_vertex->convex = IsConvex(v1->point, p_vertex->point, v3->point);

	// The angle field holds the cosine of the corner's angle, not the angle itself: near 1 for a
	// sharp spike, near -1 for an almost straight corner. A larger value therefore means a sharper
	// ear.
	const Vector2 vec1 = _normalize(Vector2(v1->point.x - p_vertex->point.x, v1->point.y - p_vertex->point.y));
	const Vector2 vec3 = _normalize(Vector2(v3->point.x - p_vertex->point.x, v3->point.y - p_vertex->point.y));
	const real_t dot = vec1.x * vec3.x + vec1.y * vec3.y;
	p_vertex->angle = dot;

	p_vertex->ear = false;
	if (!p_vertex->convex) {
		return;
	}
	// Scans the whole array, clipped vertices included. Points equal to a corner are skipped
	// because RemoveHoles duplicates the bridge ends, and such a twin would otherwise count as
	// inside and block the ear.
	for (int64_t i = 0; i < p_numvertices; i++) {
		const Vector2 &p = p_vertices[i].point;
		if (p == p_vertex->point || p == v1->point || p == v3->point) {
			continue;
		}
		if (IsInside(v1->point, p_vertex->point, v3->point, p)) {
			return;
		}
	}
	p_vertex->ear = true;
}

int TPPLPartition::Triangulate_EC(const TPPLPoly *p_poly, TPPLPolyList *r_triangles) {
	if (!p_poly->Valid()) {
		return 0;
	}
	const int64_t n = p_poly->GetNumPoints();
	// A triangle is passed on as it stands, without any test of its turn.
	if (n == 3) {
		r_triangles->push_back(*p_poly);
		return 1;
	}

	ScopedArray<PartitionVertex> ring(memnew_arr(PartitionVertex, uint64_t(n)));
	if (!ring.data) {
		return 0;
	}
	PartitionVertex *vertices = ring.data;
	for (int64_t i = 0; i < n; i++) {
		vertices[i].active = true;
		vertices[i].point = p_poly->GetPoint(i);
		vertices[i].previous = &vertices[_prev_index(i, n)];
		vertices[i].next = &vertices[_next_index(i, n)];
	}
	for (int64_t i = 0; i < n; i++) {
		UpdateVertex(&vertices[i], vertices, n);
	}

	TPPLPoly triangle;
	// Clips n - 3 ears and leaves three vertices for the last triangle: 5 points give 2 clips plus
	// 1, so 3 triangles. Among equally sharp ears the lowest index wins.
	for (int64_t i = 0; i < n - 3; i++) {
		PartitionVertex *ear = nullptr;
		for (int64_t j = 0; j < n; j++) {
			PartitionVertex &v = vertices[j];
			if (!v.active || !v.ear) {
				continue;
			}
			if (!ear || v.angle > ear->angle) {
				ear = &v;
			}
		}
		// Happens when no remaining corner qualifies, as with a clockwise outline. Triangles
		// appended so far stay in the list.
		if (!ear) {
			return 0;
		}
		triangle.Triangle(ear->previous->point, ear->point, ear->next->point);
		r_triangles->push_back(triangle);

		// Unlinks the ear from the ring. Only its two neighbours get a new corner, and since
		// UpdateVertex looks at the same full set of points each time, the results of the other
		// vertices stay valid.
		ear->active = false;
		ear->previous->next = ear->next;
		ear->next->previous = ear->previous;
		// After the last clip the three vertices left are emitted whatever their flags, so
		// updating them would be wasted.
		if (i == n - 4) {
			break;
		}
		UpdateVertex(ear->previous, vertices, n);
		UpdateVertex(ear->next, vertices, n);
	}
	for (int64_t i = 0; i < n; i++) {
		const PartitionVertex &v = vertices[i];
		if (v.active) {
			triangle.Triangle(v.previous->point, v.point, v.next->point);
			r_triangles->push_back(triangle);
			break;
		}
	}
	return 1;
}

int TPPLPartition::Triangulate_EC(const TPPLPolyList *p_inpolys, TPPLPolyList *r_triangles) {
	TPPLPolyList outpolys;
	if (!RemoveHoles(p_inpolys, &outpolys)) {
		return 0;
	}
	for (const TPPLPoly &poly : outpolys) {
		if (!Triangulate_EC(&poly, r_triangles)) {
			return 0;
		}
	}
	return 1;
}

// ---- Hertel-Mehlhorn convex partition ----

namespace {

// In p_other, the edge running from p_from to p_to; -1 when it has none.
int64_t _find_edge(const TPPLPoly &p_other, const Vector2 &p_from, const Vector2 &p_to) {
	const int64_t n = p_other.GetNumPoints();
	for (int64_t i = 0; i < n; i++) {
		if (p_other[i].x != p_from.x || p_other[i].y != p_from.y) {
			continue;
		}
		const Vector2 &end = p_other[(i + 1) % n];
		if (end.x == p_to.x && end.y == p_to.y) {
			return i;
		}
	}
	return -1;
}

// A directed edge, compared exactly (0.0 equals -0.0, NaN equals nothing).
struct EdgeKey {
	Vector2 from;
	Vector2 to;
};

// Keys that compare equal must hash equal, so 0.0 and -0.0 have to yield the same word from
// hash_float_word.
struct EdgeKeyHasher {
	static _FORCE_INLINE_ uint32_t hash(const EdgeKey &p_key) {
		uint32_t h = murmur3_step32(hash_float_word(p_key.from.x), HASH_MURMUR3_SEED);
		h = murmur3_step32(hash_float_word(p_key.from.y), h);
		h = murmur3_step32(hash_float_word(p_key.to.x), h);
		h = murmur3_step32(hash_float_word(p_key.to.y), h);
		return murmur3_finalize32(h);
	}
};

struct EdgeKeyComparator {
	static _FORCE_INLINE_ bool compare(const EdgeKey &p_lhs, const EdgeKey &p_rhs) {
		return p_lhs.from == p_rhs.from && p_lhs.to == p_rhs.to;
	}
};

// The triangles holding each directed edge, in list order: a chain of edge slots
// (3 * triangle + corner) threaded through `next_slot`.
struct EdgeChain {
	uint32_t head = 0;
	// The last slot, kept so that appending needs no walk along the chain.
	uint32_t tail = 0;
};

} // namespace

int TPPLPartition::ConvexPartition_HM(const TPPLPoly *p_poly, TPPLPolyList *r_parts) {
	if (!p_poly->Valid()) {
		return 0;
	}
	const int64_t n = p_poly->GetNumPoints();
	bool has_reflex = false;
	for (int64_t i = 0; i < n; i++) {
		if (IsReflex(p_poly->GetPoint(_prev_index(i, n)), p_poly->GetPoint(i), p_poly->GetPoint(_next_index(i, n)))) {
			has_reflex = true;
			break;
		}
	}
	// Without a right turn the polygon is passed on whole; collinear points don't count as reflex.
	if (!has_reflex) {
		r_parts->push_back(*p_poly);
		return 1;
	}

	TPPLPolyList triangles;
	if (!Triangulate_EC(p_poly, &triangles)) {
		return 0;
	}

	// Pieces keep their list positions; a piece merged into an earlier one is dropped. Only the
	// current piece ever grows, so every piece after it is still one of the triangles, and the
	// edge index built from the triangles finds the first later piece sharing an edge.
	const uint32_t piece_count = uint32_t(triangles.size());
	LocalVector<TPPLPoly> pieces;
	pieces.reserve(piece_count);
	for (TPPLPoly &triangle : triangles) {
		pieces.push_back(std::move(triangle));
	}
	triangles.clear();
	LocalVector<bool> alive;
	alive.resize(piece_count);
	LocalVector<uint32_t> next_slot;
	next_slot.resize(piece_count * 3);
	HashMap<EdgeKey, EdgeChain, EdgeKeyHasher, EdgeKeyComparator> edge_index;
	for (uint32_t t = 0; t < piece_count; t++) {
		alive[t] = true;
		for (uint32_t c = 0; c < 3; c++) {
			// Dividing a slot by 3 gives its triangle back: triangle 2, corner 1 is slot 7, and 7
			// / 3 = 2. UINT32_MAX marks the end of a chain.
			const uint32_t slot = t * 3 + c;
			next_slot[slot] = UINT32_MAX;
			const EdgeKey key{ pieces[t][c], pieces[t][(c + 1) % 3] };
			EdgeChain *chain = edge_index.getptr(key);
			if (chain) {
				// Appending at the tail keeps triangles in ascending order, so the search below
				// can stop at the first match.
				next_slot[chain->tail] = slot;
				chain->tail = slot;
			} else {
				edge_index.insert(key, EdgeChain{ slot, slot });
			}
		}
	}

	for (uint32_t p = 0; p < piece_count; p++) {
		if (!alive[p]) {
			continue;
		}
		for (int64_t i11 = 0; i11 < pieces[p].GetNumPoints(); i11++) {
			const TPPLPoly &poly1 = pieces[p];
			const int64_t count1 = poly1.GetNumPoints();
			const int64_t i12 = (i11 + 1) % count1;
			const Vector2 d1 = poly1[i11];
			const Vector2 d2 = poly1[i12];

			// The first later piece that runs along the same edge the other way.
			const EdgeChain *chain = edge_index.getptr(EdgeKey{ d2, d1 });
			if (!chain) {
				continue;
			}
			uint32_t q = UINT32_MAX;
			for (uint32_t slot = chain->head; slot != UINT32_MAX; slot = next_slot[slot]) {
				const uint32_t t = slot / 3;
				if (t > p && alive[t]) {
					q = t;
					break;
				}
			}
			if (q == UINT32_MAX) {
				continue;
			}
			const TPPLPoly &poly2 = pieces[q];
			const int64_t count2 = poly2.GetNumPoints();
			// Always found, because the index listed this edge for a piece that is still an
			// unchanged triangle. In poly2 the edge runs from d2 at i21 to d1 at i22.
			const int64_t i21 = _find_edge(poly2, d2, d1);
			const int64_t i22 = (i21 + 1) % count2;

			// Removing the diagonal must keep both of its corners strict left turns.
			if (!IsConvex(poly1[_prev_index(i11, count1)], d1, poly2[_next_index(i22, count2)])) {
				continue;
			}
			if (!IsConvex(poly2[_prev_index(i21, count2)], d2, poly1[_next_index(i12, count1)])) {
				continue;
			}

			TPPLPoly merged;
			// The shared corners d1 and d2 count once, hence the -2. Triangles A B C and B A D,
			// joined over A-B, give B C from the first and A D from the second: 4 points.
			merged.Init(count1 + count2 - 2);
			int64_t k = 0;
			for (int64_t j = i12; j != i11; j = (j + 1) % count1) {
				merged[k++] = poly1[j];
			}
			for (int64_t j = i22; j != i21; j = (j + 1) % count2) {
				merged[k++] = poly2[j];
			}
			// poly1 and poly2 refer to these pieces, so they may be cleared and replaced only
			// after merged has been filled.
			alive[q] = false;
			pieces[q].Clear();
			pieces[p] = std::move(merged);
			// The loop's increment turns this into 0: the piece has a new outline, so all of its
			// edges are tried again.
			i11 = -1;
		}
	}

	for (uint32_t t = 0; t < piece_count; t++) {
		if (alive[t]) {
			r_parts->push_back(pieces[t]);
		}
	}
	return 1;
}

int TPPLPartition::ConvexPartition_HM(const TPPLPolyList *p_inpolys, TPPLPolyList *r_parts) {
	TPPLPolyList outpolys;
	if (!RemoveHoles(p_inpolys, &outpolys)) {
		return 0;
	}
	for (const TPPLPoly &poly : outpolys) {
		if (!ConvexPartition_HM(&poly, r_parts)) {
			return 0;
		}
	}
	return 1;
}

// ---- Minimum-weight triangulation ----

namespace {

struct DPState {
	// Whether the segment (i, j) may be used: a polygon edge or a diagonal inside the polygon.
	bool visible = true;
	// Total length of the diagonals within the part from i to j, without (i, j) itself.
	double weight = 0.0;
	// The vertex that forms the triangle over (i, j); -1 until one is chosen.
	int64_t best_vertex = -1;
};

struct Diagonal {
	int64_t from = 0;
	int64_t to = 0;
};

double _distance(const Vector2 &p_1, const Vector2 &p_2) {
	const real_t dx = p_2.x - p_1.x;
	const real_t dy = p_2.y - p_1.y;
	const real_t squared = dx * dx + dy * dy;
	return std::sqrt(double(squared));
}

} // namespace

int TPPLPartition::Triangulate_OPT(const TPPLPoly *p_poly, TPPLPolyList *r_triangles) {
	if (!p_poly->Valid()) {
		return 0;
	}
	const int64_t n = p_poly->GetNumPoints();
	const TPPLPoly &poly = *p_poly;

	// Cell (i, j), i < j, lives at row j (holding j cells), position i. A table too large for
	// memory fails the triangulation instead of stopping the program.
	if (uint64_t(n) > UINT32_MAX) {
		return 0;
	}
	// One cell per pair i < j, so 10 for 5 points. The bound on n above keeps the product within
	// 64 bits.
	ScopedArray<DPState> table(memnew_arr(DPState, uint64_t(n) * uint64_t(n - 1) / 2));
	if (!table.data) {
		return 0;
	}
	DPState *cells = table.data;
	auto cell = [cells](int64_t p_i, int64_t p_j) -> DPState & {
		// Row j starts after the j * (j - 1) / 2 cells of the shorter rows: (1, 3) is cell 3 + 1 =
		// 4. Needs i < j.
		return cells[uint64_t(p_j) * uint64_t(p_j - 1) / 2 + uint64_t(p_i)];
	};

	for (int64_t i = 0; i < n - 1; i++) {
		const Vector2 &p1 = poly[i];
		for (int64_t j = i + 1; j < n; j++) {
			DPState &state = cell(i, j);
			state = DPState();
			if (j == i + 1) {
				continue;
			}
			const Vector2 &p2 = poly[j];
			// A diagonal must leave both of its ends into the interior and cross no edge.
			// Neighbouring vertices skip these tests, as they span a polygon edge.
			if (!InCone(poly[_prev_index(i, n)], p1, poly[_next_index(i, n)], p2)) {
				state.visible = false;
				continue;
			}
			if (!InCone(poly[_prev_index(j, n)], p2, poly[_next_index(j, n)], p1)) {
				state.visible = false;
				continue;
			}
			for (int64_t k = 0; k < n; k++) {
				if (Intersects(p1, p2, poly[k], poly[_next_index(k, n)])) {
					state.visible = false;
					break;
				}
			}
		}
	}
	// The closing edge is a side of the polygon too, but the strict InCone tests above have marked
	// it as not visible.
	cell(0, n - 1) = DPState();

	// Going by growing gap ensures that both shorter parts of a split are finished before they are
	// read.
	for (int64_t gap = 2; gap < n; gap++) {
		for (int64_t i = 0; i < n - gap; i++) {
			const int64_t j = i + gap;
			if (!cell(i, j).visible) {
				continue;
			}
			int64_t best_vertex = -1;
			double min_weight = 0.0;
			for (int64_t k = i + 1; k < j; k++) {
				if (!cell(i, k).visible || !cell(k, j).visible) {
					continue;
				}
				// Polygon edges cost nothing; only true diagonals add length. In a unit square,
				// (0, 3) split at 1 or at 2 costs about 1.414 either way, and the strict
				// comparison keeps the first, 1.
				const double d1 = k <= i + 1 ? 0.0 : _distance(poly[i], poly[k]);
				const double d2 = j <= k + 1 ? 0.0 : _distance(poly[k], poly[j]);
				const double weight = cell(i, k).weight + cell(k, j).weight + d1 + d2;
				if (best_vertex == -1 || weight < min_weight) {
					best_vertex = k;
					min_weight = weight;
				}
			}
			// One usable diagonal without a valid split fails the whole polygon; nothing has been
			// appended at this point.
			if (best_vertex == -1) {
				return 0;
			}
			cell(i, j).best_vertex = best_vertex;
			cell(i, j).weight = min_weight;
		}
	}

	List<Diagonal> diagonals;
	diagonals.push_back(Diagonal{ 0, n - 1 });
	TPPLPoly triangle;
	// Replays the stored choices from the closing edge. With 4 points and best vertex 1 for (0,
	// 3), it emits (0,1,3), queues (1, 3) and then emits (1,2,3). Since from < k < to, the
	// triangles keep the polygon's orientation.
	while (!diagonals.is_empty()) {
		const Diagonal diagonal = diagonals.front()->get();
		diagonals.pop_front();
		const int64_t k = cell(diagonal.from, diagonal.to).best_vertex;
		if (k == -1) {
			return 0;
		}
		triangle.Triangle(poly[diagonal.from], poly[k], poly[diagonal.to]);
		r_triangles->push_back(triangle);
		// Parts spanning a single polygon edge hold no triangle and aren't queued.
		if (k > diagonal.from + 1) {
			diagonals.push_back(Diagonal{ diagonal.from, k });
		}
		if (diagonal.to > k + 1) {
			diagonals.push_back(Diagonal{ k, diagonal.to });
		}
	}
	return 1;
}
