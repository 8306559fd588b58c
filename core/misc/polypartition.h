#pragma once

// Polygon partition: splits simple 2D polygons, possibly with holes, into triangles or convex
// pieces (hole joining, ear clipping, Hertel-Mehlhorn convex partition, minimum-weight
// triangulation). TPPLPoly owns its points; TPPLPartition holds no state, so any thread may use
// its own instance (or the static methods) at once. Outer polygons are expected
// counter-clockwise and holes clockwise (fix them with TPPLPoly::SetOrientation first).

#include "core/math/vector2.h"
#include "core/templates/list.h"

typedef int TPPLOrientation;
constexpr TPPLOrientation TPPL_ORIENTATION_CW = -1;
constexpr TPPLOrientation TPPL_ORIENTATION_NONE = 0;
constexpr TPPLOrientation TPPL_ORIENTATION_CCW = 1;

/// A polygon that owns its vertex array; it closes from the last point back to the first.
class TPPLPoly {
public:
	TPPLPoly() = default;
	TPPLPoly(const TPPLPoly &p_src);
	TPPLPoly(TPPLPoly &&p_src);
	TPPLPoly &operator=(const TPPLPoly &p_src);
	TPPLPoly &operator=(TPPLPoly &&p_src);
	~TPPLPoly();

	int64_t GetNumPoints() const { return count; }
	bool IsHole() const { return hole; }
	void SetHole(bool p_hole) { hole = p_hole; }
	/// Point access; the index must be in [0, GetNumPoints()).
	Vector2 &GetPoint(int64_t p_index) { return points[p_index]; }
	const Vector2 &GetPoint(int64_t p_index) const { return points[p_index]; }
	Vector2 &operator[](int64_t p_index) { return points[p_index]; }
	const Vector2 &operator[](int64_t p_index) const { return points[p_index]; }
	Vector2 *GetPoints() { return points; }
	const Vector2 *GetPoints() const { return points; }
	/// At least three points.
	bool Valid() const { return count >= 3; }

	/// Frees the points; count 0, not a hole.
	void Clear();
	/// Replaces the points with p_count points at (0, 0); not a hole.
	void Init(int64_t p_count);
	/// Makes the polygon the triangle (p_1, p_2, p_3).
	void Triangle(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3);
	/// Reverses the order of the points.
	void Invert();
	/// Sign of the signed area: counter-clockwise (y-up) is TPPL_ORIENTATION_CCW.
	TPPLOrientation GetOrientation() const;
	/// Reverses the points when the polygon has a non-zero area of the other orientation.
	void SetOrientation(TPPLOrientation p_orientation);

private:
	Vector2 *points = nullptr;
	int64_t count = 0;
	bool hole = false;
};

typedef List<TPPLPoly> TPPLPolyList;

/// The partition algorithms. Each returns 1 on success and 0 on failure and only ever appends
/// to its output list (pieces appended before a failure stay there).
class TPPLPartition {
public:
	/// One corner of the working ring of the ear clipping.
	struct PartitionVertex {
		bool active = false;
		bool convex = false;
		bool ear = false;
		Vector2 point;
		double angle = 0.0;
		PartitionVertex *previous = nullptr;
		PartitionVertex *next = nullptr;
	};

	/// Joins every hole to an enclosing outer polygon by a pair of bridge edges.
	static int RemoveHoles(const TPPLPolyList *p_inpolys, TPPLPolyList *r_outpolys);
	/// Ear clipping, sharpest ear first. A polygon of n points gives n - 2 triangles.
	static int Triangulate_EC(const TPPLPoly *p_poly, TPPLPolyList *r_triangles);
	/// Removes the holes, then triangulates each resulting polygon.
	static int Triangulate_EC(const TPPLPolyList *p_inpolys, TPPLPolyList *r_triangles);
	/// Ear clipping followed by greedy removal of inessential diagonals.
	static int ConvexPartition_HM(const TPPLPoly *p_poly, TPPLPolyList *r_parts);
	/// Removes the holes, then partitions each resulting polygon.
	static int ConvexPartition_HM(const TPPLPolyList *p_inpolys, TPPLPolyList *r_parts);
	/// Triangulation minimising the total length of its diagonals (O(n^3) time, O(n^2) memory).
	static int Triangulate_OPT(const TPPLPoly *p_poly, TPPLPolyList *r_triangles);
	/// Recomputes convex, angle and ear of one working vertex.
	static void UpdateVertex(PartitionVertex *p_vertex, PartitionVertex *p_vertices, int64_t p_numvertices);

	// Predicates, exact in single precision.
	static bool IsConvex(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3);
	static bool IsReflex(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3);
	static bool IsInside(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3, const Vector2 &p_point);
	static bool InCone(const Vector2 &p_1, const Vector2 &p_2, const Vector2 &p_3, const Vector2 &p_point);
	/// Whether the segments properly intersect (touching counts; a shared endpoint never does).
	static bool Intersects(const Vector2 &p_11, const Vector2 &p_12, const Vector2 &p_21, const Vector2 &p_22);
};
