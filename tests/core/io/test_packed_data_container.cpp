/*
 * Tests a container that flattens an Array or Dictionary into one byte buffer and reads elements
 * back out of it. Plain values come back from getvar decoded, while a nested array or dictionary
 * comes back as a view object with its own size, getvar and iteration. The tests either pack a
 * value or load raw bytes through _set_data, then read by index, key or iterator. The last test
 * goes through the bound method names instead, which needs the classes registered in ClassDB
 * first.
 */
#include "core/io/packed_data_container.h"

#include "core/io/marshalls.h"
#include "core/variant/dictionary.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Uses EXPECT because ASSERT needs a function returning void; a failed pack is therefore reported,
// but the container is still returned.
Ref<PackedDataContainer> packed_of(const Variant &p_value) {
	Ref<PackedDataContainer> packed;
	packed.instantiate();
	EXPECT_EQ(packed->pack(p_value), OK);
	return packed;
}

// Skips pack, so the buffer can hold bytes that pack would not produce.
Ref<PackedDataContainer> packed_from_bytes(const std::vector<uint8_t> &p_bytes) {
	Ref<PackedDataContainer> packed;
	packed.instantiate();
	Vector<uint8_t> data;
	for (const uint8_t b : p_bytes) {
		data.push_back(b);
	}
	packed->_set_data(data);
	return packed;
}

// Walks the iteration protocol by hand. iter is a one-slot array that _iter_init and _iter_next
// update in place, so the slot must exist beforehand, and _iter_get takes the slot's content
// rather than the array. A false from _iter_init means there is nothing to visit. The size limit
// ends the loop if a bad buffer keeps _iter_next returning true.
template <typename C>
std::vector<Variant> iterated(C &p_container) {
	std::vector<Variant> out;
	Array iter;
	iter.push_back(Variant());
	if (!bool(p_container._iter_init(iter))) {
		return out;
	}
	do {
		out.push_back(p_container._iter_get(iter[0]));
	} while (bool(p_container._iter_next(iter)) && out.size() < 100000);
	return out;
}

// Gives an invalid Ref when the value holds no view, so callers check is_valid before using it.
// The Ref also keeps the view alive once the Variant it came from is gone.
Ref<PackedDataContainerRef> view_of(const Variant &p_value) {
	return Ref<PackedDataContainerRef>(cast_to<PackedDataContainerRef>(p_value.operator Object *()));
}

} // namespace

TEST(PackedDataContainer, LayoutOfASmallArray) {
	Ref<PackedDataContainer> packed = packed_of(Array({ 1, "a", "a" }));
	const std::vector<uint8_t> expected = {
		0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0x14, 0, 0, 0, 0x1C, 0, 0, 0, 0x1C, 0, 0, 0,
		2, 0, 0, 0, 1, 0, 0, 0,
		4, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 0, 0
	};
	EXPECT_EQ(to_std_vector(packed->_get_data()), expected);
	EXPECT_EQ(packed->size(), 3);
	bool valid = false;
	EXPECT_EQ(int(packed->getvar(0, &valid)), 1);
	EXPECT_TRUE(valid);
	EXPECT_EQ(String(packed->getvar(2.7, &valid)), "a"); // A float index is truncated.
	// With three elements the valid indices are 0 to 2, so -1 and 3 fall just outside on either
	// side; a Vector2 is no index at all.
	for (const Variant &bad : { Variant(-1), Variant(3), Variant(Vector2()) }) {
		packed->getvar(bad, &valid);
		EXPECT_FALSE(valid);
	}
	const std::vector<Variant> elements = iterated(**packed);
	ASSERT_EQ(elements.size(), 3u);
	EXPECT_EQ(String(elements[2]), "a");
}

TEST(PackedDataContainer, DictionariesAndNestedViews) {
	Dictionary inner;
	inner["x"] = Array({ 1.5, Variant() });
	Dictionary root;
	root["inner"] = inner;
	root[7] = "seven";
	root["rid"] = ::RID();
	Ref<PackedDataContainer> packed = packed_of(root);
	EXPECT_EQ(packed->size(), 3);

	bool valid = false;
	EXPECT_EQ(String(packed->getvar(7, &valid)), "seven");
	EXPECT_TRUE(valid);
	// An RID is not kept: the key is still found, so valid is true, but its value reads as nil. A
	// key that is absent, like "missing" below, sets valid to false instead.
	EXPECT_EQ(packed->getvar("rid", &valid).get_type(), Variant::NIL);
	EXPECT_TRUE(valid);

	const Ref<PackedDataContainerRef> view = view_of(packed->getvar("inner", &valid));
	ASSERT_TRUE(view.is_valid());
	EXPECT_EQ(view->size(), 1);
	const Ref<PackedDataContainerRef> list = view_of(view->getvar("x", &valid));
	ASSERT_TRUE(list.is_valid());
	EXPECT_EQ(double(list->getvar(0, &valid)), 1.5);
	view->getvar("missing", &valid);
	EXPECT_FALSE(valid);

	// Keys come in ascending hash order.
	std::vector<Variant> keys = iterated(**packed);
	ASSERT_EQ(keys.size(), 3u);
	// Iterating a dictionary yields its keys, not its values. Neighbours are compared with LE
	// because two different keys may share a hash.
	for (size_t i = 1; i < keys.size(); i++) {
		EXPECT_LE(keys[i - 1].hash(), keys[i].hash());
	}
}

