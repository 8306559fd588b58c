// Image: the script-facing interface: the table of methods, the storage property and the
// constants, and the binding that registers the methods and the property with ClassDB.

#include "core/io/image_script.h"

#include "core/math/color.h"
#include "core/math/face3.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"

#include <initializer_list>

namespace {

using Invoke = ImageScriptMethod::Invoke;

// Arguments in the table carry a type but no name, so the name passed here is an empty String.
PropertyInfo image_bind_type(Variant::Type p_type) {
	return PropertyInfo(p_type, String());
}

// An INT described as an enumeration ("Image.Format", or a global one such as "Error").
PropertyInfo image_bind_enum(const char *p_enum) {
	// The type stays INT because enum values cross the script boundary as integers. The class name
	// and PROPERTY_USAGE_CLASS_IS_ENUM only tell scripts which enumeration to show, and the
	// lambdas cast to and from the C++ enum themselves.
	return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_CLASS_IS_ENUM, StringName(p_enum));
}

// Serves both as an argument and as a return description. The resource hint narrows the OBJECT
// type to Image for tools, while the check at call time happens in image_bind_image_arg.
PropertyInfo image_bind_image() {
	return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_RESOURCE_TYPE, "Image");
}

// Describes a method without a result. A default PropertyInfo has type NIL, which
// ImageScriptMethodBind reads as "returns nothing" and image_bind_to_native answers by writing
// nothing.
PropertyInfo image_bind_none() {
	return PropertyInfo();
}

// Unpacks an object argument. cast_to gives null for an object of another class, so a wrong object
// reaches the Image method as an empty Ref, just as a null argument does. The Ref also keeps the
// image alive for the length of the call.
Ref<Image> image_bind_image_arg(const Variant *p_arg) {
	return Ref<Image>(cast_to<Image>(static_cast<Object *>(*p_arg)));
}

// Callers often pass a temporary Ref that dies at the end of the statement, so the Variant must
// hold the image by then. An empty Ref becomes a Variant made from a null object pointer, which is
// how a failed static constructor shows up in scripts.
Variant image_bind_image_ret(const Ref<Image> &p_image) {
	return Variant(static_cast<const Object *>(p_image.ptr()));
}

// The single store behind the public accessors and the binding. It is filled once by its
// constructor and is const from then on. That matters because ImageScriptMethodBind keeps
// references to elements of methods, which a later push_back could move.
struct ImageBindTable {
	Vector<ImageScriptMethod> methods;
	// Maps a name to an index in methods rather than to a pointer, since the vector may reallocate
	// while the table is still growing.
	HashMap<StringName, int> by_name;
	Vector<ImageScriptConstant> constants;

	// Appends one method. Arguments are listed in call order and defaults belong to the last
	// arguments, so p_defaults may not be longer than p_args. The lambda receives a complete
	// argument array in that same order, so its indices into p_args must match the described list.
	void add(const char *p_name, bool p_const, bool p_static, const PropertyInfo &p_return, std::initializer_list<PropertyInfo> p_args, std::initializer_list<Variant> p_defaults, Invoke p_invoke) {
		ImageScriptMethod method;
		method.name = StringName(p_name);
		method.bind_name = p_name;
		method.info.name = p_name;
		method.info.return_value = p_return;
		for (const PropertyInfo &arg : p_args) {
			method.info.arguments.push_back(arg);
		}
		// Defaults are stored left to right for the trailing arguments. With resize, three
		// arguments and one default mean that the default belongs to the argument at index 2.
		for (const Variant &value : p_defaults) {
			method.info.default_arguments.push_back(value);
		}
		method.is_const = p_const;
		method.is_static = p_static;
		// The const and static bits are repeated in the flags for readers of the MethodInfo, while
		// ImageScriptMethodBind uses the two booleans set above. Both come from the same
		// parameters, so they cannot disagree.
		method.info.flags = METHOD_FLAGS_DEFAULT | (p_const ? uint32_t(METHOD_FLAG_CONST) : 0u) | (p_static ? uint32_t(METHOD_FLAG_STATIC) : 0u);
		// Calls gather their arguments on the stack (ImageScriptMethodBind::call).
		CRASH_IF(method.info.arguments.size() > IMAGE_SCRIPT_MAX_ARGUMENTS);
		method.invoke = p_invoke;
		// Must run before the push_back: the current size is the index the method is about to get.
		// Names have to be unique, because a map key can lead to one entry only while methods
		// would hold both.
		by_name.insert(method.name, int(methods.size()));
		methods.push_back(method);
	}

	ImageBindTable();
	void add_data_methods();
	void add_pixel_methods();
	void add_geometry_methods();
	void add_color_methods();
	void add_codec_methods();
	void add_constants();
};

// These two names make the second and third arguments of add readable in the rows below, where a
// plain false stands for the opposite.
constexpr bool IMAGE_CONST = true;
constexpr bool IMAGE_STATIC = true;

