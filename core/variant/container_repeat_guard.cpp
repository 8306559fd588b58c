#include "core/variant/container_repeat_guard.h"

#include "core/templates/hash_set.h"
#include "core/templates/local_vector.h"

namespace {

struct WalkRecord {
	// The bodies being written, outermost first.
	LocalVector<const void *> path;
	// Every body entered in the call, and those whose return to themselves has been written.
	HashSet<const void *> entered;
	HashSet<const void *> unrolled;
	uint32_t repeats = 0;
	bool repeats_reported = false;
};

thread_local WalkRecord walk_records[ContainerRepeatGuard::WALK_MAX];

} // namespace

ContainerRepeatGuard::ContainerRepeatGuard(Walk p_walk, const void *p_body) :
	walk(p_walk) {
	WalkRecord &record = walk_records[p_walk];
	for (const void *entry : record.path) {
		if (entry == p_body) {
			reentry = true;
			break;
		}
	}
	if (reentry && record.unrolled.has(p_body)) {
		cut = true;
		return;
	}
	// One lookup for the common first entry: the set grows unless the body was there (or, at
	// its largest, could not take it: then it is looked up).
	const uint32_t entered_before = record.entered.size();
	record.entered.insert(p_body);
	if (record.entered.size() == entered_before && record.entered.has(p_body)) {
		if (++record.repeats > REPEAT_LIMIT) {
			cut = true;
			first_repeat_cut = !record.repeats_reported;
			record.repeats_reported = true;
			return;
		}
	}
	record.path.push_back(p_body);
	body = p_body;
}

ContainerRepeatGuard::~ContainerRepeatGuard() {
	if (body == nullptr) {
		return;
	}
	WalkRecord &record = walk_records[walk];
	record.path.resize(record.path.size() - 1);
	if (reentry) {
		record.unrolled.insert(body);
	}
	if (record.path.is_empty()) {
		// The outermost container is done, and with it the call.
		record.entered.reset();
		record.unrolled.reset();
		record.repeats = 0;
		record.repeats_reported = false;
	}
}
