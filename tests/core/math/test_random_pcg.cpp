/*
 * Pins RandomPCG to exact numbers: raw draws, floats, doubles, bounded and normal values, weighted
 * picks, and the Math functions that share one default generator. Many tests start two generators
 * at the same point and compare their draws or states, which also shows how many raw draws an
 * operation consumes. That count matters because one draw more or less shifts the values that
 * follow. The randomize tests depend on whether an OS object exists at that moment, and the Math
 * tests seed the shared generator or read its state first.
 */
#include "core/math/random_pcg.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/templates/vector.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

Vector<float> weights_of(std::initializer_list<float> p_weights) {
	Vector<float> weights;
	for (float w : p_weights) {
		weights.push_back(w);
	}
	return weights;
}

// An OS whose clocks stand still at the given readings.
class FixedClockOS : public OS {
public:
	double unix_time = 0;
	uint64_t ticks_usec = 0;

	double get_unix_time() const override { return unix_time; }
	uint64_t get_ticks_usec() const override { return ticks_usec; }
};

} // namespace

// Reference values from an independent implementation of the published PCG32 generator.
TEST(RandomPCG, BuiltinSeedSequence) {
	RandomPCG rng;
	EXPECT_EQ(rng.get_seed(), RandomPCG::BUILTIN_SEED);
	const uint32_t expected[] = { 3161026589U, 2668139190U, 4134715227U, 4204663500U, 1099556929U };
	for (uint32_t value : expected) {
		EXPECT_EQ(rng.rand(), value);
	}
	// Equal outputs alone would not prove an equal position, so the 64-bit state after exactly
	// five draws is checked as well.
	EXPECT_EQ(rng.get_state(), 0xfaf00ba2fa29fbd0ULL);
}

TEST(RandomPCG, SeededSequencesRepeat) {
	struct Case {
		uint64_t seed;
		uint32_t expected[5];
	};
	const Case cases[] = {
		{ 0, { 881477183U, 1327520283U, 692503688U, 2153658078U, 2046399657U } },
		{ 12345, { 1321476956U, 17539747U, 3348728241U, 2863338820U, 85463406U } },
	};
	for (const Case &c : cases) {
		RandomPCG constructed(c.seed);
		RandomPCG reseeded;
		// The extra draw moves the generator off its start, so seed() has to reset the position
		// and not just store the number.
		reseeded.rand();
		reseeded.seed(c.seed);
		EXPECT_EQ(reseeded.get_seed(), c.seed);
		for (uint32_t value : c.expected) {
			EXPECT_EQ(constructed.rand(), value) << c.seed;
			EXPECT_EQ(reseeded.rand(), value) << c.seed;
		}
	}
	// The published test vector of the stream selector 54 with the seed 42.
	RandomPCG stream(42, 54);
	EXPECT_EQ(stream.rand(), 0xa15c02b7U);
	EXPECT_EQ(stream.rand(), 0x7b47f409U);
	stream.seed(42); // Reseeding keeps the stream.
	EXPECT_EQ(stream.rand(), 0xa15c02b7U);
}

TEST(RandomPCG, StateRoundTripReproducesTheContinuation) {
	RandomPCG rng(7);
	rng.rand();
	const uint64_t saved = rng.get_state();
	const uint32_t a = rng.rand();
	const uint32_t b = rng.rand();
	rng.rand();
	rng.set_state(saved);
	EXPECT_EQ(rng.rand(), a);
	EXPECT_EQ(rng.rand(), b);
	EXPECT_EQ(rng.get_seed(), 7u); // The seed is not the position.
}

