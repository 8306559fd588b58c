// Dictionary: the shared body, element access, comparison and hashing.

#include "core/variant/dictionary.h"

#include "core/variant/container_walk.h"

struct DictionaryPrivate {
	SafeRefCount refcount;
	// Null while writable; once read-only, the value through which writable access hands out
	// copies of entries.
	Variant *read_only = nullptr;
	Dictionary::VariantMap variant_map;
};

// The hash of an empty dictionary, the value every dictionary hash starts from: the
// DICTIONARY type number stepped into the seed.
static constexpr uint32_t DICTIONARY_HASH_START = murmur3_step32(Variant::DICTIONARY, HASH_MURMUR3_SEED);
static_assert(DICTIONARY_HASH_START == 0x176E7B6D);

/*************************************************************************/
/*  Body and sharing                                                     */
/*************************************************************************/

void Dictionary::_ref(const Dictionary &p_from) const {
	DictionaryPrivate *from = p_from._p;
	FAIL_IF_NULL(from);
	if (from == _p) {
		return;
	}
	if (!from->refcount.ref()) {
		// The source body is being released: this handle keeps none.
		_unref();
		return;
	}
	// `p_from` may live inside the body released here: its body pointer was read first.
	if (_p) {
		_unref();
	}
	_p = from;
}

void Dictionary::_unref() const {
	FAIL_IF_NULL(_p);
	if (_p->refcount.unref()) {
		if (_p->read_only) {
			memdelete(_p->read_only);
		}
		memdelete(_p);
	}
	_p = nullptr;
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryPrivate);
	_p->refcount.init();
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_ref(p_from);
}

Dictionary &Dictionary::operator=(const Dictionary &p_dictionary) {
	if (this != &p_dictionary) {
		_ref(p_dictionary);
	}
	return *this;
}

Dictionary::~Dictionary() {
	if (_p) {
		_unref();
	}
}

uint64_t Dictionary::id() const {
	return uint64_t(uintptr_t(_p));
}

void Dictionary::make_read_only() {
	if (_p->read_only == nullptr) {
		_p->read_only = memnew(Variant);
	}
}

bool Dictionary::is_read_only() const {
	return _p->read_only != nullptr;
}

/*************************************************************************/
/*  Element access                                                       */
/*************************************************************************/

Dictionary::ConstIterator Dictionary::begin() const {
	const VariantMap &map = _p->variant_map;
	return map.begin();
}

Dictionary::ConstIterator Dictionary::end() const {
	const VariantMap &map = _p->variant_map;
	return map.end();
}

Variant &Dictionary::operator[](const Variant &p_key) {
	if (unlikely(_p->read_only)) {
		const Variant *value = _p->variant_map.getptr(p_key);
		*_p->read_only = value ? *value : Variant();
		return *_p->read_only;
	}
	return _p->variant_map[p_key];
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	static const Variant missing;
	const Variant *value = _p->variant_map.getptr(p_key);
	return value ? *value : missing;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	Variant *value = _p->variant_map.getptr(p_key);
	if (value && unlikely(_p->read_only)) {
		*_p->read_only = *value;
		return _p->read_only;
	}
	return value;
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	return _p->variant_map.getptr(p_key);
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *value = _p->variant_map.getptr(p_key);
	return value ? *value : Variant();
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	const Variant *value = _p->variant_map.getptr(p_key);
	return value ? *value : p_default;
}

bool Dictionary::set(const Variant &p_key, const Variant &p_value) {
	FAIL_IF_V_MSG(_p->read_only, false, "Dictionary is in read-only state.");
	// A value taken from this dictionary stays alive while its entry may be replaced.
	const Variant value = p_value;
	return bool(_p->variant_map.insert(p_key, value));
}

int Dictionary::size() const {
	return int(_p->variant_map.size());
}

bool Dictionary::is_empty() const {
	return _p->variant_map.is_empty();
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->variant_map.has(p_key);
}

bool Dictionary::erase(const Variant &p_key) {
	FAIL_IF_V_MSG(_p->read_only, false, "Dictionary is in read-only state.");
	return _p->variant_map.erase(p_key);
}

void Dictionary::clear() {
	FAIL_IF_MSG(_p->read_only, "Dictionary is in read-only state.");
	_p->variant_map.clear();
}

/*************************************************************************/
/*  Comparison and hashing                                               */
/*************************************************************************/

bool Dictionary::recursive_equal(const Dictionary &p_dictionary, int p_recursion_count) const {
	if (_p == p_dictionary._p) {
		return true;
	}
	if (_p->variant_map.size() != p_dictionary._p->variant_map.size()) {
		return false;
	}
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		PRINT_ERROR("Max recursion reached");
		return true;
	}
	// The same pair met again inside itself counts as the depth limit would.
	const ContainerWalk walk(ContainerWalk::EQUAL, _p, p_dictionary._p);
	if (unlikely(walk.is_revisit())) {
		PRINT_ERROR("Max recursion reached");
		return true;
	}
	p_recursion_count++;
	const VariantMap &map = _p->variant_map;
	const VariantMap &other_map = p_dictionary._p->variant_map;
	for (const VariantMap::Element &entry : map) {
		const Variant *other_value = other_map.getptr(entry.key);
		if (other_value == nullptr || !entry.value.hash_compare(*other_value, p_recursion_count, false)) {
			return false;
		}
	}
	return true;
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return recursive_equal(p_dictionary, 0);
}

bool Dictionary::operator!=(const Dictionary &p_dictionary) const {
	return !recursive_equal(p_dictionary, 0);
}

uint32_t Dictionary::recursive_hash(int p_recursion_count) const {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		PRINT_ERROR("Max recursion reached");
		return 0;
	}
	// A dictionary met again inside itself hashes as the depth limit would.
	const ContainerWalk walk(ContainerWalk::HASH, _p);
	if (unlikely(walk.is_revisit())) {
		PRINT_ERROR("Max recursion reached");
		return 0;
	}
	uint32_t h = DICTIONARY_HASH_START;
	p_recursion_count++;
	const VariantMap &map = _p->variant_map;
	for (const VariantMap::Element &entry : map) {
		h = murmur3_step32(entry.key.recursive_hash(p_recursion_count), h);
		h = murmur3_step32(entry.value.recursive_hash(p_recursion_count), h);
	}
	return murmur3_finalize32(h);
}

uint32_t Dictionary::hash() const {
	return recursive_hash(0);
}
