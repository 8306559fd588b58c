/*
 * Reads binary resource files and rebuilds the resources in them, and answers smaller questions
 * about a file such as its type, UID, dependencies and classes. Each request opens the file and
 * gives it to a fresh ResourceLoaderBinary, whose paths must be set before it reads. open() reads
 * the header and then the string, external and internal tables; load() starts the external loads,
 * then builds the internal blocks in table order, the last being the main resource.
 * parse_variant() decodes property values and calls itself through the container parser. The
 * parsers share one file position and a truncated flag that stays set after a short read, so
 * callers may test it after several reads.
 */
#include "core/io/resource_format_binary.h"

#include "core/io/dir_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/missing_resource.h"
#include "core/io/resource_settings.h"
#include "core/io/resource_uid.h"
#include "core/object/class_db.h"
#include "core/string/node_path.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

namespace {

// Marks a string reference whose text follows in place. 0x80000005 means that five bytes of text
// come next, while 0x00000005 means entry 5 of the string table.
constexpr uint32_t BINARY_STRING_INLINE_BIT = 0x80000000u;
// The newest engine major version whose files are accepted. Older majors pass this check, and the
// format version is checked separately.
constexpr uint32_t BINARY_LOADER_ENGINE_MAJOR = 4;

// The smallest stored size of one element of each packed array code (after the count).
uint64_t binary_packed_element_size(uint32_t p_code, uint64_t p_real) {
	// p_real is the width of a real in the file, 4 or 8, so a Vector3 element takes 12 or 24
	// bytes. A string element counts only its length word, because its text is checked when it is
	// read.
	switch (p_code) {
		case ResourceLoaderBinary::VALUE_PACKED_BYTE_ARRAY:
			return 1;
		case ResourceLoaderBinary::VALUE_PACKED_INT32_ARRAY:
		case ResourceLoaderBinary::VALUE_PACKED_FLOAT32_ARRAY:
		case ResourceLoaderBinary::VALUE_PACKED_STRING_ARRAY:
			return 4;
		case ResourceLoaderBinary::VALUE_PACKED_INT64_ARRAY:
		case ResourceLoaderBinary::VALUE_PACKED_FLOAT64_ARRAY:
			return 8;
		case ResourceLoaderBinary::VALUE_PACKED_VECTOR2_ARRAY:
			return 2 * p_real;
		case ResourceLoaderBinary::VALUE_PACKED_VECTOR3_ARRAY:
			return 3 * p_real;
		case ResourceLoaderBinary::VALUE_PACKED_VECTOR4_ARRAY:
			return 4 * p_real;
		case ResourceLoaderBinary::VALUE_PACKED_COLOR_ARRAY:
			return 16;
		default:
			return 0;
	}
}

// The payload size of the fixed-size value codes; 0 for codes of another kind.
uint64_t binary_fixed_payload_size(uint32_t p_code, uint64_t p_real) {
	// Zero tells parse_variant() that there is nothing to check up front: the value either has no
	// payload or has a variable size that its own branch checks.
	switch (p_code) {
		case ResourceLoaderBinary::VALUE_BOOL:
		case ResourceLoaderBinary::VALUE_INT:
		case ResourceLoaderBinary::VALUE_RID:
			return 4;
		case ResourceLoaderBinary::VALUE_FLOAT:
			return p_real;
		case ResourceLoaderBinary::VALUE_INT64:
		case ResourceLoaderBinary::VALUE_DOUBLE:
		case ResourceLoaderBinary::VALUE_VECTOR2I:
			return 8;
		case ResourceLoaderBinary::VALUE_VECTOR3I:
			return 12;
		case ResourceLoaderBinary::VALUE_RECT2I:
		case ResourceLoaderBinary::VALUE_VECTOR4I:
		// Colors are stored as four 32-bit floats even when the file's reals are doubles, so
		// p_real plays no part here.
		case ResourceLoaderBinary::VALUE_COLOR:
			return 16;
		case ResourceLoaderBinary::VALUE_VECTOR2:
			return 2 * p_real;
		case ResourceLoaderBinary::VALUE_VECTOR3:
			return 3 * p_real;
		case ResourceLoaderBinary::VALUE_RECT2:
		case ResourceLoaderBinary::VALUE_PLANE:
		case ResourceLoaderBinary::VALUE_QUATERNION:
		case ResourceLoaderBinary::VALUE_VECTOR4:
			return 4 * p_real;
		case ResourceLoaderBinary::VALUE_AABB:
		case ResourceLoaderBinary::VALUE_TRANSFORM2D:
			return 6 * p_real;
		case ResourceLoaderBinary::VALUE_BASIS:
			return 9 * p_real;
		case ResourceLoaderBinary::VALUE_TRANSFORM3D:
			return 12 * p_real;
		case ResourceLoaderBinary::VALUE_PROJECTION:
			return 16 * p_real;
		default:
			return 0;
	}
}

// Reads p_count 32- or 64-bit elements into p_dst, swapping when the file's order is not the
// machine's (one block read when it is).
template <typename T>
void binary_read_elements(const Ref<FileAccess> &p_file, T *p_dst, uint64_t p_count) {
	// There is no bounds check in here: the caller must have checked p_count elements with
	// _has_bytes() and given p_dst room for them.
	if (!p_file->is_big_endian()) {
		p_file->get_buffer(reinterpret_cast<uint8_t *>(p_dst), p_count * sizeof(T));
		return;
	}
	// get_32() and get_64() apply the file's byte order, which a raw block read would not. The
	// result is copied as bits, so a float keeps its pattern instead of being converted from an
	// integer.
	for (uint64_t i = 0; i < p_count; i++) {
		if constexpr (sizeof(T) == 8) {
			const uint64_t bits = p_file->get_64();
			memcpy(&p_dst[i], &bits, 8);
		} else {
			const uint32_t bits = p_file->get_32();
			memcpy(&p_dst[i], &bits, 4);
		}
	}
}

// Reads p_count reals of the file's width as real_t.
void binary_read_reals(const Ref<FileAccess> &p_file, real_t *p_dst, uint64_t p_count, bool p_double) {
	if (p_double) {
		for (uint64_t i = 0; i < p_count; i++) {
			// Converts one value at a time, because real_t may be narrower than the stored double;
			// a block read would then give wrong values.
			p_dst[i] = real_t(p_file->get_double());
		}
		return;
	}
	binary_read_elements(p_file, p_dst, p_count);
}

} // namespace

// ---- Reading strings ----

