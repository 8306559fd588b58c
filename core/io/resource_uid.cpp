/*
 * Keeps one hash table from numeric resource ids to file paths and turns ids into text and back.
 * New ids are drawn at random or seeded from a path; both ways check the table but store nothing,
 * so a caller follows with add_id to claim the id. Paths are held as UTF-8 and decoded again on
 * lookup. The static uid_to_path reaches the table through the singleton, so an instance has to be
 * constructed first.
 */
#include "core/io/resource_uid.h"

#include "core/io/file_access.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_settings.h"
#include "core/math/random_pcg.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/os/os.h"

#include <random>

namespace {

// A character's index is its digit value: 'a' is 0, 'y' is 24, '0' is 25 and '8' is 33. text_to_id
// computes the same values by arithmetic, so the order must not change.
constexpr char uid_digits[] = "abcdefghijklmnopqrstuvwxy012345678";
constexpr int uid_base = 34;
constexpr uint64_t uid_value_mask = 0x7FFFFFFFFFFFFFFFULL;
// Header of one cache entry: the UID and the path length.
constexpr uint64_t uid_cache_entry_header = 12;

} // namespace

// The random source of `create_id`: the system's entropy through the OS, else the standard
// library's non-deterministic device.
struct ResourceUID::Entropy {
	std::random_device device;

	Error fill(uint8_t *r_buffer, int p_bytes) {
		if (OS *os = OS::get_singleton()) {
			if (os->get_entropy(r_buffer, p_bytes) == OK) {
				return OK;
			}
		}
		// Each device word supplies four bytes, lowest first; the inner bound cuts the last word
		// short, so 6 bytes take one whole word and half of the next.
		for (int i = 0; i < p_bytes; i += 4) {
			const uint32_t word = device();
			for (int b = 0; b < 4 && i + b < p_bytes; b++) {
				r_buffer[i + b] = uint8_t(word >> (8 * b));
			}
		}
		return OK;
	}
};

String ResourceUID::id_to_text(ID p_id) {
	if (p_id < 0) {
		return "uid://<invalid>";
	}
	// At most 13 digits, collected least significant first.
	char32_t digits[13];
	int count = 0;
	uint64_t value = uint64_t(p_id);
	do {
		digits[count++] = char32_t(uid_digits[value % uid_base]);
		value /= uid_base;
	} while (value != 0);

	String text;
	text.resize_uninitialized(6 + count + 1);
	char32_t *dst = text.ptrw();
	const char *prefix = "uid://";
	for (int i = 0; i < 6; i++) {
		dst[i] = char32_t(prefix[i]);
	}
	for (int i = 0; i < count; i++) {
		dst[6 + i] = digits[count - 1 - i];
	}
	dst[6 + count] = 0;
	return text;
}

ResourceUID::ID ResourceUID::text_to_id(const String &p_text) {
	if (!p_text.begins_with("uid://") || p_text == "uid://<invalid>") {
		return INVALID_ID;
	}
	const int length = p_text.length();
	const char32_t *chars = p_text.ptr();
	uint64_t value = 0;
	for (int i = 6; i < length; i++) {
		const char32_t c = chars[i];
		uint64_t digit = 0;
		if (c >= 'a' && c <= 'z') {
			digit = c - 'a';
		} else if (c >= '0' && c <= '9') {
			digit = c - '0' + 25;
		} else {
			return INVALID_ID;
		}
		// For "bc" this gives 1, then 1 * 34 + 2 = 36. The arithmetic is unsigned, so an overlong
		// text wraps with a defined result.
		value = value * uid_base + digit;
	}
	return ID(value & uid_value_mask);
}

ResourceUID::ID ResourceUID::create_id() {
	{
		MutexLock lock(mutex);
		if (entropy == nullptr) {
			entropy = memnew(Entropy);
		}
	}
	while (true) {
		MutexLock lock(mutex);
		uint64_t value = 0;
		const Error err = entropy->fill(reinterpret_cast<uint8_t *>(&value), int(sizeof(value)));
		FAIL_IF_V(err != OK, INVALID_ID);
		const ID id = ID(value & uid_value_mask);
		if (!unique_ids.has(id)) {
			return id;
		}
	}
}

ResourceUID::ID ResourceUID::create_id_for_path(const String &p_path) {
	const String name = ResourceSettings::get_project_name();
	const String digest = FileAccess::get_md5(p_path);
	const uint64_t seed = name.hash64() * p_path.hash64() * digest.hash64();
	RandomPCG rng(RandomPCG::BUILTIN_SEED, RandomPCG::BUILTIN_INCREMENT);
	rng.seed(seed);
	while (true) {
		// The low half is drawn before the high half; swapping them would change the ids made from
		// the same inputs. The mask leaves 31 high bits, 63 in all.
		const uint64_t low = rng.rand();
		const uint64_t high = rng.rand();
		const ID id = ID(((high & 0x7FFFFFFFULL) << 32) | low);
		MutexLock lock(mutex);
		if (!unique_ids.has(id)) {
			return id;
		}
	}
}

bool ResourceUID::has_id(ID p_id) const {
	MutexLock lock(mutex);
	return unique_ids.has(p_id);
}

// Refuses an id already present and leaves its path alone; set_id is the counterpart that replaces
// a path and refuses an unknown id.
void ResourceUID::add_id(ID p_id, const String &p_path) {
	MutexLock lock(mutex);
	FAIL_IF(unique_ids.has(p_id));
	Cache c;
	c.cs = p_path.utf8();
	unique_ids[p_id] = c;
}

