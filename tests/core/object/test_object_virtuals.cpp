/*
 * Checks how a call to an overridable virtual finds its answer: the script instance is asked
 * first, then the lookups offered by an attached extension class record, and the call returns
 * false when neither answers. The extension doubles write into one global log that the fixture
 * replaces before each test, so a test can check both the result and how often the extension was
 * asked. A test fills in the record's lookup fields, attaches the record, and then calls through
 * the generated `_call` methods. The last test needs no host and checks the method descriptions
 * alone.
 */
#include "core/object/nmvirtual.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/object/ref_counted.h"
#include "core/object/script_language.h"
#include "core/templates/hash_map.h"
#include "tests/core/object/script_instance_stub.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// VirtualHost declares overridable virtuals of several shapes; a script double answers the
// methods it is given, an extension double answers through the class record's lookups.
class VirtualHost : public Object {
	NMCLASS(VirtualHost, Object);
	NMVIRTUAL(String(), _get_name, NMVIRTUAL_CONST | NMVIRTUAL_REQUIRED);
	NMVIRTUAL(int64_t(int, int), _sum, NMVIRTUAL_CONST);
	NMVIRTUAL(void(void *), _placeholder_erased, 0);
	NMVIRTUAL(Ref<RefCounted>(), _make_ref, 0);
	NMVIRTUAL(void(bool), _must_answer, NMVIRTUAL_REQUIRED);
	NMVIRTUAL(bool(const StringName &), _reshaped, NMVIRTUAL_CONST);

protected:
	static void _bind_methods() {}
};

namespace {

// What the extension double saw: each lookup (name and hash, 0 for a lookup by name) and each
// call with call data.
struct VirtualExtensionLog {
	std::vector<std::pair<std::string, uint32_t>> lookups;
	std::vector<std::string> data_calls;
	// Not owned by the log. It is kept so a test can compare it with the object that reached the
	// caller.
	RefCounted *made = nullptr;
};
VirtualExtensionLog virtual_extension_log;

std::string virtual_name_text(NMExtensionConstStringNamePtr p_name) {
	return utf8_of(*static_cast<const StringName *>(p_name));
}

// A virtual without arguments gets a null argument array, not a pointer to an empty one.
void virtual_ext_get_name(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	EXPECT_EQ(p_args, nullptr);
	*static_cast<String *>(r_ret) = "from extension";
}

// `p_instance` is the pointer given to `_set_extension`, here the fixture's `instance_data`. With
// 100 there, the arguments 2 and 3 give 105.
void virtual_ext_sum(NMExtensionClassInstancePtr p_instance, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	// Arguments arrive as 64-bit integers; the instance data is the object's.
	*static_cast<int64_t *>(r_ret) = *static_cast<const int64_t *>(p_args[0]) + *static_cast<const int64_t *>(p_args[1]) + *static_cast<int64_t *>(p_instance);
}

// The result slot for a reference type holds a plain object pointer, so the new object is handed
// over raw and the caller's `Ref` has to take hold of it.
void virtual_ext_make_ref(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *, NMExtensionTypePtr r_ret) {
	virtual_extension_log.made = memnew(RefCounted);
	*static_cast<Object **>(r_ret) = virtual_extension_log.made;
}

NMExtensionClassCallVirtual virtual_ext_pick(const std::string &p_name) {
	// `_reshaped` gets a function as well, so when a call to it fails, the cause is a skipped
	// lookup and not a name that was unknown here.
	if (p_name == "_get_name" || p_name == "_reshaped") {
		return &virtual_ext_get_name;
	}
	if (p_name == "_sum") {
		return &virtual_ext_sum;
	}
	if (p_name == "_make_ref") {
		return &virtual_ext_make_ref;
	}
	return nullptr;
}

NMExtensionClassCallVirtual virtual_ext_by_hash(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	// Logged before the pick, so a lookup that finds nothing is counted too.
	virtual_extension_log.lookups.emplace_back(virtual_name_text(p_name), p_hash);
	return virtual_ext_pick(virtual_name_text(p_name));
}

NMExtensionClassCallVirtual virtual_ext_by_name(void *, NMExtensionConstStringNamePtr p_name) {
	virtual_extension_log.lookups.emplace_back(virtual_name_text(p_name), 0);
	return virtual_ext_pick(virtual_name_text(p_name));
}

// Finds nothing but still logs, which lets a test count how often it was asked.
NMExtensionClassCallVirtual virtual_ext_find_nothing(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	virtual_extension_log.lookups.emplace_back(virtual_name_text(p_name), p_hash);
	return nullptr;
}

// The call data is the implementation's own function pointer. `virtual_ext_call_with_data` casts
// it back to the same type before calling it.
void *virtual_ext_call_data(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	virtual_extension_log.lookups.emplace_back(virtual_name_text(p_name), p_hash);
	return reinterpret_cast<void *>(virtual_ext_pick(virtual_name_text(p_name)));
}

void virtual_ext_call_with_data(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name, void *p_data, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	virtual_extension_log.data_calls.push_back(virtual_name_text(p_name));
	reinterpret_cast<NMExtensionClassCallVirtual>(p_data)(p_instance, p_args, r_ret);
}

} // namespace