// Adds size, format, mipmap, resizing, creation and file loading methods. Each lambda converts its
// Variants to the C++ parameter types and stores a result, if there is one, in r_ret. Even const
// methods get a non-const Image pointer, so the const mark in a row is a description that must be
// kept in step with the C++ declaration by hand.
void ImageBindTable::add_data_methods() {
	// Descriptions used by several rows are built once here and copied into each method by add.
	const PropertyInfo format = image_bind_enum("Image.Format");
	const PropertyInfo int_type = image_bind_type(Variant::INT);
	const PropertyInfo bool_type = image_bind_type(Variant::BOOL);
	const PropertyInfo bytes = image_bind_type(Variant::PACKED_BYTE_ARRAY);

	add("get_width", IMAGE_CONST, false, int_type, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_width(); });
	add("get_height", IMAGE_CONST, false, int_type, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_height(); });
	add("get_size", IMAGE_CONST, false, image_bind_type(Variant::VECTOR2I), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_size(); });
	add("has_mipmaps", IMAGE_CONST, false, bool_type, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->has_mipmaps(); });
	// Enum results are widened to int64_t, the integer type a Variant stores, which agrees with
	// the INT type in the enum description.
	add("get_format", IMAGE_CONST, false, format, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = int64_t(p_image->get_format()); });
	add("get_data", IMAGE_CONST, false, bytes, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_data(); });
	add("get_data_size", IMAGE_CONST, false, int_type, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_data_size(); });
	// The integer is turned into the enum without a range check at this level, so judging the
	// value is up to the Image method. The unnamed Variant parameter marks a row that leaves the
	// result NIL.
	add("convert", false, false, image_bind_none(), { format }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->convert(Image::Format(int(*p_args[0]))); });
	add("get_mipmap_count", IMAGE_CONST, false, int_type, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_mipmap_count(); });
	add("get_mipmap_offset", IMAGE_CONST, false, int_type, { int_type }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->get_mipmap_offset(int(*p_args[0])); });
	// Both arguments have defaults, so a call without arguments becomes resize_to_po2(false,
	// INTERPOLATE_BILINEAR).
	add("resize_to_po2", false, false, image_bind_none(), { bool_type, image_bind_enum("Image.Interpolation") }, { false, int64_t(Image::INTERPOLATE_BILINEAR) }, [](Image *p_image, const Variant **p_args, Variant &) { p_image->resize_to_po2(bool(*p_args[0]), Image::Interpolation(int(*p_args[1]))); });
	// Accepts two or three arguments. With two, the checked call takes default number 2 - (3 - 1)
	// = 0, the bilinear interpolation.
	add("resize", false, false, image_bind_none(), { int_type, int_type, image_bind_enum("Image.Interpolation") }, { int64_t(Image::INTERPOLATE_BILINEAR) }, [](Image *p_image, const Variant **p_args, Variant &) { p_image->resize(int(*p_args[0]), int(*p_args[1]), Image::Interpolation(int(*p_args[2]))); });
	add("shrink_x2", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->shrink_x2(); });
	add("crop", false, false, image_bind_none(), { int_type, int_type }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->crop(int(*p_args[0]), int(*p_args[1])); });
	add("flip_x", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->flip_x(); });
	add("flip_y", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->flip_y(); });
	// Returns an Error as an integer, so a script can tell whether the mipmaps were made.
	add("generate_mipmaps", false, false, image_bind_enum("Error"), { bool_type }, { false }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->generate_mipmaps(bool(*p_args[0]))); });
	add("clear_mipmaps", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->clear_mipmaps(); });
	// Registered with the same body as create_empty below, so both script names give the same
	// image. Static rows leave the Image pointer unnamed because there is no instance to work on.
	add("create", false, IMAGE_STATIC, image_bind_image(), { int_type, int_type, bool_type, format }, {}, [](Image *, const Variant **p_args, Variant &r_ret) { r_ret = image_bind_image_ret(Image::create_empty(int(*p_args[0]), int(*p_args[1]), bool(*p_args[2]), Image::Format(int(*p_args[3])))); });
	add("create_empty", false, IMAGE_STATIC, image_bind_image(), { int_type, int_type, bool_type, format }, {}, [](Image *, const Variant **p_args, Variant &r_ret) { r_ret = image_bind_image_ret(Image::create_empty(int(*p_args[0]), int(*p_args[1]), bool(*p_args[2]), Image::Format(int(*p_args[3])))); });
	// Together with set_data this is the longest argument list in the table, so
	// IMAGE_SCRIPT_MAX_ARGUMENTS has to be at least 5 to pass the check in add.
	add("create_from_data", false, IMAGE_STATIC, image_bind_image(), { int_type, int_type, bool_type, format, bytes }, {}, [](Image *, const Variant **p_args, Variant &r_ret) { r_ret = image_bind_image_ret(Image::create_from_data(int(*p_args[0]), int(*p_args[1]), bool(*p_args[2]), Image::Format(int(*p_args[3])), PackedByteArray(*p_args[4]))); });
	add("set_data", false, false, image_bind_none(), { int_type, int_type, bool_type, format, bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->set_data(int(*p_args[0]), int(*p_args[1]), bool(*p_args[2]), Image::Format(int(*p_args[3])), PackedByteArray(*p_args[4])); });
	add("is_empty", IMAGE_CONST, false, bool_type, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->is_empty(); });
	// Loads into the existing instance and reports an Error, whereas load_from_file below is
	// static and reports failure as a null image.
	add("load", false, false, image_bind_enum("Error"), { image_bind_type(Variant::STRING) }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load(String(*p_args[0]))); });
	add("load_from_file", false, IMAGE_STATIC, image_bind_image(), { image_bind_type(Variant::STRING) }, {}, [](Image *, const Variant **p_args, Variant &r_ret) { r_ret = image_bind_image_ret(Image::load_from_file(String(*p_args[0]))); });
}

