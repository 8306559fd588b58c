// Array: the shared body, typing, element access, comparison and hashing.

#include "core/variant/array.h"

#include "core/io/resource.h"
#include "core/math/math_funcs.h"
#include "core/templates/hash_map.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/local_vector.h"
#include "core/templates/search_array.h"
#include "core/templates/sort_array.h"
#include "core/variant/callable.h"
#include "core/variant/container_release.h"
#include "core/variant/container_type_validate.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_construct.h"

struct ArrayPrivate {
	SafeRefCount refcount;
	Vector<Variant> array;
	// Null while writable; once read-only, the slot through which writable access hands out
	// copies of elements.
	Variant *read_only = nullptr;
	ContainerTypeValidator typed;
};

// The value an out-of-range read answers, and the slot an out-of-range write lands in. Per
// thread, so that no thread's write is seen by another's read.
static Variant &_out_of_range_slot() {
	thread_local Variant slot;
	slot = Variant();
	return slot;
}

// The hash of an empty array, the value every array hash starts from: the ARRAY type number
// stepped into the seed.
static constexpr uint32_t ARRAY_HASH_START = murmur3_step32(Variant::ARRAY, HASH_MURMUR3_SEED);
static_assert(ARRAY_HASH_START == 0x4516F40E);

/*************************************************************************/
/*  Body and sharing                                                     */
/*************************************************************************/

void Array::_ref(const Array &p_from) const {
	ArrayPrivate *_fp = p_from._p;
	FAIL_IF_NULL(_fp);
	if (_fp == _p) {
		return;
	}
	const bool success = _fp->refcount.ref();
	FAIL_IF(!success);
	// `p_from` may live inside the body released here: its body pointer was read first.
	_unref();
	_p = _fp;
}

// Frees a body whose last handle went (through ContainerRelease, which bounds the nesting).
static void _free_array_body(void *p_body) {
	ArrayPrivate *body = static_cast<ArrayPrivate *>(p_body);
	const Variant *elements = body->array.ptr();
	const uint32_t ahead = uint32_t(MIN(body->array.size(), int64_t(ContainerRelease::PREFETCH_AHEAD)));
	for (uint32_t i = 0; i < ahead; i++) {
		ContainerRelease::prefetch(elements[i]);
	}
	if (body->read_only) {
		memdelete(body->read_only);
	}
	memdelete(body);
}

void Array::_unref() const {
	if (!_p) {
		return;
	}
	ArrayPrivate *body = _p;
	_p = nullptr;
	if (ContainerRelease::unref(body->refcount)) {
		ContainerRelease::free_body(body, &_free_array_body);
	}
}

Array::Array() {
	_p = memnew(ArrayPrivate);
	_p->refcount.init();
}

Array::Array(const Array &p_from) {
	_ref(p_from);
}

Array::Array(std::initializer_list<Variant> p_values) :
	Array() {
	_p->array.resize(int64_t(p_values.size()));
	Variant *write = _p->array.ptrw();
	for (const Variant &value : p_values) {
		*write++ = value;
	}
}

Array::Array(const Array &p_from, uint32_t p_type, const StringName &p_class_name, const Variant &p_script) :
	Array() {
	set_typed(p_type, p_class_name, p_script);
	assign(p_from);
}

Array &Array::operator=(const Array &p_from) {
	if (this != &p_from) {
		_ref(p_from);
	}
	return *this;
}

Array::~Array() {
	_unref();
}

uint64_t Array::id() const {
	return uint64_t(uintptr_t(_p));
}

/*************************************************************************/
/*  Typing                                                               */
/*************************************************************************/

void Array::set_typed(uint32_t p_type, const StringName &p_class_name, const Variant &p_script) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	FAIL_IF_MSG(_p->array.size() > 0, "Type can only be set when array is empty.");
	FAIL_IF_MSG(_p->refcount.get() > 1, "Type can only be set when array has no more than one user.");
	FAIL_IF_MSG(_p->typed.type != Variant::NIL, "Type can only be set once.");
	FAIL_IF_MSG(p_class_name != StringName() && p_type != Variant::OBJECT, "Class names can only be set for type OBJECT");
	const Ref<Script> script = Script::from_variant(p_script);
	FAIL_IF_MSG(script.is_valid() && p_class_name == StringName(), "Script class can only be set together with base class name");

	_p->typed.type = Variant::Type(p_type);
	_p->typed.class_name = p_class_name;
	_p->typed.script = script;
	_p->typed.where = "TypedArray";
}

void Array::set_typed(const ContainerType &p_element_type) {
	set_typed(p_element_type.builtin_type, p_element_type.class_name, Variant(p_element_type.script.ptr()));
}