// A host made from an extension class whose record offers the given lookups; the instance
// data is an int64_t that `_sum` adds.
struct VirtualFixture : ::testing::Test {
	// The host keeps pointers to this record and to `instance_data`, so both must stay in place
	// while the extension is attached.
	ObjectNMExtension record;
	int64_t instance_data = 100;
	VirtualHost *host = nullptr;

	void SetUp() override {
		// Class registration is global to the process while `SetUp` runs for each test, so the
		// static initializer makes it happen once.
		static const bool registered = [] {
			ClassDB::register_class<VirtualHost>();
			// "_reshaped" once had another shape.
			ClassDB::add_virtual_compatibility_method("VirtualHost", MethodInfo("_reshaped"), true, Vector<String>(), false);
			return true;
		}();
		(void)registered;
		virtual_extension_log = VirtualExtensionLog();
		host = memnew(VirtualHost);
	}
	void TearDown() override {
		// Detached first, so the host is destroyed with no pointer left into the fixture's
		// members.
		host->_set_extension(nullptr, nullptr);
		memdelete(host);
	}
	void attach_extension() { host->_set_extension(&record, &instance_data); }
	// The fixture never frees the script itself. The returned pointer is for adding methods and
	// reading the recorded calls while the host lives.
	MethodTableScript *attach_script() {
		MethodTableScript *script = memnew(MethodTableScript);
		host->set_script_instance(script);
		return script;
	}
};

TEST_F(VirtualFixture, TheScriptAnswersFirstAndTheExtensionIsNotAsked) {
	record.virtual_lookup_by_hash = &virtual_ext_by_hash;
	attach_extension();
	MethodTableScript *script = attach_script();
	script->methods["_get_name"] = [](const Variant **, int) { return Variant(String("from script")); };
	String name = "unset";
	EXPECT_TRUE(host->_nmvirtual__get_name_call(name));
	EXPECT_EQ(name, "from script");
	EXPECT_TRUE(virtual_extension_log.lookups.empty());

	// The script gets Variant arguments; a native pointer as its address.
	int marker = 0;
	script->methods["_placeholder_erased"] = [&](const Variant **p_args, int p_count) {
		EXPECT_EQ(p_count, 1);
		EXPECT_EQ(p_args[0]->operator int64_t(), int64_t(uintptr_t(&marker)));
		return Variant();
	};
	EXPECT_TRUE(host->_nmvirtual__placeholder_erased_call(static_cast<void *>(&marker)));
	// A product tells the two sources apart: the script gives 6 * 7 = 42, while the extension's
	// sum would be 6 + 7 + 100 = 113.
	script->methods["_sum"] = [](const Variant **p_args, int) { return Variant(p_args[0]->operator int64_t() * p_args[1]->operator int64_t()); };
	int64_t sum = 0;
	EXPECT_TRUE(host->_nmvirtual__sum_call(6, 7, sum));
	EXPECT_EQ(sum, 42);
}

