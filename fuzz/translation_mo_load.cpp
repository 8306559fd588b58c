// Reads arbitrary bytes after the MO magic as a compiled catalogue: every table offset and
// length comes from the input, so any read outside it shows under the address sanitizer.

#include "core/io/translation_loader_po.h"
#include "core/string/translation_po.h"
#include "core/string/translation_server.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 16)) {
		return 0;
	}
	fuzz_register_variant_types(); // Plural rules run on the expression evaluator.
	static TranslationServer *server = memnew(TranslationServer);
	(void)server;
	const uint8_t magic[4] = { 0xde, 0x12, 0x04, 0x95 };
	Vector<uint8_t> bytes;
	bytes.resize(int64_t(p_size + 4));
	memcpy(bytes.ptrw(), magic, 4);
	if (p_size > 0) {
		memcpy(bytes.ptrw() + 4, p_data, p_size);
	}
	Ref<Resource> res = TranslationLoaderPO::load_translation_from_buffer(bytes, "fuzz.mo");
	TranslationPO *po = cast_to<TranslationPO>(res.ptr());
	if (!po) {
		return 0;
	}
	List<StringName> messages;
	po->get_message_list(&messages);
	int looked_up = 0;
	for (const StringName &message : messages) {
		if (++looked_up > 64) {
			break;
		}
		po->get_message(message);
		po->get_plural_message(message, StringName(), 2);
	}
	return 0;
}
