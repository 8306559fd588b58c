/*
 * Presents a block-compressed base file as a plain stream of bytes. A writer gathers the whole
 * content in buffer, and the base receives it when close runs _write_blocks. A reader goes through
 * open_after_magic, which checks the header, builds the block table and loads the first block;
 * after that get_buffer and seek move from block to block with _load_block. Both directions share
 * buffer and the base reference f, and the writing flag decides which set of cursors counts.
 * configure has to run before open_internal, because the magic is compared there and a writer
 * needs the block size.
 */
#include "core/io/file_access_compressed.h"

#include "core/errors/error_macros.h"
#include "core/templates/local_vector.h"
#include "core/variant/variant.h"

#include <cstring>

namespace {

// Magic, mode, block size and plain length.
constexpr uint64_t FAC_HEADER_SIZE = 16;

} // namespace

// The mode and the 4096 count for a writer; a reader overwrites both from the header. The outcome
// is left in last_file_open_error, also on success, and a failed object goes away with its
// reference.
Ref<FileAccess> FileAccess::open_compressed(const String &p_path, ModeFlags p_mode_flags, CompressionMode p_compress_mode) {
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("NCPF", Compression::Mode(p_compress_mode), 4096);
	last_file_open_error = fac->open_internal(p_path, p_mode_flags);
	if (last_file_open_error != OK) {
		return Ref<FileAccess>();
	}
	return fac;
}

// Dropping the last reference to a writer therefore still writes its content. After an explicit
// close the base is already gone and this does nothing.
FileAccessCompressed::~FileAccessCompressed() {
	close();
}

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode, uint32_t p_block_size) {
	String padded = p_magic;
	while (padded.length() < 4) {
		padded += " ";
	}
	const CharString chars = padded.substr(0, 4).ascii();
	for (int i = 0; i < 4; i++) {
		magic[i] = uint8_t(chars.get_data()[i]);
	}
	compression_mode = p_mode;
	block_size = p_block_size;
}

// With 10000 plain bytes and blocks of 4096 there are three blocks, of 4096, 4096 and 1808 bytes.
// With 8192 bytes there are also three, and the last holds 0.
uint32_t FileAccessCompressed::_block_plain_size(uint32_t p_index) const {
	return p_index + 1 < read_block_count ? block_size : uint32_t(read_total % block_size);
}

bool FileAccessCompressed::_load_block(uint32_t p_index) const {
	const ReadBlock &block = read_blocks[p_index];
	// Sequential reads find the base already there; anything else moved it.
	if (f->get_position() != block.offset) {
		f->seek(block.offset);
	}
	const uint32_t expected = _block_plain_size(p_index);
	// The cursor is moved before the read can fail. A failed load thus leaves read_block_size at
	// 0, which get_buffer sees as no bytes available and which makes seek load the block again.
	read_block = p_index;
	read_pos = 0;
	read_block_size = 0;
	if (f->get_buffer(compressed_buffer.ptrw(), block.csize) != block.csize) {
		return false;
	}
	// The room is exactly the block's plain size: FastLZ pads short blocks, and a block that
	// decompresses to any other size is damaged.
	const int64_t produced = Compression::decompress(buffer.ptrw(), int64_t(expected), compressed_buffer.ptr(), block.csize, compression_mode);
	if (produced != int64_t(expected)) {
		return false;
	}
	read_block_size = expected;
	return true;
}