bool Array::is_typed() const {
	return _p->typed.type != Variant::NIL;
}

bool Array::is_same_typed(const Array &p_other) const {
	return _p->typed == p_other._p->typed;
}

ContainerType Array::get_element_type() const {
	ContainerType type;
	type.builtin_type = _p->typed.type;
	type.class_name = _p->typed.class_name;
	type.script = _p->typed.script;
	return type;
}

uint32_t Array::get_typed_builtin() const {
	return _p->typed.type;
}

StringName Array::get_typed_class_name() const {
	return _p->typed.class_name;
}

Variant Array::get_typed_script() const {
	return Variant(_p->typed.script.ptr());
}

void Array::assign(const Array &p_array) {
	const ContainerTypeValidator &typed = _p->typed;
	const ContainerTypeValidator &source_typed = p_array._p->typed;

	if (typed.type == Variant::NIL || typed == source_typed) {
		_p->array = p_array._p->array;
		return;
	}
	if (typed.type == Variant::OBJECT && source_typed.type == Variant::OBJECT && typed.can_reference(source_typed)) {
		_p->array = p_array._p->array;
		return;
	}

	// A counted copy: object checks may run script code, which must not pull the elements away.
	const Vector<Variant> source = p_array._p->array;
	// This typing narrows the source's: every element gets a look, then the buffer is shared.
	if (typed.type == Variant::OBJECT && (source_typed.type == Variant::NIL || (source_typed.type == Variant::OBJECT && source_typed.can_reference(typed)))) {
		const Variant *read = source.ptr();
		for (int i = 0; i < int(source.size()); i++) {
			const Variant &element = read[i];
			if (element.get_type() == Variant::NIL) {
				continue;
			}
			if (element.get_type() != Variant::OBJECT || !typed.validate_object(element, "assign")) {
				FAIL_ALWAYS_MSG(vformat("Unable to convert array index %d from \"%s\" to \"%s\".", i, Variant::get_type_name(element.get_type()), Variant::get_type_name(typed.type)));
			}
		}
		_p->array = source;
		return;
	}
	if (typed.type == Variant::OBJECT || source_typed.type == Variant::OBJECT) {
		FAIL_ALWAYS_MSG(vformat("Cannot assign contents of \"Array[%s]\" to \"Array[%s]\".", Variant::get_type_name(source_typed.type), Variant::get_type_name(typed.type)));
	}

	// Different built-in types: each element goes through the conversion constructor. A mixed
	// (untyped) source is checked element by element; a typed one once, for its type.
	const bool mixed_source = source_typed.type == Variant::NIL;
	if (!mixed_source && !Variant::can_convert_strict(source_typed.type, typed.type)) {
		FAIL_ALWAYS_MSG(vformat("Cannot assign contents of \"Array[%s]\" to \"Array[%s]\".", Variant::get_type_name(source_typed.type), Variant::get_type_name(typed.type)));
	}
	Vector<Variant> converted;
	FAIL_IF(converted.resize(source.size()) != OK);
	const Variant *read = source.ptr();
	Variant *write = converted.ptrw();
	for (int i = 0; i < int(source.size()); i++) {
		const Variant &element = read[i];
		if (mixed_source) {
			if (element.get_type() == typed.type) {
				write[i] = element;
				continue;
			}
			if (!Variant::can_convert_strict(element.get_type(), typed.type)) {
				FAIL_ALWAYS_MSG(vformat("Unable to convert array index %d from \"%s\" to \"%s\".", i, Variant::get_type_name(element.get_type()), Variant::get_type_name(typed.type)));
			}
		}
		const Variant *args[1] = { &element };
		Callable::CallError ce;
		Variant::construct(typed.type, write[i], args, 1, ce);
		FAIL_IF_MSG(ce.error, vformat("Unable to convert array index %d from \"%s\" to \"%s\".", i, Variant::get_type_name(element.get_type()), Variant::get_type_name(typed.type)));
	}
	_p->array = converted;
}

/*************************************************************************/
/*  Read-only state                                                      */
/*************************************************************************/

void Array::make_read_only() {
	if (_p->read_only == nullptr) {
		_p->read_only = memnew(Variant);
	}
}

bool Array::is_read_only() const {
	return _p->read_only != nullptr;
}

Array Array::create_read_only() {
	Array array;
	array.make_read_only();
	return array;
}

/*************************************************************************/
/*  Element access                                                       */
/*************************************************************************/

Array::Iterator Array::begin() {
	Variant *elements = _p->array.ptrw();
	return Iterator(elements, _p->read_only);
}

