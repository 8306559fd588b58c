#include "core/variant/dictionary_entry_pool.h"

namespace {

// The first block of a pool nobody sized: most dictionaries stay small.
constexpr uint32_t ENTRY_POOL_FIRST_BLOCK = 2;
// Past this, blocks stop doubling: a huge map grows by blocks of about 1 MB.
constexpr uint32_t ENTRY_POOL_LARGEST_BLOCK = 1 << 14;

// Entries announced by the innermost SizeHint on this thread; 0 for none.
thread_local uint32_t entry_pool_size_hint = 0;

} // namespace

DictionaryEntryPool::SizeHint::SizeHint(uint32_t p_entries) :
		previous(entry_pool_size_hint) {
	entry_pool_size_hint = p_entries;
}

DictionaryEntryPool::SizeHint::~SizeHint() {
	entry_pool_size_hint = previous;
}

void *DictionaryEntryPool::_place_in_new_block() {
	uint32_t capacity = held == 0 ? ENTRY_POOL_FIRST_BLOCK : MIN(held, ENTRY_POOL_LARGEST_BLOCK);
	if (entry_pool_size_hint > capacity) {
		capacity = entry_pool_size_hint;
	}
	void *memory = Memory::alloc_static(sizeof(Block) + sizeof(Entry) * size_t(capacity));
	if (memory == nullptr) {
		return nullptr;
	}
	Block *block = new (memory) Block{ blocks, capacity, 1 };
	blocks = block;
	held += capacity;
	_poison(block->entries() + 1, sizeof(Entry) * size_t(capacity - 1));
	return block->entries();
}

void DictionaryEntryPool::_release_blocks() {
	Block *block = blocks;
	while (block != nullptr) {
		Block *next = block->next;
		_unpoison(block->entries(), sizeof(Entry) * size_t(block->capacity));
		Memory::free_static(block);
		block = next;
	}
	_forget();
}
