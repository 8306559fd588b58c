// The exact convex hull: grid quantization, exact integer and rational predicates, divide and
// conquer with gift-wrapping merges, face shrinking, and the flattening into index arrays.

#include "core/math/convex_hull.h"

#include "core/math/face3.h"
#include "core/templates/hash_map.h"
#include "core/templates/paged_allocator.h"
#include "core/templates/sort_array.h"

#include <cfloat>

namespace {

// The type is unsigned because the wraparound arithmetic below needs defined overflow;
// __extension__ stops pedantic warnings about the non-standard type.
__extension__ typedef unsigned __int128 _UInt128;

// Grid coordinates lie within [-GRID_EXTENT, GRID_EXTENT]; with that bound every product the
// predicates take fits its integer width.
constexpr real_t GRID_EXTENT = 10216;
// A shrinking shift beyond this many grid steps on an axis cannot leave a non-empty hull (a
// successful shrink moves a face by less than half the hull's extent); refusing it keeps the
// exact arithmetic of the cut within 64 bits.
constexpr int32_t MAX_GRID_SHIFT = 1 << 17;

// Signed 128-bit integer in two's complement, as two unsigned words.
struct Int128 {
	// Low word first, also in the two-argument constructor. The sign is the top bit of high, so -1
	// is stored as UINT64_MAX in both words.
	uint64_t low = 0;
	uint64_t high = 0;

	Int128() = default;
	Int128(uint64_t p_low, uint64_t p_high) :
			low(p_low), high(p_high) {}
	// Sign-extends: a negative value fills the high word with ones, so that the 128-bit pattern
	// still means the same number.
	Int128(int64_t p_value) :
			low(uint64_t(p_value)), high(p_value < 0 ? UINT64_MAX : 0) {}

	static Int128 _from(_UInt128 p_value) { return Int128(uint64_t(p_value), uint64_t(p_value >> 64)); }
	_UInt128 _bits() const { return (_UInt128(high) << 64) | low; }

	// The exact product of two signed 64-bit values.
	static Int128 mul(int64_t p_a, int64_t p_b) { return _from(_bits_of(p_a) * _bits_of(p_b)); }
	// The sign-extended pattern lets an unsigned multiplication modulo 2^128 stand in for a signed
	// one. For -2 * 3 it computes (2^128 - 2) * 3, which wraps to 2^128 - 6, the pattern of -6.
	// The product of two 64-bit values always fits, so mul() loses nothing.
	static _UInt128 _bits_of(int64_t p_value) { return _UInt128(Int128(p_value)._bits()); }

	// The unsigned 256-bit product of two 128-bit magnitudes, as its low and high halves.
	static void mul_unsigned(const Int128 &p_a, const Int128 &p_b, Int128 &r_low, Int128 &r_high) {
		// Schoolbook multiplication on 64-bit words: p00 has weight 1, p01 and p10 have weight
		// 2^64, and p11 has weight 2^128.
		const _UInt128 p00 = _UInt128(p_a.low) * p_b.low;
		const _UInt128 p01 = _UInt128(p_a.low) * p_b.high;
		const _UInt128 p10 = _UInt128(p_a.high) * p_b.low;
		const _UInt128 p11 = _UInt128(p_a.high) * p_b.high;
		// Sums three values below 2^64, so it cannot overflow. Its low word is the second word of
		// the result and its high word is the carry into r_high.
		const _UInt128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
		r_low = Int128(uint64_t(p00), uint64_t(mid));
		r_high = _from(p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64));
	}

	Int128 operator-() const { return _from(_UInt128(0) - _bits()); }
	Int128 operator+(const Int128 &p_b) const { return _from(_bits() + p_b._bits()); }
	Int128 operator-(const Int128 &p_b) const { return _from(_bits() - p_b._bits()); }
	Int128 &operator+=(const Int128 &p_b) {
		*this = *this + p_b;
		return *this;
	}
	// The product with a signed 64-bit value, modulo 2^128.
	Int128 operator*(int64_t p_b) const { return _from(_bits() * _bits_of(p_b)); }

	// Reads the sign from the top bit first; only a non-negative pattern needs both words checked
	// to tell zero from positive.
	int32_t get_sign() const { return int64_t(high) < 0 ? -1 : ((high || low) ? 1 : 0); }
	bool is_negative() const { return int64_t(high) < 0; }

	// Compares as unsigned values: -1, 0 or 1.
	int32_t ucmp(const Int128 &p_b) const {
		// The high words decide alone unless they are equal. Callers pass magnitudes, so a set top
		// bit means a large value here and not a negative one.
		if (high < p_b.high) {
			return -1;
		}
		if (high > p_b.high) {
			return 1;
		}
		if (low < p_b.low) {
			return -1;
		}
		if (low > p_b.low) {
			return 1;
		}
		return 0;
	}

	real_t to_scalar() const {
		// Weights the high word by 2^64 and adds the low one. A negative value is negated first,
		// because its raw words would read as a huge positive number. The result is rounded to
		// real_t, so exact comparisons must not go through it.
		if (int64_t(high) >= 0) {
			return real_t(high) * real_t(18446744073709551616.0) + real_t(low);
		}
		return -(-*this).to_scalar();
	}
};

// sign * numerator / denominator with 64-bit words. No number when sign and denominator are
// both 0; minus infinity when sign < 0 and the denominator is 0.
struct Rational64 {
	uint64_t numerator = 0;
	uint64_t denominator = 0;
	int32_t sign = 0;

	// Moves both signs into `sign` and keeps magnitudes: (3, -2) becomes sign -1, 3 / 2. A zero
	// denominator is kept as such, so (-5, 0) is minus infinity and (0, 0) is no number.
	// Subtracting from an unsigned 0 also gives the right magnitude for the smallest int64_t,
	// which plain negation could not represent.
	Rational64(int64_t p_numerator, int64_t p_denominator) {
		if (p_numerator > 0) {
			sign = 1;
			numerator = uint64_t(p_numerator);
		} else if (p_numerator < 0) {
			sign = -1;
			numerator = 0 - uint64_t(p_numerator);
		}
		if (p_denominator > 0) {
			denominator = uint64_t(p_denominator);
		} else if (p_denominator < 0) {
			sign = -sign;
			denominator = 0 - uint64_t(p_denominator);
		}
	}

	bool is_negative_infinity() const { return sign < 0 && denominator == 0; }
	bool is_nan() const { return sign == 0 && denominator == 0; }

	// Only the sign of the result carries meaning.
	int32_t compare(const Rational64 &p_b) const {
		// Values of different sign are ordered by the sign alone; the difference can be 2 or -2,
		// hence the rule that only the sign of the result counts.
		if (sign != p_b.sign) {
			return sign - p_b.sign;
		}
		if (sign == 0) {
			return 0;
		}
		// Cross-multiplies instead of dividing, and two 64-bit factors fit 128 bits. For -1/2
		// against -1/3 the products are 3 and 2, so the magnitude is larger and the factor `sign`
		// turns that into "less". A zero denominator makes its own side the larger magnitude, and
		// two infinities of the same sign compare equal.
		const _UInt128 left = _UInt128(numerator) * p_b.denominator;
		const _UInt128 right = _UInt128(denominator) * p_b.numerator;
		return sign * (left < right ? -1 : (left > right ? 1 : 0));
	}
};

// sign * numerator / denominator with 128-bit words; an integer of 64 bits when is_int64.
struct Rational128 {
	Int128 numerator;
	Int128 denominator;
	int32_t sign = 0;
	// Set only by the integer constructor, where the denominator is 1. It lets compare() use plain
	// 64-bit comparison instead of wide products.
	bool is_int64 = false;

	explicit Rational128(int64_t p_value) {
		if (p_value > 0) {
			sign = 1;
			numerator = Int128(uint64_t(p_value), 0);
		} else if (p_value < 0) {
			sign = -1;
			numerator = Int128(0 - uint64_t(p_value), 0);
		} else {
			numerator = Int128(uint64_t(0), 0);
		}
		denominator = Int128(uint64_t(1), 0);
		is_int64 = true;
	}

	// Normalizes to magnitudes plus a sign, as Rational64 does. The value is never flagged as an
	// integer, even when the division would come out even.
	Rational128(const Int128 &p_numerator, const Int128 &p_denominator) {
		sign = p_numerator.get_sign();
		numerator = sign >= 0 ? p_numerator : -p_numerator;
		if (p_denominator.is_negative()) {
			sign = -sign;
			denominator = -p_denominator;
		} else {
			denominator = p_denominator;
		}
	}

	// Rebuilds the signed value from sign and magnitude; meaningful only when is_int64 is set,
	// since the high word is ignored.
	int64_t _as_int64() const { return int64_t(sign < 0 ? 0 - numerator.low : numerator.low); }

	int32_t compare(const Rational128 &p_b) const {
		if (sign != p_b.sign) {
			return sign - p_b.sign;
		}
		if (sign == 0) {
			return 0;
		}
		// The operands are swapped to reach the integer overload, so the result is negated.
		if (is_int64) {
			return -p_b.compare(_as_int64());
		}
		// Two 128-bit magnitudes multiply to 256 bits, so the cross products are built in halves
		// and compared from the high half down.
		Int128 left_low, left_high, right_low, right_high;
		Int128::mul_unsigned(numerator, p_b.denominator, left_low, left_high);
		Int128::mul_unsigned(denominator, p_b.numerator, right_low, right_high);
		int32_t cmp = left_high.ucmp(right_high);
		if (cmp == 0) {
			cmp = left_low.ucmp(right_low);
		}
		return sign * cmp;
	}

	int32_t compare(int64_t p_b) const {
		if (is_int64) {
			const int64_t a = _as_int64();
			return a < p_b ? -1 : (a > p_b ? 1 : 0);
		}
		// From here on this value is a true fraction. A difference in sign settles the comparison
		// early; otherwise the magnitudes are compared.
		uint64_t magnitude;
		if (p_b > 0) {
			if (sign <= 0) {
				return -1;
			}
			magnitude = uint64_t(p_b);
		} else if (p_b < 0) {
			if (sign >= 0) {
				return 1;
			}
			magnitude = 0 - uint64_t(p_b);
		} else {
			return sign;
		}
		// Compares |numerator| with denominator * |p_b|: for 7/2 against 3 that is 7 against 6, so
		// the result is 1. The product is kept to 128 bits, which relies on the bounded grid
		// coordinates and shifts.
		return sign * numerator.ucmp(Int128::_from(denominator._bits() * magnitude));
	}
};

// Holds cross products such as face normals. Its sums and products are plain 64-bit ones, so they
// stay exact only while the inputs respect the grid bound.
struct Point64 {
	int64_t x = 0;
	int64_t y = 0;
	int64_t z = 0;

	int64_t dot(const Point64 &p_b) const { return x * p_b.x + y * p_b.y + z * p_b.z; }
};

