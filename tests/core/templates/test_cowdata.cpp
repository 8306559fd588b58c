/*
 * Checks CowData, a one-pointer handle to a block that copies share until one of them is written
 * or resized. A sharing handle then forks, taking a block of its own, while a sole owner keeps its
 * block as long as the byte size stays within the same power-of-two capacity. The tests compare
 * ptr() to tell the two apart, log constructor and destructor calls to follow element lifetimes,
 * and read failure reports through ErrorCapture. When memory runs out, a sole owner keeps its
 * contents, but a forking handle ends up empty and the other holders are untouched.
 */
#include "core/templates/cowdata.h"

#include "tests/core/templates/address_space_cap.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An element with a constructor and destructor that logs what happens to it.
struct CowTracked {
	// Shared by all instances. Building a handle from a list logs copies and destroyed
	// temporaries, so tests clear the log again just before the step they examine.
	static inline std::vector<std::string> log;
	int value = -1;

	CowTracked() { log.push_back("ctor"); }
	// Logs nothing, so building a test value adds no entry; a value of -1 marks an element made by
	// the default constructor instead.
	explicit CowTracked(int p_value) :
			value(p_value) {}
	CowTracked(const CowTracked &p_other) :
			value(p_other.value) { log.push_back("copy " + std::to_string(value)); }
	CowTracked &operator=(const CowTracked &p_other) = default;
	~CowTracked() { log.push_back("dtor " + std::to_string(value)); }
};

// A type whose default value is not all-zero bytes.
struct Defaulted {
	float a = 1.0f;
};

// Lets a braced list choose T, as in cow_of({ 1, 2 }) for int; an empty list gives nothing to
// deduce from and needs cow_of<int>({}).
template <typename T>
CowData<T> cow_of(std::initializer_list<T> p_values) {
	return CowData<T>(p_values);
}

// Reads through ptr(), which does not fork, so it can inspect a shared block without ending the
// sharing. An empty handle gives null and size 0, hence an empty vector.
std::vector<int> cow_values(const CowData<int> &p_data) {
	return std::vector<int>(p_data.ptr(), p_data.ptr() + p_data.size());
}

} // namespace

// The log is static and outlives a test, so it is emptied on both sides of each one.
class CowDataTracked : public testing::Test {
protected:
	void SetUp() override { CowTracked::log.clear(); }
	void TearDown() override { CowTracked::log.clear(); }
};

TEST(CowData, EmptyHandleOwnsNothing) {
	CowData<int> d;
	EXPECT_EQ(sizeof(d), sizeof(void *));
	EXPECT_EQ(d.size(), 0);
	EXPECT_EQ(d.ptr(), nullptr);
	// Asking an empty handle for write access must not allocate: ptr() stays null afterwards.
	EXPECT_EQ(d.ptrw(), nullptr);
	EXPECT_EQ(d.ptr(), nullptr);
}

TEST(CowData, CapacityIsNextPowerOfTwoOfByteSize) {
	struct Twelve {
		char bytes[12];
	};
	struct Case {
		uint64_t elements;
		uint64_t capacity;
	};
	uint64_t capacity = 0;
	// Capacity counts bytes: 3 ints are 12 bytes and take 16, 8 ints fill 32 exactly, and 9 ints
	// are 36 bytes and take 64.
	for (const Case &c : { Case{ 1, 4 }, Case{ 3, 16 }, Case{ 5, 32 }, Case{ 8, 32 }, Case{ 9, 64 } }) {
		ASSERT_TRUE(CowData<int>::_get_alloc_size_checked(c.elements, &capacity));
		EXPECT_EQ(capacity, c.capacity) << c.elements << " ints";
	}
	ASSERT_TRUE(CowData<Twelve>::_get_alloc_size_checked(3, &capacity));
	EXPECT_EQ(capacity, 64u);
	ASSERT_TRUE(CowData<uint8_t>::_get_alloc_size_checked(1, &capacity));
	EXPECT_EQ(capacity, 1u);
	ASSERT_TRUE(CowData<uint8_t>::_get_alloc_size_checked(17, &capacity));
	EXPECT_EQ(capacity, 32u);
	ASSERT_TRUE(CowData<uint8_t>::_get_alloc_size_checked(uint64_t(1) << 63, &capacity));
	EXPECT_EQ(capacity, uint64_t(1) << 63);
	// 2^63 is the highest power of two in 64 bits; one byte more would round up to 2^64, which
	// does not fit.
	EXPECT_FALSE(CowData<uint8_t>::_get_alloc_size_checked((uint64_t(1) << 63) + 1, &capacity));
	EXPECT_FALSE(CowData<int>::_get_alloc_size_checked(uint64_t(1) << 62, &capacity)); // 2^64 bytes.
	EXPECT_FALSE(CowData<int>::_get_alloc_size_checked(UINT64_MAX, &capacity));
}

