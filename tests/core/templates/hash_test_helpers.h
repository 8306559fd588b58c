#pragma once

// Helpers shared by the hash container tests: a heap-usage probe, value types that record their
// destruction, a hasher that sends every key to one home slot, and the keys of a container in
// its iteration order.

#include "core/errors/error_macros.h"
#include "core/templates/a_hash_map.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Bytes the C heap has handed out since construction (always 0 where the C library cannot
// tell, e.g. under a sanitizer's allocator).
class HeapWatch {
public:
	HeapWatch() :
			start(in_use()) {}
	long long delta() const { return in_use() - start; }

private:
	static long long in_use() {
#ifdef __GLIBC__
		return (long long)mallinfo2().uordblks;
#else
		return 0;
#endif
	}
	long long start;
};

// Appends its id to a list when destroyed (moved-from and temporary copies included).
struct DestructionRecorder {
	int id = 0;
	std::vector<int> *log = nullptr;

	DestructionRecorder() = default;
	DestructionRecorder(int p_id, std::vector<int> *p_log) :
			id(p_id), log(p_log) {}
	~DestructionRecorder() {
		if (log) {
			log->push_back(id);
		}
	}
	DestructionRecorder(const DestructionRecorder &) = default;
	DestructionRecorder &operator=(const DestructionRecorder &) = default;
};

// Counts the live instances.
struct LiveCounter {
	static inline int live = 0;
	int payload = 0;
	LiveCounter() { live++; }
	LiveCounter(const LiveCounter &p_other) :
			payload(p_other.payload) { live++; }
	LiveCounter &operator=(const LiveCounter &) = default;
	~LiveCounter() { live--; }
};

// Every key collides: the comparator alone tells them apart.
struct ConstantHasher {
	template <typename T>
	static uint32_t hash(const T &) { return 12345; }
};

// While alive, writes every report to standard error as "report: <function> | <error> | <message>"
// so that death tests can match the exact texts of a fatal report.
class LabelledReportEcho {
public:
	LabelledReportEcho() {
		node.handler = &LabelledReportEcho::_echo;
		add_error_handler(&node);
	}
	~LabelledReportEcho() { remove_error_handler(&node); }

private:
	static void _echo(void *, const char *p_function, const char *, int, const char *p_error, const char *p_message, bool, ErrorHandlerType) {
		fprintf(stderr, "report: %s | %s | %s\n", p_function ? p_function : "", p_error, p_message);
	}
	ErrorHandlerList node;
};

// A text key that survives a bitwise move (unlike std::string with its inline buffer), hashed
// with the 32-bit djb2 rule of the engine's strings.
class TextKey {
public:
	TextKey(const char *p_text) :
			text(strdup(p_text)) {}
	TextKey(const std::string &p_text) :
			text(strdup(p_text.c_str())) {}
	TextKey(const TextKey &p_other) :
			text(strdup(p_other.text)) {}
	TextKey &operator=(const TextKey &p_other) {
		if (this != &p_other) {
			::free(text);
			text = strdup(p_other.text);
		}
		return *this;
	}
	~TextKey() { ::free(text); }

	bool operator==(const TextKey &p_other) const { return strcmp(text, p_other.text) == 0; }
	operator std::string() const { return text; }
	const char *c_str() const { return text; }

	uint32_t hash() const {
		uint32_t h = 5381;
		for (const char *c = text; *c; c++) {
			h = h * 33 + uint32_t((unsigned char)*c);
		}
		return h;
	}

private:
	char *text;
};

inline std::ostream &operator<<(std::ostream &p_stream, const TextKey &p_key) {
	return p_stream << p_key.c_str();
}

// A key that counts its live instances.
struct LiveCounterKey {
	int id = 0;
	LiveCounter counter;

	explicit LiveCounterKey(int p_id) :
			id(p_id) {}
	bool operator==(const LiveCounterKey &p_other) const { return id == p_other.id; }

	struct Hasher {
		static uint32_t hash(const LiveCounterKey &p_key) { return uint32_t(p_key.id) * 2654435761u; }
	};
};

// The keys in iteration order.
template <typename K, typename V, typename H, typename C>
std::vector<K> keys_in_order(const AHashMap<K, V, H, C> &p_map) {
	std::vector<K> keys;
	for (const auto &E : p_map) {
		keys.push_back(E.key);
	}
	return keys;
}

template <typename K, typename V, typename H, typename C, typename A>
std::vector<K> keys_in_order(const HashMap<K, V, H, C, A> &p_map) {
	std::vector<K> keys;
	for (const auto &E : p_map) {
		keys.push_back(E.key);
	}
	return keys;
}

template <typename K, typename H, typename C>
std::vector<K> keys_in_order(const HashSet<K, H, C> &p_set) {
	std::vector<K> keys;
	for (const K &key : p_set) {
		keys.push_back(key);
	}
	return keys;
}