// A position or a difference on the grid. Its x, y and z are the grid's own axes, which compute()
// maps to the middle, longest and shortest axes of the input's box.
struct Point32 {
	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;
	// Input index of the point, or -1 for differences and for vertices created by a cut. Vertex
	// uses index >= 0 as the sign that x, y and z are the exact position.
	int32_t index = -1;

	Point32() = default;
	Point32(int32_t p_x, int32_t p_y, int32_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	// Leaves the index out, so two input points that were snapped to the same grid cell count as
	// duplicates.
	bool operator==(const Point32 &p_b) const { return x == p_b.x && y == p_b.y && z == p_b.z; }
	bool operator!=(const Point32 &p_b) const { return !(*this == p_b); }
	bool is_zero() const { return x == 0 && y == 0 && z == 0; }

	Point32 operator+(const Point32 &p_b) const { return Point32(x + p_b.x, y + p_b.y, z + p_b.z); }
	Point32 operator-(const Point32 &p_b) const { return Point32(x - p_b.x, y - p_b.y, z - p_b.z); }

	// Widens before multiplying, so the products are formed in 64 bits.
	Point64 cross(const Point32 &p_b) const {
		return Point64{ int64_t(y) * p_b.z - int64_t(z) * p_b.y, int64_t(z) * p_b.x - int64_t(x) * p_b.z, int64_t(x) * p_b.y - int64_t(y) * p_b.x };
	}
	Point64 cross(const Point64 &p_b) const {
		return Point64{ y * p_b.z - z * p_b.y, z * p_b.x - x * p_b.z, x * p_b.y - y * p_b.x };
	}
	int64_t dot(const Point32 &p_b) const { return int64_t(x) * p_b.x + int64_t(y) * p_b.y + int64_t(z) * p_b.z; }
	int64_t dot(const Point64 &p_b) const { return x * p_b.x + y * p_b.y + z * p_b.z; }
};

// An exact point (x, y, z) / denominator.
struct RationalPoint {
	Int128 x;
	Int128 y;
	Int128 z;
	Int128 denominator;
};

// Sorts grid points by y, then x, then z.
struct PointYXZLess {
	bool operator()(const Point32 &p_a, const Point32 &p_b) const {
		// y leads because compute_internal() halves the sorted range: the lower half then never
		// lies above the upper one in y, which merge_projection() relies on.
		return (p_a.y < p_b.y) || ((p_a.y == p_b.y) && ((p_a.x < p_b.x) || ((p_a.x == p_b.x) && (p_a.z < p_b.z))));
	}
};

bool _is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// One grid coordinate: truncated toward zero and held to the grid (NaN gives 0).
int32_t _to_grid(real_t p_value) {
	// The negated test is also true for NaN, which therefore never reaches the integer conversion
	// below, where it would be undefined. The clamps likewise catch a coordinate that rounding
	// pushed past the edge of the grid.
	if (!(p_value >= -GRID_EXTENT)) {
		return p_value != p_value ? 0 : -int32_t(GRID_EXTENT);
	}
	if (p_value > GRID_EXTENT) {
		return int32_t(GRID_EXTENT);
	}
	return int32_t(p_value);
}

// The hull under construction: vertices and half-edges in paged pools, linked intrusively.
class ConvexHullInternal {
public:
	class Edge;
	class Face;

	class Vertex {
	public:
		// Neighbours on the outline of the hull projected along grid z. merge_projection() walks
		// and splices this ring; it is separate from the ring of edges.
		Vertex *next = nullptr;
		Vertex *prev = nullptr;
		// Any one of the half-edges leaving this vertex; the others follow through Edge::next.
		// Null for a lone point and for a vertex that has been cut off.
		Edge *edges = nullptr;
		// Singly linked list of the faces whose nearby_vertex is this vertex, used only while
		// shrinking. It is handed on by take_faces() when the vertex is removed.
		Face *faces_first = nullptr;
		Face *faces_last = nullptr;
		// Valid only while point.index is negative; `point` then holds just a truncated copy of
		// it.
		RationalPoint exact;
		Point32 point;
		// Negative until the vertex gets its output index. shrink() stores its negative mark here,
		// which _number_vertex() still reads as "not numbered".
		int32_t copy = -1;

		Point32 operator-(const Vertex &p_b) const { return point - p_b.point; }

		// This position dotted with p_n, exactly.
		Rational128 exact_dot(const Point64 &p_n) const {
			// An input vertex gives a plain 64-bit integer. A vertex made by a cut gives a 128-bit
			// fraction over its common denominator, so no rounding enters the side-of-plane tests.
			if (point.index >= 0) {
				return Rational128(point.dot(p_n));
			}
			return Rational128(exact.x * p_n.x + exact.y * p_n.y + exact.z * p_n.z, exact.denominator);
		}

		// These are grid coordinates in floating point, good for output but not for predicates.
		real_t xvalue() const { return point.index >= 0 ? real_t(point.x) : exact.x.to_scalar() / exact.denominator.to_scalar(); }
		real_t yvalue() const { return point.index >= 0 ? real_t(point.y) : exact.y.to_scalar() / exact.denominator.to_scalar(); }
		real_t zvalue() const { return point.index >= 0 ? real_t(point.z) : exact.z.to_scalar() / exact.denominator.to_scalar(); }

		// Appends the faces anchored at p_src to this vertex's list.
		void take_faces(Vertex *p_src);
	};

	// A half-edge. next and prev form the ring of edges leaving the same source vertex, while
	// reverse->prev steps to the following edge around the same face; the walks over faces all use
	// that step.
	class Edge {
	public:
		Edge *next = nullptr;
		Edge *prev = nullptr;
		Edge *reverse = nullptr;
		Vertex *target = nullptr;
		Face *face = nullptr;
		// Holds three things in turn: the stamp of the merge that made the edge, the mark of
		// shrink(), and the index in the output array. Stamps fall over time, so `copy > stamp`
		// means the edge is older than the running merge.
		int32_t copy = -1;

		void link(Edge *p_next) {
			next = p_next;
			p_next->prev = this;
		}
		Vertex *get_source_vertex() const { return reverse->target; }
		Vertex *get_target_vertex() const { return target; }
	};

	// The plane through origin spanned by dir0 and dir1. Shrinking moves only the origin; the
	// directions stay grid differences, so the normal stays an exact integer vector through all
	// the cuts.
	class Face {
	public:
		// A live vertex from which shift_face() starts its search; it need not lie on the face
		// after other cuts.
		Vertex *nearby_vertex = nullptr;
		Face *next_same_vertex = nullptr;
		Point32 origin;
		Point32 dir0;
		Point32 dir1;

		void init(Vertex *p_a, const Vertex *p_b, const Vertex *p_c) {
			nearby_vertex = p_a;
			origin = p_a->point;
			dir0 = *p_b - *p_a;
			dir1 = *p_c - *p_a;
			// Appends at the tail of p_a's list, so that both the first and last pointers remain
			// valid for splicing in take_faces().
			if (p_a->faces_last) {
				p_a->faces_last->next_same_vertex = this;
			} else {
				p_a->faces_first = this;
			}
			p_a->faces_last = this;
		}

		Point64 get_normal() const { return dir0.cross(dir1); }
	};

	// Extreme vertices of a hull's projection: min_xy and max_xy order by x and then y, min_yx and
	// max_yx by y and then x. All four are null for an empty hull, which is what merge() tests
	// for.
	struct IntermediateHull {
		Vertex *min_xy = nullptr;
		Vertex *max_xy = nullptr;
		Vertex *min_yx = nullptr;
		Vertex *max_yx = nullptr;
	};

	enum Orientation {
		NONE,
		CLOCKWISE,
		COUNTER_CLOCKWISE,
	};

	// Size in space of one grid step, per space axis. All three are negated together when the axis
	// mapping would mirror the hull, and an axis on which the input is flat has 0.
	Vector3 scaling;
	// The lowest corner of the input's box, which is where the grid's zero lies in space.
	Vector3 center;
	// The pools own all vertices, edges and faces, and the raw pointers between them are not
	// owning. Edges are freed one by one as they are deleted; vertices and faces stay until the
	// pool is reset.
	PagedAllocator<Vertex> vertex_pool;
	PagedAllocator<Edge> edge_pool;
	PagedAllocator<Face> face_pool;
	LocalVector<Vertex *> sorted_vertices;
	// Lowered by one for each merge and each shrink. Starting at -3 keeps stamps apart from -1,
	// the value for "none", and from output indices, which are 0 or more.
	int32_t stamp = -3;
	// Space axes behind the grid axes: min_axis feeds grid z, med_axis grid x and max_axis grid y.
	int32_t min_axis = 0;
	int32_t med_axis = 0;
	int32_t max_axis = 0;
	// One vertex of the finished hull from which the others can be reached through edges; null
	// when there were no finite points.
	Vertex *vertex_list = nullptr;

	ConvexHullInternal() = default;
	// A copy would hold pointers into the other object's pools.
	ConvexHullInternal(const ConvexHullInternal &) = delete;
	ConvexHullInternal &operator=(const ConvexHullInternal &) = delete;
	~ConvexHullInternal() {
		vertex_pool.reset(true);
		edge_pool.reset(true);
		face_pool.reset(true);
		sorted_vertices.reset();
	}

	void compute(const Vector3 *p_coords, int32_t p_count);
	Vector3 get_coordinates(const Vertex *p_v) const;
	real_t shrink(real_t p_amount, real_t p_clamp_amount);

private:
	Vertex *_new_vertex() {
		Vertex *v = vertex_pool.alloc();
		CRASH_IF_MSG(v == nullptr, "Out of memory.");
		return v;
	}

	// Creates two opposite half-edges stamped with the current merge and returns the one leaving
	// p_from. Neither half is in a vertex ring yet, so the caller has to link both.
	Edge *make_edge_pair(Vertex *p_from, Vertex *p_to);
	// Takes both halves out of their rings and frees them. Each end's `edges` is moved to a
	// surviving neighbour, or to null when the ring held only this edge.
	void delete_edge_pair(Edge *p_edge);
	void compute_internal(int32_t p_start, int32_t p_end, IntermediateHull &r_result);
	bool _build_small_hull(int32_t p_start, int32_t p_end, IntermediateHull &r_result);
	static void _single_point_hull(Vertex *p_v, IntermediateHull &r_result);
	void _join_lone_pair(Vertex *p_v, Vertex *p_w);
	void merge(IntermediateHull &p_h0, IntermediateHull &p_h1);
	bool merge_projection(IntermediateHull &p_h0, IntermediateHull &p_h1, Vertex *&r_c0, Vertex *&r_c1);
	// Finds the edge at p_start that turns furthest from the current plane; null, with r_min_cot
	// untouched, when no older edge qualifies.
	Edge *find_max_angle(bool p_ccw, const Vertex *p_start, const Point32 &p_s, const Point64 &p_rxs, const Point64 &p_sxrxs, Rational64 &r_min_cot);
	// Tells on which side of p_prev the edge p_next sits in their common vertex ring; NONE when
	// the two are not neighbours.
	Orientation get_orientation(const Edge *p_prev, const Edge *p_next, const Point32 &p_s, const Point32 &p_t);
	void find_edge_for_coplanar_faces(Vertex *p_c0, Vertex *p_c1, Edge *&r_e0, Edge *&r_e1, Vertex *p_stop0, Vertex *p_stop1);
	int64_t _walk_coplanar(Edge *&r_e, Point32 &r_et, const Vertex *p_stop, bool p_forward, const Point64 &p_normal, int64_t p_dist, const Point64 &p_perp);
	Edge *_find_coplanar_start(const Vertex *p_c, const Point32 &p_s, const Point64 &p_normal, const Point64 &p_t, Orientation p_prefer);
	void _delete_edge_run(const Edge *p_after, const Edge *p_stop, bool p_forward);