Error FileAccessCompressed::open_after_magic(const Ref<FileAccess> &p_base_ref) {
	FAIL_IF_NULL_V(p_base_ref.ptr(), ERR_INVALID_PARAMETER);
	// A copy: the caller may pass `f` itself, which the failures below release.
	const Ref<FileAccess> p_base = p_base_ref;
	f = p_base;
	read_blocks.clear();

	const uint64_t start = f->get_position();
	const uint64_t total = f->get_length();
	// The magic has already been consumed, so 12 of the 16 header bytes must remain. Testing start
	// first keeps the unsigned subtraction from wrapping.
	if (start > total || total - start < FAC_HEADER_SIZE - 4) {
		f.unref();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Can't open compressed file '%s': its header is truncated.", p_base->get_path()));
	}
	const uint32_t mode = f->get_32();
	block_size = f->get_32();
	if (block_size == 0) {
		f.unref();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Can't open compressed file '%s' with block size 0, it is corrupted.", p_base->get_path()));
	}
	// The mode is unsigned, so an upper bound is enough. The bound on the block size, 64 MiB, also
	// limits the plain buffer allocated below.
	if (mode > Compression::MODE_BROTLI || block_size > MAX_BLOCK_SIZE) {
		f.unref();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Can't open compressed file '%s': compression mode %d or block size %d is out of range, it is corrupted.", p_base->get_path(), mode, block_size));
	}
	compression_mode = Compression::Mode(mode);
	read_total = f->get_32();

	// Every size below comes from the file: the table and the blocks must fit the bytes left.
	const uint64_t block_count = read_total / block_size + 1;
	const uint64_t table_at = f->get_position();
	const uint64_t left = total > table_at ? total - table_at : 0;
	// Each table entry takes 4 bytes: 10000 plain bytes in blocks of 4096 need 3 entries, 12
	// bytes. The test comes before the resize so that a damaged length cannot ask for a table
	// larger than the file.
	if (block_count * 4 > left) {
		f.unref();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Can't open compressed file '%s': its block table is truncated.", p_base->get_path()));
	}
	read_block_count = uint32_t(block_count);
	read_blocks.resize(int64_t(block_count));
	ReadBlock *blocks = read_blocks.ptrw();
	// The table stores sizes alone, so offsets are a running sum from the table's end. With the
	// table at 16, three entries and sizes 900, 800 and 300, the blocks start at 28, 928 and 1728.
	uint64_t offset = table_at + block_count * 4;
	uint32_t max_csize = 0;
	for (uint64_t i = 0; i < block_count; i++) {
		blocks[i].csize = f->get_32();
		blocks[i].offset = offset;
		offset += blocks[i].csize;
		max_csize = blocks[i].csize > max_csize ? blocks[i].csize : max_csize;
	}
	if (offset > total) {
		read_blocks.clear();
		f.unref();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Can't open compressed file '%s': its blocks pass the end of the file.", p_base->get_path()));
	}

	// One block of plain bytes: a single block holds the whole, shorter, file.
	const uint64_t room = block_count == 1 ? read_total : block_size;
	// Sized for the largest compressed block, so _load_block can reuse it for every block without
	// resizing. The minimum of 1 keeps a real allocation behind the pointers even for empty
	// content.
	compressed_buffer.resize(int64_t(max_csize > 0 ? max_csize : 1));
	buffer.resize(int64_t(room > 0 ? room : 1));
	read_eof = false;
	at_end = false;
	if (!_load_block(0)) {
		// A failed open leaves the object closed, whoever opened the base.
		read_blocks.clear();
		f.unref();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Can't open compressed file '%s': its first block is damaged.", p_base->get_path()));
	}
	return OK;
}

Error FileAccessCompressed::open_internal(const String &p_path, int p_mode_flags) {
	// Tested before close, so a refused call leaves the file that is already open untouched.
	FAIL_IF_V(p_mode_flags == READ_WRITE, ERR_UNAVAILABLE);
	close();

	Error err = OK;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (err != OK) {
		f.unref();
		return err;
	}

	if (p_mode_flags & WRITE) {
		buffer.clear();
		writing = true;
		// write_buffer_size is the capacity of buffer and write_max the length of the content,
		// which starts at 0. Bytes between the two are not part of the file.
		write_pos = 0;
		write_buffer_size = 256;
		buffer.resize(256);
		write_max = 0;
		return OK;
	}

	uint8_t rmagic[4] = {};
	f->get_buffer(rmagic, 4);
	if (memcmp(rmagic, magic, 4) != 0) {
		f.unref();
		return ERR_FILE_UNRECOGNIZED;
	}
	err = open_after_magic(f);
	if (err != OK) {
		f.unref();
		return err;
	}
	return OK;
}