TEST(CowData, GrowingWithinCapacityClassKeepsBlock) {
	CowData<int> d;
	ASSERT_EQ(d.resize(5), OK);
	const int *block = d.ptr();
	// 20 and 32 bytes both belong to the 32-byte capacity, so the block stays and pointers into it
	// remain valid.
	ASSERT_EQ(d.resize(8), OK);
	EXPECT_EQ(d.ptr(), block);
	EXPECT_EQ(d.size(), 8);
}

TEST(CowData, ResizeInitialisesNewElements) {
	CowData<int> ints;
	ASSERT_EQ(ints.resize(3), OK);
	EXPECT_EQ(cow_values(ints), (std::vector<int>{ 0, 0, 0 }));

	CowData<Defaulted> defaulted;
	ASSERT_EQ(defaulted.resize(2), OK);
	EXPECT_EQ(defaulted.get(0).a, 1.0f);
	EXPECT_EQ(defaulted.get(1).a, 1.0f);
}

TEST(CowData, OversizedResizeIsRefusedBeforeAllocating) {
	CowData<int> d = cow_of({ 1, 2 });
	// As byte sizes, 2^62 ints are 2^64 and overflow, INT64_MAX ints overflow as well, and 2^61 +
	// 1 ints are 2^63 + 4, which fits in 64 bits but cannot be rounded up to a power of two there.
	// The check precedes the allocation, so the contents stay.
	for (int64_t size : { int64_t(1) << 62, int64_t(INT64_MAX), (int64_t(1) << 61) + 1 }) {
		ErrorCapture ec;
		EXPECT_EQ(d.resize(size), ERR_OUT_OF_MEMORY) << size;
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returning: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(ec.last().function, "_fork_allocate");
		EXPECT_EQ(ec.last().file, "./core/templates/cowdata.h");
		EXPECT_EQ(cow_values(d), (std::vector<int>{ 1, 2 }));
	}
}

TEST(CowData, OversizedResizeOfSharedOrEmptyHandleIsRefusedBeforeForking) {
	CowData<int> a = cow_of({ 1, 2 });
	CowData<int> b = a;
	CowData<int> empty;
	for (CowData<int> *d : { &b, &empty }) {
		ErrorCapture ec;
		EXPECT_EQ(d->resize(int64_t(1) << 62), ERR_OUT_OF_MEMORY);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returning: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(ec.last().function, "_fork_allocate");
	}
	EXPECT_EQ(b.ptr(), a.ptr()); // Still shared: nothing was forked.
	EXPECT_EQ(cow_values(b), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(empty.ptr(), nullptr);
}

TEST(CowData, ResizingAcrossCapacityClassesKeepsContents) {
	// Four-byte elements: 8 fill a 32-byte capacity exactly, 9 need 64.
	CowData<int> d;
	ASSERT_EQ(d.resize(9), OK);
	for (int i = 0; i < 9; i++) {
		d.set(i, i + 1);
	}
	ASSERT_EQ(d.resize(8), OK);
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
	// The ninth element comes back as 0, not as the 9 it held before: shrinking gave it up and
	// growing initialises it anew.
	ASSERT_EQ(d.resize(9), OK);
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8, 0 }));
	ASSERT_EQ(d.resize(1), OK);
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 1 }));
}

TEST(CowData, ACountThatReachedZeroIsNeverRaisedAgain) {
	// The conditional increment behind every copy: a block whose last reference is being
	// released cannot be revived by a copy taken at that moment.
	SafeNumeric<uint64_t> count(0);
	// The result is the new count, or 0 if the count was 0 and stays there, so the caller can tell
	// that no reference was gained.
	EXPECT_EQ(count.conditional_increment(), 0u);
	EXPECT_EQ(count.get(), 0u);
	count.set(2);
	EXPECT_EQ(count.conditional_increment(), 3u);
	EXPECT_EQ(count.decrement(), 2u);
}

