#include "core/math/polygon_clipper.h"

#include <algorithm>
#include <cmath>

// How the boolean engine works, on integer coordinates:
// 1. Every path becomes directed edges. Edges are cut where they cross or touch, exactly: a
//    crossing point is computed in 128-bit arithmetic and rounded to the grid; cutting repeats
//    until no edge crosses another (rounding can create new crossings nearby).
// 2. Coincident closed edges merge into one segment holding the net direction of the subject and
//    clip edges along it. The winding numbers on both sides of each segment come from a
//    vertical ray cast from its midpoint (swept in x, exact).
// 3. A segment is kept where the result (fill rule applied to both windings, then the clip type)
//    differs on its two sides, oriented with the inside on its left; kept segments are linked
//    into rings, splitting a ring where it comes back to one of its own vertices.
// 4. Rings are nested by containment into the outline/hole tree.
// Open paths are cut by the closed edges and each piece is kept or dropped by the windings at its
// midpoint.

namespace PolygonClipper {

namespace {

__extension__ typedef __int128 Int128;

// Scaled coordinates stay within +-2^40: differences then fit 41 bits, cross products 83 bits and
// the numerators of crossing points 125 bits.
constexpr double MAX_COORD = 1099511627776.0;
// Bounds on the work done for hostile input.
constexpr int MAX_CUT_PASSES = 16;
constexpr uint32_t MAX_EDGES = 1u << 22;
constexpr double PI = 3.14159265358979323846;

struct IPoint {
	int64_t x = 0;
	int64_t y = 0;