Array::Iterator Array::end() {
	Variant *elements = _p->array.ptrw();
	return Iterator(elements + _p->array.size(), _p->read_only);
}

Array::ConstIterator Array::begin() const {
	return ConstIterator(_p->array.ptr());
}

Array::ConstIterator Array::end() const {
	return ConstIterator(_p->array.ptr() + _p->array.size());
}

Variant &Array::operator[](int p_index) {
	FAIL_INDEX_V(p_index, _p->array.size(), _out_of_range_slot());
	if (unlikely(_p->read_only)) {
		*_p->read_only = _p->array[p_index];
		return *_p->read_only;
	}
	return _p->array.write[p_index];
}

const Variant &Array::operator[](int p_index) const {
	return get(p_index);
}

const Variant &Array::get(int p_index) const {
	FAIL_INDEX_V(p_index, _p->array.size(), _out_of_range_slot());
	return _p->array[p_index];
}

Variant Array::front() const {
	FAIL_IF_V_MSG(_p->array.is_empty(), Variant(), "Can't take value from empty array.");
	return _p->array[0];
}

Variant Array::back() const {
	FAIL_IF_V_MSG(_p->array.is_empty(), Variant(), "Can't take value from empty array.");
	return _p->array[_p->array.size() - 1];
}

int Array::size() const {
	return int(_p->array.size());
}

bool Array::is_empty() const {
	return _p->array.is_empty();
}

/*************************************************************************/
/*  Adding and removing                                                  */
/*************************************************************************/

// The value new elements of a typed Array start with: the type's default value, except that a
// quaternion starts all zero.
static Variant _default_element(Variant::Type p_type) {
	return p_type == Variant::QUATERNION ? Variant(Quaternion(0, 0, 0, 0)) : variant_default_value(p_type);
}

void Array::clear() {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	_p->array.clear();
}

Error Array::resize(int p_new_size) {
	FAIL_IF_V_MSG(_p->read_only, ERR_LOCKED, "Array is in read-only state.");
	const int old_size = int(_p->array.size());
	const Error err = _p->array.resize(p_new_size);
	if (err != OK || p_new_size <= old_size) {
		return err;
	}
	const Variant::Type type = _p->typed.type;
	if (type != Variant::NIL && type != Variant::OBJECT) {
		Variant *write = _p->array.ptrw();
		for (int i = old_size; i < p_new_size; i++) {
			write[i] = _default_element(type);
		}
	}
	return OK;
}

void Array::push_back(const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	Variant value = p_value;
	FAIL_IF(!_p->typed.validate(value, "push_back"));
	_p->array.push_back(std::move(value));
}

void Array::push_front(const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	Variant value = p_value;
	FAIL_IF(!_p->typed.validate(value, "push_front"));
	_p->array.insert(0, std::move(value));
}

void Array::append_array(const Array &p_array) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	if (!is_typed() || _p->typed.can_reference(p_array._p->typed)) {
		_p->array.append_array(p_array._p->array);
		return;
	}
	// Checked on a copy: the source never changes, and nothing is added unless all pass.
	Vector<Variant> validated = p_array._p->array;
	Variant *write = validated.ptrw();
	for (int i = 0; i < int(validated.size()); i++) {
		FAIL_IF(!_p->typed.validate(write[i], "append_array"));
	}
	_p->array.append_array(validated);
}

Error Array::insert(int p_pos, const Variant &p_value) {
	FAIL_IF_V_MSG(_p->read_only, ERR_LOCKED, "Array is in read-only state.");
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "insert"), ERR_INVALID_PARAMETER);
	if (p_pos < 0) {
		p_pos += size();
	}
	FAIL_INDEX_V_MSG(p_pos, _p->array.size() + 1, ERR_INVALID_PARAMETER, vformat("The calculated index %d is out of bounds (the array has %d elements). Leaving the array untouched.", p_pos, _p->array.size()));
	return _p->array.insert(p_pos, std::move(value));
}

void Array::set(int p_index, const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	Variant value = p_value;
	FAIL_IF(!_p->typed.validate(value, "set"));
	FAIL_INDEX(p_index, _p->array.size());
	_p->array.write[p_index] = std::move(value);
}

void Array::fill(const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	Variant value = p_value;
	FAIL_IF(!_p->typed.validate(value, "fill"));
	_p->array.fill(value);
}

void Array::erase(const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	Variant value = p_value;
	FAIL_IF(!_p->typed.validate(value, "erase"));
	_p->array.erase(value);
}