// Works in two passes over the size table: it reserves the table, writes the blocks while noting
// their sizes, then returns to fill it in. An early exit on a failed block leaves zeros in the
// table and no closing magic.
void FileAccessCompressed::_write_blocks() {
	FAIL_IF_MSG(block_size == 0, "Can't write a compressed file without a block size: configure it before opening.");
	const uint64_t total = write_max;
	// 8192 bytes in blocks of 4096 give 3 blocks, the last one empty. open_after_magic computes
	// the count with the same formula, so the two must change together.
	const uint64_t count = total / block_size + 1;

	f->store_buffer(magic, 4);
	f->store_32(uint32_t(compression_mode));
	f->store_32(block_size);
	f->store_32(uint32_t(total));
	for (uint64_t i = 0; i < count; i++) {
		f->store_32(0);
	}

	LocalVector<uint32_t> sizes;
	sizes.resize(uint32_t(count));
	Vector<uint8_t> cbuffer;
	for (uint64_t i = 0; i < count; i++) {
		const uint64_t plain = i + 1 < count ? block_size : total % block_size;
		const int64_t room = Compression::get_max_compressed_buffer_size(int64_t(plain), compression_mode);
		// Starts as a failure, so that a mode with no usable buffer size or a failed allocation
		// ends in the same check as a failed compression.
		int64_t written = -1;
		if (room >= 0 && cbuffer.resize(room > 0 ? room : 1) == OK) {
			written = Compression::compress(cbuffer.ptrw(), buffer.ptr() + i * block_size, int64_t(plain), compression_mode);
		}
		FAIL_IF_MSG(written < 0, "FileAccessCompressed: Error compressing data.");
		f->store_buffer(cbuffer.ptr(), uint64_t(written));
		sizes[uint32_t(i)] = uint32_t(written);
	}

	// 16 is the first byte of the table: magic, mode, block size and length take 4 bytes each.
	f->seek(16);
	for (uint32_t size : sizes) {
		f->store_32(size);
	}
	// Back behind the last block; otherwise the closing magic would overwrite the first one, where
	// the table ends.
	f->seek_end();
	f->store_buffer(magic, 4);
}

void FileAccessCompressed::close() {
	if (f.is_null()) {
		return;
	}
	if (writing) {
		// A block that fails to compress ends the write: the file stays incomplete and the
		// failure is reported, instead of writing everything again at the next close.
		_write_blocks();
		buffer.clear();
		writing = false;
	} else {
		compressed_buffer.clear();
		buffer.clear();
		read_blocks.clear();
	}
	f.unref();
}

bool FileAccessCompressed::is_open() const {
	return f.is_valid();
}

String FileAccessCompressed::get_path() const {
	return f.is_valid() ? f->get_path() : String();
}

String FileAccessCompressed::get_path_absolute() const {
	return f.is_valid() ? f->get_path_absolute() : String();
}

// A writer may move up to write_max but not beyond, so its content has no gaps. For a reader, the
// end is just a flag and loads no block; position 5000 with blocks of 4096 means block 1, offset
// 904.
void FileAccessCompressed::seek(uint64_t p_position) {
	FAIL_IF_MSG(f.is_null(), "File must be opened before use.");
	if (writing) {
		FAIL_IF(p_position > write_max);
		write_pos = p_position;
		return;
	}
	FAIL_IF(p_position > read_total);
	if (p_position == read_total) {
		at_end = true;
		return;
	}
	at_end = false;
	read_eof = false;
	const uint32_t block_idx = uint32_t(p_position / block_size);
	if (block_idx != read_block || read_block_size == 0) {
		FAIL_IF_MSG(!_load_block(block_idx), "Compressed file is corrupt.");
	}
	// Set after the load, because _load_block puts read_pos back to 0.
	read_pos = p_position % block_size;
}

