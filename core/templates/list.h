#pragma once

// List: the engine's doubly linked list. Elements are allocated one by one and keep their
// address for their whole life, so callers hold element pointers and erase or move them in
// constant time; every element knows its list and each operation checks it. An empty list owns
// no memory. Not thread-safe: owners that share a list guard it themselves.

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/sort_list.h"

#include <utility>

template <typename T, typename A = DefaultAllocator>
class List {
	struct _Data;

public:
	class Element {
	public:
		_FORCE_INLINE_ Element *next() { return next_link; }
		_FORCE_INLINE_ const Element *next() const { return next_link; }
		_FORCE_INLINE_ Element *prev() { return prev_link; }
		_FORCE_INLINE_ const Element *prev() const { return prev_link; }

		_FORCE_INLINE_ T &get() { return value; }
		_FORCE_INLINE_ const T &get() const { return value; }
		_FORCE_INLINE_ T &operator*() { return value; }
		_FORCE_INLINE_ const T &operator*() const { return value; }
		_FORCE_INLINE_ T *operator->() { return &value; }
		_FORCE_INLINE_ const T *operator->() const { return &value; }

	private:
		friend class List<T, A>;

		template <typename... Args>
		explicit Element(_Data *p_data, Args &&...p_args) :
				value(std::forward<Args>(p_args)...), data(p_data) {}

		T value;
		Element *next_link = nullptr;
		Element *prev_link = nullptr;
		_Data *data = nullptr;
	};

	template <typename E, typename V>
	class IteratorBase {
	public:
		_FORCE_INLINE_ V &operator*() const { return element->get(); }
		_FORCE_INLINE_ V *operator->() const { return &element->get(); }
		_FORCE_INLINE_ IteratorBase &operator++() {
			element = element->next();
			return *this;
		}
		_FORCE_INLINE_ IteratorBase &operator--() {
			element = element->prev();
			return *this;
		}
		_FORCE_INLINE_ bool operator==(const IteratorBase &p_other) const { return element == p_other.element; }
		_FORCE_INLINE_ bool operator!=(const IteratorBase &p_other) const { return element != p_other.element; }

		explicit IteratorBase(E *p_element) :
				element(p_element) {}

	private:
		E *element = nullptr;
	};
	using Iterator = IteratorBase<Element, T>;
	using ConstIterator = IteratorBase<const Element, const T>;

	_FORCE_INLINE_ int size() const { return _data ? _data->size_cache : 0; }
	_FORCE_INLINE_ bool is_empty() const { return _data == nullptr || _data->size_cache == 0; }