// Adds the savers, in pairs. The variant that takes a path returns an Error, and the _to_buffer
// variant returns the encoded bytes, with an empty array when no encoder is installed. All are
// const because saving is not meant to change the image.
void ImageBindTable::add_codec_methods() {
	const PropertyInfo error = image_bind_enum("Error");
	const PropertyInfo string = image_bind_type(Variant::STRING);
	const PropertyInfo bytes = image_bind_type(Variant::PACKED_BYTE_ARRAY);
	const PropertyInfo bool_type = image_bind_type(Variant::BOOL);
	const PropertyInfo float_type = image_bind_type(Variant::FLOAT);

	add("save_png", IMAGE_CONST, false, error, { string }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->save_png(String(*p_args[0]))); });
	add("save_png_to_buffer", IMAGE_CONST, false, bytes, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->save_png_to_buffer(); });
	// The default is a double, as in any FLOAT Variant, and is narrowed to float in the lambda.
	// The value 0.75 is exact in both types, so nothing is lost on the way.
	add("save_jpg", IMAGE_CONST, false, error, { string, float_type }, { 0.75 }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->save_jpg(String(*p_args[0]), float(*p_args[1]))); });
	add("save_jpg_to_buffer", IMAGE_CONST, false, bytes, { float_type }, { 0.75 }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->save_jpg_to_buffer(float(*p_args[0])); });
	add("save_exr", IMAGE_CONST, false, error, { string, bool_type }, { false }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->save_exr(String(*p_args[0]), bool(*p_args[1]))); });
	add("save_exr_to_buffer", IMAGE_CONST, false, bytes, { bool_type }, { false }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->save_exr_to_buffer(bool(*p_args[0])); });
	add("save_dds", IMAGE_CONST, false, error, { string }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->save_dds(String(*p_args[0]))); });
	add("save_dds_to_buffer", IMAGE_CONST, false, bytes, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->save_dds_to_buffer(); });
	// Only the path is required (3 arguments - 2 defaults = 1). A call with just a path is
	// lossless, and Image::save_webp then skips its range check on the quality.
	add("save_webp", IMAGE_CONST, false, error, { string, bool_type, float_type }, { false, 0.75 }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->save_webp(String(*p_args[0]), bool(*p_args[1]), float(*p_args[2]))); });
	// Without a path both remaining arguments have defaults, so the smallest accepted call has no
	// arguments.
	add("save_webp_to_buffer", IMAGE_CONST, false, bytes, { bool_type, float_type }, { false, 0.75 }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->save_webp_to_buffer(bool(*p_args[0]), float(*p_args[1])); });
}