	Vector3 grid_to_space(const Point32 &p_v) const;
	Vector3 get_nm_normal(const Face *p_face) const;
	bool shift_face(Face *p_face, real_t p_amount, LocalVector<Vertex *> &r_stack);
	Point32 _to_grid_point(const Vector3 &p_v) const;
};

} // namespace

void ConvexHullInternal::Vertex::take_faces(Vertex *p_src) {
	if (!p_src->faces_first) {
		return;
	}
	// Splices the whole list on in one step. Only the back pointers need a loop, and it stays
	// within p_src's faces because its last face has no successor.
	if (faces_last) {
		faces_last->next_same_vertex = p_src->faces_first;
	} else {
		faces_first = p_src->faces_first;
	}
	faces_last = p_src->faces_last;
	for (Face *f = p_src->faces_first; f; f = f->next_same_vertex) {
		f->nearby_vertex = this;
	}
	// The source is left empty, so its faces cannot be reached through two vertices.
	p_src->faces_first = nullptr;
	p_src->faces_last = nullptr;
}

// ---- Structure ----

ConvexHullInternal::Edge *ConvexHullInternal::make_edge_pair(Vertex *p_from, Vertex *p_to) {
	Edge *e = edge_pool.alloc();
	Edge *r = edge_pool.alloc();
	CRASH_IF_MSG(e == nullptr || r == nullptr, "Out of memory.");
	e->reverse = r;
	r->reverse = e;
	e->copy = stamp;
	r->copy = stamp;
	e->target = p_to;
	r->target = p_from;
	e->face = nullptr;
	r->face = nullptr;
	return e;
}

void ConvexHullInternal::delete_edge_pair(Edge *p_edge) {
	Edge *r = p_edge->reverse;
	Edge *n = p_edge->next;
	if (n == p_edge) {
		r->target->edges = nullptr;
	} else {
		// The vertex might point at the very edge being freed, so it is always redirected to the
		// neighbour.
		r->target->edges = n;
		p_edge->prev->link(n);
	}
	n = r->next;
	if (n == r) {
		p_edge->target->edges = nullptr;
	} else {
		p_edge->target->edges = n;
		r->prev->link(n);
	}
	edge_pool.free(p_edge);
	edge_pool.free(r);
}

// ---- Quantization and divide and conquer ----

Point32 ConvexHullInternal::_to_grid_point(const Vector3 &p_v) const {
	// Grid y runs along the longest extent, so that the sort and the split work where the points
	// spread most. Grid z runs along the shortest, the direction that the projection flattens.
	return Point32(_to_grid(p_v[med_axis]), _to_grid(p_v[max_axis]), _to_grid(p_v[min_axis]));
}

// Snaps the finite points to the grid, sorts them and builds the hull by divide and conquer.
// Earlier contents are discarded. With no finite point the result is an empty hull, so vertex_list
// stays null.
void ConvexHullInternal::compute(const Vector3 *p_coords, int32_t p_count) {
	vertex_list = nullptr;

	// Points without a position (NaN or infinite coordinates) take no part.
	int32_t first = 0;
	while (first < p_count && !_is_finite(p_coords[first])) {
		first++;
	}
	Vector3 box_position;
	Vector3 box_size;
	if (first < p_count) {
		box_position = p_coords[first];
		for (int32_t i = first + 1; i < p_count; i++) {
			const Vector3 &p = p_coords[i];
			if (!_is_finite(p)) {
				continue;
			}
			// The box is kept as position and size, so both corners are rebuilt for each point
			// before it is enlarged.
			Vector3 begin = box_position;
			Vector3 end = box_position + box_size;
			for (int axis = 0; axis < 3; axis++) {
				if (p[axis] < begin[axis]) {
					begin[axis] = p[axis];
				}
				if (p[axis] > end[axis]) {
					end[axis] = p[axis];
				}
			}
			box_position = begin;
			box_size = end - begin;
		}
	}

	Vector3 s = box_size;
	// Picks the longest and shortest axes: for sizes (2, 5, 1) max_axis is 1 and min_axis is 2,
	// which leaves 0 as med_axis. For equal sizes the result is max 0, min 2.
	max_axis = s.x < s.y ? (s.y < s.z ? 2 : 1) : (s.x < s.z ? 2 : 0);
	min_axis = s.x < s.y ? (s.x < s.z ? 0 : 2) : (s.y < s.z ? 1 : 2);
	// The subtraction below finds the third axis only when these two differ.
	if (min_axis == max_axis) {
		min_axis = (max_axis + 1) % 3;
	}
	med_axis = 3 - max_axis - min_axis;

	// Scales each axis on its own, so that a thin but non-flat axis still uses the full range of
	// the grid.
	s /= real_t(10216);
	// The order (med, max, min) is a rotation of (x, y, z) exactly when max follows med
	// cyclically, as with med 0 and max 1. Otherwise, as with med 1 and max 0, it is a reflection,
	// and negating all three axes undoes it.
	if ((med_axis + 1) % 3 != max_axis) {
		// Keeps the grid's handedness that of space.
		s = -s;
	}
	scaling = s;
	Vector3 inverse;
	for (int axis = 0; axis < 3; axis++) {
		// On a flat axis the points all collapse to grid coordinate 0 instead of being divided by
		// zero.
		inverse[axis] = s[axis] != 0 ? real_t(1) / s[axis] : real_t(0);
	}
	center = box_position;

	LocalVector<Point32> points;
	points.reserve(uint32_t(p_count - first));
	for (int32_t i = first; i < p_count; i++) {
		if (!_is_finite(p_coords[i])) {
			continue;
		}
		Point32 p = _to_grid_point((p_coords[i] - center) * inverse);
		// Keeps the link to the input through the sort and also marks the position as an exact
		// grid point.
		p.index = i;
		points.push_back(p);
	}
	const int32_t count = int32_t(points.size());
	if (count > 0) {
		IntroSorter<Point32, PointYXZLess> sorter;
		sorter.sort(points.ptr(), count);
	}

	vertex_pool.reset(true);
	sorted_vertices.resize(uint32_t(count));
	for (int32_t i = 0; i < count; i++) {
		Vertex *v = _new_vertex();
		v->edges = nullptr;
		v->point = points[i];
		v->copy = -1;
		sorted_vertices[i] = v;
	}
	points.reset();

	edge_pool.reset(true);
	stamp = -3;
	IntermediateHull hull;
	compute_internal(0, count, hull);
	// Any hull vertex would serve as the entry; for an empty hull this is null.
	vertex_list = hull.min_xy;
}

// The projection of a hull that is the one point p_v.
void ConvexHullInternal::_single_point_hull(Vertex *p_v, IntermediateHull &r_result) {
	// A ring of one that points to itself, which is how merge_projection() recognizes a hull that
	// projects to a single point.
	p_v->next = p_v;
	p_v->prev = p_v;
	r_result.min_xy = p_v;
	r_result.max_xy = p_v;
	r_result.min_yx = p_v;
	r_result.max_yx = p_v;
}

// Joins p_v and p_w, which have no other edges, by a new edge pair.
void ConvexHullInternal::_join_lone_pair(Vertex *p_v, Vertex *p_w) {
	Edge *e = make_edge_pair(p_v, p_w);
	// Each half is the only edge at its vertex and so forms a ring by itself.
	e->link(e);
	p_v->edges = e;
	e = e->reverse;
	e->link(e);
	p_w->edges = e;
}

// Hulls of at most two points (after dropping a duplicate). False when the range is larger.
bool ConvexHullInternal::_build_small_hull(int32_t p_start, int32_t p_end, IntermediateHull &r_result) {
	int32_t n = p_end - p_start;
	if (n == 0) {
		r_result = IntermediateHull();
		return true;
	}
	if (n == 2) {
		Vertex *v = sorted_vertices[p_start];
		Vertex *w = sorted_vertices[p_start + 1];
		if (v->point != w->point) {
			const int32_t dx = v->point.x - w->point.x;
			const int32_t dy = v->point.y - w->point.y;
			if (dx == 0 && dy == 0) {
				// One above the other: the lower one is the whole projection.
				if (v->point.z > w->point.z) {
					Vertex *t = w;
					w = v;
					v = t;
				}
				// Only one of the two can be on the outline; the other stays reachable through the
				// edge made below, and merge_projection() fetches it from there.
				_single_point_hull(v, r_result);
			} else {
				v->next = w;
				v->prev = w;
				w->next = v;
				w->prev = v;
				// The two comparisons order by x then y and by y then x, so the same vertex may be
				// the minimum in one order and the maximum in the other.
				if ((dx < 0) || ((dx == 0) && (dy < 0))) {
					r_result.min_xy = v;
					r_result.max_xy = w;
				} else {
					r_result.min_xy = w;
					r_result.max_xy = v;
				}
				if ((dy < 0) || ((dy == 0) && (dx < 0))) {
					r_result.min_yx = v;
					r_result.max_yx = w;
				} else {
					r_result.min_yx = w;
					r_result.max_yx = v;
				}
			}
			_join_lone_pair(v, w);
			return true;
		}
		// Both points fell on the same grid cell. Only the first becomes part of the hull.
		n = 1;
	}
	if (n == 1) {
		Vertex *v = sorted_vertices[p_start];
		v->edges = nullptr;
		_single_point_hull(v, r_result);
		return true;
	}
	return false;
}

