/*
 * Tests the allocator that hands out handles for stored objects, along with the value and pointer
 * owners. A handle packs a slot index with a validator; lookups need both to match, and a freed
 * slot gets a new validator when it is used again, which makes old handles stale. ErrorCapture
 * lets the tests tell silent refusals from reported ones. Tests free their handles before the
 * allocator goes away, because destroying it with live handles prints a leak report; the last two
 * tests provoke that on purpose.
 */
#include "core/templates/rid_owner.h"

#include "core/core_globals.h"
#include "core/string/print_string.h"

#include "tests/core/templates/hash_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RidRecord {
	int value = 0;
	char payload[108] = {};
};
// The chunk test below relies on 112 bytes: 65536 / 112 gives 585 records.
static_assert(sizeof(RidRecord) == 112);

} // namespace

TEST(RID, HandleLayout) {
	RID null;
	EXPECT_TRUE(null.is_null());
	EXPECT_FALSE(null.is_valid());
	EXPECT_EQ(null.get_id(), 0u);
	// The upper 32 bits hold the validator and the lower 32 the slot index, so this value splits
	// into 5 and 7.
	const RID rid = RID::from_uint64(0x0000000500000007ull);
	EXPECT_TRUE(rid.is_valid());
	EXPECT_EQ(rid.get_local_index(), 7u);
	EXPECT_EQ(rid.get_validator(), 5u);
	EXPECT_TRUE(null < rid);
	EXPECT_EQ(rid, RID::from_uint64(0x0000000500000007ull));
}

TEST(RIDAlloc, CreatedHandlesResolveToTheirObjects) {
	RID_Alloc<int> alloc;
	std::vector<RID> rids;
	for (int i = 0; i < 20000; i++) { // Several chunks of 16384 ints.
		rids.push_back(alloc.create_handle(i * 3));
	}
	EXPECT_EQ(alloc.get_rid_count(), 20000u);
	for (int i = 0; i < 20000; i++) {
		ASSERT_TRUE(rids[i].is_valid());
		EXPECT_EQ(rids[i].get_local_index(), uint32_t(i));
		int *value = alloc.get_or_null(rids[i]);
		ASSERT_NE(value, nullptr);
		EXPECT_EQ(*value, i * 3);
		EXPECT_TRUE(alloc.owns(rids[i]));
	}
	for (const RID &rid : rids) {
		alloc.free(rid);
	}
	EXPECT_EQ(alloc.get_rid_count(), 0u);
}

TEST(RIDAlloc, NullAndOutOfRangeHandlesGiveNullSilently) {
	RID_Alloc<int> alloc;
	ErrorCapture errors;
	EXPECT_EQ(alloc.get_or_null(RID()), nullptr);
	EXPECT_EQ(alloc.get_or_null(RID::from_uint64(0x100000000ull)), nullptr); // No slot yet.
	const RID rid = alloc.create_handle(1);
	// The validator is genuine, but slot 100000 lies beyond the single chunk of 16384, so the
	// index alone must cause the refusal.
	EXPECT_EQ(alloc.get_or_null(RID::from_uint64((uint64_t(rid.get_validator()) << 32) | 100000)), nullptr);
	EXPECT_FALSE(alloc.owns(RID()));
	EXPECT_TRUE(errors.empty());
	alloc.free(rid);
}

TEST(RIDAlloc, ValidatorsComeFromTheSharedCounter) {
	RID_Alloc<int> alloc;
	const uint64_t before = RID_AllocBase::base_id.load();
	const RID rid = alloc.create_handle(0);
	// Allocation raises the shared counter, then derives the validator from it: a counter of 1
	// gives (1 + 1) % 2147483647 + 1 = 3. The final + 1 keeps the result above zero, so even slot
	// 0 does not yield a null id. The comparison holds only if nothing else allocates after the
	// load above.
	EXPECT_EQ(rid.get_validator(), uint32_t((before + 1) % 2147483647) + 1);
	alloc.free(rid);
}

// GoogleTest runs suites whose names end in DeathTest first, so ordinary tests have not yet moved
// the counter when the child starts. Calling exit() skips the local allocator's destructor, so the
// reserved handle needs no cleanup.
TEST(RIDAllocDeathTest, FirstValidatorOfTheProcessIsThree) {
	// A fresh process: the counter still holds its initial value 1.
	EXPECT_EXIT(
			{
				RID_Alloc<int> alloc;
				const RID rid = alloc.reserve_handle();
				exit(rid.get_validator() == 3 ? 0 : 1);
			},
			testing::ExitedWithCode(0), "");
}