// Adds alpha and channel detection, compression, rotation, colour conversion and the image
// comparison. Rows that change pixels in place have no const mark and mostly return nothing.
void ImageBindTable::add_color_methods() {
	const PropertyInfo float_type = image_bind_type(Variant::FLOAT);
	const PropertyInfo compress_mode = image_bind_enum("Image.CompressMode");
	const PropertyInfo astc_format = image_bind_enum("Image.ASTCFormat");

	add("detect_alpha", IMAGE_CONST, false, image_bind_enum("Image.AlphaMode"), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = int64_t(p_image->detect_alpha()); });
	add("is_invisible", IMAGE_CONST, false, image_bind_type(Variant::BOOL), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->is_invisible(); });
	// The source hint defaults to generic, which lets the pixels decide.
	// Image::detect_used_channels answers RG for a normal map without reading any of them.
	add("detect_used_channels", IMAGE_CONST, false, image_bind_enum("Image.UsedChannels"), { image_bind_enum("Image.CompressSource") }, { int64_t(Image::COMPRESS_SOURCE_GENERIC) }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->detect_used_channels(Image::CompressSource(int(*p_args[0])))); });
	// Only the mode is required. compress(mode) runs with a generic source and 4x4 ASTC blocks,
	// and the channels are found by scanning the image. Image::compress checks the range of mode
	// and source, so the plain casts here are followed by a test there.
	add("compress", false, false, image_bind_enum("Error"), { compress_mode, image_bind_enum("Image.CompressSource"), astc_format }, { int64_t(Image::COMPRESS_SOURCE_GENERIC), int64_t(Image::ASTC_FORMAT_4x4) }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->compress(Image::CompressMode(int(*p_args[0])), Image::CompressSource(int(*p_args[1])), Image::ASTCFormat(int(*p_args[2])))); });
	// For callers that already know which channels matter, so they must be given and no scan takes
	// place. Just the ASTC block size has a default.
	add("compress_from_channels", false, false, image_bind_enum("Error"), { compress_mode, image_bind_enum("Image.UsedChannels"), astc_format }, { int64_t(Image::ASTC_FORMAT_4x4) }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->compress_from_channels(Image::CompressMode(int(*p_args[0])), Image::UsedChannels(int(*p_args[1])), Image::ASTCFormat(int(*p_args[2])))); });
	add("decompress", false, false, image_bind_enum("Error"), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = int64_t(p_image->decompress()); });
	add("is_compressed", IMAGE_CONST, false, image_bind_type(Variant::BOOL), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->is_compressed(); });
	// ClockDirection is a global enumeration, so its name has no "Image." prefix, the same as for
	// Error.
	add("rotate_90", false, false, image_bind_none(), { image_bind_enum("ClockDirection") }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->rotate_90(ClockDirection(int(*p_args[0]))); });
	add("rotate_180", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->rotate_180(); });
	add("fix_alpha_edges", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->fix_alpha_edges(); });
	add("premultiply_alpha", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->premultiply_alpha(); });
	add("srgb_to_linear", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->srgb_to_linear(); });
	add("linear_to_srgb", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->linear_to_srgb(); });
	add("normal_map_to_xy", false, false, image_bind_none(), {}, {}, [](Image *p_image, const Variant **, Variant &) { p_image->normal_map_to_xy(); });
	// The converted image comes back as the result, so this row needs an object description and
	// image_bind_image_ret, unlike the conversions above, which return nothing.
	add("rgbe_to_srgb", false, false, image_bind_image(), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = image_bind_image_ret(p_image->rgbe_to_srgb()); });
	add("bump_map_to_normal_map", false, false, image_bind_none(), { float_type }, { 1.0 }, [](Image *p_image, const Variant **p_args, Variant &) { p_image->bump_map_to_normal_map(float(*p_args[0])); });
	// Neither argument has a default. A null or foreign object becomes an empty Ref, for which the
	// method returns its placeholder dictionary. There is no const mark because the C++ method is
	// not declared const, although it compares duplicates.
	add("compute_image_metrics", false, false, image_bind_type(Variant::DICTIONARY), { image_bind_image(), image_bind_type(Variant::BOOL) }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->compute_image_metrics(image_bind_image_arg(p_args[0]), bool(*p_args[1])); });
}

// Adds copying, blending, filling and region methods, plus the accessors of the storage property.
// The copying rows share one order: source image, optional mask, source rectangle, destination
// point.
void ImageBindTable::add_geometry_methods() {
	const PropertyInfo rect = image_bind_type(Variant::RECT2I);
	const PropertyInfo point = image_bind_type(Variant::VECTOR2I);
	const PropertyInfo image = image_bind_image();

	add("blit_rect", false, false, image_bind_none(), { image, rect, point }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->blit_rect(image_bind_image_arg(p_args[0]), Rect2i(*p_args[1]), Vector2i(*p_args[2])); });
	// The mask takes index 1, which moves the rectangle and the point to 2 and 3. A row derived
	// from blit_rect has to shift both indices in the same way.
	add("blit_rect_mask", false, false, image_bind_none(), { image, image, rect, point }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->blit_rect_mask(image_bind_image_arg(p_args[0]), image_bind_image_arg(p_args[1]), Rect2i(*p_args[2]), Vector2i(*p_args[3])); });
	add("blend_rect", false, false, image_bind_none(), { image, rect, point }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->blend_rect(image_bind_image_arg(p_args[0]), Rect2i(*p_args[1]), Vector2i(*p_args[2])); });
	add("blend_rect_mask", false, false, image_bind_none(), { image, image, rect, point }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->blend_rect_mask(image_bind_image_arg(p_args[0]), image_bind_image_arg(p_args[1]), Rect2i(*p_args[2]), Vector2i(*p_args[3])); });
	add("fill", false, false, image_bind_none(), { image_bind_type(Variant::COLOR) }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->fill(Color(*p_args[0])); });
	add("fill_rect", false, false, image_bind_none(), { rect, image_bind_type(Variant::COLOR) }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->fill_rect(Rect2i(*p_args[0]), Color(*p_args[1])); });
	add("get_used_rect", IMAGE_CONST, false, rect, {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->get_used_rect(); });
	add("get_region", IMAGE_CONST, false, image, { rect }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = image_bind_image_ret(p_image->get_region(Rect2i(*p_args[0]))); });
	// The script name differs from the C++ one: copy_from runs copy_internals_from, the step the
	// buffer loaders also use to take over a decoded image.
	add("copy_from", false, false, image_bind_none(), { image }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->copy_internals_from(image_bind_image_arg(p_args[0])); });
	// This and _get_data form the setter and getter of the "data" property. Image::_bind_methods
	// names them as strings, so renaming one here means renaming it there as well. They exchange a
	// Dictionary, unlike set_data and get_data, which deal in raw bytes.
	add("_set_data", false, false, image_bind_none(), { image_bind_type(Variant::DICTIONARY) }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->_set_data(Dictionary(*p_args[0])); });
	add("_get_data", IMAGE_CONST, false, image_bind_type(Variant::DICTIONARY), {}, {}, [](Image *p_image, const Variant **, Variant &r_ret) { r_ret = p_image->_get_data(); });
}