TEST(PackedDataContainer, Failures) {
	Ref<PackedDataContainer> packed;
	packed.instantiate();
	ErrorCapture ec;
	EXPECT_EQ(packed->size(), 0);
	// The count has to be fatal when it fails, since last() below needs a recorded error. An empty
	// buffer is too short for even one 4-byte read, so size reports the error and gives 0.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_ofs + 4 > (uint32_t)data.size()\" is true. Returning: 0");
	EXPECT_TRUE(iterated(**packed).empty());

	ec.clear();
	EXPECT_EQ(packed->pack(1), ERR_INVALID_DATA);
	EXPECT_EQ(ec.last().error, "Condition \"p_data.get_type() != Variant::ARRAY && p_data.get_type() != Variant::DICTIONARY\" is true. Returning: ERR_INVALID_DATA");
	EXPECT_EQ(ec.last().message, "PackedDataContainer can pack only Array and Dictionary type.");

	// Good content goes in first, so that the refused packs below can be shown to leave the
	// earlier buffer untouched.
	ASSERT_EQ(packed->pack(Array({ 5 })), OK);
	const Vector<uint8_t> before = packed->_get_data();
	EXPECT_EQ(packed->pack("text"), ERR_INVALID_DATA);
	EXPECT_EQ(packed->_get_data(), before);

	// A container that holds itself is refused instead of recursing without end.
	Array self;
	self.push_back(self);
	ec.clear();
	EXPECT_EQ(packed->pack(self), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(packed->_get_data(), before);
	// Breaks the cycle; an array that holds a reference to itself would otherwise never be freed.
	self.clear();
}

TEST(PackedDataContainer, DamagedBuffersStayInside) {
	const struct {
		const char *what;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{ "array count beyond the data", { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 0, 0, 0 } },
		{ "dictionary count beyond the data", { 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF } },
		{ "element offset near 2^32", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF } },
		{ "truncated count", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0 } },
		{ "leaf that does not decode", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 12, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0, 0, 0 } },
		{ "view pointing at itself", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<PackedDataContainer> packed = packed_from_bytes(c.bytes);
		ErrorCapture ec;
		const int size = packed->size();
		// A count claimed by the buffer must not exceed what its bytes could hold: the first case
		// has 12 bytes, so size may be at most 12. This also keeps the loop below short.
		EXPECT_LE(size, int(c.bytes.size()));
		bool valid = false;
		// Runs from one before the first index to one past the last, and tries a string key each
		// time, which suits the dictionary case. Results are ignored, because what matters is that
		// each read returns without leaving the buffer.
		for (int i = -1; i <= size; i++) {
			packed->getvar(i, &valid);
			packed->getvar(String("k"), &valid);
		}
		iterated(**packed);
	}
}

TEST(PackedDataContainer, RoundTripOfTypes) {
	// The shifted integer needs more than 32 bits, so a narrowed value would not compare equal.
	// The Callable is there as a type that cannot be stored.
	const Array values({ Variant(), true, int64_t(1) << 40, 0.25, "s", StringName("n"), NodePath("a/b"), Vector2(1, 2),
			Vector2i(3, 4), Rect2i(1, 2, 3, 4), Vector3i(1, 2, 3), Vector4(1, 2, 3, 4), Color(1, 0, 0, 1), Projection(),
			PackedByteArray({ 1, 2 }), PackedStringArray({ "x" }), Callable() });
	Ref<PackedDataContainer> packed = packed_of(values);
	ASSERT_EQ(packed->size(), values.size());
	for (int i = 0; i < values.size(); i++) {
		SCOPED_TRACE(i);
		bool valid = false;
		const Variant back = packed->getvar(i, &valid);
		EXPECT_TRUE(valid);
		// The Callable's slot still counts as an element and reads as valid, but holds nil, so the
		// elements around it keep their indices.
		if (values[i].get_type() == Variant::CALLABLE) {
			EXPECT_EQ(back.get_type(), Variant::NIL);
		} else {
			EXPECT_TRUE(back == values[i]) << utf8_of(String(back));
		}
	}
}

