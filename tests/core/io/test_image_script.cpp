/*
 * Checks how Image is exposed to scripts: one table of methods and one of constants, and the class
 * registry entries that must agree with them. The first tests examine the tables themselves,
 * including flags, enumeration names and default arguments. The next call methods by name through
 * callp, with both accepted and refused arguments, and store and restore an image through its data
 * property. The last ones compare ClassDB with the tables entry by entry and use the registered
 * binds for pointer and validated calls. An Image has to be created before ClassDB is queried,
 * since that is what registers the class.
 */
#include "core/io/image_script.h"

#include "core/math/color.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Looks a method up for the checks below. An unknown name is recorded as a failure without
// stopping the test, and the caller gets a reference to an empty static entry, which stays valid
// after the return.
const ImageScriptMethod &script_method(const char *p_name) {
	const ImageScriptMethod *method = image_script_method(StringName(p_name));
	if (method == nullptr) {
		ADD_FAILURE() << "no method " << p_name;
		static const ImageScriptMethod none;
		return none;
	}
	return *method;
}

// Calls a method by name with the arguments given.
Variant script_call(const Ref<Image> &p_image, const char *p_name, std::initializer_list<Variant> p_args, Callable::CallError &r_error) {
	// args owns the values and pointers only refers to them. The pointers are taken once args is
	// complete, because growing the vector could move its elements, and args must live until callp
	// returns.
	std::vector<Variant> args(p_args);
	std::vector<const Variant *> pointers;
	for (const Variant &arg : args) {
		pointers.push_back(&arg);
	}
	return p_image->callp(StringName(p_name), pointers.data(), int(pointers.size()), r_error);
}

// For calls that are expected to succeed. A refused call is recorded as a failure under the
// method's name, and the test goes on with whatever callp returned.
Variant script_call_ok(const Ref<Image> &p_image, const char *p_name, std::initializer_list<Variant> p_args) {
	Callable::CallError error;
	const Variant ret = script_call(p_image, p_name, p_args, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK) << p_name;
	return ret;
}

// The save hook is a plain function pointer and cannot capture anything, so the stub leaves the
// quality it received here for the test to read.
float script_quality = 0.0f;
Vector<uint8_t> script_save_jpg_buffer(const Ref<Image> &, float p_quality) {
	script_quality = p_quality;
	return Vector<uint8_t>();
}

// Receives the ASTC format passed to the compress hook. It starts at -1, which is no format, so a
// default of 0 arriving here proves that the hook ran.
int script_channels = -1;
void script_compress_astc(Image *, Image::ASTCFormat p_format) {
	script_channels = p_format;
}

} // namespace

TEST(ImageScript, TableShape) {
	const Vector<ImageScriptMethod> &methods = image_script_methods();
	EXPECT_EQ(methods.size(), 77);
	std::set<std::string> names;
	std::set<std::string> statics;
	for (const ImageScriptMethod &method : methods) {
		const std::string name = utf8_of(String(method.name));
		// insert reports false for a name already in the set, so a duplicate entry in the table
		// fails here.
		EXPECT_TRUE(names.insert(name).second) << name;
		EXPECT_LE(method.info.arguments.size(), IMAGE_SCRIPT_MAX_ARGUMENTS) << name;
		EXPECT_LE(method.info.default_arguments.size(), method.info.arguments.size()) << name;
		// The table states const and static twice, as a flag in the method info and as a bool of
		// its own; the two must agree.
		EXPECT_EQ((method.info.flags & METHOD_FLAG_CONST) != 0, method.is_const) << name;
		EXPECT_EQ((method.info.flags & METHOD_FLAG_STATIC) != 0, method.is_static) << name;
		EXPECT_TRUE(method.info.flags & METHOD_FLAG_NORMAL) << name;
		if (method.is_static) {
			statics.insert(name);
		}
		// Compares addresses, not contents: the lookup has to return the entry of this same table,
		// not a copy.
		EXPECT_EQ(image_script_method(method.name), &method);
	}
	EXPECT_EQ(statics, (std::set<std::string>{ "create", "create_empty", "create_from_data", "load_from_file" }));
	// These two names must stay out of the table; the lookup answers with null for them.
	EXPECT_EQ(image_script_method(StringName("crop_from_point")), nullptr);
	EXPECT_EQ(image_script_method(StringName("get_dst_image_size")), nullptr);

	const char *const const_methods[] = { "get_width", "get_data_size", "get_mipmap_offset", "get_used_rect", "get_region", "detect_alpha", "is_invisible", "detect_used_channels", "save_png", "save_webp_to_buffer", "_get_data", "get_pixel" };
	for (const char *name : const_methods) {
		EXPECT_TRUE(script_method(name).is_const) << name;
	}
	// These methods must not be marked const. Among them are some whose names sound like plain
	// queries, such as compute_image_metrics.
	const char *const not_const[] = { "rgbe_to_srgb", "compute_image_metrics", "load", "convert", "set_pixel", "blit_rect", "_set_data" };
	for (const char *name : not_const) {
		EXPECT_FALSE(script_method(name).is_const) << name;
	}

	// Enumeration-typed arguments and results name their enumeration.
	const PropertyInfo &format = script_method("convert").info.arguments[0];
	EXPECT_EQ(format.type, Variant::INT);
	EXPECT_EQ(String(format.class_name), "Image.Format");
	EXPECT_TRUE(format.usage & PROPERTY_USAGE_CLASS_IS_ENUM);
	EXPECT_EQ(String(script_method("detect_alpha").info.return_value.class_name), "Image.AlphaMode");
	// Index 2 is the last of the three arguments of compress, one of the two with a default.
	EXPECT_EQ(String(script_method("compress").info.arguments[2].class_name), "Image.ASTCFormat");
	EXPECT_EQ(script_method("get_region").info.return_value.type, Variant::OBJECT);
	EXPECT_EQ(script_method("get_data_size").info.return_value.type, Variant::INT);
}

