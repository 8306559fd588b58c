/*
 * Checks Dictionary operation by operation: lookup and order, shared bodies, typing, the read-only
 * state, comparison, hashing, sorting, assignment and duplication. Contents are often compared
 * through variant_text, which shows entries and order at once. Failures are caught with
 * ErrorCapture and matched by expect_dictionary_report against the exact condition text, so the
 * expected strings must follow the wording of the implementation. Copies of a handle share one
 * body, which some tests use and others must avoid by building two dictionaries. A test that puts
 * a dictionary into itself clears it at the end to break the cycle.
 */
#include "core/variant/dictionary.h"

#include "core/io/resource.h"
#include "core/variant/container_type_validate.h"
#include "tests/core/variant/typed_element_doubles.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Walks the entries in the dictionary's own order, so the result shows that order. Only the text
// is kept: a String key and a StringName key with the same text look alike here.
std::vector<std::string> keys_of(const Dictionary &p_dictionary) {
	std::vector<std::string> keys;
	for (const auto &entry : p_dictionary) {
		keys.push_back(variant_text(entry.key));
	}
	return keys;
}

// Without an extension, so a report from the header fits as well as one from the source file.
constexpr const char *DICTIONARY_FILE = "core/variant/dictionary";
// The form for operations that return nothing. Those with a result add it: set and erase report
// the same condition followed by "Returning: false".
constexpr const char *READ_ONLY_CONDITION = "Condition \"_p->read_only\" is true.";
constexpr const char *READ_ONLY_MESSAGE = "Dictionary is in read-only state.";

// A dictionary typed on one or both sides (NIL: that side untyped).
Dictionary typed_dictionary(Variant::Type p_key_type, Variant::Type p_value_type) {
	// set_typed wants an empty dictionary with a single handle and can be applied once, so it has
	// to come right after construction, before the dictionary is filled or shared.
	Dictionary d;
	d.set_typed(p_key_type, StringName(), Variant(), p_value_type, StringName(), Variant());
	return d;
}

// The report the operation itself writes: its function, this file, its condition, no message.
void expect_dictionary_report(const ErrorCapture::Report &p_report, const char *p_function, const std::string &p_error, const std::string &p_message = std::string()) {
	EXPECT_EQ(p_report.function, p_function);
	EXPECT_NE(p_report.file.find(DICTIONARY_FILE), std::string::npos) << p_report.file;
	EXPECT_EQ(p_report.error, p_error);
	// With the default for p_message this demands an empty message rather than skipping the check.
	EXPECT_EQ(p_report.message, p_message);
}

} // namespace

TEST(Dictionary, SetGetHasAndSize) {
	Dictionary d;
	EXPECT_TRUE(d.is_empty());
	EXPECT_TRUE(d.set("name", "World"));
	EXPECT_TRUE(d.set(1, 2.5));
	EXPECT_EQ(d.size(), 2);
	EXPECT_TRUE(d.has("name"));
	EXPECT_FALSE(d.has("other"));
	EXPECT_EQ(variant_text(d.get("name", Variant())), "World");
	EXPECT_EQ(variant_text(d.get("missing", "fallback")), "fallback");
	// get_valid has no default to give: a missing key yields nil.
	EXPECT_EQ(d.get_valid("missing").get_type(), Variant::NIL);
	EXPECT_EQ(double(d.get_valid(1)), 2.5);
	ASSERT_NE(d.getptr(1), nullptr);
	EXPECT_EQ(d.getptr(2), nullptr);

	// The keys 1 and 1.0 are two entries.
	d[1.0] = "float key";
	EXPECT_EQ(d.size(), 3);
	EXPECT_EQ(double(d[1]), 2.5);
}

TEST(Dictionary, KeepsInsertionOrder) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	d["c"] = 3;
	d["b"] = 4; // A present key keeps its place.
	EXPECT_EQ(keys_of(d), (std::vector<std::string>{ "b", "a", "c" }));
	EXPECT_TRUE(d.erase("a"));
	EXPECT_FALSE(d.erase("a"));
	EXPECT_EQ(keys_of(d), (std::vector<std::string>{ "b", "c" }));
	EXPECT_EQ(variant_text(d), "{ \"b\": 4, \"c\": 3 }");
}

TEST(Dictionary, ElementAccessForms) {
	Dictionary d;
	Variant &slot = d[1]; // Writable access makes a nil entry.
	EXPECT_EQ(slot.get_type(), Variant::NIL);
	EXPECT_EQ(d.size(), 1);
	// `slot` refers to the value inside the entry, so the assignment changes the dictionary.
	slot = 5;
	EXPECT_EQ(int(d[1]), 5);

	// Through a const reference the reading operator[] is chosen; d["missing"] on `d` itself would
	// insert an entry.
	const Dictionary &reader = d;
	EXPECT_EQ(reader["missing"].get_type(), Variant::NIL); // Reading access inserts nothing.
	EXPECT_EQ(d.size(), 1);
}

TEST(Dictionary, KeysCompareSemantically) {
	Dictionary d;
	d[NAN] = "nan";
	EXPECT_EQ(variant_text(d[-NAN]), "nan");
	d[0.0] = "zero";
	EXPECT_EQ(variant_text(d[-0.0]), "zero");
	// Two entries show that the lookups succeeded: d[-NAN] and d[-0.0] are writable accesses and
	// would each have inserted an entry on a miss.
	EXPECT_EQ(d.size(), 2);

	// A String key and a StringName key of the same text are one key; the stored key keeps its
	// first type.
	d[String("a")] = 1;
	d[StringName("a")] = 2;
	EXPECT_EQ(d.size(), 3);
	EXPECT_EQ(int(d.get(StringName("a"), Variant())), 2);
	// The other keys, NaN and 0.0, are floats, so the count is 1 if the entry kept its String key
	// and 0 if it took the StringName.
	int string_keys = 0;
	for (const auto &entry : d) {
		string_keys += entry.key.get_type() == Variant::STRING;
	}
	EXPECT_EQ(string_keys, 1);
}

// Int keys take the map's own hash: edge values and families that differ only in their high
// bits stay distinct keys, apart from float keys of the same number, through lookups, writes
// through getptr and erasure.
TEST(Dictionary, IntKeysStayDistinctAndApartFromFloats) {
	std::vector<int64_t> keys = { 0, 1, -1, 2, INT64_MIN, INT64_MAX, INT64_MIN + 1, INT64_MAX - 1, int64_t(1) << 31, -(int64_t(1) << 31), int64_t(1) << 32, -(int64_t(1) << 32), INT64_MIN / 2 };
	// Starts at 2 because 1 << 32 and -1 are in the list already. The keys must be distinct: 13
	// listed ones and 3 for each of the 298 rounds make 907, and the size check below counts on
	// it.
	for (int64_t k = 2; k < 300; k++) {
		keys.push_back(k << 32); // Same low half.
		keys.push_back(int64_t(uint64_t(k) << 48)); // Only the top bits.
		keys.push_back(-k);
	}
	Dictionary d;
	for (size_t i = 0; i < keys.size(); i++) {
		d[keys[i]] = int64_t(i);
	}
	// Each of these numbers is also an int key (4294967296 is 2^32), so a lookup that mixed the
	// types would overwrite an int entry and the size would fall short of 912.
	for (const double number : { 0.0, 1.0, -1.0, 2.0, 4294967296.0 }) {
		d[number] = String("float");
	}
	ASSERT_EQ(size_t(d.size()), keys.size() + 5);
	for (size_t i = 0; i < keys.size(); i++) {
		Variant *value = d.getptr(keys[i]);
		ASSERT_NE(value, nullptr) << keys[i];
		// Reads the index and then stores its negative through the pointer, so the later lookups
		// prove that getptr leads to the entry itself.
		ASSERT_EQ(int64_t(*value), int64_t(i)) << keys[i];
		*value = -int64_t(i);
	}
	for (const double number : { 0.0, 1.0, -1.0, 2.0, 4294967296.0 }) {
		EXPECT_EQ(variant_text(d[number]), "float") << number;
	}
	// The int 3 was not inserted, though -3 and 3 << 32 were, and neither was the float 3.0.
	EXPECT_EQ(d.getptr(int64_t(3)), nullptr);
	EXPECT_EQ(d.getptr(3.0), nullptr);
	// Erases the even positions, so each family loses some of its keys while others of it must
	// stay reachable.
	for (size_t i = 0; i < keys.size(); i += 2) {
		ASSERT_TRUE(d.erase(keys[i])) << keys[i];
	}
	for (size_t i = 0; i < keys.size(); i++) {
		EXPECT_EQ(d.has(keys[i]), i % 2 == 1) << keys[i];
		if (i % 2 == 1) {
			EXPECT_EQ(int64_t(d[keys[i]]), -int64_t(i)) << keys[i];
		}
	}
	// The int 1 is at position 1 and still present, the int 0 was at position 0 and is erased; the
	// float keys survive in both cases.
	EXPECT_TRUE(d.has(1.0));
	EXPECT_TRUE(d.has(0.0));

	// The families above spread over the 32-bit hash: a hash that kept only some of the bits
	// would put a whole family on one value.
	std::vector<uint32_t> hashes;
	for (const int64_t key : keys) {
		hashes.push_back(DictionaryKeyHasher::hash(key));
	}
	// std::unique joins equal neighbours, so the hashes are sorted first. The count then demands
	// 907 different hashes, without a single collision.
	std::sort(hashes.begin(), hashes.end());
	EXPECT_EQ(size_t(std::unique(hashes.begin(), hashes.end()) - hashes.begin()), keys.size());
}

