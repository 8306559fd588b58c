/*
 * Checks the doubly linked List through its public calls, with ErrorCapture collecting the reports
 * of refused calls and EXPECT_DEATH covering the fatal ones. Contents go through expect_list,
 * which walks the chain from the front and from the back, so a link mended in one direction alone
 * shows up as a mismatch. Element pointers returned by push_back are kept across moves and sorts
 * to prove that the nodes themselves are relinked. ListTracked counts living values, and Tagged
 * with ByLetter makes the order of equal keys visible.
 */
#include "core/templates/list.h"

#include "tests/core/templates/container_test_utils.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <typename T>
std::vector<T> forward_values(const List<T> &p_list) {
	std::vector<T> out;
	for (const typename List<T>::Element *e = p_list.front(); e; e = e->next()) {
		out.push_back(e->get());
	}
	return out;
}

// The chain read backwards, reversed: equal to the forward values when the links agree.
template <typename T>
std::vector<T> backward_values(const List<T> &p_list) {
	std::vector<T> out;
	for (const typename List<T>::Element *e = p_list.back(); e; e = e->prev()) {
		out.insert(out.begin(), e->get());
	}
	return out;
}

// Size and emptiness are compared separately from the two walks, because a count can disagree with
// a chain whose links are correct.
template <typename T>
void expect_list(const List<T> &p_list, const std::vector<T> &p_expected) {
	EXPECT_EQ(forward_values(p_list), p_expected);
	EXPECT_EQ(backward_values(p_list), p_expected);
	EXPECT_EQ(p_list.size(), int(p_expected.size()));
	EXPECT_EQ(p_list.is_empty(), p_expected.empty());
	if (p_expected.empty()) {
		EXPECT_EQ(p_list.front(), nullptr);
		EXPECT_EQ(p_list.back(), nullptr);
	}
}

// Declaring the copy constructor and destructor suppresses the implicit move constructor, so a
// value built from a temporary goes through the copy constructor and is counted as well.
struct ListTracked {
	// Shared by the whole program, so a test has to set it to 0 before it counts.
	static inline int live = 0;
	int value = 0;

	ListTracked(int p_value) :
			value(p_value) { live++; }
	ListTracked(const ListTracked &p_other) :
			value(p_other.value) { live++; }
	~ListTracked() { live--; }
	bool operator==(const ListTracked &p_other) const { return value == p_other.value; }
};

// Orders by the letter only, so that equal letters show whether the sort is stable.
struct Tagged {
	char letter;
	int tag;
	// Compares the tag too, unlike ByLetter; otherwise expect_list could not tell two equal
	// letters in swapped order apart.
	bool operator==(const Tagged &p_other) const { return letter == p_other.letter && tag == p_other.tag; }
};
struct ByLetter {
	bool operator()(const Tagged &p_a, const Tagged &p_b) const { return p_a.letter < p_b.letter; }
};

constexpr const char *LIST_FILE = "./core/templates/list.h";

} // namespace

TEST(List, PushBackLinksInOrder) {
	List<std::string> list;
	expect_list<std::string>(list, {});
	List<std::string>::Element *a = list.push_back("a");
	list.push_back("b");
	List<std::string>::Element *c = list.push_back("c");
	EXPECT_EQ(list.front(), a);
	EXPECT_EQ(list.back(), c);
	expect_list<std::string>(list, { "a", "b", "c" });
	list.push_front("z");
	expect_list<std::string>(list, { "z", "a", "b", "c" });

	std::vector<std::string> iterated;
	for (const std::string &s : list) {
		iterated.push_back(s);
	}
	EXPECT_EQ(iterated, (std::vector<std::string>{ "z", "a", "b", "c" }));
}

// Pushing again after the list has become empty shows that it can start over from that state.
TEST(List, ErasingTheLastElementFreesTheRecord) {
	List<int> list;
	List<int>::Element *only = list.push_back(1);
	EXPECT_TRUE(list.erase(only));
	expect_list<int>(list, {});
	list.push_back(2);
	expect_list<int>(list, { 2 });
}

TEST(List, EraseUnlinksFromAnyPosition) {
	struct Case {
		int index;
		std::vector<int> expected;
	};
	// Indices 0, 1 and 3 of the list 1, 2, 3, 4 are the head, a middle element and the tail, which
	// differ in the neighbours and end pointers to be mended.
	const Case cases[] = { { 0, { 2, 3, 4 } }, { 1, { 1, 3, 4 } }, { 3, { 1, 2, 3 } } };
	for (const Case &c : cases) {
		List<int> list;
		std::vector<List<int>::Element *> elements;
		for (int v = 1; v <= 4; v++) {
			elements.push_back(list.push_back(v));
		}
		EXPECT_TRUE(list.erase(elements[c.index]));
		expect_list(list, c.expected);
	}
	List<int> list;
	for (int v : { 3, 1, 3 }) {
		list.push_back(v);
	}
	// Erasing by value removes the first match: 3, 1, 3 becomes 1, 3. A value that is not found
	// gives false and leaves the list as it was.
	EXPECT_TRUE(list.erase(3));
	expect_list<int>(list, { 1, 3 });
	EXPECT_FALSE(list.erase(7));
	list.pop_front();
	list.pop_back();
	expect_list<int>(list, {});
}

