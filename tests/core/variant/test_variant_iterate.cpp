/*
 * Checks the iteration protocol of Variant: iter_init places an iterator, iter_get reads the
 * element there, iter_next moves on, and a separate flag tells "not iterable" apart from "nothing
 * left". The walk helpers drive these calls in that order and turn the elements into "text:type"
 * strings to compare. The tests cover counts, numeric ranges, strings and containers, containers
 * changed while being walked, types that cannot be walked, and objects that supply the protocol
 * through bound methods, for which Tens stands as the example.
 */
#include "core/variant/variant.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The texts of the elements a walk yields, with a cap against endless walks; `r_valid` is the
// last flag seen. The body runs between the elements.
std::vector<std::string> walk(const Variant &p_iterable, bool &r_valid, Variant &r_iter, size_t p_cap = 64, const std::function<void(const Variant &)> &p_body = nullptr) {
	std::vector<std::string> seen;
	bool more = p_iterable.iter_init(r_iter, r_valid);
	// The size test comes before iter_get, so a walk that would not end stops with exactly p_cap
	// elements, and callers can tell a natural end by a smaller size.
	while (more && seen.size() < p_cap) {
		bool got = false;
		const Variant element = p_iterable.iter_get(r_iter, got);
		EXPECT_TRUE(got);
		// The type name is part of the text so that values which print alike but differ in type,
		// such as the String "2" and the int 2, do not pass for each other.
		seen.push_back(variant_text(element) + ":" + variant_type_name(element.get_type()));
		if (p_body) {
			p_body(element);
		}
		// Advancing comes after the body, so whatever the body did to the container is already in
		// effect when the next position is worked out.
		more = p_iterable.iter_next(r_iter, r_valid);
	}
	return seen;
}

std::vector<std::string> walk(const Variant &p_iterable) {
	bool valid = false;
	Variant iter;
	std::vector<std::string> seen = walk(p_iterable, valid, iter);
	// Holds for empty walks too: a count of 0 yields nothing yet is a valid iterable.
	EXPECT_TRUE(valid);
	return seen;
}

using Seq = std::vector<std::string>;

// An object that walks 0, 10, 20 through its iteration methods, storing the position in the
// wrapped argument; `misbehave` empties the argument instead.
class Tens : public Object {
	NMCLASS(Tens, Object);

public:
	bool misbehave = false;
	bool has_get = true;

	// The argument is a one-element array used as an in-out slot. Writing wrapped[0] changes the
	// caller's array because the Array handle shares its storage. The positions go 0, 10, 20, and
	// at 30 the result is false, which ends the walk.
	Variant iter_step(const Variant **p_args, int p_argcount, Callable::CallError &r_error, bool p_first) {
		(void)p_argcount;
		r_error.error = Callable::CallError::CALL_OK;
		Array wrapped = *p_args[0];
		// Leaves the caller with an empty array, so there is no position to read back. The object
		// walk must then report itself invalid.
		if (misbehave) {
			wrapped.clear();
			return Variant();
		}
		const int64_t next = p_first ? 0 : int64_t(wrapped[0]) + 10;
		wrapped[0] = next;
		return next < 30;
	}
	Variant iter_init(const Variant **p_args, int p_argcount, Callable::CallError &r_error) { return iter_step(p_args, p_argcount, r_error, true); }
	Variant iter_next(const Variant **p_args, int p_argcount, Callable::CallError &r_error) { return iter_step(p_args, p_argcount, r_error, false); }
	// Without `has_get` the method is not there.
	Variant iter_get(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		(void)p_argcount;
		if (!has_get) {
			r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Callable::CallError::CALL_OK;
		// Unlike the two stepping methods, this one receives the position itself and not an array
		// around it.
		return "at " + itos(int64_t(*p_args[0]));
	}

protected:
	static void _bind_methods() {
		const PropertyInfo iter(Variant::NIL, "iter");
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_iter_init", &Tens::iter_init, MethodInfo("_iter_init", iter), Vector<Variant>(), false);
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_iter_next", &Tens::iter_next, MethodInfo("_iter_next", iter), Vector<Variant>(), false);
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_iter_get", &Tens::iter_get, MethodInfo("_iter_get", iter), Vector<Variant>(), false);
	}
};

} // namespace

