#pragma once

// SelfList: an intrusive doubly linked list. Each element embeds its own node, which knows the
// element, the list it is in (null when in none) and its neighbours; the list links nodes it
// does not own. `add` puts a node at the front, `remove` unlinks it. No lock: the owner of the
// list guards it.

#include "core/errors/error_macros.h"
#include "core/typedefs.h"

template <typename T>
class SelfList {
public:
	class List {
		SelfList<T> *_first = nullptr;
		SelfList<T> *_last = nullptr;

	public:
		/// Links a node at the front; refused for a node already in a list.
		void add(SelfList<T> *p_elem) {
			FAIL_IF(p_elem->_root);
			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;
			if (_first) {
				_first->_prev = p_elem;
			} else {
				_last = p_elem;
			}
			_first = p_elem;
		}

		/// Unlinks a node of this list; refused for a node of another list or of none.
		void remove(SelfList<T> *p_elem) {
			FAIL_IF(p_elem->_root != this);
			if (p_elem->_next) {
				p_elem->_next->_prev = p_elem->_prev;
			}
			if (p_elem->_prev) {
				p_elem->_prev->_next = p_elem->_next;
			}
			if (_first == p_elem) {
				_first = p_elem->_next;
			}
			if (_last == p_elem) {
				_last = p_elem->_prev;
			}
			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}

		/// Unlinks every node; the elements stay as they are.
		void clear() {
			while (_first) {
				remove(_first);
			}
		}

		SelfList<T> *first() { return _first; }
		const SelfList<T> *first() const { return _first; }
		bool is_empty() const { return _first == nullptr; }

		List() {}
		~List() { clear(); }
		List(const List &) = delete;
		List &operator=(const List &) = delete;
	};

private:
	List *_root = nullptr;
	T *_self;
	SelfList<T> *_next = nullptr;
	SelfList<T> *_prev = nullptr;

public:
	bool in_list() const { return _root != nullptr; }
	void remove_from_list() {
		if (_root) {
			_root->remove(this);
		}
	}
	SelfList<T> *next() { return _next; }
	SelfList<T> *prev() { return _prev; }
	T *self() const { return _self; }

	explicit SelfList(T *p_self) :
			_self(p_self) {}
	~SelfList() { remove_from_list(); }
	SelfList(const SelfList &) = delete;
	SelfList &operator=(const SelfList &) = delete;
};