// An element knows the list it belongs to, and erase compares that owner with itself before
// touching a link. Without this, b would unlink a node of a and both lists would end up wrong.
TEST(List, EraseOfAnotherListsElementIsRefused) {
	List<int> a;
	List<int> b;
	List<int>::Element *a1 = a.push_back(1);
	b.push_back(2);
	ErrorCapture ec;
	EXPECT_FALSE(b.erase(a1));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_I->data != this\" is true. Returning: false");
	EXPECT_EQ(ec.last().function, "erase");
	EXPECT_EQ(ec.last().file, LIST_FILE);
	expect_list<int>(a, { 1 });
	expect_list<int>(b, { 2 });

	// The entry point stops silently at a null element or an empty list.
	EXPECT_FALSE(b.erase(static_cast<List<int>::Element *>(nullptr)));
	List<int> empty;
	// An empty list returns false before the ownership check, so even a foreign element adds no
	// report and the count stays at 1.
	EXPECT_FALSE(empty.erase(a1));
	EXPECT_EQ(ec.count(), 1u);
	expect_list<int>(a, { 1 });
}

// A null element means "append", on an empty list as well as on a filled one. The steps give 2,
// then 1 2, then 1 2 4, and last 1 2 3 4.
TEST(List, InsertBeforeLinksAheadOfTheElement) {
	List<int> list;
	list.insert_before(nullptr, 2);
	expect_list<int>(list, { 2 });
	List<int>::Element *two = list.front();
	list.insert_before(two, 1);
	expect_list<int>(list, { 1, 2 });
	list.insert_before(nullptr, 4);
	list.insert_before(list.back(), 3);
	expect_list<int>(list, { 1, 2, 3, 4 });
}

TEST(List, MovesRelinkAtTheEnds) {
	List<int> list;
	List<int>::Element *e1 = list.push_back(1);
	List<int>::Element *e2 = list.push_back(2);
	List<int>::Element *e3 = list.push_back(3);
	// Moving the tail to the back or the head to the front must change nothing; unlinking first
	// and relinking carelessly could lose the element here.
	list.move_to_back(e3);
	list.move_to_front(e1);
	expect_list<int>(list, { 1, 2, 3 });
	// From here the moves take the head to the back (2 3 1), a middle element to the front (3 2 1)
	// and a middle element to the back (3 1 2).
	list.move_to_back(e1);
	expect_list<int>(list, { 2, 3, 1 });
	list.move_to_front(e3);
	expect_list<int>(list, { 3, 2, 1 });
	list.move_to_back(e2);
	expect_list<int>(list, { 3, 1, 2 });
	EXPECT_EQ(list.front(), e3);
	EXPECT_EQ(list.back(), e2);

	List<int> other;
	List<int>::Element *foreign = other.push_back(9);
	ErrorCapture ec;
	list.move_to_back(foreign);
	list.move_to_front(foreign);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Condition \"p_I->data != _data\" is true.");
	EXPECT_EQ(ec[0].function, "move_to_back");
	EXPECT_EQ(ec[1].error, "Condition \"p_I->data != _data\" is true.");
	EXPECT_EQ(ec[1].function, "move_to_front");
	expect_list<int>(list, { 3, 1, 2 });
	expect_list<int>(other, { 9 });
}

TEST(List, GetWalksToTheIndex) {
	List<int> list;
	for (int v : { 10, 20, 30 }) {
		list.push_back(v);
	}
	EXPECT_EQ(list.get(0), 10);
	EXPECT_EQ(list.get(2), 30);
	// get returns a reference, so assigning to it changes the stored value in place.
	list.get(1) = 25;
	expect_list<int>(list, { 10, 25, 30 });
}

// The pointers are taken before the sort and must afterwards sit at their sorted places still
// holding their own values, so callers may keep Element pointers across a sort.
TEST(List, SortRelinksWithoutMovingValues) {
	List<int> list;
	List<int>::Element *three = list.push_back(3);
	List<int>::Element *one = list.push_back(1);
	List<int>::Element *two = list.push_back(2);
	list.sort();
	expect_list<int>(list, { 1, 2, 3 });
	EXPECT_EQ(list.front(), one);
	EXPECT_EQ(one->next(), two);
	EXPECT_EQ(two->next(), three);
	EXPECT_EQ(list.back(), three);

	// Already in order: no link changes.
	list.sort();
	EXPECT_EQ(list.front(), one);
	EXPECT_EQ(list.back(), three);

	struct Greater {
		bool operator()(int p_a, int p_b) const { return p_a > p_b; }
	};
	list.sort_custom<Greater>();
	expect_list<int>(list, { 3, 2, 1 });

	// Lists of one element and of none have nothing to relink, and their ends must survive the
	// call.
	List<int> single;
	single.push_back(5);
	single.sort();
	expect_list<int>(single, { 5 });
	List<int> empty;
	empty.sort();
	expect_list<int>(empty, {});
}