bool ResourceLoaderBinary::_has_bytes(uint64_t p_bytes) {
	// The position is compared first because the subtraction is unsigned: at position 110 of a
	// 100-byte file it would wrap to a huge number and let the read through. Nothing is consumed
	// here, and a failure also sets truncated for callers that test it later.
	const uint64_t pos = file->get_position();
	if (pos > file_length || file_length - pos < p_bytes) {
		truncated = true;
		return false;
	}
	return true;
}

// Reads p_length bytes of text that has no prefix of its own; the caller has already taken the
// length from the file. An empty result can mean either zero length or too few bytes, and only
// truncated tells them apart.
String ResourceLoaderBinary::_read_utf8(uint32_t p_length) {
	if (p_length == 0) {
		return String();
	}
	if (!_has_bytes(p_length)) {
		return String();
	}
	// The buffer only grows and is reused between strings, so it can hold old bytes past p_length.
	// That is why the scan below is bounded by p_length and not by the buffer's size.
	if (uint64_t(string_buffer.size()) < p_length) {
		string_buffer.resize(p_length);
	}
	file->get_buffer(string_buffer.ptrw(), p_length);
	const uint8_t *text = string_buffer.ptr();
	uint32_t len = 0;
	// Text ends at the first zero byte, so a stored length may include a terminator: six bytes
	// holding "hello" and a zero give five characters. The file position still moves by the full
	// p_length.
	while (len < p_length && text[len] != 0) {
		len++;
	}
	return String::utf8(reinterpret_cast<const char *>(text), int(len));
}

// Reads a 32-bit byte count and then that many bytes of UTF-8. On failure it returns an empty
// string and sets truncated, so callers must test the flag to tell this from a string that is
// really empty.
String ResourceLoaderBinary::get_unicode_string() {
	if (!_has_bytes(4)) {
		return String();
	}
	const uint32_t len = file->get_32();
	// A length with the top bit set would be negative as the signed count older writers used.
	if (len & BINARY_STRING_INLINE_BIT) {
		truncated = true;
		return String();
	}
	return _read_utf8(len);
}

// Reads a name that is either an index into string_table or text stored in place, as the top bit
// of the first word decides. The table must therefore be filled before any property name or node
// path is read.
StringName ResourceLoaderBinary::_get_string() {
	if (!_has_bytes(4)) {
		return StringName();
	}
	const uint32_t ref = file->get_32();
	if (ref & BINARY_STRING_INLINE_BIT) {
		return StringName(_read_utf8(ref & ~BINARY_STRING_INLINE_BIT));
	}
	// An index past the table is reported through the same flag as a short file, so callers have
	// one condition to test for bad data.
	if (ref >= uint32_t(string_table.size())) {
		truncated = true;
		return StringName();
	}
	return string_table[ref];
}

// ---- Header ----

bool ResourceLoaderBinary::_read_version_header(bool p_report) {
	// Starts zeroed so that the comparisons below never look at indeterminate bytes if fewer than
	// four could be read.
	uint8_t magic[4] = {};
	file->get_buffer(magic, 4);
	if (memcmp(magic, "RSCC", 4) == 0) {
		Ref<FileAccessCompressed> fac;
		fac.instantiate();
		fac->configure("RSCC");
		// The wrapper takes over the stream just after the magic that was read above, so the magic
		// must not be read again.
		const Error err = fac->open_after_magic(file);
		if (err != OK) {
			file = Ref<FileAccess>();
			error = err;
			if (p_report) {
				FAIL_ALWAYS_V_MSG(false, vformat("Failed to open binary resource file: '%s'.", file_local_path));
			}
			return false;
		}
		// From here on, positions and lengths refer to the decompressed data, and the code below
		// is the same for both kinds of file.
		file = fac;
	} else if (memcmp(magic, "RSRC", 4) != 0) {
		error = ERR_FILE_UNRECOGNIZED;
		file = Ref<FileAccess>();
		if (p_report) {
			FAIL_ALWAYS_V_MSG(false, vformat("Unrecognized binary resource file: '%s'.", file_local_path));
		}
		return false;
	}
	// Taken after the possible switch to the decompressing reader, since _has_bytes() compares
	// this length with positions in that same reader.
	file_length = file->get_length();

	// This word is read before the byte order is known. Testing it only against zero works in
	// either order, as swapping the bytes of a nonzero word never gives zero.
	const bool big_endian = file->get_32() != 0;
	file->get_32(); // The wide-real word: the flags decide the width.
	// Must come before the version words: read in the wrong order, a major version of 4 would
	// appear as 0x04000000 and be refused.
	file->set_big_endian(big_endian);
	const uint32_t ver_major = file->get_32();
	const uint32_t ver_minor = file->get_32();
	format_version = file->get_32();
	if (format_version > BINARY_FORMAT_VERSION || ver_major > BINARY_LOADER_ENGINE_MAJOR) {
		file = Ref<FileAccess>();
		if (p_report) {
			FAIL_ALWAYS_V_MSG(false, vformat("File '%s' can't be loaded, as it uses a format version (%d) or engine version (%d.%d) which are not supported by your engine version (%s).", file_local_path, int64_t(format_version), int64_t(ver_major), int64_t(ver_minor), "4.5"));
		}
		return false;
	}
	return true;
}