TEST_F(VirtualFixture, AScriptWithoutTheMethodFallsThroughToTheExtensionLookedUpOnce) {
	record.virtual_lookup_by_hash = &virtual_ext_by_hash;
	attach_extension();
	MethodTableScript *script = attach_script();
	int64_t sum = -1;
	EXPECT_TRUE(host->_nmvirtual__sum_call(2, 3, sum));
	EXPECT_EQ(sum, 105);
	EXPECT_TRUE(host->_nmvirtual__sum_call(10, 20, sum));
	EXPECT_EQ(sum, 130);
	// The script is asked again on each call, since its methods may change. The single log entry
	// below shows that the extension's answer is remembered instead.
	EXPECT_EQ(script->calls, std::vector<std::string>({ "_sum", "_sum" }));
	ASSERT_EQ(virtual_extension_log.lookups.size(), 1u);
	EXPECT_EQ(virtual_extension_log.lookups[0].first, "_sum");
	// The hash comes from the virtual's current description, so an extension can tell which shape
	// the caller expects.
	EXPECT_EQ(virtual_extension_log.lookups[0].second, VirtualHost::_nmvirtual__sum_get_method_info().get_compatibility_hash());

	// A reference result arrives as an object pointer and is held.
	Ref<RefCounted> made;
	EXPECT_TRUE(host->_nmvirtual__make_ref_call(made));
	EXPECT_EQ(made.ptr(), virtual_extension_log.made);
	// One reference, the one held by `made`: none is left over from the handover.
	EXPECT_EQ(made->get_reference_count(), 1);
}

TEST_F(VirtualFixture, CallDataLookupsGoThroughTheCallFunction) {
	record.virtual_call_data_lookup_by_hash = &virtual_ext_call_data;
	record.call_virtual_with_call_data = &virtual_ext_call_with_data;
	record.virtual_lookup_by_hash = &virtual_ext_find_nothing; // Not used while call data is offered.
	attach_extension();
	String name;
	EXPECT_TRUE(host->_nmvirtual__get_name_call(name));
	EXPECT_EQ(name, "from extension");
	EXPECT_EQ(virtual_extension_log.data_calls, std::vector<std::string>({ "_get_name" }));
	// Had the by-hash lookup been asked as well, it would have logged a second entry.
	ASSERT_EQ(virtual_extension_log.lookups.size(), 1u);
}

// A lookup by name carries no hash, so it cannot tell an older shape from the current one.
// `_reshaped` has an older shape registered in `SetUp`, so it is not looked up at all, and the log
// holds `_get_name` alone.
TEST_F(VirtualFixture, LookupsByNameAreSkippedForVirtualsWithOlderShapes) {
	record.virtual_lookup_by_name = &virtual_ext_by_name;
	attach_extension();
	String name;
	EXPECT_TRUE(host->_nmvirtual__get_name_call(name));
	EXPECT_EQ(name, "from extension");
	bool reshaped = false;
	EXPECT_FALSE(host->_nmvirtual__reshaped_call(StringName("x"), reshaped));
	EXPECT_FALSE(host->_nmvirtual__reshaped_call(StringName("x"), reshaped));
	ASSERT_EQ(virtual_extension_log.lookups.size(), 1u);
	EXPECT_EQ(virtual_extension_log.lookups[0], std::make_pair(std::string("_get_name"), uint32_t(0)));
}

