// Parses arbitrary UTF-8 text as a node path and checks what every reader of the result says
// against the others: the text form parses back to an equal path with the same hash, the
// names read one by one match the lists, and the derived paths keep their promises.

#include "core/string/node_path.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

// Reads the path both element by element and as whole lists, then rebuilds it from the lists
// without going through the text parser, so a fault in either reader shows as a mismatch.
void check_readers(const NodePath &p_path) {
	const Vector<StringName> names = p_path.get_names();
	const Vector<StringName> subnames = p_path.get_subnames();
	check(p_path.get_name_count() == names.size());
	check(p_path.get_subname_count() == subnames.size());

	String joined_names;
	for (int i = 0; i < p_path.get_name_count(); i++) {
		check(p_path.get_name(i) == names[i]);
		check(!names[i].is_empty());
		// The separator goes only between names, so the names of "/a/b" join to "a/b" with no
		// leading slash; the absolute flag is compared through the rebuilt path below.
		joined_names += (i > 0 ? "/" : "") + String(names[i]);
	}
	String joined_subnames;
	for (int i = 0; i < p_path.get_subname_count(); i++) {
		check(p_path.get_subname(i) == subnames[i]);
		check(!subnames[i].is_empty());
		joined_subnames += (i > 0 ? ":" : "") + String(subnames[i]);
	}
	if (!p_path.is_empty()) {
		check(p_path.get_concatenated_names() == joined_names);
		check(p_path.get_concatenated_subnames() == joined_subnames);
	}

	const NodePath rebuilt(names, subnames, p_path.is_absolute());
	check(rebuilt == p_path);
	check(rebuilt.hash() == p_path.hash());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 4096) {
		return 0;
	}
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	const NodePath path(text);
	// An absolute path with no names, such as "/", still counts as non-empty.
	check(path.is_empty() == (path.get_name_count() == 0 && path.get_subname_count() == 0 && !path.is_absolute()));
	if (path.is_empty()) {
		check(path.hash() == 0);
		check(String(path).is_empty());
		return 0;
	}
	check_readers(path);

	// Braces are needed: with parentheses this line would declare a function taking a String.
	const NodePath reparsed{ String(path) };
	check(reparsed == path);
	check(reparsed.hash() == path.hash());

	check(path.slice(0) == path);
	const int total = path.get_name_count() + path.get_subname_count();
	// The + 1 lets begin reach total, where the tail holds nothing, and avoids a zero divisor for
	// "/". With total 3, byte 7 gives 7 % 4 = 3. Empty input has already returned, so p_data[0]
	// exists.
	const int begin = int(p_data[0]) % (total + 1);
	const NodePath tail = path.slice(begin);
	check(tail.get_name_count() + tail.get_subname_count() == total - begin);
	check_readers(tail);

	const NodePath simplified = path.simplified();
	// reparsed was built from text, not copied from path, so it serves as an independent snapshot
	// to show that path is unchanged.
	check(reparsed == path);
	check(simplified.simplified() == simplified);
	check(simplified.get_subnames().size() == path.get_subname_count());
	check_readers(simplified);

	NodePath with_period = path;
	// This edits the copy in place; the next check fails if the edit reaches path through shared
	// data.
	with_period.prepend_period();
	check(reparsed == path);
	if (path.get_name_count() > 0) {
		check(with_period.get_name(0) == ".");
	}

	const NodePath property = path.get_as_property_path();
	check(property.get_name_count() == 0);
	check_readers(property);

	if (path.is_absolute()) {
		// For "/a/b:c" the result must have the single name "." and one subname.
		const NodePath to_self = path.rel_path_to(path);
		check(to_self.get_name_count() == 1 && to_self.get_name(0) == ".");
		check(to_self.get_subname_count() == path.get_subname_count());
	}
	return 0;
}
