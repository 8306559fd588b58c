// Fuzzes the polygon clipper: paths built from the bytes (small coordinates, so that paths cross
// and touch often, plus the odd huge, NaN or infinite value) go through every boolean operation
// with both fill rules, the tree form, offsetting with every join and end type, the union helper
// and simplification. Nothing may crash or hang, results must be finite, and the tree must hold
// the same rings as the flat result.

#include "core/math/polygon_clipper.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace PolygonClipper;

namespace {

double coordinate(FuzzReader &r_reader) {
	const uint8_t b = r_reader.next();
	switch (b) {
		case 0xff:
			return NAN;
		case 0xfe:
			return INFINITY;
		case 0xfd:
			return 1e13;
		case 0xfc:
			return -3e7;
		default:
			// A 16 x 16 grid in quarter steps, with a fine sub-step from the next byte now and then.
			return double(b & 0x3f) * 0.25 + ((b & 0x40) ? double(r_reader.next()) / 4096.0 : 0.0);
	}
}

PathsD read_paths(FuzzReader &r_reader) {
	PathsD paths;
	const int path_count = r_reader.next() % 4;
	for (int i = 0; i < path_count && !r_reader.done(); i++) {
		PathD path;
		const int point_count = r_reader.next() % 24;
		for (int k = 0; k < point_count && !r_reader.done(); k++) {
			PointD p;
			p.x = coordinate(r_reader);
			p.y = coordinate(r_reader);
			path.push_back(p);
		}
		paths.push_back(path);
	}
	return paths;
}

void check_finite(const PathsD &p_paths) {
	for (const PathD &path : p_paths) {
		for (const PointD &p : path) {
			if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
				abort();
			}
		}
	}
}

uint32_t count_tree(const PolyTreeD &p_root) {
	uint32_t count = 0;
	const PolyTreeD *stack[4096];
	uint32_t top = 0;
	stack[top++] = &p_root;
	while (top > 0) {
		const PolyTreeD *node = stack[--top];
		for (uint32_t i = 0; i < node->child_count(); i++) {
			count++;
			const PolyTreeD &child = node->child(i);
			if (child.is_hole() != (area(child.polygon()) < 0)) {
				abort();
			}
			if (top < 4096) {
				stack[top++] = &child;
			}
		}
	}
	return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1024) {
		return 0;
	}
	FuzzReader reader{ p_data, p_size };
	const uint8_t flags = reader.next();
	const int precision = int(reader.next() % 9) - 2;
	const PathsD subjects = read_paths(reader);
	const PathsD clips = read_paths(reader);
	const PathsD open_subjects = read_paths(reader);

	for (int type = 0; type < 4; type++) {
		for (int fill = 0; fill < 2; fill++) {
			ClipperD clipper(precision);
			clipper.set_preserve_collinear(flags & 1);
			clipper.add_subject(subjects);
			clipper.add_clip(clips);
			clipper.add_open_subject(open_subjects);
			PathsD closed, open;
			const bool ok = clipper.execute(ClipType(type), FillRule(fill), closed, open);
			if (!ok && (!closed.is_empty() || !open.is_empty())) {
				abort();
			}
			check_finite(closed);
			check_finite(open);
			PolyTreeD tree;
			PathsD tree_open;
			if (clipper.execute(ClipType(type), FillRule(fill), tree, tree_open) != ok) {
				abort();
			}
			if (count_tree(tree) != closed.size() || tree_open.size() != open.size()) {
				abort();
			}
			for (const PathD &ring : closed) {
				if (area(ring) == 0) {
					abort();
				}
			}
		}
	}

	const double delta = double(int(reader.next()) - 128) / 32.0;
	const JoinType join = JoinType(reader.next() % 3);
	const EndType end = EndType(reader.next() % 5);
	const double miter = 1.0 + double(reader.next() % 8);
	const double arc = (flags & 2) ? 0.0 : double(reader.next()) * 100.0;
	check_finite(inflate_paths(subjects, delta, join, end, miter, precision, arc));
	check_finite(union_paths(subjects, FillRule((flags >> 2) & 1), precision));
	for (const PathD &path : subjects) {
		const PathD simple = simplify_path(path, double(flags >> 3) / 8.0, flags & 1);
		if (simple.size() > path.size()) {
			abort();
		}
	}
	return 0;
}