// Builds the halves depth first, lower half before upper half, and merges each pair as soon
// as both are built: the order of a recursive descent, kept on an explicit stack so that no
// input can exhaust the call stack.
void ConvexHullInternal::compute_internal(int32_t p_start, int32_t p_end, IntermediateHull &r_result) {
	struct Task {
		int32_t start = 0;
		int32_t end = 0;
		int32_t split0 = 0;
		int32_t split1 = 0;
		int32_t stage = 0; // 0: not split yet; 1: lower half built; 2: both halves built.
	};
	LocalVector<Task> tasks;
	LocalVector<IntermediateHull> built;
	tasks.push_back(Task{ p_start, p_end, 0, 0, 0 });
	while (!tasks.is_empty()) {
		// This reference dies as soon as the list grows, so the stage is written and the needed
		// values are copied out before each push_back.
		Task &task = tasks[tasks.size() - 1];
		if (task.stage == 0) {
			IntermediateHull small;
			if (_build_small_hull(task.start, task.end, small)) {
				built.push_back(small);
				tasks.resize(tasks.size() - 1);
				continue;
			}
			const int32_t n = task.end - task.start;
			int32_t split0 = task.start + n / 2;
			const Point32 p = sorted_vertices[split0 - 1]->point;
			int32_t split1 = split0;
			// Skips points equal to the last one of the lower half, so that the two halves share
			// no position. With seven points the lower half has three; if the fourth equals the
			// third, the upper half starts at the fifth. It may even end up empty, which merge()
			// accepts.
			while ((split1 < task.end) && (sorted_vertices[split1]->point == p)) {
				split1++;
			}
			task.split0 = split0;
			task.split1 = split1;
			task.stage = 1;
			const int32_t start = task.start;
			tasks.push_back(Task{ start, split0, 0, 0, 0 });
		} else if (task.stage == 1) {
			task.stage = 2;
			const int32_t split1 = task.split1;
			const int32_t end = task.end;
			tasks.push_back(Task{ split1, end, 0, 0, 0 });
		} else {
			// The results lie on the stack in the order they were built: the upper hull on top,
			// the lower one below it. The merge writes into the lower one, which stays as the
			// result of this task.
			IntermediateHull upper = built[built.size() - 1];
			built.resize(built.size() - 1);
			merge(built[built.size() - 1], upper);
			tasks.resize(tasks.size() - 1);
		}
	}
	r_result = built.is_empty() ? IntermediateHull() : built[0];
}

// ---- Merge ----

ConvexHullInternal::Orientation ConvexHullInternal::get_orientation(const Edge *p_prev, const Edge *p_next, const Point32 &p_s, const Point32 &p_t) {
	if (p_prev->next == p_next) {
		// In a ring of just two edges each is both next and previous of the other, so the links
		// say nothing. The turn is taken from geometry, by comparing the normal of the two edges
		// with that of p_t and p_s.
		if (p_prev->prev == p_next) {
			const Point64 n = p_t.cross(p_s);
			const Point64 m = (*p_prev->target - *p_next->reverse->target).cross(*p_next->target - *p_next->reverse->target);
			const int64_t dot = n.dot(m);
			return (dot > 0) ? COUNTER_CLOCKWISE : CLOCKWISE;
		}
		return COUNTER_CLOCKWISE;
	} else if (p_prev->prev == p_next) {
		return CLOCKWISE;
	}
	return NONE;
}

// For an edge t from p_start, the cotangent of its angle to the current plane is t.dot(p_sxrxs) /
// t.dot(p_rxs). The cotangent falls as the angle grows, so the smallest one belongs to the widest
// angle, and as an exact fraction it needs no trigonometry. Minus infinity stands for a half turn,
// an edge that continues the current plane.
ConvexHullInternal::Edge *ConvexHullInternal::find_max_angle(bool p_ccw, const Vertex *p_start, const Point32 &p_s, const Point64 &p_rxs, const Point64 &p_sxrxs, Rational64 &r_min_cot) {
	Edge *min_edge = nullptr;
	Edge *e = p_start->edges;
	if (e) {
		do {
			// Skips the edges that this merge has added; only the old hull's edges are candidates.
			if (e->copy > stamp) {
				const Point32 t = *e->target - *p_start;
				const Rational64 cot(t.dot(p_sxrxs), t.dot(p_rxs));
				// Both products are 0 for an edge parallel to the bridge, which defines no plane
				// with it.
				if (!cot.is_nan()) {
					if (min_edge == nullptr) {
						r_min_cot = cot;
						min_edge = e;
					} else {
						const int32_t cmp = cot.compare(r_min_cot);
						if (cmp < 0) {
							r_min_cot = cot;
							// Equal angles mean coplanar edges. The ring order picks the outermost
							// on the side that p_ccw asks for, so the result does not depend on
							// which edge the ring starts at.
							min_edge = e;
						} else if ((cmp == 0) && (p_ccw == (get_orientation(min_edge, e, p_s, t) == COUNTER_CLOCKWISE))) {
							min_edge = e;
						}
					}
				}
			}
			e = e->next;
		} while (e != p_start->edges);
	}
	return min_edge;
}

// Moves r_e on around its target's faces (backward or forward) while the next edge stays on
// the plane side and reaches further along p_perp; r_et follows r_e's target. Returns the
// furthest reach along p_perp.
int64_t ConvexHullInternal::_walk_coplanar(Edge *&r_e, Point32 &r_et, const Vertex *p_stop, bool p_forward, const Point64 &p_normal, int64_t p_dist, const Point64 &p_perp) {
	int64_t max_dot = r_et.dot(p_perp);
	if (r_e) {
		// Each accepted step must get strictly further along p_perp, so the walk cannot circle a
		// face for ever. A null r_e leaves r_et, and so the reach, at the starting vertex.
		while (r_e->target != p_stop) {
			Edge *e = p_forward ? r_e->reverse->next : r_e->reverse->prev;
			if (e->target->point.dot(p_normal) < p_dist) {
				break;
			}
			if (e->copy == stamp) {
				break;
			}
			const int64_t dot = e->target->point.dot(p_perp);
			if (dot <= max_dot) {
				break;
			}
			max_dot = dot;
			r_e = e;
			r_et = e->target->point;
		}
	}
	return max_dot;
}

// Carries the bridge from p_c0 and p_c1 across a flat region shared by both hulls. On return r_e0
// and r_e1 lead to the new ends of the bridge, and null means that this side stays at its vertex.
// At least one of the two must be non-null on entry, since it defines the plane.
void ConvexHullInternal::find_edge_for_coplanar_faces(Vertex *p_c0, Vertex *p_c1, Edge *&r_e0, Edge *&r_e1, Vertex *p_stop0, Vertex *p_stop1) {
	Edge *start0 = r_e0;
	Edge *start1 = r_e1;
	Point32 et0 = start0 ? start0->target->point : p_c0->point;
	Point32 et1 = start1 ? start1->target->point : p_c1->point;
	const Point32 s = p_c1->point - p_c0->point;
	const Point64 normal = ((start0 ? start0 : start1)->target->point - p_c0->point).cross(s);
	const int64_t dist = p_c0->point.dot(normal);
	// Lies in the common plane at right angles to the bridge. Progress along perp means moving
	// away from the old bridge, and s measures position along it.
	const Point64 perp = s.cross(normal);

	// Each side first runs to its furthest point on its own; the loops below then roll the ends
	// until the line between them touches both outlines.
	const int64_t max_dot0 = _walk_coplanar(r_e0, et0, p_stop0, false, normal, dist, perp);
	const int64_t max_dot1 = _walk_coplanar(r_e1, et1, p_stop1, true, normal, dist, perp);

	int64_t dx = max_dot1 - max_dot0;
	// Side 1 reaches further. dy / dx is the slope of the line et0 to et1 in the (perp, s) frame,
	// and an end moves while the slope to its neighbour shows that the neighbour lies outside this
	// line.
	if (dx > 0) {
		while (true) {
			const int64_t dy = (et1 - et0).dot(s);
			if (r_e0 && (r_e0->target != p_stop0)) {
				// This half-edge ends at the source of r_e0, so side 0 goes one vertex back.
				Edge *f0 = r_e0->next->reverse;
				if (f0->copy > stamp) {
					const int64_t dx0 = (f0->target->point - et0).dot(perp);
					const int64_t dy0 = (f0->target->point - et0).dot(s);
					if ((dx0 == 0) ? (dy0 < 0) : ((dx0 < 0) && (Rational64(dy0, dx0).compare(Rational64(dy, dx)) >= 0))) {
						et0 = f0->target->point;
						dx = (et1 - et0).dot(perp);
						// Having stepped back over the first edge, the end is again p_c0 itself,
						// which null expresses.
						r_e0 = (r_e0 == start0) ? nullptr : f0;
						continue;
					}
				}
			}
			if (r_e1 && (r_e1->target != p_stop1)) {
				Edge *f1 = r_e1->reverse->next;
				if (f1->copy > stamp) {
					const Point32 d1 = f1->target->point - et1;
					if (d1.dot(normal) == 0) {
						const int64_t dx1 = d1.dot(perp);
						const int64_t dy1 = d1.dot(s);
						// The step is taken only if side 1 stays ahead of side 0; otherwise dx
						// would change sign and the slope comparison would no longer hold.
						const int64_t dxn = (f1->target->point - et0).dot(perp);
						if ((dxn > 0) && ((dx1 == 0) ? (dy1 < 0) : ((dx1 < 0) && (Rational64(dy1, dx1).compare(Rational64(dy, dx)) > 0)))) {
							r_e1 = f1;
							et1 = r_e1->target->point;
							dx = dxn;
							continue;
						}
					}
				}
			}
			break;
		}
	} else if (dx < 0) {
		// The mirror image for side 0 reaching further: side 1 steps back and side 0 forward, with
		// the comparisons reversed. With equal reaches the line is already parallel to the old
		// bridge and neither loop runs.
		while (true) {
			const int64_t dy = (et1 - et0).dot(s);
			if (r_e1 && (r_e1->target != p_stop1)) {
				Edge *f1 = r_e1->prev->reverse;
				if (f1->copy > stamp) {
					const int64_t dx1 = (f1->target->point - et1).dot(perp);
					const int64_t dy1 = (f1->target->point - et1).dot(s);
					if ((dx1 == 0) ? (dy1 > 0) : ((dx1 < 0) && (Rational64(dy1, dx1).compare(Rational64(dy, dx)) <= 0))) {
						et1 = f1->target->point;
						dx = (et1 - et0).dot(perp);
						r_e1 = (r_e1 == start1) ? nullptr : f1;
						continue;
					}
				}
			}
			if (r_e0 && (r_e0->target != p_stop0)) {
				Edge *f0 = r_e0->reverse->prev;
				if (f0->copy > stamp) {
					const Point32 d0 = f0->target->point - et0;
					if (d0.dot(normal) == 0) {
						const int64_t dx0 = d0.dot(perp);
						const int64_t dy0 = d0.dot(s);
						const int64_t dxn = (et1 - f0->target->point).dot(perp);
						if ((dxn < 0) && ((dx0 == 0) ? (dy0 > 0) : ((dx0 < 0) && (Rational64(dy0, dx0).compare(Rational64(dy, dx)) < 0)))) {
							r_e0 = f0;
							et0 = r_e0->target->point;
							dx = dxn;
							continue;
						}
					}
				}
			}
			break;
		}
	}
}