	bool operator==(const IPoint &p_other) const { return x == p_other.x && y == p_other.y; }
	bool operator!=(const IPoint &p_other) const { return !(*this == p_other); }
	bool operator<(const IPoint &p_other) const { return x < p_other.x || (x == p_other.x && y < p_other.y); }
};

typedef LocalVector<IPoint> IPath;
typedef LocalVector<IPath> IPaths;

enum class Fill {
	EVEN_ODD,
	NON_ZERO,
	POSITIVE,
};

enum EdgeKind : uint8_t {
	KIND_SUBJECT,
	KIND_CLIP,
	KIND_OPEN,
};

// Sign of the turn a -> b -> c: > 0 left (counter-clockwise), < 0 right, 0 straight.
Int128 cross(const IPoint &p_a, const IPoint &p_b, const IPoint &p_c) {
	return Int128(p_b.x - p_a.x) * (p_c.y - p_a.y) - Int128(p_b.y - p_a.y) * (p_c.x - p_a.x);
}

Int128 dot(const IPoint &p_a, const IPoint &p_b, const IPoint &p_c) {
	return Int128(p_b.x - p_a.x) * (p_c.x - p_a.x) + Int128(p_b.y - p_a.y) * (p_c.y - p_a.y);
}

int sign(Int128 p_value) {
	return p_value > 0 ? 1 : (p_value < 0 ? -1 : 0);
}

// Nearest integer to p_num / p_den (p_den != 0), halves rounded up.
int64_t round_div(Int128 p_num, Int128 p_den) {
	if (p_den < 0) {
		p_num = -p_num;
		p_den = -p_den;
	}
	const Int128 n = 2 * p_num + p_den;
	const Int128 d = 2 * p_den;
	Int128 q = n / d;
	if (n % d != 0 && n < 0) {
		q -= 1;
	}
	return int64_t(q);
}

// p lies on the line through s and e: whether it lies strictly between them.
bool strictly_between(const IPoint &p_p, const IPoint &p_s, const IPoint &p_e) {
	return dot(p_s, p_e, p_p) > 0 && dot(p_e, p_s, p_p) > 0;
}

bool is_inside(int32_t p_winding, Fill p_fill) {
	switch (p_fill) {
		case Fill::EVEN_ODD:
			return (p_winding & 1) != 0;
		case Fill::NON_ZERO:
			return p_winding != 0;
		case Fill::POSITIVE:
			return p_winding > 0;
	}
	return false;
}

bool combine(bool p_subject, bool p_clip, ClipType p_type) {
	switch (p_type) {
		case ClipType::UNION:
			return p_subject || p_clip;
		case ClipType::DIFFERENCE:
			return p_subject && !p_clip;
		case ClipType::INTERSECTION:
			return p_subject && p_clip;
		case ClipType::XOR:
			return p_subject != p_clip;
	}
	return false;
}

int64_t ring_area2(const IPath &p_ring, Int128 *r_exact = nullptr);

// ---------------------------------------------------------------------------------------------
// Cutting edges at their crossings.

struct Edge {
	IPoint a;
	IPoint b;
	uint8_t kind = KIND_SUBJECT;
	// Created by the last pass: only pairs with a fresh edge can hold new cuts.
	bool fresh = true;
	// Whether a is a vertex of the input path (not a cut point).
	bool a_is_input = true;
	uint32_t path = 0;
};

struct Cut {
	uint32_t edge = 0;
	Int128 along = 0;
	IPoint p;
};

struct CutLess {
	bool operator()(const Cut &p_a, const Cut &p_b) const {
		return p_a.edge < p_b.edge || (p_a.edge == p_b.edge && p_a.along < p_b.along);
	}
};

struct EdgeOrder {
	uint32_t edge = 0;
	int64_t min_x = 0;
};

struct EdgeOrderLess {
	bool operator()(const EdgeOrder &p_a, const EdgeOrder &p_b) const { return p_a.min_x < p_b.min_x; }
};

void add_cut(LocalVector<Cut> &r_cuts, const LocalVector<Edge> &p_edges, uint32_t p_edge, const IPoint &p_point) {
	const Edge &e = p_edges[p_edge];
	Cut c;
	c.edge = p_edge;
	c.along = dot(e.a, e.b, p_point);
	c.p = p_point;
	r_cuts.push_back(c);
}

// Closed edges are cut only exactly (by closed crossings, and where an open path touches them);
// open edges are cut by closed edges only.
void find_cuts(const LocalVector<Edge> &p_edges, uint32_t p_i, uint32_t p_j, LocalVector<Cut> &r_cuts) {
	const Edge &ei = p_edges[p_i];
	const Edge &ej = p_edges[p_j];
	const bool open_i = ei.kind == KIND_OPEN;
	const bool open_j = ej.kind == KIND_OPEN;
	if (open_i && open_j) {
		return;
	}
	const IPoint &a = ei.a;
	const IPoint &b = ei.b;
	const IPoint &c = ej.a;
	const IPoint &d = ej.b;
	const Int128 d1 = cross(c, d, a);
	const Int128 d2 = cross(c, d, b);
	if (d1 == 0 && d2 == 0) {
		// Collinear: each end point inside the other edge cuts it.
		if (strictly_between(a, c, d)) {
			add_cut(r_cuts, p_edges, p_j, a);
		}
		if (strictly_between(b, c, d)) {
			add_cut(r_cuts, p_edges, p_j, b);
		}
		if (strictly_between(c, a, b)) {
			add_cut(r_cuts, p_edges, p_i, c);
		}
		if (strictly_between(d, a, b)) {
			add_cut(r_cuts, p_edges, p_i, d);
		}
		return;
	}
	const Int128 d3 = cross(a, b, c);
	const Int128 d4 = cross(a, b, d);
	if (sign(d1) * sign(d2) < 0 && sign(d3) * sign(d4) < 0) {
		IPoint x;
		x.x = a.x + round_div(Int128(b.x - a.x) * d1, d1 - d2);
		x.y = a.y + round_div(Int128(b.y - a.y) * d1, d1 - d2);
		// A rounded crossing would bend a closed edge off its line: closed edges are cut by
		// closed crossings only.
		if (!open_j) {
			add_cut(r_cuts, p_edges, p_i, x);
		}
		if (!open_i) {
			add_cut(r_cuts, p_edges, p_j, x);
		}
		return;
	}
	if (d1 == 0 && strictly_between(a, c, d)) {
		add_cut(r_cuts, p_edges, p_j, a);
	}
	if (d2 == 0 && strictly_between(b, c, d)) {
		add_cut(r_cuts, p_edges, p_j, b);
	}
	if (d3 == 0 && strictly_between(c, a, b)) {
		add_cut(r_cuts, p_edges, p_i, c);
	}
	if (d4 == 0 && strictly_between(d, a, b)) {
		add_cut(r_cuts, p_edges, p_i, d);
	}
}

// One pass over all pairs of edges whose boxes overlap. Returns whether any edge was cut, or
// fails (false in r_ok) when the edge count runs away.
bool cut_pass(LocalVector<Edge> &r_edges, bool &r_ok) {
	const uint32_t count = r_edges.size();
	LocalVector<EdgeOrder> order;
	order.resize(count);
	for (uint32_t i = 0; i < count; i++) {
		order[i].edge = i;
		order[i].min_x = MIN(r_edges[i].a.x, r_edges[i].b.x);
	}
	order.sort_custom<EdgeOrderLess>();

	LocalVector<Cut> cuts;
	for (uint32_t oi = 0; oi < count; oi++) {
		const uint32_t i = order[oi].edge;
		const Edge &ei = r_edges[i];
		const int64_t max_x = MAX(ei.a.x, ei.b.x);
		const int64_t min_y = MIN(ei.a.y, ei.b.y);
		const int64_t max_y = MAX(ei.a.y, ei.b.y);
		for (uint32_t oj = oi + 1; oj < count && order[oj].min_x <= max_x; oj++) {
			const uint32_t j = order[oj].edge;
			const Edge &ej = r_edges[j];
			if (!ei.fresh && !ej.fresh) {
				continue;
			}
			if (MAX(ej.a.y, ej.b.y) < min_y || MIN(ej.a.y, ej.b.y) > max_y) {
				continue;
			}
			find_cuts(r_edges, i, j, cuts);
		}
		if (cuts.size() > MAX_EDGES) {
			r_ok = false;
			return false;
		}
	}
	if (cuts.is_empty()) {
		return false;
	}
	cuts.sort_custom<CutLess>();

	LocalVector<Edge> result;
	result.reserve(uint64_t(count) + cuts.size());
	bool changed = false;
	uint32_t next_cut = 0;
	for (uint32_t i = 0; i < count; i++) {
		const Edge &e = r_edges[i];
		IPoint from = e.a;
		const uint32_t first_piece = result.size();
		for (; next_cut < cuts.size() && cuts[next_cut].edge == i; next_cut++) {
			const IPoint &p = cuts[next_cut].p;
			if (p == from || p == e.b) {
				continue;
			}
			Edge piece = e;
			piece.a = from;
			piece.b = p;
			piece.a_is_input = from == e.a && e.a_is_input;
			result.push_back(piece);
			from = p;
			changed = true;
		}
		Edge last = e;
		last.a = from;
		last.a_is_input = from == e.a && e.a_is_input;
		result.push_back(last);
		for (uint32_t k = first_piece; k < result.size(); k++) {
			result[k].fresh = result.size() - first_piece > 1;
		}
	}
	if (result.size() > MAX_EDGES) {
		r_ok = false;
		return false;
	}
	r_edges = std::move(result);
	return changed;
}

// ---------------------------------------------------------------------------------------------
// Windings.

// Coincident closed edges merged: lo < hi, and the net count of subject and clip edges running
// lo -> hi (minus those running hi -> lo).
struct Segment {
	IPoint lo;
	IPoint hi;
	int32_t subject = 0;
	int32_t clip = 0;
};

struct SegmentLess {
	bool operator()(const Segment &p_a, const Segment &p_b) const {
		return p_a.lo < p_b.lo || (p_a.lo == p_b.lo && p_a.hi < p_b.hi);
	}
};

// A winding query at the midpoint of lo-hi (doubled coordinates).
struct Query {
	int64_t mx2 = 0;
	int64_t my2 = 0;
	uint32_t index = 0;
};

struct QueryLess {
	bool operator()(const Query &p_a, const Query &p_b) const { return p_a.mx2 < p_b.mx2; }
};

struct SegmentByMinX {
	bool operator()(const Segment &p_a, const Segment &p_b) const { return p_a.lo.x < p_b.lo.x; }
};

struct Winding {
	int32_t subject = 0;
	int32_t clip = 0;
};

// For each query point M (a midpoint, never a vertex), the windings of the region just below M
// (just left of it when M is on a vertical segment): the segments crossing the vertical line a hair
// left of M below it. Segments through M itself are not counted.
void sweep_windings(const LocalVector<Segment> &p_segments, LocalVector<Query> &r_queries, LocalVector<Winding> &r_windings) {
	LocalVector<Segment> by_x = p_segments;
	by_x.sort_custom<SegmentByMinX>();
	r_queries.sort_custom<QueryLess>();
	r_windings.resize(r_queries.size());

	LocalVector<uint32_t> active;
	uint32_t next = 0;
	for (const Query &q : r_queries) {
		while (next < by_x.size() && 2 * by_x[next].lo.x < q.mx2) {
			active.push_back(next);
			next++;
		}
		Winding w;
		for (uint32_t k = 0; k < active.size();) {
			const Segment &s = by_x[active[k]];
			if (2 * s.hi.x < q.mx2) {
				active[k] = active[active.size() - 1];
				active.resize(active.size() - 1);
				continue;
			}
			k++;
			// Above the line lo -> hi (which runs rightward) means the segment is below M.
			const Int128 side = Int128(2 * (s.hi.x - s.lo.x)) * (q.my2 - 2 * s.lo.y) - Int128(2 * (s.hi.y - s.lo.y)) * (q.mx2 - 2 * s.lo.x);
			if (side > 0) {
				w.subject += s.subject;
				w.clip += s.clip;
			}
		}
		r_windings[q.index] = w;
	}
}

// Windings on the left and right of lo -> hi from the winding just below (or left of) its
// midpoint and the net counts along it.
void side_windings(const IPoint &p_lo, const IPoint &p_hi, const Winding &p_query, int32_t p_subject, int32_t p_clip, Winding &r_left, Winding &r_right) {
	if (p_lo.x == p_hi.x) {
		r_left = p_query;
		r_right.subject = p_query.subject - p_subject;
		r_right.clip = p_query.clip - p_clip;
	} else {
		r_right = p_query;
		r_left.subject = p_query.subject + p_subject;
		r_left.clip = p_query.clip + p_clip;
	}
}

// ---------------------------------------------------------------------------------------------
// Rings.

struct DirectedEdge {
	IPoint from;
	IPoint to;
};

struct DirectedEdgeLess {
	bool operator()(const DirectedEdge &p_a, const DirectedEdge &p_b) const {
		return p_a.from < p_b.from || (p_a.from == p_b.from && p_a.to < p_b.to);
	}
};

// Links kept edges (every vertex has as many edges in as out) into rings, each visiting a
// vertex at most once.
void link_rings(LocalVector<DirectedEdge> &p_edges, IPaths &r_rings) {
	const uint32_t count = p_edges.size();
	if (count == 0) {
		return;
	}
	p_edges.sort_custom<DirectedEdgeLess>();
	// Vertices are the distinct start points; each owns a run of the sorted edges.
	LocalVector<uint32_t> first_edge;
	for (uint32_t i = 0; i < count; i++) {
		if (i == 0 || p_edges[i].from != p_edges[i - 1].from) {
			first_edge.push_back(i);
		}
	}
	const uint32_t vertex_count = first_edge.size();
	first_edge.push_back(count);
	LocalVector<uint32_t> cursor;
	cursor.resize(vertex_count);
	for (uint32_t v = 0; v < vertex_count; v++) {
		cursor[v] = first_edge[v];
	}
	LocalVector<int64_t> chain_pos;
	chain_pos.resize(vertex_count);
	for (uint32_t v = 0; v < vertex_count; v++) {
		chain_pos[v] = -1;
	}
	auto find_vertex = [&](const IPoint &p_point) -> int64_t {
		uint32_t lo = 0;
		uint32_t hi = vertex_count;
		while (lo < hi) {
			const uint32_t mid = lo + (hi - lo) / 2;
			if (p_edges[first_edge[mid]].from < p_point) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		}
		if (lo < vertex_count && p_edges[first_edge[lo]].from == p_point) {
			return lo;
		}
		return -1;
	};
	// Takes the next unused edge out of a vertex, or -1.
	auto take_edge = [&](uint32_t p_vertex) -> int64_t {
		if (cursor[p_vertex] < first_edge[p_vertex + 1]) {
			return cursor[p_vertex]++;
		}
		return -1;
	};

	LocalVector<uint32_t> chain;
	for (uint32_t start_vertex = 0; start_vertex < vertex_count; start_vertex++) {
		int64_t edge = take_edge(start_vertex);
		while (edge >= 0) {
			chain.clear();
			chain.push_back(start_vertex);
			chain_pos[start_vertex] = 0;
			while (true) {
				const int64_t v = find_vertex(p_edges[edge].to);
				if (v < 0) {
					break; // A dead end (only after unresolved crossings): drop the chain.
				}
				if (chain_pos[v] >= 0) {
					const uint32_t from = uint32_t(chain_pos[v]);
					IPath ring;
					for (uint32_t k = from; k < chain.size(); k++) {
						ring.push_back(p_edges[first_edge[chain[k]]].from);
						if (k > from) {
							chain_pos[chain[k]] = -1;
						}
					}
					r_rings.push_back(std::move(ring));
					chain.resize(from + 1);
				} else {
					chain_pos[v] = chain.size();
					chain.push_back(uint32_t(v));
				}
				edge = take_edge(chain[chain.size() - 1]);
				if (edge < 0) {
					break;
				}
			}
			for (uint32_t k = 0; k < chain.size(); k++) {
				chain_pos[chain[k]] = -1;
			}
			edge = take_edge(start_vertex);
		}
	}
}

bool is_original(const IPath &p_sorted_originals, const IPoint &p_point) {
	const IPoint *found = std::lower_bound(p_sorted_originals.begin(), p_sorted_originals.end(), p_point);
	return found != p_sorted_originals.end() && *found == p_point;
}

// Removes straight-angle vertices (all of them, or only those the cutting introduced) from a
// ring, or from the inside of an open path.
void remove_collinear(IPath &r_path, bool p_closed, bool p_keep_originals, const IPath &p_sorted_originals) {
	const uint32_t count = r_path.size();
	if (count < 3) {
		return;
	}
	LocalVector<uint32_t> prev;
	LocalVector<uint32_t> next;
	LocalVector<uint8_t> alive;
	LocalVector<uint8_t> removable;
	prev.resize(count);
	next.resize(count);
	alive.resize(count);
	removable.resize(count);
	LocalVector<uint32_t> work;
	for (uint32_t i = 0; i < count; i++) {
		prev[i] = i == 0 ? count - 1 : i - 1;
		next[i] = i + 1 == count ? 0 : i + 1;
		alive[i] = 1;
		removable[i] = !p_keep_originals || !is_original(p_sorted_originals, r_path[i]);
		if (!p_closed && (i == 0 || i + 1 == count)) {
			removable[i] = 0;
		}
		work.push_back(count - 1 - i);
	}
	uint32_t left = count;
	const uint32_t minimum = p_closed ? 3 : 2;
	while (!work.is_empty() && left > minimum) {
		const uint32_t i = work[work.size() - 1];
		work.resize(work.size() - 1);
		if (!alive[i] || !removable[i]) {
			continue;
		}
		const uint32_t p = prev[i];
		const uint32_t n = next[i];
		if (cross(r_path[p], r_path[i], r_path[n]) != 0 && r_path[p] != r_path[i]) {
			continue;
		}
		alive[i] = 0;
		next[p] = n;
		prev[n] = p;
		left--;
		work.push_back(p);
		work.push_back(n);
	}
	IPath result;
	result.reserve(left);
	for (uint32_t i = 0; i < count; i++) {
		if (alive[i]) {
			result.push_back(r_path[i]);
		}
	}
	r_path = std::move(result);
}

// Twice the signed area, saturated to the int64 range (the exact value when asked).
int64_t ring_area2(const IPath &p_ring, Int128 *r_exact) {
	Int128 sum = 0;
	const uint32_t count = p_ring.size();
	for (uint32_t i = 0; i < count; i++) {
		const IPoint &a = p_ring[i];
		const IPoint &b = p_ring[i + 1 == count ? 0 : i + 1];
		// Centred on the first point, every term fits 83 bits and the sum stays far below 2^127
		// for any realistic vertex count.
		sum += Int128(a.x - p_ring[0].x) * (b.y - p_ring[0].y) - Int128(a.y - p_ring[0].y) * (b.x - p_ring[0].x);
	}
	if (r_exact) {
		*r_exact = sum;
	}
	if (sum > Int128(INT64_MAX)) {
		return INT64_MAX;
	}
	if (sum < Int128(INT64_MIN)) {
		return INT64_MIN;
	}
	return int64_t(sum);
}

// Doubled point p against a ring: 1 inside, 0 outside, -1 on its boundary.
int point_in_ring2(int64_t p_x2, int64_t p_y2, const IPath &p_ring) {
	const uint32_t count = p_ring.size();
	int32_t winding = 0;
	for (uint32_t i = 0; i < count; i++) {
		const IPoint &ra = p_ring[i];
		const IPoint &rb = p_ring[i + 1 == count ? 0 : i + 1];
		const int64_t ax = 2 * ra.x, ay = 2 * ra.y, bx = 2 * rb.x, by = 2 * rb.y;
		const Int128 side = Int128(bx - ax) * (p_y2 - ay) - Int128(by - ay) * (p_x2 - ax);
		if (side == 0 && MIN(ax, bx) <= p_x2 && p_x2 <= MAX(ax, bx) && MIN(ay, by) <= p_y2 && p_y2 <= MAX(ay, by)) {
			return -1;
		}
		if (ay <= p_y2) {
			if (by > p_y2 && side > 0) {
				winding++;
			}
		} else if (by <= p_y2 && side < 0) {
			winding--;
		}
	}
	return winding != 0 ? 1 : 0;
}

// Whether ring a lies inside ring b (rings never cross; they may share vertices and edges).
bool ring_inside(const IPath &p_a, const IPath &p_b) {
	for (const IPoint &p : p_a) {
		const int r = point_in_ring2(2 * p.x, 2 * p.y, p_b);
		if (r >= 0) {
			return r == 1;
		}
	}
	const uint32_t count = p_a.size();
	for (uint32_t i = 0; i < count; i++) {
		const IPoint &a = p_a[i];
		const IPoint &b = p_a[i + 1 == count ? 0 : i + 1];
		const int r = point_in_ring2(a.x + b.x, a.y + b.y, p_b);
		if (r >= 0) {
			return r == 1;
		}
	}
	return false;
}

struct Box {
	int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;

