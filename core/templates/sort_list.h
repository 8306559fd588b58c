#pragma once

// ListMergeSorter: stable in-place merge sort of a doubly linked chain of nodes. It relinks
// nodes and never copies values; an already sorted chain costs one comparison per node.
// Parametrised by the node type, its value member and its previous/next members:
//
//   ListMergeSorter<Element, int, &Element::value, &Element::prev, &Element::next> sorter;
//   sorter.sort(first, last); // first/last now name the sorted chain's ends
//
// Nodes before `first` and after `last` (if any) stay linked to the new ends. Caller's thread.

#include "core/templates/comparator.h"

template <typename Element, typename Value, Value Element::*value_member, Element *Element::*prev_member, Element *Element::*next_member, typename C = Comparator<Value>>
class ListMergeSorter {
public:
	C less;

	void sort(Element *&r_head, Element *&r_tail) const {
		// The sorted prefix.
		Element *sorted_until = r_head;
		while (sorted_until != r_tail && !less((sorted_until->*next_member)->*value_member, sorted_until->*value_member)) {
			sorted_until = sorted_until->*next_member;
		}
		if (sorted_until == r_tail) {
			return;
		}

		Element *before = r_head->*prev_member;
		Element *after = r_tail->*next_member;
		r_head->*prev_member = nullptr;
		r_tail->*next_member = nullptr;

		Element *rest = sorted_until->*next_member;
		sorted_until->*next_member = nullptr;
		rest->*prev_member = nullptr;

		Element *rest_tail;
		rest = _merge_sort(rest, rest_tail);
		r_head = _merge(r_head, sorted_until, rest, rest_tail, r_tail);

		r_head->*prev_member = before;
		if (before) {
			before->*next_member = r_head;
		}
		r_tail->*next_member = after;
		if (after) {
			after->*prev_member = r_tail;
		}
	}

private:
	// Sorts the null-terminated chain starting at p_head; returns the new head and its tail.
	Element *_merge_sort(Element *p_head, Element *&r_tail) const {
		if (p_head->*next_member == nullptr) {
			r_tail = p_head;
			return p_head;
		}
		Element *slow = p_head;
		Element *fast = p_head->*next_member;
		while (fast && fast->*next_member) {
			slow = slow->*next_member;
			fast = (fast->*next_member)->*next_member;
		}
		Element *second = slow->*next_member;
		slow->*next_member = nullptr;
		second->*prev_member = nullptr;

		Element *tail_a;
		Element *tail_b;
		Element *a = _merge_sort(p_head, tail_a);
		Element *b = _merge_sort(second, tail_b);
		return _merge(a, tail_a, b, tail_b, r_tail);
	}

	// Merges chain a (earlier nodes) with chain b; a node of b goes first only when strictly
	// less, so equal values keep their order.
	Element *_merge(Element *p_a, Element *p_tail_a, Element *p_b, Element *p_tail_b, Element *&r_tail) const {
		Element *head = nullptr;
		Element *last = nullptr;
		while (p_a && p_b) {
			Element *take;
			if (less(p_b->*value_member, p_a->*value_member)) {
				take = p_b;
				p_b = p_b->*next_member;
			} else {
				take = p_a;
				p_a = p_a->*next_member;
			}
			take->*prev_member = last;
			if (last) {
				last->*next_member = take;
			} else {
				head = take;
			}
			last = take;
		}
		Element *rest = p_a ? p_a : p_b;
		r_tail = p_a ? p_tail_a : p_tail_b;
		rest->*prev_member = last;
		if (last) {
			last->*next_member = rest;
		} else {
			head = rest;
		}
		return head;
	}
};