void Array::remove_at(int p_pos) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	if (p_pos < 0) {
		p_pos += size();
	}
	FAIL_INDEX_MSG(p_pos, _p->array.size(), vformat("The calculated index %d is out of bounds (the array has %d elements). Leaving the array untouched.", p_pos, _p->array.size()));
	_p->array.remove_at(p_pos);
}

Variant Array::pop_back() {
	FAIL_IF_V_MSG(_p->read_only, Variant(), "Array is in read-only state.");
	if (_p->array.is_empty()) {
		return Variant();
	}
	const int64_t last = _p->array.size() - 1;
	Variant element = _p->array[last];
	_p->array.resize(last);
	return element;
}

Variant Array::pop_front() {
	FAIL_IF_V_MSG(_p->read_only, Variant(), "Array is in read-only state.");
	if (_p->array.is_empty()) {
		return Variant();
	}
	Variant element = _p->array[0];
	_p->array.remove_at(0);
	return element;
}

Variant Array::pop_at(int p_pos) {
	FAIL_IF_V_MSG(_p->read_only, Variant(), "Array is in read-only state.");
	if (_p->array.is_empty()) {
		return Variant();
	}
	if (p_pos < 0) {
		p_pos += size();
	}
	FAIL_INDEX_V_MSG(p_pos, _p->array.size(), Variant(), vformat("The calculated index %s is out of bounds (the array has %s elements). Leaving the array untouched and returning `null`.", p_pos, _p->array.size()));
	Variant element = _p->array[p_pos];
	_p->array.remove_at(p_pos);
	return element;
}

/*************************************************************************/
/*  Comparison, hashing and duplication                                  */
/*************************************************************************/

namespace {

// A nested array, or an ordered pair of them, met at one depth of one walk.
struct ArrayWalkKey {
	const ArrayPrivate *body = nullptr;
	const ArrayPrivate *other = nullptr;
	int depth = 0;

	bool operator==(const ArrayWalkKey &p_key) const { return body == p_key.body && other == p_key.other && depth == p_key.depth; }
	uint32_t hash() const {
		uint32_t h = murmur3_hash_64(uint64_t(uintptr_t(body)));
		h = murmur3_hash_64(uint64_t(uintptr_t(other)), h);
		return murmur3_finalize32(murmur3_step32(uint32_t(depth), h));
	}
};

// Past this many nested arrays in one walk, what each nested array gave at each depth is
// remembered, so that an array met again at the same depth is not walked again.
constexpr uint32_t WALK_REMEMBERS_AFTER = 1 << 12;

// What one walk over nested arrays (hashing, comparing, ordering or deep duplicating) has
// already worked out on this thread. An array shared many times over, or holding itself more
// than once, would otherwise be walked once per path down to the depth limit: a number of
// paths that doubles with each level. Small walks, the usual ones, remember nothing. The
// outermost array of the walk clears the record.
template <typename T>
struct ArrayWalkRecord {
	HashMap<ArrayWalkKey, T> known;
	uint32_t nesting = 0;
	uint32_t visits = 0;
	// The depth limit is reported once per call, however many paths reach it.
	bool limit_reported = false;
	// Deep duplication only: the bodies being copied, outermost first.
	LocalVector<const ArrayPrivate *> path;

	bool remembers() const { return visits > WALK_REMEMBERS_AFTER; }
	// Whether the limit still needs its report in this call, marking it made.
	bool take_limit_report() {
		if (limit_reported) {
			return false;
		}
		limit_reported = nesting > 0;
		return true;
	}
};

template <typename T>
class ArrayWalkScope {
public:
	explicit ArrayWalkScope(ArrayWalkRecord<T> &p_record) :
		record(p_record) {
		record.nesting++;
		record.visits++;
	}
	~ArrayWalkScope() {
		if (--record.nesting == 0) {
			record.known = HashMap<ArrayWalkKey, T>();
			record.visits = 0;
			record.path.clear();
			record.limit_reported = false;
		}
	}

	ArrayWalkScope(const ArrayWalkScope &) = delete;
	ArrayWalkScope &operator=(const ArrayWalkScope &) = delete;

private:
	ArrayWalkRecord<T> &record;
};

thread_local ArrayWalkRecord<uint32_t> hash_walk;
thread_local ArrayWalkRecord<bool> equal_walk;
thread_local ArrayWalkRecord<bool> less_walk;
thread_local ArrayWalkRecord<Array> duplicate_walk;

// Deep duplication makes a new copy of an array each time it is met, as callers expect (an
// array holding one row twice gets two independent rows). Two kinds of structure would make
// that copying go on for ever, and there an array met again at the same depth gets the copy
// already made: an array met inside itself (its copies down to the depth limit are made once),
// and, past this many copies in one call, any array (a structure shared so heavily that its
// paths double with each level).
constexpr uint32_t ARRAY_DUPLICATE_SHARING_AFTER = 1 << 16;

} // namespace