// Leaves the loader ready for load(), with its tables filled and external references resolved to
// paths. p_no_resources stops after the header, and p_keep_uid_paths keeps the paths written in
// the file instead of looking up their UIDs.
void ResourceLoaderBinary::open(const Ref<FileAccess> &p_file, bool p_no_resources, bool p_keep_uid_paths) {
	error = OK;
	file = p_file;
	truncated = false;
	if (!_read_version_header(true)) {
		return;
	}

	main_type = get_unicode_string();
	import_metadata_offset = file->get_64();
	// The flags shape the later reads: how internal references are resolved, how wide a real is,
	// how large an external entry is and whether a script class name follows.
	const uint32_t flags = file->get_32();
	indexed_internal_refs = flags & HEADER_FLAG_NAMED_IDS;
	has_uids = flags & HEADER_FLAG_UIDS;
	reals_double = flags & HEADER_FLAG_REAL_DOUBLE;
	// Passes the width on to the file object, so that its get_real() agrees with the sizes
	// parse_variant() computes from reals_double.
	file->set_reals_are_double(reals_double);
	file_uid = has_uids ? int64_t(file->get_64()) : int64_t(ResourceUID::INVALID_ID);
	if (flags & HEADER_FLAG_SCRIPT_CLASS) {
		script_class_name = get_unicode_string();
	}
	// The reserved words are read and dropped to bring the position to the string table.
	for (int i = 0; i < HEADER_RESERVED_WORDS; i++) {
		file->get_32();
	}
	// Header-only callers leave before any table is read, so the tables stay empty for them.
	if (p_no_resources) {
		if (truncated || file->eof_reached()) {
			error = ERR_FILE_CORRUPT;
			file = Ref<FileAccess>();
		}
		return;
	}

	// Each table entry takes at least four bytes, so no count may exceed the bytes left / 4:
	// a hostile count stops here instead of reserving memory for it.
	uint32_t string_count = file->get_32();
	if (!_has_bytes(uint64_t(string_count) * 4)) {
		// _has_bytes() has already set truncated, so zeroing the count skips the allocation and
		// the later tables, and the check at the end reports the corrupt file.
		string_count = 0;
	}
	string_table.resize(string_count);
	for (uint32_t i = 0; i < string_count && !truncated; i++) {
		string_table.write[i] = get_unicode_string();
	}

	uint32_t ext_count = truncated ? 0 : file->get_32();
	// The smallest entry is two string lengths of 4 bytes each, plus an 8-byte UID when the file
	// has them: 16 or 8 bytes.
	if (!_has_bytes(uint64_t(ext_count) * (has_uids ? 16 : 8))) {
		ext_count = 0;
	}
	for (uint32_t i = 0; i < ext_count && !truncated; i++) {
		ExternalEntry entry;
		entry.type = get_unicode_string();
		entry.path = get_unicode_string();
		if (has_uids) {
			entry.uid = int64_t(file->get_64());
		}
		ResourceUID *uids = ResourceUID::get_singleton();
		// A registered UID wins over the stored path, so a dependency that was moved is still
		// found. An unknown UID only gives a warning, and the stored path stays in use.
		if (entry.uid != ResourceUID::INVALID_ID && !p_keep_uid_paths && uids) {
			if (uids->has_id(entry.uid)) {
				entry.path = uids->get_id_path(entry.uid);
			} else {
				PRINT_WARNING(vformat("'%s': In external resource #%d, invalid UID: '%s' - using text path instead: '%s'.", cache_base_path, int64_t(i), ResourceUID::id_to_text(entry.uid), entry.path));
			}
		}
		external_entries.push_back(entry);
	}

	uint32_t int_count = truncated ? 0 : file->get_32();
	// The smallest entry is a 4-byte string length and an 8-byte offset, hence 12.
	if (!_has_bytes(uint64_t(int_count) * 12)) {
		int_count = 0;
	}
	for (uint32_t i = 0; i < int_count && !truncated; i++) {
		InternalEntry entry;
		entry.path = get_unicode_string();
		entry.offset = file->get_64();
		internal_resources.push_back(entry);
	}

	// One check covers all three tables, because their loops stop as soon as truncated is set.
	// Dropping the file here also keeps later code from reading on from a bad position.
	if (truncated || file->eof_reached()) {
		error = ERR_FILE_CORRUPT;
		file = Ref<FileAccess>();
		FAIL_ALWAYS_MSG(vformat("Premature end of file (EOF): '%s'.", file_local_path));
	}
}

// Returns the main type name, which is the first field after the version header. Files that are
// not of this format give an empty string without a printed error, so this can be used to probe a
// file.
String ResourceLoaderBinary::recognize(const Ref<FileAccess> &p_file) {
	error = OK;
	file = p_file;
	if (!_read_version_header(false)) {
		return String();
	}
	const String type = get_unicode_string();
	return truncated ? String() : type;
}

String ResourceLoaderBinary::recognize_script_class(const Ref<FileAccess> &p_file) {
	error = OK;
	file = p_file;
	if (!_read_version_header(false)) {
		return String();
	}
	// The type name and the 64-bit field after it are read only to bring the position to the
	// flags.
	get_unicode_string();
	file->get_64();
	const uint32_t flags = file->get_32();
	file->get_64();
	if (!(flags & HEADER_FLAG_SCRIPT_CLASS)) {
		return String();
	}
	const String script_class = get_unicode_string();
	return truncated ? String() : script_class;
}

// ---- Values ----

