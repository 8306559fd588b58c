// FileAccess: the script interface. Static methods are called on the class; the byte order is
// also the "big_endian" property. The writes' older forms returned nothing and stay bound as
// compatibility entries under the same names.

#include "core/io/file_access.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/variant/variant.h"

// Registers the file API with ClassDB, which lets scripts reach the C++ functions through string
// names. Functions that need no open file are bound as static methods on the class, the rest as
// instance methods. _bind_methods holds the current signatures, while _bind_compatibility_methods
// binds older signatures again under names that the first table already uses. The string is what
// scripts depend on and may differ from the C++ name, as "file_exists" does from exists.
// _store_var_compat is one of the older forms: it passes both arguments on to store_var and
// returns nothing.
void FileAccess::_store_var_compat(const Variant &p_var, bool p_full_objects) {
	store_var(p_var, p_full_objects);
}

void FileAccess::_bind_methods() {
	// A pointer to a static member function has a plain function type that names no class, so the
	// static binds below take the class as an argument. The instance binds can do without it
	// because a member pointer carries its class in its type.
	const StringName &cls = get_class_static();
	ClassDB::bind_static_method(cls, "open", &FileAccess::_open);
	// The default stands for p_iv, the last parameter. An empty vector makes a writer draw a
	// random IV in FileAccessEncrypted::_make_iv; a reader ignores it and takes the IV from the
	// file.
	ClassDB::bind_static_method(cls, "open_encrypted", &FileAccess::open_encrypted, DEFVAL(Vector<uint8_t>()));
	ClassDB::bind_static_method(cls, "open_encrypted_with_pass", &FileAccess::open_encrypted_pass);
	// The default 0 is the compression mode, which matters to a writer. A reader replaces it with
	// the mode found in the file's header.
	ClassDB::bind_static_method(cls, "open_compressed", &FileAccess::open_compressed, DEFVAL(0));
	// Needed beside the opens: a failed open_encrypted or open_compressed hands back an empty
	// reference, which carries no reason for the failure.
	ClassDB::bind_static_method(cls, "get_open_error", &FileAccess::get_open_error);
	ClassDB::bind_static_method(cls, "create_temp", &FileAccess::_create_temp, DEFVAL(String()), DEFVAL(String()), DEFVAL(false));
	ClassDB::bind_static_method(cls, "get_file_as_bytes", &FileAccess::_get_file_as_bytes);
	ClassDB::bind_static_method(cls, "get_file_as_string", &FileAccess::_get_file_as_string);

	ClassDB::bind_method("resize", &FileAccess::resize);
	ClassDB::bind_method("flush", &FileAccess::flush);
	ClassDB::bind_method("get_path", &FileAccess::get_path);
	ClassDB::bind_method("get_path_absolute", &FileAccess::get_path_absolute);
	ClassDB::bind_method("is_open", &FileAccess::is_open);
	ClassDB::bind_method("seek", &FileAccess::seek);
	// With no argument the position goes to the end. In the compressed and encrypted layers a
	// negative offset counts back from there, so -5 in a file of 100 bytes gives 95.
	ClassDB::bind_method("seek_end", &FileAccess::seek_end, DEFVAL(int64_t(0)));
	ClassDB::bind_method("get_position", &FileAccess::get_position);
	ClassDB::bind_method("get_length", &FileAccess::get_length);
	ClassDB::bind_method("eof_reached", &FileAccess::eof_reached);
	ClassDB::bind_method("get_8", &FileAccess::get_8);
	ClassDB::bind_method("get_16", &FileAccess::get_16);
	ClassDB::bind_method("get_32", &FileAccess::get_32);
	ClassDB::bind_method("get_64", &FileAccess::get_64);
	ClassDB::bind_method("get_half", &FileAccess::get_half);
	ClassDB::bind_method("get_float", &FileAccess::get_float);
	ClassDB::bind_method("get_double", &FileAccess::get_double);
	ClassDB::bind_method("get_real", &FileAccess::get_real);
	// get_buffer is overloaded, with a raw pointer form beside this one, so the bare name would
	// not tell the template which to bind. The cast picks the overload that returns a vector, and
	// its const has to match the declaration.
	ClassDB::bind_method("get_buffer", static_cast<Vector<uint8_t> (FileAccess::*)(int64_t) const>(&FileAccess::get_buffer));
	ClassDB::bind_method("get_line", &FileAccess::get_line);
	ClassDB::bind_method("get_csv_line", &FileAccess::get_csv_line, DEFVAL(String(",")));
	ClassDB::bind_method("get_as_text", &FileAccess::get_as_text, DEFVAL(false));
	ClassDB::bind_static_method(cls, "get_md5", &FileAccess::get_md5);
	ClassDB::bind_static_method(cls, "get_sha256", &FileAccess::get_sha256);
	ClassDB::bind_method("is_big_endian", &FileAccess::is_big_endian);
	ClassDB::bind_method("set_big_endian", &FileAccess::set_big_endian);
	ClassDB::bind_method("get_error", &FileAccess::get_error);
	// The same default as store_var below, so that a write and a read which both leave the flag
	// out agree with each other.
	ClassDB::bind_method("get_var", &FileAccess::get_var, DEFVAL(false));

	ClassDB::bind_method("store_8", &FileAccess::store_8);
	ClassDB::bind_method("store_16", &FileAccess::store_16);
	ClassDB::bind_method("store_32", &FileAccess::store_32);
	ClassDB::bind_method("store_64", &FileAccess::store_64);
	ClassDB::bind_method("store_half", &FileAccess::store_half);
	ClassDB::bind_method("store_float", &FileAccess::store_float);
	ClassDB::bind_method("store_double", &FileAccess::store_double);
	ClassDB::bind_method("store_real", &FileAccess::store_real);
	// As with get_buffer, the cast selects the vector overload over the raw pointer one. This one
	// is not const, because it writes.
	ClassDB::bind_method("store_buffer", static_cast<bool (FileAccess::*)(const Vector<uint8_t> &)>(&FileAccess::store_buffer));
	ClassDB::bind_method("store_line", &FileAccess::store_line);
	// The delimiter default equals that of get_csv_line and of the compatibility entry. Change
	// them together, or lines written with defaults no longer split the same way when read with
	// defaults.
	ClassDB::bind_method("store_csv_line", &FileAccess::store_csv_line, DEFVAL(String(",")));
	ClassDB::bind_method("store_string", &FileAccess::store_string);
	ClassDB::bind_method("store_var", &FileAccess::store_var, DEFVAL(false));
	ClassDB::bind_method("store_pascal_string", &FileAccess::store_pascal_string);
	ClassDB::bind_method("get_pascal_string", &FileAccess::get_pascal_string);
	ClassDB::bind_method("close", &FileAccess::close);

	ClassDB::bind_static_method(cls, "file_exists", &FileAccess::exists);
	ClassDB::bind_static_method(cls, "get_modified_time", &FileAccess::get_modified_time);
	ClassDB::bind_static_method(cls, "get_access_time", &FileAccess::get_access_time);
	ClassDB::bind_static_method(cls, "get_size", &FileAccess::get_size);
	ClassDB::bind_static_method(cls, "get_unix_permissions", &FileAccess::get_unix_permissions);
	ClassDB::bind_static_method(cls, "set_unix_permissions", &FileAccess::set_unix_permissions);
	ClassDB::bind_static_method(cls, "get_hidden_attribute", &FileAccess::get_hidden_attribute);
	ClassDB::bind_static_method(cls, "set_hidden_attribute", &FileAccess::set_hidden_attribute);
	ClassDB::bind_static_method(cls, "set_read_only_attribute", &FileAccess::set_read_only_attribute);
	ClassDB::bind_static_method(cls, "get_read_only_attribute", &FileAccess::get_read_only_attribute);

	// The accessors are given by script name, setter first, so both strings must match the binds
	// above exactly. Renaming one of those binds means changing it here too.
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian");

	// The layers do not treat the modes alike. The compressed one refuses READ_WRITE, and the
	// encrypted opens create a writer for exactly WRITE and a reader for the other modes.
	BIND_ENUM_CONSTANT(READ);
	BIND_ENUM_CONSTANT(WRITE);
	BIND_ENUM_CONSTANT(READ_WRITE);
	BIND_ENUM_CONSTANT(WRITE_READ);

	// open_compressed casts these values straight to Compression::Mode, so both enums must keep
	// equal numbers. The number also goes into the file header, so renumbering would make existing
	// files unreadable.
	BIND_ENUM_CONSTANT(COMPRESSION_FASTLZ);
	BIND_ENUM_CONSTANT(COMPRESSION_DEFLATE);
	BIND_ENUM_CONSTANT(COMPRESSION_ZSTD);
	BIND_ENUM_CONSTANT(COMPRESSION_GZIP);
	BIND_ENUM_CONSTANT(COMPRESSION_BROTLI);

	BIND_BITFIELD_FLAG(UNIX_READ_OWNER);
	BIND_BITFIELD_FLAG(UNIX_WRITE_OWNER);
	BIND_BITFIELD_FLAG(UNIX_EXECUTE_OWNER);
	BIND_BITFIELD_FLAG(UNIX_READ_GROUP);
	BIND_BITFIELD_FLAG(UNIX_WRITE_GROUP);
	BIND_BITFIELD_FLAG(UNIX_EXECUTE_GROUP);
	BIND_BITFIELD_FLAG(UNIX_READ_OTHER);
	BIND_BITFIELD_FLAG(UNIX_WRITE_OTHER);
	BIND_BITFIELD_FLAG(UNIX_EXECUTE_OTHER);
	BIND_BITFIELD_FLAG(UNIX_SET_USER_ID);
	BIND_BITFIELD_FLAG(UNIX_SET_GROUP_ID);
	BIND_BITFIELD_FLAG(UNIX_RESTRICTED_DELETE);
}