TEST(CowData, NegativeResizeReportsAndKeepsContents) {
	CowData<int> d = cow_of({ 1, 2 });
	ErrorCapture ec;
	EXPECT_EQ(d.resize(-1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().function, "resize");
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 1, 2 }));
}

TEST(CowData, CopiesShareUntilWritten) {
	CowData<int> a = cow_of({ 1, 2, 3 });
	CowData<int> b = a;
	EXPECT_EQ(a.ptr(), b.ptr());

	// Resizing a shared buffer to its current size keeps it shared.
	ASSERT_EQ(b.resize(3), OK);
	EXPECT_EQ(a.ptr(), b.ptr());

	// Two handles share the block, so this write first copies it for b; a is then the only owner
	// of the old one.
	b.set(0, 10);
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(cow_values(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(cow_values(b), (std::vector<int>{ 10, 2, 3 }));

	// Writing through the only owner does not move the block.
	const int *block = b.ptr();
	b.ptrw()[1] = 20;
	EXPECT_EQ(b.ptr(), block);
}

// Appends after the block was shared: while another handle exists the append forks and leaves
// that handle's contents alone; once this handle is alone again (whatever the other handles did
// in between) it appends in the block it already has, without a needless copy.
TEST(CowData, AppendsAfterSharingForkOnlyWhileShared) {
	struct Case {
		const char *name;
		// Given the handle under test, makes what shares it (or shared it) before the append;
		// returns the handles still alive.
		std::vector<CowData<int>> (*share)(CowData<int> &);
		bool shared_at_append;
	};
	const Case cases[] = {
		{ "never shared", [](CowData<int> &) { return std::vector<CowData<int>>(); }, false },
		{ "copy alive", [](CowData<int> &p_data) { return std::vector<CowData<int>>{ p_data }; }, true },
		{ "copy dropped", [](CowData<int> &p_data) {
			 CowData<int> copy = p_data;
			 return std::vector<CowData<int>>();
		 },
				false },
		{ "copy forked away", [](CowData<int> &p_data) {
			 std::vector<CowData<int>> alive{ p_data };
			 // The write moves the copy to a block of its own, so the handle under test is a sole
			 // owner again although the other one lives on.
			 alive[0].set(0, 99);
			 return alive;
		 },
				false },
		{ "copy of a copy alive", [](CowData<int> &p_data) {
			 CowData<int> copy = p_data;
			 return std::vector<CowData<int>>{ CowData<int>(copy) };
		 },
				true },
		{ "shared twice, both dropped", [](CowData<int> &p_data) {
			 { CowData<int> first = p_data; }
			 { CowData<int> second = p_data; }
			 return std::vector<CowData<int>>();
		 },
				false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CowData<int> data = cow_of({ 1, 2, 3, 4, 5 }); // 20 bytes in a 32-byte block: room for three.
		const int *block = data.ptr();
		// These handles must live until the end of the pass, because they are what keeps the block
		// shared during the append.
		const std::vector<CowData<int>> others = c.share(data);

		// A sole owner must grow from 5 to 6 elements in place; a sharing handle may refuse, and
		// resize then forks. Had a sharing handle grown in place anyway, the pointer comparison
		// below would fail.
		ASSERT_TRUE(data._grow_in_place(1) || c.shared_at_append);
		if (c.shared_at_append) {
			ASSERT_EQ(data.resize(6), OK);
		}
		data.ptrw()[5] = 6;
		EXPECT_EQ(data.ptr() != block, c.shared_at_append);
		EXPECT_EQ(cow_values(data), (std::vector<int>{ 1, 2, 3, 4, 5, 6 }));
		for (const CowData<int> &other : others) {
			EXPECT_EQ(other.size(), 5);
			EXPECT_NE(other.ptr(), data.ptr());
		}
		// A second append through the now private block stays in it.
		block = data.ptr();
		// Seven ints are 28 bytes, which fit the 32-byte capacity of the old block and of a fork
		// alike.
		ASSERT_TRUE(data._grow_in_place(1));
		EXPECT_EQ(data.ptr(), block);
	}
}

TEST(CowData, ResizeOfSharedBufferForks) {
	CowData<int> a = cow_of({ 1, 2, 3 });
	CowData<int> b = a;
	ASSERT_EQ(b.resize(2), OK);
	EXPECT_EQ(cow_values(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(cow_values(b), (std::vector<int>{ 1, 2 }));

	CowData<int> c = a;
	ASSERT_EQ(c.resize(0), OK);
	EXPECT_EQ(c.ptr(), nullptr);
	EXPECT_EQ(cow_values(a), (std::vector<int>{ 1, 2, 3 }));
}

TEST(CowData, AssignmentToSelfOrSharingHandleKeepsBlock) {
	CowData<int> a = cow_of({ 1, 2 });
	CowData<int> b = a;
	const int *block = a.ptr();
	CowData<int> &a_itself = a; // Named, so that compilers see no mistake in the self-assignment.
	a = a_itself;
	a = b;
	b = a;
	EXPECT_EQ(a.ptr(), block);
	EXPECT_EQ(b.ptr(), block);
	// Still shared (count 2): a write forks.
	b.set(0, 5);
	EXPECT_NE(b.ptr(), block);
	EXPECT_EQ(a.get(0), 1);
}

TEST(CowData, MoveTakesBlockAndEmptiesSource) {
	CowData<int> a = cow_of({ 1, 2 });
	const int *block = a.ptr();
	CowData<int> b = std::move(a);
	EXPECT_EQ(b.ptr(), block);
	EXPECT_EQ(a.ptr(), nullptr);
	CowData<int> c;
	c = std::move(b);
	EXPECT_EQ(c.ptr(), block);
	EXPECT_EQ(b.size(), 0);
}

TEST(CowData, SetOutOfRangeReportsAndKeepsSharing) {
	CowData<int> a = cow_of({ 1, 2, 3 });
	CowData<int> b = a;
	ErrorCapture ec;
	// Valid indices are 0 to 2. The check precedes the fork, so a refused set leaves the block
	// shared.
	b.set(3, 9);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_index = 3 is out of bounds (size() = 3).");
	EXPECT_EQ(ec.last().function, "set");
	EXPECT_EQ(ec.last().message, "");
	EXPECT_EQ(a.ptr(), b.ptr());
}

TEST(CowData, InsertPlacesBeforePosition) {
	CowData<int> d;
	ASSERT_EQ(d.insert(0, 5), OK);
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 5 }));
	ASSERT_EQ(d.insert(1, 7), OK); // Position = size appends.
	ASSERT_EQ(d.insert(0, 1), OK);
	ASSERT_EQ(d.insert(1, 3), OK);
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 1, 3, 5, 7 }));
}