// Adds single pixel access and the brightness style adjustment. Pixel methods come in two forms,
// one with a Vector2i and one with separate x and y integers, and so the colour argument sits at
// index 1 or at index 2.
void ImageBindTable::add_pixel_methods() {
	const PropertyInfo int_type = image_bind_type(Variant::INT);
	const PropertyInfo color = image_bind_type(Variant::COLOR);
	const PropertyInfo point = image_bind_type(Variant::VECTOR2I);

	add("get_pixelv", IMAGE_CONST, false, color, { point }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->get_pixelv(Vector2i(*p_args[0])); });
	add("get_pixel", IMAGE_CONST, false, color, { int_type, int_type }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = p_image->get_pixel(int(*p_args[0]), int(*p_args[1])); });
	add("set_pixelv", false, false, image_bind_none(), { point, color }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->set_pixelv(Vector2i(*p_args[0]), Color(*p_args[1])); });
	add("set_pixel", false, false, image_bind_none(), { int_type, int_type, color }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->set_pixel(int(*p_args[0]), int(*p_args[1]), Color(*p_args[2])); });
	add("adjust_bcs", false, false, image_bind_none(), { image_bind_type(Variant::FLOAT), image_bind_type(Variant::FLOAT), image_bind_type(Variant::FLOAT) }, {}, [](Image *p_image, const Variant **p_args, Variant &) { p_image->adjust_bcs(float(*p_args[0]), float(*p_args[1]), float(*p_args[2])); });
}

// Collects the constants for scripts. Apart from the two size limits and the formats, values are
// derived from the position of a name in its list, so each list has to follow the order of the C++
// enum.
void ImageBindTable::add_constants() {
	// An empty enumeration string marks a plain class constant. Image::_bind_methods tests for it
	// and binds the constant without an enumeration name.
	constants.push_back({ "", "MAX_WIDTH", Image::MAX_WIDTH });
	constants.push_back({ "", "MAX_HEIGHT", Image::MAX_HEIGHT });
	// Indexed by the value of Image::Format. The explicit size makes surplus names a compile
	// error, but a format added to the enum without a name here would leave a null pointer in the
	// last slot, and a wrong order would attach names to the wrong formats.
	static const char *const format_names[Image::FORMAT_MAX + 1] = {
		"FORMAT_L8", "FORMAT_LA8", "FORMAT_R8", "FORMAT_RG8", "FORMAT_RGB8", "FORMAT_RGBA8", "FORMAT_RGBA4444", "FORMAT_RGB565",
		"FORMAT_RF", "FORMAT_RGF", "FORMAT_RGBF", "FORMAT_RGBAF", "FORMAT_RH", "FORMAT_RGH", "FORMAT_RGBH", "FORMAT_RGBAH",
		"FORMAT_RGBE9995", "FORMAT_DXT1", "FORMAT_DXT3", "FORMAT_DXT5", "FORMAT_RGTC_R", "FORMAT_RGTC_RG", "FORMAT_BPTC_RGBA",
		"FORMAT_BPTC_RGBF", "FORMAT_BPTC_RGBFU", "FORMAT_ETC", "FORMAT_ETC2_R11", "FORMAT_ETC2_R11S", "FORMAT_ETC2_RG11",
		"FORMAT_ETC2_RG11S", "FORMAT_ETC2_RGB8", "FORMAT_ETC2_RGBA8", "FORMAT_ETC2_RGB8A1", "FORMAT_ETC2_RA_AS_RG",
		"FORMAT_DXT5_RA_AS_RG", "FORMAT_ASTC_4x4", "FORMAT_ASTC_4x4_HDR", "FORMAT_ASTC_8x8", "FORMAT_ASTC_8x8_HDR", "FORMAT_MAX"
	};
	// The bound is inclusive so that FORMAT_MAX itself is exposed, which is why the array has
	// FORMAT_MAX + 1 entries.
	for (int i = 0; i <= Image::FORMAT_MAX; i++) {
		constants.push_back({ "Format", format_names[i], i });
	}
	// Numbers names from 0 upwards, which suits only enums that start at 0 and have no gaps. For
	// AlphaMode it gives ALPHA_NONE 0, ALPHA_BIT 1 and ALPHA_BLEND 2. A new value in the middle of
	// an enum must be inserted at the same place in its list.
	auto add_enumeration = [this](const char *p_enumeration, std::initializer_list<const char *> p_names) {
		int64_t value = 0;
		for (const char *name : p_names) {
			constants.push_back({ p_enumeration, name, value++ });
		}
	};
	add_enumeration("Interpolation", { "INTERPOLATE_NEAREST", "INTERPOLATE_BILINEAR", "INTERPOLATE_CUBIC", "INTERPOLATE_TRILINEAR", "INTERPOLATE_LANCZOS" });
	add_enumeration("AlphaMode", { "ALPHA_NONE", "ALPHA_BIT", "ALPHA_BLEND" });
	// COMPRESS_MAX is listed too and gets 5, the number of modes before it. It has to stay last.
	add_enumeration("CompressMode", { "COMPRESS_S3TC", "COMPRESS_ETC", "COMPRESS_ETC2", "COMPRESS_BPTC", "COMPRESS_ASTC", "COMPRESS_MAX" });
	add_enumeration("UsedChannels", { "USED_CHANNELS_L", "USED_CHANNELS_LA", "USED_CHANNELS_R", "USED_CHANNELS_RG", "USED_CHANNELS_RGB", "USED_CHANNELS_RGBA" });
	// The C++ enum also has COMPRESS_SOURCE_MAX, used as a bound in Image::compress, but that
	// value is not offered to scripts.
	add_enumeration("CompressSource", { "COMPRESS_SOURCE_GENERIC", "COMPRESS_SOURCE_SRGB", "COMPRESS_SOURCE_NORMAL" });
	add_enumeration("ASTCFormat", { "ASTC_FORMAT_4x4", "ASTC_FORMAT_8x8" });
}

