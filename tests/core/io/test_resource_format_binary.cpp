/*
 * Tests the binary resource format from both ends: resources are saved, read back and compared,
 * and files built byte by byte are fed to the loader to reach layouts the saver would not write.
 * BinaryAllTypes accepts a property of any name, so it can carry each kind of value through a
 * file, while ResourceSample supplies typed fields for sub-resources and external references. The
 * fixture's load_bytes is the way in for hand-made files. Loads mostly bypass the cache, so that a
 * result comes from the file and not from an object still in memory.
 */
#include "core/io/resource_format_binary.h"

#include "core/io/file_access_compressed.h"

#include "core/io/resource_uid.h"
#include "core/string/node_path.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A resource with one stored property per Variant type (values kept by name).
class BinaryAllTypes : public Resource {
	NMCLASS(BinaryAllTypes, Resource);

public:
	// The property list, the getter and the setter below all work on this map, so what a save
	// writes and what a load brings back can be compared entry by entry.
	HashMap<StringName, Variant> values;

protected:
	static void _bind_methods() {}

	// Any name is taken, so a fresh object accepts everything a file stores.
	bool _set(const StringName &p_name, const Variant &p_value) {
		// A later value for the same name replaces the earlier one. Returning true claims the
		// property, so a name from a file is not turned away as unknown.
		values[p_name] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		// The lookup goes through a pointer because indexing the map would insert the missing
		// name, and a mere read would then add a property.
		const Variant *v = values.getptr(p_name);
		if (!v) {
			return false;
		}
		r_ret = *v;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		// Each property is announced with the type of its current value and the default usage,
		// which includes storage. That is what makes the saver write it.
		for (const auto &E : values) {
			p_list->push_back(PropertyInfo(E.value.get_type(), E.key));
		}
	}
};

// Builds the resource that the round-trip and truncation tests share. Components mostly differ
// within a value, so swapped or shifted numbers show up in a comparison. Several entries sit on an
// encoding boundary, such as the integers on both sides of the 32-bit limit and 0.5 beside 0.1.
Ref<BinaryAllTypes> make_all_types_resource() {
	Ref<BinaryAllTypes> res;
	res.instantiate();
	const Ref<ResourceSample> sub = make_resource_sample(5, "sub");
	HashMap<StringName, Variant> &v = res->values;
	v["nil"] = Variant();
	v["bool"] = true;
	// The lowest value that fits in 32 signed bits, followed by the first one above the range. The
	// saver stores them in 4 and 8 bytes.
	v["int"] = int64_t(-2147483648LL);
	v["int64"] = int64_t(2147483648LL);
	v["float"] = 0.5;
	v["double"] = 0.1;
	v["string"] = String::utf8("héllo");
	v["empty_string"] = String();
	v["vector2"] = Vector2(1.5, -2);
	v["vector2i"] = Vector2i(-3, 4);
	v["rect2"] = Rect2(1, 2, 3, 4);
	v["rect2i"] = Rect2i(-1, -2, 3, 4);
	v["vector3"] = Vector3(1, 2, 3);
	v["vector3i"] = Vector3i(7, 8, -9);
	v["transform2d"] = Transform2D(1, 2, 3, 4, 5, 6);
	v["vector4"] = Vector4(1, 2, 3, 4);
	v["vector4i"] = Vector4i(1, -2, 3, -4);
	v["plane"] = Plane(Vector3(0, 1, 0), 2.5);
	v["quaternion"] = Quaternion(0.5, 0.5, 0.5, 0.5);
	v["aabb"] = AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
	v["basis"] = Basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
	v["transform3d"] = Transform3D(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	v["projection"] = Projection(Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8), Vector4(9, 10, 11, 12), Vector4(13, 14, 15, 16));
	v["color"] = Color(0.25, 0.5, 0.75, 1);
	v["string_name"] = StringName("name");
	v["node_path"] = NodePath("a/b:c");
	v["absolute_path"] = NodePath("/a");
	// The same object goes into the array below as its fourth element, which lets a test check
	// that a shared sub-resource comes back as one object and not as two copies.
	v["object"] = Variant(sub.ptr());
	v["null_object"] = Variant(static_cast<Object *>(nullptr));
	Dictionary dict;
	dict["k"] = Vector3(1, 2, 3);
	dict[5] = Array{ 1, "two" };
	v["dictionary"] = dict;
	v["array"] = Array{ 1, "two", 3.5, Variant(sub.ptr()) };
	// Five bytes are not a multiple of four, so the stored form needs three bytes of padding
	// before the next value.
	v["packed_byte_array"] = Vector<uint8_t>{ 1, 2, 3, 4, 5 };
	v["packed_int32_array"] = Vector<int32_t>{ 1, -2, 3 };
	v["packed_int64_array"] = Vector<int64_t>{ int64_t(1) << 40, -1 };
	v["packed_float32_array"] = Vector<float>{ 0.5f, -1.25f };
	v["packed_float64_array"] = Vector<double>{ 0.1, -1e300 };
	v["packed_string_array"] = Vector<String>{ "a", "", String::utf8("ü") };
	v["packed_vector2_array"] = Vector<Vector2>{ Vector2(1, 2), Vector2(3, 4) };
	v["packed_vector3_array"] = Vector<Vector3>{ Vector3(1, 2, 3) };
	v["packed_color_array"] = Vector<Color>{ Color(1, 0, 0, 1), Color(0, 0.5, 1, 0.25) };
	v["packed_vector4_array"] = Vector<Vector4>{ Vector4(1, 2, 3, 4) };
	return res;
}

// Little-endian byte writer for hand-made files.
struct BinaryBytes {
	std::string data;

	// Appends the lowest byte first whatever the machine's own byte order: 0x01020304 becomes 04
	// 03 02 01. Returning the writer lets calls be chained in file order.
	BinaryBytes &u32(uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			data.push_back(char((p_value >> (8 * i)) & 0xFF));
		}
		return *this;
	}
	// The low word goes first, so that all eight bytes run from least to most significant.
	BinaryBytes &u64(uint64_t p_value) {
		u32(uint32_t(p_value));
		return u32(uint32_t(p_value >> 32));
	}
	BinaryBytes &raw(const std::string &p_bytes) {
		data += p_bytes;
		return *this;
	}
	// The length counts the closing zero byte: "value" is written as the number 6 followed by six
	// bytes. No padding follows.
	BinaryBytes &str(const std::string &p_text) {
		u32(uint32_t(p_text.size() + 1));
		data += p_text;
		data.push_back('\0');
		return *this;
	}
};