	_FORCE_INLINE_ Element *front() { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ const Element *front() const { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ Element *back() { return _data ? _data->last : nullptr; }
	_FORCE_INLINE_ const Element *back() const { return _data ? _data->last : nullptr; }

	_FORCE_INLINE_ Iterator begin() { return Iterator(front()); }
	_FORCE_INLINE_ Iterator end() { return Iterator(nullptr); }
	_FORCE_INLINE_ ConstIterator begin() const { return ConstIterator(front()); }
	_FORCE_INLINE_ ConstIterator end() const { return ConstIterator(nullptr); }

	// Appends; null only when the heap refuses the element (already reported).
	Element *push_back(const T &p_value) { return _link_before(nullptr, p_value); }
	Element *push_back(T &&p_value) { return _link_before(nullptr, std::move(p_value)); }

	// Prepends; null only when the heap refuses the element.
	Element *push_front(const T &p_value) { return _link_before(front(), p_value); }

	// Links the value in just before p_element; a null element appends.
	Element *insert_before(Element *p_element, const T &p_value) {
		CRASH_IF(p_element && (!_data || p_element->data != _data));
		return _link_before(p_element, p_value);
	}

	// Unlinks and frees an element of this list. False (and nothing changes) for a null element
	// or one of another list.
	bool erase(Element *p_I) {
		if (!_data || !p_I) {
			return false;
		}
		const bool erased = _data->erase(p_I);
		if (_data->size_cache == 0) {
			memdelete_allocator<_Data, A>(_data);
			_data = nullptr;
		}
		return erased;
	}

	// Erases the first element equal to p_value.
	bool erase(const T &p_value) { return erase(find(p_value)); }

	void pop_front() { erase(front()); }
	void pop_back() { erase(back()); }

	// The first element equal to p_value, or null.
	Element *find(const T &p_value) {
		for (Element *e = front(); e; e = e->next_link) {
			if (e->value == p_value) {
				return e;
			}
		}
		return nullptr;
	}
	const Element *find(const T &p_value) const { return const_cast<List *>(this)->find(p_value); }

	// Walks from the front: linear time.
	T &get(int p_index) {
		CRASH_INDEX(p_index, size());
		Element *e = _data->first;
		for (int i = 0; i < p_index; i++) {
			e = e->next_link;
		}
		return e->value;
	}
	const T &get(int p_index) const { return const_cast<List *>(this)->get(p_index); }

	void move_to_back(Element *p_I) {
		FAIL_IF_NULL(p_I);
		FAIL_IF(p_I->data != _data);
		if (!p_I->next_link) {
			return;
		}
		_unlink(p_I);
		p_I->prev_link = _data->last;
		p_I->next_link = nullptr;
		_data->last->next_link = p_I;
		_data->last = p_I;
	}

	void move_to_front(Element *p_I) {
		FAIL_IF_NULL(p_I);
		FAIL_IF(p_I->data != _data);
		if (!p_I->prev_link) {
			return;
		}
		_unlink(p_I);
		p_I->next_link = _data->first;
		p_I->prev_link = nullptr;
		_data->first->prev_link = p_I;
		_data->first = p_I;
	}

	// Erases every element; the record goes with the last one.
	void clear() {
		while (front()) {
			erase(front());
		}
	}

	// Stable merge sort that relinks the elements: no value is copied, every address stays.
	template <typename C = Comparator<T>>
	void sort_custom() {
		if (!_data || _data->size_cache < 2) {
			return;
		}
		ListMergeSorter<Element, T, &Element::value, &Element::prev_link, &Element::next_link, C> sorter;
		sorter.sort(_data->first, _data->last);
	}
	void sort() { sort_custom<Comparator<T>>(); }

	List() = default;
	List(const List &p_from) { _append_copies(p_from); }
	List(List &&p_from) :
			_data(p_from._data) {
		p_from._data = nullptr;
	}
	List &operator=(const List &p_from) {
		if (this != &p_from) {
			clear();
			_append_copies(p_from);
		}
		return *this;
	}
	List &operator=(List &&p_from) {
		if (this != &p_from) {
			clear();
			_data = p_from._data;
			p_from._data = nullptr;
		}
		return *this;
	}

	~List() {
		clear();
		if (_data) {
			// Only reachable when the record's count disagrees with its links.
			FAIL_IF(_data->size_cache);
			memdelete_allocator<_Data, A>(_data);
		}
	}

private:
	struct _Data {
		Element *first = nullptr;
		Element *last = nullptr;
		int size_cache = 0;

		bool erase(const Element *p_I) {
			FAIL_IF_NULL_V(p_I, false);
			FAIL_IF_V(p_I->data != this, false);
			if (first == p_I) {
				first = p_I->next_link;
			}
			if (last == p_I) {
				last = p_I->prev_link;
			}
			if (p_I->prev_link) {
				p_I->prev_link->next_link = p_I->next_link;
			}
			if (p_I->next_link) {
				p_I->next_link->prev_link = p_I->prev_link;
			}
			memdelete_allocator<Element, A>(const_cast<Element *>(p_I));
			size_cache--;
			return true;
		}
	};

	_Data *_data = nullptr;

	// Creates the record when the list has none; false when the heap refuses it.
	bool _ensure_data() {
		if (!_data) {
			_data = memnew_allocator(_Data, A);
		}
		return _data != nullptr;
	}

	// Links a new element before p_next (an element of this list), or at the end when null.
	template <typename V>
	Element *_link_before(Element *p_next, V &&p_value) {
		if (unlikely(!_ensure_data())) {
			return nullptr;
		}
		Element *n = memnew_allocator(Element(_data, std::forward<V>(p_value)), A);
		if (unlikely(!n)) {
			if (_data->size_cache == 0) {
				memdelete_allocator<_Data, A>(_data);
				_data = nullptr;
			}
			return nullptr;
		}
		n->next_link = p_next;
		n->prev_link = p_next ? p_next->prev_link : _data->last;
		if (n->prev_link) {
			n->prev_link->next_link = n;
		} else {
			_data->first = n;
		}
		if (p_next) {
			p_next->prev_link = n;
		} else {
			_data->last = n;
		}
		_data->size_cache++;
		return n;
	}

	// Takes an element out of the chain; it stays allocated and in the count.
	void _unlink(Element *p_I) {
		if (p_I->prev_link) {
			p_I->prev_link->next_link = p_I->next_link;
		} else {
			_data->first = p_I->next_link;
		}
		if (p_I->next_link) {
			p_I->next_link->prev_link = p_I->prev_link;
		} else {
			_data->last = p_I->prev_link;
		}
	}

	void _append_copies(const List &p_from) {
		for (const Element *e = p_from.front(); e; e = e->next_link) {
			push_back(e->value);
		}
	}
};
