// Dictionary: the shared body, typing, element access, bulk operations, comparison and hashing.

#include "core/variant/dictionary.h"

#include "core/io/resource.h"
#include "core/variant/container_release.h"
#include "core/variant/container_type_validate.h"
#include "core/variant/container_walk.h"
#include "core/variant/variant_construct.h"

struct DictionaryPrivate {
	SafeRefCount refcount;
	// Null while writable; once read-only, the value through which writable access hands out
	// copies of entries.
	Variant *read_only = nullptr;
	Dictionary::VariantMap variant_map;
	ContainerTypeValidator typed_key;
	ContainerTypeValidator typed_value;
	// Handed out by element access for a key the key typing refuses; made on first need.
	Variant *invalid_key_value = nullptr;
};

// The hash of an empty dictionary, the value every dictionary hash starts from: the
// DICTIONARY type number stepped into the seed.
static constexpr uint32_t DICTIONARY_HASH_START = murmur3_step32(Variant::DICTIONARY, HASH_MURMUR3_SEED);
static_assert(DICTIONARY_HASH_START == 0x176E7B6D);

// The value a new entry (or a reset scratch value) gets for values of type `p_type`: the
// type's default value, except that a quaternion starts all zero (an object value is a null
// object, still of type OBJECT).
static Variant _initial_value(Variant::Type p_type) {
	return p_type == Variant::QUATERNION ? Variant(Quaternion(0, 0, 0, 0)) : variant_default_value(p_type);
}

/*************************************************************************/
/*  Body and sharing                                                     */
/*************************************************************************/

bool Dictionary::_ref(const Dictionary &p_from) const {
	DictionaryPrivate *from = p_from._p;
	if (unlikely(from == nullptr || !from->refcount.ref())) {
		// The source body is being released (or the source has none): nothing is shared.
		return false;
	}
	if (from == _p) {
		from->refcount.unref(); // Already ours: drop the extra count, never the last one.
		return true;
	}
	// `p_from` may live inside the body released here: its body pointer was read first.
	if (_p) {
		_unref();
	}
	_p = from;
	return true;
}

// Frees a body whose last handle went (through ContainerRelease, which bounds the nesting).
static void _free_dictionary_body(void *p_body) {
	DictionaryPrivate *body = static_cast<DictionaryPrivate *>(p_body);
	uint32_t ahead = 0;
	for (const Dictionary::VariantMap::Element &entry : body->variant_map) {
		ContainerRelease::prefetch(entry.key);
		ContainerRelease::prefetch(entry.value);
		if (++ahead == ContainerRelease::PREFETCH_AHEAD / 2) {
			break;
		}
	}
	if (body->read_only) {
		memdelete(body->read_only);
	}
	if (body->invalid_key_value) {
		memdelete(body->invalid_key_value);
	}
	memdelete(body);
}

void Dictionary::_unref() const {
	FAIL_IF_NULL(_p);
	DictionaryPrivate *body = _p;
	_p = nullptr;
	if (ContainerRelease::unref(body->refcount)) {
		ContainerRelease::free_body(body, &_free_dictionary_body);
	}
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryPrivate);
	_p->refcount.init();
}

