#pragma once

// RBSet: an ordered set, a red-black tree whose elements are also threaded in ascending order,
// so that stepping to the next or previous value is one pointer read. Elements are allocated one
// by one and keep their address until erased; an empty set owns no memory. Values are compared
// only with the comparator's less-than. Used from one thread at a time.

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/rb_links.h"
#include "core/templates/comparator.h"

#include <utility>

template <typename T, typename C = Comparator<T>, typename A = DefaultAllocator>
class RBSet {
	enum : int {
		RED = RBLinks::RED,
		BLACK = RBLinks::BLACK,
	};

public:
	class Element : public RBLinks {
	public:
		_FORCE_INLINE_ Element *next() { return static_cast<Element *>(_succ); }
		_FORCE_INLINE_ const Element *next() const { return static_cast<const Element *>(_succ); }
		_FORCE_INLINE_ Element *prev() { return static_cast<Element *>(_pred); }
		_FORCE_INLINE_ const Element *prev() const { return static_cast<const Element *>(_pred); }
		_FORCE_INLINE_ const T &get() const { return value; }

	private:
		friend class RBSet<T, C, A>;

		explicit Element(const T &p_value) :
				value(p_value) {}

		T value;
	};

	class Iterator {
	public:
		_FORCE_INLINE_ const T &operator*() const { return element->get(); }
		_FORCE_INLINE_ const T *operator->() const { return &element->get(); }
		_FORCE_INLINE_ Iterator &operator++() {
			element = element->next();
			return *this;
		}
		_FORCE_INLINE_ Iterator &operator--() {
			element = element->prev();
			return *this;
		}
		_FORCE_INLINE_ bool operator==(const Iterator &p_other) const { return element == p_other.element; }
		_FORCE_INLINE_ bool operator!=(const Iterator &p_other) const { return element != p_other.element; }

		explicit Iterator(const Element *p_element) :
				element(p_element) {}

	private:
		const Element *element = nullptr;
	};

	_FORCE_INLINE_ int size() const { return _data.size_cache; }
	_FORCE_INLINE_ bool is_empty() const { return _data.size_cache == 0; }

	// The element holding an equivalent value, or null.
	Element *find(const T &p_value) { return static_cast<Element *>(_find(p_value)); }
	const Element *find(const T &p_value) const { return static_cast<const Element *>(_find(p_value)); }
	bool has(const T &p_value) const { return _find(p_value) != nullptr; }

	// Inserts the value, or returns the element already holding an equivalent one. Null only
	// when the heap refuses the new element (already reported).
	Element *insert(const T &p_value) {
		if (!_data._root && !_create_root()) {
			return nullptr;
		}
		return _insert(p_value);
	}

	// False when no equivalent value is present.
	bool erase(const T &p_value) {
		Element *e = find(p_value);
		if (!e) {
			return false;
		}
		erase(e);
		return true;
	}

	// Erases an element of this set.
	void erase(Element *p_element) {
		if (!_data._root || !p_element) {
			return;
		}
		_erase(p_element);
		if (_data.size_cache == 0) {
			_free_root();
		}
	}

	// The smallest and the largest value, or null when empty.
	Element *front() { return static_cast<Element *>(_front()); }
	const Element *front() const { return static_cast<const Element *>(_front()); }
	Element *back() { return static_cast<Element *>(_back()); }
	const Element *back() const { return static_cast<const Element *>(_back()); }

	_FORCE_INLINE_ Iterator begin() const { return Iterator(front()); }
	_FORCE_INLINE_ Iterator end() const { return Iterator(nullptr); }

	void clear() {
		if (!_data._root) {
			return;
		}
		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_free_root();
	}

	RBSet() = default;
	RBSet(const RBSet &p_from) { _insert_all(p_from); }
	RBSet(RBSet &&p_from) :
			_data(p_from._data) {
		p_from._data._root = nullptr;
		p_from._data.size_cache = 0;
	}
	RBSet &operator=(const RBSet &p_from) {
		if (this != &p_from) {
			clear();
			_insert_all(p_from);
		}
		return *this;
	}
	RBSet &operator=(RBSet &&p_from) {
		if (this != &p_from) {
			clear();
			_data = p_from._data;
			p_from._data._root = nullptr;
			p_from._data.size_cache = 0;
		}
		return *this;
	}
	~RBSet() { clear(); }

private:
	struct _Data {
		RBLinks *_root = nullptr; // The root sentinel; the top element is its left child.
		RBLinks *_nil = &_GlobalNilClass::_nil;
		int size_cache = 0;
	};

	_Data _data;

	static _FORCE_INLINE_ bool _less(const T &p_a, const T &p_b) { return C()(p_a, p_b); }
	static _FORCE_INLINE_ const T &_value_of(const RBLinks *p_node) { return static_cast<const Element *>(p_node)->value; }

	bool _create_root() {
		_data._root = memnew_allocator(RBLinks, A);
		if (unlikely(!_data._root)) {
			return false;
		}
		rb_init_root(_data._root, _data._nil);
		return true;
	}

	void _free_root() {
		memdelete_allocator<RBLinks, A>(_data._root);
		_data._root = nullptr;
	}

	RBLinks *_find(const T &p_value) const {
		if (!_data._root) {
			return nullptr;
		}
		RBLinks *node = _data._root->left;
		while (node != _data._nil) {
			if (_less(p_value, _value_of(node))) {
				node = node->left;
			} else if (_less(_value_of(node), p_value)) {
				node = node->right;
			} else {
				return node;
			}
		}
		return nullptr;
	}

	RBLinks *_front() const { return rb_first(_data._root, _data._nil); }
	RBLinks *_back() const { return rb_last(_data._root, _data._nil); }

	Element *_insert(const T &p_value) {
		RBLinks *new_parent = _data._root;
		RBLinks *node = _data._root->left;
		while (node != _data._nil) {
			new_parent = node;
			if (_less(p_value, _value_of(node))) {
				node = node->left;
			} else if (_less(_value_of(node), p_value)) {
				node = node->right;
			} else {
				return static_cast<Element *>(node);
			}
		}

		Element *new_node = memnew_allocator(Element(p_value), A);
		if (unlikely(!new_node)) {
			return nullptr;
		}
		_data.size_cache++;
		rb_link_leaf(new_node, new_parent, new_parent == _data._root || _less(p_value, _value_of(new_parent)), _data._root, _data._nil);
		return new_node;
	}

	void _erase(Element *p_node) {
		rb_unlink(p_node, _data._root, _data._nil);
		memdelete_allocator<Element, A>(p_node);
		_data.size_cache--;
		FAIL_IF(_data._nil->color == RED);
	}

	// Post-order: left subtree, right subtree, then the element.
	void _cleanup_tree(RBLinks *p_element) {
		if (p_element == _data._nil) {
			return;
		}
		_cleanup_tree(p_element->left);
		_cleanup_tree(p_element->right);
		memdelete_allocator<Element, A>(static_cast<Element *>(p_element));
	}

	void _insert_all(const RBSet &p_from) {
		for (const Element *e = p_from.front(); e; e = e->next()) {
			insert(e->value);
		}
	}
};