TEST(RandomPCG, UniformFloatsAndDoubles) {
	RandomPCG floats(0);
	const float expected_floats[] = { 0.20227184891700745f, 0.1253594011068344f, 0.3585808575153351f, 0.16886615753173828f };
	for (float value : expected_floats) {
		EXPECT_EQ(floats.randf(), value);
	}
	// Three floats at two draws each and two doubles at three both use up six, so the fourth float
	// and the third double start at the same draw and agree to about float precision, 0.168866.
	RandomPCG doubles(0);
	const double expected_doubles[] = { 0.20227185049799948, 0.9764645494793452, 0.1688661585774036, 0.8729405682403838 };
	for (double value : expected_doubles) {
		EXPECT_EQ(doubles.randd(), value);
	}
	// A float draw takes two values, a double draw three.
	RandomPCG counted(0);
	RandomPCG reference(0);
	counted.randf();
	counted.randd();
	for (int i = 0; i < 5; i++) {
		reference.rand();
	}
	EXPECT_EQ(counted.get_state(), reference.get_state());
	RandomPCG ranged(0);
	EXPECT_EQ(ranged.random(10.0, 20.0), 10.0 * 0.20227185049799948 + 10.0);
	RandomPCG many(99);
	for (int i = 0; i < 1000; i++) {
		const float f = many.randf();
		const double d = many.randd();
		ASSERT_TRUE(f >= 0.0f && f <= 1.0f);
		ASSERT_TRUE(d >= 0.0 && d <= 1.0);
	}
}

TEST(RandomPCG, BoundedDraws) {
	RandomPCG rng;
	// The first five are the builtin draws modulo 10: 3161026589 gives 9 and 2668139190 gives 0.
	const uint32_t expected[] = { 9, 0, 7, 0, 9, 2, 8, 3 };
	for (uint32_t value : expected) {
		EXPECT_EQ(rng.rand(10), value);
	}
}

TEST(RandomPCG, IntegerRanges) {
	RandomPCG rng;
	// Inclusive, in either order: min(from, to) + rand(span + 1).
	const int expected[] = { 10, 1, 8, 1, 10, 3, 9, 4 };
	for (int value : expected) {
		EXPECT_EQ(rng.random(10, 1), value);
	}
	// Equal ends draw nothing.
	const uint64_t state = rng.get_state();
	EXPECT_EQ(rng.random(5, 5), 5);
	EXPECT_EQ(rng.get_state(), state);
	// The whole 32-bit range takes one full draw.
	RandomPCG full;
	RandomPCG raw;
	for (int i = 0; i < 4; i++) {
		// The span plus one is 2^32, which does not fit in 32 bits and so cannot serve as a bound.
		// The expected value adds in uint32_t, where wrapping is defined: 3161026589 + 2147483648
		// becomes 1013542941.
		EXPECT_EQ(full.random(INT32_MIN, INT32_MAX), int32_t(uint32_t(INT32_MIN) + raw.rand()));
	}
	RandomPCG wide;
	for (int i = 0; i < 200; i++) {
		// One short of the full range: span + 1 is 4294967295, the largest bound that fits in 32
		// bits. INT32_MIN is the one int outside the range, so the lower check is enough.
		const int value = wide.random(-2147483647, 2147483647);
		ASSERT_TRUE(value >= -2147483647);
	}
}

TEST(RandomPCG, NormalDraws) {
	RandomPCG rng(0);
	// The first two doubles of seed 0. The Box-Muller formula turns them into about 1.7683, and 3
	// + 2 * 1.7683 is about 6.5366.
	const double u1 = 0.20227185049799948;
	const double u2 = 0.9764645494793452;
	const double expected = 3.0 + 2.0 * (std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2));
	EXPECT_EQ(rng.randfn(3.0, 2.0), expected);

	RandomPCG frng(0);
	const float fu1 = 0.20227184891700745f;
	const float fu2 = 0.1253594011068344f;
	// The float form takes log and cos in float but the root and the product in double, and rounds
	// to float at the end; the exact comparison depends on that mix.
	const double radius = std::sqrt(-2.0 * double(std::log(fu1)));
	const double turn = double(std::cos(6.2831855f * fu2));
	EXPECT_EQ(frng.randfn(1.0f, 0.5f), float(1.0 + 0.5 * (radius * turn)));

	RandomPCG spread(5);
	double sum = 0;
	for (int i = 0; i < 4000; i++) {
		const double v = spread.randfn(10.0, 1.0);
		ASSERT_TRUE(std::isfinite(v));
		sum += v;
	}
	EXPECT_NEAR(sum / 4000, 10.0, 0.1);
}