// A negative offset works through unsigned wraparound: length 100 and -10 give 90. Going before
// the start, such as -200, wraps to a huge value that seek refuses.
void FileAccessCompressed::seek_end(int64_t p_position) {
	FAIL_IF_MSG(f.is_null(), "File must be opened before use.");
	seek(get_length() + uint64_t(p_position));
}

uint64_t FileAccessCompressed::get_position() const {
	FAIL_IF_V_MSG(f.is_null(), 0, "File must be opened before use.");
	if (writing) {
		return write_pos;
	}
	// Seeking to the end leaves the block cursor at its old place, so the flag has to be looked at
	// first.
	return at_end ? read_total : uint64_t(read_block) * block_size + read_pos;
}

uint64_t FileAccessCompressed::get_length() const {
	FAIL_IF_V_MSG(f.is_null(), 0, "File must be opened before use.");
	return writing ? write_max : read_total;
}

bool FileAccessCompressed::eof_reached() const {
	FAIL_IF_V_MSG(f.is_null(), false, "File must be opened before use.");
	return writing ? false : read_eof;
}

// Errors return -1, which as uint64_t is the largest value, so callers must not take it for a
// count. A read that ends exactly at the last byte does not set read_eof; the next one returns 0
// and does.
uint64_t FileAccessCompressed::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	if (p_length == 0) {
		return 0;
	}
	FAIL_IF_NULL_V(p_dst, -1);
	FAIL_IF_V_MSG(f.is_null(), -1, "File must be opened before use.");
	FAIL_IF_V_MSG(writing, -1, "File has not been opened in read mode.");

	if (at_end) {
		read_eof = true;
		return 0;
	}

	uint64_t done = 0;
	while (true) {
		// A request may span blocks: 200 bytes from position 4000 take 96 from block 0, then 104
		// from block 1. An empty last block gives 0 here and the loop ends just below.
		const uint64_t avail = read_pos < read_block_size ? read_block_size - read_pos : 0;
		const uint64_t take = p_length - done < avail ? p_length - done : avail;
		if (take > 0) {
			memcpy(p_dst + done, buffer.ptr() + read_pos, take);
			read_pos += take;
			done += take;
		}
		if (done == p_length) {
			return p_length;
		}
		if (read_block + 1 >= read_block_count) {
			at_end = true;
			read_eof = true;
			return done;
		}
		FAIL_IF_V_MSG(!_load_block(read_block + 1), -1, "Compressed file is corrupt.");
	}
}

Error FileAccessCompressed::get_error() const {
	return read_eof ? ERR_FILE_EOF : OK;
}

Error FileAccessCompressed::resize(int64_t) {
	return ERR_UNAVAILABLE;
}

void FileAccessCompressed::flush() {
	FAIL_IF_MSG(f.is_null(), "File must be opened before use.");
	FAIL_IF_MSG(!writing, "File has not been opened in write mode.");
	// The file is written at close.
}

bool FileAccessCompressed::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	FAIL_IF_V_MSG(f.is_null(), false, "File must be opened before use.");
	FAIL_IF_V_MSG(!writing, false, "File has not been opened in write mode.");
	if (p_length == 0) {
		return true;
	}
	FAIL_IF_NULL_V(p_src, false);
	// The plain length is stored in 32 bits.
	FAIL_IF_V_MSG(p_length > uint64_t(UINT32_MAX) - write_pos, false, "A compressed file holds less than 4 GiB.");

	// Overwriting earlier bytes leaves the length alone; it grows when the write passes the old
	// end.
	if (write_pos + p_length > write_max) {
		write_max = write_pos + p_length;
	}
	if (write_max > write_buffer_size) {
		// Capacity doubles, so many small writes cause few reallocations: from 256, a content of
		// 1000 bytes leads to 1024.
		uint64_t size = write_buffer_size > 0 ? write_buffer_size : 256;
		while (size < write_max) {
			size <<= 1;
		}
		write_buffer_size = size;
		FAIL_IF_V(buffer.resize(write_buffer_size) != OK, false);
	}
	memcpy(buffer.ptrw() + write_pos, p_src, p_length);
	write_pos += p_length;
	return true;
}
