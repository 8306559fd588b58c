/*
 * Copies bytes between a caller's buffer and a block set by one of the two open calls. Both opens
 * set the pointer, length and position together, and a non-null pointer is what counts as open.
 * Reads and writes share one position and stop at the end of the block.
 */
#include "core/io/file_access_memory.h"

#include "core/errors/error_macros.h"
#include "core/variant/variant.h"

#include <cstring>

Error FileAccessMemory::open_custom(const uint8_t *p_data, uint64_t p_len) {
	// Writable through the object by contract: the buffer is the caller's to change.
	data = const_cast<uint8_t *>(p_data);
	length = p_len;
	pos = 0;
	return OK;
}

Error FileAccessMemory::open_internal(const String &p_path, int) {
	FAIL_IF_NULL_V(files, ERR_FILE_NOT_FOUND);
	const String name = fix_path(p_path);
	Vector<uint8_t> *found = files->getptr(name);
	FAIL_IF_V_MSG(!found, ERR_FILE_NOT_FOUND, vformat("Can't find file '%s'.", p_path));
	// Points into the registered buffer, so resizing or removing that buffer leaves this object
	// with a stale pointer.
	data = found->ptrw();
	length = uint64_t(found->size());
	pos = 0;
	return OK;
}

bool FileAccessMemory::file_exists(const String &p_name) {
	return files && files->has(fix_path(p_name));
}

bool FileAccessMemory::is_open() const {
	return data != nullptr;
}

void FileAccessMemory::seek(uint64_t p_position) {
	FAIL_IF_NULL(data);
	pos = p_position;
}

void FileAccessMemory::seek_end(int64_t p_position) {
	FAIL_IF_NULL(data);
	// A negative argument wraps and so steps back: length 100 with -10 gives 90.
	pos = length + uint64_t(p_position);
}

uint64_t FileAccessMemory::get_position() const {
	FAIL_IF_NULL_V(data, 0);
	return pos;
}

uint64_t FileAccessMemory::get_length() const {
	FAIL_IF_NULL_V(data, 0);
	return length;
}

bool FileAccessMemory::eof_reached() const {
	return pos >= length;
}

uint64_t FileAccessMemory::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	if (p_length == 0) {
		return 0;
	}
	// The -1 becomes the largest uint64_t, so test for it before using the count.
	FAIL_IF_NULL_V(p_dst, -1);
	FAIL_IF_NULL_V(data, -1);
	// A position past the end counts as 0 bytes left instead of wrapping to a huge number.
	const uint64_t left = pos < length ? length - pos : 0;
	uint64_t count = p_length;
	if (p_length > left) {
		PRINT_WARNING("Reading less data than requested");
		count = left;
	}
	if (count > 0) {
		memcpy(p_dst, data + pos, count);
	}
	pos += count;
	return count;
}

Error FileAccessMemory::get_error() const {
	return pos >= length ? ERR_FILE_EOF : OK;
}

Error FileAccessMemory::resize(int64_t) {
	return ERR_UNAVAILABLE;
}

void FileAccessMemory::flush() {
	FAIL_IF_NULL(data);
}

bool FileAccessMemory::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	if (p_length == 0) {
		return true;
	}
	FAIL_IF_NULL_V(p_src, false);
	FAIL_IF_NULL_V(data, false);
	const uint64_t left = pos < length ? length - pos : 0;
	const uint64_t count = p_length < left ? p_length : left;
	if (count > 0) {
		memcpy(data + pos, p_src, count);
	}
	pos += count;
	FAIL_IF_V_MSG(count < p_length, false, "Writing less data than requested.");
	return true;
}