TEST(VariantIterate, CountsAndRanges) {
	struct Case {
		const char *what;
		Variant iterable;
		Seq expected;
	};
	// The end is exclusive. Vector2 and Vector2i hold start and end with a step of 1; Vector3 and
	// Vector3i add the step as third component. A zero step, or one pointing away from the end,
	// yields nothing but stays valid. The widest steps go -2147483648, -1, 2147483646; one more
	// would be 4294967293, which does not fit 32 bits, so the sum needs a wider type.
	const Case cases[] = {
		{ "a count of 3", 3, { "0:int", "1:int", "2:int" } },
		{ "a count of 0", 0, {} },
		{ "a count of -5", -5, {} },
		{ "a float limit of 2.5", 2.5, { "0.0:float", "1.0:float", "2.0:float" } },
		{ "a float limit of 0.5", 0.5, { "0.0:float" } },
		{ "a float limit of 1.0", 1.0, { "0.0:float" } },
		{ "a float limit of NaN", NAN, {} },
		{ "Vector2 (1.5, 4)", Vector2(1.5, 4), { "1.5:float", "2.5:float", "3.5:float" } },
		{ "Vector2i (5, 5)", Vector2i(5, 5), {} },
		{ "Vector2i (7, 2)", Vector2i(7, 2), {} },
		{ "Vector2i (-2, 1)", Vector2i(-2, 1), { "-2:int", "-1:int", "0:int" } },
		{ "Vector3 (0, 1, 0.25)", Vector3(0, 1, 0.25), { "0.0:float", "0.25:float", "0.5:float", "0.75:float" } },
		{ "Vector3 (3, 0, -1)", Vector3(3, 0, -1), { "3.0:float", "2.0:float", "1.0:float" } },
		{ "Vector3 with a zero step", Vector3(0, 1, 0), {} },
		{ "Vector3i (10, 0, -3)", Vector3i(10, 0, -3), { "10:int", "7:int", "4:int", "1:int" } },
		{ "Vector3i (0, 10, 4)", Vector3i(0, 10, 4), { "0:int", "4:int", "8:int" } },
		{ "Vector3i (0, -3, -1)", Vector3i(0, -3, -1), { "0:int", "-1:int", "-2:int" } },
		{ "Vector3i (0, 10, 0)", Vector3i(0, 10, 0), {} },
		{ "Vector3i (0, 10, -1)", Vector3i(0, 10, -1), {} },
		{ "Vector3i (10, 0, 1)", Vector3i(10, 0, 1), {} },
		{ "Vector2i up to the 32-bit limit", Vector2i(INT32_MAX - 2, INT32_MAX), { "2147483645:int", "2147483646:int" } },
		{ "Vector3i down to the 32-bit limit", Vector3i(INT32_MIN + 4, INT32_MIN, -2), { "-2147483644:int", "-2147483646:int" } },
		{ "Vector3i with the widest steps", Vector3i(INT32_MIN, INT32_MAX, INT32_MAX), { "-2147483648:int", "-1:int", "2147483646:int" } },
		{ "a count at the 64-bit limit stops", std::numeric_limits<int64_t>::min(), {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(walk(c.iterable), c.expected) << c.what;
	}

	// The step widened from single precision accumulates in doubles.
	const Seq tenths = walk(Vector3(0, 1, 0.1));
	// 0.1f widens to slightly more than 0.1, so ten steps land just past 1 and the walk has ten
	// elements. Adding the double 0.1 ten times gives 0.9999999999999999, which would let an
	// eleventh through.
	ASSERT_EQ(tenths.size(), 10u);
	EXPECT_EQ(tenths[1], variant_text(double(0.1f)) + ":float");

	// A count leaves the iterator at 0 when there is nothing to walk.
	bool valid = false;
	Variant iter = "before";
	EXPECT_FALSE(Variant(0).iter_init(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(iter.get_type(), Variant::INT);
}

TEST(VariantIterate, IteratorsNearTheLimitsNeverOverflow) {
	// An iterator moved by the caller to the edge of the 64-bit range ends the walk.
	struct Case {
		const char *what;
		Variant iterable;
		Variant iterator;
	};
	// Each iterator sits where a plain step goes wrong: maximum - 1 plus 5 overflows 64 bits,
	// INT32_MAX plus 1 overflows a 32-bit position, and 1e30 plus 1 is still 1e30 in a double, so
	// that range would repeat one value without end.
	const Case cases[] = {
		{ "a count", std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() },
		{ "a Vector3i step up", Vector3i(0, 10, 5), std::numeric_limits<int64_t>::max() - 1 },
		{ "a Vector3i step down", Vector3i(0, -10, -5), std::numeric_limits<int64_t>::min() + 1 },
		{ "a Vector2i", Vector2i(0, 10), std::numeric_limits<int64_t>::max() },
		{ "a PackedInt64Array position", PackedInt64Array({ 1 }), std::numeric_limits<int64_t>::max() },
		{ "an Array position read as 32 bits", array_of({ 1 }), int64_t(INT32_MAX) },
		{ "a String position read as 32 bits", "ab", int64_t(INT32_MAX) },
		{ "a float range stuck at a large value", Vector2(1e30f, 3e38f), 1e30 },
		{ "a Vector3 range whose start is NaN", Vector3(NAN, 0, -1), NAN },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Variant iter = c.iterator;
		bool valid = false;
		EXPECT_FALSE(c.iterable.iter_next(iter, valid));
		EXPECT_TRUE(valid);
	}
	// A NaN end with a negative step still ends (the iterator reaches -inf and stops moving).
	bool valid = false;
	Variant iter;
	const Seq seen = walk(Vector3(0, NAN, -1e38f), valid, iter);
	// Staying below the cap of 64 shows that the walk ended by itself and was not cut off by the
	// helper.
	EXPECT_LT(seen.size(), 64u);
}

TEST(VariantIterate, Sequences) {
	struct Case {
		const char *what;
		Variant iterable;
		Seq expected;
	};
	Dictionary dictionary;
	dictionary["b"] = 1;
	dictionary[2] = 2;
	dictionary["a"] = 3;
	const Case cases[] = {
		{ "a string of code points", String::utf8("aé😀"), { "a:String", "é:String", "😀:String" } },
		{ "an empty string", "", {} },
		{ "dictionary keys in insertion order", dictionary, { "b:String", "2:int", "a:String" } },
		{ "an array", array_of({ 1, "x", Vector2() }), { "1:int", "x:String", "(0.0, 0.0):Vector2" } },
		{ "bytes are unsigned", PackedByteArray({ 255, 1 }), { "255:int", "1:int" } },
		{ "32-bit ints sign-extend", PackedInt32Array({ -1 }), { "-1:int" } },
		{ "singles widen", PackedFloat32Array({ 0.5f }), { "0.5:float" } },
		{ "strings", PackedStringArray({ "s" }), { "s:String" } },
		{ "colours", PackedColorArray({ Color(1, 0, 0) }), { "(1.0, 0.0, 0.0, 1.0):Color" } },
		{ "an empty packed array", PackedVector4Array(), {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(walk(c.iterable), c.expected) << c.what;
	}

	// An empty container leaves the iterator as it was.
	bool valid = false;
	Variant iter;
	EXPECT_FALSE(Variant(Array()).iter_init(iter, valid));
	EXPECT_EQ(iter.get_type(), Variant::NIL);
}

TEST(VariantIterate, ContainersChangedDuringTheWalk) {
	bool valid = false;
	Variant iter;
	Array growing = array_of({ 1, 2, 3 });
	// The body adds one element for each one visited, so the end is never reached and the cap of
	// 10 is what stops this walk.
	const Seq endless = walk(growing, valid, iter, 10, [&](const Variant &) { growing.push_back(0); });
	EXPECT_EQ(endless.size(), 10u) << "elements added at the end are walked too";

	Array shrinking = array_of({ 0, 1, 2, 3, 4, 5 });
	// Removing the first element shifts the rest under a position that still advances: position 0
	// reads 0, position 1 of [1, 2, 3, 4, 5] reads 2, position 2 of [2, 3, 4, 5] reads 4, and
	// position 3 is past the end of [3, 4, 5].
	const Seq every_other = walk(shrinking, valid, iter, 64, [&](const Variant &) { shrinking.remove_at(0); });
	EXPECT_EQ(every_other, Seq({ "0:int", "2:int", "4:int" }));

	Array emptied = array_of({ 1, 2, 3 });
	const Seq cut = walk(emptied, valid, iter, 64, [&](const Variant &) { emptied.clear(); });
	EXPECT_EQ(cut, Seq({ "1:int" }));

	Dictionary map;
	map[1] = 1;
	map[2] = 2;
	map[3] = 3;
	// The visited key is gone by the time iter_next runs, so there is no place to go on from, and
	// keys 2 and 3 are not reached.
	const Seq erased = walk(map, valid, iter, 64, [&](const Variant &p_key) { map.erase(p_key); });
	EXPECT_EQ(erased, Seq({ "1:int" })) << "erasing the current key ends the walk";

	// A position left outside the container (it shrank meanwhile) is refused, not read.
	Variant packed = PackedStringArray({ "a" });
	// Starts as true so that the false checked below must have been written by iter_get.
	bool got = true;
	EXPECT_EQ(packed.iter_get(5, got).get_type(), Variant::NIL);
	EXPECT_FALSE(got);
	EXPECT_EQ(Variant(Array()).iter_get(0, got).get_type(), Variant::NIL);
	EXPECT_FALSE(got);
	EXPECT_EQ(variant_text(Variant("ab").iter_get(9, got)), "");
}

TEST(VariantIterate, NotIterable) {
	// Close relatives of iterable types are included on purpose: a StringName is refused although
	// a String walks its characters, and true is refused although an int is a count.
	const Variant values[] = { Variant(), StringName("name"), Color(), Callable(), Transform2D(), true, static_cast<Object *>(nullptr) };
	for (const Variant &value : values) {
		SCOPED_TRACE(variant_type_name(value.get_type()));
		bool valid = true;
		Variant iter = "untouched";
		EXPECT_FALSE(value.iter_init(iter, valid));
		EXPECT_FALSE(valid);
		// Reset before each call, otherwise the false left by the previous call would hide one
		// that does not write its flag.
		valid = true;
		EXPECT_FALSE(value.iter_next(iter, valid));
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_EQ(value.iter_get(iter, valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
		EXPECT_EQ(variant_text(iter), "untouched");
	}
}

TEST(VariantIterate, ObjectsWalkThroughTheirMethods) {
	Tens *tens = memnew(Tens);
	const Variant object = tens;
	EXPECT_EQ(walk(object), Seq({ "at 0:String", "at 10:String", "at 20:String" }));

	tens->misbehave = true;
	bool valid = true;
	Variant iter;
	EXPECT_FALSE(object.iter_init(iter, valid));
	EXPECT_FALSE(valid) << "the argument no longer holds one element";

	tens->misbehave = false;
	tens->has_get = false;
	// Starting needs just _iter_init, so it succeeds; the absent _iter_get shows up when the first
	// element is read.
	EXPECT_TRUE(object.iter_init(iter, valid));
	EXPECT_EQ(object.iter_get(iter, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	memdelete(tens);
	// The Variant still holds the deleted object, so the call has to notice that the object is
	// gone before using it.
	EXPECT_FALSE(object.iter_init(iter, valid));
	EXPECT_FALSE(valid) << "a freed object is not called";
}
