// The built-in methods of Dictionary and Array, each in the order of its method list. Array's
// `get` and `set` take the full 64-bit index and refuse it outside the array before it is
// narrowed; every other integer argument reaches Array as its low 32 bits.

#include "core/variant/variant_call_bind.h"

#include "core/variant/array.h"
#include "core/variant/dictionary.h"

namespace {

// The source and line the index reports of Array's `get` and `set` name.
constexpr const char *CONTAINER_CALL_SOURCE = "core/variant/variant_call";
// A fixed number and not __LINE__, so the report stays the same when code in this file moves.
constexpr int ARRAY_INDEX_REPORT_LINE = 681;

// Whether the index lies in the array; reports it under `p_function` when it does not.
bool array_index_in_range(const Array *p_self, int64_t p_index, const char *p_function) {
	const int64_t size = p_self->size();
	// Negative indices are refused, not counted from the end: with size 3, the indices 0 to 2 pass
	// while -1 and 3 fail. An empty array refuses every index.
	if (likely(p_index >= 0 && p_index < size)) {
		return true;
	}
	// The last two strings are only the expression texts shown in the message. Like p_function,
	// they need not match names in this code.
	_err_print_index_error(p_function, CONTAINER_CALL_SOURCE, ARRAY_INDEX_REPORT_LINE, p_index, size, "p_index", "p_instance->size()");
	return false;
}

// The check has to see the 64-bit value: 4294967296 cut to its low 32 bits would be 0 and would
// read the first element. After the check the index lies below the size and can be narrowed.
Variant array_get_checked(const Array *p_self, int64_t p_index) {
	if (!array_index_in_range(p_self, p_index, "func_Array_get")) {
		// A null Variant may also be a stored element, so the reported error is what tells a
		// refused index from a null entry.
		return Variant();
	}
	return p_self->get(int(p_index));
}

// A refused index leaves the array unchanged. Nothing is returned, so the report is the one sign
// of it.
void array_set_checked(Array *p_self, int64_t p_index, const Variant &p_value) {
	if (array_index_in_range(p_self, p_index, "func_Array_set")) {
		p_self->set(int(p_index), p_value);
	}
}

} // namespace

void register_dictionary_methods() {
	bind_method<Dictionary, &Dictionary::size>("size");
	bind_method<Dictionary, &Dictionary::is_empty>("is_empty");
	bind_method<Dictionary, &Dictionary::clear>("clear");
	bind_method<Dictionary, &Dictionary::assign>("assign");
	bind_method<Dictionary, &Dictionary::sort>("sort");
	// The default keeps existing entries: merging {a: 2, b: 3} into {a: 1} gives {a: 1, b: 3}.
	// Passing true lets the incoming values win. `merged` has the same default.
	bind_method<Dictionary, &Dictionary::merge>("merge", false);
	bind_method<Dictionary, &Dictionary::merged>("merged", false);
	bind_method<Dictionary, &Dictionary::has>("has");
	bind_method<Dictionary, &Dictionary::has_all>("has_all");
	bind_method<Dictionary, &Dictionary::find_key>("find_key");
	bind_method<Dictionary, &Dictionary::erase>("erase");
	bind_method<Dictionary, &Dictionary::hash>("hash");
	bind_method<Dictionary, &Dictionary::keys>("keys");
	bind_method<Dictionary, &Dictionary::values>("values");
	// Shallow by default: nested arrays and dictionaries are shared with the copy, so a change
	// inside one shows in both.
	bind_method<Dictionary, &Dictionary::duplicate>("duplicate", false);
	bind_method<Dictionary, &Dictionary::duplicate_deep>("duplicate_deep", 1);
	// A missing key gives null when no default is passed. `get_or_add` has the same default but
	// also stores it under the key.
	bind_method<Dictionary, &Dictionary::get>("get", Variant());
	bind_method<Dictionary, &Dictionary::get_or_add>("get_or_add", Variant());
	bind_method<Dictionary, &Dictionary::set>("set");
	bind_method<Dictionary, &Dictionary::is_typed>("is_typed");
	bind_method<Dictionary, &Dictionary::is_typed_key>("is_typed_key");
	bind_method<Dictionary, &Dictionary::is_typed_value>("is_typed_value");
	bind_method<Dictionary, &Dictionary::is_same_typed>("is_same_typed");
	bind_method<Dictionary, &Dictionary::is_same_typed_key>("is_same_typed_key");
	bind_method<Dictionary, &Dictionary::is_same_typed_value>("is_same_typed_value");
	bind_method<Dictionary, &Dictionary::get_typed_key_builtin>("get_typed_key_builtin");
	bind_method<Dictionary, &Dictionary::get_typed_value_builtin>("get_typed_value_builtin");
	bind_method<Dictionary, &Dictionary::get_typed_key_class_name>("get_typed_key_class_name");
	bind_method<Dictionary, &Dictionary::get_typed_value_class_name>("get_typed_value_class_name");
	bind_method<Dictionary, &Dictionary::get_typed_key_script>("get_typed_key_script");
	bind_method<Dictionary, &Dictionary::get_typed_value_script>("get_typed_value_script");
	bind_method<Dictionary, &Dictionary::make_read_only>("make_read_only");
	bind_method<Dictionary, &Dictionary::is_read_only>("is_read_only");
	bind_method<Dictionary, &Dictionary::recursive_equal>("recursive_equal");
}

