// The writer of the Variant text.

#include "core/variant/variant_parser.h"

#include "core/crypto/crypto_core.h"
#include "core/io/resource.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/container_repeat_guard.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cmath>

String VariantWriter::real_to_text(float p_value, bool p_compat) {
	if (p_value == 0.0f) {
		return "0";
	}
	if (p_compat && std::isinf(p_value) && p_value < 0) {
		return "inf_neg";
	}
	return String::num_scientific(p_value);
}

String VariantWriter::real_to_text(double p_value, bool p_compat) {
	if (p_value == 0.0) {
		return "0";
	}
	if (p_compat && std::isinf(p_value) && p_value < 0) {
		return "inf_neg";
	}
	return String::num_scientific(p_value);
}

String VariantWriter::resource_reference_text(const String &p_path) {
	const VariantParser::TextServices &services = VariantParser::get_text_services();
	const String uid = services.path_to_uid ? services.path_to_uid(p_path) : String();
	if (uid.is_empty()) {
		return "Resource(\"" + p_path.c_escape_multiline() + "\")";
	}
	return "Resource(\"" + uid + "\", \"" + p_path.c_escape_multiline() + "\")";
}

namespace {

// The nesting limit is a failure of the write as a whole, reported under its name.
void _report_max_recursion() {
	_err_print_error("write", __FILE__, __LINE__, "Max recursion reached");
}

// A value cut for repeating its containers too often is reported once per call.
void _report_repeat_cut(const ContainerRepeatGuard &p_guard) {
	if (p_guard.is_first_repeat_cut()) {
		_report_max_recursion();
	}
}

struct WriteContext {
	VariantWriter::WriteSink sink;
	void *sink_ud;
	VariantWriter::ResourceEncoder encoder;
	void *encoder_ud;
	bool compat;

	_FORCE_INLINE_ void put(const String &p_piece) const { sink(sink_ud, p_piece); }
	_FORCE_INLINE_ void put(const char *p_piece) const { sink(sink_ud, String(p_piece)); }
	_FORCE_INLINE_ void nested(const Variant &p_value, int p_recursion_count) const {
		VariantWriter::write(p_value, sink, sink_ud, encoder, encoder_ud, p_recursion_count, compat);
	}
};

// "Prefix(" + the real components joined by ", " + ")".
String _reals_text(const char *p_prefix, const real_t *p_components, int p_count, bool p_compat) {
	String text = p_prefix;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			text += ", ";
		}
		text += VariantWriter::real_to_text(p_components[i], p_compat);
	}
	return text + ")";
}

String _ints_text(const char *p_prefix, const int32_t *p_components, int p_count) {
	String text = p_prefix;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			text += ", ";
		}
		text += itos(p_components[i]);
	}
	return text + ")";
}

String _float_text(double p_value, bool p_compat) {
	// A value a 32-bit float holds exactly is written with the shorter 32-bit digits.
	const float narrowed = float(p_value);
	String text = double(narrowed) == p_value ? VariantWriter::real_to_text(narrowed, p_compat) : VariantWriter::real_to_text(p_value, p_compat);
	if (text != "inf" && text != "-inf" && text != "nan" && !text.contains(".") && !text.contains("e") && !text.contains("E")) {
		text += ".0";
	}
	return text;
}

