// Reads arbitrary bytes as a PO catalogue (unless they start with the MO magic) and looks up
// what it produced: singular, context and plural lookups run the file's plural rule.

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
	Vector<uint8_t> bytes;
	bytes.resize(int64_t(p_size));
	if (p_size > 0) {
		memcpy(bytes.ptrw(), p_data, p_size);
	}
	Ref<Resource> res = TranslationLoaderPO::load_translation_from_buffer(bytes, "fuzz.po");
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
		for (int n : { 0, 1, 2, 5, 11, 101 }) {
			po->get_plural_message(message, StringName(), n);
		}
	}
	po->_get_messages();
	return 0;
}
