/*
 * Saves one resource, together with the resources embedded in it, to a binary resource file. A
 * save runs in two phases over state held in the saver instance: a walk over the property values
 * gathers embedded resources, external references and node path names, then the header, tables and
 * property blocks are written from what was gathered. The order matters because references are
 * stored as indexes, so the tables must be complete before a value that points into them is
 * written. Block offsets are known last and are patched into the internal table at the end. The
 * registered format saver at the bottom makes a fresh instance for each call.
 */
#include "core/io/resource_format_binary.h"

#include "core/io/dir_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/missing_resource.h"
#include "core/io/resource_settings.h"
#include "core/io/resource_uid.h"
#include "core/object/class_db.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/string/node_path.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

#include <cmath>

namespace {

typedef ResourceLoaderBinary BinaryFormat;

// Passed to `ResourceSaveFile::open` as the way to create the temporary file when compression is
// asked for. On failure the result is null and the reason is left in `r_error`.
Ref<FileAccess> binary_saver_open_compressed(const String &p_temp_path, Error *r_error) {
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("RSCC", Compression::MODE_ZSTD, 4096);
	*r_error = fac->open_internal(p_temp_path, FileAccess::WRITE);
	if (*r_error != OK) {
		return Ref<FileAccess>();
	}
	return fac;
}

// The class name a file records for a resource (a placeholder records the class it stands for).
String binary_saver_class_of(const Ref<Resource> &p_resource) {
	return p_resource->get_save_class();
}

// Both the collecting walk and `write_variant` ask this, so a resource marked this way gets no
// table entry and references to it are written as empty. Metadata that is present but false does
// not skip the resource.
bool binary_saver_skips(const Ref<Resource> &p_resource) {
	return p_resource->has_meta("_skip_save_") && bool(p_resource->get_meta("_skip_save_"));
}

// Writes a block of 32- or 64-bit elements in the file's byte order (one write when it is the
// machine's).
template <typename T>
void binary_saver_store_elements(const Ref<FileAccess> &p_file, const T *p_src, uint64_t p_count) {
	if (!p_file->is_big_endian()) {
		p_file->store_buffer(reinterpret_cast<const uint8_t *>(p_src), p_count * sizeof(T));
		return;
	}
	for (uint64_t i = 0; i < p_count; i++) {
		// Elements are copied through an unsigned integer of the same width so that floats keep
		// their exact bits while `store_32` or `store_64` applies the byte order. Any T that is
		// not 8 bytes wide is handled as 4 bytes, so no other width may be passed.
		if constexpr (sizeof(T) == 8) {
			uint64_t bits;
			memcpy(&bits, &p_src[i], 8);
			p_file->store_64(bits);
		} else {
			uint32_t bits;
			memcpy(&bits, &p_src[i], 4);
			p_file->store_32(bits);
		}
	}
}

// Writes a name as its string table index, or inline when the table lacks it. The inline form sets
// the top bit of its length word, which a table index leaves clear, and that bit tells a reader
// which of the two follows.
void binary_saver_store_string_ref(const Ref<FileAccess> &p_file, const StringName &p_name, const HashMap<StringName, int> &p_string_map) {
	const int *index = p_string_map.getptr(p_name);
	if (index) {
		p_file->store_32(uint32_t(*index));
	} else {
		ResourceFormatSaverBinaryInstance::write_length_string(p_file, p_name, true);
	}
}

} // namespace

// Orders by resource address and then by property name. Addresses differ between runs, which does
// no harm here because the map is only searched and its order never reaches the file.
bool ResourceFormatSaverBinaryInstance::TransientPropertyKey::operator<(const TransientPropertyKey &p_other) const {
	if (resource.ptr() != p_other.resource.ptr()) {
		return resource.ptr() < p_other.resource.ptr();
	}
	return property < p_other.property;
}

