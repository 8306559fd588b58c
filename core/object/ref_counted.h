#pragma once

// RefCounted: base of objects whose lifetime is governed by counted references; Ref<T>, the
// handle that owns one count (one pointer wide; a null Ref is all-zero bytes); WeakRef, which
// names an object by its id and never keeps it alive. The last Ref to go frees the object
// through the predelete protocol. Counting is atomic and lock-free: handles to one object may
// be copied and dropped on several threads (exactly one release sees zero and frees); one
// handle is not thread-safe. A count at zero is never revived.
//
// The script instance, the extension class and the instance bindings are told when the count
// goes from one to two and when it falls to one or to zero; at zero they may keep the object.
//
//   Ref<Thing> thing;
//   thing.instantiate(args...);
//   Ref<Thing> other = thing; // count 2

#include "core/object/object.h"
#include "core/templates/safe_refcount.h"

#include <utility>

class RefCounted : public Object {
	NMCLASS(RefCounted, Object);

	SafeRefCount refcount;
	SafeRefCount refcount_init;

protected:
	static void _bind_methods();

public:
	/// Takes the first counted reference (absorbing the construction count); false at zero.
	bool init_ref();
	/// Adds one count; false when the object is already at zero.
	bool reference();
	/// Drops one count; true when the caller must now free the object (it frees nothing).
	bool unreference();
	int get_reference_count() const { return int(refcount.get()); }

	RefCounted();
	// The id goes stale here, before the object's base part is destroyed: a weak lookup on
	// another thread never reaches a counted object whose counted part is gone.
	~RefCounted() override { detach_from_objectdb(); }

private:
	friend class ObjectDB;

	// The one-to-two notifications of `reference`.
	void _notify_referenced();
	// Whether a script instance, an extension or an instance binding is told of count changes.
	bool _has_reference_listeners() const { return get_script_instance() != nullptr || _get_extension() != nullptr || _instance_bindings != nullptr; }
};

/// The live object a Variant holds (looked up by its id); null when it holds none.
Object *_ref_get_validated_object(const Variant &p_variant);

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
		_ref_pointer<false>(Object::cast_to<T>(static_cast<Object *>(p_from.reference)));
	}
	// Takes a fresh (or already counted) object; null releases.
	void operator=(T *p_reference) { _ref_pointer<true>(p_reference); }
	// The live object the Variant holds, when it is a T; anything else empties the handle.
	void operator=(const Variant &p_variant) {
		Object *object = _ref_get_validated_object(p_variant);
		if (object == static_cast<Object *>(reference)) {
			return;
		}
		_ref_pointer<false>(Object::cast_to<T>(object));
	}

	// Releases the held count; frees the object when it was the last and predelete agrees.
	void unref() {
		if (reference && reference->unreference()) {
			memdelete(reference);
		}
		reference = nullptr;
	}

	// Replaces the held object with a new T built from p_args (count 1).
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
		_ref_pointer<false>(Object::cast_to<T>(static_cast<Object *>(p_from.reference)));
	}
	// Takes a fresh (or already counted) object.
	Ref(T *p_reference) {
		if (p_reference) {
			_ref_pointer<true>(p_reference);
		}
	}
	explicit Ref(const Variant &p_variant) { *this = p_variant; }
	~Ref() { unref(); }
};

template <typename T>
struct is_zero_constructible<Ref<T>> : std::true_type {};

/// Names an object by its id only: `get_ref` answers it while it lives.
class WeakRef : public RefCounted {
	NMCLASS(WeakRef, RefCounted);

	ObjectID target_id;

protected:
	static void _bind_methods();

public:
	/// Nil when unset or the object is gone; an OBJECT holding null for a counted object that
	/// is being freed; else the object (a counted one with a count of its own).
	Variant get_ref() const;
	void set_obj(Object *p_object);
	void set_ref(const Ref<RefCounted> &p_ref);

	WeakRef() {}
};