TEST(RandomPCG, WeightedPick) {
	RandomPCG rng(3);
	for (int i = 0; i < 50; i++) {
		ASSERT_EQ(rng.rand_weighted(weights_of({ 0, 0, 1 })), 2);
	}
	// No positive weight: -1 after one uniform draw.
	RandomPCG zeros(3);
	RandomPCG reference(3);
	EXPECT_EQ(zeros.rand_weighted(weights_of({ 0, 0 })), -1);
	reference.randf();
	EXPECT_EQ(zeros.get_state(), reference.get_state());
	// Negative weights are never picked when the draw runs past the end.
	RandomPCG mixed(4);
	for (int i = 0; i < 50; i++) {
		const int64_t pick = mixed.rand_weighted(weights_of({ -1, 2, 0 }));
		ASSERT_TRUE(pick == 0 || pick == 1);
	}
	// Picks follow the weights.
	RandomPCG counted(11);
	// The pick indexes hits directly, so it must be 0 or 1; two positive weights rule out -1. The
	// expected share of index 1 is 3 / (1 + 3) = 0.75.
	int hits[2] = {};
	for (int i = 0; i < 4000; i++) {
		hits[counted.rand_weighted(weights_of({ 1, 3 }))]++;
	}
	EXPECT_NEAR(hits[1] / 4000.0, 0.75, 0.03);
}

TEST(RandomPCG, WeightedPickOfNothingReports) {
	RandomPCG rng;
	const uint64_t state = rng.get_state();
	ErrorCapture ec;
	EXPECT_EQ(rng.rand_weighted(Vector<float>()), -1);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "rand_weighted");
	EXPECT_EQ(ec.last().error, "Condition \"p_weights.is_empty()\" is true. Returning: -1");
	EXPECT_EQ(ec.last().message, "Weights array is empty.");
	EXPECT_EQ(ec.last().type, ERR_HANDLER_ERROR);
	EXPECT_EQ(rng.get_state(), state);
}

TEST(RandomPCG, RandomizeSeedsFromTheClocksAndTheState) {
	FixedClockOS os;
	os.unix_time = 1000.75;
	os.ticks_usec = 234;
	RandomPCG rng(0, 54);
	rng.rand();
	const uint64_t state = rng.get_state();
	rng.randomize();
	// 1234 is the whole seconds, 1000 from 1000.75, plus the 234 ticks. The state has to be read
	// before randomize() replaces it, and the product wraps modulo 2^64.
	const uint64_t expected_seed = 1234 * state + RandomPCG::BUILTIN_INCREMENT;
	EXPECT_EQ(rng.get_seed(), expected_seed);
	RandomPCG same_stream(expected_seed, 54);
	EXPECT_EQ(rng.rand(), same_stream.rand());
}

TEST(RandomPCG, RandomizeWorksWithoutAnOS) {
	ASSERT_EQ(OS::get_singleton(), nullptr);
	RandomPCG rng;
	rng.randomize();
	EXPECT_NE(rng.get_seed(), RandomPCG::BUILTIN_SEED);
}

TEST(MathRandom, GlobalFunctionsUseTheDefaultGenerator) {
	Math::seed(0);
	EXPECT_EQ(Math::default_rand.get_seed(), 0u);
	EXPECT_EQ(Math::rand(), 881477183U);
	Math::seed(0);
	RandomPCG reference(0);
	// Both sides must make these calls in the same order, since different kinds of draw move the
	// generator by different amounts.
	EXPECT_EQ(Math::random(1.0, 2.0), reference.random(1.0, 2.0));
	EXPECT_EQ(Math::random(1.0f, 2.0f), reference.random(1.0f, 2.0f));
	EXPECT_EQ(Math::random(-3, 3), reference.random(-3, 3));
	EXPECT_EQ(Math::randfn(0.0, 1.0), reference.randfn(0.0, 1.0));
	Math::randomize();
	EXPECT_NE(Math::default_rand.get_seed(), 0u);
}

TEST(MathRandom, RandFromSeedLeavesTheSeedAndTheDefaultGenerator) {
	const uint64_t default_state = Math::default_rand.get_state();
	uint64_t seed = 12345;
	// The seed is passed by pointer yet stays unchanged, so a repeated call returns the same first
	// value of seed 12345.
	EXPECT_EQ(Math::rand_from_seed(&seed), 1321476956U);
	EXPECT_EQ(seed, 12345u);
	EXPECT_EQ(Math::rand_from_seed(&seed), 1321476956U);
	EXPECT_EQ(Math::default_rand.get_state(), default_state);
}