// Joins the outlines of two projected hulls by their two common tangents, and leaves the merged
// outline and extremes in p_h0. r_c0 and r_c1 receive the ends of one tangent as the first bridge.
// It returns false when the upper hull projects onto a single point that coincides with v0; no
// outline is changed then.
bool ConvexHullInternal::merge_projection(IntermediateHull &p_h0, IntermediateHull &p_h1, Vertex *&r_c0, Vertex *&r_c1) {
	Vertex *v0 = p_h0.max_yx;
	Vertex *v1 = p_h1.min_yx;
	if ((v0->point.x == v1->point.x) && (v0->point.y == v1->point.y)) {
		// The upper hull's lowest point lies straight above the lower hull's highest one.
		if (v1->prev == v1) {
			r_c0 = v0;
			if (v1->edges) {
				r_c1 = v1->edges->target;
			} else {
				r_c1 = v1;
			}
			return false;
		}
		// v1 coincides with v0 in the projection, so it is dropped from the outline. An extreme
		// that pointed to it passes to one of its two neighbours, which on a convex outline hold
		// the next extreme.
		Vertex *v1p = v1->prev;
		Vertex *v1n = v1->next;
		v1p->next = v1n;
		v1n->prev = v1p;
		if (v1 == p_h1.min_xy) {
			if ((v1n->point.x < v1p->point.x) || ((v1n->point.x == v1p->point.x) && (v1n->point.y < v1p->point.y))) {
				p_h1.min_xy = v1n;
			} else {
				p_h1.min_xy = v1p;
			}
		}
		if (v1 == p_h1.max_xy) {
			if ((v1n->point.x > v1p->point.x) || ((v1n->point.x == v1p->point.x) && (v1n->point.y > v1p->point.y))) {
				p_h1.max_xy = v1n;
			} else {
				p_h1.max_xy = v1p;
			}
		}
	}

	v0 = p_h0.max_xy;
	v1 = p_h1.max_xy;
	Vertex *v00 = nullptr;
	Vertex *v10 = nullptr;
	// Mirrors x for the second tangent, so that one set of conditions serves both sides.
	int32_t sign = 1;

	for (int side = 0; side <= 1; side++) {
		int32_t dx = (v1->point.x - v0->point.x) * sign;
		if (dx > 0) {
			while (true) {
				const int32_t dy = v1->point.y - v0->point.y;
				Vertex *w0 = side ? v0->next : v0->prev;
				if (w0 != v0) {
					const int32_t dx0 = (w0->point.x - v0->point.x) * sign;
					const int32_t dy0 = w0->point.y - v0->point.y;
					// Compares the slopes dy0 / dx0 and dy / dx by cross-multiplication.
					// Coordinate differences are at most 20432, so a product is at most 417466624
					// and fits 32 bits.
					if ((dy0 <= 0) && ((dx0 == 0) || ((dx0 < 0) && (dy0 * dx <= dy * dx0)))) {
						v0 = w0;
						dx = (v1->point.x - v0->point.x) * sign;
						continue;
					}
				}
				Vertex *w1 = side ? v1->next : v1->prev;
				if (w1 != v1) {
					const int32_t dx1 = (w1->point.x - v1->point.x) * sign;
					const int32_t dy1 = w1->point.y - v1->point.y;
					const int32_t dxn = (w1->point.x - v0->point.x) * sign;
					if ((dxn > 0) && (dy1 < 0) && ((dx1 == 0) || ((dx1 < 0) && (dy1 * dx < dy * dx1)))) {
						v1 = w1;
						dx = dxn;
						continue;
					}
				}
				break;
			}
		} else if (dx < 0) {
			while (true) {
				const int32_t dy = v1->point.y - v0->point.y;
				Vertex *w1 = side ? v1->prev : v1->next;
				if (w1 != v1) {
					const int32_t dx1 = (w1->point.x - v1->point.x) * sign;
					const int32_t dy1 = w1->point.y - v1->point.y;
					if ((dy1 >= 0) && ((dx1 == 0) || ((dx1 < 0) && (dy1 * dx <= dy * dx1)))) {
						v1 = w1;
						dx = (v1->point.x - v0->point.x) * sign;
						continue;
					}
				}
				Vertex *w0 = side ? v0->prev : v0->next;
				if (w0 != v0) {
					const int32_t dx0 = (w0->point.x - v0->point.x) * sign;
					const int32_t dy0 = w0->point.y - v0->point.y;
					const int32_t dxn = (v1->point.x - w0->point.x) * sign;
					if ((dxn < 0) && (dy0 > 0) && ((dx0 == 0) || ((dx0 < 0) && (dy0 * dx < dy * dx0)))) {
						v0 = w0;
						dx = dxn;
						continue;
					}
				}
				break;
			}
		} else {
			// Both ends share one x, so the tangent is a line of constant x. The lower hull's end
			// slides to the smallest y on that line and the upper hull's to the largest, which
			// leaves the points between them off the outline. Coming back to the starting vertex
			// ends the walk.
			const int32_t x = v0->point.x;
			int32_t y0 = v0->point.y;
			Vertex *w0 = v0;
			Vertex *t;
			while (((t = side ? w0->next : w0->prev) != v0) && (t->point.x == x) && (t->point.y <= y0)) {
				w0 = t;
				y0 = t->point.y;
			}
			v0 = w0;

			int32_t y1 = v1->point.y;
			Vertex *w1 = v1;
			while (((t = side ? w1->prev : w1->next) != v1) && (t->point.x == x) && (t->point.y >= y1)) {
				w1 = t;
				y1 = t->point.y;
			}
			v1 = w1;
		}

		if (side == 0) {
			// The first tangent is done; the second starts from the other extreme of both hulls.
			v00 = v0;
			v10 = v1;
			v0 = p_h0.min_xy;
			v1 = p_h1.min_xy;
			sign = -1;
		}
	}

	// Cuts both rings at the tangent points and crosses them over. Vertices between the tangents
	// drop out of the outline but stay in the hull's edge structure.
	v0->prev = v1;
	v1->next = v0;
	v00->next = v10;
	v10->prev = v00;

	// Ties in x keep p_h0 as the minimum and p_h1 as the maximum, because p_h0 holds the smaller y
	// values. For the same reason min_yx stays and max_yx comes from p_h1.
	if (p_h1.min_xy->point.x < p_h0.min_xy->point.x) {
		p_h0.min_xy = p_h1.min_xy;
	}
	if (p_h1.max_xy->point.x >= p_h0.max_xy->point.x) {
		p_h0.max_xy = p_h1.max_xy;
	}
	p_h0.max_yx = p_h1.max_yx;

	r_c0 = v00;
	r_c1 = v10;
	return true;
}

// Of p_c's edges that lie in the bridge plane and point along p_t, the one furthest turned
// towards p_prefer (the first found on ties); null when there is none.
ConvexHullInternal::Edge *ConvexHullInternal::_find_coplanar_start(const Vertex *p_c, const Point32 &p_s, const Point64 &p_normal, const Point64 &p_t, Orientation p_prefer) {
	Edge *start = nullptr;
	Edge *e = p_c->edges;
	if (e) {
		do {
			const int64_t dot = (*e->target - *p_c).dot(p_normal);
			// A zero product puts the edge in the bridge plane, and a positive one along p_t makes
			// it lead away from the bridge.
			if ((dot == 0) && ((*e->target - *p_c).dot(p_t) > 0)) {
				if (!start || (get_orientation(start, e, p_s, Point32(0, 0, -1)) == p_prefer)) {
					start = e;
				}
			}
			e = e->next;
		} while (e != p_c->edges);
	}
	return start;
}

// Deletes the edges (with their reverses) from the one after p_after, walking forward or
// backward, up to but not including p_stop.
void ConvexHullInternal::_delete_edge_run(const Edge *p_after, const Edge *p_stop, bool p_forward) {
	for (Edge *e = p_forward ? p_after->next : p_after->prev, *n = nullptr; e != p_stop; e = n) {
		// The successor has to be read before the pair is freed.
		n = p_forward ? e->next : e->prev;
		delete_edge_pair(e);
	}
}

