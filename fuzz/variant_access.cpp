// Fuzzes the Variant constructors and accessors with operations read from the input: build a
// value of any type from up to three arguments, read and write it by index (any 64-bit index),
// by name and by key of any type, and walk it with the iteration protocol, changing it during
// the walk. Checks that nothing reads or writes outside a value (the sanitizers watch) and
// that the flags agree: a read by index is valid exactly when it is not out of bounds.

#include "core/os/os.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

// Reads the input a byte or a 64-bit number at a time; zeros once it runs out.
struct AccessReader {
	const uint8_t *data;
	size_t size;
	size_t position = 0;

	bool done() const { return position >= size; }
	uint8_t byte() { return position < size ? data[position++] : 0; }
	int64_t number() {
		uint64_t value = 0;
		for (int i = 0; i < 8; i++) {
			value = (value << 8) | byte();
		}
		// Mostly small indices, sometimes the extremes.
		switch (value & 3) {
			case 0:
				return int64_t(value >> 60) - 8;
			case 1:
				return int64_t(value);
			default:
				return int64_t(int8_t(value >> 8));
		}
	}
};

const char *const access_member_names[] = { "x", "y", "z", "w", "end", "r8", "h", "ok_hsl_l", "basis", "normal", "length", "size", "keys" };

Variant access_pool_value(AccessReader &r_reader) {
	switch (r_reader.byte() % 16) {
		case 0:
			return Variant();
		case 1:
			return r_reader.number();
		case 2:
			return double(r_reader.number()) / 7.0;
		case 3:
			return "abc";
		case 4:
			return StringName(access_member_names[r_reader.byte() % 13]);
		case 5:
			return Vector2(r_reader.number(), 0.5);
		case 6:
			return Vector3i(int32_t(r_reader.number()), int32_t(r_reader.number()), int32_t(r_reader.number()));
		case 7:
			return Color(0.2, 0.4, 0.6, 0.8);
		case 8:
			return Array({ 1, "two", 3.0 });
		case 9: {
			Dictionary dictionary;
			dictionary[1] = "one";
			dictionary["k"] = 2;
			return dictionary;
		}
		case 10:
			return PackedByteArray({ 1, 2, 3 });
		case 11:
			return PackedStringArray({ "a", "b" });
		case 12:
			return Transform2D();
		case 13:
			return Basis();
		case 14:
			return NodePath("a/b");
		default:
			return Vector2i(int32_t(r_reader.number()), int32_t(r_reader.number()));
	}
}

void access_walk(Variant &r_value, AccessReader &r_reader) {
	Variant iter;
	bool valid = false;
	int steps = 0;
	for (bool more = r_value.iter_init(iter, valid); more && steps < 64; more = r_value.iter_next(iter, valid), steps++) {
		bool got = false;
		r_value.iter_get(iter, got);
		if (r_reader.byte() & 1) {
			// Change the value during the walk: shrink or grow it by index.
			bool written = false;
			bool oob = false;
			r_value.set_indexed(r_reader.number(), access_pool_value(r_reader), written, oob);
			if (r_value.get_type() == Variant::ARRAY && (r_reader.byte() & 1)) {
				Array(r_value).clear();
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	// An OS without loggers swallows the reports of refused container writes.
	static OS os;
	StringName::setup();
	fuzz_register_variant_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1024) {
		return 0;
	}
	AccessReader reader{ p_data, p_size };
	Variant value = access_pool_value(reader);
	while (!reader.done()) {
		bool valid = false;
		bool oob = false;
		switch (reader.byte() % 8) {
			case 0: {
				const Variant::Type type = Variant::Type(reader.byte() % Variant::VARIANT_MAX);
				const Variant arguments[3] = { access_pool_value(reader), access_pool_value(reader), access_pool_value(reader) };
				const Variant *pointers[3] = { &arguments[0], &arguments[1], &arguments[2] };
				Callable::CallError error;
				Variant made;
				Variant::construct(type, made, pointers, reader.byte() % 4, error);
				if (error.error == Callable::CallError::CALL_OK) {
					value = made;
				}
			} break;
			case 1: {
				const Variant read = value.get_indexed(reader.number(), valid, oob);
				if (Variant::get_member_ptr_indexed_getter(value.get_type()) != nullptr) {
					check(valid == !oob);
				}
				(void)read;
			} break;
			case 2:
				value.set_indexed(reader.number(), access_pool_value(reader), valid, oob);
				check(!(valid && oob));
				break;
			case 3:
				value.set_named(StringName(access_member_names[reader.byte() % 13]), access_pool_value(reader), valid);
				break;
			case 4:
				value.get_named(StringName(access_member_names[reader.byte() % 13]), valid);
				break;
			case 5:
				value.set(access_pool_value(reader), access_pool_value(reader), &valid);
				break;
			case 6:
				value.get(access_pool_value(reader), &valid);
				break;
			default:
				access_walk(value, reader);
				break;
		}
	}
	return 0;
}
