/*
 * Opens files by path and builds typed, text, CSV and Variant input and output on a back end's raw
 * get_buffer and store_buffer. A read-only open asks the pack registry first; otherwise the path's
 * prefix picks a back end, whose open_internal does the work. Whole-path queries use a short-lived
 * object, with fixed answers for packed paths. Multi-byte values pass through get_16, get_32 and
 * get_64 or their store twins, where the big_endian flag is applied. Script forms record their
 * result per thread, and the temporary name and path mapping helpers also serve DirAccess.
 */
#include "core/io/file_access.h"

#include "core/crypto/crypto_core.h"
#include "core/errors/error_macros.h"
#include "core/io/dir_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/object/settings_hooks.h"
#include "core/os/os.h"
#include "core/variant/variant.h"

#include <cstring>

// One slot per thread, so get_open_error reports the last script-level call of the thread that
// asks.
thread_local Error FileAccess::last_file_open_error = OK;

// ---- Creation and opening ----

Ref<FileAccess> FileAccess::create(AccessType p_access) {
	FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	FAIL_IF_NULL_V(create_func[p_access], nullptr);

	Ref<FileAccess> ret = create_func[p_access]();
	if (ret.is_valid()) {
		// Set before the object is handed out, because fix_path branches on the type.
		ret->_set_access_type(p_access);
	}
	return ret;
}

FileAccess::AccessType FileAccess::get_access_type_for_path(const String &p_path) {
	if (p_path.begins_with("res://") || p_path.begins_with("uid://")) {
		return ACCESS_RESOURCES;
	}
	if (p_path.begins_with("user://")) {
		return ACCESS_USERDATA;
	}
	if (p_path.begins_with("pipe://")) {
		return ACCESS_PIPE;
	}
	return ACCESS_FILESYSTEM;
}

Ref<FileAccess> FileAccess::create_for_path(const String &p_path) {
	return create(get_access_type_for_path(p_path));
}

FileAccess::CreateFunc FileAccess::get_create_func(AccessType p_access) {
	FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	return create_func[p_access];
}

// The pack registry when it is to be asked, else null.
static PackedData *_file_access_pack_registry() {
	// Null covers both cases in which packs are to be ignored, no registry and a disabled one, so
	// callers need a single test.
	PackedData *packs = PackedData::get_singleton();
	return packs && !packs->is_disabled() ? packs : nullptr;
}

// Whether the registry holds the path as a file or a directory.
static bool _file_access_is_packed(const String &p_path) {
	PackedData *packs = _file_access_pack_registry();
	return packs && (packs->has_path(p_path) || packs->has_directory(p_path));
}

// A mode with the WRITE bit, or BYPASS_PACK, skips the packs; a path the packs do not hold falls
// through to the back end. Each way out sets r_error when it is given, so a caller can rely on it
// beside a null result.
Ref<FileAccess> FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	if (!(p_mode_flags & (WRITE | BYPASS_PACK))) {
		PackedData *packs = _file_access_pack_registry();
		Ref<FileAccess> packed = packs ? packs->try_open_path(p_path) : Ref<FileAccess>();
		if (packed.is_valid()) {
			// A packed file whose data cannot be reached (reported by its source) is a failed
			// open, not a closed handle handed out as a success.
			const Error err = packed->is_open() ? OK : ERR_FILE_CANT_OPEN;
			if (r_error) {
				*r_error = err;
			}
			return err == OK ? packed : Ref<FileAccess>();
		}
	}
	Ref<FileAccess> ret = create_for_path(p_path);
	if (ret.is_null()) {
		if (r_error) {
			*r_error = ERR_CANT_CREATE;
		}
		return Ref<FileAccess>();
	}
	// BYPASS_PACK has done its work above and is masked out, so the back end sees only the real
	// open mode.
	const Error err = ret->open_internal(p_path, p_mode_flags & ~BYPASS_PACK);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return Ref<FileAccess>();
	}
	return ret;
}

Ref<FileAccess> FileAccess::_open(const String &p_path, ModeFlags p_mode_flags) {
	Error err = OK;
	Ref<FileAccess> f = open(p_path, p_mode_flags, &err);
	last_file_open_error = err;
	// The object is returned only with OK, so scripts see null exactly when get_open_error has
	// something to tell.
	return err == OK ? f : Ref<FileAccess>();
}

Error FileAccess::get_open_error() {
	return last_file_open_error;
}

