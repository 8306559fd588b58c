#include "core/object/object.h"

#include "core/extension/nmextension_interface.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each extension double is a token (its address); its binding is a tag text, and every call of
// its callbacks is written to one journal: "create A", "free A <binding> <object id valid?>".

namespace {

struct BindingToken {
	const char *tag;
};

std::vector<std::string> binding_journal;
BindingToken binding_token_a{ "A" };
BindingToken binding_token_b{ "B" };
BindingToken binding_token_c{ "C" };
BindingToken binding_token_d{ "D" };
ObjectID binding_freed_object;

void *binding_create(void *p_token, void *p_instance) {
	(void)p_instance;
	binding_journal.push_back(std::string("create ") + static_cast<BindingToken *>(p_token)->tag);
	// The binding is the tag itself: creating one allocates nothing.
	return const_cast<char *>(static_cast<BindingToken *>(p_token)->tag);
}

void binding_free(void *p_token, void *p_instance, void *p_binding) {
	const bool still_listed = ObjectDB::get_instance(binding_freed_object) == p_instance;
	binding_journal.push_back(std::string("free ") + static_cast<BindingToken *>(p_token)->tag + " " + static_cast<const char *>(p_binding) + (still_listed ? " listed" : " gone"));
}

const NMExtensionInstanceBindingCallbacks binding_callbacks = { &binding_create, &binding_free, nullptr };

} // namespace

struct InstanceBindingFixture : ::testing::Test {
	Object *object = nullptr;

	void SetUp() override {
		binding_journal.clear();
		object = memnew(Object);
		binding_freed_object = object->get_instance_id();
	}
	void TearDown() override {
		if (object) {
			memdelete(object);
		}
	}
};

TEST_F(InstanceBindingFixture, LookupsWithoutCallbacksCreateNothing) {
	AllocationCounter allocations;
	EXPECT_EQ(object->get_instance_binding(&binding_token_a, nullptr), nullptr);
	EXPECT_EQ(allocations.count(), 0u);
	EXPECT_TRUE(binding_journal.empty());
}

TEST_F(InstanceBindingFixture, EachTokenGetsItsBindingAndTheTableGrowsByPowersOfTwo) {
	struct Step {
		BindingToken *token;
		uint64_t reallocations; // Of the table, while creating this binding.
	};
	const Step steps[] = {
		{ &binding_token_a, 1 }, // 0 -> 1
		{ &binding_token_b, 1 }, // 1 -> 2
		{ &binding_token_c, 1 }, // 2 -> 4
		{ &binding_token_d, 0 }, // room for the fourth
	};
	for (const Step &step : steps) {
		AllocationCounter allocations;
		EXPECT_EQ(object->get_instance_binding(step.token, &binding_callbacks), step.token->tag);
		EXPECT_EQ(allocations.count(), step.reallocations) << step.token->tag;
	}
	// Found again without creating.
	EXPECT_EQ(object->get_instance_binding(&binding_token_b, &binding_callbacks), binding_token_b.tag);
	EXPECT_EQ(object->get_instance_binding(&binding_token_c, nullptr), binding_token_c.tag);
	EXPECT_EQ(binding_journal, std::vector<std::string>({ "create A", "create B", "create C", "create D" }));
}

TEST_F(InstanceBindingFixture, FreeingOneBindingKeepsTheOthersInOrder) {
	for (BindingToken *token : { &binding_token_a, &binding_token_b, &binding_token_c }) {
		object->get_instance_binding(token, &binding_callbacks);
	}
	binding_journal.clear();
	object->free_instance_binding(&binding_token_a);
	object->free_instance_binding(&binding_token_d); // No binding: nothing happens.
	EXPECT_EQ(binding_journal, std::vector<std::string>({ "free A A listed" }));
	EXPECT_EQ(object->get_instance_binding(&binding_token_a, nullptr), nullptr);
	EXPECT_EQ(object->get_instance_binding(&binding_token_b, nullptr), binding_token_b.tag);

	// At destruction the rest are freed in entry order, after the id went stale.
	binding_journal.clear();
	memdelete(object);
	object = nullptr;
	EXPECT_EQ(binding_journal, std::vector<std::string>({ "free B B gone", "free C C gone" }));
}

TEST_F(InstanceBindingFixture, SetInstallsOnlyAFirstBinding) {
	static char first_binding[] = "first";
	object->set_instance_binding(&binding_token_a, first_binding, &binding_callbacks);
	EXPECT_EQ(object->get_instance_binding(&binding_token_a, nullptr), first_binding);
	{
		ErrorCapture ec;
		static char second_binding[] = "second";
		object->set_instance_binding(&binding_token_b, second_binding, &binding_callbacks);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"_instance_bindings != nullptr && _instance_bindings[0].binding != nullptr\" is true.");
	}
	EXPECT_EQ(object->get_instance_binding(&binding_token_b, nullptr), nullptr);
	// A second extension's binding goes after it.
	EXPECT_EQ(object->get_instance_binding(&binding_token_b, &binding_callbacks), binding_token_b.tag);
	binding_journal.clear();
	memdelete(object);
	object = nullptr;
	EXPECT_EQ(binding_journal, std::vector<std::string>({ "free A first gone", "free B B gone" }));
}