// Wraps a band of faces around the two hulls. Starting from a bridge edge c0-c1, each round tilts
// the current plane about the bridge until it meets the next vertex, moves that end of the bridge
// there, and deletes the old edges that the band now covers. It ends when the bridge is back at
// its starting position. The result is left in p_h0.
void ConvexHullInternal::merge(IntermediateHull &p_h0, IntermediateHull &p_h1) {
	if (!p_h1.max_xy) {
		return;
	}
	if (!p_h0.max_xy) {
		p_h0 = p_h1;
		return;
	}

	// With a new, lower stamp all existing edges satisfy `copy > stamp`, and those made below
	// equal it.
	stamp--;

	Vertex *c0 = nullptr;
	Vertex *c1 = nullptr;
	Point32 prev_point;

	if (merge_projection(p_h0, p_h1, c0, c1)) {
		const Point32 s = *c1 - *c0;
		// The plane containing the bridge and the grid's z direction. t points towards lower z in
		// it, so edges found there let the bridge slide down to the lowest position before
		// wrapping starts.
		const Point64 normal = Point32(0, 0, -1).cross(s);
		const Point64 t = s.cross(normal);

		Edge *start0 = _find_coplanar_start(c0, s, normal, t, CLOCKWISE);
		Edge *start1 = _find_coplanar_start(c1, s, normal, t, COUNTER_CLOCKWISE);

		if (start0 || start1) {
			find_edge_for_coplanar_faces(c0, c1, start0, start1, nullptr, nullptr);
			if (start0) {
				c0 = start0->target;
			}
			if (start1) {
				c1 = start1->target;
			}
		}

		// A made-up point straight above c1 gives the first round its plane, the one parallel to
		// grid z through the bridge.
		prev_point = c1->point;
		prev_point.z++;
	} else {
		// Here the bridge itself runs along z, so the made-up point is moved along x; a point
		// above c1 would define no plane.
		prev_point = c1->point;
		prev_point.x++;
	}

	// Remembered as the end condition of the loop.
	Vertex *first0 = c0;
	Vertex *first1 = c1;
	bool first_run = true;

	// For side 0: to_prev0 leads from c0 back to the vertex the bridge left, and first_new0 marks
	// where the band began at the first vertex. The pending list collects bridge edges at c0 until
	// the side moves on, since only then is their place in the ring known. The other four do the
	// same for side 1.
	Edge *to_prev0 = nullptr;
	Edge *first_new0 = nullptr;
	Edge *pending_head0 = nullptr;
	Edge *pending_tail0 = nullptr;
	Edge *to_prev1 = nullptr;
	Edge *first_new1 = nullptr;
	Edge *pending_head1 = nullptr;
	Edge *pending_tail1 = nullptr;

	while (true) {
		const Point32 s = *c1 - *c0;
		const Point32 r = prev_point - c0->point;
		// Normal of the plane through the bridge and the previous point; together with sxrxs it is
		// the frame in which find_max_angle() measures the tilt.
		const Point64 rxs = r.cross(s);
		const Point64 sxrxs = s.cross(rxs);

		Rational64 min_cot0(0, 0);
		Edge *min0 = find_max_angle(false, c0, s, rxs, sxrxs, min_cot0);
		Rational64 min_cot1(0, 0);
		Edge *min1 = find_max_angle(true, c1, s, rxs, sxrxs, min_cot1);
		if (!min0 && !min1) {
			// The hulls meet along the bridge only.
			_join_lone_pair(c0, c1);
			return;
		}

		// The side with the smaller cotangent is hit first by the tilting plane. A side without
		// candidates loses, and 0 means that both are hit at once, so both may advance.
		const int32_t cmp = !min0 ? 1 : (!min1 ? -1 : min_cot0.compare(min_cot1));
		// A cotangent of minus infinity means that the next face continues the previous plane. The
		// bridge would then be a line across a flat face, so no edge is made for it, except in the
		// first round, which needs a starting edge.
		if (first_run || ((cmp >= 0) ? !min_cot1.is_negative_infinity() : !min_cot0.is_negative_infinity())) {
			Edge *e = make_edge_pair(c0, c1);
			if (pending_tail0) {
				// Side 0 grows its list through prev and side 1 through next, because the two ends
				// see the order of the bridges in opposite directions.
				pending_tail0->prev = e;
			} else {
				pending_head0 = e;
			}
			e->next = pending_tail0;
			pending_tail0 = e;

			e = e->reverse;
			if (pending_tail1) {
				pending_tail1->next = e;
			} else {
				pending_head1 = e;
			}
			e->prev = pending_tail1;
			pending_tail1 = e;
		}

		Edge *e0 = min0;
		Edge *e1 = min1;
		if (cmp == 0) {
			// Both edges lie in one plane with the bridge, so the whole flat region is crossed in
			// one step. Either pointer may come back null, and that side then keeps its vertex.
			find_edge_for_coplanar_faces(c0, c1, e0, e1, nullptr, nullptr);
		}

		if ((cmp >= 0) && e1) {
			if (to_prev1) {
				// Edges between the one it arrived by and the one it leaves by are now inside the
				// merged hull.
				_delete_edge_run(to_prev1, min1, true);
			}
			if (pending_tail1) {
				if (to_prev1) {
					to_prev1->link(pending_head1);
				} else {
					// The first move of this side has no arrival edge yet. The band is attached in
					// front of min1, and the hidden edges at this vertex are removed when the wrap
					// closes.
					min1->prev->link(pending_head1);
					first_new1 = pending_head1;
				}
				pending_tail1->link(min1);
				pending_head1 = nullptr;
				pending_tail1 = nullptr;
			} else if (!to_prev1) {
				first_new1 = min1;
			}
			// The vertex being left is the third corner of the face just made, and so defines the
			// plane for the next round. When both sides move, side 0 overwrites it below.
			prev_point = c1->point;
			c1 = e1->target;
			to_prev1 = e1->reverse;
		}

		// The same for side 0, with next and prev exchanged.
		if ((cmp <= 0) && e0) {
			if (to_prev0) {
				_delete_edge_run(to_prev0, min0, false);
			}
			if (pending_tail0) {
				if (to_prev0) {
					pending_head0->link(to_prev0);
				} else {
					pending_head0->link(min0->next);
					first_new0 = pending_head0;
				}
				min0->link(pending_tail0);
				pending_head0 = nullptr;
				pending_tail0 = nullptr;
			} else if (!to_prev0) {
				first_new0 = min0;
			}
			prev_point = c0->point;
			c0 = e0->target;
			to_prev0 = e0->reverse;
		}

		// The bridge is back where it started, so the open ends of both rings are closed.
		if ((c0 == first0) && (c1 == first1)) {
			// This side never left its vertex, so the pending bridges alone form the ring.
			if (to_prev0 == nullptr) {
				pending_head0->link(pending_tail0);
				c0->edges = pending_tail0;
			} else {
				// The edges between the final arrival and the first new edge were kept until now;
				// they are covered too and go before the remaining bridges are linked in.
				_delete_edge_run(to_prev0, first_new0, false);
				if (pending_tail0) {
					pending_head0->link(to_prev0);
					first_new0->link(pending_tail0);
				}
			}

			if (to_prev1 == nullptr) {
				pending_tail1->link(pending_head1);
				c1->edges = pending_tail1;
			} else {
				_delete_edge_run(to_prev1, first_new1, true);
				if (pending_tail1) {
					to_prev1->link(pending_head1);
					pending_tail1->link(first_new1);
				}
			}
			return;
		}

		first_run = false;
	}
}

// ---- Space ----

Vector3 ConvexHullInternal::get_coordinates(const Vertex *p_v) const {
	Vector3 p;
	p[med_axis] = p_v->xvalue();
	p[max_axis] = p_v->yvalue();
	p[min_axis] = p_v->zvalue();
	return p * scaling + center;
}

// Leaves out the centre, so it fits directions and relative positions; get_coordinates() adds it.
Vector3 ConvexHullInternal::grid_to_space(const Point32 &p_v) const {
	Vector3 p;
	p[med_axis] = real_t(p_v.x);
	p[max_axis] = real_t(p_v.y);
	p[min_axis] = real_t(p_v.z);
	return p * scaling;
}

Vector3 ConvexHullInternal::get_nm_normal(const Face *p_face) const {
	// The cross product is taken after scaling. Axes are scaled unequally, so a normal computed on
	// the grid would not be at right angles to the face in space.
	return grid_to_space(p_face->dir0).cross(grid_to_space(p_face->dir1)).normalized();
}

// ---- Shrinking ----

real_t ConvexHullInternal::shrink(real_t p_amount, real_t p_clamp_amount) {
	// Moves all faces inward by p_amount, limited by p_clamp_amount when that is positive. Returns
	// the amount used, 0 when there is nothing to shrink, and the negative amount when a cut
	// failed; the hull is then only partly shrunk and not usable.
	if (!vertex_list) {
		return 0;
	}
	stamp--;
	const int32_t mark = stamp;

	LocalVector<Vertex *> stack;
	LocalVector<Face *> faces;

	// Volume and centroid are summed over tetrahedra with this common apex, chosen on the hull to
	// keep the numbers small.
	const Point32 ref = vertex_list->point;
	Int128 hull_center_x(int64_t(0));
	Int128 hull_center_y(int64_t(0));
	Int128 hull_center_z(int64_t(0));
	Int128 volume(int64_t(0));

	stack.push_back(vertex_list);
	vertex_list->copy = mark;
	while (!stack.is_empty()) {
		Vertex *v = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		Edge *e = v->edges;
		if (!e) {
			continue;
		}
		do {
			if (e->target->copy != mark) {
				e->target->copy = mark;
				stack.push_back(e->target);
			}
			// An unmarked half-edge belongs to a face not seen yet. The inner loop marks that
			// face's whole border, so each face is created once.
			if (e->copy != mark) {
				Face *face = face_pool.alloc();
				CRASH_IF_MSG(face == nullptr, "Out of memory.");
				face->init(e->target, e->reverse->prev->target, v);
				faces.push_back(face);

				Edge *f = e;
				Vertex *a = nullptr;
				Vertex *b = nullptr;
				do {
					// Splits the face into a fan from v: with corners v, p, q, w it uses (v, p, q)
					// and (v, q, w). The first two steps only fill a and b.
					if (a && b) {
						const int64_t vol = (v->point - ref).dot((a->point - ref).cross(b->point - ref));
						// vol is six times the signed volume of the tetrahedron and c is four
						// times its centroid. The factor 6 cancels in the division below, and the
						// 4 is why it divides by four_volume.
						const Point32 c = v->point + a->point + b->point + ref;
						hull_center_x += Int128(vol * c.x);
						hull_center_y += Int128(vol * c.y);
						hull_center_z += Int128(vol * c.z);
						volume += Int128(vol);
					}
					f->copy = mark;
					f->face = face;
					a = b;
					b = f->target;
					f = f->reverse->prev;
				} while (f != e);
			}
			e = e->next;
		} while (e != v->edges);
	}

	// A point, a segment or a flat hull has no inside to shrink into.
	if (volume.get_sign() <= 0) {
		return 0;
	}

	Vector3 hull_center;
	hull_center[med_axis] = hull_center_x.to_scalar();
	hull_center[max_axis] = hull_center_y.to_scalar();
	hull_center[min_axis] = hull_center_z.to_scalar();
	const real_t four_volume = real_t(4) * volume.to_scalar();
	hull_center /= four_volume;
	hull_center *= scaling;

	const int32_t face_count = int32_t(faces.size());

	if (p_clamp_amount > 0) {
		// Finds the distance from the centroid to the nearest face plane. With a nearest face at 4
		// and a clamp factor of 0.5, no face moves by more than 2.
		real_t min_dist = FLT_MAX;
		for (int32_t i = 0; i < face_count; i++) {
			const Vector3 normal = get_nm_normal(faces[i]);
			const real_t dist = normal.dot(grid_to_space(faces[i]->origin) - hull_center);
			if (dist < min_dist) {
				min_dist = dist;
			}
		}
		if (min_dist <= 0) {
			return 0;
		}
		const real_t limit = min_dist * p_clamp_amount;
		p_amount = p_amount < limit ? p_amount : limit;
	}

	// Shuffles the faces so that cuts do not proceed around the hull in order. The seed is fixed,
	// so the same input gives the same result on each run.
	uint32_t seed = 243703;
	for (int32_t i = 0; i < face_count; i++, seed = 1664525 * seed + 1013904223) {
		const uint32_t j = seed % uint32_t(face_count);
		Face *t = faces[i];
		faces[i] = faces[j];
		faces[j] = t;
	}

	for (int32_t i = 0; i < face_count; i++) {
		if (!shift_face(faces[i], p_amount, stack)) {
			return -p_amount;
		}
	}
	return p_amount;
}