TEST(PackedDataContainerBindings, MethodsAndDataPropertyByName) {
	// The static initializer runs once per process, so repeating the test does not register the
	// classes again. Base classes are registered before those derived from them.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<PackedDataContainer>();
		ClassDB::register_abstract_class<PackedDataContainerRef>();
		return true;
	}();
	(void)registered;
	static const BoundMethodRow container_rows[] = {
		{ "pack", 1, false, {} },
		{ "size", 0, false, {} },
		{ "_iter_init", 1, false, {} },
		{ "_iter_next", 1, false, {} },
		{ "_iter_get", 1, false, {} },
		{ "_set_data", 1, false, {} },
		{ "_get_data", 0, false, {} },
	};
	expect_bound_methods("PackedDataContainer", container_rows);
	static const BoundMethodRow view_rows[] = {
		{ "size", 0, false, {} },
		{ "_iter_init", 1, false, {} },
		{ "_iter_next", 1, false, {} },
		{ "_iter_get", 1, false, {} },
	};
	expect_bound_methods("PackedDataContainerRef", view_rows);
	EXPECT_TRUE(ClassDB::can_instantiate("PackedDataContainer"));
	// The view class is registered as abstract, so scripts get one only by reading a nested value.
	EXPECT_FALSE(ClassDB::can_instantiate("PackedDataContainerRef"));
	PropertyInfo data_info;
	ASSERT_TRUE(ClassDB::get_property_info("PackedDataContainer", "__data__", &data_info));
	EXPECT_EQ(data_info.type, Variant::PACKED_BYTE_ARRAY);
	EXPECT_EQ(data_info.usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_INTERNAL));

	Ref<PackedDataContainer> packed;
	packed.instantiate();
	PackedDataContainer &p = *packed.ptr();
	Callable::CallError ce;
	Array inner;
	inner.push_back(7);
	inner.push_back(8);
	Array value;
	value.push_back(String("a"));
	value.push_back(inner);
	EXPECT_EQ(int64_t(call_bound(p, ce, "pack", value)), int64_t(OK));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(int64_t(call_bound(p, ce, "size")), 2);
	Array iter;
	iter.push_back(Variant());
	// iter goes through the bound call and still comes back changed, since copies of an Array
	// share their contents.
	ASSERT_TRUE(bool(call_bound(p, ce, "_iter_init", iter)));
	EXPECT_EQ(call_bound(p, ce, "_iter_get", iter[0]), Variant(String("a")));
	ASSERT_TRUE(bool(call_bound(p, ce, "_iter_next", iter)));
	const Variant nested = call_bound(p, ce, "_iter_get", iter[0]);
	// There are two elements, so the second _iter_next reports the end; nested was fetched before
	// it, while the slot still pointed at the inner array.
	EXPECT_FALSE(bool(call_bound(p, ce, "_iter_next", iter)));
	Ref<PackedDataContainerRef> view = view_of(nested);
	ASSERT_TRUE(view.is_valid());
	PackedDataContainerRef &v = *view.ptr();
	EXPECT_EQ(int64_t(call_bound(v, ce, "size")), 2);
	Array view_iter;
	view_iter.push_back(Variant());
	ASSERT_TRUE(bool(call_bound(v, ce, "_iter_init", view_iter)));
	// One step past the first element lands on index 1, which holds 8.
	ASSERT_TRUE(bool(call_bound(v, ce, "_iter_next", view_iter)));
	EXPECT_EQ(call_bound(v, ce, "_iter_get", view_iter[0]), Variant(int64_t(8)));

	// "__data__" carries the buffer byte for byte into another container.
	const Variant bytes = call_bound(p, ce, "_get_data");
	EXPECT_EQ(bytes, packed->get("__data__"));
	Ref<PackedDataContainer> copy;
	copy.instantiate();
	// The copy is built from the bytes alone, so the matching size and first element show that the
	// container needs no state beyond its buffer.
	copy->set("__data__", bytes);
	EXPECT_EQ(copy->_get_data(), packed->_get_data());
	EXPECT_EQ(copy->size(), 2);
	EXPECT_EQ(iterated(*copy.ptr()).front(), Variant(String("a")));
	call_bound(*copy.ptr(), ce, "_set_data", PackedByteArray());
	EXPECT_EQ(copy->_get_data().size(), 0);

	// The argument count is checked against the bound signature: pack needs one, while size takes
	// none and so rejects the extra 1 below.
	call_bound(p, ce, "pack");
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	call_bound(v, ce, "size", 1);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
}
