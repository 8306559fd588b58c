/*
 * Finds paths across a rectangular grid that is first configured, then built, then queried.
 * Geometry setters only record values and raise `dirty`; `update` turns them into a row-by-row
 * cell array and a solid mask with a one-cell frame, and the cell and path methods refuse to work
 * until that is done. A path query checks its ids, then runs an A* loop that takes a cell from the
 * open list, gathers its neighbours, optionally stretches each into a jump, and relaxes the
 * result. Scores and links are written into the shared cells, and a per-search stamp tells current
 * marks from old ones.
 */
#include "core/math/a_star_grid_2d.h"

#include "core/math/a_star.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"
#include "core/variant/variant.h"

#include <cmath>

// Enumeration setters compare unsigned, so a negative value is out of range too; the report
// names the value as given.
#define FAIL_ENUM_INDEX(m_index, m_size)                                                                                          \
	if (unlikely(uint64_t(int64_t(m_index)) >= uint64_t(int64_t(m_size)))) {                                                      \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(m_index), int64_t(m_size), _STR(m_index), _STR(m_size)); \
		return;                                                                                                                   \
	}                                                                                                                             \
	_ERR_STATEMENT_END

static constexpr const char *NOT_UPDATED_MESSAGE = "Grid is not initialized. Call the update method.";

// ---- Heuristics ----

// The coordinate distances of two cells, taken in 64 bits so that no pair of ids overflows.
static _FORCE_INLINE_ void cell_deltas(const Vector2i &p_from, const Vector2i &p_to, real_t &r_dx, real_t &r_dy) {
	// With 32-bit subtraction, ids such as -2000000000 and 2000000000 would overflow; the distance
	// of 4000000000 fits easily here.
	const int64_t dx = int64_t(p_to.x) - p_from.x;
	const int64_t dy = int64_t(p_to.y) - p_from.y;
	r_dx = real_t(dx < 0 ? -dx : dx);
	r_dy = real_t(dy < 0 ? -dy : dy);
}

static real_t heuristic_euclidean(const Vector2i &p_from, const Vector2i &p_to) {
	real_t dx, dy;
	cell_deltas(p_from, p_to, dx, dy);
	return std::sqrt(dx * dx + dy * dy);
}

static real_t heuristic_manhattan(const Vector2i &p_from, const Vector2i &p_to) {
	real_t dx, dy;
	cell_deltas(p_from, p_to, dx, dy);
	return dx + dy;
}

// Prices a route that goes diagonally along the shorter axis and straight for the remainder. For
// distances 3 and 4 this gives 0.414 * 3 + 4, about 5.243, where the Euclidean form gives 5,
// Manhattan 7 and Chebyshev 4.
static real_t heuristic_octile(const Vector2i &p_from, const Vector2i &p_to) {
	real_t dx, dy;
	cell_deltas(p_from, p_to, dx, dy);
	const real_t f = 0.41421357f; // The single-precision value nearest to sqrt(2) - 1.
	return dx < dy ? f * dx + dy : f * dy + dx;
}

static real_t heuristic_chebyshev(const Vector2i &p_from, const Vector2i &p_to) {
	real_t dx, dy;
	cell_deltas(p_from, p_to, dx, dy);
	return dx > dy ? dx : dy;
}

// Indexed directly by the Heuristic value, so the order must match the enumeration. The setters
// keep HEURISTIC_MAX and anything beyond it out of the index.
static real_t (*const HEURISTICS[AStarGrid2D::HEURISTIC_MAX])(const Vector2i &, const Vector2i &) = {
	heuristic_euclidean,
	heuristic_manhattan,
	heuristic_octile,
	heuristic_chebyshev,
};

// ---- Settings ----

bool AStarGrid2D::_is_region_storable(const Rect2i &p_region) {
	const int64_t w = p_region.size.x;
	const int64_t h = p_region.size.y;
	// The product of two 32-bit sizes fits in 64 bits, so the test itself can't overflow. A square
	// region of 46338 cells a side passes, since 46340 * 46340 is 2147395600; one of 46339 fails,
	// since 46341 * 46341 is 2147488281. Two negative sizes could multiply to a small positive
	// count, so callers must refuse them first.
	if ((w + 2) * (h + 2) > MAX_CELL_COUNT) {
		return false;
	}
	// Searches probe the frame one cell outside the region, so its coordinates must exist too.
	const int64_t x = p_region.position.x;
	const int64_t y = p_region.position.y;
	return x - 1 >= INT32_MIN && y - 1 >= INT32_MIN && x + w <= INT32_MAX && y + h <= INT32_MAX;
}