String make_temp_name_stamp(uint64_t p_counter) {
	// The local date and time as fourteen digits, the tick count, and the counter past the
	// first try.
	const OS *os = OS::get_singleton();
	// Without an OS object the date keeps its default values and the ticks stay 0; uniqueness then
	// rests on the counter.
	OS::DateTime dt;
	uint64_t ticks = 0;
	if (os) {
		dt = os->get_datetime(false);
		ticks = os->get_ticks_usec();
	}
	char stamp[32];
	// Zero padding keeps each part at a fixed width: 3:04:05 ends the stamp with "030405".
	// Fourteen digits and the terminator fit easily in 32 bytes.
	snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", int(dt.year), int(dt.month), int(dt.day), int(dt.hour), int(dt.minute), int(dt.second));
	String name = String(stamp) + itos(int64_t(ticks));
	// The first try passes 0 and gets no suffix; a retry with 2 appends "2" after the ticks.
	if (p_counter > 0) {
		name += itos(int64_t(p_counter));
	}
	return name;
}

Ref<FileAccess> FileAccess::create_temp(int p_mode_flags, const String &p_prefix, const String &p_extension, bool p_keep, Error *r_error) {
	static const char *head = "Error while creating temporary file";
	// Prefix and extension become parts of one file name, so each must be a valid name by itself;
	// a slash could move the file out of the temporary folder.
	if (!p_prefix.is_empty() && !p_prefix.is_valid_filename()) {
		if (r_error) {
			*r_error = ERR_FILE_BAD_PATH;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: \"%s\" is not a valid prefix.", head, p_prefix));
	}
	if (!p_extension.is_empty() && !p_extension.is_valid_filename()) {
		if (r_error) {
			*r_error = ERR_FILE_BAD_PATH;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: \"%s\" is not a valid extension.", head, p_extension));
	}

	const OS *os = OS::get_singleton();
	const String temp_dir = os ? os->get_temp_path() : String(".");
	// ".txt" and "txt" give the same name, as the dot is added again below.
	const String extension = p_extension.trim_prefix(".");

	// The name is predictable, so it is created exclusively: a file, directory or link that
	// someone planted under it makes the next candidate be tried instead of being used.
	String path;
	// Starting with ERR_ALREADY_EXISTS enters the loop and is also what remains when all 1000
	// names are taken. The existence test skips a known name without changing err.
	Error err = ERR_ALREADY_EXISTS;
	for (uint64_t i = 0; i < 1000 && err == ERR_ALREADY_EXISTS; i++) {
		String name = make_temp_name_stamp(i);
		if (!p_prefix.is_empty()) {
			name = p_prefix + "-" + name;
		}
		if (!extension.is_empty()) {
			name += "." + extension;
		}
		path = temp_dir.path_join(name);
		if (FileAccess::exists(path) || DirAccess::exists(path)) {
			continue;
		}
		Ref<FileAccess> creator = create_for_path(path);
		// This exclusive creation decides, not the test above, since a name can be taken between
		// the two. Errors other than ERR_ALREADY_EXISTS, such as the base class's ERR_UNAVAILABLE,
		// end the loop.
		err = creator.is_valid() ? creator->_create_exclusive(path) : ERR_CANT_CREATE;
	}
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: could not create \"%s\".", head, path));
	}

	// The file now exists, so it can be opened in the caller's mode, even one that only reads.
	Ref<FileAccess> ret = open(path, p_mode_flags, &err);
	if (ret.is_null()) {
		// The empty file made above would otherwise stay behind, as no object owns it yet.
		DirAccess::remove_absolute(path);
		if (r_error) {
			*r_error = err;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: could not open \"%s\".", head, path));
	}
	ret->is_temp_file = true;
	ret->keep_temp_after_use = p_keep;
	// The file made above, not get_path_absolute(): under safe save that is the sibling, which
	// is gone once it replaced the file.
	ret->temp_path = path;
	if (r_error) {
		*r_error = OK;
	}
	return ret;
}

Ref<FileAccess> FileAccess::_create_temp(int p_mode_flags, const String &p_prefix, const String &p_extension, bool p_keep) {
	return create_temp(p_mode_flags, p_prefix, p_extension, p_keep, &last_file_open_error);
}

// The base refuses, so a back end without its own exclusive creation cannot make temporary files.
Error FileAccess::_create_exclusive(const String &p_path) {
	UNUSED(p_path);
	return ERR_UNAVAILABLE;
}

