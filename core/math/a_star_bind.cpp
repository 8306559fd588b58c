// The script-facing methods and property of the point-graph path finders. AStar3D and AStar2D
// bind the same names with their own vector types; only the place of the neighbour-filter pair
// in the registration order differs.

#include "core/math/a_star.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"

namespace {

// Kept apart from the rest so that its two bindings can be placed at either of two points in the
// sequence. Each class must reach it exactly once.
template <typename T>
void a_star_bind_neighbor_filter() {
	ClassDB::bind_method("set_neighbor_filter_enabled", &T::set_neighbor_filter_enabled);
	ClassDB::bind_method("is_neighbor_filter_enabled", &T::is_neighbor_filter_enabled);
}

// T supplies both the member functions and their vector types, so a method bound here has to exist
// under the same name in AStar3D and AStar2D. DEFVAL values fill parameters from the last one
// backwards, so adding a trailing parameter to a method shifts which one its default belongs to.
template <typename T>
void a_star_bind_graph(bool p_filter_after_ids) {
	ClassDB::bind_method("get_available_point_id", &T::get_available_point_id);
	ClassDB::bind_method("add_point", &T::add_point, DEFVAL(1.0));
	ClassDB::bind_method("get_point_position", &T::get_point_position);
	ClassDB::bind_method("set_point_position", &T::set_point_position);
	ClassDB::bind_method("get_point_weight_scale", &T::get_point_weight_scale);
	ClassDB::bind_method("set_point_weight_scale", &T::set_point_weight_scale);
	ClassDB::bind_method("remove_point", &T::remove_point);
	ClassDB::bind_method("has_point", &T::has_point);
	ClassDB::bind_method("get_point_connections", &T::get_point_connections);
	ClassDB::bind_method("get_point_ids", &T::get_point_ids);
	// This test and its opposite further down split on the same flag, so exactly one of them binds
	// the pair: here it lands between get_point_ids and set_point_disabled, there between
	// is_point_disabled and connect_points.
	if (p_filter_after_ids) {
		a_star_bind_neighbor_filter<T>();
	}
	ClassDB::bind_method("set_point_disabled", &T::set_point_disabled, DEFVAL(true));
	ClassDB::bind_method("is_point_disabled", &T::is_point_disabled);
	if (!p_filter_after_ids) {
		a_star_bind_neighbor_filter<T>();
	}
	ClassDB::bind_method("connect_points", &T::connect_points, DEFVAL(true));
	ClassDB::bind_method("disconnect_points", &T::disconnect_points, DEFVAL(true));
	ClassDB::bind_method("are_points_connected", &T::are_points_connected, DEFVAL(true));
	ClassDB::bind_method("get_point_count", &T::get_point_count);
	ClassDB::bind_method("get_point_capacity", &T::get_point_capacity);
	ClassDB::bind_method("reserve_space", &T::reserve_space);
	ClassDB::bind_method("clear", &T::clear);
	ClassDB::bind_method("get_closest_point", &T::get_closest_point, DEFVAL(false));
	ClassDB::bind_method("get_closest_position_in_segment", &T::get_closest_position_in_segment);
	ClassDB::bind_method("get_point_path", &T::get_point_path, DEFVAL(false));
	ClassDB::bind_method("get_id_path", &T::get_id_path, DEFVAL(false));

	// The property names its setter and getter as strings, so it comes last, when both are bound
	// whichever branch ran.
	ClassDB::add_property(T::get_class_static(), PropertyInfo(Variant::BOOL, "neighbor_filter_enabled"), "set_neighbor_filter_enabled", "is_neighbor_filter_enabled");
}

} // namespace

void AStar3D::_bind_methods() {
	a_star_bind_graph<AStar3D>(false);
}

void AStar2D::_bind_methods() {
	a_star_bind_graph<AStar2D>(true);
}

// These share their names with the current path queries and are told apart by signature, so
// extensions built against the older form can still look them up.
void AStar3D::_bind_compatibility_methods() {
	ClassDB::bind_compatibility_method("get_id_path", &AStar3D::_get_id_path_bind_compat_88047);
	ClassDB::bind_compatibility_method("get_point_path", &AStar3D::_get_point_path_bind_compat_88047);
}

void AStar2D::_bind_compatibility_methods() {
	ClassDB::bind_compatibility_method("get_id_path", &AStar2D::_get_id_path_bind_compat_88047);
	ClassDB::bind_compatibility_method("get_point_path", &AStar2D::_get_point_path_bind_compat_88047);
}
