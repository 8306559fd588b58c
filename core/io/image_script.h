#pragma once

// The script-facing description of Image: every method scripts reach (name, argument and
// result descriptions, const and static marks, default values of the last arguments, and the
// function that calls it with Variant arguments), the storage property "data", and the integer
// constants with their enumerations. Image's `_bind_methods` registers the methods and the
// property with ClassDB from this table; the constants are kept here (the registry keeps no
// integer constants yet). Built once on first use, read-only afterwards (safe from any thread).

#include "core/io/image.h"
#include "core/object/property_info.h"

/// The most arguments any method takes.
constexpr int IMAGE_SCRIPT_MAX_ARGUMENTS = 5;

struct ImageScriptMethod {
	typedef void (*Invoke)(Image *p_image, const Variant **p_args, Variant &r_ret);

	StringName name;
	/// The same name as text, for the class registry's binding.
	const char *bind_name = nullptr;
	/// Name, result and argument descriptions, and `default_arguments` for the last
	/// arguments, in argument order.
	MethodInfo info;
	bool is_const = false;
	/// Static methods ignore the image they are called on (it may be null).
	bool is_static = false;
	Invoke invoke = nullptr;
};

struct ImageScriptConstant {
	/// The enumeration's short name ("Format"); empty for a plain constant.
	const char *enumeration;
	const char *name;
	int64_t value;
};

/// The 77 methods, in registration order.
const Vector<ImageScriptMethod> &image_script_methods();
/// The method of that name, or null.
const ImageScriptMethod *image_script_method(const StringName &p_name);
/// The 67 constants, in registration order: MAX_WIDTH, MAX_HEIGHT, then the enumerations
/// Format, Interpolation, AlphaMode, CompressMode, UsedChannels, CompressSource, ASTCFormat.
const Vector<ImageScriptConstant> &image_script_constants();
/// The storage property "data" (setter "_set_data", getter "_get_data").
PropertyInfo image_script_data_property();