Error ResourceLoaderBinary::parse_variant(Variant &r_v, int p_depth) {
	// Every value starts with a 32-bit code that selects how its payload is read. After an error
	// the file position is somewhere inside the value, so the caller has to give up on the whole
	// block.
	if (!_has_bytes(4)) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): '%s'.", file_local_path));
	}
	const uint32_t code = file->get_32();
	const uint64_t real_size = reals_double ? 8 : 4;
	const uint64_t fixed = binary_fixed_payload_size(code, real_size);
	// One check here covers all fixed-size codes, so their branches below read without testing
	// again. A new fixed-size code must also be added to binary_fixed_payload_size(), or it would
	// be read unchecked.
	if (fixed != 0 && !_has_bytes(fixed)) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): '%s'.", file_local_path));
	}
	// Sized for the largest user, a Projection with its 16 reals.
	real_t r[16];
	switch (code) {
		case VALUE_NIL:
			r_v = Variant();
			break;
		case VALUE_BOOL:
			r_v = file->get_32() != 0;
			break;
		case VALUE_INT:
			// The cast through int32_t restores the sign: a stored 0xFFFFFFFF becomes -1 and not
			// 4294967295.
			r_v = int64_t(int32_t(file->get_32()));
			break;
		case VALUE_INT64:
			r_v = int64_t(file->get_64());
			break;
		case VALUE_FLOAT:
			r_v = double(file->get_real());
			break;
		case VALUE_DOUBLE:
			r_v = file->get_double();
			break;
		case VALUE_STRING:
			r_v = get_unicode_string();
			break;
		case VALUE_STRING_NAME:
			r_v = StringName(get_unicode_string());
			break;
		case VALUE_VECTOR2:
			binary_read_reals(file, r, 2, real_size == 8);
			r_v = Vector2(r[0], r[1]);
			break;
		case VALUE_VECTOR2I: {
			// x is read in a statement of its own because C++ does not fix the order in which
			// constructor arguments are evaluated; with both reads inside the call, x and y could
			// be swapped.
			const int32_t x = int32_t(file->get_32());
			r_v = Vector2i(x, int32_t(file->get_32()));
		} break;
		case VALUE_RECT2:
			binary_read_reals(file, r, 4, real_size == 8);
			r_v = Rect2(r[0], r[1], r[2], r[3]);
			break;
		case VALUE_RECT2I: {
			int32_t v[4];
			binary_read_elements(file, v, 4);
			r_v = Rect2i(v[0], v[1], v[2], v[3]);
		} break;
		case VALUE_VECTOR3:
			binary_read_reals(file, r, 3, real_size == 8);
			r_v = Vector3(r[0], r[1], r[2]);
			break;
		case VALUE_VECTOR3I: {
			int32_t v[3];
			binary_read_elements(file, v, 3);
			r_v = Vector3i(v[0], v[1], v[2]);
		} break;
		case VALUE_VECTOR4:
			binary_read_reals(file, r, 4, real_size == 8);
			r_v = Vector4(r[0], r[1], r[2], r[3]);
			break;
		case VALUE_VECTOR4I: {
			int32_t v[4];
			binary_read_elements(file, v, 4);
			r_v = Vector4i(v[0], v[1], v[2], v[3]);
		} break;
		case VALUE_PLANE:
			binary_read_reals(file, r, 4, real_size == 8);
			r_v = Plane(Vector3(r[0], r[1], r[2]), r[3]);
			break;
		case VALUE_QUATERNION:
			binary_read_reals(file, r, 4, real_size == 8);
			r_v = Quaternion(r[0], r[1], r[2], r[3]);
			break;
		case VALUE_AABB:
			binary_read_reals(file, r, 6, real_size == 8);
			r_v = AABB(Vector3(r[0], r[1], r[2]), Vector3(r[3], r[4], r[5]));
			break;
		case VALUE_BASIS:
			binary_read_reals(file, r, 9, real_size == 8);
			r_v = Basis(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
			break;
		case VALUE_TRANSFORM3D:
			binary_read_reals(file, r, 12, real_size == 8);
			r_v = Transform3D(Basis(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]), Vector3(r[9], r[10], r[11]));
			break;
		case VALUE_TRANSFORM2D:
			binary_read_reals(file, r, 6, real_size == 8);
			r_v = Transform2D(r[0], r[1], r[2], r[3], r[4], r[5]);
			break;
		case VALUE_PROJECTION:
			binary_read_reals(file, r, 16, real_size == 8);
			r_v = Projection(Vector4(r[0], r[1], r[2], r[3]), Vector4(r[4], r[5], r[6], r[7]), Vector4(r[8], r[9], r[10], r[11]), Vector4(r[12], r[13], r[14], r[15]));
			break;
		case VALUE_COLOR: {
			float c[4];
			binary_read_elements(file, c, 4);
			r_v = Color(c[0], c[1], c[2], c[3]);
		} break;
		case VALUE_RID:
			// Gives a plain integer and not an RID. Unlike VALUE_INT it is not sign-extended, so
			// 0xFFFFFFFF becomes 4294967295.
			r_v = int64_t(file->get_32());
			break;
		case VALUE_NODE_PATH: {
			if (!_has_bytes(4)) {
				// Leaving the switch is enough, as truncated is already set and the check after
				// the switch turns it into an error.
				break;
			}
			const uint32_t name_count = file->get_16();
			const uint32_t sub_word = file->get_16();
			// The top bit of the word marks an absolute path and the low 15 bits hold the count.
			// Formats before 3 store one more subname than they count, so 0x8002 in a version 2
			// file means an absolute path with three subnames.
			const uint32_t sub_count = (sub_word & 0x7FFF) + (format_version < 3 ? 1 : 0);
			if (!_has_bytes(uint64_t(name_count + sub_count) * 4)) {
				break;
			}
			Vector<StringName> names;
			Vector<StringName> subnames;
			for (uint32_t i = 0; i < name_count && !truncated; i++) {
				names.push_back(_get_string());
			}
			for (uint32_t i = 0; i < sub_count && !truncated; i++) {
				subnames.push_back(_get_string());
			}
			r_v = NodePath(names, subnames, sub_word & 0x8000);
		} break;
		case VALUE_OBJECT: {
			const Error err = _parse_object(r_v);
			if (err != OK) {
				return err;
			}
		} break;
		case VALUE_DICTIONARY:
		case VALUE_ARRAY: {
			const Error err = _parse_container(code, r_v, p_depth);
			if (err != OK) {
				return err;
			}
		} break;
		case VALUE_PACKED_BYTE_ARRAY:
		case VALUE_PACKED_INT32_ARRAY:
		case VALUE_PACKED_INT64_ARRAY:
		case VALUE_PACKED_FLOAT32_ARRAY:
		case VALUE_PACKED_FLOAT64_ARRAY:
		case VALUE_PACKED_STRING_ARRAY:
		case VALUE_PACKED_VECTOR2_ARRAY:
		case VALUE_PACKED_VECTOR3_ARRAY:
		case VALUE_PACKED_VECTOR4_ARRAY:
		case VALUE_PACKED_COLOR_ARRAY: {
			const Error err = _parse_packed(code, r_v);
			if (err != OK) {
				return err;
			}
		} break;
		// Callables and signals have no payload in the file, so only an empty one can be restored.
		case VALUE_CALLABLE:
			r_v = Callable();
			break;
		case VALUE_SIGNAL:
			r_v = Signal();
			break;
		default:
			// The size of an unknown value can't be known, so there is no way to skip it and
			// continue with the next one.
			FAIL_ALWAYS_V(ERR_FILE_CORRUPT);
	}
	// Catches short reads in branches that return no error of their own, such as strings, node
	// paths and packed string arrays.
	if (truncated) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): '%s'.", file_local_path));
	}
	return OK;
}