bool Array::recursive_equal(const Array &p_array, int p_recursion_count) const {
	if (_p == p_array._p) {
		return true;
	}
	if (_p->array.size() != p_array._p->array.size()) {
		return false;
	}
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		if (equal_walk.take_limit_report()) {
			PRINT_ERROR("Max recursion reached");
		}
		return true;
	}
	const ArrayWalkScope scope(equal_walk);
	const ArrayWalkKey key{ _p, p_array._p, p_recursion_count };
	const bool remembers = equal_walk.remembers();
	if (remembers) {
		if (const bool *known = equal_walk.known.getptr(key)) {
			return *known;
		}
	}
	// Counted copies: an element's comparison may run outside code that changes the arrays.
	const Vector<Variant> a = _p->array;
	const Vector<Variant> b = p_array._p->array;
	bool equal = true;
	for (int64_t i = 0; i < a.size(); i++) {
		if (!a[i].hash_compare(b[i], p_recursion_count + 1, false)) {
			equal = false;
			break;
		}
	}
	if (remembers) {
		equal_walk.known.insert(key, equal);
	}
	return equal;
}

bool Array::operator==(const Array &p_array) const {
	return recursive_equal(p_array, 0);
}

bool Array::operator!=(const Array &p_array) const {
	return !recursive_equal(p_array, 0);
}

bool Array::_recursive_less(const Array &p_array) const {
	// Elements order through the Variant operator, which carries no depth: the walk's own
	// nesting count stands in for it.
	const ArrayWalkScope scope(less_walk);
	const int depth = int(less_walk.nesting) - 1;
	if (unlikely(depth > Variant::MAX_RECURSION_DEPTH)) {
		if (less_walk.take_limit_report()) {
			PRINT_ERROR("Max recursion reached");
		}
		return false;
	}
	const ArrayWalkKey key{ _p, p_array._p, depth };
	const bool remembers = less_walk.remembers();
	if (remembers) {
		if (const bool *known = less_walk.known.getptr(key)) {
			return *known;
		}
	}
	const Vector<Variant> a = _p->array;
	const Vector<Variant> b = p_array._p->array;
	const int64_t common = MIN(a.size(), b.size());
	bool less = a.size() < b.size();
	for (int64_t i = 0; i < common; i++) {
		if (a[i] < b[i]) {
			less = true;
			break;
		}
		if (b[i] < a[i]) {
			less = false;
			break;
		}
	}
	if (remembers) {
		less_walk.known.insert(key, less);
	}
	return less;
}

bool Array::operator<(const Array &p_array) const {
	return _recursive_less(p_array);
}

bool Array::operator<=(const Array &p_array) const {
	return !p_array._recursive_less(*this);
}

bool Array::operator>(const Array &p_array) const {
	return p_array._recursive_less(*this);
}

bool Array::operator>=(const Array &p_array) const {
	return !_recursive_less(p_array);
}

uint32_t Array::recursive_hash(int p_recursion_count) const {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		if (hash_walk.take_limit_report()) {
			PRINT_ERROR("Max recursion reached");
		}
		return 0;
	}
	const ArrayWalkScope scope(hash_walk);
	const ArrayWalkKey key{ _p, nullptr, p_recursion_count };
	const bool remembers = hash_walk.remembers();
	if (remembers) {
		if (const uint32_t *known = hash_walk.known.getptr(key)) {
			return *known;
		}
	}
	uint32_t h = ARRAY_HASH_START;
	const Vector<Variant> elements = _p->array;
	for (const Variant &element : elements) {
		h = murmur3_step32(element.recursive_hash(p_recursion_count + 1), h);
	}
	h = murmur3_finalize32(h);
	if (remembers) {
		hash_walk.known.insert(key, h);
	}
	return h;
}

uint32_t Array::hash() const {
	return recursive_hash(0);
}

Array Array::duplicate(bool p_deep) const {
	return recursive_duplicate(p_deep, RESOURCE_DEEP_DUPLICATE_NONE, 0);
}

Array Array::duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode) const {
	return recursive_duplicate(true, p_deep_subresources_mode, 0);
}