// Fills the table. The order of these calls fixes the order of methods, and with it the order in
// which Image::_bind_methods registers them. Lookups by name do not depend on it.
ImageBindTable::ImageBindTable() {
	add_data_methods();
	add_geometry_methods();
	add_pixel_methods();
	add_color_methods();
	add_codec_methods();
	const PropertyInfo error = image_bind_enum("Error");
	const PropertyInfo bytes = image_bind_type(Variant::PACKED_BYTE_ARRAY);
	const PropertyInfo float_type = image_bind_type(Variant::FLOAT);
	// The buffer loaders share one shape: bytes in, Error out, and the decoded picture replaces
	// the contents of p_image only when decoding succeeds.
	add("load_png_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_png_from_buffer(PackedByteArray(*p_args[0]))); });
	add("load_jpg_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_jpg_from_buffer(PackedByteArray(*p_args[0]))); });
	add("load_webp_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_webp_from_buffer(PackedByteArray(*p_args[0]))); });
	add("load_tga_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_tga_from_buffer(PackedByteArray(*p_args[0]))); });
	add("load_bmp_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_bmp_from_buffer(PackedByteArray(*p_args[0]))); });
	add("load_ktx_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_ktx_from_buffer(PackedByteArray(*p_args[0]))); });
	add("load_dds_from_buffer", false, false, error, { bytes }, {}, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_dds_from_buffer(PackedByteArray(*p_args[0]))); });
	// SVG is drawn at a chosen size, hence the extra scale, where the default 1.0 keeps the size
	// given by the document.
	add("load_svg_from_buffer", false, false, error, { bytes, float_type }, { 1.0 }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_svg_from_buffer(PackedByteArray(*p_args[0]), float(*p_args[1]))); });
	// Takes the SVG source as text. Image::load_svg_from_string encodes it as UTF-8 and goes on
	// through the buffer loader, so both rows share the same errors.
	add("load_svg_from_string", false, false, error, { image_bind_type(Variant::STRING), float_type }, { 1.0 }, [](Image *p_image, const Variant **p_args, Variant &r_ret) { r_ret = int64_t(p_image->load_svg_from_string(String(*p_args[0]), float(*p_args[1]))); });
	add_constants();
}

// The table is built on the first call instead of during static initialisation, and C++ guarantees
// that this happens once even if several threads arrive together. Since it is const afterwards,
// references and pointers handed out below stay valid until the program shuts down.
const ImageBindTable &image_bind_table() {
	static const ImageBindTable table;
	return table;
}

} // namespace

const Vector<ImageScriptMethod> &image_script_methods() {
	return image_bind_table().methods;
}

// Finds a method by name without scanning the vector. The result points into the table, so the
// caller must not free it, and it is null for an unknown name.
const ImageScriptMethod *image_script_method(const StringName &p_name) {
	const ImageBindTable &table = image_bind_table();
	const int *index = table.by_name.getptr(p_name);
	return index ? &table.methods[*index] : nullptr;
}

const Vector<ImageScriptConstant> &image_script_constants() {
	return image_bind_table().constants;
}

// With storage as its only usage flag, the property is saved with the resource but not shown in
// the inspector. Its value goes through the _get_data and _set_data rows of the table.
PropertyInfo image_script_data_property() {
	return PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_STORAGE);
}

/*************************************************************************/
/*  Binding                                                              */
/*************************************************************************/