TEST(CowData, InsertOutOfRangeReportsWithPositionNames) {
	for (int64_t pos : { int64_t(1), int64_t(-1) }) {
		CowData<int> d;
		ErrorCapture ec;
		EXPECT_EQ(d.insert(pos, 5), ERR_INVALID_PARAMETER);
		ASSERT_EQ(ec.count(), 1u);
		// The bound is the size after the insert, so an empty handle accepts position 0 only.
		EXPECT_EQ(ec.last().error, "Index p_pos = " + std::to_string(pos) + " is out of bounds (new_size = 1).");
		EXPECT_EQ(ec.last().function, "insert");
		EXPECT_EQ(d.size(), 0);
	}
}

TEST(CowData, RemoveAtShiftsDownAndReleasesLastBlock) {
	CowData<int> d = cow_of({ 1, 2, 3 });
	d.remove_at(1);
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 1, 3 }));
	d.remove_at(1);
	// Removing the last element releases the block too, so ptr() becomes null instead of pointing
	// to a block without elements.
	d.remove_at(0);
	EXPECT_EQ(d.size(), 0);
	EXPECT_EQ(d.ptr(), nullptr);

	ErrorCapture ec;
	d.remove_at(0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_index = 0 is out of bounds (size() = 0).");
	EXPECT_EQ(ec.last().function, "remove_at");
}

