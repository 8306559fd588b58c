// The first built-in methods of String and StringName: comparison, search, slicing, editing,
// case and splitting, up to `rstrip`. Each String method is followed by its StringName twin,
// which runs the same operation on the name's text.

#include "core/variant/variant_call_bind.h"

namespace {

// The String forms of the overloaded operations (the others also take C strings).
using StringSearchOp = int (String::*)(const String &, int) const;
using StringAffixOp = bool (String::*)(const String &) const;
using StringSliceOp = String (String::*)(const String &, int) const;
using StringSliceCountOp = int (String::*)(const String &) const;
using StringReplaceOp = String (String::*)(const String &, const String &) const;
using StringReplaceCharsOp = String (String::*)(const String &, char32_t) const;
using StringRemoveCharsOp = String (String::*)(const String &) const;
using StringSplitOp = Vector<String> (String::*)(const String &, bool, int) const;

} // namespace

// The registry's arrays must exist before this runs, because filing a method indexes them by type
// without a null test. The order of the lines is the order in which the methods are listed, and
// `register_string_methods_convert` continues the same two lists.
void register_string_methods_search() {
	bind_string_method_pair<&String::casecmp_to>("casecmp_to");
	bind_string_method_pair<&String::nocasecmp_to>("nocasecmp_to");
	// The natural comparisons read runs of digits as numbers, so "a2" sorts before "a10", which
	// `casecmp_to` orders the other way round.
	bind_string_method_pair<&String::naturalcasecmp_to>("naturalcasecmp_to");
	bind_string_method_pair<&String::naturalnocasecmp_to>("naturalnocasecmp_to");
	bind_string_method_pair<&String::filecasecmp_to>("filecasecmp_to");
	bind_string_method_pair<&String::filenocasecmp_to>("filenocasecmp_to");
	bind_string_method_pair<&String::length>("length");
	// The default is the length, and -1 means up to the end: `"abcdef".substr(2)` gives "cdef".
	bind_string_method_pair<&String::substr>("substr", -1);
	bind_string_method_pair<static_cast<StringSliceOp>(&String::get_slice)>("get_slice");
	// No cast is needed here, since the form taking a single character has a name of its own.
	bind_string_method_pair<&String::get_slicec>("get_slicec");
	bind_string_method_pair<static_cast<StringSliceCountOp>(&String::get_slice_count)>("get_slice_count");
	bind_string_method_pair<static_cast<StringSearchOp>(&String::find)>("find", 0);
	bind_string_method_pair<static_cast<StringSearchOp>(&String::findn)>("findn", 0);
	// The two zeros are the start and the end of the searched range. An end of 0 stands for the
	// end of the text, so `"banana".count("a")` searches it all and gives 3.
	bind_string_method_pair<&String::count>("count", 0, 0);
	bind_string_method_pair<&String::countn>("countn", 0, 0);
	// Backward searches start at -1, the last possible position, where the forward ones above
	// start at 0.
	bind_string_method_pair<static_cast<StringSearchOp>(&String::rfind)>("rfind", -1);
	bind_string_method_pair<static_cast<StringSearchOp>(&String::rfindn)>("rfindn", -1);
	bind_string_method_pair<&String::match>("match");
	bind_string_method_pair<&String::matchn>("matchn");

	bind_string_method_pair<static_cast<StringAffixOp>(&String::begins_with)>("begins_with");
	bind_string_method_pair<static_cast<StringAffixOp>(&String::ends_with)>("ends_with");
	bind_string_method_pair<&String::is_subsequence_of>("is_subsequence_of");
	bind_string_method_pair<&String::is_subsequence_ofn>("is_subsequence_ofn");
	bind_string_method_pair<&String::bigrams>("bigrams");
	bind_string_method_pair<&String::similarity>("similarity");
	// The underscore in the default pattern marks where the key goes, so `"{0} of {1}".format([3,
	// 7])` gives "3 of 7".
	bind_string_method_pair<&String::format>("format", "{_}");
	bind_string_method_pair<static_cast<StringReplaceOp>(&String::replace)>("replace");
	bind_string_method_pair<&String::replacen>("replacen");
	bind_string_method_pair<&String::replace_char>("replace_char");
	// The second parameter is a single character, unlike that of `replace`, so this needs a cast
	// type of its own.
	bind_string_method_pair<static_cast<StringReplaceCharsOp>(&String::replace_chars)>("replace_chars");
	bind_string_method_pair<&String::remove_char>("remove_char");
	bind_string_method_pair<static_cast<StringRemoveCharsOp>(&String::remove_chars)>("remove_chars");
	bind_string_method_pair<&String::repeat>("repeat");
	bind_string_method_pair<&String::reverse>("reverse");
	bind_string_method_pair<&String::insert>("insert");
	// Only the count has a default: `"abcd".erase(2)` removes one character and gives "abd".
	bind_string_method_pair<&String::erase>("erase", 1);
	bind_string_method_pair<&String::capitalize>("capitalize");

	bind_string_method_pair<&String::to_camel_case>("to_camel_case");
	bind_string_method_pair<&String::to_pascal_case>("to_pascal_case");
	bind_string_method_pair<&String::to_snake_case>("to_snake_case");
	bind_string_method_pair<&String::to_kebab_case>("to_kebab_case");
	// All three arguments are optional: the delimiter, whether empty pieces are kept, and the
	// split limit, where 0 means no limit. `"a,,b".split(",")` therefore keeps the empty piece in
	// the middle.
	bind_string_method_pair<static_cast<StringSplitOp>(&String::split)>("split", String(), true, 0);
	// The direction matters once a limit is given. With a limit of 1, "a,b,c" becomes "a,b" and
	// "c" here, but "a" and "b,c" with `split`.
	bind_string_method_pair<static_cast<StringSplitOp>(&String::rsplit)>("rsplit", String(), true, 0);
	bind_string_method_pair<&String::split_floats>("split_floats", true);
	// The receiver is the separator and the argument holds the pieces: `",".join(["a", "b"])`
	// gives "a,b".
	bind_string_method_pair<&String::join>("join");
	bind_string_method_pair<&String::to_upper>("to_upper");
	bind_string_method_pair<&String::to_lower>("to_lower");
	// A negative length counts from the other end: `"abc".left(-1)` gives "ab" and
	// `"abc".right(-1)` gives "bc".
	bind_string_method_pair<&String::left>("left");
	bind_string_method_pair<&String::right>("right");
	bind_string_method_pair<&String::strip_edges>("strip_edges", true, true);
	bind_string_method_pair<&String::strip_escapes>("strip_escapes");
	// The argument of both strips is a set of characters, removed in any order and number, whereas
	// `trim_prefix` and `trim_suffix` remove one exact text.
	bind_string_method_pair<&String::lstrip>("lstrip");
	bind_string_method_pair<&String::rstrip>("rstrip");
}
