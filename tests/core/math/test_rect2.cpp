/*
 * Checks Rect2 and its integer counterpart Rect2i: text form, overlap, segment clipping, growing,
 * conversion and overlap with a transformed rectangle. Larger groups of cases run as tables
 * against one constant square that spans 0 to 10 on both axes, with a trace that names the failing
 * case. Touching edges count as overlap only when borders are asked for, and several cases sit
 * right on that line.
 */
#include "core/math/rect2.h"
#include "core/math/rect2i.h"
#include "core/math/transform_2d.h"

#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

static const Rect2 square_rect(Vector2(0, 0), Vector2(10, 10));

TEST(Rect2, TextForms) {
	EXPECT_EQ(utf8_of(String(Rect2(Vector2(1, 2), Vector2(3, 4)))), "[P: (1.0, 2.0), S: (3.0, 4.0)]");
	// The four-number form is position x and y, then size x and y.
	EXPECT_EQ(utf8_of(String(Rect2(-0.5f, 2, 3.25f, NAN))), "[P: (-0.5, 2.0), S: (3.25, nan)]");
	EXPECT_EQ(utf8_of(String(Rect2i(Vector2i(1, 2), Vector2i(3, 4)))), "[P: (1, 2), S: (3, 4)]");
	EXPECT_EQ(utf8_of(String(Rect2i(-1, 0, 5, -6))), "[P: (-1, 0), S: (5, -6)]");
}

TEST(Rect2, IntersectsWithAndWithoutBorders) {
	struct Case {
		Rect2 other;
		bool without_borders;
		bool with_borders;
	};
	// The NaN row needs overlap to be decided by comparisons that must hold. An ordering
	// comparison with NaN is false, so early exits such as "if a >= b, return false" would let the
	// row through as an overlap.
	const Case cases[] = {
		{ Rect2(Vector2(10, 0), Vector2(5, 5)), false, true }, // Touching on the right.
		{ Rect2(Vector2(-5, 10), Vector2(5, 5)), false, true }, // Touching at a corner.
		{ Rect2(Vector2(9.5f, 9.5f), Vector2(5, 5)), true, true },
		{ Rect2(Vector2(2, 2), Vector2(1, 1)), true, true }, // Inside.
		{ Rect2(Vector2(-5, -5), Vector2(20, 20)), true, true }, // Around.
		{ Rect2(Vector2(11, 0), Vector2(5, 5)), false, false },
		{ Rect2(Vector2(0, -6), Vector2(5, 5)), false, false },
		{ Rect2(Vector2(5, NAN), Vector2(1, 1)), false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(String(c.other)));
		EXPECT_EQ(square_rect.intersects(c.other), c.without_borders);
		EXPECT_EQ(square_rect.intersects(c.other, true), c.with_borders);
		EXPECT_EQ(c.other.intersects(square_rect), c.without_borders);
	}
}

TEST(Rect2, SegmentClipping) {
	struct Case {
		Vector2 from;
		Vector2 to;
		bool hit;
		Vector2 pos;
		Vector2 normal;
	};
	// On a hit, the position is where the segment enters and the normal belongs to the side
	// crossed. From (-10, -5) to (10, 15) x enters at t = 0.5 and y at t = 0.25, so the later one,
	// x, gives (0, 5). From (-5, 8) to (8, 21) y leaves at 2/13, before x enters at 5/13, hence a
	// miss.
	const Case cases[] = {
		{ Vector2(-5, 5), Vector2(5, 5), true, Vector2(0, 5), Vector2(-1, 0) },
		{ Vector2(15, 5), Vector2(5, 5), true, Vector2(10, 5), Vector2(1, 0) },
		{ Vector2(5, -5), Vector2(5, 5), true, Vector2(5, 0), Vector2(0, -1) }, // Equal x inside: clipped on y only.
		{ Vector2(5, 20), Vector2(5, 0), true, Vector2(5, 10), Vector2(0, 1) },
		{ Vector2(5, 5), Vector2(6, 5), true, Vector2(5, 5), Vector2(0, 0) }, // Starting inside.
		{ Vector2(-10, -5), Vector2(10, 15), true, Vector2(0, 5), Vector2(-1, 0) }, // The later entry wins.
		{ Vector2(-5, 20), Vector2(5, 20), false, Vector2(), Vector2() },
		{ Vector2(-5, 5), Vector2(-1, 5), false, Vector2(), Vector2() },
		{ Vector2(12, 5), Vector2(12, 6), false, Vector2(), Vector2() },
		{ Vector2(-5, 8), Vector2(8, 21), false, Vector2(), Vector2() }, // Passes the corner.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(String(c.from) + " -> " + String(c.to)));
		// Marker values that no row expects, so a miss can be seen to leave pos alone.
		Vector2 pos(99, 99);
		Vector2 normal(99, 99);
		ASSERT_EQ(square_rect.intersects_segment(c.from, c.to, &pos, &normal), c.hit);
		EXPECT_EQ(square_rect.intersects_segment(c.from, c.to), c.hit);
		if (!c.hit) {
			EXPECT_EQ(pos, Vector2(99, 99));
			continue;
		}
		EXPECT_EQ(pos, c.pos);
		EXPECT_EQ(normal, c.normal);
	}
}