Dictionary Dictionary::take_pairs(Variant *p_pairs, uint32_t p_pair_count, const uint32_t *p_key_hashes) {
	if (p_pair_count == 0) {
		return Dictionary();
	}
	// One block: the body, then the room of its first entries, then (for a map whose slot
	// arrays share a block) the room of its slot arrays, sized for all the pairs (freed with
	// the body, which memdelete frees as one block).
	constexpr size_t room_alignment = alignof(DictionaryEntryPool::Entry);
	static_assert(room_alignment % alignof(void *) == 0);
	constexpr size_t body_bytes = (sizeof(DictionaryPrivate) + room_alignment - 1) / room_alignment * room_alignment;
	const size_t entry_bytes = (DictionaryEntryPool::room_bytes(p_pair_count) + room_alignment - 1) / room_alignment * room_alignment;
	const uint32_t capacity = VariantMap::capacity_for(p_pair_count);
	const size_t slot_bytes = capacity <= VariantMap::ONE_BLOCK_MAX_CAPACITY ? VariantMap::slot_block_bytes(capacity) : 0;
	uint8_t *memory = static_cast<uint8_t *>(Memory::alloc_static(body_bytes + entry_bytes + slot_bytes));
	FAIL_IF_NULL_V(memory, Dictionary());
	DictionaryPrivate *body = memnew_placement(memory, DictionaryPrivate);
	body->refcount.init();
	Dictionary dictionary(body);
	body->variant_map.reserve(capacity);
	const DictionaryEntryPool::SizeHint size_hint(p_pair_count, memory + body_bytes, slot_bytes > 0 ? memory + body_bytes + entry_bytes : nullptr, slot_bytes, body, sizeof(DictionaryPrivate));
	if (p_key_hashes != nullptr) {
		for (uint32_t i = 0; i < p_pair_count; i++) {
			body->variant_map.get_or_add_hashed(std::move(p_pairs[2 * i]), DictionaryKeyHasher::hash_from_variant_hash(p_pairs[2 * i], p_key_hashes[i])) = std::move(p_pairs[2 * i + 1]);
		}
	} else {
		for (uint32_t i = 0; i < p_pair_count; i++) {
			body->variant_map[p_pairs[2 * i]] = std::move(p_pairs[2 * i + 1]);
		}
	}
	return dictionary;
}

Dictionary::Dictionary(const Dictionary &p_from) {
	if (unlikely(!_ref(p_from))) {
		// A handle always has a body: one whose source is going away gets a new empty one.
		_p = memnew(DictionaryPrivate);
		_p->refcount.init();
	}
}

Dictionary::Dictionary(const Dictionary &p_base, uint32_t p_key_type, const StringName &p_key_class_name, const Variant &p_key_script, uint32_t p_value_type, const StringName &p_value_class_name, const Variant &p_value_script) {
	_p = memnew(DictionaryPrivate);
	_p->refcount.init();
	set_typed(p_key_type, p_key_class_name, p_key_script, p_value_type, p_value_class_name, p_value_script);
	assign(p_base);
}

Dictionary &Dictionary::operator=(const Dictionary &p_dictionary) {
	if (this != &p_dictionary) {
		_ref(p_dictionary);
	}
	return *this;
}

Dictionary::~Dictionary() {
	_unref();
}

uint64_t Dictionary::id() const {
	return uint64_t(uintptr_t(_p));
}

/*************************************************************************/
/*  Typing and read-only state                                           */
/*************************************************************************/

void Dictionary::set_typed(uint32_t p_key_type, const StringName &p_key_class_name, const Variant &p_key_script, uint32_t p_value_type, const StringName &p_value_class_name, const Variant &p_value_script) {
	const Ref<Script> key_script = Script::from_variant(p_key_script);
	const Ref<Script> value_script = Script::from_variant(p_value_script);
	FAIL_IF_MSG(_p->read_only, "Dictionary is in read-only state.");
	FAIL_IF_MSG(_p->variant_map.size() > 0, "Type can only be set when dictionary is empty.");
	FAIL_IF_MSG(_p->refcount.get() > 1, "Type can only be set when dictionary has no more than one user.");
	FAIL_IF_MSG(_p->typed_key.type != Variant::NIL || _p->typed_value.type != Variant::NIL, "Type can only be set once.");
	FAIL_IF_MSG((p_key_class_name != StringName() && p_key_type != Variant::OBJECT) || (p_value_class_name != StringName() && p_value_type != Variant::OBJECT), "Class names can only be set for type OBJECT.");
	FAIL_IF_MSG(key_script.is_valid() && p_key_class_name == StringName(), "Script class can only be set together with base class name.");
	FAIL_IF_MSG(value_script.is_valid() && p_value_class_name == StringName(), "Script class can only be set together with base class name.");

	_p->typed_key.type = Variant::Type(p_key_type);
	_p->typed_key.class_name = p_key_class_name;
	_p->typed_key.script = key_script;
	_p->typed_key.where = "TypedDictionary.Key";

	_p->typed_value.type = Variant::Type(p_value_type);
	_p->typed_value.class_name = p_value_class_name;
	_p->typed_value.script = value_script;
	_p->typed_value.where = "TypedDictionary.Value";
}