// Reads a 32-bit element count and then the elements. The whole size is checked before resize(),
// so a false count can't cause a large allocation.
Error ResourceLoaderBinary::_parse_packed(uint32_t p_code, Variant &r_v) {
	if (!_has_bytes(4)) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
	}
	// Held in 64 bits so that the product below can't overflow: even the largest 32-bit count
	// times 32 bytes, a Vector4 of doubles, fits.
	const uint64_t count = file->get_32();
	if (!_has_bytes(count * binary_packed_element_size(p_code, reals_double ? 8 : 4))) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
	}
	switch (p_code) {
		case VALUE_PACKED_BYTE_ARRAY: {
			Vector<uint8_t> array;
			array.resize(count);
			file->get_buffer(array.ptrw(), count);
			// Byte arrays are padded to a multiple of four: 5 bytes are followed by 3 more, while
			// 8 bytes have none. The seek is clamped to the end of the file, so missing padding
			// after the last array is not an error.
			const uint64_t pad = (4 - (count % 4)) % 4;
			file->seek(MIN(file->get_position() + pad, file_length));
			r_v = array;
		} break;
		case VALUE_PACKED_INT32_ARRAY: {
			Vector<int32_t> array;
			array.resize(count);
			binary_read_elements(file, array.ptrw(), count);
			r_v = array;
		} break;
		case VALUE_PACKED_INT64_ARRAY: {
			Vector<int64_t> array;
			array.resize(count);
			binary_read_elements(file, array.ptrw(), count);
			r_v = array;
		} break;
		case VALUE_PACKED_FLOAT32_ARRAY: {
			Vector<float> array;
			array.resize(count);
			binary_read_elements(file, array.ptrw(), count);
			r_v = array;
		} break;
		case VALUE_PACKED_FLOAT64_ARRAY: {
			Vector<double> array;
			array.resize(count);
			binary_read_elements(file, array.ptrw(), count);
			r_v = array;
		} break;
		case VALUE_PACKED_STRING_ARRAY: {
			Vector<String> array;
			array.resize(count);
			String *w = array.ptrw();
			// A short string stops the loop and the function still returns OK; parse_variant()
			// then sees truncated and reports the error.
			for (uint64_t i = 0; i < count && !truncated; i++) {
				w[i] = get_unicode_string();
			}
			r_v = array;
		} break;
		case VALUE_PACKED_VECTOR2_ARRAY: {
			Vector<Vector2> array;
			array.resize(count);
			// Fills the vectors as one flat run of reals, two for each element, so three vectors
			// take six reals. This relies on Vector2 being nothing but its two real_t members; the
			// Vector3 and Vector4 cases do the same with three and four.
			binary_read_reals(file, reinterpret_cast<real_t *>(array.ptrw()), count * 2, reals_double);
			r_v = array;
		} break;
		case VALUE_PACKED_VECTOR3_ARRAY: {
			Vector<Vector3> array;
			array.resize(count);
			binary_read_reals(file, reinterpret_cast<real_t *>(array.ptrw()), count * 3, reals_double);
			r_v = array;
		} break;
		case VALUE_PACKED_VECTOR4_ARRAY: {
			Vector<Vector4> array;
			array.resize(count);
			binary_read_reals(file, reinterpret_cast<real_t *>(array.ptrw()), count * 4, reals_double);
			r_v = array;
		} break;
		case VALUE_PACKED_COLOR_ARRAY: {
			Vector<Color> array;
			array.resize(count);
			binary_read_elements(file, reinterpret_cast<float *>(array.ptrw()), count * 4);
			r_v = array;
		} break;
		default:
			break;
	}
	return OK;
}

// Reads arrays and dictionaries by calling parse_variant() for each element with the depth raised
// by one. r_v is set only after the last element has been read, so a failure leaves it untouched.
Error ResourceLoaderBinary::_parse_container(uint32_t p_code, Variant &r_v, int p_depth) {
	if (!_has_bytes(4)) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
	}
	// The top bit is not part of the count and is dropped, so 0x80000003 means three elements.
	const uint64_t count = file->get_32() & 0x7FFFFFFFu;
	// Every value takes at least its four-byte code.
	if (!_has_bytes(count * (p_code == VALUE_DICTIONARY ? 8 : 4))) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
	}
	// Bounds the recursion between this function and parse_variant(), so a deeply nested file ends
	// in an error and not in an exhausted stack.
	FAIL_IF_V_MSG(p_depth >= Variant::MAX_RECURSION_DEPTH, ERR_FILE_CORRUPT, vformat("'%s': Arrays and dictionaries nest deeper than %d.", file_local_path, int64_t(Variant::MAX_RECURSION_DEPTH)));
	if (p_code == VALUE_DICTIONARY) {
		Dictionary d;
		for (uint64_t i = 0; i < count; i++) {
			Variant key;
			Error err = parse_variant(key, p_depth + 1);
			FAIL_IF_V_MSG(err, ERR_FILE_CORRUPT, "Error when trying to parse Variant.");
			Variant value;
			err = parse_variant(value, p_depth + 1);
			FAIL_IF_V_MSG(err, ERR_FILE_CORRUPT, "Error when trying to parse Variant.");
			// If a key occurs twice in the file, the later value replaces the earlier one.
			d[key] = value;
		}
		r_v = d;
		return OK;
	}
	Array a;
	a.resize(count);
	for (uint64_t i = 0; i < count; i++) {
		Variant value;
		const Error err = parse_variant(value, p_depth + 1);
		FAIL_IF_V_MSG(err, ERR_FILE_CORRUPT, "Error when trying to parse Variant.");
		a[i] = value;
	}
	r_v = a;
	return OK;
}

