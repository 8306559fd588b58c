/*
 * Checks that ScriptExtension and ScriptLanguageExtension describe their overridable virtuals as
 * declared, and that a call finds its implementation and converts what comes back. One table pins
 * the descriptions, and a separate hash calculation pins the compatibility hashes. The remaining
 * tests call the public methods and let one of two doubles answer: a MethodTableScript, which
 * exchanges Variants, or an extension record, whose callbacks read and write typed slots. The
 * callbacks share the global sle_extension_log, which must be reset before a test that reads it,
 * and the classes must be registered before their objects are made.
 */
#include "core/object/script_language_extension.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/templates/hashfuncs.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "tests/core/object/script_instance_stub.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One overridable virtual as its declaration must describe it: flags, result type, argument
// types, and the non-empty hint texts and class names of the result and then the arguments,
// joined with "|".
struct SleVirtualRow {
	// Points to a static function, so a description can be read without creating an object or
	// registering its class.
	MethodInfo (*describe)();
	const char *name;
	uint32_t flags;
	// For a virtual that returns nothing this is SLE_NIL; one that returns any value has SLE_VAR,
	// although both are described with the nil type.
	Variant::Type result;
	std::vector<Variant::Type> arguments;
	// Empty texts leave no gap and no separator, so a position cannot be read from this string
	// alone. In the row of _get_base_script, which has no arguments, "Script" comes from the
	// result.
	const char *hints;
	// Joined in the same way as the hints. _open_in_external_editor gives "Error|Script": the
	// class of its result first, then that of its first argument.
	const char *classes;
};

constexpr Variant::Type SLE_NIL = Variant::NIL;
constexpr Variant::Type SLE_B = Variant::BOOL;
constexpr Variant::Type SLE_I = Variant::INT;
constexpr Variant::Type SLE_S = Variant::STRING;
constexpr Variant::Type SLE_SN = Variant::STRING_NAME;
constexpr Variant::Type SLE_D = Variant::DICTIONARY;
constexpr Variant::Type SLE_A = Variant::ARRAY;
constexpr Variant::Type SLE_O = Variant::OBJECT;
constexpr Variant::Type SLE_PSA = Variant::PACKED_STRING_ARRAY;
// Any value: type nil marked as a Variant.
constexpr Variant::Type SLE_VAR = Variant::VARIANT_MAX;

// The four values are sums of bits: const adds 4 (140 against 136, 12 against 8), required adds
// 128 (140 against 12, 136 against 8), and the 8 is common to them all. They are written as
// numbers, so a changed flag value in the core makes the table test fail.
constexpr uint32_t SLE_CONST_REQUIRED = 140;
constexpr uint32_t SLE_REQUIRED = 136;
constexpr uint32_t SLE_CONST_OPTIONAL = 12;
constexpr uint32_t SLE_OPTIONAL = 8;