// The stored length counts UTF-8 bytes plus the closing zero, not characters: "abc" is written as
// length 4 and four bytes, and an empty string as length 1 and a single zero. With `p_inline_mark`
// the length of "abc" becomes 0x80000004. Table strings must stay unmarked, since the rewriting
// code rejects a length with the top bit set.
void ResourceFormatSaverBinaryInstance::write_length_string(const Ref<FileAccess> &p_file, const String &p_string, bool p_inline_mark) {
	const CharString utf8 = p_string.utf8();
	const uint32_t len = uint32_t(utf8.length()) + 1;
	p_file->store_32(p_inline_mark ? (len | 0x80000000u) : len);
	p_file->store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), len);
}

// Gives the name's position in `string_list`, appending it on first use. The list and the map must
// grow together, because the list is written as the table while the map supplies the indexes
// stored in the file. Names added after the table has been written would have no entry in it.
int ResourceFormatSaverBinaryInstance::get_string_index(const String &p_string) {
	const StringName name = p_string;
	if (const int *index = string_indexes.getptr(name)) {
		return *index;
	}
	const int index = string_list.size();
	string_indexes[name] = index;
	string_list.push_back(name);
	return index;
}

// Walks a value and sorts each resource it reaches into `external_indexes` (referenced by path) or
// `save_order` (embedded). An embedded resource is appended after its properties have been walked,
// so what it depends on comes earlier and the main resource comes last. `p_main` marks the
// resource being saved, which must be embedded even though it has a path of its own.
void ResourceFormatSaverBinaryInstance::_find_resources(const Variant &p_variant, bool p_main, int p_depth) {
	// Values nest no deeper than the loader reads them back.
	if (p_depth > Variant::MAX_RECURSION_DEPTH) {
		return;
	}
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			const Ref<Resource> res(p_variant);
			if (res.is_null() || external_indexes.has(res) || binary_saver_skips(res)) {
				return;
			}
			// A resource with its own file becomes an external reference unless bundling was
			// requested, and its properties are not walked. Indexes follow the order of discovery:
			// the first external gets 0, the next 1.
			if (!p_main && !embed_external_resources && !res->is_built_in()) {
				if (res->get_path() == target_path) {
					PRINT_ERROR(vformat("Circular reference to resource being saved found: '%s' will be null next time it's loaded.", target_path));
					return;
				}
				const int index = external_indexes.size();
				external_indexes[res] = index;
				return;
			}
			if (visited_resources.has(res)) {
				return;
			}
			// Marked before its properties are walked, so that resources referring to each other
			// in a cycle end the recursion instead of repeating it.
			visited_resources.insert(res);
			List<PropertyInfo> properties;
			res->get_property_list(&properties);
			for (const PropertyInfo &E : properties) {
				if (!(E.usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				const Variant value = res->get(E.name);
				if (E.usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
					// The value is kept because another `get` on such a property may give a
					// different object. `save` writes this stored value, so the reference it
					// writes is to the same object that was put in `save_order`.
					transient_values[TransientPropertyKey{ res, E.name }] = value;
					const Ref<Resource> sub(value);
					if (sub.is_valid()) {
						visited_resources.insert(sub);
						save_order.push_back(sub);
					} else {
						_find_resources(value, false, p_depth + 1);
					}
				} else {
					_find_resources(value, false, p_depth + 1);
				}
			}
			save_order.push_back(res);
		} break;
		case Variant::ARRAY: {
			const Array array = p_variant;
			_find_resources(array.get_typed_script(), false, p_depth + 1);
			for (int i = 0; i < array.size(); i++) {
				_find_resources(array[i], false, p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary dict = p_variant;
			_find_resources(dict.get_typed_key_script(), false, p_depth + 1);
			_find_resources(dict.get_typed_value_script(), false, p_depth + 1);
			for (const Variant &key : dict.keys()) {
				_find_resources(key, false, p_depth + 1);
				_find_resources(dict[key], false, p_depth + 1);
			}
		} break;
		case Variant::NODE_PATH: {
			// Names in a node path go into the string table now, since `write_variant` only looks
			// names up and the table is already written when it runs.
			const NodePath path = p_variant;
			for (int i = 0; i < path.get_name_count(); i++) {
				get_string_index(path.get_name(i));
			}
			for (int i = 0; i < path.get_subname_count(); i++) {
				get_string_index(path.get_subname(i));
			}
		} break;
		default:
			break;
	}
}

// Writes a type code followed by its payload, recursing for arrays and dictionaries. It is static
// and changes none of the maps it is given: `p_resource_map`, `p_external_resources` and
// `p_string_map` must already hold their final indexes.
void ResourceFormatSaverBinaryInstance::write_variant(const Ref<FileAccess> &p_file, const Variant &p_property, HashMap<Ref<Resource>, int> &p_resource_map, HashMap<Ref<Resource>, int> &p_external_resources, HashMap<StringName, int> &p_string_map) {
	const Ref<FileAccess> &f = p_file;
	switch (p_property.get_type()) {
		case Variant::NIL:
			f->store_32(BinaryFormat::VALUE_NIL);
			break;
		case Variant::BOOL:
			f->store_32(BinaryFormat::VALUE_BOOL);
			f->store_32(bool(p_property) ? 1 : 0);
			break;
		case Variant::INT: {
			const int64_t v = p_property;
			// The narrow form is used when the value survives a round trip through 32 bits.
			// 2147483647 does and takes 4 bytes; 2147483648 would come back as -2147483648, so it
			// is stored as 64 bits.
			if (v == int64_t(int32_t(v))) {
				f->store_32(BinaryFormat::VALUE_INT);
				f->store_32(uint32_t(int32_t(v)));
			} else {
				f->store_32(BinaryFormat::VALUE_INT64);
				f->store_64(uint64_t(v));
			}
		} break;
		case Variant::FLOAT: {
			const double d = p_property;
			const float fl = float(d);
			// A number is stored as a float only when nothing is lost: 0.5 converts back exactly
			// and takes 4 bytes, while 0.1 does not and is kept as a double. NaN never equals
			// itself and goes out as a double, keeping its payload bits.
			if (!std::isnan(d) && double(fl) == d) {
				f->store_32(BinaryFormat::VALUE_FLOAT);
				f->store_float(fl);
			} else {
				f->store_32(BinaryFormat::VALUE_DOUBLE);
				f->store_double(d);
			}
		} break;
		case Variant::STRING:
			f->store_32(BinaryFormat::VALUE_STRING);
			write_length_string(f, p_property);
			break;
		case Variant::STRING_NAME:
			f->store_32(BinaryFormat::VALUE_STRING_NAME);
			write_length_string(f, String(StringName(p_property)));
			break;
		case Variant::VECTOR2: {
			const Vector2 v = p_property;
			f->store_32(BinaryFormat::VALUE_VECTOR2);
			f->store_float(v.x);
			f->store_float(v.y);
		} break;
		case Variant::VECTOR2I: {
			const Vector2i v = p_property;
			f->store_32(BinaryFormat::VALUE_VECTOR2I);
			f->store_32(uint32_t(v.x));
			f->store_32(uint32_t(v.y));
		} break;
		case Variant::RECT2: {
			const Rect2 v = p_property;
			f->store_32(BinaryFormat::VALUE_RECT2);
			f->store_float(v.position.x);
			f->store_float(v.position.y);
			f->store_float(v.size.x);
			f->store_float(v.size.y);
		} break;
		case Variant::RECT2I: {
			const Rect2i v = p_property;
			f->store_32(BinaryFormat::VALUE_RECT2I);
			f->store_32(uint32_t(v.position.x));
			f->store_32(uint32_t(v.position.y));
			f->store_32(uint32_t(v.size.x));
			f->store_32(uint32_t(v.size.y));
		} break;
		case Variant::VECTOR3: {
			const Vector3 v = p_property;
			f->store_32(BinaryFormat::VALUE_VECTOR3);
			f->store_float(v.x);
			f->store_float(v.y);
			f->store_float(v.z);
		} break;
		case Variant::VECTOR3I: {
			const Vector3i v = p_property;
			f->store_32(BinaryFormat::VALUE_VECTOR3I);
			f->store_32(uint32_t(v.x));
			f->store_32(uint32_t(v.y));
			f->store_32(uint32_t(v.z));
		} break;
		case Variant::VECTOR4: {
			const Vector4 v = p_property;
			f->store_32(BinaryFormat::VALUE_VECTOR4);
			f->store_float(v.x);
			f->store_float(v.y);
			f->store_float(v.z);
			f->store_float(v.w);
		} break;
		case Variant::VECTOR4I: {
			const Vector4i v = p_property;
			f->store_32(BinaryFormat::VALUE_VECTOR4I);
			f->store_32(uint32_t(v.x));
			f->store_32(uint32_t(v.y));
			f->store_32(uint32_t(v.z));
			f->store_32(uint32_t(v.w));
		} break;
		case Variant::PLANE: {
			const Plane v = p_property;
			f->store_32(BinaryFormat::VALUE_PLANE);
			f->store_float(v.normal.x);
			f->store_float(v.normal.y);
			f->store_float(v.normal.z);
			f->store_float(v.d);
		} break;
		case Variant::QUATERNION: {
			const Quaternion v = p_property;
			f->store_32(BinaryFormat::VALUE_QUATERNION);
			f->store_float(v.x);
			f->store_float(v.y);
			f->store_float(v.z);
			f->store_float(v.w);
		} break;
		case Variant::AABB: {
			const AABB v = p_property;
			f->store_32(BinaryFormat::VALUE_AABB);
			f->store_float(v.position.x);
			f->store_float(v.position.y);
			f->store_float(v.position.z);
			f->store_float(v.size.x);
			f->store_float(v.size.y);
			f->store_float(v.size.z);
		} break;
		case Variant::BASIS:
		case Variant::TRANSFORM3D: {
			const bool is_basis = p_property.get_type() == Variant::BASIS;
			// A basis is wrapped in a transform with a zero origin so both types share the row
			// loop. A basis ends after 9 floats; a transform adds its origin for 12.
			const Transform3D t = is_basis ? Transform3D(Basis(p_property), Vector3()) : Transform3D(p_property);
			f->store_32(is_basis ? BinaryFormat::VALUE_BASIS : BinaryFormat::VALUE_TRANSFORM3D);
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					f->store_float(t.basis.rows[i][j]);
				}
			}
			if (!is_basis) {
				f->store_float(t.origin.x);
				f->store_float(t.origin.y);
				f->store_float(t.origin.z);
			}
		} break;
		case Variant::TRANSFORM2D: {
			const Transform2D v = p_property;
			f->store_32(BinaryFormat::VALUE_TRANSFORM2D);
			for (int i = 0; i < 3; i++) {
				f->store_float(v.columns[i].x);
				f->store_float(v.columns[i].y);
			}
		} break;
		case Variant::PROJECTION: {
			const Projection v = p_property;
			f->store_32(BinaryFormat::VALUE_PROJECTION);
			for (int i = 0; i < 4; i++) {
				f->store_float(v.columns[i].x);
				f->store_float(v.columns[i].y);
				f->store_float(v.columns[i].z);
				f->store_float(v.columns[i].w);
			}
		} break;
		case Variant::COLOR: {
			const Color v = p_property;
			f->store_32(BinaryFormat::VALUE_COLOR);
			f->store_float(v.r);
			f->store_float(v.g);
			f->store_float(v.b);
			f->store_float(v.a);
		} break;
		case Variant::NODE_PATH: {
			const NodePath np = p_property;
			f->store_32(BinaryFormat::VALUE_NODE_PATH);
			f->store_16(uint16_t(np.get_name_count()));
			// The subname count and the absolute flag share one 16-bit word, with the flag in the
			// top bit. An absolute path with 2 subnames stores 0x8002, which leaves 15 bits for
			// the count.
			uint16_t sub_word = uint16_t(np.get_subname_count());
			if (np.is_absolute()) {
				sub_word |= 0x8000;
			}
			f->store_16(sub_word);
			for (int i = 0; i < np.get_name_count(); i++) {
				binary_saver_store_string_ref(f, np.get_name(i), p_string_map);
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				binary_saver_store_string_ref(f, np.get_subname(i), p_string_map);
			}
		} break;
		case Variant::RID: {
			f->store_32(BinaryFormat::VALUE_RID);
			PRINT_WARNING("Can't save RIDs.");
			const RID rid = p_property;
			f->store_32(uint32_t(rid.get_id()));
		} break;
		case Variant::CALLABLE:
			f->store_32(BinaryFormat::VALUE_CALLABLE);
			PRINT_WARNING("Can't save Callables.");
			break;
		case Variant::SIGNAL:
			f->store_32(BinaryFormat::VALUE_SIGNAL);
			PRINT_WARNING("Can't save Signals.");
			break;
		case Variant::OBJECT: {
			f->store_32(BinaryFormat::VALUE_OBJECT);
			const Ref<Resource> res(p_property);
			// Each branch here must write an object sub-code, even when the reference is dropped,
			// because a reader expects one after `VALUE_OBJECT`.
			if (res.is_null() || binary_saver_skips(res)) {
				f->store_32(BinaryFormat::OBJ_EMPTY);
				return;
			}
			// Internal resources are looked up before the path is considered, so a bundled
			// resource that has a file of its own is still written as a reference inside this
			// file.
			if (const int *index = p_resource_map.getptr(res)) {
				f->store_32(BinaryFormat::OBJ_INTERNAL_INDEX);
				f->store_32(uint32_t(*index));
				return;
			}
			// An embedded resource has no file to refer to, so if the walk did not list it there
			// is nothing to point at. The reference is written as empty before the error is
			// reported, which keeps the value complete.
			if (res->is_built_in()) {
				f->store_32(BinaryFormat::OBJ_EMPTY);
				FAIL_ALWAYS_MSG("Resource was not pre cached for the resource section, most likely due to circular reference.");
			}
			const int *external = p_external_resources.getptr(res);
			if (!external) {
				// A reference to the file being saved itself: reported while collecting.
				f->store_32(BinaryFormat::OBJ_EMPTY);
				return;
			}
			f->store_32(BinaryFormat::OBJ_EXTERNAL_INDEX);
			f->store_32(uint32_t(*external));
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_property;
			f->store_32(BinaryFormat::VALUE_DICTIONARY);
			// The count is of pairs, not values: a dictionary of size 2 is followed by four
			// values, alternating key and value.
			f->store_32(uint32_t(d.size()));
			for (const Variant &key : d.keys()) {
				write_variant(f, key, p_resource_map, p_external_resources, p_string_map);
				write_variant(f, d[key], p_resource_map, p_external_resources, p_string_map);
			}
		} break;
		case Variant::ARRAY: {
			const Array a = p_property;
			f->store_32(BinaryFormat::VALUE_ARRAY);
			f->store_32(uint32_t(a.size()));
			for (int i = 0; i < a.size(); i++) {
				write_variant(f, a[i], p_resource_map, p_external_resources, p_string_map);
			}
		} break;
		case Variant::PACKED_BYTE_ARRAY: {
			const Vector<uint8_t> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_BYTE_ARRAY);
			f->store_32(uint32_t(a.size()));
			f->store_buffer(a.ptr(), uint64_t(a.size()));
			// Zero bytes bring the data to a multiple of 4. Five bytes need (4 - 1) % 4 = 3; for
			// eight bytes the inner result is 4, and the outer modulo turns it into 0. The stored
			// count excludes the padding.
			const int pad = (4 - int(a.size() % 4)) % 4;
			for (int i = 0; i < pad; i++) {
				f->store_8(0);
			}
		} break;
		case Variant::PACKED_INT32_ARRAY: {
			const Vector<int32_t> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_INT32_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, a.ptr(), uint64_t(a.size()));
		} break;
		case Variant::PACKED_INT64_ARRAY: {
			const Vector<int64_t> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_INT64_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, a.ptr(), uint64_t(a.size()));
		} break;
		case Variant::PACKED_FLOAT32_ARRAY: {
			const Vector<float> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_FLOAT32_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, a.ptr(), uint64_t(a.size()));
		} break;
		case Variant::PACKED_FLOAT64_ARRAY: {
			const Vector<double> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_FLOAT64_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, a.ptr(), uint64_t(a.size()));
		} break;
		case Variant::PACKED_STRING_ARRAY: {
			const Vector<String> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_STRING_ARRAY);
			f->store_32(uint32_t(a.size()));
			for (int i = 0; i < a.size(); i++) {
				write_length_string(f, a[i]);
			}
		} break;
		case Variant::PACKED_VECTOR2_ARRAY: {
			const Vector<Vector2> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_VECTOR2_ARRAY);
			f->store_32(uint32_t(a.size()));
			// The cast treats the vectors as one flat run of floats, so it depends on each being
			// exactly its float components with no gaps; 3 elements here give 6 floats. The packed
			// arrays below rely on the same layout.
			binary_saver_store_elements(f, reinterpret_cast<const float *>(a.ptr()), uint64_t(a.size()) * 2);
		} break;
		case Variant::PACKED_VECTOR3_ARRAY: {
			const Vector<Vector3> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_VECTOR3_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, reinterpret_cast<const float *>(a.ptr()), uint64_t(a.size()) * 3);
		} break;
		case Variant::PACKED_VECTOR4_ARRAY: {
			const Vector<Vector4> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_VECTOR4_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, reinterpret_cast<const float *>(a.ptr()), uint64_t(a.size()) * 4);
		} break;
		case Variant::PACKED_COLOR_ARRAY: {
			const Vector<Color> a = p_property;
			f->store_32(BinaryFormat::VALUE_PACKED_COLOR_ARRAY);
			f->store_32(uint32_t(a.size()));
			binary_saver_store_elements(f, reinterpret_cast<const float *>(a.ptr()), uint64_t(a.size()) * 4);
		} break;
		default:
			FAIL_ALWAYS_MSG("Invalid variant.");
	}
}

