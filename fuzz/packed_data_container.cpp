// Reads arbitrary bytes as the stored buffer of a packed data container and walks everything it
// says it holds: sizes, lookups by index and key, iteration, and the nested views, to a bounded
// depth. Every offset and count comes from the input, so any read outside it shows under the
// address sanitizer.

#include "core/io/packed_data_container.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

namespace {

int visits = 0;

template <typename C>
void walk(C &p_container, int p_depth) {
	const int size = p_container.size();
	bool valid = false;
	for (int i = -1; i <= size && i < 64 && visits < 4096; i++, visits++) {
		const Variant element = p_container.getvar(i, &valid);
		if (p_depth < 8) {
			if (PackedDataContainerRef *view = cast_to<PackedDataContainerRef>(element.operator Object *())) {
				walk(*view, p_depth + 1);
			}
		}
	}
	p_container.getvar(String("key"), &valid);
	Array iter;
	iter.push_back(Variant());
	if (bool(p_container._iter_init(iter))) {
		int steps = 0;
		do {
			p_container._iter_get(iter[0]);
		} while (bool(p_container._iter_next(iter)) && ++steps < 64);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 65536) {
		return 0;
	}
	const Vector<uint8_t> bytes = fuzz_bytes(p_data, p_size);
	Ref<PackedDataContainer> packed;
	packed.instantiate();
	packed->_set_data(bytes);
	visits = 0;
	walk(**packed, 0);
	return 0;
}
