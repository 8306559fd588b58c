#pragma once

// RefCounted: base of objects whose lifetime is governed by counted references, and Ref<T>,
// the handle that owns one count (one pointer wide; a null Ref is all-zero bytes). The last
// Ref to go frees the object through the predelete protocol. Counting is atomic: handles to
// one object may be copied and dropped on several threads; one handle is not thread-safe.
//
//   Ref<Thing> thing;
//   thing.instantiate(args...);
//   Ref<Thing> other = thing; // count 2

#include "core/object/object.h"
#include "core/templates/safe_refcount.h"

#include <utility>

class RefCounted : public Object {
	SafeRefCount refcount;
	SafeRefCount refcount_init;

public:
	// Takes the first counted reference (absorbing the construction count); false at zero.
	bool init_ref();
	// Adds one count; false when the object is already at zero.
	bool reference();
	// Drops one count; true when the caller must now free the object.
	bool unreference();
	int get_reference_count() const { return int(refcount.get()); }

	RefCounted();
	~RefCounted() override {}

protected:
	const StringName *class_name_of_instance() const override;
};

template <typename T>
class Ref {
	T *reference = nullptr;

	template <typename U>
	friend class Ref;

	// Holds p_ref (taking a count on it, or init_ref for a fresh pointer), then releases the
	// previously held object.
	template <bool p_init>
	void _ref_pointer(T *p_ref) {
		if (p_ref == reference) {
			return;
		}
		T *old = reference;
		reference = p_ref;
		if (reference && !(p_init ? reference->init_ref() : reference->reference())) {
			reference = nullptr;
		}
		if (old && old->unreference()) {
			memdelete(old);
		}
	}

public:
	_FORCE_INLINE_ bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	_FORCE_INLINE_ bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	_FORCE_INLINE_ bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	_FORCE_INLINE_ bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }
	// Handles of related classes compare by the object they hold (without these, a comparison
	// could convert either side and is ambiguous).
	template <typename U>
	_FORCE_INLINE_ bool operator==(const Ref<U> &p_r) const { return static_cast<const Object *>(reference) == static_cast<const Object *>(p_r.reference); }
	template <typename U>
	_FORCE_INLINE_ bool operator!=(const Ref<U> &p_r) const { return !(*this == p_r); }
	_FORCE_INLINE_ bool operator<(const Ref<T> &p_r) const { return reference < p_r.reference; }

	_FORCE_INLINE_ T *operator*() const { return reference; }
	_FORCE_INLINE_ T *operator->() const { return reference; }
	_FORCE_INLINE_ T *ptr() const { return reference; }
	_FORCE_INLINE_ bool is_valid() const { return reference != nullptr; }
	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }

	void operator=(const Ref &p_from) { _ref_pointer<false>(p_from.reference); }
	void operator=(Ref &&p_from) {
		if (reference == p_from.reference) {
			return;
		}
		unref();
		reference = p_from.reference;
		p_from.reference = nullptr;
	}
	// Converting assignment: an object that is not a T empties the handle.
	template <typename U>
	void operator=(const Ref<U> &p_from) {
		_ref_pointer<false>(cast_to<T>(static_cast<Object *>(p_from.reference)));
	}

	// Releases the held count; frees the object when it was the last and predelete agrees.
	void unref() {
		if (reference && reference->unreference()) {
			memdelete(reference);
		}
		reference = nullptr;
	}

	// Replaces the held object with a new T built from p_args.
	template <typename... Args>
	void instantiate(Args &&...p_args) {
		Ref<T> fresh(memnew(T(std::forward<Args>(p_args)...)));
		*this = fresh;
	}

	Ref() {}
	Ref(const Ref &p_from) { _ref_pointer<false>(p_from.reference); }
	Ref(Ref &&p_from) {
		reference = p_from.reference;
		p_from.reference = nullptr;
	}
	template <typename U>
	Ref(const Ref<U> &p_from) {
		_ref_pointer<false>(cast_to<T>(static_cast<Object *>(p_from.reference)));
	}
	// Takes a fresh (or already counted) object.
	Ref(T *p_reference) {
		if (p_reference) {
			_ref_pointer<true>(p_reference);
		}
	}
	~Ref() { unref(); }
};

template <typename T>
struct is_zero_constructible<Ref<T>> : std::true_type {};
