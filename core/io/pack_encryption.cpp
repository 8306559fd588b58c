#include "core/io/pack_encryption.h"

#include "core/errors/error_macros.h"

// Encrypted files are not part of the engine yet: encrypted packs and packed files are
// refused with a clear report until they are.

Ref<FileAccess> pack_open_decrypting(const Ref<FileAccess> &p_base) {
	UNUSED(p_base);
	FAIL_ALWAYS_V_MSG(Ref<FileAccess>(), "Encrypted pack data are not supported yet.");
}

Ref<FileAccess> pack_open_encrypting(const Ref<FileAccess> &p_base, const Vector<uint8_t> &p_key) {
	UNUSED(p_base);
	UNUSED(p_key);
	FAIL_ALWAYS_V_MSG(Ref<FileAccess>(), "Encrypted pack data are not supported yet.");
}