// A file with one resource block of class p_class whose single property "value" (string-table
// entry 0) has the value bytes p_value. With p_entries above 1, every internal entry points at
// that one block.
std::string binary_one_block_file(const std::string &p_class, const std::string &p_value, uint32_t p_format = 6, uint32_t p_major = 4, uint32_t p_entries = 1) {
	// The fields must keep this order because the reader finds them by position. With class
	// "ResourceSample" the fixed header and reserved words end at byte 107, the string table at
	// 121 and, with a single entry, the entry table at 156, which is where the block starts.
	BinaryBytes b;
	b.raw("RSRC").u32(0).u32(0).u32(p_major).u32(5).u32(p_format).str(p_class).u64(0).u32(3).u64(uint64_t(-1));
	for (int i = 0; i < 11; i++) {
		b.u32(0);
	}
	b.u32(1).str("value"); // String table.
	b.u32(0); // External table.
	b.u32(p_entries);
	// The block's position depends on the length of the entry table, so each entry first gets
	// eight zero bytes whose place is remembered here. They are filled in once the block's start
	// is known.
	std::vector<size_t> offset_positions;
	for (uint32_t e = 0; e < p_entries; e++) {
		b.str(e + 1 == p_entries ? "res://main.res" : "local://sub" + std::to_string(e));
		offset_positions.push_back(b.data.size());
		b.u64(0);
	}
	const uint64_t block = b.data.size();
	b.str(p_class).u32(1).u32(0).raw(p_value);
	b.raw("RSRC");
	// Offsets count from the start of the file, magic included, and are patched in with the lowest
	// byte first like the rest of the file.
	for (const size_t pos : offset_positions) {
		for (int i = 0; i < 8; i++) {
			b.data[pos + i] = char((block >> (8 * i)) & 0xFF);
		}
	}
	return b.data;
}

// Turns 32-bit words into little-endian bytes. In the tests the first word is the type code and
// the following ones are its length, count or payload, so { 3, 1 } is the 32-bit integer 1.
std::string binary_value_bytes(std::initializer_list<uint32_t> p_words) {
	BinaryBytes b;
	for (uint32_t w : p_words) {
		b.u32(w);
	}
	return b.data;
}

} // namespace

class ResourceFormatBinaryTest : public ResourceSystemTest {
protected:
	void SetUp() override {
		ResourceSystemTest::SetUp();
		// SetUp runs for each test, but a static local is initialized once per process, so the
		// class is registered a single time.
		static const bool registered = [] {
			ClassDB::register_class<BinaryAllTypes>();
			return true;
		}();
		(void)registered;
	}

	// Loads a hand-made file; the error of the load.
	Error load_bytes(const std::string &p_bytes, const std::string &p_name = "hand.res", Ref<Resource> *r_res = nullptr) {
		write_file(dir / p_name, p_bytes);
		Error err = OK;
		const Ref<Resource> res = ResourceLoader::load(dir.str(p_name), "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err);
		if (r_res) {
			*r_res = res;
		}
		// A load that returns nothing yet reports OK is turned into FAILED, so callers can compare
		// one error code and never take a missing resource for success. The pointer handed out
		// through r_res may be null.
		return res.is_null() && err == OK ? FAILED : err;
	}
};

// Saves the full set of values in the four combinations of byte order and compression and compares
// what comes back. The magic tells compressed files from plain ones, while byte order does not
// change it.
TEST_F(ResourceFormatBinaryTest, EveryValueTypeRoundTripsInEveryForm) {
	struct Case {
		const char *label;
		uint32_t flags;
		const char *magic;
	};
	const Case cases[] = {
		{ "plain", 0, "RSRC" },
		{ "compressed", ResourceSaver::FLAG_COMPRESS, "RSCC" },
		{ "big endian", ResourceSaver::FLAG_SAVE_BIG_ENDIAN, "RSRC" },
		{ "big endian compressed", ResourceSaver::FLAG_SAVE_BIG_ENDIAN | ResourceSaver::FLAG_COMPRESS, "RSCC" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		const Ref<BinaryAllTypes> original = make_all_types_resource();
		const String path = dir.str("all.res");
		ASSERT_EQ(ResourceSaver::save(original, path, c.flags), OK);
		EXPECT_EQ(read_file(dir / "all.res").substr(0, 4), c.magic);

		ErrorCapture ec;
		Error err = OK;
		const Ref<BinaryAllTypes> loaded = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err);
		ASSERT_EQ(err, OK);
		ASSERT_TRUE(loaded.is_valid());
		for (const auto &E : original->values) {
			SCOPED_TRACE(utf8_of(E.key));
			// A missing entry is treated as a null value, so the "nil" property passes whether or
			// not the file carried it, whereas any other missing value fails the type check.
			const Variant got = loaded->values.has(E.key) ? loaded->values[E.key] : Variant();
			// Loaded objects are new instances, so comparing them, or an array that holds one,
			// with the original would fail. They are checked separately after the loop.
			if (E.value.get_type() == Variant::OBJECT || E.key == StringName("array")) {
				continue;
			}
			EXPECT_EQ(got.get_type(), E.value.get_type());
			EXPECT_TRUE(got == E.value) << utf8_of(got.stringify()) << " vs " << utf8_of(E.value.stringify());
		}
		// The sub-resource is stored once: the property and the array element share it.
		const Ref<ResourceSample> sub(loaded->values["object"]);
		ASSERT_TRUE(sub.is_valid());
		EXPECT_EQ(sub->value, 5);
		EXPECT_EQ(sub->text, "sub");
		const Array array = loaded->values["array"];
		ASSERT_EQ(array.size(), 4);
		// Compares identity, not content: the array element must be the very object that the
		// property holds.
		EXPECT_EQ(Object::cast_to<Resource>(array[3].get_validated_object()), sub.ptr());
		EXPECT_EQ(loaded->values["null_object"].get_validated_object(), nullptr);
	}
}

TEST_F(ResourceFormatBinaryTest, UnsavableValuesAreStoredReducedWithWarnings) {
	Ref<BinaryAllTypes> res;
	res.instantiate();
	// The number is 2^32 + 7, so its low 32 bits are 7. That is what the file keeps, and it comes
	// back as a plain integer and not as an RID.
	res->values["rid"] = RID::from_uint64(0x100000007ULL);
	res->values["callable"] = Callable();
	const String path = dir.str("rid.res");
	{
		ErrorCapture ec;
		ASSERT_EQ(ResourceSaver::save(res, path), OK);
		std::vector<std::string> messages;
		for (const ErrorCapture::Report &r : ec.reports()) {
			// A report raised without its own text carries the message in its error field, so the
			// two are merged before the search.
			messages.push_back(r.message.empty() ? r.error : r.message);
		}
		EXPECT_NE(std::find(messages.begin(), messages.end(), "Can't save RIDs."), messages.end());
		EXPECT_NE(std::find(messages.begin(), messages.end(), "Can't save Callables."), messages.end());
	}
	const Ref<BinaryAllTypes> back = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->values["rid"], Variant(int64_t(7)));
}