// A read-only or typed Dictionary with int keys finds them the same way.
TEST(Dictionary, IntKeyLookupsOnReadOnlyAndTypedDictionaries) {
	Dictionary typed;
	typed.set_typed(Variant::INT, StringName(), Variant(), Variant::STRING, StringName(), Variant());
	typed[int64_t(1) << 40] = String("high");
	typed[-5] = String("minus five");
	// duplicate() makes a separate body, so making it read-only leaves `typed` writable.
	Dictionary read_only = typed.duplicate();
	read_only.make_read_only();
	for (Dictionary *d : { &typed, &read_only }) {
		// On the read-only one this points at a scratch copy, which is why the value is read
		// before the next access.
		Variant *value = d->getptr(int64_t(1) << 40);
		ASSERT_NE(value, nullptr);
		EXPECT_EQ(variant_text(*value), "high");
		EXPECT_EQ(variant_text((*d)[-5]), "minus five");
		EXPECT_EQ(d->getptr(int64_t(0)), nullptr);
	}
}

TEST(Dictionary, CopiesShareOneBody) {
	Dictionary a;
	// Copies the handle, not the entries: what is inserted through `b` or cleared through `a`
	// happens to both.
	Dictionary b = a;
	b["x"] = 1;
	EXPECT_EQ(a.size(), 1);
	EXPECT_TRUE(a.is_same_instance(b));
	EXPECT_EQ(a.id(), b.id());
	a.clear();
	EXPECT_TRUE(b.is_empty());
}

TEST(Dictionary, ReadOnlyRefusesChanges) {
	Dictionary d;
	d["k"] = 1;
	d.make_read_only();
	EXPECT_TRUE(d.is_read_only());

	ErrorCapture ec;
	EXPECT_FALSE(d.set("k", 2));
	EXPECT_EQ(ec.last().error, "Condition \"_p->read_only\" is true. Returning: false");
	EXPECT_EQ(ec.last().message, "Dictionary is in read-only state.");
	EXPECT_FALSE(d.erase("k"));
	d.clear();
	// One report each from set, erase and clear.
	EXPECT_EQ(ec.count(), 3u);

	d["k"] = 100; // A copy in the scratch value.
	d["new"] = 1; // Nothing inserted.
	EXPECT_EQ(variant_text(d), "{ \"k\": 1 }");
}

TEST(Dictionary, EqualityIgnoresOrderAndHashFollowsIt) {
	Dictionary a;
	a["a"] = 1;
	a["b"] = 2;
	Dictionary b;
	b["b"] = 2;
	b["a"] = 1;
	EXPECT_TRUE(a == b);
	// The hash depends on the order and equality does not, so different hashes do not prove that
	// two dictionaries are unequal.
	EXPECT_NE(a.hash(), b.hash());
	// Pins the hash of an empty dictionary to one number, so a change to the hashing shows here.
	EXPECT_EQ(Dictionary().hash(), 2697048408u);
	EXPECT_TRUE(Dictionary() == Dictionary());

	Dictionary c;
	c["a"] = 1.0;
	c["b"] = 2;
	EXPECT_FALSE(a == c); // 1 and 1.0 differ.
	EXPECT_TRUE(a != c);

	Dictionary named;
	named[StringName("a")] = 1;
	named["b"] = 2;
	EXPECT_TRUE(a == named);
}

TEST(Dictionary, SelfContainingDictionaryStops) {
	Dictionary a;
	// The body now holds a handle to itself. Its count cannot fall to zero by dropping `a`, so the
	// test clears both dictionaries at the end.
	a["self"] = a;
	Dictionary b;
	b["self"] = b;

	ErrorCapture ec;
	// Two separate bodies, so the comparison has to descend. It finds the same shape down to the
	// limit, reports once and counts the cut level as equal.
	EXPECT_TRUE(a == b);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Max recursion reached");
	ec.clear();
	const uint32_t h = a.hash();
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(b.hash(), h);
	ec.clear();
	// Followed down to the depth limit, as deep nesting would be.
	std::string nested;
	// Runs 101 times, for levels 0 to 100; level 101 is the one printed as "{ ... }".
	for (int i = 0; i <= 100; i++) {
		nested += "{ \"self\": ";
	}
	nested += "{ ... }";
	for (int i = 0; i <= 100; i++) {
		nested += " }";
	}
	EXPECT_EQ(variant_text(a), nested);
	EXPECT_EQ(ec.count(), 1u);

	a.clear();
	b.clear();
}

TEST(Dictionary, NewEntriesStartWithTheValueTypesInitialValue) {
	struct Case {
		Variant::Type value_type;
		Variant expected;
	};
	const Case cases[] = {
		{ Variant::NIL, Variant() },
		{ Variant::INT, 0 },
		{ Variant::FLOAT, 0.0 },
		{ Variant::STRING, String() },
		{ Variant::QUATERNION, Quaternion(0, 0, 0, 0) }, // Not the identity.
		{ Variant::COLOR, Color(0, 0, 0, 1) },
		{ Variant::BASIS, Basis() },
		{ Variant::OBJECT, static_cast<const Object *>(nullptr) }, // An OBJECT, not a NIL.
		{ Variant::PACKED_INT32_ARRAY, PackedInt32Array() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.value_type).utf8().get_data());
		Dictionary d = typed_dictionary(Variant::NIL, c.value_type);
		// A missing key makes writable access insert the entry, whose value has to carry the value
		// type from the start.
		const Variant &made = d["x"];
		EXPECT_EQ(made.get_type(), c.expected.get_type());
		EXPECT_TRUE(made.hash_compare(c.expected));
		EXPECT_EQ(d.size(), 1);
	}

	// A new container each time, never one shared between entries.
	Dictionary arrays = typed_dictionary(Variant::NIL, Variant::ARRAY);
	// An Array handle shares its body with the entry, so the push shows under "a". The entry made
	// for "b" afterwards must still be empty.
	Array first = arrays["a"];
	first.push_back(1);
	EXPECT_EQ(Array(arrays["b"]).size(), 0);
	EXPECT_EQ(Array(arrays["a"]).size(), 1);
}

