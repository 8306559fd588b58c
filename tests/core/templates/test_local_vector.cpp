/*
 * Checks the growable array LocalVector: how its capacity grows, what removal and insertion do to
 * the order, and how long elements live. Contents are turned into a std::vector<int> by
 * local_vector_values or tracked_values and compared as a whole. Wrong indices given to remove_at,
 * remove_at_unordered and insert are reported and ignored, which ErrorCapture observes, while a
 * wrong index given to operator[] or an impossible reserve ends the program and needs
 * EXPECT_DEATH. LocalVectorTracked keeps one shared count, reset by the test that uses it.
 */
#include "core/templates/local_vector.h"

#include "core/os/os.h"

#include "tests/core/templates/container_test_utils.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live instances, so that every construction is matched by one destruction.
struct LocalVectorTracked {
	static inline int live = 0;
	// The default of -1 marks elements that resize constructed, apart from the pushed values,
	// which start at 0.
	int value = -1;

	LocalVectorTracked() { live++; }
	LocalVectorTracked(int p_value) :
			value(p_value) { live++; }
	LocalVectorTracked(const LocalVectorTracked &p_other) :
			value(p_other.value) { live++; }
	// A moved-from object still exists and stays counted until its destructor runs, so the new
	// object must add one here.
	LocalVectorTracked(LocalVectorTracked &&p_other) :
			value(p_other.value) { live++; }
	// Assignment works on two objects that already live, so it must leave the count alone.
	LocalVectorTracked &operator=(const LocalVectorTracked &) = default;
	LocalVectorTracked &operator=(LocalVectorTracked &&) = default;
	~LocalVectorTracked() { live--; }
	bool operator==(const LocalVectorTracked &p_other) const { return value == p_other.value; }
	bool operator<(const LocalVectorTracked &p_other) const { return value < p_other.value; }
};

// Reads through operator[], while tracked_values below uses the iterators, so both ways of access
// are exercised.
template <typename V>
std::vector<int> local_vector_values(const V &p_vector) {
	std::vector<int> out;
	for (uint32_t i = 0; i < p_vector.size(); i++) {
		out.push_back(int(p_vector[i]));
	}
	return out;
}

std::vector<int> tracked_values(const LocalVector<LocalVectorTracked> &p_vector) {
	std::vector<int> out;
	for (const LocalVectorTracked &t : p_vector) {
		out.push_back(t.value);
	}
	return out;
}

constexpr const char *LOCAL_VECTOR_FILE = "./core/templates/local_vector.h";

} // namespace

// A full vector grows to one and a half times its capacity with halves rounded up: 2, 3, 5 (from
// 4.5), 8 (from 7.5), 12. Going on with 18, 27 and 41, the 42nd element no longer fits and takes
// the capacity to 62.
TEST(LocalVector, PushBackGrowsByOneHalfFromTwo) {
	LocalVector<int> v;
	EXPECT_EQ(v.get_capacity(), 0u);
	EXPECT_EQ(v.ptr(), nullptr);
	std::vector<uint32_t> capacities;
	for (int i = 0; i < 10; i++) {
		v.push_back(i);
		// Records a capacity only when it differs from the last one, leaving one entry for each
		// growth step.
		if (capacities.empty() || capacities.back() != v.get_capacity()) {
			capacities.push_back(v.get_capacity());
		}
	}
	EXPECT_EQ(capacities, (std::vector<uint32_t>{ 2, 3, 5, 8, 12 }));
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

	for (int i = 10; i < 42; i++) {
		v.push_back(i);
	}
	EXPECT_EQ(v.get_capacity(), 62u); // ... 12, 18, 27, 41, 62
}

TEST(LocalVector, ReserveSetsTheCapacity) {
	struct Case {
		uint32_t wanted;
		uint32_t ordinary;
		uint32_t exact;
	};
	// An ordinary vector never allocates fewer than 2 slots, so a wish for 1 gives 2. With the
	// third template argument set to true the capacity is exactly what was asked for, and a wish
	// for 0 allocates nothing in either form.
	const Case cases[] = { { 0, 0, 0 }, { 1, 2, 1 }, { 2, 2, 2 }, { 100, 100, 100 } };
	for (const Case &c : cases) {
		LocalVector<int> ordinary;
		ordinary.reserve(c.wanted);
		EXPECT_EQ(ordinary.get_capacity(), c.ordinary) << c.wanted;
		LocalVector<int, uint32_t, true> exact;
		exact.reserve(c.wanted);
		EXPECT_EQ(exact.get_capacity(), c.exact) << c.wanted;
	}

	// Growth past the wanted size: one and a half times the old capacity when that is larger.
	LocalVector<int> v;
	v.reserve(10);
	// Half as much again as 10 is 15, which is more than the 11 wanted, so 15 wins; the exact
	// variant below stops at 11.
	v.reserve(11);
	EXPECT_EQ(v.get_capacity(), 15u);
	LocalVector<int, uint32_t, true> exact;
	exact.reserve(10);
	exact.reserve(11);
	EXPECT_EQ(exact.get_capacity(), 11u);
	exact.push_back(1);
	EXPECT_EQ(exact.get_capacity(), 11u);
}

