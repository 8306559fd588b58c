#include "core/math/polygon_clipper.h"

namespace PolygonClipper {

void PolyTreeD::clear() {
	for (PolyTreeD *c : children) {
		memdelete(c);
	}
	children.clear();
}

ClipperD::ClipperD(int p_precision) {
	(void)p_precision;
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

bool ClipperD::_execute(ClipType, FillRule, PathsD *r_closed, PolyTreeD *r_tree, PathsD *r_open) {
	if (r_closed) {
		r_closed->clear();
	}
	if (r_tree) {
		r_tree->clear();
	}
	if (r_open) {
		r_open->clear();
	}
	return false;
}

PathsD union_paths(const PathsD &, FillRule, int) {
	return PathsD();
}

PathsD inflate_paths(const PathsD &, double, JoinType, EndType, double, int, double) {
	return PathsD();
}

PathD simplify_path(const PathD &p_path, double, bool) {
	return p_path;
}

double area(const PathD &p_path) {
	(void)p_path;
	return 0.0;
}

} // namespace PolygonClipper