// Resolves a reference to another resource: none, an external path, a block of this file or an
// entry of the external table. Most references that can't be resolved leave a null value and let
// the load go on, while malformed data is an error.
Error ResourceLoaderBinary::_parse_object(Variant &r_v) {
	if (!_has_bytes(4)) {
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
	}
	const uint32_t sub_code = file->get_32();
	switch (sub_code) {
		case OBJ_EMPTY:
			// r_v is left as the caller passed it, which is a null Variant for properties and
			// container elements alike.
			break;
		case OBJ_EXTERNAL_PATH: {
			const String type = get_unicode_string();
			String path = get_unicode_string();
			if (truncated) {
				FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): '%s'.", file_local_path));
			}
			// A path with no scheme that is relative is taken from the folder of the file being
			// loaded.
			if (!path.contains("://") && path.is_relative_path()) {
				path = ResourceSettings::localize_path(cache_base_path.get_base_dir().path_join(path));
			}
			if (path_remaps.has(path)) {
				path = path_remaps[path];
			}
			// This form isn't in the external table, so load() has not started it ahead of time
			// and it is loaded here, on the spot.
			const Ref<Resource> res = ResourceLoader::load(path, type, external_cache_mode);
			if (res.is_null()) {
				PRINT_WARNING(vformat("Couldn't load resource: %s.", path));
			}
			r_v = Variant(res.ptr());
		} break;
		case OBJ_INTERNAL_INDEX: {
			if (!_has_bytes(4)) {
				FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
			}
			const uint32_t index = file->get_32();
			String path;
			if (indexed_internal_refs) {
				// The cast makes an index above 0x7FFFFFFF negative, so the range check rejects
				// that as well.
				FAIL_INDEX_V((int)index, internal_resources.size(), ERR_PARSE_ERROR);
				path = internal_resources[index].path;
			} else {
				path = cache_base_path + "::" + itos(index);
			}
			// Finds only blocks that load() has already registered, meaning earlier ones and the
			// one being read now. A reference to a later block gives a warning and a null value.
			const Ref<Resource> *res = internal_by_path.getptr(path);
			if (res) {
				r_v = Variant(res->ptr());
			} else {
				PRINT_WARNING(vformat("Couldn't load resource (no cache): %s.", path));
				r_v = Variant();
			}
		} break;
		case OBJ_EXTERNAL_INDEX: {
			if (!_has_bytes(4)) {
				FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Premature end of file (EOF): \'%s\'.", file_local_path));
			}
			const int32_t index = int32_t(file->get_32());
			if (index < 0 || index >= external_entries.size()) {
				PRINT_WARNING("Broken external resource! (index out of size)");
				r_v = Variant();
				break;
			}
			ExternalEntry &entry = external_entries.write[index];
			// load() could not start this dependency and has already notified about it, so the
			// value just stays null.
			if (entry.load_token.is_null()) {
				break;
			}
			Error err = OK;
			// Collects the load that load() started for this entry, so the result must exist
			// before the property can be set.
			const Ref<Resource> res = ResourceLoader::_load_complete(*entry.load_token.ptr(), &err);
			if (res.is_valid()) {
				r_v = Variant(res.ptr());
			} else if (!ResourceLoader::is_cleaning_tasks()) {
				// Reached only for a real failure, not while the loader is cleaning up its tasks.
				// The setting decides between failing the whole file and reporting the dependency
				// and going on with a null value.
				if (ResourceLoader::get_abort_on_missing_resources()) {
					error = ERR_FILE_MISSING_DEPENDENCIES;
					FAIL_ALWAYS_V_MSG(error, vformat("Can't load dependency: '%s'.", entry.path));
				}
				_notify_dependency_error(entry.path, entry.type);
			}
		} break;
		default:
			FAIL_ALWAYS_V(ERR_FILE_CORRUPT);
	}
	return OK;
}

void ResourceLoaderBinary::_notify_dependency_error(const String &p_path, const String &p_type) const {
	// The callback is optional; without it, the missing dependency is not reported from here.
	if (dep_err_notify) {
		dep_err_notify(file_local_path, p_path, p_type);
	}
}

// Values in the file carry no element types, so a typed array or dictionary is rebuilt with the
// types that the property's current value has. The caller passes only arrays and dictionaries, and
// the code after the array branch relies on that.
Variant ResourceLoaderBinary::_retyped_for_property(const Ref<Resource> &p_resource, const StringName &p_name, const Variant &p_value) {
	bool valid = false;
	const Variant current = p_resource->get(p_name, &valid);
	// With no readable current value, or one of another type, there is nothing to take element
	// types from, so the value goes through unchanged.
	if (!valid || current.get_type() != p_value.get_type()) {
		return p_value;
	}
	if (p_value.get_type() == Variant::ARRAY) {
		const Array typed = current;
		const Array value = p_value;
		if (typed.is_same_typed(value)) {
			return p_value;
		}
		return Array(value, typed.get_typed_builtin(), typed.get_typed_class_name(), typed.get_typed_script());
	}
	const Dictionary typed = current;
	const Dictionary value = p_value;
	if (typed.is_same_typed(value)) {
		return p_value;
	}
	return Dictionary(value, typed.get_typed_key_builtin(), typed.get_typed_key_class_name(), typed.get_typed_key_script(), typed.get_typed_value_builtin(), typed.get_typed_value_class_name(), typed.get_typed_value_script());
}

// ---- Loading ----