FileAccess::~FileAccess() {
	// The back end part of the object is already destroyed at this point, so the file is deleted
	// through static calls by path. The exists test covers a file its user has already moved or
	// deleted.
	if (is_temp_file && !keep_temp_after_use && !temp_path.is_empty() && exists(temp_path)) {
		DirAccess::remove_absolute(temp_path);
	}
}

// Keeps this object and its back end: neither the packs nor the path's prefix are consulted again,
// unlike in open.
Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return open_internal(p_path, p_mode_flags);
}

// ---- Whole-path queries ----

bool FileAccess::exists(const String &p_path) {
	// A packed file is enough for true, but a packed directory is not; otherwise the back end is
	// asked.
	PackedData *packs = _file_access_pack_registry();
	if (packs && packs->has_path(p_path)) {
		return true;
	}
	Ref<FileAccess> f = create_for_path(p_path);
	if (f.is_null()) {
		return false;
	}
	return f->file_exists(p_path);
}

// The back end of a path for a query, reported when none can be made.
#define FILE_ACCESS_QUERY(m_path, m_failed)                                                    \
	Ref<FileAccess> f = create_for_path(m_path);                                               \
	FAIL_IF_V_MSG(f.is_null(), m_failed, vformat("Cannot create FileAccess for path '%s'.", m_path));

// Like the queries below, it answers for a packed path first, with a fixed value, and asks the
// file system only for the rest. FILE_ACCESS_QUERY declares f, or returns its second argument when
// no back end can be made.
uint64_t FileAccess::get_modified_time(const String &p_file) {
	if (_file_access_is_packed(p_file)) {
		return 0;
	}
	FILE_ACCESS_QUERY(p_file, 0);
	return f->_get_modified_time(p_file);
}

uint64_t FileAccess::get_access_time(const String &p_file) {
	if (_file_access_is_packed(p_file)) {
		return 0;
	}
	FILE_ACCESS_QUERY(p_file, 0);
	return f->_get_access_time(p_file);
}

int64_t FileAccess::get_size(const String &p_file) {
	if (_file_access_is_packed(p_file)) {
		// The registry cannot be null here, as the test above has just used it. A packed directory
		// passes that test too but has no file record, which gives -1.
		const PackedData::PackedFile *record = PackedData::get_singleton()->get_file_record(p_file);
		return record ? int64_t(record->size) : -1;
	}
	FILE_ACCESS_QUERY(p_file, -1);
	return f->_get_size(p_file);
}

uint32_t FileAccess::get_unix_permissions(const String &p_file) {
	if (_file_access_is_packed(p_file)) {
		return 0;
	}
	FILE_ACCESS_QUERY(p_file, 0);
	return f->_get_unix_permissions(p_file);
}

// Pack entries cannot be changed, hence ERR_UNAVAILABLE. DirAccess::copy accepts that error as "no
// permission bits" and keeps its copy.
Error FileAccess::set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	if (_file_access_is_packed(p_file)) {
		return ERR_UNAVAILABLE;
	}
	FILE_ACCESS_QUERY(p_file, ERR_CANT_CREATE);
	return f->_set_unix_permissions(p_file, p_permissions);
}

bool FileAccess::get_hidden_attribute(const String &p_file) {
	if (_file_access_is_packed(p_file)) {
		return false;
	}
	FILE_ACCESS_QUERY(p_file, false);
	return f->_get_hidden_attribute(p_file);
}

// Like the other setters, refuses packed paths with ERR_UNAVAILABLE instead of changing a file of
// the same path on disk.
Error FileAccess::set_hidden_attribute(const String &p_file, bool p_hidden) {
	if (_file_access_is_packed(p_file)) {
		return ERR_UNAVAILABLE;
	}
	FILE_ACCESS_QUERY(p_file, ERR_CANT_CREATE);
	return f->_set_hidden_attribute(p_file, p_hidden);
}

bool FileAccess::get_read_only_attribute(const String &p_file) {
	if (_file_access_is_packed(p_file)) {
		return false;
	}
	FILE_ACCESS_QUERY(p_file, false);
	return f->_get_read_only_attribute(p_file);
}

Error FileAccess::set_read_only_attribute(const String &p_file, bool p_ro) {
	if (_file_access_is_packed(p_file)) {
		return ERR_UNAVAILABLE;
	}
	FILE_ACCESS_QUERY(p_file, ERR_CANT_CREATE);
	return f->_set_read_only_attribute(p_file, p_ro);
}

#undef FILE_ACCESS_QUERY

// ---- Whole files ----

