#pragma once

// A target object for the command-queue tests: records the calls it receives.

#include "core/templates/command_queue_mt.h"

#include <atomic>
#include <string>
#include <vector>

struct CommandQueueTarget {
	std::vector<std::string> log; // Written on the draining thread only.
	std::atomic<int> calls{ 0 };
	CommandQueueMT *queue = nullptr;

	void note(std::string p_text) {
		log.push_back(p_text);
		calls++;
	}
	void note_pair(int p_a, const std::string &p_b) { note(std::to_string(p_a) + p_b); }
	int twice(int p_value) {
		calls++;
		return p_value * 2;
	}
	void drain_inside() {
		log.push_back("inner drain");
		queue->drain(); // Returns at once: the outer drain goes on.
	}
};