// Collects, then writes the sections in file order: header, string table, external table, internal
// table and property blocks. Values are snapshotted into records before the string table goes out,
// and internal indexes are assigned before the first block. The target is replaced by `commit` as
// the last step, so an error return before it leaves the old file in place.
Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	FAIL_IF_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	Resource::seed_scene_unique_id(p_path.hash());

	// The content goes to a temporary file that replaces the target only once it is whole.
	ResourceSaveFile out;
	const Error err = out.open(p_path, (p_flags & ResourceSaver::FLAG_COMPRESS) ? binary_saver_open_compressed : nullptr);
	FAIL_IF_V_MSG(err != OK, err, vformat("Cannot create file '%s'.", p_path));
	const Ref<FileAccess> f = out.get_file();

	// These members have to be set before `_find_resources` runs, since it decides between
	// embedding and referencing by `embed_external_resources` and detects references back to this
	// file by `target_path`.
	write_relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	embed_external_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	omit_editor_properties = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	write_big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	take_over_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");
	target_folder = p_path.get_base_dir();
	target_path = ResourceSettings::localize_path(p_path);

	_find_resources(Variant(p_resource.ptr()), true);

	// A compressed file carries "RSCC" from the compressed writer in place of this magic.
	if (!(p_flags & ResourceSaver::FLAG_COMPRESS)) {
		f->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);
	}
	// Both words are written before the byte order is switched, since a reader must understand the
	// endianness word before it knows the order. The zero in the second word says that reals are
	// 32-bit, matching the `store_float` calls in `write_variant`.
	f->store_32(write_big_endian ? 1 : 0);
	f->store_32(0);
	f->set_big_endian(write_big_endian);
	f->store_32(4);
	f->store_32(5);
	f->store_32(ResourceLoaderBinary::BINARY_FORMAT_VERSION);
	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}

	write_length_string(f, binary_saver_class_of(p_resource));
	// No import metadata is written, and `rename_dependencies` keeps a zero offset at zero instead
	// of shifting it.
	f->store_64(0);
	// The flags decide which optional fields a reader expects, so they must agree with what is
	// written below. They start as 1 | 2 = 3 and become 11 when a script class name follows. The
	// UID flag covers the file's own UID and the one in each external entry.
	uint32_t flags = ResourceLoaderBinary::HEADER_FLAG_NAMED_IDS | ResourceLoaderBinary::HEADER_FLAG_UIDS;
	String script_class;
	if (p_resource->get_class() != "PackedScene") {
		const Ref<Script> script(p_resource->get_script());
		if (script.is_valid()) {
			script_class = script->get_global_name();
		}
	}
	if (!script_class.is_empty()) {
		flags |= ResourceLoaderBinary::HEADER_FLAG_SCRIPT_CLASS;
	}
	f->store_32(flags);
	f->store_64(uint64_t(ResourceSaver::get_resource_id_for_path(p_path, true)));
	if (!script_class.is_empty()) {
		write_length_string(f, script_class);
	}
	for (int i = 0; i < ResourceLoaderBinary::HEADER_RESERVED_WORDS; i++) {
		f->store_32(0);
	}

	// One property as it will be written: the index of its name in the string table and the value
	// taken at collection time.
	struct StoredProperty {
		int name_index = 0;
		Variant value;
	};
	struct StoredResource {
		String type;
		Vector<StoredProperty> properties;
	};
	// Runs parallel to `save_order`: record i describes resource i. Building the records adds
	// property names to the string table, which is why this happens before the table is written.
	Vector<StoredResource> records;
	for (const Ref<Resource> &E : save_order) {
		StoredResource record;
		record.type = binary_saver_class_of(E);
		const Dictionary missing = E->get_meta("_missing_resources", Dictionary());
		List<PropertyInfo> properties;
		E->get_property_list(&properties);
		for (const PropertyInfo &F : properties) {
			if (omit_editor_properties && F.name.begins_with("__editor")) {
				continue;
			}
			if (F.name == "metadata/_missing_resources") {
				continue;
			}
			if (!(F.usage & PROPERTY_USAGE_STORAGE) && !missing.has(F.name)) {
				continue;
			}
			StoredProperty property;
			property.name_index = get_string_index(F.name);
			if (F.usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
				const RBMap<TransientPropertyKey, Variant>::Element *transient = transient_values.find(TransientPropertyKey{ E, F.name });
				property.value = transient ? transient->value() : Variant();
			} else {
				property.value = E->get(F.name);
			}
			if (F.type == Variant::OBJECT && missing.has(F.name)) {
				const Ref<Resource> live(property.value);
				if (live.is_null()) {
					property.value = missing[F.name];
				}
			}
			record.properties.push_back(property);
		}
		records.push_back(record);
	}

	f->store_32(uint32_t(string_list.size()));
	for (const StringName &name : string_list) {
		write_length_string(f, name);
	}

	// Inverts the map so that each resource sits at its assigned index. Hash map order is
	// unrelated to those indexes, and writing in that order would make external references point
	// at the wrong entries.
	Vector<Ref<Resource>> externals;
	externals.resize(external_indexes.size());
	for (const auto &E : external_indexes) {
		externals.write[E.value] = E.key;
	}
	f->store_32(uint32_t(externals.size()));
	for (const Ref<Resource> &E : externals) {
		write_length_string(f, E->get_save_class());
		const String path = E->get_path();
		write_length_string(f, write_relative_paths ? target_folder.path_to_file(path) : path);
		f->store_64(uint64_t(ResourceSaver::get_resource_id_for_path(path, false)));
	}

	// The first embedded resource in save order keeps a given id; later ones with the same id have
	// theirs cleared and get a new one below. This pass finishes before any id is generated, so a
	// new id cannot collide with one that a later resource already holds.
	HashSet<String> used_ids;
	for (const Ref<Resource> &E : save_order) {
		if (!E->is_built_in()) {
			continue;
		}
		const String id = E->get_scene_unique_id();
		if (id.is_empty()) {
			continue;
		}
		if (used_ids.has(id)) {
			E->set_scene_unique_id(String());
		} else {
			used_ids.insert(id);
		}
	}

	f->store_32(uint32_t(save_order.size()));
	// Maps each resource to its position in the internal table. It is filled completely before the
	// blocks are written, so a value may refer to a resource whose block comes later.
	HashMap<Ref<Resource>, int> resource_map;
	Vector<uint64_t> offset_positions;
	int index = 0;
	for (const Ref<Resource> &E : save_order) {
		if (E->is_built_in()) {
			if (E->get_scene_unique_id().is_empty()) {
				String id;
				do {
					id = E->get_class() + "_" + Resource::generate_scene_unique_id();
				} while (used_ids.has(id));
				E->set_scene_unique_id(id);
				used_ids.insert(id);
			}
			write_length_string(f, "local://" + E->get_scene_unique_id());
			if (take_over_paths) {
				// Gives the live embedded resource a path inside the saved file: the file path,
				// "::" and its id. This changes the object in memory, not only the file.
				E->set_path(p_path + "::" + E->get_scene_unique_id(), true);
			}
		} else {
			write_length_string(f, E->get_path());
		}
		// Where the block will start is not known yet, so eight zero bytes hold its place and
		// their position is remembered for patching.
		offset_positions.push_back(f->get_position());
		f->store_64(0);
		resource_map[E] = index++;
	}

	// Blocks are written in record order, so block i belongs to internal entry i and the two
	// position lists line up.
	Vector<uint64_t> block_offsets;
	for (const StoredResource &record : records) {
		block_offsets.push_back(f->get_position());
		write_length_string(f, record.type);
		f->store_32(uint32_t(record.properties.size()));
		for (const StoredProperty &property : record.properties) {
			f->store_32(uint32_t(property.name_index));
			write_variant(f, property.value, resource_map, external_indexes, string_indexes);
		}
	}

	// Each placeholder is overwritten by a value of the same 8 bytes, so nothing behind it moves.
	for (int i = 0; i < offset_positions.size(); i++) {
		f->seek(offset_positions[i]);
		f->store_64(block_offsets[i]);
	}
	// Patching left the position inside the internal table; without returning to the end, the
	// closing magic would overwrite table data.
	f->seek_end();
	f->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);
	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return out.commit();
}