Vector<uint8_t> FileAccess::get_file_as_bytes(const String &p_path, Error *r_error) {
	Ref<FileAccess> f = open(p_path, READ, r_error);
	if (f.is_null()) {
		// The failure is reported only when the caller gave no r_error; with one, the caller is
		// expected to handle it.
		if (!r_error) {
			FAIL_ALWAYS_V_MSG(Vector<uint8_t>(), "Can't open file from path '" + p_path + "'.");
		}
		return Vector<uint8_t>();
	}
	Vector<uint8_t> data;
	const uint64_t length = f->get_length();
	// An empty file gives an empty array with OK in r_error, so emptiness alone does not mean
	// failure.
	if (length == 0 || data.resize(int64_t(length)) != OK) {
		return data;
	}
	const uint64_t read = f->get_buffer(data.ptrw(), length);
	// Fewer bytes than announced are kept and the array is cut to them, so its size is the number
	// of bytes read.
	if (read < length) {
		data.resize(int64_t(read));
	}
	return data;
}

String FileAccess::get_file_as_string(const String &p_path, Error *r_error) {
	Error err = OK;
	// Passes its own err, which keeps get_file_as_bytes quiet; the report, if one is due, is made
	// here once.
	const Vector<uint8_t> data = get_file_as_bytes(p_path, &err);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		if (!r_error) {
			FAIL_ALWAYS_V_MSG(String(), "Can't get file as string from path '" + p_path + "'.");
		}
		return String();
	}
	String ret;
	// Undecodable bytes become U+FFFD (reported) and the text stays; a text too long for a
	// String is refused.
	const Error decode_err = ret.append_utf8(Span<char>(reinterpret_cast<const char *>(data.ptr()), uint64_t(data.size())));
	// ERR_INVALID_DATA means that some bytes were replaced and the text is usable, so only other
	// errors discard it.
	if (decode_err != OK && decode_err != ERR_INVALID_DATA) {
		if (r_error) {
			*r_error = decode_err;
			return String();
		}
		FAIL_ALWAYS_V_MSG(String(), "Can't get file as string from path '" + p_path + "'.");
	}
	return ret;
}

Vector<uint8_t> FileAccess::_get_file_as_bytes(const String &p_path) {
	return get_file_as_bytes(p_path, &last_file_open_error);
}

String FileAccess::_get_file_as_string(const String &p_path) {
	return get_file_as_string(p_path, &last_file_open_error);
}

// Streams a file through a digest context; empty when the file cannot be opened.
template <typename T, int DIGEST_SIZE>
static String _file_access_digest(const String &p_path) {
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	// An empty result means the file could not be opened. An empty file still gets the digest of
	// zero bytes, so the two can be told apart.
	if (f.is_null()) {
		return String();
	}
	T ctx;
	ctx.start();
	// A fixed block keeps memory use independent of the file's size.
	uint8_t buffer[32768];
	while (true) {
		const uint64_t read = f->get_buffer(buffer, sizeof(buffer));
		if (read == 0 || read > sizeof(buffer)) {
			break;
		}
		ctx.update(buffer, size_t(read));
		if (read < 4096) {
			break;
		}
	}
	uint8_t hash[DIGEST_SIZE];
	ctx.finish(hash);
	// Two hex digits per byte: the 16 bytes of an MD5 digest become 32 characters.
	return String::hex_encode_buffer(hash, DIGEST_SIZE);
}

String FileAccess::get_md5(const String &p_path) {
	return _file_access_digest<CryptoCore::MD5Context, CryptoCore::MD5_DIGEST_SIZE>(p_path);
}

String FileAccess::get_sha256(const String &p_path) {
	return _file_access_digest<CryptoCore::SHA256Context, CryptoCore::SHA256_DIGEST_SIZE>(p_path);
}

// ---- Typed input and output ----

uint8_t FileAccess::get_8() const {
	// Starts at zero so that a read past the end yields 0. A stored 0 looks the same, so callers
	// that care must ask eof_reached or get_error.
	uint8_t data = 0;
	get_buffer(&data, sizeof(uint8_t));
	return data;
}

// Bytes are read in memory order and swapped for big-endian files, which presumes a little-endian
// host: bytes 01 02 load as 0x0201 and become 0x0102. The wider forms work alike.
uint16_t FileAccess::get_16() const {
	uint16_t data = 0;
	get_buffer(reinterpret_cast<uint8_t *>(&data), sizeof(uint16_t));
	return big_endian ? BSWAP16(data) : data;
}