TEST(Dictionary, TypedKeysAreConvertedOnTheWayIn) {
	Dictionary d = typed_dictionary(Variant::FLOAT, Variant::NIL);
	EXPECT_TRUE(d.set(1, "one"));
	// Lookups convert their key as well, so the int 1 finds the float entry stored for it.
	EXPECT_TRUE(d.has(1));
	EXPECT_TRUE(d.has(1.0));
	EXPECT_EQ(d.begin()->key.get_type(), Variant::FLOAT);
	// Through a 32-bit float: 16777217 becomes 16777216.0.
	EXPECT_TRUE(d.set(16777217, "big"));
	EXPECT_TRUE(d.has(16777216.0));
	EXPECT_EQ(variant_text(d.get(16777216, Variant())), "big");

	Dictionary names = typed_dictionary(Variant::STRING_NAME, Variant::NIL);
	names[String("a")] = 1;
	EXPECT_EQ(names.begin()->key.get_type(), Variant::STRING_NAME);

	// The caller's key is never changed.
	const Variant key = 2;
	// The typing converts a copy of the key to the float 2.0; `key` stays an int.
	d[key] = "two";
	EXPECT_EQ(key.get_type(), Variant::INT);
}

TEST(Dictionary, StringAndStringNameKeysMeetThroughSet) {
	Dictionary d;
	EXPECT_TRUE(d.set(String("a"), 1));
	EXPECT_TRUE(d.set(StringName("a"), 2));
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(d.begin()->key.get_type(), Variant::STRING);
	EXPECT_EQ(int(d[String("a")]), 2);
}

