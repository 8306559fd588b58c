/*
 * Exercises the engine allocator from raw blocks up to arrays and objects, including its failure
 * paths. Padded blocks carry a header in front of the data, which the tests read back directly,
 * and the padding flag given at allocation must be repeated on realloc and free. ErrorCapture
 * collects the reports, so tests can tell a reported failure from a silent one. Types with static
 * logs or counters are reset before use, since those outlive a test.
 */
#include "core/os/memory.h"

#include "core/object/object.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Steps back DATA_OFFSET bytes from the data pointer to the header start, then forward to the
// wanted word. Valid only for padded blocks; for others it would read memory before the
// allocation.
uint64_t header_word(void *p_padded, size_t p_offset) {
	uint64_t value;
	memcpy(&value, static_cast<uint8_t *>(p_padded) - Memory::DATA_OFFSET + p_offset, sizeof(value));
	return value;
}

// No heap can satisfy this, yet adding the header to it does not overflow.
constexpr size_t IMPOSSIBLE_SIZE = size_t(1) << 62;

// The largest objects compilers accept are smaller (clang stops below 2^61 bytes), but far
// beyond any heap all the same.
constexpr size_t IMPOSSIBLE_OBJECT_SIZE = size_t(1) << 60;

struct Huge {
	char bytes[IMPOSSIBLE_OBJECT_SIZE];
};

} // namespace

TEST(Memory, PaddedBlockKeepsRequestedSizeInHeader) {
	void *p = Memory::alloc_static(24, true);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
	EXPECT_EQ(header_word(p, Memory::SIZE_OFFSET), 24u);
	p = Memory::realloc_static(p, 100, true);
	ASSERT_NE(p, nullptr);
	// The size word must follow the resize, here from 24 to 100.
	EXPECT_EQ(header_word(p, Memory::SIZE_OFFSET), 100u);
	Memory::free_static(p, true);
}

TEST(Memory, ZeroedPaddedBlockIsZero) {
	void *p = Memory::alloc_static<true>(64, true);
	ASSERT_NE(p, nullptr);
	const std::vector<uint8_t> zeros(64, 0);
	EXPECT_EQ(memcmp(p, zeros.data(), 64), 0);
	// Zeroing the data must still leave the requested size in the header.
	EXPECT_EQ(header_word(p, Memory::SIZE_OFFSET), 64u);
	Memory::free_static(p, true);
}

TEST(Memory, ReallocToZeroAndFromNull) {
	ErrorCapture ec;
	void *padded = Memory::alloc_static(8, true);
	EXPECT_EQ(Memory::realloc_static(padded, 0, true), nullptr); // Frees the block.

	void *unpadded = Memory::alloc_static(8, false);
	void *result = Memory::realloc_static(unpadded, 0, false);
	// For an unpadded block the C library may answer a resize to zero with null or with a block,
	// so both are accepted and a block is freed.
	if (result) {
		Memory::free_static(result, false);
	}

	// Resizing null acts as a fresh allocation, header included.
	void *fresh = Memory::realloc_static(nullptr, 40, true);
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(header_word(fresh, Memory::SIZE_OFFSET), 40u);
	Memory::free_static(fresh, true);
	EXPECT_TRUE(ec.empty());
}

TEST(Memory, FreeOfNullReports) {
	ErrorCapture ec;
	// Unlike the C free(), which ignores null, this call reports it.
	Memory::free_static(nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"p_ptr\" is null.");
	EXPECT_EQ(ec.last().function, "free_static");
}

TEST(Memory, AllocationFailuresReportAndReturnNull) {
	struct Case {
		const char *name;
		void *(*call)();
		const char *function;
		const char *error;
	};
	// Every row is expected to report from alloc_static, including the realloc of null, which is
	// passed on to it.
	const Case cases[] = {
		{ "alloc", [] { return Memory::alloc_static(IMPOSSIBLE_SIZE, false); }, "alloc_static", "Parameter \"mem\" is null." },
		{ "alloc zeroed padded", [] { return Memory::alloc_static<true>(IMPOSSIBLE_SIZE, true); }, "alloc_static", "Parameter \"mem\" is null." },
		{ "realloc of null", [] { return Memory::realloc_static(nullptr, IMPOSSIBLE_SIZE, true); }, "alloc_static", "Parameter \"mem\" is null." },
		{ "operator new", [] { return static_cast<void *>(new ("") Huge); }, "alloc_static", "Parameter \"mem\" is null." },
	};
	for (const Case &c : cases) {
		// A fresh capture per row keeps the count at exactly one.
		ErrorCapture ec;
		EXPECT_EQ(c.call(), nullptr) << c.name;
		ASSERT_EQ(ec.count(), 1u) << c.name;
		EXPECT_EQ(ec.last().function, c.function) << c.name;
		EXPECT_EQ(ec.last().error, c.error) << c.name;
		EXPECT_EQ(ec.last().file, "./core/os/memory.cpp") << c.name;
		EXPECT_EQ(ec.last().type, ERR_HANDLER_ERROR);
	}
}