String _element_text(uint8_t p_value, bool) {
	return itos(p_value);
}
String _element_text(int32_t p_value, bool) {
	return itos(p_value);
}
String _element_text(int64_t p_value, bool) {
	return itos(p_value);
}
String _element_text(float p_value, bool p_compat) {
	return VariantWriter::real_to_text(p_value, p_compat);
}
String _element_text(double p_value, bool p_compat) {
	return VariantWriter::real_to_text(p_value, p_compat);
}
String _element_text(const String &p_value, bool) {
	return "\"" + p_value.c_escape() + "\"";
}
String _element_text(const Vector2 &p_value, bool p_compat) {
	return VariantWriter::real_to_text(p_value.x, p_compat) + ", " + VariantWriter::real_to_text(p_value.y, p_compat);
}
String _element_text(const Vector3 &p_value, bool p_compat) {
	return VariantWriter::real_to_text(p_value.x, p_compat) + ", " + VariantWriter::real_to_text(p_value.y, p_compat) + ", " + VariantWriter::real_to_text(p_value.z, p_compat);
}
String _element_text(const Color &p_value, bool p_compat) {
	return VariantWriter::real_to_text(p_value.r, p_compat) + ", " + VariantWriter::real_to_text(p_value.g, p_compat) + ", " + VariantWriter::real_to_text(p_value.b, p_compat) + ", " + VariantWriter::real_to_text(p_value.a, p_compat);
}
String _element_text(const Vector4 &p_value, bool p_compat) {
	return VariantWriter::real_to_text(p_value.x, p_compat) + ", " + VariantWriter::real_to_text(p_value.y, p_compat) + ", " + VariantWriter::real_to_text(p_value.z, p_compat) + ", " + VariantWriter::real_to_text(p_value.w, p_compat);
}

// Packed arrays are streamed: the prefix, then one piece per element and per separator.
template <typename T>
void _write_packed(const WriteContext &p_context, const char *p_prefix, const Vector<T> &p_elements) {
	p_context.put(p_prefix);
	for (int64_t i = 0; i < p_elements.size(); i++) {
		if (i > 0) {
			p_context.put(", ");
		}
		p_context.put(_element_text(p_elements[i], p_context.compat));
	}
	p_context.put(")");
}

void _write_byte_array(const WriteContext &p_context, const PackedByteArray &p_bytes) {
	if (p_context.compat) {
		_write_packed(p_context, "PackedByteArray(", p_bytes);
		return;
	}
	p_context.put("PackedByteArray(");
	if (!p_bytes.is_empty()) {
		p_context.put("\"");
		p_context.put(CryptoCore::b64_encode_str(p_bytes.ptr(), size_t(p_bytes.size())));
		p_context.put("\"");
	}
	p_context.put(")");
}

// The text the encoder, or else the resource's own file path, gives for a resource; "" when
// neither covers it.
String _resource_text(const WriteContext &p_context, Resource *p_resource) {
	String text;
	if (p_context.encoder) {
		text = p_context.encoder(p_context.encoder_ud, Ref<Resource>(p_resource));
	}
	if (text.is_empty() && p_resource->get_path().is_resource_file()) {
		text = VariantWriter::resource_reference_text(p_resource->get_path());
	}
	return text;
}

void _write_object(const WriteContext &p_context, const Variant &p_value, int p_recursion_count) {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		_report_max_recursion();
		p_context.put("null");
		return;
	}
	Object *object = p_value.get_validated_object();
	if (object == nullptr) {
		p_context.put("null");
		return;
	}
	const ContainerRepeatGuard guard(ContainerRepeatGuard::VARIANT_WRITER, object);
	if (unlikely(guard.is_cut())) {
		_report_repeat_cut(guard);
		p_context.put("null");
		return;
	}
	if (Resource *resource = cast_to<Resource>(object)) {
		const String reference = _resource_text(p_context, resource);
		if (!reference.is_empty()) {
			p_context.put(reference);
			return;
		}
	}

	p_context.put("Object(" + String(object->get_class_name()) + ",");
	List<PropertyInfo, DefaultAllocator> properties;
	object->get_property_list(&properties);
	bool first = true;
	for (const PropertyInfo &property : properties) {
		if (!(property.usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE))) {
			continue;
		}
		if (!first) {
			p_context.put(",");
		}
		first = false;
		p_context.put("\"" + property.name + "\":");
		p_context.nested(object->get(StringName(property.name)), p_recursion_count + 1);
	}
	p_context.put(")\n");
}