// Defaults belong to a single bind, not to the name, which is why "store_csv_line" and "store_var"
// repeat theirs here. Keep these signatures as they are: they stand for what older callers expect.
void FileAccess::_bind_compatibility_methods() {
	// The older "open_encrypted" took no IV. A static entry: the class is the instance class.
	MethodBind *open_encrypted_compat = create_method_bind(&FileAccess::_open_encrypted_compat);
	// Has to come before the bind call, which receives the method object and the name but no
	// class.
	open_encrypted_compat->set_instance_class(get_class_static());
	// No default value follows, as this form has no IV parameter that a caller could leave out.
	classdb_bind_with_defaults(open_encrypted_compat, true, "open_encrypted");
	ClassDB::bind_compatibility_method("store_8", &FileAccess::_store_8_compat);
	ClassDB::bind_compatibility_method("store_16", &FileAccess::_store_16_compat);
	ClassDB::bind_compatibility_method("store_32", &FileAccess::_store_32_compat);
	ClassDB::bind_compatibility_method("store_64", &FileAccess::_store_64_compat);
	ClassDB::bind_compatibility_method("store_half", &FileAccess::_store_half_compat);
	ClassDB::bind_compatibility_method("store_float", &FileAccess::_store_float_compat);
	ClassDB::bind_compatibility_method("store_double", &FileAccess::_store_double_compat);
	ClassDB::bind_compatibility_method("store_real", &FileAccess::_store_real_compat);
	ClassDB::bind_compatibility_method("store_buffer", &FileAccess::_store_buffer_compat);
	ClassDB::bind_compatibility_method("store_line", &FileAccess::_store_line_compat);
	ClassDB::bind_compatibility_method("store_csv_line", &FileAccess::_store_csv_line_compat, DEFVAL(String(",")));
	ClassDB::bind_compatibility_method("store_string", &FileAccess::_store_string_compat);
	ClassDB::bind_compatibility_method("store_var", &FileAccess::_store_var_compat, DEFVAL(false));
	ClassDB::bind_compatibility_method("store_pascal_string", &FileAccess::_store_pascal_string_compat);
}
