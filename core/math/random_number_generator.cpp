/*
 * Registers the generator's methods and its two properties with ClassDB so that scripts can reach
 * them; the draws themselves are inline in the header and forward to a RandomPCG. Methods are
 * bound first, and the properties then refer to their accessors by name, so a renamed accessor has
 * to change in both places.
 */
#include "core/math/random_number_generator.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"

void RandomNumberGenerator::_bind_methods() {
	ClassDB::bind_method("set_seed", &RandomNumberGenerator::set_seed);
	ClassDB::bind_method("get_seed", &RandomNumberGenerator::get_seed);
	ClassDB::bind_method("set_state", &RandomNumberGenerator::set_state);
	ClassDB::bind_method("get_state", &RandomNumberGenerator::get_state);
	ClassDB::bind_method("randi", &RandomNumberGenerator::randi);
	ClassDB::bind_method("randf", &RandomNumberGenerator::randf);
	// These defaults repeat the ones in the header's declaration and have to be kept in step by
	// hand.
	ClassDB::bind_method("randfn", &RandomNumberGenerator::randfn, DEFVAL(0.0), DEFVAL(1.0));
	ClassDB::bind_method("randf_range", &RandomNumberGenerator::randf_range);
	ClassDB::bind_method("randi_range", &RandomNumberGenerator::randi_range);
	ClassDB::bind_method("rand_weighted", &RandomNumberGenerator::rand_weighted);
	ClassDB::bind_method("randomize", &RandomNumberGenerator::randomize);

	const StringName self = get_class_static();
	// Seeding also rewrites the state, so code that restores both properties must assign `seed`
	// first and `state` after it.
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
	ClassDB::add_property(self, PropertyInfo(Variant::INT, "state"), "set_state", "get_state");
	// Fresh generators start from a time-based seed; the documented defaults are 0.
	ClassDB::set_property_default_value(self, "seed", 0);
	ClassDB::set_property_default_value(self, "state", 0);
}