TEST(LocalVector, ReserveNeverShrinksAndIsSilentWithoutVerbosePrinting) {
	LocalVector<int> v;
	v.reserve(8);
	for (int i = 0; i < 5; i++) {
		v.push_back(i);
	}
	ASSERT_EQ(v.get_capacity(), 8u);
	const int *block = v.ptr();
	ErrorCapture ec;
	// With 5 elements in 8 slots, 3 lies below the size and 6 between size and capacity. Both
	// calls must leave the block where it is, since pointers into it would otherwise dangle.
	v.reserve(3);
	v.reserve(6);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(v.get_capacity(), 8u);
	EXPECT_EQ(v.ptr(), block);
	EXPECT_EQ(v.size(), 5u);
}

TEST(LocalVector, ReserveBelowTheSizeWarnsWithVerbosePrinting) {
	OS os;
	// The warning depends on verbose printing, so this has to be set before reserve is called.
	os.set_verbose_stdout(true);
	LocalVector<int> v = { 1, 2, 3, 4, 5 };
	ErrorCapture ec;
	v.reserve(3);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "reserve() called with a capacity smaller than the current size. This is likely a mistake.");
	EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec.last().function, "reserve");
	EXPECT_EQ(ec.last().file, LOCAL_VECTOR_FILE);
	EXPECT_EQ(v.size(), 5u);
	// A request equal to the size is no mistake, so the count of reports stays at 1.
	v.reserve(5);
	EXPECT_EQ(ec.count(), 1u);
}

TEST(LocalVector, RemoveKeepsOrOvertakesTheOrder) {
	struct Case {
		bool unordered;
		uint32_t index;
		std::vector<int> expected;
	};
	// Ordered removal shifts the tail down, while unordered removal puts the last element into the
	// gap: without index 0, the values 1 2 3 4 become 2 3 4 or 4 2 3. Removing the last element
	// gives the same result either way.
	const Case cases[] = {
		{ false, 0, { 2, 3, 4 } },
		{ false, 1, { 1, 3, 4 } },
		{ false, 3, { 1, 2, 3 } },
		{ true, 0, { 4, 2, 3 } },
		{ true, 1, { 1, 4, 3 } },
		{ true, 3, { 1, 2, 3 } },
	};
	for (const Case &c : cases) {
		LocalVector<int> v = { 1, 2, 3, 4 };
		if (c.unordered) {
			v.remove_at_unordered(c.index);
		} else {
			v.remove_at(c.index);
		}
		EXPECT_EQ(local_vector_values(v), c.expected) << c.unordered << " " << c.index;
	}
}

TEST(LocalVector, OutOfRangeWritesReportAndChangeNothing) {
	LocalVector<int> v = { 1, 2, 3, 4 };
	ErrorCapture ec;

	v.remove_at(4);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_index = 4 is out of bounds (count = 4).");
	EXPECT_EQ(ec.last().function, "remove_at");
	EXPECT_EQ(ec.last().file, LOCAL_VECTOR_FILE);

	v.remove_at_unordered(uint32_t(-1));
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Index p_index = 4294967295 is out of bounds (count = 4).");
	EXPECT_EQ(ec.last().function, "remove_at_unordered");

	// Position 4 would be valid, as it equals the count and means append; that is why the bound
	// reported here is count + 1, while the removals above already refuse index 4.
	v.insert(5, 9);
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec.last().error, "Index p_pos = 5 is out of bounds (count + 1 = 5).");
	EXPECT_EQ(ec.last().function, "insert");
	EXPECT_EQ(ec.last().file, LOCAL_VECTOR_FILE);

	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 1, 2, 3, 4 }));
}

