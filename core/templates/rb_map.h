#pragma once

// RBMap: an ordered map, a red-black tree whose elements are also threaded in ascending key
// order, so that stepping to the next or previous entry is one pointer read. Elements are
// allocated one by one and keep their address until erased; an empty map owns no memory. Keys
// are compared only with the comparator's less-than. Used from one thread at a time.

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/rb_links.h"
#include "core/templates/comparator.h"

#include <utility>

template <typename K, typename V, typename C = Comparator<K>, typename A = DefaultAllocator>
class RBMap {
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
		_FORCE_INLINE_ const K &key() const { return _key; }
		_FORCE_INLINE_ V &value() { return _value; }
		_FORCE_INLINE_ const V &value() const { return _value; }
		_FORCE_INLINE_ V &get() { return _value; }
		_FORCE_INLINE_ const V &get() const { return _value; }

	private:
		friend class RBMap<K, V, C, A>;

		Element(const K &p_key, const V &p_value) :
				_key(p_key), _value(p_value) {}

		K _key;
		V _value;
	};

	// Iteration in ascending key order; dereferencing gives the element (key() and value()).
	template <typename E>
	class IteratorBase {
	public:
		_FORCE_INLINE_ E &operator*() const { return *element; }
		_FORCE_INLINE_ E *operator->() const { return element; }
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
	using Iterator = IteratorBase<Element>;
	using ConstIterator = IteratorBase<const Element>;

	_FORCE_INLINE_ int size() const { return _data.size_cache; }
	_FORCE_INLINE_ bool is_empty() const { return _data.size_cache == 0; }

	// The element holding an equivalent key, or null.
	Element *find(const K &p_key) { return static_cast<Element *>(_find(p_key)); }
	const Element *find(const K &p_key) const { return static_cast<const Element *>(_find(p_key)); }
	bool has(const K &p_key) const { return _find(p_key) != nullptr; }

	// Inserts the entry; an element already holding an equivalent key gets the new value. Null
	// only when the heap refuses the new element (already reported).
	Element *insert(const K &p_key, const V &p_value) {
		if (!_data._root && !_create_root()) {
			return nullptr;
		}
		return _insert(p_key, p_value);
	}

	// Inserts the key with a default value when absent.
	V &operator[](const K &p_key) {
		Element *e = find(p_key);
		if (!e) {
			e = insert(p_key, V());
		}
		CRASH_IF(!e);
		return e->_value;
	}

	// The key must be present.
	const V &operator[](const K &p_key) const {
		CRASH_IF(!_data._root);
		const Element *e = find(p_key);
		CRASH_IF(!e);
		return e->_value;
	}

	// False when no equivalent key is present.
	bool erase(const K &p_key) {
		Element *e = find(p_key);
		if (!e) {
			return false;
		}
		erase(e);
		return true;
	}

	// Erases an element of this map.
	void erase(Element *p_element) {
		if (!_data._root || !p_element) {
			return;
		}
		_erase(p_element);
		if (_data.size_cache == 0) {
			_free_root();
		}
	}

	// The entries with the smallest and the largest key, or null when empty.
	Element *front() { return static_cast<Element *>(_front()); }
	const Element *front() const { return static_cast<const Element *>(_front()); }
	Element *back() { return static_cast<Element *>(_back()); }
	const Element *back() const { return static_cast<const Element *>(_back()); }

	_FORCE_INLINE_ Iterator begin() { return Iterator(front()); }
	_FORCE_INLINE_ Iterator end() { return Iterator(nullptr); }
	_FORCE_INLINE_ ConstIterator begin() const { return ConstIterator(front()); }
	_FORCE_INLINE_ ConstIterator end() const { return ConstIterator(nullptr); }

	void clear() {
		if (!_data._root) {
			return;
		}
		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_free_root();
	}

	RBMap() = default;
	RBMap(const RBMap &p_from) { _insert_all(p_from); }
	RBMap(RBMap &&p_from) :
			_data(p_from._data) {
		p_from._data._root = nullptr;
		p_from._data.size_cache = 0;
	}
	RBMap &operator=(const RBMap &p_from) {
		if (this != &p_from) {
			clear();
			_insert_all(p_from);
		}
		return *this;
	}
	RBMap &operator=(RBMap &&p_from) {
		if (this != &p_from) {
			clear();
			_data = p_from._data;
			p_from._data._root = nullptr;
			p_from._data.size_cache = 0;
		}
		return *this;
	}
	~RBMap() { clear(); }

private:
	struct _Data {
		RBLinks *_root = nullptr; // The root sentinel; the top element is its left child.
		RBLinks *_nil = &_GlobalNilClass::_nil;
		int size_cache = 0;
	};

	_Data _data;

	static _FORCE_INLINE_ bool _less(const K &p_a, const K &p_b) { return C()(p_a, p_b); }
	static _FORCE_INLINE_ const K &_key_of(const RBLinks *p_node) { return static_cast<const Element *>(p_node)->_key; }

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

	RBLinks *_find(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}
		RBLinks *node = _data._root->left;
		while (node != _data._nil) {
			if (_less(p_key, _key_of(node))) {
				node = node->left;
			} else if (_less(_key_of(node), p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}
		return nullptr;
	}

	RBLinks *_front() const { return rb_first(_data._root, _data._nil); }
	RBLinks *_back() const { return rb_last(_data._root, _data._nil); }

	Element *_insert(const K &p_key, const V &p_value) {
		RBLinks *new_parent = _data._root;
		RBLinks *node = _data._root->left;
		while (node != _data._nil) {
			new_parent = node;
			if (_less(p_key, _key_of(node))) {
				node = node->left;
			} else if (_less(_key_of(node), p_key)) {
				node = node->right;
			} else {
				Element *existing = static_cast<Element *>(node);
				existing->_value = p_value;
				return existing;
			}
		}

		Element *new_node = memnew_allocator(Element(p_key, p_value), A);
		if (unlikely(!new_node)) {
			return nullptr;
		}
		_data.size_cache++;
		rb_link_leaf(new_node, new_parent, new_parent == _data._root || _less(p_key, _key_of(new_parent)), _data._root, _data._nil);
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

	void _insert_all(const RBMap &p_from) {
		for (const Element *e = p_from.front(); e; e = e->next()) {
			insert(e->_key, e->_value);
		}
	}
};
