#pragma once

// FileAccessCompressed: a FileAccess whose content is stored as independently compressed blocks
// inside another FileAccess, the base file. Layout (32-bit little-endian words): the magic, the
// compression mode, the block size B, the plain length T, one compressed size per block
// (T / B + 1 blocks, the last holding T mod B bytes, possibly none), the blocks back to back,
// and the magic again. So a file holds less than 4 GiB.
// Reading holds one decompressed block and one compressed block in memory; writing holds the
// whole plain content and compresses and writes it block by block at close.
//
//   Ref<FileAccessCompressed> fac;
//   fac.instantiate();
//   fac->configure("NCPF", Compression::MODE_ZSTD, 4096);
//   Error err = fac->open_internal(path, FileAccess::READ);   // or through FileAccess::open_compressed
//
// One object is used by one thread at a time.

#include "core/io/compression.h"
#include "core/io/file_access_layer.h"

class FileAccessCompressed : public FileAccessLayer {
public:
	/// The largest block size a file may declare; larger ones are refused as corrupt.
	static constexpr uint32_t MAX_BLOCK_SIZE = 1u << 26;

	/// Sets the magic (padded with spaces, cut to four ASCII characters), the mode and the
	/// block size of the file to open. A writer needs a non-zero block size.
	void configure(const String &p_magic, Compression::Mode p_mode = Compression::MODE_ZSTD, uint32_t p_block_size = 4096);
	/// Reads the header and the first block from a base file positioned just after the magic.
	/// ERR_FILE_CORRUPT (reported) for a header whose sizes do not fit the bytes left or a block
	/// that does not decompress.
	Error open_after_magic(const Ref<FileAccess> &p_base);
	/// Closes whatever is open, then opens the path: a reader, or a writer when the flags hold
	/// the WRITE bit. READ_WRITE is refused with ERR_UNAVAILABLE.
	Error open_internal(const String &p_path, int p_mode_flags) override;

	bool is_open() const override;
	String get_path() const override;
	String get_path_absolute() const override;
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_length() const override;
	bool eof_reached() const override;
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;
	Error get_error() const override;
	/// Unavailable: the length follows the writes.
	Error resize(int64_t p_length) override;
	void flush() override;
	bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	/// Writing: compresses and writes the whole file. Then releases the base.
	void close() override;

	using FileAccess::get_buffer;
	using FileAccess::store_buffer;

	FileAccessCompressed() {}
	~FileAccessCompressed() override;

private:
	struct ReadBlock {
		uint32_t csize = 0;
		uint64_t offset = 0;
	};

	// The plain bytes of block p_index.
	uint32_t _block_plain_size(uint32_t p_index) const;
	// Reads p_index's compressed bytes from the base file's position and decompresses them.
	bool _load_block(uint32_t p_index) const;
	void _write_blocks();

	Compression::Mode compression_mode = Compression::MODE_ZSTD;
	uint32_t block_size = 0;
	uint8_t magic[4] = { 'N', 'C', 'M', 'P' };

	Ref<FileAccess> f;
	bool writing = false;
	uint64_t write_pos = 0;
	uint64_t write_max = 0;
	uint64_t write_buffer_size = 0;

	mutable Vector<uint8_t> buffer;
	uint64_t read_total = 0;
	Vector<ReadBlock> read_blocks;
	uint32_t read_block_count = 0;
	mutable uint32_t read_block = 0;
	mutable uint32_t read_block_size = 0;
	mutable uint64_t read_pos = 0;
	mutable Vector<uint8_t> compressed_buffer;
	mutable bool read_eof = false;
	mutable bool at_end = false;
};