namespace {

// A native value of one of the table's argument types as a Variant (the pointer-call
// convention: integers as int64_t, reals as double, booleans as one byte, objects as a pointer).
Variant image_bind_from_native(Variant::Type p_type, const void *p_arg) {
	// The type comes from the table, so p_arg must point to exactly the native type of that case.
	// Nothing here can detect a mismatch.
	switch (p_type) {
		case Variant::BOOL:
			// Reads a byte and compares it with 0, so any non-zero byte counts as true.
			return *static_cast<const uint8_t *>(p_arg) != 0;
		case Variant::INT:
			return *static_cast<const int64_t *>(p_arg);
		// Enum arguments arrive here as well, because the table describes them as INT. The caller
		// therefore has to supply a full 64-bit integer for an enum.
		case Variant::FLOAT:
			// Reals are always read as double, even where the Image method takes a float. The
			// lambda does the narrowing.
			return *static_cast<const double *>(p_arg);
		case Variant::STRING:
			return *static_cast<const String *>(p_arg);
		case Variant::VECTOR2I:
			return *static_cast<const Vector2i *>(p_arg);
		case Variant::RECT2I:
			return *static_cast<const Rect2i *>(p_arg);
		case Variant::COLOR:
			return *static_cast<const Color *>(p_arg);
		case Variant::DICTIONARY:
			return *static_cast<const Dictionary *>(p_arg);
		case Variant::PACKED_BYTE_ARRAY:
			return *static_cast<const PackedByteArray *>(p_arg);
		// The argument points to an object pointer, not to the object, hence the double
		// indirection. Whether the object is an Image is found out later, in image_bind_image_arg.
		case Variant::OBJECT:
			return Variant(*static_cast<Object *const *>(p_arg));
		default:
			// Reached when a row uses an argument type without a case above. Whoever adds such a
			// row must add its conversion here too.
			FAIL_ALWAYS_V_MSG(Variant(), vformat("Image methods take no argument of type %s.", Variant::get_type_name(p_type)));
	}
}

// Writes a result of one of the table's result types through the pointer-call convention
// (objects as Ref<Image>).
void image_bind_to_native(Variant::Type p_type, const Variant &p_value, void *r_ret) {
	// Each case assigns to an existing object, so r_ret must point to a constructed value of the
	// right type and not to raw memory. FLOAT and STRING have no case because no row of the table
	// returns them.
	switch (p_type) {
		// A method without a result leaves the caller's memory untouched.
		case Variant::NIL:
			break;
		case Variant::BOOL:
			*static_cast<bool *>(r_ret) = bool(p_value);
			break;
		case Variant::INT:
			*static_cast<int64_t *>(r_ret) = int64_t(p_value);
			break;
		case Variant::VECTOR2I:
			*static_cast<Vector2i *>(r_ret) = Vector2i(p_value);
			break;
		case Variant::RECT2I:
			*static_cast<Rect2i *>(r_ret) = Rect2i(p_value);
			break;
		case Variant::COLOR:
			*static_cast<Color *>(r_ret) = Color(p_value);
			break;
		case Variant::DICTIONARY:
			*static_cast<Dictionary *>(r_ret) = Dictionary(p_value);
			break;
		case Variant::PACKED_BYTE_ARRAY:
			*static_cast<PackedByteArray *>(r_ret) = PackedByteArray(p_value);
			break;
		// Arguments come in as bare object pointers, but a result goes out as a Ref, so the caller
		// holds a counted reference after the local Variant is gone. A null image becomes an empty
		// Ref.
		case Variant::OBJECT:
			*static_cast<Ref<Image> *>(r_ret) = image_bind_image_arg(&p_value);
			break;
		default:
			// As with arguments, a new result type in the table needs its own case above, or
			// callers of ptrcall would get no value.
			FAIL_ALWAYS_MSG(vformat("Image methods return no value of type %s.", Variant::get_type_name(p_type)));
	}
}

// One method of the table as a bound method. The checked call refuses a wrong argument count
// and arguments that do not convert strictly, and fills in the defaults; the validated and
// pointer calls trust the caller's types.
class ImageScriptMethodBind : public MethodBind {
	// A reference into the static table, not a copy. The bind object relies on the table never
	// being changed or moved after it is built.
	const ImageScriptMethod &method;

public:
	// Any index outside the argument list, such as the -1 that MethodBind uses for the result,
	// yields the return type. generate_argument_info follows the same rule, so the two always
	// agree.
	Variant::Type generate_argument_type(int p_arg) const override {
		return p_arg >= 0 && p_arg < method.info.arguments.size() ? method.info.arguments[p_arg].type : method.info.return_value.type;
	}

	PropertyInfo generate_argument_info(int p_arg) const override {
		return p_arg >= 0 && p_arg < method.info.arguments.size() ? method.info.arguments[p_arg] : method.info.return_value;
	}

