// Calls built-in methods of String and StringName by name with arbitrary argument lists: any
// number of arguments of any of several types (texts, names, numbers at the edges of 32 and 64
// bits, NaN, arrays, dictionaries, nil) on an arbitrary text; counts that would ask for more
// than 65536 characters are left out. Checks that every call either runs
// (CALL_OK) or is refused for too few arguments with the count the method requires, and that
// when the arguments happen to hold the declared types the validated form gives the same result.
//
// Input: byte 0 picks String or StringName and the method (by its place in the type's list), the
// next byte the number of arguments, then each argument from a kind byte and its data; the rest
// is the text.

#include "core/object/property_info.h"
#include "core/string/string_name.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

std::vector<StringName> string_methods;
std::vector<StringName> name_methods;

std::vector<StringName> method_list_of(const Variant &p_value) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	std::vector<StringName> names;
	for (const MethodInfo &info : list) {
		names.push_back(StringName(info.name));
	}
	return names;
}

String read_text(FuzzReader &r_reader, int p_max) {
	const int length = r_reader.next() % (p_max + 1);
	String text;
	for (int i = 0; i < length; i++) {
		const uint8_t c = r_reader.next();
		// Mostly printable ASCII and separators; now and then a wide or invalid code point.
		text += c < 0xF0 ? char32_t(0x20 + c % 0x60) : char32_t(0xD7F0 + c);
	}
	return text;
}

// Integers that reach every branch without asking for gigabytes: small counts and indexes, the
// sign edges, and values whose low 32 bits are small.
int64_t read_int(FuzzReader &r_reader) {
	static const int64_t edges[] = { -1, INT32_MIN, INT64_MIN, INT64_MAX, (int64_t(1) << 32) + 3, int64_t(0xFFFFFFFF) };
	const uint8_t kind = r_reader.next();
	if (kind < 8 * 6 && kind % 8 == 7) {
		return edges[kind / 8];
	}
	return int64_t(r_reader.next()) - 64;
}

Variant read_argument(FuzzReader &r_reader) {
	switch (r_reader.next() % 9) {
		case 0:
			return Variant();
		case 1:
			return bool(r_reader.next() & 1);
		case 2:
			return read_int(r_reader);
		case 3: {
			static const double edge_values[] = { 0.5, -2.75, 1e20, -0.0, NAN, INFINITY, 3.0, 1e-300 };
			return edge_values[r_reader.next() % 8];
		}
		case 4:
			return read_text(r_reader, 12);
		case 5:
			return StringName(read_text(r_reader, 6));
		case 6: {
			Array array;
			const int count = r_reader.next() % 4;
			for (int i = 0; i < count; i++) {
				array.push_back(i % 2 ? Variant(read_int(r_reader)) : Variant(read_text(r_reader, 4)));
			}
			return array;
		}
		case 7: {
			Dictionary dictionary;
			dictionary[read_text(r_reader, 3)] = read_text(r_reader, 3);
			return dictionary;
		}
		default: {
			PackedStringArray parts;
			parts.push_back(read_text(r_reader, 3));
			parts.push_back(read_text(r_reader, 3));
			return parts;
		}
	}
}

} // namespace

// The method tables, made once on the first input.
static void variant_call_fuzz_register() {
	static const bool registered = []() {
		fuzz_register_variant_types();
		string_methods = method_list_of(Variant(String()));
		name_methods = method_list_of(Variant(StringName()));
		return true;
	}();
	(void)registered;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1024) {
		return 0;
	}
	variant_call_fuzz_register();
	FuzzReader reader{ p_data, p_size };
	const uint8_t pick = reader.next();
	const bool on_name = pick & 1;
	const std::vector<StringName> &methods = on_name ? name_methods : string_methods;
	const StringName &method = methods[(pick >> 1) % methods.size()];
	const Variant::Type type = on_name ? Variant::STRING_NAME : Variant::STRING;

	const int argcount = int(reader.next() % 5) - 1; // -1 to 3: a negative count counts as none.
	std::vector<Variant> args;
	args.reserve(4);
	std::vector<const Variant *> pointers;
	for (int i = 0; i < argcount; i++) {
		args.push_back(read_argument(reader));
		pointers.push_back(&args.back());
	}
	const String text = read_text(reader, 255);
	const Variant original = on_name ? Variant(StringName(text)) : Variant(text);

	// A count argument makes as many characters as it says (`repeat`, the paddings): a few
	// gigabytes prove nothing here.
	const int fixed = Variant::get_builtin_method_argument_count(type, method);
	for (int i = 0; i < argcount && i < fixed; i++) {
		if (Variant::get_builtin_method_argument_type(type, method, i) == Variant::INT && int(args[size_t(i)]) > (1 << 16)) {
			return 0;
		}
	}

	Variant base = original;
	Variant ret;
	Callable::CallError error;
	base.callp(method, pointers.data(), argcount, ret, error);
	const int given = argcount < 0 ? 0 : argcount;
	const int required = fixed - int(Variant::get_builtin_method_info(type, method).default_arguments.size());
	if (given < required) {
		check(error.error == Callable::CallError::CALL_TOO_FEW_ARGUMENTS && error.expected == required);
		return 0;
	}
	check(error.error == Callable::CallError::CALL_OK);
	check(base.get_type() == type && base.hash_compare(original)); // Every method is const.
	const Variant::Type result_type = Variant::get_builtin_method_return_type(type, method);
	check(ret.get_type() == result_type);

	// The validated form, when the arguments hold exactly the declared types.
	if (given < fixed) {
		return 0;
	}
	for (int i = 0; i < fixed; i++) {
		const Variant::Type declared = Variant::get_builtin_method_argument_type(type, method, i);
		if (declared != Variant::NIL && args[size_t(i)].get_type() != declared) {
			return 0;
		}
	}
	Variant validated;
	Callable::CallError construct_error;
	Variant::construct(result_type, validated, nullptr, 0, construct_error);
	Variant::get_validated_builtin_method(type, method)(&base, pointers.data(), fixed, &validated);
	check(validated.get_type() == result_type && validated.hash_compare(ret));
	return 0;
}