uint32_t FileAccess::get_32() const {
	uint32_t data = 0;
	get_buffer(reinterpret_cast<uint8_t *>(&data), sizeof(uint32_t));
	return big_endian ? BSWAP32(data) : data;
}

uint64_t FileAccess::get_64() const {
	uint64_t data = 0;
	get_buffer(reinterpret_cast<uint8_t *>(&data), sizeof(uint64_t));
	return big_endian ? BSWAP64(data) : data;
}

float FileAccess::get_half() const {
	return half_to_float(get_16());
}

float FileAccess::get_float() const {
	// Goes through the integer form so that the byte swap acts on raw bits; memcpy then
	// reinterprets them without converting the number.
	const uint32_t bits = get_32();
	float ret;
	memcpy(&ret, &bits, sizeof(ret));
	return ret;
}

double FileAccess::get_double() const {
	const uint64_t bits = get_64();
	double ret;
	memcpy(&ret, &bits, sizeof(ret));
	return ret;
}

real_t FileAccess::get_real() const {
	if (reals_are_double) {
		return real_t(get_double());
	}
	return get_float();
}

bool FileAccess::store_8(uint8_t p_value) {
	return store_buffer(&p_value, sizeof(uint8_t));
}

// The parameter is a copy, so it is swapped in place; get_16 undoes the swap when the file is read
// with the same big_endian setting.
bool FileAccess::store_16(uint16_t p_value) {
	if (big_endian) {
		p_value = BSWAP16(p_value);
	}
	return store_buffer(reinterpret_cast<const uint8_t *>(&p_value), sizeof(uint16_t));
}

bool FileAccess::store_32(uint32_t p_value) {
	if (big_endian) {
		p_value = BSWAP32(p_value);
	}
	return store_buffer(reinterpret_cast<const uint8_t *>(&p_value), sizeof(uint32_t));
}

bool FileAccess::store_64(uint64_t p_value) {
	if (big_endian) {
		p_value = BSWAP64(p_value);
	}
	return store_buffer(reinterpret_cast<const uint8_t *>(&p_value), sizeof(uint64_t));
}

bool FileAccess::store_half(float p_value) {
	return store_16(make_half_float(p_value));
}

bool FileAccess::store_float(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return store_32(bits);
}

bool FileAccess::store_double(double p_value) {
	uint64_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return store_64(bits);
}

bool FileAccess::store_real(real_t p_value) {
	return store_float(float(p_value));
}

Vector<uint8_t> FileAccess::get_buffer(int64_t p_length) const {
	Vector<uint8_t> data;
	FAIL_IF_V_MSG(p_length < 0, data, "Length of buffer cannot be smaller than 0.");
	if (p_length == 0) {
		return data;
	}
	const Error err = data.resize(p_length);
	FAIL_IF_V_MSG(err != OK, data, vformat("Can't resize data to %d elements.", p_length));

	const uint64_t length = get_buffer(data.ptrw(), uint64_t(p_length));
	if (length > uint64_t(p_length)) {
		// A raw read that failed.
		return Vector<uint8_t>();
	}
	// The array's size tells how much arrived: asking for 100 bytes with 40 left returns 40.
	if (length < uint64_t(p_length)) {
		data.resize(int64_t(length));
	}
	return data;
}

bool FileAccess::store_buffer(const Vector<uint8_t> &p_buffer) {
	// Nothing to write counts as success, and no pointer of an empty array is passed on.
	if (p_buffer.is_empty()) {
		return true;
	}
	return store_buffer(p_buffer.ptr(), uint64_t(p_buffer.size()));
}