// The virtual's own leading underscore stays in the pasted name, hence the double underscore:
// _reload becomes _nmvirtual__reload_get_method_info, while the row's name is the plain text
// "_reload".
#define SLE_SCRIPT(m_name, ...) \
	{ &ScriptExtension::_nmvirtual_##m_name##_get_method_info, #m_name, __VA_ARGS__ }
// Differs from SLE_SCRIPT in the class alone. Some names could exist in both classes, so the macro
// decides whose description is read.
#define SLE_LANG(m_name, ...) \
	{ &ScriptLanguageExtension::_nmvirtual_##m_name##_get_method_info, #m_name, __VA_ARGS__ }

// Values follow the field order of SleVirtualRow: flags, result, arguments, hints, classes.
// Pointers are described as integers with the pointed-to type as hint, so _instance_create returns
// SLE_I with "void"; an enumeration is an integer with a class name, so _reload returns SLE_I with
// "Error". A virtual is checked only if it has a row here, so a new one needs its row added.
const SleVirtualRow sle_virtual_rows[] = {
	SLE_SCRIPT(_editor_can_reload_from_file, SLE_REQUIRED, SLE_B, {}, "", ""),
	SLE_SCRIPT(_placeholder_erased, SLE_OPTIONAL, SLE_NIL, { SLE_I }, "void", ""),
	SLE_SCRIPT(_can_instantiate, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_SCRIPT(_get_base_script, SLE_CONST_REQUIRED, SLE_O, {}, "Script", "Script"),
	SLE_SCRIPT(_get_global_name, SLE_CONST_REQUIRED, SLE_SN, {}, "", ""),
	SLE_SCRIPT(_inherits_script, SLE_CONST_REQUIRED, SLE_B, { SLE_O }, "Script", "Script"),
	SLE_SCRIPT(_get_instance_base_type, SLE_CONST_REQUIRED, SLE_SN, {}, "", ""),
	SLE_SCRIPT(_instance_create, SLE_CONST_REQUIRED, SLE_I, { SLE_O }, "void", "Object"),
	SLE_SCRIPT(_placeholder_instance_create, SLE_CONST_REQUIRED, SLE_I, { SLE_O }, "void", "Object"),
	SLE_SCRIPT(_instance_has, SLE_CONST_REQUIRED, SLE_B, { SLE_O }, "", "Object"),
	SLE_SCRIPT(_has_source_code, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_SCRIPT(_get_source_code, SLE_CONST_REQUIRED, SLE_S, {}, "", ""),
	SLE_SCRIPT(_set_source_code, SLE_REQUIRED, SLE_NIL, { SLE_S }, "", ""),
	SLE_SCRIPT(_reload, SLE_REQUIRED, SLE_I, { SLE_B }, "", "Error"),
	SLE_SCRIPT(_has_method, SLE_CONST_REQUIRED, SLE_B, { SLE_SN }, "", ""),
	SLE_SCRIPT(_has_static_method, SLE_CONST_REQUIRED, SLE_B, { SLE_SN }, "", ""),
	SLE_SCRIPT(_get_script_method_argument_count, SLE_CONST_OPTIONAL, SLE_VAR, { SLE_SN }, "", ""),
	SLE_SCRIPT(_get_method_info, SLE_CONST_REQUIRED, SLE_D, { SLE_SN }, "", ""),
	SLE_SCRIPT(_is_tool, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_SCRIPT(_is_valid, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_SCRIPT(_is_abstract, SLE_CONST_OPTIONAL, SLE_B, {}, "", ""),
	SLE_SCRIPT(_get_language, SLE_CONST_REQUIRED, SLE_O, {}, "", "ScriptLanguage"),
	SLE_SCRIPT(_has_script_signal, SLE_CONST_REQUIRED, SLE_B, { SLE_SN }, "", ""),
	SLE_SCRIPT(_get_script_signal_list, SLE_CONST_REQUIRED, SLE_A, {}, "Dictionary", ""),
	SLE_SCRIPT(_has_property_default_value, SLE_CONST_REQUIRED, SLE_B, { SLE_SN }, "", ""),
	SLE_SCRIPT(_get_property_default_value, SLE_CONST_REQUIRED, SLE_VAR, { SLE_SN }, "", ""),
	SLE_SCRIPT(_update_exports, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_SCRIPT(_get_script_method_list, SLE_CONST_REQUIRED, SLE_A, {}, "Dictionary", ""),
	SLE_SCRIPT(_get_script_property_list, SLE_CONST_REQUIRED, SLE_A, {}, "Dictionary", ""),
	SLE_SCRIPT(_get_member_line, SLE_CONST_REQUIRED, SLE_I, { SLE_SN }, "", ""),
	SLE_SCRIPT(_get_constants, SLE_CONST_REQUIRED, SLE_D, {}, "", ""),
	SLE_SCRIPT(_get_members, SLE_CONST_REQUIRED, SLE_A, {}, "StringName", ""),
	SLE_SCRIPT(_is_placeholder_fallback_enabled, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_SCRIPT(_get_rpc_config, SLE_CONST_REQUIRED, SLE_VAR, {}, "", ""),

	SLE_LANG(_get_name, SLE_CONST_REQUIRED, SLE_S, {}, "", ""),
	SLE_LANG(_init, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_get_type, SLE_CONST_REQUIRED, SLE_S, {}, "", ""),
	SLE_LANG(_get_extension, SLE_CONST_REQUIRED, SLE_S, {}, "", ""),
	SLE_LANG(_finish, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_get_reserved_words, SLE_CONST_REQUIRED, SLE_PSA, {}, "", ""),
	SLE_LANG(_is_control_flow_keyword, SLE_CONST_REQUIRED, SLE_B, { SLE_S }, "", ""),
	SLE_LANG(_get_comment_delimiters, SLE_CONST_REQUIRED, SLE_PSA, {}, "", ""),
	SLE_LANG(_get_doc_comment_delimiters, SLE_CONST_OPTIONAL, SLE_PSA, {}, "", ""),
	SLE_LANG(_get_string_delimiters, SLE_CONST_REQUIRED, SLE_PSA, {}, "", ""),
	SLE_LANG(_make_template, SLE_CONST_REQUIRED, SLE_O, { SLE_S, SLE_S, SLE_S }, "Script", "Script"),
	SLE_LANG(_get_built_in_templates, SLE_CONST_REQUIRED, SLE_A, { SLE_SN }, "Dictionary", ""),
	SLE_LANG(_is_using_templates, SLE_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_validate, SLE_CONST_REQUIRED, SLE_D, { SLE_S, SLE_S, SLE_B, SLE_B, SLE_B, SLE_B }, "", ""),
	SLE_LANG(_validate_path, SLE_CONST_REQUIRED, SLE_S, { SLE_S }, "", ""),
	SLE_LANG(_create_script, SLE_CONST_REQUIRED, SLE_O, {}, "", "Object"),
	SLE_LANG(_has_named_classes, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_supports_builtin_mode, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_supports_documentation, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_can_inherit_from_file, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_find_function, SLE_CONST_REQUIRED, SLE_I, { SLE_S, SLE_S }, "", ""),
	SLE_LANG(_make_function, SLE_CONST_REQUIRED, SLE_S, { SLE_S, SLE_S, SLE_PSA }, "", ""),
	SLE_LANG(_can_make_function, SLE_CONST_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_open_in_external_editor, SLE_REQUIRED, SLE_I, { SLE_O, SLE_I, SLE_I }, "Script", "Error|Script"),
	SLE_LANG(_overrides_external_editor, SLE_REQUIRED, SLE_B, {}, "", ""),
	SLE_LANG(_preferred_file_name_casing, SLE_CONST_OPTIONAL, SLE_I, {}, "", "ScriptLanguage.ScriptNameCasing"),
	SLE_LANG(_complete_code, SLE_CONST_REQUIRED, SLE_D, { SLE_S, SLE_S, SLE_O }, "", "Object"),
	SLE_LANG(_lookup_code, SLE_CONST_REQUIRED, SLE_D, { SLE_S, SLE_S, SLE_S, SLE_O }, "", "Object"),
	SLE_LANG(_auto_indent_code, SLE_CONST_REQUIRED, SLE_S, { SLE_S, SLE_I, SLE_I }, "", ""),
	SLE_LANG(_add_global_constant, SLE_REQUIRED, SLE_NIL, { SLE_SN, SLE_VAR }, "", ""),
	SLE_LANG(_add_named_global_constant, SLE_REQUIRED, SLE_NIL, { SLE_SN, SLE_VAR }, "", ""),
	SLE_LANG(_remove_named_global_constant, SLE_REQUIRED, SLE_NIL, { SLE_SN }, "", ""),
	SLE_LANG(_thread_enter, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_thread_exit, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_debug_get_error, SLE_CONST_REQUIRED, SLE_S, {}, "", ""),
	SLE_LANG(_debug_get_stack_level_count, SLE_CONST_REQUIRED, SLE_I, {}, "", ""),
	SLE_LANG(_debug_get_stack_level_line, SLE_CONST_REQUIRED, SLE_I, { SLE_I }, "", ""),
	SLE_LANG(_debug_get_stack_level_function, SLE_CONST_REQUIRED, SLE_S, { SLE_I }, "", ""),
	SLE_LANG(_debug_get_stack_level_source, SLE_CONST_REQUIRED, SLE_S, { SLE_I }, "", ""),
	SLE_LANG(_debug_get_stack_level_locals, SLE_REQUIRED, SLE_D, { SLE_I, SLE_I, SLE_I }, "", ""),
	SLE_LANG(_debug_get_stack_level_members, SLE_REQUIRED, SLE_D, { SLE_I, SLE_I, SLE_I }, "", ""),
	SLE_LANG(_debug_get_stack_level_instance, SLE_REQUIRED, SLE_I, { SLE_I }, "void", ""),
	SLE_LANG(_debug_get_globals, SLE_REQUIRED, SLE_D, { SLE_I, SLE_I }, "", ""),
	SLE_LANG(_debug_parse_stack_level_expression, SLE_REQUIRED, SLE_S, { SLE_I, SLE_S, SLE_I, SLE_I }, "", ""),
	SLE_LANG(_debug_get_current_stack_info, SLE_REQUIRED, SLE_A, {}, "Dictionary", ""),
	SLE_LANG(_reload_all_scripts, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_reload_scripts, SLE_REQUIRED, SLE_NIL, { SLE_A, SLE_B }, "", ""),
	SLE_LANG(_reload_tool_script, SLE_REQUIRED, SLE_NIL, { SLE_O, SLE_B }, "Script", "Script"),
	SLE_LANG(_get_recognized_extensions, SLE_CONST_REQUIRED, SLE_PSA, {}, "", ""),
	SLE_LANG(_get_public_functions, SLE_CONST_REQUIRED, SLE_A, {}, "Dictionary", ""),
	SLE_LANG(_get_public_constants, SLE_CONST_REQUIRED, SLE_D, {}, "", ""),
	SLE_LANG(_get_public_annotations, SLE_CONST_REQUIRED, SLE_A, {}, "Dictionary", ""),
	SLE_LANG(_profiling_start, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_profiling_stop, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_profiling_set_save_native_calls, SLE_REQUIRED, SLE_NIL, { SLE_B }, "", ""),
	SLE_LANG(_profiling_get_accumulated_data, SLE_REQUIRED, SLE_I, { SLE_I, SLE_I }, "ScriptLanguageExtensionProfilingInfo", ""),
	SLE_LANG(_profiling_get_frame_data, SLE_REQUIRED, SLE_I, { SLE_I, SLE_I }, "ScriptLanguageExtensionProfilingInfo", ""),
	SLE_LANG(_frame, SLE_REQUIRED, SLE_NIL, {}, "", ""),
	SLE_LANG(_handles_global_class_type, SLE_CONST_REQUIRED, SLE_B, { SLE_S }, "", ""),
	SLE_LANG(_get_global_class_name, SLE_CONST_REQUIRED, SLE_D, { SLE_S }, "", ""),
};

#undef SLE_SCRIPT
#undef SLE_LANG

// A plain int (no hint, no class) is the 32-bit integer, metadata 3; everything else 0.
int32_t sle_expected_metadata(const PropertyInfo &p_info) {
	// All three conditions count. _find_function returns a bare integer and gets 3; _reload
	// returns an integer with the class "Error" and gets 0, and so does a pointer such as the
	// result of _instance_create, because of its "void" hint.
	return p_info.type == Variant::INT && p_info.hint == PROPERTY_HINT_NONE && p_info.class_name == StringName() ? 3 : 0;
}

// Appends one text to a "|"-separated list and ignores empty ones, so a virtual without hints or
// classes ends with "" as its row says.
void sle_join(std::string &r_joined, const String &p_text) {
	if (p_text.is_empty()) {
		return;
	}
	// The separator goes in front of a text only when something is already there: "" and "Error"
	// give "Error", then "Script" gives "Error|Script".
	r_joined += (r_joined.empty() ? "" : "|") + utf8_of(p_text);
}

} // namespace

// Reads the description of each row and compares it field by field. The name is compared too,
// which catches a description that carries the name of another virtual.
TEST(ScriptLanguageExtension, VirtualDescriptionsMatchTheirDeclarations) {
	for (const SleVirtualRow &row : sle_virtual_rows) {
		// The checks below run once per row at the same place in the code, so the trace is what
		// tells which virtual failed.
		SCOPED_TRACE(row.name);
		const MethodInfo info = row.describe();
		EXPECT_EQ(utf8_of(info.name), row.name);
		EXPECT_EQ(info.flags, row.flags);
		// The table's SLE_VAR is the nil type marked as "any value".
		const auto type_of = [](const PropertyInfo &p_info) {
			// Void and "any value" share the nil type and differ in this usage flag alone. Without
			// the mapping, _update_exports, which returns nothing, and _get_rpc_config, which
			// returns a Variant, would look the same.
			return p_info.type == Variant::NIL && (p_info.usage & PROPERTY_USAGE_NIL_IS_VARIANT) ? SLE_VAR : p_info.type;
		};
		EXPECT_EQ(type_of(info.return_value), row.result);
		// The expectation is derived from the described result itself, so the table needs no
		// metadata column.
		EXPECT_EQ(info.return_metadata, sle_expected_metadata(info.return_value));
		std::vector<Variant::Type> types;
		for (const PropertyInfo &argument : info.arguments) {
			types.push_back(type_of(argument));
		}
		EXPECT_EQ(types, row.arguments);
		// Stops the test if the lists differ in length, because the loop below indexes both with
		// the same counter.
		ASSERT_EQ(info.argument_metadata.size(), info.arguments.size());
		std::string hints;
		std::string classes;
		// The result goes in before the arguments, the order in which the table writes its joined
		// texts.
		sle_join(hints, info.return_value.hint_string);
		sle_join(classes, info.return_value.class_name);
		for (int i = 0; i < info.arguments.size(); i++) {
			EXPECT_EQ(info.argument_metadata[i], sle_expected_metadata(info.arguments[i])) << "argument " << i;
			sle_join(hints, info.arguments[i].hint_string);
			sle_join(classes, info.arguments[i].class_name);
		}
		EXPECT_EQ(hints, row.hints);
		EXPECT_EQ(classes, row.classes);
		// None of these virtuals has default arguments, which is also why the default count is 0
		// in the word lists of the hash tests.
		EXPECT_TRUE(info.default_arguments.is_empty());
	}
}

namespace {

// The compatibility hash worked out step by step from a virtual's shape: MurmurHash3 (x86,
// 32-bit) blocks from the seed 0x7F07C65 over the words given, then the final mix.
uint32_t sle_hash_words(const std::vector<uint32_t> &p_words) {
	uint32_t h = 0x7F07C65;
	for (uint32_t word : p_words) {
		h = murmur3_step32(word, h);
	}
	return murmur3_finalize32(h);
}

} // namespace

// Compares the hash computed by MethodInfo with one built from hand-written words. An extension is
// looked up by this number, so a change in it would stop extensions built against the old value
// from being matched.
TEST(ScriptLanguageExtension, CompatibilityHashesFollowFromTheShapes) {
	struct Case {
		const char *name;
		// A copy of the description, taken when the table is built, so the loop needs no pointer
		// to the getter.
		MethodInfo info;
		// Has a result, argument count, result type (and class-name hash), each argument's
		// type (and class-name hash), default count, const, vararg.
		std::vector<uint32_t> words;
	};
	// The rows cover the shapes that change the word list. A class name adds a word after its
	// type, for a result (_reload) as for an argument (_inherits_script). Without a result the
	// type word is missing too, so _placeholder_erased starts 0, 1, INT. A Variant result does
	// count: _get_rpc_config has 1, 0, NIL. Hints add nothing, as the "void" of
	// _placeholder_erased shows, and neither does being required or optional.
	const Case cases[] = {
		{ "_get_name", ScriptLanguageExtension::_nmvirtual__get_name_get_method_info(), { 1, 0, Variant::STRING, 0, 1, 0 } },
		{ "_inherits_script", ScriptExtension::_nmvirtual__inherits_script_get_method_info(),
			{ 1, 1, Variant::BOOL, Variant::OBJECT, StringName("Script").hash(), 0, 1, 0 } },
		{ "_reload", ScriptExtension::_nmvirtual__reload_get_method_info(),
			{ 1, 1, Variant::INT, StringName("Error").hash(), Variant::BOOL, 0, 0, 0 } },
		{ "_placeholder_erased", ScriptExtension::_nmvirtual__placeholder_erased_get_method_info(), { 0, 1, Variant::INT, 0, 0, 0 } },
		{ "_get_rpc_config", ScriptExtension::_nmvirtual__get_rpc_config_get_method_info(), { 1, 0, Variant::NIL, 0, 1, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.info.get_compatibility_hash(), sle_hash_words(c.words));
	}
}

namespace {

// What the extension double saw: the name and hash of each lookup, and each call.
struct SleExtensionLog {
	// Kept in order of arrival, so comparing the whole list also proves that no further lookup
	// took place.
	std::vector<std::pair<std::string, uint32_t>> lookups;
	// Holds the names of virtuals that were really run; a lookup that found nothing leaves no
	// entry here.
	std::vector<std::string> calls;
};
// Global because the extension callbacks are plain function pointers and cannot capture a test's
// locals.
SleExtensionLog sle_extension_log;

// Assigns to the slot instead of constructing in it, so the caller must pass a String that already
// exists.
void sle_ext_get_name(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *, NMExtensionTypePtr r_ret) {
	sle_extension_log.calls.push_back("_get_name");
	*static_cast<String *>(r_ret) = "Extended";
}

// Encodes both lengths in one number so that swapped or lost arguments show: "abc" and "12345"
// give 3 * 100 + 5 = 305.
void sle_ext_find_function(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	sle_extension_log.calls.push_back("_find_function");
	// Strings arrive as copies; the int result slot is 64 bits wide.
	*static_cast<int64_t *>(r_ret) = static_cast<const String *>(p_args[0])->length() * 100 + static_cast<const String *>(p_args[1])->length();
}

// Fills at most two records and returns how many it filled. A capacity of 3 gives 2 and leaves the
// third untouched; a capacity of 1 would give 1.
void sle_ext_accumulated(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	sle_extension_log.calls.push_back("_profiling_get_accumulated_data");
	// The records' address travels in a pointer slot; the capacity as a 64-bit integer.
	ScriptLanguage::ProfilingInfo *records = *static_cast<ScriptLanguage::ProfilingInfo *const *>(p_args[0]);
	// Read with the full 64-bit width of the slot. The loop below is bounded by it, so nothing is
	// written past the caller's array.
	const int64_t capacity = *static_cast<const int64_t *>(p_args[1]);
	for (int64_t i = 0; i < capacity && i < 2; i++) {
		records[i].call_count = uint64_t(i + 1);
	}
	*static_cast<int64_t *>(r_ret) = capacity < 2 ? capacity : 2;
}

// Maps a name to its callback. The hash is recorded but not checked here; the tests compare it
// afterwards with the one worked out from the shape.
NMExtensionClassCallVirtual sle_ext_lookup(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	const std::string name = utf8_of(*static_cast<const StringName *>(p_name));
	// Logged before the name is matched, so lookups that end in nullptr are recorded as well.
	sle_extension_log.lookups.emplace_back(name, p_hash);
	if (name == "_get_name") {
		return &sle_ext_get_name;
	}
	if (name == "_find_function") {
		return &sle_ext_find_function;
	}
	if (name == "_profiling_get_accumulated_data") {
		return &sle_ext_accumulated;
	}
	// Null means that the extension does not implement the virtual. This is how the tests get a
	// missing required virtual such as _get_extension.
	return nullptr;
}

// Both classes as core start-up registers them: virtual classes.
void sle_register_classes() {
	// The initialiser of a function-local static runs once per process, so each fixture and test
	// can call this function without registering the classes again.
	static const bool registered = [] {
		ClassDB::register_class<ScriptExtension>(true);
		ClassDB::register_class<ScriptLanguageExtension>(true);
		return true;
	}();
	(void)registered;
}

// A language object, plain or made from an extension class, and a script instance double to
// attach to it.
class ScriptLanguageExtensionTest : public ::testing::Test {
protected:
	// The language is given a pointer to this record, so it has to outlive the attachment. As a
	// fixture member it is destroyed after TearDown, when the language is already gone.
	ObjectNMExtension record;
	ScriptLanguageExtension *language = nullptr;

	// Registers the classes before the first object is made and replaces the log, so that entries
	// of an earlier test cannot reach the comparisons. The record is only prepared here; a test
	// that wants the extension calls attach_extension().
	void SetUp() override {
		sle_register_classes();
		sle_extension_log = SleExtensionLog();
		record.class_name = "ToyLanguage";
		record.parent_class_name = "ScriptLanguageExtension";
		record.virtual_lookup_by_hash = &sle_ext_lookup;
		language = memnew(ScriptLanguageExtension);
	}
	void TearDown() override {
		// Detached first, so that the language is destroyed as a plain object. For a test that
		// attached no extension this changes nothing.
		language->_set_extension(nullptr, nullptr);
		memdelete(language);
	}
	// The record also serves as the instance pointer. The callbacks ignore that argument, so its
	// value has no effect on the results.
	void attach_extension() { language->_set_extension(&record, &record); }
	// Returns the double so that a test can fill its method table; a name without an entry counts
	// as not implemented. Handlers often capture locals of the test by reference, so they may run
	// only while the test body does.
	MethodTableScript *attach_script() {
		MethodTableScript *script = memnew(MethodTableScript);
		language->set_script_instance(script);
		return script;
	}
};

} // namespace

// Follows a call all the way to the extension and back, for a string result, for two string
// arguments and for a pointer with a capacity.
TEST_F(ScriptLanguageExtensionTest, TheExtensionAnswersThroughTheHashOfEachDescription) {
	attach_extension();
	EXPECT_EQ(language->get_name(), "Extended");
	EXPECT_EQ(language->find_function("abc", "12345"), 305);
	ScriptLanguage::ProfilingInfo records[3];
	EXPECT_EQ(language->profiling_get_accumulated_data(records, 3), 2);
	EXPECT_EQ(records[0].call_count, 1u);
	EXPECT_EQ(records[1].call_count, 2u);
	EXPECT_EQ(records[2].call_count, 0u);
	// Repeats the first call on purpose: the log must then hold four calls but three lookups,
	// which shows that the callback found the first time is kept.
	EXPECT_EQ(language->get_name(), "Extended");

	// One lookup per virtual, each with the hash of its shape.
	const std::vector<std::pair<std::string, uint32_t>> expected = {
		{ "_get_name", sle_hash_words({ 1, 0, Variant::STRING, 0, 1, 0 }) },
		{ "_find_function", sle_hash_words({ 1, 2, Variant::INT, Variant::STRING, Variant::STRING, 0, 1, 0 }) },
		{ "_profiling_get_accumulated_data", sle_hash_words({ 1, 2, Variant::INT, Variant::INT, Variant::INT, 0, 0, 0 }) },
	};
	// None of the three rows has a class name or a hint word. The record pointer of the profiling
	// call is hashed as a bare INT, like the capacity that follows it.
	EXPECT_EQ(sle_extension_log.lookups, expected);
	EXPECT_EQ(sle_extension_log.calls, std::vector<std::string>({ "_get_name", "_find_function", "_profiling_get_accumulated_data", "_get_name" }));
}

// The choice between script and extension is made per virtual, not per object: with both attached,
// the script answers what it implements and the extension answers the rest.
TEST_F(ScriptLanguageExtensionTest, AScriptAnswersBeforeTheExtension) {
	attach_extension();
	MethodTableScript *script = attach_script();
	script->methods["_get_name"] = [](const Variant **, int) { return Variant(String("Scripted")); };
	int64_t records_address = 0;
	script->methods["_profiling_get_frame_data"] = [&](const Variant **p_args, int p_count) {
		EXPECT_EQ(p_count, 2);
		// A script cannot receive a raw pointer, so the address of the records arrives as an
		// integer. It is stored here and compared with the array after the call.
		records_address = p_args[0]->operator int64_t();
		// Returns the capacity less one, so a result of 3 for a capacity of 4 proves that the
		// second argument arrived and that the result came back.
		return Variant(p_args[1]->operator int64_t() - 1);
	};
	// Converted to the base pointer before it becomes an integer. The language reads the integer
	// back as a ScriptInstance pointer, and a derived pointer need not have the same address.
	ScriptInstance *stack_instance = script;
	script->methods["_debug_get_stack_level_instance"] = [&](const Variant **, int) { return Variant(int64_t(uintptr_t(stack_instance))); };

	EXPECT_EQ(language->get_name(), "Scripted");
	ScriptLanguage::ProfilingInfo records[4];
	EXPECT_EQ(language->profiling_get_frame_data(records, 4), 3);
	EXPECT_EQ(records_address, int64_t(uintptr_t(records)));
	EXPECT_EQ(language->debug_get_stack_level_instance(0), stack_instance);
	// The script lacks "_find_function": the extension answers.
	EXPECT_EQ(language->find_function("a", "b"), 101);
	// The extension implements _get_name too, so its absence from the log shows that the script's
	// answer ended the search.
	EXPECT_EQ(sle_extension_log.calls, std::vector<std::string>({ "_find_function" }));
}

// A missing required virtual yields an empty result and one report; a missing optional one yields
// its default without any report.
TEST_F(ScriptLanguageExtensionTest, MissingRequiredVirtualsAreReportedOnceOptionalOnesNever) {
	// The flag belongs to the virtual and not to an object, so an earlier call in the same process
	// may have set it. Without the reset the first report could be missing, depending on the order
	// of the tests.
	ScriptLanguageExtension::_nmvirtual__get_extension_statics().warned = false;
	attach_extension();
	ErrorCapture ec;
	EXPECT_EQ(language->get_extension(), "");
	ASSERT_EQ(ec.count(), 1u);
	// Named after the object's own (extension) class.
	EXPECT_EQ(ec.last().error, "Required virtual method ToyLanguage::_get_extension must be overridden before calling.");
	EXPECT_EQ(ec.last().function, "_nmvirtual__get_extension_call");
	EXPECT_EQ(language->get_extension(), "");
	// A second object, with neither script nor extension, gets the same empty answer and adds no
	// report, which shows that the flag is shared between objects.
	ScriptLanguageExtension *other = memnew(ScriptLanguageExtension);
	EXPECT_EQ(other->get_extension(), "");
	memdelete(other);
	EXPECT_EQ(ec.count(), 1u);

	// The defaults of these two are an empty list and the snake case value. The count checked
	// afterwards is still 1, the report from above.
	EXPECT_TRUE(language->get_doc_comment_delimiters().is_empty());
	EXPECT_EQ(language->preferred_file_name_casing(), ScriptLanguage::SCRIPT_NAME_CASING_SNAKE_CASE);
	EXPECT_EQ(ec.count(), 1u);
}

// Looks up sample constants by name and checks value and enumeration, then checks that the
// virtuals themselves were not registered.
TEST_F(ScriptLanguageExtensionTest, RegistrationFilesOnlyTheEnumerationConstants) {
	struct Case {
		const char *constant;
		const char *enumeration;
		int64_t value;
	};
	// The samples take in both ends of LookupResultType, from 0 to the closing MAX, which is one
	// more than the last value: 10 then 11, and likewise 9 then 10 for CodeCompletionKind.
	// Inserting a constant in between therefore shows up here.
	const Case cases[] = {
		{ "LOOKUP_RESULT_SCRIPT_LOCATION", "LookupResultType", 0 },
		{ "LOOKUP_RESULT_LOCAL_VARIABLE", "LookupResultType", 10 },
		{ "LOOKUP_RESULT_MAX", "LookupResultType", 11 },
		{ "LOCATION_PARENT_MASK", "CodeCompletionLocation", 256 },
		{ "LOCATION_OTHER", "CodeCompletionLocation", 1024 },
		{ "CODE_COMPLETION_KIND_PLAIN_TEXT", "CodeCompletionKind", 9 },
		{ "CODE_COMPLETION_KIND_MAX", "CodeCompletionKind", 10 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.constant);
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("ScriptLanguageExtension", c.constant, &found), c.value);
		// Needed besides the value, because the first row expects 0 and that number alone would
		// not prove that the constant exists.
		EXPECT_TRUE(found);
		EXPECT_EQ(utf8_of(ClassDB::get_integer_constant_enum("ScriptLanguageExtension", c.constant, true)), c.enumeration);
	}
	// No method and no virtual is known to the registry: extensions match virtuals by hash.
	EXPECT_FALSE(ClassDB::has_method("ScriptLanguageExtension", "_get_name"));
	EXPECT_FALSE(ClassDB::has_method("ScriptExtension", "_can_instantiate"));
	EXPECT_TRUE(ClassDB::get_virtual_method_compatibility_hashes("ScriptExtension", "_can_instantiate").is_empty());
	EXPECT_EQ(ClassDB::get_parent_class("ScriptExtension"), StringName("Script"));
	EXPECT_EQ(ClassDB::get_parent_class("ScriptLanguageExtension"), StringName("ScriptLanguage"));
}

namespace {

// Builds the answers the script double gives. Keys are stored as String, and a key given twice
// keeps its last value.
Dictionary sle_dict(std::initializer_list<std::pair<const char *, Variant>> p_entries) {
	Dictionary d;
	for (const auto &entry : p_entries) {
		d[String(entry.first)] = entry.second;
	}
	return d;
}

// Accepts values of mixed types in the order given, so a malformed entry can be placed between
// good ones.
Array sle_array(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &value : p_values) {
		a.push_back(value);
	}
	return a;
}

// Puts the reporting function in front of each error, in order of arrival. The texts quote the
// failed condition as it is written in the source, so renaming a variable there changes the
// strings these tests expect.
std::vector<std::string> sle_errors_of(const ErrorCapture &p_capture) {
	std::vector<std::string> errors;
	for (const ErrorCapture::Report &report : p_capture.reports()) {
		errors.push_back(report.function + ": " + report.error);
	}
	return errors;
}

} // namespace

// Errors and warnings that lack a needed key are skipped with a report, while the entries around
// them are kept.
TEST_F(ScriptLanguageExtensionTest, ValidationReadsOnlyWellFormedEntries) {
	MethodTableScript *script = attach_script();
	std::vector<bool> flags;
	Dictionary answer;
	// Captures the answer by reference, so assigning a new dictionary between calls changes the
	// next reply without replacing the handler.
	script->methods["_validate"] = [&](const Variant **p_args, int p_count) {
		flags.clear();
		// Arguments 0 and 1 are strings; the four booleans from index 2 on tell the script which
		// results the caller asked for.
		for (int i = 2; i < p_count; i++) {
			flags.push_back(p_args[i]->operator bool());
		}
		return Variant(answer);
	};

	// Without "valid" nothing is read, not even the errors.
	answer = sle_dict({ { "errors", sle_array({ sle_dict({ { "line", 1 }, { "column", 2 }, { "message", "m" } }) }) } });
	List<ScriptLanguage::ScriptError> errors;
	EXPECT_FALSE(language->validate("code", "res://a", nullptr, &errors, nullptr, nullptr));
	// One flag for each output pointer, in the order functions, errors, warnings, safe lines. Only
	// the error list was passed, so only the second flag is true.
	EXPECT_EQ(flags, std::vector<bool>({ false, true, false, false }));
	EXPECT_TRUE(errors.is_empty());

	// Of the three errors the second has no column, and of the two warnings the second has no
	// string code. A missing path is allowed, as the first error shows.
	answer = sle_dict({
		{ "valid", true },
		{ "functions", Vector<String>({ "f", "g" }) },
		{ "errors", sle_array({ sle_dict({ { "line", 3 }, { "column", 4 }, { "message", "bad" } }), sle_dict({ { "line", 5 }, { "message", "no column" } }), sle_dict({ { "path", "res://b" }, { "line", 6 }, { "column", 7 }, { "message", "other file" } }) }) },
		{ "warnings", sle_array({ sle_dict({ { "start_line", 1 }, { "end_line", 2 }, { "code", 9 }, { "string_code", "UNUSED" }, { "message", "w" } }), sle_dict({ { "start_line", 1 }, { "end_line", 2 }, { "code", 9 }, { "message", "no string code" } }) }) },
		{ "safe_lines", PackedInt32Array({ 4, 8 }) },
	});
	List<String> functions;
	List<ScriptLanguage::Warning> warnings;
	HashSet<int> safe_lines;
	ErrorCapture ec;
	EXPECT_TRUE(language->validate("code", "res://a", &functions, &errors, &warnings, &safe_lines));
	EXPECT_EQ(flags, std::vector<bool>({ true, true, true, true }));
	// The errors are read before the warnings, so the reports come in that order.
	EXPECT_EQ(sle_errors_of(ec), std::vector<std::string>({ "validate: Condition \"!err.has(\"column\")\" is true. Continuing.", "validate: Condition \"!warn.has(\"string_code\")\" is true. Continuing." }));
	EXPECT_EQ(functions.size(), 2);
	// The list is the one from the first call, which left it empty, so both entries come from this
	// answer.
	ASSERT_EQ(errors.size(), 2);
	// An error without a path keeps an empty one; it is not given the path passed to validate().
	EXPECT_EQ(utf8_of(errors.front()->get().path), "");
	EXPECT_EQ(errors.front()->get().line, 3);
	EXPECT_EQ(errors.front()->get().column, 4);
	EXPECT_EQ(utf8_of(errors.back()->get().path), "res://b");
	ASSERT_EQ(warnings.size(), 1);
	EXPECT_EQ(utf8_of(warnings.front()->get().string_code), "UNUSED");
	EXPECT_EQ(warnings.front()->get().code, 9);
	EXPECT_TRUE(safe_lines.has(4) && safe_lines.has(8));
	EXPECT_EQ(safe_lines.size(), 2u);
}

// Covers three outcomes of complete_code(): no result at all, options read but a later key
// missing, and a complete answer.
TEST_F(ScriptLanguageExtensionTest, CompletionKeepsEvenMatchListsAndNeedsForceAndCallHint) {
	MethodTableScript *script = attach_script();
	Dictionary answer;
	script->methods["_complete_code"] = [&](const Variant **, int) { return Variant(answer); };
	// Builds an option with the keys that are expected, and adds "matches" only when a value is
	// given, so that its absence can be tested as well.
	const auto option = [](const char *p_display, const Variant &p_matches) {
		Dictionary op = sle_dict({ { "kind", ScriptLanguage::CODE_COMPLETION_KIND_FUNCTION }, { "display", p_display }, { "insert_text", String(p_display) + "()" }, { "font_color", Color(1, 0, 0) }, { "icon", Variant() }, { "default_value", 5 }, { "location", 0 } });
		if (p_matches.get_type() != Variant::NIL) {
			op["matches"] = p_matches;
		}
		return op;
	};
	// The other options carry an icon key with a nil value and are accepted, so it is the presence
	// of the key that counts. Here the key itself is removed.
	Dictionary without_icon = option("no_icon", Variant());
	without_icon.erase("icon");

	// No "result": unavailable at once, silently.
	answer = sle_dict({ { "options", sle_array({ option("a", Variant()) }) } });
	List<ScriptLanguage::CodeCompletionOption> options;
	bool force = false;
	String hint = "untouched";
	ErrorCapture ec;
	// The option in this answer is well formed and still not added, because the missing "result"
	// ends the call before the options are read.
	EXPECT_EQ(language->complete_code("", "", nullptr, &options, force, hint), ERR_UNAVAILABLE);
	EXPECT_TRUE(options.is_empty());
	EXPECT_TRUE(ec.empty());

	// A match list is a flat run of pairs, so {3, 4, 10, 2} becomes (3, 4) and (10, 2). The list
	// of three cannot be paired, and its whole option is dropped.
	answer = sle_dict({ { "result", OK }, { "options", sle_array({ option("even", PackedInt32Array({ 3, 4, 10, 2 })), option("odd", PackedInt32Array({ 3, 4, 10 })), without_icon, option("plain", Variant()) }) } });
	// The options are stored before "force" is checked. The call therefore fails, yet two options
	// have been added, while force and hint keep the caller's values.
	EXPECT_EQ(language->complete_code("", "", nullptr, &options, force, hint), ERR_UNAVAILABLE);
	EXPECT_EQ(sle_errors_of(ec), std::vector<std::string>({
									 "complete_code: Condition \"matches.size() & 1\" is true. Continuing.",
									 "complete_code: Condition \"!op.has(\"icon\")\" is true. Continuing.",
									 "complete_code: Condition \"!ret.has(\"force\")\" is true. Returning: ERR_UNAVAILABLE",
								 }));
	ASSERT_EQ(options.size(), 2);
	const ScriptLanguage::CodeCompletionOption &even = options.front()->get();
	EXPECT_EQ(utf8_of(even.insert_text), "even()");
	EXPECT_EQ(even.kind, ScriptLanguage::CODE_COMPLETION_KIND_FUNCTION);
	EXPECT_EQ(even.location, 0);
	ASSERT_EQ(even.matches.size(), 2);
	EXPECT_EQ(even.matches[0].first, 3);
	EXPECT_EQ(even.matches[0].second, 4);
	EXPECT_EQ(even.matches[1].first, 10);
	EXPECT_EQ(even.matches[1].second, 2);
	// An option without the "matches" key is valid and simply has no matches, unlike one whose
	// list has an odd length.
	EXPECT_TRUE(options.back()->get().matches.is_empty());
	EXPECT_FALSE(force);
	EXPECT_EQ(utf8_of(hint), "untouched");

	answer = sle_dict({ { "result", ERR_PARSE_ERROR }, { "force", true }, { "call_hint", "f(a)" } });
	ec.clear();
	// The error code in "result" is passed on to the caller, and force and hint are filled all the
	// same. The answer has no "options", which is accepted without a report.
	EXPECT_EQ(language->complete_code("", "", nullptr, &options, force, hint), ERR_PARSE_ERROR);
	EXPECT_TRUE(force);
	EXPECT_EQ(utf8_of(hint), "f(a)");
	EXPECT_TRUE(ec.empty());
}

// The result starts with leftover values, so the test can tell a field that was reset to its
// default from one that was not touched.
TEST_F(ScriptLanguageExtensionTest, LookupFillsDefaultsForAbsentKeys) {
	MethodTableScript *script = attach_script();
	Dictionary answer;
	script->methods["_lookup_code"] = [&](const Variant **p_args, int p_count) {
		EXPECT_EQ(p_count, 4);
		EXPECT_EQ(utf8_of(p_args[1]->operator String()), "sym");
		return Variant(answer);
	};
	ScriptLanguage::CodeLookupResult result;
	result.class_name = "stale";
	result.location = 7;

	answer = sle_dict({ { "result", OK } });
	{
		ErrorCapture ec;
		// "type" is needed as much as "result". Without it the call stops before it writes, so the
		// stale class name is still there.
		EXPECT_EQ(language->lookup_code("", "sym", "", nullptr, result), ERR_UNAVAILABLE);
		EXPECT_EQ(sle_errors_of(ec), std::vector<std::string>({ "lookup_code: Condition \"!ret.has(\"type\")\" is true. Returning: ERR_UNAVAILABLE" }));
		EXPECT_EQ(utf8_of(result.class_name), "stale");
	}

	answer = sle_dict({ { "result", OK }, { "type", 2 } });
	// With both keys present, each absent one gets its default: the class name becomes empty, the
	// script null, and the location changes from 7 to -1.
	EXPECT_EQ(language->lookup_code("", "sym", "", nullptr, result), OK);
	EXPECT_EQ(result.type, ScriptLanguage::LOOKUP_RESULT_CLASS_CONSTANT);
	EXPECT_EQ(utf8_of(result.class_name), "");
	EXPECT_FALSE(result.is_deprecated);
	EXPECT_TRUE(result.script.is_null());
	EXPECT_EQ(result.location, -1);

	answer = sle_dict({ { "result", ERR_CANT_RESOLVE }, { "type", 4 }, { "class_name", "Node" }, { "is_bitfield", true }, { "value", 12 }, { "location", 30 } });
	// An error code in "result" does not stop the reading, and the fields are filled as well. The
	// integer 12 given as value arrives as the text "12".
	EXPECT_EQ(language->lookup_code("", "sym", "", nullptr, result), ERR_CANT_RESOLVE);
	EXPECT_EQ(utf8_of(result.class_name), "Node");
	EXPECT_TRUE(result.is_bitfield);
	EXPECT_EQ(utf8_of(result.value), "12");
	EXPECT_EQ(result.location, 30);
}

// Applies the same rule to three methods with different containers: a vector of templates, a
// vector of stack entries and a list of constants. Each answer has one incomplete entry, placed in
// the middle or at the end.
TEST_F(ScriptLanguageExtensionTest, ListsDropMalformedEntriesAndKeepTheRest) {
	MethodTableScript *script = attach_script();
	const auto template_entry = [](const char *p_name) {
		return sle_dict({ { "inherit", "Node" }, { "name", p_name }, { "description", "d" }, { "content", "c" }, { "id", 4 }, { "origin", 1 } });
	};
	Dictionary no_origin = template_entry("second");
	no_origin.erase("origin");
	script->methods["_get_built_in_templates"] = [&](const Variant **, int) { return Variant(sle_array({ template_entry("first"), no_origin, template_entry("third") })); };
	script->methods["_debug_get_current_stack_info"] = [](const Variant **, int) {
		return Variant(sle_array({ sle_dict({ { "file", "res://a" }, { "func", "f" }, { "line", 3 } }), sle_dict({ { "file", "res://b" }, { "line", 4 } }) }));
	};
	// The constants come as a dictionary whose keys are not used as names: the keys are 0 to 2,
	// and the names are read from the entries.
	script->methods["_get_public_constants"] = [](const Variant **, int) {
		Dictionary constants;
		constants[0] = sle_dict({ { "name", "PI" }, { "value", 3.5 } });
		constants[1] = sle_dict({ { "name", "NO_VALUE" } });
		constants[2] = sle_dict({ { "name", "TAU" }, { "value", 7 } });
		return Variant(constants);
	};

	ErrorCapture ec;
	const Vector<ScriptLanguage::BuiltInTemplate> templates = language->get_built_in_templates("Node");
	// The third entry moves up to index 1. Dropping an entry leaves no hole, so positions in the
	// result need not match those in the answer.
	ASSERT_EQ(templates.size(), 2);
	EXPECT_EQ(utf8_of(templates[0].name), "first");
	EXPECT_EQ(utf8_of(templates[1].name), "third");
	EXPECT_EQ(templates[1].id, 4);
	const Vector<ScriptLanguage::StackInfo> stack = language->debug_get_current_stack_info();
	ASSERT_EQ(stack.size(), 1);
	EXPECT_EQ(utf8_of(stack[0].func), "f");
	EXPECT_EQ(stack[0].line, 3);
	List<Pair<String, Variant>> constants;
	language->get_public_constants(&constants);
	ASSERT_EQ(constants.size(), 2);
	EXPECT_EQ(utf8_of(constants.front()->get().first), "PI");
	EXPECT_EQ(utf8_of(constants.back()->get().first), "TAU");
	EXPECT_EQ(sle_errors_of(ec), std::vector<std::string>({
									 "get_built_in_templates: Condition \"!d.has(\"origin\")\" is true. Continuing.",
									 "debug_get_current_stack_info: Condition \"!d.has(\"func\")\" is true. Continuing.",
									 "get_public_constants: Condition \"!d.has(\"value\")\" is true. Continuing.",
								 }));
}

// An object that is no Script must come back as null instead of being passed on under the wrong
// type.
TEST_F(ScriptLanguageExtensionTest, ScriptResultsOfTheWrongClassBecomeNull) {
	MethodTableScript *script = attach_script();
	// A live object of a class outside Script. The handlers give out its plain pointer, and this
	// reference keeps it alive during the calls.
	Ref<RefCounted> not_a_script;
	not_a_script.instantiate();
	script->methods["_create_script"] = [&](const Variant **, int) { return Variant(static_cast<Object *>(not_a_script.ptr())); };
	script->methods["_make_template"] = [&](const Variant **, int) { return Variant(static_cast<Object *>(not_a_script.ptr())); };
	script->methods["_get_global_class_name"] = [](const Variant **, int) {
		return Variant(sle_dict({ { "name", "Player" }, { "base_type", "Node2D" }, { "is_tool", true } }));
	};
	EXPECT_EQ(language->create_script(), nullptr);
	EXPECT_TRUE(language->make_template("", "A", "Node").is_null());
	String base = "unset";
	String icon = "unset";
	bool is_abstract = true;
	bool is_tool = false;
	// The answer lacks the icon and the abstract flag, so these two outputs keep the values set
	// above, while the base type and the tool flag are overwritten.
	EXPECT_EQ(utf8_of(language->get_global_class_name("res://p", &base, &icon, &is_abstract, &is_tool)), "Player");
	EXPECT_EQ(utf8_of(base), "Node2D");
	EXPECT_EQ(utf8_of(icon), "unset");
	EXPECT_TRUE(is_abstract);
	EXPECT_TRUE(is_tool);
}

namespace {

// A ScriptExtension with a script instance double attached to it.
class ScriptExtensionTest : public ::testing::Test {
protected:
	// Holds the reference that keeps the script alive; dropping it with the fixture destroys the
	// script, so no TearDown is needed.
	Ref<ScriptExtension> script;
	// A borrowed pointer for filling the method table. It can be used as long as the script above
	// holds the double.
	MethodTableScript *instance = nullptr;

	void SetUp() override {
		sle_register_classes();
		script.instantiate();
		instance = memnew(MethodTableScript);
		script->set_script_instance(instance);
	}
};

} // namespace

// Goes through the conversions of the script class: names, booleans, objects, instance pointers,
// and containers that are added to.
TEST_F(ScriptExtensionTest, OperationsForwardArgumentsAndConvertResults) {
	instance->methods["_get_member_line"] = [](const Variant **p_args, int) { return Variant(utf8_of(p_args[0]->operator StringName()) == "speed" ? 12 : -1); };
	instance->methods["_reload"] = [](const Variant **p_args, int) { return Variant(p_args[0]->operator bool() ? ERR_BUSY : OK); };
	Object *owner = memnew(Object);
	int64_t seen_owner = 0;
	instance->methods["_instance_has"] = [&](const Variant **p_args, int) {
		// Compares the pointer inside the handler and stores the outcome as a number, so that
		// identity is checked and not merely that some object arrived.
		seen_owner = int64_t(p_args[0]->operator Object *() == owner);
		return Variant(true);
	};
	// Lives on the stack and must not be deleted by the receiver. instance_create() only has to
	// hand its address back, turned from pointer to integer and back again.
	MethodTableScript made;
	instance->methods["_instance_create"] = [&](const Variant **, int) { return Variant(int64_t(uintptr_t(static_cast<ScriptInstance *>(&made)))); };
	instance->methods["_get_constants"] = [](const Variant **, int) { return Variant(sle_dict({ { "A", 1 }, { "B", "two" } })); };
	instance->methods["_get_members"] = [](const Variant **, int) { return Variant(sle_array({ StringName("x"), StringName("y") })); };
	instance->methods["_get_script_property_list"] = [](const Variant **, int) {
		return Variant(sle_array({ sle_dict({ { "name", "speed" }, { "type", Variant::FLOAT } }) }));
	};

	EXPECT_EQ(script->get_member_line("speed"), 12);
	EXPECT_EQ(script->get_member_line("other"), -1);
	EXPECT_EQ(script->reload(true), ERR_BUSY);
	EXPECT_EQ(script->reload(false), OK);
	EXPECT_TRUE(script->instance_has(owner));
	EXPECT_EQ(seen_owner, 1);
	EXPECT_EQ(script->instance_create(owner), &made);
	HashMap<StringName, Variant> constants;
	// An entry made beforehand shows that get_constants() adds to the map: one kept and two new
	// make three.
	constants.insert("kept", 0);
	script->get_constants(&constants);
	EXPECT_EQ(constants.size(), 3u);
	EXPECT_EQ(utf8_of(constants["B"].operator String()), "two");
	HashSet<StringName> members;
	script->get_members(&members);
	EXPECT_TRUE(members.has("x") && members.has("y"));
	List<PropertyInfo> properties;
	script->get_script_property_list(&properties);
	ASSERT_EQ(properties.size(), 1);
	EXPECT_EQ(properties.front()->get().type, Variant::FLOAT);
	EXPECT_EQ(utf8_of(properties.front()->get().name), "speed");
	// A plain Object is not reference counted, so the test has to delete it itself.
	memdelete(owner);
}

// The first virtual decides the return value and the second supplies the value itself, so each can
// be missing or negative on its own.
TEST_F(ScriptExtensionTest, DefaultValuesNeedBothVirtuals) {
	struct Case {
		const char *name;
		Variant has; // Nil: "_has_property_default_value" not implemented.
		bool get_implemented;
		bool expected;
		Variant expected_value;
	};
	// In the two rows that return false the value stays "untouched", even though the second
	// virtual is implemented. In the last row the call returns true and the value is overwritten
	// with nil.
	const Case cases[] = {
		{ "has and get", true, true, true, 42 },
		{ "has says no", false, true, false, "untouched" },
		{ "no has", Variant(), true, false, "untouched" },
		{ "has without get", true, false, true, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Handlers of the previous row have to go, or a virtual meant to be missing would still be
		// answered.
		instance->methods.clear();
		if (c.has.get_type() != Variant::NIL) {
			instance->methods["_has_property_default_value"] = [&](const Variant **, int) { return c.has; };
		}
		if (c.get_implemented) {
			instance->methods["_get_property_default_value"] = [](const Variant **, int) { return Variant(42); };
		}
		Variant value = "untouched";
		// The capture is not examined, because a report appears only the first time a virtual is
		// found missing, and an earlier test may have caused it already.
		ErrorCapture ec; // The missing required virtual may be reported.
		EXPECT_EQ(script->get_property_default_value("p", value), c.expected);
		EXPECT_EQ(value, c.expected_value);
	}
}

// Two answers lead to the fallback: none at all, and one that is not an integer. The count is then
// the length of "args" in the method description, here 2.
TEST_F(ScriptExtensionTest, ArgumentCountFallsBackToTheMethodDescription) {
	instance->methods["_get_method_info"] = [](const Variant **, int) {
		return Variant(sle_dict({ { "name", "jump" }, { "args", sle_array({ sle_dict({ { "name", "height" } }), sle_dict({ { "name", "speed" } }) }) } }));
	};
	struct Case {
		const char *name;
		Variant answer; // Nil: "_get_script_method_argument_count" not implemented.
		int expected;
	};
	const Case cases[] = {
		{ "int answer", 5, 5 },
		{ "non-int answer", "five", 2 },
		{ "not implemented", Variant(), 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Removes just this handler; _get_method_info has to stay, because the fallback reads it.
		instance->methods.erase("_get_script_method_argument_count");
		if (c.answer.get_type() != Variant::NIL) {
			instance->methods["_get_script_method_argument_count"] = [&](const Variant **, int) { return c.answer; };
		}
		bool valid = false;
		ErrorCapture ec;
		EXPECT_EQ(script->get_script_method_argument_count("jump", &valid), c.expected);
		// True in the fallback rows as well: a count taken from the method description is as valid
		// as a direct answer.
		EXPECT_TRUE(valid);
		EXPECT_TRUE(ec.empty()); // The virtual is optional.
	}
}

// The list methods append to what the caller passes in, in the order of the answer.
TEST_F(ScriptLanguageExtensionTest, DebuggerAndPublicListsAppendInOrder) {
	MethodTableScript *script = attach_script();
	std::vector<int64_t> limits;
	script->methods["_debug_get_stack_level_locals"] = [&](const Variant **p_args, int p_count) {
		// Records all the arguments, so the comparison below proves both their order and their
		// number: the stack level 3, then 5 and 7.
		for (int i = 0; i < p_count; i++) {
			limits.push_back(p_args[i]->operator int64_t());
		}
		return Variant(sle_dict({ { "locals", Vector<String>({ "a", "b" }) }, { "values", sle_array({ 1, 2 }) } }));
	};
	script->methods["_debug_get_globals"] = [](const Variant **, int) { return Variant(Dictionary()); };
	script->methods["_get_public_functions"] = [](const Variant **, int) {
		return Variant(sle_array({ sle_dict({ { "name", "lerp" } }), Dictionary() }));
	};
	script->methods["_get_recognized_extensions"] = [](const Variant **, int) { return Variant(Vector<String>({ "toy", "tyx" })); };

	List<String> names;
	names.push_back("kept");
	List<Variant> values;
	language->debug_get_stack_level_locals(3, &names, &values, 5, 7);
	EXPECT_EQ(limits, std::vector<int64_t>({ 3, 5, 7 }));
	// One name was there before and two were added. The values started empty and so hold two.
	ASSERT_EQ(names.size(), 3);
	EXPECT_EQ(utf8_of(names.back()->get()), "b");
	EXPECT_EQ(values.size(), 2);
	// An empty answer fills nothing.
	language->debug_get_globals(&names, &values);
	EXPECT_EQ(names.size(), 3);

	List<MethodInfo> functions;
	language->get_public_functions(&functions);
	ASSERT_EQ(functions.size(), 2);
	EXPECT_EQ(utf8_of(functions.front()->get().name), "lerp");
	// An empty dictionary still becomes a method, with an empty name. This list does not drop
	// incomplete entries as the template and stack lists do.
	EXPECT_EQ(utf8_of(functions.back()->get().name), "");
	List<String> extensions;
	language->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(utf8_of(extensions.back()->get()), "tyx");
}

namespace {

// Set by the test and read by the callback below, which has no other way to reach the test's
// objects.
ScriptLanguage *sle_native_language = nullptr;
Script *sle_native_seen_script = nullptr;

// Serves a virtual without arguments, for which the argument array itself is null. The result slot
// holds an object pointer.
void sle_ext_get_language(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	EXPECT_EQ(p_args, nullptr);
	*static_cast<ScriptLanguage **>(r_ret) = sle_native_language;
}

// The script argument was passed as a reference but arrives as a slot holding the bare pointer, so
// nothing here adds to its reference count.
void sle_ext_inherits_script(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	sle_native_seen_script = *static_cast<Script *const *>(p_args[0]);
	*static_cast<bool *>(r_ret) = true;
}

// First half of the two-step path: the lookup returns opaque data instead of a function to call.
// Here the data is the callback's address, and null again means not implemented.
void *sle_ext_call_data(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	const std::string name = utf8_of(*static_cast<const StringName *>(p_name));
	sle_extension_log.lookups.emplace_back(name, p_hash);
	if (name == "_get_language") {
		return reinterpret_cast<void *>(&sle_ext_get_language);
	}
	if (name == "_inherits_script") {
		return reinterpret_cast<void *>(&sle_ext_inherits_script);
	}
	return nullptr;
}

// Second half: receives the data from the lookup and calls through it. The cast hides the
// signature from the compiler, so whatever sle_ext_call_data() returns must have exactly the type
// NMExtensionClassCallVirtual.
void sle_ext_call_with_data(NMExtensionClassInstancePtr p_instance, NMExtensionConstStringNamePtr p_name, void *p_data, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	sle_extension_log.calls.push_back(utf8_of(*static_cast<const StringName *>(p_name)));
	reinterpret_cast<NMExtensionClassCallVirtual>(p_data)(p_instance, p_args, r_ret);
}

} // namespace

// Uses a record with the pair of call-data functions instead of a direct lookup, and checks
// virtuals that pass objects and references.
TEST(ScriptExtensionNative, CallDataAnswersPointerAndReferenceShapes) {
	sle_register_classes();
	sle_extension_log = SleExtensionLog();
	// Declared before the script, so it is destroyed after it and the pointer held by the script
	// stays valid until it is detached.
	ObjectNMExtension record;
	record.class_name = "ToyScript";
	record.virtual_call_data_lookup_by_hash = &sle_ext_call_data;
	record.call_virtual_with_call_data = &sle_ext_call_with_data;
	Ref<ScriptExtension> script;
	script.instantiate();
	script->_set_extension(&record, &record);
	ScriptLanguageExtension *language = memnew(ScriptLanguageExtension);
	sle_native_language = language;
	Ref<ScriptExtension> base;
	base.instantiate();

	EXPECT_EQ(script->get_language(), language);
	EXPECT_TRUE(script->inherits_script(base));
	EXPECT_EQ(sle_native_seen_script, base.ptr());
	EXPECT_EQ(base->get_reference_count(), 1); // The argument's reference is not kept.
	{
		ErrorCapture ec; // "_is_tool" is required and not implemented.
		// Without an implementation the boolean result is false. The lookup is logged all the
		// same, but no call is, as the two lists below show.
		EXPECT_FALSE(script->is_tool());
	}
	EXPECT_EQ(sle_extension_log.calls, std::vector<std::string>({ "_get_language", "_inherits_script" }));
	const std::vector<std::pair<std::string, uint32_t>> expected = {
		{ "_get_language", sle_hash_words({ 1, 0, Variant::OBJECT, StringName("ScriptLanguage").hash(), 0, 1, 0 }) },
		{ "_inherits_script", sle_hash_words({ 1, 1, Variant::BOOL, Variant::OBJECT, StringName("Script").hash(), 0, 1, 0 }) },
		{ "_is_tool", sle_hash_words({ 1, 0, Variant::BOOL, 0, 1, 0 }) },
	};
	// Object types contribute the hash of their class name as an extra word, for the result of
	// _get_language as for the argument of _inherits_script; the boolean of _is_tool has none.
	EXPECT_EQ(sle_extension_log.lookups, expected);
	script->_set_extension(nullptr, nullptr);
	memdelete(language);
	// Cleared because the language has just been deleted and the global would otherwise keep its
	// address.
	sle_native_language = nullptr;
}
