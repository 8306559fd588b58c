#include "core/object/ref_counted.h"

#include "core/variant/variant.h"
#include "tests/core/object/ref_counted_doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(Ref, ConcurrentCopiesFreeExactlyOnce) {
	LiveCountedRef::alive = 0;
	{
		Ref<LiveCountedRef> shared = memnew(LiveCountedRef);
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([shared] {
				for (int i = 0; i < 10000; i++) {
					Ref<LiveCountedRef> copy = shared;
					Ref<LiveCountedRef> again = copy;
				}
			});
		}
		for (std::thread &t : threads) {
			t.join();
		}
		EXPECT_EQ(shared->get_reference_count(), 1);
	}
	EXPECT_EQ(LiveCountedRef::alive, 0);
}

namespace {

// Counts its destructions from any thread.
class RaceCounted : public RefCounted {
	NMCLASS(RaceCounted, RefCounted);

public:
	static inline std::atomic<int> destroyed = 0;
	~RaceCounted() override { destroyed++; }
};

} // namespace

TEST(Ref, CopiesAndWeakLookupsRacingTheLastRelease) {
	// Each round one thread drops the last strong handle while others copy handles they got
	// from the weak reference: the object is freed exactly once, and a weak lookup answers the
	// object (with a count of its own) or nothing, never a freed one.
	constexpr int ROUNDS = 300;
	constexpr int LOOKERS = 3;
	RaceCounted::destroyed = 0;
	std::atomic<int> found = 0;
	for (int round = 0; round < ROUNDS; round++) {
		Ref<RaceCounted> strong;
		strong.instantiate();
		Ref<WeakRef> weak;
		weak.instantiate();
		weak->set_ref(strong);
		std::atomic<bool> go = false;
		// The release waits for one finished lookup, so every round races the release against
		// lookups in flight instead of sometimes releasing before any lookup has begun.
		std::atomic<int> lookups_done = 0;
		std::vector<std::thread> threads;
		for (int t = 0; t < LOOKERS; t++) {
			threads.emplace_back([&] {
				while (!go.load()) {
				}
				for (int i = 0; i < 20; i++) {
					const Variant held = weak->get_ref();
					Ref<RaceCounted> copy(held);
					if (copy.is_valid()) {
						Ref<RaceCounted> again = copy;
						found++;
					}
					lookups_done++;
				}
			});
		}
		threads.emplace_back([&] {
			while (lookups_done.load() == 0) {
			}
			strong.unref();
		});
		go = true;
		for (std::thread &t : threads) {
			t.join();
		}
		EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);
	}
	EXPECT_EQ(RaceCounted::destroyed.load(), ROUNDS);
	EXPECT_GT(found.load(), 0);
}

TEST(Ref, HandlesDroppedAtOnceOnSeveralThreads) {
	constexpr int ROUNDS = 200;
	constexpr int THREADS = 4;
	RaceCounted::destroyed = 0;
	for (int round = 0; round < ROUNDS; round++) {
		std::vector<Ref<RaceCounted>> handles(THREADS);
		handles[0].instantiate();
		for (int t = 1; t < THREADS; t++) {
			handles[t] = handles[0];
		}
		std::atomic<bool> go = false;
		std::vector<std::thread> threads;
		for (int t = 0; t < THREADS; t++) {
			threads.emplace_back([&, t] {
				while (!go.load()) {
				}
				handles[t].unref();
			});
		}
		go = true;
		for (std::thread &t : threads) {
			t.join();
		}
	}
	EXPECT_EQ(RaceCounted::destroyed.load(), ROUNDS);
}