// Cuts the hull with the plane of p_face moved inward by p_amount. Returns true when the cut is
// done or was not needed, and false when the shifted plane cannot be represented or would leave
// nothing. r_stack must be empty on entry and is empty again after a successful return.
bool ConvexHullInternal::shift_face(Face *p_face, real_t p_amount, LocalVector<Vertex *> &r_stack) {
	const Vector3 normal_space = get_nm_normal(p_face);
	Vector3 orig_shift = normal_space * -p_amount;
	for (int axis = 0; axis < 3; axis++) {
		// Converts the shift from space to grid steps; an axis with zero scaling has no steps to
		// convert to.
		if (scaling[axis] != 0) {
			orig_shift[axis] /= scaling[axis];
		}
	}
	const int32_t shift_x = Math::truncate_to_int32(orig_shift[med_axis]);
	const int32_t shift_y = Math::truncate_to_int32(orig_shift[max_axis]);
	const int32_t shift_z = Math::truncate_to_int32(orig_shift[min_axis]);
	// Less than one grid step on each axis cannot be expressed, so the face stays where it is.
	if (shift_x == 0 && shift_y == 0 && shift_z == 0) {
		return true;
	}
	if (shift_x < -MAX_GRID_SHIFT || shift_x > MAX_GRID_SHIFT || shift_y < -MAX_GRID_SHIFT || shift_y > MAX_GRID_SHIFT || shift_z < -MAX_GRID_SHIFT || shift_z > MAX_GRID_SHIFT) {
		return false;
	}
	const Point32 shift(shift_x, shift_y, shift_z);

	const Point64 normal = p_face->get_normal();
	const int64_t orig_dot = p_face->origin.dot(normal);
	const Point32 shifted_origin = p_face->origin + shift;
	const int64_t shifted_dot = shifted_origin.dot(normal);
	// After truncation the plane must still have moved strictly inward along the exact normal.
	if (shifted_dot >= orig_dot) {
		return false;
	}

	// A first edge crossing the shifted plane, from below it to on or above it.
	Edge *intersection = nullptr;
	Edge *start_edge = p_face->nearby_vertex->edges;
	Rational128 opt_dot = p_face->nearby_vertex->exact_dot(normal);
	int32_t cmp = opt_dot.compare(shifted_dot);
	// The start vertex is on or above the shifted plane, so the walk goes down to ever lower
	// neighbours until one lies below. On a convex hull, a vertex with no lower neighbour is the
	// lowest of all, so a failed search means that the cut would remove everything.
	if (cmp >= 0) {
		Edge *e = start_edge;
		do {
			const Rational128 dot = e->target->exact_dot(normal);
			if (dot.compare(opt_dot) < 0) {
				const int32_t c = dot.compare(shifted_dot);
				opt_dot = dot;
				// Turns to the half-edge that leaves the better vertex; the loop then goes around
				// that vertex's ring, with a new end marker.
				e = e->reverse;
				start_edge = e;
				if (c < 0) {
					intersection = e;
					break;
				}
				cmp = c;
			}
			e = e->prev;
		} while (e != start_edge);
		if (!intersection) {
			return false;
		}
	} else {
		// The start vertex is below the plane, so the walk climbs instead. If no vertex reaches
		// the plane, earlier cuts have already removed all that this one would.
		Edge *e = start_edge;
		do {
			const Rational128 dot = e->target->exact_dot(normal);
			if (dot.compare(opt_dot) > 0) {
				cmp = dot.compare(shifted_dot);
				if (cmp >= 0) {
					intersection = e;
					break;
				}
				opt_dot = dot;
				e = e->reverse;
				start_edge = e;
			}
			e = e->prev;
		} while (e != start_edge);
		if (!intersection) {
			return true;
		}
	}

	if (cmp == 0) {
		// The crossing edge ends exactly on the plane. If no neighbour of that vertex lies above
		// it, the plane merely touches the hull and nothing is cut.
		Edge *e = intersection->reverse->next;
		while (e->target->exact_dot(normal).compare(shifted_dot) <= 0) {
			e = e->next;
			if (e == intersection->reverse) {
				return true;
			}
		}
	}

	Edge *first_intersection = nullptr;
	Edge *face_edge = nullptr;
	Edge *first_face_edge = nullptr;

	while (true) {
		if (cmp == 0) {
			// At a vertex on the plane, turns past the neighbours below it, so that `intersection`
			// is the last edge from below before the part to be cut off.
			Edge *e = intersection->reverse->next;
			start_edge = e;
			while (true) {
				if (e->target->exact_dot(normal).compare(shifted_dot) >= 0) {
					break;
				}
				intersection = e->reverse;
				e = e->next;
				if (e == start_edge) {
					return true;
				}
			}
		}

		if (!first_intersection) {
			first_intersection = intersection;
		} else if (intersection == first_intersection) {
			// The outline of the cut is closed once the walk returns to its first crossing.
			break;
		}

		const int32_t prev_cmp = cmp;
		Edge *prev_intersection = intersection;
		Edge *prev_face_edge = face_edge;

		// Follows the border of one old face, from the crossing just handled through the vertices
		// below the plane, to the edge that rises to the plane again. Each round thus yields one
		// edge of the new face.
		Edge *e = intersection->reverse;
		while (true) {
			e = e->reverse->prev;
			cmp = e->target->exact_dot(normal).compare(shifted_dot);
			if (cmp >= 0) {
				break;
			}
		}
		intersection = e;

		if (cmp > 0) {
			// The target is cut off: a new vertex where the shifted plane meets the edge.
			Vertex *removed = intersection->target;
			// The half-edge leaving the removed vertex is taken out of its ring and becomes the
			// first edge of the new vertex, so the kept part of the crossing edge is reused.
			e = intersection->reverse;
			if (e->prev == e) {
				removed->edges = nullptr;
			} else {
				removed->edges = e->prev;
				e->prev->link(e->next);
				e->link(e);
			}

			// The new vertex is where the shifted plane meets the two faces along the edge.
			// Writing it as shifted_origin + a * dir0 + b * dir1 leaves two equations in a and b,
			// solved by Cramer's rule: a = (r0 * m11 - r1 * m01) / det and b = (r1 * m00 - r0 *
			// m10) / det.
			const Point64 n0 = intersection->face->get_normal();
			const Point64 n1 = intersection->reverse->face->get_normal();
			const int64_t m00 = p_face->dir0.dot(n0);
			const int64_t m01 = p_face->dir1.dot(n0);
			const int64_t m10 = p_face->dir0.dot(n1);
			const int64_t m11 = p_face->dir1.dot(n1);
			const int64_t r0 = (intersection->face->origin - shifted_origin).dot(n0);
			const int64_t r1 = (intersection->reverse->face->origin - shifted_origin).dot(n1);
			const Int128 det = Int128::mul(m00, m11) - Int128::mul(m01, m10);
			const Point32 &d0 = p_face->dir0;
			const Point32 &d1 = p_face->dir1;

			Vertex *v = _new_vertex();
			v->point.index = -1;
			v->copy = -1;
			// Everything is put over the denominator det, so the position stays exact and later
			// cuts can compare it without rounding.
			v->exact.x = Int128::mul(d0.x * r0, m11) - Int128::mul(d0.x * r1, m01) + Int128::mul(d1.x * r1, m00) - Int128::mul(d1.x * r0, m10) + det * int64_t(shifted_origin.x);
			v->exact.y = Int128::mul(d0.y * r0, m11) - Int128::mul(d0.y * r1, m01) + Int128::mul(d1.y * r1, m00) - Int128::mul(d1.y * r0, m10) + det * int64_t(shifted_origin.y);
			v->exact.z = Int128::mul(d0.z * r0, m11) - Int128::mul(d0.z * r1, m01) + Int128::mul(d1.z * r1, m00) - Int128::mul(d1.z * r0, m10) + det * int64_t(shifted_origin.z);
			v->exact.denominator = det;
			const real_t det_scalar = det.to_scalar();
			// A truncated copy for reference; the index of -1 makes exact_dot() and the coordinate
			// getters use `exact`.
			v->point.x = Math::truncate_to_int32(v->exact.x.to_scalar() / det_scalar);
			v->point.y = Math::truncate_to_int32(v->exact.y.to_scalar() / det_scalar);
			v->point.z = Math::truncate_to_int32(v->exact.z.to_scalar() / det_scalar);
			intersection->target = v;
			v->edges = e;

			// One group for the clean-up at the end: the kept vertex, the removed one next to it,
			// and a null separator.
			r_stack.push_back(v);
			r_stack.push_back(removed);
			r_stack.push_back(nullptr);
		}

		// A new edge is needed unless both ends are old vertices on the plane that already have an
		// edge between them; that edge is then reused as the border.
		if (cmp || prev_cmp || (prev_intersection->reverse->next->target != intersection->target)) {
			face_edge = make_edge_pair(prev_intersection->target, intersection->target);
			if (prev_cmp == 0) {
				face_edge->link(prev_intersection->reverse->next);
			}
			if ((prev_cmp == 0) || prev_face_edge) {
				prev_intersection->reverse->link(face_edge);
			}
			if (cmp == 0) {
				intersection->reverse->prev->link(face_edge->reverse);
			}
			face_edge->reverse->link(intersection->reverse);
		} else {
			face_edge = prev_intersection->reverse->next;
		}

		if (prev_face_edge) {
			// The previous end was a new vertex, so linking these edges closes its ring. If it was
			// an old vertex on the plane, the edges between the two border edges lead into the
			// cut-off part and are deleted, with their far ends queued for removal.
			if (prev_cmp > 0) {
				face_edge->link(prev_face_edge->reverse);
			} else if (face_edge != prev_face_edge->reverse) {
				r_stack.push_back(prev_face_edge->target);
				while (face_edge->next != prev_face_edge->reverse) {
					Vertex *removed = face_edge->next->target;
					delete_edge_pair(face_edge->next);
					r_stack.push_back(removed);
				}
				r_stack.push_back(nullptr);
			}
		}
		// One side of the border edge belongs to the shifted face and the other keeps the old face
		// that was just crossed.
		face_edge->face = p_face;
		face_edge->reverse->face = intersection->face;

		if (!first_face_edge) {
			first_face_edge = face_edge;
		}
	}

	if (cmp > 0) {
		// The first border edge was made before its starting vertex was replaced, so its reverse
		// still targets the removed vertex and is redirected now.
		first_face_edge->reverse->target = face_edge->target;
		first_intersection->reverse->link(first_face_edge);
		first_face_edge->link(face_edge->reverse);
	} else if (first_face_edge != face_edge->reverse) {
		r_stack.push_back(face_edge->target);
		while (first_face_edge->next != face_edge->reverse) {
			Vertex *removed = first_face_edge->next->target;
			delete_edge_pair(first_face_edge->next);
			r_stack.push_back(removed);
		}
		r_stack.push_back(nullptr);
	}

	// No vertex was cut off, so only the plane of the face is updated.
	if (r_stack.is_empty()) {
		p_face->origin = shifted_origin;
		return true;
	}
	// The old entry vertex may be among the removed ones; the first entry of the first group is a
	// kept vertex.
	vertex_list = r_stack[0];

	// Removes the cut-off part breadth by breadth; each group is a kept vertex followed by the
	// vertices to remove next to it and a separator.
	uint32_t pos = 0;
	while (pos < r_stack.size()) {
		const uint32_t end = r_stack.size();
		while (pos < end) {
			Vertex *kept = r_stack[pos++];
			bool deeper = false;
			Vertex *removed;
			while ((removed = r_stack[pos++]) != nullptr) {
				// Faces anchored at a removed vertex move to the kept one, so that their own
				// shift_face() starts from a vertex still on the hull.
				kept->take_faces(removed);
				// The edges left at a removed vertex lead further into the cut-off part. Their
				// targets form a new group under the same kept vertex, and the process ends when
				// no edges remain.
				while (removed->edges) {
					if (!deeper) {
						deeper = true;
						r_stack.push_back(kept);
					}
					r_stack.push_back(removed->edges->target);
					delete_edge_pair(removed->edges);
				}
			}
			if (deeper) {
				r_stack.push_back(nullptr);
			}
		}
	}
	// The caller passes the same list to the next face.
	r_stack.clear();
	p_face->origin = shifted_origin;
	return true;
}

