#include "core/object/object.h"

#include "core/extension/nmextension_interface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Extensions on several threads find, create and free their bindings on one object at once:
// each token's binding is created once per life and freed once.

namespace {

constexpr int BINDING_THREADS = 4;
struct ThreadedBindingToken {
	std::atomic<int> created{ 0 };
	std::atomic<int> freed{ 0 };
};
ThreadedBindingToken threaded_binding_tokens[BINDING_THREADS];

void *threaded_binding_create(void *p_token, void *p_instance) {
	(void)p_instance;
	static_cast<ThreadedBindingToken *>(p_token)->created++;
	return p_token;
}

void threaded_binding_free(void *p_token, void *p_instance, void *p_binding) {
	(void)p_instance;
	EXPECT_EQ(p_binding, p_token);
	static_cast<ThreadedBindingToken *>(p_token)->freed++;
}

const NMExtensionInstanceBindingCallbacks threaded_binding_callbacks = { &threaded_binding_create, &threaded_binding_free, nullptr };

} // namespace

TEST(ObjectInstanceBindingsThreads, ConcurrentCreationLookupAndRemoval) {
	Object *object = memnew(Object);
	constexpr int ROUNDS = 200;
	std::vector<std::thread> threads;
	for (int t = 0; t < BINDING_THREADS; t++) {
		threads.emplace_back([object, t] {
			ThreadedBindingToken *token = &threaded_binding_tokens[t];
			for (int round = 0; round < ROUNDS; round++) {
				EXPECT_EQ(object->get_instance_binding(token, &threaded_binding_callbacks), token);
				EXPECT_EQ(object->get_instance_binding(token, nullptr), token);
				if (round % 2 == 1) {
					object->free_instance_binding(token);
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	for (ThreadedBindingToken &token : threaded_binding_tokens) {
		// Made on even rounds (the odd ones find it), freed on odd ones.
		EXPECT_EQ(token.created.load(), ROUNDS / 2);
		EXPECT_EQ(token.freed.load(), ROUNDS / 2);
	}
	memdelete(object);
}