// The empty result is remembered like a found one: two calls, one lookup. The 7 shows that a
// failed call leaves the caller's result variable as it was.
TEST_F(VirtualFixture, ALookupThatFoundNothingIsNotRepeated) {
	record.virtual_lookup_by_hash = &virtual_ext_find_nothing;
	attach_extension();
	int64_t sum = 7;
	EXPECT_FALSE(host->_nmvirtual__sum_call(1, 2, sum));
	EXPECT_FALSE(host->_nmvirtual__sum_call(1, 2, sum));
	EXPECT_EQ(sum, 7);
	EXPECT_EQ(virtual_extension_log.lookups.size(), 1u);
}

TEST_F(VirtualFixture, MissingRequiredVirtualsAreReportedOnce) {
	// The flag is static and shared by all hosts, so an earlier report in the same process would
	// otherwise silence the one expected here.
	VirtualHost::_nmvirtual__must_answer_statics().warned = false;
	attach_script(); // Without the method.
	ErrorCapture ec;
	EXPECT_FALSE(host->_nmvirtual__must_answer_call(true));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Required virtual method VirtualHost::_must_answer must be overridden before calling.");
	EXPECT_EQ(ec.last().function, "_nmvirtual__must_answer_call");
	// The call still fails the second time; it is the report that is not repeated.
	EXPECT_FALSE(host->_nmvirtual__must_answer_call(true));
	EXPECT_EQ(ec.count(), 1u);

	// Optional ones fail quietly.
	EXPECT_FALSE(host->_nmvirtual__placeholder_erased_call(nullptr));
	Ref<RefCounted> untouched;
	EXPECT_FALSE(host->_nmvirtual__make_ref_call(untouched));
	EXPECT_TRUE(untouched.is_null());
	EXPECT_EQ(ec.count(), 1u);
}

TEST(ObjectVirtuals, DescriptionsCarryTheShapeAndFlags) {
	struct Case {
		MethodInfo info;
		uint32_t flags;
		Variant::Type result;
		int32_t result_metadata;
		std::vector<Variant::Type> arguments;
		std::vector<int32_t> argument_metadata;
	};
	// The flags add up from a base of 8: const adds 4 and required adds 128. So `_sum` has 8 + 4 =
	// 12, `_must_answer` 8 + 128 = 136 and `_get_name` 8 + 4 + 128 = 140. Both integer widths have
	// the type INT, and the metadata keeps them apart; a native pointer is described as INT
	// without metadata.
	const Case cases[] = {
		{ VirtualHost::_nmvirtual__get_name_get_method_info(), 140, Variant::STRING, 0, {}, {} },
		{ VirtualHost::_nmvirtual__sum_get_method_info(), 12, Variant::INT, METADATA_INT_IS_INT64, { Variant::INT, Variant::INT }, { METADATA_INT_IS_INT32, METADATA_INT_IS_INT32 } },
		{ VirtualHost::_nmvirtual__placeholder_erased_get_method_info(), 8, Variant::NIL, 0, { Variant::INT }, { 0 } },
		{ VirtualHost::_nmvirtual__must_answer_get_method_info(), 136, Variant::NIL, 0, { Variant::BOOL }, { 0 } },
		{ VirtualHost::_nmvirtual__make_ref_get_method_info(), 8, Variant::OBJECT, 0, {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.info.name));
		EXPECT_EQ(c.info.flags, c.flags);
		EXPECT_EQ(c.info.return_value.type, c.result);
		EXPECT_EQ(c.info.return_metadata, c.result_metadata);
		std::vector<Variant::Type> types;
		for (const PropertyInfo &argument : c.info.arguments) {
			types.push_back(argument.type);
		}
		EXPECT_EQ(types, c.arguments);
		EXPECT_EQ(to_std_vector(c.info.argument_metadata), c.argument_metadata);
	}
	// The type OBJECT does not say which class is returned, so the hint string carries the class
	// name.
	EXPECT_EQ(utf8_of(VirtualHost::_nmvirtual__make_ref_get_method_info().return_value.hint_string), "RefCounted");
}
