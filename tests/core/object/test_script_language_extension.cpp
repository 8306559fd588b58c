#include "core/object/script_language_extension.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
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
	MethodInfo (*describe)();
	const char *name;
	uint32_t flags;
	Variant::Type result;
	std::vector<Variant::Type> arguments;
	const char *hints;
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

constexpr uint32_t SLE_CONST_REQUIRED = 140;
constexpr uint32_t SLE_REQUIRED = 136;
constexpr uint32_t SLE_CONST_OPTIONAL = 12;
constexpr uint32_t SLE_OPTIONAL = 8;

#define SLE_SCRIPT(m_name, ...) { &ScriptExtension::_nmvirtual_##m_name##_get_method_info, #m_name, __VA_ARGS__ }
#define SLE_LANG(m_name, ...) { &ScriptLanguageExtension::_nmvirtual_##m_name##_get_method_info, #m_name, __VA_ARGS__ }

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
	return p_info.type == Variant::INT && p_info.hint == PROPERTY_HINT_NONE && p_info.class_name == StringName() ? 3 : 0;
}

void sle_join(std::string &r_joined, const String &p_text) {
	if (p_text.is_empty()) {
		return;
	}
	r_joined += (r_joined.empty() ? "" : "|") + utf8_of(p_text);
}

} // namespace

TEST(ScriptLanguageExtension, VirtualDescriptionsMatchTheirDeclarations) {
	for (const SleVirtualRow &row : sle_virtual_rows) {
		SCOPED_TRACE(row.name);
		const MethodInfo info = row.describe();
		EXPECT_EQ(utf8_of(info.name), row.name);
		EXPECT_EQ(info.flags, row.flags);
		// The table's SLE_VAR is the nil type marked as "any value".
		const auto type_of = [](const PropertyInfo &p_info) {
			return p_info.type == Variant::NIL && (p_info.usage & PROPERTY_USAGE_NIL_IS_VARIANT) ? SLE_VAR : p_info.type;
		};
		EXPECT_EQ(type_of(info.return_value), row.result);
		EXPECT_EQ(info.return_metadata, sle_expected_metadata(info.return_value));
		std::vector<Variant::Type> types;
		for (const PropertyInfo &argument : info.arguments) {
			types.push_back(type_of(argument));
		}
		EXPECT_EQ(types, row.arguments);
		ASSERT_EQ(info.argument_metadata.size(), info.arguments.size());
		std::string hints;
		std::string classes;
		sle_join(hints, info.return_value.hint_string);
		sle_join(classes, info.return_value.class_name);
		for (int i = 0; i < info.arguments.size(); i++) {
			EXPECT_EQ(info.argument_metadata[i], sle_expected_metadata(info.arguments[i])) << "argument " << i;
			sle_join(hints, info.arguments[i].hint_string);
			sle_join(classes, info.arguments[i].class_name);
		}
		EXPECT_EQ(hints, row.hints);
		EXPECT_EQ(classes, row.classes);
		EXPECT_TRUE(info.default_arguments.is_empty());
	}
}
