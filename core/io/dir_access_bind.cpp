// DirAccess: the script interface. Scripts get objects from "open" and "create_temp"; their
// "get_next" is the filtered listing step, while engine code calling the virtual sees every
// entry. Static methods are called on the class.

#include "core/io/dir_access.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/variant/variant.h"

// Maps script names to methods. Bound pointers to virtual methods still dispatch to the back end's
// override when called, so binding the base class covers every back end. A script name can differ
// from the C++ one: "open", "create_temp" and "get_drive_count" lead to the underscore forms.
void DirAccess::_bind_methods() {
	const StringName &cls = get_class_static();
	ClassDB::bind_static_method(cls, "open", &DirAccess::_open);
	ClassDB::bind_static_method(cls, "get_open_error", &DirAccess::get_open_error);
	// The two defaults belong to the trailing parameters, in order: an empty prefix, and not
	// keeping the directory.
	ClassDB::bind_static_method(cls, "create_temp", &DirAccess::_create_temp, DEFVAL(String()), DEFVAL(false));

	ClassDB::bind_method("list_dir_begin", &DirAccess::list_dir_begin);
	// The filter takes the place of a hidden query: current_is_hidden is not bound, and scripts
	// steer it with the include flags instead.
	ClassDB::bind_method("get_next", &DirAccess::_get_next);
	ClassDB::bind_method("current_is_dir", &DirAccess::current_is_dir);
	ClassDB::bind_method("list_dir_end", &DirAccess::list_dir_end);
	ClassDB::bind_method("get_files", &DirAccess::get_files);
	ClassDB::bind_static_method(cls, "get_files_at", &DirAccess::get_files_at);
	ClassDB::bind_method("get_directories", &DirAccess::get_directories);
	ClassDB::bind_static_method(cls, "get_directories_at", &DirAccess::get_directories_at);
	// The virtual get_drive_count needs an object, so the static name leads to a wrapper that
	// makes its own; get_drive_name wraps get_drive in the same way.
	ClassDB::bind_static_method(cls, "get_drive_count", &DirAccess::_get_drive_count);
	ClassDB::bind_static_method(cls, "get_drive_name", &DirAccess::get_drive_name);
	ClassDB::bind_method("get_current_drive", &DirAccess::get_current_drive);
	ClassDB::bind_method("change_dir", &DirAccess::change_dir);
	// Default arguments are not part of a method pointer's type, so they are repeated here and
	// have to be kept equal to the header's.
	ClassDB::bind_method("get_current_dir", &DirAccess::get_current_dir, DEFVAL(true));
	ClassDB::bind_method("make_dir", &DirAccess::make_dir);
	ClassDB::bind_static_method(cls, "make_dir_absolute", &DirAccess::make_dir_absolute);
	ClassDB::bind_method("make_dir_recursive", &DirAccess::make_dir_recursive);
	ClassDB::bind_static_method(cls, "make_dir_recursive_absolute", &DirAccess::make_dir_recursive_absolute);
	ClassDB::bind_method("file_exists", &DirAccess::file_exists);
	ClassDB::bind_method("dir_exists", &DirAccess::dir_exists);
	ClassDB::bind_static_method(cls, "dir_exists_absolute", &DirAccess::dir_exists_absolute);
	ClassDB::bind_method("get_space_left", &DirAccess::get_space_left);
	ClassDB::bind_method("copy", &DirAccess::copy, DEFVAL(-1));
	ClassDB::bind_static_method(cls, "copy_absolute", &DirAccess::copy_absolute, DEFVAL(-1));
	ClassDB::bind_method("rename", &DirAccess::rename);
	ClassDB::bind_static_method(cls, "rename_absolute", &DirAccess::rename_absolute);
	ClassDB::bind_method("remove", &DirAccess::remove);
	ClassDB::bind_static_method(cls, "remove_absolute", &DirAccess::remove_absolute);
	ClassDB::bind_method("is_link", &DirAccess::is_link);
	ClassDB::bind_method("read_link", &DirAccess::read_link);
	ClassDB::bind_method("create_link", &DirAccess::create_link);
	ClassDB::bind_method("is_bundle", &DirAccess::is_bundle);
	ClassDB::bind_method("set_include_navigational", &DirAccess::set_include_navigational);
	ClassDB::bind_method("get_include_navigational", &DirAccess::get_include_navigational);
	ClassDB::bind_method("set_include_hidden", &DirAccess::set_include_hidden);
	ClassDB::bind_method("get_include_hidden", &DirAccess::get_include_hidden);
	ClassDB::bind_method("get_filesystem_type", &DirAccess::get_filesystem_type);
	ClassDB::bind_method("is_case_sensitive", &DirAccess::is_case_sensitive);
	ClassDB::bind_method("is_equivalent", &DirAccess::is_equivalent);

	// Properties refer to their setter and getter by script name, so these strings must match the
	// names bound above; renaming one side alone breaks the property.
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "include_navigational"), "set_include_navigational", "get_include_navigational");
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "include_hidden"), "set_include_hidden", "get_include_hidden");
}