void Dictionary::set_typed(const ContainerType &p_key_type, const ContainerType &p_value_type) {
	set_typed(p_key_type.builtin_type, p_key_type.class_name, Variant(p_key_type.script.ptr()), p_value_type.builtin_type, p_value_type.class_name, Variant(p_value_type.script.ptr()));
}

bool Dictionary::is_typed() const {
	return is_typed_key() || is_typed_value();
}

bool Dictionary::is_typed_key() const {
	return _p->typed_key.type != Variant::NIL;
}

bool Dictionary::is_typed_value() const {
	return _p->typed_value.type != Variant::NIL;
}

uint32_t Dictionary::get_typed_key_builtin() const {
	return _p->typed_key.type;
}

uint32_t Dictionary::get_typed_value_builtin() const {
	return _p->typed_value.type;
}

StringName Dictionary::get_typed_key_class_name() const {
	return _p->typed_key.class_name;
}

StringName Dictionary::get_typed_value_class_name() const {
	return _p->typed_value.class_name;
}

Variant Dictionary::get_typed_key_script() const {
	return Variant(_p->typed_key.script.ptr());
}

Variant Dictionary::get_typed_value_script() const {
	return Variant(_p->typed_value.script.ptr());
}

static ContainerType _container_type_of(const ContainerTypeValidator &p_validator) {
	ContainerType type;
	type.builtin_type = p_validator.type;
	type.class_name = p_validator.class_name;
	type.script = p_validator.script;
	return type;
}

ContainerType Dictionary::get_key_type() const {
	return _container_type_of(_p->typed_key);
}

ContainerType Dictionary::get_value_type() const {
	return _container_type_of(_p->typed_value);
}

bool Dictionary::is_same_typed(const Dictionary &p_other) const {
	return is_same_typed_key(p_other) && is_same_typed_value(p_other);
}

bool Dictionary::is_same_typed_key(const Dictionary &p_other) const {
	return _p->typed_key == p_other._p->typed_key;
}

bool Dictionary::is_same_typed_value(const Dictionary &p_other) const {
	return _p->typed_value == p_other._p->typed_value;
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

Variant &Dictionary::_invalid_key_scratch() const {
	if (_p->invalid_key_value == nullptr) {
		_p->invalid_key_value = memnew(Variant);
	}
	*_p->invalid_key_value = _initial_value(_p->typed_value.type);
	return *_p->invalid_key_value;
}

Variant &Dictionary::_access(const Variant &p_key) {
	if (unlikely(_p->read_only)) {
		const Variant *value = _p->variant_map.getptr(p_key);
		*_p->read_only = value ? *value : _initial_value(_p->typed_value.type);
		return *_p->read_only;
	}
	const uint32_t size_before = _p->variant_map.size();
	Variant &value = _p->variant_map[p_key];
	if (_p->variant_map.size() != size_before && _p->typed_value.type != Variant::NIL) {
		value = _initial_value(_p->typed_value.type);
	}
	return value;
}

Variant *Dictionary::_getptr(const Variant &p_key) {
	Variant *value = _p->variant_map.getptr(p_key);
	if (value && unlikely(_p->read_only)) {
		return _read_only_copy(*value);
	}
	return value;
}

Variant *Dictionary::_read_only_copy(const Variant &p_value) {
	*_p->read_only = p_value;
	return _p->read_only;
}

Variant &Dictionary::operator[](const Variant &p_key) {
	if (likely(_p->typed_key.type == Variant::NIL)) {
		return _access(p_key); // Untyped keys: no copy to check.
	}
	Variant key = p_key;
	if (unlikely(!_p->typed_key.validate(key, "use `operator[]`"))) {
		return _invalid_key_scratch();
	}
	return _access(key);
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	static const Variant missing;
	if (likely(_p->typed_key.type == Variant::NIL)) {
		const Variant *value = _p->variant_map.getptr(p_key);
		return value ? *value : missing;
	}
	Variant key = p_key;
	if (unlikely(!_p->typed_key.validate(key, "use `operator[]`"))) {
		return _invalid_key_scratch();
	}
	const Variant *value = _p->variant_map.getptr(key);
	return value ? *value : missing;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	if (likely(_p->typed_key.type == Variant::NIL)) {
		// _getptr, written out: the lookup of untyped keys is the hot path of scripts.
		Variant *value = _p->variant_map.getptr(p_key);
		if (value && unlikely(_p->read_only)) {
			return _read_only_copy(*value);
		}
		return value;
	}
	Variant key = p_key;
	if (unlikely(!_p->typed_key.validate(key, "getptr"))) {
		return nullptr;
	}
	return _getptr(key);
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	if (likely(_p->typed_key.type == Variant::NIL)) {
		return _p->variant_map.getptr(p_key);
	}
	Variant key = p_key;
	if (unlikely(!_p->typed_key.validate(key, "getptr"))) {
		return nullptr;
	}
	return _p->variant_map.getptr(key);
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	Variant key = p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "get_valid"), Variant());
	const Variant *value = _p->variant_map.getptr(key);
	return value ? *value : Variant();
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	Variant key = p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "get"), p_default);
	const Variant *value = _p->variant_map.getptr(key);
	return value ? *value : p_default;
}

