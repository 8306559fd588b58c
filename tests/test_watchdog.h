#pragma once

// Watchdog: ends the process with a message when a threaded test runs past its deadline, so a
// deadlock fails the run instead of hanging it. For test_*_threads.cpp files only.
//
//   Watchdog watchdog(30); // seconds

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class Watchdog {
	std::mutex mutex;
	std::condition_variable condition;
	bool done = false;
	std::thread thread;

public:
	explicit Watchdog(int p_seconds) {
		thread = std::thread([this, p_seconds] {
			std::unique_lock<std::mutex> lock(mutex);
			if (!condition.wait_for(lock, std::chrono::seconds(p_seconds), [this] { return done; })) {
				fprintf(stderr, "Watchdog: the test did not finish within %d seconds (deadlock?).\n", p_seconds);
				fflush(stderr);
				std::abort();
			}
		});
	}
	~Watchdog() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			done = true;
		}
		condition.notify_one();
		thread.join();
	}
	Watchdog(const Watchdog &) = delete;
	Watchdog &operator=(const Watchdog &) = delete;
};