// Elements with equal letters keep their input order: the tags come out as 2, 5 for 'a', 1, 3, 6
// for 'b' and 4 for 'c'.
TEST(List, SortIsStable) {
	List<Tagged> list;
	const std::vector<Tagged> input = { { 'b', 1 }, { 'a', 2 }, { 'b', 3 }, { 'c', 4 }, { 'a', 5 }, { 'b', 6 } };
	for (const Tagged &t : input) {
		list.push_back(t);
	}
	list.sort_custom<ByLetter>();
	expect_list<Tagged>(list, { { 'a', 2 }, { 'a', 5 }, { 'b', 1 }, { 'b', 3 }, { 'b', 6 }, { 'c', 4 } });
}

TEST(List, CopiesAreDeepAndAssignmentReplaces) {
	List<std::string> a;
	a.push_back("x");
	a.push_back("y");
	List<std::string> b = a;
	b.front()->get() = "changed";
	expect_list<std::string>(a, { "x", "y" });
	expect_list<std::string>(b, { "changed", "y" });

	List<std::string> empty;
	b = empty;
	expect_list<std::string>(b, {});
	b = a;
	expect_list<std::string>(b, { "x", "y" });
	List<std::string> &b_itself = b; // Named, so that compilers see no mistake in the self-assignment.
	// Self-assignment must keep the contents; clearing the target before copying would empty the
	// source too.
	b = b_itself;
	expect_list<std::string>(b, { "x", "y" });

	// The move leaves b as an empty list, which the checks below rely on. The erase that follows
	// would be refused if the elements still named b as their owner.
	List<std::string> moved = std::move(b);
	expect_list<std::string>(moved, { "x", "y" });
	expect_list<std::string>(b, {});
	// Elements still know their list after the move.
	EXPECT_TRUE(moved.erase(moved.front()));
	expect_list<std::string>(moved, { "y" });
}

TEST(List, ValuesAreDestroyedWithTheirElements) {
	ListTracked::live = 0;
	{
		List<ListTracked> list;
		for (int i = 0; i < 5; i++) {
			// The temporary dies at the end of the statement, so the count of 5 below covers just
			// the stored values.
			list.push_back(ListTracked(i));
		}
		EXPECT_EQ(ListTracked::live, 5);
		list.erase(list.front());
		EXPECT_EQ(ListTracked::live, 4);
		// Four values are left after the erase, so a deep copy brings the count to 8 and clearing
		// that copy takes it back to 4.
		List<ListTracked> copy = list;
		EXPECT_EQ(ListTracked::live, 8);
		copy.clear();
		EXPECT_EQ(ListTracked::live, 4);
	}
	EXPECT_EQ(ListTracked::live, 0);
}

// Unlike erase, insert_before has no result to signal a refusal and ends the program. EXPECT_DEATH
// runs its statement in a child process, so the lists here stay unchanged. The first call meets
// the !_data half of the condition, since b is empty; after the push_back, b has its own data and
// the second half has to catch the mismatch.
TEST(ListDeathTest, InsertBeforeAForeignElementIsFatal) {
	List<int> a;
	List<int> b;
	List<int>::Element *foreign = a.push_back(1);
	EXPECT_DEATH(
			{
				ReportEcho echo;
				b.insert_before(foreign, 2);
			},
			"\\[insert_before\\] FATAL: Condition \"p_element && \\(!_data \\|\\| p_element->data != _data\\)\\\" is true\\.");
	b.push_back(3);
	EXPECT_DEATH(b.insert_before(foreign, 2), "FATAL: Condition \"p_element && \\(!_data \\|\\| p_element->data != _data\\)\\\" is true\\.");
}

TEST(ListDeathTest, GetOutOfRangeIsFatal) {
	List<int> list;
	for (int v : { 1, 2, 3 }) {
		list.push_back(v);
	}
	// Index 3 equals the size and is the first one out of range; -1 covers the lower bound, and
	// index 0 fails on an empty list.
	EXPECT_DEATH((void)list.get(3), "FATAL: Index p_index = 3 is out of bounds \\(size\\(\\) = 3\\)\\.");
	EXPECT_DEATH((void)list.get(-1), "FATAL: Index p_index = -1 is out of bounds \\(size\\(\\) = 3\\)\\.");
	List<int> empty;
	EXPECT_DEATH((void)empty.get(0), "FATAL: Index p_index = 0 is out of bounds \\(size\\(\\) = 0\\)\\.");
}