TEST(RIDAlloc, ReservedHandleIsUsableOnlyAfterInitialization) {
	RID_Alloc<int> alloc;
	const RID rid = alloc.reserve_handle();
	EXPECT_TRUE(alloc.owns(rid));
	{
		ErrorCapture errors;
		// The slot already belongs to the handle, but its storage holds no object, so the lookup
		// reports an error instead of failing silently as it does for a stale handle.
		EXPECT_EQ(alloc.get_or_null(rid), nullptr);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Method/function failed. Returning: nullptr");
		EXPECT_EQ(errors.last().message, "Attempting to use an uninitialized RID");
		EXPECT_EQ(errors.last().function, "get_or_null");
		EXPECT_EQ(errors.last().file, "./core/templates/rid_owner.h");
	}
	alloc.initialize_rid(rid, 42);
	ASSERT_NE(alloc.get_or_null(rid), nullptr);
	EXPECT_EQ(*alloc.get_or_null(rid), 42);
	{
		ErrorCapture errors;
		alloc.initialize_rid(rid, 43);
		// Two reports come from one call: the internal lookup refuses the slot and returns null,
		// then initialize_rid rejects that null. The first object stays in place.
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors[0].error, "Method/function failed. Returning: nullptr");
		EXPECT_EQ(errors[0].message, "Initializing already initialized RID");
		EXPECT_EQ(errors[1].error, "Parameter \"mem\" is null.");
		EXPECT_EQ(errors[1].function, "initialize_rid");
		EXPECT_EQ(*alloc.get_or_null(rid), 42);
	}
	alloc.free(rid);
}

TEST(RIDAlloc, InitializingWithAWrongValidatorIsRefused) {
	RID_Alloc<int> alloc;
	const RID rid = alloc.reserve_handle();
	// Adding 1 << 32 raises the validator by one and leaves the slot index unchanged.
	const RID forged = RID::from_uint64(rid.get_id() + (uint64_t(1) << 32));
	ErrorCapture errors;
	alloc.initialize_rid(forged, 5);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors[0].message, "Attempting to initialize the wrong RID");
	EXPECT_EQ(errors[1].error, "Parameter \"mem\" is null.");
	errors.clear();
	// The raw form marks the slot initialised and hands out its storage.
	int *mem = alloc.get_or_null(rid, true);
	ASSERT_NE(mem, nullptr);
	*mem = 9;
	EXPECT_EQ(*alloc.get_or_null(rid), 9);
	EXPECT_TRUE(errors.empty());
	alloc.free(rid);
}

TEST(RIDAlloc, FreedSlotIsReusedWithANewValidator) {
	RID_Alloc<int> alloc;
	const RID a = alloc.create_handle(1);
	const RID b = alloc.create_handle(2);
	alloc.free(a);
	ErrorCapture errors;
	EXPECT_EQ(alloc.get_or_null(a), nullptr);
	EXPECT_FALSE(alloc.owns(a));
	const RID c = alloc.create_handle(3);
	// Slot 0 is used again, so only the validator separates the stale handle a from c.
	EXPECT_EQ(c.get_local_index(), a.get_local_index());
	EXPECT_NE(c.get_validator(), a.get_validator());
	EXPECT_EQ(alloc.get_or_null(a), nullptr);
	EXPECT_EQ(*alloc.get_or_null(c), 3);
	EXPECT_TRUE(errors.empty());
	// Most recently freed first.
	alloc.free(b);
	alloc.free(c);
	EXPECT_EQ(alloc.create_handle(4).get_local_index(), c.get_local_index());
	EXPECT_EQ(alloc.create_handle(5).get_local_index(), b.get_local_index());
	EXPECT_EQ(alloc.get_rid_count(), 2u);
	std::vector<RID> owned;
	alloc.get_owned_list(&owned);
	for (const RID &rid : owned) {
		alloc.free(rid);
	}
}