// Defaults belong to the last arguments of a method. resize has three arguments and one default,
// so width and height are required and only the interpolation may be left out.
TEST(ImageScript, DefaultArguments) {
	struct Case {
		const char *name;
		int arguments;
		std::vector<Variant> defaults;
	};
	const Case cases[] = {
		{ "resize", 3, { int64_t(Image::INTERPOLATE_BILINEAR) } },
		{ "resize_to_po2", 2, { false, int64_t(Image::INTERPOLATE_BILINEAR) } },
		{ "generate_mipmaps", 1, { false } },
		{ "save_jpg", 2, { 0.75 } },
		{ "save_jpg_to_buffer", 1, { 0.75 } },
		{ "save_webp", 3, { false, 0.75 } },
		{ "save_webp_to_buffer", 2, { false, 0.75 } },
		{ "save_exr", 2, { false } },
		{ "save_exr_to_buffer", 1, { false } },
		{ "compress", 3, { int64_t(0), int64_t(0) } },
		{ "compress_from_channels", 3, { int64_t(0) } },
		{ "detect_used_channels", 1, { int64_t(0) } },
		{ "bump_map_to_normal_map", 1, { 1.0 } },
		{ "load_svg_from_buffer", 2, { 1.0 } },
		{ "load_svg_from_string", 2, { 1.0 } },
		{ "adjust_bcs", 3, {} },
		{ "blit_rect_mask", 4, {} },
		{ "create_from_data", 5, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const MethodInfo &info = script_method(c.name).info;
		EXPECT_EQ(info.arguments.size(), c.arguments);
		// ASSERT, because the loop below indexes both lists up to this size.
		ASSERT_EQ(info.default_arguments.size(), int64_t(c.defaults.size()));
		for (size_t i = 0; i < c.defaults.size(); i++) {
			// The type is compared apart from the value, so an integer 1 in place of the float 1.0
			// is caught however Variant equality treats numbers.
			EXPECT_EQ(info.default_arguments[int64_t(i)].get_type(), c.defaults[i].get_type()) << i;
			EXPECT_EQ(info.default_arguments[int64_t(i)], c.defaults[i]) << i;
		}
	}
}

TEST(ImageScript, Constants) {
	const Vector<ImageScriptConstant> &constants = image_script_constants();
	// 2 size limits and 40 + 5 + 3 + 6 + 6 + 3 + 2 = 65 enumeration values make 67. ASSERT, since
	// the code below indexes the list by position.
	ASSERT_EQ(constants.size(), 67);
	EXPECT_STREQ(constants[0].name, "MAX_WIDTH");
	EXPECT_EQ(constants[0].value, 16777216);
	EXPECT_STREQ(constants[1].name, "MAX_HEIGHT");
	EXPECT_EQ(constants[1].value, 16777216);
	EXPECT_STREQ(constants[0].enumeration, "");
	// The enumerations in order, each ascending.
	const char *const order[] = { "Format", "Interpolation", "AlphaMode", "CompressMode", "UsedChannels", "CompressSource", "ASTCFormat" };
	const int counts[] = { 40, 5, 3, 6, 6, 3, 2 };
	// Starts behind the two size limits, which belong to no enumeration. at runs on through all
	// enumerations, while i restarts at 0 for each and is also the value expected there.
	int at = 2;
	for (int e = 0; e < 7; e++) {
		for (int i = 0; i < counts[e]; i++, at++) {
			EXPECT_STREQ(constants[at].enumeration, order[e]) << at;
			EXPECT_EQ(constants[at].value, i) << constants[at].name;
		}
	}
	// Searches the list by name. A missing name is recorded as a failure, and the -1 returned
	// matches none of the values expected below.
	auto value_of = [&](const char *p_name) -> int64_t {
		for (const ImageScriptConstant &constant : constants) {
			if (std::string(constant.name) == p_name) {
				return constant.value;
			}
		}
		ADD_FAILURE() << p_name;
		return -1;
	};
	// The closing FORMAT_MAX is exposed as well, so Format has 40 entries with 39 as the last
	// value. COMPRESS_SOURCE_MAX is not exposed, which leaves CompressSource with three.
	EXPECT_EQ(value_of("FORMAT_MAX"), 39);
	EXPECT_EQ(value_of("FORMAT_ASTC_8x8_HDR"), 38);
	EXPECT_EQ(value_of("COMPRESS_MAX"), 5);
	EXPECT_EQ(value_of("INTERPOLATE_LANCZOS"), 4);
	EXPECT_EQ(value_of("USED_CHANNELS_RGBA"), 5);
	EXPECT_EQ(value_of("ASTC_FORMAT_8x8"), 1);
	for (const ImageScriptConstant &constant : constants) {
		EXPECT_NE(std::string(constant.name), "COMPRESS_SOURCE_MAX");
		EXPECT_NE(std::string(constant.name), "MAX_PIXELS");
	}
}

TEST(ImageScript, CallsByName) {
	Ref<Image> image = image_random(6, 4, Image::FORMAT_RGBA8, 3);
	EXPECT_TRUE(image->has_method("blend_rect_mask"));
	EXPECT_FALSE(image->has_method("crop_from_point"));

	// create and create_empty are one operation under two names.
	const Ref<Image> created = Ref<Image>(cast_to<Image>(static_cast<Object *>(script_call_ok(image, "create", { 4, 4, false, int64_t(Image::FORMAT_RGBA8) }))));
	const Ref<Image> created_empty = Ref<Image>(cast_to<Image>(static_cast<Object *>(script_call_ok(image, "create_empty", { 4, 4, false, int64_t(Image::FORMAT_RGBA8) }))));
	ASSERT_TRUE(created.is_valid() && created_empty.is_valid());
	EXPECT_EQ(created->get_size(), created_empty->get_size());
	EXPECT_EQ(image_bytes(created), image_bytes(created_empty));
	// A count of 1 shows that the Variant gave its reference back and that creation left none
	// behind.
	EXPECT_EQ(created->get_reference_count(), 1);

	// Two arguments: bilinear.
	Ref<Image> direct = image->duplicate();
	direct->resize(3, 7, Image::INTERPOLATE_BILINEAR);
	Ref<Image> by_name = image->duplicate();
	script_call_ok(by_name, "resize", { 3, 7 });
	EXPECT_EQ(image_bytes(by_name), image_bytes(direct));

	// The hook has to be replaced before the call. The method is then called without arguments, so
	// the quality that reaches the stub is the table's default; 0.75 is exact in float and can be
	// compared directly.
	ImageHookScope<Image::SaveJPGBufferFunc> jpg(Image::save_jpg_buffer_func, script_save_jpg_buffer);
	script_call_ok(image, "save_jpg_to_buffer", {});
	EXPECT_EQ(script_quality, 0.75f);
	ImageHookScope<void (*)(Image *, Image::ASTCFormat)> astc(Image::_image_compress_astc_func, script_compress_astc);
	// Only the mode is given; the source and the ASTC format come from the defaults.
	EXPECT_EQ(int64_t(script_call_ok(image, "compress", { int64_t(Image::COMPRESS_ASTC) })), int64_t(OK));
	EXPECT_EQ(script_channels, Image::ASTC_FORMAT_4x4);

	EXPECT_EQ(script_call_ok(image, "get_size", {}), Variant(Vector2i(6, 4)));
	EXPECT_EQ(script_call_ok(image, "get_used_rect", {}).get_type(), Variant::RECT2I);
	// 6 * 4 pixels of 4 bytes each, without mipmaps.
	EXPECT_EQ(int64_t(script_call_ok(image, "get_data_size", {})), 96);
	const Color pixel = script_call_ok(image, "get_pixel", { 1, 2 });
	EXPECT_EQ(pixel, image->get_pixel(1, 2));

	// What expected means depends on the error: the smallest or largest number of arguments when
	// the count is wrong, or the wanted Variant type when an argument does not fit. argument is
	// the index of the one that does not fit, and is compared for that error only.
	struct Refusal {
		const char *name;
		std::vector<Variant> args;
		Callable::CallError::Error error;
		int argument;
		int expected;
	};
	// resize takes 2 to 3 arguments, hence 2 for too few and 3 for too many. In the blit_rect case
	// the error names index 2, so the null image at index 0 was accepted and the 5 was the first
	// misfit.
	const Refusal refusals[] = {
		{ "resize", { 3 }, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 0, 2 },
		{ "resize", { 3, 3, 1, 1 }, Callable::CallError::CALL_TOO_MANY_ARGUMENTS, 0, 3 },
		{ "resize", { 3, "three" }, Callable::CallError::CALL_INVALID_ARGUMENT, 1, Variant::INT },
		{ "blit_rect", { Variant(), Rect2i(), 5 }, Callable::CallError::CALL_INVALID_ARGUMENT, 2, Variant::VECTOR2I },
		{ "flip_x", { 1 }, Callable::CallError::CALL_TOO_MANY_ARGUMENTS, 0, 0 },
	};
	const std::vector<uint8_t> before = image_bytes(image);
	for (const Refusal &r : refusals) {
		SCOPED_TRACE(r.name);
		std::vector<const Variant *> pointers;
		for (const Variant &arg : r.args) {
			pointers.push_back(&arg);
		}
		Callable::CallError error;
		image->callp(StringName(r.name), pointers.data(), int(pointers.size()), error);
		EXPECT_EQ(error.error, r.error);
		if (r.error == Callable::CallError::CALL_INVALID_ARGUMENT) {
			EXPECT_EQ(error.argument, r.argument);
		}
		EXPECT_EQ(error.expected, r.expected);
		EXPECT_EQ(image->get_size(), Vector2i(6, 4));
		// A refused call must not have touched the image, so its bytes are compared after each
		// case.
		EXPECT_EQ(image_bytes(image), before);
	}

	bool valid = false;
	EXPECT_EQ(image->get_method_argument_count("blit_rect_mask", &valid), 4);
	EXPECT_TRUE(valid);
	List<MethodInfo> listed;
	image->get_method_list(&listed);
	// Counts instead of stopping at the first match, so a method listed twice fails as well.
	int found = 0;
	for (const MethodInfo &info : listed) {
		found += info.name == "rgbe_to_srgb" ? 1 : 0;
	}
	EXPECT_EQ(found, 1);
}

TEST(ImageScript, DataPropertyStoresAndRestores) {
	Ref<Image> image = image_random(3, 2, Image::FORMAT_RGBA8, 5, true);
	bool valid = false;
	const Variant stored = image->get("data", &valid);
	ASSERT_TRUE(valid);
	ASSERT_EQ(stored.get_type(), Variant::DICTIONARY);

	// Starts without any data, so size, format, mipmaps and pixels checked below can only come
	// from the stored dictionary.
	Ref<Image> restored = memnew(Image);
	restored->set("data", stored, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(restored->get_size(), Vector2i(3, 2));
	EXPECT_TRUE(restored->has_mipmaps());
	EXPECT_EQ(restored->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(image_bytes(restored), image_bytes(image));

	const PropertyInfo data = image_script_data_property();
	EXPECT_EQ(data.type, Variant::DICTIONARY);
	// Exactly the storage flag: the property is saved with the image but not shown in the editor,
	// which the listing below must confirm.
	EXPECT_EQ(data.usage, uint32_t(PROPERTY_USAGE_STORAGE));
	List<PropertyInfo> properties;
	image->get_property_list(&properties);
	bool listed = false;
	for (const PropertyInfo &property : properties) {
		if (property.name == "data") {
			listed = true;
			EXPECT_FALSE(property.usage & PROPERTY_USAGE_EDITOR);
		}
	}
	EXPECT_TRUE(listed);
}

TEST(ImageScript, RegistryHoldsTheTable) {
	const Ref<Image> image = memnew(Image); // Registers the class.
	ASSERT_TRUE(ClassDB::class_exists("Image"));
	EXPECT_EQ(String(ClassDB::get_parent_class("Image")), "Resource");
	for (const ImageScriptMethod &method : image_script_methods()) {
		const std::string name = utf8_of(String(method.name));
		SCOPED_TRACE(name);
		const MethodBind *bind = ClassDB::get_method("Image", method.name);
		// ASSERT, since the lines below use the bind.
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->is_const(), method.is_const);
		EXPECT_EQ(bind->is_static(), method.is_static);
		EXPECT_FALSE(bind->is_vararg());
		EXPECT_EQ(bind->get_argument_count(), int(method.info.arguments.size()));
		EXPECT_EQ(bind->get_default_arguments(), method.info.default_arguments);
		// The table has no separate mark for methods without a result; a NIL return type stands
		// for that.
		EXPECT_EQ(bind->has_return(), method.info.return_value.type != Variant::NIL);
		MethodInfo info;
		ASSERT_TRUE(ClassDB::get_method_info("Image", method.name, &info, true));
		EXPECT_EQ(info.flags, method.info.flags);
		EXPECT_EQ(info.return_value.type, method.info.return_value.type);
		EXPECT_EQ(info.return_value.class_name, method.info.return_value.class_name);
		ASSERT_EQ(info.arguments.size(), method.info.arguments.size());
		for (int64_t i = 0; i < info.arguments.size(); i++) {
			EXPECT_EQ(info.arguments[i].type, method.info.arguments[i].type) << i;
			EXPECT_EQ(info.arguments[i].class_name, method.info.arguments[i].class_name) << i;
		}
	}
	List<MethodInfo> own;
	ClassDB::get_method_list("Image", &own, true);
	// As many as the table holds, so the registry has no Image method that the table lacks.
	EXPECT_EQ(own.size(), 77);
	EXPECT_FALSE(ClassDB::has_method("Image", "crop_from_point"));
	EXPECT_EQ(String(ClassDB::get_property_setter("Image", "data")), "_set_data");
	EXPECT_EQ(String(ClassDB::get_property_getter("Image", "data")), "_get_data");
}

TEST(ImageScript, RegistryHoldsTheConstants) {
	const Ref<Image> image = memnew(Image); // Registers the class.
	List<String> names;
	ClassDB::get_integer_constant_list("Image", &names, true);
	ASSERT_EQ(names.size(), 67);
	int at = 0;
	for (const String &name : names) {
		// The registry list is walked in step with the table, which is valid because the sizes
		// were found equal above.
		const ImageScriptConstant &constant = image_script_constants()[at++];
		SCOPED_TRACE(utf8_of(name));
		EXPECT_EQ(name, String(constant.name)); // Binding order.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Image", StringName(name), &found), constant.value);
		// The first value of every enumeration is 0, so the value alone might not tell a real
		// constant from a failed lookup.
		EXPECT_TRUE(found);
		EXPECT_EQ(String(ClassDB::get_integer_constant_enum("Image", StringName(name), true)), String(constant.enumeration));
	}
	List<StringName> enums;
	ClassDB::get_enum_list("Image", &enums, true);
	// The seven enumerations of the table. MAX_WIDTH and MAX_HEIGHT have an empty enumeration name
	// and must not add an eighth.
	EXPECT_EQ(enums.size(), 7);
	EXPECT_TRUE(ClassDB::has_enum("Image", "Format", true));
	EXPECT_FALSE(ClassDB::is_enum_bitfield("Image", "Format", true));
	List<StringName> formats;
	ClassDB::get_enum_constants("Image", "Format", &formats, true);
	EXPECT_EQ(formats.size(), 40);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "FORMAT_RGBA8"), int64_t(Image::FORMAT_RGBA8));
}