TEST(CowData, RemoveAtOnSharedBufferLeavesOtherIntact) {
	CowData<int> a = cow_of({ 1, 2, 3 });
	CowData<int> b = a;
	b.remove_at(0);
	EXPECT_EQ(cow_values(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(cow_values(b), (std::vector<int>{ 2, 3 }));
}

TEST(CowDataDeathTest, GetOutOfRangeStopsProcess) {
	CowData<int> d = cow_of({ 1, 2 });
	// Unlike set and remove_at, which report and return, get ends the process on a bad index.
	EXPECT_DEATH(d.get(2), "FATAL: Index p_index = 2 is out of bounds \\(size\\(\\) = 2\\)\\.");
	EXPECT_DEATH(d.get(-1), "FATAL: Index p_index = -1 is out of bounds");
}

TEST_F(CowDataTracked, ShrinkDestroysDroppedElementsLastFirst) {
	CowData<CowTracked> d = cow_of({ CowTracked(0), CowTracked(1), CowTracked(2), CowTracked(3) });
	CowTracked::log.clear();
	ASSERT_EQ(d.resize(1), OK);
	// Nothing is logged for element 0: the capacity drops from 16 to 4 bytes without the survivor
	// being copy-constructed or destroyed.
	EXPECT_EQ(CowTracked::log, (std::vector<std::string>{ "dtor 3", "dtor 2", "dtor 1" }));
}

TEST_F(CowDataTracked, ReleaseDestroysInIndexOrder) {
	CowData<CowTracked> d = cow_of({ CowTracked(0), CowTracked(1), CowTracked(2) });
	CowTracked::log.clear();
	ASSERT_EQ(d.resize(0), OK);
	EXPECT_EQ(d.ptr(), nullptr);
	// Releasing a whole block destroys forwards, unlike shrinking, which works back from the end.
	EXPECT_EQ(CowTracked::log, (std::vector<std::string>{ "dtor 0", "dtor 1", "dtor 2" }));
}

TEST_F(CowDataTracked, ForkCopyConstructsInIndexOrder) {
	CowData<CowTracked> a = cow_of({ CowTracked(0), CowTracked(1) });
	CowData<CowTracked> b = a;
	CowTracked::log.clear();
	ASSERT_EQ(b.resize(3), OK);
	// The originals stay with a, so the log has two copies, no destructor, and one
	// default-constructed element at the end.
	EXPECT_EQ(CowTracked::log, (std::vector<std::string>{ "copy 0", "copy 1", "ctor" }));
	EXPECT_EQ(b.get(2).value, -1);
}

namespace {

// An element whose destructor looks back at the buffer that holds it.
struct Reentrant;
// Null except while a test watches, so that destructors running at other times record nothing.
CowData<Reentrant> *reentrant_owner = nullptr;
std::vector<int64_t> sizes_seen;

struct Reentrant {
	~Reentrant() {
		if (reentrant_owner) {
			sizes_seen.push_back(reentrant_owner->size());
		}
	}
};

} // namespace

TEST(CowData, DestructorsOfLastReleaseSeeEmptyHandle) {
	CowData<Reentrant> d;
	ASSERT_EQ(d.resize(2), OK);
	reentrant_owner = &d;
	sizes_seen.clear();
	ASSERT_EQ(d.resize(0), OK);
	reentrant_owner = nullptr;
	// Two elements, two zeros: the handle lets go of the block before the destructors run, so none
	// of them can reach already destroyed elements through it.
	EXPECT_EQ(sizes_seen, (std::vector<int64_t>{ 0, 0 }));
}

TEST(CowData, ForkUnderMemoryExhaustionEmptiesOnlyThisHandle) {
	// 2^62 bytes pass the capacity check but no heap can give them.
	CowData<uint8_t> a;
	ASSERT_EQ(a.resize(3), OK);
	a.ptrw()[0] = 7;
	CowData<uint8_t> b = a;

	ErrorCapture ec;
	// The handle gives up its share before the new block is obtained, so the failure empties it.
	// An oversized request differs: it is refused while the handle still shares.
	EXPECT_EQ(b.resize(int64_t(1) << 62), ERR_OUT_OF_MEMORY);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Parameter \"mem\" is null.");
	EXPECT_EQ(ec[0].function, "alloc_static");
	EXPECT_EQ(ec[1].error, "Parameter \"mem_new\" is null.");
	EXPECT_EQ(ec[1].function, "_alloc");
	EXPECT_EQ(b.size(), 0);
	EXPECT_EQ(a.size(), 3);
	EXPECT_EQ(a.get(0), 7);
}

TEST(CowData, GrowthUnderMemoryExhaustionKeepsContents) {
	CowData<uint8_t> d;
	ASSERT_EQ(d.resize(2), OK);
	d.ptrw()[1] = 9;
	ErrorCapture ec;
	// A sole owner reallocates, and a failed reallocation leaves the old block as it was.
	EXPECT_EQ(d.resize(int64_t(1) << 62), ERR_OUT_OF_MEMORY);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].function, "realloc_static");
	EXPECT_EQ(ec[1].error, "Parameter \"mem_new\" is null.");
	EXPECT_EQ(ec[1].function, "_realloc");
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(d.get(1), 9);
}