	bool contains(const Box &p_other) const {
		return min_x <= p_other.min_x && min_y <= p_other.min_y && max_x >= p_other.max_x && max_y >= p_other.max_y;
	}
};

Box ring_box(const IPath &p_ring) {
	Box box;
	box.min_x = box.max_x = p_ring[0].x;
	box.min_y = box.max_y = p_ring[0].y;
	for (const IPoint &p : p_ring) {
		box.min_x = MIN(box.min_x, p.x);
		box.max_x = MAX(box.max_x, p.x);
		box.min_y = MIN(box.min_y, p.y);
		box.max_y = MAX(box.max_y, p.y);
	}
	return box;
}

struct RingOrder {
	uint32_t ring = 0;
	Int128 size = 0;
};

struct RingOrderLess {
	bool operator()(const RingOrder &p_a, const RingOrder &p_b) const { return p_a.size < p_b.size; }
};

// Parent of each ring (the smallest ring containing it), or -1.
void nest_rings(const IPaths &p_rings, LocalVector<int64_t> &r_parent) {
	const uint32_t count = p_rings.size();
	r_parent.resize(count);
	LocalVector<Box> boxes;
	LocalVector<RingOrder> order;
	boxes.resize(count);
	order.resize(count);
	for (uint32_t i = 0; i < count; i++) {
		boxes[i] = ring_box(p_rings[i]);
		Int128 exact = 0;
		ring_area2(p_rings[i], &exact);
		order[i].ring = i;
		order[i].size = exact < 0 ? -exact : exact;
		r_parent[i] = -1;
	}
	order.sort_custom<RingOrderLess>();
	for (uint32_t oi = 0; oi < count; oi++) {
		const uint32_t r = order[oi].ring;
		for (uint32_t oj = oi + 1; oj < count; oj++) {
			const uint32_t s = order[oj].ring;
			if (order[oj].size <= order[oi].size || !boxes[s].contains(boxes[r])) {
				continue;
			}
			if (ring_inside(p_rings[r], p_rings[s])) {
				r_parent[r] = s;
				break;
			}
		}
	}
}

// ---------------------------------------------------------------------------------------------
// The boolean engine on integer paths.

struct BooleanResult {
	IPaths rings;
	IPaths open;
};

void add_path_edges(const IPath &p_path, bool p_closed, uint8_t p_kind, uint32_t p_path_index, LocalVector<Edge> &r_edges) {
	const uint32_t count = p_path.size();
	if (count < 2) {
		return;
	}
	const uint32_t edge_count = p_closed ? count : count - 1;
	for (uint32_t i = 0; i < edge_count; i++) {
		Edge e;
		e.a = p_path[i];
		e.b = p_path[i + 1 == count ? 0 : i + 1];
		if (e.a == e.b) {
			continue;
		}
		e.kind = p_kind;
		e.path = p_path_index;
		r_edges.push_back(e);
	}
}

bool run_boolean(const IPaths &p_subjects, const IPaths &p_open, const IPaths &p_clips, ClipType p_type, Fill p_fill, bool p_preserve_collinear, BooleanResult &r_result) {
	LocalVector<Edge> edges;
	IPath originals;
	for (uint32_t i = 0; i < p_subjects.size(); i++) {
		add_path_edges(p_subjects[i], true, KIND_SUBJECT, i, edges);
	}
	for (uint32_t i = 0; i < p_clips.size(); i++) {
		add_path_edges(p_clips[i], true, KIND_CLIP, i, edges);
	}
	for (uint32_t i = 0; i < p_open.size(); i++) {
		add_path_edges(p_open[i], false, KIND_OPEN, i, edges);
	}
	for (const Edge &e : edges) {
		originals.push_back(e.a);
		originals.push_back(e.b);
	}
	if (edges.size() > MAX_EDGES) {
		return false;
	}
	std::sort(originals.begin(), originals.end());

	bool ok = true;
	for (int pass = 0; pass < MAX_CUT_PASSES && cut_pass(edges, ok);) {
		pass++;
	}
	if (!ok) {
		return false;
	}

	// Merge coincident closed edges.
	LocalVector<Segment> segments;
	for (const Edge &e : edges) {
		if (e.kind == KIND_OPEN) {
			continue;
		}
		Segment s;
		const bool forward = e.a < e.b;
		s.lo = forward ? e.a : e.b;
		s.hi = forward ? e.b : e.a;
		(e.kind == KIND_SUBJECT ? s.subject : s.clip) = forward ? 1 : -1;
		segments.push_back(s);
	}
	segments.sort_custom<SegmentLess>();
	uint32_t merged = 0;
	for (uint32_t i = 0; i < segments.size(); i++) {
		if (merged > 0 && segments[merged - 1].lo == segments[i].lo && segments[merged - 1].hi == segments[i].hi) {
			segments[merged - 1].subject += segments[i].subject;
			segments[merged - 1].clip += segments[i].clip;
		} else {
			segments[merged++] = segments[i];
		}
	}
	segments.resize(merged);

	// Queries: every segment, then every open piece.
	LocalVector<uint32_t> open_edges;
	for (uint32_t i = 0; i < edges.size(); i++) {
		if (edges[i].kind == KIND_OPEN) {
			open_edges.push_back(i);
		}
	}
	LocalVector<Query> queries;
	queries.resize(segments.size() + open_edges.size());
	for (uint32_t i = 0; i < segments.size(); i++) {
		queries[i].mx2 = segments[i].lo.x + segments[i].hi.x;
		queries[i].my2 = segments[i].lo.y + segments[i].hi.y;
		queries[i].index = i;
	}
	for (uint32_t k = 0; k < open_edges.size(); k++) {
		const Edge &e = edges[open_edges[k]];
		Query &q = queries[segments.size() + k];
		q.mx2 = e.a.x + e.b.x;
		q.my2 = e.a.y + e.b.y;
		q.index = segments.size() + k;
	}
	LocalVector<Winding> windings;
	sweep_windings(segments, queries, windings);

	LocalVector<DirectedEdge> kept;
	for (uint32_t i = 0; i < segments.size(); i++) {
		const Segment &s = segments[i];
		if (s.subject == 0 && s.clip == 0) {
			continue;
		}
		Winding left, right;
		side_windings(s.lo, s.hi, windings[i], s.subject, s.clip, left, right);
		const bool in_left = combine(is_inside(left.subject, p_fill), is_inside(left.clip, p_fill), p_type);
		const bool in_right = combine(is_inside(right.subject, p_fill), is_inside(right.clip, p_fill), p_type);
		if (in_left == in_right) {
			continue;
		}
		DirectedEdge d;
		d.from = in_left ? s.lo : s.hi;
		d.to = in_left ? s.hi : s.lo;
		kept.push_back(d);
	}
	IPaths rings;
	link_rings(kept, rings);
	for (IPath &ring : rings) {
		remove_collinear(ring, true, p_preserve_collinear, originals);
		if (ring.size() >= 3 && ring_area2(ring) != 0) {
			r_result.rings.push_back(std::move(ring));
		}
	}

	// Open pieces, re-joined along their paths.
	IPath current;
	uint32_t current_path = 0;
	auto flush = [&]() {
		if (current.size() >= 2) {
			remove_collinear(current, false, p_preserve_collinear, originals);
			r_result.open.push_back(std::move(current));
		}
		current.clear();
	};
	for (uint32_t k = 0; k < open_edges.size(); k++) {
		const Edge &e = edges[open_edges[k]];
		Segment key;
		key.lo = e.a < e.b ? e.a : e.b;
		key.hi = e.a < e.b ? e.b : e.a;
		int32_t along_subject = 0;
		int32_t along_clip = 0;
		const Segment *found = std::lower_bound(segments.begin(), segments.end(), key, SegmentLess());
		if (found != segments.end() && found->lo == key.lo && found->hi == key.hi) {
			along_subject = found->subject;
			along_clip = found->clip;
		}
		Winding left, right;
		side_windings(key.lo, key.hi, windings[segments.size() + k], along_subject, along_clip, left, right);
		const bool in_clip = is_inside(left.clip, p_fill) || is_inside(right.clip, p_fill);
		const bool in_subject = is_inside(left.subject, p_fill) || is_inside(right.subject, p_fill);
		bool keep;
		switch (p_type) {
			case ClipType::INTERSECTION:
				keep = in_clip;
				break;
			case ClipType::UNION:
				keep = !in_clip && !in_subject;
				break;
			default:
				keep = !in_clip;
				break;
		}
		if (!keep || (!current.is_empty() && (e.path != current_path || current[current.size() - 1] != e.a))) {
			flush();
		}
		if (keep) {
			if (current.is_empty()) {
				current.push_back(e.a);
				current_path = e.path;
			} else if (!e.a_is_input) {
				// Both sides of a cut are kept: the cut point goes, the input edge comes back.
				current.resize(current.size() - 1);
			}
			current.push_back(e.b);
		}
	}
	flush();
	return true;
}

// ---------------------------------------------------------------------------------------------
// Scaling between doubles and integers.

double scale_for_precision(int p_precision) {
	const int precision = CLAMP(p_precision, -8, 8);
	const double target = std::pow(10.0, precision);
	double scale = 1.0;
	while (scale < target) {
		scale *= 2.0;
	}
	while (scale * 0.5 >= target) {
		scale *= 0.5;
	}
	return scale;
}

bool to_int(double p_value, double p_scale, int64_t &r_value) {
	const double v = p_value * p_scale;
	if (!(v >= -MAX_COORD && v <= MAX_COORD)) {
		return false; // Also NaN.
	}
	r_value = int64_t(std::nearbyint(v));
	return true;
}

// Scaled, rounded, consecutive duplicates dropped (also the closing one of a closed path).
bool to_int_path(const PathD &p_path, double p_scale, bool p_closed, IPath &r_path) {
	r_path.clear();
	for (const PointD &p : p_path) {
		IPoint ip;
		if (!to_int(p.x, p_scale, ip.x) || !to_int(p.y, p_scale, ip.y)) {
			return false;
		}
		if (r_path.is_empty() || r_path[r_path.size() - 1] != ip) {
			r_path.push_back(ip);
		}
	}
	if (p_closed) {
		while (r_path.size() > 1 && r_path[r_path.size() - 1] == r_path[0]) {
			r_path.resize(r_path.size() - 1);
		}
	}
	return true;
}

bool to_int_paths(const PathsD &p_paths, double p_scale, bool p_closed, IPaths &r_paths) {
	r_paths.clear();
	r_paths.resize(p_paths.size());
	for (uint32_t i = 0; i < p_paths.size(); i++) {
		if (!to_int_path(p_paths[i], p_scale, p_closed, r_paths[i])) {
			r_paths.clear();
			return false;
		}
	}
	return true;
}

PathD to_double_path(const IPath &p_path, double p_scale) {
	PathD result;
	result.resize(p_path.size());
	const double inverse = 1.0 / p_scale;
	for (uint32_t i = 0; i < p_path.size(); i++) {
		result[i].x = double(p_path[i].x) * inverse;
		result[i].y = double(p_path[i].y) * inverse;
	}
	return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Public boolean interface.

void PolyTreeD::clear() {
	// Deep trees are freed without recursion: detach children onto an explicit stack.
	LocalVector<PolyTreeD *> stack;
	for (PolyTreeD *c : children) {
		stack.push_back(c);
	}
	children.reset();
	path.reset();
	while (!stack.is_empty()) {
		PolyTreeD *node = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		for (PolyTreeD *c : node->children) {
			stack.push_back(c);
		}
		node->children.reset();
		memdelete(node);
	}
}

ClipperD::ClipperD(int p_precision) :
		scale(scale_for_precision(p_precision)) {
}

void ClipperD::add_subject(const PathsD &p_paths) {
	for (const PathD &p : p_paths) {
		subjects.push_back(p);
	}
}

void ClipperD::add_open_subject(const PathsD &p_paths) {
	for (const PathD &p : p_paths) {
		open_subjects.push_back(p);
	}
}

void ClipperD::add_clip(const PathsD &p_paths) {
	for (const PathD &p : p_paths) {
		clips.push_back(p);
	}
}

void ClipperD::clear() {
	subjects.clear();
	open_subjects.clear();
	clips.clear();
}

bool ClipperD::execute(ClipType p_type, FillRule p_fill, PathsD &r_closed) {
	return _execute(p_type, p_fill, &r_closed, nullptr, nullptr);
}

bool ClipperD::execute(ClipType p_type, FillRule p_fill, PathsD &r_closed, PathsD &r_open) {
	return _execute(p_type, p_fill, &r_closed, nullptr, &r_open);
}

bool ClipperD::execute(ClipType p_type, FillRule p_fill, PolyTreeD &r_tree, PathsD &r_open) {
	return _execute(p_type, p_fill, nullptr, &r_tree, &r_open);
}

bool ClipperD::_execute(ClipType p_type, FillRule p_fill, PathsD *r_closed, PolyTreeD *r_tree, PathsD *r_open) {
	if (r_closed) {
		r_closed->clear();
	}
	if (r_tree) {
		r_tree->clear();
	}
	if (r_open) {
		r_open->clear();
	}
	IPaths subject_paths, open_paths, clip_paths;
	if (!to_int_paths(subjects, scale, true, subject_paths) || !to_int_paths(open_subjects, scale, false, open_paths) || !to_int_paths(clips, scale, true, clip_paths)) {
		return false;
	}
	BooleanResult result;
	const Fill fill = p_fill == FillRule::NON_ZERO ? Fill::NON_ZERO : Fill::EVEN_ODD;
	if (!run_boolean(subject_paths, open_paths, clip_paths, p_type, fill, preserve_collinear, result)) {
		return false;
	}
	if (r_closed) {
		for (const IPath &ring : result.rings) {
			r_closed->push_back(to_double_path(ring, scale));
		}
	}
	if (r_tree) {
		LocalVector<int64_t> parent;
		nest_rings(result.rings, parent);
		LocalVector<PolyTreeD *> nodes;
		nodes.resize(result.rings.size());
		for (uint32_t i = 0; i < result.rings.size(); i++) {
			nodes[i] = memnew(PolyTreeD);
			nodes[i]->path = to_double_path(result.rings[i], scale);
			nodes[i]->hole = ring_area2(result.rings[i]) < 0;
		}
		for (uint32_t i = 0; i < result.rings.size(); i++) {
			PolyTreeD *owner = parent[i] < 0 ? r_tree : nodes[parent[i]];
			owner->children.push_back(nodes[i]);
		}
	}
	if (r_open) {
		for (const IPath &path : result.open) {
			r_open->push_back(to_double_path(path, scale));
		}
	}
	return true;
}

PathsD union_paths(const PathsD &p_subjects, FillRule p_fill, int p_precision) {
	ClipperD clipper(p_precision);
	clipper.add_subject(p_subjects);
	PathsD result;
	clipper.execute(ClipType::UNION, p_fill, result);
	return result;
}

// ---------------------------------------------------------------------------------------------
// Offsetting: each path's raw outline (offset edges joined around their corners, capped at the
// ends of open paths), then the union of all outlines by positive winding.

namespace {

struct Vec {
	double x = 0;
	double y = 0;
};

Vec operator+(const Vec &p_a, const Vec &p_b) {
	return Vec{ p_a.x + p_b.x, p_a.y + p_b.y };
}
Vec operator-(const Vec &p_a, const Vec &p_b) {
	return Vec{ p_a.x - p_b.x, p_a.y - p_b.y };
}
Vec operator*(const Vec &p_a, double p_s) {
	return Vec{ p_a.x * p_s, p_a.y * p_s };
}
double vdot(const Vec &p_a, const Vec &p_b) {
	return p_a.x * p_b.x + p_a.y * p_b.y;
}
double vcross(const Vec &p_a, const Vec &p_b) {
	return p_a.x * p_b.y - p_a.y * p_b.x;
}

Vec unit_direction(const IPoint &p_from, const IPoint &p_to) {
	const double dx = double(p_to.x - p_from.x);
	const double dy = double(p_to.y - p_from.y);
	const double length = std::sqrt(dx * dx + dy * dy);
	return Vec{ dx / length, dy / length };
}

// The right-hand normal of a direction (outward for a counter-clockwise ring, y-up).
Vec right_normal(const Vec &p_dir) {
	return Vec{ p_dir.y, -p_dir.x };
}

struct Offsetter {
	JoinType join = JoinType::SQUARE;
	double distance = 0; // > 0
	double miter_limit = 2.0;
	double step_angle = 0; // radians per arc step
	bool ok = true;
	IPaths outlines;
	IPath current;

	void emit(const Vec &p_point) {
		if (!(p_point.x >= -MAX_COORD && p_point.x <= MAX_COORD && p_point.y >= -MAX_COORD && p_point.y <= MAX_COORD)) {
			ok = false;
			return;
		}
		IPoint ip{ int64_t(std::nearbyint(p_point.x)), int64_t(std::nearbyint(p_point.y)) };
		if (current.is_empty() || current[current.size() - 1] != ip) {
			current.push_back(ip);
		}
	}

	void finish() {
		if (current.size() >= 3) {
			outlines.push_back(std::move(current));
		}
		current.clear();
	}

	// Arc around p_center from direction p_from, turning by p_angle (signed), end point excluded.
	void arc(const Vec &p_center, const Vec &p_from, double p_angle) {
		const int steps = int(std::ceil(std::fabs(p_angle) / step_angle));
		const double step = p_angle / double(MAX(steps, 1));
		for (int i = 0; i < steps; i++) {
			const double a = step * double(i);
			const double c = std::cos(a);
			const double s = std::sin(a);
			const Vec dir{ p_from.x * c - p_from.y * s, p_from.x * s + p_from.y * c };
			emit(p_center + dir * distance);
		}
	}

	// The corner at p between an edge arriving along d1 and one leaving along d2, offset to the
	// right of both.
	void corner(const Vec &p, const Vec &p_d1, const Vec &p_d2) {
		const Vec n1 = right_normal(p_d1);
		const Vec n2 = right_normal(p_d2);
		const double turn = vdot(n1, p_d2); // > 0: the next edge turns toward the offset side
		const double straight = vdot(p_d1, p_d2);
		if (turn > 1e-12 && !(straight > 0.99999999)) {
			// Inner corner: pass through the vertex so that the union trims the overlap.
			emit(p + n1 * distance);
			emit(p);
			emit(p + n2 * distance);
			return;
		}
		if (straight > 0.99999999) {
			emit(p + n1 * distance);
			emit(p + n2 * distance);
			return;
		}
		switch (join) {
			case JoinType::ROUND: {
				double angle = std::atan2(vcross(n1, n2), vdot(n1, n2));
				if (straight < -0.99999999) {
					// A hairpin: go round the front.
					angle = vcross(n1, p_d1) >= 0 ? PI : -PI;
				}
				arc(p, n1, angle);
				emit(p + n2 * distance);
				return;
			}
			case JoinType::MITER: {
				const double cos_half_sq = (1.0 + vdot(n1, n2)) * 0.5;
				if (cos_half_sq * miter_limit * miter_limit >= 1.0) {
					emit(p + (n1 + n2) * (distance / (1.0 + vdot(n1, n2))));
					return;
				}
				square_corner(p, p_d1, n1, n2);
				return;
			}
			default:
				square_corner(p, p_d1, n1, n2);
				return;
		}
	}

	// Cut across the corner at distance from p, perpendicular to the bisector of the normals.
	void square_corner(const Vec &p, const Vec &p_d1, const Vec &p_n1, const Vec &p_n2) {
		Vec mid = p_n1 + p_n2;
		const double length = std::sqrt(vdot(mid, mid));
		if (length < 1e-9) {
			mid = p_d1;
		} else {
			mid = mid * (1.0 / length);
		}
		// The offset lines reach the cut distance*tan(theta/4) past their own ends.
		const double along = distance * (1.0 - vdot(p_n1, mid)) / MAX(std::sqrt(MAX(1.0 - vdot(p_n1, mid) * vdot(p_n1, mid), 0.0)), 1e-12);
		const Vec d2{ -p_n2.y, p_n2.x };
		emit(p + p_n1 * distance + p_d1 * along);
		emit(p + p_n2 * distance - d2 * along);
	}

	// End cap at p for a path arriving along d (the outline turns from its right side to its
	// left side).
	void cap(const Vec &p, const Vec &p_d, EndType p_end) {
		const Vec n = right_normal(p_d);
		switch (p_end) {
			case EndType::SQUARE:
				emit(p + n * distance + p_d * distance);
				emit(p - n * distance + p_d * distance);
				break;
			case EndType::ROUND:
				emit(p + n * distance);
				arc(p, n, vcross(n, p_d) >= 0 ? PI : -PI);
				emit(p - n * distance);
				break;
			default:
				emit(p + n * distance);
				emit(p - n * distance);
				break;
		}
	}

	// A lone point: a circle for round joins or ends, else a square.
	void dot_shape(const IPoint &p_point, bool p_round) {
		const Vec c{ double(p_point.x), double(p_point.y) };
		if (p_round) {
			arc(c, Vec{ 1, 0 }, 2 * PI);
		} else {
			emit(c + Vec{ distance, -distance });
			emit(c + Vec{ distance, distance });
			emit(c + Vec{ -distance, distance });
			emit(c + Vec{ -distance, -distance });
		}
		finish();
	}

	// The offset ring on the right of a closed path.
	void closed_ring(const IPath &p_path) {
		const uint32_t count = p_path.size();
		for (uint32_t i = 0; i < count; i++) {
			const IPoint &prev = p_path[i == 0 ? count - 1 : i - 1];
			const IPoint &cur = p_path[i];
			const IPoint &next = p_path[i + 1 == count ? 0 : i + 1];
			corner(Vec{ double(cur.x), double(cur.y) }, unit_direction(prev, cur), unit_direction(cur, next));
		}
		finish();
	}

	// The outline around an open path: along its right side, round the far end, back along the
	// other side and round the start.
	void open_outline(const IPath &p_path, EndType p_end) {
		const uint32_t count = p_path.size();
		for (int pass = 0; pass < 2; pass++) {
			for (uint32_t k = 0; k < count; k++) {
				const uint32_t i = pass == 0 ? k : count - 1 - k;
				const IPoint &cur = p_path[i];
				const Vec p{ double(cur.x), double(cur.y) };
				const bool first = k == 0;
				const bool last = k + 1 == count;
				if (first) {
					continue; // The start is handled as the cap of the other pass.
				}
				const IPoint &prev = p_path[pass == 0 ? i - 1 : i + 1];
				const Vec d1 = unit_direction(prev, cur);
				if (last) {
					cap(p, d1, p_end);
				} else {
					const IPoint &next = p_path[pass == 0 ? i + 1 : i - 1];
					corner(p, d1, unit_direction(cur, next));
				}
			}
		}
		finish();
	}
};

} // namespace

PathsD inflate_paths(const PathsD &p_paths, double p_delta, JoinType p_join, EndType p_end, double p_miter_limit, int p_precision, double p_arc_tolerance) {
	PathsD result;
	const double scale = scale_for_precision(p_precision);
	const bool closed = p_end == EndType::POLYGON || p_end == EndType::JOINED;
	IPaths paths;
	if (!to_int_paths(p_paths, scale, closed, paths)) {
		return result;
	}
	const double delta = p_delta * scale;
	if (!std::isfinite(delta) || std::fabs(delta) > MAX_COORD) {
		return result;
	}

	Offsetter offsetter;
	offsetter.join = p_join;
	offsetter.distance = std::fabs(delta);
	offsetter.miter_limit = std::isfinite(p_miter_limit) ? MAX(p_miter_limit, 1.0) : 2.0;
	double tolerance = offsetter.distance / 500.0;
	if (p_arc_tolerance > 0.01) {
		tolerance = MIN(offsetter.distance, p_arc_tolerance);
	}
	double steps_per_turn = 2.0;
	if (offsetter.distance > 0) {
		const double c = std::acos(CLAMP(1.0 - tolerance / offsetter.distance, -1.0, 1.0));
		steps_per_turn = c > 0 ? PI / c : 4096.0;
	}
	steps_per_turn = CLAMP(steps_per_turn, 2.0, 4096.0);
	offsetter.step_angle = 2 * PI / steps_per_turn;

	if (p_end == EndType::POLYGON) {
		// The outermost path (the one holding the lowest point) decides the orientation: when it
		// runs clockwise, every path is reversed so that a positive delta still grows it.
		int64_t lowest = -1;
		IPoint lowest_point;
		for (uint32_t i = 0; i < paths.size(); i++) {
			for (const IPoint &p : paths[i]) {
				if (lowest < 0 || p.y < lowest_point.y || (p.y == lowest_point.y && p.x < lowest_point.x)) {
					lowest = i;
					lowest_point = p;
				}
			}
		}
		if (lowest >= 0 && paths[lowest].size() >= 3 && ring_area2(paths[lowest]) < 0) {
			for (IPath &path : paths) {
				std::reverse(path.begin(), path.end());
			}
		}
		const bool shrink = delta < 0;
		if (delta == 0) {
			PathsD copy;
			for (const IPath &path : paths) {
				copy.push_back(to_double_path(path, scale));
			}
			return union_paths(copy, FillRule::NON_ZERO, p_precision);
		}
		for (IPath &path : paths) {
			if (path.size() == 1) {
				if (!shrink) {
					offsetter.dot_shape(path[0], p_join == JoinType::ROUND);
				}
				continue;
			}
			if (path.size() < 2) {
				continue;
			}
			// Shrinking offsets the reversed ring to its right (into the material), then turns
			// the outline back so that positive winding marks what remains.
			if (shrink) {
				std::reverse(path.begin(), path.end());
			}
			const uint32_t before = offsetter.outlines.size();
			offsetter.closed_ring(path);
			if (shrink && offsetter.outlines.size() > before) {
				IPath &ring = offsetter.outlines[offsetter.outlines.size() - 1];
				std::reverse(ring.begin(), ring.end());
			}
		}
	} else if (offsetter.distance > 0) {
		for (IPath &path : paths) {
			if (path.size() == 1) {
				if (p_end == EndType::ROUND || p_end == EndType::SQUARE) {
					offsetter.dot_shape(path[0], p_end == EndType::ROUND);
				}
				continue;
			}
			if (path.size() < 2) {
				continue;
			}
			if (p_end == EndType::JOINED) {
				offsetter.closed_ring(path);
				std::reverse(path.begin(), path.end());
				offsetter.closed_ring(path);
			} else {
				offsetter.open_outline(path, p_end);
			}
		}
	}
	if (!offsetter.ok) {
		return result;
	}
	BooleanResult merged;
	if (!run_boolean(offsetter.outlines, IPaths(), IPaths(), ClipType::UNION, Fill::POSITIVE, false, merged)) {
		return result;
	}
	for (const IPath &ring : merged.rings) {
		result.push_back(to_double_path(ring, scale));
	}
	return result;
}

// ---------------------------------------------------------------------------------------------
// Simplification and area.

namespace {

double deviation_sq(const PointD &p_prev, const PointD &p_point, const PointD &p_next) {
	const double dx = p_next.x - p_prev.x;
	const double dy = p_next.y - p_prev.y;
	const double px = p_point.x - p_prev.x;
	const double py = p_point.y - p_prev.y;
	const double length_sq = dx * dx + dy * dy;
	if (!(length_sq > 0)) {
		return px * px + py * py;
	}
	const double c = dx * py - dy * px;
	return c * c / length_sq;
}

struct HeapEntry {
	double key = 0;
	uint32_t index = 0;
	uint32_t version = 0;
};

struct HeapGreater {
	bool operator()(const HeapEntry &p_a, const HeapEntry &p_b) const {
		return p_a.key > p_b.key || (p_a.key == p_b.key && p_a.index > p_b.index);
	}
};

} // namespace

PathD simplify_path(const PathD &p_path, double p_epsilon, bool p_is_closed) {
	const uint32_t count = p_path.size();
	const uint32_t minimum = p_is_closed ? 3 : 2;
	if (count <= minimum || !(p_epsilon > 0)) {
		return p_path;
	}
	const double limit = p_epsilon * p_epsilon;
	LocalVector<uint32_t> prev, next, version;
	LocalVector<uint8_t> alive;
	prev.resize(count);
	next.resize(count);
	version.resize(count);
	alive.resize(count);
	for (uint32_t i = 0; i < count; i++) {
		prev[i] = i == 0 ? count - 1 : i - 1;
		next[i] = i + 1 == count ? 0 : i + 1;
		version[i] = 0;
		alive[i] = 1;
	}
	auto removable = [&](uint32_t p_i) {
		return p_is_closed || (p_i != 0 && p_i + 1 != count);
	};
	LocalVector<HeapEntry> heap;
	auto push = [&](uint32_t p_i) {
		if (!removable(p_i)) {
			return;
		}
		const double d = deviation_sq(p_path[prev[p_i]], p_path[p_i], p_path[next[p_i]]);
		if (d < limit) {
			heap.push_back(HeapEntry{ d, p_i, version[p_i] });
			std::push_heap(heap.begin(), heap.end(), HeapGreater());
		}
	};
	for (uint32_t i = 0; i < count; i++) {
		push(i);
	}
	uint32_t left = count;
	while (!heap.is_empty() && left > minimum) {
		std::pop_heap(heap.begin(), heap.end(), HeapGreater());
		const HeapEntry top = heap[heap.size() - 1];
		heap.resize(heap.size() - 1);
		if (!alive[top.index] || top.version != version[top.index]) {
			continue;
		}
		const uint32_t p = prev[top.index];
		const uint32_t n = next[top.index];
		alive[top.index] = 0;
		next[p] = n;
		prev[n] = p;
		left--;
		version[p]++;
		version[n]++;
		push(p);
		push(n);
	}
	PathD result;
	result.reserve(left);
	for (uint32_t i = 0; i < count; i++) {
		if (alive[i]) {
			result.push_back(p_path[i]);
		}
	}
	return result;
}

double area(const PathD &p_path) {
	const uint32_t count = p_path.size();
	if (count < 3) {
		return 0.0;
	}
	double sum = 0.0;
	for (uint32_t i = 0; i < count; i++) {
		const PointD &a = p_path[i == 0 ? count - 1 : i - 1];
		const PointD &b = p_path[i];
		sum += (a.x + b.x) * (b.y - a.y);
	}
	return sum * 0.5;
}

} // namespace PolygonClipper