// The element type of one side of a typed container: its script's reference, else its class
// name, else its built-in type's name ("Variant" for the untyped side of a dictionary typed
// on the other side).
void _write_element_type(const WriteContext &p_context, Variant::Type p_builtin, const StringName &p_class_name, const Variant &p_script, const char *p_unencodable_message, bool p_untyped_is_variant) {
	// A side without a script holds an empty object value: nothing to look up.
	const Ref<Script> script = p_script.is_null() ? Ref<Script>() : Script::from_variant(p_script);
	if (script.is_valid()) {
		const String reference = _resource_text(p_context, script.ptr());
		if (!reference.is_empty()) {
			p_context.put(reference);
			return;
		}
		_err_print_error("write", __FILE__, __LINE__, p_unencodable_message);
		p_context.put(String(p_class_name));
		return;
	}
	if (!p_class_name.is_empty()) {
		p_context.put(String(p_class_name));
		return;
	}
	if (p_builtin == Variant::NIL && p_untyped_is_variant) {
		p_context.put("Variant");
		return;
	}
	p_context.put(Variant::get_type_name(p_builtin));
}

struct DictionaryEntry {
	Variant key;
	Variant value;
};

struct DictionaryEntryOrder {
	_FORCE_INLINE_ bool operator()(const DictionaryEntry &p_lhs, const DictionaryEntry &p_rhs) const {
		return StringLikeVariantOrder::compare(p_lhs.key, p_rhs.key);
	}
};

void _write_dictionary_entries(const WriteContext &p_context, const Dictionary &p_dictionary, int p_recursion_count) {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		_report_max_recursion();
		p_context.put("{}");
		return;
	}
	const ContainerRepeatGuard guard(ContainerRepeatGuard::VARIANT_WRITER, reinterpret_cast<const void *>(p_dictionary.id()));
	if (unlikely(guard.is_cut())) {
		_report_repeat_cut(guard);
		p_context.put("{}");
		return;
	}
	// Entries are copied out and sorted by key, so the text does not depend on insertion order.
	LocalVector<DictionaryEntry> entries;
	entries.reserve(uint32_t(p_dictionary.size()));
	for (const Dictionary::VariantMap::Element &element : p_dictionary) {
		entries.push_back({ element.key, element.value });
	}
	if (entries.is_empty()) {
		p_context.put("{}");
		return;
	}
	entries.sort_custom<DictionaryEntryOrder>();

	p_context.put("{\n");
	for (uint32_t i = 0; i < entries.size(); i++) {
		p_context.nested(entries[i].key, p_recursion_count + 1);
		p_context.put(": ");
		p_context.nested(entries[i].value, p_recursion_count + 1);
		p_context.put(i + 1 < entries.size() ? ",\n" : "\n");
	}
	p_context.put("}");
}

void _write_dictionary(const WriteContext &p_context, const Dictionary &p_dictionary, int p_recursion_count) {
	const bool typed = p_dictionary.is_typed();
	if (typed) {
		p_context.put("Dictionary[");
		_write_element_type(p_context, Variant::Type(p_dictionary.get_typed_key_builtin()), p_dictionary.get_typed_key_class_name(), p_dictionary.get_typed_key_script(), "Failed to encode a path to a custom script for a dictionary key type.", true);
		p_context.put(", ");
		_write_element_type(p_context, Variant::Type(p_dictionary.get_typed_value_builtin()), p_dictionary.get_typed_value_class_name(), p_dictionary.get_typed_value_script(), "Failed to encode a path to a custom script for a dictionary value type.", true);
		p_context.put("](");
	}
	_write_dictionary_entries(p_context, p_dictionary, p_recursion_count);
	if (typed) {
		p_context.put(")");
	}
}

void _write_array_elements(const WriteContext &p_context, const Array &p_array, int p_recursion_count) {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		_report_max_recursion();
		p_context.put("[]");
		return;
	}
	const ContainerRepeatGuard guard(ContainerRepeatGuard::VARIANT_WRITER, reinterpret_cast<const void *>(p_array.id()));
	if (unlikely(guard.is_cut())) {
		_report_repeat_cut(guard);
		p_context.put("[]");
		return;
	}
	p_context.put("[");
	for (int i = 0; i < p_array.size(); i++) {
		if (i > 0) {
			p_context.put(", ");
		}
		// A copy: writing an object's properties may change the array.
		const Variant element = p_array[i];
		p_context.nested(element, p_recursion_count + 1);
	}
	p_context.put("]");
}