Array Array::recursive_duplicate(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const {
	Array copy;
	copy._p->typed = _p->typed;
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		if (duplicate_walk.take_limit_report()) {
			PRINT_ERROR("Max recursion reached");
		}
		return copy;
	}
	if (!p_deep) {
		copy._p->array = _p->array;
		return copy;
	}

	{
		const ArrayWalkScope scope(duplicate_walk);
		const ArrayWalkKey key{ _p, nullptr, p_recursion_count };
		const bool sharing = duplicate_walk.visits > ARRAY_DUPLICATE_SHARING_AFTER || duplicate_walk.path.find(_p) >= 0;
		if (sharing) {
			if (const Array *known = duplicate_walk.known.getptr(key)) {
				return *known;
			}
		}
		// A counted copy: duplicating a resource may run outside code that changes this array.
		const Vector<Variant> source = _p->array;
		copy.resize(int(source.size()));
		Variant *write = copy._p->array.ptrw();
		duplicate_walk.path.push_back(_p);
		for (int64_t i = 0; i < source.size(); i++) {
			write[i] = source[i].recursive_duplicate(true, p_deep_subresources_mode, p_recursion_count + 1);
		}
		duplicate_walk.path.resize(duplicate_walk.path.size() - 1);
		if (sharing) {
			duplicate_walk.known.insert(key, copy);
		}
	}

	if (p_recursion_count == 0) {
		Resource::_teardown_duplicate_from_variant();
	}
	return copy;
}

/*************************************************************************/
/*  Search and queries                                                   */
/*************************************************************************/

bool VariantOperatorLess::operator()(const Variant &p_left, const Variant &p_right) const {
	bool valid = true;
	Variant result;
	Variant::evaluate(Variant::OP_LESS, p_left, p_right, result, valid);
	if (!valid) {
		return false;
	}
	return bool(result);
}

// The walks that call a callable per element hand it the stored element itself. A callable may
// change the array meanwhile, so each call's element comes from a share of the element buffer
// taken for that call: a callable that resizes or rewrites the array makes the array copy its
// buffer first, and the buffer the argument points into lives until the call has been
// reported on. A handle of their own (`self`) keeps the body alive should the callable
// reassign the handle the walk was called on.

int Array::find(const Variant &p_value, int p_from) const {
	if (_p->array.is_empty()) {
		return -1;
	}
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "find"), -1);
	if (p_from < 0) {
		return -1;
	}
	const Vector<Variant> &elements = _p->array;
	for (int64_t i = p_from; i < elements.size(); i++) {
		if (StringLikeVariantComparator::compare(elements[i], value)) {
			return int(i);
		}
	}
	return -1;
}

// Calls the callable with one element, which the caller reads from a share of the element
// buffer it holds for the call. Answers the text of a failed call, empty when the call worked.
static String _call_with_element(const Callable &p_callable, const Variant &p_element, Variant &r_result) {
	const Variant *argptrs[1] = { &p_element };
	Callable::CallError ce;
	p_callable.callp(argptrs, 1, r_result, ce);
	if (likely(ce.error == Callable::CallError::CALL_OK)) {
		return String();
	}
	return Variant::get_callable_error_text(p_callable, argptrs, 1, ce);
}

int Array::find_custom(const Callable &p_callable, int p_from) const {
	const Array self = *this;
	int ret = -1;
	if (p_from < 0 || self._p->array.is_empty()) {
		return ret;
	}
	for (int64_t i = p_from; i < self._p->array.size(); i++) {
		const Vector<Variant> held = self._p->array;
		Variant res;
		const String error = _call_with_element(p_callable, held[i], res);
		if (unlikely(!error.is_empty())) {
			FAIL_ALWAYS_V_MSG(ret, vformat("Error calling method from 'find_custom': %s.", error));
		}
		FAIL_IF_V_MSG(res.get_type() != Variant::Type::BOOL, ret, "Error on method from 'find_custom': Return type of callable must be boolean.");
		if (bool(res)) {
			return int(i);
		}
	}
	return ret;
}

// Where a backward search starts: `p_from` counted from the end when negative, and the last
// element for any start outside the array.
static int64_t _backward_start(int p_from, int64_t p_size) {
	int64_t start = p_from;
	if (start < 0) {
		start += p_size;
	}
	if (start < 0 || start >= p_size) {
		start = p_size - 1;
	}
	return start;
}

int Array::rfind(const Variant &p_value, int p_from) const {
	if (_p->array.is_empty()) {
		return -1;
	}
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "rfind"), -1);
	const Vector<Variant> &elements = _p->array;
	for (int64_t i = _backward_start(p_from, elements.size()); i >= 0; i--) {
		if (StringLikeVariantComparator::compare(elements[i], value)) {
			return int(i);
		}
	}
	return -1;
}