void register_array_methods() {
	bind_method<Array, &Array::size>("size");
	bind_method<Array, &Array::is_empty>("is_empty");
	bind_method<Array, &Array::clear>("clear");
	bind_method<Array, &Array::hash>("hash");
	bind_method<Array, &Array::assign>("assign");
	// `get` and `set` go to the checked functions above and not to Array's own members; binding
	// the members directly would lose the test of the full 64-bit index.
	bind_method<Array, &array_get_checked>("get");
	bind_method<Array, &array_set_checked>("set");
	bind_method<Array, &Array::push_back>("push_back");
	bind_method<Array, &Array::push_front>("push_front");
	// A second name for `push_back`, bound to the same member, so both must be changed together if
	// that binding changes.
	bind_method<Array, &Array::push_back>("append");
	bind_method<Array, &Array::append_array>("append_array");
	bind_method<Array, &Array::resize>("resize");
	bind_method<Array, &Array::insert>("insert");
	bind_method<Array, &Array::remove_at>("remove_at");
	bind_method<Array, &Array::fill>("fill");
	bind_method<Array, &Array::erase>("erase");
	bind_method<Array, &Array::front>("front");
	bind_method<Array, &Array::back>("back");
	bind_method<Array, &Array::pick_random>("pick_random");
	// The forward searches start at index 0. The reverse ones default to -1, which stands for the
	// last element, so either covers the whole array when no start is given.
	bind_method<Array, &Array::find>("find", 0);
	bind_method<Array, &Array::find_custom>("find_custom", 0);
	bind_method<Array, &Array::rfind>("rfind", -1);
	bind_method<Array, &Array::rfind_custom>("rfind_custom", -1);
	bind_method<Array, &Array::count>("count");
	bind_method<Array, &Array::has>("has");
	bind_method<Array, &Array::pop_back>("pop_back");
	bind_method<Array, &Array::pop_front>("pop_front");
	bind_method<Array, &Array::pop_at>("pop_at");
	bind_method<Array, &Array::sort>("sort");
	bind_method<Array, &Array::sort_custom>("sort_custom");
	bind_method<Array, &Array::shuffle>("shuffle");
	// With the default true the result is the position before equal elements: searching [1, 2, 2,
	// 3] for 2 gives 1, and passing false gives 3. The array must already be sorted in the
	// matching order.
	bind_method<Array, &Array::bsearch>("bsearch", true);
	bind_method<Array, &Array::bsearch_custom>("bsearch_custom", true);
	bind_method<Array, &Array::reverse>("reverse");
	bind_method<Array, &Array::duplicate>("duplicate", false);
	bind_method<Array, &Array::duplicate_deep>("duplicate_deep", 1);
	// The defaults fill the parameters from the right: end, step and deep. slice(1) runs as
	// slice(1, INT32_MAX, 1, false), and begin has no default, so it must be passed.
	bind_method<Array, &Array::slice>("slice", INT32_MAX, 1, false);
	bind_method<Array, &Array::filter>("filter");
	bind_method<Array, &Array::map>("map");
	// With the null default the first element serves as the starting value and the callable is
	// first run on the second one.
	bind_method<Array, &Array::reduce>("reduce", Variant());
	bind_method<Array, &Array::any>("any");
	// On an empty array `all` gives true and `any` gives false, as there is no element to decide
	// otherwise.
	bind_method<Array, &Array::all>("all");
	bind_method<Array, &Array::max>("max");
	bind_method<Array, &Array::min>("min");
	bind_method<Array, &Array::is_typed>("is_typed");
	bind_method<Array, &Array::is_same_typed>("is_same_typed");
	bind_method<Array, &Array::get_typed_builtin>("get_typed_builtin");
	bind_method<Array, &Array::get_typed_class_name>("get_typed_class_name");
	bind_method<Array, &Array::get_typed_script>("get_typed_script");
	bind_method<Array, &Array::make_read_only>("make_read_only");
	bind_method<Array, &Array::is_read_only>("is_read_only");
}