	// The checked path for dynamic calls. It tests the count, then each given argument, and adds
	// missing defaults. The Image method runs only if everything passes; on a refusal r_error says
	// why and the result is NIL.
	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Callable::CallError &r_error) const override {
		const int argument_count = int(method.info.arguments.size());
		const int default_count = int(method.info.default_arguments.size());
		Variant ret;
		if (p_arg_count > argument_count) {
			r_error.error = Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
			r_error.expected = argument_count;
			return ret;
		}
		// Arguments without a default are mandatory. For save_webp that is 3 - 2 = 1, so one to
		// three arguments are accepted and a call with none reports expected = 1.
		if (p_arg_count < argument_count - default_count) {
			r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
			r_error.expected = argument_count - default_count;
			return ret;
		}
		// Holds pointers only, so nothing is copied for the call. The size check in add guarantees
		// that the longest argument list fits.
		const Variant *args[IMAGE_SCRIPT_MAX_ARGUMENTS];
		for (int i = 0; i < argument_count; i++) {
			if (i < p_arg_count) {
				const Variant::Type expected = method.info.arguments[i].type;
				// Strict conversion allows related types but refuses unrelated ones. r_error then
				// carries the index of the first bad argument and the type that was wanted.
				if (!Variant::can_convert_strict(p_args[i]->get_type(), expected)) {
					r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
					r_error.argument = i;
					r_error.expected = expected;
					return ret;
				}
				// The caller's Variant is passed on unconverted, and the conversion operators in
				// the lambda produce the final type.
				args[i] = p_args[i];
			} else {
				// Defaults line up with the end of the argument list, so the count of mandatory
				// arguments is subtracted. For save_webp called with a path only, i = 1 takes
				// default 0 (false) and i = 2 takes default 1 (0.75).
				args[i] = &method.info.default_arguments[i - (argument_count - default_count)];
			}
		}
		r_error.error = Callable::CallError::CALL_OK;
		// The downcast is unchecked, so the caller must pass an Image. Static methods ignore the
		// pointer, and methods without a result leave ret as NIL.
		method.invoke(static_cast<Image *>(p_object), args, ret);
		return ret;
	}

	// Expects a complete argument array with the right types, as neither defaults nor errors are
	// handled here. r_ret may be null if the result is not wanted.
	void validated_call(Object *p_object, const Variant **p_args, Variant *r_ret) const override {
		Variant ret;
		// The lambda always gets a local Variant to write to, so it never has to care whether the
		// caller passed a null r_ret.
		method.invoke(static_cast<Image *>(p_object), p_args, ret);
		if (r_ret) {
			*r_ret = ret;
		}
	}

	// Wraps native values in Variants so that the same lambda serves this path too. All arguments
	// must be supplied, since defaults are not filled in.
	void ptrcall(Object *p_object, const void **p_args, void *r_ret) const override {
		const int argument_count = int(method.info.arguments.size());
		// Owns the converted values while args points at them, so both arrays have to outlive the
		// invoke below.
		Variant values[IMAGE_SCRIPT_MAX_ARGUMENTS];
		const Variant *args[IMAGE_SCRIPT_MAX_ARGUMENTS];
		for (int i = 0; i < argument_count; i++) {
			values[i] = image_bind_from_native(method.info.arguments[i].type, p_args[i]);
			args[i] = &values[i];
		}
		Variant ret;
		method.invoke(static_cast<Image *>(p_object), args, ret);
		if (r_ret) {
			image_bind_to_native(method.info.return_value.type, ret, r_ret);
		}
	}

	// Passes the properties of the table row on to the MethodBind base. The work is done in the
	// body, where the overrides of this class are already in effect and the method reference is
	// set; the base constructor could not call them.
	explicit ImageScriptMethodBind(const ImageScriptMethod &p_method) :
			method(p_method) {
		_set_const(p_method.is_const);
		_set_static(p_method.is_static);
		// A NIL return type is the table's sign for a method without a result, as made by
		// image_bind_none.
		_set_returns(p_method.info.return_value.type != Variant::NIL);
		set_instance_class(Image::get_class_static());
		// Comes last because it asks generate_argument_type for each type, which reads the method
		// reference.
		_generate_argument_types(int(p_method.info.arguments.size()));
	}
};

} // namespace

// Registers the whole table with ClassDB: methods first, then the property that names two of them,
// then the constants.
void Image::_bind_methods() {
	// The loop variable must be a reference. The bind object keeps it, and a copy would be gone
	// after the iteration and leave the bind object with a dangling reference.
	for (const ImageScriptMethod &method : image_script_methods()) {
		const int default_count = int(method.info.default_arguments.size());
		// Pointers to the defaults in the table, in the same left-to-right order for the trailing
		// arguments. They are needed only during the registration call.
		const Variant *defaults[IMAGE_SCRIPT_MAX_ARGUMENTS];
		for (int i = 0; i < default_count; i++) {
			defaults[i] = &method.info.default_arguments[i];
		}
		// ClassDB takes over the new bind object, so it is not deleted here. Const and static are
		// known to the bind object itself, which is why only the default flags are passed.
		ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, memnew(ImageScriptMethodBind(method)), false, method.bind_name, default_count > 0 ? defaults : nullptr, default_count);
	}
	// Has to follow the loop, as the setter and getter are given by name and must already be
	// registered.
	ClassDB::add_property(get_class_static(), image_script_data_property(), "_set_data", "_get_data");
	for (const ImageScriptConstant &constant : image_script_constants()) {
		// Builds the same qualified name that image_bind_enum uses, for example "Image.Format"
		// from "Format". If the two spellings differed, argument types and constants would belong
		// to different enumerations in scripts.
		const StringName enumeration = constant.enumeration[0] == '\0' ? StringName() : StringName(vformat("Image.%s", constant.enumeration));
		ClassDB::bind_integer_constant(get_class_static(), enumeration, StringName(constant.name), constant.value);
	}
}