void AStarGrid2D::set_region(const Rect2i &p_region) {
	FAIL_IF(p_region.size.x < 0 || p_region.size.y < 0);
	FAIL_IF_MSG(!_is_region_storable(p_region), vformat("Region %s can't be stored: a grid holds at most %d cells with its frame, and the frame must lie within 32-bit coordinates.", String(p_region), MAX_CELL_COUNT));
	if (p_region != region) {
		// The cells still describe the old region at this point. The next `update` rebuilds them
		// from nothing, so solid flags and weights set earlier are lost even where the two regions
		// overlap.
		region = p_region;
		dirty = true;
	}
}

Rect2i AStarGrid2D::get_region() const {
	return region;
}

void AStarGrid2D::set_size(const Vector2i &p_size) {
	PRINT_DEPRECATED_MSG("The \"size\" property is deprecated, use \"region\" instead.");
	FAIL_IF(p_size.x < 0 || p_size.y < 0);
	// Keeps the position and replaces only the size, so the same storage check applies as for a
	// whole region.
	const Rect2i resized(region.position, p_size);
	FAIL_IF_MSG(!_is_region_storable(resized), vformat("Region %s can't be stored: a grid holds at most %d cells with its frame, and the frame must lie within 32-bit coordinates.", String(resized), MAX_CELL_COUNT));
	if (p_size != region.size) {
		region.size = p_size;
		dirty = true;
	}
}

Vector2i AStarGrid2D::get_size() const {
	return region.size;
}

void AStarGrid2D::set_offset(const Vector2 &p_offset) {
	// A value approximately equal to the current one is dropped altogether: it is neither stored
	// nor does it force a rebuild.
	if (!offset.is_equal_approx(p_offset)) {
		offset = p_offset;
		dirty = true;
	}
}

Vector2 AStarGrid2D::get_offset() const {
	return offset;
}

void AStarGrid2D::set_cell_size(const Vector2 &p_cell_size) {
	if (!cell_size.is_equal_approx(p_cell_size)) {
		cell_size = p_cell_size;
		dirty = true;
	}
}

Vector2 AStarGrid2D::get_cell_size() const {
	return cell_size;
}

void AStarGrid2D::set_cell_shape(CellShape p_cell_shape) {
	if (cell_shape == p_cell_shape) {
		return;
	}
	FAIL_ENUM_INDEX(p_cell_shape, CellShape::CELL_SHAPE_MAX);
	cell_shape = p_cell_shape;
	dirty = true;
}

AStarGrid2D::CellShape AStarGrid2D::get_cell_shape() const {
	return cell_shape;
}

void AStarGrid2D::set_jumping_enabled(bool p_enabled) {
	// Read only while searching, like the diagonal mode and the default heuristics, so changing it
	// needs no rebuild and takes effect with the next query.
	jumping_enabled = p_enabled;
}

bool AStarGrid2D::is_jumping_enabled() const {
	return jumping_enabled;
}

void AStarGrid2D::set_diagonal_mode(DiagonalMode p_diagonal_mode) {
	FAIL_ENUM_INDEX((int)p_diagonal_mode, (int)DIAGONAL_MODE_MAX);
	diagonal_mode = p_diagonal_mode;
}

AStarGrid2D::DiagonalMode AStarGrid2D::get_diagonal_mode() const {
	return diagonal_mode;
}

void AStarGrid2D::set_default_compute_heuristic(Heuristic p_heuristic) {
	FAIL_ENUM_INDEX((int)p_heuristic, (int)HEURISTIC_MAX);
	default_compute_heuristic = p_heuristic;
}

AStarGrid2D::Heuristic AStarGrid2D::get_default_compute_heuristic() const {
	return default_compute_heuristic;
}

void AStarGrid2D::set_default_estimate_heuristic(Heuristic p_heuristic) {
	FAIL_ENUM_INDEX((int)p_heuristic, (int)HEURISTIC_MAX);
	default_estimate_heuristic = p_heuristic;
}