void ResourceUID::set_id(ID p_id, const String &p_path) {
	MutexLock lock(mutex);
	FAIL_IF(!unique_ids.has(p_id));
	unique_ids[p_id].cs = p_path.utf8();
}

String ResourceUID::get_id_path(ID p_id) const {
	FAIL_IF_V_MSG(p_id == INVALID_ID, String(), "Invalid UID.");
	MutexLock lock(mutex);
	// The pointer leads into the table, so the path is copied out into a String before the lock is
	// released.
	const Cache *cache = unique_ids.getptr(p_id);
	FAIL_IF_V_MSG(!cache, String(), vformat("Unrecognized UID: \"%s\".", id_to_text(p_id)));
	return String::utf8(cache->cs.get_data());
}

void ResourceUID::remove_id(ID p_id) {
	MutexLock lock(mutex);
	FAIL_IF(!unique_ids.has(p_id));
	unique_ids.erase(p_id);
}

String ResourceUID::uid_to_path(const String &p_uid) {
	FAIL_IF_NULL_V(singleton, String());
	// Malformed text becomes INVALID_ID here, which get_id_path reports as an error and answers
	// with an empty string.
	return singleton->get_id_path(text_to_id(p_uid));
}

String ResourceUID::ensure_path(const String &p_uid_or_path) {
	if (p_uid_or_path.begins_with("uid://")) {
		return uid_to_path(p_uid_or_path);
	}
	return p_uid_or_path;
}

String ResourceUID::get_cache_file() {
	return ResourceSettings::get_project_data_path().path_join("uid_cache.bin");
}

Error ResourceUID::load_from_cache(bool p_reset) {
	return load_from_cache_file(get_cache_file(), p_reset);
}

Error ResourceUID::load_from_cache_file(const String &p_path, bool p_reset) {
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	if (f.is_null()) {
		return ERR_CANT_OPEN;
	}

	MutexLock lock(mutex);
	if (p_reset) {
		// Cleared only after the file has opened. A corrupt entry further on returns an error but
		// keeps the entries read before it.
		unique_ids.clear();
	}
	const uint64_t file_length = f->get_length();
	const uint32_t entry_count = f->get_32();
	for (uint32_t i = 0; i < entry_count; i++) {
		// A count larger than the entries present ends at the first entry that is not there,
		// not after billions of empty reads.
		const uint64_t position = f->get_position();
		// The position is compared first, since the unsigned subtraction would otherwise wrap to a
		// huge value and pass the second test.
		FAIL_IF_V_MSG(position > file_length || file_length - position < uid_cache_entry_header, ERR_FILE_CORRUPT, vformat("The UID cache '%s' ends before entry %d of %d.", p_path, i, entry_count));
		const ID id = ID(f->get_64());
		const int64_t len = f->get_32();
		Cache c;
		// A length of 2^31 or more skips the allocation and leaves the buffer empty, so the size
		// check after this block refuses it.
		if (len < 0x80000000LL) {
			// A length past the bytes left is refused before its buffer is made.
			const int64_t left = int64_t(file_length - f->get_position());
			if (len > left) {
				const int64_t rl = left;
				FAIL_IF_V(rl != len, ERR_FILE_CORRUPT);
			}
			c.cs.resize_uninitialized(len + 1);
		}
		FAIL_IF_V(c.cs.size() != len + 1, ERR_FILE_CORRUPT);
		c.cs.ptrw()[len] = 0;
		const int64_t rl = int64_t(f->get_buffer(reinterpret_cast<uint8_t *>(c.cs.ptrw()), uint64_t(len)));
		FAIL_IF_V(rl != len, ERR_FILE_CORRUPT);
		// An id already in the table takes the path from the file, unlike in add_id.
		unique_ids[id] = c;
	}
	return OK;
}

String ResourceUID::_id_to_text_bind(ID p_id) const {
	return id_to_text(p_id);
}

ResourceUID::ID ResourceUID::_text_to_id_bind(const String &p_text) const {
	return text_to_id(p_text);
}

String ResourceUID::path_to_uid(const String &p_path) {
	const ID id = ResourceLoader::get_resource_uid(p_path);
	return id == INVALID_ID ? p_path : id_to_text(id);
}

void ResourceUID::_bind_methods() {
	ClassDB::bind_method("id_to_text", &ResourceUID::_id_to_text_bind);
	ClassDB::bind_method("text_to_id", &ResourceUID::_text_to_id_bind);
	ClassDB::bind_method("create_id", &ResourceUID::create_id);
	ClassDB::bind_method("create_id_for_path", &ResourceUID::create_id_for_path);
	ClassDB::bind_method("has_id", &ResourceUID::has_id);
	ClassDB::bind_method("add_id", &ResourceUID::add_id);
	ClassDB::bind_method("set_id", &ResourceUID::set_id);
	ClassDB::bind_method("get_id_path", &ResourceUID::get_id_path);
	ClassDB::bind_method("remove_id", &ResourceUID::remove_id);
	ClassDB::bind_static_method(get_class_static(), "uid_to_path", &ResourceUID::uid_to_path);
	ClassDB::bind_static_method(get_class_static(), "path_to_uid", &ResourceUID::path_to_uid);
	ClassDB::bind_static_method(get_class_static(), "ensure_path", &ResourceUID::ensure_path);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "INVALID_ID", INVALID_ID);
}

ResourceUID::ResourceUID() {
	// A second instance fails here and is not registered; the destructor therefore clears the
	// pointer only when it names this object.
	FAIL_IF(singleton != nullptr);
	singleton = this;
}

ResourceUID::~ResourceUID() {
	if (entropy) {
		memdelete(entropy);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}
