#pragma once

// The encrypted layout inside packs: pack directories and packed files stored encrypted use
// the encrypted-file layout without its magic, keyed with the pack key. These two functions are
// the one place the pack reader, the pack files and the pack writer reach it.

#include "core/io/file_access.h"
#include "core/templates/vector.h"

/// A reader of the encrypted container that starts at the base file's position, keyed with the
/// pack key; null (reported) when it cannot be opened (wrong key, damage).
Ref<FileAccess> pack_open_decrypting(const Ref<FileAccess> &p_base);
/// A writer that stores what it is given as one encrypted container at the base file's
/// position when it is closed, keyed with `p_key` (32 bytes) and a random IV; null
/// (reported) when it cannot be made.
Ref<FileAccess> pack_open_encrypting(const Ref<FileAccess> &p_base, const Vector<uint8_t> &p_key);