AStarGrid2D::Heuristic AStarGrid2D::get_default_estimate_heuristic() const {
	return default_estimate_heuristic;
}

bool AStarGrid2D::is_in_bounds(int32_t p_x, int32_t p_y) const {
	// The far edges are exclusive: position 10 with size 3 accepts 10, 11 and 12, and an empty
	// region accepts nothing. The unchecked index helpers rely on this test having been made by
	// the public methods.
	return p_x >= region.position.x && int64_t(p_x) < int64_t(region.position.x) + region.size.x &&
		p_y >= region.position.y && int64_t(p_y) < int64_t(region.position.y) + region.size.y;
}

bool AStarGrid2D::is_in_boundsv(const Vector2i &p_id) const {
	return is_in_bounds(p_id.x, p_id.y);
}

bool AStarGrid2D::is_dirty() const {
	return dirty;
}

void AStarGrid2D::update() {
	if (!dirty) {
		return;
	}

	// The region was checked when set: these counts fit in 32 bits.
	const int32_t w = region.size.x;
	const int32_t h = region.size.y;
	const int32_t px = region.position.x;
	const int32_t py = region.position.y;

	// Emptying both arrays first makes the resize create every cell from its member defaults, so
	// no weight, score or stamp of an earlier build survives.
	points.reset();
	solid_mask.reset();
	solid_mask.resize(uint32_t((w + 2) * (h + 2)));
	// Everything starts solid and the loop below opens only the region's own cells, which leaves
	// the frame solid. A 3 by 2 region gets 5 * 4 = 20 flags, of which 6 are cleared.
	memset(solid_mask.ptr(), 1, solid_mask.size());
	points.resize(uint32_t(w * h));

	const Vector2 half = cell_size * 0.5;
	Point *point = points.ptr();
	for (int32_t y = py; y < py + h; y++) {
		// Skips the frame row above and the frame column to the left. With a width of 3, the first
		// row starts at index 1 * 5 + 1 = 6, matching _mask_index for the region's first cell.
		uint8_t *mask_row = &solid_mask[uint32_t((y - py + 1) * (w + 2) + 1)];
		for (int32_t x = px; x < px + w; x++) {
			point->id = Vector2i(x, y);
			// The isometric shapes step by half cells along both axes and add half a cell. With a
			// cell size of (64, 32) and no offset, cell (2, 1) lands at (128, 0) for the right
			// shape, at (64, 64) for the down shape and at (128, 32) for the square one. The id
			// sums are taken in 64 bits because x + y may leave the 32-bit range.
			switch (cell_shape) {
				case CELL_SHAPE_ISOMETRIC_RIGHT:
					point->position = offset + (Vector2(real_t(int64_t(x) + y), real_t(int64_t(y) - x)) * half + half);
					break;
				case CELL_SHAPE_ISOMETRIC_DOWN:
					point->position = offset + (Vector2(real_t(int64_t(x) - y), real_t(int64_t(x) + y)) * half + half);
					break;
				case CELL_SHAPE_SQUARE:
				case CELL_SHAPE_MAX:
					point->position = offset + cell_size * Vector2(real_t(x), real_t(y));
					break;
			}
			*mask_row++ = 0;
			point++;
		}
	}

	// The index helpers use these copies instead of `region`, which may already hold a newer value
	// while the grid is dirty.
	built_position = region.position;
	built_width = w;
	dirty = false;
}

void AStarGrid2D::clear() {
	// `dirty` stays as it was. On a grid that was up to date, the emptied region makes every id
	// out of bounds, and setting a non-empty region then asks for a rebuild.
	points.reset();
	solid_mask.reset();
	built_position = Vector2i();
	built_width = 0;
	region = Rect2i();
}

// ---- Cells ----

void AStarGrid2D::set_point_solid(const Vector2i &p_id, bool p_solid) {
	FAIL_IF_MSG(dirty, NOT_UPDATED_MESSAGE);
	FAIL_IF_MSG(!is_in_boundsv(p_id), vformat("Can't set if point is disabled. Point %s out of bounds %s.", p_id, String(region)));
	// Solidity lives in the mask alone, not in the cell, so the searches read one byte for each
	// probe.
	solid_mask[uint32_t(_mask_index(p_id.x, p_id.y))] = p_solid;
}

