/*
 * Lets eight threads ask one server for the same six named domains while translating, then checks
 * that each name led all of them to one domain object. A thread writes only to its own row of seen
 * and uses its own Object, so the atomic mismatch counter is the only test variable they all
 * write.
 */
#include "core/string/translation_server.h"

#include "core/string/translation.h"
#include "core/string/translation_domain.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(TranslationServer, ObjectsOnManyThreadsShareEachNamedDomain) {
	constexpr int THREADS = 8;
	constexpr int DOMAINS = 6;
	constexpr int ROUNDS = 200;
	TranslationServer server;
	server.set_locale("de");
	Ref<Translation> catalogue;
	catalogue.instantiate();
	catalogue->set_locale("de");
	catalogue->add_message("Yes", "Ja");
	server.add_translation(catalogue);

	// Every thread asks for the same names, most of them new, and translates through them.
	std::vector<StringName> names;
	for (int i = 0; i < DOMAINS; i++) {
		names.push_back(StringName(vformat("threaded_domain_%d", i)));
	}
	std::vector<std::vector<Ref<TranslationDomain>>> seen(THREADS, std::vector<Ref<TranslationDomain>>(DOMAINS));
	std::atomic<int> mismatches{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			Object object;
			for (int round = 0; round < ROUNDS; round++) {
				// The thread number shifts the start, so thread 0 begins at domain 0 and thread 5
				// at domain 5, and different names are created at once.
				const int d = (round + t) % DOMAINS;
				seen[t][d] = server.get_or_add_domain(names[d]);
				object.set_translation_domain(round % 2 ? names[d] : StringName());
				const String expected = round % 2 ? "Yes" : "Ja"; // Named domains hold no catalogue.
				if (object.tr("Yes") != expected || !server.has_domain(names[d])) {
					mismatches++;
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	// Read after the joins, when no thread can still write to seen or the counter.
	EXPECT_EQ(mismatches.load(), 0);
	for (int d = 0; d < DOMAINS; d++) {
		for (int t = 0; t < THREADS; t++) {
			EXPECT_EQ(seen[t][d], server.get_or_add_domain(names[d])) << d;
		}
	}
}
