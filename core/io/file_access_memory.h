#pragma once

// FileAccessMemory: a FileAccess over a caller's block of memory of fixed size, for readers
// written against FileAccess that are handed bytes in memory. The object neither owns nor
// frees the block, which must outlive it; writes go into it and never grow it. It can also be
// opened by path from a process-wide registry of buffers, which nothing fills today.
//
//   Ref<FileAccessMemory> fa;
//   fa.instantiate();
//   fa->open_custom(bytes.ptr(), bytes.size());
//
// One object is used by one thread at a time; the registry has no lock.

#include "core/io/file_access.h"
#include "core/templates/hash_map.h"

class FileAccessMemory : public FileAccess {
public:
	/// Points the object at the caller's buffer, at position 0. Always OK.
	virtual Error open_custom(const uint8_t *p_data, uint64_t p_len);

	bool is_open() const override;
	/// Any position is accepted; reads and writes there copy nothing.
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_length() const override;
	/// True as soon as the position reaches the length.
	bool eof_reached() const override;
	/// Copies up to the bytes left; fewer than asked is reported as a warning.
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;
	Error get_error() const override;
	Error resize(int64_t p_length) override;
	void flush() override;
	/// Writes what fits; false (reported) when not every byte did.
	bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	/// Keeps the buffer: a later open replaces it.
	void close() override {}
	/// Whether the registry holds the path.
	bool file_exists(const String &p_name) override;

	using FileAccess::get_buffer;
	using FileAccess::store_buffer;

	/// The registry of buffers by normalised path; null until something creates it.
	static inline HashMap<String, Vector<uint8_t>> *files = nullptr;

protected:
	/// Opens a registered buffer; the mode flags are ignored.
	Error open_internal(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &) override { return 0; }
	uint64_t _get_access_time(const String &) override { return 0; }
	int64_t _get_size(const String &) override { return -1; }
	uint32_t _get_unix_permissions(const String &) override { return 0; }
	Error _set_unix_permissions(const String &, uint32_t) override { return FAILED; }
	bool _get_hidden_attribute(const String &) override { return false; }
	Error _set_hidden_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }
	bool _get_read_only_attribute(const String &) override { return false; }
	Error _set_read_only_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }

private:
	uint8_t *data = nullptr;
	uint64_t length = 0;
	mutable uint64_t pos = 0;
};