bool AStarGrid2D::is_point_solid(const Vector2i &p_id) const {
	FAIL_IF_V_MSG(dirty, false, NOT_UPDATED_MESSAGE);
	FAIL_IF_V_MSG(!is_in_boundsv(p_id), false, vformat("Can't get if point is disabled. Point %s out of bounds %s.", p_id, String(region)));
	return !_is_walkable(p_id.x, p_id.y);
}

void AStarGrid2D::set_point_weight_scale(const Vector2i &p_id, real_t p_weight_scale) {
	FAIL_IF_MSG(dirty, NOT_UPDATED_MESSAGE);
	FAIL_IF_MSG(!is_in_boundsv(p_id), vformat("Can't set point's weight scale. Point %s out of bounds %s.", p_id, String(region)));
	// Zero is accepted and makes entering the cell free. The weight multiplies step costs in
	// searches without jumping; searches with jumping ignore it.
	FAIL_IF_MSG(p_weight_scale < 0.0, vformat("Can't set point's weight scale less than 0.0: %f.", p_weight_scale));
	_get_point(p_id.x, p_id.y)->weight_scale = p_weight_scale;
}

real_t AStarGrid2D::get_point_weight_scale(const Vector2i &p_id) const {
	FAIL_IF_V_MSG(dirty, 0, NOT_UPDATED_MESSAGE);
	FAIL_IF_V_MSG(!is_in_boundsv(p_id), 0, vformat("Can't get point's weight scale. Point %s out of bounds %s.", p_id, String(region)));
	return _get_point(p_id.x, p_id.y)->weight_scale;
}

// The cells where p_rect overlaps p_region, as half-open ranges; empty ranges when none.
static void overlap_ranges(const Rect2i &p_region, const Rect2i &p_rect, int32_t &r_x_begin, int32_t &r_x_end, int32_t &r_y_begin, int32_t &r_y_end) {
	// For a region covering x from 0 up to 10, a rectangle at -5 with width 8 gives 0 to 3. A
	// rectangle at 20 with width 5 gives a begin of 20 and an end of 10, which is raised to 20
	// below so that the range is empty and not reversed.
	const int64_t x_begin = MAX(int64_t(p_region.position.x), int64_t(p_rect.position.x));
	const int64_t y_begin = MAX(int64_t(p_region.position.y), int64_t(p_rect.position.y));
	const int64_t x_end = MIN(int64_t(p_region.position.x) + p_region.size.x, int64_t(p_rect.position.x) + p_rect.size.x);
	const int64_t y_end = MIN(int64_t(p_region.position.y) + p_region.size.y, int64_t(p_rect.position.y) + p_rect.size.y);
	// Within the region's own range, so every bound fits in 32 bits.
	r_x_begin = int32_t(x_begin);
	r_y_begin = int32_t(y_begin);
	r_x_end = int32_t(MAX(x_end, x_begin));
	r_y_end = int32_t(MAX(y_end, y_begin));
}

void AStarGrid2D::fill_solid_region(const Rect2i &p_region, bool p_solid) {
	FAIL_IF_MSG(dirty, NOT_UPDATED_MESSAGE);
	int32_t x_begin, x_end, y_begin, y_end;
	overlap_ranges(region, p_region, x_begin, x_end, y_begin, y_end);
	// The clipped ranges hold only cells of the region, so this can't open a frame flag, which the
	// searches need to stay solid.
	for (int32_t y = y_begin; y < y_end; y++) {
		for (int32_t x = x_begin; x < x_end; x++) {
			solid_mask[uint32_t(_mask_index(x, y))] = p_solid;
		}
	}
}

void AStarGrid2D::fill_weight_scale_region(const Rect2i &p_region, real_t p_weight_scale) {
	FAIL_IF_MSG(dirty, NOT_UPDATED_MESSAGE);
	FAIL_IF_MSG(p_weight_scale < 0.0, vformat("Can't set point's weight scale less than 0.0: %f.", p_weight_scale));
	int32_t x_begin, x_end, y_begin, y_end;
	overlap_ranges(region, p_region, x_begin, x_end, y_begin, y_end);
	for (int32_t y = y_begin; y < y_end; y++) {
		for (int32_t x = x_begin; x < x_end; x++) {
			_get_point(x, y)->weight_scale = p_weight_scale;
		}
	}
}