Error ResourceLoaderBinary::load() {
	// Passes on an error recorded by open(), which also dropped the file, so nothing below may run
	// in that case.
	if (error != OK) {
		return error;
	}

	// All external loads are started before any block is parsed. With sub-threads they can then
	// run side by side, and _parse_object() waits for each one only when a property needs it.
	for (int i = 0; i < external_entries.size(); i++) {
		ExternalEntry &entry = external_entries.write[i];
		String path = entry.path;
		// The remap is looked up by the path as it stands in the table, before a relative path is
		// made absolute, so the replacement may itself be relative.
		if (path_remaps.has(path)) {
			path = path_remaps[path];
		}
		if (!path.contains("://") && path.is_relative_path()) {
			path = ResourceSettings::localize_path(cache_base_path.get_base_dir().path_join(path).simplify_path());
		}
		// Stored back so that later messages and notifications name the path that was really
		// requested.
		entry.path = path;
		entry.load_token = ResourceLoader::_load_start(path, entry.type, use_sub_threads ? ResourceLoader::LOAD_ON_POOL_WITH_SUB_THREADS : ResourceLoader::LOAD_ON_CALLING_THREAD, external_cache_mode);
		if (entry.load_token.is_null()) {
			if (ResourceLoader::get_abort_on_missing_resources()) {
				error = ERR_FILE_MISSING_DEPENDENCIES;
				FAIL_ALWAYS_V_MSG(error, vformat("Can't load dependency: '%s'.", path));
			}
			_notify_dependency_error(path, entry.type);
		}
	}

	const int count = internal_resources.size();
	uint64_t previous_block_end = 0;
	for (int i = 0; i < count; i++) {
		// The last entry of the table is the main resource. The others come first so that its
		// properties can refer to them.
		const bool main = i == count - 1;
		String path;
		String id;
		if (!main) {
			path = internal_resources[i].path;
			if (path.begins_with("local://")) {
				id = path.replace_first("local://", "");
				path = cache_base_path + "::" + id;
				internal_resources.write[i].path = path;
			}
			// In reuse mode a block that is already cached is not read again. It still has to be
			// registered, or references from later blocks would not find it.
			if (own_cache_mode == ResourceFormatLoader::CACHE_MODE_REUSE) {
				const Ref<Resource> cached = ResourceCache::get_ref(path);
				if (cached.is_valid()) {
					error = OK;
					internal_by_path[path] = cached;
					continue;
				}
			}
		} else if (own_cache_mode != ResourceFormatLoader::CACHE_MODE_IGNORE && !ResourceCache::has(cache_base_path)) {
			// The main resource takes the file's path only if no cached resource holds it and the
			// cache is in use; otherwise path stays empty and the path setup further down is
			// skipped.
			path = cache_base_path;
		}

		// Blocks follow one another: one that starts inside the block before (or past the end)
		// is corrupt, which also keeps the work linear in the size of the file.
		const uint64_t offset = internal_resources[i].offset;
		if (offset > file_length || offset < previous_block_end) {
			error = ERR_FILE_CORRUPT;
			FAIL_ALWAYS_V_MSG(error, vformat("Premature end of file (EOF): '%s'.", file_local_path));
		}
		file->seek(offset);
		const String type = get_unicode_string();
		if (truncated) {
			error = ERR_FILE_CORRUPT;
			FAIL_ALWAYS_V_MSG(error, vformat("Premature end of file (EOF): '%s'.", file_local_path));
		}

		Ref<Resource> res;
		bool configure = true;
		if (main) {
			// A caller may have supplied the object to load into. It then gets the properties, and
			// no new object is made.
			res = ResourceLoader::get_resource_ref_override(file_local_path);
		}
		if (res.is_null() && own_cache_mode == ResourceFormatLoader::CACHE_MODE_REPLACE && !path.is_empty()) {
			const Ref<Resource> cached = ResourceCache::get_ref(path);
			// A cached object can be refilled only when its class matches the block's type.
			// Resetting it first removes old state, and everyone who holds a reference sees the
			// new content in the same object.
			if (cached.is_valid() && cached->get_class() == type) {
				cached->reset_state();
				res = cached;
				// The object already has its path and id from the cache, so they are not set
				// again.
				configure = false;
			}
		}
		MissingResource *missing = nullptr;
		if (res.is_null()) {
			// The class is checked before anything is made of it: a file never gets an object
			// of a class that is not a resource constructed.
			if (ClassDB::class_exists(type) && !ClassDB::is_parent_class(type, "Resource")) {
				error = ERR_FILE_CORRUPT;
				FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("'%s': Resource type in resource field not a resource, type is: %s.", file_local_path, type));
			}
			if (!ClassDB::class_exists(type) || !ClassDB::can_instantiate(type)) {
				if (!ResourceLoader::is_creating_missing_resources_if_class_unavailable_enabled()) {
					error = ERR_FILE_CORRUPT;
					FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("'%s': Resource of unrecognized type in file: '%s'.", file_local_path, type));
				}
				// Stands in for a class that is unavailable: it remembers the class name and
				// records whatever properties are set while recording is on, so the data isn't
				// lost.
				missing = memnew(MissingResource);
				missing->set_original_class(type);
				missing->set_recording_properties(true);
				res = Ref<Resource>(missing);
			} else {
				res = Ref<Resource>(Object::cast_to<Resource>(ClassDB::instantiate(type)));
				if (res.is_null()) {
					error = ERR_FILE_CORRUPT;
					FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("'%s': Resource of unrecognized type in file: '%s'.", file_local_path, type));
				}
			}
		}
		if (configure && !path.is_empty()) {
			if (own_cache_mode != ResourceFormatLoader::CACHE_MODE_IGNORE) {
				// The second argument lets the new resource take the path over from one that is
				// already cached, which is wanted only in replace mode.
				res->set_path(path, own_cache_mode == ResourceFormatLoader::CACHE_MODE_REPLACE);
			} else {
				// With the cache ignored, the resource still learns its path but is not registered
				// under it.
				res->set_path_cache(path);
			}
			res->set_scene_unique_id(id);
		}
		if (!main) {
			// Registered before its properties are read, so a property that refers to its own
			// block can be resolved.
			internal_by_path[path] = res;
		}

		if (!_has_bytes(4)) {
			error = ERR_FILE_CORRUPT;
			FAIL_ALWAYS_V_MSG(error, vformat("Premature end of file (EOF): '%s'.", file_local_path));
		}
		const uint32_t property_count = file->get_32();
		// A property takes at least a name reference and a value code.
		if (!_has_bytes(uint64_t(property_count) * 8)) {
			error = ERR_FILE_CORRUPT;
			FAIL_ALWAYS_V_MSG(error, vformat("Premature end of file (EOF): '%s'.", file_local_path));
		}
		Dictionary missing_values;
		// Placeholders are set aside only when the owner is a real resource. When the owner is a
		// MissingResource itself, it records them like any other property.
		const bool keep_missing = missing == nullptr && ResourceLoader::is_creating_missing_resources_if_class_unavailable_enabled();
		for (uint32_t j = 0; j < property_count; j++) {
			const StringName name = _get_string();
			// Also catches a short read or a bad table index, since _get_string() returns an empty
			// name for both.
			if (name == StringName()) {
				error = ERR_FILE_CORRUPT;
				FAIL_ALWAYS_V(ERR_FILE_CORRUPT);
			}
			Variant value;
			error = parse_variant(value);
			if (error != OK) {
				return error;
			}
			if (value.get_type() == Variant::OBJECT && keep_missing) {
				MissingResource *placeholder = Object::cast_to<MissingResource>(value.get_validated_object());
				if (placeholder) {
					// A real class may refuse a placeholder object for this property, so it is
					// kept apart and goes into the metadata below.
					missing_values[name] = value;
					continue;
				}
			}
			if (value.get_type() == Variant::ARRAY || value.get_type() == Variant::DICTIONARY) {
				value = _retyped_for_property(res, name, value);
			}
			res->set(name, value);
		}
		if (missing) {
			// Recording covers only the properties read from the file; later calls to set() are
			// not recorded.
			missing->set_recording_properties(false);
		}
		if (!missing_values.is_empty()) {
			res->set_meta("_missing_resources", missing_values);
		}
		// The end of this block is the lowest offset allowed for the next one. Blocks skipped
		// through the cache don't move it.
		previous_block_end = file->get_position();
		if (progress_out) {
			// Progress counts blocks and not bytes: after the second of four it is 0.5.
			ResourceLoader::set_progress(progress_out, float(i + 1) / float(count));
		}
		loaded_resources.push_back(res);

		if (main) {
			file = Ref<FileAccess>();
			main_resource = res;
			res->set_as_translation_remapped(mark_remapped);
			error = OK;
			return OK;
		}
	}
	// Reached only when the internal table is empty, because the last entry always returns from
	// inside the loop.
	return ERR_FILE_EOF;
}

// ---- Header queries ----

