#include "core/variant/container_release.h"

#include "core/os/memory.h"

namespace {

struct PendingBody {
	void *body;
	ContainerRelease::FreeBody free;
};

// Plain per-thread state, so that a thread's exit runs no destructor: the queue is emptied and
// its block freed by the release that fills it.
thread_local uint32_t release_depth = 0;
thread_local PendingBody *pending_bodies = nullptr;
thread_local uint32_t pending_count = 0;
thread_local uint32_t pending_capacity = 0;

bool queue_pending_body(void *p_body, ContainerRelease::FreeBody p_free) {
	if (pending_count == pending_capacity) {
		const uint32_t new_capacity = pending_capacity > 0 ? pending_capacity * 2 : 64;
		if (new_capacity < pending_capacity) {
			return false;
		}
		void *grown = Memory::realloc_static(pending_bodies, sizeof(PendingBody) * size_t(new_capacity));
		if (grown == nullptr) {
			return false; // Freed at once instead: deeper on the stack, but freed.
		}
		pending_bodies = static_cast<PendingBody *>(grown);
		pending_capacity = new_capacity;
	}
	pending_bodies[pending_count++] = { p_body, p_free };
	return true;
}

// Runs on the outermost release, with the bodies it queued (and those their release queues).
void free_pending_bodies() {
	release_depth = 1;
	for (uint32_t i = 0; i < pending_count; i++) {
		const PendingBody pending = pending_bodies[i]; // The queue may move while it is freed.
		pending.free(pending.body);
	}
	Memory::free_static(pending_bodies);
	pending_bodies = nullptr;
	pending_count = 0;
	pending_capacity = 0;
	release_depth = 0;
}

} // namespace

void ContainerRelease::free_body(void *p_body, FreeBody p_free) {
	if (release_depth >= DEPTH_LIMIT && queue_pending_body(p_body, p_free)) {
		return;
	}
	release_depth++;
	p_free(p_body);
	release_depth--;
	if (release_depth == 0 && pending_count > 0) {
		free_pending_bodies();
	}
}