int Array::rfind_custom(const Callable &p_callable, int p_from) const {
	const Array self = *this;
	if (self._p->array.is_empty()) {
		return -1;
	}
	for (int64_t i = _backward_start(p_from, self._p->array.size()); i >= 0; i--) {
		// A callable that shrank the array leaves the indices past its end unvisited.
		if (i >= self._p->array.size()) {
			continue;
		}
		const Vector<Variant> held = self._p->array;
		Variant res;
		const String error = _call_with_element(p_callable, held[i], res);
		if (unlikely(!error.is_empty())) {
			FAIL_ALWAYS_V_MSG(-1, vformat("Error calling method from 'rfind_custom': %s.", error));
		}
		FAIL_IF_V_MSG(res.get_type() != Variant::Type::BOOL, -1, "Error on method from 'rfind_custom': Return type of callable must be boolean.");
		if (bool(res)) {
			return int(i);
		}
	}
	return -1;
}

int Array::count(const Variant &p_value) const {
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "count"), 0);
	int amount = 0;
	for (const Variant &element : _p->array) {
		if (StringLikeVariantComparator::compare(element, value)) {
			amount++;
		}
	}
	return amount;
}

bool Array::has(const Variant &p_value) const {
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "use 'has'"), false);
	return find(value) != -1;
}

int Array::bsearch(const Variant &p_value, bool p_before) const {
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "binary search"), -1);
	const SortedSearch<Variant, VariantOperatorLess> search;
	return int(search.insert_position(_p->array.ptr(), _p->array.size(), value, p_before));
}

int Array::bsearch_custom(const Variant &p_value, const Callable &p_callable, bool p_before) const {
	Variant value = p_value;
	FAIL_IF_V(!_p->typed.validate(value, "custom binary search"), -1);
	// The comparator gets references into this share of the elements, whatever it does to the
	// array.
	const Vector<Variant> held = _p->array;
	const SortedSearch<Variant, CallableComparator> search{ CallableComparator{ p_callable } };
	return int(search.insert_position(held.ptr(), held.size(), value, p_before));
}

// The element that wins every comparison by the operator (first of ties), or NIL when two
// elements cannot be compared by it.
static Variant _extreme_element(const Vector<Variant> &p_elements, Variant::Operator p_operator) {
	if (p_elements.is_empty()) {
		return Variant();
	}
	int64_t best = 0;
	for (int64_t i = 1; i < p_elements.size(); i++) {
		bool valid = true;
		Variant result;
		Variant::evaluate(p_operator, p_elements[i], p_elements[best], result, valid);
		if (!valid) {
			return Variant();
		}
		if (bool(result)) {
			best = i;
		}
	}
	return p_elements[best];
}

Variant Array::min() const {
	return _extreme_element(_p->array, Variant::OP_LESS);
}

Variant Array::max() const {
	return _extreme_element(_p->array, Variant::OP_GREATER);
}

Variant Array::pick_random() const {
	FAIL_IF_V_MSG(_p->array.is_empty(), Variant(), "Can't take value from empty array.");
	return _p->array[int64_t(uint64_t(Math::rand()) % uint64_t(_p->array.size()))];
}

/*************************************************************************/
/*  Ordering and functional                                              */
/*************************************************************************/

void Array::sort() {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	if (_p->array.is_empty()) {
		return;
	}
	const IntroSorter<Variant, VariantOperatorLess> sorter;
	sorter.sort(_p->array.ptrw(), _p->array.size());
}

void Array::sort_custom(const Callable &p_callable) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	if (_p->array.is_empty()) {
		return;
	}
	Variant *elements = _p->array.ptrw();
	// The comparator may change this array while the sort runs; the share keeps the buffer
	// being sorted alive, and such a change goes to a copy the array makes of it.
	const Vector<Variant> held = _p->array;
	const IntroSorter<Variant, CallableComparator, true> sorter{ CallableComparator{ p_callable } };
	sorter.sort(elements, held.size());
}

void Array::shuffle() {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	const int64_t n = _p->array.size();
	if (n < 2) {
		return;
	}
	Variant *elements = _p->array.ptrw();
	for (int64_t i = n - 1; i >= 1; i--) {
		const int64_t j = int64_t(Math::rand() % uint32_t(i + 1));
		SWAP(elements[i], elements[j]);
	}
}

void Array::reverse() {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	const int64_t n = _p->array.size();
	Variant *elements = _p->array.ptrw();
	for (int64_t i = 0; i < n / 2; i++) {
		SWAP(elements[i], elements[n - 1 - i]);
	}
}