// Reads a block whose size came from the file itself. On false, r_data holds the bytes that did
// arrive, or none after a failed read; callers such as get_pascal_string use that partial content.
bool FileAccess::_read_counted(uint32_t p_count, Vector<uint8_t> &r_data, const char *p_what) const {
	r_data.clear();
	if (p_count == 0) {
		return true;
	}
	if (!_is_stream()) {
		const uint64_t length = get_length();
		const uint64_t position = get_position();
		// Guards the unsigned subtraction, which would wrap to a huge number with the position
		// beyond the end. With length 100 and position 60, 40 bytes are left, so a count of 50 is
		// corrupt and is refused before memory is reserved for it.
		const uint64_t left = length > position ? length - position : 0;
		if (p_count > left) {
			_set_corrupt();
			FAIL_ALWAYS_V_MSG(false, vformat("Corrupt file '%s': %s of %d bytes, but only %d bytes are left.", get_path(), p_what, int64_t(p_count), int64_t(left)));
		}
		FAIL_IF_V(r_data.resize(int64_t(p_count)) != OK, false);
		const uint64_t read = get_buffer(r_data.ptrw(), p_count);
		if (read != p_count) {
			r_data.resize(read > p_count ? 0 : int64_t(read));
			return false;
		}
		return true;
	}
	// A stream cannot tell what is to come: grow with what arrives, a block at a time.
	constexpr uint64_t block = 65536;
	uint64_t done = 0;
	while (done < p_count) {
		// A count of 70000 is read as 65536 and then 4464 bytes, so a false count costs at most
		// one block more than what arrives.
		const uint64_t want = MIN(block, uint64_t(p_count) - done);
		FAIL_IF_V(r_data.resize(int64_t(done + want)) != OK, false);
		// The pointer is fetched anew in each round because the resize may have moved the data.
		const uint64_t read = get_buffer(r_data.ptrw() + done, want);
		if (read > want) {
			r_data.resize(int64_t(done));
			return false;
		}
		done += read;
		// A short block means the stream has ended; the array is cut to what was received.
		if (read < want) {
			r_data.resize(int64_t(done));
			return false;
		}
	}
	return true;
}

// ---- Text ----

String FileAccess::get_line() const {
	// Lines up to 255 bytes stay on the stack; longer ones move to the heap.
	uint8_t stack_buffer[256];
	Vector<uint8_t> heap;
	uint8_t *buffer = stack_buffer;
	uint64_t capacity = sizeof(stack_buffer);
	uint64_t length = 0;

	uint8_t c = get_8();
	// The end is tested after each read, so a last line without a newline is still returned. A
	// zero byte also ends the line, and "\r" is dropped wherever it stands.
	while (!eof_reached()) {
		if (c == '\n' || c == '\0' || get_error() != OK) {
			break;
		}
		if (c != '\r') {
			// Growth starts with 255 bytes held: next_power_of_2(257) gives 512. Later rounds
			// double again, so long lines are not copied for every byte.
			if (length + 1 >= capacity) {
				const uint64_t new_capacity = next_power_of_2(length + 2);
				if (heap.resize(int64_t(new_capacity)) != OK) {
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!grow()\" is true.");
					c = get_8();
					continue;
				}
				// Only the first move has to copy from the stack; later resizes carry the heap
				// contents along. The buffer pointer must be renewed each time.
				if (buffer == stack_buffer) {
					memcpy(heap.ptrw(), stack_buffer, size_t(length));
				}
				buffer = heap.ptrw();
				capacity = new_capacity;
			}
			buffer[length++] = c;
		}
		c = get_8();
	}
	return String::utf8(Span<char>(reinterpret_cast<const char *>(buffer), length));
}

String FileAccess::get_token() const {
	Vector<uint8_t> token;
	uint8_t c = get_8();
	while (!eof_reached()) {
		// Spaces, tabs, line ends and other control bytes separate tokens. Leading ones are
		// skipped, and the one that ends a token is consumed. Bytes of multi-byte UTF-8 characters
		// are above ' ', so they stay in the token.
		if (c <= ' ') {
			if (!token.is_empty()) {
				break;
			}
		} else {
			token.push_back(c);
		}
		c = get_8();
	}
	return String::utf8(Span<char>(reinterpret_cast<const char *>(token.ptr()), uint64_t(token.size())));
}