// ---- Output ----

namespace {

int32_t _number_vertex(ConvexHullInternal::Vertex *p_v, LocalVector<ConvexHullInternal::Vertex *> &r_numbered) {
	// Numbers vertices in order of discovery. The list doubles as the work queue of
	// ConvexHullComputer::compute(), so numbering a vertex also schedules it to be written.
	if (p_v->copy < 0) {
		p_v->copy = int32_t(r_numbered.size());
		r_numbered.push_back(p_v);
	}
	return p_v->copy;
}

// Whether the finite points span more than the largest float on some axis.
bool _extent_overflows(const Vector3 *p_coords, int32_t p_count) {
	// Starts with an inverted range. If no point is finite it stays inverted, and the check
	// highest >= lowest then keeps the subtraction from reporting an overflow.
	Vector3 lowest(FLT_MAX, FLT_MAX, FLT_MAX);
	Vector3 highest(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	for (int32_t i = 0; i < p_count; i++) {
		if (!_is_finite(p_coords[i])) {
			continue;
		}
		for (int axis = 0; axis < 3; axis++) {
			lowest[axis] = MIN(lowest[axis], p_coords[i][axis]);
			highest[axis] = MAX(highest[axis], p_coords[i][axis]);
		}
	}
	for (int axis = 0; axis < 3; axis++) {
		if (highest[axis] >= lowest[axis] && std::isinf(highest[axis] - lowest[axis])) {
			return true;
		}
	}
	return false;
}

} // namespace

// Builds the hull, shrinks it if p_shrink is positive, and writes it as index arrays. Returns the
// distance the faces moved; a negative result means that the shrink failed, and the arrays are
// then left empty.
real_t ConvexHullComputer::compute(const Vector3 *p_coords, int32_t p_count, real_t p_shrink, real_t p_shrink_clamp) {
	vertices.clear();
	edges.clear();
	faces.clear();
	if (p_count <= 0) {
		return 0;
	}

	// Points spread wider than the float range cannot be snapped to a grid of that width: their
	// hull is built at half scale (exact at such magnitudes) and scaled back.
	LocalVector<Vector3> halved;
	real_t unit = 1;
	if (_extent_overflows(p_coords, p_count)) {
		halved.resize(uint32_t(p_count));
		for (int32_t i = 0; i < p_count; i++) {
			halved[i] = p_coords[i] * real_t(0.5);
		}
		p_coords = halved.ptr();
		// A length, so it is halved along with the points; p_shrink_clamp is a ratio and stays as
		// it is. Results are multiplied by `unit` to return to full scale.
		p_shrink *= real_t(0.5);
		unit = 2;
	}

	ConvexHullInternal hull;
	hull.compute(p_coords, p_count);
	halved.reset();

	real_t shift = 0;
	if (p_shrink > 0) {
		shift = hull.shrink(p_shrink, p_shrink_clamp) * unit;
		if (shift < 0) {
			return shift;
		}
	}
	if (!hull.vertex_list) {
		return shift;
	}

	LocalVector<ConvexHullInternal::Vertex *> numbered;
	_number_vertex(hull.vertex_list, numbered);
	// The list grows while it is being walked: writing a vertex's edges numbers their targets, and
	// the loop ends when no new vertex turns up.
	for (uint32_t copied = 0; copied < numbered.size(); copied++) {
		ConvexHullInternal::Vertex *v = numbered[copied];
		vertices.push_back(hull.get_coordinates(v) * unit);
		ConvexHullInternal::Edge *first_edge = v->edges;
		if (!first_edge) {
			continue;
		}
		int32_t first_copy = -1;
		int32_t prev_copy = -1;
		ConvexHullInternal::Edge *e = first_edge;
		do {
			// Half-edges are written in adjacent pairs s and s + 1, so `reverse` is the offset +1
			// or -1. Links are stored as offsets from the edge's own index.
			if (e->copy < 0) {
				const int32_t s = int32_t(edges.size());
				edges.push_back(Edge());
				edges.push_back(Edge());
				e->copy = s;
				e->reverse->copy = s + 1;
				edges[s].reverse = 1;
				edges[s].target_vertex = _number_vertex(e->target, numbered);
				edges[s + 1].reverse = -1;
				edges[s + 1].target_vertex = int32_t(copied);
			}
			if (prev_copy >= 0) {
				// Each edge links back to the one visited before it, so the output ring runs
				// opposite to Edge::next. For edges visited as 0, 2, 4 the offsets are 4, -2 and
				// -2, the first one being set after the loop.
				edges[e->copy].next = prev_copy - e->copy;
			} else {
				first_copy = e->copy;
			}
			prev_copy = e->copy;
			e = e->next;
		} while (e != first_edge);
		edges[first_copy].next = prev_copy - first_copy;
	}

	for (uint32_t i = 0; i < numbered.size(); i++) {
		ConvexHullInternal::Vertex *v = numbered[i];
		ConvexHullInternal::Edge *first_edge = v->edges;
		if (!first_edge) {
			continue;
		}
		ConvexHullInternal::Edge *e = first_edge;
		do {
			if (e->copy >= 0) {
				// Emits one half-edge per face and then resets `copy` along the whole border,
				// which marks the face as done.
				faces.push_back(e->copy);
				ConvexHullInternal::Edge *f = e;
				do {
					f->copy = -1;
					f = f->reverse->prev;
				} while (f != e);
			}
			e = e->next;
		} while (e != first_edge);
	}
	return shift;
}

// Computes the unshrunk hull and converts it to mesh form with vertex, edge and face lists. FAILED
// is returned, with an empty mesh, when there are no points or none of them is finite.
Error ConvexHullComputer::convex_hull(const Vector<Vector3> &p_points, Geometry3D::MeshData &r_mesh) {
	r_mesh = Geometry3D::MeshData();
	if (p_points.is_empty()) {
		return FAILED;
	}

	ConvexHullComputer ch;
	// Negative values turn off both the shrinking and its clamp.
	ch.compute(p_points.ptr(), int32_t(p_points.size()), -1.0, -1.0);
	if (ch.vertices.is_empty()) {
		return FAILED;
	}
	r_mesh.vertices = ch.vertices;

	// The face on the side of each half-edge.
	LocalVector<int32_t> edge_faces;
	edge_faces.resize(ch.edges.size());
	for (uint32_t i = 0; i < ch.edges.size(); i++) {
		edge_faces[i] = -1;
	}
	for (uint32_t i = 0; i < ch.faces.size(); i++) {
		const Edge *e_start = &ch.edges[ch.faces[i]];
		const Edge *e = e_start;
		do {
			// The distance from the start of the array is the index of the half-edge.
			edge_faces[uint32_t(e - ch.edges.ptr())] = int32_t(i);
			e = e->get_next_edge_of_face();
		} while (e != e_start);
	}

	// One mesh edge per pair of half-edges, keyed by its two vertices.
	r_mesh.edges.resize(ch.edges.size() / 2);
	HashMap<uint64_t, int32_t> edge_map(ch.edges.size() * 4);
	uint32_t edges_copied = 0;
	for (uint32_t i = 0; i < ch.edges.size(); i++) {
		CONTINUE_IF(edge_faces[i] == -1);
		const Edge &e = ch.edges[i];
		const uint32_t a = uint32_t(e.get_source_vertex());
		const uint32_t b = uint32_t(e.get_target_vertex());
		// The smaller index goes into the upper half of the key, so 2 to 5 and 5 to 2 share one
		// entry. compute() writes a pair while visiting its lower-numbered end, so the half with a
		// < b comes first and its partner finds the entry already there.
		if (a < b) {
			BREAK_IF(edges_copied >= (uint32_t)r_mesh.edges.size());
			Geometry3D::MeshData::Edge &edge = r_mesh.edges[edges_copied];
			edge.first_vertex = int32_t(a);
			edge.second_vertex = int32_t(b);
			edge.first_face = edge_faces[i];
			edge.second_face = -1;
			edge_map.insert(uint64_t(b) | (uint64_t(a) << 32), int32_t(edges_copied));
			edges_copied++;
		} else {
			const int32_t *index = edge_map.getptr(uint64_t(a) | (uint64_t(b) << 32));
			if (!index) {
				PRINT_ERROR("Invalid edge");
				continue;
			}
			r_mesh.edges[uint32_t(*index)].second_face = edge_faces[i];
		}
	}
	if (edges_copied != (uint32_t)r_mesh.edges.size()) {
		PRINT_ERROR("Invalid edge count.");
	}

	r_mesh.faces.resize(ch.faces.size());
	for (uint32_t i = 0; i < ch.faces.size(); i++) {
		Geometry3D::MeshData::Face &face = r_mesh.faces[i];
		const Edge *e_start = &ch.edges[ch.faces[i]];
		const Edge *e = e_start;
		do {
			face.indices.push_back(e->get_target_vertex());
			e = e->get_next_edge_of_face();
		} while (e != e_start);

		// A hull that is a single segment has a face walk of just two corners, which defines no
		// plane; such a face keeps its indices only.
		if (face.indices.size() < 3) {
			PRINT_WARNING("Too few vertices per face.");
			continue;
		}
		// The face walk runs counter-clockwise seen from outside; keep the first index and
		// reverse the rest.
		for (uint32_t lo = 1, hi = face.indices.size() - 1; lo < hi; lo++, hi--) {
			// Swapping inwards from both ends turns the walk 4, 7, 9, 2 into 4, 2, 9, 7, which is
			// clockwise. The plane below is built for that order.
			const int32_t t = face.indices[lo];
			face.indices[lo] = face.indices[hi];
			face.indices[hi] = t;
		}
		face.plane = Face3(r_mesh.vertices[face.indices[0]], r_mesh.vertices[face.indices[1]], r_mesh.vertices[face.indices[2]]).get_plane(CLOCKWISE);
	}
	return OK;
}