TEST(Dictionary, RefusedKeysAndValuesReportTwiceAndChangeNothing) {
	struct Case {
		const char *function;
		std::string condition;
		std::string validator_message;
		std::function<void(Dictionary &)> call; // Checks the operation's answer itself.
	};
	const Variant bad_key = "x";
	const Variant bad_value = Vector2(1, 2);
	// The text handed to validate comes back in the message, so the wording differs by operation:
	// get_or_add says "get" for its key and "add" for its value, and has passes "use 'has'". Each
	// condition names the variable tested, `key` or `value`.
	const Case cases[] = {
		{ "set", "Condition \"!_p->typed_key.validate(key, \"set\")\" is true. Returning: false",
			"Attempted to set a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_FALSE(d.set(bad_key, 1)); } },
		{ "set", "Condition \"!_p->typed_value.validate(value, \"set\")\" is true. Returning: false",
			"Attempted to set a variable of type 'Vector2' into a TypedDictionary.Value of type 'float'.",
			[&](Dictionary &d) { EXPECT_FALSE(d.set(5, bad_value)); } },
		{ "erase", "Condition \"!_p->typed_key.validate(key, \"erase\")\" is true. Returning: false",
			"Attempted to erase a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_FALSE(d.erase(bad_key)); } },
		{ "get_valid", "Condition \"!_p->typed_key.validate(key, \"get_valid\")\" is true. Returning: Variant()",
			"Attempted to get_valid a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_EQ(d.get_valid(bad_key).get_type(), Variant::NIL); } },
		{ "get", "Condition \"!_p->typed_key.validate(key, \"get\")\" is true. Returning: p_default",
			"Attempted to get a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_EQ(variant_text(d.get(bad_key, "fallback")), "fallback"); } },
		{ "get_or_add", "Condition \"!_p->typed_key.validate(key, \"get\")\" is true. Returning: p_default",
			"Attempted to get a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_EQ(double(d.get_or_add(bad_key, 7.5)), 7.5); } },
		{ "get_or_add", "Condition \"!_p->typed_value.validate(value, \"add\")\" is true. Returning: value",
			"Attempted to add a variable of type 'Vector2' into a TypedDictionary.Value of type 'float'.",
			[&](Dictionary &d) { EXPECT_TRUE(d.get_or_add(9, bad_value).hash_compare(bad_value)); } },
		{ "has", "Condition \"!_p->typed_key.validate(key, \"use 'has'\")\" is true. Returning: false",
			"Attempted to use 'has' a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_FALSE(d.has(bad_key)); } },
		{ "has_all", "Condition \"!_p->typed_key.validate(key, \"use 'has_all'\")\" is true. Returning: false",
			"Attempted to use 'has_all' a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) {
				Array keys;
				keys.push_back(5); // Present: the refused element after it decides.
				keys.push_back(bad_key);
				EXPECT_FALSE(d.has_all(keys));
			} },
		{ "find_key", "Condition \"!_p->typed_value.validate(value, \"find_key\")\" is true. Returning: Variant()",
			"Attempted to find_key a variable of type 'Vector2' into a TypedDictionary.Value of type 'float'.",
			[&](Dictionary &d) { EXPECT_EQ(d.find_key(bad_value).get_type(), Variant::NIL); } },
		{ "next", "Condition \"!_p->typed_key.validate(key, \"next\")\" is true. Returning: nullptr",
			"Attempted to next a variable of type 'String' into a TypedDictionary.Key of type 'int'.",
			[&](Dictionary &d) { EXPECT_EQ(d.next(&bad_key), nullptr); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.condition);
		Dictionary d = typed_dictionary(Variant::INT, Variant::FLOAT);
		// The entry that has to survive. One case writes a refused value to this same key 5, which
		// must keep 0.5.
		d[5] = 0.5;
		ErrorCapture ec;
		c.call(d);
		ASSERT_EQ(ec.count(), 2u);
		EXPECT_EQ(ec[0].function, "_internal_validate"); // The typing's report comes first.
		EXPECT_EQ(ec[0].message, c.validator_message);
		expect_dictionary_report(ec[1], c.function, c.condition);
		EXPECT_EQ(variant_text(d), "{ 5: 0.5 }");
	}
}

TEST(Dictionary, ElementAccessWithARefusedKeyUsesAScratchValue) {
	Dictionary d = typed_dictionary(Variant::INT, Variant::INT);
	d[1] = 10;
	ErrorCapture ec;
	Variant &scratch = d["x"];
	EXPECT_EQ(ec.count(), 1u); // Only the typing's report.
	EXPECT_EQ(scratch.get_type(), Variant::INT);
	EXPECT_EQ(int(scratch), 0);
	scratch = 99; // Reaches no entry.
	EXPECT_EQ(variant_text(d), "{ 1: 10 }");
	// The next refused access finds it reset; the reading form shares it.
	const Dictionary &reader = d;
	// The 99 written through `scratch` is gone, so the refused access set the scratch value back
	// to the initial int.
	EXPECT_EQ(int(reader["y"]), 0);
	EXPECT_EQ(&reader["y"], &scratch);
	EXPECT_EQ(d.getptr("x"), nullptr);
	EXPECT_EQ(reader.getptr("x"), nullptr);
	// One report from d["x"], two from the reads of reader["y"] and two from the getptr calls.
	EXPECT_EQ(ec.count(), 5u);
	EXPECT_EQ(d.size(), 1);
}

TEST(Dictionary, ReadOnlyHandsOutCopiesAndInsertsNothing) {
	Dictionary d = typed_dictionary(Variant::NIL, Variant::INT);
	d["k"] = 1;
	d["m"] = 2;
	d.make_read_only();
	d.make_read_only();
	EXPECT_TRUE(d.is_read_only());
	// The state belongs to the body, so another handle shows it as well.
	const Dictionary other = d;
	EXPECT_TRUE(other.is_read_only());

	ErrorCapture ec;
	// Writable access: a copy in the scratch value, which the next access overwrites.
	Variant &k = d["k"];
	Variant &m = d["m"];
	// Both references lead to the one scratch value, so `k` reads 2 as soon as "m" has been asked
	// for.
	EXPECT_EQ(&k, &m);
	EXPECT_EQ(int(k), 2);
	k = 100;
	EXPECT_EQ(int(d.get("k", Variant())), 1);
	EXPECT_EQ(int(d["missing"]), 0); // The value type's initial value; nothing inserted.
	*d.getptr("k") = 50;
	EXPECT_EQ(int(d.get("k", Variant())), 1);
	// The reading forms still reach the entries.
	const Dictionary &reader = d;
	// Equal addresses: the reading forms return the stored value and not a scratch copy.
	EXPECT_EQ(reader.getptr("k"), &reader["k"]);
	// Gets the default back without an entry being made and without a report, unlike set.
	EXPECT_EQ(int(d.get_or_add("new", 5)), 5);
	EXPECT_EQ(int(d.get_or_add("k", 5)), 1);
	EXPECT_FALSE(d.has("new"));
	EXPECT_FALSE(d.has("missing"));
	EXPECT_TRUE(ec.empty());

	d.sort();
	expect_dictionary_report(ec.last(), "sort", READ_ONLY_CONDITION, READ_ONLY_MESSAGE);
	d.clear();
	expect_dictionary_report(ec.last(), "clear", READ_ONLY_CONDITION, READ_ONLY_MESSAGE);
	// The source is empty, so nothing would change, yet the call is refused: the state counts even
	// when there is nothing to add.
	d.merge(typed_dictionary(Variant::NIL, Variant::NIL));
	expect_dictionary_report(ec.last(), "merge", READ_ONLY_CONDITION, READ_ONLY_MESSAGE);
	EXPECT_EQ(ec.count(), 3u);
	EXPECT_EQ(variant_text(d), "{ \"k\": 1, \"m\": 2 }");
}

TEST(Dictionary, ReadOnlyAndRefusedKeyReportInTheirOrder) {
	Dictionary d = typed_dictionary(Variant::INT, Variant::NIL);
	d[1] = 1;
	d.make_read_only();
	// The key "x" breaks the typing and the dictionary is read-only as well, so the reports show
	// which test comes first.
	ErrorCapture ec;
	// erase looks at the key first, set at the read-only state first.
	EXPECT_FALSE(d.erase("x"));
	ASSERT_EQ(ec.count(), 2u);
	expect_dictionary_report(ec[1], "erase", "Condition \"!_p->typed_key.validate(key, \"erase\")\" is true. Returning: false");
	ec.clear();
	EXPECT_FALSE(d.set("x", 1));
	ASSERT_EQ(ec.count(), 1u);
	expect_dictionary_report(ec[0], "set", "Condition \"_p->read_only\" is true. Returning: false", READ_ONLY_MESSAGE);
	ec.clear();
	// A key that fits gets past the typing and meets the read-only test.
	EXPECT_FALSE(d.erase(1));
	expect_dictionary_report(ec.last(), "erase", "Condition \"_p->read_only\" is true. Returning: false", READ_ONLY_MESSAGE);
}

TEST(Dictionary, LookupsByValueAndPosition) {
	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	d["c"] = 2;
	EXPECT_EQ(variant_text(d.find_key(2)), "b"); // The first in order.
	EXPECT_EQ(d.find_key(2.0).get_type(), Variant::NIL); // Values of other types never match.
	EXPECT_EQ(d.find_key(3).get_type(), Variant::NIL);

	EXPECT_EQ(int(d.get_value_at_index(0)), 1);
	EXPECT_EQ(int(d.get_value_at_index(2)), 2);
	// Positions outside 0 to 2 give nil; -1 does not mean the last entry.
	EXPECT_EQ(d.get_value_at_index(-1).get_type(), Variant::NIL);
	EXPECT_EQ(d.get_value_at_index(3).get_type(), Variant::NIL);

	const LocalVector<Variant> keys = d.get_key_list();
	ASSERT_EQ(keys.size(), 3u);
	EXPECT_EQ(variant_text(keys[0]) + variant_text(keys[1]) + variant_text(keys[2]), "abc");

	Array wanted;
	EXPECT_TRUE(d.has_all(wanted)); // An empty Array.
	wanted.push_back("c");
	wanted.push_back(StringName("a"));
	EXPECT_TRUE(d.has_all(wanted));
	wanted.push_back("z");
	EXPECT_FALSE(d.has_all(wanted));
}

TEST(Dictionary, GetOrAddStoresTheConvertedDefaultOnce) {
	Dictionary d = typed_dictionary(Variant::NIL, Variant::FLOAT);
	const Variant first = d.get_or_add("k", 3);
	EXPECT_EQ(first.get_type(), Variant::FLOAT); // Converted by the value typing.
	EXPECT_EQ(double(first), 3.0);
	// The key is present now, so the default 4 is ignored.
	EXPECT_EQ(double(d.get_or_add("k", 4)), 3.0);
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(d.begin()->value.get_type(), Variant::FLOAT);
}

TEST(Dictionary, ClearKeepsTypingAndReadOnlyState) {
	Dictionary d = typed_dictionary(Variant::INT, Variant::NIL);
	d[1] = 1;
	d.clear();
	EXPECT_TRUE(d.is_empty());
	EXPECT_TRUE(d.is_typed_key());
	d[2] = 2;
	d.make_read_only();
	ErrorCapture ec;
	d.clear();
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(ec.count(), 1u);
}

TEST(Dictionary, MergeAddsInTheSourceOrder) {
	// merge changes its target, so each case starts from a fresh one.
	const auto make_target = [] {
		Dictionary target;
		target["a"] = 1;
		target["b"] = 2;
		return target;
	};
	Dictionary source;
	source["c"] = 30;
	source["a"] = 10;
	source["d"] = 40;

	Dictionary kept = make_target();
	// Without overwriting, "a" keeps 1, and the new keys "c" and "d" are appended as the source
	// has them.
	kept.merge(source);
	EXPECT_EQ(variant_text(kept), "{ \"a\": 1, \"b\": 2, \"c\": 30, \"d\": 40 }");
	Dictionary replaced = make_target();
	// Overwriting replaces the value of "a" in place: it becomes 10 and remains first, although
	// the source has it second.
	replaced.merge(source, true);
	EXPECT_EQ(variant_text(replaced), "{ \"a\": 10, \"b\": 2, \"c\": 30, \"d\": 40 }");

	for (bool overwrite : { false, true }) {
		Dictionary self = make_target();
		// Source and target are one body here; the merge must leave its entries and their order
		// alone with either setting.
		self.merge(self, overwrite);
		EXPECT_EQ(variant_text(self), "{ \"a\": 1, \"b\": 2 }");
	}

	Dictionary floats = typed_dictionary(Variant::FLOAT, Variant::NIL);
	Dictionary ints;
	ints[1] = "one";
	floats.merge(ints);
	EXPECT_EQ(floats.begin()->key.get_type(), Variant::FLOAT);
	EXPECT_TRUE(floats.has(1.0));
}

TEST(Dictionary, MergeStopsAtTheFirstRefusedEntry) {
	Dictionary target = typed_dictionary(Variant::STRING, Variant::INT);
	Dictionary source;
	source["a"] = 1;
	source["b"] = 2;
	source["c"] = "three";
	source["d"] = 4;
	ErrorCapture ec;
	// Entries go in one at a time: "a" and "b" are stored, "c" fails the value typing, and "d" is
	// not reached although it would fit. What was merged stays.
	target.merge(source);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].message, "Attempted to merge a variable of type 'String' into a TypedDictionary.Value of type 'int'.");
	expect_dictionary_report(ec[1], "merge", "Condition \"!_p->typed_value.validate(value, \"merge\")\" is true.");
	EXPECT_EQ(variant_text(target), "{ \"a\": 1, \"b\": 2 }");

	Dictionary int_keys = typed_dictionary(Variant::INT, Variant::NIL);
	ec.clear();
	// The first key, "a", is refused for int already, so nothing gets in.
	int_keys.merge(source);
	ASSERT_EQ(ec.count(), 2u);
	expect_dictionary_report(ec[1], "merge", "Condition \"!_p->typed_key.validate(key, \"merge\")\" is true.");
	EXPECT_TRUE(int_keys.is_empty());
}

TEST(Dictionary, NextWalksTheKeysInOrder) {
	Dictionary d;
	EXPECT_EQ(d.next(nullptr), nullptr);
	d["a"] = 1;
	d["b"] = 2;
	const Variant *key = d.next(nullptr);
	ASSERT_NE(key, nullptr);
	EXPECT_EQ(variant_text(*key), "a");
	EXPECT_EQ(key, &d.begin()->key); // The key stored in the entry.
	// Takes the pointer just returned and looks its key up to find the following one.
	key = d.next(key);
	ASSERT_NE(key, nullptr);
	EXPECT_EQ(variant_text(*key), "b");
	EXPECT_EQ(d.next(key), nullptr);

	ErrorCapture ec;
	const Variant missing = "z";
	// A key that is not there gives nullptr without a report, the same answer as after the last
	// key.
	EXPECT_EQ(d.next(&missing), nullptr);
	EXPECT_TRUE(ec.empty());

	Dictionary names = typed_dictionary(Variant::STRING_NAME, Variant::NIL);
	names[StringName("a")] = 1;
	names[StringName("b")] = 2;
	const Variant a = String("a");
	// The String "a" is converted to a StringName for the lookup, and the key returned has the
	// stored type.
	key = names.next(&a);
	ASSERT_NE(key, nullptr);
	EXPECT_EQ(key->get_type(), Variant::STRING_NAME);
	EXPECT_EQ(variant_text(*key), "b");
}

TEST(Dictionary, HandlesShareOneCountedBody) {
	Dictionary a;
	Dictionary b = a;
	b["x"] = 1;
	EXPECT_EQ(a.id(), b.id());
	EXPECT_NE(Dictionary().id(), a.id());

	// Assigning a handle to itself, or one already sharing the body, keeps the count: once
	// the second handle is gone, the body has a single user again and can be typed.
	const Dictionary &alias = a;
	a = alias;
	b = a;
	// Typing needs an empty dictionary; with "x" still inside, the last set_typed would be refused
	// as well.
	a.clear();
	ErrorCapture ec;
	a.set_typed(Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	expect_dictionary_report(ec.last(), "set_typed", "Condition \"_p->refcount.get() > 1\" is true.", "Type can only be set when dictionary has no more than one user.");
	// Gives `b` a body of its own, which leaves `a` as the one user of the old body.
	b = Dictionary();
	ec.clear();
	a.set_typed(Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(a.is_typed_key());
}

TEST(Dictionary, UnrefOfAHandleWithoutBodyReports) {
	Dictionary d;
	// Takes the body away from the handle, so the second call finds a null pointer. The capture
	// starts in between and sees that one alone.
	d._unref();
	ErrorCapture ec;
	d._unref();
	ASSERT_EQ(ec.count(), 1u);
	expect_dictionary_report(ec[0], "_unref", "Parameter \"_p\" is null.");
	d = Dictionary(); // A body again, so that the handle goes quietly.
}

TEST(Dictionary, SetTypedRefusesInOrder) {
	typed_doubles::register_classes();
	const Ref<typed_doubles::TestScript> script = typed_doubles::make_script();
	const Variant script_value(script.ptr());
	const StringName node("Node");
	struct Case {
		std::string condition;
		std::string message;
		std::function<void(Dictionary &)> set_up;
		std::function<void(Dictionary &)> call;
	};
	// Lives outside the cases so that the second handle it takes in one set-up still exists during
	// the call. It is emptied after each case.
	Dictionary holder;
	const auto none = [](Dictionary &) {};
	// A call that is valid in itself, so a refusal can come only from the state that set_up made.
	const auto int_keys = [](Dictionary &d) { d.set_typed(Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant()); };
	const Case cases[] = {
		{ "Condition \"_p->read_only\" is true.", READ_ONLY_MESSAGE,
			[](Dictionary &d) { d.make_read_only(); }, int_keys },
		{ "Condition \"_p->variant_map.size() > 0\" is true.", "Type can only be set when dictionary is empty.",
			[](Dictionary &d) { d[1] = 1; }, int_keys },
		{ "Condition \"_p->refcount.get() > 1\" is true.", "Type can only be set when dictionary has no more than one user.",
			[&](Dictionary &d) { holder = d; }, int_keys },
		{ "Condition \"_p->typed_key.type != Variant::NIL || _p->typed_value.type != Variant::NIL\" is true.", "Type can only be set once.",
			[](Dictionary &d) { d.set_typed(Variant::NIL, StringName(), Variant(), Variant::FLOAT, StringName(), Variant()); }, int_keys },
		{ "Condition \"(p_key_class_name != StringName() && p_key_type != Variant::OBJECT) || (p_value_class_name != StringName() && p_value_type != Variant::OBJECT)\" is true.", "Class names can only be set for type OBJECT.",
			none, [&](Dictionary &d) { d.set_typed(Variant::INT, node, Variant(), Variant::NIL, StringName(), Variant()); } },
		{ "Condition \"(p_key_class_name != StringName() && p_key_type != Variant::OBJECT) || (p_value_class_name != StringName() && p_value_type != Variant::OBJECT)\" is true.", "Class names can only be set for type OBJECT.",
			none, [&](Dictionary &d) { d.set_typed(Variant::OBJECT, node, Variant(), Variant::STRING, node, Variant()); } },
		{ "Condition \"key_script.is_valid() && p_key_class_name == StringName()\" is true.", "Script class can only be set together with base class name.",
			none, [&](Dictionary &d) { d.set_typed(Variant::OBJECT, StringName(), script_value, Variant::NIL, StringName(), Variant()); } },
		{ "Condition \"value_script.is_valid() && p_value_class_name == StringName()\" is true.", "Script class can only be set together with base class name.",
			none, [&](Dictionary &d) { d.set_typed(Variant::NIL, StringName(), Variant(), Variant::OBJECT, StringName(), script_value); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.condition);
		Dictionary d;
		c.set_up(d);
		// Read after set_up, because the "only once" case has already typed its values as FLOAT.
		const uint32_t key_type = d.get_typed_key_builtin();
		const uint32_t value_type = d.get_typed_value_builtin();
		ErrorCapture ec;
		c.call(d);
		ASSERT_EQ(ec.count(), 1u);
		expect_dictionary_report(ec[0], "set_typed", c.condition, c.message);
		// A refusal must leave both sides as they were, even where one alone would pass, as the
		// OBJECT key with class "Node" beside the STRING value does.
		EXPECT_EQ(d.get_typed_key_builtin(), key_type);
		EXPECT_EQ(d.get_typed_value_builtin(), value_type);
		EXPECT_TRUE(d.get_typed_key_class_name().is_empty());
		holder = Dictionary();
	}
}

TEST(Dictionary, TypingQueries) {
	typed_doubles::register_classes();
	const Ref<typed_doubles::TestScript> script = typed_doubles::make_script();

	Dictionary untyped;
	EXPECT_FALSE(untyped.is_typed());
	EXPECT_EQ(untyped.get_typed_key_builtin(), uint32_t(Variant::NIL));
	const Variant no_script = untyped.get_typed_key_script();
	EXPECT_EQ(no_script.get_type(), Variant::OBJECT); // Holding no object, not a NIL.
	EXPECT_TRUE(no_script.is_null());

	// Both sides NIL: accepted, still untyped, and typing stays possible.
	Dictionary nil_typed;
	nil_typed.set_typed(Variant::NIL, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	EXPECT_FALSE(nil_typed.is_typed());
	EXPECT_TRUE(untyped.is_same_typed(nil_typed));

	ContainerType key_type;
	key_type.builtin_type = Variant::INT;
	key_type.class_name = StringName("Ignored"); // Refused: class names need OBJECT.
	ContainerType value_type;
	value_type.builtin_type = Variant::OBJECT;
	value_type.class_name = StringName("Node");
	value_type.script = script;
	{
		ErrorCapture ec;
		nil_typed.set_typed(key_type, value_type);
		EXPECT_EQ(ec.count(), 1u);
		EXPECT_FALSE(nil_typed.is_typed());
	}
	// With the class name removed the same call succeeds on the same dictionary, so the refused
	// attempt did not use up the one chance to set a type.
	key_type.class_name = StringName();
	nil_typed.set_typed(key_type, value_type);
	EXPECT_TRUE(nil_typed.is_typed());
	EXPECT_TRUE(nil_typed.is_typed_key());
	EXPECT_TRUE(nil_typed.is_typed_value());
	EXPECT_EQ(nil_typed.get_typed_key_builtin(), uint32_t(Variant::INT));
	EXPECT_TRUE(nil_typed.get_typed_key_script().is_null());
	EXPECT_EQ(nil_typed.get_typed_value_builtin(), uint32_t(Variant::OBJECT));
	EXPECT_EQ(nil_typed.get_typed_value_class_name(), StringName("Node"));
	EXPECT_EQ(nil_typed.get_typed_key_class_name(), StringName());
	EXPECT_EQ(nil_typed.get_typed_value_script().operator Object *(), script.ptr());
	const ContainerType got = nil_typed.get_value_type();
	EXPECT_EQ(got.builtin_type, Variant::OBJECT);
	EXPECT_EQ(got.class_name, StringName("Node"));
	EXPECT_EQ(got.script, Ref<Script>(script));
	EXPECT_TRUE(nil_typed.get_key_type().script.is_null());

	Dictionary same;
	same.set_typed(Variant::INT, StringName(), Variant(), Variant::OBJECT, StringName("Node"), Variant(script.ptr()));
	EXPECT_TRUE(nil_typed.is_same_typed(same));
	// Differs from `nil_typed` in the value's script alone, so the key side matches and the value
	// side does not.
	Dictionary other_value;
	other_value.set_typed(Variant::INT, StringName(), Variant(), Variant::OBJECT, StringName("Node"), Variant());
	EXPECT_TRUE(nil_typed.is_same_typed_key(other_value));
	EXPECT_FALSE(nil_typed.is_same_typed_value(other_value));
	EXPECT_FALSE(nil_typed.is_same_typed(other_value));
	EXPECT_FALSE(nil_typed.is_same_typed(untyped));

	// A script argument that is not a live Script counts as none.
	Dictionary not_a_script;
	// An Object but not a Script, so no script requirement comes of it.
	typed_doubles::Node node;
	not_a_script.set_typed(Variant::OBJECT, StringName("Node"), Variant(&node), Variant::NIL, StringName(), Variant());
	EXPECT_TRUE(not_a_script.get_typed_key_script().is_null());
}

TEST(Dictionary, CopyOfAHandleWithoutBodyGetsAnEmptyOne) {
	Dictionary gone;
	gone._unref();
	Dictionary copy(gone); // Never a handle without a body.
	copy["x"] = 1;
	EXPECT_EQ(copy.size(), 1);
	gone = Dictionary();
}

namespace {

// A chain of `p_levels` dictionaries below the top one, each under the key "x" of the one
// above; the innermost holds `p_leaf` under "leaf". The top is at level 0.
Dictionary nested_chain(int p_levels, const Variant &p_leaf) {
	// Built from the inside out. nested_chain(2, 1) gives { "x": { "x": { "leaf": 1 } } }, and
	// with 0 levels the innermost dictionary is the top itself.
	Dictionary innermost;
	innermost["leaf"] = p_leaf;
	Dictionary current = innermost;
	for (int i = 0; i < p_levels; i++) {
		Dictionary outer;
		outer["x"] = current;
		current = outer;
	}
	return current;
}

} // namespace

TEST(Dictionary, ValuesCompareWithoutTheNaNRule) {
	Dictionary a;
	a["x"] = NAN;
	Dictionary b;
	b["x"] = NAN;
	// As keys two NaNs meet, but as values they differ. Comparing a dictionary with itself is
	// still true, because one body equals itself before its values are looked at.
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a == a);
	EXPECT_FALSE(a != a);
	EXPECT_TRUE(a.recursive_equal(a, 1000)); // The same body answers before the depth test.
}

TEST(Dictionary, EqualityCountsTwoLevelsPerNestingAndStopsAbove100) {
	// Level k is compared with the depth count 2k: level 50 is still compared, level 51 is
	// cut with one report and counts as equal.
	ErrorCapture ec;
	// The leaves 1 and 2 differ, so the answer tells whether the bottom was reached. 2 * 50 = 100
	// is within the limit; 2 * 51 = 102 is above it.
	EXPECT_FALSE(nested_chain(50, 1) == nested_chain(50, 2));
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(nested_chain(51, 1) == nested_chain(51, 2));
	ASSERT_EQ(ec.count(), 1u);
	expect_dictionary_report(ec[0], "recursive_equal", "Max recursion reached");
}

TEST(Dictionary, HashingCountsOneLevelPerNestingAndStopsAbove100) {
	ErrorCapture ec;
	EXPECT_NE(nested_chain(100, 1).hash(), nested_chain(100, 2).hash());
	EXPECT_TRUE(ec.empty());
	// Level 101 hashes to 0 whatever it holds.
	EXPECT_EQ(nested_chain(101, 1).hash(), nested_chain(101, 2).hash());
	// One report per hash call, as each of the two chains is cut once.
	ASSERT_EQ(ec.count(), 2u);
	expect_dictionary_report(ec[0], "recursive_hash", "Max recursion reached");
}

TEST(Dictionary, SelfReferenceUnderManyKeysStaysFast) {
	// Every path down to the depth limit would be 2^100 walks.
	Dictionary a;
	// Each level leads down twice, so a walk has to remember what it has already handled at a
	// depth in order to finish.
	a["x"] = a;
	a["y"] = a;
	Dictionary b;
	b["x"] = b;
	b["y"] = b;
	ErrorCapture ec;
	EXPECT_TRUE(a == b);
	a.hash();
	EXPECT_FALSE(ec.empty());
	a.clear();
	b.clear();
}

TEST(Dictionary, SortOrdersKeysAndLeavesLookupsAlone) {
	struct Case {
		std::vector<Variant> keys;
		std::string sorted;
	};
	const Case cases[] = {
		{ { 3, 1, 2 }, "{ 1: 0, 2: 0, 3: 0 }" },
		{ { "b", "c", "a" }, "{ \"a\": 0, \"b\": 0, \"c\": 0 }" },
		{ { 2.5, 1, 2 }, "{ 1: 0, 2: 0, 2.5: 0 }" }, // Numbers compare across int and float.
		// No key is less than the one before it ("<" between int and String does not exist):
		// the order stays, although 1 and 0 are out of order.
		{ { 1, "a", 0 }, "{ 1: 0, \"a\": 0, 0: 0 }" },
	};
	for (const Case &c : cases) {
		Dictionary d;
		for (const Variant &key : c.keys) {
			d[key] = 0;
		}
		d.sort();
		EXPECT_EQ(variant_text(d), c.sorted);
		for (const Variant &key : c.keys) {
			EXPECT_TRUE(d.has(key));
		}
	}

	Dictionary d;
	d[3] = "c";
	d[1] = "a";
	d[2] = "b";
	d.sort();
	d[0] = "new"; // Appended after the sorted entries.
	EXPECT_EQ(variant_text(d), "{ 1: \"a\", 2: \"b\", 3: \"c\", 0: \"new\" }");
}

TEST(Dictionary, AssignBetweenCompatibleTypingsCopiesTheEntries) {
	Dictionary source = typed_dictionary(Variant::INT, Variant::STRING);
	source[2] = "two";
	source[1] = "one";
	// One target has the source's typing and one has none; both fit without conversion. The old
	// entry must vanish, as assign replaces rather than merges.
	for (Dictionary target : { typed_dictionary(Variant::INT, Variant::STRING), typed_dictionary(Variant::NIL, Variant::NIL) }) {
		target["old"] = "gone";
		target.assign(source);
		EXPECT_EQ(variant_text(target), "{ 2: \"two\", 1: \"one\" }");
		target.erase(2);
		EXPECT_EQ(source.size(), 2); // Each keeps its own entries.
	}

	// A read-only target gets the entries too and stays read-only.
	Dictionary read_only;
	read_only["x"] = 1;
	read_only.make_read_only();
	ErrorCapture ec;
	// set, erase, clear and merge are refused in this state; assign is not.
	read_only.assign(source);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(variant_text(read_only), "{ 2: \"two\", 1: \"one\" }");
	EXPECT_TRUE(read_only.is_read_only());

	// Onto itself, or another handle of its body: nothing changes.
	const Dictionary same = source;
	// Source and target share a body, so emptying the target before copying would lose the
	// entries.
	source.assign(same);
	source.assign(source);
	EXPECT_EQ(variant_text(source), "{ 2: \"two\", 1: \"one\" }");
}

TEST(Dictionary, AssignConvertsToTheTargetTyping) {
	// Keys that become one key: the first one's place, the last one's value.
	Dictionary float_first;
	float_first[1.0] = "a";
	float_first[1] = "b";
	Dictionary ints = typed_dictionary(Variant::INT, Variant::NIL);
	// 1.0 comes first and sets the place, then the int 1 lands on the same key and leaves "b".
	ints.assign(float_first);
	EXPECT_EQ(variant_text(ints), "{ 1: \"b\" }");
	EXPECT_EQ(ints.begin()->key.get_type(), Variant::INT);

	Dictionary int_first;
	int_first[1] = "b";
	int_first[1.0] = "a";
	// The old entry of `ints` is replaced. In this order the float comes last, so "a" wins.
	ints.assign(int_first);
	EXPECT_EQ(variant_text(ints), "{ 1: \"a\" }");

	// A typed source converted strictly.
	Dictionary float_values = typed_dictionary(Variant::NIL, Variant::FLOAT);
	Dictionary int_values = typed_dictionary(Variant::NIL, Variant::INT);
	int_values["k"] = 7;
	// INT values do not fit FLOAT as they are, so they are converted: 7 becomes 7.0.
	float_values.assign(int_values);
	EXPECT_EQ(float_values.begin()->value.get_type(), Variant::FLOAT);
	EXPECT_EQ(double(float_values["k"]), 7.0);

	// Null objects go into object values.
	Dictionary objects = typed_dictionary(Variant::NIL, Variant::OBJECT);
	Dictionary nulls;
	// Both kinds of null are covered: a NIL Variant here and an OBJECT holding no object below.
	nulls["a"] = Variant();
	nulls["b"] = static_cast<const Object *>(nullptr);
	ErrorCapture ec;
	objects.assign(nulls);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(objects.size(), 2);
}

TEST(Dictionary, AssignRefusalsLeaveTheTargetAsItWas) {
	typed_doubles::register_classes();
	const auto with = [](const Variant &p_key, const Variant &p_value) {
		Dictionary d;
		d[p_key] = p_value;
		return d;
	};
	struct Case {
		Dictionary target;
		Dictionary source;
		std::string error;
		std::string message;
	};
	// The first two cases fail on the two typings alone, so their sources hold no entries. The
	// others come from untyped sources, where the failure shows at an entry and the message names
	// its types.
	const Case cases[] = {
		{ typed_dictionary(Variant::INT, Variant::NIL), typed_dictionary(Variant::OBJECT, Variant::NIL), "Method/function failed.",
			"Cannot assign contents of \"Dictionary[Object, Nil]\" to \"Dictionary[int, Nil]\"." }, // Even empty.
		{ typed_dictionary(Variant::NIL, Variant::INT), typed_dictionary(Variant::STRING, Variant::VECTOR2), "Method/function failed.",
			"Cannot assign contents of \"Dictionary[String, Vector2]\" to \"Dictionary[Nil, int]\"." },
		{ typed_dictionary(Variant::INT, Variant::OBJECT), with(1, 5), "Method/function failed.",
			"Unable to convert value at key \"1\" from \"int\" to \"Object\"." },
		{ typed_dictionary(Variant::INT, Variant::NIL), with(Vector2(1, 2), 5), "Method/function failed.",
			"Unable to convert key from \"Vector2\" to \"int\"." },
		// The key side fails first, whatever the values.
		{ typed_dictionary(Variant::INT, Variant::OBJECT), with(Vector2(1, 2), 5), "Method/function failed.",
			"Unable to convert key from \"Vector2\" to \"int\"." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Dictionary target = c.target;
		// An entry to watch for changes, made to suit the target: key 9 where keys are int, "kept"
		// where they are untyped.
		target[target.is_typed_key() ? Variant(9) : Variant("kept")] = target.is_typed_value() ? Variant() : Variant(1);
		const std::string before = variant_text(target);
		ErrorCapture ec;
		target.assign(c.source);
		ASSERT_EQ(ec.count(), 1u);
		expect_dictionary_report(ec[0], "assign", c.error, c.message);
		EXPECT_EQ(variant_text(target), before);
	}

	// A failed object check: the typing's report, then the assignment's.
	Dictionary nodes = typed_dictionary(Variant::NIL, Variant::OBJECT);
	Dictionary node_typed;
	node_typed.set_typed(Variant::NIL, StringName(), Variant(), Variant::OBJECT, StringName("Node"), Variant());
	Ref<typed_doubles::Texture> texture;
	texture.instantiate();
	// A Texture is an object but not a Node: OBJECT without a class takes it, and the typing for
	// "Node" refuses it.
	nodes["t"] = texture.ptr();
	ErrorCapture ec;
	node_typed.assign(nodes);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].function, "_internal_validate_object");
	// Both names are "Object" because the message gives the builtin types, not the classes that
	// differ.
	expect_dictionary_report(ec[1], "assign", "Method/function failed.", "Unable to convert value at key \"t\" from \"Object\" to \"Object\".");
	EXPECT_TRUE(node_typed.is_empty());
	nodes.clear();
}

TEST(Dictionary, TypedConstructionConvertsTheBase) {
	Dictionary base;
	base[1] = 2;
	const Dictionary converted(base, Variant::FLOAT, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	EXPECT_TRUE(converted.is_typed_key());
	EXPECT_EQ(converted.begin()->key.get_type(), Variant::FLOAT);

	ErrorCapture ec;
	const Dictionary refused(base, Variant::INT, StringName("Node"), Variant(), Variant::NIL, StringName(), Variant());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec[0].message, "Class names can only be set for type OBJECT.");
	EXPECT_FALSE(refused.is_typed());
	// The typing was refused but the entries were taken over all the same, giving an untyped copy.
	EXPECT_EQ(variant_text(refused), "{ 1: 2 }");
	EXPECT_FALSE(refused.is_same_instance(base));
}

TEST(Dictionary, KeysAndValuesAreTypedLikeTheirSide) {
	Dictionary d = typed_dictionary(Variant::STRING, Variant::NIL);
	EXPECT_EQ(d.keys().size(), 0);
	// The typing comes from the dictionary's key side, so it is there even without a key to show
	// it.
	EXPECT_EQ(d.keys().get_typed_builtin(), uint32_t(Variant::STRING));
	EXPECT_FALSE(d.values().is_typed());
	d["b"] = 1;
	d["a"] = 2.5;
	const Array keys = d.keys();
	const Array values = d.values();
	// Both arrays follow the entry order, so positions correspond: "b" goes with 1 and "a" with
	// 2.5.
	EXPECT_EQ(variant_text(keys), "[\"b\", \"a\"]");
	EXPECT_EQ(variant_text(values), "[1, 2.5]");
	EXPECT_EQ(keys.get_typed_builtin(), uint32_t(Variant::STRING));
	EXPECT_FALSE(Dictionary().keys().is_typed());
}

TEST(Dictionary, DuplicatesAreWritableAndKeepTheTyping) {
	Dictionary source = typed_dictionary(Variant::STRING, Variant::NIL);
	Array inner;
	inner.push_back(1);
	source["list"] = inner;
	source.make_read_only();

	const Dictionary shallow = source.duplicate();
	EXPECT_FALSE(shallow.is_read_only());
	EXPECT_TRUE(shallow.is_same_typed(source));
	// A shallow copy has its own entries, but the nested Array is the same one.
	EXPECT_TRUE(Array(shallow.get_valid("list")).is_same_instance(inner));

	const Dictionary deep = source.duplicate(true);
	// Deep copying goes into the Array as well: a different body with equal contents.
	const Array deep_inner = deep.get_valid("list");
	EXPECT_FALSE(deep_inner.is_same_instance(inner));
	EXPECT_TRUE(deep_inner == inner);
	EXPECT_TRUE(deep.is_same_typed(source));

	const Dictionary all = source.duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	EXPECT_FALSE(Array(all.get_valid("list")).is_same_instance(inner));

	Dictionary extra;
	extra["more"] = 1;
	// merged returns a new dictionary, so it may be called on a read-only one and leaves the
	// source with its one entry.
	const Dictionary merged = source.merged(extra);
	EXPECT_FALSE(merged.is_read_only());
	EXPECT_EQ(variant_text(merged), "{ \"list\": [1], \"more\": 1 }");
	EXPECT_EQ(source.size(), 1);
}

namespace {

Object *object_of(const Variant &p_value) {
	// Uses the Variant's implicit conversion to a plain pointer, so resources can be compared by
	// address.
	return p_value;
}

// A resource that can be copied; each copy is counted.
class CopyableResource : public Resource {
public:
	// Counts across all instances, so the test sets it to 0 before it duplicates.
	static inline int copies_made = 0;

protected:
	Ref<Resource> _duplicate(const DuplicateParams &) const override {
		Ref<CopyableResource> copy;
		copy.instantiate();
		copies_made++;
		_record_duplicate(copy);
		return copy;
	}
};

} // namespace

TEST(Dictionary, DeepDuplicationCopiesEachResourceOncePerCall) {
	Ref<CopyableResource> resource;
	resource.instantiate();
	Dictionary d;
	d["a"] = resource.ptr();
	d["b"] = resource.ptr();
	CopyableResource::copies_made = 0;

	const Dictionary shared = d.duplicate(true); // Mode none: resources are shared.
	EXPECT_EQ(object_of(shared.get_valid("a")), resource.ptr());
	EXPECT_EQ(CopyableResource::copies_made, 0);

	const Dictionary first = d.duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	Object *const copy = object_of(first.get_valid("a"));
	EXPECT_NE(copy, resource.ptr());
	// Both keys held one resource, and they must share its one copy too.
	EXPECT_EQ(object_of(first.get_valid("b")), copy);
	EXPECT_EQ(CopyableResource::copies_made, 1);

	// The next duplication starts afresh.
	const Dictionary second = d.duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	// `first` still holds its copy, so the new one cannot have the same address by chance.
	EXPECT_NE(object_of(second.get_valid("a")), copy);
	EXPECT_EQ(CopyableResource::copies_made, 2);
}

TEST(Dictionary, DeepDuplicationStopsAbove100Levels) {
	// Follows "x" p_level times. The handles share bodies with the chain, so the result is the
	// nested dictionary itself, not a copy.
	const auto level = [](Dictionary p_top, int p_level) {
		for (int i = 0; i < p_level; i++) {
			p_top = p_top.get_valid("x");
		}
		return p_top;
	};
	// The first nested dictionary is at depth 1: level 100 is copied whole.
	const Dictionary at_limit = nested_chain(100, 1);
	ErrorCapture ec;
	const Dictionary whole = at_limit.duplicate(true);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(int(level(whole, 100).get_valid("leaf")), 1);
	EXPECT_FALSE(level(whole, 100).is_same_instance(level(at_limit, 100)));

	Dictionary innermost = typed_dictionary(Variant::INT, Variant::NIL);
	innermost[5] = 5;
	const Dictionary over = nested_chain(100, 1);
	// Writes through a handle that shares the body, so the chain under the const `over` grows by
	// one level.
	level(over, 100)["x"] = innermost; // Level 101.
	const Dictionary copy = over.duplicate(true);
	ASSERT_EQ(ec.count(), 1u);
	expect_dictionary_report(ec[0], "recursive_duplicate", "Max recursion reached");
	const Dictionary cut = level(copy, 101);
	EXPECT_TRUE(cut.is_empty()); // Empty, with the source's typing.
	EXPECT_TRUE(cut.is_same_typed(innermost));
	EXPECT_FALSE(cut.is_same_instance(innermost));
	// The cut touches level 101 alone; the "leaf" beside it at level 100 is copied.
	EXPECT_EQ(int(level(copy, 100).get_valid("leaf")), 1);
}

TEST(Dictionary, DeepDuplicationOfASelfReferenceStaysFast) {
	Dictionary d;
	d["x"] = d;
	d["y"] = d;
	ErrorCapture ec;
	const Dictionary copy = d.duplicate(true);
	EXPECT_FALSE(ec.empty());
	EXPECT_EQ(copy.size(), 2);
	EXPECT_FALSE(Dictionary(copy.get_valid("x")).is_same_instance(d));
	d.clear();
}

namespace {

// `p_levels` dictionaries below the top one, each holding the next one under both "a" and
// "b": 2^levels paths down. `p_shared` false builds the same contents as a tree, with a
// distinct dictionary on every path.
Dictionary doubled_chain(int p_levels, bool p_shared) {
	Dictionary bottom;
	bottom["leaf"] = 1;
	if (p_levels == 0) {
		return bottom;
	}
	Dictionary top;
	if (p_shared) {
		// One dictionary per level, used twice by the level above: 10 levels need 11 dictionaries.
		Dictionary next = bottom;
		for (int i = 0; i < p_levels; i++) {
			Dictionary outer;
			outer["a"] = next;
			outer["b"] = next;
			next = outer;
		}
		return next;
	}
	// Two separate calls, so no dictionary is shared. The number about doubles with each level,
	// 2047 for 10 levels, so this form suits small depths.
	top["a"] = doubled_chain(p_levels - 1, false);
	top["b"] = doubled_chain(p_levels - 1, false);
	return top;
}

} // namespace

TEST(Dictionary, SharedNestingIsWalkedOncePerDepth) {
	// The shared form hashes and compares exactly like the tree it stands for.
	const Dictionary shared = doubled_chain(10, true);
	const Dictionary tree = doubled_chain(10, false);
	// Both forms have the same contents, so walking a shared dictionary once must not change the
	// hash.
	EXPECT_EQ(shared.hash(), tree.hash());
	EXPECT_TRUE(shared == tree);
	EXPECT_TRUE(tree == shared);

	// 2^60 paths: only a walk that visits each shared dictionary once per depth ends.
	const Dictionary deep_a = doubled_chain(60, true);
	// Built separately, as two handles of one body would compare equal without a walk.
	const Dictionary deep_b = doubled_chain(60, true);
	ErrorCapture ec;
	EXPECT_EQ(deep_a.hash(), deep_b.hash());
	// 60 levels stay within the hash's limit of 100; equality counts them double, 120, and is cut
	// below.
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(deep_a == deep_b); // Cut at level 51 with one report per depth reached.
	EXPECT_FALSE(ec.empty());
	Dictionary differing = doubled_chain(40, true);
	// Here the difference is within reach: level 40 has the depth count 80. One side holds "leaf"
	// there and the other "a" and "b".
	EXPECT_FALSE(differing == doubled_chain(41, true));
}

TEST(Dictionary, DeepDuplicationOfSharedNestingEnds) {
	// Small structures get one independent copy per path, as a tree would.
	const Dictionary small = doubled_chain(3, true);
	const Dictionary small_copy = small.duplicate(true);
	EXPECT_TRUE(small_copy == small);
	// Both keys lead to one dictionary in the source but to two in the copy.
	EXPECT_FALSE(Dictionary(small_copy["a"]).is_same_instance(Dictionary(small_copy["b"])));

	// 2^60 paths: past the copy budget a dictionary met again at one depth reuses its copy.
	const Dictionary deep = doubled_chain(60, true);
	ErrorCapture ec;
	const Dictionary deep_copy = deep.duplicate(true);
	EXPECT_TRUE(ec.empty());
	EXPECT_FALSE(deep_copy.is_same_instance(deep));
	// Hashes reach all 60 levels, while == stops above level 50 and would count the rest as equal
	// without looking.
	EXPECT_EQ(deep_copy.hash(), deep.hash());
	EXPECT_FALSE(Dictionary(deep_copy["a"]).is_same_instance(Dictionary(deep["a"])));
}
