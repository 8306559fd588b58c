#pragma once

// ZIP glue over minizip: the file-function table through which minizip reads and writes with
// the engine's own FileAccess (so archives inside packs and on every prefix work), the seek
// within the current entry that minizip's published interface lacks, and the name lookups
// of the script-visible ZIP reader. Everything here is for one thread at a time per handle.

#include "core/io/file_access.h"
#include "core/string/ustring.h"

#include <unzip.h>
#include <zip.h>

/// Moves the current entry of an archive being read to an uncompressed position. A position
/// behind the current one restarts the entry; the data up to the position are then read and
/// dropped in steps of at most 512 bytes. UNZ_OK, UNZ_PARAMERROR without an open entry or for
/// a negative position, UNZ_EOF when the entry ends first (it is left at its end), or the
/// library's error.
int unzSeekCurrentFile(unzFile p_file, int p_pos);

/// The absolute position a minizip seek asks for: from the start, from the current position
/// (ZLIB_FILEFUNC_SEEK_CUR) or from the end (ZLIB_FILEFUNC_SEEK_END).
uint64_t zipio_seek_target(const Ref<FileAccess> &p_file, uint64_t p_offset, int p_origin);

// ---- The general table: the caller owns the Ref that serves as opaque pointer and stream ----

void *zipio_open(void *p_opaque, const char *p_fname, int p_mode);
uLong zipio_read(void *p_opaque, void *p_stream, void *p_buf, uLong p_size);
uLong zipio_write(void *p_opaque, void *p_stream, const void *p_buf, uLong p_size);
long zipio_tell(void *p_opaque, void *p_stream);
long zipio_seek(void *p_opaque, void *p_stream, uLong p_offset, int p_origin);
int zipio_close(void *p_opaque, void *p_stream);
int zipio_testerror(void *p_opaque, void *p_stream);
void *zipio_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size);
void zipio_free(void *p_opaque, void *p_address);
/// The table whose files are opened into `*p_data`, which must outlive every use of it.
zlib_filefunc_def zipio_create_io(Ref<FileAccess> *p_data);

// ---- Names ----

/// The current entry's information and its whole name (names longer than the usual buffer
/// are read again at their length), decoded from UTF-8. The library's code: 0 on success.
int nemra_unzip_get_current_file_info(unzFile p_file, unz_file_info64 &r_info, String &r_path);
/// Walks the entries from the first to the one named `p_path` (exactly, or without regard to
/// case): 0 when found, else the code of the step that failed (UNZ_END_OF_LIST_OF_FILE at the
/// end).
int nemra_unzip_locate_file(unzFile p_file, const String &p_path, bool p_case_sensitive);