Variant Dictionary::get_or_add(const Variant &p_key, const Variant &p_default) {
	Variant key = p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "get"), p_default);
	const Variant *result = _getptr(key);
	if (result) {
		return *result;
	}
	Variant value = p_default;
	FAIL_IF_V(!_p->typed_value.validate(value, "add"), value);
	_access(key) = value;
	return value;
}

bool Dictionary::set(const Variant &p_key, const Variant &p_value) {
	FAIL_IF_V_MSG(_p->read_only, false, "Dictionary is in read-only state.");
	Variant key = p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "set"), false);
	// A copy: a value taken from this dictionary stays alive while its entry is replaced.
	Variant value = p_value;
	FAIL_IF_V(!_p->typed_value.validate(value, "set"), false);
	return bool(_p->variant_map.insert(key, value));
}

int Dictionary::size() const {
	return int(_p->variant_map.size());
}

bool Dictionary::is_empty() const {
	return _p->variant_map.is_empty();
}

bool Dictionary::has(const Variant &p_key) const {
	Variant key = p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "use 'has'"), false);
	return _p->variant_map.has(key);
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		Variant key = p_keys[i];
		FAIL_IF_V(!_p->typed_key.validate(key, "use 'has_all'"), false);
		if (!_p->variant_map.has(key)) {
			return false;
		}
	}
	return true;
}

Variant Dictionary::find_key(const Variant &p_value) const {
	Variant value = p_value;
	FAIL_IF_V(!_p->typed_value.validate(value, "find_key"), Variant());
	for (const VariantMap::Element &entry : _p->variant_map) {
		if (entry.value == value) {
			return entry.key;
		}
	}
	return Variant();
}

bool Dictionary::erase(const Variant &p_key) {
	Variant key = p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "erase"), false);
	FAIL_IF_V_MSG(_p->read_only, false, "Dictionary is in read-only state.");
	return _p->variant_map.erase(key);
}

void Dictionary::clear() {
	FAIL_IF_MSG(_p->read_only, "Dictionary is in read-only state.");
	_p->variant_map.clear();
}

void Dictionary::sort() {
	FAIL_IF_MSG(_p->read_only, "Dictionary is in read-only state.");
	_p->variant_map.sort_custom<VariantOperatorLess>();
}

LocalVector<Variant> Dictionary::get_key_list() const {
	LocalVector<Variant> keys;
	keys.reserve(_p->variant_map.size());
	for (const VariantMap::Element &entry : _p->variant_map) {
		keys.push_back(entry.key);
	}
	return keys;
}

Variant Dictionary::get_value_at_index(int p_index) const {
	if (p_index < 0 || p_index >= size()) {
		return Variant();
	}
	int index = 0;
	for (const VariantMap::Element &entry : _p->variant_map) {
		if (index == p_index) {
			return entry.value;
		}
		index++;
	}
	return Variant();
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
	// The same pair met again inside itself counts as the depth limit would; a pair met again
	// along another path at the same depth answers as before.
	const ContainerWalk walk(ContainerWalk::EQUAL, _p, p_dictionary._p, p_recursion_count);
	if (unlikely(walk.is_revisit())) {
		PRINT_ERROR("Max recursion reached");
		return true;
	}
	uint32_t known = 0;
	if (walk.get_known_result(known)) {
		return known != 0;
	}
	const bool equal = _entries_equal(p_dictionary, p_recursion_count + 1);
	walk.set_result(equal);
	return equal;
}

