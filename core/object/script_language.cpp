#include "core/object/script_language.h"

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"

Ref<Script> Script::from_variant(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return Ref<Script>();
	}
	// Looked up by id: the stored pointer may belong to an object freed since.
	return Ref<Script>(cast_to<Script>(p_value.get_validated_object()));
}

bool Script::is_valid() const {
	return false;
}

StringName Script::get_instance_base_type() const {
	return StringName();
}

const StringName *Script::class_name_of_instance() const {
	static StringName class_name_static;
	if (unlikely(class_name_static.is_empty())) {
		assign_class_name_static("Script", class_name_static);
	}
	return &class_name_static;
}

String ScriptBacktrace::format(int p_indent_all, int p_indent_frames) const {
	(void)p_indent_all;
	(void)p_indent_frames;
	return String();
}

bool ScriptBacktrace::is_empty() const {
	return get_frame_count() == 0;
}

Vector<Ref<ScriptBacktrace>> ScriptServer::capture_script_backtraces(bool p_include_variables) {
	(void)p_include_variables;
	return Vector<Ref<ScriptBacktrace>>();
}
