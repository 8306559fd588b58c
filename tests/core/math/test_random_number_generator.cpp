/*
 * Checks RandomNumberGenerator from two sides: direct C++ calls, and the bound method names and
 * properties that go through ClassDB. Tests seed two generators alike, or save and restore a
 * state, and then compare the draws that follow. Seed and state are kept apart throughout: the
 * seed picks a sequence, the state is the position reached in it.
 */
#include "core/math/random_number_generator.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/variant/array.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<uint32_t> rng_draws(RandomNumberGenerator &p_rng, int p_count) {
	std::vector<uint32_t> out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(p_rng.randi());
	}
	return out;
}

TEST(RandomNumberGenerator, SameSeedSameSequenceAndStateRestores) {
	Ref<RandomNumberGenerator> a;
	a.instantiate();
	Ref<RandomNumberGenerator> b;
	b.instantiate();
	a->set_seed(12345);
	b->set_seed(12345);
	EXPECT_EQ(rng_draws(**a, 8), rng_draws(**b, 8));

	a->set_seed(99);
	b->set_seed(99);
	rng_draws(**a, 3);
	const uint64_t saved = a->get_state();
	const uint32_t fourth = a->randi();
	// One draw puts b at a different position from a, which has made four, so the match below can
	// only come from set_state.
	rng_draws(**b, 1);
	b->set_state(saved);
	EXPECT_EQ(b->randi(), fourth);
	EXPECT_EQ(b->get_seed(), 99u); // set_state leaves the seed alone.

	// Fresh generators start from time-based seeds, not the built-in one.
	EXPECT_NE(a->get_seed(), RandomPCG::BUILTIN_SEED);
}

TEST(RandomNumberGenerator, RangesAndWeights) {
	Ref<RandomNumberGenerator> rng;
	rng.instantiate();
	rng->set_seed(7);
	// Equal ends must not consume a draw, hence the state comparison around the call.
	const uint64_t before = rng->get_state();
	EXPECT_EQ(rng->randi_range(5, 5), 5);
	EXPECT_EQ(rng->get_state(), before);
	for (int i = 0; i < 200; i++) {
		const int v = rng->randi_range(10, 1);
		EXPECT_GE(v, 1);
		EXPECT_LE(v, 10);
		const float f = rng->randf_range(2.0f, -2.0f);
		EXPECT_GE(f, -2.0f);
		EXPECT_LE(f, 2.0f);
	}
	// For a unit deviation the mean of 4000 draws has a standard error of about 1 / sqrt(4000) =
	// 0.016, so 0.1 leaves wide room.
	double sum = 0;
	for (int i = 0; i < 4000; i++) {
		sum += rng->randfn();
	}
	EXPECT_NEAR(sum / 4000, 0.0, 0.1);

	Vector<float> weights;
	weights.push_back(0.0f);
	weights.push_back(1.0f);
	EXPECT_EQ(rng->rand_weighted(weights), 1);
	ErrorCapture ec;
	EXPECT_EQ(rng->rand_weighted(Vector<float>()), -1);
	EXPECT_EQ(ec.last().message, "Weights array is empty.");
}

TEST(RandomNumberGenerator, ScriptFacingMethodsAndProperties) {
	Ref<RandomNumberGenerator> rng;
	rng.instantiate();
	// Each entry gives a method name, its argument count and how many of those have defaults;
	// randfn's two defaults let callv pass an empty array below.
	expect_bound_method_counts("RandomNumberGenerator", {
		{ "set_seed", 1, 0 },
		{ "get_seed", 0, 0 },
		{ "set_state", 1, 0 },
		{ "get_state", 0, 0 },
		{ "randi", 0, 0 },
		{ "randf", 0, 0 },
		{ "randfn", 2, 2 },
		{ "randf_range", 2, 0 },
		{ "randi_range", 2, 0 },
		{ "rand_weighted", 1, 0 },
		{ "randomize", 0, 0 },
	});

	// The seed and state properties drive the same generator as the calls.
	rng->set("seed", 555);
	EXPECT_EQ(int64_t(rng->get("seed")), 555);
	const Variant state = rng->get("state");
	const int64_t first = rng->callv("randi", Array());
	rng->set("state", state);
	EXPECT_EQ(int64_t(rng->callv("randi", Array())), first);
	EXPECT_EQ(int64_t(rng->callv("randi_range", { 3, 3 })), 3);
	const double normal = rng->callv("randfn", Array());
	EXPECT_TRUE(std::isfinite(normal));
}

TEST(RandomNumberGenerator, DocumentedPropertyDefaultsAreZero) {
	// A fresh generator's seed and state are time-based; the registry states 0 for both
	// instead of reading them from an instance.
	Ref<RandomNumberGenerator> rng;
	rng.instantiate();
	ASSERT_NE(rng->get_seed(), 0u);
	for (const char *property : { "seed", "state" }) {
		bool valid = false;
		const Variant value = ClassDB::class_get_default_property_value("RandomNumberGenerator", property, &valid);
		EXPECT_TRUE(valid) << property;
		// The type is checked as well, since a value of another type, such as false, would also
		// convert to 0.
		EXPECT_EQ(value.get_type(), Variant::INT) << property;
		EXPECT_EQ(int64_t(value), 0) << property;
	}
}

} // namespace