Vector2 AStarGrid2D::get_point_position(const Vector2i &p_id) const {
	FAIL_IF_V_MSG(dirty, Vector2(), NOT_UPDATED_MESSAGE);
	FAIL_IF_V_MSG(!is_in_boundsv(p_id), Vector2(), vformat("Can't get point's position. Point %s out of bounds %s.", p_id, String(region)));
	return _get_point(p_id.x, p_id.y)->position;
}

Array AStarGrid2D::get_point_data_in_region(const Rect2i &p_region) const {
	FAIL_IF_V_MSG(dirty, TypedArray<Dictionary>(), NOT_UPDATED_MESSAGE);
	int32_t x_begin, x_end, y_begin, y_end;
	overlap_ranges(region, p_region, x_begin, x_end, y_begin, y_end);

	Array data;
	for (int32_t y = y_begin; y < y_end; y++) {
		for (int32_t x = x_begin; x < x_end; x++) {
			const Point *point = _get_point(x, y);
			Dictionary dict;
			dict["id"] = point->id;
			dict["position"] = point->position;
			dict["solid"] = !_is_walkable(x, y);
			dict["weight_scale"] = point->weight_scale;
			data.push_back(dict);
		}
	}
	return data;
}

// ---- Search ----

void AStarGrid2D::_get_nbors(Point *p_point, LocalVector<Point *> &r_nbors) {
	// The list is cleared and refilled for each expanded cell, so one buffer serves the whole
	// search. Straight neighbours come first, then the diagonals that the mode permits.
	r_nbors.clear();
	const int32_t x = p_point->id.x;
	const int32_t y = p_point->id.y;

	// The frame makes every probe here land on a flag: walkable means inside the region.
	const bool top = _is_walkable(x, y - 1);
	const bool right = _is_walkable(x + 1, y);
	const bool bottom = _is_walkable(x, y + 1);
	const bool left = _is_walkable(x - 1, y);
	if (top) {
		r_nbors.push_back(_get_point(x, y - 1));
	}
	if (right) {
		r_nbors.push_back(_get_point(x + 1, y));
	}
	if (bottom) {
		r_nbors.push_back(_get_point(x, y + 1));
	}
	if (left) {
		r_nbors.push_back(_get_point(x - 1, y));
	}

	// These say whether the corner may be passed; the diagonal cell itself is tested afterwards.
	// With the cell above solid and the right one open, the top-right move is allowed by the
	// at-least-one mode and refused by the no-obstacles mode.
	bool top_left = false;
	bool top_right = false;
	bool bottom_right = false;
	bool bottom_left = false;
	switch (diagonal_mode) {
		case DIAGONAL_MODE_ALWAYS:
			top_left = top_right = bottom_right = bottom_left = true;
			break;
		case DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE:
			top_left = top || left;
			top_right = top || right;
			bottom_right = right || bottom;
			bottom_left = bottom || left;
			break;
		case DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES:
			top_left = top && left;
			top_right = top && right;
			bottom_right = right && bottom;
			bottom_left = bottom && left;
			break;
		case DIAGONAL_MODE_NEVER:
		case DIAGONAL_MODE_MAX:
			break;
	}

	if (top_left && _is_walkable(x - 1, y - 1)) {
		r_nbors.push_back(_get_point(x - 1, y - 1));
	}
	if (top_right && _is_walkable(x + 1, y - 1)) {
		r_nbors.push_back(_get_point(x + 1, y - 1));
	}
	if (bottom_right && _is_walkable(x + 1, y + 1)) {
		r_nbors.push_back(_get_point(x + 1, y + 1));
	}
	if (bottom_left && _is_walkable(x - 1, y + 1)) {
		r_nbors.push_back(_get_point(x - 1, y + 1));
	}
}