// ---- The format saver ----

Error ResourceFormatSaverBinary::save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags) {
	// A new instance per call starts with empty tables and an empty visited set. Reused, it would
	// carry over resources and indexes from the previous save.
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(ResourceSettings::localize_path(p_path), p_resource, p_flags);
}

Error ResourceFormatSaverBinary::set_uid(const String &p_path, int64_t p_uid) {
	ResourceFormatSaverBinaryInstance saver;
	return saver.set_uid(ResourceSettings::localize_path(p_path), p_uid);
}

// Every resource is accepted, whatever its class.
bool ResourceFormatSaverBinary::recognize(const Ref<Resource> &p_resource) const {
	(void)p_resource;
	return true;
}

// Offers the class's own extension first and "res" as the general one, without listing "res" twice
// when it is already the class's own.
void ResourceFormatSaverBinary::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	const String base = p_resource->get_class_base_extension().to_lower();
	p_extensions->push_back(base);
	if (base != "res") {
		p_extensions->push_back("res");
	}
}

ResourceFormatSaverBinary::ResourceFormatSaverBinary() {
	// The first one (registered at start-up) stays: a later, short-lived object (a script can
	// make one) would otherwise take the place and empty it when it goes.
	if (singleton == nullptr) {
		singleton = this;
	}
}

// The registered object clears the pointer as it goes, so `rename_dependencies`, which checks for
// null before saving through it, does not use a destroyed saver.
ResourceFormatSaverBinary::~ResourceFormatSaverBinary() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