TEST(Memory, FailedReallocKeepsOldBlock) {
	void *padded = Memory::alloc_static(16, true);
	memset(padded, 0x5a, 16);
	void *unpadded = Memory::alloc_static(16, false);
	ErrorCapture ec;
	// The result is only compared, not stored in padded: the old block stays valid after a
	// failure, and overwriting its pointer would leak it.
	EXPECT_EQ(Memory::realloc_static(padded, IMPOSSIBLE_SIZE, true), nullptr);
	EXPECT_EQ(ec.last().error, "Parameter \"mem\" is null.");
	EXPECT_EQ(ec.last().function, "realloc_static");
	EXPECT_EQ(Memory::realloc_static(unpadded, IMPOSSIBLE_SIZE, false), nullptr);
	// The unpadded path has its own condition, because null is a legitimate result when zero bytes
	// are requested.
	EXPECT_EQ(ec.last().error, "Condition \"mem == nullptr && p_bytes > 0\" is true. Returning: nullptr");
	EXPECT_EQ(ec.last().function, "realloc_static");
	// Both blocks are still ours.
	EXPECT_EQ(static_cast<uint8_t *>(padded)[15], 0x5a);
	EXPECT_EQ(header_word(padded, Memory::SIZE_OFFSET), 16u);
	Memory::free_static(padded, true);
	Memory::free_static(unpadded, false);
}

TEST(Memory, SizesThatOverflowWithHeaderAreRefused) {
	ErrorCapture ec;
	// Only 8 more bytes fit below SIZE_MAX, fewer than the PAD_ALIGN bytes a padded request adds,
	// so the checked sum fails before the heap is asked.
	EXPECT_EQ(Memory::alloc_static(SIZE_MAX - 8, true), nullptr);
	EXPECT_EQ(ec.last().error, "Condition \"!checked_size_add(p_bytes, PAD_ALIGN, total)\" is true. Returning: nullptr");
	EXPECT_EQ(ec.last().function, "alloc_static");

	void *p = Memory::alloc_static(8, true);
	EXPECT_EQ(Memory::realloc_static(p, SIZE_MAX, true), nullptr);
	EXPECT_EQ(ec.last().function, "realloc_static");
	// The refused resize left this block alone, so it still has to be freed.
	Memory::free_static(p, true);

	EXPECT_EQ(Memory::alloc_aligned_static(SIZE_MAX - 10, 64), nullptr);
	EXPECT_EQ(ec.last().function, "alloc_aligned_static");
	EXPECT_EQ(ec.count(), 3u);
}

TEST(Memory, AlignedBlockStoresDistance) {
	for (size_t alignment : { size_t(16), size_t(64), size_t(4096) }) {
		void *p = Memory::alloc_aligned_static(100, alignment);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
		uint32_t distance;
		memcpy(&distance, static_cast<uint8_t *>(p) - 4, 4);
		// The distance sits in the four bytes just before the data, so it is at least 4. For an
		// alignment of 64 it may be 4 to 67.
		EXPECT_GE(distance, 4u);
		EXPECT_LT(distance, alignment + 4);
		memset(p, 1, 100);
		Memory::free_aligned_static(p);
	}
	ErrorCapture ec;
	EXPECT_EQ(Memory::alloc_aligned_static(IMPOSSIBLE_SIZE, 64), nullptr);
	EXPECT_TRUE(ec.empty()); // Heap failure is silent here.
}

TEST(Memory, UsageIsNotTracked) {
	EXPECT_EQ(Memory::get_mem_usage(), 0u);
	void *p = Memory::alloc_static(1000);
	EXPECT_EQ(Memory::get_mem_usage(), 0u);
	EXPECT_EQ(Memory::get_mem_max_usage(), 0u);
	Memory::free_static(p);
}

namespace {

// Takes its index from the log length, so indices start at 0 only if the log was cleared first:
// the first constructor sees 0 entries, the next 1, then 2.
struct LifetimeLogged {
	static inline std::vector<std::string> log;
	int index;
	LifetimeLogged() :
		index(int(log.size())) { log.push_back("ctor " + std::to_string(index)); }
	~LifetimeLogged() { log.push_back("dtor " + std::to_string(index)); }
};

} // namespace