TEST(RIDAlloc, FreeFailures) {
	RID_Alloc<int> alloc;
	const RID live = alloc.create_handle(1);
	const RID freed = alloc.create_handle(2);
	alloc.free(freed);
	const RID reserved = alloc.reserve_handle(); // Takes the freed slot.
	struct Case {
		const char *what;
		RID rid;
		const char *message;
	};
	// live sits in slot 0 and reserved in slot 1, so index 2 names a slot of the existing chunk
	// that was never handed out, while 50000 lies outside its 16384 slots.
	const Case cases[] = {
		{ "index out of range", RID::from_uint64((uint64_t(live.get_validator()) << 32) | 50000), "" },
		{ "wrong validator", RID::from_uint64(live.get_id() + (uint64_t(1) << 32)), "" },
		{ "uninitialised slot", reserved, "Attempted to free an uninitialized or invalid RID" },
		{ "free slot", RID::from_uint64((uint64_t(live.get_validator()) << 32) | 2), "Attempted to free an uninitialized or invalid RID" },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		alloc.free(c.rid);
		ASSERT_EQ(errors.count(), 1u) << c.what;
		EXPECT_EQ(errors.last().error, "Method/function failed.") << c.what;
		EXPECT_EQ(errors.last().message, c.message) << c.what;
		EXPECT_EQ(errors.last().function, "free") << c.what;
		EXPECT_EQ(alloc.get_rid_count(), 2u) << c.what;
	}
	EXPECT_EQ(*alloc.get_or_null(live), 1);
	alloc.free(live);
	// An uninitialised handle cannot be freed, as the table shows, so it gets a value first.
	alloc.initialize_rid(reserved, 0);
	alloc.free(reserved);
}

TEST(RIDAlloc, ObjectsAreDestroyedOnFree) {
	LiveCounter::live = 0;
	{
		RID_Alloc<LiveCounter> alloc;
		const RID a = alloc.create_handle(LiveCounter());
		const RID b = alloc.create_handle(LiveCounter());
		EXPECT_EQ(LiveCounter::live, 2);
		alloc.free(a);
		EXPECT_EQ(LiveCounter::live, 1);
		alloc.free(b);
		EXPECT_EQ(LiveCounter::live, 0);
	}
}

TEST(RIDAlloc, ThreadSafeAllocatorStopsAtTheElementLimit) {
	struct Case {
		const char *description;
		const char *message;
	};
	const Case cases[] = {
		{ nullptr, "Element limit reached." },
		{ "Texture", "Element limit for RID of type 'Texture' reached." },
	};
	for (const Case &c : cases) {
		int object = 0;
		RID_PtrOwner<int, true> owner;
		if (c.description) {
			owner.set_description(c.description);
		}
		// A chunk of 65536 bytes holds 8192 eight-byte pointers, and 33 such chunks give 270336
		// handles. All of them can refer to the same int because the owner stores pointers, not
		// objects.
		for (uint32_t i = 0; i < 33 * 8192; i++) {
			ASSERT_TRUE(owner.make_rid(&object).is_valid()) << i;
		}
		ErrorCapture errors;
		EXPECT_TRUE(owner.make_rid(&object).is_null());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Method/function failed. Returning: RID()");
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().function, "_allocate_rid");
		std::vector<RID> owned;
		owner.get_owned_list(&owned);
		EXPECT_EQ(owned.size(), size_t(33 * 8192));
		for (const RID &rid : owned) {
			owner.free(rid);
		}
	}
}

TEST(RIDAlloc, ChunkSizeFollowsTheRecordSize) {
	// 65536 / 112 = 585 records per chunk; a limit of 1170 records allows 1170 / 585 + 1 chunks.
	RID_Owner<RidRecord, true> owner(65536, 1170);
	uint32_t made = 0;
	while (true) {
		ErrorCapture errors;
		if (owner.make_rid().is_null()) {
			break;
		}
		made++;
	}
	EXPECT_EQ(made, 3u * 585u);
	std::vector<RID> owned;
	owner.get_owned_list(&owned);
	for (const RID &rid : owned) {
		owner.free(rid);
	}
	// Records larger than the chunk get one slot per chunk.
	RID_Owner<RidRecord, true> tiny(64, 3);
	made = 0;
	while (true) {
		ErrorCapture errors;
		if (tiny.make_rid().is_null()) {
			break;
		}
		made++;
	}
	// 64 / 112 rounds down to 0, so one slot per chunk is used, and 3 / 1 + 1 chunks give 4
	// records.
	EXPECT_EQ(made, 4u);
	owned.clear();
	tiny.get_owned_list(&owned);
	for (const RID &rid : owned) {
		tiny.free(rid);
	}
}

