#include "core/variant/dictionary.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string text(const Variant &p_variant) {
	return String(p_variant).utf8().get_data();
}

std::vector<std::string> keys_of(const Dictionary &p_dictionary) {
	std::vector<std::string> keys;
	for (const auto &entry : p_dictionary) {
		keys.push_back(text(entry.key));
	}
	return keys;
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
	EXPECT_EQ(text(d.get("name", Variant())), "World");
	EXPECT_EQ(text(d.get("missing", "fallback")), "fallback");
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
	EXPECT_EQ(text(d), "{ \"b\": 4, \"c\": 3 }");
}

TEST(Dictionary, ElementAccessForms) {
	Dictionary d;
	Variant &slot = d[1]; // Writable access makes a nil entry.
	EXPECT_EQ(slot.get_type(), Variant::NIL);
	EXPECT_EQ(d.size(), 1);
	slot = 5;
	EXPECT_EQ(int(d[1]), 5);

	const Dictionary &reader = d;
	EXPECT_EQ(reader["missing"].get_type(), Variant::NIL); // Reading access inserts nothing.
	EXPECT_EQ(d.size(), 1);
}

TEST(Dictionary, KeysCompareSemantically) {
	Dictionary d;
	d[NAN] = "nan";
	EXPECT_EQ(text(d[-NAN]), "nan");
	d[0.0] = "zero";
	EXPECT_EQ(text(d[-0.0]), "zero");
	EXPECT_EQ(d.size(), 2);

	// A String key and a StringName key of the same text are one key; the stored key keeps its
	// first type.
	d[String("a")] = 1;
	d[StringName("a")] = 2;
	EXPECT_EQ(d.size(), 3);
	EXPECT_EQ(int(d.get(StringName("a"), Variant())), 2);
	int string_keys = 0;
	for (const auto &entry : d) {
		string_keys += entry.key.get_type() == Variant::STRING;
	}
	EXPECT_EQ(string_keys, 1);
}

TEST(Dictionary, CopiesShareOneBody) {
	Dictionary a;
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
	EXPECT_EQ(ec.count(), 3u);

	d["k"] = 100; // A copy in the scratch value.
	d["new"] = 1; // Nothing inserted.
	EXPECT_EQ(text(d), "{ \"k\": 1 }");
}

TEST(Dictionary, EqualityIgnoresOrderAndHashFollowsIt) {
	Dictionary a;
	a["a"] = 1;
	a["b"] = 2;
	Dictionary b;
	b["b"] = 2;
	b["a"] = 1;
	EXPECT_TRUE(a == b);
	EXPECT_NE(a.hash(), b.hash());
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
	a["self"] = a;
	Dictionary b;
	b["self"] = b;

	ErrorCapture ec;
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
	for (int i = 0; i <= 100; i++) {
		nested += "{ \"self\": ";
	}
	nested += "{ ... }";
	for (int i = 0; i <= 100; i++) {
		nested += " }";
	}
	EXPECT_EQ(text(a), nested);
	EXPECT_EQ(ec.count(), 1u);

	a.clear();
	b.clear();
}