TEST(LocalVector, InsertShiftsTheTailUp) {
	LocalVector<int> v = { 1, 2, 3, 4 };
	v.insert(4, 5);
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 1, 2, 3, 4, 5 }));
	v.insert(0, 0);
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
	v.insert(3, 9);
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 0, 1, 2, 9, 3, 4, 5 }));

	LocalVector<int> empty;
	empty.insert(0, 7);
	EXPECT_EQ(local_vector_values(empty), (std::vector<int>{ 7 }));
}

TEST(LocalVector, FindAndEraseUseTheFirstMatch) {
	LocalVector<int> v = { 5, 1, 5, 2 };
	EXPECT_EQ(v.find(5), 0);
	// The second argument is the index where the search starts: from 1 the next 5 is at index 2,
	// and from 3 only the value 2 is left to look at.
	EXPECT_EQ(v.find(5, 1), 2);
	EXPECT_EQ(v.find(5, 3), -1);
	EXPECT_EQ(v.find(7), -1);
	EXPECT_TRUE(v.has(2));
	EXPECT_FALSE(v.has(9));

	ErrorCapture ec;
	v.erase(5);
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 1, 5, 2 }));
	// Erasing a value that is not present is no error and reports nothing.
	v.erase(9);
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 1, 5, 2 }));
	EXPECT_TRUE(ec.empty());
}

// Neither resize(0) nor clear gives memory back, so a vector that is refilled again and again does
// not reallocate; reset is the call that frees the block.
TEST(LocalVector, ClearAndShrinkingKeepTheBlock) {
	LocalVector<int> v = { 1, 2, 3, 4, 5 };
	int *block = v.ptr();
	const uint32_t capacity = v.get_capacity();
	v.resize(0);
	EXPECT_TRUE(v.is_empty());
	v.push_back(8);
	EXPECT_EQ(v.ptr(), block);
	EXPECT_EQ(v.get_capacity(), capacity);
	v.clear();
	EXPECT_EQ(v.ptr(), block);
	v.reset();
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_EQ(v.get_capacity(), 0u);
}

TEST(LocalVector, ResizeInitializedZeroesNewPlainElements) {
	LocalVector<int32_t> v;
	v.resize(5);
	for (uint32_t i = 0; i < 5; i++) {
		// Leaves sevens behind in the slots beyond the shrunken size, so the zeros expected at the
		// end prove that resize_initialized wrote them.
		v[i] = 7;
	}
	v.resize(2);
	v.resize_initialized(5);
	EXPECT_EQ(local_vector_values(v), (std::vector<int>{ 7, 7, 0, 0, 0 }));
}

// The contents start as three times -1 followed by 0 to 19, which makes 23. The two removals drop
// a -1 each, the second one moving 19 to the front; erase takes out the 5 and insert puts 100 at
// index 1. That leaves 21 elements beginning 19, 100, -1, 0, the four that resize(4) keeps.
TEST(LocalVector, ElementsAreConstructedAndDestroyedOnce) {
	LocalVectorTracked::live = 0;
	{
		LocalVector<LocalVectorTracked> v;
		v.resize(3);
		EXPECT_EQ(LocalVectorTracked::live, 3);
		EXPECT_EQ(tracked_values(v), (std::vector<int>{ -1, -1, -1 }));
		for (int i = 0; i < 20; i++) {
			v.push_back(LocalVectorTracked(i));
		}
		EXPECT_EQ(LocalVectorTracked::live, 23);
		v.remove_at(0);
		v.remove_at_unordered(0);
		v.erase(LocalVectorTracked(5));
		v.insert(1, LocalVectorTracked(100));
		EXPECT_EQ(LocalVectorTracked::live, 21);
		v.resize(4);
		EXPECT_EQ(LocalVectorTracked::live, 4);
		EXPECT_EQ(tracked_values(v), (std::vector<int>{ 19, 100, -1, 0 }));

		LocalVector<LocalVectorTracked> copy = v;
		EXPECT_EQ(LocalVectorTracked::live, 8);
		// The move adds no live elements: the count stays at 8, four in v and four in moved, and
		// copy is left empty.
		LocalVector<LocalVectorTracked> moved = std::move(copy);
		EXPECT_EQ(LocalVectorTracked::live, 8);
		EXPECT_TRUE(copy.is_empty());
		v.clear();
		EXPECT_EQ(LocalVectorTracked::live, 4);
	}
	EXPECT_EQ(LocalVectorTracked::live, 0);
}