void ResourceLoaderBinary::get_dependencies(const Ref<FileAccess> &p_file, List<String> *p_dependencies, bool p_add_types) {
	// Keeps the paths as written, so that the list shows what the file says and not what the UID
	// registry currently maps it to.
	open(p_file, false, true);
	if (error != OK) {
		return;
	}
	for (const ExternalEntry &entry : external_entries) {
		String dep;
		String fallback;
		if (entry.uid != ResourceUID::INVALID_ID) {
			dep = ResourceUID::id_to_text(entry.uid);
			fallback = entry.path;
		} else {
			dep = entry.path;
		}
		if (p_add_types && !entry.type.is_empty()) {
			dep += "::" + entry.type;
		}
		if (!fallback.is_empty()) {
			if (!p_add_types) {
				dep += "::";
			}
			dep += "::" + fallback;
		}
		p_dependencies->push_back(dep);
	}
}

void ResourceLoaderBinary::get_classes_used(const Ref<FileAccess> &p_file, HashSet<StringName> *r_classes) {
	// Needs only the tables and then the type name at the start of each block, so no resource is
	// created.
	open(p_file, false, true);
	if (error != OK) {
		return;
	}
	for (const InternalEntry &entry : internal_resources) {
		// A bad entry is passed over and the rest still count, unlike in load(), where it fails
		// the file.
		if (entry.offset > file_length) {
			continue;
		}
		file->seek(entry.offset);
		const String type = get_unicode_string();
		if (truncated || file->get_error() != OK) {
			// The flag stays set once raised, so without this reset one bad block would make every
			// later one look bad too.
			truncated = false;
			continue;
		}
		if (!type.is_empty() && ClassDB::class_exists(type)) {
			r_classes->insert(type);
		}
	}
}

// ---- The format loader ----

namespace {

// Must run before the file is read: relative dependencies, the paths of internal resources and
// error messages are all built from these two names.
void binary_loader_prepare(ResourceLoaderBinary &r_loader, const String &p_path) {
	r_loader.file_local_path = ResourceSettings::localize_path(p_path);
	r_loader.cache_base_path = r_loader.file_local_path;
}

} // namespace

Ref<Resource> ResourceFormatLoaderBinary::load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Error err = OK;
	const Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V_MSG(err != OK, Ref<Resource>(), vformat("Cannot open file '%s'.", p_path));

	ResourceLoaderBinary loader;
	switch (p_cache_mode) {
		case CACHE_MODE_IGNORE:
		case CACHE_MODE_REUSE:
		case CACHE_MODE_REPLACE:
			loader.own_cache_mode = p_cache_mode;
			// The plain modes apply to this file only, and its dependencies still come from the
			// cache. The deep modes below pass the caller's mode on, so that it reaches the
			// dependencies as well.
			loader.external_cache_mode = CACHE_MODE_REUSE;
			break;
		case CACHE_MODE_IGNORE_DEEP:
			loader.own_cache_mode = CACHE_MODE_IGNORE;
			loader.external_cache_mode = p_cache_mode;
			break;
		case CACHE_MODE_REPLACE_DEEP:
			loader.own_cache_mode = CACHE_MODE_REPLACE;
			loader.external_cache_mode = p_cache_mode;
			break;
	}
	loader.use_sub_threads = p_use_sub_threads;
	loader.progress_out = r_progress;
	// Uses the original path when there is one, so that a resource read from another location is
	// still known, cached and resolved under the path that was asked for.
	binary_loader_prepare(loader, p_original_path.is_empty() ? p_path : p_original_path);
	loader.open(f);
	// open() returns nothing; an error it recorded comes back from load().
	err = loader.load();
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return Ref<Resource>();
	}
	return loader.main_resource;
}

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	// Sorting makes the order independent of how the class database stores its extensions.
	extensions.sort();
	for (const String &E : extensions) {
		p_extensions->push_back(E.to_lower());
	}
}

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	// With no type given, every resource extension qualifies.
	if (p_type.is_empty()) {
		get_recognized_extensions(p_extensions);
		return;
	}
	if (p_type == "NMExtension") {
		return;
	}
	List<String> extensions;
	ClassDB::get_extensions_for_type(p_type, &extensions);
	extensions.sort();
	for (const String &E : extensions) {
		p_extensions->push_back(E.to_lower());
	}
}

bool ResourceFormatLoaderBinary::handles_type(const String &p_type) const {
	(void)p_type;
	// Accepts any type name, because the real type is known only from the header of each file.
	return true;
}

void ResourceFormatLoaderBinary::get_classes_used(const String &p_path, HashSet<StringName> *r_classes) {
	const Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF_MSG(f.is_null(), vformat("Cannot open file '%s'.", p_path));
	ResourceLoaderBinary loader;
	binary_loader_prepare(loader, p_path);
	loader.get_classes_used(f, r_classes);
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	const Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	if (f.is_null()) {
		return String();
	}
	ResourceLoaderBinary loader;
	binary_loader_prepare(loader, p_path);
	const String type = loader.recognize(f);
	// An empty type means the file could not be recognized, so there is no class name to remap.
	if (type.is_empty()) {
		return String();
	}
	// Class names that have been replaced are mapped to their present ones, so callers don't see
	// the old name from the file.
	return String(ClassDB::get_compatibility_remapped_class(type));
}

String ResourceFormatLoaderBinary::get_resource_script_class(const String &p_path) const {
	const Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	if (f.is_null()) {
		return String();
	}
	ResourceLoaderBinary loader;
	binary_loader_prepare(loader, p_path);
	return loader.recognize_script_class(f);
}

int64_t ResourceFormatLoaderBinary::get_resource_uid(const String &p_path) const {
	// Other extensions are turned away before the file is opened, which saves the disk access.
	if (!ClassDB::is_resource_extension(p_path.get_extension().to_lower())) {
		return ResourceUID::INVALID_ID;
	}
	const Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	if (f.is_null()) {
		return ResourceUID::INVALID_ID;
	}
	ResourceLoaderBinary loader;
	binary_loader_prepare(loader, p_path);
	// Stops after the header, so no table is read and no resource is loaded just to learn the UID.
	loader.open(f, true);
	if (loader.error != OK) {
		return ResourceUID::INVALID_ID;
	}
	return loader.file_uid;
}

bool ResourceFormatLoaderBinary::has_custom_uid_support() const {
	// Tells callers that the UID is stored within the file itself, where get_resource_uid() reads
	// it.
	return true;
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	const Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF_MSG(f.is_null(), vformat("Cannot open file '%s'.", p_path));
	ResourceLoaderBinary loader;
	binary_loader_prepare(loader, p_path);
	loader.get_dependencies(f, p_dependencies, p_add_types);
}