void _write_array(const WriteContext &p_context, const Array &p_array, int p_recursion_count) {
	const bool typed = p_array.is_typed();
	if (typed) {
		p_context.put("Array[");
		_write_element_type(p_context, Variant::Type(p_array.get_typed_builtin()), p_array.get_typed_class_name(), p_array.get_typed_script(), "Failed to encode a path to a custom script for an array type.", false);
		p_context.put("](");
	}
	_write_array_elements(p_context, p_array, p_recursion_count);
	if (typed) {
		p_context.put(")");
	}
}

Error _append_piece(void *p_ud, const String &p_string) {
	*static_cast<String *>(p_ud) += p_string;
	return OK;
}

} // namespace

Error VariantWriter::write(const Variant &p_variant, WriteSink p_store_string_func, void *p_store_string_ud, ResourceEncoder p_encode_res_func, void *p_encode_res_ud, int p_recursion_count, bool p_compat) {
	const WriteContext context = { p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, p_compat };
	const bool compat = p_compat;

	switch (p_variant.get_type()) {
		case Variant::NIL:
			context.put("null");
			break;
		case Variant::BOOL:
			context.put(bool(p_variant) ? "true" : "false");
			break;
		case Variant::INT:
			context.put(itos(int64_t(p_variant)));
			break;
		case Variant::FLOAT:
			context.put(_float_text(double(p_variant), compat));
			break;
		case Variant::STRING:
			context.put("\"" + String(p_variant).c_escape_multiline() + "\"");
			break;
		case Variant::VECTOR2: {
			const Vector2 v = p_variant;
			const real_t c[] = { v.x, v.y };
			context.put(_reals_text("Vector2(", c, 2, compat));
		} break;
		case Variant::VECTOR2I: {
			const Vector2i v = p_variant;
			const int32_t c[] = { v.x, v.y };
			context.put(_ints_text("Vector2i(", c, 2));
		} break;
		case Variant::RECT2: {
			const Rect2 r = p_variant;
			const real_t c[] = { r.position.x, r.position.y, r.size.x, r.size.y };
			context.put(_reals_text("Rect2(", c, 4, compat));
		} break;
		case Variant::RECT2I: {
			const Rect2i r = p_variant;
			const int32_t c[] = { r.position.x, r.position.y, r.size.x, r.size.y };
			context.put(_ints_text("Rect2i(", c, 4));
		} break;
		case Variant::VECTOR3: {
			const Vector3 v = p_variant;
			const real_t c[] = { v.x, v.y, v.z };
			context.put(_reals_text("Vector3(", c, 3, compat));
		} break;
		case Variant::VECTOR3I: {
			const Vector3i v = p_variant;
			const int32_t c[] = { v.x, v.y, v.z };
			context.put(_ints_text("Vector3i(", c, 3));
		} break;
		case Variant::TRANSFORM2D: {
			const Transform2D t = p_variant;
			const real_t c[] = { t.columns[0].x, t.columns[0].y, t.columns[1].x, t.columns[1].y, t.columns[2].x, t.columns[2].y };
			context.put(_reals_text("Transform2D(", c, 6, compat));
		} break;
		case Variant::VECTOR4: {
			const Vector4 v = p_variant;
			const real_t c[] = { v.x, v.y, v.z, v.w };
			context.put(_reals_text("Vector4(", c, 4, compat));
		} break;
		case Variant::VECTOR4I: {
			const Vector4i v = p_variant;
			const int32_t c[] = { v.x, v.y, v.z, v.w };
			context.put(_ints_text("Vector4i(", c, 4));
		} break;
		case Variant::PLANE: {
			const Plane p = p_variant;
			const real_t c[] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			context.put(_reals_text("Plane(", c, 4, compat));
		} break;
		case Variant::QUATERNION: {
			const Quaternion q = p_variant;
			const real_t c[] = { q.x, q.y, q.z, q.w };
			context.put(_reals_text("Quaternion(", c, 4, compat));
		} break;
		case Variant::AABB: {
			const ::AABB b = p_variant;
			const real_t c[] = { b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z };
			context.put(_reals_text("AABB(", c, 6, compat));
		} break;
		case Variant::BASIS: {
			const Basis b = p_variant;
			real_t c[9];
			for (int i = 0; i < 9; i++) {
				c[i] = b.rows[i / 3][i % 3];
			}
			context.put(_reals_text("Basis(", c, 9, compat));
		} break;
		case Variant::TRANSFORM3D: {
			const Transform3D t = p_variant;
			real_t c[12];
			for (int i = 0; i < 9; i++) {
				c[i] = t.basis.rows[i / 3][i % 3];
			}
			c[9] = t.origin.x;
			c[10] = t.origin.y;
			c[11] = t.origin.z;
			context.put(_reals_text("Transform3D(", c, 12, compat));
		} break;
		case Variant::PROJECTION: {
			const Projection p = p_variant;
			real_t c[16];
			for (int i = 0; i < 16; i++) {
				c[i] = p.columns[i / 4][i % 4];
			}
			context.put(_reals_text("Projection(", c, 16, compat));
		} break;
		case Variant::COLOR: {
			const Color color = p_variant;
			context.put("Color(" + _element_text(color, compat) + ")");
		} break;
		case Variant::STRING_NAME:
			context.put("&\"" + String(p_variant).c_escape() + "\"");
			break;
		case Variant::NODE_PATH:
			context.put("NodePath(\"" + String(p_variant).c_escape() + "\")");
			break;
		case Variant::RID: {
			const uint64_t id = ::RID(p_variant).get_id();
			context.put(id == 0 ? String("RID()") : "RID(" + itos(int64_t(id)) + ")");
		} break;
		case Variant::OBJECT:
			_write_object(context, p_variant, p_recursion_count);
			break;
		case Variant::CALLABLE:
			context.put("Callable()");
			break;
		case Variant::SIGNAL:
			context.put("Signal()");
			break;
		case Variant::DICTIONARY:
			_write_dictionary(context, p_variant, p_recursion_count);
			break;
		case Variant::ARRAY:
			_write_array(context, p_variant, p_recursion_count);
			break;
		case Variant::PACKED_BYTE_ARRAY:
			_write_byte_array(context, p_variant);
			break;
		case Variant::PACKED_INT32_ARRAY:
			_write_packed(context, "PackedInt32Array(", PackedInt32Array(p_variant));
			break;
		case Variant::PACKED_INT64_ARRAY:
			_write_packed(context, "PackedInt64Array(", PackedInt64Array(p_variant));
			break;
		case Variant::PACKED_FLOAT32_ARRAY:
			_write_packed(context, "PackedFloat32Array(", PackedFloat32Array(p_variant));
			break;
		case Variant::PACKED_FLOAT64_ARRAY:
			_write_packed(context, "PackedFloat64Array(", PackedFloat64Array(p_variant));
			break;
		case Variant::PACKED_STRING_ARRAY:
			_write_packed(context, "PackedStringArray(", PackedStringArray(p_variant));
			break;
		case Variant::PACKED_VECTOR2_ARRAY:
			_write_packed(context, "PackedVector2Array(", PackedVector2Array(p_variant));
			break;
		case Variant::PACKED_VECTOR3_ARRAY:
			_write_packed(context, "PackedVector3Array(", PackedVector3Array(p_variant));
			break;
		case Variant::PACKED_COLOR_ARRAY:
			_write_packed(context, "PackedColorArray(", PackedColorArray(p_variant));
			break;
		case Variant::PACKED_VECTOR4_ARRAY:
			_write_packed(context, "PackedVector4Array(", PackedVector4Array(p_variant));
			break;
		default:
			FAIL_ALWAYS_V_MSG(ERR_BUG, "Unknown variant type");
	}
	return OK;
}

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, ResourceEncoder p_encode_res_func, void *p_encode_res_ud, bool p_compat) {
	r_string = String();
	return write(p_variant, _append_piece, &r_string, p_encode_res_func, p_encode_res_ud, 0, p_compat);
}