TEST(CowData, InitializerListCopiesElements) {
	const CowData<int> d = cow_of({ 4, 5, 6 });
	EXPECT_EQ(cow_values(d), (std::vector<int>{ 4, 5, 6 }));
	EXPECT_EQ(cow_of<int>({}).ptr(), nullptr);
}

namespace {

// A shared 64 MiB block: forking it needs another 64 MiB.
struct SharedBlock {
	CowData<uint8_t> a;
	CowData<uint8_t> b;

	SharedBlock() {
		EXPECT_EQ(a.resize<false>(int64_t(64) << 20), OK);
		a.ptrw()[0] = 1;
		a.ptrw()[1] = 2;
		b = a;
	}
};

} // namespace

TEST(CowData, InsertThatCannotGrowReportsAndKeepsContents) {
	CowData<uint8_t> d;
	ASSERT_EQ(d.resize<false>(int64_t(64) << 20), OK); // Fills its capacity exactly.
	d.ptrw()[0] = 5;
	ErrorCapture ec;
	{
		// The cap covers only the insert, whose one extra byte calls for a 128 MiB capacity. It
		// ends before the checks, which may need memory themselves.
		AddressSpaceCap cap;
		if (!cap.is_active()) {
			GTEST_SKIP() << "the address space cannot be capped here";
		}
		EXPECT_EQ(d.insert(0, 9), ERR_OUT_OF_MEMORY);
	}
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec[1].function, "_realloc");
	EXPECT_EQ(ec[2].error, "Condition \"err\" is true. Returning: err");
	EXPECT_EQ(ec[2].function, "insert");
	EXPECT_EQ(d.size(), int64_t(64) << 20);
	// Growing comes before shifting, so after the failure index 0 still holds 5.
	EXPECT_EQ(d.get(0), 5);
}

TEST(CowData, WritesWhoseForkRunsOutOfMemoryLeaveThisHandleEmpty) {
	struct Case {
		const char *name;
		void (*write)(CowData<uint8_t> &);
		std::vector<std::string> functions;
	};
	const Case cases[] = {
		{ "set", [](CowData<uint8_t> &p_data) { p_data.set(0, 9); }, { "alloc_static", "_alloc" } },
		{ "ptrw", [](CowData<uint8_t> &p_data) { EXPECT_EQ(p_data.ptrw(), nullptr); }, { "alloc_static", "_alloc" } },
		// The inner resize then asks for size - 1 of an empty handle.
		{ "remove_at", [](CowData<uint8_t> &p_data) { p_data.remove_at(0); }, { "alloc_static", "_alloc", "resize" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Built before the cap is set, since its own 64 MiB must still be available.
		SharedBlock shared;
		ErrorCapture ec;
		{
			AddressSpaceCap cap;
			if (!cap.is_active()) {
				GTEST_SKIP() << "the address space cannot be capped here";
			}
			c.write(shared.b);
		}
		std::vector<std::string> functions;
		for (const ErrorCapture::Report &r : ec.reports()) {
			functions.push_back(r.function);
		}
		EXPECT_EQ(functions, c.functions);
		EXPECT_EQ(ec.last().error, c.functions.back() == "resize" ? "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER" : "Parameter \"mem_new\" is null.");
		EXPECT_EQ(shared.b.size(), 0);
		EXPECT_EQ(shared.b.ptr(), nullptr);
		EXPECT_EQ(shared.a.size(), int64_t(64) << 20);
		// The other handle still reads 2 at index 1: a write that could not fork must not touch
		// the block it shared.
		EXPECT_EQ(shared.a.get(1), 2);
	}
}