Vector<String> FileAccess::get_csv_line(const String &p_delim) const {
	FAIL_IF_V_MSG(p_delim.length() != 1, Vector<String>(), "Only single character delimiters are supported to parse CSV lines.");
	FAIL_IF_V_MSG(p_delim[0] == '"', Vector<String>(), "The double quotation mark character (\") is not supported as a delimiter for CSV lines.");

	// A record whose quotes are still open at the end of a line goes on with the next line. A
	// stream that stops delivering ends the record too (its end-of-file never comes).
	String line;
	uint64_t quotes = 0;
	do {
		if (eof_reached()) {
			break;
		}
		const String part = get_line();
		line += part;
		line += "\n";
		// Only the parity matters: an escaped quote is written as two and leaves it unchanged, so
		// an odd count means a field is still open.
		for (int i = 0; i < part.length(); i++) {
			quotes += part[i] == '"';
		}
		if (get_error() != OK && get_error() != ERR_FILE_EOF) {
			break;
		}
	} while (quotes % 2);
	if (!line.is_empty()) {
		// Takes off the newline added after the last part; those between joined lines belong to
		// the quoted field.
		line = line.left(-1);
	}

	const char32_t delim = p_delim[0];
	Vector<String> strings;
	bool in_quote = false;
	String current;
	const int length = line.length();
	const char32_t *chars = line.get_data();
	int field_start = 0;
	// Text is copied in runs from field_start, which moves past each delimiter or quote. The
	// record a,"b ""c""",d gives the fields a, b "c" and d: a doubled quote inside quotes adds one
	// quote, a single one toggles in_quote, and a delimiter inside quotes is plain text.
	for (int i = 0; i < length; i++) {
		const char32_t c = chars[i];
		if (!in_quote && c == delim) {
			current += line.substr(field_start, i - field_start);
			strings.push_back(current);
			current = String();
			field_start = i + 1;
		} else if (c == '"') {
			current += line.substr(field_start, i - field_start);
			if (in_quote && i + 1 < length && chars[i + 1] == '"') {
				current += "\"";
				i++;
			} else {
				in_quote = !in_quote;
			}
			field_start = i + 1;
		}
	}
	current += line.substr(field_start, length - field_start);
	if (in_quote) {
		PRINT_WARNING(vformat("Reached end of file before closing '\"' in CSV file '%s'.", get_path()));
	}
	// The last field has no delimiter after it, so it is added here. An empty line therefore gives
	// one empty field, and a trailing delimiter gives an extra one.
	strings.push_back(current);
	return strings;
}

String FileAccess::get_as_text(bool p_skip_cr) const {
	// Reads from the start whatever the position, then restores it, so the call leaves no trace
	// for a reader in the middle of the file. seek is not const, hence the casts.
	const uint64_t original_pos = get_position();
	const_cast<FileAccess *>(this)->seek(0);
	const String text = get_as_utf8_string(p_skip_cr);
	const_cast<FileAccess *>(this)->seek(original_pos);
	return text;
}

String FileAccess::get_as_utf8_string(bool p_skip_cr) const {
	// The rest of the file from the position (the whole file at the start).
	Vector<uint8_t> data;
	const uint64_t length = get_length();
	const uint64_t position = get_position();
	const uint64_t len = length > position ? length - position : 0;
	if (len > 0) {
		FAIL_IF_V(data.resize(int64_t(len)) != OK, String());
		const uint64_t r = get_buffer(data.ptrw(), len);
		// A short read gives an empty string rather than a text cut at an unknown place.
		FAIL_IF_V(r != len, String());
	}
	String s;
	// As in get_file_as_string: a text too long for a String is refused (reported), not cut.
	const Error decode_err = s.append_utf8(Span<char>(reinterpret_cast<const char *>(data.ptr()), uint64_t(data.size())), p_skip_cr);
	if (decode_err != OK && decode_err != ERR_INVALID_DATA) {
		return String();
	}
	return s;
}

bool FileAccess::store_string(const String &p_string) {
	if (p_string.is_empty()) {
		return true;
	}
	const CharString utf8 = p_string.utf8();
	// The length is in UTF-8 bytes, not characters, and no terminator is written.
	return store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), uint64_t(utf8.length()));
}

bool FileAccess::store_line(const String &p_line) {
	// The newline is written only if the text was, so a failure is not followed by a stray line
	// end.
	return store_string(p_line) && store_8('\n');
}

bool FileAccess::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	FAIL_IF_V(p_delim.length() != 1, false);

	String line;
	for (int64_t i = 0; i < p_values.size(); i++) {
		String value = p_values[i];
		// Quotes are added only where the reader needs them, around a quote, a delimiter or a
		// newline. The value say "hi" is written as "say ""hi""", which get_csv_line turns back.
		if (value.contains("\"") || value.contains(p_delim) || value.contains("\n")) {
			value = "\"" + value.replace("\"", "\"\"") + "\"";
		}
		if (i > 0) {
			line += p_delim;
		}
		line += value;
	}
	return store_line(line);
}

bool FileAccess::store_pascal_string(const String &p_string) {
	const CharString utf8 = p_string.utf8();
	// The count is in UTF-8 bytes, so "é" is stored as 2 followed by two bytes. It follows
	// big_endian like other 32-bit values.
	if (!store_32(uint32_t(utf8.length()))) {
		return false;
	}
	return store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), uint64_t(utf8.length()));
}