TEST(Rect2, GrowIndividualAndSide) {
	// Arguments go left, top, right, bottom. Left and top move the position as well as the size:
	// width is 10 + 1 + 3 = 14 and height 10 + 2 + 4 = 16.
	EXPECT_EQ(square_rect.grow_individual(1, 2, 3, 4), Rect2(Vector2(-1, -2), Vector2(14, 16)));
	EXPECT_EQ(square_rect.grow_side(SIDE_LEFT, 2), Rect2(Vector2(-2, 0), Vector2(12, 10)));
	EXPECT_EQ(square_rect.grow_side(SIDE_TOP, 2), Rect2(Vector2(0, -2), Vector2(10, 12)));
	EXPECT_EQ(square_rect.grow_side(SIDE_RIGHT, 2), Rect2(Vector2(0, 0), Vector2(12, 10)));
	EXPECT_EQ(square_rect.grow_side(SIDE_BOTTOM, -3), Rect2(Vector2(0, 0), Vector2(10, 7)));
	// A value that names no side returns the rectangle unchanged.
	EXPECT_EQ(square_rect.grow_side(Side(7), 2), square_rect);
	EXPECT_EQ(square_rect.grow_side(Side(-1), 2), square_rect);

	const Rect2i cells(Vector2i(0, 0), Vector2i(10, 10));
	EXPECT_EQ(cells.grow_individual(1, 2, 3, 4), Rect2i(Vector2i(-1, -2), Vector2i(14, 16)));
	EXPECT_EQ(cells.grow_side(SIDE_LEFT, 2), Rect2i(Vector2i(-2, 0), Vector2i(12, 10)));
	EXPECT_EQ(cells.grow_side(SIDE_BOTTOM, 5), Rect2i(Vector2i(0, 0), Vector2i(10, 15)));
	EXPECT_EQ(cells.grow_side(Side(4), 2), cells);
	// Sums past the 32-bit range wrap instead of overflowing.
	EXPECT_EQ(Rect2i(INT32_MIN, 0, INT32_MAX, 0).grow_individual(1, 0, 1, 0), Rect2i(INT32_MAX, 0, INT32_MIN + 1, 0));
}

TEST(Rect2, ConversionsTruncateTowardZero) {
	const Rect2i converted = Rect2i(Rect2(Vector2(1.7f, -1.7f), Vector2(2.5f, 2.5f)));
	// Rounding down would turn -1.7 into -2; truncation gives -1.
	EXPECT_EQ(converted, Rect2i(Vector2i(1, -1), Vector2i(2, 2)));
	EXPECT_EQ(Rect2(Rect2i(-3, 4, 5, 6)), Rect2(-3, 4, 5, 6));
}

TEST(Rect2, ComparisonsAndQueries) {
	EXPECT_TRUE(square_rect.is_equal_approx(Rect2(Vector2(0.000001f, 0), Vector2(10.00001f, 10))));
	EXPECT_FALSE(square_rect.is_equal_approx(Rect2(Vector2(0.01f, 0), Vector2(10, 10))));
	EXPECT_TRUE(square_rect.is_finite());
	EXPECT_FALSE(Rect2(0, INFINITY, 1, 1).is_finite());
	EXPECT_FALSE(Rect2(0, 0, NAN, 1).is_finite());
	EXPECT_EQ(square_rect.get_end(), Vector2(10, 10));
	EXPECT_EQ(Rect2(1, 2, 4, 6).get_center(), Vector2(3, 5));
	EXPECT_EQ(Rect2(1, 2, 4, 6).get_area(), 24);
	EXPECT_EQ(Rect2i(1, 2, 4, 6).get_end(), Vector2i(5, 8));
}

TEST(Rect2, IntersectsTransformed) {
	// An identity transform must give the same answer as the plain test, touching edges included.
	const Transform2D identity;
	const Rect2 others[] = {
		Rect2(5, 5, 10, 10),
		Rect2(10, 0, 5, 5), // Touching: rejected by the quick test.
		Rect2(0, 10, 5, 5),
		Rect2(-5, -5, 5, 20),
		Rect2(2, 2, 1, 1),
		Rect2(20, 20, 1, 1),
	};
	for (const Rect2 &other : others) {
		SCOPED_TRACE(utf8_of(String(other)));
		EXPECT_EQ(square_rect.intersects_transformed(identity, other), square_rect.intersects(other));
	}

	// A translated rectangle.
	EXPECT_TRUE(square_rect.intersects_transformed(Transform2D(0, Vector2(9, 9)), Rect2(0, 0, 2, 2)));
	EXPECT_FALSE(square_rect.intersects_transformed(Transform2D(0, Vector2(11, 0)), Rect2(0, 0, 2, 2)));

	// A diamond (a square turned by 45 degrees) near the corner (10, 10): its bounding box
	// overlaps the square, its body does not, and only the projection on its own axes sees it.
	const Transform2D turned(real_t(M_PI / 4), Vector2(11, 11));
	// The diamond's flat sides lie 1 from its centre and its tips sqrt(2) = 1.414. With the centre
	// at (11, 11) the corner (10, 10) is 1.414 away, square to a flat side and so beyond it,
	// although the bounding box already starts at 9.586.
	const Rect2 diamond(-1, -1, 2, 2);
	EXPECT_FALSE(square_rect.intersects_transformed(turned, diamond));
	const Transform2D overlapping(real_t(M_PI / 4), Vector2(10.5f, 10.5f));
	// From (10.5, 10.5) the corner is only 0.707 away, less than the side's distance of 1.
	EXPECT_TRUE(square_rect.intersects_transformed(overlapping, diamond));
}