TEST(LocalVector, CopiesAreIndependentAndKeepTheTargetCapacity) {
	LocalVector<std::string> a = { "a", "b", "c" };
	LocalVector<std::string> b;
	// The assigned content needs 3 slots and the target already has 50, so the assignment must
	// reuse that block.
	b.reserve(50);
	b.push_back("x");
	b = a;
	EXPECT_EQ(b.size(), 3u);
	EXPECT_EQ(b.get_capacity(), 50u);
	b[0] = "changed";
	EXPECT_EQ(a[0], "a");
	EXPECT_EQ(b[0], "changed");
	LocalVector<std::string> &b_itself = b; // Named, so that compilers see no mistake in the self-assignment.
	b = b_itself;
	EXPECT_EQ(b[2], "c");
}

TEST(LocalVector, PushBackOfOwnElementSurvivesGrowth) {
	LocalVector<std::string> v;
	v.push_back(std::string(100, 'x'));
	v.push_back(std::string(100, 'y'));
	// Makes sure that the next push_back has to grow; with a free slot the test would pass without
	// testing anything.
	ASSERT_EQ(v.size(), v.get_capacity());
	// The argument refers into the block that growth replaces, so its value must be secured before
	// the old block goes away. The insert below meets the same problem at 3 elements in 3 slots
	// and also shifts the element it refers to.
	v.push_back(v[0]);
	EXPECT_EQ(v[2], std::string(100, 'x'));
	v.insert(0, v[2]);
	EXPECT_EQ(v[0], std::string(100, 'x'));
	EXPECT_EQ(v.size(), 4u);
}

TEST(LocalVector, SortUsesTheElementOrderOrAComparator) {
	LocalVector<int> v;
	for (int i = 0; i < 100; i++) {
		// As 101 is prime, i * 37 modulo 101 gives 100 different values in scrambled order.
		v.push_back((i * 37) % 101);
	}
	v.sort();
	for (uint32_t i = 1; i < v.size(); i++) {
		EXPECT_LE(v[i - 1], v[i]);
	}
	struct Greater {
		bool operator()(int p_a, int p_b) const { return p_a > p_b; }
	};
	v.sort_custom<Greater>();
	for (uint32_t i = 1; i < v.size(); i++) {
		EXPECT_GE(v[i - 1], v[i]);
	}
	LocalVector<int> empty;
	empty.sort();
	EXPECT_TRUE(empty.is_empty());
}

TEST(LocalVectorDeathTest, ElementAccessOutOfRangeIsFatal) {
	LocalVector<int> v = { 1, 2, 3 };
	EXPECT_DEATH(v[3] = 0, "FATAL: Index p_index = 3 is out of bounds \\(count = 3\\)\\.");
	const LocalVector<int> &c = v;
	// The const overload of operator[] has its own check, and -1 as uint32_t is 4294967295, far
	// above the count.
	EXPECT_DEATH((void)c[uint32_t(-1)], "FATAL: Index p_index = 4294967295 is out of bounds \\(count = 3\\)\\.");
	LocalVector<int> empty;
	EXPECT_DEATH(empty[0] = 1, "FATAL: Index p_index = 0 is out of bounds \\(count = 0\\)\\.");
}

TEST(LocalVectorDeathTest, GrowthThatCannotBeRepresentedIsFatal) {
	// One element more than the count type holds must not wrap to an empty reserve.
	LocalVector<char, uint8_t> small;
	for (int i = 0; i < 255; i++) {
		small.push_back(char(i));
	}
	EXPECT_EQ(small.size(), 255u);
	// One and a half times 210 would be 315, which a uint8_t cannot hold, so the last growth stops
	// at 255.
	EXPECT_EQ(small.get_capacity(), 255u);
	EXPECT_DEATH(
			{
				ReportEcho echo;
				small.push_back('x');
			},
			"\\[reserve\\] FATAL: Condition \"!data\" is true\\. \\| Out of memory");
	// Cut down to uint8_t, 256 becomes 0, and reserve would then return as if it had nothing to
	// do.
	EXPECT_DEATH(
			{
				ReportEcho echo;
				small.reserve(256);
			},
			"\\[reserve\\] FATAL: Condition \"!data\" is true\\. \\| Out of memory");

	// Capacity times element size beyond the address space.
	struct Huge {
		char bytes[size_t(1) << 40];
	};
	// 2^24 elements of 2^40 bytes each make 2^64 bytes, which wraps to 0 in a 64-bit size_t. The
	// product must be caught before it reaches the allocation, or a tiny block would pass for a
	// huge one.
	LocalVector<Huge> huge;
	EXPECT_DEATH(
			{
				ReportEcho echo;
				huge.reserve(uint32_t(1) << 24);
			},
			"\\[reserve\\] FATAL: Condition \"!data\" is true\\. \\| Out of memory");
}