TEST(Memory, ArraysKeepCountAndRunElementsInOrder) {
	LifetimeLogged::log.clear();
	EXPECT_EQ(memnew_arr(LifetimeLogged, 0), nullptr);
	EXPECT_TRUE(LifetimeLogged::log.empty());

	LifetimeLogged *arr = memnew_arr(LifetimeLogged, 3);
	ASSERT_NE(arr, nullptr);
	EXPECT_EQ(header_word(arr, Memory::ELEMENT_OFFSET), 3u);
	EXPECT_EQ(memarr_len(arr), 3u);
	memdelete_arr(arr);
	// Destructors run from first to last, the reverse of what delete[] does.
	EXPECT_EQ(LifetimeLogged::log, (std::vector<std::string>{ "ctor 0", "ctor 1", "ctor 2", "dtor 0", "dtor 1", "dtor 2" }));

	int *ints = memnew_arr(int, 5);
	EXPECT_EQ(header_word(ints, Memory::ELEMENT_OFFSET), 5u);
	memdelete_arr(ints);
}

TEST(Memory, ArrayWhoseByteSizeOverflowsIsRefused) {
	LifetimeLogged::log.clear();
	ErrorCapture ec;
	// With a four-byte int per element, this count needs about twice SIZE_MAX bytes, so the
	// multiplication is refused and no constructor runs.
	EXPECT_EQ(memnew_arr(LifetimeLogged, SIZE_MAX / 2), nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"!checked_size_mul(sizeof(T), p_elements, len)\" is true. Returning: nullptr");
	EXPECT_EQ(ec.last().function, "memnew_arr_template");
	EXPECT_EQ(ec.last().file, "./core/os/memory.h");
	EXPECT_TRUE(LifetimeLogged::log.empty());

	ec.clear();
	// One byte per element keeps the product in range, so the heap fails instead. That gives two
	// reports, the second from the array template.
	EXPECT_EQ(memnew_arr(char, IMPOSSIBLE_SIZE), nullptr);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[1].error, "Parameter \"mem\" is null.");
	EXPECT_EQ(ec[1].function, "memnew_arr_template");
}

namespace {

struct Base {
	virtual ~Base() {}
	int base = 1;
};
// As the second polymorphic base of Both, it does not lie at the object's start, so a pointer to
// it differs from the allocated address.
struct SecondBase {
	virtual ~SecondBase() {}
	int other = 2;
};
struct Both : Base, SecondBase {
	static inline int destroyed = 0;
	~Both() override { destroyed++; }
};

// Records its notifications in a static list, which stays readable after the object is gone, and
// can veto its deletion from within the predelete notification.
class Keeper : public Object {
	NMCLASS(Keeper, Object);

public:
	static inline std::vector<int> seen;
	bool refuse = false;

protected:
	void _notification(int p_what) {
		seen.push_back(p_what);
		if (p_what == NOTIFICATION_PREDELETE && refuse) {
			cancel_free();
		}
	}
};

} // namespace

TEST(Memory, DeleteThroughSecondBaseFreesWholeObject) {
	Both::destroyed = 0;
	SecondBase *o = memnew(Both);
	memdelete(o); // Frees the allocation start, not the Other subobject.
	EXPECT_EQ(Both::destroyed, 1);
}

TEST(Memory, ObjectHooksRunAndPredeleteCanRefuse) {
	Keeper::seen.clear();
	Keeper *k = memnew(Keeper);
	EXPECT_EQ(Keeper::seen, (std::vector<int>{ Object::NOTIFICATION_POSTINITIALIZE }));
	// The id is kept because the pointer may not be used to ask whether the object still exists
	// after deletion.
	const ObjectID id = k->get_instance_id();

	k->refuse = true;
	memdelete(k);
	EXPECT_EQ(ObjectDB::get_instance(id), k); // Still alive and registered.
	// PREDELETE is the last entry, so a refused deletion never reaches PREDELETE_FINAL.
	EXPECT_EQ(Keeper::seen.back(), Object::NOTIFICATION_PREDELETE);

	k->refuse = false;
	Keeper::seen.clear();
	memdelete(k);
	EXPECT_EQ(Keeper::seen, (std::vector<int>{ Object::NOTIFICATION_PREDELETE, Object::NOTIFICATION_PREDELETE_FINAL }));
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(Memory, NewObjectForwardsArguments) {
	struct Pair {
		int a;
		std::string b;
		Pair(int p_a, std::string p_b) :
			a(p_a), b(std::move(p_b)) {}
	};
	// Objects from new_object are paired with delete_object, as memnew is with memdelete.
	Pair *p = new_object<Pair>(3, "three");
	EXPECT_EQ(p->a, 3);
	EXPECT_EQ(p->b, "three");
	delete_object(p);
	char *c = memnew(char('x')); // A char pointer goes through the engine allocator too.
	EXPECT_EQ(*c, 'x');
	memdelete(c);
}
