#include "core/variant/container_walk.h"

#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"

namespace {

struct WalkEntry {
	const void *body = nullptr;
	const void *other = nullptr;
	ContainerWalk::Kind kind = ContainerWalk::HASH;
};

// A body (or pair of bodies) walked at one depth.
struct WalkKey {
	const void *body = nullptr;
	const void *other = nullptr;
	int depth = 0;
	ContainerWalk::Kind kind = ContainerWalk::HASH;

	bool operator==(const WalkKey &p_key) const {
		return body == p_key.body && other == p_key.other && depth == p_key.depth && kind == p_key.kind;
	}
};

struct WalkKeyHasher {
	static uint32_t hash(const WalkKey &p_key) {
		uint32_t h = murmur3_hash_64(uint64_t(uintptr_t(p_key.body)));
		h = murmur3_step32(uint32_t(uintptr_t(p_key.other)), h);
		h = murmur3_step32(uint32_t(uint64_t(uintptr_t(p_key.other)) >> 32), h);
		h = murmur3_step32(uint32_t(p_key.depth) * 4u + p_key.kind, h);
		return murmur3_finalize32(h);
	}
};

// The bodies entered and not yet left on this thread, innermost last.
thread_local LocalVector<WalkEntry> walk_path;
constexpr int KIND_COUNT = ContainerWalk::DUPLICATE + 1;
// Per kind: the walks entered and not yet left on this thread, and the results of the bodies
// walked so far since the outermost of them began. Nothing changes a container while it is
// hashed or compared; other kinds may build or free containers, so each kind forgets its
// results as soon as its outermost walk ends.
thread_local uint32_t walks_of_kind[KIND_COUNT] = {};
thread_local HashMap<WalkKey, uint32_t, WalkKeyHasher> known_results[KIND_COUNT];

} // namespace

ContainerWalk::ContainerWalk(Kind p_kind, const void *p_body, const void *p_other, int p_depth) :
	body(p_body), other(p_other), depth(p_depth), kind(p_kind) {
	for (const WalkEntry &entry : walk_path) {
		if (entry.kind == p_kind && entry.body == p_body && entry.other == p_other) {
			revisit = true;
			return;
		}
	}
	walk_path.push_back({ p_body, p_other, p_kind });
	walks_of_kind[p_kind]++;
	pushed = true;
}

ContainerWalk::~ContainerWalk() {
	if (pushed) {
		walk_path.resize(walk_path.size() - 1);
		if (--walks_of_kind[kind] == 0) {
			known_results[kind].clear();
		}
	}
}

bool ContainerWalk::get_known_result(uint32_t &r_result) const {
	const uint32_t *known = known_results[kind].getptr({ body, other, depth, kind });
	if (known == nullptr) {
		return false;
	}
	r_result = *known;
	return true;
}

void ContainerWalk::set_result(uint32_t p_result) const {
	known_results[kind].insert({ body, other, depth, kind }, p_result);
}