// The pointer and validated forms reach the same operations as the checked call, with the
// pointer-call conventions (integers as int64_t, images as Ref<Image>).
TEST(ImageScript, PointerAndValidatedCalls) {
	Ref<Image> image = image_random(6, 4, Image::FORMAT_RGBA8, 9);
	const MethodBind *get_pixel = ClassDB::get_method("Image", "get_pixel");
	ASSERT_NE(get_pixel, nullptr);
	// A pointer call gets bare addresses, with no types and no count, so each variable must have
	// exactly the type the bind reads: int64_t here, not int.
	const int64_t x = 1;
	const int64_t y = 2;
	const void *pixel_args[] = { &x, &y };
	Color pixel;
	get_pixel->ptrcall(image.ptr(), pixel_args, &pixel);
	EXPECT_EQ(pixel, image->get_pixel(1, 2));

	const MethodBind *region = ClassDB::get_method("Image", "get_region");
	ASSERT_NE(region, nullptr);
	const Rect2i rect(1, 1, 2, 3);
	const void *region_args[] = { &rect };
	Ref<Image> part;
	region->ptrcall(image.ptr(), region_args, &part);
	ASSERT_TRUE(part.is_valid());
	EXPECT_EQ(part->get_size(), Vector2i(2, 3));
	// The region starts at (1, 1), so its first pixel is that pixel of the source image.
	EXPECT_EQ(part->get_pixel(0, 0), image->get_pixel(1, 1));

	const MethodBind *blit = ClassDB::get_method("Image", "blit_rect");
	ASSERT_NE(blit, nullptr);
	Ref<Image> target = Image::create_empty(6, 4, false, Image::FORMAT_RGBA8);
	// The image argument is passed as the address of an object pointer. part keeps the object
	// alive during the call.
	Object *source = part.ptr();
	const Rect2i whole(0, 0, 2, 3);
	const Vector2i at(3, 0);
	const void *blit_args[] = { &source, &whole, &at };
	// blit_rect returns nothing, so there is no place for a result to pass.
	blit->ptrcall(target.ptr(), blit_args, nullptr);
	EXPECT_EQ(target->get_pixel(3, 0), part->get_pixel(0, 0));

	const MethodBind *resize = ClassDB::get_method("Image", "resize");
	ASSERT_NE(resize, nullptr);
	Ref<Image> direct = image->duplicate();
	direct->resize(3, 2, Image::INTERPOLATE_NEAREST);
	// A validated call takes Variants that already hold the right types. The array has no count
	// either, so the interpolation is given too instead of being left to its default.
	const Variant width = int64_t(3);
	const Variant height = int64_t(2);
	const Variant nearest = int64_t(Image::INTERPOLATE_NEAREST);
	const Variant *resize_args[] = { &width, &height, &nearest };
	Ref<Image> validated = image->duplicate();
	Variant none;
	resize->validated_call(validated.ptr(), resize_args, &none);
	EXPECT_EQ(image_bytes(validated), image_bytes(direct));

	const MethodBind *size = ClassDB::get_method("Image", "get_size");
	ASSERT_NE(size, nullptr);
	// Holds a Vector2i before the call, so the result is written into a Variant that already has
	// the return type.
	Variant result = Vector2i();
	size->validated_call(validated.ptr(), nullptr, &result);
	EXPECT_EQ(result, Variant(Vector2i(3, 2)));

	// A static method ignores the object it is called on.
	const MethodBind *create = ClassDB::get_method("Image", "create_empty");
	ASSERT_NE(create, nullptr);
	const int64_t side = 2;
	const bool no_mipmaps = false;
	const int64_t format = Image::FORMAT_L8;
	// side serves as both width and height. The flag is passed as a bool, while the format, though
	// an enumeration, is passed as an int64_t.
	const void *create_args[] = { &side, &side, &no_mipmaps, &format };
	Ref<Image> made;
	create->ptrcall(nullptr, create_args, &made);
	ASSERT_TRUE(made.is_valid());
	EXPECT_EQ(made->get_format(), Image::FORMAT_L8);
	// made holds the only reference, so the pointer call left no extra one on the new image.
	EXPECT_EQ(made->get_reference_count(), 1);
}