bool Dictionary::_entries_equal(const Dictionary &p_dictionary, int p_recursion_count) const {
	const VariantMap &other_map = p_dictionary._p->variant_map;
	for (const VariantMap::Element &entry : _p->variant_map) {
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
	// A dictionary met again inside itself hashes as the depth limit would; one met again
	// along another path at the same depth hashes as before.
	const ContainerWalk walk(ContainerWalk::HASH, _p, nullptr, p_recursion_count);
	if (unlikely(walk.is_revisit())) {
		PRINT_ERROR("Max recursion reached");
		return 0;
	}
	uint32_t h = 0;
	if (walk.get_known_result(h)) {
		return h;
	}
	h = DICTIONARY_HASH_START;
	p_recursion_count++;
	for (const VariantMap::Element &entry : _p->variant_map) {
		h = murmur3_step32(entry.key.recursive_hash(p_recursion_count), h);
		h = murmur3_step32(entry.value.recursive_hash(p_recursion_count), h);
	}
	h = murmur3_finalize32(h);
	walk.set_result(h);
	return h;
}

uint32_t Dictionary::hash() const {
	return recursive_hash(0);
}

/*************************************************************************/
/*  Bulk operations                                                      */
/*************************************************************************/

namespace {

// How `assign` takes over one side (keys or values) of a source with another typing.
enum class TakeOver {
	SHARE, // Every source element is acceptable as it is.
	OBJECTS, // Nil and objects passing the target's class and script checks.
	NONE, // The typings cannot meet: nothing is taken over, even from an empty source.
	FROM_UNTYPED, // Elements of the target type as they are; others converted strictly.
	CONVERT, // Every element converted strictly to the target type.
};

TakeOver take_over_rule(const ContainerTypeValidator &p_target, const ContainerTypeValidator &p_source) {
	if (p_target.can_reference(p_source)) {
		return TakeOver::SHARE;
	}
	if ((p_source.type == Variant::NIL && p_target.type == Variant::OBJECT) || (p_source.type == Variant::OBJECT && p_target.type == Variant::OBJECT && p_source.can_reference(p_target))) {
		return TakeOver::OBJECTS;
	}
	if (p_target.type == Variant::OBJECT || p_source.type == Variant::OBJECT) {
		return TakeOver::NONE;
	}
	if (p_source.type == Variant::NIL) {
		return TakeOver::FROM_UNTYPED;
	}
	if (Variant::can_convert_strict(p_source.type, p_target.type)) {
		return TakeOver::CONVERT;
	}
	return TakeOver::NONE;
}

// One source element taken over into `r_element` by `p_rule` (not NONE). False when it cannot
// be; `r_call_error` then tells whether a conversion failed.
bool take_over_element(TakeOver p_rule, const ContainerTypeValidator &p_target, const Variant &p_element, Variant &r_element, Callable::CallError &r_call_error) {
	switch (p_rule) {
		case TakeOver::SHARE:
			r_element = p_element;
			return true;
		case TakeOver::OBJECTS:
			if (p_element.get_type() == Variant::NIL || (p_element.get_type() == Variant::OBJECT && p_target.validate_object(p_element, "assign"))) {
				r_element = p_element;
				return true;
			}
			return false;
		case TakeOver::FROM_UNTYPED:
			if (p_element.get_type() == p_target.type) {
				r_element = p_element;
				return true;
			}
			if (!Variant::can_convert_strict(p_element.get_type(), p_target.type)) {
				return false;
			}
			[[fallthrough]];
		case TakeOver::CONVERT: {
			const Variant *argument = &p_element;
			Variant::construct(p_target.type, r_element, &argument, 1, r_call_error);
			return r_call_error.error == Callable::CallError::CALL_OK;
		}
		case TakeOver::NONE:
			break;
	}
	return false;
}

} // namespace

void Dictionary::assign(const Dictionary &p_dictionary) {
	// Held here: the source stays alive while entries that may hold it are replaced.
	const Dictionary source = p_dictionary;
	const ContainerTypeValidator &typed_key = _p->typed_key;
	const ContainerTypeValidator &typed_value = _p->typed_value;
	const ContainerTypeValidator &typed_key_source = source._p->typed_key;
	const ContainerTypeValidator &typed_value_source = source._p->typed_value;

	const TakeOver key_rule = take_over_rule(typed_key, typed_key_source);
	const TakeOver value_rule = take_over_rule(typed_value, typed_value_source);
	if (key_rule == TakeOver::SHARE && value_rule == TakeOver::SHARE) {
		const DictionaryEntryPool::SizeHint size_hint(source._p->variant_map.size());
		_p->variant_map = source._p->variant_map;
		return;
	}
	if (key_rule == TakeOver::NONE || value_rule == TakeOver::NONE) {
		FAIL_ALWAYS_MSG(vformat("Cannot assign contents of \"Dictionary[%s, %s]\" to \"Dictionary[%s, %s]\".", Variant::get_type_name(typed_key_source.type), Variant::get_type_name(typed_value_source.type), Variant::get_type_name(typed_key.type), Variant::get_type_name(typed_value.type)));
	}

	const uint32_t size = source._p->variant_map.size();
	LocalVector<Variant> key_list;
	LocalVector<Variant> value_list;
	key_list.resize(size);
	value_list.resize(size);

	Callable::CallError ce;
	uint32_t i = 0;
	for (const VariantMap::Element &entry : source._p->variant_map) {
		const Variant &key = entry.key;
		if (unlikely(!take_over_element(key_rule, typed_key, key, key_list[i], ce))) {
			const String message = vformat("Unable to convert key from \"%s\" to \"%s\".", Variant::get_type_name(key.get_type()), Variant::get_type_name(typed_key.type));
			FAIL_IF_MSG(ce.error, message);
			FAIL_ALWAYS_MSG(message);
		}
		i++;
	}
	i = 0;
	for (const VariantMap::Element &entry : source._p->variant_map) {
		const Variant &value = entry.value;
		if (unlikely(!take_over_element(value_rule, typed_value, value, value_list[i], ce))) {
			const String message = vformat("Unable to convert value at key \"%s\" from \"%s\" to \"%s\".", key_list[i], Variant::get_type_name(value.get_type()), Variant::get_type_name(typed_value.type));
			FAIL_IF_MSG(ce.error, message);
			FAIL_ALWAYS_MSG(message);
		}
		i++;
	}

	VariantMap variant_map(size);
	const DictionaryEntryPool::SizeHint size_hint(size);
	for (i = 0; i < size; i++) {
		variant_map.insert(key_list[i], value_list[i]);
	}
	_p->variant_map = std::move(variant_map);
}

void Dictionary::merge(const Dictionary &p_dictionary, bool p_overwrite) {
	FAIL_IF_MSG(_p->read_only, "Dictionary is in read-only state.");
	// Held here: the source stays alive while entries that may hold it are replaced.
	const Dictionary source = p_dictionary;
	for (const VariantMap::Element &entry : source._p->variant_map) {
		Variant key = entry.key;
		Variant value = entry.value;
		FAIL_IF(!_p->typed_key.validate(key, "merge"));
		FAIL_IF(!_p->typed_value.validate(value, "merge"));
		if (p_overwrite || !_p->variant_map.has(key)) {
			_access(key) = value;
		}
	}
}

Dictionary Dictionary::merged(const Dictionary &p_dictionary, bool p_overwrite) const {
	Dictionary result = duplicate();
	result.merge(p_dictionary, p_overwrite);
	return result;
}

// A new Array typed like `p_typed` (untyped when it is).
static Array _typed_array(const ContainerTypeValidator &p_typed) {
	Array result;
	if (p_typed.type != Variant::NIL) {
		result.set_typed(p_typed.type, p_typed.class_name, Variant(p_typed.script.ptr()));
	}
	return result;
}

Array Dictionary::keys() const {
	Array result = _typed_array(_p->typed_key);
	if (is_empty()) {
		return result;
	}
	result.resize(size());
	int i = 0;
	for (const VariantMap::Element &entry : _p->variant_map) {
		result[i++] = entry.key;
	}
	return result;
}

Array Dictionary::values() const {
	Array result = _typed_array(_p->typed_value);
	if (is_empty()) {
		return result;
	}
	result.resize(size());
	int i = 0;
	for (const VariantMap::Element &entry : _p->variant_map) {
		result[i++] = entry.value;
	}
	return result;
}

const Variant *Dictionary::next(const Variant *p_key) const {
	if (p_key == nullptr) {
		const ConstIterator first = _p->variant_map.begin();
		return first ? &first->key : nullptr;
	}
	Variant key = *p_key;
	FAIL_IF_V(!_p->typed_key.validate(key, "next"), nullptr);
	ConstIterator entry = _p->variant_map.find(key);
	if (!entry) {
		return nullptr;
	}
	++entry;
	return entry ? &entry->key : nullptr;
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	return recursive_duplicate(p_deep, RESOURCE_DEEP_DUPLICATE_NONE, 0);
}

Dictionary Dictionary::duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode) const {
	return recursive_duplicate(true, p_deep_subresources_mode, 0);
}