AStarGrid2D::Point *AStarGrid2D::_forced_successor(int32_t p_x, int32_t p_y, int32_t p_dx, int32_t p_dy, bool p_inclusive) {
	// The scanned line starts at the cell or the one after it; the side lines start beside the
	// cell itself, so the inclusive form judges the opening between the cell before o and o.
	int32_t ox = p_inclusive ? p_x + p_dx : p_x;
	// Moving right from (3, 3), the inclusive form scans from (4, 3) and first compares (3, 2)
	// with (4, 2), so it stops at (4, 3), from where a straight step enters the opening. The plain
	// form started at (4, 3) first compares (4, 2) with (5, 2), so it stops one cell before the
	// opening, from where a diagonal step enters it.
	int32_t oy = p_inclusive ? p_y + p_dy : p_y;
	int32_t lx = p_x - p_dy;
	int32_t ly = p_y - p_dx;
	int32_t rx = p_x + p_dy;
	int32_t ry = p_y + p_dx;
	bool l = false;
	bool r = false;

	// No length limit is needed, because the solid frame ends the scan at the latest.
	while (_is_walkable(ox, oy)) {
		if (ox == end_point->id.x && oy == end_point->id.y) {
			return end_point;
		}
		// After the first pass `l` already holds the flag at this position, so an open side saves
		// a lookup; a solid one is simply read again.
		const bool l_prev = l || _is_walkable(lx, ly);
		const bool r_prev = r || _is_walkable(rx, ry);
		lx += p_dx;
		ly += p_dy;
		rx += p_dx;
		ry += p_dy;
		l = _is_walkable(lx, ly);
		r = _is_walkable(rx, ry);
		// Only a change from solid to open beside the line counts. A side that stays open all
		// along never stops the scan, and this is what lets a jump pass over open ground.
		if ((l && !l_prev) || (r && !r_prev)) {
			return _get_point(ox, oy);
		}
		ox += p_dx;
		oy += p_dy;
	}
	return nullptr;
}

AStarGrid2D::Point *AStarGrid2D::_jump(Point *p_from, Point *p_to) {
	// Follows the move from p_from to its neighbour p_to until a cell worth expanding turns up:
	// the end, or one where the route may have to turn. Null means that the run found none. The
	// direction comes from the difference of the two ids, so the cells must be adjacent and
	// distinct, as _get_nbors supplies them, and `_solve` must have set end_point.
	int32_t x = p_to->id.x;
	int32_t y = p_to->id.y;
	const int32_t dx = x - p_from->id.x;
	const int32_t dy = y - p_from->id.y;
	const Vector2i end = end_point->id;

	if (diagonal_mode == DIAGONAL_MODE_ALWAYS || diagonal_mode == DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE) {
		if (dx == 0 || dy == 0) {
			return _forced_successor(x, y, dx, dy);
		}
		while (_is_walkable(x, y)) {
			// _get_nbors checked this corner for the first step only; every further diagonal step
			// has to be checked here. A corner closed on both sides ends the run.
			if (diagonal_mode == DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE && !_is_walkable(x, y - dy) && !_is_walkable(x - dx, y)) {
				return nullptr;
			}
			if (x == end.x && y == end.y) {
				return end_point;
			}
			// Looks for a wall just beside the diagonal with an open cell behind it. Moving by (1,
			// 1) at (5, 5), that is (4, 5) solid with (4, 6) open, or (5, 4) solid with (6, 4)
			// open. The run must stop here, since the open cell is reached by turning at this one.
			if ((_is_walkable(x - dx, y + dy) && !_is_walkable(x - dx, y)) || (_is_walkable(x + dx, y - dy) && !_is_walkable(x, y - dy))) {
				return _get_point(x, y);
			}
			// The scans only tell whether a straight run from here leads somewhere. The diagonal
			// cell is returned, not the one found, because the turn happens here; expanding it
			// later repeats the straight jump and reaches the other cell.
			if (_forced_successor(x + dx, y, dx, 0) != nullptr || _forced_successor(x, y + dy, 0, dy) != nullptr) {
				return _get_point(x, y);
			}
			x += dx;
			y += dy;
		}
		return nullptr;
	}

	if (diagonal_mode == DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES) {
		if (dx == 0 || dy == 0) {
			// Starts at p_from and not at the neighbour, so that an opening right beside the first
			// step is seen. Corners can't be cut in this mode, so the stop must lie level with the
			// opening.
			return _forced_successor(p_from->id.x, p_from->id.y, dx, dy, true);
		}
		// Both cells flanking each diagonal step must be open, for the whole run and not just for
		// its first step.
		while (_is_walkable(x, y) && _is_walkable(x, y - dy) && _is_walkable(x - dx, y)) {
			if (x == end.x && y == end.y) {
				return end_point;
			}
			// The next diagonal step needs (x + dx, y) and (x, y + dy) open. In the cases tested
			// here it is blocked, so the cell is kept as a place to go around the obstacle.
			if ((_is_walkable(x + dx, y + dy) && !_is_walkable(x, y + dy)) || !_is_walkable(x + dx, y)) {
				return _get_point(x, y);
			}
			if (_forced_successor(x, y, dx, 0) != nullptr || _forced_successor(x, y, 0, dy) != nullptr) {
				return _get_point(x, y);
			}
			x += dx;
			y += dy;
		}
		return nullptr;
	}

	// DIAGONAL_MODE_NEVER: straight moves only.
	if (dy == 0) {
		return _forced_successor(p_from->id.x, p_from->id.y, dx, 0, true);
	}
	// Vertical runs also do the sideways searching: each row is scanned in both directions, and
	// the run stops where either scan finds something. Horizontal runs need no such scan and go
	// straight to _forced_successor.
	while (_is_walkable(x, y)) {
		if (x == end.x && y == end.y) {
			return end_point;
		}
		// Moving down at (5, 5), this stops when (4, 5) is open below a solid (4, 4), or likewise
		// on the right: the first row from which the side cell can be entered past the wall.
		if ((_is_walkable(x - 1, y) && !_is_walkable(x - 1, y - dy)) || (_is_walkable(x + 1, y) && !_is_walkable(x + 1, y - dy))) {
			return _get_point(x, y);
		}
		if (_forced_successor(x, y, 1, 0, true) != nullptr || _forced_successor(x, y, -1, 0, true) != nullptr) {
			return _get_point(x, y);
		}
		y += dy;
	}
	return nullptr;
}