String FileAccess::get_pascal_string() {
	const uint32_t count = get_32();
	Vector<uint8_t> data;
	// The result is not tested: after a short read the string is made from the bytes that arrived,
	// and an impossible count gives an empty one.
	_read_counted(count, data, "a string");
	return String::utf8(Span<char>(reinterpret_cast<const char *>(data.ptr()), uint64_t(data.size())));
}

// ---- Values ----

Variant FileAccess::get_var(bool p_allow_objects) const {
	const uint32_t len = get_32();
	// decode_variant takes its length as an int, so a larger count could not be passed on and
	// marks the file as corrupt.
	if (len > uint32_t(INT32_MAX)) {
		_set_corrupt();
		FAIL_ALWAYS_V_MSG(Variant(), vformat("Corrupt file '%s': a value of %d bytes.", get_path(), int64_t(len)));
	}
	Vector<uint8_t> buff;
	if (!_read_counted(len, buff, "a value")) {
		// A count beyond the end of a file has been reported as corrupt already.
		if (get_error() != ERR_FILE_CORRUPT) {
			FAIL_IF_V((uint32_t)buff.size() != len, Variant());
		}
		return Variant();
	}
	Variant v;
	const Error err = decode_variant(v, buff.ptr(), int(len), nullptr, p_allow_objects);
	FAIL_IF_V(err != OK, Variant());
	return v;
}

bool FileAccess::store_var(const Variant &p_var, bool p_full_objects) {
	int len = 0;
	// The first pass has no buffer and only measures; the second writes into an array of exactly
	// that length. Both must get the same p_full_objects, or the sizes would differ.
	Error err = encode_variant(p_var, nullptr, len, p_full_objects);
	FAIL_IF_V_MSG(err != OK, false, "Error when trying to encode Variant.");

	Vector<uint8_t> buff;
	FAIL_IF_V(buff.resize(len) != OK, false);
	err = encode_variant(p_var, buff.ptrw(), len, p_full_objects);
	FAIL_IF_V_MSG(err != OK, false, "Error when trying to encode Variant.");

	// The length goes first because get_var reads it to know how much to fetch.
	return store_32(uint32_t(len)) && store_buffer(buff);
}

// ---- Paths ----

bool map_virtual_path(const String &p_path, const String &p_scheme, const String &p_root, String &r_path) {
	// Only the part after the scheme is simplified, so "res://a/../b" stays valid and a ".."
	// left at its head is one that climbs above the root.
	String rest = p_path.substr(p_scheme.length()).simplify_path();
	while (rest.begins_with("/")) {
		rest = rest.substr(1);
	}
	// The slash in "../" matters: a name such as "..cache" is legal and passes. The result is
	// emptied on refusal for callers that look only at r_path.
	if (rest == ".." || rest.begins_with("../")) {
		r_path = String();
		FAIL_ALWAYS_V_MSG(false, vformat("Path '%s' leaves its root '%s'.", p_path, p_scheme));
	}
	if (p_root.is_empty()) {
		r_path = rest;
	} else if (rest.is_empty()) {
		r_path = p_root;
	} else {
		r_path = p_root.path_join(rest);
	}
	return true;
}

String FileAccess::fix_path(const String &p_path) const {
	const String r = p_path.replace("\\", "/");
	switch (access_type) {
		case ACCESS_RESOURCES: {
			// Resolved against the project's resource folder while the project settings
			// exist; until then resource paths are taken as written. Either way a path that
			// climbs out of "res://" is refused.
			if (r.begins_with("res://")) {
				String root;
				String fixed;
				if (SettingsHooks::get().get_resource_path && SettingsHooks::get().get_resource_path(root)) {
					map_virtual_path(r, "res://", root, fixed);
					return fixed;
				}
				return map_virtual_path(r, "res://", String(), fixed) ? r : String();
			}
			return r;
		}
		case ACCESS_USERDATA: {
			if (!r.begins_with("user://")) {
				return r;
			}
			const OS *os = OS::get_singleton();
			String fixed;
			// The return value is not needed: a refused path leaves fixed empty, and that is what
			// the caller receives.
			map_virtual_path(r, "user://", os ? os->get_user_data_dir() : String(), fixed);
			return fixed;
		}
		case ACCESS_FILESYSTEM:
		case ACCESS_PIPE:
		case ACCESS_MAX:
			break;
	}
	return r;
}

void FileAccess::_set_access_type(AccessType p_access) {
	access_type = p_access;
}