namespace {

// Deep duplication makes a new copy of a dictionary each time it is met, as callers expect (a
// dictionary holding one row under two keys gets two independent rows). A structure shared so
// heavily that its paths double with each level would make that copying go on for ever: past
// this many copies in one call, a dictionary met again at the same depth gets the copy already
// made.
constexpr uint32_t DUPLICATE_SHARING_AFTER = 1 << 16;

struct DuplicateKey {
	const DictionaryPrivate *body = nullptr;
	int depth = 0;

	bool operator==(const DuplicateKey &p_key) const { return body == p_key.body && depth == p_key.depth; }
	uint32_t hash() const { return murmur3_finalize32(murmur3_step32(uint32_t(depth), murmur3_hash_64(uint64_t(uintptr_t(body))))); }
};

// The copies one deep duplication has made on this thread; the outermost dictionary of the
// call clears it.
struct DuplicateRecord {
	HashMap<DuplicateKey, Dictionary> known;
	uint32_t nesting = 0;
	uint32_t visits = 0;
};

thread_local DuplicateRecord duplicate_record;

struct DuplicateScope {
	DuplicateScope() {
		duplicate_record.nesting++;
		duplicate_record.visits++;
	}
	~DuplicateScope() {
		if (--duplicate_record.nesting == 0) {
			duplicate_record.known = HashMap<DuplicateKey, Dictionary>();
			duplicate_record.visits = 0;
		}
	}
	DuplicateScope(const DuplicateScope &) = delete;
	DuplicateScope &operator=(const DuplicateScope &) = delete;
};

} // namespace