bool AStarGrid2D::_solve(Point *p_begin, Point *p_end, bool p_allow_partial_path) {
	best_partial_point = nullptr;
	// A cell counts as closed only if its stamp equals this number, so marks of earlier searches
	// expire without a pass over the grid.
	search_stamp++;
	const uint64_t stamp = search_stamp;

	// Neighbours and jumps yield walkable cells only, so a solid end can't be reached and
	// searching would visit the whole reachable area in vain. With partial paths allowed, that
	// search is wanted for its nearest cell. The begin cell isn't tested for solidity.
	if (!_is_walkable(p_end->id.x, p_end->id.y) && !p_allow_partial_path) {
		return false;
	}

	LocalVector<Point *> open_list;
	LocalVector<Point *> nbors;

	p_begin->g_score = 0;
	p_begin->f_score = _estimate_cost(p_begin->id, p_end->id);
	p_begin->closest_g = 0;
	p_begin->closest_h = _estimate_cost(p_begin->id, p_end->id);
	open_list.push_back(p_begin);
	end_point = p_end;

	while (!open_list.is_empty()) {
		Point *p = open_list[0];

		// Keeps the cell with the smallest estimate to the end, and among equals the one with the
		// smaller cost from the begin. An estimate of 4 at cost 9 gives way to 4 at cost 7, but
		// not to 5 at cost 2.
		if (best_partial_point == nullptr || best_partial_point->closest_h > p->closest_h || (best_partial_point->closest_h >= p->closest_h && best_partial_point->closest_g > p->closest_g)) {
			best_partial_point = p;
		}

		// The search ends when the end cell heads the open list, not when it is first discovered,
		// so a cheaper route found in between can still replace the first one.
		if (p == p_end) {
			return true;
		}

		AStarOpenList<Point>::pop(open_list);
		p->closed_stamp = stamp;

		_get_nbors(p, nbors);
		for (Point *e : nbors) {
			real_t weight_scale = 1.0;
			if (jumping_enabled) {
				e = _jump(p, e);
				// Different neighbours may jump to the same cell, and a jump may land on one
				// already expanded, so the closed test comes after the jump.
				if (e == nullptr || e->closed_stamp == stamp) {
					continue;
				}
			} else {
				if (!_is_walkable(e->id.x, e->id.y) || e->closed_stamp == stamp) {
					continue;
				}
				weight_scale = e->weight_scale;
			}

			// The weight is that of the cell being entered. A Euclidean step from (2, 2) to (3, 3)
			// costs about 1.414, or 2.828 with a weight of 2. A jump covers several cells at once
			// and keeps the weight of 1.
			const real_t tentative_g_score = p->g_score + _compute_cost(p->id, e->id) * weight_scale;
			AStarOpenList<Point>::relax(open_list, stamp, p, e, tentative_g_score, [&](real_t p_g_score) { return p_g_score + _estimate_cost(e->id, p_end->id); });
		}
	}
	return false;
}