Array Array::slice(int p_begin, int p_end, int p_step, bool p_deep) const {
	Array result;
	result._p->typed = _p->typed;

	FAIL_IF_V_MSG(p_step == 0, result, "Slice step cannot be zero.");

	const int s = size();
	if (s == 0 || (p_step < 0 && p_begin < -s) || (p_step > 0 && p_begin >= s)) {
		return result;
	}
	int begin = CLAMP(p_begin, -s, s - 1);
	if (begin < 0) {
		begin += s;
	}
	// -1 lets a negative step take index 0.
	int end = CLAMP(p_end, -s - 1, s);
	if (end < 0) {
		end += s;
	}

	FAIL_IF_V_MSG(p_step > 0 && begin > end, result, "Slice step is positive, but bounds are decreasing.");
	FAIL_IF_V_MSG(p_step < 0 && begin < end, result, "Slice step is negative, but bounds are increasing.");

	const int64_t result_size = (end - begin) / p_step + (((end - begin) % p_step != 0) ? 1 : 0);
	result._p->array.resize(result_size);
	Variant *w = result._p->array.ptrw();
	const Variant *r = _p->array.ptr();
	for (int64_t k = 0; k < result_size; k++) {
		const int64_t source = begin + k * p_step;
		w[k] = p_deep ? r[source].duplicate(true) : r[source];
	}
	return result;
}

Array Array::filter(const Callable &p_callable) const {
	const Array self = *this;
	const int64_t initial_size = self._p->array.size();
	Array new_arr;
	new_arr._p->array.resize(initial_size);
	new_arr._p->typed = self._p->typed;
	Variant *w = new_arr._p->array.ptrw();
	int64_t accepted_count = 0;
	for (int64_t i = 0; i < self._p->array.size() && i < initial_size; i++) {
		const Vector<Variant> held = self._p->array;
		Variant result;
		const String error = _call_with_element(p_callable, held[i], result);
		if (unlikely(!error.is_empty())) {
			FAIL_ALWAYS_V_MSG(Array(), vformat("Error calling method from 'filter': %s.", error));
		}
		if (bool(result)) {
			w[accepted_count++] = held[i];
		}
	}
	new_arr._p->array.resize(accepted_count);
	return new_arr;
}

Array Array::map(const Callable &p_callable) const {
	const Array self = *this;
	const int64_t initial_size = self._p->array.size();
	Array new_arr;
	new_arr._p->array.resize(initial_size);
	Variant *w = new_arr._p->array.ptrw();
	for (int64_t i = 0; i < self._p->array.size() && i < initial_size; i++) {
		const Vector<Variant> held = self._p->array;
		const String error = _call_with_element(p_callable, held[i], w[i]);
		if (unlikely(!error.is_empty())) {
			FAIL_ALWAYS_V_MSG(Array(), vformat("Error calling method from 'map': %s.", error));
		}
	}
	return new_arr;
}

Variant Array::reduce(const Callable &p_callable, const Variant &p_accum) const {
	const Array self = *this;
	int64_t start = 0;
	Variant ret = p_accum;
	if (ret == Variant() && !self._p->array.is_empty()) {
		ret = self._p->array[0];
		start = 1;
	}
	for (int64_t i = start; i < self._p->array.size(); i++) {
		const Vector<Variant> held = self._p->array;
		const Variant *argptrs[2] = { &ret, &held[i] };
		Variant result;
		Callable::CallError ce;
		p_callable.callp(argptrs, 2, result, ce);
		if (unlikely(ce.error != Callable::CallError::CALL_OK)) {
			FAIL_ALWAYS_V_MSG(Variant(), vformat("Error calling method from 'reduce': %s.", Variant::get_callable_error_text(p_callable, argptrs, 2, ce)));
		}
		ret = result;
	}
	return ret;
}

bool Array::any(const Callable &p_callable) const {
	const Array self = *this;
	for (int64_t i = 0; i < self._p->array.size(); i++) {
		const Vector<Variant> held = self._p->array;
		Variant result;
		const String error = _call_with_element(p_callable, held[i], result);
		if (unlikely(!error.is_empty())) {
			FAIL_ALWAYS_V_MSG(false, vformat("Error calling method from 'any': %s.", error));
		}
		if (bool(result)) {
			return true;
		}
	}
	return false;
}

bool Array::all(const Callable &p_callable) const {
	const Array self = *this;
	for (int64_t i = 0; i < self._p->array.size(); i++) {
		const Vector<Variant> held = self._p->array;
		Variant result;
		const String error = _call_with_element(p_callable, held[i], result);
		if (unlikely(!error.is_empty())) {
			FAIL_ALWAYS_V_MSG(false, vformat("Error calling method from 'all': %s.", error));
		}
		if (!bool(result)) {
			return false;
		}
	}
	return true;
}
