#include "core/variant/container_walk.h"

#include "core/templates/local_vector.h"

namespace {

struct WalkEntry {
	const void *body = nullptr;
	const void *other = nullptr;
	ContainerWalk::Kind kind = ContainerWalk::HASH;
};

// The bodies entered and not yet left on this thread, innermost last.
thread_local LocalVector<WalkEntry> walk_path;

} // namespace

ContainerWalk::ContainerWalk(Kind p_kind, const void *p_body, const void *p_other) {
	for (const WalkEntry &entry : walk_path) {
		if (entry.kind == p_kind && entry.body == p_body && entry.other == p_other) {
			revisit = true;
			return;
		}
	}
	walk_path.push_back({ p_body, p_other, p_kind });
	pushed = true;
}

ContainerWalk::~ContainerWalk() {
	if (pushed) {
		walk_path.resize(walk_path.size() - 1);
	}
}