real_t AStarGrid2D::_estimate_cost(const Vector2i &p_from_id, const Vector2i &p_end_id) const {
	real_t cost = 0;
	// An implementation that answers decides the value, even when it is 0; the heuristic table is
	// used only when the call reports that there was none. `_compute_cost` follows the same rule.
	if (_nmvirtual__estimate_cost_call(p_from_id, p_end_id, cost)) {
		return cost;
	}
	return HEURISTICS[default_estimate_heuristic](p_from_id, p_end_id);
}

real_t AStarGrid2D::_compute_cost(const Vector2i &p_from_id, const Vector2i &p_to_id) const {
	real_t cost = 0;
	if (_nmvirtual__compute_cost_call(p_from_id, p_to_id, cost)) {
		return cost;
	}
	return HEURISTICS[default_compute_heuristic](p_from_id, p_to_id);
}

template <typename T, typename TValueOf>
Vector<T> AStarGrid2D::_find_path(Point *p_begin, Point *p_end, bool p_allow_partial_path, TValueOf p_value_of) {
	// Answered without a search, so a query from a cell to itself gives that one cell even if it
	// is solid.
	if (p_begin == p_end) {
		Vector<T> single;
		single.push_back(p_value_of(p_begin));
		return single;
	}
	Point *end = p_end;
	if (!_solve(p_begin, p_end, p_allow_partial_path)) {
		// A failed search gives an empty result unless partial paths are allowed; then the path is
		// traced to the best cell seen, which may be the begin cell itself.
		if (!p_allow_partial_path || best_partial_point == nullptr) {
			return Vector<T>();
		}
		end = best_partial_point;
	}
	return astar_trace_path<T>(p_begin, end, p_value_of);
}

Vector<Vector2> AStarGrid2D::get_point_path(const Vector2i &p_from_id, const Vector2i &p_to_id, bool p_allow_partial_path) {
	FAIL_IF_V_MSG(dirty, Vector<Vector2>(), NOT_UPDATED_MESSAGE);
	FAIL_IF_V_MSG(!is_in_boundsv(p_from_id), Vector<Vector2>(), vformat("Can't get id path. Point %s out of bounds %s.", p_from_id, String(region)));
	FAIL_IF_V_MSG(!is_in_boundsv(p_to_id), Vector<Vector2>(), vformat("Can't get id path. Point %s out of bounds %s.", p_to_id, String(region)));

	// Both path queries share _find_path and differ only in the value taken from each cell, so
	// they follow the same route under the same settings.
	return _find_path<Vector2>(_get_point(p_from_id.x, p_from_id.y), _get_point(p_to_id.x, p_to_id.y), p_allow_partial_path, [](const Point *p_point) { return p_point->position; });
}

Array AStarGrid2D::get_id_path(const Vector2i &p_from_id, const Vector2i &p_to_id, bool p_allow_partial_path) {
	FAIL_IF_V_MSG(dirty, TypedArray<Vector2i>(), NOT_UPDATED_MESSAGE);
	FAIL_IF_V_MSG(!is_in_boundsv(p_from_id), TypedArray<Vector2i>(), vformat("Can't get id path. Point %s out of bounds %s.", p_from_id, String(region)));
	FAIL_IF_V_MSG(!is_in_boundsv(p_to_id), TypedArray<Vector2i>(), vformat("Can't get id path. Point %s out of bounds %s.", p_to_id, String(region)));

	// The ids are collected in a typed vector first, then copied one by one into an Array already
	// resized to the final length.
	const Vector<Vector2i> ids = _find_path<Vector2i>(_get_point(p_from_id.x, p_from_id.y), _get_point(p_to_id.x, p_to_id.y), p_allow_partial_path, [](const Point *p_point) { return p_point->id; });
	Array path;
	path.resize(int(ids.size()));
	for (int i = 0; i < int(ids.size()); i++) {
		path[i] = ids[i];
	}
	return path;
}

AStarGrid2D::AStarGrid2D() {
}

AStarGrid2D::~AStarGrid2D() {
}

#undef FAIL_ENUM_INDEX