Dictionary Dictionary::recursive_duplicate(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const {
	Dictionary copy;
	copy._p->typed_key = _p->typed_key;
	copy._p->typed_value = _p->typed_value;

	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		PRINT_ERROR("Max recursion reached");
		return copy;
	}

	if (!p_deep) {
		const DictionaryEntryPool::SizeHint size_hint(_p->variant_map.size());
		for (const VariantMap::Element &entry : _p->variant_map) {
			copy._access(entry.key) = entry.value;
		}
		return copy;
	}

	{
		// A dictionary met again inside itself stops as the depth limit would; following
		// every path down to the limit would take time exponential in it.
		const ContainerWalk walk(ContainerWalk::DUPLICATE, _p);
		if (unlikely(walk.is_revisit())) {
			PRINT_ERROR("Max recursion reached");
			return copy;
		}
		const DuplicateScope scope;
		const DuplicateKey key{ _p, p_recursion_count };
		const bool sharing = duplicate_record.visits > DUPLICATE_SHARING_AFTER;
		if (sharing) {
			if (const Dictionary *known = duplicate_record.known.getptr(key)) {
				return *known;
			}
		}
		p_recursion_count++;
		for (const VariantMap::Element &entry : _p->variant_map) {
			Variant value = entry.value.recursive_duplicate(true, p_deep_subresources_mode, p_recursion_count);
			const Variant key_copy = entry.key.recursive_duplicate(true, p_deep_subresources_mode, p_recursion_count);
			copy._access(key_copy) = std::move(value);
		}
		p_recursion_count--;
		if (sharing) {
			duplicate_record.known.insert(key, copy);
		}
	}
	if (p_recursion_count == 0) {
		Resource::_teardown_duplicate_from_variant();
	}
	return copy;
}