TEST(RIDAlloc, OwnedHandlesAreListedInSlotOrder) {
	RID_Owner<int> owner;
	const RID a = owner.make_rid(1);
	const RID b = owner.allocate_rid(); // Allocated, not yet built: still owned.
	const RID c = owner.make_rid(3);
	owner.free(a);
	std::vector<RID> owned;
	owner.get_owned_list(&owned);
	EXPECT_EQ(owned, (std::vector<RID>{ b, c }));
	// fill_owned_buffer takes no size, so the array must have room for each owned handle, two
	// here.
	RID buffer[2];
	owner.fill_owned_buffer(buffer);
	EXPECT_EQ(buffer[0], b);
	EXPECT_EQ(buffer[1], c);
	owner.initialize_rid(b, 2);
	EXPECT_EQ(*owner.get_or_null(b), 2);
	owner.free(b);
	owner.free(c);
}

TEST(RIDAlloc, PointerOwnerReplacesItsPointer) {
	int first = 1;
	int second = 2;
	RID_PtrOwner<int> owner;
	const RID rid = owner.make_rid(&first);
	EXPECT_EQ(owner.get_or_null(rid), &first);
	owner.replace(rid, &second);
	EXPECT_EQ(owner.get_or_null(rid), &second);
	owner.free(rid);
	ErrorCapture errors;
	owner.replace(rid, &first);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"ptr\" is null.");
	EXPECT_EQ(errors.last().function, "replace");
	EXPECT_EQ(owner.get_or_null(rid), nullptr);
}

namespace {

// Records the error lines printed while it lives.
class PrintedErrors {
public:
	// Registers the address of this object and of its member node, so an instance must stay where
	// it was built until the destructor removes the node.
	PrintedErrors() {
		node.handler = &PrintedErrors::_print;
		node.user_data = this;
		add_print_handler(&node);
	}
	~PrintedErrors() { remove_print_handler(&node); }
	std::vector<std::string> lines;

private:
	static void _print(void *p_user_data, const String &p_text, bool p_error, bool) {
		if (p_error) {
			// utf8() returns a temporary, so its text is copied into a std::string before the
			// statement ends.
			static_cast<PrintedErrors *>(p_user_data)->lines.push_back(p_text.utf8().get_data());
		}
	}
	PrintHandlerList node;
};

} // namespace

TEST(RIDAlloc, LeaksAreReportedAtDestructionWithoutDestroyingTheObjects) {
	LiveCounter::live = 0;
	// Declared before the allocators, so it is still listening when their destructors print the
	// leaks.
	PrintedErrors printed;
	{
		RID_Alloc<LiveCounter> alloc;
		alloc.set_description("Texture");
		alloc.create_handle(LiveCounter());
		alloc.create_handle(LiveCounter());
		alloc.free(alloc.create_handle(LiveCounter()));
	}
	EXPECT_EQ(LiveCounter::live, 2);
	// The two leaked objects are never destroyed, so the shared count is reset for later tests.
	LiveCounter::live = 0;
	{
		RID_Alloc<int> alloc;
		alloc.create_handle(1);
	}
	{
		RID_Alloc<int> alloc;
		alloc.free(alloc.create_handle(1));
	}
	// Without a description the report falls back to the type's name, whose spelling depends on
	// the compiler.
	const std::string int_name = typeid(int).name();
	EXPECT_EQ(printed.lines, (std::vector<std::string>{
									 "ERROR: 2 RID allocations of type 'Texture' were leaked at exit.",
									 "ERROR: 1 RID allocations of type '" + int_name + "' were leaked at exit.",
							 }));
}

TEST(RIDAlloc, LeakReportFollowsTheLeakReportingSwitch) {
	PrintedErrors printed;
	CoreGlobals::leak_reporting_enabled = false;
	{
		RID_Alloc<int> alloc;
		alloc.create_handle(1);
	}
	// The switch is global, so it is restored for later tests, but only after the allocator above
	// has been destroyed with reporting off.
	CoreGlobals::leak_reporting_enabled = true;
	EXPECT_TRUE(printed.lines.empty());
}