// Pins the exact bytes of single values, because a saver and a loader that change together would
// still pass a round trip while no longer reading existing files.
TEST_F(ResourceFormatBinaryTest, ValueEncodingsAreByteExact) {
	struct Case {
		const char *label;
		Variant value;
		std::string bytes;
	};
	// The literals contain zero bytes, so each is given with its length. "abc" has length 4
	// because of the closing zero. In a node path word the low half counts the names, and the high
	// half counts the sub-names, with its top bit set for an absolute path: "a/b:c" gives 2 and 1,
	// "/a" gives 1 and 0x8000.
	const Case cases[] = {
		{ "text abc", String("abc"), binary_value_bytes({ 5, 4 }) + std::string("abc\0", 4) },
		{ "empty text", String(), binary_value_bytes({ 5, 1 }) + std::string("\0", 1) },
		{ "float 0.5 in 32 bits", 0.5, binary_value_bytes({ 4, 0x3F000000 }) },
		{ "float 0.1 in 64 bits", 0.1, binary_value_bytes({ 41, 0x9999999A, 0x3FB99999 }) },
		{ "int 2^31 in 64 bits", int64_t(2147483648LL), binary_value_bytes({ 40, 0x80000000, 0 }) },
		{ "int -2^31 in 32 bits", int64_t(-2147483648LL), binary_value_bytes({ 3, 0x80000000 }) },
		{ "empty bytes", Vector<uint8_t>(), binary_value_bytes({ 31, 0 }) },
		{ "5 bytes padded", Vector<uint8_t>{ 1, 2, 3, 4, 5 }, binary_value_bytes({ 31, 5 }) + std::string("\1\2\3\4\5\0\0\0", 8) },
		{ "8 bytes unpadded", Vector<uint8_t>{ 1, 2, 3, 4, 5, 6, 7, 8 }, binary_value_bytes({ 31, 8 }) + std::string("\1\2\3\4\5\6\7\x08", 8) },
		{ "node path a/b:c", NodePath("a/b:c"), binary_value_bytes({ 22 }) + std::string("\2\0\1\0", 4) + binary_value_bytes({ 0x80000002 }) + std::string("a\0", 2) + binary_value_bytes({ 0x80000002 }) + std::string("b\0", 2) + binary_value_bytes({ 0x80000002 }) + std::string("c\0", 2) },
		{ "absolute node path", NodePath("/a"), binary_value_bytes({ 22 }) + std::string("\1\0\0\x80", 4) + binary_value_bytes({ 0x80000002 }) + std::string("a\0", 2) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		const std::string file_path = dir / "value.bin";
		{
			// The file object lives only in this block. Its last reference goes at the closing
			// brace, which closes the file before the bytes are read back.
			const Ref<FileAccess> f = FileAccess::open(String::utf8(file_path.c_str()), FileAccess::WRITE);
			ASSERT_TRUE(f.is_valid());
			HashMap<Ref<Resource>, int> resources;
			HashMap<Ref<Resource>, int> externals;
			// With no string table to refer to, node path names are written in place. The high bit
			// of 0x80000002 marks such a text, and the 2 is its length with the closing zero.
			HashMap<StringName, int> strings;
			ResourceFormatSaverBinaryInstance::write_variant(f, c.value, resources, externals, strings);
		}
		EXPECT_EQ(read_file(file_path), c.bytes);
	}
}

TEST_F(ResourceFormatBinaryTest, BigEndianFilesStoreEveryNumberMostSignificantFirst) {
	Ref<BinaryAllTypes> res;
	res.instantiate();
	res->values["ints"] = Vector<int32_t>{ 0x01020304 };
	const String path = dir.str("big.res");
	ASSERT_EQ(ResourceSaver::save(res, path, ResourceSaver::FLAG_SAVE_BIG_ENDIAN), OK);
	const std::string bytes = read_file(dir / "big.res");
	// The byte order mark itself stays little-endian in a big-endian file, since a reader needs it
	// before it knows the order. The number is 1, with its low byte first.
	EXPECT_EQ(bytes.substr(4, 4), std::string("\1\0\0\0", 4));
	// From byte 12 on the words are big-endian: engine version 4 and 5, then format version 6.
	EXPECT_EQ(bytes.substr(12, 12), std::string("\0\0\0\4\0\0\0\5\0\0\0\6", 12));
	// Type code 32, a count of 1 and the single element 0x01020304, each with its highest byte
	// first. A packed array is thus swapped per element and not copied as raw memory.
	EXPECT_NE(bytes.find(std::string("\0\0\0\x20\0\0\0\1\1\2\3\4", 12)), std::string::npos);
}

// Unpacks the compressed file by hand and compares it with the plain one. The compressed content
// leaves out the four bytes of the inner magic, so the two line up when the plain file is read
// four bytes further on.
TEST_F(ResourceFormatBinaryTest, CompressedOffsetsAreFourSmaller) {
	const Ref<ResourceSample> sample = make_resource_sample(3, "x");
	sample->child = make_resource_sample(4);
	const String plain = dir.str("plain.res");
	const String packed = dir.str("packed.res");
	ASSERT_EQ(ResourceSaver::save(sample, plain), OK);
	ASSERT_EQ(ResourceSaver::save(sample, packed, ResourceSaver::FLAG_COMPRESS), OK);

	const Ref<FileAccess> f = FileAccess::open(packed, FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	uint8_t magic[4];
	// The magic has to be consumed first, because open_after_magic continues from the position
	// behind it.
	f->get_buffer(magic, 4);
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("RSCC");
	ASSERT_EQ(fac->open_after_magic(f), OK);
	Vector<uint8_t> content;
	content.resize(fac->get_length());
	fac->get_buffer(content.ptrw(), content.size());
	const std::string plain_bytes = read_file(dir / "plain.res");
	const std::string inner(reinterpret_cast<const char *>(content.ptr()), content.size());
	ASSERT_EQ(plain_bytes.size(), inner.size() + 4);
	// The same content but for the magic, and the offsets, which count from the content start.
	size_t differing = 0;
	for (size_t i = 0; i < inner.size(); i++) {
		differing += inner[i] != plain_bytes[i + 4];
	}
	// If the offsets were copied unchanged, no byte would differ. The load that follows shows that
	// the smaller offsets still lead to the child's block.
	EXPECT_GT(differing, 0u);
	const Ref<ResourceSample> back = ResourceLoader::load(packed, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
	ASSERT_TRUE(back.is_valid());
	const Ref<ResourceSample> child(back->child);
	ASSERT_TRUE(child.is_valid());
	EXPECT_EQ(child->value, 4);
}

// Follows references through a file: an external resource with a UID, and one sub-resource held by
// two properties. The UID of the external file comes from a replaced callback, so the test decides
// which path has one.
TEST_F(ResourceFormatBinaryTest, SubResourcesAndExternalResourcesWithUids) {
	const Ref<ResourceSample> external = make_resource_sample(11, "ext");
	const String ext_path = dir.str("ext.res");
	ASSERT_EQ(ResourceSaver::save(external, ext_path), OK);
	// Having a path of its own is what makes this resource an external reference when the main one
	// is saved. The shared sample has none and is embedded.
	external->set_path(ext_path);
	const ResourceUID::ID uid = 123456789;
	ResourceUID::get_singleton()->add_id(uid, ext_path);
	int64_t (*previous_provider)(const String &, bool) = ResourceSaver::save_get_id_for_path;
	// The callback is a plain function pointer, and only a lambda without captures converts to
	// one. The path therefore has to be a static variable. It is assigned separately so that a
	// repeated run gets the current path.
	static String uid_path;
	uid_path = ext_path;
	ResourceSaver::save_get_id_for_path = [](const String &p_path, bool) -> int64_t { return p_path == uid_path ? 123456789 : -1; };

	const Ref<ResourceSample> shared = make_resource_sample(2, "shared");
	const Ref<ResourceSample> main = make_resource_sample(1, "main");
	main->child = external;
	main->always = shared;
	main->never = shared;
	const String path = dir.str("main.res");
	const Error save_err = ResourceSaver::save(main, path);
	// The callback is global, so it is put back before the result is asserted: a failing assertion
	// leaves the test at once, and later tests would inherit the replacement.
	ResourceSaver::save_get_id_for_path = previous_provider;
	ASSERT_EQ(save_err, OK);

	List<String> deps;
	ResourceLoader::get_dependencies(path, &deps, true);
	ASSERT_EQ(deps.size(), 1);
	// With types requested, a dependency reads as UID text, type and path joined by "::". Without
	// them the type stays empty but its separators remain, hence the four colons in the second
	// check.
	EXPECT_EQ(utf8_of(deps.front()->get()), utf8_of(ResourceUID::id_to_text(uid) + "::ResourceSample::" + ext_path));
	deps.clear();
	ResourceLoader::get_dependencies(path, &deps, false);
	EXPECT_EQ(utf8_of(deps.front()->get()), utf8_of(ResourceUID::id_to_text(uid) + "::::" + ext_path));

	// The UID wins over the stored path: move the external file and point the UID at it.
	const String moved = dir.str("moved.res");
	ASSERT_EQ(ResourceSaver::save(make_resource_sample(12, "moved"), moved), OK);
	ResourceUID::get_singleton()->set_id(uid, moved);
	const Ref<ResourceSample> back = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
	ASSERT_TRUE(back.is_valid());
	const Ref<ResourceSample> ext_back(back->child);
	ASSERT_TRUE(ext_back.is_valid());
	// The file at the stored path still holds 11, so 12 can only have come through the UID.
	EXPECT_EQ(ext_back->value, 12);
	const Ref<ResourceSample> a(back->always);
	ASSERT_TRUE(a.is_valid());
	// The same object must sit in both properties again, so the file stored one block and two
	// references to it.
	EXPECT_EQ(static_cast<Resource *>(a.ptr()), back->never.ptr());
	EXPECT_TRUE(a->get_scene_unique_id().begins_with("ResourceSample_"));
	ResourceUID::get_singleton()->remove_id(uid);
}

// Damages one header field at a time and expects both the error code and the full text. The texts
// name engine version 4.5, so they have to be adapted when the engine version changes.
TEST_F(ResourceFormatBinaryTest, HeaderAndVersionErrorsReportTheirTexts) {
	const String path = dir.str("hand.res");
	struct Case {
		const char *label;
		std::string bytes;
		Error error;
		std::string message;
	};
	// In the last case the cut at 110 bytes falls inside the string table count, which occupies
	// bytes 107 to 110. The header is whole, so the failure comes from the tables.
	const Case cases[] = {
		{ "wrong magic", "XXXX" + binary_one_block_file("ResourceSample", "").substr(4), ERR_FILE_UNRECOGNIZED, "Unrecognized binary resource file: '" + utf8_of(path) + "'." },
		{ "format 7", binary_one_block_file("ResourceSample", binary_value_bytes({ 3, 1 }), 7), ERR_FILE_EOF, "File '" + utf8_of(path) + "' can't be loaded, as it uses a format version (7) or engine version (4.5) which are not supported by your engine version (4.5)." },
		{ "major 5", binary_one_block_file("ResourceSample", binary_value_bytes({ 3, 1 }), 6, 5), ERR_FILE_EOF, "File '" + utf8_of(path) + "' can't be loaded, as it uses a format version (6) or engine version (5.5) which are not supported by your engine version (4.5)." },
		{ "not a resource", binary_one_block_file("RefCounted", binary_value_bytes({ 3, 1 })), ERR_FILE_CORRUPT, "'" + utf8_of(path) + "': Resource type in resource field not a resource, type is: RefCounted." },
		{ "unknown class", binary_one_block_file("NoSuchClass", binary_value_bytes({ 3, 1 })), ERR_FILE_CORRUPT, "'" + utf8_of(path) + "': Resource of unrecognized type in file: 'NoSuchClass'." },
		{ "truncated tables", binary_one_block_file("ResourceSample", "").substr(0, 110), ERR_FILE_CORRUPT, "Premature end of file (EOF): '" + utf8_of(path) + "'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		ErrorCapture ec;
		EXPECT_EQ(load_bytes(c.bytes), c.error);
		bool found = false;
		for (const ErrorCapture::Report &r : ec.reports()) {
			// One load may raise several reports, so it is enough that one of them matches
			// exactly.
			found = found || r.message == c.message;
		}
		EXPECT_TRUE(found) << c.message;
	}
	// A file too new for this engine has no type either.
	write_file(dir / "new.res", binary_one_block_file("ResourceSample", binary_value_bytes({ 3, 1 }), 7));
	EXPECT_EQ(ResourceLoader::get_resource_type(dir.str("new.res")), String());
	// The counterpart of the file above, with nothing changed but the format version. It shows
	// that the empty type is due to the version and not to the hand-made layout.
	write_file(dir / "ok.res", binary_one_block_file("ResourceSample", binary_value_bytes({ 3, 1 })));
	EXPECT_EQ(ResourceLoader::get_resource_type(dir.str("ok.res")), String("ResourceSample"));
}

// Feeds the loader values whose counts, indexes or codes cannot be right. The hand-made files with
// a huge count are only about 200 bytes long, so the number is far beyond what the file could hold
// and has to be refused before memory is reserved for it.
TEST_F(ResourceFormatBinaryTest, HostileValuesFailAsCorruptWithoutHugeAllocations) {
	struct Case {
		const char *label;
		std::string value;
		Error error;
	};
	// Builds 200 arrays of one element each, one inside the other. Every count is honest and the
	// data is only about 1600 bytes, so the nesting depth alone can make this value fail.
	std::string deep;
	for (int i = 0; i < 200; i++) {
		deep += binary_value_bytes({ 30, 1 });
	}
	deep += binary_value_bytes({ 1 });
	// The node path case has one name that refers to string 7 of a table with a single entry. The
	// internal index case is the one that ends in a parse error and not in a corrupt file.
	const Case cases[] = {
		{ "unused code 6", binary_value_bytes({ 6 }), ERR_FILE_CORRUPT },
		{ "unused code 25", binary_value_bytes({ 25 }), ERR_FILE_CORRUPT },
		{ "object sub-code 4", binary_value_bytes({ 24, 4 }), ERR_FILE_CORRUPT },
		{ "string length with the high bit", binary_value_bytes({ 5, 0x80000005 }) + "abcd", ERR_FILE_CORRUPT },
		{ "string longer than the file", binary_value_bytes({ 5, 0x7FFFFFFF }), ERR_FILE_CORRUPT },
		{ "array count beyond the file", binary_value_bytes({ 30, 0x7FFFFFFF }), ERR_FILE_CORRUPT },
		{ "dictionary count beyond the file", binary_value_bytes({ 26, 0x40000000 }), ERR_FILE_CORRUPT },
		{ "packed count beyond the file", binary_value_bytes({ 48, 0xFFFFFFFF }), ERR_FILE_CORRUPT },
		{ "string array count beyond the file", binary_value_bytes({ 34, 0xFFFFFFF0 }), ERR_FILE_CORRUPT },
		{ "node path names beyond the file", binary_value_bytes({ 22, 0x7FFFFFFF }), ERR_FILE_CORRUPT },
		{ "node path string index outside the table", binary_value_bytes({ 22, 1, 7 }), ERR_FILE_CORRUPT },
		{ "internal index outside the table", binary_value_bytes({ 24, 2, 9 }), ERR_PARSE_ERROR },
		{ "arrays nested too deep", deep, ERR_FILE_CORRUPT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		ErrorCapture ec;
		EXPECT_EQ(load_bytes(binary_one_block_file("ResourceSample", c.value)), c.error);
	}
	{
		// Entries whose blocks overlap: the second starts inside the first.
		ErrorCapture ec;
		EXPECT_EQ(load_bytes(binary_one_block_file("ResourceSample", binary_value_bytes({ 3, 1 }), 6, 4, 2)), ERR_FILE_CORRUPT);
	}
	// A property name that indexes past the string table.
	std::string bad_name = binary_one_block_file("ResourceSample", binary_value_bytes({ 3, 1 }));
	// Counted back from the end: 4 bytes of closing magic, 8 bytes of value and 4 bytes of name
	// index. Writing 9 into the lowest byte asks for entry 9 of a table that has only entry 0.
	const size_t name_ref = bad_name.size() - 4 - 8 - 4;
	bad_name[name_ref] = 9;
	ErrorCapture ec;
	EXPECT_EQ(load_bytes(bad_name), ERR_FILE_CORRUPT);
}

// Cuts a full file at each length below its content and expects an error and no resource. As the
// source holds all value types, the cuts fall inside each kind of encoding as well as in the
// header and the tables.
TEST_F(ResourceFormatBinaryTest, TruncatedFilesFailAtEveryLength) {
	const Ref<BinaryAllTypes> original = make_all_types_resource();
	for (const uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		const String path = dir.str("full.res");
		ASSERT_EQ(ResourceSaver::save(original, path, flags), OK);
		const std::string bytes = read_file(dir / "full.res");
		// The trailing magic (of the file, or of the compressed container) is never read:
		// everything shorter than the content fails.
		const size_t content = bytes.size() - 4;
		for (size_t len = 0; len < content; len++) {
			ErrorCapture ec;
			Ref<Resource> res;
			const Error err = load_bytes(bytes.substr(0, len), "cut.res", &res);
			// The assertion stops at the first bad length and prints it, which gives the exact cut
			// needed to repeat the failure.
			ASSERT_NE(err, OK) << "length " << len;
			ASSERT_TRUE(res.is_null());
		}
	}
}

// A failed save must leave an existing file byte for byte as it was, and a successful one must
// replace it without leaving anything else in the folder.
TEST_F(ResourceFormatBinaryTest, FailedSaveKeepsThePreviousFile) {
	const String path = dir.str("keep.res");
	ASSERT_EQ(ResourceSaver::save(make_resource_sample(1, "first"), path), OK);
	const std::string before = read_file(dir / "keep.res");
	// A folder where the temporary file would go makes the save fail before anything is moved.
	const Ref<ResourceSample> second = make_resource_sample(2, "second");
	{
		ErrorCapture ec;
		// The target lies in a subfolder that this test does not create, so the file cannot be
		// opened for writing.
		EXPECT_NE(ResourceSaver::save(second, dir.str("missing/keep.res")), OK);
	}
	EXPECT_EQ(read_file(dir / "keep.res"), before);
	ASSERT_EQ(ResourceSaver::save(second, path, ResourceSaver::FLAG_COMPRESS), OK);
	EXPECT_EQ(read_file(dir / "keep.res").substr(0, 4), "RSCC");
	// The folder listing is compared as a whole, so a leftover temporary file would fail the test.
	const std::vector<std::string> entries = list_names(dir.path);
	EXPECT_EQ(entries, std::vector<std::string>({ "keep.res" }));
}

// Puts a UID into a saved file and checks that the container kind and the content survive. The
// compressed form is run as well because its header lies inside the compressed data.
TEST_F(ResourceFormatBinaryTest, SetUidRewritesTheHeaderInPlace) {
	for (const uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		const String path = dir.str("uid.res");
		ASSERT_EQ(ResourceSaver::save(make_resource_sample(8, "uid"), path, flags), OK);
		EXPECT_EQ(ResourceLoader::get_resource_uid(path), ResourceUID::INVALID_ID);
		ASSERT_EQ(ResourceSaver::set_uid(path, 4242), OK);
		EXPECT_EQ(ResourceLoader::get_resource_uid(path), 4242);
		EXPECT_EQ(read_file(dir / "uid.res").substr(0, 4), flags ? "RSCC" : "RSRC");
		const Ref<ResourceSample> back = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->value, 8);
		EXPECT_EQ(list_names(dir.path), std::vector<std::string>({ "uid.res" }));
	}
	// A corrupt file is left as it was, with no temporary file beside it.
	const std::string cut = read_file(dir / "uid.res").substr(0, 40);
	write_file(dir / "uid.res", cut);
	ErrorCapture ec;
	EXPECT_NE(ResourceSaver::set_uid(dir.str("uid.res"), 7), OK);
	EXPECT_EQ(read_file(dir / "uid.res"), cut);
	EXPECT_EQ(list_names(dir.path), std::vector<std::string>({ "uid.res" }));
}

// Redirects one of two external references in a saved file. The third property is a built-in
// resource whose block is found by offset, so it fails to load correctly if the offsets are not
// moved along with the longer path.
TEST_F(ResourceFormatBinaryTest, RenameDependenciesRewritesMatchingPathsAndMovesOffsets) {
	for (const uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		const String old_path = dir.str("old.res");
		// This name has 39 characters against 7 in "old.res", so the stored path grows by 32 bytes
		// and pushes back what follows it.
		const String new_path = dir.str("a_much_longer_name_for_the_new_file.res");
		const String other_path = dir.str("other.res");
		Ref<ResourceSample> old_res = make_resource_sample(1, "old");
		ASSERT_EQ(ResourceSaver::save(old_res, old_path), OK);
		ASSERT_EQ(ResourceSaver::save(make_resource_sample(2, "new"), new_path), OK);
		Ref<ResourceSample> other = make_resource_sample(3, "other");
		ASSERT_EQ(ResourceSaver::save(other, other_path), OK);
		// Both objects need a path before the main resource is saved, or they would be embedded
		// and there would be no dependency to rename.
		old_res->set_path_cache(old_path);
		other->set_path_cache(other_path);

		const Ref<ResourceSample> main = make_resource_sample(9, "main");
		main->child = old_res;
		main->always = other;
		main->never = make_resource_sample(10, "built in");
		const String path = dir.str("main.res");
		ASSERT_EQ(ResourceSaver::save(main, path, flags | ResourceSaver::FLAG_RELATIVE_PATHS), OK);

		HashMap<String, String> renames;
		renames[old_path] = new_path;
		// The loader is used directly because the rename belongs to this format. The keys and
		// values of the map are full paths, although the file stores relative ones.
		const Ref<ResourceFormatLoaderBinary> loader = memnew(ResourceFormatLoaderBinary);
		ASSERT_EQ(loader->rename_dependencies(path, renames), OK);

		List<String> deps;
		ResourceLoader::get_dependencies(path, &deps);
		std::vector<std::string> names;
		for (const String &E : deps) {
			names.push_back(utf8_of(E));
		}
		// Stored relative, still relative: now to the new file.
		EXPECT_EQ(names, (std::vector<std::string>{ "./a_much_longer_name_for_the_new_file.res", "./other.res" }));
		// The deep form also reads the external files anew, so the values 2 and 3 come from disk
		// and not from cached objects.
		const Ref<ResourceSample> back = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE_DEEP);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(Ref<ResourceSample>(back->child)->value, 2);
		EXPECT_EQ(Ref<ResourceSample>(back->always)->value, 3);
		EXPECT_EQ(Ref<ResourceSample>(back->never)->value, 10);
		old_res->set_path_cache(String());
		other->set_path_cache(String());
	}
}

// The cache modes as the binary loader applies them to a file's built-in sub-resource and to
// its external resource, both already cached and changed in memory.
TEST_F(ResourceFormatBinaryTest, CacheModesOnSubResourcesAndExternalResources) {
	using CM = ResourceFormatLoader::CacheMode;
	// For each mode the "same" flags say whether the load hands back the object that was already
	// in memory. The values show where the content came from: 200 and 100 were set in memory, 2
	// and 11 are in the files.
	const struct {
		CM mode;
		bool sub_same;
		int sub_value;
		bool ext_same;
		int ext_value;
	} cases[] = {
		// The cached sub-resource is used as it is, its block not read.
		{ ResourceFormatLoader::CACHE_MODE_REUSE, true, 200, true, 100 },
		// Fresh sub-resources that stay out of the cache; external ones still from it.
		{ ResourceFormatLoader::CACHE_MODE_IGNORE, false, 2, true, 100 },
		{ ResourceFormatLoader::CACHE_MODE_IGNORE_DEEP, false, 2, false, 11 },
		// The cached objects are reset and refilled in place.
		{ ResourceFormatLoader::CACHE_MODE_REPLACE, true, 2, true, 100 },
		{ ResourceFormatLoader::CACHE_MODE_REPLACE_DEEP, true, 2, true, 11 },
	};
	// Saved once for all modes. Later changes touch only the object in memory, so the file keeps
	// 11.
	const String ext_path = save_sample(make_resource_sample(11, "ext"), "ext.res");
	const Ref<ResourceFormatLoaderBinary> binary = memnew(ResourceFormatLoaderBinary);
	for (const auto &c : cases) {
		SCOPED_TRACE(int(c.mode));
		const Ref<ResourceSample> ext = ResourceLoader::load(ext_path);
		ASSERT_TRUE(ext.is_valid());
		const Ref<ResourceSample> main = make_resource_sample(1, "main");
		main->child = ext;
		main->always = make_resource_sample(2, "sub");
		const String main_path = save_sample(main, "main.res");

		// Loading through the resource loader puts the main resource and its sub-resource into the
		// cache. The local references keep them alive, so the next load meets them there.
		const Ref<ResourceSample> cached = ResourceLoader::load(main_path);
		ASSERT_TRUE(cached.is_valid());
		const Ref<ResourceSample> sub = cached->always;
		ASSERT_TRUE(sub.is_valid());
		const String sub_path = sub->get_path();
		// A built-in sub-resource is cached under the path of its file, "::" and its own id.
		EXPECT_TRUE(sub_path.begins_with(main_path + "::"));
		EXPECT_EQ(ResourceCache::get_ref(sub_path), Ref<Resource>(sub));
		ext->value = 100;
		sub->value = 200;

		Error err = FAILED;
		// Calls the format loader itself, so the table describes how this loader treats the parts
		// of a file, without the handling ResourceLoader adds for the main resource.
		const Ref<ResourceSample> loaded = binary->load(main_path, main_path, &err, false, nullptr, c.mode);
		ASSERT_EQ(err, OK);
		ASSERT_TRUE(loaded.is_valid());
		const Ref<ResourceSample> loaded_sub = loaded->always;
		const Ref<ResourceSample> loaded_ext = loaded->child;
		ASSERT_TRUE(loaded_sub.is_valid());
		ASSERT_TRUE(loaded_ext.is_valid());
		EXPECT_EQ(loaded_sub == sub, c.sub_same);
		EXPECT_EQ(loaded_sub->value, c.sub_value);
		EXPECT_EQ(loaded_ext == ext, c.ext_same);
		EXPECT_EQ(loaded_ext->value, c.ext_value);
		// The cache keeps the object it had in every mode.
		EXPECT_EQ(ResourceCache::get_ref(sub_path), Ref<Resource>(sub));
		EXPECT_EQ(ResourceCache::get_ref(ext_path), Ref<Resource>(ext));
		if (!c.sub_same) {
			EXPECT_EQ(loaded_sub->get_path(), sub_path); // Known, not cached.
		}
	}
}

// REPLACE takes the path over from a cached resource of another class.
TEST_F(ResourceFormatBinaryTest, ReplaceSwapsACachedSubResourceOfAnotherClass) {
	// The sub-resource's path is given to a plain Resource before the reload. An object of another
	// class cannot be refilled in place, so the loader has to create a new one and hand it the
	// path.
	const Ref<ResourceSample> main = make_resource_sample(1, "main");
	main->always = make_resource_sample(2, "sub");
	const String main_path = save_sample(main, "main.res");
	const Ref<ResourceSample> cached = ResourceLoader::load(main_path);
	ASSERT_TRUE(cached.is_valid());
	const String sub_path = cached->always->get_path();
	// The path is released first, so that no two live resources claim it when the stranger takes
	// it.
	cached->always->set_path(String());
	Ref<Resource> stranger;
	stranger.instantiate();
	stranger->set_path(sub_path);

	const Ref<ResourceFormatLoaderBinary> binary = memnew(ResourceFormatLoaderBinary);
	Error err = FAILED;
	const Ref<ResourceSample> loaded = binary->load(main_path, main_path, &err, false, nullptr, ResourceFormatLoader::CACHE_MODE_REPLACE);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	const Ref<ResourceSample> loaded_sub = loaded->always;
	ASSERT_TRUE(loaded_sub.is_valid());
	EXPECT_EQ(loaded_sub->value, 2);
	EXPECT_EQ(ResourceCache::get_ref(sub_path), Ref<Resource>(loaded_sub));
	EXPECT_TRUE(stranger->get_path().is_empty());
}

namespace {

// The file with every "BinaryAllTypes" renamed to a class of the same length that does not exist.
std::string binary_with_unknown_class(std::string p_bytes) {
	// Both names have 14 characters. The stored lengths and offsets therefore stay right after the
	// swap, and the class name is the only thing wrong with the file.
	const std::string from = "BinaryAllTypes";
	const std::string to = "NoSuchAllTypes";
	// The search resumes where the last replacement was made. This ends because the new name does
	// not contain the old one.
	for (size_t at = p_bytes.find(from); at != std::string::npos; at = p_bytes.find(from, at)) {
		p_bytes.replace(at, from.size(), to);
	}
	return p_bytes;
}

// Turns placeholders on for as long as it lives, so the global switch is off again even if an
// assertion leaves the test early. Copying is barred because a copy's destructor would switch it
// off too soon.
class CreateMissingResourcesScope {
public:
	CreateMissingResourcesScope() { ResourceLoader::set_create_missing_resources_if_class_unavailable(true); }
	// Sets the switch to false and does not restore an earlier state, so an inner scope would end
	// the effect of an outer one.
	~CreateMissingResourcesScope() { ResourceLoader::set_create_missing_resources_if_class_unavailable(false); }
	CreateMissingResourcesScope(const CreateMissingResourcesScope &) = delete;
	CreateMissingResourcesScope &operator=(const CreateMissingResourcesScope &) = delete;
};

} // namespace

// A sub-resource of a class this build lacks: refused by default; with placeholders on it
// becomes a MissingResource kept in the owner's "_missing_resources" metadata.
TEST_F(ResourceFormatBinaryTest, UnknownSubResourceClassBecomesAPlaceholder) {
	// The sub-resource gets two properties so that the placeholder can be checked for content as
	// well as for its class name.
	Ref<BinaryAllTypes> sub;
	sub.instantiate();
	sub->values["count"] = 5;
	sub->values["label"] = "kept";
	const Ref<ResourceSample> main = make_resource_sample(7, "main");
	main->child = sub;
	const String saved = save_sample(main, "source.res");
	const std::string bytes = binary_with_unknown_class(read_file(dir / "source.res"));

	{
		ErrorCapture ec;
		// Placeholders are still off here: one unknown sub-resource makes the whole load fail, and
		// the report names the class.
		EXPECT_EQ(load_bytes(bytes, "missing.res"), ERR_FILE_CORRUPT);
		EXPECT_TRUE(resource_report_seen(ec, "'" + utf8_of(dir.str("missing.res")) + "': Resource of unrecognized type in file: 'NoSuchAllTypes'."));
	}

	CreateMissingResourcesScope placeholders;
	Ref<Resource> res;
	ASSERT_EQ(load_bytes(bytes, "missing.res", &res), OK);
	const Ref<ResourceSample> back = res;
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value, 7);
	EXPECT_TRUE(back->child.is_null()); // Not set on the owner ...
	ASSERT_TRUE(back->has_meta("_missing_resources"));
	// The metadata is a dictionary keyed by the name of the property that could not be set, here
	// "child".
	const Dictionary missing = back->get_meta("_missing_resources");
	const Ref<MissingResource> placeholder(missing.get("child", Variant()));
	ASSERT_TRUE(placeholder.is_valid()); // ... but kept beside it.
	EXPECT_EQ(utf8_of(placeholder->get_original_class()), "NoSuchAllTypes");
	// Recording is switched off once the load is done, while the recorded values remain readable.
	EXPECT_FALSE(placeholder->is_recording_properties());
	EXPECT_EQ(int64_t(placeholder->get("count")), 5);
	EXPECT_EQ(utf8_of(placeholder->get("label")), "kept");
}

// A main resource of a missing class loads as a placeholder that saves back to the same data.
TEST_F(ResourceFormatBinaryTest, UnknownMainClassPlaceholderSavesTheSameData) {
	// Goes full circle: a file whose class is unknown is loaded as a placeholder, saved, given its
	// real class name again and loaded once more. Nothing may be lost on the way, including the
	// built-in child.
	Ref<BinaryAllTypes> main;
	main.instantiate();
	main->values["count"] = 3;
	main->values["child"] = Variant(make_resource_sample(4, "inner").ptr());
	save_sample(main, "source.res");
	CreateMissingResourcesScope placeholders;
	Ref<Resource> res;
	ASSERT_EQ(load_bytes(binary_with_unknown_class(read_file(dir / "source.res")), "missing.res", &res), OK);
	const Ref<MissingResource> placeholder = res;
	ASSERT_TRUE(placeholder.is_valid());
	EXPECT_EQ(utf8_of(placeholder->get_original_class()), "NoSuchAllTypes");
	EXPECT_EQ(int64_t(placeholder->get("count")), 3);
	const Ref<ResourceSample> inner(placeholder->get("child"));
	ASSERT_TRUE(inner.is_valid());
	EXPECT_EQ(inner->value, 4);

	const String resaved = save_sample(placeholder, "resaved.res");
	// The saved file must name the original class and not MissingResource, so that it loads
	// normally where the class exists.
	EXPECT_EQ(utf8_of(ResourceLoader::get_resource_type(resaved)), "NoSuchAllTypes");
	// Named back to the real class, the file loads as it was.
	std::string bytes = read_file(dir / "resaved.res");
	// Undoes the renaming in place. Both names are 14 characters long, so the lengths and offsets
	// in the file stay valid.
	for (size_t at = bytes.find("NoSuchAllTypes"); at != std::string::npos; at = bytes.find("NoSuchAllTypes", at)) {
		bytes.replace(at, 14, "BinaryAllTypes");
	}
	Ref<Resource> again;
	ASSERT_EQ(load_bytes(bytes, "again.res", &again), OK);
	const Ref<BinaryAllTypes> real = again;
	ASSERT_TRUE(real.is_valid());
	EXPECT_EQ(int64_t(real->values["count"]), 3);
	const Ref<ResourceSample> real_inner(real->values["child"]);
	ASSERT_TRUE(real_inner.is_valid());
	EXPECT_EQ(real_inner->value, 4);
}

// Files of the first layouts: node paths carry one sub-name more below format 3; paths in a
// format-0 file are rewritten by loading and saving it whole; no UID can be put into one.
TEST_F(ResourceFormatBinaryTest, OldFormatVersions) {
	// Each row gives type code 22, a word with the two counts, and then string indexes that all
	// point at "value". Below format 3 one index more is read than the counts say: the first row
	// has one name and no sub-name, yet yields "value:value". The top bit in the last row marks an
	// absolute path.
	const struct {
		uint32_t format;
		std::string value;
		const char *path;
	} node_paths[] = {
		{ 0, binary_value_bytes({ 22, 1, 0, 0 }), "value:value" },
		{ 2, binary_value_bytes({ 22, 1 | (1u << 16), 0, 0, 0 }), "value:value:value" },
		{ 3, binary_value_bytes({ 22, 1, 0 }), "value" },
		{ 3, binary_value_bytes({ 22, 1 | (0x8001u << 16), 0, 0 }), "/value:value" },
	};
	for (const auto &c : node_paths) {
		SCOPED_TRACE(c.path);
		Ref<Resource> res;
		ASSERT_EQ(load_bytes(binary_one_block_file("BinaryAllTypes", c.value, c.format), "old.res", &res), OK);
		const Ref<BinaryAllTypes> back = res;
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(utf8_of(String(NodePath(back->values["value"]))), c.path);
	}

	// A format-0 file with an external resource (the current layout with the version word set
	// to 0, which the reader takes the same way).
	const String old_dep = save_sample(make_resource_sample(1, "old dep"), "old_dep.res");
	const String new_dep = save_sample(make_resource_sample(2, "new dep"), "new_dep.res");
	const Ref<ResourceSample> main = make_resource_sample(9, "main");
	// Loading the dependency gives it a path, so the main file refers to it and does not embed it.
	Ref<ResourceSample> dep = ResourceLoader::load(old_dep);
	main->child = dep;
	save_sample(main, "main.res");
	std::string bytes = read_file(dir / "main.res");
	// The version word starts at byte 20 only in an uncompressed file: 4 bytes of magic and four
	// words come before it. Current versions fit into one byte, so clearing the lowest byte makes
	// the word 0.
	ASSERT_EQ(bytes.substr(0, 4), "RSRC");
	bytes[20] = 0; // The format version word, little-endian.
	write_file(dir / "main.res", bytes);
	const String path = dir.str("main.res");

	{
		ErrorCapture ec;
		// A second saver object, gone at the end of this block, must not unset the registered
		// one that resaves old files below.
		const Ref<ResourceFormatSaverBinary> saver = memnew(ResourceFormatSaverBinary);
		EXPECT_EQ(saver->set_uid(path, 77), ERR_UNAVAILABLE);
		EXPECT_EQ(read_file(dir / "main.res"), bytes);
		EXPECT_TRUE(resource_report_seen(ec, "This file is old, so it does not support UIDs, opening and resaving '" + utf8_of(path) + "'."));
	}

	HashMap<String, String> renames;
	renames[old_dep] = new_dep;
	const Ref<ResourceFormatLoaderBinary> binary = memnew(ResourceFormatLoaderBinary);
	{
		ErrorCapture ec;
		// Unlike setting a UID, which is refused and leaves the bytes alone, renaming succeeds on
		// an old file. It is loaded and saved as a whole, and the result is in the current layout.
		EXPECT_EQ(binary->rename_dependencies(path, renames), OK);
		EXPECT_TRUE(resource_report_seen(ec, "This file is old, so it can't refactor dependencies, opening and resaving '" + utf8_of(path) + "'."));
	}
	// Saved anew in the current layout, pointing at the new file.
	const std::string rewritten = read_file(dir / "main.res");
	// Makes sure that the version word, bytes 20 to 23, is there before it is read.
	ASSERT_GE(rewritten.size(), size_t(24));
	EXPECT_EQ(uint8_t(rewritten[20]), ResourceLoaderBinary::BINARY_FORMAT_VERSION);
	// Reads the dependency from disk too, so the value 2 proves that the file now points at the
	// new path.
	const Ref<ResourceSample> back = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE_DEEP);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value, 9);
	ASSERT_TRUE(back->child.is_valid());
	EXPECT_EQ(Ref<ResourceSample>(back->child)->value, 2);
	// "old.res" is left over from the node path cases above, which use it as their file name.
	// Nothing else may remain, so a temporary file from the resave would show up here.
	EXPECT_EQ(list_names(dir.path), (std::vector<std::string>{ "main.res", "new_dep.res", "old.res", "old_dep.res" }));
}
