// Array: the shared body, element access, comparison and hashing.

#include "core/variant/array.h"

#include "core/templates/hashfuncs.h"
#include "core/variant/container_walk.h"

struct ArrayPrivate {
	SafeRefCount refcount;
	Vector<Variant> array;
	// Null while writable; once read-only, the slot through which writable access hands out
	// copies of elements.
	Variant *read_only = nullptr;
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

void Array::_unref() const {
	if (!_p) {
		return;
	}
	if (_p->refcount.unref()) {
		if (_p->read_only) {
			memdelete(_p->read_only);
		}
		memdelete(_p);
	}
	_p = nullptr;
}

Array::Array() {
	_p = memnew(ArrayPrivate);
	_p->refcount.init();
}

Array::Array(const Array &p_from) {
	_ref(p_from);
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

void Array::make_read_only() {
	if (_p->read_only == nullptr) {
		_p->read_only = memnew(Variant);
	}
}

bool Array::is_read_only() const {
	return _p->read_only != nullptr;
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

void Array::set(int p_index, const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	FAIL_INDEX(p_index, _p->array.size());
	_p->array.write[p_index] = p_value;
}

int Array::size() const {
	return int(_p->array.size());
}

bool Array::is_empty() const {
	return _p->array.is_empty();
}

void Array::clear() {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	_p->array.clear();
}

Error Array::resize(int p_new_size) {
	FAIL_IF_V_MSG(_p->read_only, ERR_LOCKED, "Array is in read-only state.");
	return _p->array.resize(p_new_size);
}

void Array::push_back(const Variant &p_value) {
	FAIL_IF_MSG(_p->read_only, "Array is in read-only state.");
	_p->array.push_back(p_value);
}

/*************************************************************************/
/*  Comparison and hashing                                               */
/*************************************************************************/

bool Array::recursive_equal(const Array &p_array, int p_recursion_count) const {
	if (_p == p_array._p) {
		return true;
	}
	const Vector<Variant> &a = _p->array;
	const Vector<Variant> &b = p_array._p->array;
	if (a.size() != b.size()) {
		return false;
	}
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		PRINT_ERROR("Max recursion reached");
		return true;
	}
	// The same pair met again inside itself counts as the depth limit would.
	const ContainerWalk walk(ContainerWalk::EQUAL, _p, p_array._p);
	if (unlikely(walk.is_revisit())) {
		PRINT_ERROR("Max recursion reached");
		return true;
	}
	p_recursion_count++;
	for (int64_t i = 0; i < a.size(); i++) {
		if (!a[i].hash_compare(b[i], p_recursion_count, false)) {
			return false;
		}
	}
	return true;
}

bool Array::operator==(const Array &p_array) const {
	return recursive_equal(p_array, 0);
}

bool Array::operator!=(const Array &p_array) const {
	return !recursive_equal(p_array, 0);
}

uint32_t Array::recursive_hash(int p_recursion_count) const {
	if (unlikely(p_recursion_count > Variant::MAX_RECURSION_DEPTH)) {
		PRINT_ERROR("Max recursion reached");
		return 0;
	}
	// An array met again inside itself hashes as the depth limit would.
	const ContainerWalk walk(ContainerWalk::HASH, _p);
	if (unlikely(walk.is_revisit())) {
		PRINT_ERROR("Max recursion reached");
		return 0;
	}
	uint32_t h = ARRAY_HASH_START;
	p_recursion_count++;
	const Vector<Variant> &elements = _p->array;
	for (const Variant &element : elements) {
		h = murmur3_step32(element.recursive_hash(p_recursion_count), h);
	}
	return murmur3_finalize32(h);
}

uint32_t Array::hash() const {
	return recursive_hash(0);
}
