// The script-facing methods and properties of the grid path finder.

#include "core/math/a_star_grid_2d.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"

// Registers the methods under the string names that scripts call, then builds properties from
// those names. A property refers to its setter and getter by string, so renaming an accessor in
// its bind call means renaming it in add_property too; the compiler cannot notice a mismatch. The
// methods come first so that the accessor names exist when the properties are added.
void AStarGrid2D::_bind_methods() {
	ClassDB::bind_method("set_region", &AStarGrid2D::set_region);
	ClassDB::bind_method("get_region", &AStarGrid2D::get_region);
	ClassDB::bind_method("set_size", &AStarGrid2D::set_size);
	ClassDB::bind_method("get_size", &AStarGrid2D::get_size);
	ClassDB::bind_method("set_offset", &AStarGrid2D::set_offset);
	ClassDB::bind_method("get_offset", &AStarGrid2D::get_offset);
	ClassDB::bind_method("set_cell_size", &AStarGrid2D::set_cell_size);
	ClassDB::bind_method("get_cell_size", &AStarGrid2D::get_cell_size);
	ClassDB::bind_method("set_cell_shape", &AStarGrid2D::set_cell_shape);
	ClassDB::bind_method("get_cell_shape", &AStarGrid2D::get_cell_shape);
	ClassDB::bind_method("is_in_bounds", &AStarGrid2D::is_in_bounds);
	ClassDB::bind_method("is_in_boundsv", &AStarGrid2D::is_in_boundsv);
	ClassDB::bind_method("is_dirty", &AStarGrid2D::is_dirty);
	ClassDB::bind_method("update", &AStarGrid2D::update);
	ClassDB::bind_method("set_jumping_enabled", &AStarGrid2D::set_jumping_enabled);
	ClassDB::bind_method("is_jumping_enabled", &AStarGrid2D::is_jumping_enabled);
	ClassDB::bind_method("set_diagonal_mode", &AStarGrid2D::set_diagonal_mode);
	ClassDB::bind_method("get_diagonal_mode", &AStarGrid2D::get_diagonal_mode);
	ClassDB::bind_method("set_default_compute_heuristic", &AStarGrid2D::set_default_compute_heuristic);
	ClassDB::bind_method("get_default_compute_heuristic", &AStarGrid2D::get_default_compute_heuristic);
	ClassDB::bind_method("set_default_estimate_heuristic", &AStarGrid2D::set_default_estimate_heuristic);
	ClassDB::bind_method("get_default_estimate_heuristic", &AStarGrid2D::get_default_estimate_heuristic);
	// The default fills the last parameter, so a script that passes only the point gets true; the
	// opposite needs an explicit false.
	ClassDB::bind_method("set_point_solid", &AStarGrid2D::set_point_solid, DEFVAL(true));
	ClassDB::bind_method("is_point_solid", &AStarGrid2D::is_point_solid);
	ClassDB::bind_method("set_point_weight_scale", &AStarGrid2D::set_point_weight_scale);
	ClassDB::bind_method("get_point_weight_scale", &AStarGrid2D::get_point_weight_scale);
	ClassDB::bind_method("fill_solid_region", &AStarGrid2D::fill_solid_region, DEFVAL(true));
	ClassDB::bind_method("fill_weight_scale_region", &AStarGrid2D::fill_weight_scale_region);
	ClassDB::bind_method("clear", &AStarGrid2D::clear);
	ClassDB::bind_method("get_point_position", &AStarGrid2D::get_point_position);
	ClassDB::bind_method("get_point_data_in_region", &AStarGrid2D::get_point_data_in_region);
	// Leaving out the last argument passes false, the same value the two-argument compatibility
	// versions below hand on. The two must stay in step, or old and new callers would get
	// different paths.
	ClassDB::bind_method("get_point_path", &AStarGrid2D::get_point_path, DEFVAL(false));
	ClassDB::bind_method("get_id_path", &AStarGrid2D::get_id_path, DEFVAL(false));

	const StringName self = get_class_static();
	// Shared by the compute and estimate properties, which choose from the same set. An enum hint
	// without explicit numbers counts its labels from zero, so the label order has to follow the
	// values of the enum; Octile, the third label, stores 2.
	const String heuristics = "Euclidean,Manhattan,Octile,Chebyshev";
	ClassDB::add_property(self, PropertyInfo(Variant::RECT2I, "region"), "set_region", "get_region");
	ClassDB::add_property(self, PropertyInfo(Variant::VECTOR2I, "size"), "set_size", "get_size");
	ClassDB::add_property(self, PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ClassDB::add_property(self, PropertyInfo(Variant::VECTOR2, "cell_size"), "set_cell_size", "get_cell_size");
	// The property itself is a plain integer and the labels only name its values: Square is 0,
	// IsometricRight 1 and IsometricDown 2. Reordering this text would silently change what a
	// stored number is shown as.
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "cell_shape", PROPERTY_HINT_ENUM, "Square,IsometricRight,IsometricDown"), "set_cell_shape", "get_cell_shape");
	ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "jumping_enabled"), "set_jumping_enabled", "is_jumping_enabled");
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "default_compute_heuristic", PROPERTY_HINT_ENUM, heuristics), "set_default_compute_heuristic", "get_default_compute_heuristic");
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "default_estimate_heuristic", PROPERTY_HINT_ENUM, heuristics), "set_default_estimate_heuristic", "get_default_estimate_heuristic");
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "diagonal_mode", PROPERTY_HINT_ENUM, "Always,Never,At Least One Walkable,Only If No Obstacles"), "set_diagonal_mode", "get_diagonal_mode");

	// Gives scripts the enum values by name. The _MAX entries are exposed as well, though the
	// hints above have no label for them.
	BIND_ENUM_CONSTANT(HEURISTIC_EUCLIDEAN);
	BIND_ENUM_CONSTANT(HEURISTIC_MANHATTAN);
	BIND_ENUM_CONSTANT(HEURISTIC_OCTILE);
	BIND_ENUM_CONSTANT(HEURISTIC_CHEBYSHEV);
	BIND_ENUM_CONSTANT(HEURISTIC_MAX);
	BIND_ENUM_CONSTANT(DIAGONAL_MODE_ALWAYS);
	BIND_ENUM_CONSTANT(DIAGONAL_MODE_NEVER);
	BIND_ENUM_CONSTANT(DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE);
	BIND_ENUM_CONSTANT(DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES);
	BIND_ENUM_CONSTANT(DIAGONAL_MODE_MAX);
	BIND_ENUM_CONSTANT(CELL_SHAPE_SQUARE);
	BIND_ENUM_CONSTANT(CELL_SHAPE_ISOMETRIC_RIGHT);
	BIND_ENUM_CONSTANT(CELL_SHAPE_ISOMETRIC_DOWN);
	BIND_ENUM_CONSTANT(CELL_SHAPE_MAX);
}

// Keeps the two-argument signature callable by passing the default bound above for the third
// argument.
Vector<Vector2> AStarGrid2D::_get_point_path_bind_compat_88047(const Vector2i &p_from_id, const Vector2i &p_to_id) {
	return get_point_path(p_from_id, p_to_id, false);
}

Array AStarGrid2D::_get_id_path_bind_compat_88047(const Vector2i &p_from_id, const Vector2i &p_to_id) {
	return get_id_path(p_from_id, p_to_id, false);
}

// Registers the two-argument signatures under the same public names as the current methods, so
// callers that ask for the older form are still served. Changing a parameter list here would stop
// it from matching those callers.
void AStarGrid2D::_bind_compatibility_methods() {
	ClassDB::bind_compatibility_method("get_id_path", &AStarGrid2D::_get_id_path_bind_compat_88047);
	ClassDB::bind_compatibility_method("get_point_path", &AStarGrid2D::_get_point_path_bind_compat_88047);
}
